add_test(NAME identity.outputs
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/identity/check.sh $<TARGET_FILE:router>)

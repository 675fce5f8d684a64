# router --json against its schema, and the same bytes for every thread count.
add_test(NAME json.schema
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/json/validate.sh $<TARGET_FILE:router>
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(json.schema PROPERTIES SKIP_RETURN_CODE 77)

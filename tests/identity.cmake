# Byte identity of whole runs against recorded digests: small generated problems, and large or
# rip-up-heavy runs (48 x 48 give-ups, conflict budgets, the rip-up limit).
add_test(NAME identity.outputs
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/identity/check.sh $<TARGET_FILE:router>)
add_test(NAME identity.large
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/identity/check.sh $<TARGET_FILE:router> large)
set_tests_properties(identity.large PROPERTIES TIMEOUT 1800)

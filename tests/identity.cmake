# Byte identity of whole runs against recorded digests: small generated problems, and large or
# rip-up-heavy runs (48 x 48 give-ups, conflict budgets, the rip-up limit).
add_test(NAME identity.outputs
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/identity/check.sh $<TARGET_FILE:router>)
add_test(NAME identity.large
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/identity/check.sh $<TARGET_FILE:router> large)
set_tests_properties(identity.large PROPERTIES TIMEOUT 1800)
# The same runs in parallel threads must give the same bytes.
add_test(NAME identity.outputs.jobs
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/identity/check.sh $<TARGET_FILE:router>)
add_test(NAME identity.large.jobs
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/identity/check.sh $<TARGET_FILE:router> large)
set_tests_properties(identity.outputs.jobs PROPERTIES ENVIRONMENT "ROUTER_EXTRA_ARGS=-j 3")
set_tests_properties(identity.large.jobs PROPERTIES ENVIRONMENT "ROUTER_EXTRA_ARGS=--jobs=4"
                     TIMEOUT 1800)

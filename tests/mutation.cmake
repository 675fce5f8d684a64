# The mutation run over JSON results at a test's size: droplets moved at merge steps and merge
# records changed, each mutant judged by router-check and by an independent replay of the rules;
# a mutant that router-check passes and the replay rejects fails the test.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME mutation.json_merge
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/mutation/merge_mutation.py
                   --router $<TARGET_FILE:router> --check $<TARGET_FILE:router-check>
                   --gen $<TARGET_FILE:router-gen> --problems 2
                   --out ${CMAKE_BINARY_DIR}/mutation-test)
endif()

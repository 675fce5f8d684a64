# router-view: the unit suite needs the binary; the browser tests load pages in headless
# Chromium and skip (status 77) where it is not installed.
if(TARGET router_view_test)
  add_dependencies(router_view_test router-view)
endif()

find_package(Python3 COMPONENTS Interpreter QUIET)
set(VIEW_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/view)
set(VIEW_OUT ${CMAKE_BINARY_DIR}/view-test)
# name|extra arguments of browser_test.py, all separated by |
set(VIEW_BROWSER_CASES
    "hand_chip|--problem|${CMAKE_SOURCE_DIR}/examples/chip.txt|--report|${VIEW_TEST_DIR}/chip_hand.report|--screenshot-step|20|--expect-all-names"
    "failed_run|--problem|${VIEW_TEST_DIR}/names.txt|--report|${VIEW_TEST_DIR}/names.report|--expect-failed|2|--expect-all-names"
    "hopeless_run|--problem|${CMAKE_SOURCE_DIR}/tests/runner/one_hopeless.txt|--report|${VIEW_TEST_DIR}/hopeless.report|--expect-failure|net net1 (net[1]) not routed: its search tried every reachable state|--expect-failure|the rip-up limit was reached|--expect-failure|Hint: try router --quality 8"
    "broken_chip|--problem|${CMAKE_SOURCE_DIR}/examples/chip.txt|--report|${VIEW_TEST_DIR}/chip_broken.report|--expect-violations|--screenshot-step|5|--expect-all-names"
    "routed_chip|--problem|${CMAKE_SOURCE_DIR}/examples/chip.txt|--router|$<TARGET_FILE:router>|--expect-all-names"
    "large_board|--problem|${VIEW_TEST_DIR}/large48.txt|--router|$<TARGET_FILE:router>|--large-board")
foreach(case ${VIEW_BROWSER_CASES})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(REMOVE_AT parts 0)
  if(Python3_Interpreter_FOUND)
    add_test(NAME view.browser.${name}
             COMMAND ${Python3_EXECUTABLE} ${VIEW_TEST_DIR}/browser_test.py
                     --view $<TARGET_FILE:router-view> --out ${VIEW_OUT} --name ${name} ${parts})
  else()
    add_test(NAME view.browser.${name}
             COMMAND sh -c "echo 'SKIP: python3 not found'; exit 77")
  endif()
  set_tests_properties(view.browser.${name} PROPERTIES LABELS browser SKIP_RETURN_CODE 77
                       TIMEOUT 600)
endforeach()

# The man pages: every long option that a tool's --help prints is in its page, the statuses
# of the tools are those their pages list, every tool's --help fits 80 columns, and every page
# formats without warnings within 80 columns (skipped without groff).
set(MAN_TOOL_FILES "")
foreach(tool ${ROUTER_TOOLS})
  list(APPEND MAN_TOOL_FILES $<TARGET_FILE:${tool}>)
endforeach()
add_test(NAME man.options
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man/check.sh options ${CMAKE_BINARY_DIR}/man
                 ${PROJECT_VERSION} ${MAN_TOOL_FILES})
add_test(NAME man.status
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man/check.sh status ${CMAKE_BINARY_DIR}/man
                 ${MAN_TOOL_FILES})
add_test(NAME man.help
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man/check.sh help ${MAN_TOOL_FILES})
add_test(NAME man.format
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man/check.sh format ${CMAKE_BINARY_DIR}/man
                 ${ROUTER_TOOLS})
set_tests_properties(man.format PROPERTIES SKIP_RETURN_CODE 77)

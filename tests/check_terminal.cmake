# router-check on a terminal: the suite runs the command.
if(TARGET router_check_terminal_test)
  add_dependencies(router_check_terminal_test router-check)
endif()

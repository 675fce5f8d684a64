# The companion tools' suites need their libraries, and the command-line cases need the tools
# built beside router.
if(TARGET router_check_test)
  target_link_libraries(router_check_test PRIVATE routercheck)
  add_dependencies(router_check_test router-check)
endif()
if(TARGET router_gen_test)
  target_link_libraries(router_gen_test PRIVATE routergen)
  add_dependencies(router_gen_test router-gen)
endif()

# The fuzz findings' regression test reads the router's report and checks it with the route
# checker's library.
if(TARGET fuzz_regression_test AND TARGET routercheck)
  target_link_libraries(fuzz_regression_test PRIVATE routercheck)
endif()

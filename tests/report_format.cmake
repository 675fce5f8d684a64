# The report format's round trip goes through the companions' report reader.
if(TARGET report_format_test AND TARGET routerreport)
  target_link_libraries(report_format_test PRIVATE routerreport)
endif()


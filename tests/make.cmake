# The Makefile's quiet build and figure summary, against a stand-in for cmake.
add_test(NAME make.targets COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/make/check.sh ${CMAKE_SOURCE_DIR})

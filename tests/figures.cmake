# router-figures through the real binaries: what it writes and refuses, and (when pdflatex is
# installed; skipped otherwise) that both documents compile.
add_test(NAME figures.cli
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/figures/figures_test.sh cli
                 $<TARGET_FILE:router-figures> $<TARGET_FILE:router> ${CMAKE_SOURCE_DIR})
add_test(NAME figures.pdflatex
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/figures/figures_test.sh pdf
                 $<TARGET_FILE:router-figures> ${CMAKE_SOURCE_DIR})
set_tests_properties(figures.pdflatex PROPERTIES SKIP_RETURN_CODE 77)

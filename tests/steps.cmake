# The time steps of the voltage figures against the report, as the documents state them.
add_test(NAME steps.figures
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/steps/check.sh $<TARGET_FILE:router-figures>
                 ${CMAKE_SOURCE_DIR})

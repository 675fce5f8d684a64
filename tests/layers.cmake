# The layers that the build enforces: includes against the grain do not compile, with the flags
# the build gives each layer's sources.
add_test(NAME layers.grain
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/layers/grain_test.py
                 ${CMAKE_BINARY_DIR}/compile_commands.json ${CMAKE_SOURCE_DIR})

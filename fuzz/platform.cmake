# The platform layer's readers of outside input: the INI parser.
brindle_fuzz(ini SOURCE ${CMAKE_SOURCE_DIR}/fuzz/ini_fuzz.cpp LIBS platform_core)

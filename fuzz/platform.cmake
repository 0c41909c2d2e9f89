# The platform layer's readers of files: the INI parser and the registry store.
brindle_fuzz(ini SOURCE ${CMAKE_SOURCE_DIR}/fuzz/ini_fuzz.cpp LIBS platform_core)
# The registry store's file reader and writer, over a damaged store file.
brindle_fuzz(registry SOURCE ${CMAKE_SOURCE_DIR}/fuzz/registry_fuzz.cpp LIBS platform_core)

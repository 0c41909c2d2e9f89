# The platform layer's readers of files: the INI parser and the registry store.
brindle_fuzz(ini SOURCE ${CMAKE_SOURCE_DIR}/fuzz/ini_fuzz.cpp LIBS platform_core)
# The registry store's file reader and writer, over a damaged store file.
brindle_fuzz(registry SOURCE ${CMAKE_SOURCE_DIR}/fuzz/registry_fuzz.cpp LIBS platform_core)
# The sound player's WAVE parser and the animation control's AVI reader.
brindle_fuzz(wave SOURCE ${CMAKE_SOURCE_DIR}/fuzz/wave_fuzz.cpp LIBS platform_core)
brindle_fuzz(avi SOURCE ${CMAKE_SOURCE_DIR}/fuzz/avi_fuzz.cpp LIBS platform_core)
# The version block of module files: the ELF section search and VerQueryValue.
brindle_fuzz(version SOURCE ${CMAKE_SOURCE_DIR}/fuzz/version_fuzz.cpp LIBS platform_core)

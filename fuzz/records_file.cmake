# The container file reader of libPelmor.so.
brindle_fuzz(massfile SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/massfile_fuzz.cpp LIBS Pelmor)

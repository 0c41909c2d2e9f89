# The GIF block walk of the picture control: GIF data comes from outside.
# The walk needs nothing of the GUI layer, so it is built here on its own.
if(BRINDLE_FUZZ)
  add_library(fuzz_gifwalk_lib STATIC ${CMAKE_SOURCE_DIR}/controls/GifWalker.cpp)
  target_include_directories(fuzz_gifwalk_lib PUBLIC ${CMAKE_SOURCE_DIR})
endif()
brindle_fuzz(gif_walk SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/gif_walk_fuzz.cpp LIBS fuzz_gifwalk_lib)

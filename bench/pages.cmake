# The quote table: scripts/bench pages.
if(TARGET pages)
  brindle_bench(pages SOURCES ${CMAKE_SOURCE_DIR}/bench/pages_bench.cpp LIBS pages)
endif()

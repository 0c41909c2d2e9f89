# The record-set grid: scripts/bench grid.
if(TARGET Pelmor AND TARGET platform_ui)
  brindle_bench(grid SOURCES ${CMAKE_SOURCE_DIR}/bench/grid_bench.cpp LIBS Pelmor platform_ui)
endif()

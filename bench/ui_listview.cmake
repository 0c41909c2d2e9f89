# Painting one screen of an owner-data report list: a million rows against a
# thousand (only where the GUI layer is built).
if(BRINDLE_GUI)
  brindle_bench(listview SOURCES ${CMAKE_SOURCE_DIR}/bench/listview_bench.cpp LIBS platform_ui)
endif()

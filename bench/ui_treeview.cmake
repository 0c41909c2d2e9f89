# Filling a tree view: twenty thousand items against two thousand, per item
# (only where the GUI layer is built).
if(BRINDLE_GUI)
  brindle_bench(treeview SOURCES ${CMAKE_SOURCE_DIR}/bench/treeview_bench.cpp LIBS platform_ui)
endif()

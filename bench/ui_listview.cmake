# Painting one screen of an owner-data report list: a million rows against a
# thousand.
brindle_bench(listview SOURCES ${CMAKE_SOURCE_DIR}/bench/listview_bench.cpp LIBS platform_ui)

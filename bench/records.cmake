# Record-set sorting, searching and memory against plain-struct baselines.
brindle_bench(records SOURCES ${CMAKE_SOURCE_DIR}/bench/records_bench.cpp LIBS Pelmor)

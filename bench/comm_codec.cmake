# The packet codec against QuickFIX (Debian's libquickfix-dev) and a memchr
# scan: scripts/bench codec. QuickFIX's headers need C++14 (dynamic exception
# clauses), so its side is a separate source compiled as C++14.
brindle_bench(codec SOURCES ${CMAKE_SOURCE_DIR}/bench/comm_codec_bench.cpp
              ${CMAKE_SOURCE_DIR}/bench/comm_codec_quickfix.cpp LIBS comm quickfix)
if(TARGET bench_codec)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/bench/comm_codec_quickfix.cpp
                              PROPERTIES COMPILE_OPTIONS "-std=c++14")
endif()

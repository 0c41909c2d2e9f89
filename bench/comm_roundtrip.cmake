# A request round trip through the connection object against the loopback
# server, against a bare TCP ping-pong; a million requests keep memory flat.
brindle_bench(roundtrip SOURCES ${CMAKE_SOURCE_DIR}/bench/comm_roundtrip_bench.cpp LIBS comm sim)

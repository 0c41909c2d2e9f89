# Packet cipher throughput against the bare OpenSSL primitives.
brindle_bench(cipher SOURCES ${CMAKE_SOURCE_DIR}/bench/cipher_bench.cpp LIBS comm)

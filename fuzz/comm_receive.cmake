# The connection's receive path on a socketpair: framing, deciphering,
# inflating and dispatch of answers, pushes and control pushes.
brindle_fuzz(receive SOURCE ${CMAKE_SOURCE_DIR}/fuzz/comm_receive_fuzz.cpp LIBS comm)

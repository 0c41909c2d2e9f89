# The packet readers of the communication library and the answer path of the
# request object: arbitrary bytes as bodies, records and answer packets.
brindle_fuzz(fixtag SOURCE ${CMAKE_SOURCE_DIR}/fuzz/fixtag_fuzz.cpp LIBS comm)
brindle_fuzz(compact SOURCE ${CMAKE_SOURCE_DIR}/fuzz/compact_fuzz.cpp LIBS comm)
brindle_fuzz(fixitem SOURCE ${CMAKE_SOURCE_DIR}/fuzz/fixitem_fuzz.cpp LIBS comm)
brindle_fuzz(fixcall_answer SOURCE ${CMAKE_SOURCE_DIR}/fuzz/fixcall_answer_fuzz.cpp LIBS comm)

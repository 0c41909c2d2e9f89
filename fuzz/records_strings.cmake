# The string readers of the record library: flex items, field lists, base64.
brindle_fuzz(flexitem SOURCE ${CMAKE_SOURCE_DIR}/fuzz/flexitem_fuzz.cpp LIBS Pelmor)
brindle_fuzz(fieldlist SOURCE ${CMAKE_SOURCE_DIR}/fuzz/fieldlist_fuzz.cpp LIBS Pelmor)
brindle_fuzz(base64 SOURCE ${CMAKE_SOURCE_DIR}/fuzz/base64_fuzz.cpp LIBS Pelmor)

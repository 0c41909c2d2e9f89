# The communication library's packet ciphers, deciphering what a peer sent.
brindle_fuzz(cipher_decrypt SOURCE ${CMAKE_SOURCE_DIR}/fuzz/cipher_decrypt_fuzz.cpp LIBS comm)

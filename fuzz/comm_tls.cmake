# The certificate and PKCS#12 loaders of the TLS set-up and the certificate
# handshake, reading what a file or a server gave.
brindle_fuzz(certload SOURCE ${CMAKE_SOURCE_DIR}/fuzz/certload_fuzz.cpp LIBS comm)

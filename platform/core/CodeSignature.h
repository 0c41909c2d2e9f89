// Code signatures of downloaded files: a detached signature (the raw
// signature bytes, apart from the file) made with the publisher's private
// key and checked against the publisher's public key. Ed25519 keys sign the
// bytes themselves; RSA keys sign their SHA-256 digest (PKCS #1 v1.5).
// Keys are PEM texts (PKCS #8 private keys, SubjectPublicKeyInfo public
// keys).
//
// The publisher's public key is a setting, not built in: the PEM file
// "publisher.pem" in the program folder, which the installation provides.
#pragma once

#include <string>

#include "platform/core/Export.h"

// Whether sig is a valid signature of the n bytes under the public key.
// false for a key that cannot be read, a private key given as public, a
// signature of other bytes or another key, and any damaged input.
PLATFORM_API bool VerifyDetachedSignature(const void* data, size_t n, const void* sig,
                                          size_t sigLen, const std::string& publicKeyPem);
// The publisher's public key: the text of "<program folder>publisher.pem"
// (a regular file of at most 64 KB); false when there is none.
PLATFORM_API bool ReadPublisherKey(std::string* pem);
// VerifyDetachedSignature against the publisher's key; false without one.
PLATFORM_API bool VerifyPublisherSignature(const void* data, size_t n, const void* sig,
                                           size_t sigLen);

// The signing side, for the publisher's tools and the loopback server's
// update files: the detached signature of the bytes; false when the key
// cannot be read or is not a private key.
PLATFORM_API bool SignDetached(const void* data, size_t n, const std::string& privateKeyPem,
                               std::string* sig);
// A new Ed25519 key pair as PEM texts (test and demo keys).
PLATFORM_API bool GenerateSigningKeyPair(std::string* privateKeyPem, std::string* publicKeyPem);

// The RSA steps shared by CRsaPublicKey and CRsaAlgorithm (OpenSSL EVP):
// keys from hexadecimal modulus and exponent, PKCS#1 v1.5 public encryption
// of a text whole or in 100-character pieces, private decryption.
#pragma once

#include <string>

#include <openssl/types.h>

namespace OrloComm
{
namespace RsaKey
{
// Hexadecimal texts longer than this are refused as a key part.
constexpr size_t kMaxKeyHex = 512;
// The piece length for texts too long for one block.
constexpr size_t kPieceLength = 100;

// Feeds the fixed seed text to OpenSSL's generator (before every key).
void SeedRandom();
// A public key from hexadecimal modulus and exponent, or null for a text of
// odd length or more than kMaxKeyHex characters, or a number OpenSSL refuses.
EVP_PKEY* FromHex(const std::string& modulusHex, const std::string& exponentHex);
// A new key pair (1024 bits, exponent 17), or null.
EVP_PKEY* Generate();
// The modulus or the exponent as big-endian bytes without leading zeros.
std::string ModulusBytes(EVP_PKEY* key);
std::string ExponentBytes(EVP_PKEY* key);
// One PKCS#1 v1.5 block; false when the data does not fit the key.
bool EncryptBlock(EVP_PKEY* key, const unsigned char* data, size_t n, std::string& out);
// The whole text enciphered as one block; when that fails and the text is
// longer than kPieceLength, each piece of kPieceLength characters (the last
// takes the rest) by itself, a failing piece adding nothing. Lowercase hex;
// false when the text fits neither way.
bool EncryptText(EVP_PKEY* key, const char* text, std::string& hex);
// One PKCS#1 v1.5 block with the private key; false when it fails.
bool DecryptBlock(EVP_PKEY* key, const unsigned char* data, size_t n, std::string& out);
} // namespace RsaKey
} // namespace OrloComm

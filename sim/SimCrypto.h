// The loopback server's crypto: its RSA key pair (1024 bits, exponent 17),
// PKCS#1 v1.5 decryption of the client's hexadecimal handshake record, the
// "Std" session cipher (XOR with the 8-character key) and the challenge digest.
#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace sim
{
class RsaKeyPair
{
public:
    // A fresh 1024-bit key with public exponent 17.
    static std::unique_ptr<RsaKeyPair> Generate();
    // A key from a PEM private-key file; nullptr when it cannot be read.
    static std::unique_ptr<RsaKeyPair> LoadPem(const std::string& path);
    ~RsaKeyPair();
    bool SavePem(const std::string& path) const;

    // Lower-case hexadecimal of the modulus and the public exponent.
    std::string ModulusHex() const;
    std::string ExponentHex() const;
    // Deciphers a hexadecimal text of whole 128-byte blocks (256 hex digits
    // each), every block by itself, and joins the plain texts. False on a
    // malformed text or a block that does not decipher.
    bool DecryptHex(std::string_view hex, std::string& plain) const;
    // PKCS#1 v1.5 encryption of a text of at most 117 bytes, as lower-case
    // hex; used by the server's own tests to play a client.
    std::string EncryptHex(std::string_view text) const;

private:
    explicit RsaKeyPair(EVP_PKEY* key) : m_key(key) {}
    EVP_PKEY* m_key;
};

// XORs byte i with key[i % 8]: the "Std" cipher, the same in both directions.
void XorStd(std::string& data, size_t from, std::string_view key8);
// Upper-case hexadecimal of the 16-byte MD5 digest of the text.
std::string Md5HexUpper(std::string_view text);
// Random bytes as lower-case hexadecimal (2n characters).
std::string RandomHex(size_t n);
} // namespace sim

// The built-in asymmetric algorithm "Std": RSA of 1024 bits with public
// exponent 17, keys as hexadecimal text, PKCS#1 v1.5 encryption. Every key
// operation holds one class-wide lock.
#pragma once

#include <openssl/types.h>

#include "comm/AsymmetricAlgorithm.h"

namespace OrloComm
{
class CRsaAlgorithm : public CAsymmetricAlgorithm
{
public:
    CRsaAlgorithm();
    ~CRsaAlgorithm() override;

    // A new key pair; public key text := modulus hex, exponent text "11".
    // The private key never leaves the key object.
    bool GenerateKeyPair() override;
    // Key := the modulus of keyText and the object's own exponent text.
    // False (no key left) for a text of odd length or over 512 characters.
    bool SetPublicKey(const std::string& keyText) override;
    bool SetPrivateKey(const std::string& keyText) override;
    bool Sign(const std::string& text, std::string& signature) override;
    bool Verify(const std::string& text, const std::string& signature) override;
    // The whole hex text as one block, else (more than 256 characters, a
    // multiple of 256) block by block; out := the plain bytes up to the
    // first zero. False without a key, for odd length, and whenever a block
    // does not decipher (a public-only key, a wrong key, corrupt data).
    bool PrivateDecrypt(const std::string& hexText, std::string& text) override;
    // As CRsaPublicKey::PublicEncrypt, into a text; false without a key.
    bool PublicEncrypt(const char* text, std::string& hexText) override;
    bool SetOption(const std::string& name, const std::string& value) override;

private:
    EVP_PKEY* m_key = nullptr;
};
} // namespace OrloComm

// The server's RSA public key of the connection handshake, built from two
// hexadecimal texts, and the PKCS#1 v1.5 encryption of the session key text
// under it as lowercase hexadecimal text.
#pragma once

#include <string>

#include <openssl/types.h>

namespace OrloComm
{
class CRsaPublicKey
{
public:
    CRsaPublicKey();
    virtual ~CRsaPublicKey();
    CRsaPublicKey(const CRsaPublicKey&) = delete;
    CRsaPublicKey& operator=(const CRsaPublicKey&) = delete;

    // Replaces the key (under the class-wide key lock). False, and no key
    // left, for a text of odd length or more than 512 characters, or a
    // number that is no RSA key.
    bool SetPublicKey(const char* modulusHex, const char* exponentHex);
    // Enciphers text (whole, or in 100-character pieces when it is too long
    // for one block) into out as lowercase hexadecimal with a terminator;
    // returns the number of hexadecimal characters. -1 without a key (out
    // untouched), and -1 with out empty when the text cannot be enciphered
    // or its hexadecimal would not fit outSize characters with the
    // terminator: nothing is ever written past outSize.
    int PublicEncrypt(const char* text, char* out, int outSize = 2048);

private:
    std::string m_text1;
    std::string m_text2;
    EVP_PKEY* m_key = nullptr;
};
} // namespace OrloComm

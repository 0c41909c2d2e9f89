// The outside crypto library of the secure-session handshake's tests, built
// as "VIVEV.dll" into the tests' program folder. Its algorithms are toys of
// its own, mirrored by the loopback server (sim/SimHandshakes.cpp):
// - "SWRSA": a key pair is one random text K of 16 hex digits (public and
//   private alike); PublicEncrypt/PrivateDecrypt XOR the text with K and
//   write/read hex; Sign/Verify use FNV-1a (64 bits, hex) of key ";" text;
//   an empty key text set as private or public key means the library's own
//   key "vivev-own-key".
// - "SW_ALG34": XORs the body bytes with the key text, cycling, and marks
//   the body enciphered (header byte 7 bit 0).
#include <cstdio>
#include <random>

#include "comm/CryptoLibrary.h"
#include "comm/IOBuffer.h"

using namespace OrloComm;

namespace
{
const char kOwnKey[] = "vivev-own-key";

std::string Fnv(const std::string& key, const std::string& text)
{
    unsigned long long h = 1469598103934665603ULL;
    for (char c : key + ";" + text)
        h = (h ^ (unsigned char)c) * 1099511628211ULL;
    char out[17];
    snprintf(out, sizeof out, "%016llx", h);
    return out;
}

std::string XorHex(const std::string& text, const std::string& key)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < text.size(); ++i)
    {
        snprintf(two, sizeof two, "%02x", (unsigned char)(text[i] ^ key[i % key.size()]));
        out += two;
    }
    return out;
}

class CSwRsa : public CAsymmetricAlgorithm
{
public:
    CSwRsa() : CAsymmetricAlgorithm("SWRSA") {}
    bool GenerateKeyPair() override
    {
        std::random_device rd;
        char text[17];
        snprintf(text, sizeof text, "%08x%08x", rd(), rd());
        m_key = m_publicKeyText = text;
        return true;
    }
    bool SetPublicKey(const std::string& k) override { return SetAny(k); }
    bool SetPrivateKey(const std::string& k) override { return SetAny(k); }
    bool Sign(const std::string& text, std::string& signature) override
    {
        signature = Fnv(m_key, text);
        return true;
    }
    bool Verify(const std::string& text, const std::string& signature) override
    {
        if (Fnv(m_key, text) == signature)
            return true;
        m_errorText = "SWRSA: signature does not verify";
        return false;
    }
    bool PrivateDecrypt(const std::string& hex, std::string& text) override
    {
        text.clear();
        if (m_key.empty() || hex.size() % 2)
        {
            m_errorText = "SWRSA: bad cipher text";
            return false;
        }
        for (size_t i = 0; i < hex.size(); i += 2)
        {
            unsigned v = 0;
            if (sscanf(hex.c_str() + i, "%2x", &v) != 1)
            {
                m_errorText = "SWRSA: bad cipher text";
                return false;
            }
            text += (char)(v ^ (unsigned char)m_key[(i / 2) % m_key.size()]);
        }
        return true;
    }
    bool PublicEncrypt(const char* text, std::string& hex) override
    {
        hex = XorHex(text ? text : "", m_key);
        return true;
    }
    bool SetOption(const std::string&, const std::string&) override { return true; }
    std::string GetKeyInfo() override { return "swrsa:" + m_publicKeyText; }

private:
    bool SetAny(const std::string& k)
    {
        m_key = k.empty() ? kOwnKey : k;
        return true;
    }
    std::string m_key;
};

class CSwAlg34 : public CSymmetricAlgorithm
{
public:
    CSwAlg34() : CSymmetricAlgorithm("SW_ALG34", "secure session") {}
    bool Encrypt(CIOBuffer* b) override
    {
        Flip(b);
        b->GetData()[7] |= 0x01;
        return true;
    }
    bool Decrypt(CIOBuffer* b) override
    {
        Flip(b);
        b->GetData()[7] &= (BYTE)~0x01;
        return true;
    }
    bool SetKey(const std::string& key) override
    {
        if (key.empty())
        {
            m_errorText = "SW_ALG34: empty key";
            return false;
        }
        m_keyText = key;
        return true;
    }
    bool GenerateKey() override { return SetKey("generated"); }

private:
    void Flip(CIOBuffer* b)
    {
        for (DWORD i = 12; i < b->GetUsedLength(); ++i)
            b->GetData()[i] ^= (BYTE)m_keyText[(i - 12) % m_keyText.size()];
    }
};

CSymmetricAlgorithm* MakeAlg34(LPVOID, LPVOID)
{
    return new CSwAlg34;
}
CAsymmetricAlgorithm* MakeSwRsa(LPVOID, LPVOID)
{
    return new CSwRsa;
}
} // namespace

QO_CRYPTO_EXPORT int QoCrypto(int version, QO_CRYPTO_LISTS* lists)
{
    if (version != 1 || !lists)
        return 0;
    lists->symmetricNames = {"SW_ALG34"};
    lists->symmetricFactories = {MakeAlg34};
    lists->asymmetricNames = {"SWRSA"};
    lists->asymmetricFactories = {MakeSwRsa};
    return 1;
}

QO_CRYPTO_EXPORT int QoEngine(LPVOID, LPVOID)
{
    return 1;
}

// A small outside crypto library for the registry's tests: it offers the
// symmetric "TestXor" (every body byte XOR 0x5A), a second "BF" (which the
// registry must refuse), the lower-case "bf" and the asymmetric "TestRsa",
// and counts how often its two exports are called. Built twice: with
// TESTCRYPTO_NO_ENGINE it lacks QoEngine, with TESTCRYPTO_NO_CRYPTO it
// lacks QoCrypto: either way it is no crypto library.
#include "comm/CryptoLibrary.h"

using namespace OrloComm;

namespace
{
int g_cryptoCalls = 0;
int g_engineCalls = 0;

class CTestXor : public CSymmetricAlgorithm
{
public:
    CTestXor() : CSymmetricAlgorithm("TestXor", "test xor") {}
    bool Encrypt(CIOBuffer* b) override { return Flip(b); }
    bool Decrypt(CIOBuffer* b) override { return Flip(b); }
    bool SetKey(const std::string& key) override
    {
        m_keyText = key;
        return true;
    }
    bool GenerateKey() override { return SetKey("k"); }

private:
    static bool Flip(CIOBuffer* b)
    {
        for (DWORD i = 12; i < b->GetUsedLength(); ++i)
            b->GetData()[i] ^= 0x5A;
        return true;
    }
};

class CTestRsa : public CAsymmetricAlgorithm
{
public:
    explicit CTestRsa(LPVOID argument) : CAsymmetricAlgorithm("TestRsa")
    {
        m_publicKeyText = argument ? static_cast<const char*>(argument) : "";
    }
    bool GenerateKeyPair() override { return true; }
    bool SetPublicKey(const std::string&) override { return true; }
    bool SetPrivateKey(const std::string&) override { return true; }
    bool Sign(const std::string&, std::string&) override { return false; }
    bool Verify(const std::string&, const std::string&) override { return false; }
    bool PrivateDecrypt(const std::string& h, std::string& t) override
    {
        t = h;
        return true;
    }
    bool PublicEncrypt(const char* t, std::string& h) override
    {
        h = t;
        return true;
    }
    bool SetOption(const std::string&, const std::string&) override { return true; }
};

CSymmetricAlgorithm* MakeTestXor(LPVOID, LPVOID)
{
    return new CTestXor;
}
CAsymmetricAlgorithm* MakeTestRsa(LPVOID argument, LPVOID)
{
    return new CTestRsa(argument);
}
} // namespace

#ifdef TESTCRYPTO_NO_CRYPTO
// The same function under a name the registry does not look for.
#define QoCrypto QoCryptoMisnamed
#endif
QO_CRYPTO_EXPORT int QoCrypto(int version, QO_CRYPTO_LISTS* lists)
{
    ++g_cryptoCalls;
    if (version != 1 || !lists)
        return 0;
    lists->symmetricNames = {"TestXor", "BF", "bf", "NoFactory"};
    lists->symmetricFactories = {MakeTestXor, MakeTestXor, MakeTestXor};
    lists->asymmetricNames = {"TestRsa"};
    lists->asymmetricFactories = {MakeTestRsa};
    return 1;
}

#ifndef TESTCRYPTO_NO_ENGINE
QO_CRYPTO_EXPORT int QoEngine(LPVOID, LPVOID)
{
    ++g_engineCalls;
    return 1;
}
#endif

QO_CRYPTO_EXPORT void TestCryptoCounts(int* crypto, int* engine)
{
    *crypto = g_cryptoCalls;
    *engine = g_engineCalls;
}

/*
 * Holds one RSA key and does the public and private steps of the "Std" algorithm with it, leaving
 * the OpenSSL work to RsaKey. A key from GenerateKeyPair can do both steps, one from SetPublicKey
 * can only encipher, and either replaces the key held before. The exponent text that
 * GenerateKeyPair writes is read again by SetPublicKey, which takes only a modulus.
 */
#include "comm/RsaAlgorithm.h"

#include <openssl/evp.h>

#include "comm/HexText.h"
#include "comm/RsaKey.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
namespace
{
// The built-in algorithm's own lock, apart from CRsaPublicKey's.
CSyncLock& AlgorithmLock()
{
    static CSyncLock lock;
    return lock;
}
constexpr size_t kBlockHex = 256;
} // namespace

CRsaAlgorithm::CRsaAlgorithm() : CAsymmetricAlgorithm("Std") {}

CRsaAlgorithm::~CRsaAlgorithm()
{
    CSyncLock::Scope scope(AlgorithmLock());
    EVP_PKEY_free(m_key);
}

bool CRsaAlgorithm::GenerateKeyPair()
{
    CSyncLock::Scope scope(AlgorithmLock());
    // Freeing null does nothing, so a first call needs no test. A failed generation stores null
    // below, so the freed pointer does not stay behind.
    EVP_PKEY_free(m_key);
    RsaKey::SeedRandom();
    m_key = RsaKey::Generate();
    if (!m_key)
        return false;
    std::string n = RsaKey::ModulusBytes(m_key);
    std::string e = RsaKey::ExponentBytes(m_key);
    m_publicKeyText = BytesToLowerHex(reinterpret_cast<const unsigned char*>(n.data()), n.size());
    m_exponentText = BytesToLowerHex(reinterpret_cast<const unsigned char*>(e.data()), e.size());
    return true;
}

bool CRsaAlgorithm::SetPublicKey(const std::string& keyText)
{
    CSyncLock::Scope scope(AlgorithmLock());
    EVP_PKEY_free(m_key);
    m_key = nullptr;
    RsaKey::SeedRandom();
    m_key = RsaKey::FromHex(keyText, m_exponentText);
    return m_key != nullptr;
}

bool CRsaAlgorithm::SetPrivateKey(const std::string&)
{
    return true;
}
bool CRsaAlgorithm::Sign(const std::string&, std::string&)
{
    return false;
}
bool CRsaAlgorithm::Verify(const std::string&, const std::string&)
{
    return false;
}
bool CRsaAlgorithm::SetOption(const std::string&, const std::string&)
{
    return true;
}

bool CRsaAlgorithm::PublicEncrypt(const char* text, std::string& hexText)
{
    CSyncLock::Scope scope(AlgorithmLock());
    if (!m_key || !text)
        return false;
    RsaKey::EncryptText(m_key, text, hexText);
    return true;
}

bool CRsaAlgorithm::PrivateDecrypt(const std::string& hexText, std::string& text)
{
    CSyncLock::Scope scope(AlgorithmLock());
    if (!m_key || hexText.size() % 2 != 0)
        return false;
    std::string bytes = HexToBytes(hexText.data(), hexText.size());
    std::string plain;
    bool ok = RsaKey::DecryptBlock(m_key, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), plain);
    if (!ok)
    {
        // With a 1024-bit key a block is 128 bytes, or 256 hexadecimal characters. A text of 512
        // characters gives 256 bytes, too long for one block, so the loop takes offsets 0 and 128.
        if (hexText.size() <= kBlockHex || hexText.size() % kBlockHex != 0)
            return false;
        plain.clear();
        const size_t blockBytes = kBlockHex / 2;
        for (size_t at = 0; at < bytes.size(); at += blockBytes)
        {
            std::string part;
            if (!RsaKey::DecryptBlock(m_key,
                                      reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                                      blockBytes, part))
                return false;
            plain += part;
        }
    }
    // The caller's text is assigned only here, so a failing block leaves it as it was. Without a
    // zero byte find gives npos and substr keeps everything.
    text = plain.substr(0, plain.find('\0'));
    return true;
}
} // namespace OrloComm

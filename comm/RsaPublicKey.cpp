/*
 * Keeps one public key and enciphers texts with it into a buffer the caller supplies. SetPublicKey
 * has to succeed before PublicEncrypt can give anything but -1.
 */
#include "comm/RsaPublicKey.h"

#include <cstring>

#include <openssl/evp.h>

#include "comm/RsaKey.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
namespace
{
// One lock for making and freeing the keys of every CRsaPublicKey.
CSyncLock& KeyLock()
{
    static CSyncLock lock;
    return lock;
}
} // namespace

CRsaPublicKey::CRsaPublicKey() = default;

CRsaPublicKey::~CRsaPublicKey()
{
    CSyncLock::Scope scope(KeyLock());
    EVP_PKEY_free(m_key);
    m_key = nullptr;
}

bool CRsaPublicKey::SetPublicKey(const char* modulusHex, const char* exponentHex)
{
    CSyncLock::Scope scope(KeyLock());
    EVP_PKEY_free(m_key);
    m_key = nullptr;
    RsaKey::SeedRandom();
    // Null has to stop here, since FromHex takes std::string parameters, which cannot be built
    // from it.
    if (!modulusHex || !exponentHex)
        return false;
    m_key = RsaKey::FromHex(modulusHex, exponentHex);
    return m_key != nullptr;
}

int CRsaPublicKey::PublicEncrypt(const char* text, char* out, int outSize)
{
    if (!m_key || !out || outSize <= 0)
        return -1;
    out[0] = 0;
    std::string hex;
    if (!text || !RsaKey::EncryptText(m_key, text, hex))
        return -1;
    // With a 1024-bit key the default 2048 characters hold seven blocks, 1792 and the terminator,
    // but not eight, which need 2049.
    if (hex.size() + 1 > (size_t)outSize)
        return -1;
    memcpy(out, hex.c_str(), hex.size() + 1);
    return (int)hex.size();
}
} // namespace OrloComm

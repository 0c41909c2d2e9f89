/*
 * Runs the RC4 key stream over a packet's body and leaves the header outside the cipher. XOR with
 * the same stream undoes itself, so one routine serves both directions and the flag only chooses
 * the enciphered bit. The key comes from SetKey, directly or through GenerateKey.
 */
#include "comm/Rc4Algorithm.h"

#include <cstring>

// RC4 lives only in OpenSSL 3's legacy provider; the low-level calls carry
// it without loading that provider into the whole process. They are marked
// deprecated, so only this file turns that warning off.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/rc4.h>

#include "comm/CipherScratch.h"
#include "comm/RandomKeyText.h"

namespace OrloComm
{
bool Rc4CipherPacket(CIOBuffer* buffer, const std::string& key, bool mark)
{
    if (!buffer || key.size() != CRc4Algorithm::kKeyLength)
        return false;
    DWORD used = buffer->GetUsedLength();
    if (used < PacketHeader::kSize || used > (DWORD)buffer->GetCapacity())
        return false;
    // A packet of header only gives length 0 and still passes: its header is marked and the result
    // is true.
    DWORD length = used - PacketHeader::kSize;
    CIOBuffer* scratch = CipherScratchAllocator().Allocate();
    if (!scratch)
        return false;
    // The scratch buffer is held from here on, so each way out has to release it.
    if (length > (DWORD)scratch->GetCapacity())
    {
        scratch->Release();
        return false;
    }
    RC4_KEY state;
    RC4_set_key(&state, (int)key.size(), reinterpret_cast<const unsigned char*>(key.data()));
    BYTE* body = buffer->GetData() + PacketHeader::kSize;
    RC4(&state, length, body, scratch->GetData());
    PacketHeader::MarkEnciphered(buffer, mark);
    PacketHeader::StoreLength(buffer);
    memcpy(body, scratch->GetData(), length);
    // The state could produce the key stream again, so it is wiped from the stack.
    OPENSSL_cleanse(&state, sizeof state);
    scratch->Release();
    return true;
}

CRc4Algorithm::CRc4Algorithm() : CSymmetricAlgorithm("rc4", "rc4") {}

bool CRc4Algorithm::Encrypt(CIOBuffer* buffer)
{
    return Rc4CipherPacket(buffer, m_keyText, true);
}

bool CRc4Algorithm::Decrypt(CIOBuffer* buffer)
{
    return Rc4CipherPacket(buffer, m_keyText, false);
}

bool CRc4Algorithm::SetKey(const std::string& key)
{
    // A refused key leaves the earlier one in force.
    if (key.size() != kKeyLength)
        return false;
    m_keyText = key;
    return true;
}

bool CRc4Algorithm::GenerateKey()
{
    std::string key = MakeRandomKeyText((int)kKeyLength);
    return !key.empty() && SetKey(key);
}
} // namespace OrloComm

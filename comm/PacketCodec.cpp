/*
 * Adapts the packet cipher functions to one codec interface: a caller picks a codec from the set
 * by id or index, has it generate a key text and passes that same text to Encode and Decode. The
 * codecs work in place on the caller's buffer and store neither key nor packet between calls. Std
 * and BF test the packet length here before they touch the body.
 */
#include "comm/PacketCodec.h"

#include <cstring>

#include "comm/BlowfishAlgorithm.h"
#include "comm/Diagnostics.h"
#include "comm/FixPacket.h"
#include "comm/RandomKeyText.h"
#include "comm/Rc4Algorithm.h"

namespace OrloComm
{
LONG CPacketCodec::Encode(CIOBuffer*, const std::string&)
{
    return 0;
}
LONG CPacketCodec::Decode(CIOBuffer*, const std::string&)
{
    return 0;
}
std::string CPacketCodec::GenerateKey()
{
    return std::string();
}

// --- rc4 ---

CRc4Codec::CRc4Codec() : CPacketCodec("rc4", "rc4") {}

LONG CRc4Codec::Encode(CIOBuffer* buffer, const std::string& key)
{
    // The scratch buffer and the exact key length are checked inside.
    return Rc4CipherPacket(buffer, key, true) ? 1 : 0;
}

LONG CRc4Codec::Decode(CIOBuffer* buffer, const std::string& key)
{
    return Encode(buffer, key);
}

std::string CRc4Codec::GenerateKey()
{
    return MakeRandomKeyText(16);
}

// --- Std ---

CXorCodec::CXorCodec() : CPacketCodec("Std", "通用加密算法")
{
    // The only codec here that lists a key length; the other two leave the list empty.
    m_keyLengths.push_back(8);
}

namespace
{
// XorWithKey reads eight key bytes whatever the key's length.
void XorBody(CIOBuffer* buffer, const std::string& key, LONG errorCode)
{
    char k[8] = {};
    // A longer key counts only by its first eight bytes.
    memcpy(k, key.data(), key.size() < 8 ? key.size() : 8);
    const int length = (int)buffer->GetUsedLength() - FIX_HEADER_SIZE;
    // An empty body also gives length 0, so only a zero result for a real body is reported.
    if (XorWithKey(buffer->GetData() + FIX_HEADER_SIZE, length, k) == 0 && length > 0)
    {
        if (const void* table = GetErrorTextTable())
        {
            std::string text;
            LookupErrorText(table, text, errorCode);
            ReportError(text, 2, "", "");
        }
    }
}
} // namespace

LONG CXorCodec::Encode(CIOBuffer* buffer, const std::string& key)
{
    // XorBody subtracts the header size, so a shorter packet would give it a negative length.
    if (!buffer || buffer->GetUsedLength() < (DWORD)FIX_HEADER_SIZE)
        return 1;
    // XorBody starts after the header, so this flag stays readable.
    buffer->GetData()[7] |= FIX_BODY_ENCIPHERED;
    XorBody(buffer, key, -2011);
    return 1;
}

LONG CXorCodec::Decode(CIOBuffer* buffer, const std::string& key)
{
    if (!buffer || buffer->GetUsedLength() < (DWORD)FIX_HEADER_SIZE)
        return 1;
    XorBody(buffer, key, -2012);
    return 1;
}

std::string CXorCodec::GenerateKey()
{
    return MakeRandomKeyText(8);
}

// --- BF ---

CBlowfishCodec::CBlowfishCodec() : CPacketCodec("BF", "Blowfish") {}

LONG CBlowfishCodec::Encode(CIOBuffer* buffer, const std::string& key)
{
    if (!buffer || buffer->GetUsedLength() < (DWORD)FIX_HEADER_SIZE)
        return 0;
    // The narrowing makes a 32768-byte body -32768, which the next test sends out plain; 32767 is
    // still enciphered.
    const SHORT length = (SHORT)(buffer->GetUsedLength() - FIX_HEADER_SIZE);
    if (length <= 0)
        return 1; // goes out plain
    // A 13-byte body gets 3 bytes; the outer remainder turns 8 into 0 for a 16-byte one.
    const int pad = (8 - length % 8) % 8;
    if ((long long)buffer->GetCapacity() - buffer->GetUsedLength() <= pad + 4 || key.size() != 16)
        return 0;
    return BlowfishEncryptPacket(buffer, key) ? 1 : 0;
}

LONG CBlowfishCodec::Decode(CIOBuffer* buffer, const std::string& key)
{
    // 14 is the header plus the 2-byte trailer, so at least one more byte is required.
    if (!buffer || buffer->GetUsedLength() <= 14 || key.size() != 16)
        return 0;
    return BlowfishDecryptPacket(buffer, key) ? 1 : 0;
}

std::string CBlowfishCodec::GenerateKey()
{
    return MakeRandomKeyText(16);
}

// --- the set ---

CPacketCodecSet::CPacketCodecSet()
{
    m_codecs.emplace_back(new CBlowfishCodec);
    m_codecs.emplace_back(new CXorCodec);
    m_codecs.emplace_back(new CRc4Codec);
}

CPacketCodecSet::~CPacketCodecSet()
{
    m_codecs.clear();
    m_textPairs.clear();
}

CPacketCodec* CPacketCodecSet::GetAt(int i) const
{
    // The set keeps ownership; the pointer is valid only while the set lives.
    return i >= 0 && i < GetCount() ? m_codecs[(size_t)i].get() : nullptr;
}

CPacketCodec* CPacketCodecSet::Find(const std::string& id) const
{
    // Case matters: "BF" matches, "bf" gives null.
    for (const auto& c : m_codecs)
        if (c->GetId() == id)
            return c.get();
    return nullptr;
}
} // namespace OrloComm

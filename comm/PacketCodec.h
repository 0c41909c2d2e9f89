// Stateless packet codecs: the three packet ciphers ("rc4", "Std", "BF") with
// the key passed in on every call, and the set that holds one of each. The
// library makes the set among its statics; nothing in the system uses it.
// A codec works on a whole packet buffer as the ciphers do (body at offset
// 12, header byte 7 bit 0 = enciphered, 16-bit total length at offset 0).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/IOBuffer.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
class CPacketCodec : public CIOBuffer::Allocator
{
public:
    ~CPacketCodec() override = default;
    // 1 when done, 0 when refused (the buffer is then unchanged). The base
    // does nothing and returns 0.
    virtual LONG Encode(CIOBuffer* buffer, const std::string& key);
    virtual LONG Decode(CIOBuffer* buffer, const std::string& key);
    // A fresh key text of the codec's length; the base gives "".
    virtual std::string GenerateKey();

    std::string GetId() const { return m_id; }
    std::string GetDisplayName() const { return m_displayName; }
    const std::list<LONG>& GetKeyLengths() const { return m_keyLengths; }

protected:
    CPacketCodec(const std::string& id, const std::string& displayName)
        : m_id(id), m_displayName(displayName)
    {
    }

    std::string m_id;
    std::string m_displayName;
    LONG m_value1 = 0;
    std::list<LONG> m_keyLengths;
    LONG m_value2 = 0;
};

// RC4 of the body with a 16-character key; Decode is the same operation (it
// also sets the enciphered bit). The body must fit a cipher-scratch buffer.
class CRc4Codec : public CPacketCodec
{
public:
    CRc4Codec();
    LONG Encode(CIOBuffer* buffer, const std::string& key) override;
    LONG Decode(CIOBuffer* buffer, const std::string& key) override;
    std::string GenerateKey() override;
};

// XOR of the body with an 8-byte key; Encode sets the enciphered bit. Always
// 1. A key shorter than 8 bytes is taken as padded with zero bytes (the XOR
// step reads eight key bytes).
class CXorCodec : public CPacketCodec
{
public:
    CXorCodec();
    LONG Encode(CIOBuffer* buffer, const std::string& key) override;
    LONG Decode(CIOBuffer* buffer, const std::string& key) override;
    std::string GenerateKey() override;
};

// The "BF" format (Blowfish CBC, zero padding, 2-byte plain length trailer)
// under a 16-character key: 8 key characters, then the 8 IV characters.
// Encode: an empty body (or one of 32768 bytes or more) goes out plain
// (1); refused (0) without room for pad + 4 more bytes or with another key
// length. Decode: refused unless used > 14, the key has 16 characters and
// the trailer is consistent.
class CBlowfishCodec : public CPacketCodec
{
public:
    CBlowfishCodec();
    LONG Encode(CIOBuffer* buffer, const std::string& key) override;
    LONG Decode(CIOBuffer* buffer, const std::string& key) override;
    std::string GenerateKey() override;
};

// One codec of each kind, in the order "BF", "Std", "rc4", with the arrays,
// texts and allocator the system keeps beside them (4096-byte buffers, at
// most 2000 kept free); the destructor deletes the codecs.
class CPacketCodecSet
{
public:
    CPacketCodecSet();
    virtual ~CPacketCodecSet();
    CPacketCodecSet(const CPacketCodecSet&) = delete;
    CPacketCodecSet& operator=(const CPacketCodecSet&) = delete;

    int GetCount() const { return (int)m_codecs.size(); }
    CPacketCodec* GetAt(int i) const;
    // The codec with this id (exact), or null.
    CPacketCodec* Find(const std::string& id) const;

private:
    CSyncLock m_lock1, m_lock2;
    std::vector<std::unique_ptr<CPacketCodec>> m_codecs;
    std::vector<std::pair<std::string, std::string>> m_textPairs;
    struct BufferStore
    {
        CIOBuffer::Allocator allocator{4096, 2000};
        CSyncLock lock;
        LONG value = 0;
        std::vector<void*> items;
    } m_buffers;
    std::vector<void*> m_array;
    std::list<void*> m_list;
    std::string m_text1, m_text2; // stay empty
};

// The library's one codec set.
CPacketCodecSet& GetPacketCodecSet();
} // namespace OrloComm

// The interface of the packet ciphers: an algorithm enciphers and deciphers a
// whole packet buffer in place (body from offset 12 up to the used length),
// touching only bit 0 of header byte 7 (body enciphered) and, where its
// format changes the size, the 16-bit total length at offset 0.
// Everything here is inline: an outside crypto library derives from it.
#pragma once

#include <string>

#include "comm/IOBuffer.h"

namespace OrloComm
{
class CSymmetricAlgorithm
{
public:
    virtual ~CSymmetricAlgorithm() = default;
    CSymmetricAlgorithm(const CSymmetricAlgorithm&) = delete;
    CSymmetricAlgorithm& operator=(const CSymmetricAlgorithm&) = delete;

    // True on success; a refused packet is left exactly as it was. Both
    // refuse (false) while no key is set. Encrypt and Decrypt only read the
    // object, so one object may encipher and decipher on two threads at once.
    virtual bool Encrypt(CIOBuffer* buffer) = 0;
    virtual bool Decrypt(CIOBuffer* buffer) = 0;
    // Refused (false, nothing changed) unless key has the algorithm's length
    // in bytes. Must not run while another thread uses the object.
    virtual bool SetKey(const std::string& key) = 0;
    // A fresh random key of the algorithm's length, set as by SetKey.
    virtual bool GenerateKey() = 0;

    std::string GetErrorText() const { return m_errorText; }
    std::string GetKeyText() const { return m_keyText; }
    std::string GetId() const { return m_id; }
    std::string GetDisplayName() const { return m_displayName; }

protected:
    CSymmetricAlgorithm(const std::string& id, const std::string& displayName)
        : m_id(id), m_displayName(displayName)
    {
    }

    std::string m_keyText;
    std::string m_id;
    std::string m_displayName;
    std::string m_errorText;
};

// Packet header access shared by the ciphers and codecs.
namespace PacketHeader
{
constexpr DWORD kSize = 12;
constexpr BYTE kBodyEnciphered = 0x01;
// Writes the used length into the 16-bit little-endian total at offset 0.
inline void StoreLength(CIOBuffer* buffer)
{
    DWORD used = buffer->GetUsedLength();
    buffer->GetData()[0] = (BYTE)(used & 0xFF);
    buffer->GetData()[1] = (BYTE)((used >> 8) & 0xFF);
}
inline void MarkEnciphered(CIOBuffer* buffer, bool on)
{
    if (on)
        buffer->GetData()[7] |= kBodyEnciphered;
    else
        buffer->GetData()[7] &= (BYTE)~kBodyEnciphered;
}
} // namespace PacketHeader
} // namespace OrloComm

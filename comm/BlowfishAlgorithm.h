// The "BF" packet cipher: Blowfish in CBC mode under a 16-character key text
// (8 key characters, then the 8 IV characters, the IV taken afresh for every
// packet). The body is padded with zeros to a multiple of 8 and followed by
// its plain length as 2 bytes, low byte first.
#pragma once

#include <memory>

#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
class CBlowfishAlgorithm : public CSymmetricAlgorithm
{
public:
    static constexpr size_t kKeyLength = 16;
    CBlowfishAlgorithm();
    ~CBlowfishAlgorithm() override;

    // L = used - 12 as a signed 16-bit value; L <= 0 goes out plain (true,
    // unchanged). Needs more than pad + 4 free bytes (else false). After it:
    // L + pad bytes of ciphertext, the 2-byte L, enciphered bit, length.
    bool Encrypt(CIOBuffer* buffer) override;
    // Needs used > 14, a ciphertext length C = used - 14 that is a multiple
    // of 8 and a trailer 0 <= L <= C (else false, unchanged). Leaves the
    // L plain bytes (used L + 12, length updated); the bit stays set.
    bool Decrypt(CIOBuffer* buffer) override;
    bool SetKey(const std::string& key) override;
    bool GenerateKey() override;

    struct Schedule;

private:
    std::unique_ptr<Schedule> m_schedule;
};

// The same packet format with a key schedule made for this one call from a
// 16-character key text (the packet codecs use these); false for another
// key length and as the methods above.
bool BlowfishEncryptPacket(CIOBuffer* buffer, const std::string& key);
bool BlowfishDecryptPacket(CIOBuffer* buffer, const std::string& key);
} // namespace OrloComm

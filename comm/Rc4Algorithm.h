// The "rc4" packet cipher: the body XOR the RC4 key stream of a 16-character
// key text, the stream restarted for every packet (each Encrypt and Decrypt
// sets up an RC4 state of its own), so packets can be deciphered in any order.
#pragma once

#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
class CRc4Algorithm : public CSymmetricAlgorithm
{
public:
    static constexpr size_t kKeyLength = 16;
    CRc4Algorithm();

    // Enciphers the body through a cipher-scratch buffer and sets the
    // enciphered bit and the length. False without a key, for a buffer
    // shorter than the header, a body larger than the scratch buffer, or
    // when no scratch buffer can be had.
    bool Encrypt(CIOBuffer* buffer) override;
    // The same, but clears the enciphered bit.
    bool Decrypt(CIOBuffer* buffer) override;
    bool SetKey(const std::string& key) override;
    bool GenerateKey() override;
};

// One RC4 pass over the body with a state made from a 16-character key;
// the enciphered bit is set (mark true) or cleared, the length written.
bool Rc4CipherPacket(CIOBuffer* buffer, const std::string& key, bool mark);
} // namespace OrloComm

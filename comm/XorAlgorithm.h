// The "Std" packet cipher: body byte i XOR key character (i mod 8) under an
// 8-character key; the total length does not change.
#pragma once

#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
class CXorAlgorithm : public CSymmetricAlgorithm
{
public:
    static constexpr size_t kKeyLength = 8;
    CXorAlgorithm();

    // Sets the enciphered bit, then XORs the body. False without a key or
    // for a buffer shorter than the header.
    bool Encrypt(CIOBuffer* buffer) override;
    // XORs the body; the enciphered bit stays set.
    bool Decrypt(CIOBuffer* buffer) override;
    bool SetKey(const std::string& key) override;
    bool GenerateKey() override;
};
} // namespace OrloComm

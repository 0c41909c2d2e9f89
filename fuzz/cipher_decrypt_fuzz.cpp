// Each packet cipher's Decrypt on bodies as they might arrive from a peer:
// byte 0 of the input picks "Std", "BF" or "rc4", the rest is the packet
// (header and body) in a connection-sized buffer. Whatever Decrypt accepts
// must stay inside the buffer and survive Encrypt and Decrypt again
// unchanged.
#include <cstdint>
#include <cstring>
#include <memory>

#include "comm/BlowfishAlgorithm.h"
#include "comm/Rc4Algorithm.h"
#include "comm/XorAlgorithm.h"

using namespace OrloComm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CIOBuffer::Allocator allocator(4096, 4);
    static CXorAlgorithm xorCipher;
    static CBlowfishAlgorithm bf;
    static CRc4Algorithm rc4;
    static bool keyed = xorCipher.SetKey("k3Y#9aQz") && bf.SetKey("Bf8Keys!iv-Text_") &&
                        rc4.SetKey("Rc4Key-16-chars!");
    if (!keyed || size < 1)
        return 0;
    CSymmetricAlgorithm* ciphers[] = {&xorCipher, &bf, &rc4};
    CSymmetricAlgorithm* cipher = ciphers[data[0] % 3];
    ++data;
    --size;
    if (size > 4096)
        size = 4096;

    CIOBuffer* packet = allocator.Allocate();
    if (!packet)
        return 0;
    packet->AddData(data, size);
    if (cipher->Decrypt(packet))
    {
        if (packet->GetUsedLength() > (DWORD)packet->GetCapacity())
            __builtin_trap();
        DWORD used = packet->GetUsedLength();
        std::unique_ptr<BYTE[]> plain(new BYTE[used]);
        memcpy(plain.get(), packet->GetData(), used);
        if (cipher->Encrypt(packet) && cipher->Decrypt(packet))
        {
            // Bit 0 of byte 7 is the only header change a round trip makes.
            if (packet->GetUsedLength() != used ||
                memcmp(packet->GetData() + 8, plain.get() + 8, used > 8 ? used - 8 : 0) != 0 ||
                memcmp(packet->GetData(), plain.get(), used < 7 ? used : 7) != 0)
                __builtin_trap();
        }
    }
    packet->Release();
    return 0;
}

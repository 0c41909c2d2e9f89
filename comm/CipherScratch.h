// The process-wide allocator of cipher scratch space: 4118-byte buffers, at
// most 3000 kept free; the "rc4" cipher and the rc4 packet codec take one per
// packet so that no heap allocation happens per packet.
#pragma once

#include "comm/IOBuffer.h"

namespace OrloComm
{
constexpr int kCipherScratchCapacity = 4118;
constexpr int kCipherScratchMaxFree = 3000;
CIOBuffer::Allocator& CipherScratchAllocator();
} // namespace OrloComm

/*
 * Builds the shared allocator on the first call; later calls reuse it.
 */
#include "comm/CipherScratch.h"

namespace OrloComm
{
CIOBuffer::Allocator& CipherScratchAllocator()
{
    static CIOBuffer::Allocator allocator(kCipherScratchCapacity, kCipherScratchMaxFree);
    return allocator;
}
} // namespace OrloComm

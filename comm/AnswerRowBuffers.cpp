#include "comm/AnswerRowBuffers.h"

#include <cstring>

#include "comm/FixPacket.h"

namespace OrloComm
{
namespace
{
constexpr int kSizes = (FIX_MAX_PACKET + 1 + CAnswerRowBuffers::kStep - 1) / CAnswerRowBuffers::kStep;

// One allocator per size, made on first use and never destroyed: request
// objects that outlive every other process-wide object (the pools'
// spares) may still hand rows back while the process ends.
CIOBuffer::Allocator* const* Sizes()
{
    static CIOBuffer::Allocator* const* sizes = [] {
        auto** made = new CIOBuffer::Allocator*[kSizes];
        for (int i = 0; i < kSizes; ++i)
            made[i] = new CIOBuffer::Allocator((i + 1) * CAnswerRowBuffers::kStep, CAnswerRowBuffers::kKeptFree);
        return made;
    }();
    return sizes;
}
} // namespace

CIOBuffer* CAnswerRowBuffers::Fitted(CIOBuffer* packet)
{
    const DWORD used = packet->GetUsedLength();
    const long long needed = (long long)used + 1;
    const int size = (int)((needed + kStep - 1) / kStep);
    if (size > kSizes || (long long)size * kStep >= packet->GetCapacity())
    {
        packet->AddRef();
        return packet;
    }
    CIOBuffer* copy = Sizes()[size - 1]->Allocate();
    if (!copy)
    {
        packet->AddRef();
        return packet;
    }
    memcpy(copy->GetData(), packet->GetData(), used);
    copy->GetData()[used] = 0;
    copy->AddUsed(used);
    return copy;
}

LONG CAnswerRowBuffers::GetInUseCount()
{
    LONG n = 0;
    for (int i = 0; i < kSizes; ++i)
        n += Sizes()[i]->GetInUseCount();
    return n;
}
} // namespace OrloComm

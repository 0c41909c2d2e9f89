// Buffers for the packets of an answer while they wait for their caller:
// each packet is kept in a buffer just large enough for it instead of the
// full-size buffer the link reads into. An answer of ten thousand rows would
// otherwise hold ten thousand 4 KB buffers until its caller has stepped
// through it, and leave the connection's free list full of them afterwards.
#pragma once

#include "comm/IOBuffer.h"

namespace OrloComm
{
class CAnswerRowBuffers
{
public:
    // Buffer sizes go up in steps of this many bytes, up to a full packet
    // and the zero byte behind it.
    static constexpr int kStep = 128;
    // Released buffers kept for reuse, per size; the rest go back to the
    // heap as soon as their row has been read.
    static constexpr int kKeptFree = 16;

    // The packet's bytes in a buffer of the smallest size that holds them
    // and a zero byte behind them, or the packet itself (with one more
    // reference) when no smaller buffer would do or none can be made. The
    // caller owns one reference of the result.
    static CIOBuffer* Fitted(CIOBuffer* packet);
    // Fitted buffers handed out and not yet released, over all sizes.
    static LONG GetInUseCount();
};
} // namespace OrloComm

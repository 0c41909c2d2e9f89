// The communication library's process-wide objects: made before the
// application starts, in a fixed order, and destroyed when the process ends.
// Only a few carry the running system; the accessors below reach those.
#pragma once

#include "comm/IOBuffer.h"
#include "comm/ObjectPool.h"

namespace OrloComm
{
// Compressed answers: the gathered pieces and the inflated answer
// (FIX_ZIP_BUFFER = 32822-byte buffers, at most 1000 kept free).
CIOBuffer::Allocator& GetZippedAnswerAllocator();
// 12 + the integer part of 32768 x 1.001: what the pieces of one compressed
// answer may hold together (32812).
LONG GetZippedAnswerLimit();
// The process-wide request pool (at most 300 kept free); nothing takes
// objects from it.
CObjectPool& GetProcessRequestPool();
} // namespace OrloComm

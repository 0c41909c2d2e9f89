// The process-wide objects that the voucher library's copy of the request
// code needs: the buffers of compressed answers. The program's copy has its
// own; the two never meet, since every symbol here is hidden.
#include "comm/LibraryStatics.h"

namespace OrloComm
{
namespace
{
struct RequestStatics
{
    // 12 + the integer part of 32768 x 1.001: what the pieces of one
    // compressed answer may hold together.
    LONG zippedAnswerLimit = 12 + (LONG)(32768 * 1.001);
    CIOBuffer::Allocator zippedAnswers{zippedAnswerLimit + 10, 1000};
};

RequestStatics& Statics()
{
    static RequestStatics statics;
    return statics;
}

[[maybe_unused]] RequestStatics& g_madeAtLoad = Statics();
} // namespace

CIOBuffer::Allocator& GetZippedAnswerAllocator()
{
    return Statics().zippedAnswers;
}

LONG GetZippedAnswerLimit()
{
    return Statics().zippedAnswerLimit;
}
} // namespace OrloComm

// FindFixTag, ScanFixItem and the field index over arbitrary bodies: the
// body is copied into a block of exactly its length, so any read past it is
// a sanitizer report; every value returned must lie inside the body, and the
// index must find what FindFixTag finds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/FixPacket.h"

using namespace OrloComm;

static void Inside(const char* v, int n, const char* body, int length)
{
    if (v && (v < body || n < 0 || v + n > body + length))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    const LONG wanted = data[0] | (data[1] << 8); // a tag the input picks
    std::vector<char> body(data + 2, data + size);
    const char* b = body.empty() ? nullptr : body.data();
    const int length = (int)body.size();

    CFixFieldIndex index;
    index.Build(b, length);
    for (LONG tag : {wanted, (LONG)FIX_TAG_RAW_DATA, (LONG)FIX_TAG_RAW_LENGTH,
                     (LONG)FIX_TAG_FUNCTION, (LONG)FIX_TAG_RETURN_CODE, (LONG)0})
    {
        int n = -1, m = -1;
        const char* v = FindFixTag(b, length, tag, &n);
        Inside(v, n, b, length);
        const char* w = index.Find(tag, &m);
        if (v != w || (v && n != m))
            abort();
    }
    // Walk every item as the compact rewrite does.
    for (int at = 0; at < length;)
    {
        LONG tag;
        int n;
        const char* v = ScanFixItem(b + at, length - at, &tag, &n);
        if (!v)
            break;
        Inside(v, n, b, length);
        int next = (int)(v - b) + n + 1;
        if (next <= at)
            abort(); // the walk must move on
        at = next;
    }
    return 0;
}

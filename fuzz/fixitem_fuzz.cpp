// NextFixItem and FindFixItem over arbitrary bodies: values inside the body,
// tag texts within their buffer, and FindFixItem agreeing with a walk of
// NextFixItem by index.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/FixPacket.h"

using namespace OrloComm;

// Walks a body item by item, remembers the first item whose tag matches the wanted number, and
// aborts unless FindFixItem returns the same pointer and length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const LONG wanted = data[0] | (data[1] << 8);
    std::vector<char> body(data + 2, data + size);
    const char* b = body.empty() ? nullptr : body.data();
    const int length = (int)body.size();
    // The 8 extra bytes stay 'Z' unless a tag is written past its buffer.
    char tag[FIX_TAG_BUFFER + 8];
    memset(tag, 'Z', sizeof(tag));
    const char* viaIndex = nullptr;
    int viaIndexLength = 0;
    for (int i = 0; i < 2048; ++i)
    {
        // Starts at -1 so that a length left unset is caught, also at the end of the body, where 0
        // is required.
        int n = -1;
        const char* v = NextFixItem(b, length, i, tag, &n);
        if (memchr(tag, 0, FIX_TAG_BUFFER) == nullptr || tag[FIX_TAG_BUFFER] != 'Z')
            abort();
        if (!v)
        {
            if (n != 0)
                abort();
            break;
        }
        if (v < b || n < 0 || v + n > b + length)
            abort();
        if (!viaIndex && FixAtol(tag, (int)strlen(tag)) == wanted)
        {
            viaIndex = v;
            viaIndexLength = n;
        }
    }
    int n = -1;
    const char* v = FindFixItem(b, length, wanted, tag, &n);
    // With duplicate tags the first must win; the length counts only when something was found.
    if (v != viaIndex || (v && n != viaIndexLength))
        abort();
    return 0;
}

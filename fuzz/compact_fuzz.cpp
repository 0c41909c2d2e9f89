// GetCompactColumn over arbitrary values-only records: every column found
// lies inside the record and is followed by SOH.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "comm/FixPacket.h"

using namespace OrloComm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const int columns = data[0];
    std::vector<char> record(data + 1, data + size);
    const char* r = record.empty() ? nullptr : record.data();
    const int length = (int)record.size();
    for (int c = -1; c <= columns; ++c)
    {
        int n = -1;
        const char* v = GetCompactColumn(r, length, c, &n);
        if (!v)
            continue;
        if (v < r || n < 0 || v + n >= r + length || v[n] != FIX_SOH)
            abort();
    }
    return 0;
}

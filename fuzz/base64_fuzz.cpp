// base64 decoding of arbitrary text within the room base64_decodesize gives,
// then the decoded bytes must survive an encode/decode round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "records/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    // Exactly the room asked for, so ASan sees any write past it.
    std::vector<char> out((size_t)base64_decodesize((int)size));
    int n = size ? base64_decode(text, (UINT)size, out.data()) : 0;
    if (n < 0 || (size_t)n > out.size())
        abort();
    if (n == 0)
        return 0;
    std::vector<char> enc((size_t)base64_encodesize(n));
    int e = base64_encode(out.data(), (UINT)n, enc.data());
    std::vector<char> again((size_t)base64_decodesize(e));
    int d = base64_decode(enc.data(), (UINT)e, again.data());
    if (d != n || memcmp(again.data(), out.data(), (size_t)n) != 0)
        abort();
    return 0;
}

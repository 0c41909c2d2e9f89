#include "comm/RandomKeyText.h"

#include <cstdint>
#include <cstring>

#include <openssl/rand.h>

namespace OrloComm
{
// A fixed order of letters, digits and two punctuation characters. The peer
// never sees the order; it only sees key texts made of these characters.
const char kKeyTextAlphabet[65] =
    "q3Wm8ZrTf1KxYb6NvHc0JpLd5GsAe9MhUt2EkRiX7nBgOwC4lVjDySoP#uFzIaQ$";

bool MakeRandomKeyText(char* buffer, int n)
{
    if (n < 0)
        return false;
    unsigned char random[64];
    int done = 0;
    while (done < n)
    {
        int chunk = n - done < (int)sizeof random ? n - done : (int)sizeof random;
        if (RAND_bytes(random, chunk) != 1)
            return false;
        for (int i = 0; i < chunk; ++i)
            buffer[done + i] = kKeyTextAlphabet[random[i] & 63];
        done += chunk;
    }
    OPENSSL_cleanse(random, sizeof random);
    return true;
}

std::string MakeRandomKeyText(int n)
{
    std::string text(n > 0 ? (size_t)n : 0, '\0');
    if (n <= 0 || !MakeRandomKeyText(&text[0], n))
        return std::string();
    return text;
}

int XorWithKey(BYTE* data, int length, const char* key)
{
    if (key[0] == 0)
        return 0;
    if (length <= 0)
        return length < 0 ? 0 : length;
    // Eight bytes at a time: the key repeats every eight bytes, so one
    // 64-bit word of key covers each step.
    uint64_t word;
    memcpy(&word, key, 8);
    int i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t v;
        memcpy(&v, data + i, 8);
        v ^= word;
        memcpy(data + i, &v, 8);
    }
    for (; i < length; ++i)
        data[i] ^= (BYTE)key[i & 7];
    return length;
}
} // namespace OrloComm

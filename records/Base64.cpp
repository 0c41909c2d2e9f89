/*
 * Converts bytes to base64 text and back through a buffer supplied by the caller. Callers size
 * that buffer with the matching size function first, since neither conversion checks for room.
 * Both work in groups: three bytes become one 24-bit number, cut into four 6-bit indexes, and
 * decoding reverses this. No state is kept between calls, so a text can't be decoded in pieces cut
 * inside a group.
 */
#include "records/Base64.h"

#include <cstdint>

namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int kLine = 76;

// Value of a base64 character, -1 for every other byte.
int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

int base64_encodesize(int n)
{
    if (n <= 0)
        return 0;
    // Done in 64 bits because the result is about a third larger than n. For n = 57, l is 76 and
    // one line break makes 78.
    int64_t l = 4 * (((int64_t)n + 2) / 3);
    int64_t total = l + 2 * (l / kLine);
    return total > INT32_MAX ? -1 : (int)total;
}

int base64_decodesize(int n)
{
    if (n <= 0)
        return 0;
    // (n + 3) / 4 * 3 without the overflow of n + 3 near INT_MAX.
    return (n / 4 + (n % 4 != 0)) * 3;
}

int base64_encode(const char* data, UINT len, char* out)
{
    if (!data || !out || len == 0)
        return 0;
    // Read as unsigned, or a byte of 0x80 and above would sign-extend and spoil its neighbours in
    // v.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    char* w = out;
    int column = 0;
    UINT i = 0;
    // Written as a subtraction because i + 3 could wrap for a len near the top of UINT.
    for (; len - i >= 3; i += 3)
    {
        uint32_t v = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8 | in[i + 2];
        *w++ = kAlphabet[v >> 18 & 63];
        *w++ = kAlphabet[v >> 12 & 63];
        *w++ = kAlphabet[v >> 6 & 63];
        *w++ = kAlphabet[v & 63];
        column += 4;
        // A full line is ended at once, also after the last complete group.
        if (column == kLine)
        {
            *w++ = '\r';
            *w++ = '\n';
            column = 0;
        }
    }
    // A padded tail adds no line break: 56 bytes give 76 characters, though base64_encodesize
    // allows 78.
    UINT left = len - i;
    if (left == 1)
    {
        uint32_t v = (uint32_t)in[i] << 16;
        *w++ = kAlphabet[v >> 18 & 63];
        *w++ = kAlphabet[v >> 12 & 63];
        *w++ = '=';
        *w++ = '=';
    }
    else if (left == 2)
    {
        uint32_t v = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8;
        *w++ = kAlphabet[v >> 18 & 63];
        *w++ = kAlphabet[v >> 12 & 63];
        *w++ = kAlphabet[v >> 6 & 63];
        *w++ = '=';
    }
    return (int)(w - out);
}

int base64_decode(const char* text, UINT len, char* out)
{
    if (!text || !out || len == 0)
        return 0;
    char* w = out;
    uint32_t bits = 0;
    int pending = 0;
    for (UINT i = 0; i < len; ++i)
    {
        int v = ValueOf((unsigned char)text[i]);
        if (v < 0)
            continue;
        bits = bits << 6 | (uint32_t)v;
        if (++pending == 4)
        {
            *w++ = (char)(bits >> 16);
            *w++ = (char)(bits >> 8);
            *w++ = (char)bits;
            bits = 0;
            pending = 0;
        }
    }
    // Three leftover characters hold 18 bits, giving two bytes; two hold 12, giving one. A single
    // one holds only 6 bits and is dropped.
    if (pending == 3)
    {
        *w++ = (char)(bits >> 10);
        *w++ = (char)(bits >> 2);
    }
    else if (pending == 2)
        *w++ = (char)(bits >> 4);
    return (int)(w - out);
}

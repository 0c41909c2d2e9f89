/*
 * Takes three bytes at a time as a 24-bit number and cuts it into four 6-bit indexes into the
 * alphabet. EncodeText sizes its string with EncodedSize and lets Encode fill it, so the two must
 * agree on every character written.
 */
#include "comm/Base64Encoder.h"

namespace OrloComm
{
namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

int CBase64Encoder::Encode(const BYTE* bytes, int n, char* out, bool breakLines)
{
    int at = 0, written = 0;
    char* p = out;
    for (; n - at >= 3; at += 3)
    {
        DWORD v = (DWORD)bytes[at] << 16 | (DWORD)bytes[at + 1] << 8 | bytes[at + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
        written += 4;
        // CR LF is not counted in written, so breaks fall after 72, 144 and so on encoded
        // characters, one for every 54 input bytes.
        if (breakLines && written % kLineLength == 0)
        {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    int rest = n - at;
    if (rest == 1)
    {
        // One byte left: 'M' (77) gives the indexes 19 and 16, so "TQ==".
        DWORD v = (DWORD)bytes[at] << 16;
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = '=';
        *p++ = '=';
    }
    else if (rest == 2)
    {
        DWORD v = (DWORD)bytes[at] << 16 | (DWORD)bytes[at + 1] << 8;
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = '=';
    }
    *p = 0;
    return 1;
}

size_t CBase64Encoder::EncodedSize(int n, bool breakLines)
{
    if (n < 0)
        n = 0;
    // For 55 bytes with breaks: 19 groups give 76 characters, plus 1 for the terminator and 2 for
    // the break after byte 54, 79 in all.
    size_t size = ((size_t)n + 2) / 3 * 4 + 1;
    if (breakLines)
        size += (size_t)(n / 3 * 4 / kLineLength) * 2;
    return size;
}

std::string CBase64Encoder::EncodeText(const void* bytes, size_t n, bool breakLines)
{
    std::string out(EncodedSize((int)n, breakLines), '\0');
    Encode(static_cast<const BYTE*>(bytes), (int)n, out.data(), breakLines);
    // Cuts the terminator off; no encoded character is zero, so the first zero is the end.
    out.resize(out.find('\0'));
    return out;
}
} // namespace OrloComm

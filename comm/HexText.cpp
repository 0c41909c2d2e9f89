/*
 * Converts between hexadecimal text and bytes without reporting bad input: a character that is no
 * digit counts as 0. HexToBytes cuts its text into pairs and sends each through HexToInt, while
 * BytesToLowerHex goes the other way through a digit table.
 */
#include "comm/HexText.h"

#include <cstring>

namespace OrloComm
{
namespace
{
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}
} // namespace

LONG HexToInt(const char* text)
{
    if (!text)
        return 0;
    // Unsigned arithmetic: long texts wrap instead of overflowing.
    DWORD value = 0, weight = 1;
    // Starts at the last character, so "1f" gives 15 * 1 + 1 * 16 = 31; an empty text gives 0.
    for (size_t i = strlen(text); i-- > 0; weight *= 16)
        value += (DWORD)DigitValue(text[i]) * weight;
    return (LONG)value;
}

std::string HexToBytes(const char* text, size_t length)
{
    std::string bytes;
    bytes.reserve(length / 2);
    // An odd last character is dropped: length 5 yields the pairs at 0 and 2 only.
    for (size_t i = 0; i + 1 < length; i += 2)
    {
        char pair[3] = {text[i], text[i + 1], 0};
        bytes.push_back((char)HexToInt(pair));
    }
    return bytes;
}

std::string BytesToLowerHex(const unsigned char* bytes, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(n * 2, '0');
    for (size_t i = 0; i < n; ++i)
    {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return hex;
}
} // namespace OrloComm

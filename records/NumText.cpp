/*
 * Converts between decimal text and numbers, clamping integers that leave their range instead of
 * wrapping. The 64-bit parser scans its digits here, while the 32-bit and floating parsers
 * delegate to the length-bounded helpers. Both formatters accept what snprintf wrote only when its
 * returned length, plus the NUL, fits the room. Nothing is kept between calls.
 */
#include "records/NumText.h"

#include "platform/core/NumParse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace numtext
{
namespace
{
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int64_t ParseDecimalInt64(const char* s, size_t maxLen)
{
    if (!s)
        return 0;
    size_t i = 0;
    // The bound is tested before the byte is read, so text filling all maxLen bytes needs no NUL.
    while (i < maxLen && s[i] && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < maxLen && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // Accumulate as a negative number: its range holds the 64-bit minimum.
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t v = 0;
    bool saturated = false;
    for (; i < maxLen && IsDigit(s[i]); ++i)
    {
        const int d = s[i] - '0';
        // Division truncates toward zero, so this tests v * 10 - d < lowest without overflowing.
        // With v at -922337203685477580, digit 8 lands exactly on the minimum, but 9 saturates.
        if (!saturated && (v < (lowest + d) / 10))
            saturated = true;
        if (!saturated)
            v = v * 10 - d;
    }
    if (saturated)
        return negative ? lowest : std::numeric_limits<int64_t>::max();
    if (negative)
        return v;
    // The minimum has no positive counterpart, so unsigned 9223372036854775808 becomes the
    // maximum.
    return v == lowest ? std::numeric_limits<int64_t>::max() : -v;
}

LONG ParseDecimalLong(const char* s, size_t maxLen)
{
    LONG v = 0;
    ParseDecimalLongN(s, maxLen, &v);
    return v;
}

double ParseDecimalDouble(const char* s, size_t maxLen)
{
    double v = 0.0;
    ParseDecimalDoubleN(s, maxLen, &v);
    return v;
}

LONG DoubleToLong(double d)
{
    if (std::isnan(d))
        return 0;
    // Range checks precede the cast, which is undefined for values LONG cannot hold.
    if (d >= 2147483647.0)
        return std::numeric_limits<LONG>::max();
    if (d <= -2147483648.0)
        return std::numeric_limits<LONG>::min();
    return (LONG)d; // truncates toward zero
}

LONG SaturateLong(int64_t v)
{
    if (v > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    if (v < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    return (LONG)v;
}

void FormatLong(LONG v, char* buf, size_t room)
{
    if (!buf || room == 0)
        return;
    const int n = snprintf(buf, room, "%d", (int)v);
    // A cut number would read as a different value, so it is dropped whole.
    if (n < 0 || (size_t)n >= room)
        buf[0] = 0;
}

void FormatReal(double v, int decimals, char* buf, size_t room)
{
    if (!buf || room == 0)
        return;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 16)
        decimals = 16;
    int n = snprintf(buf, room, "%.*f", decimals, v);
    if (n >= 0 && (size_t)n < room)
        return;
    // Too long for fixed-point (a server value such as 1e300): the exponent
    // form keeps the value readable instead of cutting digits off.
    for (int p = decimals; p >= 0; --p)
    {
        // For 1e300 with 2 decimals and room 8, "1.00e+300" and "1.0e+300" are too long, and
        // "1e+300" fits.
        n = snprintf(buf, room, "%.*e", p, v);
        if (n >= 0 && (size_t)n < room)
            return;
    }
    buf[0] = 0;
}
} // namespace numtext

/*
 * Reads a number from the start of a text and ignores what follows it. Both parsers find the end
 * of the text, skip blanks, take one sign and then consume digits, checking the bound before each
 * byte so that a counted text needs no terminator. The floating form only marks out the span
 * itself and leaves the conversion to std::from_chars, which doesn't depend on the locale.
 */
#include "records/DecimalParse.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace records_detail
{
namespace
{
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes of [s, s+n) as an end pointer (n < 0: up to the NUL).
inline const char* EndOf(const char* s, ptrdiff_t n)
{
    if (n >= 0)
        return s + n;
    const char* e = s;
    while (*e)
        ++e;
    return e;
}
} // namespace

LONG ParseDecimalLong(const char* s, ptrdiff_t n)
{
    if (!s)
        return 0;
    const char* end = EndOf(s, n);
    const char* p = s;
    while (p < end && IsBlank(*p))
        ++p;
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-'))
        neg = *p++ == '-';
    int64_t v = 0;
    for (; p < end && IsDigit(*p); ++p)
    {
        v = v * 10 + (*p - '0');
        // The cap is one above INT32_MAX so that -2147483648 stays exact. Capping at each digit
        // also keeps v * 10 far from the 64-bit limit.
        if (v > (int64_t)INT32_MAX + 1)
            v = (int64_t)INT32_MAX + 1; // saturate, keep consuming digits
    }
    if (neg)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (LONG)v;
}

double ParseDecimalDouble(const char* s, ptrdiff_t n)
{
    if (!s)
        return 0.0;
    const char* end = EndOf(s, n);
    const char* p = s;
    while (p < end && IsBlank(*p))
        ++p;
    bool neg = false;
    // The sign is taken here because from_chars rejects a leading '+'.
    if (p < end && (*p == '+' || *p == '-'))
        neg = *p++ == '-';
    // Take exactly the decimal pattern, so from_chars sees nothing else.
    const char* start = p;
    size_t digits = 0;
    while (p < end && IsDigit(*p))
        ++p, ++digits;
    if (p < end && *p == '.')
    {
        ++p;
        while (p < end && IsDigit(*p))
            ++p, ++digits;
    }
    // Catches "", "-" and ".", while "5." and ".5" pass with one digit.
    if (digits == 0)
        return 0.0;
    const char* mantEnd = p;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        // An exponent counts only with a digit behind it: "2e+" reads as 2, with mantEnd left
        // before the 'e'.
        if (q < end && IsDigit(*q))
        {
            while (q < end && IsDigit(*q))
                ++q;
            mantEnd = q;
        }
    }
    double v = 0.0;
    auto r = std::from_chars(start, mantEnd, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: tell which by the exponent.
        std::string text(start, mantEnd);
        bool hasNonZero = text.find_first_of("123456789") < text.find_first_of("eE");
        size_t e = text.find_first_of("eE");
        bool negExp = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
        v = (!hasNonZero || negExp) ? 0.0 : HUGE_VAL;
    }
    else if (r.ec != std::errc())
        v = 0.0;
    return neg ? -v : v;
}
} // namespace records_detail

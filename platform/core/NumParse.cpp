/*
 * Turns the decimal number at the start of a text into a double or a saturated 32-bit LONG,
 * whatever the locale. Both counted parsers skip blanks and a sign through one helper, then move
 * an index over the digits, so the returned count includes the blanks and the sign. The
 * unterminated limit std::string::npos turns them into the plain forms, and the atof and atol
 * forms drop the count. No state is kept between calls.
 */
#include "platform/core/NumParse.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the digits of s[0..n) start, past leading white space and one sign.
size_t SkipBlanksAndSign(const char* s, size_t n, bool* negative)
{
    size_t i = 0;
    while (i < n && s[i] && IsBlank(s[i]))
        ++i;
    *negative = false;
    // Only one sign is taken: in "+-5" the index stops at the '-', no digit follows, and the
    // parsers report no number.
    if (i < n && (s[i] == '+' || s[i] == '-'))
        *negative = s[i++] == '-';
    return i;
}
} // namespace

int ParseDecimalDoubleN(const char* s, size_t n, double* out)
{
    double dummy;
    if (!out)
        out = &dummy;
    *out = 0.0;
    if (!s)
        return 0;
    bool negative;
    size_t i = SkipBlanksAndSign(s, n, &negative);
    size_t start = i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < n && IsDigit(s[i]))
        ++i, ++intDigits;
    if (i < n && s[i] == '.')
    {
        // The point is consumed only with a digit on at least one side: "5." reads two characters,
        // "." alone reads none.
        size_t j = i + 1;
        while (j < n && IsDigit(s[j]))
            ++j, ++fracDigits;
        if (intDigits || fracDigits)
            i = j;
    }
    if (!intDigits && !fracDigits)
        return 0;
    size_t mantissaEnd = i;
    if (i < n && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            ++j;
        size_t expStart = j;
        while (j < n && IsDigit(s[j]))
            ++j;
        if (j > expStart)
            i = j;
    }
    // from_chars is locale-independent; it sees only the checked span, so
    // its own acceptance of "inf"/"nan"/hex never comes into play. A long
    // exponent is handled by from_chars's range check.
    double v = 0.0;
    auto r = std::from_chars(s + start, s + i, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Decide overflow or underflow from the decimal exponent of the text.
        long long exp10 = 0;
        size_t e = mantissaEnd;
        if (e < i)
        {
            ++e;
            bool eneg = false;
            if (s[e] == '+' || s[e] == '-')
                eneg = s[e++] == '-';
            // The cap holds exp10 to six digits, so a very long exponent cannot overflow it.
            for (; e < i; ++e)
                if (exp10 < 100000)
                    exp10 = exp10 * 10 + (s[e] - '0');
            if (eneg)
                exp10 = -exp10;
        }
        // Position of the first significant digit relative to the point.
        long long lead = 0;
        size_t k = start;
        while (k < mantissaEnd && (s[k] == '0' || s[k] == '.'))
            ++k;
        if (k < mantissaEnd)
        {
            size_t point = start + intDigits;
            // lead is the power of ten that scales a mantissa between 0.1 and 1: "123" gives 3,
            // "0.001" gives -2. For "1e400" the sum is 400 + 1, so the result is HUGE_VAL.
            lead = k < point ? (long long)(point - k) : -(long long)(k - point - 1);
        }
        v = exp10 + lead > 0 ? HUGE_VAL : 0.0;
    }
    else if (r.ec != std::errc())
        return 0;
    *out = negative ? -v : v;
    return (int)i;
}

int ParseDecimalDouble(const char* s, double* out)
{
    return ParseDecimalDoubleN(s, s ? std::string::npos : 0, out);
}

int ParseDecimalLongN(const char* s, size_t n, LONG* out)
{
    LONG dummy;
    if (!out)
        out = &dummy;
    *out = 0;
    if (!s)
        return 0;
    bool negative;
    size_t i = SkipBlanksAndSign(s, n, &negative);
    size_t start = i;
    long long v = 0;
    while (i < n && IsDigit(s[i]))
    {
        // v stays below 21474836490, well inside long long, while i still counts the remaining
        // digits.
        if (v <= 2147483648LL) // stop growing once past every bound
            v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == start)
        return 0;
    // Negating before the clamps lets "-2147483648" through, although its magnitude is one above
    // the positive bound.
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        v = 2147483647LL;
    if (v < -2147483648LL)
        v = -2147483648LL;
    *out = (LONG)v;
    return (int)i;
}

int ParseDecimalLong(const char* s, LONG* out) { return ParseDecimalLongN(s, s ? std::string::npos : 0, out); }

double DecimalAtof(const char* s)
{
    // Needs no initial value, because the parser stores 0.0 before it can return.
    double v;
    ParseDecimalDouble(s, &v);
    return v;
}

LONG DecimalAtol(const char* s)
{
    LONG v;
    ParseDecimalLong(s, &v);
    return v;
}

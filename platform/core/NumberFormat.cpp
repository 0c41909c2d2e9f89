/*
 * Lays out a decimal digit text for display, working on characters throughout so that binary
 * floating point never affects the rounding. GetNumberFormat checks its arguments, splits the text
 * into integer and fraction digits, rounds, strips leading zeros, groups the integer part and adds
 * separators and sign. The result is built in a local string and copied to out only when it fits.
 * Failures set the last error and return 0, and the locale argument is ignored.
 */
#include "platform/core/NumberFormat.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

namespace
{
int Fail(DWORD err)
{
    SetLastError(err);
    return 0;
}

// The group sizes a Grouping value stands for, least significant first; the
// last size repeats unless it is 0 (then the rest stays ungrouped).
std::vector<unsigned> GroupSizes(UINT grouping)
{
    std::vector<unsigned> sizes;
    // Reading the value digit by digit turns 32 into the sizes 3 and 2.
    std::string digits = std::to_string(grouping);
    for (char c : digits)
        sizes.push_back((unsigned)(c - '0'));
    return sizes;
}

std::string Group(const std::string& digits, UINT grouping, const char* sep)
{
    if (grouping == 0)
        return digits;
    std::vector<unsigned> sizes = GroupSizes(grouping);
    // Cut groups from the right.
    std::vector<std::string> parts;
    size_t end = digits.size();
    size_t which = 0;
    while (end > 0)
    {
        // Past the end of the list the last size is used again: with 32, "1234567" is cut into
        // 567, 34 and 12 and joined as "12,34,567".
        unsigned g = sizes[which < sizes.size() ? which : sizes.size() - 1];
        if (which >= sizes.size() && sizes.back() == 0)
            g = 0;
        // Taking the whole rest when g equals what is left avoids an empty group, so "123" gets no
        // leading separator.
        if (g == 0 || g >= end)
        {
            parts.push_back(digits.substr(0, end));
            break;
        }
        parts.push_back(digits.substr(end - g, g));
        end -= g;
        ++which;
    }
    std::string out;
    for (size_t i = parts.size(); i-- > 0;)
    {
        out += parts[i];
        if (i)
            out += sep;
    }
    return out;
}
} // namespace

int GetNumberFormat(LCID, DWORD flags, LPCSTR value, const NUMBERFMT* format, LPSTR out, int size)
{
    // Writable arrays, because the separator fields are non-const LPSTR and cannot point at string
    // literals.
    static char defaultDecimal[] = ".";
    static char defaultThousand[] = ",";
    const NUMBERFMT defaults = {2, 1, 3, defaultDecimal, defaultThousand, 1};
    if (!value || size < 0 || (size > 0 && !out))
        return Fail(ERROR_INVALID_PARAMETER);
    if (format ? flags != 0 : (flags & ~LOCALE_NOUSEROVERRIDE) != 0)
        return Fail(ERROR_INVALID_FLAGS);
    const NUMBERFMT& f = format ? *format : defaults;
    if (f.NumDigits > 9 || f.LeadingZero > 1 || (f.Grouping > 9 && f.Grouping != 32) || f.NegativeOrder > 4 ||
        !f.lpDecimalSep || !f.lpThousandSep)
        return Fail(ERROR_INVALID_PARAMETER);

    // Check the digit text: '-'? digits ('.' digits)?
    const char* p = value;
    bool negative = *p == '-';
    if (negative)
        ++p;
    std::string intDigits, fracDigits;
    bool point = false;
    for (; *p; ++p)
    {
        if (*p >= '0' && *p <= '9')
            (point ? fracDigits : intDigits) += *p;
        else if (*p == '.' && !point)
            point = true;
        else
            return Fail(ERROR_INVALID_PARAMETER);
    }
    if (intDigits.empty() && fracDigits.empty())
        return Fail(ERROR_INVALID_PARAMETER);

    // Round the text to NumDigits decimals by the first digit cut off.
    bool roundUp = fracDigits.size() > f.NumDigits && fracDigits[f.NumDigits] >= '5';
    // This cuts off the digit that decides the rounding, so roundUp has to be worked out before
    // it.
    fracDigits.resize(f.NumDigits, '0');
    if (roundUp)
    {
        // Integer and fraction digits are rounded as one string so that a carry crosses the point:
        // "9.995" with 2 decimals goes from 999 to 1000, which splits into 10 and 00.
        std::string all = intDigits + fracDigits;
        size_t i = all.size();
        while (i > 0)
        {
            --i;
            if (all[i] == '9')
                all[i] = '0';
            else
            {
                ++all[i];
                break;
            }
            if (i == 0)
                all.insert(all.begin(), '1');
        }
        // No digits are left at all for ".5" with 0 decimals, which rounds up to 1.
        if (all.empty())
            all = "1";
        fracDigits = all.substr(all.size() - f.NumDigits);
        intDigits = all.substr(0, all.size() - f.NumDigits);
    }
    // Stripping comes after rounding, so "-0.004" with 2 decimals is already all zeros here and
    // loses its sign below.
    size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
    if (intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos)
        negative = false; // nothing but zeros shows no sign

    // With 0 decimals a zero is shown even if LeadingZero is 0, otherwise the number would be
    // empty.
    std::string number;
    if (!intDigits.empty())
        number = Group(intDigits, f.Grouping, f.lpThousandSep);
    else if (f.LeadingZero || f.NumDigits == 0)
        number = "0";
    if (f.NumDigits > 0)
        number += f.lpDecimalSep + fracDigits;

    std::string text;
    if (!negative)
        text = number;
    else
        switch (f.NegativeOrder)
        {
        case 0:
            text = "(" + number + ")";
            break;
        case 1:
            text = "-" + number;
            break;
        case 2:
            text = "- " + number;
            break;
        case 3:
            text = number + "-";
            break;
        default:
            text = number + " -";
            break;
        }
    int need = (int)text.size() + 1;
    if (size == 0)
    {
        SetLastError(ERROR_SUCCESS);
        return need;
    }
    if (size < need)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(out, text.c_str(), (size_t)need);
    SetLastError(ERROR_SUCCESS);
    return need;
}

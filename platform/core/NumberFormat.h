// The system number formatter (GetNumberFormat): a decimal digit text laid
// out with a chosen number of decimals, grouping, separators and negative
// form. Every locale formats as the system default locale does here
// (2 decimals, leading zero, groups of 3, "." and ",", leading minus).
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

typedef DWORD LCID;
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_INVARIANT 0x007Fu
#define LOCALE_NOUSEROVERRIDE 0x80000000u

struct NUMBERFMT
{
    UINT NumDigits;     // decimals shown, 0..9
    UINT LeadingZero;   // 1: "0.5", 0: ".5"
    UINT Grouping;      // 0 none; 1..9 groups of that size; 32: 3, then 2s
    LPSTR lpDecimalSep;
    LPSTR lpThousandSep;
    UINT NegativeOrder; // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};

// value: an optional '-' first, decimal digits, at most one '.'; nothing
// else (no blanks, '+', exponent). The digits are rounded to NumDigits
// decimals on the text itself, half away from zero by the first digit cut
// off (so "0.125" gives "0.13" whatever its binary value), carrying into the
// integer part; missing decimals are filled with zeros; leading zeros go. A
// result whose digits are all zero shows no sign. format NULL takes the
// default locale's format (then flags may be LOCALE_NOUSEROVERRIDE, else
// flags must be 0).
// size 0: returns the characters needed including the terminator, writes
// nothing. Otherwise writes the text and returns its length plus one, or 0
// with ERROR_INSUFFICIENT_BUFFER when it does not fit (out is then left as
// it was). Bad arguments: 0 with ERROR_INVALID_PARAMETER (ERROR_INVALID_FLAGS
// for flags).
PLATFORM_API int GetNumberFormat(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMT* format, LPSTR out,
                                 int size);

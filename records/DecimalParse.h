// C-locale, decimal-only number prefixes: what atol and atof read on the
// original platform, without the locale's decimal point, "inf", "nan" or hex
// floats that glibc's strtod would accept from outside text.
#pragma once

#include <cstddef>

#include "platform/core/WinTypes.h"

namespace records_detail
{
// Decimal prefix of [s, s+n) (n < 0: up to the NUL): leading blanks, an
// optional sign, digits. 0 when there are no digits; a value outside the
// 32-bit range saturates at LONG's limits.
LONG ParseDecimalLong(const char* s, ptrdiff_t n = -1);
// Floating prefix: blanks, sign, digits with an optional '.' and fraction (at
// least one digit in all), an optional exponent. 0.0 when there is none; a
// value too large gives +-HUGE_VAL.
double ParseDecimalDouble(const char* s, ptrdiff_t n = -1);
} // namespace records_detail

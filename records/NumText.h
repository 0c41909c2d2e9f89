// Number parsing and text forms of the record sets. Parsing is decimal only
// and independent of the process locale (platform/core/NumParse.h: glibc's
// strtod would also take "inf", "nan", hex floats and a locale's decimal
// comma); texts are always bounded by the caller's room.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/WinTypes.h"

namespace numtext
{
// The decimal prefix of at most maxLen bytes of s (stopping at a NUL):
// blanks, an optional sign, digits. 0 when there is none; saturates at the
// 64-bit range.
int64_t ParseDecimalInt64(const char* s, size_t maxLen = SIZE_MAX);
// The same, saturated at the 32-bit range.
LONG ParseDecimalLong(const char* s, size_t maxLen = SIZE_MAX);
// The decimal floating prefix: blanks, sign, digits with an optional point
// and fraction, an optional exponent. 0.0 when there is none; too large a
// value gives an infinity, too small a zero, as strtod does.
double ParseDecimalDouble(const char* s, size_t maxLen = SIZE_MAX);

// A double truncated toward zero into the 32-bit range: NaN gives 0, values
// beyond the range give its nearer end.
LONG DoubleToLong(double d);
// 64-bit value clamped into the 32-bit range.
LONG SaturateLong(int64_t v);

// "%d" into buf of room bytes; "" when it does not fit.
void FormatLong(LONG v, char* buf, size_t room);
// Fixed-point with exactly decimals digits after the point into buf of room
// bytes; when that does not fit, the exponent form with as many decimals as
// fit; "" when not even that fits.
void FormatReal(double v, int decimals, char* buf, size_t room);
} // namespace numtext

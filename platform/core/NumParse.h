// Locale-independent decimal number parsing with the original run-time's
// atof/atol behaviour: a decimal prefix of the text, never "inf", "nan" or
// hexadecimal forms (which glibc's strtod accepts, and in the current
// locale's spelling).
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Reads the longest prefix of the form
//   [blanks] [+|-] digits [. [digits]] [(e|E) [+|-] digits]
//   [blanks] [+|-] . digits [(e|E) [+|-] digits]
// where blanks are ' ', '\t', '\n', '\v', '\f', '\r'. An exponent counts only
// with at least one digit ("1e" reads as 1). The decimal point is always '.'.
// *out gets the value (correctly rounded), +-HUGE_VAL on overflow, +-0.0 or a
// denormal on underflow, 0.0 when there is no number. Returns the number of
// characters read (0: no number). s may be NULL (no number).
PLATFORM_API int ParseDecimalDouble(const char* s, double* out);
// The same, reading at most n characters of s (s need not be terminated).
PLATFORM_API int ParseDecimalDoubleN(const char* s, size_t n, double* out);

// Reads [blanks] [+|-] digits. The value saturates at the 32-bit bounds
// (LONG 2147483647 and -2147483648), as the original run-time's atol does on
// overflow; *out is 0 when there is no number. Returns the characters read.
PLATFORM_API int ParseDecimalLong(const char* s, LONG* out);
PLATFORM_API int ParseDecimalLongN(const char* s, size_t n, LONG* out);

// atof and atol with the rules above.
PLATFORM_API double DecimalAtof(const char* s);
PLATFORM_API LONG DecimalAtol(const char* s);

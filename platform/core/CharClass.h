// Character classification of the ANSI code page (GBK) as the system's
// code asks for it (IsCharAlphaNumericA and its kin): single bytes, ASCII
// letters and digits only. A byte of 0x80 or above is the lead or trail
// byte of a double-byte character and is never a letter, a digit or a
// case, whatever the process locale says.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

PLATFORM_API BOOL IsCharAlphaA(CHAR ch);
PLATFORM_API BOOL IsCharAlphaNumericA(CHAR ch);
PLATFORM_API BOOL IsCharUpperA(CHAR ch);
PLATFORM_API BOOL IsCharLowerA(CHAR ch);
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA

/*
 * Classifies single bytes by plain range tests without any locale table; the public functions cast
 * CHAR to unsigned char and combine the three helpers.
 */
#include "platform/core/CharClass.h"

namespace
{
bool Upper(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}
bool Lower(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}
bool Digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

BOOL IsCharAlphaA(CHAR ch)
{
    return Upper((unsigned char)ch) || Lower((unsigned char)ch);
}
BOOL IsCharAlphaNumericA(CHAR ch)
{
    return IsCharAlphaA(ch) || Digit((unsigned char)ch);
}
BOOL IsCharUpperA(CHAR ch)
{
    return Upper((unsigned char)ch);
}
BOOL IsCharLowerA(CHAR ch)
{
    return Lower((unsigned char)ch);
}

// Hexadecimal digits of the core layer's own text forms (profile structs,
// the registry file, storage serial numbers): the value of a digit and a
// byte as two digits. Header-only, for the layer's own sources.
#pragma once

#include <string>

namespace hexdigits
{
// 0-9, A-F and a-f count 0 to 15; any other character -1.
inline int Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Appends the byte as two digits, the high one first (upper case unless
// lower is true).
inline void AppendByte(std::string& out, unsigned char b, bool lower = false)
{
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 15];
}
} // namespace hexdigits

// Internal helpers for scanning GBK text for one-byte separators. A GBK
// trail byte lies in 0x40..0xFE and so may equal '|', '\\', '@' or a letter:
// an ASCII separator is searched character by character, never inside a
// double-byte character. A separator of 0x80 or above is matched byte by
// byte (it can only be meant as that byte).
#pragma once

#include <cstddef>

#include "platform/core/CString.h"

namespace records_detail
{
// TRUE when b can follow a lead byte in a GBK character (0x40..0xFE but
// 0x7F). A byte below 0x40 (',', '=', blanks, digits) always stands for
// itself, so a malformed text never hides such a separator.
inline bool IsGbkTrailByte(BYTE b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Width of the character at p (2 for a lead byte followed by a trail byte
// inside [p, end), else 1). end may be NULL for a NUL-terminated text.
inline size_t CharWidthAt(const char* p, const char* end)
{
    if (IsDBCSLeadByte((BYTE)*p) && (end ? p + 1 < end : true) && IsGbkTrailByte((BYTE)p[1]))
        return 2;
    return 1;
}

// First occurrence of the character c in [p, end) (end NULL: up to the NUL),
// or NULL. c is not NUL.
inline const char* FindChar(const char* p, const char* end, char c)
{
    const bool ascii = (BYTE)c < 0x80;
    while (end ? p < end : *p != 0)
    {
        if (*p == c)
            return p;
        p += ascii ? CharWidthAt(p, end) : 1;
    }
    return nullptr;
}

// Length of a cut of the n-byte text s to at most max bytes that does not
// split a double-byte character.
inline size_t CutLength(const char* s, size_t n, size_t max)
{
    if (n <= max)
        return n;
    size_t i = 0;
    while (i < max)
    {
        size_t w = CharWidthAt(s + i, s + n);
        if (i + w > max)
            break;
        i += w;
    }
    return i;
}
} // namespace records_detail

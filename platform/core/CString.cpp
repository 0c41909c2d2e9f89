/*
 * Implements a byte string on top of std::string, where lengths and offsets count bytes but
 * searches and case changes move by whole characters. CharWidth drives those scans: they expect to
 * start on a character boundary, add the width at each step, and compare a byte with a plain char
 * only when its width is 1. Null text arguments are tested for and act as empty text or as nothing
 * to do. GetBuffer and GetBufferSetLength lend out the storage for writing, and ReleaseBuffer must
 * follow to set the real length.
 */
#include "platform/core/CString.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Spelled out because isspace follows the locale and is undefined for negative char values, which
// GBK bytes are where char is signed.
inline bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline char AsciiUp(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char AsciiLow(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Width in bytes of the character starting at s[i]: 2 for a GBK lead byte
// followed by a trail byte, else 1 (a lone lead byte at the end counts 1).
inline size_t CharWidth(const std::string& s, size_t i)
{
    // A NUL never counts as a trail byte, so a lead byte in front of one is a character of its
    // own.
    return (IsDBCSLeadByte((BYTE)s[i]) && i + 1 < s.size() && s[i + 1] != 0) ? 2 : 1;
}
} // namespace

CString& CString::operator=(const char* s)
{
    if (!s)
        m_s.clear();
    else if (s >= m_s.data() && s <= m_s.data() + m_s.size())
        m_s = std::string(s); // assignment from our own bytes
    else
        m_s = s;
    return *this;
}

CString& CString::operator=(char ch)
{
    m_s.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const char* s)
{
    if (s)
        m_s += std::string(s);
    return *this;
}
CString& CString::operator+=(const CString& s)
{
    m_s += s.m_s;
    return *this;
}
CString& CString::operator+=(char ch)
{
    m_s += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
CString operator+(const CString& a, char b) { return CString(a.m_s + b); }

int CString::Compare(const char* s) const
{
    // strcmp may return any positive or negative number; the result is brought down to -1, 0 or 1.
    // Bytes after an embedded NUL take no part.
    int r = strcmp(m_s.c_str(), s ? s : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int AsciiCompareNoCase(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    bool trailA = false, trailB = false;
    for (;; ++a, ++b)
    {
        // A trail byte is compared as it stands. The pairs B0 61 and B0 41 are different
        // characters although 61 and 41 are "a" and "A", so they compare as 1, not 0.
        unsigned char ca = (unsigned char)(trailA ? *a : AsciiUp(*a));
        unsigned char cb = (unsigned char)(trailB ? *b : AsciiUp(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
        // A byte can start a pair only if it is not itself a trail byte, as the lead and trail
        // ranges overlap.
        trailA = !trailA && IsDBCSLeadByte((BYTE)*a);
        trailB = !trailB && IsDBCSLeadByte((BYTE)*b);
    }
}

char* AsciiUpper(char* s)
{
    for (char* p = s; p && *p; ++p)
    {
        // Testing p[1] keeps a lone lead byte at the end from carrying p past the terminator. Such
        // a byte is no ASCII letter and stays unchanged.
        if (IsDBCSLeadByte((BYTE)*p) && p[1])
            ++p;
        else
            *p = AsciiUp(*p);
    }
    return s;
}

char* AsciiLower(char* s)
{
    for (char* p = s; p && *p; ++p)
    {
        if (IsDBCSLeadByte((BYTE)*p) && p[1])
            ++p;
        else
            *p = AsciiLow(*p);
    }
    return s;
}

int CString::CompareNoCase(const char* s) const { return AsciiCompareNoCase(m_s.c_str(), s); }

// Formats into a stack buffer first and goes to the heap only when the text needs it. m_s is
// written last, so an argument may point into this same string. A null format or a formatting
// error leaves the string empty.
void CString::FormatV(const char* fmt, va_list args)
{
    if (!fmt)
    {
        m_s.clear();
        return;
    }
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it is given, so each of the two passes gets its own copy.
    va_copy(copy, args);
    int n = vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
    {
        m_s.clear();
        return;
    }
    // n leaves out the terminator: 255 characters still fit in small, while 256 need the second
    // pass.
    if ((size_t)n < sizeof small)
    {
        m_s.assign(small, (size_t)n);
        return;
    }
    std::vector<char> big((size_t)n + 1);
    va_copy(copy, args);
    vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    m_s.assign(big.data(), (size_t)n);
}

void CString::Format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    FormatV(fmt, ap);
    va_end(ap);
}

void CString::AppendFormat(const char* fmt, ...)
{
    // Formatting into a separate string keeps arguments that point into this one valid until the
    // append.
    CString tail;
    va_list ap;
    va_start(ap, fmt);
    tail.FormatV(fmt, ap);
    va_end(ap);
    m_s += tail.m_s;
}

char* CString::GetBuffer(int n)
{
    // The buffer only grows, and a smaller n leaves the text whole. New bytes are NUL, so the
    // default ReleaseBuffer finds the end of what was written: after GetBuffer(10) on "abc" and a
    // copy of "hello", the length goes from 10 to 5.
    if (n > (int)m_s.size())
        m_s.resize((size_t)n, '\0');
    m_bufferOpen = true;
    return m_s.data();
}

char* CString::GetBufferSetLength(int n)
{
    m_s.resize(n > 0 ? (size_t)n : 0, '\0');
    m_bufferOpen = true;
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // Both ways are bounded by the current size, so a missing NUL or too large a length cannot
    // reach beyond the storage.
    size_t len = newLength < 0 ? strnlen(m_s.data(), m_s.size())
                               : std::min((size_t)newLength, m_s.size());
    m_s.resize(len);
    m_bufferOpen = false;
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// Out-of-range values are clamped, and substr shortens a count that runs past the end: Mid(2, 9)
// of "abcd" is "cd". Like Left and Right it counts bytes, so callers must pick offsets that do not
// split a double-byte character.
CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first >= GetLength())
        return CString();
    return CString(m_s.substr((size_t)first, (size_t)count));
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    return CString(m_s.substr(0, (size_t)count));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    // Returning early also keeps the subtraction below from wrapping under zero.
    if (count >= GetLength())
        return *this;
    return CString(m_s.substr(m_s.size() - (size_t)count));
}

CString CString::SpanIncluding(const char* set) const
{
    size_t n = strspn(m_s.c_str(), set ? set : "");
    return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const
{
    size_t n = strcspn(m_s.c_str(), set ? set : "");
    return CString(m_s.substr(0, n));
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    // The byte 5C is a backslash alone but also a valid trail byte. In 81 5C the scan steps over
    // both, so searching for a backslash gives -1. start must lie on a character boundary for this
    // to hold.
    for (size_t i = (size_t)start; i < m_s.size(); i += CharWidth(m_s, i))
        if (m_s[i] == ch && CharWidth(m_s, i) == 1)
            return (int)i;
    return -1;
}

int CString::Find(const char* sub, int start) const
{
    // Unlike the char form, a negative start is refused here. start may equal the length, so an
    // empty sub is found there too.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t len = strlen(sub);
    for (size_t i = (size_t)start; i + len <= m_s.size(); i += CharWidth(m_s, i))
    {
        if (m_s.compare(i, len, sub) == 0)
            return (int)i;
        if (i == m_s.size())
            break;
    }
    return -1;
}

int CString::ReverseFind(char ch) const
{
    int found = -1;
    // Walks forward and remembers the last hit, since a byte met from the back cannot be told
    // apart as trail byte or single character.
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (m_s[i] == ch && CharWidth(m_s, i) == 1)
            found = (int)i;
    return found;
}

int CString::FindOneOf(const char* set) const
{
    if (!set)
        return -1;
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (CharWidth(m_s, i) == 1 && strchr(set, m_s[i]))
            return (int)i;
    return -1;
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (m_s[i] == from && CharWidth(m_s, i) == 1)
        {
            m_s[i] = to;
            ++n;
        }
    return n;
}

// Builds the result in out and does not look at replaced text again, so replacing "a" with "aa" in
// "aba" gives "aabaa" and ends with 2. m_s stays untouched while from is still being read, and
// stays as it was when nothing matched.
int CString::Replace(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    std::string repl = to ? to : "";
    size_t len = strlen(from);
    std::string out;
    int n = 0;
    size_t i = 0;
    while (i < m_s.size())
    {
        if (m_s.compare(i, len, from) == 0)
        {
            out += repl;
            i += len;
            ++n;
            continue;
        }
        size_t w = CharWidth(m_s, i);
        out.append(m_s, i, w);
        i += w;
    }
    if (n)
        m_s.swap(out);
    return n;
}

int CString::Remove(char ch)
{
    std::string out;
    int n = 0;
    for (size_t i = 0; i < m_s.size();)
    {
        size_t w = CharWidth(m_s, i);
        if (w == 1 && m_s[i] == ch)
            ++n;
        else
            out.append(m_s, i, w);
        i += w;
    }
    m_s.swap(out);
    return n;
}

int CString::Insert(int index, char ch)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    m_s.insert((size_t)index, 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* s)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    if (s)
        m_s.insert((size_t)index, std::string(s));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // erase cuts a count that runs past the end, so a large count deletes the rest.
    if (count > 0 && index < GetLength())
        m_s.erase((size_t)index, (size_t)count);
    return GetLength();
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    // No width test is needed here: a lead byte is no ASCII space and ends the scan before its
    // trail byte is reached.
    while (i < m_s.size() && IsAsciiSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch)
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const char* set)
{
    if (!set)
        return *this;
    size_t i = 0;
    // strchr also finds the set's terminator, so without the last test NUL bytes would be trimmed
    // as well.
    while (i < m_s.size() && strchr(set, m_s[i]) && m_s[i])
        ++i;
    m_s.erase(0, i);
    return *this;
}

// Trailing trims walk forward so that a trail byte is never cut off its lead.
CString& CString::TrimRight()
{
    // keep is the end of the last character that stays: for "ab  " it stops at 2, and for nothing
    // but spaces it stays 0, which empties the string.
    size_t keep = 0;
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (!(CharWidth(m_s, i) == 1 && IsAsciiSpace(m_s[i])))
            keep = i + CharWidth(m_s, i);
    m_s.resize(keep);
    return *this;
}

CString& CString::TrimRight(char ch)
{
    size_t keep = 0;
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (!(CharWidth(m_s, i) == 1 && m_s[i] == ch))
            keep = i + CharWidth(m_s, i);
    m_s.resize(keep);
    return *this;
}

CString& CString::TrimRight(const char* set)
{
    if (!set)
        return *this;
    size_t keep = 0;
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (!(CharWidth(m_s, i) == 1 && m_s[i] && strchr(set, m_s[i])))
            keep = i + CharWidth(m_s, i);
    m_s.resize(keep);
    return *this;
}

CString& CString::MakeUpper()
{
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (CharWidth(m_s, i) == 1)
            m_s[i] = AsciiUp(m_s[i]);
    return *this;
}

CString& CString::MakeLower()
{
    for (size_t i = 0; i < m_s.size(); i += CharWidth(m_s, i))
        if (CharWidth(m_s, i) == 1)
            m_s[i] = AsciiLow(m_s[i]);
    return *this;
}

CString& CString::MakeReverse()
{
    // Reverse by characters, keeping each double-byte character in order.
    std::string out;
    out.reserve(m_s.size());
    for (size_t i = 0; i < m_s.size();)
    {
        size_t w = CharWidth(m_s, i);
        // Each character goes in front of those before it, with its w bytes in their own order.
        out.insert(0, m_s, i, w);
        i += w;
    }
    m_s.swap(out);
    return *this;
}

// Skips leading delimiters, then takes bytes up to the next one, so empty tokens are not returned.
// On "a,b" with pos 0 the calls give "a" with pos 2, "b" with pos 3, then an empty string with pos
// -1. The last token thus arrives before pos turns -1, and callers should test for the end after a
// call that finds nothing.
CString CString::Tokenize(const char* delims, int& pos) const
{
    if (pos < 0 || !delims)
    {
        pos = -1;
        return CString();
    }
    size_t i = (size_t)pos;
    while (i < m_s.size() && strchr(delims, m_s[i]) && m_s[i])
        ++i;
    if (i >= m_s.size())
    {
        pos = -1;
        return CString();
    }
    size_t j = i;
    while (j < m_s.size() && !(CharWidth(m_s, j) == 1 && strchr(delims, m_s[j]) && m_s[j]))
        j += CharWidth(m_s, j);
    pos = (int)std::min(j + 1, m_s.size() + 1);
    if (j >= m_s.size())
        pos = (int)m_s.size();
    return CString(m_s.substr(i, j - i));
}

// Compares the full lengths, embedded NULs included, whereas the forms built on Compare stop at
// the first NUL.
bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

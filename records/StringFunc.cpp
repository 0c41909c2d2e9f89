/*
 * Reads, searches and edits separated lists, and trims, pads and replaces text in the caller's
 * buffers. Reads by index go through FieldAt, which steps over separators and hands back a Span
 * pointing into the list; two-level reads run it again with the outer field as limit. Searches go
 * through FirstField, which offers the fields in order to a predicate. The edits find their field
 * the same way and then move the tail of the list, so a Span must not be used once its list has
 * changed.
 */
#include "records/StringFunc.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/NumParse.h"
#include "records/TextScan.h"

using records_detail::CharWidthAt;
using records_detail::CutLength;
using records_detail::FindChar;

namespace
{
// One field of a list: [begin, end).
struct Span
{
    const char* begin = nullptr;
    const char* end = nullptr;
    size_t size() const { return (size_t)(end - begin); }
};

// End of the field that starts at p: the next separator within [p, limit),
// or limit (limit NULL: the terminating NUL).
const char* FieldEnd(const char* p, const char* limit, char sep)
{
    const char* q = FindChar(p, limit, sep);
    if (q)
        return q;
    if (limit)
        return limit;
    return p + strlen(p);
}

// Field n of [list, limit); false when the list has fewer than n separators.
bool FieldAt(const char* list, const char* limit, char sep, int n, Span& out)
{
    // With n <= 0 the loop does not run and the first field is taken. A separator at the very end
    // opens one more, empty field: for "a,b," and n = 2, p lands on the terminator and begin
    // equals end.
    const char* p = list;
    for (int i = 0; i < n; ++i)
    {
        const char* q = FindChar(p, limit, sep);
        if (!q)
            return false;
        p = q + 1;
    }
    out.begin = p;
    out.end = FieldEnd(p, limit, sep);
    return true;
}

// Copies a span into buf as GetSubString does: size > 0 bounds the copy to
// size-1 bytes, cut on a character boundary.
void CopySpan(const Span& s, char* buf, int size)
{
    if (!buf)
        return;
    size_t n = s.size();
    // One byte of size is kept for the terminator. With size 4 and "ab" followed by a double-byte
    // character, 3 bytes are allowed but the character would end at 4, so 2 are copied.
    if (size > 0)
        n = CutLength(s.begin, n, (size_t)size - 1);
    memmove(buf, s.begin, n);
    buf[n] = 0;
}

// Decimal prefix of a field, read within the field only.
LONG DecimalPrefix(const Span& s)
{
    LONG v = 0;
    ParseDecimalLongN(s.begin, s.size(), &v);
    return v;
}

bool SpanEquals(const Span& s, const char* text)
{
    size_t n = strlen(text);
    return s.size() == n && memcmp(s.begin, text, n) == 0;
}

// Calls f(index, field) for each field of list until f returns true; the
// index of that field, or -1.
template <class F> int FirstField(const char* list, char sep, F f)
{
    const char* p = list;
    for (int i = 0;; ++i)
    {
        // FieldEnd stops at a separator or at the NUL, so the byte at s.end tells whether another
        // field follows. An empty list still gives one empty field.
        Span s{p, FieldEnd(p, nullptr, sep)};
        if (f(s))
            return i;
        if (*s.end == 0)
            return -1;
        p = s.end + 1;
    }
}
} // namespace

char* ltrim(char* s)
{
    if (!s)
        return s;
    size_t i = 0;
    while (s[i] == ' ')
        ++i;
    if (i)
        memmove(s, s + i, strlen(s + i) + 1);
    return s;
}

char* rtrim(char* s)
{
    if (!s)
        return s;
    // A blank is never a GBK trail byte, so the text can be trimmed from the end.
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        --n;
    s[n] = 0;
    return s;
}

char* alltrim(char* s)
{
    return rtrim(ltrim(s));
}

char* strpadl(char* s, int n, char c)
{
    if (!s)
        return s;
    if (n < 0)
        n = 0;
    size_t len = strlen(s);
    if (len >= (size_t)n)
    {
        s[n] = 0;
        return s;
    }
    // The text moves right with its terminator before the gap is filled: "7" with n = 3 and c =
    // '0' has fill 2, moves to offset 2 and becomes "007".
    size_t fill = (size_t)n - len;
    memmove(s + fill, s, len + 1);
    memset(s, c, fill);
    return s;
}

char* strpadr(char* s, int n, char c)
{
    if (!s)
        return s;
    if (n < 0)
        n = 0;
    size_t len = strlen(s);
    if (len < (size_t)n)
        memset(s + len, c, (size_t)n - len);
    s[n] = 0;
    return s;
}

int strcnt(const char* s, char c)
{
    if (!s || !c)
        return 0;
    int count = 0;
    for (const char* p = s; (p = FindChar(p, nullptr, c)) != nullptr; ++p)
        ++count;
    return count;
}

char* strcrep(char* s, char from, char to)
{
    if (!s || !from)
        return s;
    for (char* p = s; (p = const_cast<char*>(FindChar(p, nullptr, from))) != nullptr; ++p)
        *p = to;
    return s;
}

void strremove(char* s, char c)
{
    if (!s || !c)
        return;
    const bool ascii = (BYTE)c < 0x80;
    char* w = s;
    for (const char* r = s; *r;)
    {
        // Whole characters are copied so that a trail byte equal to c survives. The write pointer
        // w never passes r, so one buffer is enough.
        size_t width = ascii ? CharWidthAt(r, nullptr) : 1;
        if (width == 1 && *r == c)
        {
            ++r;
            continue;
        }
        for (size_t i = 0; i < width; ++i)
            *w++ = *r++;
    }
    *w = 0;
}

char* stuff(char* dst, int n, const char* src, int m)
{
    if (!dst)
        return dst;
    size_t dlen = strlen(dst);
    size_t cut = n < 0 ? 0 : ((size_t)n >= dlen ? dlen : (size_t)n);
    size_t slen = 0;
    if (src)
        slen = m < 0 ? strlen(src) : strnlen(src, (size_t)m); // never read past src's end
    size_t rest = dlen - cut;
    // The result is put together in a separate block first, since src may lie inside dst and the
    // tail may shift either way. For dst "abcdef", n = 2, src "XYZ" and m = 1, slen is 1 and rest
    // is 4, giving "Xcdef".
    char* tmp = (char*)malloc(slen + rest + 1);
    if (!tmp)
        return dst;
    memcpy(tmp, src ? src : "", slen);
    memcpy(tmp + slen, dst + cut, rest + 1);
    memcpy(dst, tmp, slen + rest + 1);
    free(tmp);
    return dst;
}

char* GetSubEntry(const char* list, char sep, int n)
{
    if (!list)
        return nullptr;
    Span s;
    if (!FieldAt(list, nullptr, sep, n, s))
        return nullptr;
    return const_cast<char*>(s.begin);
}

int GetSubString(const char* list, char sep, int n, char* buf, int size)
{
    Span s;
    if (!list || !FieldAt(list, nullptr, sep, n, s))
    {
        if (buf)
            buf[0] = 0;
        return -1;
    }
    CopySpan(s, buf, size);
    return (int)s.size();
}

CString GetSubString(const char* list, char sep, int n)
{
    char work[4096];
    // The size passed is one less than the array, and CopySpan keeps another byte for the
    // terminator, hence the limit of 4094.
    if (GetSubString(list, sep, n, work, sizeof work - 1) < 0)
        return CString();
    return CString(work);
}

namespace
{
bool SubField(const char* list, char sep1, int n, char sep2, int m, Span& out)
{
    Span field;
    if (!list || !FieldAt(list, nullptr, sep1, n, field))
        return false;
    // The outer field's end is the limit, so the search cannot run on into the next field: in
    // "a,b|c,d" sub-field 2 of field 0 is absent.
    return FieldAt(field.begin, field.end, sep2, m, out);
}
} // namespace

int GetSubSubString(const char* list, char sep1, int n, char sep2, int m, char* buf, int size)
{
    Span s;
    // An empty sub-field counts as absent here, unlike in GetSubString, where an empty field
    // returns 0.
    if (!SubField(list, sep1, n, sep2, m, s) || s.size() == 0)
    {
        if (buf)
            buf[0] = 0;
        return -1;
    }
    CopySpan(s, buf, size);
    return (int)s.size();
}

CString GetSubSubString(const char* list, char sep1, int n, char sep2, int m)
{
    Span s;
    if (!SubField(list, sep1, n, sep2, m, s))
        return CString();
    return CString(s.begin, (int)s.size());
}

int FindSubString(const char* list, char sep, const char* text)
{
    if (!list || !text || !*text)
        return -1;
    return FirstField(list, sep, [&](const Span& s) { return SpanEquals(s, text); });
}

int FindSubString(const char* list, char sep, LONG v)
{
    if (!list || !*list)
        return -1;
    return FirstField(list, sep, [&](const Span& s) { return DecimalPrefix(s) == v; });
}

namespace
{
template <class F> int FirstSubField(const char* list, char sep1, char sep2, int m, F f)
{
    return FirstField(list, sep1,
                      [&](const Span& field)
                      {
                          Span sub;
                          // A field with too few sub-fields is passed over and the search goes on.
                          return FieldAt(field.begin, field.end, sep2, m, sub) && f(sub);
                      });
}
} // namespace

int FindSubSubString(const char* list, char sep1, char sep2, int m, const char* text)
{
    if (!list || !text || !*text)
        return -1;
    return FirstSubField(list, sep1, sep2, m, [&](const Span& s) { return SpanEquals(s, text); });
}

int FindSubSubString(const char* list, char sep1, char sep2, int m, LONG v)
{
    if (!list)
        return -1;
    return FirstSubField(list, sep1, sep2, m, [&](const Span& s) { return DecimalPrefix(s) == v; });
}

void SetSubString(char* list, char sep, int n, const char* text)
{
    if (!list)
        return;
    if (n < 0)
        n = 0;
    // Field n needs n separators before it: "a" with n = 2 has none, gets two and becomes "a,,",
    // where FieldAt then finds an empty field 2 at the end.
    int have = strcnt(list, sep);
    if (have < n)
    {
        size_t len = strlen(list);
        // A text cut after a lead byte takes the first separator as its
        // trail byte; one more separator then makes up for it.
        size_t add = (size_t)(n - have);
        memset(list + len, sep, add);
        list[len + add] = 0;
        if (strcnt(list, sep) < n)
        {
            list[len + add] = sep;
            list[len + add + 1] = 0;
        }
    }
    Span s;
    if (!FieldAt(list, nullptr, sep, n, s))
        return;
    stuff(const_cast<char*>(s.begin), (int)s.size(), text ? text : "", -1);
}

void RemoveSubString(char* list, char sep, int n)
{
    Span s;
    if (!list || !FieldAt(list, nullptr, sep, n, s))
        return;
    char* begin = const_cast<char*>(s.begin);
    if (*s.end == 0)
    {
        *begin = 0; // the last field: the separator before it stays
        return;
    }
    const char* next = s.end + 1;
    // The tail slides over the field and its separator: "a,b,c" with n = 1 becomes "a,c".
    memmove(begin, next, strlen(next) + 1);
}

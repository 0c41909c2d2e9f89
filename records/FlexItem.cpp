#include "records/FlexItem.h"

#include <cstdio>
#include <cstring>

#include "platform/core/NumParse.h"
#include "records/StringFunc.h"
#include "records/TextScan.h"

using records_detail::CharWidthAt;
using records_detail::CutLength;
using records_detail::FindChar;

namespace
{
// The "%u" name of an id; 11 bytes hold any 32-bit value.
struct IdName
{
    char text[12];
    explicit IdName(UINT id) { snprintf(text, sizeof text, "%u", id); }
};

// Value of an item copied into a 32-byte buffer, as the numeric readers see it.
struct ShortValue
{
    char text[32];
    ShortValue(const char* items, const char* name) { GetFlexItem(items, name, text, sizeof text); }
};
} // namespace

char* GetFlexItemEntry(const char* items, const char* name, int& length)
{
    length = 0;
    if (!items || !name)
        return nullptr;
    const size_t nameLen = strlen(name);
    const char* p = items;
    while (FindChar(p, nullptr, '='))
    {
        const char* bar = FindChar(p, nullptr, '|');
        const char* itemEnd = bar ? bar : p + strlen(p);
        const char* eq = FindChar(p, itemEnd, '=');
        if (eq && (size_t)(eq - p) == nameLen && memcmp(p, name, nameLen) == 0)
        {
            length = (int)(itemEnd - (eq + 1));
            return const_cast<char*>(eq + 1);
        }
        if (!bar)
            return nullptr;
        p = bar + 1;
    }
    return nullptr;
}

char* GetFlexItem(const char* items, const char* name, char* buf, int size)
{
    if (!buf)
        return buf;
    int len = 0;
    const char* v = GetFlexItemEntry(items, name, len);
    size_t n = v ? (size_t)len : 0;
    if (size > 0)
        n = CutLength(v ? v : "", n, (size_t)size - 1);
    if (n)
        memmove(buf, v, n);
    buf[n] = 0;
    return buf;
}

char* GetFlexItem(const char* items, UINT id, char* buf, int size)
{
    return GetFlexItem(items, IdName(id).text, buf, size);
}

LONG GetFlexItemLong(const char* items, const char* name)
{
    return DecimalAtol(ShortValue(items, name).text);
}

LONG GetFlexItemLong(const char* items, UINT id)
{
    return GetFlexItemLong(items, IdName(id).text);
}

double GetFlexItemDouble(const char* items, const char* name)
{
    return DecimalAtof(ShortValue(items, name).text);
}

double GetFlexItemDouble(const char* items, UINT id)
{
    return GetFlexItemDouble(items, IdName(id).text);
}

int SetFlexItem(char* items, const char* name, const char* value)
{
    if (!items || !name)
        return 0;
    if (!value)
        value = "";
    int oldLen = 0;
    char* old = GetFlexItemEntry(items, name, oldLen);
    const int valueLen = (int)strlen(value);
    if (old)
    {
        stuff(old, oldLen, value, -1);
        return valueLen - oldLen;
    }
    // The last character of the text, read character by character: a '|'
    // that is the trail byte of a double-byte character does not end an item.
    size_t len = strlen(items);
    bool needBar = false;
    bool loneLead = false;
    if (len > 0)
    {
        const char* last = items;
        for (const char* p = items; *p; p += CharWidthAt(p, nullptr))
            last = p;
        needBar = !(last == items + len - 1 && *last == '|');
        // A text cut after a lead byte: the next byte written becomes its
        // trail, so that byte is a '|' of its own and one more ends the item.
        loneLead = last == items + len - 1 && IsDBCSLeadByte((BYTE)*last);
    }
    char* w = items + len;
    if (loneLead)
        *w++ = '|';
    if (needBar)
        *w++ = '|';
    const size_t nameLen = strlen(name);
    memmove(w, name, nameLen);
    w += nameLen;
    *w++ = '=';
    memmove(w, value, (size_t)valueLen);
    w += valueLen;
    *w++ = '|';
    *w = 0;
    return (int)(w - (items + len));
}

int SetFlexItem(char* items, UINT id, const char* value)
{
    return SetFlexItem(items, IdName(id).text, value);
}

int SetFlexItem(char* items, const char* name, LONG v)
{
    char text[16];
    snprintf(text, sizeof text, "%d", v);
    return SetFlexItem(items, name, text);
}

int SetFlexItem(char* items, UINT id, LONG v)
{
    return SetFlexItem(items, IdName(id).text, v);
}

int SetFlexItem(char* items, const char* name, double v)
{
    // "%lf" of the largest double is 316 bytes with its terminator.
    char text[330];
    snprintf(text, sizeof text, "%lf", v);
    return SetFlexItem(items, name, text);
}

int SetFlexItem(char* items, UINT id, double v)
{
    return SetFlexItem(items, IdName(id).text, v);
}

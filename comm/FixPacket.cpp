#include "comm/FixPacket.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace OrloComm
{

LONG FixAtol(const char* text, int n)
{
    int i = 0;
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        v = v * 10 + (text[i] - '0');
        if (v > (long long)INT_MAX + 1) // saturate as strtol does; keeps v from overflowing
            v = (long long)INT_MAX + 1;
    }
    if (negative)
        return v > (long long)INT_MAX + 1 ? INT_MIN : (LONG)-v;
    return v > INT_MAX ? INT_MAX : (LONG)v;
}

double FixAtof(const char* text, int n)
{
    int i = 0;
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i < n && text[i] == '-') // "+-1" is no number for atof either
        return 0.0;
    double v = 0.0;
    auto r = std::from_chars(text + i, text + n, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    if (r.ec == std::errc::result_out_of_range)
        v = 0.0;
    return negative ? -v : v;
}

namespace
{
// One walk over a body's items, shared by every reader so that all of them
// agree on where an item starts and ends.
struct FixWalk
{
    const char* body;
    int length;
    int pos = 0;
    LONG rawCount = -1; // count of the last 95 item; -1 = none seen
};

struct FixItem
{
    LONG tag;
    const char* value;
    int valueLength;
};

// Next item at w.pos. `lenient` gives NextFixItem's rules (tag length
// limit, an unterminated last item counts). Returns false at the end of the
// walk: the body is exhausted or an item breaks a rule that ends it.
bool NextItem(FixWalk& w, bool lenient, char* tagBuffer, FixItem& out)
{
    const char* body = w.body;
    const int length = w.length;
    while (w.pos < length)
    {
        const int start = w.pos;
        int i = start;
        while (i < length && body[i] != '=' && body[i] != FIX_SOH)
            ++i;
        if (i >= length)
            return false; // a tag text that never reaches '='
        if (body[i] == FIX_SOH)
        {
            w.pos = i + 1; // a stray run without '=': not an item, skipped
            continue;
        }
        const int tagLength = i - start;
        if (tagLength == 0)
            return false;
        if (lenient && tagLength > FIX_TAG_TEXT_MAX)
            return false;
        if (tagBuffer)
        {
            int n = tagLength < FIX_TAG_BUFFER - 1 ? tagLength : FIX_TAG_BUFFER - 1;
            memcpy(tagBuffer, body + start, (size_t)n);
            tagBuffer[n] = 0;
        }
        const LONG tag = FixAtol(body + start, tagLength);
        const int v = i + 1;
        if (tag == FIX_TAG_RAW_DATA)
        {
            // The raw bytes may hold SOH: their extent comes only from the
            // count, and the byte after them must be SOH inside the body, so
            // a count that runs past the body can never take the walk out.
            if (w.rawCount < 0 || (long long)w.rawCount > (long long)length - v - 1)
                return false;
            if (body[v + w.rawCount] != FIX_SOH)
                return false;
            out = {tag, body + v, (int)w.rawCount};
            w.pos = v + w.rawCount + 1;
            return true;
        }
        const char* soh = v < length ? (const char*)memchr(body + v, FIX_SOH, (size_t)(length - v))
                                     : nullptr;
        int valueLength;
        if (soh)
        {
            valueLength = (int)(soh - (body + v));
            w.pos = v + valueLength + 1;
        }
        else
        {
            if (!lenient)
                return false; // an item not ended by SOH is never seen
            valueLength = length - v;
            w.pos = length;
        }
        if (tag == FIX_TAG_RAW_LENGTH)
        {
            LONG n = FixAtol(body + v, valueLength);
            w.rawCount = n >= 0 ? n : -1;
        }
        out = {tag, body + v, valueLength};
        return true;
    }
    return false;
}

const char* Miss(int* valueLength)
{
    if (valueLength)
        *valueLength = 0;
    return nullptr;
}

const char* Hit(const FixItem& item, int* valueLength)
{
    if (valueLength)
        *valueLength = item.valueLength;
    return item.value;
}
} // namespace

const char* FindFixTag(const char* body, int length, LONG tag, int* valueLength)
{
    if (!body || length <= 0)
        return Miss(valueLength);
    FixWalk w{body, length};
    FixItem item;
    while (NextItem(w, false, nullptr, item))
        if (item.tag == tag)
            return Hit(item, valueLength);
    return Miss(valueLength);
}

const char* ScanFixItem(const char* body, int length, LONG* tag, int* valueLength)
{
    if (tag)
        *tag = 0;
    if (!body || length <= 0)
        return Miss(valueLength);
    FixWalk w{body, length};
    FixItem item;
    while (NextItem(w, false, nullptr, item))
    {
        if (item.tag == FIX_TAG_RAW_LENGTH)
            continue;
        if (tag)
            *tag = item.tag;
        return Hit(item, valueLength);
    }
    return Miss(valueLength);
}

const char* GetCompactColumn(const char* record, int length, int column, int* valueLength)
{
    if (!record || length < 2 || column < 0)
        return Miss(valueLength);
    const char* p = record;
    const char* end = record + length;
    for (int i = 0; i < column; ++i)
    {
        const char* soh = (const char*)memchr(p, FIX_SOH, (size_t)(end - p));
        if (!soh)
            return Miss(valueLength);
        p = soh + 1;
    }
    if (p >= end)
        return Miss(valueLength);
    const char* soh = (const char*)memchr(p, FIX_SOH, (size_t)(end - p));
    if (!soh)
        return Miss(valueLength);
    if (valueLength)
        *valueLength = (int)(soh - p);
    return p;
}

const char* NextFixItem(const char* body, int length, int index, char* tagBuffer,
                        int* valueLength)
{
    if (tagBuffer)
        tagBuffer[0] = 0;
    if (!body || length <= 0 || index < 0)
        return Miss(valueLength);
    FixWalk w{body, length};
    FixItem item;
    for (int i = 0; NextItem(w, true, tagBuffer, item); ++i)
        if (i == index)
            return Hit(item, valueLength);
    if (tagBuffer)
        tagBuffer[0] = 0;
    return Miss(valueLength);
}

const char* FindFixItem(const char* body, int length, LONG tag, char* tagBuffer,
                        int* valueLength)
{
    if (tagBuffer)
        tagBuffer[0] = 0;
    if (!body || length <= 0)
        return Miss(valueLength);
    // One walk gives what NextFixItem would for index 0, 1, 2 ... in turn.
    FixWalk w{body, length};
    FixItem item;
    while (NextItem(w, true, tagBuffer, item))
        if (item.tag == tag)
            return Hit(item, valueLength);
    if (tagBuffer)
        tagBuffer[0] = 0;
    return Miss(valueLength);
}

void TrimTrailingZeros(char* text)
{
    if (!text)
        return;
    char* point = strchr(text, '.');
    if (!point)
        return;
    char* end = text + strlen(text);
    while (end > point + 1 && end[-1] == '0')
        --end;
    if (end == point + 1)
        --end;
    *end = 0;
}

namespace
{
// Room check shared by the writers: an item of n bytes fits when n < room.
int Commit(char* packet, int used, int limit, int n)
{
    if (n < 0 || n >= limit - used)
    {
        packet[used] = 0;
        return -1;
    }
    packet[used + n] = 0;
    return used + n;
}

// Writes "tag=" into a scratch area; returns its length.
int TagText(char* out, LONG tag)
{
    auto r = std::to_chars(out, out + 16, (int)tag);
    *r.ptr++ = '=';
    return (int)(r.ptr - out);
}

// Copies [src, src+n) to packet+at when it stays inside the limit.
bool Put(char* packet, int at, int limit, const void* src, int n)
{
    if (n > limit - at)
        return false;
    memcpy(packet + at, src, (size_t)n);
    return true;
}
} // namespace

int AppendFixString(char* packet, int used, int limit, LONG tag, const char* value,
                    int valueLength)
{
    if (!packet || used < 0 || used >= limit)
        return -1;
    if (!value)
        valueLength = 0;
    if (valueLength < 0)
        return Commit(packet, used, limit, -1);
    if (valueLength > 0 &&
        (memchr(value, FIX_SOH, (size_t)valueLength) || memchr(value, 0, (size_t)valueLength)))
    {
        packet[used] = 0;
        return -2;
    }
    char head[24];
    int h = TagText(head, tag);
    long long n = (long long)h + valueLength + 1;
    if (n >= limit - used)
        return Commit(packet, used, limit, -1);
    memcpy(packet + used, head, (size_t)h);
    if (valueLength)
        memcpy(packet + used + h, value, (size_t)valueLength);
    packet[used + h + valueLength] = FIX_SOH;
    return Commit(packet, used, limit, (int)n);
}

int AppendFixLong(char* packet, int used, int limit, LONG tag, LONG value)
{
    if (!packet || used < 0 || used >= limit)
        return -1;
    char item[64]; // "-2147483648=-2147483648" SOH at most
    int n = TagText(item, tag);
    auto r = std::to_chars(item + n, item + 40, (int)value);
    n = (int)(r.ptr - item);
    item[n++] = FIX_SOH;
    if (n >= limit - used || !Put(packet, used, limit, item, n))
        return Commit(packet, used, limit, -1);
    return Commit(packet, used, limit, n);
}

int AppendFixDouble(char* packet, int used, int limit, LONG tag, double value)
{
    if (!packet || used < 0 || used >= limit)
        return -1;
    // "%lf" in the C locale: fixed notation, six decimals. A double's fixed
    // form is at most 309 digits before the point.
    char item[400];
    int h = TagText(item, tag);
    auto r = std::to_chars(item + h, item + sizeof(item) - 2, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return Commit(packet, used, limit, -1);
    *r.ptr = 0;
    TrimTrailingZeros(item + h);
    int n = h + (int)strlen(item + h);
    item[n++] = FIX_SOH;
    if (n >= limit - used || !Put(packet, used, limit, item, n))
        return Commit(packet, used, limit, -1);
    return Commit(packet, used, limit, n);
}

int AppendFixRaw(char* packet, int used, int limit, const void* data, LONG length)
{
    if (!packet || used < 0 || used >= limit)
        return -1;
    if (length < 0 || (length > 0 && !data))
        return Commit(packet, used, limit, -1);
    char head[64];
    int h = TagText(head, FIX_TAG_RAW_LENGTH);
    auto r = std::to_chars(head + h, head + 40, (int)length);
    h = (int)(r.ptr - head);
    head[h++] = FIX_SOH;
    h += TagText(head + h, FIX_TAG_RAW_DATA);
    long long n = (long long)h + length + 1;
    if (n >= limit - used)
        return Commit(packet, used, limit, -1);
    memcpy(packet + used, head, (size_t)h);
    if (length)
        memcpy(packet + used + h, data, (size_t)length);
    packet[used + h + length] = FIX_SOH;
    return Commit(packet, used, limit, (int)n);
}
} // namespace OrloComm

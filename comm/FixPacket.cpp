#include "comm/FixPacket.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Position of the first SOH in body[from, length), or -1. Eight bytes at a
// time while eight remain (loads stay inside the body), then byte by byte:
// values are short, and a library call per value costs more than the scan.
inline int FindSoh(const char* body, int from, int length)
{
    constexpr unsigned long long kOnes = 0x0101010101010101ull;
    constexpr unsigned long long kHigh = 0x8080808080808080ull;
    int k = from;
    for (; k + 8 <= length; k += 8)
    {
        unsigned long long x;
        memcpy(&x, body + k, 8);
        x ^= kOnes; // SOH bytes become zero
        unsigned long long z = (x - kOnes) & ~x & kHigh;
        if (z)
            return k + (__builtin_ctzll(z) >> 3);
    }
    for (; k < length; ++k)
        if (body[k] == FIX_SOH)
            return k;
    return -1;
}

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
        // The usual item: a tag of 1..9 plain digits, '=', a value ended by
        // SOH. One walk reads the tag up to its '=', one search finds the
        // value's end: each byte is looked at once.
        if (!tagBuffer && body[start] >= '1' && body[start] <= '9')
        {
            LONG tag = body[start] - '0';
            int k = start + 1;
            const int tagEnd = std::min(length, start + 9); // at most 9 digits
            while (k < tagEnd && body[k] >= '0' && body[k] <= '9')
                tag = tag * 10 + (body[k++] - '0');
            if (k < length && body[k] == '=' && tag != FIX_TAG_RAW_DATA)
            {
                const int v = k + 1;
                const int sohAt = FindSoh(body, v, length);
                int valueLength;
                if (sohAt >= 0)
                {
                    valueLength = sohAt - v;
                    w.pos = sohAt + 1;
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
            // Anything else (a longer tag, a sign, a blank, raw data, an SOH
            // before '=') takes the general way below.
        }
        // The item's end first (one vectorised search), then its '=' inside
        // it: an SOH before any '=' ends a stray run that is no item.
        const int sohAt = FindSoh(body, start, length);
        const char* end = sohAt >= 0 ? body + sohAt : nullptr;
        const int itemEnd = end ? sohAt : length;
        // Tags are a few digits: a short loop finds '=' sooner than a call.
        const char* eq = nullptr;
        for (int k = start; k < itemEnd; ++k)
            if (body[k] == '=')
            {
                eq = body + k;
                break;
            }
        if (!eq)
        {
            if (!end)
                return false;    // a tag text that never reaches '='
            w.pos = itemEnd + 1; // a stray run without '=': not an item, skipped
            continue;
        }
        const int i = (int)(eq - body);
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
        // Plain digits (the usual form) read directly; anything else as atol.
        LONG tag;
        if (tagLength <= 9 && body[start] >= '1' && body[start] <= '9')
        {
            tag = 0;
            int k = start;
            for (; k < i && body[k] >= '0' && body[k] <= '9'; ++k)
                tag = tag * 10 + (body[k] - '0');
            if (k != i)
                tag = FixAtol(body + start, tagLength);
        }
        else
            tag = FixAtol(body + start, tagLength);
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
        const char* soh = end;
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

namespace
{
inline size_t SlotOf(LONG tag, size_t mask)
{
    return ((DWORD)tag * 2654435761u) & mask;
}
} // namespace

void CFixFieldIndex::Insert(size_t i, size_t mask)
{
    size_t s = SlotOf(m_entries[i].tag, mask);
    while (m_slots[s] && m_entries[(size_t)m_slots[s] - 1].tag != m_entries[i].tag)
        s = (s + 1) & mask;
    if (!m_slots[s]) // the first item of a tag wins, as in FindFixTag
        m_slots[s] = (int)i + 1;
}

// The body as the usual answer has it: every item a tag of 1..9 plain
// digits (no leading zero), '=', a value, SOH, and no raw data. One vector
// pass finds every SOH, then each item's tag is read in place. False (and
// nothing kept) for any other body: the general walk reads it.
bool CFixFieldIndex::BuildPlain(const char* body, int length)
{
    // Room for an SOH at every byte; the area only grows, so a reused index
    // neither allocates nor clears it again.
    if (m_ends.size() < (size_t)length)
        m_ends.resize((size_t)length);
    int* const ends = m_ends.data();
    int count = 0;
    int k = 0;
#if defined(__SSE2__)
    const __m128i soh = _mm_set1_epi8(FIX_SOH);
    for (; k + 16 <= length; k += 16)
    {
        unsigned mask = (unsigned)_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(body + k)), soh));
        while (mask)
        {
            ends[count++] = k + __builtin_ctz(mask);
            mask &= mask - 1;
        }
    }
#endif
    for (; k < length; ++k)
        if (body[k] == FIX_SOH)
            ends[count++] = k;
    // An unterminated last item is never seen: the items end at the last SOH.
    size_t size = 16;
    while (size < (size_t)count * 2)
        size *= 2;
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    int start = 0;
    for (int e = 0; e < count; ++e)
    {
        const int end = ends[e];
        if (body[start] < '1' || body[start] > '9')
            return false;
        LONG tag = body[start] - '0';
        int i = start + 1;
        const int tagEnd = std::min(end, start + 9);
        while (i < tagEnd && body[i] >= '0' && body[i] <= '9')
            tag = tag * 10 + (body[i++] - '0');
        if (i >= end || body[i] != '=' || tag == FIX_TAG_RAW_LENGTH || tag == FIX_TAG_RAW_DATA)
            return false;
        m_entries.push_back({tag, i + 1, end - i - 1});
        Insert(m_entries.size() - 1, mask);
        start = end + 1;
    }
    return true;
}

void CFixFieldIndex::Build(const char* body, int length)
{
    m_entries.clear();
    m_body = body;
    if (!body || length <= 0)
    {
        m_slots.clear();
        return;
    }
    if (BuildPlain(body, length))
        return;
    m_entries.clear();
    FixWalk w{body, length};
    FixItem item;
    while (NextItem(w, false, nullptr, item))
        m_entries.push_back({item.tag, (int)(item.value - body), item.valueLength});
    size_t size = 16;
    while (size < m_entries.size() * 2)
        size *= 2;
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        Insert(i, mask);
}

void CFixFieldIndex::Clear()
{
    m_entries.clear();
    m_slots.clear();
    m_body = nullptr;
}

const char* CFixFieldIndex::Find(LONG tag, int* valueLength) const
{
    if (m_slots.empty())
        return Miss(valueLength);
    const size_t mask = m_slots.size() - 1;
    for (size_t s = SlotOf(tag, mask); m_slots[s]; s = (s + 1) & mask)
    {
        const Entry& e = m_entries[(size_t)m_slots[s] - 1];
        if (e.tag == tag)
        {
            if (valueLength)
                *valueLength = e.length;
            return m_body + e.offset;
        }
    }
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

const char* NextFixItem(const char* body, int length, int index, char* tagBuffer, int* valueLength)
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

const char* FindFixItem(const char* body, int length, LONG tag, char* tagBuffer, int* valueLength)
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

// "00" to "99": decimal digits two at a time.
struct DigitPairs
{
    char d[200];
    constexpr DigitPairs() : d()
    {
        for (int i = 0; i < 100; ++i)
        {
            d[2 * i] = (char)('0' + i / 10);
            d[2 * i + 1] = (char)('0' + i % 10);
        }
    }
};
constexpr DigitPairs kPairs;

inline int DecimalLength(unsigned v)
{
    int n = 1;
    for (;;)
    {
        if (v < 10)
            return n;
        if (v < 100)
            return n + 1;
        if (v < 1000)
            return n + 2;
        if (v < 10000)
            return n + 3;
        v /= 10000;
        n += 4;
    }
}

// The decimal digits of v; returns the end.
inline char* WriteUnsigned(char* p, unsigned v)
{
    char* const end = p + DecimalLength(v);
    char* q = end;
    while (v >= 100)
    {
        q -= 2;
        memcpy(q, kPairs.d + (v % 100) * 2, 2);
        v /= 100;
    }
    if (v >= 10)
        memcpy(q - 2, kPairs.d + v * 2, 2);
    else
        q[-1] = (char)('0' + v);
    return end;
}

inline char* WriteSigned(char* p, int v)
{
    unsigned u = (unsigned)v;
    if (v < 0)
    {
        *p++ = '-';
        u = 0u - u;
    }
    return WriteUnsigned(p, u);
}

// "0=" to "999=", four bytes each (after a short text's '=' whatever), and
// their lengths: most tags have three digits or fewer.
struct ShortTagTexts
{
    char text[1000][4];
    char length[1000];
    constexpr ShortTagTexts() : text(), length()
    {
        for (int t = 0; t < 1000; ++t)
        {
            int n = t < 10 ? 1 : t < 100 ? 2 : 3;
            for (int i = n - 1, v = t; i >= 0; --i, v /= 10)
                text[t][i] = (char)('0' + v % 10);
            text[t][n] = '=';
            length[t] = (char)(n + 1);
        }
    }
};
constexpr ShortTagTexts kShortTags;

// Writes "tag=" into an area with room for 16 bytes; returns its length.
inline int TagText(char* out, LONG tag)
{
    if (tag >= 0 && tag < 1000)
    {
        memcpy(out, kShortTags.text[tag], 4);
        return kShortTags.length[tag];
    }
    char* end = WriteSigned(out, (int)tag);
    *end++ = '=';
    return (int)(end - out);
}

// The integer part and the six decimals of the fraction as "%.6f" has them,
// trailing zeros (and then the point) cut, zero-terminated; returns the end.
char* WriteFixed6Parts(char* p, unsigned long long ip, unsigned fp)
{
    if (ip <= 0xFFFFFFFFull)
        p = WriteUnsigned(p, (unsigned)ip);
    else
        p = std::to_chars(p, p + 24, ip).ptr;
    if (fp)
    {
        *p = '.';
        memcpy(p + 1, kPairs.d + (fp / 10000) * 2, 2);
        memcpy(p + 3, kPairs.d + (fp / 100 % 100) * 2, 2);
        memcpy(p + 5, kPairs.d + (fp % 100) * 2, 2);
        p += 7;
        while (p[-1] == '0')
            --p;
    }
    *p = 0;
    return p;
}

// "%.6f" of a finite value below 2^44 in magnitude, exactly as glibc prints
// it in the C locale (the exact binary value rounded half to even at the
// sixth decimal), written zero-terminated; -1 for other values. Integer
// arithmetic, so no locale and no slow general formatter is involved.
int FormatFixed6(char* out, double value)
{
    if (!(value > -17592186044416.0 && value < 17592186044416.0)) // 2^44: q fits 64 bits
        return -1;
    char* p = out;
    unsigned long long bits;
    memcpy(&bits, &value, sizeof(bits));
    if (bits >> 63)
        *p++ = '-';
    // Below 1e9 the scaled value is below 2^50, where one multiplication
    // is off by at most 2^-4: a product within 0.4 of a whole number names
    // the exact value's rounding (no tie is that close). Prices and amounts
    // take this way; the others the exact one below.
    const double magnitude = std::fabs(value);
    if (magnitude < 1e9)
    {
        const double scaledFast = magnitude * 1e6;
        const double nearest = std::nearbyint(scaledFast);
        if (std::fabs(scaledFast - nearest) <= 0.4)
        {
            const unsigned long long q = (unsigned long long)nearest;
            return (int)(WriteFixed6Parts(p, q / 1000000u, (unsigned)(q % 1000000u)) - out);
        }
    }
    const int biased = (int)((bits >> 52) & 0x7FF);
    unsigned long long mant = bits & ((1ull << 52) - 1);
    int e;
    if (biased == 0)
        e = -1074; // subnormal (or zero): value = mant * 2^-1074
    else
    {
        mant |= 1ull << 52;
        e = biased - 1075; // value = mant * 2^e exactly
    }
    unsigned __int128 scaled = (unsigned __int128)mant * 1000000u;
    unsigned long long q;
    if (e >= 0)
        q = (unsigned long long)(scaled << e);
    else if (-e >= 120)
        q = 0; // far below 0.5e-6: rounds to 0
    else
    {
        unsigned __int128 whole = scaled >> -e;
        unsigned __int128 rest = scaled - (whole << -e);
        unsigned __int128 half = (unsigned __int128)1 << (-e - 1);
        if (rest > half || (rest == half && (whole & 1)))
            ++whole;
        q = (unsigned long long)whole;
    }
    return (int)(WriteFixed6Parts(p, q / 1000000u, (unsigned)(q % 1000000u)) - out);
}
} // namespace

int AppendFixString(char* packet, int used, int limit, LONG tag, const char* value, int valueLength)
{
    if (!packet || used < 0 || used >= limit)
        return -1;
    if (!value)
        valueLength = 0;
    if (valueLength < 0)
        return Commit(packet, used, limit, -1);
    // A byte 0 or SOH anywhere refuses the value: bytes <= 1 are those whose
    // bits above the lowest are all clear.
    bool bad = false;
    int k = 0;
    for (; k + 8 <= valueLength && !bad; k += 8)
    {
        unsigned long long x;
        memcpy(&x, value + k, 8);
        x &= 0xFEFEFEFEFEFEFEFEull;
        bad = ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
    }
    for (; k < valueLength && !bad; ++k)
        bad = (unsigned char)value[k] <= (unsigned char)FIX_SOH;
    if (bad)
    {
        packet[used] = 0;
        return -2;
    }
    // "tag=" takes at most 12 bytes and TagText writes at most 16: with that
    // much room besides the value it goes in place, else through a scratch.
    char head[24];
    const bool inPlace = (long long)limit - used > 17LL + valueLength;
    char* const at = packet + used;
    int h = TagText(inPlace ? at : head, tag);
    long long n = (long long)h + valueLength + 1;
    if (n >= limit - used)
        return Commit(packet, used, limit, -1);
    if (!inPlace)
        memcpy(at, head, (size_t)h);
    if (valueLength)
        memcpy(at + h, value, (size_t)valueLength);
    at[h + valueLength] = FIX_SOH;
    return Commit(packet, used, limit, (int)n);
}

int AppendFixLong(char* packet, int used, int limit, LONG tag, LONG value)
{
    if (!packet || used < 0 || used >= limit)
        return -1;
    // "-2147483648=-2147483648" SOH is 24 bytes: with room for more than
    // that the item is formatted in place, else in a scratch area first.
    char scratch[64];
    const bool inPlace = limit - used > 32;
    char* item = inPlace ? packet + used : scratch;
    int n = TagText(item, tag);
    n = (int)(WriteSigned(item + n, (int)value) - item);
    item[n++] = FIX_SOH;
    if (n >= limit - used)
        return Commit(packet, used, limit, -1);
    if (!inPlace)
        memcpy(packet + used, item, (size_t)n);
    return Commit(packet, used, limit, n);
}

int AppendFixDouble(char* packet, int used, int limit, LONG tag, double value)
{
    if (!packet || used < 0 || used >= limit)
        return -1;
    // "%lf" in the C locale: fixed notation, six decimals, then trailing
    // zeros and a bare point cut. The exact path writes at most 34 bytes
    // ("-2147483648=" and 22 characters), in place when there is room; the
    // general one (a double's fixed form has up to 309 digits before the
    // point) goes through a scratch area.
    if (limit - used > 40)
    {
        char* item = packet + used;
        int h = TagText(item, tag);
        int v = FormatFixed6(item + h, value);
        if (v >= 0)
        {
            int n = h + v;
            item[n++] = FIX_SOH;
            if (n >= limit - used)
                return Commit(packet, used, limit, -1);
            return Commit(packet, used, limit, n);
        }
    }
    char item[400];
    int h = TagText(item, tag);
    int v = FormatFixed6(item + h, value);
    if (v < 0)
    {
        auto r =
            std::to_chars(item + h, item + sizeof(item) - 2, value, std::chars_format::fixed, 6);
        if (r.ec != std::errc())
            return Commit(packet, used, limit, -1);
        *r.ptr = 0;
        TrimTrailingZeros(item + h);
        v = (int)strlen(item + h);
    }
    int n = h + v;
    item[n++] = FIX_SOH;
    if (n >= limit - used)
        return Commit(packet, used, limit, -1);
    memcpy(packet + used, item, (size_t)n);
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

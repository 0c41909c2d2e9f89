// CMemRecord: ordering, search and grouping.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "records/MemRecord.h"
#include "records/MemRecordInt.h"
#include "records/NumText.h"
#include "records/RecordSort.h"

using namespace memrecord;

namespace memrecord
{
const double kPow10[17] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                           1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

SearchKey MakeSearchKey(const tagFIELDINFO& f, const char* text)
{
    SearchKey k;
    k.text = text ? text : "";
    // The same parse as a Set of the text: a value beyond the 32-bit range
    // is stored saturated, and so is searched saturated.
    if (f.cType == 'I')
        k.i = numtext::ParseDecimalLong(k.text);
    else if (f.cType == 'R')
        k.d = numtext::ParseDecimalDouble(k.text);
    return k;
}

int CompareWithKey(const tagFIELDINFO& f, const char* rec, const SearchKey& key)
{
    const char* p = rec + f.nOffset;
    switch (f.cType)
    {
    case 'I':
    {
        const LONG v = ReadI(p);
        return v < key.i ? -1 : (v > key.i ? 1 : 0);
    }
    case 'R':
        return CompareReal(ReadR(p), key.d, f.nDecimals);
    default:
    {
        // The field's text (at most width bytes) against the whole text,
        // byte by byte as unsigned bytes.
        const size_t width = (size_t)f.nWidth;
        const unsigned char* a = (const unsigned char*)p;
        const unsigned char* b = (const unsigned char*)key.text;
        size_t i = 0;
        for (; i < width && a[i] && a[i] == b[i]; ++i)
        {
        }
        const unsigned ca = i < width ? a[i] : 0;
        const unsigned cb = b[i];
        return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
    }
}
} // namespace memrecord

namespace
{
// "a goes before b" for one key of each type. Specialised per type so that
// the common single-key sorts compare without a type switch.
struct LessI
{
    int off;
    int dir;
    bool operator()(const char* a, const char* b) const
    {
        return dir * CompareLong(ReadI(a + off), ReadI(b + off)) < 0;
    }
};
struct LessR
{
    int off;
    int decimals;
    int dir;
    bool operator()(const char* a, const char* b) const
    {
        return dir * CompareReal(ReadR(a + off), ReadR(b + off), decimals) < 0;
    }
};
struct LessC
{
    int off;
    size_t width;
    int dir;
    bool operator()(const char* a, const char* b) const
    {
        return dir * CompareText(a + off, b + off, width) < 0;
    }
};
// Several keys: the first key on which the two differ decides.
struct LessMulti
{
    const tagFIELDINFO* const* keys;
    int n;
    int dir;
    bool operator()(const char* a, const char* b) const
    {
        for (int i = 0; i < n; ++i)
        {
            const int c = CompareField(*keys[i], a, b);
            if (c != 0)
                return dir * c < 0;
        }
        return false;
    }
};

template <class Less> void SortPointers(char** first, size_t n, Less less)
{
    // The buffer is at most half the range; when memory is short the sort
    // still completes with a smaller one (or none).
    size_t cap = (n + 1) / 2;
    std::unique_ptr<char*[]> buf;
    while (cap > 0)
    {
        buf.reset(new (std::nothrow) char*[cap]);
        if (buf)
            break;
        cap /= 2;
    }
    recordsort::StableSort(first, n, buf.get(), cap, less);
}
} // namespace

#define VALID_COLUMN(c) ((c) >= 0 && (size_t)(c) < m_fields.size())

void CMemRecord::SortUnlocked(const int* keys, int nKeys, int direction, int from, int to)
{
    const int count = m_nCount;
    if (from < 0 || from >= count)
        from = 0;
    if (to < 0 || to >= count)
        to = count - 1;
    const bool whole = from == 0 && to == count - 1;
    // A set still in the order of its last whole sort on this one column and
    // direction is already what a stable sort would make of it: a refresh
    // that sorts again costs nothing.
    if (nKeys == 1 && whole && m_bInSortOrder && m_nSortField == keys[0] &&
        m_nSortDirection == direction)
        return;
    m_nSortField = keys[0];
    m_nSortDirection = direction;
    // Only a sort of the whole set leaves it in the remembered order.
    m_bInSortOrder = whole;
    if (from >= to)
        return;
    char** first = m_records.data() + from;
    const size_t n = (size_t)(to - from + 1);
    if (nKeys == 1)
    {
        const tagFIELDINFO& f = m_fields[(size_t)keys[0]];
        switch (f.cType)
        {
        case 'I':
            SortPointers(first, n, LessI{f.nOffset, direction});
            break;
        case 'R':
            SortPointers(first, n, LessR{f.nOffset, f.nDecimals, direction});
            break;
        default:
            SortPointers(first, n, LessC{f.nOffset, (size_t)f.nWidth, direction});
            break;
        }
        return;
    }
    std::vector<const tagFIELDINFO*> fields;
    try
    {
        for (int i = 0; i < nKeys; ++i)
            fields.push_back(&m_fields[(size_t)keys[i]]);
    }
    catch (const std::exception&)
    {
        return;
    }
    SortPointers(first, n, LessMulti{fields.data(), (int)fields.size(), direction});
}

void CMemRecord::Sort(int column, bool ascending, int from, int to)
{
    ExclusiveHold hold(*this);
    if (!VALID_COLUMN(column) || m_nCount < 2)
        return;
    SortUnlocked(&column, 1, ascending ? 1 : -1, from, to);
}

void CMemRecord::Sort(const char* name, bool ascending, int from, int to)
{
    ExclusiveHold hold(*this);
    Sort(FindIndex(name), ascending, from, to);
}

void CMemRecord::Sort(int* columns, int n, bool ascending, int from, int to)
{
    ExclusiveHold hold(*this);
    if (m_nCount < 2 || m_fields.empty() || !columns || n < 1)
        return;
    std::vector<int> keys;
    try
    {
        for (int i = 0; i < n; ++i)
            if (VALID_COLUMN(columns[i]))
                keys.push_back(columns[i]);
    }
    catch (const std::exception&)
    {
        return;
    }
    if (keys.empty())
        return;
    SortUnlocked(keys.data(), (int)keys.size(), ascending ? 1 : -1, from, to);
}

int CMemRecord::LocateUnlocked(int column, const char* text, int from, int to)
{
    const int count = m_nCount;
    if (!VALID_COLUMN(column) || count <= 0)
        return -1;
    if (from < 0 || from >= count)
        from = 0;
    if (to < 0 || to >= count)
        to = count - 1;
    const tagFIELDINFO& f = m_fields[(size_t)column];
    const SearchKey key = MakeSearchKey(f, text);
    if (f.cType != 'I' && f.cType != 'R')
        return LocateText(f, key.text, from, to);
    for (int i = from; i <= to; ++i)
        if (CompareWithKey(f, m_records[(size_t)i], key) == 0)
            return i;
    return -1;
}

// Locate on a C field: the field's text (at most width bytes) equals the
// whole text exactly when the text is no longer than the width, the field
// holds its bytes, and the field ends right after them (its NUL, or the
// width). The text is measured once. Where eight bytes can be read from the
// field's start without leaving the record, records are tested by whole
// eight-byte words that take the terminator in too: one masked word for a
// text of up to seven characters, the first and the last word of the
// deciding bytes for a longer one (the last word tells apart texts that
// share a long beginning), and the bytes between them only after both
// words matched.
int CMemRecord::LocateText(const tagFIELDINFO& f, const char* text, int from, int to)
{
    const size_t width = (size_t)f.nWidth;
    const size_t len = strnlen(text, width + 1);
    if (len > width)
        return -1;
    const size_t off = (size_t)f.nOffset;
    char* const* records = m_records.data();
    // The deciding bytes: the text's, and its terminator when the text ends
    // inside the width. They all lie inside the field.
    const size_t decisive = len < width ? len + 1 : len;
    if (off + 8 <= (size_t)m_nRecordSize.load(std::memory_order_relaxed))
    {
        // The text with its terminator, padded with zeros.
        unsigned char keyBytes[24] = {};
        const size_t shown = decisive <= 8 ? decisive : 8;
        if (decisive <= 8)
        {
            memcpy(keyBytes, text, len);
            unsigned char maskBytes[8] = {};
            memset(maskBytes, 0xFF, shown);
            uint64_t key, mask;
            memcpy(&key, keyBytes, 8);
            memcpy(&mask, maskBytes, 8);
            for (int i = from; i <= to; ++i)
            {
                uint64_t v;
                memcpy(&v, records[i] + off, 8);
                if ((v & mask) == key)
                    return i;
            }
            return -1;
        }
        uint64_t head, tail;
        memcpy(&head, text, 8);
        // The last eight deciding bytes: the text's tail, then its
        // terminator when it counts.
        unsigned char tailBytes[8];
        memcpy(tailBytes, text + decisive - 8, len - (decisive - 8));
        if (decisive > len)
            tailBytes[7] = 0;
        memcpy(&tail, tailBytes, 8);
        const size_t last = decisive - 8;
        const size_t middle = decisive > 16 ? decisive - 16 : 0;
        for (int i = from; i <= to; ++i)
        {
            const char* a = records[i] + off;
            uint64_t v, w;
            memcpy(&w, a + last, 8);
            memcpy(&v, a, 8);
            if (w == tail && v == head && (middle == 0 || memcmp(a + 8, text + 8, middle) == 0))
                return i;
        }
        return -1;
    }
    for (int i = from; i <= to; ++i)
    {
        const char* a = records[i] + off;
        if ((len == width || a[len] == 0) && memcmp(a, text, len) == 0)
            return i;
    }
    return -1;
}

int CMemRecord::Locate(int column, const char* text, int from, int to)
{
    SharedHold hold(*this);
    return LocateUnlocked(column, text, from, to);
}

int CMemRecord::Locate(const char* name, const char* text, int from, int to)
{
    SharedHold hold(*this);
    return LocateUnlocked(FindIndex(name), text, from, to);
}

int CMemRecord::QuickFind(const char* text)
{
    SharedHold hold(*this);
    return QuickFindUnlocked(text);
}

int CMemRecord::QuickFindUnlocked(const char* text)
{
    const int count = m_nCount;
    if (count <= 0 || !VALID_COLUMN(m_nSortField))
        return -1;
    // Changed since the sort: the order a binary search needs may be gone,
    // so look linearly (the first equal record, as the search would give).
    if (!m_bInSortOrder)
        return LocateUnlocked(m_nSortField, text, 0, count - 1);
    const tagFIELDINFO& f = m_fields[(size_t)m_nSortField];
    const SearchKey key = MakeSearchKey(f, text);
    const int dir = m_nSortDirection;
    // Lower bound: the first record r for which dir * compare(r, text) < 0
    // does not hold.
    size_t lo = 0, n = (size_t)count;
    while (n > 0)
    {
        const size_t half = n / 2;
        if (dir * CompareWithKey(f, m_records[lo + half], key) < 0)
        {
            lo += half + 1;
            n -= half + 1;
        }
        else
            n = half;
    }
    if (lo < (size_t)count && CompareWithKey(f, m_records[lo], key) == 0)
        return (int)lo;
    return -1;
}

int CMemRecord::Find(int column, const char* text)
{
    SharedHold hold(*this);
    if (m_nCount <= 0 || !VALID_COLUMN(column))
        return -1;
    if (column == m_nSortField)
        return QuickFindUnlocked(text);
    return LocateUnlocked(column, text, 0, m_nCount - 1);
}

int CMemRecord::RecordLocate(CMemRecord* target, int n, int* columns, int position)
{
    if (!target)
        return -1;
    SharedHold tgt(*target);
    SharedHold hold(*this);
    const char* rec = RecordAt(position);
    if (!rec || target->m_fields.empty())
        return -1;
    const int count = target->m_nCount;
    if (n < 1 || !columns)
        return count > 0 ? 0 : -1;
    // The target's descriptors read both records (the sets share a layout);
    // a column whose value would lie beyond this set's record is ignored,
    // so a mismatched layout cannot read past the record.
    std::vector<const tagFIELDINFO*> keys;
    try
    {
        for (int i = 0; i < n; ++i)
        {
            const int c = columns[i];
            if (c < 0 || (size_t)c >= target->m_fields.size())
                continue;
            const tagFIELDINFO& f = target->m_fields[(size_t)c];
            const int bytes = f.cType == 'I' ? 4 : (f.cType == 'R' ? 8 : f.nWidth + 1);
            if (f.nOffset + bytes <= m_nRecordSize)
                keys.push_back(&f);
        }
    }
    catch (const std::exception&)
    {
        return -1;
    }
    for (int r = 0; r < count; ++r)
    {
        const char* t = target->m_records[(size_t)r];
        bool match = true;
        for (const tagFIELDINFO* f : keys)
            if (CompareField(*f, rec, t) != 0)
            {
                match = false;
                break;
            }
        if (match)
            return r;
    }
    return -1;
}

void CMemRecord::GroupFromUnlocked(CMemRecord* source, int n, const int* keyColumns)
{
    // Called with source held shared and this set exclusive.
    EmptyUnlocked();
    if (source->m_fields.empty())
        return;
    m_fields = source->m_fields; // may throw: the caller catches
    m_nRecordSize = source->m_nRecordSize.load();
    m_nFieldCount = source->m_nFieldCount.load();
    const size_t nf = m_fields.size();
    std::vector<char> isKey(nf, 0);
    std::vector<const tagFIELDINFO*> keys;
    if (keyColumns)
        for (int i = 0; i < n; ++i)
        {
            const int c = keyColumns[i];
            if (c >= 0 && (size_t)c < nf && !isKey[(size_t)c])
            {
                isKey[(size_t)c] = 1;
                keys.push_back(&m_fields[(size_t)c]);
            }
        }
    const int count = source->m_nCount;
    for (int s = 0; s < count; ++s)
    {
        const char* src = source->m_records[(size_t)s];
        int group = -1;
        const int groups = m_nCount;
        for (int g = 0; g < groups && group < 0; ++g)
        {
            bool match = true;
            for (const tagFIELDINFO* f : keys)
                if (CompareField(*f, src, m_records[(size_t)g]) != 0)
                {
                    match = false;
                    break;
                }
            if (match)
                group = g;
        }
        if (group < 0)
        {
            AppendUnlocked(src, true);
            continue;
        }
        char* rec = m_records[(size_t)group];
        for (size_t c = 0; c < nf; ++c)
        {
            if (isKey[c])
                continue;
            const tagFIELDINFO& f = m_fields[c];
            const char* sv = src + f.nOffset;
            const char* gv = rec + f.nOffset;
            if (f.cType == 'I')
                // Summed wide and saturated: a total never wraps to the
                // other sign.
                SetLongUnlocked((int)c, numtext::SaturateLong((long long)ReadI(gv) + ReadI(sv)),
                                rec);
            else if (f.cType == 'R')
                SetDoubleUnlocked((int)c, ReadR(gv) + ReadR(sv), rec);
        }
    }
}

void CMemRecord::GroupFrom(CMemRecord* source, int n, int* keyColumns)
{
    if (!source)
        return;
    if (source == this)
    {
        // Grouping a set into itself groups a snapshot of it.
        try
        {
            CMemRecord snapshot(*this);
            ExclusiveHold hold(*this);
            GroupFromUnlocked(&snapshot, n, keyColumns);
        }
        catch (const std::exception&)
        {
        }
        return;
    }
    SharedHold src(*source);
    ExclusiveHold hold(*this);
    try
    {
        GroupFromUnlocked(source, n, keyColumns);
    }
    catch (const std::exception&)
    {
        // Memory ran short: what was grouped so far stays.
    }
}

void CMemRecord::GroupFrom(CMemRecord* source, int keyColumn)
{
    GroupFrom(source, 1, &keyColumn);
}

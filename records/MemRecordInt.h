// Internal helpers of CMemRecord: reading and writing values inside record
// images, and the field comparisons of sorting and searching.
#pragma once

#include <cstring>

#include "platform/core/WinTypes.h"
#include "records/MemRecord.h"

namespace memrecord
{
// Holds a set's lock, shared or exclusive, for one operation.
class SharedHold
{
public:
    explicit SharedHold(CMemRecord& r) : m_r(r) { m_r.acquireLockShared(); }
    ~SharedHold() { m_r.releaseLockShared(); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

private:
    CMemRecord& m_r;
};

class ExclusiveHold
{
public:
    explicit ExclusiveHold(CMemRecord& r) : m_r(r) { m_r.acquireLockExclusive(); }
    ~ExclusiveHold() { m_r.releaseLockExclusive(); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    CMemRecord& m_r;
};

// Values are read and written with memcpy: an R value lies on a 4-byte
// boundary only, and an image given by a caller may have any alignment.
inline DWORD ReadStyle(const char* rec)
{
    DWORD v;
    memcpy(&v, rec, sizeof v);
    return v;
}
inline void WriteStyle(char* rec, DWORD v)
{
    memcpy(rec, &v, sizeof v);
}
inline LONG ReadI(const char* p)
{
    LONG v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void WriteI(char* p, LONG v)
{
    memcpy(p, &v, sizeof v);
}
inline double ReadR(const char* p)
{
    double v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void WriteR(char* p, double v)
{
    memcpy(p, &v, sizeof v);
}

// 10 to the power of 0..16: the scale of an R field's comparison.
extern const double kPow10[17];

// Two reals compare equal when they agree at the field's decimals: the
// scaled difference rounds (halves away from zero) to 0. NaN sorts after
// every number and equals NaN, so a stray NaN cannot disturb the order of
// the rest. Results are -1, 0 or +1.
inline int CompareReal(double a, double b, int decimals)
{
    const bool na = a != a, nb = b != b;
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    const double s = (a - b) * kPow10[decimals];
    if (s >= 0.5)
        return 1;
    if (s <= -0.5)
        return -1;
    return 0; // also inf - inf
}

inline int CompareLong(LONG a, LONG b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Unsigned byte comparison of two texts, each read at most width bytes.
inline int CompareText(const char* a, const char* b, size_t width)
{
    const int c = strncmp(a, b, width);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A field of one record against another record's same field.
inline int CompareField(const tagFIELDINFO& f, const char* ra, const char* rb)
{
    const char* a = ra + f.nOffset;
    const char* b = rb + f.nOffset;
    switch (f.cType)
    {
    case 'I':
        return CompareLong(ReadI(a), ReadI(b));
    case 'R':
        return CompareReal(ReadR(a), ReadR(b), f.nDecimals);
    default:
        return CompareText(a, b, (size_t)f.nWidth);
    }
}

// A search text, parsed once for the field it is compared with.
struct SearchKey
{
    LONG i = 0;
    double d = 0.0;
    const char* text = "";
};

SearchKey MakeSearchKey(const tagFIELDINFO& f, const char* text);

// The record's field (left) against the search key; -1, 0 or +1. A C field
// equals the text only when the whole text matches.
int CompareWithKey(const tagFIELDINFO& f, const char* rec, const SearchKey& key);
} // namespace memrecord

// kdata_t, the chart library's bar record (132 bytes, 4-byte packing, as
// the library's callers fill it), and CKData, a list of bars handed to the
// K-line view.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/harnbel/HarnbelExport.h"

#pragma pack(push, 4)
struct kdata_t
{
    char szMarket[4];   // market tag, not NUL-terminated ("ZQVN")
    char szCode[20];    // product code, NUL-terminated
    int nDate;          // YYYYMMDD
    int nTime;          // the first member of a CStdTime (HHMMSS)
    double dOpen;
    double dHigh;
    double dLow;
    double dClose;
    double dPreClose;   // previous close
    double dVolume;
    double dAmount;
    double dReserved;
    double dExtra1;
    double dUpperLimit;
    double dLowerLimit;
    double dExtra2;
    int nReserved;
};
#pragma pack(pop)

static_assert(sizeof(kdata_t) == 132, "the bar record is 132 bytes");
static_assert(offsetof(kdata_t, szCode) == 4 && offsetof(kdata_t, nDate) == 24 && offsetof(kdata_t, nTime) == 28);
static_assert(offsetof(kdata_t, dOpen) == 32 && offsetof(kdata_t, dPreClose) == 64 &&
              offsetof(kdata_t, dVolume) == 72 && offsetof(kdata_t, dAmount) == 80);
static_assert(offsetof(kdata_t, dExtra1) == 96 && offsetof(kdata_t, dUpperLimit) == 104 &&
              offsetof(kdata_t, dLowerLimit) == 112 && offsetof(kdata_t, dExtra2) == 120 &&
              offsetof(kdata_t, nReserved) == 128);

class HARNBEL_API CKData
{
public:
    CKData();
    virtual ~CKData();
    // Appends a bar; answers the number of bars held.
    int Add(kdata_t bar);
    int GetSize() const;
    void Clear();
    // The bar at i (0 <= i < GetSize()), or null.
    const kdata_t* GetAt(int i) const;

private:
    std::vector<kdata_t> m_bars;
};

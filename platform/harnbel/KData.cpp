// CKData: a plain list of bars.
#include "platform/harnbel/KData.h"

// Keeps bars in the order they were added.
CKData::CKData() = default;
CKData::~CKData() = default;

int CKData::Add(kdata_t bar)
{
    m_bars.push_back(bar);
    return (int)m_bars.size();
}

int CKData::GetSize() const { return (int)m_bars.size(); }

void CKData::Clear() { m_bars.clear(); }

const kdata_t* CKData::GetAt(int i) const
{
    // The pointer is into the vector; Add or Clear may invalidate it.
    return i >= 0 && i < (int)m_bars.size() ? &m_bars[(size_t)i] : nullptr;
}

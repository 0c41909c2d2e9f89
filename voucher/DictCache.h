// Dictionary tables fetched from the server on first use (function 101009)
// and kept for the rest of the process, with lookups by key; and the
// server's date and time (function 101002), advanced with the tick counter
// so that "today" is the server's day, not the local clock's.
#pragma once

#include <map>
#include <string>

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CStdFixComm;
}
class CReportRecordSet;

class CDictCache
{
public:
    typedef DWORD (*TICKSOURCE)();

    CDictCache();
    virtual ~CDictCache();
    CDictCache(const CDictCache&) = delete;
    CDictCache& operator=(const CDictCache&) = delete;

    // Where requests go from now on; never owned.
    void SetConnection(OrloComm::CStdFixComm* comm) { m_pComm = comm; }
    OrloComm::CStdFixComm* GetConnection() const { return m_pComm; }
    // The millisecond tick the server time advances with (tests give their
    // own); null restores the system's.
    void SetTickSource(TICKSOURCE source);

    // The result field of the row whose key field holds key; the key itself
    // when the table or the row is missing.
    CString Lookup(const char* table, const char* keyField, const char* key, const char* resultField);
    // The result field of the row holding both values; empty when missing.
    // In "tXTDM" a bit-set category collects the texts of every code that
    // shares a bit with value 2.
    CString LookupPair(const char* table, const char* field1, const char* value1, const char* field2,
                       const char* value2, const char* resultField);
    // The result field of a code of a category (by the combined key
    // "FLDMBM"); empty when missing.
    CString LookupCode(const char* table, const char* categoryField, const char* category,
                       const char* codeField, LONG code, const char* resultField);
    // True when the "tXTDM" row of the category says its codes are bits.
    BOOL IsBitSetCategory(const char* category);
    // Fetches the table into the cache: negative on failure (the table is
    // then not kept), else the number of answer records.
    LONG LoadTable(const char* name);
    // The server's time now, as seconds since 1970; the local clock's when
    // the server's cannot be had.
    LONG GetServerTime();

    // The cached table, or null (no fetch).
    CReportRecordSet* FindTable(const char* name) const;
    LONG GetServerDate() const { return m_nServerDate; }

private:
    // The table, fetched when it is not cached yet; null when that fails.
    CReportRecordSet* GetTable(const char* name);
    LONG FetchTable(const char* name, CReportRecordSet* set);
    CString CollectBits(CReportRecordSet* set, const char* category, LONG bits, const char* codeField,
                        const char* resultField);
    DWORD Tick() const { return m_pfnTick(); }

    std::map<std::string, CReportRecordSet*> m_tables;
    OrloComm::CStdFixComm* m_pComm = nullptr;
    LONG m_nServerDate = 0;
    CString m_strServerTime;
    DWORD m_dwFetchTick = 0;
    TICKSOURCE m_pfnTick;
};

// "%020s" as the dictionary keys mean it: the text right-aligned in 20
// characters and padded with '0' (a longer text is left as it is).
CString ZeroPad20(const char* text);

/*
 * Keeps server tables in memory and answers lookups from them, and works out the server's present
 * time. A lookup goes through GetTable, which returns the cached table or has LoadTable create,
 * fill and store it. FetchTable takes the layout from the first answer record and rows from the
 * later ones, trims the text cells and sorts, and the lookups by key build on that order and
 * trimming. The cache owns its tables, so a pointer to one is good only until that name is loaded
 * again or the cache is destroyed.
 */
#include "voucher/DictCache.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "platform/core/NumParse.h"
#include "platform/core/Sync.h"
#include "voucher/ReportRecordSet.h"

using OrloComm::CFixCall;

namespace
{
DWORD SystemTick()
{
    return GetTickCount();
}

CString TrimmedRight(const char* text)
{
    CString s(text ? text : "");
    s.TrimRight();
    return s;
}

CString Trimmed(const char* text)
{
    CString s(text ? text : "");
    s.Trim();
    return s;
}

// The result field's text of a row: an integer field as its number, any
// other type as its text.
CString ResultText(CReportRecordSet* set, LONG field, LONG row)
{
    if (set->GetFieldType(field) == 'I')
    {
        CString s;
        s.Format("%d", (int)set->GetLong(field, row));
        return s;
    }
    return set->GetText(field, row);
}
} // namespace

CString ZeroPad20(const char* text)
{
    CString s(text ? text : "");
    if (s.GetLength() >= 20)
        return s;
    // "7" becomes nineteen zeros and a 7. Equal width makes numbers sort as text in numeric order.
    return CString('0', 20 - s.GetLength()) + s;
}

CDictCache::CDictCache() : m_pfnTick(SystemTick) {}

CDictCache::~CDictCache()
{
    for (auto& entry : m_tables)
        delete entry.second;
    m_tables.clear();
}

void CDictCache::SetTickSource(TICKSOURCE source)
{
    m_pfnTick = source ? source : SystemTick;
}

CReportRecordSet* CDictCache::FindTable(const char* name) const
{
    auto it = m_tables.find(name ? name : "");
    return it == m_tables.end() ? nullptr : it->second;
}

CReportRecordSet* CDictCache::GetTable(const char* name)
{
    CReportRecordSet* set = FindTable(name);
    if (set)
        return set;
    // A failed load is not remembered, so the next lookup of that name asks the server again.
    if (LoadTable(name) < 0)
        return nullptr;
    return FindTable(name);
}

LONG CDictCache::LoadTable(const char* name)
{
    std::string key(name ? name : "");
    auto* set = new CReportRecordSet;
    // A reload replaces what was cached under the name.
    auto it = m_tables.find(key);
    // The old table goes before the fetch starts, so a failed reload leaves nothing cached under
    // the name. Pointers obtained earlier are dead from here on.
    if (it != m_tables.end())
        delete it->second;
    m_tables[key] = set;
    LONG result = FetchTable(key.c_str(), set);
    if (result < 0)
    {
        // The entry must leave the map before the set is deleted, or a later lookup or the
        // destructor would use a freed table.
        m_tables.erase(key);
        delete set;
    }
    return result;
}

LONG CDictCache::FetchTable(const char* name, CReportRecordSet* set)
{
    if (!m_pComm)
        return -1;
    CFixCall* call = m_pComm->NewRequest();
    if (!call)
        return -1;
    call->SetFunction(101009);
    call->SetString(566, name);
    call->SetLong(988, 0);
    call->SetLong(755, 0);
    if (strcmp(name, "tZQDM") == 0)
        call->SetLong(9020, 1);

    LONG records = 0;
    LONG sortField = 0;
    bool haveFirst = false;
    bool defined = false;
    std::vector<LONG> textFields;
    for (BOOL more = call->SendAndGetNext(); more; more = call->SendAndGetNext())
    {
        // The first record carries the layout and the sort field, not a row. If the layout is
        // blank or cannot be defined, later records are counted but not stored.
        if (records == 0)
        {
            haveFirst = true;
            CString layout = call->GetString(1815);
            sortField = call->HasField(9109) ? call->GetLong(9109) : 0;
            if (!Trimmed(layout).IsEmpty())
            {
                set->Clear();
                defined = set->Define(layout) != FALSE;
                for (LONG f = 0; defined && f < set->GetFieldCount(); ++f)
                    if (set->GetFieldType(f) == 'C')
                        textFields.push_back(f);
            }
        }
        else if (defined)
        {
            int length = 0;
            const char* raw = call->GetRaw(-1, &length);
            // A row image shorter than the row is padded with zeros rather
            // than read past its end.
            set->AppendRow(raw, raw ? length : 0);
            // Cells lose their trailing blanks before the sort, so that they match the
            // right-trimmed keys that the lookups search with.
            for (LONG f : textFields)
            {
                CString text = set->GetText(f);
                text.TrimRight();
                set->SetText(f, text);
            }
        }
        ++records;
    }
    // Sorting waits until the rows are all in; a negative sort field leaves them in order of
    // arrival.
    if (haveFirst && defined && sortField >= 0)
        set->Sort(sortField, TRUE);
    LONG code = call->GetReturnCode();
    call->Release();
    // The count includes the layout record: a layout and three rows give 4. An answer without
    // records and without an error gives 0, and the empty table stays cached.
    return code < 0 ? code : records;
}

CString CDictCache::Lookup(const char* table, const char* keyField, const char* key, const char* resultField)
{
    // result starts as the key, which is both the fallback answer and the text that the row scan
    // below compares with.
    CString result(key ? key : "");
    CReportRecordSet* set = GetTable(table);
    if (!set)
        return result;
    const LONG keyIndex = set->FindField(keyField);
    const LONG resultIndex = set->FindField(resultField);
    // When the key field is the one the table is sorted by, the table's own search is used, by
    // text or by number according to the field type; otherwise the rows are scanned.
    if (keyIndex >= 0 && keyIndex == set->GetSortField())
    {
        CString trimmed = TrimmedRight(key);
        LONG row = set->GetFieldType(keyIndex) == 'C' ? set->FindText(keyIndex, trimmed)
                                                      : set->FindNumber(keyIndex, DecimalAtol(trimmed));
        // A found row with an unknown result field gives an empty text here, not the key.
        if (row >= 0)
            result = resultIndex >= 0 ? set->GetText(resultIndex, row) : CString();
        return result;
    }
    if (resultIndex < 0 || set->GetRowCount() <= 0)
        return result;
    for (LONG row = 0; row < set->GetRowCount(); ++row)
    {
        if (TrimmedRight(set->GetText(keyIndex, row)) == result)
            return ResultText(set, resultIndex, row);
    }
    return result;
}

CString CDictCache::LookupPair(const char* table, const char* field1, const char* value1, const char* field2,
                               const char* value2, const char* resultField)
{
    CReportRecordSet* set = GetTable(table);
    if (!set)
        return CString();
    const LONG resultIndex = set->FindField(resultField);
    if (strcmp(table, "tXTDM") == 0)
    {
        // For a bit-set category, value 2 is a mask and may match several rows, so one combined
        // key cannot find them.
        if (IsBitSetCategory(value1))
            return CollectBits(set, value1, DecimalAtol(value2), field2, resultField);
        // The combined key is the category followed by the code padded to 20 characters: "AB" and
        // "7" give "AB", nineteen zeros and "7".
        CString key = TrimmedRight(value1) + ZeroPad20(Trimmed(value2));
        key.TrimRight();
        LONG row = set->FindText(set->FindField("FLDMBM"), key);
        return row >= 0 ? set->GetText(resultIndex, row) : CString();
    }
    if (strcmp(table, "tKHQZ") == 0)
    {
        // Branch and group are joined without padding, and this one key is searched in "YYBKHQZ";
        // the field names passed by the caller are not used here.
        CString key = TrimmedRight(value1) + TrimmedRight(value2);
        LONG row = set->FindText(set->FindField("YYBKHQZ"), key);
        return row >= 0 ? set->GetText(resultIndex, row) : CString();
    }
    if (resultIndex < 0 || set->GetRowCount() <= 0)
        return CString();
    const LONG f1 = set->FindField(field1), f2 = set->FindField(field2);
    for (LONG row = 0; row < set->GetRowCount(); ++row)
    {
        // Only the cells are trimmed, so the values passed in must come without trailing blanks.
        // The first row that matches both wins.
        if (TrimmedRight(set->GetText(f1, row)) == CString(value1 ? value1 : "") &&
            TrimmedRight(set->GetText(f2, row)) == CString(value2 ? value2 : ""))
            return ResultText(set, resultIndex, row);
    }
    return CString();
}

CString CDictCache::LookupCode(const char* table, const char* categoryField, const char* category,
                               const char* codeField, LONG code, const char* resultField)
{
    (void)categoryField; // the combined key names the category itself
    CReportRecordSet* set = GetTable(table);
    if (!set)
        return CString();
    const LONG resultIndex = set->FindField(resultField);
    if (resultIndex < 0)
        return CString();
    // The table name is tested first, so a lookup in another table does not cause "tXTDM" to be
    // fetched.
    if (strcmp(table, "tXTDM") != 0 || !IsBitSetCategory(category))
    {
        CString number;
        // This must give the same 20 characters as ZeroPad20 does in LookupPair, since both search
        // the same key field.
        number.Format("%020d", (int)code);
        CString key = TrimmedRight(category) + number;
        key.TrimRight();
        LONG row = set->FindText(set->FindField("FLDMBM"), key);
        return row >= 0 ? set->GetText(resultIndex, row) : CString();
    }
    return CollectBits(set, category, code, codeField, resultField);
}

CString CDictCache::CollectBits(CReportRecordSet* set, const char* category, LONG bits, const char* codeField,
                                const char* resultField)
{
    CString result;
    const LONG fldm = set->FindField("FLDM");
    const LONG codeIndex = set->FindField(codeField);
    const LONG resultIndex = set->FindField(resultField);
    const CString cat(category ? category : "");
    // The search may land on any row of the category, so the loop below walks outward from it in
    // both directions. This relies on the rows of one category lying next to each other.
    LONG row = set->FindText(fldm, cat);
    if (row < 0)
        return result;
    if (set->GetLong(codeIndex, row) & bits)
        result = set->GetText(resultIndex, row);
    const LONG rows = set->GetRowCount();
    for (LONG step = 1; step < rows; ++step)
    {
        bool lowerDone = true, upperDone = true;
        LONG lower = row - step, upper = row + step;
        if (lower >= 0 && set->GetText(fldm, lower) == cat)
        {
            lowerDone = false;
            if (set->GetLong(codeIndex, lower) & bits)
            {
                CString text = set->GetText(resultIndex, lower);
                // Texts from lower rows go in front and those from upper rows behind, which keeps
                // table order wherever the walk began. With codes 1, 2, 4, texts A, B, C and bits
                // 5, a start at code 2 adds nothing, then A in front, then C behind: "A,C".
                result = result.IsEmpty() ? text : text + "," + result;
            }
        }
        if (upper < rows && set->GetText(fldm, upper) == cat)
        {
            upperDone = false;
            if (set->GetLong(codeIndex, upper) & bits)
            {
                CString text = set->GetText(resultIndex, upper);
                result = result.IsEmpty() ? text : result + "," + text;
            }
        }
        // Both neighbours at this distance are outside the category or the table, so its rows are
        // used up.
        if (lowerDone && upperDone)
            break;
    }
    return result;
}

BOOL CDictCache::IsBitSetCategory(const char* category)
{
    CReportRecordSet* set = GetTable("tXTDM");
    if (!set)
        return FALSE;
    LONG row = set->FindText(set->FindField("FLDM"), category ? category : "");
    // An unknown category counts as not bit-set, so its codes are then looked up by the combined
    // key.
    return row >= 0 && set->GetLong(set->FindField("DZXXBZ"), row) != 0;
}

LONG CDictCache::GetServerTime()
{
    // The server is asked when there is no usable date or time yet, or when the tick is below the
    // one stored, which means the counter has wrapped. If that request fails, the old values stay
    // in use.
    if (m_nServerDate < 20000101 || Tick() < m_dwFetchTick || m_strServerTime.IsEmpty())
    {
        if (m_pComm)
        {
            CFixCall* call = m_pComm->NewRequest();
            if (call)
            {
                call->SetFunction(101002);
                if (call->SendAndGetNext())
                {
                    m_nServerDate = call->GetLong(578);
                    m_strServerTime = call->GetString(1219);
                    // The tick is taken after the answer has arrived and belongs to the date and
                    // time stored with it; the three must change together.
                    m_dwFetchTick = Tick();
                }
                call->Release();
            }
        }
    }
    if (m_nServerDate < 20000101 || m_strServerTime.IsEmpty())
        return (LONG)time(nullptr);

    // The parts between ':'; a last part counts only when it is not empty.
    std::vector<std::string> parts;
    {
        std::string text(m_strServerTime.GetString());
        size_t start = 0;
        for (;;)
        {
            size_t colon = text.find(':', start);
            if (colon == std::string::npos)
            {
                if (start < text.size())
                    parts.push_back(text.substr(start));
                break;
            }
            parts.push_back(text.substr(start, colon - start));
            start = colon + 1;
        }
    }
    int hour = 0, minute = 0, second = 0;
    // With fewer than three parts the time stays at midnight: "9:30:" gives only two, because its
    // empty last part is not counted.
    if (parts.size() >= 3)
    {
        hour = (int)DecimalAtol(parts[0].c_str());
        minute = (int)DecimalAtol(parts[1].c_str());
        second = (int)DecimalAtol(parts[2].c_str());
    }
    struct tm local = {};
    // The date is one number, year, month and day in decimal digits: 20000101 gives year 100
    // (counted from 1900), month 0 (January) and day 1.
    local.tm_year = m_nServerDate / 10000 - 1900;
    local.tm_mon = (m_nServerDate / 100) % 100 - 1;
    local.tm_mday = m_nServerDate % 100;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies; the server's clock reading is taken
    // as being in this machine's time zone.
    local.tm_isdst = -1;
    time_t base = mktime(&local);
    DWORD elapsed = Tick() - m_dwFetchTick; // unsigned: one wrap counts right
    // Whole seconds only: 90500 ms since the fetch add 90.
    return (LONG)(base + (time_t)(elapsed / 1000));
}

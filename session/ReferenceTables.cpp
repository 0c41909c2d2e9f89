/*
 * Fills the program-wide record tables from server answers and turns codes into display texts.
 * LoadReferenceData gives each table its field layout before loading rows into it, one blocking
 * request after another. Answers to 101009 carry a list of field names in their first row and
 * joined values in the rows after it, which AppendDictRow matches by name; answers to 106008 and
 * 106009 are copied field by field through LoadRows. The text getters then search those tables, so
 * before the load they mostly hand back the code they were given. System messages take a separate
 * path: they are built locally and announced to the main window.
 */
#include "session/ReferenceTables.h"

#include <cstring>
#include <ctime>

#include "comm/StdFixComm.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/SystemParams.h"

CFixRecord g_recDict;
CFixRecord g_recBusinessSubjects;
CFixRecord g_recOrderCategories;
CFixRecord g_recProductCategories;
CFixRecord g_recCurrencies;
CFixRecord g_recTradeSessions;
CFixRecord g_recCustomerLimits;
CFixRecord g_recCategoryRules;
CFixRecord g_recInstitutions;
CFixRecord g_recBankParams;
CFixRecord g_recSysMessages;

namespace
{
// In the layouts loaded through LoadDict, AppendDictRow compares the second column with the names
// the server sends, so a renamed entry would stay unfilled. The entry with tag 0 closes a layout.
const tagFIXHEADERINFO kDict[] = {
    {566, "FLDM", "C32", 0}, {898, "BM", "C8", 0}, {899, "BMSM", "C64", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kBusinessSubjects[] = {
    {694, "YWKM", "C8", 0}, {696, "YWKMMC", "C30", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kOrderCategories[] = {
    {683, "WTLB", "N4", 0}, {3053, "WTLBMC", "C16", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kProductCategories[] = {
    {599, "JYS", "C6", 0}, {2008, "GQLB", "C8", 0}, {2009, "GQLBMC", "C16", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kCurrencies[] = {
    {511, "BZ", "C4", 0}, {514, "BZMC", "C8", 0}, {922, "BH", "N1", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kTradeSessions[] = {
    {2017, "SDLX", "N4", 0},  {9025, "CPSET", "N4", 0}, {9099, "KSSJ", "C8", 0},
    {9100, "JSSJ", "C8", 0},  {3024, "BJFD", "R9.3", 0}, {1094, "JYDX", "N1", 0},
    {2005, "WTLBFW", "C64", 0}, {0, "", "", 0}};
// This layout and kCategoryRules are filled by CopyRowTo, so no name list from the server is
// involved.
const tagFIXHEADERINFO kCustomerLimits[] = {
    {605, "KHH", "C16", 0},     {2007, "ZQDM", "C8", 0},   {1525, "RGRQ", "C8", 0},
    {1564, "RGSL", "C8", 0},    {1563, "RGJG", "R9.3", 0}, {1164, "JYXZ", "N1", 0},
    {2019, "ZDCGSL", "N1", 0},  {2013, "JMZDCGSL", "N1", 0}, {2021, "ZSQBJFD", "R13.5", 0},
    {2020, "ZSBJFD", "R13.5", 0}, {706, "ZGBJ", "R9.3", 0}, {703, "ZDBJ", "R9.3", 0},
    {618, "KSRQ", "C8", 0},     {590, "JSRQ", "C8", 0},    {0, "", "", 0}};
const tagFIXHEADERINFO kCategoryRules[] = {
    {2008, "GQLB", "C8", 0}, {1356, "TDJY", "N9", 0}, {1354, "JYJS", "N9", 0},
    {1532, "JYQX", "N9", 0}, {1355, "QTSX", "N9", 0}, {680, "WTFS", "N9", 0},
    {683, "WTLB", "N3", 0},  {0, "", "", 0}};
const tagFIXHEADERINFO kInstitutions[] = {
    {1257, "JGDM", "C8", 0}, {834, "JGMC", "C32", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kBankParams[] = {
    {692, "YHDM", "C8", 0},  {511, "BZ", "C4", 0},   {905, "ZJMMXY", "N1", 0},
    {907, "YHMMXY", "N1", 0}, {904, "ZQYW", "N1", 0}, {0, "", "", 0}};
// AddSystemMessage sets 797, 730, 1219, 1410, 590 and 9100; the other fields stay as Append leaves
// them.
const tagFIXHEADERINFO kSysMessages[] = {
    {1219, "时间", "C8", 0},  {730, "摘要", "C1024", 0}, {100, "color", "N1", 0},
    {3216, "image", "N1", 0}, {605, "KHH", "C16", 0},   {797, "LSH", "N1", 0},
    {1410, "FBRQ", "C10", 0}, {590, "JSRQ", "C10", 0},  {9100, "JSSJ", "C8", 0},
    {1080, "clbz", "N1", 0},  {9020, "FLAG", "N1", 0},  {0, "", "", 0}};

// The text getters below ask for these categories. One removed here would no longer be requested
// by LoadReferenceData, and its lookups would fall back to the code.
const char* const kDictCategories[] = {"CQ_JYSDLX", "CGJYLB", "CQ_WTLB", "CQ_GFXZ",
                                       "CQ_JYZT",   "CQ_SET", "CQ_CPTX"};

// A list item's name without its '[' suffix.
CString BareName(const CString& item)
{
    // "BMSM[x]" gives "BMSM"; a name without a bracket comes back whole.
    int cut = item.Find('[');
    return cut >= 0 ? item.Left(cut) : item;
}

// Nothing is reported to the caller: when the request fails, target simply gains no rows.
void LoadDict(OrloComm::CStdFixComm* comm, CFixRecord* target, const char* tableName,
              const char* filterField, const char* filterValue)
{
    if (!target)
        return;
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(101009);
    r->SetString(566, tableName);
    r->SetLong(1332, 1);
    if (filterValue && *filterValue)
    {
        r->SetString(1607, filterField);
        r->SetString(679, filterValue);
    }
    r->SendAndWait();
    // The first row names the fields; an error row there ends the load.
    if (r->NextRow() && r->GetLong(507) >= 0)
    {
        // Copied before NextRow leaves the heading row, because the data rows carry values only
        // and each is read against this one list.
        CString fields = r->GetString(1815);
        while (r->NextRow())
            AppendDictRow(target, r, fields);
    }
    CFixRequest::Release(r);
}

// Appends one record per data row of an answer, copied by identity.
void LoadRows(CFixRequest* r, CFixRecord* target)
{
    r->SendAndWait();
    while (r->NextRow())
    {
        // An error row is skipped here and the loop goes on, whereas in LoadDict an error in the
        // first row ends the load.
        if (r->GetLong(507) < 0)
            continue;
        int row = target->GetMemRecord()->Append(nullptr, true);
        // When no record can be added, loading stops and the rows copied so far stay in the table.
        if (row < 0)
            break;
        r->CopyRowTo(target, row);
    }
}

// The text of the first row matching the key, or "" when none.
CString Lookup(CFixRecord& table, const CFixFieldValue& key, UINT textId)
{
    // With duplicate keys the first matching row decides.
    int row = table.LocateEx({key});
    return row >= 0 ? table.Get(textId, row) : CString();
}
} // namespace

void LoadDictTable(OrloComm::CStdFixComm* comm, CFixRecord* target, const char* tableName,
                   const char* category)
{
    LoadDict(comm, target, tableName, "FLDM", category);
}

void LoadDictTableBy(OrloComm::CStdFixComm* comm, CFixRecord* target, const char* tableName,
                     const char* filterField, const char* filterValue)
{
    LoadDict(comm, target, tableName, filterField, filterValue);
}

// For each field of target the name list is searched, and the position of the name is also the
// position of its value. With the list "BM,BMSM[x]" and the values "1|Open", BMSM is found at
// position 1 and takes "Open".
BOOL AppendDictRow(CFixRecord* target, CFixRequest* request, const char* fieldList)
{
    if (!target || !request || request->GetLong(507) < 0)
        return FALSE;
    CStringArray names, values;
    SplitAtChar(fieldList, ',', names);
    // The whole value list: a long row must not lose its last fields.
    SplitAtChar(request->GetString(922), '|', values);
    // The record is added before any name is matched, so a row whose names all differ from the
    // layout still yields a record and TRUE.
    int row = target->GetMemRecord()->Append(nullptr, true);
    if (row < 0)
        return FALSE;
    CMemRecord* set = target->GetMemRecord();
    int n = set->GetFCount();
    for (int f = 0; f < n; ++f)
    {
        UINT id = target->GetIndexID(f);
        if ((int)id <= 0)
            break;
        char name[33] = {};
        set->GetFieldInfo(f, name, nullptr, nullptr, nullptr, nullptr);
        // Fields from "color" onward are never filled from the server, so a server-supplied field
        // must stand before it in the layout.
        if (strcmp(name, "color") == 0)
            break;
        for (int i = 0; i < names.GetSize(); ++i)
        {
            // An empty name ends the search: in "A,,B" the name B is never reached.
            if (names[i].IsEmpty())
                break;
            if (BareName(names[i]) == name)
            {
                // A row may carry fewer values than there are names; the field then keeps what
                // Append gave it.
                if (i < values.GetSize())
                    target->Set(id, (const char*)values[i], row);
                break;
            }
        }
    }
    return TRUE;
}

// The customer number must already be set when this runs, since the 106008 request is made for the
// current customer. Each step waits for its answer, so the caller is held until the last one is
// done.
void LoadReferenceData(OrloComm::CStdFixComm* comm)
{
    g_recDict.Create(kDict);
    // All categories share one table and are told apart by field 566, which is why
    // GetSystemDictText searches by category and code together.
    for (const char* category : kDictCategories)
        LoadDictTable(comm, &g_recDict, "tXTDM", category);
    g_recBusinessSubjects.Create(kBusinessSubjects);
    LoadDictTableBy(comm, &g_recBusinessSubjects, "tYWKM", "SJKM", "125");
    g_recOrderCategories.Create(kOrderCategories);
    LoadDictTable(comm, &g_recOrderCategories, "tCQ_WTLB", "");
    g_recProductCategories.Create(kProductCategories);
    LoadDictTable(comm, &g_recProductCategories, "tCQ_GQLB", "");
    g_recCurrencies.Create(kCurrencies);
    LoadDictTable(comm, &g_recCurrencies, "tBZ", "");
    g_recTradeSessions.Create(kTradeSessions);
    LoadDictTable(comm, &g_recTradeSessions, "tCQ_JYSDCS", "");

    g_recCustomerLimits.Create(kCustomerLimits);
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(106008);
    r->SetString(605, GetCurrentCustomerNo());
    LoadRows(r, &g_recCustomerLimits);
    CFixRequest::Release(r);

    g_recCategoryRules.Create(kCategoryRules);
    // The first request has been released, so the pointer is free to take a new one with none of
    // the earlier fields.
    r = CFixRequest::Create(comm);
    r->SetFunction(106009);
    LoadRows(r, &g_recCategoryRules);
    CFixRequest::Release(r);

    g_recInstitutions.Create(kInstitutions);
    LoadDictTable(comm, &g_recInstitutions, "tWBJGDM", "");
    g_recBankParams.Create(kBankParams);
    LoadDictTable(comm, &g_recBankParams, "tYZZZCS", "");

    LoadSystemParams(comm);
}

CString GetSystemDictText(const char* category, const char* code)
{
    CString text;
    if (category && code)
    {
        int row = g_recDict.LocateEx({{566, category}, {898, code}});
        if (row >= 0)
            text = g_recDict.Get(899, row);
    }
    // A row that exists but has a blank text is treated like a missing row, so the user sees the
    // code instead of nothing.
    return text.IsEmpty() ? CString(code) : text;
}

CString GetSessionTypeText(const char* code)
{
    return GetSystemDictText("CQ_JYSDLX", code);
}

CString GetTransferKindText(const char* code)
{
    return GetSystemDictText("CGJYLB", code);
}

namespace
{
CString DictOfNumber(const char* category, int code)
{
    // The number is written without padding: 7 is looked up as "7" and would not match a code
    // stored as "07".
    CString text;
    text.Format("%d", code);
    return GetSystemDictText(category, text);
}
} // namespace

CString GetShareNatureText(int code)
{
    return DictOfNumber("CQ_GFXZ", code);
}

CString GetTradeStatusText(int code)
{
    return DictOfNumber("CQ_JYZT", code);
}

CString GetProductSetText(int code)
{
    return DictOfNumber("CQ_SET", code);
}

CString GetOrderCategoryText(int category)
{
    // Field 683 is numeric in this table, so the key is passed as a number. The dictionary used as
    // the fallback keeps its codes as text, hence the conversion in DictOfNumber.
    CString text = Lookup(g_recOrderCategories, CFixFieldValue(683, (LONG)category), 3053);
    return text.IsEmpty() ? DictOfNumber("CQ_WTLB", category) : text;
}

namespace
{
CString CodeLookup(CFixRecord& table, UINT keyId, UINT textId, const char* code)
{
    // A null code gives an empty text, while an unknown code is returned as it stands.
    if (!code)
        return CString();
    CString text = Lookup(table, CFixFieldValue(keyId, code), textId);
    return text.IsEmpty() ? CString(code) : text;
}
} // namespace

CString GetCurrencyName(const char* code)
{
    return CodeLookup(g_recCurrencies, 511, 514, code);
}

CString GetInstitutionName(const char* code)
{
    return CodeLookup(g_recInstitutions, 1257, 834, code);
}

CString GetProductCategoryName(const char* code)
{
    return CodeLookup(g_recProductCategories, 2008, 2009, code);
}

CString GetBusinessSubjectName(const char* code)
{
    return CodeLookup(g_recBusinessSubjects, 694, 696, code);
}

// An unknown trait shows up as its own code. For "1,2" the loop builds "A,B," from the texts A and
// B, and the last comma is cut off at the end; "1,,2" yields only the text of 1.
CString GetProductTraitTexts(const char* codes)
{
    CStringArray items;
    SplitAtChar(codes, ',', items);
    CString text;
    for (int i = 0; i < items.GetSize(); ++i)
    {
        if (items[i].IsEmpty())
            break;
        text += GetSystemDictText("CQ_CPTX", items[i]);
        text += ',';
    }
    if (!text.IsEmpty())
        text = text.Left(text.GetLength() - 1);
    return text;
}

int AddSystemMessage(const char* text, const char* timeText, int serial)
{
    // The table is created on first use, not at login, so messages can be added before the
    // reference data is loaded.
    if (g_recSysMessages.GetCount() == 0)
        g_recSysMessages.Create(kSysMessages);
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char today[16], clock[16];
    strftime(today, sizeof today, "%Y.%m.%d", &local);
    strftime(clock, sizeof clock, "%H:%M:%S", &local);
    CString date = today, at = clock;
    CString given = timeText ? timeText : "";
    given.Trim();
    if (!given.IsEmpty())
    {
        // The time text is split by position, without checking its format. With a ten-character
        // date in front, the blank is found at 10 and the parts before and after it become date
        // and time. "09:30:00" has no blank and a colon at 2, so it replaces the time only and the
        // date stays today. Text with neither leaves both at the local clock.
        int blank = given.Find(' ', 1);
        int colon = given.Find(':', 2);
        if (blank > 0)
        {
            date = given.Left(blank);
            at = given.Mid(blank + 1);
        }
        else if (colon > 1)
            at = given;
    }
    int row = g_recSysMessages.GetMemRecord()->Append(nullptr, true);
    if (row < 0)
        return -1;
    g_recSysMessages.Set(797, (LONG)serial, row);
    g_recSysMessages.Set(730, text ? text : "", row);
    g_recSysMessages.Set(1219, (const char*)at, row);
    g_recSysMessages.Set(1410, (const char*)date, row);
    // 590 and 9100 record the local clock at arrival, whatever timeText says; 1410 and 1219 hold
    // the message's own date and time.
    g_recSysMessages.Set(590, today, row);
    g_recSysMessages.Set(9100, clock, row);
    // Posted last, so a page that reads the row on this message finds its fields set. A failed
    // append returns -1 earlier and posts nothing.
    PostToMainWindow(WM_DATA_CHANGED, 0x20000000, (LPARAM)row);
    return row;
}

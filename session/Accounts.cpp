/*
 * Keeps accounts, their product accounts and their funds in three in-memory tables tied together
 * by tag 605, and fills them from request replies. An account must first get its row through
 * AddAccount, since requests take the stored password from that row. LoadAccountDetails then
 * drives the rest: login check, customer record, product accounts and funds, with finished steps
 * noted as bits in tag 739 so they are not repeated. Each request is created, filled, sent, read
 * row by row and released within one function.
 */
#include "session/Accounts.h"

#include "comm/StdFixComm.h"
#include "session/FixRequest.h"
#include "session/ProgramState.h"

CFixRecord g_recAccounts;
CFixRecord g_recProductAccounts;
CFixRecord g_recFunds;
// A row index into g_recAccounts, not a customer number; until another row is selected it points
// at the first one.
volatile LONG g_nCurrentAccount = 0;

// Columns are addressed by the tag in front, mostly the same tag the reply uses, so a field can be
// copied under its own number. The entry with tag 0 ends the list.
const tagFIXHEADERINFO g_hdrAccounts[] = {
    {605, "KHH", "C16", 0},     {608, "KHLB", "N1", 0},    {613, "KHXM", "C16", 0},
    {697, "YYB", "C8", 0},      {610, "KHQZ", "C16", 0},   {711, "ZJBH", "C64", 0},
    {598, "JYMM", "C88", 0},    {714, "ZJMM", "C88", 0},   {1989, "MMTB", "N1", 0},
    {550, "DZ", "C256", 0},     {702, "YZBM", "C6", 0},    {836, "SFDM", "C6", 0},
    {835, "CITY", "C6", 0},     {1015, "SEC", "C6", 0},    {1779, "MOBILE", "C12", 0},
    {739, "FLAG", "N1", 0},     {1600, "TOKEN", "C256", 0}, {763, "BROWINDEX", "C256", 0},
    {0, "", "", 0}};

const tagFIXHEADERINFO g_hdrProductAccounts[] = {
    {812, "DJRQ", "C10", 0}, {929, "ZHLB", "N1", 0},  {1532, "JYQX", "N8", 0},
    {1533, "SBJB", "N1", 0}, {2012, "GQZH", "C12", 0}, {861, "JSLX", "N1", 0},
    {1027, "JSJG", "C4", 0}, {795, "JSZH", "C32", 0}, {511, "BZ", "C6", 0},
    {710, "ZHZT", "N1", 0},  {2016, "KZSX", "N1", 0}, {727, "ZZHBZ", "N1", 0},
    {605, "KHH", "C16", 0},  {0, "", "", 0}};

const tagFIXHEADERINFO g_hdrFunds[] = {
    {514, "币种", "C6", 0},      {709, "帐户余额", "R13.2", 1}, {619, "可用资金", "R13.2", 1},
    {826, "委托冻结", "R13.2", 1}, {617, "可取资金", "R13.2", 1}, {760, "最新市值", "R13.2", 1},
    {761, "浮动盈亏", "R13.2", 1}, {1255, "总资产", "R13.2", 1},  {805, "未交收", "R13.2", 1},
    {716, "资金帐号", "C16", 0},  {100, "color", "N1", 0},       {605, "KHH", "C16", 0},
    {929, "ZHLB", "N1", 0},      {710, "ZHZT", "N1", 0},        {646, "QSJE", "R13.2", 1},
    {869, "ZQSZ", "R13.2", 0},   {803, "上日余额", "R13.2", 1}, {511, "BZ", "C4", 0},
    {0, "", "", 0}};

// Gives -1 for a null number; callers treat any negative row as not found.
int FindAccountRow(const char* customerNo)
{
    if (!customerNo)
        return -1;
    return g_recAccounts.LocateEx({{605, customerNo}});
}

// TRUE only if the account is in the table and the request accepted each item.
BOOL SetRequestAccount(CFixRequest* request, const char* customerNo)
{
    if (!request)
        return FALSE;
    // FALSE too when a text was refused (it would end or inject an item).
    BOOL items = request->SetString(605, customerNo);
    int row = FindAccountRow(customerNo);
    if (row < 0)
        return FALSE;
    // The call stands before "&& items" so that it runs even when an earlier item was refused; the
    // other way round, short-circuiting would skip it. The return below is ordered the same way.
    items = request->SetString(598, (const char*)g_recAccounts.Get(598, row)) && items;
    return request->SetLong(781, 0) && items;
}

// Adds the account or updates the row that already has this number, and returns the row, or -1 if
// none could be added. A null branch, name or password leaves the stored value alone; category is
// written each time, and a null number counts as "".
int AddAccount(int category, const char* customerNo, const char* branch, const char* name,
               const char* tradePassword, const char* fundPassword)
{
    // The columns have to exist before the lookup and the Set calls below.
    if (g_recAccounts.GetCount() == 0)
        g_recAccounts.Create(g_hdrAccounts);
    int row = FindAccountRow(customerNo ? customerNo : "");
    if (row < 0)
    {
        row = g_recAccounts.GetMemRecord()->Append(nullptr, true);
        if (row < 0)
            return -1;
        g_recAccounts.Set(605, customerNo ? customerNo : "", row);
    }
    g_recAccounts.Set(608, (LONG)category, row);
    if (branch)
        g_recAccounts.Set(697, branch, row);
    if (name)
        g_recAccounts.Set(613, name, row);
    if (tradePassword)
        g_recAccounts.Set(598, tradePassword, row);
    if (fundPassword)
        g_recAccounts.Set(714, fundPassword, row);
    return row;
}

// A row outside the table is ignored and the selection stays. The new index is stored before the
// message goes out, so its handler finds it already in place.
void SelectCurrentAccount(int row)
{
    if (row < 0 || row >= g_recAccounts.GetCount())
        return;
    g_nCurrentAccount = row;
    PostToMainWindow(WM_TRADE_COMMAND, 4, (LPARAM)row);
}

CString GetCurrentCustomerNo()
{
    return g_recAccounts.Get(605, (int)g_nCurrentAccount);
}

void DeleteRowsWhere(CFixRecord* table, UINT tag, const char* text)
{
    if (!table || !text)
        return;
    // Row numbers can shift after a deletion, so the search starts afresh each time instead of
    // stepping on from the last row.
    for (;;)
    {
        int row = table->LocateEx({{tag, text}});
        // The found value is compared again, so a looser match ends the loop and no row with
        // another text is deleted.
        if (row < 0 || table->Get(tag, row) != text)
            break;
        table->GetMemRecord()->Delete(row);
    }
}

void LoadProductAccounts(OrloComm::CStdFixComm* comm, const char* customerNo)
{
    // Only this customer's old rows are dropped, which lets a reload replace them without touching
    // those of other accounts.
    if (g_recProductAccounts.GetCount() > 0)
        DeleteRowsWhere(&g_recProductAccounts, 605, customerNo);
    else
        g_recProductAccounts.Create(g_hdrProductAccounts);
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(306001);
    SetRequestAccount(r, customerNo);
    r->SendAndWait();
    while (r->NextRow())
    {
        // Rows with a negative 507 or a 710 other than 0 are not stored.
        if (r->GetLong(507) < 0 || r->GetLong(710) != 0)
            continue;
        int row = g_recProductAccounts.GetMemRecord()->Append(nullptr, true);
        if (row < 0)
            break;
        r->CopyRowTo(&g_recProductAccounts, row);
        // Set after the copy so the caller's number wins; a later reload finds the rows to delete
        // by this tag.
        g_recProductAccounts.Set(605, customerNo, row);
    }
    CFixRequest::Release(r);
}

// Merges instead of replacing: a stored row with the same customer, 716 and 511 is overwritten, a
// new combination is appended, and rows the reply does not mention stay as they were.
void LoadFunds(OrloComm::CStdFixComm* comm, const char* customerNo)
{
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(303002);
    SetRequestAccount(r, customerNo);
    r->SetLong(988, 1);
    r->SendAndWait();
    while (r->NextRow())
    {
        if (r->GetLong(507) < 0)
            continue;
        // The table is created only once a usable row has arrived, but before LocateEx needs its
        // columns.
        if (g_recFunds.GetCount() == 0)
            g_recFunds.Create(g_hdrFunds);
        CString account = r->GetString(716), currency = r->GetString(511);
        int row = g_recFunds.LocateEx({{605, customerNo}, {716, account}, {511, currency}});
        if (row < 0)
            row = g_recFunds.GetMemRecord()->Append(nullptr, true);
        if (row < 0)
            break;
        r->CopyRowTo(&g_recFunds, row);
        g_recFunds.Set(605, customerNo, row);
    }
    CFixRequest::Release(r);
}

// Returns tag 507 of the first reply row, where a value above 0 is success, or 0 if the row index
// is out of range or no row came. With keepFields, a success also updates the account row.
LONG RunLoginCheck(OrloComm::CStdFixComm* comm, int row, CString* error, BOOL* unanswered, BOOL keepFields)
{
    if (unanswered)
        *unanswered = FALSE;
    if (row < 0 || row >= g_recAccounts.GetCount())
        return 0;
    LONG result = 0;
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(190101);
    r->SetString(605, (const char*)g_recAccounts.Get(605, row));
    r->SetString(598, (const char*)g_recAccounts.Get(598, row));
    r->SetLong(781, 0);
    r->SetString(3071, "Tessam");
    r->SetString(3072, "3.0.3");
    r->SendAndWait();
    BOOL answered = r->IsAnswered();
    BOOL hasRow = r->NextRow();
    if (hasRow)
    {
        result = r->GetLong(507);
        if (result > 0 && keepFields)
        {
            g_recAccounts.Set(697, (const char*)r->GetString(697), row);
            g_recAccounts.Set(610, (const char*)r->GetString(610), row);
            g_recAccounts.Set(1989, (const char*)r->GetString(1989), row);
            g_recAccounts.Set(1600, (const char*)r->GetString(1600), row);
            // The one field whose tags differ: 1780 of the reply is stored as 608.
            g_recAccounts.Set(608, (const char*)r->GetString(1780), row);
        }
    }
    // The library's code of a request whose link broke while it waited.
    constexpr LONG kLinkBrokenCode = -105;
    // TRUE in three cases: no answer, an answer without a row, or a row whose code is -105. A row
    // with -1, say, leaves it FALSE, since that is a real reply; callers can so tell a refusal
    // from a lost link.
    if (unanswered)
        *unanswered = (answered && !hasRow) || (hasRow && result == kLinkBrokenCode) || !answered;
    // The text has to be taken before the request is released.
    if (error)
        *error = r->GetErrorText();
    CFixRequest::Release(r);
    return result;
}

// Returns the account's flags after running the steps still open, or 0 for a row outside the
// table. Products and funds depend on the customer record, so without it both are skipped.
LONG LoadAccountDetails(OrloComm::CStdFixComm* comm, int row)
{
    if (row < 0 || row >= g_recAccounts.GetCount())
        return 0;
    LONG flags = g_recAccounts.GetLong(739, row);
    CString customer = g_recAccounts.Get(605, row);
    if (!(flags & ACCOUNT_LOGIN_CHECKED))
    {
        LONG result = RunLoginCheck(comm, row);
        // Set whatever the check returned, so a later call does not run it again.
        flags |= ACCOUNT_LOGIN_CHECKED;
        if (result > 0)
        {
            CFixRequest* r = CFixRequest::Create(comm);
            r->SetFunction(302001);
            r->SetString(605, customer);
            r->SetString(598, (const char*)g_recAccounts.Get(598, row));
            // 1600 is read from the account row, where a successful check that keeps its fields
            // puts it; this request therefore has to follow the check.
            r->SetString(1600, (const char*)g_recAccounts.Get(1600, row));
            r->SetLong(781, 0);
            r->SetLong(988, 1);
            r->SendAndWait();
            // An error row carries no customer record.
            if (r->NextRow() && r->GetLong(507) >= 0 && r->GetLong(9107) == 0)
            {
                static const UINT copied[] = {613, 711, 1779, 702, 550, 836, 835, 1015};
                for (UINT tag : copied)
                    g_recAccounts.Set(tag, (const char*)r->GetString(tag), row);
                flags |= ACCOUNT_RECORD_LOADED;
            }
            CFixRequest::Release(r);
        }
        g_recAccounts.Set(739, flags, row);
    }
    // True only when the record bit is set and the products bit is not: with both set, the masked
    // value has two bits and differs from the record bit alone. The funds test below works the
    // same way.
    if ((flags & (ACCOUNT_RECORD_LOADED | ACCOUNT_PRODUCTS_LOADED)) == ACCOUNT_RECORD_LOADED)
    {
        LoadProductAccounts(comm, customer);
        flags |= ACCOUNT_PRODUCTS_LOADED;
        // Stored after each step, so the row already shows the products as loaded before the funds
        // request starts.
        g_recAccounts.Set(739, flags, row);
    }
    if ((flags & (ACCOUNT_RECORD_LOADED | ACCOUNT_FUNDS_LOADED)) == ACCOUNT_RECORD_LOADED)
    {
        LoadFunds(comm, customer);
        flags |= ACCOUNT_FUNDS_LOADED;
        g_recAccounts.Set(739, flags, row);
    }
    return flags;
}

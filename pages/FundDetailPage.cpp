/*
 * Queries fund movements through one of two server functions, depending on the chosen dates, and
 * shows them in a paged list. PrepareRequest picks the function and adds the items; FillRow
 * completes a row with its currency name.
 */
#include "pages/FundDetailPage.h"

#include "pages/QueryResource.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ReferenceTables.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {651, "发生日期", "C8", 0},    {9115, "收入金额", "R13.2", 0}, {9116, "付出金额", "R13.2", 0},
    {501, "本次余额", "R13.2", 0}, {797, "流水号", "C10", 0},      {730, "摘 要", "C128", 0},
    {716, "资金帐号", "C32", 0},   {514, "币种", "C8", 0},         {100, "color", "N1", 0},
    {605, "客户号", "C16", 0},     {511, "BZ", "C4", 0},           {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_DATEPAGE_GRID, "GQZJMXCX", 0, 0, PAGEBIT_DATEQUERY, kColumns,
                            LISTPAGE_NOREGISTER | LISTPAGE_BINDLATE | LISTPAGE_PAGED | LISTPAGE_PAGEKEYS |
                                LISTPAGE_MENU | LISTPAGE_MENUALWAYS | LISTPAGE_F5ALWAYS | LISTPAGE_OKEMPTY |
                                LISTPAGE_DONEZERO,
                            "刷新                 F5"};
} // namespace

CFundDetailPage::CFundDetailPage(CWnd*) : CHistoryQueryPage(IDD_FUNDDETAIL, kInfo) {}

CFundDetailPage::~CFundDetailPage() = default;

BOOL CFundDetailPage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    const CString today = Today().Format("%Y%m%d");
    const CString start = m_tmStart.Format("%Y%m%d"), end = m_tmEnd.Format("%Y%m%d");
    BOOL items = TRUE;
    // Today's movements alone come from the day's own table.
    if (start != end || start != today)
    {
        request->SetFunction(403201);
        items = AddDateTags(request);
    }
    else
        request->SetFunction(303010);
    // A refused date item is remembered in items and makes the whole preparation fail here.
    return SetRequestAccount(request, customer) && items && AddPagingTags(request);
}

void CFundDetailPage::FillRow(CFixRequest*, const CString&)
{
    // The code stays in 511 and its name goes to 514, the column titled as currency.
    m_record.Set(514, (const char*)GetCurrencyName(m_record.Get(511)));
}

/*
 * Lists the day's trades through function 306003. A refresh with code 3 only marks PAGEBIT_TRADES
 * as pending; PrepareRequest supplies the query's items, and FillRow adds the category text to
 * each row that comes back.
 */
#include "pages/TodayTradePage.h"

#include "pages/QueryResource.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ReferenceTables.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {681, "委托号", "C16", 0},     {2010, "股权名称", "C8", 0},    {2007, "股权代码", "C8", 0},
    {752, "类别", "C8", 0},        {527, "成交时间", "C8", 0},     {528, "成交数量", "N8", 0},
    {525, "成交价格", "R9.3", 0},  {886, "撤单数量", "N8", 0},     {524, "成交金额", "R13.2", 0},
    {2012, "股权帐号", "C10", 0x10}, {522, "成交编号", "C18", 0},  {100, "color", "N1", 0},
    {605, "客户号", "C16", 0},     {683, "WTLB", "N1", 0},         {599, "JYS", "C8", 0},
    {511, "BZ", "C4", 0},          {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_TODAYTRADE_GRID, "GQDRCJ", 0, 0, PAGEBIT_TRADES, kColumns,
                            LISTPAGE_MENU | LISTPAGE_CONNECTION, nullptr};
} // namespace

CTodayTradePage::CTodayTradePage(CWnd*) : CListPage(IDD_TODAYTRADE, kInfo) {}

CTodayTradePage::~CTodayTradePage() = default;

void CTodayTradePage::OnDataRefresh(WPARAM code, LPARAM)
{
    // Only the low word is compared, so a value in the high word does not matter. The bit is added
    // to those already pending, and no query is sent from here.
    if (LOWORD(code) == 3)
        m_nPending |= PAGEBIT_TRADES;
}

BOOL CTodayTradePage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    request->SetFunction(306003);
    return SetRequestAccount(request, customer) && request->SetLong(9020, 1) &&
           request->SetLong(9109, 1);
}

void CTodayTradePage::FillRow(CFixRequest*, const CString&)
{
    // 752 is derived from the code in 683, so that column must stay in kColumns.
    m_record.Set(752, (const char*)GetOrderCategoryText((int)m_record.GetLong(683)));
}

/*
 * Lists the customer's past orders between two dates, and keeps the traded-only choice in the
 * private configuration so that it lasts beyond the session. For a query, OnQueryStarting reads
 * the controls, PrepareRequest turns them into request fields and FillRow adds the columns worked
 * out on this side. PrintVoucher later reads those same table columns, among them the customer
 * that FillRow stored.
 */
#include "pages/HistoryOrderPage.h"

#include "pages/OrderVoucher.h"
#include "pages/QueryResource.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ReferenceTables.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {1898, "委托日期", "C8", 0},  {750, "委托时间", "C8", 0},   {752, "类别", "C8", 0},
    {2010, "股权名称", "C8", 0},  {684, "委托数量", "N10", 0},  {682, "委托价", "R7.3", 1},
    {830, "处理结果", "C8", 1},   {525, "成交价", "R7.3", 2},   {528, "成交数量", "N10", 1},
    {886, "撤单数量", "N10", 1},  {2007, "股权代码", "C8", 1},  {2012, "股权帐号", "C10", 1},
    {681, "委托号", "C16", 0},    {100, "color", "N1", 0},      {605, "客户号", "C16", 0},
    {599, "JYS", "C6", 0},        {683, "WTLB", "C4", 0},       {755, "CXBZ", "C4", 0},
    {1204, "CXWTH", "C16", 0},    {753, "SBJG", "N4", 0},       {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_HISTORYORDER_GRID, "GQWTLSCX", 0, 0, PAGEBIT_ORDERS, kColumns,
                            LISTPAGE_PAGED | LISTPAGE_CONNECTION | LISTPAGE_NOKEYS, nullptr};
const UINT kConnectionButtons[] = {IDC_HISTORYORDER_PRINT, IDC_PAGE_REFRESH, IDC_HISTORYORDER_TRADEDONLY, 0};
} // namespace

CHistoryOrderPage::CHistoryOrderPage(CWnd*) : CDateRangePage(IDD_HISTORYORDER, kInfo) {}

CHistoryOrderPage::~CHistoryOrderPage() = default;

const UINT* CHistoryOrderPage::GetConnectionButtons() const
{
    return kConnectionButtons;
}

void CHistoryOrderPage::DoDataExchange(CDataExchange* dx)
{
    CDateRangePage::DoDataExchange(dx);
    DDX_Check(dx, IDC_HISTORYORDER_TRADEDONLY, m_nTradedOnly);
}

BOOL CHistoryOrderPage::OnInitDialog()
{
    // With no saved choice the box starts ticked. The flag and both dates must be set before
    // UpdateData(FALSE) below copies them into the controls.
    m_nTradedOnly = ReadPrivateConfigure("GQWTLSCX", "ShowMatchOnly", TRUE);
    DefaultHistoryRange(m_tmStart, m_tmEnd);
    CDateRangePage::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CHistoryOrderPage::OnQueryStarting()
{
    // The query takes the dates shown.
    UpdateData(TRUE);
}

BOOL CHistoryOrderPage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    request->SetFunction(406002);
    // The chain stops at the first field that cannot be set and the method returns FALSE.
    BOOL items = SetRequestAccount(request, customer) && AddDateTags(request) &&
                 AddPagingTags(request) && request->SetString(755, "O");
    // Field 753 goes into the request only while the box is ticked; unticked, the query carries no
    // such limit.
    if (items && m_nTradedOnly)
        items = request->SetString(753, "5,6,7");
    return items && request->SetLong(9109, 1);
}

void CHistoryOrderPage::FillRow(CFixRequest*, const CString& customer)
{
    // Category 1 gets colour 9 and every other category colour 2, so a row with category 57 gets
    // 2.
    const LONG category = m_record.GetLong(683);
    m_record.Set(752, (const char*)GetOrderCategoryText((int)category));
    m_record.Set(100, (LONG)(category == 1 ? 9 : 2));
    m_record.Set(605, (const char*)customer);
}

void CHistoryOrderPage::PrintVoucher()
{
    // The focused grid row is not the record number, so it is mapped first; no focus gives -1 and
    // nothing is printed.
    const int row = m_grid.GetActiveItem();
    const int recno = row >= 0 ? m_grid.GetMapRecno(row) : -1;
    if (recno < 0 || recno >= m_record.GetCount())
        return;
    PrintOrderVoucher(m_record.Get(605, recno), m_record.GetLong(681, recno), m_record.GetLong(1898, recno),
                      "EntrustViduz.DLL");
}

BOOL CHistoryOrderPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDC_HISTORYORDER_PRINT:
        PrintVoucher();
        return TRUE;
    case IDC_HISTORYORDER_TRADEDONLY:
        if (HIWORD(wParam) == BN_CLICKED)
        {
            // The new tick must reach m_nTradedOnly before it is saved and before the new query is
            // posted.
            UpdateData(TRUE);
            WritePrivateConfigure("GQWTLSCX", "ShowMatchOnly", m_nTradedOnly);
            PostOwnBit();
        }
        return TRUE;
    }
    return CDateRangePage::OnCommand(wParam, lParam);
}

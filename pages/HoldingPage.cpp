/*
 * Lists the customer's holdings and turns clicks on them into order tickets and dialogs. During a
 * query the shared profit sum is set to zero, and FillRow then completes each row and adds its
 * floating profit. A single click stores a record number, which the two buttons use later; a
 * double click finds its record afresh and sends a ticket at once. Both kinds of click are ignored
 * while there is no connection.
 */
#include "pages/HoldingPage.h"

#include "pages/DeliveryApplyDlg.h"
#include "pages/HoldingDetailDlg.h"
#include "pages/QueryResource.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/OrderTicket.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"

std::atomic<double> g_dHoldingsProfit{0.0};

// FillRow writes columns 817, 530, 514, 100 and 605 itself. The entry with field number 0 ends the
// list.
const tagFIXHEADERINFO g_hdrHoldings[] = {
    {2010, "股权名称", "C8", 0},      {817, "股权性质", "C32", 0},     {757, "今持仓量", "N8", 1},
    {2011, "股权数量", "N8", 1},      {615, "可卖数量", "N8", 1},      {547, "当日委买数量", "N8", 1},
    {543, "当日委卖数量", "N8", 1},   {729, "最新价", "R7.3", 0},      {760, "最新市值", "R12.2", 1},
    {1209, "持仓均价", "R8.3", 2},    {761, "浮动盈亏", "R12.2", 1},   {1210, "累计盈亏", "R12.2", 1},
    {530, "合计盈亏", "R12.2", 1},    {1098, "保本价", "R7.3", 2},     {636, "买入均价", "R8.3", 2},
    {544, "当日买入金额", "R13.2", 1}, {545, "当日买入数量", "N8", 1}, {540, "当日卖出金额", "R13.2", 1},
    {541, "当日卖出数量", "N8", 1},   {1235, "冻结数量", "N8", 1},     {2012, "股权帐号", "C10", 0},
    {2007, "股权代码", "C8", 0},      {603, "开仓日期", "C8", 0},      {981, "变动日期", "C8", 0},
    {514, "币种", "C6", 0x10},        {2008, "股权类别", "C4", 0},     {100, "color", "N1", 0},
    {1894, "GFXZ", "N1", 0},          {599, "JYS", "C4", 0},           {591, "JYDW", "N1", 0},
    {511, "BZ", "C6", 0},             {605, "KHH", "C16", 0},          {922, "FJXX", "N1", 0},
    {0, "", "", 0},
};

namespace
{
const LISTPAGEINFO kInfo = {IDC_HOLDING_GRID, "GQCCCX", 0, 0, PAGEBIT_HOLDINGS, g_hdrHoldings,
                            LISTPAGE_CONNECTION | LISTPAGE_NOACCOUNT, nullptr};
const UINT kConnectionButtons[] = {IDC_PAGE_REFRESH, 0};

void AddProfit(double value)
{
    double old = g_dHoldingsProfit.load();
    // When the exchange fails, old receives the current value and the sum is worked out again from
    // it, so a change made by another thread in between is not lost. The weak form may also fail
    // without cause, which the loop covers.
    while (!g_dHoldingsProfit.compare_exchange_weak(old, old + value))
    {
    }
}
} // namespace

CHoldingPage::CHoldingPage(CWnd*) : CListPage(IDD_HOLDING, kInfo) {}

CHoldingPage::~CHoldingPage() = default;

const UINT* CHoldingPage::GetConnectionButtons() const
{
    return kConnectionButtons;
}

BOOL CHoldingPage::OnInitDialog()
{
    CListPage::OnInitDialog();
    ShowStatusMessage("", 0);
    // The details button exists in the dialog either way; this parameter only decides whether it
    // is seen.
    if (CWnd* details = GetDlgItem(IDC_HOLDING_DETAIL))
        details->ShowWindow(g_nParam0646 != 0 ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void CHoldingPage::OnRefreshCommand()
{
    if (g_nConnState == 1)
        PostToMainWindow(WM_DATA_CHANGED, PAGEBIT_FUNDS | PAGEBIT_HOLDINGS, 0);
}

void CHoldingPage::OnQueryThreadStart()
{
    // Without this reset each query would add its rows to the sum of the one before. A reader can
    // see a partial sum while rows are still coming in.
    g_dHoldingsProfit.store(0.0);
}

BOOL CHoldingPage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    request->SetFunction(306002);
    return SetRequestAccount(request, customer) && request->SetLong(988, 1);
}

BOOL CHoldingPage::AcceptRow(CFixRequest* request)
{
    // Only a negative quantity drops a row; a holding of 0 is still listed.
    return request->GetLong(2011) >= 0;
}

void CHoldingPage::FillRow(CFixRequest*, const CString& customer)
{
    m_record.Set(514, (const char*)GetCurrencyName(m_record.Get(511)));
    m_record.Set(817, (const char*)GetShareNatureText((int)m_record.GetLong(1894)));
    // A floating profit of 120.50 and an accumulated one of -20.50 give a total of 100.00 and
    // colour 9. The colour follows the floating part alone, and amounts within 0.001 of zero count
    // as neither gain nor loss, so 0.0005 gives colour 0.
    const double floating = m_record.GetDouble(761);
    m_record.Set(530, floating + m_record.GetDouble(1210));
    m_record.Set(100, (LONG)(floating > 0.001 ? 9 : (floating < -0.001 ? 2 : 0)));
    m_record.Set(605, (const char*)customer);
    AddProfit(floating);
}

int CHoldingPage::HitRecord(POINT at)
{
    // A point outside the rows, or a row whose record is not in the table, gives -1, so callers
    // need to test only for a negative result.
    int row = m_grid.HitTest(CPoint(at));
    if (row < 0)
        return -1;
    int recno = m_grid.GetMapRecno(row);
    return recno >= 0 && recno < m_record.GetCount() ? recno : -1;
}

void CHoldingPage::OnClickRow(POINT at)
{
    if (g_nConnState != 1)
        return;
    // A click beside the rows stores -1, which also disables both buttons until a row is clicked
    // again.
    m_nClickedRow = HitRecord(at);
    for (UINT id : {IDC_HOLDING_DELIVERY, IDC_HOLDING_DETAIL})
        if (CWnd* item = GetDlgItem((int)id))
            item->EnableWindow(m_nClickedRow >= 0);
}

void CHoldingPage::OnDoubleClickRow(POINT at)
{
    if (g_nConnState != 1)
        return;
    const int row = HitRecord(at);
    if (row < 0)
        return;
    CString exchange = m_record.Get(599, row), code = m_record.Get(2007, row), account = m_record.Get(2012, row);
    const LONG quantity = m_record.GetLong(615, row);
    double price = 0;
    // The product table's price comes first. An unknown product, or one whose field 842 is 0,
    // takes the latest price of the holding row instead: 842 at 0 and 729 at 3.20 give a ticket at
    // 3.20.
    int product = FindProductIndex(code);
    if (product >= 0)
        price = g_recProducts.GetDouble(842, product);
    if (product < 0 || price == 0)
        price = m_record.GetDouble(729, row);
    // Only freely tradable holdings are sold from here.
    if (m_record.GetLong(1894, row) != 0)
        return;
    // The share class "8A" is sent as category 3, any other class as category 2.
    const int category = m_record.Get(2008, row) == "8A" ? 3 : 2;
    // The ticket offers the whole sellable quantity from field 615, not the quantity held.
    SendOrderTicket(g_hOrderPanel, 0, exchange, code, account, category, (int)quantity, price, TICKETFOCUS_PRICE, 0);
}

void CHoldingPage::OpenDetails()
{
    // The number was stored at the click and the table may have been reloaded with fewer rows
    // since, so it is checked again here.
    if (m_nClickedRow < 0 || m_nClickedRow >= m_record.GetCount())
        return;
    CHoldingDetailDlg dlg(this);
    // The dialog gets its own copies, so it does not depend on the row while its modal loop runs.
    dlg.m_strCustomer = m_record.Get(605, m_nClickedRow);
    dlg.m_strAccount = m_record.Get(2012, m_nClickedRow);
    dlg.m_strCode = m_record.Get(2007, m_nClickedRow);
    dlg.DoModal();
}

void CHoldingPage::OpenDelivery()
{
    if (m_nClickedRow < 0 || m_nClickedRow >= m_record.GetCount())
        return;
    const int row = m_nClickedRow;
    CDeliveryApplyDlg dlg(this);
    dlg.m_strCustomer = m_record.Get(605, row);
    dlg.m_strCode = m_record.Get(2007, row);
    dlg.m_strAccount = m_record.Get(2012, row);
    // The sellable quantity, not the quantity held, is the upper limit handed to the application.
    dlg.m_nMaxQuantity = (int)m_record.GetLong(615, row);
    dlg.m_strName = m_record.Get(2010, row);
    dlg.m_nShareNature = (int)m_record.GetLong(1894, row);
    dlg.m_dAveragePrice = m_record.GetDouble(1209, row);
    dlg.DoModal();
}

BOOL CHoldingPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDC_HOLDING_DELIVERY:
        OpenDelivery();
        return TRUE;
    case IDC_HOLDING_DETAIL:
        OpenDetails();
        return TRUE;
    }
    return CListPage::OnCommand(wParam, lParam);
}

BOOL CHoldingPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    if (nm && nm->idFrom == IDC_HOLDING_GRID)
    {
        // The mouse position of the click, hit-tested again in the grid.
        if (nm->code == NM_CLICK)
            OnClickRow(((NMITEMACTIVATE*)lParam)->ptAction);
        else if (nm->code == NM_DBLCLK)
            OnDoubleClickRow(((NMITEMACTIVATE*)lParam)->ptAction);
    }
    // The base page gets every notification as well, including the clicks handled above.
    return CListPage::OnNotify(wParam, lParam, result);
}

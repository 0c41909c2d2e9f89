/*
 * Lists open orders for the current product, supplying the request, row filter and computed
 * columns to the CListPage base. A product change or a returning connection posts the page's own
 * query bit, and DecideQuery then settles whether to query. Once a query starts, the request, the
 * filter and the row filling work from one copied code, so they agree with each other even if the
 * selection moves on.
 */
#include "pages/OrderListPage.h"

#include "pages/QueryResource.h"
#include "session/FixRequest.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {2007, "股权代码", "C8", 0},  {2010, "股权名称", "C8", 0},  {752, "类别", "C8", 0},
    {682, "委托价格", "R8.3", 0}, {684, "委托数量", "N10", 0},  {1190, "数量占比", "R8.6", 0},
    {751, "委托时间", "C16", 0},  {1216, "委托日期", "C16", 0}, {1544, "订单类型", "C32", 0},
    {1458, "有效日期", "C32", 0}, {817, "股权性质", "C32", 0},  {100, "color", "N1", 0},
    {599, "JYS", "C6", 0},        {683, "WTLB", "C4", 0},       {1164, "JYXZ", "N4", 0},
    {1894, "GFXZ", "N1", 0},      {0, "", "", 0},
};
const LISTPAGEINFO kInfo = {IDC_ORDERLIST_GRID, "GQWTSB", 682, 1, PAGEBIT_ORDERS, kColumns, LISTPAGE_QUIET | LISTPAGE_NOKEYS,
                            nullptr};
} // namespace

COrderListPage::COrderListPage(CWnd*) : CListPage(IDD_ORDERLIST, kInfo) {}

COrderListPage::~COrderListPage() = default;

BOOL COrderListPage::OnInitDialog()
{
    CListPage::OnInitDialog();
    // The first query comes from the post below.
    m_nPending &= ~GetInfo().queryBit;
    // Recorded before the post, so a later command 13 naming this same product doesn't post a
    // second query.
    m_strCode = g_strCurrentCode;
    PostOwnBit();
    return TRUE;
}

void COrderListPage::OnTradeCommand(WPARAM command, LPARAM value)
{
    if (command == 13 && g_strCurrentCode != m_strCode)
    {
        m_strCode = g_strCurrentCode;
        PostOwnBit();
    }
    else if (command == 24 && value == 1)
        PostOwnBit();
    DecideQuery();
}

void COrderListPage::OnDataRefresh(WPARAM, LPARAM)
{
    DecideQuery();
}

void COrderListPage::OnQueryStarting()
{
    m_strQueryCode = m_strCode;
}

BOOL COrderListPage::PrepareRequest(CFixRequest* request, const CString&)
{
    request->SetFunction(306202);
    return request->SetString(755, "O") && request->SetLong(9020, 1) && request->SetLong(9109, 1) &&
           request->SetString(2007, m_strQueryCode) && request->SetString(599, m_strExchange);
}

BOOL COrderListPage::AcceptRow(CFixRequest* request)
{
    CString code = request->GetString(2007);
    // An empty code on either side passes: without a query code there is nothing to compare, and
    // FillRow substitutes the query code for a row that has none.
    return m_strQueryCode.IsEmpty() || code.IsEmpty() || code == m_strQueryCode;
}

void COrderListPage::FillRow(CFixRequest* request, const CString&)
{
    CString code = request->GetString(2007);
    if (code.IsEmpty())
        code = m_strQueryCode;
    // Quantity still open: 684 less 528 and 886, so 1000, 300 and 200 leave 500.
    const double open = request->GetDouble(684) - request->GetDouble(528) - request->GetDouble(886);
    // The texts are derived from the raw codes in 683, 1164 and 1894, which must already be in
    // m_record here.
    m_record.Set(752, (const char*)GetOrderCategoryText((int)m_record.GetLong(683)));
    m_record.Set(1544, m_record.GetLong(1164) == 1 ? "分笔订单" : "整笔订单");
    m_record.Set(817, (const char*)GetShareNatureText((int)m_record.GetLong(1894)));
    m_record.Set(2007, (const char*)code);
    m_record.Set(684, (LONG)open);
    const int product = FindProductIndex(code);
    if (product >= 0)
    {
        m_record.Set(2010, (const char*)g_recProducts.Get(2010, product));
        const double capital = g_recProducts.GetDouble(1416, product);
        // Guards the division; 500 open of a capital of 20000 gives 2.5, a percentage.
        if (capital > 0.01)
            m_record.Set(1190, open * 100 / capital);
    }
    else
        m_record.Set(2010, (const char*)code);
}

LRESULT COrderListPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        UnregisterPageWnd(m_hWnd);
    return CListPage::WindowProc(message, wParam, lParam);
}

/*
 * Lists other customers' declarations for the current code and lets the user carry one into an
 * order ticket or open a chat with its owner. The mode given at construction picks the grid layout
 * and the category filter. Trade commands, data refreshes and the refresh message ask for a new
 * query; OnQueryThreadStart then copies values from the shared tables into members, which
 * PrepareRequest, AcceptRow and FillRow work from. The button and the chat command act on the
 * selected row, which GetSelectedRecord maps to a record number.
 */
#include "pages/AgreementOrderPage.h"

#include "pages/OrderCategories.h"
#include "pages/OrderResource.h"
#include "pages/PageResource.h"
#include "platform/qoim/QoIMCallInterface.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/OrderTicket.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"

// A zero entry ends the table. FillRow sets 752, 2007 and 2010 itself; TakeDeclaration and
// Negotiate read 599, 605, 2007 and 681 to 684 back from the record, so those fields serve more
// than display.
const tagFIXHEADERINFO g_hdrDeclarations[] = {
    {2007, "股权代码", "C8", 0},  {2010, "股权名称", "C8", 0}, {752, "买卖方向", "C8", 0},
    {684, "委托数量", "N10", 0},  {682, "委托价格", "R8.3", 0}, {2012, "股权帐号", "C10", 0x10},
    {681, "委托号", "C16", 0},    {613, "客户姓名", "C30", 0}, {532, "联系电话", "C32", 0},
    {1779, "手机", "C32", 0},     {100, "color", "N1", 0},     {599, "JYS", "C6", 0},
    {683, "WTLB", "C4", 0},       {1013, "DDLX", "C4", 0},     {605, "KHH", "C16", 0},
    {0, "", "", 0},
};

namespace
{
const UINT kConnectionButtons[] = {IDC_AGREEMENT_TAKE, IDC_PAGE_REFRESH, 0};

// Modes 1 and 55 take the buy layout and the flag 1 beside field 682; any other mode, such as 2 or
// 56, takes the sell layout and 0.
LISTPAGEINFO InfoFor(int mode)
{
    const bool buy = mode == 1 || mode == 55;
    return LISTPAGEINFO{IDC_AGREEMENT_GRID, buy ? "GQMRWTMX" : "GQMCWTMX", 682, buy ? 1 : 0, PAGEBIT_ORDERS,
                        g_hdrDeclarations, LISTPAGE_BINDLATE | LISTPAGE_QUIET, nullptr};
}
} // namespace

CAgreementOrderPage::CAgreementOrderPage(int mode) : CListPage(IDD_AGREEMENTBOARD, InfoFor(mode)), m_nMode(mode) {}

CAgreementOrderPage::~CAgreementOrderPage() = default;

BOOL CAgreementOrderPage::DestroyWindow()
{
    // Another page may have put its own handle here since, so the global is cleared only while it
    // still names this window. The test comes before the base call, while m_hWnd is still set.
    if (g_hAgreementPage == m_hWnd)
        g_hAgreementPage = nullptr;
    return CListPage::DestroyWindow();
}

// A setting outside 1 to 200 falls back to 5 instead of being clamped: 200 stays 200, but 201 and
// 0 both give 5.
int CAgreementOrderPage::GetBoardPageSize()
{
    LONG size = g_nExtXyRowCount;
    return size <= 0 || size > 200 ? 5 : (int)size;
}

const UINT* CAgreementOrderPage::GetConnectionButtons() const
{
    return kConnectionButtons;
}

BOOL CAgreementOrderPage::OnInitDialog()
{
    CListPage::OnInitDialog();
    m_strCustomer = GetCurrentCustomerNo();
    const bool buy = m_nMode == 1;
    // The wider filter needs g_nParam0611 to be nonzero in entry mode 2, but exactly 2 in entry
    // mode 1. With the parameter at 1, a mode 1 page filters on "1,55" in entry mode 2 and on "1"
    // in entry mode 1.
    if (g_nParam0611 != 0 && g_nOrderEntryMode == 2)
        m_strFilter = buy ? "1,55" : "2,56";
    else if (g_nParam0611 == 2 && g_nOrderEntryMode == 1)
        m_strFilter = buy ? "1,55" : "2,56";
    else
        m_strFilter = buy ? "1" : "2";
    if (m_nMode == 55 || m_nMode == 56)
        GetDlgItem(IDC_AGREEMENT_TAKE)->ShowWindow(SW_HIDE);
    m_strCode = g_strCurrentCode;
    g_hAgreementPage = m_hWnd;
    UpdateTakeButton();
    return TRUE;
}

void CAgreementOrderPage::OnDataBits(DWORD bits, LPARAM)
{
    if (bits & PAGEBIT_ACCOUNT)
        m_strCustomer = GetCurrentCustomerNo();
}

void CAgreementOrderPage::OnQueryThreadStart()
{
    // Taken on the UI thread's values as the thread starts.
    m_strName = m_strCode;
    // A code missing from the product table is shown as its own name.
    int product = FindProductIndex(m_strCode);
    if (product >= 0)
        m_strName = g_recProducts.Get(2010, product);
    // A session row outside the table leaves the flags at 0, so neither the 0x8 test in
    // PrepareRequest nor the 0x2 test in AcceptRow takes effect.
    LONG session = g_nCurrentSessionRow;
    m_nSessionObjects =
        session >= 0 && session < g_recTradeSessions.GetCount() ? g_recTradeSessions.GetLong(1094, session) : 0;
    // Emptied first so that a cut-off from an earlier query cannot linger; AcceptRow skips its
    // test while this is empty.
    m_strCutOff.Empty();
    if (g_nParam0612 == 4)
    {
        int first = g_recTradeSessions.LocateEx({{2017, "1"}});
        if (first >= 0)
            m_strCutOff = g_recTradeSessions.Get(9100, first);
    }
}

BOOL CAgreementOrderPage::PrepareRequest(CFixRequest* request, const CString&)
{
    // A session that trades by private placement only lists nothing.
    if (m_nSessionObjects & 0x8)
        return FALSE;
    request->SetFunction(306111);
    // Every refresh starts again from the first page.
    BOOL items = request->SetString(763, "") && request->SetLong(9110, GetBoardPageSize()) &&
                 request->SetString(2007, m_strCode);
    if (items && (g_nParam0611 == 2 || g_nParam0612 == 2))
        items = request->SetLong(9020, 1);
    // The chain stops at the first item that cannot be set and returns FALSE. The filter goes out
    // with the request, and AcceptRow still checks each row against it.
    return items && request->SetString(2005, m_strFilter);
}

BOOL CAgreementOrderPage::AcceptRow(CFixRequest* request)
{
    // The category must be one of the filter's items (a whole item: "5"
    // never matches "55").
    if (!CategoryListHas(m_strFilter, (int)request->GetLong(683)))
        return FALSE;
    // The customer's own declarations are left out.
    if (request->GetString(605) == m_strCustomer)
        return FALSE;
    // Compared as text, where "9" sorts after "10", so the order holds only for values of equal
    // width.
    if (g_nParam0612 == 4 && !m_strCutOff.IsEmpty() && request->GetString(750) < m_strCutOff)
        return FALSE;
    if ((m_nSessionObjects & 0x2) && g_nOrderEntryMode == 1 && request->GetLong(1013) < 2)
        return FALSE;
    return TRUE;
}

void CAgreementOrderPage::FillRow(CFixRequest*, const CString&)
{
    m_record.Set(752, (const char*)GetOrderCategoryText((int)m_record.GetLong(683)));
    m_record.Set(2007, (const char*)m_strCode);
    m_record.Set(2010, (const char*)m_strName);
}

// Command 13 queries again only if the code really changed. Command 24 disables the buttons for
// any value but 1 and queries only on 1.
void CAgreementOrderPage::OnTradeCommand(WPARAM command, LPARAM value)
{
    switch (command)
    {
    case 13:
        if (g_strCurrentCode != m_strCode)
        {
            m_strCode = g_strCurrentCode;
            PostOwnBit();
        }
        break;
    case 24:
        EnableConnectionButtons(value == 1);
        if (value == 1)
            PostOwnBit();
        break;
    case 26:
        PostOwnBit();
        break;
    }
}

void CAgreementOrderPage::OnDataRefresh(WPARAM code, LPARAM)
{
    if (LOWORD(code) == 3)
        PostOwnBit();
}

// Gives -1 when no row is active, the grid is not bound yet or the mapped number lies outside the
// record. Callers must test for that before reading fields.
int CAgreementOrderPage::GetSelectedRecord()
{
    int row = m_grid.GetActiveItem();
    if (row < 0 || !m_bBound)
        return -1;
    int recno = m_grid.GetMapRecno(row);
    return recno >= 0 && recno < m_record.GetCount() ? recno : -1;
}

void CAgreementOrderPage::UpdateTakeButton()
{
    int rec = GetSelectedRecord();
    // The record is read only once rec is known to be valid, so the order of the tests matters.
    GetDlgItem(IDC_AGREEMENT_TAKE)->EnableWindow(g_nConnState == 1 && rec >= 0 && m_record.GetLong(683, rec) <= 2);
}

void CAgreementOrderPage::TakeDeclaration()
{
    int rec = GetSelectedRecord();
    if (rec < 0)
        return;
    const int c = (int)m_record.GetLong(683, rec);
    int category = 0, quantity = 0, focus = TICKETFOCUS_QUANTITY, agreement = 0;
    double price = 0;
    // Categories 1 and 2 become the opposite side: 3 - c turns 1 into 2 and 2 into 1, while 61 - c
    // gives 60 and 59. Higher categories, which a double click can bring here although the button
    // is disabled, pass on only the market and code, with zero price and quantity.
    if (c < 3)
    {
        category = g_nParam0611 == 2 ? 61 - c : 3 - c;
        quantity = (int)m_record.GetLong(684, rec);
        price = m_record.GetDouble(682, rec);
        focus = TICKETFOCUS_AGREEMENT;
        agreement = (int)m_record.GetLong(681, rec);
    }
    SendOrderTicket(g_hOrderPanel, (WPARAM)m_hWnd, m_record.Get(599, rec), m_record.Get(2007, rec), "", category,
                    quantity, price, focus, agreement);
}

void CAgreementOrderPage::Negotiate()
{
    // The messaging password is a setting of the program; without one the
    // client is not started.
    CString password = ReadPrivateConfigure("SYSTEM", "IMPassword", "");
    if (password.IsEmpty())
    {
        ShowStatusMessage("未设置洽谈密码,不能转洽谈", 1);
        return;
    }
    // Without a selected row the client starts with no partner; otherwise the row's customer
    // number is passed as the one to talk to.
    int rec = GetSelectedRecord();
    if (rec < 0)
        QoIMStart(m_strCustomer, password, 0, nullptr);
    else
        QoIMStart(m_strCustomer, password, 1, m_record.Get(605, rec));
}

LRESULT CAgreementOrderPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_AGREEMENT_REFRESH:
        // Any other wParam is answered with 1 and changes nothing.
        if (wParam == 1)
        {
            UpdateTakeButton();
            m_nPending |= PAGEBIT_ORDERS;
            DecideQuery();
        }
        return 1;
    case WM_INITMENUPOPUP:
        if (LOWORD(lParam) == IDC_AGREEMENT_GRID && g_nConnState == 1 && g_nParam0612 != 5)
        {
            HMENU menu = (HMENU)wParam;
            ::AppendMenu(menu, MF_STRING, ID_AGREEMENT_NEGOTIATE, "转洽谈     ");
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        }
        break;
    case WM_DATA_CHANGED:
        // Only the quote bit is ignored; the rest is the list page's.
        if ((DWORD)wParam == PAGEBIT_QUOTE)
            return 1;
        break;
    }
    return CListPage::WindowProc(message, wParam, lParam);
}

BOOL CAgreementOrderPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDC_AGREEMENT_TAKE:
        TakeDeclaration();
        return TRUE;
    case ID_AGREEMENT_NEGOTIATE:
        Negotiate();
        return TRUE;
    }
    return CListPage::OnCommand(wParam, lParam);
}

BOOL CAgreementOrderPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    // A double click posts the button's command instead of calling TakeDeclaration, so the ticket
    // is filled after this notification has returned.
    if (nm && nm->idFrom == IDC_AGREEMENT_GRID)
    {
        if (nm->code == NM_CLICK)
            UpdateTakeButton();
        else if (nm->code == NM_DBLCLK)
            PostMessage(WM_COMMAND, IDC_AGREEMENT_TAKE, 0);
    }
    return CListPage::OnNotify(wParam, lParam, result);
}

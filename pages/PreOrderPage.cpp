/*
 * Lists the customer's pre-orders and lets the user save, send or void them through numbered
 * server requests. Reload copies the answer into m_record, which the grid displays and SendOrVoid
 * reads. In the form, a code leaving its edit selects a product row, and that row drives the
 * categories, the price limits and whether the price is fixed; OnOK then sends the stored code,
 * account and category with the typed price and quantity. OnOK and SendOrVoid reload afterwards,
 * so the list comes from the server and not from local edits.
 */
#include "pages/PreOrderPage.h"

#include "pages/OrderCategories.h"
#include "pages/OrderResource.h"
#include "pages/PageResource.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SharedHelpers.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"

// The numbers are the field ids by which the code reads and writes m_record. 2376 decides whether
// a row may still be sent or voided (0), 3010 holds the tick, and Reload fills in 752 and 100
// itself after copying a row. The entry with id 0 ends the table.
const tagFIXHEADERINFO g_hdrPreOrders[] = {
    {9061, "预约日期", "N12", 0}, {865, "预约时间", "C8", 0},   {681, "预约号", "C16", 0},
    {752, "类别", "C8", 0},       {684, "委托数量", "N10", 0},  {682, "委托价格", "R8.3", 0},
    {1458, "有效日期", "C10", 0}, {1756, "股权代码", "C8", 0x1}, {2901, "股权帐号", "C10", 0x10},
    {831, "处理日期", "C10", 0},  {699, "处理时间", "C8", 0},   {830, "处理结果", "C60", 0x1},
    {100, "color", "N1", 0},      {3010, "checkbox", "N1", 0},  {683, "WTLB", "N4", 0},
    {2376, "CLZT", "N4", 0},      {605, "KHH", "C16", 0},       {9132, "委托金额", "R10.3", 0},
    {0, "", "", 0},
};

namespace
{
// The form keeps its distance to the right edge.
const UINT kFormItems[] = {IDC_ORDER_CODE,        IDC_ORDER_ACCOUNT,       IDC_ORDER_NAME,
                           IDC_ORDER_CATEGORY,    IDC_ORDER_PRICE,         IDC_ORDER_QUANTITY,
                           IDOK,                  IDC_PREORDER_LABEL_CODE, IDC_PREORDER_LABEL_ACCOUNT,
                           IDC_PREORDER_LABEL_NAME, IDC_ORDER_LABEL_CATEGORY, IDC_ORDER_LABEL_PRICE,
                           IDC_ORDER_LABEL_QUANTITY};
} // namespace

CPreOrderPage::CPreOrderPage(CWnd* parent) : CFlexDialog(IDD_PREORDER, parent) {}

CPreOrderPage::~CPreOrderPage() = default;

BOOL CPreOrderPage::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_PREORDER, parent);
}

BOOL CPreOrderPage::DestroyWindow()
{
    // The grid lets go of m_record while its window still exists; there is nothing to detach if
    // the grid never got a window.
    if (m_grid.m_hWnd)
        m_grid.SetRecord(nullptr, nullptr);
    return CFlexDialog::DestroyWindow();
}

void CPreOrderPage::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PREORDER_GRID, m_grid);
    DDX_Control(dx, IDC_ORDER_ACCOUNT, m_comboAccount);
    DDX_Control(dx, IDC_ORDER_CATEGORY, m_comboCategory);
    DDX_Control(dx, IDC_ORDER_CODE, m_editCode);
    DDX_Control(dx, IDC_ORDER_PRICE, m_editPrice);
    DDX_Control(dx, IDC_ORDER_QUANTITY, m_editQuantity);
    DDX_Check(dx, IDC_PREORDER_SHOWALL, m_nShowAll);
}

BOOL CPreOrderPage::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    UpdateData(FALSE);
    if (g_fontNumbers.m_hObject)
        for (CWnd* edit : {(CWnd*)&m_editCode, (CWnd*)&m_editPrice, (CWnd*)&m_editQuantity})
            edit->SetFont(&g_fontNumbers);
    m_nShowAll = ReadPrivateConfigure("YYWTCX", "ShowAll", TRUE);
    m_editQuantity.SetDecimals(0);
    m_editQuantity.SetEditStyle(0x441);
    m_editQuantity.SetDimText("输入报价数量");
    m_editPrice.SetDecimals(2);
    m_editPrice.SetEditStyle(0x241);
    m_editPrice.SetDimText("输入报价价格");
    if (g_nParam0609 != 0)
        BuildCategoryList();
    else
    {
        m_strAllowed = "1,2";
        m_comboCategory.SetString("1,买入|2,卖出");
        m_comboCategory.SetCurSel(0);
        ApplyCategory();
    }
    ModifyTabStyle(6, 2);
    m_editQuantity.SetSpinKey(VK_RIGHT, VK_LEFT);
    m_editPrice.SetSpinKey(VK_RIGHT, VK_LEFT);
    // This second transfer puts the ShowAll value read above into the check box; the first ran
    // while m_nShowAll still had its default.
    UpdateData(FALSE);
    GetDlgItem(IDOK)->EnableWindow(g_nConnState == 1);
    m_record.Create(g_hdrPreOrders);
    m_grid.SetRecord(&m_record, "YYWT", 0, 0);
    SetItemAlign(IDC_PREORDER_GRID, 12);
    for (UINT id : kFormItems)
        SetItemAlign(id, 1);
    return TRUE;
}

// ---------------------------------------------------------------- form

void CPreOrderPage::FillAccounts()
{
    // Every product account of the customer: the table carries no exchange.
    m_comboAccount.ResetContent();
    const CString customer = GetCurrentCustomerNo();
    for (int i = 0; i < g_recProductAccounts.GetCount(); ++i)
        if (g_recProductAccounts.Get(605, i) == customer)
        {
            // The item carries its row in the account table, so ChooseAccount need not rely on the
            // order of the list.
            int item = m_comboAccount.AddString(g_recProductAccounts.Get(2012, i));
            if (item >= 0)
                m_comboAccount.SetItemData(item, (DWORD_PTR)i);
        }
}

void CPreOrderPage::ChooseAccount()
{
    // FillAccounts has emptied the list, so after a refill the first account is taken. No
    // selection, or a row beyond the table, leaves m_strAccount empty, and OnOK refuses to send
    // without it.
    if (m_comboAccount.GetCurSel() < 0 && m_comboAccount.GetCount() > 0)
        m_comboAccount.SetCurSel(0);
    int sel = m_comboAccount.GetCurSel();
    int row = sel >= 0 ? (int)m_comboAccount.GetItemData(sel) : -1;
    m_strAccount = row >= 0 && row < g_recProductAccounts.GetCount() ? g_recProductAccounts.Get(2012, row) : CString();
}

void CPreOrderPage::BuildCategoryList()
{
    m_strAllowed = "1,2";
    if (g_nParam0609 == 0)
    {
        ApplyCategory();
        return;
    }
    m_strAllowed = m_nProductRow >= 0 ? g_recProducts.Get(2005, m_nProductRow) : CString();
    if (m_strAllowed.IsEmpty())
        m_strAllowed = "1,2";
    // The per-product list always fills the box (else it would keep no
    // item while 0611 is clear).
    m_comboCategory.SetString(FormatCategoryItems(m_strAllowed, m_nProductRow));
    // The category chosen before is kept if the new list has it, otherwise the first item takes
    // over. With category 2 active and a list holding only 1, SetSel fails, item 0 gives 1, and
    // ApplyCategory treats that as a change.
    if (m_comboCategory.SetSel((LONG)m_nCategory) < 0 && m_comboCategory.GetCount() > 0)
        m_comboCategory.SetCurSel(0);
    ApplyCategory();
}

void CPreOrderPage::ApplyCategory()
{
    // The price is checked on every call because the product may have changed under the same
    // category, but the quantity is emptied only when the category itself differs. Picking the
    // same category again keeps what was typed.
    const int v = GetSelectedCategory();
    FixPrice(v);
    if (v != m_nCategory)
    {
        m_nCategory = v;
        m_editQuantity.Empty();
        m_editQuantity.SetEditStyle(v == 1 || v == 31 || v == 55 || v == 59 ? 0x641 : 0xE61);
    }
}

int CPreOrderPage::GetSelectedCategory()
{
    int sel = m_comboCategory.GetCurSel();
    return sel >= 0 ? (int)m_comboCategory.GetLong(sel) : 0;
}

BOOL CPreOrderPage::FixPrice(int category)
{
    // The row may be -1 or beyond the table, so the status is read only for a row in range.
    // Category 18 without a product still disables the price edit but puts no value in it.
    const BOOL product = m_nProductRow >= 0 && m_nProductRow < g_recProducts.GetCount();
    const LONG status = product ? g_recProducts.GetLong(1695, m_nProductRow) : 0;
    const BOOL fixed = category == 18 || category == 19 || status == -1 || status == -2;
    if (fixed && product)
        m_editPrice.SetValue(g_recProducts.GetDouble(726, m_nProductRow), FALSE);
    m_editPrice.EnableWindow(!fixed);
    return fixed;
}

void CPreOrderPage::SelectProductByCode(const char* code)
{
    int row = SelectProduct(code);
    if (row < 0)
        return;
    m_nProductRow = row;
    m_nValidDays = g_recProducts.GetLong(3113, row);
    const CString productCode = g_recProducts.Get(2007, row), exchange = g_recProducts.Get(599, row);
    m_editCode.SetWindowText(productCode);
    m_editCode.SetModify(FALSE);
    SetDlgItemText(IDC_ORDER_NAME, g_recProducts.Get(2010, row));
    // Choosing the same product again refreshes the row and the name but keeps the typed price and
    // quantity.
    if (exchange == m_strExchange && productCode == m_strCode)
        return;
    m_strExchange = exchange;
    m_strCode = productCode;
    // This call may already set a fixed price through ApplyCategory, but the edits are emptied
    // next. That is why FixPrice runs once more below, after the new product's decimals and limits
    // are in place.
    BuildCategoryList();
    m_editPrice.Empty();
    m_editQuantity.Empty();
    const double tick = g_recProducts.GetDouble(594, row);
    double upper = g_recProducts.GetDouble(706, row), lower = g_recProducts.GetDouble(703, row);
    LONG session = g_nCurrentSessionRow;
    // With parameter 0612 at 2, bit 0x8 of the session's field 1094 removes the limits: a value of
    // 9 has the bit and passes zeros for both, as ClearForm does, while 7 lacks it and keeps
    // fields 703 and 706.
    if (g_nParam0612 == 2 && session >= 0 && session < g_recTradeSessions.GetCount() &&
        (g_recTradeSessions.GetLong(1094, session) & 0x8))
        upper = lower = 0;
    m_editPrice.SetDecimals(GetPriceDecimals(tick));
    m_editPrice.SetIncrement(tick, lower, upper);
    // A price the category or the product's status fixes stays the
    // previous close; any other starts at the last or the issue price.
    const double last = g_recProducts.GetDouble(729, row), issue = g_recProducts.GetDouble(2006, row);
    if (!FixPrice(GetSelectedCategory()))
    {
        if (last > 0)
            m_editPrice.SetValue(last, FALSE);
        else if (issue > 0)
            m_editPrice.SetValue(issue, FALSE);
    }
    m_editQuantity.SetIncrement(g_recProducts.GetDouble(1354, row), g_recProducts.GetDouble(687, row), 0);
}

void CPreOrderPage::ClearForm()
{
    m_editPrice.SetIncrement(0, 0, 0);
    m_editQuantity.SetIncrement(0, 0, 0);
    m_editPrice.Empty();
    m_editQuantity.Empty();
    SetDlgItemText(IDC_ORDER_NAME, "");
    m_editCode.Empty();
    m_editCode.SetModify(FALSE);
    m_strExchange.Empty();
    m_strCode.Empty();
    // The row is reset before the list is rebuilt, so that FixPrice finds no product whose status
    // could keep the price locked.
    m_nProductRow = -1;
    BuildCategoryList();
}

void CPreOrderPage::OnCodeLeft()
{
    // Both the loss of focus and OnOK come here; the modified flag keeps an unchanged code from
    // being looked up again.
    if (!m_editCode.GetModify())
        return;
    m_editCode.SetModify(FALSE);
    CString text = m_editCode.GetText();
    text.Trim();
    if (text.IsEmpty() || FindProductIndex(text) < 0)
    {
        ClearForm();
        HWND focus = ::GetFocus();
        // The text was copied before ClearForm emptied the edit, so it still tells a wrong code
        // from none. Only a wrong code pulls the focus back, and only while the focus is inside
        // this page, so leaving for another window is not hindered.
        if (!text.IsEmpty() && focus && ::IsChild(m_hWnd, focus))
            m_editCode.SetFocus();
        return;
    }
    SelectProductByCode(text);
}

// ---------------------------------------------------------------- requests

void CPreOrderPage::OnOK()
{
    UpdateData(TRUE);
    // Enter can start this with the code edit still focused, before any EN_KILLFOCUS, so a freshly
    // typed code is looked up here. A wrong one leaves m_nProductRow at -1 and is stopped by the
    // test below.
    OnCodeLeft();
    CString code = m_editCode.GetText();
    code.Trim();
    if (code.IsEmpty() || m_nProductRow < 0 || m_strAccount.IsEmpty())
    {
        m_editCode.SetFocus();
        return;
    }
    if (m_editPrice.IsEmpty())
    {
        m_editPrice.SetFocus();
        return;
    }
    if (m_editQuantity.GetLong() <= 0)
    {
        m_editQuantity.SetFocus();
        return;
    }
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206207);
    SetRequestAccount(r, GetCurrentCustomerNo());
    // The chain stops at the first value the request does not accept; nothing is sent then and the
    // text prepared below is shown.
    BOOL items = r->SetString(1756, m_strCode) && r->SetString(2901, m_strAccount) && r->SetLong(683, m_nCategory) &&
                 r->SetLong(684, m_editQuantity.GetLong()) && r->SetDouble(682, atof(m_editPrice.GetText()));
    LONG result = 0;
    CString answer = "预埋单信息含有无效字符,未发送";
    if (items)
    {
        r->SendAndWait();
        // The text is taken before the rows are read, so an answer without rows still has its text
        // shown; result then stays 0 and the typed quantity is kept for another try.
        answer = r->GetErrorText();
        while (r->NextRow())
        {
            result = r->GetLong(507);
            answer = r->GetErrorText();
        }
    }
    CFixRequest::Release(r);
    if (result > 0)
        m_editQuantity.Empty();
    Reload();
    MessageBox(answer, "预埋单", MB_OK | MB_ICONINFORMATION);
}

void CPreOrderPage::Reload()
{
    m_record.Create(g_hdrPreOrders);
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206206);
    SetRequestAccount(r, GetCurrentCustomerNo());
    r->SendAndWait();
    while (r->NextRow())
    {
        // Rows with a negative 507 are not listed as pre-orders. With ShowAll off, a row with 2376
        // of 0 stays and one with 1 is dropped.
        if (r->GetLong(507) < 0)
            continue;
        if (!m_nShowAll && r->GetLong(2376) != 0)
            continue;
        m_record.GetMemRecord()->Append();
        r->CopyRowTo(&m_record);
        LONG category = m_record.GetLong(683);
        m_record.Set(752, (const char*)GetOrderCategoryText((int)category));
        m_record.Set(100, (LONG)(category == 1 ? 9 : 2));
    }
    ShowStatusMessage(r->GetErrorText(), 0);
    CFixRequest::Release(r);
    m_grid.Refresh();
}

int CPreOrderPage::GetFocusedRecord()
{
    int row = m_grid.GetActiveItem();
    if (row < 0)
        return -1;
    int recno = m_grid.GetMapRecno(row);
    return recno >= 0 && recno < m_record.GetCount() ? recno : -1;
}

void CPreOrderPage::SendOrVoid(BOOL send)
{
    const char* title = send ? "发送预委托" : "作废预委托";
    const int count = m_record.GetCount();
    if (count <= 0)
        return;
    std::vector<int> rows;
    // Ticked rows are gathered whatever their state, which the sending loop checks later; the
    // focused row, used when none is ticked, is checked before the question is asked.
    for (int i = 0; i < count; ++i)
        if (m_record.GetLong(3010, i) == 1)
            rows.push_back(i);
    if (!rows.empty())
    {
        if (MessageBox(send ? "确认发送已选择的预委托?" : "确认作废已选择的预委托?", title,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    else
    {
        int current = GetFocusedRecord();
        if (current < 0 || m_record.GetLong(2376, current) != 0)
            return;
        if (MessageBox(send ? "确认发送当前预委托?" : "确认作废当前预委托?", title, MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return;
        rows.push_back(current);
    }
    int successes = 0, failures = 0;
    CString lastText, failureText;
    for (int i : rows)
    {
        // A ticked row whose state is no longer 0 is passed over and counted neither way. Of five
        // ticked rows, if the first has 2376 of 1, the second is accepted and the third refused,
        // then successes and failures are 1 each, total is 2 and the last two are never requested.
        if (m_record.GetLong(2376, i) != 0)
            continue;
        CFixRequest* r = CFixRequest::Create(g_pSession);
        r->SetFunction(send ? 206209 : 206208);
        SetRequestAccount(r, GetCurrentCustomerNo());
        LONG result = 0;
        if (r->SetString(681, m_record.Get(681, i)))
        {
            r->SendAndWait();
            r->NextRow();
            result = r->GetLong(507);
            lastText = r->GetErrorText();
        }
        else
            lastText = "预埋单信息含有无效字符,未发送";
        CFixRequest::Release(r);
        // A refusal or an answer that never came (507 of 0) stops the batch.
        if (result <= 0)
        {
            ++failures;
            failureText = lastText;
            break;
        }
        ++successes;
    }
    const int total = successes + failures;
    if (total <= 0)
        return;
    // A sent pre-order is an order of the day that freezes funds or
    // holdings: the other pages and the funds follow, as after an order.
    if (send && successes > 0)
        PostToMainWindow(WM_DATA_CHANGED, 0xD, 0);
    // The reload has to wait until the loop is over, as it rebuilds m_record, whose row numbers
    // the loop uses.
    Reload();
    CString text;
    if (total == 1)
        text = lastText;
    else
    {
        text.Format(send ? "发送预委托%s,共发送%d笔" : "作废预委托%s,共发送%d笔", successes ? "成功" : "失败", total);
        if (successes)
        {
            CString part;
            part.Format(",成功笔数:%d", successes);
            text += part;
        }
        if (failures)
        {
            CString part;
            part.Format(",失败笔数:%d,最后一笔失败说明:\n%s", failures, (const char*)failureText);
            text += part;
        }
    }
    MessageBox(text, title, MB_OK | (failures ? MB_ICONSTOP : MB_ICONINFORMATION));
}

// ---------------------------------------------------------------- messages

LRESULT CPreOrderPage::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_SHOWWINDOW && wp)
    {
        LRESULT r = CFlexDialog::WindowProc(msg, wp, lp);
        FillAccounts();
        ChooseAccount();
        Reload();
        return r;
    }
    return CFlexDialog::WindowProc(msg, wp, lp);
}

BOOL CPreOrderPage::OnCommand(WPARAM wp, LPARAM lp)
{
    const UINT id = LOWORD(wp), code = HIWORD(wp);
    switch (id)
    {
    case IDC_ORDER_CODE:
        if (code == EN_KILLFOCUS)
            OnCodeLeft();
        break;
    case IDC_ORDER_PRICE:
        if (code == EN_KILLFOCUS)
            m_editPrice.SetModify(FALSE);
        else if (code == EN_SETFOCUS)
            ShowStatusMessage("输入预约价格， ＋－ 调整", 0);
        break;
    case IDC_ORDER_QUANTITY:
        if (code == EN_SETFOCUS)
            ShowStatusMessage("输入预约数量， ＋－ 调整", 0);
        break;
    case IDC_ORDER_CATEGORY:
        // While the list is open, CBN_SELCHANGE is ignored and the choice counts at CBN_SELENDOK.
        // Otherwise merely moving through the open list would reach ApplyCategory, which empties
        // the quantity on each change of category.
        if (code == CBN_SELENDOK || (code == CBN_SELCHANGE && !m_comboCategory.GetDroppedState()))
            ApplyCategory();
        break;
    case IDC_ORDER_ACCOUNT:
        if (code == CBN_SELENDOK || (code == CBN_SELCHANGE && !m_comboAccount.GetDroppedState()))
            ChooseAccount();
        break;
    case IDC_PREORDER_SHOWALL:
        if (code == BN_CLICKED)
        {
            // The check box has to reach m_nShowAll first, since both the stored setting and
            // Reload's filter use it.
            UpdateData(TRUE);
            WritePrivateConfigure("YYWTCX", "ShowAll", m_nShowAll);
            Reload();
        }
        return TRUE;
    case IDC_PAGE_REFRESH:
        if (code == BN_CLICKED)
            Reload();
        return TRUE;
    case IDC_PREORDER_SEND:
    case IDC_PREORDER_VOID:
        if (code == BN_CLICKED)
            SendOrVoid(id == IDC_PREORDER_SEND);
        return TRUE;
    }
    return CFlexDialog::OnCommand(wp, lp);
}

BOOL CPreOrderPage::PreTranslateMessage(MSG* msg)
{
    // Returning TRUE swallows the key, so that plus or minus steps the value and is not typed into
    // the edit as well.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_OEM_PLUS || msg->wParam == VK_OEM_MINUS))
        for (CFlexEdit* edit : {&m_editPrice, &m_editQuantity})
            if (msg->hwnd == edit->m_hWnd)
            {
                edit->Increase(msg->wParam == VK_OEM_PLUS ? 1 : -1);
                return TRUE;
            }
    return CFlexDialog::PreTranslateMessage(msg);
}

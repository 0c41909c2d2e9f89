/*
 * Runs an order entry panel that switches between a one-sided order layout and a two-sided quote
 * layout. A code typed, a row picked elsewhere or an order ticket leads to SelectProductByCode,
 * which stores the product, picks the layout, rebuilds the category box, sets the limits and asks
 * for the maximum quantity. OnOK then checks the fields and sends the order, or hands over to
 * SubmitQuote for a quote. These steps share the product row, code, category and mode held as
 * members, so a product has to be selected before limits, quantity queries or submission can work.
 */
#include "pages/OrderEntryPage.h"

#include <cmath>
#include <cstring>

#include "pages/DeliveryAddressDlg.h"
#include "pages/ListPage.h"
#include "pages/OrderCategories.h"
#include "pages/OrderQueries.h"
#include "pages/OrderResource.h"
#include "pages/OrderVoucher.h"
#include "pages/RiskNoticeDlg.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/OrderTicket.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SharedHelpers.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"

namespace
{
// The numeric fields of both layouts.
const UINT kNumericEdits[] = {IDC_ORDER_PRICE,     IDC_ORDER_QUANTITY,   IDC_ORDER_MAXQTY,  IDC_ORDER_YIELD,
                              IDC_ORDER_AGREEMENT, IDC_QUOTE_BUYPRICE,   IDC_QUOTE_BUYQTY,  IDC_QUOTE_BUYMAX,
                              IDC_QUOTE_BUYYIELD,  IDC_QUOTE_SELLPRICE,  IDC_QUOTE_SELLQTY, IDC_QUOTE_SELLMAX,
                              IDC_QUOTE_SELLYIELD, 0};
// The zero at the end stops the constructor's loop. An id missing here gets no CFlexEdit, and
// Edit() throws for it.
const UINT kAllEdits[] = {IDC_ORDER_FUNDS, IDC_ORDER_CODE, IDC_ORDER_PRICE, IDC_ORDER_QUANTITY, IDC_ORDER_MAXQTY,
                          IDC_ORDER_YIELD, IDC_ORDER_AGREEMENT, IDC_QUOTE_BUYPRICE, IDC_QUOTE_BUYQTY,
                          IDC_QUOTE_BUYMAX, IDC_QUOTE_BUYYIELD, IDC_QUOTE_SELLPRICE, IDC_QUOTE_SELLQTY,
                          IDC_QUOTE_SELLMAX, IDC_QUOTE_SELLYIELD, 0};
// The ordinary order's rows: labels, then their fields (the yield row last).
const UINT kOrderLabels[] = {IDC_ORDER_LABEL_CATEGORY, IDC_ORDER_LABEL_PRICE, IDC_ORDER_LABEL_QUANTITY,
                             IDC_ORDER_LABEL_MAXQTY, IDC_ORDER_LABEL_YIELD};
// Entry i belongs to entry i of kOrderLabels, since Relayout moves both with one index. Index 4 is
// the yield row, which has its own show condition there.
const UINT kOrderFields[] = {IDC_ORDER_CATEGORY, IDC_ORDER_PRICE, IDC_ORDER_QUANTITY, IDC_ORDER_MAXQTY,
                             IDC_ORDER_YIELD};
// The two-sided quote's rows, in the order of the template.
const UINT kQuoteFields[] = {IDC_QUOTE_BUYPRICE,  IDC_QUOTE_BUYQTY,  IDC_QUOTE_BUYMAX,  IDC_QUOTE_BUYYIELD,
                             IDC_QUOTE_SELLPRICE, IDC_QUOTE_SELLQTY, IDC_QUOTE_SELLMAX, IDC_QUOTE_SELLYIELD};
// Runs parallel to kQuoteFields. Relayout relies on the positions: index 3 is the buy yield, index
// 7 the sell yield, and the sell rows begin at index 4.
const UINT kQuoteLabels[] = {IDC_QUOTE_LABEL_BUYPRICE,  IDC_QUOTE_LABEL_BUYQTY,  IDC_QUOTE_LABEL_BUYMAX,
                             IDC_QUOTE_LABEL_BUYYIELD,  IDC_QUOTE_LABEL_SELLPRICE, IDC_QUOTE_LABEL_SELLQTY,
                             IDC_QUOTE_LABEL_SELLMAX,   IDC_QUOTE_LABEL_SELLYIELD};
// Fields that step with "=" and "-".
const UINT kStepEdits[] = {IDC_QUOTE_BUYPRICE, IDC_QUOTE_BUYQTY, IDC_ORDER_PRICE,
                           IDC_QUOTE_SELLQTY,  IDC_QUOTE_SELLPRICE, IDC_ORDER_QUANTITY};
// Read-only figures drawn in navy.
const UINT kNavyFields[] = {IDC_QUOTE_BUYMAX,   IDC_ORDER_FUNDS,    IDC_QUOTE_SELLMAX, IDC_ORDER_MAXQTY,
                            IDC_ORDER_YIELD,    IDC_QUOTE_BUYYIELD, IDC_QUOTE_SELLYIELD};

// Odd values are buying categories and even values selling ones. SelectCategoryItem,
// QueryMaxQuantity and RunOrderDialogs depend on this parity, so a new category has to follow it.
const char kFourCategories[] = "1,买入|2,卖出|55,意向买入|56,意向卖出";
const char kSixCategories[] = "1,买入|2,卖出|55,意向买入|56,意向卖出|59,确定买入|60,确定卖出";

// The array length is deduced from the argument, so the list needs no terminating zero.
template <size_t N> bool Contains(const UINT (&ids)[N], UINT id)
{
    for (UINT i : ids)
        if (i == id)
            return true;
    return false;
}

int CurrentSessionType()
{
    // A session row outside the table gives type 0. The agreement field needs type 16 or 64, so it
    // stays closed in that case.
    LONG row = g_nCurrentSessionRow;
    return row >= 0 && row < g_recTradeSessions.GetCount() ? (int)g_recTradeSessions.GetLong(2017, row) : 0;
}

// Quantity styles: the range and step checks stay for buying categories.
DWORD QuantityStyle(int category)
{
    // The other categories get the buying style plus the bits 0x820: 0x641 | 0x820 is 0xE61.
    return category == 1 || category == 31 || category == 55 || category == 59 ? 0x641 : 0xE61;
}

CString Today()
{
    return CTime::GetCurrentTime().Format("%Y%m%d");
}
} // namespace

COrderEntryPage::COrderEntryPage(CWnd* parent) : CFlexDialog(IDD_ORDERENTRY, parent)
{
    // The edit objects are made before any window exists, because DoDataExchange later attaches
    // each one to its control. The map owns them and the destructor deletes them.
    for (const UINT* id = kAllEdits; *id; ++id)
        m_edits[*id] = new CFlexEdit;
}

COrderEntryPage::~COrderEntryPage()
{
    for (auto& e : m_edits)
        delete e.second;
}

void COrderEntryPage::SetProductMode(int mode)
{
    // The mode can be preset only before the window is created. Afterwards SelectProductByCode
    // changes it together with the layout, and a change made here would leave the two apart.
    // Values other than 1 (order) and 2 (quote) are ignored.
    if (!m_hWnd && (mode == 1 || mode == 2))
        m_nMode = mode;
}

BOOL COrderEntryPage::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_ORDERENTRY, parent);
}

BOOL COrderEntryPage::DestroyWindow()
{
    // The page is unregistered and the global handle compared while m_hWnd is still valid.
    // g_hOrderPanel is cleared only if it names this window, so a panel that has since taken over
    // keeps its place. The title font goes last because the title control uses it until the window
    // is gone.
    UnregisterPageWnd(m_hWnd);
    if (g_hOrderPanel == m_hWnd)
        g_hOrderPanel = nullptr;
    BOOL done = CFlexDialog::DestroyWindow();
    m_fontTitle.DeleteObject();
    return done;
}

void COrderEntryPage::DeletePanel()
{
    // The panel must have been allocated with new, and the caller must not touch the pointer after
    // this call. The window is destroyed first, while the object is still complete.
    if (m_hWnd)
        DestroyWindow();
    delete this;
}

CFlexEdit& COrderEntryPage::Edit(UINT id)
{
    // The map's at() throws for an id that is not in kAllEdits instead of adding a null entry.
    return *m_edits.at(id);
}

BOOL COrderEntryPage::IsEditEmpty(UINT id)
{
    return Edit(id).IsEmpty();
}

void COrderEntryPage::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ORDER_ACCOUNT, m_comboAccount);
    DDX_Control(dx, IDC_ORDER_CATEGORY, m_comboCategory);
    DDX_Control(dx, IDC_ORDER_DETAILQUOTE, m_btnDetailQuote);
    DDX_Control(dx, IDC_ORDER_VALIDDATE, m_datePicker);
    // Each edit object is tied to the control with the same id, so the dialog template has to
    // contain every id of kAllEdits.
    for (auto& e : m_edits)
        DDX_Control(dx, (int)e.first, *e.second);
    DDX_Check(dx, IDC_ORDER_VALIDCHECK, m_nValidDateChecked);
}

BOOL COrderEntryPage::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    UpdateData(FALSE);
    LOGFONT lf{};
    // A negative height asks for a character height of 20 instead of a cell height. Character set
    // 134 is GB2312_CHARSET, which suits the Chinese face name.
    lf.lfHeight = -20;
    lf.lfWeight = 700;
    lf.lfCharSet = 134;
    strcpy(lf.lfFaceName, "宋体");
    // SetFont passes on the handle without taking ownership, so the font is a member and lives
    // until DestroyWindow deletes it.
    if (m_fontTitle.CreateFontIndirect(&lf))
        GetDlgItem(IDC_ORDER_TITLE)->SetFont(&m_fontTitle);
    for (UINT id : {IDC_ORDER_CODE, IDC_ORDER_PRICE, IDC_ORDER_QUANTITY, IDC_ORDER_AGREEMENT, IDC_QUOTE_BUYPRICE,
                    IDC_QUOTE_BUYQTY, IDC_QUOTE_SELLPRICE, IDC_QUOTE_SELLQTY})
        if (g_fontNumbers.m_hObject)
            Edit(id).SetFont(&g_fontNumbers);
    // The side words of the quote labels come from the texts of categories 1 and 2, so they follow
    // those texts and are not fixed in the template.
    const CString buy = GetOrderCategoryText(1), sell = GetOrderCategoryText(2);
    CString text;
    text.Format("%s价格", (const char*)buy);
    SetDlgItemText(IDC_QUOTE_LABEL_BUYPRICE, text);
    text.Format("%s数量", (const char*)buy);
    SetDlgItemText(IDC_QUOTE_LABEL_BUYQTY, text);
    text.Format("可%s量", (const char*)buy);
    SetDlgItemText(IDC_QUOTE_LABEL_BUYMAX, text);
    text.Format("%s价格", (const char*)sell);
    SetDlgItemText(IDC_QUOTE_LABEL_SELLPRICE, text);
    text.Format("%s数量", (const char*)sell);
    SetDlgItemText(IDC_QUOTE_LABEL_SELLQTY, text);
    text.Format("可%s量", (const char*)sell);
    SetDlgItemText(IDC_QUOTE_LABEL_SELLMAX, text);
    RegisterPageWnd(m_hWnd);

    // Where the layout's rows stand in the template: every layout starts
    // from there, so that showing and hiding the date row never drifts.
    for (UINT id : {IDC_ORDER_NAME, IDC_ORDER_VALIDDATE, IDOK, IDCANCEL})
        m_templateRects[id] = CRect();
    for (UINT id : kOrderLabels)
        m_templateRects[id] = CRect();
    for (UINT id : kOrderFields)
        m_templateRects[id] = CRect();
    for (UINT id : kQuoteLabels)
        m_templateRects[id] = CRect();
    for (UINT id : kQuoteFields)
        m_templateRects[id] = CRect();
    // GetWindowRect gives screen coordinates, while MoveWindow on a child control expects client
    // ones, hence the conversion. This has to run before the first Relayout, and an id without a
    // control keeps an empty rectangle.
    for (auto& r : m_templateRects)
        if (CWnd* item = GetDlgItem((int)r.first))
        {
            item->GetWindowRect(&r.second);
            ScreenToClient(&r.second);
        }

    // Two decimals serve until a product is chosen; SetProductLimits then derives the number from
    // the product's tick.
    for (UINT id : {IDC_ORDER_PRICE, IDC_QUOTE_BUYPRICE, IDC_QUOTE_SELLPRICE})
    {
        Edit(id).SetDecimals(2);
        Edit(id).SetEditStyle(0x241);
    }
    for (UINT id : {IDC_ORDER_QUANTITY, IDC_QUOTE_BUYQTY, IDC_QUOTE_SELLQTY, IDC_ORDER_MAXQTY, IDC_QUOTE_BUYMAX,
                    IDC_QUOTE_SELLMAX, IDC_ORDER_AGREEMENT})
        Edit(id).SetDecimals(0);
    Edit(IDC_ORDER_QUANTITY).SetEditStyle(0x441);
    Edit(IDC_QUOTE_BUYQTY).SetEditStyle(0x641);
    Edit(IDC_QUOTE_SELLQTY).SetEditStyle(0x661);
    Edit(IDC_ORDER_FUNDS).SetDecimals(-1);
    Edit(IDC_ORDER_PRICE).SetDimText("输入报价价格");
    Edit(IDC_ORDER_QUANTITY).SetDimText("输入报价数量");
    Edit(IDC_ORDER_AGREEMENT).SetDimText("输入协议编号");

    // With 0609 set the list comes from the product; as row -1 means none yet, it falls back to
    // "1,2". Otherwise the box gets fixed items, and m_strAllowed records which categories a
    // ticket may select directly.
    if (g_nParam0609 != 0)
        BuildCategoryList(-1);
    else if (g_nParam0611 != 0)
    {
        m_strAllowed = "1,2,55,56";
        m_comboCategory.SetString(kFourCategories);
    }
    else
    {
        m_strAllowed = "1,2";
        // Category 3 stands at index 2, and OnCodeTyped selects it by that position. Reordering
        // these items would make it pick a wrong category.
        m_comboCategory.SetString("1,买入|2,卖出|3,配售缴款");
    }
    if (m_comboCategory.GetCount() > 0)
        m_comboCategory.SetCurSel(0);
    // This sets m_nCategory, the styles and the title for the first item. The quantity query
    // inside returns at once, since no code is set yet.
    ApplyCategory();

    ModifyTabStyle(6, 2);
    for (UINT id : {IDC_ORDER_QUANTITY, IDC_ORDER_PRICE, IDC_QUOTE_BUYQTY, IDC_QUOTE_BUYPRICE, IDC_QUOTE_SELLQTY,
                    IDC_QUOTE_SELLPRICE})
        Edit(id).SetSpinKey(VK_RIGHT, VK_LEFT);
    ReadSettings();
    SetDetailQuoteBitmap();
    g_hOrderPanel = m_hWnd;
    CTime now = CTime::GetCurrentTime();
    m_datePicker.SetTime(&now);
    UpdateData(FALSE);
    EnableByLinkState();
    Relayout();
    // The order matters: ChooseAccount reads the table row that FillAccounts stored with each
    // item, and ShowFunds searches by the fund account and currency that ChooseAccount sets.
    FillAccounts();
    ChooseAccount();
    ShowFunds();
    return TRUE;
}

void COrderEntryPage::ReadSettings()
{
    m_bShowDetailQuote = ReadPrivateConfigure("TESSAM", "ShowDetailQuote", TRUE);
    m_bOrderConfirm = ReadPrivateConfigure("TESSAM", "Order Confirm", TRUE);
    m_bOrderPrompt = ReadPrivateConfigure("TESSAM", "Order Prompt", TRUE);
    m_bOrderPrint = ReadPrivateConfigure("TESSAM", "Order Print", TRUE);
    m_bNumericLeftAlign = ReadPrivateConfigure("SYSTEM", "Numeric Leftalign", FALSE);
    for (const UINT* id = kNumericEdits; *id; ++id)
        if (CWnd* item = GetDlgItem((int)*id))
        {
            // The settings are read again on a live panel when PAGEBIT_SETTINGS arrives, so the
            // right alignment has to be removable as well as addable.
            if (m_bNumericLeftAlign)
                item->ModifyStyle(ES_RIGHT, 0);
            else
                item->ModifyStyle(0, ES_RIGHT);
            item->Invalidate();
        }
}

void COrderEntryPage::SetDetailQuoteBitmap()
{
    m_btnDetailQuote.SetBitmap(m_bShowDetailQuote ? IDB_DETAILQUOTE_ON : IDB_DETAILQUOTE_OFF,
                               AfxGetResourceHandle(), 0xFF00FF, 1);
    m_btnDetailQuote.Invalidate();
}

void COrderEntryPage::EnableByLinkState()
{
    // Orders can be submitted only while the connection state is 1. The button is set again by
    // OnTradeCommand and, in one branch, by BuildCategoryList.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(g_nConnState == 1);
    if (m_nMode == 1)
    {
        // Here the session type alone decides. ApplyCategory looks at the category and at 0611
        // too, and may close the field again.
        int type = g_nCurrentSessionRow >= 0 ? CurrentSessionType() : 0;
        Edit(IDC_ORDER_AGREEMENT).EnableWindow(type == 16 || type == 64);
    }
}

// ---------------------------------------------------------------- layout

void COrderEntryPage::Relayout()
{
    // There is nothing to place until OnInitDialog has recorded the template positions.
    if (!m_hWnd || m_templateRects.empty())
        return;
    // The date row appears only for a product whose orders may stand for two days or more; with
    // fewer there is no date to choose.
    const BOOL dateRow = m_nValidDays >= 2;
    for (UINT id : {IDC_ORDER_VALIDCHECK, IDC_ORDER_VALIDDATE})
        GetDlgItem((int)id)->ShowWindow(dateRow ? SW_SHOW : SW_HIDE);
    // The rows below hang from this edge: the bottom of the date row when it is shown, otherwise
    // the bottom of the name row. If those edges were 90 and 60, the first row would start at 95
    // or at 65.
    const int anchor = dateRow ? m_templateRects[IDC_ORDER_VALIDDATE].bottom : m_templateRects[IDC_ORDER_NAME].bottom;
    auto place = [this](UINT id, int dy, BOOL show)
    {
        CWnd* item = GetDlgItem((int)id);
        if (!item)
            return;
        // A copy is shifted and the stored rectangle stays as recorded, so each layout can be
        // computed afresh from the same positions.
        CRect r = m_templateRects[id];
        r.OffsetRect(0, dy);
        item->MoveWindow(&r);
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
    };
    int lastBottom = anchor;
    if (m_nMode == 2)
    {
        for (UINT id : kOrderLabels)
            GetDlgItem((int)id)->ShowWindow(SW_HIDE);
        for (UINT id : kOrderFields)
            GetDlgItem((int)id)->ShowWindow(SW_HIDE);
        // One offset moves the whole block so that its first row starts 5 units below the anchor
        // and the spacing of the template is kept.
        const int dy = anchor + 5 - m_templateRects[IDC_QUOTE_BUYPRICE].top;
        const BOOL yield = g_nParam0611 == 1;
        for (int i = 0; i < 8; ++i)
        {
            // Without the buy yield row the sell rows move up into its place.
            int shift = !yield && i > 3 ? dy - 28 : dy;
            // The sell yield at index 7 stays hidden in either case, and the buy yield at index 3
            // shows only with 0611 equal to 1. Without it the visible rows are 0 to 2 and 4 to 6,
            // the latter 28 units higher.
            BOOL show = !(i == 3 && !yield) && i != 7;
            place(kQuoteFields[i], shift, show);
            place(kQuoteLabels[i], shift, show);
            // Hidden rows don't count, so the buttons close up beneath the last row that is really
            // shown.
            if (show)
                lastBottom = m_templateRects[kQuoteLabels[i]].bottom + shift;
        }
    }
    else
    {
        for (UINT id : kQuoteLabels)
            GetDlgItem((int)id)->ShowWindow(SW_HIDE);
        for (UINT id : kQuoteFields)
            GetDlgItem((int)id)->ShowWindow(SW_HIDE);
        const int dy = anchor + 5 - m_templateRects[IDC_ORDER_CATEGORY].top;
        for (int i = 0; i < 5; ++i)
        {
            // The first four rows are permanent in this layout; index 4, the yield, needs 0611
            // equal to 1.
            BOOL show = i < 4 || g_nParam0611 == 1;
            place(kOrderLabels[i], dy, show);
            place(kOrderFields[i], dy, show);
            if (show)
                lastBottom = m_templateRects[kOrderFields[i]].bottom + dy;
        }
    }
    // The agreement-number row is never laid out: an order ticket fills it.
    GetDlgItem(IDC_ORDER_LABEL_AGREEMENT)->ShowWindow(SW_HIDE);
    Edit(IDC_ORDER_AGREEMENT).ShowWindow(SW_HIDE);
    GetDlgItem(IDC_ORDER_INTENTION)->ShowWindow(SW_HIDE);
    // Both buttons take the offset worked out for IDOK, which puts it 10 units below the last
    // visible row and keeps the distance between the two.
    const int buttonsDy = lastBottom + 10 - m_templateRects[IDOK].top;
    place(IDOK, buttonsDy, TRUE);
    place(IDCANCEL, buttonsDy, TRUE);
    Invalidate();
}

void COrderEntryPage::ShowAgreementNumber(BOOL show)
{
    if ((show != 0) == (m_bShowAgreement != 0))
        return;
    m_bShowAgreement = show != 0;
    if (m_nMode == 1)
        Relayout();
}

// ---------------------------------------------------------------- categories

int COrderEntryPage::GetSelectedCategory()
{
    int sel = m_comboCategory.GetCurSel();
    // No selection counts as category 0, which callers have to expect when the box is empty.
    return sel >= 0 ? (int)m_comboCategory.GetLong(sel) : 0;
}

void COrderEntryPage::SelectCategoryItem(int category)
{
    // Finished if the exact value was found, or if the box has no item to fall back on.
    if (m_comboCategory.SetSel((LONG)category) >= 0 || m_comboCategory.GetCount() <= 0)
        return;
    // Absent from the box: the first item of the same side (odd values buy,
    // even ones sell), so that a sell never turns into a buy; else the first.
    for (int i = 0; i < m_comboCategory.GetCount(); ++i)
        if (category > 0 && m_comboCategory.GetLong(i) > 0 && (m_comboCategory.GetLong(i) & 1) == (category & 1))
        {
            // With 56 wanted and only 1 and 2 offered, the exact match fails; 56 & 1 is 0, so the
            // item with value 2 is taken.
            m_comboCategory.SetCurSel(i);
            return;
        }
    m_comboCategory.SetCurSel(0);
}

void COrderEntryPage::SetCategory(int category, BOOL enable)
{
    m_comboCategory.EnableWindow(TRUE);
    SelectCategoryItem(category);
    ApplyCategory();
    m_comboCategory.EnableWindow(enable);
    // With enable FALSE the category counts as locked: OnOrderTicket skips its own category choice
    // and OnCodeTyped returns without reacting.
    m_bCategoryFree = enable != 0;
    int sel = m_comboCategory.GetCurSel();
    SetDlgItemText(IDC_ORDER_TITLE, sel >= 0 ? (const char*)m_comboCategory.GetNote(sel) : "");
    GetDlgItem(IDC_ORDER_TITLE)->Invalidate();
}

void COrderEntryPage::BuildCategoryList(int row)
{
    const BOOL product = row >= 0 && row < g_recProducts.GetCount();
    // This branch offers the pair 55 and 56 whatever the product's own list says. It depends on
    // g_nOrderEntryMode, so SelectProductByCode sets that global before calling.
    if (g_nParam0611 == 1 && g_nOrderEntryMode == 1)
    {
        m_strAllowed = "55,56";
        FillCategoryBox(row);
        GetDlgItem(IDOK)->EnableWindow(g_nConnState == 1);
        m_comboCategory.EnableWindow(TRUE);
        Edit(IDC_ORDER_PRICE).EnableWindow(TRUE);
    }
    else
    {
        m_strAllowed = product ? g_recProducts.Get(2005, row) : CString();
        // The two numbers are removed as one piece of text: "1,2,59,60" becomes "1,2". They have
        // to stand next to each other in this order, after another item.
        if (g_nParam0611 != 2)
            m_strAllowed.Replace(",59,60", "");
        if (m_strAllowed.IsEmpty())
            m_strAllowed = "1,2";
        // FillCategoryBox may leave the box as it is, yet m_strAllowed is still up to date for the
        // test in OnOrderTicket.
        FillCategoryBox(row);
    }
    // With 0609 set the product's own list has the last word. It replaces the pair 55 and 56 or
    // the shortened list from above, and it keeps 59 and 60.
    if (g_nParam0609 != 0)
    {
        m_strAllowed = product ? g_recProducts.Get(2005, row) : CString();
        if (m_strAllowed.IsEmpty())
            m_strAllowed = "1,2";
        FillCategoryBox(row);
    }
}

void COrderEntryPage::FillCategoryBox(int row)
{
    // The per-product list fills the box in the intention-order mode and
    // whenever the categories come from the product (0609): with 0609 set
    // and 0611 clear the box would otherwise keep no item at all. Without
    // either the box keeps its built-in items.
    if (!((g_nParam0611 != 0 && g_nOrderEntryMode == 1) || g_nParam0609 != 0))
        return;
    const CString items = FormatCategoryItems(m_strAllowed, row);
    m_comboCategory.SetString(items);
    m_comboCategory.EnableWindow(TRUE);
    // The new items may lack the category in use. SelectCategoryItem then settles on a
    // replacement, and ApplyCategory carries it over to m_nCategory and the dependent fields.
    SelectCategoryItem(m_nCategory);
    ApplyCategory();
}

// Brings the panel in line with the selected category. The agreement field, price lock and title
// are set on every call, whereas the quantity, its styles and the maximum are reset only when the
// category has changed. Refilling the box with the same category therefore keeps a typed quantity.
void COrderEntryPage::ApplyCategory()
{
    const int v = GetSelectedCategory();
    const int s = CurrentSessionType();
    CFlexEdit& agreement = Edit(IDC_ORDER_AGREEMENT);
    // An agreement number needs session type 16 or 64 and a category that takes one. With 0611
    // equal to 2 in session 16, category 59 opens the field, while category 1 empties and closes
    // it.
    if (v == 55 || v == 56 || v == 18 || v == 19 || (g_nParam0611 == 1 && m_nMode == 1) || (s != 16 && s != 64) ||
        (g_nParam0611 == 2 && (v == 1 || v == 2)))
    {
        agreement.Empty();
        agreement.EnableWindow(FALSE);
    }
    else
        agreement.EnableWindow(TRUE);

    // This has to come before the quantity query, because it may write the price which that query
    // reads.
    FixPrice(v);

    if (v != m_nCategory)
    {
        // The member is updated before QueryMaxQuantity, which asks for m_nCategory and not for
        // the box's selection.
        m_nCategory = v;
        Edit(IDC_ORDER_QUANTITY).Empty();
        for (UINT id : {IDC_ORDER_QUANTITY, IDC_QUOTE_BUYQTY, IDC_QUOTE_SELLQTY})
            Edit(id).SetEditStyle(QuantityStyle(v));
        CString label;
        label.Format("可%s量", (const char*)GetOrderCategoryText(v));
        SetDlgItemText(IDC_ORDER_LABEL_MAXQTY, label);
        // Both figures belong to the old category. They are emptied first because the query
        // returns without writing a maximum when a buying category has no price.
        Edit(IDC_ORDER_MAXQTY).Empty();
        Edit(IDC_ORDER_YIELD).Empty();
        QueryMaxQuantity(TRUE);
    }
    int sel = m_comboCategory.GetCurSel();
    SetDlgItemText(IDC_ORDER_TITLE, sel >= 0 ? (const char*)m_comboCategory.GetNote(sel) : "");
    GetDlgItem(IDC_ORDER_TITLE)->Invalidate();
}

BOOL COrderEntryPage::FixPrice(int category)
{
    const BOOL product = m_nProductRow >= 0 && m_nProductRow < g_recProducts.GetCount();
    const LONG status = product ? g_recProducts.GetLong(1695, m_nProductRow) : 0;
    CFlexEdit& price = Edit(IDC_ORDER_PRICE);
    // The price is fixed by category 3, 18 or 19, or by product status -1 or -2. Without a product
    // the field is locked but not filled; SetProductLimits calls again once the product is known.
    // The result tells it whether to skip the default price.
    const BOOL fixed = category == 3 || category == 18 || category == 19 || status == -1 || status == -2;
    if (fixed && product)
        price.SetValue(g_recProducts.GetDouble(726, m_nProductRow), FALSE);
    price.EnableWindow(!fixed);
    return fixed;
}

// ---------------------------------------------------------------- product

void COrderEntryPage::SelectProductRow(int row)
{
    if (row < 0 || row >= g_recProducts.GetCount())
        return;
    // The flag keeps OnCodeTyped from treating this change of text as typing and moving the focus.
    m_bSettingCode = TRUE;
    Edit(IDC_ORDER_CODE).SetWindowText(g_recProducts.Get(2007, row));
    m_bSettingCode = FALSE;
    // OnCodeLeft ignores an unmodified field, and setting the text from code clears the edit's
    // modified mark. It is set by hand so that the call below really selects the product.
    Edit(IDC_ORDER_CODE).SetModify(TRUE);
    PostToMainWindow(WM_TRADE_COMMAND, 20, row);
    OnCodeLeft();
}

void COrderEntryPage::SelectProductByCode(const char* code)
{
    int row = SelectProduct(code);
    // An unknown code leaves the previous product and all fields untouched, so a caller who needs
    // to know has to check for itself, as OnOrderTicket does.
    if (row < 0)
        return;
    m_nProductRow = row;
    m_nProductFlags = g_recProducts.GetLong(632, row);
    m_strProductCategory = g_recProducts.Get(2008, row);
    // The old value is needed further down to tell whether the date row appears or disappears.
    const LONG oldValidDays = m_nValidDays;
    m_nValidDays = g_recProducts.GetLong(3113, row);
    const CString productCode = g_recProducts.Get(2007, row), exchange = g_recProducts.Get(599, row);
    m_bSettingCode = TRUE;
    Edit(IDC_ORDER_CODE).SetWindowText(productCode);
    m_bSettingCode = FALSE;
    Edit(IDC_ORDER_CODE).SetModify(FALSE);
    SetDlgItemText(IDC_ORDER_NAME, g_recProducts.Get(2010, row));
    const int selected = GetSelectedCategory();
    // Selecting the same product again with the same category stops here, so typed prices and
    // quantities survive a mere refresh. The row, flags and valid days were already renewed above.
    // m_bForceSelect gets past this test once.
    if (exchange == m_strExchange && productCode == m_strCode && !m_bForceSelect && selected == m_nLastSelectCategory)
        return;
    m_nLastSelectCategory = selected;
    m_bForceSelect = FALSE;
    m_strExchange = exchange;
    m_strCode = productCode;
    g_strCurrentCode = productCode;
    // A product with a market-making row gets the quote layout, any other the order layout.
    // BuildCategoryList reads this global, so it has to be set first.
    g_nOrderEntryMode = FindMarketMakingRow(productCode) >= 0 ? 2 : 1;
    BuildCategoryList(row);
    // The messages are sent and not posted, so the main window has handled the detail switch (12)
    // before it gets the product row (13).
    if (g_hMainWnd)
    {
        ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 12, m_bShowDetailQuote ? 1 : 0);
        ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 13, row);
    }
    const int mode = (int)g_nOrderEntryMode;
    // Only a change across the two-day boundary matters for the date row: going from 1 to 3 days
    // lays the panel out again, going from 2 to 5 does not.
    if (mode != m_nMode || (oldValidDays >= 2) != (m_nValidDays >= 2))
    {
        m_nMode = mode;
        Relayout();
        (m_nMode == 1 ? Edit(IDC_ORDER_PRICE) : Edit(IDC_QUOTE_BUYPRICE)).SetFocus();
    }
    // Entries made for the old product are emptied before SetProductLimits, which may write a
    // default price. The maximum query comes last because it reads that price.
    if (m_nMode == 1)
    {
        Edit(IDC_ORDER_PRICE).Empty();
        Edit(IDC_ORDER_QUANTITY).Empty();
    }
    else
        for (UINT id : {IDC_QUOTE_BUYPRICE, IDC_QUOTE_BUYQTY, IDC_QUOTE_SELLPRICE, IDC_QUOTE_SELLQTY})
            Edit(id).Empty();
    SetProductLimits(row);
    QueryMaxQuantity(TRUE);
}

void COrderEntryPage::SetProductLimits(int row)
{
    const double tick = g_recProducts.GetDouble(594, row);
    double upper = g_recProducts.GetDouble(706, row), lower = g_recProducts.GetDouble(703, row);
    const double unit = g_recProducts.GetDouble(1354, row), least = g_recProducts.GetDouble(687, row);
    const double last = g_recProducts.GetDouble(729, row), bid = g_recProducts.GetDouble(842, row);
    const double ask = g_recProducts.GetDouble(850, row), close = g_recProducts.GetDouble(726, row);
    LONG session = g_nCurrentSessionRow;
    // With 0612 equal to 2, a session carrying bit 0x8 overrides the product's own price limits,
    // and both reach the price edits as 0.
    if (g_nParam0612 == 2 && session >= 0 && session < g_recTradeSessions.GetCount() &&
        (g_recTradeSessions.GetLong(1094, session) & 0x8))
        upper = lower = 0;
    const int decimals = GetPriceDecimals(tick);
    for (UINT id : {IDC_ORDER_PRICE, IDC_QUOTE_BUYPRICE, IDC_QUOTE_SELLPRICE})
    {
        Edit(id).SetDecimals(decimals);
        Edit(id).SetIncrement(tick, lower, upper);
    }
    for (UINT id : {IDC_ORDER_QUANTITY, IDC_QUOTE_BUYQTY, IDC_QUOTE_SELLQTY})
        Edit(id).SetIncrement(unit, least, 0);
    // The default price is the one on the other side of the market: the ask for category 1, the
    // bid for category 2. Other categories start from the last price. With no ask and no last
    // price, a close of 5.20 becomes the default.
    double price = 0;
    const int category = GetSelectedCategory();
    if (category == 1)
        price = ask;
    else if (category == 2)
        price = bid;
    // Written as "not above zero" so that a value which is not a number also moves on to the next
    // candidate.
    if (!(price > 0))
        price = last;
    if (!(price > 0))
        price = close;
    // A category or product status that fixes the price puts the previous
    // close there (the category may have been chosen while the code was
    // typed, before the product was known); any other gets the default.
    if (!FixPrice(category) && price > 0)
        Edit(IDC_ORDER_PRICE).SetValue(price, FALSE);
}

void COrderEntryPage::QueryMaxQuantity(BOOL forced)
{
    // Category changes and price events can arrive before a product is chosen; without one there
    // is nothing to ask for.
    if (m_strCode.IsEmpty() || m_nProductRow < 0)
        return;
    const CString customer = GetCurrentCustomerNo();
    if (m_nMode == 2)
    {
        const double buy = atof(Edit(IDC_QUOTE_BUYPRICE).GetText());
        const double sell = atof(Edit(IDC_QUOTE_SELLPRICE).GetText());
        CString text;
        // The buying maximum depends on the price, so it is asked for only once there is one.
        if (buy > 0)
        {
            text.Format("%d", (int)QueryMaxOrderQuantity(customer, m_strExchange, m_strCode, m_strAccount,
                                                         m_strFundAccount, 1, buy, 0));
            SetDlgItemText(IDC_QUOTE_BUYMAX, text);
            if (g_nParam0611 == 1)
            {
                // The yield arrives as a fraction and is shown as a percentage: 0.035 becomes
                // 3.500000.
                text.Format("%lf", QueryYield(m_strCode, buy) * 100);
                SetDlgItemText(IDC_QUOTE_BUYYIELD, text);
            }
        }
        if (g_nParam0611 == 1 && sell > 0)
        {
            text.Format("%lf", QueryYield(m_strCode, sell) * 100);
            SetDlgItemText(IDC_QUOTE_SELLYIELD, text);
        }
        // Leaving a price field calls with forced FALSE and skips the selling maximum; product,
        // funds and holdings changes call with TRUE and renew it, even with no sell price entered.
        if (forced)
        {
            text.Format("%d", (int)QueryMaxOrderQuantity(customer, m_strExchange, m_strCode, m_strAccount,
                                                         m_strFundAccount, 2, sell, 0));
            SetDlgItemText(IDC_QUOTE_SELLMAX, text);
        }
        return;
    }
    const double price = atof(Edit(IDC_ORDER_PRICE).GetText());
    if (g_nParam0611 == 1)
    {
        // The yield is worked out for odd categories, the buying side, and needs a price. An even
        // category empties the field.
        if (m_nCategory % 2 != 0 && price > 0)
        {
            CString text;
            text.Format("%lf", QueryYield(m_strCode, price) * 100);
            SetDlgItemText(IDC_ORDER_YIELD, text);
        }
        else if (m_nCategory % 2 == 0)
            Edit(IDC_ORDER_YIELD).Empty();
    }
    const int c = m_nCategory;
    // These buying categories need a price but no forcing. All others, category 3 included, are
    // queried only when forced, and then even without a price.
    if (c == 1 || c == 31 || c == 55 || c == 59)
    {
        if (!(price > 0))
            return;
    }
    else if (!forced)
        return;
    CString text;
    text.Format("%d", (int)QueryMaxOrderQuantity(customer, m_strExchange, m_strCode, m_strAccount, m_strFundAccount,
                                                 c, price, 0));
    SetDlgItemText(IDC_ORDER_MAXQTY, text);
}

void COrderEntryPage::ClearPanel()
{
    if (m_nMode == 1)
    {
        // Zeros remove the step and limits of the product being given up, so they don't act on
        // whatever is typed next.
        for (UINT id : {IDC_ORDER_PRICE, IDC_ORDER_QUANTITY})
            Edit(id).SetIncrement(0, 0, 0);
        for (UINT id : {IDC_ORDER_PRICE, IDC_ORDER_QUANTITY, IDC_ORDER_AGREEMENT})
            Edit(id).Empty();
        BuildCategoryList(m_nProductRow);
        Edit(IDC_ORDER_MAXQTY).Empty();
        Edit(IDC_ORDER_YIELD).Empty();
    }
    else
    {
        for (UINT id : {IDC_QUOTE_BUYPRICE, IDC_QUOTE_BUYQTY, IDC_QUOTE_SELLPRICE, IDC_QUOTE_SELLQTY})
        {
            Edit(id).SetIncrement(0, 0, 0);
            Edit(id).Empty();
        }
        for (UINT id : {IDC_QUOTE_BUYMAX, IDC_QUOTE_SELLMAX, IDC_QUOTE_BUYYIELD, IDC_QUOTE_SELLYIELD})
            Edit(id).Empty();
    }
    // The flag suppresses OnCodeTyped, and clearing the modified mark keeps OnCodeLeft from
    // running a second time on the emptied field.
    m_bSettingCode = TRUE;
    Edit(IDC_ORDER_CODE).Empty();
    m_bSettingCode = FALSE;
    Edit(IDC_ORDER_CODE).SetModify(FALSE);
    // With exchange and code empty, choosing the same product again passes the early return in
    // SelectProductByCode and sets everything up anew. Row -1 makes OnOK and the quantity query
    // refuse to run.
    m_strExchange.Empty();
    m_strCode.Empty();
    m_nProductRow = -1;
}

CString COrderEntryPage::CheckMakerHolding()
{
    int limits = m_strCode.IsEmpty() ? -1 : FindMarketMakingRow(m_strCode);
    // An empty result means there is nothing to warn about: no code, no market-making row, or a
    // holding within the limits.
    if (limits < 0)
        return CString();
    const LONG holding = QueryProductHolding(GetCurrentCustomerNo(), m_strCode);
    const LONG least = g_recCustomerLimits.GetLong(2019, limits), most = g_recCustomerLimits.GetLong(2013, limits);
    CString text;
    // Both limits are still allowed values. With limits of 1000 and 5000, a holding of 999 or 5001
    // gives a warning, while 1000 and 5000 do not.
    if (holding < least)
        text.Format("您的持仓%li小于做市最低持股数量%li，可豁免卖出，但请在下一交易日补足！", (long)holding,
                    (long)least);
    else if (holding > most)
        text.Format("您的持仓%li大于做市最高持有数量%li，可豁免买入，但请在五个交易日内减持！", (long)holding,
                    (long)most);
    return text;
}

// ---------------------------------------------------------------- accounts

void COrderEntryPage::FillAccounts()
{
    // Every product account of the customer is offered: the product-account
    // table carries no exchange to filter by.
    m_comboAccount.ResetContent();
    const CString customer = GetCurrentCustomerNo();
    for (int i = 0; i < g_recProductAccounts.GetCount(); ++i)
        if (g_recProductAccounts.Get(605, i) == customer)
        {
            int item = m_comboAccount.AddString(g_recProductAccounts.Get(2012, i));
            if (item >= 0)
                m_comboAccount.SetItemData(item, (DWORD_PTR)i);
        }
}

void COrderEntryPage::ChooseAccount()
{
    // A selection already made is kept; the first account is taken only when there is none.
    if (m_comboAccount.GetCurSel() < 0 && m_comboAccount.GetCount() > 0)
        m_comboAccount.SetCurSel(0);
    int sel = m_comboAccount.GetCurSel();
    if (sel < 0)
    {
        // An empty account makes OnOK stop before it sends anything.
        m_strAccount.Empty();
        m_strFundAccount.Empty();
        m_strCurrency.Empty();
        return;
    }
    int row = (int)m_comboAccount.GetItemData(sel);
    if (row < 0 || row >= g_recProductAccounts.GetCount())
        return;
    m_strAccount = g_recProductAccounts.Get(2012, row);
    m_strFundAccount = g_recProductAccounts.Get(795, row);
    m_strCurrency = g_recProductAccounts.Get(511, row);
    // When the account row names no currency, it is taken from the funds row found for the fund
    // account, so that ShowFunds can match on it.
    if (m_strCurrency.IsEmpty())
    {
        int funds = g_recFunds.LocateEx({{716, (const char*)m_strFundAccount}});
        if (funds >= 0)
            m_strCurrency = g_recFunds.Get(511, funds);
    }
}

void COrderEntryPage::ShowFunds()
{
    int row = g_recFunds.LocateEx({{605, (const char*)GetCurrentCustomerNo()},
                                   {716, (const char*)m_strFundAccount},
                                   {511, (const char*)m_strCurrency}});
    // Customer, fund account and currency must all match one row. Otherwise the field is emptied,
    // so the funds of an earlier account don't stay on display.
    if (row < 0)
    {
        Edit(IDC_ORDER_FUNDS).Empty();
        return;
    }
    char text[300];
    // Printing may use 260 of the 300 bytes, terminator included, which leaves 40 for the
    // separators added in place. The text may then begin elsewhere in the buffer, so start is
    // shown and not text.
    snprintf(text, sizeof text - 40, "%.2lf", g_recFunds.GetDouble(619, row));
    char* start = text;
    InsertThousandsSeparators(text, sizeof text, &start);
    SetDlgItemText(IDC_ORDER_FUNDS, start);
}

// ---------------------------------------------------------------- messages

LRESULT COrderEntryPage::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_COPYDATA:
        // Copied data that is not an order ticket goes on to the base class.
        if (OnOrderTicket((const COPYDATASTRUCT*)lp))
            return TRUE;
        break;
    case WM_DATA_CHANGED:
        // Change bits are collected while the panel is hidden and worked off together when it is
        // next shown.
        m_nPendingBits |= (DWORD)wp;
        if (IsWindowVisible())
            HandleDataBits();
        return 1;
    case WM_TRADE_COMMAND:
        OnTradeCommand(wp, lp);
        return 1;
    case WM_SHOWWINDOW:
    {
        // WM_SHOWWINDOW arrives before the window counts as visible, so the pending bits are
        // handled directly here without asking IsWindowVisible.
        LRESULT r = CFlexDialog::WindowProc(msg, wp, lp);
        if (wp)
            HandleDataBits();
        return r;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    {
        // The base class goes first and supplies the brush; a text colour set afterwards on the
        // same device context then stays in force.
        LRESULT brush = CFlexDialog::WindowProc(msg, wp, lp);
        return (LRESULT)OnCtlColorItem((HDC)wp, (HWND)lp, msg, (HBRUSH)brush);
    }
    }
    return CFlexDialog::WindowProc(msg, wp, lp);
}

HBRUSH COrderEntryPage::OnCtlColorItem(HDC dc, HWND item, UINT, HBRUSH brush)
{
    const UINT id = (UINT)::GetDlgCtrlID(item);
    // Colours are COLORREF values with red in the lowest byte: 0x0000FF draws the title red for
    // category 1, and 0x00FF00 draws it green for the rest.
    if (id == IDC_ORDER_TITLE)
        ::SetTextColor(dc, m_nCategory == 1 ? 0x0000FF : 0x00FF00);
    else if (Contains(kNavyFields, id))
        ::SetTextColor(dc, 0x800000);
    return brush;
}

void COrderEntryPage::HandleDataBits()
{
    // Accounts come first, so that the funds and maximum quantities handled further down belong to
    // the newly chosen account.
    if (m_nPendingBits & PAGEBIT_ACCOUNT)
    {
        m_nPendingBits &= ~PAGEBIT_ACCOUNT;
        FillAccounts();
        ChooseAccount();
        ShowFunds();
    }
    if (m_nPendingBits & 0x10)
    {
        m_nPendingBits &= ~0x10u;
        // The product is looked up again by its code, which renews the stored row and flags.
        // Unless something else changed, SelectProductByCode returns early and the user's entries
        // stay.
        if (m_nProductRow >= 0 && !m_strCode.IsEmpty())
        {
            SelectProductByCode(m_strCode);
            m_nPendingBits |= PAGEBIT_QUOTE;
        }
    }
    m_nPendingBits &= ~(DWORD)PAGEBIT_QUOTE;
    if (m_nPendingBits & PAGEBIT_FUNDS)
    {
        m_nPendingBits &= ~(DWORD)PAGEBIT_FUNDS;
        ShowFunds();
        // The maximum quantity is asked for again after a funds change, and likewise below after a
        // holdings change.
        if (m_nProductRow >= 0)
            QueryMaxQuantity(TRUE);
    }
    if (m_nPendingBits & PAGEBIT_HOLDINGS)
    {
        m_nPendingBits &= ~(DWORD)PAGEBIT_HOLDINGS;
        if (m_nProductRow >= 0)
            QueryMaxQuantity(TRUE);
    }
    if (m_nPendingBits & PAGEBIT_SETTINGS)
    {
        m_nPendingBits &= ~(DWORD)PAGEBIT_SETTINGS;
        ReadSettings();
        SetDetailQuoteBitmap();
    }
    // Bits no handler of this panel reads are not kept.
    m_nPendingBits = 0;
}

void COrderEntryPage::OnTradeCommand(WPARAM sub, LPARAM)
{
    if (sub != 24 && sub != 26)
        return;
    EnableByLinkState();
    // The refill applies the category filters again, including the range of the session that is
    // current now.
    FillCategoryBox(m_nProductRow);
    // Only the PRODUCT_QUOTE_LOADED bit is dropped from each product; the other bits of field 9020
    // are kept.
    for (int i = 0; i < g_recProducts.GetCount(); ++i)
        g_recProducts.Set(9020, g_recProducts.GetLong(9020, i) & ~(LONG)PRODUCT_QUOTE_LOADED, i);
    if (!m_strCode.IsEmpty())
    {
        // The code is unchanged, so without the flag SelectProductByCode would return early and
        // renew neither limits nor maximum.
        m_bForceSelect = TRUE;
        SelectProductByCode(m_strCode);
    }
}

BOOL COrderEntryPage::OnOrderTicket(const COPYDATASTRUCT* data)
{
    tagORDERTICKETINFO ticket;
    // FALSE tells WindowProc that the message was not a ticket. From here on the result is TRUE,
    // even for an unknown product, because the ticket has been consumed.
    if (!ReadOrderTicket(data, &ticket))
        return FALSE;
    SelectProductByCode(ticket.szCode);
    // SelectProductByCode keeps the old product when the code is unknown, so the ticket's own code
    // is looked up too. Otherwise its price and quantity would land in an order for the previous
    // product.
    const BOOL found = m_nProductRow >= 0 && m_strCode == g_recProducts.Get(2007, m_nProductRow) &&
                       FindProductIndex(ticket.szCode) >= 0;
    const CString warning = found ? CheckMakerHolding() : CString();
    if (!warning.IsEmpty() && m_nMode == 2 && g_nParam0612 == 2)
    {
        // The warning is stored as well as shown, because OnFocusHint displays it in place of its
        // price and quantity hints.
        m_strWarning = warning;
        ShowStatusMessage(m_strWarning, 1);
    }
    else
        m_strWarning.Empty();
    if (!found)
        return TRUE;
    UpdateData(FALSE);
    if (ticket.szAccount[0])
        m_strAccount = ticket.szAccount;
    const int category = ticket.nCategory;
    if (m_bCategoryFree)
    {
        if (m_nMode == 1)
        {
            // A ticket that carries an agreement fixes the side: the box gets a built-in list, the
            // ticket's category is selected and the box is locked. A later BuildCategoryList fills
            // and enables it again.
            if (g_nParam0611 > 0 && ticket.nFocus == TICKETFOCUS_AGREEMENT)
            {
                m_comboCategory.EnableWindow(TRUE);
                m_comboCategory.SetString(g_nParam0611 == 2 ? kSixCategories : kFourCategories);
                m_comboCategory.SetSel((LONG)category);
                m_comboCategory.EnableWindow(FALSE);
            }
            else if (g_nParam0611 != 0 || !CategoryListHas(m_strAllowed, category))
            {
                BuildCategoryList(m_nProductRow);
                if (category > 0)
                {
                    // Subtracting from 3 swaps the two plain sides, 1 to 2 and 2 to 1. Category 2
                    // on a product with flag 0x100 leads to 59 instead of 1.
                    int opposite = 3 - category;
                    if (category == 2 && (m_nProductFlags & 0x100))
                        opposite = 59;
                    m_comboCategory.SetSel((LONG)opposite);
                }
            }
            else
                m_comboCategory.SetSel((LONG)category);
            // The selection made above still has to be applied, so that m_nCategory, the styles
            // and the agreement field match it before the price and quantity go in.
            ApplyCategory();
        }
        else if (g_nParam0611 > 0)
        {
            // A quote covers both sides, so the box is reduced to 1 and 2; a ticket without a
            // category counts as 1.
            m_comboCategory.SetString("1,买入|2,卖出");
            m_comboCategory.SetSel((LONG)(category <= 0 ? 1 : category));
            ApplyCategory();
        }
    }
    if (ticket.dPrice > 0)
    {
        if (m_nMode == 1)
            Edit(IDC_ORDER_PRICE).SetValue(ticket.dPrice, FALSE);
        else
        {
            // In the quote layout the ticket's price goes to whichever price field has the focus.
            // If neither has it, the price is dropped.
            HWND focus = ::GetFocus();
            if (focus == Edit(IDC_QUOTE_BUYPRICE).m_hWnd)
                Edit(IDC_QUOTE_BUYPRICE).SetValue(ticket.dPrice, FALSE);
            else if (focus == Edit(IDC_QUOTE_SELLPRICE).m_hWnd)
                Edit(IDC_QUOTE_SELLPRICE).SetValue(ticket.dPrice, FALSE);
        }
    }
    QueryMaxQuantity(TRUE);
    if (m_nMode == 1)
    {
        // A negative quantity leaves the field alone, 0 empties it and a positive one replaces its
        // content.
        if (ticket.nQuantity >= 0)
        {
            Edit(IDC_ORDER_QUANTITY).Empty();
            if (ticket.nQuantity > 0)
                Edit(IDC_ORDER_QUANTITY).SetValue((LONG)ticket.nQuantity, FALSE);
        }
        // This comes after ApplyCategory, which may empty the field. The number is entered even
        // when the field is disabled, and OnOK reads it from there all the same.
        Edit(IDC_ORDER_AGREEMENT).Empty();
        if (ticket.nAgreement > 0)
            Edit(IDC_ORDER_AGREEMENT).SetValue((LONG)ticket.nAgreement, FALSE);
        if (g_nParam0611 == 2 && ticket.nQuantity > 0)
            Edit(IDC_ORDER_AGREEMENT).EnableWindow(FALSE);
        UINT focus = 0;
        switch (ticket.nFocus)
        {
        case TICKETFOCUS_CODE:
            focus = IDC_ORDER_CODE;
            break;
        case TICKETFOCUS_PRICE:
            focus = IDC_ORDER_PRICE;
            break;
        case TICKETFOCUS_QUANTITY:
        case TICKETFOCUS_AGREEMENT:
            focus = IDC_ORDER_QUANTITY;
            break;
        }
        if (focus)
        {
            // The whole content is selected, so typing replaces the value that the ticket brought.
            Edit(focus).SetFocus();
            Edit(focus).SetSel(0, -1);
        }
    }
    else
    {
        if (ticket.nFocus == TICKETFOCUS_CODE)
            Edit(IDC_ORDER_CODE).SetFocus();
        if (g_nParam0611 != 0)
        {
            // Both quantities start at the product's market-making minimum, the same field 1564
            // that SubmitQuote checks later. Without such a row they start at 0.
            int limits = FindMarketMakingRow(m_strCode);
            LONG least = limits >= 0 ? g_recCustomerLimits.GetLong(1564, limits) : 0;
            Edit(IDC_QUOTE_BUYQTY).SetFocus();
            Edit(IDC_QUOTE_BUYQTY).SetValue(least, FALSE);
            Edit(IDC_QUOTE_SELLQTY).SetValue(least, FALSE);
        }
    }
    return TRUE;
}

void COrderEntryPage::OnCodeLeft()
{
    CFlexEdit& code = Edit(IDC_ORDER_CODE);
    // Only a changed code is worked on, so merely passing through the field does not select the
    // product again.
    if (!code.GetModify())
        return;
    code.SetModify(FALSE);
    CString text = code.GetText();
    text.Trim();
    if (text.IsEmpty() || FindProductIndex(text) < 0)
    {
        ClearPanel();
        HWND focus = ::GetFocus();
        // The focus returns to a wrong code only if it went to another control of this panel. An
        // empty code, or a move out of the panel, is let go.
        if (!text.IsEmpty() && focus && focus != m_hWnd && ::IsChild(m_hWnd, focus))
            code.SetFocus();
        return;
    }
    SelectProductByCode(text);
}

void COrderEntryPage::OnCodeTyped()
{
    // Text written by the panel itself is ignored, and a locked category must not be changed by
    // typing.
    if (m_bSettingCode || !m_bCategoryFree)
        return;
    CString text = Edit(IDC_ORDER_CODE).GetText();
    int row = text.IsEmpty() ? -1 : FindProductIndex(text);
    if (row < 0)
        return;
    if (g_nParam0611 == 0 && m_comboCategory.GetCount() >= 3)
    {
        // Products of category 8A take the third item. When another code follows, that item is
        // given up for the first one, while any other choice of the user stays.
        if (g_recProducts.Get(2008, row) == "8A")
        {
            m_comboCategory.SetCurSel(2);
            ApplyCategory();
        }
        else if (m_comboCategory.GetCurSel() == 2)
        {
            m_comboCategory.SetCurSel(0);
            ApplyCategory();
        }
    }
    // The code is complete: the quantity is next (leaving the code field
    // selects the product).
    Edit(IDC_ORDER_QUANTITY).SetFocus();
}

void COrderEntryPage::OnFocusHint(UINT id)
{
    const char* hint = nullptr;
    // Declared outside the switch because hint points into its buffer until the message has been
    // shown.
    CString text;
    switch (id)
    {
    case IDC_ORDER_PRICE:
        hint = "输入申报价格， ＋－ 调整";
        break;
    case IDC_ORDER_QUANTITY:
        hint = "输入申报数量， ＋－ 调整";
        break;
    case IDC_ORDER_AGREEMENT:
        ShowStatusMessage("输入经双方确认的协议编号", 0);
        return;
    case IDC_QUOTE_BUYPRICE:
    case IDC_QUOTE_SELLPRICE:
        text.Format("输入%s申报价格， ＋－ 调整",
                    (const char*)GetOrderCategoryText(id == IDC_QUOTE_BUYPRICE ? 1 : 2));
        hint = text;
        break;
    case IDC_QUOTE_BUYQTY:
    case IDC_QUOTE_SELLQTY:
        text.Format("输入%s申报数量， ＋－ 调整",
                    (const char*)GetOrderCategoryText(id == IDC_QUOTE_BUYQTY ? 1 : 2));
        hint = text;
        break;
    default:
        return;
    }
    // A stored market-making warning takes the place of these hints. The agreement hint has
    // already returned above and is shown regardless.
    if (!m_strWarning.IsEmpty())
        ShowStatusMessage(m_strWarning, 1);
    else
        ShowStatusMessage(hint, 0);
}

void COrderEntryPage::OnDetailQuoteToggle()
{
    m_bShowDetailQuote = !m_bShowDetailQuote;
    WritePrivateConfigure("TESSAM", "ShowDetailQuote", m_bShowDetailQuote ? 1 : 0);
    SetDetailQuoteBitmap();
    if (!g_hMainWnd)
        return;
    if (m_bShowDetailQuote)
    {
        // Switching on without a product sends nothing; SelectProductByCode passes the setting on
        // when a product is chosen.
        if (m_nProductRow >= 0)
        {
            ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 12, 1);
            ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 13, m_nProductRow);
        }
    }
    else
        ::SendMessage(g_hMainWnd, WM_TRADE_COMMAND, 12, 0);
}

BOOL COrderEntryPage::OnCommand(WPARAM wp, LPARAM lp)
{
    const UINT id = LOWORD(wp), code = HIWORD(wp);
    switch (id)
    {
    case IDC_ORDER_CODE:
        if (code == EN_KILLFOCUS)
            OnCodeLeft();
        else if (code == EN_CHANGE)
            OnCodeTyped();
        break;
    case IDC_ORDER_PRICE:
        // An empty or zero price stays below 0.001 and starts no query.
        if (code == EN_KILLFOCUS && atof(Edit(id).GetText()) >= 0.001)
            QueryMaxQuantity(FALSE);
        break;
    case IDC_QUOTE_BUYPRICE:
    case IDC_QUOTE_SELLPRICE:
        if (code == EN_KILLFOCUS && Edit(id).GetModify())
        {
            // Clearing the mark means that leaving the field again without a change does not
            // repeat the query.
            Edit(id).SetModify(FALSE);
            if (atof(Edit(id).GetText()) >= 0.001)
                QueryMaxQuantity(FALSE);
        }
        break;
    case IDC_ORDER_CATEGORY:
        if (code == CBN_SELENDOK)
            ApplyCategory();
        break;
    case IDC_ORDER_ACCOUNT:
        // With the list closed, keys change the selection directly and CBN_SELCHANGE counts. While
        // it is open, only the final choice does, which avoids a funds lookup for each item
        // passed.
        if (code == CBN_SELENDOK || (code == CBN_SELCHANGE && !m_comboAccount.GetDroppedState()))
        {
            ChooseAccount();
            ShowFunds();
        }
        break;
    case IDC_ORDER_VALIDCHECK:
        if (code == BN_CLICKED)
        {
            // The check mark has to be fetched into m_nValidDateChecked before the date field can
            // follow it.
            UpdateData(TRUE);
            m_datePicker.EnableWindow(m_nValidDateChecked != 0);
        }
        break;
    case IDC_ORDER_DETAILQUOTE:
        if (code == BN_CLICKED)
            OnDetailQuoteToggle();
        break;
    }
    if (code == EN_SETFOCUS)
        OnFocusHint(id);
    return CFlexDialog::OnCommand(wp, lp);
}

BOOL COrderEntryPage::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_OEM_PLUS || msg->wParam == VK_OEM_MINUS))
        for (UINT id : kStepEdits)
            if (msg->hwnd == Edit(id).m_hWnd)
            {
                // Returning TRUE afterwards drops the key message, so the sign is not typed into
                // the number as well. Keypad plus and minus have other key codes and are not
                // caught here.
                Edit(id).Increase(msg->wParam == VK_OEM_PLUS ? 1 : -1);
                return TRUE;
            }
    return CFlexDialog::PreTranslateMessage(msg);
}

void COrderEntryPage::OnCancel()
{
    // The base class is not called, so cancelling empties the panel and leaves it open for the
    // next order.
    ClearPanel();
    Edit(IDC_ORDER_CODE).SetFocus();
}

// ---------------------------------------------------------------- submit

CString COrderEntryPage::DeclarationWording(const CString& text)
{
    CString out = text;
    if (g_nParam0611 != 0)
        out.Replace("委托", "申报");
    return out;
}

BOOL COrderEntryPage::RunOrderDialogs(CString& address)
{
    // A FALSE result means that the user backed out of a dialog, and the callers then send
    // nothing.
    if (m_nProductFlags & 0x80)
    {
        CRiskNoticeDlg notice;
        if (notice.DoModal() != IDOK)
            return FALSE;
    }
    // The address is asked for on the buying side only. In other cases the caller's string stays
    // as it was passed in.
    if ((m_nProductFlags & 0x100) && m_nCategory % 2 != 0)
    {
        CDeliveryAddressDlg dlg;
        dlg.m_strTitle = m_strCode + ":" + g_recProducts.Get(2010, m_nProductRow);
        dlg.m_strCode = m_strCode;
        if (dlg.DoModal() != IDOK)
            return FALSE;
        address = dlg.m_strAddress;
    }
    return TRUE;
}

void COrderEntryPage::OnOK()
{
    UpdateData(TRUE);
    CString code = Edit(IDC_ORDER_CODE).GetText();
    code.Trim();
    // Here and in most checks below, a missing entry only moves the focus to the field concerned,
    // without a message.
    if (code.IsEmpty() || m_nProductRow < 0 || m_strAccount.IsEmpty())
    {
        Edit(IDC_ORDER_CODE).SetFocus();
        return;
    }
    if (m_nValidDays > 1 && m_nValidDateChecked)
    {
        CTime chosen;
        m_datePicker.GetTime(chosen);
        // Today counts as the first day, so 3 valid days allow dates up to today plus 2. Comparing
        // both as year-month-day numbers leaves the time of day out.
        CTime last = CTime::GetCurrentTime() + CTimeSpan(m_nValidDays - 1, 0, 0, 0);
        if (atol(chosen.Format("%Y%m%d")) > atol(last.Format("%Y%m%d")))
        {
            m_datePicker.SetFocus();
            return;
        }
    }
    if (m_nMode == 2)
    {
        SubmitQuote();
        return;
    }
    if (IsEditEmpty(IDC_ORDER_PRICE))
    {
        Edit(IDC_ORDER_PRICE).SetFocus();
        return;
    }
    const LONG quantity = Edit(IDC_ORDER_QUANTITY).GetLong();
    if (quantity <= 0)
    {
        Edit(IDC_ORDER_QUANTITY).SetFocus();
        return;
    }
    const int selected = GetSelectedCategory();
    if (selected == 1 || selected == 59)
    {
        // The quantity is compared with the maximum on display and not with a fresh query. Only
        // categories 1 and 59 are checked here.
        const LONG most = Edit(IDC_ORDER_MAXQTY).GetLong();
        if (quantity > most)
        {
            Edit(IDC_ORDER_QUANTITY).SetFocus();
            CString text;
            text.Format("您的可买数量为%li,请重新报价！", (long)most);
            MessageBox(text, "错误信息", MB_OK | MB_ICONSTOP);
            return;
        }
    }
    // The confirmation and the request both use this one text, so the user confirms exactly the
    // price that is sent.
    const CString priceText = Edit(IDC_ORDER_PRICE).GetText();
    CString confirm;
    confirm.Format("确认报价:\n %s %s 数量:%d 价格:%s", (const char*)GetOrderCategoryText(m_nCategory),
                   (const char*)m_strCode, (int)quantity, (const char*)priceText);
    CString address;
    if (!RunOrderDialogs(address))
        return;
    if (m_bOrderConfirm && MessageBox(confirm, "申报确认", MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        // Declining sends nothing, but the category box is rebuilt, which also undoes the fixed,
        // locked list that an agreement ticket may have left.
        BuildCategoryList(m_nProductRow);
        return;
    }

    const LONG agreement = Edit(IDC_ORDER_AGREEMENT).GetLong();
    const CString customer = GetCurrentCustomerNo();
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206111);
    SetRequestAccount(r, customer);
    // The chain stops at the first field that is refused, and then the request is not sent at all.
    BOOL items = r->SetString(599, m_strExchange) && r->SetString(2007, m_strCode) &&
                 r->SetString(2012, m_strAccount) && r->SetString(716, m_strFundAccount) &&
                 r->SetLong(684, quantity) && r->SetDouble(682, atof(priceText)) && r->SetLong(1013, 0);
    if (items && (m_nProductFlags & 0x100))
        items = r->SetString(730, address);
    // An agreement number shifts the category by 58, so 1 becomes 59 and 2 becomes 60. With 0611
    // equal to 2 nothing is added, because there 59 and 60 are categories of their own in the box.
    if (items)
        items = r->SetLong(683, agreement > 0 && g_nParam0611 != 2 ? m_nCategory + 58 : m_nCategory) &&
                r->SetLong(680, g_nOrderMethod) && r->SetLong(1017, agreement > 0 ? agreement : 0);
    if (items && m_nValidDays > 1 && m_nValidDateChecked)
    {
        CTime chosen;
        m_datePicker.GetTime(chosen);
        items = r->SetString(1536, chosen.Format("%Y%m%d"));
    }
    // The result stays 0 if nothing is sent, so the message below reports a failure.
    LONG result = 0;
    CString answer;
    LONG order = 0;
    if (items)
    {
        r->SendAndWait();
        // The fields can be read once the answer's row has been fetched, and all that is needed is
        // copied out before the request is released.
        r->NextRow();
        result = r->GetLong(507);
        answer = r->GetErrorText();
        order = r->GetLong(681);
    }
    else
        answer = "委托信息含有无效字符,未发送";
    CFixRequest::Release(r);

    if (result > 0)
    {
        // With the quantity empty, pressing the button again stops at the quantity check and does
        // not repeat the order. The price stays for a follow-up order.
        Edit(IDC_ORDER_QUANTITY).Empty();
        Edit(IDC_ORDER_AGREEMENT).Empty();
        PostToMainWindow(WM_DATA_CHANGED, 13, 0);
        if (g_nParam0609 != 0 && m_bOrderPrint &&
            MessageBox("委托成功,是否打印凭证？", "打印凭证", MB_YESNO | MB_ICONQUESTION) == IDYES)
            PrintOrderVoucher(customer, order, 0, "EntrustViduz.DLL");
    }
    // Switching the prompt off silences successful orders only; a failure is still shown.
    if (m_bOrderPrompt || result <= 0)
        MessageBox(DeclarationWording(answer), "申报提示", MB_OK | MB_ICONINFORMATION);
    BuildCategoryList(m_nProductRow);
}

void COrderEntryPage::SubmitQuote()
{
    CFlexEdit &buyPriceEdit = Edit(IDC_QUOTE_BUYPRICE), &sellPriceEdit = Edit(IDC_QUOTE_SELLPRICE);
    const double buyPrice = buyPriceEdit.GetDouble(), sellPrice = sellPriceEdit.GetDouble();
    const LONG buyQty = Edit(IDC_QUOTE_BUYQTY).GetLong(), sellQty = Edit(IDC_QUOTE_SELLQTY).GetLong();
    // Each side has to be complete or absent: a quantity needs a price, and a price above 0.001
    // needs a quantity. Quoting one side alone passes these checks.
    if (buyPriceEdit.IsEmpty() && buyQty > 0)
    {
        buyPriceEdit.SetFocus();
        return;
    }
    if (buyQty <= 0 && buyPrice > 0.001)
    {
        Edit(IDC_QUOTE_BUYQTY).SetFocus();
        return;
    }
    if (sellPriceEdit.IsEmpty() && sellQty > 0)
    {
        sellPriceEdit.SetFocus();
        return;
    }
    if (sellQty <= 0 && sellPrice > 0.001)
    {
        Edit(IDC_QUOTE_SELLQTY).SetFocus();
        return;
    }
    if (buyQty <= 0 && sellQty <= 0 && buyPrice <= 0.001 && sellPrice <= 0.001)
    {
        buyPriceEdit.SetFocus();
        return;
    }
    if (g_nParam0611 != 0)
    {
        int limits = FindMarketMakingRow(m_strCode);
        const LONG least = limits >= 0 ? g_recCustomerLimits.GetLong(1564, limits) : 0;
        CString text;
        // The minimum applies to a side that has a price. With a minimum of 100 and a priced buy
        // quantity of 50 the quote is refused, whereas an empty side passes.
        if (buyQty < least && buyPrice > 0)
        {
            buyPriceEdit.SetFocus();
            text.Format("您的做市最低报价数量为%li,您的实际买入报价数量为%li,请重新报价！", (long)least, (long)buyQty);
        }
        else if (sellQty < least && sellPrice > 0)
        {
            sellPriceEdit.SetFocus();
            text.Format("您的做市最低报价数量为%li,您的实际卖出报价数量为%li,请重新报价！", (long)least, (long)sellQty);
        }
        // The message text doubles as the failure mark; it is empty when both sides meet the
        // minimum.
        if (!text.IsEmpty())
        {
            MessageBox(text, "错误信息", MB_OK | MB_ICONSTOP);
            return;
        }
    }
    const CString buyText = buyPriceEdit.GetText(), sellText = sellPriceEdit.GetText();
    CString confirm;
    confirm.Format("确认%s报价:\n  %s价格:%s 数量:%d %s价格:%s 数量:%d", (const char*)m_strCode,
                   (const char*)GetOrderCategoryText(1), (const char*)buyText, (int)buyQty,
                   (const char*)GetOrderCategoryText(2), (const char*)sellText, (int)sellQty);
    CString address;
    if (!RunOrderDialogs(address))
        return;
    if (m_bOrderConfirm && MessageBox(confirm, "申报确认", MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        BuildCategoryList(m_nProductRow);
        return;
    }
    const CString customer = GetCurrentCustomerNo();
    if (g_nParam0612 == 2 && CurrentSessionType() == 64)
    {
        if (sellPrice > 0)
        {
            double best = QueryOtherMakersPrice(customer, m_strCode, 1);
            // An equal price is refused too: with a best price of 10.00 on the other makers' side
            // 1, selling at 10.00 fails and 10.01 passes. A result of 0 or less sets no bound. The
            // buy price below is checked the opposite way against side 2.
            if (best > 0 && !(best < sellPrice))
            {
                MessageBox("卖出价格必须高于其他做市商的买入价格", "错误信息", MB_OK | MB_ICONSTOP);
                return;
            }
        }
        if (buyPrice > 0)
        {
            double best = QueryOtherMakersPrice(customer, m_strCode, 2);
            if (best > 0 && !(best > buyPrice))
            {
                MessageBox("买入价格必须低于其他做市商的卖出价格", "错误信息", MB_OK | MB_ICONSTOP);
                return;
            }
        }
    }
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206112);
    SetRequestAccount(r, customer);
    // Both sides travel in one request: fields 638 and 1599 carry the buy quantity and price, 628
    // and 1714 the sell ones. A side left out goes with quantity 0.
    BOOL items = r->SetString(599, m_strExchange) && r->SetString(2007, m_strCode) &&
                 r->SetString(2012, m_strAccount) && r->SetString(716, m_strFundAccount) &&
                 r->SetLong(638, buyQty > 0 ? buyQty : 0) && r->SetDouble(1599, buyPrice) &&
                 r->SetLong(628, sellQty > 0 ? sellQty : 0) && r->SetDouble(1714, sellPrice) &&
                 r->SetLong(680, g_nOrderMethod);
    LONG result = 0;
    CString answer;
    if (items)
    {
        r->SendAndWait();
        r->NextRow();
        result = r->GetLong(507);
        answer = r->GetErrorText();
    }
    else
        answer = "委托信息含有无效字符,未发送";
    CFixRequest::Release(r);
    if (result > 0)
    {
        // Emptying the quantities keeps the quote from being sent twice, as the remaining prices
        // alone fail the checks at the top.
        Edit(IDC_QUOTE_BUYQTY).Empty();
        Edit(IDC_QUOTE_SELLQTY).Empty();
        PostToMainWindow(WM_DATA_CHANGED, 13, 0);
    }
    if (m_bOrderPrompt || result <= 0)
        MessageBox(DeclarationWording(answer), "做市报价", MB_OK | MB_ICONINFORMATION);
    BuildCategoryList(m_nProductRow);
}

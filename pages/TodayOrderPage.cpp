/*
 * Queries the day's orders with function 306004 and cancels them with function 206115.
 * PrepareRequest builds the query, FillRow completes each returned row in m_record, and the ticks
 * in field 3010 of that same record decide what CancelChecked sends, one request at a time,
 * waiting for each reply. Buttons, double-click and Delete all arrive as commands in OnCommand.
 * The filter and the two cancel settings come from the private configuration, and at least one
 * successful cancel posts WM_DATA_CHANGED to the main window.
 */
#include "pages/TodayOrderPage.h"

#include <cstring>

#include "pages/OrderVoucher.h"
#include "pages/PageResource.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/Milliseconds.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"

// The entry with tag 0 ends the table. Fields 3010, 599, 605, 681 and 2012 must stay in it,
// because CancelChecked builds its requests from them, and 683 feeds the category text and the
// colour.
const tagFIXHEADERINFO g_hdrTodayOrders[] = {
    {750, "委托时间", "C8", 0},  {681, "委托号", "C16", 0},   {752, "类别", "C8", 0},
    {2010, "股权名称", "C8", 0}, {684, "委托数量", "N10", 0}, {682, "委托价格", "R8.3", 0},
    {830, "处理结果", "C16", 1}, {1536, "有效日期", "C10", 0}, {1898, "委托日期", "C10", 0},
    {525, "成交价", "R7.3", 2},  {528, "成交量", "N10", 1},   {886, "撤单量", "N10", 1},
    {2007, "股权代码", "C8", 1}, {2012, "股权帐号", "C10", 0x10}, {100, "color", "N1", 0},
    {3010, "checkbox", "N1", 0}, {599, "JYS", "C6", 0},      {683, "WTLB", "C4", 0},
    {755, "CXBZ", "C4", 0},      {753, "SBJG", "N4", 0},     {527, "CJSJ", "C8", 0},
    {1013, "DDLX", "C4", 0},     {1204, "CXWTH", "C16", 0},  {605, "KHH", "C16", 0},
    {0, "", "", 0},
};

namespace
{
const LISTPAGEINFO kInfo = {IDC_TODAYORDER_GRID, "GQWTCX", 0, 0, PAGEBIT_ORDERS, g_hdrTodayOrders,
                            LISTPAGE_BINDLATE | LISTPAGE_MENU | LISTPAGE_CONNECTION, nullptr};
// The closing 0 is needed: GetConnectionButtons hands out a bare pointer with no count.
const UINT kConnectionButtons[] = {IDC_TODAYORDER_CANCEL, IDC_PAGE_REFRESH, IDC_TODAYORDER_ONLYOPEN, 0};

// Every "委托" of the text becomes "申报" (the declaration mode's word).
CString DeclarationWording(CString text)
{
    text.Replace("委托", "申报");
    return text;
}
} // namespace

CTodayOrderPage::CTodayOrderPage(CWnd*) : CListPage(IDD_TODAYORDER, kInfo) {}

CTodayOrderPage::~CTodayOrderPage() = default;

// The font goes last because a control uses the font given by SetFont without owning it; deleting
// it while the button still exists would leave the button with a dead handle.
BOOL CTodayOrderPage::DestroyWindow()
{
    BOOL done = CListPage::DestroyWindow();
    m_fontCancel.DeleteObject();
    return done;
}

void CTodayOrderPage::DoDataExchange(CDataExchange* dx)
{
    CListPage::DoDataExchange(dx);
    DDX_Check(dx, IDC_TODAYORDER_ONLYOPEN, m_nOrdersOnly);
}

const UINT* CTodayOrderPage::GetConnectionButtons() const
{
    return kConnectionButtons;
}

void CTodayOrderPage::ReadCancelSettings()
{
    m_nWithdrawConfirm = ReadPrivateConfigure("TESSAM", "Withdraw Confirm", TRUE);
    m_nWithdrawPrompt = ReadPrivateConfigure("TESSAM", "Withdraw Prompt", TRUE);
}

BOOL CTodayOrderPage::OnInitDialog()
{
    // Read ahead of the base initialisation, so that whatever runs during it sees the stored
    // filter and not the member's default of 1.
    m_nOrdersOnly = ReadPrivateConfigure("GQWTCX", "ShowOrdersOnly", TRUE);
    CListPage::OnInitDialog();
    LOGFONT lf{};
    // A negative height asks for character height, not cell height. Weight 700 is bold, and
    // charset 134 is GB2312, for the Chinese face name below.
    lf.lfHeight = -14;
    lf.lfWeight = 700;
    lf.lfCharSet = 134;
    strcpy(lf.lfFaceName, "宋体");
    if (m_fontCancel.CreateFontIndirect(&lf))
        if (CWnd* cancel = GetDlgItem(IDC_TODAYORDER_CANCEL))
            cancel->SetFont(&m_fontCancel);
    if (g_nParam0609 == 0)
        if (CWnd* print = GetDlgItem(IDC_TODAYORDER_PRINT))
            print->ShowWindow(SW_HIDE);
    ReadCancelSettings();
    UpdateData(FALSE);
    return TRUE;
}

void CTodayOrderPage::OnDataBits(DWORD bits, LPARAM)
{
    // The bit is tested with a mask, so it is recognised among others. Re-reading here lets
    // changed settings apply to the next cancel without reopening the page.
    if (bits & PAGEBIT_SETTINGS)
        ReadCancelSettings();
}

BOOL CTodayOrderPage::PrepareRequest(CFixRequest* request, const CString& customer)
{
    request->SetFunction(306004);
    // The chain stops at the first item that cannot be set and returns false. With the box ticked
    // 9020 is 1, otherwise 0.
    return SetRequestAccount(request, customer) && request->SetString(755, "O") &&
           request->SetLong(9020, m_nOrdersOnly ? 1 : 0) && request->SetLong(9109, 1);
}

void CTodayOrderPage::FillRow(CFixRequest*, const CString& customer)
{
    LONG category = m_record.GetLong(683);
    // Columns 752, 100 and 605 are filled here from the category code and the queried customer.
    // Category 1 gets colour 9, any other gets 2. CancelChecked and PrintVoucher later take the
    // order's account from 605.
    m_record.Set(752, (const char*)GetOrderCategoryText((int)category));
    m_record.Set(100, (LONG)(category == 1 ? 9 : 2));
    m_record.Set(605, (const char*)customer);
}

int CTodayOrderPage::GetFocusedRecord()
{
    int row = m_grid.GetActiveItem();
    if (row < 0)
        return -1;
    // A grid row is not a record number, so it is mapped first. The result is checked against the
    // record: record 5 of a record holding 4 gives -1, as does having no active row.
    int recno = m_grid.GetMapRecno(row);
    return recno >= 0 && recno < m_record.GetCount() ? recno : -1;
}

void CTodayOrderPage::CancelChecked()
{
    if (m_grid.GetViewCount() <= 0 || !m_bBound)
        return;
    const int count = m_record.GetCount();
    BOOL ticked = FALSE;
    for (int i = 0; i < count && !ticked; ++i)
        ticked = m_record.GetLong(3010, i) != 0;
    if (!ticked)
    {
        int focused = GetFocusedRecord();
        // Nothing ticked and no focused row: nothing to cancel, and no
        // question about it.
        if (focused < 0)
            return;
        // Ticking the focused row lets the loop below handle a single order exactly like a batch.
        m_record.Set(3010, (LONG)1, focused);
        m_grid.Invalidate();
    }
    if (m_nWithdrawConfirm &&
        MessageBox("确认撤消所有选定的记录?", "撤单", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // Taken after the question, so the user's thinking time does not count in the reported
    // duration.
    const LONG started = GetMilliseconds();
    int successes = 0, failures = 0;
    CString lastText, lastFailure;
    for (int i = 0; i < m_record.GetCount(); ++i)
    {
        if (m_record.GetLong(3010, i) == 0)
            continue;
        // The tick is cleared before sending, whatever the outcome, so a refused order is not sent
        // again by the next press unless it is ticked again.
        m_record.Set(3010, (LONG)0, i);
        CFixRequest* request = CFixRequest::Create(g_pSession);
        request->SetFunction(206115);
        CString owner = m_record.Get(605, i);
        // A text that cannot go into a tag is refused here, before sending.
        BOOL items = SetRequestAccount(request, owner) &&
                     request->SetString(2012, m_record.Get(2012, i)) &&
                     request->SetString(599, m_record.Get(599, i)) &&
                     request->SetString(681, m_record.Get(681, i));
        // Stays 0 when the request could not be built, so an unsent order counts as a failure
        // below. Only a positive 507 in the reply counts as success.
        LONG result = 0;
        if (items)
        {
            request->SendAndWait();
            request->NextRow();
            // Kept for successes too, because a batch of one shows this text as its whole message.
            lastText = request->GetErrorText();
            result = request->GetLong(507);
        }
        else
            lastText = "撤单请求含有无效字符,未发送";
        CFixRequest::Release(request);
        if (result <= 0)
        {
            ++failures;
            lastFailure = lastText;
        }
        else
            ++successes;
    }
    m_grid.Invalidate();

    const int total = successes + failures;
    CString message;
    if (total == 1)
        message = lastText;
    else
    {
        // One success is enough for the word 成功. Three orders with one refused give 共申请3笔, then
        // 成功申请笔数:2, then 失败笔数:1 with the text of the last failure.
        message.Format("撤单申请发送%s,共申请%d笔", successes ? "成功" : "失败", total);
        if (successes)
        {
            CString part;
            part.Format(",成功申请笔数:%d", successes);
            message += part;
        }
        if (failures)
        {
            CString part;
            part.Format(",失败笔数:%d,最后一笔失败说明:\n%s", failures, (const char*)lastFailure);
            message += part;
        }
    }
    CString timing;
    // Milliseconds times 0.001 are seconds: 1500 for the whole batch prints as 1.50.
    timing.Format("普通撤单(%d笔) 耗时：%.2lf秒", total, (double)(LONG)(GetMilliseconds() - started) * 0.001);
    AddSystemMessage(timing, nullptr, 0);
    // A failure is shown even when the prompt setting is off; the setting silences only batches
    // that succeed completely.
    if (m_nWithdrawPrompt || failures)
    {
        if (g_nParam0611 != 0)
            message = DeclarationWording(message);
        MessageBox(message, "撤单", MB_OK | MB_ICONINFORMATION);
    }
    if (successes)
        PostToMainWindow(WM_DATA_CHANGED, 13, 0);
}

void CTodayOrderPage::PrintVoucher()
{
    int focused = GetFocusedRecord();
    if (focused < 0)
        return;
    PrintOrderVoucher(m_record.Get(605, focused), m_record.GetLong(681, focused), 0, "EntrustViduz.DLL");
}

BOOL CTodayOrderPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDC_TODAYORDER_CANCEL:
        CancelChecked();
        return TRUE;
    case IDC_TODAYORDER_PRINT:
        PrintVoucher();
        return TRUE;
    case IDC_TODAYORDER_ONLYOPEN:
        if (HIWORD(wParam) == BN_CLICKED)
        {
            // The member must be updated from the check box before it is stored and before
            // PostOwnBit, or the old filter would be saved and used in the next request.
            UpdateData(TRUE);
            WritePrivateConfigure("GQWTCX", "ShowOrdersOnly", m_nOrdersOnly);
            PostOwnBit();
        }
        return TRUE;
    }
    return CListPage::OnCommand(wParam, lParam);
}

BOOL CTodayOrderPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    // Posted, not called, so the grid finishes its own notification before CancelChecked can open
    // a message box.
    if (nm && nm->idFrom == IDC_TODAYORDER_GRID && nm->code == NM_DBLCLK)
        PostMessage(WM_COMMAND, IDC_TODAYORDER_CANCEL, 0);
    // The cancel button reads 撤单(Del): Delete in the grid presses it, while
    // it can be pressed.
    if (nm && nm->idFrom == IDC_TODAYORDER_GRID && nm->code == LVN_KEYDOWN &&
        ((NMLVKEYDOWN*)lParam)->wVKey == VK_DELETE && GetDlgItem(IDC_TODAYORDER_CANCEL) &&
        GetDlgItem(IDC_TODAYORDER_CANCEL)->IsWindowEnabled())
        PostMessage(WM_COMMAND, IDC_TODAYORDER_CANCEL, 0);
    return CListPage::OnNotify(wParam, lParam, result);
}

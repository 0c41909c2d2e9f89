/*
 * Fills the strip's panes and keeps them from overlapping. The one-second timer refreshes clock
 * and connection state, window messages bring changed funds and a new server time, and the
 * installed sink passes texts to the message line. Server, customer and funds texts go through
 * SetFieldText, which shifts panes and ends in FitMessageLine, so the message line gets the room
 * left before the clock. The sink finds the dialog through one file-level pointer, set at
 * initialisation and cleared when the window or object goes.
 */
#include "app/StatusBarDlg.h"

#include <ctime>

#include "app/AppResource.h"
#include "controls/MsgWnd.h"
#include "session/Accounts.h"
#include "session/PageRegistry.h"
#include "session/ProgramState.h"
#include "session/TradingSessions.h"

namespace
{
CStatusBarDlg* g_pStatusBar = nullptr;

// The sink is a plain function, so it reaches the dialog through g_pStatusBar; a text that arrives
// while there is no window is dropped.
void StatusSink(const char* text, int kind)
{
    if (g_pStatusBar && g_pStatusBar->m_hWnd)
        g_pStatusBar->SetMessage(text, kind);
}

// The panes from left to right. SetFieldText shifts those after the changed one, so this order
// must match the strip.
const UINT kFieldOrder[] = {IDC_STATUS_SERVER, IDC_STATUS_CUSTOMER, IDC_STATUS_FUNDS, IDC_STATUS_MESSAGE};
} // namespace

CStatusBarDlg::CStatusBarDlg() : CFlexDialog(IDD_STATUSBAR, nullptr) {}

CStatusBarDlg::~CStatusBarDlg()
{
    if (g_pStatusBar == this)
    {
        SetStatusMessageSink(nullptr);
        g_pStatusBar = nullptr;
    }
}

BOOL CStatusBarDlg::Create(CWnd* parent)
{
    if (!CFlexDialog::Create(IDD_STATUSBAR, parent))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

CString CStatusBarDlg::FormatClock(time_t localNow)
{
    // The offset is local time minus server time: with an offset of 5, local 10:00:05 shows as
    // 10:00:00.
    time_t t = localNow - g_nClockOffset;
    struct tm parts{};
    localtime_r(&t, &parts);
    char text[16];
    strftime(text, sizeof text, "%H:%M:%S", &parts);
    return CString(text);
}

BOOL CStatusBarDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    RegisterPageWnd(m_hWnd);
    g_pStatusBar = this;
    SetStatusMessageSink(StatusSink);
    UpdateStateText();
    int row = g_nCurrentAccount;
    CString name;
    if (row >= 0 && row < g_recAccounts.GetCount())
        name = g_recAccounts.Get(613, row);
    SetFieldText(IDC_STATUS_CUSTOMER, name, 8);
    UpdateFunds();
    FitClock();
    SetItemAlign(IDC_STATUS_TOPLINE, 4);
    SetItemAlign(IDC_STATUS_CLOCK, 1);
    // The clock shows the server's time from the first paint, not the
    // template's zeros until the first tick.
    SetDlgItemText(IDC_STATUS_CLOCK, FormatClock(time(nullptr)));
    SetTimer(1, 1000, nullptr);
    return TRUE;
}

void CStatusBarDlg::FitClock()
{
    CWnd* clock = GetDlgItem(IDC_STATUS_CLOCK);
    CWnd* message = GetDlgItem(IDC_STATUS_MESSAGE);
    if (!clock || !message)
        return;
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* before = font ? dc.SelectObject(font) : nullptr;
    CSize extent = dc.GetTextExtent(CString("00:00:00"));
    if (before)
        dc.SelectObject(before);
    CRect outer, inner;
    clock->GetWindowRect(&outer);
    ScreenToClient(&outer);
    clock->GetClientRect(&inner);
    // The whole time with a little room either side inside the sunken edge.
    int wanted = extent.cx + 8 + (outer.Width() - inner.Width());
    // With a text of 48, an outer width of 50 and an inner width of 48, wanted is 48 + 8 + 2 = 58
    // and the clock grows by 8. It is never narrowed.
    int more = wanted - outer.Width();
    if (more <= 0)
        return;
    // The clock keeps its right edge; the message line gives up the room.
    clock->MoveWindow(outer.left - more, outer.top, wanted, outer.Height());
    FitMessageLine();
}

void CStatusBarDlg::FitMessageLine()
{
    CWnd* funds = GetDlgItem(IDC_STATUS_FUNDS);
    CWnd* message = GetDlgItem(IDC_STATUS_MESSAGE);
    CWnd* clock = GetDlgItem(IDC_STATUS_CLOCK);
    if (!funds || !message || !clock)
        return;
    // The template's gap between two panes.
    CRect gap(0, 0, 2, 0);
    MapDialogRect(&gap);
    CRect before, line, after;
    funds->GetWindowRect(&before);
    ScreenToClient(&before);
    message->GetWindowRect(&line);
    ScreenToClient(&line);
    clock->GetWindowRect(&after);
    ScreenToClient(&after);
    int left = before.right + gap.Width();
    int right = after.left - gap.Width();
    // If the funds end at 400, the clock starts at 402 and the gap is 3, left is 403 and right
    // 399; raising right gives width 0 instead of a negative one.
    if (right < left)
        right = left;
    if (line.left != left || line.right != right)
        message->MoveWindow(left, line.top, right - left, line.Height());
    SetItemAlign(IDC_STATUS_MESSAGE, 4);
}

void CStatusBarDlg::SetMessage(const char* text, int kind)
{
    // Stored before the text is set, because the repaint goes through WM_CTLCOLORSTATIC, which
    // picks the colour from it. A null text empties the line.
    m_nMessageKind = kind;
    SetDlgItemText(IDC_STATUS_MESSAGE, text ? text : "");
    Invalidate();
}

void CStatusBarDlg::UpdateStateText()
{
    CString state;
    // Warns only on the change to 0; later calls take the other branch until the link has been up
    // again. The last state starts at 1, so a strip created without a connection warns too.
    if (g_nConnState == 0 && m_nLastConnState != 0)
    {
        state = "断开";
        CMsgWnd::PopMsgWnd("网络异常，连接已断开", 2, nullptr, 0, 0, 0);
        m_nLastConnState = 0;
    }
    else
    {
        state = FormatSessionState(g_nCurrentSessionRow);
        m_nLastConnState = g_nConnState;
    }
    CString text;
    text.Format("%s (%s)", (const char*)g_strServerName, (const char*)state);
    SetFieldText(IDC_STATUS_SERVER, text, 8);
}

void CStatusBarDlg::UpdateFunds()
{
    CString customer = GetCurrentCustomerNo();
    // All rows of the customer are added up; if there are none the strip shows 0.00.
    double sum = 0;
    for (int i = 0; i < g_recFunds.GetCount(); ++i)
        if (g_recFunds.Get(605, i) == customer)
            sum += g_recFunds.GetDouble(619, i);
    CString text;
    text.Format("可用:%.2lf     F5 切换K线图和分时图  ", sum);
    SetFieldText(IDC_STATUS_FUNDS, text, 8);
}

void CStatusBarDlg::SetFieldText(UINT id, const char* text, int gap)
{
    CWnd* field = GetDlgItem(id);
    if (!field)
        return;
    CString old;
    field->GetWindowText(old);
    old = old.Left(63);
    field->SetWindowText(text);
    CString now(text);
    // Only a change of length moves panes, which spares a new layout at every tick of
    // UpdateStateText. The old text was cut to 63, so a longer one always counts as changed.
    if (old.GetLength() == now.GetLength())
        return;
    CRect r;
    field->GetWindowRect(&r);
    ScreenToClient(&r);
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* before = font ? dc.SelectObject(font) : nullptr;
    CSize extent = dc.GetTextExtent(now);
    if (before)
        dc.SelectObject(before);
    int width = extent.cx + gap;
    // A pane 100 wide whose text measures 112 with a gap of 8 becomes 120, and the panes after it
    // move right by 20.
    int diff = width - r.Width();
    if (id != IDC_STATUS_MESSAGE)
        field->MoveWindow(r.left, r.top, width, r.Height());
    bool after = false;
    for (UINT next : kFieldOrder)
    {
        if (next == id)
        {
            after = true;
            continue;
        }
        if (!after)
            continue;
        // The message line is not shifted; FitMessageLine works out both its edges once its
        // neighbours have moved.
        if (next == IDC_STATUS_MESSAGE)
            break;
        CWnd* w = GetDlgItem(next);
        CRect n;
        w->GetWindowRect(&n);
        ScreenToClient(&n);
        w->MoveWindow(n.left + diff, n.top, n.Width(), n.Height());
    }
    // The message line starts after the funds and ends before the clock.
    FitMessageLine();
    Invalidate();
}

LRESULT CStatusBarDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_SIZE:
    {
        // The anchors move the clock and stretch the message line; the line
        // still ends before the clock whatever the panes did meanwhile.
        LRESULT r = CFlexDialog::WindowProc(msg, wp, lp);
        FitMessageLine();
        return r;
    }
    case WM_TIMER:
        if (wp == 1)
        {
            SetDlgItemText(IDC_STATUS_CLOCK, FormatClock(time(nullptr)));
            UpdateStateText();
            return 0;
        }
        break;
    case WM_DATA_CHANGED:
        // Bits add up over messages. With wp 0x6, bit 0x4 refreshes the funds and is cleared while
        // 0x2 stays set; 0x4000000 is dropped at once.
        m_nPendingBits |= (LONG)wp;
        m_nPendingBits &= ~0x4000000;
        if (m_nPendingBits & 0x4)
        {
            m_nPendingBits &= ~0x4;
            UpdateFunds();
        }
        return 1;
    case WM_TRADE_COMMAND:
        if (wp == 24 || wp == 26)
        {
            // The cycle tells these after it has asked for the server's
            // time: the clock takes it now rather than at its next tick.
            SetDlgItemText(IDC_STATUS_CLOCK, FormatClock(time(nullptr)));
            UpdateStateText();
        }
        return 1;
    case WM_DATA_REFRESH:
        return 1;
    case WM_CTLCOLORSTATIC:
    {
        // The base class's brush is returned unchanged; only the text colour is replaced after its
        // call. COLORREF keeps blue in the high byte, so 0xFF0000 is blue and 0x0000FF red.
        LRESULT r = CFlexDialog::WindowProc(msg, wp, lp);
        int id = ::GetDlgCtrlID((HWND)lp);
        HDC dc = (HDC)wp;
        if (id == IDC_STATUS_MESSAGE)
            ::SetTextColor(dc, m_nMessageKind == 2 ? 0xFF0000 : m_nMessageKind == 1 ? 0x0000FF : 0);
        else if (id == IDC_STATUS_SERVER)
            ::SetTextColor(dc, g_nConnState == 1 ? 0xFF0000 : 0x0000FF);
        else if (id == IDC_STATUS_FUNDS)
            ::SetTextColor(dc, 0xFF0000);
        return r;
    }
    case WM_DESTROY:
        // Done while the handle is still valid. With the pointer cleared here, the destructor
        // finds nothing left to do.
        UnregisterPageWnd(m_hWnd);
        if (g_pStatusBar == this)
        {
            SetStatusMessageSink(nullptr);
            g_pStatusBar = nullptr;
        }
        break;
    default:
        break;
    }
    return CFlexDialog::WindowProc(msg, wp, lp);
}

/*
 * Drives one small window through the life of a login attempt: begin resets and shows it, step
 * changes the text and the bar, end hides it. The one-second timer set in OnInitDialog keeps
 * running while the window is hidden and redraws the elapsed time from m_dwStart. Ending an
 * attempt only hides the window, so the next begin message can use it again.
 */
#include "app/LoginProgressDlg.h"

#include "app/AppResource.h"

CLoginProgressDlg* g_pLoginProgress = nullptr;

CLoginProgressDlg::CLoginProgressDlg(CWnd* parent) : CDialog(IDD_LOGINPROGRESS, parent) {}

BOOL CLoginProgressDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_LOGINPROGRESS, parent);
}

CString CLoginProgressDlg::FormatElapsed(DWORD ms)
{
    // 3725900 ms gives s = 3725, shown as "01:02:05"; the part of a second is dropped.
    DWORD s = ms / 1000;
    CString text;
    text.Format("%02d:%02d:%02d", (int)(s / 3600), (int)(s % 3600 / 60), (int)(s % 60));
    return text;
}

BOOL CLoginProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.SubclassDlgItem(IDC_PROGRESS_BAR, this);
    SetTimer(1, 1000, nullptr);
    m_dwStart = GetTickCount();
    return TRUE;
}

void CLoginProgressDlg::Begin(HWND over)
{
    CRect mine, owner;
    GetWindowRect(&mine);
    if (over && ::IsWindow(over))
    {
        ::GetWindowRect(over, &owner);
        int x = owner.left + (owner.Width() - mine.Width()) / 2;
        int y = owner.top + (owner.Height() - mine.Height()) / 2;
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_dwStart = GetTickCount();
    SetWindowText("客户登录");
    SetDlgItemText(IDC_PROGRESS_TEXT, "连接服务器 ...");
    SetDlgItemText(IDC_PROGRESS_TIME, "");
    m_progress.SetRange(1, 5);
    m_progress.SetPos(0);
    ShowWindow(SW_SHOWNOACTIVATE);
}

void CLoginProgressDlg::ShowElapsed()
{
    // Unsigned subtraction keeps the difference right even when the tick count wraps to 0 during
    // an attempt.
    SetDlgItemText(IDC_PROGRESS_TIME, FormatElapsed(GetTickCount() - m_dwStart));
}

LRESULT CLoginProgressDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_PROGRESS_BEGIN:
        Begin((HWND)wp);
        return 0;
    case WM_PROGRESS_STEP:
        // The message is handled after the sender has moved on, so lp must point to a text that
        // outlives the call.
        if (lp)
            SetDlgItemText(IDC_PROGRESS_TEXT, (const char*)lp);
        if (wp)
            m_progress.SetPos((int)wp);
        return 0;
    case WM_PROGRESS_END:
        ShowWindow(SW_HIDE);
        return 0;
    case WM_TIMER:
        if (wp == 1)
        {
            ShowElapsed();
            return 0;
        }
        break;
    case WM_NCHITTEST:
        // Calling the whole window a caption lets the user drag it by its body.
        return HTCAPTION;
    case WM_SHOWWINDOW:
    {
        LRESULT r = CDialog::WindowProc(msg, wp, lp);
        if (wp)
        {
            ModifyStyleEx(0, WS_EX_TOPMOST);
            SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        return r;
    }
    default:
        break;
    }
    return CDialog::WindowProc(msg, wp, lp);
}

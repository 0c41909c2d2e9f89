// The small always-on-top window that shows the steps of a login attempt:
// one line of text, a progress bar of five steps and the time elapsed since
// the attempt began. The login dialog creates it once; its worker drives it
// only by posting the messages below, so the window itself is touched by
// the UI thread alone.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/ProgressCtrl.h"

class CLoginProgressDlg : public CDialog
{
public:
    // Posted by the login worker.
    enum : UINT
    {
        // Centre over the window wParam (an HWND), show, restart the clock,
        // caption "客户登录", first step text, bar range 1..5 at 0.
        WM_PROGRESS_BEGIN = WM_USER + 1201,
        // wParam: bar position (0 keeps it); lParam: a static text for the
        // step line (null keeps it).
        WM_PROGRESS_STEP = WM_USER + 1202,
        // Hide.
        WM_PROGRESS_END = WM_USER + 1203,
    };

    explicit CLoginProgressDlg(CWnd* parent = nullptr);
    // Creates the window from its template as a pop-up owned by parent.
    BOOL Create(CWnd* parent);

    // "%02d:%02d:%02d" of the whole seconds in ms.
    static CString FormatElapsed(DWORD ms);

    CProgressCtrl m_progress;
    DWORD m_dwStart = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Begin(HWND over);
    void ShowElapsed();
};

// The login dialog's progress window (null while none exists).
extern CLoginProgressDlg* g_pLoginProgress;

// CStartupNoticeDlg: the system announcement "信息公告" that the main
// window's background cycle shows modally at start-up, with the box
// "今日不再提示" that keeps it away for the rest of the day ([SYSTEM]
// LASTDAY of the INI profile).
#pragma once

#include "pages/InfoWebDialog.h"

class CStartupNoticeDlg : public CInfoWebDialog
{
public:
    explicit CStartupNoticeDlg(CWnd* parent = nullptr);
    ~CStartupNoticeDlg() override;

    // The box 1109 (dialog data).
    int m_nSkipToday = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The template with its product parameter removed and the page name
    // "ggtx.html" made "xtgg.html"; navigates on every product selection.
    void NavigateIfAsked() override;
    void OnCancel() override;
};

/*
 * Shows the announcement page and, on closing, records today's date if the user ticked the box.
 * Navigation is driven by a flag in the base class's flags word, while the tick travels through
 * dialog data into m_nSkipToday.
 */
#include "pages/StartupNoticeDlg.h"

#include <ctime>

#include "pages/InfoPageAddress.h"
#include "pages/QuoteResource.h"
#include "records/Configure.h"
#include "session/PageRegistry.h"
#include "session/SystemParams.h"

CStartupNoticeDlg::CStartupNoticeDlg(CWnd* parent) : CInfoWebDialog(IDD_STARTUPNOTICE, IDC_NOTICE_BROWSER, parent) {}

CStartupNoticeDlg::~CStartupNoticeDlg() = default;

void CStartupNoticeDlg::DoDataExchange(CDataExchange* dx)
{
    CInfoWebDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_NOTICE_SKIPTODAY, m_nSkipToday);
}

BOOL CStartupNoticeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_NOTICE_SKIPTODAY && HIWORD(wParam) == BN_CLICKED)
    {
        UpdateData(TRUE);
        return TRUE;
    }
    return CInfoWebDialog::OnCommand(wParam, lParam);
}

void CStartupNoticeDlg::NavigateIfAsked()
{
    if (!(m_nFlags & INFOPAGE_NAVIGATE) || !m_browser.m_hWnd)
        return;
    // The request is used up even when the address template is empty, so it is not retried until
    // the flag is set again.
    m_nFlags &= ~INFOPAGE_NAVIGATE;
    if (g_strInfoUrl.IsEmpty())
        return;
    OpenAddress(BuildAnnouncementAddress(g_strInfoUrl));
}

void CStartupNoticeDlg::OnCancel()
{
    UpdateData(TRUE);
    // The date is local time as eight digits: 7 March 2025 is stored as 20250307. Without the tick
    // the stored value is left alone.
    if (m_nSkipToday)
    {
        char today[16];
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        strftime(today, sizeof today, "%Y%m%d", &local);
        WriteConfigure("SYSTEM", "LASTDAY", today);
    }
    UnregisterPageWnd(m_hWnd);
    CInfoWebDialog::OnCancel();
}

/*
 * Gives the shared payment web page its recharge address and adds two reactions of its own:
 * opening the loaded address in the user's browser, and drawing the note in red. Other commands
 * and messages go on to the base class.
 */
#include "pages/RechargePage.h"

#include "pages/QueryResource.h"
#include "platform/core/Shell.h"
#include "session/SystemParams.h"

CRechargePage::CRechargePage(CWnd* parent) : CPaymentWebPage(IDD_RECHARGE, parent) {}

CRechargePage::~CRechargePage() = default;

const CString& CRechargePage::GetParamText() const
{
    return g_strRechargeUrl;
}

BOOL CRechargePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_RECHARGE_OUTSIDE)
    {
        // The user's own browser gets the address without the ticket.
        if (!m_strUrl.IsEmpty())
            ShellExecute(m_hWnd, "open", m_strUrl, nullptr, nullptr, SW_SHOW);
        return TRUE;
    }
    return CPaymentWebPage::OnCommand(wParam, lParam);
}

LRESULT CRechargePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLORSTATIC)
    {
        // The base class answers first, so the red set afterwards is not overwritten and its
        // background brush is still returned.
        LRESULT brush = CPaymentWebPage::WindowProc(message, wParam, lParam);
        if (::GetDlgCtrlID((HWND)lParam) == IDC_RECHARGE_NOTE)
            ::SetTextColor((HDC)wParam, RGB(0xFF, 0, 0));
        return brush;
    }
    return CPaymentWebPage::WindowProc(message, wParam, lParam);
}

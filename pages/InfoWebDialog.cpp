/*
 * Hosts a web browser in place of a static control and points it at web pages, such as the current
 * product's. Showing the dialog and WM_TRADE_COMMAND 13 both lead to NavigateIfAsked, which
 * derived pages supply; INFOPAGE_NAVIGATE holds the request until a navigation takes it. The
 * current product code is program-wide state that NavigateToProduct reads and may also set.
 */
#include "pages/InfoWebDialog.h"

#include "pages/InfoPageAddress.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/SystemParams.h"

CInfoWebDialog::CInfoWebDialog(UINT idTemplate, UINT browserId, CWnd* parent)
    : CFlexDialog(idTemplate, parent), m_nBrowserId(browserId)
{
}

CInfoWebDialog::~CInfoWebDialog() = default;

BOOL CInfoWebDialog::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    SetItemAlign(m_nBrowserId, 12);
    RegisterPageWnd(m_hWnd);
    return TRUE;
}

LRESULT CInfoWebDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        if (wParam)
        {
            if (!m_browser.m_hWnd)
            {
                // If creation fails the browser has no window, so the next show tries again.
                if (m_browser.CreateOverControl(this, m_nBrowserId))
                    SetItemAlign(&m_browser, 12);
                // Posted rather than called, so that the navigation runs after this show message
                // is done and IsWindowVisible can be true.
                PostMessage(WM_TRADE_COMMAND, 13, 0);
            }
            else if (m_nFlags & INFOPAGE_NAVIGATE)
                NavigateIfAsked();
        }
        return r;
    }
    case WM_TRADE_COMMAND:
        if (wParam == 13)
        {
            m_nFlags |= INFOPAGE_NAVIGATE;
            if (IsWindowVisible())
                NavigateIfAsked();
        }
        return 1;
    case WM_DESTROY:
        UnregisterPageWnd(m_hWnd);
        break;
    default:
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}

void CInfoWebDialog::OpenAddress(const CString& address)
{
    m_strAddress = address;
    if (IsWebAddress(address))
        m_browser.Navigate(address, 0, nullptr, nullptr, nullptr, 0);
}

void CInfoWebDialog::NavigateToProduct()
{
    if (!(m_nFlags & INFOPAGE_NAVIGATE) || !m_browser.m_hWnd)
        return;
    // The request is used up from here on, even when no code is found or the product is already on
    // display.
    m_nFlags &= ~INFOPAGE_NAVIGATE;
    if (g_strCurrentCode.IsEmpty())
    {
        if (g_recProducts.GetCount() > 0)
            g_strCurrentCode = g_recProducts.Get(2007, 0);
        if (g_strCurrentCode.IsEmpty())
            return;
    }
    if (g_strCurrentCode == m_strShownCode)
        return;
    m_strShownCode = g_strCurrentCode;
    OpenAddress(BuildProductPageAddress(g_strInfoUrl, m_strShownCode));
}

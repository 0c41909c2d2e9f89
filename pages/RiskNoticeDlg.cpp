/*
 * Keeps a modal notice on the risk page of the current product and lets it end with IDOK only
 * after consent. A product change arrives as WM_TRADE_COMMAND, sets a pending bit and, if the
 * window is visible, leads to ShowPage, which navigates when the code differs from the one last
 * shown. The current code is a program-wide global, so the notice both follows it and may fill it
 * in.
 */
#include "pages/RiskNoticeDlg.h"

#include "pages/InfoPageAddress.h"
#include "pages/OrderResource.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/SystemParams.h"

namespace
{
// The pending bit of a page still to be shown.
constexpr DWORD kShowAgain = 0x1000000;
// WM_TRADE_COMMAND: the current product changed.
constexpr WPARAM kProductChanged = 13;
} // namespace

CRiskNoticeDlg::CRiskNoticeDlg() : CFlexDialog(IDD_RISKNOTICE, nullptr) {}

CRiskNoticeDlg::~CRiskNoticeDlg() = default;

CString CRiskNoticeDlg::BuildRiskAddress(const char* templateText, const char* code)
{
    CString address;
    address.Format("%s&CLASSCODE=998", (const char*)BuildProductPageAddress(templateText, code));
    return address;
}

void CRiskNoticeDlg::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_RISK_CONSENT, m_nConsent);
}

BOOL CRiskNoticeDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    UpdateData(TRUE);
    SetItemAlign(IDC_RISK_BROWSER, FLEX_STRETCH_RIGHT | FLEX_STRETCH_BOTTOM);
    RegisterPageWnd(m_hWnd);
    UpdateData(FALSE);
    return TRUE;
}

LRESULT CRiskNoticeDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_SHOWWINDOW:
        if (wp && !m_browser.GetSafeHwnd())
        {
            // The browser takes the placeholder's place once the dialog is
            // on screen; the page follows from the message queue.
            if (m_browser.CreateOverControl(this, IDC_RISK_BROWSER))
                SetItemAlign(&m_browser, FLEX_STRETCH_RIGHT | FLEX_STRETCH_BOTTOM);
            // Posted rather than handled at once, because WM_SHOWWINDOW comes before the window is
            // visible and the command shows the page only when IsWindowVisible holds.
            PostMessage(WM_TRADE_COMMAND, kProductChanged, 0);
        }
        break;
    case WM_TRADE_COMMAND:
        if (wp == kProductChanged)
        {
            m_nPendingBits |= kShowAgain;
            if (IsWindowVisible())
                ShowPage();
        }
        return 0;
    case WM_DESTROY:
        // The two buttons end the dialog without unregistering, so this covers them as well as
        // OnCancel.
        UnregisterPageWnd(m_hWnd);
        break;
    }
    return CFlexDialog::WindowProc(msg, wp, lp);
}

void CRiskNoticeDlg::ShowPage()
{
    if (!m_browser.GetSafeHwnd())
        return;
    // Cleared only once a browser window exists; the early return above leaves the request
    // pending.
    m_nPendingBits &= ~kShowAgain;
    // With no product chosen yet, the first product's code becomes the current one for the whole
    // program, not just for this notice.
    if (g_strCurrentCode.IsEmpty() && g_recProducts.GetCount() > 0)
        g_strCurrentCode = g_recProducts.Get(2007, 0);
    // A repeated message for the same code does not reload the page. With an empty product table
    // there is nothing to show and the last page stays.
    if (g_strCurrentCode.IsEmpty() || g_strCurrentCode == m_strShownCode)
        return;
    m_strShownCode = g_strCurrentCode;
    m_strShownAddress = BuildRiskAddress(g_strInfoUrl, m_strShownCode);
    m_browser.Navigate(m_strShownAddress);
}

BOOL CRiskNoticeDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    const UINT id = LOWORD(wp), code = HIWORD(wp);
    if (code == BN_CLICKED)
        switch (id)
        {
        case IDC_RISK_CONSENT:
            // The tick has to be read into m_nConsent before it decides the button; clearing the
            // box disables the button again.
            UpdateData(TRUE);
            GetDlgItem(IDC_RISK_OK)->EnableWindow(m_nConsent != 0);
            return TRUE;
        case IDC_RISK_OK:
            EndDialog(IDOK);
            return TRUE;
        case IDC_RISK_CANCEL:
            EndDialog(IDCANCEL);
            return TRUE;
        }
    return CFlexDialog::OnCommand(wp, lp);
}

void CRiskNoticeDlg::OnOK() {}

void CRiskNoticeDlg::OnCancel()
{
    UpdateData(TRUE);
    UnregisterPageWnd(m_hWnd);
    EndDialog(IDCANCEL);
}

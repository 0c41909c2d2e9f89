#include "pages/RiskNoticeDlg.h"

#include "pages/OrderResource.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/SystemParams.h"

namespace
{
// The pending bit of a page to show again.
constexpr DWORD kShowPage = 0x1000000;
} // namespace

CRiskNoticeDlg::CRiskNoticeDlg(CWnd* parent) : CFlexDialog(IDD_RISKNOTICE, parent) {}

CRiskNoticeDlg::~CRiskNoticeDlg() = default;

CString CRiskNoticeDlg::BuildURL(const char* code)
{
    CString address = g_strInfoUrl;
    address.Replace("@gqdm@", code ? code : "");
    CString url;
    url.Format("%s&CLASSCODE=998", (const char*)address);
    return url;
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
    SetItemAlign(IDC_RISK_BROWSER, 12);
    RegisterPageWnd(m_hWnd);
    UpdateData(FALSE);
    return TRUE;
}

void CRiskNoticeDlg::ShowPage()
{
    if (!m_browser.m_hWnd)
        return;
    m_nPending &= ~kShowPage;
    if (g_strCurrentCode.IsEmpty() && g_recProducts.GetCount() > 0)
        g_strCurrentCode = g_recProducts.Get(2007, 0);
    if (g_strCurrentCode.IsEmpty() || g_strCurrentCode == m_strCode)
        return;
    m_strCode = g_strCurrentCode;
    m_strURL = BuildURL(m_strCode);
    m_browser.Navigate(m_strURL);
}

LRESULT CRiskNoticeDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(msg, wp, lp);
        if (wp && !m_browser.m_hWnd && m_browser.CreateOverControl(this, IDC_RISK_BROWSER))
        {
            SetItemAlign(&m_browser, 12);
            PostMessage(WM_TRADE_COMMAND, 13, 0);
        }
        return r;
    }
    case WM_TRADE_COMMAND:
        if (wp == 13)
        {
            m_nPending |= kShowPage;
            if (IsWindowVisible())
                ShowPage();
        }
        return 1;
    case WM_DESTROY:
        UnregisterPageWnd(m_hWnd);
        break;
    }
    return CFlexDialog::WindowProc(msg, wp, lp);
}

BOOL CRiskNoticeDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    switch (LOWORD(wp))
    {
    case IDC_RISK_CONSENT:
        if (HIWORD(wp) == BN_CLICKED)
        {
            UpdateData(TRUE);
            GetDlgItem(IDC_RISK_OK)->EnableWindow(m_nConsent != 0);
        }
        return TRUE;
    case IDC_RISK_OK:
        if (HIWORD(wp) == BN_CLICKED)
            EndDialog(IDOK);
        return TRUE;
    case IDC_RISK_CANCEL:
        if (HIWORD(wp) == BN_CLICKED)
            EndDialog(IDCANCEL);
        return TRUE;
    }
    return CFlexDialog::OnCommand(wp, lp);
}

void CRiskNoticeDlg::OnCancel()
{
    UpdateData(TRUE);
    UnregisterPageWnd(m_hWnd);
    EndDialog(IDCANCEL);
}

// CRiskNoticeDlg: the risk disclosure that an order of some products must
// be agreed to first. It shows the product's risk page in the web browser
// host and ends with IDOK only through its 确定 button, which stays
// disabled until the consent box is ticked. While open it follows the
// main window's product changes and shows the new product's page.
#pragma once

#include "controls/FlexDialog.h"
#include "session/WebBrowserHost.h"

class CRiskNoticeDlg : public CFlexDialog
{
public:
    // The notice has no parent; DoModal gives IDOK when the customer
    // agreed, anything else refuses the order.
    CRiskNoticeDlg();
    ~CRiskNoticeDlg() override;

    // The risk page's address for a product: the information-page
    // template (system parameter 0602) with the code put in, and
    // "&CLASSCODE=998" after it.
    static CString BuildRiskAddress(const char* templateText, const char* code);

    // ---- state, for tests ----
    const CString& GetShownCode() const { return m_strShownCode; }
    const CString& GetShownAddress() const { return m_strShownAddress; }
    CWebBrowserHost& GetBrowser() { return m_browser; }
    DWORD GetPendingBits() const { return m_nPendingBits; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    // Enter never ends the notice: only the enabled 确定 button does.
    void OnOK() override;
    void OnCancel() override;

private:
    void ShowPage();

    int m_nConsent = 0;
    CString m_strShownCode;
    CString m_strShownAddress;
    CWebBrowserHost m_browser;
    // 0x1000000: the page is to be shown again.
    DWORD m_nPendingBits = 0;
};

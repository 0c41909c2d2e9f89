// CRiskNoticeDlg: the risk disclosure a customer must accept before each
// order of a product that asks for it: the product's information page in
// a web browser, a consent box, and OK only while the box is ticked. It
// follows the current product while it is open.
#pragma once

#include "controls/FlexDialog.h"
#include "session/WebBrowserHost.h"

class CRiskNoticeDlg : public CFlexDialog
{
public:
    explicit CRiskNoticeDlg(CWnd* parent = nullptr);
    ~CRiskNoticeDlg() override;

    // The address of the page last shown ("" before the first).
    const CString& GetShownURL() const { return m_strURL; }
    // The page's address for a product code.
    static CString BuildURL(const char* code);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override;

private:
    void ShowPage();

    int m_nConsent = 0;
    CString m_strCode;
    CString m_strURL;
    CWebBrowserHost m_browser;
    DWORD m_nPending = 0;
};

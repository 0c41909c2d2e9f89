// CInfoWebDialog: what the information pages share. The dialog's template
// holds a static where the web browser goes; at the first show the browser
// takes the static's place and the dialog posts itself a product selection
// (WM_TRADE_COMMAND 13), which asks for the first navigation. A product
// selection sets the navigation bit and navigates when the dialog is
// visible; a hidden dialog keeps the bit and navigates when it is shown.
// Only http and https addresses are opened. UI thread only.
#pragma once

#include "controls/FlexDialog.h"
#include "session/WebBrowserHost.h"

class CInfoWebDialog : public CFlexDialog
{
public:
    // Flags word.
    enum : DWORD
    {
        INFOPAGE_NAVIGATE = 0x1000000, // a navigation is asked for
    };

    CInfoWebDialog(UINT idTemplate, UINT browserId, CWnd* parent);
    ~CInfoWebDialog() override;

    CWebBrowserHost& GetBrowser() { return m_browser; }
    DWORD GetFlags() const { return m_nFlags; }
    // The product code last shown (product pages) and the address last
    // built.
    const CString& GetShownCode() const { return m_strShownCode; }
    const CString& GetAddress() const { return m_strAddress; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Navigates when the bit is set and the browser exists.
    virtual void NavigateIfAsked() = 0;
    // Opens the address in the browser when it is an http or https one.
    void OpenAddress(const CString& address);
    // The product pages' navigation: the current product (or the first of
    // the product table when there is none), loaded only when it differs
    // from the one last shown.
    void NavigateToProduct();

    CWebBrowserHost m_browser;
    DWORD m_nFlags = 0;
    CString m_strShownCode;
    CString m_strAddress;

private:
    UINT m_nBrowserId;
};

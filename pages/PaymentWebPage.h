// CPaymentWebPage: a tab page that shows a web page of the exchange's
// payment services inside the program, logged in through the single-sign-on
// client so that the customer need not log in again, and keeps that login
// alive every two minutes. The address comes from a system parameter of
// three fields "host|port|path"; a host written "https://..." is reached
// over https. CRechargePage (充值提现, parameter 0660) and CPayProviderPage
// (第三方支付充值, parameter 0674) differ only in the parameter and the
// recharge page's extra controls.
#pragma once

#include "controls/FlexDialog.h"
#include "session/WebBrowserHost.h"

class CPaymentWebPage : public CFlexDialog
{
public:
    CPaymentWebPage(UINT idTemplate, CWnd* parent = nullptr);
    ~CPaymentWebPage() override;

    BOOL Create(CWnd* parent);

    // The load flag: a load was asked for and waits for the browser.
    enum
    {
        LOAD_REQUESTED = 0x1000000,
    };
    // The page address of a parameter text: scheme, host, ':', port, '/',
    // path; the fields read up to the first empty one.
    static CString BuildPageUrl(const char* param, CString* host = nullptr, CString* port = nullptr,
                                CString* path = nullptr);
    // The keep-alive's single-sign-on path.
    static const char kKeepAlivePath[];

    const CString& GetPageUrl() const { return m_strUrl; }
    const CString& GetTicket() const { return m_strTicket; }
    DWORD GetLoadFlags() const { return m_nLoad; }
    CWebBrowserHost& GetBrowser() { return m_browser; }
    // Logs in again and loads the page (when asked and the browser exists).
    void Load();
    // The keep-alive of the single-sign-on login.
    void KeepAlive();

protected:
    // The system parameter with the address.
    virtual const CString& GetParamText() const = 0;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    DWORD m_nLoad = 0;
    CString m_strTicket;
    CString m_strUrl;
    CString m_strHost;
    CString m_strPort;
    CString m_strPath;
    CWebBrowserHost m_browser;

private:
    UINT m_nTemplateId;
};

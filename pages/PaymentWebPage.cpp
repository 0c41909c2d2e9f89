/*
 * Opens one web page in an embedded browser and keeps its login alive by a timer. The first show
 * creates the browser and posts command 13 to the page itself; that command sets LOAD_REQUESTED
 * and runs Load, which splits the derived class's parameter text, asks for a ticket and navigates.
 * KeepAlive later reads the host, port, address and ticket that Load stored.
 */
#include "pages/PaymentWebPage.h"

#include <cstdlib>

#include "pages/QueryResource.h"
#include "records/StringFunc.h"
#include "session/CasClient.h"
#include "session/PageRegistry.h"
#include "session/ProgramState.h"

const char CPaymentWebPage::kKeepAlivePath[] = "/CASServer/login?service=sync";

namespace
{
constexpr UINT kKeepAliveTimer = 1;
constexpr UINT kKeepAliveMs = 120000;
} // namespace

CPaymentWebPage::CPaymentWebPage(UINT idTemplate, CWnd* parent)
    : CFlexDialog(idTemplate, parent), m_nTemplateId(idTemplate)
{
}

CPaymentWebPage::~CPaymentWebPage() = default;

BOOL CPaymentWebPage::Create(CWnd* parent)
{
    return CFlexDialog::Create(m_nTemplateId, parent);
}

CString CPaymentWebPage::BuildPageUrl(const char* param, CString* hostOut, CString* portOut, CString* pathOut)
{
    // Reading stops at the first empty field and the later ones stay empty: "h||p" yields the host
    // alone and p is dropped. A null param counts as empty text.
    CString fields[3];
    for (int i = 0; i < 3; ++i)
    {
        fields[i] = GetSubString(param ? param : "", '|', i);
        if (fields[i].IsEmpty())
            break;
    }
    CString host = fields[0];
    // The parameter names the scheme when it wants https; http otherwise.
    CString scheme = "http://";
    if (host.Left(8).CompareNoCase("https://") == 0)
    {
        scheme = "https://";
        host = host.Mid(8);
    }
    else if (host.Left(7).CompareNoCase("http://") == 0)
        host = host.Mid(7);
    // The host goes out as written, with any scheme still in front, whereas the address uses the
    // stripped host. "h|80|p" ends as the http scheme followed by "h:80/p".
    if (hostOut)
        *hostOut = fields[0];
    if (portOut)
        *portOut = fields[1];
    if (pathOut)
        *pathOut = fields[2];
    return scheme + host + ":" + fields[1] + "/" + fields[2];
}

BOOL CPaymentWebPage::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    SetItemAlign(IDC_WEBPAGE_BROWSER, 12);
    RegisterPageWnd(m_hWnd);
    SetTimer(kKeepAliveTimer, kKeepAliveMs, nullptr);
    return TRUE;
}

void CPaymentWebPage::Load()
{
    if (!(m_nLoad & LOAD_REQUESTED) || !m_browser.m_hWnd)
        return;
    // The request is used up even if the parameter turns out empty, while the return above leaves
    // it pending until there is a browser.
    m_nLoad &= ~LOAD_REQUESTED;
    const CString& param = GetParamText();
    if (param.IsEmpty())
        return;
    m_strUrl = BuildPageUrl(param, &m_strHost, &m_strPort, &m_strPath);
    CString error;
    m_strTicket = CasGetTicket(m_strHost, atoi(m_strPort), "/CASServer/login?", error);
    try
    {
        if (!m_strTicket.IsEmpty())
        {
            CString cookie = "Cookie: CASTGC=" + m_strTicket;
            m_browser.Navigate(m_strUrl, 0, nullptr, cookie);
        }
        else
            m_browser.Navigate(m_strUrl);
    }
    catch (...)
    {
        // The plain navigation below still opens the page.
    }
    m_browser.Navigate(m_strUrl);
}

void CPaymentWebPage::KeepAlive()
{
    // Until Load has built an address there is no login to keep, so early ticks do nothing.
    if (m_strHost.IsEmpty() || m_strUrl.IsEmpty())
        return;
    CasRequestPage(m_strHost, atoi(m_strPort), kKeepAlivePath, m_strTicket);
}

LRESULT CPaymentWebPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        // The browser is made when the page is first shown, not with the dialog. Posting the
        // command lets this show message finish before the page loads.
        if (wParam && !m_browser.m_hWnd)
        {
            if (m_browser.CreateOverControl(this, IDC_WEBPAGE_BROWSER))
                SetItemAlign(&m_browser, 12);
            PostMessage(WM_TRADE_COMMAND, 13, 0);
        }
        return r;
    }
    case WM_TRADE_COMMAND:
        if (wParam == 13)
        {
            m_nLoad |= LOAD_REQUESTED;
            Load();
        }
        break;
    case WM_TIMER:
        KeepAlive();
        return 0;
    case WM_DESTROY:
        KillTimer(kKeepAliveTimer);
        UnregisterPageWnd(m_hWnd);
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}

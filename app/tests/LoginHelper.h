// Logs the test process in through the login dialog, typed and clicked as
// a person would, against a loopback exchange.
#pragma once

#include "app/AppResource.h"
#include "app/LoginDlg.h"
#include "app/tests/AppTest.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

namespace apptest
{
inline bool LogIn(const char* account, const char* password)
{
    CDriven<CLoginDlg> dlg;
    dlg.steps = [&](CDriven<CLoginDlg>& d)
    {
        Retype(d.Item(IDC_LOGIN_ACCOUNT), account);
        Retype(d.Item(IDC_LOGIN_PASSWORD), password);
        ClickItem(d.m_hWnd, IDOK);
        PumpUntil([&] { return !::IsWindow(d.m_hWnd) || (!d.m_nBusy.load() && ::IsWindowEnabled(d.Item(IDOK))); },
                  d.m_hWnd);
        if (::IsWindow(d.m_hWnd) && d.m_nResult.load() <= 0)
            ClickItem(d.m_hWnd, IDCANCEL);
    };
    uitest::PushAnswer(IDOK);
    return dlg.DoModal() == IDOK && g_pSession;
}

inline void LogOut()
{
    if (g_pSession)
    {
        g_pSession->Close();
        delete g_pSession;
        g_pSession = nullptr;
    }
    g_nConnState = -1;
}
} // namespace apptest

// Logs the test process in through the login dialog, typed and clicked as
// a person would, against a loopback exchange.
#pragma once

#include "app/AppResource.h"
#include "app/LoginDlg.h"
#include "app/tests/AppTest.h"
#include "session/FixRequest.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"
#include "tests/support/SimFixture.h"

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

// A test of the program after a login: the loopback exchange, a profile
// pointing at it and the customer logged in. Each test is a program of its
// own: the request stop a closed main window left is cleared first.
class LoggedInTest : public ::testing::Test
{
protected:
    virtual const testsupport::SimCustomer& Customer() const { return testsupport::kSimInvestor; }
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        WriteProfile(sim.Address());
        g_bStopRequests = 0;
        uitest::ClearAnswers();
        uitest::ClearShown();
        ASSERT_TRUE(LogIn(Customer().number, Customer().password));
    }
    void TearDown() override { LogOut(); }
    testsupport::SimFixture sim;
};
} // namespace apptest

// Shared pieces of the page tests: the Qt and framework application, the
// loopback exchange with the investor logged in on the program's
// connection, a private store in a temporary folder, a host window for the
// pages, the status line and the posts to the main window recorded, and
// helpers that pump until the page's query has come back.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pages/ListPage.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/PasswordTransport.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/tests/RecorderWindow.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

namespace pagetest
{
class PagesTestApp : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "pages_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        if (!AfxGetApp())
            new CWinApp("PagesTest");
    }
};
inline ::testing::Environment* const g_pagesTestApp = ::testing::AddGlobalTestEnvironment(new PagesTestApp);

struct StatusLine
{
    std::string text;
    int kind;
};
inline std::vector<StatusLine>& StatusLog()
{
    static std::vector<StatusLine> log;
    return log;
}
inline void RecordStatus(const char* text, int kind)
{
    StatusLog().push_back(StatusLine{text ? text : "", kind});
}

// A visible top-level window the pages are children of.
class PageHost : public CWnd
{
public:
    PageHost()
    {
        CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 760, 420, nullptr, nullptr);
    }
    ~PageHost() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
};

inline std::string Transport(const char* typed)
{
    char buffer[PASSWORD_BUFFER_SIZE];
    EXPECT_TRUE(MakeTransportPassword(typed, 0, buffer, nullptr));
    return buffer;
}

class PageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        SetPrivateRegistryKey("");
        SetPrivateProfileName(dir.file("private.ini").c_str());
        comm = new CTradeFixComm;
        ASSERT_TRUE(comm->Connect(sim.Address().c_str())) << (const char*)comm->GetErrorText();
        g_pSession = comm;
        g_nConnState = 1;
        g_nParam0609 = 1;
        g_nParam0611 = 0;
        g_recAccounts.Create(g_hdrAccounts);
        AddAccount(0, testsupport::kSimInvestor.number, nullptr, nullptr,
                   Transport(testsupport::kSimInvestor.password).c_str(), nullptr);
        g_nCurrentAccount = 0;
        StatusLog().clear();
        SetStatusMessageSink(&RecordStatus);
        uitest::ClearAnswers();
        uitest::SetAutoAnswer(true); // a box no test answers never waits
        uitest::ClearShown();
        sim.Server().ClearRequests();
    }
    void TearDown() override
    {
        SetStatusMessageSink(nullptr);
        g_pSession = nullptr;
        delete comm;
        g_nConnState = 0;
        SetPrivateProfileName("");
    }

    // Pumps until done() holds (at most ms).
    static bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
    {
        for (int waited = 0; waited < ms; waited += 5)
        {
            uitest::Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        uitest::Pump();
        return done();
    }
    // Pumps until the page has no query running or pending, its
    // completion handled (the running bit goes before the completion is
    // posted, so it alone would let a test look at the grid too early).
    static bool Settle(CListPage& page, int ms = 5000)
    {
        return PumpUntil(
            [&] {
                return !page.IsQueryRunning() && !page.IsCompletionPending() &&
                       !(page.GetPendingBits() & page.GetInfo().queryBit) && page.GetStateBits() == 0;
            },
            ms);
    }
    std::vector<sim::Request> Requests(const std::string& function)
    {
        std::vector<sim::Request> found;
        for (auto& r : sim.Server().Requests())
            if (r.function == function)
                found.push_back(r);
        return found;
    }
    // The tags of a request's body in the order they were sent (the
    // header's 8 and 35 left out).
    static std::vector<int> Tags(const sim::Request& r)
    {
        std::vector<int> tags;
        for (auto& item : r.items.list())
            if (item.first != 8 && item.first != 35)
                tags.push_back(item.first);
        return tags;
    }
    // Places an order for a customer directly in the exchange; its number.
    std::string PlaceOrder(const testsupport::SimCustomer& who, const char* code, int category, double price,
                           long long quantity)
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        sim::SimExchange::Order o;
        o.customer = who.number;
        o.code = code;
        o.category = category;
        o.price = price;
        o.quantity = quantity;
        std::string error;
        EXPECT_TRUE(sim.Exchange().PlaceOrder(o, error)) << error;
        return o.number;
    }

    testsupport::TempDir dir;
    testsupport::SimFixture sim;
    CTradeFixComm* comm = nullptr;
};
} // namespace pagetest

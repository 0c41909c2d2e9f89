// The background cycle's passes on a logged-in session with a clock of the
// test's own: the session and link announced once, the funds and product
// reloads the main window asked for (a failed product answer keeping the
// table), the whole quote table refreshed at once and after a reload, and
// the lock posted once after the idle time.
#include "app/BackgroundCycle.h"

#include "app/TradeApp.h"
#include "app/tests/LoginHelper.h"
#include "session/FixRequest.h"
#include "session/ProductTable.h"
#include "tests/support/SimFixture.h"

namespace
{
CTradeApp g_app;
using testsupport::kSimInvestor;

struct Posted
{
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool operator==(const Posted& o) const { return msg == o.msg && wp == o.wp && lp == o.lp; }
};
std::vector<Posted> g_posted;

LRESULT CALLBACK RecordProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND || m == WM_DATA_CHANGED || m == WM_TRADE_COMMAND)
        g_posted.push_back({m, wp, lp});
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeRecorder()
{
    static bool registered = false;
    if (!registered)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &RecordProc;
        wc.lpszClassName = "CycleRecorder";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, "CycleRecorder", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

int Count(UINT msg, WPARAM wp)
{
    int n = 0;
    for (auto& p : g_posted)
        n += p.msg == msg && p.wp == wp;
    return n;
}

class BackgroundCycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        apptest::WriteProfile(sim.Address());
        g_bStopRequests = 0;
        ASSERT_TRUE(apptest::LogIn(kSimInvestor.number, kSimInvestor.password));
        recorder = MakeRecorder();
        g_posted.clear();
        host.hMainWnd = recorder;
        host.pDataFlags = &flags;
        host.pAutoLockSeconds = &autoLock;
        host.pQuoteRefreshMs = &refreshMs;
        host.broadcast = [this](UINT m, WPARAM wp, LPARAM lp) { broadcasts.push_back({m, wp, lp}); };
        cycle = std::make_unique<CBackgroundCycle>(host);
        cycle->now = [this] { return clock; };
        cycle->sleep = [this](int ms) { slept += ms; };
        g_nIdleMs = 0;
    }
    void TearDown() override
    {
        cycle.reset();
        DestroyWindow(recorder);
        apptest::LogOut();
    }
    int Requests(const std::string& function)
    {
        int n = 0;
        for (auto& r : sim.Server().Requests())
            n += r.function == function;
        return n;
    }
    void Pass()
    {
        cycle->RunPass();
        uitest::Pump();
    }

    testsupport::SimFixture sim;
    HWND recorder = nullptr;
    std::atomic<LONG> flags{0};
    LONG autoLock = 0, refreshMs = 3000;
    LONG clock = 1000;
    int slept = 0;
    std::vector<Posted> broadcasts;
    CBackgroundCycle::Host host;
    std::unique_ptr<CBackgroundCycle> cycle;
};

TEST_F(BackgroundCycleTest, SessionAndLinkAreAnnouncedOnceAndTheQuotesAtOnce)
{
    cycle->SetUp();
    int quotesBefore = Requests("106201");
    Pass();
    EXPECT_EQ(Count(WM_TRADE_COMMAND, 26), 1) << "the first pass announces the session, whatever it is";
    EXPECT_EQ(Count(WM_TRADE_COMMAND, 24), 1);
    EXPECT_EQ(Requests("106201"), quotesBefore + 1) << "the whole table is refreshed at once";
    EXPECT_EQ(g_nConnState, 1);
    Pass();
    Pass();
    EXPECT_EQ(Count(WM_TRADE_COMMAND, 26), 1);
    EXPECT_EQ(Count(WM_TRADE_COMMAND, 24), 1);
    EXPECT_GT(slept, 0) << "a pass without work sleeps";
    EXPECT_GT(g_nServerDate, 20000000) << "the server date is taken at set-up";
}

TEST_F(BackgroundCycleTest, FundsAndProductsAreReloadedWhenMarked)
{
    cycle->SetUp();
    Pass();
    g_posted.clear();
    broadcasts.clear();

    int funds = Requests("303002");
    flags |= 0x4;
    Pass();
    EXPECT_EQ(Requests("303002"), funds + 1);
    EXPECT_EQ(flags.load() & 0x4, 0);
    EXPECT_EQ(g_posted, (std::vector<Posted>{{WM_DATA_CHANGED, 0x10000000, 4}}));

    int products = g_recProducts.GetCount();
    ASSERT_GT(products, 0);
    int quotes = Requests("106201");
    flags |= 0x10;
    Pass();
    EXPECT_EQ(flags.load() & 0x10, 0);
    EXPECT_EQ(broadcasts, (std::vector<Posted>{{WM_DATA_CHANGED, 0x10, 0}}));
    EXPECT_EQ(g_recProducts.GetCount(), products);
    Pass();
    EXPECT_EQ(Requests("106201"), quotes + 1) << "a reload refreshes the whole table at the next quote step";

    // A refused product list keeps the table.
    sim.Server().Register("106001", [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          { reply.Error(-1, "系统忙"); });
    broadcasts.clear();
    flags |= 0x10;
    Pass();
    EXPECT_EQ(g_recProducts.GetCount(), products) << "the old products stay";
    EXPECT_TRUE(broadcasts.empty());
}

TEST_F(BackgroundCycleTest, LockIsPostedOnceAfterTheIdleTime)
{
    struct Case
    {
        LONG autoLock;
        int locks;
    } cases[] = {{0, 0}, {60, 1}};
    for (const Case& c : cases)
    {
        autoLock = c.autoLock;
        cycle = std::make_unique<CBackgroundCycle>(host);
        cycle->now = [this] { return clock; };
        cycle->sleep = [](int) {};
        cycle->SetUp();
        g_nIdleMs = 0;
        g_posted.clear();
        for (int i = 0; i < 10; ++i)
        {
            clock += 15000;
            Pass();
        }
        EXPECT_EQ(Count(WM_COMMAND, 32819), c.locks) << c.autoLock;
    }
    // Input resets the idle count: the lock does not come while keys are typed.
    cycle = std::make_unique<CBackgroundCycle>(host);
    cycle->now = [this] { return clock; };
    cycle->sleep = [](int) {};
    cycle->SetUp();
    g_posted.clear();
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 10; ++i)
    {
        clock += 15000;
        Pass();
        uitest::TypeKey(edit, Qt::Key_A, Qt::NoModifier, "a");
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        {
            g_app.PreTranslateMessage(&m);
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    EXPECT_EQ(Count(WM_COMMAND, 32819), 0);
    DestroyWindow(edit);
}
} // namespace

// The background cycle's passes on a logged-in session with a clock of the
// test's own: the session and link announced once, the funds and product
// reloads the main window asked for (a failed product answer keeping the
// table), the whole quote table refreshed at once and after a reload, and
// the lock posted once after the idle time, and the market maker's
// reminders: quotes that ran out or went unanswered, market making that
// ends within days.
#include "app/BackgroundCycle.h"

#include <condition_variable>
#include <mutex>
#include <thread>


#include "app/ConnectResource.h"
#include "app/LockDlg.h"
#include "app/MainTradeWnd.h"
#include "app/TradeApp.h"
#include "app/tests/LoginHelper.h"
#include "session/FixRequest.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradingSessions.h"
#include "session/SystemParams.h"
#include "app/UpgradeFiles.h"
#include "sim/SimPassword.h"
#include "sim/SimSigner.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

namespace
{
CTradeApp g_app;
using testsupport::kSimInvestor;
using testsupport::kSimMaker;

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
    if (m == WM_COMMAND || m == WM_DATA_CHANGED || m == WM_TRADE_COMMAND || m == CBackgroundCycle::kMainProgramReplaced)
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
    virtual const testsupport::SimCustomer& Customer() const { return kSimInvestor; }
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        apptest::WriteProfile(sim.Address());
        g_bStopRequests = 0;
        ASSERT_TRUE(apptest::LogIn(Customer().number, Customer().password));
        recorder = MakeRecorder();
        g_posted.clear();
        host.hMainWnd = recorder;
        host.pDataFlags = &flags;
        host.pAutoLockSeconds = &autoLock;
        host.pQuoteRefreshMs = &refreshMs;
        host.broadcast = [this](UINT m, WPARAM wp, LPARAM lp) { broadcasts.push_back({m, wp, lp}); };
        host.pQuantityReminderSeconds = &quantityReminder;
        host.pNoTradeReminderSeconds = &noTradeReminder;
        host.pQuotingCodes = &quotingCodes;
        host.queueMessage = [this](const CString& text) { reminders.push_back((const char*)text); };
        cycle = std::make_unique<CBackgroundCycle>(host);
        cycle->now = [this] { return clock; };
        cycle->sleep = [this](int ms) { slept += ms; };
        // Whatever the upgrade of a first pass finds goes to a folder of the
        // test's own.
        cycle->programFolder = program.path().c_str();
        g_nIdleMs = 0;
    }
    // The set-up and the first pass, which looks for an upgrade.
    void StartCycle()
    {
        cycle->SetUp();
        Pass();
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
    testsupport::TempDir program;
    HWND recorder = nullptr;
    std::atomic<LONG> flags{0};
    std::atomic<LONG> autoLock{0}, refreshMs{3000};
    std::atomic<LONG> quantityReminder{300}, noTradeReminder{900};
    CFixRecord quotingCodes;
    std::vector<std::string> reminders;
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
    EXPECT_EQ(Requests("191004"), 1) << "the first pass looks for an upgrade";
    EXPECT_EQ(Count(WM_TRADE_COMMAND, 26), 0) << "and goes no further";
    EXPECT_EQ(Count(WM_TRADE_COMMAND, 24), 1) << "but for the link";
    Pass();
    EXPECT_EQ(Count(WM_TRADE_COMMAND, 26), 1) << "the first pass past it announces the session, whatever it is";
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
    StartCycle();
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
    int extras = Requests("106017");
    flags |= 0x10;
    Pass();
    EXPECT_EQ(flags.load() & 0x10, 0);
    EXPECT_EQ(Requests("106017"), extras + products) << "the market-making fields of every product, as at login";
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

// What the voucher library sends: a request for the customer without the
// password, served only on a link the customer logged in on. Its 507, or
// the error text.
std::string CustomerRecordWithoutPassword(const char* customer)
{
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(302001);
    r->SetString(605, customer);
    r->SetLong(988, 1);
    r->SendAndWait();
    std::string result = r->NextRow() && r->GetLong(507) >= 0 ? "ok" : (const char*)r->GetErrorText();
    CFixRequest::Release(r);
    return result;
}

class ReconnectCycleTest : public BackgroundCycleTest
{
protected:
    // Breaks the link and waits for the connection's own reconnection, with
    // a pass of the cycle while the link is down and one after it is back.
    void DropAndReconnect()
    {
        // Held off until the cycle has seen the link down.
        g_pSession->SetReconnectInterval(600);
        sim.Server().DropAll();
        ASSERT_TRUE(apptest::PumpUntil([] { return g_pSession->IsOffline(); }));
        Pass();
        EXPECT_EQ(g_nConnState, 0);
        g_pSession->SetReconnectInterval(0);
        ASSERT_TRUE(apptest::PumpUntil([] { return !g_pSession->IsOffline(); }, nullptr, 20000));
        Pass();
    }
    int Posts24(LPARAM state)
    {
        int n = 0;
        for (auto& p : g_posted)
            n += p.msg == WM_TRADE_COMMAND && p.wp == 24 && p.lp == state;
        return n;
    }
};

TEST_F(ReconnectCycleTest, AfterAReconnectionTheCustomerIsLoggedInOnTheNewLink)
{
    StartCycle();
    Pass();
    ASSERT_EQ(CustomerRecordWithoutPassword(Customer().number), "ok") << "the login's link";
    const int logins = Requests("190101");
    DropAndReconnect();
    EXPECT_EQ(Requests("190101"), logins + 1) << "logged in again with the stored password";
    EXPECT_EQ(g_nConnState, 1);
    EXPECT_EQ(Posts24(1), 2) << "connected at the start and again after the login";
    EXPECT_EQ(CustomerRecordWithoutPassword(Customer().number), "ok") << "the new link serves the customer";
    EXPECT_TRUE(reminders.empty());
}

// The server no longer takes the stored password (it was changed on a
// server that then went back to the old one): the customer shows as not
// logged in, the status line says why, the window is asked to get the
// password, and the one typed into the re-login dialog is kept and used.
TEST_F(ReconnectCycleTest, ARefusedLoginAfterAReconnectionAsksForThePasswordAgain)
{
    StartCycle();
    Pass();
    sim::SimExchange::Customer* c = nullptr;
    {
        std::lock_guard<std::mutex> hold(sim.Exchange().mutex);
        c = sim.Exchange().FindCustomer(Customer().number);
        ASSERT_NE(c, nullptr);
        c->password = sim::PasswordDigest("864200");
    }
    g_posted.clear();
    DropAndReconnect();
    EXPECT_EQ(g_nConnState, 0) << "the link is up but the customer is not logged in";
    EXPECT_EQ(Posts24(1), 0);
    EXPECT_EQ(Count(WM_COMMAND, CBackgroundCycle::kReloginCommand), 1);
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_NE(reminders[0].find("交易密码错误"), std::string::npos) << reminders[0];
    EXPECT_EQ(cycle->m_nReloginRow.load(), 0);
    const int logins = Requests("190101");
    Pass();
    Pass();
    EXPECT_EQ(g_nConnState, 0) << "it stays logged out";
    EXPECT_EQ(Requests("190101"), logins) << "and the refused password is not sent again";
    EXPECT_EQ(Count(WM_COMMAND, CBackgroundCycle::kReloginCommand), 1);

    // The customer types the password the server now has.
    apptest::CDriven<CLockDlg> d;
    d.m_nAccountRow = cycle->m_nReloginRow.load();
    d.steps = [](apptest::CDriven<CLockDlg>& d)
    {
        EXPECT_EQ(dialogdrive::WindowText(d.m_hWnd), "重新登录");
        apptest::Retype(d.Item(IDC_LOCK_PASSWORD), "864200");
        apptest::ClickItem(d.m_hWnd, IDOK);
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    cycle->m_bLoginRefused = 0; // what the main window does on OK
    Pass();
    EXPECT_EQ(g_nConnState, 1);
    EXPECT_EQ(Posts24(1), 1);
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(303002);
    SetRequestAccount(r, Customer().number);
    r->SetLong(988, 1);
    r->SendAndWait();
    ASSERT_TRUE(r->NextRow());
    EXPECT_GE(r->GetLong(507), 0) << "requests carry the new password: " << (const char*)r->GetErrorText();
    CFixRequest::Release(r);
}

// The exchange reads requests and answers none: the first request that the
// UI thread waits on ends once the link has answered nothing for the
// silence limit, the link is taken for broken and every later request of
// the chain ends at once, so the thread gets back to its messages within
// the test's bound; the cycle shows the link as down.
TEST_F(ReconnectCycleTest, AStalledExchangeDoesNotHoldTheUiThread)
{
    StartCycle();
    Pass();
    g_posted.clear();
    g_pSession->SetAnswerSilenceLimit(1500);
    g_pSession->SetReconnectInterval(600);
    sim::Faults stall;
    stall.stall = true;
    sim.Server().SetFaults(stall);

    // The test's bound: past it, every wait is stopped and the test fails.
    std::mutex m;
    std::condition_variable cv;
    bool done = false, boundHit = false;
    std::thread guard(
        [&]
        {
            std::unique_lock<std::mutex> hold(m);
            if (!cv.wait_for(hold, std::chrono::seconds(40), [&] { return done; }))
            {
                boundHit = true;
                CFixRequest::StopAll();
            }
        });
    PostMessage(recorder, WM_DATA_CHANGED, 0x77, 0);
    std::vector<std::string> errors;
    for (int i = 0; i < 3; ++i)
    {
        CFixRequest* r = CFixRequest::Create(g_pSession);
        r->SetFunction(303002);
        SetRequestAccount(r, Customer().number);
        r->SendAndWait();
        EXPECT_FALSE(r->NextRow() && r->GetLong(507) >= 0) << i;
        errors.push_back((const char*)r->GetErrorText());
        CFixRequest::Release(r);
    }
    uitest::Pump();
    {
        std::lock_guard<std::mutex> hold(m);
        done = true;
    }
    cv.notify_all();
    guard.join();
    g_bStopRequests = 0;
    EXPECT_FALSE(boundHit) << "the UI thread sat in the chain of waits";
    EXPECT_EQ(Count(WM_DATA_CHANGED, 0x77), 1) << "the message posted before the chain was handled";
    EXPECT_EQ(errors[0], "连接已经中断!");
    EXPECT_TRUE(g_pSession->IsOffline());
    Pass();
    EXPECT_EQ(g_nConnState, 0);
    EXPECT_EQ(Posts24(0), 1) << "the link shows as down";
    sim.Server().SetFaults(sim::Faults());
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

TEST_F(BackgroundCycleTest, TheAnnouncementComesBeforeTheFirstPassAndAStopInItEndsTheCycle)
{
    CString infoUrl = g_strInfoUrl;
    LONG show = g_bShowAnnouncement;
    g_strInfoUrl = "http://127.0.0.1/ggtx.html?GQDM=@gqdm@";
    g_bShowAnnouncement = 1;
    struct Case
    {
        bool stopInAnnouncement;
        bool timeAsked;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases)
    {
        std::atomic<int> announced{0}, timeBefore{-1};
        host.announce = [&]
        {
            timeBefore = Requests("101002");
            ++announced;
            if (c.stopInAnnouncement)
                cycle->m_stop = true;
        };
        cycle = std::make_unique<CBackgroundCycle>(host);
        cycle->sleep = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        int before = Requests("101002");
        cycle->Start();
        if (!c.stopInAnnouncement)
            sim.Server().WaitForRequests("101002", (size_t)before + 1, 5000);
        for (int i = 0; i < 500 && !announced.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(cycle->Stop(10000));
        EXPECT_EQ(announced.load(), 1);
        EXPECT_EQ(timeBefore.load(), before) << "nothing of the cycle runs before the announcement ends";
        EXPECT_EQ(Requests("101002") > before, c.timeAsked) << c.stopInAnnouncement;
    }
    g_strInfoUrl = infoUrl;
    g_bShowAnnouncement = show;
}

TEST_F(BackgroundCycleTest, AStopServesWhatTheCycleSendsToTheStoppingThread)
{
    // The cycle sends to the pages on the UI thread; a stop asked on that
    // thread while such a send is under way serves it, so the cycle ends at
    // once instead of both threads waiting for each other until the bound.
    CString infoUrl = g_strInfoUrl;
    LONG show = g_bShowAnnouncement;
    g_strInfoUrl = "http://127.0.0.1/ggtx.html?GQDM=@gqdm@";
    g_bShowAnnouncement = 1;
    HWND page = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::atomic<bool> sending{false}, served{false};
    host.announce = [&]
    {
        sending = true;
        ::SendMessage(page, WM_SETTEXT, 0, (LPARAM) "served");
        served = true;
    };
    cycle = std::make_unique<CBackgroundCycle>(host);
    cycle->sleep = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    cycle->Start();
    for (int i = 0; i < 500 && !sending.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(sending.load());
    EXPECT_TRUE(cycle->Stop(3000)) << "the stop waited for a cycle that waited for it";
    EXPECT_TRUE(served.load());
    char text[16] = {};
    ::GetWindowText(page, text, sizeof text);
    EXPECT_STREQ(text, "served");
    DestroyWindow(page);
    g_strInfoUrl = infoUrl;
    g_bShowAnnouncement = show;
}

TEST(BackgroundCycleDays, CalendarDaysBetweenDates)
{
    struct Case
    {
        LONG from, to;
        int days;
    } cases[] = {
        {20260129, 20260201, 3}, {20261231, 20270101, 1}, {20240228, 20240301, 2}, {20250228, 20250301, 1},
        {20260105, 20260105, 0}, {20260105, 20260104, -1}, {0, 20260101, INT_MIN}, {20261301, 20260101, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBackgroundCycle::DaysBetween(c.from, c.to), c.days) << c.from << " " << c.to;
}

// The market maker of the loopback exchange: market making on 100001-100010,
// whose quotes of today stand in the book since the exchange started.
class MakerCycleTest : public BackgroundCycleTest
{
protected:
    const testsupport::SimCustomer& Customer() const override { return kSimMaker; }
    // The products' sessions become continuous quoting, where the market
    // maker is reminded.
    void QuotingSessions()
    {
        for (int i = 0; i < g_recTradeSessions.GetCount(); ++i)
            g_recTradeSessions.Set(2017, (LONG)4, i);
    }
    int OrderTime(const char* code, int category)
    {
        int t = 0;
        CFixRequest* r = CFixRequest::Create(g_pSession);
        r->SetFunction(306004);
        SetRequestAccount(r, GetCurrentCustomerNo());
        r->SetString(2007, code);
        r->SendAndWait();
        while (r->NextRow())
            if (r->GetString(755) == "O" && r->GetLong(683) == category)
                t = std::max(t, TimeTextToSeconds(r->GetString(750)));
        CFixRequest::Release(r);
        return t;
    }
    std::string OrderNumber(const char* code, int category)
    {
        std::string number;
        CFixRequest* r = CFixRequest::Create(g_pSession);
        r->SetFunction(306004);
        SetRequestAccount(r, GetCurrentCustomerNo());
        r->SetString(2007, code);
        r->SendAndWait();
        while (r->NextRow())
            if (number.empty() && r->GetString(755) == "O" && r->GetLong(683) == category)
                number = (const char*)r->GetString(681);
        CFixRequest::Release(r);
        return number;
    }
};

TEST_F(MakerCycleTest, MarketMakingThatEndsWithinThreeDaysIsRemindedOnce)
{
    ASSERT_GT(g_recCustomerLimits.GetCount(), 0);
    int product = g_recProducts.GetCount();
    ASSERT_GE(product, 12);
    struct Case
    {
        const char* code;
        const char* end;
        bool reminded;
    } cases[] = {
        {"100001", "20260201", true},  // 3 days, across a month end
        {"100002", "20260202", false}, // 4 days
        {"100003", "20260129", true},  // today
        {"100004", "20260128", false}, // over
        {"100005", "", false},         // no end date
        {"100011", "20260130", false}, // not made a market in
    };
    for (const Case& c : cases)
        g_recProducts.Set(1240, c.end, g_recProducts.Find(2007, c.code));
    g_nServerDate = 20260129;
    cycle->CheckMarketMakingExpiry();
    uitest::Pump();
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.reminded)
        {
            CString text;
            text.Format("您做市的[%s:%s]还有%li天即将到期!", c.code,
                        (const char*)g_recProducts.Get(2010, g_recProducts.Find(2007, c.code)),
                        (long)CBackgroundCycle::DaysBetween(20260129, atol(c.end)));
            expected.push_back((const char*)text);
        }
    EXPECT_EQ(reminders, expected);
    EXPECT_EQ(Count(WM_COMMAND, CBackgroundCycle::kShowReminderCommand), 2) << "one command per text";
}

TEST_F(MakerCycleTest, UnansweredQuotesAreRemindedOneCodePerPass)
{
    CMainTradeWnd::BuildQuotingCodeTable(&quotingCodes);
    ASSERT_EQ(quotingCodes.GetCount(), 10) << "the market maker quotes 100001-100010";
    QuotingSessions();
    g_strCurrentCode = "100001";
    int placed = OrderTime("100001", 1);
    ASSERT_GT(placed, 0);
    int now = placed + 16 * 60 + 5;
    CString first;
    first.Format("100001(%s)报价%d分钟无成交，请重新报价。", (const char*)quotingCodes.Get(2010, 0),
                 (now - std::max(placed, OrderTime("100001", 2))) / 60);
    cycle->timeOfDay = [&] { return now; };
    StartCycle();
    Pass();
    int queries = Requests("306004");
    Pass();
    ASSERT_EQ(reminders.size(), 2u) << "two codes due in the same second come in two passes";
    EXPECT_EQ(reminders[0], (const char*)first);
    EXPECT_EQ(reminders[1].rfind("100002(", 0), 0u) << reminders[1];
    EXPECT_EQ(Requests("306004"), queries + 1) << "one code per pass";
    for (int i = 0; i < 8; ++i)
        Pass();
    EXPECT_EQ(reminders.size(), 10u);
    queries = Requests("306004");
    Pass();
    EXPECT_EQ(Requests("306004"), queries) << "no code is due again within 60 seconds";
    // A minute later the codes are due again.
    now += 60;
    Pass();
    EXPECT_EQ(reminders.size(), 11u);

    // Without continuous quoting in the current product's session nothing
    // is checked.
    for (int i = 0; i < g_recTradeSessions.GetCount(); ++i)
        g_recTradeSessions.Set(2017, (LONG)2, i);
    now += 600;
    queries = Requests("306004");
    Pass();
    EXPECT_EQ(Requests("306004"), queries);
}

TEST_F(MakerCycleTest, AQuoteWithNothingLeftIsRemindedAfterTheInterval)
{
    CMainTradeWnd::BuildQuotingCodeTable(&quotingCodes);
    ASSERT_GT(quotingCodes.GetCount(), 0);
    QuotingSessions();
    g_strCurrentCode = "100001";
    // The market maker cancels the buy side of his 100001 quote.
    std::string number = OrderNumber("100001", 1);
    ASSERT_FALSE(number.empty());
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206115);
    SetRequestAccount(r, GetCurrentCustomerNo());
    r->SetString(681, number.c_str());
    r->SendAndWait();
    ASSERT_TRUE(r->NextRow());
    ASSERT_GT(r->GetLong(507), 0) << (const char*)r->GetString(508);
    CFixRequest::Release(r);
    int cancelled = GetServerTimeOfDay();

    struct Case
    {
        int after; // seconds after the cancel
        LONG quantity, noTrade;
        std::vector<std::string> texts;
    } cases[] = {
        {4 * 60, 300, 0, {}},
        {6 * 60 + 1, 300, 0, {"100001" + std::string((const char*)GetOrderCategoryText(1)) + "数量不足1手已6分钟，请重新报价。"}},
        {6 * 60 + 1, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        quotingCodes.Set(1739, (LONG)0, 0);
        reminders.clear();
        quantityReminder = c.quantity;
        noTradeReminder = c.noTrade;
        int now = cancelled + c.after;
        cycle->timeOfDay = [&] { return now; };
        cycle->CheckQuoteReminders();
        EXPECT_EQ(reminders, c.texts) << c.after << " " << c.quantity;
    }
}

// The upgrade of the first pass, against the exchange's update files: the
// loopback exchange also offers the main program (signed), a file whose
// signature is wrong, and a file in a folder; the program folder trusts the
// exchange's update key.
class AutoUpgradeCycleTest : public BackgroundCycleTest
{
protected:
    void SetUp() override
    {
        BackgroundCycleTest::SetUp();
        if (HasFatalFailure())
            return;
        memcpy(saved0173, g_szParam0173, sizeof saved0173);
        const std::string data = testsupport::SimFixture::DataDir();
        testsupport::WriteFileBytes(program.file("publisher.pem"),
                                    testsupport::ReadFileBytes(data + "/update-signing-key.pub.pem"));
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        auto offer = [&](const char* name, const std::string& bytes, const std::string& signedBytes)
        {
            sim::SimExchange::UpdateFile f;
            f.row.Set(1812, name).Set(1508, "Brindlecove").Set(1509, "tessam").Set(1404, "20260101-120000");
            f.data = bytes;
            std::string error;
            EXPECT_TRUE(sim::SignDetached(data + "/update-signing-key.pem", signedBytes, f.signature, error)) << error;
            sim.Exchange().updates.push_back(f);
        };
        offer("Brindlecove", "the new program", "the new program");
        offer("Tampered.so", "changed on the way", "what the publisher signed");
        cycle->tempFolder = (program.path() + "/private").c_str();
        CreateDirectory(cycle->tempFolder, nullptr);
        cycle->mainProgram = "Brindlecove";
    }
    void TearDown() override
    {
        memcpy(g_szParam0173, saved0173, sizeof saved0173);
        BackgroundCycleTest::TearDown();
    }
    bool Exists(const std::string& name) { return GetFileAttributes(program.file(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
    int Downloads()
    {
        int n = 0;
        for (auto& r : sim.Server().Requests())
            n += r.function == "191002";
        return n;
    }
    char saved0173[64] = {};
};

TEST_F(AutoUpgradeCycleTest, WithTheInstallSwitchOffTheFirstPassOnlyAnnouncesTheUpgrade)
{
    strcpy(g_szParam0173, "32;0");
    StartCycle();
    EXPECT_EQ(Count(WM_COMMAND, CBackgroundCycle::kUpgradeNoticeCommand), 1);
    EXPECT_EQ(Downloads(), 0) << "nothing is fetched without the switch";
    EXPECT_FALSE(Exists("Brindlecove"));
    for (int i = 0; i < 3; ++i)
    {
        clock += 5000;
        Pass();
    }
    EXPECT_EQ(Requests("191004"), 1) << "the upgrade is looked for once";
    EXPECT_EQ(Count(WM_COMMAND, CBackgroundCycle::kUpgradeNoticeCommand), 1);
    EXPECT_EQ(Count(CBackgroundCycle::kMainProgramReplaced, 0), 0);
}

TEST_F(AutoUpgradeCycleTest, WithTheSwitchOnSignedBareFilesAreInstalledAndTheProgramAsksForARestart)
{
    strcpy(g_szParam0173, "32;1");
    // The running program's file, held open as a loaded program holds it.
    testsupport::WriteFileBytes(program.file("Brindlecove"), "the old program");
    ASSERT_TRUE(ApplyFileWriteTime(program.file("Brindlecove").c_str(), "20250101-000000")) << "older than the offer";
    FILE* running = fopen(program.file("Brindlecove").c_str(), "rb");
    ASSERT_NE(running, nullptr);
    StartCycle();
    EXPECT_EQ(testsupport::ReadFileBytes(program.file("Brindlecove")), "the new program")
        << "the existing file of that name, matched without regard to case";
    EXPECT_FALSE(Exists("BRINDLECOVE"));
    char old[64] = {};
    EXPECT_EQ(fread(old, 1, sizeof old - 1, running), strlen("the old program"));
    EXPECT_STREQ(old, "the old program") << "the file in use is renamed over, never written into";
    fclose(running);
    EXPECT_TRUE(Exists("README.TXT"));
    EXPECT_TRUE(Exists("QUOTES.DAT"));
    EXPECT_FALSE(Exists("TAMPERED.SO")) << "a file whose signature fails is not written";
    EXPECT_FALSE(Exists("SKIN")) << "a name with a folder is not taken";
    EXPECT_EQ(Downloads() > 0, true);
    for (auto& r : sim.Server().Requests())
        if (r.function == "191002")
            EXPECT_EQ(r.items.Get(1812).find('/'), std::string::npos) << r.items.Get(1812);
    WIN32_FIND_DATA found{};
    HANDLE find = FindFirstFile((program.path() + "/private/tmp_*").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "no temporary copy is left: " << found.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    EXPECT_EQ(Count(CBackgroundCycle::kMainProgramReplaced, 0), 1) << "the window is told once, after the last file";
    EXPECT_EQ(Count(WM_COMMAND, CBackgroundCycle::kUpgradeNoticeCommand), 0);
    // Installed once: later passes look for nothing.
    int downloads = Downloads();
    Pass();
    EXPECT_EQ(Downloads(), downloads);
    EXPECT_EQ(Requests("191004"), 1);
}

TEST_F(AutoUpgradeCycleTest, WithoutTheMainProgramAmongTheFilesNoRestartIsAsked)
{
    strcpy(g_szParam0173, "32;1");
    cycle->mainProgram = "Other";
    StartCycle();
    EXPECT_TRUE(Exists("README.TXT"));
    EXPECT_EQ(Count(CBackgroundCycle::kMainProgramReplaced, 0), 0);
}
} // namespace

// The main window after a login against the loopback exchange: its tabs
// from the tab order, pages made through the factory on first choice (an
// empty stand-in without a registered class), the routing of the program's
// data, refresh and trade messages to a hidden page that collects them,
// the status bar's texts, and the close that leaves no session behind.
#include "app/MainTradeWnd.h"

#include "app/BackgroundCycle.h"
#include "app/EmptyPage.h"
#include "app/StatusBarDlg.h"
#include "app/ToolStripDlg.h"
#include "app/TradeApp.h"
#include "app/tests/LoginHelper.h"
#include "controls/MsgWnd.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/Accounts.h"
#include "session/PageFactory.h"
#include "session/PageRegistry.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "tests/support/SimFixture.h"

#include <algorithm>
#include <functional>

namespace
{
CTradeApp g_app;
using apptest::PumpUntil;
using CDrivenMain = apptest::CDriven<CMainTradeWnd>;
using testsupport::kSimInvestor;

// A page that records every broadcast it receives.
struct Received
{
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    // Lets whole lists of messages be compared, in order, with one check.
    bool operator==(const Received& o) const { return msg == o.msg && wp == o.wp && lp == o.lp; }
};
// Filled by the collecting pages as messages arrive. SetUp empties it, and the tests clear it
// again before a step whose messages they want to look at alone.
std::vector<Received> g_received;
// The page numbers for which the collecting factory was called, in order. A page made twice would
// be listed twice.
std::vector<int> g_created;

// Enters itself in the list of page windows when it is created and leaves it when destroyed, which
// is how the main window's broadcasts find it. The three recorded messages stop here and do not
// reach the base class.
class CCollectingPage : public CEmptyPage
{
public:
    using CEmptyPage::CEmptyPage;
    BOOL OnInitDialog() override
    {
        CEmptyPage::OnInitDialog();
        // The list holds window handles, so this has to wait until the window exists.
        RegisterPageWnd(m_hWnd);
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_DATA_CHANGED || msg == WM_DATA_REFRESH || msg == WM_TRADE_COMMAND)
        {
            g_received.push_back({msg, wp, lp});
            return 1;
        }
        // Taken out while the handle is still valid, so that no broadcast goes to a destroyed
        // window. The message then goes on to the base class as usual.
        if (msg == WM_DESTROY)
            UnregisterPageWnd(m_hWnd);
        return CEmptyPage::WindowProc(msg, wp, lp);
    }
};

// Has the form RegisterPageFactory expects. The number is noted before the creation, so a failed
// attempt counts too. When Create fails the object is deleted here and null is returned; otherwise
// the caller gets the page.
CWnd* MakeCollectingPage(int pageId, CWnd* parent)
{
    g_created.push_back(pageId);
    auto* page = new CCollectingPage(pageId);
    if (!page->Create(parent))
    {
        delete page;
        return nullptr;
    }
    return page;
}

// Clicks the category tabs of the given indexes in turn; the category
// arguments the collecting page was told (WM_TRADE_COMMAND 27).
std::vector<LPARAM> ClickCategoryTabs(CDrivenMain& w, const std::vector<int>& indexes)
{
    // Starts from an empty list so that the result holds what these clicks caused. A collecting
    // page must already be open, otherwise nothing is recorded.
    g_received.clear();
    for (int index : indexes)
    {
        RECT t{};
        w.m_categoryTabs.GetItemRect(index, &t);
        uitest::Click(w.m_categoryTabs.m_hWnd, (t.left + t.right) / 2, (t.top + t.bottom) / 2);
        // The messages of one click are handled before the next click, which keeps the arguments
        // in click order.
        uitest::Pump(w.m_hWnd);
    }
    std::vector<LPARAM> sent;
    for (auto& x : g_received)
        if (x.msg == WM_TRADE_COMMAND && x.wp == 27)
            sent.push_back(x.lp);
    return sent;
}

// A page that queries without pause on a thread of its own, as a query page
// does, and records how many request wrappers were alive when it was
// destroyed.
std::atomic<long> g_openAtDestroy{-1};
// Counted on the page's own thread and read by the test on the window's thread, hence atomic.
std::atomic<int> g_queries{0};

// The thread runs on the page's members and on the global session. It ends when the page's stop
// flag or the program-wide one is set, and the destructor waits for it, so the page's memory is
// not released under a running query.
class CQueryingPage : public CEmptyPage
{
public:
    using CEmptyPage::CEmptyPage;
    ~CQueryingPage() override
    {
        // The flag goes first, as join would otherwise wait for a loop that has no reason to end.
        // The query under way is still completed.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    BOOL OnInitDialog() override
    {
        CEmptyPage::OnInitDialog();
        m_thread = std::thread([this]
                               {
                                   // Query after query until one is stopped.
                                   while (!m_stop.load() && !g_bStopRequests)
                                   {
                                       // A wrapper is created and released in every round, so the
                                       // open count falls back once the thread has stopped. One
                                       // kept across rounds would make the count at the page's
                                       // destruction useless.
                                       CFixRequest* r = CFixRequest::Create(g_pSession);
                                       r->SetFunction(303002);
                                       SetRequestAccount(r, GetCurrentCustomerNo());
                                       r->SendAndWait();
                                       CFixRequest::Release(r);
                                       // Raised after the release, so it counts finished queries
                                       // and not those that have merely begun.
                                       ++g_queries;
                                   }
                               });
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // Takes the count at the moment the window goes. A value above 0 would mean that a query
        // was still open while its page was being destroyed.
        if (msg == WM_DESTROY)
            g_openAtDestroy = CFixRequest::GetOpenCount();
        return CEmptyPage::WindowProc(msg, wp, lp);
    }
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The same ownership as in the collecting factory: a page whose window could not be created is
// deleted here and null is returned. The page number is not recorded.
CWnd* MakeQueryingPage(int pageId, CWnd* parent)
{
    auto* page = new CQueryingPage(pageId);
    if (!page->Create(parent))
    {
        delete page;
        return nullptr;
    }
    return page;
}

// Gives the index of the tab that carries this page number. The callers treat a negative result as
// a page without a tab.
int TabOfPage(CMainTradeWnd& w, int pageId)
{
    return apptest::TabOfData(w.m_pageTabs, pageId);
}

// Clicks the middle of the tab and lets the window handle it, so the current page can be read
// straight afterwards. The index has to belong to an existing tab.
void ClickTab(CMainTradeWnd& w, int index)
{
    RECT r{};
    w.m_pageTabs.GetItemRect(index, &r);
    uitest::Click(w.m_pageTabs.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    uitest::Pump(w.m_hWnd);
}

class MainWindowTest : public apptest::LoggedInTest
{
protected:
    void SetUp() override
    {
        g_received.clear();
        g_created.clear();
        LoggedInTest::SetUp();
    }
    void TearDown() override
    {
        // Factories are kept for the whole process, so the two pages the tests register are put
        // back to having none. The stop flag is cleared as well, because a close can leave it set
        // for the next test.
        RegisterPageFactory(1, nullptr);
        g_bStopRequests = 0;
        RegisterPageFactory(3, nullptr);
        LoggedInTest::TearDown();
    }
};

TEST_F(MainWindowTest, PagesAreMadeOnFirstChoiceAndBroadcastsReachThem)
{
    RegisterPageFactory(1, MakeCollectingPage);
    RegisterPageFactory(3, MakeCollectingPage);
    CDrivenMain main;
    std::vector<Received> afterShow, afterRouting;
    int secondTrade = -1;
    bool placeholderShown = false;
    LONG flagsAfter = 0;
    main.steps = [&](CDrivenMain& w)
    {
        // The first page is chosen some time after the window appears, so the test waits until the
        // page number is no longer 0.
        PumpUntil([&] { return w.m_nCurrentPageId != 0; }, w.m_hWnd, 2000);
        EXPECT_EQ(w.m_nCurrentPageId, 1) << "the first tab is chosen at the first show";
        // Keeps only the trade commands with argument 2. Other broadcasts that arrive while the
        // window opens depend on timing and would make the comparison unsteady.
        for (auto& r : g_received)
            if (r.msg == WM_TRADE_COMMAND && r.wp == 2)
                afterShow.push_back(r);
        // The cycle's own broadcasts stay out of what follows.
        ASSERT_TRUE(w.m_pCycle->Stop(10000));
        uitest::Pump(w.m_hWnd);
        // The cycle has stopped and its last messages have been handled, so from here on the list
        // holds the results of the posts below and nothing else.
        g_received.clear();

        // The router: funds and products are kept for the cycle, a quote
        // goes out with its row, a finished funds reload goes out as 4.
        ::PostMessage(w.m_hWnd, WM_DATA_CHANGED, 0x14, 0);
        ::PostMessage(w.m_hWnd, WM_DATA_CHANGED, 0x20, 3);
        ::PostMessage(w.m_hWnd, WM_DATA_CHANGED, 0x10000000, 4);
        ::PostMessage(w.m_hWnd, WM_DATA_CHANGED, 0x10000000, 7);
        ::PostMessage(w.m_hWnd, WM_DATA_CHANGED, 0x101, 0);
        ::PostMessage(w.m_hWnd, WM_TRADE_COMMAND, 4, 0);
        ::PostMessage(w.m_hWnd, WM_TRADE_COMMAND, 25, 0);
        ::PostMessage(w.m_hWnd, WM_TRADE_COMMAND, 26, -2);
        uitest::Pump(w.m_hWnd);
        afterRouting = g_received;
        // The flags are read before the page clicks, as part of the same result as the routed
        // messages.
        flagsAfter = w.m_nDataFlags.load();
        g_received.clear();

        // A click on the tab of page 3 makes it; another on it does nothing.
        int tab3 = TabOfPage(w, 3);
        // Without a tab for page 3 the clicks below would have no target.
        ASSERT_GE(tab3, 0);
        ClickTab(w, tab3);
        EXPECT_EQ(w.m_nCurrentPageId, 3);
        ClickTab(w, tab3);
        // Counts over both clicks on the tab. The first makes the page and sends one command; the
        // second must add nothing, so the sum is 1.
        secondTrade = 0;
        for (auto& r : g_received)
            secondTrade += r.msg == WM_TRADE_COMMAND && r.wp == 2;

        // A page without a class gets the empty stand-in.
        int tab2 = TabOfPage(w, 2);
        ClickTab(w, tab2);
        placeholderShown = dynamic_cast<CEmptyPage*>(w.m_pCurrentPage) != nullptr &&
                           ::IsWindowVisible(w.m_pCurrentPage->m_hWnd);
        // Page 1 comes back through the trade command, made only once.
        ::SendMessage(w.m_hWnd, WM_TRADE_COMMAND, 2, 1);
        EXPECT_EQ(w.m_nCurrentPageId, 1);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // Shown with (2, 0), then chosen by the trade tree's first item (买入).
    EXPECT_EQ(afterShow, (std::vector<Received>{{WM_TRADE_COMMAND, 2, 0}, {WM_TRADE_COMMAND, 2, 1}}));
    // Eight posts become five messages. 0x14 is held back, 0x20 passes with its row, and of the
    // two 0x10000000 reports the one with 4 comes out as 4 and the one with 7 as nothing. 0x101
    // passes, commands 4 and 25 together give one 0x4000000, and command 26 passes with its
    // argument.
    std::vector<Received> expected{
        {WM_DATA_CHANGED, 0x20, 3},          {WM_DATA_CHANGED, 4, 0},  {WM_DATA_CHANGED, 0x101, 0},
        {WM_DATA_CHANGED, 0x4000000, 0},     {WM_TRADE_COMMAND, 26, -2},
    };
    // Both collecting pages are registered once page 3 exists; before that,
    // page 1 alone receives.
    EXPECT_EQ(afterRouting, expected);
    EXPECT_EQ(flagsAfter & 0x14, 0x14) << "the funds bit stays for the cycle";
    EXPECT_EQ(secondTrade, 1) << "choosing the shown tab again sends nothing";
    EXPECT_TRUE(placeholderShown);
    // Page 2 is missing because no factory was called for it, and page 1 stands once although it
    // was shown twice.
    EXPECT_EQ(g_created, (std::vector<int>{1, 3}));
    EXPECT_EQ(g_pSession, nullptr) << "the close ends the session";
    EXPECT_EQ(g_hMainWnd, nullptr);
    EXPECT_EQ(g_pMainWnd, nullptr);
    // The pages take themselves out of the list when they are destroyed, so an empty list shows
    // that both have gone.
    EXPECT_EQ(g_arrPageWnds.GetSize(), 0);
}

TEST_F(MainWindowTest, StatusBarShowsServerCustomerFundsAndMessages)
{
    CDrivenMain main;
    std::string server, customer, funds, message, disconnected, again;
    int notifiers = 0;
    main.steps = [&](CDrivenMain& w)
    {
        ASSERT_NE(w.m_pStatusBar, nullptr);
        HWND bar = w.m_pStatusBar->m_hWnd;
        server = apptest::WindowText(::GetDlgItem(bar, IDC_STATUS_SERVER));
        customer = apptest::WindowText(::GetDlgItem(bar, IDC_STATUS_CUSTOMER));
        funds = apptest::WindowText(::GetDlgItem(bar, IDC_STATUS_FUNDS));
        {
            // The clock holds a whole time inside its edge, beside the message line.
            CRect clock, inner, line, strip;
            HWND clockWnd = ::GetDlgItem(bar, IDC_STATUS_CLOCK);
            ::GetWindowRect(clockWnd, &clock);
            ::GetClientRect(clockWnd, &inner);
            ::GetWindowRect(::GetDlgItem(bar, IDC_STATUS_MESSAGE), &line);
            ::GetWindowRect(bar, &strip);
            // The text is measured with the bar's own font, since the device context starts with a
            // different one. The earlier font is selected again before the context goes.
            CClientDC dc(w.m_pStatusBar);
            CFont* before = dc.SelectObject(w.m_pStatusBar->GetFont());
            CSize extent = dc.GetTextExtent(CString("14:24:54"));
            dc.SelectObject(before);
            // Beyond the width of the eight characters, 4 more are asked for as a margin inside
            // the edge.
            EXPECT_GE(inner.Width(), extent.cx + 4) << "the time is not clipped";
            EXPECT_EQ(clock.right, strip.right);
            EXPECT_LE(line.right, clock.left) << "the message line ends before the clock";
        }
        ShowStatusMessage("查询完成", 2);
        message = apptest::WindowText(::GetDlgItem(bar, IDC_STATUS_MESSAGE));
        EXPECT_EQ(w.m_pStatusBar->m_nMessageKind, 2);
        uitest::ClearShown();
        // The link is marked as down by hand, and command 24 makes the bar update its server pane.
        // The first update after the loss shows 断开, and the second goes back to the session's
        // state.
        g_nConnState = 0;
        ::SendMessage(bar, WM_TRADE_COMMAND, 24, 0);
        disconnected = apptest::WindowText(::GetDlgItem(bar, IDC_STATUS_SERVER));
        ::SendMessage(bar, WM_TRADE_COMMAND, 24, 0);
        again = apptest::WindowText(::GetDlgItem(bar, IDC_STATUS_SERVER));
        // Put back before the close, so that the window shuts down as it would with the link up.
        g_nConnState = 1;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // rfind with position 0 is a test for a prefix. What follows the bracket depends on the
    // session and is left open.
    EXPECT_EQ(server.rfind("本地 (", 0), 0u) << server;
    EXPECT_EQ(customer, kSimInvestor.name);
    EXPECT_EQ(funds.rfind("可用:", 0), 0u) << funds;
    EXPECT_NE(funds, "可用:0.00     F5 切换K线图和分时图  ") << "the investor has funds";
    EXPECT_EQ(message, "查询完成");
    EXPECT_EQ(disconnected, "本地 (断开)");
    EXPECT_NE(again, disconnected) << "断开 stands once, then the session state";
    (void)notifiers;
}

namespace
{
// The notifiers on the screen.
int CountNotifiers()
{
    // Walks the top-level windows of the notifier class, passing the last one found as the place
    // to go on from. Hidden ones are not counted.
    int n = 0;
    for (HWND h = ::FindWindowEx(nullptr, nullptr, "OrloDrynMsgWndClass", nullptr); h;
         h = ::FindWindowEx(nullptr, h, "OrloDrynMsgWndClass", nullptr))
        n += ::IsWindowVisible(h) ? 1 : 0;
    return n;
}

// The colour a pane's text is drawn in, as the bar shows it: 'b' blue,
// 'r' red, '?' neither or both.
char PaneInk(CStatusBarDlg& bar, int id)
{
    HWND pane = ::GetDlgItem(bar.m_hWnd, id);
    // The pane is drawn into an image of its own, so colours of its neighbours cannot be counted.
    QImage own = uitest::RenderWindow(pane);
    int blue = 0, red = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
        {
            // A pixel counts when one channel is above 160 and the other two are below 90. Pure
            // blue (0,0,255) counts as blue, while black text and a light grey background count as
            // neither, so the edges and the background do not disturb the result.
            QColor c = own.pixelColor(x, y);
            blue += c.blue() > 160 && c.red() < 90 && c.green() < 90;
            red += c.red() > 160 && c.blue() < 90 && c.green() < 90;
        }
    // One colour must be present and the other absent. Black text gives '?', and so does a mixture
    // of the two.
    return blue > 0 && red == 0 ? 'b' : red > 0 && blue == 0 ? 'r' : '?';
}
} // namespace

TEST_F(MainWindowTest, TheMessageLineIsDrawnInTheColourOfItsKind)
{
    struct Case
    {
        // Kind 2 is drawn in blue, kind 1 in red, and kind 0 in neither of them.
        int kind;
        char ink;
    } cases[] = {{2, 'b'}, {1, 'r'}, {0, '?'}};
    std::vector<char> inks;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        for (const Case& c : cases)
        {
            ShowStatusMessage("查询完成", c.kind);
            // Lets the new text be handled before the pane is rendered.
            uitest::Pump(w.m_hWnd);
            inks.push_back(PaneInk(*w.m_pStatusBar, IDC_STATUS_MESSAGE));
        }
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // Fewer results mean that the steps broke off, and the comparison below goes by index.
    ASSERT_EQ(inks.size(), 3u);
    for (size_t i = 0; i < inks.size(); ++i)
        EXPECT_EQ(inks[i], cases[i].ink) << "kind " << cases[i].kind;
}

TEST_F(MainWindowTest, ALostLinkIsToldOnceAndTheServerPaneTurnsRedUntilItIsBack)
{
    CDrivenMain main;
    std::string later;
    char inkBefore = 0, inkBroken = 0, inkLater = 0, inkBack = 0;
    int notifiersBroken = -1, notifiersLater = -1;
    bool back = false;
    main.steps = [&](CDrivenMain& w)
    {
        ASSERT_NE(w.m_pStatusBar, nullptr);
        CStatusBarDlg& bar = *w.m_pStatusBar;
        HWND pane = ::GetDlgItem(bar.m_hWnd, IDC_STATUS_SERVER);
        // Removes notices that are already up, so that the count after the loss starts from zero.
        CMsgWnd::RemoveAll();
        PumpUntil([&] { return g_nConnState == 1; }, w.m_hWnd, 3000);
        inkBefore = PaneInk(bar, IDC_STATUS_SERVER);
        // The exchange drops the link; it comes back only when the test lets it.
        g_pSession->SetReconnectInterval(600);
        // The long reconnect interval set just before keeps the session from coming back by itself
        // while the broken state is examined.
        sim.Server().DropAll();
        // (断开 stands until the next update of the state, at most a second.)
        PumpUntil([&] { return g_nConnState == 0 && CountNotifiers() > 0; }, w.m_hWnd, 5000);
        // The colour and the count are taken as soon as both the state and the notice are there,
        // while the first sight of the loss still stands.
        inkBroken = PaneInk(bar, IDC_STATUS_SERVER);
        notifiersBroken = CountNotifiers();
        // Two more seconds down: the session state again, still red, no new notice.
        PumpUntil([] { return false; }, w.m_hWnd, 2200);
        later = apptest::WindowText(pane);
        inkLater = PaneInk(bar, IDC_STATUS_SERVER);
        notifiersLater = CountNotifiers();
        // With the interval at 0 the session may connect again, and the wait that follows allows
        // it up to 20 seconds.
        g_pSession->SetReconnectInterval(0);
        back = PumpUntil([&] { return g_nConnState == 1; }, w.m_hWnd, 20000);
        // The state is updated about once a second, so 1200 ms leaves time for the pane to be
        // drawn with the link up.
        PumpUntil([] { return false; }, w.m_hWnd, 1200);
        inkBack = PaneInk(bar, IDC_STATUS_SERVER);
        CMsgWnd::RemoveAll();
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(inkBefore, 'b');
    EXPECT_EQ(inkBroken, 'r');
    EXPECT_EQ(notifiersBroken, 1);
    // The pane still begins with the server's name and a bracket, but the word for the loss has
    // been replaced by the session's state.
    EXPECT_EQ(later.rfind("本地 (", 0), 0u) << later;
    EXPECT_NE(later, "本地 (断开)") << "断开 stands for a second only";
    EXPECT_EQ(inkLater, 'r');
    EXPECT_EQ(notifiersLater, 1) << "one notice for one loss";
    EXPECT_TRUE(back);
    EXPECT_EQ(inkBack, 'b') << "blue again once the link is back";
}

TEST_F(MainWindowTest, InputInTheProgramStartsTheIdleTimeAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(CDrivenMain&)> input;
    };
    const std::vector<Case> cases = {
        {"a key", [](CDrivenMain& w) { uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_Right); }},
        {"an Alt key", [](CDrivenMain& w) { uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_Z, Qt::AltModifier); }},
        {"a click", [](CDrivenMain& w) { uitest::Click(w.m_tree.m_hWnd, 5, 5); }},
        {"a right click", [](CDrivenMain& w) { uitest::Click(w.m_tree.m_hWnd, 5, 5, Qt::RightButton); }},
    };
    std::vector<LONG> before, after;
    LONG untouched = 0;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        for (const Case& c : cases)
        {
            // Ten minutes in milliseconds, far above the limit of 60000 checked below. The idle
            // time goes on running after the input, so the test asks for a small value and not for
            // exactly 0.
            g_nIdleMs = 600000;
            before.push_back(g_nIdleMs.load());
            c.input(w);
            uitest::Pump();
            after.push_back(g_nIdleMs.load());
        }
        // Without input the time only grows.
        g_nIdleMs = 600000;
        // Pumping for 200 ms without input lets the clock run. The time may grow but must not fall
        // below the value set, which shows that the resets above came from the input.
        PumpUntil([] { return false; }, w.m_hWnd, 200);
        untouched = g_nIdleMs.load();
        uitest::PushAnswer(0); // a context menu the right click may open
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    ASSERT_EQ(after.size(), cases.size());
    // The results stand in the order of the cases, so the index leads back to the name of the
    // input that failed.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_LT(after[i], 60000) << cases[i].what << " did not start the idle time again";
    EXPECT_GE(untouched, 600000);
}

TEST_F(MainWindowTest, TheCloseDeletesTheDetachedWindows)
{
    // Nothing of the program detaches a window; the list is emptied at the
    // close all the same.
    struct Counted : CWnd
    {
        // Points to a counter outside the object, because the object itself is gone when the count
        // is checked.
        int* deleted;
        explicit Counted(int* d) : deleted(d) {}
        ~Counted() override { ++*deleted; }
    };
    int deleted = 0, whileOpen = -1;
    // The list takes over the object, and it is the close that deletes it. The test therefore does
    // not delete it itself.
    g_arrDetachedWnds.Add(new Counted(&deleted));
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        // Read while the window is open, to show that the deletion belongs to the close and not to
        // the start.
        whileOpen = deleted;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(whileOpen, 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(g_arrDetachedWnds.GetSize(), 0);
}

TEST_F(MainWindowTest, PageHotKeysAndCommands)
{
    // The high byte is the modifier and the low byte the letter: 0x241 is 2 for Ctrl with 0x41 for
    // A, and 0x442 is 4 for Alt with 0x42 for B.
    WritePrivateConfigure("HOTKEY", "WTCX", 0x241);  // Ctrl+A: page 1
    WritePrivateConfigure("HOTKEY", "DRCJ", 0x442);  // Alt+B: page 3
    CDrivenMain main;
    std::string tab1, tab3;
    int afterCtrlA = 0, afterAltB = 0;
    std::vector<std::string> shown;
    bool closed = false;
    main.steps = [&](CDrivenMain& w)
    {
        tab1 = apptest::TabText(w.m_pageTabs, TabOfPage(w, 1));
        tab3 = apptest::TabText(w.m_pageTabs, TabOfPage(w, 3));
        // Starts on page 2, which neither key leads to, so that both keys have to change the page
        // to pass.
        ClickTab(w, TabOfPage(w, 2));
        // The keys go through the application's filter, as in the modal loop.
        uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_B, Qt::AltModifier);
        uitest::Pump();
        afterAltB = w.m_nCurrentPageId;
        uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_A, Qt::ControlModifier);
        uitest::Pump();
        afterCtrlA = w.m_nCurrentPageId;

        // Queued reminders come out oldest first, one per command; an empty
        // queue does nothing.
        for (const char* t : {"第一条", "第二条", "第三条"})
            w.m_arrMessages.Add(t);
        HWND line = ::GetDlgItem(w.m_pStatusBar->m_hWnd, IDC_STATUS_MESSAGE);
        // Four commands for three reminders. The fourth finds the queue empty and leaves 第三条
        // standing, which is why that text is expected twice.
        for (int i = 0; i < 4; ++i)
        {
            ::SendMessage(w.m_hWnd, WM_COMMAND, 32777, 0);
            shown.push_back(apptest::WindowText(line));
        }
        CMsgWnd::RemoveAll();
        // 退出 closes the window.
        ::PostMessage(w.m_hWnd, WM_COMMAND, 32810, 0);
        // The close is recognised by the stop bit in the window's state, which is set while the
        // window object still exists.
        closed = PumpUntil([&] { return (w.m_nStateFlags.load() & CMainTradeWnd::STATE_STOP) != 0; }, w.m_hWnd, 2000);
    };
    main.DoModal();
    // The hot keys are stored in the configuration and would otherwise show up on the tabs of
    // later tests.
    WritePrivateConfigure("HOTKEY", "WTCX", 0);
    WritePrivateConfigure("HOTKEY", "DRCJ", 0);
    EXPECT_EQ(tab1, "委托Ctrl+A");
    EXPECT_EQ(tab3, "当日成交Alt+B");
    EXPECT_EQ(afterAltB, 3);
    EXPECT_EQ(afterCtrlA, 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"第一条", "第二条", "第三条", "第三条"}));
    EXPECT_TRUE(closed);
}

TEST_F(MainWindowTest, CloseWithQueriesRunningStopsThemBeforeThePagesGo)
{
    RegisterPageFactory(1, MakeQueryingPage);
    // Stays at -1 if no querying page is ever destroyed, so the expected 0 also shows that the
    // page was there.
    g_openAtDestroy = -1;
    g_queries = 0;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        // More than three finished queries show that the thread is in full run when the close
        // arrives, so the close has to deal with work in progress.
        PumpUntil([] { return g_queries.load() > 3; }, w.m_hWnd, 5000);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_GT(g_queries.load(), 3);
    EXPECT_EQ(g_openAtDestroy.load(), 0) << "no request wrapper is alive when its page goes";
    EXPECT_EQ(g_pSession, nullptr);
}

TEST_F(MainWindowTest, ToolStripTreeAndCategoriesThroughClicks)
{
    RegisterPageFactory(1, MakeCollectingPage);
    CDrivenMain main;
    std::vector<std::string> buttons;
    std::string toggled, back;
    bool tabsHidden = false, tabsShownAgain = false;
    int categories = 0;
    std::vector<LPARAM> categorySent;
    int afterRecharge = -1, trades = 0;
    bool rechargeTab = false;
    main.steps = [&](CDrivenMain& w)
    {
        ASSERT_NE(w.m_pToolStrip, nullptr);
        // The strip and the tabs are used once the window's work area has settled at 0.
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        for (int i = 0; i < w.m_pToolStrip->GetButtonCount(); ++i)
            buttons.push_back(apptest::WindowText(w.m_pToolStrip->GetButton(i)->m_hWnd));
        // 隐藏交易区 hides the page tabs and renames itself; a second click
        // brings them back.
        HWND toggle = w.m_pToolStrip->GetButton(0)->m_hWnd;
        RECT r{};
        ::GetClientRect(toggle, &r);
        uitest::Click(toggle, r.right / 2, r.bottom / 2);
        uitest::Pump(w.m_hWnd);
        toggled = apptest::WindowText(toggle);
        tabsHidden = !::IsWindowVisible(w.m_pageTabs.m_hWnd);
        uitest::Click(toggle, r.right / 2, r.bottom / 2);
        uitest::Pump(w.m_hWnd);
        back = apptest::WindowText(toggle);
        tabsShownAgain = ::IsWindowVisible(w.m_pageTabs.m_hWnd);

        // The category tabs: 全部 first, 自选 last; choosing a tab tells the
        // pages, choosing it again does not.
        categories = w.m_categoryTabs.GetItemCount();
        ASSERT_GE(categories, 2);
        // The last tab twice, then the first. The expected arguments are -2 for 自选 and -1 for 全部,
        // with nothing for the repeated click.
        categorySent = ClickCategoryTabs(w, {categories - 1, categories - 1, 0});

        // 充值提现 in the tree asks for page 18.
        g_received.clear();
        // Follows the siblings at the top level to the last one, as the item that asks for page 18
        // stands at the end.
        HTREEITEM last = w.m_tree.GetRootItem();
        for (HTREEITEM h = last; h; h = w.m_tree.GetNextSiblingItem(h))
            last = h;
        // TVM_GETITEMRECT expects the item's handle at the start of the rectangle it is going to
        // fill, hence the cast into it. TRUE asks for the rectangle of the text alone, so the
        // click lands on the label.
        RECT item{};
        *(HTREEITEM*)&item = last;
        ::SendMessage(w.m_tree.m_hWnd, TVM_GETITEMRECT, TRUE, (LPARAM)&item);
        uitest::Click(w.m_tree.m_hWnd, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
        uitest::Pump(w.m_hWnd);
        afterRecharge = w.m_nCurrentPageId;
        // Whether page 18 has a tab depends on the customer's settings, so the check accepts both
        // outcomes: page 18 with a tab, otherwise page 1 as before.
        rechargeTab = TabOfPage(w, 18) >= 0;
        for (auto& x : g_received)
            trades += x.msg == WM_TRADE_COMMAND && x.wp == 2;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(buttons, (std::vector<std::string>{"隐藏交易区", "修改密码", "系统设置", "锁定", "程序升级", "推广链接",
                                                 "关于", "退出"}));
    EXPECT_EQ(toggled, "显示交易区");
    EXPECT_TRUE(tabsHidden);
    EXPECT_EQ(back, "隐藏交易区");
    EXPECT_TRUE(tabsShownAgain);
    EXPECT_EQ(categorySent, (std::vector<LPARAM>{-2, -1}));
    EXPECT_EQ(afterRecharge, rechargeTab ? 18 : 1) << "page 18 when it has a tab, else the page stays";
    // The item in the tree must not be passed on to the order page as a trade command.
    EXPECT_EQ(trades, 0);
}

TEST_F(MainWindowTest, TheTradeTreeFollowsTheMouseButNotTheKeyboard)
{
    int afterKey = -1, selectedAfterKey = -1, afterClick = -1;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        ASSERT_EQ(w.m_nTreeItem, 1) << "买入 at the start";
        // Down moves the tree's selection to 卖出; the window does not follow.
        ::SetFocus(w.m_tree.m_hWnd);
        uitest::TypeKey(w.m_tree.m_hWnd, Qt::Key_Down);
        uitest::Pump(w.m_hWnd);
        // The window's own item and the tree's selection are kept apart: after the key the tree
        // stands on 2 while the window is still on 1.
        afterKey = w.m_nTreeItem;
        HTREEITEM selected = w.m_tree.GetSelectedItem();
        selectedAfterKey = selected ? (int)w.m_tree.GetItemData(selected) : -1;
        // A click on 配售缴款 does.
        HTREEITEM third = w.m_tree.GetNextSiblingItem(w.m_tree.GetNextSiblingItem(w.m_tree.GetRootItem()));
        ASSERT_NE(third, nullptr);
        RECT item{};
        *(HTREEITEM*)&item = third;
        ::SendMessage(w.m_tree.m_hWnd, TVM_GETITEMRECT, TRUE, (LPARAM)&item);
        uitest::Click(w.m_tree.m_hWnd, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
        uitest::Pump(w.m_hWnd);
        // A click on the third entry is acted on, so the window's item becomes 3 although the key
        // before it was ignored.
        afterClick = w.m_nTreeItem;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(selectedAfterKey, 2) << "the key moved the tree's selection";
    EXPECT_EQ(afterKey, 1) << "a selection by keyboard is not acted on";
    EXPECT_EQ(afterClick, 3);
}

TEST_F(MainWindowTest, ACategoryWithoutANameHasNoTabAndTheOthersKeepTheirRows)
{
    ASSERT_GE(g_recProductCategories.GetCount(), 2) << "the exchange's categories";
    const int rows = g_recProductCategories.GetCount();
    // Copied before the field is emptied, because the table is shared by the whole program and
    // gets its name back at the end.
    const CString name0 = g_recProductCategories.Get(2009, 0);
    g_recProductCategories.Set(2009, "", 0);
    RegisterPageFactory(1, MakeCollectingPage);
    std::vector<std::string> texts;
    std::vector<LPARAM> sent;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        int n = w.m_categoryTabs.GetItemCount();
        for (int i = 0; i < n; ++i)
            texts.push_back(apptest::TabText(w.m_categoryTabs, i));
        // From the last tab to the first, so that each click changes the chosen tab. A click on
        // the tab already chosen sends nothing and would leave a hole in the list.
        std::vector<int> rightToLeft;
        for (int index = n - 1; index >= 0; --index)
            rightToLeft.push_back(index);
        sent = ClickCategoryTabs(w, rightToLeft);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // The name is restored before the first check that can end the test.
    g_recProductCategories.Set(2009, (const char*)name0, 0);
    // One category has lost its tab, and 全部 and 自选 are added: with 3 rows that makes 2 + 2 = 4
    // tabs, which is rows + 1.
    ASSERT_EQ((int)texts.size(), rows + 1) << "全部, the named categories and 自选";
    EXPECT_EQ(texts.front(), "全部");
    EXPECT_EQ(texts.back(), "自选");
    EXPECT_EQ(texts[1], std::string(g_recProductCategories.Get(2009, 1)));
    // Right to left: 自选, then the categories by their rows, then 全部.
    std::vector<LPARAM> expected{-2};
    // The argument is the row in the table, not the place among the tabs. With 3 rows the list is
    // -2, 2, 1, -1; row 0 is missing because it has no name, and the rows after it are not
    // renumbered.
    for (int row = rows - 1; row >= 1; --row)
        expected.push_back(row);
    expected.push_back(-1);
    EXPECT_EQ(sent, expected);
}

TEST_F(MainWindowTest, TheFundsPaneAddsTheCustomersCurrenciesAndNoOneElses)
{
    std::string funds;
    double own = -1;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        // The funds the login's account change asks for are in.
        PumpUntil([&] { return !(w.m_nDataFlags.load() & 0x4); }, w.m_hWnd, 5000);
        // Gives the messages that follow the reload a moment, so that they do not overwrite the
        // rows added below.
        PumpUntil([] { return false; }, w.m_hWnd, 100);
        CString customer = GetCurrentCustomerNo();
        // Adds up field 619 over the customer's own rows, the same sum the pane is expected to
        // show. Starting from -1 outside, it also tells whether the steps came this far.
        own = 0;
        for (int i = 0; i < g_recFunds.GetCount(); ++i)
            if (g_recFunds.Get(605, i) == customer)
                own += g_recFunds.GetDouble(619, i);
        // A second currency of the customer and another customer's funds.
        int usd = g_recFunds.GetMemRecord()->Append(nullptr, true);
        g_recFunds.Set(605, (const char*)customer, usd);
        g_recFunds.Set(716, "F-USD", usd);
        g_recFunds.Set(511, "USD", usd);
        g_recFunds.Set(619, 100.5, usd);
        // A row of a different customer. Its 9999 would be plain to see in the total if the pane
        // did not compare the number.
        int other = g_recFunds.GetMemRecord()->Append(nullptr, true);
        g_recFunds.Set(605, "010000000099", other);
        g_recFunds.Set(619, 9999.0, other);
        // As after a reload of the funds by the cycle.
        ::PostMessage(w.m_hWnd, WM_DATA_CHANGED, 0x10000000, 4);
        uitest::Pump(w.m_hWnd);
        // The pane is read while the two extra rows are still in the table.
        funds = apptest::WindowText(::GetDlgItem(w.m_pStatusBar->m_hWnd, IDC_STATUS_FUNDS));
        // The later row is deleted first. Its index is the higher one, so the index of the row
        // before it still holds for the second deletion.
        g_recFunds.GetMemRecord()->Delete(other);
        g_recFunds.GetMemRecord()->Delete(usd);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    ASSERT_GT(own, 0) << "the investor has funds";
    CString expected;
    // Two decimals, and only the customer's rows: with 1000 of his own the pane shows 1100.50,
    // without the 9999 of the other customer.
    expected.Format("可用:%.2lf     F5 切换K线图和分时图  ", own + 100.5);
    EXPECT_EQ(funds, std::string(expected));
}

TEST(MainWindowTabs, TabOrderAndConditions)
{
    struct Case
    {
        const char* order;
        LONG customerFlags;
        // What the orders show: an empty entry ends the list, so "3,,1" gives 3 alone. Page 17
        // depends on flag 0x2000: listed without it, the page is dropped, and with it the page is
        // added even to "2, 1", which does not name it. Pages 13 and 99 get no tab here. An empty
        // order gives the default list.
        std::vector<int> tabs;
    } cases[] = {
        {"3,,1", 0, {3}},
        {"17,13,99", 0x2000, {17}},
        {"17,13,99", 0, {}},
        {"2, 1", 0x2000, {2, 1, 17}},
        {"", 0, {1, 2, 3, 4, 5, 6, 16}},
    };
    // These globals decide about optional pages, and other tests or a login may have changed them.
    // They are set to fixed values so that the customer's flags and the order string are what
    // differs between the cases.
    g_strInfoUrl.Empty();
    g_nParam0607 = g_nParam0609 = g_nParam0625 = 0;
    g_nParam0608 = 0x10;
    g_strRechargeUrl.Empty();
    g_strPayProviderUrl.Empty();
    for (const Case& c : cases)
    {
        g_nCustomerFlags = c.customerFlags;
        CArray<int, int> ids = CMainTradeWnd::BuildTabList(c.order);
        // Copied into a standard vector because that can be compared and printed by the test
        // library.
        std::vector<int> got(ids.GetData(), ids.GetData() + ids.GetSize());
        EXPECT_EQ(got, c.tabs) << "\"" << c.order << "\"";
    }
    g_nCustomerFlags = 0;
}

// Whether the start asks for a password change: only with CheckMM set, and
// only for a customer without a change of the password subject (20009) in
// the last 365 days (302018 from a year ago to today).
class PasswordCheckTest : public ::testing::Test
{
protected:
    // Prepares the exchange and the profile without logging in, since the cases need different
    // customers and log in for themselves.
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        apptest::WriteProfile(sim.Address());
        g_bStopRequests = 0;
    }
    void TearDown() override
    {
        g_nExtCheckMM = 0;
        apptest::LogOut();
    }
    // Belongs to the test object, so it is destroyed after TearDown has logged out and the
    // exchange outlives the session.
    testsupport::SimFixture sim;
};

TEST_F(PasswordCheckTest, AChangeWithinTheYearIsAskedForOnlyWhenNoneIsOnRecord)
{
    struct Case
    {
        const testsupport::SimCustomer& customer;
        LONG checkMM;
        // The number of password changes expected on record within the year. A value of -1 skips
        // that check for the case where CheckMM is off.
        int records;
        BOOL needed;
    } cases[] = {
        {kSimInvestor, 1, 1, FALSE},
        {testsupport::kSimInvestor2, 1, 0, TRUE},
        {testsupport::kSimInvestor2, 0, -1, FALSE},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(apptest::LogIn(c.customer.number, c.customer.password));
        sim.Server().ClearRequests();
        g_nExtCheckMM = c.checkMM;
        // The object is never shown as a window. The two methods called on it need the session and
        // nothing of the screen.
        CMainTradeWnd w;
        if (c.records >= 0)
            EXPECT_EQ(w.CountRecentSubjectRecords(), c.records) << c.customer.number;
        // CountRecentSubjectRecords may have sent the same query, so the list is emptied again and
        // the count below belongs to NeedsPasswordChange.
        sim.Server().ClearRequests();
        EXPECT_EQ(w.NeedsPasswordChange(), c.needed) << c.customer.number << " " << c.checkMM;
        int asked = 0;
        for (auto& r : sim.Server().Requests())
            if (r.function == "302018")
            {
                ++asked;
                char today[16] = {}, from[16] = {};
                // The start of the range is 365 times 86400 seconds back, so in a span with a leap
                // day it is not the same calendar day of the year before.
                time_t now = time(nullptr), before = now - 365 * 86400;
                // localtime returns a buffer it uses again on the next call, so each time is
                // turned into text before the other is converted.
                strftime(today, sizeof today, "%Y%m%d", localtime(&now));
                strftime(from, sizeof from, "%Y%m%d", localtime(&before));
                EXPECT_EQ(r.items.Get(605), c.customer.number);
                EXPECT_EQ(r.items.Get(694), "20009");
                EXPECT_EQ(r.items.Get(970), "20009");
                EXPECT_EQ(r.items.Get(618), from);
                EXPECT_EQ(r.items.Get(590), today);
            }
        // With CheckMM off the answer must come without asking the exchange; with it on, one query
        // is enough.
        EXPECT_EQ(asked, c.checkMM > 0 ? 1 : 0) << "no query without CheckMM";
        // Ends the session within the round, so that the next customer's login starts fresh.
        apptest::LogOut();
    }
}
} // namespace

namespace
{
// The status bar's panes in its client area, left to right.
std::vector<CRect> StatusPanes(CStatusBarDlg& bar)
{
    // The order of the ids is the order on the bar, and the tests rely on the indexes: 0 to 2 for
    // server, customer and funds, 3 for the message line, 4 for the clock.
    std::vector<CRect> panes;
    for (int id : {IDC_STATUS_SERVER, IDC_STATUS_CUSTOMER, IDC_STATUS_FUNDS, IDC_STATUS_MESSAGE, IDC_STATUS_CLOCK})
    {
        CRect r;
        ::GetWindowRect(::GetDlgItem(bar.m_hWnd, id), &r);
        bar.ScreenToClient(&r);
        panes.push_back(r);
    }
    return panes;
}

// Whether the clock is drawn in the bar as it draws itself: nothing of
// another pane lies over it.
bool ClockDrawnWhole(CStatusBarDlg& bar)
{
    // Renders the bar with all its panes and the clock by itself, cuts the clock's place out of
    // the first picture and compares the two. A pane lying over the clock would make them differ.
    HWND clock = ::GetDlgItem(bar.m_hWnd, IDC_STATUS_CLOCK);
    CRect r;
    ::GetWindowRect(clock, &r);
    bar.ScreenToClient(&r);
    QImage whole = uitest::RenderWindow(bar.m_hWnd);
    QImage own = uitest::RenderWindow(clock);
    CRect frame;
    bar.GetWindowRect(&frame);
    POINT origin{0, 0};
    bar.ClientToScreen(&origin);
    // The picture of the bar includes its frame, whereas r is relative to the client area, so the
    // offset between the two is added. With the frame at 10, the client area at 12 and the clock
    // at 500, the cut starts at 502.
    QImage part = whole.copy(origin.x - frame.left + r.left, origin.y - frame.top + r.top, own.width(), own.height());
    // An empty image is turned down first, so that two pictures that could not be drawn do not
    // pass as equal.
    return !own.isNull() && part == own;
}

TEST_F(MainWindowTest, StatusBarPanesNeverOverlapAndALongMessageIsCutAtItsPane)
{
    // A long server name and session state push the panes after them right
    // at the start, before the bar takes the window's width.
    g_strServerName = "本地交易中心";
    CDrivenMain main;
    // One snapshot of the bar. The checks run after the window has closed, so everything they need
    // is copied here.
    struct Look
    {
        std::vector<CRect> panes;
        bool clockWhole = false;
        int clientRight = 0;
    };
    std::vector<Look> looks;
    std::string message;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        ASSERT_NE(w.m_pStatusBar, nullptr);
        CStatusBarDlg& bar = *w.m_pStatusBar;
        // Lets the window finish its layout and painting, then adds a snapshot. The index in the
        // failure messages is the order of these calls.
        auto look = [&]
        {
            uitest::Pump(w.m_hWnd);
            Look l;
            l.panes = StatusPanes(bar);
            l.clockWhole = ClockDrawnWhole(bar);
            CRect c;
            bar.GetClientRect(&c);
            l.clientRight = c.right;
            looks.push_back(l);
        };
        ::SendMessage(bar.m_hWnd, WM_TIMER, 1, 0); // the clock shows the time
        look();
        // Much longer than the pane, and in kind 1. The text read back must still begin with the
        // same words, as the cut concerns the drawing and not the stored text.
        ShowStatusMessage("输入预约数量， ＋－ 调整；输入预约价格， ＋－ 调整；输入预约数量， ＋－ 调整；输入预约价格", 1);
        message = apptest::WindowText(::GetDlgItem(bar.m_hWnd, IDC_STATUS_MESSAGE));
        look();
        // The layout is tried wide and then narrow, with the long message still in place. At 760
        // the panes before the message line leave it the least room.
        w.SetWindowPos(nullptr, 0, 0, 1100, 600, SWP_NOMOVE | SWP_NOZORDER);
        look();
        w.SetWindowPos(nullptr, 0, 0, 760, 480, SWP_NOMOVE | SWP_NOZORDER);
        look();
        // A shorter state text moves the panes after the server's left.
        g_strServerName = "本地";
        ::SendMessage(bar.m_hWnd, WM_TRADE_COMMAND, 24, 0);
        look();
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // The server's name is a global, so it is put back for the tests that follow.
    g_strServerName = "本地";
    EXPECT_EQ(message.rfind("输入预约数量", 0), 0u) << "the whole text is the pane's";
    // Five snapshots: the start, the long message, the width of 1100, the width of 760, and the
    // shorter server name.
    ASSERT_EQ(looks.size(), 5u);
    for (size_t i = 0; i < looks.size(); ++i)
    {
        const auto& p = looks[i].panes;
        // Written with k + 1 on the left, so that an empty list does not wrap round below zero.
        for (size_t k = 0; k + 1 < p.size(); ++k)
            EXPECT_LE(p[k].right, p[k + 1].left) << "look " << i << ": pane " << k << " runs into the next";
        EXPECT_GT(p[3].Width(), 0) << "look " << i << ": the message line has room";
        // The clock keeps to the right edge at each width, so the message line is the pane that
        // gives way.
        EXPECT_EQ(p[4].right, looks[i].clientRight) << "look " << i << ": the clock stands at the right edge";
        EXPECT_TRUE(looks[i].clockWhole) << "look " << i << ": something is drawn over the clock";
    }
}
} // namespace

namespace
{
// The market maker, whose funds run to eight digits.
class MakerStatusBarTest : public MainWindowTest
{
protected:
    // Used by the base class's login, so the whole fixture runs with this customer instead of the
    // usual investor.
    const testsupport::SimCustomer& Customer() const override { return testsupport::kSimMaker; }
};

TEST_F(MakerStatusBarTest, TheClockShowsTheServerTimeInTheFirstPicture)
{
    CDrivenMain main;
    std::string first;
    std::vector<std::string> around;
    CString withOffset, expectedWithOffset;
    main.steps = [&](CDrivenMain& w)
    {
        ASSERT_NE(w.m_pStatusBar, nullptr);
        time_t now = time(nullptr);
        // No tick has come yet: the window has only been shown.
        first = apptest::WindowText(::GetDlgItem(w.m_pStatusBar->m_hWnd, IDC_STATUS_CLOCK));
        // Seven seconds, from five before to one after, are accepted, since the clock was set when
        // the window was shown and that may have taken a while. They are formatted before the
        // offset is changed below.
        for (time_t t = now - 5; t <= now + 1; ++t)
            around.push_back((const char*)CStatusBarDlg::FormatClock(t));
        // The cycle learns a server clock an hour behind and reports the
        // trading session.
        LONG offset = g_nClockOffset;
        // An hour in seconds on top of the present offset, a step large enough that a clock still
        // using the old one cannot match.
        g_nClockOffset = offset + 3600;
        time_t at = time(nullptr);
        ::SendMessage(w.m_pStatusBar->m_hWnd, WM_TRADE_COMMAND, 26, g_nCurrentSessionRow);
        withOffset = apptest::WindowText(::GetDlgItem(w.m_pStatusBar->m_hWnd, IDC_STATUS_CLOCK)).c_str();
        // Formatted while the shifted offset is in force, because the offset is put back a few
        // lines further down.
        expectedWithOffset = CStatusBarDlg::FormatClock(at);
        // The second may have turned between taking the time and the bar's update, so a mismatch
        // is compared once more with the present time.
        if (withOffset != expectedWithOffset) // a second turned meanwhile
            expectedWithOffset = CStatusBarDlg::FormatClock(time(nullptr));
        g_nClockOffset = offset;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_NE(first, "00:00:00");
    EXPECT_EQ(std::string(withOffset), std::string(expectedWithOffset))
        << "a server clock learnt after the first paint is shown with the cycle's next state report";
    EXPECT_NE(std::find(around.begin(), around.end(), first), around.end()) << first;
}

TEST_F(MakerStatusBarTest, EveryPaneHoldsItsWholeTextAndNoneRunsIntoTheNext)
{
    g_strServerName = "本地交易中心";
    CDrivenMain main;
    std::vector<CRect> panes;
    // The width each of the first three texts needs, in the order of the panes. The message line
    // is left out because it may be cut.
    std::vector<int> needed;
    std::string funds;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        CStatusBarDlg& bar = *w.m_pStatusBar;
        // The funds come again, as after an order.
        ::SendMessage(bar.m_hWnd, WM_DATA_CHANGED, 4, 0);
        // A fixed width makes the result independent of the size the window opens with.
        w.SetWindowPos(nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
        uitest::Pump(w.m_hWnd);
        panes = StatusPanes(bar);
        CClientDC dc(&bar);
        // Measured in the font the bar uses, and the font that was selected before is put back
        // before the context is released.
        CFont* before = dc.SelectObject(bar.GetFont());
        for (int id : {IDC_STATUS_SERVER, IDC_STATUS_CUSTOMER, IDC_STATUS_FUNDS})
            needed.push_back(dc.GetTextExtent(CString(apptest::WindowText(::GetDlgItem(bar.m_hWnd, id)).c_str())).cx);
        dc.SelectObject(before);
        funds = apptest::WindowText(::GetDlgItem(bar.m_hWnd, IDC_STATUS_FUNDS));
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    g_strServerName = "本地";
    ASSERT_EQ(panes.size(), 5u);
    EXPECT_GE(funds.find('.'), 13u) << "eight digits before the point: " << funds;
    // Runs over the three measured panes, whereas the loop after it compares all five with their
    // neighbours.
    for (size_t k = 0; k < needed.size(); ++k)
        EXPECT_GE(panes[k].Width(), needed[k]) << "pane " << k << " cuts its text";
    for (size_t k = 0; k + 1 < panes.size(); ++k)
        EXPECT_LE(panes[k].right, panes[k + 1].left) << "pane " << k << " runs into the next";
}
} // namespace

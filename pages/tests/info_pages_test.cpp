// The information pages against the loopback exchange's web side, on an X
// server of the test's own: the product page of the main window (loads the
// current product once, follows selections, waits while hidden), the
// product notice that F10 in a quote row opens across the screen, the
// start-up announcement with its "today no more" box, the addresses the
// exchange saw (plain GETs without headers of ours or post data) and
// templates of other schemes, which are never opened. Also the declaration
// queue the quote table opens on its command 32774.
#include "platform/ui/tests/XvfbApp.h" // first: the X server and the application on it

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pages/InfoPageAddress.h"
#include "platform/ui/OleAuto.h"
#include "platform/web/WebBrowser.h"
#include "pages/ProductNoticeDlg.h"
#include "pages/ProductWebPage.h"
#include "pages/QuoteResource.h"
#include "pages/QuoteTablePanel.h"
#include "pages/StartupNoticeDlg.h"
#include "pages/tests/PageTest.h"
#include "records/Configure.h"
#include "session/PageFactory.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/StartupNotice.h"
#include "tests/support/DialogDrive.h"

using namespace pagetest;

namespace
{
// Runs a step once a top-level window with the caption is open, looking
// for it on a timer so that the modal loop that shows it runs the step.
class CWindowWatcher : public CWnd
{
public:
    CWindowWatcher()
    {
        CreateEx(0, AfxRegisterWndClass(0), "watcher", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    }
    ~CWindowWatcher() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    void When(const char* caption, std::function<void(HWND)> step)
    {
        m_caption = caption;
        m_step = std::move(step);
        SetTimer(1, 10, nullptr);
    }
    bool Ran() const { return m_ran; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_TIMER && wp == 1 && m_step)
        {
            HWND h = ::FindWindow(nullptr, m_caption.c_str());
            if (h && ::IsWindowVisible(h))
            {
                KillTimer(1);
                auto step = std::move(m_step);
                m_step = nullptr;
                m_ran = true;
                step(h);
            }
            return 0;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }

private:
    std::string m_caption;
    std::function<void(HWND)> m_step;
    bool m_ran = false;
};

class InfoPages : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        LoadReferenceData(comm);
        LoadProductList(comm);
        ASSERT_EQ(g_recProducts.GetCount(), 30);
        base = "http://127.0.0.1:" + std::to_string(sim.HttpPort());
        g_strInfoUrl = (base + "/ggtx.html?GQDM=@gqdm@").c_str();
        g_strCurrentCode.Empty();
        SetProfileName(dir.file("Brindlecove.INI").c_str());
        RegisterProgramPages();
        sim.Http().ClearSeen();
    }
    void TearDown() override
    {
        g_strInfoUrl.Empty();
        g_strCurrentCode.Empty();
        g_hMainWnd = nullptr;
        SetProfileName("");
        PageTest::TearDown();
    }
    // The pages the browser asked the exchange for (its icon requests left
    // out).
    std::vector<sim::SimHttpServer::SeenRequest> Pages()
    {
        std::vector<sim::SimHttpServer::SeenRequest> pages;
        for (auto& r : sim.Http().Seen())
            if (r.target.find("favicon") == std::string::npos)
                pages.push_back(r);
        return pages;
    }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> out;
        for (auto& r : Pages())
            out.push_back(r.target);
        return out;
    }
    bool WaitForPages(size_t n, int ms = 20000)
    {
        return PumpUntil([&] { return Pages().size() >= n; }, ms);
    }
    // Gives the browser time to ask for a page it should not ask for.
    void Settle(int ms = 700)
    {
        PumpUntil([] { return false; }, ms);
    }
    // A plain GET: no cookie or other header of the program's, no body.
    static void ExpectPlainGet(const sim::SimHttpServer::SeenRequest& r)
    {
        EXPECT_EQ(r.method, "GET") << r.target;
        EXPECT_EQ(r.body, "") << r.target;
        EXPECT_EQ(r.headers.count("cookie"), 0u) << r.target;
    }
    void Select(const char* code)
    {
        g_strCurrentCode = code;
        for (int i = 0; i < g_arrPageWnds.GetSize(); ++i)
            ::SendMessage(g_arrPageWnds[i], WM_TRADE_COMMAND, 13, FindProductIndex(code));
        uitest::Pump();
    }

    std::string base;
};

// The address the browser shows; empty before it has loaded anything.
std::string LocationUrl(CWebBrowserHost& browser)
{
    std::string url;
    IUnknown* unknown = browser.GetControlUnknown();
    IWebBrowser2* web = nullptr;
    if (!unknown || FAILED(unknown->QueryInterface(IID_IWebBrowser2, (void**)&web)) || !web)
        return url;
    BSTR text = nullptr;
    if (SUCCEEDED(web->get_LocationURL(&text)) && text)
        url = AfxGbkFromBstr(text).GetString();
    SysFreeString(text);
    web->Release();
    return url;
}

CWnd* CreatePage7(CWnd* parent)
{
    PAGECREATEPROC create = FindPageFactory(7);
    return create ? create(7, parent) : nullptr;
}
} // namespace

TEST_F(InfoPages, ProductPageLoadsTheCurrentProductOnceAndFollowsSelectionsWhileShown)
{
    PageHost host;
    CWnd* page = CreatePage7(&host);
    ASSERT_NE(page, nullptr) << "page 7 is registered";
    ASSERT_NE(dynamic_cast<CProductWebPage*>(page), nullptr);
    CProductWebPage& web = *static_cast<CProductWebPage*>(page);
    EXPECT_GE(FindPageWnd(page->m_hWnd), 0);
    HWND placeholder = ::GetDlgItem(page->m_hWnd, IDC_PRODUCTWEB_BROWSER);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(Pages().size(), 0u) << "nothing loads before the page is shown";

    page->MoveWindow(0, 0, 700, 380);
    page->ShowWindow(SW_SHOW);
    // No current product: the first of the product table becomes it.
    ASSERT_TRUE(WaitForPages(1));
    EXPECT_EQ(g_strCurrentCode, "100001");
    EXPECT_EQ(web.GetBrowser().m_hWnd, ::GetDlgItem(page->m_hWnd, IDC_PRODUCTWEB_BROWSER));
    EXPECT_FALSE(::IsWindow(placeholder));
    EXPECT_EQ(web.GetAddress(), (base + "/ggtx.html?GQDM=100001").c_str());

    Select("100003");
    ASSERT_TRUE(WaitForPages(2));
    Select("100003"); // the same product twice loads once
    Settle();
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/ggtx.html?GQDM=100001", "/ggtx.html?GQDM=100003"}));

    // Hidden, it only remembers the selection; shown again, it loads it.
    page->ShowWindow(SW_HIDE);
    Select("100005");
    Settle();
    EXPECT_EQ(Pages().size(), 2u);
    EXPECT_TRUE(web.GetFlags() & CInfoWebDialog::INFOPAGE_NAVIGATE);
    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitForPages(3));
    EXPECT_EQ(Pages().back().target, "/ggtx.html?GQDM=100005");
    for (auto& r : Pages())
        ExpectPlainGet(r);

    HWND h = page->m_hWnd;
    page->DestroyWindow();
    EXPECT_EQ(FindPageWnd(h), -1);
    delete page;
}

TEST_F(InfoPages, TemplatesOfOtherSchemesAreNeverOpened)
{
    const std::string templates[] = {
        "file:///etc/passwd?GQDM=@gqdm@",
        "javascript:alert('@gqdm@')",
        "about:blank#@gqdm@",
        "http:///ggtx.html?GQDM=@gqdm@",
        "",
    };
    const char* codes[] = {"100002", "100003", "100004", "100006", "100007"};
    PageHost host;
    std::unique_ptr<CWnd> page(CreatePage7(&host));
    ASSERT_TRUE(page);
    CProductWebPage& web = *static_cast<CProductWebPage*>(page.get());
    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitForPages(1));
    const std::string shown = base + "/ggtx.html?GQDM=100001";
    ASSERT_TRUE(PumpUntil([&] { return LocationUrl(web.GetBrowser()) == shown; }, 10000));
    for (size_t i = 0; i < std::size(templates); ++i)
    {
        g_strInfoUrl = templates[i].c_str();
        Select(codes[i]);
        EXPECT_EQ(web.GetShownCode(), codes[i]);
        EXPECT_EQ(web.GetAddress(), BuildProductPageAddress(templates[i].c_str(), codes[i])) << templates[i];
        Settle(500);
        EXPECT_EQ(LocationUrl(web.GetBrowser()), shown) << "nothing else was loaded for " << templates[i];
    }
    EXPECT_EQ(Pages().size(), 1u);
    // The page itself still works.
    g_strInfoUrl = (base + "/ggtx.html?GQDM=@gqdm@").c_str();
    Select("100008");
    ASSERT_TRUE(WaitForPages(2));
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/ggtx.html?GQDM=100001", "/ggtx.html?GQDM=100008"}));
    page->DestroyWindow();
}

TEST_F(InfoPages, F10InAQuoteRowOpensTheProductNoticeAcrossTheScreen)
{
    PageHost host;
    HWND main = host.m_hWnd;
    g_hMainWnd = main;
    g_rcQuoteArea = CRect(0, 40, 760, 200);
    g_rcHiddenStatusBar = CRect(0, 700, 1024, 730);
    CQuoteTablePanel panel;
    ASSERT_TRUE(panel.Create(&host));
    panel.MoveWindow(0, 40, 760, 300);
    panel.ShowWindow(SW_SHOW);
    uitest::Pump();
    ASSERT_GT(panel.GetRecord().GetCount(), 3);
    // The user clicks a row and presses F10 there.
    CRect cell;
    panel.GetGrid().GetSubItemRect(2, 1, LVIR_BOUNDS, cell);
    uitest::Click(panel.GetGrid().m_hWnd, cell.left + 3, cell.CenterPoint().y);
    uitest::Pump();
    const CString code = g_strCurrentCode;
    ASSERT_FALSE(code.IsEmpty());
    sim.Http().ClearSeen();

    CWindowWatcher watcher;
    CRect placed, browser;
    int registered = -1;
    std::vector<std::string> seenInside;
    watcher.When("产品公告",
                 [&](HWND dlg)
                 {
                     ::GetWindowRect(dlg, &placed);
                     registered = FindPageWnd(dlg);
                     HWND b = ::GetDlgItem(dlg, IDC_NOTICE_BROWSER);
                     ::GetWindowRect(b, &browser);
                     WaitForPages(1);
                     // Selecting the product shown again loads nothing.
                     ::SendMessage(dlg, WM_TRADE_COMMAND, 13, 0);
                     Settle(300);
                     seenInside = Targets();
                     uitest::TypeKey(dlg, Qt::Key_Escape);
                 });
    uitest::TypeKey(panel.GetGrid().m_hWnd, Qt::Key_F10);
    uitest::Pump();
    ASSERT_TRUE(PumpUntil([&] { return watcher.Ran() && !::FindWindow(nullptr, "产品公告"); }, 30000));

    POINT top{0, 40};
    ::ClientToScreen(main, &top);
    CRect bar;
    ::GetWindowRect(::FindWindow("Shell_TrayWnd", nullptr), &bar);
    EXPECT_EQ(placed, CRect(0, top.y + 5, ::GetSystemMetrics(SM_CXSCREEN),
                            ::GetSystemMetrics(SM_CYSCREEN) - bar.Height() - 30 - 5));
    EXPECT_GE(registered, 0) << "registered while open";
    EXPECT_GT(browser.Width(), 0);
    EXPECT_EQ(seenInside, (std::vector<std::string>{std::string("/ggtx.html?GQDM=") + (const char*)code}));
    for (auto& r : Pages())
        ExpectPlainGet(r);
    // Closed, it is no page any more; the panel still has its grid.
    for (int i = 0; i < g_arrPageWnds.GetSize(); ++i)
        EXPECT_TRUE(::IsWindow(g_arrPageWnds[i]));
    EXPECT_TRUE(panel.GetGrid().IsWindowVisible());
    panel.DestroyWindow();
    g_rcQuoteArea = CRect(0, 0, 0, 0);
    g_rcHiddenStatusBar = CRect(0, 0, 0, 0);
}

TEST_F(InfoPages, StartupAnnouncementLoadsTheSystemPageAndTheBoxKeepsItAwayForToday)
{
    STARTUPNOTICEPROC show = FindStartupNotice();
    ASSERT_NE(show, nullptr) << "the pages register the announcement";
    char today[16];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(today, sizeof today, "%Y%m%d", &local);

    struct Case
    {
        bool tick;
        const char* lastDay; // after closing
    } cases[] = {{false, "20000101"}, {true, today}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tick);
        WriteConfigure("SYSTEM", "LASTDAY", "20000101");
        sim.Http().ClearSeen();
        CWindowWatcher watcher;
        std::string caption;
        int checked = -1;
        watcher.When("信息公告",
                     [&](HWND dlg)
                     {
                         caption = dialogdrive::WindowText(dlg);
                         WaitForPages(1);
                         if (c.tick)
                             dialogdrive::ClickItem(dlg, IDC_NOTICE_SKIPTODAY);
                         checked = (int)::SendMessage(::GetDlgItem(dlg, IDC_NOTICE_SKIPTODAY), BM_GETCHECK, 0, 0);
                         // "关闭" has no command of its own: the dialog stays.
                         dialogdrive::ClickItem(dlg, IDC_NOTICE_CLOSE);
                         EXPECT_TRUE(::IsWindowVisible(dlg));
                         uitest::TypeKey(dlg, Qt::Key_Escape);
                     });
        // Run as the background cycle runs it: on a thread of its own,
        // shown by the UI thread meanwhile.
        std::atomic<bool> done{false};
        std::thread cycle([&] {
            show();
            done = true;
        });
        bool ended = PumpUntil([&] { return done.load(); }, 30000);
        cycle.join();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(watcher.Ran());
        EXPECT_EQ(caption, "信息公告");
        EXPECT_EQ(checked, c.tick ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(Targets(), (std::vector<std::string>{"/xtgg.html?GQDM"}));
        for (auto& r : Pages())
            ExpectPlainGet(r);
        EXPECT_EQ(ReadConfigure("SYSTEM", "LASTDAY", ""), c.lastDay);
    }
}

TEST_F(InfoPages, CommandDeclarationQueueOpensTheQueueOfTheRowLastRightClicked)
{
    PageHost host;
    CQuoteTablePanel panel;
    ASSERT_TRUE(panel.Create(&host));
    panel.MoveWindow(0, 0, 760, 300);
    panel.ShowWindow(SW_SHOW);
    uitest::Pump();
    CFixRecord& rec = panel.GetRecord();
    ASSERT_GT(rec.GetCount(), 3);
    // A right-click on row 3 remembers the row; the menu never offers the
    // command (dismissed here).
    CRect cell;
    panel.GetGrid().GetSubItemRect(3, 2, LVIR_BOUNDS, cell);
    uitest::ClearShown();
    uitest::PushAnswer(0);
    uitest::Click(panel.GetGrid().m_hWnd, cell.left + 3, cell.CenterPoint().y, Qt::RightButton);
    uitest::Pump();
    ASSERT_FALSE(uitest::Shown().empty());
    EXPECT_EQ(uitest::Shown().back().text.find("申报队列"), std::string::npos);
    sim.Server().ClearRequests();

    const std::string code = (const char*)rec.Get(2007, 3);
    const std::string expected =
        std::string((const char*)rec.Get(2010, 3)) + "(" + code + ") 允许协议委托的申报记录";
    CWindowWatcher watcher;
    std::string caption;
    watcher.When(expected.c_str(),
                 [&](HWND dlg)
                 {
                     caption = dialogdrive::WindowText(dlg);
                     uitest::TypeKey(dlg, Qt::Key_Escape);
                 });
    panel.PostMessage(WM_COMMAND, MAKEWPARAM(ID_QUOTE_DECLAREQUEUE, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return watcher.Ran() && !::FindWindow(nullptr, expected.c_str()); }, 20000));
    EXPECT_EQ(caption, expected);
    auto queries = Requests("306111");
    ASSERT_FALSE(queries.empty());
    for (auto& q : queries)
        EXPECT_EQ(q.items.Get(2007), code);
    panel.DestroyWindow();
}

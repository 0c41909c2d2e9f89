// The main window's layout against the loopback exchange: where the window
// opens (centred at its template's size, or where it was left), never
// smaller than three fifths of the screen, maximized and restored by its
// caption; the children follow a resize of the window; the side panels
// open from the trade tree,
// hide with the work area and come back with it; the about dialog and the
// help key.
#include "app/MainTradeWnd.h"

#include "app/AppResource.h"
#include "app/StatusBarDlg.h"
#include "app/ToolStripDlg.h"
#include "app/TradeApp.h"
#include "app/tests/MainWindowTest.h"
#include "platform/core/Shell.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/PageFactory.h"
#include "session/SidePanel.h"
#include "session/FixRequest.h"
#include "tests/support/SimFixture.h"

namespace
{
using apptest::ClickToolButton;
CTradeApp g_app;
using apptest::PumpUntil;
using CDrivenMain = apptest::CDriven<CMainTradeWnd>;
using testsupport::kSimInvestor;

CRect ChildRect(CWnd& parent, HWND child)
{
    CRect r;
    ::GetWindowRect(child, &r);
    parent.ScreenToClient(&r);
    return r;
}

// A side panel that records what the main window asks of it.
struct PanelCalls
{
    int created = 0;
    std::vector<std::pair<int, int>> categories;
    std::vector<BOOL> agreementRows;
};
PanelCalls g_panelCalls;

class CRecordingPanel : public CSidePanel, public CFlexDialog
{
public:
    CRecordingPanel() : CFlexDialog(IDD_EMPTYPAGE, nullptr) {}
    CWnd* GetWindow() override { return this; }
    void ShowAgreementNumber(BOOL show) override { g_panelCalls.agreementRows.push_back(show); }
    void SetCategory(int category, int focus) override { g_panelCalls.categories.push_back({category, focus}); }
    void DeletePanel() override
    {
        CFlexDialog::DestroyWindow();
        delete this;
    }

protected:
    void OnOK() override {}
    void OnCancel() override {}
};

CSidePanel* MakeRecordingPanel(int, int, CWnd* parent)
{
    auto* panel = new CRecordingPanel;
    if (!panel->Create(IDD_EMPTYPAGE, parent))
    {
        delete panel;
        return nullptr;
    }
    panel->SetWindowPos(nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER);
    ++g_panelCalls.created;
    return panel;
}

// A funds bar that tells when its window goes.
int g_fundsBarsDestroyed = 0;
class CCountedBar : public CFlexDialog
{
public:
    CCountedBar() : CFlexDialog(IDD_EMPTYPAGE, nullptr) {}

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_DESTROY)
            ++g_fundsBarsDestroyed;
        return CFlexDialog::WindowProc(msg, wp, lp);
    }
    void OnOK() override {}
    void OnCancel() override {}
};
CWnd* MakeCountedBar(CWnd* parent)
{
    auto* bar = new CCountedBar;
    if (!bar->Create(IDD_EMPTYPAGE, parent))
    {
        delete bar;
        return nullptr;
    }
    return bar;
}

// A click on the tree item of the text.
void ClickTreeItem(CMainTradeWnd& w, const char* text)
{
    for (HTREEITEM h = w.m_tree.GetRootItem(); h; h = w.m_tree.GetNextSiblingItem(h))
        if (w.m_tree.GetItemText(h) == text)
        {
            RECT r{};
            *(HTREEITEM*)&r = h;
            ::SendMessage(w.m_tree.m_hWnd, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
            uitest::Click(w.m_tree.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            uitest::Pump(w.m_hWnd);
            return;
        }
    ADD_FAILURE() << "no tree item " << text;
}

// Runs steps on the first visible window with the caption once a modal
// loop shows it (a thread timer polls from inside that loop).
std::function<void(HWND)> g_whenShown;
std::string g_shownCaption;
void CALLBACK PollForWindow(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND h = ::FindWindow(nullptr, g_shownCaption.c_str());
    if (!h || !::IsWindowVisible(h))
        return;
    ::KillTimer(nullptr, id);
    auto steps = std::move(g_whenShown);
    g_whenShown = nullptr;
    if (steps)
        steps(h);
}
void WhenShown(const char* caption, std::function<void(HWND)> steps)
{
    g_shownCaption = caption;
    g_whenShown = std::move(steps);
    ::SetTimer(nullptr, 0, 20, PollForWindow);
}

using MainLayoutTest = apptest::LoggedInTest;

// The colour of a client point of the window in its rendering.
QRgb PixelAt(CWnd& w, int x, int y)
{
    QImage image = uitest::RenderWindow(w.m_hWnd);
    CRect frame;
    w.GetWindowRect(&frame);
    POINT origin{0, 0};
    w.ClientToScreen(&origin);
    return image.pixel(origin.x - frame.left + x, origin.y - frame.top + y) & 0xFFFFFF;
}

TEST_F(MainLayoutTest, ChildrenFollowAResizeAndArePaintedAnew)
{
    CDrivenMain main;
    CRect client, strip, tree, tabs, bar, split;
    QRgb stripEdge = 0, treeFoot = 0;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        w.SetWindowPos(nullptr, 0, 0, 960, 620, SWP_NOMOVE | SWP_NOZORDER);
        uitest::Pump(w.m_hWnd);
        w.GetClientRect(&client);
        strip = ChildRect(w, w.m_pToolStrip->m_hWnd);
        tree = ChildRect(w, w.m_tree.m_hWnd);
        tabs = ChildRect(w, w.m_pageTabs.m_hWnd);
        bar = ChildRect(w, w.m_pStatusBar->m_hWnd);
        split = ChildRect(w, w.GetDlgItem(IDC_MAIN_SPLITTER)->m_hWnd);
        // The strip's bottom line runs to the new right edge and the tree's
        // background reaches its new foot: both were painted at their new size.
        stripEdge = PixelAt(w, client.right - 4, strip.bottom - 1);
        treeFoot = PixelAt(w, (tree.left + tree.right) / 2, tree.bottom - 6);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(strip.left, 0);
    EXPECT_EQ(strip.right, client.right) << "the tool strip spans the window";
    EXPECT_EQ(split.right, client.right);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(tree.top, split.bottom + 2);
    EXPECT_EQ(tree.bottom, bar.top) << "the trade tree reaches the status bar";
    EXPECT_EQ(tabs.left, tree.right + 1);
    EXPECT_EQ(tabs.right, client.right);
    EXPECT_EQ(tabs.bottom, bar.top);
    EXPECT_EQ(stripEdge, 0xA0A0A0u) << std::hex << stripEdge;
    EXPECT_EQ(treeFoot, 0xFFF0C2u) << std::hex << treeFoot;
}

// A click on the caption's maximize (or restore) button: left of the close
// button at the caption's right end.
void ClickMaximizeButton(CWnd& w)
{
    CRect frame, client;
    w.GetWindowRect(&frame);
    w.GetClientRect(&client);
    POINT origin{0, 0};
    w.ClientToScreen(&origin);
    // Client coordinates of the button's middle: the caption's bottom is
    // the client top, its right end the client's right edge.
    int x = client.right - 25, y = -19 + 8;
    ASSERT_EQ(::SendMessage(w.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(origin.x + x, origin.y + y)), HTMAXBUTTON);
    uitest::Click(w.m_hWnd, x, y);
    uitest::Pump(w.m_hWnd);
}

TEST_F(MainLayoutTest, TheWindowOpensCentredAtItsTemplateSizeAndMaximizesByItsCaption)
{
    WritePrivateConfigure("SYSTEM", "MAINWND", ""); // no placement left by an earlier window
    CRect work;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    CDrivenMain main;
    CRect opened, zoomed, zoomedClient, zoomedBar, zoomedTabs, restored;
    DWORD style = 0;
    bool wasZoomed = false, stillZoomed = true;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        w.GetWindowRect(&opened);
        style = w.GetStyle();
        ClickMaximizeButton(w);
        wasZoomed = w.IsZoomed() != FALSE;
        w.GetWindowRect(&zoomed);
        w.GetClientRect(&zoomedClient);
        zoomedBar = ChildRect(w, w.m_pStatusBar->m_hWnd);
        zoomedTabs = ChildRect(w, w.m_pageTabs.m_hWnd);
        ClickMaximizeButton(w); // now the restore button
        stillZoomed = w.IsZoomed() != FALSE;
        w.GetWindowRect(&restored);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // Centred at the template's 465 x 274 dialog units in 宋体 9 pt with the
    // frame, then the first paint makes it at least three fifths of the
    // screen, its top-left corner staying.
    const CSize templ(706, 438);
    EXPECT_EQ(opened.Size(), CSize(std::max<int>(templ.cx, ::GetSystemMetrics(SM_CXFULLSCREEN) * 60 / 100),
                                   std::max<int>(templ.cy, ::GetSystemMetrics(SM_CYFULLSCREEN) * 60 / 100)));
    EXPECT_EQ(opened.left, work.left + (work.Width() - templ.cx) / 2);
    EXPECT_EQ(opened.top, work.top + (work.Height() - templ.cy) / 2);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(wasZoomed);
    EXPECT_EQ(zoomed, work);
    EXPECT_EQ(zoomedBar.bottom, zoomedClient.bottom) << "laid out anew at the zoomed size";
    EXPECT_EQ(zoomedTabs.right, zoomedClient.right);
    EXPECT_FALSE(stillZoomed);
    EXPECT_EQ(restored, opened);
    // The placement kept at close is the normal one.
    WINDOWPLACEMENT kept{};
    ASSERT_TRUE(ReadPrivateConfigureStruct("SYSTEM", "MAINWND", &kept, sizeof kept));
    EXPECT_EQ(CRect(kept.rcNormalPosition), opened);
    EXPECT_EQ(kept.showCmd, (UINT)SW_SHOWNORMAL);
}

// The main window of a customer whose link the exchange broke during the
// login's first queries: while linkDown stands, the work-area toggle (the
// first layout's own and the button's) finds the link down.
// With resizedFirst the window's size changes between the first layout and
// the handling of its toggle (as the first paint's enlargement does).
class CMainShownOffline : public CMainTradeWnd
{
public:
    bool linkDown = true;
    bool resizedFirst = false;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_COMMAND && LOWORD(wp) == 32846 && linkDown)
        {
            if (std::exchange(resizedFirst, false))
            {
                CRect r;
                GetWindowRect(&r);
                SetWindowPos(nullptr, 0, 0, r.Width() + 40, r.Height() + 30, SWP_NOMOVE | SWP_NOZORDER);
            }
            LONG was = g_nConnState.exchange(0);
            LRESULT r = CMainTradeWnd::WindowProc(msg, wp, lp);
            g_nConnState = was;
            return r;
        }
        return CMainTradeWnd::WindowProc(msg, wp, lp);
    }
};

// The first layout shows the work area while the link is down, its own
// toggle handled before or after the first size change: the work area
// stays shown through a maximise and a restore (it used to vanish at the
// next size change, or at once, while its button still offered to hide it),
// the button does nothing until the link is back, and then one click hides
// it and one shows it again.
void CheckWorkAreaFirstShownWhileTheLinkIsDown(bool resizedFirst)
{
    struct Seen
    {
        bool tree = false, tabs = false;
        std::string button;
    };
    const std::pair<const char*, bool> expected[] = {
        {"first shown", true}, {"maximised", true}, {"clicked with the link down", true},
        {"restored", true},    {"clicked with the link back", false}, {"clicked again", true},
    };
    WritePrivateConfigure("SYSTEM", "MAINWND", "");
    apptest::CDriven<CMainShownOffline> main;
    main.resizedFirst = resizedFirst;
    std::vector<std::pair<std::string, Seen>> seen;
    main.steps = [&](apptest::CDriven<CMainShownOffline>& w)
    {
        auto look = [&](const char* when)
        {
            Seen s;
            s.tree = ::IsWindowVisible(w.m_tree.m_hWnd) != FALSE;
            s.tabs = ::IsWindowVisible(w.m_pageTabs.m_hWnd) != FALSE;
            int index = w.m_pToolStrip->FindButton(32846);
            s.button = apptest::WindowText(w.m_pToolStrip->GetButton(index)->m_hWnd);
            seen.push_back({when, s});
        };
        PumpUntil([] { return false; }, w.m_hWnd, 200);
        look("first shown");
        ClickMaximizeButton(w);
        look("maximised");
        ClickToolButton(w, 32846);
        look("clicked with the link down");
        ClickMaximizeButton(w);
        look("restored");
        w.linkDown = false;
        ClickToolButton(w, 32846);
        look("clicked with the link back");
        ClickToolButton(w, 32846);
        look("clicked again");
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(seen[i].first);
        EXPECT_EQ(seen[i].first, expected[i].first);
        EXPECT_EQ(seen[i].second.tree, expected[i].second);
        EXPECT_EQ(seen[i].second.tabs, expected[i].second);
        EXPECT_EQ(seen[i].second.button, expected[i].second ? "隐藏交易区" : "显示交易区");
    }
}

TEST_F(MainLayoutTest, AWorkAreaFirstShownWhileTheLinkIsDownStaysThroughAMaximise)
{
    CheckWorkAreaFirstShownWhileTheLinkIsDown(false);
}

TEST_F(MainLayoutTest, AWorkAreaHiddenByASizeChangeBeforeTheFirstToggleComesBackWithTheLinkDown)
{
    CheckWorkAreaFirstShownWhileTheLinkIsDown(true);
}

TEST_F(MainLayoutTest, AStoredPlacementIsPulledOntoTheDesktopAndOnlyZoomedStays)
{
    CRect work;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    struct Case
    {
        RECT stored;
        UINT show;
        RECT expect; // the normal rectangle
        bool zoomed;
    } cases[] = {
        {{40, 30, 760, 490}, SW_SHOWNORMAL, {40, 30, 760, 490}, false},
        // Its left edge within 16 pixels of the right: its right edge meets the desktop's.
        {{work.right - 16, 30, work.right + 704, 490}, SW_SHOWNORMAL, {work.right - 720, 30, work.right, 490}, false},
        {{work.right - 17, 30, work.right + 703, 490}, SW_SHOWNORMAL, {work.right - 17, 30, work.right + 703, 490}, false},
        // Its top beyond the bottom, left minimised: back up, shown normally.
        {{40, work.bottom, 760, work.bottom + 460}, SW_SHOWMINIMIZED, {40, work.bottom - 460, 760, work.bottom}, false},
        {{50, 40, 770, 500}, SW_SHOWMAXIMIZED, {50, 40, 770, 500}, true},
    };
    for (const Case& c : cases)
    {
        WINDOWPLACEMENT stored{};
        stored.length = sizeof stored;
        stored.showCmd = c.show;
        stored.rcNormalPosition = c.stored;
        ASSERT_TRUE(WritePrivateConfigureStruct("SYSTEM", "MAINWND", &stored, sizeof stored));
        CDrivenMain main;
        WINDOWPLACEMENT seen{};
        bool zoomed = false;
        CRect frame;
        main.steps = [&](CDrivenMain& w)
        {
            PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
            seen.length = sizeof seen;
            w.GetWindowPlacement(&seen);
            zoomed = w.IsZoomed() != FALSE;
            w.GetWindowRect(&frame);
            ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
        };
        main.DoModal();
        EXPECT_EQ(CRect(seen.rcNormalPosition), CRect(c.expect)) << c.stored.left << "," << c.stored.top;
        EXPECT_EQ(zoomed, c.zoomed) << c.stored.left << "," << c.stored.top;
        EXPECT_EQ(frame, c.zoomed ? work : CRect(c.expect));
    }
    WritePrivateConfigure("SYSTEM", "MAINWND", "");
}

TEST_F(MainLayoutTest, TheWindowIsNeverSmallerThanThreeFifthsOfTheScreen)
{
    const int minWidth = ::GetSystemMetrics(SM_CXFULLSCREEN) * 60 / 100;
    const int minHeight = ::GetSystemMetrics(SM_CYFULLSCREEN) * 60 / 100;
    struct Case
    {
        int width, height; // asked for
        int expectWidth, expectHeight;
    } cases[] = {
        {minWidth / 2, minHeight + 40, minWidth, minHeight + 40},
        {minWidth + 30, minHeight / 3, minWidth + 30, minHeight},
        {100, 80, minWidth, minHeight},
        {minWidth + 10, minHeight + 10, minWidth + 10, minHeight + 10},
    };
    CDrivenMain main;
    std::vector<std::pair<int, int>> sizes;
    CRect endedAt, minimised, restored;
    bool iconic = false;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        w.SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        for (const Case& c : cases)
        {
            w.SetWindowPos(nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
            // The next paint enlarges it.
            w.Invalidate();
            PumpUntil([] { return false; }, w.m_hWnd, 100);
            CRect r;
            w.GetWindowRect(&r);
            sizes.push_back({r.Width(), r.Height()});
            endedAt = r;
        }
        // Minimised by its caption's button, it paints its icon and keeps
        // its size; restored, the next paint enlarges it again.
        w.SetWindowPos(nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
        CRect client;
        w.GetClientRect(&client);
        uitest::Click(w.m_hWnd, client.right - 39, -19 + 8);
        uitest::Pump(w.m_hWnd);
        iconic = w.IsIconic() != FALSE;
        w.Invalidate();
        PumpUntil([] { return false; }, w.m_hWnd, 100);
        w.GetWindowRect(&minimised);
        w.ShowWindow(SW_RESTORE);
        w.Invalidate();
        PumpUntil([] { return false; }, w.m_hWnd, 100);
        w.GetWindowRect(&restored);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    ASSERT_EQ(sizes.size(), std::size(cases));
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], std::make_pair(cases[i].expectWidth, cases[i].expectHeight)) << i;
    EXPECT_EQ(endedAt.TopLeft(), CPoint(40, 30)) << "the top-left corner stays";
    EXPECT_TRUE(iconic);
    EXPECT_EQ(minimised.Size(), CSize(100, 80));
    EXPECT_EQ(restored.Size(), CSize(minWidth, minHeight));
    EXPECT_EQ(restored.TopLeft(), CPoint(40, 30));
}

TEST_F(MainLayoutTest, SidePanelsOpenFromTheTreeAndFollowTheWorkArea)
{
    g_panelCalls = PanelCalls{};
    g_fundsBarsDestroyed = 0;
    RegisterSidePanelFactory(CSidePanel::ORDER_ENTRY, MakeRecordingPanel);
    RegisterFundsBarFactory(MakeCountedBar);
    CDrivenMain main;
    bool fundsBarHidden = false;
    bool shownAtStart = false, hiddenWithArea = false, back = false, closedByRecharge = false;
    int tabsLeftWithPanel = 0, panelRight = 0, tabsLeftWithout = 0, treeRight = 0;
    HWND orderPanel = nullptr;
    std::vector<std::pair<int, int>> categoriesBeforeRecharge;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        fundsBarHidden = w.m_pFundsBar && !::IsWindowVisible(w.m_pFundsBar->m_hWnd);
        // The first tree item (买入) opened the order entry panel.
        ASSERT_NE(w.m_pSidePanel, nullptr);
        HWND panel = w.m_pSidePanel->GetWindow()->m_hWnd;
        orderPanel = g_hOrderPanel;
        shownAtStart = ::IsWindowVisible(panel);
        panelRight = ChildRect(w, panel).right;
        tabsLeftWithPanel = ChildRect(w, w.m_pageTabs.m_hWnd).left;
        ClickTreeItem(w, "卖出");
        ClickTreeItem(w, "卖出"); // the selected item again: nothing
        ClickTreeItem(w, "配售缴款");
        categoriesBeforeRecharge = g_panelCalls.categories;

        // Hiding the work area hides the panel; showing it brings it back.
        ClickToolButton(w, 32846);
        hiddenWithArea = !::IsWindowVisible(panel) && w.m_nWorkArea == 2;
        ClickToolButton(w, 32846);
        back = ::IsWindowVisible(panel) && w.m_nWorkArea == 0;

        ClickTreeItem(w, "充值提现");
        closedByRecharge = !::IsWindowVisible(panel) && w.m_pSidePanel == nullptr;
        tabsLeftWithout = ChildRect(w, w.m_pageTabs.m_hWnd).left;
        treeRight = ChildRect(w, w.m_tree.m_hWnd).right;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    RegisterSidePanelFactory(CSidePanel::ORDER_ENTRY, nullptr);
    RegisterFundsBarFactory(nullptr);
    EXPECT_TRUE(fundsBarHidden) << "the funds bar is made hidden with the children";
    EXPECT_EQ(g_fundsBarsDestroyed, 1) << "and goes with them";
    EXPECT_EQ(g_panelCalls.created, 1) << "made once, on first use";
    EXPECT_TRUE(shownAtStart);
    EXPECT_NE(orderPanel, nullptr) << "the order panel is the target of the order tickets";
    EXPECT_EQ(g_hOrderPanel, nullptr) << "and is forgotten with the window";
    EXPECT_EQ(tabsLeftWithPanel, panelRight) << "the page tabs start right of the panel";
    EXPECT_EQ(categoriesBeforeRecharge, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}}));
    // Parameter 0609 is set at the loopback exchange: no agreement-number row.
    EXPECT_EQ(g_panelCalls.agreementRows, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
    EXPECT_TRUE(hiddenWithArea);
    EXPECT_TRUE(back);
    EXPECT_TRUE(closedByRecharge);
    EXPECT_EQ(tabsLeftWithout, treeRight + 1);
}

// A click on the page tab of the id.
void ClickPageTab(CMainTradeWnd& w, int pageId)
{
    for (int i = 0; i < w.m_pageTabs.GetItemCount(); ++i)
    {
        TCITEM item{};
        item.mask = TCIF_PARAM;
        w.m_pageTabs.GetItem(i, &item);
        if ((int)item.lParam != pageId)
            continue;
        RECT r{};
        w.m_pageTabs.GetItemRect(i, &r);
        uitest::Click(w.m_pageTabs.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        uitest::Pump(w.m_hWnd);
        return;
    }
    ADD_FAILURE() << "no page tab " << pageId;
}

int g_bankPanelsMade = 0;
CSidePanel* MakeBankPanel(int kind, int mode, CWnd* parent)
{
    CSidePanel* panel = MakeRecordingPanel(kind, mode, parent);
    --g_panelCalls.created;
    if (panel)
        ++g_bankPanelsMade;
    return panel;
}

TEST_F(MainLayoutTest, TheDailyChartTakesTheOrderPanelsPlaceOnlyWhileItIsShown)
{
    g_panelCalls = PanelCalls{};
    RegisterSidePanelFactory(CSidePanel::ORDER_ENTRY, MakeRecordingPanel);
    CDrivenMain main;
    bool shownFirst = false, hiddenOnChart = false, backOnOrders = false, besideChartLater = false;
    int tabsLeftOnChart = -1, treeRight = -1;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0 && w.m_pSidePanel; }, w.m_hWnd, 2000);
        HWND order = w.m_pSidePanel ? w.m_pSidePanel->GetWindow()->m_hWnd : nullptr;
        shownFirst = order && ::IsWindowVisible(order);
        w.SetWindowPos(nullptr, 0, 0, 1300, 700, SWP_NOMOVE | SWP_NOZORDER);
        uitest::Pump(w.m_hWnd);
        ClickPageTab(w, 8);
        hiddenOnChart = order && !::IsWindowVisible(order) && !w.m_pSidePanel;
        tabsLeftOnChart = ChildRect(w, w.m_pageTabs.m_hWnd).left;
        treeRight = ChildRect(w, w.m_tree.m_hWnd).right + 1;
        ClickPageTab(w, 2);
        backOnOrders = order && ::IsWindowVisible(order) && w.m_pSidePanel;
        ClickPageTab(w, 8);
        besideChartLater = order && ::IsWindowVisible(order);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    RegisterSidePanelFactory(CSidePanel::ORDER_ENTRY, nullptr);
    EXPECT_TRUE(shownFirst);
    EXPECT_TRUE(hiddenOnChart) << "the chart's first show takes the work area's width";
    EXPECT_EQ(tabsLeftOnChart, treeRight);
    EXPECT_TRUE(backOnOrders) << "leaving the chart gives the tree item's panel back";
    EXPECT_TRUE(besideChartLater) << "only the chart's first show closes the panel";
}

TEST_F(MainLayoutTest, TheTransferRecordsTabBringsTheBankTransferPanel)
{
    g_panelCalls = PanelCalls{};
    g_bankPanelsMade = 0;
    RegisterSidePanelFactory(CSidePanel::ORDER_ENTRY, MakeRecordingPanel);
    RegisterSidePanelFactory(CSidePanel::BANK_TRANSFER, MakeBankPanel);
    CDrivenMain main;
    struct Seen
    {
        bool bankShown = false, orderShown = false;
        int tabsLeft = 0, panelRight = 0;
    };
    Seen onRecords, onOrders, afterRecharge, onRecordsAgain;
    bool bankHiddenWithArea = false, bankBack = false;
    main.steps = [&](CDrivenMain& w)
    {
        // Shown, with the first tree item's panel open.
        PumpUntil([&] { return w.m_nWorkArea == 0 && w.m_pSidePanel; }, w.m_hWnd, 2000);
        HWND order = w.m_pSidePanel ? w.m_pSidePanel->GetWindow()->m_hWnd : nullptr;
        auto look = [&]
        {
            Seen s;
            CSidePanel* bank = w.FindMadeSidePanel(CSidePanel::BANK_TRANSFER);
            s.bankShown = bank && ::IsWindowVisible(bank->GetWindow()->m_hWnd);
            s.orderShown = order && ::IsWindowVisible(order);
            s.tabsLeft = ChildRect(w, w.m_pageTabs.m_hWnd).left;
            s.panelRight = w.m_pSidePanel ? ChildRect(w, w.m_pSidePanel->GetWindow()->m_hWnd).right
                                          : ChildRect(w, w.m_tree.m_hWnd).right + 1;
            return s;
        };
        // Wide enough for every page tab to be in view.
        w.SetWindowPos(nullptr, 0, 0, 1300, 700, SWP_NOMOVE | SWP_NOZORDER);
        uitest::Pump(w.m_hWnd);
        ClickPageTab(w, 6);
        onRecords = look();
        ClickToolButton(w, 32846);
        CSidePanel* bank = w.FindMadeSidePanel(CSidePanel::BANK_TRANSFER);
        bankHiddenWithArea = bank && !::IsWindowVisible(bank->GetWindow()->m_hWnd);
        ClickToolButton(w, 32846);
        bankBack = bank && ::IsWindowVisible(bank->GetWindow()->m_hWnd);
        ClickPageTab(w, 2);
        onOrders = look();
        ClickTreeItem(w, "充值提现");
        ClickPageTab(w, 6);
        ClickPageTab(w, 2);
        afterRecharge = look();
        ClickPageTab(w, 6);
        onRecordsAgain = look();
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    RegisterSidePanelFactory(CSidePanel::ORDER_ENTRY, nullptr);
    RegisterSidePanelFactory(CSidePanel::BANK_TRANSFER, nullptr);
    EXPECT_TRUE(onRecords.bankShown && !onRecords.orderShown) << "the transfer form beside the records";
    EXPECT_EQ(onRecords.tabsLeft, onRecords.panelRight);
    EXPECT_TRUE(bankHiddenWithArea);
    EXPECT_TRUE(bankBack);
    EXPECT_TRUE(!onOrders.bankShown && onOrders.orderShown) << "another page gives the order panel back";
    EXPECT_EQ(onOrders.tabsLeft, onOrders.panelRight);
    EXPECT_TRUE(!afterRecharge.bankShown && !afterRecharge.orderShown) << "充值提现 has no panel";
    EXPECT_EQ(afterRecharge.tabsLeft, afterRecharge.panelRight);
    EXPECT_TRUE(onRecordsAgain.bankShown);
    EXPECT_EQ(g_bankPanelsMade, 1) << "made once, on first use";
}

TEST_F(MainLayoutTest, AboutDialogAndTheHelpKey)
{
    std::vector<std::vector<std::string>> started;
    SetShellStarter([&](const std::vector<std::string>& argv)
                    {
                        started.push_back(argv);
                        return 0;
                    });
    testsupport::WriteFileBytes(std::string((const char*)GetWorkingDir()) + "/ReadMe.CHM", "help");
    CDrivenMain main;
    std::string title, systemTitle;
    bool aboutClosed = false;
    main.steps = [&](CDrivenMain& w)
    {
        WhenShown("关于 Brindlecove", [&](HWND about)
                  {
                      title = apptest::WindowText(::GetDlgItem(about, IDC_ABOUT_TITLE));
                      apptest::ClickItem(about, IDOK);
                  });
        ClickToolButton(w, 32811);
        aboutClosed = !::FindWindow(nullptr, "关于 Brindlecove");
        // The system menu's about command opens it too.
        WhenShown("关于 Brindlecove", [&](HWND about)
                  {
                      systemTitle = apptest::WindowText(::GetDlgItem(about, IDC_ABOUT_TITLE));
                      apptest::ClickItem(about, IDOK);
                  });
        ::SendMessage(w.m_hWnd, WM_SYSCOMMAND, 0x10, 0);
        // Ctrl+F1 opens the help file of the working folder.
        uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_F1, Qt::ControlModifier);
        PumpUntil([&] { return !started.empty(); }, w.m_hWnd, 2000);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    SetShellStarter(nullptr);
    EXPECT_EQ(title, "Brindlecove");
    EXPECT_EQ(systemTitle, "Brindlecove");
    EXPECT_TRUE(aboutClosed);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back().substr(started[0].back().size() - 10), "ReadMe.CHM");
}
} // namespace

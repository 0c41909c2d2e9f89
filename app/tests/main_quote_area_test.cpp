// The main window and its quote area (the pages module's quote table,
// here a recording stand-in made through the page factory): created below
// the category tabs with its stored height, told the side-panel state, the
// selected product and the product to trade, handed Esc and F5, its side
// panel's placement stored at close, and deleted with the window.
#include "app/MainTradeWnd.h"

#include "app/AppResource.h"
#include "app/SettingsResource.h"
#include "app/StatusBarDlg.h"
#include "app/ToolStripDlg.h"
#include "app/TradeApp.h"
#include "app/tests/MainWindowTest.h"
#include "records/Configure.h"
#include "session/FixRequest.h"
#include "session/PageFactory.h"
#include "session/ProgramState.h"
#include "tests/support/SimFixture.h"

namespace
{
using apptest::ClickToolButton;
CTradeApp g_app;
using apptest::PumpUntil;
using CDrivenMain = apptest::CDriven<CMainTradeWnd>;
using testsupport::kSimInvestor;

// What the main window told the area. It is kept outside the area because the area deletes itself
// when the window closes, before the checks run.
struct AreaCalls
{
    int created = 0, deleted = 0;
    std::vector<bool> sidePanel;
    std::vector<int> sideProducts, trades;
    std::vector<WPARAM> keys;
};
// Global because the factory is a plain function and can carry no pointer to the running test.
AreaCalls g_calls;

// Serves as both the quote area and its window: the interface calls are written to g_calls, and
// the dialog base supplies a real window that can be placed and measured.
class CRecordingArea : public CQuoteArea, public CFlexDialog
{
public:
    CRecordingArea() : CFlexDialog(IDD_EMPTYPAGE, nullptr) {}
    CWnd* GetWindow() override { return this; }
    void ShowSidePanel(bool show) override { g_calls.sidePanel.push_back(show); }
    void SetSideProduct(int row) override { g_calls.sideProducts.push_back(row); }
    // The area doubles as its own side panel, so there is a real window whose placement can be
    // stored at close.
    CWnd* GetSidePanel() override { return this; }
    void SelectRowAndTrade(int row) override { g_calls.trades.push_back(row); }
    // Keys handed over by the main window and keys seen by the area's own message filter end up in
    // the same list.
    BOOL HandleMainWindowKey(MSG* msg) override { return PreTranslateMessage(msg); }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN)
            g_calls.keys.push_back(msg->wParam);
        // TRUE marks the message as handled, so it is not dispatched further. This holds for every
        // message passed in, not only for key presses.
        return TRUE;
    }
    // The window is destroyed while the object still exists, and the object frees itself last. It
    // must therefore come from new, as in MakeRecordingArea, and may not be touched after this
    // call.
    void DeleteArea() override
    {
        ++g_calls.deleted;
        CFlexDialog::DestroyWindow();
        delete this;
    }

protected:
    // Empty so that Enter or Esc cannot end the dialog through the default handlers while the main
    // window still uses it.
    void OnOK() override {}
    void OnCancel() override {}
};

// On success the caller gets an area that is released through DeleteArea. If the window cannot be
// created the object is freed here, null is returned and nothing is counted.
CQuoteArea* MakeRecordingArea(CWnd* parent)
{
    auto* area = new CRecordingArea;
    if (!area->Create(IDD_EMPTYPAGE, parent))
    {
        delete area;
        return nullptr;
    }
    ++g_calls.created;
    return area;
}

class MainQuoteAreaTest : public apptest::LoggedInTest
{
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        // Counts start from zero for each test, and the factory is registered before the test body
        // constructs its main window.
        g_calls = AreaCalls{};
        RegisterQuoteAreaFactory(&MakeRecordingArea);
    }
    void TearDown() override
    {
        // The factory is withdrawn before the base fixture is taken down, so a window created by a
        // later fixture does not get a recording area.
        RegisterQuoteAreaFactory(nullptr);
        LoggedInTest::TearDown();
    }
};

TEST_F(MainQuoteAreaTest, AreaIsPlacedToldWhatTheWindowRoutesAndDeletedWithIt)
{
    WritePrivateConfigure("SYSTEM", "ZQDMHEIGHT", "180");
    CDrivenMain main;
    CRect area, tabs;
    bool placed = false;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        ASSERT_TRUE(w.m_pQuoteArea);
        ::GetWindowRect(w.m_pQuotePanel->m_hWnd, &area);
        w.ScreenToClient(&area);
        ::GetWindowRect(w.m_categoryTabs.m_hWnd, &tabs);
        w.ScreenToClient(&tabs);
        // Evaluated here because both rectangles belong to a living window; only the result is
        // carried out.
        placed = g_rcQuoteArea.top == tabs.bottom;
        // Each command should arrive as one call: 13 with 4 selects side product 4, 20 with 6
        // trades row 6, and 12 with 1 and then 0 shows and hides the side panel.
        w.SendMessage(WM_TRADE_COMMAND, 13, 4);
        w.SendMessage(WM_TRADE_COMMAND, 20, 6);
        w.SendMessage(WM_TRADE_COMMAND, 12, 1);
        w.SendMessage(WM_TRADE_COMMAND, 12, 0);
        ::SetFocus(w.m_pageTabs.m_hWnd);
        // Through the application's message filter, as the modal loop runs it.
        uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_F5);
        uitest::Pump();
        uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_Escape);
        uitest::Pump();
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(g_calls.created, 1);
    // Exactly one deletion matches the one creation: zero would be a leak, two a second delete of
    // the same object.
    EXPECT_EQ(g_calls.deleted, 1);
    EXPECT_EQ(area.top, tabs.bottom) << "directly below the category tabs";
    EXPECT_EQ(area.left, 0);
    EXPECT_TRUE(placed);
    EXPECT_EQ(g_calls.sideProducts, (std::vector<int>{4}));
    EXPECT_EQ(g_strCurrentCode, "100005");
    EXPECT_EQ(g_calls.trades, (std::vector<int>{6}));
    EXPECT_EQ(g_calls.sidePanel, (std::vector<bool>{true, false}));
    // Both keys were typed at the page tabs, so finding them here in order shows that the main
    // window passed them on.
    EXPECT_EQ(g_calls.keys, (std::vector<WPARAM>{VK_F5, VK_ESCAPE}));
    WINDOWPLACEMENT place{};
    EXPECT_TRUE(ReadPrivateConfigureStruct("SYSTEM", "EXTERNZQHQ", &place, sizeof place));
    // The structure started zeroed, so a correct length can only have come from the stored value.
    EXPECT_EQ(place.length, sizeof place);
}

TEST_F(MainQuoteAreaTest, EscAndF5InAnotherDialogStayThere)
{
    CDrivenMain main;
    bool closedByEsc = false;
    std::vector<WPARAM> keysInDialog;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        // Dropped so that only keys pressed from here on can appear in the list.
        g_calls.keys.clear();
        // Registered before the tool button is clicked: the click opens a modal dialog, and these
        // steps have to run while it is up.
        w.During("系统参数设置",
                 [&](HWND h)
                 {
                     HWND edit = ::GetDlgItem(h, IDC_SETTINGS_AUTOLOCK);
                     ::SetFocus(edit);
                     uitest::TypeKey(edit, Qt::Key_F5);
                     uitest::Pump();
                     // Copied between the two keys, so a failure tells whether F5 or Esc went
                     // astray.
                     keysInDialog = g_calls.keys;
                     uitest::TypeKey(edit, Qt::Key_Escape);
                     uitest::Pump();
                     CWnd* dlg = CWnd::FromHandlePermanent(h);
                     // A dialog that took Esc may be gone already, or may still have its window
                     // while its modal loop has been told to stop. Either counts as closed.
                     closedByEsc = !::IsWindow(h) || (dlg && !dlg->ContinueModal());
                     // Without this click a dialog that ignored Esc would stay open and the test
                     // would never get past it.
                     if (!closedByEsc)
                         apptest::ClickItem(h, IDCANCEL);
                 });
        ClickToolButton(w, 32776);
        PumpUntil([] { return false; }, w.m_hWnd, 100);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_TRUE(keysInDialog.empty()) << "F5 in the settings dialog reached the quote area";
    EXPECT_TRUE(closedByEsc) << "Esc is the settings dialog's own";
    EXPECT_TRUE(g_calls.keys.empty());
}

// Reads a child's rectangle in the parent's client coordinates, so that rectangles of different
// children can be compared directly.
CRect ChildRect(CWnd& parent, HWND child)
{
    CRect r;
    ::GetWindowRect(child, &r);
    parent.ScreenToClient(&r);
    return r;
}

// The quote area's height: the splitter's place in the template at the
// first start, a stored height (at most 60% of the window), and a drag of
// the splitter that stretches the area and the page tabs, lays the rest
// out and is kept for the next start.
TEST_F(MainQuoteAreaTest, HeightFromTheTemplateTheStoreAndTheSplitter)
{
    // A zero in a numeric field switches that step off, so each case exercises one source of the
    // height.
    struct Case
    {
        const char* what;
        int stored;   // ZQDMHEIGHT at the start (below 50: none)
        int oversize; // the area made this percent of the window, then laid out
        int drag;     // pixels the splitter is dragged down
    } cases[] = {
        {"the first start", 0, 0, 0}, {"a stored height", 150, 0, 0}, {"80% of the window", 0, 80, 0},
        {"a drag", 0, 0, 60},
    };
    for (const Case& c : cases)
    {
        // Every start is a start after a login (the window closes the
        // session when it goes), so that the work area shows.
        g_bStopRequests = 0;
        // The first case still has the fixture's session; later ones log in again because the
        // previous window closed it.
        if (!g_pSession)
        {
            ASSERT_TRUE(apptest::LogIn(Customer().number, Customer().password));
        }
        CDrivenMain main;
        CString stored;
        stored.Format("%d", c.stored);
        WritePrivateConfigure("SYSTEM", "ZQDMHEIGHT", stored);
        CRect area, bar, tabs, tree, client;
        // The splitter's place in dialog units. MapDialogRect turns it into pixels in place, which
        // depends on the dialog's font, so it is declared anew for each case.
        CRect templateBar(0, 83, 465, 85);
        int storedAtClose = 0;
        main.steps = [&](CDrivenMain& w)
        {
            PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
            w.MapDialogRect(&templateBar);
            w.GetClientRect(&client);
            if (c.oversize)
            {
                ::GetWindowRect(w.m_pQuotePanel->m_hWnd, &area);
                // Only the height changes; the width is kept. The relayout message sent next,
                // naming the splitter, is what brings the height back within its limit.
                w.m_pQuotePanel->SetWindowPos(nullptr, 0, 0, area.Width(), client.Height() * c.oversize / 100,
                                              SWP_NOMOVE | SWP_NOZORDER);
                w.SendMessage(WM_RELAYOUT, 0, IDC_MAIN_SPLITTER);
            }
            if (c.drag)
            {
                // The move and the release are queued before the press is sent, so a press handler
                // that tracks the mouse in its own loop finds them waiting and can finish. The
                // pointer goes from y = 1 to y = 61, a drag of 60 pixels.
                HWND h = ::GetDlgItem(w.m_hWnd, IDC_MAIN_SPLITTER);
                ::PostMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 1 + c.drag));
                ::PostMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(10, 1 + c.drag));
                ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 1));
                uitest::Pump(w.m_hWnd);
            }
            // Measured after the resize or drag has been laid out and before the close message is
            // posted.
            area = ChildRect(w, w.m_pQuotePanel->m_hWnd);
            bar = ChildRect(w, ::GetDlgItem(w.m_hWnd, IDC_MAIN_SPLITTER));
            tabs = ChildRect(w, w.m_pageTabs.m_hWnd);
            tree = ChildRect(w, w.m_tree.m_hWnd);
            ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
        };
        main.DoModal();
        // Read only after DoModal, since the height is written when the window closes.
        storedAtClose = ReadPrivateConfigInt("SYSTEM", "ZQDMHEIGHT", 0, 0, 0);
        // The cases exclude each other in this order. With a client height of 500, the oversize
        // case asks for 80%, or 400, and must end at 300; a stored 150 stays 150; otherwise the
        // template's splitter position counts, plus 60 when dragged.
        int expected = c.oversize ? client.Height() * 60 / 100 : c.stored ? c.stored : templateBar.top + c.drag;
        EXPECT_EQ(area.Height(), expected) << c.what;
        EXPECT_EQ(bar.top, area.bottom) << c.what << ": the splitter meets the area";
        // The tree and the page tabs start two pixels below the splitter in every case, so they
        // must have moved with it.
        EXPECT_EQ(tree.top, bar.bottom + 2) << c.what << ": the work area follows";
        EXPECT_EQ(tabs.top, bar.bottom + 2) << c.what;
        // What is stored is the height in effect at the end: the limited one after oversizing, the
        // new one after a drag.
        EXPECT_EQ(storedAtClose, area.Height()) << c.what << ": kept for the next start";
    }
    // Zero is below the smallest height that counts as stored, so later tests start from the
    // template again.
    WritePrivateConfigure("SYSTEM", "ZQDMHEIGHT", "0");
}

TEST_F(MainQuoteAreaTest, ClosedWithTheWorkAreaHiddenTheShownHeightIsKept)
{
    // As after 锁定 and 强制退出: the work area is hidden when the window closes.
    WritePrivateConfigure("SYSTEM", "ZQDMHEIGHT", "150");
    int hiddenHeight = 0;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        // The button toggles the work area; one click from the shown state hides it, and the quote
        // table grows into the space.
        ClickToolButton(w, 32846);
        hiddenHeight = ChildRect(w, w.m_pQuotePanel->m_hWnd).Height();
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // Proves that the two heights differ; without this the next check could pass whichever of them
    // had been stored.
    EXPECT_GT(hiddenHeight, 150) << "hidden, the quote table reaches the status bar";
    EXPECT_EQ(ReadPrivateConfigInt("SYSTEM", "ZQDMHEIGHT", 0, 0, 0), 150)
        << "the next start gets the height the quote table had beside the work area";
    WritePrivateConfigure("SYSTEM", "ZQDMHEIGHT", "0");
}

TEST_F(MainQuoteAreaTest, HidingAndShowingTheWorkAreaKeepsTheLayout)
{
    CDrivenMain main;
    // One snapshot of the layout, so states before and after a click can be compared field by
    // field.
    struct Seen
    {
        CRect quote, tree, tabs, bar;
        bool treeShown = false, tabsShown = false;
        std::string button;
    };
    // Two rounds of hiding and showing: an error that builds up with each toggle, or a height lost
    // at the first restore, shows in the later snapshots.
    Seen shown, hidden, shownAgain, hiddenAgain;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        // A fixed size gives room for both areas whatever size the window opened with.
        w.SetWindowPos(nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
        uitest::Pump(w.m_hWnd);
        auto look = [&]
        {
            Seen s;
            s.quote = ChildRect(w, w.m_pQuotePanel->m_hWnd);
            s.tree = ChildRect(w, w.m_tree.m_hWnd);
            s.tabs = ChildRect(w, w.m_pageTabs.m_hWnd);
            // Here bar is the status bar, unlike the splitter of the same name in the height test.
            s.bar = ChildRect(w, w.m_pStatusBar->m_hWnd);
            s.treeShown = ::IsWindowVisible(w.m_tree.m_hWnd);
            s.tabsShown = ::IsWindowVisible(w.m_pageTabs.m_hWnd);
            // The button is looked up by its command each time, because GetButton takes a position
            // in the strip and not a command id.
            int index = w.m_pToolStrip->FindButton(32846);
            s.button = apptest::WindowText(w.m_pToolStrip->GetButton(index)->m_hWnd);
            return s;
        };
        shown = look();
        ClickToolButton(w, 32846);
        hidden = look();
        ClickToolButton(w, 32846);
        shownAgain = look();
        ClickToolButton(w, 32846);
        hiddenAgain = look();
        // The fourth click brings the work area back, so the window closes in the state it started
        // in.
        ClickToolButton(w, 32846);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_TRUE(shown.treeShown && shown.tabsShown);
    EXPECT_EQ(shown.button, "隐藏交易区");
    // Both hidden states meet the same conditions, so hiding a second time must work as well as
    // the first.
    for (const Seen* h : {&hidden, &hiddenAgain})
    {
        EXPECT_FALSE(h->treeShown) << "the tree goes with the work area";
        EXPECT_FALSE(h->tabsShown);
        // The top stays put while the bottom moves down to the status bar: the table grows in one
        // direction only.
        EXPECT_EQ(h->quote.top, shown.quote.top);
        EXPECT_EQ(h->quote.bottom, h->bar.top) << "the quote table reaches the status bar";
        EXPECT_EQ(h->button, "显示交易区");
    }
    EXPECT_TRUE(shownAgain.treeShown && shownAgain.tabsShown);
    // Whole rectangles are compared, so a shift or a changed width fails as well as a changed
    // height.
    EXPECT_EQ(shownAgain.quote, shown.quote) << "the quote table gets its height back";
    EXPECT_EQ(shownAgain.tree, shown.tree);
    EXPECT_EQ(shownAgain.tabs, shown.tabs) << "the pages are not squeezed";
    EXPECT_EQ(shownAgain.button, "隐藏交易区");
}

} // namespace

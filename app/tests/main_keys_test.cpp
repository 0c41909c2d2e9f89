// The main window's keyboard navigation with the program's own pages and
// panels against the loopback exchange: Tab and Shift+Tab walk from the
// trade tree into the order panel, through its fields, on into the page
// shown in the page tabs and round the whole window, passing over the
// pages that are hidden.
#include <algorithm>
#include <string>
#include <vector>

#include "app/MainTradeWnd.h"
#include "app/TradeApp.h"
#include "app/tests/MainWindowTest.h"
#include "pages/OrderResource.h"
#include "pages/PageResource.h"
#include "pages/QueryResource.h"
#include "pages/QuoteResource.h"
#include "session/PageFactory.h"
#include "session/SidePanel.h"
#include "session/StartupNotice.h"

namespace
{
CTradeApp g_app;
using apptest::PumpUntil;
using CDrivenMain = apptest::CDriven<CMainTradeWnd>;

using MainKeysTest = apptest::ProgramPagesTest;

// The window that has the focus after a real key press on it.
HWND Press(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    uitest::TypeKey(::GetFocus(), qtKey, mods);
    uitest::Pump();
    return ::GetFocus();
}
HWND Tab() { return Press(Qt::Key_Tab); }
HWND BackTab() { return Press(Qt::Key_Backtab, Qt::ShiftModifier); }

// Shown, with the first tree item's order panel and the first page.
void WaitUntilSetUp(CMainTradeWnd& w)
{
    PumpUntil([&] { return w.m_nWorkArea == 0 && w.m_pSidePanel && w.m_pCurrentPage; }, w.m_hWnd, 5000);
}

// A click on the page tab of the id.
void ClickPageTab(CMainTradeWnd& w, int pageId)
{
    int index = apptest::TabOfData(w.m_pageTabs, pageId);
    ASSERT_GE(index, 0) << "no page tab " << pageId;
    RECT r{};
    w.m_pageTabs.GetItemRect(index, &r);
    uitest::Click(w.m_pageTabs.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    uitest::Pump(w.m_hWnd);
}

TEST_F(MainKeysTest, TabGoesFromTheTreeThroughTheOrderPanelIntoThePageAndBack)
{
    CDrivenMain main;
    bool focusInPanelAtStart = false, outIntoPage = false, backIsLast = false, backToTree = false;
    int fromTree = 0, fromCode = 0, outOfPanel = 0;
    std::vector<int> forward, backward;
    main.steps = [&](CDrivenMain& w)
    {
        WaitUntilSetUp(w);
        ASSERT_TRUE(w.m_pSidePanel && w.m_pCurrentPage);
        HWND panel = w.m_pSidePanel->GetWindow()->m_hWnd;
        HWND page = w.m_pCurrentPage->m_hWnd;
        focusInPanelAtStart = ::IsChild(panel, ::GetFocus());

        ::SetFocus(w.m_tree.m_hWnd);
        fromTree = ::GetDlgCtrlID(Tab());
        ::SetFocus(::GetDlgItem(panel, IDC_ORDER_CODE));
        fromCode = ::GetDlgCtrlID(Tab());
        // On through the panel's fields until the focus leaves it.
        ::SetFocus(w.m_tree.m_hWnd);
        HWND at = Tab(), last = nullptr;
        for (int i = 0; i < 30 && at && ::IsChild(panel, at); ++i)
        {
            forward.push_back(::GetDlgCtrlID(at));
            last = at;
            at = Tab();
        }
        outIntoPage = at && ::GetParent(at) == page;
        outOfPanel = ::GetDlgCtrlID(at);
        at = BackTab();
        backIsLast = at == last;
        // Shift+Tab walks the fields backwards and out to the tree.
        for (int i = 0; i < 30 && at && ::IsChild(panel, at); ++i)
        {
            backward.push_back(::GetDlgCtrlID(at));
            at = BackTab();
        }
        backToTree = at == w.m_tree.m_hWnd;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_TRUE(focusInPanelAtStart) << "the order panel has the focus after the first show";
    EXPECT_EQ(fromTree, IDC_ORDER_ACCOUNT) << "Tab from the tree: the panel's first field";
    EXPECT_EQ(fromCode, IDC_ORDER_VALIDCHECK) << "the code edit's next field";
    EXPECT_EQ(forward, (std::vector<int>{IDC_ORDER_ACCOUNT, IDC_ORDER_CODE, IDC_ORDER_VALIDCHECK, IDC_ORDER_CATEGORY,
                                         IDC_ORDER_PRICE, IDC_ORDER_QUANTITY, IDOK, IDCANCEL}));
    EXPECT_TRUE(outIntoPage) << "out of the panel into the page shown";
    EXPECT_EQ(outOfPanel, IDC_TODAYORDER_CANCEL);
    EXPECT_TRUE(backIsLast) << "Shift+Tab from the page's first field: the panel's last";
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward) << "Shift+Tab walks the same fields the other way";
    EXPECT_TRUE(backToTree);
}

// Where a window stands, as the test names it.
std::string Place(CMainTradeWnd& w, HWND h, HWND hiddenPage)
{
    if (!h)
        return "none";
    std::string id = std::to_string(::GetDlgCtrlID(h));
    if (h == w.m_tree.m_hWnd)
        return "tree";
    if (h == w.m_categoryTabs.m_hWnd)
        return "categories";
    if (w.m_pSidePanel && ::IsChild(w.m_pSidePanel->GetWindow()->m_hWnd, h))
        return "panel " + id;
    if (w.m_pCurrentPage && ::IsChild(w.m_pCurrentPage->m_hWnd, h))
        return "page " + id;
    if (::IsChild(hiddenPage, h))
        return "hidden page " + id;
    if (w.m_pQuotePanel && ::IsChild(w.m_pQuotePanel->m_hWnd, h))
        return "quotes " + id;
    return "other " + id;
}

TEST_F(MainKeysTest, TabWalksTheWholeWindowWithTwoPagesOpenPassingTheHiddenOne)
{
    CDrivenMain main;
    std::vector<std::string> forward, backward;
    main.steps = [&](CDrivenMain& w)
    {
        WaitUntilSetUp(w);
        ASSERT_TRUE(w.m_pCurrentPage);
        HWND orders = w.m_pCurrentPage->m_hWnd;
        ClickPageTab(w, 2);
        ASSERT_EQ(w.m_nCurrentPageId, 2);
        ::SetFocus(w.m_tree.m_hWnd);
        HWND at = nullptr;
        for (int i = 0; i < 40 && at != w.m_tree.m_hWnd; ++i)
            forward.push_back(Place(w, at = Tab(), orders));
        at = nullptr;
        for (int i = 0; i < 40 && at != w.m_tree.m_hWnd; ++i)
            backward.push_back(Place(w, at = BackTab(), orders));
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // The panel's fields, the shown page's refresh button and grid (its
    // disabled and hidden buttons passed over), nothing of the hidden page,
    // then the quote table and round by the category tabs to the tree.
    auto in = [](const char* where, int id) { return std::string(where) + " " + std::to_string(id); };
    EXPECT_EQ(forward, (std::vector<std::string>{
                           in("panel", IDC_ORDER_ACCOUNT), in("panel", IDC_ORDER_CODE), in("panel", IDC_ORDER_VALIDCHECK),
                           in("panel", IDC_ORDER_CATEGORY), in("panel", IDC_ORDER_PRICE),
                           in("panel", IDC_ORDER_QUANTITY), in("panel", IDOK), in("panel", IDCANCEL),
                           in("page", IDC_PAGE_REFRESH), in("page", IDC_HOLDING_GRID),
                           in("quotes", IDC_QUOTETABLE_GRID), "categories", "tree"}));
    ASSERT_FALSE(backward.empty());
    std::vector<std::string> reversed(backward.rbegin() + 1, backward.rend());
    reversed.push_back("tree");
    EXPECT_EQ(reversed, forward) << "Shift+Tab goes round the other way";
}
} // namespace

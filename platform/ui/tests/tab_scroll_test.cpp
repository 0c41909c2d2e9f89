// The tab control's row of tabs wider than the control, and its keys,
// through real clicks and key presses: the up-down control that appears at
// the row's end and whose arrows bring the hidden tabs into view; Left and
// Right choosing tabs with TCN_KEYDOWN, TCN_SELCHANGING (refusable) and
// TCN_SELCHANGE, the chosen tab scrolled into view; and the arrows reaching
// the tab control inside a dialog rather than moving the dialog's focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// The main window's page tabs, as many as the program shows.
const char* const kNames[] = {"委托", "撤单", "当日成交", "持仓", "资金",
                              "历史成交", "银行转帐", "资讯", "K线图"};
const int kCount = 9;

struct Seen
{
    std::vector<UINT> codes;
    std::vector<WORD> keys; // TCN_KEYDOWN's keys
    LRESULT refuse = 0;
};
Seen* g_seen = nullptr;

void Record(LPARAM lp, LRESULT* answer)
{
    auto* nm = (NMHDR*)lp;
    if (!g_seen || nm->idFrom != 7)
        return;
    g_seen->codes.push_back(nm->code);
    if (nm->code == TCN_KEYDOWN)
        g_seen->keys.push_back(((NMTCKEYDOWN*)lp)->wVKey);
    if (nm->code == TCN_SELCHANGING)
        *answer = g_seen->refuse;
}

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NOTIFY)
    {
        LRESULT answer = 0;
        Record(lp, &answer);
        return answer;
    }
    return DefWindowProc(h, m, wp, lp);
}

INT_PTR CALLBACK DialogProc(HWND h, UINT m, WPARAM, LPARAM lp)
{
    if (m == WM_NOTIFY)
    {
        LRESULT answer = 0;
        Record(lp, &answer);
        SetWindowLongPtr(h, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    return m == WM_INITDIALOG;
}

void AddTabs(HWND tab, int n)
{
    for (int i = (int)SendMessage(tab, TCM_GETITEMCOUNT, 0, 0); i < n; ++i)
    {
        TCITEM it{};
        it.mask = TCIF_TEXT;
        it.pszText = (LPSTR)kNames[i];
        SendMessage(tab, TCM_INSERTITEM, i, (LPARAM)&it);
    }
}

struct TabRow : ::testing::Test
{
    Seen seen;
    HWND parent = nullptr, tab = nullptr;
    void SetUp() override
    {
        g_seen = &seen;
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &ParentProc;
            wc.lpszClassName = "TabScrollParent";
            RegisterClass(&wc);
            registered = true;
        }
        parent = CreateWindowEx(0, "TabScrollParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 200,
                                nullptr, nullptr, nullptr, nullptr);
        tab = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 240,
                             120, parent, (HMENU)7, nullptr, nullptr);
        ASSERT_TRUE(tab);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        g_seen = nullptr;
    }
    RECT Item(int i) const
    {
        RECT r{};
        SendMessage(tab, TCM_GETITEMRECT, i, (LPARAM)&r);
        return r;
    }
    HWND Scroller() const { return FindWindowEx(tab, nullptr, UPDOWN_CLASS, nullptr); }
    bool ScrollerShown() const { return Scroller() && IsWindowVisible(Scroller()); }
    RECT ScrollerRect() const
    {
        RECT r{};
        GetWindowRect(Scroller(), &r);
        MapWindowPoints(nullptr, tab, (LPPOINT)&r, 2);
        return r;
    }
    // A click on the up-down control's left (or right) arrow.
    void ClickArrow(bool right)
    {
        RECT r;
        GetClientRect(Scroller(), &r);
        uitest::Click(Scroller(), right ? r.right * 3 / 4 : r.right / 4, r.bottom / 2);
        uitest::Pump();
    }
    bool InView(int i) const
    {
        RECT r = Item(i);
        return r.left >= 0 && r.right <= (ScrollerShown() ? ScrollerRect().left : 240);
    }
    int Cur() const { return (int)SendMessage(tab, TCM_GETCURSEL, 0, 0); }
    size_t Count(UINT code) const { return std::count(seen.codes.begin(), seen.codes.end(), code); }
};
} // namespace

TEST_F(TabRow, ARowWiderThanTheControlScrollsByItsUpDownControl)
{
    AddTabs(tab, 2);
    EXPECT_FALSE(ScrollerShown()); // two tabs fit
    AddTabs(tab, kCount);
    ASSERT_TRUE(ScrollerShown());
    // At the right end of the row, two square arrows wide.
    RECT ud = ScrollerRect();
    EXPECT_EQ(ud.right, 240);
    EXPECT_EQ(ud.top, 0);
    EXPECT_LE(ud.right - ud.left, 2 * (ud.bottom - ud.top));
    EXPECT_LE(ud.bottom, Item(0).bottom);
    EXPECT_FALSE(InView(kCount - 1)) << "the last tab was already in view";
    RECT firstAtStart = Item(0);

    // The left arrow at the start moves nothing.
    ClickArrow(false);
    EXPECT_EQ(Item(0).left, firstAtStart.left);
    // The right arrow shows one tab more each time, until the last is in view.
    int clicks = 0;
    while (!InView(kCount - 1) && clicks < kCount)
    {
        int before = Item(0).left;
        ClickArrow(true);
        EXPECT_LT(Item(0).left, before) << "click " << clicks;
        ++clicks;
    }
    ASSERT_TRUE(InView(kCount - 1));
    EXPECT_GE(clicks, 1);
    EXPECT_FALSE(InView(0));
    RECT lastInView = Item(kCount - 1);
    ClickArrow(true); // no further than the last tab
    EXPECT_EQ(Item(kCount - 1).left, lastInView.left);
    // Scrolling chose nothing.
    EXPECT_EQ(Cur(), 0);
    EXPECT_EQ(Count(TCN_SELCHANGE), 0u);

    // A click where the first tab stood hits the tab shown there now; the
    // last tab is chosen with a click.
    TCHITTESTINFO ht{{firstAtStart.left + 3, firstAtStart.top + 5}, 0};
    EXPECT_GT(SendMessage(tab, TCM_HITTEST, 0, (LPARAM)&ht), 0);
    uitest::Click(tab, lastInView.left + 5, lastInView.top + 5);
    uitest::Pump();
    EXPECT_EQ(Cur(), kCount - 1);
    EXPECT_EQ(Count(TCN_SELCHANGING), 1u);
    EXPECT_EQ(Count(TCN_SELCHANGE), 1u);
    // Nothing under the up-down control is a tab.
    TCHITTESTINFO under{{ud.left + 2, ud.top + 3}, 0};
    EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, (LPARAM)&under), -1);

    // Back to the start with the left arrow.
    for (int i = 0; i < clicks; ++i)
        ClickArrow(false);
    EXPECT_EQ(Item(0).left, firstAtStart.left);
    EXPECT_EQ(Cur(), kCount - 1); // still the chosen tab

    // Choosing a tab out of view by program scrolls it in.
    SendMessage(tab, TCM_SETCURSEL, kCount - 2, 0);
    EXPECT_TRUE(InView(kCount - 2));

    // Wide enough again: the up-down control goes and the row starts over.
    MoveWindow(tab, 0, 0, 1000, 120, TRUE);
    EXPECT_FALSE(ScrollerShown());
    EXPECT_EQ(Item(0).left, firstAtStart.left);
    EXPECT_LE(Item(kCount - 1).right, 1000);
    MoveWindow(tab, 0, 0, 240, 120, TRUE);
    EXPECT_TRUE(ScrollerShown());
}

TEST_F(TabRow, LeftAndRightChooseTabsAndBringThemIntoView)
{
    AddTabs(tab, kCount);
    uitest::Click(tab, Item(0).left + 5, Item(0).top + 5); // the focus
    uitest::Pump();
    ASSERT_EQ(GetFocus(), tab);
    EXPECT_TRUE(SendMessage(tab, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);

    seen.codes.clear();
    uitest::TypeKey(tab, Qt::Key_Right);
    uitest::Pump();
    EXPECT_EQ(Cur(), 1);
    const std::vector<UINT> order = {TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE};
    EXPECT_EQ(seen.codes, order);
    EXPECT_EQ(seen.keys, std::vector<WORD>{VK_RIGHT});

    // A refused change keeps the tab.
    seen.refuse = 1;
    seen.codes.clear();
    uitest::TypeKey(tab, Qt::Key_Right);
    uitest::Pump();
    EXPECT_EQ(Cur(), 1);
    EXPECT_EQ(Count(TCN_SELCHANGE), 0u);
    seen.refuse = 0;

    // Right to the end: every tab chosen in turn comes into view.
    for (int i = 2; i < kCount; ++i)
    {
        uitest::TypeKey(tab, Qt::Key_Right);
        uitest::Pump();
        EXPECT_EQ(Cur(), i);
        EXPECT_TRUE(InView(i)) << kNames[i];
    }
    seen.codes.clear();
    uitest::TypeKey(tab, Qt::Key_Right); // past the last: nothing
    uitest::Pump();
    EXPECT_EQ(Cur(), kCount - 1);
    EXPECT_EQ(Count(TCN_SELCHANGING), 0u);
    // And back to the first, which comes into view again.
    for (int i = kCount - 2; i >= 0; --i)
    {
        uitest::TypeKey(tab, Qt::Key_Left);
        uitest::Pump();
        EXPECT_EQ(Cur(), i);
        EXPECT_TRUE(InView(i)) << kNames[i];
    }
    seen.codes.clear();
    uitest::TypeKey(tab, Qt::Key_Left);
    uitest::Pump();
    EXPECT_EQ(Cur(), 0);
    EXPECT_EQ(Count(TCN_SELCHANGING), 0u);
    EXPECT_EQ(Count(TCN_KEYDOWN), 1u); // the parent hears every key
}

TEST(TabInDialog, ArrowsChooseTabsInsteadOfMovingTheFocus)
{
    Seen seen;
    g_seen = &seen;
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.rect = RECT{0, 0, 200, 100};
    DialogItemTemplate tabs;
    tabs.className = WC_TABCONTROL;
    tabs.id = 7;
    tabs.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    tabs.rect = RECT{5, 5, 150, 60};
    t.items.push_back(tabs);
    DialogItemTemplate ok;
    ok.className = "BUTTON";
    ok.text = "确定";
    ok.id = IDOK;
    ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    ok.rect = RECT{5, 70, 55, 84};
    t.items.push_back(ok);
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, &DialogProc, 0);
    ASSERT_TRUE(dlg);
    HWND tab = GetDlgItem(dlg, 7);
    AddTabs(tab, 3);
    SetFocus(tab);
    uitest::TypeKey(tab, Qt::Key_Right);
    uitest::Pump(dlg);
    EXPECT_EQ(GetFocus(), tab);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_NE(std::find(seen.codes.begin(), seen.codes.end(), TCN_SELCHANGE), seen.codes.end());
    uitest::TypeKey(tab, Qt::Key_Left);
    uitest::Pump(dlg);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetFocus(), tab);
    DestroyWindow(dlg);
    g_seen = nullptr;
}

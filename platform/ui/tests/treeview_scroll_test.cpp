// The tree view's window scroll bars over a few hundred items: range, page
// and position follow expanding, collapsing, item height and client size;
// clicks on the bar, its messages, the wheel and the keyboard scroll the
// tree; the selection and TVM_ENSUREVISIBLE bring an item into view; the
// horizontal bar follows the widest row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
HWND MakeParent()
{
    static bool done = false;
    if (!done)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = "TreeScrollParent";
        RegisterClass(&wc);
        done = true;
    }
    HWND h = CreateWindowEx(0, "TreeScrollParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400,
                            nullptr, nullptr, nullptr, nullptr);
    uitest::Pump();
    return h;
}

// A Qt mouse event at a point in the tree's window coordinates.
void SendMouse(HWND h, QEvent::Type type, int wx, int wy)
{
    QWidget* w = uitest::WidgetOf(h);
    ASSERT_NE(w, nullptr);
    RECT wr;
    GetWindowRect(h, &wr);
    QPoint global(wr.left + wx, wr.top + wy);
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void ClickWindow(HWND h, int wx, int wy)
{
    SendMouse(h, QEvent::MouseButtonPress, wx, wy);
    SendMouse(h, QEvent::MouseButtonRelease, wx, wy);
    uitest::Pump();
}

DWORD g_still = 100000;
DWORD StillClock()
{
    return g_still;
}

SCROLLINFO Bar(HWND h, int bar)
{
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(h, bar, &si);
    return si;
}

bool HasStyle(HWND h, DWORD bits)
{
    return ((DWORD)GetWindowLong(h, GWL_STYLE) & bits) == bits;
}

// A 200 x 200 tree of 20 groups of 15 items each (320 items), rows 16
// pixels high: 12 rows fit whole. Its vertical bar is x 184..200, arrows
// 16 high.
struct TreeFixture : ::testing::Test
{
    static constexpr int kGroups = 20, kKids = 15, kRowH = 16;
    HWND parent = nullptr, h = nullptr;
    CTreeCtrl* tree = nullptr;
    std::vector<HTREEITEM> groups;
    std::vector<std::vector<HTREEITEM>> kids;

    void SetUp() override { Make(TVS_HASBUTTONS | TVS_LINESATROOT); }
    void TearDown() override
    {
        SetTickCountSource(nullptr);
        if (parent)
            DestroyWindow(parent);
    }
    void Make(DWORD style)
    {
        if (parent)
            DestroyWindow(parent);
        groups.clear();
        kids.clear();
        parent = MakeParent();
        h = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 200,
                           parent, (HMENU)7, nullptr, nullptr);
        ASSERT_TRUE(IsWindow(h));
        tree = (CTreeCtrl*)CWnd::FromHandle(h);
        tree->SetItemHeight(kRowH);
        for (int g = 0; g < kGroups; ++g)
        {
            groups.push_back(tree->InsertItem(("组" + std::to_string(g)).c_str()));
            kids.emplace_back();
            for (int k = 0; k < kKids; ++k)
                kids.back().push_back(
                    tree->InsertItem(("项" + std::to_string(k)).c_str(), groups.back()));
        }
    }
    void ExpandAll(UINT code)
    {
        for (HTREEITEM g : groups)
            tree->Expand(g, code);
    }
    // The rows shown, in order.
    std::vector<HTREEITEM> Rows() const
    {
        std::vector<HTREEITEM> out;
        for (int g = 0; g < kGroups; ++g)
        {
            out.push_back(groups[g]);
            if (tree->GetItemState(groups[g], TVIS_EXPANDED) & TVIS_EXPANDED)
                out.insert(out.end(), kids[g].begin(), kids[g].end());
        }
        return out;
    }
    int Top() const
    {
        auto rows = Rows();
        auto at = std::find(rows.begin(), rows.end(), tree->GetFirstVisibleItem());
        return at == rows.end() ? -1 : (int)(at - rows.begin());
    }
    // The item's row lies whole inside the client area.
    bool InView(HTREEITEM it) const
    {
        CRect r, c;
        if (!tree->GetItemRect(it, &r, FALSE))
            return false;
        tree->GetClientRect(&c);
        return r.top >= 0 && r.bottom <= c.bottom;
    }
};
} // namespace

TEST_F(TreeFixture, VerticalBarFollowsExpandingCollapsingAndItemHeight)
{
    // Collapsed: 20 rows, 12 fit.
    ASSERT_TRUE(HasStyle(h, WS_VSCROLL));
    EXPECT_FALSE(HasStyle(h, WS_HSCROLL)) << "short items need no sideways scrolling";
    CRect c;
    tree->GetClientRect(&c);
    EXPECT_EQ(c.Width(), 184);
    EXPECT_EQ(tree->GetVisibleCount(), 12u);
    SCROLLINFO si = Bar(h, SB_VERT);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ((int)si.nPage, 12);
    EXPECT_EQ(si.nPos, 0);
    // Items added under a collapsed group change no row shown.
    HTREEITEM extra = tree->InsertItem("又一项", groups[3]);
    EXPECT_EQ(Bar(h, SB_VERT).nMax, 19);
    tree->DeleteItem(extra);
    // Expanded: every item is a row.
    ExpandAll(TVE_EXPAND);
    EXPECT_EQ(Bar(h, SB_VERT).nMax, kGroups * (kKids + 1) - 1);
    SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Top(), 320 - 12) << "the last page is full";
    EXPECT_EQ(Bar(h, SB_VERT).nPos, 320 - 12);
    EXPECT_TRUE(InView(kids.back().back()));
    // Collapsing takes the first row back into the rows left.
    ExpandAll(TVE_COLLAPSE);
    EXPECT_EQ(Bar(h, SB_VERT).nMax, 19);
    EXPECT_EQ(Top(), 20 - 12);
    EXPECT_EQ(Bar(h, SB_VERT).nPos, 20 - 12);
    EXPECT_EQ(tree->GetFirstVisibleItem(), groups[8]);
    // Smaller rows: all 20 fit, the bar goes and the client area widens.
    tree->SetItemHeight(8);
    EXPECT_FALSE(HasStyle(h, WS_VSCROLL));
    tree->GetClientRect(&c);
    EXPECT_EQ(c.Width(), 200);
    EXPECT_EQ(Top(), 0);
    tree->SetItemHeight(kRowH);
    EXPECT_TRUE(HasStyle(h, WS_VSCROLL));
    // A taller window shows more rows: the page follows the client area.
    SetWindowPos(h, nullptr, 0, 0, 200, 280, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ((int)Bar(h, SB_VERT).nPage, 280 / kRowH);
    EXPECT_EQ(tree->GetVisibleCount(), (UINT)(280 / kRowH));
    tree->DeleteAllItems();
    EXPECT_FALSE(HasStyle(h, WS_VSCROLL));
}

TEST_F(TreeFixture, BarClicksAndScrollMessagesScrollTheTree)
{
    ExpandAll(TVE_EXPAND);
    // Clicks on the bar itself.
    ClickWindow(h, 192, 192); // down arrow
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(Bar(h, SB_VERT).nPos, 1);
    ClickWindow(h, 192, 150); // below the thumb
    EXPECT_EQ(Top(), 1 + 12);
    ClickWindow(h, 192, 4); // up arrow
    EXPECT_EQ(Top(), 12);
    EXPECT_EQ(GetCapture(), nullptr);
    // The thumb dragged to the end shows the last page.
    SetTickCountSource(&StillClock);
    SCROLLINFO si = Bar(h, SB_VERT);
    int track = 200 - 32, thumbLen = std::max(8, track * 12 / 320);
    int thumbY = 16 + (track - thumbLen) * si.nPos / (320 - 12) + 2;
    SendMouse(h, QEvent::MouseButtonPress, 192, thumbY);
    SendMouse(h, QEvent::MouseMove, 192, 199);
    SendMouse(h, QEvent::MouseButtonRelease, 192, 199);
    uitest::Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Top(), 320 - 12);
    EXPECT_EQ(Bar(h, SB_VERT).nPos, 320 - 12);
    // The same codes sent by a program; the thumb's place from the message.
    struct Case
    {
        int from;
        WPARAM wp;
        int top;
    } cases[] = {
        {100, SB_LINEUP, 99},
        {100, SB_LINEDOWN, 101},
        {100, SB_PAGEUP, 88},
        {100, SB_PAGEDOWN, 112},
        {100, SB_TOP, 0},
        {100, SB_BOTTOM, 308},
        {0, SB_LINEUP, 0},
        {308, SB_PAGEDOWN, 308},
        {0, MAKEWPARAM(SB_THUMBPOSITION, 150), 150},
        {0, MAKEWPARAM(SB_THUMBTRACK, 40000), 308},
        {100, SB_ENDSCROLL, 100},
    };
    for (const Case& c : cases)
    {
        tree->SelectSetFirstVisible(Rows()[c.from]);
        ASSERT_EQ(Top(), c.from);
        SendMessage(h, WM_VSCROLL, c.wp, 0);
        EXPECT_EQ(Top(), c.top) << LOWORD(c.wp) << " from " << c.from;
        EXPECT_EQ(Bar(h, SB_VERT).nPos, c.top);
        CRect r;
        ASSERT_TRUE(tree->GetItemRect(Rows()[c.top], &r, FALSE));
        EXPECT_EQ(r.top, 0) << "the first row shown is at the top";
    }
    // The wheel: three rows a notch.
    tree->SelectSetFirstVisible(Rows()[50]);
    SetFocus(h);
    for (int delta : {-120, -120, 120})
    {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(uitest::WidgetOf(h), &wheel);
        uitest::Pump();
    }
    EXPECT_EQ(Top(), 53);
    EXPECT_EQ(Bar(h, SB_VERT).nPos, 53);
}

TEST_F(TreeFixture, SelectionAndEnsureVisibleBringItemsIntoView)
{
    // Selecting an item of a collapsed group opens it and scrolls to it.
    HTREEITEM deep = kids[15][9];
    ASSERT_TRUE(tree->SelectItem(deep));
    EXPECT_TRUE(tree->GetItemState(groups[15], TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(Bar(h, SB_VERT).nMax, 20 + 15 - 1);
    EXPECT_TRUE(InView(deep));
    EXPECT_EQ(Top(), 15 + 10 - 12 + 1) << "scrolled just far enough: the item is the last row";
    EXPECT_EQ(Bar(h, SB_VERT).nPos, Top());
    // EnsureVisible upwards puts the item first.
    ASSERT_TRUE(tree->EnsureVisible(groups[2]));
    EXPECT_EQ(Top(), 2);
    // EnsureVisible of an item already in view moves nothing.
    ASSERT_TRUE(tree->EnsureVisible(groups[5]));
    EXPECT_EQ(Top(), 2);
    // ...and of a hidden one opens its group too.
    ASSERT_TRUE(tree->EnsureVisible(kids[1][14]));
    EXPECT_TRUE(InView(kids[1][14]));
    EXPECT_EQ(Bar(h, SB_VERT).nMax, 20 + 30 - 1);
    // Collapsing the group that holds the selection selects the group.
    tree->Expand(groups[15], TVE_COLLAPSE);
    EXPECT_EQ(tree->GetSelectedItem(), groups[15]);
    EXPECT_EQ(Bar(h, SB_VERT).nMax, 20 + 15 - 1);
    // The keyboard moves the caret and the view keeps it in sight.
    SetFocus(h);
    struct Key
    {
        int qtKey;
        HTREEITEM expect;
    } keys[] = {
        {Qt::Key_Home, groups[0]}, {Qt::Key_End, groups[19]}, {Qt::Key_PageUp, nullptr},
        {Qt::Key_Up, nullptr},     {Qt::Key_Home, groups[0]}, {Qt::Key_PageDown, nullptr},
        {Qt::Key_Down, nullptr},   {Qt::Key_Down, nullptr},
    };
    for (const Key& k : keys)
    {
        HTREEITEM before = tree->GetSelectedItem();
        uitest::TypeKey(h, k.qtKey);
        uitest::Pump();
        HTREEITEM now = tree->GetSelectedItem();
        if (k.expect)
            EXPECT_EQ(now, k.expect) << k.qtKey;
        else
            EXPECT_NE(now, before) << k.qtKey;
        EXPECT_TRUE(InView(now)) << k.qtKey;
        EXPECT_EQ(Bar(h, SB_VERT).nPos, Top());
    }
    // Page Down moves by a page less one row, as far as the view goes.
    auto rows = Rows();
    tree->SelectItem(rows[0]);
    uitest::TypeKey(h, Qt::Key_PageDown);
    uitest::Pump();
    EXPECT_EQ(tree->GetSelectedItem(), rows[11]);
    EXPECT_EQ(Top(), 0);
    uitest::TypeKey(h, Qt::Key_Down);
    uitest::TypeKey(h, Qt::Key_Down);
    uitest::Pump();
    EXPECT_EQ(tree->GetSelectedItem(), rows[13]);
    EXPECT_EQ(Top(), 2);
}

TEST_F(TreeFixture, HorizontalBarFollowsTheWidestRowUnlessTurnedOff)
{
    struct Case
    {
        DWORD style;
        bool vbar, hbar;
    } cases[] = {
        {TVS_HASBUTTONS | TVS_LINESATROOT, true, true},
        {TVS_HASBUTTONS | TVS_LINESATROOT | TVS_NOHSCROLL, true, false},
        {TVS_HASBUTTONS | TVS_LINESATROOT | TVS_NOSCROLL, false, false},
    };
    for (const Case& c : cases)
    {
        Make(c.style);
        HTREEITEM wide = tree->InsertItem(std::string(80, 'W').c_str(), groups[0]);
        tree->Expand(groups[0], TVE_EXPAND);
        EXPECT_EQ(HasStyle(h, WS_VSCROLL), c.vbar) << c.style;
        EXPECT_EQ(HasStyle(h, WS_HSCROLL), c.hbar) << c.style;
        if (!c.hbar)
            continue;
        CRect label, client;
        ASSERT_TRUE(tree->GetItemRect(wide, &label, TRUE));
        tree->GetClientRect(&client);
        SCROLLINFO x = Bar(h, SB_HORZ);
        EXPECT_EQ(x.nMax, label.right - 1) << "the range is the widest label's right edge";
        EXPECT_EQ((int)x.nPage, client.Width());
        EXPECT_EQ(x.nPos, 0);
        // The lower bar takes a row off the page, and the vertical bar knows.
        EXPECT_EQ(client.Height(), 200 - 16);
        EXPECT_EQ((int)Bar(h, SB_VERT).nPage, (200 - 16) / kRowH);
        // The right arrow (the horizontal bar is y 184..200, its right arrow
        // x 168..184) scrolls the rows to the left.
        ClickWindow(h, 176, 192);
        EXPECT_EQ(Bar(h, SB_HORZ).nPos, 10);
        CRect moved;
        tree->GetItemRect(wide, &moved, TRUE);
        EXPECT_EQ(moved.left, label.left - 10);
        SendMessage(h, WM_HSCROLL, SB_RIGHT, 0);
        tree->GetItemRect(wide, &moved, TRUE);
        EXPECT_EQ(moved.right, client.right) << "scrolled to the end, the label ends at the edge";
        // Hit tests follow the scrolled rows.
        UINT flags = 0;
        EXPECT_EQ(tree->HitTest(CPoint(client.right - 5, moved.top + 2), &flags), wide);
        EXPECT_EQ(flags, (UINT)TVHT_ONITEMLABEL);
        // The wide row collapsed away: the bar goes, the rows come back.
        tree->Expand(groups[0], TVE_COLLAPSE);
        EXPECT_FALSE(HasStyle(h, WS_HSCROLL));
        CRect first;
        tree->GetItemRect(groups[0], &first, TRUE);
        EXPECT_GT(first.left, 0);
        EXPECT_EQ(Bar(h, SB_HORZ).nPos, 0);
        // A wide row added at the top level counts at once; lines at the
        // root taken away move every row an indent to the left.
        HTREEITEM top = tree->InsertItem(std::string(60, 'M').c_str());
        ASSERT_TRUE(HasStyle(h, WS_HSCROLL));
        ASSERT_TRUE(tree->GetItemRect(top, &label, TRUE));
        EXPECT_EQ(Bar(h, SB_HORZ).nMax, label.right - 1);
        SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) & ~TVS_LINESATROOT);
        EXPECT_EQ(Bar(h, SB_HORZ).nMax, label.right - 1 - (int)tree->GetIndent());
    }
}

// Splitter bars driven by queued mouse and key messages: orientation from
// the shape, drag limits, moved and stretched controls, WM_RELAYOUT (once,
// only when the bar moved), Escape, the right button and WM_QUIT.
#include <vector>

#include "controls/SplitterWndXp.h"
#include "controls/tests/DrawTest.h"

namespace
{
// Runs real drags on a splitter bar in a small dialog and checks where the windows end. A drag
// test builds a SplitDialog, binds a splitter to bar 1051, attaches neighbours, queues pointer
// moves and an ending message, and only then sends the press; the rectangles are read once the
// press returns. DialogProc adds each WM_RELAYOUT to g_relayouts, which the tests share and the
// SplitDialog constructor empties. Tests that bind a bar unsubclass it at their end, before the
// dialog is destroyed.
std::vector<LPARAM> g_relayouts;

LRESULT CALLBACK DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_RELAYOUT)
    {
        EXPECT_EQ(wp, 0u);
        g_relayouts.push_back(lp);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

RECT ChildRect(HWND dlg, HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, dlg, (LPPOINT)&r, 2);
    return r;
}

// A 300 x 300 dialog: pane 1 above the horizontal bar 1051 at y 150..155,
// pane 2 below it, and a button 3 below that.
struct SplitDialog
{
    HWND dlg;
    CWnd dialog;
    HWND paneA, paneB, button, bar;
    SplitDialog()
    {
        // The class name can be registered once per process, while a new dialog is built for each
        // case.
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = DialogProc;
            wc.lpszClassName = "SplitTestDialog";
            RegisterClass(&wc);
            registered = true;
        }
        g_relayouts.clear();
        // A popup without border or caption has a 300 x 300 client area, which the drag limits
        // count on.
        dlg = CreateWindowEx(0, "SplitTestDialog", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300,
                             nullptr, nullptr, nullptr, nullptr);
        dialog.Attach(dlg);
        paneA = Child(1, 0, 0, 300, 150);
        bar = Child(1051, 0, 150, 300, 5);
        paneB = Child(2, 0, 155, 300, 120);
        button = Child(3, 10, 280, 50, 15);
    }
    ~SplitDialog()
    {
        dialog.Detach();
        DestroyWindow(dlg);
    }
    HWND Child(int id, int x, int y, int w, int h)
    {
        return CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, x, y, w, h, dlg,
                              (HMENU)(INT_PTR)id, nullptr, nullptr);
    }
};

void Move(HWND bar, int x, int y)
{
    // Negative y values fit in the 16-bit half as two's complement: -28 travels as 0xFFE4 and must
    // be read back as signed.
    PostMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}
void Press(HWND bar, int x, int y)
{
    // Sent, not posted, so it runs the drag over the messages already queued and returns when that
    // ends; queue the ending message first.
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

TEST(SplitterWndXp, OrientationFromTheControlsShape)
{
    struct Case
    {
        int w, h;
        DWORD given, expect;
    };
    // Wider than high gives 1, otherwise 2, so the 20 x 20 square counts as 2; a nonzero given
    // value wins over the shape, as in the last case.
    const Case cases[] = {{200, 5, 0, 1}, {5, 200, 0, 2}, {20, 20, 0, 2}, {200, 5, 2, 2}};
    for (const Case& k : cases)
    {
        SplitDialog d;
        SetWindowPos(d.bar, nullptr, 0, 150, k.w, k.h, SWP_NOZORDER);
        CSplitterWndXp s;
        ASSERT_EQ(s.BindWithControl(&d.dialog, 1051, k.given), 1);
        EXPECT_EQ(s.GetOrientation(), k.expect) << k.w << "x" << k.h;
        // Without SS_NOTIFY a static control lets mouse messages pass through to its parent.
        EXPECT_TRUE(GetWindowLong(d.bar, GWL_STYLE) & SS_NOTIFY);
        s.UnsubclassWindow();
    }
    SplitDialog d;
    CSplitterWndXp s;
    EXPECT_EQ(s.BindWithControl(nullptr, 1051, 0), 0);
    EXPECT_EQ(s.BindWithControl(&d.dialog, 999, 0), 0);
    EXPECT_EQ(s.SetAttachItem((CWnd*)nullptr, 1, 100), 0);
}

struct DragCase
{
    const char* what;
    std::vector<int> moves; // pointer y in bar client coordinates, pressed at y 2
    UINT end;               // WM_LBUTTONUP, WM_RBUTTONDOWN or WM_KEYDOWN (Escape)
    int barTop;             // where the bar ends
    int relayouts;
};

TEST(SplitterWndXp, DragsWithinTheStretchLimitsAndRelaysOnlyWhenMoved)
{
    // Bar top range: pane 1 (150 high, minimum 100) allows 100; pane 2 (120
    // high, minimum 100) allows 175; the moved button (bottom 295 of 300) 160.
    const DragCase cases[] = {
        {"up 30", {-28}, WM_LBUTTONUP, 120, 1},
        {"up past the 100-pixel minimum", {-60, -98}, WM_LBUTTONUP, 100, 1},
        {"down until the moved button meets the dialog's bottom", {200}, WM_LBUTTONUP, 160, 1},
        {"back where it began", {-20, 2}, WM_LBUTTONUP, 150, 0},
        {"Escape keeps the last shown position", {12}, WM_KEYDOWN, 160, 1},
        {"right button ends like a release", {-8}, WM_RBUTTONDOWN, 140, 1},
        {"no move at all", {}, WM_LBUTTONUP, 150, 0},
    };
    for (const DragCase& k : cases)
    {
        SplitDialog d;
        CSplitterWndXp s;
        ASSERT_EQ(s.BindWithControl(&d.dialog, 1051, 0), 1);
        // Panes 1 and 2 stretch, each keeping its far edge fixed, while button 3 only shifts.
        ASSERT_EQ(s.SetAttachItem(1, TRUE, 100), 1);
        ASSERT_EQ(s.SetAttachItem(2, TRUE, 100), 1);
        ASSERT_EQ(s.SetAttachItem(3, FALSE, 0), 1);
        for (int y : k.moves)
            Move(d.bar, 10, y);
        if (k.end == WM_KEYDOWN)
        {
            PostMessage(d.bar, WM_KEYDOWN, 'A', 0); // swallowed
            PostMessage(d.bar, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        else
            PostMessage(d.bar, k.end, 0, MAKELPARAM(10, 2));
        // Travel is counted from this y of 2, so a last move to -28 gives 150 - 30 = 120. The
        // queued release carries y 2 as well, yet the bar stays at 120: only the moves place it.
        Press(d.bar, 10, 2);
        RECT bar = ChildRect(d.dlg, d.bar), a = ChildRect(d.dlg, d.paneA),
             b = ChildRect(d.dlg, d.paneB);
        RECT btn = ChildRect(d.dlg, d.button);
        // With the bar at 120, delta is -30: pane 1 ends at 120, pane 2 starts at 125 and the
        // button at 250.
        int delta = k.barTop - 150;
        EXPECT_EQ(bar.top, k.barTop) << k.what;
        EXPECT_EQ(bar.bottom - bar.top, 5) << k.what;
        EXPECT_EQ(a.bottom, 150 + delta) << k.what << ": stretched above";
        EXPECT_EQ(b.top, 155 + delta) << k.what << ": stretched below";
        EXPECT_EQ(b.bottom, 275) << k.what;
        EXPECT_EQ(btn.top, 280 + delta) << k.what << ": moved with the bar";
        EXPECT_EQ((int)g_relayouts.size(), k.relayouts) << k.what;
        if (!g_relayouts.empty())
        {
            EXPECT_EQ(g_relayouts[0], 1051) << k.what;
        }
        EXPECT_EQ(GetCapture(), nullptr) << k.what;
        s.UnsubclassWindow();
    }
}

TEST(SplitterWndXp, QuitDuringADragEndsItAndIsPostedAgain)
{
    SplitDialog d;
    CSplitterWndXp s;
    ASSERT_EQ(s.BindWithControl(&d.dialog, 1051, 0), 1);
    s.SetAttachItem(1, TRUE, 100);
    Move(d.bar, 10, -18);
    PostQuitMessage(7);
    // The drag's own loop takes WM_QUIT off the queue; unless it is posted again, the program's
    // main loop would never see it. The move is still handled first: 150 - 20 = 130.
    Press(d.bar, 10, 2);
    EXPECT_EQ(ChildRect(d.dlg, d.bar).top, 130);
    MSG msg;
    // Removing the message also keeps it from reaching the next test.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(GetCapture(), nullptr);
    s.UnsubclassWindow();
}

TEST(SplitterWndXp, VerticalBarPushesMovedControlsToTheDialogEdge)
{
    SplitDialog d;
    // Reshaped before binding, since the orientation is taken from the size at that moment.
    SetWindowPos(d.bar, nullptr, 100, 0, 5, 300, SWP_NOZORDER);
    SetWindowPos(d.paneA, nullptr, 0, 0, 100, 300, SWP_NOZORDER);
    SetWindowPos(d.paneB, nullptr, 105, 0, 150, 300, SWP_NOZORDER); // right edge 255: 45 to spare
    CSplitterWndXp s;
    ASSERT_EQ(s.BindWithControl(&d.dialog, 1051, 0), 1);
    ASSERT_EQ(s.GetOrientation(), 2u);
    s.SetAttachItem(1, TRUE, 40);
    s.SetAttachItem(2, FALSE, 0);
    // Asks for 100 + 298 = 398, past the limit of 300, so pane 2 shifts by 200, from 105 to 305.
    Move(d.bar, 300, 10);
    PostMessage(d.bar, WM_LBUTTONUP, 0, 0);
    Press(d.bar, 2, 10);
    // high = bar right + (dialog right - pane left) = 105 + 195: clamped far right.
    RECT bar = ChildRect(d.dlg, d.bar);
    EXPECT_EQ(bar.left, 300);
    EXPECT_EQ(ChildRect(d.dlg, d.paneB).left, 305);
    EXPECT_EQ(ChildRect(d.dlg, d.paneA).right, 300);
    s.UnsubclassWindow();
}

TEST(FlexSplitterWnd, MaximumSizeOfAStretchedControl)
{
    SplitDialog d;
    CFlexSplitterWnd s;
    ASSERT_EQ(s.BindWithControl(&d.dialog, 1051, 0), 1);
    ASSERT_EQ(s.SetAttachItem(1, TRUE, 100, 180), 1); // 150 high: at most 30 more
    Move(d.bar, 10, 100);
    PostMessage(d.bar, WM_LBUTTONUP, 0, 0);
    Press(d.bar, 10, 2);
    EXPECT_EQ(ChildRect(d.dlg, d.bar).top, 180);
    EXPECT_EQ(ChildRect(d.dlg, d.paneA).bottom, 180);
    s.UnsubclassWindow();
}

struct ColourBar : CSplitterWndXp
{
    HBRUSH Brush() const { return m_hBrush; }
};

TEST(SplitterWndXp, DetachAllDropsTheColourToo)
{
    // No window is bound here: the brush exists from SetBkColor on and must be gone after
    // DetachAll.
    ColourBar s;
    s.SetBkColor(RGB(1, 2, 3));
    EXPECT_NE(s.Brush(), nullptr);
    s.DetachAll();
    EXPECT_EQ(s.Brush(), nullptr);
}
} // namespace

// The non-client area driven by real input: window scroll bars (clicks,
// auto-repeat on the test clock, thumb drags, showing and hiding with the
// client area following), the list view's bars over a thousand rows, border
// sizing and caption moves, the caption's buttons and the system menu
// (maximize, restore, minimize by click, double click and Alt+Space, with
// the placement they leave), the menu bar by mouse and keyboard, window
// regions and mouse hovering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
struct Msg
{
    HWND h;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    int trackPos; // GetScrollInfo's nTrackPos during WM_*SCROLL
};
std::vector<Msg>* g_log = nullptr;
// Runs for every message the test window gets, before the default handling;
// true means handled.
std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> g_hook;

bool Logged(UINT m)
{
    switch (m)
    {
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_SIZE:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
    case WM_SIZING:
    case WM_MOVING:
    case WM_GETMINMAXINFO:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
    case WM_MOUSEHOVER:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_SYSCOMMAND:
        return true;
    }
    return false;
}

LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (g_log && Logged(m))
    {
        int track = 0;
        if (m == WM_VSCROLL || m == WM_HSCROLL)
        {
            SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(h, m == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
            track = si.nTrackPos;
        }
        g_log->push_back(Msg{h, m, wp, lp, track});
    }
    LRESULT r = 0;
    if (g_hook && g_hook(h, m, wp, lp, &r))
        return r;
    return DefWindowProc(h, m, wp, lp);
}

void Register()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASS wc{};
    wc.lpfnWndProc = &TestProc;
    wc.lpszClassName = "NcTest";
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    ASSERT_NE(RegisterClass(&wc), 0);
}

struct Fixture : ::testing::Test
{
    std::vector<Msg> log;
    void SetUp() override
    {
        Register();
        g_log = &log;
        uitest::ClearAnswers();
        uitest::ClearShown();
    }
    void TearDown() override
    {
        g_log = nullptr;
        g_hook = nullptr;
        SetTickCountSource(nullptr);
        uitest::ClearAnswers();
    }
    std::vector<Msg> Only(UINT m) const
    {
        std::vector<Msg> out;
        for (auto& x : log)
            if (x.msg == m)
                out.push_back(x);
        return out;
    }
    std::vector<int> Codes(UINT m) const
    {
        std::vector<int> out;
        for (auto& x : Only(m))
            out.push_back(LOWORD(x.wp));
        return out;
    }
};

// A Qt mouse event at a point in window coordinates (frame included).
void SendMouse(HWND h, QEvent::Type type, int wx, int wy,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* w = uitest::WidgetOf(h);
    ASSERT_NE(w, nullptr);
    RECT wr;
    GetWindowRect(h, &wr);
    QPoint global(wr.left + wx, wr.top + wy);
    QPoint local = w->mapFromGlobal(global);
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    if (type == QEvent::MouseMove && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        held = Qt::NoButton;
    QMouseEvent e(type, QPointF(local), QPointF(global), button, held, mods);
    QApplication::sendEvent(w, &e);
}
// A release at a screen point, wherever the window has moved meanwhile.
void ReleaseAt(HWND h, POINT screen)
{
    QWidget* w = uitest::WidgetOf(h);
    QPoint global(screen.x, screen.y);
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(w->mapFromGlobal(global)), QPointF(global),
                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void ClickWindow(HWND h, int wx, int wy)
{
    SendMouse(h, QEvent::MouseButtonPress, wx, wy);
    SendMouse(h, QEvent::MouseButtonRelease, wx, wy);
    uitest::Pump();
}

// A test clock that moves on by itself: every reading is 5 ms later, so a
// modal loop sees its timers come due without the test sleeping.
DWORD g_clock = 100000;
DWORD RunningClock()
{
    return g_clock += 5;
}
DWORD g_still = 100000;
DWORD StillClock()
{
    return g_still;
}

HWND MakeTop(DWORD style, int x, int y, int cx, int cy, const char* text = "nc")
{
    HWND h =
        CreateWindowEx(0, "NcTest", text, style, x, y, cx, cy, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(IsWindow(h));
    ShowWindow(h, SW_SHOW);
    uitest::Pump();
    return h;
}

void SetBar(HWND h, int bar, int lo, int hi, UINT page, int pos, UINT extra = 0)
{
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | extra, lo, hi, page, pos, 0};
    SetScrollInfo(h, bar, &si, TRUE);
}

// The application side of a scroll bar: moves the position as asked.
bool FollowScroll(HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r)
{
    if (m != WM_VSCROLL && m != WM_HSCROLL)
        return false;
    int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(h, bar, &si);
    int pos = si.nPos;
    switch (LOWORD(wp))
    {
    case SB_LINEUP:
        --pos;
        break;
    case SB_LINEDOWN:
        ++pos;
        break;
    case SB_PAGEUP:
        pos -= (int)si.nPage;
        break;
    case SB_PAGEDOWN:
        pos += (int)si.nPage;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = si.nTrackPos;
        break;
    }
    SetScrollPos(h, bar, pos, TRUE);
    *r = 0;
    return true;
}
} // namespace

// A 200 x 200 pop-up with both bars: the vertical bar is x 184..200, y 0..184
// (arrows 16 high, track 16..168), the horizontal one y 184..200.
TEST_F(Fixture, ScrollBarClicksSendTheirCodes)
{
    g_hook = &FollowScroll;
    HWND h = MakeTop(WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 200);
    RECT cr;
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, 184);
    EXPECT_EQ(cr.bottom, 184);
    struct Case
    {
        int bar, startPos, x, y;
        std::vector<int> codes;
        int endPos;
    } cases[] = {
        {SB_VERT, 0, 192, 8, {SB_LINEUP, SB_ENDSCROLL}, 0},
        {SB_VERT, 0, 192, 176, {SB_LINEDOWN, SB_ENDSCROLL}, 1},
        {SB_VERT, 0, 192, 120, {SB_PAGEDOWN, SB_ENDSCROLL}, 10},
        {SB_VERT, 50, 192, 40, {SB_PAGEUP, SB_ENDSCROLL}, 40},
        {SB_VERT, 90, 192, 176, {SB_LINEDOWN, SB_ENDSCROLL}, 90}, // at the end already
        {SB_HORZ, 5, 8, 192, {SB_LINELEFT, SB_ENDSCROLL}, 4},
        {SB_HORZ, 5, 176, 192, {SB_LINERIGHT, SB_ENDSCROLL}, 6},
        {SB_HORZ, 0, 120, 192, {SB_PAGERIGHT, SB_ENDSCROLL}, 10},
        {SB_VERT, 0, 192, 192, {}, 0}, // the corner between the bars
    };
    for (const Case& c : cases)
    {
        SetBar(h, SB_VERT, 0, 99, 10, c.bar == SB_VERT ? c.startPos : 0);
        SetBar(h, SB_HORZ, 0, 99, 10, c.bar == SB_HORZ ? c.startPos : 0);
        log.clear();
        ClickWindow(h, c.x, c.y);
        EXPECT_EQ(Codes(c.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL), c.codes) << c.x << "," << c.y;
        EXPECT_TRUE(Only(c.bar == SB_VERT ? WM_HSCROLL : WM_VSCROLL).empty());
        for (auto& m : Only(WM_VSCROLL))
            EXPECT_EQ(m.lp, 0) << "a window's own bar sends no control handle";
        EXPECT_EQ(GetScrollPos(h, c.bar), c.endPos) << c.x << "," << c.y;
        EXPECT_EQ(GetCapture(), nullptr);
    }
    DestroyWindow(h);
}

TEST_F(Fixture, HeldArrowRepeatsOnTheClockAndStopsOnRelease)
{
    SetTickCountSource(&RunningClock);
    HWND h = MakeTop(WS_POPUP | WS_VSCROLL, 0, 0, 200, 200);
    SetBar(h, SB_VERT, 0, 999, 10, 0);
    int seen = 0;
    g_hook = [&](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT* r)
    {
        if (m == WM_VSCROLL && LOWORD(wp) == SB_LINEDOWN && ++seen == 6)
            SendMouse(w, QEvent::MouseButtonRelease, 192, 192);
        return FollowScroll(w, m, wp, lp, r);
    };
    SendMouse(h, QEvent::MouseButtonPress, 192, 192); // the down arrow, 184..200
    uitest::Pump();
    std::vector<int> expect(6, SB_LINEDOWN);
    expect.push_back(SB_ENDSCROLL);
    EXPECT_EQ(Codes(WM_VSCROLL), expect);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 6);
    EXPECT_EQ(GetCapture(), nullptr);
    // The repeat timer is gone with the tracking: nothing more comes.
    log.clear();
    g_clock += 10000;
    uitest::Pump();
    EXPECT_TRUE(Only(WM_VSCROLL).empty());
    DestroyWindow(h);
}

TEST_F(Fixture, HeldPageAreaRepeatsUntilTheThumbReachesTheCursor)
{
    SetTickCountSource(&RunningClock);
    HWND h = MakeTop(WS_POPUP | WS_VSCROLL, 0, 0, 200, 200);
    // The track is 16..184, 168 pixels; range 0..99 with a page of 10 gives
    // a 16-pixel thumb over 90 positions.
    SetBar(h, SB_VERT, 0, 99, 10, 0);
    g_hook = &FollowScroll;
    // Something must end the hold: a thread timer releases the button later.
    static HWND s_h;
    s_h = h;
    UINT_PTR t = SetTimer(nullptr, 0, 1000,
                          [](HWND, UINT, UINT_PTR id, DWORD)
                          {
                              KillTimer(nullptr, id);
                              SendMouse(s_h, QEvent::MouseButtonRelease, 192, 60);
                          });
    ASSERT_NE(t, 0u);
    SendMouse(h, QEvent::MouseButtonPress, 192, 60);
    uitest::Pump();
    // pos 0 -> 10 (thumb 32..48), -> 20 (thumb 49..65, under the cursor): stop.
    std::vector<int> expect{SB_PAGEDOWN, SB_PAGEDOWN, SB_ENDSCROLL};
    EXPECT_EQ(Codes(WM_VSCROLL), expect);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 20);
    DestroyWindow(h);
}

TEST_F(Fixture, ThumbDragTracksThenSetsThePosition)
{
    SetTickCountSource(&StillClock);
    HWND h = MakeTop(WS_POPUP | WS_VSCROLL, 0, 0, 200, 200);
    SetBar(h, SB_VERT, 0, 99, 10, 0);
    // The application follows only the final position, as many do.
    g_hook = [](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT* r)
    {
        if (m == WM_VSCROLL && LOWORD(wp) == SB_THUMBTRACK)
            return *r = 0, true;
        return FollowScroll(w, m, wp, lp, r);
    };
    SendMouse(h, QEvent::MouseButtonPress, 192, 20); // thumb 16..31
    SendMouse(h, QEvent::MouseMove, 192, 400);       // far past the end: the last position
    SendMouse(h, QEvent::MouseMove, 190, 20 + 68);   // 68 of the 152 pixels the thumb can move
    SendMouse(h, QEvent::MouseMove, 192, 20 + 68);   // no change: no message
    SendMouse(h, QEvent::MouseMove, 184 - 8 * 16, 20 + 68); // 8 bar widths aside: still follows
    SendMouse(h, QEvent::MouseButtonRelease, 192, 20 + 68);
    uitest::Pump();
    auto v = Only(WM_VSCROLL);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(LOWORD(v[0].wp), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(v[0].wp), 90);
    EXPECT_EQ(v[0].trackPos, 90);
    EXPECT_EQ(LOWORD(v[1].wp), SB_THUMBTRACK);
    EXPECT_EQ(v[1].trackPos, 40); // 68 * 90 / 152, rounded
    EXPECT_EQ((int)HIWORD(v[1].wp), v[1].trackPos);
    EXPECT_EQ(LOWORD(v[2].wp), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(v[2].wp), 40);
    EXPECT_EQ(LOWORD(v[3].wp), SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 40);
    SCROLLINFO si{sizeof(si), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(h, SB_VERT, &si);
    EXPECT_EQ(si.nTrackPos, si.nPos) << "no drag: the track position is the position";
    // Dragged far aside, the thumb goes back; released there, it stays.
    log.clear();
    int thumbTop = 16 + 152 * 40 / 90;
    SendMouse(h, QEvent::MouseButtonPress, 192, thumbTop + 2);
    SendMouse(h, QEvent::MouseMove, 192, thumbTop + 2 + 76); // 45 further
    SendMouse(h, QEvent::MouseMove, 183 - 8 * 16 - 1, thumbTop + 2 + 76);
    SendMouse(h, QEvent::MouseMove, 192, thumbTop + 2 + 76); // back: follows again
    SendMouse(h, QEvent::MouseMove, 183 - 8 * 16 - 1, thumbTop + 2 + 76);
    SendMouse(h, QEvent::MouseButtonRelease, 183 - 8 * 16 - 1, thumbTop + 2 + 76);
    uitest::Pump();
    std::vector<int> tracks;
    for (auto& m : Only(WM_VSCROLL))
        tracks.push_back(LOWORD(m.wp) == SB_ENDSCROLL ? -1 : (int)HIWORD(m.wp));
    EXPECT_EQ(tracks, (std::vector<int>{85, 40, 85, 40, 40, -1}));
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 40);
    DestroyWindow(h);
}

TEST_F(Fixture, RangeShowsAndHidesTheBarAndTheClientAreaFollows)
{
    HWND parent = MakeTop(WS_POPUP, 0, 0, 300, 300);
    HWND h = CreateWindowEx(0, "NcTest", "kid", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 202, 102,
                            parent, (HMENU)5, nullptr, nullptr);
    RECT cr;
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, 200);
    log.clear();
    SetBar(h, SB_VERT, 0, 99, 10, 0);
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, 184);
    auto sizes = Only(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(LOWORD(sizes.back().lp), 184);
    // Nothing left to scroll: the bar goes and the client area grows back.
    SetBar(h, SB_VERT, 0, 9, 10, 0);
    EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, 200);
    // With SIF_DISABLENOSCROLL it stays, greyed: its arrows send nothing.
    SetBar(h, SB_VERT, 0, 99, 10, 0);
    SetBar(h, SB_VERT, 0, 9, 10, 0, SIF_DISABLENOSCROLL);
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    log.clear();
    ClickWindow(h, 1 + 192, 1 + 92);
    EXPECT_TRUE(Only(WM_VSCROLL).empty());
    // Scrollable again: enabled again.
    SetBar(h, SB_VERT, 0, 99, 10, 0);
    log.clear();
    ClickWindow(h, 1 + 192, 1 + 92);
    EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
    // EnableScrollBar greys one arrow.
    EXPECT_TRUE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_DOWN));
    log.clear();
    ClickWindow(h, 1 + 192, 1 + 92);
    ClickWindow(h, 1 + 192, 1 + 4);
    EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<int>{SB_LINEUP, SB_ENDSCROLL}));
    EnableScrollBar(h, SB_VERT, ESB_ENABLE_BOTH);
    // SetScrollRange with an empty range hides it; ShowScrollBar shows both.
    SetScrollRange(h, SB_VERT, 0, 0, TRUE);
    EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    ShowScrollBar(h, SB_BOTH, TRUE);
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, 184);
    EXPECT_EQ(cr.bottom, 84);
    DestroyWindow(parent);
}

TEST_F(Fixture, ScrollBarPaintsArrowsTrackAndThumb)
{
    HWND h = MakeTop(WS_POPUP | WS_VSCROLL, 0, 0, 100, 200);
    SetBar(h, SB_VERT, 0, 99, 50, 0);
    QImage img = uitest::RenderWindow(h);
    auto px = [&](int x, int y) { return img.pixelColor(x, y).rgb() & 0xFFFFFF; };
    const QRgb face = qRgb(212, 208, 200) & 0xFFFFFF, black = 0, white = 0xFFFFFF;
    // Up arrow 84..100 x 0..16: raised (white top-left line), black glyph in the middle.
    EXPECT_EQ(px(85, 1), white);
    EXPECT_EQ(px(91, 7), black);
    EXPECT_EQ(px(86, 12), face);
    // The thumb is half the track (page 50 of 100) from its top: face inside.
    EXPECT_EQ(px(92, 60), face);
    // Below the thumb: the checkered track.
    QRgb a = px(92, 150), b = px(93, 150);
    EXPECT_NE(a, b);
    EXPECT_TRUE((a == white && b == face) || (a == face && b == white));
    // Disabled: no thumb, grey glyph.
    EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH);
    img = uitest::RenderWindow(h);
    EXPECT_NE(px(92, 60), px(93, 60)) << "the track where the thumb was";
    EXPECT_NE(px(91, 7), black);
    DestroyWindow(h);
}

TEST_F(Fixture, ListViewBarsFollowAThousandRows)
{
    HWND parent = MakeTop(WS_POPUP, 0, 0, 400, 300);
    HWND lv = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA,
                             0, 0, 300, 200, parent, (HMENU)10, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(lv));
    LVCOLUMN col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.cx = 100;
    col.pszText = (LPSTR) "c";
    for (int i = 0; i < 2; ++i)
        SendMessage(lv, LVM_INSERTCOLUMN, i, (LPARAM)&col);
    EXPECT_FALSE(GetWindowLong(lv, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL))
        << "nothing to scroll yet";
    SendMessage(lv, LVM_SETITEMCOUNT, 1000, 0);
    ASSERT_TRUE(GetWindowLong(lv, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLong(lv, GWL_STYLE) & WS_HSCROLL);
    int per = (int)SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0);
    ASSERT_GT(per, 3);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(lv, SB_VERT, &si);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 999);
    EXPECT_EQ((int)si.nPage, per);
    EXPECT_EQ(si.nPos, 0);
    auto top = [&] { return (int)SendMessage(lv, LVM_GETTOPINDEX, 0, 0); };
    // The bar is x 284..300 of the 300 x 200 list.
    ClickWindow(lv, 292, 192); // down arrow
    EXPECT_EQ(top(), 1);
    EXPECT_EQ(GetScrollPos(lv, SB_VERT), 1);
    ClickWindow(lv, 292, 150); // below the thumb
    EXPECT_EQ(top(), 1 + per);
    ClickWindow(lv, 292, 4); // up arrow
    EXPECT_EQ(top(), per);
    // A quick second click (a double click for the list's class) scrolls again.
    ClickWindow(lv, 292, 4);
    ClickWindow(lv, 292, 4);
    EXPECT_EQ(top(), per - 2);
    // Dragging the thumb all the way down shows the last page, live.
    GetScrollInfo(lv, SB_VERT, &si);
    SetTickCountSource(&StillClock);
    RECT wr;
    GetWindowRect(lv, &wr);
    int thumbY = 16 + (168 - 16 - std::max(8, 168 * per / 1000)) * si.nPos / (1000 - per) + 2;
    SendMouse(lv, QEvent::MouseButtonPress, 292, thumbY);
    SendMouse(lv, QEvent::MouseMove, 292, 190);
    EXPECT_EQ(top(), per - 2) << "nothing moves before the loop runs";
    ReleaseAt(lv, POINT{wr.left + 292, wr.top + 190});
    uitest::Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(top(), 1000 - per);
    // The wheel still scrolls, and the bar follows it.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    SetFocus(lv);
    QApplication::sendEvent(uitest::WidgetOf(lv), &wheel);
    uitest::Pump();
    EXPECT_EQ(top(), 1000 - per - 3);
    EXPECT_EQ(GetScrollPos(lv, SB_VERT), 1000 - per - 3);
    // Wider columns than the client: the horizontal bar comes, in pixels.
    col.cx = 250;
    SendMessage(lv, LVM_INSERTCOLUMN, 2, (LPARAM)&col);
    ASSERT_TRUE(GetWindowLong(lv, GWL_STYLE) & WS_HSCROLL);
    GetScrollInfo(lv, SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 449);
    EXPECT_EQ((int)si.nPage, 284);
    // The lower bar takes rows off the page, and the vertical bar knows.
    SCROLLINFO sv{sizeof(sv), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(lv, SB_VERT, &sv);
    EXPECT_EQ((int)sv.nPage, (int)SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    ClickWindow(lv, 276, 192); // right arrow
    EXPECT_GT(GetScrollPos(lv, SB_HORZ), 0);
    // Fewer rows than a page: the vertical bar goes.
    SendMessage(lv, LVM_SETITEMCOUNT, 2, 0);
    EXPECT_FALSE(GetWindowLong(lv, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(top(), 0);
    DestroyWindow(parent);
}

TEST_F(Fixture, ThickFrameHitTests)
{
    HWND h = MakeTop(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
    struct Case
    {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {1, 100, HTLEFT},        {298, 100, HTRIGHT},       {150, 1, HTTOP},
        {150, 198, HTBOTTOM},    {1, 1, HTTOPLEFT},         {298, 2, HTTOPRIGHT},
        {2, 198, HTBOTTOMLEFT},  {298, 198, HTBOTTOMRIGHT}, {1, 12, HTTOPLEFT},
        {12, 198, HTBOTTOMLEFT}, {1, 40, HTLEFT},           {150, 12, HTCAPTION},
        {290, 12, HTCLOSE},      {150, 100, HTCLIENT},      {-1, 100, HTNOWHERE},
        {300, 100, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + c.x, 100 + c.y)), c.hit)
            << c.x << "," << c.y;
    DestroyWindow(h);
}

// The caption's buttons of a 300 x 200 window at the classic sizes: close
// at x 280..294, maximize 264..278, minimize 250..264, all y 6..20.
TEST_F(Fixture, CaptionButtonsMaximizeRestoreAndMinimize)
{
    SetTickCountSource(&StillClock);
    HWND h = MakeTop(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
    struct Hit
    {
        int x, y;
        LRESULT hit;
    } hits[] = {{271, 12, HTMAXBUTTON}, {257, 12, HTMINBUTTON}, {287, 12, HTCLOSE}, {245, 12, HTCAPTION}};
    for (const Hit& c : hits)
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + c.x, 100 + c.y)), c.hit) << c.x;
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const RECT normal{100, 100, 400, 300};
    auto rect = [&] {
        RECT r;
        GetWindowRect(h, &r);
        return r;
    };
    auto same = [](const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; };
    auto placement = [&] {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        GetWindowPlacement(h, &p);
        return p;
    };
    // The maximize button's glyph: a window outline, whose top-left corner
    // the restore glyph leaves empty.
    auto glyphCorner = [&] {
        RECT r = rect();
        QImage img = uitest::RenderWindow(h);
        return img.pixel((r.right - r.left) - 36 + 3, 6 + 2) & 0xFFFFFF;
    };
    EXPECT_EQ(glyphCorner(), 0x000000u);

    ClickWindow(h, 271, 12);
    EXPECT_TRUE(IsZoomed(h));
    EXPECT_TRUE(same(rect(), work));
    EXPECT_EQ(Codes(WM_SYSCOMMAND), std::vector<int>{SC_MAXIMIZE});
    EXPECT_EQ(Only(WM_SIZE).back().wp, (WPARAM)SIZE_MAXIMIZED);
    WINDOWPLACEMENT p = placement();
    EXPECT_EQ(p.showCmd, (UINT)SW_SHOWMAXIMIZED);
    EXPECT_TRUE(same(p.rcNormalPosition, normal));
    EXPECT_EQ(glyphCorner(), 0xD4D0C8u) << "the button shows restore";

    // A double click on the caption restores, another maximizes again.
    log.clear();
    g_still += 1000;
    ClickWindow(h, 150, 12);
    ClickWindow(h, 150, 12);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_TRUE(same(rect(), normal));
    EXPECT_EQ(Codes(WM_SYSCOMMAND), std::vector<int>{SC_RESTORE});
    g_still += 1000;
    ClickWindow(h, 150, 12);
    ClickWindow(h, 150, 12);
    EXPECT_TRUE(IsZoomed(h));
    // The same button restores.
    g_still += 1000;
    ClickWindow(h, (work.right - work.left) - 36 + 7, 12);
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_TRUE(same(rect(), normal));

    // Minimize, and the placement it leaves.
    log.clear();
    g_still += 1000;
    ClickWindow(h, 257, 12);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_EQ(Codes(WM_SYSCOMMAND), std::vector<int>{SC_MINIMIZE});
    EXPECT_EQ(Only(WM_SIZE).back().wp, (WPARAM)SIZE_MINIMIZED);
    EXPECT_EQ(placement().showCmd, (UINT)SW_SHOWMINIMIZED);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    EXPECT_TRUE(same(rect(), normal));

    // A placement given maximized keeps its normal rectangle for the restore.
    p = placement();
    p.showCmd = SW_SHOWMAXIMIZED;
    p.rcNormalPosition = RECT{50, 60, 330, 260};
    ASSERT_TRUE(SetWindowPlacement(h, &p));
    EXPECT_TRUE(IsZoomed(h));
    EXPECT_TRUE(same(rect(), work));
    g_still += 1000;
    ClickWindow(h, (work.right - work.left) - 36 + 7, 12);
    EXPECT_TRUE(same(rect(), (RECT{50, 60, 330, 260})));
    DestroyWindow(h);
}

TEST_F(Fixture, ABoxTheWindowLacksIsGreyAndDoesNothing)
{
    SetTickCountSource(&StillClock);
    struct Case
    {
        DWORD style;
        bool buttons;  // minimize and maximize shown
        bool maximizes; // by its button and by a double click on the caption
        bool minimizes;
    } cases[] = {
        {WS_OVERLAPPEDWINDOW & ~(DWORD)WS_MAXIMIZEBOX, true, false, true},
        {WS_OVERLAPPEDWINDOW & ~(DWORD)WS_MINIMIZEBOX, true, true, false},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU, false, false, false},
    };
    for (const Case& c : cases)
    {
        HWND h = MakeTop(c.style, 100, 100, 300, 200);
        // The caption in window coordinates: it ends where the client area
        // begins and runs to the client's right edge (no menu, no edge).
        RECT client;
        GetClientRect(h, &client);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        int captionTop = origin.y - 100 - 19, right = origin.x - 100 + client.right;
        int y0 = captionTop + 2, y = captionTop + 8;
        int maxLeft = right - 32, minLeft = right - 46;
        int maxX = maxLeft + 7, minX = minLeft + 7;
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + maxX, 100 + y)),
                  c.buttons ? HTMAXBUTTON : HTCAPTION) << c.style;
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + minX, 100 + y)),
                  c.buttons ? HTMINBUTTON : HTCAPTION) << c.style;
        if (c.buttons)
        {
            // A grey glyph has a white shadow one pixel down and right.
            QImage img = uitest::RenderWindow(h);
            QRgb shadow = c.maximizes ? img.pixel(minLeft + 10, y0 + 10) : img.pixel(maxLeft + 4, y0 + 11);
            EXPECT_EQ(shadow & 0xFFFFFF, 0xFFFFFFu) << c.style;
            QRgb enabled = c.maximizes ? img.pixel(maxLeft + 4, y0 + 11) : img.pixel(minLeft + 10, y0 + 10);
            EXPECT_NE(enabled & 0xFFFFFF, 0xFFFFFFu) << c.style;
        }
        g_still += 1000;
        ClickWindow(h, maxX, y);
        EXPECT_EQ(IsZoomed(h) != FALSE, c.maximizes) << c.style;
        ShowWindow(h, SW_RESTORE);
        g_still += 1000;
        ClickWindow(h, 150, y);
        ClickWindow(h, 150, y);
        EXPECT_EQ(IsZoomed(h) != FALSE, c.maximizes) << c.style;
        ShowWindow(h, SW_RESTORE);
        g_still += 1000;
        ClickWindow(h, minX, y);
        EXPECT_EQ(IsIconic(h) != FALSE, c.minimizes) << c.style;
        DestroyWindow(h);
    }
}

TEST_F(Fixture, AltSpaceOpensTheSystemMenuAsTheWindowStands)
{
    HWND h = MakeTop(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
    // What the system menu allows each time it opens.
    struct Seen
    {
        bool restore, move, size, minimize, maximize;
    };
    std::vector<Seen> seen;
    g_hook = [&](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
        if (m == WM_INITMENUPOPUP && HIWORD(lp))
        {
            HMENU menu = (HMENU)wp;
            auto on = [&](UINT id) { return !(GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); };
            EXPECT_EQ(menu, GetSystemMenu(w, FALSE));
            seen.push_back({on(SC_RESTORE), on(SC_MOVE), on(SC_SIZE), on(SC_MINIMIZE), on(SC_MAXIMIZE)});
        }
        return false;
    };
    auto altSpace = [&](int answer) {
        uitest::PushAnswer(answer);
        SetFocus(h);
        uitest::TypeKey(h, Qt::Key_Space, Qt::AltModifier, " ");
        uitest::Pump();
    };
    altSpace(SC_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(h));
    ASSERT_FALSE(uitest::Shown().empty());
    EXPECT_EQ(uitest::Shown().back().kind, "SystemMenu");
    EXPECT_EQ(uitest::Shown().back().text,
              "还原(&R)\n移动(&M)\n大小(&S)\n最小化(&N)\n最大化(&X)\n-\n关闭(&C)\tAlt+F4");
    // Maximized: only restore, minimize and close; a grey item chosen does nothing.
    altSpace(SC_MAXIMIZE);
    altSpace(SC_MOVE);
    EXPECT_TRUE(IsZoomed(h));
    altSpace(0); // dismissed
    EXPECT_TRUE(IsZoomed(h));
    altSpace(SC_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_FALSE(seen[0].restore);
    EXPECT_TRUE(seen[0].move && seen[0].size && seen[0].minimize && seen[0].maximize);
    EXPECT_TRUE(seen[1].restore && seen[1].minimize);
    EXPECT_FALSE(seen[1].move || seen[1].size || seen[1].maximize);
    EXPECT_EQ(Codes(WM_SYSCOMMAND), (std::vector<int>{SC_KEYMENU, SC_MAXIMIZE, SC_KEYMENU, SC_KEYMENU, SC_KEYMENU,
                                                      SC_KEYMENU, SC_RESTORE}));
    altSpace(SC_CLOSE);
    EXPECT_FALSE(IsWindow(h));
}

TEST(SystemMenu, ADialogFrameHasMoveAndCloseAndAltSpaceReachesItFromAControl)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.rect = RECT{0, 0, 160, 80};
    DialogItemTemplate edit;
    edit.className = "Edit";
    edit.id = 100;
    edit.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    edit.rect = RECT{5, 5, 100, 14};
    t.items.push_back(edit);
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    ASSERT_TRUE(dlg);
    HWND e = GetDlgItem(dlg, 100);
    SetFocus(e);
    uitest::ClearShown();
    uitest::PushAnswer(0);
    uitest::TypeKey(e, Qt::Key_Space, Qt::AltModifier, " ");
    uitest::Pump(dlg);
    ASSERT_EQ(uitest::Shown().size(), 1u);
    EXPECT_EQ(uitest::Shown()[0].kind, "SystemMenu");
    EXPECT_EQ(uitest::Shown()[0].text, "移动(&M)\n关闭(&C)\tAlt+F4");
    char text[8] = {};
    GetWindowText(e, text, sizeof text);
    EXPECT_STREQ(text, "") << "Alt+Space typed nothing";
    DestroyWindow(dlg);
}

TEST_F(Fixture, BorderDragSizesWithinTheTrackLimits)
{
    SetTickCountSource(&StillClock);
    HWND h = MakeTop(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
    g_hook = [](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r)
    {
        if (m == WM_GETMINMAXINFO)
        {
            ((MINMAXINFO*)lp)->ptMinTrackSize = POINT{250, 150};
            ((MINMAXINFO*)lp)->ptMaxTrackSize = POINT{400, 300};
            return *r = 0, true;
        }
        if (m == WM_SIZING && wp == WMSZ_BOTTOM)
        {
            // The window keeps its height a multiple of 10.
            RECT* rc = (RECT*)lp;
            rc->bottom = rc->top + (rc->bottom - rc->top) / 10 * 10;
            return *r = TRUE, true;
        }
        return false;
    };
    struct Case
    {
        int x, y, dx, dy;
        RECT expect;
        UINT edge;
    } cases[] = {
        {298, 100, 50, 0, {100, 100, 450, 300}, WMSZ_RIGHT},  // wider
        {298, 100, 500, 0, {100, 100, 500, 300}, WMSZ_RIGHT}, // no wider than 400
        {1, 100, 100, 0, {150, 100, 400, 300}, WMSZ_LEFT}, // no narrower than 250, right edge stays
        {150, 198, 0, 27, {100, 100, 400, 320}, WMSZ_BOTTOM}, // 227 high becomes 220
        {1, 1, -20, -30, {80, 70, 400, 300}, WMSZ_TOPLEFT},
        {298, 198, -200, -200, {100, 100, 350, 250}, WMSZ_BOTTOMRIGHT},
    };
    for (const Case& c : cases)
    {
        MoveWindow(h, 100, 100, 300, 200, TRUE);
        g_still += 1000; // no double click with the case before
        log.clear();
        SendMouse(h, QEvent::MouseButtonPress, c.x, c.y);
        SendMouse(h, QEvent::MouseMove, c.x + c.dx / 2, c.y + c.dy / 2);
        SendMouse(h, QEvent::MouseMove, c.x + c.dx, c.y + c.dy);
        ReleaseAt(h, POINT{100 + c.x + c.dx, 100 + c.y + c.dy});
        uitest::Pump();
        RECT wr;
        GetWindowRect(h, &wr);
        EXPECT_EQ(wr.left, c.expect.left) << c.x << "," << c.y;
        EXPECT_EQ(wr.top, c.expect.top) << c.x << "," << c.y;
        EXPECT_EQ(wr.right, c.expect.right) << c.x << "," << c.y;
        EXPECT_EQ(wr.bottom, c.expect.bottom) << c.x << "," << c.y;
        std::vector<UINT> order;
        for (auto& m : log)
            if (m.msg == WM_ENTERSIZEMOVE || m.msg == WM_EXITSIZEMOVE || m.msg == WM_SIZING)
                order.push_back(m.msg);
        ASSERT_GE(order.size(), 3u);
        EXPECT_EQ(order.front(), (UINT)WM_ENTERSIZEMOVE);
        EXPECT_EQ(order.back(), (UINT)WM_EXITSIZEMOVE);
        EXPECT_EQ(Only(WM_SIZING).front().wp, c.edge);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    DestroyWindow(h);
}

TEST_F(Fixture, CaptionDragMovesTheWindow)
{
    SetTickCountSource(&StillClock);
    HWND h = MakeTop(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
    SendMouse(h, QEvent::MouseButtonPress, 150, 12);
    SendMouse(h, QEvent::MouseMove, 160, 22);
    SendMouse(h, QEvent::MouseMove, 180, 52);
    ReleaseAt(h, POINT{100 + 180, 100 + 52});
    uitest::Pump();
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.left, 130);
    EXPECT_EQ(wr.top, 140);
    EXPECT_EQ(wr.right - wr.left, 300);
    EXPECT_EQ(Only(WM_MOVING).size(), 2u);
    EXPECT_EQ(Only(WM_EXITSIZEMOVE).size(), 1u);
    // A double click on the caption maximizes, another restores.
    ClickWindow(h, 150, 12);
    ClickWindow(h, 150, 12);
    EXPECT_TRUE(IsZoomed(h));
    // Maximized, the caption does not drag the window.
    RECT zoomed;
    GetWindowRect(h, &zoomed);
    g_still += 1000;
    SendMouse(h, QEvent::MouseButtonPress, 150, 12);
    SendMouse(h, QEvent::MouseMove, 190, 52);
    ReleaseAt(h, POINT{zoomed.left + 190, zoomed.top + 52});
    uitest::Pump();
    GetWindowRect(h, &wr);
    EXPECT_TRUE(EqualRect(&wr, &zoomed));
    g_still += 1000;
    ClickWindow(h, 150, 12);
    ClickWindow(h, 150, 12);
    EXPECT_FALSE(IsZoomed(h));
    DestroyWindow(h);
}

namespace
{
HMENU MakeMenuBar()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 101, "打开(&O)");
    AppendMenu(file, MF_STRING, 102, "关闭(&C)");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, 201, "复制(&C)\tCtrl+C");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "文件(&F)");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)edit, "编辑(&E)");
    AppendMenu(bar, MF_STRING, 301, "帮助(&H)");
    return bar;
}
} // namespace

TEST_F(Fixture, MenuBarTakesItsRowAndOpensByMouse)
{
    HWND h = MakeTop(WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, 300, 200);
    RECT before;
    GetClientRect(h, &before);
    HMENU bar = MakeMenuBar();
    log.clear();
    ASSERT_TRUE(SetMenu(h, bar));
    EXPECT_EQ(GetMenu(h), bar);
    RECT cr;
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    ASSERT_FALSE(Only(WM_SIZE).empty());
    // AdjustWindowRect with a menu agrees with the client area.
    RECT adj{0, 0, cr.right, cr.bottom};
    AdjustWindowRect(&adj, WS_POPUP | WS_CAPTION | WS_SYSMENU, TRUE);
    EXPECT_EQ(adj.right - adj.left, 300);
    EXPECT_EQ(adj.bottom - adj.top, 200);
    // The bar lies below the caption: border 3, caption 19.
    int menuY = 3 + 19 + 9;
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + 10, 100 + menuY)), HTMENU);
    // The middle of each title: the bar lays them out from the left border,
    // each its text in the menu font plus 12 pixels.
    std::vector<int> mid;
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        int x = 3;
        for (const char* t : {"文件(&F)", "编辑(&E)", "帮助(&H)"})
        {
            RECT calc{0, 0, 0, 0};
            DrawText(dc, t, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
            int cx = (int)(calc.right - calc.left) + 12;
            mid.push_back(x + cx / 2);
            x += cx;
        }
        mid.push_back(x + 20);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    struct Case
    {
        int x;
        int answer;
        HMENU popup; // the pop-up asked to initialise, or none
        int command; // the WM_COMMAND that follows, 0 none
        const char* shown;
    } cases[] = {
        {mid[0], 102, GetSubMenu(bar, 0), 102, "打开(&O)\n关闭(&C)"},
        {mid[1], 0, GetSubMenu(bar, 1), 0, "复制(&C)\tCtrl+C"}, // dismissed
        {mid[2], 0, nullptr, 301, nullptr},                    // a command on the bar itself
        {mid[3], 0, nullptr, 0, nullptr},                      // past the last title
    };
    for (const Case& c : cases)
    {
        log.clear();
        uitest::ClearShown();
        if (c.shown)
            uitest::PushAnswer(c.answer);
        ClickWindow(h, c.x, menuY);
        auto init = Only(WM_INITMENUPOPUP);
        if (c.popup)
        {
            ASSERT_EQ(init.size(), 1u) << c.x;
            EXPECT_EQ((HMENU)init[0].wp, c.popup);
            ASSERT_EQ(Only(WM_INITMENU).size(), 1u);
            EXPECT_EQ((HMENU)Only(WM_INITMENU)[0].wp, bar);
            ASSERT_EQ(uitest::Shown().size(), 1u);
            EXPECT_EQ(uitest::Shown()[0].kind, "MenuBar");
            EXPECT_EQ(uitest::Shown()[0].text, c.shown);
        }
        else
            EXPECT_TRUE(init.empty()) << c.x;
        auto cmds = Only(WM_COMMAND);
        if (c.command)
        {
            ASSERT_EQ(cmds.size(), 1u) << c.x;
            EXPECT_EQ(LOWORD(cmds[0].wp), c.command);
        }
        else
            EXPECT_TRUE(cmds.empty()) << c.x;
    }
    DestroyWindow(h);
    EXPECT_FALSE(IsMenu(bar)) << "the menu bar goes with its window";
}

TEST_F(Fixture, MenuBarPopupMovesAlongTheTitlesWithTheArrows)
{
    HWND h = MakeTop(WS_POPUP | WS_CAPTION, 100, 100, 300, 200);
    HMENU bar = MakeMenuBar();
    SetMenu(h, bar);
    uitest::SetAutoAnswer(false);
    // Keys for the pop-ups as a person types them: Right from the first
    // pop-up opens the second, Left goes back, Right again, then the first
    // item of the second pop-up is chosen.
    std::vector<int> keys{Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return};
    QPointer<QWidget> last; // cleared when that pop-up goes
    QTimer typist;
    typist.setInterval(1);
    QObject::connect(&typist, &QTimer::timeout,
                     [&]
                     {
                         QWidget* p = QApplication::activePopupWidget();
                         if (!p || keys.empty())
                             return;
                         // Each key once its pop-up is up; after a switch, the new pop-up.
                         if (keys.front() != Qt::Key_Down && keys.front() != Qt::Key_Return &&
                             p == last)
                             return;
                         last = p;
                         QKeyEvent down(QEvent::KeyPress, keys.front(), Qt::NoModifier);
                         keys.erase(keys.begin());
                         QApplication::sendEvent(p, &down);
                     });
    typist.start();
    ClickWindow(h, 15, 3 + 19 + 9);
    typist.stop();
    EXPECT_TRUE(keys.empty());
    std::vector<HMENU> opened;
    for (auto& m : Only(WM_INITMENUPOPUP))
        opened.push_back((HMENU)m.wp);
    HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1);
    EXPECT_EQ(opened, (std::vector<HMENU>{file, edit, file, edit}));
    EXPECT_EQ(Only(WM_INITMENU).size(), 1u);
    ASSERT_EQ(Only(WM_COMMAND).size(), 1u);
    EXPECT_EQ(LOWORD(Only(WM_COMMAND)[0].wp), 201);
    DestroyWindow(h);
}

TEST_F(Fixture, MenuBarWrapsIntoRowsInANarrowWindow)
{
    HWND h = MakeTop(WS_POPUP | WS_CAPTION, 100, 100, 300, 200);
    HMENU bar = MakeMenuBar();
    SetMenu(h, bar);
    RECT cr;
    GetClientRect(h, &cr);
    const int row = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(cr.bottom, 200 - 6 - 19 - row);
    // Too narrow for the three titles: the last goes to a second row, and the
    // client area gives up that row.
    log.clear();
    MoveWindow(h, 100, 100, 130, 200, TRUE);
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.bottom, 200 - 6 - 19 - 2 * row);
    ASSERT_FALSE(Only(WM_SIZE).empty());
    EXPECT_EQ(HIWORD(Only(WM_SIZE).back().lp), 200 - 6 - 19 - 2 * row);
    int secondRow = 3 + 19 + row + row / 2;
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + 10, 100 + secondRow)), HTMENU);
    log.clear();
    ClickWindow(h, 10, secondRow);
    ASSERT_EQ(Only(WM_COMMAND).size(), 1u);
    EXPECT_EQ(LOWORD(Only(WM_COMMAND)[0].wp), 301);
    // A break before a title starts a row of its own, however wide the window.
    MoveWindow(h, 100, 100, 300, 200, TRUE);
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.bottom, 200 - 6 - 19 - row);
    ModifyMenu(bar, 1, MF_BYPOSITION | MF_POPUP | MF_MENUBREAK, (UINT_PTR)GetSubMenu(bar, 1),
               "编辑(&E)");
    log.clear();
    DrawMenuBar(h); // the rows changed: the client area follows
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.bottom, 200 - 6 - 19 - 2 * row);
    EXPECT_FALSE(Only(WM_SIZE).empty());
    DestroyWindow(h);
}

TEST_F(Fixture, MenuBarOpensFromTheKeyboard)
{
    HWND h = MakeTop(WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, 300, 200);
    HMENU bar = MakeMenuBar();
    SetMenu(h, bar);
    SetFocus(h);
    struct Case
    {
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int popup; // index of the pop-up opened, -1 none
        int command;
    } cases[] = {
        {{{Qt::Key_E, Qt::AltModifier}}, 1, 201},
        {{{Qt::Key_F, Qt::AltModifier}}, 0, 101},
        {{{Qt::Key_H, Qt::AltModifier}}, -1, 301},
        {{{Qt::Key_Alt, Qt::NoModifier},
          {Qt::Key_Right, Qt::NoModifier},
          {Qt::Key_Return, Qt::NoModifier}},
         1,
         201},
        {{{Qt::Key_F10, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}}, 0, 101},
        {{{Qt::Key_F10, Qt::NoModifier},
          {Qt::Key_Left, Qt::NoModifier},
          {Qt::Key_Return, Qt::NoModifier}},
         -1,
         301},
        {{{Qt::Key_Alt, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}}, -1, 0},
        {{{Qt::Key_F10, Qt::NoModifier}, {Qt::Key_E, Qt::NoModifier}}, 1, 201},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        log.clear();
        uitest::ClearShown();
        if (c.popup >= 0)
            uitest::PushAnswer(c.command);
        for (auto& k : c.keys)
        {
            QString text = (k.first >= Qt::Key_A && k.first <= Qt::Key_Z)
                               ? QString(QChar(k.first - Qt::Key_A + 'a'))
                               : QString();
            uitest::TypeKey(h, k.first, k.second, text);
        }
        // Let go of Alt as a keyboard would.
        uitest::TypeKey(h, Qt::Key_Shift, Qt::NoModifier);
        uitest::Pump();
        auto init = Only(WM_INITMENUPOPUP);
        if (c.popup >= 0)
        {
            ASSERT_EQ(init.size(), 1u) << "case " << n;
            EXPECT_EQ((HMENU)init[0].wp, GetSubMenu(bar, c.popup)) << "case " << n;
        }
        else
            EXPECT_TRUE(init.empty()) << "case " << n;
        auto cmds = Only(WM_COMMAND);
        if (c.command)
        {
            ASSERT_EQ(cmds.size(), 1u) << "case " << n;
            EXPECT_EQ(LOWORD(cmds[0].wp), c.command) << "case " << n;
        }
        else
            EXPECT_TRUE(cmds.empty()) << "case " << n;
        ++n;
    }
    // Another window activated meanwhile ends the menu mode: the keys after
    // it are the other window's.
    HWND other = MakeTop(WS_POPUP, 400, 400, 50, 50, "other");
    SetActiveWindow(h);
    SetFocus(h);
    g_hook = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* r)
    {
        if (m == WM_USER + 1)
        {
            SetActiveWindow(w);
            SetFocus(w);
            return *r = 0, true;
        }
        return false;
    };
    log.clear();
    uitest::TypeKey(h, Qt::Key_F10);
    PostMessage(other, WM_USER + 1, 0, 0);
    uitest::Pump();
    EXPECT_EQ(GetActiveWindow(), other);
    uitest::TypeKey(other, Qt::Key_Return);
    uitest::Pump();
    EXPECT_TRUE(Only(WM_INITMENUPOPUP).empty());
    DestroyWindow(other);
    DestroyWindow(h);
}

TEST_F(Fixture, SetMenuReplacingKeepsTheOldMenuAndDrawMenuBarRepaints)
{
    HWND h = MakeTop(WS_POPUP | WS_CAPTION, 100, 100, 300, 200);
    HMENU a = MakeMenuBar(), b = CreateMenu();
    AppendMenu(b, MF_STRING, 1, "X");
    SetMenu(h, a);
    QImage first = uitest::RenderWindow(h);
    SetMenu(h, b);
    EXPECT_TRUE(IsMenu(a)) << "the replaced menu is the caller's again";
    QImage second = uitest::RenderWindow(h);
    EXPECT_NE(first.copy(0, 22, 300, 19), second.copy(0, 22, 300, 19));
    ModifyMenu(b, 0, MF_BYPOSITION | MF_STRING, 1, "XXXXXXXX");
    DrawMenuBar(h);
    QImage third = uitest::RenderWindow(h);
    EXPECT_NE(second.copy(0, 22, 300, 19), third.copy(0, 22, 300, 19));
    SetMenu(h, nullptr);
    RECT cr;
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.bottom, 200 - 6 - 19);
    DestroyWindow(h);
    EXPECT_TRUE(IsMenu(a));
    EXPECT_TRUE(IsMenu(b));
    DestroyMenu(a);
    DestroyMenu(b);
}

TEST_F(Fixture, WindowRegionClipsPaintingAndLetsTheMouseThrough)
{
    HWND below = MakeTop(WS_POPUP, 0, 0, 200, 200, "below");
    HWND above = MakeTop(WS_POPUP, 0, 0, 200, 200, "above");
    HWND kid = CreateWindowEx(0, "NcTest", "kid", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, above,
                              (HMENU)3, nullptr, nullptr);
    SetWindowRgn(above, CreateRectRgn(0, 0, 200, 100), TRUE);
    SetWindowRgn(kid, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    UpdateWindow(above);
    // Painting red everywhere shows only inside the region.
    HDC dc = GetDC(above);
    RECT all{0, 0, 200, 200};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    ReleaseDC(above, dc);
    DeleteObject(red);
    QImage img = uitest::RenderWindow(above);
    EXPECT_EQ(img.pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_NE(img.pixelColor(50, 150), QColor(255, 0, 0));
    struct Case
    {
        int x, y;
        HWND got;
    } cases[] = {
        {50, 50, above},  // inside the region
        {50, 150, below}, // outside: the window below gets it
        {150, 50, kid},   // the child's ellipse
        {105, 5, above},  // the child's corner, outside its ellipse
    };
    for (const Case& c : cases)
    {
        log.clear();
        SendMouse(above, QEvent::MouseButtonPress, c.x, c.y);
        SendMouse(above, QEvent::MouseButtonRelease, c.x, c.y);
        uitest::Pump();
        auto downs = Only(WM_LBUTTONDOWN);
        ASSERT_EQ(downs.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(downs[0].h, c.got) << c.x << "," << c.y;
    }
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(above, copy), ERROR);
    EXPECT_TRUE(PtInRegion(copy, 10, 90));
    EXPECT_FALSE(PtInRegion(copy, 10, 110));
    DeleteObject(copy);
    DestroyWindow(above);
    DestroyWindow(below);
}

TEST_F(Fixture, HoverComesOnTheTestClock)
{
    SetTickCountSource(&StillClock);
    HWND h = MakeTop(WS_POPUP, 0, 0, 200, 200);
    SendMouse(h, QEvent::MouseMove, 50, 60);
    uitest::Pump();
    TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER, h, 100};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    g_still += 60;
    uitest::Pump();
    EXPECT_TRUE(Only(WM_MOUSEHOVER).empty());
    // Resting within the hover rectangle does not start the time again.
    SendMouse(h, QEvent::MouseMove, 51, 61);
    g_still += 50;
    uitest::Pump();
    auto hovers = Only(WM_MOUSEHOVER);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(LOWORD(hovers[0].lp), 50);
    EXPECT_EQ(HIWORD(hovers[0].lp), 60);
    // Once only: tracking must be asked again.
    g_still += 1000;
    uitest::Pump();
    EXPECT_EQ(Only(WM_MOUSEHOVER).size(), 1u);
    tme.dwFlags = TME_QUERY;
    TrackMouseEvent(&tme);
    EXPECT_FALSE(tme.dwFlags & TME_HOVER);
    // A move out of the rectangle starts the time again.
    tme = TRACKMOUSEEVENT{sizeof(tme), TME_HOVER, h, 100};
    TrackMouseEvent(&tme);
    log.clear();
    g_still += 60;
    SendMouse(h, QEvent::MouseMove, 80, 90);
    g_still += 60;
    uitest::Pump();
    EXPECT_TRUE(Only(WM_MOUSEHOVER).empty());
    g_still += 50;
    uitest::Pump();
    hovers = Only(WM_MOUSEHOVER);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(LOWORD(hovers[0].lp), 80);
    // Cancelled: nothing.
    tme = TRACKMOUSEEVENT{sizeof(tme), TME_HOVER, h, 100};
    TrackMouseEvent(&tme);
    tme.dwFlags = TME_HOVER | TME_CANCEL;
    TrackMouseEvent(&tme);
    log.clear();
    g_still += 500;
    uitest::Pump();
    EXPECT_TRUE(Only(WM_MOUSEHOVER).empty());
    DestroyWindow(h);
}

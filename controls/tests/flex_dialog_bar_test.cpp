// The resizable dialog bar: its fixed and dynamic layout arithmetic, the
// sizing border on the side facing the frame's client area (none while
// floating), a drag of that border applied on release and dropped when the
// capture is lost, SetBarSize's lower bound, and the in-place window that
// fills the bar, hears of its showing and hiding and gets commands first.
#include "controls/FlexDialogBar.h"

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

#include <vector>

#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"

namespace
{
// The fixture's own bar takes this id; tests that put a further bar into the same frame use the
// next ones, +1 and +2.
const UINT kBarId = AFX_IDW_DIALOGBAR;

// A bar template without any controls. Its rectangle is in dialog units, which the font turns into
// pixels, so the tests compare with the bar's m_sizeDefault rather than with 120 and 30.
DialogTemplate BarTemplate()
{
    DialogTemplate t;
    t.style = WS_CHILD;
    t.rect = RECT{0, 0, 120, 30};
    t.fontFace = "宋体";
    t.fontSize = 9;
    return t;
}

// A window to put into the bar: records notifications and takes command 500.
class CInPlace : public CWnd
{
public:
    std::vector<UINT> notes;
    int commands = 0;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // Only listens: the message still goes on to the base class. The codes are kept in order
        // of arrival, because the hide and show test checks their sequence.
        if (msg == WM_NOTIFY)
            notes.push_back(((NMHDR*)lp)->code);
        return CWnd::WindowProc(msg, wp, lp);
    }
    void OnCommand500() { ++commands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CInPlace, CWnd)
ON_COMMAND(500, OnCommand500)
END_MESSAGE_MAP()

struct BarFixture : ::testing::Test
{
    // Must come from new and is never deleted here, since the frame deletes itself together with
    // its window.
    CFrameWnd* frame = nullptr;
    CFlexDialogBar bar;
    // A member rather than a local, because creation takes it by pointer and several tests build
    // more bars from it.
    DialogTemplate tpl = BarTemplate();

    // Called by each test instead of SetUp, as the bar's style differs from test to test. The
    // final RecalcLayout puts the new bar in its place in the frame; before it the window
    // rectangle says nothing about docking.
    void Open(DWORD barStyle)
    {
        frame = new CFrameWnd; // deletes itself when its window goes
        ASSERT_TRUE(frame->Create(nullptr, "框架", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 600, 400)));
        ASSERT_TRUE(bar.CreateIndirect(frame, &tpl, WS_CHILD | WS_VISIBLE | barStyle, kBarId));
        frame->RecalcLayout();
    }
    void TearDown() override
    {
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
    }
    CRect BarWindow()
    {
        CRect r;
        bar.GetWindowRect(&r);
        return r;
    }
    int FrameClientHeight()
    {
        RECT c;
        frame->GetClientRect(&c);
        return c.bottom;
    }
    // Presses the sizing border at its centre (screen point) and moves the
    // pointer by (dx, dy) in the bar's client coordinates.
    void PressBorderAndMove(int dx, int dy)
    {
        // The sizer rectangle is relative to the bar window's top left corner, not to its client
        // area, so the window's screen origin is added to reach a screen point.
        RECT s = bar.SizerRect();
        CRect w = BarWindow();
        POINT screen{w.left + (s.left + s.right) / 2, w.top + (s.top + s.bottom) / 2};
        // Makes sure the chosen point really is the border before pressing there; otherwise a
        // wrong position would look like a drag that does nothing.
        ASSERT_EQ(bar.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), HTSIZE);
        bar.SendMessage(WM_NCLBUTTONDOWN, HTSIZE, MAKELPARAM(screen.x, screen.y));
        // Non-client messages carry screen coordinates, but WM_MOUSEMOVE carries client ones, so
        // the start point is converted. For a bottom bar it lies above the client area: y is
        // negative, and the receiver has to read the packed 16-bit value as signed.
        POINT client = screen;
        bar.ScreenToClient(&client);
        bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x + dx, client.y + dy));
    }
    // The position is arbitrary: the size comes from the last move, not from the point of release.
    void Release() { bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10)); }
};

TEST(FlexDialogBarSize, DraggedSizeArithmetic)
{
    struct Case
    {
        const char* what;
        DWORD align;
        int size;
        // The middle of the border when pressed and where it has been dragged to. Only the
        // coordinate across the border counts: y for top and bottom bars, x for left and right
        // ones.
        POINT start, centre;
        // The frame's extent, which limits growth: 60 with 300 can become 360 at most, although
        // the drag of 900 pixels asks for 960.
        int extent;
        // Moving the border away from the docked edge adds, moving towards it subtracts. For the
        // bottom bar 60 + (2 - (-28)) = 90; for the left bar 100 + (142 - 102) = 140. The minimum
        // of 16 wins over the limit: 5 + 4 = 9 still gives 16.
        int result;
    };
    const Case cases[] = {
        {"bottom bar, border dragged up 30: 30 higher",
         CBRS_ALIGN_BOTTOM,
         60,
         {100, 2},
         {100, -28},
         300,
         90},
        {"bottom bar dragged down", CBRS_ALIGN_BOTTOM, 60, {100, 2}, {100, 22}, 300, 40},
        {"top bar dragged down 25", CBRS_ALIGN_TOP, 60, {100, 62}, {100, 87}, 300, 85},
        {"left bar dragged right 40", CBRS_ALIGN_LEFT, 100, {102, 50}, {142, 50}, 500, 140},
        {"right bar dragged left 40", CBRS_ALIGN_RIGHT, 100, {2, 50}, {-38, 50}, 500, 140},
        {"below 16 stays 16", CBRS_ALIGN_BOTTOM, 60, {0, 2}, {0, 200}, 300, 16},
        {"at most the size plus the frame's extent",
         CBRS_ALIGN_TOP,
         60,
         {0, 62},
         {0, 962},
         300,
         360},
        {"a limit below 16 gives 16", CBRS_ALIGN_TOP, 5, {0, 0}, {0, 3}, 4, 16},
        {"no alignment: unchanged", 0, 60, {0, 0}, {50, 50}, 300, 60},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CFlexDialogBar::DraggedSize(k.align, k.size, k.start, k.centre, k.extent),
                  k.result)
            << k.what;
}

TEST_F(BarFixture, FixedAndDynamicLayout)
{
    Open(CBRS_BOTTOM | CBRS_SIZE_DYNAMIC);
    CSize def = bar.m_sizeDefault;
    ASSERT_GT(def.cx, 0);
    EXPECT_EQ(bar.GetDockedWidth(), def.cx) << "docked sizes start as the template's";
    EXPECT_EQ(bar.GetDockedHeight(), def.cy);
    // Width and height are judged separately: the 10 is refused and leaves the old width, while
    // the 200 in the same call is taken.
    bar.SetBarSize(10, 200);
    EXPECT_EQ(bar.GetDockedWidth(), def.cx) << "10 is too small: the width stays";
    EXPECT_EQ(bar.GetDockedHeight(), 200);
    // 16 is still accepted. Both docked sizes now differ from the template's, so the table below
    // can tell which of the two each result was taken from.
    bar.SetBarSize(150, 16);
    struct Case
    {
        BOOL stretch, horz;
        CSize size;
    };
    // The docked size rules across the bar and the template's size along it. A horizontal bar
    // takes height 16 and the template's width, a vertical one width 150 and the template's
    // height; stretching replaces the lengthwise size by 32767.
    const Case cases[] = {
        {FALSE, TRUE, CSize(def.cx, 16)},
        {TRUE, TRUE, CSize(32767, 16)},
        {FALSE, FALSE, CSize(150, def.cy)},
        {TRUE, FALSE, CSize(150, 32767)},
    };
    for (const Case& k : cases)
    {
        CSize s = bar.CalcFixedLayout(k.stretch, k.horz);
        EXPECT_EQ(s.cx, k.size.cx) << k.stretch << k.horz;
        EXPECT_EQ(s.cy, k.size.cy) << k.stretch << k.horz;
    }
    CSize d = bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_STRETCH);
    EXPECT_EQ(d.cy, 16);
    // Cleared because the call above may already have set the flag; only then does finding it set
    // prove that the next call asked for a new layout.
    frame->m_nIdleFlags = 0;
    bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
    EXPECT_TRUE(frame->m_nIdleFlags & CFrameWnd::idleLayout)
        << "a docked layout asks the frame again";
    frame->RecalcLayout();
    EXPECT_EQ(BarWindow().Height(), 16) << "the frame gives the bar its docked height";
}

TEST_F(BarFixture, SizingBorderFacesTheClientArea)
{
    struct Case
    {
        const char* what;
        DWORD style;
        // At most one of the four is not zero, and it is on the side opposite the docked edge,
        // where the bar meets the frame's client area.
        int left, top, right, bottom; // non-client widths
    };
    const Case cases[] = {
        {"bottom: at its top", CBRS_BOTTOM | CBRS_SIZE_DYNAMIC, 0, 4, 0, 0},
        {"top: at its bottom", CBRS_TOP | CBRS_SIZE_DYNAMIC, 0, 0, 0, 4},
        {"left: at its right", CBRS_LEFT | CBRS_SIZE_DYNAMIC, 0, 0, 4, 0},
        {"right: at its left", CBRS_RIGHT | CBRS_SIZE_DYNAMIC, 4, 0, 0, 0},
        {"fixed size: none", CBRS_BOTTOM, 0, 0, 0, 0},
        {"floating: none", CBRS_BOTTOM | CBRS_SIZE_DYNAMIC | CBRS_FLOATING, 0, 0, 0, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        CFlexDialogBar b;
        // The frame is made once, in the first round, and shared by the others. Its own bar is of
        // fixed size and plays no part in the checks.
        if (!frame)
            Open(CBRS_TOP);
        ASSERT_TRUE(b.CreateIndirect(frame, &tpl, WS_CHILD | WS_VISIBLE | k.style, kBarId + 1));
        // Neither moves nor resizes the window. SWP_FRAMECHANGED makes Windows ask again for the
        // non-client area, so the rectangles read below include the border of the current style.
        b.SetWindowPos(nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        CRect w, c;
        b.GetWindowRect(&w);
        b.GetClientRect(&c);
        // Both rectangles must be in screen coordinates before they are subtracted. For the bottom
        // bar the client area then starts 4 pixels below the window's top.
        b.ClientToScreen(&c);
        EXPECT_EQ(c.left - w.left, k.left);
        EXPECT_EQ(c.top - w.top, k.top);
        EXPECT_EQ(w.right - c.right, k.right);
        EXPECT_EQ(w.bottom - c.bottom, k.bottom);
        POINT mid{(w.left + w.right) / 2, (w.top + w.bottom) / 2};
        // A point inside the four-pixel border. Right and bottom are exclusive, so bottom - 2 is
        // the second row from the edge, like top + 1 on the other side. A bar without a border is
        // probed near its top, where no sizing hit may come back.
        POINT edge = k.top      ? POINT{mid.x, w.top + 1}
                     : k.bottom ? POINT{mid.x, w.bottom - 2}
                     : k.left   ? POINT{w.left + 1, mid.y}
                     : k.right  ? POINT{w.right - 2, mid.y}
                                : POINT{mid.x, w.top + 1};
        LRESULT hit = b.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y));
        EXPECT_EQ(hit == HTSIZE, k.left + k.top + k.right + k.bottom > 0);
        if (hit == HTSIZE)
        {
            QImage img = uitest::RenderWindow(b.m_hWnd);
            // The image covers the whole window including the border, so the screen point is
            // shifted by the window's origin. The colour is rebuilt with RGB because a COLORREF
            // orders its channels differently from a QRgb.
            QColor q = img.pixelColor(edge.x - w.left, edge.y - w.top);
            EXPECT_EQ(RGB(q.red(), q.green(), q.blue()), CFlexDialogBar::kSizerColor);
        }
        b.DestroyWindow();
    }
}

TEST_F(BarFixture, DragUpThirtyPixelsMakesTheBottomBarThirtyHigher)
{
    Open(CBRS_BOTTOM | CBRS_SIZE_DYNAMIC);
    int before = bar.GetDockedHeight();
    PressBorderAndMove(0, -30);
    EXPECT_TRUE(bar.GetFlexFlags() & CFlexDialogBar::kDragging);
    EXPECT_EQ(::GetCapture(), bar.m_hWnd);
    // The docked height changes only here, on release. The window itself keeps its old height
    // until the frame lays out again, hence RecalcLayout before the last check.
    Release();
    EXPECT_FALSE(bar.GetFlexFlags() & CFlexDialogBar::kDragging);
    EXPECT_NE(::GetCapture(), bar.m_hWnd);
    EXPECT_EQ(bar.GetDockedHeight(), before + 30);
    frame->RecalcLayout();
    EXPECT_EQ(BarWindow().Height(), before + 30);
}

// The same drag by the mouse: a press on the border above the client area,
// the pointer moved up with the button held and released there.
TEST_F(BarFixture, MouseDragOnTheBorderResizesTheBar)
{
    Open(CBRS_BOTTOM | CBRS_SIZE_DYNAMIC);
    int before = bar.GetDockedHeight();
    RECT s = bar.SizerRect();
    CRect w = BarWindow();
    POINT p{w.left + (s.left + s.right) / 2, w.top + (s.top + s.bottom) / 2};
    bar.ScreenToClient(&p);
    ASSERT_LT(p.y, 0) << "the border lies outside the client area";
    // The drag helper takes client coordinates, which is why the point was converted and starts
    // with a negative y.
    uitest::Drag(bar.m_hWnd, p.x, p.y, p.x, p.y - 30);
    uitest::Pump();
    EXPECT_FALSE(bar.GetFlexFlags() & CFlexDialogBar::kDragging);
    EXPECT_NE(::GetCapture(), bar.m_hWnd);
    EXPECT_EQ(bar.GetDockedHeight(), before + 30);
}

TEST_F(BarFixture, DragBelowTheLeastSizeLeavesSixteen)
{
    Open(CBRS_BOTTOM | CBRS_SIZE_DYNAMIC);
    // Pulling the top border of a bottom bar down makes it lower. 300 pixels is more than the bar
    // has, so the lower bound decides.
    PressBorderAndMove(0, 300);
    Release();
    EXPECT_EQ(bar.GetDockedHeight(), 16);
}

TEST_F(BarFixture, LosingTheCaptureEndsTheDragWithoutChange)
{
    Open(CBRS_LEFT | CBRS_SIZE_DYNAMIC);
    int before = bar.GetDockedWidth();
    PressBorderAndMove(50, 0);
    RECT moved = bar.GetTracker();
    EXPECT_GT(moved.left, 0) << "the tracker follows the pointer along x";
    // The capture needs a real window to go to. Setting it there takes it from the bar, which must
    // end the drag at that moment and not first at the release.
    HWND other = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, frame->m_hWnd,
                                nullptr, nullptr, nullptr);
    ::SetCapture(other); // another window (or application) takes the mouse
    EXPECT_FALSE(bar.GetFlexFlags() & CFlexDialogBar::kDragging);
    // A late release must not apply the size that the abandoned drag had reached, so the width is
    // compared with the one from before.
    Release();
    EXPECT_EQ(bar.GetDockedWidth(), before);
    ::ReleaseCapture();
    DestroyWindow(other);
}

TEST_F(BarFixture, AFloatingBarHasNoSizingDrag)
{
    Open(CBRS_BOTTOM | CBRS_SIZE_DYNAMIC | CBRS_FLOATING);
    CRect w = BarWindow();
    // The hit code is claimed although the hit test would not give it for a floating bar, so the
    // press handler itself has to refuse the drag.
    bar.SendMessage(WM_NCLBUTTONDOWN, HTSIZE, MAKELPARAM(w.left + 5, w.top + 1));
    EXPECT_FALSE(bar.GetFlexFlags() & CFlexDialogBar::kDragging);
}

TEST_F(BarFixture, InPlaceWindowFillsTheBarAndTakesCommandsFirst)
{
    Open(CBRS_BOTTOM | CBRS_SIZE_DYNAMIC);
    CInPlace inner;
    // Created hidden and as a child of the frame. That it ends up visible and inside the bar is
    // therefore the work of SetInPlaceWnd.
    ASSERT_TRUE(inner.CreateEx(0, "Static", "", WS_CHILD, CRect(0, 0, 200, 50), frame, 77));
    bar.SetInPlaceWnd(&inner, TRUE);
    EXPECT_EQ(bar.GetInPlaceWnd(), &inner);
    EXPECT_EQ(inner.GetParent()->m_hWnd, bar.m_hWnd);
    EXPECT_TRUE(inner.IsWindowVisible());
    RECT attach;
    bar.GetAttachClientRect(&attach);
    EXPECT_EQ(attach.right - attach.left, 200) << "fitted: the bar takes the window's size";
    EXPECT_EQ(attach.bottom - attach.top, 50);
    CRect iw;
    inner.GetWindowRect(&iw);
    EXPECT_EQ(iw.Width(), 200);

    EXPECT_TRUE(bar.OnCmdMsg(500, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(inner.commands, 1) << "the in-place window is offered the command first";

    inner.notes.clear();
    bar.ShowWindow(SW_HIDE);
    bar.ShowWindow(SW_SHOW);
    // Fatal, since the two lines below index into the list. Exactly two codes also means that
    // hiding and showing each notify once.
    ASSERT_EQ(inner.notes.size(), 2u);
    EXPECT_EQ(inner.notes[0], FLEXBAR_HIDDEN);
    EXPECT_EQ(inner.notes[1], FLEXBAR_SHOWN);

    // Replaced: the old one is hidden and forgotten.
    CInPlace second;
    ASSERT_TRUE(second.CreateEx(0, "Static", "", WS_CHILD, CRect(0, 0, 30, 30), frame, 78));
    // Without fitting, the sizes go the other way: the bar keeps its 200 pixels and the 30-pixel
    // window is widened to them.
    bar.SetInPlaceWnd(&second, FALSE);
    EXPECT_FALSE(inner.IsWindowVisible());
    EXPECT_EQ(bar.GetInPlaceWnd(), &second);
    second.GetWindowRect(&iw);
    EXPECT_EQ(iw.Width(), attach.right - attach.left)
        << "not fitted: it fills the attach rectangle";
    // The bar has to drop its pointer when the window goes. Command 500 then finds no taker, which
    // shows that the replaced window is not asked either.
    second.DestroyWindow();
    EXPECT_EQ(bar.GetInPlaceWnd(), nullptr) << "a destroyed in-place window is none";
    EXPECT_FALSE(bar.OnCmdMsg(500, CN_COMMAND, nullptr, nullptr));
    // Replacing only hid this window, so it still exists and is destroyed here, before the object
    // leaves scope.
    inner.DestroyWindow();
}
TEST_F(BarFixture, SizingCursorsOverTheBorder)
{
    struct Case
    {
        const char* what;
        DWORD style;
        UINT cursor;
    };
    const Case cases[] = {
        {"docked at the bottom: the up-down cursor", CBRS_BOTTOM | CBRS_SIZE_DYNAMIC,
         IDC_BAR_SIZE_VERT},
        {"docked at the left: the left-right cursor", CBRS_LEFT | CBRS_SIZE_DYNAMIC,
         IDC_BAR_SIZE_HORZ},
    };
    Open(CBRS_TOP);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        CFlexDialogBar b;
        ASSERT_TRUE(b.CreateIndirect(frame, &tpl, WS_CHILD | WS_VISIBLE | k.style, kBarId + 2));
        // LoadCursor returns the same shared handle for the same resource each time, so comparing
        // handles is enough to recognise the cursor.
        HCURSOR want = LoadCursor(ControlsModule(), MAKEINTRESOURCE(k.cursor));
        ASSERT_NE(want, nullptr) << "the library's cursor";
        ::SetCursor(nullptr);
        // The low word of the parameter is the hit code, the high word the mouse message. The
        // cursor was set to null before, so a match can come only from this call; TRUE tells
        // Windows that the cursor has been dealt with.
        EXPECT_TRUE(
            b.SendMessage(WM_SETCURSOR, (WPARAM)b.m_hWnd, MAKELPARAM(HTSIZE, WM_MOUSEMOVE)));
        EXPECT_EQ(::GetCursor(), want);
        ::SetCursor(nullptr);
        b.SendMessage(WM_SETCURSOR, (WPARAM)b.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_NE(::GetCursor(), want) << "elsewhere not";
        b.DestroyWindow();
    }
}
} // namespace

// The layout of the non-client area and the window scroll bars: their
// geometry (square arrows, a thumb as long as the page is of the range),
// their classic look, and the modal tracking of a press on them.
#include <algorithm>

#include "platform/ui/Menu.h"
#include "platform/ui/NcArea.h"
#include "platform/ui/gdi/Gdi.h"

namespace ui
{
// Everything here starts from ComputeNcLayout, which cuts the window into parts; a bar rectangle
// from it goes with the bar's ScrollBarData into ComputeScrollGeometry. Drawing, hit testing and
// dragging all use that one geometry, so what is painted is also what the mouse hits.
// TrackNcScrollBar takes the capture, pulls input through NextCapturedMessage and tells the window
// by WM_VSCROLL or WM_HSCROLL. It sends no new position to the bar itself apart from the tracking
// one. Since each notification can change or destroy the window, the window is looked up and the
// geometry computed afresh during the loop.
int MenuBarHeight(Wnd* w)
{
    if (!w || (w->style & WS_CHILD) || !w->menu || !IsMenu(w->menu))
        return 0;
    return GetSystemMetrics(SM_CYMENU);
}

// A remaining rectangle r is cut down from the outside in, and each part takes its strip from what
// is left. With WS_THICKFRAME and WS_CAPTION at 200 by 100, r begins as 4,4..196,96, the caption
// takes rows 4 to 23, and the rest begins at row 23.
NcLayout ComputeNcLayout(Wnd* w, int cx, int cy)
{
    NcLayout l;
    l.window = RECT{0, 0, std::max(0, cx), std::max(0, cy)};
    // Border, then caption: the same measures as DefaultClientInsets, whose
    // sum this layout keeps.
    int b = 0;
    if (w->style & WS_THICKFRAME)
        b = 4;
    else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
        b = 3;
    else if (w->style & WS_BORDER)
        b = 1;
    // The lower limit b keeps a tiny window from giving an inverted rectangle: 5 pixels wide with
    // a border of 4, the right side becomes max(4, 1) = 4, an empty width.
    RECT r{b, b, std::max(b, (int)l.window.right - b), std::max(b, (int)l.window.bottom - b)};
    l.inner = r;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; a
    // plain test would give a caption to any bordered window.
    if ((w->style & WS_CAPTION) == WS_CAPTION)
    {
        int ch = (w->exStyle & WS_EX_TOOLWINDOW) ? 16 : 19; // with its separating line
        l.caption = RECT{r.left, r.top, r.right, std::min(r.bottom, r.top + ch)};
        r.top = l.caption.bottom;
    }
    // The row count depends on the width inside the border, because the bar wraps there; more rows
    // push the client area down.
    int mh = MenuBarHeight(w);
    if (mh)
        mh *= MenuBarRows(w->menu, r.right - r.left);
    if (mh)
    {
        l.menu = RECT{r.left, r.top, r.right, std::min(r.bottom, r.top + mh)};
        r.top = l.menu.bottom;
    }
    l.edge = r;
    int e = 0;
    if (w->exStyle & WS_EX_CLIENTEDGE)
        e += 2;
    if (w->exStyle & WS_EX_STATICEDGE)
        e += 1;
    // Shrinking can turn a very small rectangle inside out, so right and bottom are pulled back to
    // left and top before the scroll bars are measured.
    InflateRect(&r, -e, -e);
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    int sv = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
    // A bar with too little room is left out although its style is set, so callers must go by hasV
    // and hasH and not by the style.
    if ((w->style & WS_VSCROLL) && r.right - r.left >= sv)
    {
        l.hasV = true;
        r.right -= sv;
    }
    if ((w->style & WS_HSCROLL) && r.bottom - r.top >= sh)
    {
        l.hasH = true;
        r.bottom -= sh;
    }
    // The rectangles are formed only after both bars have taken their space; that way each stops
    // short of the corner instead of running under the other.
    if (l.hasV)
        l.vbar = RECT{r.right, r.top, r.right + sv, r.bottom};
    if (l.hasH)
        l.hbar = RECT{r.left, r.bottom, r.right, r.bottom + sh};
    if (l.hasV && l.hasH)
        l.corner = RECT{r.right, r.bottom, r.right + sv, r.bottom + sh};
    l.client = r;
    return l;
}

// Worked example: a vertical bar 16 wide from 0 to 116, range 0..99, page 25, position 25. The
// arrows take 16 each, leaving a track of 16..100, 84 long. The thumb is 84 * 25 / 100 = 21 long
// and has 63 pixels of room; the largest position is 75, so it lies at 16 + 63 * 25 / 75 = 37.
ScrollGeometry ComputeScrollGeometry(const RECT& bar, bool vertical, const ScrollBarData& d,
                                     bool windowEnabled)
{
    ScrollGeometry g;
    int len = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    int thick = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    int start = vertical ? bar.top : bar.left;
    // On a bar shorter than two square arrows, the arrows share the length: at 20 long and 16
    // thick each gets 10 and no track remains.
    int arrow = std::min(thick, len / 2);
    auto span = [&](int a, int b) {
        return vertical ? RECT{bar.left, a, bar.right, b} : RECT{a, bar.top, b, bar.bottom};
    };
    g.up = span(start, start + arrow);
    g.down = span(start + len - arrow, start + len);
    g.trackLo = start + arrow;
    g.trackHi = start + len - arrow;
    int maxPos = ScrollMaxPos(d);
    // A bar whose page covers the whole range has nowhere to scroll and counts as disabled, as
    // does one with both arrows disabled.
    g.enabled =
        windowEnabled && (d.disabled & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH && maxPos > d.lo;
    int track = g.trackHi - g.trackLo;
    // Reckoned in 64 bits, as hi - lo + 1 can exceed an int when the range spans most of the int
    // values.
    long long range = (long long)d.hi - d.lo + 1;
    // The thumb is at least 8 pixels long so that it can still be grabbed in a huge range; without
    // a page it takes the system's size. The limit to the track comes afterwards and wins over
    // that minimum.
    int thumb =
        d.page
            ? (int)std::max<long long>(8, (long long)track * d.page / std::max<long long>(1, range))
            : GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    thumb = std::min(thumb, track);
    g.thumbLen = thumb;
    g.thumbShown = g.enabled && track >= 8 && thumb > 0;
    if (g.thumbShown)
    {
        int p = d.tracking ? d.trackPos : d.pos;
        // The position is clamped first, so one outside the range still puts the thumb inside the
        // track; the divisor of at least 1 guards the division.
        int at =
            g.trackLo + (int)((long long)(track - thumb) * (std::clamp(p, d.lo, maxPos) - d.lo) /
                              std::max<long long>(1, (long long)maxPos - d.lo));
        g.thumb = span(at, at + thumb);
    }
    return g;
}

// The arrows are tested before the thumb and are reported even on a disabled bar, so the caller
// has to check that itself. Without a thumb the track between them is no part at all.
int ScrollPartAt(const ScrollGeometry& g, const RECT& bar, bool vertical, POINT p)
{
    if (!PtInRect(&bar, p))
        return kSbNone;
    if (PtInRect(&g.up, p))
        return kSbUpArrow;
    if (PtInRect(&g.down, p))
        return kSbDownArrow;
    if (!g.thumbShown)
        return kSbNone;
    int v = vertical ? p.y : p.x;
    int t0 = vertical ? g.thumb.top : g.thumb.left, t1 = vertical ? g.thumb.bottom : g.thumb.right;
    if (v < t0)
        return kSbPageUp;
    if (v >= t1)
        return kSbPageDown;
    return kSbThumb;
}

// The inverse of the thumb placement in ComputeScrollGeometry, rounded to the nearest position by
// adding half the room. With a room of 63 and positions 0 to 75, a leading edge 21 pixels into the
// track gives (21 * 75 + 31) / 63 = 25. A thumb that fills the track stands for the lowest
// position.
int ScrollPosFromThumb(const ScrollGeometry& g, const ScrollBarData& d, int lead)
{
    int room = g.trackHi - g.trackLo - g.thumbLen;
    int maxPos = ScrollMaxPos(d);
    if (room <= 0)
        return d.lo;
    int off = std::clamp(lead - g.trackLo, 0, room);
    long long span = (long long)maxPos - d.lo;
    return d.lo + (int)((off * span + room / 2) / room);
}

// The halftone of the classic track: highlight and face in a checkerboard.
static HBRUSH TrackBrush()
{
    // Made on first use and then kept for all bars; callers must not delete it.
    static HBRUSH b = nullptr;
    if (!b)
    {
        static const WORD bits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        // One bit per pixel: the brush has no colours of its own but takes the text and background
        // colours of the DC at the time of the fill, which DrawScrollBar sets for it.
        HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
        b = CreatePatternBrush(bm);
        DeleteObject(bm);
    }
    return b;
}

// A triangle pointing along the bar (dir 0 up, 1 down, 2 left, 3 right),
// centred in r, as the arrow buttons' glyph.
static void Glyph(HDC dc, const RECT& r, int dir, COLORREF c, int shift)
{
    HBRUSH br = CreateSolidBrush(c);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Row i is 2 * i + 1 pixels wide, growing from the tip. A button of 16 by 16 gets 4 rows, of
    // widths 1, 3, 5 and 7.
    int n = std::max(1, std::min(w, h) / 4); // rows of the triangle
    int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
    for (int i = 0; i < n; ++i)
    {
        RECT line;
        switch (dir)
        {
        case 0:
            line = RECT{cx - i - 1, cy - n / 2 + i, cx + i, cy - n / 2 + i + 1};
            break;
        case 1:
            line = RECT{cx - i - 1, cy + (n + 1) / 2 - i - 1, cx + i, cy + (n + 1) / 2 - i};
            break;
        case 2:
            line = RECT{cx - n / 2 + i, cy - i - 1, cx - n / 2 + i + 1, cy + i};
            break;
        default:
            line = RECT{cx + (n + 1) / 2 - i - 1, cy - i - 1, cx + (n + 1) / 2 - i, cy + i};
            break;
        }
        FillRect(dc, &line, br);
    }
    DeleteObject(br);
}

static void ArrowButton(HDC dc, const RECT& r, int dir, bool pressed, bool enabled)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    if (pressed)
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    else
    {
        RECT e = r;
        DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    }
    if (enabled)
        Glyph(dc, r, dir, GetSysColor(COLOR_BTNTEXT), pressed ? 1 : 0);
    else
    {
        // The light copy, one pixel down and right, must be drawn first; the dark one then covers
        // it and leaves only an engraved rim.
        Glyph(dc, r, dir, GetSysColor(COLOR_3DHILIGHT), 1);
        Glyph(dc, r, dir, GetSysColor(COLOR_3DSHADOW), 0);
    }
}

void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBarData& d,
                   bool windowEnabled, int pressedPart)
{
    if (bar.right <= bar.left || bar.bottom <= bar.top)
        return;
    ScrollGeometry g = ComputeScrollGeometry(bar, vertical, d, windowEnabled);
    RECT track = vertical ? RECT{bar.left, g.trackLo, bar.right, g.trackHi}
                          : RECT{g.trackLo, bar.top, g.trackHi, bar.bottom};
    // Set for the monochrome track brush and put back right after the fill, so that the caller's
    // DC keeps its colours.
    COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_3DFACE));
    COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
    if (track.right > track.left && track.bottom > track.top)
        FillRect(dc, &track, TrackBrush());
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    if (g.thumbShown && (pressedPart == kSbPageUp || pressedPart == kSbPageDown))
    {
        // The page area held down shows dark.
        RECT p = track;
        // The track is cut at the thumb, leaving only the stretch between the pressed side's arrow
        // and the thumb.
        if (pressedPart == kSbPageUp)
            (vertical ? p.bottom : p.right) = vertical ? g.thumb.top : g.thumb.left;
        else
            (vertical ? p.top : p.left) = vertical ? g.thumb.bottom : g.thumb.right;
        if (p.right > p.left && p.bottom > p.top)
            FillRect(dc, &p, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    bool upOk = g.enabled && !(d.disabled & ESB_DISABLE_UP);
    bool downOk = g.enabled && !(d.disabled & ESB_DISABLE_DOWN);
    ArrowButton(dc, g.up, vertical ? 0 : 2, pressedPart == kSbUpArrow, upOk);
    ArrowButton(dc, g.down, vertical ? 1 : 3, pressedPart == kSbDownArrow, downOk);
    if (g.thumbShown)
    {
        RECT t = g.thumb;
        FillRect(dc, &t, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
    }
}

void PaintNcScrollBars(HWND h, HDC dc, int pressedBar, int pressedPart)
{
    Wnd* w = Get(h);
    if (!w)
        return;
    NcLayout l = ComputeNcLayout(w);
    bool enabled = !(w->style & WS_DISABLED);
    // The default pressedBar of -1 equals neither SB_VERT nor SB_HORZ, so both bars are then drawn
    // unpressed.
    if (l.hasV)
        DrawScrollBar(dc, l.vbar, true, ReadScrollBar(h, SB_VERT), enabled,
                      pressedBar == SB_VERT ? pressedPart : kSbNone);
    if (l.hasH)
        DrawScrollBar(dc, l.hbar, false, ReadScrollBar(h, SB_HORZ), enabled,
                      pressedBar == SB_HORZ ? pressedPart : kSbNone);
    if (l.hasV && l.hasH)
        FillRect(dc, &l.corner, GetSysColorBrush(COLOR_3DFACE));
}

// The bars are drawn with the frame at the next paint, so that a list
// setting its bars for every row it adds paints them once.
void RedrawNcScrollBars(HWND h)
{
    if (!IsUiThread())
    {
        // The comma expression supplies the int that OnUi<int> has to return, since the function
        // itself returns nothing.
        OnUi<int>([&] { return RedrawNcScrollBars(h), 0; });
        return;
    }
    Wnd* w = Get(h);
    if (!w || !(w->style & (WS_VSCROLL | WS_HSCROLL)))
        return;
    // Marked even while redraw is off; only the request for a paint is held back.
    w->ncPaintNeeded = true;
    if (w->widget && w->redraw)
        w->widget->update();
}

namespace
{
void Notify(HWND h, int bar, int code, int pos)
{
    // The message carries just 16 bits of the position: 70000 arrives as 4464.
    SendMessage(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos), 0);
}

POINT ToWindow(Wnd* w, POINT screen)
{
    QPoint o = WindowOriginOnScreen(w);
    return POINT{screen.x - o.x(), screen.y - o.y()};
}

bool IsMouse(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= 0x00A9);
}
} // namespace

// Mouse messages and the awaited timer are handed to the caller undispatched; the rest goes
// through the usual dispatch, so the window keeps painting and its other timers keep running.
bool NextCapturedMessage(HWND h, MSG* m, UINT_PTR timer)
{
    while (IsWindow(h) && GetCapture() == h)
    {
        if (!GetMessage(m, nullptr, 0, 0))
        {
            // GetMessage has consumed the WM_QUIT, so it is posted again with its exit code for
            // the outer loop to end too.
            PostQuitMessage((int)m->wParam);
            return false;
        }
        // The window or the capture can go while GetMessage waits, so the loop condition is tested
        // again before the message is used.
        if (!IsWindow(h) || GetCapture() != h)
            return false;
        bool esc =
            (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) && m->wParam == VK_ESCAPE;
        if (esc || (timer && m->message == WM_TIMER && m->hwnd == h && m->wParam == timer))
            return true;
        if (!IsMouse(m->message))
        {
            TranslateMessage(m);
            DispatchMessage(m);
            continue;
        }
        // A mouse message for another window is dropped here and the wait goes on.
        if (m->hwnd == h)
            return true;
    }
    return false;
}

void TrackNcScrollBar(HWND h, int bar, POINT screen)
{
    Wnd* w = Get(h);
    if (!w)
        return;
    bool vert = bar == SB_VERT;
    // Read afresh at each use, because a handler may change the range, page, position or size of
    // the window between two steps.
    auto geometry = [&](RECT* barRect, ScrollBarData* d)
    {
        Wnd* ww = Get(h);
        NcLayout l = ComputeNcLayout(ww);
        *barRect = vert ? l.vbar : l.hbar;
        *d = ReadScrollBar(h, bar);
        return ComputeScrollGeometry(*barRect, vert, *d, !(ww->style & WS_DISABLED));
    };
    RECT barRect;
    ScrollBarData d;
    ScrollGeometry g = geometry(&barRect, &d);
    POINT p = ToWindow(w, screen);
    int part = ScrollPartAt(g, barRect, vert, p);
    if (part == kSbNone || !g.enabled)
        return;
    // Leaving before the capture is taken means that a press on a disabled arrow sends nothing,
    // not even SB_ENDSCROLL.
    if ((part == kSbUpArrow && (d.disabled & ESB_DISABLE_UP)) ||
        (part == kSbDownArrow && (d.disabled & ESB_DISABLE_DOWN)))
        return;
    // A pressed thumb also ends up with SB_PAGEDOWN, but that value is never sent: the thumb has
    // its own codes below.
    int code = part == kSbUpArrow     ? SB_LINEUP
               : part == kSbDownArrow ? SB_LINEDOWN
               : part == kSbPageUp    ? SB_PAGEUP
                                      : SB_PAGEDOWN;
    int grab = 0; // the cursor's offset into the thumb
    int trackPos = d.pos;
    const int startPos = d.pos;
    bool held = true; // the cursor is still over the pressed part
    auto paint = [&]
    {
        if (HDC dc = GetWindowDC(h))
        {
            PaintNcScrollBars(h, dc, bar, held ? part : kSbNone);
            ReleaseDC(h, dc);
        }
    };
    // Needed before the loop, as NextCapturedMessage returns false at once without the capture.
    SetCapture(h);
    if (part == kSbThumb)
    {
        // Keeps the thumb from jumping to the cursor: pressed at 45 with its top at 37, grab is 8,
        // and a move to 66 puts the leading edge at 58.
        grab = (vert ? p.y - g.thumb.top : p.x - g.thumb.left);
        SetScrollBarTracking(h, bar, true, d.pos);
    }
    else
    {
        // Shown pressed before the first step is sent, so the button reacts even if the handler
        // takes long. That handler may destroy the window, hence the test before the timer is set.
        paint();
        Notify(h, bar, code, d.pos);
        if (IsWindow(h))
            SetTimer(h, kScrollRepeatTimer, kScrollFirstDelay, nullptr);
    }
    paint();
    MSG m;
    while (NextCapturedMessage(h, &m, kScrollRepeatTimer))
    {
        if (m.message == WM_TIMER && m.hwnd == h && m.wParam == kScrollRepeatTimer)
        {
            // Setting the same timer id again replaces the long first delay with the short repeat
            // one.
            SetTimer(h, kScrollRepeatTimer, kScrollRepeatDelay, nullptr);
            // A page area repeats only while the cursor is on that side of
            // the thumb; an arrow while the cursor is over it.
            g = geometry(&barRect, &d);
            // The last known cursor position is tested against the new geometry, so paging stops
            // by itself once the thumb has reached the cursor.
            held = ScrollPartAt(g, barRect, vert, p) == part;
            if (held)
                Notify(h, bar, code, d.pos);
            if (IsWindow(h))
                paint();
            continue;
        }
        // Esc does not end the drag; the key is swallowed and tracking goes on.
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
            continue;
        if (!(w = Get(h)))
            break;
        p = ToWindow(w, m.pt);
        if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)
        {
            if (part == kSbThumb)
            {
                g = geometry(&barRect, &d);
                int lead = (vert ? p.y : p.x) - grab;
                int np = ScrollPosFromThumb(g, d, lead);
                // Dragged far to the side of the bar, the thumb goes back to
                // where the drag began, and follows again when the cursor
                // comes back.
                int thick = vert ? barRect.right - barRect.left : barRect.bottom - barRect.top;
                // The distance outside the bar across its length, negative while the cursor is
                // within it. For a bar 16 wide the thumb snaps back beyond 128 pixels.
                int side = vert ? std::max(barRect.left - p.x, p.x - barRect.right)
                                : std::max(barRect.top - p.y, p.y - barRect.bottom);
                if (side > kThumbSnapBack * thick)
                    np = startPos;
                if (np != trackPos)
                {
                    trackPos = np;
                    // Stored before the message goes out, so a handler that reads the bar finds
                    // the full position and not just its 16 bits.
                    SetScrollBarTracking(h, bar, true, trackPos);
                    Notify(h, bar, SB_THUMBTRACK, trackPos);
                    if (IsWindow(h))
                        paint();
                }
            }
            else
            {
                g = geometry(&barRect, &d);
                bool now = ScrollPartAt(g, barRect, vert, p) == part;
                if (now != held)
                {
                    held = now;
                    paint();
                }
            }
            continue;
        }
        if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)
            break;
    }
    if (IsWindow(h))
        KillTimer(h, kScrollRepeatTimer);
    // The loop may have ended because another window took the capture, which must then be left
    // alone.
    if (GetCapture() == h)
        ReleaseCapture();
    if (!IsWindow(h))
        return;
    if (part == kSbThumb)
    {
        // Sent while tracking is still on, so the handler can read the track position. Afterwards
        // the thumb is drawn at the bar's own position again, and stays where it was dropped only
        // if that was set.
        Notify(h, bar, SB_THUMBPOSITION, trackPos);
        if (!IsWindow(h))
            return;
        SetScrollBarTracking(h, bar, false, 0);
    }
    Notify(h, bar, SB_ENDSCROLL, 0);
    held = false;
    if (IsWindow(h))
        paint();
}
} // namespace ui

// The default window procedure: what a window does with a message its own
// procedure passes on, including the classic non-client frame and caption.
#include <set>
#include <algorithm>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/Menu.h"
#include "platform/ui/NcArea.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/res/Resources.h"

namespace ui
{

// The font is built on the first call and kept in the static for every later paint, so callers
// select it and put the old font back but must not delete it.
static HFONT CaptionFont()
{
    static HFONT f = nullptr;
    if (!f)
    {
        LOGFONTA lf{};
        // A negative height asks for a character height of 12 pixels; a positive one would mean
        // the cell height, which includes internal leading.
        lf.lfHeight = -12;
        lf.lfWeight = 700;
        lf.lfCharSet = 134; // GB2312_CHARSET
        strcpy(lf.lfFaceName, "宋体");
        f = CreateFontIndirect(&lf);
    }
    return f;
}

// The frame of the classic look: borders, caption, menu bar, client edge and
// scroll bars, each where ComputeNcLayout puts it.
// The child windows whose last WM_NCACTIVATE said active (an MDI child's
// caption); a window leaves the set when it says inactive or goes.
static std::set<HWND> g_ncActive;
// Meaningful for captioned children: DrawFrame asks it when WS_CHILD is set and judges other
// windows by GetActiveWindow instead.
static bool NcActive(HWND h) { return g_ncActive.count(h) != 0; }
static void SetNcActive(HWND h, bool on)
{
    if (on)
        g_ncActive.insert(h);
    else
        g_ncActive.erase(h);
}

// The buttons at the caption's right end (window coordinates): close, and
// beside it maximize (or restore) and minimize when the window has either
// box; the box it lacks is drawn grey and does nothing.
struct CaptionButtons
{
    RECT close{}, max{}, min{};
    bool minMax = false;
};

// Works inwards from the right end of the caption, and both DrawFrame and HitTest use it, so the
// drawing and the clickable area stay together. With a caption of right 200, top 4 and bottom 23,
// bs is 22 - 4 - 4 = 14, close spans x 184 to 198, max 168 to 182 and min 154 to 168, all from y 6
// to 20.
static CaptionButtons CaptionButtonRects(Wnd* w, const NcLayout& l)
{
    CaptionButtons b;
    RECT cap = l.caption;
    cap.bottom -= 1; // the line below the caption
    int bs = (cap.bottom - cap.top) - 4;
    b.close = RECT{cap.right - bs - 2, cap.top + 2, cap.right - 2, cap.top + 2 + bs};
    // One box is enough to show both buttons; a tool window gets the close button alone whatever
    // its boxes. When this is false max and min stay empty, so users of the struct test minMax
    // first.
    b.minMax = (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !(w->exStyle & WS_EX_TOOLWINDOW);
    if (b.minMax)
    {
        b.max = RECT{b.close.left - 2 - bs, b.close.top, b.close.left - 2, b.close.bottom};
        b.min = RECT{b.max.left - bs, b.close.top, b.max.left, b.close.bottom};
    }
    return b;
}

// Restore stands in for maximize on a maximized window and for minimize on a minimized one.
enum CaptionGlyph
{
    kGlyphClose,
    kGlyphMinimize,
    kGlyphMaximize,
    kGlyphRestore
};

// A raised square button with its glyph, black, or grey over a white
// shadow when the button does nothing.
static void DrawCaptionButton(HDC dc, RECT box, CaptionGlyph glyph, bool enabled)
{
    FillRect(dc, &box, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
    int bs = box.right - box.left;
    if (glyph == kGlyphClose)
    {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ old = SelectObject(dc, pen);
        // For a 14 pixel button n is 6, so the cross covers the 7 rows from top + 3 to top + 9;
        // LineTo leaves out its end point, hence the + 1 and - 1 in the targets.
        int x0 = box.left + 4, y0 = box.top + 3, n = bs - 8;
        // Each diagonal is drawn twice, one pixel apart, to make the stroke two pixels wide.
        for (int k = 0; k < 2; ++k)
        {
            MoveToEx(dc, x0 + k, y0, nullptr);
            LineTo(dc, x0 + k + n, y0 + n + 1);
            MoveToEx(dc, x0 + k + n - 1, y0, nullptr);
            LineTo(dc, x0 + k - 1, y0 + n + 1);
        }
        // The pen has to be out of the DC before it is deleted, since a selected GDI object must
        // not be deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
        return;
    }
    // The colour is a COLOR_ index for GetSysColorBrush, not an RGB value. Right and bottom are
    // exclusive, as FillRect takes them.
    auto fill = [&](int x0, int y0, int x1, int y1, int color)
    {
        RECT p{x0, y0, x1, y1};
        FillRect(dc, &p, GetSysColorBrush(color));
    };
    // A small window outline with a thick top edge.
    auto window = [&](int l, int t, int r, int b, int color)
    {
        fill(l, t, r, t + 2, color);
        fill(l, t, l + 1, b, color);
        fill(r - 1, t, r, b, color);
        fill(l, b - 1, r, b, color);
    };
    // An enabled button needs the second pass alone. A disabled one starts at pass 0, so the white
    // shadow goes down first and the grey glyph covers it where they overlap.
    for (int pass = enabled ? 1 : 0; pass < 2; ++pass)
    {
        int d = pass == 0 ? 1 : 0; // the shadow lies one pixel down and right
        int color = pass == 0 ? COLOR_3DHILIGHT : enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
        int x = box.left + d, y = box.top + d;
        switch (glyph)
        {
        case kGlyphMinimize:
            fill(x + 4, y + bs - 6, x + 10, y + bs - 4, color);
            break;
        case kGlyphMaximize:
            window(x + 3, y + 2, x + bs - 3, y + bs - 3, color);
            break;
        case kGlyphRestore:
            // The rear window comes first, then the face colour wipes the area the front window
            // will cover, then the front outline is drawn. In another order the rear outline would
            // show through the front one.
            window(x + 5, y + 2, x + bs - 3, y + 8, color);
            fill(x + 4, y + 5, x + bs - 5, y + bs - 3, COLOR_3DFACE);
            window(x + 3, y + 5, x + bs - 5, y + bs - 3, color);
            break;
        default:
            break;
        }
    }
}

// Draws from the outside in, in window coordinates, so the DC must have its origin at the window's
// top left corner, as the one from GetWindowDC does. WM_NCPAINT and WM_PRINT both come here.
static void DrawFrame(HWND h, Wnd* w, HDC dc)
{
    NcLayout l = ComputeNcLayout(w);
    RECT r = l.window;
    DWORD st = w->style, ex = w->exStyle;
    if ((st & WS_THICKFRAME) || (st & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    {
        // BF_ADJUST shrinks r past the two pixel edge, so the rings below land inside it. A
        // sizable window gets 2 + 2 = 4 pixels of border, a dialog frame 2 + 1 = 3.
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        int extra = (st & WS_THICKFRAME) ? 2 : 1;
        for (int i = 0; i < extra; ++i)
        {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
            InflateRect(&r, -1, -1);
        }
    }
    else if (st & WS_BORDER)
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so a plain nonzero test would
    // also accept a window that has just a border.
    if ((st & WS_CAPTION) == WS_CAPTION)
    {
        RECT cap = l.caption;
        cap.bottom -= 1; // the line below is face colour
        int ch = cap.bottom - cap.top;
        // The second test keeps an owner's caption in the active colours while a dialog it owns is
        // the active window.
        bool active = h == GetActiveWindow() || GetAncestor(GetActiveWindow(), GA_ROOTOWNER) == h;
        // A child with a caption (an MDI child) is active as its last
        // WM_NCACTIVATE said, while its top-level window is.
        if (st & WS_CHILD)
        {
            HWND root = GetAncestor(h, GA_ROOT);
            active = NcActive(h) && (root == GetActiveWindow() || GetAncestor(GetActiveWindow(), GA_ROOTOWNER) == root);
        }
        TRIVERTEX v[2];
        COLORREF c1 = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        COLORREF c2 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
        // TRIVERTEX channels are 16 bits wide, so each 8 bit value moves to the high byte: 0x80
        // becomes 0x8000.
        v[0] = TRIVERTEX{cap.left, cap.top, (USHORT)(GetRValue(c1) << 8), (USHORT)(GetGValue(c1) << 8),
                         (USHORT)(GetBValue(c1) << 8), 0};
        v[1] = TRIVERTEX{cap.right, cap.bottom, (USHORT)(GetRValue(c2) << 8), (USHORT)(GetGValue(c2) << 8),
                         (USHORT)(GetBValue(c2) << 8), 0};
        // The two numbers are indices into v, the upper left and lower right vertices; the
        // horizontal mode blends from c1 at the left to c2 at the right.
        GRADIENT_RECT gr{0, 1};
        GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
        RECT line{cap.left, cap.bottom, cap.right, cap.bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
        RECT text = cap;
        // The title keeps 4 pixels from the left and ends 2 pixels before the leftmost button.
        // With close at 184 and min at 154 its right edge goes from 182 to 152, and a longer title
        // ends in an ellipsis.
        text.left += 4;
        if (st & WS_SYSMENU)
        {
            CaptionButtons b = CaptionButtonRects(w, l);
            DrawCaptionButton(dc, b.close, kGlyphClose, true);
            text.right = b.close.left - 2;
            if (b.minMax)
            {
                DrawCaptionButton(dc, b.max, w->maximized ? kGlyphRestore : kGlyphMaximize,
                                  (st & WS_MAXIMIZEBOX) != 0);
                DrawCaptionButton(dc, b.min, w->minimized ? kGlyphRestore : kGlyphMinimize,
                                  (st & WS_MINIMIZEBOX) != 0);
                text.right = b.min.left - 2;
            }
        }
        HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawText(dc, w->text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
    // An empty menu rectangle means there is no bar to draw.
    if (l.menu.bottom > l.menu.top)
        DrawMenuBarItems(dc, w->menu, l.menu, -1, 0);
    // BF_ADJUST changes this copy, so when a window has both edge styles the static edge is drawn
    // inside the client edge and not over it.
    RECT e = l.edge;
    if (ex & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (ex & WS_EX_STATICEDGE)
        DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    PaintNcScrollBars(h, dc);
}

// A window region leaves the window where the region is not: the point
// falls through to what lies below.
static bool InRegion(Wnd* w, int x, int y) { return !w->region || PtInRegion(w->region, x, y); }

// Answers in order of priority: outside, client area, sizing border, caption, menu bar, scroll
// bars, corner, and HTBORDER for whatever is left. Everything after the first step is in window
// coordinates, which w->client uses too.
static LRESULT HitTest(Wnd* w, POINT screen)
{
    QPoint o = WindowOriginOnScreen(w);
    int x = screen.x - o.x(), y = screen.y - o.y();
    int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    // Right and bottom are exclusive: in a window 200 wide, x = 199 is inside and x = 200 is not.
    if (x < 0 || y < 0 || x >= cx || y >= cy || !InRegion(w, x, y))
        return HTNOWHERE;
    if (x >= w->client.left && x < w->client.right && y >= w->client.top && y < w->client.bottom)
        return HTCLIENT;
    NcLayout l = ComputeNcLayout(w);
    POINT p{x, y};
    if ((w->style & WS_THICKFRAME) && !PtInRect(&l.inner, p))
    {
        // The sizing border; its corners reach along the edges.
        const int corner = 16;
        bool left = x < corner, right = x >= cx - corner, top = y < corner, bottom = y >= cy - corner;
        bool onLeft = x < l.inner.left, onRight = x >= l.inner.right, onTop = y < l.inner.top,
             onBottom = y >= l.inner.bottom;
        if ((onTop || onLeft) && top && left)
            return HTTOPLEFT;
        if ((onTop || onRight) && top && right)
            return HTTOPRIGHT;
        if ((onBottom || onLeft) && bottom && left)
            return HTBOTTOMLEFT;
        if ((onBottom || onRight) && bottom && right)
            return HTBOTTOMRIGHT;
        if (onLeft)
            return HTLEFT;
        if (onRight)
            return HTRIGHT;
        if (onTop)
            return HTTOP;
        return HTBOTTOM;
    }
    if (PtInRect(&l.caption, p))
    {
        if (w->style & WS_SYSMENU)
        {
            // These two are tested before close because the close area below is wider than the
            // drawn button. With a caption ending at 200 and 19 high it begins at 181, while the
            // max button runs up to 182, so that shared column belongs to max.
            CaptionButtons b = CaptionButtonRects(w, l);
            if (b.minMax && PtInRect(&b.max, p))
                return HTMAXBUTTON;
            if (b.minMax && PtInRect(&b.min, p))
                return HTMINBUTTON;
        }
        int ch = l.caption.bottom - l.caption.top;
        // Takes the whole square at the caption's right end, margins around the drawn button
        // included, so a press slightly beside the cross still closes.
        if ((w->style & WS_SYSMENU) && x >= l.caption.right - ch)
            return HTCLOSE;
        return HTCAPTION;
    }
    if (PtInRect(&l.menu, p))
        return HTMENU;
    if (l.hasV && PtInRect(&l.vbar, p))
        return HTVSCROLL;
    if (l.hasH && PtInRect(&l.hbar, p))
        return HTHSCROLL;
    if (l.hasV && l.hasH && PtInRect(&l.corner, p))
    {
        // The size box between the bars sizes a sizable window whose corner it is.
        if ((w->style & WS_THICKFRAME) && l.corner.right == l.inner.right && l.corner.bottom == l.inner.bottom)
            return HTBOTTOMRIGHT;
        return HTSIZE;
    }
    return HTBORDER;
}

// The WMSZ_ edge of a sizing hit code, or 0.
static int SizingEdge(LRESULT hit)
{
    // The WMSZ_ values start at 1, which leaves 0 free to mean that the hit code is not a border;
    // SizeMoveLoop reads 0 as a move.
    switch (hit)
    {
    case HTLEFT:
        return WMSZ_LEFT;
    case HTRIGHT:
        return WMSZ_RIGHT;
    case HTTOP:
        return WMSZ_TOP;
    case HTTOPLEFT:
        return WMSZ_TOPLEFT;
    case HTTOPRIGHT:
        return WMSZ_TOPRIGHT;
    case HTBOTTOM:
        return WMSZ_BOTTOM;
    case HTBOTTOMLEFT:
        return WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT:
        return WMSZ_BOTTOMRIGHT;
    }
    return 0;
}

// The modal move (edge 0) or sizing drag of a window: WM_ENTERSIZEMOVE, then
// for every mouse move WM_MOVING or WM_SIZING with the proposed rectangle
// (which the window may change) and the move itself, WM_EXITSIZEMOVE when
// the button is released. Sizing keeps within WM_GETMINMAXINFO's track
// sizes, the opposite edge staying put; Esc puts the window back.
static void SizeMoveLoop(HWND h, int edge, POINT start)
{
    Wnd* w = Get(h);
    if (!w)
        return;
    // Every step is worked out from this rectangle and the point of the press, not from the last
    // step, so clamping or a handler's change to the rectangle doesn't build up as drift. It is
    // also what a cancelled drag returns to.
    RECT startRect = w->rect;
    MINMAXINFO mmi{};
    // The defaults go in before the message is sent, so a window that leaves WM_GETMINMAXINFO to
    // DefWindowProc, which doesn't touch the structure, is sized within them.
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{1 << 14, 1 << 14};
    mmi.ptMaxSize = mmi.ptMaxTrackSize;
    // A child window has no system minimum and may shrink to nothing unless its handler says
    // otherwise.
    if (w->style & WS_CHILD)
        mmi.ptMinTrackSize = POINT{0, 0};
    if (edge)
        SendMessage(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    // A corner sets two of these flags, one for each axis, and the axes are then clamped
    // independently.
    bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
    SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(h);
    // For a move SWP_NOSIZE is set, so a WM_MOVING handler can change the position but a changed
    // size is ignored.
    auto place = [&](const RECT& r) {
        SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (edge ? 0 : SWP_NOSIZE));
    };
    MSG m;
    while (NextCapturedMessage(h, &m))
    {
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
        {
            place(startRect); // Esc
            break;
        }
        if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)
            break;
        // Other messages neither move the window nor end the drag.
        if (m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE)
            continue;
        int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
        RECT r = startRect;
        if (!edge)
            OffsetRect(&r, dx, dy);
        else
        {
            // std::clamp needs its low bound not to exceed the high one, so a maximum smaller than
            // the minimum is raised to the minimum.
            int minX = mmi.ptMinTrackSize.x, maxX = std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
            int minY = mmi.ptMinTrackSize.y, maxY = std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
            // The left edge moves while the right one holds. With left 100, right 300 and a
            // minimum width of 120, a drag of 150 asks for 250 but stops at 300 - 120 = 180.
            if (left)
                r.left = std::clamp((int)(startRect.left + dx), (int)startRect.right - maxX, (int)startRect.right - minX);
            if (right)
                r.right = std::clamp((int)(startRect.right + dx), (int)startRect.left + minX, (int)startRect.left + maxX);
            if (top)
                r.top = std::clamp((int)(startRect.top + dy), (int)startRect.bottom - maxY, (int)startRect.bottom - minY);
            if (bottom)
                r.bottom =
                    std::clamp((int)(startRect.bottom + dy), (int)startRect.top + minY, (int)startRect.top + maxY);
        }
        SendMessage(h, edge ? WM_SIZING : WM_MOVING, (WPARAM)edge, (LPARAM)&r);
        // The handler may have destroyed the window, and then there is nothing left to place or to
        // tell. The loop works with h after the first messages, not with w, for the same reason.
        if (!IsWindow(h))
            return;
        place(r);
    }
    // The capture may have passed to another window during the drag; that one keeps it.
    if (GetCapture() == h)
        ReleaseCapture();
    if (IsWindow(h))
        SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

// Alt pressed and released with no key between opens the menu bar.
HWND g_altAlone = nullptr;

// Keys arrive at the focused window, often a child, while the menu bar belongs to its top-level
// window. Null means that window has no bar to open.
static HWND MenuOwner(HWND h)
{
    HWND root = GetAncestor(h, GA_ROOT);
    Wnd* r = Get(root);
    return r && MenuBarHeight(r) ? root : nullptr;
}

static HBRUSH ClassBrush(Wnd* w)
{
    // The field holds nothing, a system colour index plus one, or a real brush. COLOR_WINDOW + 1
    // is 6, for instance, and gives system colour 5; the offset of one keeps colour 0 apart from
    // null.
    HBRUSH b = w->cls->wc.hbrBackground;
    if (!b)
        return nullptr;
    uintptr_t v = (uintptr_t)b;
    if (v >= 1 && v <= 31)
        return GetSysColorBrush((int)v - 1); // COLOR_xxx + 1
    return b;
}

} // namespace ui

using namespace ui;

// Messages it doesn't handle, and a handle with no Wnd behind it, return 0. Many cases send
// further messages through SendMessage, so the window's own procedure sees them first; as that may
// destroy the window, w must be looked up again before it is used after such a call.
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Wnd* w = Get(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE:
    {
        // With wp set, lp points to an NCCALCSIZE_PARAMS whose first rectangle is the proposed
        // window; otherwise it points to a plain RECT. Either way the window rectangle comes in
        // and the client rectangle goes out in its place.
        RECT* r = wp ? &((NCCALCSIZE_PARAMS*)lp)->rgrc[0] : (RECT*)lp;
        // The layout is computed for the proposed size, not the present one, and starts at (0, 0),
        // hence the offset. For a window at (100, 50), a client origin of (4, 23) in the layout
        // comes out as (104, 73).
        NcLayout l = ComputeNcLayout(w, r->right - r->left, r->bottom - r->top);
        RECT c = l.client;
        OffsetRect(&c, r->left, r->top);
        *r = c;
        return 0;
    }
    case WM_NCHITTEST:
        // The coordinates are signed, since a screen left of or above the primary one has negative
        // positions: 0xFFF6 must be read as -10, not 65526.
        return HitTest(w, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
    case WM_NCPAINT:
    {
        NcLayout l = ComputeNcLayout(w);
        // The client area fills the window, so there is no frame to draw.
        if (EqualRect(&l.client, &l.window))
            return 0;
        HDC dc = GetWindowDC(h);
        if (dc)
        {
            DrawFrame(h, w, dc);
            ReleaseDC(h, dc);
        }
        return 0;
    }
    case WM_NCDESTROY:
        // Without this the set would keep a dead handle, and a later window given the same value
        // would begin as active.
        SetNcActive(h, false);
        return 0;
    case WM_NCACTIVATE:
        SetNcActive(h, wp != 0);
        if ((w->style & WS_CAPTION) == WS_CAPTION)
        {
            // The caption colours depend on the state just stored, so the frame needs painting
            // again; windows without a caption look the same either way.
            w->ncPaintNeeded = true;
            ScheduleBlit(w, w->widget->rect());
        }
        return TRUE;
    case WM_ICONERASEBKGND:
    case WM_ERASEBKGND:
    {
        HBRUSH b = ClassBrush(w);
        // Returning 0 tells the sender that the background has not been erased.
        if (!b || !wp)
            return 0;
        RECT r;
        GetClientRect(h, &r);
        FillRect((HDC)wp, &r, b);
        return 1;
    }
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // Even with nothing to draw, the pair is needed to mark the update region as painted;
        // otherwise WM_PAINT would keep coming.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINT:
    {
        HDC dc = (HDC)wp;
        if ((lp & PRF_CHECKVISIBLE) && !IsWindowVisible(h))
            return 0;
        // Frame, background and client content go in this order so that each later part paints
        // over the earlier one. The last two are sent as messages to let the window's own
        // procedure draw them.
        if (lp & PRF_NONCLIENT)
            DrawFrame(h, w, dc);
        if (lp & PRF_ERASEBKGND)
            SendMessage(h, WM_ERASEBKGND, wp, 0);
        if (lp & PRF_CLIENT)
            SendMessage(h, WM_PRINTCLIENT, wp, lp);
        return 0;
    }
    case WM_SETTEXT:
        // A null pointer sets an empty title.
        w->text = lp ? (const char*)lp : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION)
        {
            w->ncPaintNeeded = true;
            ScheduleBlit(w, w->widget->rect());
        }
        return TRUE;
    case WM_GETTEXT:
    {
        char* buf = (char*)lp;
        int max = (int)wp;
        if (!buf || max <= 0)
            return 0;
        // wp counts the terminating zero, so one place is kept for it: with room for 5, "Hello" is
        // copied as "Hell" and 4 is returned.
        int n = std::min(w->text.GetLength(), max - 1);
        memcpy(buf, (const char*)w->text, (size_t)n);
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return w->text.GetLength();
    case WM_CLOSE:
        DestroyWindow(h);
        return 0;
    case WM_WINDOWPOSCHANGED:
    {
        auto* pos = (WINDOWPOS*)lp;
        // WM_SIZE and WM_MOVE come from here, so a window procedure that handles
        // WM_WINDOWPOSCHANGED without passing it on gets neither from this path.
        if (!(pos->flags & SWP_NOCLIENTSIZE))
            SendMessage(h, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                        MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        // The WM_SIZE handler may have destroyed the window, so w is fetched again before its
        // rectangles are read. The position sent is that of the client area, not of the frame.
        if ((w = Get(h)) && !(pos->flags & SWP_NOCLIENTMOVE))
            SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
        return 0;
    }
    case WM_ACTIVATE:
        // The high word is nonzero for a minimized window, which is activated without taking the
        // focus.
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp))
            SetFocus(h);
        return 0;
    case WM_SETCURSOR:
        // The parent is asked first and a nonzero answer ends the matter, so a parent can override
        // the cursor over its children. Parents that also pass the message on carry it further up.
        if ((w->style & WS_CHILD) && w->parent && SendMessage(w->parent, WM_SETCURSOR, wp, lp))
            return TRUE;
        // The hit code is read as signed because HTERROR is negative.
        switch ((SHORT)LOWORD(lp))
        {
        case HTCLIENT:
            if (w->cls->wc.hCursor)
                SetCursor(w->cls->wc.hCursor);
            break;
        case HTLEFT:
        case HTRIGHT:
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        case HTTOP:
        case HTBOTTOM:
            SetCursor(LoadCursor(nullptr, IDC_SIZENS));
            return TRUE;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
            return TRUE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            SetCursor(LoadCursor(nullptr, IDC_SIZENESW));
            return TRUE;
        default:
            if ((SHORT)LOWORD(lp) != HTERROR && (SHORT)LOWORD(lp) != HTNOWHERE)
                SetCursor(LoadCursor(nullptr, IDC_ARROW));
            break;
        }
        return FALSE;
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent)
        {
            LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wp, lp);
            // Zero counts as no answer from the parent, and the window then decides for itself
            // below.
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    {
        HDC dc = (HDC)wp;
        // Edits and list boxes get the window colour, the others the face colour. The text
        // background set here matches the brush returned, so text doesn't stand in boxes of
        // another colour; scroll bars have a brush of their own.
        bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
        if (msg == WM_CTLCOLORSCROLLBAR)
            return (LRESULT)GetSysColorBrush(COLOR_SCROLLBAR);
        return (LRESULT)GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE);
    }
    case WM_NCLBUTTONDOWN:
    {
        POINT pt{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        if (wp == HTVSCROLL || wp == HTHSCROLL)
            TrackNcScrollBar(h, wp == HTVSCROLL ? SB_VERT : SB_HORZ, pt);
        else if (wp == HTMENU)
        {
            NcLayout l = ComputeNcLayout(w);
            std::vector<RECT> items = MenuBarItemRects(w->menu, l.menu);
            // The item rectangles are in window coordinates and the press in screen coordinates,
            // so the window's origin is taken off before they are compared.
            QPoint o = WindowOriginOnScreen(w);
            POINT p{pt.x - o.x(), pt.y - o.y()};
            for (size_t i = 0; i < items.size(); ++i)
                if (PtInRect(&items[i], p))
                {
                    TrackMenuBarItem(h, (int)i);
                    break;
                }
        }
        else if (wp == HTCAPTION && !(w->style & WS_CHILD) && !w->maximized)
            SizeMoveLoop(h, 0, pt);
        else if (int edge = SizingEdge((LRESULT)wp); edge && (w->style & WS_THICKFRAME) && !w->maximized)
            SizeMoveLoop(h, edge, pt);
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        // A second quick press on a bar is a press like the first; on the
        // caption it maximizes or restores a window that can be maximized.
        if (wp == HTVSCROLL || wp == HTHSCROLL)
            TrackNcScrollBar(h, wp == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
        else if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && !(w->style & WS_CHILD))
            PostMessage(h, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lp);
        return 0;
    case WM_NCLBUTTONUP:
        // A click on a caption button is its command; a button whose box
        // the window lacks does nothing.
        if (wp == HTCLOSE)
            PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, lp);
        else if (wp == HTMAXBUTTON && (w->style & WS_MAXIMIZEBOX))
            PostMessage(h, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lp);
        else if (wp == HTMINBUTTON && (w->style & WS_MINIMIZEBOX))
            PostMessage(h, WM_SYSCOMMAND, w->minimized ? SC_RESTORE : SC_MINIMIZE, lp);
        return 0;
    case WM_CANCELMODE:
        // The capture may belong to another window, which must not lose it here.
        if (GetCapture() == h)
            ReleaseCapture();
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command and are masked off: 0xF063 still reads as
        // 0xF060, SC_CLOSE.
        switch (wp & 0xFFF0)
        {
        case SC_CLOSE:
            // Sent as WM_CLOSE so that the window's procedure can refuse or ask first; the window
            // is destroyed when that message reaches the default handling.
            if (!(w->cls->wc.style & CS_NOCLOSE))
                SendMessage(h, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(h, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(h, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(h, SW_RESTORE);
            return 0;
        case SC_KEYMENU:
            // For SC_KEYMENU, lp holds the character typed with Alt, or 0 when Alt or F10 was
            // pressed alone.
            if (lp == VK_SPACE)
            {
                // Alt+Space: the system menu under the caption's left end;
                // its command comes back as WM_SYSCOMMAND.
                if ((w->style & WS_SYSMENU) && (w->style & WS_CAPTION) == WS_CAPTION)
                {
                    NcLayout l = ComputeNcLayout(w);
                    QPoint o = WindowOriginOnScreen(w);
                    int chosen = TrackSystemMenu(h, o.x() + l.caption.left, o.y() + l.caption.bottom);
                    // Zero means nothing was chosen, and the window may have gone while the menu
                    // was open.
                    if (chosen && IsWindow(h))
                        PostMessage(h, WM_SYSCOMMAND, (WPARAM)chosen, 0);
                }
                return 0;
            }
            if (MenuBarHeight(w))
            {
                // Without a character the bar goes into keyboard mode; with one, the item having
                // that mnemonic opens. A negative index means no item matches, which gives a beep.
                if (!lp)
                    MenuBarKeyboardMode(h);
                else if (int item = MenuBarMnemonic(w->menu, (unsigned char)lp); item >= 0)
                    TrackMenuBarItem(h, item);
                else
                    MessageBeep(0);
            }
            return 0;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 30 is set when the key was already down, so the first press of Alt records the
        // window, and a repeat or another system key clears it again.
        g_altAlone = wp == VK_MENU && !(lp & (1 << 30)) ? h : nullptr;
        // Bit 29 says Alt is held. The close command goes to the top-level window even when a
        // child has the focus.
        if (wp == VK_F4 && (lp & (1 << 29)))
            PostMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (wp == VK_F10 && GetKeyState(VK_SHIFT) >= 0)
        {
            if (HWND owner = MenuOwner(h))
                SendMessage(owner, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        else if (wp == VK_F10)
            SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM(0xFFFF, 0xFFFF)); // Shift+F10
        return 0;
    case WM_KEYDOWN:
        // An ordinary key also breaks the lone Alt press.
        g_altAlone = nullptr;
        return 0;
    case WM_KEYUP:
        // The menu key asks for the context menu, from the keyboard (-1, -1).
        if (wp == VK_APPS)
            SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM(0xFFFF, 0xFFFF));
        return 0;
    case WM_RBUTTONUP:
    {
        // A right click asks for the context menu, at the click (screen).
        POINT at{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        // WM_RBUTTONUP carries client coordinates and WM_CONTEXTMENU screen ones. The casts keep
        // the low 16 bits, so negative positions survive the packing.
        ClientToScreen(h, &at);
        SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM((WORD)(SHORT)at.x, (WORD)(SHORT)at.y));
        return 0;
    }
    case WM_SYSKEYUP:
        // The release has to reach the same window as the press; if the focus moved in between,
        // the menu stays shut.
        if (wp == VK_MENU && g_altAlone == h)
        {
            g_altAlone = nullptr;
            if (HWND owner = MenuOwner(h))
                SendMessage(owner, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt with a character is no longer Alt alone, so releasing Alt afterwards must not open
        // the menu bar as well.
        g_altAlone = nullptr;
        if (lp & (1 << 29))
        {
            if (wp == VK_SPACE) // the top-level window's system menu
                SendMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, wp);
            else if (HWND owner = MenuOwner(h))
                SendMessage(owner, WM_SYSCOMMAND, SC_KEYMENU, wp);
            else
                MessageBeep(0);
        }
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // Passed from parent to parent until a procedure handles it or a window that isn't a child
        // is reached, where it ends with 0.
        if ((w->style & WS_CHILD) && w->parent)
            return SendMessage(w->parent, msg, wp, lp);
        return 0;
    case WM_SETREDRAW:
        // Turning redraw on again asks for a repaint, so that changes made while it was off become
        // visible.
        w->redraw = wp != 0;
        if (wp && w->widget)
            w->widget->update();
        return 0;
    case WM_SETICON:
    {
        // The previous icon is handed back, so the caller can restore or destroy it; nothing is
        // destroyed here. A nonzero wp means the big icon, as in WM_GETICON.
        HICON old = wp ? w->iconBig : w->iconSmall;
        if (wp)
            w->iconBig = (HICON)lp;
        else
            w->iconSmall = (HICON)lp;
        return (LRESULT)old;
    }
    case WM_GETICON:
        return (LRESULT)(wp ? w->iconBig : w->iconSmall);
    case WM_QUERYDRAGICON:
        return (LRESULT)w->cls->wc.hIcon;
    case WM_SHOWWINDOW:
    case WM_GETDLGCODE:
    case WM_PRINTCLIENT:
    case WM_COPYDATA:
    case WM_GETFONT:
    case WM_SETFONT:
        return 0;
    }
    return 0;
}

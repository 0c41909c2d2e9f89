// Geometry, z-order, visibility, enabling, activation, focus, capture and
// window texts.
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <algorithm>

#include "platform/ui/NcArea.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/Gdi.h"

namespace ui
{
// Implements window placement, showing, activation, focus, capture and hit testing on Wnd records
// that are mirrored to Qt widgets. SetWindowPos is the hub: moving, showing, hiding, maximising
// and raising go through it, and it updates the record, the client area, the sibling order and the
// widget before it reports WM_WINDOWPOSCHANGED. Sent messages run handlers that may destroy the
// window, so the code looks the record up again after them before going on. Calls that begin with
// an IsUiThread test rerun themselves on the UI thread, while several readers take the map lock
// instead. Focus, active window and capture are single shared handles.
extern std::vector<HWND> g_topLevels;
// Each may be null. Focus and capture are changed before the loser is told, so its handler already
// sees the new holder; the active window changes after the old one is told.
extern HWND g_focus, g_active, g_capture;
// Returns frame thicknesses in a RECT, not a rectangle: left is the width of the left edge, top
// the height above the client area.
RECT DefaultClientInsets(DWORD style, DWORD exStyle);

// Gives the list that holds the window's z-order, front first. The result is null for a child
// whose parent is gone.
static std::vector<HWND>* Siblings(Wnd* w)
{
    if (w->style & WS_CHILD)
    {
        Wnd* p = Get(w->parent);
        return p ? &p->children : nullptr;
    }
    return &g_topLevels;
}

// Moves the window within its sibling list, then brings the widgets in line. The list decides
// painting order and hit testing.
static void Restack(Wnd* w, HWND after)
{
    std::vector<HWND>* sib = Siblings(w);
    if (!sib)
        return;
    // Taken out first, so the window can't appear twice and the position searched for below is
    // already correct.
    sib->erase(std::remove(sib->begin(), sib->end(), w->h), sib->end());
    if (after == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
    else if (after == HWND_NOTOPMOST)
        w->exStyle &= ~(DWORD)WS_EX_TOPMOST;
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
        sib->insert(sib->begin(), w->h);
    else if (after == HWND_BOTTOM)
        sib->push_back(w->h);
    else
    {
        auto it = std::find(sib->begin(), sib->end(), after);
        // Goes directly below `after`: in A, B, C, placing C after A gives A, C, B. An unknown
        // `after` sends the window to the bottom.
        sib->insert(it == sib->end() ? sib->end() : it + 1, w->h);
    }
    if (w->style & WS_CHILD)
        SyncZOrder(Get(w->parent));
    else if (w->widget && QGuiApplication::platformName() != "offscreen")
    {
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST)
        {
            // Qt hides a widget when its window flags change, so visibility is noted first and
            // restored afterwards.
            bool vis = w->widget->isVisible();
            w->widget->setWindowFlag(Qt::WindowStaysOnTopHint, after == HWND_TOPMOST);
            if (vis)
                w->widget->show();
        }
        w->widget->raise();
    }
}

// Works out the client area, stored relative to the window's top left corner. Without sendNcCalc
// the standard layout is used and no message is sent; otherwise the window decides through
// WM_NCCALCSIZE.
void RecomputeClient(HWND h, WINDOWPOS* pos, bool sendNcCalc)
{
    Wnd* w = Get(h);
    if (!w)
        return;
    if (!sendNcCalc)
    {
        w->client = ComputeNcLayout(w).client;
        return;
    }
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = w->rect;
    p.rgrc[1] = w->rect;
    // The stored client area is shifted by the window's position, because the message uses the
    // coordinates of the window rectangle.
    p.rgrc[2] = RECT{w->rect.left + w->client.left, w->rect.top + w->client.top, w->rect.left + w->client.right,
                     w->rect.top + w->client.bottom};
    p.lppos = pos;
    SendMessage(h, WM_NCCALCSIZE, TRUE, (LPARAM)&p);
    // The handler may have destroyed the window; the old pointer must not be used past this point.
    if (!(w = Get(h)))
        return;
    RECT r = p.rgrc[0];
    // Back to window-relative form, with the size held at 0 or more: a window from 100 to 104
    // whose frame gives left 104 and right 100 gets a client area from 4 to 4.
    w->client = RECT{r.left - w->rect.left, r.top - w->rect.top, std::max(r.left, r.right) - w->rect.left,
                     std::max(r.top, r.bottom) - w->rect.top};
}

// Declared early because SetWindowPos needs it; the definition follows further down.
static void Activate(HWND h, bool byMouse);

// Whether minimising the window goes through the window manager: a top-level
// window that has a task bar entry to come back by, on a display with one.
static bool MinimisesThroughWindowManager(const Wnd* w)
{
    return !(w->style & WS_CHILD) && !(w->exStyle & WS_EX_TOOLWINDOW) && w->widget && DesktopHasWindowManager();
}

// The Qt window's state without `off` and with `on`, set only when that
// changes it (each change goes to the window manager).
static void ChangeQtState(Wnd* w, Qt::WindowStates off, Qt::WindowStates on)
{
    Qt::WindowStates now = w->widget->windowState();
    // `off` is cleared before `on` is added, so a state named in both ends up set.
    Qt::WindowStates want = (now & ~off) | on;
    if (want != now)
        w->widget->setWindowState(want);
}

// A window back from its icon shows its native window again, out of the
// window manager's iconified state when it went there.
static void ShowFromIcon(Wnd* w, Qt::WindowStates off)
{
    // Only a window iconified by the window manager needs its Qt state undone; one that was merely
    // hidden is just shown again.
    if (w->iconified)
        ChangeQtState(w, off | Qt::WindowMinimized, {});
    w->iconified = false;
    if (w->style & WS_VISIBLE)
        w->widget->show();
}
} // namespace ui

using namespace ui;

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    if (!IsWindow(h))
        return FALSE;
    // The whole call is repeated on the UI thread. The lambda captures by reference, which holds
    // because this call returns the lambda's result and so outlives it.
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return SetWindowPos(h, after, x, y, cx, cy, flags); });
    Wnd* w = Get(h);
    // From here on this record is what counts, not the parameters: handlers edit it and its flags
    // are refined along the way.
    WINDOWPOS wp{h, after, x, y, cx, cy, flags};
    // Under SWP_NOMOVE or SWP_NOSIZE the caller's numbers are meaningless, so the current ones are
    // filled in for handlers that read them.
    if (flags & SWP_NOMOVE)
    {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE)
    {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
    // A request that changes nothing is marked as such. Moving a window at 10,10 to 10,10 thus
    // causes no repaint of the parent.
    if (wp.x == w->rect.left && wp.y == w->rect.top)
        wp.flags |= SWP_NOMOVE;
    if (wp.cx == w->rect.right - w->rect.left && wp.cy == w->rect.bottom - w->rect.top)
        wp.flags |= SWP_NOSIZE;
    // Showing a visible window, or hiding a hidden one, is dropped here so that the repaint and
    // activation below don't run for it.
    if ((wp.flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE))
        wp.flags &= ~(UINT)SWP_SHOWWINDOW;
    if ((wp.flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE))
        wp.flags &= ~(UINT)SWP_HIDEWINDOW;
    if (!(wp.flags & SWP_NOSIZE) && !(w->style & WS_CHILD))
    {
        MINMAXINFO mmi{};
        // The default upper limit is 16384 in both directions; the minimum starts at 0 from the
        // initialiser.
        mmi.ptMaxSize = POINT{1 << 14, 1 << 14};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        SendMessage(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
        if ((w->style & WS_THICKFRAME))
        {
            // std::clamp needs its upper bound not to be below the lower one. If a window answers
            // with minimum 300 and maximum 200, the bound becomes 300 and the width is 300.
            wp.cx = std::clamp(wp.cx, (int)mmi.ptMinTrackSize.x, (int)std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            wp.cy = std::clamp(wp.cy, (int)mmi.ptMinTrackSize.y, (int)std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        }
    }
    // Sent after the size limits, so the handler has the last word: what it writes into wp, flags
    // included, is used as it stands.
    if (!(wp.flags & SWP_NOSENDCHANGING))
        SendMessage(h, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
    if (!(w = Get(h)))
        return FALSE;
    // Kept for the comparisons below and for repainting what the window uncovers.
    RECT oldRect = w->rect, oldClient = w->client;
    if (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE))
    {
        // Position and size are taken separately: whichever the flags exclude comes from the
        // record, even if a handler wrote other numbers.
        int nx = (wp.flags & SWP_NOMOVE) ? w->rect.left : wp.x;
        int ny = (wp.flags & SWP_NOMOVE) ? w->rect.top : wp.y;
        int ncx = (wp.flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : wp.cx;
        int ncy = (wp.flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : wp.cy;
        w->rect = RECT{nx, ny, nx + ncx, ny + ncy};
    }
    // The client area is relative to the window, so a pure move leaves it valid. SWP_FRAMECHANGED
    // forces the calculation at an unchanged size, for instance after a style change.
    if (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED))
    {
        RecomputeClient(h, &wp, true);
        if (!(w = Get(h)))
            return FALSE;
    }
    if (!(wp.flags & SWP_NOZORDER))
        Restack(w, wp.hwndInsertAfter);
    // Compares the client area, not the window: a frame change alone can alter it, and a resize
    // can leave it as it was.
    bool sizeChanged = (w->client.right - w->client.left) != (oldClient.right - oldClient.left) ||
                       (w->client.bottom - w->client.top) != (oldClient.bottom - oldClient.top);
    // Compares origins including the window position: with a frame of 4, moving from 10 to 20
    // takes the client origin from 14 to 24.
    bool clientMoved = (w->rect.left + w->client.left) != (oldRect.left + oldClient.left) ||
                       (w->rect.top + w->client.top) != (oldRect.top + oldClient.top);
    if (!sizeChanged)
        wp.flags |= SWP_NOCLIENTSIZE;
    if (!clientMoved)
        wp.flags |= SWP_NOCLIENTMOVE;
    SyncWidgetGeometry(w);
    // Children keep their place in the client area; their widgets follow a
    // moved client origin.
    if (w->client.left != oldClient.left || w->client.top != oldClient.top)
        for (HWND c : w->children)
            if (Wnd* cw = Get(c))
                SyncWidgetGeometry(cw);
    if (wp.flags & SWP_SHOWWINDOW)
    {
        // Set before the widget is shown, so whatever the show triggers already finds the window
        // visible.
        w->style |= WS_VISIBLE;
        // A minimised top-level window stays off the screen, or shows as
        // the window manager's icon.
        if (!w->minimized || (w->style & WS_CHILD) || w->iconified)
            w->widget->show();
        w->ncPaintNeeded = true;
        InvalidateRect(h, nullptr, TRUE);
        // Visible children are marked for repainting too, with their frames and everything below
        // them.
        for (HWND c : w->children)
            if (Get(c) && (Get(c)->style & WS_VISIBLE))
                RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    else if (wp.flags & SWP_HIDEWINDOW)
    {
        w->style &= ~(DWORD)WS_VISIBLE;
        w->widget->hide();
    }
    // A move alone needs no repaint of the window itself; a new size or frame does.
    bool changedFrame = !(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED);
    if (changedFrame && (w->style & WS_VISIBLE) && !(wp.flags & SWP_NOREDRAW))
    {
        w->ncPaintNeeded = true;
        InvalidateRect(h, nullptr, TRUE);
    }
    // What the window uncovered in its parent is repainted there.
    if ((w->style & WS_CHILD) && !(wp.flags & SWP_NOREDRAW) &&
        ((wp.flags & SWP_HIDEWINDOW) || !(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE)))
        InvalidateRect(w->parent, &oldRect, TRUE);
    // Only a visible top-level window that was just shown or restacked is activated. That is how
    // BringWindowToTop activates, while MoveWindow, which passes SWP_NOACTIVATE, never does.
    if (!(w->style & WS_CHILD) && !(wp.flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        ((wp.flags & SWP_SHOWWINDOW) || !(wp.flags & SWP_NOZORDER)))
    {
        Activate(h, false);
        if (!(w = Get(h)))
            return FALSE;
    }
    // Sent last, when record, widget and activation are settled; the flags now tell the receiver
    // whether its client area really changed.
    SendMessage(h, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint)
{
    return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND h, LPRECT r)
{
    if (!r)
        return FALSE;
    if (h == GetDesktopWindow())
    {
        EnsureApp();
        // The edges are built from left + width because QRect::right() is one less than the
        // exclusive right edge a RECT needs. Without a screen a fixed size stands in.
        QRect g = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
        *r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        return TRUE;
    }
    // Lets other threads read the geometry while the window map may be changing.
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return FALSE;
    // The position is asked for in screen terms because a child's rect is relative to its parent;
    // only the size comes from rect.
    QPoint o = WindowOriginOnScreen(w);
    *r = RECT{o.x(), o.y(), o.x() + (w->rect.right - w->rect.left), o.y() + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r)
{
    if (!r)
        return FALSE;
    if (h == GetDesktopWindow())
    {
        GetWindowRect(h, r);
        // Moves the result to 0,0, which matters when the primary screen doesn't start there.
        OffsetRect(r, -r->left, -r->top);
        return TRUE;
    }
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return FALSE;
    *r = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

// Null and the desktop both count as the screen with origin 0,0, so converting to or from them
// changes nothing. *ok turns false just for a handle without a window.
static QPoint ClientOrigin(HWND h, bool* ok)
{
    *ok = true;
    if (!h || h == GetDesktopWindow())
        return QPoint(0, 0);
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
    {
        *ok = false;
        return QPoint();
    }
    return ClientOriginOnScreen(w);
}

BOOL ScreenToClient(HWND h, LPPOINT p)
{
    bool ok;
    QPoint o = ClientOrigin(h, &ok);
    if (!ok || !p)
        return FALSE;
    p->x -= o.x();
    p->y -= o.y();
    return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p)
{
    bool ok;
    QPoint o = ClientOrigin(h, &ok);
    if (!ok || !p)
        return FALSE;
    p->x += o.x();
    p->y += o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count)
{
    bool ok1, ok2;
    QPoint a = ClientOrigin(from, &ok1), b = ClientOrigin(to, &ok2);
    if (!ok1 || !ok2)
        return 0;
    // The shift is source origin minus target origin: from 100,50 to 30,20 it is 70,30, and the
    // point 5,5 becomes 75,35.
    int dx = a.x() - b.x(), dy = a.y() - b.y();
    for (UINT i = 0; i < count; ++i)
    {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    // Packs the shift, x low and y high. Two windows with the same origin give 0 as well, so 0
    // doesn't prove failure.
    return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

BOOL AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!r)
        return FALSE;
    // Scroll bars are left out of the calculation, so a caller that wants them must add their
    // size.
    RECT in = DefaultClientInsets(style & ~(DWORD)(WS_VSCROLL | WS_HSCROLL), exStyle);
    r->left -= in.left;
    // A menu adds one row of 19: with a top inset of 23, a client top of 0 becomes -23 without a
    // menu and -42 with one.
    r->top -= in.top + (menu ? 19 : 0);
    r->right += in.right;
    r->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* wp)
{
    Wnd* w = Get(h);
    if (!w || !wp)
        return FALSE;
    wp->length = sizeof(*wp);
    wp->flags = 0;
    // Minimised is tested first because a window minimised while maximised has both marks.
    wp->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // A hidden window still reports its normal, minimised or maximised state, never SW_HIDE.
    if (!(w->style & WS_VISIBLE))
        wp->showCmd = SW_HIDE == 0 && !w->minimized && !w->maximized ? SW_SHOWNORMAL : wp->showCmd;
    wp->ptMinPosition = POINT{-1, -1};
    wp->ptMaxPosition = POINT{-1, -1};
    // While maximised, rect is the enlarged area, so the saved rectangle is what a later session
    // should get.
    wp->rcNormalPosition = (w->maximized || w->minimized) ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND h, const WINDOWPLACEMENT* wp)
{
    Wnd* w = Get(h);
    if (!w || !wp)
        return FALSE;
    const RECT& r = wp->rcNormalPosition;
    w->normalRect = r;
    // Must come before ShowWindow: a maximise there saves the current rect as the normal one, so
    // the window has to be at r already. A maximised or minimised window just keeps r for its
    // restore.
    if (!w->maximized && !w->minimized)
        SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(h, (int)wp->showCmd);
    return TRUE;
}

BOOL BringWindowToTop(HWND h)
{
    return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The window is only where its region is (window coordinates): painting is
// clipped to it (see GetDCEx/BeginPaint), the mouse falls through elsewhere,
// and what is outside shows what lies below.
int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw)
{
    Wnd* w = Get(h);
    if (!w)
        return 0;
    // The window owns the region from now on; the one it replaces is deleted.
    if (w->region && w->region != rgn)
        DeleteObject(w->region);
    // Passing the handle already in use keeps it alive, and null removes the shape altogether.
    w->region = rgn;
    if (rgn)
        SetSurfaceTransparent(h);
    if (w->widget)
    {
        if (rgn)
            w->widget->setMask(GdiQRegion(rgn));
        else
            w->widget->clearMask();
    }
    if (redraw)
    {
        if (rgn)
            ClearSurface(h);
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
    return 1;
}

int GetWindowRgn(HWND h, HRGN rgn)
{
    Wnd* w = Get(h);
    if (!w || !w->region || !rgn)
        return ERROR;
    // Copies into the caller's own region, so the window's handle is never given away. A window
    // without a region gives ERROR.
    return CombineRgn(rgn, w->region, nullptr, RGN_COPY);
}

BOOL IsIconic(HWND h)
{
    Wnd* w = Get(h);
    return w && w->minimized;
}

BOOL IsZoomed(HWND h)
{
    Wnd* w = Get(h);
    return w && w->maximized;
}

BOOL ShowWindow(HWND h, int cmd)
{
    if (!IsWindow(h))
        return FALSE;
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return ShowWindow(h, cmd); });
    // The return value is whether the window was visible before the call, not whether the call
    // worked, so it is read before anything changes.
    Wnd* w = Get(h);
    BOOL was = (w->style & WS_VISIBLE) != 0;
    bool child = (w->style & WS_CHILD) != 0;
    if (cmd == SW_HIDE)
    {
        if (!was)
            return FALSE;
        SendMessage(h, WM_SHOWWINDOW, FALSE, 0);
        if (!IsWindow(h))
            return was;
        // Keys must not go on to something hidden: a child passes the focus to its parent, a
        // top-level window leaves nobody with it.
        bool hadFocus = g_focus && (g_focus == h || IsChild(h, g_focus));
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!(w = Get(h)))
            return was;
        if (hadFocus)
            SetFocus(child ? w->parent : nullptr);
        if (g_active == h)
        {
            // A closing dialog or popup gives activation back to its owner if that is on screen;
            // otherwise no window stays active.
            HWND next = (w->owner && IsWindowVisible(w->owner)) ? w->owner : nullptr;
            SetActiveWindow(next);
        }
        return was;
    }
    if (cmd == SW_SHOWMAXIMIZED || cmd == SW_MAXIMIZE)
    {
        if (!w->maximized)
        {
            // A minimised window already has its normal place saved; overwriting it could store
            // the maximised size instead.
            w->normalRect = w->minimized ? w->normalRect : w->rect;
            RECT wa;
            SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
            // A child fills its parent's client area, a top-level window the work area.
            if (child && Get(w->parent))
                GetClientRect(w->parent, &wa);
            const bool fromMin = w->minimized;
            // State and style are set before SetWindowPos, so handlers it calls already see
            // IsZoomed as true.
            w->maximized = true;
            w->minimized = false;
            w->style |= WS_MAXIMIZE;
            w->style &= ~(DWORD)WS_MINIMIZE;
            SetWindowPos(h, nullptr, wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top,
                         SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
            if (!(w = Get(h)))
                return was;
            if (fromMin && !child && w->widget)
                ShowFromIcon(w, {});
            SendMessage(h, WM_SIZE, SIZE_MAXIMIZED,
                        MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        }
    }
    else if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
    {
        if (!w->minimized)
        {
            // If the window is maximised, the saved rectangle stays as it is. `maximized` also
            // stays set, which is how SW_RESTORE knows to bring it back maximised.
            if (!w->maximized)
                w->normalRect = w->rect;
            w->minimized = true;
            w->style |= WS_MINIMIZE;
            // A minimised top-level window shows nothing of itself on the
            // screen. With a window manager its native window is iconified
            // (the task bar keeps its entry, and the window manager gives it
            // back); without one it is taken off the screen until restored.
            if (!child && w->widget)
            {
                w->iconified = MinimisesThroughWindowManager(w);
                if (w->iconified)
                    ChangeQtState(w, {}, Qt::WindowMinimized);
                else
                    w->widget->hide();
            }
            SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        if (!IsWindow(h))
            return was;
        // A visible window is finished here. A hidden one goes on to the show step below and
        // appears minimised.
        if (was)
            return was;
    }
    else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
    {
        // Only SW_RESTORE returns to maximised; SW_SHOWNORMAL takes the next branch and goes
        // straight to the normal rectangle.
        if (w->minimized && w->maximized && cmd == SW_RESTORE)
        {
            // Restored from its icon, a window minimised while maximised
            // comes back maximised, where it was.
            w->minimized = false;
            w->style &= ~(DWORD)WS_MINIMIZE;
            if (!child && w->widget)
                ShowFromIcon(w, {});
            w->ncPaintNeeded = true;
            InvalidateRect(h, nullptr, TRUE);
            SendMessage(h, WM_SIZE, SIZE_MAXIMIZED,
                        MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        }
        else if (w->maximized || w->minimized)
        {
            RECT r = w->normalRect;
            const bool fromMin = w->minimized;
            w->maximized = w->minimized = false;
            w->style &= ~(DWORD)(WS_MAXIMIZE | WS_MINIMIZE);
            // A minimised window whose saved rectangle has no width keeps its current place
            // instead of shrinking to nothing.
            if (!fromMin || r.right > r.left)
                SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
            if (!(w = Get(h)))
                return was;
            // The window manager's maximised state (it may have maximised
            // the window) goes with the layer's.
            if (!child && w->widget)
                ChangeQtState(w, Qt::WindowMaximized, {});
            if (fromMin && !child && w->widget)
            {
                ShowFromIcon(w, Qt::WindowMaximized);
                w->ncPaintNeeded = true;
                InvalidateRect(h, nullptr, TRUE);
            }
            SendMessage(h, WM_SIZE, SIZE_RESTORED,
                        MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        }
    }
    if (!IsWindow(h))
        return was;
    // Children are never activated by being shown, nor are windows shown with the commands named
    // here. SW_SHOW, SW_RESTORE and SW_SHOWMINIMIZED do activate.
    bool noActivate = child || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE ||
                      cmd == SW_MINIMIZE;
    if (!was)
    {
        SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
        if (!IsWindow(h))
            return was;
        // The null insert-after handle means HWND_TOP, so a top-level window comes to the front
        // when shown, while a child keeps its place among its siblings.
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (child ? SWP_NOZORDER : 0) |
                         (noActivate ? SWP_NOACTIVATE : 0));
    }
    else if (!noActivate)
        SetActiveWindow(h);
    return was;
}

BOOL IsWindowVisible(HWND h)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    if (!w)
        return FALSE;
    // A hidden parent hides its children whatever their own style says. The climb ends at the
    // first window that isn't a child, so an owner's visibility plays no part.
    while (w)
    {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (!(w->style & WS_CHILD))
            return TRUE;
        w = Get(w->parent);
    }
    return FALSE;
}

BOOL EnableWindow(HWND h, BOOL enable)
{
    if (!IsWindow(h))
        return FALSE;
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return EnableWindow(h, enable); });
    Wnd* w = Get(h);
    // The return value is the earlier disabled state: TRUE means the window was disabled before
    // the call.
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled)
    {
        w->style &= ~(DWORD)WS_DISABLED;
        SendMessage(h, WM_ENABLE, TRUE, 0);
    }
    else if (!enable && !wasDisabled)
    {
        // Sent while the window is still enabled, so it can end a drag or a menu before input is
        // cut off.
        SendMessage(h, WM_CANCELMODE, 0, 0);
        if (!(w = Get(h)))
            return wasDisabled;
        w->style |= WS_DISABLED;
        // Focus on a descendant is taken away too, since the disabled window would otherwise still
        // receive keys through it.
        if (g_focus && (g_focus == h || IsChild(h, g_focus)))
            SetFocus(nullptr);
        if (g_capture == h)
            ReleaseCapture();
        SendMessage(h, WM_ENABLE, FALSE, 0);
    }
    if (IsWindow(h))
        InvalidateRect(h, nullptr, TRUE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h)
{
    std::lock_guard<std::recursive_mutex> g(MapLock());
    Wnd* w = Get(h);
    // Looks at the window's own style only; a disabled parent isn't considered.
    return w && !(w->style & WS_DISABLED);
}

namespace ui
{
static void Activate(HWND h, bool byMouse)
{
    // Stops repeated messages, and also loops when a handler activates the same window again.
    if (h == g_active)
        return;
    HWND old = g_active;
    if (old && IsWindow(old))
    {
        SendMessage(old, WM_NCACTIVATE, FALSE, (LPARAM)h);
        // The low word tells the window it loses activation, the high word whether it is
        // minimised.
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), (LPARAM)h);
    }
    else if (h)
    {
        // No window was active before, so the application as a whole is coming to the front.
        SendMessage(h, WM_ACTIVATEAPP, TRUE, 0);
    }
    // The handlers just called may have destroyed the new window; then none is active and the old
    // one hears that the application lost activation.
    g_active = h && IsWindow(h) ? h : nullptr;
    if (!g_active)
    {
        if (old && IsWindow(old))
            SendMessage(old, WM_ACTIVATEAPP, FALSE, 0);
        return;
    }
    if (Wnd* w = Get(h))
        if (w->widget && w->widget->isVisible() && QGuiApplication::platformName() != "offscreen")
        {
            w->widget->raise();
            w->widget->activateWindow();
        }
    SendMessage(h, WM_NCACTIVATE, TRUE, (LPARAM)old);
    SendMessage(h, WM_ACTIVATE, MAKEWPARAM(byMouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(h)), (LPARAM)old);
}

void ActivateByMouse(HWND top) { Activate(top, true); }
} // namespace ui

HWND SetActiveWindow(HWND h)
{
    if (!IsUiThread())
        return OnUi<HWND>([&] { return SetActiveWindow(h); });
    HWND old = g_active;
    if (h)
    {
        // Activation belongs to top-level windows, so a child stands for its root.
        h = GetAncestor(h, GA_ROOT);
        if (!h || !IsWindowEnabled(h))
            return nullptr;
    }
    Activate(h, false);
    return old;
}

HWND GetActiveWindow() { return g_active; }
// The second test is needed because SetActiveWindow also returns null when no window was active
// before. It runs after the call and so sees the new state.
BOOL SetForegroundWindow(HWND h) { return SetActiveWindow(h) != nullptr || g_active == GetAncestor(h, GA_ROOT); }
HWND GetForegroundWindow() { return g_active; }

HWND SetFocus(HWND h)
{
    if (!IsUiThread())
        return OnUi<HWND>([&] { return SetFocus(h); });
    HWND old = g_focus;
    if (h && !IsWindow(h))
        return nullptr;
    if (h == old)
        return old;
    if (h)
    {
        HWND root = GetAncestor(h, GA_ROOT);
        // The focus must lie in the active window, so the root is activated first. Its WM_ACTIVATE
        // handler may set the focus itself, hence the new checks and the fresh reading of old.
        if (root != g_active)
        {
            Activate(root, false);
            if (!IsWindow(h))
                return nullptr;
            if (g_focus == h)
                return old;
            old = g_focus;
        }
    }
    // Changed before WM_KILLFOCUS goes out, so GetFocus inside that handler returns the new
    // window.
    g_focus = h;
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, (WPARAM)h, 0);
    if (g_focus != h)
        return old; // the loser moved the focus elsewhere
    if (h && IsWindow(h))
    {
        if (Wnd* w = Get(h))
            if (w->widget)
                w->widget->setFocus(Qt::OtherFocusReason);
        SendMessage(h, WM_SETFOCUS, (WPARAM)old, 0);
    }
    // The previous window may have been destroyed by its own handler; a dead handle isn't
    // returned.
    return IsWindow(old) ? old : nullptr;
}

HWND GetFocus()
{
    if (!IsUiThread())
        return nullptr; // the keyboard belongs to the UI thread
    return g_focus;
}

HWND SetCapture(HWND h)
{
    if (!IsUiThread())
        return OnUi<HWND>([&] { return SetCapture(h); });
    HWND old = g_capture;
    if (h == old)
        return old;
    g_capture = IsWindow(h) ? h : nullptr;
    // The loser learns in lParam who has the mouse now.
    if (old && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, (LPARAM)g_capture);
    // Read again instead of using h, because the loser's handler may have changed the capture.
    if (Wnd* w = Get(g_capture))
        if (w->widget)
            w->widget->grabMouse();
    return old;
}

HWND GetCapture() { return IsUiThread() ? g_capture : nullptr; }

BOOL ReleaseCapture()
{
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return ReleaseCapture(); });
    HWND old = g_capture;
    // Cleared before the message is sent, so the handler finds no capture and a nested release
    // does nothing.
    g_capture = nullptr;
    if (Wnd* w = Get(old))
    {
        if (w->widget)
            w->widget->releaseMouse();
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

BOOL GetGUIThreadInfo(DWORD tid, LPGUITHREADINFO info)
{
    if (!info)
        return FALSE;
    // Windows live on the UI thread, so another thread gets an empty answer and success. A tid of
    // 0 means the UI thread.
    if (tid && tid != UiThreadId())
    {
        memset(info, 0, sizeof(*info));
        info->cbSize = sizeof(*info);
        return TRUE;
    }
    info->flags = 0;
    info->hwndActive = g_active;
    info->hwndFocus = g_focus;
    // A dropped combo box list has the mouse as the system's list does.
    info->hwndCapture = g_capture ? g_capture : ui::DroppedComboList();
    info->hwndMenuOwner = nullptr;
    info->hwndMoveSize = nullptr;
    info->hwndCaret = nullptr;
    info->rcCaret = RECT{0, 0, 0, 0};
    return TRUE;
}

namespace
{
RECT g_clip{0, 0, 0, 0};
bool g_clipOn = false;
HCURSOR g_cursor = nullptr;
} // namespace

BOOL GetCursorPos(LPPOINT p)
{
    if (!p)
        return FALSE;
    QPoint q = QCursor::pos();
    *p = POINT{q.x(), q.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    if (g_clipOn)
    {
        // Right and bottom are exclusive, so a clip from 0 to 100 allows 0 to 99. For an empty
        // clip the inner max keeps the upper bound at the left edge, as std::clamp requires.
        x = std::clamp(x, (int)g_clip.left, (int)std::max(g_clip.left, g_clip.right - 1));
        y = std::clamp(y, (int)g_clip.top, (int)std::max(g_clip.top, g_clip.bottom - 1));
    }
    QCursor::setPos(x, y);
    return TRUE;
}

BOOL ClipCursor(const RECT* r)
{
    g_clipOn = r != nullptr;
    if (r)
        g_clip = *r;
    return TRUE;
}

BOOL GetClipCursor(LPRECT r)
{
    if (!r)
        return FALSE;
    if (g_clipOn)
        *r = g_clip;
    else
        GetWindowRect(GetDesktopWindow(), r);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR c)
{
    // The previous handle goes back to the caller, who can restore it later.
    HCURSOR old = g_cursor;
    g_cursor = c;
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

BOOL SystemParametersInfo(UINT action, UINT, PVOID data, UINT)
{
    if (action == SPI_GETWORKAREA && data)
    {
        EnsureApp();
        QScreen* s = QGuiApplication::primaryScreen();
        // The available area leaves out task bars and docks; ShowWindow maximises into it. Other
        // actions fall through to FALSE.
        QRect g = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
        *(RECT*)data = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        return TRUE;
    }
    return FALSE;
}

// ---- texts ----
BOOL SetWindowText(HWND h, LPCSTR text)
{
    if (!IsWindow(h))
        return FALSE;
    // Null text is sent as an empty string, so WM_SETTEXT handlers don't get null from here.
    return (BOOL)SendMessage(h, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

int GetWindowText(HWND h, LPSTR buf, int max)
{
    if (!buf || max <= 0)
        return 0;
    // Terminated first, so the caller can read the buffer even when the window doesn't exist.
    buf[0] = 0;
    if (!IsWindow(h))
        return 0;
    return (int)SendMessage(h, WM_GETTEXT, (WPARAM)max, (LPARAM)buf);
}

int GetWindowTextLength(HWND h) { return IsWindow(h) ? (int)SendMessage(h, WM_GETTEXTLENGTH, 0, 0) : 0; }

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    Wnd* w = Get(parent);
    if (!w)
        return nullptr;
    RECT cr;
    GetClientRect(parent, &cr);
    if (!PtInRect(&cr, pt))
        return nullptr;
    // The list is ordered front to back, so the first hit is the topmost direct child. Hidden and
    // disabled children count too, and a point on none of them gives the parent.
    for (HWND c : w->children)
    {
        Wnd* cw = Get(c);
        if (cw && PtInRect(&cw->rect, pt))
            return c;
    }
    return parent;
}

HWND WindowFromPoint(POINT pt)
{
    // A copy, because the hit test messages below run handlers that may create, close or reorder
    // top-level windows.
    std::vector<HWND> tops = g_topLevels;
    for (HWND t : tops)
    {
        Wnd* w = Get(t);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        RECT wr;
        GetWindowRect(t, &wr);
        // Regions are in window coordinates, so the window's corner is subtracted. A point cut out
        // by the region falls through to the next window.
        if (!PtInRect(&wr, pt) || (w->region && !PtInRegion(w->region, pt.x - wr.left, pt.y - wr.top)))
            continue;
        // The deepest visible child there that does not let the point through.
        HWND h = t;
        while (true)
        {
            // pt stays in screen coordinates for WM_NCHITTEST; c is the same point in h's client
            // area, where the children's rectangles are measured.
            POINT c = pt;
            ScreenToClient(h, &c);
            Wnd* hw = Get(h);
            HWND next = nullptr;
            for (HWND k : hw->children)
            {
                Wnd* kw = Get(k);
                if (kw && (kw->style & WS_VISIBLE) && PtInRect(&kw->rect, c) &&
                    (!kw->region || PtInRegion(kw->region, c.x - kw->rect.left, c.y - kw->rect.top)) &&
                    SendMessage(k, WM_NCHITTEST, 0, MAKELPARAM((WORD)(SHORT)pt.x, (WORD)(SHORT)pt.y)) != HTTRANSPARENT)
                {
                    next = k;
                    break;
                }
            }
            // No child takes the point, so h is the deepest match; otherwise the search goes one
            // level down.
            if (!next)
                return h;
            h = next;
        }
    }
    return nullptr;
}

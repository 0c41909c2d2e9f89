// Update regions, WM_NCPAINT/WM_ERASEBKGND/WM_PAINT, and the DCs of windows
// over their backing surfaces.
#include <QApplication>
#include <algorithm>

#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/DcFactory.h"

namespace ui
{
static QRect ClientRectQ(Wnd* w)
{
    return QRect(0, 0, std::max(0, (int)(w->client.right - w->client.left)),
                 std::max(0, (int)(w->client.bottom - w->client.top)));
}

// Only queues a repaint of the widget; the drawing itself has gone, or will go, to the window's
// surface. The rectangle is in window coordinates, and with redraw off the request is dropped, not
// remembered.
void ScheduleBlit(Wnd* w, const QRect& windowRect)
{
    if (w->widget && w->redraw)
        w->widget->update(windowRect);
}

// Takes client coordinates and cuts them to the client area before they join the update region.
// eraseNeeded is only ever set here, so a later call without erase does not cancel an earlier
// request for it.
static void AddUpdate(Wnd* w, const QRegion& clientRgn, bool erase)
{
    QRegion r = clientRgn.intersected(ClientRectQ(w));
    w->update += r;
    if (erase && !r.isEmpty())
        w->eraseNeeded = true;
    ScheduleBlit(w, r.boundingRect().translated(w->client.left, w->client.top));
}

// The window region in the coordinates of a DC whose origin is `origin`
// (window coordinates), cut down to `area`; `area` alone without a region.
static QRegion ClipToWindowRegion(Wnd* w, const QRegion& area, QPoint origin)
{
    if (!w->region)
        return area;
    // The region is kept in window coordinates. With the client origin at (4, 23), its point (10,
    // 30) becomes (6, 7) in a client DC.
    QRegion r = area.intersected(GdiQRegion(w->region).translated(-origin));
    // An empty clip would mean the whole surface: clip to nothing then.
    return r.isEmpty() ? QRegion(QRect(-10, -10, 1, 1)) : r;
}

// Ties a DC to the window it was handed out for. The entry is added by BeginPaint or GetDCEx and
// lives until ReleaseDC; screen DCs get none.
struct OpenDc
{
    HDC dc;
    HWND h;
};
static std::vector<OpenDc>& OpenDcs()
{
    static std::vector<OpenDc> v;
    return v;
}

// Sends the paint messages at once, frame before client area. Either handler may destroy the
// window, so the Wnd is looked up again after each message. With redraw off, everything owed stays
// pending.
void PaintNow(HWND h)
{
    Wnd* w = Get(h);
    if (!w || !w->redraw)
        return;
    if (w->ncPaintNeeded)
    {
        // Cleared before the message goes out, so that a frame request made by the handler
        // survives for the next pass.
        w->ncPaintNeeded = false;
        SendMessage(h, WM_NCPAINT, 1, 0);
        if (!(w = Get(h)))
            return;
    }
    if (!w->update.isEmpty())
    {
        SendMessage(h, WM_PAINT, 0, 0);
        if (!(w = Get(h)))
            return;
        // A window procedure that never calls BeginPaint would be asked again
        // and again; the original keeps sending, here the region is dropped.
        if (!w->update.isEmpty())
        {
            w->update = QRegion();
            w->eraseNeeded = false;
        }
    }
}

// The windows whose paint waits for the queue, in the order they were
// asked (a parent before its children).
static std::vector<HWND>& DeferredPaints()
{
    static std::vector<HWND> v;
    return v;
}

static bool OwesPaint(HWND h)
{
    Wnd* w = Get(h);
    return w && w->redraw && (w->ncPaintNeeded || !w->update.isEmpty()) && IsWindowVisible(h);
}

// While posted messages are waiting, painting should give way to them. The queue's mutex is held
// for the look at its list.
bool PaintWaitsForQueue()
{
    ThreadQueue* q = CurrentQueue();
    std::lock_guard<std::mutex> g(q->m);
    return !q->posted.empty();
}

// A window already listed keeps its first place, so repeated requests neither duplicate it nor
// disturb the order.
void DeferPaint(HWND h)
{
    std::vector<HWND>& d = DeferredPaints();
    if (std::find(d.begin(), d.end(), h) == d.end())
        d.push_back(h);
}

// Drops the windows that no longer owe a paint before answering; a stale handle would otherwise
// keep the answer true with nothing left to paint.
bool HasDeferredPaint()
{
    std::vector<HWND>& d = DeferredPaints();
    d.erase(std::remove_if(d.begin(), d.end(), [](HWND h) { return !OwesPaint(h); }), d.end());
    return !d.empty();
}

// Finds the first listed window that still owes a paint and passes the filter. With remove false
// the entry stays, and the next call finds it again.
bool NextDeferredPaint(HWND filter, bool remove, HWND* out)
{
    std::vector<HWND>& d = DeferredPaints();
    for (size_t i = 0; i < d.size();)
    {
        HWND h = d[i];
        if (!OwesPaint(h))
        {
            // i stays put: the next entry has just moved into this slot.
            d.erase(d.begin() + (ptrdiff_t)i); // painted meanwhile, hidden or gone
            continue;
        }
        // A null filter takes any window, -1 takes none, and any other handle takes that window
        // and those below it. Entries passed over stay listed for a later call.
        if (filter == (HWND)-1 || (filter && h != filter && !IsChild(filter, h)))
        {
            ++i;
            continue;
        }
        *out = h;
        if (remove)
            d.erase(d.begin() + (ptrdiff_t)i);
        return true;
    }
    return false;
}

void PaintFromQueue(HWND h)
{
    PaintNow(h);
    // The widget showed the old picture meanwhile: the new one goes up.
    if (Wnd* w = Get(h))
        ScheduleBlit(w, QRect(0, 0, (int)(w->rect.right - w->rect.left), (int)(w->rect.bottom - w->rect.top)));
}

// Paints a window and then its children, so that they come out on top. A hidden window ends the
// descent, and its whole subtree is left alone.
void PaintTree(HWND h)
{
    Wnd* w = Get(h);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    PaintNow(h);
    if (!(w = Get(h)))
        return;
    // A copy, because paint handlers may add or destroy children during the loop. A handle that
    // died meanwhile is skipped by the check at the top of the call.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        PaintTree(c);
}
} // namespace ui

using namespace ui;

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase)
{
    if (!h)
    {
        // Every window.
        EnumWindows(
            [](HWND t, LPARAM e) -> BOOL {
                RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (e ? RDW_ERASE : 0));
                return TRUE;
            },
            erase);
        return TRUE;
    }
    if (!IsWindow(h))
        return FALSE;
    // Window state is changed on the UI thread. The lambda can refer to this call's arguments
    // because OnUi returns its result, and so has finished with them by then.
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return InvalidateRect(h, r, erase); });
    Wnd* w = Get(h);
    // A RECT excludes its right and bottom edges, while a QRect built from two points includes
    // both. Left 10 and right 20 thus become columns 10 to 19.
    QRect q = r ? QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)) : ClientRectQ(w);
    AddUpdate(w, QRegion(q), erase);
    return TRUE;
}

// Works with the region's bounding box, so the gaps of an irregular region are invalidated too.
BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase)
{
    if (!rgn)
        return InvalidateRect(h, nullptr, erase);
    RECT box;
    if (GetRgnBox(rgn, &box) == 0)
        return FALSE;
    return InvalidateRect(h, &box, erase);
}

// Without a rectangle nothing is owed any more, the erase included. With one, only that area is
// subtracted and a pending erase stays.
BOOL ValidateRect(HWND h, const RECT* r)
{
    Wnd* w = Get(h);
    if (!w)
        return FALSE;
    if (!r)
    {
        w->update = QRegion();
        w->eraseNeeded = false;
    }
    else
        w->update -= QRegion(QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)));
    return TRUE;
}

// Reports the box of the update region without taking anything from it; that is left to BeginPaint
// or ValidateRect.
BOOL GetUpdateRect(HWND h, LPRECT r, BOOL erase)
{
    Wnd* w = Get(h);
    if (!w)
        return FALSE;
    QRect b = w->update.boundingRect();
    if (r)
        *r = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    if (erase && w->eraseNeeded && !b.isEmpty())
    {
        HDC dc = GetDC(h);
        // A nonzero answer means the background was erased. On 0 the flag stays set, and
        // BeginPaint asks again.
        w->eraseNeeded = SendMessage(h, WM_ERASEBKGND, (WPARAM)dc, 0) == 0;
        ReleaseDC(h, dc);
    }
    return !b.isEmpty();
}

BOOL UpdateWindow(HWND h)
{
    if (!IsWindow(h))
        return FALSE;
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return UpdateWindow(h); });
    Wnd* w = Get(h);
    if (!(w->style & WS_VISIBLE) && !IsWindowVisible(h))
        return TRUE;
    // Read before PaintNow, which settles both debts and would leave nothing to test.
    bool pending = !w->update.isEmpty() || w->ncPaintNeeded;
    PaintNow(h);
    if (pending && (w = Get(h)) && w->widget)
        w->widget->update();
    return TRUE;
}

// The flags are worked through in a fixed order: invalidate, validate, drop the erase, pass on to
// children, paint. A region takes precedence over the rectangle and is reduced to its box; without
// either, the whole client area is meant.
BOOL RedrawWindow(HWND h, const RECT* r, HRGN rgn, UINT flags)
{
    if (!h)
        return FALSE;
    if (!IsWindow(h))
        return FALSE;
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return RedrawWindow(h, r, rgn, flags); });
    Wnd* w = Get(h);
    QRegion area;
    if (rgn)
    {
        RECT box;
        if (GetRgnBox(rgn, &box))
            area = QRegion(QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)));
    }
    else if (r)
        area = QRegion(QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)));
    else
        area = QRegion(ClientRectQ(w));
    if (flags & RDW_INVALIDATE)
    {
        AddUpdate(w, area, (flags & RDW_ERASE) != 0);
        if (flags & RDW_FRAME)
        {
            w->ncPaintNeeded = true;
            ScheduleBlit(w, w->widget ? w->widget->rect() : QRect());
        }
    }
    if (flags & RDW_VALIDATE)
    {
        w->update -= area;
        if (flags & RDW_NOFRAME)
            w->ncPaintNeeded = false;
    }
    if (flags & RDW_NOERASE)
        w->eraseNeeded = false;
    if (flags & RDW_ALLCHILDREN)
    {
        std::vector<HWND> kids = w->children;
        for (HWND c : kids)
        {
            Wnd* cw = Get(c);
            if (!cw)
                continue;
            QRect cr(cw->rect.left, cw->rect.top, cw->rect.right - cw->rect.left, cw->rect.bottom - cw->rect.top);
            if (!area.intersects(cr))
                continue;
            // A child touched by the area is redrawn whole, frame included when invalidating.
            // RDW_UPDATENOW is withheld because PaintTree below reaches the children after their
            // parent.
            RedrawWindow(c, nullptr, nullptr, (flags & ~(UINT)RDW_UPDATENOW) | (flags & RDW_INVALIDATE ? RDW_FRAME : 0));
        }
    }
    // RDW_ERASENOW is treated like RDW_UPDATENOW: a full paint, not just the erase.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    {
        if (flags & RDW_ALLCHILDREN)
            PaintTree(h);
        else
            PaintNow(h);
        if ((w = Get(h)) && w->widget)
            w->widget->update();
    }
    return TRUE;
}

// One window at a time can be locked, and a second request is refused until a null handle unlocks
// the first. Invalid areas still gather while redraw is off.
BOOL LockWindowUpdate(HWND h)
{
    static HWND locked = nullptr;
    if (h && locked)
        return FALSE;
    if (Wnd* w = Get(h ? h : locked))
    {
        // Redraw must be back on before the invalidation below, since ScheduleBlit ignores a
        // window without it.
        w->redraw = h != nullptr ? false : true;
        if (!h)
        {
            InvalidateRect(locked, nullptr, TRUE);
            if (w->widget)
                w->widget->update();
        }
    }
    locked = h;
    return TRUE;
}

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps)
{
    Wnd* w = Get(h);
    if (!w || !ps)
        return nullptr;
    memset(ps, 0, sizeof(*ps));
    QRegion rgn = w->update;
    bool erase = w->eraseNeeded;
    // The update region is taken over and emptied before WM_ERASEBKGND is sent, so anything the
    // handler invalidates is kept for the next paint.
    w->update = QRegion();
    w->eraseNeeded = false;
    QRect b = rgn.boundingRect();
    ps->rcPaint = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    // An empty clip would mean the whole surface: paint nothing then.
    QRegion clip = rgn.isEmpty() ? QRegion(QRect(-10, -10, 1, 1)) : rgn;
    clip = ClipToWindowRegion(w, clip, QPoint(w->client.left, w->client.top));
    HDC dc = GdiCreateSurfaceDC(&w->surface, QPoint(w->client.left, w->client.top), clip);
    ps->hdc = dc;
    // fErase tells the painter that the handler left the background for it to fill.
    if (erase)
        ps->fErase = SendMessage(h, WM_ERASEBKGND, (WPARAM)dc, 0) == 0;
    if ((w = Get(h)))
        ScheduleBlit(w, b.translated(w->client.left, w->client.top));
    OpenDcs().push_back(OpenDc{dc, h});
    return dc;
}

// Releases the DC and shows the painted box, moved from client to window coordinates. A null
// BeginPaint result is accepted and has no DC to release.
BOOL EndPaint(HWND h, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    if (ps->hdc)
        ReleaseDC(h, ps->hdc);
    if (Wnd* w = Get(h))
        if (w->widget && w->redraw)
            w->widget->update(QRect(ps->rcPaint.left + w->client.left, ps->rcPaint.top + w->client.top,
                                    ps->rcPaint.right - ps->rcPaint.left, ps->rcPaint.bottom - ps->rcPaint.top));
    return TRUE;
}

// A client DC has its origin at the client corner of the surface and is clipped to the client
// area; a whole-window DC starts at (0, 0) and covers the surface. The region argument is not
// used.
HDC GetDCEx(HWND h, HRGN, DWORD flags)
{
    if (!h)
        return GdiCreateScreenDC();
    Wnd* w = Get(h);
    if (!w)
        return nullptr;
    // flags bit 0x1 is DCX_WINDOW: the whole window.
    bool whole = (flags & 0x1) != 0;
    QPoint origin = whole ? QPoint(0, 0) : QPoint(w->client.left, w->client.top);
    QRect area = whole ? QRect(QPoint(0, 0), w->surface.size()) : ClientRectQ(w);
    HDC dc = GdiCreateSurfaceDC(&w->surface, origin, ClipToWindowRegion(w, QRegion(area), origin));
    OpenDcs().push_back(OpenDc{dc, h});
    if (w->widget && w->redraw)
        w->widget->update();
    return dc;
}

HDC GetDC(HWND h) { return GetDCEx(h, nullptr, 0); }
HDC GetWindowDC(HWND h) { return GetDCEx(h, nullptr, 1); }

// Finds the entry by the DC alone; h only says which widget to refresh. What was drawn is not
// tracked, so the whole widget is updated.
int ReleaseDC(HWND h, HDC dc)
{
    if (!dc)
        return 0;
    auto& v = OpenDcs();
    auto it = std::find_if(v.begin(), v.end(), [&](const OpenDc& o) { return o.dc == dc; });
    if (it != v.end())
        v.erase(it);
    GdiReleaseSurfaceDC(dc);
    if (Wnd* w = Get(h))
        if (w->widget && w->redraw)
            w->widget->update();
    return 1;
}

// Knows a DC only between its creation and ReleaseDC; screen DCs give null.
HWND WindowFromDC(HDC dc)
{
    for (auto& o : OpenDcs())
        if (o.dc == dc)
            return o.h;
    return nullptr;
}

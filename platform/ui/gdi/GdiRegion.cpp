// Regions: rectangles, round rectangles, ellipses and polygons built scan
// line by scan line as GDI does (right and bottom edges excluded), their
// combinations, and filling and framing them on a DC.
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "platform/ui/gdi/GdiInternal.h"

namespace gdi
{
// Passes a fresh heap object to Insert on each call. Empty regions go the same way, so a
// degenerate shape is not treated as a failure.
static HRGN NewRegion(const QRegion& r)
{
    auto* o = new Region;
    o->rgn = r;
    return (HRGN)Insert(o);
}

// Result code shared by the calls that change or measure a region. The empty test comes first
// because an empty region does not have exactly one rectangle and would otherwise be reported as
// COMPLEXREGION.
static int Kind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Corners may come in either order. (10, 5, 2, 1) becomes left 2, top 1, width 8, height 4, so
// columns 2 to 9 are covered and the edge at 10 is not.
static QRect RectOf(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

// Rows of a rectangle with elliptic corners (ew x eh); ew == width and
// eh == height give an ellipse.
static QRegion Rounded(QRect box, int ew, int eh)
{
    QRegion out;
    if (box.isEmpty())
        return out;
    // Negative corner sizes count by magnitude, and sizes beyond the box are cut to it, so
    // opposite arcs cannot overlap.
    ew = std::min(std::abs(ew), box.width());
    eh = std::min(std::abs(eh), box.height());
    if (ew < 2 || eh < 2)
        return QRegion(box);
    double a = ew / 2.0, b = eh / 2.0;
    for (int y = 0; y < box.height(); ++y) {
        // Rows are sampled at their centre. In a 4 x 4 circle row 0 has cy 0.5 and dy 1.5, so dx
        // is about 1.32 and the inset 0.68 rounds to 1, leaving columns 1 and 2. Row 1 has an
        // inset of 0.06 and keeps all four.
        double cy = y + 0.5;
        double inset = 0;
        if (cy < b || cy > box.height() - b) {
            double dy = cy < b ? b - cy : cy - (box.height() - b);
            double dx = a * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (b * b)));
            inset = a - dx;
        }
        int l = (int)std::lround(inset), r = box.width() - (int)std::lround(inset);
        if (r > l)
            out |= QRect(box.left() + l, box.top() + y, r - l, 1);
    }
    return out;
}
} // namespace gdi

using namespace gdi;

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(QRegion(RectOf(l, t, r, b))); }

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return NewRegion(Rounded(RectOf(l, t, r, b), w, h)); }

HRGN CreateEllipticRgn(int l, int t, int r, int b)
{
    QRect box = RectOf(l, t, r, b);
    return NewRegion(Rounded(box, box.width(), box.height()));
}

HRGN CreateEllipticRgnIndirect(const RECT* r)
{
    return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* pts, int n, int mode)
{
    INT counts[1] = {n};
    return CreatePolyPolygonRgn(pts, counts, 1, mode);
}

HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polys, int mode)
{
    if (!pts || !counts || polys <= 0)
        return nullptr;
    // Pixel centres inside the polygons, row by row (ALTERNATE: even-odd).
    std::vector<std::vector<QPointF>> rings;
    int k = 0;
    int minY = INT32_MAX, maxY = INT32_MIN;
    for (int i = 0; i < polys; ++i) {
        std::vector<QPointF> ring;
        // k runs on across polygons because pts holds their vertices back to back. A ring with
        // fewer than three points is dropped below but must still advance k.
        for (int j = 0; j < counts[i]; ++j, ++k) {
            ring.emplace_back(pts[k].x, pts[k].y);
            minY = std::min<int>(minY, pts[k].y), maxY = std::max<int>(maxY, pts[k].y);
        }
        if (ring.size() >= 3)
            rings.push_back(ring);
    }
    QRegion out;
    // Without any points minY stays above maxY, so no row is visited and the result is an empty
    // region.
    for (int y = minY; y < maxY; ++y) {
        double cy = y + 0.5;
        std::vector<std::pair<double, int>> xs;
        for (auto& ring : rings)
            for (size_t i = 0; i < ring.size(); ++i) {
                QPointF a = ring[i], b = ring[(i + 1) % ring.size()];
                // Only edges whose ends lie on different sides of the row centre count. Horizontal
                // edges drop out here, so the division below cannot meet zero.
                if ((a.y() <= cy) == (b.y() <= cy))
                    continue;
                double x = a.x() + (cy - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
                xs.emplace_back(x, b.y() > a.y() ? 1 : -1);
            }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Tells whether the span from crossing i to i + 1 is inside. Two nested rings drawn in
            // the same direction give 1, 2, 1 with WINDING and stay filled, but 1, 0, 1 with
            // even-odd, which leaves a hole.
            wind = mode == WINDING ? wind + xs[i].second : wind ^ 1;
            if (wind != 0) {
                // A pixel is taken when its centre is at or past the left crossing and before the
                // right one: crossings at 0.5 and 3.5 give columns 0 to 2.
                int l = (int)std::ceil(xs[i].first - 0.5), r = (int)std::ceil(xs[i + 1].first - 0.5);
                if (r > l)
                    out |= QRect(l, y, r - l, 1);
            }
        }
    }
    return NewRegion(out);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    auto* d = Get<Region>(dst, kRegion);
    auto* ra = Get<Region>(a, kRegion);
    auto* rb = Get<Region>(b, kRegion);
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return ERROR;
    // dst may be the same handle as a or b, since the operators build a new region before it is
    // assigned.
    switch (mode) {
    case RGN_AND: d->rgn = ra->rgn & rb->rgn; break;
    case RGN_OR: d->rgn = ra->rgn | rb->rgn; break;
    case RGN_XOR: d->rgn = ra->rgn ^ rb->rgn; break;
    case RGN_DIFF: d->rgn = ra->rgn - rb->rgn; break;
    case RGN_COPY: d->rgn = ra->rgn; break;
    default: return ERROR;
    }
    return Kind(d->rgn);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto* ra = Get<Region>(a, kRegion);
    auto* rb = Get<Region>(b, kRegion);
    return ra && rb && ra->rgn == rb->rgn;
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    auto* r = Get<Region>(rgn, kRegion);
    return r && r->rgn.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN rgn, const RECT* rc)
{
    auto* r = Get<Region>(rgn, kRegion);
    // Any overlap is enough; the rectangle need not lie wholly inside.
    return r && rc && r->rgn.intersects(RectOf(rc->left, rc->top, rc->right, rc->bottom));
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    auto* r = Get<Region>(rgn, kRegion);
    if (!r)
        return ERROR;
    r->rgn.translate(dx, dy);
    return Kind(r->rgn);
}

int GetRgnBox(HRGN rgn, LPRECT out)
{
    auto* r = Get<Region>(rgn, kRegion);
    if (!r || !out)
        return ERROR;
    // QRect::right() and bottom() name the last pixel covered, so 1 is added to give the excluded
    // edges a RECT holds.
    QRect b = r->rgn.boundingRect();
    *out = r->rgn.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return Kind(r->rgn);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b)
{
    auto* o = Get<Region>(rgn, kRegion);
    if (!o)
        return FALSE;
    o->rgn = QRegion(RectOf(l, t, r, b));
    return TRUE;
}

// Region coordinates are logical; this draws the region with a raster op.
static BOOL PaintRegion(HDC dc, const QRegion& rgn, HBRUSH brush, DWORD rop3)
{
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    BrushFill f = ResolveBrush(t, brush);
    QRegion mapped = rgn.translated(t.offset);
    QRegion saved = t.clip;
    // RasterOp receives only the bounding box, so the narrowed clip is what gives the paint its
    // shape. It is put back before End, and an empty clip draws nothing yet still counts as
    // success.
    t.clip &= mapped;
    if (!t.clip.isEmpty())
        RasterOp(t, mapped.boundingRect(), rop3, &f, nullptr, 0, 0, 1, 1);
    t.clip = saved;
    End(t);
    return TRUE;
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush)
{
    auto* r = Get<Region>(rgn, kRegion);
    return r ? PaintRegion(dc, r->rgn, brush, 0xF0) : FALSE;
}

BOOL PaintRgn(HDC dc, HRGN rgn)
{
    DC* d = GetDC(dc);
    auto* r = Get<Region>(rgn, kRegion);
    return d && r ? PaintRegion(dc, r->rgn, (HBRUSH)d->st.brush, 0xF0) : FALSE;
}

BOOL InvertRgn(HDC dc, HRGN rgn)
{
    auto* r = Get<Region>(rgn, kRegion);
    return r ? PaintRegion(dc, r->rgn, nullptr, 0x55) : FALSE;
}

// The frame is the region minus the region shrunk by w across and h down.
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int w, int h)
{
    auto* r = Get<Region>(rgn, kRegion);
    if (!r || w <= 0 || h <= 0)
        return FALSE;
    // A pixel stays inside only if its neighbours at every distance up to w across and h down are
    // in the region too. Testing each step, not just the last, keeps narrow gaps from being
    // jumped. A 10 x 10 square with w 2 and h 1 leaves an inner 6 x 8.
    QRegion inner = r->rgn;
    for (int i = 1; i <= w; ++i)
        inner &= r->rgn.translated(i, 0) & r->rgn.translated(-i, 0);
    for (int i = 1; i <= h; ++i)
        inner &= r->rgn.translated(0, i) & r->rgn.translated(0, -i);
    return PaintRegion(dc, r->rgn - inner, brush, 0xF0);
}

// Lines, shapes, pixels, rectangle fills and frames, edges, focus rectangles
// and DrawState.
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi
{
// Falls back to the stock black pen if the handle no longer leads to a pen, so callers use the
// result without a null check.
static Pen* CurrentPen(DC* d)
{
    auto* p = static_cast<Pen*>(FindAny(d->st.pen));
    return p && p->kind == kPen ? p : static_cast<Pen*>(FindAny(Stock(BLACK_PEN)));
}

// The stock DC_PEN has no fixed colour of its own: it takes the one set by SetDCPenColor. Other
// pens use the colour stored in them.
static QRgb PenColor(DC* d, Pen* p)
{
    COLORREF c = (p->stock && d->st.pen == Stock(DC_PEN)) ? d->st.dcPen : p->color;
    return ToRgb(PlainColor(nullptr, c));
}

// On/off runs of the cosmetic pen styles, in pixels.
static const std::vector<int>& Dashes(UINT style)
{
    // Entries alternate between drawn and skipped, starting with drawn: dashdot is 9 on, 6 off, 3
    // on, 6 off. The lists must have even length so that the pattern repeats in step; an empty
    // list means a solid line.
    static const std::vector<int> solid{}, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return solid;
    }
}

// Modes not listed are painted as a plain copy. R2_NOP has no entry here, which is why Segment and
// Shape test for it before they set up a painter.
static QPainter::CompositionMode Composition(int rop2)
{
    switch (rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// A one-pixel line from a to b in image pixels, the end point left out.
static void Bresenham(Target& t, DC* d, Pen* pen, QPoint a, QPoint b)
{
    QRgb color = PenColor(d, pen);
    QRgb bk = ToRgb(PlainColor(nullptr, d->st.bk));
    const std::vector<int>& dashes = Dashes(pen->style);
    // dx is kept positive and dy negative, so one error term serves all directions. From (0,0) to
    // (3,1): dx = 3, dy = -1, err = 2, and the pixels drawn are (0,0), (1,0) and (2,1); the loop
    // stops on reaching (3,1).
    int dx = std::abs(b.x() - a.x()), sx = a.x() < b.x() ? 1 : -1;
    int dy = -std::abs(b.y() - a.y()), sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy, x = a.x(), y = a.y();
    size_t run = 0;
    int inRun = 0;
    // Testing before drawing is what leaves out the end point. It also means that a line from a
    // point to itself draws nothing.
    while (!(x == b.x() && y == b.y())) {
        bool on = true;
        // The pixel is judged first and counted afterwards, so with 18 on and 6 off, pixels 0 to
        // 17 are drawn and 18 to 23 are the gap. The pattern starts afresh with each call, so it
        // does not carry over from one segment to the next.
        if (!dashes.empty()) {
            on = (run % 2) == 0;
            if (++inRun >= dashes[run])
                inRun = 0, run = (run + 1) % dashes.size();
        }
        // Gaps show the background colour in OPAQUE mode and are left alone in TRANSPARENT mode.
        // The gap colour is copied as it is, whatever the current rop2.
        if (on)
            PutPixel(t, x, y, color, d->st.rop2);
        else if (d->st.bkMode == OPAQUE)
            PutPixel(t, x, y, bk, R2_COPYPEN);
        // Both tests need the error from before this step, so it is saved first; the x step
        // already changes err. When both hold, the move is diagonal.
        int e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
}

// Widths 0 and 1 both count as one pixel. Inside-frame pens go through QPainter at any width. A
// PS_NULL pen can pass this test, so it has to be checked for separately.
static bool ThinPen(Pen* p) { return p->width <= 1 && p->style != PS_INSIDEFRAME; }

// The clip is in image pixels and so must be set before the translation; afterwards the painter
// would shift it too. From then on, shapes are given in logical coordinates.
static void PreparePainter(QPainter& p, const Target& t)
{
    p.setClipRegion(t.clip);
    p.translate(t.offset);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(Composition(t.dc->st.rop2));
}

// A QPen of width 0 has a special meaning in Qt, hence the minimum of 1. The dash styles are Qt's
// own, measured in pen widths, and not the pixel runs of Dashes.
static QPen MakeQPen(DC* d, Pen* pen)
{
    if (pen->style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen q(QColor::fromRgb(PenColor(d, pen)));
    q.setWidth(std::max(1, pen->width));
    q.setCapStyle(pen->width > 1 ? Qt::RoundCap : Qt::FlatCap);
    q.setJoinStyle(Qt::RoundJoin);
    switch (pen->style) {
    case PS_DASH: q.setStyle(Qt::DashLine); break;
    case PS_DOT: q.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: q.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: q.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    return q;
}

static QBrush MakeQBrush(const Target& t, const BrushFill& f)
{
    if (f.null)
        return QBrush(Qt::NoBrush);
    if (f.solid)
        return QBrush(QColor::fromRgb(f.color));
    QBrush b(f.tile);
    // f.org is in image pixels, but the painter is already shifted by t.offset, so that shift is
    // taken out. With org (10,20) and offset (13,17) the tile moves by (-3,3), and the painter's
    // shift brings it back to (10,20).
    QPoint o = f.org - t.offset;
    b.setTransform(QTransform::fromTranslate(o.x(), o.y()));
    return b;
}

// Takes logical points and expects a target that passed ok(). Thin pens are mapped by hand and
// leave out the end point; wider ones go through the painter, which does the mapping itself.
static void Segment(Target& t, QPoint a, QPoint b)
{
    DC* d = t.dc;
    Pen* pen = CurrentPen(d);
    if (pen->style == PS_NULL || d->st.rop2 == R2_NOP)
        return;
    if (ThinPen(pen)) {
        Bresenham(t, d, pen, t.Map(a.x(), a.y()), t.Map(b.x(), b.y()));
        return;
    }
    QPainter p(t.img);
    PreparePainter(p, t);
    p.setPen(MakeQPen(d, pen));
    p.drawLine(a, b);
}

// The common frame for shapes drawn by QPainter: `draw` runs with pen, brush, clip and offset set.
// It fails only for a bad DC; a valid DC with nothing to draw on still succeeds. Open curves pass
// fill = false.
static BOOL Shape(HDC dc, const std::function<void(QPainter&)>& draw, bool fill = true)
{
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    if (t.ok() && t.dc->st.rop2 != R2_NOP) {
        // The painter lives in this inner block so that it is finished before End, which may
        // replace or export the image it paints on.
        QPainter p(t.img);
        PreparePainter(p, t);
        Pen* pen = CurrentPen(t.dc);
        p.setPen(MakeQPen(t.dc, pen));
        p.setBrush(fill ? MakeQBrush(t, ResolveBrush(t, (HBRUSH)t.dc->st.brush)) : QBrush(Qt::NoBrush));
        draw(p);
    }
    End(t);
    return TRUE;
}

// Turns a picture into a one-colour silhouette with hard edges: alpha 97 gives the full colour and
// alpha 96 gives nothing. Rows are read as 32-bit pixels, so src must be in a 32-bit format.
static QImage Mask(const QImage& src, QRgb color)
{
    QImage m(src.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(m.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            out[x] = qAlpha(in[x]) > 96 ? color : 0;
    }
    return m;
}

// pos is in image pixels, not logical units, so callers map it first. The DC's rop2 is not
// applied; the picture's own alpha decides what shows.
void Composite(Target& t, const QImage& picture, QPoint pos)
{
    if (!t.ok() || picture.isNull())
        return;
    QPainter p(t.img);
    p.setClipRegion(t.clip);
    p.drawImage(pos, picture);
}
} // namespace gdi

using namespace gdi;

BOOL LineTo(HDC dc, int x, int y)
{
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    QPoint from = t.dc->st.cur;
    if (t.ok())
        Segment(t, from, QPoint(x, y));
    // The position moves even if nothing could be drawn. As a thin line leaves out its end, a
    // following LineTo draws that pixel as its first, which keeps joints intact in XOR mode.
    t.dc->st.cur = QPoint(x, y);
    End(t);
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* pts, int n)
{
    if (!pts || n < 2)
        return FALSE;
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    if (t.ok()) {
        Pen* pen = CurrentPen(t.dc);
        // Each thin segment omits its end and the next one starts there, so joints are drawn once
        // and the very last point is not drawn. Wider pens need one polyline, since separate lines
        // would lack the joins.
        if (ThinPen(pen)) {
            for (int i = 1; i < n; ++i)
                Segment(t, QPoint(pts[i - 1].x, pts[i - 1].y), QPoint(pts[i].x, pts[i].y));
        } else if (pen->style != PS_NULL) {
            QPainter p(t.img);
            PreparePainter(p, t);
            p.setPen(MakeQPen(t.dc, pen));
            QPolygon poly;
            for (int i = 0; i < n; ++i)
                poly << QPoint(pts[i].x, pts[i].y);
            p.drawPolyline(poly);
        }
    }
    End(t);
    return TRUE;
}

// The ...To forms: `draw` gets the current position followed by the points,
// and the current position moves to the last of them.
template <class Draw> static BOOL FromCurrentPosition(DC* d, const POINT* pts, DWORD n, Draw draw)
{
    // Callers have checked that pts is set and n is at least 1, which pts[n - 1] relies on. The
    // position moves even if `draw` reports failure.
    std::vector<POINT> all{POINT{d->st.cur.x(), d->st.cur.y()}};
    all.insert(all.end(), pts, pts + n);
    BOOL ok = draw(all.data(), (DWORD)all.size());
    d->st.cur = QPoint(pts[n - 1].x, pts[n - 1].y);
    return ok;
}

// A single point is enough: with the current position in front it makes the two that Polyline asks
// for.
BOOL PolylineTo(HDC dc, const POINT* pts, DWORD n)
{
    DC* d = GetDC(dc);
    if (!d || !pts || !n)
        return FALSE;
    return FromCurrentPosition(d, pts, n,
                               [&](const POINT* all, DWORD count)
                               { return Polyline(dc, all, (int)count); });
}

static QPainterPath BezierPath(const POINT* pts, DWORD n)
{
    QPainterPath path(QPointF(pts[0].x, pts[0].y));
    // Each curve uses two control points and an end point, starting where the last one ended. With
    // n = 7, i takes the values 1 and 4, giving two curves.
    for (DWORD i = 1; i + 2 < n; i += 3)
        path.cubicTo(QPointF(pts[i].x, pts[i].y), QPointF(pts[i + 1].x, pts[i + 1].y),
                     QPointF(pts[i + 2].x, pts[i + 2].y));
    return path;
}

BOOL PolyBezier(HDC dc, const POINT* pts, DWORD n)
{
    // One start point plus three for each curve: 4, 7, 10 and so on. The test n < 4 comes first,
    // so the unsigned n - 1 cannot wrap.
    if (!pts || n < 4 || (n - 1) % 3)
        return FALSE;
    QPainterPath path = BezierPath(pts, n);
    return Shape(dc, [&](QPainter& p) { p.drawPath(path); }, false);
}

BOOL PolyBezierTo(HDC dc, const POINT* pts, DWORD n)
{
    DC* d = GetDC(dc);
    // The start comes from the current position, so the count must be a multiple of three; 3
    // points become the 4 that PolyBezier needs.
    if (!d || !pts || n < 3 || n % 3)
        return FALSE;
    return FromCurrentPosition(d, pts, n,
                               [&](const POINT* all, DWORD count)
                               { return PolyBezier(dc, all, count); });
}

BOOL Polygon(HDC dc, const POINT* pts, int n)
{
    if (!pts || n < 2)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < n; ++i)
        poly << QPoint(pts[i].x, pts[i].y);
    // The DC is read here just for the fill rule. If the handle is bad, a default rule is used and
    // Shape reports the failure.
    DC* d = GetDC(dc);
    Qt::FillRule rule = d && d->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    return Shape(dc, [&](QPainter& p) { p.drawPolygon(poly, rule); });
}

BOOL PolyPolygon(HDC dc, const POINT* pts, const INT* counts, int polys)
{
    if (!pts || !counts || polys <= 0)
        return FALSE;
    DC* d = GetDC(dc);
    QPainterPath path;
    path.setFillRule(d && d->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // k runs on across the polygons: counts of 3 and 4 use points 0 to 2 and 3 to 6. The counts
    // must not add up to more than pts holds.
    int k = 0;
    for (int i = 0; i < polys; ++i) {
        QPolygon poly;
        for (int j = 0; j < counts[i]; ++j, ++k)
            poly << QPoint(pts[k].x, pts[k].y);
        // All polygons go into one path so that the fill rule works across them; in ALTERNATE mode
        // a polygon inside another becomes a hole. Drawn one by one, the inner one would be filled
        // as well.
        path.addPolygon(poly);
        path.closeSubpath();
    }
    return Shape(dc, [&](QPainter& p) { p.drawPath(path); });
}

// Lets callers take widths as r - l and b - t without negative results when corners come in
// reverse order.
static void Norm(int& l, int& t, int& r, int& b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
}

// Right and bottom are exclusive. The null and thin pens are built from exact pixel fills and
// lines, and only wide or inside-frame pens use QPainter.
BOOL Rectangle(HDC dc, int l, int t, int r, int b)
{
    Norm(l, t, r, b);
    Target tg = Begin(dc);
    if (!tg.dc)
        return FALSE;
    if (tg.ok()) {
        Pen* pen = CurrentPen(tg.dc);
        BrushFill fill = ResolveBrush(tg, (HBRUSH)tg.dc->st.brush);
        if (pen->style == PS_NULL) {
            // Without an outline the filled area is one pixel smaller.
            RasterOp(tg, tg.Map(RECT{l, t, r - 1, b - 1}), 0xF0, &fill, nullptr, 0, 0, 1, 1);
        } else if (ThinPen(pen)) {
            // A one-pixel frame leaves no interior unless both sides exceed 2. At 3 x 3 the fill
            // is the single middle pixel. Keeping fill and outline apart matters for drawing modes
            // that depend on what is already there.
            if (r - l > 2 && b - t > 2)
                RasterOp(tg, tg.Map(RECT{l + 1, t + 1, r - 1, b - 1}), 0xF0, &fill, nullptr, 0, 0, 1, 1);
            if (r - l >= 1 && b - t >= 1) {
                // The four sides run round in one direction and each omits its end, so every
                // corner is drawn once. A 4 x 3 rectangle takes 3 + 2 + 3 + 2 = 10 pixels, its
                // exact border; in XOR mode a doubled corner would vanish.
                Segment(tg, QPoint(l, t), QPoint(r - 1, t));
                Segment(tg, QPoint(r - 1, t), QPoint(r - 1, b - 1));
                Segment(tg, QPoint(r - 1, b - 1), QPoint(l, b - 1));
                Segment(tg, QPoint(l, b - 1), QPoint(l, t));
            }
        } else {
            int w = pen->width;
            QPainter p(tg.img);
            PreparePainter(p, tg);
            QPen qp = MakeQPen(tg.dc, pen);
            // Replaces the round join from MakeQPen, which would round off the corners of a wide
            // frame.
            qp.setJoinStyle(Qt::MiterJoin);
            p.setPen(qp);
            p.setBrush(MakeQBrush(tg, fill));
            // An inside-frame pen keeps within the rectangle; others centre on it.
            double inset = pen->style == PS_INSIDEFRAME ? w / 2.0 : 0.5;
            // With a 10 x 10 rectangle and an inside-frame pen of width 4 the inset is 2, so the
            // path is 6 x 6 and the stroke reaches exactly to the edges.
            p.drawRect(QRectF(l + inset, t + inset, r - l - 2 * inset, b - t - 2 * inset));
        }
    }
    End(tg);
    return TRUE;
}

BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h)
{
    Norm(l, t, r, b);
    return Shape(dc, [&](QPainter& p) {
        // A one-pixel outline covers one column and row more than the QRect it is given, hence the
        // -1: for l = 0 and r = 10 it covers columns 0 to 9. w and h are the full axes of the
        // corner ellipse, so they are halved to get radii.
        p.drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), w / 2.0, h / 2.0, Qt::AbsoluteSize);
    });
}

BOOL Ellipse(HDC dc, int l, int t, int r, int b)
{
    Norm(l, t, r, b);
    return Shape(dc, [&](QPainter& p) { p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1)); });
}

// Gives the direction from the centre in Qt's unit of 1/16 degree, counterclockwise from three
// o'clock. y is negated because it grows downwards on screen: a point straight above the centre
// gives 90 degrees, or 1440.
static int Angle16(int l, int t, int r, int b, int x, int y)
{
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    double a = std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
    return (int)std::lround(a * 16);
}

static void ArcAngles(int l, int t, int r, int b, int x1, int y1, int x2, int y2, int* start, int* span)
{
    int a1 = Angle16(l, t, r, b, x1, y1), a2 = Angle16(l, t, r, b, x2, y2);
    // The arc runs counterclockwise from the first point to the second, so the span must be
    // positive. From 1440 to 0 the difference is -1440, and adding 5760 gives 4320, or 270
    // degrees. Equal directions give the full ellipse.
    int s = a2 - a1;
    while (s <= 0)
        s += 360 * 16;
    *start = a1;
    *span = s;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
    Norm(l, t, r, b);
    int start, span;
    // The two points need not lie on the ellipse; just their direction from its centre counts.
    ArcAngles(l, t, r, b, x1, y1, x2, y2, &start, &span);
    return Shape(dc, [&](QPainter& p) { p.drawArc(QRect(l, t, r - l - 1, b - t - 1), start, span); }, false);
}

BOOL Pie(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
    Norm(l, t, r, b);
    int start, span;
    ArcAngles(l, t, r, b, x1, y1, x2, y2, &start, &span);
    return Shape(dc, [&](QPainter& p) { p.drawPie(QRect(l, t, r - l - 1, b - t - 1), start, span); });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    Target t = Begin(dc);
    if (!t.ok())
        return CLR_INVALID;
    QPoint p = t.Map(x, y);
    // Nothing has been drawn at this point, so leaving without End is fine. A pixel outside the
    // clip gives CLR_INVALID, which SetPixelV turns into FALSE.
    if (!t.clip.contains(p))
        return CLR_INVALID;
    PutPixel(t, p.x(), p.y(), ToRgb(PlainColor(dc, color)), R2_COPYPEN);
    QRgb now = t.img->pixel(p);
    // Limits the export to the pixel that changed, in image coordinates.
    QRect one(p, QSize(1, 1));
    End(t, &one);
    // End thresholds a monochrome image, so the colour read before it may no longer be what is
    // stored; the result reports the final one.
    if (t.mono)
        now = t.bitmap->img.pixel(p);
    return ToColorref(now);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

// Reads without changing anything, so there is nothing for End to threshold or export.
COLORREF GetPixel(HDC dc, int x, int y)
{
    Target t = Begin(dc);
    if (!t.ok())
        return CLR_INVALID;
    QPoint p = t.Map(x, y);
    if (!t.clip.contains(p))
        return CLR_INVALID;
    return ToColorref(t.img->pixel(p));
}

int FillRect(HDC dc, const RECT* r, HBRUSH brush)
{
    if (!r)
        return 0;
    Target t = Begin(dc);
    if (!t.dc)
        return 0;
    BrushFill f = ResolveBrush(t, brush);
    // ResolveBrush gives a null fill both for a hollow brush and for a handle that leads nowhere.
    // The lookup tells them apart: just the latter is a failure.
    if (f.null && !FindAny(BrushArg(brush)))
        return 0;
    RECT n = *r;
    // An empty rectangle draws nothing but still counts as success, whereas FrameRect returns 0
    // for one.
    if (!IsRectEmpty(&n))
        RasterOp(t, t.Map(n), 0xF0, &f, nullptr, 0, 0, 1, 1);
    End(t);
    return 1;
}

int FrameRect(HDC dc, const RECT* r, HBRUSH brush)
{
    if (!r || IsRectEmpty(r))
        return 0;
    Target t = Begin(dc);
    if (!t.dc)
        return 0;
    BrushFill f = ResolveBrush(t, brush);
    const RECT& a = *r;
    // Four strips one pixel thick lying inside the rectangle. Corner pixels belong to two strips
    // and are filled twice with the same brush, which DrawFocusRect has to avoid.
    for (RECT e : {RECT{a.left, a.top, a.right, a.top + 1}, RECT{a.left, a.bottom - 1, a.right, a.bottom},
                   RECT{a.left, a.top, a.left + 1, a.bottom}, RECT{a.right - 1, a.top, a.right, a.bottom}})
        RasterOp(t, t.Map(e), 0xF0, &f, nullptr, 0, 0, 1, 1);
    End(t);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* r)
{
    if (!r)
        return FALSE;
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    // Neither brush nor source is passed, as the result depends on the existing pixels alone.
    if (!IsRectEmpty(r))
        RasterOp(t, t.Map(*r), 0x55, nullptr, nullptr, 0, 0, 1, 1);
    End(t);
    return TRUE;
}

// A dotted frame drawn by XOR, so that drawing it twice removes it.
BOOL DrawFocusRect(HDC dc, const RECT* r)
{
    if (!r || IsRectEmpty(r))
        return FALSE;
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    BrushFill dots;
    dots.null = false;
    dots.solid = false;
    // A 2 x 2 chequerboard: under XOR the white pixels flip what is below and the black ones leave
    // it alone, which gives the dots.
    dots.tile = QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
    dots.tile.setPixel(0, 0, 0xFFFFFFFF), dots.tile.setPixel(1, 1, 0xFFFFFFFF);
    dots.tile.setPixel(1, 0, 0xFF000000), dots.tile.setPixel(0, 1, 0xFF000000);
    // The pattern is anchored to the DC, not to the rectangle, so a second call with the same
    // rectangle meets the same pixels and removes the frame.
    dots.org = t.dc->origin;
    const RECT& a = *r;
    // The strips must not overlap, since a pixel XORed twice would be lost. The rows take the
    // corners and the columns run between them. A height of 1 gives just the top row, a height of
    // 2 both rows, and a width of 1 a single column.
    std::vector<RECT> edges{RECT{a.left, a.top, a.right, a.top + 1}};
    if (a.bottom - a.top > 1)
        edges.push_back(RECT{a.left, a.bottom - 1, a.right, a.bottom});
    if (a.bottom - a.top > 2) {
        edges.push_back(RECT{a.left, a.top + 1, a.left + 1, a.bottom - 1});
        if (a.right - a.left > 1)
            edges.push_back(RECT{a.right - 1, a.top + 1, a.right, a.bottom - 1});
    }
    for (const RECT& e : edges)
        RasterOp(t, t.Map(e), 0x5A, &dots, nullptr, 0, 0, 1, 1);
    End(t);
    return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rc, UINT edge, UINT flags)
{
    if (!rc)
        return FALSE;
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    // r is a working copy that each ring shrinks; the caller's rectangle changes only at the end,
    // if BF_ADJUST asks for it.
    RECT r = *rc;
    auto line = [&](RECT e, int sys) {
        if (IsRectEmpty(&e))
            return;
        BrushFill f;
        f.null = false;
        f.color = ToRgb(GetSysColor(sys));
        RasterOp(t, t.Map(e), 0xF0, &f, nullptr, 0, 0, 1, 1);
    };
    // One ring of the edge: top-left colour on the top row and left column,
    // bottom-right colour over the bottom row and right column (it takes the
    // top-right and bottom-left corners).
    auto ring = [&](int tl, int br) {
        if (flags & BF_TOP)
            line(RECT{r.left, r.top, r.right, r.top + 1}, tl);
        if (flags & BF_LEFT)
            line(RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
        if (flags & BF_BOTTOM)
            line(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
        if (flags & BF_RIGHT)
            line(RECT{r.right - 1, r.top, r.right, r.bottom}, br);
        // Only sides that were drawn move inwards, so the next ring nests inside this one. With
        // BF_LEFT and BF_TOP, (0,0,10,10) becomes (1,1,10,10).
        if (flags & BF_LEFT)
            r.left++;
        if (flags & BF_TOP)
            r.top++;
        if (flags & BF_RIGHT)
            r.right--;
        if (flags & BF_BOTTOM)
            r.bottom--;
    };
    bool soft = flags & BF_SOFT;
    // BF_MONO takes precedence over BF_FLAT, and both over the shaded look. The outer ring must
    // come before the inner one, because ring works on whatever is left of r.
    if (flags & BF_MONO) {
        if (edge & BDR_OUTER)
            ring(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        if (edge & BDR_INNER)
            ring(COLOR_WINDOW, COLOR_WINDOW);
    } else if (flags & BF_FLAT) {
        if (edge & BDR_OUTER)
            ring(COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        if (edge & BDR_INNER)
            ring(COLOR_BTNFACE, COLOR_BTNFACE);
    } else {
        // Raised is tested before sunken, so it wins if both bits are set. BF_SOFT swaps the light
        // tones of a raised edge and the dark tones of a sunken one between the outer and inner
        // rings.
        if (edge & BDR_RAISEDOUTER)
            ring(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else if (edge & BDR_SUNKENOUTER)
            ring(soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        if (edge & BDR_RAISEDINNER)
            ring(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        else if (edge & BDR_SUNKENINNER)
            ring(soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    // By now r is what the rings left over, so the fill does not cover the edge.
    if ((flags & BF_MIDDLE) && !IsRectEmpty(&r))
        line(r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST)
        *rc = r;
    End(t);
    return TRUE;
}

BOOL DrawState(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int cx, int cy,
               UINT flags)
{
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    // The low four bits choose what is drawn and the DSS flags how. First a picture is made from
    // text, icon, bitmap or callback, then it is composited in the requested state.
    UINT type = flags & 0x000F;
    QImage pic;
    QRgb textColor = ToRgb(PlainColor(dc, t.dc->st.text));
    switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        const char* s = reinterpret_cast<const char*>(data);
        // A length of zero means the text ends at its null character; a null pointer then counts
        // as empty.
        int len = wdata ? (int)wdata : (s ? (int)std::strlen(s) : 0);
        QString text = GdiFromGbk(s, len);
        int ul = -1;
        if (type == DST_PREFIXTEXT)
            text = StripPrefix(text, &ul);
        // Just the underline is dropped. StripPrefix has already run, so the prefix character does
        // not appear either.
        if (flags & DSS_HIDEPREFIX)
            ul = -1;
        pic = RenderText(t.dc, text, ul, textColor);
        break;
    }
    case DST_ICON: {
        auto* ic = static_cast<Icon*>(Find((HGDIOBJ)data, kIcon));
        if (ic)
            pic = ic->img;
        break;
    }
    case DST_BITMAP: {
        auto* b = Get<Bitmap>((HGDIOBJ)data, kBitmap);
        if (b) {
            // Brings img up to date with the DIB's own bits, as Begin does for a selected bitmap.
            if (b->dib)
                b->ImportBits();
            pic = b->img;
        }
        break;
    }
    case DST_COMPLEX: {
        if (!proc || cx <= 0 || cy <= 0)
            break;
        // The callback draws into a memory DC; what it paints is the picture.
        HDC mem = CreateCompatibleDC(dc);
        BITMAPINFO bmi{};
        // The negative height asks for rows from top to bottom.
        bmi.bmiHeader = BITMAPINFOHEADER{40, cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bm);
        // The callback should draw with the caller's settings, so font and text colour are carried
        // over to the memory DC, which otherwise starts with defaults.
        SelectObject(mem, GetCurrentObject(dc, OBJ_FONT));
        ::SetTextColor(mem, t.dc->st.text);
        ::SetBkMode(mem, TRANSPARENT);
        proc(mem, data, wdata, cx, cy);
        // The deep copy keeps the picture independent of the bitmap, which is deleted just below.
        pic = GdiBitmapImage(bm).copy();
        // The bitmap is taken out of the memory DC before it is deleted, and the DC goes last.
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        break;
    }
    default: break;
    }
    // An unknown handle, a missing callback or an unsupported type ends here; the target is still
    // closed with End.
    if (pic.isNull()) {
        End(t);
        return FALSE;
    }
    // Only icons and bitmaps are stretched, and only if both sizes are positive; otherwise they
    // keep their own size.
    if (cx > 0 && cy > 0 && type != DST_COMPLEX && (type == DST_ICON || type == DST_BITMAP))
        pic = pic.scaled(cx, cy);
    QPoint pos = t.Map(x, y);
    if (flags & DSS_DISABLED) {
        // A bitmap's shape comes from brightness, not alpha: grey values below 192 become opaque
        // and lighter ones transparent, so 128 belongs to the shape and white does not. Mask then
        // reads this through alpha.
        QImage shape = type == DST_BITMAP ? pic.convertToFormat(QImage::Format_ARGB32) : pic;
        if (type == DST_BITMAP)
            for (int yy = 0; yy < shape.height(); ++yy)
                for (int xx = 0; xx < shape.width(); ++xx)
                    shape.setPixel(xx, yy, qGray(shape.pixel(xx, yy)) < 192 ? 0xFF000000u : 0u);
        // The highlight goes first, one pixel down and to the right; the shadow colour then covers
        // it except along the lower right edges, which gives the embossed look.
        Composite(t, Mask(shape, ToRgb(GetSysColor(COLOR_BTNHIGHLIGHT))), pos + QPoint(1, 1));
        Composite(t, Mask(shape, ToRgb(GetSysColor(COLOR_BTNSHADOW))), pos);
    } else if (flags & DSS_MONO) {
        // Without a brush argument the DC's own brush is used. A patterned or hollow brush has no
        // single colour to offer, so the text colour stands in for it.
        BrushFill f = ResolveBrush(t, brush ? brush : (HBRUSH)t.dc->st.brush);
        Composite(t, Mask(pic, f.solid ? f.color : textColor), pos);
    } else if (flags & DSS_UNION) {
        // Clearing the pixels where x + y is odd leaves the highlight colour on every other pixel,
        // so the picture drawn beneath shows through the tint.
        QImage m = Mask(pic, ToRgb(GetSysColor(COLOR_HIGHLIGHT)));
        for (int yy = 0; yy < m.height(); ++yy)
            for (int xx = 0; xx < m.width(); ++xx)
                if ((xx + yy) & 1)
                    m.setPixel(xx, yy, 0);
        Composite(t, pic, pos);
        Composite(t, m, pos);
    } else {
        Composite(t, pic, pos);
    }
    End(t);
    return TRUE;
}

// Brushes resolved for drawing, the ternary raster operations behind PatBlt,
// BitBlt, StretchBlt and MaskBlt, TransparentBlt and GradientFill.
#include <algorithm>
#include <cmath>

#include "platform/ui/gdi/GdiInternal.h"

namespace gdi
{
// Bit rows of the six hatch styles (MSB = left pixel, 1 = line).
static const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};

HBRUSH BrushArg(HBRUSH brush)
{
    // FillRect and window classes take COLOR_* + 1 in place of a brush.
    uintptr_t v = (uintptr_t)brush;
    // Real handles start at 0x10000, so the small values can't be mistaken for one. A value of 6
    // asks for system colour 5; null passes through unchanged.
    if (v >= 1 && v <= COLOR_MENUBAR + 1)
        return GetSysColorBrush((int)v - 1);
    return brush;
}

// Turns a brush handle into what RasterOp needs: nothing, one colour, or a tile with its origin.
// The colours that depend on the DC are fixed at this moment, so the result belongs to one drawing
// call and should not be kept across changes to the DC.
BrushFill ResolveBrush(const Target& t, HBRUSH h)
{
    BrushFill f;
    // FindAny keeps a brush usable when it was deleted while selected. It does no kind check, so
    // the kind is tested on the next line; a failure there returns the fill still marked as null.
    auto* b = static_cast<Brush*>(FindAny(BrushArg(h)));
    if (!b || b->kind != kBrush || b->style == BS_NULL)
        return f;
    DC* d = t.dc;
    HDC hdc = nullptr;
    f.null = false;
    // Tiles are anchored to the DC's origin plus the brush origin, not to the rectangle being
    // filled, so neighbouring fills join without a seam.
    f.org = (d ? d->origin + d->st.brushOrg : QPoint());
    COLORREF text = d ? PlainColor(hdc, d->st.text) : 0, bk = d ? PlainColor(hdc, d->st.bk) : 0xFFFFFF;
    if (b->style == BS_SOLID) {
        // The stock DC_BRUSH has no fixed colour: each DC carries its own in dcBrush, and the
        // object's stored colour counts only without a DC.
        COLORREF c = (b->stock && d && h == Stock(DC_BRUSH)) ? d->st.dcBrush : b->color;
        f.color = ToRgb(PlainColor(hdc, c));
        return f;
    }
    f.solid = false;
    if (b->style == BS_HATCHED) {
        f.tile = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
        // In transparent mode the gaps between hatch lines get alpha 0, which RasterOp takes as
        // "leave this pixel alone".
        bool opaque = !d || d->st.bkMode == OPAQUE;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Bit 7 is the leftmost pixel. For hatch 2, row 0 is 0x80 and sets x = 0, row 1 is
                // 0x40 and sets x = 1, so the line runs down to the right.
                bool line = (kHatch[b->hatch][y] >> (7 - x)) & 1;
                f.tile.setPixel(x, y, line ? ToRgb(PlainColor(hdc, b->color)) : (opaque ? ToRgb(bk) : 0u));
            }
        return f;
    }
    f.tile = b->pattern;
    if (b->monoPattern) {
        for (int y = 0; y < f.tile.height(); ++y) {
            // The tile shares its pixels with the brush until this non-const scanLine call makes
            // it a separate copy. The recolouring therefore never reaches the brush's own pattern.
            QRgb* p = reinterpret_cast<QRgb*>(f.tile.scanLine(y));
            // Black pattern pixels take the text colour and others the background colour.
            for (int x = 0; x < f.tile.width(); ++x)
                p[x] = (p[x] & 0xFFFFFF) ? ToRgb(bk) : ToRgb(text);
        }
    }
    // A pattern without pixels can't be tiled, so it becomes a solid fill in the text colour.
    if (f.tile.isNull()) {
        f.solid = true;
        f.color = ToRgb(text);
    }
    return f;
}

// The operation code is a truth table: bit i is the result for pattern = bit 2, source = bit 1 and
// destination = bit 0 of i. Each set bit adds its term for all 32 bits at once. For 0x88, bits 3
// and 7 are set, and the two terms together reduce to s & d. Alpha is forced to opaque because the
// complements would spoil it.
static inline QRgb Ternary(DWORD rop3, QRgb p, QRgb s, QRgb d)
{
    QRgb r = 0;
    for (int i = 0; i < 8; ++i)
        if (rop3 & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return (r & 0x00FFFFFF) | 0xFF000000u;
}

// The same scheme with two inputs. The R2_* codes start at 1, so code - 1 is the table: R2_XORPEN
// is 7, giving 6, whose bits 1 and 2 yield (~pen & dst) | (pen & ~dst).
QRgb Rop2(int rop2, QRgb pen, QRgb dst)
{
    int code = rop2 - 1;
    QRgb r = 0;
    for (int i = 0; i < 4; ++i)
        if (code & (1 << i))
            r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dst : ~dst);
    return (r & 0x00FFFFFF) | 0xFF000000u;
}

void PutPixel(Target& t, int x, int y, QRgb color, int rop2)
{
    // Coordinates are device pixels, and the clip test is the only bounds check before the raw
    // write, so the clip region must stay within the image.
    if (!t.img || !t.clip.contains(QPoint(x, y)))
        return;
    QRgb* p = reinterpret_cast<QRgb*>(t.img->scanLine(y)) + x;
    *p = rop2 == R2_COPYPEN ? (color | 0xFF000000u) : Rop2(rop2, color, *p);
}

// Reduces a colour to black or white by weighted brightness: pure green gives 255 * 59 / 100 = 150
// and turns white, pure red gives 76 and turns black.
static QRgb ToMono(QRgb c)
{
    int lum = (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
    return lum >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

// The pixel loop behind PatBlt and Blt, and run twice by MaskBlt. dst must already be normalised
// and in device pixels; a negative sw or sh asks for mirroring, while sx and sy still name the top
// left corner of the source. Source and target images must not be the same, since rows are written
// while others are still to be read.
void RasterOp(Target& t, const QRect& dst, DWORD rop3, const BrushFill* pat, const Source* src, int sx, int sy,
              int sw, int sh)
{
    if (!t.ok() || dst.isEmpty())
        return;
    // An operand matters only if flipping its bit changes the truth table. For 0xCC the halves are
    // 0x33 and 0, so the source is needed; for 0x5A both are 0x12, so it is not and src may be
    // null.
    bool usesSrc = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    bool usesPat = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
    if (usesSrc && (!src || !src->img || src->img->isNull()))
        return;
    if (usesPat && (!pat || pat->null))
        return;  // a null brush paints nothing
    bool flipX = sw < 0, flipY = sh < 0;
    int asw = std::abs(sw), ash = std::abs(sh);
    const int dw = dst.width(), dh = dst.height();
    if (rop3 == 0xF0 && pat->solid) {
        // The common case (FillRect, FillSolidRect, erasing): whole rows.
        QRgb c = (t.mono ? ToMono(pat->color) : pat->color) | 0xFF000000u;
        for (const QRect& cr : t.clip & dst)
            for (int y = cr.top(); y <= cr.bottom(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(t.img->scanLine(y));
                // QRect::right() is the last pixel inside the rectangle, hence the + 1 for the end
                // of the fill.
                std::fill(row + cr.left(), row + cr.right() + 1, c);
            }
        return;
    }
    for (const QRect& cr : t.clip & dst) {
        for (int y = cr.top(); y <= cr.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(t.img->scanLine(y));
            const QRgb* srow = nullptr;
            if (usesSrc) {
                // Samples at the centre of each target pixel. Shrinking 4 rows to 2 reads rows 1
                // and 3; stretching 2 rows to 4 reads 0, 0, 1, 1; with equal sizes each row maps
                // to itself.
                int iy = ((2 * (y - dst.top()) + 1) * ash) / (2 * dh);
                if (flipY)
                    iy = ash - 1 - iy;
                int syy = sy + iy;
                // Target pixels whose source lies outside the image are left unchanged, here by
                // row and below by column.
                if (syy < 0 || syy >= src->img->height())
                    continue;
                srow = reinterpret_cast<const QRgb*>(src->img->constScanLine(syy));
            }
            for (int x = cr.left(); x <= cr.right(); ++x) {
                QRgb s = 0, p = 0;
                if (usesSrc) {
                    int ix = ((2 * (x - dst.left()) + 1) * asw) / (2 * dw);
                    if (flipX)
                        ix = asw - 1 - ix;
                    int sxx = sx + ix;
                    if (sxx < 0 || sxx >= src->img->width())
                        continue;
                    s = srow[sxx];
                    // Between depths the colours are converted before the raster operation. Mono
                    // to colour maps 0 to the destination's text colour and 1 to its background;
                    // colour to mono turns pixels equal to the source DC's background white and
                    // the rest black.
                    if (src->mono && !t.mono)
                        s = (s & 0xFFFFFF) ? src->monoOne : src->monoZero;
                    else if (!src->mono && t.mono)
                        s = ((s ^ src->bk) & 0xFFFFFF) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
                }
                if (usesPat) {
                    p = pat->At(x, y);
                    if ((p >> 24) == 0)
                        continue;  // transparent hatch background
                    if (t.mono)
                        p = ToMono(p);
                }
                // The two plain copies skip the truth table. A copy between colour surfaces is
                // also the one case that keeps the source's alpha; the others write opaque pixels.
                if (rop3 == 0xCC)
                    row[x] = usesSrc && !src->mono && !t.mono ? s : (s | 0xFF000000u);
                else if (rop3 == 0xF0)
                    row[x] = p | 0xFF000000u;
                else
                    row[x] = Ternary(rop3, p, s, row[x]);
            }
        }
    }
}

// Bundles the source image with the colours for depth conversion. The background to match comes
// from the source DC, the two replacement colours from the destination DC. The image is borrowed,
// not copied.
static Source MakeSource(HDC src, Target& st, const Target& dt)
{
    Source s;
    s.img = st.img;
    s.mono = st.mono;
    if (st.dc)
        s.bk = ToRgb(PlainColor(src, st.dc->st.bk));
    if (dt.dc) {
        s.monoZero = ToRgb(PlainColor(nullptr, dt.dc->st.text));
        s.monoOne = ToRgb(PlainColor(nullptr, dt.dc->st.bk));
    }
    return s;
}

// Makes extents positive and maps the corner to device pixels: x = 10 with w = -4 becomes x = 6
// with w = 4. The size itself is not scaled.
static QRect Normalized(const Target& t, int x, int y, int w, int h)
{
    if (w < 0)
        x += w, w = -w;
    if (h < 0)
        y += h, h = -h;
    QPoint p = t.Map(x, y);
    return QRect(p.x(), p.y(), w, h);
}

// Shared by BitBlt and StretchBlt. BitBlt passes the same extents for both sides, so its signs
// agree and it never mirrors.
static BOOL Blt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    // The operation code sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    DWORD rop3 = (rop >> 16) & 0xFF;
    bool usesSrc = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    // Mirroring: the picture flips where the destination and source extents
    // differ in sign; both rectangles are normalised first.
    bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
    if (sw < 0)
        sx += sw, sw = -sw;
    if (sh < 0)
        sy += sh, sh = -sh;
    QRect dst = Normalized(t, x, y, w, h);
    BrushFill pat = ResolveBrush(t, (HBRUSH)t.dc->st.brush);
    // Operations that ignore the source never touch src, so a null source DC is fine for them. The
    // extents passed on are placeholders that RasterOp does not read in this case.
    if (!usesSrc) {
        RasterOp(t, dst, rop3, &pat, nullptr, 0, 0, 1, 1);
        End(t);
        return TRUE;
    }
    Target s = Begin(src);
    if (!s.dc || !s.img) {
        End(t);
        return FALSE;
    }
    // Declared at this level because so.img may point to it until RasterOp has finished.
    QImage copy;
    Source so = MakeSource(src, s, t);
    if (s.img == t.img) {
        copy = s.img->copy();  // overlapping copy within one surface
        so.img = &copy;
    }
    QPoint sp = s.Map(sx, sy);
    // The extents are positive by now, so the sign is free to carry the mirroring to RasterOp.
    RasterOp(t, dst, rop3, &pat, &so, sp.x(), sp.y(), flipX ? -sw : sw, flipY ? -sh : sh);
    End(t);
    return TRUE;
}
} // namespace gdi

using namespace gdi;

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop)
{
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    BrushFill pat = ResolveBrush(t, (HBRUSH)t.dc->st.brush);
    // No source is passed, so a code that needs one paints nothing while the call still returns
    // TRUE.
    RasterOp(t, Normalized(t, x, y, w, h), (rop >> 16) & 0xFF, &pat, nullptr, 0, 0, 1, 1);
    End(t);
    return TRUE;
}

BOOL BitBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
{
    return Blt(dc, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    return Blt(dc, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL MaskBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, HBITMAP mask, int mx, int my, DWORD rop)
{
    auto* m = Get<Bitmap>(mask, kBitmap);
    // Without a mask the whole rectangle takes the foreground operation, so the background code in
    // the top byte is cut off.
    if (!m)
        return BitBlt(dc, x, y, w, h, src, sx, sy, rop & 0xFFFFFF);
    Target t = Begin(dc);
    Target s = Begin(src);
    if (!t.ok() || !s.img)
        return FALSE;
    // A rop of 0xAACC0020 gives 0xCC where the mask is 1, copying the source, and 0xAA where it is
    // 0, keeping the destination.
    DWORD fore = (rop >> 16) & 0xFF, back = (rop >> 24) & 0xFF;
    BrushFill pat = ResolveBrush(t, (HBRUSH)t.dc->st.brush);
    Source so = MakeSource(src, s, t);
    // Always a copy, so that the first pass can't alter what the second one reads when both DCs
    // share a surface.
    QImage copy = s.img->copy();
    so.img = &copy;
    QPoint sp = s.Map(sx, sy);
    QRect dst = Normalized(t, x, y, w, h);
    // Two passes restricted to the mask's 1 and 0 pixels.
    for (int pass = 0; pass < 2; ++pass) {
        QRegion keep;
        for (int yy = 0; yy < dst.height(); ++yy)
            for (int xx = 0; xx < dst.width(); ++xx) {
                int px = mx + xx, py = my + yy;
                // Positions outside the mask bitmap count as 0 and take the background operation.
                bool one = px >= 0 && py >= 0 && px < m->img.width() && py < m->img.height() &&
                           (m->img.pixel(px, py) & 0xFFFFFF) != 0;
                if (one == (pass == 0))
                    keep |= QRect(dst.left() + xx, dst.top() + yy, 1, 1);
            }
        // The clip is restored after each pass; otherwise the second would be cut to the first
        // one's pixels and, as the two sets are disjoint, would draw nothing.
        QRegion saved = t.clip;
        t.clip &= keep;
        RasterOp(t, dst, pass == 0 ? fore : back, &pat, &so, sp.x(), sp.y(), w, h);
        t.clip = saved;
    }
    End(t);
    return TRUE;
}

BOOL TransparentBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent)
{
    // Extents must be positive: this call does not mirror, and w and h are divisors below.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return FALSE;
    Target t = Begin(dc);
    Target s = Begin(src);
    if (!t.dc || !s.img)
        return FALSE;
    QImage copy = s.img->copy();
    // The key is compared without alpha and in the pixel format of the image, so it has to go
    // through ToRgb first.
    QRgb key = ToRgb(PlainColor(src, transparent)) & 0xFFFFFF;
    QPoint sp = s.Map(sx, sy);
    QRect dst = Normalized(t, x, y, w, h);
    for (const QRect& cr : t.clip & dst)
        for (int yy = cr.top(); yy <= cr.bottom(); ++yy) {
            // The same centre sampling as in RasterOp. No colours are blended when stretching, so
            // the exact comparison with the key keeps working.
            int syy = sp.y() + ((2 * (yy - dst.top()) + 1) * sh) / (2 * h);
            if (syy < 0 || syy >= copy.height())
                continue;
            const QRgb* srow = reinterpret_cast<const QRgb*>(copy.constScanLine(syy));
            QRgb* row = reinterpret_cast<QRgb*>(t.img->scanLine(yy));
            for (int xx = cr.left(); xx <= cr.right(); ++xx) {
                int sxx = sp.x() + ((2 * (xx - dst.left()) + 1) * sw) / (2 * w);
                if (sxx < 0 || sxx >= copy.width())
                    continue;
                QRgb p = srow[sxx];
                if ((p & 0xFFFFFF) != key)
                    row[xx] = p | 0xFF000000u;
            }
        }
    End(t);
    return TRUE;
}

BOOL GradientFill(HDC dc, TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode)
{
    // Just the two rectangle modes are handled, as mesh is read as GRADIENT_RECT entries below.
    if (!v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    Target t = Begin(dc);
    if (!t.dc)
        return FALSE;
    auto* rects = static_cast<GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < nm; ++i) {
        // A rectangle naming a vertex outside the array is skipped and the rest are still drawn.
        if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv)
            continue;
        // Copies, so ordering the corners leaves the caller's vertices untouched.
        TRIVERTEX a = v[rects[i].UpperLeft], b = v[rects[i].LowerRight];
        if (a.x > b.x)
            std::swap(a.x, b.x);
        if (a.y > b.y)
            std::swap(a.y, b.y);
        QRect dst = Normalized(t, a.x, a.y, b.x - a.x, b.y - a.y);
        // Skipping empty rectangles also keeps n, the divisor of the interpolation, above zero.
        if (dst.isEmpty() || !t.ok())
            continue;
        const TRIVERTEX& c0 = v[rects[i].UpperLeft];
        const TRIVERTEX& c1 = v[rects[i].LowerRight];
        int n = mode == GRADIENT_FILL_RECT_H ? dst.width() : dst.height();
        for (const QRect& cr : t.clip & dst)
            for (int y = cr.top(); y <= cr.bottom(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(t.img->scanLine(y));
                for (int x = cr.left(); x <= cr.right(); ++x) {
                    // The step counts from the edge of the full rectangle, not of the clipped
                    // part, so a partial repaint gives the same colours.
                    int k = mode == GRADIENT_FILL_RECT_H ? x - dst.left() : y - dst.top();
                    // Interpolates in 16 bits and keeps the high byte. From 0 to 0xFF00 over 256
                    // pixels, k = 128 gives 32640 >> 8 = 127. The last pixel has k = n - 1 and
                    // gives 254, so the end colour itself is just missed.
                    auto ch = [&](COLOR16 p, COLOR16 q) {
                        return (QRgb)(((int)p + (int)((long)((int)q - (int)p) * k / n)) >> 8) & 0xFF;
                    };
                    row[x] = 0xFF000000u | (ch(c0.Red, c1.Red) << 16) | (ch(c0.Green, c1.Green) << 8) |
                             ch(c0.Blue, c1.Blue);
                }
            }
    }
    End(t);
    return TRUE;
}

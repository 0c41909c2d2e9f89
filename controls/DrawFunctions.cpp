/*
 * Paints gradients, lines, button faces and bitmaps onto a caller's device context, and builds
 * bitmaps and palettes from DIB bytes. The bitmap path runs from DrawBitmap through
 * DrawTransparentBitmap, which greys or lightens a private copy, to TransparentBlt2, which masks
 * it onto the target. DrawButtonFrame builds on GradientFill and a table of colour sets. The DIB
 * loaders first put a header through PackedDIBHeaderSize and go on only if it returns a size,
 * because the later size arithmetic relies on the bounds checked there.
 */
#include "controls/DrawFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// The tab control's messages and styles, for GetTabClientRect (until the
// layer's tab control brings them).
#ifndef TCM_GETITEMCOUNT
#define TCM_GETITEMCOUNT 0x1304
#endif
#ifndef TCM_GETITEMRECT
#define TCM_GETITEMRECT 0x130A
#endif
#ifndef TCS_VERTICAL
#define TCS_VERTICAL 0x0080
#endif
#ifndef TCS_RIGHT
#define TCS_RIGHT 0x0002
#endif
#ifndef TCS_BOTTOM
// Shares its bit with TCS_RIGHT, so the bit means something only once TCS_VERTICAL has been
// tested, the order GetTabClientRect follows.
#define TCS_BOTTOM 0x0002
#endif

namespace
{
// Shift 0 gives red, 8 green and 16 blue, since a COLORREF is laid out as 0x00BBGGRR. Loops over k
// with 8 * k therefore yield the channels in the order RGB() takes them.
int Channel(COLORREF c, int shift)
{
    return (int)((c >> shift) & 0xFF);
}

void FillBand(HDC hdc, const RECT& band, COLORREF color)
{
    // A band of a single pixel is set directly, which spares creating and deleting a brush for it.
    if (band.right - band.left <= 1 && band.bottom - band.top <= 1)
    {
        SetPixelV(hdc, band.left, band.top, color);
        return;
    }
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &band, brush);
    DeleteObject(brush);
}

// A memory DC with `bitmap` selected; deselects and deletes on scope exit.
struct BitmapDC
{
    // dc must stay declared before old: members are initialised in declaration order, and old is
    // the result of selecting into dc.
    HDC dc;
    HGDIOBJ old;
    BitmapDC(HDC like, HBITMAP bitmap) : dc(CreateCompatibleDC(like)), old(SelectObject(dc, bitmap))
    {
    }
    ~BitmapDC()
    {
        // The previous object goes back first, so the bitmap is free again when the DC goes. A
        // bitmap still selected into a DC cannot be deleted, so callers end this object's scope
        // before deleting theirs.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // A copy would restore and delete the same DC twice.
    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;
};

// One colour set for DrawButtonFrame: a to b shade the upper half of the face, c to d the lower
// half, e is the rounded outer frame, f the straight outer edges and g the inner frame.
struct Look
{
    COLORREF a, b, c, d, e, f, g;
};
const Look kPushed{RGB(222, 237, 246), RGB(196, 229, 246), RGB(152, 209, 239), RGB(102, 175, 215),
                   RGB(58, 104, 138),  RGB(44, 98, 139),   RGB(162, 189, 205)};
// The disabled face is a flat fill with a alone; b, c and d are not read for it.
const Look kDisabled{RGB(244, 244, 244), RGB(244, 244, 244), RGB(244, 244, 244), RGB(244, 244, 244),
                     RGB(192, 195, 198), RGB(173, 178, 181), RGB(252, 252, 252)};
const Look kHot{RGB(234, 246, 253), RGB(217, 240, 252), RGB(190, 230, 253), RGB(167, 217, 245),
                RGB(100, 155, 195), RGB(60, 127, 177),  RGB(232, 245, 252)};
const Look kFocused{RGB(234, 246, 253), RGB(228, 244, 253), RGB(201, 234, 252), RGB(180, 223, 247),
                    RGB(56, 147, 194),  RGB(60, 127, 177),  RGB(72, 215, 251)};
const Look kNormal{RGB(242, 242, 242), RGB(235, 235, 235), RGB(221, 221, 221), RGB(207, 207, 207),
                   RGB(143, 143, 143), RGB(112, 112, 112), RGB(240, 240, 240)};

void FrameRoundRegion(HDC hdc, int l, int t, int r, int b, COLORREF color)
{
    // The corner ellipse is 2 by 2, which just takes the edge off the corners. The region leaves
    // out its right and bottom edges, so callers pass right + 1 and bottom + 1 to frame the full
    // rectangle.
    HRGN rgn = CreateRoundRectRgn(l, t, r, b, 2, 2);
    HBRUSH brush = CreateSolidBrush(color);
    FrameRgn(hdc, rgn, brush, 1, 1);
    DeleteObject(brush);
    DeleteObject(rgn);
}
} // namespace

// Paints n one-pixel bands, each coloured from + i * step and cut to an integer. From 0 to 100
// over 4 pixels the step is 25 and the bands are 0, 25, 50, 75. Any direction other than 0 runs
// top to bottom.
void GradientFill(HDC hdc, const RECT* rect, COLORREF from, COLORREF to, DWORD direction)
{
    if (!rect)
        return;
    RECT band = *rect;
    int n = direction == 0 ? band.right - band.left : band.bottom - band.top;
    // An empty or inverted rectangle paints nothing, and n is known to be positive before it
    // divides the colour differences.
    if (n <= 0)
        return;
    double step[3];
    for (int k = 0; k < 3; k++)
        step[k] = (double)(Channel(to, 8 * k) - Channel(from, 8 * k)) / n;
    // The rectangle shrinks to its first band, which the loop then shifts by one pixel at a time;
    // n had to be measured before this.
    if (direction == 0)
        band.right = band.left + 1;
    else
        band.bottom = band.top + 1;
    for (int i = 0; i < n; i++)
    {
        int c[3];
        for (int k = 0; k < 3; k++)
            c[k] = (int)(i * step[k] + Channel(from, 8 * k)) & 0xFF;
        FillBand(hdc, band, RGB(c[0], c[1], c[2]));
        if (direction == 0)
            OffsetRect(&band, 1, 0);
        else
            OffsetRect(&band, 0, 1);
    }
}

// With a height of 30 and lowerHeight 10, the upper 20 rows go from -> middle and the lower 10
// middle -> to. When lowerHeight is 0 or the full height, one part is empty and GradientFill skips
// it.
void GradientFillEx(HDC hdc, const RECT* rect, COLORREF from, COLORREF middle, COLORREF to,
                    int lowerHeight, DWORD direction)
{
    if (!rect)
        return;
    RECT upper = *rect, lower = *rect;
    upper.bottom = rect->bottom - lowerHeight;
    lower.top = rect->bottom - lowerHeight;
    GradientFill(hdc, &upper, from, middle, direction);
    GradientFill(hdc, &lower, middle, to, direction);
}

void GradientFillRect(HDC hdc, const RECT* rect, COLORREF tl, COLORREF bl, COLORREF tr, COLORREF br)
{
    // Equal edges pass, because the edges are inclusive: left == right is a column one pixel wide.
    if (!rect || rect->right < rect->left || rect->bottom < rect->top)
        return;
    // Inclusive edges make the count one more than the difference: left 0 and right 3 give w = 4.
    // Dividing by that count means the right-hand and bottom colours are approached but not
    // reached.
    int w = rect->right - rect->left + 1, h = rect->bottom - rect->top + 1;
    for (int x = rect->left; x <= rect->right; x++)
    {
        int t = x - rect->left;
        double top[3], step[3];
        for (int k = 0; k < 3; k++)
        {
            int s = 8 * k;
            // Each column first blends its own top and bottom colours across the width; the inner
            // loop then blends between these two down the height.
            int topC =
                (int)((double)t * (Channel(tr, s) - Channel(tl, s)) / w + Channel(tl, s)) & 0xFF;
            int botC =
                (int)((double)t * (Channel(br, s) - Channel(bl, s)) / w + Channel(bl, s)) & 0xFF;
            top[k] = topC;
            step[k] = (double)(botC - topC) / h;
        }
        for (int y = rect->top; y <= rect->bottom; y++)
        {
            int d = y - rect->top;
            SetPixelV(hdc, x, y,
                      RGB((int)(top[0] + step[0] * d), (int)(top[1] + step[1] * d),
                          (int)(top[2] + step[2] * d)));
        }
    }
}

void DrawLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color)
{
    HPEN pen = nullptr;
    HGDIOBJ old = nullptr;
    // The pen is created and selected only for a real colour. Otherwise pen stays null and the
    // clean-up below is skipped, leaving the DC's own pen in place.
    if (color != 0xFFFFFFFF)
    {
        pen = CreatePen(PS_SOLID, 1, color);
        old = SelectObject(hdc, pen);
    }
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
    if (pen)
    {
        SelectObject(hdc, old);
        DeleteObject(pen);
    }
}

// A non-zero stretch fills the whole rectangle (fit 2); zero draws at the bitmap's own size from
// the top-left corner (fit 0). The final 0.0 turns lightening off.
void DrawBitmap(CDC* dc, RECT* rect, HBITMAP bitmap, COLORREF transparent, int enabled, int stretch)
{
    if (!dc)
        return;
    DrawTransparentBitmap(dc->GetSafeHdc(), rect, bitmap, stretch ? 2 : 0, enabled, transparent,
                          0.0);
}

void DrawTransparentBitmap(HDC hdc, RECT* rect, HBITMAP bitmap, int fit, int enabled,
                           COLORREF transparent, double lighten)
{
    BITMAP bm{};
    // GetObject doubles as the check that the handle is a bitmap; its size is needed for the copy
    // and for placing it.
    if (!rect || !bitmap || !GetObject(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 ||
        bm.bmHeight <= 0)
        return;
    RECT dst = *rect;
    if (fit == 0)
    {
        dst.right = dst.left + bm.bmWidth;
        dst.bottom = dst.top + bm.bmHeight;
    }
    else if (fit == 1)
    {
        int w = dst.right - dst.left, h = dst.bottom - dst.top;
        // A negative inflation shrinks both sides equally: a bitmap 4 wide in a space of 10 gives
        // -3, so 3 pixels stay free on each side. A dimension in which the bitmap is larger keeps
        // the rectangle's extent, and the picture is squeezed into it.
        if (bm.bmWidth < w)
            InflateRect(&dst, -(w - bm.bmWidth) / 2, 0);
        if (bm.bmHeight < h)
            InflateRect(&dst, 0, -(h - bm.bmHeight) / 2);
    }
    // Greying and lightening write pixels, so they work on this copy and the caller's bitmap stays
    // as it was. The inner block ends before the DeleteObject below so that the copy is deselected
    // by then.
    HBITMAP copy = CreateCompatibleBitmap(hdc, bm.bmWidth, bm.bmHeight);
    {
        BitmapDC src(hdc, bitmap);
        BitmapDC work(hdc, copy);
        BitBlt(work.dc, 0, 0, bm.bmWidth, bm.bmHeight, src.dc, 0, 0, SRCCOPY);
        RECT all{0, 0, bm.bmWidth, bm.bmHeight};
        // Disabled takes precedence: a greyed bitmap is not lightened as well, whatever the
        // factor.
        if (!enabled)
            SetDisabledBitmap(work.dc, &all, transparent);
        else if (lighten != 0.0)
            SetLightenBitmap(work.dc, &all, lighten, transparent);
        TransparentBlt2(hdc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, work.dc,
                        0, 0, bm.bmWidth, bm.bmHeight, transparent);
    }
    DeleteObject(copy);
}

// Draws without the transparent colour by way of a one-bit mask. The picture is scaled to its
// final size first, so that mask and colours match pixel for pixel. A zero or negative width or
// height draws nothing.
void TransparentBlt2(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                     int sourceWidth, int sourceHeight, UINT transparent)
{
    if (width <= 0 || height <= 0)
        return;
    HBITMAP colorBm = CreateCompatibleBitmap(dst, width, height);
    HBITMAP maskBm = CreateBitmap(width, height, 1, 1, nullptr);
    {
        BitmapDC color(dst, colorBm);
        BitmapDC mask(dst, maskBm);
        if (width == sourceWidth && height == sourceHeight)
            BitBlt(color.dc, 0, 0, width, height, src, sx, sy, SRCCOPY);
        else
            StretchBlt(color.dc, 0, 0, width, height, src, sx, sy, sourceWidth, sourceHeight,
                       SRCCOPY);
        // Mask: 1 where the colour bitmap holds the transparent colour.
        COLORREF oldBk = SetBkColor(color.dc, transparent);
        // Blitting colour to monochrome sets a bit to 1 where the source pixel equals the source
        // DC's background colour and to 0 elsewhere, hence the SetBkColor just before.
        BitBlt(mask.dc, 0, 0, width, height, color.dc, 0, 0, SRCCOPY);
        // Transparent pixels of the colour bitmap become black.
        SetBkColor(color.dc, RGB(0, 0, 0));
        COLORREF oldText = SetTextColor(color.dc, RGB(255, 255, 255));
        // Going from monochrome to colour, 1 bits take the background colour (black) and 0 bits
        // the text colour (white). ANDing with black clears the transparent pixels, while white
        // leaves the opaque ones as they are.
        BitBlt(color.dc, 0, 0, width, height, mask.dc, 0, 0, SRCAND);
        SetBkColor(color.dc, oldBk);
        SetTextColor(color.dc, oldText);
        // Punch the opaque area out of the destination, then paint into it.
        COLORREF dstBk = SetBkColor(dst, RGB(255, 255, 255));
        COLORREF dstText = SetTextColor(dst, RGB(0, 0, 0));
        // With white background and black text the mask keeps the target where it is 1 and
        // blackens it where it is 0. The OR that follows can then add the picture: black adds
        // nothing to the kept pixels, and the blackened ones take its colours.
        BitBlt(dst, x, y, width, height, mask.dc, 0, 0, SRCAND);
        BitBlt(dst, x, y, width, height, color.dc, 0, 0, SRCPAINT);
        SetBkColor(dst, dstBk);
        SetTextColor(dst, dstText);
    }
    DeleteObject(maskBm);
    DeleteObject(colorBm);
}

// Turns pixels grey in place, weighting green most and blue least. Pure red (255, 0, 0) gives
// 76.245, cut to 76.
void SetDisabledBitmap(HDC hdc, const RECT* rect, COLORREF transparent)
{
    if (!rect)
        return;
    // The pixel at the DC's origin counts as a second background colour, so pixels equal to it
    // keep their colour too. It is read before the loop because the loop overwrites pixels.
    COLORREF ref = GetPixel(hdc, 0, 0);
    for (int x = rect->left; x < rect->right; x++)
        for (int y = rect->top; y < rect->bottom; y++)
        {
            COLORREF c = GetPixel(hdc, x, y);
            if (c == transparent || c == ref)
                continue;
            int g = (int)(0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c));
            SetPixelV(hdc, x, y, RGB(g, g, g));
        }
}

// Moves each channel towards 255 by the given factor. With 0.5, a channel of 100 becomes 127.5 +
// 50, cut to 177; a factor of 1 gives white.
void SetLightenBitmap(HDC hdc, const RECT* rect, double factor, COLORREF transparent)
{
    if (!rect)
        return;
    COLORREF ref = GetPixel(hdc, 0, 0);
    auto lighten = [factor](int c)
    {
        int v = (int)(255 * factor + (1 - factor) * c);
        // Factors outside 0 to 1 can leave the byte range: -0.5 turns a channel of 0 into -127,
        // which is held at 0.
        return v < 0 ? 0 : v > 255 ? 255 : v;
    };
    for (int x = rect->left; x < rect->right; x++)
        for (int y = rect->top; y < rect->bottom; y++)
        {
            COLORREF c = GetPixel(hdc, x, y);
            if (c == transparent || c == ref)
                continue;
            SetPixelV(hdc, x, y,
                      RGB(lighten(GetRValue(c)), lighten(GetGValue(c)), lighten(GetBValue(c))));
        }
}

void FrameRectFromBitmap(HDC hdc, const RECT* rect, HBITMAP bitmap, int l, int t, int r, int b)
{
    BITMAP bm{};
    if (!rect || !bitmap || !GetObject(bitmap, sizeof(bm), &bm))
        return;
    // l, t, r and b are the border widths, used alike in the skin and on the target. The four
    // corners are copied unscaled; the strips between them stretch along one axis only. A skin 20
    // wide with l = 4 and r = 6 has a middle of 10 pixels, spread over w - 10.
    int bw = bm.bmWidth, bh = bm.bmHeight;
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    BitmapDC src(hdc, bitmap);
    BitBlt(hdc, rect->left, rect->top, l, t, src.dc, 0, 0, SRCCOPY);
    BitBlt(hdc, rect->left, rect->bottom - b, l, b, src.dc, 0, bh - b, SRCCOPY);
    BitBlt(hdc, rect->right - r, rect->top, r, t, src.dc, bw - r, 0, SRCCOPY);
    BitBlt(hdc, rect->right - r, rect->bottom - b, r, b, src.dc, bw - r, bh - b, SRCCOPY);
    StretchBlt(hdc, rect->left + l, rect->top, w - l - r, t, src.dc, l, 0, bw - l - r, t, SRCCOPY);
    StretchBlt(hdc, rect->left + l, rect->bottom - b, w - l - r, b, src.dc, l, bh - b, bw - l - r,
               b, SRCCOPY);
    StretchBlt(hdc, rect->left, rect->top + t, l, h - t - b, src.dc, 0, t, l, bh - t - b, SRCCOPY);
    StretchBlt(hdc, rect->right - r, rect->top + t, r, h - t - b, src.dc, bw - r, t, r, bh - t - b,
               SRCCOPY);
}

void DrawButtonFrame(HDC hdc, const RECT* rect, UINT state)
{
    if (!rect)
        return;
    bool disabled = false;
    // The first matching bit decides, so pushed together with disabled is painted as pushed, with
    // a shaded face.
    const Look* look = &kNormal;
    if (state & 0x0004)
        look = &kPushed;
    else if (state & 0x0002)
    {
        look = &kDisabled;
        disabled = true;
    }
    else if (state & 0x0200)
        look = &kHot;
    else if (state & 0x0008)
        look = &kFocused;

    RECT inner = *rect;
    InflateRect(&inner, -1, -1);
    if (disabled)
    {
        HBRUSH brush = CreateSolidBrush(look->a);
        FillRect(hdc, &inner, brush);
        DeleteObject(brush);
    }
    else
    {
        // The lower part starts e + 1 rows above the bottom, so no row is left unpainted at odd
        // heights. A height of 21 splits into 10 and 11. A height of 20 makes the parts share one
        // row, where the lower part, painted second, wins.
        int e = (inner.bottom - inner.top) / 2;
        RECT top = inner, bottom = inner;
        top.bottom = top.top + e;
        bottom.top = bottom.bottom - (e + 1);
        GradientFill(hdc, &top, look->a, look->b, 1);
        GradientFill(hdc, &bottom, look->c, look->d, 1);
    }
    const RECT& o = *rect;
    FrameRoundRegion(hdc, o.left, o.top, o.right + 1, o.bottom + 1, look->e);
    // The straight edges go over the rounded frame and stop 2 pixels short of the corners, where
    // the frame's own colour stays visible. LineTo leaves out its end point, so the top edge ends
    // at right - 3.
    HPEN pen = CreatePen(PS_SOLID, 1, look->f);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, o.left + 2, o.top, nullptr);
    LineTo(hdc, o.right - 2, o.top);
    MoveToEx(hdc, o.left + 2, o.bottom - 1, nullptr);
    LineTo(hdc, o.right - 2, o.bottom - 1);
    MoveToEx(hdc, o.left, o.top + 2, nullptr);
    LineTo(hdc, o.left, o.bottom - 2);
    MoveToEx(hdc, o.right - 1, o.top + 2, nullptr);
    LineTo(hdc, o.right - 1, o.bottom - 2);
    SelectObject(hdc, old);
    DeleteObject(pen);
    FrameRoundRegion(hdc, inner.left, inner.top, inner.right + 1, inner.bottom + 1, look->g);
}

// Starts from the whole client area and cuts away the side where the tabs sit. Each tab may move
// the limit further inward, so several rows are covered: tabs ending at 21 and 42 give a top of
// 42. With no tabs the full client area is returned.
void GetTabClientRect(HWND tab, RECT* rect)
{
    if (!rect)
        return;
    GetClientRect(tab, rect);
    DWORD style = (DWORD)GetWindowLong(tab, GWL_STYLE);
    int count = (int)SendMessage(tab, TCM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
    {
        RECT item{};
        if (!SendMessage(tab, TCM_GETITEMRECT, (WPARAM)i, (LPARAM)&item))
            continue;
        // The vertical style has to be tested first, because the bit tested next means right here
        // and bottom in the horizontal case.
        if (style & TCS_VERTICAL)
        {
            if (style & TCS_RIGHT)
                rect->right = std::min(rect->right, item.left);
            else
                rect->left = std::max(rect->left, item.right);
        }
        else if (style & TCS_BOTTOM)
            rect->bottom = std::min(rect->bottom, item.top);
        else
            rect->top = std::max(rect->top, item.bottom);
    }
}

// Examples for a 40-byte header: 24 bits without colours gives 40, 8 bits with biClrUsed 0 gives
// 40 + 256 * 4 = 1064, and 16 bits with BI_BITFIELDS gives 40 + 3 * 4 = 52.
int PackedDIBHeaderSize(const BITMAPINFOHEADER* h)
{
    // Sizes past these bounds are not pictures a control shows; refusing them
    // keeps every size computation below far from overflow.
    if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > 124 || h->biWidth <= 0 ||
        h->biWidth > 32768 || h->biHeight == 0 || h->biHeight > 32768 || h->biHeight < -32768)
        return -1;
    switch (h->biBitCount)
    {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return -1;
    }
    // Run-length compressed pictures are refused, since PackedDIBImageSize derives the row size
    // from width and depth alone.
    if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS)
        return -1;
    long long colors;
    if (h->biBitCount <= 8)
    {
        // A biClrUsed of 0 means the full table for the depth; a count above what the depth can
        // index is refused.
        colors = h->biClrUsed ? h->biClrUsed : (1LL << h->biBitCount);
        if (colors > (1LL << h->biBitCount))
            return -1;
    }
    else
    {
        // Deeper pictures need no table but may carry one, here of up to 256 entries. BI_BITFIELDS
        // adds three DWORD colour masks.
        colors = h->biClrUsed;
        if (colors > 256)
            return -1;
        if (h->biCompression == BI_BITFIELDS)
            colors += 3;
    }
    return (int)(h->biSize + colors * 4);
}

long long PackedDIBImageSize(const BITMAPINFOHEADER* h)
{
    if (PackedDIBHeaderSize(h) < 0)
        return -1;
    // Rows are padded to whole DWORDs: 3 pixels at 24 bits are 72 bits, which round up to 3
    // DWORDs, or 12 bytes. The largest accepted picture, 32768 by 32768 at 32 bits, takes
    // 4294967296 bytes, more than an int can hold.
    long long stride = (((long long)h->biWidth * h->biBitCount + 31) / 32) * 4;
    // A negative height marks rows stored top to bottom; the size depends on its magnitude only.
    return stride * std::llabs((long long)h->biHeight);
}

HBITMAP CreateInterBitmap(BYTE* image, int length)
{
    const int fileHeader = (int)sizeof(BITMAPFILEHEADER);
    if (!image || length < fileHeader + (int)sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER info;
    // The header starts 14 bytes into the file, so it is copied to a properly aligned structure
    // before its fields are read.
    std::memcpy(&info, image + fileHeader, sizeof(info));
    int headerSize = PackedDIBHeaderSize(&info);
    // The header and colour table must lie inside the file.
    if (headerSize < 0 || headerSize > length - fileHeader)
        return nullptr;
    // The header and colour table get a block of their own because CreateDIBSection takes a
    // BITMAPINFO. The pixels are expected directly after the colour table; the file header's own
    // fields are not read.
    std::vector<BYTE> block(image + fileHeader, image + fileHeader + headerSize);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(block.data()),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits)
    {
        if (section)
            DeleteObject(section);
        return nullptr;
    }
    // The rows copied are what the file holds, never more than the section.
    long long rows = length - fileHeader - headerSize;
    // The copy is limited by the size computed from the header and by the size the section itself
    // reports, whichever is smaller. Surplus bytes at the end of the file are ignored.
    long long capacity = PackedDIBImageSize(&info);
    DIBSECTION ds{};
    if (GetObject(section, sizeof(ds), &ds) == (int)sizeof(ds) && ds.dsBm.bmWidthBytes > 0)
        capacity = std::min(capacity, (long long)ds.dsBm.bmWidthBytes * ds.dsBm.bmHeight);
    if (rows > capacity)
        rows = capacity;
    if (rows > 0)
        std::memcpy(bits, image + fileHeader + headerSize, (size_t)rows);
    return section;
}

HPALETTE CreatePaletteFromDIBitmap(BYTE* dib)
{
    if (!dib)
        return nullptr;
    // A packed DIB may stand at any address (a .bmp file's bytes past its
    // 14-byte file header): its header is read through a copy.
    BITMAPINFOHEADER info;
    std::memcpy(&info, dib, sizeof(info));
    const BITMAPINFOHEADER* h = &info;
    if (PackedDIBHeaderSize(h) < 0)
        return nullptr;
    // Without biClrUsed, up to 8 bits means a full table (256 entries at 8 bits) and deeper
    // pictures have none. PackedDIBHeaderSize has capped the count at 256, so the WORD below holds
    // it.
    DWORD count = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? (1u << h->biBitCount) : 0);
    if (!count)
        return nullptr;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)count;
    const auto* quads = reinterpret_cast<const RGBQUAD*>(dib + h->biSize);
    for (DWORD i = 0; i < count; i++)
    {
        // Copied field by field, because RGBQUAD stores blue first and PALETTEENTRY red first.
        lp->palPalEntry[i].peRed = quads[i].rgbRed;
        lp->palPalEntry[i].peGreen = quads[i].rgbGreen;
        lp->palPalEntry[i].peBlue = quads[i].rgbBlue;
        lp->palPalEntry[i].peFlags = 0;
    }
    return CreatePalette(lp);
}

HBITMAP CreateDDBFromPackedDIBitmap(BYTE* dib, HPALETTE palette, DWORD length)
{
    if (!dib)
        return nullptr;
    // Read through copies, as above: the header, then the header and colour
    // table in a block of their own for the bitmap to be made from.
    BITMAPINFOHEADER info;
    std::memcpy(&info, dib, sizeof(info));
    const BITMAPINFOHEADER* h = &info;
    int headerSize = PackedDIBHeaderSize(h);
    if (headerSize < 0)
        return nullptr;
    // A 10 by 10 picture at 24 bits has rows of 32 bytes and needs 40 + 320 = 360 bytes. A length
    // of 0 skips this test, and the caller must then vouch that the rows are all there.
    if (length && (long long)headerSize + PackedDIBImageSize(h) > (long long)length)
        return nullptr;
    std::vector<BYTE> block(dib, dib + headerSize);
    HDC screen = GetDC(nullptr);
    HPALETTE oldPal = nullptr;
    if (palette)
    {
        // The palette has to be in the screen DC before the bitmap is made, since the conversion
        // to screen colours goes through that DC. It is swapped out again before the DC is
        // released.
        oldPal = SelectPalette(screen, palette, TRUE);
        RealizePalette(screen);
    }
    const auto* header = reinterpret_cast<const BITMAPINFO*>(block.data());
    HBITMAP bitmap = CreateDIBitmap(screen, &header->bmiHeader, CBM_INIT, dib + headerSize,
                                    header, DIB_RGB_COLORS);
    if (palette)
        SelectPalette(screen, oldPal, TRUE);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

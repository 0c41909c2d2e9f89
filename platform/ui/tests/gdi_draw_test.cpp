// GDI drawing checked pixel by pixel on memory bitmaps: fills and frames,
// lines without their end point, every raster operation against its truth
// table, XOR drag rectangles, clipping, gradients, 3-D edges, blits with
// monochrome masks, DIB sections, saved states and object lifetimes.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/ImageList.h"
#include "platform/ui/tests/GdiTestApp.h"

namespace
{
const COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// A memory DC with a w x h colour bitmap, filled white.
struct Canvas
{
    // The handles are raw, so the destructor has to free them itself. A test that selects the
    // bitmap out for a while must select it back in and refresh old before the canvas goes out of
    // scope.
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    int w, h;
    Canvas(int width = 20, int height = 20, COLORREF fill = kWhite) : w(width), h(height)
    {
        // Both objects are made from a screen DC so that the bitmap is a colour one; a fresh
        // memory DC would give a monochrome bitmap.
        HDC screen = GdiCreateScreenDC();
        dc = CreateCompatibleDC(screen);
        bm = CreateCompatibleBitmap(screen, w, h);
        GdiReleaseSurfaceDC(screen);
        old = SelectObject(dc, bm);
        Fill(fill);
    }
    ~Canvas()
    {
        // The bitmap has to leave the DC before it can be deleted, so the three calls keep this
        // order.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    void Fill(COLORREF c)
    {
        // Uses a brush of its own, so neither the selected brush nor the background colour
        // changes. The clip region and window origin of the DC still apply.
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // Rows of 'x' (colour c) and '.' (anything else).
    std::vector<std::string> Map(COLORREF c, int cols, int rows) const
    {
        // One string per row makes the expected value in a test read like a picture of the canvas.
        std::vector<std::string> out;
        for (int y = 0; y < rows; ++y) {
            std::string s;
            for (int x = 0; x < cols; ++x)
                s += At(x, y) == c ? 'x' : '.';
            out.push_back(s);
        }
        return out;
    }
    int Count(COLORREF c) const
    {
        // Scans the whole bitmap. Pixels outside a clip region read as CLR_INVALID and are
        // therefore not counted as c.
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += At(x, y) == c;
        return n;
    }
};

TEST(GdiFill, FillRectFrameRectAndSystemColourBrushes)
{
    Canvas c(8, 6);
    HBRUSH red = CreateSolidBrush(kRed);
    // Right and bottom are exclusive: this covers columns 1 to 3 and rows 1 and 2.
    RECT r{1, 1, 4, 3};
    FillRect(c.dc, &r, red);
    RECT f{4, 0, 8, 5};
    // The frame is one pixel wide and lies inside its rectangle, so it takes columns 4 to 7 and
    // rows 0 to 4.
    FrameRect(c.dc, &f, red);
    EXPECT_EQ(c.Map(kRed, 8, 6), (std::vector<std::string>{"....xxxx", ".xxxx..x", ".xxxx..x", "....x..x",
                                                             "....xxxx", "........"}));
    // COLOR_* + 1 in place of a brush.
    RECT g{0, 5, 2, 6};
    // The one is added so that colour index 0 does not turn into a null brush.
    FillRect(c.dc, &g, (HBRUSH)(COLOR_BTNFACE + 1));
    EXPECT_EQ(c.At(0, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GdiBrushColor(GetSysColorBrush(COLOR_WINDOW)), RGB(255, 255, 255));
    DeleteObject(red);
}

TEST(GdiFill, FillSolidRectKeepsTheBackgroundColour)
{
    Canvas c(6, 6);
    CDC* dc = CDC::FromHandle(c.dc);
    dc->FillSolidRect(1, 1, 2, 2, kBlue);
    EXPECT_EQ(c.At(1, 1), kBlue);
    EXPECT_EQ(c.At(2, 2), kBlue);
    EXPECT_EQ(c.At(3, 3), kWhite);
    // FillSolidRect sets the background colour to paint with and does not put the former one back,
    // so code drawing afterwards finds kBlue.
    EXPECT_EQ(dc->GetBkColor(), kBlue);
}

TEST(GdiShapes, RectangleOutlineAndInterior)
{
    Canvas c(8, 6);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ op = SelectObject(c.dc, pen), ob = SelectObject(c.dc, blue);
    // The outline runs along columns 1 and 5 and rows 1 and 4, because right and bottom are
    // exclusive. That leaves columns 2 to 4 of rows 2 and 3 for the brush.
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.Map(kRed, 8, 6),
              (std::vector<std::string>{"........", ".xxxxx..", ".x...x..", ".x...x..", ".xxxxx..", "........"}));
    EXPECT_EQ(c.Map(kBlue, 8, 6),
              (std::vector<std::string>{"........", "........", "..xxx...", "..xxx...", "........", "........"}));
    // Without an outline the fill is one pixel smaller on the right and bottom.
    c.Fill(kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.Map(kBlue, 8, 6),
              (std::vector<std::string>{"........", ".xxxx...", ".xxxx...", ".xxxx...", "........", "........"}));
    // The previous pen and brush go back first, so that the two created here are no longer
    // selected when they are deleted.
    SelectObject(c.dc, op);
    SelectObject(c.dc, ob);
    DeleteObject(pen);
    DeleteObject(blue);
}

TEST(GdiShapes, LinesLeaveOutTheirEndPoint)
{
    Canvas c(8, 8);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    MoveToEx(c.dc, 1, 1, nullptr);
    LineTo(c.dc, 5, 1);
    LineTo(c.dc, 5, 4);
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 4);
    // The diagonal paints (0,7), (1,6) and (2,5) and stops short of (3,4).
    POINT diag[] = {{0, 7}, {3, 4}};
    Polyline(c.dc, diag, 2);
    // (5,1) is the first point of the second line.
    EXPECT_EQ(c.Map(kBlack, 8, 8), (std::vector<std::string>{"........", ".xxxxx..", ".....x..", ".....x..",
                                                               "........", "..x.....", ".x......", "x......."}));
}

// The ...To forms start at the current position and leave it at their last point.
TEST(GdiShapes, ToFormsStartAtTheCurrentPositionAndMoveIt)
{
    Canvas c(8, 8);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    MoveToEx(c.dc, 1, 1, nullptr);
    // Starting from (1,1), these two points give the same two lines as the MoveToEx and LineTo
    // calls of the previous test.
    POINT line[] = {{5, 1}, {5, 4}};
    EXPECT_TRUE(PolylineTo(c.dc, line, 2));
    EXPECT_EQ(c.Map(kBlack, 8, 8), (std::vector<std::string>{"........", ".xxxxx..", ".....x..", ".....x..",
                                                               "........", "........", "........", "........"}));
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 4);
    // Two control points followed by the end point; only the end point, (1,4), becomes the current
    // position.
    POINT curve[] = {{5, 7}, {1, 7}, {1, 4}};
    EXPECT_TRUE(PolyBezierTo(c.dc, curve, 3));
    EXPECT_EQ(c.At(5, 4), kBlack) << "the curve starts where the line ended";
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 4);
    // Refused point counts draw nothing and leave the position.
    EXPECT_FALSE(PolylineTo(c.dc, line, 0));
    // Each curve takes three points after the current position, so two are not enough.
    EXPECT_FALSE(PolyBezierTo(c.dc, curve, 2));
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 4);
}

TEST(GdiShapes, EllipsePolygonAndBezierStayInTheirBox)
{
    Canvas c(30, 30);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    // Without a pen only the fill is painted, so the checks below concern the interior alone.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // The centre of this box is (12,7). Its corner (2,2) lies outside the curve, and column 22 is
    // the exclusive right edge.
    Ellipse(c.dc, 2, 2, 22, 12);
    EXPECT_EQ(c.At(12, 7), kRed);
    EXPECT_EQ(c.At(2, 2), kWhite);
    EXPECT_EQ(c.At(22, 7), kWhite);
    c.Fill(kWhite);
    // The long side is the line x + y = 20: (2,2) is on the filled side, (15,15) beyond it.
    POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    Polygon(c.dc, tri, 3);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(15, 15), kWhite);
    c.Fill(kWhite);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    POINT bz[] = {{0, 10}, {10, 0}, {20, 20}, {29, 10}};
    PolyBezier(c.dc, bz, 4);
    // The curve runs from column 0 to column 29, so it must leave well over 20 black pixels
    // whatever its exact course.
    EXPECT_GT(c.Count(kBlack), 20);
    EXPECT_FALSE(PolyBezier(c.dc, bz, 3));  // 3n + 1 points only
    // Selecting a stock brush releases red, which can then be deleted.
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

// Every ternary code over a black/white pattern, source and destination
// matches the bit of its truth table.
TEST(GdiRaster, TernaryOperationsFollowTheirTruthTable)
{
    struct Rop
    {
        const char* name;
        DWORD rop;
    };
    const Rop rops[] = {{"SRCCOPY", SRCCOPY},     {"SRCPAINT", SRCPAINT},   {"SRCAND", SRCAND},
                        {"SRCINVERT", SRCINVERT}, {"SRCERASE", SRCERASE},   {"NOTSRCCOPY", NOTSRCCOPY},
                        {"MERGECOPY", MERGECOPY}, {"MERGEPAINT", MERGEPAINT}, {"PATCOPY", PATCOPY},
                        {"PATINVERT", PATINVERT}, {"DSTINVERT", DSTINVERT}, {"BLACKNESS", BLACKNESS},
                        {"WHITENESS", WHITENESS}, {"NOTSRCERASE", NOTSRCERASE}, {"PATPAINT", PATPAINT}};
    for (const Rop& r : rops) {
        SCOPED_TRACE(r.name);
        for (int p = 0; p < 2; ++p)
            for (int s = 0; s < 2; ++s)
                for (int d = 0; d < 2; ++d) {
                    // White stands for an operand bit of 1 and black for 0, so the three loops go
                    // through all eight input combinations for each code.
                    Canvas dst(2, 2, d ? kWhite : kBlack), src(2, 2, s ? kWhite : kBlack);
                    HBRUSH pat = CreateSolidBrush(p ? kWhite : kBlack);
                    HGDIOBJ old = SelectObject(dst.dc, pat);
                    BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, r.rop);
                    // Bits 16 to 23 of the code are the truth table, indexed by pattern, source
                    // and destination. SRCCOPY has 0xCC there: P0 S1 D0 is index 2, whose bit is 1
                    // and gives white, while index 1 has bit 0 and gives black.
                    int bit = ((r.rop >> 16) >> ((p << 2) | (s << 1) | d)) & 1;
                    EXPECT_EQ(dst.At(1, 1), bit ? kWhite : kBlack) << "P" << p << " S" << s << " D" << d;
                    SelectObject(dst.dc, old);
                    DeleteObject(pat);
                }
    }
}

TEST(GdiRaster, PatInvertDragRectanglesLeaveNothingBehind)
{
    // A background that is neither black nor white makes inversion visible: (10, 20, 30) inverts
    // to (245, 235, 225).
    Canvas c(40, 30, RGB(10, 20, 30));
    std::vector<COLORREF> before;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            before.push_back(c.At(x, y));
    CDC* dc = CDC::FromHandle(c.dc);
    CRect a(2, 2, 20, 15), b(6, 4, 30, 25);
    SIZE sz{3, 3};
    // With no previous rectangle only the new frame is drawn, 3 pixels thick.
    dc->DrawDragRect(&a, sz, nullptr, sz);
    EXPECT_NE(c.Count(RGB(10, 20, 30)), 40 * 30);
    // The corner of the frame is inverted by the halftone brush or not at all.
    COLORREF k = c.At(2, 2);
    EXPECT_TRUE(k == RGB(245, 235, 225) || k == RGB(10, 20, 30));
    EXPECT_EQ(c.At(10, 8), RGB(10, 20, 30));  // inside the frame
    dc->DrawDragRect(&b, sz, &a, sz);  // move: the old frame comes back
    // The frame is XORed onto the picture, so drawing the same one a second time restores the
    // pixels beneath it.
    dc->DrawDragRect(&b, sz, nullptr, sz);  // erase
    std::vector<COLORREF> after;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            after.push_back(c.At(x, y));
    EXPECT_EQ(after, before);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);  // the clip is released
    EXPECT_EQ(box.right, 40);
}

TEST(GdiRaster, PatBltModesAndInvertAndFocusRect)
{
    Canvas c(10, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    PatBlt(c.dc, 0, 0, 5, 5, PATCOPY);
    EXPECT_EQ(c.At(4, 4), kRed);
    // Red XOR red is 0, so the square painted just before turns black.
    PatBlt(c.dc, 0, 0, 5, 5, PATINVERT);
    EXPECT_EQ(c.At(4, 4), kBlack);
    // Only the 2 x 2 corner is inverted, from black back to white.
    PatBlt(c.dc, 0, 0, 2, 2, DSTINVERT);
    EXPECT_EQ(c.At(1, 1), kWhite);
    PatBlt(c.dc, 5, 5, 5, 5, BLACKNESS);
    EXPECT_EQ(c.At(9, 9), kBlack);
    PatBlt(c.dc, 5, 5, 2, 2, WHITENESS);
    EXPECT_EQ(c.At(6, 6), kWhite);
    RECT r{5, 5, 10, 10};
    // The square holds white at (6,6) and black at (9,9) from the two calls before, and each flips
    // to the other.
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.At(6, 6), kBlack);
    EXPECT_EQ(c.At(9, 9), kWhite);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);

    Canvas f(10, 10);
    RECT fr{1, 1, 9, 9};
    DrawFocusRect(f.dc, &fr);
    // In these rows the dots sit where x + y is even: columns 1, 3, 5 and 7 of row 1, then (8,2)
    // on the right edge, while (1,2) on the left stays white.
    EXPECT_EQ(f.Map(kBlack, 10, 3), (std::vector<std::string>{"..........", ".x.x.x.x..", "........x."}));
    // The focus rectangle is XORed too, so a second call with the same rectangle removes it and
    // all 100 pixels are white again.
    DrawFocusRect(f.dc, &fr);
    EXPECT_EQ(f.Count(kWhite), 100);
}

TEST(GdiRaster, MonochromeMaskTransparency)
{
    // The mask method: a colour picture with magenta as its transparent
    // colour drawn over blue leaves the blue where the magenta was.
    const COLORREF magenta = RGB(255, 0, 255);
    Canvas pic(4, 1), dst(4, 1, kBlue);
    SetPixel(pic.dc, 0, 0, kRed);
    SetPixel(pic.dc, 1, 0, magenta);
    SetPixel(pic.dc, 2, 0, RGB(0, 255, 0));
    SetPixel(pic.dc, 3, 0, magenta);
    HDC maskDC = CreateCompatibleDC(pic.dc);
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ om = SelectObject(maskDC, mask);
    // A blit from colour to monochrome turns pixels of the source DC's background colour into 1
    // and all others into 0. The background must therefore be magenta before the copy.
    SetBkColor(pic.dc, magenta);
    BitBlt(maskDC, 0, 0, 4, 1, pic.dc, 0, 0, SRCCOPY);  // 1 where transparent
    EXPECT_EQ(GetPixel(maskDC, 1, 0), kWhite);
    EXPECT_EQ(GetPixel(maskDC, 0, 0), kBlack);
    // From monochrome to colour, 0 bits take the destination's text colour and 1 bits its
    // background colour. With white text on black, the AND keeps the opaque pixels and blackens
    // the transparent ones.
    SetBkColor(pic.dc, kBlack);
    SetTextColor(pic.dc, kWhite);
    BitBlt(pic.dc, 0, 0, 4, 1, maskDC, 0, 0, SRCAND);  // transparent -> black
    EXPECT_EQ(pic.At(1, 0), kBlack);
    EXPECT_EQ(pic.At(0, 0), kRed);
    // The colours are now the other way round: the AND keeps the blue where the mask is 1 and
    // clears the places for the picture.
    SetBkColor(dst.dc, kWhite);
    SetTextColor(dst.dc, kBlack);
    BitBlt(dst.dc, 0, 0, 4, 1, maskDC, 0, 0, SRCAND);
    // The OR adds the picture to what is left: pixel 0 is black OR red, giving red, and pixel 1 is
    // blue OR black, giving blue. It works because the transparent pixels of the picture were
    // blackened earlier.
    BitBlt(dst.dc, 0, 0, 4, 1, pic.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(1, 0), kBlue);
    EXPECT_EQ(dst.At(2, 0), RGB(0, 255, 0));
    EXPECT_EQ(dst.At(3, 0), kBlue);
    // The mask is selected out before it is deleted, and its DC goes last.
    SelectObject(maskDC, om);
    DeleteObject(mask);
    DeleteDC(maskDC);
}

TEST(GdiRaster, StretchAndTransparentBlt)
{
    Canvas src(2, 1), dst(6, 2);
    SetPixel(src.dc, 0, 0, kRed);
    SetPixel(src.dc, 1, 0, kBlue);
    // Both directions are doubled, so each source pixel fills a 2 x 2 block.
    StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.Map(kRed, 6, 2), (std::vector<std::string>{"xx....", "xx...."}));
    EXPECT_EQ(dst.Map(kBlue, 6, 2), (std::vector<std::string>{"..xx..", "..xx.."}));
    // A negative source width reads leftwards from column 2, which is exclusive, so blue from
    // column 1 arrives first.
    StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 2, 0, -2, 1, SRCCOPY);  // mirrored: columns 2 down to 0
    EXPECT_EQ(dst.At(0, 0), kBlue);
    EXPECT_EQ(dst.At(1, 0), kRed);
    dst.Fill(kWhite);
    // Blue is the colour to skip. The white from the Fill above survives in columns 2 and 3.
    TransparentBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, kBlue);
    EXPECT_EQ(dst.Map(kRed, 6, 1), (std::vector<std::string>{"xx...."}));
    EXPECT_EQ(dst.At(2, 0), kWhite);
}

TEST(GdiRaster, GradientFillRectangles)
{
    Canvas c(10, 4);
    // Vertex colours have 16 bits per channel, so 100 << 8 means 100. Over 10 columns red rises by
    // 10 per pixel and ends at 90, because column 10 is outside.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {10, 4, 100 << 8, 0, 0, 0}};
    GRADIENT_RECT gr{0, 1};
    ASSERT_TRUE(GradientFill(c.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(GetRValue(c.At(x, 2)), 10 * x) << x;
    // Blue climbs to 255 over 4 rows; row 2 gets 255 * 2 / 4 = 127.5, cut to 127.
    TRIVERTEX w[2] = {{0, 0, 0, 0, 0, 0}, {10, 4, 0, 0, 0xFF00, 0}};
    ASSERT_TRUE(GradientFill(c.dc, w, 2, &gr, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(c.At(5, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetBValue(c.At(5, 2)), 127);
    EXPECT_EQ(c.At(0, 1), c.At(9, 1));
    // A mode that is neither of the rectangle modes nor the triangle mode is refused.
    EXPECT_FALSE(GradientFill(c.dc, w, 2, &gr, 1, GRADIENT_FILL_TRIANGLE + 5));
}

TEST(GdiClip, SelectExcludeIntersectAndClipBox)
{
    Canvas c(10, 10);
    HRGN rgn = CreateRectRgn(2, 2, 8, 8);
    EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
    // Cutting a hole out of columns and rows 4 and 5 leaves a shape that one rectangle cannot
    // describe. The clip box still reports the outer bounds, 2 to 8.
    EXPECT_EQ(ExcludeClipRect(c.dc, 4, 4, 6, 6), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 8);
    // Fill asks for the whole canvas, so every pixel that stays white is the work of the clip.
    c.Fill(kRed);
    // Outside the clip GetPixel answers CLR_INVALID, as on the original.
    EXPECT_EQ(c.At(1, 1), CLR_INVALID);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(4, 4), CLR_INVALID);
    EXPECT_EQ(c.At(7, 7), kRed);
    EXPECT_EQ(c.At(8, 8), CLR_INVALID);
    // Only the pixel (2,2) is common to both areas. The hole does not touch it, so the region is
    // simple again.
    EXPECT_EQ(IntersectClipRect(c.dc, 0, 0, 3, 3), SIMPLEREGION);
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box.right, 3);
    EXPECT_FALSE(PtVisible(c.dc, 5, 5));
    EXPECT_TRUE(PtVisible(c.dc, 2, 2));
    // The clip is in device units: a moved window origin does not move it.
    SetWindowOrgEx(c.dc, 1, 1, nullptr);
    GetClipBox(c.dc, &box);
    // GetClipBox answers in logical units: device column 2 plus the window origin 1 gives 3.
    EXPECT_EQ(box.left, 3);
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    // A null region removes the clip, and the pixels that read as CLR_INVALID before can be
    // checked.
    SelectClipRgn(c.dc, nullptr);
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(c.Map(kRed, 10, 10)[4], "..xx..xx..");
    DeleteObject(rgn);
}

TEST(GdiClip, SurfaceDcDrawsOnlyInItsOriginAndClip)
{
    QImage surface(20, 20, QImage::Format_ARGB32_Premultiplied);
    surface.fill(0xFFFFFFFF);
    // The clip is given relative to the origin, so the DC may paint columns and rows 5 to 14 of
    // the image.
    HDC dc = GdiCreateSurfaceDC(&surface, QPoint(5, 5), QRegion(0, 0, 10, 10));
    EXPECT_EQ(GetObjectType(dc), (DWORD)OBJ_DC);
    // Larger than the clip on every side, so the edges found below come from the clip and not from
    // the rectangle.
    RECT all{-10, -10, 30, 30};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &all, red);
    EXPECT_EQ(surface.pixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(surface.pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(surface.pixel(14, 14), 0xFFFF0000u);
    EXPECT_EQ(surface.pixel(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 10);
    // Releasing the DC ends its handle, which then has no object type.
    GdiReleaseSurfaceDC(dc);
    EXPECT_EQ(GetObjectType(dc), 0u);
    DeleteObject(red);
}

TEST(GdiEdges, Draw3dRectAndDrawEdgeColours)
{
    Canvas c(6, 5);
    // The first colour draws the top and left edges, the second the right and bottom ones. The
    // second also takes the corners they share, (5,0) and (0,4).
    CDC::FromHandle(c.dc)->Draw3dRect(0, 0, 6, 5, kRed, kBlue);
    EXPECT_EQ(c.Map(kRed, 6, 5), (std::vector<std::string>{"xxxxx.", "x.....", "x.....", "x.....", "......"}));
    EXPECT_EQ(c.Map(kBlue, 6, 5), (std::vector<std::string>{".....x", ".....x", ".....x", ".....x", "xxxxxx"}));

    Canvas e(6, 6);
    RECT r{0, 0, 6, 6};
    // BF_ADJUST shrinks r by the two-pixel edge on each side, from 0..6 to 2..4, and BF_MIDDLE
    // fills that remainder with the button face.
    DrawEdge(e.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(e.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(e.At(5, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(e.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(e.At(4, 4), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(e.At(3, 3), GetSysColor(COLOR_BTNFACE));
    // A new rectangle is needed because r was shrunk by the call above.
    RECT t{0, 0, 6, 6};
    DrawEdge(e.dc, &t, EDGE_RAISED, BF_RECT);
    EXPECT_EQ(e.At(0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(e.At(5, 0), GetSysColor(COLOR_3DDKSHADOW));  // bottom-right takes the corner
    EXPECT_EQ(e.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(e.At(4, 4), GetSysColor(COLOR_BTNSHADOW));
}

TEST(GdiBitmaps, DibSectionBitsAndMonochromeBitmaps)
{
    BITMAPINFO bmi{};
    // Three pixels of 3 bytes make 9, padded to a row of 12 bytes. A positive height puts the
    // bottom row first in memory.
    bmi.bmiHeader = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};  // bottom-up
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* px = static_cast<unsigned char*>(bits);
    // Only the blue byte is written, so reading pure blue also relies on the new section's other
    // bytes being zero.
    px[0] = 255;  // bottom-left pixel blue (B, G, R)
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 1), kBlue);
    SetPixel(dc, 2, 0, kRed);  // top-right: the last pixel of the second row in memory
    // The second memory row starts at byte 12, pixel 2 lies 6 bytes further on and red is its
    // third byte: 12 + 6 + 2 = 20.
    EXPECT_EQ(px[12 + 8], 255);
    DIBSECTION ds{};
    // Asking with the larger DIBSECTION size returns the extended record, whose bitmap part
    // includes the pointer to the bits.
    EXPECT_EQ(GetObject(dib, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    // A bitmap selected into a DC cannot be selected elsewhere or deleted.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, dib), nullptr);
    EXPECT_FALSE(DeleteObject(dib));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_EQ(GetObjectType(dib), 0u);

    // A fresh memory DC holds a 1 x 1 monochrome bitmap: compatible
    // bitmaps made from it are monochrome.
    HBITMAP mono = CreateCompatibleBitmap(other, 8, 2);
    BITMAP bm{};
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Rows are padded to two bytes. On a little-endian machine 0x00F0 is stored as F0 00, and the
    // high bits are the leftmost pixels.
    WORD rows[2] = {0x00F0, 0x0000};  // first row: 4 white pixels on the left
    EXPECT_EQ(SetBitmapBits(mono, sizeof rows, rows), 4);
    SelectObject(other, mono);
    EXPECT_EQ(GetPixel(other, 3, 0), kWhite);
    EXPECT_EQ(GetPixel(other, 4, 0), kBlack);
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    RECT r{0, 1, 8, 2};
    // The grey of 200 is nearer to white, so all eight bits of the second row are set and it reads
    // back as 0x00FF.
    FillRect(other, &r, grey);  // drawn colours become black or white
    EXPECT_EQ(GetPixel(other, 0, 1), kWhite);
    WORD back[2] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
    EXPECT_EQ(back[0], 0x00F0);
    EXPECT_EQ(back[1], 0x00FF);
    DeleteObject(grey);
    // The monochrome bitmap is still selected into this DC, so the DC has to go before the bitmap.
    DeleteDC(other);
    DeleteObject(mono);
    DeleteDC(dc);
}

TEST(GdiBitmaps, DibitsRoundTrip)
{
    Canvas c(3, 2);
    SetPixel(c.dc, 0, 0, kRed);
    SetPixel(c.dc, 2, 1, kBlue);
    SelectObject(c.dc, c.old);  // GetDIBits wants it free
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = 40;
    // Without a pixel buffer the call only fills in the header, which needs nothing but biSize set
    // beforehand.
    ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 2, nullptr, &bmi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bmi.bmiHeader.biWidth, 3);
    // The depth and compression are then overwritten to choose the format that the second call
    // delivers.
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    // Three by two pixels of 4 bytes each; rows of 32-bit pixels need no padding.
    std::vector<uint32_t> px(6);
    ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 2, px.data(), &bmi, DIB_RGB_COLORS), 2);
    // Index 3 opens the second memory row, which is the top left pixel; index 2 ends the first
    // one, the bottom right pixel. The mask drops the top byte, which holds no colour.
    EXPECT_EQ(px[3] & 0xFFFFFF, 0xFF0000u);  // bottom-up: row 1 of memory is the top row
    EXPECT_EQ(px[2] & 0xFFFFFF, 0x0000FFu);
    HDC screen = GdiCreateScreenDC();
    // CBM_INIT makes the new bitmap start with the given pixels.
    HBITMAP copy = CreateDIBitmap(screen, &bmi.bmiHeader, CBM_INIT, px.data(), &bmi, DIB_RGB_COLORS);
    HDC dc = CreateCompatibleDC(screen);
    SelectObject(dc, copy);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 2, 1), kBlue);
    // The copy is still selected, so the DC is deleted before it.
    DeleteDC(dc);
    DeleteObject(copy);
    GdiReleaseSurfaceDC(screen);
    // Puts the canvas back into the state its destructor expects.
    c.old = SelectObject(c.dc, c.bm);
}

TEST(GdiObjects, StockSelectionSaveRestoreAndStaleHandles)
{
    Canvas c(4, 4);
    HPEN pen = CreatePen(PS_DASH, 1, kRed);
    EXPECT_EQ(GetObjectType(pen), (DWORD)OBJ_PEN);
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), (DWORD)OBJ_FONT);
    EXPECT_EQ(GetObjectType(c.dc), (DWORD)OBJ_MEMDC);
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), (int)sizeof lp);
    EXPECT_EQ(lp.lopnStyle, (UINT)PS_DASH);
    EXPECT_EQ(lp.lopnColor, kRed);
    HGDIOBJ old = SelectObject(c.dc, pen);
    // A new DC starts with the stock black pen, which SelectObject hands back here.
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    int saved = SaveDC(c.dc);
    SetTextColor(c.dc, kBlue);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    SetViewportOrgEx(c.dc, 3, 3, nullptr);
    // Going back to the saved level undoes the pen, the text colour and the viewport origin
    // together.
    EXPECT_TRUE(RestoreDC(c.dc, saved));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), (HGDIOBJ)pen);
    EXPECT_EQ(GetTextColor(c.dc), kBlack);
    POINT vp;
    GetViewportOrgEx(c.dc, &vp);
    EXPECT_EQ(vp.x, 0);
    // No state was saved at level 5, so there is nothing to return to.
    EXPECT_FALSE(RestoreDC(c.dc, 5));
    // Deleted while selected: gone for callers, kept for the DC until released.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
    // The DC can still draw with the deleted pen. The dash pattern starts with ink, so the first
    // pixel is red.
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 3, 0);
    EXPECT_EQ(c.At(0, 0), kRed);
    SelectObject(c.dc, old);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), (DWORD)OBJ_PEN);
    // The handle of the deleted pen is refused, and null tells the caller that nothing was
    // selected.
    EXPECT_EQ(SelectObject(c.dc, pen), nullptr);
    EXPECT_EQ(GetObjectType((HGDIOBJ)0x12345), 0u);
}

TEST(GdiObjects, FrameworkWrappers)
{
    CPen* pen = new CPen(PS_SOLID, 2, kRed);
    HGDIOBJ h = pen->m_hObject;
    // The lookup by handle finds the wrapper that owns the object and does not make a second one.
    EXPECT_EQ(CGdiObject::FromHandle(h), pen);
    // The wrapper owns its handle, so deleting it also destroys the pen.
    delete pen;
    EXPECT_EQ(GetObjectType(h), 0u);
    HBRUSH b = CreateSolidBrush(kBlue);
    CBrush* temp = CBrush::FromHandle(b);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hObject, (HGDIOBJ)b);
    // Until the handle is deleted, repeated lookups give the same temporary wrapper.
    EXPECT_EQ(CBrush::FromHandle(b), temp);
    DeleteObject(b);  // the temporary wrapper goes with its handle
    EXPECT_EQ(CGdiObject::FromHandle(b), nullptr);
    EXPECT_EQ(CGdiObject::SafeHandleOf(nullptr), nullptr);  // what GetSafeHandle on a null object answers
    EXPECT_EQ(CDC::SafeHdcOf(nullptr), nullptr);
    CDC mem;
    EXPECT_TRUE(mem.CreateCompatibleDC(nullptr));
    EXPECT_EQ(CDC::FromHandle(mem.m_hDC), &mem);
    CBitmap bm;
    EXPECT_TRUE(bm.CreateBitmap(4, 4, 1, 32, nullptr));
    CBitmap* prev = mem.SelectObject(&bm);
    ASSERT_NE(prev, nullptr);
    mem.SetPixel(1, 1, kRed);
    EXPECT_EQ(mem.GetPixel(1, 1), kRed);
    // bm is destroyed before mem because it was declared later, so it has to leave the DC first.
    mem.SelectObject(prev);
}

TEST(GdiRegions, ShapesCombinationsAndFrames)
{
    // CombineRgn writes into an existing region, so d starts as an empty one and is reused for
    // each combination.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(d, 14, 14));
    // The point is within the bounding box of the union but in neither square.
    EXPECT_FALSE(PtInRegion(d, 14, 0));
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    HRGN a2 = CreateRectRgn(0, 0, 10, 10);
    EXPECT_TRUE(EqualRgn(a, a2));
    OffsetRgn(a2, 1, 0);
    EXPECT_FALSE(EqualRgn(a, a2));

    // A round rectangle leaves its corners out; a triangle its far half.
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    EXPECT_TRUE(PtInRegion(rr, 0, 10));
    EXPECT_FALSE(PtInRegion(rr, 20, 10));
    POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(poly, 1, 1));
    EXPECT_FALSE(PtInRegion(poly, 8, 8));

    Canvas c(12, 12);
    HRGN sq = CreateRectRgn(2, 2, 10, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    // The frame is 2 pixels wide on the vertical sides and 1 high on the horizontal ones, so
    // columns 2 and 3 are red but only row 2 is.
    FrameRgn(c.dc, sq, red, 2, 1);
    EXPECT_EQ(c.At(2, 5), kRed);
    EXPECT_EQ(c.At(3, 5), kRed);
    EXPECT_EQ(c.At(4, 5), kWhite);
    EXPECT_EQ(c.At(5, 2), kRed);
    EXPECT_EQ(c.At(5, 3), kWhite);
    FillRgn(c.dc, poly, red);
    EXPECT_EQ(c.At(1, 1), kRed);
    for (HRGN r : {a, b, d, a2, rr, poly, sq})
        DeleteObject(r);
    DeleteObject(red);
}

TEST(GdiSystem, MulDivDeviceCapsAndMetrics)
{
    struct Case
    {
        int a, b, c, want;
    };
    // Halves round away from zero: 30 / 4 = 7.5 gives 8, and 9 * -12 / 72 = -1.5 gives -2. A zero
    // divisor and a result too large for an int, such as 100000 * 100000, both give -1.
    const Case cases[] = {{10, 3, 4, 8},   {-10, 3, 4, -8}, {7, 1, 2, 4},      {-7, 1, 2, -4}, {5, 5, 0, -1},
                          {9, -12, 72, -2}, {100000, 100000, 1, -1}, {0, 5, 3, 0}, {6, 1, -4, -2}};
    for (const Case& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
    Canvas c(7, 5);
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
    // For a memory DC the horizontal size is the width of the selected bitmap.
    EXPECT_EQ(GetDeviceCaps(c.dc, HORZRES), 7);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), GetSysColorBrush(COLOR_BTNFACE));
    // System colour brushes are shared. Deleting one reports success but leaves it usable, as with
    // stock objects.
    EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), (DWORD)OBJ_BRUSH);
}

TEST(GdiImageList, AddMaskedDrawAndRemove)
{
    CImageList il;
    // Cells are 2 x 1, the list starts empty and grows by 4.
    ASSERT_TRUE(il.Create(2, 1, ILC_COLOR32 | ILC_MASK, 0, 4));
    Canvas strip(4, 1);
    SetPixel(strip.dc, 0, 0, kRed);
    SetPixel(strip.dc, 1, 0, RGB(255, 0, 255));
    SetPixel(strip.dc, 2, 0, kBlue);
    SetPixel(strip.dc, 3, 0, kBlue);
    // The strip leaves its DC while the image list reads it and is selected again at the end of
    // the test.
    SelectObject(strip.dc, strip.old);
    // A strip 4 pixels wide holds two cells. The result is the index of the first one added, 0,
    // and magenta becomes the transparent part.
    EXPECT_EQ(ImageList_AddMasked(il, strip.bm, RGB(255, 0, 255)), 0);
    EXPECT_EQ(il.GetImageCount(), 2);
    int cx, cy;
    EXPECT_TRUE(il.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 2);
    Canvas dst(4, 1, RGB(0, 255, 0));
    ImageList_Draw(il, 0, dst.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(1, 0), RGB(0, 255, 0));
    il.SetBkColor(kBlack);
    // With a background colour set, a normal draw paints the masked pixel in it. Pixel 1 of the
    // image lands on column 2 + 1 = 3.
    ImageList_Draw(il, 0, dst.dc, 2, 0, ILD_NORMAL);
    EXPECT_EQ(dst.At(3, 0), kBlack);
    HICON icon = il.ExtractIcon(1);
    // The icon is appended as a third image at index 2, so removing image 0 brings the count back
    // to 2.
    EXPECT_EQ(il.Add(icon), 2);
    EXPECT_TRUE(il.Remove(0));
    EXPECT_EQ(il.GetImageCount(), 2);
    EXPECT_FALSE(il.Remove(7));
    // An index of -1 empties the list, while one past the end, such as 7 above, is refused.
    EXPECT_TRUE(il.Remove(-1));
    EXPECT_EQ(il.GetImageCount(), 0);
    DestroyIcon(icon);
    strip.old = SelectObject(strip.dc, strip.bm);
}

TEST(GdiIcons, IconFromMaskAndColourDrawsTransparently)
{
    Canvas colour(2, 1), mask(2, 1);
    SetPixel(colour.dc, 0, 0, kRed);
    SetPixel(colour.dc, 1, 0, kBlack);
    // In an icon mask black means draw and white means transparent. The colour under the
    // transparent pixel is black, so it adds nothing to the background.
    SetPixel(mask.dc, 0, 0, kBlack);
    SetPixel(mask.dc, 1, 0, kWhite);
    // Both bitmaps are selected out before the icon is built from them, and go back in at the end
    // for their destructors.
    SelectObject(colour.dc, colour.old);
    SelectObject(mask.dc, mask.old);
    ICONINFO ii{TRUE, 0, 0, mask.bm, colour.bm};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    Canvas dst(3, 1, kBlue);
    // Zero sizes keep the picture's own 2 x 1 pixels. Pixel 1 still shows the blue canvas because
    // its mask is white.
    EXPECT_TRUE(DrawIconEx(dst.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(1, 0), kBlue);
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is already gone, so a second call fails and does no harm.
    EXPECT_FALSE(DestroyIcon(icon));
    colour.old = SelectObject(colour.dc, colour.bm);
    mask.old = SelectObject(mask.dc, mask.bm);
}
} // namespace

// The drawing functions by pixels on memory surfaces: gradients, transparent
// bitmaps with their fit modes, greying, frames, lines, button faces, the
// banner, the memory DC's copy-back, and .bmp images of every bad length.
#include <cstring>
#include <vector>

#include "controls/DrawFunctions.h"
#include "controls/FrameBanner.h"
#include "controls/MemDC.h"
#include "controls/tests/DrawTest.h"

namespace
{
// Paints on small memory canvases and compares single pixels with values worked out by hand. A
// canvas starts white unless a colour is given, so an untouched pixel shows where a function
// stopped. The bitmap tests share a glyph with a transparent quarter, and the .bmp tests share a
// tiny file built in memory, which they cut, lengthen or spoil before handing it to the readers.
// Both helpers return something new on each call, and the caller deletes the bitmaps.
const COLORREF kWhite = RGB(255, 255, 255), kMagenta = RGB(255, 0, 255);

TEST(GradientFill, ColumnsStepFromTheFirstColourTowardsTheLast)
{
    Canvas c(12, 4);
    RECT r{1, 0, 11, 4};
    GradientFill(c.dc, &r, RGB(0, 0, 0), RGB(100, 0, 0), 0);
    // Ten columns share a difference of 100, so each adds 10. The last one has 90: the end colour
    // itself is never reached.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(c.At(1 + i, 2), RGB(10 * i, 0, 0)) << i;
    EXPECT_EQ(c.At(0, 2), kWhite);
    EXPECT_EQ(c.At(11, 2), kWhite);
}

TEST(GradientFill, SinglePixelBandsRowsAndEmptyExtents)
{
    Canvas c(10, 10);
    RECT row{0, 3, 5, 4}; // one pixel high, direction 0: single pixels
    GradientFill(c.dc, &row, RGB(0, 0, 200), RGB(0, 0, 0), 0);
    EXPECT_EQ(c.At(0, 3), RGB(0, 0, 200));
    // Five columns go down from 200 in steps of 40, so the fifth has 200 - 4 * 40 = 40.
    EXPECT_EQ(c.At(4, 3), RGB(0, 0, 40));
    EXPECT_EQ(c.At(0, 4), kWhite);
    RECT col{7, 0, 9, 10}; // direction 1: rows
    GradientFill(c.dc, &col, RGB(0, 0, 0), RGB(0, 100, 0), 1);
    EXPECT_EQ(c.At(7, 0), RGB(0, 0, 0));
    // Direction 1 steps by row: row 9 of 10 has 9 * 10 = 90, in both columns.
    EXPECT_EQ(c.At(8, 9), RGB(0, 90, 0));
    // The right edge lies left of the left edge, and nothing may be painted.
    RECT inverted{5, 5, 2, 8};
    GradientFill(c.dc, &inverted, 0, 0, 0);
    EXPECT_EQ(c.At(3, 6), kWhite);
}

TEST(GradientFill, ExSplitsByRowsWhateverTheDirection)
{
    Canvas c(10, 10);
    RECT r{0, 0, 10, 10};
    // The 4 is the height of the lower part, leaving rows 0 to 5 for the upper one. Direction 0
    // still runs each gradient across the columns, so (5, 5) and (5, 9) both stand halfway at 50.
    GradientFillEx(c.dc, &r, RGB(0, 0, 0), RGB(100, 0, 0), RGB(0, 0, 0), 4, 0);
    // Upper six rows: horizontal black -> red; lower four: red -> black.
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.At(5, 5), RGB(50, 0, 0));
    EXPECT_EQ(c.At(0, 6), RGB(100, 0, 0));
    EXPECT_EQ(c.At(5, 9), RGB(50, 0, 0));
}

TEST(GradientFill, FourCornersBothEdgesInclusive)
{
    Canvas c(6, 6);
    RECT r{0, 0, 4, 4}; // 5 x 5 pixels
    // The corner colours come in the order top left, bottom left, top right, bottom right. With
    // five pixels a side each step is 250 / 5 = 50, so the far corner gets 4 * 50 = 200.
    GradientFillRect(c.dc, &r, RGB(0, 0, 0), RGB(0, 0, 250), RGB(250, 0, 0), RGB(250, 0, 250));
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.At(4, 0), RGB(200, 0, 0));
    EXPECT_EQ(c.At(0, 4), RGB(0, 0, 200));
    EXPECT_EQ(c.At(4, 4), RGB(200, 0, 200));
    EXPECT_EQ(c.At(5, 5), kWhite);
    // Because both edges count, right = left would still be one column. The width is zero only at
    // right = left - 1, as here: 2 - 3 + 1 = 0.
    RECT empty{3, 0, 2, 4};
    c.Fill(kWhite);
    GradientFillRect(c.dc, &empty, 0, 0, 0, 0);
    EXPECT_EQ(c.At(2, 2), kWhite);
}

TEST(DrawLine, EndExcludedAndTheDcPenWhenNoColour)
{
    Canvas c(10, 3);
    DrawLine(c.dc, 1, 1, 6, 1, RGB(255, 0, 0));
    EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(5, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(6, 1), kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(c.dc, pen);
    // The value 0xFFFFFFFF means no colour of its own, so the line takes the pen already selected
    // in the DC.
    DrawLine(c.dc, 0, 2, 4, 2, 0xFFFFFFFF);
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 255));
    // The function must leave the caller's pen selected.
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), (HGDIOBJ)pen);
    // A pen must not be deleted while it is selected in a DC.
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

// A 16 x 16 bitmap: red with a magenta (transparent) top-left quarter.
HBITMAP Glyph()
{
    // Rows 8 to 15 are red over the full width, so a test can read the horizontal extent there and
    // the transparency in the top-left corner.
    HBITMAP bm = MakeBitmap(16, 16, RGB(200, 0, 0));
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 8; y++)
            SetBitmapPixel(bm, x, y, kMagenta);
    return bm;
}

struct FitCase
{
    int fit;
    int width;  // of the destination rectangle, 16 high
    int firstX; // first and last column the picture covers
    int lastX;
};

TEST(DrawTransparentBitmap, FitModesPlaceTheBitmapAndKeepTransparentPixels)
{
    const FitCase cases[] = {
        {0, 30, 0, 15}, // own size at the top-left corner
        {1, 21, 2, 18}, // inset 2 on each side: stretched to 17
        {1, 10, 0, 9},  // not smaller: unchanged, squeezed to 10
        {2, 30, 0, 29}, // the whole rectangle
    };
    HBITMAP bm = Glyph();
    for (const FitCase& k : cases)
    {
        Canvas c(32, 16, RGB(0, 255, 0));
        RECT r{0, 0, k.width, 16};
        DrawTransparentBitmap(c.dc, &r, bm, k.fit, TRUE, kMagenta, 0.0);
        // Row 15 is below the transparent quarter, so red here and ground one column further on
        // mark the exact right edge. The canvas is 32 wide, which keeps lastX + 1 on it even for
        // the widest case.
        EXPECT_EQ(c.At(k.lastX, 15), RGB(200, 0, 0)) << k.fit << "/" << k.width;
        EXPECT_EQ(c.At(k.lastX + 1, 15), RGB(0, 255, 0)) << k.fit << "/" << k.width;
        // With firstX at 0 there is no column to the left to read.
        if (k.firstX > 0)
        {
            EXPECT_EQ(c.At(k.firstX - 1, 15), RGB(0, 255, 0)) << k.fit;
        }
        EXPECT_EQ(c.At(k.firstX, 0), RGB(0, 255, 0))
            << "transparent corner shows the ground, fit " << k.fit;
    }
    DeleteObject(bm);
}

TEST(DrawTransparentBitmap, DisabledGreysAndLightenBlendsTowardsWhite)
{
    HBITMAP bm = Glyph();
    Canvas c(16, 16, RGB(0, 0, 0));
    RECT r{0, 0, 16, 16};
    DrawTransparentBitmap(c.dc, &r, bm, 0, FALSE, kMagenta, 0.0);
    // The cast cuts the fraction off: 0.299 * 200 = 59.8 becomes 59.
    int g = (int)(0.299 * 200);
    EXPECT_EQ(c.At(12, 12), RGB(g, g, g));
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
    DrawTransparentBitmap(c.dc, &r, bm, 0, TRUE, kMagenta, 0.5);
    // Lightening by 0.5 halves each channel and adds 127.5: red becomes 100 + 127.5 = 227, and the
    // zero channels become 127.
    EXPECT_EQ(c.At(12, 12), RGB((int)(127.5 + 100), 127, 127));
    // DrawBitmap: stretch gives the whole rectangle, else its own size.
    Canvas d(32, 16, RGB(0, 0, 0));
    RECT wide{0, 0, 32, 16};
    CDC* dc = CDC::FromHandle(d.dc);
    // The unstretched call comes first, while column 20 is still black. The bitmap is 16 wide and
    // must not reach it.
    DrawBitmap(dc, &wide, bm, kMagenta, TRUE, 0);
    EXPECT_EQ(d.At(20, 12), RGB(0, 0, 0));
    DrawBitmap(dc, &wide, bm, kMagenta, TRUE, 1);
    EXPECT_EQ(d.At(30, 12), RGB(200, 0, 0));
    DeleteObject(bm);
}

TEST(SetDisabledBitmap, LeavesTheReferencePixelColourAndTheTransparentColour)
{
    Canvas c(4, 1);
    SetPixelV(c.dc, 0, 0, RGB(10, 200, 30)); // the reference colour
    SetPixelV(c.dc, 1, 0, RGB(10, 200, 30));
    SetPixelV(c.dc, 2, 0, kMagenta);
    SetPixelV(c.dc, 3, 0, RGB(100, 100, 0));
    RECT r{0, 0, 4, 1};
    SetDisabledBitmap(c.dc, &r, kMagenta);
    EXPECT_EQ(c.At(1, 0), RGB(10, 200, 30));
    EXPECT_EQ(c.At(2, 0), kMagenta);
    // The fractions are summed before the cut: 29.9 + 58.7 = 88.6 becomes 88.
    int g = (int)(0.299 * 100 + 0.587 * 100);
    EXPECT_EQ(c.At(3, 0), RGB(g, g, g));
}

TEST(FrameRectFromBitmap, CornersUnscaledEdgesStretchedCentreUntouched)
{
    // 6 x 6 skin: corners red, edges blue, centre green; borders of 2.
    HBITMAP skin = MakeBitmap(6, 6, RGB(0, 0, 255));
    for (int x : {0, 1, 4, 5})
        for (int y : {0, 1, 4, 5})
            SetBitmapPixel(skin, x, y, RGB(255, 0, 0));
    // The centre has a colour of its own so that painting it by mistake would show at (10, 6).
    for (int x : {2, 3})
        for (int y : {2, 3})
            SetBitmapPixel(skin, x, y, RGB(0, 255, 0));
    Canvas c(20, 12);
    RECT r{0, 0, 20, 12};
    FrameRectFromBitmap(c.dc, &r, skin, 2, 2, 2, 2);
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(19, 11), RGB(255, 0, 0));
    // The top edge is 2 pixels wide in the skin and is stretched over the 16 columns between the
    // corners.
    EXPECT_EQ(c.At(10, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.At(0, 6), RGB(0, 0, 255));
    EXPECT_EQ(c.At(10, 6), kWhite);
    DeleteObject(skin);
}

TEST(DrawButtonFrame, LooksByStateInTheirOrder)
{
    struct Case
    {
        UINT state;
        COLORREF edge;  // F: top row, past the corners
        COLORREF inner; // G: the inner frame's top row
        COLORREF a, b;  // the face's upper gradient
    };
    // States are bit sets, and some cases set two bits to fix which look wins. 0x0200 appears with
    // three partners and gives three different looks, while 0x0008 keeps the same edge colour with
    // and without it but changes the inner frame.
    const Case cases[] = {
        {0, RGB(112, 112, 112), RGB(240, 240, 240), RGB(242, 242, 242), RGB(235, 235, 235)},
        {0x0004 | 0x0200, RGB(44, 98, 139), RGB(162, 189, 205), RGB(222, 237, 246),
         RGB(196, 229, 246)},
        {0x0002 | 0x0200, RGB(173, 178, 181), RGB(252, 252, 252), RGB(244, 244, 244),
         RGB(244, 244, 244)},
        {0x0200 | 0x0008, RGB(60, 127, 177), RGB(232, 245, 252), RGB(234, 246, 253),
         RGB(217, 240, 252)},
        {0x0008, RGB(60, 127, 177), RGB(72, 215, 251), RGB(234, 246, 253), RGB(228, 244, 253)},
    };
    for (const Case& k : cases)
    {
        Canvas c(30, 20, RGB(0, 0, 0));
        RECT r{0, 0, 30, 20};
        DrawButtonFrame(c.dc, &r, k.state);
        EXPECT_EQ(c.At(10, 0), k.edge) << k.state;
        EXPECT_EQ(c.At(10, 1), k.inner) << k.state;
        // Row 2 is the second band of the upper gradient (9 rows of 18).
        auto ch = [](COLORREF a, COLORREF b, int s)
        {
            int x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
            return (int)(1 * ((double)(y - x) / 9) + x) & 0xFF;
        };
        // The channel arithmetic must cut as the drawing does. For state 0 red goes from 242 to
        // 235 over 9 rows, so one step gives 242 - 7 / 9 = 241.2, which becomes 241.
        EXPECT_EQ(c.At(10, 2), RGB(ch(k.a, k.b, 0), ch(k.a, k.b, 8), ch(k.a, k.b, 16))) << k.state;
    }
}

TEST(FrameBanner, BlueHalvesAndTheOrangeBaseLine)
{
    Canvas c(40, 20);
    RECT r{0, 0, 40, 20};
    PaintFrameBanner(c.dc, &r);
    EXPECT_EQ(c.At(5, 0), kWhite);
    // Row 10 is the first row of the lower half.
    EXPECT_EQ(c.At(5, 10), RGB(218, 234, 250));
    // The base line fills the last three rows, 17 to 19, and grows lighter from the left edge
    // towards the middle column.
    EXPECT_EQ(c.At(0, 17), RGB(247, 111, 0));
    EXPECT_EQ(c.At(20, 19), RGB(253, 208, 0));
    EXPECT_EQ(c.At(5, 16) != RGB(247, 111, 0), true);
}

TEST(MemDC, KeepsWhatIsUnpaintedAndCopiesBackExactlyOnce)
{
    Canvas target(20, 20, RGB(0, 0, 255));
    CDC* dc = CDC::FromHandle(target.dc);
    {
        RECT r{5, 5, 15, 15};
        CMemDC mem(dc, &r);
        RECT part{5, 5, 10, 15};
        // Turns target coordinates into those of the memory surface by taking off the corner (5,
        // 5): 5 to 10 becomes 0 to 5. FillSolidRect needs this, while the class's own GradientFill
        // does not.
        mem.MapMemRect(&part);
        EXPECT_EQ(part.left, 0);
        EXPECT_EQ(part.right, 5);
        mem.FillSolidRect(&part, RGB(255, 0, 0));
        EXPECT_EQ(target.At(6, 6), RGB(0, 0, 255)) << "nothing reaches the target before the copy";
        mem.DetachDC();
        EXPECT_EQ(target.At(6, 6), RGB(255, 0, 0));
        // This part was never painted in memory. It stays blue because the surface starts with the
        // target's own pixels.
        EXPECT_EQ(target.At(12, 6), RGB(0, 0, 255));
        target.Fill(RGB(0, 255, 0)); // painted after the detach: the destructor must not copy again
    }
    EXPECT_EQ(target.At(6, 6), RGB(0, 255, 0));
    CMemDC none(nullptr, nullptr);
    EXPECT_EQ(none.GetSafeHdc(), (HDC) nullptr);
}

TEST(MemDC, GradientsInTargetCoordinates)
{
    Canvas target(20, 20);
    CDC* dc = CDC::FromHandle(target.dc);
    {
        RECT r{10, 0, 20, 20};
        CMemDC mem(dc, &r);
        // The rectangle is given as on the target. Column 15 is the sixth of ten and so has 5 * 10
        // = 50. Nothing is detached here, so the copy is made when the object goes out of scope.
        RECT g{10, 0, 20, 10};
        mem.GradientFill(&g, RGB(0, 0, 0), RGB(100, 0, 0), 0);
    }
    EXPECT_EQ(target.At(10, 5), RGB(0, 0, 0));
    EXPECT_EQ(target.At(15, 5), RGB(50, 0, 0));
    EXPECT_EQ(target.At(15, 15), kWhite);
}

// A 4 x 2 8-bit .bmp file: two colours, rows padded to 4 bytes.
std::vector<BYTE> BmpFile(int extraRows = 0)
{
    // Starts with room for a full table of 256 colours and is cut to the two in use further down.
    // Only the two letters of the 14-byte file header are filled in, so a reader finds no pixel
    // offset there. In spite of its name, extraRows counts bytes.
    std::vector<BYTE> f(14 + 40 + 256 * 4 + 8 + extraRows, 0);
    f[0] = 'B';
    f[1] = 'M';
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biClrUsed = 2;
    std::memcpy(&f[14], &h, 40);
    // An RGBQUAD lists blue first and red third.
    RGBQUAD red{0, 0, 255, 0}, blue{255, 0, 0, 0};
    std::memcpy(&f[54], &red, 4);
    std::memcpy(&f[58], &blue, 4);
    f.resize(14 + 40 + 8 + 8 + extraRows);
    BYTE* px = &f[14 + 40 + 8];
    // A positive height means that the rows are stored from the bottom up.
    std::memset(px, 1, 4);     // bottom row blue
    std::memset(px + 4, 0, 4); // top row red
    return f;
}

TEST(CreateInterBitmap, MakesTheSectionAndRefusesLengthsShortOfItsHeaders)
{
    std::vector<BYTE> f = BmpFile();
    HBITMAP bm = CreateInterBitmap(f.data(), (int)f.size());
    ASSERT_NE(bm, nullptr);
    Canvas c(4, 2);
    HDC src = CreateCompatibleDC(c.dc);
    HGDIOBJ old = SelectObject(src, bm);
    BitBlt(c.dc, 0, 0, 4, 2, src, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bm);
    // Red at the top and blue at the bottom confirm both the row order and the colour table.
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(3, 1), RGB(0, 0, 255));

    // Every length that cuts the file header, the info header or the colour
    // table gives no bitmap; the bytes past the length are never read.
    for (int len = 0; len < 14 + 40 + 8; len++)
    {
        // The copy holds exactly len bytes, so a read past the length would leave the buffer
        // instead of finding the rest of the file.
        std::vector<BYTE> cut(f.begin(), f.begin() + len);
        EXPECT_EQ(CreateInterBitmap(cut.data(), len), nullptr) << len;
    }
    // Short pixel rows copy what there is; overlong rows stop at the section.
    for (int len : {14 + 40 + 8, 14 + 40 + 8 + 3, (int)f.size()})
    {
        std::vector<BYTE> cut(f.begin(), f.begin() + len);
        HBITMAP b = CreateInterBitmap(cut.data(), len);
        EXPECT_NE(b, nullptr) << len;
        DeleteObject(b);
    }
    // The picture needs 8 bytes of pixels and gets 4096 more, which would overrun the section if
    // the whole remainder were copied.
    std::vector<BYTE> longer = BmpFile(4096);
    HBITMAP b = CreateInterBitmap(longer.data(), (int)longer.size());
    EXPECT_NE(b, nullptr);
    DeleteObject(b);
}

TEST(CreateInterBitmap, RefusesHeadersThatClaimMoreThanTheyMayHold)
{
    struct Case
    {
        const char* what;
        void (*spoil)(BITMAPINFOHEADER&);
    };
    // Some values are chosen to overflow. A row takes 4 bytes, so a height of 0x40000000 needs
    // 2^32 bytes, which is 0 in 32 bits and would seem to fit. Adding anything to a header size of
    // 0x7FFFFFFF passes the largest int.
    const Case cases[] = {
        {"colour count past the depth", [](BITMAPINFOHEADER& h) { h.biClrUsed = 300; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
        {"odd depth", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
        {"huge height", [](BITMAPINFOHEADER& h) { h.biHeight = 0x40000000; }},
        {"run-length rows", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }},
        {"header size", [](BITMAPINFOHEADER& h) { h.biSize = 0x7FFFFFFF; }},
    };
    for (const Case& k : cases)
    {
        std::vector<BYTE> f = BmpFile();
        BITMAPINFOHEADER h;
        // The header starts at offset 14, which is not aligned for its 32-bit fields, so it is
        // copied out and back and not changed in place.
        std::memcpy(&h, &f[14], 40);
        k.spoil(h);
        std::memcpy(&f[14], &h, 40);
        EXPECT_EQ(CreateInterBitmap(f.data(), (int)f.size()), nullptr) << k.what;
        // A packed DIB is the same data without the 14-byte file header, so both the pointer and
        // the length skip it.
        EXPECT_EQ(CreateDDBFromPackedDIBitmap(&f[14], nullptr, (DWORD)f.size() - 14), nullptr)
            << k.what;
    }
}

TEST(PackedDIB, PaletteAndScreenBitmap)
{
    std::vector<BYTE> f = BmpFile();
    BYTE* dib = &f[14];
    HPALETTE pal = CreatePaletteFromDIBitmap(dib);
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[2]{};
    EXPECT_EQ(GetPaletteEntries(pal, 0, 2, e), 2u);
    // Palette entries keep the order of the file's colour table, with red and blue moved to their
    // own fields.
    EXPECT_EQ(e[0].peRed, 255);
    EXPECT_EQ(e[1].peBlue, 255);
    HBITMAP ddb = CreateDDBFromPackedDIBitmap(dib, pal, (DWORD)f.size() - 14);
    ASSERT_NE(ddb, nullptr);
    BITMAP bm{};
    GetObject(ddb, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    DeleteObject(ddb);
    DeleteObject(pal);
    // The rows must fit inside the given length.
    EXPECT_EQ(CreateDDBFromPackedDIBitmap(dib, nullptr, (DWORD)f.size() - 15), nullptr);
    // 24 bits per pixel without a colour count: no palette.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 24;
    EXPECT_EQ(CreatePaletteFromDIBitmap((BYTE*)&h), nullptr);
}
} // namespace

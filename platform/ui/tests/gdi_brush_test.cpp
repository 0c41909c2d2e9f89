// Brushes and pictures: hatch brushes over opaque and transparent
// backgrounds, monochrome pattern brushes in the DC's colours (the halftone
// brush), DrawState looks, icons at their default size, and bitmaps loaded
// from files.
#include <QDir>
#include <QFile>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/res/Resources.h"
#include "platform/ui/tests/GdiTestApp.h"

namespace
{
const COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// A memory DC with its own bitmap selected. The previous bitmap is kept in old and must go back
// before the members are destroyed, since bm is declared after dc and so is destroyed while the DC
// still exists.
struct Mem
{
    CDC dc;
    CBitmap bm;
    CBitmap* old;
    Mem(int w, int h, COLORREF fill = kWhite)
    {
        dc.CreateCompatibleDC(nullptr);
        // The bitmap is made compatible with a screen DC, because a fresh memory DC holds a
        // monochrome bitmap and would yield another monochrome one.
        HDC screen = GdiCreateScreenDC();
        bm.Attach(CreateCompatibleBitmap(screen, w, h));
        GdiReleaseSurfaceDC(screen);
        old = dc.SelectObject(&bm);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    ~Mem() { dc.SelectObject(old); }
};

TEST(GdiBrushes, HatchOverOpaqueAndTransparentBackground)
{
    Mem m(8, 8, kBlue);
    CBrush hatch(HS_HORIZONTAL, kRed);
    // This has to come after the constructor, whose FillSolidRect leaves its fill colour as the
    // DC's background colour.
    m.dc.SetBkColor(kWhite);
    m.dc.SetBkMode(OPAQUE);
    RECT r{0, 0, 8, 8};
    m.dc.FillRect(&r, &hatch);
    // The hatch line runs along row 3; row 2 lies between lines and takes the background colour in
    // opaque mode.
    EXPECT_EQ(m.dc.GetPixel(0, 3), kRed);
    EXPECT_EQ(m.dc.GetPixel(0, 2), kWhite);
    m.dc.FillSolidRect(0, 0, 8, 8, kBlue);
    m.dc.SetBkMode(TRANSPARENT);
    m.dc.FillRect(&r, &hatch);
    EXPECT_EQ(m.dc.GetPixel(5, 3), kRed);
    EXPECT_EQ(m.dc.GetPixel(5, 2), kBlue);  // the background shows through
    LOGBRUSH lb{};
    hatch.GetLogBrush(&lb);
    EXPECT_EQ(lb.lbStyle, (UINT)BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, (ULONG_PTR)HS_HORIZONTAL);
}

TEST(GdiBrushes, HalftoneBrushTakesTheDcColours)
{
    Mem m(4, 2);
    CBrush* half = CDC::GetHalftoneBrush();
    ASSERT_NE(half, nullptr);
    // A second call answers the same pointer: the brush is shared, so the test selects it out at
    // the end but does not delete it.
    EXPECT_EQ(CDC::GetHalftoneBrush(), half);
    m.dc.SetTextColor(kRed);
    m.dc.SetBkColor(kBlue);
    CBrush* old = m.dc.SelectObject(half);
    m.dc.PatBlt(0, 0, 4, 2, PATCOPY);
    // A checkerboard of the two colours, each pixel's neighbour the other.
    COLORREF a = m.dc.GetPixel(0, 0), b = m.dc.GetPixel(1, 0);
    EXPECT_NE(a, b);
    // Either colour may start the pattern; the test fixes only that neighbours differ and that the
    // diagonal repeats.
    EXPECT_TRUE((a == kRed && b == kBlue) || (a == kBlue && b == kRed));
    EXPECT_EQ(m.dc.GetPixel(0, 1), b);
    EXPECT_EQ(m.dc.GetPixel(1, 1), a);
    m.dc.SelectObject(old);
}

TEST(GdiBrushes, ColourPatternBrushTilesFromTheBrushOrigin)
{
    Mem pat(2, 1);
    pat.dc.SetPixel(0, 0, kRed);
    pat.dc.SetPixel(1, 0, kBlue);
    // The bitmap leaves its DC while the brush is made from it, then is selected again with old
    // refreshed, so that the destructor finds the state it expects.
    pat.dc.SelectObject(pat.old);
    CBrush brush;
    ASSERT_TRUE(brush.CreatePatternBrush(&pat.bm));
    pat.old = pat.dc.SelectObject(&pat.bm);
    Mem m(4, 1);
    RECT r{0, 0, 4, 1};
    m.dc.FillRect(&r, &brush);
    EXPECT_EQ(m.dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(m.dc.GetPixel(1, 0), kBlue);
    EXPECT_EQ(m.dc.GetPixel(2, 0), kRed);
    // Moving the origin to x = 1 makes column 1 the first column of the two-pixel pattern, so it
    // turns from blue to red.
    m.dc.SetBrushOrg(1, 0);
    m.dc.FillRect(&r, &brush);
    EXPECT_EQ(m.dc.GetPixel(1, 0), kRed);
}

TEST(GdiPictures, DrawStateNormalAndDisabledText)
{
    Mem normal(60, 20), disabled(60, 20);
    CFont font;
    font.CreatePointFont(90, "宋体");
    normal.dc.SelectObject(&font);
    disabled.dc.SelectObject(&font);
    normal.dc.SetTextColor(kRed);
    normal.dc.DrawState(CPoint(2, 2), CSize(0, 0), "确定", DSS_NORMAL, TRUE, 0, (HBRUSH) nullptr);
    disabled.dc.DrawState(CPoint(2, 2), CSize(0, 0), "确定", DSS_DISABLED, TRUE, 0, (HBRUSH) nullptr);
    int red = 0, shadow = 0, light = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            COLORREF c = normal.dc.GetPixel(x, y);  // smoothed glyph edges: reddish
            // Counts pixels blended between red and white. A half-covered one, (255, 127, 127),
            // passes because 255 > 187 and green equals blue; plain white fails because 255 is not
            // above 315.
            red += GetRValue(c) > GetGValue(c) + 60 && GetGValue(c) == GetBValue(c);
            shadow += disabled.dc.GetPixel(x, y) == GetSysColor(COLOR_BTNSHADOW);
            light += disabled.dc.GetPixel(x, y) == GetSysColor(COLOR_BTNHIGHLIGHT) && x > 2;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(shadow, 10);  // the embossed look: shadow over a highlight offset by one
    // The font was declared after both DCs and is destroyed before them, so it has to be selected
    // out here.
    normal.dc.SelectStockObject(SYSTEM_FONT);
    disabled.dc.SelectStockObject(SYSTEM_FONT);
}

TEST(GdiPictures, DrawIconUsesTheSystemIconSize)
{
    QImage pic(16, 16, QImage::Format_ARGB32_Premultiplied);
    pic.fill(0xFFFF0000);
    HICON icon = GdiCreateIconFromImage(pic, QPoint(), true);
    Mem m(40, 40);
    m.dc.DrawIcon(0, 0, icon);
    // DrawIcon stretches the 16 x 16 picture to the system size of 32, so 31 is the last red pixel
    // on the diagonal and 32 is untouched.
    EXPECT_EQ(m.dc.GetPixel(31, 31), kRed);
    EXPECT_EQ(m.dc.GetPixel(32, 32), kWhite);
    m.dc.FillSolidRect(0, 0, 40, 40, kWhite);
    // With zero sizes and no DI_DEFAULTSIZE flag the picture keeps its own size, ending at pixel
    // 15.
    DrawIconEx(m.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(m.dc.GetPixel(15, 15), kRed);
    EXPECT_EQ(m.dc.GetPixel(16, 16), kWhite);
    DestroyIcon(icon);
}

TEST(GdiPictures, LoadImageFromBmpFileAndRefusesDamagedFiles)
{
    QString dir = QDir::tempPath() + "/gdi_brush_test";
    QDir().mkpath(dir);
    // 2 x 1, 24-bit: red, blue.
    const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                                 0,   0,   1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,   0,   0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0};
    QString path = dir + "/two.bmp";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    f.close();
    std::string p = GdiToGbk(path);
    HBITMAP bm = (HBITMAP)LoadImage(nullptr, p.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 1, 0), kBlue);
    // The bitmap is taken out of the DC first, because one that is still selected cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    // The same file cut short: rows missing.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening with WriteOnly truncates the file first. A 24-bit row of two pixels takes 6 bytes
    // padded to 8, so leaving off the last 6 bytes breaks the only row.
    f.write(reinterpret_cast<const char*>(bmp), sizeof bmp - 6);
    f.close();
    EXPECT_EQ(LoadImage(nullptr, p.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImage(nullptr, "/no/such/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // Icons whose directory points outside the file or whose picture is cut.
    const unsigned char badIcons[][22] = {
        {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 0xF0, 0xFF, 0, 0},
        {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0},
        {0, 0, 1, 0, 9, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0},
    };
    // Each entry is 22 bytes, the size of an icon file's 6-byte header plus one 16-byte directory
    // entry, so no picture data follows in any of them.
    for (const auto& bad : badIcons) {
        QString ipath = dir + "/bad.ico";
        QFile fi(ipath);
        ASSERT_TRUE(fi.open(QIODevice::WriteOnly));
        fi.write(reinterpret_cast<const char*>(bad), sizeof bad);
        fi.close();
        std::string ip = GdiToGbk(ipath);
        EXPECT_EQ(LoadImage(nullptr, ip.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
    }
    QDir(dir).removeRecursively();
}

TEST(GdiPictures, DibPixelsStraightOntoADc)
{
    // 2 x 2, bottom-up, 32 bits: memory row 0 is the bottom row.
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Pixels of a 32-bit DIB read as 0xRRGGBB, the reverse of COLORREF's byte order, so 0x0000FF
    // is blue here.
    const uint32_t px[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};  // bottom: blue, green; top: red, white
    Mem m(4, 4, kBlack);
    // The result counts source scan lines, 2, and not the 4 rows painted. Each source pixel covers
    // a 2 x 2 block.
    EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 4, 4, 0, 0, 2, 2, px, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(m.dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(m.dc.GetPixel(3, 0), kWhite);
    EXPECT_EQ(m.dc.GetPixel(0, 3), kBlue);
    EXPECT_EQ(m.dc.GetPixel(3, 3), RGB(0, 255, 0));
    m.dc.FillSolidRect(0, 0, 4, 4, kBlack);
    // The bottom row only (source y counts from the bottom).
    EXPECT_EQ(SetDIBitsToDevice(m.dc, 1, 1, 2, 1, 0, 0, 0, 2, px, &bmi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(m.dc.GetPixel(1, 1), kBlue);
    EXPECT_EQ(m.dc.GetPixel(2, 1), RGB(0, 255, 0));
    EXPECT_EQ(m.dc.GetPixel(1, 2), kBlack);
}

TEST(GdiPictures, RotatedTextTurnsAboutItsReferencePoint)
{
    Mem m(80, 80);
    LOGFONT lf{};
    lf.lfHeight = -14;
    // Escapement is measured in tenths of a degree, counter-clockwise.
    lf.lfEscapement = 900;  // 90 degrees: reading upwards
    std::strcpy(lf.lfFaceName, "Arial");
    CFont up;
    up.CreateFontIndirect(&lf);
    CFont* old = m.dc.SelectObject(&up);
    m.dc.SetBkMode(TRANSPARENT);
    // The reference point is the top left of the unrotated text. Turned by 90 degrees, the text
    // runs up from y = 70 and its height extends to the right of x = 40.
    m.dc.TextOut(40, 70, "WWWW", 4);
    int above = 0, right = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if (m.dc.GetPixel(x, y) != kWhite) {
                // With a height of 14 the ink should stay within columns 40 to 59; anything at 60
                // or beyond would mean that the text was not turned.
                above += y < 70 && x >= 40 && x < 60;
                right += x >= 60;
            }
    EXPECT_GT(above, 20);
    EXPECT_EQ(right, 0);
    m.dc.SelectObject(old);
}
} // namespace

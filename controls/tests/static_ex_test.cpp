// The extended static: its font built from parts, the type bits a bitmap
// sets, icon ownership, link mode and cursor, and the bitmap and disabled
// icon looks on screen.
#include <cstring>
#include <string>

#include "controls/StaticEx.h"
#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"

namespace
{
// Checks an extended static control by its stored state and by its rendered pixels. Each test
// builds a StaticWindow, a 60 x 24 static child of a popup that is subclassed by st, calls
// setters, then reads style bits, font data, handles or a RenderWindow image. The destructor
// destroys the child through st before the parent goes. Bitmaps stay with the test, which takes
// them out with SetBitmap(nullptr) before deleting them, while icons given to SetIcon belong to
// the control.
struct StaticWindow
{
    HWND top;
    CStaticEx st;
    explicit StaticWindow(DWORD style = 0, const char* text = "链接")
    {
        top = CreateWindowEx(0, "#32770", "s", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
        HWND h = CreateWindowEx(0, "Static", text, WS_CHILD | WS_VISIBLE | style, 0, 0, 60, 24, top,
                                (HMENU)9, nullptr, nullptr);
        st.SubclassWindow(h);
    }
    ~StaticWindow()
    {
        st.DestroyWindow();
        DestroyWindow(top);
    }
};

TEST(StaticEx, FontRules)
{
    StaticWindow w;
    EXPECT_EQ(w.st.GetTextFont(), nullptr) << "no own font until a setter";
    w.st.SetFontName("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"); // 40 characters
    // lfFaceName has room for 32 characters with the terminator, so 31 of the 40 remain.
    EXPECT_EQ(std::string(w.st.GetFontDescription().lfFaceName), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    ASSERT_NE(w.st.GetTextFont(), nullptr);
    w.st.SetFontName("Arial");
    w.st.SetFontSize(14);
    w.st.SetFontBold(TRUE);
    w.st.SetFontItalic(TRUE);
    w.st.SetFontUnderline(TRUE);
    LOGFONT lf{};
    // Read from the font object itself, to show that the setters reached it and not just the
    // stored description.
    w.st.GetTextFont()->GetLogFont(&lf);
    // A negative height asks for a character height of 14, without internal leading.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    w.st.SetFontBold(FALSE);
    EXPECT_EQ(w.st.GetFontDescription().lfWeight, 400);
    CFont other;
    LOGFONT o{};
    o.lfHeight = -20;
    std::strcpy(o.lfFaceName, "Tahoma");
    other.CreateFontIndirect(&o);
    w.st.SetFont(&other);
    EXPECT_EQ(w.st.GetFontDescription().lfHeight, -20);
    w.st.SetFont(nullptr);
    EXPECT_EQ(w.st.GetFontDescription().lfHeight, -20);
}

TEST(StaticEx, SetBitmapReplacesTheTypeBits)
{
    // The type is a number, not a set of flags: adding SS_BITMAP (0x0E) to SS_CENTER (1) without
    // clearing the mask would give 0x0F, another value.
    const DWORD types[] = {SS_LEFT, SS_CENTER, SS_RIGHT, SS_ICON, SS_OWNERDRAW};
    for (DWORD t : types)
    {
        StaticWindow w(t | SS_NOTIFY);
        HBITMAP bm = MakeBitmap(4, 4, RGB(1, 2, 3));
        w.st.SetBitmap(bm);
        EXPECT_EQ(w.st.GetStyle() & SS_TYPEMASK, (DWORD)SS_BITMAP) << t;
        EXPECT_TRUE(w.st.GetStyle() & SS_NOTIFY);
        HBITMAP bm2 = MakeBitmap(4, 4, RGB(1, 2, 3));
        EXPECT_EQ(w.st.SetBitmap(bm2), bm);
        w.st.SetBitmap(nullptr);
        DeleteObject(bm);
        DeleteObject(bm2);
    }
}

HICON MakeIcon(QRgb color)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(color);
    return GdiCreateIconFromImage(img, QPoint(0, 0), true);
}

TEST(StaticEx, OwnsItsIconAndDestroysTheOneItReplaces)
{
    StaticWindow w;
    HICON a = MakeIcon(qRgb(255, 0, 0)), b = MakeIcon(qRgb(0, 0, 255));
    ICONINFO info{};
    w.st.SetIcon(a);
    w.st.SetIcon(a); // the same icon again stays alive
    // GetIconInfo fails for a destroyed handle, so it serves as a test of life. A setter that
    // destroyed the old icon without comparing would fail here.
    EXPECT_TRUE(GetIconInfo(a, &info));
    w.st.SetIcon(b);
    EXPECT_FALSE(GetIconInfo(a, &info)) << "the replaced icon is destroyed";
    EXPECT_TRUE(GetIconInfo(b, &info));
}

TEST(StaticEx, LinkModeAndCursor)
{
    StaticWindow w;
    w.st.SetLink(TRUE);
    EXPECT_TRUE(w.st.GetStyle() & SS_NOTIFY);
    w.st.SetLink(FALSE);
    EXPECT_FALSE(w.st.GetStyle() & SS_NOTIFY);
    w.st.SetButton(RGB(0, 0, 255), nullptr);
    EXPECT_TRUE(w.st.GetStyle() & SS_NOTIFY);
    EXPECT_EQ(w.st.GetFontDescription().lfUnderline, 1);
    // A nonzero answer to WM_SETCURSOR stops further handling, so the hand is not replaced by the
    // class cursor.
    EXPECT_TRUE(
        w.st.SendMessage(WM_SETCURSOR, (WPARAM)w.st.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
}

TEST(StaticEx, BitmapAtItsSizeWithPurpleTransparentOrStretchedOpaque)
{
    StaticWindow w;
    w.st.SetBkColor(RGB(0, 255, 0));
    HBITMAP bm = MakeBitmap(10, 10, RGB(200, 0, 0));
    SetBitmapPixel(bm, 0, 0, RGB(128, 0, 128));
    SetBitmapPixel(bm, 1, 0, RGB(128, 0, 128));
    w.st.SetBitmap(bm);
    // The parent's background lies under the transparent pixels.
    QImage shot = uitest::RenderWindow(w.st.m_hWnd);
    EXPECT_EQ(shot.pixelColor(5, 5).red(), 200);
    EXPECT_NE(shot.pixelColor(1, 0), QColor(128, 0, 128));
    EXPECT_NE(shot.pixelColor(30, 15).red(), 200) << "own size at the top-left";
    // This value turns transparency off, and the 10 x 10 bitmap then reaches (55, 20).
    w.st.SetImageBkColor(0xFFFFFFFF);
    shot = uitest::RenderWindow(w.st.m_hWnd);
    EXPECT_EQ(shot.pixelColor(55, 20).red(), 200) << "stretched over the control";
    w.st.EnableWindow(FALSE);
    w.st.Invalidate();
    shot = uitest::RenderWindow(w.st.m_hWnd);
    // The bitmap's red is 200 and its green 0, so equal values show that the colour is gone.
    EXPECT_EQ(shot.pixelColor(30, 15).red(), shot.pixelColor(30, 15).green())
        << "greyed when disabled";
    w.st.SetBitmap(nullptr);
    DeleteObject(bm);
}

TEST(StaticEx, DisabledIconTextIsEmbossed)
{
    StaticWindow w(0, "WWWW");
    w.st.SetBkColor(RGB(0, 0, 128));
    w.st.SetIcon(MakeIcon(qRgb(255, 0, 0)));
    w.st.EnableWindow(FALSE);
    QImage shot = uitest::RenderWindow(w.st.m_hWnd);
    // A 16-pixel icon in 24 rows starts at (24 - 16) / 2 = 4, so row 12 is its middle; x is a left
    // margin of 4 plus 8.
    EXPECT_EQ(shot.pixelColor(4 + 8, 12), QColor(255, 0, 0)) << "the icon, vertically centred";
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    int highlight = 0, shadow = 0;
    // Starts past the icon's right edge at 4 + 16 = 20, so only text and background are counted.
    for (int x = 24; x < 60; x++)
        for (int y = 0; y < 24; y++)
        {
            QColor c = shot.pixelColor(x, y);
            COLORREF v = RGB(c.red(), c.green(), c.blue());
            highlight += v == hi;
            shadow += v == sh;
        }
    EXPECT_GT(highlight, 0);
    EXPECT_GT(shadow, 0);
}
} // namespace

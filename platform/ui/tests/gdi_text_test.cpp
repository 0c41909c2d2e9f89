// Text: face names resolve to installed fonts (Chinese faces to the CJK
// font, with real glyphs), LOGFONT keeps its 60-byte layout, metrics hang
// together, and DrawText lays text out by its flags.
#include <QFontInfo>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/tests/GdiTestApp.h"

namespace
{
// These offsets hold only while LONG is four bytes: four LONGs put lfWeight at 16, the fifth ends
// at 20, eight one-byte fields bring lfFaceName to 28, and its 32 chars end at 60. A wider LONG
// stops the build here.
static_assert(sizeof(LOGFONT) == 60);
static_assert(offsetof(LOGFONT, lfWeight) == 16 && offsetof(LOGFONT, lfFaceName) == 28);

// A white bitmap in a memory DC with one font selected; tests draw on it, then count the pixels
// that are no longer white. It owns its three handles and the destructor deletes them, so a canvas
// must not be copied.
struct TextCanvas
{
    HDC dc;
    HBITMAP bm;
    HFONT font;
    int w, h;
    // A negative height asks for a character height, a positive one for a cell height. The face is
    // copied into lfFaceName, so it may have at most 31 bytes before its terminator.
    TextCanvas(const char* face = "宋体", int height = -12, int width = 200, int hh = 100) : w(width), h(hh)
    {
        dc = CreateCompatibleDC(nullptr);
        // The bitmap is made from a screen DC because a fresh GDI memory DC holds a monochrome
        // bitmap, and one compatible with that would lose the colours the tests read back.
        HDC screen = GdiCreateScreenDC();
        bm = CreateCompatibleBitmap(screen, w, h);
        GdiReleaseSurfaceDC(screen);
        SelectObject(dc, bm);
        RECT r{0, 0, w, h};
        // Ink counts against pure white, so the whole bitmap has to be white before anything is
        // drawn.
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfCharSet = GB2312_CHARSET;
        std::strcpy(lf.lfFaceName, face);
        font = CreateFontIndirect(&lf);
        SelectObject(dc, font);
    }
    ~TextCanvas()
    {
        // The DC goes first: the bitmap and the font are still selected into it, and GDI objects
        // should not be deleted while selected.
        DeleteDC(dc);
        DeleteObject(bm);
        DeleteObject(font);
    }
    // The length passed is in bytes, so a Chinese character counts as two.
    SIZE Extent(const char* s) const
    {
        SIZE z{};
        GetTextExtentPoint32(dc, s, (int)std::strlen(s), &z);
        return z;
    }
    // Right and bottom are exclusive. Everything not exactly white counts, a coloured text
    // background included, so callers wanting glyphs alone must draw in TRANSPARENT mode. Keep the
    // rectangle inside the bitmap: GDI's GetPixel returns CLR_INVALID outside it, which would
    // count as ink.
    int Ink(RECT r) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += GetPixel(dc, x, y) != RGB(255, 255, 255);
        return n;
    }
    int InkAll() const { return Ink(RECT{0, 0, w, h}); }
};

TEST(GdiFonts, FaceNamesMapToInstalledFonts)
{
    struct Case
    {
        const char* face;
        const char* family;
    };
    // The Song faces have a Song face of their own (6 x 12 at 9 pt).
    const Case cases[] = {{"宋体", "AR PL SungtiL GB"}, {"新宋体", "AR PL SungtiL GB"},
                          {"黑体", "WenQuanYi Micro Hei"},
                          {"System", "WenQuanYi Micro Hei"}, {"Arial", "DejaVu Sans"},
                          {"Tahoma", "DejaVu Sans"}, {"MS Sans Serif", "DejaVu Sans"}};
    for (const Case& c : cases) {
        TextCanvas t(c.face);
        // QFontInfo reports the font Qt really matched, not the one requested, so this fails on a
        // machine where the expected family is not installed.
        EXPECT_EQ(QFontInfo(GdiQFont(t.font)).family(), QString::fromLatin1(c.family)) << c.family;
    }
    EXPECT_EQ(QFontInfo(GdiQFont((HFONT)GetStockObject(DEFAULT_GUI_FONT))).family(),
              QStringLiteral("AR PL SungtiL GB"));
}

TEST(GdiFonts, ChineseTextHasGlyphsInEveryChineseFace)
{
    // Arial is in the list although it maps to a Latin family: its Chinese glyphs have to come
    // from a fallback font.
    for (const char* face : {"宋体", "黑体", "System", "Arial"}) {
        TextCanvas t(face);
        const char* text = "股权代码";
        TextOut(t.dc, 0, 0, text, (int)std::strlen(text));
        SIZE s = t.Extent(text);
        EXPECT_GT(s.cx, 30) << face;
        // Four glyphs each with ink, not four empty boxes of one shape.
        int per = s.cx / 4;
        // The run is cut into equal slices: with a width of 48 each is 12 wide, and glyph 2 is
        // looked for in columns 24 to 35.
        for (int i = 0; i < 4; ++i)
            EXPECT_GT(t.Ink(RECT{i * per, 0, (i + 1) * per, s.cy}), 10) << face << " glyph " << i;
    }
}

TEST(GdiFonts, MetricsAndLogFontRoundTrip)
{
    TextCanvas t("宋体", -12);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(t.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 12);
    // With lfHeight -12 the character height is 12, and internal leading is what the cell adds to
    // it: a cell of 14 gives 2.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 12);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_EQ(tm.tmCharSet, GB2312_CHARSET);
    EXPECT_EQ(t.Extent("ab").cy, tm.tmHeight);
    EXPECT_EQ(t.Extent("").cx, 0);
    LOGFONT back{};
    EXPECT_EQ(GetObject(t.font, sizeof back, &back), 60);
    // The name asked for comes back, not the family it was resolved to.
    EXPECT_STREQ(back.lfFaceName, "宋体");
    EXPECT_EQ(back.lfHeight, -12);
    char face[LF_FACESIZE];
    // The returned length is in bytes and leaves out the terminator.
    EXPECT_EQ(GetTextFace(t.dc, sizeof face, face), (int)std::strlen("宋体"));
    // A positive height is the cell height.
    TextCanvas cell("宋体", 20);
    GetTextMetrics(cell.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    // Bold is wider than regular.
    LOGFONT lf = back;
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirect(&lf);
    SIZE regular = t.Extent("WWWW");
    SelectObject(t.dc, bold);
    // Equal widths pass as well; the check only rules out a bold face narrower than the regular
    // one.
    EXPECT_GE(t.Extent("WWWW").cx, regular.cx);
    // The canvas font is put back first so that the bold font is no longer selected when it is
    // deleted.
    SelectObject(t.dc, t.font);
    DeleteObject(bold);
}

TEST(GdiText, TextOutAlignmentBackgroundAndCurrentPosition)
{
    TextCanvas t;
    SIZE s = t.Extent("Hello");
    SetBkColor(t.dc, RGB(0, 0, 255));
    SetBkMode(t.dc, OPAQUE);
    TextOut(t.dc, 10, 10, "Hello", 5);
    EXPECT_EQ(GetPixel(t.dc, 10, 10), RGB(0, 0, 255));
    // The background box is exactly the measured extent: for a width of 30 it covers columns 10 to
    // 39, and column 40 stays white.
    EXPECT_EQ(GetPixel(t.dc, 10 + s.cx - 1, 10 + s.cy - 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(t.dc, 10 + s.cx, 10), RGB(255, 255, 255));
    // Without this the blue box would count as ink in the checks below.
    SetBkMode(t.dc, TRANSPARENT);
    SetTextAlign(t.dc, TA_RIGHT | TA_BOTTOM);
    TextOut(t.dc, 190, 90, "Hello", 5);
    // With TA_RIGHT the reference x is an exclusive edge, so column 190 itself must stay white.
    EXPECT_EQ(t.Ink(RECT{190, 0, 200, 100}), 0);
    EXPECT_GT(t.Ink(RECT{190 - s.cx, 90 - s.cy, 190, 90}), 0);
    // This replaces the right and bottom alignment, and TextOut now ignores its own x and y. It
    // starts at the current position (0, 50) and moves it right by the text width, leaving y
    // alone.
    SetTextAlign(t.dc, TA_UPDATECP);
    MoveToEx(t.dc, 0, 50, nullptr);
    TextOut(t.dc, 0, 0, "Hello", 5);
    POINT p;
    GetCurrentPositionEx(t.dc, &p);
    EXPECT_EQ(p.x, s.cx);
    EXPECT_EQ(p.y, 50);
}

TEST(GdiText, ExtTextOutOpaqueAndClipped)
{
    TextCanvas t;
    SetBkColor(t.dc, RGB(255, 0, 0));
    RECT r{5, 5, 40, 30};
    // Fourteen W's are far wider than the 35-pixel rectangle, so unclipped text would run past
    // column 40.
    ExtTextOut(t.dc, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWWWWWWWW", 14, nullptr);
    // The last pixel inside the exclusive right and bottom edges; it lies below the text, so it
    // shows the fill covers the whole rectangle.
    EXPECT_EQ(GetPixel(t.dc, 39, 29), RGB(255, 0, 0));
    EXPECT_EQ(t.Ink(RECT{40, 0, 200, 100}), 0);  // clipped to the rectangle
}

// DrawText rectangles from DT_CALCRECT and the placement of drawn text,
// computed from the font's own extents.
TEST(GdiText, DrawTextFlagsTable)
{
    TextCanvas t;
    TEXTMETRIC tm{};
    GetTextMetrics(t.dc, &tm);
    // Expected sizes are built from measured values, so the table does not depend on one font's
    // exact pixels.
    const int H = tm.tmHeight;
    const int wAbc = t.Extent("abc").cx, wDef = t.Extent("def").cx, wAbcDef = t.Extent("abc def").cx;
    const int wAmp = t.Extent("a&b").cx, wAb = t.Extent("ab").cx;
    const int wCn = t.Extent("股权").cx;
    struct Case
    {
        const char* name;
        const char* text;
        UINT fmt;
        RECT in;
        RECT want;
        int ret;
    };
    // DT_CALCRECT keeps left and top and moves right and bottom. With room for wAbc + 2, "abc def"
    // breaks at the space, which adds nothing to either line's width. A word too long for the
    // rectangle widens it instead. Empty text has no height unless DT_SINGLELINE is set, when it
    // takes one line.
    const Case cases[] = {
        {"single line", "abc", DT_CALCRECT | DT_SINGLELINE, {0, 0, 100, 50}, {0, 0, wAbc, H}, H},
        {"two lines", "abc\ndef", DT_CALCRECT, {0, 0, 100, 50}, {0, 0, std::max(wAbc, wDef), 2 * H}, 2 * H},
        {"crlf is one break", "abc\r\ndef", DT_CALCRECT, {0, 0, 100, 50}, {0, 0, std::max(wAbc, wDef), 2 * H}, 2 * H},
        {"single line ignores breaks", "abc\ndef", DT_CALCRECT | DT_SINGLELINE, {0, 0, 100, 50}, {0, 0, t.Extent("abcdef").cx, H}, H},
        {"word break wraps", "abc def", DT_CALCRECT | DT_WORDBREAK, {0, 0, wAbc + 2, 50}, {0, 0, std::max(wAbc, wDef), 2 * H}, 2 * H},
        {"word break fits", "abc def", DT_CALCRECT | DT_WORDBREAK, {0, 0, wAbcDef + 1, 50}, {0, 0, wAbcDef, H}, H},
        {"long word stays whole", "abcdef", DT_CALCRECT | DT_WORDBREAK, {0, 0, 5, 50}, {0, 0, t.Extent("abcdef").cx, H}, H},
        {"chinese breaks anywhere", "股权股权", DT_CALCRECT | DT_WORDBREAK, {0, 0, wCn + 1, 50}, {0, 0, wCn, 2 * H}, 2 * H},
        {"prefix hides ampersand", "a&b", DT_CALCRECT | DT_SINGLELINE, {0, 0, 100, 50}, {0, 0, wAb, H}, H},
        {"double ampersand", "a&&b", DT_CALCRECT | DT_SINGLELINE, {0, 0, 100, 50}, {0, 0, wAmp, H}, H},
        {"no prefix", "a&b", DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, {0, 0, 100, 50}, {0, 0, wAmp, H}, H},
        {"ellipsis shortens", "abcdefghijklmnop", DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS, {0, 0, 40, 50}, {0, 0, -1, H}, H},
        {"empty multi-line", "", DT_CALCRECT, {3, 4, 100, 50}, {3, 4, 3, 4}, 0},
        {"empty single line", "", DT_CALCRECT | DT_SINGLELINE, {3, 4, 100, 50}, {3, 4, 3, 4 + H}, H},
        {"offset rectangle", "abc", DT_CALCRECT | DT_SINGLELINE, {10, 20, 100, 50}, {10, 20, 10 + wAbc, 20 + H}, H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DrawText writes its result into the rectangle, and the input is still needed for the
        // comparison below.
        RECT r = c.in;
        int ret = DrawText(t.dc, c.text, -1, &r, c.fmt);
        // The return value is the text height, not the bottom edge: the offset case returns H
        // while bottom becomes 20 + H.
        EXPECT_EQ(ret, c.ret);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        // A right of -1 marks a width that is not predicted; the shortened text need only stay
        // within the input width, here 40.
        if (c.want.right >= 0)
            EXPECT_EQ(r.right, c.want.right);
        else
            EXPECT_LE(r.right - r.left, c.in.right - c.in.left);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

TEST(GdiText, DrawTextPlacesTextByAlignment)
{
    struct Case
    {
        const char* name;
        UINT fmt;
        int left, top;  // where the ink must start (within a pixel or two)
    };
    TextCanvas probe;
    SIZE s = probe.Extent("WWW");
    const RECT box{20, 10, 180, 90};
    // The box is 160 by 80. Were the text 20 by 14, centring would start it at 90, 43 and right
    // bottom at 160, 76.
    const Case cases[] = {
        {"left top", DT_SINGLELINE | DT_LEFT | DT_TOP, 20, 10},
        {"centre", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 20 + (160 - s.cx) / 2, 10 + (80 - s.cy) / 2},
        {"right bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 180 - s.cx, 90 - s.cy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh canvas, or ink from the previous placement would be counted too.
        TextCanvas t;
        RECT r = box;
        // DT_NOCLIP lets misplaced text leave ink outside the box, where the count can find it.
        DrawText(t.dc, "WWW", 3, &r, c.fmt | DT_NOCLIP);
        RECT inside{c.left, c.top, c.left + s.cx, c.top + s.cy};
        int all = t.InkAll();
        EXPECT_GT(all, 20);
        // Equal counts mean no ink lies outside the expected rectangle; the check before it keeps
        // a blank canvas from passing with 0 equal to 0.
        EXPECT_EQ(t.Ink(inside), all);
    }
    // Clipped to its rectangle unless DT_NOCLIP.
    TextCanvas t;
    RECT narrow{0, 0, 10, 20};
    DrawText(t.dc, "WWWWWWWW", -1, &narrow, DT_SINGLELINE);
    EXPECT_EQ(t.Ink(RECT{10, 0, 200, 100}), 0);
    EXPECT_GT(t.Ink(RECT{0, 0, 10, 20}), 0);
}

TEST(GdiText, EllipsisAndWordBreakDraw)
{
    TextCanvas t;
    RECT r{0, 0, 60, 40};
    DrawText(t.dc, "abcdefghijklmnopqrstuvwxyz", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_EQ(t.Ink(RECT{60, 0, 200, 100}), 0);  // shortened to fit, not clipped
    TextCanvas w;
    // Room for one word but not two, so the three words take three lines.
    RECT rr{0, 0, w.Extent("abc").cx + 2, 100};
    int h = DrawText(w.dc, "abc def ghi", -1, &rr, DT_WORDBREAK);
    TEXTMETRIC tm{};
    GetTextMetrics(w.dc, &tm);
    EXPECT_EQ(h, 3 * tm.tmHeight);
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(w.Ink(RECT{0, line * tm.tmHeight, 200, (line + 1) * tm.tmHeight}), 0) << line;
}

TEST(GdiText, GbkRoundTripAndTextExtentEx)
{
    const char* text = "委托成功！";
    QString u = GdiFromGbk(text);
    // The expected text is spelled as UTF-8 bytes, which keeps it independent of the encoding of
    // the literal above.
    EXPECT_EQ(u, QString::fromUtf8("\xE5\xA7\x94\xE6\x89\x98\xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x81"));
    EXPECT_EQ(GdiToGbk(u), std::string(text));
    EXPECT_EQ(GdiFromGbk("\x81", 1).size(), 1);  // a cut character: one replacement
    TextCanvas t;
    int fit = 0;
    int dx[10];
    SIZE s;
    // The limit is exactly the width of two characters, so text that just fits must be counted.
    // The length and fit are in bytes, and dx has one entry for each of the ten.
    ASSERT_TRUE(GetTextExtentExPoint(t.dc, text, 10, t.Extent("委托").cx, &fit, dx, &s));
    EXPECT_EQ(fit, 4);  // two characters, four bytes
    // Both bytes of a double-byte character carry the same running width.
    EXPECT_EQ(dx[0], dx[1]);
}
} // namespace
// The average width is the width of "x"; the maximum is the widest
// advance: no single-byte character, nor a run of them, is wider than it
// allows, and in the Chinese face neither is a Chinese character.
TEST(GdiFonts, AverageAndMaximumCharacterWidths)
{
    struct Case
    {
        const char* face;
        int height;
        // Set only for the face whose own font has the Chinese glyphs; elsewhere the maximum width
        // is not held against them.
        bool chinese;
    } cases[] = {{"宋体", -12, true}, {"宋体", 20, true}, {"Arial", -12, false},
                 {"Courier New", -12, false}, {"Tahoma", 20, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.face << " " << c.height);
        TextCanvas t(c.face, c.height);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(t.dc, &tm));
        EXPECT_EQ(tm.tmAveCharWidth, t.Extent("x").cx);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        // GetCharWidth32 includes its last character, so 0x20 to 0x7E fills all 95 entries, each
        // stored at its code minus 0x20.
        INT widths[0x7F - 0x20] = {};
        ASSERT_TRUE(GetCharWidth32(t.dc, 0x20, 0x7E, widths));
        int widest = 0;
        char wide[2] = {};
        for (int ch = 0x20; ch < 0x7F; ++ch)
        {
            const char text[2] = {(char)ch, 0};
            EXPECT_EQ(widths[ch - 0x20], t.Extent(text).cx) << text;
            EXPECT_LE(widths[ch - 0x20], tm.tmMaxCharWidth) << text;
            if (widths[ch - 0x20] > widest)
                widest = widths[ch - 0x20], wide[0] = (char)ch;
        }
        EXPECT_GT(widest, 0);
        const std::string run(10, wide[0]);
        // A run exposes fractional advances: 11.4 rounded to 11 for one character would make ten
        // measure 114, over the limit of 110.
        EXPECT_LE(t.Extent(run.c_str()).cx, 10 * widest);
        EXPECT_LE(t.Extent("W1@m-").cx, 5 * widest);
        if (c.chinese)
            for (const char* han : {"中", "國", "价", "量"})
                EXPECT_LE(t.Extent(han).cx, tm.tmMaxCharWidth) << han;
    }
}

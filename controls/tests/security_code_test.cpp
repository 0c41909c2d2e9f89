// The captcha: text lengths and character sets, the check (case rules, and
// failing closed with no text shown), and the picture it draws.
#include <cctype>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "controls/SecurityCode.h"
#include "controls/tests/DrawTest.h"

namespace
{
// The control with its generator's state settable, so that two pictures can
// be drawn from the same random numbers.
class SeededCode : public CSecurityCode
{
public:
    void Seed(DWORD state) { m_random = state; }
};

struct CaptchaWindow
{
    HWND top = nullptr;
    SeededCode code;
    explicit CaptchaWindow(int w = 120, int h = 40)
    {
        top = CreateWindowEx(0, "#32770", "login", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
        HWND st = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, w, h, top,
                                 (HMENU)100, nullptr, nullptr);
        code.SubclassWindow(st);
    }
    ~CaptchaWindow()
    {
        if (code.m_hWnd)
            code.DestroyWindow();
        DestroyWindow(top);
    }
};

TEST(SecurityCode, LengthsOutsideOneToThirtyOneBecomeFive)
{
    const int cases[][2] = {{0, 5}, {32, 5}, {-1, 5}, {1, 1}, {31, 31}, {7, 7}};
    CaptchaWindow w;
    for (auto& c : cases)
    {
        w.code.SetSecurityText(c[0], 6, nullptr);
        EXPECT_EQ(w.code.GetSecurityText().GetLength(), c[1]) << c[0];
    }
}

TEST(SecurityCode, CharacterSets)
{
    struct Case
    {
        UINT sets;
        bool digits, upper, lower;
    };
    const Case cases[] = {{0, false, true, true},  {8, false, true, true},  {1, true, false, false},
                          {2, false, true, false}, {4, false, false, true}, {7, true, true, true},
                          {6, false, true, true}};
    CSecurityCode code;
    for (const Case& k : cases)
    {
        bool seen[3] = {};
        char buf[64];
        for (int round = 0; round < 20; round++)
        {
            code.GetRandString(buf, 63, k.sets);
            ASSERT_EQ(std::strlen(buf), 63u);
            for (const char* p = buf; *p; p++)
            {
                seen[0] |= std::isdigit((unsigned char)*p) != 0;
                seen[1] |= std::isupper((unsigned char)*p) != 0;
                seen[2] |= std::islower((unsigned char)*p) != 0;
                ASSERT_TRUE(std::isalnum((unsigned char)*p));
            }
        }
        EXPECT_EQ(seen[0], k.digits) << k.sets;
        EXPECT_EQ(seen[1], k.upper) << k.sets;
        EXPECT_EQ(seen[2], k.lower) << k.sets;
    }
    char small[8];
    EXPECT_EQ(std::strlen(code.GetRandString(small, 0, 1)), 5u);
}

TEST(SecurityCode, DrawsNotFromTheProcessGenerator)
{
    srand(7);
    int expected[4];
    for (int& v : expected)
        v = rand();
    srand(7);
    CSecurityCode code;
    char buf[32];
    code.GetRandString(buf, 31, 7);
    for (int v : expected)
        EXPECT_EQ(rand(), v);
}

TEST(SecurityCode, CheckIgnoresAsciiCaseOnlyWhenAsked)
{
    CaptchaWindow w;
    w.code.SetSecurityText("aBc9Z", nullptr);
    struct Case
    {
        const char* input;
        int sensitive;
        int result;
    };
    const Case cases[] = {{"aBc9Z", 1, 1}, {"aBc9Z", 0, 1},  {"ABC9z", 0, 1}, {"ABC9z", 1, 0},
                          {"aBc9", 0, 0},  {"aBc9ZZ", 0, 0}, {"", 0, 0},      {nullptr, 0, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(w.code.CheckSecurityText(k.input, k.sensitive), k.result)
            << (k.input ? k.input : "(null)");
}

TEST(SecurityCode, FailsClosedWithNoTextShown)
{
    CSecurityCode unset;
    EXPECT_EQ(unset.CheckSecurityText("", 0), 0);
    EXPECT_EQ(unset.CheckSecurityText("", 1), 0);
    CaptchaWindow w;
    w.code.SetSecurityText("", nullptr);
    EXPECT_NE(w.code.GetDisplayDC(), nullptr) << "background and curves are still drawn";
    for (const char* input : {"", "a", "abcde"})
        EXPECT_EQ(w.code.CheckSecurityText(input, 0), 0) << input;
}

// Pixels brighter than the noise can make: glyphs ORed onto the picture.
int BrightPixels(HDC dc, int w, int h)
{
    int n = 0;
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
        {
            COLORREF c = GetPixel(dc, x, y);
            n += GetRValue(c) >= 127 && GetGValue(c) >= 127 && GetBValue(c) >= 64;
        }
    return n;
}

TEST(SecurityCode, PictureHasTheDarkGroundAndTheGlyphs)
{
    CaptchaWindow w(120, 40);
    // Both pictures start from the same random numbers: the same noise, with
    // the glyphs ORed onto the second.
    w.code.Seed(12345);
    w.code.SetSecurityText("", nullptr);
    HDC dc = w.code.GetDisplayDC();
    ASSERT_NE(dc, nullptr);
    int ground = 0;
    for (int x = 0; x < 120; x++)
        ground += GetPixel(dc, x, 39) == RGB(0, 32, 64);
    EXPECT_GT(ground, 100);
    int noiseOnly = BrightPixels(dc, 120, 40);
    w.code.Seed(12345);
    w.code.SetSecurityText("WMWMW", nullptr);
    EXPECT_GT(BrightPixels(w.code.GetDisplayDC(), 120, 40), noiseOnly + 100);
    // A pattern background replaces the dark blue.
    HBITMAP bg = MakeBitmap(8, 8, RGB(200, 10, 10));
    w.code.SetSecurityText("", bg);
    EXPECT_EQ(GetPixel(w.code.GetDisplayDC(), 0, 39) == RGB(0, 32, 64), false);
    DeleteObject(bg);
}

// Columns where the glyphs changed the picture: the same random numbers
// drawn once without the text and once with it.
std::vector<bool> InkColumns(SeededCode& code, const char* text, int w, int h, DWORD seed)
{
    code.Seed(seed);
    code.SetSecurityText("", nullptr);
    std::vector<COLORREF> ground;
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
            ground.push_back(GetPixel(code.GetDisplayDC(), x, y));
    code.Seed(seed);
    code.SetSecurityText(text, nullptr);
    std::vector<bool> ink(w, false);
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
            if (GetPixel(code.GetDisplayDC(), x, y) != ground[(size_t)(x * h + y)])
                ink[x] = true;
    return ink;
}

// Runs of inked columns (letters apart from each other).
int InkRuns(const std::vector<bool>& ink)
{
    int runs = 0;
    for (size_t x = 0; x < ink.size(); x++)
        runs += ink[x] && (x == 0 || !ink[x - 1]);
    return runs;
}

// Every letter lies whole inside the picture, even one as small as the
// login dialog's (70 x 22 dialog units): no ink on the picture's left or
// right edge, and narrow letters each make their own run of inked columns.
TEST(SecurityCode, EveryLetterIsInsideThePicture)
{
    struct Case
    {
        int w, h;
    };
    const Case sizes[] = {{105, 36}, {120, 40}, {70, 24}, {300, 60}};
    for (const Case& c : sizes)
        for (DWORD seed : {1u, 777u, 4242u, 90001u})
        {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " seed " + std::to_string(seed));
            CaptchaWindow w(c.w, c.h);
            for (const char* text : {"WMWMW", "mWQwM"})
            {
                std::vector<bool> ink = InkColumns(w.code, text, c.w, c.h, seed);
                EXPECT_FALSE(ink.front()) << text << ": cut at the left edge";
                EXPECT_FALSE(ink.back()) << text << ": cut at the right edge";
                EXPECT_GT(std::count(ink.begin(), ink.end(), true), std::min(c.w / 2, 90)) << text << ": the text is not shrunk to nothing";
            }
            EXPECT_EQ(InkRuns(InkColumns(w.code, "IlIlI", c.w, c.h, seed)), 5) << "five letters, each to be seen";
        }
}

TEST(SecurityCode, EmptyClientAreaAndMissingWindowDrawNothing)
{
    CaptchaWindow empty(0, 0);
    empty.code.SetSecurityText(5, 6, nullptr);
    EXPECT_EQ(empty.code.GetDisplayDC(), nullptr);
    EXPECT_EQ(empty.code.GetSecurityText().GetLength(), 5);
    CSecurityCode noWindow;
    noWindow.SetSecurityText("abc", nullptr);
    EXPECT_EQ(noWindow.GetDisplayDC(), nullptr);
    EXPECT_EQ(noWindow.CheckSecurityText("abc", 0), 0) << "the text stays the previous (empty) one";
}
} // namespace

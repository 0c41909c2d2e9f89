// The animation control: opening a clip from a resource or a file (the
// window takes the clip's size unless centred), playing a range a number of
// times at the clip's rate on the test clock with ACN_START/ACN_STOP,
// seeking, the transparent and centred looks, autoplay, and bad clips or
// ranges refused.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace
{
// Drives the animation control through its messages, macros and framework class, and checks the
// pixels it draws and the notifications its parent gets. Time is simulated: the control's clock
// reads g_now, which a test moves on before pumping the timers, so frame changes come at exact
// moments. The clip is built in memory and registered as a resource of the test's own module. The
// parent records notifications and paints a green background, which shows wherever the clip does
// not. The clock runs on from test to test, so only differences in it matter.
DWORD g_now = 5000;
DWORD Ticks()
{
    return g_now;
}

// Notification codes from control 42 in order of arrival; SetUp empties the list for each test.
std::vector<int> g_notes;
HBRUSH GreenBrush()
{
    static HBRUSH b = CreateSolidBrush(RGB(0, 255, 0));
    return b;
}

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && LOWORD(wp) == 42)
        g_notes.push_back(HIWORD(wp));
    // Supplies the background that closed, centred and transparent clips are checked against.
    if (m == WM_CTLCOLORSTATIC)
        return (LRESULT)GreenBrush();
    return DefWindowProc(h, m, wp, lp);
}

// Three 4 x 2 frames: red, green, blue, each with a black top-left pixel.
std::string Clip(uint32_t rate = 8)
{
    AviParts a;
    a.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    a.rate = rate;
    // Each byte is a palette index and each frame two rows of four. Rows are stored bottom-up, so
    // the 0 at the start of the second row is the top-left pixel. The explicit length 8 is needed
    // because that zero byte would otherwise end the string after four pixels.
    a.frames = {std::string("\1\1\1\1\0\1\1\1", 8), std::string("\2\2\2\2\0\2\2\2", 8),
                std::string("\3\3\3\3\0\3\3\3", 8)};
    return MakeAvi(a);
}

const std::string& ClipBytes()
{
    // Static because the resource table keeps a pointer into these bytes.
    static std::string bytes = Clip();
    return bytes;
}

HINSTANCE ClipModule()
{
    // 3007 is the good clip. 3008 is a bare RIFF header, 4 + 4 + 4 = 12 bytes with no frames, for
    // the refusal test.
    static const ResEntry entries[] = {
        {0, "AVI", 3007, nullptr, (const unsigned char*)ClipBytes().data(),
         (DWORD)ClipBytes().size()},
        {0, "AVI", 3008, nullptr, (const unsigned char*)"RIFF\4\0\0\0AVI ", 12},
    };
    // Static storage puts the address inside the loaded module, where dladdr can find it; a stack
    // address would not name a module.
    static int anchor;
    static ResModuleRegistration reg(&anchor, entries, 2);
    return reg.Module();
}

class AnimateTest : public ::testing::Test
{
protected:
    HWND parent = nullptr;
    void SetUp() override
    {
        // Each test gets a new fixture object, but the window class outlives it, so it is
        // registered only once.
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &ParentProc;
            wc.lpszClassName = "AnimateTestParent";
            RegisterClass(&wc);
            registered = true;
        }
        ClipModule(); // the clip resources are registered
        SetTickCountSource(&Ticks);
        parent = CreateWindowEx(0, "AnimateTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
        g_notes.clear();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        SetTickCountSource(nullptr);
    }
    HWND Make(DWORD style, int cx = 30, int cy = 20)
    {
        return CreateWindowEx(0, ANIMATE_CLASS, "", WS_CHILD | WS_VISIBLE | style, 5, 5, cx, cy,
                              parent, (HMENU)42, nullptr, nullptr);
    }
    // Moves the test clock on and lets the timers run.
    void Advance(DWORD ms)
    {
        // The clock moves first, so timers run by the pump already see the new time.
        g_now += ms;
        uitest::Pump();
    }
    // Renders the window afresh and drops the alpha byte, so the result compares with the plain
    // RGB constants.
    static QRgb At(HWND h, int x, int y) { return uitest::RenderWindow(h).pixel(x, y) & 0xFFFFFF; }
};

const QRgb kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
} // namespace

TEST_F(AnimateTest, PlaysTheRangeTheTimesAskedAtTheClipsRate)
{
    HWND h = Make(0);
    ASSERT_TRUE(SendMessage(h, ACM_OPEN, (WPARAM)ClipModule(), (LPARAM)MAKEINTRESOURCE(3007)));
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 4) << "the window takes the clip's size";
    EXPECT_EQ(rc.bottom, 2);
    EXPECT_EQ(At(h, 1, 1), kRed);
    EXPECT_EQ(At(h, 0, 0), 0u);
    EXPECT_TRUE(g_notes.empty()) << "opening plays nothing";

    // Frame 0 to -1, the last one, twice: 2 x 3 frames of 125 ms make 750 ms of play.
    ASSERT_TRUE(Animate_Play(h, 0, -1, 2));
    EXPECT_EQ(g_notes, std::vector<int>{ACN_START});
    EXPECT_TRUE(SendMessage(h, ACM_ISPLAYING, 0, 0));
    // 8 frames a second: a frame every 125 ms.
    std::vector<QRgb> shown;
    // Each round samples 60 ms into a frame, where the picture must not have changed, and again at
    // 125 ms, where it must. The seven rounds cover 875 ms, which runs past the end and shows that
    // the last blue frame stays.
    for (int i = 0; i < 7; i++)
    {
        Advance(60);
        shown.push_back(At(h, 1, 1));
        Advance(65);
        shown.push_back(At(h, 1, 1));
    }
    EXPECT_EQ(shown, (std::vector<QRgb>{kRed, kGreen, kGreen, kBlue, kBlue, kRed, kRed, kGreen,
                                        kGreen, kBlue, kBlue, kBlue, kBlue, kBlue}));
    EXPECT_EQ(g_notes, (std::vector<int>{ACN_START, ACN_STOP}))
        << "twice through the range, then it stops";
    EXPECT_FALSE(SendMessage(h, ACM_ISPLAYING, 0, 0));

    // Part of the clip until stopped; ACM_STOP tells the parent.
    g_notes.clear();
    ASSERT_TRUE(Animate_Play(h, 1, 2, -1));
    // Starting on green, five steps give blue, green, blue, green, blue.
    for (int i = 0; i < 5; i++)
        Advance(125);
    EXPECT_EQ(At(h, 1, 1), kBlue);
    EXPECT_TRUE(Animate_Stop(h));
    Advance(500);
    EXPECT_EQ(At(h, 1, 1), kBlue) << "stopped where it was";
    EXPECT_EQ(g_notes, (std::vector<int>{ACN_START, ACN_STOP}));
    DestroyWindow(h);
}

TEST_F(AnimateTest, SeekAndBadRangesOrClips)
{
    HWND h = Make(0);
    EXPECT_FALSE(Animate_Play(h, 0, -1, 1)) << "no clip";
    EXPECT_FALSE(SendMessage(h, ACM_OPEN, (WPARAM)ClipModule(), (LPARAM)MAKEINTRESOURCE(3008)));
    // No entry has the number 3999, so the look-up itself fails.
    EXPECT_FALSE(SendMessage(h, ACM_OPEN, (WPARAM)ClipModule(), (LPARAM)MAKEINTRESOURCE(3999)));
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 30) << "a clip refused changes nothing";

    testsupport::TempDir dir;
    WriteFileBytes(dir.file("clip.avi"), ClipBytes());
    // The first 40 bytes only, so the file starts as an AVI but is cut short.
    WriteFileBytes(dir.file("bad.avi"), ClipBytes().substr(0, 40));
    EXPECT_FALSE(Animate_Open(h, dir.file("bad.avi").c_str()));
    EXPECT_FALSE(Animate_Open(h, dir.file("none.avi").c_str()));
    ASSERT_TRUE(Animate_Open(h, dir.file("clip.avi").c_str()));
    // The clip's frames are 0 to 2.
    EXPECT_FALSE(Animate_Play(h, 3, 3, 1)) << "past the last frame";
    EXPECT_FALSE(Animate_Play(h, 2, 1, 1)) << "from after to";
    EXPECT_TRUE(Animate_Seek(h, 1));
    EXPECT_EQ(At(h, 1, 1), kGreen);
    EXPECT_FALSE(SendMessage(h, ACM_ISPLAYING, 0, 0));
    EXPECT_TRUE(g_notes.empty()) << "a seek is no play";
    EXPECT_TRUE(Animate_Close(h));
    // Read at (0, 0), which is black in every frame. At (1, 1) the green frame would look just
    // like the green background.
    EXPECT_EQ(At(h, 0, 0), kGreen) << "closed: the background only";
    EXPECT_FALSE(Animate_Seek(h, 0));
    DestroyWindow(h);
}

TEST_F(AnimateTest, CentredTransparentAndAutoplay)
{
    // The 4 x 2 clip in a 10 x 6 window starts at ((10 - 4) / 2, (6 - 2) / 2) = (3, 2). So (3, 2)
    // is its black corner, (4, 2) a coloured pixel, and (1, 1) lies outside it.
    HWND h = Make(ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY, 10, 6);
    CAnimateCtrl ctl;
    ctl.Attach(h);
    ASSERT_TRUE(ctl.Open(3007)) << "found along the modules";
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 10) << "a centred clip keeps the window's size";
    EXPECT_TRUE(ctl.IsPlaying()) << "autoplay";
    EXPECT_EQ(g_notes, std::vector<int>{ACN_START});
    EXPECT_EQ(At(h, 4, 2), kRed) << "the frame at the centre";
    EXPECT_EQ(At(h, 3, 2), kGreen) << "black, the top-left pixel's colour, shows the background";
    EXPECT_EQ(At(h, 1, 1), kGreen) << "the parent's background around it";
    Advance(125);
    Advance(125);
    EXPECT_EQ(At(h, 3, 2), kGreen);
    EXPECT_EQ(At(h, 4, 2), kBlue);
    // Thirty more steps are ten rounds of the three frames, far beyond a single play.
    for (int i = 0; i < 30; i++)
        Advance(125);
    EXPECT_TRUE(ctl.IsPlaying()) << "autoplay repeats until stopped";
    EXPECT_TRUE(ctl.Stop());
    // Lets go of the handle first, since the window was made outside the wrapper and is destroyed
    // directly.
    ctl.Detach();
    DestroyWindow(h);

    // The framework class makes the window too.
    CAnimateCtrl made;
    ASSERT_TRUE(
        made.Create(WS_CHILD | ACS_CENTER, CRect(0, 0, 20, 20), CWnd::FromHandle(parent), 43));
    EXPECT_TRUE(made.Open(3007));
    // 0xFFFF is -1 as a 16-bit word, meaning up to the last frame.
    EXPECT_TRUE(made.Play(0, 0xFFFF, 1));
    EXPECT_TRUE(made.Seek(2));
    EXPECT_TRUE(made.Close());
    made.DestroyWindow();
}

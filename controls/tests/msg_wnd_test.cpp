// The notifier: the slide heights, stacking above the most recent one, the
// hold with the test driving the timers, hovering, clicks and the message
// they post, RemoveAll, the title and the sound played for each type.
#include <cstring>
#include <string>
#include <vector>

#include "controls/MsgWnd.h"
#include "controls/res/controls_ids.h"
#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"

// Reads what the tests check of the notifiers.
struct CMsgWndTestPeer
{
    // Returns a copy, so the result stays usable while notifiers leave the list.
    static std::vector<CMsgWnd*> All() { return CMsgWnd::s_list; }
    static CMsgWnd* Last() { return CMsgWnd::s_list.empty() ? nullptr : CMsgWnd::s_list.back(); }
    // The tests below tell the phase from this id: 10 while sliding up, 12 during the hold, 11
    // while sliding out and 0 when no timer is left.
    static UINT Timer(CMsgWnd* w) { return w->m_nTimer; }
    static UINT Elapse(CMsgWnd* w) { return w->m_nTimerElapse; }
    static int Height(CMsgWnd* w) { return w->m_nHeight; }
    static POINT Anchor(CMsgWnd* w) { return w->m_ptAnchor; }
    static const CString& Title() { return CMsgWnd::s_title; }
};
using Peer = CMsgWndTestPeer;

namespace
{
const UINT kNotify = WM_USER + 1112;

struct Recorded
{
    std::vector<BYTE> wave;
    UINT flags = 0;
    int calls = 0;
};
// Global because the player is a plain function pointer and has no argument to carry a context.
Recorded g_sound;

BOOL RecordSound(const void* wave, DWORD size, UINT flags)
{
    // Copies the bytes, so the checks do not depend on how long the caller keeps its buffer.
    g_sound.wave.assign((const BYTE*)wave, (const BYTE*)wave + size);
    g_sound.flags = flags;
    g_sound.calls++;
    return TRUE;
}

// Waits (bounded) until the recorder holds `count` sounds played to their end.
bool WaitPlayed(const WaveRecorder& rec, size_t count)
{
    // Up to 2000 sleeps of at least 1 ms each, so a sound that never ends fails after some
    // seconds. The count must be at least 1, as the code looks at entry count - 1.
    for (int i = 0; i < 2000; i++)
    {
        auto sounds = rec.Sounds();
        if (sounds.size() >= count && sounds[count - 1].drained)
            return true;
        Sleep(1);
    }
    return false;
}

class MsgWndTest : public ::testing::Test
{
protected:
    HWND align = nullptr;
    WaveRecorder output; // the machine's wave output, one device
    WaveOutDevice* oldOutput = nullptr;
    ALERTSOUNDPROC oldPlayer = nullptr;
    void SetUp() override
    {
        oldOutput = SoundSetOutput(&output);
        // The setter returns the previous player, so the current one is read by setting null and
        // putting it straight back.
        oldPlayer = CMsgWnd::SetAlertSoundPlayer(nullptr);
        CMsgWnd::SetAlertSoundPlayer(oldPlayer);
        // The fixed size gives the tests their numbers: the bottom edge 1000 is the base anchor,
        // and the right edge 400 less 201 is a notifier's left edge.
        align = CreateWindowEx(0, "#32770", "main", WS_POPUP | WS_VISIBLE, 0, 0, 400, 1000, nullptr,
                               nullptr, nullptr, nullptr);
        CMsgWnd::SetAlignWnd(align);
        // A hold of ten seconds keeps the real timer from ending it while a test sends the ticks
        // itself.
        CMsgWnd::SetDelayElapse(10000);
        CMsgWnd::SetFreshElapse(20);
        g_sound = Recorded{};
    }
    void TearDown() override
    {
        // The notifiers go first, while the window they align to still exists.
        CMsgWnd::RemoveAll();
        CMsgWnd::SetAlignWnd(nullptr);
        CMsgWnd::SetAlertSoundPlayer(oldPlayer);
        SoundSetOutput(oldOutput);
        DestroyWindow(align);
        uitest::Pump();
    }
    static CMsgWnd* Pop(const char* text = "连接已断开", HWND notify = nullptr, UINT msg = 0)
    {
        CMsgWnd::PopMsgWnd(text, 2, notify, msg, 3, 0);
        // The newest notifier is at the back of the list.
        return Peer::Last();
    }
    // Sends the message directly with the id of the current phase, so one call is one step and no
    // waiting is needed.
    static void Tick(CMsgWnd* w) { w->SendMessage(WM_TIMER, Peer::Timer(w), 0); }
    static RECT Rect(CMsgWnd* w)
    {
        RECT r;
        w->GetWindowRect(&r);
        return r;
    }
};

TEST_F(MsgWndTest, SlidesUpOneThreeFiveUntilPastTheFullHeightThenHolds)
{
    CMsgWnd* w = Pop();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Peer::Timer(w), 10u);
    EXPECT_EQ(Peer::Elapse(w), 20u);
    std::vector<int> heights;
    // The bound of 100 stops a slide that never ends. The expected run has 59 heights, 1 + 2 * i
    // for i from 0 to 58, which gives 117 at the last.
    for (int i = 0; i < 100 && Peer::Timer(w) == 10; i++)
    {
        RECT r = Rect(w);
        heights.push_back(r.bottom - r.top);
        EXPECT_EQ(r.bottom, 1000) << "the bottom edge stays on the anchor";
        EXPECT_EQ(r.left, 400 - 201);
        Tick(w);
    }
    ASSERT_FALSE(heights.empty());
    for (size_t i = 0; i < heights.size(); i++)
        EXPECT_EQ(heights[i], 1 + 2 * (int)i);
    EXPECT_EQ(heights.back(), 117) << "until it first exceeds the 116-pixel picture";
    EXPECT_EQ(Peer::Timer(w), 12u);
    EXPECT_EQ(Peer::Elapse(w), 10000u) << "the hold";
    Tick(w);
    EXPECT_EQ(Peer::Timer(w), 11u);
    EXPECT_EQ(Peer::Elapse(w), 20u);
    // The tick that ends the hold changes only the timer. The height first shrinks on the tick
    // after it.
    int before = Peer::Height(w);
    Tick(w);
    EXPECT_EQ(Peer::Height(w), before - 2);
    while (Peer::Height(w) > 0)
        Tick(w);
    Tick(w); // height 0: closes itself
    uitest::Pump();
    EXPECT_TRUE(Peer::All().empty());
}

// Neighbours are 119 pixels apart, the 116-pixel picture and a gap of 3: 1000, 881, 762. No tick
// has run, so the windows are still at their first height, and the distance comes from the full
// height and not the current one.
TEST_F(MsgWndTest, StacksAboveTheMostRecentOrTakesTheBase)
{
    CMsgWnd* a = Pop("一");
    CMsgWnd* b = Pop("二");
    CMsgWnd* c = Pop("三");
    EXPECT_EQ(Peer::Anchor(a).y, 1000);
    EXPECT_EQ(Peer::Anchor(b).y, 881);
    EXPECT_EQ(Peer::Anchor(c).y, 762);
    EXPECT_EQ(Peer::Anchor(a).x, Peer::Anchor(c).x);
    CMsgWnd::RemoveAll();
    // No room above (T <= 116): the base position.
    SetWindowPos(align, nullptr, 0, 0, 400, 200, SWP_NOZORDER);
    CMsgWnd* d = Pop();
    // Above the first one only 200 - 119 = 81 pixels would be left, less than the picture needs,
    // so this one takes the base too.
    CMsgWnd* e = Pop();
    EXPECT_EQ(Peer::Anchor(d).y, 200);
    EXPECT_EQ(Peer::Anchor(e).y, 200);
}

TEST_F(MsgWndTest, StaysAfterTheHoldWithNoSlideOut)
{
    // Zero turns off the slide out; the slide up still runs.
    CMsgWnd::SetFreshElapse(0);
    CMsgWnd* w = Pop();
    while (Peer::Timer(w) == 10)
        Tick(w);
    Tick(w); // the hold ends
    EXPECT_EQ(Peer::Timer(w), 0u);
    EXPECT_EQ(Peer::All().size(), 1u);
    // The setter returns the value it replaces, here the 0 set above, and puts the usual 20 back.
    EXPECT_EQ(CMsgWnd::SetFreshElapse(20), 0u);
}

TEST_F(MsgWndTest, HoveringPausesTheSlideTheHoldRunsOn)
{
    CMsgWnd* w = Pop();
    while (Peer::Timer(w) == 10)
        Tick(w); // fully up
    ASSERT_EQ(Peer::Timer(w), 12u);
    w->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, 70)); // over the text
    // Ends the hold. The slide timer takes over although the mouse is over the text, but its ticks
    // then leave the height alone until the mouse has moved away.
    Tick(w);
    EXPECT_EQ(Peer::Timer(w), 11u) << "the hold ended while hovering";
    int h = Peer::Height(w);
    Tick(w);
    Tick(w);
    EXPECT_EQ(Peer::Height(w), h) << "no slide while the mouse is over the text";
    w->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); // away
    Tick(w);
    EXPECT_EQ(Peer::Height(w), h - 2);
}

TEST_F(MsgWndTest, ClicksOnTextAndCloseButton)
{
    struct Case
    {
        const char* what;
        // Press and release must fall in the same area, not on the same point. From the text to
        // the close button does nothing at all.
        POINT down, up;
        bool notifySet;
        bool closes;
        bool posts;
    };
    const Case cases[] = {
        {"text click posts and closes", {100, 70}, {110, 72}, true, true, true},
        {"text click without notify only closes", {100, 70}, {110, 72}, false, true, false},
        {"close button", {190, 10}, {190, 12}, true, true, false},
        {"from the text to the close button", {100, 70}, {190, 10}, true, false, false},
        {"outside both", {3, 3}, {3, 3}, true, false, false},
    };
    for (const Case& k : cases)
    {
        CMsgWnd::RemoveAll();
        CMsgWnd* w = Pop("新版本可用", k.notifySet ? align : nullptr, k.notifySet ? kNotify : 0);
        // The first 58 ticks raise the height from 1 to 117, the next starts the hold and the last
        // ends it. The window is then at full height with the slide out not yet begun, so the
        // click points hit what they should.
        for (int i = 0; i < 60; i++)
            Tick(w);
        w->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(k.down.x, k.down.y));
        w->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(k.up.x, k.up.y));
        MSG msg;
        // Looked for before Pump, which would dispatch the message and lose it. The filter leaves
        // other messages queued, and PM_REMOVE keeps this one from being counted in the next case.
        bool posted = PeekMessage(&msg, align, kNotify, kNotify, PM_REMOVE);
        EXPECT_EQ(posted, k.posts) << k.what;
        if (posted)
        {
            // The 3 is the value Pop hands to PopMsgWnd.
            EXPECT_EQ(msg.wParam, 3u) << k.what;
        }
        uitest::Pump();
        EXPECT_EQ(Peer::All().empty(), k.closes) << k.what;
    }
}

TEST_F(MsgWndTest, RemoveAllDestroysEveryNotifier)
{
    // Handles are collected because the notifier objects cannot be asked once they are removed.
    std::vector<HWND> windows;
    for (int i = 0; i < 5; i++)
        windows.push_back(Pop()->m_hWnd);
    ASSERT_EQ(Peer::All().size(), 5u);
    CMsgWnd::RemoveAll();
    EXPECT_TRUE(Peer::All().empty());
    for (HWND h : windows)
        EXPECT_FALSE(IsWindow(h));
    CMsgWnd::RemoveAll(); // nothing left: nothing happens
}

TEST_F(MsgWndTest, TitleKeepsItsTextForNullAndEmpty)
{
    // A real title is set first, so that the two calls after it have something to lose.
    CMsgWnd::SetMsgTitle("交易客户端");
    CMsgWnd::SetMsgTitle("");
    CMsgWnd::SetMsgTitle(nullptr);
    EXPECT_STREQ(Peer::Title(), "交易客户端");
}

// The layer's PlaySound plays the resource of each type: its samples reach
// the wave output whole.
TEST_F(MsgWndTest, SoundOfEachTypeFromTheLibrarysWaves)
{
    // The waves are looked up in the module that holds CMsgWnd's code, which need not be the test
    // program.
    HINSTANCE module = ResModuleFromAddress(reinterpret_cast<const void*>(&CMsgWnd::PopMsgWnd));
    auto samples = [&](int id)
    {
        HRSRC r = FindResource(module, MAKEINTRESOURCE(id), "WAVE");
        EXPECT_NE(r, nullptr) << id;
        const BYTE* p = r ? (const BYTE*)LockResource(LoadResource(module, r)) : nullptr;
        WaveImage img;
        EXPECT_TRUE(p && ParseWave(p, SizeofResource(module, r), &img)) << id;
        return std::vector<uint8_t>(img.samples, img.samples + img.frames * img.format.blockAlign);
    };
    // Types 1 to 3 have a wave of their own; 0, 4 and -1 stand for values outside that range and
    // get the default.
    const int cases[][2] = {{0, IDR_WAVE_DEFAULT}, {4, IDR_WAVE_DEFAULT}, {-1, IDR_WAVE_DEFAULT},
                            {1, IDR_WAVE_TYPE1},   {2, IDR_WAVE_TYPE2},   {3, IDR_WAVE_TYPE3}};
    // The output keeps all sounds of the test, so the running count both says how many to wait for
    // and finds the newest at played - 1.
    size_t played = 0;
    for (auto& c : cases)
    {
        CMsgWnd::PlayAlertSound(c[0]);
        // Waiting for the end matters: the next sound could otherwise cut this one short, and its
        // samples would not match the resource.
        ASSERT_TRUE(WaitPlayed(output, ++played)) << c[0];
        std::vector<uint8_t> got = output.Sounds()[played - 1].bytes;
        EXPECT_FALSE(got.empty()) << c[0];
        EXPECT_EQ(got, samples(c[1])) << c[0];
    }
    Pop();
    EXPECT_TRUE(WaitPlayed(output, ++played)) << "each pop-up plays its sound";
}

// The flags the player gets; no wave output device, or a sound already
// being started, plays nothing.
TEST_F(MsgWndTest, SoundNeedsADeviceAndIsNeverStartedTwiceAtOnce)
{
    CMsgWnd::SetAlertSoundPlayer(RecordSound);
    CMsgWnd::PlayAlertSound(2);
    EXPECT_EQ(g_sound.calls, 1);
    EXPECT_EQ(g_sound.flags, (UINT)(SND_MEMORY | SND_NODEFAULT | SND_ASYNC));
    // The player gets the complete wave file with its header, in keeping with SND_MEMORY.
    EXPECT_EQ(std::memcmp(g_sound.wave.data(), "RIFF", 4), 0);

    output.SetDeviceCount(0);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    CMsgWnd::PlayAlertSound(2);
    Pop();
    EXPECT_EQ(g_sound.calls, 1) << "no wave output: nothing played";
    // Back to the real player, to show that without a device nothing reaches the output that way
    // either.
    CMsgWnd::SetAlertSoundPlayer(oldPlayer);
    CMsgWnd::PlayAlertSound(1);
    EXPECT_TRUE(output.Sounds().empty());

    output.SetDeviceCount(1);
    static int nested = 0;
    CMsgWnd::SetAlertSoundPlayer(
        [](const void* w, DWORD n, UINT f) -> BOOL
        {
            RecordSound(w, n, f);
            // Only the first call nests another. If that inner request were let through, the
            // recorder would count it and the total below would be 3.
            if (nested++ == 0)
                CMsgWnd::PlayAlertSound(3); // arrives while the first is being started
            return TRUE;
        });
    CMsgWnd::PlayAlertSound(1);
    EXPECT_EQ(g_sound.calls, 2);
    // The second request must play again; a guard left set by the nested call would keep the count
    // at 2.
    CMsgWnd::PlayAlertSound(1);
    EXPECT_EQ(g_sound.calls, 3) << "the counter is back to 0";
}
} // namespace

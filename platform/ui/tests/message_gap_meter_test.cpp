// The message hook (WH_GETMESSAGE) as GetMessage and PeekMessage call it,
// and the gap meter built on it: gaps between the messages taken on a test
// clock, peeks that leave the message not counted, the heartbeat that an
// idle thread takes, and nothing kept once stopped.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/MessageGapMeter.h"

namespace
{
DWORD g_now = 5000;
DWORD Ticks() { return g_now; }

struct Seen
{
    WPARAM removal;
    UINT message;
    WPARAM wParam;
};
std::vector<Seen> g_seen;
HHOOK g_hook = nullptr;

// Records what it sees and turns WM_USER + 7 into WM_USER + 8, as a hook
// may change the message before the caller gets it.
LRESULT CALLBACK Watch(int code, WPARAM wp, LPARAM lp)
{
    auto* m = (MSG*)lp;
    if (code == HC_ACTION && m && m->message >= WM_USER)
    {
        g_seen.push_back({wp, m->message, m->wParam});
        if (m->message == WM_USER + 7)
            m->message = WM_USER + 8;
    }
    return CallNextHookEx(g_hook, code, wp, lp);
}

class MessageHook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A window makes this the UI thread with its queue.
        m_wnd = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_wnd, nullptr);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            ;
        g_seen.clear();
    }
    void TearDown() override
    {
        CMessageGapMeter::Stop();
        if (g_hook)
            UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
        DestroyWindow(m_wnd);
        SetTickCountSource(nullptr);
    }
    HWND m_wnd = nullptr;
};

void Post(UINT message, WPARAM wp = 0) { PostThreadMessage(GetCurrentThreadId(), message, wp, 0); }
} // namespace

TEST_F(MessageHook, GetAndPeekPassEveryMessageTakenToTheHookFirst)
{
    g_hook = SetWindowsHookEx(WH_GETMESSAGE, &Watch, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    struct Case
    {
        const char* how;
        WPARAM removal;
    };
    const Case cases[] = {{"PeekMessage PM_NOREMOVE", PM_NOREMOVE},
                          {"PeekMessage PM_REMOVE", PM_REMOVE},
                          {"GetMessage", PM_REMOVE}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        g_seen.clear();
        Post(WM_USER + 7, i);
        MSG m{};
        if (i == 2)
            ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        else
            ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, cases[i].removal));
        ASSERT_EQ(g_seen.size(), 1u) << cases[i].how;
        EXPECT_EQ(g_seen[0].removal, cases[i].removal) << cases[i].how;
        EXPECT_EQ(g_seen[0].message, (UINT)WM_USER + 7) << cases[i].how;
        EXPECT_EQ(g_seen[0].wParam, i) << cases[i].how;
        EXPECT_EQ(m.message, (UINT)WM_USER + 8) << cases[i].how << ": the hook's change reaches the caller";
        if (cases[i].removal == PM_NOREMOVE)
        {
            // Peeked, not taken: the queue still holds it as posted.
            ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
            EXPECT_EQ(g_seen.size(), 2u);
        }
    }
    // Nothing taken, nothing seen; an unhooked hook sees no more.
    g_seen.clear();
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    g_hook = nullptr;
    Post(WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(MessageHook, TheMeterKeepsTheGapsBetweenMessagesTaken)
{
    SetTickCountSource(&Ticks);
    ASSERT_TRUE(CMessageGapMeter::Start(1000));
    EXPECT_TRUE(CMessageGapMeter::IsRunning());
    MSG m;
    // Messages taken 3 ms, then 80 ms (a long handler), then 0 ms apart; a
    // peek that leaves its message counts for nothing.
    const DWORD after[] = {0, 3, 80, 0};
    for (DWORD ms : after)
    {
        g_now += ms;
        Post(WM_USER + 1);
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    }
    EXPECT_EQ(CMessageGapMeter::Take(), (std::vector<LONGLONG>{3000, 80000, 0}));
    EXPECT_TRUE(CMessageGapMeter::Take().empty()) << "taken gaps are forgotten";

    // An idle thread takes the heartbeat when it is due, so the gap is the
    // heartbeat's period, not the time until the next real message.
    ASSERT_TRUE(CMessageGapMeter::Start(1000));
    Post(WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    g_now += 999;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    g_now += 1;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    DispatchMessage(&m);
    EXPECT_EQ(CMessageGapMeter::Take(), (std::vector<LONGLONG>{1000000}));

    // Started again: no gap reaches back to the messages before.
    g_now += 50;
    ASSERT_TRUE(CMessageGapMeter::Start(1000));
    Post(WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    g_now += 7;
    Post(WM_USER + 1);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(CMessageGapMeter::Take(), (std::vector<LONGLONG>{7000}));

    // Stopped: no hook, no heartbeat, no gaps.
    CMessageGapMeter::Stop();
    EXPECT_FALSE(CMessageGapMeter::IsRunning());
    g_now += 5000;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "the heartbeat is gone";
    Post(WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(CMessageGapMeter::Take().empty());
    EXPECT_EQ(CMessageGapMeter::Dropped(), 0u);
}

// The high-resolution counter: its frequency, that it follows the monotonic
// clock, the test clock, and refuses a null pointer.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/Win32.h"

namespace
{
DWORD g_fakeTicks = 0;
DWORD FakeTicks() { return g_fakeTicks; }
} // namespace

TEST(PerformanceCounter, RunsAtItsFrequencyWithTheMonotonicClock)
{
    LARGE_INTEGER f{}, a{}, b{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 10000000);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ULONGLONG t0 = GetTickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    ULONGLONG t1 = GetTickCount64();
    // Milliseconds as the program reckons them: counter x 1000 / frequency.
    LONGLONG ms = (b.QuadPart - a.QuadPart) * 1000 / f.QuadPart;
    EXPECT_GE(ms, 29);
    EXPECT_LE(ms, (LONGLONG)(t1 - t0) + 2);
    // The union's halves are the two 32-bit parts of the count.
    EXPECT_EQ(((LONGLONG)b.HighPart << 32) | b.LowPart, b.QuadPart);
    EXPECT_EQ(b.u.LowPart, b.LowPart);
}

TEST(PerformanceCounter, FollowsATestClockAndRefusesNull)
{
    g_fakeTicks = 5000;
    SetTickCountSource(&FakeTicks);
    LARGE_INTEGER a{}, b{}, f{};
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    g_fakeTicks += 1234;
    QueryPerformanceCounter(&b);
    SetTickCountSource(nullptr);
    EXPECT_EQ((b.QuadPart - a.QuadPart) * 1000 / f.QuadPart, 1234);
    EXPECT_EQ(a.QuadPart, 5000LL * 10000);

    SetLastError(0);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_EQ(GetLastError(), 998u);
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

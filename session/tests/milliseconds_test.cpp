// The program's millisecond clock: it follows the platform's high-resolution
// counter (which follows a replaced tick source, so tests move both clocks
// together), wraps like a 32-bit tick count, never runs backwards, and a
// replaced source of its own wins.
#include <gtest/gtest.h>

#include "platform/core/Sync.h"
#include "session/Milliseconds.h"

namespace
{
DWORD g_ticks = 0;
DWORD Ticks()
{
    return g_ticks;
}
LONG Fixed()
{
    return 4242;
}
} // namespace

TEST(Milliseconds, FollowsTheCounterAndWrapsLikeTicks)
{
    SetTickCountSource(&Ticks);
    struct Case
    {
        DWORD ticks;
        LONG ms;
    } cases[] = {{0, 0}, {1234, 1234}, {0x7FFFFFFFu, 0x7FFFFFFF}, {0xFFFFFFF0u, -16}};
    for (const Case& c : cases)
    {
        g_ticks = c.ticks;
        EXPECT_EQ(GetMilliseconds(), c.ms) << c.ticks;
    }
    SetMillisecondSource(&Fixed);
    EXPECT_EQ(GetMilliseconds(), 4242);
    SetMillisecondSource(nullptr);
    g_ticks = 99;
    EXPECT_EQ(GetMilliseconds(), 99);
    SetTickCountSource(nullptr);

    LONG last = GetMilliseconds();
    for (int i = 0; i < 1000; ++i)
    {
        LONG now = GetMilliseconds();
        EXPECT_GE(now - last, 0);
        last = now;
    }
}

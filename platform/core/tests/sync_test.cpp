/*
 * Exercises the Win32 locks, events, semaphores and waits, along with interlocked arithmetic,
 * thread ids and the tick clock. Many checks wait with a timeout of 0, which polls an object
 * without blocking. A successful wait also uses up the signal of an auto-reset event or one count
 * of a semaphore, so the order of the checks matters.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/Win32.h"

TEST(Sync, CriticalSectionIsRecursive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    bool otherGot = true;
    // Tried from a second thread because the owner would simply get in again. otherGot starts as
    // true, so only a real refusal passes.
    std::thread t([&] { otherGot = TryEnterCriticalSection(&cs); });
    t.join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Sync, ManualAndAutoResetEvents)
{
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE autoEv = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
    // Created signalled: the first wait takes the signal and resets the event, so the second one
    // times out.
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(autoEv);
}

TEST(Sync, WaitWakesWhenSignalledFromAnotherThread)
{
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread t([&] {
        Sleep(20);
        SetEvent(ev);
    });
    // 5000 ms is only a ceiling; the wait should end after about 20 ms.
    EXPECT_EQ(WaitForSingleObject(ev, 5000), WAIT_OBJECT_0);
    t.join();
    CloseHandle(ev);
}

TEST(Sync, SemaphoreRespectsMaximum)
{
    HANDLE s = CreateSemaphore(nullptr, 0, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG prev = -1;
    // The count goes from 0 to the maximum of 1 and prev receives the old 0. The second release
    // would make it 2, so it fails and leaves the count at 1, enough for exactly one wait.
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
    EXPECT_EQ(prev, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST(Sync, WaitAllTakesEverythingOrNothing)
{
    HANDLE a = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    // a was not consumed by the failed wait-all
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    SetEvent(a);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    // The successful wait-all reset both events, so even a wait for either one finds nothing.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Sync, InterlockedAndThreadIds)
{
    volatile LONG v = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            // 4 threads of 10000 steps make 40000; a lost update would leave less.
            for (int k = 0; k < 10000; ++k)
                InterlockedIncrement(&v);
        });
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(v, 40000);
    // Returns the old value whether or not it swaps; here 40000 matches the comparand, so 5 is
    // stored.
    EXPECT_EQ(InterlockedCompareExchange(&v, 5, 40000), 40000);
    EXPECT_EQ(v, 5);
    DWORD other = 0;
    std::thread t([&] { other = GetCurrentThreadId(); });
    t.join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, GetCurrentThreadId());
}

static DWORD FixedTicks() { return 1234; }

TEST(Sync, TickSourceCanBeReplaced)
{
    SetTickCountSource(&FixedTicks);
    EXPECT_EQ(GetTickCount(), 1234u);
    // Null brings the real clock back; otherwise the ticks would stay at 1234.
    SetTickCountSource(nullptr);
    DWORD a = GetTickCount();
    Sleep(5);
    // Asks for 4 after a sleep of 5, since whole-millisecond ticks can round one away. The
    // unsigned difference also holds if the counter wraps.
    EXPECT_GE(GetTickCount() - a, 4u);
}

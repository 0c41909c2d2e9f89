// Waits on kernel objects: a change of one object reaches the threads that
// wait on it (each object keeps its own waiters), a wait on several objects
// wakes on any of them, an auto-reset signal wakes one waiter, the same
// object twice in one wait, a time-out among changes of other objects, and
// state changed outside the layer's calls woken through NotifyAll.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/core/Win32.h"

namespace
{
bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 2)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// An object whose state lives outside the layer, as a message queue's.
class OutsideState : public CKernelObject
{
public:
    bool TryAcquire() override { return ready.load(); }
    std::atomic<bool> ready{false};
};
} // namespace

// Four threads wait, each on an object of its own; the objects are signalled
// one at a time, last first. Each signal ends exactly its own waiter's wait.
TEST(ObjectWaits, EachObjectWakesTheThreadsWaitingOnIt)
{
    struct Kind
    {
        const char* name;
        std::function<HANDLE()> make;
        std::function<void(HANDLE)> signal;
    } kinds[] = {
        {"manual event", [] { return CreateEvent(nullptr, TRUE, FALSE, nullptr); },
         [](HANDLE h) { SetEvent(h); }},
        {"auto-reset event", [] { return CreateEvent(nullptr, FALSE, FALSE, nullptr); },
         [](HANDLE h) { SetEvent(h); }},
        {"semaphore", [] { return CreateSemaphore(nullptr, 0, 4, nullptr); },
         [](HANDLE h) { ReleaseSemaphore(h, 1, nullptr); }},
    };
    for (const Kind& kind : kinds)
    {
        const int n = 4;
        std::vector<HANDLE> objects;
        for (int i = 0; i < n; ++i)
            objects.push_back(kind.make());
        std::atomic<int> done[n];
        std::vector<DWORD> results(n, 99);
        std::vector<std::thread> waiters;
        for (int i = 0; i < n; ++i)
        {
            done[i] = 0;
            waiters.emplace_back(
                [&, i]
                {
                    results[i] = WaitForSingleObject(objects[i], 10000);
                    done[i] = 1;
                });
        }
        for (int k = n - 1; k >= 0; --k)
        {
            kind.signal(objects[k]);
            waiters[k].join();
            EXPECT_EQ(results[k], WAIT_OBJECT_0) << kind.name << " " << k;
            for (int i = 0; i < k; ++i)
                EXPECT_EQ(done[i].load(), 0) << kind.name << ": " << i << " woke with " << k;
        }
        for (HANDLE h : objects)
            CloseHandle(h);
    }
}

TEST(ObjectWaits, AnyOfSeveralAndOneWaiterPerAutoResetSignal)
{
    HANDLE events[3];
    for (HANDLE& e : events)
        e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD any = 99;
    std::thread t([&] { any = WaitForMultipleObjects(3, events, FALSE, 10000); });
    SetEvent(events[2]);
    t.join();
    EXPECT_EQ(any, WAIT_OBJECT_0 + 2);

    // Two waiters on one auto-reset event: each signal lets one through.
    HANDLE autoEv = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> through{0};
    auto wait = [&]
    {
        if (WaitForSingleObject(autoEv, 10000) == WAIT_OBJECT_0)
            ++through;
    };
    std::thread a(wait), b(wait);
    SetEvent(autoEv);
    EXPECT_TRUE(WaitUntil([&] { return through.load() == 1; }));
    // The signal was taken: the other waiter is still waiting.
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    EXPECT_EQ(through.load(), 1);
    SetEvent(autoEv);
    a.join();
    b.join();
    EXPECT_EQ(through.load(), 2);
    CloseHandle(autoEv);
    for (HANDLE e : events)
        CloseHandle(e);
}

// The same object twice in one wait, and a wait that times out while other
// objects keep changing: both leave every object's waiters in order, so
// later waits on the same objects still wake.
TEST(ObjectWaits, TwiceInOneWaitAndTimeOutsLeaveTheObjectsUsable)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE other = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE twice[2] = {ev, ev};
    DWORD r = 99;
    std::thread t([&] { r = WaitForMultipleObjects(2, twice, FALSE, 10000); });
    SetEvent(ev);
    t.join();
    EXPECT_EQ(r, WAIT_OBJECT_0);

    std::atomic<bool> stop{false};
    std::thread churn(
        [&]
        {
            while (!stop)
            {
                SetEvent(other);
                ResetEvent(other);
            }
        });
    EXPECT_EQ(WaitForSingleObject(ev, 50), WAIT_TIMEOUT);
    stop = true;
    churn.join();

    for (int round = 0; round < 3; ++round)
    {
        std::thread w([&] { r = WaitForSingleObject(ev, 10000); });
        SetEvent(ev);
        w.join();
        EXPECT_EQ(r, WAIT_OBJECT_0) << round;
    }
    CloseHandle(other);
    CloseHandle(ev);
}

// State the layer does not change itself wakes its waiters through
// NotifyAll.
TEST(ObjectWaits, OutsideStateWakesThroughNotifyAll)
{
    OutsideState state;
    HANDLE h = static_cast<CKernelObject*>(&state);
    DWORD r = 99;
    std::thread t([&] { r = WaitForSingleObject(h, 10000); });
    state.ready = true;
    CKernelObject::NotifyAll();
    t.join();
    EXPECT_EQ(r, WAIT_OBJECT_0);
}

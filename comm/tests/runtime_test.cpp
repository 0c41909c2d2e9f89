/*
 * Exercises the thread, event, lock, exception, diagnostics and worker-pool classes directly, with
 * no server or link behind them. The thread tests share one body that sets an event once it runs
 * and then polls two flags, so a test first waits for that event and then checks, stops or
 * restarts the thread. The diagnostics tests touch state of the whole process: the report callback
 * is put back to null after use, and the request counter must be untouched when its test begins.
 * The worker pool has no workers here, so the test takes the queued completion itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "comm/Diagnostics.h"
#include "comm/IOCompletionPort.h"
#include "comm/PooledObject.h"
#include "comm/QoEvent.h"
#include "comm/QoException.h"
#include "comm/QoThread.h"
#include "comm/SyncLock.h"
#include "comm/SystemErrorText.h"
#include "platform/core/Sync.h"
#include "platform/core/SystemError.h"

using namespace OrloComm;

namespace
{
// A body that runs until asked to stop, or until released when it is told
// to return by itself.
class TestThread : public CQoThread
{
public:
    // Counts entries into the body and is not cleared by a restart. It is atomic because the
    // worker writes it while the test thread may read.
    std::atomic<int> runs{0};
    std::atomic<bool> returnNow{false};
    // Nothing here resets this event, so it tells of the first run only; after a restart it is
    // still signalled from before.
    CQoEvent started;

protected:
    int ThreadMain() override
    {
        ++runs;
        started.Set();
        // Either flag ends the loop: a stop request from outside, or returnNow for a body that
        // ends by itself. The short sleep keeps the polling from using up a processor.
        while (!IsStopRequested() && !returnNow.load())
            Sleep(1);
        return 7;
    }
};

void ExpectThrowsText(const std::function<void()>& f, const char* where, const char* message)
{
    try
    {
        f();
        // ADD_FAILURE records the failure without throwing, so the handler below is not entered.
        // Exceptions of other types pass through to the test framework.
        ADD_FAILURE() << "no exception from " << where;
    }
    catch (const CQoException& e)
    {
        EXPECT_EQ(e.GetWhere(), where);
        EXPECT_EQ(e.GetMessageText(), message);
    }
}
} // namespace

TEST(QoThread, StartTwiceWhileRunningThrows)
{
    TestThread t;
    t.Start();
    // Without this wait the checks below would depend on how soon the new thread gets to run.
    ASSERT_TRUE(t.started.Wait(5000));
    EXPECT_TRUE(t.IsRunning());
    ExpectThrowsText([&] { t.Start(); }, "CQoThread::Start()",
                     "Thread already running - you can only call Start() once!");
    // A zero timeout only polls. False shows that the refused Start() left the first thread
    // running.
    EXPECT_FALSE(t.Wait(0));
    // Stop(true) must return only after the body has ended, because the next line checks the state
    // without another wait.
    t.Stop(true);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.Wait(0));
}

TEST(QoThread, RestartsAfterTheBodyReturned)
{
    TestThread t;
    // Set before Start(), so the body leaves its loop at the first check and no stop request is
    // involved.
    t.returnNow = true;
    t.Start();
    ASSERT_TRUE(t.Wait(5000));
    EXPECT_FALSE(t.IsRunning()); // forgets the ended thread
    t.Start();
    ASSERT_TRUE(t.Wait(5000));
    EXPECT_EQ(t.runs.load(), 2);
}

TEST(QoThread, NeverStartedAndStoppedObjects)
{
    TestThread never;
    EXPECT_TRUE(never.Wait(0));
    EXPECT_FALSE(never.IsRunning());
    EXPECT_TRUE(never.IsStopRequested()); // the flag is set at construction
    never.Stop(true);                     // returns at once

    TestThread t;
    t.Start();
    ASSERT_TRUE(t.started.Wait(5000));
    t.Stop(true);
    t.Stop(true); // flag set, handle forgotten: returns at once
    EXPECT_FALSE(t.IsRunning());
}

TEST(QoThread, TerminateReportsFailureAndKeepsTheThread)
{
    TestThread t;
    t.Start();
    ASSERT_TRUE(t.started.Wait(5000));
    // Terminate() answers false and the body runs on, so the test still has to end the thread with
    // Stop(true).
    EXPECT_FALSE(t.Terminate(1));
    EXPECT_TRUE(t.IsRunning());
    t.Stop(true);
}

TEST(QoThread, ThreadEntryOfNullIsZero)
{
    EXPECT_EQ(CQoThread::ThreadEntry(nullptr), 0u);
}

TEST(QoEvent, ManualResetStaysSignalledUntilReset)
{
    CQoEvent e;
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    // Repeated waits tell the two kinds of event apart: one that reset itself would fail on the
    // second pass.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(e.Wait(0));
    e.ResetSignal();
    EXPECT_FALSE(e.Wait(10));
    EXPECT_NE(e.GetHandle(), nullptr);
}

TEST(QoEvent, WaitWakesWhenSetFromAnotherThread)
{
    CQoEvent e;
    std::thread t(
        [&]
        {
            // The delay lets the main thread reach Wait() first. If Set() comes earlier all the
            // same, the signal stays and Wait() returns at once.
            Sleep(20);
            e.Set();
        });
    e.Wait();
    t.join();
}

TEST(SyncLock, ScopeLeavesOnExceptionAndLockIsRecursive)
{
    CSyncLock lock;
    try
    {
        CSyncLock::Scope outer(lock);
        // Both scopes are unwound by the throw, inner first, so two entries are matched by two
        // leaves before the handler runs.
        CSyncLock::Scope inner(lock); // the owner enters again
        throw CQoException("a", "b");
    }
    catch (const CQoException&)
    {
    }
    // A plain bool is enough, since join() orders the write before the read.
    bool other = false;
    std::thread t(
        [&]
        {
            CSyncLock::Scope s(lock); // would hang if the lock was still held
            other = true;
        });
    t.join();
    EXPECT_TRUE(other);
    lock.Enter();
    EXPECT_EQ(lock.Leave(), 0);
}

TEST(Exceptions, CopiesCarryAllTexts)
{
    CWin32Exception e("CQoEvent::Set()", 6);
    CWin32Exception copy = e;
    EXPECT_EQ(copy.GetWhere(), "CQoEvent::Set()");
    EXPECT_EQ(copy.GetError(), 6u);
    EXPECT_EQ(copy.GetMessageText(), GetSystemErrorText(6));
    EXPECT_FALSE(copy.GetMessageText().empty());
    CQoException& base = copy;
    EXPECT_EQ(base.GetMessageText(), e.GetMessageText());
}

TEST(Exceptions, SystemTextFallsBackToTheLookupsOwnError)
{
    // 0x20000001 has no text: the text of the lookup's own error comes.
    std::string none = GetSystemErrorText(0x20000001);
    EXPECT_EQ(none, GetSystemErrorText(ERROR_MR_MID_NOT_FOUND));
    EXPECT_FALSE(none.empty());
    EXPECT_EQ(none.substr(none.size() - 2), "\r\n");
    // When the second lookup fails as well, the text is empty.
    auto failing = [](DWORD, std::string&)
    {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return false;
    };
    EXPECT_EQ(GetSystemErrorText(2, failing), "");
}

TEST(Diagnostics, HooksAreOffAndCounterCounts)
{
    EXPECT_EQ(ReportError("m", 1, "s1", "s2"), 0);
    EXPECT_FALSE(IsReportSuppressed());
    EXPECT_TRUE(TraceLog("SendReq", "id=1", "x", -1));
    EXPECT_EQ(GetErrorTextTable(), nullptr);
    std::string text = "old";
    LookupErrorText(nullptr, text, -2011);
    EXPECT_EQ(text, "");

    // The callback lambda captures nothing, so what it sees has to leave through static variables.
    static std::vector<std::string> seen;
    static LONG kind = 0;
    SetReportCallback(
        [](const QO_REPORT* r) -> BYTE
        {
            kind = r->kind;
            // The texts are copied, so the checks below do not depend on how long the report
            // lives.
            seen = *r->texts;
            return 1;
        });
    EXPECT_NE(ReportError("message", 2, "one", "two"), 0);
    SetReportCallback(nullptr);
    EXPECT_EQ(kind, 390);
    // The message and the number, as text, come first; the two further texts follow in reverse
    // order, so "one", "two" arrives as "two", "one".
    EXPECT_EQ(seen, (std::vector<std::string>{"message", "2", "two", "one"}));
}

// The first call in the process answers 1; many threads at once never get
// the same number twice.
TEST(Diagnostics, NextRequestIdIsProcessWideAndAtomic)
{
    // Holds only while nothing earlier in the process has drawn an id; a test that does so before
    // this one shifts all the numbers below.
    EXPECT_EQ(NextRequestId(), 1);
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread appends only to its own element, so no lock
    // is needed.
    std::vector<std::vector<LONG>> got(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&got, t]
            {
                for (int i = 0; i < 1000; ++i)
                    got[t].push_back(NextRequestId());
            });
    for (auto& t : threads)
        t.join();
    std::set<LONG> all;
    for (auto& v : got)
        all.insert(v.begin(), v.end());
    // A set drops duplicates, so 4 x 1000 draws leave 4000 entries only if no id came twice. With
    // 2 as the smallest and 4001 as the largest, there is no gap either.
    EXPECT_EQ(all.size(), 4000u);
    EXPECT_EQ(*all.begin(), 2);
    EXPECT_EQ(*all.rbegin(), 4001);
}

namespace
{
class Request : public CPooledObject
{
public:
    Request() : CPooledObject(nullptr) {}
    void Reset() override {}
};
} // namespace

// The dormant worker pool only queues: a null key posts nothing; a
// dispatched buffer carries one more reference on it and on the request.
TEST(IOWorkerPool, PostsAndDispatchesWithoutWorkers)
{
    CIOWorkerPool pool;
    EXPECT_EQ(pool.Post(nullptr, 1, nullptr), 0);
    EXPECT_EQ(pool.GetPort().GetQueuedCount(), 0u);
    CIOBuffer::Allocator allocator(16, 0);
    CIOBuffer* buffer = allocator.Allocate();
    Request request;
    EXPECT_TRUE(pool.DispatchBuffer(&request, buffer));
    EXPECT_EQ(request.GetRefCount(), 2);
    EXPECT_EQ(buffer->GetRefCount(), 2);
    CIOCompletionPort::Completion c{};
    // The test does a worker's part here and takes the completion from the port by hand.
    ASSERT_TRUE(pool.GetPort().TakeStatus(c));
    EXPECT_EQ(c.key, &request);
    // The count is 1 although nothing was written into the buffer.
    EXPECT_EQ(c.bytes, 1u);
    EXPECT_EQ(c.overlapped, buffer->GetOverlapped());
    pool.Shutdown(); // no workers: returns at once
    // One release is for the reference added by the dispatch, the other for the one from
    // Allocate(). Only after both does the allocator count the buffer as returned.
    buffer->Release();
    buffer->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

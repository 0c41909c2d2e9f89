// The re-entrant reader/writer lock: its admission and hand-over rules as
// deterministic scenarios (threads coordinated on the lock's own waiting
// counts and on flags, never on sleeps), and a bounded stress run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "records/MemRecord.h"
#include "records/RWLockInheritable.h"

namespace
{
class TestLock : public CRWLockInheritable
{
public:
    using CRWLockInheritable::GetOwner;
    using CRWLockInheritable::GetState;
    using CRWLockInheritable::GetWaitingReaders;
    using CRWLockInheritable::GetWaitingWriters;
};

// Waits until cond holds; a bound only so that a broken lock fails the test
// instead of hanging it.
bool Eventually(const std::function<bool()>& cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A thread that takes the lock in one kind, reports that it holds it, and
// gives it back when told to.
class Holder
{
public:
    Holder(TestLock& lock, bool exclusive) : m_lock(lock), m_exclusive(exclusive)
    {
        m_thread = std::thread(
            [this]
            {
                if (m_exclusive)
                    m_lock.acquireLockExclusive();
                else
                    m_lock.acquireLockShared();
                m_holds = true;
                while (!m_release)
                    std::this_thread::yield();
                m_holds = false;
                if (m_exclusive)
                    m_lock.releaseLockExclusive();
                else
                    m_lock.releaseLockShared();
                m_done = true;
            });
    }
    ~Holder()
    {
        m_release = true;
        m_thread.join();
    }
    bool Holds() const { return m_holds; }
    bool Done() const { return m_done; }
    void Release() { m_release = true; }

private:
    TestLock& m_lock;
    bool m_exclusive;
    std::atomic<bool> m_holds{false}, m_release{false}, m_done{false};
    std::thread m_thread;
};

TEST(RWLock, OwnerNestsBothKindsAndOthersWaitThroughout)
{
    TestLock lock;
    lock.acquireLockExclusive();
    lock.acquireLockExclusive();
    lock.acquireLockShared();
    lock.acquireLockExclusive();
    lock.acquireLockShared();
    EXPECT_EQ(lock.GetState(), 0x00030002u);
    Holder writer(lock, true);
    Holder reader(lock, false);
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingWriters() == 1; }));
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingReaders() == 1; }));
    lock.releaseLockShared();
    lock.releaseLockExclusive();
    lock.releaseLockExclusive();
    lock.releaseLockShared();
    EXPECT_EQ(lock.GetState(), 0x00010000u);
    EXPECT_FALSE(writer.Holds());
    EXPECT_FALSE(reader.Holds());
    lock.releaseLockExclusive(); // the fifth release frees the lock
    EXPECT_NE(lock.GetOwner(), GetCurrentThreadId());
    // Nothing is held and a writer waits: the writer goes first; the reader
    // follows when the writer lets go.
    ASSERT_TRUE(Eventually([&] { return writer.Holds(); }));
    EXPECT_FALSE(reader.Holds());
    writer.Release();
    ASSERT_TRUE(Eventually([&] { return reader.Holds(); }));
    reader.Release();
    ASSERT_TRUE(Eventually([&] { return reader.Done() && lock.GetState() == 0; }));
}

TEST(RWLock, ReaderJoinsAnExistingSharedHoldPastAWaitingWriter)
{
    TestLock lock;
    Holder a(lock, false);
    ASSERT_TRUE(Eventually([&] { return a.Holds(); }));
    Holder b(lock, true);
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingWriters() == 1; }));
    Holder c(lock, false);
    ASSERT_TRUE(Eventually([&] { return c.Holds(); })); // at once: a shared hold exists
    a.Release();
    ASSERT_TRUE(Eventually([&] { return a.Done(); }));
    EXPECT_FALSE(b.Holds()); // c still holds
    c.Release();
    ASSERT_TRUE(Eventually([&] { return b.Holds(); }));
}

TEST(RWLock, NewReaderDefersToAWaitingWriterWhenNoSharedHoldExists)
{
    TestLock lock;
    Holder a(lock, true);
    ASSERT_TRUE(Eventually([&] { return a.Holds(); }));
    Holder b(lock, true);
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingWriters() == 1; }));
    a.Release(); // hands over to the writer
    ASSERT_TRUE(Eventually([&] { return b.Holds(); }));
    // B holds; a reader arriving now waits until B is done.
    Holder r1(lock, false);
    Holder r2(lock, false);
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingReaders() == 2; }));
    EXPECT_FALSE(r1.Holds());
    b.Release(); // B's release lets all waiting readers in
    ASSERT_TRUE(Eventually([&] { return r1.Holds() && r2.Holds(); }));
}

TEST(RWLock, WriterWaitingWithNoHoldKeepsNewReadersOut)
{
    // The moment between a writer's hand-over and its waking: the state is
    // free, a writer waits, so a new reader must not slip in first.
    TestLock lock;
    lock.acquireLockExclusive();
    Holder w(lock, true);
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingWriters() == 1; }));
    Holder r(lock, false);
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingReaders() == 1; }));
    lock.releaseLockExclusive();
    ASSERT_TRUE(Eventually([&] { return w.Holds(); }));
    EXPECT_FALSE(r.Holds());
    w.Release();
    ASSERT_TRUE(Eventually([&] { return r.Holds(); }));
}

TEST(RWLock, OwnerKeepingASharedHoldLetsReadersInButNotWriters)
{
    TestLock lock;
    lock.acquireLockExclusive();
    lock.acquireLockShared();
    Holder r(lock, false);
    Holder w(lock, true);
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingReaders() == 1; }));
    ASSERT_TRUE(Eventually([&] { return lock.GetWaitingWriters() == 1; }));
    lock.releaseLockExclusive(); // still one shared hold of ours
    EXPECT_EQ(lock.GetOwner(), 0u);
    ASSERT_TRUE(Eventually([&] { return r.Holds(); }));
    EXPECT_FALSE(w.Holds());
    lock.releaseLockShared(); // an ordinary shared hold now
    EXPECT_FALSE(w.Holds());  // r still holds
    EXPECT_EQ(lock.GetWaitingWriters(), 1);
    r.Release();
    ASSERT_TRUE(Eventually([&] { return w.Holds(); }));
}

TEST(RWLock, BoundedStressKeepsWritersAlone)
{
    TestLock lock;
    std::atomic<int> writers{0}, readers{0};
    std::atomic<bool> broken{false};
    long long a = 0, b = 0; // changed only under the exclusive lock
    const int kIterations = 4000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    lock.acquireLockExclusive();
                    if (writers.fetch_add(1) != 0 || readers.load() != 0)
                        broken = true;
                    lock.acquireLockShared(); // the owner reads its own data
                    lock.acquireLockExclusive();
                    ++a;
                    ++b;
                    lock.releaseLockExclusive();
                    lock.releaseLockShared();
                    writers.fetch_sub(1);
                    lock.releaseLockExclusive();
                }
            });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    lock.acquireLockShared();
                    readers.fetch_add(1);
                    if (writers.load() != 0 || a != b)
                        broken = true;
                    readers.fetch_sub(1);
                    lock.releaseLockShared();
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(a, 3LL * kIterations);
    EXPECT_EQ(lock.GetState(), 0u);
    EXPECT_EQ(lock.GetOwner(), 0u);
}

TEST(RWLock, RecordSetFilledOnOneThreadAndReadOnAnother)
{
    CMemRecord r;
    r.Create("N[N],M[N]");
    std::atomic<bool> stop{false};
    std::atomic<bool> broken{false};
    std::thread reader(
        [&]
        {
            while (!stop)
            {
                r.acquireLockShared();
                for (int i = 0; i < r.GetCount(); ++i)
                    if (r.GetLong(0, i) != r.GetLong(1, i))
                        broken = true;
                r.releaseLockShared();
            }
        });
    for (int round = 0; round < 50; ++round)
    {
        r.acquireLockExclusive();
        r.Zap();
        for (int i = 0; i < 200; ++i)
        {
            r.Append();
            r.Set(0, (LONG)i);
            r.Set(1, (LONG)i);
        }
        r.Sort(0, false);
        r.releaseLockExclusive();
    }
    stop = true;
    reader.join();
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(r.GetCount(), 200);
}
} // namespace

/*
 * Exercises an intrusive linked list and a pool of reference-counted buffers. Allocate hands out a
 * buffer with one reference, AddRef adds more, and the Release that brings the count to zero
 * returns it to its allocator. The allocator then keeps the buffer on a free list or destroys it,
 * depending on its limit. Several tests watch these steps through an allocator subclass with
 * counting hooks, and the last one runs the cycle across threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/IOBuffer.h"

using namespace OrloComm;

namespace
{
// The link is embedded in the object, so the list needs no nodes of its own. Because value comes
// first, link sits at a nonzero offset, which makes the conversion from link back to item a real
// test.
struct Item
{
    int value;
    CLinkList::Link link;
};

// An allocator that counts its hooks.
class CountingAllocator : public CIOBuffer::Allocator
{
public:
    CountingAllocator(int capacity, int maxFree) : Allocator(capacity, maxFree) {}
    // FreeAll has to run here, while the object is still a CountingAllocator. Once the base
    // destructor is running, virtual calls no longer reach the hooks of this class.
    ~CountingAllocator() override { FreeAll(); }
    int created = 0, allocated = 0, released = 0, destroyed = 0;

protected:
    void AfterCreate() override { ++created; }
    void AfterAllocate() override { ++allocated; }
    void BeforeRelease() override { ++released; }
    void AfterDestroy() override { ++destroyed; }
};
} // namespace

TEST(LinkList, RemoveHeadMiddleAndUnlinkOfFreeNode)
{
    Item a{1, {}}, b{2, {}}, c{3, {}};
    CLinkList list;
    list.PushFront(&c.link);
    list.PushFront(&b.link);
    list.PushFront(&a.link); // a b c
    EXPECT_EQ(list.GetCount(), 3);

    // Remove returns the number of nodes left, here 3 - 1 = 2, and clears the removed node's owner
    // and neighbours.
    EXPECT_EQ(list.Remove(&b.link), 2); // middle: a c joined
    EXPECT_EQ(a.link.GetNext(), &c.link);
    EXPECT_EQ(c.link.GetPrev(), &a.link);
    EXPECT_EQ(b.link.GetOwner(), nullptr);
    EXPECT_EQ(b.link.GetNext(), nullptr);

    b.link.Unlink(); // in no list: nothing happens
    EXPECT_EQ(list.GetCount(), 2);

    EXPECT_EQ(list.Remove(&a.link), 1); // head: its successor becomes head
    EXPECT_EQ(list.GetHead(), &c.link);
    EXPECT_EQ(c.link.GetPrev(), nullptr);

    const std::ptrdiff_t offset = reinterpret_cast<char*>(&c.link) - reinterpret_cast<char*>(&c);
    EXPECT_EQ(CLinkList::ObjectOf<Item>(list.PopFront(), offset)->value, 3);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.PopFront(), nullptr);
}

TEST(LinkList, NodeLeavesItsListWhenDestroyed)
{
    // Locals are destroyed in reverse order, so keep, still linked at the end, leaves a list that
    // still exists.
    CLinkList list;
    Item keep{1, {}};
    list.PushFront(&keep.link);
    {
        Item gone{2, {}};
        list.PushFront(&gone.link);
        EXPECT_EQ(list.GetCount(), 2);
    }
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead(), &keep.link);
    EXPECT_EQ(keep.link.GetPrev(), nullptr);
}

TEST(IOBuffer, AddDataUpToCapacityThenThrowsAndKeepsUsed)
{
    CIOBuffer::Allocator allocator(16, 0);
    CIOBuffer* b = allocator.Allocate();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetCapacity(), 16);
    EXPECT_EQ(b->GetUsedLength(), 0u);
    const char bytes[17] = "0123456789abcdef";
    b->AddData(bytes, 10);
    b->AddData(bytes, (DWORD)6); // exactly capacity - used
    EXPECT_EQ(b->GetUsedLength(), 16u);
    try
    {
        b->AddData(bytes, 1);
        FAIL() << "no exception";
    }
    catch (const CQoException& e)
    {
        EXPECT_EQ(e.GetWhere(), "CIOBuffer::AddData");
        EXPECT_EQ(e.GetMessageText(), "Not enough space in buffer");
    }
    EXPECT_EQ(b->GetUsedLength(), 16u);
    // Both calls copied from the start of bytes, so the ten digits are followed by 012345. The
    // comparison stops after 16 characters of the literal.
    EXPECT_EQ(memcmp(b->GetData(), "01234567890123456", 16), 0);
    EXPECT_THROW(b->AddData(bytes, -1), CQoException);
    EXPECT_EQ(b->AddUsed(0), 0u);
    b->Release();
}

TEST(IOBuffer, MaxFreeBoundsTheFreeListAndReuseIsMostRecentFirst)
{
    CountingAllocator allocator(64, 2);
    CIOBuffer* b[3];
    for (auto*& p : b)
        p = allocator.Allocate();
    EXPECT_EQ(allocator.created, 3);
    EXPECT_EQ(allocator.GetInUseCount(), 3);
    b[0]->AddData("xyz", 3);
    for (auto* p : b)
        EXPECT_EQ(p->Release(), 0);
    // The buffers are released in the order b[0], b[1], b[2] with a limit of 2: the first two are
    // kept, and the third finds the free list full. BeforeRelease runs for all three.
    EXPECT_EQ(allocator.GetFreeCount(), 2);
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    EXPECT_EQ(allocator.destroyed, 1); // the third release
    EXPECT_EQ(allocator.released, 3);

    CIOBuffer* again = allocator.Allocate();
    EXPECT_EQ(again, b[1]); // the most recently kept one
    EXPECT_EQ(again->GetRefCount(), 1);
    EXPECT_EQ(again->GetUsedLength(), 0u);
    EXPECT_EQ(allocator.created, 3);
    again->Release();
}

TEST(IOBuffer, MaxFreeZeroKeepsEveryBuffer)
{
    // A limit of 0 means no limit, not an empty free list.
    CountingAllocator allocator(8, 0);
    std::vector<CIOBuffer*> held;
    for (int i = 0; i < 50; ++i)
        held.push_back(allocator.Allocate());
    for (auto* p : held)
        p->Release();
    EXPECT_EQ(allocator.GetFreeCount(), 50);
    EXPECT_EQ(allocator.destroyed, 0);
}

TEST(IOBuffer, ReferencesAndSecondRelease)
{
    CountingAllocator allocator(8, 4);
    CIOBuffer* b = allocator.Allocate();
    EXPECT_EQ(b->AddRef(), 2);
    EXPECT_EQ(b->Release(), 1);
    EXPECT_EQ(allocator.GetFreeCount(), 0);
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(allocator.GetFreeCount(), 1);

    testing::internal::CaptureStdout();
    // Using b after its last release is valid here because the limit of 4 left it on the free
    // list; a destroyed buffer could not be touched. The extra call must not put it on the list
    // twice.
    EXPECT_EQ(b->Release(), 0); // count already 0: message only
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CIOBuffer::Release() m_ref is already 0");
    EXPECT_EQ(allocator.GetFreeCount(), 1);
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    EXPECT_EQ(allocator.released, 1);
}

TEST(IOBuffer, ReleaseOfNullThrows)
{
    CIOBuffer::Allocator allocator(8, 4);
    try
    {
        allocator.Release(nullptr);
        FAIL();
    }
    catch (const CQoException& e)
    {
        EXPECT_EQ(e.GetWhere(), "CIOBuffer::Allocator::Release()");
        EXPECT_EQ(e.GetMessageText(), "pBuffer is null");
    }
}

TEST(IOBuffer, DestroyingTheAllocatorDeletesBuffersInUse)
{
    auto* allocator = new CountingAllocator(32, 10);
    CIOBuffer* kept = allocator->Allocate();
    allocator->Allocate();
    allocator->Allocate();
    kept->Release();
    allocator->FreeAll();
    // The buffer already on the free list had its release counted earlier, so FreeAll adds
    // releases just for the two still in use, though it destroys all three.
    EXPECT_EQ(allocator->released, 1 + 2); // one release, two in use
    EXPECT_EQ(allocator->destroyed, 3);
    EXPECT_EQ(allocator->GetFreeCount(), 0);
    EXPECT_EQ(allocator->GetInUseCount(), 0);
    delete allocator;
}

TEST(IOBuffer, ConfigureSetsCapacityAndLimit)
{
    CIOBuffer::Allocator allocator;
    allocator.Configure(4096, 1000);
    CIOBuffer* b = allocator.Allocate();
    EXPECT_EQ(b->GetCapacity(), 4096);
    // The length in the WSABUF is the whole capacity, not the used part, which is 0 at this point.
    EXPECT_EQ(b->GetWsaBuf()->len, 4096u);
    EXPECT_EQ(reinterpret_cast<BYTE*>(b->GetWsaBuf()->buf), b->GetData());
    EXPECT_EQ(allocator.GetMaxFree(), 1000);
    b->Release();
}

// A million take/release cycles in bursts: the free list never grows past
// its limit, nothing stays in use, and no buffer is made after the first
// burst once the free list holds enough.
TEST(IOBuffer, MillionCyclesKeepTheCountsBounded)
{
    // Bursts of 16 exceed the limit of 8. The first burst makes 16 buffers and destroys 8; each of
    // the later 62,499 takes the 8 kept ones, makes 8 more and destroys 8 again. That gives
    // 500,008 made and 500,000 destroyed, a difference of 8.
    CountingAllocator allocator(128, 8);
    std::vector<CIOBuffer*> burst;
    for (int cycle = 0; cycle < 1000000; cycle += 16)
    {
        for (int i = 0; i < 16; ++i)
            burst.push_back(allocator.Allocate());
        ASSERT_EQ(allocator.GetInUseCount(), 16);
        for (CIOBuffer* b : burst)
            b->Release();
        burst.clear();
        ASSERT_LE(allocator.GetFreeCount(), 8);
    }
    EXPECT_EQ(allocator.GetFreeCount(), 8);
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    EXPECT_EQ(allocator.created - allocator.destroyed, 8);
}

// Producers take buffers and hand a second reference to consumers, which
// drop it on their own threads while the producers drop theirs: the last
// release, on whichever thread, returns each buffer exactly once.
TEST(IOBuffer, ConcurrentTakeHandOverAndReleaseStress)
{
    CountingAllocator allocator(64, 32);
    const int kPairs = 3, kRounds = 20000;
    std::mutex lock;
    std::condition_variable ready;
    std::deque<CIOBuffer*> handed;
    int producing = kPairs;
    std::vector<std::thread> threads;
    for (int t = 0; t < kPairs; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    CIOBuffer* b = allocator.Allocate();
                    ASSERT_NE(b, nullptr);
                    b->AddData(&t, sizeof t);
                    // The consumer's reference is added before the buffer enters the queue. Added
                    // afterwards, the consumer could drop the count to 0 first, and the buffer
                    // could be reused or destroyed while this thread still held it.
                    b->AddRef();
                    {
                        std::lock_guard<std::mutex> g(lock);
                        handed.push_back(b);
                    }
                    ready.notify_one();
                    b->Release();
                }
                std::lock_guard<std::mutex> g(lock);
                // Changed under the lock so that a consumer cannot test the old value and then go
                // to sleep after the notification has passed.
                --producing;
                ready.notify_all();
            });
        threads.emplace_back(
            [&]
            {
                for (;;)
                {
                    std::unique_lock<std::mutex> g(lock);
                    ready.wait(g, [&] { return !handed.empty() || producing == 0; });
                    // Empty after the wait means producing is 0, so a consumer leaves once the
                    // queue is drained and no more can come.
                    if (handed.empty())
                        return;
                    CIOBuffer* b = handed.front();
                    handed.pop_front();
                    g.unlock();
                    b->Release();
                }
            });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    EXPECT_LE(allocator.GetFreeCount(), 32);
    // Each round calls Release twice, but just one of the two is the last, so the hook runs 3 *
    // 20000 = 60000 times, not 120000.
    EXPECT_EQ(allocator.released, kPairs * kRounds);
}

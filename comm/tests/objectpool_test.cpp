// The request pool: free and in-use counts across take/release cycles, the
// free limit, and the same under several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "comm/FixCall.h"
#include "comm/ObjectPool.h"

using namespace OrloComm;

TEST(ObjectPool, MillionCyclesReuseOneObject)
{
    CObjectPool pool(300);
    CFixCall* first = pool.Get();
    first->Release();
    for (int i = 0; i < 1000000; ++i)
    {
        CFixCall* c = pool.Get();
        ASSERT_EQ(c, first);
        c->AddRef();
        c->Release();
        c->Release();
    }
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(pool.GetInUseCount(), 0);
}

TEST(ObjectPool, FreeListStopsAtItsMaximum)
{
    CObjectPool pool(300);
    std::vector<CFixCall*> calls;
    for (int i = 0; i < 301; ++i)
        calls.push_back(pool.Get());
    EXPECT_EQ(pool.GetInUseCount(), 301);
    for (CFixCall* c : calls)
        c->Release(); // the 301st is deleted
    EXPECT_EQ(pool.GetFreeCount(), 300);
    EXPECT_EQ(pool.GetInUseCount(), 0);
    // The most recently returned object comes back first.
    CFixCall* c = pool.Get();
    EXPECT_EQ(c, calls[299]);
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(c->GetPool(), &pool);
    c->Release();
}

TEST(ObjectPool, NoMaximumKeepsEveryObject)
{
    CObjectPool pool;
    std::vector<CFixCall*> calls;
    for (int i = 0; i < 400; ++i)
        calls.push_back(pool.Get());
    for (CFixCall* c : calls)
        c->Release();
    EXPECT_EQ(pool.GetFreeCount(), 400);
}

TEST(ObjectPool, DestructorDeletesObjectsStillInUse)
{
    // Under AddressSanitizer a leak or a double delete here is a report.
    auto* pool = new CObjectPool(5);
    pool->Get();
    pool->Get()->Release();
    delete pool;
}

TEST(ObjectPool, ThreadsSharingOnePool)
{
    CObjectPool pool(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 20000; ++i)
            {
                CFixCall* a = pool.Get();
                CFixCall* b = pool.Get();
                ASSERT_NE(a, b);
                a->SetTimeout(i); // the object is this thread's alone while held
                a->AddRef();
                a->Release();
                b->Release();
                EXPECT_EQ(a->GetTimeout(), i);
                a->Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(pool.GetInUseCount(), 0);
    EXPECT_LE(pool.GetFreeCount(), 8);
    EXPECT_GE(pool.GetFreeCount(), 1);
}

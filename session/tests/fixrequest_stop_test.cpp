// Stopping every request wait: one-way for the whole process, so these
// cases live in a program of their own.
#include "session/FixRequest.h"
#include "session/tests/SessionFixture.h"

using namespace sessiontest;

TEST_F(SessionTest, StopAllEndsAWaitWithinASliceAndEveryLaterRow)
{
    server.SetFaults([] { sim::Faults f; f.stall = true; return f; }());
    Connect();
    CFixRequest* r = CFixRequest::Create(&comm);
    r->SetFunction(700010);
    std::atomic<bool> done{false};
    std::thread waiter([&] { r->SendAndWait(); done = true; });
    ASSERT_TRUE(server.WaitForRequests("700010", 1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done.load());
    auto start = std::chrono::steady_clock::now();
    CFixRequest::StopAll();
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(g_bStopRequests, 1);
    EXPECT_FALSE(r->IsAnswered());
    EXPECT_FALSE(r->NextRow());
    EXPECT_EQ(r->GetErrorText(), "通讯超时，超过120秒没有应答！");
    CFixRequest::Release(r);

    // A request made after the stop ends at once too.
    server.SetFaults(sim::Faults());
    server.Register("700011", Rows({sim::Items().Add(507, 1)}));
    CFixRequest* later = CFixRequest::Create(&comm);
    later->SetFunction(700011);
    later->SendAndWait();
    EXPECT_FALSE(later->NextRow());
    CFixRequest::Release(later);
}

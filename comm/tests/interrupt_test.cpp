// Interrupting a link from another thread: a request waiting for an answer
// that does not come, and a handshake the server leaves unanswered, both end
// at once as on a broken link; an interrupted object makes no new link.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "comm/tests/LoopbackTest.h"
#include "sim/SimServer.h"

using namespace OrloComm;

namespace
{
using commtest::WaitUntil;
using InterruptTest = commtest::LoopbackTest;

TEST_F(InterruptTest, AWaitingRequestEndsAsOnABrokenLink)
{
    ASSERT_TRUE(comm.Connect(address.c_str()));
    comm.SetAutoReconnect(true);
    sim::Faults stall;
    stall.stall = true;
    server.SetFaults(stall);
    LONG code = 0;
    std::thread asker(
        [&]
        {
            CFixCall* call = comm.NewRequest();
            call->SetFunction(990001);
            // Far longer than the test: only the interrupt can end the wait
            // before the answer limit (-104).
            call->SetTimeout(60);
            call->SendAndGetNext();
            code = call->GetErrorCode();
            call->Release();
        });
    ASSERT_TRUE(server.WaitForRequests("990001", 1, 5000));
    comm.Interrupt();
    asker.join();
    EXPECT_EQ(code, -105);
    EXPECT_TRUE(comm.IsInterrupted());
    // Not even the reconnection makes a new link.
    int handshakes = server.HandshakeCount();
    EXPECT_TRUE(WaitUntil([&] { return comm.IsOffline(); }));
    EXPECT_FALSE(comm.Connect(address.c_str()));
    EXPECT_EQ(comm.GetLastErrorCode(), -2001);
    EXPECT_EQ(comm.GetLastErrorTextOfSocket(), "连接已中止!");
    EXPECT_EQ(server.HandshakeCount(), handshakes);
    comm.Close();
}

TEST_F(InterruptTest, AnUnansweredHandshakeEnds)
{
    sim::Faults silent;
    silent.silentHandshake = true;
    server.SetFaults(silent);
    bool connected = true;
    LONG code = 0;
    std::thread connector(
        [&]
        {
            connected = comm.Connect(address.c_str());
            code = comm.GetLastErrorCode();
        });
    // Whether the interrupt finds the handshake waiting or the connect still
    // running, the attempt ends without waiting out a time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    comm.Interrupt();
    connector.join();
    EXPECT_FALSE(connected);
    // The link closed under the handshake, not its time-out (-2014).
    EXPECT_NE(code, -2014);
    EXPECT_NE(code, 1);
}
} // namespace

// The connection object's own threads against the loopback server: requests
// from several threads while the link reconnects and logs in again (with
// enciphered packets arriving during the handshake), destruction and Close
// while callbacks run, handshake failures with their codes, a silent server,
// failover to the next server, the server-key check and the default user.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "comm/tests/LoopbackTest.h"
#include "sim/SimServer.h"

using namespace OrloComm;
using Clock = std::chrono::steady_clock;

namespace
{
using commtest::WaitUntil;

long MsSince(Clock::time_point start)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
        .count();
}

std::string AddressOf(const sim::SimServer& server)
{
    return "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
}

bool Echo(CStdFixComm& comm, const char* text)
{
    CFixCall* call = comm.NewRequest();
    if (!call)
        return false;
    call->SetFunction(990001);
    call->SetString(5, text);
    bool ok = call->SendAndGetNext() && std::string(call->GetString(5)) == text;
    call->Release();
    return ok;
}

// A push callback that can be held inside until the test lets it go: what
// a callback that hangs looks like to the connection.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
    int left = 0;
    LONG flagToHold = 0; // the callback flag (0 data, 1 ended, 2 renewed) held

    void Hold(LONG flag)
    {
        std::unique_lock<std::mutex> l(lock);
        if (flag != flagToHold)
            return;
        ++entered;
        changed.notify_all();
        changed.wait_for(l, std::chrono::seconds(60), [this] { return open; });
        ++left;
        changed.notify_all();
    }
    bool WaitEntered(int ms = 5000)
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::milliseconds(ms), [this] { return entered > 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> l(lock);
        open = true;
        changed.notify_all();
    }
    bool WaitLeft(int n, int ms = 5000)
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::milliseconds(ms), [&] { return left >= n; });
    }
};
Gate* g_gate = nullptr;

void HeldPush(CStdFixComm*, LONG, LONG flag)
{
    if (g_gate)
        g_gate->Hold(flag);
}

std::atomic<int> g_pushes{0};
void CountPush(CStdFixComm*, LONG, LONG flag)
{
    if (flag == 0)
        ++g_pushes;
}

// A subscription of `count` pushes every `everyMs` ms.
LONG SubscribeTo(CStdFixComm& comm, LONG function, FIXPUSHCALLBACK callback, int everyMs,
                 int count = 1000000)
{
    comm.BeginRequest(function);
    comm.SetString(220, "600001");
    comm.SetLong(1, count);
    comm.SetLong(2, everyMs);
    return comm.Subscribe(callback, 0);
}

class ReconnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::RegisterTestFunctions(server);
        ASSERT_NE(server.Start(), 0);
        address = AddressOf(server);
        g_gate = &gate;
        g_pushes = 0;
    }
    void TearDown() override
    {
        // Whatever still holds a callback is let go before the gate goes.
        gate.Open();
        comm.reset();
        g_gate = nullptr;
    }
    CStdFixComm& Comm()
    {
        if (!comm)
            comm = std::make_unique<CStdFixComm>();
        return *comm;
    }
    // Connects; the server counts a login just after it has answered it,
    // so its count is waited for.
    bool Connect()
    {
        const int before = server.HandshakeCount();
        if (!Comm().Connect(address.c_str()))
            return false;
        WaitUntil([&] { return server.HandshakeCount() > before; }, 2000);
        return true;
    }
    // Drops the link and waits until the connection has logged in again.
    bool DropAndWaitForLogin(int ms = 8000)
    {
        int before = server.HandshakeCount();
        server.DropAll();
        return WaitUntil([&] { return server.HandshakeCount() > before && !Comm().IsOffline(); },
                         ms);
    }

    Gate gate;
    sim::SimServer server;
    std::string address;
    std::unique_ptr<CStdFixComm> comm;
};
} // namespace

// Request threads keep asking while the link breaks and the connection logs
// in again, and the server pushes enciphered packets while the handshake
// replaces the session cipher: nothing crashes, every request either
// succeeds or fails with a request code, and the link comes back each time.
TEST_F(ReconnectTest, RequestsFromThreadsWhileTheLinkReconnects)
{
    ASSERT_TRUE(Connect()) << Comm().GetLastErrorText();
    Comm().SetReconnectInterval(1);
    sim::Faults f;
    ASSERT_TRUE(sim::ParseFaultMode("handshake-pushes", f));
    f.pushesDuringHandshake = 200;
    server.SetFaults(f);
    ASSERT_GT(SubscribeTo(Comm(), 990006, &CountPush, 5), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> ok{0}, failed{0}, badCode{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                const std::string text = "thread " + std::to_string(t);
                while (!stop)
                {
                    CFixCall* call = Comm().NewRequest();
                    if (!call)
                        continue;
                    call->SetFunction(990001);
                    call->SetString(5, text.c_str());
                    call->SetTimeout(3);
                    if (call->SendAndGetNext())
                    {
                        if (std::string(call->GetString(5)) == text)
                            ++ok;
                        else
                            ++badCode; // an answer meant for another request
                    }
                    else
                    {
                        ++failed;
                        LONG code = call->GetErrorCode();
                        if (code != FIXCALL_SEND_FAILED && code != FIXCALL_TIMEOUT &&
                            code != FIXCALL_INTERRUPTED)
                            ++badCode;
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                    call->Release();
                    // The station text a reconnection rewrites, read meanwhile.
                    (void)Comm().GetStation();
                }
            });
    for (int round = 0; round < 3; ++round)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(DropAndWaitForLogin()) << "round " << round;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_GT(ok.load(), 0);
    EXPECT_EQ(badCode.load(), 0);
    EXPECT_TRUE(Echo(Comm(), "after the reconnections"));
    EXPECT_EQ(Comm().GetActiveCount(), 1);
}

// The connection is destroyed while it logs in again and while it renews its
// subscriptions (a renewal callback still running): the destructor returns,
// and nothing touches the destroyed object.
TEST_F(ReconnectTest, DestroyedDuringReauthenticationAndRenewal)
{
    for (int delayMs : {0, 2, 10, 40})
    {
        ASSERT_TRUE(Connect());
        Comm().SetReconnectInterval(1);
        sim::Faults f;
        f.pushesDuringHandshake = 50;
        server.SetFaults(f);
        size_t logins = 0;
        for (auto& r : server.Requests())
            logins += r.function == "9";
        server.DropAll();
        ASSERT_TRUE(server.WaitForRequests("9", logins + 1, 5000)) << delayMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        comm.reset();
    }

    // During the renewal: the renewed subscription's callback is held.
    ASSERT_TRUE(Connect());
    Comm().SetReconnectInterval(1);
    gate.flagToHold = 2;
    ASSERT_GT(SubscribeTo(Comm(), 990006, &HeldPush, 50), 0);
    server.DropAll();
    ASSERT_TRUE(gate.WaitEntered(8000));
    // Let the callback go shortly after the destructor has begun to wait.
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            gate.Open();
        });
    comm.reset();
    opener.join();
    EXPECT_TRUE(gate.WaitLeft(1));
}

// A push callback that does not return: the destructor does not throw (nor
// end the process); it waits within its bound and leaves the thread to end
// on its own, which it does without touching the destroyed object.
TEST_F(ReconnectTest, DestroyedWhileAPushCallbackHangs)
{
    ASSERT_TRUE(Connect());
    Comm().SetAutoReconnect(false);
    gate.flagToHold = 0;
    ASSERT_GT(SubscribeTo(Comm(), 990006, &HeldPush, 10), 0);
    ASSERT_TRUE(gate.WaitEntered());
    auto start = Clock::now();
    comm.reset();
    // Close's bound, then one more for the thread: far below the 60 s the
    // callback would hang.
    EXPECT_LT(MsSince(start), 20000);
    gate.Open();
    EXPECT_TRUE(gate.WaitLeft(1));
    // The abandoned thread has gone by now; the process carries on.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(Echo(Comm(), "a new connection"));
}

// Connect on an object whose last receive thread hangs in a callback fails
// with a text instead of throwing, and works once the callback returns.
TEST_F(ReconnectTest, ConnectWhileTheLastReceiveThreadHangs)
{
    ASSERT_TRUE(Connect());
    Comm().SetAutoReconnect(false);
    gate.flagToHold = 0;
    ASSERT_GT(SubscribeTo(Comm(), 990006, &HeldPush, 10), 0);
    ASSERT_TRUE(gate.WaitEntered());
    bool connected = true;
    EXPECT_NO_THROW(connected = Connect());
    EXPECT_FALSE(connected);
    EXPECT_EQ(Comm().GetLastErrorCode(), -2001);
    EXPECT_FALSE(Comm().GetLastErrorTextOfSocket().empty());
    gate.Open();
    ASSERT_TRUE(gate.WaitLeft(1));
    ASSERT_TRUE(Connect()) << Comm().GetLastErrorText();
    EXPECT_TRUE(Echo(Comm(), "after the callback"));
}

// Close while a subscription callback runs for far longer than Close's
// bound: Close returns within it (it does not wait for the callback).
TEST_F(ReconnectTest, CloseWhileASubscriptionCallbackRuns)
{
    ASSERT_TRUE(Connect());
    gate.flagToHold = 0;
    ASSERT_GT(SubscribeTo(Comm(), 990006, &HeldPush, 10), 0);
    ASSERT_TRUE(gate.WaitEntered());
    auto start = Clock::now();
    EXPECT_TRUE(Comm().Close());
    EXPECT_LT(MsSince(start), (long)CStdFixComm::kThreadStopMs + 2000);
    EXPECT_TRUE(Comm().IsOffline());
    gate.Open();
    EXPECT_TRUE(gate.WaitLeft(1));
}

// The server list query on a connected object is refused with a text and
// leaves the link as it was; no exception leaves the library.
TEST_F(ReconnectTest, ServerListQueryOnAConnectedObjectIsRefused)
{
    server.SetServerList({{"10.0.0.1@8000/TCP", 1}});
    ASSERT_TRUE(Connect());
    std::vector<std::string> addresses;
    std::vector<LONG> numbers;
    bool ok = true;
    EXPECT_NO_THROW(ok = Comm().QueryServerList(address.c_str(), addresses, numbers));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Comm().GetLastErrorTextOfSocket().empty());
    EXPECT_TRUE(addresses.empty());
    EXPECT_FALSE(Comm().IsOffline());
    EXPECT_TRUE(Echo(Comm(), "still connected"));
    // Once closed, the same object queries.
    Comm().Close();
    ASSERT_TRUE(Comm().QueryServerList(address.c_str(), addresses, numbers))
        << Comm().GetLastErrorTextOfSocket();
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.1@8000/TCP"}));
}

// Every way a handshake fails gives Connect false with its own code and a
// text the login can show.
TEST_F(ReconnectTest, HandshakeFailuresHaveCodesAndTexts)
{
    struct Case
    {
        const char* name;
        std::function<void(sim::Faults&, CStdFixComm&)> set;
        LONG code;
        const char* text; // null: any non-empty text
    } cases[] = {
        // The handshake faults by the names brindle-sim's --fault takes.
        {"no answer",
         [](sim::Faults& f, CStdFixComm&)
         { ASSERT_TRUE(sim::ParseFaultMode("silent-handshake", f)); },
         -2014, nullptr},
        {"closed during the handshake",
         [](sim::Faults& f, CStdFixComm&)
         { ASSERT_TRUE(sim::ParseFaultMode("close-in-handshake", f)); },
         -2015, nullptr},
        {"pinned key differs",
         [](sim::Faults&, CStdFixComm& c) { c.SetExpectedServerKey(std::string(64, 'a').c_str()); },
         -2013, "服务器公钥校验失败!"},
        {"check callback refuses",
         [](sim::Faults&, CStdFixComm& c)
         { c.SetServerKeyCheck([](CStdFixComm*, const char*, void*) { return false; }, nullptr); },
         -2013, "服务器公钥校验失败!"},
        {"answer without 507 and 240",
         [](sim::Faults& f, CStdFixComm&)
         { ASSERT_TRUE(sim::ParseFaultMode("bare-handshake", f)); },
         -2016, nullptr},
        {"refused with a text",
         [](sim::Faults& f, CStdFixComm&) { f.refuseHandshake = "服务器维护中"; }, -2016,
         "服务器维护中"},
    };
    for (auto& c : cases)
    {
        comm.reset();
        sim::Faults f;
        c.set(f, Comm());
        server.SetFaults(f);
        server.ClearRequests();
        EXPECT_FALSE(Connect()) << c.name;
        EXPECT_EQ(Comm().GetLastErrorCode(), c.code) << c.name;
        if (c.text)
            EXPECT_EQ(Comm().GetLastErrorTextOfSocket(), c.text) << c.name;
        else
            EXPECT_FALSE(Comm().GetLastErrorTextOfSocket().empty()) << c.name;
        EXPECT_EQ(std::string(Comm().GetLastErrorText()), Comm().GetLastErrorTextOfSocket());
        EXPECT_TRUE(Comm().IsOffline()) << c.name;
        // A refused first exchange sends no login record.
        for (auto& r : server.Requests())
            EXPECT_NE(r.function, "8") << c.name;
    }
    server.SetFaults(sim::Faults());
    comm.reset();
    EXPECT_TRUE(Connect()) << Comm().GetLastErrorText();
}

// The check callback sees the server key's fingerprint and its user value;
// the default user and password are what the handshake sends without a set
// user.
TEST_F(ReconnectTest, ServerKeyCallbackAndDefaultUser)
{
    struct Seen
    {
        std::string fingerprint;
        int calls = 0;
    } seen;
    Comm().SetServerKeyCheck(
        [](CStdFixComm*, const char* fingerprint, void* user)
        {
            auto* s = static_cast<Seen*>(user);
            s->fingerprint = fingerprint;
            ++s->calls;
            return true;
        },
        &seen);
    server.SetCredentials("trader7", "s3cret");
    Comm().SetDefaultCommUser("trader7", "s3cret");
    ASSERT_TRUE(Connect()) << Comm().GetLastErrorText();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.fingerprint,
              CStdFixComm::ServerKeyFingerprint(server.Key().ModulusHex().c_str(),
                                                server.Key().ExponentHex().c_str()));
    EXPECT_EQ(Comm().GetServerKeyFingerprint(), seen.fingerprint);
    sim::HandshakeRecord rec = server.LastHandshake();
    ASSERT_EQ(rec.fields.size(), 9u);
    EXPECT_EQ(rec.fields[0], "trader7");
    EXPECT_EQ(rec.fields[1], "s3cret");
    // A set user wins over the default.
    Comm().SetCommUser("quembly", "horplane");
    server.SetCredentials("quembly", "horplane");
    ASSERT_TRUE(Connect()) << Comm().GetLastErrorText();
    EXPECT_EQ(server.LastHandshake().fields[0], "quembly");
}

// A server-key check that does not return while the link logs in again (it
// may be asking the user): it holds no lock of the link, the destructor
// returns within its bound and leaves the thread inside the check, and that
// thread, once the check returns, touches nothing of the destroyed object.
TEST_F(ReconnectTest, DestroyedWhileTheKeyCheckHangsInReauthentication)
{
    static std::atomic<int> checks{0};
    checks = 0;
    Comm().SetServerKeyCheck(
        [](CStdFixComm*, const char*, void*)
        {
            if (++checks > 1 && g_gate)
                g_gate->Hold(3);
            return true;
        },
        nullptr);
    ASSERT_TRUE(Connect()) << Comm().GetLastErrorText();
    Comm().SetReconnectInterval(1);
    gate.flagToHold = 3;
    server.DropAll();
    ASSERT_TRUE(gate.WaitEntered(8000));
    // Requests meanwhile fail (the link is not logged in) without waiting
    // for the check.
    CFixCall* call = Comm().NewRequest();
    ASSERT_NE(call, nullptr);
    call->SetFunction(990001);
    call->SetTimeout(1);
    auto start = Clock::now();
    EXPECT_FALSE(call->SendAndGetNext());
    call->Release();
    EXPECT_LT(MsSince(start), 5000);
    // Should the destructor wait for the check, the check lets go late, so
    // the test fails instead of hanging.
    std::atomic<bool> destroyed{false};
    std::thread opener(
        [&]
        {
            WaitUntil([&] { return destroyed.load(); }, 25000);
            gate.Open();
        });
    start = Clock::now();
    comm.reset();
    EXPECT_LT(MsSince(start), 20000);
    destroyed = true;
    opener.join();
    EXPECT_TRUE(gate.WaitLeft(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(Connect()) << Comm().GetLastErrorText();
    EXPECT_TRUE(Echo(Comm(), "a new connection"));
}

// A server that stops answering: the requests time out and leave the
// pending list at once; after a run of silent time-outs the link is taken
// for broken and the connection logs in again.
TEST_F(ReconnectTest, SilentServerIsTakenForBroken)
{
    ASSERT_TRUE(Connect());
    Comm().SetReconnectInterval(1);
    const int logins = server.HandshakeCount();
    sim::Faults stall;
    stall.stall = true;
    server.SetFaults(stall);
    for (int i = 0; i < CStdFixComm::kSilentTimeoutsForBreak; ++i)
    {
        CFixCall* call = Comm().NewRequest();
        call->SetFunction(990001);
        call->SetTimeout(1);
        EXPECT_FALSE(call->SendAndGetNext());
        EXPECT_EQ(call->GetErrorCode(), FIXCALL_TIMEOUT);
        call->Release();
        // (After the last one the new login's first request may be pending.)
        if (i + 1 < CStdFixComm::kSilentTimeoutsForBreak)
        {
            EXPECT_EQ(Comm().GetPendingCount(), 0) << i;
            EXPECT_EQ(server.HandshakeCount(), logins) << i;
        }
    }
    server.SetFaults(sim::Faults());
    EXPECT_TRUE(
        WaitUntil([&] { return server.HandshakeCount() > logins && !Comm().IsOffline(); }, 8000));
    EXPECT_TRUE(Echo(Comm(), "after the silence"));
}

// A server that keeps pushing is alive even when it does not answer: time-outs
// alone do not break the link.
TEST_F(ReconnectTest, TimeOutsWithPushesKeepTheLink)
{
    ASSERT_TRUE(Connect());
    ASSERT_GT(SubscribeTo(Comm(), 990006, &CountPush, 20), 0);
    const int logins = server.HandshakeCount();
    sim::Faults stall;
    stall.stall = true;
    server.SetFaults(stall);
    for (int i = 0; i < CStdFixComm::kSilentTimeoutsForBreak + 1; ++i)
    {
        CFixCall* call = Comm().NewRequest();
        call->SetFunction(990001);
        call->SetTimeout(1);
        EXPECT_FALSE(call->SendAndGetNext());
        call->Release();
    }
    EXPECT_FALSE(Comm().IsOffline());
    EXPECT_EQ(server.HandshakeCount(), logins);
    server.SetFaults(sim::Faults());
    EXPECT_TRUE(Echo(Comm(), "pushes kept it"));
}

// A caller that waits longer than the library's answer limit (the program's
// wrapper polls the request in short slices): a server that answers nothing
// for the silence limit is taken for broken even while it keeps pushing, the
// waiting request and every other pending one end with the link-broken
// error, and an answer to another request meanwhile keeps a slow one waiting.
TEST_F(ReconnectTest, RequestsUnansweredPastTheSilenceLimitBreakTheLink)
{
    ASSERT_TRUE(Connect());
    Comm().SetReconnectInterval(1);
    Comm().SetAnswerSilenceLimit(1500);
    ASSERT_GT(SubscribeTo(Comm(), 990006, &CountPush, 20), 0);
    const int logins = server.HandshakeCount();
    sim::Faults stall;
    stall.stall = true;
    server.SetFaults(stall);
    CFixCall* waited = Comm().NewRequest();
    waited->SetFunction(990001);
    CFixCall* other = Comm().NewRequest();
    other->SetFunction(990001);
    ASSERT_TRUE(waited->Send());
    ASSERT_TRUE(other->Send());
    EXPECT_TRUE(WaitUntil([&] { return waited->Wait(10) != FALSE; }, 15000)) << "the wait ends";
    EXPECT_EQ(waited->GetErrorCode(), FIXCALL_INTERRUPTED) << (const char*)waited->GetErrorText();
    EXPECT_TRUE(other->Wait(10)) << "the other pending request ends with it";
    EXPECT_EQ(other->GetErrorCode(), FIXCALL_INTERRUPTED);
    waited->Release();
    other->Release();
    server.SetFaults(sim::Faults());
    EXPECT_TRUE(
        WaitUntil([&] { return server.HandshakeCount() > logins && !Comm().IsOffline(); }, 8000));
    EXPECT_TRUE(Echo(Comm(), "after the silence"));

    // A served link: an answer after the slow request was sent keeps it.
    Comm().SetAnswerSilenceLimit(300);
    server.SetFaults(stall);
    const size_t seen = server.Requests().size();
    CFixCall* slow = Comm().NewRequest();
    slow->SetFunction(990001);
    ASSERT_TRUE(slow->Send());
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() > seen; }, 5000));
    Sleep(50); // read and left unanswered
    server.SetFaults(sim::Faults());
    Sleep(400);
    EXPECT_TRUE(Echo(Comm(), "an answer to another request"));
    EXPECT_FALSE(slow->Wait(10));
    EXPECT_FALSE(Comm().IsOffline()) << "the server answers: the link stays";
    slow->Release();
}

// The link to the first server breaks for good: the reconnection moves on
// to the next server of the list.
TEST_F(ReconnectTest, FailsOverToTheSecondServer)
{
    sim::SimServer second;
    sim::RegisterTestFunctions(second);
    ASSERT_NE(second.Start(), 0);
    const std::string secondAddress = AddressOf(second);
    ASSERT_TRUE(Connect());
    Comm().SetReconnectInterval(1);
    Comm().AddServer(secondAddress.c_str());
    EXPECT_EQ(Comm().GetServers().size(), 2u);
    server.Stop();
    ASSERT_TRUE(
        WaitUntil([&] { return second.HandshakeCount() == 1 && !Comm().IsOffline(); }, 8000));
    EXPECT_EQ(Comm().GetCurrentServer(), secondAddress);
    EXPECT_TRUE(Echo(Comm(), "on the second server"));
    comm.reset();
}

// The renewal of server-ended subscriptions is process-wide: a connection
// made after an earlier one was destroyed still has its subscriptions
// renewed.
TEST_F(ReconnectTest, ServerEndedSubscriptionIsRenewedForEveryConnection)
{
    static std::atomic<int> renewed{0};
    renewed = 0;
    auto onPush = [](CStdFixComm*, LONG, LONG flag)
    {
        if (flag == 2)
            ++renewed;
    };
    for (int round = 0; round < 2; ++round)
    {
        renewed = 0;
        ASSERT_TRUE(Connect()) << round;
        comm->BeginRequest(990007);
        comm->SetLong(1, 1);
        comm->SetLong(2, 10);
        ASSERT_GT(comm->Subscribe(onPush, 0), 0);
        // The renewal thread tries every 5 s.
        EXPECT_TRUE(WaitUntil([&] { return renewed.load() >= 1; }, 8000)) << round;
        comm.reset();
    }
}

TEST(FormatString, AnyLength)
{
    std::string out = "old";
    EXPECT_TRUE(FormatString(out, "%s@%d/%s", "10.0.0.5", 8000, "TCP"));
    EXPECT_EQ(out, "10.0.0.5@8000/TCP");
    const std::string longText(5000, 'x');
    EXPECT_TRUE(FormatString(out, "[%s]%d", longText.c_str(), 7));
    EXPECT_EQ(out, "[" + longText + "]7");
    EXPECT_TRUE(FormatString(out, "%s", ""));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(FormatString(out, nullptr));
    EXPECT_EQ(out, "");
}

// Callers that read their own answers off the link: while a push callback
// holds the receive thread, a waiting caller reads the link, hands another
// caller its answer and leaves the pushes it read to the receive thread, in
// their order; a close and a reconnection while a caller reads; many
// callers at once with subscription and global pushes and compressed
// answers arriving meanwhile.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "comm/tests/FixTestHost.h"
#include "comm/tests/LoopbackTest.h"
#include "sim/SimServer.h"

using namespace OrloComm;
using commtest::WaitUntil;
using fixtest::B;
using fixtest::Packet;
using Clock = std::chrono::steady_clock;

namespace
{
long MsSince(Clock::time_point start)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
        .count();
}

// What the push callbacks saw: the value of tag 1 of each push in the order
// they ran, and the threads they ran on. The first push can be held inside
// its callback, so that the receive thread is busy there.
struct Pushes
{
    std::mutex lock;
    std::condition_variable changed;
    bool holdFirst = false;
    bool open = false;
    bool entered = false;
    std::vector<LONG> values;
    std::set<std::thread::id> threads;

    void Seen(CStdFixComm* comm)
    {
        LONG value = comm->GetPushLong(1);
        std::unique_lock<std::mutex> l(lock);
        values.push_back(value);
        threads.insert(std::this_thread::get_id());
        if (holdFirst && !entered)
        {
            entered = true;
            changed.notify_all();
            changed.wait_for(l, std::chrono::seconds(30), [this] { return open; });
        }
        changed.notify_all();
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(5), [this] { return entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> l(lock);
        open = true;
        changed.notify_all();
    }
    // The next push is held again.
    void Rearm()
    {
        std::lock_guard<std::mutex> l(lock);
        entered = open = false;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return values.size();
    }
};
Pushes* g_pushes = nullptr;

void OnPush(CStdFixComm* comm, LONG, LONG flag)
{
    if (flag == 0 && g_pushes)
        g_pushes->Seen(comm);
}

// One request on its own thread; the result is there once done is set.
struct Caller
{
    std::string text;
    std::atomic<bool> done{false};
    bool ok = false;
    std::string answer;
    LONG code = 0;
    long ms = 0;
    std::thread thread;

    void Run(CStdFixComm& comm, LONG function, LONG delayMs = 0)
    {
        thread = std::thread(
            [this, &comm, function, delayMs]
            {
                const Clock::time_point start = Clock::now();
                CFixCall* call = comm.NewRequest();
                call->SetFunction(function);
                call->SetString(5, text.c_str());
                if (delayMs > 0)
                    call->SetLong(1, delayMs);
                ok = call->SendAndGetNext() != FALSE;
                answer = (const char*)call->GetString(5);
                code = call->GetErrorCode();
                call->Release();
                ms = MsSince(start);
                done = true;
            });
    }
    void Join()
    {
        if (thread.joinable())
            thread.join();
    }
    ~Caller() { Join(); }
};

// A connection on one end of a socketpair with its receive thread running;
// the test is the server at the other end and writes what it likes when it
// likes.
class ReaderPairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pushes = &pushes;
        pushes.holdFirst = true;
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        comm.AdoptLink(sv[0], nullptr);
        comm.SetAutoReconnect(false);
        comm.SetPushCallback(&OnPush);
        comm.Start();
    }
    void TearDown() override
    {
        pushes.Open();
        comm.Close();
        close(sv[1]);
        g_pushes = nullptr;
    }
    void Feed(const std::string& bytes)
    {
        ASSERT_EQ(write(sv[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    // The packet id of the next request the connection sends.
    LONG ReadRequestId()
    {
        char header[12];
        size_t got = 0;
        while (got < sizeof header)
        {
            ssize_t r = read(sv[1], header + got, sizeof header - got);
            if (r <= 0)
                return -1;
            got += (size_t)r;
        }
        std::string body(GetFixPacketLength(header) - 12, '\0');
        for (got = 0; got < body.size();)
        {
            ssize_t r = read(sv[1], body.data() + got, body.size() - got);
            if (r <= 0)
                return -1;
            got += (size_t)r;
        }
        return GetFixPacketId(header);
    }
    static std::string Answer(LONG id, const std::string& text)
    {
        return Packet(id, 0, FIX_MSG_LAST, B("507=1^5=" + text + "^"));
    }
    static std::string GlobalPush(LONG value)
    {
        return Packet(0, 0, 0, B("1=" + std::to_string(value) + "^"), FIX_KIND_PUSH);
    }
    // The receive thread is held inside the first push's callback.
    void HoldTheReceiveThread()
    {
        Feed(GlobalPush(1));
        ASSERT_TRUE(pushes.WaitEntered());
    }

    int sv[2] = {-1, -1};
    CStdFixComm comm;
    Pushes pushes;
};
} // namespace

// With the receive thread busy in a callback, the first caller to wait reads
// the link: it hands the second caller its answer and leaves the push it
// read to the receive thread, which runs it after the one it holds, in
// order, on its own thread.
TEST_F(ReaderPairTest, CallerReadsAPushAndAnotherCallersAnswer)
{
    HoldTheReceiveThread();
    Caller a, b;
    a.text = "A";
    b.text = "B";
    a.Run(comm, 990001);
    const LONG idA = ReadRequestId();
    ASSERT_GT(idA, 0);
    ASSERT_TRUE(WaitUntil([&] { return comm.IsCallerReading(); }));
    b.Run(comm, 990001);
    const LONG idB = ReadRequestId();
    ASSERT_GT(idB, 0);
    Feed(GlobalPush(2) + Answer(idB, "B"));
    // Only the first caller reads: it gave the second caller its answer.
    ASSERT_TRUE(WaitUntil([&] { return b.done.load(); }));
    b.Join();
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.answer, "B");
    EXPECT_FALSE(a.done.load());
    EXPECT_TRUE(comm.IsCallerReading());
    Feed(Answer(idA, "A"));
    a.Join();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.answer, "A");
    EXPECT_TRUE(WaitUntil([&] { return !comm.IsCallerReading(); }));
    // The push the caller read waits for the receive thread.
    EXPECT_EQ(pushes.Count(), 1u);
    pushes.Open();
    ASSERT_TRUE(WaitUntil([&] { return pushes.Count() == 2; }));
    {
        std::lock_guard<std::mutex> l(pushes.lock);
        EXPECT_EQ(pushes.values, (std::vector<LONG>{1, 2}));
        EXPECT_EQ(pushes.threads.size(), 1u); // the receive thread's
    }
    // Once free, the receive thread reads the link itself again.
    Feed(GlobalPush(3));
    EXPECT_TRUE(WaitUntil([&] { return pushes.Count() == 3; }));
}

// Close while a caller reads the link: the caller's read ends at once with
// the link's break, Close returns within its bound, and no caller holds the
// link afterwards.
TEST_F(ReaderPairTest, CloseWhileACallerReads)
{
    HoldTheReceiveThread();
    Caller a;
    a.text = "A";
    a.Run(comm, 990001);
    ASSERT_GT(ReadRequestId(), 0);
    ASSERT_TRUE(WaitUntil([&] { return comm.IsCallerReading(); }));
    // The receive thread is free again but leaves the link to the caller.
    pushes.Open();
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(comm.Close());
    EXPECT_LT(MsSince(start), (long)CStdFixComm::kThreadStopMs);
    EXPECT_FALSE(comm.IsCallerReading());
    a.Join();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.code, FIXCALL_INTERRUPTED);
    EXPECT_LT(a.ms, 5000);
    EXPECT_EQ(comm.GetPendingCount(), 0);
}

// A peer that goes while a caller reads: the caller's request fails with
// the link's break; a caller whose deadline passes in the middle of a packet
// leaves the bytes it read to the next reader.
TEST_F(ReaderPairTest, PacketSplitAcrossReadersAndALinkThatGoes)
{
    HoldTheReceiveThread();
    Caller a;
    a.text = "A";
    a.Run(comm, 990001);
    const LONG idA = ReadRequestId();
    ASSERT_GT(idA, 0);
    ASSERT_TRUE(WaitUntil([&] { return comm.IsCallerReading(); }));
    // Part of the header, then part of the body after the caller's wait
    // slice (a second) has ended on it, then the rest once the receive
    // thread is free too: whoever reads next goes on where the last stopped.
    const std::string answer = Answer(idA, "A");
    Feed(answer.substr(0, 7));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Feed(answer.substr(7, 8));
    pushes.Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Feed(answer.substr(15));
    a.Join();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.answer, "A");

    pushes.Rearm();
    Feed(GlobalPush(2));
    ASSERT_TRUE(pushes.WaitEntered());
    Caller c;
    c.text = "C";
    c.Run(comm, 990001);
    ASSERT_GT(ReadRequestId(), 0);
    ASSERT_TRUE(WaitUntil([&] { return comm.IsCallerReading(); }));
    shutdown(sv[1], SHUT_RDWR);
    c.Join();
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.code, FIXCALL_INTERRUPTED);
    EXPECT_TRUE(WaitUntil([&] { return comm.GetSocket() == INVALID_SOCKET; }));
}

namespace
{
class ReaderLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pushes = &pushes;
        sim::RegisterTestFunctions(server);
        ASSERT_NE(server.Start(), 0);
        address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
        const int before = server.HandshakeCount();
        ASSERT_TRUE(comm.Connect(address.c_str())) << (const char*)comm.GetLastErrorText();
        WaitUntil([&] { return server.HandshakeCount() > before; }, 2000);
        comm.SetReconnectInterval(1);
    }
    void TearDown() override
    {
        pushes.Open();
        comm.Close();
        g_pushes = nullptr;
    }
    LONG Subscribe(int everyMs)
    {
        comm.BeginRequest(990006);
        comm.SetString(220, "600001");
        comm.SetLong(1, 1000000);
        comm.SetLong(2, everyMs);
        return comm.Subscribe(&OnPush, 0);
    }
    bool Echo(const char* text)
    {
        CFixCall* call = comm.NewRequest();
        call->SetFunction(990001);
        call->SetString(5, text);
        bool ok = call->SendAndGetNext() && std::string(call->GetString(5)) == text;
        call->Release();
        return ok;
    }

    Pushes pushes;
    sim::SimServer server;
    std::string address;
    CStdFixComm comm;
};

std::atomic<int> g_globalPushes{0};
void OnGlobalPush(CStdFixComm*, LONG, LONG flag)
{
    if (flag == 0)
        ++g_globalPushes;
}
} // namespace

// The server drops the link while a caller reads it: the caller's request
// fails with the break at once (not at the slow answer's time), the receive
// thread reconnects and logs in again, and the subscription is renewed.
TEST_F(ReaderLoopbackTest, ReconnectionWhileACallerHoldsTheLink)
{
    pushes.holdFirst = true;
    ASSERT_GT(Subscribe(20), 0);
    ASSERT_TRUE(pushes.WaitEntered());
    Caller a;
    a.text = "slow";
    a.Run(comm, 990008, 4000);
    ASSERT_TRUE(WaitUntil([&] { return comm.IsCallerReading(); }));
    pushes.Open();
    const int before = server.HandshakeCount();
    server.DropAll();
    a.Join();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.code, FIXCALL_INTERRUPTED);
    EXPECT_LT(a.ms, 3500);
    ASSERT_TRUE(WaitUntil([&] { return server.HandshakeCount() > before && !comm.IsOffline(); },
                          8000));
    EXPECT_TRUE(Echo("after the reconnection"));
    EXPECT_TRUE(WaitUntil([&] { return comm.GetActiveCount() == 1; }));
    const size_t seen = pushes.Count();
    EXPECT_TRUE(WaitUntil([&] { return pushes.Count() > seen; }));
}

// Several callers at once while subscription pushes arrive every
// millisecond and answers bring global pushes with them: every caller gets
// its own answer (plain and compressed), every push runs on the receive
// thread, the subscription's pushes in the order sent, and none is lost.
TEST_F(ReaderLoopbackTest, ManyCallersWhilePushesArrive)
{
    g_globalPushes = 0;
    comm.SetPushCallback(&OnGlobalPush);
    ASSERT_GT(Subscribe(1), 0);
    constexpr int kThreads = 4, kRounds = 150;
    std::atomic<int> wrong{0};
    std::atomic<int> globalAsked{0};
    std::vector<std::thread> threads;
    std::set<std::thread::id> callerIds;
    std::mutex idLock;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                {
                    std::lock_guard<std::mutex> g(idLock);
                    callerIds.insert(std::this_thread::get_id());
                }
                for (int i = 0; i < kRounds; ++i)
                {
                    const std::string text = std::to_string(t) + "/" + std::to_string(i);
                    CFixCall* call = comm.NewRequest();
                    switch (i % 5)
                    {
                    case 3: // one row and two global pushes
                        call->SetFunction(990010);
                        call->SetLong(1, 2);
                        globalAsked += 2;
                        if (!call->SendAndGetNext() || call->GetLong(507) != 1)
                            ++wrong;
                        break;
                    case 4: // a compressed answer of 40 rows
                    {
                        call->SetFunction(990004);
                        call->SetLong(1, 40);
                        int rows = 0;
                        while (call->SendAndGetNext())
                            if (call->GetLong(1) == rows)
                                ++rows;
                        if (rows != 40)
                            ++wrong;
                        break;
                    }
                    default:
                        call->SetFunction(990001);
                        call->SetString(5, text.c_str());
                        if (!call->SendAndGetNext() || std::string(call->GetString(5)) != text)
                            ++wrong;
                    }
                    call->Release();
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(WaitUntil([&] { return g_globalPushes.load() == globalAsked.load(); }));
    EXPECT_EQ(g_globalPushes.load(), globalAsked.load());
    std::lock_guard<std::mutex> l(pushes.lock);
    EXPECT_GT(pushes.values.size(), 0u);
    for (size_t i = 1; i < pushes.values.size(); ++i)
        ASSERT_EQ(pushes.values[i], pushes.values[i - 1] + 1) << i;
    ASSERT_EQ(pushes.threads.size(), 1u);
    EXPECT_EQ(callerIds.count(*pushes.threads.begin()), 0u);
}

// The session layer's way of asking: send, wait for the whole answer in
// short slices (each a turn at reading the link, or a sleep while another
// thread reads), then take the rows one by one. Every row arrives, in
// plain, compact and compressed answers, however the turns fall: the
// packets of an answer are queued in the order they came, its last one
// never before the others.
TEST_F(ReaderLoopbackTest, WholeAnswerWaitedForInShortSlices)
{
    const LONG functions[] = {990002, 990003, 990004};
    for (int round = 0; round < 300; ++round)
    {
        const LONG function = functions[round % 3];
        const int rows = 2 + round % 9;
        CFixCall* call = comm.NewRequest();
        call->SetFunction(function);
        call->SetLong(1, rows);
        ASSERT_TRUE(call->Send());
        for (int slices = 0; !call->Wait(round % 2 + 1) && slices < 5000; ++slices)
        {
        }
        int got = 0;
        while (call->SendAndGetNext())
            if (call->GetLong(1) == got)
                ++got;
        call->Release();
        ASSERT_EQ(got, rows) << "round " << round << ", function " << function;
        // Now and then the receive thread has the link when the next
        // request starts, as after a pause.
        if (round % 4 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * CStdFixComm::kReaderGraceMs));
    }
}

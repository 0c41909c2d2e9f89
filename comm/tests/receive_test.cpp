// The receive path on a socketpair, packet by packet on the test's thread:
// frame lengths, compressed answers and pushes at their limits, the routing
// of pushes with and without a global callback, control pushes, the packet
// view, the pending list's references, and the current request's error
// texts.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "comm/FixCall.h"
#include "comm/IOBuffer.h"
#include "comm/QoPacket.h"
#include "comm/StdFixComm.h"
#include "comm/tests/FixTestHost.h"

using namespace OrloComm;
using fixtest::B;
using fixtest::Packet;

namespace
{
struct Calls
{
    int subscription = 0, global = 0, ended = 0;
    std::string lastValue;
};
Calls* g_calls = nullptr;

void OnSubscription(CStdFixComm* comm, LONG, LONG flag)
{
    if (flag == 0)
    {
        ++g_calls->subscription;
        g_calls->lastValue = (const char*)comm->GetPushString(1);
    }
    else if (flag == 1)
        ++g_calls->ended;
}

void OnGlobal(CStdFixComm* comm, LONG pushId, LONG flag)
{
    EXPECT_EQ(pushId, 0);
    EXPECT_EQ(flag, 0);
    ++g_calls->global;
    g_calls->lastValue = (const char*)comm->GetPushString(1);
}

std::string Zip(const std::string& bytes)
{
    uLongf n = compressBound(bytes.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(bytes.data()),
             bytes.size());
    out.resize(n);
    return out;
}

// A connection whose socket is one end of a socketpair; the test writes the
// server's bytes to the other end and dispatches them one packet at a time.
class ReceiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls = &calls;
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        comm.AdoptLink(sv[0], nullptr);
    }
    void TearDown() override
    {
        comm.Close();
        close(sv[1]);
    }
    void Feed(const std::string& bytes)
    {
        ASSERT_EQ(write(sv[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    // A subscription on the active list, as Subscribe leaves it.
    CFixCall* AddSubscription(const char* id)
    {
        CFixCall* sub = comm.NewRequest();
        sub->SetFunction(990006);
        sub->SetSubscriptionId(id);
        sub->SetSubscribeState(2);
        sub->SetPushCallback(&OnSubscription);
        sub->AssignPushId();
        CSyncLock::Scope lock(comm.Session().subscriptionLock);
        comm.Session().active.push_back(sub);
        return sub;
    }
    CFixCall* SendRequest()
    {
        CFixCall* call = comm.NewRequest();
        call->SetFunction(990001);
        EXPECT_TRUE(call->Send());
        return call;
    }

    int sv[2] = {-1, -1};
    CStdFixComm comm;
    Calls calls;
};
} // namespace

TEST_F(ReceiveTest, FrameLengthsAtTheirBounds)
{
    struct Case
    {
        WORD length;
        bool kept;
    } cases[] = {{4096, true}, {12, true}, {4097, false}, {0, false}, {11, false}};
    for (auto& c : cases)
    {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        CStdFixComm link;
        link.AdoptLink(pair[0], nullptr);
        std::string p =
            Packet(77, 0, FIX_MSG_LAST, std::string(c.length > 12 ? c.length - 12 : 0, 'x'));
        SetFixPacketLength(p.data(), c.length);
        ASSERT_EQ(write(pair[1], p.data(), p.size()), (ssize_t)p.size());
        link.ReceiveAndDispatch();
        EXPECT_EQ(link.GetSocket() != INVALID_SOCKET, c.kept) << c.length;
        link.Close();
        close(pair[1]);
    }
}

TEST_F(ReceiveTest, PushesRoutedBySubscriptionIdAndGlobalCallback)
{
    AddSubscription("SUB1");
    struct Case
    {
        const char* body;
        bool global;
        int subscription, globalCalls;
        bool result;
    } cases[] = {
        {"384=SUB1^1=a^", false, 1, 0, false},
        {"384=SUB1^1=b^", true, 1, 0, false},
        // Names no active subscription: traced as unknown, the global
        // callback is not called.
        {"384=NONE^1=c^", true, 0, 0, false},
        // No subscription id: the global callback when there is one.
        {"1=d^", true, 0, 1, true},
        {"1=e^", false, 0, 0, false},
    };
    for (auto& c : cases)
    {
        calls = Calls();
        comm.SetPushCallback(c.global ? &OnGlobal : nullptr);
        Feed(Packet(5, 0, 0, B(c.body), FIX_KIND_PUSH));
        EXPECT_EQ(comm.ReceiveAndDispatch(), c.result) << c.body;
        EXPECT_EQ(calls.subscription, c.subscription) << c.body;
        EXPECT_EQ(calls.global, c.globalCalls) << c.body;
    }
    EXPECT_EQ(comm.GetPushString(1), "e");
}

TEST_F(ReceiveTest, CompressedPushLimit)
{
    AddSubscription("SUB1");
    for (size_t inflated : {4084u, 4085u})
    {
        calls = Calls();
        std::string body = B("384=SUB1^1=");
        body += std::string(inflated - body.size() - 1, 'v') + "\x01";
        ASSERT_EQ(body.size(), inflated);
        Feed(Packet(5, FIX_BODY_COMPRESSED, 0, Zip(body), FIX_KIND_PUSH));
        comm.ReceiveAndDispatch();
        EXPECT_EQ(calls.subscription, inflated <= 4084 ? 1 : 0) << inflated;
        if (inflated <= 4084)
        {
            EXPECT_EQ(calls.lastValue.size(), inflated - 12);
        }
    }
    EXPECT_NE(comm.GetSocket(), INVALID_SOCKET);
}

TEST_F(ReceiveTest, ControlPushEndsOnlyAnActiveSubscription)
{
    AddSubscription("SUB1");
    Feed(Packet(5, 0, FIX_MSG_CONTROL, B("35=14^384=OTHER^"), FIX_KIND_PUSH));
    EXPECT_FALSE(comm.ReceiveAndDispatch());
    EXPECT_EQ(calls.ended, 0);
    EXPECT_EQ(comm.GetActiveCount(), 1);
    EXPECT_EQ(comm.GetResubscribeCount(), 0);
    Feed(Packet(5, 0, FIX_MSG_CONTROL, B("35=14^384=SUB1^"), FIX_KIND_PUSH));
    EXPECT_FALSE(comm.ReceiveAndDispatch());
    EXPECT_EQ(calls.ended, 1);
    // It now waits to be renewed (the process-wide renewal thread, started
    // by this push, may already be at it).
    EXPECT_EQ(comm.GetActiveCount(), 0);
}

// A compressed answer that can no longer be completed: a piece that cannot
// be taken (here an empty one), or a last packet that is not the last piece
// (the request has left the pending list). Its caller is told at once.
TEST_F(ReceiveTest, SpoiltCompressedAnswerCompletesIncomplete)
{
    struct Case
    {
        const char* name;
        BYTE msgFlags;
        bool emptyPiece;
    } cases[] = {{"last packet, not last piece", FIX_MSG_LAST, false},
                 {"empty piece", 0, true},
                 {"empty last piece", FIX_MSG_LAST, true}};
    for (auto& c : cases)
    {
        CFixCall* call = SendRequest();
        std::string inner = Packet(call->GetPacketId(), 0, FIX_MSG_LAST, B("507=1^1=x^"));
        Feed(Packet(call->GetPacketId(), FIX_BODY_COMPRESSED, c.msgFlags,
                    c.emptyPiece ? std::string() : Zip(inner)));
        EXPECT_TRUE(comm.ReceiveAndDispatch()) << c.name;
        EXPECT_TRUE(call->IsComplete()) << c.name;
        EXPECT_FALSE(call->SendAndGetNext()) << c.name;
        EXPECT_EQ(call->GetReturnCode(), -108) << c.name;
        call->Release();
    }
    EXPECT_EQ(comm.GetPendingCount(), 1); // the empty piece's request: no last packet came

    // The same answer as one last piece is read whole.
    CFixCall* call = SendRequest();
    std::string inner = Packet(call->GetPacketId(), 0, FIX_MSG_LAST, B("507=1^1=y^"));
    Feed(Packet(call->GetPacketId(), FIX_BODY_COMPRESSED | FIX_BODY_ZIP_LAST, FIX_MSG_LAST,
                Zip(inner)));
    comm.ReceiveAndDispatch();
    ASSERT_TRUE(call->SendAndGetNext());
    EXPECT_EQ(call->GetString(1), "y");
    call->Release();
    comm.CloseSocket();
    EXPECT_EQ(comm.Session().requestPool.GetInUseCount(), 0);
}

// A link broken with requests pending and subscriptions active: every
// waiter ends with -105, the subscriptions wait to be renewed, nothing is
// left in use.
TEST_F(ReceiveTest, LinkBreakFailsPendingAndParksSubscriptions)
{
    AddSubscription("SUB1");
    AddSubscription("SUB2");
    CFixCall* a = SendRequest();
    CFixCall* b = SendRequest();
    Feed(Packet(a->GetPacketId(), 0, 0, B("507=1^1=first^")));
    comm.ReceiveAndDispatch();
    shutdown(sv[1], SHUT_WR);
    EXPECT_FALSE(comm.ReceiveAndDispatch());
    EXPECT_EQ(comm.GetSocket(), INVALID_SOCKET);
    EXPECT_TRUE(comm.IsOffline());
    EXPECT_EQ(comm.GetPendingCount(), 0);
    EXPECT_EQ(comm.GetActiveCount(), 0);
    EXPECT_EQ(comm.GetResubscribeCount(), 2);
    for (CFixCall* c : {a, b})
    {
        EXPECT_TRUE(c->IsComplete());
        EXPECT_EQ(c->GetErrorCode(), -105);
        EXPECT_EQ(c->GetErrorText(), "连接已经中断!");
        c->Release();
    }
}

TEST_F(ReceiveTest, FindPendingHandsOutACountedReference)
{
    CFixCall* call = SendRequest();
    LONG id = call->GetPacketId();
    CFixCall* found = comm.FindPending(id, false);
    ASSERT_EQ(found, call);
    EXPECT_EQ(comm.GetPendingCount(), 1);
    // The link breaks and the caller lets go: the reference found keeps the
    // object alive.
    comm.CloseSocket();
    call->Release();
    EXPECT_EQ(comm.Session().requestPool.GetInUseCount(), 1);
    EXPECT_EQ(found->GetErrorCode(), -105);
    found->Release();
    EXPECT_EQ(comm.Session().requestPool.GetInUseCount(), 0);
    EXPECT_EQ(comm.FindPending(id, true), nullptr);
}

TEST(PacketView, AttachLimitsAndWrapAroundFind)
{
    CIOBuffer::Allocator allocator(4097, 4);
    for (int body : {0, 4084, 4085})
    {
        CIOBuffer* p = allocator.Allocate();
        std::string bytes = Packet(1, 0, 0, std::string((size_t)body, 'x'));
        p->AddData(bytes.data(), (DWORD)bytes.size());
        CQoPacket view;
        EXPECT_EQ(view.Attach(p), body <= 4084) << body;
        p->Release();
    }
    CIOBuffer* p = allocator.Allocate();
    std::string bytes = Packet(1, 0, 0, B("1=a^2=bb^3=ccc^"));
    p->AddData(bytes.data(), (DWORD)bytes.size());
    CQoPacket view;
    ASSERT_TRUE(view.Attach(p));
    EXPECT_EQ(view.GetItem(1), "a");
    EXPECT_EQ(view.GetItem(2), "bb");
    EXPECT_EQ(view.GetItem(3), "ccc");
    EXPECT_EQ(view.GetItem(1), "a"); // wraps around to the start
    EXPECT_EQ(view.GetItem(2), "bb");
    EXPECT_EQ(view.GetItem(9), "");
    EXPECT_EQ(view.GetLong(3), 0);
    p->Release();
}

// Tag 508 of the current record comes first, then the request's error
// text, then the connection's; only the numeric BeginRequest empties the
// connection's text.
TEST(CurrentRequest, LastErrorTextPrecedence)
{
    CStdFixComm comm;
    EXPECT_EQ(comm.GetString(1), "");
    EXPECT_FALSE(comm.SetLong(1, 1));
    EXPECT_FALSE(comm.Execute());
    comm.SetErrorInfo("连接服务器失败!", -2001);
    comm.BeginRequest("990001");
    EXPECT_EQ(comm.GetLastErrorText(), "连接服务器失败!");
    // Not connected: the send fails and the request's own text wins.
    EXPECT_FALSE(comm.Execute());
    EXPECT_EQ(comm.GetLastErrorText(), "发出请求数据失败!");
    comm.BeginRequest(990001);
    EXPECT_EQ(comm.GetLastErrorText(), "");
    EXPECT_EQ(comm.GetLastErrorCode(), -2001);
}

namespace
{
std::mutex g_hangLock;
std::condition_variable g_hangCv;
bool g_inCallback = false, g_release = false;

void HangingCallback(CStdFixComm*, LONG, LONG)
{
    std::unique_lock<std::mutex> lock(g_hangLock);
    g_inCallback = true;
    g_hangCv.notify_all();
    g_hangCv.wait_for(lock, std::chrono::seconds(30), [] { return g_release; });
    g_inCallback = false;
}
} // namespace

// A receive thread that hangs in the global push callback (which runs
// without a lock): Close gives up waiting for it after its bound and
// returns, the thread is not killed, and the destruction joins it once it
// comes back.
TEST_F(ReceiveTest, CloseReturnsWhileTheReceiveThreadHangs)
{
    comm.SetPushCallback(&HangingCallback);
    comm.Start();
    Feed(Packet(5, 0, 0, B("1=a^"), FIX_KIND_PUSH));
    {
        std::unique_lock<std::mutex> lock(g_hangLock);
        ASSERT_TRUE(g_hangCv.wait_for(lock, std::chrono::seconds(10), [] { return g_inCallback; }));
    }
    comm.Close();
    {
        std::lock_guard<std::mutex> lock(g_hangLock);
        EXPECT_TRUE(g_inCallback); // Close did not wait for the callback
        g_release = true;
    }
    g_hangCv.notify_all();
}

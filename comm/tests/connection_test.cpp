// The connection object against the loopback trading server: connection
// texts, the server list, the RSA1024 handshake, enciphered requests, every
// kind of answer, the request error codes, subscriptions with pushes,
// server-ended subscriptions, reconnection, and links dropped at every
// packet of an answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "comm/tests/LoopbackTest.h"
#include "sim/SimServer.h"

using namespace OrloComm;

namespace
{
using commtest::WaitUntil;

// The counters are atomic because the push callback raises them on a thread of the connection
// while the test thread polls them through WaitUntil.
struct PushLog
{
    std::atomic<int> data{0}, ended{0}, renewed{0};
    std::atomic<LONG> lastId{0};
    std::string lastKey;
};
// The push callback is a plain function without a context argument, so it finds the running test's
// log through this pointer. SetUp points it at the new fixture's log for each test.
PushLog* g_log = nullptr;

// What the push callback saw. A base of the fixture before the loopback
// set-up, so that it outlives the connection: the receive thread may still
// deliver a push until the connection is destroyed.
struct PushLogFirst
{
    PushLog log;
};

class ConnectionTest : protected PushLogFirst, public commtest::LoopbackTest
{
protected:
    void SetUp() override
    {
        // Set before the loopback set-up, so that the pointer is valid before a connection exists
        // that could push.
        g_log = &log;
        LoopbackTest::SetUp();
    }

    // Sends one request built by fill and returns it with its first record
    // current (the caller releases it).
    CFixCall* Ask(LONG function, const std::function<void(CFixCall*)>& fill = nullptr)
    {
        CFixCall* call = comm.NewRequest();
        call->SetFunction(function);
        if (fill)
            fill(call);
        // The result is not looked at here: a failed call is returned like a good one, and the
        // caller tells them apart by GetErrorCode, GetReturnCode or a further SendAndGetNext.
        call->SendAndGetNext();
        return call;
    }
};
} // namespace

TEST(ConnectionText, ParsedAsTheServerListWritesIt)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* host;
        LONG port;
        int protocol;
    } cases[] = {
        {"10.0.0.5@8000/TCP", true, "10.0.0.5", 8000, CQoComm::kProtocolTcp},
        {"10.0.0.5,8000/tcp", true, "10.0.0.5", 8000, CQoComm::kProtocolTcp},
        {"trade.example.com@7000/TCP", true, "TRADE.EXAMPLE.COM", 7000, CQoComm::kProtocolTcp},
        {"/TCP", true, "127.0.0.1", 0, CQoComm::kProtocolTcp},
        {"@8000/TCP", true, "8000", 0, CQoComm::kProtocolTcp},
        {"0000000A.00C0DFA8B2C1@8000/SPX", true, "0000000A.00C0DFA8B2C1", 8000,
         CQoComm::kProtocolSpx},
        {"10.0.0.5@8000/TCP/extra", true, "10.0.0.5", 8000, CQoComm::kProtocolTcp},
        {"10.0.0.5@8000", false, "", 0, 0},
    };
    for (auto& c : cases)
    {
        // A new object for each text, so that no host, port or error code of the previous case can
        // make this one pass.
        CStdFixComm comm;
        comm.SelectServer(c.text);
        EXPECT_EQ(comm.ParseAddress(), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(comm.GetHost(), c.host) << c.text;
            EXPECT_EQ(comm.GetPort(), c.port) << c.text;
            EXPECT_EQ(comm.GetProtocol(), c.protocol) << c.text;
        }
        else
        {
            EXPECT_EQ(comm.GetLastErrorCode(), -2003);
            EXPECT_EQ(comm.GetLastErrorTextOfSocket(), "非法连接字符串!");
        }
    }
    CStdFixComm comm;
    // 304 characters in the form that "/TCP" has shown to be acceptable without a port, so it is
    // the length that gets refused, with the same code as a malformed text.
    EXPECT_FALSE(comm.Connect(std::string(300, 'A').append("/TCP").c_str()));
    EXPECT_EQ(comm.GetLastErrorCode(), -2003);
}

TEST(ServerList, CaseInsensitiveAndRoundRobin)
{
    CStdFixComm comm;
    comm.AddServer("a@1/TCP");
    // Equal to the first entry but for case, so it is not added and the first spelling is the one
    // kept.
    comm.AddServer("A@1/tcp");
    comm.AddServer("b@2/TCP");
    EXPECT_EQ(comm.GetServers().size(), 2u);
    const char* expected[] = {"a@1/TCP", "b@2/TCP", "a@1/TCP"};
    for (const char* e : expected)
    {
        // An empty text moves on to the next entry, starting at the first and wrapping after the
        // last: a, b, a.
        comm.SelectServer("");
        EXPECT_EQ(comm.GetCurrentServer(), e);
    }
    // A text not yet in the list is appended and becomes the current entry. The rotation goes on
    // from there: after c, the last of three, comes a. Had the position stayed at a, the next
    // would have been b.
    comm.SelectServer("c@3/TCP");
    EXPECT_EQ(comm.GetCurrentServer(), "c@3/TCP");
    EXPECT_EQ(comm.GetServers().size(), 3u);
    comm.SelectServer("");
    EXPECT_EQ(comm.GetCurrentServer(), "a@1/TCP");
    comm.SetStation("");
    EXPECT_EQ(comm.GetStation(), "");
    comm.SetStation("TERM-1");
    EXPECT_EQ(comm.GetStation(), "TERM-1");
}

TEST(CommUtilities, SplitDaysHex)
{
    std::vector<std::string> f;
    // A field is taken when its separator is met: the empty one between the two bars counts, and
    // nothing is added after the closing bar.
    SplitFields("a||b|", '|', f);
    EXPECT_EQ(f, (std::vector<std::string>{"a", "", "b"}));
    f.clear();
    // The given length of 7 reaches past the zero byte, but splitting stops at that byte. The "y"
    // before it has no closing separator and is dropped, which leaves "x".
    SplitFields("x|y\0z|w", '|', f, 7);
    EXPECT_EQ(f, (std::vector<std::string>{"x"}));
    LONG days = 99;
    // 2024 is a leap year, so from 28 February to 1 March there are two days, with the 29th
    // between them.
    EXPECT_EQ(DaysBetween(20240301, 20240228, &days), 1);
    EXPECT_EQ(days, 2);
    days = 99;
    // 31 February is no date: the call returns 0 and leaves the output alone, which the preset 99
    // makes visible.
    EXPECT_EQ(DaysBetween(20240231, 20240228, &days), 0);
    EXPECT_EQ(days, 99);
    const BYTE b[] = {0x0f, 0xa0};
    EXPECT_EQ(BytesToHex(b, 2), "0FA0");
}

TEST_F(ConnectionTest, HandshakeSendsTheRecordAndEnciphersRequests)
{
    EXPECT_TRUE(comm.IsOffline());
    ASSERT_TRUE(Connect()) << comm.GetLastErrorText();
    EXPECT_FALSE(comm.IsOffline());
    sim::HandshakeRecord rec = server.LastHandshake();
    ASSERT_EQ(rec.fields.size(), 9u);
    EXPECT_EQ(rec.fields[0], "quembly");
    EXPECT_EQ(rec.fields[1], "horplane");
    // The third field carries the session key as text. It has to equal the client's own copy,
    // since both ends encipher with it from here on.
    EXPECT_EQ(rec.fields[2].size(), 8u);
    EXPECT_EQ(rec.fields[2], comm.GetSessionKeyText());
    EXPECT_EQ(rec.fields[3], "0");
    EXPECT_EQ(rec.fields[4], "Std");
    EXPECT_EQ(rec.fields[7], "2.0");
    EXPECT_EQ(rec.fields[6], rec.fields[8]);
    EXPECT_EQ(rec.raw.back(), ',');
    // This test sets no station, so the connection has taken its local address, which on the
    // loopback is 127.0.0.1.
    EXPECT_EQ(comm.GetStation(), "127.0.0.1");

    for (auto& r : server.Requests())
    {
        if (r.function == "8")
        {
            // Item 245 is RSA output in lower-case hex: a 1024-bit key gives blocks of 128 bytes,
            // or 256 digits, so the length is a multiple of 256. Item 390 is a digest of 16 bytes
            // written as 32 upper-case digits. The two differ in letter case, and both cases are
            // checked.
            std::string hex = r.items.Get(245), digest = r.items.Get(390);
            EXPECT_EQ(hex.size() % 256, 0u);
            EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
            EXPECT_EQ(digest.size(), 32u);
            EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), std::string::npos);
            EXPECT_TRUE(r.header.msgFlags & 0x02);
            // The handshake request goes out with its body not marked as enciphered, because the
            // server learns the session key from this very request. The same bit is set on the
            // request sent after it.
            EXPECT_FALSE(r.header.bodyFlags & 0x01);
        }
    }
    // Forgets the handshake traffic, so that the count of one below concerns the next request
    // alone.
    server.ClearRequests();
    // Function 990001 answers with the items it was sent, so equal values show that a non-ASCII
    // text and a negative number survive enciphering in both directions.
    comm.BeginRequest(990001);
    EXPECT_TRUE(comm.SetString(10, "中文值"));
    EXPECT_TRUE(comm.SetLong(11, -7));
    ASSERT_TRUE(comm.Execute());
    EXPECT_EQ(comm.GetString(10), "中文值");
    EXPECT_EQ(comm.GetLong(11), -7);
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].header.bodyFlags & 0x01);
    // Item 8 is a header of sub-fields divided by bars. The fourth is the station, and the ninth,
    // after the last bar, is empty because the station equals the local address. The reconnection
    // test below shows the other case, where it is 1.
    EXPECT_EQ(reqs[0].items.Get(8), "3|00009999|8|127.0.0.1|1|1|0|1|");
    EXPECT_EQ(comm.GetStation(), "127.0.0.1");
}

TEST_F(ConnectionTest, RefusalsAndUntrustedKeys)
{
    sim::Faults refuse;
    // The server's own refusal text has to reach the application unchanged as the last error.
    refuse.refuseHandshake = "服务器暂停服务";
    server.SetFaults(refuse);
    EXPECT_FALSE(Connect());
    EXPECT_EQ(comm.GetLastErrorText(), "服务器暂停服务");
    EXPECT_TRUE(comm.IsOffline());

    server.SetFaults(sim::Faults());
    comm.SetCommUser("intruder", "guess");
    EXPECT_FALSE(Connect());
    EXPECT_EQ(comm.GetLastErrorText(), "通信认证失败");
    // Empty values bring back a user the server accepts, so the remaining failures and the final
    // success depend on the server key alone.
    comm.SetCommUser("", "");

    // Computed from the modulus and exponent the server really holds, independently of what the
    // connection reports about the key it received.
    std::string good = CStdFixComm::ServerKeyFingerprint(server.Key().ModulusHex().c_str(),
                                                         server.Key().ExponentHex().c_str());
    comm.SetExpectedServerKey(std::string(64, '0').c_str());
    // A fingerprint other than the expected one stops the connection with a code of its own. The
    // received key's fingerprint stays readable afterwards, so the application can show it or
    // compare it.
    EXPECT_FALSE(Connect());
    EXPECT_EQ(comm.GetLastErrorCode(), -2013);
    EXPECT_EQ(comm.GetServerKeyFingerprint(), good);
    comm.SetExpectedServerKey(good.c_str());
    EXPECT_TRUE(Connect()) << comm.GetLastErrorText();
}

// A server key too short to carry the handshake record fails the handshake
// with a text instead of sending an empty record.
TEST_F(ConnectionTest, ServerKeyTooShortForTheRecord)
{
    // A 512-bit key enciphers blocks of 64 bytes, half of what a 1024-bit key offers.
    EVP_PKEY* small = EVP_RSA_gen(512);
    ASSERT_NE(small, nullptr);
    // A writable array, because mkdtemp replaces the six X characters in place.
    char dir[] = "/tmp/smallkeyXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string path = std::string(dir) + "/key.pem";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    PEM_write_PrivateKey(f, small, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    EVP_PKEY_free(small);
    // The server takes its key from a PEM file, so the generated key makes a detour over the disk.
    // The file and its folder can go once it is loaded.
    server.SetKey(sim::RsaKeyPair::LoadPem(path));
    unlink(path.c_str());
    rmdir(dir);
    // Leaves just this attempt's requests for the loop below. Others may go out before the
    // failure, but none with function 8, the one that carries the record.
    server.ClearRequests();
    EXPECT_FALSE(Connect());
    EXPECT_EQ(comm.GetLastErrorText(), "认证数据加密失败!");
    for (auto& r : server.Requests())
        EXPECT_NE(r.function, "8"); // no empty record went out
}

TEST_F(ConnectionTest, AnswersOfEveryKind)
{
    ASSERT_TRUE(Connect());
    // Three functions that answer with numbered rows, each asked for its own number of them
    // through item 1.
    struct Case
    {
        LONG function;
        int rows;
    } cases[] = {{990002, 5}, {990003, 4}, {990004, 120}};
    for (auto& c : cases)
    {
        CFixCall* call = Ask(c.function,
                             [&](CFixCall* r)
                             {
                                 r->SetLong(1, c.rows);
                                 r->SetLong(2, 300);
                             });
        int seen = 0;
        // Ask has already fetched the first record, so the loop checks before it moves on.
        // SendAndGetNext sends on its first call and afterwards steps through the answer,
        // returning false past the last row. Row 3, for example, holds 3, "第3行" and 3.5.
        do
        {
            EXPECT_EQ(call->GetLong(1), seen) << c.function;
            EXPECT_EQ(call->GetString(2), "第" + std::to_string(seen) + "行");
            EXPECT_DOUBLE_EQ(call->GetDouble(3), seen + 0.5);
            ++seen;
        } while (call->SendAndGetNext());
        EXPECT_EQ(seen, c.rows) << c.function;
        EXPECT_EQ(call->GetRecordCount(), c.rows);
        call->Release();
    }
    CFixCall* err = Ask(990005);
    // An error answered by the server is an ordinary answer: it shows in the return code and in
    // item 508, where the text travels.
    EXPECT_EQ(err->GetReturnCode(), -1);
    EXPECT_EQ(err->GetString(508), "测试错误");
    err->Release();
    // No call may stay registered as waiting once its answer is complete, even if the answer was
    // an error.
    EXPECT_EQ(comm.GetPendingCount(), 0);
}

TEST_F(ConnectionTest, TimeOutAndBrokenLinkCodes)
{
    ASSERT_TRUE(Connect());
    // With reconnection on, a new link could come up before the offline checks at the end and let
    // the last request through.
    comm.SetAutoReconnect(false);
    sim::Faults stall;
    stall.stall = true;
    server.SetFaults(stall);
    CFixCall* slow = comm.NewRequest();
    slow->SetFunction(990001);
    // One second, the figure that comes back in the error text.
    slow->SetTimeout(1);
    EXPECT_FALSE(slow->SendAndGetNext());
    EXPECT_EQ(slow->GetErrorCode(), -104);
    EXPECT_EQ(slow->GetErrorText(), "等待应答数据超时(1秒)!");
    slow->Release();
    server.SetFaults(sim::Faults());

    // The main thread blocks inside Ask, so the link has to be cut from another one. It waits
    // until the server has seen the request, which makes this a break during the wait (-105) and
    // not a send on a dead link (-103).
    std::thread dropper(
        [&]
        {
            server.WaitForRequests("990008", 1, 3000);
            server.DropAll();
        });
    CFixCall* call = Ask(990008, [](CFixCall* r) { r->SetLong(1, 3000); });
    // Joined before the results are read; a std::thread destroyed while still joinable would end
    // the whole program.
    dropper.join();
    EXPECT_EQ(call->GetErrorCode(), -105);
    EXPECT_EQ(call->GetErrorText(), "连接已经中断!");
    call->Release();
    // The waiter can wake before the connection shows itself offline, so the state is polled and
    // not read once.
    EXPECT_TRUE(WaitUntil([&] { return comm.IsOffline(); }));
    CFixCall* after = Ask(990001);
    EXPECT_EQ(after->GetErrorCode(), -103);
    after->Release();
}

// A multi-packet answer cut at every packet boundary: the waiter gets -105,
// nothing hangs, and every request object goes back to the pool.
TEST_F(ConnectionTest, LinkDroppedAtEveryPacketOfAnAnswer)
{
    // k is the number of packets let through before the server closes the link, so 0 cuts before
    // the first.
    for (int k = 0; k <= 4; ++k)
    {
        ASSERT_TRUE(Connect()) << k;
        comm.SetAutoReconnect(false);
        // The receive thread drops its reference just after the waiter wakes:
        // counts are read once they have settled.
        auto requestsInUse = [&] { return comm.Session().requestPool.GetInUseCount(); };
        ASSERT_TRUE(WaitUntil([&] { return requestsInUse() == 0; })) << k;
        // The baseline is taken with no request in use, so buffers of a former round do not blur
        // the comparison at the end.
        LONG buffersInUse = comm.GetInUseCount();
        sim::Faults cut;
        cut.closeAfterPackets = k;
        server.SetFaults(cut);
        CFixCall* call = Ask(990002, [](CFixCall* r) { r->SetLong(1, 5); });
        // Takes the records that arrived before the cut. Where Ask itself has failed already, the
        // call here must fail again and leave the code at -105.
        while (call->SendAndGetNext())
        {
        }
        EXPECT_EQ(call->GetErrorCode(), -105) << k;
        // Gives back the test's reference. The object returns to the pool when the receive thread
        // has let go of its own as well, hence the polling below.
        call->Release();
        EXPECT_TRUE(WaitUntil([&] { return comm.IsOffline(); })) << k;
        EXPECT_TRUE(WaitUntil([&] { return requestsInUse() == 0; })) << k;
        EXPECT_EQ(comm.GetPendingCount(), 0);
        EXPECT_LE(comm.GetInUseCount(), buffersInUse + 1) << k; // the packet being dispatched
    }
}

TEST_F(ConnectionTest, BadFramesBreakTheLinkCleanly)
{
    struct Case
    {
        const char* name;
        sim::Faults faults;
    };
    // One wrong frame per case: a length too large, a length too small, a frame cut short and
    // plain noise. The link has to go down after each, since the start of the next frame can no
    // longer be found.
    std::vector<Case> cases(4);
    cases[0] = {"length 5000", {}};
    cases[0].faults.badLength = 5000;
    cases[1] = {"length 5", {}};
    cases[1].faults.badLength = 5;
    cases[2] = {"truncated", {}};
    cases[2].faults.truncate = true;
    cases[3] = {"garbage", {}};
    cases[3].faults.garbage = 64;
    for (auto& c : cases)
    {
        ASSERT_TRUE(Connect()) << c.name;
        comm.SetAutoReconnect(false);
        server.SetFaults(c.faults);
        CFixCall* call = Ask(990001);
        // The exact code is left open, and being negative is enough here; what matters is that the
        // call returns and the link goes down.
        EXPECT_LT(call->GetErrorCode(), 0) << c.name;
        call->Release();
        EXPECT_TRUE(WaitUntil([&] { return comm.IsOffline(); })) << c.name;
        EXPECT_EQ(comm.GetPendingCount(), 0) << c.name;
    }
}

TEST_F(ConnectionTest, OversizedCompressedAnswerIsIncomplete)
{
    ASSERT_TRUE(Connect());
    sim::Faults f;
    f.oversizedCompressed = true;
    server.SetFaults(f);
    CFixCall* call = Ask(990004, [](CFixCall* r) { r->SetLong(1, 3); });
    // The answer's incompleteness is reported as the call's return code, not as a broken link.
    EXPECT_EQ(call->GetReturnCode(), -108);
    call->Release();
    // The same connection answers the next request, so the damage stays with the one call.
    CFixCall* next = Ask(990001, [](CFixCall* r) { r->SetString(5, "still fine"); });
    EXPECT_EQ(next->GetString(5), "still fine");
    next->Release();
}

namespace
{
void OnPush(CStdFixComm* comm, LONG pushId, LONG flag)
{
    // Stored before a counter rises, so a test that has waited for a counter reads an id that is
    // already set.
    g_log->lastId = pushId;
    if (flag == 0)
    {
        // The key is copied into the log's own string, because the push fields belong to the push
        // being delivered.
        g_log->lastKey = (const char*)comm->GetPushString(2);
        ++g_log->data;
    }
    else if (flag == 1)
        ++g_log->ended;
    else
        ++g_log->renewed;
}
} // namespace

TEST_F(ConnectionTest, SubscriptionPushesAndUnsubscribe)
{
    ASSERT_TRUE(Connect());
    comm.BeginRequest(990006);
    comm.SetString(220, "600001");
    comm.SetLong(2, 10);
    LONG id = comm.Subscribe(&OnPush, 7);
    ASSERT_GT(id, 0) << comm.GetLastErrorText();
    EXPECT_TRUE(WaitUntil([&] { return log.data >= 3; }));
    EXPECT_EQ(log.lastKey, "600001");
    EXPECT_EQ(log.lastId, id);
    EXPECT_EQ(comm.GetActiveCount(), 1);
    // Neither zero, which Subscribe returns on failure, nor an id that was never given out may
    // remove anything; the real id still works afterwards.
    EXPECT_FALSE(comm.Unsubscribe(0));
    EXPECT_FALSE(comm.Unsubscribe(id + 100));
    EXPECT_TRUE(comm.Unsubscribe(id));
    EXPECT_EQ(comm.GetActiveCount(), 0);
    int after = log.data;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One push may already be on its way through the receive thread when Unsubscribe returns, so a
    // single further one is allowed.
    EXPECT_LE(log.data, after + 1);

    comm.BeginRequest(990009);
    // The server refuses this function, and Subscribe then returns 0 and keeps the server's text.
    EXPECT_EQ(comm.Subscribe(&OnPush, 0), 0);
    EXPECT_EQ(comm.GetLastErrorText(), "订阅失败");
}

TEST_F(ConnectionTest, ServerEndedSubscriptionIsRenewed)
{
    ASSERT_TRUE(Connect());
    comm.BeginRequest(990007);
    comm.SetLong(1, 1);
    comm.SetLong(2, 10);
    LONG id = comm.Subscribe(&OnPush, 0);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(WaitUntil([&] { return log.ended >= 1; }));
    // The renewal thread tries every 5 s.
    EXPECT_TRUE(WaitUntil([&] { return log.renewed >= 1; }, 7000));
    // The renewal keeps the id the application already holds, and the subscription stays a single
    // active entry throughout.
    EXPECT_EQ(log.lastId, id);
    EXPECT_EQ(comm.GetActiveCount(), 1);
}

TEST_F(ConnectionTest, ReconnectsReauthenticatesAndResubscribes)
{
    ASSERT_TRUE(Connect());
    comm.SetReconnectInterval(1);
    // Set after connecting, so it replaces the local address the connection had taken as its
    // station.
    comm.SetStation("TERM-9");
    LONG ids[2];
    for (LONG& id : ids)
    {
        comm.BeginRequest(990006);
        comm.SetLong(2, 20);
        id = comm.Subscribe(&OnPush, 0);
        ASSERT_GT(id, 0);
    }
    EXPECT_EQ(ids[1], ids[0] + 1);
    // Counted before the drop. Exactly one more is expected, because both subscriptions are
    // renewed over the same new link.
    int handshakes = server.HandshakeCount();
    server.DropAll();
    EXPECT_TRUE(WaitUntil([&] { return log.renewed >= 2; }, 8000));
    EXPECT_EQ(server.HandshakeCount(), handshakes + 1);
    EXPECT_FALSE(comm.IsOffline());
    EXPECT_EQ(comm.GetActiveCount(), 2);
    int before = log.data;
    // At least three further pushes, which shows that data flows again and not merely that the
    // renewal was announced.
    EXPECT_TRUE(WaitUntil([&] { return log.data > before + 2; }));
    server.ClearRequests();
    CFixCall* call = Ask(990001);
    EXPECT_EQ(call->GetReturnCode(), 1);
    call->Release();
    auto reqs = server.Requests();
    ASSERT_FALSE(reqs.empty());
    // The station the application set stays; the new local address differs
    // from it, so sub-field 9 says the station changed.
    std::string header = reqs.back().items.Get(8);
    EXPECT_EQ(header.substr(header.size() - 4), "|1|1") << header;
}

// Connect with an empty text fails without a text, even after an earlier
// connection: the server list it empties is not read again.
TEST_F(ConnectionTest, EmptyConnectionTextFailsAfterAConnection)
{
    ASSERT_TRUE(Connect());
    int connections = server.ConnectionCount();
    // A null pointer is treated like an empty text.
    for (const char* text : {"", (const char*)nullptr})
    {
        EXPECT_FALSE(comm.Connect(text));
        EXPECT_EQ(comm.GetLastErrorCode(), 1);
        EXPECT_EQ(comm.GetLastErrorTextOfSocket(), "");
        // The link that was up is given up as well: a failed Connect does not leave the former
        // connection in use.
        EXPECT_TRUE(comm.IsOffline());
    }
    // The server has seen no new connection, so neither call fell back on an address used before.
    EXPECT_EQ(server.ConnectionCount(), connections);
}

namespace
{
// Guards g_renewed, which the callback fills on a thread of the connection while the test reads
// it.
std::mutex g_renewLock;
std::vector<LONG> g_renewed;

void OnRenew(CStdFixComm*, LONG pushId, LONG flag)
{
    // Flag 2 announces a renewal. Data pushes and ended subscriptions are passed over, so the list
    // holds the order of the renewals alone.
    if (flag != 2)
        return;
    std::lock_guard<std::mutex> lock(g_renewLock);
    g_renewed.push_back(pushId);
}
} // namespace

// After a reconnection the subscriptions are renewed from the last to the
// first, each with its own key (tag 220) and its old push id.
TEST_F(ConnectionTest, ResubscribesLastToFirstWithKeysAndPushIds)
{
    {
        std::lock_guard<std::mutex> lock(g_renewLock);
        // The list is global and would keep entries of a former run in the same process.
        g_renewed.clear();
    }
    ASSERT_TRUE(Connect());
    comm.SetReconnectInterval(1);
    const char* keys[] = {"K1", "K2"};
    LONG ids[2];
    for (int i = 0; i < 2; ++i)
    {
        comm.BeginRequest(990006);
        comm.SetString(220, keys[i]);
        comm.SetLong(2, 1000);
        ids[i] = comm.Subscribe(&OnRenew, 0);
        ASSERT_GT(ids[i], 0);
    }
    // Cleared after both subscriptions went out, so that the 990006 requests found below are the
    // renewals.
    server.ClearRequests();
    server.DropAll();
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(g_renewLock);
            return g_renewed.size() >= 2;
        },
        8000));
    {
        std::lock_guard<std::mutex> lock(g_renewLock);
        // The order of the callbacks has to match the order of the keys the server received:
        // ids[1] goes with K2 and ids[0] with K1.
        EXPECT_EQ(g_renewed, (std::vector<LONG>{ids[1], ids[0]}));
    }
    std::vector<std::string> sent;
    for (auto& r : server.Requests())
        if (r.function == "990006")
            sent.push_back(r.items.Get(220));
    EXPECT_EQ(sent, (std::vector<std::string>{"K2", "K1"}));
    EXPECT_EQ(comm.GetActiveCount(), 2);
    // The old ids still serve to unsubscribe after the renewal.
    EXPECT_TRUE(comm.Unsubscribe(ids[0]));
    EXPECT_TRUE(comm.Unsubscribe(ids[1]));
}

namespace
{
// The application's kind of connection class: derived, overriding only the
// destructor.
class CDerivedComm : public CStdFixComm
{
public:
    // The override keyword makes this fail to compile if the base destructor is not virtual.
    ~CDerivedComm() override = default;
};
} // namespace

// Deleting a connection of a derived class while its receive thread runs:
// the thread is stopped before any part of the object goes, so none of its
// calls (the buffer allocator's hooks, the link-broken hook) meets an object
// whose destruction has begun. The thread sat in a read with an idle link,
// or was closing the dropped link and connecting again.
TEST(DerivedConnection, DeletedWhileItsReceiveThreadRuns)
{
    for (bool dropped : {false, true})
    {
        // A new server for each round, so the handshake count starts afresh. It is destroyed at
        // the end of the round, after the connection has been deleted.
        sim::SimServer server;
        sim::RegisterTestFunctions(server);
        ASSERT_NE(server.Start(), 0);
        auto* comm = new CDerivedComm;
        ASSERT_TRUE(comm->Connect(("127.0.0.1@" + std::to_string(server.Port()) + "/TCP").c_str()));
        comm->SetAutoReconnect(true);
        // No pause between attempts, so in the second round the receive thread goes straight from
        // closing the link to connecting again.
        comm->SetReconnectInterval(0);
        CFixCall* call = comm->NewRequest();
        call->SetFunction(990001);
        call->SetLong(11, 42);
        EXPECT_TRUE(call->SendAndGetNext()) << dropped;
        // Released first, because the request object comes from the connection that is about to be
        // deleted.
        call->Release();
        if (dropped)
        {
            // Closed and opened again on the receive thread.
            server.DropAll();
            // The first handshake came from Connect, and the second shows the reconnection under
            // way. The deletion can therefore meet the thread while it is still finishing that
            // work.
            EXPECT_TRUE(WaitUntil([&] { return server.HandshakeCount() >= 2; })) << dropped;
        }
        // Deleted without being disconnected first, so stopping the thread is left entirely to the
        // destruction.
        delete comm;
    }
}

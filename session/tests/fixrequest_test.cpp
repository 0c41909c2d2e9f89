// The request wrapper against the loopback server: what goes out, how the
// rows read, the live-request count, the 120 s wait bound on an injected
// clock, a refused send, a broken link and copying rows into record sets.
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>

#include "comm/FixCall.h"
#include "records/FixRecord.h"
#include "session/FixRequest.h"
#include "session/Milliseconds.h"
#include "session/tests/SessionFixture.h"

using namespace sessiontest;

namespace
{
std::atomic<LONG> g_fakeNow{0};
// How often the clock was read: the wrapper reads its start only once the
// request has gone out, so the server seeing the request does not yet mean
// the start is taken.
std::atomic<int> g_clockReads{0};
LONG FakeClock()
{
    ++g_clockReads;
    return g_fakeNow.load();
}

// A handler that answers only when the test opens its gate.
struct Gate
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    void WaitOpen()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
};

class FixRequestTest : public SessionTest
{
protected:
    void TearDown() override { SetMillisecondSource(nullptr); }
};
} // namespace

TEST_F(FixRequestTest, SendsFunctionAndItemsAndReadsEveryRow)
{
    server.Register("700001", Rows({sim::Items().Add(507, 1).Add(2007, "A001").Add(729, "12.5"),
                                    sim::Items().Add(507, 1).Add(2007, "B002").Add(729, "7"),
                                    sim::Items().Add(507, -3).Add(508, "无此代码")}));
    Connect();
    LONG before = CFixRequest::GetOpenCount();
    CFixRequest* r = CFixRequest::Create(&comm);
    EXPECT_EQ(CFixRequest::GetOpenCount(), before + 1);
    r->SetFunction(700001);
    EXPECT_TRUE(r->SetString(2007, "A001"));
    EXPECT_TRUE(r->SetString(2010, nullptr));
    EXPECT_TRUE(r->SetLong(528, -42));
    EXPECT_TRUE(r->SetDouble(729, 12.50));
    // A value with the item end byte would inject an item: refused.
    EXPECT_FALSE(r->SetString(100, "a\x01" "605=X"));
    r->SendAndWait();
    EXPECT_TRUE(r->IsAnswered());
    EXPECT_EQ(r->GetRowCount(), 3);

    sim::Items sent = LastRequest("700001");
    EXPECT_EQ(sent.Get(2007), "A001");
    EXPECT_EQ(sent.Get(2010, "absent"), "");
    EXPECT_EQ(sent.Get(528), "-42");
    EXPECT_EQ(sent.Get(729), "12.5");
    EXPECT_EQ(sent.Find(100), nullptr);

    std::vector<std::string> codes;
    std::vector<double> prices;
    while (r->NextRow())
    {
        if (r->GetLong(507) < 0)
        {
            EXPECT_EQ(r->GetString(508), "无此代码");
            EXPECT_EQ(r->GetErrorText(), "无此代码");
            continue;
        }
        EXPECT_TRUE(r->HasField(2007));
        EXPECT_FALSE(r->HasField(9999));
        EXPECT_EQ(r->GetString(9999), "");
        EXPECT_EQ(r->GetLong(9999), 0);
        codes.push_back((const char*)r->GetString(2007));
        prices.push_back(r->GetDouble(729));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"A001", "B002"}));
    EXPECT_EQ(prices, (std::vector<double>{12.5, 7.0}));
    CFixRequest::Release(r);
    EXPECT_EQ(CFixRequest::GetOpenCount(), before);
}

TEST_F(FixRequestTest, RawBytesOfADownloadChunk)
{
    std::string chunk("\x00\x01zip\xff", 6);
    server.Register("700002", [chunk](sim::Session&, const sim::Request&, sim::Reply& reply)
                    { reply.Row(sim::Items().Add(507, 1).Add(95, (long long)chunk.size()).AddRaw(chunk)); });
    Connect();
    CFixRequest* r = CFixRequest::Create(&comm);
    r->SetFunction(700002);
    r->SendAndWait();
    ASSERT_TRUE(r->NextRow());
    int n = -1;
    const char* bytes = r->GetBinary(&n);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, n), chunk);
    CFixRequest::Release(r);
}

TEST(FixRequestWithoutConnection, DoesNothingAndReportsTheTimeOut)
{
    LONG before = CFixRequest::GetOpenCount();
    CFixRequest* r = CFixRequest::Create(nullptr);
    EXPECT_EQ(CFixRequest::GetOpenCount(), before);
    r->SetFunction(1);
    EXPECT_FALSE(r->SetString(1, "x"));
    EXPECT_FALSE(r->SetLong(1, 1));
    r->SendAndWait();
    EXPECT_FALSE(r->IsAnswered());
    EXPECT_FALSE(r->NextRow());
    EXPECT_EQ(r->GetString(1), "");
    EXPECT_EQ(r->GetRowCount(), 0);
    int n = 7;
    EXPECT_EQ(r->GetBinary(&n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r->GetErrorText(), "通讯超时，超过120秒没有应答！");
    CFixRequest::Release(r);
    EXPECT_EQ(CFixRequest::GetOpenCount(), before);
    CFixRequest::Release(nullptr);
}

// The wait gives up only when strictly more than 120 s passed since the
// send: an answer at 119 s (and at exactly 120 s) is read, one at 121 s is
// reported with the time-out text and reads empty.
TEST_F(FixRequestTest, WaitBoundOnTheInjectedClock)
{
    struct Case
    {
        LONG elapsed;
        bool answered;
    } cases[] = {{119000, true}, {120000, true}, {121000, false}};
    SetMillisecondSource(FakeClock);
    Connect();
    for (const Case& c : cases)
    {
        // Shared with the handler: the server's thread may still be leaving
        // the gate when the case ends.
        auto gate = std::make_shared<Gate>();
        std::string function = "7001" + std::to_string(c.elapsed / 1000);
        server.Register(function, [gate](sim::Session&, const sim::Request&, sim::Reply& reply)
                        {
                            gate->WaitOpen();
                            reply.Row(sim::Items().Add(507, 1).Add(508, "好").Add(1, 5));
                        });
        g_fakeNow = 1000;
        CFixRequest* r = CFixRequest::Create(&comm);
        r->SetFunction(atol(function.c_str()));
        std::atomic<bool> done{false};
        g_clockReads = 0;
        std::thread waiter([&] { r->SendAndWait(); done = true; });
        ASSERT_TRUE(server.WaitForRequests(function, 1, 5000));
        // The clock moves only after the wrapper has taken its start from
        // it; moved earlier, the start itself would be the late time.
        ASSERT_TRUE(WaitUntil([] { return g_clockReads.load() > 0; }, 5000)) << c.elapsed;
        g_fakeNow = 1000 + c.elapsed;
        if (c.answered)
        {
            // Still waiting: the limit is not passed.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            EXPECT_FALSE(done.load()) << c.elapsed;
        }
        else
            EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 2000)) << c.elapsed;
        gate->Open();
        waiter.join();
        EXPECT_EQ(r->IsAnswered() != 0, c.answered) << c.elapsed;
        if (c.answered)
        {
            ASSERT_TRUE(r->NextRow());
            EXPECT_EQ(r->GetLong(1), 5);
            EXPECT_EQ(r->GetErrorText(), "好");
        }
        else
        {
            EXPECT_EQ(r->GetErrorText(), "通讯超时，超过120秒没有应答！");
            // The library still reads the late row, but the wrapper shows
            // nothing of an answer it gave up on.
            r->NextRow();
            EXPECT_EQ(r->GetLong(1), 0);
            EXPECT_EQ(r->GetString(508), "");
            EXPECT_EQ(r->GetErrorText(), "通讯超时，超过120秒没有应答！");
        }
        CFixRequest::Release(r);
    }
}

// A request the library refuses to send ends the wait at once with the
// library's own text instead of waiting out 120 s for the time-out text.
TEST_F(FixRequestTest, RefusedSendEndsAtOnceWithTheLibrarysText)
{
    // Never connected: the library refuses every send.
    SetMillisecondSource(FakeClock);
    g_fakeNow = 5000;
    CFixRequest* r = CFixRequest::Create(&comm);
    ASSERT_NE(r->GetCall(), nullptr);
    r->SetFunction(700003);
    r->SetString(1, "x");
    auto start = std::chrono::steady_clock::now();
    r->SendAndWait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(r->IsAnswered());
    EXPECT_FALSE(r->NextRow());
    EXPECT_EQ(r->GetCall()->GetErrorCode(), OrloComm::FIXCALL_NOT_SENDABLE);
    CString text = r->GetErrorText();
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text, r->GetCall()->GetErrorText());
    EXPECT_NE(text, "通讯超时，超过120秒没有应答！");
    CFixRequest::Release(r);
}

TEST_F(FixRequestTest, BrokenLinkCompletesWithTheLibrarysText)
{
    auto gate = std::make_shared<Gate>();
    server.Register("700004", [gate](sim::Session&, const sim::Request&, sim::Reply& reply)
                    {
                        gate->WaitOpen();
                        reply.Row(sim::Items().Add(507, 1));
                    });
    Connect();
    comm.SetAutoReconnect(false);
    CFixRequest* r = CFixRequest::Create(&comm);
    r->SetFunction(700004);
    std::thread waiter([&] { r->SendAndWait(); });
    ASSERT_TRUE(server.WaitForRequests("700004", 1, 5000));
    server.DropAll();
    waiter.join();
    gate->Open();
    EXPECT_TRUE(r->IsAnswered());
    EXPECT_FALSE(r->NextRow());
    EXPECT_EQ(r->GetString(508), "");
    EXPECT_EQ(r->GetErrorText(), "连接已经中断!");
    CFixRequest::Release(r);
}

TEST_F(FixRequestTest, CompleteAnswerWithoutMessageGivesNoErrorText)
{
    server.Register("700005", Rows({sim::Items().Add(507, 1)}));
    Connect();
    CFixRequest* r = CFixRequest::Create(&comm);
    r->SetFunction(700005);
    r->SendAndWait();
    ASSERT_TRUE(r->NextRow());
    EXPECT_EQ(r->GetErrorText(), "");
    CFixRequest::Release(r);
}

// Fields the header knows are copied by identity and converted to their
// types; a field of identity 0 and a field the row lacks keep their values;
// tags the header does not know are ignored; the full field count returns.
TEST_F(FixRequestTest, CopyRowToCopiesKnownIdentitiesOnly)
{
    server.Register("700006", Rows({sim::Items()
                                        .Add(507, 1)
                                        .Add(2007, "C003")
                                        .Add(528, "1500")
                                        .Add(729, "3.14159")
                                        .Add(4444, "stray")}));
    Connect();
    static const tagFIXHEADERINFO table[] = {{2007, "ZQDM", "C8", 0},
                                             {528, "CJSL", "N8", 0},
                                             {729, "ZXJ", "R9.3", 0},
                                             {706, "ZGBJ", "R9.3", 0},
                                             {0, "", "", 0}};
    CFixRecord target;
    target.Create(table);
    target.GetMemRecord()->Append(nullptr, TRUE);
    target.Set(706, 9.5);
    CFixRequest* r = CFixRequest::Create(&comm);
    r->SetFunction(700006);
    r->SendAndWait();
    ASSERT_TRUE(r->NextRow());
    EXPECT_EQ(r->CopyRowTo(&target), 4);
    EXPECT_EQ(target.Get(2007), "C003");
    EXPECT_EQ(target.GetLong(528), 1500);
    EXPECT_EQ(target.Get(729), "3.142");
    EXPECT_EQ(target.GetDouble(706), 9.5);
    CFixRequest::Release(r);
}

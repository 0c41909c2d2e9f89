// The voucher's requests against the loopback exchange: the dictionary
// cache with its keys, the server time with its own tick, the customer
// record, and the variables of a voucher from a fixture order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "sim/SimPassword.h"
#include "tests/support/SimFixture.h"
#include "voucher/CustomerInfo.h"
#include "voucher/DictCache.h"
#include "voucher/LibraryObjects.h"
#include "voucher/PagedRecordSet.h"
#include "voucher/ReportDoc.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/VoucherOrder.h"

using OrloComm::CFixCall;
using OrloComm::CStdFixComm;

namespace
{
// A clock the tests move by hand, in milliseconds, so that 90 seconds pass without waiting. It is
// shared by the tests of this file, so a test that uses it sets its own start value first.
DWORD g_tick = 1000;
DWORD TestTick()
{
    return g_tick;
}

// The business items of a request, without the header items 8 and 35.
std::vector<std::pair<int, std::string>> Body(const sim::Request& r)
{
    // The items keep the order in which they were sent, and repeated tags stay, so the tests can
    // check positions as well as values.
    std::vector<std::pair<int, std::string>> out;
    for (const auto& item : r.items.list())
        if (item.first != 8 && item.first != 35)
            out.push_back(item);
    return out;
}

// A simulated exchange with one connected client for every test. The order replies depend on
// category and cancelled, which a test may change at any time before its request.
class VoucherSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a dead
        // server.
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(comm.Connect(sim.Address().c_str()));
        // The orders the tests ask for: the order number picks the category.
        sim.Server().Register("306009", [this](sim::Session&, const sim::Request& r, sim::Reply& y) {
            Order(r, y);
        });
        sim.Server().Register("406003", [this](sim::Session&, const sim::Request& r, sim::Reply& y) {
            Order(r, y);
        });
        // The global cache outlives the fixture, so every test has to point it to its own
        // connection before anything is looked up through it.
        GetDictCache().SetConnection(&comm);
    }
    // Answers an order request. Number 999 is refused with code -7, number 5 gets the product code
    // 999999, which is not in the product table, and other numbers get 100001.
    void Order(const sim::Request& r, sim::Reply& y)
    {
        long number = (long)r.items.GetLong(681);
        if (number == 999)
        {
            y.Error(-7, "委托不存在");
            return;
        }
        sim::Items row;
        // The requested number is sent back under 681, while the category and the cancelled mark
        // come from the fixture at the time of the request, not at the time of registration.
        row.Add(507, 1).Add(681, number).Add(2007, number == 5 ? "999999" : "100001").Add(683, category)
            .Add(755, cancelled ? "W" : "0").Add(610, "99").Add(684, 100).Add(682, "12.50").Add(697, "0101");
        y.Row(row);
    }
    // A failed ASSERT in here leaves this helper only, not the test that called it; the test is
    // marked as failed but runs on.
    void LogIn(const char* customer, const char* password)
    {
        CFixCall* call = comm.NewRequest();
        call->SetFunction(190101);
        call->SetString(605, customer);
        call->SetString(598, sim::ScramblePassword(password).c_str());
        call->SetLong(781, 0);
        ASSERT_TRUE(call->SendAndGetNext());
        // Receiving an answer is not enough, since a refusal is an answer too. A login succeeded
        // only if the return code is above zero.
        ASSERT_GT(call->GetReturnCode(), 0) << call->GetString(508).GetString();
        call->Release();
    }
    // Picks the recorded requests of one function, in order of arrival. The result is a copy, so
    // requests made later do not change it; call ClearRequests first to count from a known point.
    std::vector<sim::Request> Asked(const char* function)
    {
        std::vector<sim::Request> out;
        for (auto& r : sim.Server().Requests())
            if (r.function == function)
                out.push_back(r);
        return out;
    }

    // Declared before comm so that it is destroyed after it: the client closes its connection
    // while the server still exists.
    testsupport::SimFixture sim;
    CStdFixComm comm;
    std::string category = "1";
    bool cancelled = false;
};
} // namespace

TEST_F(VoucherSim, DictionaryKeysAndCombinedKeys)
{
    // A cache of its own, empty at the start, so the request counts below do not depend on what
    // other tests have loaded into the global one.
    CDictCache cache;
    cache.SetConnection(&comm);
    // The sort field (binary search) and another field (a scan).
    EXPECT_EQ(cache.Lookup("tCQ_GQDM", "GQDM", "100002", "GQMC"), "青禾米业");
    EXPECT_EQ(cache.Lookup("tCQ_GQDM", "GQMC", "青禾米业", "GQDM"), "100002");
    EXPECT_EQ(cache.Lookup("tCQ_GQDM", "GQDM", "100002  ", "GQMC"), "青禾米业") << "trailing blanks";
    // Lookup hands back the key itself when no row matches, so a voucher shows the bare code
    // instead of a gap.
    EXPECT_EQ(cache.Lookup("tCQ_GQDM", "GQDM", "777777", "GQMC"), "777777");
    // The key comes as text but the field holds integers, so the two have to be compared as
    // numbers.
    EXPECT_EQ(cache.Lookup("tCQ_WTLB", "WTLB", "2", "WTLBMC"), "卖出") << "an integer sort field";
    EXPECT_EQ(cache.Lookup("tJGGL", "JGDM", "0101", "JGJC"), "总部营业部");
    EXPECT_EQ(cache.LookupPair("tKHQZ", "YYB", "0102 ", "KHQZ", "02", "QZMC"), "做市商");
    // Unlike Lookup, a pair without a match gives an empty text, not the key. The same goes for
    // LookupCode below.
    EXPECT_EQ(cache.LookupPair("tKHQZ", "YYB", "0102", "KHQZ", "05", "QZMC"), "");
    EXPECT_EQ(cache.LookupCode("tXTDM", "FLDM", "ZJLB", "BM", 8, "BMSM"), "营业执照");
    EXPECT_EQ(cache.LookupCode("tXTDM", "FLDM", "ZJLB", "BM", 7, "BMSM"), "");
    EXPECT_EQ(cache.LookupPair("tXTDM", "FLDM", "ZJLB", "BM", "1", "BMSM"), "护照");
    EXPECT_FALSE(cache.IsBitSetCategory("ZJLB"));
    // Each table came once.
    const size_t asked = Asked("101009").size();
    // A key not asked for before, in a table already held: the answer must come from memory
    // without another request.
    cache.Lookup("tCQ_GQDM", "GQDM", "100003", "GQMC");
    EXPECT_EQ(Asked("101009").size(), asked);
    // The text fields of rows lost their trailing blanks.
    CReportRecordSet* products = cache.FindTable("tCQ_GQDM");
    ASSERT_NE(products, nullptr);
    // The binary search on GQDM is valid only while the rows are sorted on this very field.
    EXPECT_EQ(products->GetSortField(), products->FindField("GQDM"));

    // Only "tZQDM" asks with 9020 = 1; the first request's tags in order.
    sim.Server().ClearRequests();
    // The key "x" is of no interest here; the lookup is made to cause the table request that is
    // examined below.
    cache.Lookup("tZQDM", "ZQDM", "x", "ZQMC");
    cache.Lookup("tBZ", "BZ", "x", "BZMC");
    auto requests = Asked("101009");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].items.Get(9020), "1");
    EXPECT_EQ(requests[1].items.Find(9020), nullptr);
    const auto items = Body(requests[1]);
    // Guards the three indexes that follow. Items after the third may exist and are not checked.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].first, 566);
    EXPECT_EQ(items[1].first, 988);
    EXPECT_EQ(items[2].first, 755);

    // A table the server does not have is not kept: asked again next time.
    sim.Server().ClearRequests();
    EXPECT_EQ(cache.Lookup("tNONE", "A", "key", "B"), "key");
    EXPECT_EQ(cache.LookupPair("tNONE", "A", "1", "B", "2", "C"), "");
    EXPECT_EQ(cache.FindTable("tNONE"), nullptr);
    // Three calls but two requests: Lookup and LookupPair each ask the server, while FindTable
    // looks only among the tables already held.
    EXPECT_EQ(Asked("101009").size(), 2u);

    // A cache without a connection still answers: Lookup falls back to the key, and LoadTable
    // reports the failure with a negative number.
    CDictCache offline;
    EXPECT_EQ(offline.Lookup("tCQ_GQDM", "GQDM", "100002", "GQMC"), "100002");
    EXPECT_LT(offline.LoadTable("tCQ_GQDM"), 0);
}

TEST_F(VoucherSim, ServerTimeAdvancesWithItsOwnTick)
{
    CDictCache cache;
    cache.SetTickSource(TestTick);
    g_tick = 5000;
    LONG offline = cache.GetServerTime(); // no connection: the local clock
    // Two seconds of tolerance, since the clock may move on between the two readings.
    EXPECT_LE(std::abs(offline - (LONG)time(nullptr)), 2);

    cache.SetConnection(&comm);
    sim.Server().ClearRequests();
    // The first call with a connection fetches the time and remembers the tick, here 5000, from
    // which later calls count.
    LONG first = cache.GetServerTime();
    EXPECT_EQ(Asked("101002").size(), 1u);
    // The date is worked out from the time already held, which is why the count further down is
    // still one request.
    EXPECT_EQ(cache.GetServerDate(), DateNumberFromTime((LONG)time(nullptr)));
    // 90000 milliseconds are the 90 seconds expected in the next line.
    g_tick += 90000;
    EXPECT_EQ(cache.GetServerTime(), first + 90);
    EXPECT_EQ(Asked("101002").size(), 1u) << "between refreshes the tick advances the time";
    // A tick below the fetch tick (the counter wrapped) asks again.
    g_tick = 100;
    // The tick is now 100, below the 5000 of the fetch. The difference would be meaningless, so
    // the time is fetched anew.
    cache.GetServerTime();
    EXPECT_EQ(Asked("101002").size(), 2u);
}

TEST(ServerTime, ClockTextsOfTheServer)
{
    // 09:30:00 fetched 90 s ago reads 09:31:30 of that day; a time text of
    // fewer than three parts reads as midnight.
    sim::SimServer server;
    std::string clock = "09:30:00";
    // The handler refers to clock itself, so changing the string later in the test changes the
    // next reply.
    server.Register("101002", [&clock](sim::Session&, const sim::Request&, sim::Reply& y) {
        y.Row(sim::Items().Add(507, 1).Add(578, "20260105").Add(1219, clock));
    });
    // The server has to be started before its port can be put into the client's address.
    ASSERT_NE(server.Start(), 0);
    CStdFixComm comm;
    ASSERT_TRUE(comm.Connect(("127.0.0.1@" + std::to_string(server.Port()) + "/TCP").c_str()));
    struct tm t = {};
    // Years count from 1900 and months from 0, so 126 and 0 stand for January 2026.
    t.tm_year = 126;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 31;
    t.tm_sec = 30;
    // Leaves it to mktime to decide on summer time, so the expected value is right in any local
    // time zone.
    t.tm_isdst = -1;
    CDictCache cache;
    cache.SetConnection(&comm);
    cache.SetTickSource(TestTick);
    g_tick = 1000;
    cache.GetServerTime();
    g_tick += 90000;
    EXPECT_EQ(cache.GetServerTime(), (LONG)mktime(&t));
    EXPECT_EQ(DateNumberFromTime(cache.GetServerTime()), 20260105);

    clock = "09:30";
    // A new cache is needed, because the first one holds a time and would not ask the server for
    // the shorter text.
    CDictCache shortText;
    shortText.SetConnection(&comm);
    shortText.SetTickSource(TestTick);
    // The tick has not moved since this cache's fetch, so nothing is added and the result is
    // exactly midnight.
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    EXPECT_EQ(shortText.GetServerTime(), (LONG)mktime(&t));
}

// A category of "tXTDM" whose codes are bits: a code's text lists the texts
// of every code that shares a bit with it, in row order, wherever the
// binary search lands among the category's rows.
TEST(DictionaryBits, ABitSetCategoryCollectsTheTextsOfItsBits)
{
    // FLDMBM is the sort key: up to eight characters of category and twenty digits of code make
    // its 28 bytes.
    const char* layout = "FLDM[C8],BM[N9],BMSM[C16],DZXXBZ[N1],FLDMBM[C28]";
    // The table's rows: `before` and `after` rows of other categories
    // around the bit-set category QX, and one ordinary category AB.
    auto rows = [layout](int before, int after) {
        // Builds the table in a record set and returns the raw image of each row, as the server
        // sends it.
        CReportRecordSet t;
        t.Define(layout);
        auto add = [&t](const char* category, int code, const char* text, int bits) {
            t.AppendRow(nullptr);
            t.SetText(0, category);
            t.SetDouble(1, code);
            t.SetText(2, text);
            t.SetDouble(3, bits);
            CString number;
            number.Format("%d", code);
            // The zero padding makes the text order equal to the number order. Without it, code 10
            // would sort before code 2.
            t.SetText(4, CString(category) + ZeroPad20(number));
        };
        add("AB", 7, "seven", 0);
        // QA sorts before QX and QZ after it, so the two counts shift the place of the bit-set
        // rows in the sorted table.
        for (int i = 0; i < before; ++i)
            add("QA", i, "before", 0);
        // Sent out of order; the cache sorts on FLDMBM.
        add("QX", 4, "C", 1);
        add("QX", 1, "A", 1);
        add("QX", 8, "D", 1);
        add("QX", 2, "B", 1);
        for (int i = 0; i < after; ++i)
            add("QZ", i, "after", 0);
        std::vector<std::string> images;
        for (LONG r = 0; r < t.GetRowCount(); ++r)
        {
            // The buffer must hold exactly one row, because ReadRow writes straight into it. A
            // std::string also keeps the zero bytes of the image.
            std::string image((size_t)t.GetRowSize(), '\0');
            t.GoTo(r);
            t.ReadRow(image.data());
            images.push_back(image);
        }
        return images;
    };
    int before = 0, after = 0;
    sim::SimServer server;
    // The counts are captured by reference, so every load gets a table of the sizes set in the
    // loop below.
    server.Register("101009", [&](sim::Session&, const sim::Request& r, sim::Reply& y) {
        if (r.items.Get(566) != "tXTDM")
        {
            y.Error(-1, "no table");
            return;
        }
        // The first row describes the table by its layout; the rows after it each carry one raw
        // row image.
        y.Row(sim::Items().Add(507, 1).Add(1815, layout).Add(9109, 4));
        for (const std::string& image : rows(before, after))
            y.Row(sim::Items().Add(507, 1).AddRaw(image));
    });
    ASSERT_NE(server.Start(), 0);
    CStdFixComm comm;
    ASSERT_TRUE(comm.Connect(("127.0.0.1@" + std::to_string(server.Port()) + "/TCP").c_str()));
    // Twelve table shapes, from 5 to 16 rows, make the binary search hit different rows of QX
    // first. It has to collect the neighbours on both sides to find all the codes.
    for (int b : {0, 1, 3, 6})
        for (int a : {0, 2, 5})
        {
            before = b;
            after = a;
            // A new cache for every shape; one that already held the table would never see the new
            // sizes.
            CDictCache cache;
            cache.SetConnection(&comm);
            EXPECT_TRUE(cache.IsBitSetCategory("QX"));
            EXPECT_FALSE(cache.IsBitSetCategory("AB"));
            // 5 is 4 + 1, which gives A (code 1) and C (code 4). They come in sorted order
            // although C was sent first.
            EXPECT_EQ(cache.LookupCode("tXTDM", "FLDM", "QX", "BM", 5, "BMSM"), "A,C") << b << " " << a;
            EXPECT_EQ(cache.LookupCode("tXTDM", "FLDM", "QX", "BM", 15, "BMSM"), "A,B,C,D") << b << " " << a;
            // 0 shares no bit with a code, so the list is empty.
            EXPECT_EQ(cache.LookupCode("tXTDM", "FLDM", "QX", "BM", 0, "BMSM"), "");
            // The text "10" is read as the decimal number 8 + 2, which gives B and D.
            EXPECT_EQ(cache.LookupPair("tXTDM", "FLDM", "QX", "BM", "10", "BMSM"), "B,D") << b << " " << a;
            // An ordinary category: the category and the code in 20 digits.
            EXPECT_EQ(cache.LookupCode("tXTDM", "FLDM", "AB", "BM", 7, "BMSM"), "seven");
            // An ordinary category needs the exact code; 8 is not matched to the row with code 7.
            EXPECT_EQ(cache.LookupCode("tXTDM", "FLDM", "AB", "BM", 8, "BMSM"), "");
        }
}

TEST_F(VoucherSim, CustomerRecordOfALoggedInCustomer)
{
    CCustomerInfo refused;
    // This load comes before any login on purpose. Load is true as soon as a record arrives, so
    // callers must look at m_nReturnCode to learn whether the customer was accepted.
    refused.SetConnection(&comm);
    EXPECT_TRUE(refused.Load(testsupport::kSimInvestor.number)) << "an error answer is still a record";
    EXPECT_LT(refused.m_nReturnCode, 0);
    EXPECT_EQ(refused.GetErrorText(), "客户未登录");

    LogIn(testsupport::kSimInvestor.number, testsupport::kSimInvestor.password);
    CCustomerInfo info;
    EXPECT_FALSE(info.Load("x")) << "no connection: nothing sent";
    info.SetConnection(&comm);
    ASSERT_TRUE(info.Load(testsupport::kSimInvestor.number));
    EXPECT_EQ(info.m_strCustomer, testsupport::kSimInvestor.number);
    EXPECT_EQ(info.m_strName, "张伟");
    EXPECT_EQ(info.m_strCertificate, testsupport::kSimInvestor.idNumber);
    EXPECT_EQ(info.m_nCertificateType, 0);
    EXPECT_EQ(info.m_strBranch, "0101");
    EXPECT_EQ(info.m_strGroup, "01");
    EXPECT_EQ(info.m_strGroupName, "普通投资者");
    EXPECT_EQ(info.m_strCard, "6222000000000001");
    EXPECT_EQ(info.m_nOrderMethod, 32);
    EXPECT_EQ(info.GetErrorText(), "");
    EXPECT_EQ(info.m_itemTags.GetSize(), 0) << "nothing waits behind a single record";

    // What is asked: 605 then 988 = 1; an empty customer number goes as an
    // empty 605.
    sim.Server().ClearRequests();
    CCustomerInfo empty;
    empty.SetConnection(&comm);
    // The result does not matter here; only the request recorded by the server is examined.
    empty.Load("");
    auto asked = Asked("302001");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Body(asked[0]), (std::vector<std::pair<int, std::string>>{{605, ""}, {988, "1"}}));
}

TEST(CustomerItems, TwoRecordsAndTheItemsBehindTheFirst)
{
    sim::SimServer server;
    server.Register("302001", [](sim::Session&, const sim::Request&, sim::Reply& y) {
        y.Row(sim::Items().Add(507, 1).Add(613, "first").Add(605, "C1"));
        // The explicit length 5 keeps the zero byte inside the value; without it the string would
        // end at "ab" before being sent.
        y.Row(sim::Items().Add(507, 1).Add(613, "second").Add(605, "C2").Add(777, std::string("ab\0cd", 5)));
        // One compressed answer: both records are queued at once, so the
        // second is waiting when the first becomes current. Sent as two
        // plain packets, the first could be read before the second came.
        y.Compress(4000);
    });
    ASSERT_NE(server.Start(), 0);
    CStdFixComm comm;
    ASSERT_TRUE(comm.Connect(("127.0.0.1@" + std::to_string(server.Port()) + "/TCP").c_str()));
    CCustomerInfo info;
    info.SetConnection(&comm);
    ASSERT_TRUE(info.Load("C"));
    // The members end up with the values of the last record, so the second one overwrites the
    // first.
    EXPECT_EQ(info.m_strName, "second");
    EXPECT_EQ(info.m_strCustomer, "C2");
    // Collected while the first record was current: the second's items.
    ASSERT_EQ(info.m_itemTags.GetSize(), 4);
    // The waiting record has the items 507, 613, 605 and 777, so index 1 is the name and index 3
    // the value with the zero byte.
    EXPECT_EQ(info.m_itemTags[1], 613);
    EXPECT_EQ(info.m_itemValues[1], "second");
    EXPECT_EQ(info.m_itemValues[3], "ab") << "a value ends at its first zero byte";
}

TEST_F(VoucherSim, VoucherVariablesOfAnOrderOfToday)
{
    LogIn(testsupport::kSimInvestor.number, testsupport::kSimInvestor.password);
    CReportDoc doc;
    CString error;
    sim.Server().ClearRequests();
    // Date 0 asks for an order of today, as the request check at the end of this test confirms.
    ASSERT_TRUE(LoadVoucher(&comm, testsupport::kSimInvestor.number, 42, 0, doc, &error)) << error.GetString();
    auto v = [&doc](const char* name) { return std::string(doc.FindVariable(name)->Value.GetString()); };
    EXPECT_EQ(v("_wth"), "42");
    EXPECT_EQ(v("_gqdm"), "100001");
    EXPECT_EQ(v("_gqmc"), "兰溪茶业");
    EXPECT_EQ(v("_wtlbmc"), "买入");
    EXPECT_EQ(v("_btsc"), "买入");
    EXPECT_EQ(v("_zjlbmc"), "身份证");
    EXPECT_EQ(v("_yybmc"), "总部营业部");
    EXPECT_EQ(v("_khh"), testsupport::kSimInvestor.number);
    EXPECT_EQ(v("_khxm"), "张伟");
    EXPECT_EQ(v("_khqz"), "01") << "the customer record's group wins over the order's";
    EXPECT_EQ(v("_gyh"), "00009999");
    EXPECT_EQ(v("NBXT_USER"), "00009999");
    EXPECT_EQ(v("_yxts"), "");
    // The middle box is ticked for category 1, the default of the fixture; the third would be
    // ticked if the order were cancelled.
    EXPECT_EQ(v("_wtlbsc"), "□转让           ■受让              □撤单");
    auto orders = Asked("306009");
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(Body(orders[0]).size(), 1u) << "681 alone";
    EXPECT_EQ(orders[0].items.Get(681), "42");

    // A product the table lacks keeps its code.
    CReportDoc other;
    // Order 5 comes back with product 999999. The dictionary finds no row and returns the key,
    // which then stands in place of the name.
    ASSERT_TRUE(LoadVoucher(&comm, testsupport::kSimInvestor.number, 5, 0, other, &error));
    EXPECT_EQ(other.FindVariable("_gqmc")->Value, "999999");
}

TEST_F(VoucherSim, PastOrdersAskTheHistoryByDate)
{
    LogIn(testsupport::kSimInvestor.number, testsupport::kSimInvestor.password);
    // The date comes from the server's time, not the local clock, because the voucher's choice
    // between today and the past has to be tested against the same day.
    const LONG today = DateNumberFromTime(GetDictCache().GetServerTime());
    // 86400 seconds are one day.
    const LONG yesterday = DateNumberFromTime(GetDictCache().GetServerTime() - 86400);
    struct Case
    {
        LONG date;
        const char* function;
    } cases[] = {{0, "306009"}, {today, "306009"}, {today + 1, "306009"}, {-3, "306009"}, {yesterday, "406003"}};
    // Zero, a negative date, today and tomorrow all ask for today's orders; only a date before
    // today goes to the history.
    for (const Case& c : cases)
    {
        sim.Server().ClearRequests();
        CReportDoc doc;
        CString error;
        ASSERT_TRUE(LoadVoucher(&comm, testsupport::kSimInvestor.number, 7, c.date, doc, &error)) << c.date;
        auto asked = Asked(c.function);
        ASSERT_EQ(asked.size(), 1u) << c.date;
        if (std::string(c.function) == "406003")
        {
            const auto items = Body(asked[0]);
            // The history request names the customer, the order and the date, in this order. The
            // date goes as a number of the form yyyymmdd.
            ASSERT_EQ(items.size(), 3u);
            EXPECT_EQ(items[0], std::make_pair(605, std::string(testsupport::kSimInvestor.number)));
            EXPECT_EQ(items[1], std::make_pair(681, std::string("7")));
            EXPECT_EQ(items[2], std::make_pair(651, std::to_string(yesterday)));
        }
    }
}

TEST_F(VoucherSim, CategoryLinesAndFailures)
{
    // The six check-box lines, 43 GBK bytes each.
    struct Case
    {
        const char* category;
        bool cancelled;
        const char* line;
    } cases[] = {
        {"31", true, "□调出           □调入              ■撤单"},
        {"32", true, "□调出           □调入              ■撤单"},
        {"1", true, "□转让           □受让              ■撤单"},
        {"31", false, "□调出           ■调入              □撤单"},
        {"32", false, "■调出           □调入              □撤单"},
        {"1", false, "□转让           ■受让              □撤单"},
        {"2", false, "■转让           □受让              □撤单"},
        {"", false, "■转让           □受让              □撤单"},
        {"31 ", false, "■转让           □受让              □撤单"},
    };
    // A cancelled order ticks the third box whatever its category, but 31 and 32 keep their own
    // labels. The comparison is exact: "31 " with a blank is not 31 and gets the line of an
    // unknown category.
    for (const Case& c : cases)
    {
        CString line = VoucherCategoryLine(c.category, c.cancelled);
        // GetLength counts bytes: three boxes and six characters of two bytes each make 18, and
        // the 25 blanks bring it to 43. The count would be different with UTF-8 literals.
        EXPECT_EQ(line.GetLength(), 43) << c.category;
        EXPECT_EQ(line, c.line) << c.category;
    }

    // Not logged in: the customer record is refused and nothing else is asked.
    CReportDoc doc;
    CString error;
    sim.Server().ClearRequests();
    EXPECT_FALSE(LoadVoucher(&comm, testsupport::kSimInvestor.number, 1, 0, doc, &error));
    EXPECT_EQ(error, "客户未登录");
    // The customer record is loaded first, and its refusal ends the work before an order is
    // requested.
    EXPECT_TRUE(Asked("306009").empty());

    LogIn(testsupport::kSimInvestor.number, testsupport::kSimInvestor.password);
    // After the login the customer part succeeds, so this failure comes from the order request;
    // its text joins a fixed beginning with the server's code and message.
    EXPECT_FALSE(LoadVoucher(&comm, testsupport::kSimInvestor.number, 999, 0, doc, &error));
    EXPECT_EQ(error, "读D取委托信息失败:-7/委托不存在");

    // Takes effect at the next request, because the handler reads the member when it answers.
    category = "31";
    cancelled = false;
    CReportDoc transfer;
    ASSERT_TRUE(LoadVoucher(&comm, testsupport::kSimInvestor.number, 8, 0, transfer, &error));
    // Category 31 has a wording of its own here, where the buy order of the earlier test shows the
    // plain category name.
    EXPECT_EQ(transfer.FindVariable("_btsc")->Value, "规范确权");
}

// The fixture exchange's queries and market data: paging with 763 and
// 9110, changed quotes by position, the intraday push of 660004, bars,
// tick trades, certificates, the voucher's order queries and fund history.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/tests/SimTestClient.h"

using namespace sim;
using simtest::CustomerClient;
using simtest::Num;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;
using testsupport::SimFixture;

namespace
{
// Sends a logged-in customer's requests to a fixture exchange and checks the answer rows by tag
// number. Google Test builds a new fixture object for each test, so an order placed in one does
// not show in another. Long lists are walked by position: tag 763 of the last row read goes back
// in the next request, which continues after it. A negative 507 in a single row is how a refusal
// shows, while an empty answer means that nothing matched.
class ExchangeQueries : public ::testing::Test
{
protected:
    // Both members are already built when this runs, so the login has been tried; a failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(investor.loggedIn);
    }
    SimFixture sim;
    // Must stay declared after sim: it is constructed from it and has to be destroyed before it.
    CustomerClient investor{sim, kSimInvestor};
};

// Gives the local date as eight digits, year first, so plain string comparison orders the results
// as dates. DaysAgo(0) is today.
std::string DaysAgo(int days)
{
    time_t t = time(nullptr) - days * 86400;
    tm local{};
    localtime_r(&t, &local);
    char buf[16];
    strftime(buf, sizeof buf, "%Y%m%d", &local);
    return buf;
}
} // namespace

TEST_F(ExchangeQueries, HistoryTradesPageWithPositionAndPageSize)
{
    // Signed once and copied for each page, so that only the position and page size differ between
    // requests.
    Items range = investor.Sig(Items().Add(618, DaysAgo(400)).Add(590, DaysAgo(0)));
    std::vector<std::string> seen;
    std::string position;
    std::vector<size_t> pageSizes;
    // Three pages are enough; the cap of five keeps a server that always returns full pages from
    // looping the test forever.
    for (int page = 0; page < 5; ++page)
    {
        Items ask = range;
        // The position is still empty on the first round, which asks for the start of the list.
        ask.Add(763, position).Add(9110, 90);
        auto rows = investor.Call(406001, ask);
        pageSizes.push_back(rows.size());
        for (auto& r : rows)
        {
            EXPECT_EQ(r.GetLong(507), 1);
            EXPECT_EQ(r.Get(605), kSimInvestor.number);
            seen.push_back(r.Get(522));
            // Overwritten by each row, so after the loop it holds the last row's position for the
            // next request.
            position = r.Get(763);
        }
        // A page shorter than asked for is the last one: here the third, with 20 rows.
        if (rows.size() != 90)
            break;
    }
    // 200 past trades of this customer: 90, 90, 20.
    EXPECT_EQ(pageSizes, (std::vector<size_t>{90, 90, 20}));
    // std::unique drops only neighbouring duplicates, hence the sort; getting the end back means
    // that nothing was dropped.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "no row twice across pages";
    EXPECT_EQ(seen.size(), 200u);

    // The page size of 200 could hold the whole history, so fewer than 40 rows can only come from
    // the dates.
    auto narrow = investor.Call(406001, investor.Sig(Items().Add(618, DaysAgo(3)).Add(590, DaysAgo(1)).Add(9110, 200)));
    EXPECT_GT(narrow.size(), 0u);
    EXPECT_LT(narrow.size(), 40u) << "the date range counts";
    for (auto& r : narrow)
        EXPECT_GE(r.Get(526), DaysAgo(3));

    // A malformed position must be refused, not read as the start of the list or, for "12abc", as
    // 12.
    for (const char* bad : {"x", "-1", "12abc"})
    {
        auto refused = investor.Call(406001, Items(range).Add(763, bad).Add(9110, 90));
        ASSERT_EQ(refused.size(), 1u) << bad;
        EXPECT_LT(refused[0].GetLong(507), 0) << bad;
    }
    // A long page travels compact or compressed; the rows read the same.
    EXPECT_TRUE(investor.LastAnswerComplete());
}

TEST_F(ExchangeQueries, HistoryOrdersFilterByStateAndFundHistoryPages)
{
    // Shared by the three order queries below; 500 exceeds the 200 rows there are, so no paging is
    // involved.
    Items base = investor.Sig(Items().Add(618, DaysAgo(400)).Add(590, DaysAgo(0)).Add(9110, 500).Add(755, "O"));
    auto all = investor.Call(406002, base);
    EXPECT_EQ(all.size(), 200u);
    EXPECT_EQ(all[0].Get(1898).size(), 8u);
    // 753 takes a comma-separated list of states. All 200 orders fall within 5, 6 and 7, and the
    // query for 8 shows that the filter really excludes rows.
    auto traded = investor.Call(406002, Items(base).Add(753, "5,6,7"));
    EXPECT_EQ(traded.size(), 200u);
    EXPECT_TRUE(investor.Call(406002, Items(base).Add(753, "8")).empty());

    auto moves = investor.Call(403201, investor.Sig(Items().Add(618, DaysAgo(400)).Add(590, DaysAgo(0)).Add(9110, 150)));
    ASSERT_EQ(moves.size(), 150u);
    for (int tag : {651, 9115, 9116, 501, 797, 730, 716, 511, 514})
        EXPECT_NE(moves[0].Find(tag), nullptr) << tag;
    // Continues from row 150 of the same range, leaving 200 - 150 = 50 rows.
    auto next = investor.Call(403201, investor.Sig(Items().Add(618, DaysAgo(400)).Add(590, DaysAgo(0))
                                                       .Add(763, moves.back().Get(763)).Add(9110, 150)));
    EXPECT_EQ(next.size(), 50u);
    EXPECT_TRUE(investor.Call(303010, investor.Sig(Items().Add(9110, 200))).empty()) << "no movement today yet";

    auto fees = investor.Call(106019, investor.Sig(Items().Add(1332, 0).Add(9109, 1).Add(9110, 200)));
    ASSERT_EQ(fees.size(), 2u);
    EXPECT_EQ(fees[0].Get(694), "12503");
    EXPECT_EQ(fees[0].Get(766), "100.00");
}

TEST_F(ExchangeQueries, ChangedQuotesComeByPosition)
{
    // Without a position every one of the 30 products is returned, and the last row's position
    // covers them all.
    auto first = investor.Call(106201, Items().Add(988, 1));
    ASSERT_EQ(first.size(), 30u);
    std::string position = first.back().Get(763);
    ASSERT_FALSE(position.empty());
    EXPECT_TRUE(investor.Call(106201, Items().Add(988, 1).Add(763, position)).empty())
        << "nothing changed since";

    // A trade in 100004 moves its quote only.
    Items q = investor.One(106202, Items().Add(2007, "100004").Add(1332, 1));
    // Priced at the 850 just read from the quote so that it trades at once; an order left waiting
    // would not give the volume checked below.
    Items order = investor.Sig(Items().Add(2007, "100004").Add(2012, kSimInvestor.account).Add(684, 100)
                                   .Add(682, q.Get(850)).Add(683, 1));
    ASSERT_EQ(investor.One(206111, order).GetLong(507), 1);
    // Asks from the position taken before the trade, so exactly the products changed since then
    // come back.
    auto changed = investor.Call(106201, Items().Add(988, 1).Add(763, position));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].Get(2007), "100004");
    EXPECT_GT(changed[0].GetLong(528), 0);
    // Compared as numbers, because as strings "99" would sort after "100".
    EXPECT_GT(std::stoll(changed[0].Get(763)), std::stoll(position));

    // The ticker moves quotes by itself.
    position = changed[0].Get(763);
    // Called directly, so the test need not wait for a timer.
    sim.Exchange().Tick();
    EXPECT_FALSE(investor.Call(106201, Items().Add(988, 1).Add(763, position)).empty());
    auto ticks = investor.Call(306201, Items().Add(2007, "100004").Add(9020, 1));
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.back().GetLong(528), 100);
    // The tag must be present but blank: Find has to return an item, and its value has length
    // zero.
    EXPECT_EQ(ticks.back().Find(605)->size(), 0u) << "the market sees no customer";
}

TEST_F(ExchangeQueries, IntradayPushFollowsTheSubscriptionUntilCancelled)
{
    auto answer = investor.Call(660004, Items().Add(220, "range(1756:100001)"), kKindSubscribe);
    ASSERT_EQ(answer.size(), 1u);
    ASSERT_EQ(answer[0].GetLong(507), 1);
    // Every push carries this id, and the cancel below names the subscription by it.
    const std::string id = answer[0].Get(384);
    ASSERT_FALSE(id.empty());
    int pushes = 0;
    // Three in a row show that the pushes go on, not just one snapshot after the subscribe.
    for (int i = 0; i < 3; ++i)
    {
        Header h;
        std::string body;
        ASSERT_TRUE(investor.Read(h, body));
        EXPECT_EQ(h.kind, kKindPush);
        Items push;
        ASSERT_TRUE(ParseItems(body, push));
        EXPECT_EQ(push.Get(384), id);
        EXPECT_EQ(push.Get(1756), "100001");
        EXPECT_EQ(push.Get(651), SimExchange::Today());
        EXPECT_FALSE(push.Get(729).empty());
        ++pushes;
    }
    EXPECT_EQ(pushes, 3);
    // Cancelled: the unsubscribe is answered and the pushes stop.
    investor.Send(660004, Items().Add(384, id), kKindUnsubscribe);
    // Pushes sent before the cancel took effect may still be on the link ahead of its answer, so
    // they are read and dropped.
    for (;;)
    {
        Header h;
        std::string body;
        ASSERT_TRUE(investor.Read(h, body));
        if (h.kind != kKindPush)
            break;
    }
    // The pause gives a stray push time to arrive, and the unrelated call after it makes the
    // client read the link, so one would be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    investor.Call(101002, Items());
    EXPECT_TRUE(investor.Pushes().empty()) << "no push after the cancel";

    // An unlisted code, a code without the range form, and a range with no code.
    for (const char* bad : {"range(1756:999999)", "100001", "range(1756:)"})
    {
        auto refused = investor.Call(660004, Items().Add(220, bad), kKindSubscribe);
        EXPECT_LT(refused.at(0).GetLong(507), 0) << bad;
    }
    EXPECT_LT(investor.Call(660004, Items().Add(220, "range(1756:100001)")).at(0).GetLong(507), 0)
        << "a plain request is no subscription";
}

TEST_F(ExchangeQueries, DailyAndIntradayBars)
{
    std::string position;
    size_t total = 0;
    // 60 bars in pages of 25 come as 25, 25 and 10, so three rounds reach the short page.
    for (int page = 0; page < 3; ++page)
    {
        auto rows = investor.Call(406103, Items().Add(2007, "100001").Add(618, DaysAgo(360)).Add(590, DaysAgo(0))
                                              .Add(763, position).Add(9110, 25));
        for (auto& r : rows)
        {
            EXPECT_GT(r.GetLong(528), 0);
            EXPECT_GT(r.GetLong(651), 19000101);
            EXPECT_GE(Num(r, 707), Num(r, 704));
            position = r.Get(763);
        }
        total += rows.size();
        if (rows.size() != 25)
            break;
    }
    EXPECT_EQ(total, 60u);
    // The product code goes in 1756 here, but in 2007 for the paged query above; both must give
    // the same 60 days.
    auto daily = investor.Call(106209, Items().Add(1756, "100001"));
    EXPECT_EQ(daily.size(), 60u);
    auto minutes = investor.Call(106207, Items().Add(1756, "100001"));
    EXPECT_EQ(minutes.size(), 30u);
    EXPECT_EQ(minutes[0].Get(1756), "100001");
    EXPECT_EQ(minutes[0].Get(527).size(), 8u);
    EXPECT_LT(investor.Call(106207, Items().Add(1756, "nosuch")).at(0).GetLong(507), 0);
}

TEST_F(ExchangeQueries, HoldingsCertificatesAndVoucherOrders)
{
    auto holdings = investor.Call(306002, investor.Sig(Items().Add(988, 1)));
    ASSERT_EQ(holdings.size(), 3u);
    // Only the presence of each tag is checked, since a client looks fields up by number.
    for (int tag : {2010, 757, 2011, 615, 729, 760, 1209, 761, 2012, 2007, 1894, 599, 511})
        EXPECT_NE(holdings[0].Find(tag), nullptr) << tag;
    auto certificates = investor.Call(306130, Items().Add(605, kSimInvestor.number).Add(2012, kSimInvestor.account)
                                                  .Add(2007, "100001").Add(9108, 0));
    ASSERT_EQ(certificates.size(), 5u);
    EXPECT_FALSE(certificates[0].Get(725).empty());
    EXPECT_EQ(certificates[0].Get(2010), "兰溪茶业");

    // The voucher asks for an order by its number alone, on the link the
    // customer logged in on.
    Items q = investor.One(106202, Items().Add(2007, "100002").Add(1332, 1));
    Items placed = investor.One(206111, investor.Sig(Items().Add(2007, "100002").Add(2012, kSimInvestor.account)
                                                         .Add(684, 100).Add(682, q.Get(842)).Add(683, 1)));
    ASSERT_EQ(placed.GetLong(507), 1);
    Items order = investor.One(306009, Items().Add(681, placed.Get(681)));
    EXPECT_EQ(order.GetLong(507), 1);
    EXPECT_EQ(order.Get(2007), "100002");
    EXPECT_EQ(order.Get(697), "0101");
    for (int tag : {527, 755, 2008, 1894, 2012, 610, 751, 750, 511, 830, 886, 528, 753, 680, 683, 1898, 684, 524, 525, 682})
        EXPECT_NE(order.Find(tag), nullptr) << tag;
    // The order is found only under its own date: the same number asked for nine days back is
    // refused.
    Items past = investor.One(406003, Items().Add(605, kSimInvestor.number).Add(681, "500000").Add(651, DaysAgo(1)));
    EXPECT_EQ(past.GetLong(507), 1) << past.Get(508);
    EXPECT_LT(investor.One(406003, Items().Add(605, kSimInvestor.number).Add(681, "500000").Add(651, DaysAgo(9))).GetLong(507), 0);

    // Someone else's link cannot read it.
    CustomerClient other(sim, kSimInvestor2, "W10.0.0.2,DISK02,L10.0.0.2,000000000002");
    ASSERT_TRUE(other.loggedIn);
    EXPECT_LT(other.One(306009, Items().Add(681, placed.Get(681))).GetLong(507), 0);
    // This names the first customer's number and repeats the request that succeeded above, so
    // access follows the login of the link, not the number sent.
    EXPECT_LT(other.One(406003, Items().Add(605, kSimInvestor.number).Add(681, "500000").Add(651, DaysAgo(1))).GetLong(507), 0);
}

TEST_F(ExchangeQueries, RegionsAndPackagesForDelivery)
{
    auto regions = investor.Call(101016, Items());
    ASSERT_EQ(regions.size(), 10u);
    EXPECT_EQ(regions[0].Get(9101), "110000");
    EXPECT_EQ(regions[0].Get(9103), "1");
    EXPECT_EQ(regions[2].Get(9104), "110100");
    auto packages = investor.Call(6997, Items().Add(2007, "100001"));
    ASSERT_EQ(packages.size(), 2u);
    // Code that takes any 507 other than 1 for a failure would lose this row.
    EXPECT_EQ(packages[1].GetLong(507), 2) << "the package number travels in 507";
    EXPECT_EQ(packages[1].Get(9003), "二号礼盒");
    // A product without packages gives no rows at all, not a refusal row.
    EXPECT_TRUE(investor.Call(6997, Items().Add(2007, "100030")).empty());
}

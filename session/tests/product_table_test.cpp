// The product and quote table: the list from the fixture exchange, finding a
// product by code and pinyin code, the incremental refresh with its volume
// increase, first-time products and missing codes, one product's full quote
// and the market makers' book, and the per-product extras.
#include <gtest/gtest.h>

#include "session/ExtendedProfile.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/tests/RecorderWindow.h"
#include "tests/support/SimFixture.h"

using namespace sessiontest;

namespace
{
// Each test starts from a product list freshly loaded over a real connection to the simulated
// server. The table, the sort mode and the quote position are globals that outlive a test, so
// SetUp resets the ones it names, and a test that changes other globals has to allow for the tests
// after it.
class ProductTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp, and gtest then skips the test body, so no test runs
        // against an unconnected comm.
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(comm.Connect(sim.Address().c_str())) << (const char*)comm.GetErrorText();
        // Both are reset before the load: the mode decides how the list is sorted, and a position
        // left by an earlier test would go out with the first refresh, where the tests expect
        // none.
        g_nExtOrderMode = 0;
        g_szQuotePosition[0] = 0;
        LoadProductList(&comm);
        // The load itself leaves requests and posted messages behind. They are dropped here
        // because the tests compare both lists exactly.
        sim.Server().ClearRequests();
        main.Take();
    }
    int Row(const char* code) { return FindProductIndex(code); }

    // Members are destroyed in reverse order, so comm goes while the server it is connected to
    // still exists.
    testsupport::SimFixture sim;
    CTradeFixComm comm;
    RecorderWindow main;
};

// One row of a 106201 answer. The position is repeated in every row as item 763.
struct QuoteRow
{
    std::string code;
    long long volume;
    std::string position;
};

// The handler keeps the two pointers, not copies: a test assigns new rows to change the next
// answer and reads positions to see what each request carried. Both vectors must therefore outlive
// the last request.
sim::Handler ChangedQuotes(std::vector<QuoteRow>* rows, std::vector<std::string>* positions)
{
    return [rows, positions](sim::Session&, const sim::Request& r, sim::Reply& reply)
    {
        // The default text marks a request without item 763, so that a missing position can be
        // told from an empty one.
        positions->push_back(r.items.Get(763, "(none)"));
        for (auto& q : *rows)
            reply.Row(sim::Items()
                          .Add(507, 1)
                          .Add(2007, q.code)
                          .Add(528, q.volume)
                          .Add(524, q.volume * 10)
                          .Add(842, "5.5")
                          .Add(843, 300)
                          .Add(850, "5.6")
                          .Add(851, 400)
                          .Add(763, q.position));
    };
}
} // namespace

TEST_F(ProductTest, ListIsSortedByCodeAndFoundByCodeOrPinyin)
{
    ASSERT_EQ(g_recProducts.GetCount(), 30);
    // The comparison is strict, so two rows with the same code fail as well as two in the wrong
    // order.
    for (int i = 1; i < 30; ++i)
        EXPECT_LT(g_recProducts.Get(2007, i - 1).Compare(g_recProducts.Get(2007, i)), 0);
    int row = Row("100001");
    ASSERT_GE(row, 0);
    EXPECT_EQ(g_recProducts.Get(2010, row), "兰溪茶业");
    EXPECT_EQ(Row("lxcy"), row);
    EXPECT_EQ(Row("LXCY"), row);
    EXPECT_EQ(Row("QHMY"), Row("100002"));
    EXPECT_EQ(Row("nothing"), -1);
    EXPECT_EQ(Row(""), -1);
    // An exact code wins over a pinyin code that happens to be equal.
    g_recProducts.Set(643, "100002", row);
    // Row 100001 comes before 100002 in the sorted table, so a single pass that tested both fields
    // of each row would stop at the wrong one.
    EXPECT_NE(Row("100002"), row);
    EXPECT_EQ(g_recProducts.Get(2007, Row("100002")), "100002");
}

TEST_F(ProductTest, UpperCasingKeepsDoubleByteCharacters)
{
    // Only ASCII letters fold; a double-byte character stays whole, even
    // when its trail byte is a letter.
    int row = Row("100003");
    g_recProducts.Set(643, "Q乙B", row);
    EXPECT_EQ(Row("q乙b"), row);
    // 0x81 0x61 is one character whose trail byte is 'a': folding it would
    // make another character.
    g_recProducts.Set(643, "\x81\x61Z", row);
    EXPECT_EQ(Row("\x81\x61z"), row);
    // 0x41 is what 0x61 becomes when it is folded as a letter. If the search folded trail bytes,
    // this different character would match the row too.
    EXPECT_EQ(Row("\x81\x41z"), -1);
}

TEST_F(ProductTest, ListSortedByIssueDateWhenTheProfileSaysSo)
{
    // The mode counts only while the list is loaded, so it goes back to 0 at once and the rows
    // keep the order they got.
    g_nExtOrderMode = 1;
    LoadProductList(&comm);
    g_nExtOrderMode = 0;
    // Newest first. Equal dates are allowed, since several products can share an issue date.
    for (int i = 1; i < g_recProducts.GetCount(); ++i)
        EXPECT_GE(g_recProducts.Get(1410, i - 1).Compare(g_recProducts.Get(1410, i)), 0);
}

TEST_F(ProductTest, ListSkipsErrorRows)
{
    // The refused row stands between two good ones, which shows that the loader goes on after it.
    // B is sent before A so that the sort is visible as well.
    sim.Server().Register("106001", [](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          {
                              EXPECT_EQ(r.items.Get(9020), "1");
                              EXPECT_EQ(r.items.Get(988), "1");
                              reply.Row(sim::Items().Add(507, 1).Add(2007, "B"));
                              reply.Error(-1, "错误");
                              reply.Row(sim::Items().Add(507, 1).Add(2007, "A"));
                          });
    LoadProductList(&comm);
    // Two rows, not thirty-two: a load replaces the list that SetUp fetched.
    ASSERT_EQ(g_recProducts.GetCount(), 2);
    EXPECT_EQ(g_recProducts.Get(2007, 0), "A");
}

TEST_F(ProductTest, IncrementalRefreshMeasuresVolumeAndPostsChanges)
{
    std::vector<QuoteRow> rows = {{"100001", 100, "P1"}};
    std::vector<std::string> positions;
    sim.Server().Register("106201", ChangedQuotes(&rows, &positions));
    int a = Row("100001");

    // First time: bit 1 and a post even though the volume is what it was.
    g_recProducts.Set(528, (LONG)100, a);
    RefreshChangedQuotes(&comm, FALSE);
    // The first post names the changed row. The second, with row 0, closes each refresh even when
    // nothing changed.
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 32, a}, {WM_DATA_CHANGED, 32, 0}}));
    EXPECT_EQ(g_recProducts.GetLong(9020, a), PRODUCT_QUOTE_LOADED | PRODUCT_VOLUME_BASELINE);
    EXPECT_EQ(g_recProducts.GetLong(776, a), 0);
    EXPECT_EQ(g_recProducts.GetDouble(1588, a), 5.5);
    EXPECT_EQ(g_recProducts.GetLong(1578, a), 300);
    EXPECT_EQ(g_recProducts.GetDouble(1593, a), 5.6);
    EXPECT_EQ(g_recProducts.GetLong(1583, a), 400);
    EXPECT_STREQ(g_szQuotePosition, "P1");

    // A rise of 50 with the baseline known: 776 = 50; a fall: 0.
    rows = {{"100001", 150, "P2"}};
    RefreshChangedQuotes(&comm, FALSE);
    // 150 - 100 = 50, measured against the volume stored by the refresh before.
    EXPECT_EQ(g_recProducts.GetLong(776, a), 50);
    // Item 524 divided by 528: 1500 / 150 = 10.
    EXPECT_EQ(g_recProducts.GetDouble(1734, a), 10.0);
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 32, a}, {WM_DATA_CHANGED, 32, 0}}));
    rows = {{"100001", 120, "P3"}};
    RefreshChangedQuotes(&comm, FALSE);
    // From 150 to 120 gives 0, not -30. The 120 is still stored, or the next refresh would see a
    // change again.
    EXPECT_EQ(g_recProducts.GetLong(776, a), 0);
    main.Take();
    // No change: only the closing post.
    RefreshChangedQuotes(&comm, FALSE);
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 32, 0}}));
    // Each request carries the position from the answer before it, so the list runs one step
    // behind the answers. An empty position is not sent at all.
    EXPECT_EQ(positions, (std::vector<std::string>{"(none)", "P1", "P2", "P3"}));

    // The clear flag sends no position.
    RefreshChangedQuotes(&comm, TRUE);
    // P3 is still stored at this point, and the flag alone keeps it out of the request.
    EXPECT_EQ(positions.back(), "(none)");
}

TEST_F(ProductTest, AFirstTimeProductAfterAPositionClearsThePosition)
{
    std::vector<QuoteRow> rows = {{"100001", 10, "P1"}};
    std::vector<std::string> positions;
    sim.Server().Register("106201", ChangedQuotes(&rows, &positions));
    RefreshChangedQuotes(&comm, FALSE);
    // The position was empty when this refresh began, so a first-time product does not stop P1
    // from being kept.
    EXPECT_STREQ(g_szQuotePosition, "P1");
    rows = {{"100002", 10, "P2"}};
    RefreshChangedQuotes(&comm, FALSE);
    EXPECT_EQ(positions.back(), "P1");
    // This request did carry a position, and the answer held a product without a baseline. The
    // position is emptied instead of moving to P2, so the next request goes out without one.
    EXPECT_STREQ(g_szQuotePosition, "");
}

TEST_F(ProductTest, MissingCodesAskOnceForAListReload)
{
    std::vector<QuoteRow> rows = {{"999999", 10, "P1"}};
    std::vector<std::string> positions;
    sim.Server().Register("106201", ChangedQuotes(&rows, &positions));
    RefreshChangedQuotes(&comm, FALSE);
    // The post with 16 asks for the list reload and follows the closing post. The second refresh
    // brings the same unknown code but no second request, so a code the list never gains cannot
    // cause a reload on every refresh.
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 32, 0}, {WM_DATA_CHANGED, 16, 0}}));
    RefreshChangedQuotes(&comm, FALSE);
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 32, 0}}));
}

TEST_F(ProductTest, FullQuoteAndTheMakersBook)
{
    sim.Server().Register("106202", [](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          {
                              std::string code = r.items.Get(2007);
                              // Item 1332 tells the kinds of request apart. NEW001 gets this short
                              // row only for kind 1; for another kind it would fall through to the
                              // ten-level row below.
                              if (code == "NEW001" && r.items.Get(1332) == "1")
                              {
                                  reply.Row(sim::Items().Add(507, 1).Add(2007, code).Add(2010, "新品").Add(528, 40).Add(524, 400));
                                  return;
                              }
                              if (code == "BAD")
                              {
                                  reply.Error(-1, "无此产品");
                                  return;
                              }
                              sim::Items row;
                              row.Add(507, 1).Add(2007, code).Add(528, 80).Add(524, 1600);
                              // The arrays are paired by index. In the makers' answer slots 0 to 4
                              // end up in 1588 to 1592, and slot 5 starts the other half at 1593.
                              const int prices[] = {842, 844, 846, 848, 1357, 850, 852, 854, 856, 1359};
                              const int volumes[] = {843, 845, 847, 849, 1358, 851, 853, 855, 857, 1360};
                              // The makers' answer is shifted by 100 so that a value shows which
                              // request it came from: slot 0 is 1.5 with volume 10 in the plain
                              // quote, 101.5 with 110 in the makers' book.
                              int level = r.items.GetLong(1332) == 2 ? 100 : 0;
                              for (int i = 0; i < 10; ++i)
                                  row.Add(prices[i], std::to_string(level + i + 1) + ".5")
                                      .Add(volumes[i], level + (i + 1) * 10);
                              reply.Row(row);
                          });
    int a = Row("100001");
    g_nOrderEntryMode = 1;
    RefreshProductQuote(a, &comm);
    // One call fetched both answers. The plain quote keeps its own fields, and the makers' book
    // does not overwrite them.
    EXPECT_EQ(g_recProducts.GetDouble(842, a), 1.5);
    EXPECT_EQ(g_recProducts.GetDouble(1359, a), 10.5);
    EXPECT_EQ(g_recProducts.GetDouble(1588, a), 101.5);
    EXPECT_EQ(g_recProducts.GetDouble(1592, a), 105.5);
    EXPECT_EQ(g_recProducts.GetDouble(1593, a), 106.5);
    EXPECT_EQ(g_recProducts.GetLong(1578, a), 110);
    EXPECT_EQ(g_recProducts.GetLong(1587, a), 200);
    // 1600 / 80 = 20.
    EXPECT_EQ(g_recProducts.GetDouble(1734, a), 20.0);
    EXPECT_TRUE(g_recProducts.GetLong(9020, a) & PRODUCT_QUOTE_LOADED);
    EXPECT_NE(g_recProducts.GetLong(1739, a), 0);
    // Loaded once: the next refresh asks only for the makers' book.
    sim.Server().ClearRequests();
    RefreshProductQuote(a, &comm);
    auto requests = sim.Server().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].items.Get(1332), "2");
    // A refused single-product answer leaves the row as it was.
    EXPECT_EQ(LoadProductQuote(&comm, a, "BAD", "CQ"), a);
    EXPECT_EQ(g_recProducts.Get(2007, a), "100001");

    // A product the table lacks is appended in order and announced.
    main.Take();
    // Row -1 stands for a product without a row. The index returned must be the one after sorting,
    // which the comparison with Row() below checks.
    int added = LoadProductQuote(&comm, -1, "NEW001", "CQ");
    ASSERT_GE(added, 0);
    EXPECT_EQ(g_recProducts.GetCount(), 31);
    EXPECT_EQ(g_recProducts.Get(2007, added), "NEW001");
    EXPECT_EQ(added, Row("NEW001"));
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_TRADE_COMMAND, 25, 0}, {WM_DATA_CHANGED, 16, 0}}));
}

TEST_F(ProductTest, ExtrasFromTheMarketMakingAndDeliveryRequests)
{
    g_nParam0611 = 1;
    g_nParam0625 = 1;
    g_strDeliveryTime.Empty();
    sim.Server().Register("106017", [](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          { reply.Row(sim::Items().Add(507, 1).Add(2012, "M" + r.items.Get(2007)).Add(973, "0.0525").Add(1240, "20271231")); });
    sim.Server().Register("6994", [](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          {
                              if (r.items.Get(2007) == "100002")
                                  reply.Error(-1, "无");
                              else
                                  reply.Row(sim::Items().Add(507, 1).Add(1526, "20250101").Add(1605, 77).Add(1722, 5));
                          });
    LoadProductExtras(&comm);
    int a = Row("100001"), b = Row("100002");
    EXPECT_EQ(g_recProducts.Get(2012, a), "M100001");
    // The answer's fraction 0.0525 is stored as a percentage, 5.25. The product is not exact in
    // binary, hence the tolerance.
    EXPECT_NEAR(g_recProducts.GetDouble(973, a), 5.25, 1e-9);
    EXPECT_EQ(g_recProducts.Get(1240, a), "20271231");
    EXPECT_EQ(g_recProducts.Get(1526, a), "20250101");
    EXPECT_EQ(g_recProducts.GetLong(1605, a), 77);
    EXPECT_EQ(g_recProducts.GetLong(1722, a), 5);
    // The refused request leaves the date blank, which the second half of the test relies on.
    EXPECT_EQ(g_recProducts.Get(1526, b), "");

    // With Deliverytime the dates come from the profile's table instead.
    sim.Server().ClearRequests();
    g_nParam0611 = 0;
    g_strDeliveryTime = "100002|20260606";
    static const tagFIXHEADERINFO dates[] = {
        {2007, "GQDM", "C8", 0}, {1526, "JGRQ", "C8", 0}, {0, "", "", 0}};
    g_recDeliveryDates.Create(dates);
    int row = g_recDeliveryDates.GetMemRecord()->Append(nullptr, true);
    g_recDeliveryDates.Set(2007, "100002", row);
    g_recDeliveryDates.Set(1526, "20260606", row);
    LoadProductExtras(&comm);
    // Parameter 0625 is still 1 here, yet with 0611 off and the delivery text set nothing is asked
    // of the server.
    EXPECT_TRUE(sim.Server().Requests().empty());
    // This field was empty before and no request was sent, so the date can only come from the
    // local delivery data.
    EXPECT_EQ(g_recProducts.Get(1526, b), "20260606");
    // These globals would otherwise carry over into later tests.
    g_nParam0625 = 0;
    g_strDeliveryTime.Empty();
}

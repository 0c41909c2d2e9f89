// A fixture of a given size for the whole-program benchmarks: the folder's
// products cut or copied to the count asked for, with what names a product
// no longer listed gone; the orders of the day of the first investor as the
// queries answer them; counts out of range refused; the ticker moving a
// given number of products in turn.
#include <gtest/gtest.h>

#include <set>

#include "sim/tests/SimTestClient.h"

using namespace sim;
using simtest::CustomerClient;
using testsupport::kSimInvestor;
using testsupport::kSimMaker;
using testsupport::SimFixture;

namespace
{
struct SizeCase
{
    int products, orders;
};

class FixtureSize : public ::testing::TestWithParam<SizeCase>
{
};

// The exchange reloaded at the size before the customers log in.
bool Resize(SimFixture& sim, const SizeCase& c, std::string* error)
{
    return sim.Exchange().SetFixtureSize({c.products, c.orders}, *error) &&
           sim.Exchange().Load(SimFixture::DataDir(), *error);
}
} // namespace

TEST_P(FixtureSize, ListsTheProductsAndTheCustomersOrdersAskedFor)
{
    const SizeCase c = GetParam();
    SimFixture sim;
    ASSERT_TRUE(sim.ok()) << sim.Error();
    std::string error;
    ASSERT_TRUE(Resize(sim, c, &error)) << error;
    CustomerClient investor{sim, kSimInvestor};
    ASSERT_TRUE(investor.loggedIn);

    // Every product is listed once, the folder's own first under their
    // codes, the copies under new ones.
    auto quotes = investor.Call(106201, Items().Add(988, 1));
    ASSERT_EQ(quotes.size(), (size_t)c.products);
    std::set<std::string> codes;
    for (auto& q : quotes)
        EXPECT_TRUE(codes.insert(q.Get(2007)).second) << "code listed twice: " << q.Get(2007);
    EXPECT_TRUE(codes.count("100001"));
    EXPECT_EQ(codes.count("100030"), c.products >= 30 ? 1u : 0u);

    auto orders = investor.Call(306004, investor.Sig());
    ASSERT_EQ(orders.size(), (size_t)c.orders);
    std::set<std::string> numbers;
    for (auto& o : orders)
    {
        EXPECT_TRUE(numbers.insert(o.Get(681)).second) << "order number twice: " << o.Get(681);
        EXPECT_TRUE(codes.count(o.Get(2007))) << "an order of an unlisted product " << o.Get(2007);
        EXPECT_EQ(o.Get(605), kSimInvestor.number);
        EXPECT_EQ(o.GetLong(753), 6) << "cancelled whole";
    }
    // None of them is open: nothing to cancel and the funds untouched.
    EXPECT_TRUE(investor.Call(306004, investor.Sig(Items().Add(9020, 1))).empty());
    Items funds = investor.One(303002, investor.Sig(Items().Add(511, "RMB")));
    EXPECT_EQ(funds.Get(826), "0.00") << "frozen funds";

    // The book, the holdings and the market maker's rows name listed
    // products only.
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        for (auto& o : sim.Exchange().orders)
            EXPECT_TRUE(codes.count(o.code)) << "a book order of " << o.code;
        for (auto& h : sim.Exchange().holdings)
            EXPECT_TRUE(codes.count(h.Get(2007))) << "a holding of " << h.Get(2007);
        for (auto& m : sim.Exchange().makerLimits)
            EXPECT_TRUE(codes.count(m.Get(2007))) << "a market-making row of " << m.Get(2007);
    }
    CustomerClient maker{sim, kSimMaker};
    ASSERT_TRUE(maker.loggedIn);
    EXPECT_EQ(maker.Call(306002, maker.Sig()).size(), std::min<size_t>((size_t)c.products, 30))
        << "the market maker holds every listed product of the folder";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FixtureSize,
                         ::testing::Values(SizeCase{10, 10}, SizeCase{30, 0}, SizeCase{200, 3000}),
                         [](const auto& info) {
                             return std::to_string(info.param.products) + "Products" +
                                    std::to_string(info.param.orders) + "Orders";
                         });

TEST(FixtureSizeLimits, CountsOutOfRangeAreRefusedAndTheSizeStays)
{
    SimExchange ex;
    std::string error;
    ASSERT_TRUE(ex.SetFixtureSize({5, 3}, error)) << error;
    const SimExchange::FixtureSize bad[] = {{0, 0},
                                            {-2, 0},
                                            {SimExchange::kMaxSizedProducts + 1, 0},
                                            {10, -1},
                                            {10, SimExchange::kMaxSizedOrders + 1}};
    for (auto& size : bad)
    {
        error.clear();
        EXPECT_FALSE(ex.SetFixtureSize(size, error)) << size.products << " products, " << size.orders << " orders";
        EXPECT_FALSE(error.empty());
    }
    ASSERT_TRUE(ex.Load(SimFixture::DataDir(), error)) << error;
    EXPECT_EQ(ex.products.size(), 5u) << "the last good size holds";
    size_t mine = 0;
    for (auto& o : ex.orders)
        mine += o.customer == kSimInvestor.number;
    EXPECT_EQ(mine, 3u);
    EXPECT_FALSE(ex.SetMovesPerTick(0));
    EXPECT_FALSE(ex.SetMovesPerTick(SimExchange::kMaxSizedProducts + 1));
}

TEST(FixtureSizeTicker, EachTickMovesTheNextProductsInTurn)
{
    SimExchange ex;
    std::string error;
    ASSERT_TRUE(ex.SetFixtureSize({100, 0}, error)) << error;
    ASSERT_TRUE(ex.Load(SimFixture::DataDir(), error)) << error;
    ASSERT_TRUE(ex.SetMovesPerTick(40));
    auto stamps = [&] {
        std::vector<long long> s;
        for (auto& p : ex.products)
            s.push_back(p.changeSeq);
        return s;
    };
    // Every tick moves 40 products (the halted copies of 100030 excepted),
    // the next 40 of the list each time, round to the start.
    std::vector<long long> before = stamps();
    std::set<size_t> moved;
    for (int tick = 0; tick < 2; ++tick)
    {
        ex.Tick();
        std::vector<long long> after = stamps();
        size_t now = 0;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i])
            {
                EXPECT_TRUE(moved.insert(i).second) << "product " << i << " moved twice";
                EXPECT_GE(i, (size_t)tick * 40);
                EXPECT_LT(i, (size_t)tick * 40 + 40);
                ++now;
            }
        EXPECT_GE(now, 38u) << "tick " << tick;
        before = after;
    }
    ex.Tick();
    std::vector<long long> after = stamps();
    EXPECT_NE(after[0], before[0]) << "the third tick goes round to the start";
    EXPECT_NE(after[99], before[99]);
}

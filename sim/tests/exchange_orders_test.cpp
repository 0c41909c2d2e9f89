// The fixture exchange's orders and matching engine: a crossing order
// trades at the resting price, a resting one shows in the book and can be
// cancelled, funds and holdings follow; agreement orders, the market
// maker's quote, pre-orders, deliveries and the refusals a server gives.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sim/tests/SimTestClient.h"

using namespace sim;
using simtest::CustomerClient;
using simtest::Num;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;
using testsupport::kSimMaker;
using testsupport::SimFixture;

namespace
{
// Each test starts a server of its own with one logged-in investor, so prices, funds and holdings
// start from the loaded data and one test's trades do not reach another. The helpers wrap the
// requests used most, and tests take their prices from a fresh quote instead of writing them down.
class ExchangeOrders : public ::testing::Test
{
protected:
    // The client logs in while it is being constructed, so here it is enough to look at the result
    // before a test relies on it.
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(investor.loggedIn);
    }
    // Asks through the investor's link. In the answer 842 and 843 are the best bid and its
    // quantity, and 850 and 851 the best ask. The argument book goes out in 1332: 1 shows the book
    // that customers' orders rest in, 2 is used for the market maker's quote.
    Items Quote(const char* code, int book = 1)
    {
        return investor.One(106202, Items().Add(2007, code).Add(1332, book));
    }
    Items Funds(CustomerClient& c) { return c.One(303002, c.Sig(Items().Add(988, 1))); }
    // Adds up field 2011 over the returned rows, so a holding split over several rows counts in
    // full and no rows give 0.
    long long Held(CustomerClient& c, const char* code)
    {
        long long n = 0;
        for (auto& r : c.Call(306002, c.Sig(Items().Add(2007, code).Add(988, 0))))
            n += r.GetLong(2011);
        return n;
    }
    // Builds a full order request. The category is 1 for a buy, 2 for a sell and 59 to take a
    // declaration, and the price is sent as text with two decimals. Returns the one answer row,
    // with the new order's number in 681.
    Items Order(CustomerClient& c, const char* code, int category, double price, long long qty,
                const Items& more = Items())
    {
        Items i = c.Sig(Items()
                            .Add(599, "CQ")
                            .Add(2007, code)
                            .Add(2012, c.customer.account)
                            .Add(716, "F" + std::string(c.customer.number))
                            .Add(684, qty)
                            .Add(682, FormatNumber(price, 2))
                            .Add(1013, 0)
                            .Add(683, category)
                            .Add(680, 32));
        // The extra fields go in after the fixed ones; they serve for what only some orders carry,
        // such as 1017 for the declaration or 730 for the delivery address.
        for (auto& [t, v] : more.list())
            i.Add(t, v);
        return c.One(206111, i);
    }
    // With 755 = O and 9020 = 1 only orders that can still trade come back. Asking with 9020 = 0
    // instead also lists filled and cancelled orders and the records of cancels.
    std::vector<Items> OpenOrders(CustomerClient& c)
    {
        return c.Call(306004, c.Sig(Items().Add(755, "O").Add(9020, 1).Add(9109, 1)));
    }
    // sim is declared first because the investor connects to it while being constructed.
    SimFixture sim;
    CustomerClient investor{sim, kSimInvestor};
};
} // namespace

TEST_F(ExchangeOrders, CrossingBuyTradesAtTheRestingPriceAndFundsAndHoldingsFollow)
{
    // Funds, holding and quote are read before the order, since the checks below compare
    // differences and not fixed amounts.
    Items before = Funds(investor);
    long long heldBefore = Held(investor, "100006");
    Items q = Quote("100006");
    double ask = Num(q, 850);
    long long askVolume = q.GetLong(851);
    ASSERT_GT(ask, 0);
    // The best level must hold the whole 100, otherwise the order would go on to the next level
    // and pay more than one price.
    ASSERT_GE(askVolume, 100);

    // A limit well above the best ask still pays the ask.
    Items answer = Order(investor, "100006", 1, ask + 0.10, 100);
    ASSERT_EQ(answer.GetLong(507), 1) << answer.Get(508);
    const std::string number = answer.Get(681);
    ASSERT_FALSE(number.empty());
    // npos means that no character outside 0 to 9 was found.
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << "order numbers are decimal";

    auto trades = investor.Call(306003, investor.Sig(Items().Add(9020, 1).Add(9109, 1)));
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].Get(681), number);
    // The order's limit was 0.10 higher, so a trade at the buyer's own price would show up here.
    EXPECT_DOUBLE_EQ(Num(trades[0], 525), ask);
    EXPECT_EQ(trades[0].GetLong(528), 100);
    EXPECT_EQ(trades[0].Get(2010), "南湖莲藕");

    Items after = Funds(investor);
    // The balance falls by exactly price times quantity, so no fee is taken. The tolerance of half
    // a cent absorbs floating point rounding only.
    EXPECT_NEAR(Num(after, 709), Num(before, 709) - ask * 100, 0.005);
    EXPECT_NEAR(Num(after, 826), 0, 0.005) << "nothing stays frozen for a filled order";
    EXPECT_EQ(Held(investor, "100006"), heldBefore + 100);
    EXPECT_EQ(Quote("100006").GetLong(851), askVolume - 100) << "the level shrank";
    EXPECT_DOUBLE_EQ(Num(Quote("100006"), 729), ask) << "the last price is the trade's";

    auto all = investor.Call(306004, investor.Sig(Items().Add(9020, 0).Add(9109, 1)));
    ASSERT_EQ(all.size(), 1u);
    // Field 753 is the order's state. The values checked in these tests are 2 for resting, 4 for
    // partly traded, 5 for filled and 6 for cancelled.
    EXPECT_EQ(all[0].GetLong(753), 5);
    EXPECT_EQ(all[0].GetLong(528), 100);
    EXPECT_EQ(all[0].Get(755), "O");
}

TEST_F(ExchangeOrders, RestingOrderShowsInTheBookAndCancelReleasesItsFunds)
{
    Items q = Quote("100007");
    double bid = Num(q, 842);
    double price = bid + 0.01; // the new best bid, below the ask
    // The gap between bid and ask has to be wider than 0.01; at the ask or above it the order
    // would trade at once instead of resting.
    ASSERT_LT(price, Num(q, 850));
    Items answer = Order(investor, "100007", 1, price, 300);
    ASSERT_EQ(answer.GetLong(507), 1) << answer.Get(508);
    const std::string number = answer.Get(681);

    Items now = Quote("100007");
    EXPECT_DOUBLE_EQ(Num(now, 842), price);
    EXPECT_EQ(now.GetLong(843), 300);
    // A resting buy freezes its full cost, price times 300, in field 826 until it trades or is
    // cancelled.
    EXPECT_NEAR(Num(Funds(investor), 826), price * 300, 0.005);
    auto open = OpenOrders(investor);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].Get(681), number);
    EXPECT_EQ(open[0].GetLong(753), 2);
    // The market's list of open orders shows it without its owner.
    bool listed = false;
    // This request goes out without the customer's credentials: it reads the whole market's orders
    // for one product.
    for (auto& r : investor.Call(306202, Items().Add(755, "O").Add(9020, 1).Add(2007, "100007").Add(2005, 1)))
        if (r.Get(681) == number)
        {
            listed = true;
            EXPECT_EQ(r.Find(605), nullptr);
        }
    EXPECT_TRUE(listed);

    Items cancel = investor.One(206115, investor.Sig(Items().Add(2012, kSimInvestor.account).Add(599, "CQ").Add(681, number)));
    EXPECT_EQ(cancel.GetLong(507), 1) << cancel.Get(508);
    EXPECT_TRUE(OpenOrders(investor).empty());
    EXPECT_NEAR(Num(Funds(investor), 826), 0, 0.005);
    // With the order gone, the earlier best bid shows again, so the cancel has cleared the price
    // level as well as the frozen funds.
    EXPECT_DOUBLE_EQ(Num(Quote("100007"), 842), bid);
    // The cancel leaves its own record behind, naming the order.
    auto all = investor.Call(306004, investor.Sig(Items().Add(9020, 0)));
    ASSERT_EQ(all.size(), 2u);
    // The cancelled order comes first in the list, with all 300 cancelled in 886, and the record
    // of the cancel follows with W in 755.
    EXPECT_EQ(all[0].GetLong(753), 6);
    EXPECT_EQ(all[0].GetLong(886), 300);
    EXPECT_EQ(all[1].Get(755), "W");
    EXPECT_EQ(all[1].Get(1204), number);

    // Cancelling twice is refused, otherwise the same frozen funds could be released a second
    // time.
    Items again = investor.One(206115, investor.Sig(Items().Add(681, number)));
    EXPECT_LT(again.GetLong(507), 0);
    EXPECT_FALSE(again.Get(508).empty());
    // Another customer cannot cancel it.
    Items resting = Order(investor, "100007", 1, bid, 100);
    CustomerClient other(sim, kSimInvestor2);
    ASSERT_TRUE(other.loggedIn);
    // The other customer is properly logged in and names an order that is resting at the bid, so
    // what is left to refuse is that the order belongs to someone else.
    EXPECT_LT(other.One(206115, other.Sig(Items().Add(681, resting.Get(681)))).GetLong(507), 0);
}

TEST_F(ExchangeOrders, PartialFillRestsTheRestAndASellFollowsTheHolding)
{
    Items q = Quote("100001");
    double ask = Num(q, 850);
    long long level = q.GetLong(851);
    // Asks for 200 more than the best level holds, at exactly its price. The level trades in full
    // and the last 200 cannot reach a dearer one, so they rest at that price.
    Items answer = Order(investor, "100001", 1, ask, level + 200);
    ASSERT_EQ(answer.GetLong(507), 1) << answer.Get(508);
    auto open = OpenOrders(investor);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].GetLong(753), 4) << "part traded";
    EXPECT_EQ(open[0].GetLong(528), level);
    EXPECT_DOUBLE_EQ(Num(Quote("100001"), 842), ask) << "the rest is the best bid now";

    // Sell at the market maker's bid: the customer's own resting buy above
    // it is passed over, the holding goes with the trade.
    long long held = Held(investor, "100001");
    // The bid comes from the quote taken before the buy. A fresh quote would show the customer's
    // own resting order as the best bid.
    double bid = Num(q, 842);
    Items before = Funds(investor);
    // The customer's own buy rests at the old ask, above this limit, and would come first by
    // price. Trading with it would leave the holding unchanged, so the checks below tell whether
    // it was skipped.
    Items sell = Order(investor, "100001", 2, bid, 100);
    ASSERT_EQ(sell.GetLong(507), 1) << sell.Get(508);
    EXPECT_EQ(Held(investor, "100001"), held - 100);
    EXPECT_NEAR(Num(Funds(investor), 709), Num(before, 709) + bid * 100, 0.005);
    // After the sale held - 100 are left, so held + 1000 is too many in any case.
    Items tooMany = Order(investor, "100001", 2, bid, held + 1000);
    EXPECT_LT(tooMany.GetLong(507), 0);
    EXPECT_EQ(tooMany.Get(508), "可卖股权数量不足");
}

TEST_F(ExchangeOrders, RefusalsCarryAServerText)
{
    double ask = Num(Quote("100002"), 850);
    // Field 706 is the upper price limit; one whole unit above it is out of range whatever the
    // product's price.
    double up = Num(Quote("100002"), 706);
    struct Case
    {
        const char* what;
        const char* code;
        int category;
        // Price and quantity are text here so that abc and 1e3 can be sent as they are. The Order
        // helper takes numbers and could not produce them.
        std::string price;
        std::string qty;
    } cases[] = {
        {"unknown product", "999999", 1, "10.00", "100"},
        {"halted product", "100030", 1, "10.00", "100"},
        {"above the upper limit", "100002", 1, FormatNumber(up + 1, 2), "100"},
        {"no quantity", "100002", 1, FormatNumber(ask, 2), "0"},
        {"price not a number", "100002", 1, "abc", "100"},
        {"quantity not a number", "100002", 1, FormatNumber(ask, 2), "1e3"},
        {"funds too small", "100002", 1, FormatNumber(ask, 2), "900000"},
        {"placement payment", "100002", 3, FormatNumber(ask, 2), "100"},
        {"unknown category", "100002", 7, FormatNumber(ask, 2), "100"},
        {"confirmation without a declaration", "100002", 59, FormatNumber(ask, 2), "100"},
    };
    for (auto& c : cases)
    {
        // No field 1017 is sent, which is what makes category 59 a confirmation without a
        // declaration. For the funds case, 900000 shares cost more than the starting 500 000 at
        // any price from 0.56 up.
        Items i = investor.Sig(Items()
                                   .Add(2007, c.code)
                                   .Add(2012, kSimInvestor.account)
                                   .Add(684, c.qty)
                                   .Add(682, c.price)
                                   .Add(683, c.category));
        Items answer = investor.One(206111, i);
        EXPECT_LT(answer.GetLong(507), 0) << c.what;
        EXPECT_FALSE(answer.Get(508).empty()) << c.what;
    }
    // A refused order must leave no record at all, not even a rejected one, so the list over all
    // states is empty.
    EXPECT_TRUE(investor.Call(306004, investor.Sig(Items().Add(9020, 0))).empty()) << "nothing was taken";
}

TEST_F(ExchangeOrders, ConfirmedOrderTakesADeclarationAtItsPrice)
{
    auto board = investor.Call(306111, Items().Add(763, "").Add(9110, 5).Add(2007, "100002").Add(2005, "2,56"));
    // Points into board, so board must stay unchanged while the pointer is in use; the later
    // answer goes into a variable of its own.
    const Items* declaration = nullptr;
    for (auto& r : board)
        if (r.GetLong(683) == 56)
            declaration = &r;
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->Get(613), kSimMaker.name);
    EXPECT_FALSE(declaration->Get(1779).empty());
    const std::string number = declaration->Get(681);
    double price = Num(*declaration, 682);
    long long qty = declaration->GetLong(684);

    // The price must match the declaration exactly, and one cent more is refused even though it
    // favours the seller. This and the next refusal must leave the declaration whole, since the
    // last order takes its full quantity.
    Items wrongPrice = Order(investor, "100002", 59, price + 0.01, qty, Items().Add(1017, number));
    EXPECT_LT(wrongPrice.GetLong(507), 0);
    Items tooMuch = Order(investor, "100002", 59, price, qty + 100, Items().Add(1017, number));
    EXPECT_LT(tooMuch.GetLong(507), 0);

    long long held = Held(investor, "100002");
    Items taken = Order(investor, "100002", 59, price, qty, Items().Add(1017, number));
    ASSERT_EQ(taken.GetLong(507), 1) << taken.Get(508);
    // The taker's holding grows at once by the whole declared quantity.
    EXPECT_EQ(Held(investor, "100002"), held + qty);
    auto after = investor.Call(306111, Items().Add(9110, 5).Add(2007, "100002").Add(2005, "2,56"));
    for (auto& r : after)
        EXPECT_NE(r.Get(681), number) << "a declaration taken whole is gone";
    // Intention orders never trade with the book on their own.
    EXPECT_GT(Num(Quote("100002"), 850), 0);
}

TEST_F(ExchangeOrders, MarketMakerQuotesBothSidesAndReplacesItsQuote)
{
    CustomerClient maker(sim, kSimMaker);
    ASSERT_TRUE(maker.loggedIn);
    // The maker's own prices are needed here, because customers' orders could stand in front of
    // them in the ordinary book.
    Items q = Quote("100003", 2);
    double makerBid = Num(q, 842), makerAsk = Num(q, 850);
    ASSERT_GT(makerBid, 0);
    // Fields 638 and 1599 are the bid's quantity and price, 628 and 1714 the ask's. The new quote
    // is one cent tighter on both sides, so a stale quote would show up in the prices.
    Items i = maker.Sig(Items()
                            .Add(599, "CQ")
                            .Add(2007, "100003")
                            .Add(2012, kSimMaker.account)
                            .Add(716, "F010000000009")
                            .Add(638, 1000)
                            .Add(1599, FormatNumber(makerBid + 0.01, 2))
                            .Add(628, 1000)
                            .Add(1714, FormatNumber(makerAsk - 0.01, 2))
                            .Add(680, 32));
    Items answer = maker.One(206112, i);
    ASSERT_EQ(answer.GetLong(507), 1) << answer.Get(508);
    Items now = Quote("100003", 2);
    EXPECT_DOUBLE_EQ(Num(now, 842), makerBid + 0.01);
    EXPECT_EQ(now.GetLong(843), 1000);
    EXPECT_DOUBLE_EQ(Num(now, 850), makerAsk - 0.01);
    // A second quote replaces the first.
    ASSERT_EQ(maker.One(206112, i).GetLong(507), 1);
    // The second request is identical to the first, so 2000 here would mean that it was added to
    // the first instead of replacing it.
    EXPECT_EQ(Quote("100003", 2).GetLong(843), 1000);

    // Only the bid side is filled in, with 100; the zeros leave the ask side out. The investor's
    // refused quote further down has the same shape but a quantity of 1000, so there it is the
    // customer that is refused.
    Items small = maker.Sig(Items().Add(2007, "100003").Add(2012, kSimMaker.account).Add(638, 100)
                                .Add(1599, FormatNumber(makerBid, 2)).Add(628, 0).Add(1714, 0));
    EXPECT_LT(maker.One(206112, small).GetLong(507), 0) << "below the smallest quote quantity";
    // The bid of 20.00 stands above the ask of 19.00, so the quote would trade with itself.
    Items crossed = maker.Sig(Items().Add(2007, "100003").Add(2012, kSimMaker.account).Add(638, 1000)
                                  .Add(1599, "20.00").Add(628, 1000).Add(1714, "19.00"));
    EXPECT_LT(maker.One(206112, crossed).GetLong(507), 0);
    Items notMaker = investor.Sig(Items().Add(2007, "100003").Add(2012, kSimInvestor.account).Add(638, 1000)
                                      .Add(1599, FormatNumber(makerBid, 2)).Add(628, 0).Add(1714, 0));
    EXPECT_LT(investor.One(206112, notMaker).GetLong(507), 0);
}

TEST_F(ExchangeOrders, MaximumQuantityAndYield)
{
    Items buy = investor.One(206121, investor.Sig(Items().Add(599, "CQ").Add(2007, "100002")
                                                      .Add(2012, kSimInvestor.account).Add(683, 1)
                                                      .Add(682, "10.00").Add(1013, 0)));
    EXPECT_EQ(buy.GetLong(507), 1);
    EXPECT_EQ(buy.GetLong(684), 50000) << "500 000 at 10.00 in units of 100";
    Items sell = investor.One(206121, investor.Sig(Items().Add(2007, "100002").Add(2012, kSimInvestor.account)
                                                       .Add(683, 2).Add(682, "0")));
    // A sell is limited by the holding and not by funds, so a price of 0 is accepted here.
    EXPECT_EQ(sell.GetLong(684), 5000);
    Items yield = investor.One(206122, Items().Add(2007, "100002").Add(682, "2.00"));
    EXPECT_EQ(yield.GetLong(507), 1);
    EXPECT_GT(Num(yield, 973), 0);
    // Unlike the maximum for a sell, a yield is worked out from the price, so a price of zero is
    // refused.
    EXPECT_LT(investor.One(206122, Items().Add(2007, "100002").Add(682, "0")).GetLong(507), 0);
}

TEST_F(ExchangeOrders, PreOrdersAreSavedSentAndVoided)
{
    // The pre-order is priced five cents below the best bid, so once it is sent it rests and can
    // be counted as an open order.
    double bid = Num(Quote("100008"), 842);
    Items save = investor.Sig(Items().Add(1756, "100008").Add(2901, kSimInvestor.account).Add(683, 1)
                                  .Add(684, 100).Add(682, FormatNumber(bid - 0.05, 2)));
    Items first = investor.One(206207, save);
    // The same request saved twice makes two separate pre-orders with numbers of their own; the
    // server does not merge them. One is sent below and the other voided.
    Items second = investor.One(206207, save);
    ASSERT_EQ(first.GetLong(507), 1) << first.Get(508);
    auto list = investor.Call(206206, investor.Sig());
    ASSERT_EQ(list.size(), 2u);
    // Field 2376 is the pre-order's state: 0 when saved, 1 when sent, 2 when voided.
    EXPECT_EQ(list[0].GetLong(2376), 0);
    EXPECT_EQ(list[0].Get(1756), "100008");

    Items sent = investor.One(206209, investor.Sig(Items().Add(681, first.Get(681))));
    EXPECT_EQ(sent.GetLong(507), 1) << sent.Get(508);
    EXPECT_EQ(OpenOrders(investor).size(), 1u) << "the pre-order became an order";
    EXPECT_EQ(investor.One(206208, investor.Sig(Items().Add(681, second.Get(681)))).GetLong(507), 1);
    list = investor.Call(206206, investor.Sig());
    // Sent and voided pre-orders stay in the list in the order they were saved, so the indexes
    // still mean first and second.
    EXPECT_EQ(list[0].GetLong(2376), 1);
    EXPECT_EQ(list[1].GetLong(2376), 2);
    EXPECT_LT(investor.One(206209, investor.Sig(Items().Add(681, second.Get(681)))).GetLong(507), 0)
        << "a voided pre-order cannot be sent";
    // The quantity is checked when the pre-order is saved, so a zero does not wait until sending
    // to be refused.
    EXPECT_LT(investor.One(206207, investor.Sig(Items().Add(1756, "100008").Add(683, 1).Add(684, 0).Add(682, "1"))).GetLong(507), 0);
}

TEST_F(ExchangeOrders, DeliveryApplicationTakesGoodsAndTheNoticeFollows)
{
    long long held = Held(investor, "100005");
    Items apply = investor.Sig(Items().Add(958, 1000).Add(2012, kSimInvestor.account).Add(2007, "100005")
                                   .Add(1209, "10.00").Add(1894, 0).Add(730, "客户通过网上交易客户端自提货"));
    EXPECT_EQ(investor.One(206012, apply).GetLong(507), 1);
    // The goods leave the holding with the application itself, before the notice is sent.
    EXPECT_EQ(Held(investor, "100005"), held - 1000);
    Items notice = Items().Add(605, kSimInvestor.number).Add(958, 1000).Add(2012, kSimInvestor.account)
                       .Add(2007, "100005").Add(2010, "北山林场").Add(613, kSimInvestor.name);
    EXPECT_EQ(investor.One(206041, notice).GetLong(507), 1);
    // The repeated notice is identical to the accepted one, so it is refused because the
    // application has already been used up.
    EXPECT_LT(investor.One(206041, notice).GetLong(507), 0) << "one notice per application";
    // held was read before the application, so it is now 1000 more than what is left.
    Items tooMuch = investor.Sig(Items().Add(958, held).Add(2012, kSimInvestor.account).Add(2007, "100005"));
    EXPECT_LT(investor.One(206012, tooMuch).GetLong(507), 0);
    // A product that asks for a delivery address refuses a buy without one.
    double ask = Num(Quote("100005"), 850);
    // This order and the next differ only in field 730, so the missing address is the reason for
    // the refusal.
    EXPECT_LT(Order(investor, "100005", 1, ask, 100).GetLong(507), 0);
    EXPECT_EQ(Order(investor, "100005", 1, ask, 100, Items().Add(730, "收货人:张伟")).GetLong(507), 1);
}

TEST_F(ExchangeOrders, SeveralClientsTradeAtOnceAndTheBooksStayConsistent)
{
    CustomerClient second(sim, kSimInvestor2);
    ASSERT_TRUE(second.loggedIn);
    // Both balances are read before the threads start; afterwards the trades would already have
    // changed them.
    double before1 = Num(Funds(investor), 709), before2 = Num(Funds(second), 709);
    // Each thread gets a client and a counter of its own, so the threads share nothing but the
    // server and need no lock on this side.
    auto run = [&](CustomerClient* c, int n, int* accepted)
    {
        for (int i = 0; i < n; ++i)
        {
            const char* code = i % 2 ? "100009" : "100010";
            // The quote is asked through the thread's own client. The Quote helper uses the
            // investor's link, which the other thread may be using at the same moment.
            Items q = c->One(106202, Items().Add(2007, code).Add(1332, 1));
            // The other thread can take the best level between this quote and the order. The
            // margin of 0.30 lets the order still fill at the next levels instead of resting.
            Items a = Order(*c, code, 1, Num(q, 850) + 0.30, 100);
            if (a.GetLong(507) == 1)
                ++*accepted;
        }
    };
    int a1 = 0, a2 = 0;
    std::thread t1(run, &investor, 20, &a1), t2(run, &second, 20, &a2);
    t1.join();
    t2.join();
    EXPECT_EQ(a1, 20);
    EXPECT_EQ(a2, 20);
    // What each paid is the sum of its trades.
    for (auto [c, before] : {std::pair{&investor, before1}, std::pair{&second, before2}})
    {
        double paid = 0;
        long long qty = 0;
        for (auto& t : c->Call(306003, c->Sig()))
        {
            // Field 524 is the amount of one trade. The sum has to come from the trades, because
            // the prices paid depend on how the two threads interleave.
            paid += Num(t, 524);
            qty += t.GetLong(528);
        }
        // All 20 orders of 100 must have filled completely, which also means that nothing may
        // still be frozen below.
        EXPECT_EQ(qty, 20 * 100);
        Items f = Funds(*c);
        EXPECT_NEAR(Num(f, 709), before - paid, 0.02);
        EXPECT_NEAR(Num(f, 826), 0, 0.005);
    }
}

// Builds its own server with the ticker and pushes running at short intervals, so that price
// changes, pushes and orders from two threads overlap as much as possible.
TEST(ExchangeBusy, TickerPushesAndTradersAtOnceLeaveConsistentBooks)
{
    SimFixture::Options options;
    options.tickerMs = 2;
    options.pushEveryMs = 5;
    SimFixture sim(options);
    ASSERT_TRUE(sim.ok()) << sim.Error();
    // Each client here has a station text of its own, so the server sees three separate stations
    // and no client can live on another's login.
    CustomerClient watcher(sim, kSimMaker, "W10.0.0.3,DISK03,L10.0.0.3,000000000003");
    ASSERT_TRUE(watcher.loggedIn);
    // Subscribes to 100011, the product that takes 20 of each trader's 30 orders, so there is
    // something to push during the run.
    auto sub = watcher.Call(660004, Items().Add(220, "range(1756:100011)"), kKindSubscribe);
    ASSERT_EQ(sub.at(0).GetLong(507), 1);

    // Both trader threads count into this one variable, so it has to be atomic.
    std::atomic<int> answered{0};
    auto trade = [&](const testsupport::SimCustomer* who, const char* station)
    {
        CustomerClient c(sim, *who, station);
        // ASSERT inside the lambda ends only this trader's run and not the test. The count of 60
        // at the end would then fall short as well.
        ASSERT_TRUE(c.loggedIn);
        for (int i = 0; i < 30; ++i)
        {
            const char* code = i % 3 ? "100011" : "100012";
            Items q = c.One(106202, Items().Add(2007, code).Add(1332, 1));
            // Half cross the book, half rest and are cancelled.
            double price = i % 2 ? Num(q, 850) + 0.2 : Num(q, 842) - 0.05;
            // Odd rounds bid 0.2 above the best ask and trade, even rounds bid 0.05 below the best
            // bid and rest. The request is built by hand because the Order helper belongs to the
            // other tests' class.
            Items a = c.One(206111, c.Sig(Items().Add(2007, code).Add(2012, who->account)
                                              .Add(684, 100).Add(682, FormatNumber(price, 2)).Add(683, 1)));
            if (a.GetLong(507) == 1)
                ++answered;
            if (i % 2 == 0)
                c.One(206115, c.Sig(Items().Add(681, a.Get(681))));
        }
        Items f = c.One(303002, c.Sig());
        // This also needs every crossing order to have filled completely, since a remainder left
        // in the book would keep its funds frozen.
        EXPECT_NEAR(Num(f, 826), 0, 0.005) << "every resting order was cancelled";
        EXPECT_GE(Num(f, 709), 0);
    };
    std::thread t1(trade, &kSimInvestor, "W10.0.0.1,DISK01,L10.0.0.1,000000000001");
    std::thread t2(trade, &kSimInvestor2, "W10.0.0.2,DISK02,L10.0.0.2,000000000002");
    // The watcher keeps asking while pushes arrive between its answers.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(watcher.Call(106201, Items().Add(988, 1)).empty(), false);
    t1.join();
    t2.join();
    // Two traders with 30 orders each make 60. The count is read after both joins, when no thread
    // can still change it.
    EXPECT_EQ(answered.load(), 60);
    EXPECT_FALSE(watcher.Pushes().empty()) << "pushes came between the answers";
}

// The order panel's two-sided quote for the market maker of the loopback
// exchange, through typing and clicks: the layout of a made product, the
// quote checks in their order, the minimum quote quantity, the price-cross
// check against the other makers' orders, the quote request and its
// answer, and the holding warning of an order ticket.
#include <gtest/gtest.h>

#include "pages/OrderEntryPage.h"
#include "pages/OrderResource.h"
#include "pages/tests/OrderTest.h"
#include "session/OrderTicket.h"

using namespace ordertest;
using testsupport::kSimMaker;

namespace
{
// Puts a COrderEntryPage into the test host as the market maker, works it like a user and judges
// it by the requests the loopback exchange recorded, the boxes shown, the status texts and the
// focus left behind. SetUp loads the maker; a test then adjusts parameters, settings or tables and
// calls Open. Quote types both sides, clears the recorded boxes and requests and clicks, so that
// what is read afterwards belongs to that one click. Some tests rewrite rows of the global session
// and limit tables, which the panel consults while it handles a quote or a ticket.
class MakerQuote : public OrderTest
{
protected:
    // The base set-up goes first: OrderEntry finds the investor in place without loading anyone,
    // so the maker has to be loaded afterwards to be the customer in force.
    void SetUp() override
    {
        OrderTest::SetUp();
        LoadCustomer(kSimMaker);
        // With the confirmation off a click on IDOK needs no queued answer; the one test that
        // wants the question switches it back on.
        WritePrivateConfigure("TESSAM", "Order Confirm", 0);
    }
    // Kept out of SetUp because tests write parameters and settings before the panel is created.
    void Open()
    {
        panel = std::make_unique<COrderEntryPage>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 200, 408);
        panel->ShowWindow(SW_SHOW);
        uitest::Pump();
    }
    void TearDown() override
    {
        // The window goes before its C++ object, and both before the base fixture is torn down.
        // The panel is null if a test ended before Open.
        if (panel && panel->m_hWnd)
            panel->DestroyWindow();
        panel.reset();
        OrderTest::TearDown();
    }
    HWND Field(int id) { return Item(panel.get(), id); }
    bool Focused(int id) { return ::GetFocus() == Field(id); }
    // Empty strings matter here: Retype replaces the contents, so "" wipes what the preceding case
    // left in that field. All four fields are therefore defined for each click.
    void Quote(const char* buyPrice, const char* buyQty, const char* sellPrice, const char* sellQty)
    {
        Retype(Field(IDC_QUOTE_BUYPRICE), buyPrice);
        Retype(Field(IDC_QUOTE_BUYQTY), buyQty);
        Retype(Field(IDC_QUOTE_SELLPRICE), sellPrice);
        Retype(Field(IDC_QUOTE_SELLQTY), sellQty);
        // Cleared after the typing and before the click, so that requests caused by filling the
        // fields are not counted as part of the quote.
        uitest::ClearShown();
        sim.Server().ClearRequests();
        ClickItem(Field(IDOK));
    }
    // Row of the product in g_recCustomerLimits, found afresh from its code; a negative result
    // means there is none, so callers check it before indexing.
    int LimitsRow() { return FindMarketMakingRow("100001"); }

    std::unique_ptr<COrderEntryPage> panel;
};

// The mode number is the switch between layouts: 1 before a code is typed, 2 for the made product
// 100001, and 1 again for 100020.
TEST_F(MakerQuote, MadeProductShowsTheTwoSidedLayout)
{
    Open();
    EXPECT_EQ(panel->GetMode(), 1);
    Type(Field(IDC_ORDER_CODE), "100001");
    EXPECT_EQ(panel->GetMode(), 2);
    EXPECT_EQ(g_nOrderEntryMode, 2);
    for (int id : {IDC_QUOTE_BUYPRICE, IDC_QUOTE_BUYQTY, IDC_QUOTE_BUYMAX, IDC_QUOTE_SELLPRICE, IDC_QUOTE_SELLQTY,
                   IDC_QUOTE_SELLMAX})
        EXPECT_TRUE(::IsWindowVisible(Field(id))) << id;
    for (int id : {IDC_ORDER_CATEGORY, IDC_ORDER_PRICE, IDC_ORDER_QUANTITY, IDC_QUOTE_BUYYIELD, IDC_QUOTE_SELLYIELD,
                   IDC_ORDER_INTENTION})
        EXPECT_FALSE(::IsWindowVisible(Field(id))) << id;
    EXPECT_TRUE(Focused(IDC_QUOTE_BUYPRICE));
    EXPECT_EQ(Text(panel.get(), IDC_QUOTE_LABEL_SELLMAX), "可卖出量");
    // Both maxima, the sell side with its price 0.
    auto max = Requests("206121");
    ASSERT_FALSE(max.empty());
    // Only the last request is looked at. It has 683 = 2, the sell side, so the sell maximum is
    // the later of the two to be asked.
    EXPECT_EQ(max.back().items.Get(683), "2");
    // The maker holds 10000000, the figure quoted by the ticket warnings further down, so the
    // field shows the cap of 1000000 instead of the holding.
    EXPECT_EQ(Text(panel.get(), IDC_QUOTE_SELLMAX), "1000000") << "the holding, capped at the largest order";
    // Without the buy yield row the sell rows move up into its place.
    CRect buyMax, sellPrice;
    ::GetWindowRect(Field(IDC_QUOTE_BUYMAX), &buyMax);
    ::GetWindowRect(Field(IDC_QUOTE_SELLPRICE), &sellPrice);
    EXPECT_LT(sellPrice.top - buyMax.top, 40);
    // An ordinary product brings the ordinary layout back.
    panel->SendMessage(WM_COMMAND, IDCANCEL);
    Type(Field(IDC_ORDER_CODE), "100020");
    EXPECT_EQ(panel->GetMode(), 1);
    EXPECT_TRUE(::IsWindowVisible(Field(IDC_ORDER_PRICE)));
    EXPECT_FALSE(::IsWindowVisible(Field(IDC_QUOTE_BUYPRICE)));
}

// Incomplete sides are caught first and silently: a quantity without a price focuses the price, a
// price without a quantity focuses the quantity, and a wholly empty quote goes to the buy price.
// Only complete sides reach the minimum of 1000. There 500 is refused with a box, while exactly
// 1000 passes, which is why the last case gets beyond its buy side and stops at the sell side.
TEST_F(MakerQuote, ChecksStopTheQuoteWithTheirFocusAndTexts)
{
    g_nParam0611 = 1;
    Open();
    Type(Field(IDC_ORDER_CODE), "100001");
    struct Case
    {
        const char *buyPrice, *buyQty, *sellPrice, *sellQty;
        // For a quantity below the minimum this is the price field of that side, not the quantity
        // field.
        int focus;
        const char* text;
    } cases[] = {
        {"", "100", "", "", IDC_QUOTE_BUYPRICE, nullptr},
        {"6.50", "", "", "", IDC_QUOTE_BUYQTY, nullptr},
        {"", "", "", "100", IDC_QUOTE_SELLPRICE, nullptr},
        {"", "", "6.80", "", IDC_QUOTE_SELLQTY, nullptr},
        {"", "", "", "", IDC_QUOTE_BUYPRICE, nullptr},
        {"6.50", "500", "6.80", "1000", IDC_QUOTE_BUYPRICE,
         "您的做市最低报价数量为1000,您的实际买入报价数量为500,请重新报价！"},
        {"6.50", "1000", "6.80", "500", IDC_QUOTE_SELLPRICE,
         "您的做市最低报价数量为1000,您的实际卖出报价数量为500,请重新报价！"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.buyPrice << "/" << c.buyQty << " " << c.sellPrice << "/" << c.sellQty);
        Quote(c.buyPrice, c.buyQty, c.sellPrice, c.sellQty);
        EXPECT_TRUE(Focused(c.focus));
        // A stopped quote must not leave the panel, whichever check stopped it.
        EXPECT_TRUE(Requests("206112").empty());
        auto boxes = Boxes();
        if (!c.text)
            EXPECT_TRUE(boxes.empty());
        else
        {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].caption, "错误信息");
            EXPECT_EQ(boxes[0].flags & MB_ICONSTOP, (UINT)MB_ICONSTOP);
        }
    }
}

TEST_F(MakerQuote, OneSidedQuoteIsSentAndItsAnswerShown)
{
    WritePrivateConfigure("TESSAM", "Order Confirm", 1);
    Open();
    Type(Field(IDC_ORDER_CODE), "100001");
    // Meant for the confirmation, the first of the two boxes expected below.
    uitest::PushAnswer(IDYES);
    Quote("6.61", "2000", "", "");
    auto sent = Requests("206112");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 599, 2007, 2012, 716, 638, 1599, 628, 1714, 680}));
    EXPECT_EQ(sent[0].items.Get(638), "2000");
    EXPECT_EQ(sent[0].items.Get(1599), "6.61");
    // The side left empty is still sent, as quantity 0 and price 0, so the tag list does not
    // depend on which sides were filled. The confirmation text, in contrast, leaves the missing
    // price blank.
    EXPECT_EQ(sent[0].items.Get(628), "0");
    EXPECT_EQ(sent[0].items.Get(1714), "0");
    EXPECT_EQ(sent[0].items.Get(2012), kSimMaker.account);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "申报确认");
    EXPECT_EQ(boxes[0].text, "确认100001报价:\n  买入价格:6.61 数量:2000 卖出价格: 数量:0");
    EXPECT_EQ(boxes[1].caption, "做市报价");
    // rfind with position 0 tests for a prefix: the box may go on after the success wording.
    EXPECT_EQ(boxes[1].text.rfind("做市报价成功", 0), 0u) << boxes[1].text;
    EXPECT_EQ(Text(panel.get(), IDC_QUOTE_BUYQTY), "");
    // A refusal keeps the fields and shows the server's text.
    WritePrivateConfigure("TESSAM", "Order Prompt", 0);
    WritePrivateConfigure("TESSAM", "Order Confirm", 0);
    // The panel is already open, so it is told by this message to take up the settings just
    // written.
    panel->SendMessage(WM_DATA_CHANGED, 0x2000000, 0);
    // Buying at 6.70 above selling at 6.60 passes the panel's own checks and is refused by the
    // exchange, whose text is then the single box.
    Quote("6.70", "2000", "6.60", "2000");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "买入报价必须低于卖出报价");
    EXPECT_EQ(Text(panel.get(), IDC_QUOTE_BUYQTY), "2000");
}

TEST_F(MakerQuote, PriceCrossCheckAgainstTheOtherMakers)
{
    g_nParam0612 = 2;
    const int session = (int)g_nCurrentSessionRow;
    ASSERT_GE(session, 0);
    // The session table is global, so the value is kept here to be put back after the loop.
    const LONG type = g_recTradeSessions.GetLong(2017, session);
    g_recTradeSessions.Set(2017, (LONG)64, session);
    Open();
    Type(Field(IDC_ORDER_CODE), "100001");
    struct Case
    {
        const char *buyPrice, *sellPrice;
        const char* refusal;
    } cases[] = {
        {"", "6.60", "卖出价格必须高于其他做市商的买入价格"}, // the best made buy is 6.60
        {"6.64", "", "买入价格必须低于其他做市商的卖出价格"}, // the best made sell is 6.64
        // A quote replaces the maker's earlier ones: after a buy at 6.63 the
        // best made buy is 6.63, and a sell one tick above it passes.
        {"6.63", "", nullptr},
        {"", "6.64", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.buyPrice << " " << c.sellPrice);
        // A quantity goes only with a side that has a price, which makes each case a one-sided
        // quote of 1000.
        Quote(c.buyPrice, *c.buyPrice ? "1000" : "", c.sellPrice, *c.sellPrice ? "1000" : "");
        auto crosses = Requests("306202");
        ASSERT_EQ(crosses.size(), 1u);
        // The query asks for the opposite side: a sell is compared with the buys (1), a buy with
        // the sells (2). Tag 9109 accompanies the sell quotes only.
        EXPECT_EQ(crosses[0].items.Get(2005), *c.sellPrice ? "1" : "2");
        EXPECT_EQ(crosses[0].items.Find(9109) != nullptr, *c.sellPrice != 0);
        if (c.refusal)
        {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, c.refusal);
            EXPECT_TRUE(Requests("206112").empty());
        }
        else
            EXPECT_EQ(Requests("206112").size(), 1u);
    }
    g_recTradeSessions.Set(2017, type, session);
}

// The holding of 10000000 is compared with the least and most quantities, both ends included. A
// least of 20000000 brings the first warning and a most of 5000000 the second.
TEST_F(MakerQuote, TicketWarnsOfTheHoldingOutsideTheMakersRange)
{
    g_nParam0612 = 2;
    g_nParam0611 = 1;
    const int limits = LimitsRow();
    ASSERT_GE(limits, 0);
    struct Case
    {
        LONG least, most;
        const char* warning;
    } cases[] = {
        {100000, 50000000, ""},
        {10000000, 10000000, ""}, // exactly at both ends
        {20000000, 50000000, "您的持仓10000000小于做市最低持股数量20000000，可豁免卖出，但请在下一交易日补足！"},
        {100000, 5000000, "您的持仓10000000大于做市最高持有数量5000000，可豁免买入，但请在五个交易日内减持！"},
    };
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        // The limits are changed before the ticket is sent, because the comparison is made while
        // the panel handles it. One panel serves all cases.
        g_recCustomerLimits.Set(2019, c.least, limits);
        g_recCustomerLimits.Set(2013, c.most, limits);
        pagetest::StatusLog().clear();
        // The ticket asks for the price focus and carries quantity 0, yet in the two-sided layout
        // the focus ends on the buy quantity and both quantities receive the minimum.
        SendOrderTicket(panel->m_hWnd, 0, "CQ", "100001", nullptr, 1, 0, 6.6, TICKETFOCUS_PRICE, 0);
        EXPECT_EQ(panel->GetPendingWarning(), c.warning);
        if (*c.warning)
        {
            ASSERT_FALSE(pagetest::StatusLog().empty());
            EXPECT_EQ(pagetest::StatusLog().back().text, c.warning);
            EXPECT_EQ(pagetest::StatusLog().back().kind, 1);
        }
        // The minimum quote quantity goes into both quantities.
        EXPECT_TRUE(Focused(IDC_QUOTE_BUYQTY));
        EXPECT_EQ(Text(panel.get(), IDC_QUOTE_BUYQTY), "1000");
        EXPECT_EQ(Text(panel.get(), IDC_QUOTE_SELLQTY), "1000");
        // While it is pending it replaces the hints.
        ::SetFocus(Field(IDC_QUOTE_SELLPRICE));
        uitest::Pump();
        ASSERT_FALSE(pagetest::StatusLog().empty());
        // Entering a field normally writes that field's hint. Without a warning the sell price
        // hint must therefore appear, which shows that an earlier case's warning has not stuck.
        EXPECT_EQ(pagetest::StatusLog().back().text, *c.warning ? c.warning : "输入卖出申报价格， ＋－ 调整");
    }
    auto holdings = Requests("306002");
    ASSERT_FALSE(holdings.empty());
    EXPECT_EQ(holdings.back().items.Get(988), "0");
    EXPECT_EQ(holdings.back().items.Get(2007), "100001");
}
} // namespace

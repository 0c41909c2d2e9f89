// History orders and the order list against the loopback exchange: the
// request tags in order with and without the traded-only box, the default
// range and the span rule, the first page only, the voucher of an old
// order; the order list's open quantity, share of capital and order kind,
// and its re-query on another product only.
#include <gtest/gtest.h>

#include <ctime>

#include "pages/HistoryOrderPage.h"
#include "pages/OrderListPage.h"
#include "pages/OrderVoucher.h"
#include "pages/QueryResource.h"
#include "pages/tests/QueryPageTest.h"
#include "session/ExtendedProfile.h"
#include "session/ProductTable.h"
#include "session/SharedHelpers.h"

using namespace pagetest;
using testsupport::kSimInvestor;

namespace
{
// Owns copies of the strings, so a recorded call can still be compared after the print call has
// returned.
struct VoucherCall
{
    std::string customer;
    LONG order, date;
    std::string path;
};
// One list for the whole process: calls recorded by an earlier test stay in it until somebody
// clears it.
std::vector<VoucherCall>& Vouchers()
{
    static std::vector<VoucherCall> calls;
    return calls;
}
int RecordVoucher(OrloComm::CStdFixComm*, const char* customer, LONG order, LONG date, const char* path)
{
    Vouchers().push_back({customer, order, date, path});
    return 1;
}

class HistoryOrders : public QueryPageTest<CHistoryOrderPage>
{
protected:
    // The span limit is a global that one of the tests sets to 7 and leaves so; resetting it here
    // keeps the tests independent of their order.
    void SetUp() override
    {
        QueryPageTest::SetUp();
        g_nExtHisQueryDay = 0;
    }
};

TEST_F(HistoryOrders, DefaultRangeAndTheRequestWithAndWithoutTradedOnly)
{
    WritePrivateConfigure("SYSTEM", "HISQUERYDAY", 3);
    Open();
    time_t t = (time_t)CDateRangePage::Today().GetTime();
    // The default range ends one working day before today and starts HISQUERYDAY calendar days
    // earlier: with 3, an end of 20260320 gives a start of 20260317.
    AddWorkingDays(&t, -1);
    CTime end((int64_t)t);
    EXPECT_EQ(std::string(page->GetEndDate().Format("%Y%m%d")), std::string(end.Format("%Y%m%d")));
    EXPECT_EQ(std::string(page->GetStartDate().Format("%Y%m%d")),
              std::string((end - CTimeSpan(3, 0, 0, 0)).Format("%Y%m%d")));
    EXPECT_EQ(page->GetTradedOnly(), 1);

    auto sent = Requests("406002");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 618, 590, 763, 9110, 755, 753, 9109}));
    EXPECT_EQ(sent[0].items.Get(753), "5,6,7");
    EXPECT_EQ(sent[0].items.Get(755), "O");

    // The click itself sends a query: the count goes from one to two without the refresh button.
    ClickItem(IDC_HISTORYORDER_TRADEDONLY);
    ASSERT_TRUE(Settle(*page));
    // The fallback is TRUE, so reading FALSE proves that the click stored the setting.
    EXPECT_EQ(ReadPrivateConfigure("GQWTLSCX", "ShowMatchOnly", TRUE), FALSE);
    sent = Requests("406002");
    ASSERT_EQ(sent.size(), 2u);
    // With the box cleared, 753 is left out of the request altogether instead of being sent empty;
    // the other tags keep their order.
    EXPECT_EQ(Tags(sent[1]), (std::vector<int>{605, 598, 781, 618, 590, 763, 9110, 755, 9109}));
}

TEST_F(HistoryOrders, OnlyTheFirstPageAndEveryQueryStartsThere)
{
    WritePrivateConfigure("SYSTEM", "ROWCOUNT", 50);
    Open();
    page->SetDates(CDateRangePage::Today() - CTimeSpan(60, 0, 0, 0), CDateRangePage::Today());
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(page->GetRecord().GetCount(), 50);
    EXPECT_STREQ(page->GetPagingPosition(), "50");
    for (auto& customer : Column(605))
        EXPECT_EQ(customer, kSimInvestor.number);
    EXPECT_EQ(LastStatusKind(), 0);
    // The page handles no keys of the grid.
    page->GetGrid().SetActiveItem(49);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_F5);
    ASSERT_TRUE(Settle(*page));
    // One request from opening and one from the refresh button; the two keys added none.
    EXPECT_EQ(Requests("406002").size(), 2u);
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    auto sent = Requests("406002");
    ASSERT_EQ(sent.size(), 3u);
    // Although 50 rows were already read, the refresh sends 763 empty and replaces the record
    // instead of appending: the count stays 50.
    EXPECT_EQ(sent[2].items.Get(763), "");
    EXPECT_EQ(page->GetRecord().GetCount(), 50);

    // The voucher of an old order goes with its own order date.
    SetVoucherPrintProc(&RecordVoucher);
    Vouchers().clear();
    page->GetGrid().SetActiveItem(2);
    ClickItem(IDC_HISTORYORDER_PRINT);
    // The hook is taken out before the first ASSERT, which would leave the test at once and keep
    // the recorder installed for later ones.
    SetVoucherPrintProc(nullptr);
    ASSERT_EQ(Vouchers().size(), 1u);
    // Grid rows and record rows are numbered separately, so displayed row 2 is mapped to its
    // record number before the fields are compared.
    const int recno = page->GetGrid().GetMapRecno(2);
    EXPECT_EQ(Vouchers()[0].customer, kSimInvestor.number);
    EXPECT_EQ(Vouchers()[0].order, page->GetRecord().GetLong(681, recno));
    EXPECT_EQ(Vouchers()[0].date, page->GetRecord().GetLong(1898, recno));
    // Dates are numbers of the form yyyymmdd; this bound rules out a match in which both sides are
    // merely zero.
    EXPECT_GT(Vouchers()[0].date, 20000000);
    EXPECT_EQ(Vouchers()[0].path, "EntrustViduz.DLL");
}

TEST_F(HistoryOrders, EitherPickerMovesTheStartDateAndTheButtonsFollowTheConnection)
{
    Open();
    for (int picker : {IDC_PAGE_STARTDATE, IDC_PAGE_ENDDATE})
    {
        // The dates are set 19 days apart, over the limit of 7. Leaving either picker keeps the
        // end at the 20th and pulls the start from the 1st to 20 - 7 = the 13th.
        g_nExtHisQueryDay = 7;
        page->SetDates(CTime(2026, 3, 1, 0, 0, 0), CTime(2026, 3, 20, 0, 0, 0));
        ::SetFocus(Item(picker));
        ::SetFocus(Item(IDC_PAGE_REFRESH));
        uitest::Pump();
        EXPECT_EQ(std::string(page->GetStartDate().Format("%Y%m%d")), "20260313") << picker;
        EXPECT_EQ(std::string(page->GetEndDate().Format("%Y%m%d")), "20260320") << picker;
    }
    page->SendMessage(WM_TRADE_COMMAND, 24, 0);
    for (int id : {IDC_HISTORYORDER_PRINT, IDC_PAGE_REFRESH, IDC_HISTORYORDER_TRADEDONLY})
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
    page->SendMessage(WM_TRADE_COMMAND, 24, 1);
    ASSERT_TRUE(Settle(*page));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_PAGE_REFRESH)));
    // Opening sends one request, so the picker rounds and both connection commands together add
    // exactly one.
    EXPECT_EQ(Requests("406002").size(), 2u);
}

// Builds one row of the 306202 answer. The quantity still open is not a field of its own; it
// follows from ordered less traded less cancelled.
sim::Items OpenOrder(const char* code, int category, const char* price, long long ordered, long long traded,
                     long long cancelled, int kind)
{
    return sim::Items()
        .Add(507, 1)
        .Add(2007, code)
        .Add(683, category)
        .Add(682, price)
        .Add(684, ordered)
        .Add(528, traded)
        .Add(886, cancelled)
        .Add(1164, kind)
        .Add(1894, 0);
}

class OrderList : public QueryPageTest<COrderListPage>
{
protected:
    void SetUp() override
    {
        QueryPageTest::SetUp();
        LoadReferenceData(comm);
        LoadProductList(comm);
        g_strCurrentCode = "100001";
        // Loading the tables above talks to the same server, so its log is emptied to let the
        // tests count the page's requests alone.
        sim.Server().ClearRequests();
    }
    void TearDown() override
    {
        QueryPageTest::TearDown();
        g_strCurrentCode = "";
        // The tests write capital into the shared product table; it is created anew from its
        // header so that those figures do not reach later tests.
        g_recProducts.Create(g_hdrProducts);
    }
};

TEST_F(OrderList, OpenQuantityShareAndKindOfTheCurrentProductsOrders)
{
    const int row = FindProductIndex("100001");
    ASSERT_GE(row, 0);
    g_recProducts.Set(1416, 100000.0, row);
    // A partly traded order, one without a code, and one of another product that must be dropped.
    Answer("306202", {OpenOrder("100001", 1, "6.500", 1000, 300, 200, 1), OpenOrder("", 2, "6.900", 400, 0, 0, 0),
                      OpenOrder("100002", 1, "9.000", 100, 0, 0, 1)});
    Open();
    auto sent = Requests("306202");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{755, 9020, 9109, 2007, 599})) << "no customer identity";
    EXPECT_EQ(sent[0].items.Get(2007), "100001");
    EXPECT_EQ(sent[0].items.Get(599), "");
    ASSERT_EQ(page->GetRecord().GetCount(), 2) << "another product's order is left out";
    CFixRecord& r = page->GetRecord();
    // Shown highest price first.
    EXPECT_EQ(Column(682), (std::vector<std::string>{"6.900", "6.500"}));
    // Record rows follow the price order too: the 6.500 order came first in the answer but ends up
    // in row 1.
    const int buy = 1, sell = 0;
    // The page overwrites the ordered quantity with the open one: 1000 - 300 - 200 = 500.
    EXPECT_EQ(r.GetLong(684, buy), 500);
    // The share is a percentage of the capital in 1416: 500 / 100000 * 100 = 0.5.
    EXPECT_NEAR(r.GetDouble(1190, buy), 0.5, 1e-9);
    EXPECT_EQ(std::string(r.Get(1544, buy)), "分笔订单");
    EXPECT_EQ(std::string(r.Get(1544, sell)), "整笔订单");
    EXPECT_EQ(std::string(r.Get(2007, sell)), "100001") << "a row without a code takes the page's";
    EXPECT_EQ(std::string(r.Get(2010, buy)), std::string(g_recProducts.Get(2010, row)));
    EXPECT_EQ(std::string(r.Get(752, buy)), std::string(GetOrderCategoryText(1)));
    EXPECT_TRUE(StatusLog().empty());

    // The same product again: nothing; another one: a query for it.
    page->SendMessage(WM_TRADE_COMMAND, 13, row);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306202").size(), 1u);
    // The global changes before the message goes out, because the new request takes its code from
    // there.
    g_strCurrentCode = "100099";
    page->SendMessage(WM_TRADE_COMMAND, 13, 0);
    ASSERT_TRUE(Settle(*page));
    ASSERT_EQ(Requests("306202").size(), 2u);
    EXPECT_EQ(Requests("306202")[1].items.Get(2007), "100099");
    EXPECT_EQ(std::string(page->GetCode()), "100099");
    // No keys of the grid: F5 asks nothing.
    Key(Qt::Key_F5);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306202").size(), 2u);
}

TEST_F(OrderList, NoCapitalOrUnknownProductLeavesTheShareAtZero)
{
    const int row = FindProductIndex("100001");
    // Two ways to have no divisor: 100001 is listed with zero capital, and 777777 has no capital
    // to look up. Both must give a share of 0.
    g_recProducts.Set(1416, 0.0, row);
    g_strCurrentCode = "";
    Answer("306202", {OpenOrder("100001", 1, "6.500", 1000, 0, 0, 1), OpenOrder("777777", 2, "6.900", 400, 0, 0, 1)});
    Open();
    ASSERT_EQ(page->GetRecord().GetCount(), 2) << "with no current product every row is shown";
    EXPECT_EQ(Column(2007), (std::vector<std::string>{"777777", "100001"}));
    EXPECT_EQ(page->GetRecord().GetDouble(1190, 0), 0.0);
    EXPECT_EQ(page->GetRecord().GetDouble(1190, 1), 0.0);
    // Without a product row to supply 2010, the code itself is shown there.
    EXPECT_EQ(std::string(page->GetRecord().Get(2010, 0)), "777777");
}
} // namespace

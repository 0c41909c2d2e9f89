// Today's and history trades against the loopback exchange: what the
// queries send, the rows and texts shown, the refresh code of the
// background cycle, paging with the position and PageDown on the last row,
// the span rule of the date pickers, the remembered end date and the total
// amount.
#include <gtest/gtest.h>

#include "pages/HistoryQueryPage.h"
#include "pages/HistoryTradePage.h"
#include "pages/QueryResource.h"
#include "pages/TodayTradePage.h"
#include "pages/tests/QueryPageTest.h"
#include "session/ExtendedProfile.h"
#include "session/PageRegistry.h"

using namespace pagetest;
using testsupport::kSimInvestor;

namespace
{
CTime Day(int y, int m, int d)
{
    return CTime(y, m, d, 0, 0, 0);
}
std::string Text(CTime t)
{
    return (const char*)t.Format("%Y%m%d");
}

class TodayTrades : public QueryPageTest<CTodayTradePage>
{
};

TEST_F(TodayTrades, QueryShowsTheTradesAndTheRefreshCodeMarksTheNextQuery)
{
    // A buy that crosses the market maker's book trades at once.
    PlaceOrder(kSimInvestor, "100001", 1, 6.64, 200);
    Open();
    auto sent = Requests("306003");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 9020, 9109}));
    EXPECT_EQ(sent[0].items.Get(9020), "1");
    ASSERT_GE(page->GetRecord().GetCount(), 1);
    for (auto& category : Column(752))
        EXPECT_EQ(category, (const char*)GetOrderCategoryText(1));

    // Refresh code 3 only marks the trades; the next data broadcast
    // queries (a quote change alone would not).
    page->SendMessage(WM_DATA_REFRESH, 3, 0);
    uitest::Pump();
    EXPECT_EQ(Requests("306003").size(), 1u);
    page->SendMessage(WM_DATA_REFRESH, 4, 0);
    page->SendMessage(WM_DATA_CHANGED, 0x20, 0);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306003").size(), 2u);
    page->SendMessage(WM_DATA_CHANGED, 0x20, 0);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306003").size(), 2u);
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306003").size(), 3u);
}

class HistoryTrades : public QueryPageTest<CHistoryTradePage>
{
protected:
    void SetUp() override
    {
        QueryPageTest::SetUp();
        g_nExtHisQueryDay = 0;
        g_nParam0646 = 0;
    }
    // The whole fixture history of the investor (25 working days back at
    // most).
    void WholeHistory() { page->SetDates(CDateRangePage::Today() - CTimeSpan(60, 0, 0, 0), CDateRangePage::Today()); }
};

TEST_F(HistoryTrades, FirstShowingMakesAnEmptyTableAndQueriesOnlyOnRequest)
{
    Open();
    EXPECT_TRUE(Requests("406001").empty());
    EXPECT_EQ(page->GetGrid().GetViewCount(), 0);
    EXPECT_LT(FindPageWnd(page->m_hWnd), 0) << "the page sees only its own posts";
    EXPECT_EQ(page->GetTemplateId(), (UINT)IDD_HISTORYTRADE);

    CTime start = Day(2026, 3, 2), end = Day(2026, 3, 6);
    page->SetDates(start, end);
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    auto sent = Requests("406001");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 618, 590, 763, 9110}));
    EXPECT_EQ(sent[0].items.Get(618), "20260302");
    EXPECT_EQ(sent[0].items.Get(590), "20260306");
    EXPECT_EQ(sent[0].items.Get(763), "");
    EXPECT_EQ(sent[0].items.Get(9110), "200");
    EXPECT_EQ(std::string(ReadPrivateConfigure("ZQLSCJCX", "CXJSRQ", "")), "2026.03.06");
    EXPECT_EQ(page->GetGrid().GetViewCount(), 0);

    // An answer with no record: the server's text in red.
    Answer("406001", {sim::Items().Add(507, -1).Add(508, "查询日期内无成交")});
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(LastStatus(), "查询日期内无成交");
    EXPECT_EQ(LastStatusKind(), 1);

    // Without a connection the query is dropped and the date not stored.
    g_nConnState = 0;
    page->SetDates(start, Day(2026, 3, 9));
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("406001").size(), 2u);
    EXPECT_EQ(std::string(ReadPrivateConfigure("ZQLSCJCX", "CXJSRQ", "")), "2026.03.06");
}

TEST_F(HistoryTrades, PagingKeepsThePositionAndPageDownOnTheLastRowAppends)
{
    WritePrivateConfigure("SYSTEM", "ROWCOUNT", 70);
    Open();
    WholeHistory();
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    ASSERT_EQ(page->GetRecord().GetCount(), 70);
    EXPECT_STREQ(page->GetPagingPosition(), "70");
    EXPECT_EQ(LastStatus(), std::string("查询历史成功") + g_szPagingSuffix);
    EXPECT_EQ(LastStatusKind(), 0);

    // PageDown away from the last row does nothing.
    page->GetGrid().SetActiveItem(3);
    Key(Qt::Key_PageDown);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("406001").size(), 1u);

    page->GetGrid().SetActiveItem(69);
    Key(Qt::Key_PageDown);
    ASSERT_TRUE(Settle(*page));
    auto sent = Requests("406001");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].items.Get(763), "70");
    ASSERT_EQ(page->GetRecord().GetCount(), 140) << "the next page is appended";

    // The last page (60 of the investor's 200) clears the position; Down on
    // the last row then fetches nothing.
    page->GetGrid().SetActiveItem(139);
    Key(Qt::Key_Down);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(page->GetRecord().GetCount(), 200);
    EXPECT_STREQ(page->GetPagingPosition(), "");
    EXPECT_EQ(LastStatus(), "查询历史成功");
    page->GetGrid().SetActiveItem(199);
    Key(Qt::Key_Down);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("406001").size(), 3u);

    // A new query starts at the first page with a fresh table.
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("406001").back().items.Get(763), "");
    EXPECT_EQ(page->GetRecord().GetCount(), 70);
}

TEST_F(HistoryTrades, TotalCountsOnlyBuyingAndSellingCategories)
{
    std::vector<sim::Items> rows;
    const struct
    {
        int category;
        const char* amount;
    } trades[] = {{1, "100.50"}, {2, "200.25"}, {3, "999.00"}, {57, "1.00"}, {58, "2.00"},
                  {59, "3.00"},  {60, "4.00"},  {18, "500.00"}};
    for (auto& t : trades)
        rows.push_back(sim::Items().Add(507, 1).Add(683, t.category).Add(524, t.amount).Add(2007, "100001"));
    Answer("406001", rows);
    g_nParam0646 = 1;
    Open();
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_HISTORYTRADE_TOTALTEXT)));
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_HISTORYTRADE_TOTAL)));
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    EXPECT_NEAR(page->SumTradedAmount(), 310.75, 1e-9);
    char label[64];
    ::GetWindowText(Item(IDC_HISTORYTRADE_TOTALTEXT), label, sizeof label);
    EXPECT_STREQ(label, "成交总金额:310.75");

    page->SetDates(Day(2026, 3, 2), Day(2026, 3, 6));
    page->ShowTotalAmount();
    auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "日期:2026.03.02--2026.03.06期间共成交:310.75 元");
    EXPECT_EQ(boxes.back().caption, "成交总金额查询");
    EXPECT_EQ(boxes.back().flags & MB_ICONMASK, 0u);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("406001").size(), 2u) << "the total also queries again";
}

TEST(HistoryTradeRange, StartsAfterTheRememberedEndDate)
{
    const CTime tuesday = Day(2026, 12, 22);
    const struct
    {
        const char* saved;
        CTime start, end;
    } cases[] = {
        {"2026.12.18", Day(2026, 12, 21), Day(2026, 12, 21)}, // last Friday: Monday to Monday
        {"2026.12.21", Day(2026, 12, 21), Day(2026, 12, 21)}, // yesterday: its next working day is today
        {"", Day(2026, 12, 20), Day(2026, 12, 21)},           // none: HISQUERYDAY (1) days
        {"not a date", Day(2026, 12, 20), Day(2026, 12, 21)},
        {"2026.12.22", Day(2026, 12, 20), Day(2026, 12, 21)}, // today is not before today
    };
    for (auto& c : cases)
    {
        CTime start, end;
        CHistoryTradePage::InitialRange(c.saved, tuesday, start, end);
        EXPECT_EQ(Text(start), Text(c.start)) << c.saved;
        EXPECT_EQ(Text(end), Text(c.end)) << c.saved;
    }
}

TEST_F(HistoryTrades, SpanLongerThanTheLimitIsCutWhenAPickerLosesTheFocus)
{
    Open();
    const CTime end = Day(2026, 3, 20), start = Day(2026, 3, 1);
    struct Case
    {
        LONG limit;
        int picker;
        std::string start, end;
        bool box;
    } cases[] = {
        {5, IDC_PAGE_STARTDATE, "20260315", "20260320", true},
        {5, IDC_PAGE_ENDDATE, "20260301", "20260306", true},
        {30, IDC_PAGE_STARTDATE, "20260301", "20260320", false},
        {0, IDC_PAGE_ENDDATE, "20260301", "20260320", false},
    };
    for (auto& c : cases)
    {
        g_nExtHisQueryDay = c.limit;
        page->SetDates(start, end);
        uitest::ClearShown();
        ::SetFocus(Item(c.picker));
        ::SetFocus(Item(IDC_PAGE_REFRESH));
        uitest::Pump();
        EXPECT_EQ(Text(page->GetStartDate()), c.start) << c.limit << " " << c.picker;
        EXPECT_EQ(Text(page->GetEndDate()), c.end) << c.limit << " " << c.picker;
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box)
        {
            EXPECT_EQ(boxes[0].text, "历史查询时间跨度不能超过5天！");
            EXPECT_EQ(boxes[0].caption, "提示");
            EXPECT_EQ(boxes[0].flags & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
        }
    }
}
} // namespace

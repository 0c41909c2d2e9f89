// The quote table's chart views against the loopback exchange: a double
// click shows the K-line view and loads the daily bars once, F5 toggles to
// the time-sharing view, which subscribes the intraday push and loads the
// day's bars; the bars reach the chart library only on the UI thread, as
// 132-byte records filled field by field; Esc and a filter change end the
// subscription, another product ends the old one before the new one
// starts, and a panel that goes away while pushes arrive is never reached.
#include <gtest/gtest.h>

#include <cstring>

#include "pages/QuoteKlineView.h"
#include "pages/QuoteResource.h"
#include "pages/QuoteTablePanel.h"
#include "pages/QuoteTlineView.h"
#include "pages/tests/PageTest.h"
#include "platform/harnbel/KData.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"

using namespace pagetest;

namespace
{
class QuoteChart : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        {
            std::lock_guard<std::mutex> g(sim.Exchange().mutex);
            sim.Exchange().pushEveryMs = 50;
        }
        for (int i = 0; i < 20; ++i)
            sim.Exchange().Tick();
        LoadReferenceData(comm);
        LoadProductList(comm);
        panel = std::make_unique<CQuoteTablePanel>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 760, 400);
        panel->ShowWindow(SW_SHOW);
        uitest::Pump();
        sim.Server().ClearRequests();
    }
    void TearDown() override
    {
        if (panel && panel->m_hWnd)
            panel->DestroyWindow();
        panel.reset();
        PageTest::TearDown();
    }
    HWND Grid() { return panel->GetGrid().m_hWnd; }
    CRect Cell(int row, UINT id)
    {
        CRect r;
        panel->GetGrid().GetSubItemRect(row, panel->GetGrid().GetColumnIndex(panel->GetRecord().FindIndex(id)),
                                        LVIR_BOUNDS, r);
        return r;
    }
    void DoubleClick(int row)
    {
        CRect r = Cell(row, 2010);
        uitest::Click(Grid(), r.left + 4, (r.top + r.bottom) / 2);
        uitest::Click(Grid(), r.left + 4, (r.top + r.bottom) / 2);
        uitest::Pump();
    }
    void Key(int qtKey)
    {
        HWND focus = ::GetFocus();
        uitest::TypeKey(focus ? focus : Grid(), qtKey);
        uitest::Pump();
    }
    bool LoaderDone()
    {
        return PumpUntil([&] { return !panel->IsChartLoaderRunning(); }) && (uitest::Pump(), true);
    }
    size_t Count(const std::string& function, int kind = -1)
    {
        size_t n = 0;
        for (auto& r : sim.Server().Requests())
            if (r.function == function && (kind < 0 || r.header.kind == kind))
                ++n;
        return n;
    }
    bool Shown(CWnd* w) { return w && w->m_hWnd && w->IsWindowVisible(); }

    PageHost host;
    std::unique_ptr<CQuoteTablePanel> panel;
};

TEST_F(QuoteChart, DoubleClickShowsTheKLineAndLoadsTheDailyBarsOnce)
{
    DoubleClick(0);
    EXPECT_TRUE(Shown(panel->GetKlineView()));
    EXPECT_FALSE(Shown(&panel->GetGrid()));
    EXPECT_EQ(panel->GetF5Toggle(), 1);
    ASSERT_TRUE(LoaderDone());
    EXPECT_EQ(Count("106209"), 1u);
    EXPECT_EQ(Requests("106209")[0].items.Get(1756), "100001");
    EXPECT_EQ(panel->GetLoaderMode(), 0);
    EXPECT_EQ(panel->GetKlineView()->GetKType(), KTYPE_DAY);

    // Every daily bar of the exchange reached the chart (with today's, which
    // the exchange adds to its history); the newest is the history's date.
    std::vector<sim::SimExchange::Bar> expected;
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        expected = sim.Exchange().dayBars["100001"];
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_GE(panel->GetBarsSaved(1), (int)expected.size());
    EXPECT_LE(panel->GetBarsSaved(1), (int)expected.size() + 1);
    EXPECT_GE(panel->GetKlineView()->GetHisKLineDate("100001"), std::stol(expected.back().date));

    // Once the library holds the history, showing the K-line again asks
    // for nothing.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Shown(&panel->GetGrid()));
    EXPECT_FALSE(Shown(panel->GetKlineView()));
    DoubleClick(0);
    ASSERT_TRUE(LoaderDone());
    EXPECT_EQ(Count("106209"), 1u);
}

TEST_F(QuoteChart, F5TogglesToTheTimeSharingViewWhichFollowsThePushOnTheUiThread)
{
    DoubleClick(0);
    ASSERT_TRUE(LoaderDone());
    Key(Qt::Key_F5);
    EXPECT_TRUE(Shown(panel->GetTlineView()));
    EXPECT_FALSE(Shown(panel->GetKlineView()));
    EXPECT_EQ(panel->GetF5Toggle(), 0);
    ASSERT_TRUE(LoaderDone());
    EXPECT_EQ(panel->GetSubscribedCode(), "100001");
    EXPECT_NE(panel->GetPushId(), 0);
    auto subs = Requests("660004");
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].items.Get(220), "range(1756:100001)");
    EXPECT_EQ(Count("106207"), 1u);
    const int loaded = panel->GetBarsSaved(0);
    EXPECT_GT(loaded, 0);

    // Pushes wait for the UI thread: nothing reaches the chart while it
    // does not pump, and they arrive when it does.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(panel->GetBarsSaved(0), loaded);
    uitest::Pump();
    EXPECT_GT(panel->GetBarsSaved(0), loaded);

    // The same product again neither subscribes nor reloads.
    Key(Qt::Key_F5); // K-line
    ASSERT_TRUE(LoaderDone());
    Key(Qt::Key_F5); // time-sharing
    ASSERT_TRUE(LoaderDone());
    EXPECT_EQ(Requests("660004").size(), 1u);
    EXPECT_EQ(Count("106207"), 1u);

    // Esc ends the subscription.
    Key(Qt::Key_Escape);
    EXPECT_EQ(panel->GetPushId(), 0);
    EXPECT_EQ(panel->GetSubscribedCode(), "");
    EXPECT_TRUE(Shown(&panel->GetGrid()));
}

TEST_F(QuoteChart, AnotherProductEndsTheOldSubscriptionBeforeTheNewOne)
{
    panel->GetGrid().SetActiveItem(0);
    panel->ShowTimeLine();
    ASSERT_TRUE(LoaderDone());
    const LONG first = panel->GetPushId();
    ASSERT_NE(first, 0);
    panel->ShowGrid();
    panel->GetGrid().SetActiveItem(1);
    uitest::Pump();
    panel->ShowTimeLine();
    ASSERT_TRUE(LoaderDone());
    EXPECT_EQ(panel->GetSubscribedCode(), "100002");
    EXPECT_NE(panel->GetPushId(), first);
    // On the wire: subscribe 100001, end it, subscribe 100002.
    std::vector<std::string> order;
    for (auto& r : sim.Server().Requests())
        if (r.function == "660004" || r.header.kind == 9)
            order.push_back(r.header.kind == 9 ? "end" : r.items.Get(220));
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "range(1756:100001)");
    EXPECT_EQ(order[1], "end");
    EXPECT_EQ(order[2], "range(1756:100002)");

    // A filter change ends it too.
    panel->SendMessage(WM_TRADE_COMMAND, 27, -1);
    EXPECT_EQ(panel->GetPushId(), 0);
    EXPECT_TRUE(Shown(&panel->GetGrid()));
}

// The 132-byte bar record, field by field, from the answer's texts.
TEST(QuoteChartBar, RecordIsFilledFieldByField)
{
    const double values[11] = {6.50, 6.80, 6.40, 6.70, 6.60, 12, 81.5, 6.65, 7.26, 5.94, 3};
    kdata_t bar = CQuoteTablePanel::MakeChartBar("100001", 20261224, "10:23:00", values);
    EXPECT_EQ(std::string(bar.szMarket, 4), "ZQVN");
    EXPECT_EQ(std::string(bar.szCode, 20), std::string("100001") + std::string(14, '\0'));
    EXPECT_EQ(bar.nDate, 20261224);
    EXPECT_EQ(bar.nTime, 102300);
    const double fields[] = {bar.dOpen, bar.dHigh, bar.dLow, bar.dClose, bar.dPreClose, bar.dVolume,
                             bar.dAmount, bar.dReserved, bar.dExtra1, bar.dUpperLimit, bar.dLowerLimit,
                             bar.dExtra2};
    const double want[] = {6.50, 6.80, 6.40, 6.70, 6.60, 1200, 81500, 0, 6.65, 7.26, 5.94, 3};
    for (size_t i = 0; i < sizeof want / sizeof want[0]; ++i)
        EXPECT_DOUBLE_EQ(fields[i], want[i]) << i;
    EXPECT_EQ(bar.nReserved, 0);
    // A code longer than the field keeps its terminator.
    kdata_t longCode = CQuoteTablePanel::MakeChartBar("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, "", values);
    EXPECT_EQ(std::string(longCode.szCode), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(longCode.nTime, -1) << "no time text";
}

TEST_F(QuoteChart, APanelThatGoesAwayIsNotReachedByLaterPushes)
{
    panel->GetGrid().SetActiveItem(0);
    panel->ShowTimeLine();
    ASSERT_TRUE(LoaderDone());
    ASSERT_EQ(g_pQuoteTablePanel, panel.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    panel->DestroyWindow();
    EXPECT_EQ(g_pQuoteTablePanel, nullptr);
    panel.reset();
    // Pushes still in flight find no panel; nothing crashes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uitest::Pump();
    SUCCEED();
}
} // namespace

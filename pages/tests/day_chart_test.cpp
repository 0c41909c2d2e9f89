// The day chart page against the loopback exchange and its chart window:
// the loader's pages of 200 (each asking from the last position, stopping
// on a short page and on a position that does not move), when the page
// loads, the 40-byte bars, the price range with its flat-series spread and
// its guards, what the picture and the information column draw (through a
// recording DC), and the zoom, cursor and scroll keys typed at the chart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pages/DayChartPanel.h"
#include "pages/QuoteResource.h"
#include "pages/tests/PageTest.h"
#include "pages/tests/RecordingDC.h"
#include "platform/ui/AfxTime.h"
#include "session/PageRegistry.h"
#include "session/ProgramState.h"

using namespace pagetest;

namespace
{
tagDAYBAR Bar(int date, double open, double high, double low, double close, int volume = 1000)
{
    tagDAYBAR b{};
    b.nDate = date;
    b.nOpen = (uint32_t)std::llround(open * 1000);
    b.nHigh = (uint32_t)std::llround(high * 1000);
    b.nLow = (uint32_t)std::llround(low * 1000);
    b.nClose = (uint32_t)std::llround(close * 1000);
    b.nAmount = volume * 10;
    b.nVolume = volume;
    return b;
}

class DayChart : public PageTest
{
protected:
    void TearDown() override
    {
        if (page && page->m_hWnd)
            page->DestroyWindow();
        page.reset();
        SetDayChartInfoFields(nullptr);
        PageTest::TearDown();
    }
    // Without a current product the page loads nothing: the chart keeps
    // the bars a test gives it.
    void Open(bool show = true)
    {
        page = std::make_unique<CDayChartPanel>();
        ASSERT_TRUE(page->Create(&host));
        page->MoveWindow(0, 0, 600, 300);
        if (show)
            page->ShowWindow(SW_SHOW);
        uitest::Pump();
    }
    bool Loaded()
    {
        return PumpUntil([&] { return !page->IsLoading() && !(page->GetPending() & 0x10); }) &&
               (uitest::Pump(), true);
    }
    // Adds n daily bars with volume to a product, dated back from yesterday.
    void AddExchangeBars(const std::string& code, int n)
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        auto& bars = sim.Exchange().dayBars[code];
        bars.clear();
        CTime day = CTime::GetCurrentTime() - CTimeSpan(n * 24LL * 3600);
        for (int i = 0; i < n; ++i, day += CTimeSpan(24 * 3600))
        {
            sim::SimExchange::Bar b;
            b.date = (const char*)day.Format("%Y%m%d");
            b.time = "150000";
            b.open = 6 + i * 0.01;
            b.close = b.open + (i % 2 ? 0.05 : -0.03);
            b.high = std::max(b.open, b.close) + 0.02;
            b.low = std::min(b.open, b.close) - 0.02;
            b.volume = i == 5 ? 0 : 1000 + i;
            b.amount = b.volume * b.close;
            bars.push_back(b);
        }
    }
    void Key(int qtKey)
    {
        uitest::TypeKey(page->GetChart().m_hWnd, qtKey);
        uitest::Pump();
    }

    PageHost host;
    std::unique_ptr<CDayChartPanel> page;
};

TEST_F(DayChart, LoadsAYearInPagesOf200EachFromTheLastPosition)
{
    g_strCurrentCode = "100001";
    AddExchangeBars("100001", 300);
    Open();
    ASSERT_TRUE(Loaded());
    auto sent = Requests("406103");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{2007, 618, 590, 763, 9110}));
    CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(sent[0].items.Get(2007), "100001");
    EXPECT_EQ(sent[0].items.Get(590), (const char*)now.Format("%Y%m%d"));
    EXPECT_EQ(sent[0].items.Get(618), (const char*)(now - CTimeSpan(360LL * 24 * 3600)).Format("%Y%m%d"));
    EXPECT_EQ(sent[0].items.Get(763), "");
    EXPECT_EQ(sent[0].items.Get(9110), "200");
    EXPECT_EQ(sent[1].items.Get(763), "200");
    // The bars in the year with a volume (the one without is skipped; the
    // exchange adds today's when the product traded).
    const CDayChartWnd& chart = page->GetChart();
    ASSERT_GE(chart.GetCount(), 299 - 1);
    for (int i = 1; i < chart.GetCount(); ++i)
        EXPECT_GT(chart.GetBar(i)->nDate, chart.GetBar(i - 1)->nDate);
    for (int i = 0; i < chart.GetCount(); ++i)
        EXPECT_GT(chart.GetBar(i)->nVolume, 0);
    const tagDAYBAR* first = chart.GetBar(0);
    EXPECT_GT(first->nOpen, 5000u);
    EXPECT_EQ(first->reserved[0], 0);
}

TEST_F(DayChart, LoaderStopsWhenThePositionDoesNotMove)
{
    sim.Server().Register("406103", [](sim::Session&, const sim::Request&, sim::Reply& reply) {
        for (int i = 0; i < 200; ++i)
            reply.Row(sim::Items().Add(507, 1).Add(763, "STUCK").Add(651, "20260105").Add(528, 100).Add(587, "5.0"));
    });
    g_strCurrentCode = "100001";
    Open();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Requests("406103").size(), 2u) << "the second page asked from STUCK and got STUCK back";
    EXPECT_EQ(page->GetChart().GetCount(), 400);
    EXPECT_EQ(page->GetChart().GetBar(0)->nClose, 5000u) << "no close: the open";
}

TEST_F(DayChart, LoadsWhenShownAndWhenTheProductChanges)
{
    g_strCurrentCode = "100001";
    Open(false);
    uitest::Pump();
    EXPECT_TRUE(Requests("406103").empty()) << "hidden: no load";
    EXPECT_GE(FindPageWnd(page->m_hWnd), 0);
    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Requests("406103").size(), 1u);

    page->SendMessage(WM_TRADE_COMMAND, 13, 0);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Requests("406103").size(), 1u) << "the same product loads once";
    g_strCurrentCode = "100002";
    page->SendMessage(WM_TRADE_COMMAND, 13, 1);
    ASSERT_TRUE(Loaded());
    auto sent = Requests("406103");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].items.Get(2007), "100002");
    page->SendMessage(WM_DATA_CHANGED, 16, 0);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Requests("406103").size(), 3u);
    page->SendMessage(WM_DATA_CHANGED, 4, 0);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Requests("406103").size(), 3u) << "a bit without 0x10 wants no load";
}

TEST_F(DayChart, PriceRangeSpreadsAFlatSeriesAndSurvivesZeros)
{
    g_strCurrentCode.Empty();
    Open();
    CDayChartWnd& chart = page->GetChart();
    RecordingDC dc(600, 300);
    struct Case
    {
        std::vector<tagDAYBAR> bars;
        uint32_t min, max;
    } cases[] = {
        {{Bar(20260101, 10.0, 10.2, 9.9, 10.1), Bar(20260102, 10.1, 10.3, 10.0, 10.2)}, 9090, 11110},
        {{Bar(20260101, 5.0, 8.0, 4.0, 7.0), Bar(20260102, 7.0, 9.0, 6.0, 8.0)}, 4000, 9000},
        {{Bar(20260101, 0, 0, 0, 0, 0)}, 0, 0}, // nothing to divide by
    };
    for (const auto& c : cases)
    {
        chart.SetBars(c.bars.data(), (int)(c.bars.size() * sizeof(tagDAYBAR)));
        chart.DrawPicture(dc, CRect(0, 0, 600, 300));
        EXPECT_EQ(chart.GetRangeMin(), c.min);
        EXPECT_EQ(chart.GetRangeMax(), c.max);
    }
    // The scales: max at the top, min at the bottom, volumes / 100.
    std::vector<tagDAYBAR> bars = {Bar(20260101, 5.0, 8.0, 4.0, 7.0, 9000), Bar(20260102, 7.0, 9.0, 6.0, 8.0, 3000)};
    chart.SetBars(bars.data(), (int)(bars.size() * sizeof(tagDAYBAR)));
    dc.drawn.clear();
    chart.DrawPicture(dc, CRect(0, 0, 600, 300));
    for (const char* t : {"9.00", "7.33", "5.67", "4.00", "90", "60", "30"})
        EXPECT_TRUE(dc.Find(t)) << t;
    // A window narrower than the column still shows one candle.
    chart.DrawPicture(dc, CRect(0, 0, 20, 300));
    EXPECT_EQ(chart.GetVisibleCount(), 1);
    // Bad lengths change nothing or empty the chart as the calls say.
    chart.AppendBars(bars.data(), 39);
    EXPECT_EQ(chart.GetCount(), 2);
    chart.SetBars(nullptr, 400);
    EXPECT_EQ(chart.GetCount(), 0);
}

TEST_F(DayChart, InformationColumnShowsTheChosenFields)
{
    g_strCurrentCode.Empty();
    Open();
    CDayChartWnd& chart = page->GetChart();
    std::vector<tagDAYBAR> bars;
    for (int i = 0; i < 25; ++i)
        bars.push_back(Bar(20260101 + i, 10.0, 10.5, 9.5, 10.0 + ((i + 1) % 3) * 0.1, 1000 + i));
    chart.SetBars(bars.data(), (int)(bars.size() * sizeof(tagDAYBAR)));
    chart.SetFocus();
    Key(Qt::Key_Left); // the cursor on the newest bar
    ASSERT_EQ(chart.GetCursor(), 24);
    struct Case
    {
        const char* setting;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"4", {"收  盘", "10.10"}, {"日  期", "开  盘", "成交量"}},
        {"", {"日  期", "开  盘", "最  高", "最  低", "收  盘", "成交额", "成交量", "20260125"}, {}},
        {"9x6", {"成交量", "1024"}, {"日  期"}},
    };
    for (const auto& c : cases)
    {
        SetDayChartInfoFields(c.setting);
        RecordingDC dc(600, 300);
        chart.DrawPicture(dc, CRect(0, 0, 600, 300));
        dc.drawn.clear();
        chart.DrawCursorInfo(dc, CRect(0, 0, 600, 300));
        for (const char* t : c.shown)
            EXPECT_TRUE(dc.Find(t)) << c.setting << ": " << t;
        for (const char* t : c.hidden)
            EXPECT_FALSE(dc.Find(t)) << c.setting << ": " << t;
    }
    // The close of bar 24 (10.10) is above the mean of its four prices
    // (10.025); the 5-bar average at the cursor heads the chart.
    SetDayChartInfoFields("4");
    RecordingDC dc(600, 300);
    chart.DrawCursorInfo(dc, CRect(0, 0, 600, 300));
    const DrawnText* close = dc.Find("10.10");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->colour, 255u);
    const DrawnText* average = dc.Find(" 5PMA 10.08");
    ASSERT_TRUE(average);
    EXPECT_EQ(average->colour, 0x00FFFFu);
}

TEST_F(DayChart, KeysZoomMoveTheCursorAndScroll)
{
    g_strCurrentCode.Empty();
    Open();
    CDayChartWnd& chart = page->GetChart();
    Key(Qt::Key_Up);
    EXPECT_EQ(chart.GetCandleWidth(), 7) << "no bars: the keys do nothing";
    std::vector<tagDAYBAR> bars;
    for (int i = 0; i < 300; ++i)
        bars.push_back(Bar(20250101 + i, 10.0, 10.5, 9.5, 10.2, 1000));
    chart.SetBars(bars.data(), (int)(bars.size() * sizeof(tagDAYBAR)));
    uitest::Pump();
    ::SetFocus(chart.m_hWnd);
    for (int want : {9, 11, 11})
    {
        Key(Qt::Key_Up);
        EXPECT_EQ(chart.GetCandleWidth(), want);
    }
    for (int want : {9, 7, 5, 3, 3})
    {
        Key(Qt::Key_Down);
        EXPECT_EQ(chart.GetCandleWidth(), want);
    }
    Key(Qt::Key_Up);
    Key(Qt::Key_Up); // back to 7
    uitest::Pump();
    const int first = chart.GetFirst(), visible = chart.GetVisibleCount();
    ASSERT_GT(first, 0);
    EXPECT_EQ(first + visible, 300) << "the newest bars end at the right edge";
    Key(Qt::Key_Right);
    EXPECT_EQ(chart.GetCursor(), first) << "no cursor: Right starts at the first visible bar";
    Key(Qt::Key_Left);
    EXPECT_EQ(chart.GetCursor(), first - 1) << "on the first bar, Left scrolls by one";
    EXPECT_EQ(chart.GetFirst(), first - 1);
    // On the right edge Right scrolls by one; on the last bar it stops.
    page->GetChart().SetBars(bars.data(), (int)(bars.size() * sizeof(tagDAYBAR)));
    uitest::Pump();
    Key(Qt::Key_Left);
    EXPECT_EQ(chart.GetCursor(), 299);
    Key(Qt::Key_Right);
    EXPECT_EQ(chart.GetCursor(), 299);
    // A click in the chart part chooses the bar under it; in the column
    // it drops the cursor.
    uitest::Click(chart.m_hWnd, 7 * 3 + 2, 100);
    uitest::Pump();
    EXPECT_EQ(chart.GetCursor(), chart.GetFirst() + 3);
    CRect client;
    chart.GetClientRect(&client);
    uitest::Click(chart.m_hWnd, client.right - 5, 100);
    uitest::Pump();
    EXPECT_EQ(chart.GetCursor(), -1);
    // Left with the cursor on bar 0 does nothing.
    std::vector<tagDAYBAR> few(bars.begin(), bars.begin() + 10);
    chart.SetBars(few.data(), (int)(few.size() * sizeof(tagDAYBAR)));
    uitest::Pump();
    Key(Qt::Key_Right);
    ASSERT_EQ(chart.GetCursor(), 0);
    Key(Qt::Key_Left);
    EXPECT_EQ(chart.GetCursor(), 0);
    EXPECT_EQ(chart.GetFirst(), 0);
}
} // namespace

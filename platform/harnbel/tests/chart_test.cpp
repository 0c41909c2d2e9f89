// The chart library: the 132-byte bar record as its callers fill it, the
// time text, the bar list, how bars reach a product (whole answers and
// pushes, also from another thread), the daily history date, and both
// views drawing the fixture's bars and answering keys.
#include <QApplication>
#include <QImage>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/harnbel/KlineView.h"
#include "platform/harnbel/StdTime.h"
#include "platform/harnbel/TlineView.h"
#include "platform/harnbel/tests/ChartFixture.h"
#include "platform/ui/UiTest.h"

using chartfixture::Bar;

namespace
{
template <class T> void Put(unsigned char* rec, size_t at, T v) { std::memcpy(rec + at, &v, sizeof v); }

// Views as the quote panel makes them: children of a window, created with
// no class, name or size, then placed.
struct Charts
{
    CFrameWnd* frame = new CFrameWnd;
    CKlineView* kline = new CKlineView;
    CTlineView* tline = new CTlineView;
    Charts()
    {
        frame->Create(nullptr, "charts", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400));
        EXPECT_TRUE(kline->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), frame, 0, nullptr));
        EXPECT_TRUE(tline->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), frame, 0, nullptr));
        kline->OnInitialUpdate();
        tline->OnInitialUpdate();
        CRect r;
        frame->GetClientRect(&r);
        kline->MoveWindow(&r);
        tline->MoveWindow(&r);
        frame->ShowWindow(SW_SHOW);
    }
    ~Charts() { frame->DestroyWindow(); } // the views go with their window
    QImage Picture(CWnd* view)
    {
        kline->ShowWindow(view == kline ? SW_SHOW : SW_HIDE);
        tline->ShowWindow(view == tline ? SW_SHOW : SW_HIDE);
        uitest::Pump();
        return uitest::RenderWindow(view->m_hWnd);
    }
};

int CountColour(const QImage& img, QRect area, QRgb rgb)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right()); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
}
} // namespace

TEST(ChartRecord, FilledFieldByFieldItDecodes)
{
    // The record as bytes at the offsets its callers write, 4-byte packed.
    unsigned char rec[132] = {};
    std::memcpy(rec, "ZQVN", 4);
    std::memcpy(rec + 4, "600123", 7);
    Put<int>(rec, 24, 20260105);
    Put<int>(rec, 28, 93000);
    const double prices[] = {10.5, 11.25, 10.125, 11.0, 10.0, 12300.0, 135300.0, 0.0, 7.5, 11.0, 9.0, 3.25};
    for (int i = 0; i < 12; ++i)
        Put<double>(rec, 32 + 8 * (size_t)i, prices[i]);
    Put<int>(rec, 128, 0);
    kdata_t bar;
    std::memcpy(&bar, rec, sizeof bar);
    EXPECT_EQ(std::string(bar.szMarket, 4), "ZQVN");
    EXPECT_STREQ(bar.szCode, "600123");
    EXPECT_EQ(bar.nDate, 20260105);
    EXPECT_EQ(bar.nTime, 93000);
    EXPECT_EQ(bar.dOpen, 10.5);
    EXPECT_EQ(bar.dHigh, 11.25);
    EXPECT_EQ(bar.dLow, 10.125);
    EXPECT_EQ(bar.dClose, 11.0);
    EXPECT_EQ(bar.dPreClose, 10.0);
    EXPECT_EQ(bar.dVolume, 12300.0);
    EXPECT_EQ(bar.dAmount, 135300.0);
    EXPECT_EQ(bar.dReserved, 0.0);
    EXPECT_EQ(bar.dExtra1, 7.5);
    EXPECT_EQ(bar.dUpperLimit, 11.0);
    EXPECT_EQ(bar.dLowerLimit, 9.0);
    EXPECT_EQ(bar.dExtra2, 3.25);
    // A list hands back what it was given, by value.
    CKData list;
    EXPECT_EQ(list.Add(bar), 1);
    bar.dClose = 99;
    EXPECT_EQ(list.Add(bar), 2);
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetAt(0)->dClose, 11.0);
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetSize(), 0);
}

TEST(ChartRecord, TimeTextsBecomeHhmmss)
{
    struct Case
    {
        const char* text;
        int value;
    };
    const Case cases[] = {{"09:30:00", 93000}, {"9:30", 93000},  {"14:59:59", 145959}, {"0930", 93000},
                          {"093015", 93015},   {"00:00", 0},     {"24:00", -1},        {"12:60", -1},
                          {"12:30:61", -1},    {"", -1},         {"9", -1},            {"ab:cd", -1},
                          {"1:2:3:4", -1},     {"12:30:00:", -1},  {"09:300", -1},   {"12345", -1},        {nullptr, -1}};
    for (const Case& c : cases) {
        CStdTime t(20260105, c.text);
        EXPECT_EQ(t.m_nTime, c.value) << (c.text ? c.text : "(null)");
        // The first member is what the bar record takes.
        int first;
        std::memcpy(&first, &t, sizeof first);
        EXPECT_EQ(first, c.value);
    }
}

TEST(ChartViews, BarsReachTheirProducts)
{
    Charts c;
    CKlineView* k = c.kline;
    EXPECT_EQ(k->GetHisKLineDate("TST001"), 0);
    CKData bars;
    // A whole answer, out of order, for two products.
    bars.Add(Bar("TST001", 20260107, "150000", 10, 11, 100, 10));
    bars.Add(Bar("TST001", 20260105, "150000", 10, 11, 100, 10));
    bars.Add(Bar("TST002", 20260106, "150000", 10, 11, 100, 10));
    bars.Add(Bar("", 20260109, "150000", 10, 11, 100, 10)); // no product: skipped
    EXPECT_EQ(k->SaveKData(bars, 1, 1), 3);
    EXPECT_EQ(k->GetHisKLineDate("TST001"), 20260107);
    EXPECT_EQ(k->GetHisKLineDate("TST002"), 20260106);
    // A second whole answer replaces that product's bars only.
    bars.Clear();
    bars.Add(Bar("TST001", 20260102, "150000", 10, 11, 100, 10));
    EXPECT_EQ(k->SaveKData(bars, 1, 1), 1);
    EXPECT_EQ(k->GetHisKLineDate("TST001"), 20260102);
    EXPECT_EQ(k->GetHisKLineDate("TST002"), 20260106);
    // Intraday bars are not daily history.
    bars.Clear();
    bars.Add(Bar("TST003", 20260105, "09:31", 10, 11, 100, 10));
    EXPECT_EQ(k->SaveKData(bars, 0, 1), 1);
    EXPECT_EQ(k->GetHisKLineDate("TST003"), 0);
    // Pushed bars: the minute in progress is updated, a new one added, an
    // older one (a late push) dropped.
    struct Push
    {
        const char* time;
        int taken;
    };
    const Push pushes[] = {{"09:31", 1}, {"09:32", 1}, {"09:31", 0}, {"09:32", 1}};
    for (const Push& p : pushes) {
        CKData one;
        one.Add(Bar("TST003", 20260105, p.time, 10, 12, 100, 10));
        EXPECT_EQ(k->SaveKData(one, 0, 0), p.taken) << p.time;
    }
    // Unknown kinds take nothing.
    EXPECT_EQ(k->SaveKData(bars, 2, 1), 0);
    EXPECT_EQ(k->GetHisKLineDate(nullptr), 0);
    // Only the daily kind is drawn.
    EXPECT_TRUE(k->ChangeKType(KTYPE_DAY));
    EXPECT_FALSE(k->ChangeKType(3));
    EXPECT_EQ(k->GetKType(), KTYPE_DAY);
}

TEST(ChartViews, KLineDrawsCandlesVolumeAndAverages)
{
    Charts c;
    c.kline->AppandCPDM("600123", "示例产品", 100);
    c.kline->SaveCpdm();
    c.kline->SetCpdm("600123");
    EXPECT_TRUE(c.kline->ChangeKType(KTYPE_DAY));
    QImage empty = c.Picture(c.kline);
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(CountColour(empty, empty.rect(), qRgb(255, 0, 0)), 0); // no candles yet

    CKData bars;
    chartfixture::DailyBars(bars, "600123", 80);
    EXPECT_EQ(c.kline->SaveKData(bars, 1, 1), 80);
    QImage img = c.Picture(c.kline);
    int h = img.height();
    QRect pricePane(0, 20, img.width() - 80, h * 2 / 3 - 20);
    QRect volumePane(0, h * 2 / 3 + 8, img.width() - 80, h / 3 - 10);
    // Rising days are red, falling ones cyan, in both panes.
    EXPECT_GT(CountColour(img, pricePane, qRgb(255, 0, 0)), 100);
    EXPECT_GT(CountColour(img, pricePane, qRgb(0, 255, 255)), 100);
    EXPECT_GT(CountColour(img, volumePane, qRgb(255, 0, 0)), 100);
    EXPECT_GT(CountColour(img, volumePane, qRgb(0, 255, 255)), 100);
    // The 10-day average is yellow, the 20-day one magenta.
    EXPECT_GT(CountColour(img, pricePane, qRgb(255, 255, 0)), 50);
    EXPECT_GT(CountColour(img, pricePane, qRgb(255, 0, 255)), 50);
    if (const char* out = std::getenv("BRINDLE_SCREENS_DIR"))
        img.save(QString::fromLocal8Bit(out) + "/chart_kline_test.png");

    // Keys reach the focused view: wider candles, then a cursor on the
    // newest bar.
    c.kline->ShowWindow(SW_SHOW);
    c.kline->SetFocus();
    uitest::TypeKey(c.kline->m_hWnd, Qt::Key_Up);
    uitest::Pump();
    EXPECT_EQ(c.kline->m_nCandleWidth, 9);
    uitest::TypeKey(c.kline->m_hWnd, Qt::Key_Left);
    uitest::Pump();
    EXPECT_EQ(c.kline->m_nCursor, 79);
    uitest::TypeKey(c.kline->m_hWnd, Qt::Key_Left);
    uitest::Pump();
    EXPECT_EQ(c.kline->m_nCursor, 78);
}

TEST(ChartViews, TimeLineDrawsPriceAverageAndVolume)
{
    Charts c;
    c.kline->SetCpdm("600124");
    QImage empty = c.Picture(c.tline);
    EXPECT_EQ(CountColour(empty, empty.rect(), qRgb(255, 255, 255)), 0);
    CKData bars;
    chartfixture::MinuteBars(bars, "600124", 120);
    c.kline->SaveKData(bars, 0, 1);
    QImage img = c.Picture(c.tline);
    int h = img.height();
    QRect pricePane(70, 20, img.width() - 140, h * 2 / 3 - 20);
    QRect volumePane(70, h * 2 / 3 + 8, img.width() - 140, h / 3 - 10);
    EXPECT_GT(CountColour(img, pricePane, qRgb(255, 255, 255)), 120); // the price line
    EXPECT_GT(CountColour(img, pricePane, qRgb(255, 255, 0)), 60);    // the average
    EXPECT_GT(CountColour(img, volumePane, qRgb(255, 255, 0)), 200);  // volume bars
    // 120 of 240 places: the line stops near the middle.
    QRect rightHalf(pricePane.center().x() + 20, pricePane.top(), pricePane.width() / 2 - 20, pricePane.height());
    EXPECT_EQ(CountColour(img, rightHalf, qRgb(255, 255, 255)), 0);
    if (const char* out = std::getenv("BRINDLE_SCREENS_DIR"))
        img.save(QString::fromLocal8Bit(out) + "/chart_tline_test.png");
}

TEST(ChartViews, PushesFromAnotherThreadWhileTheViewPaints)
{
    Charts c;
    c.kline->SetCpdm("600125");
    std::thread pusher([&] {
        for (int i = 0; i < 200; ++i) {
            CKData one;
            int minute = 9 * 60 + 30 + i;
            char t[8];
            std::snprintf(t, sizeof t, "%02d:%02d", minute / 60, minute % 60);
            one.Add(Bar("600125", 20260105, t, 20, 20 + (i % 7) * 0.1, 100, 20));
            c.kline->SaveKData(one, 0, 0);
        }
    });
    for (int i = 0; i < 20; ++i)
        c.Picture(c.tline);
    pusher.join();
    QImage img = c.Picture(c.tline);
    EXPECT_GT(CountColour(img, img.rect(), qRgb(255, 255, 255)), 150);
    EXPECT_EQ(c.kline->GetHisKLineDate("600125"), 0); // intraday only
}

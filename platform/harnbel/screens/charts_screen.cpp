// Renders the K-line and time-sharing views of the chart library over the
// test fixture's bars to chart_kline.png and chart_tline.png in the folder
// given (scripts/screens).
#include <QApplication>

#include <string>

#include "platform/harnbel/KlineView.h"
#include "platform/harnbel/TlineView.h"
#include "platform/harnbel/tests/ChartFixture.h"
#include "platform/ui/UiTest.h"

// Builds one frame holding both chart views, feeds bars in through the K-line view alone, and
// writes each view to its own PNG. The time-sharing view is handed no data here: it draws the
// product chosen by SetCpdm from the bars saved with kind 0. The exit code is the number of
// pictures that failed, so 0 means both were written.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string dir = argc > 1 ? argv[1] : ".";
    CFrameWnd* frame = new CFrameWnd;
    frame->Create(nullptr, "charts", WS_OVERLAPPEDWINDOW, CRect(0, 0, 720, 420));
    auto* kline = new CKlineView;
    auto* tline = new CTlineView;
    kline->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), frame, 0, nullptr);
    tline->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), frame, 0, nullptr);
    CRect r;
    frame->GetClientRect(&r);
    kline->MoveWindow(&r);
    tline->MoveWindow(&r);
    kline->AppandCPDM("600123", "示例产品", 100);
    kline->SaveCpdm();
    kline->SetCpdm("600123");
    kline->ChangeKType(KTYPE_DAY);
    CKData bars;
    chartfixture::DailyBars(bars, "600123", 80);
    kline->SaveKData(bars, 1, 1);
    // The list is reused, so without this the daily bars would be saved a second time as intraday
    // ones.
    bars.Clear();
    chartfixture::MinuteBars(bars, "600123", 150);
    kline->SaveKData(bars, 0, 1);
    kline->OnInitialUpdate();
    tline->OnInitialUpdate();
    kline->m_nCursor = 70;
    int failed = 0;
    kline->ShowWindow(SW_SHOW);
    failed += !uitest::RenderWindowToPng(kline->m_hWnd, (dir + "/chart_kline.png").c_str());
    kline->ShowWindow(SW_HIDE);
    tline->ShowWindow(SW_SHOW);
    failed += !uitest::RenderWindowToPng(tline->m_hWnd, (dir + "/chart_tline.png").c_str());
    frame->DestroyWindow();
    return failed;
}

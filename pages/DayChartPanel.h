// CDayChartPanel: the page "K线图", a daily candle chart of the current
// product drawn by the page's own chart window. A worker thread loads
// about a year of daily bars in pages of 200; the bars it makes are handed
// to the UI thread, which gives them to the chart.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "controls/FlexDialog.h"
#include "pages/DayChartWnd.h"

// The page's private message: bars queued for the chart.
#define WM_DAYCHART_BARS (WM_USER + 1161)

class CDayChartPanel : public CFlexDialog
{
public:
    enum : DWORD
    {
        DAYCHART_LOAD = 0x10,            // pending: a load is wanted
        DAYCHART_BUSY = 0x10000000,      // a loader thread runs
    };

    CDayChartPanel();
    ~CDayChartPanel() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;
    // Waits for a running loader (its requests are bounded).
    void JoinLoader();

    CDayChartWnd& GetChart() { return m_chart; }
    DWORD GetPending() const { return m_nPending; }
    BOOL IsLoading() const { return (m_nBusy.load() & DAYCHART_BUSY) != 0; }
    const CString& GetCode() const { return m_strCode; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    struct BarBatch
    {
        bool replace;
        std::vector<tagDAYBAR> bars;
    };
    void StartLoad();
    void Load(CString code);
    void Queue(BarBatch batch);
    void TakeBars();

    CDayChartWnd m_chart;
    DWORD m_nPending = 0;
    std::atomic<DWORD> m_nBusy{0};
    CString m_strCode;
    std::thread m_loader;
    std::mutex m_lock;
    std::deque<BarBatch> m_batches;
    bool m_bClosing = false;
};

/*
 * Fetches daily bars on a worker thread and passes them to the chart on the UI thread. A load
 * request sets a bit in m_nPending, and StartLoad turns it into a thread running Load once the
 * page is visible and no other load is busy. Load puts each page of bars into m_batches and posts
 * a message; TakeBars empties the queue into the chart. m_lock guards the queue and m_bClosing,
 * and DestroyWindow must set that flag and join the thread before the window goes.
 */
#include "pages/DayChartPanel.h"

#include <cstring>

#include "pages/QuoteResource.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/PageRegistry.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"

namespace
{
// Both the row count asked for and the measure of a full page in Load.
constexpr int kPageRows = 200;
// Sent as the whole wParam of WM_DATA_CHANGED when a load ends, and tested by equality before
// other values are merged into m_nPending.
constexpr DWORD kLoaderDone = 0x10000000;

// Prices become whole thousandths, cut off and not rounded: 12.5 gives 12500. Zero and negative
// prices give 0, so no negative value is converted to unsigned.
uint32_t Thousandths(double price)
{
    return price > 0 ? (uint32_t)(price * 1000) : 0;
}
} // namespace

CDayChartPanel::CDayChartPanel() : CFlexDialog(IDD_DAYCHART, nullptr) {}

CDayChartPanel::~CDayChartPanel()
{
    // Destroying a std::thread that is still joinable would end the program.
    JoinLoader();
}

BOOL CDayChartPanel::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_DAYCHART, parent);
}

void CDayChartPanel::JoinLoader()
{
    if (m_loader.joinable())
        m_loader.join();
}

BOOL CDayChartPanel::DestroyWindow()
{
    UnregisterPageWnd(m_hWnd);
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Set before the join, so that the loader queues and posts nothing more. The lock must be
        // released again first, because Load takes it on its way out and the join would otherwise
        // wait for ever.
        m_bClosing = true;
    }
    JoinLoader();
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_batches.clear();
    }
    return CFlexDialog::DestroyWindow();
}

void CDayChartPanel::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DAYCHART, m_chart);
}

BOOL CDayChartPanel::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    if (!g_strDayChartInfoFields.IsEmpty())
        SetDayChartInfoFields(g_strDayChartInfoFields);
    SetItemAlign(IDC_DAYCHART, 12);
    m_strCode = g_strCurrentCode;
    // 16 is DAYCHART_LOAD; the request goes through WindowProc like a later one would.
    PostMessage(WM_DATA_CHANGED, 16, 0);
    RegisterPageWnd(m_hWnd);
    return TRUE;
}

void CDayChartPanel::StartLoad()
{
    // When the load can't start now, the pending bit stays set for a later call.
    if (!(m_nPending & DAYCHART_LOAD) || g_strCurrentCode.IsEmpty() || (m_nBusy.load() & DAYCHART_BUSY))
        return;
    m_nPending &= ~DAYCHART_LOAD;
    // The previous thread may have finished without being joined, and assigning to a joinable
    // std::thread would end the program.
    JoinLoader();
    m_nBusy.fetch_or(DAYCHART_BUSY);
    if (m_strCode.IsEmpty())
        m_strCode = g_strCurrentCode;
    // The code is captured by value, so a later change of m_strCode doesn't reach the running
    // load.
    m_loader = std::thread([this, code = m_strCode] { Load(code); });
}

void CDayChartPanel::Load(CString code)
{
    CTime now = CTime::GetCurrentTime();
    CString end = now.Format("%Y%m%d");
    CString start = (now - CTimeSpan(360LL * 24 * 3600)).Format("%Y%m%d");
    CString position;
    // An empty replacing batch clears the old bars before the first page arrives; the pages after
    // it are appended.
    Queue(BarBatch{true, {}});
    for (;;)
    {
        CFixRequest* request = CFixRequest::Create(g_pSession);
        request->SetFunction(406103);
        request->SetString(2007, code);
        request->SetString(618, start);
        request->SetString(590, end);
        request->SetString(763, position);
        request->SetLong(9110, kPageRows);
        request->SendAndWait();
        // Kept to see whether this page moved the position on.
        const CString asked = position;
        std::vector<tagDAYBAR> bars;
        int rows = 0;
        while (request->NextRow())
        {
            ++rows;
            // Such a row still counts towards a full page, but gives neither a bar nor a position.
            if (request->GetLong(507) < 0)
                continue;
            // Taken before the filter below, so rows that make no bar move the paging on as well.
            position = request->GetString(763);
            if (request->GetLong(528) > 0 && request->GetLong(651) > 19000101)
            {
                tagDAYBAR b{};
                b.nDate = request->GetLong(651);
                b.nOpen = Thousandths(request->GetDouble(587));
                b.nHigh = Thousandths(request->GetDouble(707));
                b.nLow = Thousandths(request->GetDouble(704));
                b.nClose = Thousandths(request->GetDouble(729));
                // A bar without a close is drawn flat at its open.
                if (b.nClose == 0)
                    b.nClose = b.nOpen;
                b.nAmount = request->GetLong(524);
                b.nVolume = request->GetLong(528);
                bars.push_back(b);
            }
        }
        // The last page is the one that is not full; a server that keeps
        // answering from the same position would never end the loop.
        if (rows != kPageRows || position == asked)
            position.Empty();
        CFixRequest::Release(request);
        if (!bars.empty())
            Queue(BarBatch{false, std::move(bars)});
        if (position.IsEmpty() || g_bStopRequests)
            break;
    }
    // Cleared before the final message is posted, so IsLoading is already false when the UI thread
    // handles it.
    m_nBusy.fetch_and(~(DWORD)DAYCHART_BUSY);
    std::lock_guard<std::mutex> g(m_lock);
    // Checked and posted under the lock, so DestroyWindow can't set m_bClosing in between.
    if (!m_bClosing && m_hWnd)
        ::PostMessage(m_hWnd, WM_DATA_CHANGED, kLoaderDone, 0);
}

void CDayChartPanel::Queue(BarBatch batch)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_bClosing || !m_hWnd)
        return;
    m_batches.push_back(std::move(batch));
    ::PostMessage(m_hWnd, WM_DAYCHART_BARS, 0, 0);
}

void CDayChartPanel::TakeBars()
{
    for (;;)
    {
        // The lock covers only the move out of the queue, so the loader can go on queueing while
        // the chart takes the bars.
        BarBatch batch;
        {
            std::lock_guard<std::mutex> g(m_lock);
            // One call takes everything queued, so a later WM_DAYCHART_BARS may find nothing to
            // do.
            if (m_batches.empty())
                return;
            batch = std::move(m_batches.front());
            m_batches.pop_front();
        }
        // The chart takes its length in bytes, not in bars.
        const int length = (int)(batch.bars.size() * sizeof(tagDAYBAR));
        if (batch.replace)
            m_chart.SetBars(batch.bars.empty() ? nullptr : batch.bars.data(), length);
        else
            m_chart.AppendBars(batch.bars.data(), length);
    }
}

LRESULT CDayChartPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DATA_CHANGED:
        if (wParam == kLoaderDone)
        {
            TakeBars();
            // The loader posts this message as its last step, so the join is short.
            JoinLoader();
            return 1;
        }
        m_nPending |= (DWORD)wParam;
        if (IsWindowVisible())
            StartLoad();
        return 1;
    case WM_TRADE_COMMAND:
        if (wParam == 13)
        {
            // The load is asked for only if the product really changed.
            if (g_strCurrentCode != m_strCode)
            {
                m_strCode = g_strCurrentCode;
                m_nPending |= DAYCHART_LOAD;
            }
            if (IsWindowVisible())
                StartLoad();
        }
        return 1;
    case WM_DAYCHART_BARS:
        TakeBars();
        return 0;
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(message, wParam, lParam);
        // A load put off while the page was hidden starts here.
        if (wParam)
            StartLoad();
        return r;
    }
    default:
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}

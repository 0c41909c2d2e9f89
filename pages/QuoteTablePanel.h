// CQuoteTablePanel: the quote area of the main window above the page tabs.
// One grid row a product of g_recProducts, filtered by category or by the
// watch list, kept current by a coalesced 300 ms refresh that touches only
// the products that changed and flashes the cells that did; a click on a
// price makes an order ticket for the order entry page. It hosts the quote
// side panel at its right edge and, in place of the grid, the chart
// library's K-line and time-sharing views, fed by a loader thread and the
// server's intraday push. UI thread only, except where said.
#pragma once

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "controls/FlexDialog.h"
#include "controls/GridCtrl.h"
#include "platform/ui/gdi/ImageList.h"
#include "records/FixRecord.h"
#include "session/PageFactory.h"

class CKData;
struct kdata_t;
class CQuoteKlineView;
class CQuoteTlineView;
class CQuoteSidePanel;
namespace OrloComm
{
class CStdFixComm;
}

// The quote record's column table (48 columns, grid profile "GQHQ").
extern const tagFIXHEADERINFO g_hdrQuoteTable[];

// The panel's private message: chart work queued for the UI thread.
#define WM_QUOTE_CHARTWORK (WM_USER + 1160)

class CQuoteTablePanel : public CFlexDialog, public CQuoteArea
{
public:
    // Flags word.
    enum : DWORD
    {
        QUOTEPANEL_REBUILD = 0x10,
        QUOTEPANEL_QUOTES = 0x20,
    };

    CQuoteTablePanel();
    ~CQuoteTablePanel() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;

    // ---- CQuoteArea (the main window) ----
    CWnd* GetWindow() override { return this; }
    // true: the side panel (created on first use) at the right edge over the
    // full height, the grid left of it; false: the side panel hidden and the
    // grid over the whole client area.
    void ShowSidePanel(bool show) override;
    void SetSideProduct(int productRow) override;
    CWnd* GetSidePanel() override;
    // Selects and shows the grid row, focuses the grid, tells the main
    // window the product changed and makes the ticket of its code column.
    void SelectRowAndTrade(int row) override;
    BOOL HandleMainWindowKey(MSG* msg) override;
    void DeleteArea() override;

    // ---- the list ----
    void RebuildList();
    // A whole refresh pass at once: every row whose product's stamp is newer
    // than the last pass, the rows on screen first. The refresh timer makes
    // the same pass in slices of a few milliseconds.
    void RefreshQuotes();
    // A refresh pass begun (or, while one is under way, taken over) and not
    // ended yet.
    BOOL IsQuotePassUnderWay() const { return m_nPassDone >= 0; }
    // The milliseconds of work of one slice of the timer's pass (8; at 0 a
    // slice refreshes one row).
    void SetRefreshSliceMs(int ms) { m_nSliceMs = std::max(ms, 0); }
    // Derived fields of a quote row (change, amplitude, change percent,
    // direction); TRUE when the direction changed.
    BOOL UpdateDerivedFields(int row);
    // The ticket of a cell (row and grid column).
    void TradeFromCell(int row, int column);
    void AddToWatchList(int row);
    void RemoveFromWatchList(int row);

    // The text colour and text of a quote cell (the grid's functors).
    static DWORD QuoteCellColour(CFixRecord* record, int row, int field, long user);
    static char* QuoteCellText(CFixRecord* record, int row, int field, long user);

    // ---- the chart views ----
    void ShowKLine();
    void ShowTimeLine();
    // Shows the grid and hides both chart views.
    void ShowGrid();
    int SubscribeIntraday(const char* code);
    void UnsubscribeIntraday();
    // Waits for a running chart loader (its requests are bounded by the
    // request limit and the program-wide stop switch).
    void JoinChartLoader();
    BOOL IsChartLoaderRunning() const { return m_bLoaderRunning.load(); }

    // The chart library's bar record: code, date, time text, and the
    // values of 587, 707, 704, 729, 726, 528, 524, 1563, 706, 703 and 917
    // in that order (volume x 100, amount x 1000).
    static kdata_t MakeChartBar(const char* code, int date, const char* time, const double values[11]);

    // ---- state for the main window and the tests ----
    // Bars handed to the K-line view so far (kind 0 intraday, 1 daily).
    int GetBarsSaved(int kind) const { return m_nBarsSaved[kind ? 1 : 0]; }
    CGridCtrl& GetGrid() { return m_grid; }
    CFixRecord& GetRecord() { return m_record; }
    CQuoteKlineView* GetKlineView() const { return m_pKline; }
    CQuoteTlineView* GetTlineView() const { return m_pTline; }
    DWORD GetFlags() const { return m_nFlags; }
    const CString& GetFilter() const { return m_strFilter; }
    int GetWatchListMode() const { return m_nWatchList; }
    const CString& GetSubscribedCode() const { return m_strSubscribed; }
    LONG GetPushId() const { return m_nPushId.load(); }
    int GetLoaderMode() const { return m_nLoaderMode.load(); }
    int GetF5Toggle() const { return m_nF5Toggle; }
    LONG GetLastRefresh() const { return m_nLastRefresh; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // One piece of chart work that the loader thread or the push callback
    // hands to the UI thread.
    struct ChartWork
    {
        enum Kind
        {
            SaveBars,   // CKlineView::SaveKData(bars, kind, batch)
            SelectCode, // CKlineView::SetCpdm(code), then OnInitialUpdate
            Refresh,    // OnInitialUpdate of the K-line view
            LoaderDone, // the loader thread has ended
        } kind;
        std::unique_ptr<CKData> bars;
        int barKind = 0;
        int batch = 0;
        CString code;
    };

    void OnFirstShow();
    // Starts a refresh pass from the first row on screen.
    void BeginQuotePass();
    // Refreshes rows of the pass under way until it ends (TRUE) or, with a
    // budget (-1: none), until that many milliseconds are spent (FALSE).
    BOOL RefreshQuoteRows(int budgetMs);
    void RebuildIfPending();
    void OnQuoteFilter(LPARAM lp);
    void BuildContextMenu(HMENU menu);
    void OnGridClick(NMHDR* nm, BOOL doubleClick, LRESULT* result);
    void CreateChartViews();
    void PlaceChartViews();
    void StartChartLoader(int mode);
    void LoadChartData(int mode, CString code, long historyDate);
    // Queues work for the UI thread (any thread); FALSE once the panel is
    // going away.
    BOOL QueueChartWork(ChartWork work);
    void RunChartWork();
    CString GetCursorCode();
    BOOL IsChartShown() const;
    CWnd* GetShownChart() const;
    static void OnIntradayPush(OrloComm::CStdFixComm* comm, LONG pushId, LONG flag);
    // Hit-tests a client point of the grid: row and column, or -1.
    BOOL HitTestGrid(CPoint point, int& row, int& column);

    // In declaration order as the panel keeps them.
    CString m_strFilter;
    int m_nWatchList = 0;
    CGridCtrl m_grid;
    CQuoteSidePanel* m_pSidePanel = nullptr;
    CQuoteKlineView* m_pKline = nullptr;
    CQuoteTlineView* m_pTline = nullptr;
    CString m_strSubscribed;
    std::atomic<LONG> m_nPushId{0};
    std::atomic<int> m_nLoaderMode{0};
    DWORD m_nFlags = 0;
    BOOL m_bShown = FALSE;
    CImageList m_images;
    CFixRecord m_record;
    LONG m_nLastRefresh = 0;
    // The refresh pass: products done (-1: none under way) and the stamp a
    // product must be newer than.
    int m_nPassDone = -1;
    LONG m_nPassSince = 0;
    int m_nSliceMs = 8;
    // The products of the pass under way, in the order it takes them.
    std::vector<int> m_passOrder;
    int m_nMenuRow = -1;
    int m_nMenuColumn = -1;
    int m_nF5Toggle = 0;

    std::thread m_loader;
    std::atomic<bool> m_bLoaderRunning{false};
    std::mutex m_workLock;
    std::deque<ChartWork> m_work;
    bool m_bClosing = false;
    int m_nBarsSaved[2] = {0, 0};
};

// The panel while its chart views exist; the intraday push callback reads
// it under the panel's hand-over lock.
extern CQuoteTablePanel* g_pQuoteTablePanel;

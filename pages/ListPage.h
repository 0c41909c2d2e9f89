// CListPage: what the account pages of the main window share. A page shows
// one server table in a grid and queries it again when the data it shows
// may have changed: the data-change bits it receives are collected in a
// pending word while it is hidden or busy, and while it is visible and no
// query runs its own bit starts one worker thread that fills the page's
// table and posts WM_DATA_CHANGED 0x10000000 back to the page. The page's
// own request, columns and derived fields come from the derived class.
#pragma once

#include <atomic>
#include <thread>

#include "controls/FlexDialog.h"
#include "controls/GridCtrl.h"
#include "records/FixRecord.h"

class CFixRequest;

// The data-change bits as the pages use them (wParam of WM_DATA_CHANGED).
enum
{
    PAGEBIT_ORDERS = 0x1,
    PAGEBIT_TRADES = 0x2,
    PAGEBIT_FUNDS = 0x4,
    PAGEBIT_HOLDINGS = 0x8,
    PAGEBIT_QUOTE = 0x20,
    PAGEBIT_TRANSFERS = 0x100,
    PAGEBIT_FIXEDFEES = 0x200,
    PAGEBIT_ASSETS = 0x400,
    PAGEBIT_DATEQUERY = 0x1000000,
    PAGEBIT_SETTINGS = 0x2000000,
    PAGEBIT_ACCOUNT = 0x4000000,
    PAGEBIT_CUSTOMER = 0x8000000,
    PAGEBIT_QUERYDONE = 0x10000000, // page-internal: the query thread finished
};

// State word bits.
enum
{
    PAGESTATE_RUNNING = 0x10000000, // a query thread runs
    PAGESTATE_FRESH = 0x40000000,   // the next query creates the table afresh
};

// Options of a page.
enum
{
    LISTPAGE_NOREGISTER = 0x1,   // not in the page registry: sees only its own posts
    LISTPAGE_BINDLATE = 0x2,     // the grid is bound when the first query completes
    LISTPAGE_PAGED = 0x4,        // 763 paging position kept from the answer rows
    LISTPAGE_MENU = 0x8,         // "刷新" in the grid's context menu
    LISTPAGE_MENUALWAYS = 0x10,  // ... whatever the connection state
    LISTPAGE_F5ALWAYS = 0x20,    // F5 in the grid queries whatever the connection state
    LISTPAGE_QUIET = 0x40,       // no status line at completion
    LISTPAGE_CONNECTION = 0x80,  // handles WM_TRADE_COMMAND 24
    LISTPAGE_NOACCOUNT = 0x100,  // a current-account change does not query
    LISTPAGE_OKEMPTY = 0x200,    // no status text when the answer had records
    LISTPAGE_DONEZERO = 0x400,   // the completion is posted with lParam 0
    LISTPAGE_PAGEKEYS = 0x800,   // PageDown / Down on the last row fetch the next page
    LISTPAGE_NOKEYS = 0x1000,    // F5 in the grid does nothing
};

struct LISTPAGEINFO
{
    UINT gridId;
    const char* profile;      // grid profile name
    UINT sortIdentity;        // 0 none
    int descending;
    DWORD queryBit;           // own query bit
    const tagFIXHEADERINFO* columns;
    DWORD options;
    const char* menuText;     // context-menu text (null: "刷新")
};

class CListPage : public CFlexDialog
{
public:
    CListPage(UINT idTemplate, const LISTPAGEINFO& info);
    ~CListPage() override;

    // Creates the page as a modeless child dialog from its template.
    virtual BOOL Create(CWnd* parent);
    // Waits for a running query thread to end (its wait is bounded by the
    // request limit and the program-wide stop switch). Called by
    // DestroyWindow, so that no thread outlives its page.
    void JoinQueryThread();

    BOOL IsQueryRunning() const { return (m_nState.load() & PAGESTATE_RUNNING) != 0; }
    // A query thread was started and its completion has not been handled
    // yet: the thread clears its running bit before it posts the completion,
    // so the rows reach the grid only once this is FALSE too. UI thread only.
    BOOL IsCompletionPending() const { return m_thread.joinable(); }
    DWORD GetPendingBits() const { return m_nPending; }
    DWORD GetStateBits() const { return m_nState.load(); }
    const CString& GetStatusText() const { return m_strStatus; }
    const char* GetPagingPosition() const { return m_szPosition; }
    CGridCtrl& GetGrid() { return m_grid; }
    CFixRecord& GetRecord() { return m_record; }
    const LISTPAGEINFO& GetInfo() const { return m_info; }

    BOOL DestroyWindow() override;

protected:
    // ---- on the query thread ----
    // Sets the function and the page's own tags (the account tags too,
    // where the page sends them). FALSE: send nothing.
    virtual BOOL PrepareRequest(CFixRequest* request, const CString& customer) = 0;
    // Fills the derived fields of the record just appended and copied.
    virtual void FillRow(CFixRequest* request, const CString& customer);
    // Whether an answer row whose 507 is not below 0 is shown (before it is
    // appended).
    virtual BOOL AcceptRow(CFixRequest* request);
    // At the start of the query thread, before the table is emptied.
    virtual void OnQueryThreadStart() {}
    // The query itself: the request, its rows into the table; the status
    // text and the number of answer records come back.
    virtual void ExecuteQuery(const CString& customer, CString& status, int& records);

    // ---- on the UI thread ----
    // Completion: the status line, then the grid bound or refreshed.
    virtual void OnQueryComplete();
    // The buttons that need the connection, 0-ended (null: none).
    virtual const UINT* GetConnectionButtons() const { return nullptr; }
    // The refresh button and the context-menu command: posts the own bit to
    // the page itself.
    virtual void OnRefreshCommand();
    // The context-menu command 32771 (the refresh command unless the page
    // says otherwise).
    virtual void OnMenuRefresh() { OnRefreshCommand(); }
    // Before the decision, for the bits a page acts on itself (settings,
    // customer).
    virtual void OnDataBits(DWORD bits, LPARAM lParam);
    // WM_DATA_REFRESH (ignored unless the page says otherwise).
    virtual void OnDataRefresh(WPARAM, LPARAM) {}
    // WM_TRADE_COMMAND: 24 (the connection state) on pages that handle it.
    virtual void OnTradeCommand(WPARAM command, LPARAM value);
    // On the UI thread, just before a query thread starts.
    virtual void OnQueryStarting() {}

    // Enables the connection buttons by the state.
    void EnableConnectionButtons(BOOL connected);
    // The decision: acts on the pending word when the page is visible
    // (shown: the page is being shown now).
    virtual void DecideQuery(BOOL shown = FALSE);
    void PostOwnBit();
    // Sets the running and fresh-table bits and starts the query thread.
    void StartQuery(DWORD stateBits = PAGESTATE_FRESH);
    // Starts the next page of a paged page at once (the table stays).
    BOOL StartNextPage();
    // The private setting [SYSTEM] ROWCOUNT (default 200).
    static int GetPageSize();
    // Puts the paging position (763) and the page size (9110) on the
    // request of a paged page, where its request carries them.
    BOOL AddPagingTags(CFixRequest* request);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override {}
    void OnCancel() override {}

    CGridCtrl m_grid;
    CFixRecord m_record;
    DWORD m_nPending = 0;
    std::atomic<DWORD> m_nState{0};
    CString m_strStatus;
    char m_szPosition[256] = {};
    int m_nPageSize = 0;
    BOOL m_bBound = FALSE;

private:
    void StartQueryThread();
    void RunQuery();
    LPARAM DoneParam() const { return (m_info.options & LISTPAGE_DONEZERO) ? 0 : (LPARAM)m_info.gridId; }

    UINT m_nTemplate;
    LISTPAGEINFO m_info;
    std::thread m_thread;
};

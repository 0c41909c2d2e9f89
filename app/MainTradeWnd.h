// The program's main window: the status bar at the bottom, the quote
// category tabs at the top, the trade tree on the left and the page tabs
// in the work area. Pages are created through the page factory the first
// time their tab is chosen and kept until the window closes; a page id
// with no registered class gets an empty stand-in page. The window routes
// the program-wide WM_DATA_CHANGED, WM_DATA_REFRESH and WM_TRADE_COMMAND:
// it acts on some codes and sends the rest to every registered page.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "controls/FlexDialog.h"
#include "controls/SplitterWndXp.h"
#include "platform/ui/Afx.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/gdi/ImageList.h"
#include "records/FixRecord.h"

class CStatusBarDlg;
class CToolStripDlg;
class CBackgroundCycle;
class CQuoteArea;
class CSidePanel;

// The tabs of the work area, by page id.
struct tagPAGEINFO
{
    int nPageId;
    const char* pszText;
};

class CMainTradeWnd : public CFlexDialog
{
public:
    CMainTradeWnd();
    ~CMainTradeWnd() override;

    // Data bits kept for the background cycle.
    enum : LONG
    {
        DATA_FUNDS = 0x4,
        DATA_PRODUCTS = 0x10,
    };
    enum : LONG
    {
        STATE_CHILDREN = (LONG)0x80000000,
        STATE_STOP = 0x20000000,
    };

    // The page tabs' texts by page id (null for an id that names no page).
    static const char* GetPageText(int pageId);
    // Whether the tab of the page id is shown with the current tables,
    // parameters and customer flags.
    static BOOL IsPageAvailable(int pageId);
    // The page ids of the tabs, in order: the fields of the tab order (its
    // default when empty) up to the first empty field, skipping unknown ids,
    // 17 and those not available; then 17 when available.
    static CArray<int, int> BuildTabList(const char* tabOrder);

    void SelectPage(int tabIndex);
    BOOL SelectPageById(int pageId);
    // Sends the message to every registered page window, in order.
    static void BroadcastToPages(UINT msg, WPARAM wp, LPARAM lp);
    void LoadTimingSettings();
    // Rebuilds the page hot keys from the private store's HOTKEY section:
    // the tab texts with their keys and the accelerator table.
    void LoadPageHotKeys();
    // The layout of the children: tool strip, category tabs, splitter, the
    // trade tree and the page tabs of the work area, the status bar.
    void LayoutChildren();
    void HideWorkArea();
    void BuildTradeTree();
    // Acts on the tree item of the data (0: the selected one).
    void OnTradeTreeSelect(DWORD_PTR data);
    void BuildCategoryTabs();
    void SelectCategoryTab(int index);
    // Opens the side panel of the kind right of the trade tree (1 order
    // entry, 2 bank transfer, any other value none), creating it on first
    // use. FALSE when the kind has no panel.
    BOOL ShowSidePanel(int kind, int mode);
    // The side panel of the kind when it was made, else none.
    CSidePanel* FindMadeSidePanel(int kind) const;
    // The page tabs from the side panel (or the tree) to the right edge.
    void FitPageTabs();
    // Fits the current page into the page tabs' display area.
    void PlacePage();
    // How many pixels the shown side panel lacks below its lowest shown
    // control (and a gap), 0 when it holds them all or none is shown.
    int SidePanelShortfall();
    // The market maker's products whose current session allows market
    // making, for the cycle's reminders (599, 2007, 2010, 1739 BDSJ = 0).
    static void BuildQuotingCodeTable(CFixRecord* codes);
    // The number of records of the password-change subject (20009) of the
    // last 365 days (302018).
    int CountRecentSubjectRecords();
    // Whether the start asks for a password change: SYSTEM/CheckMM of the
    // extended profile above 0 and no password change in the last year.
    BOOL NeedsPasswordChange();
    // Appends a reminder text (any thread).
    void QueueMessage(const CString& text);
    // Hands the current product's code to the cycle (UI thread).
    void PublishCurrentCode();

    // Reminder texts shown one at a time by command 32777; any thread
    // appends under the lock.
    CStringArray m_arrMessages;
    std::mutex m_messagesLock;
    // The current code as the cycle reads it, under its lock.
    CString m_strCycleCode;
    std::mutex m_codeLock;
    // 599, 2007, 2010, 1739 BDSJ (server time of day of the last check).
    CFixRecord m_recQuotingCodes;
    std::unique_ptr<CBackgroundCycle> m_pCycle;

    // Child objects.
    CTreeCtrl m_tree;
    CTabCtrl m_categoryTabs;
    CTabCtrl m_pageTabs;
    // The bar between the quote area and the work area: dragging it
    // stretches both (each kept at least 100 pixels) and lays out anew.
    CSplitterWndXp m_splitter;
    CStatusBarDlg* m_pStatusBar = nullptr;
    // The funds bar of the pages module (hidden; none without one).
    CWnd* m_pFundsBar = nullptr;
    CToolStripDlg* m_pToolStrip = nullptr;
    CImageList m_treeImages;
    // Work area: 0 shown, 1 hidden, 2 hidden while a side panel was open.
    int m_nWorkArea = 0;
    BOOL m_bFirstLayout = TRUE;
    // Set at the first paint, once the opening size was fitted to the side
    // panel (or a stored placement gave the size).
    BOOL m_bOpeningSized = FALSE;
    // The first layout's own work-area toggle is posted and not handled
    // yet: it shows the work area whether or not the link stands.
    BOOL m_bFirstLayoutToggle = FALSE;
    // The quote table's height while the work area was shown, given back
    // when the work area shows again (0: none kept).
    int m_nShownQuoteHeight = 0;
    int m_nTreeItem = -1;
    // The daily chart's first show closed the side panel: leaving the chart
    // gives the tree item's panel back.
    BOOL m_bPanelClosedForChart = FALSE;
    // The quote table panel (none until the pages provide it); Esc and F5
    // of the main window go to its filter.
    CWnd* m_pQuotePanel = nullptr;
    // The same panel as the pages module's quote area (owned).
    CQuoteArea* m_pQuoteArea = nullptr;
    // The side panels by kind, and the one shown (or hidden with the work
    // area); none until first use.
    std::map<int, CSidePanel*> m_sidePanels;
    CSidePanel* m_pSidePanel = nullptr;
    std::map<int, CWnd*> m_pages;
    CWnd* m_pCurrentPage = nullptr;
    int m_nCurrentPageId = 0;
    HACCEL m_hPageAccel = nullptr;

    std::atomic<LONG> m_nDataFlags{0};
    std::atomic<LONG> m_nStateFlags{0};
    LONG m_nLastConnState = 0;
    int m_nCategory = -1;

    // Timing settings (the cycle reads them on its thread).
    std::atomic<LONG> m_nAutoLockSeconds{0};
    std::atomic<LONG> m_nQuoteRefreshMs{3000};
    std::atomic<LONG> m_nQuantityReminderSeconds{300};
    std::atomic<LONG> m_nNoTradeReminderSeconds{900};

    BOOL DestroyWindow() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnCancel() override;
    void OnOK() override {}

private:
    void CreateChildren();
    void CreateQuoteArea();
    void OnFirstShow();
    void OnDataChanged(WPARAM bits, LPARAM lp);
    void OnTradeCommand(WPARAM sub, LPARAM lp);
    void OnClose();
    void OnAbout();
    void OnHelpKey();
    // Locks the screen until the unlock dialog ends; its Cancel ends the
    // program.
    void OnLock();
    // The server refused an account's stored password on a new link: the
    // customer is asked for it again; without it the program ends.
    void OnRelogin();
    BOOL m_bReloginOpen = FALSE;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    CWnd* CreatePage(int pageId);
    HICON m_hIcon = nullptr;
    BOOL m_bImStarted = FALSE;
};

// The main window while it exists.
extern CMainTradeWnd* g_pMainWnd;

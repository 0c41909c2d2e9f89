// CFrameWnd: a window that lays out control bars along its edges and gives
// what is left to its pane (the child with id AFX_IDW_PANE_FIRST, usually
// the view). Layout is one pass of WM_SIZEPARENT over the children in
// z-order (RecalcLayout), or a request for that pass at the next idle time
// (DelayRecalcLayout). Commands go to the active view first, then the frame,
// then the application. The frame's bars may be docked at its edges
// (EnableDocking, DockControlBar) in dock bars that are its children.
#pragma once

#include <vector>

#include "platform/ui/ControlBar.h"

class CFrameWnd;

// What the frame's creation passes on to the view it makes.
struct CCreateContext
{
    CRuntimeClass* m_pNewViewClass = nullptr; // a CWnd class made with DYNCREATE
    CWnd* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
    void* m_pCurrentDoc = nullptr;
};

// Frame styles (the high bits of the style passed to Create/LoadFrame that
// the frame keeps to itself).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

class PLATFORM_API CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault; // the system's choice of place and size

    // Idle work (m_nIdleFlags), done at the next WM_IDLEUPDATECMDUI.
    enum IdleFlags
    {
        idleMenu = 1,
        idleTitle = 2,
        idleNotify = 4,
        idleLayout = 8
    };
    UINT m_nIdleFlags = 0;
    BOOL m_bAutoMenuEnable = TRUE; // menu items without a handler are disabled
    BOOL m_bInRecalcLayout = FALSE;
    CRect m_rectBorder;             // extra room kept around the pane
    HMENU m_hMenuDefault = nullptr; // the menu LoadFrame loaded
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDHelp = 0;
    int m_nWindow = -1; // a number shown after the title, or -1
    CString m_strTitle;
    std::vector<CControlBar*> m_listControlBars; // every bar of this frame

    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr,
                        LPCSTR menuName = nullptr, DWORD exStyle = 0,
                        CCreateContext* context = nullptr);
    // Creates the frame with the menu, accelerators, icon and title (the
    // first part of the string) that share the resource id.
    virtual BOOL LoadFrame(UINT idResource,
                           DWORD defaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    BOOL LoadAccelTable(LPCSTR name);

    // Lays the bars and the pane out now; bNotify is passed on for
    // embedders (unused here).
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // Asks for RecalcLayout at the next idle time; several requests make
    // one layout.
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCSTR docName);
    void SetTitle(LPCSTR title) { m_strTitle = title; }
    CString GetTitle() const { return m_strTitle; }
    // The frame that is active within this one (the active MDI child for an
    // MDI frame); this frame otherwise.
    virtual CFrameWnd* GetActiveFrame();
    virtual CWnd* GetMessageBar();
    // The active view (kept by handle: a view destroyed meanwhile is none).
    CWnd* GetActiveView() const;
    void SetActiveView(CWnd* view, BOOL notify = TRUE);
    // Shows and activates the frame (nCmdShow -1: the normal way).
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void InitialUpdateFrame(void* doc, BOOL makeVisible);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual BOOL IsFrameWnd() const { return TRUE; }
    virtual HACCEL GetDefaultAccelerator();

    // ---- control bars ----
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    // The bar with this control id, or null.
    CControlBar* GetControlBar(UINT id);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    // The edges at which bars may dock (CBRS_ALIGN_*): makes a dock bar for
    // each as a child of the frame.
    void EnableDocking(DWORD dockStyle);
    // Docks the bar in the dock bar of the edge (an AFX_IDW_DOCKBAR_* id, or
    // 0 for the first edge both allow), in a new row, or in the row that
    // `rect` (screen coordinates) meets, at its place.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    void DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect = nullptr);
    CDockBar* GetDockBar(UINT dockBarId) const;
    // The edge a point (screen coordinates) is close to among the enabled
    // dock bars, or null.
    CDockBar* DockBarFromPoint(CPoint screenPoint) const;
    // Takes the bar out of its dock bar into a small floating frame (a tool
    // window owned by this frame) at `point` (screen coordinates), laid out
    // horizontally (CBRS_ALIGN_TOP) or vertically (CBRS_ALIGN_LEFT); the bar
    // gets CBRS_FLOATING and keeps this frame as its dock site.
    void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = CBRS_ALIGN_TOP);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;

    DWORD m_dwDockStyle = 0; // the edges EnableDocking allowed

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnSetMessageString(WPARAM wp, LPARAM lp);
    DECLARE_MESSAGE_MAP()

    std::vector<CDockBar*> m_dockBars;
    std::vector<HWND> m_miniFrames; // the floating frames made for its bars
    CCreateContext* m_pCreateContext = nullptr;
    HWND m_hViewActive = nullptr;
    std::vector<CWnd*> m_ownedViews; // views CreateView made, deleted with the frame
    friend class CControlBar;
    friend class CDockBar;
};

// CDockBar: the bar along one edge of a frame that holds docked bars in
// rows (a row per bar unless a bar was docked into a row at a place). Its
// size is the sum of its rows' thickness; each bar of a row gets its fixed
// or dynamic length from its CalcFixedLayout / CalcDynamicLayout.
class PLATFORM_API CDockBar : public CControlBar
{
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL floating = FALSE);
    BOOL Create(CWnd* parent, DWORD style, UINT id);
    BOOL IsDockBar() const override { return TRUE; }
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    void DoPaint(CDC*) override {}
    // Adds the bar in a new last row, or, with a rectangle (screen
    // coordinates), in the row it meets at its place.
    void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
    BOOL RemoveControlBar(CControlBar* bar);
    int GetDockedCount() const;
    // Rows of bars, outermost first.
    std::vector<std::vector<CControlBar*>> m_rows;
    BOOL m_bFloating;

protected:
    afx_msg LRESULT OnSizeParent(WPARAM wp, LPARAM lp);
    DECLARE_MESSAGE_MAP()
    // Computes the places of the docked bars in a strip of the given
    // length (and moves them when the layout has a batch); answers the
    // strip's thickness. A null layout only measures.
    int LayoutRows(int length, AFX_SIZEPARENTPARAMS* layout, int* longest = nullptr);
    friend class CMiniDockFrameWnd;
    CRect RectOfChild(HWND h) const;
};

// The small floating frame of a floating bar: a tool window whose one dock
// bar (AFX_IDW_DOCKBAR_FLOAT) holds the bar and whose size follows it.
// Closing it hides its bars; a double click on its caption docks them back.
class PLATFORM_API CMiniDockFrameWnd : public CFrameWnd
{
    DECLARE_DYNAMIC(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    BOOL Create(CFrameWnd* owner, DWORD barStyle);
    void RecalcLayout(BOOL notify = TRUE) override;
    CDockBar m_wndDockBar;
    CFrameWnd* m_pOwnerFrame = nullptr;

protected:
    afx_msg void OnClose();
    afx_msg void OnNcLButtonDblClk(UINT hit, CPoint pt);
    DECLARE_MESSAGE_MAP()
    BOOL m_bSizing = FALSE;
};

// The idle pass of the frames of this thread that are not the main window
// (the application's idle processing runs it after the main window's).
PLATFORM_API void AfxIdleUpdateFrames(BOOL disableIfNoHandler);

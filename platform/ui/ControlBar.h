// CControlBar: the base of the bars a frame lays out along its edges (tool
// bars, status bars, dialog bars and the frame's own dock bars). A bar
// keeps its alignment and look in m_dwStyle (CBRS_*), answers the frame's
// layout message WM_SIZEPARENT by taking its strip off the rectangle that
// is left, reports its size through CalcFixedLayout / CalcDynamicLayout,
// updates its items from the frame's command handlers at idle time
// (WM_IDLEUPDATECMDUI -> OnUpdateCmdUI), and passes the commands and
// notifications of its children on to its owner, the frame.
#pragma once

#include "platform/ui/Wnd.h"
#include "platform/ui/WindowDC.h"

class CFrameWnd;
class CDockBar;

// ---- the framework's private messages ----
#ifndef WM_SIZEPARENT
#define WM_SIZEPARENT 0x0361 // lParam: AFX_SIZEPARENTPARAMS*
#endif
#ifndef WM_SETMESSAGESTRING
#define WM_SETMESSAGESTRING 0x0362 // wParam: string id, or lParam: text
#endif
#ifndef WM_INITIALUPDATE
#define WM_INITIALUPDATE 0x0364
#endif
#ifndef WM_RECALCPARENT
#define WM_RECALCPARENT 0x0368 // a child asks its frame to lay out again
#endif
#ifndef WM_SIZECHILD
#define WM_SIZECHILD 0x0369
#endif

// ---- ids of the frame's own windows ----
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_PREVIEW_BAR 0xE802
#define AFX_IDW_RESIZE_BAR 0xE803
#define AFX_IDW_REBAR 0xE804
#define AFX_IDW_DIALOGBAR 0xE805
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF

// ---- bar styles (m_dwStyle) ----
#define CBRS_FLOATING 0x0001L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)

// ---- dynamic layout modes (CalcDynamicLayout) ----
#define LM_STRETCH 0x01  // stretch to the whole length of the frame
#define LM_HORZ 0x02     // horizontal, else vertical
#define LM_MRUWIDTH 0x04 // the most recently used width (floating)
#define LM_HORZDOCK 0x08 // docked at the top or bottom
#define LM_VERTDOCK 0x10 // docked at the left or right
#define LM_LENGTHY 0x20  // nLength is a height, else a width
#define LM_COMMIT 0x40   // remember the result (m_nMRUWidth)

// ---- deferred window positions (one batch of moves) ----
DECLARE_HANDLE(HDWP);
PLATFORM_API HDWP BeginDeferWindowPos(int count);
PLATFORM_API HDWP DeferWindowPos(HDWP batch, HWND h, HWND after, int x, int y, int cx, int cy,
                                 UINT flags);
PLATFORM_API BOOL EndDeferWindowPos(HDWP batch);

// What WM_SIZEPARENT carries: the rectangle still free (parent client
// coordinates; each bar takes its strip off it), the total size of the bars
// so far, whether bars stretch to the whole length, and the batch the moves
// go into (null when the layout only measures).
struct AFX_SIZEPARENTPARAMS
{
    HDWP hDWP = nullptr;
    RECT rect{};
    SIZE sizeTotal{};
    BOOL bStretch = TRUE;
};

// Moves h to *rect within the layout's batch (nothing when only measuring
// or when the window is there already).
PLATFORM_API void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* layout, HWND h, LPCRECT rect);

class PLATFORM_API CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    // Borders between the window's edge and the bar's contents (pixels).
    int m_cxLeftBorder = 6;
    int m_cxRightBorder = 6;
    int m_cyTopBorder = 2;
    int m_cyBottomBorder = 2;
    int m_cxDefaultGap = 2;
    int m_nMRUWidth = 32767;          // the last width while floating
    BOOL m_bAutoDelete = FALSE;       // delete the object when its window goes
    DWORD m_dwStyle = 0;              // CBRS_* (the window style is apart)
    DWORD m_dwDockStyle = 0;          // the edges it may dock at (CBRS_ALIGN_*)
    CFrameWnd* m_pDockSite = nullptr; // the frame that lays it out
    CDockBar* m_pDockBar = nullptr;   // the dock bar holding it, or null
    // Delayed show and hide (applied at the next layout).
    enum StateFlags
    {
        delayHide = 1,
        delayShow = 2,
        tempHide = 4,
        statusSet = 8
    };
    UINT m_nStateFlags = 0;
    // The dock bar (AFX_IDW_DOCKBAR_*) the bar lay in before it floated; a
    // double click docks it there again.
    UINT m_nLastDockId = 0;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style);
    // The edges the bar may be docked at; the frame must allow them too
    // (CFrameWnd::EnableDocking).
    void EnableDocking(DWORD dockStyle);
    BOOL IsFloating() const;
    BOOL IsHorzDocked() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }
    BOOL IsVertDocked() const { return (m_dwStyle & CBRS_ORIENT_VERT) != 0; }
    // Visible now, or about to be shown by a delayed show.
    BOOL IsVisible() const;
    // The frame the bar belongs to (the dock site, else the parent frame;
    // with bFloating FALSE the dock site's own frame).
    CFrameWnd* GetDockingFrame() const;
    virtual BOOL IsDockBar() const { return FALSE; }
    int GetCount() const { return 0; }

    // The bar's size: bStretch to the frame's whole length, bHorz docked
    // along a horizontal edge. The base gives the borders' room (and 32767
    // along a stretched side).
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // The size for a length (-1: the bar's own choice) in a mode of LM_*;
    // the base answers CalcFixedLayout for the docked orientation.
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // Updates the bar's items from the target frame's command handlers.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // The client rectangle less borders and gripper.
    virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;
    virtual void DoPaint(CDC* dc);
    virtual void DrawBorders(CDC* dc, CRect& rect);
    virtual void DrawGripper(CDC* dc, const CRect& rect);
    virtual void OnBarStyleChange(DWORD oldStyle, DWORD newStyle);
    // Delayed show or hide: takes effect at the frame's next layout.
    void DelayShow(BOOL show);
    // Applies a delayed show/hide; answers the style the layout uses
    // (WS_VISIBLE for a bar that is shown).
    DWORD RecalcDelayShow(AFX_SIZEPARENTPARAMS* layout);

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void PostNcDestroy() override;

    // The gripper's rectangle in client coordinates (empty without
    // CBRS_GRIPPER).
    CRect GetGripperRect() const;
    static constexpr int kGripperSize = 8;
    static constexpr int kBorderSize = 2; // a CBRS_BORDER_* edge

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnSizeParent(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wp, LPARAM lp);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnWindowPosChanged(WINDOWPOS* wp);
    DECLARE_MESSAGE_MAP()

    // A drag of the bar by its gripper: the frame edge under the pointer
    // gets the bar when the button is released.
    BOOL m_bDragging = FALSE;
    CPoint m_ptDragStart;
    friend class CFrameWnd;
    friend class CDockBar;
};

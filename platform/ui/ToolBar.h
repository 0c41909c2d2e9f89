// CToolBar and CStatusBar: the framework's control bars over the tool bar
// and status bar controls. A frame lays them out along its edges (the
// CControlBar base); their items follow the frame's command handlers at
// idle time (ON_UPDATE_COMMAND_UI).
#pragma once

#include <vector>

#include "platform/core/CString.h"
#include "platform/ui/ControlBar.h"
#include "platform/ui/ToolBarCtrl.h"

#ifndef ID_SEPARATOR
#define ID_SEPARATOR 0 // a separator in a tool bar, the stretching pane in a status bar
#endif
#ifndef AFX_IDS_IDLEMESSAGE
#define AFX_IDS_IDLEMESSAGE 0xE001 // the status text when nothing is under the pointer
#endif

// Button styles of CToolBar: the control's style in the low word, its state
// in the high word (with the enabled bit turned round, so 0 is a plain,
// enabled button).
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_DROPDOWN MAKELONG(TBSTYLE_DROPDOWN, 0)
#define TBBS_AUTOSIZE MAKELONG(TBSTYLE_AUTOSIZE, 0)
#define TBBS_NOPREFIX MAKELONG(TBSTYLE_NOPREFIX, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

class PLATFORM_API CToolBar : public CControlBar
{
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT id = AFX_IDW_TOOLBAR);
    // ctrlStyle: the control's TBSTYLE_* bits; style: window and CBRS_*
    // bits; borders: the room around the buttons.
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                  DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect borders = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR);

    // Button and image sizes (the button at least the image + 7 each way).
    void SetSizes(SIZE button, SIZE image);
    void SetHeight(int cy);
    // The TOOLBAR resource and its BITMAP (from the framework's resource
    // source); FALSE with nothing changed when either is absent.
    BOOL LoadToolBar(LPCSTR name);
    BOOL LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCE(id)); }
    // The images of the buttons from a bitmap strip (image-size wide each).
    BOOL LoadBitmap(LPCSTR name);
    BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
    BOOL SetBitmap(HBITMAP bitmap);
    // One button per id (ID_SEPARATOR: a separator), images in order; a
    // null array makes `count` separators to be filled by SetButtonInfo.
    BOOL SetButtons(const UINT* ids, int count);

    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    virtual void GetItemRect(int index, LPRECT rect) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    // For a separator, image is its width.
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    BOOL SetButtonText(int index, LPCSTR text);
    CString GetButtonText(int index) const;
    void GetButtonText(int index, CString& text) const { text = GetButtonText(index); }
    // The control's messages on the bar's own window.
    CToolBarCtrl& GetToolBarCtrl() const;
    // The bar's owner, which the control's buttons also send to
    // (TB_SETPARENT) in place of the bar's parent.
    void SetOwner(CWnd* owner);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* ti) const override;
    void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    DECLARE_MESSAGE_MAP()

    // Lays the buttons out for the orientation: one row, or one column.
    void Arrange(BOOL bHorz);
    int m_nFlyByItem = -1;       // the button whose text the status bar shows
    mutable CToolBarCtrl m_ctrl; // a view of the window, never its owner
};

// Pane styles of CStatusBar.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_OWNERDRAW SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000 // the text is not shown
#define SBPS_STRETCH 0x08000000  // takes the room the other panes leave

class PLATFORM_API CStatusBar : public CControlBar
{
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0,
                  DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id: ID_SEPARATOR is the stretching pane, any other id
    // shows its string resource and is as wide as it. FALSE (panes as they
    // were) when a string is missing.
    BOOL SetIndicators(const UINT* ids, int count);

    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    CString GetPaneText(int index) const;
    void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    int GetCount() const { return (int)m_panes.size(); }
    CStatusBarCtrl& GetStatusBarCtrl() const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;
    // Owner-drawn panes draw here.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnGetText(WPARAM wp, LPARAM lp);
    afx_msg LRESULT OnGetTextLength(WPARAM wp, LPARAM lp);
    DECLARE_MESSAGE_MAP()

    struct Pane
    {
        UINT id = 0;
        UINT style = 0;
        int cxText = 0; // the text's width
        CString text;
    };
    std::vector<Pane> m_panes;
    mutable CStatusBarCtrl m_ctrl; // a view of the window, never its owner
    // Gives the control its parts and texts from the panes.
    void UpdateAllPanes(BOOL updateRects, BOOL updateText);
    int TextWidth(LPCSTR text) const;
};

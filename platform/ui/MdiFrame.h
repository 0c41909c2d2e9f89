// The multiple-document frame: CMDIFrameWnd keeps its child frames in an
// "MDIClient" window (its pane), CMDIChildWnd is one child frame in it. The
// client keeps which child is active (always the top one in z-order),
// activates a child when it is made, clicked, chosen (MDIActivate,
// MDINext) or when the active one goes, telling the old and the new child
// with WM_MDIACTIVATE; it maximizes, restores, cascades and tiles them.
#pragma once

#include "platform/ui/FrameWnd.h"

// ---- the MDI client's messages ----
#ifndef WM_CHILDACTIVATE
#define WM_CHILDACTIVATE 0x0022
#endif
#define WM_MDICREATE 0x0220  // lParam: MDICREATESTRUCT*; answers the child
#define WM_MDIDESTROY 0x0221 // wParam: the child
#define WM_MDIACTIVATE                                                                             \
    0x0222 // to the client: wParam the child; to a child: wParam the one losing, lParam the one
           // gaining
#define WM_MDIRESTORE 0x0223 // wParam: the child
#define WM_MDINEXT 0x0224 // wParam: the child (0: the active one), lParam: nonzero for the previous
#define WM_MDIMAXIMIZE 0x0225 // wParam: the child
#define WM_MDITILE 0x0226     // wParam: MDITILE_*
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229 // lParam: BOOL* receiving whether it is maximized
#define WM_MDISETMENU 0x0230   // wParam: the frame's menu, lParam: the window menu

#ifndef SC_NEXTWINDOW
#define SC_NEXTWINDOW 0xF040
#endif
#ifndef SC_PREVWINDOW
#define SC_PREVWINDOW 0xF050
#endif
#define WS_EX_MDICHILD 0x00000040L
#define MDIS_ALLCHILDSTYLES 0x0001
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002

// The id of the first child (the next ones count up).
#define AFX_IDM_FIRST_MDICHILD 0xFF00

struct CLIENTCREATESTRUCT
{
    HMENU hWindowMenu;
    UINT idFirstChild;
};

struct MDICREATESTRUCT
{
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;
    int x, y, cx, cy;
    DWORD style;
    LPARAM lParam;
};

// The procedures of a frame with an MDI client and of an MDI child: what
// they do not handle themselves goes there.
PLATFORM_API LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp);
PLATFORM_API LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wp, LPARAM lp);

class CMDIChildWnd;

class PLATFORM_API CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    HWND m_hWndMDIClient = nullptr;

    // Makes the "MDIClient" window as the frame's pane (id
    // AFX_IDW_PANE_FIRST, below the bars in z-order).
    virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The active child frame (null when there is none, or when the active
    // child has no CMDIChildWnd), and whether it is maximized.
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    void MDIPrev();
    void MDIMaximize(CWnd* child);
    void MDIRestore(CWnd* child);
    void MDIDestroy(CWnd* child);
    void MDICascade();
    void MDICascade(int type);
    void MDITile();
    void MDITile(int type);
    void MDIIconArrange();
    CMenu* MDISetMenu(CMenu* frameMenu, CMenu* windowMenu);

protected:
    DECLARE_MESSAGE_MAP()
};

class PLATFORM_API CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();

    // Creates the child frame in the MDI client of `parent` (null: the
    // application's main window); rectDefault lets the client choose the
    // place. WS_MAXIMIZE makes it maximized; it is activated.
    BOOL Create(LPCSTR className, LPCSTR windowName,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr,
                CCreateContext* context = nullptr);
    // With the icon (the class's) and the title of the resource id.
    BOOL LoadFrame(UINT idResource,
                   DWORD defaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW |
                                        FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrameWnd; }
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize();
    void MDIRestore();
    void ActivateFrame(int nCmdShow = -1) override;
    BOOL DestroyWindow() override;
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // bActivate: this child becomes active; `activated`/`deactivated`: the
    // two children of the change (either may be null).
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* activated, CWnd* deactivated);
    DECLARE_MESSAGE_MAP()
    CMDIFrameWnd* m_pMDIFrameWnd = nullptr;
    HICON m_hClassIcon = nullptr;
};

#define ON_WM_MDIACTIVATE()                                                                        \
    AFX_WM_V(WM_MDIACTIVATE,                                                                       \
             OnMDIActivate((HWND)lParam == p->m_hWnd, CWnd::FromHandle((HWND)lParam),              \
                           CWnd::FromHandle((HWND)wParam)))

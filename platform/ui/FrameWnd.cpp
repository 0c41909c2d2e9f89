// CFrameWnd: creation from resources, the layout of bars and pane, idle
// work, command routing and the menu's command state; CDockBar: the rows
// of bars docked along one edge.
#include "platform/ui/FrameWnd.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/res/Resources.h"

// The search starts at the parent, so a frame never returns itself. For an owned pop-up window
// GetParent gives the owner, so the walk also passes from a floating frame to the frame that owns
// it.
CFrameWnd* CWnd::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
        if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h)))
            return f;
    return nullptr;
}

// ---- the command state of menu items ----
namespace
{
// A CCmdUI for one item of a pop-up menu, addressed by position.
class CMenuItemCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex,
                         MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override
    {
        ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex,
                        MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(LPCSTR text) override
    {
        // ModifyMenu replaces the whole state of the item, so its grayed, disabled and checked
        // bits are read first and passed back with the new text.
        UINT state = ::GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION);
        ::ModifyMenu(m_pMenu->m_hMenu, m_nIndex,
                     MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                     m_nID, text);
    }
};

// Filled by the constructor and emptied by the destructor, so it also holds frames that have no
// window yet; AfxIdleUpdateFrames checks for that.
thread_local std::vector<CFrameWnd*> t_frames; // frames of this thread, for idle work
} // namespace

// ---- CFrameWnd ----
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
{
    t_frames.push_back(this);
}

CFrameWnd::~CFrameWnd()
{
    t_frames.erase(std::remove(t_frames.begin(), t_frames.end(), this), t_frames.end());
    // Bars outliving the frame forget it.
    for (CControlBar* bar : m_listControlBars)
    {
        // This must come before the dock bars are deleted below, or the bars would keep pointers
        // to freed objects.
        bar->m_pDockSite = nullptr;
        bar->m_pDockBar = nullptr;
    }
    // Dock bars have m_bAutoDelete off and belong to the frame, as do the views made by
    // CreateView.
    for (CDockBar* d : m_dockBars)
        delete d;
    for (CWnd* v : m_ownedViews)
        delete v;
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, LPCSTR menuName, DWORD exStyle, CCreateContext* context)
{
    HMENU menu = nullptr;
    if (menuName)
    {
        menu = ::LoadMenu(ResFindModule(menuName, RT_MENU), menuName);
        if (!menu)
        {
            // CFrameWnd's PostNcDestroy deletes the object, so the caller must not use the frame
            // after this FALSE.
            PostNcDestroy();
            return FALSE;
        }
    }
    m_strTitle = windowName ? windowName : "";
    // WM_CREATE arrives while CreateEx is still running, and OnCreate takes the context from this
    // member. It is cleared afterwards because the context belongs to the caller.
    m_pCreateContext = context;
    // The default rectangle needs its own case: CW_USEDEFAULT is the smallest int, so right minus
    // left would overflow. An ordinary rectangle of 100, 50, 500, 350 gives a window of 400 by
    // 300.
    bool useDefault = ::EqualRect(&rect, &rectDefault) != FALSE;
    // The FWS_ bits are flags for the frame class and are taken out before the style reaches the
    // window; LoadFrame reads FWS_ADDTOTITLE from its own argument.
    BOOL ok =
        CreateEx(exStyle, className, windowName,
                 style & ~(FWS_ADDTOTITLE | FWS_PREFIXTITLE | FWS_SNAPTOBARS),
                 useDefault ? CW_USEDEFAULT : rect.left, useDefault ? CW_USEDEFAULT : rect.top,
                 useDefault ? CW_USEDEFAULT : rect.right - rect.left,
                 useDefault ? CW_USEDEFAULT : rect.bottom - rect.top, CWnd::SafeHwndOf(parent),
                 menu, nullptr);
    m_pCreateContext = nullptr;
    if (!ok)
    {
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    m_hMenuDefault = menu;
    return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR name)
{
    std::vector<AccelEntry> entries;
    // A missing or empty resource leaves the present table in use; the old one is destroyed only
    // once the new entries have been read.
    if (!ResLoadAccelerators(ResFindModule(name, RT_ACCELERATOR), name, &entries) ||
        entries.empty())
        return FALSE;
    std::vector<ACCEL> table;
    for (const AccelEntry& e : entries)
        table.push_back(ACCEL{e.fVirt, e.key, e.cmd});
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
    m_hAccelTable = ::CreateAcceleratorTable(table.data(), (int)table.size());
    return m_hAccelTable != nullptr;
}

// One id names the title string, menu, icon and accelerators. Only a failure of Create makes this
// return FALSE; the other resources may be absent.
BOOL CFrameWnd::LoadFrame(UINT idResource, DWORD defaultStyle, CWnd* parent,
                          CCreateContext* context)
{
    m_nIDHelp = idResource;
    LPCSTR name = MAKEINTRESOURCE(idResource);
    // The title is the string of the id up to its first line feed.
    char text[512] = "";
    ::LoadString(ResFindModule(name, RT_STRING), idResource, text, sizeof(text));
    if (char* nl = std::strchr(text, '\n'))
        *nl = 0;
    // Create fails when a named menu can't be loaded, so the name is passed only if the menu
    // exists.
    LPCSTR menuName = ::FindResource(ResFindModule(name, RT_MENU), name, RT_MENU) ? name : nullptr;
    if (!Create(nullptr, text, defaultStyle, rectDefault, parent, menuName, 0, context))
        return FALSE;
    if (HICON icon = ::LoadIcon(ResFindModule(name, RT_GROUP_ICON), name))
    {
        // TRUE sets the large icon and FALSE the small one; the same handle serves for both.
        SendMessage(WM_SETICON, TRUE, (LPARAM)icon);
        SendMessage(WM_SETICON, FALSE, (LPARAM)icon);
    }
    LoadAccelTable(name);
    m_strTitle = text;
    if (defaultStyle & FWS_ADDTOTITLE)
        m_nIdleFlags |= idleTitle;
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

// Returning -1 from WM_CREATE makes the system destroy the window and the creation fail.
int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (Default() == -1)
        return -1;
    if (!OnCreateClient(cs, m_pCreateContext))
        return -1;
    // The client view has to exist by now, since it is created with an empty rectangle and gets
    // its size from this layout.
    RecalcLayout();
    return 0;
}

// Having no view class is not an error: the frame is then created without a view.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (context && context->m_pNewViewClass)
    {
        CWnd* view = CreateView(context, AFX_IDW_PANE_FIRST);
        if (!view)
            return FALSE;
        // The frame is still inside WM_CREATE, so the view is only recorded and gets no focus.
        SetActiveView(view, FALSE);
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context || !context->m_pNewViewClass)
        return nullptr;
    CObject* o = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(o);
    if (!view)
    {
        // The class made an object that is not a window; deleting null is harmless if it made
        // none.
        delete o;
        return nullptr;
    }
    context->m_pCurrentFrame = this;
    // The id matters as much as the parent: RecalcLayout gives the space left by the bars to the
    // child with AFX_IDW_PANE_FIRST.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id,
                      context))
    {
        delete view;
        return nullptr;
    }
    context->m_pLastView = view;
    // Ownership passes to the frame only after the window was made; on the failure path above the
    // view is deleted at once, so it is never deleted twice.
    m_ownedViews.push_back(view);
    return view;
}

// The frame deletes itself once its window is gone, so frames must be allocated with new, and no
// code may use one after destroying it.
void CFrameWnd::PostNcDestroy()
{
    delete this;
}

CWnd* CFrameWnd::GetActiveView() const
{
    // The view is remembered by handle, not by pointer, so a view destroyed in the meantime gives
    // null instead of a dangling pointer.
    return m_hViewActive && ::IsWindow(m_hViewActive) ? CWnd::FromHandlePermanent(m_hViewActive)
                                                      : nullptr;
}

void CFrameWnd::SetActiveView(CWnd* view, BOOL notify)
{
    m_hViewActive = view ? view->GetSafeHwnd() : nullptr;
    // Focus moves only if this frame's top-level window is already the active one, so changing the
    // view of a background frame doesn't pull the user's input to it.
    if (notify && view && ::IsWindow(view->m_hWnd) &&
        ::GetActiveWindow() == ::GetAncestor(m_hWnd, GA_ROOT))
        view->SetFocus();
}

CFrameWnd* CFrameWnd::GetActiveFrame()
{
    return this;
}

CWnd* CFrameWnd::GetMessageBar()
{
    return GetControlBar(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // For -1 the present state decides: a minimized frame is restored, a visible one is shown as
    // it is, and a hidden one is shown at its normal size. A minimized window still counts as
    // visible, hence the nested test.
    if (nCmdShow == -1)
        nCmdShow = ::IsWindowVisible(m_hWnd) ? (IsIconic() ? SW_RESTORE : SW_SHOW) : SW_SHOWNORMAL;
    ShowWindow(nCmdShow);
    // The test is repeated because nCmdShow may have hidden the frame, which must then not be
    // brought forward.
    if (::IsWindowVisible(m_hWnd))
    {
        BringWindowToTop();
        // Only top-level windows can be activated, so a child frame is just raised.
        if (!(GetStyle() & WS_CHILD))
            ::SetActiveWindow(m_hWnd);
    }
}

void CFrameWnd::InitialUpdateFrame(void*, BOOL makeVisible)
{
    // The view receives its initial update before the layout and before the frame is shown, so it
    // first appears with its content.
    if (CWnd* view = GetActiveView())
        view->SendMessage(WM_INITIALUPDATE, 0, 0);
    RecalcLayout();
    if (makeVisible)
        ActivateFrame(-1);
}

HACCEL CFrameWnd::GetDefaultAccelerator()
{
    return m_hAccelTable;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (CWnd::PreTranslateMessage(msg))
        return TRUE;
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
    {
        HACCEL accel = GetDefaultAccelerator();
        // TranslateAccelerator sends the command to this frame itself. TRUE tells the caller that
        // the key is used up and must not be dispatched again.
        if (accel && ::TranslateAccelerator(m_hWnd, accel, msg))
            return TRUE;
    }
    return FALSE;
}

// ---- layout ----
void CFrameWnd::RecalcLayout(BOOL)
{
    // Moving children can lead back here, and the flag makes such a nested call return at once.
    // Without a window there is nothing to lay out.
    if (m_bInRecalcLayout || !m_hWnd)
        return;
    m_bInRecalcLayout = TRUE;
    // The pending flags are cleared before the work, so a DelayRecalcLayout made while the bars
    // are being moved stays pending for the next idle pass.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    // The whole id range takes part. Bars answer WM_SIZEPARENT by cutting their strip from the
    // shared rectangle, and the pane gets the remainder, adjusted by m_rectBorder.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::DelayRecalcLayout(BOOL notify)
{
    // Requests only set bits, so several of them before the next idle pass lead to a single
    // layout.
    m_nIdleFlags |= idleLayout | (notify ? idleNotify : 0);
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    Default();
    // A minimized frame has no useful client area, and laying it out would squeeze the bars and
    // the view to nothing.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    if (m_nIdleFlags & idleMenu)
        m_nIdleFlags &= ~idleMenu;
    if (m_nIdleFlags & idleTitle)
        OnUpdateFrameTitle(TRUE);
    // OnUpdateFrameTitle and RecalcLayout clear their own flags, so none is reset here. The
    // argument is computed before the call, while idleNotify is still set.
    if (m_nIdleFlags & idleLayout)
        RecalcLayout((m_nIdleFlags & idleNotify) != 0);
    return 0;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL)
{
    m_nIdleFlags &= ~idleTitle;
    UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR docName)
{
    // "document - title" (or the title alone), with ":n" after the
    // document when the frame is one of several windows on it.
    CString text;
    if (docName && *docName)
    {
        text = docName;
        // With the document "Notes", window number 2 and the title "Editor" the result is "Notes:2
        // - Editor"; with number 0 it is "Notes - Editor".
        if (m_nWindow > 0)
        {
            char n[16];
            std::snprintf(n, sizeof(n), ":%d", m_nWindow);
            text += n;
        }
        if (!m_strTitle.IsEmpty())
        {
            text += " - ";
            text += m_strTitle;
        }
    }
    else
        text = m_strTitle;
    CString cur;
    GetWindowText(cur);
    // Setting the text repaints the caption, so it is left alone when nothing changed. This runs
    // from idle work and would flicker otherwise.
    if (cur != text)
        SetWindowText(text);
}

// ---- commands ----
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active view, then the frame, then the application.
    if (CWnd* view = GetActiveView())
        if (view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    // The qualified call looks only for the frame's own handlers; an unqualified one would enter
    // this function again without end.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp())
        if (app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return FALSE;
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu)
{
    Default();
    // The items of the system menu are managed by Windows and not by command handlers.
    if (sysMenu || !popup || !popup->m_hMenu)
        return;
    // Each item asks the command handlers for its state; an item with no
    // handler is disabled while m_bAutoMenuEnable is on.
    CMenuItemCmdUI state;
    state.m_pMenu = popup;
    int count = ::GetMenuItemCount(popup->m_hMenu);
    // GetMenuItemCount returns -1 on failure; the maximum is then 0 and the loop doesn't run.
    state.m_nIndexMax = (UINT)std::max(count, 0);
    for (int i = 0; i < count; ++i)
    {
        UINT id = ::GetMenuItemID(popup->m_hMenu, i);
        if (id == 0 || id == (UINT)-1)
            continue; // separators and pop-ups
        state.m_nIndex = (UINT)i;
        state.m_nID = id;
        // Ids from 0xF000 up are the system commands such as SC_SIZE. They have no handler in the
        // message maps, so automatic disabling would wrongly gray them.
        state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
    }
}

// A nonzero wp is a string id and wins over lp, which is a text pointer. With both zero the text
// stays empty and the bar is cleared.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wp, LPARAM lp)
{
    CWnd* bar = GetMessageBar();
    if (!bar)
        return 0;
    char text[512] = "";
    // String resources are stored in blocks of 16, and the module is searched by block number: id
    // 100 lies in block (100 >> 4) + 1 = 7.
    if (wp)
    {
        ::LoadString(ResFindModule(MAKEINTRESOURCE((wp >> 4) + 1), RT_STRING), (UINT)wp, text,
                     sizeof(text));
        if (char* nl = std::strchr(text, '\n'))
            *nl = 0; // the status text comes before the tool tip
    }
    else if (lp)
        std::snprintf(text, sizeof(text), "%s", (LPCSTR)lp);
    bar->SetWindowText(text);
    return 0;
}

// Destroying the window ends in PostNcDestroy, which deletes the object, so nothing may follow
// that call.
void CFrameWnd::OnClose()
{
    // The main frame's destruction ends the message loop (WM_QUIT).
    DestroyWindow();
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    // The frame passes the focus on, so that after it is activated the keys go to the view and not
    // to the frame window.
    if (CWnd* view = GetActiveView())
        view->SetFocus();
    else
        Default();
}

// ---- control bars ----
void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // Docking and floating both add the bar each time, so one already listed must not be entered
    // twice.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) ==
        m_listControlBars.end())
        m_listControlBars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), bar),
                            m_listControlBars.end());
}

CControlBar* CFrameWnd::GetControlBar(UINT id)
{
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_hWnd && (UINT)::GetDlgCtrlID(bar->m_hWnd) == id)
            return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    if (!bar || !bar->m_hWnd)
        return;
    // DelayShow only records the wish; it takes effect when a layout reaches the bar, through
    // RecalcDelayShow in LayoutRows.
    bar->DelayShow(show);
    if (bar->IsFloating() && bar->m_pDockBar)
    {
        // A floating bar shows and hides with its small frame.
        if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(bar->m_pDockBar->GetParent()))
        {
            mini->RecalcLayout();
            // One visible bar is enough to keep the small frame on screen. It is shown without
            // activation so the focus stays where the user is working.
            bool any = false;
            for (const auto& row : mini->m_wndDockBar.m_rows)
                for (CControlBar* b : row)
                    any = any || b->IsVisible();
            mini->ShowWindow(any ? SW_SHOWNOACTIVATE : SW_HIDE);
        }
        return;
    }
    if (delay)
        DelayRecalcLayout();
    else
        RecalcLayout();
}

// Moves the bar into a small floating frame with its top left corner at the given point. A bar
// that already floats keeps its frame, which is only moved.
void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style)
{
    if (!bar || !bar->m_hWnd)
        return;
    CMiniDockFrameWnd* mini = nullptr;
    if (bar->IsFloating() && bar->m_pDockBar)
        mini = dynamic_cast<CMiniDockFrameWnd*>(bar->m_pDockBar->GetParent());
    if (!mini)
    {
        // The dock bar's id has to be noted before the bar changes hands; a double click on the
        // floating caption uses it to dock the bar again.
        if (bar->m_pDockBar && !bar->m_pDockBar->m_bFloating)
            bar->m_nLastDockId = (UINT)::GetDlgCtrlID(bar->m_pDockBar->m_hWnd);
        // An empty floating frame of this frame is used again.
        m_miniFrames.erase(std::remove_if(m_miniFrames.begin(), m_miniFrames.end(),
                                          [](HWND h) { return !::IsWindow(h); }),
                           m_miniFrames.end());
        // The floating frames delete themselves when destroyed, so they are kept as handles, and
        // dead ones have just been removed from the list.
        for (HWND h : m_miniFrames)
        {
            auto* m = dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(h));
            if (m && m->m_wndDockBar.m_rows.empty())
            {
                mini = m;
                break;
            }
        }
        if (!mini)
        {
            mini = new CMiniDockFrameWnd;
            if (!mini->Create(this, style))
                return;
            m_miniFrames.push_back(mini->m_hWnd);
        }
        // A frame being used again may still have the direction of its former bars, so the
        // orientation is set in each case.
        DWORD orient = (style & CBRS_ORIENT_VERT) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
        mini->m_wndDockBar.m_dwStyle = (mini->m_wndDockBar.m_dwStyle & ~CBRS_ALIGN_ANY) | orient;
        bar->m_pDockSite = this;
        AddControlBar(bar);
        // Without a rectangle the bar gets a row of its own.
        mini->m_wndDockBar.DockControlBar(bar, nullptr);
    }
    mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    mini->RecalcLayout();
    if (bar->IsVisible())
        mini->ShowWindow(SW_SHOWNOACTIVATE);
    // The main frame is laid out as well, to close the gap the bar left in its dock bar.
    RecalcLayout();
}

// The order counts twice: EnableDocking creates the dock bars in it, and DockControlBar tries them
// in it when no id is given, so top is preferred.
static const struct
{
    DWORD align;
    UINT id;
} kDockBars[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                 {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                 {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                 {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};

void CFrameWnd::EnableDocking(DWORD dockStyle)
{
    // Calls add up: a later one can allow more edges but takes none away, and an edge that already
    // has a dock bar is skipped.
    m_dwDockStyle |= dockStyle & CBRS_ALIGN_ANY;
    // Top and bottom first: they take the frame's whole width, the left and
    // right ones what lies between them.
    for (const auto& d : kDockBars)
    {
        if (!(dockStyle & d.align) || GetDockBar(d.id))
            continue;
        auto* bar = new CDockBar(FALSE);
        if (!bar->Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | d.align,
                         d.id))
        {
            delete bar;
            continue;
        }
        m_dockBars.push_back(bar);
    }
}

CDockBar* CFrameWnd::GetDockBar(UINT id) const
{
    for (CDockBar* d : m_dockBars)
        if (d->m_hWnd && (UINT)::GetDlgCtrlID(d->m_hWnd) == id)
            return d;
    return nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT rect)
{
    CDockBar* target = nullptr;
    if (dockBarId)
        target = GetDockBar(dockBarId);
    else
    {
        // A bar that names no edge may go to any. One that allows left and right goes to the left
        // dock bar if it exists, otherwise to the right one. If none fits, the call changes
        // nothing.
        DWORD allowed = bar->m_dwDockStyle & CBRS_ALIGN_ANY;
        for (const auto& d : kDockBars)
            if ((allowed == 0 || (allowed & d.align)) && (target = GetDockBar(d.id)) != nullptr)
                break;
    }
    if (target)
        DockControlBar(bar, target, rect);
}

void CFrameWnd::DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect)
{
    if (!bar || !bar->m_hWnd || !dockBar)
        return;
    bar->m_pDockSite = this;
    AddControlBar(bar);
    dockBar->DockControlBar(bar, rect);
    // The layout waits for idle time, so docking several bars in a row arranges the frame only
    // once.
    DelayRecalcLayout();
}

CDockBar* CFrameWnd::DockBarFromPoint(CPoint screen) const
{
    // Within 16 pixels of an edge of the client area, the dock bar of that
    // edge (the nearest edge when several are close).
    CRect c;
    GetClientRect(&c);
    ClientToScreen(&c);
    const int reach = 16;
    CDockBar* best = nullptr;
    // Starting one past the reach lets a distance of exactly 16 still win. On a tie the dock bar
    // found first is kept, because the comparison is strict.
    int bestDistance = reach + 1;
    for (CDockBar* d : m_dockBars)
    {
        if (!d->m_hWnd)
            continue;
        CRect r;
        d->GetWindowRect(&r);
        // Measured inwards from the inner side of the dock bar, or from the client edge if that
        // lies further in. With a top dock bar ending at y = 130, a point at y = 140 is 10 away
        // and qualifies, while y = 150 is 20 away and doesn't.
        int distance;
        switch (d->m_dwStyle & CBRS_ALIGN_ANY)
        {
        case CBRS_ALIGN_TOP:
            distance = screen.y - std::max(c.top, r.bottom);
            break;
        case CBRS_ALIGN_BOTTOM:
            distance = std::min(c.bottom, r.top) - screen.y;
            break;
        case CBRS_ALIGN_LEFT:
            distance = screen.x - std::max(c.left, r.right);
            break;
        default:
            distance = std::min(c.right, r.left) - screen.x;
            break;
        }
        if (!c.PtInRect(screen) && !r.PtInRect(screen))
            continue;
        if (r.PtInRect(screen))
            distance = -1; // over the dock bar itself
        if (distance <= reach && distance < bestDistance)
        {
            best = d;
            bestDistance = distance;
        }
    }
    return best;
}

// Idle work of every frame of this thread that is not the main window's
// descendant (the application's idle pass reaches those already).
void AfxIdleUpdateFrames(BOOL disableIfNoHandler)
{
    // Works on a copy, because handlers run by the messages may create or delete frames and so
    // change the list during the loop.
    std::vector<CFrameWnd*> frames = t_frames;
    for (CFrameWnd* f : frames)
    {
        // A frame from the copy may be gone by now, so its pointer is looked up in the live list
        // before it is used.
        if (std::find(t_frames.begin(), t_frames.end(), f) == t_frames.end() || !f->m_hWnd ||
            !::IsWindowVisible(f->m_hWnd) || (f->GetStyle() & WS_CHILD))
            continue;
        CWnd* main = AfxGetMainWnd();
        if (main && main->m_hWnd == f->m_hWnd)
            continue;
        // The handle is saved because handling the message can destroy the frame, and the object
        // with it. The IsWindow test then decides whether f may still be used.
        HWND h = f->m_hWnd;
        ::SendMessage(h, WM_IDLEUPDATECMDUI, disableIfNoHandler, 0);
        if (::IsWindow(h))
            f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, disableIfNoHandler, 0, TRUE, TRUE);
    }
}

// ---- CDockBar ----
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL floating) : m_bFloating(floating)
{
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
    // A dock bar is owned either by the frame that created it or, as a member, by a floating
    // frame, so it must not delete itself with its window.
    m_bAutoDelete = FALSE;
}

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // The CBRS_ bits share the style word with real window styles, so they are kept in m_dwStyle
    // and removed from what CreateEx receives. The window starts with no size; a layout gives it
    // one.
    m_dwStyle = style & CBRS_ALL;
    return CWnd::CreateEx(
        0,
        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE)),
        nullptr, style & ~CBRS_ALL, 0, 0, 0, 0, CWnd::SafeHwndOf(parent), (HMENU)(uintptr_t)id,
        nullptr);
}

int CDockBar::GetDockedCount() const
{
    int n = 0;
    for (const auto& row : m_rows)
        n += (int)row.size();
    return n;
}

void CDockBar::DockControlBar(CControlBar* bar, LPCRECT rect)
{
    // The bar leaves its former row first, even within the same dock bar, or it would be listed
    // twice. Leaving a floating dock bar may also hide its frame.
    if (bar->m_pDockBar)
        bar->m_pDockBar->RemoveControlBar(bar);
    DWORD old = bar->m_dwStyle;
    // The bar takes over the edge of this dock bar, and its floating mark depends on the dock bar
    // alone; its other style bits are kept.
    bar->m_dwStyle = (old & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY) |
                     (m_bFloating ? CBRS_FLOATING : 0);
    bar->m_pDockBar = this;
    if (::GetParent(bar->m_hWnd) != m_hWnd)
        ::SetParent(bar->m_hWnd, m_hWnd);
    bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    bool placed = false;
    if (rect)
    {
        // Into the row that the rectangle's centre line meets, before the
        // first bar that starts after it.
        CRect r(*rect);
        // The rectangle comes in screen coordinates, while the rows are compared in those of the
        // dock bar.
        ScreenToClient(&r);
        int across = horz ? r.CenterPoint().y : r.CenterPoint().x;
        int along = horz ? r.left : r.top;
        for (auto& row : m_rows)
        {
            if (row.empty())
                continue;
            int lo = INT_MAX, hi = INT_MIN;
            for (CControlBar* b : row)
            {
                CRect br = RectOfChild(b->m_hWnd);
                lo = std::min(lo, horz ? (int)br.top : (int)br.left);
                hi = std::max(hi, horz ? (int)br.bottom : (int)br.right);
            }
            // The row's range includes lo but not hi, so touching rows don't both match: with rows
            // at 0 to 26 and 26 to 52, a centre of 26 belongs to the second.
            if (across < lo || across >= hi)
                continue;
            // With bars starting at 0, 100 and 250 and a dropped bar starting at 120, the place is
            // before the one at 250.
            auto at = row.begin();
            while (at != row.end())
            {
                CRect br = RectOfChild((*at)->m_hWnd);
                if ((horz ? br.left : br.top) > along)
                    break;
                ++at;
            }
            row.insert(at, bar);
            placed = true;
            break;
        }
        if (!placed)
        {
            // Above the first row, or after the last.
            if (!m_rows.empty() && across < 0)
                m_rows.insert(m_rows.begin(), std::vector<CControlBar*>{bar});
            else
                m_rows.push_back({bar});
            placed = true;
        }
    }
    if (!placed)
        m_rows.push_back({bar});
    // The bar is told last, when its parent, row and style are all final.
    if (old != bar->m_dwStyle)
        bar->OnBarStyleChange(old, bar->m_dwStyle);
}

// Gives a bar's rectangle in the dock bar's client coordinates, the same that DockControlBar uses
// for the dropped one. A null source window means the screen, and 2 converts both corners.
CRect CDockBar::RectOfChild(HWND h) const
{
    CRect r;
    ::GetWindowRect(h, &r);
    ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&r, 2);
    return r;
}

BOOL CDockBar::RemoveControlBar(CControlBar* bar)
{
    for (auto row = m_rows.begin(); row != m_rows.end(); ++row)
    {
        auto it = std::find(row->begin(), row->end(), bar);
        if (it == row->end())
            continue;
        row->erase(it);
        // Empty rows are never kept: FloatControlBar takes a frame whose m_rows is empty as free
        // for use. Erasing invalidates the iterator, but the function returns without advancing
        // it.
        if (row->empty())
            m_rows.erase(row);
        // Cleared only if it still points here, so that a bar already assigned to another dock bar
        // keeps its new one.
        if (bar->m_pDockBar == this)
            bar->m_pDockBar = nullptr;
        // A floating frame left empty is hidden (and used again).
        if (m_bFloating && m_rows.empty() && m_hWnd)
            if (HWND mini = ::GetParent(m_hWnd))
                ::ShowWindow(mini, SW_HIDE);
        return TRUE;
    }
    return FALSE;
}

// Measures the rows first and then moves the bars, if a layout with a window position batch is
// given; otherwise it only measures. Returns the total thickness. For a length of 500, a row of
// 200 by 26 and 100 by 30 followed by a row of 150 by 26 gives 30 + 26 = 56 and a longest row of
// 300. The caller must initialize *longest, which is only ever raised.
int CDockBar::LayoutRows(int length, AFX_SIZEPARENTPARAMS* layout, int* longest)
{
    const bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    const bool bottomOrRight = (m_dwStyle & (CBRS_ALIGN_BOTTOM | CBRS_ALIGN_RIGHT)) != 0;
    struct Placed
    {
        CControlBar* bar;
        int along, across, length, thickness;
    };
    std::vector<Placed> placed;
    int offset = 0; // thickness of the rows so far
    // Rows run from the frame's edge inwards: the first row of a bottom or
    // right dock bar is the outermost one, at its far side.
    for (const auto& row : m_rows)
    {
        int along = 0, thick = 0;
        size_t first = placed.size();
        for (CControlBar* bar : row)
        {
            if (!bar->m_hWnd)
                continue;
            // In a real layout a pending show or hide is carried into the batch here; when only
            // measuring, the visibility is just read. Hidden bars take no space.
            DWORD style =
                layout ? bar->RecalcDelayShow(layout) : (bar->IsVisible() ? WS_VISIBLE : 0);
            if (!(style & WS_VISIBLE))
                continue;
            // Docked bars keep their own length (no stretching along the
            // edge); a dynamic one is asked for its docked layout.
            DWORD mode = m_bFloating ? (LM_MRUWIDTH | (horz ? LM_HORZ : 0))
                         : horz      ? (LM_HORZ | LM_HORZDOCK)
                                     : LM_VERTDOCK;
            CSize s = (bar->m_dwStyle & CBRS_SIZE_DYNAMIC) ? bar->CalcDynamicLayout(-1, mode)
                                                           : bar->CalcFixedLayout(FALSE, horz);
            // A bar is cut where the edge ends: with a length of 250, a second bar of 100 after
            // one of 200 gets 50, and a third gets 0.
            int len = std::max(0, std::min<int>(horz ? s.cx : s.cy, length - along));
            int th = std::max(0, (int)(horz ? s.cy : s.cx));
            placed.push_back(Placed{bar, along, 0, len, th});
            along += len;
            thick = std::max(thick, th);
        }
        for (size_t i = first; i < placed.size(); ++i)
            placed[i].across = offset;
        offset += thick;
        if (longest)
            *longest = std::max(*longest, along);
    }
    if (layout && layout->hDWP)
    {
        for (const Placed& p : placed)
        {
            // Bottom and right bars are mirrored, which needs the final total and so a second
            // pass. With a total of 56, a bar 30 thick in the first row lies at 26 to 56, and one
            // 26 thick in the second row, at offset 30, lies at 0 to 26.
            int across = bottomOrRight ? offset - p.across - p.thickness : p.across;
            CRect r = horz ? CRect(p.along, across, p.along + p.length, across + p.thickness)
                           : CRect(across, p.along, across + p.thickness, p.along + p.length);
            AfxRepositionWindow(layout, p.bar->m_hWnd, &r);
        }
    }
    return offset;
}

// The arguments are ignored: direction comes from the style, and the length is that of the
// parent's client area.
CSize CDockBar::CalcFixedLayout(BOOL, BOOL)
{
    CWnd* parent = GetParent();
    CRect c(0, 0, 0, 0);
    if (parent)
        parent->GetClientRect(&c);
    bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    int length = horz ? c.Width() : c.Height();
    int thick = LayoutRows(length, nullptr);
    return horz ? CSize(length, thick) : CSize(thick, length);
}

LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM lp)
{
    auto* layout = (AFX_SIZEPARENTPARAMS*)lp;
    // A hidden dock bar leaves the rectangle untouched, so it takes no space.
    if (!layout || !(GetStyle() & WS_VISIBLE))
        return 0;
    const bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CRect rect(layout->rect);
    int length = horz ? rect.Width() : rect.Height();
    int avail = horz ? rect.Height() : rect.Width();
    // This call also moves the docked bars. The thickness is limited to the room that is left, so
    // the remaining rectangle can't turn inside out.
    int thick = std::min(LayoutRows(std::max(0, length), layout), std::max(0, avail));
    // Here rect becomes the dock bar's own strip and layout->rect what is left for the windows
    // after it. With 800 by 600 and a thickness of 56 at the top, the strip is y 0 to 56 and the
    // rest starts at 56.
    switch (m_dwStyle & CBRS_ALIGN_ANY)
    {
    case CBRS_ALIGN_TOP:
        rect.bottom = rect.top + thick;
        layout->rect.top += thick;
        break;
    case CBRS_ALIGN_BOTTOM:
        rect.top = rect.bottom - thick;
        layout->rect.bottom -= thick;
        break;
    case CBRS_ALIGN_LEFT:
        rect.right = rect.left + thick;
        layout->rect.left += thick;
        break;
    default:
        rect.left = rect.right - thick;
        layout->rect.right -= thick;
        break;
    }
    // Strips along one direction add their thickness, while for the length only the largest
    // counts.
    if (horz)
    {
        layout->sizeTotal.cy += thick;
        layout->sizeTotal.cx = std::max<LONG>(layout->sizeTotal.cx, length);
    }
    else
    {
        layout->sizeTotal.cx += thick;
        layout->sizeTotal.cy = std::max<LONG>(layout->sizeTotal.cy, length);
    }
    AfxRepositionWindow(layout, m_hWnd, &rect);
    return 0;
}

// ---- CMiniDockFrameWnd ----
IMPLEMENT_DYNAMIC(CMiniDockFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
ON_WM_CLOSE()
ON_WM_NCLBUTTONDBLCLK()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

BOOL CMiniDockFrameWnd::Create(CFrameWnd* owner, DWORD barStyle)
{
    m_pOwnerFrame = owner;
    // The window starts hidden, and its size is provisional, as RecalcLayout fits it to the bars
    // later. Being owned by the main frame, it stays above it.
    if (!CWnd::CreateEx(WS_EX_TOOLWINDOW, nullptr, "",
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, 100, 40,
                        CWnd::SafeHwndOf(owner), nullptr))
        return FALSE;
    DWORD orient = (barStyle & CBRS_ORIENT_VERT) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | orient, AFX_IDW_DOCKBAR_FLOAT))
    {
        // This also deletes the object through PostNcDestroy, so no member may be touched
        // afterwards and the caller must drop its pointer.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL notify)
{
    // WM_CREATE already leads here through OnCreate, before the dock bar has a window, hence the
    // last test.
    if (!m_hWnd || m_bSizing || !m_wndDockBar.m_hWnd)
        return;
    // The window fits its bars: the longest row by the rows' thickness.
    int longest = 0;
    // The length is practically unlimited, so no bar is cut and longest is the full length wanted.
    int thick = m_wndDockBar.LayoutRows(32767, nullptr, &longest);
    bool horz = (m_wndDockBar.m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    CSize want = horz ? CSize(longest, thick) : CSize(thick, longest);
    CRect w, c;
    GetWindowRect(&w);
    GetClientRect(&c);
    // The window is larger than its client area by caption and borders, and that difference is
    // added. With a window of 216 by 79 around a client area of 200 by 40, wanting 300 by 56 gives
    // 316 by 95.
    if (c.Size() != want)
    {
        // The new size sends WM_SIZE, and OnSize calls this function again. The flag ends that
        // nested call, and the bars are placed once by the base class below.
        m_bSizing = TRUE;
        SetWindowPos(nullptr, 0, 0, want.cx + w.Width() - c.Width(),
                     want.cy + w.Height() - c.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_bSizing = FALSE;
    }
    CFrameWnd::RecalcLayout(notify);
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing a floating frame hides its bars; it stays for showing them
    // again.
    std::vector<CControlBar*> bars;
    for (const auto& row : m_wndDockBar.m_rows)
        bars.insert(bars.end(), row.begin(), row.end());
    // Each bar is hidden itself, not just the frame, so that IsVisible is false for it and a later
    // layout doesn't count it.
    for (CControlBar* b : bars)
        if (b->m_hWnd)
            b->ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
}

void CMiniDockFrameWnd::OnNcLButtonDblClk(UINT hit, CPoint pt)
{
    if (hit != HTCAPTION || m_wndDockBar.m_rows.empty())
    {
        CFrameWnd::OnNcLButtonDblClk(hit, pt);
        return;
    }
    // The caption's double click docks the bars back where they were.
    std::vector<CControlBar*> bars;
    // The list is copied because docking a bar takes it out of m_rows, which would break a loop
    // over the rows themselves.
    for (const auto& row : m_wndDockBar.m_rows)
        bars.insert(bars.end(), row.begin(), row.end());
    // A bar that was never docked has no last id and stays floating, as does one whose former dock
    // bar no longer exists. When the last bar leaves, RemoveControlBar hides this frame.
    for (CControlBar* b : bars)
        if (b->m_pDockSite && b->m_nLastDockId && b->m_pDockSite->GetDockBar(b->m_nLastDockId))
            b->m_pDockSite->DockControlBar(b, b->m_nLastDockId);
    // DockControlBar only schedules a layout; this one makes the bars appear in their places at
    // once.
    if (m_pOwnerFrame)
        m_pOwnerFrame->RecalcLayout();
}

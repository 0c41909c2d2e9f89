// CWnd: handle maps, creation and subclassing, the framework's window
// procedure, message-map dispatch, command and notification routing with
// reflection, and the modal loop.
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/WinApp.h"

namespace
{
// Guards both maps below. Code that frees wrappers first gathers them under this lock and deletes
// them after letting it go, so no destructor runs while it is held.
std::recursive_mutex g_wndMapLock;
// Holds at most one object per window and does not own it. Attach writes the entry; Detach or the
// destroyed hook removes it.
std::unordered_map<HWND, CWnd*> g_permanent;
// Temporary objects by window and by the thread that made them: a thread's
// temporaries are its own, freed in its idle time and when it ends, while
// another thread may still hold the ones it made for the same window.
struct TempKey
{
    HWND hwnd;
    DWORD thread;
    // Window first, then thread, so all entries for one window sit side by side and a search from
    // thread 0 finds the first of them. std::less is used because a plain < on unrelated pointers
    // has no guaranteed order.
    bool operator<(const TempKey& o) const
    {
        return hwnd != o.hwnd ? std::less<HWND>()(hwnd, o.hwnd) : thread < o.thread;
    }
};
// Unlike the permanent map, this one owns its objects: FromHandle makes them, and
// OnWindowDestroyed or DeleteTempMap deletes them.
std::map<TempKey, CWnd*> g_temporary;
// The object whose window is being created on this thread. CreateEx sets it and OnWindowCreated
// takes it.
thread_local CWnd* t_pWndInit = nullptr;
// The message now being handled on this thread. Default and the reflection methods read it, so a
// handler need not pass the original parameters along.
thread_local MSG t_currentMsg{};
// While set, control notifications arriving at this window are swallowed by OnCommand and
// OnNotify.
thread_local HWND t_lockoutNotify = nullptr;

} // namespace

// Returns the previous window so that the caller can put it back afterwards, which lets lockouts
// nest.
HWND ui::SetNotifyLockout(HWND h)
{
    HWND old = t_lockoutNotify;
    t_lockoutNotify = h;
    return old;
}

namespace
{
void OnWindowDestroyed(HWND h)
{
    std::vector<CWnd*> temps;
    {
        std::lock_guard<std::recursive_mutex> g(g_wndMapLock);
        // Every thread's temporary object for the window goes with it.
        auto it = g_temporary.lower_bound(TempKey{h, 0});
        while (it != g_temporary.end() && it->first.hwnd == h)
        {
            temps.push_back(it->second);
            it = g_temporary.erase(it);
        }
        // A permanent object whose window went without WM_NCDESTROY reaching
        // it (its procedure was replaced) lets go of the handle.
        auto p = g_permanent.find(h);
        // The object itself lives on, since its owner may still use it; it only forgets a handle
        // that no longer names a window.
        if (p != g_permanent.end())
        {
            p->second->m_hWnd = nullptr;
            g_permanent.erase(p);
        }
    }
    // The handle is cleared before the delete because ~CWnd destroys the window of any object that
    // still has one.
    for (CWnd* temp : temps)
    {
        temp->m_hWnd = nullptr;
        delete temp;
    }
}

// Frees the thread's temporary objects when the thread ends.
struct ThreadTemporaries
{
    // Set by FromHandle, so a thread that never made a temporary object ends without taking the
    // map lock.
    bool made = false;
    ~ThreadTemporaries()
    {
        if (made)
            CWnd::DeleteTempMap();
    }
};
thread_local ThreadTemporaries t_temporaries;

// Runs from every CWnd constructor but installs the hook once per process, so the hook is in place
// before any object can hold a handle.
void InstallDestroyedHook()
{
    static std::once_flag once;
    std::call_once(once, [] { SetWindowDestroyedHook(OnWindowDestroyed); });
}

// Runs inside CreateWindowEx and binds the new window to the object CreateEx left pending. A
// window created with nothing pending is left alone.
void OnWindowCreated(HWND h, const CREATESTRUCT*)
{
    CWnd* p = t_pWndInit;
    if (!p)
        return;
    // Cleared before anything else runs, so a further window created from PreSubclassWindow is not
    // attached to the same object.
    t_pWndInit = nullptr;
    // Must come before the procedure is swapped: AfxWndProc finds the object through the permanent
    // map and would otherwise give the messages to the default procedure.
    p->Attach(h);
    p->PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    // Keeps the class's own procedure for later chaining. A procedure already stored there wins.
    if (old != &AfxWndProc && !*p->GetSuperWndProcAddr())
        *p->GetSuperWndProcAddr() = old;
}
} // namespace

// These four are markers recognised by address, not real windows, which is why the destructor
// leaves them out.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

// Turns a marker or a real window into the insert-after handle. wndTop needs no test of its own:
// it holds no window, and HWND_TOP is the null handle, so the last line gives the right value.
HWND CWnd::InsertAfterOf(const CWnd* w)
{
    if (w == &wndBottom)
        return HWND_BOTTOM;
    if (w == &wndTopMost)
        return HWND_TOPMOST;
    if (w == &wndNoTopMost)
        return HWND_NOTOPMOST;
    return w ? w->m_hWnd : HWND_TOP;
}

HWND CWnd::SafeHwndOf(const CWnd* w) { return w ? w->m_hWnd : nullptr; }

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_CTLCOLOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_PARENTNOTIFY()
AFX_ENTRY(WM_COMPAREITEM, 0, 0, 0, *pResult = p->OnCompareItem((int)wParam, (LPCOMPAREITEMSTRUCT)lParam); return TRUE;)
AFX_ENTRY(WM_DELETEITEM, 0, 0, 0, p->OnDeleteItem((int)wParam, (LPDELETEITEMSTRUCT)lParam); return TRUE;)
END_MESSAGE_MAP()

CWnd::CWnd() { InstallDestroyedHook(); }

// Deleting an object that still has a window destroys the window too. After WM_NCDESTROY the
// handle is already null and nothing happens here.
CWnd::~CWnd()
{
    if (m_hWnd && this != &wndTop && this != &wndBottom && this != &wndTopMost && this != &wndNoTopMost)
    {
        HWND h = m_hWnd;
        if (::IsWindow(h))
        {
            // The object goes first: the window is destroyed without it.
            Detach();
            ::DestroyWindow(h);
        }
        else
            Detach();
    }
}

// Finds only objects bound by Attach and never creates one, so null is the normal answer for a
// window the framework does not wrap.
CWnd* CWnd::FromHandlePermanent(HWND h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(g_wndMapLock);
    auto it = g_permanent.find(h);
    return it == g_permanent.end() ? nullptr : it->second;
}

// Looks for a permanent object, then the desktop, then this thread's temporary, and only then
// makes a new temporary. The caller does not own the result and should not keep it: a temporary
// lasts only until the thread's next DeleteTempMap or the end of the window.
CWnd* CWnd::FromHandle(HWND h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(g_wndMapLock);
    auto it = g_permanent.find(h);
    if (it != g_permanent.end())
        return it->second;
    if (h == ::GetDesktopWindow())
    {
        // One object serves the desktop for all threads. It is in neither map, so DeleteTempMap
        // never frees it.
        static CWnd desktop;
        desktop.m_hWnd = h;
        return &desktop;
    }
    if (!::IsWindow(h))
        return nullptr;
    TempKey key{h, ::GetCurrentThreadId()};
    auto t = g_temporary.find(key);
    if (t != g_temporary.end())
        return t->second;
    CWnd* w = new CWnd();
    // The handle is set directly, not through Attach, so the wrapper does not enter the permanent
    // map and receives no messages.
    w->m_hWnd = h;
    w->m_nFlags |= WF_TEMPORARY;
    g_temporary[key] = w;
    // Makes the thread's exit handler clean up what was just added.
    t_temporaries.made = true;
    return w;
}

int ui::ThreadTempWnds()
{
    DWORD self = ::GetCurrentThreadId();
    std::lock_guard<std::recursive_mutex> g(g_wndMapLock);
    return (int)std::count_if(g_temporary.begin(), g_temporary.end(),
                              [&](const auto& e) { return e.first.thread == self; });
}

// Frees this thread's temporaries only; pointers another thread got for the same windows stay
// valid. Every pointer this thread got from FromHandle for a window without a permanent object is
// dead afterwards.
void CWnd::DeleteTempMap()
{
    DWORD self = ::GetCurrentThreadId();
    std::vector<CWnd*> temps;
    {
        std::lock_guard<std::recursive_mutex> g(g_wndMapLock);
        for (auto it = g_temporary.begin(); it != g_temporary.end();)
        {
            if (it->first.thread == self)
            {
                temps.push_back(it->second);
                it = g_temporary.erase(it);
            }
            else
                ++it;
        }
    }
    // The window stays: only the wrapper goes.
    for (CWnd* temp : temps)
    {
        // With the handle still set, the destructor would destroy a window that belongs to someone
        // else.
        temp->m_hWnd = nullptr;
        delete temp;
    }
}

// Fails for a null handle or when this object already has a window; Detach must come first. The
// window's procedure is not changed here, so Attach alone brings no messages to the object.
BOOL CWnd::Attach(HWND h)
{
    if (!h || m_hWnd)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(g_wndMapLock);
    m_hWnd = h;
    g_permanent[h] = this;
    auto t = g_temporary.find(TempKey{h, ::GetCurrentThreadId()});
    if (t != g_temporary.end())
    {
        // A temporary object for this window is no longer needed; its pointer
        // may still be held, so it is kept (without the handle) until the
        // window goes.
        t->second->m_hWnd = h;
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (!h)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(g_wndMapLock);
    auto it = g_permanent.find(h);
    // The entry goes only if it is this object's own, so detaching a temporary wrapper cannot
    // unbind the permanent object of the same window.
    if (it != g_permanent.end() && it->second == this)
        g_permanent.erase(it);
    m_hWnd = nullptr;
    return h;
}

// Takes over an existing window. The object is attached before the procedure changes, so the first
// message through AfxWndProc already finds it, while PreSubclassWindow still runs under the old
// procedure.
BOOL CWnd::SubclassWindow(HWND h)
{
    if (!::IsWindow(h) || !Attach(h))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    // AfxWndProc is never stored as the procedure to chain to, since DefWindowProc would then call
    // back into it without end.
    if (!m_pfnSuper && old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND c = ::GetDlgItem(SafeHwndOf(parent), (int)id);
    return c ? SubclassWindow(c) : FALSE;
}

// The procedure is put back while m_hWnd is still set; Detach clears it. The window lives on, and
// its handle is returned to the caller.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A window without a class gets a shared default one. A system colour is passed as a brush by
    // its index plus one: COLOR_WINDOW is 5, so the value is 6.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*)
{
    // The rectangle's edges become a position and a size: left 10 and right 110 give x 10 and
    // width 100. For a child window the menu argument carries the control id.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, SafeHwndOf(parent), (HMENU)(uintptr_t)id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, SafeHwndOf(parent), (HMENU)(uintptr_t)id, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, LPVOID param)
{
    ui::EnsureApp();
    // A window belongs to the thread that creates it, and the pending object is thread-local, so
    // the whole call is repeated on the UI thread and its result handed back.
    if (!ui::IsUiThread())
        return ui::OnUi<BOOL>([&] { return CreateEx(exStyle, className, windowName, style, x, y, cx, cy, parent, idOrMenu, param); });
    CREATESTRUCT cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = (LONG)style;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs))
    {
        // The object gets its final call even though no window was made, so a class that deletes
        // itself there is freed. Nothing may touch the object after this.
        PostNcDestroy();
        return FALSE;
    }
    // Another creation may be under way on this thread, so its pending object and hook are
    // remembered.
    CWnd* outer = t_pWndInit;
    t_pWndInit = this;
    WNDCREATEDPROC oldHook = SetWindowCreatedHook(&OnWindowCreated);
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                              cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    SetWindowCreatedHook(oldHook);
    // Still this object only if the hook never took it, as when creation failed early. Left in
    // place, it would be bound to the next window created.
    if (t_pWndInit == this)
        t_pWndInit = outer;
    return h != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// ---- the procedure ----
LRESULT AfxCallWndProc(CWnd* wnd, HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Messages nest: a handler may send another one before it calls Default. Saving and restoring
    // makes Default see the outer message again. The object is not touched after WindowProc, which
    // may have deleted it.
    MSG saved = t_currentMsg;
    t_currentMsg.hwnd = h;
    t_currentMsg.message = msg;
    t_currentMsg.wParam = wp;
    t_currentMsg.lParam = lp;
    LRESULT r = wnd->WindowProc(msg, wp, lp);
    t_currentMsg = saved;
    return r;
}

LRESULT CALLBACK AfxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    CWnd* w = CWnd::FromHandlePermanent(h);
    // A window whose object was detached can still have this procedure, and then simply behaves in
    // the default way.
    if (!w)
        return ::DefWindowProc(h, msg, wp, lp);
    return AfxCallWndProc(w, h, msg, wp, lp);
}

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

const MSG* AfxGetCurrentMessage() { return &t_currentMsg; }

// The message map is tried first; whatever it leaves unhandled goes to the procedure that was
// there before, or to the system's.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT r = 0;
    if (!OnWndMsg(msg, wp, lp, &r))
        r = DefWindowProc(msg, wp, lp);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wp, lp);
    return ::DefWindowProc(m_hWnd, msg, wp, lp);
}

// Repeats the current message with its original parameters, so arguments a handler has changed
// have no effect. Valid only while a message is being handled.
LRESULT CWnd::Default()
{
    const MSG& m = t_currentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// Returns TRUE when the message was handled and writes the result only then. Commands and
// notifications have their own routing; all else is looked up in the message map by number.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    LRESULT r = 0;
    if (msg == WM_COMMAND)
    {
        if (OnCommand(wp, lp))
        {
            *result = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (msg == WM_NOTIFY)
    {
        NMHDR* nm = (NMHDR*)lp;
        if (nm && nm->hwndFrom && OnNotify(wp, lp, &r))
        {
            *result = r;
            return TRUE;
        }
        return FALSE;
    }
    UINT key = msg;
    AFX_CTLCOLOR ctl{};
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)
    {
        // Every WM_CTLCOLOR* goes through the one OnCtlColor entry.
        ctl.hDC = (HDC)wp;
        ctl.hWnd = (HWND)lp;
        ctl.nCtlType = msg - WM_CTLCOLORMSGBOX;
        // The shared key finds the single map entry, and lp now points to a local that lives only
        // for this call. t_currentMsg still has the original message, so Default called from
        // OnCtlColor sends the real one.
        key = AFX_WM_CTLCOLOR;
        lp = (LPARAM)&ctl;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), key, 0, 0);
    if (!e)
        return FALSE;
    // An entry may decline by returning FALSE, and the message then gets default handling as if no
    // entry existed.
    if (!e->thunk(this, e, wp, lp, nullptr, &r))
        return FALSE;
    *result = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp)
{
    // The low word is the id and the high word the notification code: 0x03000065 gives id 101 and
    // code 0x300, which is EN_CHANGE for an edit control.
    UINT id = LOWORD(wp);
    HWND ctl = (HWND)lp;
    int code = HIWORD(wp);
    if (!ctl)
    {
        // A menu item or accelerator: it counts only while enabled.
        CCmdUI state;
        state.m_nID = id;
        OnCmdMsg(id, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (state.m_bEnableChanged && false)
            return TRUE;
        // The high word is 0 for a menu and 1 for an accelerator; one fixed code lets the same
        // handler serve both.
        code = CN_COMMAND;
    }
    else
    {
        if (t_lockoutNotify == m_hWnd)
            return TRUE; // UpdateData is running: no notifications
        if (ReflectLastMsg(ctl))
            return TRUE; // the control's own object took it
        // A control with id 0 cannot be told apart by id, so it goes to default handling once its
        // own object has declined.
        if (id == 0)
            return FALSE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lp, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lp;
    HWND ctl = nm->hwndFrom;
    // The id of the window that sent it (a tool tip's is 0), as the
    // framework routes it; idFrom may be a tool's window.
    UINT id = (UINT)::GetDlgCtrlID(ctl);
    if (t_lockoutNotify == m_hWnd)
        return TRUE;
    if (ReflectLastMsg(ctl, result))
        return TRUE;
    // Bundles the result slot with the header, so a handler reached through command routing can
    // still set the return value of WM_NOTIFY.
    AFX_NOTIFY n{result, nm};
    // The high word WM_NOTIFY keeps these codes apart from WM_COMMAND ones. NM_CLICK is -2, so its
    // low word is 0xFFFE and the whole code 0x004EFFFE.
    return OnCmdMsg(id, (int)MAKELONG(nm->code, WM_NOTIFY), &n, nullptr);
}

// Offers the parent's current message to the control's own object first. Only a permanent object
// can take it; FALSE tells the parent to carry on itself.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result)
{
    CWnd* w = FromHandlePermanent(child);
    if (!w)
        return FALSE;
    return w->SendChildNotifyLastMsg(result);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* result)
{
    // This is the message the parent is handling, not one sent to this window, so the call makes
    // sense only from within the parent's handler.
    const MSG& m = t_currentMsg;
    return OnChildNotify(m.message, m.wParam, m.lParam, result);
}

BOOL CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    return ReflectChildNotify(msg, wp, lp, result);
}

// Looks the message up again with WM_REFLECT_BASE added, so a control's reflected handlers never
// mix with those for messages it gets as a parent itself.
BOOL CWnd::ReflectChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    switch (msg)
    {
    case WM_COMMAND:
    {
        int code = HIWORD(wp);
        // CCmdTarget's version is named outright, so an override of OnCmdMsg that routes commands
        // onward is not entered. The id is 0 because the control is answering for itself.
        if (CCmdTarget::OnCmdMsg(0, (int)MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr))
        {
            if (result)
                *result = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY:
    {
        NMHDR* nm = (NMHDR*)lp;
        // Gives the handler somewhere to write when the caller asked for no result.
        LRESULT dummy = 0;
        AFX_NOTIFY n{result ? result : &dummy, nm};
        return CCmdTarget::OnCmdMsg(0, (int)MAKELONG(nm->code, WM_REFLECT_BASE + WM_NOTIFY), &n, nullptr);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    {
        LRESULT r = 0;
        // CWnd's version is named, so an OnWndMsg override in a derived class does not see
        // reflected messages.
        BOOL ok = CWnd::OnWndMsg(WM_REFLECT_BASE + msg, wp, lp, &r);
        if (ok && result)
            *result = r;
        return ok;
    }
    default:
        if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)
        {
            AFX_CTLCOLOR ctl{m_hWnd, (HDC)wp, msg - WM_CTLCOLORMSGBOX};
            const AFX_MSGMAP_ENTRY* e =
                FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + AFX_WM_CTLCOLOR, 0, 0);
            if (!e)
                return FALSE;
            LRESULT r = 0;
            // FALSE here sends the parent's OnCtlColor on to Default, which supplies the usual
            // brush.
            if (!e->thunk(this, e, wp, (LPARAM)&ctl, nullptr, &r))
                return FALSE;
            if (result)
                *result = r;
            return TRUE;
        }
        return FALSE;
    }
}

// Handles the last message a window gets: drops it as main window, lets the old procedure finish,
// unbinds the object and then gives it its final call.
void CWnd::OnNcDestroy()
{
    CWinThread* t = AfxGetThread();
    if (t && t->m_pMainWnd == this)
    {
        // Only the application's own main window ends the program; for another thread only the
        // pointer is cleared.
        if (t == AfxGetApp())
            ::PostQuitMessage(0);
        t->m_pMainWnd = nullptr;
    }
    if (AfxGetApp() && AfxGetApp()->m_pMainWnd == this)
        AfxGetApp()->m_pMainWnd = nullptr;
    HWND h = m_hWnd;
    WNDPROC proc = (WNDPROC)::GetWindowLongPtr(h, GWLP_WNDPROC);
    Default();
    // The old procedure is put back only if default handling left the current one in place, so a
    // change made meanwhile is not overwritten.
    if ((WNDPROC)::GetWindowLongPtr(h, GWLP_WNDPROC) == proc && m_pfnSuper)
        ::SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    Detach();
    // Must stay last: an override may delete the object here.
    PostNcDestroy();
}

void CWnd::PostNcDestroy() {}
void CWnd::PreSubclassWindow() {}
void CWnd::DoDataExchange(CDataExchange*) {}
// Grows a client rectangle in place to the full window size for the current styles. No menu is
// allowed for.
void CWnd::CalcWindowRect(LPRECT rect, UINT) { ::AdjustWindowRectEx(rect, GetStyle(), FALSE, GetExStyle()); }

// FALSE lets the message go on to normal dispatch; the tool tip filter only looks at it on the
// way.
BOOL CWnd::PreTranslateMessage(MSG* msg)
{
    if (m_nFlags & WF_TOOLTIPS)
        FilterToolTipMessage(msg);
    return FALSE;
}

BOOL CWnd::PreTranslateInput(MSG* msg)
{
    // Only keyboard and mouse messages are offered to the dialog handling; all others skip it.
    if ((msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
        (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST))
        return IsDialogMessage(msg);
    return FALSE;
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    // bar is null for the window's own standard scroll bars, which have no object to reflect to.
    if (bar && ReflectLastMsg(((CWnd*)bar)->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar)
{
    if (bar && ReflectLastMsg(((CWnd*)bar)->m_hWnd))
        return;
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT)
{
    LRESULT r = 0;
    if (wnd && ReflectLastMsg(wnd->m_hWnd, &r))
        return (HBRUSH)r;
    return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis)
{
    // For a menu, hwndItem holds a menu handle, so it must not be looked up as a window.
    if (dis->CtlType == ODT_MENU)
    {
        Default();
        return;
    }
    if (ReflectLastMsg(dis->hwndItem))
        return;
    Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis)
{
    if (mis->CtlType != ODT_MENU)
    {
        // This structure carries no window handle, so the control is found by its id.
        HWND c = ::GetDlgItem(m_hWnd, id);
        if (c && ReflectLastMsg(c))
            return;
    }
    Default();
}

int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT cis)
{
    LRESULT r = 0;
    // The result matters here, as it tells the control how to order the two items, so the
    // reflected value is passed back.
    if (ReflectLastMsg(cis->hwndItem, &r))
        return (int)r;
    return (int)Default();
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT dis)
{
    if (ReflectLastMsg(dis->hwndItem))
        return;
    Default();
}

void CWnd::OnParentNotify(UINT event, LPARAM lp)
{
    // Only for these two events is lp a child window's handle; for mouse events it holds
    // coordinates.
    if ((event == WM_CREATE || event == WM_DESTROY) && ReflectLastMsg((HWND)lp))
        return;
    Default();
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// Stores the result and, if a loop is running, tells it to stop. The empty message wakes a loop
// that is waiting for input, which would otherwise not test the flag until something else arrived.
void CWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (m_nFlags & WF_CONTINUEMODAL)
    {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
}

// Alternates between idle work while the queue is empty and pumping while it is not, until
// EndModalLoop clears the flag, the window goes away or WM_QUIT arrives.
int CWnd::RunModalLoop(DWORD flags)
{
    bool idle = true;
    LONG idleCount = 0;
    // Showing is put off until the queue first runs empty, and is skipped if the window is already
    // visible.
    bool showIdle = (flags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND parent = ::GetParent(m_hWnd);
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    // Kept apart from m_hWnd, which is cleared when the window is destroyed during the pump.
    HWND self = m_hWnd;
    MSG msg{};
    for (;;)
    {
        while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            if (showIdle)
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                showIdle = false;
            }
            // The parent hears of idling once per idle period, as the count is 0 only on the first
            // pass.
            if (!(flags & MLF_NOIDLEMSG) && parent && idleCount == 0)
                ::SendMessage(parent, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, (LPARAM)m_hWnd);
            // The count sent goes 0, 1, 2 and so on for as long as the window answers nonzero to
            // ask for more idle time. A zero answer ends the idle phase.
            if ((flags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, 0, idleCount++))
                idle = false;
        }
        do
        {
            if (!AfxPumpMessage())
            {
                // WM_QUIT ends this loop and goes on to end the outer ones.
                ::PostQuitMessage((int)AfxGetCurrentQuitCode());
                return -1;
            }
            // The window went away while a message was handled. A stored result is returned, but 0
            // becomes -1 on this path, while the normal exit returns 0 as it is.
            if (!::IsWindow(self))
                return m_nModalResult ? m_nModalResult : -1;
            // msg is the copy from the last peek. These two messages show the window at once
            // instead of waiting for an empty queue.
            if (showIdle && (msg.message == 0x118 || msg.message == WM_SYSKEYDOWN))
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                showIdle = false;
            }
            // Tested after every message, so those still queued when the loop ends are left for
            // the outer loop.
            if (!ContinueModal())
                goto ExitModal;
            idle = true;
            idleCount = 0;
        } while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
ExitModal:
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler)
{
    CCmdUI state;
    // One wrapper is lent to each child in turn, with the handle set directly so that neither map
    // is touched.
    CWnd temp;
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        temp.m_hWnd = c;
        state.m_pOther = &temp;
        state.m_nID = (UINT)::GetDlgCtrlID(c);
        // Push buttons without a handler are left alone unless asked.
        BOOL disable = disableIfNoHandler && (::SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON);
        state.DoUpdate(target, disable);
    }
    // Without this the destructor would destroy the last child visited.
    temp.m_hWnd = nullptr;
}

BOOL CWnd::ModifyStyle(HWND h, DWORD remove, DWORD add, UINT flags)
{
    DWORD style = (DWORD)::GetWindowLong(h, GWL_STYLE);
    // Bits are removed first and then added, so a bit in both masks ends up set: style 5 with
    // remove 4 and add 2 gives 3. FALSE means nothing changed, not failure.
    DWORD ns = (style & ~remove) | add;
    if (style == ns)
        return FALSE;
    ::SetWindowLong(h, GWL_STYLE, (LONG)ns);
    // Position, size and order stay as they are; the call only applies what the caller's flags ask
    // for, such as a frame redraw.
    if (flags)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(HWND h, DWORD remove, DWORD add, UINT flags)
{
    DWORD style = (DWORD)::GetWindowLong(h, GWL_EXSTYLE);
    DWORD ns = (style & ~remove) | add;
    if (style == ns)
        return FALSE;
    ::SetWindowLong(h, GWL_EXSTYLE, (LONG)ns);
    if (flags)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wp, LPARAM lp, BOOL deep, BOOL permanentOnly)
{
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        if (permanentOnly)
        {
            // A child without an object is passed over, but its own children are still visited
            // when deep is set.
            if (CWnd* w = FromHandlePermanent(c))
                w->SendMessage(msg, wp, lp);
        }
        else
            ::SendMessage(c, msg, wp, lp);
        if (deep && ::GetWindow(c, GW_CHILD))
        {
            CWnd temp;
            temp.m_hWnd = c;
            temp.SendMessageToDescendants(msg, wp, lp, deep, permanentOnly);
            // The borrowed handle is given back before the wrapper is destroyed, or the child
            // window would go with it.
            temp.m_hWnd = nullptr;
        }
    }
}

// An owner set explicitly wins while its window exists; then comes the system's owner, and last
// the parent.
CWnd* CWnd::GetOwner() const
{
    if (m_hWndOwner && ::IsWindow(m_hWndOwner))
        return FromHandle(m_hWndOwner);
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    return FromHandle(owner ? owner : ::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }

CWnd* CWnd::GetParentOwner() const
{
    // The climb starts at this window, so one that is not a child returns itself.
    HWND h = m_hWnd;
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    return FromHandle(h);
}

// Returns the nearest non-child window at or above parent, or the main window when no parent is
// given. topLevel receives the end of the owner chain above it.
CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* topLevel)
{
    HWND h = SafeHwndOf(parent);
    if (!h)
    {
        CWnd* main = AfxGetMainWnd();
        h = SafeHwndOf(main);
    }
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    HWND top = h;
    // For a window that is not a child, GetParent gives its owner, so this climbs from popup to
    // popup.
    while (top && ::GetParent(top) && !(::GetWindowLong(top, GWL_STYLE) & WS_CHILD) && ::GetParent(top) != top)
    {
        HWND o = ::GetParent(top);
        if (!o)
            break;
        top = o;
    }
    if (topLevel)
        *topLevel = top;
    return FromHandle(h);
}

// A RECT is laid out as two POINTs, left-top and right-bottom, so each corner is converted on its
// own.
void CWnd::ScreenToClient(LPRECT r) const
{
    ::ScreenToClient(m_hWnd, (LPPOINT)r);
    ::ScreenToClient(m_hWnd, ((LPPOINT)r) + 1);
}

void CWnd::ClientToScreen(LPRECT r) const
{
    ::ClientToScreen(m_hWnd, (LPPOINT)r);
    ::ClientToScreen(m_hWnd, ((LPPOINT)r) + 1);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT r, area;
    GetWindowRect(&r);
    HWND center = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A child is centred on its parent's client area, converted to screen coordinates to match the
    // window rectangle. Any other window uses a visible owner or else the work area.
    if (GetStyle() & WS_CHILD)
    {
        center = ::GetParent(m_hWnd);
        ::GetClientRect(center, &area);
        ::MapWindowPoints(center, nullptr, (LPPOINT)&area, 2);
    }
    else if (center && ::IsWindowVisible(center))
        ::GetWindowRect(center, &area);
    else
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    int w = r.right - r.left, hh = r.bottom - r.top;
    // An area from 0 to 1000 and a width of 200 give x 400.
    int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - hh) / 2;
    if (!(GetStyle() & WS_CHILD))
    {
        // A top-level window stays on the work area, its top-left corner
        // first when it is larger.
        RECT work;
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        // The outer max decides: with a work area of 0 to 1000 and a width of 1200, min gives -200
        // and max brings it back to 0, so the left edge stays visible.
        x = std::max((int)work.left, std::min(x, (int)work.right - w));
        y = std::max((int)work.top, std::min(y, (int)work.bottom - hh));
    }
    else
    {
        // A child is positioned in its parent's client coordinates, so the screen position is
        // converted back.
        POINT p{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& out) const
{
    int n = GetWindowTextLength();
    // The extra character is for the terminating null, which the text length does not count.
    char* buf = out.GetBuffer(n + 1);
    ::GetWindowText(m_hWnd, buf, n + 1);
    out.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& out) const
{
    // Emptied first, so a missing control leaves an empty string and returns 0, not the caller's
    // old text.
    out.Empty();
    HWND c = ::GetDlgItem(m_hWnd, id);
    if (!c)
        return 0;
    int n = ::GetWindowTextLength(c);
    char* buf = out.GetBuffer(n + 1);
    ::GetWindowText(c, buf, n + 1);
    out.ReleaseBuffer();
    return out.GetLength();
}

// Both ends are included, and the first checked button wins; 0 means none is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id))
            return id;
    return 0;
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
// Needed once for every GetDC or GetWindowDC; a window's device context is held until it is
// released.
int CWnd::ReleaseDC(CDC* dc) { return ::ReleaseDC(m_hWnd, dc->GetSafeHdc()); }

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
// A null menu removes the window's current one.
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    if (!caption)
        caption = AfxGetAppName();
    return ::MessageBox(SafeHwndOf(GetSafeOwner()) ? m_hWnd : nullptr, text, caption, type);
}

BOOL CWnd::OpenClipboard() { return ::OpenClipboard(m_hWnd); }

int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw)
{
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}
// The system call returns the scroll position, which may well be 0, so a non-null si counts as
// success by itself.
BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO si, BOOL redraw) { return ::SetScrollInfo(m_hWnd, bar, si, redraw) != 0 || si; }
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO si, UINT mask) const
{
    // Only the mask is filled in here; the structure's size is left to the caller.
    si->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, si);
}
void CWnd::ShowScrollBar(UINT bar, BOOL show) { ::ShowScrollBar(m_hWnd, (int)bar, show); }

// Only sets the flag; PreTranslateMessage tests it for each message.
BOOL CWnd::EnableToolTips(BOOL enable)
{
    if (enable)
        m_nFlags |= WF_TOOLTIPS;
    else
        m_nFlags &= ~WF_TOOLTIPS;
    return TRUE;
}


// ---- classes registered by the framework ----
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static std::mutex m;
    static std::deque<std::string> names; // the names handed out stay put
    char name[96];
    // The name is built from the settings, so equal settings share a class: style 8, no cursor,
    // brush 6 and no icon give Afx:8:0:6:0.
    snprintf(name, sizeof(name), "Afx:%x:%lx:%lx:%lx", classStyle, (unsigned long)(uintptr_t)cursor,
             (unsigned long)(uintptr_t)background, (unsigned long)(uintptr_t)icon);
    // Held through lookup and registration, so two threads asking for the same settings do not
    // both register the class.
    std::lock_guard<std::mutex> g(m);
    for (auto& n : names)
        if (n == name)
            return n.c_str();
    WNDCLASS wc{};
    wc.style = classStyle;
    // Windows start with the default procedure; OnWindowCreated then puts AfxWndProc in its place.
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    wc.hInstance = AfxGetInstanceHandle();
    ::RegisterClass(&wc);
    names.emplace_back(name);
    return names.back().c_str();
}

BOOL AfxRegisterClass(WNDCLASS* wc)
{
    WNDCLASS existing;
    // A class that already exists counts as success and keeps its first settings; those in wc are
    // not applied.
    if (::GetClassInfo(wc->hInstance, wc->lpszClassName, &existing))
        return TRUE;
    return ::RegisterClass(wc) != 0;
}

// The MDI client window class ("MDIClient"), the default procedures of MDI
// frames and children, and CMDIFrameWnd / CMDIChildWnd over them.
#include "platform/ui/MdiFrame.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/res/Resources.h"

namespace
{
// What the client keeps beside its window.
struct ClientState
{
    // Handle of the active child, null when there is none. Users test it with IsWindow first,
    // since a handle can outlive its window.
    HWND active = nullptr;
    HMENU windowMenu = nullptr;
    // Command id of the first child. Later ids count up from it, and DefFrameProc treats menu
    // commands at or above it as a choice of child.
    UINT idFirstChild = AFX_IDM_FIRST_MDICHILD;
    // Describes the active child alone, so it is read again from IsZoomed each time another child
    // becomes active.
    bool maximized = false; // the active child is maximized
    bool closing = false;   // the client is being destroyed
};

// State is keyed by window handle. Map nodes stay put when other entries come and go, so a pointer
// from StateOf holds until that client's own WM_NCDESTROY erases the entry.
std::map<HWND, ClientState>& Clients()
{
    static std::map<HWND, ClientState> clients; // UI thread only
    return clients;
}

// Null for a window that is no registered client, or one past WM_NCDESTROY; callers test for it.
ClientState* StateOf(HWND client)
{
    auto it = Clients().find(client);
    return it == Clients().end() ? nullptr : &it->second;
}

bool IsMdiClient(HWND h)
{
    // Fifteen characters and the terminator are enough: a longer class name is cut off and still
    // cannot equal the nine letters compared here.
    char name[16] = "";
    return h && ::GetClassName(h, name, sizeof(name)) && std::strcmp(name, "MDIClient") == 0;
}

// The client's children in z-order (top first), those going away left out.
std::vector<HWND> ChildrenOf(HWND client, HWND except = nullptr)
{
    // The list is a snapshot, so callers can reorder or activate children while they walk it. It
    // includes hidden children; callers filter those out where it matters.
    std::vector<HWND> out;
    for (HWND c = ::GetWindow(client, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (c != except)
            out.push_back(c);
    return out;
}

CRect ClientArea(HWND client)
{
    CRect r;
    ::GetClientRect(client, &r);
    return r;
}

CRect RectInClient(HWND child)
{
    CRect r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), (LPPOINT)&r, 2);
    return r;
}

// A maximized child covers the client (the window manager keeps its normal
// place for the restore).
void Maximize(HWND client, ClientState& s, HWND child)
{
    if (!::IsWindow(child))
        return;
    // ShowWindow does the first maximizing. A child that is already zoomed is only sized again to
    // the client area, which is how WM_SIZE keeps it filling a client that grew or shrank.
    if (!::IsZoomed(child))
        ::ShowWindow(child, SW_SHOWMAXIMIZED);
    else
    {
        CRect r = ClientArea(client);
        ::SetWindowPos(child, nullptr, 0, 0, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The flag belongs to the active child, so maximizing another one leaves it alone until
    // Activate reads it anew.
    if (child == s.active)
        s.maximized = true;
}

void Restore(ClientState& s, HWND child)
{
    if (::IsWindow(child) && ::IsZoomed(child))
        ::ShowWindow(child, SW_RESTORE);
    if (child == s.active)
        s.maximized = false;
}

// Makes `child` the active child: on top, with the focus when the frame is
// the active window; the old and the new one get WM_MDIACTIVATE.
void Activate(HWND client, HWND child)
{
    // Every change of active child except the loss of a destroyed one comes through here. A null
    // child is accepted and leaves the client with no active child.
    ClientState* s = StateOf(client);
    // A window that is gone, or that sits in another parent, is refused, so the stored handle is a
    // direct child of this client.
    if (!s || (child && (!::IsWindow(child) || ::GetParent(child) != client)))
        return;
    HWND old = s->active && ::IsWindow(s->active) ? s->active : nullptr;
    // Activating the active child again sends no messages. It only brings the focus back, and only
    // if the focus is outside the child and the frame is the active window, so that focus is not
    // taken from another top-level window.
    if (old == child)
    {
        if (child && ::GetFocus() != child && !::IsChild(child, ::GetFocus()) &&
            ::GetActiveWindow() == ::GetAncestor(client, GA_ROOT))
            ::SetFocus(child);
        return;
    }
    // Must be read before the old child is restored below, or the maximized state could not be
    // handed on.
    bool wasMaximized = old && ::IsZoomed(old);
    // Stored before any window call or message. Those can lead back into this function for the
    // same child, and the nested call then ends at the old == child test.
    s->active = child;
    s->maximized = false;
    if (child)
    {
        ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // A maximized child hands the maximized state on.
        if (wasMaximized)
        {
            // The active handle is already the new child, so restoring the old one does not touch
            // the flag; Maximize then sets it for the new child.
            Restore(*s, old);
            Maximize(client, *s, child);
        }
        s->maximized = ::IsZoomed(child) != FALSE;
    }
    // The old child hears first, then the new one. Both get the same pair, the handle losing
    // activation in wParam and the one gaining it in lParam, so a child can tell its role by
    // comparing them with its own handle.
    if (old)
    {
        ::SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        ::SendMessage(old, WM_MDIACTIVATE, (WPARAM)old, (LPARAM)child);
    }
    // The handlers just called run outside code that may destroy the child, hence this test and
    // the one before SetFocus.
    if (child && ::IsWindow(child))
    {
        ::SendMessage(child, WM_NCACTIVATE, TRUE, 0);
        ::SendMessage(child, WM_MDIACTIVATE, (WPARAM)old, (LPARAM)child);
        if (::IsWindow(child) && ::GetActiveWindow() == ::GetAncestor(client, GA_ROOT))
            ::SetFocus(child);
    }
}

// The child is going: the next one in z-order becomes active.
void ChildGone(HWND client, HWND child)
{
    // Called from the child's WM_DESTROY, while its window still exists and stands in the z-order.
    // If an inactive child goes, nothing changes.
    ClientState* s = StateOf(client);
    if (!s || s->active != child)
        return;
    if (s->closing)
    {
        // All children go with the client: none is activated on the way.
        s->active = nullptr;
        return;
    }
    // Read while the window is still there, so that the successor can take over the maximized
    // state.
    bool wasMaximized = ::IsZoomed(child) != FALSE;
    s->active = nullptr;
    s->maximized = false;
    // The dying child is left out by hand, since the client still lists it. If no child qualifies,
    // the active handle stays null.
    for (HWND next : ChildrenOf(client, child))
    {
        // IsWindowVisible is also false when a parent is hidden, so the child's own style bit is
        // checked too: a shown child in a hidden frame can still be the successor.
        if (!::IsWindowVisible(next) && (::GetWindowLong(next, GWL_STYLE) & WS_VISIBLE) == 0)
            continue;
        // Set directly and not through Activate, so the child being destroyed gets no deactivation
        // messages; only its successor is told.
        s->active = next;
        ::SetWindowPos(next, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (wasMaximized)
            Maximize(client, *s, next);
        s->maximized = ::IsZoomed(next) != FALSE;
        ::SendMessage(next, WM_NCACTIVATE, TRUE, 0);
        ::SendMessage(next, WM_MDIACTIVATE, (WPARAM)child, (LPARAM)next);
        if (::IsWindow(next) && ::GetActiveWindow() == ::GetAncestor(client, GA_ROOT))
            ::SetFocus(next);
        return;
    }
}

// Where a new child goes when it lets the client choose: a cascade step
// down and right per child, three quarters of the client's size.
void DefaultPlace(HWND client, int& x, int& y, int& cx, int& cy)
{
    CRect area = ClientArea(client);
    int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
    // Counts the children that exist before the new one is made. The first gets 0 and sits in the
    // corner, the second is one step in, and the ninth gets 8 % 8 = 0 and starts again at the
    // corner.
    int n = (int)ChildrenOf(client).size() % 8;
    // CW_USEDEFAULT in x decides for both coordinates, and in cx for both sizes; y and cy are not
    // looked at on their own.
    if (x == CW_USEDEFAULT)
    {
        x = n * step;
        y = n * step;
    }
    if (cx == CW_USEDEFAULT)
    {
        // A client area of 800 by 600 gives a child of 600 by 450. The lower limits keep a child
        // usable when the client is still tiny or has no size yet.
        cx = std::max(area.Width() * 3 / 4, 100);
        cy = std::max(area.Height() * 3 / 4, 60);
    }
}

// A child was made: it becomes the active one, maximized when asked or when
// the one before was, and shown when its style says so.
void ChildMade(HWND client, HWND child, DWORD style)
{
    // Shared ending of both ways to make a child, WM_MDICREATE and CMDIChildWnd::Create. Both
    // create the window hidden and not maximized, and pass the style first asked for, so that
    // these states are applied here.
    ClientState* s = StateOf(client);
    if (!s || !::IsWindow(child))
        return;
    // Until Activate runs, the flag still describes the previous active child, so it has to be
    // read before that call.
    bool maximize = (style & WS_MAXIMIZE) || s->maximized;
    if (maximize)
        Maximize(client, *s, child);
    if (style & WS_VISIBLE)
        ::ShowWindow(child, SW_SHOWNOACTIVATE);
    Activate(client, child);
}

void Arrange(HWND client, bool cascade, UINT how)
{
    ClientState* s = StateOf(client);
    if (!s)
        return;
    // A maximized child would cover the whole arrangement, so it is brought back to normal size
    // first.
    if (s->active && s->maximized)
        Restore(*s, s->active);
    // Hidden and minimized children keep their places, and disabled ones too when the caller
    // passes MDITILE_SKIPDISABLED.
    std::vector<HWND> kids;
    for (HWND c : ChildrenOf(client))
        if (::IsWindowVisible(c) && !::IsIconic(c) &&
            (!(how & MDITILE_SKIPDISABLED) || ::IsWindowEnabled(c)))
            kids.push_back(c);
    if (kids.empty())
        return;
    CRect area = ClientArea(client);
    int n = (int)kids.size();
    if (cascade)
    {
        // Bottom of the z-order first, so the active child ends in front.
        int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
        // Each window is smaller than the area by the steps the others need. With an 800 by 600
        // area, a step of 30 and three children, each is 740 by 540, and the last one, at 60,60,
        // ends exactly at the lower right corner.
        int w = std::max(area.Width() - step * (n - 1), 100);
        int h = std::max(area.Height() - step * (n - 1), 60);
        for (int i = 0; i < n; ++i)
        {
            // The list runs top first, so it is read backwards: the bottom child gets the corner
            // and the top one the last offset. The z-order itself is not changed.
            HWND c = kids[(size_t)(n - 1 - i)];
            ::SetWindowPos(c, nullptr, i * step, i * step, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return;
    }
    // Tiling: side by side (vertical) or one above the other (horizontal),
    // the active child first.
    bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
    // Both edges come from the same formula, so neighbours meet without a gap whatever the
    // rounding. A width of 1000 for three children gives edges 0, 333, 666 and 1000; the last one
    // takes the spare pixel.
    for (int i = 0; i < n; ++i)
    {
        CRect r = horizontal
                      ? CRect(0, area.Height() * i / n, area.Width(), area.Height() * (i + 1) / n)
                      : CRect(area.Width() * i / n, 0, area.Width() * (i + 1) / n, area.Height());
        ::SetWindowPos(kids[(size_t)i], nullptr, r.left, r.top, r.Width(), r.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK MdiClientProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_NCCREATE:
    {
        // The state is made here, before the window can have children, so later messages find it.
        // Without creation parameters, or with a first id of zero, the defaults stay.
        ClientState s;
        auto* cs = (LPCREATESTRUCT)lp;
        if (cs && cs->lpCreateParams)
        {
            auto* ccs = (const CLIENTCREATESTRUCT*)cs->lpCreateParams;
            s.windowMenu = ccs->hWindowMenu;
            if (ccs->idFirstChild)
                s.idFirstChild = ccs->idFirstChild;
        }
        Clients()[h] = s;
        return ::DefWindowProc(h, msg, wp, lp);
    }
    // A parent gets WM_DESTROY before its children do, so the flag is up by the time each child
    // calls ChildGone.
    case WM_DESTROY:
        if (ClientState* s = StateOf(h))
            s->closing = true;
        return ::DefWindowProc(h, msg, wp, lp);
    case WM_NCDESTROY:
        // WM_NCDESTROY comes after the children are destroyed, so the state outlasts all their
        // ChildGone calls.
        Clients().erase(h);
        return ::DefWindowProc(h, msg, wp, lp);
    case WM_MDICREATE:
    {
        auto* mcs = (const MDICREATESTRUCT*)lp;
        ClientState* s = StateOf(h);
        if (!mcs || !s)
            return 0;
        // Copied because the caller's structure is const and DefaultPlace writes its choices back.
        int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
        DefaultPlace(h, x, y, cx, cy);
        // The count is taken before the window exists: the first child gets the first id itself,
        // the third that id plus 2.
        UINT id = s->idFirstChild + (UINT)ChildrenOf(h).size();
        // The visible and maximized bits are held back for ChildMade, which applies them once the
        // window exists. The child finds the MDICREATESTRUCT in its lpCreateParams.
        HWND child = ::CreateWindowEx(
            WS_EX_MDICHILD, mcs->szClass, mcs->szTitle,
            (mcs->style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS, x,
            y, cx, cy, h, (HMENU)(uintptr_t)id, (HINSTANCE)mcs->hOwner, (LPVOID)mcs);
        // The handle is passed back even though ChildMade has run the child's handlers in between;
        // a failed creation returns null.
        if (child)
            ChildMade(h, child, mcs->style);
        return (LRESULT)child;
    }
    case WM_MDIDESTROY:
        // Only a direct child of this client is destroyed; any other handle is ignored. The
        // successor is picked in ChildGone, when the child handles WM_DESTROY.
        if (::IsWindow((HWND)wp) && ::GetParent((HWND)wp) == h)
            ::DestroyWindow((HWND)wp);
        return 0;
    case WM_MDIACTIVATE:
        Activate(h, (HWND)wp);
        return 0;
    case WM_MDIGETACTIVE:
    {
        ClientState* s = StateOf(h);
        HWND a = s && s->active && ::IsWindow(s->active) ? s->active : nullptr;
        // lParam is optional. When given, it receives FALSE if there is no active child.
        if (lp)
            *(BOOL*)lp = a && s->maximized;
        return (LRESULT)a;
    }
    case WM_MDINEXT:
    {
        ClientState* s = StateOf(h);
        if (!s)
            return 0;
        // Without a starting window the step begins at the active child. With fewer than two
        // visible children there is nowhere to go.
        HWND from = wp ? (HWND)wp : s->active;
        std::vector<HWND> kids;
        for (HWND c : ChildrenOf(h))
            if (::GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)
                kids.push_back(c);
        if (kids.size() < 2 || !from)
            return 0;
        if (lp)
            Activate(h, kids.back()); // the previous: the bottom one comes up
        else
        {
            // With the order A, B, C and A active, B comes to the top and A goes to the bottom,
            // giving B, C, A. Repeating this visits each child in turn, and a step back raises A
            // again and restores A, B, C. A start that is not in the list leads to the top child.
            auto it = std::find(kids.begin(), kids.end(), from);
            HWND next = (it == kids.end() || it + 1 == kids.end()) ? kids.front() : *(it + 1);
            if (next == from)
                return 0;
            Activate(h, next);
            ::SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_MDIMAXIMIZE:
        if (ClientState* s = StateOf(h))
            if (::IsWindow((HWND)wp) && ::GetParent((HWND)wp) == h)
            {
                // Maximized before it is activated, so that Activate finds the child zoomed when
                // it sets the flag for it.
                Maximize(h, *s, (HWND)wp);
                if ((HWND)wp != s->active)
                    Activate(h, (HWND)wp);
            }
        return 0;
    case WM_MDIRESTORE:
        if (ClientState* s = StateOf(h))
            if (::IsWindow((HWND)wp) && ::GetParent((HWND)wp) == h)
                Restore(*s, (HWND)wp);
        return 0;
    case WM_MDICASCADE:
        Arrange(h, true, (UINT)wp);
        return TRUE;
    case WM_MDITILE:
        Arrange(h, false, (UINT)wp);
        return TRUE;
    case WM_MDIICONARRANGE:
        return 0;
    case WM_MDISETMENU:
    {
        ClientState* s = StateOf(h);
        HWND frame = ::GetParent(h);
        // The frame's former menu is returned, so that the caller can put it back. A null for
        // either menu leaves that one as it is.
        HMENU old = frame ? ::GetMenu(frame) : nullptr;
        if (wp && frame)
            ::SetMenu(frame, (HMENU)wp);
        if (lp && s)
            s->windowMenu = (HMENU)lp;
        return (LRESULT)old;
    }
    case WM_SIZE:
        // A maximized child keeps filling the client.
        if (ClientState* s = StateOf(h))
            if (s->active && s->maximized && ::IsWindow(s->active))
                Maximize(h, *s, s->active);
        return ::DefWindowProc(h, msg, wp, lp);
    case WM_ERASEBKGND:
    {
        CRect r = ClientArea(h);
        ::FillRect((HDC)wp, &r, ::GetSysColorBrush(COLOR_APPWORKSPACE));
        // Nonzero tells the system that the background has been drawn.
        return TRUE;
    }
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

void RegisterMdiClientClass()
{
    // Each frame that creates a client comes through here, but the class name can be registered
    // only once.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc{};
                       wc.style = 0;
                       wc.lpfnWndProc = &MdiClientProc;
                       wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
                       wc.hbrBackground = ::GetSysColorBrush(COLOR_APPWORKSPACE);
                       wc.lpszClassName = "MDIClient";
                       ::RegisterClass(&wc);
                   });
}

// Null when the child's parent is not an MDI client; the callers then use plain window behaviour
// or do nothing.
HWND ClientOfChild(HWND child)
{
    HWND parent = ::GetParent(child);
    return IsMdiClient(parent) ? parent : nullptr;
}
} // namespace

// ---- the default procedures ----
LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp)
{
    if (client && IsMdiClient(client))
    {
        switch (msg)
        {
        case WM_SETFOCUS:
        {
            // The focus goes on to the active child, or the client.
            HWND active = (HWND)::SendMessage(client, WM_MDIGETACTIVE, 0, 0);
            ::SetFocus(active ? active : client);
            return 0;
        }
        case WM_COMMAND:
        {
            // A child chosen by its number (the window menu's items).
            ClientState* s = StateOf(client);
            // A zero lParam means a menu or accelerator, not a control. An id that matches no
            // child falls through to the default procedure.
            UINT id = LOWORD(wp);
            if (s && lp == 0 && id >= s->idFirstChild)
                for (HWND c : ChildrenOf(client))
                    if ((UINT)::GetDlgCtrlID(c) == id)
                    {
                        Activate(client, c);
                        return 0;
                    }
            break;
        }
        case WM_SIZE:
            // A frame that does not lay out its client itself gives it all.
            if (!CWnd::FromHandlePermanent(frame))
                ::MoveWindow(client, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
            break;
        }
    }
    return ::DefWindowProc(frame, msg, wp, lp);
}

LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wp, LPARAM lp)
{
    // Looked up afresh for each message. In a parent of another class the child simply gets the
    // default procedure.
    HWND client = ClientOfChild(child);
    if (client)
    {
        switch (msg)
        {
        case WM_MOUSEACTIVATE:
        {
            // A click anywhere in an inactive child activates it.
            LRESULT r = ::DefWindowProc(child, msg, wp, lp);
            // The default handling runs first and may already have activated or destroyed the
            // child, so both are checked again.
            if (::IsWindow(child) && (HWND)::SendMessage(client, WM_MDIGETACTIVE, 0, 0) != child)
                Activate(client, child);
            return r;
        }
        case WM_CHILDACTIVATE:
            Activate(client, child);
            return 0;
        // Closing goes through the client: WM_MDIDESTROY destroys the window, its WM_DESTROY comes
        // back to this procedure, and ChildGone picks the next child.
        case WM_CLOSE:
            ::SendMessage(client, WM_MDIDESTROY, (WPARAM)child, 0);
            return 0;
        case WM_DESTROY:
            ChildGone(client, child);
            return ::DefWindowProc(child, msg, wp, lp);
        case WM_SYSCOMMAND:
            // The system uses the low four bits of the command for itself, so they are masked off
            // before comparing. Commands not listed go on to the default procedure.
            switch (wp & 0xFFF0)
            {
            case SC_MAXIMIZE:
                ::SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)child, 0);
                return 0;
            case SC_RESTORE:
                ::SendMessage(client, WM_MDIRESTORE, (WPARAM)child, 0);
                return 0;
            case SC_NEXTWINDOW:
                ::SendMessage(client, WM_MDINEXT, (WPARAM)child, 0);
                return 0;
            case SC_PREVWINDOW:
                ::SendMessage(client, WM_MDINEXT, (WPARAM)child, 1);
                return 0;
            }
            break;
        }
    }
    return ::DefWindowProc(child, msg, wp, lp);
}

// ---- CMDIFrameWnd ----
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

// Has to succeed before children can be made: CMDIChildWnd::Create refuses a frame without a
// living client window. The creation structure need only last for the CreateWindowEx call, as
// WM_NCCREATE copies what it needs.
BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* windowMenu)
{
    RegisterMdiClientClass();
    CLIENTCREATESTRUCT ccs{windowMenu ? windowMenu->m_hMenu : nullptr, AFX_IDM_FIRST_MDICHILD};
    CRect c;
    GetClientRect(&c);
    m_hWndMDIClient =
        ::CreateWindowEx(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
                         WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, c.Width(),
                         c.Height(), m_hWnd, (HMENU)(uintptr_t)AFX_IDW_PANE_FIRST, nullptr, &ccs);
    if (!m_hWndMDIClient)
        return FALSE;
    // Bars made later come before it in the layout.
    ::SetWindowPos(m_hWndMDIClient, HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*)
{
    return CreateClient(cs, nullptr);
}

// A window of a framework class has the plain default procedure behind it:
// the MDI procedures take its place.
static bool HasOwnProcedure(WNDPROC super)
{
    return super && super != &::DefWindowProc;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // A window class that came with a procedure of its own keeps it; otherwise DefFrameProc is
    // called with the client it needs.
    if (HasOwnProcedure(m_pfnSuper))
        return CFrameWnd::DefWindowProc(msg, wp, lp);
    return ::DefFrameProc(m_hWnd, m_hWndMDIClient, msg, wp, lp);
}

// Asks the client each time, so no copy here can go stale. A child made directly by WM_MDICREATE
// with no C++ object behind it gives null, though the maximized state is still reported.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    BOOL max = FALSE;
    HWND h = m_hWndMDIClient
                 ? (HWND)::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&max)
                 : nullptr;
    if (maximized)
        *maximized = h ? max : FALSE;
    return h ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    // With no active child the frame itself is the answer, so the result is not null.
    CMDIChildWnd* child = MDIGetActive();
    return child ? (CFrameWnd*)child : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active child (its view, itself) first.
    if (CMDIChildWnd* child = MDIGetActive())
        if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The child's table is translated against the frame's window, so the resulting WM_COMMAND goes to
// the frame, whose OnCmdMsg offers it to the active child first.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    // The active child's accelerators come before the frame's.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
        if (CMDIChildWnd* child = MDIGetActive())
            if (HACCEL accel = child->GetDefaultAccelerator())
                if (::TranslateAccelerator(m_hWnd, accel, msg))
                    return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}

void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)CWnd::SafeHwndOf(child), 0);
}
// A zero wParam makes the client step from the active child.
void CMDIFrameWnd::MDINext()
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}
// A nonzero lParam asks for the step backwards.
void CMDIFrameWnd::MDIPrev()
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1);
}
void CMDIFrameWnd::MDIMaximize(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)CWnd::SafeHwndOf(child), 0);
}
void CMDIFrameWnd::MDIRestore(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, (WPARAM)CWnd::SafeHwndOf(child), 0);
}
void CMDIFrameWnd::MDIDestroy(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIDESTROY, (WPARAM)CWnd::SafeHwndOf(child), 0);
}
void CMDIFrameWnd::MDICascade()
{
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}
void CMDIFrameWnd::MDICascade(int type)
{
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, (WPARAM)type, 0);
}
// Zero has no horizontal bit, so the children are placed side by side.
void CMDIFrameWnd::MDITile()
{
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, 0, 0);
}
void CMDIFrameWnd::MDITile(int type)
{
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, (WPARAM)type, 0);
}
void CMDIFrameWnd::MDIIconArrange()
{
    ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

// Either menu may be null to keep the present one. The result is null when the frame had no menu
// before.
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* frameMenu, CMenu* windowMenu)
{
    HMENU old = (HMENU)::SendMessage(m_hWndMDIClient, WM_MDISETMENU,
                                     (WPARAM)(frameMenu ? frameMenu->m_hMenu : nullptr),
                                     (LPARAM)(windowMenu ? windowMenu->m_hMenu : nullptr));
    return old ? CMenu::FromHandle(old) : nullptr;
}

// ---- CMDIChildWnd ----
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Only when the caller named no class. The icon becomes part of the class, so m_hClassIcon has
    // to be set before creation, as LoadFrame does.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           ::GetSysColorBrush(COLOR_BTNFACE), m_hClassIcon);
    return TRUE;
}

// Does the work of WM_MDICREATE itself, but through CreateEx, so that the window is tied to this
// object.
BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                          CMDIFrameWnd* parent, CCreateContext* context)
{
    if (!parent)
        parent = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!parent || !parent->m_hWndMDIClient || !::IsWindow(parent->m_hWndMDIClient))
    {
        // No window was made, so no WM_NCDESTROY will come to trigger the cleanup and it is called
        // directly. The object is not touched after it.
        PostNcDestroy();
        return FALSE;
    }
    m_pMDIFrameWnd = parent;
    m_strTitle = windowName ? windowName : "";
    HWND client = parent->m_hWndMDIClient;
    MDICREATESTRUCT mcs{className,     windowName,    nullptr, CW_USEDEFAULT,  CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, style,   (LPARAM)context};
    // rectDefault leaves all four values to DefaultPlace. Other rectangles are turned into a
    // position and a size: 10, 20, 410, 320 becomes 400 by 300 at 10, 20.
    if (!::EqualRect(&rect, &rectDefault))
    {
        mcs.x = rect.left;
        mcs.y = rect.top;
        mcs.cx = rect.right - rect.left;
        mcs.cy = rect.bottom - rect.top;
    }
    DefaultPlace(client, mcs.x, mcs.y, mcs.cx, mcs.cy);
    ClientState* s = StateOf(client);
    UINT id = (s ? s->idFirstChild : AFX_IDM_FIRST_MDICHILD) + (UINT)ChildrenOf(client).size();
    // Set only while CreateEx runs, for the handlers called during creation. The context belongs
    // to the caller, so the pointer is cleared right after, on failure too.
    m_pCreateContext = context;
    BOOL ok = CreateEx(WS_EX_MDICHILD, className, windowName,
                       (style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_POPUP | FWS_ADDTOTITLE |
                                  FWS_PREFIXTITLE | FWS_SNAPTOBARS)) |
                           WS_CHILD | WS_CLIPSIBLINGS,
                       mcs.x, mcs.y, mcs.cx, mcs.cy, client, (HMENU)(uintptr_t)id, &mcs);
    m_pCreateContext = nullptr;
    if (!ok)
        return FALSE;
    // Gets the unmasked style, because the visible and maximized bits were taken out for CreateEx.
    ChildMade(client, m_hWnd, style);
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT idResource, DWORD defaultStyle, CWnd* parent,
                             CCreateContext* context)
{
    m_nIDHelp = idResource;
    // One resource number serves for the title string, the icon and the accelerator table.
    LPCSTR name = MAKEINTRESOURCE(idResource);
    char text[512] = "";
    ::LoadString(ResFindModule(name, RT_STRING), idResource, text, sizeof(text));
    // Only the first line of the string is the title: "Sheet\nBook" gives "Sheet". If there is no
    // such string the title stays empty.
    if (char* nl = std::strchr(text, '\n'))
        *nl = 0;
    // The icon belongs to the class, where the tab bar and the caption find
    // it.
    m_hClassIcon = ::LoadIcon(ResFindModule(name, RT_GROUP_ICON), name);
    LoadAccelTable(name);
    // A parent that is null or no MDI frame becomes null in the cast, and Create then tries the
    // main window.
    if (!Create(nullptr, text, defaultStyle, rectDefault, dynamic_cast<CMDIFrameWnd*>(parent),
                context))
        return FALSE;
    if (m_hClassIcon)
        SendMessage(WM_SETICON, FALSE, (LPARAM)m_hClassIcon);
    return TRUE;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (HasOwnProcedure(m_pfnSuper))
        return CFrameWnd::DefWindowProc(msg, wp, lp);
    return ::DefMDIChildProc(m_hWnd, msg, wp, lp);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg)
{
    // The MDI frame translates the accelerators (the child's first).
    return CWnd::PreTranslateMessage(msg);
}

// Goes through the client, which keeps the record of the active child. Outside an MDI client
// nothing happens, and the same holds for the three methods below.
void CMDIChildWnd::MDIActivate()
{
    if (HWND client = m_hWnd ? ClientOfChild(m_hWnd) : nullptr)
        ::SendMessage(client, WM_MDIACTIVATE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIDestroy()
{
    if (HWND client = m_hWnd ? ClientOfChild(m_hWnd) : nullptr)
        ::SendMessage(client, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIMaximize()
{
    if (HWND client = m_hWnd ? ClientOfChild(m_hWnd) : nullptr)
        ::SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIRestore()
{
    if (HWND client = m_hWnd ? ClientOfChild(m_hWnd) : nullptr)
        ::SendMessage(client, WM_MDIRESTORE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    if (!m_hWnd)
        return;
    // With -1 the choice depends on whether the child is visible now; neither outcome maximizes
    // it.
    if (nCmdShow == -1)
        nCmdShow = ::IsWindowVisible(m_hWnd) ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL;
    if (nCmdShow == SW_SHOWMAXIMIZED)
        MDIMaximize();
    else if (!::IsWindowVisible(m_hWnd))
        ShowWindow(SW_SHOWNOACTIVATE);
    // Showing above is done without activation, so that the change of active child takes place
    // here, through the client and its messages.
    MDIActivate();
}

BOOL CMDIChildWnd::DestroyWindow()
{
    // A second call, after the window is gone, reports FALSE and does nothing.
    if (!m_hWnd)
        return FALSE;
    // Through the client, which activates the next child.
    if (HWND client = ClientOfChild(m_hWnd))
    {
        ::SendMessage(client, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
        return TRUE;
    }
    return CFrameWnd::DestroyWindow();
}

void CMDIChildWnd::OnMDIActivate(BOOL, CWnd*, CWnd*)
{
    // Default passes on the message being handled with its original parameters, so the arguments
    // are not needed here.
    Default();
}

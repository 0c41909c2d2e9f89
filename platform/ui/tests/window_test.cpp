// The window manager: handles, message order of creation and destruction,
// subclassing, the tree, geometry, focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// Where LogProc writes. It is null while no Log object is alive, and then messages go unrecorded.
std::vector<std::string>* g_log = nullptr;

// The short name of a message whose order the tests check, or null for others. LogProc skips the
// unnamed ones, which keeps painting and text queries out of the exact lists; adding a case here
// can change what several tests expect.
const char* Name(UINT m)
{
    switch (m)
    {
    case WM_GETMINMAXINFO:
        return "GETMINMAXINFO";
    case WM_NCCREATE:
        return "NCCREATE";
    case WM_NCCALCSIZE:
        return "NCCALCSIZE";
    case WM_CREATE:
        return "CREATE";
    case WM_SIZE:
        return "SIZE";
    case WM_MOVE:
        return "MOVE";
    case WM_SHOWWINDOW:
        return "SHOWWINDOW";
    case WM_WINDOWPOSCHANGING:
        return "POSCHANGING";
    case WM_WINDOWPOSCHANGED:
        return "POSCHANGED";
    case WM_DESTROY:
        return "DESTROY";
    case WM_NCDESTROY:
        return "NCDESTROY";
    case WM_PARENTNOTIFY:
        return "PARENTNOTIFY";
    case WM_SETFOCUS:
        return "SETFOCUS";
    case WM_KILLFOCUS:
        return "KILLFOCUS";
    case WM_ACTIVATE:
        return "ACTIVATE";
    case WM_NCACTIVATE:
        return "NCACTIVATE";
    case WM_ACTIVATEAPP:
        return "ACTIVATEAPP";
    }
    return nullptr;
}

// Records "title:MESSAGE" and then lets DefWindowProc do the normal work. The title is what tells
// windows apart in the log, so each window of a test needs its own. It has to be readable from the
// very first message, as "top:GETMINMAXINFO" is expected ahead of NCCREATE.
LRESULT CALLBACK LogProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (g_log)
        if (const char* n = Name(m))
        {
            char tag[64];
            GetWindowText(h, tag, sizeof(tag));
            g_log->push_back(std::string(tag) + ":" + n);
        }
    return DefWindowProc(h, m, wp, lp);
}

// Registers the class once per process, since several tests call this and a class name cannot be
// registered twice. The assertion only leaves this function; the calling test goes on.
void RegisterLog()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASS wc{};
    wc.lpfnWndProc = &LogProc;
    wc.lpszClassName = "TestLog";
    // Win32 takes a system colour index plus one in place of a brush, so that index 0 is not
    // mistaken for no brush.
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    ASSERT_NE(RegisterClass(&wc), 0);
}

// Collects messages for as long as it lives. Create it after any window whose creation messages
// are not wanted. Only one may be alive at a time, because the destructor sets g_log to null and
// does not restore an earlier one.
struct Log
{
    std::vector<std::string> v;
    Log() { g_log = &v; }
    ~Log() { g_log = nullptr; }
};
} // namespace

TEST(Window, CreationAndDestructionOrder)
{
    RegisterLog();
    Log log;
    HWND top = CreateWindowEx(0, "TestLog", "top", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(top));
    // For a child window the menu argument carries the control id, here 7.
    HWND child = CreateWindowEx(0, "TestLog", "kid", WS_CHILD | WS_VISIBLE, 1, 2, 30, 20, top, (HMENU)7, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(child));
    // Only the top-level window is asked for its size limits. The parent is notified once the
    // child has been created, and the show and position messages come last and only for the child,
    // because top is made without WS_VISIBLE.
    std::vector<std::string> expect = {"top:GETMINMAXINFO", "top:NCCREATE",     "top:NCCALCSIZE",  "top:CREATE",
                                       "top:SIZE",          "top:MOVE",         "kid:NCCREATE",    "kid:NCCALCSIZE",
                                       "kid:CREATE",        "kid:SIZE",         "kid:MOVE",        "top:PARENTNOTIFY",
                                       "kid:SHOWWINDOW",    "kid:POSCHANGING", "kid:POSCHANGED"};
    EXPECT_EQ(log.v, expect);
    log.v.clear();
    HWND grand = CreateWindowEx(0, "TestLog", "grand", WS_CHILD, 0, 0, 5, 5, child, (HMENU)8, nullptr, nullptr);
    // Drops what creating the grandchild logged, so that only destruction is compared below.
    log.v.clear();
    DestroyWindow(top);
    // WM_DESTROY parent first, WM_NCDESTROY children first.
    std::vector<std::string> expectDestroy = {"top:DESTROY", "kid:DESTROY", "grand:DESTROY",
                                              "grand:NCDESTROY", "kid:NCDESTROY", "top:NCDESTROY"};
    EXPECT_EQ(log.v, expectDestroy);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grand));
    // A stale handle is refused, never followed.
    EXPECT_EQ(SendMessage(child, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(SetWindowText(child, "x"));
    EXPECT_EQ(GetParent(child), nullptr);
    // And a new window never gets an old handle.
    HWND again = CreateWindowEx(0, "TestLog", "again", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(again, top);
    EXPECT_NE(again, child);
    DestroyWindow(again);
}

TEST(Window, CreateFailsWhenNcCreateOrCreateRefuses)
{
    // Static, so the lambda can read it without a capture; a lambda with captures would not
    // convert to a window procedure.
    static int refuseAt = 0;
    WNDCLASS wc{};
    // The two messages refuse differently: WM_NCCREATE by returning FALSE, WM_CREATE by returning
    // -1. Either way CreateWindowEx must give null.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_NCCREATE && refuseAt == 1)
            return FALSE;
        if (m == WM_CREATE && refuseAt == 2)
            return -1;
        return DefWindowProc(h, m, wp, lp);
    };
    wc.lpszClassName = "Refuser";
    RegisterClass(&wc);
    for (int at : {1, 2})
    {
        refuseAt = at;
        EXPECT_EQ(CreateWindowEx(0, "Refuser", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr)
            << at;
    }
    // A class name that was never registered fails the same way.
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

namespace
{
// The procedure SubProc replaced, as returned by SetWindowLongPtr. SubProc passes all its messages
// on to it, so it has to be set before the window receives any.
WNDPROC g_oldProc = nullptr;
std::vector<UINT> g_seen;
LRESULT CALLBACK SubProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SETTEXT)
    {
        g_seen.push_back(m);
        // Upper-case the text on its way to the control's own procedure.
        std::string t = (const char*)lp;
        // The cast matters for bytes above 127, which may be negative as char and are not valid
        // input for toupper.
        for (auto& c : t)
            c = (char)toupper((unsigned char)c);
        // The control gets a pointer to the local string, which is valid only until this call
        // returns.
        return CallWindowProc(g_oldProc, h, m, wp, (LPARAM)t.c_str());
    }
    return CallWindowProc(g_oldProc, h, m, wp, lp);
}
} // namespace

TEST(Window, SubclassingByProcedureSeesMessagesFirst)
{
    HWND top = CreateWindowEx(0, "#32770", "dlg", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowEx(0, "Edit", "abc", WS_CHILD, 0, 0, 50, 20, top, (HMENU)5, nullptr, nullptr);
    // Setting GWLP_WNDPROC returns the former procedure, which is needed to forward messages.
    g_oldProc = (WNDPROC)SetWindowLongPtr(edit, GWLP_WNDPROC, (LONG_PTR)&SubProc);
    ASSERT_NE(g_oldProc, nullptr);
    EXPECT_EQ((WNDPROC)GetWindowLongPtr(edit, GWLP_WNDPROC), &SubProc);
    SetWindowText(edit, "hello");
    char buf[32];
    GetWindowText(edit, buf, sizeof(buf));
    // The upper-case text shows that the replacement ran before the control stored anything.
    EXPECT_STREQ(buf, "HELLO");
    EXPECT_EQ(g_seen.size(), 1u);
    DestroyWindow(top);
}

namespace
{
// A framework control whose handler passes the message on with Default().
class CUpperEdit : public CEdit
{
public:
    int setTextSeen = 0;

protected:
    // Counts the call and leaves lp alone, because Default() sends on the message being handled
    // with its original parameters.
    afx_msg LRESULT OnSetText(WPARAM, LPARAM lp)
    {
        ++setTextSeen;
        (void)lp;
        return Default(); // reaches the edit control's own procedure
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CUpperEdit, CEdit)
ON_WM_SETTEXT()
END_MESSAGE_MAP()
} // namespace

TEST(Window, FrameworkSubclassDefaultReachesControl)
{
    HWND top = CreateWindowEx(0, "#32770", "dlg", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 50, 20, top, (HMENU)5, nullptr, nullptr);
    CUpperEdit e;
    // Attaches the object to a window that already exists, so from here its messages go through
    // the message map of CUpperEdit first.
    ASSERT_TRUE(e.SubclassWindow(edit));
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), &e);
    e.SetWindowText("text");
    EXPECT_EQ(e.setTextSeen, 1);
    CString s;
    e.GetWindowText(s);
    EXPECT_EQ(s, "text");
    EXPECT_EQ(e.GetWindowTextLength(), 4);
    DestroyWindow(top);
    // Destroying the parent destroys the edit too, and the object lets go of its handle. Its
    // destructor then has no window left to destroy.
    EXPECT_EQ(e.m_hWnd, nullptr);
}

TEST(Window, TreeAndStyles)
{
    HWND top = CreateWindowEx(0, "#32770", "dlg", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND a = CreateWindowEx(0, "Button", "a", WS_CHILD, 0, 0, 10, 10, top, (HMENU)1, nullptr, nullptr);
    HWND b = CreateWindowEx(0, "Button", "b", WS_CHILD, 0, 0, 10, 10, top, (HMENU)2, nullptr, nullptr);
    HWND c = CreateWindowEx(0, "Static", "c", WS_CHILD, 0, 0, 10, 10, b, (HMENU)3, nullptr, nullptr);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a); // creation order is the tab order
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetDlgItem(top, 2), b);
    EXPECT_EQ(GetDlgItem(top, 3), nullptr); // only direct children
    EXPECT_EQ(GetDlgCtrlID(c), 3);
    // IsChild looks at any depth, unlike GetDlgItem above: c lies in b, which lies in top.
    EXPECT_TRUE(IsChild(top, c));
    EXPECT_FALSE(IsChild(a, c));
    EXPECT_EQ(GetParent(c), b);
    EXPECT_EQ(GetAncestor(c, GA_ROOT), top);
    std::vector<HWND> all;
    // Walks all descendants, so c is listed although its parent is b. The callback cannot capture,
    // so the vector travels through the LPARAM; returning TRUE keeps the walk going.
    EnumChildWindows(
        top,
        [](HWND h, LPARAM p) -> BOOL {
            ((std::vector<HWND>*)p)->push_back(h);
            return TRUE;
        },
        (LPARAM)&all);
    EXPECT_EQ(all, (std::vector<HWND>{a, b, c}));
    // Raising b makes it the first child, ahead of a. The two flags make the zero position and
    // size ignored.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    char cls[32];
    GetClassName(a, cls, sizeof(cls));
    EXPECT_STREQ(cls, "Button");
    CWnd::ModifyStyle(a, 0, WS_TABSTOP, 0);
    EXPECT_TRUE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
    SetWindowLongPtr(a, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 1234);
    DestroyWindow(top);
}

// What a window keeps beside its record (scroll bars, system menu, region)
// goes when the window does, children included: memory does not grow with
// every window made and destroyed.
TEST(Window, SideTablesFreedOnDestroy)
{
    // Counts from before the loop, so windows left over from elsewhere in the process do not
    // disturb the comparison.
    const size_t bars0 = uitest::ScrollStateCount(), menus0 = uitest::SystemMenuCount();
    std::vector<HMENU> menus;
    std::vector<HRGN> regions;
    for (int i = 0; i < 50; ++i)
    {
        HWND top = CreateWindowEx(0, "#32770", "t", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
        HWND kid = CreateWindowEx(0, "#32770", "k", WS_CHILD | WS_VSCROLL, 0, 0, 50, 50, top, (HMENU)1, nullptr,
                                  nullptr);
        ASSERT_TRUE(top && kid);
        // Range 0 to 200, page 20, position 30. The highest position such a bar can hold is 200 -
        // 20 + 1 = 181, so 30 is kept as given.
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 200, 20, 30, 0};
        SetScrollInfo(top, SB_VERT, &si, FALSE);
        SetScrollInfo(kid, SB_VERT, &si, FALSE);
        SetScrollPos(top, SB_HORZ, 5, FALSE);
        // FALSE asks for the window's own copy of the system menu. The handle is kept to check
        // later that it died with the window.
        menus.push_back(GetSystemMenu(top, FALSE));
        HRGN first = CreateRectRgn(0, 0, 80, 80), second = CreateRectRgn(0, 0, 90, 90);
        // A region passed to SetWindowRgn belongs to the window from then on, so the test never
        // deletes either one itself.
        SetWindowRgn(top, first, FALSE);
        SetWindowRgn(top, second, FALSE);
        EXPECT_EQ(GetObjectType(first), 0u); // the replaced region is deleted
        regions.push_back(second);
        // Scroll state is counted per window, not per bar: top uses both of its bars, yet top and
        // kid together add 2.
        EXPECT_EQ(uitest::ScrollStateCount(), bars0 + 2);
        EXPECT_EQ(GetScrollPos(kid, SB_VERT), 30);
        DestroyWindow(top);
        // Destroying top alone must bring both counts back, as kid goes with it.
        EXPECT_EQ(uitest::ScrollStateCount(), bars0) << i;
        EXPECT_EQ(uitest::SystemMenuCount(), menus0) << i;
        // Handles are never reused, but reading a destroyed window's bar answers nothing stale.
        EXPECT_EQ(GetScrollPos(kid, SB_VERT), 0);
    }
    for (HMENU m : menus)
        EXPECT_FALSE(IsMenu(m));
    for (HRGN r : regions)
        EXPECT_EQ(GetObjectType(r), 0u);

    // Reading the bars of a window that never set them adds nothing.
    HWND plain = CreateWindowEx(0, "#32770", "p", WS_POPUP | WS_VSCROLL, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    // A bar never set answers with the default range of 0 to 100, and asking must not create a
    // state entry, as the count below confirms.
    EXPECT_TRUE(GetScrollInfo(plain, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 100);
    EXPECT_EQ(GetScrollPos(plain, SB_HORZ), 0);
    EXPECT_EQ(uitest::ScrollStateCount(), bars0);
    DestroyWindow(plain);
}

TEST(Window, GeometryAndMapping)
{
    HWND top = CreateWindowEx(0, "#32770", "dlg", WS_POPUP | WS_CAPTION | WS_BORDER, 100, 50, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    RECT wr, cr;
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.right, 400);
    GetClientRect(top, &cr);
    EXPECT_EQ(cr.left, 0);
    EXPECT_LT(cr.bottom, 200); // the caption takes its share
    HWND kid = CreateWindowEx(0, "Static", "", WS_CHILD, 10, 20, 30, 40, top, (HMENU)1, nullptr, nullptr);
    POINT p{0, 0};
    // The child's origin must meet the point (10, 20) of the parent's client area. Comparing both
    // on the screen avoids having to know the caption's height.
    ClientToScreen(kid, &p);
    POINT q{10, 20};
    ClientToScreen(top, &q);
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    POINT m{5, 5};
    MapWindowPoints(kid, top, &m, 1);
    // The child sits at (10, 20), so (5, 5) in it is (15, 25) in the parent.
    EXPECT_EQ(m.x, 15);
    EXPECT_EQ(m.y, 25);
    MoveWindow(kid, -5, -6, 20, 10, TRUE);
    GetWindowRect(kid, &wr);
    // The cast converts only the first point of the rectangle. Right and bottom stay in screen
    // coordinates and are not used.
    ScreenToClient(top, (LPPOINT)&wr);
    EXPECT_EQ(wr.left, -5);
    EXPECT_EQ(wr.top, -6);
    WINDOWPLACEMENT wp{};
    // The caller has to fill in the length before the call.
    wp.length = sizeof(wp);
    EXPECT_TRUE(GetWindowPlacement(top, &wp));
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    DestroyWindow(top);
}

TEST(Window, SizeMessagesFollowSetWindowPos)
{
    RegisterLog();
    HWND top = CreateWindowEx(0, "TestLog", "w", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // Made after the window, so its creation is not recorded.
    Log log;
    // The cases build on each other, so their order matters. The first shrinks the window to 50 by
    // 60, and only this change of size brings GETMINMAXINFO, NCCALCSIZE and SIZE. The second moves
    // it to (5, 6) and gets MOVE. The third asks for the position and size it already has, so just
    // the POSCHANGING and POSCHANGED pair is left.
    struct Case
    {
        int x, y, cx, cy;
        UINT flags;
        std::vector<std::string> expect;
    } cases[] = {
        {0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER, {"w:GETMINMAXINFO", "w:POSCHANGING", "w:NCCALCSIZE", "w:POSCHANGED", "w:SIZE"}},
        {5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {"w:POSCHANGING", "w:POSCHANGED", "w:MOVE"}},
        {5, 6, 50, 60, SWP_NOZORDER, {"w:POSCHANGING", "w:POSCHANGED"}},
    };
    for (auto& c : cases)
    {
        log.v.clear();
        // SWP_NOACTIVATE keeps activation messages out of the lists.
        SetWindowPos(top, nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOACTIVATE);
        EXPECT_EQ(log.v, c.expect);
    }
    DestroyWindow(top);
}

TEST(Window, FocusMessages)
{
    RegisterLog();
    HWND top = CreateWindowEx(0, "TestLog", "top", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND a = CreateWindowEx(0, "TestLog", "a", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, (HMENU)1, nullptr, nullptr);
    HWND b = CreateWindowEx(0, "TestLog", "b", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, (HMENU)2, nullptr, nullptr);
    // The focus is placed before logging starts, so the log holds only the change from a to b.
    SetFocus(a);
    Log log;
    // SetFocus returns the window that had the focus. The loser is told first, then the winner.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(log.v, (std::vector<std::string>{"a:KILLFOCUS", "b:SETFOCUS"}));
    log.v.clear();
    // Destroying the focused window hands the focus to its parent.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), top);
    DestroyWindow(top);
    // With the last window of the test gone, nobody holds the focus.
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST(Window, TextsAndProperties)
{
    HWND top = CreateWindowEx(0, "#32770", "标题", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    char buf[4];
    // The title is two characters of two bytes each. A buffer of 4 has room for 3 bytes and the
    // terminator, so the count is 3, while the full length below is 4.
    EXPECT_EQ(GetWindowText(top, buf, sizeof(buf)), 3); // the buffer bounds the copy
    EXPECT_EQ(GetWindowTextLength(top), 4);
    SetProp(top, "Key", (HANDLE)0x55);
    // Property names ignore case: what was set as "Key" is found as "KEY" and removed as "key".
    // RemoveProp returns the value it took away.
    EXPECT_EQ(GetProp(top, "KEY"), (HANDLE)0x55);
    EXPECT_EQ(RemoveProp(top, "key"), (HANDLE)0x55);
    EXPECT_EQ(GetProp(top, "Key"), nullptr);
    DestroyWindow(top);
}

// The desktop given as the parent of a pop-up (the notifier's way) makes an
// unowned top-level window, by the window manager and by the framework.
TEST(Window, DesktopAsParentMakesAnUnownedTopLevelWindow)
{
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, "#32770", "pop", WS_POPUP, 5, 6, 50, 40, GetDesktopWindow(), nullptr,
                            nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindow(h, GW_OWNER), nullptr);
    EXPECT_EQ(GetParent(h), nullptr);
    // GetParent gives null for an unowned pop-up, whereas GA_PARENT reports the desktop as its
    // real parent.
    EXPECT_EQ(GetAncestor(h, GA_PARENT), GetDesktopWindow());
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 5);
    // The bottom edge is top plus height: 6 + 40.
    EXPECT_EQ(r.bottom, 46);
    DestroyWindow(h);

    CWnd wnd;
    // The same through the framework, with the desktop's handle passed as the parent.
    ASSERT_TRUE(wnd.CreateEx(0, "#32770", "", WS_POPUP, 0, 0, 10, 10, CWnd::GetDesktopWindow()->GetSafeHwnd(),
                             nullptr));
    EXPECT_EQ(::GetWindow(wnd.m_hWnd, GW_OWNER), nullptr);
    wnd.DestroyWindow();

    // A child cannot hang below the desktop, which is no window of ours.
    EXPECT_EQ(CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 1, 1, GetDesktopWindow(), nullptr, nullptr, nullptr),
              nullptr);
}

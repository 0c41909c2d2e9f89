// The tool-tip control and CToolTipCtrl, and the framework's tool tips for
// windows that EnableToolTips (OnToolHitTest, TTN_NEEDTEXT to the owner).
#include "platform/ui/ToolTip.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/UiInternal.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/res/Resources.h"

namespace
{
// Implements the tool-tip window class and the two ways the framework feeds it. A tip window keeps
// its tools in a TipState found by its handle; relayed mouse moves choose the pending tool, a
// timer runs the delay, and Show fetches the text, sizes the window and notifies the tool's
// window. CToolTipCtrl turns its calls into TTM_ messages. CWnd::FilterToolTipMessage instead
// keeps one tip window per thread and swaps its tool as the cursor moves from one hit to the next.
// Tools are identified by the pair of window and id, so adding, updating and deleting must build
// the same pair.
struct Tool
{
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    bool callback = false;
    std::string text;
    LPARAM lParam = 0;
};
// What one tip window remembers between messages. pending and shown are indexes into tools, or -1
// for none, so removing a tool must also correct both. They are separate because a tool can be
// under the cursor while its tip is still waiting, has been popped or has no text.
struct TipState
{
    std::vector<Tool> tools;
    bool active = true;
    // Zero or less means no wrapping: the text is measured and drawn as a single line.
    int maxWidth = -1;
    std::string title;
    UINT titleIcon = 0;
    UINT initialDelay = 500;
    int pending = -1; // the tool under the cursor
    int shown = -1;
    // The text as fetched when the tip came up. Painting uses this copy, so a repaint does not ask
    // the owner again.
    std::string shownText;
    // Screen position the tip is placed from; the window goes 20 pixels below it.
    POINT at{};
};
// Entries appear with a window's first message and go at WM_NCDESTROY. References into this map
// survive the adding of other tip windows, which lets the procedure hold one across nested
// messages.
std::unordered_map<HWND, TipState> g_tips;

bool Same(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

int Find(TipState& s, HWND hwnd, UINT_PTR id)
{
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (Same(s.tools[i], hwnd, id))
            return (int)i;
    return -1;
}

// Stops a waiting tip as well as hiding a visible one. TTN_POP goes out only if a tip was shown.
// pending is left alone, so further moves within the same tool do not start the delay again.
void Pop(HWND h, TipState& s)
{
    KillTimer(h, 1);
    if (s.shown >= 0)
    {
        const Tool& t = s.tools[(size_t)s.shown];
        NMHDR nm{h, t.id, TTN_POP};
        SendMessage(t.hwnd, WM_NOTIFY, (WPARAM)GetDlgCtrlID(h), (LPARAM)&nm);
        ShowWindow(h, SW_HIDE);
    }
    s.shown = -1;
}

// Gets the text to show, asking the tool's window through TTN_GETDISPINFO when the tool was added
// with LPSTR_TEXTCALLBACK. The answer may be a string pointer, a string resource id with its
// module, or text written into szText, which counts when lpszText stays null.
std::string TextOf(HWND h, Tool& t)
{
    if (!t.callback)
        return t.text;
    NMTTDISPINFO di{};
    di.hdr.hwndFrom = h;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFO;
    di.uFlags = t.flags;
    di.lParam = t.lParam;
    SendMessage(t.hwnd, WM_NOTIFY, (WPARAM)GetDlgCtrlID(h), (LPARAM)&di);
    std::string text;
    if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACK)
    {
        if (IS_INTRESOURCE(di.lpszText))
        {
            char buf[512];
            if (LoadString(di.hinst, (UINT)(uintptr_t)di.lpszText, buf, sizeof(buf)) > 0)
                text = buf;
        }
        else
            text = di.lpszText;
    }
    else
        text = di.szText;
    // The owner asks for its answer to be kept, so the tool becomes a plain text tool and later
    // tips skip the question.
    if (di.uFlags & TTF_DI_SETITEM)
    {
        t.callback = false;
        t.text = text;
    }
    return text;
}

void Show(HWND h, TipState& s)
{
    if (s.pending < 0 || !s.active)
        return;
    Tool& t = s.tools[(size_t)s.pending];
    std::string text = TextOf(h, t);
    // The owner's handler may have destroyed the tip window while answering. Its TipState is then
    // erased and s and t refer to nothing, so neither may be touched.
    if (!IsWindow(h))
        return;
    if (text.empty())
        return; // nothing to say: no tip
    s.shown = s.pending;
    s.shownText = text;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // With no maximum width, 2000 is just room to measure in; DT_CALCRECT cuts the rectangle down
    // to the text.
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 2000, 0};
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
    int titleH = 0;
    if (!s.title.empty())
    {
        RECT tr{0, 0, 2000, 0};
        DrawText(dc, s.title.c_str(), -1, &tr, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // The 4 pixels are the gap between title and text, and the 20 below is room for the icon.
        // WM_PAINT uses the same numbers, so change them together.
        titleH = tr.bottom + 4;
        r.right = std::max(r.right, tr.right + (s.titleIcon ? 20 : 0));
    }
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    POINT p = s.at;
    // The extra 8 and 6 are the 4 and 3 pixel margins that WM_PAINT takes off each side. Text of
    // 100 x 13 under a title 80 x 13 without an icon gives 108 wide and 13 + 17 + 6 = 36 high.
    SetWindowPos(h, HWND_TOPMOST, p.x, p.y + 20, r.right + 8, r.bottom + titleH + 6,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
    NMHDR nm{h, t.id, TTN_SHOW};
    SendMessage(t.hwnd, WM_NOTIFY, (WPARAM)GetDlgCtrlID(h), (LPARAM)&nm);
}

// The tool under a mouse message; -1 for none.
int HitTool(TipState& s, const MSG* m)
{
    // The casts keep the sign: with the mouse captured, a point left of the window arrives as
    // 0xFFFB and must be read as -5.
    POINT pt{(SHORT)LOWORD(m->lParam), (SHORT)HIWORD(m->lParam)};
    for (size_t i = 0; i < s.tools.size(); ++i)
    {
        const Tool& t = s.tools[i];
        // A window tool matches by handle, including messages of its child windows, and its
        // rectangle is ignored. Other tools need the message's own window and a point inside the
        // rectangle. The first match in order of adding wins.
        if (t.flags & TTF_IDISHWND)
        {
            if ((HWND)t.id == m->hwnd || IsChild((HWND)t.id, m->hwnd))
                return (int)i;
        }
        else if (t.hwnd == m->hwnd && PtInRect(&t.rect, pt))
            return (int)i;
    }
    return -1;
}

LRESULT CALLBACK ToolTipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TipState& s = g_tips[h];
    switch (msg)
    {
    case WM_NCDESTROY:
        g_tips.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_NCHITTEST:
        // Lets the mouse through to the thread's windows beneath, so the tip does not take the
        // moves that keep it up.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Says the background is done, since WM_PAINT fills the whole client area; erasing first
        // would flicker.
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
        {
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_INFOTEXT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            RECT r = rc;
            InflateRect(&r, -4, -3);
            if (!s.title.empty())
            {
                RECT tr = r;
                DrawText(dc, s.title.c_str(), -1, &tr, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
                int shift = s.titleIcon ? 20 : 0;
                OffsetRect(&tr, shift, 0);
                DrawText(dc, s.title.c_str(), -1, &tr, DT_SINGLELINE | DT_NOPREFIX);
                r.top = tr.bottom + 4;
            }
            DrawText(dc, s.shownText.c_str(), -1, &r, (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
            SelectObject(dc, old);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wp == 1)
        {
            // Windows timers repeat, so this one is stopped to make the delay fire once.
            KillTimer(h, 1);
            Show(h, s);
        }
        return 0;
    case TTM_ACTIVATE:
        s.active = wp != 0;
        if (!s.active)
            Pop(h, s);
        return 0;
    case TTM_ADDTOOL:
    case TTM_SETTOOLINFO:
    {
        auto* ti = (TOOLINFO*)lp;
        if (!ti)
            return FALSE;
        // Adding a pair that is already present replaces the tool in place, which keeps pairs
        // unique and indexes steady. TTM_SETTOOLINFO refuses an unknown pair instead.
        int i = Find(s, ti->hwnd, ti->uId);
        if (i < 0 && msg == TTM_SETTOOLINFO)
            return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.lParam = ti->lParam;
        t.callback = ti->lpszText == LPSTR_TEXTCALLBACK;
        // The text is copied, so the caller's buffer need not outlive the message. Null text
        // leaves it empty, and Show then puts up no tip.
        if (!t.callback && ti->lpszText)
        {
            if (IS_INTRESOURCE(ti->lpszText))
            {
                char buf[512];
                if (LoadString(ti->hinst, (UINT)(uintptr_t)ti->lpszText, buf, sizeof(buf)) > 0)
                    t.text = buf;
            }
            else
                t.text = ti->lpszText;
        }
        if (i >= 0)
            s.tools[(size_t)i] = t;
        else
            s.tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOL:
    {
        auto* ti = (TOOLINFO*)lp;
        int i = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (i < 0)
            return 0;
        // Must come before the erase, because Pop reads the shown tool to notify its window.
        if (s.shown == i)
            Pop(h, s);
        if (s.pending == i)
            s.pending = -1;
        s.tools.erase(s.tools.begin() + i);
        // Later tools move down one place: with tool 3 shown, deleting tool 1 makes it tool 2.
        if (s.shown > i)
            --s.shown;
        if (s.pending > i)
            --s.pending;
        return 0;
    }
    case TTM_NEWTOOLRECT:
    {
        auto* ti = (TOOLINFO*)lp;
        int i = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (i >= 0)
            s.tools[(size_t)i].rect = ti->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXT:
    {
        auto* ti = (TOOLINFO*)lp;
        int i = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (i < 0)
            return 0;
        Tool& t = s.tools[(size_t)i];
        t.callback = ti->lpszText == LPSTR_TEXTCALLBACK;
        t.text = (!t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) ? ti->lpszText : "";
        if (s.shown == i)
        {
            s.shownText = TextOf(h, t);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return (LRESULT)s.tools.size();
    case TTM_GETTOOLINFO:
    {
        auto* ti = (TOOLINFO*)lp;
        int i = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (i < 0)
            return FALSE;
        ti->uFlags = s.tools[(size_t)i].flags;
        ti->rect = s.tools[(size_t)i].rect;
        ti->lParam = s.tools[(size_t)i].lParam;
        return TRUE;
    }
    case TTM_RELAYEVENT:
    {
        const MSG* m = (const MSG*)lp;
        if (!m || !s.active)
            return 0;
        if (m->message == WM_MOUSEMOVE)
        {
            int i = HitTool(s, m);
            if (i != s.pending)
            {
                // Another tool (or none): the old tip goes, the new one waits
                // for the initial delay.
                Pop(h, s);
                s.pending = i;
                if (i >= 0)
                {
                    GetCursorPos(&s.at);
                    POINT pt{(SHORT)LOWORD(m->lParam), (SHORT)HIWORD(m->lParam)};
                    ClientToScreen(m->hwnd, &pt);
                    s.at = pt;
                    SetTimer(h, 1, s.initialDelay, nullptr);
                }
            }
        }
        else if ((m->message >= WM_LBUTTONDOWN && m->message <= WM_MBUTTONDBLCLK) || m->message == WM_MOUSEWHEEL)
        {
            // A click or wheel turn hides the tip and forgets the tool, so the next move over the
            // same tool counts as new and starts the delay again.
            Pop(h, s);
            s.pending = -1;
        }
        return 0;
    }
    case TTM_POP:
        Pop(h, s);
        return 0;
    case TTM_POPUP:
        // Shows the pending tool at once, without the rest of its delay. Does nothing while a tip
        // is up.
        if (s.shown < 0)
        {
            KillTimer(h, 1);
            Show(h, s);
        }
        return 0;
    case TTM_UPDATE:
        if (s.shown >= 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_SETMAXTIPWIDTH:
    {
        int old = s.maxWidth;
        s.maxWidth = (int)lp;
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return s.maxWidth;
    case TTM_SETTITLE:
        s.titleIcon = (UINT)wp;
        s.title = lp ? (const char*)lp : "";
        return TRUE;
    case TTM_SETDELAYTIME:
        // A negative time restores the default of 500 milliseconds. The other delay kinds are
        // accepted and ignored.
        if (wp == TTDT_INITIAL || wp == TTDT_AUTOMATIC)
            s.initialDelay = (int)lp < 0 ? 500 : (UINT)LOWORD(lp);
        return 0;
    case TTM_GETDELAYTIME:
        return s.initialDelay;
    case TTM_TRACKACTIVATE:
    {
        auto* ti = (TOOLINFO*)lp;
        int i = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (wp && i >= 0)
        {
            // Show works on the pending tool, so tracking sets it directly and needs neither a
            // mouse message nor the delay.
            s.pending = i;
            Show(h, s);
        }
        else
            Pop(h, s);
        return 0;
    }
    case TTM_TRACKPOSITION:
        // Takes off the 20 pixels that Show and the move below add, so the tip lands where the
        // caller asked: y = 300 is stored as 280 and placed at 300.
        s.at = POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp) - 20};
        if (s.shown >= 0)
            SetWindowPos(h, nullptr, s.at.x, s.at.y + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
// Has to run before a tip window is created, since both CToolTipCtrl and FilterToolTipMessage
// create theirs by this class name.
void RegisterToolTipClass()
{
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = &ToolTipProc;
    wc.lpszClassName = TOOLTIPS_CLASS;
    RegisterClassInternal(wc);
}
} // namespace ui

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) { return CreateEx(parent, style, 0); }

BOOL CToolTipCtrl::CreateEx(CWnd* parent, DWORD style, DWORD exStyle)
{
    return CWnd::CreateEx(exStyle | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | style,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          parent ? parent->GetSafeHwnd() : nullptr, nullptr, nullptr);
}

// With an id, the tool is a rectangle in wnd's client area. Without one it is wnd itself, and rect
// plays no part in hit testing.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect, UINT_PTR id)
{
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = wnd->GetSafeHwnd();
    ti.lpszText = (LPSTR)text;
    if (rect)
        ti.rect = *rect;
    if (id)
        ti.uId = id;
    else
    {
        // No id: the whole window is the tool.
        ti.uFlags = TTF_IDISHWND;
        // Notifications go to the tool's hwnd, so a child window names its parent here and a
        // window with no parent names itself.
        ti.hwnd = ::GetParent(wnd->GetSafeHwnd()) ? ::GetParent(wnd->GetSafeHwnd()) : wnd->GetSafeHwnd();
        ti.uId = (UINT_PTR)wnd->GetSafeHwnd();
    }
    return (BOOL)SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR id)
{
    char buf[512];
    // A string that cannot be loaded becomes empty text: the tool is still added but shows no tip.
    if (LoadString(AfxGetResourceHandle(), textId, buf, sizeof(buf)) <= 0)
        buf[0] = 0;
    return AddTool(wnd, buf, rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id)
{
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = wnd->GetSafeHwnd();
    ti.uId = id;
    if (!id)
    {
        // Repeats the pair AddTool made for a whole-window tool. Find compares both values, so a
        // different choice here would leave the tool in place.
        ti.hwnd = ::GetParent(wnd->GetSafeHwnd()) ? ::GetParent(wnd->GetSafeHwnd()) : wnd->GetSafeHwnd();
        ti.uId = (UINT_PTR)wnd->GetSafeHwnd();
    }
    SendMessage(TTM_DELTOOL, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id)
{
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = wnd->GetSafeHwnd();
    ti.uId = id;
    if (!id)
    {
        ti.hwnd = ::GetParent(wnd->GetSafeHwnd()) ? ::GetParent(wnd->GetSafeHwnd()) : wnd->GetSafeHwnd();
        ti.uId = (UINT_PTR)wnd->GetSafeHwnd();
    }
    ti.lpszText = (LPSTR)text;
    SendMessage(TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
}

// ---- the framework's tool tips (EnableToolTips) ----
namespace
{
// The tip window in use on this thread and the tool last registered in it. It serves one owner
// window at a time, and lastHit, lastHwnd and lastId tell whether the cursor has reached another
// tool.
struct FrameworkTips
{
    HWND tip = nullptr;
    HWND owner = nullptr;
    INT_PTR lastHit = -1;
    HWND lastHwnd = nullptr;
    UINT_PTR lastId = 0;
};
thread_local FrameworkTips t_tips;
} // namespace

// Finds the direct child under a client point and returns its control id, or -1 for no tool. When
// ti is given, it describes the child as a window tool whose text is asked from this window; on -1
// it is left untouched.
INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* ti) const
{
    // The child control under the point, by its window.
    HWND child = ::ChildWindowFromPoint(m_hWnd, point);
    if (!child || child == m_hWnd)
        return -1;
    int id = ::GetDlgCtrlID(child);
    // Ids 0 and -1, the latter also seen as 0xFFFF in 16 bits, do not tell a control apart, so
    // such children get no tip.
    if (!id || id == -1 || id == 0xFFFF)
        return -1;
    if (ti)
    {
        ti->hwnd = m_hWnd;
        ti->uId = (UINT_PTR)child;
        ti->uFlags |= TTF_IDISHWND;
        ti->lpszText = LPSTR_TEXTCALLBACK;
    }
    return id;
}

// Takes mouse messages for this window and its descendants, finds the tool under the cursor and
// passes the message on to the thread's tip window. That window gets at most the current tool,
// swapped as the hit changes.
void CWnd::FilterToolTipMessage(MSG* msg)
{
    if (msg->message != WM_MOUSEMOVE && msg->message != WM_LBUTTONDOWN && msg->message != WM_RBUTTONDOWN &&
        msg->message != WM_MBUTTONDOWN && msg->message != WM_LBUTTONUP)
        return;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return;
    FrameworkTips& ft = t_tips;
    // Another window now wants tips, or the old tip window is gone. Clearing the record along with
    // the window makes the next hit count as new.
    if (!::IsWindow(ft.tip) || ft.owner != m_hWnd)
    {
        if (::IsWindow(ft.tip))
            ::DestroyWindow(ft.tip);
        ft = FrameworkTips{};
        ft.tip = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0,
                                  ::GetAncestor(m_hWnd, GA_ROOT), nullptr, nullptr, nullptr);
        ft.owner = m_hWnd;
    }
    POINT pt{(SHORT)LOWORD(msg->lParam), (SHORT)HIWORD(msg->lParam)};
    ::MapWindowPoints(msg->hwnd, m_hWnd, &pt, 1);
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    INT_PTR hit = OnToolHitTest(CPoint(pt), &ti);
    if (msg->message != WM_MOUSEMOVE)
    {
        ::SendMessage(ft.tip, TTM_RELAYEVENT, 0, (LPARAM)msg);
        return;
    }
    // A tool is new whenever (hwnd, id) changes.
    if (hit != ft.lastHit || ti.hwnd != ft.lastHwnd || ti.uId != ft.lastId)
    {
        // Deleting the old tool also hides its tip and clears it as pending. At first the pair is
        // null and 0, which matches no tool and does no harm.
        TOOLINFO old{};
        old.cbSize = sizeof(old);
        old.hwnd = ft.lastHwnd;
        old.uId = ft.lastId;
        ::SendMessage(ft.tip, TTM_DELTOOL, 0, (LPARAM)&old);
        ft.lastHit = hit;
        ft.lastHwnd = ti.hwnd;
        ft.lastId = ti.uId;
        if (hit != -1)
        {
            if (!(ti.uFlags & TTF_IDISHWND))
                ti.uFlags |= 0;
            ::SendMessage(ft.tip, TTM_ADDTOOL, 0, (LPARAM)&ti);
        }
    }
    if (hit != -1)
    {
        // Relay the move as a move over the tool.
        MSG relay = *msg;
        if (!(ti.uFlags & TTF_IDISHWND))
        {
            relay.hwnd = ti.hwnd;
            POINT rp = pt;
            ::MapWindowPoints(m_hWnd, ti.hwnd, &rp, 1);
            relay.lParam = MAKELPARAM((WORD)(SHORT)rp.x, (WORD)(SHORT)rp.y);
        }
        else
            relay.hwnd = (HWND)ti.uId;
        ::SendMessage(ft.tip, TTM_RELAYEVENT, 0, (LPARAM)&relay);
    }
    else
        ::SendMessage(ft.tip, TTM_POP, 0, 0);
}

// Hides the tip of the calling thread, whichever window owns it, and stops one still waiting. The
// tool stays pending, so the tip does not return until the cursor reaches another tool or a button
// is pressed.
void CWnd::CancelToolTips(BOOL)
{
    if (::IsWindow(t_tips.tip))
        ::SendMessage(t_tips.tip, TTM_POP, 0, 0);
}

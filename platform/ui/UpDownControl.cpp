// The up-down control ("msctls_updown32"): a pair of arrows beside a buddy
// window. Each step is proposed to the parent with UDN_DELTAPOS (a nonzero
// answer refuses it), then the position moves, the buddy's text follows
// (UDS_SETBUDDYINT) and the parent gets WM_VSCROLL/WM_HSCROLL. With no range
// set the range is 100..0, so the up arrow proposes -1, as the original.
#include <algorithm>
#include <unordered_map>

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{
// State of one control, kept in g_ud under its window handle. Mouse messages set pressed and over,
// WM_TIMER reads them to repeat, and Step moves pos and passes it on to the buddy and the parent.
struct UpDown
{
    // lo above hi is a legal, inverted range: Step turns its delta round and the limits are taken
    // with min and max. With 100..0, an up step from 5 gives 4.
    int lo = 100, hi = 0; // the original's default: inverted
    int pos = 0;
    HWND buddy = nullptr;
    int base = 10;
    int pressed = 0; // +1 upper, -1 lower
    bool over = false; // the cursor is over the pressed arrow
    HFONT font = nullptr;
};
// A held arrow steps again after kFirstRepeat ms, then every kRepeat ms,
// while the cursor stays on it (a layer timer on the control, so it runs on
// GetTickCount and a test's clock).
const UINT_PTR kRepeatTimer = 0xFFF1;
const UINT kFirstRepeat = 500, kRepeat = 50;

// Which arrow a client point is over: +1 the first (upper or left), -1 the
// other, 0 outside the control.
int ArrowAt(HWND h, LPARAM lp)
{
    RECT rc;
    GetClientRect(h, &rc);
    // Coordinates are signed 16-bit values. Under capture the pointer can be left of or above the
    // control, so 0xFFFB must read as -5 and not as 65531.
    POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
    if (!PtInRect(&rc, p))
        return 0;
    bool horz = (GetWindowLong(h, GWL_STYLE) & UDS_HORZ) != 0;
    bool first = horz ? p.x < rc.right / 2 : p.y < rc.bottom / 2;
    return first ? 1 : -1;
}
// UpDownProc holds a reference to its entry while it sends messages. Adding entries for other
// controls does not move it; the erase in WM_NCDESTROY ends it.
std::unordered_map<HWND, UpDown> g_ud;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

void SetBuddyText(HWND h, UpDown& u)
{
    if (!u.buddy || !(Style(h) & UDS_SETBUDDYINT))
        return;
    char buf[32];
    // The 0x prefix survives the way back, since strtol with base 16 accepts it: 255 is written as
    // 0xFF and read as 255.
    if (u.base == 16)
        snprintf(buf, sizeof(buf), "0x%X", u.pos);
    else
        snprintf(buf, sizeof(buf), "%d", u.pos);
    SetWindowText(u.buddy, buf);
}

void ReadBuddy(HWND h, UpDown& u)
{
    if (!u.buddy || !(Style(h) & UDS_SETBUDDYINT))
        return;
    char buf[32];
    GetWindowText(u.buddy, buf, sizeof(buf));
    char* end;
    // Parsing stops at the first character that does not fit, so "12px" gives 12. Text without a
    // number leaves end at buf and the old position stays. The value is not limited to the range
    // here.
    long v = strtol(buf, &end, u.base == 16 ? 16 : 10);
    if (end != buf)
        u.pos = (int)v;
}

void Step(HWND h, UpDown& u, bool up)
{
    ReadBuddy(h, u);
    int delta = up ? 1 : -1;
    if (u.lo > u.hi)
        delta = -delta;
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(h);
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = u.pos;
    nm.iDelta = delta;
    HWND parent = GetParent(h);
    // The parent gets the structure by address and may change iDelta, which is why the sum below
    // uses nm.iDelta and not delta. From 20, an iDelta changed to 10 leads to 30.
    if (SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm))
        return; // refused
    // The parent's handler may have destroyed the control, and with it the entry u refers to, so u
    // must not be touched after that.
    if (!IsWindow(h))
        return;
    int lo = std::min(u.lo, u.hi), hi = std::max(u.lo, u.hi);
    int next = u.pos + nm.iDelta;
    // With UDS_WRAP a step past one end lands exactly on the other, however far it went: in
    // 0..100, 100 + 1 becomes 0. Without it the position stops at 100.
    if (next > hi)
        next = (Style(h) & UDS_WRAP) ? lo : hi;
    if (next < lo)
        next = (Style(h) & UDS_WRAP) ? hi : lo;
    u.pos = next;
    SetBuddyText(h, u);
    SendMessage(parent, (Style(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(SB_THUMBPOSITION, (WORD)u.pos), (LPARAM)h);
    SendMessage(parent, (Style(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(SB_ENDSCROLL, (WORD)u.pos), (LPARAM)h);
}

// Stores the buddy, where null detaches it, and with an alignment style places the two windows
// side by side.
void AttachBuddy(HWND h, UpDown& u, HWND buddy)
{
    u.buddy = buddy;
    if (!buddy)
        return;
    DWORD st = Style(h);
    if (!(st & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    // Sit at the buddy's edge; the buddy gives up the room.
    RECT br, mr;
    GetWindowRect(buddy, &br);
    GetWindowRect(h, &mr);
    HWND parent = GetParent(h);
    // GetWindowRect answers in screen coordinates and MoveWindow wants the parent's client
    // coordinates. The control's own rectangle needs no mapping, as just its width is used.
    MapWindowPoints(nullptr, parent, (LPPOINT)&br, 2);
    int w = mr.right - mr.left;
    if (st & UDS_ALIGNRIGHT)
    {
        // A buddy at 10..110 with a control 16 wide becomes 10..94, and the control takes 94..110.
        // UDS_ALIGNRIGHT wins if both styles are set.
        MoveWindow(buddy, br.left, br.top, br.right - br.left - w, br.bottom - br.top, TRUE);
        MoveWindow(h, br.right - w, br.top, w, br.bottom - br.top, TRUE);
    }
    else
    {
        MoveWindow(buddy, br.left + w, br.top, br.right - br.left - w, br.bottom - br.top, TRUE);
        MoveWindow(h, br.left, br.top, w, br.bottom - br.top, TRUE);
    }
}

void Paint(HWND h, HDC dc, UpDown& u)
{
    RECT rc;
    GetClientRect(h, &rc);
    bool horz = (Style(h) & UDS_HORZ) != 0;
    RECT a = rc, b = rc;
    if (horz)
        a.right = b.left = (rc.left + rc.right) / 2;
    else
        a.bottom = b.top = (rc.top + rc.bottom) / 2;
    for (int k = 0; k < 2; ++k)
    {
        RECT r = k == 0 ? a : b;
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
        // A held arrow is drawn raised again while the cursor is off it, matching the pause in
        // repeating.
        bool down = u.over && ((k == 0 && u.pressed == 1) || (k == 1 && u.pressed == -1));
        DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        HPEN pen = CreatePen(PS_SOLID, 1,
                             GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        HGDIOBJ op = SelectObject(dc, pen);
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // Three strokes of 1, 3 and 5 pixels form the triangle, starting at its tip. LineTo leaves
        // out its end point, hence the + 1.
        for (int i = 0; i < 3; ++i)
        {
            if (horz)
            {
                int x = k == 0 ? cx - 1 + i : cx + 1 - i;
                MoveToEx(dc, x, cy - i, nullptr);
                LineTo(dc, x, cy + i + 1);
            }
            else
            {
                int y = k == 0 ? cy - 1 + i : cy + 1 - i;
                MoveToEx(dc, cx - i, y, nullptr);
                LineTo(dc, cx + i + 1, y);
            }
        }
        // The old pen goes back first, because a pen still selected into a DC must not be deleted.
        SelectObject(dc, op);
        DeleteObject(pen);
    }
}

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The first message of a window creates its entry with the defaults, so no case needs to set
    // one up.
    UpDown& u = g_ud[h];
    LRESULT handled = 0;
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, u.font, [&](HDC dc) { Paint(h, dc, u); }, handled))
        return handled;
    switch (msg)
    {
    case WM_CREATE:
        // The automatic buddy is the sibling just before the control in z-order, so it has to
        // exist when the control is created.
        if (Style(h) & UDS_AUTOBUDDY)
            AttachBuddy(h, u, GetWindow(h, GW_HWNDPREV));
        return 0;
    case WM_NCDESTROY:
        // u is dangling from here on; the call below uses the message arguments alone.
        g_ud.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        int arrow = ArrowAt(h, lp);
        if (!arrow)
            return 0;
        bool horz = (Style(h) & UDS_HORZ) != 0;
        // The upper (or right) arrow counts up.
        bool up = horz ? arrow < 0 : arrow > 0;
        u.pressed = arrow;
        u.over = true;
        InvalidateRect(h, nullptr, FALSE);
        if (u.buddy && GetFocus() != u.buddy)
            SetFocus(u.buddy);
        // Capture keeps the moves and the button release coming when the pointer leaves the
        // control.
        SetCapture(h);
        Step(h, u, up);
        // The parent's handlers may have destroyed the control, or taken the capture, which clears
        // pressed through WM_CAPTURECHANGED. IsWindow is asked first because u goes with the
        // window.
        if (IsWindow(h) && u.pressed)
            SetTimer(h, kRepeatTimer, kFirstRepeat, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (u.pressed)
        {
            bool over = ArrowAt(h, lp) == u.pressed;
            if (over != u.over)
            {
                u.over = over;
                InvalidateRect(h, nullptr, FALSE);
            }
        }
        return 0;
    case WM_TIMER:
        if (wp != kRepeatTimer)
            return 0;
        if (!u.pressed)
        {
            KillTimer(h, kRepeatTimer);
            return 0;
        }
        // Setting the same timer id replaces its interval, so a held arrow steps at about 0, 500,
        // 550 and 600 ms. This comes before Step, whose handlers may destroy the window.
        SetTimer(h, kRepeatTimer, kRepeat, nullptr);
        if (u.over)
        {
            bool horz = (Style(h) & UDS_HORZ) != 0;
            Step(h, u, horz ? u.pressed < 0 : u.pressed > 0);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (!u.pressed)
            return 0;
        // Cleared before ReleaseCapture, which raises WM_CAPTURECHANGED: that nested message then
        // finds nothing pressed and returns.
        u.pressed = 0;
        KillTimer(h, kRepeatTimer);
        if (msg == WM_LBUTTONUP && GetCapture() == h)
            ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        if ((Style(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN))
        {
            Step(h, u, wp == VK_UP);
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case UDM_SETRANGE:
        // The upper limit is in the low word and the lower one in the high word, both signed. The
        // position is not adjusted to the new range until the next step or set.
        u.hi = (SHORT)LOWORD(lp);
        u.lo = (SHORT)HIWORD(lp);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG((WORD)u.hi, (WORD)u.lo);
    case UDM_SETRANGE32:
        u.lo = (int)wp;
        u.hi = (int)lp;
        return 0;
    case UDM_GETRANGE32:
        if (wp)
            *(int*)wp = u.lo;
        if (lp)
            *(int*)lp = u.hi;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32:
    {
        int old = u.pos;
        int v = msg == UDM_SETPOS ? (SHORT)LOWORD(lp) : (int)lp;
        // std::clamp needs ordered limits, so an inverted range is sorted first: 150 in 100..0
        // becomes 100. The parent is not notified of a position set this way.
        u.pos = std::clamp(v, std::min(u.lo, u.hi), std::max(u.lo, u.hi));
        SetBuddyText(h, u);
        return old;
    }
    case UDM_GETPOS:
        // The buddy is read first so that a number typed into it counts as the position.
        ReadBuddy(h, u);
        return MAKELONG((WORD)u.pos, 0);
    case UDM_GETPOS32:
        ReadBuddy(h, u);
        if (lp)
            *(BOOL*)lp = FALSE;
        return u.pos;
    case UDM_SETBUDDY:
    {
        HWND old = u.buddy;
        AttachBuddy(h, u, (HWND)wp);
        return (LRESULT)old;
    }
    case UDM_GETBUDDY:
        return (LRESULT)u.buddy;
    case UDM_SETBASE:
    {
        int old = u.base;
        // Another base is ignored. The buddy's text keeps its old form until the position is next
        // written.
        if (wp == 10 || wp == 16)
            u.base = (int)wp;
        return old;
    }
    case UDM_GETBASE:
        return u.base;
    case UDM_SETACCEL:
        return TRUE;
    case UDM_GETACCEL:
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterUpDownClass()
{
    // With CS_DBLCLKS the second of two quick clicks arrives as WM_LBUTTONDBLCLK, which UpDownProc
    // treats as another press.
    RegisterControlClass(UPDOWN_CLASS, &UpDownProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}
} // namespace ui

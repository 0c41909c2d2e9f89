// The progress bar ("msctls_progress32"), the hot-key control
// ("msctls_hotkey32") and the scroll bar control ("ScrollBar",
// WM_HSCROLL/WM_VSCROLL to the parent). The date-time picker is in
// DateTimePicker.cpp.
#include <algorithm>
#include <unordered_map>

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{
// Implements three controls as window procedures, each with a table of per-window state keyed by
// HWND. A message first finds or creates its window's entry, then goes to ControlPaintAndFont,
// which is given the control's paint function, and reaches the switch only if that helper did not
// handle it. Handlers change the state and invalidate the window, and the paint functions draw
// from that state alone. The progress bar reports to nobody, while the hot-key and scroll bar
// controls send messages to their parent. RegisterSmallControlClasses ties the procedures to their
// class names and has to run before such windows are created.
DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

// ---- progress ----
struct Progress
{
    // These are the values a new bar has before any message sets them. The position is kept within
    // lo and hi by setPos in ProgressProc.
    int lo = 0, hi = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
    HFONT font = nullptr;
};
// An entry appears with the window's first message and goes at WM_NCDESTROY. The table has no
// lock, so its windows must share one thread.
std::unordered_map<HWND, Progress> g_progress;

void PaintProgress(HWND h, HDC dc, Progress& p)
{
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bk = p.bk == CLR_DEFAULT ? GetSysColorBrush(COLOR_3DFACE) : CreateSolidBrush(p.bk);
    FillRect(dc, &rc, bk);
    // Only a brush made here is deleted; the ones from GetSysColorBrush belong to the system. The
    // bar brush below follows the same rule.
    if (p.bk != CLR_DEFAULT)
        DeleteObject(bk);
    RECT in = rc;
    InflateRect(&in, -1, -1);
    // At least 1, so that an empty range does not make MulDiv divide by zero.
    int range = std::max(1, p.hi - p.lo);
    bool vert = (Style(h) & PBS_VERTICAL) != 0;
    int len = vert ? in.bottom - in.top : in.right - in.left;
    // The filled length in pixels, scaled to the inner rectangle: with a range of 0 to 200,
    // position 50 and a length of 100, it is 50 * 100 / 200 = 25.
    int fill = MulDiv(p.pos - p.lo, len, range);
    HBRUSH bar = p.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p.bar);
    if (Style(h) & PBS_SMOOTH)
    {
        RECT r = in;
        if (vert)
            r.top = r.bottom - fill;
        else
            r.right = r.left + fill;
        FillRect(dc, &r, bar);
    }
    else
    {
        // The classic blocks.
        int block = std::max(2, (int)((vert ? in.right - in.left : in.bottom - in.top) * 2 / 3));
        // Blocks are two thirds as long as the bar is thick, with a gap of 2. A thickness of 18
        // gives blocks of 12 starting at 0, 14, 28 and so on; a fill of 30 draws two whole blocks
        // and a last one cut to 2 pixels. A remainder of a single pixel is not drawn.
        for (int x = 0; x + 1 < fill; x += block + 2)
        {
            int w = std::min(block, fill - x);
            // A vertical bar grows upward, so its offsets are taken from the bottom edge.
            RECT r = vert ? RECT{in.left, in.bottom - x - w, in.right, in.bottom - x}
                          : RECT{in.left + x, in.top, in.left + x + w, in.bottom};
            FillRect(dc, &r, bar);
        }
    }
    if (p.bar != CLR_DEFAULT)
        DeleteObject(bar);
}

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // References into an unordered_map survive the insertion of other entries, so p stays valid
    // while other windows are added. Erasing this entry ends it.
    Progress& p = g_progress[h];
    auto setPos = [&](int v)
    {
        int old = p.pos;
        // std::clamp needs its lower bound not to exceed the upper one, hence the max for a range
        // whose hi is below lo.
        p.pos = std::clamp(v, p.lo, std::max(p.lo, p.hi));
        if (old != p.pos)
            InvalidateRect(h, nullptr, FALSE);
        // The previous position is what PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT answer.
        return old;
    };
    LRESULT handled = 0;
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, p.font, [&](HDC dc) { PaintProgress(h, dc, p); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCDESTROY:
        // This is the last message a window receives, so the entry is not created again. From here
        // on p must not be used.
        g_progress.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case PBM_SETRANGE:
    {
        LRESULT old = MAKELONG(p.lo, p.hi);
        // Both limits are unsigned 16-bit halves of lp, so this message reaches 0 to 65535;
        // PBM_SETRANGE32 takes full signed values.
        p.lo = LOWORD(lp);
        p.hi = HIWORD(lp);
        // Pulls the old position into the new range. The invalidation after it is still needed,
        // because an unchanged position fills a different length once the range differs.
        setPos(p.pos);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32:
    {
        LRESULT old = MAKELONG(p.lo, p.hi);
        p.lo = (int)wp;
        p.hi = (int)lp;
        setPos(p.pos);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE:
        if (lp)
        {
            ((PBRANGE*)lp)->iLow = p.lo;
            ((PBRANGE*)lp)->iHigh = p.hi;
        }
        // wp chooses which limit is returned; the structure in lp is optional and gets both.
        return wp ? p.lo : p.hi;
    case PBM_SETPOS:
        return setPos((int)wp);
    case PBM_DELTAPOS:
        // Stops at the ends of the range, unlike PBM_STEPIT, which wraps. The cast lets a negative
        // delta move the bar back.
        return setPos(p.pos + (int)wp);
    case PBM_SETSTEP:
    {
        int old = p.step;
        p.step = (int)wp;
        return old;
    }
    case PBM_STEPIT:
    {
        int next = p.pos + p.step;
        // Past the end the bar starts again, as the original.
        if (next > p.hi)
            next = p.lo + (next - p.hi);
        // With a range of 0 to 100 and a step of 10, position 95 gives 105, which wraps to 5.
        // Landing exactly on 100 does not wrap, and a negative step stops at lo.
        return setPos(next);
    }
    case PBM_GETPOS:
        return p.pos;
    case PBM_SETBARCOLOR:
    {
        COLORREF old = p.bar;
        p.bar = (COLORREF)lp;
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_SETBKCOLOR:
    {
        COLORREF old = p.bk;
        p.bk = (COLORREF)lp;
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    }
    return DefWindowProc(h, msg, wp, lp);
}

// ---- hot-key ----
struct HotKeyState
{
    // vk is 0 when no key is chosen, even if mods holds modifiers. mods uses the HOTKEYF_ bits.
    WORD vk = 0;
    BYTE mods = 0;
    HFONT font = nullptr;
    bool focus = false;
};
std::unordered_map<HWND, HotKeyState> g_hotkeys;

// Builds the text from the modifiers in a fixed order and then the key, so Ctrl and Shift with S
// read "Ctrl + Shift + S". With modifiers alone the text ends in the plus sign, and the "none"
// word appears only when there is nothing else to show.
std::string HotKeyText(const HotKeyState& s)
{
    std::string t;
    if (s.mods & HOTKEYF_CONTROL)
        t += "Ctrl + ";
    if (s.mods & HOTKEYF_SHIFT)
        t += "Shift + ";
    if (s.mods & HOTKEYF_ALT)
        t += "Alt + ";
    if (s.vk)
    {
        char name[32];
        // GetKeyNameText expects the layout of a key message's lParam: the scan code from bit 16
        // and the extended-key flag in bit 24.
        LONG lp = (LONG)((MapVirtualKey(s.vk, MAPVK_VK_TO_VSC) << 16) |
                         ((s.mods & HOTKEYF_EXT) ? (1 << 24) : 0));
        GetKeyNameText(lp, name, sizeof(name));
        t += name;
    }
    else if (t.empty())
        t = "无";
    return t;
}

void PaintHotKey(HWND h, HDC dc, HotKeyState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_3DFACE));
    HGDIOBJ old = SelectObject(dc, ui::ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    std::string t = HotKeyText(s);
    RECT tr = rc;
    tr.left += 2;
    // DT_NOPREFIX keeps an ampersand in a key name from turning into an underline.
    DrawText(dc, t.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
}

LRESULT CALLBACK HotKeyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    HotKeyState& s = g_hotkeys[h];
    LRESULT handled = 0;
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, s.font, [&](HDC dc) { PaintHotKey(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCDESTROY:
        g_hotkeys.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
        // Asks a dialog to pass on arrows and characters. Tab is not claimed, so it still moves
        // the focus.
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETFOCUS:
        s.focus = true;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        return 0;
    case WM_KEYDOWN:
    // Combinations with Alt arrive as WM_SYSKEYDOWN. Returning 0 keeps them from DefWindowProc, so
    // Alt+F4 is recorded instead of closing a window.
    case WM_SYSKEYDOWN:
    {
        UINT vk = (UINT)wp;
        BYTE mods = 0;
        if (GetKeyState(VK_CONTROL) & 0x8000)
            mods |= HOTKEYF_CONTROL;
        if (GetKeyState(VK_SHIFT) & 0x8000)
            mods |= HOTKEYF_SHIFT;
        if (GetKeyState(VK_MENU) & 0x8000)
            mods |= HOTKEYF_ALT;
        // A modifier pressed by itself leaves the key empty, so the field shows the modifiers held
        // so far until a real key follows.
        if (vk == VK_CONTROL || vk == VK_SHIFT || vk == VK_MENU)
            s.vk = 0;
        else if ((vk == VK_BACK || vk == VK_DELETE) && !mods)
        {
            s.vk = 0;
            mods = 0;
        }
        else
            s.vk = (WORD)vk;
        s.mods = (BYTE)(mods | ((lp >> 24) & 1 ? HOTKEYF_EXT : 0));
        InvalidateRect(h, nullptr, FALSE);
        // Only typing sends EN_CHANGE; HKM_SETHOTKEY changes the value without telling the parent.
        SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), EN_CHANGE), (LPARAM)h);
        return 0;
    }
    case HKM_SETHOTKEY:
        s.vk = LOBYTE(LOWORD(wp));
        s.mods = HIBYTE(LOWORD(wp));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case HKM_GETHOTKEY:
        // The key is in the low byte and the modifiers in the high byte, the same packing
        // HKM_SETHOTKEY takes: Ctrl (2) with A (0x41) is 0x0241.
        return MAKEWORD(s.vk, s.mods);
    case HKM_SETRULES:
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// ---- scroll bar control ----
struct Bar
{
    int lo = 0, hi = 100, pos = 0;
    // 0 means that no page size was set: the thumb is then drawn at a fixed size and the position
    // can reach hi.
    UINT page = 0;
    bool tracking = false;
    HFONT font = nullptr;
};
std::unordered_map<HWND, Bar> g_bars;

void PaintBar(HWND h, HDC dc, Bar& b)
{
    bool vert = (Style(h) & SBS_VERT) != 0;
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_SCROLLBAR));
    // The arrow buttons are squares whose side is the bar's thickness, an assumption
    // WM_LBUTTONDOWN shares when it decides what was clicked.
    int len = vert ? rc.bottom : rc.right, thick = vert ? rc.right : rc.bottom;
    RECT a = vert ? RECT{0, 0, thick, thick} : RECT{0, 0, thick, thick};
    RECT z = vert ? RECT{0, len - thick, thick, len} : RECT{len - thick, 0, len, thick};
    HBRUSH glyph = GetSysColorBrush(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (int k = 0; k < 2; ++k)
    {
        RECT r = k ? z : a;
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        // The arrow: a small triangle pointing away from the track.
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        int n = std::max(2, thick / 4);
        for (int i = 0; i < n; ++i)
        {
            // Rows widen from the tip: with a thickness of 16, n is 4 and the widths are 1, 3, 5
            // and 7. The second button counts d backward, which puts its tip at the far end.
            int d = (k ? n - 1 - i : i) - n / 2;
            RECT line = vert ? RECT{cx - i, cy + d, cx + i + 1, cy + d + 1}
                             : RECT{cx + d, cy - i, cx + d + 1, cy + i + 1};
            FillRect(dc, &line, glyph);
        }
    }
    int track = std::max(0, len - 2 * thick);
    int range = std::max(1, b.hi - b.lo + 1);
    // The thumb takes the page's share of the track, but at least 8 pixels so it stays visible.
    int thumb = b.page ? std::max(8, MulDiv(track, (int)b.page, range)) : std::min(track, thick);
    // Scales the position over the room the thumb can travel. With length 132, thickness 16, range
    // 0 to 99 and page 10, the track is 100 and the thumb 10; the highest position, 90, puts it at
    // 16 + 90 = 106, so it ends at 116, where the second button starts. When the page covers the
    // whole range, the thumb stays at the start.
    int at = thick + (range - (int)std::max<UINT>(b.page, 1) > 0
                          ? MulDiv(track - thumb, b.pos - b.lo,
                                   std::max(1, range - (int)std::max<UINT>(b.page, 1)))
                          : 0);
    RECT t = vert ? RECT{0, at, thick, at + thumb} : RECT{at, 0, at + thumb, thick};
    FillRect(dc, &t, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
}

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Bar& b = g_bars[h];
    bool vert = (Style(h) & SBS_VERT) != 0;
    auto clampPos = [&](int v)
    {
        // The last page has to end at hi, so a range of 0 to 99 with a page of 10 stops at 90.
        // Pages of 0 and 1 take nothing off.
        int maxPos = b.hi - std::max(0, (int)b.page - 1);
        return std::clamp(v, b.lo, std::max(b.lo, maxPos));
    };
    auto notify = [&](int code, int pos)
    {
        // The position is cut to 16 bits to fit beside the code, so a parent with a larger range
        // should read it with SBM_GETPOS or SBM_GETSCROLLINFO.
        SendMessage(GetParent(h), vert ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos),
                    (LPARAM)h);
    };
    LRESULT handled = 0;
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, b.font, [&](HDC dc) { PaintBar(h, dc, b); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCDESTROY:
        g_bars.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_LBUTTONDOWN:
    {
        RECT rc;
        GetClientRect(h, &rc);
        int v = vert ? (SHORT)HIWORD(lp) : (SHORT)LOWORD(lp);
        int len = vert ? rc.bottom : rc.right, thick = vert ? rc.right : rc.bottom;
        // With length 132 and thickness 16, a click at 10 is a line up and one at 120 a line down;
        // between the buttons, the half of the bar decides, so 50 is a page up and 70 a page down.
        int code = v < thick          ? SB_LINEUP
                   : v >= len - thick ? SB_LINEDOWN
                                      : (v < len / 2 ? SB_PAGEUP : SB_PAGEDOWN);
        // The parent moves the position (SetScrollPos); the bar reports.
        notify(code, b.pos);
        // b.pos is read again here, so the closing notification carries whatever position the
        // parent set while handling the first.
        notify(SB_ENDSCROLL, b.pos);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_UP || wp == VK_LEFT)
            notify(SB_LINEUP, b.pos);
        else if (wp == VK_DOWN || wp == VK_RIGHT)
            notify(SB_LINEDOWN, b.pos);
        else if (wp == VK_PRIOR)
            notify(SB_PAGEUP, b.pos);
        else if (wp == VK_NEXT)
            notify(SB_PAGEDOWN, b.pos);
        else if (wp == VK_HOME)
            notify(SB_TOP, b.pos);
        else if (wp == VK_END)
            notify(SB_BOTTOM, b.pos);
        else
            return 0;
        // Reached only after one of the keys above sent its code; other keys return before it.
        notify(SB_ENDSCROLL, b.pos);
        return 0;
    case SBM_SETPOS:
    {
        int old = b.pos;
        // The stored position may differ from the one asked for, while the answer is the position
        // before the call.
        b.pos = clampPos((int)wp);
        if (lp)
            InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case SBM_GETPOS:
        return b.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
    {
        int old = b.pos;
        b.lo = (int)wp;
        b.hi = (int)lp;
        // Must follow both new limits, since clampPos reads them.
        b.pos = clampPos(b.pos);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case SBM_GETRANGE:
        if (wp)
            *(int*)wp = b.lo;
        if (lp)
            *(int*)lp = b.hi;
        return 0;
    case SBM_SETSCROLLINFO:
    {
        auto* si = (SCROLLINFO*)lp;
        if (si->fMask & SIF_RANGE)
        {
            b.lo = si->nMin;
            b.hi = si->nMax;
        }
        if (si->fMask & SIF_PAGE)
            b.page = si->nPage;
        if (si->fMask & SIF_POS)
            b.pos = si->nPos;
        // Clamped once range, page and position are all in, so the order of the fields does not
        // matter: 95 with range 0 to 99 and page 10 becomes 90. Fields left out of fMask keep
        // their values.
        b.pos = clampPos(b.pos);
        if (wp)
            InvalidateRect(h, nullptr, FALSE);
        // Returns the position after clamping, which SetScrollInfo passes on to its caller for
        // SB_CTL.
        return b.pos;
    }
    case SBM_GETSCROLLINFO:
    {
        auto* si = (SCROLLINFO*)lp;
        if (si->fMask & SIF_RANGE)
        {
            si->nMin = b.lo;
            si->nMax = b.hi;
        }
        if (si->fMask & SIF_PAGE)
            si->nPage = b.page;
        if (si->fMask & SIF_POS)
            si->nPos = b.pos;
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = b.pos;
        return TRUE;
    }
    case SBM_ENABLE_ARROWS:
        return TRUE;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterDateTimeClasses(); // DateTimePicker.cpp

void RegisterSmallControlClasses()
{
    RegisterDateTimeClasses();
    // The redraw styles repaint the whole window when its size changes, which is needed because
    // the fill and the thumb are scaled to the client area.
    RegisterControlClass(PROGRESS_CLASS, &ProgressProc, CS_HREDRAW | CS_VREDRAW);
    RegisterControlClass(HOTKEY_CLASS, &HotKeyProc, CS_HREDRAW | CS_VREDRAW);
    RegisterControlClass("ScrollBar", &ScrollBarProc,
                         CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC);
}
} // namespace ui

// The scroll bars of a window (WS_HSCROLL/WS_VSCROLL, kept beside the
// window) and of scroll-bar controls (SB_CTL, through the control's messages).
// A window's bar is shown while its style bit is set; setting a range that
// leaves nothing to scroll hides it (or, with SIF_DISABLENOSCROLL, disables
// it), a range with something to scroll shows it, and a bar that comes or
// goes recalculates the client area (WM_NCCALCSIZE, then WM_SIZE).
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/NcArea.h"
#include "platform/ui/UiTest.h"

namespace
{
using ui::ScrollBarData;
std::mutex g_lock;
std::unordered_map<HWND, ScrollBarData[2]> g_bars;

int Index(int bar)
{
    return bar == SB_VERT ? 1 : 0;
}

int Clamp(const ScrollBarData& b, int pos)
{
    return std::clamp(pos, b.lo, ui::ScrollMaxPos(b));
}

// Reads never add an entry: a window that never had scroll info set answers
// the defaults, and the table holds only windows that set something.
ScrollBarData ReadBar(HWND h, int bar)
{
    auto it = g_bars.find(h);
    return it == g_bars.end() ? ScrollBarData{} : it->second[Index(bar)];
}

// Something to scroll: more positions than one page shows.
bool Scrollable(const ScrollBarData& b)
{
    if (b.hi <= b.lo)
        return false;
    return b.page == 0 || (long long)b.page <= (long long)b.hi - b.lo;
}

DWORD StyleBit(int bar)
{
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

// Shows or hides one bar or both by the style bits; the frame is
// recalculated when that changed anything.
bool SetBarsShown(HWND h, DWORD bits, bool show)
{
    DWORD st = (DWORD)GetWindowLong(h, GWL_STYLE);
    DWORD ns = show ? (st | bits) : (st & ~bits);
    if (ns == st)
        return false;
    SetWindowLong(h, GWL_STYLE, (LONG)ns);
    SetWindowPos(h, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

// After a change of range or page: the bar shows, hides or greys out.
// Returns true when the frame was recalculated (and so repainted).
bool FollowRange(HWND h, int bar, bool disableNoScroll)
{
    bool scrollable;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_bars.find(h);
        if (it == g_bars.end())
            return false;
        ScrollBarData& b = it->second[Index(bar)];
        scrollable = Scrollable(b);
        if (scrollable)
            b.disabled = ESB_ENABLE_BOTH;
        else if (disableNoScroll)
            b.disabled = ESB_DISABLE_BOTH;
    }
    if (scrollable || !disableNoScroll)
        return SetBarsShown(h, StyleBit(bar), scrollable);
    return SetBarsShown(h, StyleBit(bar), true);
}
} // namespace

namespace ui
{
int ScrollMaxPos(const ScrollBarData& b)
{
    long long maxPos = (long long)b.hi - std::max(0, (int)b.page - 1);
    return (int)std::max<long long>(b.lo, maxPos);
}

ScrollBarData ReadScrollBar(HWND h, int bar)
{
    std::lock_guard<std::mutex> g(g_lock);
    return ReadBar(h, bar);
}

void SetScrollBarTracking(HWND h, int bar, bool tracking, int trackPos)
{
    std::lock_guard<std::mutex> g(g_lock);
    ScrollBarData& b = g_bars[h][Index(bar)];
    b.tracking = tracking;
    b.trackPos = tracking ? trackPos : b.pos;
}

// Called by the window manager after WM_NCDESTROY: the window's bars go with it.
void ForgetWindowScrollBars(HWND h)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_bars.erase(h);
}
} // namespace ui

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw)
{
    if (!IsWindow(h) || !si)
        return 0;
    if (bar == SB_CTL)
        return (int)SendMessage(h, SBM_SETSCROLLINFO, redraw, (LPARAM)si);
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    int pos;
    {
        std::lock_guard<std::mutex> g(g_lock);
        ScrollBarData& b = g_bars[h][Index(bar)];
        if (si->fMask & SIF_RANGE)
        {
            b.lo = si->nMin;
            b.hi = std::max(si->nMin, si->nMax);
        }
        if (si->fMask & SIF_PAGE)
            b.page = std::min<UINT>(
                si->nPage, (UINT)std::min<long long>((long long)b.hi - b.lo + 1, 0x7FFFFFFF));
        if (si->fMask & SIF_POS)
            b.pos = si->nPos;
        b.pos = Clamp(b, b.pos);
        if (!b.tracking)
            b.trackPos = b.pos;
        pos = b.pos;
    }
    bool framed = false;
    if (si->fMask & (SIF_RANGE | SIF_PAGE))
        framed = FollowRange(h, bar, (si->fMask & SIF_DISABLENOSCROLL) != 0);
    if (redraw && !framed)
        ui::RedrawNcScrollBars(h);
    return pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si)
{
    if (!IsWindow(h) || !si)
        return FALSE;
    if (bar == SB_CTL)
        return (BOOL)SendMessage(h, SBM_GETSCROLLINFO, 0, (LPARAM)si);
    std::lock_guard<std::mutex> g(g_lock);
    ScrollBarData b = ReadBar(h, bar);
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
        si->nTrackPos = b.tracking ? b.trackPos : b.pos;
    return TRUE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw)
{
    if (!IsWindow(h))
        return 0;
    if (bar == SB_CTL)
        return (int)SendMessage(h, SBM_SETPOS, (WPARAM)pos, redraw);
    int old;
    {
        std::lock_guard<std::mutex> g(g_lock);
        ScrollBarData& b = g_bars[h][Index(bar)];
        old = b.pos;
        b.pos = Clamp(b, pos);
        if (!b.tracking)
            b.trackPos = b.pos;
    }
    if (redraw)
        ui::RedrawNcScrollBars(h);
    return old;
}

int GetScrollPos(HWND h, int bar)
{
    if (bar == SB_CTL)
        return (int)SendMessage(h, SBM_GETPOS, 0, 0);
    std::lock_guard<std::mutex> g(g_lock);
    return ReadBar(h, bar).pos;
}

BOOL SetScrollRange(HWND h, int bar, int minPos, int maxPos, BOOL redraw)
{
    if (!IsWindow(h))
        return FALSE;
    if (bar == SB_CTL)
    {
        SendMessage(h, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, (WPARAM)minPos, maxPos);
        return TRUE;
    }
    if (bar != SB_HORZ && bar != SB_VERT)
        return FALSE;
    {
        std::lock_guard<std::mutex> g(g_lock);
        ScrollBarData& b = g_bars[h][Index(bar)];
        b.lo = minPos;
        b.hi = std::max(minPos, maxPos);
        b.pos = Clamp(b, b.pos);
        if (!b.tracking)
            b.trackPos = b.pos;
    }
    if (!FollowRange(h, bar, false) && redraw)
        ui::RedrawNcScrollBars(h);
    return TRUE;
}

BOOL GetScrollRange(HWND h, int bar, LPINT minPos, LPINT maxPos)
{
    if (bar == SB_CTL)
    {
        SendMessage(h, SBM_GETRANGE, (WPARAM)minPos, (LPARAM)maxPos);
        return TRUE;
    }
    std::lock_guard<std::mutex> g(g_lock);
    ScrollBarData b = ReadBar(h, bar);
    if (minPos)
        *minPos = b.lo;
    if (maxPos)
        *maxPos = b.hi;
    return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show)
{
    if (!IsWindow(h))
        return FALSE;
    if (bar == SB_CTL)
        return ShowWindow(h, show ? SW_SHOW : SW_HIDE), TRUE;
    DWORD bits = bar == SB_HORZ   ? WS_HSCROLL
                 : bar == SB_VERT ? WS_VSCROLL
                                  : (WS_HSCROLL | WS_VSCROLL);
    SetBarsShown(h, bits, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows)
{
    if (!IsWindow(h))
        return FALSE;
    if (bar == SB_CTL)
        return (BOOL)SendMessage(h, SBM_ENABLE_ARROWS, arrows, 0);
    bool changed = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (int b : {SB_HORZ, SB_VERT})
        {
            if (bar != SB_BOTH && (int)bar != b)
                continue;
            ScrollBarData& d = g_bars[h][Index(b)];
            changed = changed || d.disabled != (arrows & ESB_DISABLE_BOTH);
            d.disabled = arrows & ESB_DISABLE_BOTH;
        }
    }
    if (changed)
        ui::RedrawNcScrollBars(h);
    // As the original: FALSE when the arrows already were as asked.
    return changed;
}

namespace uitest
{
size_t ScrollStateCount()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_bars.size();
}
} // namespace uitest

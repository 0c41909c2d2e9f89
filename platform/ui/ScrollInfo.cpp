// The scroll bars of a window (WS_HSCROLL/WS_VSCROLL, kept beside the
// window) and of scroll-bar controls (SB_CTL, through the control's messages).
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/UiTest.h"

namespace
{
struct BarState
{
    int lo = 0, hi = 100, pos = 0;
    UINT page = 0;
};
std::mutex g_lock;
std::unordered_map<HWND, BarState[2]> g_bars;

int Clamp(const BarState& b, int pos)
{
    int maxPos = b.hi - std::max(0, (int)b.page - 1);
    return std::clamp(pos, b.lo, std::max(b.lo, maxPos));
}

// Reads never add an entry: a window that never had scroll info set answers
// the defaults, and the table holds only windows that set something.
BarState ReadBar(HWND h, int bar)
{
    auto it = g_bars.find(h);
    return it == g_bars.end() ? BarState{} : it->second[bar == SB_VERT ? 1 : 0];
}

void Redraw(HWND h)
{
    RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}
} // namespace

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw)
{
    if (!IsWindow(h) || !si)
        return 0;
    if (bar == SB_CTL)
        return (int)SendMessage(h, SBM_SETSCROLLINFO, redraw, (LPARAM)si);
    int pos;
    {
        std::lock_guard<std::mutex> g(g_lock);
        BarState& b = g_bars[h][bar == SB_VERT ? 1 : 0];
        if (si->fMask & SIF_RANGE)
        {
            b.lo = si->nMin;
            b.hi = si->nMax;
        }
        if (si->fMask & SIF_PAGE)
            b.page = si->nPage;
        if (si->fMask & SIF_POS)
            b.pos = si->nPos;
        b.pos = Clamp(b, b.pos);
        pos = b.pos;
    }
    if (redraw)
        Redraw(h);
    return pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si)
{
    if (!IsWindow(h) || !si)
        return FALSE;
    if (bar == SB_CTL)
        return (BOOL)SendMessage(h, SBM_GETSCROLLINFO, 0, (LPARAM)si);
    std::lock_guard<std::mutex> g(g_lock);
    BarState b = ReadBar(h, bar);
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

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw)
{
    if (!IsWindow(h))
        return 0;
    if (bar == SB_CTL)
        return (int)SendMessage(h, SBM_SETPOS, (WPARAM)pos, redraw);
    int old;
    {
        std::lock_guard<std::mutex> g(g_lock);
        BarState& b = g_bars[h][bar == SB_VERT ? 1 : 0];
        old = b.pos;
        b.pos = Clamp(b, pos);
    }
    if (redraw)
        Redraw(h);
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
    {
        std::lock_guard<std::mutex> g(g_lock);
        BarState& b = g_bars[h][bar == SB_VERT ? 1 : 0];
        b.lo = minPos;
        b.hi = maxPos;
        b.pos = Clamp(b, b.pos);
    }
    if (redraw)
        Redraw(h);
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
    BarState b = ReadBar(h, bar);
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
    DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
    DWORD st = (DWORD)GetWindowLong(h, GWL_STYLE);
    DWORD ns = show ? (st | bits) : (st & ~bits);
    if (ns != st)
    {
        SetWindowLong(h, GWL_STYLE, (LONG)ns);
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT, UINT) { return IsWindow(h); }

// Called by the window manager after WM_NCDESTROY: the window's bars go with it.
namespace ui
{
void ForgetWindowScrollBars(HWND h)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_bars.erase(h);
}
} // namespace ui

namespace uitest
{
size_t ScrollStateCount()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_bars.size();
}
} // namespace uitest

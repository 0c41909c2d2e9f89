// The non-client area of a window: where the frame, caption, menu bar,
// client edge and scroll bars lie, how the window scroll bars look and are
// tracked, and the menu bar. Internal to the layer.
#pragma once

#include <vector>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/UiInternal.h"

namespace ui
{
// Timer ids the layer sets on a window for itself; they never reach the
// window procedure.
constexpr UINT_PTR kScrollRepeatTimer = 0xFFFF0001u;
constexpr UINT_PTR kHoverTimer = 0xFFFF0002u;
// Auto-repeat of a held scroll-bar arrow or page area.
constexpr UINT kScrollFirstDelay = 300;
constexpr UINT kScrollRepeatDelay = 50;
// A thumb dragged further to the side of its bar than this many bar widths
// goes back to where the drag began.
constexpr int kThumbSnapBack = 8;

// The parts of a window, in window coordinates, from the outside in:
// border, caption, menu bar, client edge, scroll bars, client area.
struct NcLayout
{
    RECT window{};  // 0,0 .. cx,cy
    RECT inner{};   // inside the border
    RECT caption{}; // empty without WS_CAPTION
    RECT menu{};    // the menu bar; empty without one
    RECT edge{};    // where the client edge is drawn (inside caption and menu)
    RECT vbar{}, hbar{}, corner{};
    bool hasV = false, hasH = false;
    RECT client{};
};
NcLayout ComputeNcLayout(Wnd* w, int cx, int cy);
inline NcLayout ComputeNcLayout(Wnd* w)
{
    return ComputeNcLayout(w, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
}
// The height of one row of the menu bar a top-level window shows (0
// without one); the bar takes MenuBarRows of them.
int MenuBarHeight(Wnd* w);

// ---- window scroll bars ----
struct ScrollBarData
{
    int lo = 0, hi = 100, pos = 0;
    UINT page = 0;
    int trackPos = 0;
    bool tracking = false; // the thumb is being dragged: drawn at trackPos
    UINT disabled = 0;     // ESB_DISABLE_* arrows
};
// The state of a window's bar (SB_HORZ/SB_VERT); defaults for a window
// that never set any.
ScrollBarData ReadScrollBar(HWND h, int bar);
void SetScrollBarTracking(HWND h, int bar, bool tracking, int trackPos);
// The largest position the bar can take (max - page + 1, not below min).
int ScrollMaxPos(const ScrollBarData& d);

enum ScrollPart
{
    kSbNone,
    kSbUpArrow,
    kSbPageUp,
    kSbThumb,
    kSbPageDown,
    kSbDownArrow
};
struct ScrollGeometry
{
    RECT up{}, down{}, thumb{};
    int trackLo = 0, trackHi = 0; // along the bar
    int thumbLen = 0;
    bool thumbShown = false;
    bool enabled = true;
};
ScrollGeometry ComputeScrollGeometry(const RECT& bar, bool vertical, const ScrollBarData& d,
                                     bool windowEnabled);
int ScrollPartAt(const ScrollGeometry& g, const RECT& bar, bool vertical, POINT p);
// The position a thumb whose leading edge is at `lead` (along the bar) stands for.
int ScrollPosFromThumb(const ScrollGeometry& g, const ScrollBarData& d, int lead);
void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBarData& d,
                   bool windowEnabled, int pressedPart);
// Draws the window's scroll bars now (WM_NCPAINT does the same as part of
// the frame).
void PaintNcScrollBars(HWND h, HDC windowDc, int pressedBar = -1, int pressedPart = kSbNone);
void RedrawNcScrollBars(HWND h);
// The modal tracking of a press on a window scroll bar: arrows and page
// areas repeat while held, the thumb follows the mouse; ends with the
// button's release (or the capture's loss) and SB_ENDSCROLL.
void TrackNcScrollBar(HWND h, int bar, POINT screen);
// One step of a modal mouse loop of h holding the capture: the next mouse
// message for h, Esc pressed, or the WM_TIMER `timer` of h, with everything
// else dispatched meanwhile; false when the loop is over (the capture or the
// window gone, WM_QUIT posted again for the loop outside).
bool NextCapturedMessage(HWND h, MSG* m, UINT_PTR timer = 0);

// ---- menu bar (Menu.cpp) ----
// Item rectangles of a bar menu laid out in `bar` (window coordinates).
std::vector<RECT> MenuBarItemRects(HMENU m, const RECT& bar);
// The rows the bar menu takes in a window `width` pixels wide.
int MenuBarRows(HMENU m, int width);
// state: 1 = hot (raised), 2 = open (sunken) for item `item`.
void DrawMenuBarItems(HDC dc, HMENU m, const RECT& bar, int item, int state);
// Opens the bar's item: its pop-up (WM_INITMENUPOPUP, then the chosen
// command as WM_COMMAND) or, for a plain command on the bar, the command.
void TrackMenuBarItem(HWND h, int item);
// The item whose '&' letter is ch, or -1.
int MenuBarMnemonic(HMENU m, unsigned char ch);
// Keyboard menu mode after Alt or F10: the first title is selected, Left and
// Right move, Enter/Down or a letter open, Esc/Alt leave.
void MenuBarKeyboardMode(HWND h);
void PaintNcMenuBar(HWND h, int item, int state);
// The window's system menu at (x, y), screen coordinates, its items
// enabled as the window's state and styles allow (WM_INITMENU and
// WM_INITMENUPOPUP with the system-menu flag first): the command chosen,
// 0 when none (a grey item is never chosen).
int TrackSystemMenu(HWND h, int x, int y);
} // namespace ui

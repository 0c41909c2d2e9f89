// What the two splitter bars share: drag limits, the modal drag loop and the
// layout of the attached controls after a move (internal to the library).
#pragma once

#include <vector>

#include "platform/ui/Afx.h"

#ifndef WM_RELAYOUT
#define WM_RELAYOUT (WM_USER + 510)
#endif

namespace splitter
{
enum : DWORD
{
    kLeft = 1,
    kRight = 2,
    kAbove = 4,
    kBelow = 8,
    kStretch = 0x100
};

struct Attached
{
    HWND wnd;
    int minSize;
    int maxSize; // 0: none
    DWORD flags; // side bits | kStretch
};

inline bool Horizontal(DWORD orientation)
{
    return (orientation & 1) != 0;
}

// The side of `ctl` relative to `bar` from their window rectangles.
DWORD SideOf(HWND bar, HWND ctl, DWORD orientation);
// The range [low, high] for the bar's top (horizontal) or left (vertical)
// edge in screen coordinates; FALSE when it is empty.
bool Limits(HWND bar, HWND dialog, DWORD orientation, const std::vector<Attached>& items,
            bool useMax, int* low, int* high);
// The cursor clip rectangle for a press at client point `press`.
RECT ClipRect(HWND bar, DWORD orientation, int low, int high, POINT press);
// Runs the drag from a press at client point `press`; moves the bar, lays
// out the controls and sends WM_RELAYOUT when it moved. TRUE when it moved.
bool Drag(CWnd* bar, CWnd* dialog, DWORD orientation, const std::vector<Attached>& items,
          bool useMax, POINT press);
void SetSplitCursor(DWORD orientation);
} // namespace splitter

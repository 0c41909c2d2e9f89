// A control that scrolls its own content with its window scroll bars (the
// list view, the tree view): the bars set from the content until they
// settle, and a bar's WM_VSCROLL/WM_HSCROLL turned into the position asked
// for. Internal to the layer.
#pragma once

#include <functional>

#include "platform/ui/UiInternal.h"

namespace ui
{
// Fills what the content needs of the vertical bar (v) and the horizontal
// one (x) for the client rectangle it is given: nMax, nPage and nPos (nMin
// is 0, fMask SIF_RANGE | SIF_PAGE | SIF_POS). A bar with nothing to scroll
// hides itself; a bar whose fMask the function clears is left alone.
using ContentBarsFn = std::function<void(const RECT& client, SCROLLINFO& v, SCROLLINFO& x)>;
// Sets both bars from `content`. A bar that comes or goes takes or gives
// back client area, so the content is asked again with the new client
// rectangle until the bars settle (at most three times). `busy` is the
// control's own flag: while it is set (the WM_SIZE a bar's coming sends
// back), the call does nothing.
void SyncContentScrollBars(HWND h, bool& busy, const ContentBarsFn& content);
// The position a WM_VSCROLL/WM_HSCROLL asks for (into *target), from the
// current `pos` by `line` or `page` steps; SB_TOP/SB_LEFT ask for 0 and
// SB_BOTTOM/SB_RIGHT for a position past any end (the caller clamps). While
// the window's own bar drags its thumb, the thumb's place is the bar's
// 32-bit nTrackPos (the message carries only 16 bits), otherwise the
// message's. False for a code that asks for no position (SB_ENDSCROLL).
bool ScrollRequest(HWND h, UINT msg, WPARAM wp, LPARAM lp, int pos, int line, int page,
                   int* target);
} // namespace ui

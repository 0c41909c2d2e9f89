// The window scroll bars of a control that scrolls its own content.
#include "platform/ui/ContentScroll.h"

#include "platform/ui/NcArea.h"

namespace ui
{
// Links a control's content to its window scroll bars in both directions. One function pushes the
// content's measurements into the bars and compares the window style before and after to see
// whether a bar appeared or vanished. The other turns a scroll message into a wanted position,
// which it neither clamps nor applies; that is left to the caller.
void SyncContentScrollBars(HWND h, bool& busy, const ContentBarsFn& content)
{
    if (busy)
        return;
    busy = true;
    for (int pass = 0; pass < 3 && IsWindow(h); ++pass)
    {
        // If pass one brings up the vertical bar, these bits differ afterwards and pass two
        // measures the narrower client area.
        DWORD before = (DWORD)GetWindowLong(h, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL);
        RECT c;
        GetClientRect(h, &c);
        SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        SCROLLINFO x = v;
        content(c, v, x);
        if (v.fMask)
            SetScrollInfo(h, SB_VERT, &v, TRUE);
        if (x.fMask)
            SetScrollInfo(h, SB_HORZ, &x, TRUE);
        if (((DWORD)GetWindowLong(h, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) == before)
            break;
    }
    busy = false;
}

// Targets may fall outside the range: pos 3 with a page of 10 gives -7 for SB_PAGEUP.
bool ScrollRequest(HWND h, UINT msg, WPARAM wp, LPARAM lp, int pos, int line, int page, int* target)
{
    // The codes of the two bars share their values (SB_LINEUP = SB_LINELEFT ...).
    switch (LOWORD(wp))
    {
    case SB_LINEUP:
        *target = pos - line;
        return true;
    case SB_LINEDOWN:
        *target = pos + line;
        return true;
    case SB_PAGEUP:
        *target = pos - page;
        return true;
    case SB_PAGEDOWN:
        *target = pos + page;
        return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
    {
        *target = (int)HIWORD(wp);
        ScrollBarData d = ReadScrollBar(h, msg == WM_VSCROLL ? SB_VERT : SB_HORZ);
        // A null lp means the window's own bar, as a separate scroll bar control passes its handle
        // there.
        if (!lp && d.tracking)
            *target = d.trackPos;
        return true;
    }
    case SB_TOP:
        *target = 0;
        return true;
    case SB_BOTTOM:
        *target = 1 << 30;
        return true;
    }
    return false;
}
} // namespace ui

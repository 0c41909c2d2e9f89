/*
 * Turns a press on a splitter bar into a modal drag and rearranges the attached controls
 * afterwards. Drag asks Limits how far the bar's edge may travel, then ClipRect turns that range
 * into bounds for the pointer. Its message loop only draws an outline; the bar and the controls
 * stay put until the loop ends. Then the bar moves, LayOut applies the same distance to the
 * controls, and the dialog is told. Limits and ClipRect work in screen coordinates, the outline
 * and LayOut in the dialog's client coordinates.
 */
#include "controls/SplitterCore.h"

#include <algorithm>

namespace splitter
{
// Compares one far edge only: the bottoms for a horizontal bar, the right edges for a vertical
// one. Equal edges count as below or left.
DWORD SideOf(HWND bar, HWND ctl, DWORD orientation)
{
    RECT b, c;
    ::GetWindowRect(bar, &b);
    ::GetWindowRect(ctl, &c);
    if (Horizontal(orientation))
        return c.bottom < b.bottom ? kAbove : kBelow;
    return c.right > b.right ? kRight : kLeft;
}

// Starts from the dialog's client area and narrows the range with each live control, so the
// tightest one decides. low and high are filled in even when the result is false.
bool Limits(HWND bar, HWND dialog, DWORD orientation, const std::vector<Attached>& items,
            bool useMax, int* low, int* high)
{
    RECT B, P;
    ::GetWindowRect(bar, &B);
    ::GetClientRect(dialog, &P);
    ::MapWindowPoints(dialog, nullptr, (LPPOINT)&P, 2);
    bool horz = Horizontal(orientation);
    int lo = horz ? P.top : P.left, hi = horz ? P.bottom : P.right;
    for (const Attached& a : items)
    {
        if (!::IsWindow(a.wnd))
            continue;
        RECT I;
        ::GetWindowRect(a.wnd, &I);
        bool stretch = (a.flags & kStretch) != 0;
        // A maximum counts only for a stretched control and only with useMax; M of 0 means no
        // upper size.
        int m = a.minSize, M = useMax && stretch ? a.maxSize : 0;
        int ih = I.bottom - I.top, iw = I.right - I.left;
        if (horz)
        {
            if (a.flags & kAbove)
            {
                // Example: bar top 200, a stretched control above it 80 high, minimum 30: lo
                // becomes 200 - 50 = 150. With a maximum of 120, hi becomes 200 + 40 = 240. An
                // unstretched control keeps its height, so it can rise only until its top meets
                // the dialog's.
                lo = std::max(lo, stretch ? B.top - (ih - m) : B.top - (I.top - P.top));
                if (M > 0 && B.top + (M - ih) > 0)
                    hi = std::min(hi, B.top + (M - ih));
            }
            else if (a.flags & kBelow)
            {
                hi = std::min(hi, stretch ? B.bottom + (ih - m) : B.bottom + (P.bottom - I.bottom));
                if (M > 0 && B.bottom - (M - ih) > 0)
                    lo = std::max(lo, B.bottom - (M - ih));
            }
        }
        else
        {
            if (a.flags & kLeft)
            {
                lo = std::max(lo, stretch ? B.left - (iw - m) : B.left - (I.right - P.left));
                if (M > 0 && B.left + (M - iw) > 0)
                    hi = std::min(hi, B.left + (M - iw));
            }
            else if (a.flags & kRight)
            {
                hi = std::min(hi, stretch ? B.right + (iw - m) : B.right + (P.right - I.left));
                if (M > 0 && B.right - (M - iw) > 0)
                    lo = std::max(lo, B.right - (M - iw));
            }
        }
    }
    *low = lo;
    *high = hi;
    // A single possible position also counts as empty, so Drag does not start for it.
    return hi > lo;
}

RECT ClipRect(HWND bar, DWORD orientation, int low, int high, POINT press)
{
    RECT B;
    ::GetWindowRect(bar, &B);
    RECT clip = B;
    if (Horizontal(orientation))
    {
        // The pointer keeps its grip point on the bar: with low 150 and a press 3 pixels below the
        // bar's top, it may go up to 153. The other axis keeps the bar's own extent.
        clip.top = low + press.y;
        clip.bottom = high + press.y;
    }
    else
    {
        clip.left = low + press.x;
        clip.right = high + press.x;
    }
    return clip;
}

namespace
{
// A positive delta means down or right. A stretched control moves only the edge facing the bar,
// the others move whole. Redrawing is suppressed per control and the dialog is invalidated once at
// the end.
void LayOut(HWND dialog, DWORD orientation, const std::vector<Attached>& items, int delta)
{
    bool horz = Horizontal(orientation);
    for (const Attached& a : items)
    {
        if (!::IsWindow(a.wnd))
            continue;
        RECT r;
        ::GetWindowRect(a.wnd, &r);
        ::MapWindowPoints(nullptr, dialog, (LPPOINT)&r, 2);
        if (!(a.flags & kStretch))
        {
            if (horz)
                OffsetRect(&r, 0, delta);
            else
                OffsetRect(&r, delta, 0);
        }
        else if (a.flags & kAbove)
            r.bottom += delta;
        else if (a.flags & kBelow)
            r.top += delta;
        else if (a.flags & kLeft)
            r.right += delta;
        else if (a.flags & kRight)
            r.left += delta;
        ::SetWindowPos(a.wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    ::InvalidateRect(dialog, nullptr, TRUE);
}
} // namespace

// Does nothing and returns false when the bar or dialog is missing, the mouse is already captured
// or there is no room to move. Otherwise it blocks until the drag ends, still dispatching the
// messages it does not consume.
bool Drag(CWnd* bar, CWnd* dialog, DWORD orientation, const std::vector<Attached>& items,
          bool useMax, POINT press)
{
    if (!bar || !dialog || !dialog->m_hWnd || ::GetCapture())
        return false;
    int low = 0, high = 0;
    if (!Limits(bar->m_hWnd, dialog->m_hWnd, orientation, items, useMax, &low, &high))
        return false;
    RECT clip = ClipRect(bar->m_hWnd, orientation, low, high, press);
    // Limits has already ensured room along the movement, so this catches a bar with no extent
    // across it.
    if (IsRectEmpty(&clip))
        return false;
    bool horz = Horizontal(orientation);
    ::ClipCursor(&clip);
    ::SetCapture(bar->m_hWnd);
    RECT start;
    ::GetWindowRect(bar->m_hWnd, &start);
    ::MapWindowPoints(nullptr, dialog->m_hWnd, (LPPOINT)&start, 2);
    SIZE thick{start.right - start.left, start.bottom - start.top};
    RECT shown = start;
    CDC* dc = dialog->GetDC();
    if (dc)
        dc->DrawDragRect(&shown, thick, nullptr, thick);
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    while (true)
    {
        // A dispatched message may have moved the capture elsewhere; the button release might then
        // never arrive here.
        if (::GetCapture() != bar->m_hWnd)
            break;
        BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0)
        {
            // WM_QUIT (or a dead queue) ends the drag; the quit is posted
            // again so that the loop that owns it still sees it.
            quit = got == 0;
            quitCode = msg.wParam;
            break;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN)
            break;
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        {
            if (msg.wParam == VK_ESCAPE)
                break;
            continue; // swallowed
        }
        if (msg.message == WM_MOUSEMOVE && msg.hwnd == bar->m_hWnd)
        {
            // Under capture the pointer can be left of or above the bar, so the words are signed:
            // 0xFFFB must read as -5.
            int x = (SHORT)LOWORD(msg.lParam), y = (SHORT)HIWORD(msg.lParam);
            // The cursor clip keeps the pointer inside the limits where the
            // platform can confine it; the offset is held to them as well.
            RECT barScreen;
            ::GetWindowRect(bar->m_hWnd, &barScreen);
            int edge = horz ? barScreen.top : barScreen.left;
            // The bar has not moved yet, so this is the whole distance from the press, not a step
            // since the last message.
            int offset = horz ? y - press.y : x - press.x;
            // With the edge at 200 and limits 150 to 240, the offset is held to -50 through 40.
            // Limits returned true, so the bounds are in the order std::clamp requires.
            offset = std::clamp(offset, low - edge, high - edge);
            RECT next = start;
            if (horz)
                OffsetRect(&next, 0, offset);
            else
                OffsetRect(&next, offset, 0);
            if (dc)
                dc->DrawDragRect(&next, thick, &shown, thick);
            shown = next;
            continue;
        }
        ::DispatchMessage(&msg);
    }
    if (dc)
    {
        // Erases the last outline. This has to precede the move, because the outline is inverted
        // onto the pixels beneath it.
        RECT none{0, 0, 0, 0};
        dc->DrawDragRect(&none, SIZE{0, 0}, &shown, thick);
        dialog->ReleaseDC(dc);
    }
    // Released only while the bar still has it, so a window that took the capture keeps it.
    if (::GetCapture() == bar->m_hWnd)
        ::ReleaseCapture();
    ::ClipCursor(nullptr);
    if (quit)
        ::PostQuitMessage((int)quitCode);
    if ((horz ? shown.top == start.top : shown.left == start.left))
        return false;
    ::MoveWindow(bar->m_hWnd, shown.left, shown.top, shown.right - shown.left,
                 shown.bottom - shown.top, TRUE);
    // The message is sent after the controls are laid out, so the dialog's handler sees the final
    // positions.
    LayOut(dialog->m_hWnd, orientation, items,
           horz ? shown.top - start.top : shown.left - start.left);
    ::SendMessage(dialog->m_hWnd, WM_RELAYOUT, 0, (LPARAM)::GetDlgCtrlID(bar->m_hWnd));
    return true;
}

void SetSplitCursor(DWORD orientation)
{
    // The framework's split cursors when a module carries them, else the
    // system's sizing cursors of the same directions.
    LPCSTR id = MAKEINTRESOURCE(Horizontal(orientation) ? 30981 : 30980);
    HINSTANCE module = AfxFindResourceHandle(id, RT_GROUP_CURSOR);
    HCURSOR cursor = module ? LoadCursor(module, id) : nullptr;
    // Tests the cursor, not the module, so a failed load from a found module falls back too.
    if (!cursor)
        cursor = LoadCursor(nullptr, Horizontal(orientation) ? IDC_SIZENS : IDC_SIZEWE);
    ::SetCursor(cursor);
}
} // namespace splitter

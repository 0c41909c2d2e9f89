/*
 * Builds a list's client area in a bitmap and copies it to the screen, so that background, grid
 * lines and rows appear together. PaintListClient fixes the order: background, then the caller's
 * callback, then the rows, which therefore lie over whatever the callback drew. The header is a
 * window of its own; HeaderRect finds its area, which PaintListClient leaves out and ListBodyRect
 * cuts off the top. The functions keep nothing between calls and measure the list afresh each
 * time.
 */
#include "controls/ListPaint.h"

#include <algorithm>
#include <cstring>

#include "controls/DrawFunctions.h"

namespace
{
// The header's rectangle in the list's client coordinates, empty when the
// list shows none.
CRect HeaderRect(CListCtrl& list)
{
    // Stays empty for a missing, hidden or switched-off header, which callers test with
    // IsRectEmpty.
    CRect hr(0, 0, 0, 0);
    CHeaderCtrl* header = list.GetHeaderCtrl();
    if (header && !(list.GetStyle() & LVS_NOCOLUMNHEADER) && header->IsWindowVisible())
    {
        header->GetWindowRect(&hr);
        list.ScreenToClient(&hr);
    }
    return hr;
}
} // namespace

CRect ListBodyRect(CListCtrl& list)
{
    CRect r;
    list.GetClientRect(&r);
    CRect hr = HeaderRect(list);
    // With a header from 0 to 20 the body starts at 20.
    if (!hr.IsRectEmpty())
        r.top = std::max(r.top, hr.bottom);
    return r;
}

void PaintListClient(CListCtrl& list, const std::function<void(HDC)>& under)
{
    HWND h = list.m_hWnd;
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(h, &ps);
    if (!dc)
        return;
    CRect client;
    list.GetClientRect(&client);
    CRect hr = HeaderRect(list);
    if (!hr.IsRectEmpty())
        ::ExcludeClipRect(dc, hr.left, hr.top, hr.right, hr.bottom);
    RECT clip;
    // With only the header to repaint nothing is left here, but BeginPaint still needs its
    // EndPaint.
    if (::GetClipBox(dc, &clip) == NULLREGION || ::IsRectEmpty(&clip))
    {
        ::EndPaint(h, &ps);
        return;
    }
    HDC mem = ::CreateCompatibleDC(dc);
    // The bitmap spans the whole client, not just the clip box, so client coordinates hold on both
    // DCs without an offset. It is made from dc because a new memory DC is monochrome.
    HBITMAP bm =
        ::CreateCompatibleBitmap(dc, std::max(1, client.Width()), std::max(1, client.Height()));
    HGDIOBJ oldBm = ::SelectObject(mem, bm);
    ::IntersectClipRect(mem, clip.left, clip.top, clip.right, clip.bottom);
    COLORREF bk = list.IsWindowEnabled() ? list.GetBkColor() : ::GetSysColor(COLOR_BTNFACE);
    // CLR_NONE means no background colour and cannot make a brush, so the system's window colour
    // stands in.
    if (bk == CLR_NONE)
        bk = ::GetSysColor(COLOR_WINDOW);
    HBRUSH brush = ::CreateSolidBrush(bk);
    ::FillRect(mem, &clip, brush);
    ::DeleteObject(brush);
    // Calling an empty std::function would throw.
    if (under)
        under(mem);
    // Straight to the list view's own procedure: it paints the rows.
    list.DefWindowProc(WM_PRINTCLIENT, (WPARAM)mem, PRF_CLIENT);
    ::BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem,
             clip.left, clip.top, SRCCOPY);
    ::SelectObject(mem, oldBm);
    ::DeleteObject(bm);
    ::DeleteDC(mem);
    ::EndPaint(h, &ps);
}

void DrawListGridLines(CListCtrl& list, HDC dc, COLORREF color, BOOL stopAtLast)
{
    int count = list.GetItemCount();
    if (count == 0)
        return;
    CRect client;
    list.GetClientRect(&client);
    int top = list.GetTopIndex();
    RECT topRow{};
    list.GetItemRect(top, &topRow, LVIR_BOUNDS);
    // Every row is taken to be as high as the top one; the minimum of 1 keeps the lines moving
    // down.
    int rowH = std::max(1, (int)(topRow.bottom - topRow.top));
    int bottom = client.bottom, right = client.right;
    // The extra line is for the row that is only partly visible at the bottom.
    int lines = list.GetCountPerPage() + 1;
    CHeaderCtrl* header = list.GetHeaderCtrl();
    int columns = header ? header->GetItemCount() : 0;
    if (stopAtLast)
    {
        RECT last{};
        list.GetItemRect(count - 1, &last, LVIR_BOUNDS);
        bottom = std::min(bottom, (int)last.bottom);
        if (columns > 0)
        {
            RECT item{};
            header->GetItemRect(columns - 1, &item);
            right = std::min(right, (int)(topRow.left + item.right));
        }
        // With 10 rows and row 7 on top, three rows remain, so at most three lines are drawn.
        lines = std::min(lines, count - top);
    }
    for (int c = 0; c < columns; ++c)
    {
        RECT item{};
        header->GetItemRect(c, &item);
        // Header positions ignore horizontal scrolling, but the row's left edge moves with it:
        // scrolled by 50, left is -50 and a column ending at 120 gets its line at 70.
        int xr = topRow.left + item.right;
        DrawLine(dc, xr, client.top, xr, bottom, color);
    }
    // A top row ending at 40 with rows 20 high gives lines at 39, 59 and 79.
    int y = topRow.bottom - 1;
    for (int i = 0; i < lines; ++i, y += rowH)
        DrawLine(dc, client.left, y, right, y, color);
}

void DrawListBlankPrompt(CListCtrl& list, HDC dc, const char* text, COLORREF color, HFONT font)
{
    if (!text || !*text)
        return;
    CRect r = ListBodyRect(list);
    HGDIOBJ old = ::SelectObject(dc, font ? (HGDIOBJ)font : ::GetStockObject(DEFAULT_GUI_FONT));
    int mode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = ::SetTextColor(dc, color);
    ::DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, old);
}

void PlaceListIndicator(CWnd& list, CWnd& indicator, const char* text)
{
    HFONT font = (HFONT)indicator.SendMessage(WM_GETFONT);
    HDC dc = ::GetDC(list.m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, font ? (HGDIOBJ)font : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz{};
    ::GetTextExtentPoint32(dc, text, (int)strlen(text), &sz);
    ::SelectObject(dc, old);
    ::ReleaseDC(list.m_hWnd, dc);
    // A text of 60 by 12 gives a window of 62 by 14; in a client of 300 by 200 it is placed at
    // 236, 184.
    int w = sz.cx + 2, h = sz.cy + 2;
    CRect client;
    list.GetClientRect(&client);
    indicator.SetWindowText(text);
    indicator.SetWindowPos(nullptr, client.right - 2 - w, client.bottom - 2 - h, w, h,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    indicator.Invalidate(FALSE);
}

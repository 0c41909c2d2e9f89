/*
 * Paints the tabs in two passes: the erase handler lays down the background, the outline and the
 * line along the tab strip, then the paint handler draws each tab over it through a memory DC.
 * With the owner-draw style both handlers fall back to the control's own processing, and DrawItem
 * supplies only the text. The page rectangle is worked out separately from the item rectangles, so
 * it follows the current tab layout and has to be asked for again after a resize.
 */
#include "controls/FlexTabCtrl.h"

#include <algorithm>

#include "controls/DrawFunctions.h"
#include "controls/MemDC.h"

BEGIN_MESSAGE_MAP(CFlexTabCtrl, CTabCtrl)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CFlexTabCtrl::CFlexTabCtrl() = default;
CFlexTabCtrl::~CFlexTabCtrl() = default;

// Each tab pushes the strip-side edge inward, so with several rows the innermost row decides. For
// a client height of 200 and top tabs ending at 21, the top goes from 1 to 22 and the bottom is
// 199. With no tabs only the one-pixel trim remains.
void CFlexTabCtrl::GetAttachRect(RECT* out)
{
    if (!out)
        return;
    RECT r;
    GetClientRect(&r);
    r.top += 1;
    r.bottom -= 1;
    DWORD style = GetStyle();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        RECT t;
        if (!GetItemRect(i, &t))
            continue;
        // The vertical cases come first because TCS_RIGHT and TCS_BOTTOM share one bit; testing
        // TCS_BOTTOM earlier would take right-hand tabs for bottom ones.
        if ((style & TCS_VERTICAL) && (style & TCS_RIGHT))
            r.right = std::min(r.right, t.left - 1);
        else if (style & TCS_VERTICAL)
            r.left = std::max(r.left, t.right + 1);
        else if (style & TCS_BOTTOM)
            r.bottom = std::min(r.bottom, t.top - 1);
        else
            r.top = std::max(r.top, t.bottom + 1);
    }
    *out = r;
}

BOOL CFlexTabCtrl::OnEraseBkgnd(CDC* cdc)
{
    if (OwnerDrawn())
        return (BOOL)Default();
    HDC dc = cdc->GetSafeHdc();
    RECT client;
    GetClientRect(&client);
    if (!(GetExStyle() & WS_EX_CLIENTEDGE))
    {
        HPEN pen = CreatePen(PS_SOLID, 1, kEdgeColor);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
        // Rectangle fills with the selected brush as well as drawing the outline, and its right
        // and bottom bounds are exclusive, so the edge stays inside the client area.
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    RECT first;
    if (GetItemCount() > 0 && GetItemRect(0, &first))
    {
        int y = (GetStyle() & TCS_BOTTOM) ? first.top + 1 : first.bottom - 1;
        ::DrawLine(dc, client.left, y, client.right, y, kEdgeColor);
    }
    return TRUE;
}

void CFlexTabCtrl::OnPaint()
{
    if (OwnerDrawn())
    {
        Default();
        return;
    }
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    // Declared after the paint DC, so it is destroyed first, while that DC still exists.
    CMemDC mem(&paint, &client);
    HDC dc = mem.GetSafeHdc();
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < GetItemCount(); ++i)
        DrawTab(dc, i);
    SelectObject(dc, oldFont);
}

void CFlexTabCtrl::DrawTab(HDC dc, int index)
{
    RECT r;
    // An empty rectangle would give no usable bitmap below.
    if (!GetItemRect(index, &r) || r.right <= r.left || r.bottom <= r.top)
        return;
    char text[257] = "";
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_STATE;
    item.pszText = text;
    item.cchTextMax = 256;
    item.dwStateMask = TCIS_BUTTONPRESSED;
    GetItem(index, &item);
    text[256] = 0;
    bool selected = index == GetCurSel();
    bool bottom = (GetStyle() & TCS_BOTTOM) != 0;
    int w = r.right - r.left, h = r.bottom - r.top;

    // The tab's face in an off-screen picture of its rectangle, clipped to a
    // rounded rectangle that runs 6 pixels past the page side, so that only
    // the two outer corners are round.
    HDC off = CreateCompatibleDC(dc);
    // Made from `dc`, not from `off`: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with it would lose the colours.
    HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBm = SelectObject(off, bm);
    // The existing background is copied in first, since whatever the rounded clip or the shorter
    // gradient leaves untouched goes back to `dc` with the tab.
    BitBlt(off, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    HRGN clip = bottom ? CreateRoundRectRgn(-1, -6, w + 1, h + 1, 6, 6)
                       : CreateRoundRectRgn(-1, -1, w + 1, h + 6, 6, 6);
    SelectClipRgn(off, clip);
    if (selected)
    {
        RECT all{0, 0, w, h};
        FillRect(off, &all, GetSysColorBrush(COLOR_BTNFACE));
    }
    else
    {
        // An unselected face is one row shorter on the page side, whereas the selected one fills
        // the full height and so joins the page. For top tabs with h = 20 the rectangle ends at
        // 19.
        RECT face = bottom ? RECT{0, 1, w, h} : RECT{0, 0, w, h - 1};
        ::GradientFill(off, &face, RGB(255, 255, 255), kGradientTo, 1);
    }
    HPEN pen = CreatePen(PS_SOLID, 1, kEdgeColor);
    HGDIOBJ oldPen = SelectObject(off, pen);
    // The hollow brush keeps RoundRect from filling over the face just drawn.
    HGDIOBJ oldBrush = SelectObject(off, GetStockObject(HOLLOW_BRUSH));
    if (bottom)
        RoundRect(off, 0, -6, w, h, 6, 6);
    else
        RoundRect(off, 0, 0, w, h + 6, 6, 6);
    SelectObject(off, oldBrush);
    SelectObject(off, oldPen);
    DeleteObject(pen);
    SelectClipRgn(off, nullptr);
    DeleteObject(clip);
    BitBlt(dc, r.left, r.top, w, h, off, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(off, oldBm);
    DeleteObject(bm);
    DeleteDC(off);

    int x = r.left;
    HIMAGELIST images = (HIMAGELIST)SendMessage(TCM_GETIMAGELIST);
    if (images && item.iImage >= 0 && item.iImage < ImageList_GetImageCount(images))
    {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        ImageList_Draw(images, item.iImage, dc, x + 4, r.top + (h - cy) / 2, ILD_TRANSPARENT);
        x += 4 + cx;
    }
    // With a 16-pixel image the text starts 4 + 16 + 4 = 24 pixels from the tab's left edge,
    // without one 4 pixels.
    RECT textRect{x + 4, r.top, r.right, r.bottom};
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = selected ? ::SetTextColor(dc, kSelectedText) : ::GetTextColor(dc);
    ::DrawText(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER);
    ::SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

void CFlexTabCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    char text[257] = "";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    GetItem((int)dis->itemID, &item);
    text[256] = 0;
    RECT r = dis->rcItem;
    int oldMode = SetBkMode(dis->hDC, TRANSPARENT);
    COLORREF oldColor = ::GetTextColor(dis->hDC);
    if (dis->itemState & ODS_SELECTED)
        ::SetTextColor(dis->hDC, kSelectedText);
    ::DrawText(dis->hDC, text, -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    ::SetTextColor(dis->hDC, oldColor);
    SetBkMode(dis->hDC, oldMode);
}

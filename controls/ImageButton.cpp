/*
 * Draws the button off screen and copies the finished picture over in one step. PreSubclassWindow
 * sets the flat style before the base class takes the window over, and DrawItem answers each
 * owner-draw request, with StateImageIndex picking the image.
 */
#include "controls/ImageButton.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CImageButton, CFlexButton)
END_MESSAGE_MAP()

void CImageButton::PreSubclassWindow()
{
    ModifyStyle(0, BS_FLAT);
    CFlexButton::PreSubclassWindow();
}

void CImageButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    RECT client;
    GetClientRect(&client);
    HDC mem = CreateCompatibleDC(dis->hDC);
    // CreateCompatibleBitmap needs a real size, so an empty client still gets 1 by 1 pixel.
    HBITMAP bm = CreateCompatibleBitmap(dis->hDC, std::max(1, (int)client.right),
                                        std::max(1, (int)client.bottom));
    HGDIOBJ old = SelectObject(mem, bm);
    HBRUSH bg =
        (HBRUSH)::SendMessage(::GetParent(m_hWnd), WM_CTLCOLORBTN, (WPARAM)mem, (LPARAM)m_hWnd);
    FillRect(mem, &client, bg ? bg : GetSysColorBrush(COLOR_BTNFACE));
    if (m_hImages && ImageList_GetImageCount(m_hImages) > 0)
    {
        UINT st = dis->itemState;
        // The button's own pushed state counts too, even when the draw request does not report it.
        if (::SendMessage(m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED)
            st |= ODS_SELECTED;
        ImageList_Draw(m_hImages, StateImageIndex(st), mem, 0, 0, ILD_TRANSPARENT);
    }
    BitBlt(dis->hDC, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
}

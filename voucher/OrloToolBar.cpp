#include "voucher/OrloToolBar.h"

#include <algorithm>

COrloToolBar::COrloToolBar() = default;

BOOL COrloToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id)
{
    if (!CToolBar::CreateEx(parent, ctrlStyle, style, borders, id))
        return FALSE;
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    ctrl.SetButtonWidth(50, 150);
    ctrl.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    if (!m_images.Create(m_nImageWidth, m_nImageHeight, ILC_COLOR8 | ILC_MASK, 4, 4) ||
        !m_hotImages.Create(m_nImageWidth, m_nImageHeight, ILC_COLOR8 | ILC_MASK, 4, 4))
        return FALSE;
    ctrl.SetImageList(&m_images);
    ctrl.SetHotImageList(&m_hotImages);
    return TRUE;
}

BOOL COrloToolBar::AddButton(UINT command, UINT iconId, UINT hotIconId, LPCSTR text, BYTE style, BYTE state,
                             HINSTANCE module)
{
    if (!m_hWnd)
        return FALSE;
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    TBBUTTON b{};
    b.idCommand = (int)command;
    b.fsState = state;
    b.fsStyle = command == 0 ? (BYTE)BTNS_SEP : style;
    b.iString = -1;
    if (command != 0)
    {
        auto load = [&](UINT icon) -> HICON {
            HINSTANCE from = module ? module : AfxFindResourceHandle(MAKEINTRESOURCE(icon), RT_GROUP_ICON);
            return (HICON)::LoadImage(from, MAKEINTRESOURCE(icon), IMAGE_ICON, m_nImageWidth, m_nImageHeight, 0);
        };
        HICON hot = load(iconId);
        HICON normal = hotIconId ? load(hotIconId) : hot;
        m_hotImages.Add(hot);
        b.iBitmap = m_images.Add(normal);
        if (normal && normal != hot)
            ::DestroyIcon(normal);
        if (hot)
            ::DestroyIcon(hot);
        if (text && *text)
        {
            // The strings list takes texts ended by a double zero.
            CString list(text);
            std::string buf(list.GetString(), (size_t)list.GetLength());
            buf.push_back('\0');
            buf.push_back('\0');
            b.iString = ctrl.AddStrings(buf.data());
        }
    }
    if (!ctrl.AddButtons(1, &b))
        return FALSE;
    // Every button as large as the first, with the icons' size.
    CRect first;
    if (ctrl.GetItemRect(0, &first))
        SetSizes(CSize(first.Width(), first.Height()), CSize(m_nImageWidth, m_nImageHeight));
    return TRUE;
}

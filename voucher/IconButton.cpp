/*
 * An owner-drawn push button paints its own face, border, icon and text in DrawItem from the item
 * state and a hover flag. Hover lasts as long as the button holds the mouse capture: OnMouseMove
 * takes the capture on entry, and leaving, losing the capture or losing the focus ends it through
 * EndHover. SetIcon loads and owns the two icon handles, which may be one and the same, and
 * FreeIcons gives them back.
 */
#include "voucher/IconButton.h"

BEGIN_MESSAGE_MAP(CIconButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_KILLFOCUS()
ON_WM_SETFOCUS()
ON_WM_CAPTURECHANGED()
ON_WM_SETCURSOR()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CIconButton::~CIconButton()
{
    FreeIcons();
}

// Both members may hold one handle, so the hot one is destroyed separately only when it differs.
// Clearing them afterwards makes a second call harmless.
void CIconButton::FreeIcons()
{
    if (m_hIconHot && m_hIconHot != m_hIcon)
        ::DestroyIcon(m_hIconHot);
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
    m_hIcon = m_hIconHot = nullptr;
}

void CIconButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Without the owner-draw style the system paints the button itself and DrawItem is not asked.
    ModifyStyle(0, BS_OWNERDRAW);
}

// The icon of id is shown while hovered or pressed, that of hotId at rest. The old icons are freed
// first, so the button is without icons if loading fails.
void CIconButton::SetIcon(UINT id, UINT hotId, BYTE width, BYTE height)
{
    FreeIcons();
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_GROUP_ICON);
    m_hIconHot = (HICON)::LoadImage(module, MAKEINTRESOURCE(id), IMAGE_ICON, width, height, 0);
    if (hotId == 0 || hotId == id)
        m_hIcon = m_hIconHot;
    else
    {
        HINSTANCE other = AfxFindResourceHandle(MAKEINTRESOURCE(hotId), RT_GROUP_ICON);
        m_hIcon = (HICON)::LoadImage(other, MAKEINTRESOURCE(hotId), IMAGE_ICON, width, height, 0);
    }
    m_cxIcon = width;
    m_cyIcon = height;
    m_nIconId = id;
    if (m_hWnd)
        Invalidate();
}

void CIconButton::EndHover()
{
    if (!m_bHover)
        return;
    m_bHover = 0;
    Invalidate();
}

void CIconButton::OnMouseMove(UINT flags, CPoint point)
{
    CButton::OnMouseMove(flags, point);
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point))
    {
        if (!m_bHover)
        {
            m_bHover = 1;
            // With the capture, moves outside the client area still arrive here, which is how
            // leaving is noticed.
            SetCapture();
            Invalidate();
        }
    }
    else if (m_bHover)
    {
        ReleaseCapture();
        // Does nothing if releasing the capture has already ended the hover through
        // OnCaptureChanged.
        EndHover();
    }
}

void CIconButton::OnKillFocus(CWnd* next)
{
    CButton::OnKillFocus(next);
    EndHover();
}

void CIconButton::OnSetFocus(CWnd* previous)
{
    CButton::OnSetFocus(previous);
    // Null when the focus did not come from a window known here. The handle is kept, not the
    // object, so that OnLButtonUp can test whether the window still exists.
    m_hPreviousFocus = previous ? previous->m_hWnd : nullptr;
}

void CIconButton::OnCaptureChanged(CWnd* window)
{
    CButton::OnCaptureChanged(window);
    EndHover();
}

BOOL CIconButton::OnSetCursor(CWnd* window, UINT hitTest, UINT message)
{
    if (m_hCursor)
    {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CButton::OnSetCursor(window, hitTest, message);
}

void CIconButton::OnLButtonUp(UINT flags, CPoint point)
{
    // The base class deals with the click before the focus goes back.
    CButton::OnLButtonUp(flags, point);
    if (m_bRestoreFocus && m_hPreviousFocus && ::IsWindow(m_hPreviousFocus))
        ::SetFocus(m_hPreviousFocus);
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect r = dis->rcItem;
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    const bool focused = (dis->itemState & ODS_FOCUS) != 0;
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    const bool hot = m_bHover || pressed || focused;
    dc->FillSolidRect(&r, hot ? m_crHotBack : m_crBack);
    if (m_bDrawBorder)
    {
        if (m_bFlat)
        {
            if (pressed)
                dc->DrawEdge(&r, BDR_SUNKENOUTER, BF_RECT);
            else if (m_bHover)
                dc->DrawEdge(&r, BDR_RAISEDINNER, BF_RECT);
        }
        else
            dc->DrawEdge(&r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    const int shift = pressed ? 1 : 0;
    // Focus alone brings the hot colours but leaves the resting icon.
    HICON icon = (m_bHover || pressed) ? m_hIconHot : m_hIcon;
    CString text;
    GetWindowText(text);
    CRect textRect = r;
    if (icon)
    {
        int x, y;
        if (m_nAlign == 1)
        {
            x = r.left + (r.Width() - m_cxIcon) / 2;
            y = r.top + 3;
            textRect.top = y + m_cyIcon;
        }
        else
        {
            // In a button 30 high with a 16 x 16 icon, the icon stands at x 3, y (30 - 16) / 2 = 7
            // and the text begins at 3 + 16 + 2 = 21. Pressed, both move one pixel right and down.
            x = r.left + 3;
            y = r.top + (r.Height() - m_cyIcon) / 2;
            textRect.left = x + m_cxIcon + 2;
        }
        ::DrawIconEx(dis->hDC, x + shift, y + shift, icon, m_cxIcon, m_cyIcon, 0, nullptr, DI_NORMAL);
    }
    if (m_bShowText && !text.IsEmpty())
    {
        textRect.OffsetRect(shift, shift);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(disabled ? ::GetSysColor(COLOR_GRAYTEXT) : (hot ? m_crHotText : m_crText));
        dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | (icon && m_nAlign == 0 ? DT_LEFT : DT_CENTER));
    }
    if (focused && (m_bDrawFlatFocus || !m_bFlat))
    {
        CRect f = r;
        f.DeflateRect(3, 3);
        dc->DrawFocusRect(&f);
    }
}

/*
 * Paints a static control with its own font, colours, icon or bitmap. The font setters edit one
 * shared font description, from which RebuildFont makes a new font. That font and the colours
 * reach the screen through CtlColor, which answers the reflected colour message and is also called
 * directly when OnPaint draws an icon. Plain text is left to the default painting. Settings that
 * change window styles need the window to exist; fonts and colours can be set before.
 */
#include "controls/StaticEx.h"

#include <cstring>

#include "controls/DrawFunctions.h"

BEGIN_MESSAGE_MAP(CStaticEx, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

CStaticEx::CStaticEx()
{
    ::GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(m_lf), &m_lf);
}

// Frees the font, brush and icon. The link cursor is left alone, since it can be a shared system
// cursor.
CStaticEx::~CStaticEx()
{
    m_font.DeleteObject();
    if (m_hBrush)
        DeleteObject(m_hBrush);
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

void CStaticEx::RebuildFont()
{
    // The old font has to go first: a CFont that still holds a handle cannot take a new one.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
    if (m_hWnd)
        Invalidate();
}

void CStaticEx::SetTextColor(COLORREF color)
{
    m_crText = color;
    if (m_hWnd)
        Invalidate();
}

void CStaticEx::SetBkColor(COLORREF color)
{
    // CtlColor hands out this brush but the control keeps owning it, so the old one is deleted
    // here.
    if (m_hBrush)
        DeleteObject(m_hBrush);
    m_hBrush = CreateSolidBrush(color);
}

void CStaticEx::SetImageBkColor(COLORREF color)
{
    m_crImage = color;
    if (m_hWnd)
        Invalidate();
}

void CStaticEx::SetFontName(const char* face)
{
    // Clearing first and copying at most LF_FACESIZE - 1 characters keeps the name terminated: a
    // 40-character name is cut to 31. A null face leaves the name empty.
    std::memset(m_lf.lfFaceName, 0, sizeof(m_lf.lfFaceName));
    if (face)
        std::strncpy(m_lf.lfFaceName, face, LF_FACESIZE - 1);
    RebuildFont();
}

void CStaticEx::SetFontSize(int size)
{
    // A negative height asks for the character height without internal leading, in logical units
    // rather than points: size 12 gives -12.
    m_lf.lfHeight = -size;
    RebuildFont();
}

void CStaticEx::SetFontBold(BOOL bold)
{
    m_lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    RebuildFont();
}

void CStaticEx::SetFontItalic(BOOL italic)
{
    m_lf.lfItalic = italic ? 1 : 0;
    RebuildFont();
}

void CStaticEx::SetFontUnderline(BOOL underline)
{
    m_lf.lfUnderline = underline ? 1 : 0;
    RebuildFont();
}

// Copies the description, so the caller's font need not outlive the call. It replaces earlier
// name, size, bold, italic and underline settings; a null or empty font changes nothing.
void CStaticEx::SetFont(CFont* font, int)
{
    if (!font || !font->GetSafeHandle())
        return;
    font->GetLogFont(&m_lf);
    RebuildFont();
}

void CStaticEx::SetLink(BOOL link)
{
    // Without SS_NOTIFY a static control is transparent to the mouse, so it would get neither
    // clicks nor the link cursor.
    if (link)
        ModifyStyle(0, SS_NOTIFY);
    else
        ModifyStyle(SS_NOTIFY, 0);
}

void CStaticEx::SetLinkCursor(HICON cursor)
{
    m_hLinkCursor = cursor ? cursor : LoadCursor(nullptr, IDC_HAND);
}

void CStaticEx::SetButton(COLORREF textColor, HICON cursor)
{
    SetLink(TRUE);
    SetFontUnderline(TRUE);
    SetTextColor(textColor);
    SetLinkCursor(cursor);
}

void CStaticEx::SetIcon(HICON icon)
{
    // Setting the same icon again must not destroy the handle about to be stored. A null icon ends
    // the icon mode.
    if (m_hIcon && m_hIcon != icon)
        DestroyIcon(m_hIcon);
    m_hIcon = icon;
    if (m_hWnd)
        Invalidate();
}

void CStaticEx::SetIconSpacing(int spacing)
{
    m_nIconSpacing = spacing;
    if (m_hWnd)
        Invalidate();
}

HBITMAP CStaticEx::SetBitmap(HBITMAP bitmap)
{
    // The type is a number in the low bits, not a flag: OR-ing SS_BITMAP
    // into another type would make a third one.
    DWORD style = GetStyle();
    ::SetWindowLong(m_hWnd, GWL_STYLE, (LONG)((style & ~(DWORD)SS_TYPEMASK) | SS_BITMAP));
    // The previous bitmap goes back to the caller; nothing in this class deletes it.
    return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
}

// Measures the text as one line, in the control's own font or else the parent's, and keeps the
// position.
void CStaticEx::ResizeToFit()
{
    CString text;
    GetWindowText(text);
    HDC screen = ::GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HFONT font = m_font.GetSafeHandle()
                     ? (HFONT)m_font.GetSafeHandle()
                     : (HFONT)::SendMessage(::GetParent(m_hWnd), WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32(dc, text, text.GetLength(), &size);
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStaticEx::DrawBorder(BOOL border)
{
    if (border)
        ModifyStyle(0, WS_BORDER);
    else
        ModifyStyle(WS_BORDER, 0);
    // Resizing makes the frame be calculated again.
    RECT r;
    // Screen coordinates, while SetWindowPos places a child in its parent's client coordinates,
    // hence the mapping.
    GetWindowRect(&r);
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
    int w = r.right - r.left, h = r.bottom - r.top;
    // A 100 x 20 control at (10, 10) becomes 102 x 22 at (9, 9), then returns to its old
    // rectangle.
    SetWindowPos(nullptr, r.left - 1, r.top - 1, w + 2, h + 2, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(nullptr, r.left, r.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH CStaticEx::CtlColor(CDC* dc, UINT ctlType)
{
    // With no background colour set, the hollow brush paints nothing but is still a non-null
    // answer, so the colours chosen here are used.
    HBRUSH brush = m_hBrush ? m_hBrush : (HBRUSH)GetStockObject(HOLLOW_BRUSH);
    if (ctlType == CTLCOLOR_STATIC && dc)
    {
        if (m_font.GetSafeHandle())
            dc->SelectObject(&m_font);
        // 0xFFFFFFFF marks "not set". It cannot clash with white, which is 0x00FFFFFF.
        if (m_crText != 0xFFFFFFFF)
            dc->SetTextColor(m_crText);
        dc->SetBkMode(TRANSPARENT);
    }
    return brush;
}

BOOL CStaticEx::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_hLinkCursor)
    {
        ::SetCursor(m_hLinkCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(wnd, hitTest, message);
}

void CStaticEx::OnPaint()
{
    HBITMAP bitmap = (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0);
    // An icon takes precedence over a bitmap. Default has to run before a CPaintDC exists, because
    // that validates the update region and would leave nothing to paint.
    if (!m_hIcon && !bitmap)
    {
        Default();
        return;
    }
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    if (m_hIcon)
    {
        // Selected before CtlColor runs, so the control's own font, if it has one, replaces the
        // parent's.
        HFONT parentFont = (HFONT)::SendMessage(::GetParent(m_hWnd), WM_GETFONT, 0, 0);
        if (parentFont)
            ::SelectObject(dc.GetSafeHdc(), parentFont);
        CString text;
        GetWindowText(text);
        HBRUSH brush = CtlColor(&dc, CTLCOLOR_STATIC);
        ::FillRect(dc.GetSafeHdc(), &rc, brush);
        int h = rc.bottom - rc.top;
        int x = rc.left + m_nIconSpacing;
        // Centres the icon: a height of 30 gives an offset of 7. At 16 or less it sits at the top.
        int y = h > 16 ? rc.top + (h - 16) / 2 : rc.top;
        DrawIconEx(dc.GetSafeHdc(), x, y, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
        RECT tr = rc;
        // With the default spacing of 4 the text starts at 4 + 16 + 4 = 24.
        tr.left = x + m_nIconSpacing + 16;
        dc.SetBkMode(TRANSPARENT);
        if (!IsWindowEnabled())
        {
            // Disabled text looks engraved: a highlight copy one pixel down and right, then the
            // shadow copy over it. The order matters.
            RECT hi = tr;
            OffsetRect(&hi, 1, 1);
            COLORREF old = dc.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
            dc.DrawText(text, &hi, DT_SINGLELINE | DT_VCENTER);
            dc.SetTextColor(GetSysColor(COLOR_BTNSHADOW));
            dc.DrawText(text, &tr, DT_SINGLELINE | DT_VCENTER);
            dc.SetTextColor(old);
        }
        else
        {
            dc.DrawText(text, &tr, DT_SINGLELINE | DT_VCENTER);
        }
        return;
    }
    // Until SetImageBkColor is called, the transparent colour is RGB(128, 0, 128).
    DrawBitmap(&dc, &rc, bitmap, m_crImage, IsWindowEnabled(), m_crImage == 0xFFFFFFFF);
}

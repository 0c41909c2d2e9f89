// A static control with its own text and background colours, its own font
// built from parts, a hyperlink mode with a hand cursor, a 16 x 16 icon
// before its text, and a bitmap mode (one colour transparent, greyed when
// disabled).
#pragma once

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CStaticEx : public CStatic
{
public:
    CStaticEx();
    ~CStaticEx() override;

    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color);
    // 0xFFFFFFFF: no transparent colour; the bitmap is stretched, opaque.
    void SetImageBkColor(COLORREF color);
    void SetFontName(const char* face);
    void SetFontSize(int size);
    void SetFontBold(BOOL bold);
    void SetFontItalic(BOOL italic);
    void SetFontUnderline(BOOL underline);
    // The control's own font from the whole description of `font` (not WM_SETFONT).
    void SetFont(CFont* font, int redraw = TRUE);
    void SetLink(BOOL link);
    void SetLinkCursor(HICON cursor);
    void SetButton(COLORREF textColor, HICON cursor);
    // The control owns the icon from now on; the one it replaces is destroyed.
    void SetIcon(HICON icon);
    void SetIconSpacing(int spacing);
    // Makes the static a bitmap static (its type bits become SS_BITMAP) and
    // sets the bitmap; returns the previous one.
    HBITMAP SetBitmap(HBITMAP bitmap);
    void ResizeToFit();
    void DrawBorder(BOOL border);

    CFont* GetTextFont() { return m_font.GetSafeHandle() ? &m_font : nullptr; }
    const LOGFONT& GetFontDescription() const { return m_lf; }

protected:
    void RebuildFont();

    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    COLORREF m_crText = 0xFFFFFFFF;
    COLORREF m_crImage = RGB(128, 0, 128);
    HBRUSH m_hBrush = nullptr;
    LOGFONT m_lf{};
    CFont m_font;
    HICON m_hLinkCursor = nullptr;
    HICON m_hIcon = nullptr;
    int m_nIconSpacing = 4;
};

// A push button drawn by its owner with an icon and its text, flat with a
// thin border while the mouse is over it; used on the bar of the report's
// print preview.
#pragma once

#include "platform/ui/Afx.h"

class CIconButton : public CButton
{
public:
    CIconButton() = default;
    ~CIconButton() override;

    // Loads both icons from the library's resources at the given size (a
    // second id of 0: the same icon) and redraws.
    void SetIcon(UINT id, UINT hotId, BYTE width, BYTE height);
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    BOOL IsHovered() const { return m_bHover; }

    BOOL m_bDefault = 0;
    int m_nAlign = 0;        // 0: icon left of the text; 1: icon above it
    BOOL m_bShowText = 1;
    BOOL m_bDrawBorder = 1;
    BOOL m_bFlat = 1;
    BOOL m_bHover = 0;
    BOOL m_bDrawFlatFocus = 0;
    HCURSOR m_hCursor = nullptr;
    HICON m_hIconHot = nullptr; // hovered or pressed
    HICON m_hIcon = nullptr;
    BYTE m_cyIcon = 0, m_cxIcon = 0;
    UINT m_nIconId = 0; // the icon last set
    COLORREF m_crBack = ::GetSysColor(COLOR_BTNFACE), m_crText = ::GetSysColor(COLOR_BTNTEXT);
    COLORREF m_crHotBack = ::GetSysColor(COLOR_BTNFACE), m_crHotText = ::GetSysColor(COLOR_BTNTEXT);
    HWND m_hPreviousFocus = nullptr;
    BOOL m_bRestoreFocus = 0;

protected:
    void PreSubclassWindow() override;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnCaptureChanged(CWnd* window);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void FreeIcons();
    void EndHover();
};

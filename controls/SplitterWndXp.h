// Splitter bars: a static control of a dialog turned into a draggable
// divider; attached controls move with it or have their near edge
// stretched, within limits. After a drag that moved the bar the dialog gets
// WM_RELAYOUT (sent, wParam 0, lParam the bar's control id).
#pragma once

#include <vector>

#include "controls/SplitterCore.h"
#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CSplitterWndXp : public CWnd
{
public:
    CSplitterWndXp();
    ~CSplitterWndXp() override;

    // Orientation bit 0: horizontal bar (moves up and down), bit 1: vertical;
    // 0 derives it from the control's shape. 0 on failure, else 1.
    int BindWithControl(CWnd* dialog, DWORD controlId, DWORD orientation);
    int SetAttachItem(CWnd* control, int stretch, int minSize);
    int SetAttachItem(DWORD controlId, int stretch, int minSize);
    void DetachAll();
    void SetBkColor(COLORREF color);
    DWORD GetOrientation() const { return m_dwOrientation; }

protected:
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    HBRUSH m_hBrush = nullptr;
    DWORD m_dwOrientation = 0;
    std::vector<HWND> m_attached;
    std::vector<DWORD> m_flags;
    CWnd* m_pDialog = nullptr;
    RECT m_rcBar{};
};

// The same bar with a maximum size per stretched control.
class AFX_EXT_CLASS CFlexSplitterWnd : public CWnd
{
public:
    CFlexSplitterWnd();
    ~CFlexSplitterWnd() override;

    int BindWithControl(CWnd* dialog, DWORD controlId, DWORD orientation);
    int SetAttachItem(CWnd* control, int stretch, int minSize, int maxSize);
    int SetAttachItem(DWORD controlId, int stretch, int minSize, int maxSize);
    void DetachAll();
    void SetBkColor(COLORREF color);
    DWORD GetOrientation() const { return m_dwOrientation; }

protected:
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    HBRUSH m_hBrush = nullptr;
    DWORD m_dwOrientation = 0;
    std::vector<splitter::Attached*> m_items; // owned
    CWnd* m_pDialog = nullptr;
    RECT m_rcBar{};
};

// CFlexSpinButton: the small up/down button a CFlexEdit puts inside itself.
// It keeps no position: every click proposes a change of -1 (upper arrow) or
// +1 (lower arrow) through UDN_DELTAPOS, which it answers itself by stepping
// its edit by the negated change, and refuses (answers 1).
#pragma once

#include "platform/ui/Afx.h"

#ifndef UDN_DELTAPOS
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
struct NMUPDOWN
{
    NMHDR hdr;
    int iPos;
    int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;
#endif

class CFlexEdit;

class AFX_EXT_CLASS CFlexSpinButton : public CWnd
{
public:
    CFlexSpinButton() = default;
    ~CFlexSpinButton() override = default;

    // The up-down control's own default width.
    static const int kDefaultWidth = 16;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

protected:
    void PostNcDestroy() override;
    void Propose(int delta);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    void StopRepeat();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnDeltapos(NMHDR* hdr, LRESULT* result);

    int m_pressed = 0; // 0 none, -1 upper arrow, +1 lower arrow
    bool m_over = false; // the cursor is over the pressed arrow

    DECLARE_MESSAGE_MAP()
};

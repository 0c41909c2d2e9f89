// A window painting a fixed light-blue banner with an orange base line; an
// owner binds it to a static control of its template.
#pragma once

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CFrameBanner : public CWnd
{
public:
    CFrameBanner();
    ~CFrameBanner() override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// Paints the banner over `rect` (what WM_PAINT draws on the client area).
AFX_EXT_API void PaintFrameBanner(HDC hdc, const RECT* rect);

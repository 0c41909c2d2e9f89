/*
 * Draws a banner as four gradient strips. WM_PAINT passes the whole client rectangle to
 * PaintFrameBanner, which keeps no state and can paint on another device context as well. Erasing
 * is reported as done without drawing, because the strips cover the rectangle.
 */
#include "controls/FrameBanner.h"

#include "controls/DrawFunctions.h"
#include "controls/MemDC.h"

BEGIN_MESSAGE_MAP(CFrameBanner, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CFrameBanner::CFrameBanner() = default;
CFrameBanner::~CFrameBanner() = default;

BOOL CFrameBanner::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CFrameBanner::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    PaintFrameBanner(dc.GetSafeHdc(), &rc);
}

void PaintFrameBanner(HDC hdc, const RECT* rect)
{
    if (!rect)
        return;
    const COLORREF white = RGB(255, 255, 255), blue = RGB(218, 234, 250);
    const COLORREF orange = RGB(247, 111, 0), yellow = RGB(253, 208, 0);
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    RECT upper = *rect, lower = *rect;
    // Both halves meet at the same h / 2, so an odd height leaves no gap: 51 rows split into 25
    // and 26.
    upper.bottom = rect->top + h / 2;
    lower.top = rect->top + h / 2;
    GradientFill(hdc, &upper, white, blue, 1);
    GradientFill(hdc, &lower, blue, white, 1);
    RECT left{rect->left, rect->bottom - 3, rect->left + w / 2, rect->bottom};
    RECT right{rect->left + w / 2, rect->bottom - 3, rect->right, rect->bottom};
    // Drawn last, over the bottom three rows of the lower half.
    GradientFill(hdc, &left, orange, yellow, 0);
    GradientFill(hdc, &right, yellow, orange, 0);
}

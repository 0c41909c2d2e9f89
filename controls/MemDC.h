// An off-screen device context for a paint handler: it takes the target's
// pixels of a rectangle, is drawn into, and copies itself back to the target
// in one blit when detached or destroyed.
#pragma once

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CMemDC : public CDC
{
public:
    CMemDC();
    CMemDC(CDC* target, const RECT* rect);
    ~CMemDC() override;

    // Detaches first (copying back); a null target or rectangle stops there.
    void AttachDC(CDC* target, const RECT* rect);
    void DetachDC();
    // Target coordinates to memory coordinates.
    void MapMemRect(RECT* rect) const;
    void GradientFill(const RECT* rect, COLORREF from, COLORREF to, DWORD direction);
    void GradientFillEx(const RECT* rect, COLORREF from, COLORREF middle, COLORREF to,
                        int lowerHeight, DWORD direction);

protected:
    CDC* m_pTarget = nullptr;
    CBitmap* m_pBitmap = nullptr;
    CGdiObject* m_pOldBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr; // the same, as a handle (m_pOldBitmap may be a temporary)
    RECT m_rect{};
};

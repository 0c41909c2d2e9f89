/*
 * Paints one rectangle through a bitmap to avoid flicker. AttachDC starts a session and DetachDC
 * ends it by copying the result back; a non-null m_pTarget marks a session in progress. The target
 * must therefore outlive the session.
 */
#include "controls/MemDC.h"

#include "controls/DrawFunctions.h"

CMemDC::CMemDC() = default;

CMemDC::CMemDC(CDC* target, const RECT* rect)
{
    AttachDC(target, rect);
}

CMemDC::~CMemDC()
{
    // The copy back needs this context, so it happens before the base class destroys it.
    DetachDC();
}

void CMemDC::AttachDC(CDC* target, const RECT* rect)
{
    DetachDC();
    if (!target || !rect)
        return;
    m_rect = *rect;
    // DetachDC frees the bitmap but keeps the context, so a second attach must drop the old one
    // first.
    if (m_hDC)
        DeleteDC();
    CreateCompatibleDC(target);
    int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    m_pBitmap = new CBitmap;
    m_pBitmap->CreateCompatibleBitmap(target, w, h);
    m_pOldBitmap = SelectObject(m_pBitmap);
    m_hOldBitmap = m_pOldBitmap ? m_pOldBitmap->GetSafeHandle() : nullptr;
    m_pTarget = target;
    // A painter that covers only part of the rectangle keeps the rest.
    BitBlt(0, 0, w, h, target, m_rect.left, m_rect.top, SRCCOPY);
}

void CMemDC::DetachDC()
{
    if (m_pTarget)
    {
        m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                          m_rect.bottom - m_rect.top, this, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while selected, so the old one goes back in before the delete
        // below.
        if (m_hOldBitmap)
            ::SelectObject(m_hDC, m_hOldBitmap);
        m_pTarget = nullptr;
        m_pOldBitmap = nullptr;
        m_hOldBitmap = nullptr;
    }
    delete m_pBitmap;
    m_pBitmap = nullptr;
}

void CMemDC::MapMemRect(RECT* rect) const
{
    // With m_rect starting at (10, 20), target point (15, 25) becomes (5, 5).
    if (rect)
        OffsetRect(rect, -m_rect.left, -m_rect.top);
}

void CMemDC::GradientFill(const RECT* rect, COLORREF from, COLORREF to, DWORD direction)
{
    if (!rect)
        return;
    // Works on a copy so the caller's rectangle stays in target coordinates.
    RECT r = *rect;
    MapMemRect(&r);
    ::GradientFill(m_hDC, &r, from, to, direction);
}

void CMemDC::GradientFillEx(const RECT* rect, COLORREF from, COLORREF middle, COLORREF to,
                            int lowerHeight, DWORD direction)
{
    if (!rect)
        return;
    RECT r = *rect;
    MapMemRect(&r);
    ::GradientFillEx(m_hDC, &r, from, middle, to, lowerHeight, direction);
}

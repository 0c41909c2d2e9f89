// CPoint, CSize and CRect: the framework's value classes over POINT, SIZE and
// RECT, and the rectangle functions of the window manager they stand on.
// A rectangle excludes its right and bottom edges, as everywhere in GDI.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

PLATFORM_API BOOL SetRect(LPRECT r, int left, int top, int right, int bottom);
PLATFORM_API BOOL SetRectEmpty(LPRECT r);
PLATFORM_API BOOL CopyRect(LPRECT dst, const RECT* src);
PLATFORM_API BOOL IsRectEmpty(const RECT* r);
PLATFORM_API BOOL EqualRect(const RECT* a, const RECT* b);
PLATFORM_API BOOL PtInRect(const RECT* r, POINT pt);
// Moves both edges of an axis outward, so a width grows by twice dx: 10..20 with dx 3 becomes
// 7..23. Negative amounts shrink, and can make the edges cross.
PLATFORM_API BOOL InflateRect(LPRECT r, int dx, int dy);
PLATFORM_API BOOL OffsetRect(LPRECT r, int dx, int dy);
// Both return FALSE (and an empty result) when the result is empty.
PLATFORM_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// The result is the bounding box of both inputs, so it can contain points that lie in neither.
PLATFORM_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// a minus b when b covers a whole side of a; otherwise a unchanged.
PLATFORM_API BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);

class CSize;
class CRect;

// Adds no data to POINT, so a CPoint can be passed wherever a POINT or a pointer to one is
// expected.
class CPoint : public POINT
{
public:
    CPoint() { x = 0, y = 0; }
    CPoint(int ix, int iy) { x = ix, y = iy; }
    CPoint(POINT p) { x = p.x, y = p.y; }
    CPoint(SIZE s) { x = s.cx, y = s.cy; }
    // The casts to SHORT keep the sign of each half: 0xFFFF0005 gives x = 5 and y = -1, not 65535.
    // Mouse positions left of or above a window depend on this. It is explicit so that a plain
    // number does not turn into a point.
    explicit CPoint(DWORD packed) { x = (SHORT)LOWORD(packed), y = (SHORT)HIWORD(packed); }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(POINT p) { x += p.x, y += p.y; }
    void SetPoint(int ix, int iy) { x = ix, y = iy; }
    BOOL operator==(POINT p) const { return x == p.x && y == p.y; }
    BOOL operator!=(POINT p) const { return !(*this == p); }
    void operator+=(POINT p) { x += p.x, y += p.y; }
    void operator-=(POINT p) { x -= p.x, y -= p.y; }
    void operator+=(SIZE s) { x += s.cx, y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx, y -= s.cy; }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    // The difference of two points is a distance, hence a CSize. The body has to wait until CSize
    // is a complete type.
    inline CSize operator-(POINT p) const;
};

class CSize : public SIZE
{
public:
    CSize() { cx = 0, cy = 0; }
    CSize(int w, int h) { cx = w, cy = h; }
    CSize(SIZE s) { cx = s.cx, cy = s.cy; }
    CSize(POINT p) { cx = p.x, cy = p.y; }
    explicit CSize(DWORD packed) { cx = (SHORT)LOWORD(packed), cy = (SHORT)HIWORD(packed); }
    BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    BOOL operator!=(SIZE s) const { return !(*this == s); }
    void operator+=(SIZE s) { cx += s.cx, cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx, cy -= s.cy; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    void SetSize(int w, int h) { cx = w, cy = h; }
};

inline CSize CPoint::operator-(POINT p) const { return CSize(x - p.x, y - p.y); }

// Edges are stored as given and are not put in order. Width and Height can therefore be negative
// until NormalizeRect is called. The members that share a name with a global function reach it
// through the :: prefix, because the member name hides it inside the class.
class CRect : public RECT
{
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    CRect(const RECT& r) { left = r.left, top = r.top, right = r.right, bottom = r.bottom; }
    // The pointer is read without a test, so it must not be null. The same holds for the CopyRect
    // member, unlike the global CopyRect, which answers FALSE.
    CRect(const RECT* r) { left = r->left, top = r->top, right = r->right, bottom = r->bottom; }
    // The size is added to the corner: (10,20) with size (30,40) gives (10,20,40,60).
    CRect(POINT p, SIZE s) { left = p.x, top = p.y, right = p.x + s.cx, bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) { left = tl.x, top = tl.y, right = br.x, bottom = br.y; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views the left and top fields in place as a point, so writing through the reference moves
    // that corner of the rectangle. This depends on left being followed directly by top, and right
    // by bottom, in the layout of RECT.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division drops the half towards zero: 0..5 has its centre at 2, and -5..0 at -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5,5,5,5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRect(POINT tl, POINT br) { SetRect(tl.x, tl.y, br.x, br.y); }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void CopyRect(const RECT* r) { *this = CRect(r); }
    BOOL EqualRect(const RECT* r) const { return ::EqualRect(this, r); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE s) { ::InflateRect(this, s.cx, s.cy); }
    // Here the fields of r are four separate margins, not a rectangle: (1,2,3,4) moves left by 1,
    // top by 2, right by 3 and bottom by 4, each outward.
    void InflateRect(const RECT* r) { left -= r->left, top -= r->top, right += r->right, bottom += r->bottom; }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(SIZE s) { ::InflateRect(this, -s.cx, -s.cy); }
    void DeflateRect(const RECT* r) { left += r->left, top += r->top, right -= r->right, bottom -= r->bottom; }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
    // right must be set first, because Width() still needs the old left. Moving 10..30 to 5 gives
    // right 25, then left 5; the other order would change the width.
    void MoveToX(int x) { right = Width() + x, left = x; }
    void MoveToY(int y) { bottom = Height() + y, top = y; }
    void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
    // Swaps crossed edges, so (30,40,10,20) becomes (10,20,30,40). A rectangle dragged up or
    // leftwards needs this before the hit and overlap tests, which would see it as empty.
    void NormalizeRect();
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
    BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }

    BOOL operator==(const RECT& r) const { return ::EqualRect(this, &r); }
    BOOL operator!=(const RECT& r) const { return !::EqualRect(this, &r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator+=(SIZE s) { OffsetRect(s); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    // The rectangle is both input and output. Without an overlap it becomes all zeros, and the
    // BOOL that would tell is dropped.
    void operator&=(const RECT& r) { ::IntersectRect(this, this, &r); }
    void operator|=(const RECT& r) { ::UnionRect(this, this, &r); }
    CRect operator+(POINT p) const { CRect c(*this); c.OffsetRect(p); return c; }
    CRect operator-(POINT p) const { CRect c(*this); c.OffsetRect(-p.x, -p.y); return c; }
    CRect operator+(SIZE s) const { CRect c(*this); c.OffsetRect(s); return c; }
    CRect operator-(SIZE s) const { CRect c(*this); c.OffsetRect(-s.cx, -s.cy); return c; }
    CRect operator&(const RECT& r) const { CRect c; ::IntersectRect(&c, this, &r); return c; }
    CRect operator|(const RECT& r) const { CRect c; ::UnionRect(&c, this, &r); return c; }
};
// Guards the in-place views and the exchange with plain structures: a new field or a virtual
// function in one of these classes would change its size and stop the build here.
static_assert(sizeof(CRect) == 16 && sizeof(CPoint) == 8 && sizeof(CSize) == 8);

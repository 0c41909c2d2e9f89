// The framework's GDI classes: CGdiObject and its pens, brushes, fonts,
// bitmaps, palettes and regions, and CDC, thin wrappers over the handles of
// Gdi.h. FromHandle gives a wrapper for a handle this code did not create;
// such temporary wrappers live until their handle is deleted.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/ui/gdi/Coords.h"
#include "platform/ui/gdi/Gdi.h"

// Ties GDI handles to C++ objects: a create call makes a handle, Attach files it under the object,
// and the destructor deletes it. The base class holds the handle and the ownership rules, and the
// derived classes add typed creation and queries. CDC follows the same pattern for device
// contexts, with its own handles and no common base. Both sides share the maps from handle to
// wrapper, which FromHandle searches. To draw, a caller selects an object into a CDC, keeps the
// wrapper returned for the previous one, and selects that again before its own object is
// destroyed.
class PLATFORM_API CGdiObject
{
public:
    CGdiObject() = default;
    // Virtual because temporary wrappers are deleted through a CGdiObject pointer. Deletes the
    // handle if the object still holds one.
    virtual ~CGdiObject();
    // Not copyable: two objects with the same handle would both delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Null means the object is empty. Assigning it directly bypasses the maps and does not delete
    // the old handle, so use Attach and Detach.
    HGDIOBJ m_hObject = nullptr;
    // Lends the handle; the object still owns it, so the result must not outlive the object.
    operator HGDIOBJ() const { return m_hObject; }
    // Null for a null object pointer, as the framework allows.
    HGDIOBJ GetSafeHandle() const { return SafeHandleOf(this); }
    static HGDIOBJ SafeHandleOf(const CGdiObject* obj);

    // Returns the attached object if there is one, else a temporary wrapper, made on the first
    // request and reused afterwards. Null comes back for a null handle and for types without a
    // wrapper class. Do not delete a temporary or keep its pointer after the handle is gone.
    static CGdiObject* FromHandle(HGDIOBJ h);
    // Deletes the object held so far, then takes over h. Returns FALSE and changes nothing if h is
    // null.
    BOOL Attach(HGDIOBJ h);
    // Gives the handle to the caller, who must delete it from then on; the object is empty
    // afterwards.
    HGDIOBJ Detach();
    // Returns FALSE if the object is empty. The object can be used again with another create call.
    BOOL DeleteObject();
    // Returns the number of bytes written, or 0 on failure; the typed getters in the derived
    // classes pass this on.
    int GetObject(int size, LPVOID out) const { return ::GetObject(m_hObject, size, out); }
    UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
    BOOL CreateStockObject(int index);
    BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
    // Compares handles, not contents: two pens created with the same style and colour are unequal,
    // while two empty objects are equal.
    BOOL operator==(const CGdiObject& o) const { return m_hObject == o.m_hObject; }
    BOOL operator!=(const CGdiObject& o) const { return m_hObject != o.m_hObject; }
};

class PLATFORM_API CPen : public CGdiObject
{
public:
    CPen() = default;
    // A constructor cannot report failure, so m_hObject stays null if the pen could not be
    // created.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // The cast is not checked. The handle must be a pen's, and an object attached to it must
    // really be a CPen; the same holds for FromHandle in the classes below.
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
    operator HPEN() const { return (HPEN)m_hObject; }
    // The new handle exists before Attach deletes the old one, so a failed call leaves the
    // previous pen in place. The other create methods follow this pattern.
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(LPLOGPEN lp) { return Attach(::CreatePenIndirect(lp)); }
    int GetLogPen(LOGPEN* lp) { return GetObject(sizeof(LOGPEN), lp); }
};

class PLATFORM_API CBrush : public CGdiObject
{
public:
    CBrush() = default;
    // Explicit, so a bare colour value does not silently turn into a brush that is created and
    // deleted around one call.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
    // Returns FALSE for a null bitmap and leaves the current brush alone.
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
    // Makes a solid brush of its own with the colour as it is now. The object may delete it, and
    // it does not follow a later change of the system colour.
    BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
    int GetLogBrush(LOGBRUSH* lb) { return GetObject(sizeof(LOGBRUSH), lb); }
};

class PLATFORM_API CFont : public CGdiObject
{
public:
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
    operator HFONT() const { return (HFONT)m_hObject; }
    // Takes lfHeight as it stands, in logical units; CreatePointFontIndirect is the one that
    // converts from points.
    BOOL CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR face)
    {
        return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                   charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
    }
    // Size in tenths of a point at 96 pixels per inch.
    BOOL CreatePointFont(int pointSize, LPCSTR face, class CDC* dc = nullptr);
    // Here lfHeight is in tenths of a point. The structure is copied before the conversion, so the
    // caller's one is unchanged; null returns FALSE.
    BOOL CreatePointFontIndirect(const LOGFONT* lf, class CDC* dc = nullptr);
    int GetLogFont(LOGFONT* lf) { return GetObject(sizeof(LOGFONT), lf); }
};

class PLATFORM_API CBitmap : public CGdiObject
{
public:
    static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    // The bits must come in rows padded to 16 bits: a monochrome bitmap 8 pixels wide takes two
    // bytes a row.
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits)
    {
        return Attach(::CreateBitmap(w, h, planes, bpp, bits));
    }
    BOOL CreateBitmapIndirect(LPBITMAP bm) { return Attach(::CreateBitmapIndirect(bm)); }
    // Takes the format of the bitmap now selected in dc. A fresh memory DC holds a monochrome one,
    // so pass the DC of the screen or window to get colour.
    BOOL CreateCompatibleBitmap(class CDC* dc, int w, int h);
    // Makes an ordinary compatible bitmap, which is not discarded.
    BOOL CreateDiscardableBitmap(class CDC* dc, int w, int h) { return CreateCompatibleBitmap(dc, w, h); }
    // From the current resource module (see res/Resources.h).
    BOOL LoadBitmap(LPCSTR name);
    // Packs the number into a name pointer with MAKEINTRESOURCE and goes through the lookup by
    // name.
    BOOL LoadBitmap(UINT id);
    int GetBitmap(BITMAP* bm) { return GetObject(sizeof(BITMAP), bm); }
    // n counts bytes, not pixels or rows, and so does the result.
    DWORD SetBitmapBits(DWORD n, const void* bits) { return (DWORD)::SetBitmapBits((HBITMAP)m_hObject, n, bits); }
    DWORD GetBitmapBits(DWORD n, LPVOID bits) const { return (DWORD)::GetBitmapBits((HBITMAP)m_hObject, (LONG)n, bits); }
    CSize GetBitmapDimension() const;
};

class PLATFORM_API CPalette : public CGdiObject
{
public:
    static CPalette* FromHandle(HPALETTE h) { return static_cast<CPalette*>(CGdiObject::FromHandle(h)); }
    operator HPALETTE() const { return (HPALETTE)m_hObject; }
    BOOL CreatePalette(LPLOGPALETTE lp) { return Attach(::CreatePalette(lp)); }
    // A null dc is passed on as a null handle.
    BOOL CreateHalftonePalette(class CDC* dc);
    UINT GetPaletteEntries(UINT start, UINT n, PALETTEENTRY* out) const
    {
        return ::GetPaletteEntries((HPALETTE)m_hObject, start, n, out);
    }
    UINT SetPaletteEntries(UINT start, UINT n, const PALETTEENTRY* in)
    {
        return ::SetPaletteEntries((HPALETTE)m_hObject, start, n, in);
    }
    // Asking for zero entries with no buffer makes the call return the size of the palette.
    int GetEntryCount() const { return (int)GetPaletteEntries(0, 0, nullptr); }
    UINT GetNearestPaletteIndex(COLORREF c) const { return ::GetNearestPaletteIndex((HPALETTE)m_hObject, c); }
};

// The rectangles and shapes exclude their right and bottom edges: a region made from (0, 0, 10,
// 10) contains (9, 9) but not (10, 10).
class PLATFORM_API CRgn : public CGdiObject
{
public:
    static CRgn* FromHandle(HRGN h) { return static_cast<CRgn*>(CGdiObject::FromHandle(h)); }
    operator HRGN() const { return (HRGN)m_hObject; }
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateEllipticRgnIndirect(LPCRECT r) { return Attach(::CreateEllipticRgnIndirect(r)); }
    BOOL CreatePolygonRgn(const POINT* pts, int n, int mode) { return Attach(::CreatePolygonRgn(pts, n, mode)); }
    // counts holds the number of points of each polygon, and pts holds them one after another:
    // counts of 3 and 4 need 7 points.
    BOOL CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polys, int mode)
    {
        return Attach(::CreatePolyPolygonRgn(pts, counts, polys, mode));
    }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
    {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    // Reshapes the existing region and keeps its handle, so the region must have been created
    // before. CreateRectRgn would replace the handle instead.
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn((HRGN)m_hObject, l, t, r, b); }
    void SetRectRgn(LPCRECT r) { ::SetRectRgn((HRGN)m_hObject, r->left, r->top, r->right, r->bottom); }
    // Writes the result into this object's region, which must already exist, if only as an empty
    // rectangle. b may be null for RGN_COPY. The result is the kind of region, or ERROR, and not a
    // BOOL.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        return ::CombineRgn((HRGN)m_hObject, (HRGN)a->GetSafeHandle(), b ? (HRGN)b->GetSafeHandle() : nullptr,
                            mode);
    }
    // Copies the shape into the region this object already has; both objects keep their own
    // handles.
    int CopyRgn(const CRgn* src) { return ::CombineRgn((HRGN)m_hObject, (HRGN)src->m_hObject, nullptr, RGN_COPY); }
    // Compares shapes, unlike operator==: two regions created from the same rectangle are equal
    // here and differ there.
    BOOL EqualRgn(const CRgn* o) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)o->m_hObject); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn((HRGN)m_hObject, dx, dy); }
    int OffsetRgn(POINT p) { return ::OffsetRgn((HRGN)m_hObject, p.x, p.y); }
    int GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    BOOL PtInRegion(POINT p) const { return ::PtInRegion((HRGN)m_hObject, p.x, p.y); }
    BOOL RectInRegion(LPCRECT r) const { return ::RectInRegion((HRGN)m_hObject, r); }
};

// Owns a device context that it created or attached, and only borrows one that came through
// FromHandle. The methods pass m_hDC on unchecked, so the object must hold a DC before anything is
// drawn.
class PLATFORM_API CDC
{
public:
    CDC() = default;
    virtual ~CDC();
    // Not copyable, since both copies would delete the same DC.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The DC that the drawing and query methods use; null when the object is empty.
    HDC m_hDC = nullptr;
    // Attach and FromHandle set it to the same DC as m_hDC, and Detach clears both.
    // CFont::CreatePointFontIndirect reads the resolution from it and falls back to m_hDC if it is
    // null.
    HDC m_hAttribDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return SafeHdcOf(this); }
    static HDC SafeHdcOf(const CDC* dc);

    // Returns the attached CDC or a shared temporary one, which lives until the DC is deleted.
    // Null comes back for a null handle or one that is not a known DC.
    static CDC* FromHandle(HDC h);
    BOOL Attach(HDC h);
    // Empties the object without deleting the DC, which then belongs to the caller.
    HDC Detach();
    // A null dc gives a memory DC that matches the screen. Select a bitmap into it before drawing,
    // because a new one has a bitmap of one pixel.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
    // Returns FALSE if the object is empty. Select the original objects back first, since the
    // caller's own pens or bitmaps must not stay selected.
    BOOL DeleteDC();
    virtual int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or a negative one counted from the latest: -1 undoes the
    // last SaveDC. States saved after the restored one are dropped as well.
    virtual BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Objects.
    CPen* SelectObject(CPen* pen);
    // A bitmap, brush, pen or font must not be deleted while it is selected, so keep the result
    // and select it again first.
    CBrush* SelectObject(CBrush* brush);
    // Virtual, unlike the pen and brush overloads, so a derived class can take part when the font
    // changes.
    virtual CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // A region becomes the clip region and there is no previous object to return; the int is the
    // kind of the resulting region. The DC keeps a copy, so rgn may be deleted afterwards.
    int SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }
    CGdiObject* SelectObject(CGdiObject* obj);
    // Works on bare handles and returns one, without making a temporary wrapper.
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    virtual CGdiObject* SelectStockObject(int index);
    // Only selects the palette; its colours take effect with RealizePalette, which has to follow.
    CPalette* SelectPalette(CPalette* pal, BOOL forceBackground);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    // Returns the attached object if the current pen has one, otherwise a temporary wrapper. The
    // caller does not own the result; the same applies to the four getters below.
    CPen* GetCurrentPen() const { return CPen::FromHandle((HPEN)::GetCurrentObject(m_hDC, OBJ_PEN)); }
    CBrush* GetCurrentBrush() const { return CBrush::FromHandle((HBRUSH)::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }
    CPalette* GetCurrentPalette() const { return CPalette::FromHandle((HPALETTE)::GetCurrentObject(m_hDC, OBJ_PAL)); }
    // The 50% grey checker brush of drag rectangles and split bars.
    static CBrush* GetHalftoneBrush();

    // Attributes.
    virtual COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    // Returns the previous colour, so a caller can put it back; FillSolidRect changes this colour
    // too.
    virtual COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int rop) { return ::SetROP2(m_hDC, rop); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    virtual int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    int GetPolyFillMode() const { return ::GetPolyFillMode(m_hDC); }
    UINT SetTextAlign(UINT a) { return ::SetTextAlign(m_hDC, a); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    int SetTextCharacterExtra(int n) { return ::SetTextCharacterExtra(m_hDC, n); }
    int GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hDC); }
    virtual CPoint SetViewportOrg(int x, int y);
    // Goes through the virtual overload, so an override sees both forms of the call.
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    virtual CPoint OffsetViewportOrg(int dx, int dy);
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const;
    CPoint OffsetWindowOrg(int dx, int dy);
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT p) { return SetBrushOrg(p.x, p.y); }
    CPoint GetBrushOrg() const;
    // Converts in place, n points at a time, using the mapping mode and origins now set in the DC.
    void DPtoLP(LPPOINT pts, int n = 1) const { ::DPtoLP(m_hDC, pts, n); }
    // A RECT is laid out as two points, left and top, then right and bottom, so it converts as an
    // array of 2.
    void DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, (LPPOINT)r, 2); }
    void LPtoDP(LPPOINT pts, int n = 1) const { ::LPtoDP(m_hDC, pts, n); }
    void LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, (LPPOINT)r, 2); }

    // Clipping.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? (HRGN)rgn->m_hObject : nullptr); }
    // Combines rgn with the current clip region as mode says. A null rgn is valid only with
    // RGN_COPY, where it removes the clipping.
    int SelectClipRgn(CRgn* rgn, int mode) { return ::ExtSelectClipRgn(m_hDC, rgn ? (HRGN)rgn->m_hObject : nullptr, mode); }
    // Can only shrink the clip region, as can IntersectClipRect; to widen it again, select a new
    // region or restore a saved state.
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int OffsetClipRgn(int dx, int dy) { return ::OffsetClipRgn(m_hDC, dx, dy); }
    // Gives the bounding box of what is visible, in logical units, and returns the kind of region:
    // NULLREGION means nothing would be drawn.
    virtual int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL PtVisible(POINT p) const { return ::PtVisible(m_hDC, p.x, p.y); }
    BOOL RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

    // Lines and shapes.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Draws from the current position up to but not including the end point, which becomes the new
    // position.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* pts, int n) { return ::Polyline(m_hDC, pts, n); }
    BOOL Polygon(const POINT* pts, int n) { return ::Polygon(m_hDC, pts, n); }
    BOOL PolyPolygon(const POINT* pts, const INT* counts, int n) { return ::PolyPolygon(m_hDC, pts, counts, n); }
    // The first curve takes four points and each further one three, so n is 4, 7, 10 and so on.
    BOOL PolyBezier(const POINT* pts, int n) { return ::PolyBezier(m_hDC, pts, (DWORD)n); }
    // Starts at the current position, so three points make a curve, and moves the position to the
    // last point.
    BOOL PolyBezierTo(const POINT* pts, int n) { return ::PolyBezierTo(m_hDC, pts, (DWORD)n); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL RoundRect(LPCRECT r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
    // Reports only success, while SetPixel returns the colour that was really set.
    BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
    BOOL SetPixelV(POINT p, COLORREF c) { return ::SetPixelV(m_hDC, p.x, p.y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
    // A null brush is passed on as a null handle; the right and bottom edges of r are not filled.
    void FillRect(LPCRECT r, CBrush* brush) { ::FillRect(m_hDC, r, brush ? (HBRUSH)brush->m_hObject : nullptr); }
    void FrameRect(LPCRECT r, CBrush* brush) { ::FrameRect(m_hDC, r, brush ? (HBRUSH)brush->m_hObject : nullptr); }
    // Inverting the same rectangle twice restores it.
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    // Draws a frame one pixel wide inside the given size and leaves the interior untouched. Like
    // FillSolidRect, it leaves the background colour changed, here to bottomRight.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
    // Drawn by XOR, so a second call with the same rectangle removes it.
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    // Inverts the frame of `r` (width size) and, in one pass, the frame of
    // `last` drawn before, so that dragging leaves nothing behind.
    void DrawDragRect(LPCRECT r, SIZE size, LPCRECT last, SIZE sizeLast, CBrush* brush = nullptr,
                      CBrush* brushLast = nullptr);
    // Both pointers must be valid; null is not handled here, unlike in FillRect.
    BOOL FillRgn(CRgn* rgn, CBrush* brush) { return ::FillRgn(m_hDC, (HRGN)rgn->m_hObject, (HBRUSH)brush->m_hObject); }
    BOOL FrameRgn(CRgn* rgn, CBrush* brush, int w, int h)
    {
        return ::FrameRgn(m_hDC, (HRGN)rgn->m_hObject, (HBRUSH)brush->m_hObject, w, h);
    }
    BOOL PaintRgn(CRgn* rgn) { return ::PaintRgn(m_hDC, (HRGN)rgn->m_hObject); }
    BOOL InvertRgn(CRgn* rgn) { return ::InvertRgn(m_hDC, (HRGN)rgn->m_hObject); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
    // The DrawState overloads add the DST_ type that fits their argument, so flags should carry
    // only the state and no type.
    BOOL DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr);
    // brush has no default because the HBRUSH overload above has one; with two defaults a call
    // without a brush would be ambiguous.
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush);
    // With len 0 the text must end in a null character, since its length is then counted.
    // prefixText makes an ampersand underline the next character.
    BOOL DrawState(CPoint pt, CSize size, LPCSTR text, UINT flags, BOOL prefixText = TRUE, int len = 0,
                   HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, LPCSTR text, UINT flags, BOOL prefixText, int len, CBrush* brush);
    BOOL DrawState(CPoint pt, CSize size, DRAWSTATEPROC proc, LPARAM data, UINT flags, HBRUSH brush = nullptr);

    // Blits.
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // src may be null for operations that use no source, such as BLACKNESS or PATCOPY.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    // Source pixels of the colour transparent are skipped, so the destination shows through there.
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent)
    {
        return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, transparent);
    }
    // mesh is untyped because mode decides between rectangles and triangles. nv and nm count
    // elements, not bytes.
    BOOL GradientFill(TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, DWORD mode)
    {
        return ::GradientFill(m_hDC, v, nv, mesh, nm, mode);
    }

    // Text.
    virtual BOOL TextOut(int x, int y, LPCSTR text, int len) { return ::TextOut(m_hDC, x, y, text, len); }
    // Calls the global function directly, so an override of the virtual TextOut does not see this
    // call. The CString forms of ExtTextOut and DrawText work alike.
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOut(m_hDC, x, y, s, s.GetLength()); }
    virtual BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, LPCSTR text, UINT len, LPINT dx)
    {
        return ::ExtTextOut(m_hDC, x, y, options, r, text, len, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, const CString& s, LPINT dx)
    {
        return ::ExtTextOut(m_hDC, x, y, options, r, s, (UINT)s.GetLength(), dx);
    }
    virtual int DrawText(LPCSTR text, int len, LPRECT r, UINT format) { return ::DrawText(m_hDC, text, len, r, format); }
    int DrawText(const CString& s, LPRECT r, UINT format) { return ::DrawText(m_hDC, s, s.GetLength(), r, format); }
    CSize GetTextExtent(LPCSTR text, int len) const;
    // Uses the string's stored length, so the text is not scanned for its end.
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    // Measures exactly as GetTextExtent does, on m_hDC.
    CSize GetOutputTextExtent(LPCSTR text, int len) const { return GetTextExtent(text, len); }
    CSize GetOutputTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hDC, tm); }
    BOOL GetOutputTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hDC, tm); }
    // size is the room in face, including the terminating null; the CString overload brings its
    // own buffer.
    int GetTextFace(int size, LPSTR face) const { return ::GetTextFace(m_hDC, size, face); }
    int GetTextFace(CString& face) const;
    // widths needs last - first + 1 entries, as both ends are included: 'A' to 'Z' takes 26.
    BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const { return ::GetCharWidth32(m_hDC, first, last, widths); }

    // Printing (platform/ui/Print.h): the print job on a printer DC.
    BOOL m_bPrinting = FALSE;
    BOOL IsPrinting() const { return m_bPrinting; }
    int StartDoc(const struct DOCINFOA* info);
    int StartDoc(LPCSTR docName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();
    int SetAbortProc(BOOL (*proc)(HDC, int));

private:
    // Set only by FromHandle. It keeps the destructor from deleting a DC that the wrapper merely
    // borrows.
    bool m_temporary = false;
    friend struct GdiWrapperMaps;
};

// The framework's GDI classes and their handle maps.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/gdi/GdiInternal.h"
#include "platform/ui/res/Resources.h"

// Permanent wrappers (attached objects) and temporary ones made by
// FromHandle; a temporary lives until its handle is deleted.
struct GdiWrapperMaps
{
    // One lock covers all four maps, so a lookup and the insert or erase that follows from it stay
    // together. It guards the maps, not the handle fields inside the wrappers.
    std::recursive_mutex lock;
    // A permanent entry only points to an object that belongs to whoever attached it. A temporary
    // entry stands for a wrapper the map itself keeps, and OnErase deletes it.
    std::unordered_map<HGDIOBJ, CGdiObject*> permanent, temporary;
    std::unordered_map<HDC, CDC*> permanentDC, temporaryDC;

    static GdiWrapperMaps& Get()
    {
        // Allocated once and never freed, so wrappers destroyed during static destruction can
        // still lock the mutex and search the maps.
        static auto* m = new GdiWrapperMaps;
        return *m;
    }
    // Receives a handle of either kind, hence the search in both temporary maps. Permanent entries
    // are left alone: a permanent wrapper takes out its own entry in Detach.
    static void OnErase(HGDIOBJ h)
    {
        GdiWrapperMaps& m = Get();
        CGdiObject* obj = nullptr;
        CDC* dc = nullptr;
        {
            std::lock_guard<std::recursive_mutex> g(m.lock);
            // The entry goes while the lock is held and the wrapper is deleted after it is
            // released, so no other thread can look up a wrapper that is being destroyed.
            if (auto it = m.temporary.find(h); it != m.temporary.end()) {
                obj = it->second;
                m.temporary.erase(it);
            }
            if (auto it = m.temporaryDC.find((HDC)h); it != m.temporaryDC.end()) {
                dc = it->second;
                m.temporaryDC.erase(it);
            }
        }
        if (obj) {
            // Cleared before the delete because the destructor calls DeleteObject, which returns
            // at once on a null handle instead of deleting this one again.
            obj->m_hObject = nullptr;
            delete obj;
        }
        if (dc) {
            dc->m_hDC = dc->m_hAttribDC = nullptr;
            delete dc;
        }
    }
};

namespace
{
struct HookInstaller
{
    // Runs during static initialisation and registers OnErase as the function through which
    // temporaries learn that their handle is gone.
    HookInstaller() { gdi::g_onErase = &GdiWrapperMaps::OnErase; }
} g_hook;
} // namespace

// ---- CGdiObject ---------------------------------------------------------------
CGdiObject::~CGdiObject() { DeleteObject(); }

HGDIOBJ CGdiObject::SafeHandleOf(const CGdiObject* obj) { return obj ? obj->m_hObject : nullptr; }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    GdiWrapperMaps& m = GdiWrapperMaps::Get();
    {
        std::lock_guard<std::recursive_mutex> g(m.lock);
        // The permanent map is asked first, so a caller gets back the very object that was
        // attached rather than a second wrapper for the same handle.
        if (auto it = m.permanent.find(h); it != m.permanent.end())
            return it->second;
        if (auto it = m.temporary.find(h); it != m.temporary.end())
            return it->second;
    }
    // The object map is asked without the wrapper lock: deleting an object
    // takes the object map's lock first and then this one.
    CGdiObject* w;
    switch (::GetObjectType(h)) {
    case OBJ_PEN: w = new CPen; break;
    case OBJ_BRUSH: w = new CBrush; break;
    case OBJ_FONT: w = new CFont; break;
    case OBJ_BITMAP: w = new CBitmap; break;
    case OBJ_PAL: w = new CPalette; break;
    case OBJ_REGION: w = new CRgn; break;
    default: return nullptr;
    }
    // Set directly and not through Attach, which would file the wrapper as permanent and leave it
    // without an owner.
    w->m_hObject = h;
    std::lock_guard<std::recursive_mutex> g(m.lock);
    // Another thread may have added a wrapper while the lock was released. emplace keeps the first
    // one; the newcomer is deleted with its handle cleared, so h survives and both callers get the
    // same pointer.
    auto [it, fresh] = m.temporary.emplace(h, w);
    if (!fresh) {
        w->m_hObject = nullptr;
        delete w;
    }
    return it->second;
}

// Takes ownership of h. The null check comes before DeleteObject, so when a create call fails and
// passes null, the method returns FALSE and the object keeps what it had.
BOOL CGdiObject::Attach(HGDIOBJ h)
{
    if (!h)
        return FALSE;
    DeleteObject();
    m_hObject = h;
    GdiWrapperMaps& m = GdiWrapperMaps::Get();
    std::lock_guard<std::recursive_mutex> g(m.lock);
    // Overwrites an older entry: if two objects attach the same stock handle, FromHandle finds the
    // later one.
    m.permanent[h] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (h) {
        GdiWrapperMaps& m = GdiWrapperMaps::Get();
        std::lock_guard<std::recursive_mutex> g(m.lock);
        // The entry is removed only if it is this object's own; another wrapper may have attached
        // the same handle since and must stay findable.
        if (auto it = m.permanent.find(h); it != m.permanent.end() && it->second == this)
            m.permanent.erase(it);
    }
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach comes first, so the map no longer leads to this object when the handle dies. Touch no
    // member after the call below: if this is a temporary wrapper, deleting its handle also
    // deletes the wrapper.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

BOOL CGdiObject::CreateStockObject(int index)
{
    HGDIOBJ h = ::GetStockObject(index);
    if (!h)
        return FALSE;
    return Attach(h);
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
    return bitmap && Attach(::CreatePatternBrush((HBITMAP)bitmap->m_hObject));
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR face, CDC* dc)
{
    LOGFONT lf{};
    // Still in tenths of a point here; CreatePointFontIndirect turns it into pixels.
    lf.lfHeight = pointSize;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so a long name is cut and
    // still terminated.
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC* dc)
{
    if (!lf)
        return FALSE;
    LOGFONT copy = *lf;
    // Tenths of a point to pixels at the DC's resolution (a printer's), else
    // at 96 per inch.
    HDC attrib = dc ? (dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC) : nullptr;
    int dpi = attrib ? ::GetDeviceCaps(attrib, LOGPIXELSY) : 96;
    // A point is 1/72 inch, so tenths of a point divide by 720: 120 at 96 per inch gives 16
    // pixels, at 600 per inch 100. The minus sign asks for character height rather than cell
    // height.
    copy.lfHeight = -MulDiv(lf->lfHeight, dpi > 0 ? dpi : 96, 720);
    return CreateFontIndirect(&copy);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h)
{
    return dc && Attach(::CreateCompatibleBitmap(dc->m_hDC, w, h));
}

BOOL CBitmap::LoadBitmap(LPCSTR name)
{
    // The module that holds the bitmap is looked up first; without one the method returns FALSE
    // and the current bitmap stays.
    HINSTANCE module = ResFindModule(name, RT_BITMAP);
    return module && Attach(::LoadBitmap(module, name));
}

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }

// No SetBitmapDimension here: every bitmap keeps the default, none.
CSize CBitmap::GetBitmapDimension() const { return CSize(0, 0); }

BOOL CPalette::CreateHalftonePalette(CDC* dc) { return Attach(::CreateHalftonePalette(dc ? dc->m_hDC : nullptr)); }

// ---- CDC ----------------------------------------------------------------------
CDC::~CDC()
{
    // A temporary wrapper does not own its DC, so destroying it must not delete the DC.
    if (m_hDC && !m_temporary)
        DeleteDC();
}

HDC CDC::SafeHdcOf(const CDC* dc) { return dc ? dc->m_hDC : nullptr; }

CDC* CDC::FromHandle(HDC h)
{
    if (!h)
        return nullptr;
    GdiWrapperMaps& m = GdiWrapperMaps::Get();
    {
        std::lock_guard<std::recursive_mutex> g(m.lock);
        if (auto it = m.permanentDC.find(h); it != m.permanentDC.end())
            return it->second;
        if (auto it = m.temporaryDC.find(h); it != m.temporaryDC.end())
            return it->second;
    }
    // No wrapper is made for a handle that gdi does not know as a DC.
    if (!gdi::GetDC(h))
        return nullptr;
    CDC* dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = h;
    dc->m_temporary = true;
    std::lock_guard<std::recursive_mutex> g(m.lock);
    auto [it, fresh] = m.temporaryDC.emplace(h, dc);
    if (!fresh) {
        dc->m_hDC = dc->m_hAttribDC = nullptr;
        delete dc;
    }
    return it->second;
}

// Makes both handles the same and files the object as permanent. A null h changes nothing, which
// is how a failed create call ends in FALSE.
BOOL CDC::Attach(HDC h)
{
    if (!h)
        return FALSE;
    m_hDC = m_hAttribDC = h;
    GdiWrapperMaps& m = GdiWrapperMaps::Get();
    std::lock_guard<std::recursive_mutex> g(m.lock);
    m.permanentDC[h] = this;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (h) {
        GdiWrapperMaps& m = GdiWrapperMaps::Get();
        std::lock_guard<std::recursive_mutex> g(m.lock);
        if (auto it = m.permanentDC.find(h); it != m.permanentDC.end() && it->second == this)
            m.permanentDC.erase(it);
    }
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init)
{
    return Attach(::CreateDC(driver, device, output, init));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Detach runs before the delete, so the map entry is gone by then. As in
    // CGdiObject::DeleteObject, no member may be used afterwards.
    return ::DeleteDC(Detach());
}

// Like the overloads below, returns the wrapper of the object that was selected before, so the
// caller can select it again. The result is null if the global call returns null.
CPen* CDC::SelectObject(CPen* pen)
{
    return CPen::FromHandle((HPEN)::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr));
}
CBrush* CDC::SelectObject(CBrush* brush)
{
    return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}
CFont* CDC::SelectObject(CFont* font)
{
    return CFont::FromHandle((HFONT)::SelectObject(m_hDC, font ? font->m_hObject : nullptr));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr));
}
CGdiObject* CDC::SelectObject(CGdiObject* obj)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, obj ? obj->m_hObject : nullptr));
}
CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPalette* CDC::SelectPalette(CPalette* pal, BOOL forceBackground)
{
    return CPalette::FromHandle(::SelectPalette(m_hDC, pal ? (HPALETTE)pal->m_hObject : nullptr, forceBackground));
}

CBrush* CDC::GetHalftoneBrush()
{
    // Built on first use and kept for the life of the process; callers share it and must not
    // delete it.
    static CBrush* brush = [] {
        WORD rows[8];
        // Even rows get 0x5555 and odd rows 0xAAAA, the same bits moved by one, which makes the
        // checker. Each row is a WORD because CreateBitmap expects rows aligned to 16 bits.
        for (int i = 0; i < 8; ++i)
            rows[i] = (WORD)(0x5555 << (i & 1));
        HBITMAP bm = ::CreateBitmap(8, 8, 1, 1, rows);
        auto* b = new CBrush;
        b->Attach(::CreatePatternBrush(bm));
        ::DeleteObject(bm);
        return b;
    }();
    return brush;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Starts at zero, so a failed call returns (0, 0). On success it holds the origin from before
    // the change; the methods below work alike.
    POINT p{};
    ::SetViewportOrgEx(m_hDC, x, y, &p);
    return p;
}
CPoint CDC::GetViewportOrg() const
{
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT p{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &p);
    return p;
}
CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT p{};
    ::SetWindowOrgEx(m_hDC, x, y, &p);
    return p;
}
CPoint CDC::GetWindowOrg() const
{
    POINT p{};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
    POINT p{};
    ::OffsetWindowOrgEx(m_hDC, dx, dy, &p);
    return p;
}
CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT p{};
    ::SetBrushOrgEx(m_hDC, x, y, &p);
    return p;
}
CPoint CDC::GetBrushOrg() const
{
    POINT p{};
    ::GetBrushOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::MoveTo(int x, int y)
{
    POINT p{};
    ::MoveToEx(m_hDC, x, y, &p);
    return p;
}
CPoint CDC::GetCurrentPosition() const
{
    POINT p{};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

// As the framework does it: through the background colour, which stays set.
void CDC::FillSolidRect(LPCRECT r, COLORREF c)
{
    ::SetBkColor(m_hDC, c);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, c);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left lines stop one pixel short, so the top right and bottom left corners take
    // the bottomRight colour. With x and y 0, cx 10 and cy 8, the top covers x 0 to 8 and the
    // right line is x 9.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

void CDC::DrawDragRect(LPCRECT r, SIZE size, LPCRECT last, SIZE sizeLast, CBrush* brush, CBrush* brushLast)
{
    // Builds the frame as the outer rectangle XOR the inner one. For (0, 0, 100, 50) and size 2 by
    // 2 the inner one is (2, 2, 98, 48), leaving a border two pixels wide.
    auto frame = [](CRgn& out, LPCRECT rc, SIZE sz) {
        CRgn outside, inside;
        outside.CreateRectRgnIndirect(rc);
        CRect in(rc);
        in.InflateRect(-sz.cx, -sz.cy);
        // If the size is more than half the rectangle, the deflated one turns inside out; the
        // intersection makes it empty and the whole rectangle becomes the frame.
        in.IntersectRect(in, rc);
        inside.CreateRectRgnIndirect(&in);
        // CombineRgn writes into an existing region, so an empty one is created first.
        out.CreateRectRgn(0, 0, 0, 0);
        out.CombineRgn(&outside, &inside, RGN_XOR);
    };
    if (!brush)
        brush = GetHalftoneBrush();
    if (!brushLast)
        brushLast = brush;
    CRgn rgnNew, rgnLast, rgnUpdate;
    frame(rgnNew, r, size);
    // Limits drawing to the region and inverts its bounding box. PATINVERT is an XOR, so the same
    // brush over the same pixels a second time restores them.
    auto invert = [&](CRgn* rgn, CBrush* b) {
        SelectClipRgn(rgn);
        CRect box;
        GetClipBox(&box);
        CBrush* old = SelectObject(b);
        PatBlt(box.left, box.top, box.Width(), box.Height(), PATINVERT);
        if (old)
            SelectObject(old);
        // Leaves the DC without a clip region, even if the caller had selected one.
        SelectClipRgn(nullptr);
    };
    if (last) {
        frame(rgnLast, last, sizeLast);
        // One pass works only with the same brush, since only then would inverting a shared pixel
        // twice leave it unchanged.
        if (brush->m_hObject == brushLast->m_hObject) {
            // One pass: the parts of the old frame not in the new one come
            // back, the new parts are inverted, the shared parts stay.
            rgnUpdate.CreateRectRgn(0, 0, 0, 0);
            rgnUpdate.CombineRgn(&rgnLast, &rgnNew, RGN_XOR);
            invert(&rgnUpdate, brush);
            return;
        }
        invert(&rgnLast, brushLast);
    }
    invert(&rgnNew, brush);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush)
{
    return ::DrawState(m_hDC, brush, nullptr, (LPARAM)bitmap, 0, pt.x, pt.y, size.cx, size.cy, flags | DST_BITMAP);
}
BOOL CDC::DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush)
{
    return DrawState(pt, size, (HBITMAP)bitmap->m_hObject, flags, brush ? (HBRUSH)brush->m_hObject : nullptr);
}
BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush)
{
    return ::DrawState(m_hDC, brush, nullptr, (LPARAM)icon, 0, pt.x, pt.y, size.cx, size.cy, flags | DST_ICON);
}
BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush)
{
    // The casts keep the argument an HBRUSH, which selects the overload above and not this one
    // again.
    return DrawState(pt, size, icon, flags, brush ? (HBRUSH)brush->m_hObject : (HBRUSH) nullptr);
}
BOOL CDC::DrawState(CPoint pt, CSize size, LPCSTR text, UINT flags, BOOL prefixText, int len, HBRUSH brush)
{
    return ::DrawState(m_hDC, brush, nullptr, (LPARAM)text, (WPARAM)len, pt.x, pt.y, size.cx, size.cy,
                       flags | (prefixText ? DST_PREFIXTEXT : DST_TEXT));
}
BOOL CDC::DrawState(CPoint pt, CSize size, LPCSTR text, UINT flags, BOOL prefixText, int len, CBrush* brush)
{
    return DrawState(pt, size, text, flags, prefixText, len, brush ? (HBRUSH)brush->m_hObject : (HBRUSH) nullptr);
}
BOOL CDC::DrawState(CPoint pt, CSize size, DRAWSTATEPROC proc, LPARAM data, UINT flags, HBRUSH brush)
{
    // The callback does the drawing, and data reaches it unchanged.
    return ::DrawState(m_hDC, brush, proc, data, 0, pt.x, pt.y, size.cx, size.cy, flags | DST_COMPLEX);
}

CSize CDC::GetTextExtent(LPCSTR text, int len) const
{
    SIZE s{};
    ::GetTextExtentPoint32(m_hDC, text, len, &s);
    return s;
}

int CDC::GetTextFace(CString& face) const
{
    // Zeroed, so face becomes an empty string if the call fails.
    char buf[LF_FACESIZE + 1] = {};
    int n = ::GetTextFace(m_hDC, sizeof buf, buf);
    face = buf;
    return n;
}

// Device contexts: surface, screen and memory DCs, their attributes, saved
// states, object selection, coordinates and clipping, and what one drawing
// call works on (Begin/End).
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <strings.h>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi
{
// A pen, brush, font and palette stay referenced as long as a stored state names them, so each
// DcState kept in a DC, whether st or an entry of saved, carries its own set of references. The
// bitmap is left out on purpose: its use is tracked by Bitmap::selectedIn, not by this count. Null
// handles are skipped.
static void RefState(const DcState& s, bool add)
{
    for (HGDIOBJ h : {s.pen, s.brush, s.font, s.palette})
        if (h)
            add ? AddRef(h) : Release(h);
}

// Builds a DC that has no handle yet; the callers hold Lock() and pass the result to Insert. The
// references are taken once all four defaults are in place, which is what FreeDC later gives back.
static DC* NewDC(int kind)
{
    auto* d = new DC(kind);
    d->st.pen = Stock(BLACK_PEN);
    d->st.brush = Stock(WHITE_BRUSH);
    d->st.font = Stock(SYSTEM_FONT);
    d->st.palette = Stock(DEFAULT_PALETTE);
    // Other kinds draw on d->surface and need no bitmap. The default bitmap is a stock one and is
    // not claimed through selectedIn, so many memory DCs can hold it at once.
    if (kind == kMemDC)
        d->st.bitmap = DefaultBitmap();
    RefState(d->st, true);
    return d;
}

// Undoes NewDC and every SaveDC still outstanding: one set of references for the current state and
// one for each saved state, then the handle itself. An unknown handle is ignored.
static void FreeDC(HDC h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = GetDC(h);
    if (!d)
        return;
    RefState(d->st, false);
    for (const DcState& s : d->saved)
        RefState(s, false);
    // The claim is dropped only if this DC holds it; otherwise the bitmap could never be selected
    // elsewhere again. Saved states need no such step, since selectedIn belongs to the bitmap that
    // is selected now.
    if (auto* b = static_cast<Bitmap*>(FindAny(d->st.bitmap)))
        if (b->selectedIn == h)
            b->selectedIn = nullptr;
    Erase(h);
}

QPoint DeviceOffset(DC* dc) { return dc->origin; }

// Falls back to 1024 x 768 when there is no GUI application or no primary screen, so sizes can be
// asked for before the application object exists.
static QSize ScreenSize()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = QGuiApplication::primaryScreen())
            return s->geometry().size();
    return QSize(1024, 768);
}

// Turns a handle into image, clip and offset for one drawing call. A null t.dc means a bad handle
// and makes callers fail; a set t.dc with nothing to draw on makes most drawing calls succeed
// without output. Early returns leave clip and offset at their defaults. Calls that draw finish
// with End.
Target Begin(HDC h)
{
    Target t;
    DC* d = GetDC(h);
    if (!d)
        return t;
    t.dc = d;
    if (d->kind == kMemDC) {
        t.bitmap = static_cast<Bitmap*>(FindAny(d->st.bitmap));
        if (!t.bitmap)
            return t;
        // The pixels of a DIB section also live in a buffer outside img, so they are brought in
        // before drawing; ExportBits in End is the other half of the pair.
        if (t.bitmap->dib)
            t.bitmap->ImportBits();
        t.img = &t.bitmap->img;
        t.mono = t.bitmap->bpp == 1;
        if (t.bitmap->stock)
            return t;  // the default 1 x 1 bitmap is never drawn on
    } else {
        t.img = d->surface;
    }
    if (!t.img || t.img->isNull())
        return t;
    QRect bounds = t.img->rect();
    // baseClip is relative to the DC's origin, while t.clip is in image pixels. With origin
    // (10,20), a base clip of 50 x 30 at (0,0) becomes 50 x 30 at (10,20), cut to the image. An
    // empty baseClip means no limit, not that nothing may be drawn.
    QRegion clip = d->baseClip.isEmpty() ? QRegion(bounds) : d->baseClip.translated(d->origin) & bounds;
    if (d->st.hasClip)
        clip &= d->st.clip.translated(d->origin);
    t.clip = clip;
    // Takes logical coordinates straight to image pixels. With origin (10,20), vpOrg (5,0) and
    // winOrg (2,3) the offset is (13,17), so logical (0,0) lands on pixel (13,17).
    t.offset = d->origin + d->st.vpOrg - d->st.winOrg;
    return t;
}

// Finishes what Begin started. Thresholding comes before ExportBits so that the exported bits
// match the final image. The area is handed on to ExportBits; SetPixel uses it to name the one
// pixel it touched.
void End(Target& t, const QRect* area)
{
    if (!t.img)
        return;
    // The whole image is processed, whatever the area says. The result is assigned to the same
    // Bitmap::img that t.img points to, so the target stays usable after End.
    if (t.mono && t.bitmap && !t.bitmap->stock)
        t.bitmap->img = Threshold(t.bitmap->img);
    if (t.bitmap && t.bitmap->dib)
        t.bitmap->ExportBits(area);
}
} // namespace gdi

using namespace gdi;

// The DC keeps the pointer it is given, so the image must stay alive while calls draw through this
// DC, or be replaced through GdiRetargetSurfaceDC. The origin is where device (0,0) lies in the
// image.
HDC GdiCreateSurfaceDC(QImage* surface, QPoint origin, const QRegion& clip)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = NewDC(kDC);
    d->surface = surface;
    d->origin = origin;
    d->baseClip = clip;
    return (HDC)Insert(d);
}

// Swaps the image under a living DC. The current and saved states are left alone, so selected
// objects, colours and the clip carry over to the new surface.
void GdiRetargetSurfaceDC(HDC dc, QImage* surface, QPoint origin, const QRegion& clip)
{
    if (DC* d = GetDC(dc)) {
        d->surface = surface;
        d->origin = origin;
        d->baseClip = clip;
    }
}

void GdiReleaseSurfaceDC(HDC dc) { FreeDC(dc); }

// No surface is attached. The screen flag makes Visible and GetDeviceCaps work from ScreenSize
// instead.
HDC GdiCreateScreenDC()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = NewDC(kDC);
    d->screen = true;
    return (HDC)Insert(d);
}

// The DC passed in is not consulted: each memory DC starts with the same defaults. Drawing has no
// effect until a bitmap is selected, because Begin stops at the stock bitmap.
HDC CreateCompatibleDC(HDC)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    return (HDC)Insert(NewDC(kMemDC));
}

// The driver test comes first, so "display" in any letter case gives a screen DC even if a device
// is named. The device test compares 11 characters, so a numbered name such as \\.\DISPLAY2 passes
// too. The output and init arguments matter only for a printer.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init)
{
    // The display unless a device names a printer.
    bool display = (driver && strcasecmp(driver, "DISPLAY") == 0) || !device || !*device ||
                   strncasecmp(device, "\\\\.\\DISPLAY", 11) == 0;
    if (display)
        return GdiCreateScreenDC();
    return OpenPrinterDC(device, output, init);
}

// The DC shares ownership of the job through d->print. A set print pointer is also what makes
// GetDeviceCaps ask PrinterDeviceCaps before using its own values.
HDC gdi::InsertPrinterDC(std::shared_ptr<PrintJob> job)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = NewDC(kDC);
    d->print = std::move(job);
    return (HDC)Insert(d);
}

// The handle is checked here because FreeDC ignores a bad one silently and has no result to pass
// on.
BOOL DeleteDC(HDC dc)
{
    if (!GetDC(dc))
        return FALSE;
    FreeDC(dc);
    return TRUE;
}

// The result is the depth of the stack after the push, so levels count from 1 and 0 can mean
// failure. RestoreDC takes this number.
int SaveDC(HDC dc)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = GetDC(dc);
    if (!d)
        return 0;
    d->saved.push_back(d->st);
    // The pushed copy names the same objects as st, so they gain a second set of references;
    // without it, selecting another pen could drop the last one while the saved state still needs
    // it.
    RefState(d->st, true);
    return (int)d->saved.size();
}

// Returns to a saved level and discards it together with all levels above it. All checks come
// before the first change, so a failed call leaves state and stack as they were.
BOOL RestoreDC(HDC dc, int saved)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = GetDC(dc);
    if (!d)
        return FALSE;
    int n = (int)d->saved.size();
    // Negative values count back from the top: with three saves, -1 gives level 3 and -3 gives
    // level 1. Both 0 and -4 give level 0, which is refused below.
    int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n)
        return FALSE;
    DcState target = d->saved[(size_t)level - 1];
    // The bitmap of the restored state takes the place of the current one.
    if (d->kind == kMemDC && target.bitmap != d->st.bitmap) {
        auto* cur = static_cast<Bitmap*>(FindAny(d->st.bitmap));
        auto* nb = static_cast<Bitmap*>(FindAny(target.bitmap));
        // While the state lay on the stack its bitmap was not claimed by it, so another DC may
        // have selected the bitmap since; it can be in one DC at a time.
        if (nb && nb->selectedIn && nb->selectedIn != dc)
            return FALSE;
        if (cur && cur->selectedIn == dc)
            cur->selectedIn = nullptr;
        // Stock bitmaps are shared between DCs and are never marked as taken.
        if (nb && !nb->stock)
            nb->selectedIn = dc;
    }
    // The references of the current state and of the levels above the target are dropped; the
    // target's own set passes to st. Restoring level 2 of 4 releases st and entries 2 and 3, keeps
    // those of entry 1, and leaves one entry on the stack.
    RefState(d->st, false);
    for (int i = level - 1; i < n; ++i)
        if (i != level - 1)
            RefState(d->saved[(size_t)i], false);
    d->st = target;  // keeps the references of saved[level - 1]
    d->saved.resize((size_t)level - 1);
    return TRUE;
}

// An unknown or null DC is not an error: it gets the answers for the screen. A printer DC is asked
// first, and an index it does not handle falls through to the values below.
int GetDeviceCaps(HDC dc, int index)
{
    DC* d = GetDC(dc);
    if (int v = 0; d && d->print && PrinterDeviceCaps(d, index, &v))
        return v;
    QSize size = ScreenSize();
    if (d && d->surface && !d->screen)
        size = d->surface->size();
    if (d && d->kind == kMemDC) {
        // A fresh memory DC holds the 1 x 1 stock bitmap, whose size would mislead callers, so it
        // keeps the screen size until a real bitmap is selected.
        if (auto* b = static_cast<Bitmap*>(FindAny(d->st.bitmap)); b && !b->stock)
            size = b->img.size();
    }
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels per inch: pixels times 25.4 / 96, scaled by ten to stay in
    // integers. A width of 1024 gives 270.9, which MulDiv rounds to 271. This must agree with
    // LOGPIXELSX and LOGPIXELSY.
    case HORZSIZE: return MulDiv(size.width(), 254, 960);
    case VERTSIZE: return MulDiv(size.height(), 254, 960);
    case HORZRES:
    case DESKTOPHORZRES: return size.width();
    case VERTRES:
    case DESKTOPVERTRES: return size.height();
    // Unlike the size, the depth is taken from the stock bitmap as well.
    case BITSPIXEL: {
        if (d && d->kind == kMemDC)
            if (auto* b = static_cast<Bitmap*>(FindAny(d->st.bitmap)))
                return b->bpp;
        return 32;
    }
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case PHYSICALWIDTH: return size.width();
    case PHYSICALHEIGHT: return size.height();
    default: return 0;
    }
}

// Makes a setter that returns the previous value and a matching getter; both return `bad` for an
// unknown DC. Values are stored without a range check, unlike in DC_MODE below. They live in
// DcState, so SaveDC and RestoreDC cover them.
#define DC_ATTR(Set, Get, field, type, bad)                                                                            \
    type Set(HDC dc, type v)                                                                                           \
    {                                                                                                                  \
        DC* d = GetDC(dc);                                                                                             \
        if (!d)                                                                                                        \
            return bad;                                                                                                \
        type old = (type)d->st.field;                                                                                  \
        d->st.field = v;                                                                                               \
        return old;                                                                                                    \
    }                                                                                                                  \
    type Get(HDC dc)                                                                                                   \
    {                                                                                                                  \
        DC* d = GetDC(dc);                                                                                             \
        return d ? (type)d->st.field : bad;                                                                            \
    }

// Zero cannot signal failure for these attributes: it is black as a colour and a normal value for
// extra spacing. Hence the separate failure values.
DC_ATTR(SetTextColor, GetTextColor, text, COLORREF, CLR_INVALID)
DC_ATTR(SetBkColor, GetBkColor, bk, COLORREF, CLR_INVALID)
DC_ATTR(SetTextAlign, GetTextAlign, align, UINT, GDI_ERROR)
DC_ATTR(SetTextCharacterExtra, GetTextCharacterExtra, charExtra, int, (int)0x80000000)
#undef DC_ATTR

#define DC_MODE(Set, Get, field, lo, hi)                                                                               \
    int Set(HDC dc, int v)                                                                                             \
    {                                                                                                                  \
        DC* d = GetDC(dc);                                                                                             \
        if (!d || v < lo || v > hi)                                                                                    \
            return 0;                                                                                                  \
        int old = d->st.field;                                                                                         \
        d->st.field = v;                                                                                               \
        return old;                                                                                                    \
    }                                                                                                                  \
    int Get(HDC dc)                                                                                                    \
    {                                                                                                                  \
        DC* d = GetDC(dc);                                                                                             \
        return d ? d->st.field : 0;                                                                                    \
    }

DC_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
DC_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
DC_MODE(SetStretchBltMode, GetStretchBltMode, stretch, BLACKONWHITE, HALFTONE)
DC_MODE(SetPolyFillMode, GetPolyFillMode, polyFill, ALTERNATE, WINDING)
#undef DC_MODE

// Only MM_TEXT is drawn: one logical unit is one pixel.
int SetMapMode(HDC dc, int mode)
{
    // The mode is stored so that GetMapMode and RestoreDC can give it back. Begin, DPtoLP and
    // LPtoDP work from the two origins alone, so changing it moves nothing.
    DC* d = GetDC(dc);
    if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int old = d->st.mapMode;
    d->st.mapMode = mode;
    return old;
}
int GetMapMode(HDC dc)
{
    DC* d = GetDC(dc);
    return d ? d->st.mapMode : 0;
}

// Shared by the origins and the current position, which are all points in DcState; `field` picks
// one. With offset set, x and y are added: (5,5) moved by (-2,3) becomes (3,8), and old receives
// (5,5).
static BOOL SetOrg(HDC dc, QPoint DcState::*field, int x, int y, LPPOINT old, bool offset)
{
    DC* d = GetDC(dc);
    if (!d)
        return FALSE;
    QPoint& p = d->st.*field;
    // The old value must be copied out before p changes, as p refers to the stored point itself.
    // Callers may pass null.
    if (old)
        *old = POINT{p.x(), p.y()};
    p = offset ? p + QPoint(x, y) : QPoint(x, y);
    return TRUE;
}
static BOOL GetOrg(HDC dc, QPoint DcState::*field, LPPOINT out)
{
    DC* d = GetDC(dc);
    if (!d || !out)
        return FALSE;
    *out = POINT{(d->st.*field).x(), (d->st.*field).y()};
    return TRUE;
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::vpOrg, x, y, old, false); }
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::vpOrg, x, y, old, true); }
BOOL GetViewportOrgEx(HDC dc, LPPOINT out) { return GetOrg(dc, &DcState::vpOrg, out); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::winOrg, x, y, old, false); }
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::winOrg, x, y, old, true); }
BOOL GetWindowOrgEx(HDC dc, LPPOINT out) { return GetOrg(dc, &DcState::winOrg, out); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::brushOrg, x, y, old, false); }
BOOL GetBrushOrgEx(HDC dc, LPPOINT out) { return GetOrg(dc, &DcState::brushOrg, out); }
BOOL GetCurrentPositionEx(HDC dc, LPPOINT out) { return GetOrg(dc, &DcState::cur, out); }
// The position is stored in logical units and mapped only when LineTo draws, so a change of origin
// between the two calls moves the start of the line as well.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::cur, x, y, old, false); }

// Extents are fixed at 1 x 1, in keeping with one unit per pixel; the requested values are
// ignored, and the call succeeds for any valid DC.
BOOL SetViewportExtEx(HDC dc, int, int, LPSIZE old)
{
    if (old)
        *old = SIZE{1, 1};
    return GetDC(dc) != nullptr;
}
BOOL SetWindowExtEx(HDC dc, int, int, LPSIZE old)
{
    if (old)
        *old = SIZE{1, 1};
    return GetDC(dc) != nullptr;
}

// Device coordinates here are relative to the DC, so the surface origin plays no part, unlike in
// Target::offset. With vpOrg (5,0) and winOrg (2,3), device (13,17) becomes logical (10,20).
BOOL DPtoLP(HDC dc, LPPOINT pts, int n)
{
    DC* d = GetDC(dc);
    if (!d || !pts)
        return FALSE;
    for (int i = 0; i < n; ++i)
        pts[i].x += d->st.winOrg.x() - d->st.vpOrg.x(), pts[i].y += d->st.winOrg.y() - d->st.vpOrg.y();
    return TRUE;
}

// The exact inverse of DPtoLP: with the same origins, (10,20) becomes (13,17) again. Points are
// changed in place.
BOOL LPtoDP(HDC dc, LPPOINT pts, int n)
{
    DC* d = GetDC(dc);
    if (!d || !pts)
        return FALSE;
    for (int i = 0; i < n; ++i)
        pts[i].x += d->st.vpOrg.x() - d->st.winOrg.x(), pts[i].y += d->st.vpOrg.y() - d->st.winOrg.y();
    return TRUE;
}

// After the swap c holds the previous colour, which is the result.
COLORREF SetDCBrushColor(HDC dc, COLORREF c)
{
    DC* d = GetDC(dc);
    if (!d)
        return CLR_INVALID;
    std::swap(d->st.dcBrush, c);
    return c;
}

// This colour shows only while the stock DC_PEN is selected; PenColor makes that choice.
COLORREF SetDCPenColor(HDC dc, COLORREF c)
{
    DC* d = GetDC(dc);
    if (!d)
        return CLR_INVALID;
    std::swap(d->st.dcPen, c);
    return c;
}

// ---- selection ------------------------------------------------------------------
HGDIOBJ SelectObject(HDC dc, HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = GetDC(dc);
    Obj* o = Find(h);
    if (!d || !o)
        return nullptr;
    // Pens, brushes and fonts share the reference-counted exchange after the switch. Regions and
    // bitmaps follow other rules and return from inside it, and a palette is refused here because
    // it goes through SelectPalette.
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case kPen: slot = &d->st.pen; break;
    case kBrush: slot = &d->st.brush; break;
    case kFont: slot = &d->st.font; break;
    // The region is copied into the clip, so its handle is not held by the DC. The result is the
    // kind of the visible region, not a previous object.
    case kRegion: return (HGDIOBJ)(intptr_t)SelectClipRgn(dc, (HRGN)h);
    case kBitmap: {
        if (d->kind != kMemDC)
            return nullptr;
        auto* b = static_cast<Bitmap*>(o);
        if (b->selectedIn && b->selectedIn != dc)
            return nullptr;  // one DC at a time
        HGDIOBJ old = d->st.bitmap;
        // The old claim is cleared before the new one is set. When the same bitmap is selected
        // again, the reverse order would leave it selected but unclaimed.
        if (auto* ob = static_cast<Bitmap*>(FindAny(old)); ob && ob->selectedIn == dc)
            ob->selectedIn = nullptr;
        if (!b->stock)
            b->selectedIn = dc;
        d->st.bitmap = h;
        return old;
    }
    default: return nullptr;
    }
    HGDIOBJ old = *slot;
    if (old == h)
        return old;
    AddRef(h);
    *slot = h;
    // The old object is released last, when the DC no longer names it and the new one already has
    // its reference.
    Release(old);
    return old;
}

// Hands out the handle without adding a reference. Only a memory DC has a bitmap to report.
HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    DC* d = GetDC(dc);
    if (!d)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return d->st.pen;
    case OBJ_BRUSH: return d->st.brush;
    case OBJ_FONT: return d->st.font;
    case OBJ_PAL: return d->st.palette;
    case OBJ_BITMAP: return d->kind == kMemDC ? d->st.bitmap : nullptr;
    default: return nullptr;
    }
}

// Selecting the palette that is already current needs no special case: its count goes up before it
// comes down. The third argument has no effect.
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = GetDC(dc);
    if (!d || !Find(pal, kPalette))
        return nullptr;
    HGDIOBJ old = d->st.palette;
    AddRef(pal);
    d->st.palette = pal;
    Release(old);
    return (HPALETTE)old;
}

// A true-colour surface needs no realisation: no entries change.
UINT RealizePalette(HDC dc) { return GetDC(dc) ? 0 : GDI_ERROR; }

// ---- clipping ---------------------------------------------------------------------
static int RegionKind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    // One rectangle is simple; a rectangle with a hole in its middle is held as four and counts as
    // complex.
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The region that may be drawn in, in device coordinates.
static QRegion Visible(DC* d)
{
    // Works relative to the DC's origin, the space in which st.clip is stored, not in image pixels
    // as Begin does.
    QRegion all;
    if (d->kind == kMemDC) {
        auto* b = static_cast<Bitmap*>(FindAny(d->st.bitmap));
        all = QRegion(b ? b->img.rect() : QRect());
    } else if (d->surface && !d->screen) {
        // The surface rectangle starts out in image pixels and is moved back by the origin: with
        // origin (10,20), a 100 x 100 surface spans from (-10,-20). baseClip is already relative
        // to the origin.
        all = d->baseClip.isEmpty() ? QRegion(d->surface->rect().translated(-d->origin)) : d->baseClip;
    } else {
        all = QRegion(QRect(QPoint(0, 0), ScreenSize()));
    }
    return d->st.hasClip ? all & d->st.clip : all;
}

// A missing region handle combined with RGN_COPY removes the clip; with another mode it is an
// error. The result describes what remains visible on the surface, so a clip lying wholly outside
// it gives NULLREGION although it is stored.
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode)
{
    DC* d = GetDC(dc);
    if (!d)
        return ERROR;
    auto* r = Get<Region>(rgn, kRegion);
    if (!r) {
        if (mode != RGN_COPY)
            return ERROR;
        d->st.hasClip = false;
        d->st.clip = QRegion();
        return RegionKind(Visible(d));
    }
    // Region coordinates are device coordinates.
    QRegion cur = d->st.hasClip ? d->st.clip : Visible(d);
    // With no clip set, `cur` is the whole visible area, so RGN_DIFF on a fresh DC cuts a hole in
    // the surface. An unknown mode returns before hasClip is touched.
    switch (mode) {
    case RGN_COPY: d->st.clip = r->rgn; break;
    case RGN_AND: d->st.clip = cur & r->rgn; break;
    case RGN_OR: d->st.clip = cur | r->rgn; break;
    case RGN_XOR: d->st.clip = cur ^ r->rgn; break;
    case RGN_DIFF: d->st.clip = cur - r->rgn; break;
    default: return ERROR;
    }
    d->st.hasClip = true;
    return RegionKind(Visible(d));
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

// Maps a logical rectangle whose corners may come in either order; right and bottom are exclusive.
// With l = 10, r = 4 and an x offset of 3, it starts at 7 and is 6 wide.
static QRect DeviceRect(DC* d, int l, int t, int r, int b)
{
    QPoint off = d->st.vpOrg - d->st.winOrg;
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return QRect(l + off.x(), t + off.y(), r - l, b - t);
}

// Starts from what is visible now, so the stored clip is also confined to the current surface or
// bitmap from here on.
int ExcludeClipRect(HDC dc, int l, int t, int r, int b)
{
    DC* d = GetDC(dc);
    if (!d)
        return ERROR;
    d->st.clip = Visible(d) - QRegion(DeviceRect(d, l, t, r, b));
    // Set even if the result is empty: an empty clip then hides everything, whereas without the
    // flag it would be ignored.
    d->st.hasClip = true;
    return RegionKind(d->st.clip);
}

int IntersectClipRect(HDC dc, int l, int t, int r, int b)
{
    DC* d = GetDC(dc);
    if (!d)
        return ERROR;
    d->st.clip = Visible(d) & QRegion(DeviceRect(d, l, t, r, b));
    d->st.hasClip = true;
    return RegionKind(d->st.clip);
}

// Shifts are distances, so no origin is applied. Without a clip nothing moves, because the limits
// of the surface are not part of it.
int OffsetClipRgn(HDC dc, int dx, int dy)
{
    DC* d = GetDC(dc);
    if (!d)
        return ERROR;
    if (d->st.hasClip)
        d->st.clip.translate(dx, dy);
    return RegionKind(Visible(d));
}

int GetClipBox(HDC dc, LPRECT out)
{
    DC* d = GetDC(dc);
    if (!d || !out)
        return ERROR;
    QRegion v = Visible(d);
    QRect b = v.boundingRect();
    QPoint off = d->st.winOrg - d->st.vpOrg;  // back to logical coordinates
    // An empty region is reported as all zeros, without the origin shift. Otherwise 1 is added
    // because QRect::right() and bottom() are the last pixels inside: a 50 x 30 box at (0,0) with
    // offset (-3,3) gives -3, 3, 47, 33.
    if (v.isEmpty())
        *out = RECT{0, 0, 0, 0};
    else
        *out = RECT{b.left() + off.x(), b.top() + off.y(), b.right() + 1 + off.x(), b.bottom() + 1 + off.y()};
    return RegionKind(v);
}

// Returns the clip set by the program, not the limits of the surface: 1 if it was copied, 0 if
// there is none and rgn is left untouched, -1 for a bad handle.
int GetClipRgn(HDC dc, HRGN rgn)
{
    DC* d = GetDC(dc);
    auto* r = Get<Region>(rgn, kRegion);
    if (!d || !r)
        return -1;
    if (!d->st.hasClip)
        return 0;
    r->rgn = d->st.clip;
    return 1;
}

BOOL PtVisible(HDC dc, int x, int y)
{
    DC* d = GetDC(dc);
    if (!d)
        return FALSE;
    QPoint off = d->st.vpOrg - d->st.winOrg;
    return Visible(d).contains(QPoint(x + off.x(), y + off.y()));
}

// True as soon as part of the rectangle can be seen; its corners may be given in either order.
BOOL RectVisible(HDC dc, const RECT* r)
{
    DC* d = GetDC(dc);
    if (!d || !r)
        return FALSE;
    return Visible(d).intersects(DeviceRect(d, r->left, r->top, r->right, r->bottom));
}

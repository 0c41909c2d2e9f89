// The object map, stock objects, and the creation, query and deletion of
// pens, brushes, fonts, palettes and regions.
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi
{
namespace
{
// State shared by the whole object layer, guarded by one mutex. It is recursive because calls nest
// under it: Release holds it while it calls FindAny and Erase, and Stock holds it while it calls
// Insert.
struct Map
{
    std::recursive_mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<Obj>> objects;
    // Handles are never reused, so a stale handle stays unknown for good.
    uintptr_t next = 0x10000;
    // Indexed by stock object number and filled on demand by Stock; a null entry means that object
    // has not been made yet.
    HGDIOBJ stock[DC_PEN + 1]{};
    HGDIOBJ defaultBitmap = nullptr;
};
// The map is built on the first call, so static initialisers in other files can use handles before
// this file's own statics have run.
Map& M()
{
    static Map* m = new Map;  // outlives every static that deletes objects
    return *m;
}
} // namespace

std::recursive_mutex& Lock() { return M().lock; }

// Erase calls this once the handle is out of the map but before the object is destroyed. A lookup
// of the handle inside the hook therefore already fails, and the hook may run with the lock held
// when the caller was DeleteObject or Release.
void (*g_onErase)(HGDIOBJ) = nullptr;

// Takes ownership of o. Handles run 0x10000, 0x10004, 0x10008 and so on, which keeps them clear of
// null and of the small COLOR_* + 1 values that BrushArg accepts as brushes.
HGDIOBJ Insert(Obj* o)
{
    std::lock_guard<std::recursive_mutex> g(M().lock);
    uintptr_t h = M().next;
    M().next += 4;
    M().objects[h].reset(o);
    return (HGDIOBJ)h;
}

// Also returns zombies, objects deleted while still selected, so that drawing code can go on using
// them. The lock is dropped on return: a caller that needs the pointer to stay valid against other
// threads must hold Lock() itself.
Obj* FindAny(HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> g(M().lock);
    auto it = M().objects.find((uintptr_t)h);
    return it == M().objects.end() ? nullptr : it->second.get();
}

// The lookup for handles passed in by API callers: a zombie counts as unknown here, although
// FindAny still sees it.
Obj* Find(HGDIOBJ h, int kind)
{
    Obj* o = FindAny(h);
    if (!o || o->zombie)
        return nullptr;
    // Kind 0 accepts any object. Asking for kDC also accepts a memory DC, but asking for kMemDC
    // does not accept a plain kDC.
    if (kind && o->kind != kind && !(kind == kDC && o->kind == kMemDC))
        return nullptr;
    return o;
}

DC* GetDC(HDC h) { return static_cast<DC*>(Find(h, kDC)); }

void Erase(HGDIOBJ h)
{
    // Declared outside the locked block so that the destructor runs after the block's lock is
    // released and after the hook has been called.
    std::unique_ptr<Obj> dead;
    {
        std::lock_guard<std::recursive_mutex> g(M().lock);
        auto it = M().objects.find((uintptr_t)h);
        if (it == M().objects.end())
            return;
        dead = std::move(it->second);
        M().objects.erase(it);
    }
    if (g_onErase)
        g_onErase(h);
}

// Each count stands for one user that DeleteObject must wait for. It goes through FindAny, so a
// zombie can gain references too.
void AddRef(HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> g(M().lock);
    if (Obj* o = FindAny(h))
        ++o->refs;
}

// Second half of the deferred delete that DeleteObject starts. A pen with refs 2 that is deleted
// becomes a zombie; the first Release leaves refs at 1, the second reaches 0 and erases it.
// Without the zombie mark an object at 0 simply stays in the map.
void Release(HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> g(M().lock);
    Obj* o = FindAny(h);
    if (!o)
        return;
    if (o->refs > 0)
        --o->refs;
    if (o->refs == 0 && o->zombie)
        Erase(h);
}

// The flag is set before the object becomes reachable through the map, so DeleteObject can't see a
// stock object without it.
static HGDIOBJ MakeStock(Obj* o)
{
    o->stock = true;
    return Insert(o);
}

// The structure starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the face name stays
// terminated even when it is cut.
static LOGFONTA StockLogFont(int height, int weight, const char* face, BYTE charset, BYTE pitch)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Creates each stock object on first request and caches its handle, so repeated calls give the
// same value. ResolveBrush relies on this when it compares a handle with Stock(DC_BRUSH).
HGDIOBJ Stock(int i)
{
    std::lock_guard<std::recursive_mutex> g(M().lock);
    // The range test must come before the array is read; index 9 has no object and gives null as
    // well.
    if (i < 0 || i > DC_PEN || i == 9)
        return nullptr;
    if (M().stock[i])
        return M().stock[i];
    Obj* o = nullptr;
    auto brush = [](UINT style, COLORREF c) {
        auto* b = new Brush;
        b->style = style;
        b->color = c;
        return b;
    };
    auto pen = [](UINT style, COLORREF c) {
        auto* p = new Pen;
        p->style = style;
        p->color = c;
        return p;
    };
    auto font = [](const LOGFONTA& lf) {
        auto* f = new Font;
        f->lf = lf;
        f->qfont = MakeQFont(lf);
        return f;
    };
    switch (i) {
    case WHITE_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = brush(BS_SOLID, 0); break;
    case NULL_BRUSH: o = brush(BS_NULL, 0); break;
    case DC_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, 0); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case DC_PEN: o = pen(PS_SOLID, 0); break;
    // The system is a Chinese program: the GUI and system fonts are the
    // CJK ones of a Chinese Windows ("宋体" 9 pt, "System" 16 pixels).
    case DEFAULT_GUI_FONT: o = font(StockLogFont(-12, FW_NORMAL, "宋体", GB2312_CHARSET, 0)); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        o = font(StockLogFont(16, FW_NORMAL, "System", GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS));
        break;
    case ANSI_VAR_FONT: o = font(StockLogFont(12, FW_NORMAL, "MS Sans Serif", ANSI_CHARSET, VARIABLE_PITCH)); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        o = font(StockLogFont(16, FW_NORMAL, "Fixedsys", GB2312_CHARSET, FIXED_PITCH | FF_MODERN));
        break;
    // The order of the rows is the palette index that PlainColor looks up: index 1 is (128, 0, 0)
    // and index 13 is (255, 0, 0).
    case DEFAULT_PALETTE: {
        auto* p = new Palette;
        static const BYTE v[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                      {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (auto& e : v)
            p->entries.push_back(PALETTEENTRY{e[0], e[1], e[2], 0});
        o = p;
        break;
    }
    default: return nullptr;
    }
    // Reached only when a case has built an object; an index without a case has returned null
    // above and leaves its cache entry empty.
    M().stock[i] = MakeStock(o);
    return M().stock[i];
}

// One shared 1 x 1 black monochrome bitmap, made on first use. Its stock flag makes DeleteObject
// report success and leave it in place, so the cached handle stays valid.
HGDIOBJ DefaultBitmap()
{
    std::lock_guard<std::recursive_mutex> g(M().lock);
    if (!M().defaultBitmap) {
        auto* b = new Bitmap;
        b->bpp = 1;
        b->img = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        b->img.fill(0xFF000000);
        M().defaultBitmap = MakeStock(b);
    }
    return M().defaultBitmap;
}

// Turns a COLORREF into plain RGB. A top byte of 0x01 marks a palette index in the low 16 bits:
// with the default palette 0x01000001 picks entry 1 and gives RGB(128, 0, 0). For other values the
// top byte is dropped, so 0x020000FF becomes 0x0000FF.
COLORREF PlainColor(HDC dc, COLORREF c)
{
    if ((c >> 24) == 0x01) {
        Palette* p = nullptr;
        if (DC* d = GetDC(dc))
            p = static_cast<Palette*>(FindAny(d->st.palette));
        // Used for a null or unknown DC, and when the DC's palette handle no longer resolves.
        if (!p)
            p = static_cast<Palette*>(FindAny(Stock(DEFAULT_PALETTE)));
        UINT i = c & 0xFFFF;
        // An index past the end of the palette gives black.
        if (!p || i >= p->entries.size())
            return 0;
        const PALETTEENTRY& e = p->entries[i];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return c & 0x00FFFFFF;
}

// ---- fonts ------------------------------------------------------------------
static const QString kCjk = QStringLiteral("WenQuanYi Micro Hei");
// The Song face of the GB character set: at 12 px its Latin letters are 6 px
// wide and its cell 12 px high, so "宋体" 9 pt gives the platform's dialog
// base units of 6 x 12. Characters it lacks come from the CJK face.
static const QString kSong = QStringLiteral("AR PL SungtiL GB");
static const QString kCjkMono = QStringLiteral("WenQuanYi Micro Hei Mono");
static const QString kLatin = QStringLiteral("DejaVu Sans");
static const QString kLatinMono = QStringLiteral("DejaVu Sans Mono");

// Maps a Windows face name to an ordered family list: Qt takes the first family it can and draws
// characters missing there from the later ones. Names are compared trimmed and in lower case, and
// must match in full except for the "courier" prefix, which also catches "Courier New".
static QStringList Families(const QString& face, BYTE pitch)
{
    QString f = face.trimmed().toLower();
    static const char16_t* song[] = {u"宋体", u"新宋体", u"simsun", u"nsimsun"};
    for (const char16_t* c : song)
        if (f == QString::fromUtf16(c))
            return {kSong, kCjk};
    static const char16_t* cjk[] = {u"黑体", u"楷体", u"楷体_gb2312", u"仿宋", u"仿宋_gb2312",
                                    u"微软雅黑", u"simhei", u"microsoft yahei", u"system",
                                    u"kaiti", u"fangsong"};
    for (const char16_t* c : cjk)
        if (f == QString::fromUtf16(c))
            return {kCjk};
    if (f == u"fixedsys" || f == u"terminal" || f.startsWith(u"courier") || f == u"lucida console")
        return {kLatinMono, kCjkMono};
    // With no name the pitch decides. Only the low two bits hold it, the rest is the font family:
    // FIXED_PITCH | FF_MODERN is 0x31, and 0x31 & 3 gives FIXED_PITCH.
    if (f.isEmpty())
        return (pitch & 3) == FIXED_PITCH ? QStringList{kLatinMono, kCjkMono} : QStringList{kCjk};
    if (f == u"arial" || f == u"tahoma" || f == u"verdana" || f == u"ms sans serif" || f == u"ms shell dlg" ||
        f == u"ms shell dlg 2" || f == u"microsoft sans serif" || f == u"segoe ui")
        return {kLatin, kCjk};
    // An unlisted name goes to Qt as the caller wrote it, with the CJK face behind it for
    // characters it lacks.
    return {face, kCjk};
}

// Builds the Qt font once, when the GDI font is created; CurrentFont and GdiQFont then hand out
// the stored result. Width, escapement and orientation are not read here and live on only in the
// stored LOGFONT.
QFont MakeQFont(const LOGFONTA& lf)
{
    // One byte longer than the field and zeroed, so a name that fills all LF_FACESIZE bytes is
    // still terminated.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    QFont f;
    f.setFamilies(Families(GdiFromGbk(face), lf.lfPitchAndFamily));
    f.setStyleHint(QFont::SansSerif);
    // Zero means "don't care" and becomes FW_NORMAL. Other weights are limited to 100..900 and
    // passed on unchanged, so a weight of 1000 becomes 900.
    int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 900);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setHintingPreference(QFont::PreferFullHinting);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::NoAntialias);
    // Height 0 asks for a default size, taken here as a 16 pixel cell.
    int height = lf.lfHeight == 0 ? 16 : lf.lfHeight;
    // A negative height is the em size itself: -12 gives a 12 pixel font.
    if (height < 0) {
        f.setPixelSize(std::max(1, -height));
    } else {
        // A positive height is the cell (ascent + descent): scale the em size.
        int px = height;
        // Font metrics need a running QGuiApplication. Without one the cell height is used
        // directly as the em size.
        if (QGuiApplication::instance()) {
            QFont probe = f;
            // Measuring at 100 pixels gives the ratio of cell to em with little rounding error. If
            // ascent plus descent is 117 there, a height of 16 gives (1600 + 58) / 117 = 14
            // pixels; adding half the cell rounds to nearest.
            probe.setPixelSize(100);
            QImage dev(1, 1, QImage::Format_ARGB32_Premultiplied);
            QFontMetrics fm(probe, &dev);
            int cell = fm.ascent() + fm.descent();
            if (cell > 0)
                px = std::max(1, (height * 100 + cell / 2) / cell);
        }
        f.setPixelSize(px);
    }
    // The Song face at text sizes is drawn crisp, as the platform shows its
    // bitmap strikes: no grey edges around its one-pixel strokes.
    if (f.families().value(0) == kSong && f.pixelSize() <= 16)
        f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Looks the font up with FindAny, so text keeps its font after the program has deleted it while
// selected. A null DC or a font that can't be found falls back to the system font.
Font* CurrentFont(DC* dc)
{
    Font* f = dc ? static_cast<Font*>(FindAny(dc->st.font)) : nullptr;
    return f ? f : static_cast<Font*>(FindAny(Stock(SYSTEM_FONT)));
}
} // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int i) { return Stock(i); }

DWORD GetObjectType(HGDIOBJ h)
{
    Obj* o = Find(h);
    // The kind's own number is the public result, so renumbering the kinds changes what callers
    // see. Icons share the map but are not GDI objects, hence 0, as for an unknown handle.
    if (!o || o->kind == kIcon)
        return 0;
    return (DWORD)o->kind;
}

// The lock spans lookup, checks and Erase, so no other thread can select the object between the
// test of refs and its removal. DCs and icons are refused here.
BOOL DeleteObject(HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    Obj* o = Find(h);
    if (!o || o->kind == kDC || o->kind == kMemDC || o->kind == kIcon)
        return FALSE;
    // Stock objects are shared, so deleting one reports success and does nothing.
    if (o->stock)
        return TRUE;
    if (o->kind == kBitmap && static_cast<Bitmap*>(o)->selectedIn)
        return FALSE;  // a bitmap selected into a DC cannot be deleted
    if (o->refs > 0) {
        o->zombie = true;  // freed when the last DC lets it go
        return TRUE;
    }
    Erase(h);
    return TRUE;
}

// With a null buffer it returns the size needed; otherwise it copies as much as fits and returns
// the number of bytes written. Unknown handles and kinds without a case below give 0.
int GetObject(HGDIOBJ h, int size, LPVOID out)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    Obj* o = Find(h);
    if (!o)
        return 0;
    auto copy = [&](const void* p, int n) {
        if (!out)
            return n;
        // A short buffer gets a truncated structure: 10 bytes of a LOGFONT for size 10. A size of
        // zero or less copies nothing, which also keeps a negative value out of memcpy.
        n = std::min(n, size);
        if (n <= 0)
            return 0;
        std::memcpy(out, p, (size_t)n);
        return n;
    };
    switch (o->kind) {
    case kPen: {
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
        return copy(&lp, sizeof lp);
    }
    case kBrush: {
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb{b->style, b->color, (ULONG_PTR)b->hatch};
        return copy(&lb, sizeof lb);
    }
    case kFont: return copy(&static_cast<Font*>(o)->lf, sizeof(LOGFONTA));
    case kPalette: {
        // For a palette the answer is just its entry count as a WORD; the colours come from
        // GetPaletteEntries.
        WORD n = (WORD)static_cast<Palette*>(o)->entries.size();
        return copy(&n, sizeof n);
    }
    case kBitmap: {
        auto* b = static_cast<Bitmap*>(o);
        BITMAP bm{};
        bm.bmWidth = b->img.width();
        bm.bmHeight = b->img.height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = (WORD)(b->dib ? b->header.biBitCount : b->bpp);
        // A plain bitmap reports rows padded to 16 bits: 17 pixels at 1 bpp give (17 + 15) / 16 =
        // 2 words, so 4 bytes. A DIB section reports its own stride.
        bm.bmWidthBytes = b->dib ? b->stride : ((bm.bmWidth * bm.bmBitsPixel + 15) / 16) * 2;
        bm.bmBits = b->dib ? b->bits : nullptr;
        // A DIB section fills the larger structure only when the buffer has room for it. With a
        // smaller buffer, or none, it answers as a plain BITMAP.
        if (b->dib && out && size >= (int)sizeof(DIBSECTION)) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih = b->header;
            std::memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
            return copy(&ds, sizeof ds);
        }
        return copy(&bm, sizeof bm);
    }
    default: return 0;
    }
}

BOOL UnrealizeObject(HGDIOBJ h) { return Find(h) != nullptr; }

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto* p = new Pen;
    p->style = (UINT)style & PS_STYLE_MASK;
    // A negative width is treated as 0.
    p->width = std::max(0, width);
    p->color = color;
    return (HPEN)Insert(p);
}

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    return lp ? CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new Brush;
    b->color = color;
    return (HBRUSH)Insert(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // ResolveBrush uses the hatch number unchecked as a row index into its table of six patterns,
    // so a value outside the range must be turned away here.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto* b = new Brush;
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color;
    return (HBRUSH)Insert(b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto* bm = Get<Bitmap>(bitmap, kBitmap);
    if (!bm)
        return nullptr;
    // ImportBits has to run before img is copied below, or the brush would take the image as it
    // was before the import.
    if (bm->dib)
        bm->ImportBits();
    auto* b = new Brush;
    b->style = BS_PATTERN;
    // The brush keeps its own copy of the pixels, so the bitmap can be changed or deleted
    // afterwards.
    b->pattern = bm->img.copy();
    // A 1 bpp pattern has no colours of its own: ResolveBrush paints it in the text and background
    // colours of the DC in use.
    b->monoPattern = bm->bpp == 1;
    return (HBRUSH)Insert(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    // The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle
    // for BS_PATTERN. Styles not listed give null.
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush((int)lb->lbHatch, lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush((HBITMAP)lb->lbHatch);
    case BS_NULL: {
        auto* b = new Brush;
        b->style = BS_NULL;
        return (HBRUSH)Insert(b);
    }
    default: return nullptr;
    }
}

HFONT CreateFontIndirect(const LOGFONTA* lf)
{
    if (!lf)
        return nullptr;
    auto* f = new Font;
    f->lf = *lf;
    // The caller's name may fill the whole field; ending it here keeps the stored copy a valid
    // string, at the cost of its last byte.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->qfont = MakeQFont(f->lf);
    return (HFONT)Insert(f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = (BYTE)italic;
    lf.lfUnderline = (BYTE)underline;
    lf.lfStrikeOut = (BYTE)strikeOut;
    lf.lfCharSet = (BYTE)charSet;
    lf.lfOutPrecision = (BYTE)outPrecision;
    lf.lfClipPrecision = (BYTE)clipPrecision;
    lf.lfQuality = (BYTE)quality;
    lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
    // A null face leaves the name empty, and Families then chooses by pitch.
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// ---- palettes -----------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    if (!lp)
        return nullptr;
    auto* p = new Palette;
    // The entries trail the header, so the caller's block must really hold palNumEntries of them.
    // They are copied and the block can be freed afterwards.
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return (HPALETTE)Insert(p);
}

// Builds a 6 x 6 x 6 colour cube of 216 entries with levels 0, 51 up to 255. Entry 36r + 6g + b
// holds the colour, so r = 1, g = 2, b = 3 is entry 51 with (51, 102, 153). The DC is not
// consulted.
HPALETTE CreateHalftonePalette(HDC)
{
    auto* p = new Palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p->entries.push_back(PALETTEENTRY{(BYTE)(r * 51), (BYTE)(g * 51), (BYTE)(b * 51), 0});
    return (HPALETTE)Insert(p);
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out)
{
    auto* p = Get<Palette>(pal, kPalette);
    if (!p)
        return 0;
    UINT n = (UINT)p->entries.size();
    // A null buffer asks for the total number of entries, whatever start and count are.
    if (!out)
        return n;
    if (start >= n)
        return 0;
    // The test above guarantees start < n, so the subtraction can't wrap. With 20 entries, start
    // 18 and count 5, two are copied.
    count = std::min(count, n - start);
    std::copy_n(p->entries.begin() + start, count, out);
    return count;
}

// Overwrites existing entries only: a range running past the end is cut and the palette never
// grows. Returns the number written, 0 for a bad handle, null input or a start beyond the end.
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in)
{
    auto* p = Get<Palette>(pal, kPalette);
    if (!p || !in || start >= p->entries.size())
        return 0;
    count = std::min<UINT>(count, (UINT)p->entries.size() - start);
    std::copy_n(in, count, p->entries.begin() + start);
    return count;
}

// Linear search for the smallest squared RGB distance. In the default palette RGB(200, 0, 0) is
// 72² = 5184 from entry 1 and 55² = 3025 from entry 13, so 13 wins. On a tie the lower index
// stays, as only a smaller distance replaces it.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c)
{
    auto* p = Get<Palette>(pal, kPalette);
    if (!p || p->entries.empty())
        return CLR_INVALID;
    UINT best = 0;
    long bestD = -1;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        const auto& e = p->entries[i];
        long dr = e.peRed - (long)GetRValue(c), dg = e.peGreen - (long)GetGValue(c), db = e.peBlue - (long)GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD)
            bestD = d, best = i;
    }
    return best;
}

COLORREF GetNearestColor(HDC dc, COLORREF c) { return PlainColor(dc, c); }

// ---- the Qt side ----------------------------------------------------------------
QFont GdiQFont(HFONT font)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    Font* f = Get<Font>(font, kFont);
    // A null, unknown or deleted font gives the GUI font here, whereas CurrentFont falls back to
    // the system font.
    if (!f)
        f = static_cast<Font*>(FindAny(Stock(DEFAULT_GUI_FONT)));
    return f->qfont;
}

COLORREF GdiBrushColor(HBRUSH brush)
{
    // BrushArg lets callers pass COLOR_* + 1 as well as a real handle. A hatched brush reports the
    // colour of its lines.
    auto* b = Get<Brush>(BrushArg(brush), kBrush);
    return b ? b->color : CLR_INVALID;
}

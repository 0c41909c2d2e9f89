// The GDI object map and the object records behind the handles; shared by
// the gdi/*.cpp files only.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/gdi/Gdi.h"

class QPainter;

namespace gdi
{
struct PrintJob; // a printer DC's device and job (PrinterDC.cpp)

enum Kind : int
{
    kPen = OBJ_PEN,
    kBrush = OBJ_BRUSH,
    kDC = OBJ_DC,
    kPalette = OBJ_PAL,
    kFont = OBJ_FONT,
    kBitmap = OBJ_BITMAP,
    kRegion = OBJ_REGION,
    kMemDC = OBJ_MEMDC,
    kIcon = 100,
};

struct Obj
{
    explicit Obj(int k) : kind(k) {}
    virtual ~Obj() = default;
    int kind;
    bool stock = false;
    bool zombie = false;  // deleted while selected: freed when released
    int refs = 0;         // selections by DCs (current and saved states)
};

struct Pen : Obj
{
    Pen() : Obj(kPen) {}
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Bitmap;
struct Brush : Obj
{
    Brush() : Obj(kBrush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern;         // BS_PATTERN: a copy of the bitmap
    bool monoPattern = false;  // black -> text colour, white -> background
};

struct Font : Obj
{
    Font() : Obj(kFont) {}
    LOGFONTA lf{};
    QFont qfont;
};

struct Bitmap : Obj
{
    Bitmap() : Obj(kBitmap) {}
    ~Bitmap() override;
    QImage img;  // Format_ARGB32_Premultiplied, top-down
    int bpp = 32;  // 1 for monochrome bitmaps: pixels stay black or white
    HDC selectedIn = nullptr;
    // DIB sections: the caller's view of the pixels, kept in step with img.
    bool dib = false;
    unsigned char* bits = nullptr;
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colors;
    DWORD masks[3]{};
    int stride = 0;
    std::vector<unsigned char> synced;  // the bits as of the last import/export
    void ImportBits();  // bits -> img when the caller changed them
    // img -> bits after GDI drew; `area` limits the rows written.
    void ExportBits(const QRect* area = nullptr);
};

struct Region : Obj
{
    Region() : Obj(kRegion) {}
    QRegion rgn;
};

struct Palette : Obj
{
    Palette() : Obj(kPalette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Icon : Obj
{
    Icon() : Obj(kIcon) {}
    QImage img;  // ARGB32_Premultiplied
    QPoint hotspot;
    bool isIcon = true;
    int systemId = 0;
};

struct DcState
{
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr, palette = nullptr;
    COLORREF text = 0, bk = 0xFFFFFF;
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, mapMode = MM_TEXT, stretch = BLACKONWHITE, polyFill = ALTERNATE;
    UINT align = TA_LEFT | TA_TOP;
    int charExtra = 0;
    QPoint vpOrg, winOrg, cur, brushOrg;
    bool hasClip = false;
    QRegion clip;  // device coordinates
    COLORREF dcBrush = 0xFFFFFF, dcPen = 0;
};

struct DC : Obj
{
    DC(int k) : Obj(k) {}
    QImage* surface = nullptr;  // surface DCs
    QPoint origin;
    QRegion baseClip;  // device coordinates; empty = the whole surface
    bool screen = false;
    DcState st;
    std::vector<DcState> saved;
    std::shared_ptr<PrintJob> print; // printer DCs only
};

// ---- the map ------------------------------------------------------------------
std::recursive_mutex& Lock();
HGDIOBJ Insert(Obj* o);
// Live objects only (never a zombie); kind 0 accepts any kind.
Obj* Find(HGDIOBJ h, int kind = 0);
// Also zombies: the objects a DC still has selected.
Obj* FindAny(HGDIOBJ h);
void AddRef(HGDIOBJ h);
void Release(HGDIOBJ h);
void Erase(HGDIOBJ h);
// Told about every handle that goes away (the framework's wrapper maps).
extern void (*g_onErase)(HGDIOBJ);
template <class T> T* Get(HGDIOBJ h, int kind) { return static_cast<T*>(Find(h, kind)); }
DC* GetDC(HDC h);
HGDIOBJ Stock(int i);
HGDIOBJ DefaultBitmap();

// ---- printer DCs (PrinterDC.cpp) ---------------------------------------------
// A DC of kind OBJ_DC for the job's printer (GdiDc.cpp makes the record).
HDC InsertPrinterDC(std::shared_ptr<PrintJob> job);
// CreateDC for a printer: null when the device is no printer.
HDC OpenPrinterDC(LPCSTR device, LPCSTR output, const void* devMode);
// GetDeviceCaps of a printer DC; false for the indexes it leaves to the
// surface's answer.
bool PrinterDeviceCaps(DC* d, int index, int* value);
// Text drawn with `p` at (x, baseline) on a printer DC's page is kept as
// text for the page instead of being drawn into its picture: true then.
bool PrinterText(DC* d, QPainter& p, int x, int baseline, const QString& s);

// ---- colour helpers ----------------------------------------------------------
inline QRgb ToRgb(COLORREF c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorref(QRgb p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }
// Resolves PALETTEINDEX / PALETTERGB forms to a plain colour.
COLORREF PlainColor(HDC dc, COLORREF c);

// ---- drawing targets ---------------------------------------------------------
// What one drawing call works on: the target image, the offset from logical
// coordinates to image pixels and the clip in image pixels.
struct Target
{
    DC* dc = nullptr;
    QImage* img = nullptr;
    Bitmap* bitmap = nullptr;  // memory DCs
    QPoint offset;
    QRegion clip;
    bool mono = false;
    bool ok() const { return img && !img->isNull() && !clip.isEmpty(); }
    QPoint Map(int x, int y) const { return QPoint(x + offset.x(), y + offset.y()); }
    QRect Map(const RECT& r) const
    {
        return QRect(QPoint(r.left + offset.x(), r.top + offset.y()),
                     QPoint(r.right - 1 + offset.x(), r.bottom - 1 + offset.y()));
    }
};
Target Begin(HDC dc);
// After drawing: keeps monochrome bitmaps black and white and DIB bits current.
void End(Target& t, const QRect* area = nullptr);
// Image pixels -> device coordinates of the target DC.
QPoint DeviceOffset(DC* dc);

// A brush resolved for one DC: solid colour, or a tiled image in device space.
struct BrushFill
{
    bool null = true;
    bool solid = true;
    QRgb color = 0xFF000000;
    QImage tile;  // ARGB32_Premultiplied; alpha 0 = leave the pixel
    QPoint org;   // image pixel where the tile's (0,0) lies
    QRgb At(int x, int y) const
    {
        if (solid)
            return color;
        int w = tile.width(), h = tile.height();
        int tx = ((x - org.x()) % w + w) % w, ty = ((y - org.y()) % h + h) % h;
        return reinterpret_cast<const QRgb*>(tile.constScanLine(ty))[tx];
    }
};
BrushFill ResolveBrush(const Target& t, HBRUSH brush);
// The brush of a FillRect-style argument: a handle or COLOR_* + 1.
HBRUSH BrushArg(HBRUSH brush);

// Raster operation over rectangle `dst` (image pixels, clipped by t.clip):
// rop3 is the ternary code (bits 16..23 of the ROP). src may be null.
struct Source
{
    const QImage* img = nullptr;
    bool mono = false;
    QRgb monoZero = 0, monoOne = 0;  // a monochrome source's 0 and 1 colours
    QRgb bk = 0;                       // the source DC's background colour
};
void RasterOp(Target& t, const QRect& dst, DWORD rop3, const BrushFill* pat, const Source* src, int sx, int sy,
              int sw, int sh);
// Pixel write with the DC's ROP2 (clip checked).
void PutPixel(Target& t, int x, int y, QRgb color, int rop2);
QRgb Rop2(int rop2, QRgb pen, QRgb dst);

// Fonts.
QFont MakeQFont(const LOGFONTA& lf);
Font* CurrentFont(DC* dc);

// Pictures.
QImage DecodeDib(const BITMAPINFO* bmi, const void* bits, int* bpp);
int DibColorCount(const BITMAPINFOHEADER& h);
int DibStride(int width, int bpp);
QImage Threshold(const QImage& img);
} // namespace gdi

namespace gdi
{
// '&' prefixes: "&&" -> "&", "&x" -> x underlined (its index, -1 for none).
QString StripPrefix(const QString& s, int* underline);
// Renders text with the DC's font (no background) into a transparent
// image of the text's extent; used by DrawState and the disabled looks.
QImage RenderText(DC* dc, const QString& text, int underline, QRgb color);
// Draws `picture` (ARGB) at image pixel p through the target's clip.
void Composite(Target& t, const QImage& picture, QPoint p);
} // namespace gdi

// Icons and cursors: pictures with alpha and a hot spot, made from mask and
// colour bitmaps or decoded from resources, and drawn with DrawIcon(Ex).
#include <QPainter>

#include <mutex>
#include <unordered_map>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

using namespace gdi;

// Keeps icons and cursors as one kind of record, an image with a hot spot, told apart by a flag.
// Bitmap pairs and copies pass through one creation routine that converts the image to
// premultiplied ARGB and inserts a new record; system pictures are instead built once per number
// and shared as stock objects. Queries, drawing and destruction look the handle up as an icon
// first and report failure when that finds nothing.
HICON GdiCreateIconFromImage(const QImage& image, QPoint hotspot, bool isIcon)
{
    if (image.isNull())
        return nullptr;
    auto* ic = new Icon;
    ic->img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ic->hotspot = hotspot;
    ic->isIcon = isIcon;
    return (HICON)Insert(ic);
}

// Plain pictures for the system icons: a coloured disc with a sign; system
// cursors carry only their number (the window manager maps it to a shape).
static QImage SystemPicture(int id, bool cursor)
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    if (cursor)
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // 32513 gives a red disc with "X", 32515 a yellow one with "!"; other numbers are blue, with
    // "?" for 32514 and "i" for the rest.
    QColor c = id == 32513 ? QColor(200, 0, 0) : id == 32515 ? QColor(230, 190, 0) : QColor(0, 70, 200);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 28, 28);
    p.setPen(QPen(Qt::white, 3));
    QFont f;
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    const char* sign = id == 32513 ? "X" : id == 32514 ? "?" : id == 32515 ? "!" : "i";
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromLatin1(sign));
    return img;
}

// Repeated calls return the same handle; the lock covers lookup and creation together, so two
// threads cannot both build one entry.
HICON GdiSystemIcon(int id, bool cursor)
{
    static std::mutex lock;
    static std::unordered_map<int, HICON> made;
    std::lock_guard<std::mutex> g(lock);
    // Doubling leaves the low bit for the cursor flag: 32513 becomes 65026 as an icon and 65027 as
    // a cursor.
    int key = id * 2 + (cursor ? 1 : 0);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    auto* ic = new Icon;
    ic->img = SystemPicture(id, cursor);
    ic->isIcon = !cursor;
    ic->systemId = id;
    // DestroyIcon skips stock records, which keeps the cached handle valid.
    ic->stock = true;
    HICON h = (HICON)Insert(ic);
    made[key] = h;
    return h;
}

// Each output pointer may be null; on failure none is written.
bool GdiIconImage(HICON icon, QImage* image, QPoint* hotspot, int* systemId)
{
    auto* ic = static_cast<Icon*>(Find(icon, kIcon));
    if (!ic)
        return false;
    if (image)
        *image = ic->img;
    if (hotspot)
        *hotspot = ic->hotspot;
    if (systemId)
        *systemId = ic->systemId;
    return true;
}

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info)
        return nullptr;
    auto* mask = Get<Bitmap>(info->hbmMask, kBitmap);
    auto* color = Get<Bitmap>(info->hbmColor, kBitmap);
    if (!mask && !color)
        return nullptr;
    // A caller can write to a DIB section's memory directly, so those bits must reach img before
    // pixels are read.
    if (mask && mask->dib)
        mask->ImportBits();
    if (color && color->dib)
        color->ImportBits();
    QImage out;
    if (color) {
        out = color->img.copy();
        bool hasAlpha = false;
        // One pixel with alpha other than 255 is enough to keep the bitmap's own alpha, and the
        // mask is then ignored.
        if (color->dib && color->header.biBitCount == 32)
            for (int y = 0; y < out.height() && !hasAlpha; ++y)
                for (int x = 0; x < out.width(); ++x)
                    if (qAlpha(out.pixel(x, y)) != 255) {
                        hasAlpha = true;
                        break;
                    }
        if (!hasAlpha && mask) {
            // Mask bit 1 = transparent where the colour is black.
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    if (x < mask->img.width() && y < mask->img.height() && (mask->img.pixel(x, y) & 0xFFFFFF))
                        out.setPixel(x, y, 0);
        }
    } else {
        // Monochrome: the upper half is the AND mask, the lower the XOR one.
        int h = mask->img.height() / 2, w = mask->img.width();
        // A 32x64 mask gives a 32x32 icon, with row 0 paired with row 32. A mask one row high
        // gives h = 0, a null image and so a null handle.
        out = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool andBit = mask->img.pixel(x, y) & 0xFFFFFF, xorBit = mask->img.pixel(x, y + h) & 0xFFFFFF;
                // A set AND bit gives a transparent pixel whatever the XOR bit; otherwise XOR
                // chooses white or black.
                out.setPixel(x, y, andBit ? 0u : (xorBit ? 0xFFFFFFFFu : 0xFF000000u));
            }
    }
    return GdiCreateIconFromImage(out, QPoint((int)info->xHotspot, (int)info->yHotspot), info->fIcon != 0);
}

// The copy is never stock, so DestroyIcon erases it even when the source was a system icon.
HICON CopyIcon(HICON icon)
{
    auto* ic = static_cast<Icon*>(Find(icon, kIcon));
    return ic ? GdiCreateIconFromImage(ic->img, ic->hotspot, ic->isIcon) : nullptr;
}

// Stock icons report TRUE but stay alive.
BOOL DestroyIcon(HICON icon)
{
    auto* ic = static_cast<Icon*>(Find(icon, kIcon));
    if (!ic)
        return FALSE;
    if (!ic->stock)
        Erase(icon);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Both bitmaps are newly created for the caller, who must delete them.
BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    auto* ic = static_cast<Icon*>(Find(icon, kIcon));
    if (!ic || !info)
        return FALSE;
    int w = ic->img.width(), h = ic->img.height();
    info->fIcon = ic->isIcon;
    info->xHotspot = (DWORD)ic->hotspot.x();
    info->yHotspot = (DWORD)ic->hotspot.y();
    BITMAPINFO bmi{};
    // The negative height makes the section top-down, the row order of img.
    bmi.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    info->hbmColor = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (auto* c = Get<Bitmap>(info->hbmColor, kBitmap)) {
        c->img = ic->img.copy();
        // Replacing img does not touch the section's memory; this writes the pixels there.
        c->ExportBits();
    }
    info->hbmMask = CreateBitmap(w, h, 1, 1, nullptr);
    if (auto* m = Get<Bitmap>(info->hbmMask, kBitmap))
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m->img.setPixel(x, y, qAlpha(ic->img.pixel(x, y)) < 128 ? 0xFFFFFFFFu : 0xFF000000u);
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flicker, UINT flags)
{
    auto* ic = static_cast<Icon*>(Find(icon, kIcon));
    Target t = Begin(dc);
    if (!ic || !t.dc)
        return FALSE;
    if (cx == 0)
        cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : ic->img.width();
    if (cy == 0)
        cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : ic->img.height();
    // scaled() stretches to exactly cx by cy without keeping proportions. The pixel edits below
    // detach pic, so the icon's own image stays unchanged.
    QImage pic = (cx == ic->img.width() && cy == ic->img.height()) ? ic->img : ic->img.scaled(cx, cy);
    if (!(flags & DI_IMAGE) && (flags & DI_MASK)) {
        // The mask alone: black where the icon is opaque, white elsewhere.
        QImage m(pic.size(), QImage::Format_ARGB32_Premultiplied);
        for (int yy = 0; yy < pic.height(); ++yy)
            for (int xx = 0; xx < pic.width(); ++xx)
                m.setPixel(xx, yy, qAlpha(pic.pixel(xx, yy)) < 128 ? 0xFFFFFFFFu : 0xFF000000u);
        pic = m;
    } else if ((flags & DI_IMAGE) && !(flags & DI_MASK)) {
        // The image alone is drawn opaque. Colours are unpremultiplied first, or translucent
        // pixels would darken: 0x80800000 becomes 0xFFFF0000.
        for (int yy = 0; yy < pic.height(); ++yy)
            for (int xx = 0; xx < pic.width(); ++xx)
                pic.setPixel(xx, yy, qUnpremultiply(pic.pixel(xx, yy)) | 0xFF000000u);
    }
    // The brush fills the rectangle before the picture is composited, so it shows through
    // transparent pixels. With x = 10 and cx = 32, right is 42 and the last column filled is 41,
    // before the target offset.
    if (flicker) {
        RECT r{x, y, x + cx, y + cy};
        BrushFill f = ResolveBrush(t, flicker);
        RasterOp(t, t.Map(r), 0xF0, &f, nullptr, 0, 0, 1, 1);
    }
    Composite(t, pic, t.Map(x, y));
    // Must follow the last write, since it brings DIB bits and monochrome pixels into line with
    // the drawing.
    End(t);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    // Zero sizes with DI_DEFAULTSIZE select the system icon metrics, not the picture's own size.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// Bitmaps, icons and cursors from resources or files: packed DIBs, .ico and
// .cur pictures (DIB or PNG entries) decoded into GDI objects.
#include <QFile>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"
#include "platform/ui/res/Resources.h"

namespace
{
// Bytes of the colour table (and the masks of BI_BITFIELDS) after a
// BITMAPINFOHEADER, as the decoder reads them.
size_t TableBytes(const BITMAPINFOHEADER& h)
{
    // Each colour takes 4 bytes, so 256 colours make 1024. The three BI_BITFIELDS masks add 12
    // bytes only after a 40-byte header, because longer headers contain them.
    return (size_t)gdi::DibColorCount(h) * 4 + (h.biCompression == BI_BITFIELDS && h.biSize == 40 ? 12 : 0);
}

// Copies the resource's bytes. A missing resource gives an empty string, which the size checks at
// the start of both decoders turn into a null handle.
std::string Resource(HINSTANCE module, LPCSTR name, LPCSTR type)
{
    HRSRC r = FindResource(module, name, type);
    if (!r)
        return std::string();
    const char* p = static_cast<const char*>(LockResource(LoadResource(module, r)));
    return p ? std::string(p, SizeofResource(module, r)) : std::string();
}

// Takes a packed DIB, that is, without the 14-byte file header. The sizes are checked against the
// data, the picture is decoded, and the result goes into a new 32-bit bitmap, whatever depth the
// source had.
HBITMAP BitmapFromDib(const std::string& dib, bool dibSection)
{
    // A full 40 bytes are needed even when the header is the 12-byte form, since the copy below
    // takes a whole BITMAPINFOHEADER.
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    if (h.biSize < 12 || h.biSize > dib.size())
        return nullptr;
    // The decoder reads the header, colour table and rows in place; make
    // sure every row is inside the resource first.
    int w = h.biSize == 12 ? (uint8_t)dib[4] | ((uint8_t)dib[5] << 8) : h.biWidth;
    // A negative height marks rows stored top down; only its magnitude counts for the size. The
    // 12-byte header has 16-bit fields at other offsets, so its values are picked from the raw
    // bytes.
    int hh = h.biSize == 12 ? (uint8_t)dib[6] | ((uint8_t)dib[7] << 8) : std::abs(h.biHeight);
    int bpp = h.biSize == 12 ? (uint8_t)dib[10] : h.biBitCount;
    if (w <= 0 || hh <= 0 || w > 32767 || hh > 32767 || bpp <= 0 || bpp > 32)
        return nullptr;
    // The 12-byte header's colour table has 3-byte entries: 8 bits per pixel gives 3 << 8 = 768
    // bytes.
    size_t table = h.biSize == 12 ? (bpp <= 8 ? 3u << bpp : 0) : TableBytes(h);
    // The cast makes the product size_t; at 32767 rows of 32-bit pixels it would overflow an int.
    size_t need = h.biSize + table + (size_t)gdi::DibStride(w, bpp) * hh;
    if (need > dib.size())
        return nullptr;
    QImage img = gdi::DecodeDib(reinterpret_cast<const BITMAPINFO*>(dib.data()), nullptr, nullptr);
    if (img.isNull())
        return nullptr;
    HBITMAP bm;
    if (dibSection) {
        BITMAPINFO bmi{};
        bmi.bmiHeader = BITMAPINFOHEADER{40, img.width(), img.height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    } else {
        bm = CreateBitmap(img.width(), img.height(), 1, 32, nullptr);
    }
    // The bitmap was created without pixels; the decoded picture becomes its content here.
    if (auto* b = gdi::Get<gdi::Bitmap>(bm, gdi::kBitmap)) {
        b->img = img;
        b->ExportBits();
    }
    return bm;
}

// One picture of an .ico/.cur file: the entry closest to cx x cy (the
// largest when both are 0).
HICON IconFromFile(const std::string& file, int cx, int cy, bool cursor)
{
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    size_t n = file.size();
    // The directory starts with a zero word, then 1 for icons or 2 for cursors, then the count.
    // Group resources come through here too, so they must hold the pictures as well as the
    // directory.
    if (n < 6 || p[0] || p[1] || (p[2] != 1 && p[2] != 2))
        return nullptr;
    int count = p[4] | (p[5] << 8);
    if (count <= 0 || 6 + (size_t)count * 16 > n)
        return nullptr;
    int best = -1;
    long bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + 6 + i * 16;
        // A side of 256 does not fit in a byte and is stored as 0.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        int bits = e[6] | (e[7] << 8);
        // The size difference outweighs the depth, which decides between equal sizes. Asked for
        // 32x32, a 32x32 entry of 8 bits scores 8, while a 48x48 one of 32 bits scores -32 * 64 +
        // 32 = -2016. With no size given, the area takes the place of the distance.
        long score = (cx || cy) ? -(std::labs(w - cx) + std::labs(h - cy)) * 64 + bits : (long)w * h * 64 + bits;
        // Strictly greater, so the first of equal entries wins.
        if (best < 0 || score > bestScore)
            best = i, bestScore = score;
    }
    const uint8_t* e = p + 6 + best * 16;
    uint32_t size = e[8] | (e[9] << 8) | (e[10] << 16) | ((uint32_t)e[11] << 24);
    uint32_t off = e[12] | (e[13] << 8) | (e[14] << 16) | ((uint32_t)e[15] << 24);
    // The offset is tested first, so that n - off cannot wrap. The 40 bytes cover the header
    // copied below.
    if (off > n || size > n - off || size < 40)
        return nullptr;
    QPoint hot;
    // Decided by the file's own type, not by the cursor argument; the picture of an icon file
    // keeps the hot spot 0,0.
    if (p[2] == 2)
        hot = QPoint(e[4] | (e[5] << 8), e[6] | (e[7] << 8));
    const uint8_t* img = p + off;
    QImage pic;
    if (std::memcmp(img, "\x89PNG", 4) == 0) {
        pic = QImage::fromData(img, (int)size, "PNG");
    } else {
        BITMAPINFOHEADER h;
        std::memcpy(&h, img, sizeof h);
        if (h.biSize < 40 || h.biSize > size || h.biWidth <= 0 || h.biWidth > 1024 || h.biHeight <= 0 ||
            h.biHeight > 2048)
            return nullptr;
        // The header's height counts the colour rows and the mask rows together: 64 for a 32x32
        // picture. Hence the limit of 2048 for at most 1024 rows.
        int w = h.biWidth, hh = h.biHeight / 2;
        size_t table = TableBytes(h);
        size_t xorBytes = (size_t)gdi::DibStride(w, h.biBitCount) * hh;
        size_t andStride = (size_t)gdi::DibStride(w, 1);
        if (h.biSize + table + xorBytes > size)
            return nullptr;
        // The decoder takes biHeight literally, so it gets a copy with the halved height and
        // without the mask. The image size is cleared because it may count the mask too.
        std::string copy(reinterpret_cast<const char*>(img), h.biSize + table + xorBytes);
        auto* ch = reinterpret_cast<BITMAPINFOHEADER*>(copy.data());
        ch->biHeight = hh;
        ch->biSizeImage = 0;
        pic = gdi::DecodeDib(reinterpret_cast<const BITMAPINFO*>(copy.data()), nullptr, nullptr);
        if (pic.isNull())
            return nullptr;
        // A 32-bit picture with even one pixel that is not opaque brings its own transparency, and
        // the mask is then ignored.
        bool alpha = false;
        if (h.biBitCount == 32)
            for (int y = 0; y < pic.height() && !alpha; ++y)
                for (int x = 0; x < pic.width(); ++x)
                    if (qAlpha(pic.pixel(x, y)) != 255) {
                        alpha = true;
                        break;
                    }
        const uint8_t* andBits = img + h.biSize + table + xorBytes;
        // A picture whose mask is missing or cut short is still accepted, just without the mask.
        bool haveAnd = h.biSize + table + xorBytes + andStride * hh <= size;
        if (!alpha && haveAnd)
            for (int y = 0; y < hh; ++y) {
                // Mask rows are stored bottom up, so the top line y = 0 is the last row, hh - 1.
                const uint8_t* row = andBits + andStride * (size_t)(hh - 1 - y);
                // The highest bit is the leftmost pixel: x = 10 is byte 1, shifted right by 5. A
                // set bit makes the pixel fully transparent.
                for (int x = 0; x < w; ++x)
                    if ((row[x >> 3] >> (7 - (x & 7))) & 1)
                        pic.setPixel(x, y, 0);
            }
    }
    if (pic.isNull())
        return nullptr;
    // Needs both sides; with either at 0 the picture keeps its own size.
    if (cx > 0 && cy > 0 && (pic.width() != cx || pic.height() != cy))
        pic = pic.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return GdiCreateIconFromImage(pic, hot, !cursor);
}

std::string ReadFile(LPCSTR path)
{
    QFile f(GdiFromGbk(path));
    // Files over 64 MB are refused. Every failure gives an empty string, which the decoders reject
    // like any other short input.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (64 << 20))
        return std::string();
    QByteArray b = f.readAll();
    return std::string(b.constData(), (size_t)b.size());
}
} // namespace

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name)
{
    if (!module && !name)
        return nullptr;
    return BitmapFromDib(Resource(module, name, RT_BITMAP), false);
}

namespace
{
// LoadIcon and LoadCursor hand out shared icons, as on the original
// platform: one per module, name and kind, made on first use and never
// freed (DestroyIcon leaves it), so that a cursor set on every WM_SETCURSOR
// costs nothing after the first time.
HICON SharedIcon(HINSTANCE module, LPCSTR name, bool cursor)
{
    static std::mutex lock;
    static std::map<std::tuple<HINSTANCE, std::string, bool>, HICON> made;
    // Number 101 becomes "#101", the same key as the text "#101". The test must come first, since
    // a number is not a pointer that can be read as text.
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string((ULONG_PTR)name) : std::string(name);
    // Held while the icon is made as well, so two threads asking for the same one cannot both
    // create it.
    std::lock_guard<std::mutex> g(lock);
    auto at = made.find({module, key, cursor});
    // A remembered handle counts only while it still names a live icon; otherwise the icon is made
    // again and the entry replaced.
    if (at != made.end() && gdi::Get<gdi::Icon>((HGDIOBJ)at->second, gdi::kIcon))
        return at->second;
    // Cursors take the largest entry at its own size, icons the one closest to the system size,
    // scaled to it.
    HICON icon = cursor ? IconFromFile(Resource(module, name, RT_GROUP_CURSOR), 0, 0, true)
                        : IconFromFile(Resource(module, name, RT_GROUP_ICON), GetSystemMetrics(SM_CXICON),
                                       GetSystemMetrics(SM_CYICON), false);
    // Failures are not remembered, so a later call tries again.
    if (auto* ic = gdi::Get<gdi::Icon>((HGDIOBJ)icon, gdi::kIcon)) {
        ic->stock = true;
        made[{module, key, cursor}] = icon;
    }
    return icon;
}
} // namespace

HICON LoadIcon(HINSTANCE module, LPCSTR name)
{
    // A null name also counts as a number, so with a null module it ends here; the next test
    // matters only for a real module.
    if (!module && IS_INTRESOURCE(name))
        return GdiSystemIcon((int)(ULONG_PTR)name, false);
    if (!name)
        return nullptr;
    return SharedIcon(module, name, false);
}

HCURSOR LoadCursor(HINSTANCE module, LPCSTR name)
{
    if (!module && IS_INTRESOURCE(name))
        return GdiSystemIcon((int)(ULONG_PTR)name, true);
    if (!name)
        return nullptr;
    return SharedIcon(module, name, true);
}

HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    // Each side is filled in separately, so a caller may give one and leave the other at 0.
    if ((flags & LR_DEFAULTSIZE) && cx == 0)
        cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
    if ((flags & LR_DEFAULTSIZE) && cy == 0)
        cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
    std::string data;
    if (flags & LR_LOADFROMFILE) {
        if (IS_INTRESOURCE(name))
            return nullptr;
        data = ReadFile(name);
        if (type == IMAGE_BITMAP) {
            // After the 14-byte file header comes a packed DIB, as in a resource. Files without
            // the "BM" mark go to Qt, which recognises the format from the content.
            if (data.size() > 14 && data[0] == 'B' && data[1] == 'M')
                return BitmapFromDib(data.substr(14), (flags & LR_CREATEDIBSECTION) != 0);
            QImage img = QImage::fromData(reinterpret_cast<const uchar*>(data.data()), (int)data.size());
            if (img.isNull())
                return nullptr;
            HBITMAP bm = CreateBitmap(img.width(), img.height(), 1, 32, nullptr);
            if (auto* b = gdi::Get<gdi::Bitmap>(bm, gdi::kBitmap))
                b->img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return bm;
        }
    } else if (!module && IS_INTRESOURCE(name)) {
        if (type == IMAGE_ICON)
            return GdiSystemIcon((int)(ULONG_PTR)name, false);
        if (type == IMAGE_CURSOR)
            return GdiSystemIcon((int)(ULONG_PTR)name, true);
        return nullptr;
    } else {
        // Any type other than bitmap or icon looks up a cursor here, but an unknown type still
        // ends in the null at the end.
        LPCSTR rt = type == IMAGE_BITMAP ? RT_BITMAP : type == IMAGE_ICON ? RT_GROUP_ICON : RT_GROUP_CURSOR;
        data = Resource(module, name, rt);
        if (type == IMAGE_BITMAP)
            return BitmapFromDib(data, (flags & LR_CREATEDIBSECTION) != 0);
    }
    // Makes a new icon on each call, unlike LoadIcon and LoadCursor, which share theirs through
    // SharedIcon.
    if (type == IMAGE_ICON || type == IMAGE_CURSOR)
        return IconFromFile(data, cx, cy, type == IMAGE_CURSOR);
    return nullptr;
}

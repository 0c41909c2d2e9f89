// Bitmaps: device-dependent (32-bit colour or monochrome), DIB sections whose
// bits the caller reads and writes, and the DIB formats in and out.
#include <algorithm>
#include <cstring>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi
{
// Moves pixels between Windows bitmap layouts and the 32-bit QImage that each bitmap object holds
// as its picture. A DIB section also has a raw buffer that its caller may read and write at will,
// so a pair of sync methods keeps buffer and picture in step, with a byte copy of the last agreed
// state to detect changes. Entry points that use the picture of a DIB section import the buffer
// first, and those that alter it export afterwards. Incoming DIBs pass through one decoder, and
// drawing a DIB on a DC goes through a temporary bitmap and a stretch blit. The destructor frees
// the buffer that section creation allocated.
Bitmap::~Bitmap() { delete[] bits; }

// Rounds a row up to a multiple of 4 bytes. Five pixels at 24 bits are 120 bits, (120 + 31) / 32 =
// 4 words, so 16 bytes of which the last one is padding.
int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

int DibColorCount(const BITMAPINFOHEADER& h)
{
    // A count of zero means a full table, and larger counts are cut to what the depth can index:
    // at 4 bits, both 0 and 20 give 16 entries.
    if (h.biBitCount <= 8)
        return h.biClrUsed ? (int)std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount) : 1 << h.biBitCount;
    // Above 8 bits the table is optional and no pixel refers to it, but its length is still needed
    // to find what follows it.
    return (int)std::min<DWORD>(h.biClrUsed, 256);
}

// Position of the lowest set bit, for example 10 for 0x7C00. The test for a zero mask is what ends
// the loop when no bit is set; the result is then 0.
static int MaskShift(DWORD m)
{
    int s = 0;
    while (m && !(m & 1))
        m >>= 1, ++s;
    return s;
}
// Length of the run of ones that starts at the lowest set bit, so 0x03E0 gives 5. A gap in the
// mask ends the count.
static int MaskBits(DWORD m)
{
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1)
        m >>= 1, ++n;
    return n;
}
static int Expand(DWORD v, DWORD mask)
{
    // An absent channel reads as 0. Returning here also keeps the scaling below from dividing by
    // (1 << 0) - 1, which is zero.
    if (!mask)
        return 0;
    int bits = MaskBits(mask);
    v = (v & mask) >> MaskShift(mask);
    // Fields of 8 bits or more keep their top 8 bits; narrower ones are scaled with rounding so
    // that full scale reaches 255. With 5 bits, 31 becomes 255 and 16 becomes (4080 + 15) / 31 =
    // 132.
    return bits >= 8 ? (int)(v >> (bits - 8)) : (int)((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

// Decodes rows of an uncompressed DIB into a top-down image.
static QImage DecodeRows(const BITMAPINFOHEADER& h, const RGBQUAD* colors, int ncolors, const DWORD* masks,
                         const unsigned char* bits, bool useAlpha)
{
    int w = h.biWidth, hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The size limit also keeps the int arithmetic in DibStride within range: 32767 pixels of 32
    // bits are about a million bits.
    if (w <= 0 || hh <= 0 || w > 32767 || hh > 32767)
        return QImage();
    int bpp = h.biBitCount;
    int stride = DibStride(w, bpp);
    QImage img(w, hh, QImage::Format_ARGB32_Premultiplied);
    bool anyAlpha = false;
    for (int y = 0; y < hh; ++y) {
        // A negative height means the first stored row is the top one. Otherwise rows are stored
        // bottom first, so in a DIB of 10 rows output row 0 reads stored row 9.
        const unsigned char* row = bits + (size_t)stride * (h.biHeight < 0 ? y : hh - 1 - y);
        QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb p = 0xFF000000;
            if (bpp <= 8) {
                int idx;
                // The leftmost pixel sits in the highest bits of a byte. At 1 bit, x = 10 reads
                // byte 1 shifted right by 5; at 4 bits, even x takes the high half and odd x the
                // low half.
                if (bpp == 1)
                    idx = (row[x >> 3] >> (7 - (x & 7))) & 1;
                else if (bpp == 4)
                    idx = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                else
                    idx = row[x];
                // An index past the end of the colour table keeps the opaque black set above, so a
                // short table is not read beyond its end.
                if (idx < ncolors)
                    p = 0xFF000000u | ((QRgb)colors[idx].rgbRed << 16) | ((QRgb)colors[idx].rgbGreen << 8) |
                        colors[idx].rgbBlue;
            } else if (bpp == 16) {
                DWORD v = row[x * 2] | (row[x * 2 + 1] << 8);
                p = 0xFF000000u | ((QRgb)Expand(v, masks[0]) << 16) | ((QRgb)Expand(v, masks[1]) << 8) |
                    (QRgb)Expand(v, masks[2]);
            } else if (bpp == 24) {
                const unsigned char* q = row + x * 3;
                p = 0xFF000000u | ((QRgb)q[2] << 16) | ((QRgb)q[1] << 8) | q[0];
            } else if (bpp == 32) {
                const unsigned char* q = row + x * 4;
                DWORD v = q[0] | (q[1] << 8) | (q[2] << 16) | ((DWORD)q[3] << 24);
                // With explicit masks the result is always opaque. Plain 32-bit pixels keep their
                // fourth byte for now, because its meaning depends on the whole image and is
                // settled after the loop.
                if (h.biCompression == BI_BITFIELDS)
                    p = 0xFF000000u | ((QRgb)Expand(v, masks[0]) << 16) | ((QRgb)Expand(v, masks[1]) << 8) |
                        (QRgb)Expand(v, masks[2]);
                else
                    p = v;
                if ((p >> 24) != 0)
                    anyAlpha = true;
            }
            out[x] = p;
        }
    }
    // A 32-bit DIB whose alpha bytes are all zero is opaque (the usual case).
    if (bpp == 32 && h.biCompression != BI_BITFIELDS) {
        for (int y = 0; y < hh; ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Runs as a second pass because one nonzero alpha byte anywhere changes how all
                // the pixels are read, and that is known only once every row has been decoded.
                if (!useAlpha || !anyAlpha) {
                    out[x] |= 0xFF000000u;
                } else {
                    // straight alpha in files -> premultiplied
                    QRgb p = out[x];
                    // The image format requires colours already scaled by alpha: full red, 255, at
                    // alpha 128 is stored as red 128.
                    out[x] = qPremultiply(p);
                }
            }
        }
    }
    return img;
}

// Normalises the header variants into one header, colour table and mask set, then hands over to
// DecodeRows. A null image means the header was null, the format is not handled or the size is out
// of range. With null `bits` the pixels are taken from directly behind the header and tables, as
// in a packed DIB.
QImage DecodeDib(const BITMAPINFO* bmi, const void* bits, int* bppOut)
{
    if (!bmi)
        return QImage();
    BITMAPINFOHEADER h{};
    const unsigned char* after;
    std::vector<RGBQUAD> colors;
    // The 5-5-5 layout that a 16-bit DIB has when it brings no masks of its own.
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    // Both header kinds begin with their size, so this field can be read before the kind is known.
    // The zeroed `h` leaves compression at BI_RGB, and the unsigned 16-bit height makes these DIBs
    // bottom-up.
    if (bmi->bmiHeader.biSize == 12) {
        // BITMAPCOREHEADER: WORD width, height, planes, bits; RGBTRIPLE colours.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bmi);
        h.biWidth = p[4] | (p[5] << 8);
        h.biHeight = p[6] | (p[7] << 8);
        h.biBitCount = (WORD)(p[10] | (p[11] << 8));
        after = p + 12;
        int n = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
        // File triples and RGBQUAD both run blue, green, red, so the bytes carry over in order.
        for (int i = 0; i < n; ++i)
            colors.push_back(RGBQUAD{after[i * 3], after[i * 3 + 1], after[i * 3 + 2], 0});
        after += n * 3;
    } else {
        h = bmi->bmiHeader;
        if (h.biSize < 40)
            return QImage();
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bmi) + h.biSize;
        if (h.biCompression == BI_BITFIELDS) {
            // Headers of 52 bytes or more contain the masks at offset 40. After a plain 40-byte
            // header they follow as three DWORDs, which must be skipped to reach the colour table.
            const unsigned char* mp = h.biSize >= 52 ? reinterpret_cast<const unsigned char*>(bmi) + 40 : p;
            std::memcpy(masks, mp, sizeof masks);
            if (h.biSize == 40)
                p += 12;
        } else if (h.biBitCount == 32) {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
        int n = DibColorCount(h);
        const RGBQUAD* c = reinterpret_cast<const RGBQUAD*>(p);
        colors.assign(c, c + n);
        after = p + n * 4;
    }
    // Run-length and other compressed forms are refused here, since DecodeRows computes row
    // positions from a fixed stride.
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return QImage();
    WORD bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return QImage();
    // Written only once the format has been accepted; on the earlier failures the caller's
    // variable is left untouched.
    if (bppOut)
        *bppOut = bpp;
    const unsigned char* px = bits ? reinterpret_cast<const unsigned char*>(bits) : after;
    return DecodeRows(h, colors.data(), (int)colors.size(), masks, px, true);
}

// Reduces a picture to pure black and white by weighted brightness, ignoring alpha. Full green
// gives 255 * 59 / 100 = 150 and turns white; full red gives 76 and turns black. The input stays
// unchanged, because QImage detaches the shared copy when scanLine asks for writable pixels.
QImage Threshold(const QImage& in)
{
    QImage img = in;
    for (int y = 0; y < img.height(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QRgb c = p[x];
            int lum = (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
            p[x] = lum >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    return img;
}

// Brings the picture up to date with whatever the caller wrote into the section's buffer. Does
// nothing for bitmaps without such a buffer. When the bytes have changed the picture is replaced
// as a whole, so drawing that was not yet exported would be lost.
void Bitmap::ImportBits()
{
    if (!dib || !bits)
        return;
    size_t n = (size_t)stride * (size_t)std::abs(header.biHeight);
    // Decoding is dear; comparing is cheap. Only a change by the caller
    // since the last sync needs a new picture.
    if (synced.size() == n && std::memcmp(synced.data(), bits, n) == 0)
        return;
    // Taken before decoding, so the next call can tell whether the caller has written again. On
    // the first call the copy is empty, the sizes differ, and a decode is forced.
    synced.assign(bits, bits + n);
    QImage fresh = DecodeRows(header, colors.data(), (int)colors.size(), masks, bits, false);
    // DecodeRows was told to ignore alpha and has made these pixels opaque, so the raw rows are
    // laid over its result. Masked 32-bit formats keep the decoded pixels.
    if (header.biBitCount == 32 && header.biCompression == BI_RGB) {
        // Keep the alpha byte as the caller wrote it (premultiplied).
        for (int y = 0; y < fresh.height(); ++y) {
            const unsigned char* row =
                bits + (size_t)stride * (header.biHeight < 0 ? y : fresh.height() - 1 - y);
            std::memcpy(fresh.scanLine(y), row, (size_t)fresh.width() * 4);
        }
    }
    img = fresh;
}

// Finds the entry with the smallest squared RGB distance, ignoring alpha. On a tie the lowest
// index wins, and an empty table yields 0.
static int NearestIndex(const std::vector<RGBQUAD>& colors, QRgb p)
{
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < colors.size(); ++i) {
        long dr = colors[i].rgbRed - qRed(p), dg = colors[i].rgbGreen - qGreen(p), db = colors[i].rgbBlue - qBlue(p);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD)
            bestD = d, best = (int)i;
        if (d == 0)
            break;
    }
    return best;
}

// Writes the picture back into the section's buffer in its own pixel format. `area` narrows only
// the rows; those rows are written at full width. Null means the whole picture.
void Bitmap::ExportBits(const QRect* area)
{
    if (!dib || !bits)
        return;
    int w = img.width(), h = img.height(), bpp = header.biBitCount;
    int y0 = 0, y1 = h;
    if (area) {
        y0 = std::max(0, area->top());
        // QRect::bottom() is the last row inside the rectangle, so one is added to get an
        // exclusive end.
        y1 = std::min(h, area->bottom() + 1);
    }
    size_t n = (size_t)stride * (size_t)h;
    // The copy must have its full size before single rows are stored into it at the end.
    if (synced.size() != n)
        synced.assign(bits, bits + n);
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = bits + (size_t)stride * (header.biHeight < 0 ? y : h - 1 - y);
        const QRgb* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb p = in[x];
            switch (bpp) {
            case 1: {
                int i = NearestIndex(colors, p);
                // Bits are set or cleared one at a time so the other pixels in the byte survive.
                // Index 0 clears the bit and index 1 sets it.
                if (i)
                    row[x >> 3] |= (unsigned char)(0x80 >> (x & 7));
                else
                    row[x >> 3] &= (unsigned char)~(0x80 >> (x & 7));
                break;
            }
            case 4: {
                int i = NearestIndex(colors, p);
                unsigned char& b = row[x >> 1];
                // Replaces one half of the byte and keeps the neighbouring pixel in the other
                // half.
                b = (x & 1) ? (unsigned char)((b & 0xF0) | i) : (unsigned char)((b & 0x0F) | (i << 4));
                break;
            }
            case 8: row[x] = (unsigned char)NearestIndex(colors, p); break;
            case 16: {
                // Drops the low bits that the field cannot hold, then moves the rest into place.
                // For red 200 in 0x7C00: 200 >> 3 = 25, and 25 << 10 = 0x6400.
                auto pack = [](int v, DWORD m) {
                    int bits = MaskBits(m);
                    return (DWORD)((v >> (8 - std::min(bits, 8))) << MaskShift(m)) & m;
                };
                DWORD v = pack(qRed(p), masks[0]) | pack(qGreen(p), masks[1]) | pack(qBlue(p), masks[2]);
                row[x * 2] = (unsigned char)v, row[x * 2 + 1] = (unsigned char)(v >> 8);
                break;
            }
            case 24:
                row[x * 3] = (unsigned char)qBlue(p), row[x * 3 + 1] = (unsigned char)qGreen(p);
                row[x * 3 + 2] = (unsigned char)qRed(p);
                break;
            case 32: std::memcpy(row + x * 4, &p, 4); break;
            }
        }
    }
    // Records the rows just written, so the next ImportBits does not mistake them for a change by
    // the caller. Rows outside the range are left alone, so a caller's change there is still
    // noticed.
    for (int y = y0; y < y1; ++y) {
        size_t off = (size_t)stride * (size_t)(header.biHeight < 0 ? y : h - 1 - y);
        std::memcpy(synced.data() + off, bits + off, (size_t)stride);
    }
}

static Bitmap* NewBitmap(int w, int h, int bpp)
{
    auto* b = new Bitmap;
    // Pictures are kept at 32 bits per pixel in either case; this field says whether the bitmap
    // behaves as monochrome or as colour.
    b->bpp = bpp == 1 ? 1 : 32;
    b->img = QImage(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    b->img.fill(bpp == 1 ? 0xFF000000u : 0xFF000000u);
    return b;
}
} // namespace gdi

using namespace gdi;

// Device-dependent bits: rows word-aligned; 1 bpp MSB first (1 = white),
// 32 bpp as B, G, R, 0.
static void SetDdbBits(Bitmap* b, const unsigned char* bits, size_t size)
{
    int w = b->img.width(), h = b->img.height();
    // Device rows are padded to 2 bytes, unlike the 4 bytes of a DIB: 5 pixels at 1 bit take 2
    // bytes here and 4 there.
    int stride = ((w * b->bpp + 15) / 16) * 2;
    // Only rows that fit completely within `size` are read. A partial last row is ignored and the
    // picture keeps its old pixels there.
    for (int y = 0; y < h && (size_t)(y + 1) * stride <= size; ++y) {
        const unsigned char* row = bits + (size_t)y * stride;
        QRgb* out = reinterpret_cast<QRgb*>(b->img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (b->bpp == 1)
                out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
            else
                out[x] = 0xFF000000u | ((QRgb)row[x * 4 + 2] << 16) | ((QRgb)row[x * 4 + 1] << 8) | row[x * 4];
        }
    }
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0 || width > 32767 || height > 32767)
        return nullptr;
    // An empty bitmap is not created; the caller gets the shared default bitmap instead.
    if (width == 0 || height == 0)
        return (HBITMAP)DefaultBitmap();
    // Everything but a single bit per pixel is held as 32-bit colour, so 16 and 24-bit input has
    // to be converted below.
    int bpp = (planes * bitsPerPixel) == 1 ? 1 : 32;
    Bitmap* b = NewBitmap(width, height, bpp);
    if (bits) {
        int srcBpp = (int)(planes * bitsPerPixel);
        if (srcBpp == 1 || srcBpp == 32) {
            // For these two depths the source depth equals the stored one, so SetDdbBits arrives
            // at the same stride as the size passed here.
            SetDdbBits(b, static_cast<const unsigned char*>(bits), (size_t)(((width * srcBpp + 15) / 16) * 2) * height);
        } else if (srcBpp == 24 || srcBpp == 16) {
            // 16 (5-5-5) and 24-bit device rows, word-aligned.
            const unsigned char* src = static_cast<const unsigned char*>(bits);
            int stride = ((width * srcBpp + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                const unsigned char* row = src + (size_t)y * stride;
                QRgb* out = reinterpret_cast<QRgb*>(b->img.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    if (srcBpp == 24) {
                        out[x] = 0xFF000000u | ((QRgb)row[x * 3 + 2] << 16) | ((QRgb)row[x * 3 + 1] << 8) | row[x * 3];
                    } else {
                        // Red is in the top five bits, then green, then blue. Each is scaled by
                        // 255 / 31 with truncation, so 31 gives 255 and 16 gives 131.
                        unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
                        out[x] = 0xFF000000u | ((QRgb)(((v >> 10) & 31) * 255 / 31) << 16) |
                                 ((QRgb)(((v >> 5) & 31) * 255 / 31) << 8) | (QRgb)((v & 31) * 255 / 31);
                    }
                }
            }
        }
    }
    return (HBITMAP)Insert(b);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm)
{
    return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits) : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    DC* d = GetDC(dc);
    if (!d)
        return nullptr;
    int bpp = 32;
    // For a memory DC the depth follows the bitmap selected into it: monochrome gives monochrome,
    // and so does finding no bitmap at all. Other DCs give 32-bit colour.
    if (d->kind == kMemDC) {
        auto* sel = static_cast<Bitmap*>(FindAny(d->st.bitmap));
        bpp = sel ? (sel->dib ? (sel->header.biBitCount == 1 ? 1 : 32) : sel->bpp) : 1;
    }
    if (width <= 0 || height <= 0)
        return (HBITMAP)DefaultBitmap();
    return (HBITMAP)Insert(NewBitmap(width, height, bpp));
}

HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height) { return CreateCompatibleBitmap(dc, width, height); }

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT, void** bitsOut, HANDLE, DWORD)
{
    // Cleared before the checks, so every failure leaves the caller with a null pointer rather
    // than an old value.
    if (bitsOut)
        *bitsOut = nullptr;
    if (!bmi || bmi->bmiHeader.biSize < 40)
        return nullptr;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    int w = h.biWidth, hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    WORD bpp = h.biBitCount;
    if (w <= 0 || hh <= 0 || w > 32767 || hh > 32767 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return nullptr;
    auto* b = new Bitmap;
    b->dib = true;
    b->header = h;
    // The stored header is cut to the plain 40 bytes because masks and colours are kept in fields
    // of their own.
    b->header.biSize = 40;
    b->bpp = bpp == 1 ? 1 : 32;
    b->stride = DibStride(w, bpp);
    b->header.biSizeImage = (DWORD)(b->stride * hh);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bmi) + h.biSize;
    b->masks[0] = 0x7C00, b->masks[1] = 0x03E0, b->masks[2] = 0x1F;
    if (bpp == 32)
        b->masks[0] = 0xFF0000, b->masks[1] = 0xFF00, b->masks[2] = 0xFF;
    if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(b->masks, p, sizeof b->masks);
        p += 12;
    }
    int n = DibColorCount(h);
    const RGBQUAD* c = reinterpret_cast<const RGBQUAD*>(p);
    b->colors.assign(c, c + n);
    // The trailing parentheses zero the buffer, so a new section starts with every pixel byte at
    // 0.
    b->bits = new unsigned char[(size_t)b->stride * hh]();
    // Builds the picture and the comparison copy from the zeroed buffer, so the bitmap is complete
    // before its handle exists.
    b->ImportBits();
    // The buffer still belongs to the bitmap and is freed by its destructor; the pointer must not
    // be used after that.
    if (bitsOut)
        *bitsOut = b->bits;
    return (HBITMAP)Insert(b);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT)
{
    if (!header)
        return nullptr;
    int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP hb;
    // Only an uninitialised 1-bit request forces monochrome. With CBM_INIT the depth follows the
    // DC, and the pixels are converted to it below.
    if (header->biBitCount == 1 && !(init & CBM_INIT))
        hb = CreateBitmap(w, h, 1, 1, nullptr);
    else
        hb = CreateCompatibleBitmap(dc ? dc : nullptr, w, h);
    // Reached when no bitmap could be made for the given DC; the screen then serves as the model
    // for the depth.
    if (!hb) {
        HDC screen = GdiCreateScreenDC();
        hb = CreateCompatibleBitmap(screen, w, h);
        GdiReleaseSurfaceDC(screen);
    }
    if ((init & CBM_INIT) && bits && bmi) {
        QImage img = DecodeDib(bmi, bits, nullptr);
        auto* b = Get<Bitmap>(hb, kBitmap);
        // Stock bitmaps are shared and keep their picture. For others the decoded image replaces
        // it outright, after reduction to black and white if the bitmap is monochrome.
        if (b && !img.isNull() && !b->stock)
            b->img = b->bpp == 1 ? Threshold(img) : img;
    }
    return hb;
}

// Copies the picture out as word-aligned device rows and returns the bytes written. Only whole
// rows are delivered: with a stride of 8, a buffer of 20 bytes receives two rows and the result is
// 16.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits)
{
    auto* b = Get<Bitmap>(bitmap, kBitmap);
    if (!b || !bits || size <= 0)
        return 0;
    if (b->dib)
        b->ImportBits();
    int w = b->img.width(), h = b->img.height();
    int stride = ((w * b->bpp + 15) / 16) * 2;
    unsigned char* out = static_cast<unsigned char*>(bits);
    LONG written = 0;
    for (int y = 0; y < h && (LONG)((y + 1) * stride) <= size; ++y) {
        unsigned char* row = out + (size_t)y * stride;
        // Clears the padding too, and lets the 1-bit case below set only the ones.
        std::memset(row, 0, (size_t)stride);
        const QRgb* in = reinterpret_cast<const QRgb*>(b->img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (b->bpp == 1) {
                // Only pure white becomes a 1 bit; any other colour reads as 0. Alpha plays no
                // part.
                if ((in[x] & 0xFFFFFF) == 0xFFFFFF)
                    row[x >> 3] |= (unsigned char)(0x80 >> (x & 7));
            } else {
                row[x * 4] = (unsigned char)qBlue(in[x]);
                row[x * 4 + 1] = (unsigned char)qGreen(in[x]);
                row[x * 4 + 2] = (unsigned char)qRed(in[x]);
                row[x * 4 + 3] = 0;
            }
        }
        written += stride;
    }
    return written;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits)
{
    auto* b = Get<Bitmap>(bitmap, kBitmap);
    if (!b || !bits || b->stock)
        return 0;
    // The export below rewrites the whole buffer, so rows that `size` does not cover must first
    // pick up what the caller last wrote there.
    if (b->dib)
        b->ImportBits();
    SetDdbBits(b, static_cast<const unsigned char*>(bits), size);
    if (b->dib)
        b->ExportBits();
    int stride = ((b->img.width() * b->bpp + 15) / 16) * 2;
    return (LONG)std::min<DWORD>(size, (DWORD)(stride * b->img.height()));
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT)
{
    auto* b = Get<Bitmap>(bitmap, kBitmap);
    if (!b || !bmi || bmi->bmiHeader.biSize < 40)
        return 0;
    if (b->dib)
        b->ImportBits();
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    int w = b->img.width(), hh = b->img.height();
    // Without a buffer this is a query: it reports the image size in bytes and returns the number
    // of rows. The format is filled in only if the caller left the bit count at 0; otherwise the
    // size is computed for the depth asked for.
    if (!bits) {
        // Fill in the format: the bitmap's own, 32 bits for colour.
        if (h.biBitCount == 0) {
            h.biWidth = w;
            h.biHeight = hh;
            h.biPlanes = 1;
            h.biBitCount = (WORD)(b->dib ? b->header.biBitCount : b->bpp);
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = (DWORD)(DibStride(w, h.biBitCount) * hh);
        return hh;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 24 && bpp != 32 && bpp != 8 && bpp != 4)
        return 0;
    bool topDown = h.biHeight < 0;
    int stride = DibStride(w, bpp);
    RGBQUAD* colors = bmi->bmiColors;
    std::vector<RGBQUAD> pal;
    if (bpp == 1) {
        // The colour table is written into the caller's structure, which must have room for 2, 16
        // or 256 entries behind the header, depending on the depth.
        colors[0] = RGBQUAD{0, 0, 0, 0}, colors[1] = RGBQUAD{255, 255, 255, 0};
        pal.assign(colors, colors + 2);
    } else if (bpp <= 8) {
        int n = 1 << bpp;
        // At 8 bits red varies fastest: index 1 is red 51, 6 is green 51, 36 is blue 51 and 215 is
        // white. Entries from 216 on repeat the first ones, and NearestIndex never picks them
        // because the lower index wins.
        for (int i = 0; i < n; ++i) {
            // a 6x6x6 cube for 8 bits, the VGA colours for 4
            int r = bpp == 8 ? (i % 6) * 51 : ((i & 1) ? 128 : 0), g = bpp == 8 ? ((i / 6) % 6) * 51 : ((i & 2) ? 128 : 0),
                bl = bpp == 8 ? ((i / 36) % 6) * 51 : ((i & 4) ? 128 : 0);
            colors[i] = RGBQUAD{(BYTE)bl, (BYTE)g, (BYTE)r, 0};
        }
        pal.assign(colors, colors + n);
    }
    h.biWidth = w;
    h.biSizeImage = (DWORD)(stride * hh);
    unsigned char* out = static_cast<unsigned char*>(bits);
    UINT done = 0;
    // Stops at the last row of the bitmap, so fewer rows than requested may be written; the return
    // value is the true count.
    for (UINT line = start; line < start + lines && line < (UINT)hh; ++line, ++done) {
        // DIB line 0 is the bottom row unless the request is top-down.
        int y = topDown ? (int)line : hh - 1 - (int)line;
        // The buffer holds only the requested band, so row `start` goes to its very beginning.
        unsigned char* row = out + (size_t)(line - start) * stride;
        std::memset(row, 0, (size_t)stride);
        const QRgb* in = reinterpret_cast<const QRgb*>(b->img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb p = in[x];
            if (bpp == 32) {
                row[x * 4] = (unsigned char)qBlue(p), row[x * 4 + 1] = (unsigned char)qGreen(p);
                // Only DIB sections carry a meaningful fourth byte; device-dependent bitmaps
                // report 0 there.
                row[x * 4 + 2] = (unsigned char)qRed(p), row[x * 4 + 3] = b->dib ? (unsigned char)qAlpha(p) : 0;
            } else if (bpp == 24) {
                row[x * 3] = (unsigned char)qBlue(p), row[x * 3 + 1] = (unsigned char)qGreen(p);
                row[x * 3 + 2] = (unsigned char)qRed(p);
            } else {
                int i = NearestIndex(pal, p);
                if (bpp == 1)
                    row[x >> 3] |= (unsigned char)(i << (7 - (x & 7)));
                else if (bpp == 4)
                    row[x >> 1] |= (unsigned char)((x & 1) ? i : i << 4);
                else
                    row[x] = (unsigned char)i;
            }
        }
    }
    return (int)done;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT)
{
    auto* b = Get<Bitmap>(bitmap, kBitmap);
    if (!b || !bits || !bmi || b->stock)
        return 0;
    QImage img = DecodeDib(bmi, bits, nullptr);
    if (img.isNull())
        return 0;
    // Pixels that the new rows do not cover must reflect the caller's latest writes, since the
    // export at the end rewrites the whole buffer from the picture.
    if (b->dib)
        b->ImportBits();
    int hh = img.height();
    bool topDown = bmi->bmiHeader.biHeight < 0;
    UINT done = 0;
    for (UINT line = start; line < start + lines && line < (UINT)hh; ++line, ++done) {
        int srcY = topDown ? (int)line : hh - 1 - (int)line;
        int dstY = topDown ? (int)line : b->img.height() - 1 - (int)line;
        if (dstY < 0 || dstY >= b->img.height())
            continue;
        // Copies the width both images share; extra source pixels are dropped and extra target
        // pixels stay as they were.
        int n = std::min(img.width(), b->img.width());
        std::memcpy(b->img.scanLine(dstY), img.constScanLine(srcY), (size_t)n * 4);
    }
    // Runs over the whole picture, which is harmless for rows not replaced: pure black and pure
    // white map to themselves.
    if (b->bpp == 1)
        b->img = Threshold(b->img);
    if (b->dib)
        b->ExportBits();
    return (int)done;
}

BOOL GdiFlush() { return TRUE; }

QImage GdiBitmapImage(HBITMAP bitmap)
{
    // Held until the returned QImage has been built, so lookup, import and copy form one step for
    // other threads that take this lock.
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto* b = Get<Bitmap>(bitmap, kBitmap);
    if (!b)
        return QImage();
    if (b->dib)
        b->ImportBits();
    return b->img;
}

// DIB pixels straight onto a DC, through a temporary bitmap. As on the
// original, the source y of a bottom-up DIB counts from its bottom row.
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT, DWORD rop)
{
    if (!GetDC(dc) || !bits || !bmi || bmi->bmiHeader.biSize < 40)
        return 0;
    QImage img = DecodeDib(bmi, bits, nullptr);
    if (img.isNull())
        return 0;
    // Converts to the top-down position used by the decoded image. With 100 rows, sy = 10 and sh =
    // 20, the top is 100 - 10 - 20 = 70.
    int top = bmi->bmiHeader.biHeight > 0 ? img.height() - sy - std::abs(sh) : sy;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateBitmap(img.width(), img.height(), 1, 32, nullptr);
    // The decoded picture goes in directly, which skips another conversion and keeps its alpha.
    if (auto* b = Get<Bitmap>(bm, kBitmap))
        b->img = img;
    HGDIOBJ old = SelectObject(mem, bm);
    BOOL ok = StretchBlt(dc, x, y, w, h, mem, sx, top, sw, sh, rop);
    // The bitmap has to be out of the DC before it is deleted, so the old one is selected back
    // first.
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    return ok ? std::abs(sh) : 0;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage)
{
    // Draws a band of a larger DIB by describing it to StretchDIBits as a complete DIB with a
    // changed height. The caller's header is const, so the change is made in a copy that also
    // holds the masks and colour table, because the decoder looks for them right behind the
    // header.
    if (!bmi || bmi->bmiHeader.biSize < 40 || !lines)
        return 0;
    // `bits` holds DIB rows start .. start + lines - 1 only: treat them as a
    // DIB of their own.
    std::vector<unsigned char> copy(reinterpret_cast<const unsigned char*>(bmi),
                                    reinterpret_cast<const unsigned char*>(bmi) + bmi->bmiHeader.biSize +
                                        (size_t)DibColorCount(bmi->bmiHeader) * 4 +
                                        (bmi->bmiHeader.biCompression == BI_BITFIELDS ? 12 : 0));
    auto* band = reinterpret_cast<BITMAPINFO*>(copy.data());
    bool bottomUp = bmi->bmiHeader.biHeight > 0;
    // The sign is carried over, so the band keeps the row order of the full DIB.
    band->bmiHeader.biHeight = bottomUp ? (LONG)lines : -(LONG)lines;
    // Moves the source position from the full DIB into the band: with sy = 30 and start = 25,
    // drawing begins at band row 5.
    int bandY = sy - (int)start;
    // Source and target extents are equal, so nothing is scaled. Success is reported as the number
    // of rows supplied, not the number drawn.
    return StretchDIBits(dc, x, y, (int)w, (int)h, sx, bandY, (int)w, (int)h, bits, band, usage, SRCCOPY) ? (int)lines
                                                                                                            : 0;
}

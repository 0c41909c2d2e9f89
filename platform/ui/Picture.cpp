/*
 * Turns encoded image data into an IPicture that reports its size in HIMETRIC units, hands out a
 * GDI handle and draws itself on a DC. The loaders for streams, files and module resources gather
 * the bytes and pass them to FromBytes, which picks a decoder by signature and keeps the decoded
 * pixels. A bitmap resource first gets a file header, so that it can take the same path. The
 * pixels stay as decoded, while the handle is made on first request and belongs to the picture.
 */
#include "platform/ui/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/File.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"
#include "platform/ui/res/Resources.h"

const IID IID_IPicture = {
    0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// Assumes 96 pixels to the inch, whatever the screen. MulDiv rounds to the nearest unit: 100
// pixels give 2646.
LONG HimetricFromPixels(LONG pixels)
{
    return MulDiv(pixels, HIMETRIC_PER_INCH, 96);
}
// The rounding makes the round trip hold: 2646 comes back as 100 pixels.
LONG PixelsFromHimetric(LONG himetric)
{
    return MulDiv(himetric, 96, HIMETRIC_PER_INCH);
}

namespace
{
// Larger files are not taken as pictures.
constexpr size_t kMaxPictureBytes = 64u << 20;

// A property read: E_POINTER without a place to put it.
template <class T, class V> HRESULT Answer(T* out, V value)
{
    if (!out)
        return E_POINTER;
    *out = (T)value;
    return S_OK;
}

// Holds the image and, once asked for, one handle made from it. The handle dies with the picture,
// so a caller must neither delete it nor use it after the last release.
class Picture final : public ComObject<IPicture, IID_IPicture>
{
public:
    Picture(QImage image, SHORT type) : m_image(std::move(image)), m_type(type)
    {
        m_transparent = m_image.hasAlphaChannel();
    }
    ~Picture() override
    {
        if (m_handle)
        {
            // Icons and bitmaps are freed by different calls, so the type has to match the branch
            // that made the handle in get_Handle.
            if (m_type == PICTYPE_ICON)
                DestroyIcon((HICON)m_handle);
            else
                DeleteObject(m_handle);
        }
    }

    // Makes the handle on the first call and gives out the same one afterwards. A failed creation
    // leaves it null, so the next call tries again.
    HRESULT get_Handle(OLE_HANDLE* handle) override
    {
        if (!handle)
            return E_POINTER;
        if (!m_handle)
        {
            if (m_type == PICTYPE_ICON)
            {
                m_handle = GdiCreateIconFromImage(m_image, QPoint(0, 0), true);
            }
            else
            {
                HBITMAP bm = CreateBitmap(m_image.width(), m_image.height(), 1, 32, nullptr);
                // The bitmap is created without bits and then given the picture's image directly.
                // If creation failed there is no object to fill, and the null handle is reported
                // below.
                if (auto* b = gdi::Get<gdi::Bitmap>(bm, gdi::kBitmap))
                    b->img = m_image;
                m_handle = bm;
            }
        }
        *handle = (OLE_HANDLE)(uintptr_t)m_handle;
        return m_handle ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_hPal(OLE_HANDLE* palette) override
    {
        return Answer(palette, 0);
    }
    HRESULT get_Type(SHORT* type) override
    {
        return Answer(type, m_type);
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override
    {
        return Answer(width, HimetricFromPixels(m_image.width()));
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override
    {
        return Answer(height, HimetricFromPixels(m_image.height()));
    }
    HRESULT get_Attributes(DWORD* attributes) override
    {
        return Answer(attributes, m_transparent ? PICTURE_TRANSPARENT : 0);
    }

    // Maps a source rectangle in HIMETRIC onto a target in the DC's logical units. OLE measures
    // the source's y upwards from the bottom edge, so the whole picture upright is ySrc = height
    // with cySrc = -height.
    HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                   OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                   LPCRECT) override
    {
        DWORD kind = GetObjectType(dc);
        if (kind != OBJ_DC && kind != OBJ_MEMDC)
            return E_INVALIDARG;
        if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0)
            return E_INVALIDARG;
        gdi::Target t = gdi::Begin(dc);
        if (!t.ok())
            return S_OK; // nothing of the DC can be drawn on
        const double w = m_image.width(), h = m_image.height();
        const double hmW = HimetricFromPixels(m_image.width()),
                     hmH = HimetricFromPixels(m_image.height());
        // The source in pixels, x to the right and y down from the top edge.
        const double sx0 = xSrc * w / hmW, sx1 = ((double)xSrc + cxSrc) * w / hmW;
        // For a picture 96 pixels high, hmH is 2540. ySrc 2540 and cySrc -2540 give sy0 = 0 and
        // sy1 = 96, top to bottom.
        const double sy0 = (hmH - ySrc) * h / hmH, sy1 = (hmH - ((double)ySrc + cySrc)) * h / hmH;
        // The target in image pixels, clipped to what the DC may draw on.
        QPoint a = t.Map(x, y);
        const double tx0 = a.x(), ty0 = a.y();
        // A negative extent reaches back from the start point: x 10 with cx -4 covers columns 6 to
        // 9. Column 9 then has u = 0.125 and column 6 has u = 0.875, which mirrors the picture.
        QRect span = QRect(QPoint(a.x() + std::min<LONG>(0, cx), a.y() + std::min<LONG>(0, cy)),
                           QSize(std::abs(cx), std::abs(cy)));
        QRect area = span & t.clip.boundingRect();
        if (area.isEmpty())
            return S_OK;
        // Each target pixel takes the source pixel under its centre; the
        // signs of the extents mirror.
        QImage part(area.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Target pixels whose source lies outside the picture
        // are skipped below and must stay transparent.
        part.fill(Qt::transparent);
        for (int py = 0; py < area.height(); py++)
        {
            double v = (area.top() + py + 0.5 - ty0) / cy;
            // Rounds down, not towards zero: -0.3 must become -1 and be skipped, where a plain
            // cast would repeat the edge row.
            int sy = (int)std::floor(sy0 + v * (sy1 - sy0));
            if (sy < 0 || sy >= m_image.height())
                continue;
            const auto* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(sy));
            auto* dst = reinterpret_cast<QRgb*>(part.scanLine(py));
            for (int px = 0; px < area.width(); px++)
            {
                double u = (area.left() + px + 0.5 - tx0) / cx;
                int sx = (int)std::floor(sx0 + u * (sx1 - sx0));
                if (sx >= 0 && sx < m_image.width())
                    dst[px] = src[sx];
            }
        }
        gdi::Composite(t, part, area.topLeft());
        gdi::End(t, &area);
        return S_OK;
    }

private:
    QImage m_image; // Format_ARGB32_Premultiplied
    SHORT m_type;
    bool m_transparent = false;
    HGDIOBJ m_handle = nullptr;
};

// The decoder for the data's signature, or null for a format not taken.
const char* FormatOf(const unsigned char* p, size_t n, SHORT* type)
{
    *type = PICTYPE_BITMAP;
    // Each test checks the length before it looks at the bytes, so short data falls through to
    // null.
    if (n >= 2 && p[0] == 'B' && p[1] == 'M')
        return "BMP";
    if (n >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
        return "GIF";
    if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return "PNG";
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return "JPEG";
    // An icon file starts with a zero word, type 1 and an image count, which must not be 0. A
    // cursor has type 2 and is not taken.
    if (n >= 6 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0 && (p[4] | p[5]))
    {
        *type = PICTYPE_ICON;
        return "ICO";
    }
    return nullptr;
}

// Either accepted interface gets the same pointer, since IPicture is itself an IUnknown. The
// result is nulled first, so the later failures leave no stray pointer.
HRESULT FromBytes(const unsigned char* p, size_t n, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IPicture) && !(riid == IID_IUnknown))
        return E_NOINTERFACE;
    SHORT type;
    // type is left unset when p is null, but then format is null too and the call ends before type
    // is used.
    const char* format = p ? FormatOf(p, n, &type) : nullptr;
    if (!format || n > kMaxPictureBytes)
        return CTL_E_INVALIDPICTURE;
    ui::EnsureApp(); // the image format plugins
    // Wraps the caller's bytes without copying them, so they must last until the read is done. The
    // picture keeps only decoded pixels, and the caller may free them afterwards.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(p), (qsizetype)n);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // Reads a single image, so an animated GIF becomes its first frame.
    QImage img = reader.read();
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return CTL_E_INVALIDPICTURE;
    *object = static_cast<IPicture*>(
        new Picture(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), type));
    return S_OK;
}
} // namespace

// A positive size is the exact number of bytes to read from the current position; zero or less
// means all that is left.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!stream)
        return E_INVALIDARG;
    uint64_t want = size > 0 ? (uint64_t)size : 0;
    if (size <= 0)
    {
        // The rest of the stream.
        STATSTG st{};
        ULARGE_INTEGER pos{};
        LARGE_INTEGER zero{};
        if (stream->Stat(&st, STATFLAG_NONAME) != S_OK ||
            stream->Seek(zero, STREAM_SEEK_CUR, &pos) != S_OK)
            return E_FAIL;
        // With 1000 bytes and the position at 200, 800 are wanted. A position at or past the end
        // gives 0, where the unsigned subtraction would wrap.
        want = st.cbSize.QuadPart > pos.QuadPart ? st.cbSize.QuadPart - pos.QuadPart : 0;
    }
    // Tested before the buffer is allocated, which also keeps the count within a ULONG for Read.
    if (want == 0 || want > kMaxPictureBytes)
        return CTL_E_INVALIDPICTURE;
    std::vector<unsigned char> data((size_t)want);
    ULONG read = 0;
    if (FAILED(stream->Read(data.data(), (ULONG)want, &read)) || read != want)
        return CTL_E_INVALIDPICTURE; // shorter than it was said to be
    return FromBytes(data.data(), data.size(), riid, object);
}

HRESULT OleLoadPicturePath(LPCSTR path, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!path)
        return E_INVALIDARG;
    std::string data;
    if (!ReadWholeFile(path, &data, kMaxPictureBytes))
        return E_FAIL;
    return FromBytes(reinterpret_cast<const unsigned char*>(data.data()), data.size(), riid,
                     object);
}

HRESULT OleLoadPictureResource(HMODULE module, LPCSTR name, LPCSTR type, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    HRSRC res = FindResource(module, name, type);
    const auto* p =
        res ? static_cast<const unsigned char*>(LockResource(LoadResource(module, res))) : nullptr;
    if (!p)
        return E_INVALIDARG;
    DWORD n = SizeofResource(module, res);
    // Other resource types are expected to hold a complete image file and go straight to the
    // decoder.
    if (type != RT_BITMAP)
        return FromBytes(p, n, riid, object);
    // A bitmap resource is a DIB without its file header.
    if (n < sizeof(BITMAPINFOHEADER))
        return CTL_E_INVALIDPICTURE;
    BITMAPINFOHEADER h;
    // Copied out because the resource bytes need not be aligned for the structure.
    std::memcpy(&h, p, sizeof h);
    // What lies between header and pixels: four bytes for each colour, plus three 4-byte masks
    // when a 40-byte header uses BI_BITFIELDS. Longer headers hold the masks themselves. With 256
    // colours the table is 1024 bytes and the pixels start at 14 + 40 + 1024 = 1078.
    uint64_t table = h.biSize >= 40
                         ? (uint64_t)gdi::DibColorCount(h) * 4 +
                               (h.biCompression == BI_BITFIELDS && h.biSize == 40 ? 12 : 0)
                         : 0;
    uint64_t offBits = sizeof(BITMAPFILEHEADER) + (uint64_t)h.biSize + table;
    // The sum is 64-bit so that a huge biSize cannot wrap round and pass. The pixel offset may not
    // lie beyond the end of the resource.
    if (h.biSize < 40 || offBits > sizeof(BITMAPFILEHEADER) + (uint64_t)n)
        return CTL_E_INVALIDPICTURE;
    // 0x4D42 is stored low byte first as "BM", the signature FormatOf looks for.
    BITMAPFILEHEADER fh{0x4D42, (DWORD)(sizeof fh + n), 0, 0, (DWORD)offBits};
    std::vector<unsigned char> file(sizeof fh + n);
    std::memcpy(file.data(), &fh, sizeof fh);
    std::memcpy(file.data() + sizeof fh, p, n);
    return FromBytes(file.data(), file.size(), riid, object);
}

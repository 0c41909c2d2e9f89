// Pictures: global memory and streams on it, loading each format from a
// stream, a file and a resource, HIMETRIC sizes, Render's source rectangle
// (bottom-up), mirroring, transparency and clipping, the GDI handle and its
// lifetime, and damaged data refused with nothing left behind.
#include <QBuffer>
#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Afx.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/tests/GdiTestApp.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestSupport.h"

namespace
{
// Rows compares pixels with these for exact equality, so a colour that is off by one in a channel
// reads as '?' and fails the row check.
const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0),
               kBlue = RGB(0, 0, 255), kBlack = 0;

// An off-screen surface that starts all white, so a pixel a test did not draw reads back as 'w'.
// It owns its DC and bitmap and gives both up when it goes out of scope.
struct Canvas
{
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    int w, h;
    Canvas(int width, int height) : w(width), h(height)
    {
        HDC screen = GdiCreateScreenDC();
        dc = CreateCompatibleDC(screen);
        // Made to match the screen and not dc: a new memory DC holds a 1 x 1 monochrome bitmap,
        // and a bitmap compatible with that would lose the colours.
        bm = CreateCompatibleBitmap(screen, w, h);
        GdiReleaseSurfaceDC(screen);
        old = SelectObject(dc, bm);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    ~Canvas()
    {
        // The bitmap has to leave the DC first, since GDI does not delete a bitmap that is still
        // selected into one.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    // One letter a pixel: r g b k (black) w (white) ? (other).
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (int y = 0; y < h; y++)
        {
            std::string s;
            for (int x = 0; x < w; x++)
            {
                // GetPixel goes through the DC's origin and clip, so a test that changes either
                // must restore it before calling Rows. A pixel outside the clip comes back as
                // CLR_INVALID and shows as '?'.
                COLORREF c = GetPixel(dc, x, y);
                s += c == kRed     ? 'r'
                     : c == kGreen ? 'g'
                     : c == kBlue  ? 'b'
                     : c == kBlack ? 'k'
                     : c == kWhite ? 'w'
                                   : '?';
            }
            out.push_back(s);
        }
        return out;
    }
};

// A 2 x 2 picture: red, green over blue, black.
QImage Quad()
{
    // The four pixels all differ, so a flip, a mirroring or a swap of red and blue each gives
    // different rows. RGB32 has no transparency, which keeps the black pixel opaque.
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(0, 1, qRgb(0, 0, 255));
    img.setPixel(1, 1, qRgb(0, 0, 0));
    return img;
}

// Returns the bytes of a complete image file in the named format. JPEG is lossy, so the tests that
// use it compare sizes and leave the colours alone.
std::string Encode(const QImage& img, const char* format)
{
    if (std::strcmp(format, "GIF") == 0)
    {
        // Qt reads GIF but does not write it: the image as indices of a
        // 4-colour table, alpha 0 as index 3 made transparent.
        const uint32_t table[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
        std::vector<uint8_t> idx;
        bool alpha = false;
        for (int y = 0; y < img.height(); y++)
            for (int x = 0; x < img.width(); x++)
            {
                QRgb c = img.pixel(x, y);
                // A colour missing from the table falls back to index 3, black. The (10, 20, 30)
                // fill of the format test takes this path as a GIF, which does no harm there
                // because it checks only type and size.
                int i = 3;
                for (int k = 0; k < 4; k++)
                    if ((c & 0xFFFFFF) == table[k])
                        i = k;
                // Index 3 is also opaque black, so an image that mixes transparent and black
                // pixels would have both turn transparent.
                if (qAlpha(c) == 0)
                    i = 3, alpha = true;
                idx.push_back((uint8_t)i);
            }
        return testsupport::MakeGif(img.width(), img.height(), table, idx, alpha ? 3 : -1);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format)) << format;
    return bytes.toStdString();
}

// A picture loaded the way the system loads one: the bytes in movable
// global memory, a stream that frees it, OleLoadPicture.
HRESULT Load(const std::string& bytes, IPicture** out, HGLOBAL* global = nullptr)
{
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(mem), bytes.data(), bytes.size());
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, so it must not be freed here: the stream's last release
    // does that.
    EXPECT_EQ(CreateStreamOnHGlobal(mem, TRUE, &stream), S_OK);
    // The picture gets its own reference through out; the stream is released straight after,
    // whether or not the load succeeded.
    HRESULT hr = OleLoadPicture(stream, (LONG)bytes.size(), FALSE, IID_IPicture, (void**)out);
    stream->Release();
    // The handle is passed back so that a caller can check the block is gone, not to be used:
    // after a load GlobalSize on it should give 0.
    if (global)
        *global = mem;
    return hr;
}

// Draws the whole picture upright into the given rectangle. Source y counts up from the bottom
// edge in HIMETRIC, so the source starts at hmH, the top, and runs down by a height of -hmH.
void RenderAll(IPicture* p, HDC dc, int x, int y, int cx, int cy)
{
    LONG hmW = 0, hmH = 0;
    p->get_Width(&hmW);
    p->get_Height(&hmH);
    EXPECT_EQ(p->Render(dc, x, y, cx, cy, 0, hmH, hmW, -hmH, nullptr), S_OK);
}
} // namespace

TEST(GlobalMemory, HandlesAreCheckedAndMoveableOnesKeepTheirHandle)
{
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 8);
    EXPECT_EQ(GlobalLock(fixed), (void*)fixed) << "a fixed block's handle is its address";
    EXPECT_EQ(((char*)fixed)[7], 0);
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 4);
    void* p = GlobalLock(moveable);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, (void*)moveable);
    EXPECT_EQ(GlobalReAlloc(moveable, 64, GMEM_MOVEABLE), nullptr)
        << "a locked block does not move";
    GlobalUnlock(moveable);
    std::memcpy(p, "abcd", 4);
    // Growing from 4 bytes to 65536 keeps the first four and zeroes the added ones, which is why
    // byte 100 is expected to be 0 below.
    EXPECT_EQ(GlobalReAlloc(moveable, 1 << 16, GMEM_MOVEABLE | GMEM_ZEROINIT), moveable);
    EXPECT_EQ(GlobalSize(moveable), 1u << 16);
    // Locked afresh because the block may have moved as it grew; the pointer from the earlier lock
    // no longer counts.
    const char* q = (const char*)GlobalLock(moveable);
    EXPECT_EQ(std::string(q, 4), "abcd");
    EXPECT_EQ(q[100], 0);
    GlobalUnlock(moveable);
    EXPECT_EQ(GlobalReAlloc(fixed, 64, 0), nullptr) << "a fixed block grows only when it may move";
    // The refused call above left the block intact, so it can be grown now. A fixed block's handle
    // is its address, so a move may change the handle and only the returned one is used from here
    // on.
    HGLOBAL moved = GlobalReAlloc(fixed, 64, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalSize(moved), 64u);

    EXPECT_EQ(GlobalFree(moveable), nullptr);
    EXPECT_EQ(GlobalFree(moved), nullptr);
    // Freed or foreign handles are refused, not followed.
    int local = 0;
    // Two freed handles and the address of a local that was never allocated. GlobalFree returns
    // null on success and the handle itself on failure, hence the check against bad.
    for (HGLOBAL bad : {moveable, moved, (HGLOBAL)&local})
    {
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GlobalFree(bad), bad);
    }
}

TEST(Stream, ReadWriteSeekGrowAndFreeOnRelease)
{
    IStream* s = nullptr;
    // With a null handle the stream allocates its own block, fetched further down through
    // GetHGlobalFromStream.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ULONG n = 0;
    EXPECT_EQ(s->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);
    STATSTG st{};
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 11u);
    LARGE_INTEGER to{};
    ULARGE_INTEGER at{};
    // Five back from the end of 11 bytes is position 6, the 'w' of "world".
    to.QuadPart = -5;
    ASSERT_EQ(s->Seek(to, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 6u);
    char buf[16] = {};
    // Ten bytes are asked for and five are left: the read hands over those five, sets n to 5 and
    // answers S_FALSE, not an error.
    EXPECT_EQ(s->Read(buf, 10, &n), S_FALSE) << "the end came first";
    EXPECT_EQ(std::string(buf, n), "world");
    to.QuadPart = -1;
    EXPECT_NE(s->Seek(to, STREAM_SEEK_SET, &at), S_OK) << "before the start";
    // A write past the end grows the stream; the gap reads as zeros.
    to.QuadPart = 14;
    s->Seek(to, STREAM_SEEK_SET, nullptr);
    s->Write("!", 1, nullptr);
    to.QuadPart = 0;
    s->Seek(to, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(s->Read(buf, 16, &n), S_FALSE);
    // The length 15 is given explicitly because the expected text holds zero bytes, where a plain
    // literal would end.
    EXPECT_EQ(std::string(buf, n), std::string("hello world\0\0\0!", 15));
    HGLOBAL mem = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(s, &mem), S_OK);
    // At least 15 and not exactly 15: the block may be larger than the stream's contents.
    EXPECT_GE(GlobalSize(mem), 15u);
    IUnknown* unk = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IUnknown, (void**)&unk), S_OK);
    // QueryInterface added a reference, so this release leaves the one held by s.
    EXPECT_EQ(unk->Release(), 1u);
    void* none = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IPicture, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(GlobalSize(mem), 0u) << "the last release freed the block";

    // Without deleteOnRelease the block stays the caller's.
    HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE, 3);
    ASSERT_EQ(CreateStreamOnHGlobal(own, FALSE, &s), S_OK);
    s->Release();
    EXPECT_EQ(GlobalSize(own), 3u);
    GlobalFree(own);
    // s still holds the pointer released above, so the null check after this shows that a failed
    // call clears its output.
    EXPECT_EQ(CreateStreamOnHGlobal(own, TRUE, &s), E_INVALIDARG) << "a freed block";
    EXPECT_EQ(s, nullptr);
}

// Each format goes through the same load and must report the same size; only the icon differs, in
// its type.
TEST(Picture, LoadsEachFormatWithItsSizeInHimetric)
{
    QImage three(3, 2, QImage::Format_RGB32);
    three.fill(qRgb(10, 20, 30));
    struct Case
    {
        const char* format;
        SHORT type;
    } cases[] = {{"BMP", PICTYPE_BITMAP},
                 {"PNG", PICTYPE_BITMAP},
                 {"JPEG", PICTYPE_BITMAP},
                 {"GIF", PICTYPE_BITMAP},
                 {"ICO", PICTYPE_ICON}};
    for (const Case& c : cases)
    {
        IPicture* p = nullptr;
        HGLOBAL mem = nullptr;
        ASSERT_EQ(Load(Encode(three, c.format), &p, &mem), S_OK) << c.format;
        EXPECT_EQ(GlobalSize(mem), 0u) << "the stream freed its memory";
        SHORT type = 0;
        LONG w = 0, h = 0;
        p->get_Type(&type);
        p->get_Width(&w);
        p->get_Height(&h);
        EXPECT_EQ(type, c.type) << c.format;
        EXPECT_EQ(w, 79) << c.format; // 3 px at 96 per inch = 79.375 HIMETRIC
        // 2 px * 2540 / 96 = 52.92, so the size is rounded to nearest; cutting off would give 52.
        EXPECT_EQ(h, 53) << c.format;
        // 79 * 96 / 2540 = 2.99, so the way back has to round as well or the picture would lose a
        // pixel.
        EXPECT_EQ(PixelsFromHimetric(w), 3);
        EXPECT_EQ(p->Release(), 0u);
    }
}

// Checks how the signs and origins of the two rectangles passed to Render choose what is drawn and
// which way round.
TEST(Picture, RenderTakesTheSourceBottomUpAndMirrorsBySign)
{
    IPicture* p = nullptr;
    ASSERT_EQ(Load(Encode(Quad(), "PNG"), &p), S_OK);
    LONG hmW = 0, hmH = 0;
    p->get_Width(&hmW);
    p->get_Height(&hmH);
    // x, y, cx, cy are the target in canvas pixels; xs, ys, cxs, cys are the source in HIMETRIC
    // with y counted up from the bottom. The 2 px picture is 53 high, so "the bottom row only"
    // starts at 53 / 2 = 26 and runs down 26 to the bottom edge: the blue and black row, stretched
    // to "bbkk". Starting at 0 with a positive height reads that row first, which turns the
    // picture over. A target of x 2 and width -2 fills columns 1 and 0, in that order.
    struct Case
    {
        const char* what;
        LONG x, y, cx, cy, xs, ys, cxs, cys;
        std::vector<std::string> rows;
    } cases[] = {
        {"upright, stretched 2x", 0, 0, 4, 4, 0, hmH, hmW, -hmH, {"rrgg", "rrgg", "bbkk", "bbkk"}},
        {"positive source height: upside down",
         0,
         0,
         2,
         2,
         0,
         0,
         hmW,
         hmH,
         {"bkww", "rgww", "wwww", "wwww"}},
        {"negative width: mirrored",
         2,
         0,
         -2,
         2,
         0,
         hmH,
         hmW,
         -hmH,
         {"grww", "kbww", "wwww", "wwww"}},
        {"the right half only",
         1,
         1,
         2,
         2,
         hmW / 2,
         hmH,
         hmW / 2,
         -hmH,
         {"wwww", "wggw", "wkkw", "wwww"}},
        {"the bottom row only",
         0,
         3,
         4,
         1,
         0,
         hmH / 2,
         hmW,
         -hmH / 2,
         {"wwww", "wwww", "wwww", "bbkk"}},
    };
    for (const Case& c : cases)
    {
        // A new canvas for each case, so the expected 'w' pixels show that nothing was drawn
        // outside the target.
        Canvas canvas(4, 4);
        EXPECT_EQ(p->Render(canvas.dc, c.x, c.y, c.cx, c.cy, c.xs, c.ys, c.cxs, c.cys, nullptr),
                  S_OK)
            << c.what;
        EXPECT_EQ(canvas.Rows(), c.rows) << c.what;
    }
    // The DC's origin and clip apply.
    Canvas canvas(4, 4);
    // The origin comes before the clip because IntersectClipRect takes logical coordinates: 0 to 2
    // becomes device columns 1 and 2. The 4 px wide picture starts at column 1, so just its left
    // half, red over blue, shows.
    SetViewportOrgEx(canvas.dc, 1, 0, nullptr);
    IntersectClipRect(canvas.dc, 0, 0, 2, 4);
    RenderAll(p, canvas.dc, 0, 0, 4, 4);
    // Origin and clip are put back so that Rows reads the whole canvas in its own coordinates.
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    SelectClipRgn(canvas.dc, nullptr);
    EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"wrrw", "wrrw", "wbbw", "wbbw"}));

    // No DC, a target of zero width and a source of zero width are each refused.
    EXPECT_EQ(p->Render(nullptr, 0, 0, 4, 4, 0, hmH, hmW, -hmH, nullptr), E_INVALIDARG);
    EXPECT_EQ(p->Render(canvas.dc, 0, 0, 0, 4, 0, hmH, hmW, -hmH, nullptr), E_INVALIDARG);
    EXPECT_EQ(p->Render(canvas.dc, 0, 0, 4, 4, 0, hmH, 0, -hmH, nullptr), E_INVALIDARG);
    p->Release();
}

TEST(Picture, TransparentPixelsLeaveTheBackground)
{
    QImage img(2, 1, QImage::Format_ARGB32);
    // Transparent but black underneath: if the transparency were lost, this pixel would show as
    // 'k' instead of the white background.
    img.setPixel(0, 0, qRgba(0, 0, 0, 0));
    img.setPixel(1, 0, qRgba(0, 0, 255, 255));
    for (const char* format : {"PNG", "GIF"})
    {
        IPicture* p = nullptr;
        ASSERT_EQ(Load(Encode(img, format), &p), S_OK) << format;
        DWORD attr = 0;
        p->get_Attributes(&attr);
        EXPECT_EQ(attr, (DWORD)PICTURE_TRANSPARENT) << format;
        Canvas canvas(2, 1);
        RenderAll(p, canvas.dc, 0, 0, 2, 1);
        EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"wb"})) << format;
        p->Release();
    }
}

TEST(Picture, HandleIsALayerBitmapOwnedByThePicture)
{
    IPicture* p = nullptr;
    ASSERT_EQ(Load(Encode(Quad(), "BMP"), &p), S_OK);
    // pal starts at 1 so that the zero expected below has to come from get_hPal.
    OLE_HANDLE h = 0, again = 0, pal = 1;
    ASSERT_EQ(p->get_Handle(&h), S_OK);
    p->get_Handle(&again);
    EXPECT_EQ(h, again);
    p->get_hPal(&pal);
    EXPECT_EQ(pal, 0u);
    // OLE_HANDLE is an integer type, so it is widened through uintptr_t before it becomes a
    // handle.
    HBITMAP bm = (HBITMAP)(uintptr_t)h;
    ASSERT_EQ(GetObjectType(bm), (DWORD)OBJ_BITMAP);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    Canvas canvas(2, 2);
    HDC src = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(src, bm);
    BitBlt(canvas.dc, 0, 0, 2, 2, src, 0, 0, SRCCOPY);
    // Taken out of the DC before the picture lets go of it; a bitmap still selected would outlive
    // the last release and spoil the check that it is gone.
    SelectObject(src, old);
    DeleteDC(src);
    EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"rg", "bk"}));
    // Extra references keep it; the last release deletes the bitmap.
    EXPECT_EQ(p->AddRef(), 2u);
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(GetObjectType(bm), (DWORD)OBJ_BITMAP);
    EXPECT_EQ(p->Release(), 0u);
    // GetObjectType gives 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(bm), 0u);

    ASSERT_EQ(Load(Encode(Quad(), "ICO"), &p), S_OK);
    ASSERT_EQ(p->get_Handle(&h), S_OK);
    QImage icon;
    QPoint hot;
    int system = 0;
    // For an icon the same get_Handle yields an HICON, not an HBITMAP, so its image is read by the
    // icon route.
    ASSERT_TRUE(GdiIconImage((HICON)(uintptr_t)h, &icon, &hot, &system));
    EXPECT_EQ(icon.width(), 2);
    p->Release();
}

TEST(Picture, DamagedDataIsRefusedWithNothingLeft)
{
    // The damaged inputs are cut from good files. A PNG has 8 bytes of signature, then the 4-byte
    // length and 4-byte type of its first chunk, so a cut at 20 leaves the width but no height.
    // For BMP, 14 bytes is the file header alone.
    std::string png = Encode(Quad(), "PNG");
    std::string bmp = Encode(Quad(), "BMP");
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown format", "just some text, no picture"}, {"PNG signature only", png.substr(0, 8)},
        {"PNG cut in its header", png.substr(0, 20)},     {"BMP header only", bmp.substr(0, 14)},
        {"GIF header only", "GIF89a\x02\x00\x02\x00"},    {"JPEG start only", "\xFF\xD8\xFF\xE0"},
    };
    for (const Case& c : cases)
    {
        // Starts as a non-null dummy, so the null expected after the failure must have been
        // written by the load.
        IPicture* p = reinterpret_cast<IPicture*>(1);
        HGLOBAL mem = nullptr;
        EXPECT_EQ(Load(c.bytes, &p, &mem), CTL_E_INVALIDPICTURE) << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
        EXPECT_EQ(GlobalSize(mem), 0u) << c.what;
    }

    // A stream shorter than the length asked, a wrong interface, no stream.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, png.size());
    std::memcpy(GlobalLock(mem), png.data(), png.size());
    GlobalUnlock(mem);
    IStream* s = nullptr;
    CreateStreamOnHGlobal(mem, TRUE, &s);
    void* out = nullptr;
    // One byte more than the stream holds: the bytes form a good PNG, but the short read alone
    // makes the load fail.
    EXPECT_EQ(OleLoadPicture(s, (LONG)png.size() + 1, FALSE, IID_IPicture, &out),
              CTL_E_INVALIDPICTURE);
    LARGE_INTEGER zero{};
    // The failed load may have moved the position, so the stream is rewound before each further
    // attempt.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The data is good here; it is the interface asked for that a picture does not have.
    EXPECT_EQ(OleLoadPicture(s, (LONG)png.size(), FALSE, IID_IStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(OleLoadPicture(s, 0, FALSE, IID_IUnknown, &out), S_OK) << "0: the rest of the stream";
    static_cast<IUnknown*>(out)->Release();
    s->Release();
    EXPECT_EQ(OleLoadPicture(nullptr, 10, FALSE, IID_IPicture, &out), E_INVALIDARG);
    EXPECT_EQ(OleLoadPicture(s, 10, FALSE, IID_IPicture, nullptr), E_POINTER);
}

TEST(Picture, FromFilesAndResources)
{
    testsupport::TempDir dir;
    std::string jpeg = Encode(Quad().scaled(16, 16), "JPEG");
    testsupport::WriteFileBytes(dir.file("p.jpg"), jpeg);
    // A correct PNG signature followed by junk, so the format is recognised and the failure comes
    // from the contents.
    testsupport::WriteFileBytes(dir.file("bad.png"), "\x89PNG\r\n\x1a\nxxxx");
    IPicture* p = nullptr;
    ASSERT_EQ(OleLoadPicturePath(dir.file("p.jpg").c_str(), IID_IPicture, (void**)&p), S_OK);
    LONG w = 0;
    p->get_Width(&w);
    EXPECT_EQ(w, HimetricFromPixels(16));
    p->Release();
    // A file that cannot be opened gives E_FAIL, while one that opens but does not decode gives
    // CTL_E_INVALIDPICTURE.
    EXPECT_EQ(OleLoadPicturePath(dir.file("none.jpg").c_str(), IID_IPicture, (void**)&p), E_FAIL);
    EXPECT_EQ(OleLoadPicturePath(dir.file("bad.png").c_str(), IID_IPicture, (void**)&p),
              CTL_E_INVALIDPICTURE);
    EXPECT_EQ(p, nullptr);

    // A bitmap resource is a DIB without the file header; any other type is
    // the file's bytes.
    static std::string bmp = Encode(Quad(), "BMP");
    static std::string png = Encode(Quad(), "PNG");
    // The + 14 skips the BMP file header, leaving the info header first. Entry 503 is given 20
    // bytes, which ends inside the 40-byte info header and makes it the damaged case.
    static const ResEntry entries[] = {
        {2, nullptr, 501, nullptr, (const unsigned char*)bmp.data() + 14, (DWORD)bmp.size() - 14},
        {0, "PNG", 502, nullptr, (const unsigned char*)png.data(), (DWORD)png.size()},
        {2, nullptr, 503, nullptr, (const unsigned char*)bmp.data() + 14, 20},
    };
    static int anchor;
    ResModuleRegistration reg(&anchor, entries, 3);
    for (auto [id, type] : {std::pair<int, LPCSTR>{501, RT_BITMAP}, {502, "PNG"}})
    {
        ASSERT_EQ(OleLoadPictureResource(reg.Module(), MAKEINTRESOURCE(id), type, IID_IPicture,
                                         (void**)&p),
                  S_OK)
            << id;
        Canvas canvas(2, 2);
        RenderAll(p, canvas.dc, 0, 0, 2, 2);
        // Both resources hold the same picture, so the bitmap without its file header must draw
        // just like the complete PNG.
        EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"rg", "bk"})) << id;
        p->Release();
    }
    EXPECT_EQ(OleLoadPictureResource(reg.Module(), MAKEINTRESOURCE(503), RT_BITMAP, IID_IPicture,
                                     (void**)&p),
              CTL_E_INVALIDPICTURE);
    // No entry has the id 599; a missing resource is reported differently from a damaged one.
    EXPECT_EQ(OleLoadPictureResource(reg.Module(), MAKEINTRESOURCE(599), RT_BITMAP, IID_IPicture,
                                     (void**)&p),
              E_INVALIDARG);
}

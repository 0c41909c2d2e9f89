// The GIF walk on crafted files: frame counts and the blocks a frame takes,
// durations, files cut at every length (0 to 13 and inside frames), and the
// picture control playing what the walk found.
#include <QBuffer>
#include <QImage>

#include <string>
#include <vector>

#include "controls/GifWalker.h"
#include "controls/PictureCtrl.h"
#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"
#include "tests/support/TestSupport.h"

namespace
{
using Bytes = std::vector<BYTE>;

// Takes ints and cuts each to its low byte, so character literals and computed values can stand in
// one brace list without narrowing errors.
void Add(Bytes& b, std::initializer_list<int> v)
{
    for (int x : v)
        b.push_back((BYTE)x);
}

// Header of a 1 x 1 screen with a two-colour global table (red, blue).
Bytes Header(bool table = true)
{
    // Six signature bytes and seven of screen descriptor make 13; the two colours of three bytes
    // each bring it to 19. The offsets expected below build on these sizes.
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    // Sizes are stored low byte first. In the flag byte 0x80 says that a global table follows, and
    // its zero size bits mean two entries.
    Add(b, {1, 0, 1, 0, table ? 0x80 : 0x00, 0, 0});
    if (table)
        Add(b, {255, 0, 0, 0, 0, 255});
    return b;
}
void Control(Bytes& b, int delay)
{
    // Eight bytes. The flag byte 0x04 holds disposal method 1, and the delay follows low byte
    // first in hundredths of a second.
    Add(b, {0x21, 0xF9, 4, 0x04, delay & 0xFF, delay >> 8, 0, 0});
}
// A 1 x 1 image of colour 0 (red) or 1 (blue).
void Image(Bytes& b, int color = 0)
{
    // Fifteen bytes with the line below: a ten-byte descriptor, the minimum code size 2, a
    // sub-block length of 2, two data bytes and the terminator.
    Add(b, {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2});
    // Three-bit LZW codes packed from the low bit: clear (4), the colour, end (5). 0x44, 1 reads
    // 4, 0, 5 and 0x4C, 1 reads 4, 1, 5.
    Add(b, {color ? 0x4C : 0x44, 1, 0});
}
void Comment(Bytes& b)
{
    Add(b, {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
}
void Application(Bytes& b)
{
    // Nineteen bytes: 3 + 11 for the name, then a sub-block of 3 with its length byte, and the
    // terminator. The loop count is 0, which means endless.
    Add(b, {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
}
void Trailer(Bytes& b)
{
    b.push_back(0x3B);
}

// 108 bytes in all: header 19, application extension 19, three frames of 8 + 15, trailer 1. The
// frames start at 38, 61 and 84, and the last one ends at 107.
Bytes ThreeFrames(int d0 = 0, int d1 = 3, int d2 = 20)
{
    Bytes b = Header();
    Application(b);
    Control(b, d0);
    Image(b, 0);
    Control(b, d1);
    Image(b, 1);
    Control(b, d2);
    Image(b, 0);
    Trailer(b);
    return b;
}

TEST(GifWalk, CountsUnitsAndTheBlocksEachFrameTakes)
{
    Bytes single = Header();
    Comment(single);
    Image(single);
    Trailer(single);
    GifLayout one = GifWalk(single.data(), (UINT)single.size());
    EXPECT_TRUE(one.isGif);
    EXPECT_EQ(one.graphicBlocks, 1);
    // The marker keeps "no delay given" apart from a given delay of 0; GifFrameMilliseconds treats
    // the two differently.
    EXPECT_EQ(one.frames[0].delay, 0xFFFFFFFFu) << "no control extension";

    Bytes three = ThreeFrames();
    GifLayout l = GifWalk(three.data(), (UINT)three.size());
    EXPECT_EQ(l.headerSize, 19u);
    ASSERT_EQ(l.graphicBlocks, 3);
    EXPECT_EQ(l.frames[1].delay, 3u);
    EXPECT_EQ(l.frames[1].disposal, 1);
    EXPECT_EQ(l.frames[1].width, 1);
    EXPECT_EQ(l.frames[0].offset, 19u + 19u) << "after the application extension";
    EXPECT_EQ(l.frames[0].length, 8u + 15u);

    // Control extension, application extension, image: one frame of all three.
    Bytes mixed = Header();
    // Here the application extension stands between the control extension and the image, so it
    // counts as part of the frame: 8 + 19 + 15 = 42 bytes. In ThreeFrames it comes before the
    // first control extension and belongs to no frame.
    Control(mixed, 10);
    Application(mixed);
    Image(mixed);
    Control(mixed, 10);
    Image(mixed);
    Trailer(mixed);
    GifLayout m = GifWalk(mixed.data(), (UINT)mixed.size());
    ASSERT_EQ(m.graphicBlocks, 2);
    EXPECT_EQ(m.frames[0].length, 8u + 19u + 15u);
    // Builds a GIF of its own for one frame: the shared header, the frame's blocks and a trailer,
    // 19 + 42 + 1 = 62 bytes.
    Bytes file = GifFrameFile(mixed.data(), m, m.frames[0]);
    EXPECT_EQ(file.size(), 19u + 8u + 19u + 15u + 1u);
    EXPECT_EQ(file.back(), 0x3B);

    // An unrecognised block ends the walk.
    Bytes odd = Header();
    Image(odd);
    // 0x77 is no known extension label. The walk keeps the image before it and does not reach the
    // one after it.
    Add(odd, {0x21, 0x77, 0});
    Image(odd);
    EXPECT_EQ(GifWalk(odd.data(), (UINT)odd.size()).graphicBlocks, 1);
}

TEST(GifWalk, ShortDataIsNeverTakenForAGif)
{
    Bytes withTable = Header(true);
    Bytes bare = Header(false);
    for (UINT len = 0; len <= 13; len++)
    {
        // The buffer is longer than `len`, so the length argument alone tells the walk where to
        // stop.
        GifLayout a = GifWalk(withTable.data(), len);
        EXPECT_FALSE(a.isGif) << "table claimed, length " << len;
        GifLayout b = GifWalk(bare.data(), len);
        // Without a table the header is complete at 13 bytes, so this is already a GIF, though one
        // with no frames.
        EXPECT_EQ(b.isGif, len == 13) << "no table, length " << len;
        EXPECT_EQ(b.graphicBlocks, 0);
    }
    // From 13 to 18 bytes the promised colour table is cut off, and the data does not count as a
    // GIF until all 19 are there.
    for (UINT len = 13; len < 19; len++)
        EXPECT_FALSE(GifWalk(withTable.data(), len).isGif) << len;
    EXPECT_TRUE(GifWalk(withTable.data(), 19).isGif);
}

TEST(GifWalk, CutFilesKeepOnlyTheFramesThatEndInside)
{
    Bytes three = ThreeFrames();
    GifLayout whole = GifWalk(three.data(), (UINT)three.size());
    for (UINT len = 0; len <= three.size(); len++)
    {
        Bytes cut(three.begin(), three.begin() + len); // nothing readable past the length
        GifLayout l = GifWalk(cut.data(), len);
        int expect = 0;
        // A frame counts once its last byte is inside: a length of 83 gives one frame, 84 gives
        // two. At 107 all three count although the trailer is missing.
        for (const GifFrameInfo& f : whole.frames)
            expect += f.offset + f.length <= len;
        EXPECT_EQ(l.graphicBlocks, expect) << len;
    }
}

TEST(GifWalk, FrameDurations)
{
    // Delays are hundredths of a second, so 5 becomes 50 ms and 20 becomes 200 ms. The values
    // below 5 all give 100 ms.
    const int cases[][2] = {{0, 100}, {3, 100}, {4, 100}, {5, 50}, {20, 200}, {0xFFFF, 655350}};
    for (auto& c : cases)
        EXPECT_EQ(GifFrameMilliseconds((DWORD)c[0]), c[1]) << c[0];
    EXPECT_EQ(GifFrameMilliseconds(0xFFFFFFFF), 50) << "no control extension: one tick";
}

struct PictureWindow
{
    HWND top;
    CPictureCtrl pic;
    PictureWindow()
    {
        top = CreateWindowEx(0, "#32770", "pic", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
        HWND st = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top,
                                 (HMENU)5, nullptr, nullptr);
        pic.SubclassWindow(st);
    }
    // The body runs before `pic` is destroyed, so the control's window goes while its object still
    // exists, and before its parent.
    ~PictureWindow()
    {
        pic.DestroyWindow();
        DestroyWindow(top);
    }
    // Sends the timer message directly, so the tests advance the animation without waiting for
    // real time.
    void Tick() { pic.SendMessage(WM_TIMER, 1, 0); }
};

TEST(PictureCtrl, PlaysEachFrameForItsOwnDelay)
{
    PictureWindow w;
    Bytes three = ThreeFrames(0, 3, 20);
    ASSERT_TRUE(w.pic.LoadPicture(three.data(), (UINT)three.size()));
    EXPECT_EQ(w.pic.GetFrameCount(), 3u);
    EXPECT_TRUE(w.pic.IsAnimatedGIF());
    EXPECT_EQ(w.pic.GetCurrentFrame(), 0);
    // The first frame shows one tick after loading, then each its own time.
    const int expect[][2] = {{1, 100}, {2, 200}, {0, 100}, {1, 100}};
    // Each pair is the frame that comes next and its full duration. Delays of 0, 3 and 20 give
    // 100, 100 and 200 ms, and after frame 2 the playing starts again at frame 0.
    for (auto& e : expect)
    {
        int ticks = 0;
        int frame = w.pic.GetCurrentFrame();
        // The limit of 100 ticks ends the loop if the frame does not change; the check below then
        // fails instead of the test hanging.
        while (w.pic.GetCurrentFrame() == frame && ticks < 100)
        {
            w.Tick();
            ticks++;
        }
        EXPECT_EQ(w.pic.GetCurrentFrame(), e[0]);
        EXPECT_EQ(w.pic.GetRemainingTime(), e[1]);
    }
}

TEST(PictureCtrl, StillPicturesCutFilesAndBadData)
{
    PictureWindow w;
    Bytes single = Header();
    Comment(single);
    Image(single);
    Trailer(single);
    EXPECT_TRUE(w.pic.LoadPicture(single.data(), (UINT)single.size()));
    EXPECT_EQ(w.pic.GetFrameCount(), 1u);
    EXPECT_FALSE(w.pic.IsAnimatedGIF());

    Bytes three = ThreeFrames();
    // 104 of the 108 bytes are left. The third frame would end at 107, so only the first two are
    // played.
    Bytes cut(three.begin(), three.end() - 4); // inside the third image
    EXPECT_TRUE(w.pic.LoadPicture(cut.data(), (UINT)cut.size()));
    EXPECT_EQ(w.pic.GetFrameCount(), 2u);
    EXPECT_TRUE(w.pic.IsAnimatedGIF());

    // Nothing, the signature alone, one byte more, and a full descriptor whose colour table is
    // missing.
    for (UINT len : {0u, 6u, 7u, 13u})
    {
        Bytes head(three.begin(), three.begin() + len);
        EXPECT_FALSE(w.pic.LoadPicture(head.data(), len)) << len;
        // A failed load also drops the picture shown before, here the two frames of the cut file.
        EXPECT_EQ(w.pic.GetFrameCount(), 0u);
    }
    EXPECT_FALSE(w.pic.LoadPicture(nullptr, 100));
    EXPECT_FALSE(w.pic.LoadPicture("/nonexistent/picture.gif"));
}

TEST(PictureCtrl, PaintsTheFrameOverItsBackground)
{
    PictureWindow w;
    Bytes three = ThreeFrames();
    ASSERT_TRUE(w.pic.LoadPicture(three.data(), (UINT)three.size()));
    w.pic.SetBkColor(RGB(0, 255, 0));
    w.pic.SetBorderColor(RGB(0, 0, 0));
    w.pic.Invalidate(FALSE);
    QImage shot = uitest::RenderWindow(w.pic.m_hWnd);
    ASSERT_FALSE(shot.isNull());
    // Without SS_CENTERIMAGE the 1 x 1 frame is stretched over the 20 x 20 control. The background
    // has no red in it, so this value can only come from the frame.
    EXPECT_EQ(shot.pixelColor(5, 5).red(), 255) << "the red first frame fills the control";
    w.pic.ModifyStyle(0, SS_CENTERIMAGE);
    w.pic.SetBkColor(RGB(0, 255, 0));
    w.pic.Invalidate(FALSE); // colour changes show at the repaint the caller asks for
    shot = uitest::RenderWindow(w.pic.m_hWnd);
    EXPECT_EQ(shot.pixelColor(10, 10).red(), 255) << "centred 1 x 1 picture";
    EXPECT_EQ(shot.pixelColor(2, 2).green(), 255) << "background around it";
}
} // namespace

namespace
{
// A 2 x 2 picture in `format`: red and green over blue and black.
std::string QuadPicture(const char* format, int scale = 1)
{
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(0, 1, qRgb(0, 0, 255));
    img.setPixel(1, 1, qRgb(0, 0, 0));
    // The default scaling copies the nearest pixel, so each colour becomes a block with hard
    // edges; `scale` 2 gives a 4 x 4 picture of 2 x 2 blocks.
    img = img.scaled(2 * scale, 2 * scale);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes.toStdString();
}
} // namespace

// Still pictures go through the layer's picture loader and are drawn the
// right way up, stretched over the control or centred at their size; from
// memory, a file and a resource alike.
TEST(PictureCtrl, StillPicturesFromEachSourceUpright)
{
    PictureWindow w;
    std::string png = QuadPicture("PNG");
    ASSERT_TRUE(w.pic.LoadPicture(png.data(), (UINT)png.size()));
    EXPECT_EQ(w.pic.GetFrameCount(), 1u);
    EXPECT_FALSE(w.pic.IsAnimatedGIF());
    w.pic.Invalidate(FALSE);
    QImage shot = uitest::RenderWindow(w.pic.m_hWnd);
    RECT rc;
    w.pic.GetClientRect(&rc);
    // Captures `shot` by reference, so later calls read the newest rendering. The mask removes the
    // alpha byte.
    auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(1, 1), 0xFF0000u) << "top left: red";
    EXPECT_EQ(at(rc.right - 2, 1), 0x00FF00u);
    EXPECT_EQ(at(1, rc.bottom - 2), 0x0000FFu) << "bottom left: blue";
    EXPECT_EQ(at(rc.right - 2, rc.bottom - 2), 0u);

    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.file("p.jpg"), QuadPicture("JPEG", 4));
    // Begins like a JPEG but holds no picture data, so a check of the first bytes alone would
    // accept it.
    testsupport::WriteFileBytes(dir.file("bad.jpg"), "\xFF\xD8\xFF\xE0 not really");
    EXPECT_TRUE(w.pic.LoadPicture(dir.file("p.jpg").c_str()));
    EXPECT_FALSE(w.pic.LoadPicture(dir.file("bad.jpg").c_str()));
    EXPECT_EQ(w.pic.GetFrameCount(), 0u);

    // The resource entries point into this string and the registration is static, so the bytes
    // have to outlive the test too.
    static std::string bmp = QuadPicture("BMP", 2);
    static const ResEntry entries[] = {
        {0, "PICTURE", 77, nullptr, (const unsigned char*)bmp.data(), (DWORD)bmp.size()},
        // A bitmap resource: the DIB without its 14-byte file header.
        {2, nullptr, 79, nullptr, (const unsigned char*)bmp.data() + 14, (DWORD)bmp.size() - 14}};
    static int anchor;
    static ResModuleRegistration reg(&anchor, entries, 2);
    // The id 78 is registered under neither type, so both lookups fail.
    EXPECT_FALSE(w.pic.LoadPicture(78, reg.Module(), "PICTURE"));
    EXPECT_FALSE(w.pic.LoadPicture(78, reg.Module(), nullptr));
    ASSERT_TRUE(w.pic.LoadPicture(79, reg.Module(), nullptr)) << "no type: a bitmap resource";
    EXPECT_EQ(w.pic.GetFrameCount(), 1u);
    w.pic.Invalidate(FALSE);
    shot = uitest::RenderWindow(w.pic.m_hWnd);
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    // Bitmap rows are stored from the bottom up. A picture drawn upside down would have red and
    // blue swapped on the left side.
    EXPECT_EQ(at(1, rc.bottom - 2), 0x0000FFu);
    ASSERT_TRUE(w.pic.LoadPicture(77, reg.Module(), "PICTURE"));
    w.pic.ModifyStyle(0, SS_CENTERIMAGE);
    w.pic.SetBkColor(RGB(255, 255, 255));
    w.pic.Invalidate(FALSE);
    shot = uitest::RenderWindow(w.pic.m_hWnd);
    // Centred in 20 x 20, the 4 x 4 picture covers 8 to 11 both ways. So 9 and 11 fall into its
    // colour blocks, and 7 falls on the background.
    int cx = rc.right / 2, cy = rc.bottom / 2;
    EXPECT_EQ(at(cx - 1, cy - 1), 0xFF0000u) << "the 4 x 4 picture centred, upright";
    EXPECT_EQ(at(cx + 1, cy + 1), 0u);
    EXPECT_EQ(at(cx - 1, cy + 1), 0x0000FFu);
    EXPECT_EQ(at(cx - 3, cy - 3), 0xFFFFFFu) << "background around it";
}

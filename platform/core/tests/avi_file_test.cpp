// The AVI reader: the header walk, the frame table, uncompressed and RLE8
// frames (delta frames over the frame before), the frame rate, and damaged
// files refused or frames left as far as they are valid.
#include <gtest/gtest.h>

#include "platform/core/AviFile.h"
#include "tests/support/MediaFixtures.h"

using namespace testsupport;

namespace
{
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

std::vector<uint32_t> Picture(const AviClip& c)
{
    return std::vector<uint32_t>(c.Pixels(), c.Pixels() + c.Width() * c.Height());
}

// Opens from a buffer of exactly the file's size.
bool Open(AviClip& clip, const std::string& file)
{
    std::vector<uint8_t> exact(file.begin(), file.end());
    return clip.Open(exact.data(), exact.size());
}

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += (char)v;
    return s;
}
} // namespace

TEST(AviFile, UncompressedEightBitFramesBottomUp)
{
    AviParts a;
    a.palette = kPalette;
    // 4 x 2, rows padded to 4 bytes; the first stored row is the bottom one.
    a.frames = {Bytes({1, 1, 2, 2, 3, 3, 0, 0}), Bytes({0, 1, 2, 3, 3, 2, 1, 0})};
    a.rate = 8; // 8 frames a second
    AviClip clip;
    ASSERT_TRUE(Open(clip, MakeAvi(a)));
    EXPECT_EQ(clip.Width(), 4u);
    EXPECT_EQ(clip.Height(), 2u);
    EXPECT_EQ(clip.FrameCount(), 2u);
    EXPECT_EQ(clip.FrameMicroseconds(), 125000u);
    EXPECT_EQ(Picture(clip),
              (std::vector<uint32_t>{kBlue, kBlue, kBlack, kBlack, kRed, kRed, kGreen, kGreen}));
    ASSERT_TRUE(clip.Seek(1));
    EXPECT_EQ(Picture(clip),
              (std::vector<uint32_t>{kBlue, kGreen, kRed, kBlack, kBlack, kRed, kGreen, kBlue}));
    EXPECT_FALSE(clip.Seek(2));
    EXPECT_EQ(clip.CurrentFrame(), 1u);
}

TEST(AviFile, TrueColourFramesAndTopDownRows)
{
    struct Case
    {
        uint16_t bits;
        std::string pixel; // one pixel's bytes, as stored
        uint32_t colour;
    } cases[] = {
        {16, Bytes({0x1F, 0x7C}), 0xFFFF00FF}, // 555: red and blue full
        {24, Bytes({0x10, 0x20, 0x30}), 0xFF302010},
        {32, Bytes({0x10, 0x20, 0x30, 0x00}), 0xFF302010},
    };
    for (const Case& c : cases)
    {
        AviParts a;
        a.width = 1;
        a.height = -2; // top-down
        a.bits = c.bits;
        std::string row = c.pixel;
        row.resize(4, '\0');
        a.frames = {row + std::string(4, '\0')};
        AviClip clip;
        ASSERT_TRUE(Open(clip, MakeAvi(a))) << c.bits;
        EXPECT_EQ(Picture(clip), (std::vector<uint32_t>{c.colour, kBlack})) << c.bits;
    }
}

TEST(AviFile, Rle8RunsLiteralsDeltasAndDeltaFrames)
{
    AviParts a;
    a.compression = 1;
    a.palette = kPalette;
    a.width = 4;
    a.height = 3;
    // Key frame: bottom row 4 x red; middle row literal 2,3,1 then a run of
    // one blue; top row 2 x green, end of picture.
    std::string key = Bytes({4, 1, 0, 0, 0, 3, 2, 3, 1, 0, 1, 3, 0, 0, 2, 2, 0, 1});
    // Delta frame: move to (2, 1) and put one black, the rest stays.
    std::string delta = Bytes({0, 2, 2, 1, 1, 0, 0, 1});
    a.frames = {key, delta, ""}; // an empty chunk repeats the frame before
    AviClip clip;
    ASSERT_TRUE(Open(clip, MakeAvi(a)));
    std::vector<uint32_t> first = {kGreen, kGreen, kBlack, kBlack, // top
                                   kGreen, kBlue,  kRed,   kBlue,  // middle
                                   kRed,   kRed,   kRed,   kRed};  // bottom
    EXPECT_EQ(Picture(clip), first);
    ASSERT_TRUE(clip.Seek(1));
    std::vector<uint32_t> second = first;
    second[4 + 2] = kBlack;
    EXPECT_EQ(Picture(clip), second);
    ASSERT_TRUE(clip.Seek(2));
    EXPECT_EQ(Picture(clip), second);
    // Back to the start: decoded again from the key frame.
    ASSERT_TRUE(clip.Seek(0));
    EXPECT_EQ(Picture(clip), first);
}

TEST(AviFile, Rle8RunsOutsideThePictureAreDroppedAndShortDataRefused)
{
    AviParts a;
    a.compression = 1;
    a.palette = kPalette;
    a.width = 2;
    a.height = 1;
    a.frames = {
        Bytes({200, 1, 0, 2, 50, 50, 7, 2}), // a long run, then a move far off the picture
        Bytes({0, 5, 1, 2}),                 // a literal of 5 with only 2 bytes
        Bytes({0, 2, 1}),                    // a move without its offsets
    };
    AviClip clip;
    ASSERT_TRUE(Open(clip, MakeAvi(a)));
    EXPECT_EQ(Picture(clip), (std::vector<uint32_t>{kRed, kRed}));
    EXPECT_FALSE(clip.Seek(1));
    EXPECT_FALSE(clip.Seek(2));
    EXPECT_EQ(Picture(clip), (std::vector<uint32_t>{kRed, kRed}));
}

TEST(AviFile, FrameTimeFromStreamThenHeader)
{
    AviParts a;
    a.palette = kPalette;
    a.frames = {std::string(8, '\0')};
    struct Case
    {
        uint32_t scale, rate, header, expect;
    } cases[] = {
        {1, 15, 0, 66666},     {100, 1000, 0, 100000},
        {0, 0, 40000, 40000},  // no stream rate: the file header
        {0, 0, 0, 100000},     // neither: 10 a second
        {1, 100000, 0, 10000}, // held to 100 a second
    };
    for (const Case& c : cases)
    {
        a.scale = c.scale;
        a.rate = c.rate;
        a.usPerFrame = c.header;
        AviClip clip;
        ASSERT_TRUE(Open(clip, MakeAvi(a)));
        EXPECT_EQ(clip.FrameMicroseconds(), c.expect) << c.scale << "/" << c.rate;
    }
}

TEST(AviFile, RefusesFilesItCannotShow)
{
    AviParts base;
    base.palette = kPalette;
    base.frames = {std::string(8, '\0')};
    auto variant = [&](auto change)
    {
        AviParts a = base;
        change(a);
        return MakeAvi(a);
    };
    std::string good = MakeAvi(base);
    std::string noMovi = good.substr(0, good.rfind("LIST")); // the movie list is the last
    struct Case
    {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not AVI", good.substr(0, 8) + "WAVE" + good.substr(12)},
        {"no frames", variant([](AviParts& a) { a.frames.clear(); })},
        {"width 0", variant([](AviParts& a) { a.width = 0; })},
        {"too large", variant([](AviParts& a) { a.width = 5000; })},
        {"too many pixels", variant(
                                [](AviParts& a)
                                {
                                    a.width = 4096;
                                    a.height = 2048;
                                })},
        {"4 bits", variant([](AviParts& a) { a.bits = 4; })},
        {"RLE8 of 24 bits", variant(
                                [](AviParts& a)
                                {
                                    a.compression = 1;
                                    a.bits = 24;
                                })},
        {"RLE8 top-down", variant(
                              [](AviParts& a)
                              {
                                  a.compression = 1;
                                  a.height = -2;
                              })},
        {"JPEG", variant([](AviParts& a) { a.compression = 4; })},
        {"more than 256 colours", variant([](AviParts& a) { a.palette.resize(300); })},
        {"header cut", good.substr(0, 60)},
        {"no movie list", noMovi},
    };
    for (const Case& c : cases)
    {
        AviClip clip;
        EXPECT_FALSE(Open(clip, c.file)) << c.what;
        EXPECT_FALSE(clip.IsOpen()) << c.what;
        EXPECT_EQ(clip.FrameCount(), 0u) << c.what;
    }
}

TEST(AviFile, ShortFramesAndCutMovieLists)
{
    AviParts a;
    a.palette = kPalette;
    a.frames = {std::string(8, '\1'), std::string(5, '\2'), std::string(8, '\3')};
    std::string file = MakeAvi(a);
    AviClip clip;
    ASSERT_TRUE(Open(clip, file));
    EXPECT_EQ(clip.FrameCount(), 3u);
    // A frame shorter than its rows is not drawn: the one before stays.
    EXPECT_FALSE(clip.Seek(1));
    EXPECT_EQ(Picture(clip), std::vector<uint32_t>(8, kRed));
    EXPECT_TRUE(clip.Seek(2));
    EXPECT_EQ(Picture(clip), std::vector<uint32_t>(8, kBlue));

    // The file cut inside the last frame keeps the frames that are whole.
    AviClip cut;
    ASSERT_TRUE(Open(cut, file.substr(0, file.size() - 3)));
    EXPECT_EQ(cut.FrameCount(), 2u);
}

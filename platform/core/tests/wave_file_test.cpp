// The WAVE parser: the formats taken, the chunk walk, and damaged images
// refused (or cut to the bytes present) without reading past the data.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/WaveFile.h"
#include "tests/support/MediaFixtures.h"

using namespace testsupport;

namespace
{
// The image in a buffer of exactly its size, so a read past it is caught
// by the sanitizers.
WaveImage Parse(const std::string& bytes, bool* ok, WaveError* err = nullptr)
{
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    WaveImage img;
    *ok = ParseWave(exact.data(), exact.size(), &img, err);
    if (img.samples)
        img.samples = reinterpret_cast<const uint8_t*>(bytes.data()) + (img.samples - exact.data());
    return img;
}
} // namespace

TEST(WaveFile, TakesPcmFormats)
{
    struct Case
    {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        size_t sampleBytes;
        size_t frames;
    } cases[] = {
        {1, 8000, 8, 7, 7},    // 8-bit mono, odd data length (padded chunk)
        {2, 22050, 8, 10, 5},  // 8-bit stereo
        {1, 44100, 16, 9, 4},  // 16-bit mono: a half frame at the end is left out
        {2, 48000, 16, 16, 4}, // 16-bit stereo
    };
    for (const Case& c : cases)
    {
        std::string samples(c.sampleBytes, '\x40');
        std::string image =
            MakeWave(c.channels, c.rate, c.bits, samples) + RiffChunk("LIST", "trailing");
        bool ok = false;
        WaveImage img = Parse(image, &ok);
        ASSERT_TRUE(ok) << c.channels << "x" << c.bits;
        EXPECT_EQ(img.format.channels, c.channels);
        EXPECT_EQ(img.format.samplesPerSec, c.rate);
        EXPECT_EQ(img.format.bitsPerSample, c.bits);
        EXPECT_EQ(img.format.blockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(img.frames, c.frames);
        EXPECT_EQ(img.samples, reinterpret_cast<const uint8_t*>(image.data()) + 44);
    }
}

TEST(WaveFile, SkipsUnknownChunksAndTakesDataBeforeFormat)
{
    std::string body = RiffChunk("LIST", "INFOabc") + RiffChunk("data", std::string(6, '\1')) +
                       RiffChunk("fact", "1234") + WaveFmt(1, 1, 11025, 16);
    bool ok = false;
    WaveImage img = Parse(RiffFile("WAVE", body), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(img.frames, 3u);
    EXPECT_EQ(img.format.samplesPerSec, 11025u);
}

TEST(WaveFile, RefusesDamagedImages)
{
    std::string good = MakeWave(1, 8000, 8, "abcd");
    auto with = [&](size_t at, const std::string& bytes)
    {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto le32 = [](uint32_t v)
    {
        std::string s;
        PutLe32(s, v);
        return s;
    };
    struct Case
    {
        const char* what;
        std::string image;
        WaveError error;
    } cases[] = {
        {"empty", "", WaveError::TooShort},
        {"eleven bytes", good.substr(0, 11), WaveError::TooShort},
        {"not RIFF", with(0, "RIFX"), WaveError::NotWave},
        {"not WAVE", with(8, "AVI "), WaveError::NotWave},
        {"format past the end", with(16, le32(0xFFFFFFF0)), WaveError::BadChunk},
        {"format too short", RiffFile("WAVE", RiffChunk("fmt ", "12345678")), WaveError::BadChunk},
        {"compressed", RiffFile("WAVE", WaveFmt(2, 1, 8000, 4) + RiffChunk("data", "ab")),
         WaveError::NotPcm},
        {"three channels", RiffFile("WAVE", WaveFmt(1, 3, 8000, 8) + RiffChunk("data", "ab")),
         WaveError::BadFormat},
        {"24 bits", RiffFile("WAVE", WaveFmt(1, 1, 8000, 24) + RiffChunk("data", "abc")),
         WaveError::BadFormat},
        {"rate 0", RiffFile("WAVE", WaveFmt(1, 1, 0, 8) + RiffChunk("data", "ab")),
         WaveError::BadFormat},
        {"block size wrong", RiffFile("WAVE", WaveFmt(1, 2, 8000, 16, 2) + RiffChunk("data", "ab")),
         WaveError::BadFormat},
        {"no format", RiffFile("WAVE", RiffChunk("data", "ab")), WaveError::NoFormat},
        {"no data", RiffFile("WAVE", WaveFmt(1, 1, 8000, 8)), WaveError::NoData},
        // The RIFF length ends the image before the format chunk is whole.
        {"RIFF length short", with(4, le32(20)), WaveError::BadChunk},
    };
    for (const Case& c : cases)
    {
        bool ok = true;
        WaveError err = WaveError::None;
        WaveImage img = Parse(c.image, &ok, &err);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(err, c.error) << c.what;
        EXPECT_EQ(img.samples, nullptr) << c.what;
        EXPECT_EQ(img.frames, 0u) << c.what;
    }
}

TEST(WaveFile, DataCutShortKeepsTheWholeFramesPresent)
{
    // 16-bit stereo, the data chunk claims 400 bytes, 10 are there.
    std::string image = RiffFile("WAVE", WaveFmt(1, 2, 8000, 16)) + "data";
    PutLe32(image, 400);
    image += std::string(10, '\x11');
    std::string riffLength;
    PutLe32(riffLength, (uint32_t)(image.size() - 8 + 390)); // as the writer meant it
    image.replace(4, 4, riffLength);
    bool ok = false;
    WaveImage img = Parse(image, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(img.frames, 2u);

    // A RIFF length beyond the data is bounded by the data.
    std::string big = MakeWave(1, 8000, 8, "abcdef");
    big[4] = '\xFF';
    big[5] = '\xFF';
    img = Parse(big, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(img.frames, 6u);
}

TEST(WaveFile, ImageSizeFromTheHeader)
{
    std::string image = MakeWave(1, 8000, 8, "abc");
    EXPECT_EQ(WaveImageSize(image.data()), image.size());
    std::string other = image;
    other[8] = 'X';
    EXPECT_EQ(WaveImageSize(other.data()), 0u);
    EXPECT_EQ(WaveImageSize(nullptr), 0u);
}

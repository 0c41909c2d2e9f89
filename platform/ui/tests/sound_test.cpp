// PlaySound through a recording output: the frames of each format reach the
// output whole, SND_ASYNC returns while the sound plays (from its own copy),
// a new sound, SND_PURGE and a null sound stop the one playing, and without
// a device or with damaged data nothing plays and the call says FALSE.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/core/Sync.h"
#include "platform/ui/Sound.h"
#include "tests/support/MediaFixtures.h"

using testsupport::MakeWave;

namespace
{
class SoundTest : public ::testing::Test
{
protected:
    WaveRecorder rec;
    WaveOutDevice* old = nullptr;
    void SetUp() override { old = SoundSetOutput(&rec); }
    void TearDown() override
    {
        rec.Hold(false);
        SoundSetOutput(old);
    }
    // Bounded wait until the recorder's sound `i` has ended one way or the other.
    bool WaitEnded(size_t i)
    {
        for (int n = 0; n < 3000; n++)
        {
            auto s = rec.Sounds();
            if (s.size() > i && (s[i].drained || s[i].dropped))
                return true;
            Sleep(1);
        }
        return false;
    }
};

std::string Samples(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += (char)(i * 7 + 3);
    return s;
}
} // namespace

TEST_F(SoundTest, SyncPlayWritesEveryFrameOfEachFormat)
{
    struct Case
    {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        size_t bytes;
    } cases[] = {
        {1, 8000, 8, 2001}, {2, 11025, 8, 900}, {1, 22050, 16, 4000}, {2, 44100, 16, 10000}};
    size_t i = 0;
    for (const Case& c : cases)
    {
        std::string samples = Samples(c.bytes);
        std::string wave = MakeWave(c.channels, c.rate, c.bits, samples);
        ASSERT_TRUE(PlaySound(wave.data(), nullptr, SND_MEMORY | SND_SYNC | SND_NODEFAULT))
            << c.bits;
        auto sounds = rec.Sounds();
        ASSERT_EQ(sounds.size(), i + 1);
        const WaveRecorder::Sound& s = sounds[i++];
        EXPECT_TRUE(s.drained) << "a sync play returns when the sound ended";
        EXPECT_EQ(s.format.channels, c.channels);
        EXPECT_EQ(s.format.samplesPerSec, c.rate);
        EXPECT_EQ(s.format.bitsPerSample, c.bits);
        size_t whole = c.bytes / s.format.blockAlign * s.format.blockAlign;
        EXPECT_EQ(std::string(s.bytes.begin(), s.bytes.end()), samples.substr(0, whole));
    }
}

TEST_F(SoundTest, AsyncReturnsWhilePlayingFromItsOwnCopy)
{
    std::string samples = Samples(8000);
    std::string wave = MakeWave(1, 8000, 8, samples);
    rec.Hold(true);
    ASSERT_TRUE(PlaySoundImage(wave.data(), wave.size(), SND_MEMORY | SND_ASYNC | SND_NODEFAULT));
    ASSERT_TRUE(rec.WaitHeldWrite(3000)) << "the sound plays on the player's thread";
    EXPECT_FALSE(rec.Sounds()[0].drained);
    std::memset(wave.data(), 0, wave.size()); // the caller's memory may go at once
    rec.Hold(false);
    ASSERT_TRUE(WaitEnded(0));
    auto s = rec.Sounds()[0];
    EXPECT_TRUE(s.drained);
    EXPECT_FALSE(s.dropped);
    EXPECT_EQ(std::string(s.bytes.begin(), s.bytes.end()), samples);
}

TEST_F(SoundTest, PurgeNullAndANewSoundStopTheOnePlaying)
{
    std::string wave = MakeWave(1, 8000, 8, Samples(16000));
    rec.Hold(true);
    // Each way of stopping: a null sound, SND_PURGE, and a new sound.
    ASSERT_TRUE(PlaySound(wave.data(), nullptr, SND_MEMORY | SND_ASYNC));
    ASSERT_TRUE(rec.WaitHeldWrite(3000));
    EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    ASSERT_TRUE(PlaySound(wave.data(), nullptr, SND_MEMORY | SND_ASYNC));
    ASSERT_TRUE(rec.WaitHeldWrite(3000));
    EXPECT_TRUE(PlaySound(nullptr, nullptr, SND_PURGE));
    ASSERT_TRUE(PlaySound(wave.data(), nullptr, SND_MEMORY | SND_ASYNC));
    ASSERT_TRUE(rec.WaitHeldWrite(3000));
    std::string shortWave = MakeWave(1, 8000, 8, "abc");
    ASSERT_TRUE(PlaySound(shortWave.data(), nullptr, SND_MEMORY | SND_ASYNC)); // stops the third
    ASSERT_TRUE(rec.WaitHeldWrite(3000));
    rec.Hold(false);
    ASSERT_TRUE(WaitEnded(3));
    auto sounds = rec.Sounds();
    ASSERT_EQ(sounds.size(), 4u);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_TRUE(sounds[i].dropped) << i;
        EXPECT_FALSE(sounds[i].drained) << i;
        EXPECT_LT(sounds[i].bytes.size(), 16000u) << i;
    }
    EXPECT_TRUE(sounds[3].drained);
    EXPECT_EQ(std::string(sounds[3].bytes.begin(), sounds[3].bytes.end()), "abc");

    // A sync play on another thread is stopped by a purge from this one.
    rec.Hold(true);
    BOOL result = FALSE;
    std::thread player([&] { result = PlaySound(wave.data(), nullptr, SND_MEMORY | SND_SYNC); });
    ASSERT_TRUE(rec.WaitHeldWrite(3000));
    PlaySound(nullptr, nullptr, SND_PURGE);
    player.join();
    EXPECT_TRUE(result) << "it played until it was stopped";
    EXPECT_TRUE(rec.Sounds().back().dropped);
}

TEST_F(SoundTest, NoDeviceAndDamagedDataPlayNothing)
{
    std::string wave = MakeWave(2, 8000, 16, Samples(400));
    rec.SetDeviceCount(0);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_FALSE(PlaySound(wave.data(), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT));
    EXPECT_FALSE(PlaySound(wave.data(), nullptr, SND_MEMORY | SND_SYNC));
    EXPECT_TRUE(rec.Sounds().empty());

    rec.SetDeviceCount(2);
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    std::string adpcm = testsupport::RiffFile("WAVE", testsupport::WaveFmt(2, 1, 8000, 4) +
                                                          testsupport::RiffChunk("data", "abcd"));
    EXPECT_FALSE(PlaySound("not a sound at all", nullptr, SND_MEMORY));
    EXPECT_FALSE(PlaySound(adpcm.data(), nullptr, SND_MEMORY | SND_ASYNC));
    EXPECT_FALSE(PlaySoundImage(wave.data(), 30, SND_MEMORY)) << "cut inside the format chunk";
    EXPECT_FALSE(PlaySoundImage(nullptr, 100, SND_MEMORY | SND_ASYNC));
    // Names of files and system sounds are not played.
    EXPECT_FALSE(PlaySound("SystemAsterisk", nullptr, SND_ASYNC));
    EXPECT_TRUE(rec.Sounds().empty());

    // The image's own size bounds what is read, not the RIFF length.
    std::string longer = wave;
    longer[4] = '\xF0';
    ASSERT_TRUE(PlaySoundImage(longer.data(), 44 + 40, SND_MEMORY | SND_SYNC));
    EXPECT_EQ(rec.Sounds().back().bytes.size(), 40u);
}

// The machine's own output: in a machine without a sound card nothing
// plays and the call says so.
TEST(Sound, WithoutASoundCardNothingPlays)
{
    WaveOutDevice* old = SoundSetOutput(nullptr);
    if (waveOutGetNumDevs() != 0)
    {
        SoundSetOutput(old);
        GTEST_SKIP() << "this machine has a sound card";
    }
    std::string wave = MakeWave(1, 8000, 8, "abcdef");
    EXPECT_FALSE(PlaySound(wave.data(), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT));
    SoundSetOutput(old);
}

/*
 * Locates the PCM samples in a RIFF WAVE image without copying them, so the caller's data must
 * outlive the WaveImage that points into it. ParseWave walks the chunks once, collects the format
 * and the sample range in whichever order they come, and fills the result only when both were
 * found. WaveImageSize looks at the header alone, which lets a caller learn the stated length
 * before it has the rest.
 */
#include "platform/core/WaveFile.h"

#include <cstring>

namespace
{
uint16_t Le16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool Fail(WaveError* error, WaveError why)
{
    if (error)
        *error = why;
    return false;
}

constexpr uint16_t kFormatPcm = 1;
} // namespace

size_t WaveImageSize(const void* header)
{
    // No size is passed, so a header that is not null must have 12 readable bytes.
    const auto* p = static_cast<const uint8_t*>(header);
    if (!p || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return 0;
    return (size_t)Le32(p + 4) + 8;
}

bool ParseWave(const void* data, size_t size, WaveImage* out, WaveError* error)
{
    if (out)
        *out = WaveImage{};
    if (error)
        *error = WaveError::None;
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 12)
        return Fail(error, WaveError::TooShort);
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return Fail(error, WaveError::NotWave);
    // The image ends where the RIFF length says, unless the data ends first.
    uint64_t end = (uint64_t)Le32(p + 4) + 8;
    if (end > size)
        end = size;

    // Filled locally, so that out stays empty even when a failure follows an accepted format.
    WaveImage img;
    bool haveFormat = false;
    const uint8_t* samples = nullptr;
    uint64_t sampleBytes = 0;
    // Positions are 64-bit so that adding a 32-bit chunk length cannot wrap.
    uint64_t pos = 12;
    while (pos + 8 <= end)
    {
        const uint8_t* chunk = p + pos;
        uint64_t len = Le32(chunk + 4);
        uint64_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (len < 16 || body + len > end)
                return Fail(error, WaveError::BadChunk);
            const uint8_t* f = p + body;
            if (Le16(f) != kFormatPcm)
                return Fail(error, WaveError::NotPcm);
            img.format.channels = Le16(f + 2);
            img.format.samplesPerSec = Le32(f + 4);
            img.format.blockAlign = Le16(f + 12);
            img.format.bitsPerSample = Le16(f + 14);
            const WaveFormat& w = img.format;
            // Two channels of 16 bits need a blockAlign of 4. Passing this test also means
            // blockAlign is not zero when it divides below.
            if ((w.channels != 1 && w.channels != 2) ||
                (w.bitsPerSample != 8 && w.bitsPerSample != 16) || w.samplesPerSec < 1000 ||
                w.samplesPerSec > 192000 || w.blockAlign != w.channels * w.bitsPerSample / 8)
                return Fail(error, WaveError::BadFormat);
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0 && !samples)
        {
            // A data chunk cut short by the end of the image keeps what is there.
            samples = p + body;
            // With the body at 44, a stated length of 1000 and the end at 544, 500 bytes remain.
            sampleBytes = body + len > end ? end - body : len;
        }
        // Chunks are padded to an even length.
        pos = body + len + (len & 1);
    }
    if (!haveFormat)
        return Fail(error, WaveError::NoFormat);
    if (!samples)
        return Fail(error, WaveError::NoData);
    img.samples = samples;
    // The division drops a partial last frame: 1002 bytes at 4 a frame give 250. An empty data
    // chunk succeeds with 0 frames.
    img.frames = (size_t)(sampleBytes / img.format.blockAlign);
    if (out)
        *out = img;
    return true;
}

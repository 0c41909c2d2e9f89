// The RIFF WAVE image of a sound, as the sound player takes it from memory or
// a file: PCM with 8 or 16 bits a sample, one or two channels. Every chunk
// length is checked against the image before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Export.h"

struct WaveFormat
{
    uint16_t channels = 0;      // 1 or 2
    uint32_t samplesPerSec = 0; // frames a second
    uint16_t bitsPerSample = 0; // 8 (unsigned) or 16 (signed little-endian)
    uint16_t blockAlign = 0;    // bytes of one frame: channels * bits / 8
};

struct WaveImage
{
    WaveFormat format;
    const uint8_t* samples = nullptr; // inside the parsed data
    size_t frames = 0;                // whole frames in the data chunk
};

enum class WaveError
{
    None,
    TooShort,  // less than a RIFF header
    NotWave,   // not "RIFF" ... "WAVE"
    BadChunk,  // a chunk header or the format chunk runs past the image
    NoFormat,  // no "fmt " chunk
    NotPcm,    // compressed or unknown sample format
    BadFormat, // channels, rate, bits or block size out of range or inconsistent
    NoData,    // no "data" chunk
};

// Parses a WAVE image of `size` bytes. The image ends at the RIFF length or
// at `size`, whichever comes first; a data chunk cut short by the end keeps
// its whole frames. On failure `out` is left empty and `error` says why.
PLATFORM_API bool ParseWave(const void* data, size_t size, WaveImage* out,
                            WaveError* error = nullptr);

// The length of a RIFF image as its 12-byte header states it (8 + the RIFF
// length), or 0 when `header` does not start a RIFF WAVE image.
PLATFORM_API size_t WaveImageSize(const void* header);

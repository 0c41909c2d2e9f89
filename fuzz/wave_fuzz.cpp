// The WAVE parser over arbitrary bytes: it must never read past the data,
// and what it accepts must lie inside the data and hold whole frames.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so a read one byte past the end is caught.
    std::vector<uint8_t> exact(data, data + size);
    WaveImage img;
    if (!ParseWave(exact.data(), exact.size(), &img))
    {
        if (img.samples || img.frames)
            abort();
        return 0;
    }
    const WaveFormat& f = img.format;
    if ((f.channels != 1 && f.channels != 2) || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
        f.blockAlign != f.channels * f.bitsPerSample / 8)
        abort();
    const uint8_t* begin = exact.data();
    if (img.samples < begin || img.samples + img.frames * f.blockAlign > begin + exact.size())
        abort();
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < img.frames * f.blockAlign; i++)
        sum += img.samples[i];
    if (size >= 12)
        (void)WaveImageSize(exact.data());
    return 0;
}

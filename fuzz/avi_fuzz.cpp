// The AVI reader over arbitrary bytes: opening, then every frame forwards,
// then backwards (which decodes again from the first), must stay inside the
// data and the picture.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/AviFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<uint8_t> exact(data, data + size);
    AviClip clip;
    if (!clip.Open(exact.data(), exact.size()))
    {
        if (clip.IsOpen() || clip.FrameCount())
            abort();
        return 0;
    }
    if (!clip.Width() || !clip.Height() || clip.Width() > AviClip::kMaxSide ||
        clip.Height() > AviClip::kMaxSide)
        abort();
    const uint32_t n = clip.FrameCount() < 64 ? clip.FrameCount() : 64;
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        clip.Seek(i);
        sum += clip.Pixels()[clip.Width() * clip.Height() - 1];
    }
    if (n > 1)
        clip.Seek(0);
    if (clip.Seek(clip.FrameCount()))
        abort();
    return 0;
}

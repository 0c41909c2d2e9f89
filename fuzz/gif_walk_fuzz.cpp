// Walks arbitrary bytes as a GIF and builds every frame's single-image file,
// so that damaged headers, tables, extensions and sub-blocks reach every
// read; the input is copied to a buffer of its exact size so that a read
// past the end is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "controls/GifWalker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> buf(data, data + size);
    GifLayout layout = GifWalk(buf.data(), (UINT)buf.size());
    for (const GifFrameInfo& f : layout.frames)
    {
        if (f.offset + f.length > buf.size() || layout.headerSize > buf.size())
            __builtin_trap();
        std::vector<BYTE> one = GifFrameFile(buf.data(), layout, f);
        GifLayout again = GifWalk(one.data(), (UINT)one.size());
        if (!again.isGif || again.graphicBlocks != 1)
            __builtin_trap();
        (void)GifFrameMilliseconds(f.delay);
    }
    return 0;
}

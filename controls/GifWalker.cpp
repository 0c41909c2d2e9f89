#include "controls/GifWalker.h"

#include <cstdint>
#include <cstring>

namespace
{
// The end of the data sub-blocks starting at `pos` (past the zero size
// byte), or 0 when they run beyond `length`.
UINT SkipSubBlocks(const BYTE* data, UINT length, UINT pos)
{
    while (pos < length)
    {
        UINT size = data[pos];
        if (size == 0)
            return pos + 1;
        pos += 1 + size;
    }
    return 0;
}

UINT Word(const BYTE* p)
{
    return (UINT)p[0] | ((UINT)p[1] << 8);
}

UINT TableBytes(BYTE packed)
{
    return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0u;
}

// The end of one unit (a control extension with what follows through the
// next image or plain-text extension, or an image alone), or 0.
UINT SkipUnit(const BYTE* data, UINT length, UINT pos, GifFrameInfo* frame)
{
    UINT start = pos;
    bool control = false;
    while (true)
    {
        GifBlockKind kind = GifBlockAt(data, length, pos);
        if (kind == kGifUnknown || kind == kGifTrailer)
            return 0;
        if (!control && kind != kGifControl && kind != kGifImage && kind != kGifPlainText)
            return 0;
        UINT end = GifSkipBlock(data, length, pos);
        if (!end)
            return 0;
        if (kind == kGifControl && !control)
        {
            control = true;
            if (frame)
            {
                // 0x21 0xF9 size packed delay(2) transparent 0: inside `end`.
                frame->disposal = (data[pos + 3] >> 2) & 7;
                frame->delay = Word(data + pos + 4);
            }
        }
        if (kind == kGifImage && frame)
        {
            frame->left = (int)Word(data + pos + 1);
            frame->top = (int)Word(data + pos + 3);
            frame->width = (int)Word(data + pos + 5);
            frame->height = (int)Word(data + pos + 7);
        }
        pos = end;
        if (kind == kGifImage || kind == kGifPlainText)
        {
            if (frame)
            {
                frame->offset = start;
                frame->length = end - start;
            }
            return end;
        }
    }
}
} // namespace

GifBlockKind GifBlockAt(const BYTE* data, UINT length, UINT pos)
{
    if (!data || pos >= length)
        return kGifUnknown;
    switch (data[pos])
    {
    case 0x2C:
        return kGifImage;
    case 0x3B:
        return kGifTrailer;
    case 0x21:
        if (pos + 1 >= length)
            return kGifUnknown;
        switch (data[pos + 1])
        {
        case 0x01:
            return kGifPlainText;
        case 0xF9:
            return kGifControl;
        case 0xFE:
            return kGifComment;
        case 0xFF:
            return kGifApplication;
        default:
            return kGifUnknown;
        }
    default:
        return kGifUnknown;
    }
}

UINT GifSkipBlock(const BYTE* data, UINT length, UINT pos)
{
    // Fixed parts first, each checked to lie inside the data before the
    // sub-blocks behind it are read.
    UINT fixed;
    switch (GifBlockAt(data, length, pos))
    {
    case kGifApplication:
        fixed = 14;
        break;
    case kGifComment:
        fixed = 2;
        break;
    case kGifControl:
        return (uint64_t)pos + 8 <= length ? pos + 8 : 0;
    case kGifPlainText:
        fixed = 15;
        break;
    case kGifTrailer:
        return pos + 1;
    case kGifImage:
    {
        if ((uint64_t)pos + 10 > length)
            return 0;
        uint64_t p = (uint64_t)pos + 10 + TableBytes(data[pos + 9]) +
                     1; // descriptor, local table, code size
        if (p > length)
            return 0;
        return SkipSubBlocks(data, length, (UINT)p);
    }
    default:
        return 0;
    }
    if ((uint64_t)pos + fixed > length)
        return 0;
    return SkipSubBlocks(data, length, pos + fixed);
}

GifLayout GifWalk(const BYTE* data, UINT length)
{
    GifLayout layout;
    if (!data || length <= 6 || (std::memcmp(data, "GIF89a", 6) && std::memcmp(data, "GIF87a", 6)))
        return layout;
    // The logical screen descriptor and the global table must be inside the
    // data before anything after them is looked at.
    if (length < 13)
        return layout;
    layout.tableSize = TableBytes(data[10]);
    layout.headerSize = 13 + layout.tableSize;
    if (layout.headerSize > length)
        return layout;
    layout.isGif = true;
    UINT pos = layout.headerSize;
    while (true)
    {
        GifBlockKind kind = GifBlockAt(data, length, pos);
        if (kind == kGifApplication || kind == kGifComment)
        {
            UINT end = GifSkipBlock(data, length, pos);
            if (!end)
                break;
            pos = end;
            continue;
        }
        if (kind != kGifControl && kind != kGifImage && kind != kGifPlainText)
            break; // unrecognised, or the trailer
        GifFrameInfo frame;
        UINT end = SkipUnit(data, length, pos, &frame);
        if (!end)
            break;
        layout.graphicBlocks++;
        layout.frames.push_back(frame);
        pos = end;
    }
    return layout;
}

std::vector<BYTE> GifFrameFile(const BYTE* data, const GifLayout& layout, const GifFrameInfo& frame)
{
    std::vector<BYTE> file;
    file.reserve(layout.headerSize + frame.length + 1);
    file.insert(file.end(), data, data + layout.headerSize);
    file.insert(file.end(), data + frame.offset, data + frame.offset + frame.length);
    file.push_back(0x3B);
    return file;
}

int GifFrameMilliseconds(DWORD delay)
{
    // A frame without a control extension carries no delay at all: it is
    // told apart before the delay rules read its marker as a long delay.
    if (delay == 0xFFFFFFFF)
        return 50;
    if (delay >= 5)
        return (int)delay * 10;
    return 100;
}

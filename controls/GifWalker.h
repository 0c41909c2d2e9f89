// The block walk of GIF87a/GIF89a data for the picture control: whether the
// data is a GIF, its header and global colour table, and the byte ranges of
// its frames (graphic control extension through image), so that each frame
// can be loaded as a single-image GIF. GIF data comes from outside: every
// read is bounded by the data's length.
#pragma once

#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

struct GifFrameInfo
{
    UINT offset = 0; // first byte of the frame's control extension, or of its image
    UINT length = 0; // bytes through the end of its image
    int width = 0;   // from the image descriptor
    int height = 0;
    int left = 0;
    int top = 0;
    DWORD delay = 0xFFFFFFFF; // hundredths of a second; 0xFFFFFFFF: no control extension
    int disposal = 0;         // bits 2-4 of the control extension's packed byte
};

struct GifLayout
{
    bool isGif = false;    // signature, header and global colour table all inside the data
    UINT headerSize = 0;   // 13 + global colour table
    UINT tableSize = 0;    // global colour table bytes
    int graphicBlocks = 0; // counted units: control extension with its image, or an image alone
    std::vector<GifFrameInfo> frames; // the units that could be taken whole, in file order
};

enum GifBlockKind
{
    kGifUnknown,
    kGifPlainText,
    kGifControl,
    kGifComment,
    kGifApplication,
    kGifImage,
    kGifTrailer
};

// The kind of block at `pos`; unknown when it cannot be told inside the data.
AFX_EXT_API GifBlockKind GifBlockAt(const BYTE* data, UINT length, UINT pos);
// The end of the block at `pos` (one past its last byte), or 0 when it is
// unrecognised or would end beyond `length`.
AFX_EXT_API UINT GifSkipBlock(const BYTE* data, UINT length, UINT pos);
// Walks the whole data; never reads past `length`.
AFX_EXT_API GifLayout GifWalk(const BYTE* data, UINT length);
// The single-image GIF of one frame: the header and global table, the
// frame's bytes, the trailer.
AFX_EXT_API std::vector<BYTE> GifFrameFile(const BYTE* data, const GifLayout& layout,
                                           const GifFrameInfo& frame);
// Milliseconds a frame is shown: one 50 ms tick without a control
// extension, else 10 x delay from 5 on, else 100.
AFX_EXT_API int GifFrameMilliseconds(DWORD delay);

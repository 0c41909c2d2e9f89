// A silent AVI clip as the animation control plays it: the RIFF "AVI " file
// with one video stream of uncompressed (8, 16, 24 or 32 bits a pixel) or
// RLE8 frames, decoded one after the other into a 32-bit picture. Every chunk
// and every run is checked against the data before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Export.h"

class PLATFORM_API AviClip
{
public:
    // Largest picture taken (pixels a side, and pixels in all).
    static constexpr uint32_t kMaxSide = 4096;
    static constexpr uint32_t kMaxPixels = 4u << 20;

    // Reads the clip from a copy of `data`; false when it is no AVI file, has
    // no video stream of a kind above, or no frame. The clip is closed first.
    bool Open(const void* data, size_t size);
    void Close();
    bool IsOpen() const { return !m_frames.empty(); }

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t FrameCount() const { return (uint32_t)m_frames.size(); }
    // Time one frame is shown, from the stream's rate (else the file header).
    uint32_t FrameMicroseconds() const { return m_usPerFrame; }

    // Makes `frame` the picture. RLE frames draw over the frame before them,
    // so a step back decodes again from the first frame. False when the
    // frame is out of range or its data is damaged (the picture then keeps
    // what the frame's valid part drew).
    bool Seek(uint32_t frame);
    uint32_t CurrentFrame() const { return m_current < 0 ? 0 : (uint32_t)m_current; }
    // Width x Height pixels, top row first, 0xFFRRGGBB.
    const uint32_t* Pixels() const { return m_pixels.data(); }

private:
    struct Chunk
    {
        size_t offset;
        size_t size;
    };
    bool ParseHeaderList(size_t pos, size_t end);
    bool ParseStreamList(size_t pos, size_t end);
    void CollectFrames(size_t pos, size_t end, int depth);
    bool DecodeFrame(const Chunk& c);
    bool DecodeRle8(const uint8_t* p, size_t n);
    bool DecodeRgb(const uint8_t* p, size_t n);
    void ShowIndices();

    std::vector<uint8_t> m_data;
    std::vector<Chunk> m_frames;
    uint32_t m_width = 0, m_height = 0;
    bool m_bottomUp = true;
    uint16_t m_bitCount = 0;
    uint32_t m_compression = 0;
    uint32_t m_usPerFrame = 0;
    uint32_t m_headerUs = 0;
    uint32_t m_palette[256]{};
    int m_videoStream = -1;
    int m_streamCount = 0;
    std::vector<uint8_t> m_indices; // 8-bit frames: the palette index of each pixel
    std::vector<uint32_t> m_pixels;
    int64_t m_current = -1;
};

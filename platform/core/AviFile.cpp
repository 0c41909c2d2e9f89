/*
 * Turns an AVI file held in memory into 32-bit pictures, one frame at a time. Open copies the
 * bytes, walks the header list for size, format, palette and timing, and lists the frame chunks as
 * offsets into that copy. Seek then decodes forward from m_current to the frame asked for: 8-bit
 * frames land in m_indices and pass through m_palette at the end, while deeper ones write m_pixels
 * directly. Headers come before frame collection, because chunk ids carry the stream number, and
 * before decoding, which relies on the size and bit depth checked there.
 */
#include "platform/core/AviFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
uint16_t Le16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
// Joining single bytes works at odd addresses and on hosts of either byte order. Each byte is
// widened before its shift, since 0x80 << 24 would overflow an int.
uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
bool Is(const uint8_t* p, const char* fourcc)
{
    return std::memcmp(p, fourcc, 4) == 0;
}

constexpr uint32_t kRgb = 0;  // BI_RGB
constexpr uint32_t kRle8 = 1; // BI_RLE8
constexpr uint32_t kBlack = 0xFF000000u;

// Walks the chunks of [pos, end): calls f(id, body, len, fits) for each whole
// chunk header; `fits` tells whether the body lies inside the range. Stops
// at the first chunk that does not fit or when f answers false.
template <class F> void Walk(const uint8_t* base, size_t pos, size_t end, F f)
{
    while (pos + 8 <= end)
    {
        const uint8_t* id = base + pos;
        uint64_t len = Le32(id + 4);
        uint64_t body = pos + 8;
        // The sum is 64-bit, so a length near 4 GB cannot wrap round and seem to fit.
        bool fits = body + len <= end;
        if (!f(id, (size_t)body, (size_t)(fits ? len : end - body), fits) || !fits)
            return;
        // Chunks are padded to an even size, and the pad byte is not counted in len: a 5-byte body
        // at offset 8 ends at 13, and the next chunk starts at 14.
        pos = (size_t)(body + len + (len & 1));
    }
}
} // namespace

void AviClip::Close()
{
    m_data.clear();
    m_frames.clear();
    m_indices.clear();
    m_pixels.clear();
    m_width = m_height = 0;
    m_bottomUp = true;
    m_bitCount = 0;
    m_compression = 0;
    m_usPerFrame = m_headerUs = 0;
    std::fill(std::begin(m_palette), std::end(m_palette), kBlack);
    m_videoStream = -1;
    m_streamCount = 0;
    m_current = -1;
}

bool AviClip::Open(const void* data, size_t size)
{
    Close();
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 12 || !Is(p, "RIFF") || !Is(p + 8, "AVI "))
        return false;
    // The RIFF size leaves out its own 8-byte header. With 1000 bytes given, a field of 500 ends
    // the walk at 508, and a field larger than the data is cut to 1000.
    size_t end = std::min<uint64_t>(size, (uint64_t)Le32(p + 4) + 8);
    m_data.assign(p, p + end);
    const uint8_t* base = m_data.data();

    bool header = false;
    size_t moviPos = 0, moviEnd = 0;
    Walk(base, 12, end,
         [&](const uint8_t* id, size_t body, size_t len, bool fits)
         {
             if (!Is(id, "LIST") || len < 4)
                 return true;
             if (Is(base + body, "hdrl") && !header)
             {
                 header = fits && ParseHeaderList(body + 4, body + len);
                 // A broken header list answers false and so ends the walk at once.
                 return header;
             }
             if (Is(base + body, "movi") && !moviEnd)
             {
                 // A movie list cut short keeps the frames that are whole.
                 moviPos = body + 4;
                 moviEnd = body + len;
             }
             return true;
         });
    if (!header || m_videoStream < 0 || !moviEnd)
    {
        Close();
        return false;
    }
    // The walk only noted where the movie list lies. Collecting starts here, once m_videoStream is
    // known, so the order of the two lists in the file does not matter.
    CollectFrames(moviPos, moviEnd, 0);
    if (m_frames.empty())
    {
        Close();
        return false;
    }
    // The stream's own rate wins, then the file header's, then 100000 (ten frames a second). The
    // clamp keeps a frame between 10 ms and 10 s.
    if (!m_usPerFrame)
        m_usPerFrame = m_headerUs ? m_headerUs : 100000;
    m_usPerFrame = std::clamp<uint32_t>(m_usPerFrame, 10000, 10000000);
    m_pixels.assign((size_t)m_width * m_height, kBlack);
    if (m_bitCount == 8)
        m_indices.assign((size_t)m_width * m_height, 0);
    Seek(0);
    return true;
}

bool AviClip::ParseHeaderList(size_t pos, size_t end)
{
    const uint8_t* base = m_data.data();
    bool ok = true;
    Walk(base, pos, end,
         [&](const uint8_t* id, size_t body, size_t len, bool fits)
         {
             if (Is(id, "avih") && fits && len >= 40)
                 m_headerUs = Le32(base + body);
             else if (Is(id, "LIST") && len >= 4 && Is(base + body, "strl"))
             {
                 if (!fits || !ParseStreamList(body + 4, body + len))
                     ok = false;
                 // Counted after the parse, so that ParseStreamList still sees this stream's own
                 // zero-based number. Streams of other kinds count too, since frame ids number
                 // them all.
                 m_streamCount++;
             }
             return ok;
         });
    return ok;
}

bool AviClip::ParseStreamList(size_t pos, size_t end)
{
    const uint8_t* base = m_data.data();
    const uint8_t* strh = nullptr;
    const uint8_t* strf = nullptr;
    size_t strhLen = 0, strfLen = 0;
    Walk(base, pos, end,
         [&](const uint8_t* id, size_t body, size_t len, bool fits)
         {
             if (!fits)
                 return false;
             if (Is(id, "strh") && !strh)
                 strh = base + body, strhLen = len;
             else if (Is(id, "strf") && !strf)
                 strf = base + body, strfLen = len;
             return true;
         });
    // Only the first video stream is shown; other streams are passed over.
    if (m_videoStream >= 0 || !strh || strhLen < 36 || !Is(strh, "vids"))
        return true;
    if (!strf || strfLen < 40)
        return false;
    uint32_t headerSize = Le32(strf);
    // The sides are signed 32-bit values held in 64 bits, so negating the lowest height and
    // multiplying the two cannot overflow.
    int64_t width = (int32_t)Le32(strf + 4);
    int64_t height = (int32_t)Le32(strf + 8);
    uint16_t bits = Le16(strf + 14);
    uint32_t compression = Le32(strf + 16);
    uint32_t used = Le32(strf + 32);
    if (headerSize < 40 || headerSize > strfLen)
        return false;
    // A positive height means that the bottom row is stored first, a negative one that the top row
    // is.
    bool bottomUp = height > 0;
    height = height < 0 ? -height : height;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        width * height > kMaxPixels)
        return false;
    // RLE8 is taken only bottom-up, because DecodeRle8 counts its rows from the bottom.
    bool known = (compression == kRgb && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                 (compression == kRle8 && bits == 8 && bottomUp);
    if (!known)
        return false;
    if (bits == 8)
    {
        // A count of 0 stands for the full 256 colours. More would overrun m_palette; with fewer,
        // the remaining entries stay black from Close.
        uint64_t colors = used ? used : 256;
        if (colors > 256 || headerSize + colors * 4 > strfLen)
            return false;
        for (uint32_t i = 0; i < colors; i++)
        {
            const uint8_t* q = strf + headerSize + i * 4;
            // Palette entries are stored blue, green, red, so the bytes 10 20 30 (hex) become
            // 0xFF302010.
            m_palette[i] = kBlack | ((uint32_t)q[2] << 16) | ((uint32_t)q[1] << 8) | q[0];
        }
    }
    m_width = (uint32_t)width;
    m_height = (uint32_t)height;
    m_bottomUp = bottomUp;
    m_bitCount = bits;
    m_compression = compression;
    uint32_t scale = Le32(strh + 20), rate = Le32(strh + 24);
    // A frame lasts scale / rate seconds: scale 1 and rate 25 give 40000 microseconds. A zero in
    // either leaves the choice to Open.
    if (scale && rate)
        m_usPerFrame = (uint32_t)std::min<uint64_t>((uint64_t)scale * 1000000 / rate, 0xFFFFFFFFu);
    m_videoStream = m_streamCount;
    return true;
}

void AviClip::CollectFrames(size_t pos, size_t end, int depth)
{
    const uint8_t* base = m_data.data();
    char prefix[8];
    // Stream 0 gives "00", so its frames are the chunks "00db" and "00dc".
    std::snprintf(prefix, sizeof prefix, "%02d", m_videoStream % 100);
    Walk(base, pos, end,
         [&](const uint8_t* id, size_t body, size_t len, bool fits)
         {
             if (!fits)
                 return false;
             // "rec " groups are entered one level deep; depth stops a group inside a group from
             // recursing further.
             if (Is(id, "LIST") && depth == 0 && len >= 4 && Is(base + body, "rec "))
                 CollectFrames(body + 4, body + len, 1);
             else if (id[0] == prefix[0] && id[1] == prefix[1] &&
                      ((id[2] == 'd' && id[3] == 'b') || (id[2] == 'd' && id[3] == 'c')))
                 m_frames.push_back(Chunk{body, len});
             return true;
         });
}

bool AviClip::Seek(uint32_t frame)
{
    if (frame >= m_frames.size())
        return false;
    if (m_current >= 0 && frame == (uint64_t)m_current)
        return true;
    // A step back starts from a blank picture, as frame 0 may leave pixels undrawn. From frame 5,
    // Seek(7) decodes 6 and 7, while Seek(3) clears and decodes 0 to 3.
    if (m_current < 0 || frame < (uint64_t)m_current)
    {
        std::fill(m_indices.begin(), m_indices.end(), 0);
        std::fill(m_pixels.begin(), m_pixels.end(), kBlack);
        m_current = -1;
    }
    bool ok = true;
    for (uint32_t i = (uint32_t)(m_current + 1); i <= frame; i++)
        ok = DecodeFrame(m_frames[i]);
    m_current = frame;
    // Done once after the loop; the frames passed on the way need only their indices.
    if (m_bitCount == 8)
        ShowIndices();
    return ok;
}

bool AviClip::DecodeFrame(const Chunk& c)
{
    // An empty chunk repeats the frame before it.
    if (c.size == 0)
        return true;
    const uint8_t* p = m_data.data() + c.offset;
    return m_compression == kRle8 ? DecodeRle8(p, c.size) : DecodeRgb(p, c.size);
}

bool AviClip::DecodeRgb(const uint8_t* p, size_t n)
{
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes. A
    // chunk too short for all rows is refused before a pixel changes.
    uint64_t stride = ((uint64_t)m_width * m_bitCount + 31) / 32 * 4;
    if (stride * m_height > n)
        return false;
    for (uint32_t r = 0; r < m_height; r++)
    {
        const uint8_t* src = p + r * stride;
        uint32_t y = m_bottomUp ? m_height - 1 - r : r;
        size_t row = (size_t)y * m_width;
        for (uint32_t x = 0; x < m_width; x++)
        {
            switch (m_bitCount)
            {
            case 8:
                m_indices[row + x] = src[x];
                break;
            case 16:
            {
                uint16_t v = Le16(src + 2 * x);
                // Five bits a colour, red highest. Copying the top bits into the low ones spreads
                // 0..31 over 0..255: 31 becomes 255 and 16 becomes 132.
                uint32_t r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                m_pixels[row + x] = kBlack | (((r5 << 3) | (r5 >> 2)) << 16) |
                                    (((g5 << 3) | (g5 >> 2)) << 8) | ((b5 << 3) | (b5 >> 2));
                break;
            }
            default:
            {
                const uint8_t* q = src + x * (m_bitCount / 8);
                m_pixels[row + x] = kBlack | ((uint32_t)q[2] << 16) | ((uint32_t)q[1] << 8) | q[0];
                break;
            }
            }
        }
    }
    return true;
}

bool AviClip::DecodeRle8(const uint8_t* p, size_t n)
{
    // Rows count from the bottom; pixels a run puts outside the picture are
    // dropped. Pixels the frame skips keep the frame before.
    uint64_t x = 0, y = 0;
    auto put = [&](uint8_t v)
    {
        // x advances even when the pixel is dropped, so later pixels keep their place until the
        // line ends.
        if (x < m_width && y < m_height)
            m_indices[(size_t)(m_height - 1 - y) * m_width + x] = v;
        x++;
    };
    size_t i = 0;
    while (i + 2 <= n && y < m_height)
    {
        uint8_t count = p[i], value = p[i + 1];
        i += 2;
        // A non-zero count is a run: the bytes 04 07 draw four pixels of index 7. A zero count
        // makes the second byte a command.
        if (count)
        {
            for (int k = 0; k < count; k++)
                put(value);
            continue;
        }
        switch (value)
        {
        case 0: // end of line
            x = 0;
            y++;
            break;
        case 1: // end of picture
            return true;
        case 2: // move right and up
            if (i + 2 > n)
                return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
            break;
        default: // that many literal pixels, padded to a whole word
            if (i + value > n)
                return false;
            for (int k = 0; k < value; k++)
                put(p[i + k]);
            // The bytes 00 03 are followed by three literals and one pad byte, so i moves on by 4.
            i += value + (value & 1);
            break;
        }
    }
    return true;
}

void AviClip::ShowIndices()
{
    // Open gives m_indices and m_pixels the same size, and the palette has 256 entries, so no byte
    // value can index outside it.
    for (size_t i = 0; i < m_indices.size(); i++)
        m_pixels[i] = m_palette[m_indices[i]];
}

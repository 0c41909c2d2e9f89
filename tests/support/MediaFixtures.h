// Builders of small RIFF images for tests: WAVE sounds and AVI clips, made
// byte by byte so a test can also damage any length it wants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
inline void PutLe16(std::string& s, uint32_t v)
{
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}
inline void PutLe32(std::string& s, uint32_t v)
{
    PutLe16(s, v & 0xFFFF);
    PutLe16(s, v >> 16);
}

// One chunk: id, length, body, pad byte when the length is odd.
inline std::string RiffChunk(const char* id, const std::string& body)
{
    std::string s(id, 4);
    PutLe32(s, (uint32_t)body.size());
    s += body;
    if (body.size() & 1)
        s += '\0';
    return s;
}
inline std::string RiffList(const char* type, const std::string& body)
{
    return RiffChunk("LIST", std::string(type, 4) + body);
}
inline std::string RiffFile(const char* form, const std::string& body)
{
    return RiffChunk("RIFF", std::string(form, 4) + body);
}

inline std::string WaveFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                           int blockAlign = -1)
{
    std::string f;
    uint16_t block = blockAlign < 0 ? (uint16_t)(channels * bits / 8) : (uint16_t)blockAlign;
    PutLe16(f, tag);
    PutLe16(f, channels);
    PutLe32(f, rate);
    PutLe32(f, rate * block);
    PutLe16(f, block);
    PutLe16(f, bits);
    return RiffChunk("fmt ", f);
}

// A PCM WAVE image of the given sample bytes.
inline std::string MakeWave(uint16_t channels, uint32_t rate, uint16_t bits,
                            const std::string& samples)
{
    return RiffFile("WAVE", WaveFmt(1, channels, rate, bits) + RiffChunk("data", samples));
}

// An AVI clip with one video stream. `frames` are the chunk bodies as they
// are stored ("00dc" chunks); `palette` holds 0x00RRGGBB entries for 8 bits.
struct AviParts
{
    int32_t width = 4;
    int32_t height = 2; // positive: bottom-up rows
    uint16_t bits = 8;
    uint32_t compression = 0; // 0 BI_RGB, 1 BI_RLE8
    std::vector<uint32_t> palette;
    uint32_t scale = 1, rate = 10; // frames a second = rate / scale
    uint32_t usPerFrame = 0;       // the file header's rate
    std::vector<std::string> frames;
};

inline std::string MakeAvi(const AviParts& a)
{
    std::string avih;
    PutLe32(avih, a.usPerFrame);
    for (int i = 0; i < 3; i++)
        PutLe32(avih, 0);
    PutLe32(avih, (uint32_t)a.frames.size());
    PutLe32(avih, 0);
    PutLe32(avih, 1);
    PutLe32(avih, 0);
    PutLe32(avih, (uint32_t)a.width);
    PutLe32(avih, (uint32_t)a.height);
    for (int i = 0; i < 4; i++)
        PutLe32(avih, 0);

    std::string strh = "vids";
    strh += a.compression == 1 ? "mrle" : "DIB ";
    PutLe32(strh, 0); // flags
    PutLe32(strh, 0); // priority, language
    PutLe32(strh, 0); // initial frames
    PutLe32(strh, a.scale);
    PutLe32(strh, a.rate);
    PutLe32(strh, 0); // start
    PutLe32(strh, (uint32_t)a.frames.size());
    PutLe32(strh, 0);
    PutLe32(strh, 0);
    PutLe32(strh, 0);
    for (int i = 0; i < 4; i++)
        PutLe16(strh, 0);

    std::string strf;
    PutLe32(strf, 40);
    PutLe32(strf, (uint32_t)a.width);
    PutLe32(strf, (uint32_t)a.height);
    PutLe16(strf, 1);
    PutLe16(strf, a.bits);
    PutLe32(strf, a.compression);
    PutLe32(strf, 0);
    PutLe32(strf, 0);
    PutLe32(strf, 0);
    PutLe32(strf, (uint32_t)a.palette.size());
    PutLe32(strf, 0);
    for (uint32_t c : a.palette)
        PutLe32(strf, c);

    std::string movi;
    for (const std::string& f : a.frames)
        movi += RiffChunk("00dc", f);
    std::string hdrl = RiffChunk("avih", avih) +
                       RiffList("strl", RiffChunk("strh", strh) + RiffChunk("strf", strf));
    return RiffFile("AVI ", RiffList("hdrl", hdrl) + RiffList("movi", movi));
}

// A GIF89a of one image with a 4-colour global table (0x00RRGGBB entries)
// and `indices` (w x h, rows from the top); transparent: that index is
// transparent (-1: none). The image data is stored uncompressed: a clear
// code before every pixel keeps the codes 3 bits wide.
inline std::string MakeGif(int w, int h, const uint32_t (&palette)[4],
                           const std::vector<uint8_t>& indices, int transparent = -1)
{
    std::string s = "GIF89a";
    PutLe16(s, (uint32_t)w);
    PutLe16(s, (uint32_t)h);
    s += (char)0x81; // global table of 2^(1+1) colours
    s += '\0';
    s += '\0';
    for (uint32_t c : palette)
    {
        s += (char)((c >> 16) & 0xFF);
        s += (char)((c >> 8) & 0xFF);
        s += (char)(c & 0xFF);
    }
    if (transparent >= 0)
    {
        s += "\x21\xF9\x04";
        s += (char)0x01;
        PutLe16(s, 0);
        s += (char)transparent;
        s += '\0';
    }
    s += (char)0x2C;
    PutLe16(s, 0);
    PutLe16(s, 0);
    PutLe16(s, (uint32_t)w);
    PutLe16(s, (uint32_t)h);
    s += '\0';
    s += (char)2; // minimum code size: clear = 4, end = 5
    std::string codes;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t code)
    {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8)
        {
            codes += (char)(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    for (uint8_t i : indices)
    {
        put(4);
        put(i & 3);
    }
    put(5);
    if (bits)
        codes += (char)(acc & 0xFF);
    for (size_t at = 0; at < codes.size(); at += 255)
    {
        std::string part = codes.substr(at, 255);
        s += (char)part.size();
        s += part;
    }
    s += '\0';
    s += ';';
    return s;
}
} // namespace testsupport

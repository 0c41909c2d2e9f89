// The version block that every module of the project embeds: the values of
// its resource script's VERSIONINFO in the ELF section ".brindle_version",
// where GetFileVersionInfo finds them without loading the module. Written by
// the resource compiler (VersionBlockBuilder), read by VerQueryValue.
//
// Layout, little-endian, every count and length checked on reading:
//   "BVER", u32 block length, VS_FIXEDFILEINFO (52 bytes),
//   u32 n, n translations (u32: low word language, high word code page),
//   u32 tables, per table: u16 name length, name, 0,
//                          u32 entries, per entry: u16 key length, key, 0,
//                                                  u16 value length, value, 0.
// Texts are GBK. The translations start at offset 64, so a block copied to
// an aligned buffer gives them aligned.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/WinTypes.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

namespace versionblock
{
constexpr char kSection[] = ".brindle_version";
constexpr uint32_t kMagic = 0x52455642u; // "BVER"
constexpr size_t kFixedOffset = 8;
constexpr size_t kTranslationOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO) + 4;
// A block larger than this is not a version block.
constexpr size_t kMaxBlock = 64 * 1024;

struct Table
{
    std::string name; // "080404b0": language and code page in hexadecimal
    std::vector<std::pair<std::string, std::string>> entries;
};

inline void PutU16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}
inline void PutText(std::vector<uint8_t>& b, const std::string& s)
{
    PutU16(b, (uint32_t)s.size());
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// The block; empty when a text is longer than 65535 bytes or the whole
// exceeds kMaxBlock.
inline std::vector<uint8_t> Build(const VS_FIXEDFILEINFO& fixed,
                                  const std::vector<uint32_t>& translations,
                                  const std::vector<Table>& tables)
{
    std::vector<uint8_t> b;
    PutU32(b, kMagic);
    PutU32(b, 0);
    const DWORD* f = &fixed.dwSignature;
    for (size_t i = 0; i < sizeof fixed / 4; ++i)
        PutU32(b, f[i]);
    PutU32(b, (uint32_t)translations.size());
    for (uint32_t t : translations)
        PutU32(b, t);
    PutU32(b, (uint32_t)tables.size());
    for (const Table& t : tables)
    {
        if (t.name.size() > 0xFFFF)
            return {};
        PutText(b, t.name);
        PutU32(b, (uint32_t)t.entries.size());
        for (const auto& [k, v] : t.entries)
        {
            if (k.size() > 0xFFFF || v.size() > 0xFFFF)
                return {};
            PutText(b, k);
            PutText(b, v);
        }
    }
    if (b.size() > kMaxBlock)
        return {};
    uint32_t n = (uint32_t)b.size();
    for (int i = 0; i < 4; ++i)
        b[4 + i] = (uint8_t)(n >> (8 * i));
    return b;
}
} // namespace versionblock

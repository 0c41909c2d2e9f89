// The byte forms in which the resource compiler stores dialog, menu,
// accelerator and version resources (little-endian; a text is a 32-bit
// length and its GBK bytes). Shared by the compiler and the parsers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace resfmt
{
class Writer
{
public:
    void U8(uint8_t v) { m_b.push_back(v); }
    void U16(uint16_t v) { U8((uint8_t)v), U8((uint8_t)(v >> 8)); }
    void U32(uint32_t v) { U16((uint16_t)v), U16((uint16_t)(v >> 16)); }
    void I32(int32_t v) { U32((uint32_t)v); }
    void Str(const std::string& s)
    {
        U32((uint32_t)s.size());
        m_b.insert(m_b.end(), s.begin(), s.end());
    }
    const std::vector<uint8_t>& Bytes() const { return m_b; }

private:
    std::vector<uint8_t> m_b;
};

// Every read checks the remaining length; after a failure ok() is false
// and every further read gives 0 or "".
class Reader
{
public:
    Reader(const void* p, size_t n) : m_p(static_cast<const uint8_t*>(p)), m_n(p ? n : 0) {}
    bool ok() const { return m_ok; }
    bool done() const { return m_pos == m_n; }
    uint8_t U8() { return Need(1) ? m_p[m_pos++] : 0; }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        uint16_t v = (uint16_t)(m_p[m_pos] | (m_p[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t U32()
    {
        uint32_t lo = U16();
        return lo | ((uint32_t)U16() << 16);
    }
    int32_t I32() { return (int32_t)U32(); }
    std::string Str()
    {
        uint32_t n = U32();
        if (!Need(n))
            return std::string();
        std::string s(reinterpret_cast<const char*>(m_p + m_pos), n);
        m_pos += n;
        return s;
    }

private:
    bool Need(size_t n)
    {
        if (!m_ok || m_n - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }
    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Nesting limit of menus, so that a damaged resource cannot recurse deeply.
constexpr int kMaxMenuDepth = 16;
} // namespace resfmt

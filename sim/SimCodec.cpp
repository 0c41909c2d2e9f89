/*
 * Turns lists of tagged values into packet bytes and back. For sending, an Items is filled, joined
 * by Body or CompactBody and given to MakePacket, which puts the header in front. For reading,
 * ReadHeader decodes the header and ParseItems fills an Items from the body. The flag bytes are
 * only carried: nothing here enciphers or compresses.
 */
#include "sim/SimCodec.h"

#include <charconv>
#include <cstring>

namespace sim
{
Header ReadHeader(const unsigned char* p)
{
    Header h;
    // Shifting makes the result independent of the host's byte order: bytes 0x10, 0x01 give 272.
    h.length = uint16_t(p[0] | (p[1] << 8));
    h.id = int32_t(uint32_t(p[2]) | (uint32_t(p[3]) << 8) | (uint32_t(p[4]) << 16) |
                   (uint32_t(p[5]) << 24));
    h.kind = p[6];
    h.bodyFlags = p[7];
    h.msgFlags = p[8];
    return h;
}

std::string MakePacket(Header h, std::string_view body)
{
    std::string out(kHeaderSize, '\0');
    // The length includes the header, so a 100-byte body gives 112. Only 16 bits are stored, so
    // the total must not exceed 65535.
    size_t total = kHeaderSize + body.size();
    out[0] = char(total & 0xff);
    out[1] = char((total >> 8) & 0xff);
    uint32_t id = uint32_t(h.id);
    for (int i = 0; i < 4; ++i)
        out[2 + i] = char((id >> (8 * i)) & 0xff);
    out[6] = char(h.kind);
    out[7] = char(h.bodyFlags);
    out[8] = char(h.msgFlags);
    out.append(body);
    return out;
}

Items& Items::Add(int tag, std::string_view value)
{
    m_items.emplace_back(tag, std::string(value));
    return *this;
}

Items& Items::Add(int tag, long long value)
{
    return Add(tag, std::to_string(value));
}

Items& Items::AddRaw(std::string_view bytes)
{
    // The count must come first, as ParseItems refuses a 96 without one.
    Add(95, (long long)bytes.size());
    return Add(96, bytes);
}

std::string Items::Body() const
{
    std::string out;
    for (auto& [tag, value] : m_items)
    {
        out += std::to_string(tag);
        out += '=';
        out += value;
        out += SOH;
    }
    return out;
}

std::string Items::CompactBody() const
{
    std::string out;
    for (auto& item : m_items)
    {
        out += item.second;
        out += SOH;
    }
    return out;
}

const std::string* Items::Find(int tag) const
{
    for (auto& item : m_items)
        if (item.first == tag)
            return &item.second;
    return nullptr;
}

std::string Items::Get(int tag, std::string_view fallback) const
{
    const std::string* v = Find(tag);
    return v ? *v : std::string(fallback);
}

long long Items::GetLong(int tag, long long fallback) const
{
    const std::string* v = Find(tag);
    if (!v)
        return fallback;
    long long n = fallback;
    auto r = std::from_chars(v->data(), v->data() + v->size(), n);
    // Leading digits are enough: "12abc" gives 12, while "abc" or an overflowing number gives the
    // fallback.
    return r.ec == std::errc() ? n : fallback;
}

bool ParseItems(std::string_view body, Items& out)
{
    size_t pos = 0;
    long long rawCount = -1;
    while (pos < body.size())
    {
        size_t eq = body.find('=', pos);
        if (eq == std::string_view::npos)
            return false;
        int tag = 0;
        auto r = std::from_chars(body.data() + pos, body.data() + eq, tag);
        if (r.ec != std::errc() || r.ptr != body.data() + eq)
            return false;
        size_t valueStart = eq + 1;
        if (tag == 96)
        {
            // Raw bytes may contain SOH, so the count finds their end. With the value at 10 and a
            // count of 3, index 13 must exist and hold SOH.
            if (rawCount < 0 || valueStart + (size_t)rawCount >= body.size() ||
                body[valueStart + (size_t)rawCount] != SOH)
                return false;
            out.Add(96, body.substr(valueStart, (size_t)rawCount));
            pos = valueStart + (size_t)rawCount + 1;
            // A count serves one 96 only.
            rawCount = -1;
            continue;
        }
        size_t end = body.find(SOH, valueStart);
        if (end == std::string_view::npos)
            return false;
        std::string_view value = body.substr(valueStart, end - valueStart);
        if (tag == 95)
        {
            long long n = -1;
            auto rc = std::from_chars(value.data(), value.data() + value.size(), n);
            rawCount = rc.ec == std::errc() ? n : -1;
        }
        out.Add(tag, value);
        pos = end + 1;
    }
    return true;
}
} // namespace sim

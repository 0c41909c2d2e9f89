// The loopback server's own packet codec: 12-byte headers and bodies of
// tag=value items ended by SOH, written and read without the client's classes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim
{
constexpr char SOH = 0x01;
constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxPacket = 4096;

// Header byte 7 (body flags) and byte 8 (message flags).
enum : uint8_t
{
    kBodyEnciphered = 0x01,
    kBodyCompressed = 0x02,
    kBodyLastPiece = 0x04,
    kBodyCompact = 0x08,
};
enum : uint8_t
{
    kMsgPushReply = 0x01,
    kMsgControl = 0x02,
    kMsgLast = 0x04,
    kMsgClosing = 0x08,
    kMsgNoRecord = 0x10,
};
enum : uint8_t
{
    kKindRequest = 0,
    kKindSubscribe = 2,
    kKindPush = 3,
    kKindUnsubscribe = 9,
};

struct Header
{
    uint16_t length = 0;
    int32_t id = 0;
    uint8_t kind = 0;
    uint8_t bodyFlags = 0;
    uint8_t msgFlags = 0;
};

// Reads the 12 header bytes (little-endian); the caller gives 12 bytes.
Header ReadHeader(const unsigned char* p);
// A whole packet: header with its length field set from the body.
std::string MakePacket(Header h, std::string_view body);

// An ordered list of items. Raw data travels as 95 (count) and 96 (bytes).
class Items
{
public:
    Items& Add(int tag, std::string_view value);
    Items& Add(int tag, long long value);
    Items& AddRaw(std::string_view bytes);
    // "tag=value<SOH>" for each item, in order.
    std::string Body() const;
    // Values only, each ended by SOH: a later record of a compact answer.
    std::string CompactBody() const;
    const std::vector<std::pair<int, std::string>>& list() const { return m_items; }
    // The value of the first item with the tag, or nullptr.
    const std::string* Find(int tag) const;
    std::string Get(int tag, std::string_view fallback = "") const;
    long long GetLong(int tag, long long fallback = 0) const;

private:
    std::vector<std::pair<int, std::string>> m_items;
};

// Parses a body into items. Returns false (and what was read so far) on a
// malformed body: a tag that is not decimal, a 96 without its 95 count or
// running past the body, an item without its SOH.
bool ParseItems(std::string_view body, Items& out);
} // namespace sim

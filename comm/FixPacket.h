// The trading protocol's packet: a 12-byte little-endian header and a body of
// tag=value items each ended by SOH (0x01). Readers return values as a pointer
// and a length into the caller's body, never a copy; writers append one item
// in place and never write at or past the limit they are given.
#pragma once

#include <vector>

#include "platform/core/WinTypes.h"

namespace OrloComm
{

// Header layout. Bytes 9-11 are reserved and stay 0.
#pragma pack(push, 1)
struct tagFIXPACKETHEADER
{
    WORD wLength;       // 0-1: total length, header included (12 to 4096)
    LONG nPacketId;     // 2-5: the request's packet id; a push's id is the server's
    BYTE byKind;        // 6: FIX_KIND_*
    BYTE byBodyFlags;   // 7: FIX_BODY_*
    BYTE byMsgFlags;    // 8: FIX_MSG_*
    BYTE byReserved[3]; // 9-11
};
#pragma pack(pop)
static_assert(sizeof(tagFIXPACKETHEADER) == 12, "the packet header is 12 bytes on the wire");

enum
{
    FIX_HEADER_SIZE = 12,
    FIX_MAX_PACKET = 4096,                      // total length of any packet
    FIX_MAX_BODY = FIX_MAX_PACKET - 12,         // 4084: body of a received packet
    FIX_ITEM_LIMIT = 4068,                      // a request stays below this after an item
    FIX_UNZIP_LIMIT = 32768,                    // inflated size of a compressed answer
    FIX_ZIP_LIMIT = 12 + (32768 * 1001) / 1000, // 32812: compressed pieces of one answer
    FIX_ZIP_BUFFER = FIX_ZIP_LIMIT + 10,        // 32822: buffers of the zipped-answer allocator
    FIX_TAG_TEXT_MAX = 121,                     // NextFixItem: longest tag text it accepts
    FIX_TAG_BUFFER = 128,                       // tag-text buffer NextFixItem/FindFixItem need
};
static_assert(FIX_ZIP_LIMIT == 32812 && FIX_ZIP_BUFFER == 32822);

// Byte 6: packet kind.
enum
{
    FIX_KIND_REQUEST = 0, // request or its answer
    FIX_KIND_SUBSCRIBE = 2,
    FIX_KIND_PUSH = 3,
    FIX_KIND_CONTINUE_KEY = 8, // continuation requests (never switched on)
    FIX_KIND_UNSUBSCRIBE = 9,
    FIX_KIND_CONTINUE_FIRST = 10,
    FIX_KIND_CONTINUE_SECOND = 11,
};

// Byte 7: body flags. 0x01 is the session cipher's; the others the server's.
enum
{
    FIX_BODY_ENCIPHERED = 0x01,
    FIX_BODY_COMPRESSED = 0x02,
    FIX_BODY_ZIP_LAST = 0x04, // last piece of a compressed answer
    FIX_BODY_COMPACT = 0x08,  // compact records: values only after the first record
};

// Byte 8: message flags.
enum
{
    FIX_MSG_PUSH_REPLY = 0x01,
    FIX_MSG_CONTROL = 0x02, // handshake or control message
    FIX_MSG_LAST = 0x04,    // last packet of an answer
    FIX_MSG_CLOSING = 0x08, // with FIX_MSG_LAST: closing packet without a record
    FIX_MSG_NO_RECORD = 0x10,
};

// Tags with a meaning inside the library.
enum
{
    FIX_TAG_HEADER = 8,
    FIX_TAG_FUNCTION = 35,
    FIX_TAG_CONT_KEY = 62,
    FIX_TAG_CONT_SEQ = 63,
    FIX_TAG_RAW_LENGTH = 95,
    FIX_TAG_RAW_DATA = 96,
    FIX_TAG_SUB_KEY = 220,
    FIX_TAG_SUB_HANDLE = 246,
    FIX_TAG_SUB_ID = 384,
    FIX_TAG_RETURN_CODE = 507,
    FIX_TAG_MESSAGE = 508,
};

const char FIX_SOH = 0x01;

// --- header fields, read and written byte by byte (little-endian on the wire) ---
inline WORD GetFixPacketLength(const void* packet)
{
    const BYTE* p = static_cast<const BYTE*>(packet);
    return (WORD)(p[0] | (p[1] << 8));
}
inline void SetFixPacketLength(void* packet, WORD length)
{
    BYTE* p = static_cast<BYTE*>(packet);
    p[0] = (BYTE)length;
    p[1] = (BYTE)(length >> 8);
}
inline LONG GetFixPacketId(const void* packet)
{
    const BYTE* p = static_cast<const BYTE*>(packet) + 2;
    return (LONG)((DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24));
}
inline void SetFixPacketId(void* packet, LONG id)
{
    BYTE* p = static_cast<BYTE*>(packet) + 2;
    DWORD v = (DWORD)id;
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

// Tag of an item: the decimal conversion the C library's atol gives of the
// characters [text, text+n) (leading blanks, a sign, digits; anything else
// ends the number; out of range saturates). Never reads past n.
LONG FixAtol(const char* text, int n);
// Real of a value the way atof reads it, in the C numeric locale whatever the
// process locale is. Never reads past n.
double FixAtof(const char* text, int n);

// --- readers ---
// FindFixTag: the value of the first item with `tag` in body[0, length).
// Checks: an item counts only when its SOH lies inside the body (an
// unterminated last item is never found); an '=' with an empty tag text ends
// the search; tag 96 takes exactly the count of the preceding 95 item of this
// body and needs SOH right after those bytes, inside the body (raw bytes may
// hold SOH). Returns a pointer into the body and *valueLength (an empty value
// gives a non-null pointer and 0), or null with *valueLength 0.
const char* FindFixTag(const char* body, int length, LONG tag, int* valueLength);
// ScanFixItem: the first item of body[0, length) that is not a 95 item (95
// only supplies the count of the 96 after it), with its tag in *tag; the same
// checks as FindFixTag. The item ends at value + *valueLength (its SOH).
// Null when there is none.
const char* ScanFixItem(const char* body, int length, LONG* tag, int* valueLength);
// GetCompactColumn: column `column` (from 0) of a values-only record: column i
// starts after the i-th SOH and must be ended by SOH inside the record;
// records shorter than 2 bytes have no columns. Null when not found.
const char* GetCompactColumn(const char* record, int length, int column, int* valueLength);
// NextFixItem: the index-th item (from 0) of body[0, length), its tag text
// copied zero-terminated into tagBuffer (FIX_TAG_BUFFER bytes). Differs from
// FindFixTag in two rules: a tag text longer than FIX_TAG_TEXT_MAX characters
// ends the walk with null, and a last item that runs to the end of the body
// without SOH still counts (a 96 item must still be ended by SOH).
const char* NextFixItem(const char* body, int length, int index, char* tagBuffer, int* valueLength);
// FindFixItem: the first item whose tag text reads as `tag`, walking as
// NextFixItem does for index 0, 1, 2 ...; null when the walk ends first.
const char* FindFixItem(const char* body, int length, LONG tag, char* tagBuffer, int* valueLength);

// The items of one body, found by one walk with FindFixTag's rules, so that
// the many fields of a record are read without walking it again for each.
// Find gives exactly what FindFixTag gives on the same body; values still
// point into the body, which must outlive the index (or the next Build).
class CFixFieldIndex
{
public:
    void Build(const char* body, int length);
    void Clear();
    const char* Find(LONG tag, int* valueLength) const;
    const char* GetBody() const { return m_body; }

private:
    struct Entry
    {
        LONG tag;
        int offset;
        int length;
    };
    std::vector<Entry> m_entries;
    // Open addressing over the entries, first item of each tag only:
    // index + 1 into m_entries, 0 = empty slot. Size a power of two, at
    // least twice the entries.
    std::vector<int> m_slots;
    const char* m_body = nullptr;
    // Where the body's SOH bytes stand, found by one vector pass (reused).
    std::vector<int> m_ends;
    bool BuildPlain(const char* body, int length);
    void Insert(size_t entry, size_t mask);
};

// Removes trailing '0' characters after a decimal point, then a bare trailing
// point, in place; a text without a point is left alone.
void TrimTrailingZeros(char* text);

// --- writers ---
// Each appends one item at packet + used; the packet (header included) must
// stay below `limit` after the item: an item of n bytes is written only when
// n < limit - used. On success a zero byte follows the item and the new used
// length is returned; on failure the zero byte is put at the old end, nothing
// else changes, and -1 is returned. No byte at or past packet + limit is
// touched; the caller ensures packet has `limit` bytes and used < limit.

// "tag=value" SOH. A value holding SOH or a zero byte would smuggle further
// items into the packet: it is refused with -2 (raw bytes travel as 95/96).
int AppendFixString(char* packet, int used, int limit, LONG tag, const char* value,
                    int valueLength);
// "tag=value" SOH with a 32-bit decimal value.
int AppendFixLong(char* packet, int used, int limit, LONG tag, LONG value);
// "tag=value" SOH with the value as "%lf" writes it in the C locale (six
// decimals), trailing zeros of the fraction and a bare point removed: 2.5 is
// "2.5", 3.0 is "3".
int AppendFixDouble(char* packet, int used, int limit, LONG tag, double value);
// "95=n" SOH "96=" n raw bytes SOH. A negative length is refused.
int AppendFixRaw(char* packet, int used, int limit, const void* data, LONG length);
} // namespace OrloComm

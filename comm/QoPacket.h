// A read-only view of one received packet for the dispatcher: its body and a
// search position, so that reading fields in the order they were written
// walks the body once.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CIOBuffer;

class CQoPacket
{
public:
    CQoPacket() { Reset(); }
    // Forgets any previous packet; takes the body behind the 12 header
    // bytes. A body longer than 4084 bytes (or a packet shorter than its
    // header) is refused: false and no packet. The buffer needs one byte of
    // room behind the body, where a zero byte is put.
    bool Attach(CIOBuffer* packet);
    // The value of the tag, searched from the position to the end and then
    // from the start up to the position; the position moves past a hit.
    const char* Find(LONG tag, int* valueLength);
    CString GetItem(LONG tag);
    LONG GetLong(LONG tag);
    LONG GetMsgType() { return GetLong(35); }
    void Reset();

private:
    int m_position;
    int m_length;
    const char* m_body;
    BYTE m_itemEnd;
    BYTE m_separator;
    CIOBuffer* m_packet;
};
} // namespace OrloComm

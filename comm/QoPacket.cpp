/*
 * Reads tagged fields from a packet without copying its body. Attach points the view into the
 * packet's own buffer, Find searches from the shared position, and GetItem and GetLong convert
 * what it returns. No reference is taken, so the packet must outlive the view's use of it.
 */
#include "comm/QoPacket.h"

#include "comm/Diagnostics.h"
#include "comm/FixPacket.h"
#include "comm/IOBuffer.h"

namespace OrloComm
{
void CQoPacket::Reset()
{
    m_position = 0;
    m_length = 0;
    m_body = nullptr;
    m_itemEnd = 0x01;
    m_separator = '|';
    m_packet = nullptr;
}

bool CQoPacket::Attach(CIOBuffer* packet)
{
    Reset();
    if (!packet)
        return false;
    int length = (int)packet->GetUsedLength() - 12;
    // With a capacity of 4096, a used length of 4095 gives a body of 4083 and puts the zero byte
    // at index 4095, the last one; 4096 is refused.
    if (length < 0 || length > 4084 || (int)packet->GetUsedLength() >= packet->GetCapacity())
        return false;
    m_packet = packet;
    m_body = reinterpret_cast<const char*>(packet->GetData()) + 12;
    m_length = length;
    packet->GetData()[12 + length] = 0;
    return true;
}

const char* CQoPacket::Find(LONG tag, int* valueLength)
{
    *valueLength = 0;
    if (!m_body)
        return nullptr;
    int n = 0;
    const char* hit = FindFixTag(m_body + m_position, m_length - m_position, tag, &n);
    if (!hit && m_position > 0)
        hit = FindFixTag(m_body, m_position, tag, &n);
    if (hit)
    {
        // Steps over the value and its separator: a value at offset 5 with length 3 moves the
        // position to 9. A last value without a separator would end one too far, hence the limit.
        m_position = (int)(hit - m_body) + n + 1;
        if (m_position > m_length)
            m_position = m_length;
        *valueLength = n;
    }
    return hit;
}

CString CQoPacket::GetItem(LONG tag)
{
    try
    {
        int n = 0;
        const char* v = Find(tag, &n);
        return v ? CString(v, n) : CString();
    }
    catch (...)
    {
        CString text;
        text.Format("CQoPacket::GetItem Unexpected exception!(%d)", (int)tag);
        ReportError((const char*)text, 2, "", "");
        return CString();
    }
}

LONG CQoPacket::GetLong(LONG tag)
{
    try
    {
        int n = 0;
        const char* v = Find(tag, &n);
        // A missing tag and an empty value both give 0.
        return v && n > 0 ? FixAtol(v, n) : 0;
    }
    catch (...)
    {
        CString text;
        text.Format("CQoPacket::GetLong Unexpected exception!(%d)", (int)tag);
        ReportError((const char*)text, 2, "", "");
        return 0;
    }
}
} // namespace OrloComm

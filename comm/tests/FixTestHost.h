// A test double of the connection a request talks to, and packet builders.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "comm/FixCall.h"
#include "comm/FixCallHost.h"
#include "comm/FixPacket.h"
#include "comm/IOBuffer.h"

namespace fixtest
{
using namespace OrloComm;

// Body text with '^' standing for SOH.
inline std::string B(std::string s)
{
    for (char& c : s)
        if (c == '^')
            c = FIX_SOH;
    return s;
}

// A whole packet: 12-byte header (length, id, kind, body flags, message
// flags) and body.
inline std::string Packet(LONG id, BYTE bodyFlags, BYTE msgFlags, const std::string& body,
                          BYTE kind = 0)
{
    std::string p(12, '\0');
    SetFixPacketLength(p.data(), (WORD)(12 + body.size()));
    SetFixPacketId(p.data(), id);
    p[6] = (char)kind;
    p[7] = (char)bodyFlags;
    p[8] = (char)msgFlags;
    return p + body;
}

class TestHost : public CFixCallHost
{
public:
    explicit TestHost(int packetCapacity = FIX_MAX_PACKET) : m_packets(packetCapacity, 100) {}
    ~TestHost() override
    {
        for (CFixCall* c : pending)
            c->Release();
    }

    LONG NextPacketId() override { return ++packetIds; }
    BOOL AddPending(CFixCall* request) override
    {
        std::lock_guard<std::mutex> g(lock);
        request->AddRef();
        pending.push_back(request);
        return TRUE;
    }
    BOOL RemovePending(CFixCall* request) override
    {
        CFixCall* found = nullptr;
        {
            std::lock_guard<std::mutex> g(lock);
            for (size_t i = 0; i < pending.size(); ++i)
                if (pending[i] == request)
                {
                    found = request;
                    pending.erase(pending.begin() + (long)i);
                    break;
                }
        }
        if (found)
            found->Release();
        return found != nullptr;
    }
    LONG SendReq(char* packet, int length, BOOL mayBeforeAuth) override
    {
        lastMayBeforeAuth = mayBeforeAuth;
        if (sendResult <= 0)
            return sendResult;
        std::lock_guard<std::mutex> g(lock);
        sent.emplace_back(packet, (size_t)length);
        return length;
    }
    BOOL IsReceiveStopping() override { return stopping.load(); }
    CIOBuffer* AllocatePacketBuffer() override { return m_packets.Allocate(); }

    // A packet buffer holding these bytes (one reference: the caller's).
    CIOBuffer* Buffer(const std::string& bytes)
    {
        CIOBuffer* b = m_packets.Allocate();
        b->AddData(bytes.data(), (int)bytes.size());
        return b;
    }
    // Hands the request one answer packet the way the receive thread does.
    void Answer(CFixCall* call, const std::string& bytes)
    {
        CIOBuffer* b = Buffer(bytes);
        call->AddAnswer(b);
        b->Release();
    }
    CIOBuffer::Allocator& Packets() { return m_packets; }

    std::atomic<LONG> packetIds{0};
    std::mutex lock;
    std::vector<CFixCall*> pending;
    std::vector<std::string> sent;
    LONG sendResult = 1; // > 0: write succeeds
    BOOL lastMayBeforeAuth = FALSE;
    std::atomic<bool> stopping{false};

private:
    CIOBuffer::Allocator m_packets;
};
} // namespace fixtest

// The receive thread: reads one packet at a time, deciphers it, and routes
// answers to their pending requests (inflating compressed answers), data
// pushes to their subscriptions and control pushes to the subscription
// logic.
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "comm/Diagnostics.h"
#include "comm/FixCall.h"
#include "comm/FixPacket.h"
#include "comm/QoPacket.h"
#include "comm/StdFixComm.h"
#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
// The process-wide renewal thread of server-ended subscriptions.
bool StartAutoResubscribeThreadOnce(CStdFixComm* comm);

int CStdFixComm::ThreadMain()
{
    // The thread's own share: it outlives the object when the thread is
    // left inside a callback at the destruction.
    const std::shared_ptr<ThreadLife> life = m_life;
    m_session->receiveStopped = 0;
    {
        std::lock_guard<std::mutex> g(m_readerMutex);
        m_receiveRunning = true;
    }
    while (!IsStopRequested())
    {
        bool abandoned = false;
        RunQueuedPushes(*life, abandoned);
        if (abandoned)
            return 0; // the object is gone
        // The link is read by whoever holds the reader token: this thread
        // only while no caller is waiting for an answer.
        if (!WaitForReceiveTurn())
            continue;
        CloseRetiredSockets();
        // A link the peer closed is found by the blocking read itself (it
        // returns the close; the read closes the socket at once, so the
        // pending requests fail with -105 whether or not a reconnection
        // follows): no probe of the socket before every packet.
        if (m_socket == INVALID_SOCKET || (!m_blocking && IsBroken()))
        {
            if (m_socket != INVALID_SOCKET)
                CloseSocket();
            // Under the token: no caller reads while the socket changes.
            if (m_autoReconnect.load() && !IsStopRequested())
            {
                m_authenticated = 0;
                Reconnect();
            }
            ReleaseReaderToken();
            Sleep(100);
            continue;
        }
        if (!m_blocking)
        {
            // A non-blocking link is read piece by piece, by this thread
            // alone (callers do not read it).
            Dispatch(*life, abandoned);
            if (abandoned)
                return 0;
            ReleaseReaderToken();
            continue;
        }
        CIOBuffer* packet = nullptr;
        const int got = ReadPacket(kNoDeadline, packet);
        if (got > 0 && packet->GetData()[6] != FIX_KIND_PUSH)
        {
            // An answer goes to its request before the token does: the
            // packets of one answer are queued in the order they came, and
            // its last one (which completes it) never before the others.
            RouteAnswer(packet);
            packet->Release();
            ReleaseReaderToken();
            continue;
        }
        // A push's token goes back before it is routed: callers read on
        // while its callback runs (the pushes they read queue behind it).
        ReleaseReaderToken();
        if (got > 0)
        {
            if (m_dispatched)
            {
                m_dispatched->Release();
                m_dispatched = nullptr;
            }
            RoutePacket(packet, *life, abandoned);
            if (abandoned)
                return 0;
        }
    }
    {
        std::lock_guard<std::mutex> g(m_readerMutex);
        m_receiveRunning = false;
    }
    DropQueuedPushes();
    CloseRetiredSockets();
    m_session->receiveStopped = 1;
    return 1;
}

bool CStdFixComm::ReceiveAndDispatch()
{
    bool abandoned = false;
    return Dispatch(*m_life, abandoned);
}

int CStdFixComm::ReadPacket(ULONGLONG deadline, CIOBuffer*& packet)
{
    packet = nullptr;
    const unsigned generation = GetSocketGeneration();
    if (m_partial && m_partialGeneration != generation)
    {
        // Bytes of a socket that has gone.
        m_partial->Release();
        m_partial = nullptr;
    }
    if (!m_partial)
    {
        m_partial = Allocate();
        if (!m_partial)
        {
            Sleep(10);
            return 0;
        }
        m_partialGot = 0;
        m_partialGeneration = generation;
    }
    BYTE* data = m_partial->GetData();
    auto fail = [&]
    {
        m_partial->Release();
        m_partial = nullptr;
        CloseSocketOf(generation);
        return -1;
    };
    if (m_partialGot < 12)
    {
        m_session->receiveStep = "Recv1";
        int r = ReceiveUntil(data, 12, m_partialGot, deadline);
        if (r == 0)
            return 0;
        if (r < 0)
            return fail();
    }
    m_session->receiveStep = "Recv1OK";
    int length = GetFixPacketLength(data);
    if (length < 12 || length > kBufferSize)
        return fail();
    m_session->receiveStep = "Recv2";
    int r = ReceiveUntil(data, length, m_partialGot, deadline);
    if (r == 0)
        return 0;
    if (r < 0)
        return fail();
    m_session->receiveStep = "Recv3";
    m_session->lastReceiveTick = GetTickCount();
    m_silentTimeouts = 0; // the link is alive
    CIOBuffer* whole = m_partial;
    m_partial = nullptr;
    whole->Empty();
    whole->AddUsed((DWORD)length);
    // A share of the cipher: a handshake may replace it meanwhile.
    if (std::shared_ptr<CSymmetricAlgorithm> cipher;
        (data[7] & FIX_BODY_ENCIPHERED) && (cipher = GetSessionCipher()))
    {
        // A packet that cannot be deciphered is garbage to everyone after it:
        // the link is dropped rather than read on out of step.
        if (!cipher->Decrypt(whole))
        {
            whole->Release();
            CloseSocketOf(generation);
            return -1;
        }
        length = (int)whole->GetUsedLength();
    }
    data[length] = 0; // the buffer has one byte of room behind a full packet
    packet = whole;
    return 1;
}

bool CStdFixComm::Dispatch(ThreadLife& life, bool& abandoned)
{
    if (m_dispatched)
    {
        m_dispatched->Release();
        m_dispatched = nullptr;
    }
    if (m_blocking)
    {
        CIOBuffer* packet = nullptr;
        if (ReadPacket(kNoDeadline, packet) < 1)
            return false;
        return RoutePacket(packet, life, abandoned);
    }
    CIOBuffer* packet = Allocate();
    if (!packet)
    {
        Sleep(10);
        return false;
    }
    m_dispatched = packet;
    BYTE* data = packet->GetData();
    m_session->receiveStep = "Recv1";
    if (Receive(data, 12) != 12)
    {
        CloseSocket();
        return false;
    }
    m_session->receiveStep = "Recv1OK";
    int length = GetFixPacketLength(data);
    if (length < 12 || length > kBufferSize)
    {
        CloseSocket();
        return false;
    }
    m_session->receiveStep = "Recv2";
    if (length > 12 && Receive(data + 12, length - 12) != length - 12)
    {
        CloseSocket();
        return false;
    }
    m_session->receiveStep = "Recv3";
    m_session->lastReceiveTick = GetTickCount();
    m_silentTimeouts = 0; // the link is alive
    packet->Empty();
    packet->AddUsed((DWORD)length);
    if (std::shared_ptr<CSymmetricAlgorithm> cipher;
        (data[7] & FIX_BODY_ENCIPHERED) && (cipher = GetSessionCipher()))
    {
        if (!cipher->Decrypt(packet))
        {
            CloseSocket();
            return false;
        }
        length = (int)packet->GetUsedLength();
    }
    data[length] = 0;
    m_dispatched = nullptr;
    return RoutePacket(packet, life, abandoned);
}

bool CStdFixComm::RoutePacket(CIOBuffer* packet, ThreadLife& life, bool& abandoned)
{
    m_dispatched = packet;
    BYTE* data = packet->GetData();
    int length = (int)packet->GetUsedLength();
    LONG id = GetFixPacketId(data);
    char topic[48] = "";
    if (IsTraceOn())
        snprintf(topic, sizeof topic, "id=%d.%d", (int)id, GetBytesOfCurrentPacket());
    const char* body = reinterpret_cast<const char*>(data) + 12;
    int bodyLength = length - 12;
    BYTE kind = data[6];

    // Control push: the server ends a subscription.
    if ((data[8] & FIX_MSG_CONTROL) && kind == FIX_KIND_PUSH)
    {
        TraceLog("RcSPush", topic, body, bodyLength);
        CQoPacket view;
        view.Attach(packet);
        TraceLog("RcSPush", topic, "收到自动退订", -1);
        if (view.GetMsgType() == 14)
        {
            CString subscription = view.GetItem(384);
            ServerUnsubscribe(subscription, life, abandoned);
            if (abandoned)
                return false;
            StartAutoResubscribeThreadOnce(this);
        }
        return false;
    }

    // Data push.
    if (kind == FIX_KIND_PUSH)
    {
        if (data[7] & FIX_BODY_COMPRESSED)
        {
            CIOBuffer* inflated = Allocate();
            if (!inflated)
                return false;
            uLongf out = 4084;
            int rc = uncompress(inflated->GetData() + 12, &out, data + 12, (uLong)bodyLength);
            if (rc != Z_OK)
            {
                inflated->Release();
                return false; // a push that cannot be inflated is dropped
            }
            memcpy(inflated->GetData(), data, 12);
            inflated->Empty();
            inflated->AddUsed((DWORD)(12 + out));
            SetFixPacketLength(inflated->GetData(), (WORD)(12 + out));
            inflated->GetData()[12 + out] = 0;
            m_dispatched->Release();
            m_dispatched = inflated;
            packet = inflated;
            body = reinterpret_cast<const char*>(inflated->GetData()) + 12;
            bodyLength = (int)out;
        }
        CQoPacket view;
        view.Attach(packet);
        CString subscription = view.GetItem(384);
        TraceLog("SSSS", topic, body, bodyLength);
        if (!subscription.IsEmpty() || !m_session->globalPush)
        {
            // The callback runs without the subscription lock: a close or an
            // unsubscription must not wait for whatever the callback does.
            // The subscription keeps a reference of ours meanwhile.
            CFixCall* sub = nullptr;
            {
                CSyncLock::Scope lock(m_session->subscriptionLock);
                for (CFixCall* c : m_session->active)
                    if (c->GetSubscriptionId() == subscription)
                    {
                        sub = c;
                        sub->AddRef();
                        break;
                    }
            }
            if (!sub)
            {
                TraceLog("UnknowPush", topic, body, bodyLength);
                return false;
            }
            sub->CountPush();
            if (FIXPUSHCALLBACK cb = sub->GetPushCallback())
            {
                TraceLog("RcvPush", topic, body, bodyLength);
                if (!RunCallback(life, kReceiveThread, cb, sub->GetPushId(), 0))
                {
                    abandoned = true;
                    return false; // the subscription went with the object
                }
                TraceLog("PushOvr", topic, body, bodyLength);
            }
            sub->Release();
            return false;
        }
        TraceLog("RcvQute", topic, body, bodyLength);
        if (!RunCallback(life, kReceiveThread, m_session->globalPush, 0, 0))
        {
            abandoned = true;
            return true;
        }
        TraceLog("QuteOvr", topic, body, bodyLength);
        return true;
    }

    // Answer to a pending request.
    return RouteAnswer(packet);
}

bool CStdFixComm::RouteAnswer(CIOBuffer* packet)
{
    BYTE* data = packet->GetData();
    const int length = (int)packet->GetUsedLength();
    const char* body = reinterpret_cast<const char*>(data) + 12;
    const int bodyLength = length - 12;
    const LONG id = GetFixPacketId(data);
    bool last = (data[8] & FIX_MSG_LAST) != 0;
    CFixCall* call = FindPending(id, last);
    if (!call)
    {
        if (IsTraceOn())
        {
            char topic[48];
            snprintf(topic, sizeof topic, "id=%d.%d", (int)id, GetBytesOfCurrentPacket());
            TraceLog("ReadUnk", topic, body, bodyLength);
        }
        return false;
    }
    m_session->lastAnswerTick = GetTickCount();
    if (data[7] & FIX_BODY_COMPRESSED)
    {
        try
        {
            const bool taken =
                call->AddZipBuf(body, bodyLength, (data[7] & FIX_BODY_ZIP_LAST) != 0) != FALSE;
            // A piece that cannot be taken spoils the answer, and so does the
            // answer's last packet when it was not the last piece (it has
            // left the pending list: no later piece can reach it). Either
            // way the caller learns so now (-108), not at the time-out.
            if ((!taken || last) && !call->IsComplete())
                call->CompleteWithError(FIXCALL_INCOMPLETE, "接收应答数据未完成!");
            if (!taken)
                call->GetAnswerEvent().Set();
        }
        catch (...)
        {
            // The request has completed with -108: its waiter wakes up.
            TraceLog("Message", "Warn", "AddZipBuf Fail!", -1);
        }
    }
    else
        call->AddAnswer(packet);
    // FindPending handed out a reference: the list's (when removed) or one
    // of its own.
    call->Release();
    return true;
}

CString CStdFixComm::GetPushString(LONG tag)
{
    if (!m_dispatched)
        return CString();
    int length = (int)m_dispatched->GetUsedLength() - 12;
    if (length < 0)
        return CString();
    int n = 0;
    const char* v = FindFixItem(reinterpret_cast<const char*>(m_dispatched->GetData()) + 12, length,
                                tag, m_tagBuffer, &n);
    return v ? CString(v, n) : CString();
}

LONG CStdFixComm::GetPushLong(LONG tag)
{
    CString v = GetPushString(tag);
    return v.IsEmpty() ? 0 : FixAtol(v, v.GetLength());
}
} // namespace OrloComm

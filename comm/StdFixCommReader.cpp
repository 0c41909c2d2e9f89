// The reader token: which thread reads the link. A caller waiting for its
// answer reads the link itself while no other thread does, so a round trip
// costs the caller one sleep (in its own read) instead of two (the receive
// thread's read and the hand-off to the caller). The protocol:
//
// - One token, under m_readerMutex: m_reader says who holds it (nobody, the
//   receive thread, a caller). Only the holder reads the socket, the
//   read-ahead area and the packet being read (m_partial), and only the
//   holder changes the socket while the receive thread runs (the receive
//   thread reconnects while holding it). Taking the token also makes its
//   holder the socket layer's reader thread, so a close on another thread
//   only shuts the socket down (the holder's read wakes) and the descriptor
//   is closed when the token is given back.
// - A caller (AwaitAnswer) takes the token when it is free, the receive
//   thread runs and the link is up; it reads whole packets until the next
//   packet of its answer (or the answer's end) is there or its wait slice
//   ends. Answers go to their requests at once (its own and other
//   callers'); pushes go to m_pushQueue and the receive thread runs their
//   callbacks in their order. Then it gives the token back and wakes one
//   caller sleeping in m_readerWaiters, which takes the token next (or, its
//   answer there meanwhile, offers it to the next sleeping caller).
// - A caller that finds the token held sleeps on its answer event (the
//   holder's routing sets it, or the holder wakes it to take the token).
// - The receive thread takes the token only when nobody holds it and no
//   caller has begun to wait for an answer for kReaderGraceMs (at once
//   when the socket is gone: it mends the link); it then reads one packet
//   (blocking). An answer it routes before it gives the token back, so the
//   packets of an answer reach their request in the order read (the last,
//   which completes it, after all others); a push it routes after giving
//   the token back, so callers read on while its callback runs. Callers that
//   sleep on their events longer than the grace are served by it; a caller
//   arriving while it sits in that read is served the old way (its answer
//   is routed to it). Queued pushes run before the thread next reads, so
//   pushes keep their order.
// - Everything that waits here is bounded: the receive thread's waits by
//   the grace time, a caller's by its slice, Close's and Connect's wait for
//   a caller to let go by kThreadStopMs (a caller's read ends at once when
//   the socket is shut down).
#include <chrono>

#include "comm/FixCall.h"
#include "comm/FixPacket.h"
#include "comm/StdFixComm.h"
#include "platform/core/Sync.h"

namespace OrloComm
{
namespace
{
long long SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void CStdFixComm::TakeReaderToken(ReaderKind kind)
{
    m_reader = kind;
    CSyncLock::Scope state(m_stateLock);
    SetReaderThread(GetCurrentThreadId());
}

void CStdFixComm::ReleaseReaderToken()
{
    {
        CSyncLock::Scope state(m_stateLock);
        SetReaderThread(0);
        // Sockets closed while this thread read them: nobody reads them now.
        CloseRetiredSockets();
    }
    std::lock_guard<std::mutex> g(m_readerMutex);
    const bool caller = m_reader == kRequestReader;
    m_reader = kNoReader;
    if (!m_readerWaiters.empty())
        m_readerWaiters.front()->GetAnswerEvent().Set();
    if (caller)
        m_readerFreed.notify_all();
}

bool CStdFixComm::WaitForReceiveTurn()
{
    std::unique_lock<std::mutex> l(m_readerMutex);
    for (;;)
    {
        if (IsStopRequested() || !m_pushQueue.empty())
            return false;
        long long waitNs = (long long)kReaderGraceMs * 1000000;
        if (m_reader == kNoReader)
        {
            // A link to mend, or one callers do not read: at once.
            if (m_socket == INVALID_SOCKET || !m_blocking)
            {
                TakeReaderToken(kReceiveReader);
                return true;
            }
            // Callers that sleep for their answers rather than read (the
            // token was held when they came) are served by this thread once
            // the grace has passed.
            const long long since = SteadyNs() - m_lastAnswerWait.load();
            if (since >= waitNs)
            {
                TakeReaderToken(kReceiveReader);
                return true;
            }
            if (since > 0)
                waitNs -= since;
        }
        // Woken early for queued pushes; otherwise the time is looked at
        // again (a caller giving the token back does not wake this thread:
        // that would cost a wake-up per round trip).
        m_receiveWake.wait_for(l, std::chrono::nanoseconds(waitNs));
    }
}

BOOL CStdFixComm::AwaitAnswer(CFixCall* request, DWORD milliseconds, BOOL wholeAnswer)
{
    if (!request)
        return FALSE;
    m_lastAnswerWait = SteadyNs();
    auto served = [request, wholeAnswer]
    { return wholeAnswer ? request->IsComplete() != FALSE : request->HasAnswerOrEnd(); };
    {
        std::unique_lock<std::mutex> l(m_readerMutex);
        if (m_reader != kNoReader || !m_receiveRunning || !m_blocking ||
            m_socket == INVALID_SOCKET || IsStopRequested())
        {
            // Another thread reads (or none may): sleep until the answer
            // comes or the token is offered.
            m_readerWaiters.push_back(request);
            l.unlock();
            CQoEvent& event = request->GetAnswerEvent();
            bool set = false;
            try
            {
                set = event.Wait(milliseconds);
                if (set)
                    event.ResetSignal();
            }
            catch (...)
            {
            }
            const bool answered = served();
            l.lock();
            for (auto it = m_readerWaiters.begin(); it != m_readerWaiters.end(); ++it)
                if (*it == request)
                {
                    m_readerWaiters.erase(it);
                    break;
                }
            // Offered the token while its answer came meanwhile: the next
            // sleeping caller is offered it instead.
            if (m_reader == kNoReader && !m_readerWaiters.empty() && answered)
                m_readerWaiters.front()->GetAnswerEvent().Set();
            return TRUE;
        }
        TakeReaderToken(kRequestReader);
    }
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!served() && !IsStopRequested())
    {
        CIOBuffer* packet = nullptr;
        if (ReadPacket(deadline, packet) < 1)
            break; // the slice has ended, or the link (closed by now)
        RouteAsCaller(packet);
    }
    ReleaseReaderToken();
    return TRUE;
}

void CStdFixComm::RouteAsCaller(CIOBuffer* packet)
{
    if (packet->GetData()[6] == FIX_KIND_PUSH)
    {
        // Push callbacks run on the receive thread: it is woken for it.
        std::lock_guard<std::mutex> g(m_readerMutex);
        if (m_receiveRunning)
        {
            m_pushQueue.push_back(packet);
            m_receiveWake.notify_one();
            return;
        }
    }
    else
        RouteAnswer(packet);
    packet->Release();
}

void CStdFixComm::RunQueuedPushes(ThreadLife& life, bool& abandoned)
{
    for (;;)
    {
        CIOBuffer* packet;
        {
            std::lock_guard<std::mutex> g(m_readerMutex);
            if (m_pushQueue.empty())
                return;
            packet = m_pushQueue.front();
            m_pushQueue.pop_front();
        }
        if (m_dispatched)
        {
            m_dispatched->Release();
            m_dispatched = nullptr;
        }
        RoutePacket(packet, life, abandoned);
        if (abandoned)
            return;
    }
}

void CStdFixComm::DropQueuedPushes()
{
    std::deque<CIOBuffer*> queued;
    {
        std::lock_guard<std::mutex> g(m_readerMutex);
        queued.swap(m_pushQueue);
    }
    for (CIOBuffer* p : queued)
        p->Release();
}

bool CStdFixComm::IsCallerReading()
{
    std::lock_guard<std::mutex> g(m_readerMutex);
    return m_reader == kRequestReader;
}

bool CStdFixComm::WaitForCallerReaderGone(DWORD milliseconds)
{
    std::unique_lock<std::mutex> l(m_readerMutex);
    return m_readerFreed.wait_for(l, std::chrono::milliseconds(milliseconds),
                                  [this] { return m_reader != kRequestReader; });
}
} // namespace OrloComm

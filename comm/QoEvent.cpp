#include "comm/QoEvent.h"

#include "comm/Limits.h"
#include "comm/QoException.h"
#include "platform/core/Sync.h"

#include <chrono>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace OrloComm
{
CQoEvent::CQoEvent() : m_event(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CQoEvent::~CQoEvent()
{
    CloseHandle(m_event);
}

void CQoEvent::Set()
{
    m_signalled.store(true, std::memory_order_release);
    if (!SetEvent(m_event))
        throw CWin32Exception("CQoEvent::Set()", GetLastError());
}

void CQoEvent::Reset()
{
    m_signalled.store(false, std::memory_order_relaxed);
    if (!ResetEvent(m_event))
        throw CWin32Exception("CQoEvent::Reset()", GetLastError());
}

void CQoEvent::Wait()
{
    if (!Wait(kUnboundedWaitMs))
        throw CQoException("CQoEvent::Wait()", "Unexpected timeout on infinite wait");
}

bool CQoEvent::Wait(DWORD milliseconds)
{
    DWORD r = WaitForSingleObject(m_event, milliseconds);
    if (r == WAIT_OBJECT_0)
        return true;
    if (r == WAIT_TIMEOUT)
        return false;
    throw CWin32Exception("CQoEvent::Wait() - WaitForSingleObject", GetLastError());
}

namespace
{
bool SeveralProcessors()
{
    static const bool several = std::thread::hardware_concurrency() > 1;
    return several;
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

bool CQoEvent::WaitSpinning(DWORD milliseconds, DWORD spinMicroseconds)
{
    // On one processor the thread that sets the event cannot run while this
    // one spins: sleep at once.
    if (spinMicroseconds > 0 && milliseconds > 0 && SeveralProcessors() &&
        !m_signalled.load(std::memory_order_acquire))
    {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::microseconds(spinMicroseconds);
        for (int i = 1; !m_signalled.load(std::memory_order_acquire); ++i)
        {
            CpuRelax();
            if (i % 64 == 0 && Clock::now() >= until)
                break;
        }
    }
    // Signalled while spinning: the event is set or about to be, and the
    // wait below returns at once.
    return Wait(milliseconds);
}
} // namespace OrloComm

/*
 * Wraps a manual-reset system event. Set, Reset and the waits turn a refusal by the system into an
 * exception, and the unbounded wait runs through the timed one, so wait results are sorted in one
 * place.
 */
#include "comm/QoEvent.h"

#include "comm/Limits.h"
#include "comm/QoException.h"
#include "platform/core/Sync.h"

namespace OrloComm
{
CQoEvent::CQoEvent() : m_event(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CQoEvent::~CQoEvent()
{
    CloseHandle(m_event);
}

void CQoEvent::Set()
{
    if (!SetEvent(m_event))
        throw CWin32Exception("CQoEvent::Set()", GetLastError());
}

void CQoEvent::Reset()
{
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
    // Neither signalled nor timed out: the wait itself failed, which must not look like a time-out
    // to the caller.
    throw CWin32Exception("CQoEvent::Wait() - WaitForSingleObject", GetLastError());
}
} // namespace OrloComm

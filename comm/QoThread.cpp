/*
 * Runs an object's ThreadMain on its own thread and keeps the thread's handle. Start clears the
 * stop flag and stores the handle; Stop raises the flag and can wait for the end, while Terminate
 * ends the thread by force. CloseThreadHandle and IsRunning take the handle out atomically before
 * closing it, so only one of them closes it.
 */
#include "comm/QoThread.h"

#include "comm/Limits.h"
#include "comm/QoException.h"
#include "platform/core/Sync.h"
#include "platform/core/Thread.h"

namespace OrloComm
{
CQoThread::CQoThread() : m_name("CQoThread"), m_stop(1), m_thread(nullptr) {}

CQoThread::~CQoThread()
{
    CloseThreadHandle();
}

void CQoThread::CloseThreadHandle()
{
    HANDLE h = m_thread.exchange(nullptr);
    if (h)
        CloseHandle(h);
}

unsigned CQoThread::ThreadEntry(void* object)
{
    if (!object)
        return 0;
    return (unsigned)static_cast<CQoThread*>(object)->ThreadMain();
}

void CQoThread::Start()
{
    // This call also drops the handle of an ended thread, so the object can be started again.
    if (IsRunning())
        throw CQoException("CQoThread::Start()",
                           "Thread already running - you can only call Start() once!");
    CSyncLock::Scope scope(m_lock);
    // Checked again under the lock, for a second Start that passed the first check at the same
    // time.
    if (m_thread.load())
        throw CQoException("CQoThread::Start()",
                           "Thread already running - you can only call Start() once2!");
    // Cleared before the thread exists, so it can't meet the 1 left by the constructor or an
    // earlier Stop.
    m_stop.store(0);
    uintptr_t h = _beginthreadex(nullptr, 0, &CQoThread::ThreadEntry, this, 0, nullptr);
    if (h == 0)
        throw CWin32Exception("CQoThread::Start() - _beginthreadex", GetLastError());
    m_thread.store(reinterpret_cast<HANDLE>(h));
}

void CQoThread::Wait()
{
    if (!Wait(kUnboundedWaitMs))
        throw CQoException("CQoThread::Wait()", "Unexpected timeout on infinite wait");
}

bool CQoThread::Wait(DWORD milliseconds)
{
    HANDLE h = m_thread.load();
    if (!h)
        return true;
    DWORD r = WaitForSingleObject(h, milliseconds);
    if (r == WAIT_OBJECT_0)
        return true;
    if (r == WAIT_TIMEOUT)
        return false;
    throw CWin32Exception("CQoThread::Wait() - WaitForSingleObject", GetLastError());
}

void CQoThread::Stop(bool wait)
{
    // After Stop(false) the handle is still there, so a later Stop(true) can wait for the end.
    if (m_stop.load() != 0)
    {
        if (!m_thread.load())
            return;
        if (wait)
            Wait();
        return;
    }
    m_stop.store(1);
    if (wait)
    {
        Wait();
        CloseThreadHandle();
    }
}

bool CQoThread::Terminate(DWORD exitCode)
{
    HANDLE h = m_thread.load();
    if (h && TerminateThread(h, exitCode))
    {
        CloseThreadHandle();
        return true;
    }
    return false;
}

bool CQoThread::IsRunning()
{
    HANDLE h = m_thread.load();
    if (!h)
        return false;
    // Waits up to 1 ms, so asking about a live thread costs about that long.
    if (WaitForSingleObject(h, 1) == WAIT_OBJECT_0)
    {
        // Forget the ended thread, unless another caller did so already.
        if (m_thread.compare_exchange_strong(h, nullptr))
            CloseHandle(h);
        return false;
    }
    return true;
}
} // namespace OrloComm

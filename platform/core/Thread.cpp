#include "platform/core/Thread.h"

#include <future>
#include <memory>
#include <thread>

#include "platform/core/Sync.h"
#include "platform/core/SystemError.h"

namespace
{
// What the thread and its handle share; guarded by the wait lock, so a
// waiter sees the end and the exit code together.
struct ThreadState
{
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
};

class CThreadObject : public CKernelObject
{
public:
    explicit CThreadObject(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}
    ~CThreadObject() override
    {
        if (!m_thread.joinable())
            return;
        bool ended;
        {
            std::lock_guard<std::mutex> g(WaitLock());
            ended = m_state->ended;
        }
        // An ended body is only returning: joining costs nothing and leaves
        // nothing behind. A running thread (or a thread closing its own
        // handle) runs on detached.
        if (ended && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
        else
            m_thread.detach();
    }
    bool TryAcquire() override { return m_state->ended; }

    std::shared_ptr<ThreadState> m_state;
    std::thread m_thread;
};

CThreadObject* AsThread(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE)
        return nullptr;
    return dynamic_cast<CThreadObject*>(static_cast<CKernelObject*>(h));
}
} // namespace

uintptr_t _beginthreadex(void*, unsigned, THREAD_START_ROUTINE_EX start, void* argument,
                         unsigned initFlag, unsigned* threadId)
{
    if (!start)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (initFlag & CREATE_SUSPENDED)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    auto state = std::make_shared<ThreadState>();
    auto* object = new CThreadObject(state);
    std::promise<DWORD> started;
    std::future<DWORD> startedId = started.get_future();
    try
    {
        object->m_thread = std::thread(
            [state, start, argument, started = std::move(started)]() mutable
            {
                started.set_value(GetCurrentThreadId());
                unsigned result = start(argument);
                CKernelObject::Change(
                    [&]
                    {
                        state->exitCode = result;
                        state->ended = true;
                    });
            });
    }
    catch (...)
    {
        delete object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The new thread tells its id before it runs the body, so the id is
    // known to the caller before the body can end.
    DWORD id = startedId.get();
    {
        std::lock_guard<std::mutex> g(CKernelObject::WaitLock());
        state->id = id;
    }
    if (threadId)
        *threadId = id;
    return reinterpret_cast<uintptr_t>(static_cast<HANDLE>(static_cast<CKernelObject*>(object)));
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    CThreadObject* t = AsThread(thread);
    if (!t || !exitCode)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(CKernelObject::WaitLock());
    *exitCode = t->m_state->exitCode;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread)
{
    CThreadObject* t = AsThread(thread);
    if (!t)
        return 0;
    std::lock_guard<std::mutex> g(CKernelObject::WaitLock());
    return t->m_state->id;
}

BOOL TerminateThread(HANDLE, DWORD)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

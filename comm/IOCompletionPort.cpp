/*
 * Keeps completions in a first-in, first-out queue under one lock, with a worker pool that posts
 * into it. A null key is what StopWorkers posts to each worker, and Post turns null keys away, so
 * a caller's completion cannot look like that one.
 */
#include "comm/IOCompletionPort.h"

#include "comm/PooledObject.h"
#include "platform/core/Sync.h"

namespace OrloComm
{
void CIOCompletionPort::PostStatus(void* key, DWORD bytes, QO_OVERLAPPED* overlapped)
{
    CSyncLock::Scope scope(m_lock);
    m_queue.push_back({key, bytes, overlapped});
}

size_t CIOCompletionPort::GetQueuedCount()
{
    CSyncLock::Scope scope(m_lock);
    return m_queue.size();
}

bool CIOCompletionPort::TakeStatus(Completion& completion)
{
    CSyncLock::Scope scope(m_lock);
    if (m_queue.empty())
        return false;
    completion = m_queue.front();
    m_queue.pop_front();
    return true;
}

void CIOWorkerPool::StopWorkers()
{
    for (CQoThread* worker : m_workers)
    {
        worker->Stop(false);
        m_port.PostStatus(nullptr, 0, nullptr);
    }
}

int CIOWorkerPool::Post(void* key, DWORD bytes, QO_OVERLAPPED* overlapped)
{
    if (!key)
        return 0;
    m_port.PostStatus(key, bytes, overlapped);
    return 1;
}

void CIOWorkerPool::Shutdown()
{
    StopWorkers();
    if (!m_workers.empty())
    {
        m_event.Wait();
        Sleep(10);
    }
}

bool CIOWorkerPool::DispatchBuffer(CPooledObject* request, CIOBuffer* buffer)
{
    // Both references are taken before posting, so the objects stay alive while queued; whoever
    // takes the completion inherits them, as nothing here drops them.
    request->AddRef();
    buffer->AddRef();
    Post(request, 1, buffer->GetOverlapped());
    return true;
}
} // namespace OrloComm

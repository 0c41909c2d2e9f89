// A completion queue and the worker pool declared around it. The library
// never makes a worker pool and no worker takes completions, so these only
// queue; they are kept as part of the library's interface.
#pragma once

#include <deque>
#include <vector>

#include "comm/IOBuffer.h"
#include "comm/QoEvent.h"
#include "comm/QoThread.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
class CPooledObject;

class CIOCompletionPort
{
public:
    struct Completion
    {
        void* key;
        DWORD bytes;
        QO_OVERLAPPED* overlapped;
    };

    CIOCompletionPort() = default;
    virtual ~CIOCompletionPort() = default;
    CIOCompletionPort(const CIOCompletionPort&) = delete;
    CIOCompletionPort& operator=(const CIOCompletionPort&) = delete;

    // Queues one completion packet (this queue never refuses one).
    void PostStatus(void* key, DWORD bytes, QO_OVERLAPPED* overlapped);
    size_t GetQueuedCount();
    // Takes the oldest completion; false when none is queued.
    bool TakeStatus(Completion& completion);

private:
    CSyncLock m_lock;
    std::deque<Completion> m_queue;
};

class CIOWorkerPool
{
public:
    CIOWorkerPool() = default;
    virtual ~CIOWorkerPool() = default;

    // Asks each worker to stop, posting one empty completion per worker.
    void StopWorkers();
    // 0 (nothing posted) for a null key; else posts and returns 1.
    int Post(void* key, DWORD bytes, QO_OVERLAPPED* overlapped);
    // Stops the workers; with any, waits (bounded) for the pool's event.
    void Shutdown();
    // Adds a reference to the request and to the buffer and posts them.
    bool DispatchBuffer(CPooledObject* request, CIOBuffer* buffer);

    CIOCompletionPort& GetPort() { return m_port; }

private:
    CIOCompletionPort m_port;
    std::vector<CQoThread*> m_workers;
    CQoEvent m_event;
};
} // namespace OrloComm

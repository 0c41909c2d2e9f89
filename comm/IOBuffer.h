// Packet buffers: one heap block holding this header and, behind it, a data
// area of a capacity fixed when the buffer is made. Buffers are made, handed
// out (reference count 1), taken back and kept for reuse by an Allocator of
// one capacity; users hold references (AddRef/Release), never delete.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>

#include "comm/LinkList.h"
#include "comm/QoException.h"
#include "comm/SyncLock.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
// The system's overlapped-I/O record and transfer descriptor, kept so that a
// buffer can stand for one I/O operation as it did there.
struct QO_OVERLAPPED
{
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
struct QO_WSABUF
{
    ULONG len;
    char* buf;
};

class CIOBuffer
{
public:
    class Allocator;

    DWORD GetUsedLength() const { return m_used; }
    int GetCapacity() const { return m_capacity; }
    BYTE* GetData() { return reinterpret_cast<BYTE*>(this + 1); }
    const BYTE* GetData() const { return reinterpret_cast<const BYTE*>(this + 1); }
    bool GetDoNotReuse() const { return m_doNotReuse != 0; }
    Allocator* GetAllocator() const { return m_allocator; }
    QO_OVERLAPPED* GetOverlapped() { return &m_overlapped; }
    QO_WSABUF* GetWsaBuf() { return &m_wsabuf; }
    LONG GetRefCount() const { return m_ref.load(); }

    // Marks the whole data area free again (used 0).
    void Empty()
    {
        m_wsabuf.len = (ULONG)m_capacity;
        m_wsabuf.buf = reinterpret_cast<char*>(GetData());
        m_used = 0;
    }
    // Counts n bytes that the caller wrote behind the used ones itself; the
    // caller keeps within the capacity (nothing is checked).
    DWORD AddUsed(DWORD n)
    {
        m_used += n;
        return n;
    }
    // Appends n bytes; throws CQoException ("Not enough space in buffer")
    // and changes nothing when they do not fit.
    void AddData(const void* bytes, DWORD n)
    {
        if (m_used > (DWORD)m_capacity || (DWORD)m_capacity - m_used < n)
            throw CQoException("CIOBuffer::AddData", "Not enough space in buffer");
        memmove(GetData() + m_used, bytes, n);
        m_used += n;
    }
    void AddData(const void* bytes, int n)
    {
        if (n < 0)
            throw CQoException("CIOBuffer::AddData", "Not enough space in buffer");
        AddData(bytes, (DWORD)n);
    }
    void AddData(const void* bytes, size_t n)
    {
        if (n > 0xFFFFFFFFu)
            throw CQoException("CIOBuffer::AddData", "Not enough space in buffer");
        AddData(bytes, (DWORD)n);
    }

    LONG AddRef() { return m_ref.fetch_add(1) + 1; }
    // Drops one reference; the last one hands the buffer back to its
    // allocator. Releasing a buffer whose count is already 0 prints a
    // message and does nothing else.
    LONG Release();

private:
    friend class Allocator;
    CIOBuffer(Allocator* allocator, int capacity);
    ~CIOBuffer() = default;

    QO_OVERLAPPED m_overlapped;
    CLinkList::Link m_link;
    std::atomic<LONG> m_allocationWord;
    std::atomic<LONG> m_ref;
    DWORD m_releaseWords[2];
    BYTE m_doNotReuse;
    QO_WSABUF m_wsabuf;
    Allocator* m_allocator;
    int m_capacity;
    DWORD m_used;

    static CIOBuffer* FromLink(CLinkList::Link* link);
};

// Makes buffers of one capacity and keeps up to maxFree returned ones on a
// free list (most recently returned first; 0 = no limit). Both lists are
// guarded by the allocator's lock; the four hooks run under it.
class CIOBuffer::Allocator
{
public:
    Allocator(int capacity, int maxFree);
    // To be followed by Configure.
    Allocator();
    virtual ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    void Configure(int capacity, int maxFree);

    // A buffer with reference count 1 and used 0, or null when none could be
    // made (out of memory). Never throws.
    CIOBuffer* Allocate();
    // Called by CIOBuffer::Release only; throws CQoException for null.
    void Release(CIOBuffer* buffer);
    // Destroys every buffer of both lists (in-use ones too).
    void FreeAll();

    int GetBufferCapacity() const { return m_capacity; }
    int GetMaxFree() const { return m_maxFree; }
    LONG GetFreeCount();
    LONG GetInUseCount();

protected:
    virtual void AfterCreate() {}
    virtual void AfterAllocate() {}
    virtual void BeforeRelease() {}
    virtual void AfterDestroy() {}

private:
    void Destroy(CIOBuffer* buffer);

    int m_capacity = 0;
    CLinkList m_free;
    CLinkList m_inUse;
    CLinkList m_spare;
    int m_maxFree = 0;
    CSyncLock m_lock;
};
} // namespace OrloComm

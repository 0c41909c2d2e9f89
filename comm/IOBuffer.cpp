/*
 * Hands out reference-counted packet buffers and takes them back for reuse. Allocate takes a
 * buffer from the free list or makes one, then puts it on the in-use list; the last
 * CIOBuffer::Release passes it to the allocator's Release, which keeps or destroys it. The lists
 * change under the allocator's lock. The allocator must outlive the use of its buffers, since its
 * destructor frees those still in use too.
 */
#include "comm/IOBuffer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace OrloComm
{
CIOBuffer::CIOBuffer(Allocator* allocator, int capacity)
    : m_overlapped{}, m_allocationWord(0), m_ref(1), m_releaseWords{0, 0},
      m_doNotReuse(0), m_wsabuf{0, nullptr}, m_allocator(allocator), m_capacity(capacity), m_used(0)
{
    Empty();
}

CIOBuffer* CIOBuffer::FromLink(CLinkList::Link* link)
{
    static_assert(std::is_standard_layout_v<CIOBuffer>, "offsetof needs a standard layout");
    return CLinkList::ObjectOf<CIOBuffer>(link, offsetof(CIOBuffer, m_link));
}

LONG CIOBuffer::Release()
{
    if (m_ref.load() == 0)
    {
        fputs("CIOBuffer::Release() m_ref is already 0", stdout);
        return 0;
    }
    // fetch_sub gives the old count, so only the caller that takes it from 1 to 0 goes on to
    // return the buffer.
    LONG left = m_ref.fetch_sub(1) - 1;
    if (left != 0)
        return left;
    m_releaseWords[0] = m_releaseWords[1] = 0;
    m_used = 0;
    m_allocator->Release(this);
    return 0;
}

CIOBuffer::Allocator::Allocator(int capacity, int maxFree)
    : m_capacity(capacity), m_maxFree(maxFree)
{
}

CIOBuffer::Allocator::Allocator() = default;

CIOBuffer::Allocator::~Allocator()
{
    try
    {
        // A derived class's part is already gone here, so its hook overrides no longer run.
        FreeAll();
    }
    catch (...)
    {
    }
}

void CIOBuffer::Allocator::Configure(int capacity, int maxFree)
{
    m_capacity = capacity;
    m_maxFree = maxFree;
}

CIOBuffer* CIOBuffer::Allocator::Allocate()
{
    CSyncLock::Scope scope(m_lock);
    CIOBuffer* buffer = nullptr;
    try
    {
        if (m_free.IsEmpty())
        {
            // Header and data share one block, which is why the object is built in place and
            // Destroy calls the destructor itself before freeing the raw memory.
            void* block = ::operator new(sizeof(CIOBuffer) + (size_t)m_capacity, std::nothrow);
            if (!block)
                return nullptr;
            buffer = new (block) CIOBuffer(this, m_capacity);
            buffer->m_allocationWord.exchange(0);
            AfterCreate();
        }
        else
        {
            buffer = FromLink(m_free.PopFront());
            buffer->m_allocationWord.exchange(0);
            // The last Release left the count at 0, so this makes it 1; a new buffer gets its 1
            // from the constructor.
            buffer->AddRef();
        }
        m_inUse.PushFront(&buffer->m_link);
        AfterAllocate();
    }
    catch (...)
    {
        // A failing hook: the buffer obtained so far is still handed out.
    }
    return buffer;
}

void CIOBuffer::Allocator::Release(CIOBuffer* buffer)
{
    if (!buffer)
        throw CQoException("CIOBuffer::Allocator::Release()", "pBuffer is null");
    CSyncLock::Scope scope(m_lock);
    BeforeRelease();
    // Must come before PushFront, because a node can be in one list only.
    buffer->m_link.Unlink();
    // With a limit of 1000, a buffer coming back while 1000 are free is destroyed; a limit of 0
    // keeps them all.
    if (buffer->m_doNotReuse || (m_maxFree != 0 && m_free.GetCount() >= m_maxFree))
    {
        Destroy(buffer);
        return;
    }
    buffer->Empty();
    m_free.PushFront(&buffer->m_link);
}

void CIOBuffer::Allocator::Destroy(CIOBuffer* buffer)
{
    if (buffer)
    {
        buffer->m_allocationWord.exchange(0);
        try
        {
            buffer->m_link.Unlink();
        }
        catch (...)
        {
        }
        buffer->~CIOBuffer();
        ::operator delete(buffer);
    }
    AfterDestroy();
}

void CIOBuffer::Allocator::FreeAll()
{
    CSyncLock::Scope scope(m_lock);
    // PopFront has already cleared the node's owner, so the Unlink in Destroy does nothing for
    // these buffers.
    while (CLinkList::Link* link = m_inUse.PopFront())
    {
        BeforeRelease();
        Destroy(FromLink(link));
    }
    while (CLinkList::Link* link = m_free.PopFront())
        Destroy(FromLink(link));
}

LONG CIOBuffer::Allocator::GetFreeCount()
{
    CSyncLock::Scope scope(m_lock);
    return m_free.GetCount();
}

LONG CIOBuffer::Allocator::GetInUseCount()
{
    CSyncLock::Scope scope(m_lock);
    return m_inUse.GetCount();
}
} // namespace OrloComm

/*
 * Recycles request objects through a free list and an in-use list guarded by one lock. Get reuses
 * the most recently returned object or makes a new one, and the last CPooledObject::Release sends
 * it to Recycle, which resets and keeps it or deletes it.
 */
#include "comm/ObjectPool.h"

#include <cstddef>
#include <new>

#include "comm/FixCall.h"

namespace OrloComm
{
LONG CPooledObject::Release()
{
    LONG n = m_ref.fetch_sub(1) - 1;
    // After Recycle the object may be deleted or in use again, so only the local n is read from
    // here on.
    if (n == 0 && m_pool)
        m_pool->Recycle(this);
    return n;
}

CPooledObject* CObjectPool::FromLink(CLinkList::Link* link)
{
    return link ? static_cast<CPooledObject::PoolLink*>(link)->object : nullptr;
}

CObjectPool::~CObjectPool()
{
    CSyncLock::Scope lock(m_lock);
    while (CLinkList::Link* l = m_inUse.PopFront())
        delete FromLink(l);
    while (CLinkList::Link* l = m_free.PopFront())
        delete FromLink(l);
}

CFixCall* CObjectPool::Get()
{
    CSyncLock::Scope lock(m_lock);
    CFixCall* call;
    if (CLinkList::Link* l = m_free.PopFront())
    {
        // The cast relies on the free list holding CFixCall objects, the type made below.
        call = static_cast<CFixCall*>(FromLink(l));
        call->AddRef(); // 0 -> 1
    }
    else
    {
        call = new (std::nothrow) CFixCall(this);
        if (!call)
            return nullptr;
    }
    m_inUse.PushFront(&call->m_link);
    return call;
}

void CObjectPool::Recycle(CPooledObject* object)
{
    if (!object)
        return;
    bool drop;
    {
        CSyncLock::Scope lock(m_lock);
        object->m_link.Unlink();
        // With a limit of 300, an object returned while 300 are free is dropped; 0 means no limit.
        drop = m_maxFree != 0 && m_free.GetCount() >= m_maxFree;
        if (!drop)
        {
            // Reset before the object is listed as free: Get may hand it out
            // the moment it is on the list.
            object->Reset();
            m_free.PushFront(&object->m_link);
        }
    }
    // The object is in no list by now, so its destructor can run without holding up the pool's
    // other users.
    if (drop)
        delete object;
}

void CObjectPool::SetMaxFree(LONG maxFree)
{
    CSyncLock::Scope lock(m_lock);
    m_maxFree = maxFree;
}

LONG CObjectPool::GetFreeCount()
{
    CSyncLock::Scope lock(m_lock);
    return m_free.GetCount();
}

LONG CObjectPool::GetInUseCount()
{
    CSyncLock::Scope lock(m_lock);
    return m_inUse.GetCount();
}
} // namespace OrloComm

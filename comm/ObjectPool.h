// A locked pool of request objects: a free list of reset objects for reuse
// and an in-use list of the ones handed out. Every connection's session owns
// one (at most 300 kept free); the voucher library's copy of the request code
// takes its objects from the same pool, so the layout here is shared.
#pragma once

#include "comm/LinkList.h"
#include "comm/PooledObject.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
class CFixCall;

class CObjectPool
{
public:
    // maxFree: how many free objects are kept; 0 = no limit.
    CObjectPool() : CObjectPool(0) {}
    explicit CObjectPool(LONG maxFree) : m_maxFree(maxFree) {}
    // Under the lock: deletes every object still in use, then every free one.
    virtual ~CObjectPool();
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // A request object with one reference, bound to this pool and on its
    // in-use list: the head of the free list, or a new one. Null only when
    // memory runs out.
    CFixCall* Get();
    // Called by the last CPooledObject::Release: deletes the object when the
    // free list already holds maxFree objects, else resets it and keeps it.
    void Recycle(CPooledObject* object);

    void SetMaxFree(LONG maxFree);
    LONG GetMaxFree() const { return m_maxFree; }
    LONG GetFreeCount();
    LONG GetInUseCount();

private:
    static CPooledObject* FromLink(CLinkList::Link* link);

    LONG m_maxFree;
    CLinkList m_free;
    CLinkList m_inUse;
    CSyncLock m_lock;
};
} // namespace OrloComm

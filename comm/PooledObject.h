// Base of the reference-counted objects that a CObjectPool hands out and
// takes back: the last Release returns the object to its pool, which resets
// it for reuse or deletes it.
#pragma once

#include <atomic>

#include "comm/LinkList.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CObjectPool;

class CPooledObject
{
public:
    // Brings the object back to its freshly made state (run by the pool).
    virtual void Reset() = 0;
    virtual ~CPooledObject() = default;
    CPooledObject(const CPooledObject&) = delete;
    CPooledObject& operator=(const CPooledObject&) = delete;

    // Atomic increment; returns the new count.
    LONG AddRef() { return m_ref.fetch_add(1) + 1; }
    // Atomic decrement; at 0 the object goes back to its pool (an object
    // without a pool is left alone). Returns the new count.
    LONG Release();
    LONG GetRefCount() const { return m_ref.load(); }
    CObjectPool* GetPool() const { return m_pool; }

protected:
    explicit CPooledObject(CObjectPool* pool) : m_pool(pool) { m_link.object = this; }

private:
    friend class CObjectPool;
    // The list node knows its object: a class with virtual functions has no
    // offsetof, so the node cannot be turned back into the object by offset.
    struct PoolLink : CLinkList::Link
    {
        CPooledObject* object = nullptr;
    };
    PoolLink m_link; // on the pool's free or in-use list
    CObjectPool* m_pool;
    std::atomic<LONG> m_ref{1};
};
} // namespace OrloComm

// Global memory blocks: the currency of the clipboard and of streams on
// memory. Every block is kept in one table, so a stale or foreign handle is
// refused instead of followed.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/core/Win32.h"
#include "platform/ui/MessageBox.h"

namespace
{
struct Block
{
    unsigned char* data = nullptr; // size + 1 bytes: a text always ends in a 0
    size_t size = 0;
    bool moveable = false;
    int locks = 0;
};

struct Table
{
    std::mutex lock;
    std::unordered_map<HGLOBAL, Block*> blocks;
};

Table& T()
{
    static Table* t = new Table; // lives as long as any block may be freed
    return *t;
}

Block* Find(HGLOBAL h)
{
    auto it = T().blocks.find(h);
    return it == T().blocks.end() ? nullptr : it->second;
}
} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    auto* b = new Block;
    b->data = static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? calloc(bytes + 1, 1)
                                                                  : malloc(bytes + 1));
    if (!b->data)
    {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->data[bytes] = 0;
    b->size = bytes;
    b->moveable = (flags & GMEM_MOVEABLE) != 0;
    HGLOBAL h = b->moveable ? (HGLOBAL)b : (HGLOBAL)b->data;
    std::lock_guard<std::mutex> g(T().lock);
    T().blocks[h] = b;
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags)
{
    std::lock_guard<std::mutex> g(T().lock);
    Block* b = Find(h);
    // A fixed block moves only when the caller allows it; a locked moveable
    // one never does.
    if (!b || (!b->moveable && !(flags & GMEM_MOVEABLE) && bytes > b->size) ||
        (b->moveable && b->locks > 0))
    {
        SetLastError(b ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(realloc(b->data, bytes + 1));
    if (!data)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) && bytes > b->size)
        memset(data + b->size, 0, bytes - b->size);
    data[bytes] = 0;
    b->data = data;
    b->size = bytes;
    if (b->moveable)
        return h;
    T().blocks.erase(h);
    T().blocks[(HGLOBAL)data] = b;
    return (HGLOBAL)data;
}

LPVOID GlobalLock(HGLOBAL h)
{
    std::lock_guard<std::mutex> g(T().lock);
    Block* b = Find(h);
    if (!b)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (b->moveable)
        b->locks++;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL h)
{
    std::lock_guard<std::mutex> g(T().lock);
    Block* b = Find(h);
    if (!b || !b->moveable || b->locks == 0)
        return FALSE;
    return --b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL h)
{
    std::lock_guard<std::mutex> g(T().lock);
    Block* b = Find(h);
    return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> g(T().lock);
    Block* b = Find(h);
    if (!b)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return h;
    }
    T().blocks.erase(h);
    free(b->data);
    delete b;
    return nullptr;
}

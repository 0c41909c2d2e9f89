#include "platform/core/LocalMemory.h"

#include <cstdlib>

#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    if (flags & ~(UINT)LMEM_ZEROINIT)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero-byte block is still a distinct block, as on Win32.
    void* p = (flags & LMEM_ZEROINIT) ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

HLOCAL LocalFree(HLOCAL mem)
{
    free(mem);
    return nullptr;
}

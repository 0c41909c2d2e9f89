/*
 * Win32-style module calls on top of the dl functions, with failures turned into last-error codes;
 * the handle passed around is the dlopen handle itself.
 */
#include "platform/core/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include "platform/core/ModuleEntry.h"
#include "platform/core/Sync.h"
#include "platform/core/SystemError.h"

HMODULE LoadLibrary(LPCSTR path)
{
    if (!path || path[0] != '/')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h)
    {
        // dlopen gives no error code, so whether the path exists decides between a missing module
        // and a bad one.
        struct stat st;
        SetLastError(stat(path, &st) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A library whose module entry refused the attach is not loaded.
    struct link_map* map = nullptr;
    if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && ModuleEntryFailed((HINSTANCE)map->l_addr))
    {
        // Closing gives back the use dlopen just counted, so a refused library leaves nothing for
        // the caller to free.
        dlclose(h);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return h;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (!module || !name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    dlerror();
    void* p = dlsym(module, name);
    if (!p)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return p;
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module || dlclose(module) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

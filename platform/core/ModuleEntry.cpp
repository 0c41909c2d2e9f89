/*
 * Runs a library's entry and remembers, by load address, a module whose attach returned FALSE
 * until its detach.
 */
#include "platform/core/ModuleEntry.h"

#include <dlfcn.h>
#include <mutex>
#include <set>

namespace
{
std::mutex& Lock()
{
    // Built on first use, as library constructors can run before this file's globals would be
    // initialised.
    static std::mutex m;
    return m;
}

std::set<HINSTANCE>& Failed()
{
    static std::set<HINSTANCE> s;
    return s;
}
} // namespace

HINSTANCE ModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info))
        return nullptr;
    return (HINSTANCE)info.dli_fbase;
}

void RunModuleEntry(MODULEENTRYPROC entry, const void* anchor, DWORD reason)
{
    HINSTANCE module = ModuleFromAddress(anchor);
    if (!entry)
        return;
    BOOL ok = entry(module, reason, nullptr);
    // Taken only after entry returns: an entry that loads another library can re-enter this
    // function, and the mutex is not recursive.
    std::lock_guard<std::mutex> g(Lock());
    if (reason == DLL_PROCESS_ATTACH && !ok)
        Failed().insert(module);
    else if (reason == DLL_PROCESS_DETACH)
        Failed().erase(module);
}

bool ModuleEntryFailed(HINSTANCE module)
{
    std::lock_guard<std::mutex> g(Lock());
    return Failed().count(module) != 0;
}

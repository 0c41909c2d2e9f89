// The per-module resource registry, the current resource module and the
// Win32 look-up functions over it.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/core/CString.h"
#include "platform/ui/res/Resources.h"

namespace
{
// Keeps a process-wide list of resource tables, one record per registration object, and answers
// Win32-style look-ups from it. A registration adds its table when constructed and takes it out
// when destroyed. A look-up scans the records under a module's handle and returns a pointer into a
// table, which then serves as the HRSRC; loading and sizing test that pointer against the
// registered tables before reading through it. One lock covers both the list and the current
// module. Strings take the same path, then need a walk through a block of sixteen.
struct ModuleRec
{
    HINSTANCE handle;
    const ResEntry* entries;
    int count;
};

struct Registry
{
    std::recursive_mutex lock;
    std::vector<ModuleRec> modules;
    HINSTANCE current = nullptr;
};

Registry& R()
{
    // Allocated once and never deleted, so registrations destroyed during static destruction still
    // find a live lock and list.
    static auto* r = new Registry;
    return *r;
}

bool AsciiEqualNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z')
            x = (char)(x - 32);
        if (y >= 'a' && y <= 'z')
            y = (char)(y - 32);
        if (x != y)
            return false;
    }
    // Equal only if both ended together: "AB" against "ABC" leaves 0 against 'C'.
    return *a == *b;
}

// A name given as MAKEINTRESOURCE(n) or "#n" is the number n.
bool AsNumber(LPCSTR name, WORD* id)
{
    if (IS_INTRESOURCE(name)) {
        *id = (WORD)(ULONG_PTR)name;
        return true;
    }
    if (name[0] == '#') {
        unsigned long v = 0;
        const char* p = name + 1;
        if (!*p)
            return false;
        for (; *p; ++p) {
            // Testing v before it grows keeps a long digit string from overflowing it. "#70000"
            // gets through the loop, v being 7000 before its last digit, and is refused by the
            // check after it.
            if (*p < '0' || *p > '9' || v > 0xFFFF)
                return false;
            v = v * 10 + (unsigned long)(*p - '0');
        }
        if (v > 0xFFFF)
            return false;
        *id = (WORD)v;
        return true;
    }
    return false;
}

bool Matches(WORD entryId, const char* entryName, LPCSTR want)
{
    // Null would pass IS_INTRESOURCE and be taken for the number 0.
    if (!want)
        return false;
    WORD id;
    // A wanted number matches only entries without a name. "#12x" is not a number, so it is
    // compared as a name.
    if (AsNumber(want, &id))
        return !entryName && entryId == id;
    return entryName && AsciiEqualNoCase(entryName, want);
}

const ResEntry* Lookup(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!name || !type)
        return nullptr;
    HINSTANCE h = module ? module : ResExecutableModule();
    std::lock_guard<std::recursive_mutex> g(R().lock);
    for (const ModuleRec& m : R().modules) {
        // The scan goes on after a record without a match, because one module can have registered
        // several tables; the earliest match wins.
        if (m.handle != h)
            continue;
        for (int i = 0; i < m.count; ++i) {
            const ResEntry& e = m.entries[i];
            if (Matches(e.typeId, e.typeName, type) && Matches(e.id, e.name, name))
                return &e;
        }
    }
    return nullptr;
}

// An HRSRC is the address of a table entry, so it is known only while it lies within a registered
// table. One kept after its registration ended fails here and is never read.
bool Known(HRSRC res)
{
    std::lock_guard<std::recursive_mutex> g(R().lock);
    for (const ModuleRec& m : R().modules)
        if ((const ResEntry*)res >= m.entries && (const ResEntry*)res < m.entries + m.count)
            return true;
    return false;
}

int FirstObject(struct dl_phdr_info* info, size_t, void* out)
{
    ElfW(Addr) lowest = ~(ElfW(Addr))0;
    // An executable linked at a fixed address has dlpi_addr 0 and, say, a lowest segment at
    // 0x400000, giving 0x400000. The sum has the same form as dladdr's dli_fbase, so handles from
    // both sources compare equal.
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            lowest = std::min(lowest, info->dlpi_phdr[i].p_vaddr);
    *static_cast<uintptr_t*>(out) = (uintptr_t)(info->dlpi_addr + lowest);
    return 1;  // the executable comes first
}
} // namespace

HINSTANCE ResModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info))
        return nullptr;
    return (HINSTANCE)info.dli_fbase;
}

HINSTANCE ResExecutableModule()
{
    static uintptr_t base = [] {
        uintptr_t b = 0;
        dl_iterate_phdr(FirstObject, &b);
        return b;
    }();
    return (HINSTANCE)base;
}

ResModuleRegistration::ResModuleRegistration(const void* anchor, const ResEntry* entries, int count)
    : m_module(ResModuleFromAddress(anchor)), m_entries(entries)
{
    std::lock_guard<std::recursive_mutex> g(R().lock);
    R().modules.push_back(ModuleRec{m_module, entries, count});
}

ResModuleRegistration::~ResModuleRegistration()
{
    std::lock_guard<std::recursive_mutex> g(R().lock);
    auto& ms = R().modules;
    // Tables are told apart by address, so a different table of the same module stays registered.
    ms.erase(std::remove_if(ms.begin(), ms.end(), [&](const ModuleRec& m) { return m.entries == m_entries; }), ms.end());
    // With current null, the getter answers the executable again.
    if (R().current == m_module)
        R().current = nullptr;
}

// Returns a copy with each handle once, so callers can loop over it without holding the lock.
std::vector<HINSTANCE> ResModules()
{
    std::lock_guard<std::recursive_mutex> g(R().lock);
    std::vector<HINSTANCE> out;
    for (const ModuleRec& m : R().modules)
        if (std::find(out.begin(), out.end(), m.handle) == out.end())
            out.push_back(m.handle);
    return out;
}

HINSTANCE ResGetCurrentModule()
{
    std::lock_guard<std::recursive_mutex> g(R().lock);
    return R().current ? R().current : ResExecutableModule();
}

void ResSetCurrentModule(HINSTANCE module)
{
    std::lock_guard<std::recursive_mutex> g(R().lock);
    R().current = module;
}

HINSTANCE ResFindModule(LPCSTR name, LPCSTR type)
{
    HINSTANCE cur = ResGetCurrentModule();
    if (Lookup(cur, name, type))
        return cur;
    for (HINSTANCE m : ResModules())
        if (m != ResExecutableModule() && Lookup(m, name, type))
            return m;
    if (Lookup(ResExecutableModule(), name, type))
        return ResExecutableModule();
    return nullptr;
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) { return (HRSRC)Lookup(module, name, type); }

// Type and name come in the opposite order to FindResource, and the language is ignored.
HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD) { return FindResource(module, name, type); }

HGLOBAL LoadResource(HMODULE, HRSRC res)
{
    if (!res || !Known(res))
        return nullptr;
    return (HGLOBAL)((const ResEntry*)res)->data;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC res)
{
    if (!res || !Known(res))
        return 0;
    return ((const ResEntry*)res)->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

// String blocks hold 16 strings: each a 16-bit length, the GBK bytes and a
// terminating zero that the length leaves out.
int LoadString(HINSTANCE module, UINT id, LPSTR buf, int size)
{
    if (!buf)
        return 0;
    // String 35 is in block 3 (35 >> 4 is 2, plus 1), at index 3 (35 & 15).
    HRSRC r = FindResource(module, MAKEINTRESOURCE((id >> 4) + 1), RT_STRING);
    const unsigned char* p = r ? static_cast<const unsigned char*>(LockResource(LoadResource(module, r))) : nullptr;
    DWORD n = r ? SizeofResource(module, r) : 0;
    const char* found = nullptr;
    int len = 0;
    DWORD pos = 0;
    for (UINT i = 0; p && i < 16; ++i) {
        if (pos + 2 > n)
            break;
        int l = p[pos] | (p[pos + 1] << 8);
        pos += 2;
        // The extra 1 is the terminating zero. A block cut short ends the walk with found still
        // null.
        if (pos + (DWORD)l + 1 > n)
            break;
        if (i == (id & 15)) {
            found = reinterpret_cast<const char*>(p + pos);
            len = l;
            break;
        }
        pos += (DWORD)l + 1;
    }
    // In this mode buf must have room for a pointer; an absent string stores null there.
    if (size == 0) {
        *reinterpret_cast<LPCSTR*>(buf) = found;
        return found ? len : 0;
    }
    if (size < 0)
        return 0;
    if (!found || len == 0) {
        buf[0] = 0;
        return 0;
    }
    // With size 4 and two double-byte characters, copy is 3; the loop takes the first, stops as 2
    // + 2 exceeds 3, and 2 bytes are returned.
    int copy = std::min(len, size - 1);
    // Never end on the first byte of a double-byte character.
    int i = 0;
    while (i < copy) {
        int step = IsDBCSLeadByte((BYTE)found[i]) ? 2 : 1;
        if (i + step > copy)
            break;
        i += step;
    }
    std::memcpy(buf, found, (size_t)i);
    buf[i] = 0;
    return i;
}

/*
 * Turns a small subset of SDDL text into a fixed-size block, and turns such a block back into
 * Linux mode bits. Parsing collects the rights of the owner and of everyone in a local Descriptor,
 * and only a list accepted to its end is copied to the heap. The mark stored with the bits is what
 * SecurityDescriptorMode compares before it uses them.
 */
#include "platform/core/SecurityDescriptor.h"

#include <cstring>
#include <string>

#include "platform/core/LocalMemory.h"
#include "platform/core/WinError.h"
#include "platform/core/Sync.h"

namespace
{
// The block behind a descriptor: a mark and the permission bits it grants
// to the owner and to everyone, as rwx triples.
struct Descriptor
{
    char mark[8];
    unsigned owner;
    unsigned everyone;
};
const char kMark[8] = {'s', 'd', 'd', 'l', 'm', 'o', 'd', 'e'};

// The first three values equal the digits of an octal mode. kAll lies outside them because its
// meaning depends on file or folder, which is not known until Triple runs.
enum : unsigned
{
    kRead = 4,
    kWrite = 2,
    kRun = 1,
    kAll = 8 // read and write; search as well for a folder
};

// The whole field must be one code, so a joined form such as "GRGW" is refused. On false, bits is
// left as it was.
bool Rights(const std::string& r, unsigned& bits)
{
    if (r == "GA" || r == "FA")
        bits = kAll;
    else if (r == "GR" || r == "FR")
        bits = kRead;
    else if (r == "GW" || r == "FW")
        bits = kWrite;
    else if (r == "GX" || r == "FX")
        bits = kRun;
    else
        return false;
    return true;
}

// kAll becomes 6 for a file and 7 for a folder.
unsigned Triple(unsigned bits, bool folder)
{
    unsigned t = bits & (kRead | kWrite | kRun);
    if (bits & kAll)
        t |= kRead | kWrite | (folder ? kRun : 0);
    return t;
}

// The entries after "D:" or "D:P"; false for anything outside the form.
bool ParseEntries(const char* p, Descriptor& d)
{
    // An empty list passes and leaves both masks zero, which later gives mode 0.
    while (*p)
    {
        if (*p != '(')
            return false;
        const char* close = strchr(p, ')');
        if (!close)
            return false;
        std::string entry(p + 1, close);
        // type;flags;rights;object;inherited object;trustee
        std::string parts[6];
        size_t at = 0;
        for (int i = 0; i < 6; ++i)
        {
            size_t semi = entry.find(';', at);
            // Exactly five semicolons are required: each of the first five fields must end in one,
            // and the sixth must contain none.
            if ((i < 5) != (semi != std::string::npos))
                return false;
            parts[i] = entry.substr(at, i < 5 ? semi - at : std::string::npos);
            at = semi + 1;
        }
        unsigned bits;
        if (parts[0] != "A" || !parts[1].empty() || !parts[3].empty() || !parts[4].empty() ||
            !Rights(parts[2], bits))
            return false;
        // Rights add up over the entries, so GR and GW for the same trustee give 6.
        if (parts[5] == "OW" || parts[5] == "CO")
            d.owner |= bits;
        else if (parts[5] == "WD")
            d.everyone |= bits;
        else
            return false;
        p = close + 1;
    }
    return true;
}
} // namespace

BOOL ConvertStringSecurityDescriptorToSecurityDescriptor(LPCSTR text, DWORD revision,
                                                         PSECURITY_DESCRIPTOR* descriptor,
                                                         ULONG* size)
{
    if (descriptor)
        *descriptor = nullptr;
    if (!text || !descriptor || revision != SDDL_REVISION_1)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Descriptor d{};
    memcpy(d.mark, kMark, sizeof kMark);
    const char* p = text;
    if (strncmp(p, "D:", 2) != 0)
    {
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    p += 2;
    // Protected or not, nothing is inherited here: the list is all there is.
    if (*p == 'P')
        ++p;
    if (!ParseEntries(p, d))
    {
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    void* block = LocalAlloc(LMEM_FIXED, sizeof d);
    if (!block)
        return FALSE;
    memcpy(block, &d, sizeof d);
    *descriptor = block;
    if (size)
        *size = (ULONG)sizeof d;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SecurityDescriptorMode(PSECURITY_DESCRIPTOR descriptor, BOOL isFolder, unsigned* mode)
{
    if (!descriptor || !mode)
        return FALSE;
    Descriptor d;
    memcpy(&d, descriptor, sizeof d);
    if (memcmp(d.mark, kMark, sizeof kMark) != 0)
        return FALSE;
    const unsigned everyone = Triple(d.everyone, isFolder != FALSE);
    // The owner is part of everyone and gets those bits too; the group gets the same digit as
    // everyone. For a file, GA for OW and GR for WD give 6 and 4, hence mode 0644.
    const unsigned owner = Triple(d.owner, isFolder != FALSE) | everyone;
    *mode = (owner << 6) | (everyone << 3) | everyone;
    return TRUE;
}

/*
 * Finds the version block in an ELF file and looks up values in a copy of it.
 * GetFileVersionInfoSize and GetFileVersionInfo each read the file anew through ReadBlock, which
 * walks the section headers and trims the block to its stated length. VerQueryValue touches no
 * file: it moves a Cursor over the caller's copy and returns pointers into it, so that copy must
 * outlive them. The length at offset 4 ties the steps together, since the copying call sets it to
 * the bytes really copied and the query takes it as its limit.
 */
#include "platform/core/VersionInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

namespace
{
// Delivers all n bytes or fails. A short read goes on from where it stopped, and reaching the end
// of the file early counts as failure.
bool ReadAt(int fd, void* buf, size_t n, off_t at)
{
    size_t done = 0;
    while (done < n)
    {
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, at + (off_t)done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += (size_t)r;
    }
    return true;
}

uint32_t U32(const uint8_t* p)
{
    // The top byte is widened first because shifting a value of 0x80 or more by 24 would overflow
    // a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint16_t U16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

// The version block of an ELF file (64-bit, this machine's byte order):
// every offset and size of the headers is checked against the file.
DWORD ReadBlock(const char* file, std::vector<uint8_t>* out)
{
    std::string path = NativePath(file);
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the S_ISREG
    // test then turns it down.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno);
    struct stat st;
    // Unfit headers, failed reads and a missing section all fall through to this answer; only the
    // fstat branch and a block that was found replace it.
    DWORD result = ERROR_RESOURCE_TYPE_NOT_FOUND;
    Elf64_Ehdr eh;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result = ERROR_ACCESS_DENIED;
    else if (ReadAt(fd, &eh, sizeof eh, 0) && memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
             eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_ident[EI_DATA] == ELFDATA2LSB &&
             eh.e_shentsize == sizeof(Elf64_Shdr) && eh.e_shnum > 0 && eh.e_shnum < 0xFF00 &&
             eh.e_shstrndx < eh.e_shnum && eh.e_shoff < (Elf64_Off)st.st_size &&
             (Elf64_Off)st.st_size - eh.e_shoff >= (Elf64_Off)eh.e_shnum * sizeof(Elf64_Shdr))
    {
        // The tests above put the whole header table inside the file and the name index below
        // e_shnum. The reference into sh holds real values only after the ReadAt below has
        // succeeded.
        std::vector<Elf64_Shdr> sh(eh.e_shnum);
        const Elf64_Shdr& names = sh[eh.e_shstrndx];
        std::vector<char> strtab;
        auto inFile = [&](const Elf64_Shdr& s)
        {
            // A NOBITS section occupies no bytes in the file. Comparing the offset first keeps the
            // subtraction from wrapping.
            return s.sh_type != SHT_NOBITS && s.sh_offset <= (Elf64_Off)st.st_size &&
                   s.sh_size <= (Elf64_Off)st.st_size - s.sh_offset;
        };
        if (ReadAt(fd, sh.data(), sh.size() * sizeof(Elf64_Shdr), (off_t)eh.e_shoff) &&
            inFile(names) && names.sh_size < (1u << 24))
        {
            // The extra zero byte ends the last name even if the table does not, so strcmp stays
            // inside the buffer. An empty strtab tells the loop that no names could be read.
            strtab.resize(names.sh_size + 1, 0);
            if (!ReadAt(fd, strtab.data(), names.sh_size, (off_t)names.sh_offset))
                strtab.clear();
        }
        for (const Elf64_Shdr& s : sh)
        {
            if (strtab.empty() || s.sh_name >= names.sh_size ||
                strcmp(strtab.data() + s.sh_name, versionblock::kSection) != 0)
                continue;
            // The first section with the right name decides, hence break and not continue. The
            // minimum is 64 + 8 = 72 bytes, enough for one translation and the table count.
            if (!inFile(s) || s.sh_size < versionblock::kTranslationOffset + 8)
                break;
            // A section above the 64 KiB cap can still be used, as long as the first block in it
            // ends within the bytes read.
            std::vector<uint8_t> b(
                (size_t)std::min<Elf64_Xword>(s.sh_size, versionblock::kMaxBlock));
            if (!ReadAt(fd, b.data(), b.size(), (off_t)s.sh_offset))
                break;
            uint32_t n = U32(b.data() + 4);
            // Two scripts linked into one module concatenate: the first block counts.
            if (U32(b.data()) != versionblock::kMagic || n < versionblock::kTranslationOffset + 8 ||
                n > b.size())
                break;
            b.resize(n);
            *out = std::move(b);
            result = ERROR_SUCCESS;
            break;
        }
    }
    ::close(fd);
    return result;
}

bool SameName(const char* a, size_t na, const char* b, size_t nb)
{
    // With equal lengths settled here, the loop can index both texts by na; neither has to be
    // terminated.
    if (na != nb)
        return false;
    for (size_t i = 0; i < na; ++i)
    {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// A bounded cursor over the block.
struct Cursor
{
    const uint8_t* p;
    // pos must not pass n, or the subtraction in Need would wrap and allow any read. Each move
    // therefore calls Need first, and VerQueryValue, which starts at 8, rejects an n below 8.
    size_t n, pos;
    bool Need(size_t k) const { return n - pos >= k; }
    bool Skip(size_t k)
    {
        if (!Need(k))
            return false;
        pos += k;
        return true;
    }
    bool Get32(uint32_t* v)
    {
        if (!Need(4))
            return false;
        *v = U32(p + pos);
        pos += 4;
        return true;
    }
    // A text: its bytes stay in the block, terminated.
    bool Text(const char** s, size_t* len)
    {
        if (!Need(2))
            return false;
        size_t k = U16(p + pos);
        // A text of 3 bytes takes 6: two for the length, three for itself and one zero. Checking
        // that zero lets callers receive the text in place as a C string.
        if (!Need(2 + k + 1) || p[pos + 2 + k] != 0)
            return false;
        *s = reinterpret_cast<const char*>(p + pos + 2);
        *len = k;
        pos += 2 + k + 1;
        return true;
    }
};

// Empty parts are dropped, so "\" gives no parts at all and a doubled separator counts as one.
std::vector<std::string> SplitPath(const char* sub)
{
    std::vector<std::string> parts;
    std::string cur;
    for (const char* c = sub; *c; ++c)
    {
        if (*c == '\\' || *c == '/')
        {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        }
        else
            cur += *c;
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}
} // namespace

DWORD GetFileVersionInfoSize(LPCSTR file, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    if (!file)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<uint8_t> b;
    DWORD err = ReadBlock(file, &b);
    SetLastError(err);
    return err == ERROR_SUCCESS ? (DWORD)b.size() : 0;
}

BOOL GetFileVersionInfo(LPCSTR file, DWORD, DWORD size, LPVOID data)
{
    if (!file || !data)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The first 8 bytes hold the magic and the length, which VerQueryValue reads before it can
    // check anything else.
    if (size < 8)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::vector<uint8_t> b;
    DWORD err = ReadBlock(file, &b);
    if (err != ERROR_SUCCESS)
    {
        SetLastError(err);
        return FALSE;
    }
    // A size of 100 for a block of 300 copies 100 bytes and stores 100 as the length; a larger
    // size leaves the rest of data untouched.
    size_t n = std::min<size_t>(size, b.size());
    // A cut copy says how long it is, so nothing past it is read.
    for (int i = 0; i < 4; ++i)
        b[4 + i] = (uint8_t)(n >> (8 * i));
    memcpy(data, b.data(), n);
    return TRUE;
}

BOOL VerQueryValue(LPCVOID block, LPCSTR sub, LPVOID* buffer, PUINT length)
{
    if (length)
        *length = 0;
    if (!block || !sub || !buffer)
        return FALSE;
    const auto* p = static_cast<const uint8_t*>(block);
    if (U32(p) != versionblock::kMagic)
        return FALSE;
    // The limit comes from the block itself, so the caller's buffer must really hold that many
    // bytes. The cursor starts behind the magic and the length.
    Cursor c{p, U32(p + 4), 8};
    if (c.n < 8 || c.n > versionblock::kMaxBlock)
        return FALSE;
    std::vector<std::string> parts = SplitPath(sub);
    if (parts.empty())
    {
        // The fixed part ends at 8 + 52 = 60, so a copy cut to 59 bytes fails here.
        if (!c.Need(sizeof(VS_FIXEDFILEINFO)))
            return FALSE;
        *buffer = const_cast<uint8_t*>(p + versionblock::kFixedOffset);
        if (length)
            *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    uint32_t count;
    // The count is held against the block length before it is multiplied: a block of 300 bytes can
    // pass at most 75, and Need then checks the space really left.
    if (!c.Skip(sizeof(VS_FIXEDFILEINFO)) || !c.Get32(&count) || count > c.n / 4 ||
        !c.Need(4 * (size_t)count))
        return FALSE;
    size_t translations = c.pos;
    c.pos += 4 * (size_t)count;
    if (parts.size() == 2 && SameName(parts[0].data(), parts[0].size(), "VarFileInfo", 11) &&
        SameName(parts[1].data(), parts[1].size(), "Translation", 11))
    {
        if (count == 0)
            return FALSE;
        *buffer = const_cast<uint8_t*>(p + translations);
        if (length)
            *length = 4 * count;
        return TRUE;
    }
    if (parts.size() != 3 || !SameName(parts[0].data(), parts[0].size(), "StringFileInfo", 14))
        return FALSE;
    uint32_t tables;
    if (!c.Get32(&tables))
        return FALSE;
    for (uint32_t t = 0; t < tables; ++t)
    {
        const char* name;
        size_t nameLen;
        uint32_t entries;
        if (!c.Text(&name, &nameLen) || !c.Get32(&entries))
            return FALSE;
        bool table = SameName(name, nameLen, parts[1].data(), parts[1].size());
        // Entries vary in length, so those of a table that does not match must be parsed too in
        // order to reach the next table. The first match wins; damage before it gives FALSE,
        // damage after it goes unnoticed.
        for (uint32_t e = 0; e < entries; ++e)
        {
            const char *key, *value;
            size_t keyLen, valueLen;
            if (!c.Text(&key, &keyLen) || !c.Text(&value, &valueLen))
                return FALSE;
            if (table && SameName(key, keyLen, parts[2].data(), parts[2].size()))
            {
                *buffer = const_cast<char*>(value);
                // The terminator is counted, so the value "1.0" reports 4.
                if (length)
                    *length = (UINT)valueLen + 1;
                return TRUE;
            }
        }
    }
    return FALSE;
}

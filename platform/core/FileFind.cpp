/*
 * Takes a snapshot of a folder and hands it out entry by entry. FindFirstFile splits the pattern
 * at its last '/', reads the folder, keeps and sorts the names that match, and stores a finished
 * record for each in a heap object whose pointer becomes the search handle. FindNextFile only
 * steps through that stored list, so changes made to the folder in the meantime do not show. The
 * object lives until FindClose deletes it.
 */
#include "platform/core/FileFind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/FileTime.h"
#include "platform/core/Sync.h"

namespace
{
// One character of a GBK text: a lead byte 0x81..0xFE takes the next byte.
size_t CharLen(const std::string& s, size_t i)
{
    // The cast matters where char is signed: 0x81 would be negative and never pass the range test.
    // A lead byte with nothing after it counts as one character, so callers may read s[i + 1]
    // whenever the result is 2.
    unsigned char c = (unsigned char)s[i];
    return (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) ? 2 : 1;
}

bool SameChar(const std::string& a, size_t i, size_t na, const std::string& b, size_t j, size_t nb)
{
    if (na != nb)
        return false;
    if (na == 2)
        return a[i] == b[j] && a[i + 1] == b[j + 1];
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; };
    return fold(a[i]) == fold(b[j]);
}

// Compares p from byte i with n from byte j; both must stand at the start of a character. Plain
// characters and '?' move both forward, '*' tries the rest of the pattern at each later position.
// "a*c" on "abcc": the rest "c" fails at 1, leaves a 'c' over at 2 and matches at 3.
bool Match(const std::string& p, size_t i, const std::string& n, size_t j)
{
    while (i < p.size())
    {
        size_t pl = CharLen(p, i);
        if (pl == 1 && p[i] == '*')
        {
            // A run of stars means the same as one, and skipping it here saves a level of
            // recursion per star.
            while (i < p.size() && p[i] == '*')
                ++i;
            if (i == p.size())
                return true;
            // k also takes the value n.size(), where the rest meets an empty remainder. "*.*" on
            // "abc" needs this: ".*" fails at 0, 1 and 2 and is accepted at 3 by the rule below.
            for (size_t k = j; k <= n.size(); k += (k < n.size() ? CharLen(n, k) : 1))
                if (Match(p, i, n, k))
                    return true;
            return false;
        }
        // A trailing ".*" also matches the end of a name without extension.
        if (pl == 1 && p[i] == '.' && j == n.size() && p.compare(i, std::string::npos, ".*") == 0)
            return true;
        if (j >= n.size())
            return false;
        size_t nl = CharLen(n, j);
        if (!(pl == 1 && p[i] == '?') && !SameChar(p, i, pl, n, j, nl))
            return false;
        // The steps can differ: '?' is one byte in the pattern but may stand for two in the name.
        i += pl;
        j += nl;
    }
    return j == n.size();
}

bool HasWildcard(const std::string& s)
{
    for (size_t i = 0; i < s.size(); i += CharLen(s, i))
        if (CharLen(s, i) == 1 && (s[i] == '*' || s[i] == '?'))
            return true;
    return false;
}

// Name order with ASCII letters folded, as the original's file system lists.
bool NameLess(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        // Unsigned, so GBK bytes sort after ASCII.
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return x < y;
    }
    // A name sorts before its own extensions, "ab" before "abc". Names that differ only in ASCII
    // case count as equal, so their order after std::sort is open.
    return a.size() < b.size();
}

class CFindObject : public CKernelObject
{
public:
    bool TryAcquire() override { return true; }
    std::vector<WIN32_FIND_DATA> entries;
    // Index of the entry FindNextFile returns next; entry 0 has already gone out with
    // FindFirstFile.
    size_t next = 0;
};

CFindObject* AsFind(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE)
        return nullptr;
    // The void pointer must return to CKernelObject*, the type FindFirstFile made the handle from.
    // dynamic_cast then yields null for another kind of kernel object; it reads the object, which
    // must still exist.
    return dynamic_cast<CFindObject*>(static_cast<CKernelObject*>(h));
}

bool Describe(const std::string& folder, const std::string& name, WIN32_FIND_DATA* d)
{
    std::string path = folder + name;
    struct stat st;
    // stat describes the target of a symbolic link; lstat keeps a dangling link in the list. If
    // both fail, the entry is left out.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return false;
    memset(d, 0, sizeof *d);
    DWORD attr = GetFileAttributes(path.c_str());
    d->dwFileAttributes = attr == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : attr;
    d->ftCreationTime = UnixTimeToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    d->ftLastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d->ftLastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (!S_ISDIR(st.st_mode))
    {
        // 5 GiB is stored as high 1, low 1073741824. Folders keep the 0 from memset.
        d->nFileSizeHigh = (DWORD)((unsigned long long)st.st_size >> 32);
        d->nFileSizeLow = (DWORD)st.st_size;
    }
    if (name.size() >= sizeof d->cFileName)
        return false;
    memcpy(d->cFileName, name.c_str(), name.size() + 1);
    return true;
}
} // namespace

bool MatchFilePattern(const std::string& pattern, const std::string& name)
{
    return Match(pattern, 0, name, 0);
}

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data)
{
    if (!pattern || !data)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = NativePath(pattern);
    std::string::size_type slash = path.rfind('/');
    // The folder keeps its '/' so that Describe can simply append a name: "docs\a*.txt" gives
    // "docs/" and "a*.txt".
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string spec = slash == std::string::npos ? path : path.substr(slash + 1);
    if (spec.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (HasWildcard(folder))
    {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
    {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    // A pattern without wildcards also takes this route, so "README.TXT" finds "readme.txt".
    while (struct dirent* e = ::readdir(dir))
        if (MatchFilePattern(spec, e->d_name))
            names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b)
              {
                  // "." and ".." come first, as the original lists them.
                  bool da = a == "." || a == "..", db = b == "." || b == "..";
                  if (da != db)
                      return da;
                  return NameLess(a, b);
              });
    auto* find = new CFindObject;
    for (const std::string& n : names)
    {
        WIN32_FIND_DATA d;
        if (Describe(folder, n, &d))
            find->entries.push_back(d);
    }
    // Tests the records, not the names, since Describe may have rejected every match.
    if (find->entries.empty())
    {
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return static_cast<CKernelObject*>(find);
}

BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA data)
{
    CFindObject* find = AsFind(search);
    if (!find || !data)
    {
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE search)
{
    CFindObject* find = AsFind(search);
    if (!find)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle is dead from here on; passing it to either call again would make AsFind read
    // freed memory.
    delete find;
    return TRUE;
}

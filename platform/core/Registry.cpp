/*
 * Keeps a per-user registry in one text file and offers the Reg* calls over it. No store is
 * cached: opening or querying parses the file afresh, and a change loads it, edits the map and
 * replaces the whole file while holding a process mutex and a file lock. An open key is only a
 * folded path, so calls that read or change the store first check that the path still exists.
 * Handles are looked up in a shared set of live ones, which has its own mutex.
 */
#include "platform/core/Registry.h"

#include "platform/core/ClassesRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/HexDigits.h"
#include "platform/core/Sync.h"

// File format, one item a line (LF):
//   ; comment (the first line names the format)
//   [<component>\<component>...]        a key; components escaped
//   <name> <type> <hex bytes>            a value of the key above; the name
//                                        escaped, "@" for the default value
// Escaping writes every byte outside '!'..'~' and each of " %;@[\]" as %XX,
// so names may hold blanks, GBK bytes and even '\' trail bytes.

namespace
{
typedef std::vector<std::string> Path; // key components as written

// An empty name is the key's default value. bytes is raw data: type is stored and handed back but
// never used to interpret it.
struct Value
{
    std::string name;
    DWORD type = REG_NONE;
    std::string bytes;
};

// path keeps the spelling the key was first created with, for writing; lookups go by the folded
// path that is the map's key. No two values share a name under SameName.
struct Key
{
    Path path;
    std::vector<Value> values;
};

// Keys by their folded path; every key's parents are present too.
typedef std::map<Path, Key> Store;

std::string Fold(const std::string& s)
{
    std::string f = s;
    AsciiLower(f.data());
    // AsciiLower stops at a NUL byte; names never hold one.
    return f;
}

Path FoldPath(const Path& p)
{
    Path f;
    for (const std::string& c : p)
        f.push_back(Fold(c));
    return f;
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && AsciiCompareNoCase(a.c_str(), b.c_str()) == 0;
}

// Splits at '\' (never the trail byte of a GBK character); empty parts
// (doubled, leading or trailing separators) are dropped.
Path SplitPath(const char* s)
{
    Path out;
    std::string cur;
    for (size_t i = 0; s && s[i]; ++i)
    {
        unsigned char c = (unsigned char)s[i];
        // A lead byte takes the next byte with it, so a trail byte 0x5C is not read as a
        // separator. A lead byte right before the terminator is taken alone, which keeps i from
        // running past the end.
        if (c >= 0x81 && c <= 0xFE && s[i + 1])
        {
            cur += s[i];
            cur += s[++i];
        }
        else if (c == '\\')
        {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        }
        else
            cur += s[i];
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}


// Escaping '@' keeps a value really named "@" (written %40) apart from the default value. Escaping
// ';' and '[' keeps a value line from looking like a comment or a key, and escaping blanks lets
// Parse split the fields at spaces: "a b" becomes a%20b.
std::string Escape(const std::string& s)
{
    std::string out;
    for (unsigned char c : s)
    {
        if (c > ' ' && c < 0x7F && !strchr("\"%;@[\\]", c))
            out += (char)c;
        else
        {
            out += '%';
            hexdigits::AppendByte(out, c);
        }
    }
    return out;
}

// Reverses Escape. A '%' without two hex digits after it fails the whole text; out then holds only
// the part decoded so far and must be dropped.
bool Unescape(const std::string& s, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '%')
        {
            *out += s[i];
            continue;
        }
        if (i + 2 >= s.size())
            return false;
        int hi = hexdigits::Value(s[i + 1]), lo = hexdigits::Value(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        *out += (char)(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Adds a key with its missing parents: for A\B\C it tries A, then A\B, then A\B\C. Keys already
// present keep their values and their spelling.
void AddKey(Store& store, const Path& path)
{
    for (size_t n = 1; n <= path.size(); ++n)
    {
        Path part(path.begin(), path.begin() + (long)n);
        Path folded = FoldPath(part);
        if (!store.count(folded))
            store[folded].path = part;
    }
}

// Parses the file text; *damaged tells whether some line was skipped.
Store Parse(const std::string& text, bool* damaged)
{
    Store store;
    *damaged = false;
    // Points into the map and stays valid while keys are added, because std::map does not move its
    // nodes on insertion. Null means there is no key to file values under, so value lines count as
    // damage.
    Key* current = nullptr;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (nl == std::string::npos)
        {
            // Every line is written with its line end: a last line without
            // one was cut short, and a value cut short must not pass for a
            // shorter one.
            *damaged = true;
            break;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            // A key line. One that lost its ']' (or has more after it) is
            // damaged: its values are skipped with it, never filed under the
            // key before.
            if (line.size() < 2 || line.back() != ']')
            {
                *damaged = true;
                current = nullptr;
                continue;
            }
            Path path;
            bool ok = true;
            std::string inner = line.substr(1, line.size() - 2);
            size_t b = 0;
            // The <= lets the loop see the empty piece after a trailing '\', which is then refused
            // as an empty component; "[]" fails the same way.
            while (ok && b <= inner.size())
            {
                size_t e = inner.find('\\', b);
                std::string comp;
                ok = Unescape(inner.substr(b, e == std::string::npos ? std::string::npos : e - b), &comp) &&
                     !comp.empty();
                path.push_back(comp);
                if (e == std::string::npos)
                    break;
                b = e + 1;
            }
            if (!ok || path.empty())
            {
                *damaged = true;
                current = nullptr;
                continue;
            }
            AddKey(store, path);
            // A key line may repeat an earlier key; its values then join the same entry.
            current = &store[FoldPath(path)];
            continue;
        }
        // "<name> <type> <hex>"
        size_t s1 = line.find(' ');
        size_t s2 = s1 == std::string::npos ? std::string::npos : line.find(' ', s1 + 1);
        Value v;
        bool ok = current && s2 != std::string::npos;
        if (ok)
        {
            std::string name = line.substr(0, s1);
            if (name == "@")
                v.name.clear();
            else
                ok = !name.empty() && Unescape(name, &v.name);
            std::string type = line.substr(s1 + 1, s2 - s1 - 1);
            // Ten digits are the length of 4294967295. With nothing but digits, and no more than
            // ten, stoull has no reason to throw.
            ok = ok && !type.empty() && type.size() <= 10 && type.find_first_not_of("0123456789") == std::string::npos;
            if (ok)
                v.type = (DWORD)std::stoull(type);
            std::string hex = line.substr(s2 + 1);
            // An empty hex field is valid and gives a value of zero bytes; an odd number of digits
            // is damage.
            ok = ok && hex.size() % 2 == 0;
            for (size_t i = 0; ok && i < hex.size(); i += 2)
            {
                int hi = hexdigits::Value(hex[i]), lo = hexdigits::Value(hex[i + 1]);
                ok = hi >= 0 && lo >= 0;
                v.bytes += (char)(hi * 16 + lo);
            }
        }
        if (!ok)
        {
            *damaged = true;
            continue;
        }
        bool replaced = false;
        for (Value& old : current->values)
            if (SameName(old.name, v.name))
            {
                old = v; // a later line of the same name wins, as a later write would
                replaced = true;
            }
        if (!replaced)
            current->values.push_back(v);
    }
    return store;
}

// Writes the form Parse reads. Map order puts each parent before its children, and comments other
// than the first line are not kept. The last line needs its line end like the others, or Parse
// would take it as cut short.
std::string Serialise(const Store& store)
{
    std::string out = "; Brindlecove per-user registry, format 1\n";
    for (const auto& [folded, key] : store)
    {
        out += '[';
        for (size_t i = 0; i < key.path.size(); ++i)
        {
            if (i)
                out += '\\';
            out += Escape(key.path[i]);
        }
        out += "]\n";
        for (const Value& v : key.values)
        {
            out += v.name.empty() ? std::string("@") : Escape(v.name);
            out += ' ';
            out += std::to_string(v.type);
            out += ' ';
            for (unsigned char c : v.bytes)
                hexdigits::AppendByte(out, c);
            out += '\n';
        }
    }
    return out;
}

// An open key: its folded path (empty for the root).
struct RegHandle
{
    // A path, unlike a pointer to a Key, stays meaningful after the loaded Store is gone. A key
    // deleted and created again under the same path is reached through the old handle too.
    Path folded;
};

// Guards LiveHandles and the RegHandle objects listed there. The function-local statics are built
// on first use, so calls made during static initialisation find them ready.
std::mutex& HandleLock()
{
    static std::mutex m;
    return m;
}
std::set<const void*>& LiveHandles()
{
    static std::set<const void*> s;
    return s;
}

// The key a handle stands for; false for a bad handle or another root.
bool Resolve(HKEY key, Path* folded, LONG* err)
{
    if (key == HKEY_CURRENT_USER)
    {
        folded->clear();
        return true;
    }
    // The set is searched before the pointer is followed, so a closed handle is refused without
    // being read. The path is copied under the lock because RegCloseKey may delete the object once
    // the lock is free.
    std::lock_guard<std::mutex> g(HandleLock());
    if (!LiveHandles().count(key))
    {
        bool root = key == HKEY_CLASSES_ROOT || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
        *err = root ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
        return false;
    }
    *folded = reinterpret_cast<const RegHandle*>(key)->folded;
    return true;
}

// The caller owns the handle until RegCloseKey takes it out of the set and deletes it.
HKEY NewHandle(const Path& folded)
{
    auto* h = new RegHandle{folded};
    std::lock_guard<std::mutex> g(HandleLock());
    LiveHandles().insert(h);
    return reinterpret_cast<HKEY>(h);
}

Path Join(const Path& a, const Path& b)
{
    Path out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A missing file or folder is an empty registry, so a first run needs no setup. Other read
// failures are returned, which keeps Modify from replacing a file it could not read with a nearly
// empty one.
bool Load(Store* store, bool* damaged, LONG* err)
{
    std::string text;
    *damaged = false;
    if (!ReadWholeFile(RegistryFilePath(), &text))
    {
        DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)
        {
            *err = (LONG)e;
            return false;
        }
        store->clear();
        return true;
    }
    *store = Parse(text, damaged);
    return true;
}

// The root has no entry in the map and counts as present. Callers therefore test for an empty path
// before they use store[folded].
bool Exists(const Store& store, const Path& folded) { return folded.empty() || store.count(folded) != 0; }

// Serialises writers of all processes of the user: an advisory lock on a
// file beside the store, waited for at most 5 s.
class CStoreLock
{
public:
    // m_locked stays false if the folder or file cannot be made, if flock fails for a reason other
    // than a held lock or an interruption, or if 500 tries 10 ms apart run out. The constructor
    // reports nothing itself, so callers must ask Locked().
    CStoreLock()
    {
        std::string dir = GetUserConfigFolder();
        if (!CreateFolderPath(dir, true))
            return;
        m_fd = ::open((dir + "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        for (int i = 0; i < 500; ++i)
        {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            {
                m_locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            ::usleep(10000);
        }
    }
    ~CStoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    bool Locked() const { return m_locked; }

private:
    // -1 means no file is open, and the destructor then closes nothing.
    int m_fd = -1;
    bool m_locked = false;
};

// Lets threads of this process queue on a mutex instead of polling the file lock against each
// other.
std::mutex& WriteLock()
{
    static std::mutex m;
    return m;
}

// Runs change(store) under both locks on the latest store and writes the
// result. change returns ERROR_SUCCESS to write, anything else to stop.
template <class F> LONG Modify(F change)
{
    std::lock_guard<std::mutex> guard(WriteLock());
    CStoreLock lock;
    if (!lock.Locked())
        return ERROR_BUSY;
    Store store;
    bool damaged = false;
    LONG err = ERROR_SUCCESS;
    // Loading only once both locks are held keeps a change just written by another process from
    // being overwritten with older data.
    if (!Load(&store, &damaged, &err))
        return err;
    // change sets this only when it altered the store; otherwise the file is left as it is,
    // damaged lines included.
    bool changed = false;
    err = change(store, changed);
    if (err != ERROR_SUCCESS || !changed)
        return err;
    std::string path = RegistryFilePath();
    if (damaged)
    {
        // Keep the damaged file as it was: what could not be read is not
        // thrown away by the rewrite.
        std::string bad = path + ".bad";
        // FALSE lets the copy replace an earlier .bad file. If copying fails, the damaged file is
        // not rewritten.
        if (!CopyFile(path.c_str(), bad.c_str(), FALSE))
            return (LONG)GetLastError();
    }
    std::string text = Serialise(store);
    if (!ReplaceFileContents(path, text.data(), text.size(), 0600))
        return (LONG)GetLastError();
    return ERROR_SUCCESS;
}

// A null name means the default value, like "". The result points into k.values and holds only
// until that vector changes.
Value* FindValue(Key& k, const char* name)
{
    std::string n = name ? name : "";
    for (Value& v : k.values)
        if (SameName(v.name, n))
            return &v;
    return nullptr;
}
} // namespace

std::string RegistryFilePath() { return GetUserConfigFolder() + "registry"; }

// For keys of this store, a missing base gives ERROR_KEY_DELETED and a missing subkey
// ERROR_FILE_NOT_FOUND. A null or empty subKey opens the same key again under a new handle. The
// access mask is not checked.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (IsClassesRootKey(key))
        return ClassesRootOpenKey(key, subKey, result);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Path base;
    LONG err = ERROR_SUCCESS;
    if (!Resolve(key, &base, &err))
        return err;
    Path folded = Join(base, FoldPath(SplitPath(subKey)));
    Store store;
    bool damaged;
    if (!Load(&store, &damaged, &err))
        return err;
    if (!Exists(store, base))
        return ERROR_KEY_DELETED;
    if (!Exists(store, folded))
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(folded);
    return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) { return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result); }

// Opens the key, or creates it with its missing parents; class, options, access mask and security
// attributes are ignored. The existence test runs inside Modify, so of two processes creating the
// same key one gets REG_CREATED_NEW_KEY and the other REG_OPENED_EXISTING_KEY. Opening an existing
// key here also needs the locks and can return ERROR_BUSY.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Path base;
    LONG err = ERROR_SUCCESS;
    // Resolve gives ERROR_FILE_NOT_FOUND only for the other predefined roots, where nothing can be
    // created, so the caller is told access is denied.
    if (!Resolve(key, &base, &err))
        return err == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : err;
    Path sub = SplitPath(subKey);
    Path folded = Join(base, FoldPath(sub));
    bool created = false;
    err = Modify([&](Store& store, bool& changed) -> LONG {
        if (!Exists(store, base))
            return ERROR_KEY_DELETED;
        if (Exists(store, folded))
            return ERROR_SUCCESS;
        // The new components keep the caller's spelling; the base keeps its own.
        Path path = base.empty() ? Path() : store[base].path;
        path.insert(path.end(), sub.begin(), sub.end());
        AddKey(store, path);
        changed = created = true;
        return ERROR_SUCCESS;
    });
    if (err != ERROR_SUCCESS)
        return err;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(folded);
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegCreateKeyEx(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

// Copies the stored bytes as they are and adds no terminator to strings. With data null only type
// and size are reported. *type is set even when the answer is ERROR_MORE_DATA: 12 stored bytes and
// a buffer of 8 give *size 12 and copy nothing.
LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (IsClassesRootKey(key))
        return ClassesRootQueryValue(key, name, type, data, size);
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    Path folded;
    LONG err = ERROR_SUCCESS;
    if (!Resolve(key, &folded, &err))
        return err;
    Store store;
    bool damaged;
    if (!Load(&store, &damaged, &err))
        return err;
    if (!Exists(store, folded))
        return ERROR_KEY_DELETED;
    if (folded.empty())
        return ERROR_FILE_NOT_FOUND; // the root holds no values here
    const Value* v = FindValue(store[folded], name);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    DWORD need = (DWORD)v->bytes.size();
    if (!data)
    {
        if (size)
            *size = need;
        return ERROR_SUCCESS;
    }
    if (*size < need)
    {
        *size = need;
        return ERROR_MORE_DATA;
    }
    memcpy(data, v->bytes.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

// Sets one value of an open key; the root itself takes none. Overwriting keeps the old value's
// place and the spelling of its name, and changes only type and bytes.
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    Path folded;
    LONG err = ERROR_SUCCESS;
    if (!Resolve(key, &folded, &err))
        return err;
    if (folded.empty())
        return ERROR_ACCESS_DENIED;
    std::string n = name ? name : "";
    std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    return Modify([&](Store& store, bool& changed) -> LONG {
        if (!Exists(store, folded))
            return ERROR_KEY_DELETED;
        Key& k = store[folded];
        Value* v = FindValue(k, n.c_str());
        if (v && v->type == type && v->bytes == bytes)
            return ERROR_SUCCESS; // the same value: no rewrite
        if (v)
        {
            v->type = type;
            v->bytes = bytes;
        }
        else
            k.values.push_back(Value{n, type, bytes});
        changed = true;
        return ERROR_SUCCESS;
    });
}

// A null name deletes the default value. The loop may stop at the first match, because names are
// unique within a key.
LONG RegDeleteValue(HKEY key, LPCSTR name)
{
    Path folded;
    LONG err = ERROR_SUCCESS;
    if (!Resolve(key, &folded, &err))
        return err;
    std::string n = name ? name : "";
    return Modify([&](Store& store, bool& changed) -> LONG {
        if (!Exists(store, folded))
            return ERROR_KEY_DELETED;
        if (folded.empty())
            return ERROR_FILE_NOT_FOUND;
        Key& k = store[folded];
        for (size_t i = 0; i < k.values.size(); ++i)
            if (SameName(k.values[i].name, n))
            {
                k.values.erase(k.values.begin() + (long)i);
                changed = true;
                return ERROR_SUCCESS;
            }
        return ERROR_FILE_NOT_FOUND;
    });
}

// Deletes one key with its values, never a whole tree. subKey must name something below key, so a
// handle's own key cannot be deleted through it. Handles open on the deleted key stay live and get
// ERROR_KEY_DELETED while the path is missing.
LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    Path base;
    LONG err = ERROR_SUCCESS;
    if (!Resolve(key, &base, &err))
        return err;
    Path sub = FoldPath(SplitPath(subKey));
    if (sub.empty())
        return ERROR_BAD_PATHNAME;
    Path folded = Join(base, sub);
    return Modify([&](Store& store, bool& changed) -> LONG {
        if (!Exists(store, base))
            return ERROR_KEY_DELETED;
        auto it = store.find(folded);
        if (it == store.end())
            return ERROR_FILE_NOT_FOUND;
        // Paths sort component by component, so anything below A\B comes directly after A\B and
        // one look at the next entry is enough: A\B\C is a child and blocks the deletion, A\C is
        // not.
        auto next = std::next(it);
        if (next != store.end() && next->first.size() > folded.size() &&
            std::equal(folded.begin(), folded.end(), next->first.begin()))
            return ERROR_ACCESS_DENIED; // it has keys of its own
        store.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// Predefined keys own no memory and close with success. For other handles the erase under the lock
// decides: the first close gets the object, a second one ERROR_INVALID_HANDLE. Deleting can wait
// until the lock is free, since Resolve no longer finds the handle.
LONG RegCloseKey(HKEY key)
{
    if (IsClassesRootKey(key))
        return ClassesRootCloseKey(key);
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT || key == HKEY_USERS)
        return ERROR_SUCCESS;
    RegHandle* h = nullptr;
    {
        std::lock_guard<std::mutex> g(HandleLock());
        if (!LiveHandles().erase(key))
            return ERROR_INVALID_HANDLE;
        h = reinterpret_cast<RegHandle*>(key);
    }
    delete h;
    return ERROR_SUCCESS;
}

// Checks only that the handle is valid, not that its key still exists.
LONG RegFlushKey(HKEY key)
{
    Path folded;
    LONG err = ERROR_SUCCESS;
    return Resolve(key, &folded, &err) ? ERROR_SUCCESS : err; // every write is on disk already
}

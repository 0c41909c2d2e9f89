/*
 * Answers registry reads under HKEY_CLASSES_ROOT with a few built-in keys that lead from .htm and
 * .html to the desktop's default browser. Opening a key folds its path, checks that it exists and
 * registers a ClassKey as the handle; querying and closing look the handle up in that set before
 * touching it. No value is stored: each lookup finds the browser anew from the mimeapps.list and
 * desktop files, so answers can change between calls. One mutex guards the set, and the files are
 * read while it is not held.
 */
#include "platform/core/ClassesRoot.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/WinError.h"

namespace
{
struct ClassKey
{
    std::string path; // folded: lower case, '\' separated, no leading or trailing '\'
};

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

// The handles now open. Callers must hold Lock() while they use the set.
std::set<ClassKey*>& Live()
{
    static std::set<ClassKey*> s;
    return s;
}

// Brings spellings of a key to one form, so that KeyValue can compare plain strings:
// "/HtmlFile/Shell/" becomes "htmlfile\shell".
std::string Fold(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += (c >= 'A' && c <= 'Z') ? (char)(c + 32) : (c == '/' ? '\\' : c);
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    size_t b = out.find_first_not_of('\\');
    return b == std::string::npos ? std::string() : out.substr(b);
}

std::vector<std::string> XdgDirs(const char* var, const char* fallback)
{
    std::vector<std::string> out;
    const char* v = getenv(var);
    // An empty variable counts as unset and gives way to the fallback.
    std::string list = v && *v ? v : fallback;
    size_t start = 0;
    while (start <= list.size())
    {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string d = list.substr(start, end - start);
        // Only absolute folders are kept, so "/a::b:/c" gives "/a" and "/c". OnPath uses this for
        // PATH too, which leaves the current folder out of the search.
        if (!d.empty() && d[0] == '/')
            out.push_back(d);
        start = end + 1;
    }
    return out;
}

std::string Home(const char* var, const char* under)
{
    const char* v = getenv(var);
    if (v && v[0] == '/')
        return v;
    const char* home = getenv("HOME");
    // Without HOME the path starts at a placeholder folder, so that it does not turn into
    // "/.config" at the root.
    return std::string(home && *home ? home : "/nonexistent") + under;
}

std::string ReadText(const std::string& path)
{
    std::string out;
    // The text is limited to 1 MiB. The result is not looked at: callers go by the text alone, and
    // IniValue answers "" for an empty one.
    ReadWholeFile(path, &out, 1 << 20);
    return out;
}

// The value of key in [section] of a desktop-style file, "" when absent.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key)
{
    std::string current;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Accepts files with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            // The count is the position of the bracket less the opening one: in "[ab]" it is 3 - 1
            // = 2, giving "ab". Without a closing bracket the rest of the line is the name.
            current = line.substr(1, line.find(']') == std::string::npos ? std::string::npos
                                                                         : line.find(']') - 1);
            continue;
        }
        size_t eq = line.find('=');
        if (current != section || eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        // The first match wins, and case matters. Spaces around "=" are dropped, but those at the
        // end of the value stay.
        if (k == key)
        {
            std::string v = line.substr(eq + 1);
            size_t b = v.find_first_not_of(' ');
            return b == std::string::npos ? std::string() : v.substr(b);
        }
    }
    return std::string();
}

// The first program word of a desktop entry's Exec line (double quotes
// group; a backslash escapes inside them).
std::string ExecProgram(const std::string& exec)
{
    std::string word;
    size_t i = exec.find_first_not_of(' ');
    if (i == std::string::npos)
        return word;
    // With quotes, "/opt/my app/run" %u gives /opt/my app/run; without them the word would end at
    // the first space. Arguments after the program are ignored.
    if (exec[i] == '"')
    {
        for (++i; i < exec.size() && exec[i] != '"'; ++i)
        {
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            word += exec[i];
        }
    }
    else
        while (i < exec.size() && exec[i] != ' ')
            word += exec[i++];
    return word;
}

std::string OnPath(const std::string& name)
{
    auto runnable = [](const std::string& p)
    {
        struct stat st;
        // The file type is tested as well, because access with X_OK also succeeds on folders that
        // may be entered.
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
    };
    if (name.empty())
        return std::string();
    if (name[0] == '/')
        return runnable(name) ? name : std::string();
    // A relative path with a slash is refused, as it would depend on the current folder. Only bare
    // names are searched on PATH.
    if (name.find('/') != std::string::npos)
        return std::string();
    for (const std::string& d : XdgDirs("PATH", "/usr/local/bin:/usr/bin:/bin"))
        if (runnable(d + "/" + name))
            return d + "/" + name;
    return std::string();
}

// Follows the registry's size protocol: without data it only reports the bytes needed, and too
// small a buffer gets that number with ERROR_MORE_DATA and no text. The size counts the
// terminator, so "htmlfile" needs 9. When data is given, size must not be null;
// ClassesRootQueryValue checks this first.
LONG PutString(const std::string& s, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (type)
        *type = REG_SZ;
    DWORD need = (DWORD)s.size() + 1;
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
    memcpy(data, s.c_str(), need);
    *size = need;
    return ERROR_SUCCESS;
}

// The default value of a folded key path, false when the key does not exist.
bool KeyValue(const std::string& path, std::string* value, const std::string& browser)
{
    // Without a browser no key exists at all, not even the file extensions.
    if (browser.empty())
        return false;
    if (path == ".htm" || path == ".html")
        *value = "htmlfile";
    else if (path == "htmlfile" || path == "htmlfile\\shell" || path == "htmlfile\\shell\\open")
        *value = "";
    else if (path == "htmlfile\\shell\\open\\command")
        *value = "\"" + browser + "\" \"%1\"";
    else
        return false;
    return true;
}
} // namespace

std::string DefaultBrowserProgram()
{
    // mimeapps.list: the user's config, the system's config, then the
    // data folders' applications.
    std::vector<std::string> lists;
    lists.push_back(Home("XDG_CONFIG_HOME", "/.config") + "/mimeapps.list");
    for (const std::string& d : XdgDirs("XDG_CONFIG_DIRS", "/etc/xdg"))
        lists.push_back(d + "/mimeapps.list");
    std::vector<std::string> appDirs;
    appDirs.push_back(Home("XDG_DATA_HOME", "/.local/share") + "/applications");
    for (const std::string& d : XdgDirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        appDirs.push_back(d + "/applications");
    for (const std::string& d : appDirs)
        lists.push_back(d + "/mimeapps.list");
    // The type is the outer loop, so an http handler in any list comes before a text/html entry in
    // the first one.
    for (const char* type : {"x-scheme-handler/http", "text/html"})
    {
        for (const std::string& list : lists)
        {
            std::string entries = IniValue(ReadText(list), "Default Applications", type);
            size_t start = 0;
            while (start < entries.size())
            {
                size_t end = entries.find(';', start);
                if (end == std::string::npos)
                    end = entries.size();
                std::string entry = entries.substr(start, end - start);
                start = end + 1;
                // An entry must be a plain file name, so that joining it to a folder cannot lead
                // out of that folder.
                if (entry.empty() || entry.find('/') != std::string::npos)
                    continue;
                for (const std::string& d : appDirs)
                {
                    std::string exec = IniValue(ReadText(d + "/" + entry), "Desktop Entry", "Exec");
                    std::string program = OnPath(ExecProgram(exec));
                    // An entry whose desktop file or program is missing is passed over, and the
                    // search goes on with the next folder, entry or list.
                    if (!program.empty())
                        return program;
                }
            }
        }
    }
    return std::string();
}

bool IsClassesRootKey(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return true;
    std::lock_guard<std::mutex> g(Lock());
    // Only the pointer's value is compared, so a handle of any other kind can be asked about
    // without being read.
    return Live().count(reinterpret_cast<ClassKey*>(key)) != 0;
}

LONG ClassesRootOpenKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base;
    if (key != HKEY_CLASSES_ROOT)
    {
        std::lock_guard<std::mutex> g(Lock());
        auto* k = reinterpret_cast<ClassKey*>(key);
        if (!Live().count(k))
            return ERROR_INVALID_HANDLE;
        // The path is copied under the lock, because another thread may close the parent key once
        // it is released.
        base = k->path;
    }
    std::string sub = Fold(subKey ? subKey : "");
    // A parent "htmlfile" with the subkey "Shell/Open" gives "htmlfile\shell\open".
    std::string path = base.empty() ? sub : sub.empty() ? base : base + "\\" + sub;
    std::string value;
    // An empty path means the root itself, which opens even when no browser is found.
    if (!path.empty() && !KeyValue(path, &value, DefaultBrowserProgram()))
        return ERROR_FILE_NOT_FOUND;
    auto* k = new ClassKey{path};
    std::lock_guard<std::mutex> g(Lock());
    Live().insert(k);
    *result = reinterpret_cast<HKEY>(k);
    return ERROR_SUCCESS;
}

LONG ClassesRootQueryValue(HKEY key, LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::string path;
    if (key != HKEY_CLASSES_ROOT)
    {
        std::lock_guard<std::mutex> g(Lock());
        auto* k = reinterpret_cast<ClassKey*>(key);
        if (!Live().count(k))
            return ERROR_INVALID_HANDLE;
        path = k->path;
    }
    // Only the unnamed (default) values exist.
    if (name && *name)
        return ERROR_FILE_NOT_FOUND;
    std::string value;
    // The root has no default value, whether it is reached by the constant or by an opened handle.
    if (path.empty() || !KeyValue(path, &value, DefaultBrowserProgram()))
        return ERROR_FILE_NOT_FOUND;
    return PutString(value, type, data, size);
}

LONG ClassesRootCloseKey(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    ClassKey* k = reinterpret_cast<ClassKey*>(key);
    {
        std::lock_guard<std::mutex> g(Lock());
        // Whoever erases the handle owns the delete below. A second close of the same key finds
        // nothing and returns an error instead of freeing it twice.
        if (!Live().erase(k))
            return ERROR_INVALID_HANDLE;
    }
    delete k;
    return ERROR_SUCCESS;
}

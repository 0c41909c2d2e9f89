#include "platform/core/Ini.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/File.h"
#include "platform/core/HexDigits.h"
#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

namespace
{
// Blanks as the profile parser sees them. None of them can be a GBK trail
// byte (those are 0x40 and above), so trimming never cuts a character.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && AsciiCompareNoCase(a.c_str(), b.c_str()) == 0;
}

// One line of the file, with its original bytes and line end.
struct Line
{
    enum Kind
    {
        Other,   // blank, comment, or text without '='
        Section, // "[name]"
        Key      // "key=value"
    };
    std::string text;
    std::string eol;
    Kind kind = Other;
    std::string name;  // trimmed section or key name
    std::string value; // trimmed value text (keys)
};

void Classify(Line& l)
{
    l.kind = Line::Other;
    l.name.clear();
    l.value.clear();
    std::string t = Trim(l.text);
    if (t.empty() || t[0] == ';')
        return;
    if (t[0] == '[')
    {
        // The last ']' of the line that is not the trail byte of a GBK
        // character (0x5D is a valid trail byte).
        size_t close = std::string::npos;
        for (size_t i = 1; i < t.size(); ++i)
        {
            unsigned char c = (unsigned char)t[i];
            if (c >= 0x81 && c <= 0xFE && i + 1 < t.size())
                ++i;
            else if (c == ']')
                close = i;
        }
        if (close != std::string::npos)
        {
            l.kind = Line::Section;
            l.name = Trim(t.substr(1, close - 1));
            return;
        }
    }
    // '=' (0x3D) is never a GBK trail byte, so the first one is the separator.
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return;
    l.kind = Line::Key;
    l.name = Trim(t.substr(0, eq));
    l.value = Trim(t.substr(eq + 1));
}

struct Profile
{
    std::vector<Line> lines;
    std::string eol = "\r\n"; // the file's own line end, for new lines

    void Parse(const std::string& text)
    {
        lines.clear();
        size_t pos = 0;
        bool eolSeen = false;
        while (pos < text.size())
        {
            size_t nl = text.find('\n', pos);
            Line l;
            if (nl == std::string::npos)
            {
                l.text = text.substr(pos);
                pos = text.size();
            }
            else
            {
                size_t end = nl;
                l.eol = "\n";
                if (end > pos && text[end - 1] == '\r')
                {
                    --end;
                    l.eol = "\r\n";
                }
                l.text = text.substr(pos, end - pos);
                pos = nl + 1;
                if (!eolSeen)
                {
                    eol = l.eol;
                    eolSeen = true;
                }
            }
            Classify(l);
            lines.push_back(std::move(l));
        }
    }

    std::string Text() const
    {
        std::string out;
        for (const Line& l : lines)
            out += l.text + l.eol;
        return out;
    }

    // Index of the first section header with this name; lines before the
    // first header form the nameless section (index -1 stands for it).
    // Returns -2 when there is none.
    long FindSection(const std::string& name) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::Section && SameName(lines[i].name, name))
                return (long)i;
        if (name.empty())
            return -1;
        return -2;
    }
    // First line after a section's header and one past its last line.
    void Body(long header, size_t* begin, size_t* end) const
    {
        *begin = header < 0 ? 0 : (size_t)header + 1;
        *end = *begin;
        while (*end < lines.size() && lines[*end].kind != Line::Section)
            ++*end;
    }
    const Line* FindKey(const std::string& section, const std::string& key) const
    {
        long h = FindSection(section);
        if (h == -2)
            return nullptr;
        size_t b, e;
        Body(h, &b, &e);
        for (size_t i = b; i < e; ++i)
            if (lines[i].kind == Line::Key && SameName(lines[i].name, key))
                return &lines[i];
        return nullptr;
    }
    // Where a new line of a section goes: after its last non-blank line.
    size_t InsertPoint(long header) const
    {
        size_t b, e;
        Body(header, &b, &e);
        while (e > b && Trim(lines[e - 1].text).empty())
            --e;
        return e;
    }
    void Insert(size_t at, Line l)
    {
        if (l.eol.empty())
            l.eol = eol;
        // The line before may be the file's last line without a line end.
        if (at > 0 && lines[at - 1].eol.empty())
            lines[at - 1].eol = eol;
        lines.insert(lines.begin() + (long)at, std::move(l));
    }
    long AppendSection(const std::string& name)
    {
        Line h;
        h.text = "[" + name + "]";
        Classify(h);
        Insert(lines.size(), std::move(h));
        return (long)lines.size() - 1;
    }
};

std::mutex& WriteLock()
{
    static std::mutex m;
    return m;
}

// Reads the profile; a missing file is an empty profile. FALSE only when an
// existing file cannot be read.
bool Load(const std::string& path, Profile* p)
{
    std::string text;
    if (!ReadWholeFile(path, &text))
    {
        DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
            return false;
        text.clear();
    }
    p->Parse(text);
    return true;
}

bool Save(const std::string& path, const Profile& before, const Profile& after)
{
    std::string text = after.Text();
    if (text == before.Text() && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true; // nothing changed: leave the file alone
    return ReplaceFileContents(path, text.data(), text.size(), 0666) != FALSE;
}

bool HasLineBreak(const char* s) { return s && (strchr(s, '\r') || strchr(s, '\n')); }

std::string Arg(const char* s) { return s ? Trim(s) : std::string(); }

// Copies the names into buffer as the list forms do: each name with its NUL,
// one more NUL at the end. When they do not fit, the last name is cut so
// that two NULs end the buffer and the result is size-2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1)
    {
        buffer[0] = 0;
        return 0;
    }
    DWORD used = 0;
    for (const std::string& n : names)
    {
        size_t len = strnlen(n.c_str(), n.size()); // a NUL byte inside ends a name
        // As on Win32, a name fits only when its NUL still leaves two bytes
        // (the list's final NUL and one more); so a full buffer always ends
        // in two NULs and reports size-2.
        if (used + len + 1 > size - 2)
        {
            DWORD room = size - 2 - used; // characters of the cut name
            memcpy(buffer + used, n.data(), room);
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        memcpy(buffer + used, n.data(), len);
        used += (DWORD)len;
        buffer[used++] = 0;
    }
    buffer[used] = 0;
    return used;
}

// Copies a value (one pair of matching outer quotes removed) cut to
// size-1 characters.
DWORD CopyValue(std::string v, bool stripQuotes, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (stripQuotes && v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    size_t len = strnlen(v.c_str(), v.size());
    if (len > size - 1)
        len = size - 1;
    memcpy(buffer, v.data(), len);
    buffer[len] = 0;
    return (DWORD)len;
}

} // namespace

std::string ProfileFilePath(LPCSTR fileName)
{
    std::string path = NativePath(fileName);
    if (!path.empty() && path.find('/') == std::string::npos)
        return GetUserConfigFolder() + path;
    return path;
}

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    Profile p;
    std::string path = ProfileFilePath(fileName);
    if (path.empty() || !Load(path, &p))
        p.lines.clear(); // unreadable: as if empty
    if (!section)
    {
        std::vector<std::string> names;
        for (const Line& l : p.lines)
            if (l.kind == Line::Section && !l.name.empty())
                names.push_back(l.name);
        return CopyList(names, buffer, size);
    }
    if (!key)
    {
        std::vector<std::string> names;
        long h = p.FindSection(Arg(section));
        if (h != -2)
        {
            size_t b, e;
            p.Body(h, &b, &e);
            for (size_t i = b; i < e; ++i)
                if (p.lines[i].kind == Line::Key)
                    names.push_back(p.lines[i].name);
        }
        return CopyList(names, buffer, size);
    }
    const Line* l = p.FindKey(Arg(section), Arg(key));
    if (l)
        return CopyValue(l->value, true, buffer, size);
    std::string def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ')
        def.pop_back();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(def, false, buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    std::string path = ProfileFilePath(fileName);
    if (!section || path.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WriteLock());
    Profile before, p;
    if (!Load(path, &before))
        return FALSE; // an unreadable file is never overwritten
    p = before;
    std::string sec = Arg(section), k = Arg(key);
    long h = p.FindSection(sec);
    if (!key)
    {
        if (h == -2)
            return TRUE;
        size_t b, e;
        p.Body(h, &b, &e);
        p.lines.erase(p.lines.begin() + (h < 0 ? 0 : h), p.lines.begin() + (long)e);
        return Save(path, before, p) ? TRUE : FALSE;
    }
    if (!value)
    {
        if (h == -2)
            return TRUE;
        size_t b, e;
        p.Body(h, &b, &e);
        for (size_t i = e; i-- > b;)
            if (p.lines[i].kind == Line::Key && SameName(p.lines[i].name, k))
                p.lines.erase(p.lines.begin() + (long)i);
        return Save(path, before, p) ? TRUE : FALSE;
    }
    if (h == -2)
        h = p.AppendSection(sec);
    size_t b, e;
    p.Body(h, &b, &e);
    for (size_t i = b; i < e; ++i)
        if (p.lines[i].kind == Line::Key && SameName(p.lines[i].name, k))
        {
            // Rewrite the line, keeping the key as the file spells it.
            p.lines[i].text = p.lines[i].name + "=" + value;
            Classify(p.lines[i]);
            return Save(path, before, p) ? TRUE : FALSE;
        }
    Line l;
    l.text = k + "=" + value;
    Classify(l);
    p.Insert(p.InsertPoint(h), std::move(l));
    return Save(path, before, p) ? TRUE : FALSE;
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    char buf[64];
    if (GetPrivateProfileString(section, key, "", buf, sizeof buf, fileName) == 0)
        return (UINT)defaultValue;
    const char* s = buf;
    while (*s && (unsigned char)*s <= ' ')
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    unsigned base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b'))
    {
        base = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
        s += 2;
    }
    UINT v = 0;
    for (;; ++s)
    {
        int d = hexdigits::Value(*s);
        if (d < 0 || (unsigned)d >= base)
            break;
        v = v * base + (UINT)d; // wraps at 32 bits, as Win32 does
    }
    return negative ? 0u - v : v;
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    Profile p;
    std::string path = ProfileFilePath(fileName);
    if (path.empty() || !Load(path, &p))
        p.lines.clear();
    std::vector<std::string> lines;
    long h = section ? p.FindSection(Arg(section)) : -2;
    if (h != -2)
    {
        size_t b, e;
        p.Body(h, &b, &e);
        for (size_t i = b; i < e; ++i)
        {
            const Line& l = p.lines[i];
            if (l.kind == Line::Key)
                lines.push_back(l.name + "=" + l.value);
            else
            {
                std::string t = Trim(l.text);
                if (!t.empty() && t[0] != ';')
                    lines.push_back(t);
            }
        }
    }
    return CopyList(lines, buffer, size);
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR linesIn, LPCSTR fileName)
{
    std::string path = ProfileFilePath(fileName);
    if (!section || path.empty() || HasLineBreak(section))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!linesIn)
        return WritePrivateProfileString(section, nullptr, nullptr, fileName);
    std::vector<std::string> newLines;
    for (const char* q = linesIn; *q; q += strlen(q) + 1)
    {
        if (HasLineBreak(q))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        newLines.push_back(q);
    }
    std::lock_guard<std::mutex> guard(WriteLock());
    Profile before, p;
    if (!Load(path, &before))
        return FALSE;
    p = before;
    std::string sec = Arg(section);
    long h = p.FindSection(sec);
    if (h == -2)
        h = p.AppendSection(sec);
    size_t b, e;
    p.Body(h, &b, &e);
    // Keep the blank lines that separate this section from the next one.
    size_t keepFrom = p.InsertPoint(h);
    p.lines.erase(p.lines.begin() + (long)b, p.lines.begin() + (long)keepFrom);
    size_t at = b;
    for (const std::string& t : newLines)
    {
        Line l;
        l.text = t;
        Classify(l);
        p.Insert(at++, std::move(l));
    }
    return Save(path, before, p) ? TRUE : FALSE;
}

BOOL GetPrivateProfileStruct(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName)
{
    if (!section || !key || (!data && size))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Profile p;
    std::string path = ProfileFilePath(fileName);
    if (path.empty() || !Load(path, &p))
        return FALSE;
    const Line* l = p.FindKey(Arg(section), Arg(key));
    if (!l)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::string& v = l->value;
    if (v.size() != 2 * (size_t)size + 2)
    {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    // Decode into a copy so that the caller's structure changes only when
    // the whole text is sound.
    std::vector<unsigned char> bytes(size + 1);
    unsigned sum = 0;
    for (size_t i = 0; i <= size; ++i)
    {
        int hi = hexdigits::Value(v[2 * i]), lo = hexdigits::Value(v[2 * i + 1]);
        if (hi < 0 || lo < 0)
        {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        bytes[i] = (unsigned char)(hi * 16 + lo);
        if (i < size)
            sum += bytes[i];
    }
    if ((sum & 0xFF) != bytes[size])
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (size)
        memcpy(data, bytes.data(), size);
    return TRUE;
}

BOOL WritePrivateProfileStruct(LPCSTR section, LPCSTR key, LPCVOID data, UINT size, LPCSTR fileName)
{
    if (!data)
        return WritePrivateProfileString(section, key, nullptr, fileName);
    std::string text;
    text.reserve(2 * (size_t)size + 2);
    unsigned sum = 0;
    auto* b = static_cast<const unsigned char*>(data);
    for (UINT i = 0; i < size; ++i)
    {
        hexdigits::AppendByte(text, b[i]);
        sum += b[i];
    }
    hexdigits::AppendByte(text, (unsigned char)(sum & 0xFF));
    return WritePrivateProfileString(section, key, text.c_str(), fileName);
}

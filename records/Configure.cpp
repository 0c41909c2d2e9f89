#include "records/Configure.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/AppInfo.h"
#include "platform/core/Ini.h"
#include "platform/core/NumParse.h"
#include "platform/core/Registry.h"

namespace
{
// Library-wide state, set by the application at start-up.
CString g_privateRegistryKey;
CString g_privateProfileName;
// The profile name handed to the application object, which frees nothing
// and needs the text to live while it is set.
std::string g_profileName;

const char* AppProfile()
{
    const char* p = AfxGetAppInfo()->m_pszProfileName;
    return p ? p : "";
}

const char* AppName()
{
    const char* p = AfxGetAppInfo()->m_pszAppName;
    return p ? p : "";
}

const char* Safe(const char* s)
{
    return s ? s : "";
}

// The byte index of the last folder separator ('\' or '/') of s, stepping over
// GBK double-byte characters (whose trail byte may be '\'); -1 when none.
int LastSeparator(const char* s)
{
    int last = -1;
    for (int i = 0; s[i];)
    {
        BYTE b = (BYTE)s[i];
        if (IsDBCSLeadByte(b) && s[i + 1])
        {
            i += 2;
            continue;
        }
        if (b == '\\' || b == '/')
            last = i;
        ++i;
    }
    return last;
}

// One value of an INI file, at most bufSize - 1 characters.
CString IniText(const char* file, const char* section, const char* key, DWORD bufSize)
{
    std::vector<char> buf(bufSize);
    DWORD n = GetPrivateProfileString(section, key, "", buf.data(), bufSize, file);
    return CString(buf.data(), (int)std::min<DWORD>(n, bufSize - 1));
}

// The application profile's value: at most 4094 characters.
CString AppText(const char* section, const char* key)
{
    return IniText(AppProfile(), section, key, CONFIG_TEXT_MAX);
}

// TRUE when key is listed in section of the INI file (key names compared
// without regard to ASCII case, as the INI engine compares them).
bool IniKeyListed(const char* file, const char* section, const char* key)
{
    // The list form cuts the last name when it does not fit (result size-2):
    // grow until the whole list came back.
    for (DWORD size = 4096; size <= (1u << 26); size *= 4)
    {
        std::vector<char> buf(size);
        DWORD n = GetPrivateProfileString(section, NULL, "", buf.data(), size, file);
        if (n + 2 >= size && size < (1u << 26))
            continue;
        for (const char* p = buf.data(); *p && p < buf.data() + n; p += strlen(p) + 1)
            if (CString(p).CompareNoCase(key) == 0)
                return true;
        return false;
    }
    return false;
}

CString RegistryPath(const char* section)
{
    CString path;
    path.Format("SoftWare\\%s\\%s\\%s", (const char*)g_privateRegistryKey, AppName(),
                Safe(section));
    return path;
}

bool UseRegistry()
{
    return !g_privateRegistryKey.IsEmpty();
}

// The private INI file, or the application profile when none is chosen.
const char* PrivateFile()
{
    return g_privateProfileName.IsEmpty() ? AppProfile() : (const char*)g_privateProfileName;
}

// The registry answer for a text: true when the section's key opened; text
// is then the value's bytes up to the first NUL and at most 4095 of them ("" for
// a missing value).
bool RegistryText(const char* section, const char* key, CString& text)
{
    HKEY hKey = NULL;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, RegistryPath(section), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    text.Empty();
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(hKey, key, NULL, &type, NULL, &size) == ERROR_SUCCESS && size > 0)
    {
        // The whole value is read, then cut: a value longer than the text
        // limit still gives its first 4095 bytes, always terminated.
        std::vector<BYTE> buf(size + 1, 0);
        if (RegQueryValueEx(hKey, key, NULL, &type, buf.data(), &size) == ERROR_SUCCESS)
        {
            size = std::min<DWORD>(size, CONFIG_TEXT_MAX);
            buf[size] = 0;
            text = CString((const char*)buf.data());
        }
    }
    RegCloseKey(hKey);
    return true;
}

bool RegistryWrite(const char* section, const char* key, const void* data, DWORD size)
{
    HKEY hKey = NULL;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, RegistryPath(section), 0, NULL, REG_OPTION_NON_VOLATILE,
                       KEY_WRITE, NULL, &hKey, &disposition) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueEx(hKey, key, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

BOOL AsBool(const CString& text, BOOL def)
{
    if (text.IsEmpty())
        return def;
    return DecimalAtol(text) != 0 ? TRUE : FALSE;
}

int AsInt(const CString& text, int def, int min, int max)
{
    if (text.IsEmpty())
        return def;
    int v = (int)DecimalAtol(text);
    if (min < max)
        v = std::clamp(v, min, max);
    return v;
}
} // namespace

// ---- Application profile ----

char* GetFilePath(char* name, size_t size)
{
    if (!name || LastSeparator(name) >= 0)
        return name;
    std::string full = AfxGetProgramFolder() + name;
    if (full.size() < size)
        memcpy(name, full.c_str(), full.size() + 1);
    return name;
}

char* GetFilePath(char* name)
{
    return GetFilePath(name, MAX_PATH);
}

void SetProfileName(const char* name)
{
    if (!name || !*name || strlen(name) > CONFIG_PROFILE_NAME_MAX)
        return;
    g_profileName = LastSeparator(name) >= 0 ? std::string(name) : AfxGetProgramFolder() + name;
    AfxGetAppInfo()->m_pszProfileName = g_profileName.c_str();
}

CString GetDefaultOpenPath(const char* path, const char* file)
{
    CString folder;
    int sep = path ? LastSeparator(path) : -1;
    if (sep >= 0)
        folder = CString(path, sep + 1);
    else
        folder = CString(AfxGetProgramFolder());
    return folder + Safe(file);
}

CString ReadConfigure(const char* section, const char* key, const char* def)
{
    CString text = AppText(section, key);
    if (text.IsEmpty())
        return CString(Safe(def));
    return text;
}

BOOL ReadConfigure(const char* section, const char* key, BOOL def)
{
    return AsBool(AppText(section, key), def);
}

int ReadConfigInt(const char* section, const char* key, int def, int min, int max)
{
    return AsInt(AppText(section, key), def, min, max);
}

BOOL WriteConfigure(const char* section, const char* key, const char* text)
{
    text = Safe(text);
    if (AppText(section, key).Compare(text) == 0)
        return 0;
    return WritePrivateProfileString(section, key, text, AppProfile()) ? 1 : 0;
}

BOOL WriteConfigure(const char* section, const char* key, int value)
{
    CString text;
    text.Format("%d", value);
    return WriteConfigure(section, key, (const char*)text);
}

// ---- Private store ----

void SetPrivateRegistryKey(const char* key)
{
    g_privateRegistryKey = Safe(key);
}
CString GetPrivateRegistryKey()
{
    return g_privateRegistryKey;
}
void SetPrivateProfileName(const char* file)
{
    g_privateProfileName = Safe(file);
}
CString GetPrivateProfileName()
{
    return g_privateProfileName;
}

CString ReadPrivateConfigure(const char* section, const char* key, const char* def)
{
    CString text;
    bool answered = false;
    if (UseRegistry())
        answered = RegistryText(section, key, text);
    else if (!g_privateProfileName.IsEmpty())
    {
        text = IniText(g_privateProfileName, section, key, CONFIG_TEXT_MAX + 1);
        answered = !text.IsEmpty() || IniKeyListed(g_privateProfileName, section, key);
    }
    if (!answered)
        text = AppText(section, key);
    if (text.IsEmpty() && def)
        return CString(def).Left(CONFIG_TEXT_MAX);
    return text;
}

BOOL ReadPrivateConfigure(const char* section, const char* key, BOOL def)
{
    return AsBool(ReadPrivateConfigure(section, key, (const char*)NULL), def);
}

int ReadPrivateConfigInt(const char* section, const char* key, int def, int min, int max)
{
    return AsInt(ReadPrivateConfigure(section, key, (const char*)NULL), def, min, max);
}

BOOL ReadPrivateConfigureStruct(const char* section, const char* key, void* data, UINT size)
{
    if (UseRegistry())
    {
        HKEY hKey = NULL;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, RegistryPath(section), 0, KEY_READ, &hKey) ==
            ERROR_SUCCESS)
        {
            // The size is asked first, so that a value of another size never
            // overwrites part of the caller's structure.
            DWORD type = 0, stored = 0;
            bool ok = RegQueryValueEx(hKey, key, NULL, &type, NULL, &stored) == ERROR_SUCCESS &&
                      stored == size;
            if (ok && size)
            {
                std::vector<BYTE> buf(size);
                ok =
                    RegQueryValueEx(hKey, key, NULL, &type, buf.data(), &stored) == ERROR_SUCCESS &&
                    stored == size;
                if (ok)
                    memcpy(data, buf.data(), size);
            }
            RegCloseKey(hKey);
            if (ok)
                return TRUE;
        }
    }
    else if (!g_privateProfileName.IsEmpty())
    {
        if (GetPrivateProfileStruct(section, key, data, size, g_privateProfileName))
            return TRUE;
    }
    return GetPrivateProfileStruct(section, key, data, size, AppProfile());
}

BOOL WritePrivateConfigure(const char* section, const char* key, const char* text)
{
    text = Safe(text);
    if (UseRegistry())
        return RegistryWrite(section, key, text, (DWORD)strlen(text)) ? TRUE : FALSE;
    return WritePrivateProfileString(section, key, text, PrivateFile());
}

BOOL WritePrivateConfigure(const char* section, const char* key, int value)
{
    CString text;
    text.Format("%d", value);
    return WritePrivateConfigure(section, key, (const char*)text);
}

BOOL WritePrivateConfigure(const char* section, const char* key, double value, int decimals)
{
    // std::to_chars is the C locale's printf "%.Nf" whatever locale the GUI
    // layer set, so the stored text always has '.' as its decimal point.
    const int digits = decimals > 0 ? std::min(decimals, 100) : 6;
    char buf[512];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof(buf) - 1, value, std::chars_format::fixed, digits);
    if (ec != std::errc())
        return FALSE;
    *end = 0;
    return WritePrivateConfigure(section, key, (const char*)buf);
}

BOOL WritePrivateConfigureStruct(const char* section, const char* key, const void* data, UINT size)
{
    if (UseRegistry())
        return RegistryWrite(section, key, data, size) ? TRUE : FALSE;
    return WritePrivateProfileStruct(section, key, data, size, PrivateFile());
}

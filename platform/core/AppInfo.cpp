/*
 * Supplies the process's application names and derives the program folder from them. One atomic
 * pointer holds the registered object; while it is null, lookups fall back to a static default
 * built on first use.
 */
#include "platform/core/AppInfo.h"

#include <atomic>

#include "platform/core/File.h"

namespace
{
std::atomic<CAppInfo*> g_app{nullptr};

CAppInfo* DefaultApp()
{
    static CAppInfo app;
    return &app;
}

// Index one past the last '\' or '/' that is not a GBK trail byte (0: none).
size_t FolderEnd(const char* p)
{
    size_t end = 0;
    // A GBK trail byte can equal '\', so lead and trail are skipped as a pair: the bytes 'a', '/',
    // 0x81, 0x5C, 'b' give 2, not 4.
    for (size_t i = 0; p[i]; ++i)
    {
        unsigned char c = (unsigned char)p[i];
        if (c >= 0x81 && c <= 0xFE && p[i + 1])
            ++i;
        else if (c == '\\' || c == '/')
            end = i + 1;
    }
    return end;
}
} // namespace

CAppInfo::CAppInfo()
{
    std::string folder = GetProgramFolder();
    char exe[MAX_PATH * 4] = {};
    GetModuleFileName(nullptr, exe, sizeof exe);
    std::string name = exe + FolderEnd(exe);
    if (name.empty())
        name = "Brindlecove";
    m_defaultName = name;
    m_defaultHelp = folder + name + ".HLP";
    m_defaultProfile = name + ".INI";
    // The pointers refer to the member strings' own storage, so they are taken after the last
    // assignment.
    m_pszAppName = m_defaultName.c_str();
    m_pszExeName = m_defaultName.c_str();
    m_pszHelpFilePath = m_defaultHelp.c_str();
    m_pszProfileName = m_defaultProfile.c_str();
}

CAppInfo::~CAppInfo()
{
    CAppInfo* self = this;
    // Unregisters only this object; another one registered meanwhile stays.
    g_app.compare_exchange_strong(self, nullptr);
}

CAppInfo* AfxGetAppInfo()
{
    CAppInfo* app = g_app.load();
    return app ? app : DefaultApp();
}

void AfxSetAppInfo(CAppInfo* app) { g_app.store(app); }

std::string AfxGetProgramFolder()
{
    const char* help = AfxGetAppInfo()->m_pszHelpFilePath;
    if (help && *help)
    {
        size_t end = FolderEnd(help);
        if (end)
            return std::string(help, end);
    }
    return GetProgramFolder();
}

// The application object's names as the system's code reads them (the role
// of the framework's application object, whose GUI form later derives from
// this and registers itself), and the program folder.
#pragma once

#include <string>

#include "platform/core/Export.h"

class PLATFORM_API CAppInfo
{
public:
    // Fills the members from the executable: name "<exe>", exe name "<exe>",
    // help file "<program folder><exe>.HLP", profile "<exe>.INI".
    CAppInfo();
    virtual ~CAppInfo();
    CAppInfo(const CAppInfo&) = delete;
    CAppInfo& operator=(const CAppInfo&) = delete;

    // Texts that must live as long as the object. The object frees none of
    // them: whoever replaces one keeps its own text alive (and must not
    // free() the one it replaces).
    const char* m_pszAppName = nullptr;
    const char* m_pszProfileName = nullptr;
    const char* m_pszHelpFilePath = nullptr;
    const char* m_pszExeName = nullptr;

private:
    std::string m_defaultName, m_defaultHelp, m_defaultProfile;
};

// The process's application object: the one registered with AfxSetAppInfo,
// else a default one made on first use. Never NULL.
PLATFORM_API CAppInfo* AfxGetAppInfo();
// Registers app as the process's application object (NULL returns to the
// default one). The caller keeps app alive while it is registered.
PLATFORM_API void AfxSetAppInfo(CAppInfo* app);
// The program folder with its trailing separator: the folder part of the
// help-file path (up to and including its last '\' or '/', never inside a
// GBK character), else the executable's folder.
PLATFORM_API std::string AfxGetProgramFolder();

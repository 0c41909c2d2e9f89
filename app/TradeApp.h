// The application object: prepares the settings sources, the shared fonts
// and the order method, runs the login dialog and, when it ends with OK,
// the main window, both modally. Its initialisation always answers FALSE,
// so the framework's own loop never runs and the process ends when the
// main window's loop does. Its message filter keeps the idle counter of
// the automatic screen lock and routes Esc, F5 and the page hot keys.
#pragma once

#include <atomic>

#include "platform/ui/Afx.h"

// Milliseconds without input in a window of the program; reset by the
// message filter, advanced by the background cycle.
extern std::atomic<LONG> g_nIdleMs;

class CTradeApp : public CWinApp
{
public:
    CTradeApp();

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    int ExitInstance() override;

    // The alias container of the program folder ("tessamalias.dll"): a
    // plain text file below 65,535 bytes is turned into a container first;
    // the container's block 0xFFFF then becomes the temporary profile. A
    // file that begins as a container but does not read as one is damaged:
    // it is moved aside (same name with ".damaged"), never converted over,
    // and the start-up says so. Returns the texts of what could not be read.
    static CString ExtractAliasFile();
    // The INI profile at path: one that cannot be read as text is damaged
    // and is moved aside (same name with ".damaged"), so that the program
    // starts with an empty profile; the text of the problem, or empty.
    static CString CheckProfileFile(const char* path);

    // What the start-up could not read (shown to the user once, after the
    // settings were prepared and before the login).
    CString m_strStartupProblems;

protected:
    // The login dialog, run modally; its result.
    virtual INT_PTR RunLoginDialog();
    // The main window, run modally after a login that ended with OK.
    virtual void RunMainWindow();
};

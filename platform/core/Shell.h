// The shell's open operation, WinExec and HTML Help, without a shell: every
// program is started from an argument vector (never a command string for
// /bin/sh), detached, so the caller never waits for it.
//
// ShellExecute opens only what a trading client has reason to open: an
// http or https address or an existing local file, both through the
// desktop's opener (xdg-open), and the program's own executable, which is
// started directly (the restart after an upgrade). Anything else (another
// scheme such as file:, mailto: or javascript:, another verb) is refused
// with SE_ERR_NOASSOC, so a text from a server cannot start a program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

struct HWND__;
typedef HWND__* HWND;

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOW 5

// ShellExecute's failure codes (results <= 32).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define HH_DISPLAY_TOPIC 0x0000u

// Starts the program of argv[0] (an absolute path, or a name looked up
// along PATH) with the arguments, detached; the seam that tests replace.
// Returns 0 when it was started, else an errno (ENOENT when the program
// cannot be found).
typedef std::function<int(const std::vector<std::string>& argv)> ShellStarter;
PLATFORM_API int StartDetached(const std::vector<std::string>& argv);
// Replaces the starter for every call below (an empty function restores
// StartDetached). Tests record the vectors instead of starting anything.
PLATFORM_API void SetShellStarter(ShellStarter starter);

// A command line split as Win32 splits one: blanks separate; double quotes
// group (in the program name they only group); outside the program name
// 2n backslashes before a quote give n and the quote groups, 2n+1 give n
// and a literal quote, and "" inside quotes is a literal quote.
PLATFORM_API std::vector<std::string> SplitCommandLine(const char* commandLine,
                                                       bool firstIsProgram = true);

// verb NULL or "open". Results above 32 mean started; else SE_ERR_NOASSOC
// (refused), SE_ERR_FNF / SE_ERR_PNF (no such file or folder), or
// SE_ERR_ACCESSDENIED / SE_ERR_FNF when the opener could not be started.
// parameters (Win32 command-line form) go only to the own executable;
// folder is where a relative file name is looked for.
PLATFORM_API HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                    LPCSTR folder, INT show);
// The command line split by SplitCommandLine and started; above 31 when
// started, else 0 (empty line), ERROR_FILE_NOT_FOUND or ERROR_ACCESS_DENIED.
PLATFORM_API UINT WinExec(LPCSTR commandLine, UINT show);
// HH_DISPLAY_TOPIC opens the help file (an existing local file) with the
// desktop's opener. There is no help window to hand back: the result is
// always NULL; whether the file was handed over shows in GetLastError
// (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_NOT_SUPPORTED for other
// commands).
PLATFORM_API HWND HtmlHelp(HWND owner, LPCSTR file, UINT command, DWORD_PTR data);

// The environment around the settings stores: program and working folders,
// the per-user INI name, the temporary extended profile, the program's own
// version text and title, and two small text helpers.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Collections.h"

// The program file's folder without trailing separator.
CString GetModuleDir();
// [SYSTEM] WorkingDirectory of the INI profile (at most 259 characters),
// else the program folder. Computed once.
CString GetWorkingDir();
// 16 lower-case letters derived from the customer number (its first 16 of
// at most 31 characters, left-padded with '0' to 16).
CString GetUserProfileBaseName(const char* customerNo);
// "%s/%s.ini" of the working folder and those letters.
CString GetUserProfilePath(const char* customerNo);
// The temporary extended profile: a private per-user folder (mode 0700)
// under the system's temporary folder, 16 letters derived from the process
// id, ".tmp". Computed once.
CString GetTempProfilePath();
// Writes the temporary extended profile: created anew (any old file
// replaced) with O_EXCL|O_NOFOLLOW and mode 0600. FALSE when it cannot be
// written (no file is left then).
BOOL WriteTempProfile(const char* text, int length);
// "%d.%d.%d.%d" of the product version in the program's own version
// resource; empty when it has none. Computed once.
CString GetOwnFileVersion();
// [SYSTEM] TITLE of the INI profile, else the product title (string 128).
CString GetProgramTitle();
// TRUE when at least one file (not a folder) matches the pattern.
BOOL FileExists(const char* pattern);
// Empties the array; nothing more for an empty text or "(null)"; otherwise
// every piece up to each separator, empty ones included, and the rest after
// the last one (also when empty).
void SplitAtChar(const char* text, char separator, CStringArray& pieces);

// Win32 file search: FindFirstFile/FindNextFile/FindClose over a folder,
// with the wildcards of the last path component matched as Win32 does.
#pragma once

#include <string>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

struct WIN32_FIND_DATA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;

// Whether a file name matches a Win32 file pattern: '*' stands for any run
// of characters (dots too), '?' for one character, and a pattern that ends
// in ".*" also matches a name without that dot ("*.*" matches every name).
// Characters compare with ASCII letters folded; a GBK double-byte character
// is one character and is never folded, so its trail byte is never taken
// for a letter, a '?' or a '*'.
PLATFORM_API bool MatchFilePattern(const std::string& pattern, const std::string& name);

// Lists the entries of the pattern's folder whose names match its last
// component (a name without wildcards finds that entry), "." and ".." too
// when they match, in name order. Returns a search handle with the first
// entry in data, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (nothing
// matches, or the pattern ends in a separator), ERROR_PATH_NOT_FOUND (no
// such folder) or ERROR_INVALID_NAME (a wildcard outside the last
// component). The entries are read when the search starts.
PLATFORM_API HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
PLATFORM_API BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA data);
PLATFORM_API BOOL FindClose(HANDLE search);

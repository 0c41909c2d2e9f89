// Conversion between the ANSI code page (GBK, code page 936) or UTF-8 and
// UTF-16, where the system's text meets Unicode (Qt). Never throws; bytes
// that are no character are replaced, never skipped silently or fatal.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_GBK 936u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// codePage: CP_ACP, CP_OEMCP, CP_THREAD_ACP or 936 (all GBK here), or CP_UTF8.
// srcLen -1: src is NUL-terminated and the NUL is converted (and counted)
// too. dstLen 0: returns the WCHARs needed. Otherwise returns the WCHARs
// written, or 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit (dst
// then unchanged). A byte sequence that is no character gives U+FFFD for its
// first byte and conversion goes on with the next byte, unless flags holds
// MB_ERR_INVALID_CHARS (then 0 with ERROR_NO_UNICODE_TRANSLATION).
PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
// The reverse. A character the code page lacks (and an unpaired surrogate)
// becomes defaultChar's first byte (NULL: '?') for GBK, with *usedDefault
// set TRUE; for UTF-8 an unpaired surrogate becomes U+FFFD, and defaultChar
// and usedDefault must be NULL, as on Win32.
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                                     LPCSTR defaultChar, LPBOOL usedDefault);

// Whole-text forms used where text meets Qt. Invalid input is replaced
// (U+FFFD towards Unicode, '?' towards GBK).
PLATFORM_API std::string GbkToUtf8(std::string_view gbk);
PLATFORM_API std::string Utf8ToGbk(std::string_view utf8);
PLATFORM_API std::u16string GbkToUtf16(std::string_view gbk);
PLATFORM_API std::string Utf16ToGbk(std::u16string_view utf16);

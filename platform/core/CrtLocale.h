// The C run-time's locale names of the original platform, mapped to a code
// page the layer converts with explicitly (CodePage.h), never to the
// process locale: setlocale changes every thread's classification and
// conversions at once and is unsafe while other threads run, and Linux has
// no "chinese-simplified" locale anyway.
//
// _tsetlocale (the CRT's setlocale under its text-mapping name) records the
// code page that the locale name stands for, process-wide and thread-safe;
// the voucher code asks GetCrtCodePage which code page to transcode its XML
// texts to. Character classification stays ASCII-only (CharClass.h).
#pragma once

#include <clocale>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// The code page of a CRT locale name: 936 for "chinese-simplified", "chs",
// "chinese", "Chinese_China.936", ".936" and "" (the system's own ANSI code
// page, which is GBK) and any name ending in ".936"; 20127 (US-ASCII) for
// "C"; 0 for a name that is not known.
PLATFORM_API UINT CrtLocaleCodePage(const char* name);
// Sets (locale not NULL) or queries (NULL) the locale of the category
// (LC_ALL or LC_CTYPE set the code page; other categories are accepted and
// change nothing). Returns the locale's name ("Chinese_China.936" or "C"),
// or NULL for an unknown name, which changes nothing.
PLATFORM_API const char* _tsetlocale(int category, const char* locale);
// The code page of the last _tsetlocale (20127, "C", at start).
PLATFORM_API UINT GetCrtCodePage();

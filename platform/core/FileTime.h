// Win32 time: FILETIME (100-nanosecond ticks since 1601-01-01 UTC) and
// SYSTEMTIME, the conversions between them and to local time, the clocks
// GetSystemTime/GetLocalTime, and a file's times through its handle.
//
// Local time follows the TZ rules of the moment converted (the C library's
// localtime_r/mktime), so a write time set from a local text and read back
// as local text gives the same text on either side of a daylight-saving
// change. The conversions compute dates by calendar arithmetic, never
// through time_t, and so cover the whole Win32 range (1601 to 30827).
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

typedef FILETIME* LPFILETIME;
typedef const FILETIME* LPCFILETIME;
typedef const SYSTEMTIME* LPCSYSTEMTIME;

// The FILETIME of a Unix time (seconds and nanoseconds since 1970 UTC), and
// back (seconds, rounded towards the past; nanoseconds through nsec).
PLATFORM_API FILETIME UnixTimeToFileTime(long long seconds, long nanoseconds);
PLATFORM_API long long FileTimeToUnixTime(const FILETIME& ft, long* nanoseconds);

// FALSE with ERROR_INVALID_PARAMETER when the value lies past the largest
// SYSTEMTIME (high bit set), as Win32.
PLATFORM_API BOOL FileTimeToSystemTime(LPCFILETIME ft, LPSYSTEMTIME st);
// Checks every field (year 1601-30827, month 1-12, the day within the month,
// hour < 24, minute and second < 60, milliseconds < 1000); wDayOfWeek is
// ignored. FALSE with ERROR_INVALID_PARAMETER for a field out of range.
PLATFORM_API BOOL SystemTimeToFileTime(LPCSYSTEMTIME st, LPFILETIME ft);
// UTC to local and back, with the offset in force at that moment. A local
// time that does not exist (skipped by a daylight-saving change) is taken
// as the C library's mktime takes it.
PLATFORM_API BOOL FileTimeToLocalFileTime(LPCFILETIME utc, LPFILETIME local);
PLATFORM_API BOOL LocalFileTimeToFileTime(LPCFILETIME local, LPFILETIME utc);
// UTC SYSTEMTIME to local SYSTEMTIME. Only the process's own time zone is
// offered: zone must be NULL (else ERROR_NOT_SUPPORTED).
PLATFORM_API BOOL SystemTimeToTzSpecificLocalTime(const void* zone, LPCSYSTEMTIME utc,
                                                  LPSYSTEMTIME local);
// -1 when a is earlier, 0 equal, 1 later.
PLATFORM_API LONG CompareFileTime(LPCFILETIME a, LPCFILETIME b);

PLATFORM_API void GetSystemTime(LPSYSTEMTIME st);
PLATFORM_API void GetLocalTime(LPSYSTEMTIME st);
PLATFORM_API void GetSystemTimeAsFileTime(LPFILETIME ft);

// The file's times through a handle of CreateFile; any pointer may be NULL.
// Creation is the birth time where the file system keeps one, else the
// last status change.
PLATFORM_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess,
                              LPFILETIME lastWrite);
// Sets the access and write times given (NULL leaves one as it is). Linux
// cannot set a birth time: a creation time given is left unapplied, so a
// caller that sets all three still gets the two that matter.
PLATFORM_API BOOL SetFileTime(HANDLE file, LPCFILETIME creation, LPCFILETIME lastAccess,
                              LPCFILETIME lastWrite);

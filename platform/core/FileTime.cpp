/*
 * Converts between three forms of time: FILETIME counts of 100 ns ticks since 1601, Unix seconds
 * with nanoseconds, and calendar fields. UTC conversions use the integer day arithmetic here,
 * while local time takes its offset from the C library's zone data. Tick results that would fall
 * before 1601 are set to 0 in the Unix and local conversions. GetFileTime and SetFileTime apply
 * the same conversions to the timestamps of an open descriptor.
 */
#include "platform/core/FileTime.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/File.h"
#include "platform/core/Sync.h"

namespace
{
constexpr long long kTicksPerSecond = 10000000LL;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kEpochDelta = 11644473600LL;
// The largest count that fits a signed 64-bit integer, so counts up to it can be cast to long long
// without turning negative.
constexpr unsigned long long kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

unsigned long long Ticks(const FILETIME& ft)
{
    // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
    return ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(unsigned long long t)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)t;
    ft.dwHighDateTime = (DWORD)(t >> 32);
    return ft;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// civil-from-days algorithm; exact for every year of the Win32 range).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years start in March here, which puts the leap day last. 1970-01-01 becomes year 1969, era
    // 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    // The -3 wraps in unsigned arithmetic and the sum returns to range: March gives 0, February
    // 11.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void CivilFromDays(long long z, long long* y, unsigned* m, unsigned* d)
{
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down. That keeps
    // doe within 0..146096.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    // The corrections take out leap days before dividing. For doe 1460, the leap day ending the
    // first four years, 1459 / 365 gives year 3, where 1460 / 365 would give 4.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = (long long)yoe + era * 400 + (*m <= 2);
}

bool IsLeap(long long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1..12, as it indexes the table.
unsigned DaysInMonth(long long y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The offset of local time from UTC, in seconds, at the UTC moment t.
long LocalOffsetAt(time_t t)
{
    struct tm tm;
    // Without a usable conversion the offset is 0, so local time equals UTC.
    if (!localtime_r(&t, &tm))
        return 0;
    return tm.tm_gmtoff;
}
} // namespace

FILETIME UnixTimeToFileTime(long long seconds, long nanoseconds)
{
    // The Unix epoch itself gives 116444736000000000. Nanoseconds below 100 are dropped.
    long long t = (seconds + kEpochDelta) * kTicksPerSecond + nanoseconds / 100;
    return FromTicks(t < 0 ? 0 : (unsigned long long)t);
}

long long FileTimeToUnixTime(const FILETIME& ft, long* nanoseconds)
{
    unsigned long long t = Ticks(ft);
    // The remainder is never negative, and the seconds round down before 1970: half a second
    // before the epoch is -1 with 500000000 ns.
    if (nanoseconds)
        *nanoseconds = (long)(t % kTicksPerSecond) * 100;
    return (long long)(t / kTicksPerSecond) - kEpochDelta;
}

BOOL FileTimeToSystemTime(LPCFILETIME ft, LPSYSTEMTIME st)
{
    if (!ft || !st || Ticks(*ft) > kMaxFileTime)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    unsigned long long t = Ticks(*ft);
    unsigned long long secs = t / kTicksPerSecond;
    // The delta is exactly 134774 days, so this division loses nothing.
    long long days = (long long)(secs / 86400) - kEpochDelta / 86400;
    unsigned long long rest = secs % 86400;
    long long y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    st->wYear = (WORD)y;
    st->wMonth = (WORD)m;
    st->wDay = (WORD)d;
    // 1601-01-01 was a Monday; 1970-01-01 a Thursday (4).
    long long dow = (days % 7 + 7 + 4) % 7;
    // Adding 7 keeps days before 1970 from going negative: day -1 gives 3, a Wednesday.
    st->wDayOfWeek = (WORD)dow;
    st->wHour = (WORD)(rest / 3600);
    st->wMinute = (WORD)(rest / 60 % 60);
    st->wSecond = (WORD)(rest % 60);
    st->wMilliseconds = (WORD)(t % kTicksPerSecond / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(LPCSYSTEMTIME st, LPFILETIME ft)
{
    // The month is checked before DaysInMonth uses it, and the order of the tests must keep it so.
    // wDayOfWeek is not read.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    long long secs = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    unsigned long long t = (unsigned long long)(secs + kEpochDelta) * kTicksPerSecond +
                           (unsigned long long)st->wMilliseconds * 10000;
    *ft = FromTicks(t);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(LPCFILETIME utc, LPFILETIME local)
{
    if (!utc || !local)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long ns;
    long long secs = FileTimeToUnixTime(*utc, &ns);
    // Uses the offset in force at the converted moment, not today's. At UTC+8 this adds 28800
    // seconds, or 288000000000 ticks.
    long long t = (long long)Ticks(*utc) + (long long)LocalOffsetAt((time_t)secs) * kTicksPerSecond;
    *local = FromTicks(t < 0 ? 0 : (unsigned long long)t);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(LPCFILETIME local, LPFILETIME utc)
{
    if (!local || !utc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(local, &st))
        return FALSE;
    // The offset of the moment the local text names: mktime decides the
    // daylight saving of that date.
    struct tm tm = {};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    // mktime fills in tm_gmtoff when it succeeds; on -1 the offset in force now is used.
    long offset = t == (time_t)-1 ? LocalOffsetAt(time(nullptr)) : tm.tm_gmtoff;
    // Subtracts from the original ticks rather than from the fields, so digits below a millisecond
    // survive.
    long long ticks = (long long)Ticks(*local) - (long long)offset * kTicksPerSecond;
    *utc = FromTicks(ticks < 0 ? 0 : (unsigned long long)ticks);
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const void* zone, LPCSYSTEMTIME utc, LPSYSTEMTIME local)
{
    if (zone)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    FILETIME u, l;
    // Stops at the first step that fails, leaving the error that step set. The steps also do the
    // null checks for utc and local.
    return SystemTimeToFileTime(utc, &u) && FileTimeToLocalFileTime(&u, &l) &&
           FileTimeToSystemTime(&l, local);
}

LONG CompareFileTime(LPCFILETIME a, LPCFILETIME b)
{
    // Both pointers must be valid; they are read without a check.
    unsigned long long x = Ticks(*a), y = Ticks(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

void GetSystemTimeAsFileTime(LPFILETIME ft)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    *ft = UnixTimeToFileTime(ts.tv_sec, ts.tv_nsec);
}

void GetSystemTime(LPSYSTEMTIME st)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(LPSYSTEMTIME st)
{
    FILETIME ft, local;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToLocalFileTime(&ft, &local);
    FileTimeToSystemTime(&local, st);
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    int fd = FileDescriptor(file);
    if (fd < 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct statx sx;
    // statx can report a birth time, which fstat cannot. The empty path with AT_EMPTY_PATH makes
    // it act on fd itself.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    auto put = [](const struct statx_timestamp& ts, LPFILETIME out)
    {
        if (out)
            *out = UnixTimeToFileTime(ts.tv_sec, ts.tv_nsec);
    };
    // The mask tells whether the file system supplied a birth time; otherwise the time of the last
    // status change is given.
    put((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime, creation);
    put(sx.stx_atime, lastAccess);
    put(sx.stx_mtime, lastWrite);
    return TRUE;
}

// The creation time is accepted and ignored: futimens sets only access and modification times.
BOOL SetFileTime(HANDLE file, LPCFILETIME, LPCFILETIME lastAccess, LPCFILETIME lastWrite)
{
    int fd = FileDescriptor(file);
    if (fd < 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct timespec ts[2];
    // futimens fixes this order: access first, then modification.
    const LPCFILETIME given[2] = {lastAccess, lastWrite};
    for (int i = 0; i < 2; ++i)
    {
        if (!given[i])
        {
            ts[i].tv_sec = 0;
            // UTIME_OMIT leaves that timestamp unchanged, which is how a null argument is
            // honoured.
            ts[i].tv_nsec = UTIME_OMIT;
            continue;
        }
        long ns;
        ts[i].tv_sec = (time_t)FileTimeToUnixTime(*given[i], &ns);
        ts[i].tv_nsec = ns;
    }
    if (futimens(fd, ts) != 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

/*
 * Checks the conversions between SYSTEMTIME, FILETIME, local time and Unix time, and the reading
 * and writing of a file's times. St and Ticks build inputs and flatten a FILETIME into one number
 * for comparison. Tests that depend on a time zone hold a TimeZone object, which changes TZ for
 * the whole process until it leaves scope, so such tests cannot run in parallel threads. The last
 * test compares the system clocks with the C library's.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// Runs the test body in a fixed time zone and restores the process's.
class TimeZone
{
public:
    explicit TimeZone(const char* tz)
    {
        // The old value is copied into m_old before setenv runs, as the pointer from getenv may
        // not survive it.
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; setting the variable alone does not guarantee that
        // every time function notices it.
        tzset();
    }
    // Being a destructor, this also runs when a failed ASSERT returns from the test early, so a
    // fixed zone does not leak into later tests.
    ~TimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Separates an unset TZ, which must be unset again, from one that was set to an empty string.
    bool m_had = false;
    std::string m_old;
};

// The day of the week stays 0. The round trip with known days therefore shows that
// FileTimeToSystemTime works it out from the date.
SYSTEMTIME St(int y, int mo, int d, int h, int mi, int s, int ms)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)y, st.wMonth = (WORD)mo, st.wDay = (WORD)d;
    st.wHour = (WORD)h, st.wMinute = (WORD)mi, st.wSecond = (WORD)s, st.wMilliseconds = (WORD)ms;
    return st;
}

unsigned long long Ticks(const FILETIME& f)
{
    // The high part is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return ((unsigned long long)f.dwHighDateTime << 32) | f.dwLowDateTime;
}
} // namespace

TEST(FileTime, SystemTimeRoundTripsAndKnownValues)
{
    struct Case
    {
        SYSTEMTIME st;
        // Counts 100 ns steps since the start of 1601. A 0 stands for "no known value", except in
        // the 1601 row, where 0 is the true count.
        unsigned long long ticks;
        // Counted from Sunday as 0, so 1 January 1970, a Thursday, is 4.
        WORD dayOfWeek;
    } cases[] = {
        {St(1601, 1, 1, 0, 0, 0, 0), 0ULL, 1},
        {St(1970, 1, 1, 0, 0, 0, 0), 116444736000000000ULL, 4},
        {St(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ULL, 2},
        {St(2026, 12, 27, 6, 30, 15, 250), 0, 0}, // round trip only
        {St(30827, 12, 31, 23, 59, 59, 999), 0, 0},
    };
    for (const Case& c : cases)
    {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        // The year test keeps the 1601 row in the check, which its tick count of 0 would otherwise
        // switch off.
        if (c.ticks || c.st.wYear == 1601)
        {
            EXPECT_EQ(Ticks(ft), c.ticks) << c.st.wYear;
        }
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        if (c.ticks || c.st.wYear == 1601)
        {
            EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear;
        }
    }
}

TEST(FileTime, BadFieldsAreRefused)
{
    // Each entry goes wrong in one place: a year before 1601, 29 February in a common year, month
    // 13, 31 April, day 0, hour 24, minute 60, second 60 and millisecond 1000.
    SYSTEMTIME bad[] = {
        St(1600, 12, 31, 0, 0, 0, 0), St(2023, 2, 29, 0, 0, 0, 0), St(2024, 13, 1, 0, 0, 0, 0),
        St(2024, 4, 31, 0, 0, 0, 0),  St(2024, 1, 0, 0, 0, 0, 0),  St(2024, 1, 1, 24, 0, 0, 0),
        St(2024, 1, 1, 0, 60, 0, 0),  St(2024, 1, 1, 0, 0, 60, 0), St(2024, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME& st : bad)
    {
        FILETIME ft = {7, 7};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft))
            << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        EXPECT_EQ(ft.dwLowDateTime, 7u); // untouched
    }
    // FILETIME lists the low half first, so this is 2^63, the first value too large for a signed
    // 64-bit count.
    FILETIME huge = {0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST(FileTime, LocalTimeFollowsTheRulesOfTheDate)
{
    TimeZone tz("Europe/Berlin");
    struct Case
    {
        SYSTEMTIME utc;
        int localHour;
    } cases[] = {
        {St(2024, 1, 15, 12, 0, 0, 0), 13}, // winter: +1
        {St(2024, 7, 15, 12, 0, 0, 0), 14}, // summer: +2
    };
    for (const Case& c : cases)
    {
        FILETIME u, l, back;
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &u));
        ASSERT_TRUE(FileTimeToLocalFileTime(&u, &l));
        SYSTEMTIME ls;
        ASSERT_TRUE(FileTimeToSystemTime(&l, &ls));
        EXPECT_EQ(ls.wHour, c.localHour) << c.utc.wMonth;
        // Going back must apply the offset of that date, one hour in January and two in July, or
        // the result would miss u by an hour in one of the cases.
        ASSERT_TRUE(LocalFileTimeToFileTime(&l, &back));
        EXPECT_EQ(CompareFileTime(&back, &u), 0) << c.utc.wMonth;
        SYSTEMTIME viaTz;
        // A null zone means the current one, so this path has to agree with the FILETIME path
        // above.
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &viaTz));
        EXPECT_EQ(viaTz.wHour, c.localHour);
    }
    // The values are low half first: c is 2^32 and so later than b, which is 2, although c's low
    // half is smaller.
    FILETIME a = {1, 0}, b = {2, 0}, c = {0, 1};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&c, &b), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(FileTime, WriteTimeSetFromLocalTextReadsBackAsTheSameText)
{
    // What the updater does: a local "%Y%m%d-%H%M%S" text becomes the
    // file's write time and is formatted back from it.
    TimeZone tz("Asia/Shanghai");
    TempDir dir;
    std::string path = dir.file("f.dll");
    WriteFileBytes(path, "data");
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Taken before SetFileTime, as the reference for the check that a null argument leaves the
    // access time alone.
    FILETIME created0, access0;
    ASSERT_TRUE(GetFileTime(h, &created0, &access0, nullptr));
    // Shanghai is eight hours ahead of UTC, so this local time is 21:06:07 on 3 March in UTC. A
    // skipped conversion would change both the hour and the day.
    SYSTEMTIME local = St(2021, 3, 4, 5, 6, 7, 0);
    FILETIME lft, ft;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &lft));
    ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &ft));
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    FILETIME created, access, write;
    ASSERT_TRUE(GetFileTime(h, &created, &access, &write));
    EXPECT_EQ(CompareFileTime(&write, &ft), 0);
    EXPECT_EQ(CompareFileTime(&access, &access0), 0); // NULL leaves it
    CloseHandle(h);

    FILETIME lw;
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToLocalFileTime(&write, &lw));
    ASSERT_TRUE(FileTimeToSystemTime(&lw, &st));
    char text[32];
    snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
             st.wMinute, st.wSecond);
    EXPECT_STREQ(text, "20210304-050607");
    // The C library sees the same moment.
    struct tm tm = {};
    // tm_year counts from 1900 and tm_mon from 0, so 121 and 2 mean March 2021. With tm_isdst at
    // -1 mktime decides about daylight saving itself.
    tm.tm_year = 121, tm.tm_mon = 2, tm.tm_mday = 4, tm.tm_hour = 5, tm.tm_min = 6, tm.tm_sec = 7,
    tm.tm_isdst = -1;
    EXPECT_EQ(FileTimeToUnixTime(write, nullptr), (long long)mktime(&tm));

    EXPECT_FALSE(GetFileTime(INVALID_HANDLE_VALUE, &write, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(FileTime, ClocksAgree)
{
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    EXPECT_EQ(utc.wYear >= 2024, true);
    // Both times are turned into minutes of the day, 14:05 being 845, with one minute of slack
    // because the clocks are read one after the other.
    EXPECT_NEAR(local.wHour * 60 + local.wMinute, lt.tm_hour * 60 + lt.tm_min, 1.0);
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    EXPECT_NEAR((double)FileTimeToUnixTime(ft, nullptr), (double)now, 2.0);
}

// CTime and CTimeSpan: seconds since 1970 in local time, as the framework
// keeps them, with the SYSTEMTIME and FILETIME conversions and Format with
// the strftime codes (%Y-%m-%d %H:%M:%S ...).
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/core/CString.h"
#include "platform/core/Export.h"

// Represents points in time and the distances between them, each as one signed 64-bit count of
// seconds. Subtracting two CTime values gives a CTimeSpan, and adding or subtracting a span moves
// a CTime. Arithmetic and comparison work on the plain counts; the calendar and the time zone
// matter only when fields are built or read. Both classes are small values without owned
// resources, so they are passed by value.
class PLATFORM_API CTimeSpan
{
public:
    CTimeSpan() = default;
    CTimeSpan(int64_t seconds) : m_span(seconds) {}
    // One day, 2 hours, 3 minutes and 4 seconds make 86400 + 7200 + 180 + 4 = 93784.
    CTimeSpan(LONG days, int hours, int mins, int secs)
        : m_span(((int64_t)days * 24 * 3600) + hours * 3600 + mins * 60 + secs)
    {
    }
    int64_t GetDays() const { return m_span / (24 * 3600); }
    int64_t GetTotalHours() const { return m_span / 3600; }
    // The part left after whole days: 93784 seconds are 26 total hours, less 24 for the day, which
    // gives 2. GetMinutes and GetSeconds subtract the next larger unit in the same way.
    int GetHours() const { return (int)(GetTotalHours() - GetDays() * 24); }
    int64_t GetTotalMinutes() const { return m_span / 60; }
    int GetMinutes() const { return (int)(GetTotalMinutes() - GetTotalHours() * 60); }
    int64_t GetTotalSeconds() const { return m_span; }
    // Division truncates toward zero, so a negative span has negative parts: -90 seconds gives -1
    // minute and -30 seconds.
    int GetSeconds() const { return (int)(GetTotalSeconds() - GetTotalMinutes() * 60); }
    int64_t GetTimeSpan() const { return m_span; }
    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan& operator+=(CTimeSpan o)
    {
        m_span += o.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan o)
    {
        m_span -= o.m_span;
        return *this;
    }
    bool operator==(CTimeSpan o) const { return m_span == o.m_span; }
    bool operator!=(CTimeSpan o) const { return m_span != o.m_span; }
    bool operator<(CTimeSpan o) const { return m_span < o.m_span; }
    bool operator>(CTimeSpan o) const { return m_span > o.m_span; }
    bool operator<=(CTimeSpan o) const { return m_span <= o.m_span; }
    bool operator>=(CTimeSpan o) const { return m_span >= o.m_span; }
    // %D days, %H hours, %M minutes, %S seconds, %% a percent sign.
    CString Format(const char* fmt) const;

private:
    int64_t m_span = 0;
};

class PLATFORM_API CTime
{
public:
    CTime() = default;
    // Not explicit, so a plain count of seconds converts to a CTime by itself.
    CTime(int64_t t) : m_time(t) {}
    // Local time; -1 (an invalid time) when the fields make no time.
    CTime(int year, int month, int day, int hour, int min, int sec, int dst = -1);
    CTime(const SYSTEMTIME& st, int dst = -1);
    CTime(const FILETIME& ft, int dst = -1);
    static CTime GetCurrentTime();
    int64_t GetTime() const { return m_time; }
    // Each field getter converts m_time anew through Local(), so the results follow the process's
    // time zone.
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    // Counts from 1 for Sunday, whereas GetAsSystemTime stores 0 for Sunday.
    int GetDayOfWeek() const { return Local().tm_wday + 1; }
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;
    // Fills the caller's struct and returns it, or returns null when out is null.
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    CString Format(const char* fmt) const;
    CString FormatGmt(const char* fmt) const;
    // Adds elapsed seconds, not calendar days: one day is 86400 seconds, so the local hour can
    // shift across a change to or from summer time.
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    // Negative when o is the later time.
    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime& operator+=(CTimeSpan s)
    {
        m_time += s.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan s)
    {
        m_time -= s.GetTimeSpan();
        return *this;
    }
    bool operator==(CTime o) const { return m_time == o.m_time; }
    bool operator!=(CTime o) const { return m_time != o.m_time; }
    bool operator<(CTime o) const { return m_time < o.m_time; }
    bool operator>(CTime o) const { return m_time > o.m_time; }
    bool operator<=(CTime o) const { return m_time <= o.m_time; }
    bool operator>=(CTime o) const { return m_time >= o.m_time; }

private:
    struct tm Local() const;
    // The default 0 is the start of 1970 in UTC, which is a valid time and not a marker for unset.
    int64_t m_time = 0;
};

// CTime and CTimeSpan.
#include "platform/ui/AfxTime.h"

#include <string>

// Converts between a count of seconds since 1970 and calendar fields, and turns times and spans
// into text. The constructors reduce their input to m_time, and the readers expand it again
// through localtime_r or gmtime_r. Format and FormatGmt differ only in that expansion and share
// FormatTm, while CTimeSpan::Format has its own small parser because a span is not a calendar
// date.
CTime::CTime(int year, int month, int day, int hour, int min, int sec, int dst)
{
    struct tm t{};
    // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = dst;
    // mktime reads the fields as local time and normalises those out of range, so 32 January
    // becomes 1 February. A negative tm_isdst lets it decide whether summer time applies.
    time_t r = mktime(&t);
    m_time = (int64_t)r;
}

CTime::CTime(const SYSTEMTIME& st, int dst)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst)
{
}

CTime::CTime(const FILETIME& ft, int)
{
    // 100-nanosecond intervals since 1601 to seconds since 1970.
    uint64_t v = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    // The division drops any fraction of a second before the shift between the two epochs. The dst
    // argument has no effect here.
    m_time = (int64_t)(v / 10000000ull) - 11644473600ll;
}

CTime CTime::GetCurrentTime() { return CTime((int64_t)time(nullptr)); }

struct tm CTime::Local() const
{
    struct tm t{};
    time_t v = (time_t)m_time;
    localtime_r(&v, &t);
    return t;
}

struct tm* CTime::GetLocalTm(struct tm* out) const
{
    if (!out)
        return nullptr;
    time_t v = (time_t)m_time;
    return localtime_r(&v, out);
}

struct tm* CTime::GetGmtTm(struct tm* out) const
{
    if (!out)
        return nullptr;
    time_t v = (time_t)m_time;
    return gmtime_r(&v, out);
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t = Local();
    st.wYear = (WORD)(t.tm_year + 1900);
    st.wMonth = (WORD)(t.tm_mon + 1);
    st.wDayOfWeek = (WORD)t.tm_wday;
    st.wDay = (WORD)t.tm_mday;
    st.wHour = (WORD)t.tm_hour;
    st.wMinute = (WORD)t.tm_min;
    st.wSecond = (WORD)t.tm_sec;
    st.wMilliseconds = 0;
    return TRUE;
}

static CString FormatTm(const char* fmt, const struct tm& t)
{
    if (!fmt)
        return CString();
    char buf[512];
    // strftime returns 0 when the text and its terminator do not fit in buf, and the buffer's
    // content is then unspecified. Passing n as the length makes that case an empty string.
    size_t n = strftime(buf, sizeof(buf), fmt, &t);
    return CString(buf, (int)n);
}

CString CTime::Format(const char* fmt) const
{
    struct tm t = Local();
    return FormatTm(fmt, t);
}

CString CTime::FormatGmt(const char* fmt) const
{
    struct tm t{};
    GetGmtTm(&t);
    return FormatTm(fmt, t);
}

CString CTimeSpan::Format(const char* fmt) const
{
    std::string out;
    for (const char* p = fmt; p && *p; ++p)
    {
        // Ordinary characters, and a percent sign that ends the format, are copied as they are.
        if (*p != '%' || !p[1])
        {
            out.push_back(*p);
            continue;
        }
        char b[32];
        // Steps onto the code letter, and the loop's own ++p then passes it. A span of 93784
        // seconds with "%D %H:%M:%S" gives "1 02:03:04".
        switch (*++p)
        {
        case 'D':
            snprintf(b, sizeof(b), "%lld", (long long)GetDays());
            break;
        case 'H':
            snprintf(b, sizeof(b), "%02d", GetHours());
            break;
        case 'M':
            snprintf(b, sizeof(b), "%02d", GetMinutes());
            break;
        case 'S':
            snprintf(b, sizeof(b), "%02d", GetSeconds());
            break;
        case '%':
            snprintf(b, sizeof(b), "%%");
            break;
        default:
            // An unknown code is kept with its percent sign.
            snprintf(b, sizeof(b), "%%%c", *p);
            break;
        }
        out += b;
    }
    return CString(out);
}

/*
 * Works out which trading session a product is in and what follows from it. The product's code
 * leads to its session set, the rows of that set are compared with a time of day in seconds, and
 * the result is a row index or a negative state. FormatSessionState and FindMarketMakingRow both
 * depend on that split between rows and negative values.
 */
#include "session/TradingSessions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/core/NumParse.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"

// 93015 gives 9 × 3600 + 30 × 60 + 15 = 34215.
int HhmmssToSeconds(int n)
{
    return n % 100 + (n % 10000 / 100) * 60 + (n / 10000) * 3600;
}

int TimeTextToSeconds(const char* text)
{
    CString t(text ? text : "");
    t.Trim();
    // "20240102 09:30:00" keeps only "09:30:00".
    int blank = t.Find(' ', 1);
    if (blank > 0)
        t = t.Mid(blank + 1);
    int dot = t.Find('.');
    if (dot >= 0)
        t = t.Left(dot);
    if (t.Find(':') < 0)
        return HhmmssToSeconds((int)DecimalAtol(t));
    // Parts that are missing stay 0, so "9:30" gives 34200; anything after a third colon is
    // ignored.
    LONG parts[3] = {0, 0, 0};
    int n = 0;
    for (int start = 0; n < 3;)
    {
        int colon = t.Find(':', start);
        CString piece = colon < 0 ? t.Mid(start) : t.Mid(start, colon - start);
        parts[n++] = DecimalAtol(piece);
        if (colon < 0)
            break;
        start = colon + 1;
    }
    if (parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59 || parts[2] < 0 ||
        parts[2] > 59)
        return 0;
    return (int)(parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

int GetServerTimeOfDay()
{
    // A positive offset means the local clock runs ahead: with 5, a local 09:30:05 counts as
    // 09:30:00.
    time_t now = time(nullptr) - (time_t)g_nClockOffset;
    struct tm local = {};
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%H%M%S", &local);
    return HhmmssToSeconds(atoi(text));
}

int GetProductSessionSet(const char* code)
{
    if (!code)
        return -1;
    int row = g_recProducts.LocateEx({{2007, code}});
    return row >= 0 ? (int)g_recProducts.GetLong(9025, row) : -1;
}

int GetTradingSession(const char* code, int t)
{
    if (!code || !*code)
        return -1;
    int set = GetProductSessionSet(code);
    if (t < 1)
        t = GetServerTimeOfDay();
    // 0 also stands for "no row of the set seen yet".
    int earliest = 0, latest = 0;
    int n = g_recTradeSessions.GetCount();
    for (int row = 0; row < n; ++row)
    {
        if (g_recTradeSessions.GetLong(9025, row) != set)
            continue;
        int start = TimeTextToSeconds(g_recTradeSessions.Get(9099, row));
        int end = TimeTextToSeconds(g_recTradeSessions.Get(9100, row));
        if (earliest == 0 || start < earliest)
            earliest = start;
        if (latest == 0 || end > latest)
            latest = end;
        // Both ends belong to the session, and the first matching row wins. A row whose start or
        // end converts to 0 never matches.
        if (start > 0 && end > 0 && start <= t && t <= end)
            return row;
    }
    // With sessions 09:00 to 11:30 and 13:00 to 15:00, 16:00 gives -3, 08:00 gives -1 and 12:00
    // gives -2.
    if (t > latest)
        return -3;
    if (t < earliest)
        return -1;
    return -2;
}

CString FormatSessionState(int row)
{
    if (row >= 0)
    {
        if (row >= g_recTradeSessions.GetCount())
            return CString();
        LONG type = g_recTradeSessions.GetLong(2017, row);
        if (type == 16 && (g_recTradeSessions.GetLong(1094, row) & 0x8))
            return CString("定向转让");
        char text[16];
        snprintf(text, sizeof text, "%d", (int)type);
        return GetSessionTypeText(text);
    }
    switch (row)
    {
    case -1:
        return CString("未开市");
    case -2:
        return CString("休市");
    case -3:
        return CString("已闭市");
    default:
        return CString();
    }
}

int FindMarketMakingRow(const char* code)
{
    int session = GetTradingSession(code, 0);
    // Outside every session there is no session row to read: reading it
    // would read the record set's cursor.
    if (session < 0)
        return -1;
    LONG objects = g_recTradeSessions.GetLong(1094, session);
    if (!(objects & 0x2))
        return -1;
    // Bit 0x4 counts only when 0x2 is set as well, because the test above has already returned
    // otherwise.
    if (objects & 0x4)
        return -2;
    return g_recCustomerLimits.LocateEx({{2007, code ? code : ""}});
}

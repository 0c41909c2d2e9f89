// Bars for the chart tests and pictures: a product's daily bars (a price
// that swings, rising and falling days in turn) and a morning of minute
// bars, filled as the quote panel fills them.
#pragma once

#include <cmath>
#include <cstring>

#include "platform/harnbel/KData.h"
#include "platform/harnbel/StdTime.h"

namespace chartfixture
{
inline kdata_t Bar(const char* code, int date, const char* time, double open, double close, double volume,
                   double preClose)
{
    kdata_t b;
    std::memset(&b, 0, sizeof b);
    std::memcpy(b.szMarket, "ZQVN", 4);
    std::strncpy(b.szCode, code, 19);
    b.nDate = date;
    CStdTime t(date, time);
    std::memcpy(&b.nTime, &t, sizeof b.nTime);
    b.dOpen = open;
    b.dClose = close;
    b.dHigh = std::max(open, close) + 0.3;
    b.dLow = std::min(open, close) - 0.3;
    b.dPreClose = preClose;
    b.dVolume = volume;
    b.dAmount = volume * close;
    b.dUpperLimit = preClose * 1.1;
    b.dLowerLimit = preClose * 0.9;
    return b;
}

// n daily bars from 2026-01-01 on (dates count up within the month range).
inline void DailyBars(CKData& out, const char* code, int n)
{
    double prev = 20;
    for (int i = 0; i < n; ++i) {
        double open = 20 + 4 * std::sin(i / 6.0);
        double close = open + ((i % 3 == 0) ? -0.8 : 0.6);
        int date = 20260000 + (1 + i / 28) * 100 + (1 + i % 28);
        out.Add(Bar(code, date, "150000", open, close, 1000 + 50 * (i % 10), prev));
        prev = close;
    }
}

// n minute bars from 09:30 on, around a previous close of 20.
inline void MinuteBars(CKData& out, const char* code, int n)
{
    for (int i = 0; i < n; ++i) {
        int minute = 9 * 60 + 30 + i;
        char t[8];
        std::snprintf(t, sizeof t, "%02d:%02d", minute / 60, minute % 60);
        double p = 20 + 0.8 * std::sin(i / 15.0) + i * 0.004;
        out.Add(Bar(code, 20260105, t, p - 0.02, p, 100 + (i * 37) % 400, 20.0));
    }
}
} // namespace chartfixture

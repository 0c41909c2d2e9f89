// CStdTime: a trading time of day. Its first member is the time as
// HHMMSS (what the bar record's time field holds), -1 for a text that is
// no time.
#pragma once

#include "platform/harnbel/HarnbelExport.h"

class HARNBEL_API CStdTime
{
public:
    // `time` is "HH:MM:SS", "HH:MM", "HHMMSS" or "HHMM" (hours 0..23).
    CStdTime(int date, const char* time);
    int m_nTime;  // HHMMSS, or -1
    int m_nDate;  // YYYYMMDD as given
    bool IsValid() const { return m_nTime >= 0; }
    int GetHour() const { return m_nTime < 0 ? -1 : m_nTime / 10000; }
    int GetMinute() const { return m_nTime < 0 ? -1 : m_nTime / 100 % 100; }
    int GetSecond() const { return m_nTime < 0 ? -1 : m_nTime % 100; }
};

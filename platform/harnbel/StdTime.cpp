// CStdTime: a time of day parsed from the trading system's texts.
#include "platform/harnbel/StdTime.h"

#include <cctype>
#include <cstring>

namespace
{
// Digits of "HH:MM:SS", "HH:MM", "HHMMSS" or "HHMM"; -1 for anything else.
int ParseTime(const char* t)
{
    if (!t)
        return -1;
    int parts[3] = {0, 0, 0};
    size_t len = std::strlen(t);
    if (std::strchr(t, ':')) {
        int n = 0, digits = 0;
        for (size_t i = 0; i <= len; ++i) {
            char c = t[i];
            if (c == ':' || c == 0) {
                // At most three fields: a colon after the seconds is refused
                // before a fourth field could be read.
                if (digits == 0 || digits > 2 || (c == ':' && n == 2))
                    return -1;
                ++n;
                digits = 0;
                if (c == 0)
                    break;
                continue;
            }
            if (!std::isdigit((unsigned char)c))
                return -1;
            parts[n] = parts[n] * 10 + (c - '0');
            ++digits;
        }
        if (n < 2)
            return -1;
    } else {
        if (len != 4 && len != 6)
            return -1;
        for (size_t i = 0; i < len; ++i)
            if (!std::isdigit((unsigned char)t[i]))
                return -1;
        for (size_t i = 0; i < len / 2; ++i)
            parts[i] = (t[2 * i] - '0') * 10 + (t[2 * i + 1] - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return -1;
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}
} // namespace

CStdTime::CStdTime(int date, const char* time) : m_nTime(ParseTime(time)), m_nDate(date) {}

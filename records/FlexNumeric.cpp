#include "records/FlexNumeric.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/core/NumberFormat.h"

namespace
{
// Read by the formatting of every thread, set once by the application.
std::atomic<int> g_grouping{0};
// The room the callers give for a number text.
const int kOutSize = 32;
} // namespace

void SetFlexNumericGrouping(int grouping)
{
    g_grouping.store(grouping, std::memory_order_relaxed);
}

void FlexNumericFormat(double v, int decimals, char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (decimals < 0)
        decimals = 0;
    const int grouping = g_grouping.load(std::memory_order_relaxed);
    if (grouping <= 0)
    {
        char text[400]; // "%.*f" of any double with up to 64 decimals
        int n = decimals <= 64 ? snprintf(text, sizeof text, "%.*f", decimals, v) : -1;
        if (n > 0 && n < kOutSize)
            memcpy(out, text, (size_t)n + 1);
        return;
    }
    char value[400]; // "%lf" of the largest double is 316 bytes
    snprintf(value, sizeof value, "%lf", v);
    char decimalSep[] = ".";
    char thousandSep[] = ",";
    NUMBERFMT fmt;
    fmt.NumDigits = (UINT)decimals;
    fmt.LeadingZero = 1;
    fmt.Grouping = (UINT)grouping;
    fmt.lpDecimalSep = decimalSep;
    fmt.lpThousandSep = thousandSep;
    fmt.NegativeOrder = 1; // "-1.1"
    // A text that does not fit (or a value the formatter refuses) gives 0;
    // the buffer's contents are then undefined, so it is emptied.
    if (GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, value, &fmt, out, kOutSize) == 0)
        out[0] = 0;
}

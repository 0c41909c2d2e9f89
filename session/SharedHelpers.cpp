/*
 * Independent helpers for prices, texts, dates and tab controls that keep no state between calls.
 * SplitString is the base of ParseDateTime, which checks every part before converting it to local
 * time.
 */
#include "session/SharedHelpers.h"

#include <cstring>

#include "platform/core/NumParse.h"

// Counts how often step must be multiplied by ten to reach one: 0.01 gives 2 and 0.005 gives 3.
// The limits lie just under 1 to absorb binary rounding. A step still too small after four rounds,
// zero included, gives 2.
int GetPriceDecimals(double step)
{
    if (step >= 0.999)
        return 0;
    for (int i = 1; i <= 4; ++i)
    {
        step *= 10;
        if (step >= 0.9999)
            return i;
    }
    return 2;
}

// Pieces are added behind whatever the array already holds, and the return value counts only the
// new ones. Empty pieces are dropped, so "a,,b" split at ',' gives two.
int SplitString(const char* text, const char* separators, CStringArray& pieces)
{
    if (!text || !separators)
        return 0;
    int added = 0;
    const unsigned char* p = (const unsigned char*)text;
    CString piece;
    auto flush = [&]
    {
        if (!piece.IsEmpty())
        {
            pieces.Add(piece);
            ++added;
            piece.Empty();
        }
    };
    while (*p)
    {
        // A double-byte character is one character: its trail byte is never
        // taken for a separator.
        if (IsDBCSLeadByte(*p) && p[1])
        {
            piece += (char)p[0];
            piece += (char)p[1];
            p += 2;
            continue;
        }
        if (strchr(separators, *p))
            flush();
        else
            piece += (char)*p;
        ++p;
    }
    flush();
    return added;
}

namespace
{
bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}
} // namespace

BOOL ParseDateTime(const char* text, time_t* result)
{
    CStringArray pieces;
    // A date alone is enough; missing time parts stay 0, and pieces after the sixth are ignored.
    if (SplitString(text, "-/.: ", pieces) < 3)
        return FALSE;
    int v[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6 && i < pieces.GetSize(); ++i)
        v[i] = (int)DecimalAtol(pieces[i]);
    // The month is checked before DaysInMonth uses it as an array index, so this order must stay.
    if (v[0] < 1900 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > DaysInMonth(v[0], v[1]) ||
        v[3] < 0 || v[3] > 23 || v[4] < 0 || v[4] > 59 || v[5] < 0 || v[5] > 59)
        return FALSE;
    struct tm t = {};
    t.tm_year = v[0] - 1900;
    t.tm_mon = v[1] - 1;
    t.tm_mday = v[2];
    t.tm_hour = v[3];
    t.tm_min = v[4];
    t.tm_sec = v[5];
    t.tm_isdst = 0;
    time_t value = mktime(&t);
    if (value == (time_t)-1)
        return FALSE;
    if (result)
        *result = value;
    return TRUE;
}

void AddWorkingDays(time_t* t, int n)
{
    if (!t || n == 0)
        return;
    int step = n > 0 ? 1 : -1;
    int left = n > 0 ? n : -n;
    struct tm local = {};
    localtime_r(t, &local);
    while (left > 0)
    {
        local.tm_mday += step;
        // Letting mktime work out daylight saving keeps the clock time steady when the walk
        // crosses a change. It also carries day 32 into the next month.
        local.tm_isdst = -1;
        time_t moved = mktime(&local);
        localtime_r(&moved, &local);
        *t = moved;
        // Only Monday to Friday count; public holidays are not considered. One day on from Friday
        // passes Saturday and Sunday and ends on Monday.
        if (local.tm_wday >= 1 && local.tm_wday <= 5)
            --left;
    }
}

LPARAM GetTabItemData(HWND tab, int item)
{
    TCITEM data;
    memset(&data, 0, sizeof data);
    data.mask = TCIF_PARAM;
    // A failed query returns 0, the same as an item whose data is 0.
    if (!tab || !SendMessage(tab, TCM_GETITEM, (WPARAM)item, (LPARAM)&data))
        return 0;
    return data.lParam;
}

int InsertThousandsSeparators(char* text, int size, char** start)
{
    if (!text)
        return -1;
    size_t length = strlen(text);
    if (length == 0 || length >= 260)
        return -1;
    char* digits = text[0] == '-' ? text + 1 : text;
    char* point = strrchr(digits, '.');
    size_t integer = point ? (size_t)(point - digits) : strlen(digits);
    // Six integer digits need (6 - 1) / 3 = 1 comma and seven need 2; the sign is not counted.
    size_t commas = integer > 0 ? (integer - 1) / 3 : 0;
    if (size <= 0 || length + commas + 1 > (size_t)size)
        return -1;
    if (start)
        *start = text;
    if (commas == 0)
        return 1;
    // The decimal part with its terminator moves first, then the integer
    // digits are rewritten from the right with a comma after every third.
    char* tail = digits + integer;
    memmove(tail + commas, tail, strlen(tail) + 1);
    char* to = tail + commas - 1;
    const char* from = tail - 1;
    for (size_t count = 0; from >= digits; --from)
    {
        *to-- = *from;
        // The second test prevents a leading comma: "123456" becomes "123,456", not ",123,456".
        if (++count % 3 == 0 && from > digits)
            *to-- = ',';
    }
    return 1;
}

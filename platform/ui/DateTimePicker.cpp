// The date-time picker ("SysDateTimePick32") and its drop-down month
// calendar ("SysMonthCal32").
//
// The picker shows its value as fields (year, month, day; or hour, minute,
// second with DTS_TIMEFORMAT), one of which is current: Left/Right choose
// it, Up/Down step it within its own range (the day within its month, as
// the original does), digits type it, a click picks it. DTS_SHOWNONE adds a
// check box (Space toggles it) whose clear state is GDT_NONE. DTS_UPDOWN
// (and the time format) puts an up-down at the right; otherwise a button
// there, F4 or Alt+Down drop the calendar: DTN_DROPDOWN once it exists (so
// the owner may reach it with DTM_GETMONTHCAL), DTN_CLOSEUP when it goes.
// While it is down the picker keeps the focus and steers it: arrows move a
// day or a week, Page Up/Down a month, Home/End to the month's ends, Enter
// picks, Esc gives up; a click on a date picks it, on the title's arrows
// turns the month. Every change the user makes is kept inside the range of
// DTM_SETRANGE and told with DTN_DATETIMECHANGE; DTM_SETSYSTEMTIME tells
// nobody and refuses a date that does not exist.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"

namespace
{
DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

// ---- calendar arithmetic (proleptic Gregorian, no time zone) ----
long DaysFromCivil(int y, int m, int d)
{
    // The year is counted from March, so January and February belong to the year before and the
    // leap day comes last. The result is days since 1970-01-01: that date gives year 1969, era 4,
    // yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is first lowered by 399 to make this a
    // floor and keep yoe in 0..399.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
void CivilFromDays(long z, int* y, int* m, int* d)
{
    // The inverse of DaysFromCivil, on the same March-based year. Day 59 becomes 719527, which is
    // era 4, doe 135139, yoe 370, doy 0, so mp 0: the first of March 1970.
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, 0 to 11; 10 and 11 are January and February, which is why the
    // year gains one again at the end for them.
    long mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)(yoe + era * 400 + (*m <= 2));
}
bool Leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m)
{
    static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is 1 to 12; a month of 0 would index before the table, so callers check or wrap it
    // first.
    return m == 2 && Leap(y) ? 29 : n[(m - 1) % 12];
}
// 0 = Sunday.
int DayOfWeek(int y, int m, int d)
{
    long z = DaysFromCivil(y, m, d);
    // z % 7 lies in -6..6 for days before 1970, and adding 11 makes it positive before the second
    // remainder. Day 0 gives 11 % 7 = 4, Thursday; day -1 gives 10 % 7 = 3, Wednesday.
    return (int)(((z % 7) + 11) % 7); // 1970-01-01 was a Thursday
}
bool ValidTime(const SYSTEMTIME& t)
{
    // The order matters: the month is proved to be 1..12 before DaysInMonth uses it as an index.
    // The day of the week and the milliseconds are not looked at, so a caller may leave them
    // unset.
    return t.wYear >= 1601 && t.wYear <= 9999 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 &&
           t.wSecond < 60;
}
// Puts a date and time on one scale of whole seconds so that two can be compared with < and !=.
// Milliseconds do not count. It is 64-bit because seconds up to the year 9999 do not fit in 32.
long long Key(const SYSTEMTIME& t)
{
    return ((((long long)DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 24 + t.wHour) * 60 +
             t.wMinute) *
            60) +
           t.wSecond;
}
void SetDays(SYSTEMTIME& t, long days)
{
    int y, m, d;
    CivilFromDays(days, &y, &m, &d);
    t.wYear = (WORD)y;
    t.wMonth = (WORD)m;
    t.wDay = (WORD)d;
    t.wDayOfWeek = (WORD)DayOfWeek(y, m, d);
}
SYSTEMTIME Today()
{
    time_t now = time(nullptr);
    struct tm t
    {
    };
    localtime_r(&now, &t);
    // SYSTEMTIME holds the day of the week before the day of the month, hence tm_wday ahead of
    // tm_mday. struct tm counts years from 1900 and months from 0.
    SYSTEMTIME st{(WORD)(t.tm_year + 1900), (WORD)(t.tm_mon + 1), (WORD)t.tm_wday, (WORD)t.tm_mday,
                  (WORD)t.tm_hour,          (WORD)t.tm_min,       (WORD)t.tm_sec,  0};
    return st;
}

// ---- the picker ----
struct Picker
{
    // Kept while none is set, so checking the box again brings back the date that was there.
    SYSTEMTIME st{};
    bool none = false;
    int field = 0; // 0 year, 1 month, 2 day (or hour, minute, second)
    HFONT font = nullptr;
    bool focus = false;
    bool hasMin = false, hasMax = false;
    SYSTEMTIME minT{}, maxT{};
    // Both go back to 0 whenever the current field may change or the focus arrives, so digits
    // meant for one field never run on into another.
    int typed = 0, typedDigits = 0; // digits typed into the current field
    // Set by OpenCalendar; cleared by CloseCalendar, or by the calendar's own WM_NCDESTROY when
    // something else destroys it.
    HWND cal = nullptr;             // the calendar while it is down
    // Only year, month and day steer the calendar. Moving about changes this and not st;
    // CloseCalendar copies it over when the date is picked.
    SYSTEMTIME calSel{};            // the date the calendar points at
};
// One entry for each picker window, made by its first message and erased in WM_NCDESTROY.
// References to an entry stay good when other pickers are added, since unordered_map does not move
// its elements, but they die with the erase.
std::unordered_map<HWND, Picker> g_pickers;
// Filled in by OpenCalendar once the window exists, so messages sent during creation find no
// owner. Whoever closes the calendar erases the entry before destroying the window.
std::unordered_map<HWND, HWND> g_calOwner; // calendar -> picker

bool TimeFormat(HWND h)
{
    // Compared with the whole mask because the style has more than one bit: in the Windows headers
    // it is 0x0009 and shares 0x0001 with DTS_UPDOWN, so a plain nonzero test would take a date
    // picker with an up-down for a time picker.
    return (Style(h) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
}
bool HasUpDown(HWND h)
{
    return (Style(h) & DTS_UPDOWN) != 0;
}
// Width of the button strip at the right edge. PaintPicker draws it and WM_LBUTTONDOWN tests
// against it, so both follow this value.
const int kButton = 16;
// Width of the check box's click area. The box itself is drawn from 3 to 16, and the text starts
// two pixels past this, at 20.
const int kCheck = 18;

// Sends WM_NOTIFY and waits for it: the owner's handler runs before this returns and may set,
// close or even destroy the picker. Callers that go on afterwards check IsWindow first or touch
// the state no more.
void Notify(HWND h, UINT code, const Picker* p = nullptr)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    // Only this code carries the value, in the larger structure; the others send a bare NMHDR and
    // need no Picker.
    if (code == DTN_DATETIMECHANGE && p)
    {
        NMDATETIMECHANGE nm{};
        nm.nmhdr.hwndFrom = h;
        nm.nmhdr.idFrom = (UINT_PTR)GetDlgCtrlID(h);
        nm.nmhdr.code = code;
        nm.dwFlags = p->none ? GDT_NONE : GDT_VALID;
        nm.st = p->st;
        SendMessage(parent, WM_NOTIFY, nm.nmhdr.idFrom, (LPARAM)&nm);
        return;
    }
    NMHDR nm{h, (UINT_PTR)GetDlgCtrlID(h), code};
    SendMessage(parent, WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
}

// Pulls a time to the nearest bound, time of day included: with a minimum of 2024-03-10 08:00:00,
// 07:30 on that day becomes 08:00. The date must exist already. The weekday is worked out afresh,
// since callers and range bounds may carry any value there.
SYSTEMTIME Clamp(const Picker& p, SYSTEMTIME t)
{
    if (p.hasMin && Key(t) < Key(p.minT))
        t = p.minT;
    if (p.hasMax && Key(t) > Key(p.maxT))
        t = p.maxT;
    t.wDayOfWeek = (WORD)DayOfWeek(t.wYear, t.wMonth, t.wDay);
    t.wMilliseconds = 0;
    return t;
}
// The date part only is compared for the calendar.
bool DayAllowed(const Picker& p, int y, int m, int d)
{
    // The bound's own day is allowed whatever its hour. With a minimum of the 10th at 08:00 the
    // 10th can be picked while the picker's time is 07:00; UserSet then clamps the result to
    // 08:00.
    long z = DaysFromCivil(y, m, d);
    if (p.hasMin && z < DaysFromCivil(p.minT.wYear, p.minT.wMonth, p.minT.wDay))
        return false;
    if (p.hasMax && z > DaysFromCivil(p.maxT.wYear, p.maxT.wMonth, p.maxT.wDay))
        return false;
    // The year limits hold even when no range is set, matching what ValidTime accepts.
    return y >= 1601 && y <= 9999;
}

// A change by the user: kept in range, drawn, told.
void UserSet(HWND h, Picker& p, SYSTEMTIME t, bool wasNone)
{
    // Clamping comes before the comparison, so a step that the range throws back to the present
    // value is not told as a change.
    t = Clamp(p, t);
    // The caller flips p.none first and passes the old state. That is how toggling the check box
    // counts as a change although the date is the same. p.st must still be the old value here.
    bool changed = Key(t) != Key(p.st) || wasNone != p.none;
    p.st = t;
    InvalidateRect(h, nullptr, FALSE);
    // Told last, once the new value is stored, because the owner may read or set the picker from
    // inside its handler.
    if (changed)
        Notify(h, DTN_DATETIMECHANGE, &p);
}

// The text pieces the picker shows: fields and the separators between.
struct Piece
{
    std::string text;
    int field; // -1: a separator
};
// The single source of what is shown and in which order, used both to paint and to find the field
// under a click. Field numbers run from left to right, which lets Left and Right simply count.
std::vector<Piece> Pieces(HWND h, const Picker& p)
{
    char a[8], b[8], c[8];
    std::vector<Piece> out;
    if (TimeFormat(h))
    {
        snprintf(a, sizeof(a), "%d", p.st.wHour);
        snprintf(b, sizeof(b), "%02d", p.st.wMinute);
        snprintf(c, sizeof(c), "%02d", p.st.wSecond);
        out = {{a, 0}, {":", -1}, {b, 1}, {":", -1}, {c, 2}};
    }
    else if (Style(h) & DTS_LONGDATEFORMAT)
    {
        snprintf(a, sizeof(a), "%d", p.st.wYear);
        snprintf(b, sizeof(b), "%d", p.st.wMonth);
        snprintf(c, sizeof(c), "%d", p.st.wDay);
        out = {{a, 0}, {"年", -1}, {b, 1}, {"月", -1}, {c, 2}, {"日", -1}};
    }
    else
    {
        snprintf(a, sizeof(a), "%d", p.st.wYear);
        snprintf(b, sizeof(b), "%02d", p.st.wMonth);
        snprintf(c, sizeof(c), "%02d", p.st.wDay);
        out = {{a, 0}, {"-", -1}, {b, 1}, {"-", -1}, {c, 2}};
    }
    return out;
}

int TextLeft(HWND h)
{
    return (Style(h) & DTS_SHOWNONE) ? kCheck + 2 : 2;
}

// Each piece's left edge and the right end (pixels).
std::vector<int> PieceEdges(HWND h, HDC dc, const std::vector<Piece>& pieces)
{
    // The result has one entry more than there are pieces: piece i spans x[i] to x[i + 1].
    // Starting at 2, widths of 28 and 4 give 2, 30, 34. The picker's font must be selected in dc
    // already, or the edges will not match the text.
    std::vector<int> x{TextLeft(h)};
    for (const Piece& pc : pieces)
    {
        SIZE sz{};
        GetTextExtentPoint32(dc, pc.text.c_str(), (int)pc.text.size(), &sz);
        x.push_back(x.back() + sz.cx);
    }
    return x;
}

void PaintPicker(HWND h, HDC dc, Picker& p)
{
    RECT rc;
    GetClientRect(h, &rc);
    bool enabled = IsWindowEnabled(h);
    FillRect(dc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE));
    HGDIOBJ old = SelectObject(dc, ui::ControlFont(p.font));
    SetBkMode(dc, TRANSPARENT);
    DWORD st = Style(h);
    if (st & DTS_SHOWNONE)
    {
        // The check box: sunken square, a tick when a value is set.
        int top = (rc.bottom - 13) / 2;
        RECT box{3, top, 16, top + 13};
        FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        if (!p.none)
        {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
            HGDIOBJ op = SelectObject(dc, pen);
            // The same tick drawn three times, each a pixel lower, makes it three pixels thick.
            for (int i = 0; i < 3; ++i)
            {
                MoveToEx(dc, box.left + 3, box.top + 5 + i, nullptr);
                LineTo(dc, box.left + 5, box.top + 7 + i);
                LineTo(dc, box.left + 10, box.top + 2 + i);
            }
            // The pen is taken out of the dc first, because GDI does not delete an object that is
            // still selected.
            SelectObject(dc, op);
            DeleteObject(pen);
        }
    }
    std::vector<Piece> pieces = Pieces(h, p);
    std::vector<int> x = PieceEdges(h, dc, pieces);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int top = (rc.bottom - tm.tmHeight) / 2;
    bool gray = !enabled || p.none;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // No field is marked while the calendar is down, as the arrow keys then move the
        // calendar's date and not the field.
        bool current = p.focus && !p.none && !p.cal && pieces[i].field == p.field;
        if (current)
        {
            RECT sel{x[i], top, x[i + 1], top + tm.tmHeight};
            FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, GetSysColor(current ? COLOR_HIGHLIGHTTEXT
                                     : gray  ? COLOR_GRAYTEXT
                                             : COLOR_WINDOWTEXT));
        TextOut(dc, x[i], top, pieces[i].text.c_str(), (int)pieces[i].text.size());
    }
    RECT b{rc.right - kButton, rc.top, rc.right, rc.bottom};
    if (HasUpDown(h) || TimeFormat(h))
    {
        // Two small arrow buttons, up over down.
        int mid = (b.top + b.bottom) / 2;
        RECT up{b.left, b.top, b.right, mid}, dn{b.left, mid, b.right, b.bottom};
        for (int k = 0; k < 2; ++k)
        {
            RECT r = k ? dn : up;
            FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
            DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
            int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            for (int i = 0; i < 3; ++i)
            {
                // Three rows, 5, 3 and 1 pixels wide. For the up arrow the widest row is the
                // lowest and the rest climb from it; for the down arrow the rows go the other way.
                int y = k ? cy - 1 + i : cy + 1 - i;
                RECT line{cx - 2 + i, y, cx + 3 - i, y + 1};
                FillRect(dc, &line, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            }
        }
    }
    else
    {
        FillRect(dc, &b, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, &b, p.cal ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // While the calendar is down the arrow moves one pixel right and down, to go with the
        // sunken edge.
        int cx = (b.left + b.right) / 2 + (p.cal ? 1 : 0),
            cy = (b.top + b.bottom) / 2 - 1 + (p.cal ? 1 : 0);
        for (int i = 0; i < 4; ++i)
        {
            RECT line{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
            FillRect(dc, &line, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        }
    }
    SelectObject(dc, old);
}

void CloseCalendar(HWND h, Picker& p, bool pick);

// Up/Down on the current field: each field wraps within its own range.
void StepField(HWND h, Picker& p, int delta)
{
    SYSTEMTIME t = p.st;
    // Wraps v into lo..hi for steps either way. Stepping January down gives v = 0: (0 - 1) % 12 is
    // -1, plus 12 is 11, and lo + 11 is December. The second remainder is needed because % keeps
    // the sign.
    auto wrap = [](int v, int lo, int hi)
    { return lo + ((v - lo) % (hi - lo + 1) + (hi - lo + 1)) % (hi - lo + 1); };
    if (TimeFormat(h))
    {
        if (p.field == 0)
            t.wHour = (WORD)wrap(t.wHour + delta, 0, 23);
        else if (p.field == 1)
            t.wMinute = (WORD)wrap(t.wMinute + delta, 0, 59);
        else
            t.wSecond = (WORD)wrap(t.wSecond + delta, 0, 59);
    }
    else
    {
        // The year stops at its limits instead of wrapping.
        if (p.field == 0)
            t.wYear = (WORD)std::clamp(t.wYear + delta, 1601, 9999);
        else if (p.field == 1)
            t.wMonth = (WORD)wrap(t.wMonth + delta, 1, 12);
        else
            t.wDay = (WORD)wrap(t.wDay + delta, 1, DaysInMonth(t.wYear, t.wMonth));
        // A change of month or year can leave a day that does not exist: January 31 stepped to
        // February becomes the 29th in 2024 and the 28th in 2023.
        t.wDay = (WORD)std::min<int>(t.wDay, DaysInMonth(t.wYear, t.wMonth));
    }
    UserSet(h, p, t, p.none);
}

// A digit typed into the current field: the field takes the digits typed
// so far (a year once it has four); a field that cannot take another digit
// starts over with the next one.
void TypeDigit(HWND h, Picker& p, int digit)
{
    // Only a date's year takes four digits; every other field takes two.
    int maxDigits = TimeFormat(h) ? 2 : (p.field == 0 ? 4 : 2);
    // For the day this is 31 whatever the month, so that both digits can be typed; the month's
    // real length is applied further down.
    int hi = TimeFormat(h) ? (p.field == 0 ? 23 : 59) : (p.field == 1 ? 12 : 31);
    int v = p.typed * 10 + digit;
    // In the month field, 1 and then 3 would make 13, above 12, so the 3 starts a new entry and
    // gives March. In the hour field 2 and then 5 gives 5. A fifth digit in the year starts a new
    // year.
    if (p.typedDigits >= maxDigits || (maxDigits == 2 && v > hi))
    {
        p.typed = 0;
        p.typedDigits = 0;
        v = digit;
    }
    p.typed = v;
    // Counts digits and not the size of the number, so a leading zero takes up a place: 0 and then
    // 5 is a complete month.
    ++p.typedDigits;
    SYSTEMTIME t = p.st;
    if (TimeFormat(h))
    {
        if (p.field == 0)
            t.wHour = (WORD)std::min(v, 23);
        else if (p.field == 1)
            t.wMinute = (WORD)std::min(v, 59);
        else
            t.wSecond = (WORD)std::min(v, 59);
    }
    else if (p.field == 0)
    {
        if (p.typedDigits < 4)
            return; // a year is taken whole
        // Four digits cannot pass 9999, so only the lower limit needs a test. A year that is too
        // early is dropped and typing starts again.
        if (v < 1601)
        {
            MessageBeep(0);
            p.typed = p.typedDigits = 0;
            return;
        }
        t.wYear = (WORD)v;
    }
    else if (p.field == 1)
    {
        // A lone zero is no month, but it stays in typed so that the next digit can complete it,
        // as in 05.
        if (v < 1)
            return;
        t.wMonth = (WORD)v;
    }
    else
    {
        if (v < 1)
            return;
        // 31 typed in April is stored as 30.
        t.wDay = (WORD)std::min(v, DaysInMonth(t.wYear, t.wMonth));
    }
    // Needed after a new month or year: February 29 of 2024 with 2023 typed becomes February 28.
    t.wDay = (WORD)std::min<int>(t.wDay, DaysInMonth(t.wYear, t.wMonth));
    UserSet(h, p, t, p.none);
}

// ---- the calendar's layout ----
struct CalLayout
{
    // All in pixels of the calendar's client area. From the top: the title, the weekday names at
    // daysTop, six week rows from gridTop, and today's line at todayTop.
    int cellW, cellH, margin, titleH, daysTop, gridTop, todayTop, width, height;
};
// Measures with whatever font is selected in dc, so the picker's font has to be in place. With a
// text height of 13 and a widest sample of 12, cells are 22 by 16, titleH is 24, daysTop 30,
// gridTop 48, todayTop 146, and the whole is 162 by 166.
CalLayout Layout(HDC dc)
{
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SIZE two{};
    GetTextExtentPoint32(dc, "30", 2, &two);
    SIZE han{};
    GetTextExtentPoint32(dc, "三", 2, &han);
    CalLayout l{};
    l.cellW = std::max<int>(two.cx, han.cx) + 10;
    l.cellH = tm.tmHeight + 3;
    l.margin = 4;
    l.titleH = l.cellH + 8;
    l.daysTop = l.margin + l.titleH + 2;
    l.gridTop = l.daysTop + l.cellH + 2;
    l.todayTop = l.gridTop + 6 * l.cellH + 2;
    l.width = 7 * l.cellW + 2 * l.margin;
    l.height = l.todayTop + l.cellH + l.margin;
    return l;
}
// The date in the grid's cell (row, col) for a shown month.
void CellDate(int y, int m, int row, int col, int* cy, int* cm, int* cd)
{
    // Goes back from the first of the month to its Sunday and counts on from there. March 1, 2024
    // is a Friday (5), so cell (0, 0) is February 25 and cell (0, 5) is March 1. Six rows always
    // suffice: at most 6 leading days and 31 of the month fill 37 of the 42 cells.
    long first = DaysFromCivil(y, m, 1);
    long z = first - DayOfWeek(y, m, 1) + row * 7 + col;
    CivilFromDays(z, cy, cm, cd);
}

// The layout of a calendar window measured in its font.
CalLayout CalendarLayout(HWND cal, HFONT font)
{
    // Uses the same font and the same Layout as PaintCalendar, so that hit testing and window size
    // agree with what is drawn.
    HDC dc = GetDC(cal);
    HGDIOBJ old = SelectObject(dc, ui::ControlFont(font));
    CalLayout l = Layout(dc);
    SelectObject(dc, old);
    ReleaseDC(cal, dc);
    return l;
}

// What is under a calendar point.
MCHITTESTINFO HitTest(HWND cal, const Picker& p, POINT pt)
{
    MCHITTESTINFO hi{};
    hi.cbSize = sizeof(hi);
    hi.pt = pt;
    CalLayout l = CalendarLayout(cal, p.font);
    int y = p.calSel.wYear, m = p.calSel.wMonth;
    // The title band is tested before the columns, so its side margins count too. The arrow areas
    // are as wide as the band is high, a little more than the buttons drawn in them.
    if (pt.y >= l.margin && pt.y < l.margin + l.titleH)
    {
        if (pt.x < l.margin + l.titleH)
            hi.uHit = MCHT_TITLEBTNPREV;
        else if (pt.x >= l.width - l.margin - l.titleH)
            hi.uHit = MCHT_TITLEBTNNEXT;
        else
            hi.uHit = MCHT_TITLE;
        return hi;
    }
    int col = (pt.x - l.margin) / l.cellW;
    // The left margin needs its own test, as division truncates toward zero: x = 0 with a margin
    // of 4 would otherwise land in column 0.
    if (pt.x < l.margin || col > 6)
    {
        hi.uHit = MCHT_NOWHERE;
        return hi;
    }
    if (pt.y >= l.daysTop && pt.y < l.gridTop)
    {
        // On the weekday names only the day of the week is filled in; the date fields stay zero.
        hi.uHit = MCHT_CALENDARDAY;
        hi.st.wDayOfWeek = (WORD)col;
        return hi;
    }
    if (pt.y >= l.gridTop && pt.y < l.gridTop + 6 * l.cellH)
    {
        int row = (pt.y - l.gridTop) / l.cellH;
        int cy, cm, cd;
        CellDate(y, m, row, col, &cy, &cm, &cd);
        hi.st = SYSTEMTIME{(WORD)cy, (WORD)cm, (WORD)DayOfWeek(cy, cm, cd), (WORD)cd, 0, 0, 0, 0};
        hi.uHit = MCHT_CALENDARDATE;
        // Days of the neighbouring months are still dates, with MCHT_PREV or MCHT_NEXT added. A
        // test for a date must therefore mask with MCHT_CALENDARDATE and not compare the whole
        // value.
        if (cm != m)
            hi.uHit |= (DaysFromCivil(cy, cm, cd) < DaysFromCivil(y, m, 1)) ? MCHT_PREV : MCHT_NEXT;
        return hi;
    }
    if (pt.y >= l.todayTop && pt.y < l.todayTop + l.cellH)
    {
        hi.uHit = MCHT_TODAYLINK;
        hi.st = Today();
        return hi;
    }
    hi.uHit = MCHT_NOWHERE;
    return hi;
}

void PaintCalendar(HWND cal, HDC dc, Picker& p)
{
    RECT rc;
    GetClientRect(cal, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    HFONT base = ui::ControlFont(p.font);
    LOGFONT lf{};
    GetObject(base, sizeof(lf), &lf);
    // The bold font is the picker's own font with another weight. It belongs to this call and is
    // deleted at the end, after the dc has its old font back.
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, base);
    // Measured while the regular font is selected; with the bold one the cells would come out
    // different from those HitTest uses.
    CalLayout l = Layout(dc);
    SetBkMode(dc, TRANSPARENT);
    int y = p.calSel.wYear, m = p.calSel.wMonth;

    // The title: the month on the caption colour between two arrow buttons.
    RECT title{l.margin, l.margin, l.width - l.margin, l.margin + l.titleH};
    FillRect(dc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
    char text[64];
    snprintf(text, sizeof(text), "%d年%d月", y, m);
    SelectObject(dc, bold);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    DrawText(dc, text, -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, base);
    for (int k = 0; k < 2; ++k)
    {
        int side = l.titleH - 4;
        RECT b = k ? RECT{title.right - 2 - side, title.top + 2, title.right - 2, title.bottom - 2}
                   : RECT{title.left + 2, title.top + 2, title.left + 2 + side, title.bottom - 2};
        FillRect(dc, &b, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, &b, EDGE_RAISED, BF_RECT);
        int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        for (int i = 0; i < 4; ++i)
        {
            // Four columns, 7, 5, 3 and 1 pixels high, shrinking to the right for the next arrow
            // and to the left for the previous one.
            int x = k ? cx - 2 + i : cx + 1 - i;
            RECT line{x, cy - 3 + i, x + 1, cy + 4 - i};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
        }
    }

    // The days of the week, a rule under them.
    static const char* names[] = {"日", "一", "二", "三", "四", "五", "六"};
    SetTextColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
    for (int c = 0; c < 7; ++c)
    {
        RECT cell{l.margin + c * l.cellW, l.daysTop, l.margin + (c + 1) * l.cellW,
                  l.daysTop + l.cellH};
        DrawText(dc, names[c], -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT rule{l.margin + 2, l.gridTop - 2, l.width - l.margin - 2, l.gridTop - 1};
    FillRect(dc, &rule, GetSysColorBrush(COLOR_GRAYTEXT));

    // Six weeks from the Sunday on or before the first.
    SYSTEMTIME today = Today();
    HBRUSH red = CreateSolidBrush(RGB(192, 0, 0));
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 7; ++col)
        {
            int cy, cm, cd;
            CellDate(y, m, row, col, &cy, &cm, &cd);
            RECT cell{l.margin + col * l.cellW, l.gridTop + row * l.cellH,
                      l.margin + (col + 1) * l.cellW, l.gridTop + (row + 1) * l.cellH};
            // The year is compared too, and each cell has its own date, so at most one cell is
            // marked.
            bool selected = cy == p.calSel.wYear && cm == p.calSel.wMonth && cd == p.calSel.wDay;
            bool inMonth = cm == m;
            if (selected)
                FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
            // Framed after the selection is filled, so today's frame shows on a selected day as
            // well.
            if (cy == today.wYear && cm == today.wMonth && cd == today.wDay)
                FrameRect(dc, &cell, red);
            // The selection's colour wins over gray; gray covers both days of other months and
            // days outside the range.
            SetTextColor(dc,
                         GetSysColor(selected                                 ? COLOR_HIGHLIGHTTEXT
                                     : !inMonth || !DayAllowed(p, cy, cm, cd) ? COLOR_GRAYTEXT
                                                                              : COLOR_WINDOWTEXT));
            snprintf(text, sizeof(text), "%d", cd);
            DrawText(dc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }

    // Today's line: a red mark and the date.
    RECT mark{l.margin + 4, l.todayTop + 2, l.margin + 4 + 2 * l.cellH - 4,
              l.todayTop + l.cellH - 2};
    FrameRect(dc, &mark, red);
    InflateRect(&mark, -1, -1);
    FrameRect(dc, &mark, red);
    snprintf(text, sizeof(text), "今天: %d-%02d-%02d", today.wYear, today.wMonth, today.wDay);
    RECT line{mark.right + 6, l.todayTop, l.width - l.margin, l.todayTop + l.cellH};
    SelectObject(dc, bold);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawText(dc, text, -1, &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(bold);
    DeleteObject(red);
}

// Finds the state behind a calendar window. The result is null before OpenCalendar has entered it,
// after it was closed, and for a calendar that no picker made; *picker is written only on success.
Picker* OwnerOf(HWND cal, HWND* picker)
{
    auto it = g_calOwner.find(cal);
    if (it == g_calOwner.end())
        return nullptr;
    auto pit = g_pickers.find(it->second);
    if (pit == g_pickers.end())
        return nullptr;
    *picker = it->second;
    return &pit->second;
}

void MoveCalendar(Picker& p, long days)
{
    SYSTEMTIME t = p.calSel;
    // Moving by day number carries over month and year ends without special cases.
    long z = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + days;
    int y, m, d;
    CivilFromDays(z, &y, &m, &d);
    // With a maximum of March 20, one week down from the 15th would be the 22nd and stops at the
    // 20th.
    if (!DayAllowed(p, y, m, d))
    {
        // As far as the range allows.
        SYSTEMTIME c =
            Clamp(p, SYSTEMTIME{(WORD)std::clamp(y, 1601, 9999), (WORD)m, 0, (WORD)d, 0, 0, 0, 0});
        y = c.wYear;
        m = c.wMonth;
        d = c.wDay;
    }
    p.calSel.wYear = (WORD)y;
    p.calSel.wMonth = (WORD)m;
    p.calSel.wDay = (WORD)d;
    if (p.cal)
        InvalidateRect(p.cal, nullptr, FALSE);
}
void MoveCalendarMonths(Picker& p, int months)
{
    // Months are counted in one number so that the year carries by itself. January 31, 2024 plus
    // one gives 24289, which is year 2024 and month 2; the day is cut to 29, and MoveCalendar gets
    // the 29 days between, so the range is applied there too.
    int idx = p.calSel.wYear * 12 + (p.calSel.wMonth - 1) + months;
    int y = std::clamp(idx / 12, 1601, 9999), m = idx % 12 + 1;
    int d = std::min<int>(p.calSel.wDay, DaysInMonth(y, m));
    MoveCalendar(p, DaysFromCivil(y, m, d) -
                        DaysFromCivil(p.calSel.wYear, p.calSel.wMonth, p.calSel.wDay));
}

LRESULT CALLBACK CalendarProc(HWND cal, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND picker = nullptr;
    // Null while the window is being created and after the picker has let go of it, so each case
    // that needs the state tests it.
    Picker* p = OwnerOf(cal, &picker);
    switch (msg)
    {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE; // the picker keeps the activation and the focus
    // Nothing is erased because WM_PAINT fills the whole background itself; erasing first would
    // only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(cal, &ps);
        if (dc && p)
            PaintCalendar(cal, dc, *p);
        else if (dc)
            FillRect(dc, &ps.rcPaint,
                     GetSysColorBrush(COLOR_WINDOW)); // only a picker's calendar has dates
        EndPaint(cal, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (p)
            PaintCalendar(cal, (HDC)wp, *p);
        return 0;
    // When CloseCalendar or the picker's own end destroys the window, the owner entry is already
    // gone and p is null here. The clearing serves the other ways the window can go.
    case WM_NCDESTROY:
        // Gone with its owner window, say: the picker drops it.
        if (p && p->cal == cal)
            p->cal = nullptr;
        g_calOwner.erase(cal);
        return DefWindowProc(cal, msg, wp, lp);
    case WM_LBUTTONDOWN:
    {
        if (!p)
            return 0;
        // The casts through SHORT keep the sign of negative coordinates.
        MCHITTESTINFO hi = HitTest(cal, *p, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)});
        if (hi.uHit == MCHT_TITLEBTNPREV || hi.uHit == MCHT_TITLEBTNNEXT)
            MoveCalendarMonths(*p, hi.uHit == MCHT_TITLEBTNPREV ? -1 : 1);
        else if ((hi.uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE || hi.uHit == MCHT_TODAYLINK)
        {
            // A day outside the range only beeps, and the calendar stays down.
            if (!DayAllowed(*p, hi.st.wYear, hi.st.wMonth, hi.st.wDay))
            {
                MessageBeep(0);
                return 0;
            }
            p->calSel.wYear = hi.st.wYear;
            p->calSel.wMonth = hi.st.wMonth;
            p->calSel.wDay = hi.st.wDay;
            // calSel is set before this because CloseCalendar reads the date from it. The call
            // destroys the very window whose message is being handled, so nothing after it uses
            // cal.
            CloseCalendar(picker, *p, true);
        }
        return 0;
    }
    case MCM_HITTEST:
    {
        auto* hi = (MCHITTESTINFO*)lp;
        if (!p || !hi)
            return MCHT_NOWHERE;
        POINT pt = hi->pt;
        *hi = HitTest(cal, *p, pt);
        return hi->uHit;
    }
    case MCM_GETCURSEL:
        if (!p || !lp)
            return FALSE;
        *(SYSTEMTIME*)lp = p->calSel;
        return TRUE;
    case MCM_SETCURSEL:
    {
        auto* t = (const SYSTEMTIME*)lp;
        // The time of day is put to zero for the check, so that a caller who fills in only the
        // date is not refused.
        if (!p || !t || !ValidTime(SYSTEMTIME{t->wYear, t->wMonth, 0, t->wDay, 0, 0, 0, 0}) ||
            !DayAllowed(*p, t->wYear, t->wMonth, t->wDay))
            return FALSE;
        p->calSel.wYear = t->wYear;
        p->calSel.wMonth = t->wMonth;
        p->calSel.wDay = t->wDay;
        InvalidateRect(cal, nullptr, FALSE);
        return TRUE;
    }
    case MCM_GETTODAY:
        if (!lp)
            return FALSE;
        *(SYSTEMTIME*)lp = Today();
        return TRUE;
    case MCM_GETMINREQRECT:
    {
        // This is the client size alone; OpenCalendar adds the frame.
        if (!lp || !p)
            return FALSE;
        CalLayout l = CalendarLayout(cal, p->font);
        *(RECT*)lp = RECT{0, 0, l.width, l.height};
        return TRUE;
    }
    }
    return DefWindowProc(cal, msg, wp, lp);
}

void OpenCalendar(HWND h, Picker& p)
{
    // Kept here and not left to the callers: F4 comes straight to this function even for a picker
    // with an up-down.
    if (p.cal || (HasUpDown(h) || TimeFormat(h)))
        return;
    // An unchecked picker has no date to show, so the calendar starts at today, or at the nearest
    // day the range allows.
    p.calSel = p.none ? Clamp(p, Today()) : p.st;
    RECT wr;
    GetWindowRect(h, &wr);
    // Made small and without WS_VISIBLE; the real size waits until the owner has had its say. The
    // picker's top-level window owns it, so it is destroyed along with that window.
    HWND cal = CreateWindowEx(WS_EX_TOOLWINDOW, MONTHCAL_CLASS, "", WS_POPUP | WS_BORDER, 0, 0, 10,
                              10, GetAncestor(h, GA_ROOT), nullptr, nullptr, nullptr);
    if (!cal)
        return;
    // Both links come before any message that relies on them: DTM_GETMONTHCAL answers from p.cal
    // during DTN_DROPDOWN, and MCM_GETMINREQRECT finds the font through g_calOwner.
    g_calOwner[cal] = h;
    p.cal = cal;
    SendMessage(cal, WM_SETFONT, (WPARAM)p.font, FALSE);
    // The owner may adjust the calendar now (DTM_GETMONTHCAL).
    Notify(h, DTN_DROPDOWN);
    // The owner's handler may have destroyed the picker or closed the calendar. From here on only
    // h and cal are used, not p.
    if (!IsWindow(h) || !IsWindow(cal))
        return;
    RECT need{};
    SendMessage(cal, MCM_GETMINREQRECT, 0, (LPARAM)&need);
    RECT frame = need;
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
    int w = frame.right - frame.left, hgt = frame.bottom - frame.top;
    // With DTS_RIGHTALIGN the right edges line up: a picker ending at 300 with a calendar 170 wide
    // puts it at 130.
    int x = (Style(h) & DTS_RIGHTALIGN) ? wr.right - w : wr.left;
    // SWP_NOACTIVATE leaves the focus on the picker. Losing it would bring WM_KILLFOCUS, which
    // closes the calendar at once.
    SetWindowPos(cal, HWND_TOPMOST, x, wr.bottom, w, hgt, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, FALSE);
}

void CloseCalendar(HWND h, Picker& p, bool pick)
{
    // With no calendar down this does nothing and sends no DTN_CLOSEUP, so callers need not check
    // first.
    if (!p.cal)
        return;
    HWND cal = p.cal;
    // Both links are cut before DestroyWindow, so messages during the destruction find no owner,
    // and a nested call returns at the test above.
    p.cal = nullptr;
    g_calOwner.erase(cal);
    DestroyWindow(cal);
    InvalidateRect(h, nullptr, FALSE);
    if (pick)
    {
        // Starts from the present value so that the time of day survives; only the date is
        // replaced.
        SYSTEMTIME t = p.st;
        bool wasNone = p.none;
        t.wYear = p.calSel.wYear;
        t.wMonth = p.calSel.wMonth;
        t.wDay = p.calSel.wDay;
        // Picking a date also checks the box. With the old state passed along, the owner is told
        // even when the picked date equals the one kept underneath.
        p.none = false;
        UserSet(h, p, t, wasNone);
    }
    // DTN_DATETIMECHANGE goes out before DTN_CLOSEUP, and its handler may have destroyed the
    // picker.
    if (IsWindow(h))
        Notify(h, DTN_CLOSEUP);
}

// Keys while the calendar is down; TRUE when the key was taken.
bool CalendarKey(HWND h, Picker& p, UINT vk)
{
    switch (vk)
    {
    case VK_LEFT:
        MoveCalendar(p, -1);
        return true;
    case VK_RIGHT:
        MoveCalendar(p, 1);
        return true;
    case VK_UP:
        MoveCalendar(p, -7);
        return true;
    case VK_DOWN:
        MoveCalendar(p, 7);
        return true;
    case VK_PRIOR:
        MoveCalendarMonths(p, -1);
        return true;
    case VK_NEXT:
        MoveCalendarMonths(p, 1);
        return true;
    case VK_HOME:
        // On the 15th this moves by -14, to the 1st, or to the first day the range allows.
        MoveCalendar(p, 1 - p.calSel.wDay);
        return true;
    case VK_END:
        MoveCalendar(p, DaysInMonth(p.calSel.wYear, p.calSel.wMonth) - p.calSel.wDay);
        return true;
    case VK_RETURN:
    case VK_F4:
        // Returning true also ends the handling of this key; otherwise the same F4 would go on to
        // the picker's switch and open the calendar again.
        CloseCalendar(h, p, true);
        return true;
    case VK_ESCAPE:
        CloseCalendar(h, p, false);
        return true;
    }
    return false;
}

LRESULT CALLBACK DateTimeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The first message creates the entry with its defaults. The reference is used throughout the
    // procedure and is dead once WM_NCDESTROY has erased it.
    Picker& p = g_pickers[h];
    LRESULT handled = 0;
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, p.font, [&](HDC dc) { PaintPicker(h, dc, p); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCCREATE:
        // The picker is framed by a sunken client edge, as the platform's.
        SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
        return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
        p.st = Today();
        p.st.wMilliseconds = 0;
        if (Style(h) & DTS_SHOWNONE)
            p.none = false;
        return 0;
    case WM_NCDESTROY:
    {
        // Read before the erase, which destroys p. The calendar is destroyed after its owner entry
        // is gone, so CalendarProc does not look for this picker.
        HWND cal = p.cal;
        g_pickers.erase(h);
        if (cal)
        {
            g_calOwner.erase(cal);
            DestroyWindow(cal);
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_GETDLGCODE:
        // While the calendar is down Enter and Esc are the picker's.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (p.cal ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        p.focus = true;
        p.typed = p.typedDigits = 0;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        p.focus = false;
        // Losing the focus gives the calendar up without picking. The owner hears DTN_CLOSEUP in
        // that call, hence the IsWindow test before going on.
        CloseCalendar(h, p, false);
        if (IsWindow(h))
        {
            InvalidateRect(h, nullptr, FALSE);
            Notify(h, NM_KILLFOCUS);
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    {
        if (GetFocus() != h)
            SetFocus(h);
        int x = (SHORT)LOWORD(lp), y = (SHORT)HIWORD(lp);
        RECT rc;
        GetClientRect(h, &rc);
        DWORD st = Style(h);
        if (x >= rc.right - kButton)
        {
            if (HasUpDown(h) || TimeFormat(h))
            {
                if (!p.none)
                    StepField(h, p, y < (rc.top + rc.bottom) / 2 ? 1 : -1);
            }
            else if (p.cal)
                CloseCalendar(h, p, false);
            else
                OpenCalendar(h, p);
            return 0;
        }
        if ((st & DTS_SHOWNONE) && x < kCheck)
        {
            // The old state is saved before the flip because UserSet needs it to see that
            // something changed.
            bool wasNone = p.none;
            p.none = !p.none;
            UserSet(h, p, p.st, wasNone);
            return 0;
        }
        // A click on a field makes it the current one.
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, ui::ControlFont(p.font));
        std::vector<Piece> pieces = Pieces(h, p);
        std::vector<int> edges = PieceEdges(h, dc, pieces);
        SelectObject(dc, old);
        ReleaseDC(h, dc);
        // Separators are skipped, so a click on one goes to the field after it, apart from two
        // pixels of slack that belong to the field before. A click beyond the last field leaves
        // the current one as it was.
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].field >= 0 && x < edges[i + 1] + 2)
            {
                p.field = pieces[i].field;
                p.typed = p.typedDigits = 0;
                break;
            }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_SYSKEYDOWN:
        if ((wp == VK_DOWN || wp == VK_UP) && !HasUpDown(h) && !TimeFormat(h))
        {
            // Alt with an arrow takes the date on closing, as Enter does; Esc, the drop button and
            // loss of focus do not.
            if (p.cal)
                CloseCalendar(h, p, true);
            else
                OpenCalendar(h, p);
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    case WM_KEYDOWN:
        // The calendar sees each key first. Those it does not take go on to the picker's own
        // switch.
        if (p.cal && CalendarKey(h, p, (UINT)wp))
            return 0;
        switch (wp)
        {
        case VK_F4:
            OpenCalendar(h, p);
            return 0;
        case VK_SPACE:
            return 0; // the check box toggles on the character
        case VK_LEFT:
        case VK_RIGHT:
            // Adding 2 modulo 3 is one step left: Left on field 0 goes to 2, and Right on field 2
            // goes to 0.
            p.field = (p.field + (wp == VK_LEFT ? 2 : 1)) % 3;
            p.typed = p.typedDigits = 0;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case VK_UP:
        case VK_DOWN:
            if (!p.none)
                StepField(h, p, wp == VK_UP ? 1 : -1);
            // After a step the next digit starts a new number instead of adding to what was typed
            // before.
            p.typed = p.typedDigits = 0;
            return 0;
        }
        return 0;
    case WM_CHAR:
        // Digits and spaces are ignored while the calendar is down, so the value cannot change
        // beneath it.
        if (p.cal)
            return 0;
        if (wp == ' ' && (Style(h) & DTS_SHOWNONE))
        {
            bool wasNone = p.none;
            p.none = !p.none;
            UserSet(h, p, p.st, wasNone);
            return 0;
        }
        if (wp >= '0' && wp <= '9' && !p.none)
            TypeDigit(h, p, (int)(wp - '0'));
        return 0;
    case DTM_GETSYSTEMTIME:
        // The caller's buffer is not written in this case, so the return value has to be tested
        // before the time is used.
        if (p.none)
            return GDT_NONE;
        if (!lp)
            return GDT_ERROR;
        *(SYSTEMTIME*)lp = p.st;
        return GDT_VALID;
    case DTM_SETSYSTEMTIME:
        if (wp == GDT_NONE)
        {
            // Without a check box there is no way to show "no value", so the request is refused
            // and the value stays.
            if (!(Style(h) & DTS_SHOWNONE))
                return FALSE;
            p.none = true;
        }
        else
        {
            auto* t = (const SYSTEMTIME*)lp;
            if (wp != GDT_VALID || !t || !ValidTime(*t))
                return FALSE;
            p.none = false;
            // A valid time outside the range is not refused but moved to the nearest bound, and
            // the result is still TRUE.
            p.st = Clamp(p, *t);
        }
        CloseCalendar(h, p, false);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case DTM_SETRANGE:
    {
        auto* r = (const SYSTEMTIME*)lp;
        bool wantMin = (wp & GDTR_MIN) != 0, wantMax = (wp & GDTR_MAX) != 0;
        // A null array is accepted only when neither flag is set, which is the call that removes
        // both limits.
        if ((wantMin || wantMax) && !r)
            return FALSE;
        if ((wantMin && !ValidTime(r[0])) || (wantMax && !ValidTime(r[1])))
            return FALSE;
        // All checks come before the first assignment, so a refused call leaves the old range
        // whole. Equal bounds are allowed.
        if (wantMin && wantMax && Key(r[0]) > Key(r[1]))
            return FALSE;
        // A side whose flag is missing loses its limit; the old one is not kept.
        p.hasMin = wantMin;
        p.hasMax = wantMax;
        if (wantMin)
            p.minT = r[0];
        if (wantMax)
            p.maxT = r[1];
        // The value stays inside the new range.
        p.st = Clamp(p, p.st);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case DTM_GETRANGE:
        // The buffer must hold two entries, minimum first. A side without a limit comes back as
        // zeros, and only the returned flags tell which are real.
        if (lp)
        {
            ((SYSTEMTIME*)lp)[0] = p.hasMin ? p.minT : SYSTEMTIME{};
            ((SYSTEMTIME*)lp)[1] = p.hasMax ? p.maxT : SYSTEMTIME{};
        }
        return (p.hasMin ? GDTR_MIN : 0) | (p.hasMax ? GDTR_MAX : 0);
    case DTM_GETMONTHCAL:
        return (LRESULT)p.cal;
    case DTM_SETFORMAT:
        return TRUE;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
// Has to run before the first picker is created. The calendar class is needed as well, since
// OpenCalendar makes its window by that name.
void RegisterDateTimeClasses()
{
    RegisterControlClass(DATETIMEPICK_CLASS, &DateTimeProc, CS_HREDRAW | CS_VREDRAW);
    RegisterControlClass(MONTHCAL_CLASS, &CalendarProc, CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS);
}
} // namespace ui

// ---- the framework's class ----
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(DATETIMEPICK_CLASS, "", style, rect, parent, id);
}

DWORD CDateTimeCtrl::GetTime(CTime& t) const
{
    SYSTEMTIME st{};
    DWORD r = GetTime(&st);
    // Anything but GDT_VALID gives a time of 0, so the caller tells an unchecked picker from an
    // error by the return value.
    t = r == GDT_VALID ? CTime(st) : CTime((int64_t)0);
    return r;
}

BOOL CDateTimeCtrl::SetTime(const CTime* t)
{
    // The cast chooses the SYSTEMTIME overload; a bare nullptr would fit both pointer versions.
    if (!t)
        return SetTime((const SYSTEMTIME*)nullptr);
    SYSTEMTIME st{};
    if (!t->GetAsSystemTime(st))
        return FALSE;
    return SetTime(&st);
}

BOOL CDateTimeCtrl::SetRange(const CTime* minT, const CTime* maxT)
{
    // A bound that is null or cannot be converted leaves its flag out, and DTM_SETRANGE then
    // removes the limit on that side. Two nulls clear the range.
    SYSTEMTIME r[2]{};
    WPARAM flags = 0;
    if (minT && minT->GetAsSystemTime(r[0]))
        flags |= GDTR_MIN;
    if (maxT && maxT->GetAsSystemTime(r[1]))
        flags |= GDTR_MAX;
    return (BOOL)SendMessage(DTM_SETRANGE, flags, (LPARAM)r);
}

DWORD CDateTimeCtrl::GetRange(CTime* minT, CTime* maxT) const
{
    SYSTEMTIME r[2]{};
    // The flags decide which entries hold a bound; a missing one is given as a time of 0. Either
    // pointer may be null when only the other side is wanted.
    DWORD flags = (DWORD)SendMessage(DTM_GETRANGE, 0, (LPARAM)r);
    if (minT)
        *minT = (flags & GDTR_MIN) ? CTime(r[0]) : CTime((int64_t)0);
    if (maxT)
        *maxT = (flags & GDTR_MAX) ? CTime(r[1]) : CTime((int64_t)0);
    return flags;
}

void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c)
        return;
    SYSTEMTIME st{};
    // An unchecked picker saves as 0, and 0 or less loads as GDT_NONE, so the state survives the
    // round trip. A picker without DTS_SHOWNONE refuses GDT_NONE and goes on showing the value it
    // had.
    if (dx->m_bSaveAndValidate)
    {
        DWORD r = (DWORD)::SendMessage(c, DTM_GETSYSTEMTIME, 0, (LPARAM)&st);
        value = r == GDT_VALID ? CTime(st) : CTime((int64_t)0);
    }
    else if (value.GetTime() > 0 && value.GetAsSystemTime(st))
        ::SendMessage(c, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&st);
    else
        ::SendMessage(c, DTM_SETSYSTEMTIME, GDT_NONE, 0);
}

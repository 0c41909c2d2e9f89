// What every built-in control answers alike (its font, painting into a
// DC it is handed), a combo box that sorts as its current style says, and
// the date-time picker with its drop-down calendar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
std::vector<UINT> g_notify; // WM_NOTIFY codes
std::vector<SYSTEMTIME> g_changed;
std::vector<DWORD> g_changedFlags; // GDT_VALID / GDT_NONE of each change

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NOTIFY)
    {
        auto* nm = (NMHDR*)lp;
        g_notify.push_back(nm->code);
        if (nm->code == DTN_DATETIMECHANGE)
        {
            g_changed.push_back(((NMDATETIMECHANGE*)lp)->st);
            g_changedFlags.push_back(((NMDATETIMECHANGE*)lp)->dwFlags);
        }
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND Owner()
{
    static bool reg = false;
    if (!reg)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = "SmallOwner";
        wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_3DFACE + 1);
        RegisterClass(&wc);
        reg = true;
    }
    g_notify.clear();
    g_changed.clear();
    g_changedFlags.clear();
    return CreateWindowEx(0, "SmallOwner", "o", WS_POPUP | WS_VISIBLE, 30, 30, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
}

std::vector<std::string> Items(HWND combo)
{
    std::vector<std::string> out;
    int n = (int)SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i)
    {
        char buf[64];
        SendMessage(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf);
        out.push_back(buf);
    }
    return out;
}
} // namespace

TEST(SmallControls, EveryControlKeepsItsFontAndPaintsIntoAGivenDC)
{
    HWND o = Owner();
    const char* classes[] = {"Edit",
                             "ListBox",
                             "ComboBox",
                             "msctls_progress32",
                             "msctls_hotkey32",
                             "SysDateTimePick32",
                             "ScrollBar",
                             "msctls_updown32"};
    LOGFONT lf{};
    lf.lfHeight = -15;
    strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirect(&lf);
    for (const char* cls : classes)
    {
        SCOPED_TRACE(cls);
        HWND c = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, 5, 5, 120, 24, o, (HMENU)3,
                                nullptr, nullptr);
        ASSERT_TRUE(c);
        SendMessage(c, WM_SETFONT, (WPARAM)font, TRUE);
        EXPECT_EQ((HFONT)SendMessage(c, WM_GETFONT, 0, 0), font);
        EXPECT_EQ(SendMessage(c, WM_ERASEBKGND, 0, 0), 1); // the control paints all of itself
        // A memory DC filled with a colour no control paints: printing the
        // client area covers it.
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, 120, 24);
        HGDIOBJ old = SelectObject(mem, bmp);
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        RECT all{0, 0, 120, 24};
        FillRect(mem, &all, magenta);
        SendMessage(c, WM_PRINTCLIENT, (WPARAM)mem, PRF_CLIENT);
        EXPECT_NE(GetPixel(mem, 60, 12), RGB(255, 0, 255));
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteObject(magenta);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        DestroyWindow(c);
    }
    DeleteObject(font);
    DestroyWindow(o);
}

TEST(SmallControls, ComboSortsAsItsCurrentStyleSays)
{
    HWND o = Owner();
    HWND c = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT,
                            5, 5, 120, 100, o, (HMENU)4, nullptr, nullptr);
    CComboBox* cb = (CComboBox*)CWnd::FromHandle(c);
    cb->AddString("b");
    cb->AddString("a");
    EXPECT_EQ(Items(c), (std::vector<std::string>{"a", "b"}));
    cb->ModifyStyle(CBS_SORT, 0);
    cb->AddString("0");
    EXPECT_EQ(Items(c), (std::vector<std::string>{"a", "b", "0"}));
    cb->ModifyStyle(0, CBS_SORT);
    cb->AddString("ab");
    EXPECT_EQ(Items(c), (std::vector<std::string>{"a", "ab", "b", "0"}));
    // WS_VSCROLL is the list's: the combo's own window has no bar.
    HWND v = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, 5,
                            40, 120, 100, o, (HMENU)6, nullptr, nullptr);
    RECT wr, cr;
    GetWindowRect(v, &wr);
    GetClientRect(v, &cr);
    EXPECT_EQ(cr.right, wr.right - wr.left);
    DestroyWindow(o);
}

namespace
{
SYSTEMTIME Date(int y, int m, int d)
{
    return SYSTEMTIME{(WORD)y, (WORD)m, 0, (WORD)d, 10, 30, 0, 0};
}
std::string Ymd(const SYSTEMTIME& t)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    return buf;
}
std::string Value(HWND dtp)
{
    SYSTEMTIME t{};
    LRESULT r = SendMessage(dtp, DTM_GETSYSTEMTIME, 0, (LPARAM)&t);
    return r == GDT_NONE ? "none" : Ymd(t);
}
void Key(HWND h, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = QString())
{
    uitest::TypeKey(h, key, mods, text);
    uitest::Pump();
}
HWND Picker(HWND owner, DWORD style, const SYSTEMTIME& t)
{
    HWND h = CreateWindowEx(0, DATETIMEPICK_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                            10, 10, 140, 22, owner, (HMENU)5, nullptr, nullptr);
    SendMessage(h, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&t);
    SetFocus(h);
    uitest::Pump();
    g_notify.clear();
    g_changed.clear();
    return h;
}
// A point of the calendar where `what` is hit (and, for a date, that date).
bool FindOnCalendar(HWND cal, UINT what, const std::string& date, POINT* out)
{
    RECT rc;
    GetClientRect(cal, &rc);
    for (int y = 0; y < rc.bottom; y += 2)
        for (int x = 0; x < rc.right; x += 2)
        {
            MCHITTESTINFO hi{sizeof(hi), POINT{x, y}};
            UINT hit = (UINT)SendMessage(cal, MCM_HITTEST, 0, (LPARAM)&hi);
            if (hit == what && (date.empty() || Ymd(hi.st) == date))
            {
                *out = POINT{x, y};
                return true;
            }
        }
    return false;
}
} // namespace

TEST(DateTimePicker, ValueAndRangeMessages)
{
    HWND o = Owner();
    HWND h = Picker(o, DTS_SHOWNONE, Date(2026, 12, 26));
    EXPECT_EQ(Value(h), "2026-12-26");
    SYSTEMTIME bad = Date(2026, 2, 30);
    EXPECT_FALSE(SendMessage(h, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&bad)); // no such day
    EXPECT_EQ(Value(h), "2026-12-26");
    EXPECT_TRUE(SendMessage(h, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(Value(h), "none");
    SYSTEMTIME leap = Date(2024, 2, 29);
    EXPECT_TRUE(SendMessage(h, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&leap));
    SYSTEMTIME got{};
    SendMessage(h, DTM_GETSYSTEMTIME, 0, (LPARAM)&got);
    EXPECT_EQ(got.wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(got.wHour, 10);
    // A range keeps the value inside; a range upside down is refused.
    SYSTEMTIME range[2] = {Date(2025, 1, 1), Date(2025, 6, 30)};
    EXPECT_TRUE(SendMessage(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, (LPARAM)range));
    EXPECT_EQ(Value(h), "2025-01-01");
    SYSTEMTIME late = Date(2025, 9, 1);
    SendMessage(h, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&late);
    EXPECT_EQ(Value(h), "2025-06-30");
    SYSTEMTIME wrong[2] = {Date(2025, 6, 30), Date(2025, 1, 1)};
    EXPECT_FALSE(SendMessage(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, (LPARAM)wrong));
    SYSTEMTIME back[2]{};
    EXPECT_EQ(SendMessage(h, DTM_GETRANGE, 0, (LPARAM)back), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(Ymd(back[1]), "2025-06-30");
    EXPECT_TRUE(g_changed.empty()); // messages tell nobody
    // The framework's class and DDX round trip through CTime.
    CDateTimeCtrl* c = (CDateTimeCtrl*)CWnd::FromHandle(h);
    CTime t;
    EXPECT_EQ(c->GetTime(t), (DWORD)GDT_VALID);
    EXPECT_EQ(t.GetMonth(), 6);
    EXPECT_TRUE(c->SetTime(CTime(2025, 3, 4, 0, 0, 0)));
    EXPECT_EQ(Value(h), "2025-03-04");
    DestroyWindow(o);
}

TEST(DateTimePicker, FieldsAreEditedByKeys)
{
    HWND o = Owner();
    HWND h = Picker(o, 0, Date(2026, 1, 31));
    struct Case
    {
        int key;
        const char* text;
        const char* value;
    } cases[] = {
        {Qt::Key_Up, "", "2027-01-31"},    // the year field first
        {Qt::Key_Right, "", "2027-01-31"}, // to the month
        {Qt::Key_Up, "", "2027-02-28"},    // the day shrinks to the month
        {Qt::Key_Right, "", "2027-02-28"},
        {Qt::Key_Up, "", "2027-02-01"}, // the day wraps within its month
        {Qt::Key_Down, "", "2027-02-28"},
        {Qt::Key_1, "1", "2027-02-01"}, // digits type the field
        {Qt::Key_5, "5", "2027-02-15"},
        {Qt::Key_Left, "", "2027-02-15"},
        {Qt::Key_Left, "", "2027-02-15"},
        {Qt::Key_2, "2", "2027-02-15"}, // a year is taken at its fourth digit
        {Qt::Key_0, "0", "2027-02-15"},
        {Qt::Key_2, "2", "2027-02-15"},
        {Qt::Key_4, "4", "2024-02-15"},
    };
    std::string before = Value(h);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        g_changed.clear();
        Key(h, c.key, Qt::NoModifier, c.text);
        EXPECT_EQ(Value(h), c.value);
        // Each change is told once, with the new value.
        if (before != c.value)
        {
            ASSERT_EQ(g_changed.size(), 1u);
            EXPECT_EQ(Ymd(g_changed[0]), c.value);
        }
        else
            EXPECT_TRUE(g_changed.empty());
        before = c.value;
    }
    // The range holds against the keys.
    SYSTEMTIME range[2] = {Date(2020, 1, 1), Date(2024, 3, 1)};
    SendMessage(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, (LPARAM)range);
    Key(h, Qt::Key_Right);
    Key(h, Qt::Key_Up);
    Key(h, Qt::Key_Up);
    EXPECT_EQ(Value(h), "2024-03-01");
    DestroyWindow(o);
}

TEST(DateTimePicker, DropDownCalendarByKeysAndMouse)
{
    HWND o = Owner();
    HWND h = Picker(o, 0, Date(2026, 12, 26));
    RECT rc;
    GetClientRect(h, &rc);
    // The button drops the calendar under the picker.
    uitest::Click(h, rc.right - 6, rc.bottom / 2);
    uitest::Pump();
    HWND cal = (HWND)SendMessage(h, DTM_GETMONTHCAL, 0, 0);
    ASSERT_TRUE(cal);
    EXPECT_TRUE(IsWindowVisible(cal));
    EXPECT_EQ(g_notify, (std::vector<UINT>{DTN_DROPDOWN}));
    EXPECT_EQ(GetFocus(), h);
    RECT pr, cr;
    GetWindowRect(h, &pr);
    GetWindowRect(cal, &cr);
    EXPECT_EQ(cr.top, pr.bottom);
    EXPECT_EQ(cr.left, pr.left);

    // Keys move the calendar's date; Enter takes it.
    g_notify.clear();
    Key(h, Qt::Key_Right);
    Key(h, Qt::Key_Down);
    EXPECT_EQ(Value(h), "2026-12-26"); // nothing is taken yet
    Key(h, Qt::Key_Return);
    EXPECT_EQ(Value(h), "2027-01-03");
    EXPECT_EQ(g_notify, (std::vector<UINT>{DTN_DATETIMECHANGE, DTN_CLOSEUP}));
    EXPECT_FALSE(IsWindow(cal));
    EXPECT_FALSE(SendMessage(h, DTM_GETMONTHCAL, 0, 0));

    // Esc gives up.
    g_notify.clear();
    Key(h, Qt::Key_F4);
    Key(h, Qt::Key_PageDown);
    Key(h, Qt::Key_Escape);
    EXPECT_EQ(Value(h), "2027-01-03");
    EXPECT_EQ(g_notify, (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));

    // Alt+Down drops it; the title's arrow turns the month; a click on a
    // date takes that date.
    Key(h, Qt::Key_Down, Qt::AltModifier);
    cal = (HWND)SendMessage(h, DTM_GETMONTHCAL, 0, 0);
    ASSERT_TRUE(cal);
    POINT pt;
    ASSERT_TRUE(FindOnCalendar(cal, MCHT_TITLEBTNNEXT, "", &pt));
    uitest::Click(cal, pt.x, pt.y);
    uitest::Pump();
    SYSTEMTIME sel{};
    SendMessage(cal, MCM_GETCURSEL, 0, (LPARAM)&sel);
    EXPECT_EQ(Ymd(sel), "2027-02-03");
    EXPECT_EQ(GetFocus(), h);
    ASSERT_TRUE(FindOnCalendar(cal, MCHT_CALENDARDATE, "2027-02-14", &pt));
    uitest::Click(cal, pt.x, pt.y);
    uitest::Pump();
    EXPECT_EQ(Value(h), "2027-02-14");
    EXPECT_FALSE(IsWindow(cal));

    // Dates outside the range cannot be reached.
    SYSTEMTIME range[2] = {Date(2027, 2, 1), Date(2027, 2, 20)};
    SendMessage(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, (LPARAM)range);
    Key(h, Qt::Key_F4);
    Key(h, Qt::Key_PageDown);
    Key(h, Qt::Key_Return);
    EXPECT_EQ(Value(h), "2027-02-20");
    // Losing the focus closes it without taking anything.
    Key(h, Qt::Key_F4);
    cal = (HWND)SendMessage(h, DTM_GETMONTHCAL, 0, 0);
    Key(h, Qt::Key_Up);
    SetFocus(o);
    uitest::Pump();
    EXPECT_FALSE(IsWindow(cal));
    EXPECT_EQ(Value(h), "2027-02-20");
    DestroyWindow(o);
}

TEST(DateTimePicker, ShowNoneCheckBoxTogglesTheValue)
{
    HWND o = Owner();
    HWND h = Picker(o, DTS_SHOWNONE, Date(2026, 5, 6));
    g_changedFlags.clear();
    // Space clears the check box: the picker has no value, and says so.
    Key(h, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(Value(h), "none");
    EXPECT_EQ(g_changedFlags, (std::vector<DWORD>{GDT_NONE}));
    // Fields do not change while there is no value.
    Key(h, Qt::Key_Up);
    Key(h, Qt::Key_5, Qt::NoModifier, "5");
    EXPECT_EQ(g_changedFlags.size(), 1u);
    // A click on the check box gives the value back.
    RECT rc;
    GetClientRect(h, &rc);
    uitest::Click(h, 8, rc.bottom / 2);
    uitest::Pump();
    EXPECT_EQ(Value(h), "2026-05-06");
    EXPECT_EQ(g_changedFlags, (std::vector<DWORD>{GDT_NONE, GDT_VALID}));
    // Without the style GDT_NONE is refused.
    HWND plain = Picker(o, 0, Date(2026, 5, 6));
    EXPECT_FALSE(SendMessage(plain, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(Value(plain), "2026-05-06");
    DestroyWindow(o);
}

TEST(DateTimePicker, TimeFormatWrapsItsFieldsAndStepsByItsArrows)
{
    HWND o = Owner();
    SYSTEMTIME t = Date(2026, 5, 6);
    t.wHour = 23;
    t.wMinute = 58;
    HWND h = Picker(o, DTS_TIMEFORMAT, t);
    auto hms = [&]()
    {
        SYSTEMTIME v{};
        SendMessage(h, DTM_GETSYSTEMTIME, 0, (LPARAM)&v);
        char buf[16];
        snprintf(buf, sizeof(buf), "%d:%02d:%02d", v.wHour, v.wMinute, v.wSecond);
        return std::string(buf) + " " + Ymd(v);
    };
    Key(h, Qt::Key_Up); // the hour wraps; the date stays
    EXPECT_EQ(hms(), "0:58:00 2026-05-06");
    Key(h, Qt::Key_Right);
    Key(h, Qt::Key_4, Qt::NoModifier, "4");
    Key(h, Qt::Key_5, Qt::NoModifier, "5");
    EXPECT_EQ(hms(), "0:45:00 2026-05-06");
    Key(h, Qt::Key_7, Qt::NoModifier, "7"); // a third digit starts the field over
    EXPECT_EQ(hms(), "0:07:00 2026-05-06");
    // The up-down at the right steps the current field; no calendar drops.
    RECT rc;
    GetClientRect(h, &rc);
    uitest::Click(h, rc.right - 4, 3);
    uitest::Pump();
    EXPECT_EQ(hms(), "0:08:00 2026-05-06");
    uitest::Click(h, rc.right - 4, rc.bottom - 3);
    uitest::Click(h, rc.right - 4, rc.bottom - 3);
    uitest::Pump();
    EXPECT_EQ(hms(), "0:06:00 2026-05-06");
    Key(h, Qt::Key_F4);
    EXPECT_FALSE(SendMessage(h, DTM_GETMONTHCAL, 0, 0));
    EXPECT_EQ(std::count(g_notify.begin(), g_notify.end(), DTN_DROPDOWN), 0);
    DestroyWindow(o);
}

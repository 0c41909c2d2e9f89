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

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NOTIFY)
    {
        auto* nm = (NMHDR*)lp;
        g_notify.push_back(nm->code);
        if (nm->code == DTN_DATETIMECHANGE)
            g_changed.push_back(((NMDATETIMECHANGE*)lp)->st);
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
    DestroyWindow(o);
}

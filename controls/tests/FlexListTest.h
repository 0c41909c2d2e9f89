// The record list's test fixture: a host window that keeps what the list
// posts it, the list created or subclassed on it, and input and pixel
// helpers for its rows.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "controls/FlexListCtrl.h"
#include "controls/tests/GridTest.h"

// A host that keeps what the list posts it and the scroll messages it is
// passed, and runs a test's steps inside the next modal loop.
class CFlexHost : public CGridHost
{
public:
    std::vector<WPARAM> posted;
    LPARAM lastSender = 0;
    std::vector<MSG> scrolls; // WM_VSCROLL, WM_HSCROLL, WM_MOUSEWHEEL
    std::function<void()> onRun;
    static constexpr UINT kRun = WM_APP + 0x42;

    // Runs f once the next modal loop (the dialog of the next call) pumps.
    void DuringNextModal(std::function<void()> f)
    {
        onRun = std::move(f);
        PostMessage(kRun);
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_FLEXLISTNOTIFY)
        {
            posted.push_back(wp);
            lastSender = lp;
            return 0;
        }
        if (msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_MOUSEWHEEL)
        {
            MSG m{};
            m.message = msg;
            m.wParam = wp;
            m.lParam = lp;
            scrolls.push_back(m);
            return 0;
        }
        if (msg == kRun)
        {
            auto f = std::move(onRun);
            onRun = nullptr;
            if (f)
                f();
            return 0;
        }
        return CGridHost::WindowProc(msg, wp, lp);
    }
};

struct ListFixture
{
    CFlexHost host;
    CFlexListCtrl list;
    explicit ListFixture(DWORD style = FLEXLIST_DEFAULTSTYLE, BOOL subclass = FALSE, int w = 400,
                         int h = 240, DWORD listStyle = 0)
    {
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, w + 40,
                      h + 40, nullptr, nullptr);
        list.SetCtrlExStyle(style);
        if (subclass)
        {
            HWND h0 = ::CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_ICON, 0, 0,
                                       w, h, host.m_hWnd, (HMENU)(UINT_PTR)71, nullptr, nullptr);
            list.SubclassWindow(h0);
        }
        else
            list.Create(WS_CHILD | WS_VISIBLE | LVS_SHOWSELALWAYS | listStyle, CRect(0, 0, w, h),
                        &host, 70);
    }
    ~ListFixture()
    {
        list.SetRecord((CFixRecord*)nullptr, nullptr);
        list.DestroyWindow();
        host.DestroyWindow();
    }
};

// A press inside a cell, x pixels from its left edge.
inline void ClickCell(CFlexListCtrl& l, int row, int col, int x)
{
    CRect r;
    l.GetSubItemRect(row, col, LVIR_BOUNDS, r);
    uitest::Click(l.m_hWnd, r.left + x, (r.top + r.bottom) / 2);
    uitest::Pump();
}

inline void ClickHeader(CFlexListCtrl& l, int col)
{
    CHeaderCtrl* h = l.GetHeaderCtrl();
    RECT r{};
    h->GetItemRect(col, &r);
    uitest::Click(h->m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    uitest::Pump();
}

inline std::vector<int> Selected(CFlexListCtrl& l)
{
    std::vector<int> out;
    for (int r = l.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = l.GetNextItem(r, LVNI_SELECTED))
        out.push_back(r);
    return out;
}

// A bare set: key, volume, then the check box and the group key.
inline void FillBare(CMemRecord& m, std::initializer_list<const char*> keys)
{
    m.Create("key[C8],qty[N10],checkbox[N4],group[C64]");
    int i = 0;
    for (const char* k : keys)
    {
        m.Append();
        m.Set(0, k, i);
        m.Set(1, (LONG)(100 * (i + 1)), i);
        ++i;
    }
}

// Ink families of smoothed text: pure red, pure blue, dark (default) text.
inline bool RedInk(COLORREF c)
{
    return GetRValue(c) > 160 && GetGValue(c) < 110 && GetBValue(c) < 110;
}
inline bool BlueInk(COLORREF c)
{
    return GetBValue(c) > 160 && GetRValue(c) < 110 && GetGValue(c) < 110;
}
inline bool DarkInk(COLORREF c)
{
    return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
}

// Pixels of r in a colour family.
inline int CountPixels(const QImage& img, const RECT& r, bool (*is)(COLORREF))
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += is(Pixel(img, x, y)) ? 1 : 0;
    return n;
}

// The most frequent pixel of a cell that is not the list's background:
// the colour its text is drawn in (smoothed at the edges).
inline COLORREF Ink(const QImage& img, CFlexListCtrl& l, int row, int col, int skip = 0)
{
    CRect r;
    l.GetSubItemRect(row, col, LVIR_BOUNDS, r);
    int right = col == 0 ? r.left + l.GetColumnWidth(0) : r.right;
    std::map<COLORREF, int> seen;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + skip; x < right - 1; ++x)
        {
            COLORREF c = Pixel(img, x, y);
            if (c != l.GetBkColor())
                ++seen[c];
        }
    COLORREF best = 0xFFFFFFFF;
    int most = 0;
    for (auto& [c, n] : seen)
        if (n > most)
            most = n, best = c;
    return best;
}

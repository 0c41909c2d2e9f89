// Shared pieces of the grid window tests: a host window that keeps the
// notifications it gets, a small record set of orders, and pixel reads of a
// rendered window.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/GridCtrl.h"
#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"

// Orders: code, name, volume, price, then the reserved fields.
inline const tagFIXHEADERINFO kGridOrders[] = {
    {682, "代码", "C8", 0},   {17, "名称", "C16", 0},   {38, "数量", "N10", 0},
    {44, "价格", "R12.2", 0}, {900, "color", "N4", 0},  {901, "checkbox", "N4", 0},
    {902, "image", "N4", 0},  {903, "group", "C64", 0}, {0, "", "", 0},
};

struct GridRow
{
    const char* code;
    const char* name;
    LONG qty;
    double price;
};
inline const GridRow kGridRows[] = {
    {"A01", "甲", 300, 1.5}, {"B02", "乙", 100, 2.5}, {"A01", "丙", 200, 3.5},
    {"C03", "丁", 500, 4.5}, {"B02", "戊", 400, 5.5},
};

inline void FillOrders(CFixRecord& r, const tagFIXHEADERINFO* table = kGridOrders)
{
    r.Create(table);
    for (const GridRow& row : kGridRows)
    {
        r.GetMemRecord()->Append();
        r.Set(682, row.code);
        r.Set(17, row.name);
        r.Set(38, row.qty);
        r.Set(44, row.price);
    }
}

class CGridHost : public CWnd
{
public:
    struct Note
    {
        UINT code;
        int item, sub;
    };
    std::vector<Note> notes;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override
    {
        NMHDR* nm = (NMHDR*)lp;
        if (CWnd::OnNotify(wp, lp, result))
            return TRUE;
        if (nm->code == LVN_ITEMCHANGED)
        {
            auto* lv = (NMLISTVIEW*)lp;
            notes.push_back(Note{nm->code, lv->iItem, lv->iSubItem});
        }
        else
            notes.push_back(Note{nm->code, -1, -1});
        return FALSE;
    }
    int Count(UINT code) const
    {
        int n = 0;
        for (const Note& x : notes)
            n += x.code == code;
        return n;
    }
};

// A host with one grid of w x h at (0, 0); the grid is created through
// Create (owner data) unless subclass is set, where a plain report list is
// subclassed as a dialog would.
struct GridFixture
{
    CGridHost host;
    CGridCtrl grid;
    explicit GridFixture(DWORD style = 0x8143, int w = 400, int h = 240, BOOL subclass = FALSE,
                         DWORD listStyle = 0)
    {
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, w + 40,
                      h + 40, nullptr, nullptr);
        if (subclass)
        {
            HWND list =
                ::CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_ICON | listStyle,
                                 0, 0, w, h, host.m_hWnd, (HMENU)(UINT_PTR)61, nullptr, nullptr);
            grid.SubclassWindow(list);
        }
        else
            grid.Create(WS_CHILD | WS_VISIBLE | listStyle, CRect(0, 0, w, h), &host, 60);
        grid.SetCtrlExStyle(style);
    }
    ~GridFixture()
    {
        grid.SetRecord(nullptr, nullptr);
        grid.DestroyWindow();
        host.DestroyWindow();
    }
};

// The window's picture as the screen shows it.
inline QImage Shot(HWND h)
{
    ::UpdateWindow(h);
    uitest::Pump();
    return uitest::RenderWindow(h);
}

inline COLORREF Pixel(const QImage& img, int x, int y)
{
    QRgb p = img.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// A cell's text as the list view gives it, and a column's texts top down.
inline std::string Cell(CListCtrl& l, int row, int col)
{
    char buf[256] = {};
    l.GetItemText(row, col, buf, sizeof buf);
    return buf;
}

inline std::vector<std::string> Column(CListCtrl& l, int col)
{
    std::vector<std::string> out;
    for (int r = 0; r < l.GetItemCount(); ++r)
        out.push_back(Cell(l, r, col));
    return out;
}

// A row's state image index, and a header item's lParam.
inline UINT StateImage(CListCtrl& l, int row)
{
    return (l.GetItemState(row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12;
}

inline DWORD HeaderParam(CListCtrl& l, int col)
{
    HDITEM hi{};
    hi.mask = HDI_LPARAM;
    l.GetHeaderCtrl()->GetItem(col, &hi);
    return (DWORD)hi.lParam;
}


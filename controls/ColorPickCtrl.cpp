/*
 * Fills a combo box with a fixed list of named colours and keeps the chosen colour in the item
 * data of entry 0, whichever entry is selected. PreSubclassWindow loads the list; OnSelendok and
 * SetActiveColor write entry 0, and GetActiveColor reads it back. The last entry holds a custom
 * colour picked in a dialog. The value 0xFFFFFFFF stands for no particular colour.
 */
#include "controls/ColorPickCtrl.h"

#include <cstring>

namespace
{
// The index is also the list position, so the order here, the loop from 1 to 16 in SetActiveColor
// and the special first and last entries belong together. Colours are 0x00BBGGRR: 0x0000FF is red.
const struct
{
    const char* name;
    COLORREF color;
} kTable[CColorPickCtrl::kItems] = {
    {"默认", 0xFFFFFFFF},   {"黑色", 0x000000},   {"褐紫红色", 0x000080}, {"绿色", 0x008000},
    {"橄榄色", 0x008080},   {"海军蓝", 0x800000}, {"紫色", 0x800080},     {"青色", 0x808000},
    {"灰色", 0x808080},     {"银白", 0xC0C0C0},   {"红色", 0x0000FF},     {"酸橙色", 0x00FF00},
    {"黄色", 0x00FFFF},     {"蓝色", 0xFF0000},   {"紫红色", 0xFF00FF},   {"水绿色", 0xFFFF00},
    {"白色", 0xFFFFFF},     {"其他", 0xFFFFFFFF},
};
} // namespace

BEGIN_MESSAGE_MAP(CColorPickCtrl, CComboBox)
ON_CONTROL_REFLECT_EX(CBN_SELENDOK, OnSelendok)
END_MESSAGE_MAP()

const char* CColorPickCtrl::ItemName(int i)
{
    return i >= 0 && i < kItems ? kTable[i].name : "";
}

COLORREF CColorPickCtrl::ItemColor(int i)
{
    return i >= 0 && i < kItems ? kTable[i].color : 0xFFFFFFFF;
}

void CColorPickCtrl::PreSubclassWindow()
{
    DWORD style = (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE);
    // The combo type is a value in the low two bits, so these are cleared before CBS_DROPDOWNLIST
    // is set.
    style &= ~(DWORD)(CBS_SORT | CBS_OWNERDRAWVARIABLE | 0x3);
    style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
    ::SetWindowLong(m_hWnd, GWL_STYLE, (LONG)style);
    ::SendMessage(m_hWnd, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kItems; ++i) {
        // Inserted at their place: the list order is the table's, sorted or not.
        int k = (int)::SendMessage(m_hWnd, CB_INSERTSTRING, (WPARAM)i, (LPARAM)kTable[i].name);
        if (k >= 0)
            ::SendMessage(m_hWnd, CB_SETITEMDATA, (WPARAM)k, (LPARAM)kTable[i].color);
    }
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, "汉", 2, &sz);
    if (old)
        SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // Index -1 addresses the selection field, not the list entries.
    if (sz.cy > 0)
        ::SendMessage(m_hWnd, CB_SETITEMHEIGHT, (WPARAM)-1, sz.cy);
    CComboBox::PreSubclassWindow();
}

COLORREF CColorPickCtrl::GetActiveColor()
{
    return (COLORREF)GetItemData(0);
}

void CColorPickCtrl::SetActiveColor(COLORREF c)
{
    int sel = 0;
    // 0x0000FF matches entry 10. 0x123456 matches none, so it is stored in the last entry, 17, and
    // that one is selected. With 0xFFFFFFFF entry 0 is selected and a stored custom colour stays.
    if (c != 0xFFFFFFFF) {
        sel = -1;
        for (int i = 1; i <= 16 && sel < 0; ++i)
            if (kTable[i].color == c)
                sel = i;
        if (sel < 0) {
            sel = kItems - 1; // "其他" holds the custom colour
            SetItemData(sel, c);
        }
    }
    SetCurSel(sel);
    SetItemData(0, c);
}

BOOL CColorPickCtrl::OnSelendok()
{
    int i = GetCurSel();
    if (i < 0)
        return TRUE;
    // Entry 0's data is the active colour, not a colour of its own, so choosing it has to yield
    // 0xFFFFFFFF.
    COLORREF c = i == 0 ? 0xFFFFFFFF : (COLORREF)GetItemData(i);
    if (i != GetCount() - 1) {
        SetItemData(0, c);
        return TRUE;
    }
    CColorDialog dlg(c, CC_FULLOPEN, nullptr);
    if (dlg.DoModal() == IDOK)
        c = dlg.GetColor();
    if (c == 0xFFFFFFFF)
        c = (COLORREF)GetItemData(0); // cancelled with no custom colour: the previous one
    // A dialog colour that equals a table colour moves the selection to that entry.
    SetActiveColor(c);
    return TRUE; // the parent does not see CBN_SELENDOK
}

void CColorPickCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    HDC dc = dis->hDC;
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    COLORREF savedText = text, savedBack = back;
    if (dis->itemState & ODS_COMBOBOXEDIT) {
        back = GetSysColor(COLOR_WINDOW);
        text = GetSysColor(COLOR_WINDOWTEXT);
    }
    if (dis->itemState & (ODS_SELECTED | ODS_FOCUS)) {
        back = GetSysColor(COLOR_HIGHLIGHT);
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // An empty selection field comes with itemID -1, and then nothing is drawn.
    int i = (int)dis->itemID;
    if (i >= 0) {
        RECT r = dis->rcItem;
        HBRUSH bg = CreateSolidBrush(back);
        FillRect(dc, &r, bg);
        DeleteObject(bg);
        COLORREF c = (COLORREF)dis->itemData;
        // Entry 0 gets no swatch, although its data may hold the active colour.
        if (i != 0 && c != 0xFFFFFFFF) {
            RECT sw{r.left + 1, r.top + 1, r.left + 40 - 1, r.bottom - 1};
            HBRUSH b = CreateSolidBrush(c);
            HGDIOBJ ob = SelectObject(dc, b);
            HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
            Rectangle(dc, sw.left, sw.top, sw.right, sw.bottom);
            SelectObject(dc, op);
            SelectObject(dc, ob);
            DeleteObject(b);
        }
        SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, text);
        RECT tr{r.left + 42, r.top, r.right, r.bottom};
        DrawText(dc, ItemName(i), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    ::SetTextColor(dc, savedText);
    SetBkColor(dc, savedBack);
}

// Cell tool tips shared by the record lists.
#include "controls/ListToolTip.h"

#include <algorithm>
#include <cstring>

#include "controls/GridData.h"
#include "controls/GridDbf.h"
#include "platform/core/CodePage.h"
#include "platform/ui/ListCtrl.h"

// The id differs from cell to cell, which lets the framework notice that the mouse has moved to
// another one and renew the tip.
INT_PTR ListCellToolHitTest(HWND list, CPoint point, TOOLINFO* ti, int* row, int* column)
{
    LVHITTESTINFO ht{};
    ht.pt = point;
    ::SendMessage(list, LVM_SUBITEMHITTEST, 0, (LPARAM)&ht);
    if (row)
        *row = ht.iItem;
    if (column)
        *column = ht.iSubItem;
    // row and column are already written here, even on a miss, so callers must test the result
    // before using them.
    if (ht.iItem < 0 || !(ht.flags & LVHT_ONITEM))
        return -1;
    UINT_PTR id = GridToolId(ht.iItem, ht.iSubItem);
    if (ti)
    {
        RECT r{};
        // On input LVM_GETSUBITEMRECT takes the column in top and the kind of rectangle in left;
        // the answer overwrites both.
        r.top = ht.iSubItem;
        r.left = LVIR_LABEL;
        ::SendMessage(list, LVM_GETSUBITEMRECT, (WPARAM)ht.iItem, (LPARAM)&r);
        ti->hwnd = list;
        ti->uId = id;
        ti->lpszText = LPSTR_TEXTCALLBACK;
        ti->rect = r;
    }
    return (INT_PTR)id;
}

BOOL IsListWindowTool(HWND list, const NMHDR* nm)
{
    auto* a = (const NMTTDISPINFO*)nm;
    return (a->uFlags & TTF_IDISHWND) && (HWND)nm->idFrom == list;
}

void AnswerListToolTip(NMHDR* nm, const char* text, char* buffer, size_t size)
{
    // The narrow answer hands over buffer's address, so buffer must outlive this call.
    auto* a = (NMTTDISPINFO*)nm;
    auto* w = (NMTTDISPINFOW*)nm;
    if (!text)
    {
        if (nm->code == TTN_NEEDTEXTW)
            w->szText[0] = 0;
        else
            a->szText[0] = 0;
        return;
    }
    ::SendMessage(nm->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 512);
    ::SendMessage(nm->hwndFrom, TTM_SETTITLE, TTI_INFO, (LPARAM) "提示");
    // Text already in buffer is not copied onto itself, and so not cut either: it must come
    // terminated.
    if (text != buffer)
    {
        CopyTextCut(buffer, size, text);
    }
    if (nm->code == TTN_NEEDTEXTW)
    {
        // The tip copies the text at once: one buffer serves every list.
        static char16_t wide[1024];
        // The count includes the terminator, so "abc" gives 4. A failed conversion gives 0 and the
        // tip text becomes empty.
        int n = ::MultiByteToWideChar(CP_ACP, 0, buffer, -1, (LPWSTR)wide, 1024);
        wide[n > 0 ? std::min(n, 1023) : 0] = 0;
        w->lpszText = wide;
    }
    else
        a->lpszText = buffer;
}

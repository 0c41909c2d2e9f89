// The record lists' column chooser, font and colour dialogs.
#include "controls/ListDialogs.h"

#include <cstring>

#include "controls/FlexHeaderDlg.h"
#include "platform/ui/CommonDialogs.h"

BOOL ChooseListOrder(CWnd* list, const char* fields, const char* order, CString& chosen)
{
    if (!list || !list->m_hWnd)
        return FALSE;
    CFlexHeaderDlg dlg(list);
    dlg.m_strOrder = order ? order : "";
    dlg.m_strFieldList = fields ? fields : "";
    // DoModal runs a message loop in which the list can be destroyed, so the handle is kept
    // beforehand and tested afterwards.
    HWND self = list->m_hWnd;
    if (dlg.DoModal() != IDOK || !::IsWindow(self))
        return FALSE;
    // A NULL order compares as empty text, so OK with nothing chosen is then no change.
    if (strcmp(dlg.m_strOrder, order ? order : "") == 0)
        return FALSE;
    chosen = dlg.m_strOrder;
    return TRUE;
}

BOOL ChooseListFont(CWnd* list, HFONT current, LOGFONT& font, COLORREF& color)
{
    if (!list || !list->m_hWnd)
        return FALSE;
    memset(&font, 0, sizeof font);
    if (!current)
        current = (HFONT)list->SendMessage(WM_GETFONT);
    // WM_GETFONT gives NULL for a window on the system font, and GetObject gives 0 for a dead
    // handle; both end at the stock font.
    if (!current || !::GetObject(current, sizeof font, &font))
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    CFontDialog dlg(&font, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT, nullptr, list);
    dlg.m_cf.rgbColors = color;
    HWND self = list->m_hWnd;
    // On Cancel font already holds the starting font while color is untouched, so callers must go
    // by the return value.
    if (dlg.DoModal() != IDOK || !::IsWindow(self))
        return FALSE;
    dlg.GetCurrentFont(&font);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    color = dlg.GetColor();
    return TRUE;
}

BOOL ChooseListColor(CWnd* list, COLORREF& color)
{
    if (!list || !list->m_hWnd)
        return FALSE;
    CColorDialog dlg(color, CC_RGBINIT, list);
    HWND self = list->m_hWnd;
    // A colour with its top bit set is negative as a LONG: 0xFFFFFFFF is -1, the value that
    // layouts keep for "default".
    if (dlg.DoModal() != IDOK || !::IsWindow(self) || (LONG)dlg.GetColor() < 0)
        return FALSE;
    color = dlg.GetColor();
    return TRUE;
}

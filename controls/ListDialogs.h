// The small dialogs that the library's two record lists (the grid and the
// record list) open from their context menus: the column chooser, the font
// dialog and a colour dialog. Each returns TRUE only when the user chose
// something and the list's window is still there to take it.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/ui/Afx.h"

// The column chooser (CFlexHeaderDlg) over the "identity:name" items of
// fields, starting at order (identities joined by ","). TRUE after OK when
// the chosen order differs from order byte for byte; chosen gets it.
AFX_EXT_API BOOL ChooseListOrder(CWnd* list, const char* fields, const char* order,
                                 CString& chosen);
// The font dialog for screen fonts with effects, starting at the font
// current (NULL: the window's font, else DEFAULT_GUI_FONT) and color; TRUE
// after OK with font and color the choice (the face name terminated).
AFX_EXT_API BOOL ChooseListFont(CWnd* list, HFONT current, LOGFONT& font, COLORREF& color);
// The colour dialog starting at color; TRUE after OK with a colour that is
// not negative, color replaced by it.
AFX_EXT_API BOOL ChooseListColor(CWnd* list, COLORREF& color);

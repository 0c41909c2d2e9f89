// Painting shared by the library's two record lists (the grid and the record
// list): the client area double-buffered, the grid lines under the rows, the
// prompt of an empty list and the placing of the record indicator.
#pragma once

#include <functional>

#include "platform/core/Export.h"
#include "platform/ui/ListCtrl.h"

// Answers WM_PAINT of an owner-drawn report list: on a memory DC of the
// client size, clipped to the paint DC's clip box less the header (unless
// LVS_NOCOLUMNHEADER), the clip box is filled with the list's background
// (COLOR_BTNFACE while the list is disabled), under() draws what lies below
// the rows, the list view paints its rows into it (WM_PRINTCLIENT), and the
// clip box alone is copied to the screen.
AFX_EXT_API void PaintListClient(CListCtrl& list, const std::function<void(HDC)>& under);
// The rectangle below the header (the whole client without one).
AFX_EXT_API CRect ListBodyRect(CListCtrl& list);
// Grid lines in color with a one-pixel pen, only when the list has rows: a
// vertical line at the right edge of every column from the client top down,
// and horizontal lines from the client left, the first one pixel above the
// bottom of the top visible row, then one per row height, rows per page + 1
// of them. With stopAtLast they end at the last row's bottom and the last
// column's right edge, at most one line per row.
AFX_EXT_API void DrawListGridLines(CListCtrl& list, HDC dc, COLORREF color, BOOL stopAtLast);
// The prompt of an empty list: text centred on one line below the header,
// in color and font, transparent, no prefix processing.
AFX_EXT_API void DrawListBlankPrompt(CListCtrl& list, HDC dc, const char* text, COLORREF color,
                                     HFONT font);
// Shows the record indicator with text at the list's client bottom right, 2
// pixels from the right and bottom edges, one pixel wider than the text on
// each side (measured in the indicator's font on the list's DC).
AFX_EXT_API void PlaceListIndicator(CWnd& list, CWnd& indicator, const char* text);

// Cell tool tips of the library's two record lists (the grid and the record
// list): the framework's tool tips ask the list which tool is under the
// mouse (OnToolHitTest) and then for its text (TTN_NEEDTEXT in either
// character width).
#pragma once

#include <cstddef>

#include "platform/core/Export.h"
#include "platform/ui/ToolTip.h"

// The cell under point as a tool: a sub-item hit test whose row and column
// are put in row and column; on a row the tool is the list window, its id
// GridToolId (row, column), its text asked for and its rectangle the cell's
// label rectangle, and the id is returned. -1 when the point is on no row
// (the caller gives the framework's default answer then).
AFX_EXT_API INT_PTR ListCellToolHitTest(HWND list, CPoint point, TOOLINFO* ti, int* row,
                                        int* column);
// A request about a tool identified by a window handle of the list itself:
// not a cell, left to the framework.
AFX_EXT_API BOOL IsListWindowTool(HWND list, const NMHDR* nm);
// Answers a text request (TTN_NEEDTEXTA or W) with text: NULL shows
// nothing; otherwise the tip gets the maximum width of 512 pixels and the
// title "提示" with the information icon, and the text is copied into
// buffer (size bytes, cut on a character boundary, terminator included),
// converted to wide characters for the wide request (buffer is not used
// for a NULL text).
AFX_EXT_API void AnswerListToolTip(NMHDR* nm, const char* text, char* buffer, size_t size);

// Row helpers shared by the library's two record lists (the grid and the
// record list): both keep their rows in a report list view and answer every
// cell themselves.
#pragma once

#include "platform/core/Export.h"
#include "platform/ui/ListCtrl.h"
#include "records/MemRecord.h"

// Gives the list count rows: the item count of an owner-data list, else
// items with callback text and image appended, or deleted from the end.
AFX_EXT_API void SetListRowCount(CListCtrl& list, int count);
// Makes the list view ask its owner for the row height again (it measures
// owner-drawn rows when its position changes).
AFX_EXT_API void RemeasureListRows(CWnd& list);
// Sends the list's parent LVN_ITEMCHANGED for item, with its full state as
// the new state, nothing changed, and the mouse position in client
// coordinates: how a list says that what the row shows moved under it.
AFX_EXT_API void SendListItemChanged(CListCtrl& list, int item, int column);
// Whether a row is painted at once when asked: from the top row to the top
// row + rows per page (the part row at the bottom), and in the list.
AFX_EXT_API BOOL IsListRowOnPage(CListCtrl& list, int row);
// The ODS_* state a row is drawn with: ODS_SELECTED when it is selected,
// ODS_FOCUS when it has the focus.
AFX_EXT_API UINT ListRowDrawState(CListCtrl& list, int row);
// Header alignment of a field: its extend style's bits 0-1 (1 left, 2
// right, 3 centred); 0: right for integer and real fields, left for text.
AFX_EXT_API int ListFieldFormat(CMemRecord* mem, int field);
// Puts a subclassed list view into report view (recalculating its frame
// when it changes) with owner-drawn rows.
AFX_EXT_API void MakeOwnerDrawnReport(HWND list);
// Where a context menu opens and the column under it: point is the menu's
// screen position (-1, -1 when asked for from the keyboard: the mouse's);
// returns the column under it, -1 outside the first `columns` columns.
AFX_EXT_API int ContextMenuColumn(CListCtrl& list, CPoint& point, int columns);
// Shows a list's context menu at point (screen): the parent appends its own
// items (ids from 200) first, on WM_INITMENUPOPUP with the list's control id,
// then the list's own items come on its own WM_INITMENUPOPUP. Returns the
// chosen id, 0 when none was chosen or the list went away meanwhile.
AFX_EXT_API UINT TrackListContextMenu(CWnd& list, CPoint point);
// Passes a scroll message the list has handled on to its parent: WM_VSCROLL
// and WM_HSCROLL are sent with the same code and position and the list's
// own window handle, WM_MOUSEWHEEL is posted with the same keys, delta and
// point. Other messages are not passed.
AFX_EXT_API void ForwardScrollToParent(CWnd& list, UINT msg, WPARAM wp, LPARAM lp);

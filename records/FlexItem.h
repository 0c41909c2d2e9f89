// Flex-item lists "name=value|name=value|": the texts in which the grids and
// dialogs keep their settings. A name runs to the item's first '=', a value
// to the next '|'; values may hold '=' but not '|'. Numeric names are the
// "%u" text of an id. A '|' or '=' inside a double-byte character is text.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Pointer into items to the value of the first item named name, with the
// value's length in length; NULL (length 0) when there is none.
AFX_EXT_API char* GetFlexItemEntry(const char* items, const char* name, int& length);

// Copies the value into buf: at most size-1 bytes when size > 0 (never
// splitting a double-byte character), all when size <= 0; "" when the item is
// absent or empty. Returns buf.
AFX_EXT_API char* GetFlexItem(const char* items, const char* name, char* buf, int size);
AFX_EXT_API char* GetFlexItem(const char* items, UINT id, char* buf, int size);
// Decimal / floating prefix of the value's first 31 bytes; 0 when absent.
AFX_EXT_API LONG GetFlexItemLong(const char* items, const char* name);
AFX_EXT_API LONG GetFlexItemLong(const char* items, UINT id);
AFX_EXT_API double GetFlexItemDouble(const char* items, const char* name);
AFX_EXT_API double GetFlexItemDouble(const char* items, UINT id);

// Replaces the value of an existing item in place, or appends "name=value|".
// Returns the change of the text's length. The caller's buffer must hold the
// result. A text whose last item lacks its '|' gets one before the appended
// item (counted in the result), so that the last value is not run into the
// new name.
AFX_EXT_API int SetFlexItem(char* items, const char* name, const char* value);
AFX_EXT_API int SetFlexItem(char* items, UINT id, const char* value);
// The value as "%d".
AFX_EXT_API int SetFlexItem(char* items, const char* name, LONG v);
AFX_EXT_API int SetFlexItem(char* items, UINT id, LONG v);
// The value as "%lf" (six decimals).
AFX_EXT_API int SetFlexItem(char* items, const char* name, double v);
AFX_EXT_API int SetFlexItem(char* items, UINT id, double v);

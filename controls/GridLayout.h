// The persisted layout of a record-set grid: the column order text of
// "LISTORDER", the display attributes of "LISTCTRL" and the font of
// "LISTFONT", kept per profile name in the private configuration store.
// Texts from the store are outside input: every item is bounded as it is read.
#pragma once

#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "platform/ui/gdi/Gdi.h"
#include "records/FixRecord.h"

// One column of a layout: the field shown and its width (0 = none given).
struct tagGRIDCOLUMN
{
    int nField;
    int nWidth;
};

// The display attributes a "LISTCTRL" text carries. Colours -1 = default;
// the list's own colours are negative when not set.
struct tagGRIDLOOK
{
    DWORD dwStyle =
        0; // only the bits 0x0002 (grid lines) and 0x0004 (indicator) are read and written
    int nRowSpace = 0;
    int nRowHeight = 0;
    DWORD crGrid = 0xEBEBEB;
    DWORD crHeaderBk = 0xFFFFFFFF;
    DWORD crHeaderText = 0xFFFFFFFF;
    DWORD crHeaderGrid = 0xA0A0A0;
    DWORD crSelectedBk = 0xFFFFFFFF;
    DWORD crSelectedText = 0xFFFFFFFF;
    LONG crBk = -1;
    LONG crText = -1;
};

// How an order text is read and written.
enum : UINT
{
    GRIDORDER_FIELDINDEXES = 0x1, // items name field indexes, not identities
    GRIDORDER_STOPATEMPTY = 0x2,  // reading ends at the first empty item
    GRIDORDER_NOTRAILING = 0x4,   // items are separated, not each ended, by ","
};

// TRUE when identity is one of the comma-separated identities of list.
AFX_EXT_API BOOL IsGridIdentityListed(const char* list, UINT identity);

// Parses an order text ("id[:width],...") against the bound set. Items are
// at most 127 characters; a width is taken only in 1..32767. FALSE when the
// text is empty, names an identity the set lacks, or a field at or beyond
// fieldCount (the caller then lays out the default columns); disabled
// identities are skipped. TRUE with at least one column otherwise. flags:
// GRIDORDER_* (with GRIDORDER_FIELDINDEXES record may be NULL).
AFX_EXT_API BOOL ParseGridOrder(CFixRecord* record, const char* order, int fieldCount,
                                const char* disabled, std::vector<tagGRIDCOLUMN>& columns,
                                UINT flags = 0);
// The "LISTORDER" text: "%d:%d," per column (identity, width); flags:
// GRIDORDER_FIELDINDEXES, GRIDORDER_NOTRAILING.
AFX_EXT_API CString FormatGridOrder(CFixRecord* record, const std::vector<tagGRIDCOLUMN>& columns,
                                    UINT flags = 0);

// Applies a "LISTCTRL" text: values read from at most 31 characters, a key
// counting only when its value is not empty; rowspace taken in
// minRowSpace..255, rowheight in 1..255, colours when not negative.
AFX_EXT_API void ApplyGridAttribute(const char* text, tagGRIDLOOK& look, int minRowSpace = 3);
// The "LISTCTRL" text in its fixed item order.
AFX_EXT_API CString FormatGridAttribute(const tagGRIDLOOK& look);

// "LISTFONT" of profile: TRUE only for a stored structure of exactly 60
// bytes; the face name is terminated; with defaultCharset, character set 0
// becomes DEFAULT_CHARSET.
AFX_EXT_API BOOL ReadGridFont(const char* profile, LOGFONT* font, BOOL defaultCharset = TRUE);
AFX_EXT_API BOOL WriteGridFont(const char* profile, const LOGFONT* font);

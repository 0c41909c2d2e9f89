// CFlexListData: what the record list (CFlexListCtrl) shows, without its
// window: the bound record handle or bare record set, its reserved fields,
// the shown fields and their data widths, the sort state, filter, grouping
// and view map (kept by a CGridData, whose rules the list shares), check
// boxes, cell texts and colours, and the arithmetic of the columns: minimum
// widths, the laid-out and the fitted widths, and the layout texts kept in
// the private store. The window asks it for every row and column; tests
// drive it directly.
//
// Neither the handle nor the set is owned: unbind (Bind with NULL) before
// deleting them, and call Refresh after every change of the records.
#pragma once

#include <functional>
#include <vector>

#include "controls/GridColumns.h"
#include "controls/GridDbf.h"
#include "controls/GridData.h"
#include "controls/GridLayout.h"
#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "records/FixRecord.h"
#include "records/MemRecord.h"

// Control style of the record list. Bits 0-19 are set by its user; the
// higher bits are state.
#define FLEXLIST_HEADERDRAG 0x0001    // header drag and drop
#define FLEXLIST_GRIDLINES 0x0002     // grid lines available
#define FLEXLIST_INDICATOR 0x0004     // record indicator available
#define FLEXLIST_SORTEDBK 0x0008      // the sorted column has its own background
#define FLEXLIST_SCROLLNOTIFY 0x0010  // scroll messages are passed to the parent
#define FLEXLIST_FITCOLUMNS 0x0020    // columns fill the client width: no tracking
#define FLEXLIST_STANDARDLOOK 0x0040  // the system's header, no check-all box
#define FLEXLIST_WIDENTOMIN 0x0080    // a changed data width widens narrow columns
#define FLEXLIST_SEQUENCE 0x0100      // a sequence column first: data starts at column 1
#define FLEXLIST_KEEPSELCOLORS 0x0200 // selected rows keep their colours
#define FLEXLIST_NOSELFRAME 0x1000    // no frame around the selected row
#define FLEXLIST_LISTBKCOLOR 0x2000   // the header takes the list's background colour
#define FLEXLIST_NOFONT 0x4000        // the font is neither read nor offered
#define FLEXLIST_NOMENUITEMS 0x8000   // no items of the list's own in the context menu
#define FLEXLIST_USERBITS 0x000FFFFF
#define FLEXLIST_COLORS 0x100000       // state: the set has a "color" field
#define FLEXLIST_CHECKBOXES 0x200000   // state: it has a "checkbox" field
#define FLEXLIST_IMAGES 0x400000       // state: it has an "image" field
#define FLEXLIST_GROUPBOXES 0x800000   // state: the rows are grouped
#define FLEXLIST_GRIDLINESON 0x1000000 // state: grid lines on
#define FLEXLIST_INDICATORON 0x2000000 // state: record indicator on
#define FLEXLIST_FIXEDPITCH 0x4000000  // state: the view font is fixed-pitch
#define FLEXLIST_DEFAULTSTYLE 0x3000087

// The field code of the sequence-number column "序号": no record-set field
// index at or above it is ever shown.
constexpr int FLEXLIST_SEQFIELD = 256;
constexpr int FLEXLIST_MAXSHOWN = 256;
// Width of the group cell and of the check cell in the first data column.
constexpr int FLEXLIST_BOXCELL = 17;

enum
{
    FLEXHIT_NONE,
    FLEXHIT_GROUP,
    FLEXHIT_CHECK
};

typedef char* (*FLEXTEXTFUNCTOR)(CFixRecord* record, int recno, int field, long user);
typedef DWORD (*FLEXCOLORFUNCTOR)(CFixRecord* record, int recno, int field, long user);
typedef char* (*FLEXTOOLTIPFUNCTOR)(CFixRecord* record, int recno, int column, long user);
typedef int (*FLEXFILTERFUNCTOR)(CFixRecord* record, int recno, long user);

class AFX_EXT_CLASS CFlexListData
{
public:
    CFlexListData();
    ~CFlexListData();
    CFlexListData(const CFlexListData&) = delete;
    CFlexListData& operator=(const CFlexListData&) = delete;

    // ---- binding ----
    // Binds a handle (NULL unbinds); sort field = the column of sortIdentity
    // (-1 for 0 or an absent one). Filter, grouping, view map and focused row
    // go; functors, colours and fixed columns stay.
    void Bind(CFixRecord* record, UINT sortIdentity, int descending);
    // Binds a bare set: identities are field indexes throughout. Functors
    // still get a CFixRecord: a view over the set that the list keeps.
    void Bind(CMemRecord* set, int sortField, int descending);
    // The bound handle (NULL for a bare set) and the set.
    CFixRecord* GetFixRecord() const { return m_pRecord; }
    CMemRecord* GetMemRecord() const { return m_grid.GetMemRecord(); }
    // What functors receive: the bound handle, or the view over a bare set.
    CFixRecord* GetFunctorRecord() const { return m_grid.GetFixRecord(); }
    // Field index of an identity: FindIndex with a handle, else the index
    // itself when the set has it; -1.
    int FieldOfIdentity(long long identity) const;
    // Identity of a field: GetIndexID with a handle, else the index.
    UINT IdentityOfField(int field) const;

    // ---- style ----
    DWORD GetCtrlExStyle() const { return m_dwStyle; }
    // Bits 0-19 from style; grid lines and indicator go off when no longer available.
    void SetCtrlExStyle(DWORD style);
    // State bits set and cleared directly (the window's font, grid lines, indicator).
    void SetStateBits(DWORD mask, DWORD value) { m_dwStyle = (m_dwStyle & ~mask) | (value & mask); }

    // ---- reserved and shown fields ----
    // Index of "color", "checkbox", "image", "group"; -1 when absent.
    int GetColorField() const { return m_reserved[0]; }
    int GetCheckField() const { return m_reserved[1]; }
    int GetImageField() const { return m_reserved[2]; }
    int GetGroupField() const { return m_reserved[3]; }
    // Fields before the first reserved one (and below FLEXLIST_SEQFIELD).
    int GetDisplayableCount() const { return m_nDisplayable; }
    int GetShownCount() const { return m_nShown; }
    int GetShownField(int position) const;
    int GetDataWidth(int position) const;
    // Position of field among the shown fields, -1.
    int GetFieldOrderIndex(int field) const;
    void SetFixedCols(int count) { m_nFixedCols = count; }
    int GetFixedCols() const { return m_nFixedCols; }

    // ---- columns (display positions; the sequence column is column 0 when shown) ----
    int GetFirstDataColumn() const { return (m_dwStyle & FLEXLIST_SEQUENCE) ? 1 : 0; }
    // Columns of the full layout: the shown fields, plus the sequence column.
    int GetColumnCount() const { return m_nShown + GetFirstDataColumn(); }
    // Field of a column (FLEXLIST_SEQFIELD for the sequence column); -1.
    int GetFieldIndex(int column) const;
    // Column of a field, -1.
    int GetColumnIndex(int field) const;

    // ---- rows ----
    int GetViewCount() const { return m_grid.GetViewCount(); }
    int GetMapRecno(int row) const { return m_grid.GetMapRecno(row); }
    BOOL IsGroupRow(int row) const { return m_grid.IsGroupRow(row); }
    // The record of a record row, -1 for a group row or a row outside the view.
    int GetRowRecord(int row) const;
    // Moves the set's cursor to the record of a record row (not for a group
    // row); FALSE when it did not move.
    BOOL MoveCursorToRow(int row);
    CMemRecord* GetMapRecord() const { return m_grid.GetGroupSet(); }
    const CGridData& GetGridData() const { return m_grid; }
    // Re-sorts (UpdateSort), re-runs a stale filter and rebuilds the group
    // data and the view map.
    void Refresh();
    void UpdateViewMap() { m_grid.UpdateViewMap(0); }

    // ---- texts and colours ----
    // The text of field in row: the record number + 1 for FLEXLIST_SEQFIELD
    // (a group row's number in the group set + 1), a group row's text from
    // the group set, else the text functor's result (copied, at most 2047
    // bytes) or the set's own text. "" for a row outside the view.
    const char* GetRecordText(int field, int row);
    // Writes a record row's field (not the sequence column).
    void SetRecordText(int field, const char* text, int row);
    void SetRecordTextFunctor(FLEXTEXTFUNCTOR functor, long user);
    void SetFieldTextColor(FLEXCOLORFUNCTOR functor, long user);
    void SetFieldBkColor(FLEXCOLORFUNCTOR functor, long user);
    void SetToolTipFunctor(FLEXTOOLTIPFUNCTOR functor, long user);
    BOOL HasToolTipFunctor() const { return m_toolTip != nullptr; }
    BOOL HasTextColorFunctor() const { return m_textColor != nullptr; }
    // Functor colours of a record row's cell; -1 (default) for group rows and without a functor.
    DWORD GetCellTextColor(int row, int field);
    DWORD GetCellBkColor(int row, int field);
    // Text colour of a record row from its "color" value (negative or a
    // multiple of 16: listText).
    COLORREF GetRowTextColor(int row, COLORREF listText) const;
    // "image" value of a record row, -1 without one.
    int GetRowImage(int row) const;
    // Tool-tip text of a record row's cell: the functor's result, copied
    // bounded into a 1024-byte buffer; NULL when nothing is shown.
    const char* GetToolTipText(int row, int column);

    // ---- sorting ----
    int GetSortField() const { return m_grid.GetSortField(); }
    int IsSortDescending() const { return m_grid.IsSortDescending(); }
    // Sort by a column: mode 1 ascending, 2 descending, 0 toggles (a column
    // sorted descending becomes ascending, any other descending). An invalid
    // column leaves the list unsorted. Re-sorts and rebuilds the view.
    void SortColumn(int column, int mode);
    // Re-sorts the set (and the group set) by the sort field; a field
    // outside the set (the sequence column) leaves the order unchanged.
    void UpdateSort();
    // Header lParam of a column: the field, with 0x400 (ascending) or 0x800
    // (descending) for the sort field; 0 for an invalid column.
    LPARAM GetColumnParam(int column) const;

    // ---- filter and grouping ----
    void SetFilterFunctor(FLEXFILTERFUNCTOR functor, long user);
    int GetFilterCount() const { return m_grid.GetFilterCount(); }
    int GetFilterIndex(int recno) const { return m_grid.GetFilterIndex(recno); }
    // Groups by the comma-separated identities (needs a "group" field); an
    // empty item, an absent identity or an index beyond the fields ends the
    // list; nothing is grouped without a field. Groups start collapsed.
    void SetMapDetail(const char* identities);
    // Rebuilds the group table and group states, then the view map.
    void UpdateMapData();
    void UpdateMapImage(int groupRow) { m_grid.UpdateMapImage(groupRow); }
    // Expands or collapses a group row; FALSE when it cannot toggle.
    BOOL ToggleGroup(int row);

    // ---- check boxes ----
    int GetCheckImage(int row) const { return m_grid.GetCheckState(row); }
    // Bit 0 of value; a group row sets all its members.
    void SetCheckImage(int row, int value);
    // The list view's state image of a row (check value + 1), and a state
    // image written to it: image 0 ("no box") leaves the row unchecked.
    int GetStateImage(int row) const { return GetCheckImage(row) + 1; }
    void SetStateImage(int row, int image) { SetCheckImage(row, image > 0 ? image - 1 : 0); }
    // A mouse press on a row's check box: with the row among selected, every
    // selected row gets the inverse of its value (checked: 0, unchecked or
    // partly: 1); otherwise the row alone gets 1 when it was unchecked, else 0.
    void CheckClick(int row, const std::vector<int>& selected);
    // The space key on the focused row: checked becomes unchecked,
    // unchecked or partly checked becomes checked.
    void CheckSpace(int row);
    // Which cell of the first data column x (from its left edge) falls in:
    // FLEXHIT_GROUP (the 17-pixel group cell, when grouped), FLEXHIT_CHECK
    // (the next 17 pixels, with check boxes) or FLEXHIT_NONE.
    int HitBoxCell(int x) const;
    // Over the records that pass the filter: 0 none checked (or none), 1 all, 2 some.
    int GetCtrlCheckImage() const;
    int GetCheckCount() const;
    // Every record that passes the filter gets value; the number set.
    int SetCheckAll(int value);

    // ---- widths ----
    // How texts are measured: the window's extent of a text in the view font.
    void SetTextMeasure(std::function<int(const char*)> measure) { m_measure = std::move(measure); }
    void SetCharWidth(int width) { m_nCharWidth = width; }
    void SetImageWidth(int width) { m_nImageWidth = width; }
    int GetImageWidth() const { return m_nImageWidth; }
    // The list's header window and LVS_EX_SUBITEMIMAGES.
    void SetHasHeader(BOOL header) { m_bHeader = header; }
    void SetSubItemImages(BOOL on) { m_bSubItemImages = on; }
    // Length x character width with a fixed-pitch font, else the measured extent.
    int GetStringViewWidth(const char* text) const;
    // Data width of the shown field at position: over all rows for a row
    // outside the view, else the larger of the stored width (negative counts
    // as 0) and that row's text. TRUE when it changed.
    BOOL UpdateFieldDataWidth(int position, int row = -1);
    // All shown fields measured again; TRUE when any changed.
    BOOL UpdateDataWidths();
    int GetCellMargin() const;
    int GetFieldMinWidth(int field, int column) const;

    // ---- layout ----
    // Reads a layout text ("identity:width,..."); the items before the first
    // empty one become the shown fields (at most 256), keeping their data
    // widths; a field not shown before is measured. FALSE when the text names an absent or not
    // displayable field, or is empty: the shown fields stay. The widths given (0 when none or
    // outside 1..32767) are put in given.
    BOOL ParseColumnOrder(const char* layout, std::vector<tagGRIDCOLUMN>& given);
    // The columns a layout puts up, in display order with their widths:
    // currentWidth(field) is the width of the column showing the field now
    // (0 when none). In the fitted layout, the fitted columns of clientWidth.
    std::vector<tagGRIDCOLUMN> SetColumnOrder(const char* layout, BOOL rebinding,
                                              const std::function<int(int field)>& currentWidth,
                                              int clientWidth);
    // The fitted layout: the sequence column, the fixed and the other shown
    // fields at their minimum widths while they fit clientWidth (at least
    // one), the spare width shared over all but the sequence column.
    std::vector<tagGRIDCOLUMN> AdjustViewToFitClient(int clientWidth) const;
    // The layout of MoveField: the data columns with column from moved to
    // position to, widths from widths (per display column); "" when either
    // column is invalid, the same, or the sequence column is moved.
    CString MoveFieldLayout(int from, int to, const std::vector<int>& widths) const;
    // "LISTORDER": "identity:width" per shown field joined by ",".
    CString GetOrderWidths(const std::function<int(int field)>& currentWidth) const;
    // The column chooser's texts: "identity:name" per displayable field, and
    // the identities of the shown fields; both joined by ",".
    CString GetRecordRelationship() const;
    CString GetHeaderOrder() const;
    // The chooser's answer as a layout: each identity of order whose field
    // exists with the width of its column.
    CString UpdateHeaderOrderWidths(const char* order,
                                    const std::function<int(int field)>& currentWidth) const;

private:
    void BindSet(CMemRecord* set, CFixRecord* handle, int sortField, int descending);
    void ClearFields();
    DWORD CellColor(FLEXCOLORFUNCTOR functor, long user, int row, int field);

    CGridData m_grid;
    CFixRecord* m_pRecord = nullptr; // the bound handle, NULL for a bare set
    CFixRecord m_view;               // not owning: what functors get for a bare set
    DWORD m_dwStyle = FLEXLIST_DEFAULTSTYLE;

    int m_shown[FLEXLIST_MAXSHOWN] = {};
    int m_dataWidth[FLEXLIST_MAXSHOWN] = {};
    int m_reserved[16];
    int m_nShown = 0;
    int m_nDisplayable = 0;
    int m_nFixedCols = 0;

    FLEXTEXTFUNCTOR m_text = nullptr;
    long m_textUser = 0;
    FLEXCOLORFUNCTOR m_textColor = nullptr;
    long m_textColorUser = 0;
    FLEXCOLORFUNCTOR m_bkColor = nullptr;
    long m_bkColorUser = 0;
    FLEXTOOLTIPFUNCTOR m_toolTip = nullptr;
    long m_toolTipUser = 0;

    std::function<int(const char*)> m_measure;
    int m_nCharWidth = 0;
    int m_nImageWidth = 0;
    BOOL m_bHeader = TRUE;
    BOOL m_bSubItemImages = FALSE;

    char m_cellText[2048];
    char m_toolTipText[1024];
};

// "LISTCTRL" of the record list. Reading: indicator and grid lines come on
// only where the style makes them available; rowspace in 0..255; colours when
// not negative; absent keys change nothing. Writing: "indicator", "gridline",
// "gridcolor", "rowspace", then "bkcolor" and "textcolor" when not negative.
AFX_EXT_API void ApplyFlexListAttribute(const char* text, DWORD& style, tagGRIDLOOK& look);
AFX_EXT_API CString FormatFlexListAttribute(DWORD style, const tagGRIDLOOK& look);
// "LISTFONT" of the record list: only a stored 60-byte structure, face name terminated.
AFX_EXT_API BOOL ReadFlexListFont(const char* profile, LOGFONT* font);

// The stored layout and attributes of a profile ("LISTORDER", "LISTCTRL");
// nothing is read or written with an empty profile name.
AFX_EXT_API CString ReadFlexListOrder(const char* profile);
AFX_EXT_API BOOL WriteFlexListOrder(const char* profile, const char* layout);
AFX_EXT_API BOOL ReadFlexListAttribute(const char* profile, DWORD& style, tagGRIDLOOK& look);
AFX_EXT_API BOOL WriteFlexListAttribute(const char* profile, DWORD style, const tagGRIDLOOK& look);

// Row height: the fixed height when it holds the content (the larger of
// text and image height), else the content + the row space.
inline int FlexListRowHeight(int textHeight, int imageHeight, int fixedHeight, int rowSpace)
{
    int content = textHeight > imageHeight ? textHeight : imageHeight;
    return fixedHeight >= content ? fixedHeight : content + rowSpace;
}

// One item of the list's own context menu; id 0 is a separator.
struct tagFLEXMENUITEM
{
    UINT nID;
    const char* pszText;
    BOOL bChecked;
};

// What the context menu offers.
struct tagFLEXMENUSTATE
{
    BOOL bBound = FALSE;   // a record set is bound
    BOOL bProfile = FALSE; // a profile name is set
    BOOL bHeader = FALSE;  // the list has a header
    BOOL bRows = FALSE;    // the list has rows
    BOOL bNoSort = FALSE;  // LVS_NOSORTHEADER
    DWORD dwStyle = 0;     // the control style
};

// The list's own items in menu order (nothing without a record set or with
// FLEXLIST_NOMENUITEMS); each group ends with a separator when it added an
// item, and "保存到DBF文件" always closes the menu.
AFX_EXT_API std::vector<tagFLEXMENUITEM> FlexListMenuItems(const tagFLEXMENUSTATE& state);

// The .dbf export's snapshot of a record list: one column per field of
// fields (the window's columns in display order) under the record-set
// field's own name, the sequence column as "序号" (numeric, 10 digits), and
// every row's texts as the list shows them (the text functor applies).
AFX_EXT_API void FlexListDbfSnapshot(CFlexListData& data, const std::vector<int>& fields,
                                     std::vector<tagDBFCOLUMN>& columns,
                                     std::vector<std::vector<std::string>>& rows);

// The drawable parts of a report template: one item (a text, a bitmap, a
// table, a cell, a column header or a column's data formatting) and the
// object that the document lists, which adds a table's columns and cells
// and the fields the paginator keeps while it lays a list table out.
#pragma once

#include <vector>

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

// Item kinds.
enum
{
    REPORT_BITMAP = 0,
    REPORT_CELL_TABLE = 1,
    REPORT_LIST_TABLE = 2,
    REPORT_CELL = 3,
    REPORT_COLUMN = 4,
    REPORT_DATA_ITEM = 5,
    REPORT_TEXT = 8,
};

// 16777215 (white) as a background means no fill.
constexpr LONG REPORT_NO_FILL = 16777215;

class CReportItem
{
public:
    virtual ~CReportItem() = default;
    // Copies every field of the item part.
    void CopyValues(const CReportItem& source);

    LONG ID = 0;
    LONG StartRow = 0, StartCol = 0, EndRow = 0, EndCol = 0;
    LONG LeftLine = 0, RightLine = 0, TopLine = 0, BottomLine = 0;
    LONG left = 0, right = 0, top = 0, bottom = 0;
    LONG FontSize = 0;
    LONG Color = 0;
    LONG BKColor = 0;
    LONG Side = 0;
    LONG Height = 0;
    LONG Width = 0;
    LONG CharSet = 0;
    SHORT Bold = 0, Italic = 0, UnderLine = 0, StrikeOut = 0;
    LONG Dec = 0;
    LONG ShowWidth = 0;
    CString Value;
    CString FontName;
    CString Field;
    CString FieldType;
    SHORT Kind = 0;
};

class CReportObject : public CReportItem
{
public:
    CReportObject() = default;
    ~CReportObject() override;
    CReportObject(const CReportObject&) = delete;
    CReportObject& operator=(const CReportObject&) = delete;

    // An independent duplicate for a laid-out page (its own columns, data
    // items and cells; no head or foot objects).
    void CopyFrom(const CReportObject& source);
    // Deletes the columns, data items and cells; forgets head and foot
    // objects.
    void ClearLists();
    void AttachCombObject(CReportObject* object, BOOL head);
    void ResetPaging();
    void ComputeExtents();
    BOOL HasHeadObjects() const { return !HeadObjects.empty(); }
    BOOL HasFootObjects() const { return !FootObjects.empty(); }
    void ShiftCells(LONG dy);
    LONG CellTableWidth() const;
    LONG CellTableHeight() const;
    void UpdateCellTableExtent();
    // Cells in order of StartRow x 1000 + StartCol; among equal keys the
    // later cell comes first.
    void SortCellsByPosition();

    std::vector<CReportItem*> Columns;
    std::vector<CReportItem*> DataItems;
    std::vector<CReportItem*> Cells;
    std::vector<CReportObject*> HeadObjects; // not owned
    std::vector<CReportObject*> FootObjects; // not owned
    CString CombName;
    LONG CombHead = 0;
    LONG GroupGap = 5;
    CReportObject* NextTable = nullptr;
    LONG FirstRow = 0;
    RECT Extent = {};
    RECT HeadExtent = {};
    RECT FootExtent = {};
    LONG Done = 0;
    LONG GroupIndex = 0;
    LONG LayoutState = 0;
    LONG Paged = 0;
    LONG RowCount = -1;
    LONG Style = 0;
    LONG TitleHeight = 0;
    LONG DataHeight = 0;
    BYTE HideField = 0;
    LONG DataColor1 = REPORT_NO_FILL, DataColor2 = REPORT_NO_FILL;
    CString Query;
};

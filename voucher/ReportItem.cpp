/*
 * Handles the memory, copying and geometry of the objects in a report template. An object owns its
 * columns, data items and cells: copying duplicates them, and clearing or destroying the object
 * deletes them. Head and foot objects are borrowed pointers that are merely forgotten. They must
 * be attached before ComputeExtents runs, since it measures whatever the two lists hold, and
 * ResetPaging drops them again along with the layout state.
 */
#include "voucher/ReportItem.h"

#include <algorithm>

namespace
{
void DeleteItems(std::vector<CReportItem*>& items)
{
    for (CReportItem* item : items)
        delete item;
    items.clear();
}

void CopyItems(const std::vector<CReportItem*>& from, std::vector<CReportItem*>& to)
{
    for (const CReportItem* item : from)
    {
        auto* copy = new CReportItem;
        copy->CopyValues(*item);
        to.push_back(copy);
    }
}

// The first item sets the box outright. Widening an all-zero box instead would pin its left and
// top at 0: an item from 50 to 80 would give 0 to 80.
void Widen(RECT& box, const CReportItem& o, bool first)
{
    if (first)
    {
        box = {o.left, o.top, o.right, o.bottom};
        return;
    }
    box.left = std::min(box.left, o.left);
    box.top = std::min(box.top, o.top);
    box.right = std::max(box.right, o.right);
    box.bottom = std::max(box.bottom, o.bottom);
}
} // namespace

void CReportItem::CopyValues(const CReportItem& s)
{
    *this = s;
}

CReportObject::~CReportObject()
{
    ClearLists();
}

void CReportObject::ClearLists()
{
    DeleteItems(Columns);
    DeleteItems(DataItems);
    DeleteItems(Cells);
    HeadObjects.clear();
    FootObjects.clear();
}

// The source must be another object, because this one's lists are deleted before the source's are
// read. NextTable is copied as a plain pointer and still refers to the source's follower.
void CReportObject::CopyFrom(const CReportObject& s)
{
    CopyValues(s);
    ClearLists();
    CombName = s.CombName;
    CombHead = s.CombHead;
    GroupGap = s.GroupGap;
    NextTable = s.NextTable;
    FirstRow = s.FirstRow;
    Extent = s.Extent;
    HeadExtent = s.HeadExtent;
    FootExtent = s.FootExtent;
    Done = s.Done;
    GroupIndex = s.GroupIndex;
    LayoutState = s.LayoutState;
    Paged = s.Paged;
    RowCount = s.RowCount;
    Style = s.Style;
    TitleHeight = s.TitleHeight;
    DataHeight = s.DataHeight;
    HideField = s.HideField;
    DataColor1 = s.DataColor1;
    DataColor2 = s.DataColor2;
    Query = s.Query;
    CopyItems(s.Columns, Columns);
    CopyItems(s.DataItems, DataItems);
    CopyItems(s.Cells, Cells);
}

void CReportObject::AttachCombObject(CReportObject* object, BOOL head)
{
    (head ? HeadObjects : FootObjects).push_back(object);
}

void CReportObject::ResetPaging()
{
    HeadObjects.clear();
    FootObjects.clear();
    FirstRow = RowCount = 0;
    NextTable = nullptr;
    Done = GroupIndex = LayoutState = Paged = 0;
}

// The height counts two data rows plus the title unless HideField is set: top 100, DataHeight 20
// and TitleHeight 30 give a bottom of 170, or 140 without the title. HeadExtent and FootExtent
// keep their former values when nothing is attached.
void CReportObject::ComputeExtents()
{
    Extent.left = left;
    Extent.top = top;
    Extent.right = left + Width;
    Extent.bottom = top + 2 * DataHeight + (HideField ? 0 : TitleHeight);
    for (const CReportObject* o : HeadObjects)
        Widen(Extent, *o, false);
    for (const CReportObject* o : FootObjects)
        Widen(Extent, *o, false);
    for (size_t i = 0; i < HeadObjects.size(); ++i)
        Widen(HeadExtent, *HeadObjects[i], i == 0);
    for (size_t i = 0; i < FootObjects.size(); ++i)
        Widen(FootExtent, *FootObjects[i], i == 0);
}

void CReportObject::ShiftCells(LONG dy)
{
    for (CReportItem* cell : Cells)
    {
        cell->top += dy;
        cell->bottom += dy;
    }
}

// Measures down the first cell's column only, so Cells[0] should be the top left cell. With its
// top at 10 and bottoms of 30 and 50 below the same left edge, the height is 40.
LONG CReportObject::CellTableHeight() const
{
    if (Cells.empty())
        return 0;
    const CReportItem* first = Cells[0];
    LONG bottom = first->bottom;
    for (const CReportItem* c : Cells)
        if (c->left == first->left)
            bottom = std::max(bottom, c->bottom);
    return bottom - first->top;
}

LONG CReportObject::CellTableWidth() const
{
    if (Cells.empty())
        return 0;
    const CReportItem* first = Cells[0];
    LONG right = first->right;
    for (const CReportItem* c : Cells)
        if (c->top == first->top)
            right = std::max(right, c->right);
    return right - first->left;
}

void CReportObject::UpdateCellTableExtent()
{
    if (Kind != REPORT_CELL_TABLE || Cells.empty())
        return;
    right = left + CellTableWidth();
    bottom = top + CellTableHeight();
}

void CReportObject::SortCellsByPosition()
{
    std::vector<CReportItem*> placed;
    for (CReportItem* cell : Cells)
    {
        LONG key = cell->StartRow * 1000 + cell->StartCol;
        // Inserting before the first key that is not smaller puts a later cell ahead of an equal
        // one. Only pointers move, so the cells themselves stay valid for other holders.
        auto at = std::find_if(placed.begin(), placed.end(), [key](const CReportItem* p) {
            return p->StartRow * 1000 + p->StartCol >= key;
        });
        placed.insert(at, cell);
    }
    Cells = placed;
}

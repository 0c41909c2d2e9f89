// CGridData: what a record-set grid shows, without its window: the bound
// CFixRecord and its reserved fields, the sort state, the filter, the group
// set and the view map between list rows and records, and the check states.
// The grid window (CGridCtrl) asks it for every row; tests drive it directly.
//
// The record set is not owned: a page must unbind (Bind(NULL)) before it
// deletes its CFixRecord, and must call Refresh after every change of the
// number or the order of the records.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "records/FixRecord.h"
#include "records/MemRecord.h"

// Internal state bits of a grid's flags (high 16 bits).
enum : DWORD
{
    GRID_HASCOLOR = 0x00010000,
    GRID_HASCHECKBOX = 0x00020000,
    GRID_HASIMAGE = 0x00040000,
    GRID_HASGROUP = 0x00080000,
    GRID_FIELDBITS = 0x000F0000,
    GRID_REMEASURE = 0x01000000,
    GRID_FOCUSED = 0x02000000,
    GRID_GROUPED = 0x04000000,
};

// Style bits of a grid that the data side reads.
enum : DWORD
{
    GRIDS_COLLAPSED = 0x0080,    // groups start collapsed
    GRIDS_GROUPCAPTION = 0x0400, // group rows are captions across the row
};

// Group row item extend style.
enum : DWORD
{
    GROUP_MEMBERMASK = 0x00FFFFFF,
    GROUP_EXPANDED = 0x10000000,
    GROUP_NOTOGGLE = 0x20000000,
};

// A view map entry naming a group row.
constexpr int GRID_GROUPROW = 0x10000000;

// Text colour of a row from its "color" value: entry value mod 16 of the
// 16-colour table; 0, and any value whose remainder is outside 1..15
// (negative values included), give listText.
AFX_EXT_API COLORREF GridRowTextColor(LONG value, COLORREF listText);
// Tool-tip id of a cell: unique per cell for up to 256 columns.
inline UINT_PTR GridToolId(int row, int column)
{
    return (UINT_PTR)row * 256 + (UINT_PTR)column;
}

// Capacity of a grown row array: the count raised to the next multiple of 256.
inline size_t GridArrayCapacity(size_t count)
{
    return (count + 255) / 256 * 256;
}

typedef int (*GRIDFILTERFUNCTOR)(CFixRecord* record, int recno, long user);

class AFX_EXT_CLASS CGridData
{
public:
    CGridData();
    ~CGridData();
    CGridData(const CGridData&) = delete;
    CGridData& operator=(const CGridData&) = delete;

    // Binds record (NULL unbinds: the view count is then 0, so the list never
    // asks an absent set for cells). Sort field = the column of sortIdentity
    // (-1 when 0 or absent). Removes filter, grouping and view map; sets the
    // reserved-field bits ("color", "checkbox", "image", "group" count only at
    // a position > 0, or at any position with reservedAnywhere).
    void Bind(CFixRecord* record, UINT sortIdentity, int descending, BOOL reservedAnywhere = FALSE);
    CFixRecord* GetFixRecord() const { return m_pRecord; }
    CMemRecord* GetMemRecord() const { return m_pMem; }
    // GRID_HAS* bits and GRID_GROUPED.
    DWORD GetStateBits() const { return m_dwState; }
    // Column of a reserved field, -1 when absent.
    int GetColorField() const { return m_nColor; }
    int GetCheckField() const { return m_nCheck; }
    int GetImageField() const { return m_nImage; }
    int GetGroupField() const { return m_nGroup; }
    // Fields that may become columns: those before "color", at most 256.
    int GetColumnFieldCount() const;

    // ---- rows ----
    // List rows: 0 unbound, the view count with a map, else the record count.
    int GetViewCount() const;
    // Record behind a row (group rows carry GRID_GROUPROW); -1 outside a map.
    int GetMapRecno(int row) const;
    // The group set for a group row, else the bound set; number without the flag.
    CMemRecord* GetMapRecord(int row, int& number) const;
    CMemRecord* GetGroupSet() const { return m_pGroup; }
    BOOL IsGroupRow(int row) const
    {
        return (GetMapRecno(row) & GRID_GROUPROW) != 0 && GetMapRecno(row) >= 0;
    }

    // ---- sorting ----
    int GetSortField() const { return m_nSortField; }
    int IsSortDescending() const { return m_nSortDescending; }
    void SetSort(int field, int descending);
    // Sorts the bound set by the sort field (nothing without one); the group
    // data follows at the next Refresh.
    BOOL SortRecords();
    // Re-sort for a refresh: the record set unless onlyModified and the sort
    // field is not flagged modified, and the group set (not with caption
    // groups). TRUE when anything was sorted.
    BOOL FreshRecordDataOrder(int onlyModified, DWORD style);

    // ---- filter ----
    // Keeps the records whose fields' text forms equal all values (pairs with
    // identities the set lacks are left out). The criteria are kept and run
    // again by Refresh whenever the records moved or their count changed.
    void SetFilter(CFixRecord::FieldValues pairs);
    void SetFilter(const CFixFieldValue* pairs, size_t n);
    void SetFilterFunctor(GRIDFILTERFUNCTOR functor, long user);
    int GetFilterCount() const { return m_nFilterCount; }
    // Position of recno in the filter list, -1 when filtered out; recno
    // itself without a filter.
    int GetFilterIndex(int recno) const;
    BOOL Passes(int recno) const;

    // ---- grouping ----
    // Groups by the fields given (empty: the existing "group" values).
    void SetGroup(std::initializer_list<UINT> identities, DWORD style);
    void SetGroup(const UINT* identities, size_t n, DWORD style);
    // Groups by the columns given: with writeKeys every record's "group" field
    // first gets their texts, each followed by "&" (a key holds at most 255
    // characters: a column that would pass them is left off with the rest).
    // With keepExpanded a group keeps the expanded state it had under the
    // same key; otherwise new groups take the style's state.
    void SetGroupColumns(const int* columns, size_t n, BOOL writeKeys, DWORD style,
                         BOOL keepExpanded = TRUE);
    // Uses a copy of groups as the group set when it has "group" at > 0.
    void SetMapRecord(CMemRecord* groups, DWORD style);
    void UpdateMapData();
    void UpdateMapImage(int groupRow);
    // Expands or collapses the group of a group row; FALSE when it cannot.
    BOOL ToggleGroup(int row);

    // ---- check boxes (state images are index = state + 1) ----
    int GetCheckState(int row) const;
    void SetCheckState(int state, int row);
    int GetCheckCount() const;

    // ---- refresh ----
    // Re-runs a stale filter, re-sorts, rebuilds the group data when the
    // records moved, and rebuilds the view map.
    void Refresh(DWORD style);
    // Refresh without the re-sort (for a caller that sorted already).
    void RefreshView(DWORD style);
    void UpdateViewMap(DWORD style);
    // Drops filter, grouping and view map (the binding stays).
    void ResetView();

private:
    // Forgets the criteria and the passing records (the functor's user
    // value stays).
    void DropFilter();
    void RunFilter();
    BOOL FilterIsCurrent() const;
    void SnapshotOrder();
    BOOL OrderChanged() const;
    void MakeGroupSet(CMemRecord* old, DWORD style);
    // Column of a reserved field in set, -1 when absent (or first and not
    // reserved there).
    int Reserved(CMemRecord* set, const char* name) const;

    CFixRecord* m_pRecord = nullptr;
    CMemRecord* m_pMem = nullptr;
    DWORD m_dwState = 0;
    int m_nColor = -1, m_nCheck = -1, m_nImage = -1, m_nGroup = -1;
    BOOL m_bReservedAnywhere = FALSE;
    int m_nSortField = -1;
    int m_nSortDescending = 0;

    // Filter criteria: pairs (column, value) or a functor; none = no filter.
    struct FilterPair
    {
        int column;
        std::vector<char> value;
    };
    bool m_bFilter = false;
    std::vector<FilterPair> m_filterPairs;
    GRIDFILTERFUNCTOR m_filterFunctor = nullptr;
    long m_filterUser = 0;
    std::vector<int> m_filterList;           // passing record numbers, in record order
    std::vector<const char*> m_filterImages; // their record images when filtered
    int m_nFilterCount = -1;
    std::vector<int> m_filterPos; // per record: position in the filter list or -1

    CMemRecord* m_pGroup = nullptr;         // owned
    std::vector<int> m_groupTable;          // per record: its group row or -1
    std::vector<const char*> m_groupImages; // record order when the group table was made

    std::vector<int> m_viewMap;
    int m_nViewCount = -1;
};

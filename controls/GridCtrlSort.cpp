// Sorting by column, filtering, grouping and check boxes of the grid window;
// what they do to the data is CGridData's.
#include <cstdarg>
#include <vector>

#include "controls/GridCtrl.h"

// Re-sorts the records through the data object, which is given the low 16 bits of m_dwFlags as its
// style, and returns FALSE when nothing was reordered. The column change is announced only while a
// window exists. Rows are not repainted here; HoldSort does that itself after a successful call.
BOOL CGridCtrl::FreshRecordDataOrder(int onlyModified)
{
    if (!m_data.FreshRecordDataOrder(onlyModified, m_dwFlags & 0xFFFF))
        return FALSE;
    if (m_hWnd)
        NotifyItemChange(GetColumnIndex(m_data.GetSortField()));
    return TRUE;
}

// Lifting the hold carries out at most one postponed sort, however many requests set
// m_bSortPending. The mark is cleared before the sort and stays cleared even when there is no
// window or record to sort.
void CGridCtrl::HoldSort(BOOL hold)
{
    m_bSortHeld = hold;
    if (hold || !m_bSortPending)
        return;
    m_bSortPending = FALSE;
    if (m_hWnd && GetMemRecord() && FreshRecordDataOrder(1))
        Invalidate(FALSE);
}

// Clears the arrow bits of every column before marking the sort field's column, so that an arrow
// from an earlier sort cannot remain beside the new one.
void CGridCtrl::SortGridData()
{
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
    {
        DWORD param = GetHeaderCtrlParam(c);
        if (param & (GRIDH_ASCENDING | GRIDH_DESCENDING))
        {
            HDITEM hi{};
            hi.mask = HDI_LPARAM;
            // Only the arrow bits change; the other bits kept in the header item's parameter must
            // survive.
            hi.lParam = (LPARAM)(param & ~(DWORD)(GRIDH_ASCENDING | GRIDH_DESCENDING));
            header->SetItem(c, &hi);
        }
    }
    if (GetMemRecord() && m_data.GetSortField() >= 0)
    {
        m_data.SortRecords();
        int column = GetColumnIndex(m_data.GetSortField());
        if (column >= 0)
        {
            HDITEM hi{};
            hi.mask = HDI_LPARAM;
            hi.lParam = (LPARAM)(GetHeaderCtrlParam(column) |
                                 (m_data.IsSortDescending() ? GRIDH_DESCENDING : GRIDH_ASCENDING));
            header->SetItem(column, &hi);
        }
        NotifyItemChange(column);
    }
    if (header)
        header->Invalidate(FALSE);
}

// Mode 1 sorts ascending and mode 2 descending. Any other mode goes by the column's arrow: a
// descending column turns ascending, while an ascending or unmarked one turns descending.
void CGridCtrl::SortColumn(int column, int mode)
{
    // Sorting is switched off first, so a column without a field just loses the arrows and leaves
    // the records in place.
    m_data.SetSort(-1, 0);
    int field = GetFieldIndex(column);
    if (GetMemRecord() && field >= 0)
    {
        int descending;
        // The arrow must be read before SortGridData wipes it, or toggling would always give
        // descending.
        if (mode == 1 || mode == 2)
            descending = mode - 1;
        else
            descending = (GetHeaderCtrlParam(column) & GRIDH_DESCENDING) ? 0 : 1;
        m_data.SetSort(field, descending);
    }
    SortGridData();
    if (m_hWnd)
    {
        // The view follows the records at once: a filter or grouping would
        // otherwise name the records by their places before the sort.
        if (GetMemRecord())
        {
            m_data.RefreshView(m_dwFlags & 0xFFFF);
            SetItemCountTo(GetViewCount());
        }
        if (CHeaderCtrl* header = GetHeaderCtrl())
            header->Invalidate(FALSE);
        Invalidate(FALSE);
    }
}

// Takes pairs of field identity and text, ended by a zero identity that needs no text after it.
// The matches are computed at once, but the view map is not rebuilt here.
void CGridCtrl::SetFilter(UINT identity, ...)
{
    std::vector<CFixFieldValue> pairs;
    va_list ap;
    va_start(ap, identity);
    for (UINT id = identity; id != 0; id = va_arg(ap, UINT))
    {
        const char* value = va_arg(ap, const char*);
        pairs.emplace_back(id, value);
    }
    va_end(ap);
    m_data.SetFilter(pairs.data(), pairs.size());
}

void CGridCtrl::SetFilterFunctor(GRIDFILTERFUNCTOR functor, long user)
{
    m_data.SetFilterFunctor(functor, user);
}

void CGridCtrl::SetGroup(UINT identity, ...)
{
    std::vector<UINT> ids;
    va_list ap;
    va_start(ap, identity);
    for (UINT id = identity; id != 0; id = va_arg(ap, UINT))
        ids.push_back(id);
    va_end(ap);
    m_data.SetGroup(ids.data(), ids.size(), m_dwFlags & 0xFFFF);
}

void CGridCtrl::SetMapRecord(CMemRecord* groups)
{
    m_data.SetMapRecord(groups, m_dwFlags & 0xFFFF);
}

int CGridCtrl::GetCheckCount() const
{
    return m_data.GetCheckCount();
}

// Only the lowest bit of state counts: 0 selects state image 1 and 1 selects state image 2, since
// state image numbers start at 1.
void CGridCtrl::SetCheckAll(int state)
{
    if (!m_hWnd || !GetMemRecord())
        return;
    int rows = GetItemCount();
    for (int r = 0; r < rows; ++r)
        SetItemState(r, INDEXTOSTATEIMAGEMASK((state & 1) + 1), LVIS_STATEIMAGEMASK);
    Invalidate(FALSE);
    if (CHeaderCtrl* header = GetHeaderCtrl())
        header->Invalidate(FALSE);
}

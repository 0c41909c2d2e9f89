// The grid's columns: the header built from an order text, the widths the
// columns need, fitting into the client width, moving a column, and the
// header's notifications. The arithmetic is in GridColumns.
#include <algorithm>
#include <cstring>

#include "controls/GridCtrl.h"
#include "controls/ListRows.h"

namespace
{
// Field style bit marking the fields of the chosen layout. SetColumnOrder sets it and
// AdjustItemToFit reads it, so a field that has no column at the moment is still known to belong
// to the layout.
const DWORD kShownBit = 0x08000000;
} // namespace

// Gives 0 before the window or its header exists, so the loops over columns in the other methods
// then simply do nothing.
int CGridCtrl::GetColumnCount() const
{
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    return header ? header->GetItemCount() : 0;
}

// The 0 returned for a bad column is also the value of field 0 unsorted, so a caller must check
// the range itself, as GetFieldIndex does.
DWORD CGridCtrl::GetHeaderCtrlParam(int column) const
{
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    if (!header || column < 0 || column >= header->GetItemCount())
        return 0;
    HDITEM hi{};
    hi.mask = HDI_LPARAM;
    header->GetItem(column, &hi);
    return (DWORD)hi.lParam;
}

int CGridCtrl::GetFieldIndex(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return -1;
    // The sort bits share the value with the field: 0x0405 is field 5 sorted ascending, and the
    // mask leaves 5.
    return (int)(GetHeaderCtrlParam(column) & GRIDH_FIELDMASK);
}

// Searches the header from the left on each call, as the header items are the only record of which
// field a column shows. -1 means the field has no column.
int CGridCtrl::GetColumnIndex(int field) const
{
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
        if (GetFieldIndex(c) == field)
            return c;
    return -1;
}

// Combines the header text, the stored text width of the field and the cell margin. It measures no
// cells, so FreshFieldDataWidth has to run first when the texts have changed. Callers pass the
// column position as notFirst: 0 marks the first column, the one for which the extras (check box,
// grouping, image) are meant.
int CGridCtrl::GetRecordMinWidth(int field, int notFirst)
{
    CMemRecord* mem = GetMemRecord();
    if (!mem || field < 0 || field >= mem->GetFCount())
        return 0;
    int extras = GridFirstColumnExtras(HasCheckBoxes(), IsGrouped(), GetImageWidth());
    BOOL noHeader = (GetStyle() & LVS_NOCOLUMNHEADER) != 0;
    int headerWidth = 0;
    if (!noHeader)
    {
        char name[32] = {};
        mem->GetFieldInfo(field, name, nullptr, nullptr, nullptr, nullptr);
        headerWidth = GetStringWidth(name);
    }
    return GridMinWidth(headerWidth, mem->GetFieldViewWidth(field), notFirst, extras, noHeader,
                        (m_dwFlags & GRIDS_STANDARD) != 0, s_nCellMargin);
}

BOOL CGridCtrl::FreshFieldDataWidth(int field, int onlyModified)
{
    CMemRecord* mem = GetMemRecord();
    if (!mem || !m_pExtend || field < 0 || field >= mem->GetFCount())
        return FALSE;
    int old = mem->GetFieldViewWidth(field);
    // A different field count makes the old entries meaningless, so every field then counts as not
    // yet measured.
    if ((int)m_measured.size() != mem->GetFCount())
        m_measured.assign(mem->GetFCount(), 0);
    // An unflagged field is skipped once it has a width or has been measured. The second test
    // matters for a field of empty texts, whose width stays 0.
    if (onlyModified && !(mem->GetFieldExtendStyle(field) & MEMRECORD_MODIFIED) &&
        (old != 0 || m_measured[field]))
        return FALSE;
    m_measured[field] = 1;
    HDC dc = ::GetDC(m_hWnd);
    // The texts must be measured in the font the rows use; the stock font stands in until the grid
    // has its own. The old font goes back before the DC is released, because a font still selected
    // into a DC cannot be deleted.
    HGDIOBJ oldFont =
        ::SelectObject(dc, m_pExtend->hNormalFont ? (HGDIOBJ)m_pExtend->hNormalFont
                                                  : ::GetStockObject(DEFAULT_GUI_FONT));
    int widest = 0;
    int rows = GetViewCount();
    BOOL skipGroups = (m_dwFlags & GRIDS_GROUPCAPTION) != 0;
    for (int r = 0; r < rows; ++r)
    {
        int number;
        CMemRecord* set = GetMapRecord(r, number);
        if (!set || number < 0)
            continue;
        // Rows of the group set come from a different record set than the bound one; with group
        // captions on, their texts do not count towards the column width.
        if (set != mem && skipGroups)
            continue;
        if (onlyModified && !(set->GetItemExtendStyle(number) & MEMRECORD_MODIFIED))
            continue;
        // The text is fetched by view row, while number is the index within the row's own set and
        // serves only the flag test above.
        const char* text = GetRecordText(field, r);
        SIZE sz{};
        ::GetTextExtentPoint32(dc, text, (int)strlen(text), &sz);
        widest = std::max(widest, (int)sz.cx);
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    mem->SetFieldViewWidth(field, widest);
    mem->SetFieldExtendStyle(MEMRECORD_MODIFIED, 0, field);
    // TRUE reports any change of the width, a narrower one included, unlike FreshCellDataWidth.
    return widest != old;
}

BOOL CGridCtrl::FreshCellDataWidth(int field, int row)
{
    CMemRecord* mem = GetMemRecord();
    if (!mem || !m_pExtend || field < 0 || field >= mem->GetFCount() || row < 0 || row >= GetViewCount())
        return FALSE;
    int number;
    CMemRecord* set = GetMapRecord(row, number);
    if (!set || number < 0)
        return FALSE;
    const char* text = GetRecordText(field, row);
    const size_t length = strlen(text);
    // A text of single-byte characters is at most its length times the
    // widest of them: when that already fits, the text cannot widen the
    // field and is not measured (a quote refresh changes thousands of cells
    // whose new texts are as long as the old ones).
    const int widest = GetNarrowCharWidth();
    // The clamp to 0 keeps a negative width from turning into a huge unsigned number. With a
    // stored width of 60 and a widest character of 8, 7 characters need at most 56 and are
    // skipped, while 8 could need 64 and are measured. Bytes from 0x80 up may belong to wider
    // characters, so such texts are always measured.
    if (widest > 0 && length * (size_t)widest <= (size_t)std::max(mem->GetFieldViewWidth(field), 0) &&
        std::all_of(text, text + length, [](char c) { return (unsigned char)c < 0x80; }))
        return FALSE;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ oldFont =
        ::SelectObject(dc, m_pExtend->hNormalFont ? (HGDIOBJ)m_pExtend->hNormalFont
                                                  : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz{};
    ::GetTextExtentPoint32(dc, text, (int)length, &sz);
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    if ((int)sz.cx <= mem->GetFieldViewWidth(field))
        return FALSE;
    // The stored width is that of the bare text; GetRecordMinWidth brings in margin and extras.
    // The columns themselves are not resized here.
    mem->SetFieldViewWidth(field, (int)sz.cx);
    return TRUE;
}

int CGridCtrl::GetNarrowCharWidth()
{
    // Only a positive answer is kept, so a failed attempt is repeated at the next call. The value
    // belongs to one font and must be set back to 0 when the normal font changes.
    if (m_nNarrowCharWidth > 0 || !m_hWnd || !m_pExtend)
        return m_nNarrowCharWidth;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ oldFont =
        ::SelectObject(dc, m_pExtend->hNormalFont ? (HGDIOBJ)m_pExtend->hNormalFont
                                                  : ::GetStockObject(DEFAULT_GUI_FONT));
    // One entry for each of the 95 characters from 0x20 to 0x7E, both ends included.
    INT widths[0x7F - 0x20] = {};
    if (::GetCharWidth32(dc, 0x20, 0x7E, widths))
        m_nNarrowCharWidth = *std::max_element(std::begin(widths), std::end(widths));
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    return m_nNarrowCharWidth;
}

void CGridCtrl::FreshRecordDataWidth(int onlyModified)
{
    CMemRecord* mem = GetMemRecord();
    if (!mem)
        return;
    int n = m_data.GetColumnFieldCount();
    const char* disabled = m_pExtend ? (const char*)m_pExtend->strDisabled : "";
    BOOL measured = FALSE;
    for (int f = 0; f < n; ++f)
    {
        if (IsGridIdentityListed(disabled, mem->GetFieldIDentity(f)))
            continue;
        // The same test as in FreshFieldDataWidth, repeated here so that measured stays FALSE when
        // no field needs work. The size check is needed because m_measured may still be empty.
        if (onlyModified && !(mem->GetFieldExtendStyle(f) & MEMRECORD_MODIFIED) &&
            (mem->GetFieldViewWidth(f) != 0 || (f < (int)m_measured.size() && m_measured[f])))
            continue;
        FreshFieldDataWidth(f, onlyModified);
        measured = TRUE;
    }
    // Every Set flags its field as well as its record: when no field was
    // flagged, no record is either, and a refresh costs nothing per record.
    if (measured)
    {
        // The record flags are cleared only after the last field, since each field's pass reads
        // them to pick its rows.
        int count = mem->GetCount();
        for (int r = 0; r < count; ++r)
            if (mem->GetItemExtendStyle(r) & MEMRECORD_MODIFIED)
                mem->SetItemExtendStyle(MEMRECORD_MODIFIED, 0, r);
    }
}

void CGridCtrl::BuildHeader(const std::vector<tagGRIDCOLUMN>& input)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    CMemRecord* mem = GetMemRecord();
    if (!header || !mem)
        return;
    // A copy, because the widths may be raised below once the cell margin is known.
    std::vector<tagGRIDCOLUMN> columns = input;
    header->SetRedraw(FALSE);
    SetRedraw(FALSE);
    int need = (int)columns.size();
    // Existing columns are reused and only the difference is deleted or added at the end. The text
    // and width given to a new column are placeholders that the loop below overwrites.
    while (GetColumnCount() > need)
        DeleteColumn(GetColumnCount() - 1);
    while (GetColumnCount() < need)
        InsertColumn(GetColumnCount(), " ", LVCFMT_LEFT, 10);
    int sortField = m_data.GetSortField();
    for (int pos = 0; pos < need; ++pos)
    {
        int field = columns[pos].nField;
        char name[128] = {};
        mem->GetFieldInfo(field, name, nullptr, nullptr, nullptr, nullptr);
        HDITEM hi{};
        hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
        hi.pszText = name;
        hi.cxy = columns[pos].nWidth;
        hi.fmt = HDF_STRING | ListFieldFormat(mem, field);
        DWORD param = (DWORD)field & GRIDH_FIELDMASK;
        // The sort state is written anew into each item, so only the column of the current sort
        // field carries a sort bit. Field 3 sorted descending gives 0x0803.
        if (field == sortField)
            param |= m_data.IsSortDescending() ? GRIDH_DESCENDING : GRIDH_ASCENDING;
        hi.lParam = (LPARAM)param;
        header->SetItem(pos, &hi);
        // More than one column is required because the list view stretches its last column to the
        // remaining client width when sized by header, which would give a false margin.
        if (pos == 0 && s_nCellMargin == 0 && need > 1)
        {
            // The cell margin, once for all grids: what the list adds around
            // a header text when it sizes a column to it.
            int text = GetStringWidth(name);
            SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
            int margin = GridCellMargin(GetColumnWidth(0), text);
            if (margin > 0)
            {
                s_nCellMargin = margin;
                // The widths passed in were computed with a margin of 0, so all are raised to the
                // new minimum. Later columns pick this up as the loop reaches them.
                for (size_t i = 0; i < columns.size(); ++i)
                    columns[i].nWidth =
                        std::max(columns[i].nWidth, GetRecordMinWidth(columns[i].nField, (int)i));
            }
            // Undoes the trial sizing of column 0, whether or not a margin was found.
            SetColumnWidth(0, columns[0].nWidth);
        }
    }
    header->SetRedraw(TRUE);
    SetRedraw(TRUE);
    header->Invalidate(FALSE);
    Invalidate(FALSE);
}

// Rebuilds the columns from an order text. A null or empty text, or one that cannot be parsed,
// gives every field that is not disabled, in field order and at its minimum width.
void CGridCtrl::SetColumnOrder(const char* order)
{
    CFixRecord* record = GetFixRecord();
    CMemRecord* mem = GetMemRecord();
    if (!record || !mem || !m_hWnd)
        return;
    int count = m_data.GetColumnFieldCount();
    for (int f = 0; f < count; ++f)
        mem->SetFieldExtendStyle(kShownBit, 0, f);
    const char* disabled = m_pExtend ? (const char*)m_pExtend->strDisabled : "";
    BOOL fit = (m_dwFlags & GRIDS_FIT) != 0;
    std::vector<tagGRIDCOLUMN> columns;
    if (order && *order && ParseGridOrder(record, order, count, disabled, columns))
    {
        for (size_t i = 0; i < columns.size(); ++i)
        {
            // The width on screen has to be read before BuildHeader reassigns the columns. A field
            // without a column counts as 0.
            int shown = GetColumnIndex(columns[i].nField);
            int current = shown >= 0 ? GetColumnWidth(shown) : 0;
            columns[i].nWidth = GridLayoutWidth(fit, columns[i].nWidth, current,
                                                GetRecordMinWidth(columns[i].nField, (int)i));
        }
    }
    else
    {
        // Drops whatever a failed parse may have left in the list.
        columns.clear();
        for (int f = 0; f < count; ++f)
            if (!IsGridIdentityListed(disabled, mem->GetFieldIDentity(f)))
                columns.push_back({f, GetRecordMinWidth(f, (int)columns.size())});
    }
    for (const tagGRIDCOLUMN& c : columns)
        mem->SetFieldExtendStyle(kShownBit, kShownBit, c.nField);
    BuildHeader(columns);
}

// Fits the columns into the client width, starting from minimum widths rather than the present
// ones. GridFitColumns chooses from the columns now shown and from the flagged fields of the
// layout.
void CGridCtrl::AdjustItemToFit()
{
    CMemRecord* mem = GetMemRecord();
    if (!mem || mem->GetFCount() == 0 || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    std::vector<tagGRIDCOLUMN> current, flagged;
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
    {
        int field = GetFieldIndex(c);
        current.push_back({field, GetRecordMinWidth(field, c)});
    }
    const char* disabled = m_pExtend ? (const char*)m_pExtend->strDisabled : "";
    int count = m_data.GetColumnFieldCount();
    // Fields that already have a column are listed here too. Their width is taken as for a column
    // that is not the first, without regard to where they will stand.
    for (int f = 0; f < count; ++f)
        if ((mem->GetFieldExtendStyle(f) & kShownBit) &&
            !IsGridIdentityListed(disabled, mem->GetFieldIDentity(f)))
            flagged.push_back({f, GetRecordMinWidth(f, 1)});
    std::vector<tagGRIDCOLUMN> kept = GridFitColumns(current, flagged, client.Width());
    BuildHeader(kept);
}

// Only widens: a column already wider than its minimum keeps its width.
void CGridCtrl::WidenColumnsToMinimum()
{
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
    {
        int min = GetRecordMinWidth(GetFieldIndex(c), c);
        if (GetColumnWidth(c) < min)
            SetColumnWidth(c, min);
    }
}

// Moves a column by deleting it and inserting it again with its text, width, format and lParam, so
// the field index and sort bits travel with it. A negative target just removes the column.
void CGridCtrl::MoveColumn(int from, int to)
{
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    if (!header || from < 0 || from >= header->GetItemCount() || from == to)
        return;
    char text[256] = {};
    HDITEM hi{};
    hi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
    hi.pszText = text;
    hi.cchTextMax = sizeof text;
    header->GetItem(from, &hi);
    header->SetRedraw(FALSE);
    SetRedraw(FALSE);
    DeleteColumn(from);
    if (to >= 0)
    {
        // The target counts positions after the deletion. Moving column 1 to 3 among five leaves
        // four, and inserting at 3 puts it fourth; anything larger lands at the end.
        to = std::min(to, GetColumnCount());
        InsertColumn(to, "", LVCFMT_LEFT, hi.cxy);
        hi.pszText = text;
        header->SetItem(to, &hi);
    }
    header->SetRedraw(TRUE);
    SetRedraw(TRUE);
    header->Invalidate(FALSE);
    Invalidate(FALSE);
}

// Sizes one column, or all of them when column is negative, to its texts and header. This can also
// narrow a column. Fitted grids are left alone, as their widths come from AdjustItemToFit.
void CGridCtrl::AdjustField(int column)
{
    if ((m_dwFlags & GRIDS_FIT) || !GetMemRecord())
        return;
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
    {
        if (column >= 0 && c != column)
            continue;
        int field = GetFieldIndex(c);
        // Measures all rows, not just modified ones, and must come before GetRecordMinWidth, which
        // reads the width stored here.
        FreshFieldDataWidth(field, 0);
        SetColumnWidth(c, GetRecordMinWidth(field, c));
    }
    if (CHeaderCtrl* header = GetHeaderCtrl())
        header->Invalidate(FALSE);
    Invalidate(FALSE);
}

// The return value tells whether the notification was dealt with here; result carries the answer
// for the header.
BOOL CGridCtrl::OnHeaderNotify(NMHDR* nm, LRESULT* result)
{
    auto* hn = (NMHEADER*)nm;
    BOOL fit = (m_dwFlags & GRIDS_FIT) != 0;
    switch (nm->code)
    {
    case HDN_BEGINTRACKA:
    case HDN_BEGINTRACKW:
        // A TRUE answer to the start of tracking makes the header refuse the drag, which keeps
        // fitted columns from being resized.
        if (!fit)
            return FALSE;
        *result = TRUE;
        return TRUE;
    case HDN_ENDTRACKA:
    case HDN_ENDTRACKW:
        if (fit)
        {
            *result = TRUE;
            return TRUE;
        }
        // The header applies the new width only after this notification:
        // apply it first, so that the saved layout holds it.
        if (hn->pitem && (hn->pitem->mask & HDI_WIDTH) && hn->iItem >= 0)
            SetColumnWidth(hn->iItem, hn->pitem->cxy);
        // The layout is written only while a record set is bound.
        if (GetFixRecord())
            WriteHeaderOrderWidths();
        if (m_dwFlags & GRIDS_GROUPCAPTION)
            Invalidate(FALSE);
        return FALSE;
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW:
        if (hn->iItem < 0 || !GetFixRecord())
            return FALSE;
        if (!fit)
        {
            // The column is resized first, so that the layout written next holds the new width.
            AdjustField(hn->iItem);
            WriteHeaderOrderWidths();
        }
        if (m_dwFlags & GRIDS_GROUPCAPTION)
            Invalidate(FALSE);
        *result = 0;
        return TRUE;
    case HDN_ENDDRAG:
    {
        // The header gives the drop position in iOrder. A missing item becomes -1 and, like a drop
        // on the same place, moves nothing.
        int to = hn->pitem ? hn->pitem->iOrder : -1;
        if (to < 0 || to == hn->iItem)
            return FALSE;
        // The grid moves the column itself, so a header item's index is
        // always its display position.
        MoveColumn(hn->iItem, to);
        if (GetFixRecord())
            WriteHeaderOrderWidths();
        *result = TRUE;
        // TRUE keeps the header from applying its own reordering on top of the move just made.
        return TRUE;
    }
    case HDN_ITEMCLICKA:
    case HDN_ITEMCLICKW:
    case HDN_ITEMDBLCLICKA:
    case HDN_ITEMDBLCLICKW:
        // A double click is treated like a click. An empty list or one with the standard look is
        // not sorted from here, and FALSE leaves the notification open to further handling.
        if (GetItemCount() > 0 && hn->iItem >= 0 && !(m_dwFlags & GRIDS_STANDARD))
            SortColumn(hn->iItem, 0);
        return FALSE;
    }
    return FALSE;
}

// The record list's data side: binding, shown fields, rows, texts, sorting,
// grouping, check boxes, column widths and layout texts.
#include "controls/FlexListData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "records/Configure.h"

namespace
{
// Decimal number at the start of an item of len bytes (at most 10 digits, so
// a hostile text never overflows); -1 when the item holds no digit.
long long ItemNumber(const char* s, size_t len)
{
    // Leading blanks are skipped and reading stops at the first other character, so " 12:80" gives
    // 12.
    size_t i = 0;
    while (i < len && s[i] == ' ')
        ++i;
    if (i >= len || s[i] < '0' || s[i] > '9')
        return -1;
    long long v = 0;
    // Ten digits fit a long long and can exceed 32 bits, so FieldOfIdentity still sees a too large
    // number and can reject it. Digits after the tenth are ignored.
    for (size_t digits = 0; i < len && s[i] >= '0' && s[i] <= '9' && digits < 10; ++i, ++digits)
        v = v * 10 + (s[i] - '0');
    return v;
}

// Calls item(text, length) for each ","-separated item; stops when it returns false.
template <class F> void ForEachItem(const char* list, F item)
{
    // A null list has no items, while an empty one has a single item of length 0.
    if (!list)
        return;
    const char* p = list;
    for (;;)
    {
        // Empty items are passed on with length 0, so "1,,3" gives lengths 1, 0 and 1. The items
        // are not null-terminated; the length is their only end.
        const char* e = strchr(p, ',');
        size_t len = e ? (size_t)(e - p) : strlen(p);
        if (!item(p, len) || !e)
            return;
        p = e + 1;
    }
}

// Copies a functor's text into buf (size bytes), cut on a character boundary.
const char* CopyBounded(char* buf, size_t size, const char* text)
{
    CopyTextCut(buf, size, text);
    return buf;
}
} // namespace

CFlexListData::CFlexListData()
{
    ClearFields();
    m_cellText[0] = 0;
    m_toolTipText[0] = 0;
}

CFlexListData::~CFlexListData()
{
    // The grid data may be bound to m_view, so it is released before the view lets go of its set.
    m_grid.Bind(nullptr, 0, 0);
    m_view.Detach();
}

// Forgets what BindSet derives from a set. Only the style bits that stand for reserved fields or
// grouping are cleared; the caller's own bits survive a new binding.
void CFlexListData::ClearFields()
{
    std::fill(std::begin(m_shown), std::end(m_shown), 0);
    std::fill(std::begin(m_dataWidth), std::end(m_dataWidth), 0);
    std::fill(std::begin(m_reserved), std::end(m_reserved), -1);
    m_nShown = 0;
    m_nDisplayable = 0;
    m_dwStyle &=
        ~(DWORD)(FLEXLIST_COLORS | FLEXLIST_CHECKBOXES | FLEXLIST_IMAGES | FLEXLIST_GROUPBOXES);
}

// ---- binding ----

void CFlexListData::Bind(CFixRecord* record, UINT sortIdentity, int descending)
{
    m_view.Detach();
    m_pRecord = record;
    CMemRecord* set = record ? record->GetMemRecord() : nullptr;
    // An identity of 0 asks for no sort field, which the grid data receives as -1.
    int sortField = (record && sortIdentity) ? record->FindIndex(sortIdentity) : -1;
    BindSet(set, record, sortField, descending);
}

void CFlexListData::Bind(CMemRecord* set, int sortField, int descending)
{
    // Binding a bare set leaves m_pRecord null. That is the mark by which the identity methods and
    // the layout flags treat field indexes as identities.
    m_view.Detach();
    m_pRecord = nullptr;
    // The view wraps the bare set, because the grid data takes a record handle and not a set.
    if (set)
        m_view.Attach(set);
    BindSet(set, set ? &m_view : nullptr, set ? sortField : -1, descending);
}

// Common end of both bindings. The grid data has to be bound first, as the reserved fields are
// read back from it, and a null set still clears the previous fields.
void CFlexListData::BindSet(CMemRecord* set, CFixRecord* handle, int sortField, int descending)
{
    // Reserved fields count at any position; the grid data keeps them.
    m_grid.Bind(handle, 0, 0, TRUE);
    m_grid.SetSort(sortField, descending);
    ClearFields();
    if (!set)
        return;
    m_reserved[0] = m_grid.GetColorField();
    m_reserved[1] = m_grid.GetCheckField();
    m_reserved[2] = m_grid.GetImageField();
    m_reserved[3] = m_grid.GetGroupField();
    if (m_reserved[0] >= 0)
        m_dwStyle |= FLEXLIST_COLORS;
    if (m_reserved[1] >= 0)
        m_dwStyle |= FLEXLIST_CHECKBOXES;
    if (m_reserved[2] >= 0)
        m_dwStyle |= FLEXLIST_IMAGES;
    // Displayable: the fields before the first reserved one; never a field
    // index at or above the sequence column's code.
    int n = std::min(set->GetFCount(), FLEXLIST_SEQFIELD);
    // The smallest reserved index wins: with 8 fields, the check field at 6 and the colour field
    // at 5, n becomes 5 and fields 0 to 4 can be shown.
    for (int i = 0; i < 4; ++i)
        if (m_reserved[i] >= 0 && m_reserved[i] < n)
            n = m_reserved[i];
    // m_nDisplayable stays until the next binding and limits what a layout may name; m_nShown
    // changes with each layout.
    m_nDisplayable = n;
    m_nShown = n;
    for (int i = 0; i < n; ++i)
        m_shown[i] = i;
}

// Turns an identity from a layout text into a field index, or -1. With a bound record it is looked
// up as the field's ID, otherwise it is the index itself.
int CFlexListData::FieldOfIdentity(long long identity) const
{
    CMemRecord* set = GetMemRecord();
    if (!set || identity < 0)
        return -1;
    // The range is checked before the cast, since a number above 0xFFFFFFFF would lose its high
    // bits and could match another field.
    if (m_pRecord)
        return (identity > 0 && identity <= 0xFFFFFFFFll) ? m_pRecord->FindIndex((UINT)identity)
                                                          : -1;
    return identity < set->GetFCount() ? (int)identity : -1;
}

// The reverse of FieldOfIdentity, without a range check: callers pass indexes of existing fields.
UINT CFlexListData::IdentityOfField(int field) const
{
    if (m_pRecord)
        return m_pRecord->GetIndexID(field);
    return (UINT)field;
}

void CFlexListData::SetCtrlExStyle(DWORD style)
{
    // Only the bits in FLEXLIST_USERBITS come from the caller; the bits derived from the set are
    // kept.
    m_dwStyle = (m_dwStyle & ~(DWORD)FLEXLIST_USERBITS) | (style & FLEXLIST_USERBITS);
    // A feature that is no longer allowed is switched off too, so an "on" bit does not outlive its
    // permission.
    if (!(style & FLEXLIST_GRIDLINES))
        m_dwStyle &= ~(DWORD)FLEXLIST_GRIDLINESON;
    if (!(style & FLEXLIST_INDICATOR))
        m_dwStyle &= ~(DWORD)FLEXLIST_INDICATORON;
}

// ---- shown fields and columns ----

int CFlexListData::GetShownField(int position) const
{
    return (position >= 0 && position < m_nShown) ? m_shown[position] : -1;
}

int CFlexListData::GetDataWidth(int position) const
{
    return (position >= 0 && position < m_nShown) ? m_dataWidth[position] : 0;
}

// Gives the position of a field among the shown ones, or -1 when it is not shown.
int CFlexListData::GetFieldOrderIndex(int field) const
{
    for (int i = 0; i < m_nShown; ++i)
        if (m_shown[i] == field)
            return i;
    return -1;
}

// Columns and shown positions differ by the sequence column. With it, column 0 is
// FLEXLIST_SEQFIELD and column 3 is position 2; without it, column 3 is position 3.
int CFlexListData::GetFieldIndex(int column) const
{
    int k = GetFirstDataColumn();
    if (k == 1 && column == 0)
        return FLEXLIST_SEQFIELD;
    return GetShownField(column - k);
}

int CFlexListData::GetColumnIndex(int field) const
{
    if (field == FLEXLIST_SEQFIELD)
        return GetFirstDataColumn() == 1 ? 0 : -1;
    int pos = GetFieldOrderIndex(field);
    return pos < 0 ? -1 : pos + GetFirstDataColumn();
}

// Packs the field and its sort direction for the header item: field 3 sorted descending gives
// 0x803, ascending 0x403 and unsorted 3.
LPARAM CFlexListData::GetColumnParam(int column) const
{
    int field = GetFieldIndex(column);
    if (field < 0)
        return 0;
    LPARAM p = field;
    if (GetMemRecord() && field == GetSortField())
        p |= IsSortDescending() ? 0x800 : 0x400;
    return p;
}

// ---- rows ----

int CFlexListData::GetRowRecord(int row) const
{
    // Gives the record behind a view row, or -1 for a group row, a row outside the view and a
    // number past the set's end. The methods that touch a record by its row go through this test.
    CMemRecord* set = GetMemRecord();
    int n = GetMapRecno(row);
    if (!set || n < 0 || (n & GRID_GROUPROW) || n >= set->GetCount())
        return -1;
    return n;
}

// On a group row or an invalid row the cursor stays where it was and FALSE is returned.
BOOL CFlexListData::MoveCursorToRow(int row)
{
    int recno = GetRowRecord(row);
    if (recno < 0)
        return FALSE;
    GetMemRecord()->Go(recno);
    return TRUE;
}

void CFlexListData::Refresh()
{
    if (GetMemRecord())
        UpdateSort();
}

void CFlexListData::UpdateSort()
{
    if (!GetMemRecord())
        return;
    // After the set moved under a filter the filter runs again, so the view
    // never keeps the number a record had before the sort.
    m_grid.FreshRecordDataOrder(0, 0);
    m_grid.RefreshView(0);
}

// ---- texts and colours ----

const char* CFlexListData::GetRecordText(int field, int row)
{
    // The result lives in m_cellText and is overwritten by the next call, so a caller that keeps
    // it must copy it. Clearing it first makes the early returns give an empty text.
    m_cellText[0] = 0;
    CMemRecord* mem = GetMemRecord();
    if (!mem)
        return m_cellText;
    int number;
    // The row may belong to another set than the bound one, as a group row does, so the number is
    // only valid together with the set returned here.
    CMemRecord* set = m_grid.GetMapRecord(row, number);
    if (!set || number < 0 || number >= set->GetCount())
        return m_cellText;
    if (field == FLEXLIST_SEQFIELD)
    {
        // This is the record's number in its own set counted from 1, not the row: record 6 shows 7
        // wherever it stands in the view.
        snprintf(m_cellText, sizeof m_cellText, "%d", number + 1);
        return m_cellText;
    }
    // The functor is asked only about records of the bound set. A null answer falls through to the
    // field's stored text.
    if (set == mem && m_text)
    {
        const char* t = m_text(GetFunctorRecord(), number, field, m_textUser);
        if (t)
            return CopyBounded(m_cellText, sizeof m_cellText, t);
    }
    set->GetItemText(field, m_cellText, (int)sizeof m_cellText, number);
    return m_cellText;
}

// Writes to the record behind the row; group rows, the sequence column and null texts are ignored.
// Sorting and measured widths are left as they are.
void CFlexListData::SetRecordText(int field, const char* text, int row)
{
    CMemRecord* mem = GetMemRecord();
    int recno = GetRowRecord(row);
    if (!text || !mem || field < 0 || field == FLEXLIST_SEQFIELD || recno < 0)
        return;
    mem->Set(field, text, recno);
}

void CFlexListData::SetRecordTextFunctor(FLEXTEXTFUNCTOR functor, long user)
{
    // The user value is stored beside its functor and handed back at each call.
    m_text = functor;
    m_textUser = user;
}

void CFlexListData::SetFieldTextColor(FLEXCOLORFUNCTOR functor, long user)
{
    m_textColor = functor;
    m_textColorUser = user;
}

void CFlexListData::SetFieldBkColor(FLEXCOLORFUNCTOR functor, long user)
{
    m_bkColor = functor;
    m_bkColorUser = user;
}

void CFlexListData::SetToolTipFunctor(FLEXTOOLTIPFUNCTOR functor, long user)
{
    m_toolTip = functor;
    m_toolTipUser = user;
}

// 0xFFFFFFFF means "no colour of its own", and the painting then falls back to its other colours.
DWORD CFlexListData::CellColor(FLEXCOLORFUNCTOR functor, long user, int row, int field)
{
    int recno = GetRowRecord(row);
    if (recno < 0 || !functor)
        return 0xFFFFFFFFu;
    return functor(GetFunctorRecord(), recno, field, user);
}

DWORD CFlexListData::GetCellTextColor(int row, int field)
{
    return CellColor(m_textColor, m_textColorUser, row, field);
}

DWORD CFlexListData::GetCellBkColor(int row, int field)
{
    return CellColor(m_bkColor, m_bkColorUser, row, field);
}

COLORREF CFlexListData::GetRowTextColor(int row, COLORREF listText) const
{
    int recno = GetRowRecord(row);
    // The style bit is set only when BindSet found a colour field, so testing it also guards the
    // field index used below.
    if (recno < 0 || !(m_dwStyle & FLEXLIST_COLORS))
        return listText;
    return GridRowTextColor(GetMemRecord()->GetLong(GetColorField(), recno), listText);
}

int CFlexListData::GetRowImage(int row) const
{
    int recno = GetRowRecord(row);
    if (recno < 0 || !(m_dwStyle & FLEXLIST_IMAGES))
        return -1;
    return (int)GetMemRecord()->GetLong(GetImageField(), recno);
}

const char* CFlexListData::GetToolTipText(int row, int column)
{
    int recno = GetRowRecord(row);
    if (!m_toolTip || recno < 0)
        return nullptr;
    // The tip has its own buffer, so texts read for painting do not overwrite it. Null means that
    // there is no tip.
    const char* t = m_toolTip(GetFunctorRecord(), recno, column, m_toolTipUser);
    if (!t)
        return nullptr;
    return CopyBounded(m_toolTipText, sizeof m_toolTipText, t);
}

// ---- sorting ----

void CFlexListData::SortColumn(int column, int mode)
{
    // The present sort is read before it is cleared, because the toggle below compares with it. A
    // column without a field returns with the sort cleared.
    int oldField = GetSortField(), oldDesc = IsSortDescending();
    m_grid.SetSort(-1, 0);
    int field = GetFieldIndex(column);
    if (!GetMemRecord() || field < 0)
        return;
    int desc;
    // Mode 1 sorts ascending and 2 descending. Any other mode toggles: the first call on a column
    // sorts descending, the second ascending, the third descending again.
    if (mode == 1)
        desc = 0;
    else if (mode == 2)
        desc = 1;
    else
        desc = (field == oldField && oldDesc) ? 0 : 1;
    m_grid.SetSort(field, desc);
    UpdateSort();
}

// ---- filter and grouping ----

void CFlexListData::SetFilterFunctor(FLEXFILTERFUNCTOR functor, long user)
{
    m_grid.SetFilterFunctor(functor, user);
    // Group members follow the filter at once.
    m_grid.UpdateMapData();
}

// Groups the view by the listed fields. A null or empty list, or a set without a group field,
// removes the grouping.
void CFlexListData::SetMapDetail(const char* identities)
{
    CMemRecord* mem = GetMemRecord();
    std::vector<int> columns;
    if (mem && identities && *identities && GetGroupField() >= 0)
        ForEachItem(identities,
                    [&](const char* p, size_t len)
                    {
                        int field = len ? FieldOfIdentity(ItemNumber(p, len)) : -1;
                        // An unknown or empty item ends the list but keeps what came before it:
                        // "3,,5" groups by identity 3 alone.
                        if (field < 0 || columns.size() >= (size_t)FLEXLIST_MAXSHOWN)
                            return false;
                        columns.push_back(field);
                        return true;
                    });
    // Cleared first, so the bit is set again only when the grouping below is really made.
    m_dwStyle &= ~(DWORD)FLEXLIST_GROUPBOXES;
    if (columns.empty())
        m_grid.SetMapRecord(nullptr, 0);
    else
    {
        m_grid.SetGroupColumns(columns.data(), columns.size(), TRUE, GRIDS_COLLAPSED, FALSE);
        m_dwStyle |= FLEXLIST_GROUPBOXES;
    }
    // Needed on both paths, as the rows of the view change when groups come or go.
    m_grid.UpdateViewMap(0);
}

void CFlexListData::UpdateMapData()
{
    // The group data is renewed first, and the view map is then rebuilt after it.
    m_grid.UpdateMapData();
    m_grid.UpdateViewMap(0);
}

BOOL CFlexListData::ToggleGroup(int row)
{
    // When the grid data does not toggle the row, the view map is left alone and the caller learns
    // that nothing changed.
    if (!m_grid.ToggleGroup(row))
        return FALSE;
    m_grid.UpdateViewMap(0);
    return TRUE;
}

// ---- check boxes ----

void CFlexListData::SetCheckImage(int row, int value)
{
    // Only the lowest bit is stored, so 2 unchecks and 3 checks.
    m_grid.SetCheckState(value & 1, row);
}

// A click on a row inside the selection sets all selected rows to one value, taken from the
// clicked row; a click elsewhere changes only its own row.
void CFlexListData::CheckClick(int row, const std::vector<int>& selected)
{
    int value = GetCheckImage(row);
    if (std::find(selected.begin(), selected.end(), row) != selected.end())
    {
        // The target is fixed before the loop, since the clicked row is itself among those
        // changed. A value of 2 becomes 1 here, but 0 in the branch for a single row.
        int to = value == 1 ? 0 : 1;
        for (int r : selected)
            SetCheckImage(r, to);
    }
    else
        SetCheckImage(row, value == 0 ? 1 : 0);
}

void CFlexListData::CheckSpace(int row)
{
    SetCheckImage(row, GetCheckImage(row) == 1 ? 0 : 1);
}

// Takes x from the left edge of the first data column. The boxes must be tested in the order
// DrawRowCell paints them: the group cell, if there is one, then the check cell.
int CFlexListData::HitBoxCell(int x) const
{
    if (x < 0 || !GetMemRecord())
        return FLEXHIT_NONE;
    int left = 0;
    if (m_grid.GetGroupSet())
    {
        if (x < FLEXLIST_BOXCELL)
            return FLEXHIT_GROUP;
        left = FLEXLIST_BOXCELL;
    }
    if ((m_dwStyle & FLEXLIST_CHECKBOXES) && x < left + FLEXLIST_BOXCELL)
        return FLEXHIT_CHECK;
    return FLEXHIT_NONE;
}

// Sums up the checks for one common box: 0 for none, 1 for all, 2 for some. Of three records
// passing the filter, one checked gives 2.
int CFlexListData::GetCtrlCheckImage() const
{
    CMemRecord* mem = GetMemRecord();
    if (!mem || GetCheckField() < 0)
        return 0;
    int total = 0, checked = 0, count = mem->GetCount();
    // GetFilterIndex is negative for a record the filter leaves out; such records do not count.
    for (int r = 0; r < count; ++r)
        if (GetFilterIndex(r) >= 0)
        {
            ++total;
            if (mem->GetLong(GetCheckField(), r) & 1)
                ++checked;
        }
    // Testing for zero first makes an empty view answer 0, although checked equals total there.
    return checked == 0 ? 0 : (checked == total ? 1 : 2);
}

int CFlexListData::GetCheckCount() const
{
    CMemRecord* mem = GetMemRecord();
    if (!mem || GetCheckField() < 0)
        return 0;
    int checked = 0, count = mem->GetCount();
    for (int r = 0; r < count; ++r)
        if (GetFilterIndex(r) >= 0 && (mem->GetLong(GetCheckField(), r) & 1))
            ++checked;
    return checked;
}

// Writes the value to each record that passes the filter and returns how many were written,
// including those that already had it.
int CFlexListData::SetCheckAll(int value)
{
    CMemRecord* mem = GetMemRecord();
    if (!mem || GetCheckField() < 0)
        return 0;
    int n = 0, count = mem->GetCount();
    for (int r = 0; r < count; ++r)
        if (GetFilterIndex(r) >= 0)
        {
            mem->Set(GetCheckField(), (LONG)value, r);
            ++n;
        }
    // The group images are updated after all records are written, so each is renewed once from the
    // final checks.
    if (CMemRecord* groups = m_grid.GetGroupSet())
        for (int g = 0; g < groups->GetCount(); ++g)
            m_grid.UpdateMapImage(g);
    return n;
}

// ---- widths ----

int CFlexListData::GetStringViewWidth(const char* text) const
{
    if (!text || !*text)
        return 0;
    // The fixed width counts bytes: "abcd" at 8 pixels gives 32. It also serves while no measuring
    // function is set.
    if ((m_dwStyle & FLEXLIST_FIXEDPITCH) || !m_measure)
        return (int)strlen(text) * m_nCharWidth;
    return m_measure(text);
}

// Measures the texts of one shown field and tells whether its stored width changed. A row outside
// the view, such as -1, measures all rows.
BOOL CFlexListData::UpdateFieldDataWidth(int position, int row)
{
    if (position < 0 || position >= m_nShown || !GetMemRecord())
        return FALSE;
    int field = m_shown[position];
    int old = m_dataWidth[position];
    int rows = GetViewCount();
    int w = 0;
    // The full pass starts from 0 and can shrink the width. A single row can only widen it: with
    // 80 stored, a text of 60 leaves 80, as another row may still need it.
    if (row < 0 || row >= rows)
        for (int r = 0; r < rows; ++r)
            w = std::max(w, GetStringViewWidth(GetRecordText(field, r)));
    else
        w = std::max(std::max(old, 0), GetStringViewWidth(GetRecordText(field, row)));
    m_dataWidth[position] = w;
    return w != old;
}

BOOL CFlexListData::UpdateDataWidths()
{
    BOOL changed = FALSE;
    // The loop goes on after a change, so the remaining positions are measured as well.
    for (int i = 0; i < m_nShown; ++i)
        if (UpdateFieldDataWidth(i, -1))
            changed = TRUE;
    return changed;
}

int CFlexListData::GetCellMargin() const
{
    // DrawRowCell takes this margin off both sides of the text, and GetFieldMinWidth hands it to
    // the width calculation, so the two stay in step.
    return ((m_dwStyle & FLEXLIST_STANDARDLOOK) || !m_bHeader) ? 6 : 2;
}

// Combines the title, the widest measured text, the box cells and the image into the narrowest
// width. The data width is the stored one, so it is only as fresh as the last
// UpdateFieldDataWidth.
int CFlexListData::GetFieldMinWidth(int field, int column) const
{
    CMemRecord* mem = GetMemRecord();
    if (!mem)
        return 0;
    bool first = column == GetFirstDataColumn();
    bool seq = field == FLEXLIST_SEQFIELD;
    int title = 0;
    if (m_bHeader)
    {
        char name[32] = "";
        if (seq)
            strcpy(name, "序号");
        else
            mem->GetFieldInfo(field, name, nullptr, nullptr, nullptr, nullptr);
        title = GetStringViewWidth(name);
    }
    int data;
    if (seq)
    {
        char count[16];
        // The sequence column is sized by the number of view rows: 1200 rows measure "1200".
        snprintf(count, sizeof count, "%d", GetViewCount());
        data = GetStringViewWidth(count);
    }
    else
        data = std::max(0, GetDataWidth(GetFieldOrderIndex(field)));
    int boxes = (m_grid.GetGroupSet() ? FLEXLIST_BOXCELL : 0) +
                ((m_dwStyle & FLEXLIST_CHECKBOXES) ? FLEXLIST_BOXCELL : 0);
    int w = GridMinWidth(title, data, first ? 0 : 1, boxes, !m_bHeader,
                         (m_dwStyle & FLEXLIST_STANDARDLOOK) != 0, GetCellMargin());
    // The image's room comes on top: in the first data column, and in the others only with
    // m_bSubItemImages. The sequence column has none.
    if (!seq && m_nImageWidth > 0 && (first || m_bSubItemImages))
        w += m_nImageWidth;
    return w;
}

// ---- layout ----

BOOL CFlexListData::ParseColumnOrder(const char* layout, std::vector<tagGRIDCOLUMN>& given)
{
    // Replaces the shown fields by those of a layout text. When the text cannot be parsed, the
    // shown fields stay and given is left empty.
    given.clear();
    if (!GetMemRecord())
        return FALSE;
    std::vector<tagGRIDCOLUMN> columns;
    UINT flags = GRIDORDER_STOPATEMPTY | (m_pRecord ? 0u : (UINT)GRIDORDER_FIELDINDEXES);
    if (!ParseGridOrder(m_pRecord, layout, m_nDisplayable, nullptr, columns, flags))
        return FALSE;
    // Never more than the arrays hold.
    if (columns.size() > (size_t)FLEXLIST_MAXSHOWN)
        columns.resize(FLEXLIST_MAXSHOWN);
    // Widths belong to fields but are stored by position, so they are saved before m_shown is
    // overwritten. A field moving from position 0 to 2 takes its width along.
    int widths[FLEXLIST_MAXSHOWN];
    bool known[FLEXLIST_MAXSHOWN];
    for (size_t i = 0; i < columns.size(); ++i)
    {
        int pos = GetFieldOrderIndex(columns[i].nField);
        known[i] = pos >= 0;
        widths[i] = known[i] ? m_dataWidth[pos] : 0;
    }
    m_nShown = (int)columns.size();
    for (int i = 0; i < m_nShown; ++i)
    {
        m_shown[i] = columns[i].nField;
        m_dataWidth[i] = widths[i];
    }
    // A field the layout shows anew has its data measured, so its minimum
    // width (and the fitted layout) holds its texts from the start.
    for (int i = 0; i < m_nShown; ++i)
        if (!known[i])
            UpdateFieldDataWidth(i, -1);
    given = columns;
    return TRUE;
}

// Applies a layout and returns the columns with the widths to use. When rebinding, texts are
// measured again and minimum widths enforced; otherwise a given or current width is kept.
std::vector<tagGRIDCOLUMN>
CFlexListData::SetColumnOrder(const char* layout, BOOL rebinding,
                              const std::function<int(int field)>& currentWidth, int clientWidth)
{
    std::vector<tagGRIDCOLUMN> result;
    if (!GetMemRecord())
        return result;
    std::vector<tagGRIDCOLUMN> given;
    // Either way given ends up with one entry for each shown field in the same order, which the
    // loop below needs when it reads given[i].
    if (!ParseColumnOrder(layout, given))
    {
        // The shown fields stay, with no width given.
        for (int i = 0; i < m_nShown; ++i)
            given.push_back({m_shown[i], 0});
    }
    // Fitted columns get their widths from the client width alone, so those in the layout are
    // ignored.
    if (m_dwStyle & FLEXLIST_FITCOLUMNS)
        return AdjustViewToFitClient(clientWidth);
    int k = GetFirstDataColumn();
    if (k)
        result.push_back({FLEXLIST_SEQFIELD, GetFieldMinWidth(FLEXLIST_SEQFIELD, 0)});
    for (int i = 0; i < m_nShown; ++i)
    {
        int field = m_shown[i];
        // A width outside 1..32767 (a negative one included) counts as none.
        int w = given[i].nWidth;
        if (w < 0 || w > 0x7FFF)
            w = 0;
        // A layout without a width keeps the width on screen, but not when rebinding, where that
        // width belonged to the earlier columns.
        if (!rebinding && w == 0 && currentWidth)
            w = currentWidth(field);
        // Checked again because currentWidth may itself answer with a width out of range.
        bool none = w <= 0 || w > 0x7FFF;
        // With a layout width of 40 and a minimum of 55, rebinding gives 55, while otherwise 40
        // stays.
        if (rebinding || none)
        {
            UpdateFieldDataWidth(i, -1);
            int min = GetFieldMinWidth(field, i + k);
            if (none || w < min)
                w = min;
        }
        result.push_back({field, w});
    }
    return result;
}

// Works from the stored data widths and changes nothing itself. Unbound or without shown fields
// the result is empty.
std::vector<tagGRIDCOLUMN> CFlexListData::AdjustViewToFitClient(int clientWidth) const
{
    std::vector<tagGRIDCOLUMN> candidates;
    if (!GetMemRecord() || m_nShown < 1)
        return candidates;
    // The sequence column, then the shown fields in order: the fixed columns
    // lead them, so the first columns are the last to go.
    int k = GetFirstDataColumn();
    if (k)
        candidates.push_back({FLEXLIST_SEQFIELD, GetFieldMinWidth(FLEXLIST_SEQFIELD, 0)});
    for (int i = 0; i < m_nShown; ++i)
        candidates.push_back({m_shown[i], GetFieldMinWidth(m_shown[i], i + k)});
    return GridFitColumns(candidates, {}, clientWidth, k);
}

// Builds the layout text that a column move would give, leaving the shown fields alone. An
// impossible move, or moving the sequence column, gives an empty text.
CString CFlexListData::MoveFieldLayout(int from, int to, const std::vector<int>& widths) const
{
    // Limited by both counts, so a short widths vector is never read past its end.
    int count = std::min((int)widths.size(), GetColumnCount());
    if (!GetMemRecord() || from < 0 || from >= count || to < 0 || to >= count || from == to ||
        GetFieldIndex(from) == FLEXLIST_SEQFIELD)
        return CString();
    std::vector<tagGRIDCOLUMN> columns;
    for (int c = 0; c < count; ++c)
        columns.push_back({GetFieldIndex(c), widths[c]});
    tagGRIDCOLUMN moved = columns[from];
    // After the erase, "to" is the final position: moving A from 0 to 2 in A B C D leaves B C D
    // and then gives B C A D.
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + to, moved);
    // The sequence column is dropped only after the move, because from and to count it as a
    // column. A layout text does not name it.
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [](const tagGRIDCOLUMN& c)
                                 { return c.nField == FLEXLIST_SEQFIELD; }),
                  columns.end());
    return FormatGridOrder(m_pRecord, columns, m_pRecord ? 0u : (UINT)GRIDORDER_FIELDINDEXES);
}

CString CFlexListData::GetOrderWidths(const std::function<int(int field)>& currentWidth) const
{
    if (!GetMemRecord())
        return CString();
    std::vector<tagGRIDCOLUMN> columns;
    // Without a callback the widths are written as 0, which SetColumnOrder reads as "no width
    // given".
    for (int i = 0; i < m_nShown; ++i)
        columns.push_back({m_shown[i], currentWidth ? currentWidth(m_shown[i]) : 0});
    UINT flags = GRIDORDER_NOTRAILING | (m_pRecord ? 0u : (UINT)GRIDORDER_FIELDINDEXES);
    return FormatGridOrder(m_pRecord, columns, flags);
}

// Lists the displayable fields, shown or not, as identity and name, for example "1:Code,2:Price".
CString CFlexListData::GetRecordRelationship() const
{
    CString text;
    CMemRecord* mem = GetMemRecord();
    if (!mem)
        return text;
    char item[64];
    for (int i = 0; i < m_nDisplayable; ++i)
    {
        char name[32] = "";
        mem->GetFieldInfo(i, name, nullptr, nullptr, nullptr, nullptr);
        snprintf(item, sizeof item, i ? ",%u:%s" : "%u:%s", IdentityOfField(i), name);
        text += item;
    }
    return text;
}

// Lists only the identities of the shown fields in their present order, such as "5,2,7".
CString CFlexListData::GetHeaderOrder() const
{
    CString text;
    if (!GetMemRecord())
        return text;
    char item[16];
    for (int i = 0; i < m_nShown; ++i)
    {
        snprintf(item, sizeof item, i ? ",%u" : "%u", IdentityOfField(m_shown[i]));
        text += item;
    }
    return text;
}

// Adds the current widths to a list of identities: "5,99,2" with widths 80 and 60 gives
// "5:80,2:60" when 99 is unknown. Unlike in SetMapDetail, an unknown item is skipped and the rest
// still read.
CString
CFlexListData::UpdateHeaderOrderWidths(const char* order,
                                       const std::function<int(int field)>& currentWidth) const
{
    CString text;
    if (!GetMemRecord())
        return text;
    char item[40];
    ForEachItem(order,
                [&](const char* p, size_t len)
                {
                    int field = len ? FieldOfIdentity(ItemNumber(p, len)) : -1;
                    if (field >= 0)
                    {
                        // The comma depends on the text so far, not on the item's place, so a
                        // skipped first item leaves no leading comma.
                        snprintf(item, sizeof item, text.IsEmpty() ? "%u:%d" : ",%u:%d",
                                 IdentityOfField(field), currentWidth ? currentWidth(field) : 0);
                        text += item;
                    }
                    return true;
                });
    return text;
}

// ---- persisted attributes and font ----

void ApplyFlexListAttribute(const char* text, DWORD& style, tagGRIDLOOK& look)
{
    // The grid's parser works on a copy in which the two "on" bits are translated to its own
    // flags, 0x0002 for grid lines and 0x0004 for the indicator.
    tagGRIDLOOK l = look;
    l.dwStyle = ((style & FLEXLIST_GRIDLINESON) ? 0x0002u : 0u) |
                ((style & FLEXLIST_INDICATORON) ? 0x0004u : 0u);
    ApplyGridAttribute(text, l, 0);
    look = l;
    style &= ~(DWORD)(FLEXLIST_GRIDLINESON | FLEXLIST_INDICATORON);
    // A saved "on" counts only when the list allows the feature; without FLEXLIST_GRIDLINES the
    // lines stay off whatever the text says.
    if ((l.dwStyle & 0x0002) && (style & FLEXLIST_GRIDLINES))
        style |= FLEXLIST_GRIDLINESON;
    if ((l.dwStyle & 0x0004) && (style & FLEXLIST_INDICATOR))
        style |= FLEXLIST_INDICATORON;
}

CString FormatFlexListAttribute(DWORD style, const tagGRIDLOOK& look)
{
    char text[256];
    int n = snprintf(text, sizeof text, "indicator=%d|gridline=%d|gridcolor=%d|rowspace=%d|",
                     (style & FLEXLIST_INDICATORON) ? 1 : 0, (style & FLEXLIST_GRIDLINESON) ? 1 : 0,
                     (int)look.crGrid, look.nRowSpace);
    // snprintf returns the length it wanted to write, so n at or above the buffer's size means a
    // cut text. The test keeps text + n inside the buffer.
    if (look.crBk >= 0 && n > 0 && n < (int)sizeof text)
        n += snprintf(text + n, sizeof text - n, "bkcolor=%d|", (int)look.crBk);
    if (look.crText >= 0 && n > 0 && n < (int)sizeof text)
        snprintf(text + n, sizeof text - n, "textcolor=%d|", (int)look.crText);
    return CString(text);
}

BOOL ReadFlexListFont(const char* profile, LOGFONT* font)
{
    return ReadGridFont(profile, font, FALSE);
}

CString ReadFlexListOrder(const char* profile)
{
    if (!profile || !*profile)
        return CString();
    return ReadPrivateConfigure("LISTORDER", profile);
}

BOOL WriteFlexListOrder(const char* profile, const char* layout)
{
    // An empty layout is written like any other; only a null one is refused.
    if (!profile || !*profile || !layout)
        return FALSE;
    return WritePrivateConfigure("LISTORDER", profile, layout);
}

BOOL ReadFlexListAttribute(const char* profile, DWORD& style, tagGRIDLOOK& look)
{
    if (!profile || !*profile)
        return FALSE;
    CString text = ReadPrivateConfigure("LISTCTRL", profile);
    ApplyFlexListAttribute(text, style, look);
    // TRUE tells that a profile was named, not that anything was stored under it.
    return TRUE;
}

BOOL WriteFlexListAttribute(const char* profile, DWORD style, const tagGRIDLOOK& look)
{
    if (!profile || !*profile)
        return FALSE;
    return WritePrivateConfigure("LISTCTRL", profile, FormatFlexListAttribute(style, look));
}

// Builds the context menu from the list's state alone, in display order. An item with id 0 is a
// separator, and an unbound list has no menu.
std::vector<tagFLEXMENUITEM> FlexListMenuItems(const tagFLEXMENUSTATE& s)
{
    std::vector<tagFLEXMENUITEM> items;
    if (!s.bBound || (s.dwStyle & FLEXLIST_NOMENUITEMS))
        return items;
    size_t mark = 0;
    auto add = [&](bool shown, UINT id, const char* text, BOOL checked = FALSE)
    {
        if (shown)
            items.push_back({id, text, checked});
    };
    // A group ends with a separator only when it added an item.
    auto endGroup = [&]
    {
        // mark is the size after the last group. Without rows, for example, the sort items are not
        // added, the size equals mark and no second separator follows.
        if (items.size() > mark)
            items.push_back({0, "", FALSE});
        mark = items.size();
    };
    add(s.bProfile && s.bHeader, 12, "设置显示栏目和顺序");
    endGroup();
    add(s.bProfile && !(s.dwStyle & FLEXLIST_NOFONT), 13, "设置显示字体");
    add(s.bProfile, 18, "设置行间距");
    add(s.bProfile, 14, "设置背景颜色");
    add(s.bProfile && (s.dwStyle & FLEXLIST_GRIDLINES), 3, "设置网格线颜色");
    endGroup();
    add(s.bRows && !s.bNoSort, 1, "升序排序");
    add(s.bRows && !s.bNoSort, 2, "降序排序");
    endGroup();
    add(s.bRows && !(s.dwStyle & FLEXLIST_FITCOLUMNS) && s.bHeader, 19, "调整全部列宽");
    endGroup();
    add(s.dwStyle & FLEXLIST_INDICATOR, 10, "显示记录指示器",
        (s.dwStyle & FLEXLIST_INDICATORON) != 0);
    add(s.dwStyle & FLEXLIST_GRIDLINES, 8, "显示网格", (s.dwStyle & FLEXLIST_GRIDLINESON) != 0);
    endGroup();
    // Added after the last endGroup, so the menu ends with an item and not with a separator.
    add(true, 100, "保存到DBF文件");
    return items;
}

// Copies the view as it stands, with its filter, order and group rows, into columns and texts.
// Both outputs are cleared first, so an unbound list gives an empty snapshot.
void FlexListDbfSnapshot(CFlexListData& data, const std::vector<int>& fields,
                         std::vector<tagDBFCOLUMN>& columns,
                         std::vector<std::vector<std::string>>& rows)
{
    columns.clear();
    rows.clear();
    CMemRecord* mem = data.GetMemRecord();
    if (!mem)
        return;
    for (int field : fields)
    {
        tagDBFCOLUMN col{"", 'C', 0, 0};
        if (field == FLEXLIST_SEQFIELD)
            col = {"序号", 'N', 10, 0};
        else
        {
            char name[32] = "";
            BYTE type = 0;
            mem->GetFieldInfo(field, name, &type, &col.width, nullptr, &col.decimals);
            col.name = name;
            // Types 'I' and 'R' become numeric DBF columns; the others are stored as character
            // columns.
            col.type = (type == 'I' || type == 'R') ? 'N' : 'C';
        }
        columns.push_back(col);
    }
    int count = data.GetViewCount();
    rows.resize((size_t)count);
    // GetRecordText reuses one buffer, so each text is copied into a string before the next call.
    // The inner loop follows fields, which keeps each row parallel to columns.
    for (int r = 0; r < count; ++r)
        for (int field : fields)
            rows[(size_t)r].emplace_back(data.GetRecordText(field, r));
}

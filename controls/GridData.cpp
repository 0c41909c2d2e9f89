// Binding, the view map, filtering, grouping and check states of a grid.
#include "controls/GridData.h"

#include <cstring>

// Reserved fields count only after the first field, unless bound with
// reservedAnywhere.
int CGridData::Reserved(CMemRecord* set, const char* name) const
{
    int i = set ? set->FindIndex(name) : -1;
    // FindIndex gives 0 for the first field, so a plain data column that happens to bear a
    // reserved name there is not taken for one. -1 means the field is absent or not accepted.
    return (i > 0 || (i == 0 && m_bReservedAnywhere)) ? i : -1;
}

// The value wraps at 16, and remainders of 0 or below fall back to the list's own text colour. For
// example 17 gives entry 1, while 16 and -3 both give listText, because % keeps the sign of a
// negative value.
COLORREF GridRowTextColor(LONG value, COLORREF listText)
{
    static const COLORREF table[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                       0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                       0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    LONG index = value % 16;
    if (index < 1 || index > 15)
        return listText;
    return table[index];
}

CGridData::CGridData() = default;

CGridData::~CGridData()
{
    // Only the group set is owned here; the bound record and its memory record are left alone.
    delete m_pGroup;
}

// A filter count of -1 means that no filter is set, whereas 0 means a filter that no record
// passes. GetFilterIndex and UpdateViewMap depend on that difference.
void CGridData::DropFilter()
{
    m_bFilter = false;
    m_filterPairs.clear();
    m_filterFunctor = nullptr;
    m_nFilterCount = -1;
    m_filterList.clear();
    m_filterImages.clear();
    m_filterPos.clear();
}

void CGridData::ResetView()
{
    delete m_pGroup;
    m_pGroup = nullptr;
    m_dwState &= ~GRID_GROUPED;
    DropFilter();
    m_filterUser = 0;
    m_groupTable.clear();
    m_groupImages.clear();
    m_viewMap.clear();
    m_nViewCount = -1;
}

// Drops everything derived from the previous record before taking the new one, since the filter,
// group table and view map hold record numbers that mean nothing in another set.
// m_bReservedAnywhere must be set before the reserved fields are looked up, because Reserved reads
// it.
void CGridData::Bind(CFixRecord* record, UINT sortIdentity, int descending, BOOL reservedAnywhere)
{
    ResetView();
    m_bReservedAnywhere = reservedAnywhere;
    m_pRecord = record;
    m_pMem = record ? record->GetMemRecord() : nullptr;
    m_nSortField = (record && sortIdentity) ? record->FindIndex(sortIdentity) : -1;
    m_nSortDescending = descending;
    m_dwState &= ~GRID_FIELDBITS;
    m_nColor = m_nCheck = m_nImage = m_nGroup = -1;
    if (!m_pMem)
        return;
    m_nColor = Reserved(m_pMem, "color");
    m_nCheck = Reserved(m_pMem, "checkbox");
    m_nImage = Reserved(m_pMem, "image");
    m_nGroup = Reserved(m_pMem, "group");
    if (m_nColor >= 0)
        m_dwState |= GRID_HASCOLOR;
    if (m_nCheck >= 0)
        m_dwState |= GRID_HASCHECKBOX;
    if (m_nImage >= 0)
        m_dwState |= GRID_HASIMAGE;
    if (m_nGroup >= 0)
        m_dwState |= GRID_HASGROUP;
}

// The colour field ends the displayed columns: with it at index 5, fields 0 to 4 are columns.
// Without one all fields count, up to 256.
int CGridData::GetColumnFieldCount() const
{
    if (!m_pMem)
        return 0;
    int n = m_nColor >= 0 ? m_nColor : m_pMem->GetFCount();
    return n > 256 ? 256 : n;
}

// A view count of -1 means that rows and records are the same; otherwise the view map decides,
// even when it is empty.
int CGridData::GetViewCount() const
{
    if (!m_pMem)
        return 0;
    if (m_nViewCount >= 0)
        return m_nViewCount;
    return m_pMem->GetCount();
}

// Without a view map the row comes back unchecked, so callers must test the range themselves, as
// GetCheckState does. With a map, a result can carry GRID_GROUPROW and then names a group, not a
// record.
int CGridData::GetMapRecno(int row) const
{
    if (m_nViewCount >= 0)
        return (row >= 0 && row < m_nViewCount) ? m_viewMap[row] : -1;
    return row;
}

CMemRecord* CGridData::GetMapRecord(int row, int& number) const
{
    int n = GetMapRecno(row);
    // The test for n >= 0 has to come first: -1 has all its bits set and would otherwise pass for
    // a group row.
    if (n >= 0 && (n & GRID_GROUPROW) && m_pGroup)
    {
        number = n & ~GRID_GROUPROW;
        return m_pGroup;
    }
    number = n;
    return m_pMem;
}

// ---- sorting ----

void CGridData::SetSort(int field, int descending)
{
    m_nSortField = field;
    m_nSortDescending = descending;
}

BOOL CGridData::SortRecords()
{
    if (!m_pMem || m_nSortField < 0)
        return FALSE;
    // Sort takes an ascending flag, the reverse of the descending one stored here.
    m_pMem->Sort(m_nSortField, !m_nSortDescending);
    return TRUE;
}

BOOL CGridData::FreshRecordDataOrder(int onlyModified, DWORD style)
{
    if (!m_pMem || m_nSortField < 0)
        return FALSE;
    BOOL sorted = FALSE;
    // With onlyModified set, the records are sorted only if the top bit of the sort field's extend
    // style is set; otherwise they are sorted unconditionally.
    if (!(onlyModified && !(m_pMem->GetFieldExtendStyle(m_nSortField) & 0x80000000u)))
    {
        if (m_pMem->GetCount() >= 2)
        {
            m_pMem->Sort(m_nSortField, !m_nSortDescending);
            sorted = TRUE;
        }
    }
    if (!(style & GRIDS_GROUPCAPTION) && m_pGroup)
    {
        if (m_pGroup->GetCount() >= 2)
            m_pGroup->Sort(m_nSortField, !m_nSortDescending);
        // The group table holds group numbers, which the sort of the group set has just changed,
        // so it must be rebuilt. This also makes the result TRUE when the records themselves were
        // not sorted.
        UpdateMapData();
        sorted = TRUE;
    }
    return sorted;
}

// ---- filter ----

void CGridData::SetFilter(CFixRecord::FieldValues pairs)
{
    SetFilter(pairs.begin(), pairs.size());
}

// Replaces any earlier filter. A record must match all the pairs exactly; pairs whose field is
// unknown are skipped, and a zero identity ends the list early. On an empty set the old filter is
// dropped and no new one is kept.
void CGridData::SetFilter(const CFixFieldValue* pairs, size_t n)
{
    DropFilter();
    if (!m_pRecord || !m_pMem || m_pMem->GetCount() == 0)
        return;
    for (size_t i = 0; i < n; ++i)
    {
        const CFixFieldValue& p = pairs[i];
        if (p.nIdentity == 0)
            break;
        int column = m_pRecord->FindIndex(p.nIdentity);
        if (column < 0)
            continue;
        const char* v = p.TextValue();
        // The text is copied with its terminator, so the filter can run again from RefreshView
        // after the caller's pairs are gone.
        m_filterPairs.push_back({column, std::vector<char>(v, v + strlen(v) + 1)});
    }
    m_bFilter = true;
    RunFilter();
}

void CGridData::SetFilterFunctor(GRIDFILTERFUNCTOR functor, long user)
{
    DropFilter();
    if (!functor || !m_pMem || m_pMem->GetCount() == 0)
        return;
    m_filterFunctor = functor;
    m_filterUser = user;
    m_bFilter = true;
    RunFilter();
}

// The criteria over the records as they are now. The record images of the
// passing records are kept beside their numbers: an image never moves while
// its record exists, so a changed image at a number means the set was sorted
// or changed and the numbers are stale.
void CGridData::RunFilter()
{
    m_filterList.clear();
    m_filterImages.clear();
    int count = m_pMem->GetCount();
    // Maps a record number to its place in the filtered list, -1 for those that fail. With records
    // 1 and 3 of four passing, it ends as -1, 0, -1, 1 and the list as 1, 3.
    m_filterPos.assign(count, -1);
    m_filterList.reserve(GridArrayCapacity((size_t)count));
    char buf[128];
    m_pMem->acquireLockShared();
    for (int r = 0; r < count; ++r)
    {
        bool pass = true;
        // The functor runs while the shared lock on the memory record is held.
        if (m_filterFunctor)
            pass = m_filterFunctor(m_pRecord, r, m_filterUser) != 0;
        else
            for (const FilterPair& p : m_filterPairs)
            {
                // A field that yields no text fails the criterion, even against an empty one.
                const char* t = m_pMem->GetDirectText(p.column, buf, r);
                if (!t || strcmp(t, p.value.data()) != 0)
                {
                    pass = false;
                    break;
                }
            }
        if (pass)
        {
            m_filterPos[r] = (int)m_filterList.size();
            m_filterList.push_back(r);
            m_filterImages.push_back(m_pMem->GetData(r));
        }
    }
    m_pMem->releaseLockShared();
    m_nFilterCount = (int)m_filterList.size();
}

// Compares the record count and the images of the passing records. An edited value does not show
// up here, so it does not make the filter run again.
BOOL CGridData::FilterIsCurrent() const
{
    if ((int)m_filterPos.size() != m_pMem->GetCount())
        return FALSE;
    for (size_t i = 0; i < m_filterList.size(); ++i)
        if (m_pMem->GetData(m_filterList[i]) != m_filterImages[i])
            return FALSE;
    return TRUE;
}

int CGridData::GetFilterIndex(int recno) const
{
    // With no filter the record number is its own index, which makes Passes accept every
    // non-negative number.
    if (m_nFilterCount < 0)
        return recno;
    if (recno < 0 || recno >= (int)m_filterPos.size())
        return -1;
    return m_filterPos[recno];
}

BOOL CGridData::Passes(int recno) const
{
    return GetFilterIndex(recno) >= 0;
}

// ---- grouping ----

void CGridData::MakeGroupSet(CMemRecord* old, DWORD style)
{
    int groupCol = Reserved(m_pGroup, "group");
    int colorCol = Reserved(m_pGroup, "color");
    char key[256];
    for (int g = 0; g < m_pGroup->GetCount(); ++g)
    {
        if (colorCol >= 0)
            m_pGroup->Set(colorCol, (LONG)0, g);
        DWORD expanded = (style & GRIDS_COLLAPSED) ? 0u : (DWORD)GROUP_EXPANDED;
        if (old && groupCol >= 0)
        {
            // Groups are matched with the old set by key text, not by number, so a group keeps its
            // expanded state though its place changed. Keys that are new take the default from the
            // style.
            m_pGroup->GetItemText(groupCol, key, sizeof key, g);
            int og = old->Locate(Reserved(old, "group"), key);
            if (og >= 0)
                expanded = old->GetItemExtendStyle(og) & GROUP_EXPANDED;
        }
        // The full mask also wipes the member count and the no-toggle bit; UpdateMapData and
        // UpdateViewMap set them anew.
        m_pGroup->SetItemExtendStyle(0xFFFFFFFFu, expanded, g);
    }
}

void CGridData::SetGroup(std::initializer_list<UINT> identities, DWORD style)
{
    SetGroup(identities.begin(), identities.size(), style);
}

void CGridData::SetGroup(const UINT* identities, size_t n, DWORD style)
{
    std::vector<int> cols;
    if (m_pMem)
        for (size_t i = 0; i < n; ++i)
        {
            UINT id = identities[i];
            if (id == 0)
                break;
            int c = m_pMem->FindIndex(id);
            if (c >= 0)
                cols.push_back(c);
        }
    // Without a first identity no keys are written, and the grouping uses what the group field
    // already holds.
    SetGroupColumns(cols.data(), cols.size(), n && identities[0] != 0, style);
}

void CGridData::SetGroupColumns(const int* columns, size_t n, BOOL writeKeys, DWORD style,
                                BOOL keepExpanded)
{
    m_dwState &= ~GRID_GROUPED;
    // The old set is kept until the new one has read its expanded states, and is deleted only
    // after that.
    CMemRecord* old = m_pGroup;
    m_pGroup = nullptr;
    if (m_pMem && m_nGroup >= 0)
    {
        if (writeKeys)
        {
            // Texts are read bounded: a key holds at most 255 characters, so
            // a longer text could never be part of one.
            char text[256], key[256];
            int count = m_pMem->GetCount();
            for (int r = 0; r < count; ++r)
            {
                size_t len = 0;
                key[0] = 0;
                for (size_t i = 0; i < n; ++i)
                {
                    m_pMem->GetItemText(columns[i], text, (int)sizeof text, r);
                    size_t tl = strlen(text);
                    // Each text is followed by '&', so "A" and "B" make the key "A&B&". A text
                    // that no longer fits ends the key whole, never cut in the middle; records
                    // that differ only beyond that point share a key.
                    if (len + tl + 1 > 255)
                        break;
                    memcpy(key + len, text, tl);
                    key[len + tl] = '&';
                    len += tl + 1;
                    key[len] = 0;
                }
                // The key goes into the record's own group field, overwriting what was there,
                // because both GroupFrom and UpdateMapData read it from that field.
                m_pMem->Set(m_nGroup, key, r);
            }
        }
        m_dwState |= GRID_GROUPED;
        m_pGroup = new CMemRecord;
        m_pGroup->GroupFrom(m_pMem, m_nGroup);
        MakeGroupSet(keepExpanded ? old : nullptr, style);
    }
    delete old;
    UpdateMapData();
}

void CGridData::SetMapRecord(CMemRecord* groups, DWORD style)
{
    m_dwState &= ~GRID_GROUPED;
    CMemRecord* old = m_pGroup;
    m_pGroup = nullptr;
    if (m_pMem && groups && Reserved(groups, "group") >= 0)
    {
        // The grid works on its own copy, so the caller keeps ownership of groups. Copying before
        // the old set is deleted matters if the caller passes that very set.
        m_pGroup = new CMemRecord;
        *m_pGroup = *groups;
        m_dwState |= GRID_GROUPED;
        MakeGroupSet(old, style);
    }
    delete old;
    UpdateMapData();
}

// Remembers which record image stood at each number when the group table was built, for
// OrderChanged to compare later.
void CGridData::SnapshotOrder()
{
    int count = m_pMem ? m_pMem->GetCount() : 0;
    m_groupImages.resize(count);
    for (int r = 0; r < count; ++r)
        m_groupImages[r] = m_pMem->GetData(r);
}

BOOL CGridData::OrderChanged() const
{
    if ((int)m_groupImages.size() != m_pMem->GetCount())
        return TRUE;
    for (size_t r = 0; r < m_groupImages.size(); ++r)
        if (m_pMem->GetData((int)r) != m_groupImages[r])
            return TRUE;
    return FALSE;
}

// Rebuilds the table from record to group and the member counts. It needs a filter that is already
// current, since records that fail it get -1 and are not counted. The view map is left as it was,
// so UpdateViewMap has to follow before rows are read.
void CGridData::UpdateMapData()
{
    if (!(m_dwState & GRID_GROUPED) || !m_pGroup || m_pGroup->GetCount() == 0 || !m_pMem)
        return;
    int groups = m_pGroup->GetCount();
    int gcheck = Reserved(m_pGroup, "checkbox");
    for (int g = 0; g < groups; ++g)
    {
        if (gcheck >= 0)
            m_pGroup->Set(gcheck, (LONG)0, g);
        m_pGroup->SetItemExtendStyle(GROUP_MEMBERMASK, 0, g);
    }
    int groupCol = Reserved(m_pGroup, "group");
    int count = m_pMem->GetCount();
    m_groupTable.reserve(GridArrayCapacity((size_t)count));
    m_groupTable.assign(count, -1);
    std::vector<int> members(groups, 0);
    char key[256];
    for (int r = 0; r < count; ++r)
    {
        if (!Passes(r))
            continue;
        m_pMem->GetItemText(m_nGroup, key, sizeof key, r);
        int g = m_pGroup->Locate(groupCol, key);
        m_groupTable[r] = g;
        if (g >= 0)
            ++members[g];
    }
    for (int g = 0; g < groups; ++g)
        m_pGroup->SetItemExtendStyle(GROUP_MEMBERMASK, (DWORD)members[g] & GROUP_MEMBERMASK, g);
    SnapshotOrder();
    if (m_nCheck >= 0)
        for (int g = 0; g < groups; ++g)
            UpdateMapImage(g);
}

// Derives a group's check state from its members in the group table: 0 for none checked, 1 for
// all, 2 for some. One checked member out of three gives 2; a group without members gives 0.
void CGridData::UpdateMapImage(int g)
{
    if (!m_pGroup || g < 0 || g >= m_pGroup->GetCount() || m_nCheck < 0)
        return;
    int gcheck = Reserved(m_pGroup, "checkbox");
    int checked = 0, total = 0;
    for (size_t r = 0; r < m_groupTable.size(); ++r)
        if (m_groupTable[r] == g)
        {
            ++total;
            if (m_pMem->GetLong(m_nCheck, (int)r) & 1)
                ++checked;
        }
    LONG state = checked == 0 ? 0 : (checked == total ? 1 : 2);
    if (gcheck >= 0)
        m_pGroup->Set(gcheck, state, g);
}

// Flips only the expanded bit and reports whether it did. The rows appear or vanish once
// UpdateViewMap has run again.
BOOL CGridData::ToggleGroup(int row)
{
    int n = GetMapRecno(row);
    if (n < 0 || !(n & GRID_GROUPROW) || !m_pGroup)
        return FALSE;
    int g = n & ~GRID_GROUPROW;
    DWORD st = m_pGroup->GetItemExtendStyle(g);
    if (st & GROUP_NOTOGGLE)
        return FALSE;
    m_pGroup->SetItemExtendStyle(GROUP_EXPANDED, st ^ GROUP_EXPANDED, g);
    return TRUE;
}

// ---- check boxes ----

int CGridData::GetCheckState(int row) const
{
    int number;
    CMemRecord* set = GetMapRecord(row, number);
    if (!set || m_nCheck < 0 || number < 0 || number >= set->GetCount())
        return 0;
    // The group set has its own field layout, so its check box column is looked up there rather
    // than taken from m_nCheck.
    int col = set == m_pMem ? m_nCheck : Reserved(set, "checkbox");
    if (col < 0)
        return 0;
    return (int)set->GetLong(col, number);
}

void CGridData::SetCheckState(int state, int row)
{
    int number;
    CMemRecord* set = GetMapRecord(row, number);
    if (!set || m_nCheck < 0 || number < 0 || number >= set->GetCount())
        return;
    LONG bit = state & 1;
    if (set == m_pMem)
    {
        m_pMem->Set(m_nCheck, bit, number);
        // The group's state follows from its members and is worked out again after each change. A
        // filtered-out record has group -1, which UpdateMapImage ignores.
        if (m_pGroup && number < (int)m_groupTable.size())
            UpdateMapImage(m_groupTable[number]);
        return;
    }
    // Checking a group row passes the bit on to its members in the group table, whether or not the
    // group is expanded; records the filter kept out of the table are untouched. All members now
    // agree, so the group takes the same bit without a recount.
    for (size_t r = 0; r < m_groupTable.size(); ++r)
        if (m_groupTable[r] == number)
            m_pMem->Set(m_nCheck, bit, (int)r);
    int gcheck = Reserved(m_pGroup, "checkbox");
    if (gcheck >= 0)
        m_pGroup->Set(gcheck, bit, number);
}

// Counts rows of the view, not records: a group row counts too, even when only partly checked, and
// members of a collapsed group do not.
int CGridData::GetCheckCount() const
{
    int n = 0, rows = GetViewCount();
    for (int r = 0; r < rows; ++r)
        if (GetCheckState(r) != 0)
            ++n;
    return n;
}

// ---- refresh ----

void CGridData::Refresh(DWORD style)
{
    if (!m_pMem)
        return;
    // Sorting comes first, since it moves records and so makes the numbers in the filter and group
    // table stale for RefreshView to renew.
    FreshRecordDataOrder(0, style);
    RefreshView(style);
}

void CGridData::RefreshView(DWORD style)
{
    if (!m_pMem)
        return;
    // A filter never keeps numbers of records that moved or ceased to exist.
    if (m_bFilter && !FilterIsCurrent())
    {
        if (m_pMem->GetCount() == 0)
        {
            m_filterList.clear();
            m_filterImages.clear();
            m_filterPos.clear();
            m_nFilterCount = 0;
        }
        else
            RunFilter();
        // The group table must follow a new filter run, because Passes decides which records
        // belong to a group.
        UpdateMapData();
    }
    else if ((m_dwState & GRID_GROUPED) && m_pGroup && OrderChanged())
        UpdateMapData();
    UpdateViewMap(style);
}

void CGridData::UpdateViewMap(DWORD style)
{
    m_nViewCount = -1;
    if (!m_pMem)
        return;
    bool grouped = m_pGroup && (m_dwState & GRID_GROUPED);
    size_t needed = (m_nFilterCount >= 0 ? (size_t)m_pMem->GetCount() : 0) +
                    (grouped ? (size_t)m_pGroup->GetCount() : 0);
    m_viewMap.reserve(GridArrayCapacity(needed));
    if (m_nFilterCount >= 0)
    {
        m_viewMap.assign(m_filterList.begin(), m_filterList.end());
        m_nViewCount = m_nFilterCount;
    }
    if (!grouped)
        return;
    // With grouping the filtered list is not used directly; the filter already took effect through
    // the group table.
    m_viewMap.clear();
    int groups = m_pGroup->GetCount();
    // Members of each group in record order.
    std::vector<std::vector<int>> members(groups);
    for (size_t r = 0; r < m_groupTable.size(); ++r)
        if (m_groupTable[r] >= 0 && m_groupTable[r] < groups)
            members[m_groupTable[r]].push_back((int)r);
    // Each group gives a header row, followed by its members if it is expanded and may be toggled.
    // If expanded group 0 holds records 0 and 2 and group 1 holds record 1, the map without
    // GRIDS_GROUPCAPTION is header 0, 0, 2, header 1, making four rows.
    for (int g = 0; g < groups; ++g)
    {
        m_viewMap.push_back(g | GRID_GROUPROW);
        DWORD st = m_pGroup->GetItemExtendStyle(g);
        int n = (int)(st & GROUP_MEMBERMASK);
        // A single member is shown by its header row alone unless the style has
        // GRIDS_GROUPCAPTION. The expanded bit is left as it is, so the group opens again once it
        // has more members.
        bool noToggle = n == 0 || (n == 1 && !(style & GRIDS_GROUPCAPTION));
        m_pGroup->SetItemExtendStyle(GROUP_NOTOGGLE, noToggle ? (DWORD)GROUP_NOTOGGLE : 0u, g);
        if ((st & GROUP_EXPANDED) && !noToggle)
            m_viewMap.insert(m_viewMap.end(), members[g].begin(), members[g].end());
    }
    m_nViewCount = (int)m_viewMap.size();
}

// The flashing cells shared by the record lists.
#include "controls/FlashList.h"

#include "platform/core/Sync.h"

// A start of 0xFFFFFFF0 and a now of 0x10 give 32 ms. A flash exactly at its duration is not over
// yet.
bool CFlashList::Over(const tagGRIDANIMATEITEM& a, DWORD now)
{
    // Unsigned: a tick count that wrapped still measures the time passed.
    return now - a.dwStart > (DWORD)a.nDuration;
}

int CFlashList::Find(int row, int column, int mode)
{
    DWORD now = ::GetTickCount();
    int found = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        tagGRIDANIMATEITEM& a = m_items[i];
        if (a.nRow != row || (a.nColumn != -1 && a.nColumn != column))
            continue;
        // Done before the test of found, and the loop does not stop at a match, so later matching
        // entries that have run out are switched off too.
        if (a.bActive && Over(a, now))
            a.bActive = FALSE;
        if (found >= 0)
            continue;
        if ((mode & FLASHFIND_REUSE) || !(mode & FLASHFIND_ACTIVE) || a.bActive)
            found = (int)i;
    }
    // No entry covers the cell, so an idle one of another cell is handed out; this keeps the list
    // from growing with each flash.
    if (found < 0 && (mode & FLASHFIND_REUSE))
        for (size_t i = 0; i < m_items.size(); ++i)
            if (!m_items[i].bActive)
                return (int)i;
    return found;
}

// The reference points into m_items: a later Start that adds an entry, or Clear, can make it
// invalid.
tagGRIDANIMATEITEM& CFlashList::Start(int row, int column, DWORD text, DWORD bk, int milliseconds)
{
    int i = Find(row, column, FLASHFIND_ACTIVE | FLASHFIND_REUSE);
    if (i < 0)
    {
        m_items.push_back(tagGRIDANIMATEITEM{});
        i = (int)m_items.size() - 1;
    }
    tagGRIDANIMATEITEM& a = m_items[(size_t)i];
    a.bActive = TRUE;
    a.nRow = row;
    a.nColumn = column;
    a.dwStart = ::GetTickCount();
    a.crText = text;
    a.crBk = bk;
    a.nDuration = milliseconds > 0 ? milliseconds : 300;
    return a;
}

const tagGRIDANIMATEITEM* CFlashList::Active(int row, int column)
{
    int i = Find(row, column, FLASHFIND_ACTIVE);
    return i >= 0 ? &m_items[(size_t)i] : nullptr;
}

std::vector<std::pair<int, int>> CFlashList::Expire()
{
    DWORD now = ::GetTickCount();
    std::vector<std::pair<int, int>> cells;
    for (tagGRIDANIMATEITEM& a : m_items)
        if (a.bActive && Over(a, now))
        {
            // The entry stays in the list for Start to reuse; its column is -1 when the whole row
            // flashed.
            a.bActive = FALSE;
            cells.emplace_back(a.nRow, a.nColumn);
        }
    return cells;
}

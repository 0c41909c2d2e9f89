// The flashing cells of a record list (the grid and the record list share
// it): one entry per flashing cell, each with its colours, start tick and
// duration, timed on GetTickCount. Window-free: the list paints what it
// finds here and repaints what has expired.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// One cell flash.
struct tagGRIDANIMATEITEM
{
    int bActive;
    int nRow;
    int nColumn; // -1: every column of the row
    DWORD dwStart;
    DWORD crText; // -1: the cell's normal text colour
    DWORD crBk;   // -1: the cell's normal background
    int nDuration;
};

// How CFlashList::Find looks.
enum : int
{
    FLASHFIND_ACTIVE = 0x1, // only an active entry whose time has not run out
    FLASHFIND_REUSE = 0x2,  // the first match in any state, else the first inactive entry
};

class AFX_EXT_CLASS CFlashList
{
public:
    // The entry for a row and column: an entry matches when its row is row
    // and its column is -1 or column. Every active entry met whose duration
    // has passed becomes inactive on the way. With FLASHFIND_REUSE the first
    // match counts whatever its state, and without one the first inactive
    // entry; else with FLASHFIND_ACTIVE only a match still flashing; with
    // neither the first match. The entry's position or -1.
    int Find(int row, int column, int mode);
    // Starts (or restarts) the flash of a cell, in the entry Find gives with
    // both mode bits or in a new one: active, start now, duration the
    // milliseconds when above 0, else 300.
    tagGRIDANIMATEITEM& Start(int row, int column, DWORD text, DWORD bk, int milliseconds);
    // The entry still flashing for a row and column, or NULL.
    const tagGRIDANIMATEITEM* Active(int row, int column);
    // Makes every active entry whose duration has passed inactive and gives
    // back their cells (row, column) in list order, to be painted again.
    std::vector<std::pair<int, int>> Expire();

    int GetCount() const { return (int)m_items.size(); }
    const tagGRIDANIMATEITEM& operator[](int i) const { return m_items[(size_t)i]; }
    void Clear() { m_items.clear(); }

private:
    static bool Over(const tagGRIDANIMATEITEM& a, DWORD now);
    std::vector<tagGRIDANIMATEITEM> m_items;
};

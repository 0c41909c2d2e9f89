// CMemRecord: the typed in-memory table in which every table of the system
// lives (server answers, dictionaries, grid lists): fields of type C (text
// of a fixed width), I (32-bit integer) or R (double with 0-16 decimals) and
// fixed-size records in display order, guarded by the set's own re-entrant
// reader/writer lock. Ordering, search and grouping: MemRecordOrder.cpp.
#pragma once

#include <atomic>
#include <deque>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "records/RWLockInheritable.h"

// One field descriptor, in column order.
struct tagFIELDINFO
{
    char szName[32];     // NUL-terminated, at most 31 characters
    char cType;          // 'C', 'I' or 'R'
    BYTE nDecimals;      // R: digits after the point (0-16); 0 for C and I
    SHORT nWidth;        // C: characters; I: 4; R: 8
    SHORT nOffset;       // byte offset of the value in the record image
    SHORT nViewWidth;    // display width kept for the views
    DWORD dwIdentity;    // protocol tag; 0 = none
    DWORD dwExtendStyle; // bit 31: modified (set by every Set of the field)
};
static_assert(sizeof(tagFIELDINFO) == 48, "field descriptor layout");

// Bit 31 of the field and item extend style words: changed by a Set.
#define MEMRECORD_MODIFIED 0x80000000u

// Conventions of every operation: a record position is valid when
// 0 <= position < GetCount(); a negative position stands for the cursor
// (except in Swap); an invalid position or column makes the operation do
// nothing and return its empty result (0, 0.0, NULL, "" or -1). Nothing
// throws. Reading operations hold the set's lock shared, changing ones
// exclusive; the cursor operations and the counts take no lock. Callers give
// buffers of at least 128 characters for the text forms of I and R values.
class AFX_EXT_CLASS CMemRecord
{
public:
    CMemRecord();
    // Deep copy, as operator=.
    CMemRecord(const CMemRecord& source);
    virtual ~CMemRecord();

    // --- layout ---
    // Replaces the layout with the fields of spec ("NAME[C8],QTY[N10],
    // PRICE[R12.3],MEMO"): all fields and records are dropped first. A NULL
    // spec leaves an empty set. A field that would take the record to 32768
    // bytes or more is left out.
    void Create(const char* spec);
    // Empty, then the layout of source (identities, view widths and extend
    // styles included), no records. Nothing when source is this set or NULL.
    void CreateFrom(CMemRecord* source);
    // Writes the layout as a spec Create reads back ("" without fields).
    // The caller's buffer must hold it.
    void GetDetail(char* out);
    // Drops fields, records and storage; clears the remembered sort.
    void Empty();
    // Makes room for n records in one block; TRUE when n free slots are now
    // queued (FALSE without fields or when memory is short).
    BOOL InitStorage(int n);
    // Deep copy of layout, sort state, cursor and records. A source without
    // fields (or this set itself) leaves this set unchanged.
    CMemRecord& operator=(const CMemRecord& source);

    // --- records and cursor ---
    // Adds a record at the end: zero-filled, then record-size bytes of image
    // when image is not NULL, with the byte after each C field's width set
    // to 0 (its terminator, so a text never runs into the next field). The
    // cursor moves to it when moveCursor is true or the cursor was negative.
    // Returns the cursor. Nothing is added when the set has no fields or no
    // slot can be made.
    int Append(const char* image = NULL, bool moveCursor = true);
    // Appends a copy of every source record, moving the cursor each time.
    // Refused (nothing happens) when the source's record size differs. The
    // set itself as source appends a copy of the records it had.
    void Append(CMemRecord* source);
    // Places a new record (image copied as Append copies it) before
    // position, which must be a record; the cursor keeps its number.
    void Insert(const char* image, int position = -1);
    // Removes the record; a cursor now past the end moves back by one.
    void Delete(int position = -1);
    // Removes every record; layout, sort state and storage stay.
    void Zap();
    // The record image (valid until the record is deleted or the set is
    // zapped, emptied or destroyed); NULL when invalid.
    char* GetData(int position = -1);
    // Copies record-size bytes over the record image (style word included,
    // no modified bits), then sets the byte after each C field's width to 0
    // as Append does. Nothing when image is NULL.
    void SetData(const char* image, int position = -1);
    // Exchanges two records' positions; negative positions are invalid here.
    void Swap(int a, int b);
    void Go(int n) { m_nCursor.store(n, std::memory_order_relaxed); }
    void Skip(int n = 1) { m_nCursor.fetch_add(n, std::memory_order_relaxed); }
    void GoTop() { Go(0); }
    void GoBottom() { Go(GetCount() - 1); }
    bool Bof() { return GetNo() < 0; }
    bool Eof() { return GetNo() >= GetCount(); }
    bool IsEmpty() { return GetCount() == 0; }
    int GetNo() { return m_nCursor.load(std::memory_order_relaxed); }
    int GetCount() { return m_nCount.load(std::memory_order_relaxed); }
    int GetFCount() { return m_nFieldCount.load(std::memory_order_relaxed); }
    int GetDataSize() { return m_nRecordSize.load(std::memory_order_relaxed); }
    DWORD GetItemExtendStyle(int position = -1);
    // style = (value & mask) | (style & ~mask)
    void SetItemExtendStyle(DWORD mask, DWORD value, int position = -1);

    // --- fields ---
    // First column whose name equals name over 31 characters; -1.
    int FindIndex(const char* name);
    // First column with that identity; identity 0 gives -1.
    int FindIndex(UINT identity);
    UINT GetFieldIDentity(int column);
    void SetFieldIDentity(int column, UINT identity);
    // 'C', 'I' or 'R'; 0 when invalid.
    int GetFieldType(int column);
    int GetFieldViewWidth(int column);
    void SetFieldViewWidth(int column, int width);
    DWORD GetFieldExtendStyle(int column);
    void SetFieldExtendStyle(DWORD mask, DWORD value, int column);
    // FALSE when the column is invalid; every output that is not NULL gets
    // its value (name: up to 32 bytes with the terminator).
    bool GetFieldInfo(int column, char* name, BYTE* type, int* width, int* viewWidth,
                      int* decimals);
    // Nothing when name is NULL or empty; else its first 31 characters.
    void SetFieldName(int column, const char* name);

    // --- values ---
    // Conversions: text into I is its decimal prefix, into R its decimal
    // floating prefix (C locale; no "inf", "nan" or hex forms); a double into
    // I is truncated toward zero, saturating at the 32-bit range, NaN gives
    // 0; a number into C is its "%d" / "%.5f" text; text into C keeps at
    // most the field's width. Every Set sets the modified bit of the field
    // and of the record.
    void Set(int column, const char* text, int position = -1);
    void Set(int column, LONG value, int position = -1);
    void Set(int column, double value, int position = -1);
    void Set(const char* name, const char* text, int position = -1);
    void Set(const char* name, LONG value, int position = -1);
    void Set(const char* name, double value, int position = -1);
    // The text form into buf (buf[0] = 0 first); returns buf. C: len < 1
    // copies the whole text, len = 1 gives "", len > 1 copies at most len-1
    // characters. I: "%d"; R: fixed-point with the field's decimals. An I or
    // R text is bounded by len when 1 <= len < 128, else by 128 characters;
    // a real too long for fixed-point is written in exponent form.
    char* GetItemText(int column, char* buf, int len, int position = -1);
    char* GetItemText(const char* name, char* buf, int len, int position = -1);
    // GetItemText with len 0.
    char* GetText(int column, char* buf, int position = -1);
    char* GetText(const char* name, char* buf, int position = -1);
    char* GetString(int column, char* buf, int position = -1);
    char* GetString(const char* name, char* buf, int position = -1);
    // C: a pointer to the text inside the record (always terminated within
    // the field); I and R: the text form in buf. NULL when invalid.
    char* GetDirectText(int column, char* buf, int position = -1);
    char* GetDirectText(const char* name, char* buf, int position = -1);
    LONG GetLong(int column, int position = -1);
    LONG GetLong(const char* name, int position = -1);
    double GetDouble(int column, int position = -1);
    double GetDouble(const char* name, int position = -1);

    // --- the set's lock, for callers that bracket several calls ---
    void acquireLockShared() { m_lock.acquireLockShared(); }
    void releaseLockShared() { m_lock.releaseLockShared(); }
    void acquireLockExclusive() { m_lock.acquireLockExclusive(); }
    void releaseLockExclusive() { m_lock.releaseLockExclusive(); }

    // --- ordering, search and grouping ---
    // Stable sort of the records from..to (outside 0..count-1: the whole
    // range) by one column; remembers column and direction. Nothing with an
    // invalid column or fewer than two records, and nothing to do for a
    // whole-set sort on the remembered column and direction while the set
    // is still in that order (see QuickFind).
    void Sort(int column, bool ascending = true, int from = -1, int to = -1);
    void Sort(const char* name, bool ascending = true, int from = -1, int to = -1);
    // Stable sort by several columns in order (invalid ones skipped), one
    // direction for all; the first valid column is remembered.
    void Sort(int* columns, int n, bool ascending = true, int from = -1, int to = -1);
    // First record in from..to whose value equals text (I: its decimal
    // prefix; R: at the field's decimals; C: the whole text); -1.
    int Locate(int column, const char* text, int from = -1, int to = -1);
    int Locate(const char* name, const char* text, int from = -1, int to = -1);
    // QuickFind on the remembered sort field, else Locate over all records;
    // -1 when the set is empty or the column invalid.
    int Find(int column, const char* text);
    // Binary search on the remembered sort field while the set is still in
    // that order (a whole-set Sort and no Append, Insert, SetData, Swap or
    // Set of that field since); otherwise a linear Locate on it. -1.
    int QuickFind(const char* text);
    // First record of target equal to this set's record at position on the
    // given target columns (invalid ones ignored; n < 1 matches at once); -1.
    int RecordLocate(CMemRecord* target, int n, int* columns, int position = -1);
    // This set becomes the group totals of source: one record per distinct
    // key (in order of first appearance), I and R fields summed (I sums
    // saturate at the 32-bit range), C fields of the group's first record.
    void GroupFrom(CMemRecord* source, int n, int* keyColumns);
    void GroupFrom(CMemRecord* source, int keyColumn);

private:
    // Unlocked internals; callers hold the lock.
    char* RecordAt(int position);
    int ResolvePosition(int position);
    bool AllocateStorage(int n);
    char* FrontFreeSlot() const { return m_freeRuns.front().first; }
    void PopFreeSlot();
    bool PushFreeSlot(char* slot);
    void EmptyUnlocked();
    int AppendUnlocked(const char* image, bool moveCursor);
    void CopyImage(char* dest, const char* image);
    void SetTextUnlocked(int column, const char* text, char* record);
    void SetLongUnlocked(int column, LONG value, char* record);
    void SetDoubleUnlocked(int column, double value, char* record);
    void MarkModified(int column, char* record);
    char* ItemTextUnlocked(int column, char* buf, int len, char* record);
    int LocateUnlocked(int column, const char* text, int from, int to);
    int LocateText(const tagFIELDINFO& f, const char* text, int from, int to);
    int QuickFindUnlocked(const char* text);
    void SortUnlocked(const int* keys, int nKeys, int direction, int from, int to);
    void GroupFromUnlocked(CMemRecord* source, int n, const int* keyColumns);

    std::atomic<int> m_nRecordSize{0};
    std::atomic<int> m_nCursor{-1};
    std::atomic<int> m_nCount{0};
    std::atomic<int> m_nFieldCount{0};
    int m_nSortField = -1;
    int m_nSortDirection = 0;
    // TRUE while the records are still in the remembered order: set by a
    // whole-set sort, cleared by every change that can break the order.
    bool m_bInSortOrder = false;
    std::vector<tagFIELDINFO> m_fields;
    std::vector<char*> m_records; // record images in display order
    // The queue of free slots, as runs of consecutive slots: a new block is
    // one run, and a freed slot that follows the last run's end joins it.
    // A set filled after InitStorage keeps no list beside its record list.
    struct FreeRun
    {
        char* first;
        size_t count;
    };
    std::deque<FreeRun> m_freeRuns;
    size_t m_nFreeSlots = 0;
    std::vector<void*> m_blocks; // raw blocks the slots are carved from
    mutable CRWLockInheritable m_lock;
};

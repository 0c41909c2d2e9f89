// The voucher library's own table: fields described by a layout text, rows
// as fixed-width images packed into 16384-byte pages that never move, values
// read and written by field and row in their stored type or as text, one
// sort field with binary search. Holds the dictionary tables and the data
// sets of report templates.
#pragma once

#include <ctime>
#include <vector>

#include "comm/SyncLock.h"
#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CIOBuffer;
}

// One field of a layout: where its cell lies in the row and how it prints.
class CPagedFieldInfo
{
public:
    virtual ~CPagedFieldInfo() = default;

    CString m_strName;
    BYTE m_cType = 0; // 'C', 'D', 'R', 'I', or 0 for a letter outside the table
    LONG m_nOffset = 0;
    LONG m_nSize = 0;
    CString m_strTitle;
    LONG m_nDisplayWidth = 0;
    LONG m_nDecimals = 0;
};

class CPagedRecordSet
{
public:
    // Bytes of one page; a row never spans two pages.
    static constexpr LONG kPageSize = 16384;
    typedef void (*CHANGEHOOK)(CPagedRecordSet* set, LONG row, LONG field);

    CPagedRecordSet();
    virtual ~CPagedRecordSet();
    CPagedRecordSet(const CPagedRecordSet&) = delete;
    CPagedRecordSet& operator=(const CPagedRecordSet&) = delete;

    // Replaces the layout and drops every row. The layout is a list of
    // name[<type><width>[.<decimals>]] items separated by ','; empty items
    // are skipped. False (and an empty set that takes no rows) for an item
    // without '[', a negative width, a row size of 0 or one larger than a
    // page.
    BOOL Define(const char* layout);
    // Pages back to the allocator, no fields, no rows, unsorted, no hook.
    void Clear();

    // Appends one row: exactly GetRowSize() bytes of image, or zeros for
    // null. The new row becomes current. False only for a set without a
    // layout.
    BOOL AppendRow(const void* image);
    // Appends a row from a raw image of `length` bytes: a shorter image is
    // padded with zeros, a longer one cut to the row size; the image is
    // never read past its length.
    BOOL AppendRow(const void* image, LONG length);

    // Makes the row current. A negative row makes row 0 current and raises
    // the at-start flag, a row at or past the end makes the last one current
    // and raises the at-end flag; both give false.
    BOOL GoTo(LONG row);
    BOOL IsAtStart() const { return m_bAtStart; }
    BOOL IsAtEnd() const { return m_bAtEnd; }
    LONG GetRowCount() const { return m_nRowCount; }
    LONG GetCurrentRow() const { return m_nCurrentRow; }
    LONG GetRowSize() const { return m_nRowSize; }
    LONG GetFieldCount() const { return m_nFieldCount; }
    LONG GetSortField() const { return m_nSortField; }
    BOOL IsSortAscending() const { return m_bSortAscending; }
    const CString& GetLayout() const { return m_strLayout; }
    LONG GetRowsPerPage() const { return m_nRowsPerPage; }
    LONG GetPageCount() const { return (LONG)m_pages.size(); }

    // The whole current row out (GetRowSize() bytes) or in (null: zeros).
    // False without a current row.
    BOOL ReadRow(void* destination);
    BOOL WriteRow(const void* image);

    LONG FindField(const char* name) const;
    // The field's type letter, 0 for an index out of range.
    BYTE GetFieldType(LONG field) const;
    // Each output is optional; name gets at most nameSize - 1 bytes and a
    // zero. False for an index out of range.
    BOOL GetFieldInfo(LONG field, char* name, int nameSize, BYTE* type, LONG* size, LONG* displayWidth,
                      LONG* decimals) const;
    const CPagedFieldInfo* GetField(LONG field) const;

    // Reads (row -1: the current row). A missing row or field reads as 0 or
    // the empty text; a missing row of an integer or real field reads as the
    // text of 0.
    LONG GetLong(LONG field, LONG row = -1);
    LONG GetLong(const char* name, LONG row = -1) { return GetLong(FindField(name), row); }
    double GetDouble(LONG field, LONG row = -1);
    CString GetText(LONG field, LONG row = -1);
    CString GetText(const char* name, LONG row = -1) { return GetText(FindField(name), row); }
    // The same text into a caller's buffer of bufferSize bytes, cut to fit
    // (always zero-terminated when bufferSize > 0). Returns the length
    // written.
    int GetText(LONG field, LONG row, char* buffer, int bufferSize);

    // Writes; false for a missing row or field and for date-time fields.
    // A text longer than a text field's width is cut to the width, on a
    // character boundary.
    BOOL SetDouble(LONG field, double value, LONG row = -1);
    BOOL SetText(LONG field, const char* text, LONG row = -1);
    void SetChangeHook(CHANGEHOOK hook) { m_pfnChange = hook; }

    // Sorts rows first..last (negative last, or past the end: the last row)
    // on the field, in place; stable for runs of up to nine rows only.
    // Records the field and direction as the set's sort order.
    void Sort(LONG field, BOOL ascending = TRUE, LONG first = 0, LONG last = -1);
    // Binary searches over the rows in their present order; -1 when not
    // found. Text against a text field's characters (unsigned bytes);
    // FindText on an integer field searches the number and FindNumber on a
    // text field its decimal text.
    LONG FindText(LONG field, const char* text);
    LONG FindNumber(LONG field, LONG number);

protected:
    // The cell's bytes, or null for a missing row or field.
    BYTE* CellAddress(LONG field, LONG row);
    BYTE* RowAddress(LONG row);
    // Compares a key text with the row's cell by the field's type: -1, 0, 1.
    int CompareKey(LONG field, const char* key, LONG row);
    void SwapRows(LONG a, LONG b, BYTE* scratch);
    void InsertionSort(LONG field, int direction, LONG lo, LONG hi);
    void AfterSet(LONG row, LONG field);
    CString TextOfCell(const CPagedFieldInfo& f, const BYTE* cell);

    std::vector<CPagedFieldInfo*> m_fields;
    LONG m_nRowCount = 0;
    LONG m_nRowSize = 0;
    LONG m_nCurrentRow = 0;
    BYTE m_bAtStart = 1;
    BYTE m_bAtEnd = 1;
    OrloComm::CSyncLock m_lock;
    std::vector<OrloComm::CIOBuffer*> m_pages;
    OrloComm::CIOBuffer* m_pLastPage = nullptr;
    LONG m_nRowsPerPage = 0;
    LONG m_nRowsInLastPage = 0;
    BYTE* m_pCurrentRow = nullptr;
    CHANGEHOOK m_pfnChange = nullptr;
    BYTE m_bInHook = 0;
    LONG m_nFieldCount = 0;
    LONG m_nSortField = -1;
    BYTE m_bSortAscending = 1;
    CString m_strLayout;
};

// Seconds since 1970 as local calendar fields (day of year and the
// daylight-saving flag left 0).
void UnixTimeToLocalTm(LONG t, struct tm* out);
// The local date of t as YYYYMMDD; today's local date for t <= 0.
LONG DateNumberFromTime(LONG t);

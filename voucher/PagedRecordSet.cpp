#include "voucher/PagedRecordSet.h"

#include <cstdio>
#include <cstring>

#include "comm/IOBuffer.h"
#include "platform/core/NumParse.h"
#include "voucher/LibraryObjects.h"

namespace
{
// Unsigned byte comparison of two zero-terminated texts: -1, 0 or 1.
int CompareBytes(const char* a, const char* b)
{
    int c = strcmp(a, b); // strcmp compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsGbkLead(BYTE b)
{
    return b >= 0x81 && b <= 0xFE;
}

// How many bytes of text fit into max bytes without splitting a double-byte
// character.
LONG FitOnBoundary(const char* text, LONG max)
{
    LONG n = 0;
    while (n < max && text[n])
    {
        if (IsGbkLead((BYTE)text[n]) && text[n + 1])
        {
            if (n + 2 > max)
                break;
            n += 2;
        }
        else
            ++n;
    }
    return n;
}

LONG ReadLe32(const BYTE* p)
{
    return (LONG)((DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24));
}

void WriteLe32(BYTE* p, LONG v)
{
    DWORD u = (DWORD)v;
    p[0] = (BYTE)u;
    p[1] = (BYTE)(u >> 8);
    p[2] = (BYTE)(u >> 16);
    p[3] = (BYTE)(u >> 24);
}

double ReadDouble(const BYTE* p)
{
    double d;
    memcpy(&d, p, sizeof d); // the host is little-endian, as the row format
    return d;
}

void WriteDouble(BYTE* p, double d)
{
    memcpy(p, &d, sizeof d);
}

// Truncation toward zero that stays inside the 32-bit range.
LONG TruncateToLong(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return (LONG)-2147483647 - 1;
    return (LONG)v;
}
} // namespace

CPagedRecordSet::CPagedRecordSet() = default;

CPagedRecordSet::~CPagedRecordSet()
{
    Clear();
}

void CPagedRecordSet::Clear()
{
    for (OrloComm::CIOBuffer* page : m_pages)
        page->Release();
    m_pages.clear();
    m_pLastPage = nullptr;
    for (CPagedFieldInfo* f : m_fields)
        delete f;
    m_fields.clear();
    m_bAtStart = m_bAtEnd = 1;
    m_nRowCount = m_nCurrentRow = m_nRowSize = m_nFieldCount = 0;
    m_nRowsPerPage = m_nRowsInLastPage = 0;
    m_pCurrentRow = nullptr;
    m_nSortField = -1;
    m_bSortAscending = 1;
    m_pfnChange = nullptr;
}

BOOL CPagedRecordSet::Define(const char* layout)
{
    Clear();
    m_strLayout.Empty();
    if (!layout)
        return FALSE;
    CString text(layout);
    LONG offset = 0;
    bool ok = true;
    int start = 0;
    const int length = text.GetLength();
    while (ok && start <= length)
    {
        int comma = text.Find(',', start);
        if (comma < 0)
            comma = length;
        CString item = text.Mid(start, comma - start);
        start = comma + 1;
        if (item.IsEmpty())
            continue;
        int bracket = item.Find('[');
        if (bracket < 0)
        {
            ok = false;
            break;
        }
        auto* f = new CPagedFieldInfo;
        f->m_strName = item.Left(bracket);
        f->m_strTitle = f->m_strName;
        const char* spec = (const char*)item + bracket + 1;
        char letter = *spec;
        LONG width = 0;
        LONG decimals = 0;
        if (letter)
            ParseDecimalLong(spec + 1, &width);
        const char* dot = strchr(spec, '.');
        bool hasDecimals = dot != nullptr;
        if (dot)
            ParseDecimalLong(dot + 1, &decimals);
        const LONG nameLength = f->m_strName.GetLength();
        switch (letter)
        {
        case 'C':
        case 'c':
            f->m_cType = 'C';
            // A negative width, or one whose cell could never fit a page,
            // would place the following cells wrongly or past the row.
            if (width < 0 || width >= kPageSize)
                ok = false;
            f->m_nSize = width + 1;
            f->m_nDisplayWidth = width > nameLength ? width : nameLength;
            break;
        case 'D':
        case 'd':
            f->m_cType = 'D';
            f->m_nSize = 6;
            f->m_nDisplayWidth = width ? width : (nameLength > 19 ? nameLength : 19);
            f->m_nDecimals = width ? (hasDecimals ? decimals : 0) : 8;
            break;
        case 'R':
        case 'r':
        case 'F':
        case 'f':
            f->m_cType = 'R';
            f->m_nSize = 8;
            f->m_nDisplayWidth = width ? width : (nameLength > 12 ? nameLength : 12);
            f->m_nDecimals = width ? (hasDecimals ? decimals : 0) : 2;
            break;
        case 'I':
        case 'i':
        case 'N':
        case 'n':
            f->m_cType = 'I';
            f->m_nSize = 4;
            f->m_nDisplayWidth = width ? width : (nameLength > 8 ? nameLength : 8);
            break;
        default:
            f->m_cType = 0;
            break;
        }
        if (width < 0 || decimals < 0 || f->m_nDisplayWidth > 4096 || f->m_nDecimals > 64)
            ok = false;
        f->m_nOffset = offset;
        m_fields.push_back(f);
        if (!ok)
            break;
        offset += f->m_nSize;
        if (offset > kPageSize)
            ok = false;
    }
    m_nFieldCount = (LONG)m_fields.size();
    m_nRowSize = offset;
    if (!ok || m_nRowSize <= 0 || m_nRowSize > kPageSize)
    {
        Clear();
        return FALSE;
    }
    m_nRowsPerPage = kPageSize / m_nRowSize;
    m_strLayout = layout;
    return TRUE;
}

BOOL CPagedRecordSet::AppendRow(const void* image)
{
    return AppendRow(image, image ? m_nRowSize : 0);
}

BOOL CPagedRecordSet::AppendRow(const void* image, LONG length)
{
    if (m_nRowsPerPage <= 0)
        return FALSE;
    if (!m_pLastPage || m_nRowsInLastPage >= m_nRowsPerPage)
    {
        m_pLastPage = GetPageAllocator().Allocate();
        m_pages.push_back(m_pLastPage);
        m_nRowsInLastPage = 0;
    }
    BYTE* row = m_pLastPage->GetData() + m_nRowsInLastPage * m_nRowSize;
    LONG copy = image ? (length < m_nRowSize ? (length > 0 ? length : 0) : m_nRowSize) : 0;
    if (copy)
        memcpy(row, image, (size_t)copy);
    memset(row + copy, 0, (size_t)(m_nRowSize - copy));
    ++m_nRowsInLastPage;
    ++m_nRowCount;
    m_nCurrentRow = m_nRowCount - 1;
    m_pCurrentRow = row;
    return TRUE;
}

BYTE* CPagedRecordSet::RowAddress(LONG row)
{
    if (row < 0)
        row = m_nCurrentRow;
    if (row < 0 || row >= m_nRowCount || m_nRowsPerPage <= 0)
        return nullptr;
    return m_pages[(size_t)(row / m_nRowsPerPage)]->GetData() + (row % m_nRowsPerPage) * m_nRowSize;
}

BYTE* CPagedRecordSet::CellAddress(LONG field, LONG row)
{
    if (field < 0 || field >= m_nFieldCount)
        return nullptr;
    BYTE* r = RowAddress(row);
    return r ? r + m_fields[(size_t)field]->m_nOffset : nullptr;
}

BOOL CPagedRecordSet::GoTo(LONG row)
{
    m_bAtStart = m_bAtEnd = 0;
    if (m_nRowsPerPage <= 0)
    {
        m_bAtStart = m_bAtEnd = 1;
        return FALSE;
    }
    if (row < 0)
    {
        m_nCurrentRow = 0;
        m_pCurrentRow = RowAddress(0);
        m_bAtStart = 1;
        return FALSE;
    }
    if (row < m_nRowCount)
    {
        m_nCurrentRow = row;
        m_pCurrentRow = RowAddress(row);
        return TRUE;
    }
    m_nCurrentRow = m_nRowCount - 1;
    m_pCurrentRow = m_nRowCount ? RowAddress(m_nCurrentRow) : nullptr;
    m_bAtEnd = 1;
    return FALSE;
}

BOOL CPagedRecordSet::ReadRow(void* destination)
{
    BYTE* r = RowAddress(-1);
    if (!r || !destination)
        return FALSE;
    OrloComm::CSyncLock::Scope lock(m_lock);
    memcpy(destination, r, (size_t)m_nRowSize);
    return TRUE;
}

BOOL CPagedRecordSet::WriteRow(const void* image)
{
    BYTE* r = RowAddress(-1);
    if (!r)
        return FALSE;
    if (image)
        memcpy(r, image, (size_t)m_nRowSize);
    else
        memset(r, 0, (size_t)m_nRowSize);
    return TRUE;
}

LONG CPagedRecordSet::FindField(const char* name) const
{
    if (!name)
        return -1;
    for (LONG i = 0; i < m_nFieldCount; ++i)
        if (strcmp(m_fields[(size_t)i]->m_strName, name) == 0)
            return i;
    return -1;
}

BYTE CPagedRecordSet::GetFieldType(LONG field) const
{
    return field >= 0 && field < m_nFieldCount ? m_fields[(size_t)field]->m_cType : 0;
}

const CPagedFieldInfo* CPagedRecordSet::GetField(LONG field) const
{
    return field >= 0 && field < m_nFieldCount ? m_fields[(size_t)field] : nullptr;
}

BOOL CPagedRecordSet::GetFieldInfo(LONG field, char* name, int nameSize, BYTE* type, LONG* size,
                                   LONG* displayWidth, LONG* decimals) const
{
    const CPagedFieldInfo* f = GetField(field);
    if (!f)
        return FALSE;
    if (name && nameSize > 0)
    {
        int n = f->m_strName.GetLength();
        if (n > nameSize - 1)
            n = nameSize - 1;
        memcpy(name, (const char*)f->m_strName, (size_t)n);
        name[n] = 0;
    }
    if (type)
        *type = f->m_cType;
    if (size)
        *size = f->m_nSize;
    if (displayWidth)
        *displayWidth = f->m_nDisplayWidth;
    if (decimals)
        *decimals = f->m_nDecimals;
    return TRUE;
}

CString CPagedRecordSet::TextOfCell(const CPagedFieldInfo& f, const BYTE* cell)
{
    CString out;
    switch (f.m_cType)
    {
    case 'C':
        out = CString((const char*)cell, (int)strnlen((const char*)cell, (size_t)f.m_nSize));
        break;
    case 'D':
        out.Format("%d.%d.%d %d:%d:%d", cell[0] + 1900, cell[1], cell[2], cell[3], cell[4], cell[5]);
        break;
    case 'R':
        out.Format("%*.*f", (int)f.m_nDisplayWidth, (int)f.m_nDecimals, cell ? ReadDouble(cell) : 0.0);
        break;
    case 'I':
        out.Format("%d", (int)(cell ? ReadLe32(cell) : 0));
        break;
    default:
        break;
    }
    return out;
}

LONG CPagedRecordSet::GetLong(LONG field, LONG row)
{
    const CPagedFieldInfo* f = GetField(field);
    BYTE* cell = CellAddress(field, row);
    if (!f || !cell)
        return 0;
    OrloComm::CSyncLock::Scope lock(m_lock);
    switch (f->m_cType)
    {
    case 'C':
        return DecimalAtol(TextOfCell(*f, cell));
    case 'R':
        return TruncateToLong(ReadDouble(cell));
    case 'I':
        return ReadLe32(cell);
    default:
        return 0;
    }
}

double CPagedRecordSet::GetDouble(LONG field, LONG row)
{
    const CPagedFieldInfo* f = GetField(field);
    BYTE* cell = CellAddress(field, row);
    if (!f || !cell)
        return 0;
    OrloComm::CSyncLock::Scope lock(m_lock);
    switch (f->m_cType)
    {
    case 'C':
        return DecimalAtof(TextOfCell(*f, cell));
    case 'R':
        return ReadDouble(cell);
    case 'I':
        return ReadLe32(cell);
    default:
        return 0;
    }
}

CString CPagedRecordSet::GetText(LONG field, LONG row)
{
    const CPagedFieldInfo* f = GetField(field);
    if (!f || m_nRowCount == 0)
        return CString();
    BYTE* cell = CellAddress(field, row);
    if (!cell)
        return (f->m_cType == 'I' || f->m_cType == 'R') ? TextOfCell(*f, nullptr) : CString();
    OrloComm::CSyncLock::Scope lock(m_lock);
    return TextOfCell(*f, cell);
}

int CPagedRecordSet::GetText(LONG field, LONG row, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    CString text = GetText(field, row);
    int n = FitOnBoundary(text, bufferSize - 1);
    memcpy(buffer, (const char*)text, (size_t)n);
    buffer[n] = 0;
    return n;
}

void CPagedRecordSet::AfterSet(LONG row, LONG field)
{
    if (m_pfnChange && !m_bInHook)
    {
        m_bInHook = 1;
        m_pfnChange(this, row, field);
        m_bInHook = 0;
    }
}

BOOL CPagedRecordSet::SetText(LONG field, const char* text, LONG row)
{
    const CPagedFieldInfo* f = GetField(field);
    BYTE* cell = CellAddress(field, row);
    if (!f || !cell)
        return FALSE;
    if (!text)
        text = "";
    switch (f->m_cType)
    {
    case 'C':
    {
        LONG n = FitOnBoundary(text, f->m_nSize - 1);
        memcpy(cell, text, (size_t)n);
        memset(cell + n, 0, (size_t)(f->m_nSize - n));
        break;
    }
    case 'R':
        return SetDouble(field, DecimalAtof(text), row);
    case 'I':
        WriteLe32(cell, DecimalAtol(text));
        break;
    default:
        return FALSE;
    }
    AfterSet(row, field);
    return TRUE;
}

BOOL CPagedRecordSet::SetDouble(LONG field, double value, LONG row)
{
    const CPagedFieldInfo* f = GetField(field);
    BYTE* cell = CellAddress(field, row);
    if (!f || !cell)
        return FALSE;
    switch (f->m_cType)
    {
    case 'C':
    {
        char text[512];
        snprintf(text, sizeof text, "%f", value);
        return SetText(field, text, row);
    }
    case 'R':
        WriteDouble(cell, value);
        break;
    case 'I':
        WriteLe32(cell, TruncateToLong(value));
        break;
    default:
        return FALSE;
    }
    AfterSet(row, field);
    return TRUE;
}

int CPagedRecordSet::CompareKey(LONG field, const char* key, LONG row)
{
    const CPagedFieldInfo* f = GetField(field);
    if (!f)
        return 0;
    switch (f->m_cType)
    {
    case 'C':
    case 'D':
        return CompareBytes(key, GetText(field, row));
    case 'I':
    {
        LONG k = DecimalAtol(key), v = GetLong(field, row);
        return k < v ? -1 : (k > v ? 1 : 0);
    }
    case 'R':
    {
        double k = DecimalAtof(key), v = GetDouble(field, row);
        double d = k - v;
        if (d < 1e-8 && d > -1e-8)
            return 0;
        return k < v ? -1 : 1;
    }
    default:
        return 0;
    }
}

void CPagedRecordSet::SwapRows(LONG a, LONG b, BYTE* scratch)
{
    if (a == b)
        return;
    BYTE* ra = RowAddress(a);
    BYTE* rb = RowAddress(b);
    memcpy(scratch, ra, (size_t)m_nRowSize);
    memcpy(ra, rb, (size_t)m_nRowSize);
    memcpy(rb, scratch, (size_t)m_nRowSize);
}

void CPagedRecordSet::InsertionSort(LONG field, int direction, LONG lo, LONG hi)
{
    std::vector<BYTE> copy((size_t)m_nRowSize);
    for (LONG k = lo + 1; k <= hi; ++k)
    {
        memcpy(copy.data(), RowAddress(k), (size_t)m_nRowSize);
        CString key = GetText(field, k);
        LONG m = k - 1;
        while (m >= lo && CompareKey(field, key, m) * direction < 0)
        {
            memcpy(RowAddress(m + 1), RowAddress(m), (size_t)m_nRowSize);
            --m;
        }
        memcpy(RowAddress(m + 1), copy.data(), (size_t)m_nRowSize);
    }
}

void CPagedRecordSet::Sort(LONG field, BOOL ascending, LONG first, LONG last)
{
    if (m_nRowCount <= 0 || field < 0 || field >= m_nFieldCount)
        return;
    if (first < 0)
        first = 0;
    if (last < 0 || last >= m_nRowCount)
        last = m_nRowCount - 1;
    const LONG remembered = m_nCurrentRow;
    const int direction = ascending ? 1 : -1;
    std::vector<BYTE> scratch((size_t)m_nRowSize);

    // Pending ranges; the larger part of every partition is the one pushed,
    // so the stack never holds more than log2(rows) ranges.
    struct Range
    {
        LONG lo, hi;
    } stack[200];
    int depth = 0;
    stack[depth++] = {first, last};
    while (depth > 0)
    {
        Range r = stack[--depth];
        LONG lo = r.lo, hi = r.hi;
        while (hi - lo > 8)
        {
            CString pivot = GetText(field, lo + (hi - lo) / 2);
            LONG i = lo, j = hi;
            do
            {
                while (j > lo && CompareKey(field, pivot, j) * direction < 0)
                    --j;
                while (i < hi && CompareKey(field, pivot, i) * direction > 0)
                    ++i;
                if (i <= j)
                {
                    SwapRows(i, j, scratch.data());
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - lo < hi - i)
            {
                if (depth < 200)
                    stack[depth++] = {i, hi};
                hi = j;
            }
            else
            {
                if (depth < 200)
                    stack[depth++] = {lo, j};
                lo = i;
            }
        }
        InsertionSort(field, direction, lo, hi);
    }
    GoTo(remembered);
    m_bAtStart = m_bAtEnd = 0;
    m_nSortField = field;
    m_bSortAscending = ascending ? 1 : 0;
}

LONG CPagedRecordSet::FindText(LONG field, const char* text)
{
    if (!text)
        text = "";
    if (GetFieldType(field) == 'I')
        return FindNumber(field, DecimalAtol(text));
    if (!GetField(field))
        return -1;
    LONG lo = 0, hi = m_nRowCount - 1;
    while (lo <= hi)
    {
        LONG mid = (lo + hi) / 2;
        int c = CompareBytes(text, GetText(field, mid));
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

LONG CPagedRecordSet::FindNumber(LONG field, LONG number)
{
    if (GetFieldType(field) == 'C')
    {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)number);
        return FindText(field, text);
    }
    if (!GetField(field))
        return -1;
    LONG lo = 0, hi = m_nRowCount - 1;
    while (lo <= hi)
    {
        LONG mid = (lo + hi) / 2;
        LONG v = GetLong(field, mid);
        if (v == number)
            return mid;
        if (number < v)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

void UnixTimeToLocalTm(LONG t, struct tm* out)
{
    time_t tt = (time_t)t;
    struct tm local = {};
    localtime_r(&tt, &local);
    local.tm_yday = 0;
    local.tm_isdst = 0;
    *out = local;
}

LONG DateNumberFromTime(LONG t)
{
    struct tm local = {};
    if (t > 0)
    {
        UnixTimeToLocalTm(t, &local);
        return local.tm_year * 10000 + local.tm_mon * 100 + local.tm_mday + 19000100;
    }
    time_t now = time(nullptr);
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

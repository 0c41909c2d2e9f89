/*
 * Keeps a table of fixed-size records in memory, each record a byte image that starts with a
 * 4-byte style word followed by the fields. A layout text or another set fixes the field offsets
 * first; without a layout no record can be added. Images live in large blocks, a list of pointers
 * gives their order, and emptied slots return to a queue for the next append or insert. Public
 * calls take the set's lock, turn a position into a record and leave the work to helpers that
 * expect the lock to be held. Writes also keep the modified marks and the flag that says whether
 * the records are still in sort order.
 */
#include "records/MemRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "records/MemRecordInt.h"
#include "records/NumText.h"

using namespace memrecord;

namespace
{
// Layouts stay below 32768 bytes: offsets and widths are 16-bit.
const int kMaxRecordSize = 32767;
// Longest piece of a layout text that is read; the bytes between this limit and the next comma are
// skipped.
const size_t kMaxPiece = 255;
// Room assumed for a number text when the caller gives no length or one of 128 and more.
const size_t kNumberRoom = 128;

// Bytes a field takes in the record. A text gets one byte more than its width for the terminator,
// then is rounded up to a multiple of 4 so that the next field starts aligned: width 6 gives
// (6+1+3) & ~3 = 8, width 3 gives 4, width 4 gives 8.
int FieldBytes(char type, int width)
{
    switch (type)
    {
    case 'I':
        return 4;
    case 'R':
        return 8;
    default:
        return (width + 1 + 3) & ~3;
    }
}

// The decimal prefix of a spec number (the text right after a type letter
// or a '.'), with atoi's blanks and sign.
int SpecNumber(const char* s, size_t n)
{
    return (int)numtext::ParseDecimalLong(s, n);
}
} // namespace

// ---------------------------------------------------------------------------
// construction and layout

CMemRecord::CMemRecord() = default;

// Runs the default constructor first because the assignment empties its target and so needs
// members that already hold valid values. A source without fields yields an empty set.
CMemRecord::CMemRecord(const CMemRecord& source) : CMemRecord()
{
    *this = source;
}

// Takes no lock, so no other thread may still be using the set when it is destroyed.
CMemRecord::~CMemRecord()
{
    EmptyUnlocked();
}

// Frees the blocks and forgets whatever points into them: the record list and the free runs must
// go in the same step. The caller holds the exclusive lock, except in the destructor. Pointers
// obtained earlier from GetData or GetDirectText dangle afterwards.
void CMemRecord::EmptyUnlocked()
{
    for (void* b : m_blocks)
        free(b);
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_records.clear();
    m_records.shrink_to_fit();
    m_freeRuns.clear();
    m_freeRuns.shrink_to_fit();
    m_nFreeSlots = 0;
    m_fields.clear();
    m_nRecordSize = 0;
    m_nFieldCount = 0;
    m_nCount = 0;
    m_nCursor = -1;
    m_nSortField = -1;
    m_nSortDirection = 0;
    m_bInSortOrder = false;
}

void CMemRecord::Empty()
{
    ExclusiveHold hold(*this);
    EmptyUnlocked();
}

// Splits the text at commas and places the fields one after the other behind the style word.
// "Code[C6],Qty[N],Px[R8.3]" puts Code at offset 4 (8 bytes), Qty at 12 (4 bytes) and Px at 16 (8
// bytes, 3 decimals), a record of 24 bytes. The old layout and records are gone even when spec is
// NULL.
void CMemRecord::Create(const char* spec)
{
    ExclusiveHold hold(*this);
    EmptyUnlocked();
    if (!spec)
        return;
    int size = 4; // the item extend style
    const char* p = spec;
    for (;;)
    {
        const char* end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        // The start of the next piece is taken before len is cut, so an overlong piece does not
        // shift the pieces after it.
        const char* next = end ? end + 1 : nullptr;
        if (len > kMaxPiece)
            len = kMaxPiece;
        if (len > 0)
        {
            // Without a bracket the whole piece is the name and the field becomes a 32-byte text.
            // A piece without a name makes no field.
            const char* bracket = (const char*)memchr(p, '[', len);
            size_t nameLen = bracket ? (size_t)(bracket - p) : len;
            if (nameLen > 0)
            {
                tagFIELDINFO f;
                // Zeroing leaves the name terminated after at most 31 copied bytes, and leaves the
                // identity at 0, which FindIndex never matches until SetFieldIDentity assigns one.
                memset(&f, 0, sizeof f);
                memcpy(f.szName, p, nameLen > 31 ? 31 : nameLen);
                f.cType = 'C';
                int width = 32;
                const size_t rest = bracket ? len - nameLen - 1 : 0; // bytes after '['
                if (rest >= 1)
                {
                    const char* t = bracket + 1;
                    const char letter = t[0];
                    switch (letter)
                    {
                    case 'D':
                    case 'd':
                    case 'I':
                    case 'i':
                    case 'N':
                    case 'n':
                        f.cType = 'I';
                        width = 4;
                        break;
                    case 'F':
                    case 'f':
                    case 'R':
                    case 'r':
                    {
                        // The width written in the spec is ignored, since the value is stored as
                        // an 8-byte double; only the number after the dot counts. "R12" therefore
                        // gets 2 decimals and "R12.4" gets 4.
                        f.cType = 'R';
                        width = 8;
                        int decimals = 2;
                        const char* dot = (const char*)memchr(t, '.', rest);
                        if (dot)
                            decimals = SpecNumber(dot + 1, rest - (size_t)(dot + 1 - t));
                        if (decimals > 16)
                            decimals = 16;
                        if (decimals < 0)
                            decimals = 0;
                        f.nDecimals = (BYTE)decimals;
                        break;
                    }
                    // Every other letter means text. A missing, zero or negative width becomes 32.
                    default:
                        width = SpecNumber(t + 1, rest - 1);
                        if (width <= 0)
                            width = 32;
                        break;
                    }
                }
                // A field that does not fit is skipped on its own; a smaller one later in the text
                // can still be placed.
                const int bytes = FieldBytes(f.cType, width);
                // A field that would overflow the 16-bit offsets is left out
                // rather than wrapping them into the other fields' bytes.
                if (width <= kMaxRecordSize && size + bytes <= kMaxRecordSize)
                {
                    f.nWidth = (SHORT)width;
                    f.nOffset = (SHORT)size;
                    try
                    {
                        m_fields.push_back(f);
                    }
                    catch (const std::exception&)
                    {
                        EmptyUnlocked(); // out of memory: no half layout
                        return;
                    }
                    size += bytes;
                }
            }
        }
        if (!next)
            break;
        p = next;
    }
    // Published only after all the fields are in. A record size of 0 for a set without fields is
    // what makes AllocateStorage refuse it.
    m_nFieldCount = (int)m_fields.size();
    m_nRecordSize = m_fields.empty() ? 0 : size;
}

// Takes over the layout with identities, styles and view widths, but no records and no sort field.
// Unlike the assignment operator, it leaves this set empty when the source has no fields.
void CMemRecord::CreateFrom(CMemRecord* source)
{
    if (!source || source == this)
        return;
    SharedHold src(*source);
    ExclusiveHold hold(*this);
    EmptyUnlocked();
    if (source->m_fields.empty())
        return;
    try
    {
        m_fields = source->m_fields;
    }
    catch (const std::exception&)
    {
        return; // out of memory: left empty
    }
    m_nRecordSize = source->m_nRecordSize.load();
    m_nFieldCount = source->m_nFieldCount.load();
}

// Writes the layout in the form Create reads, for example "Code[C6],Qty[I4],Px[R8.3]"; identities
// and styles are not part of it. There is no length parameter: for a layout made by Create, out
// needs up to 40 bytes per field (comma, 31 for the name, 8 for the bracket part) plus the
// terminator.
void CMemRecord::GetDetail(char* out)
{
    if (!out)
        return;
    SharedHold hold(*this);
    char* p = out;
    *p = 0;
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        const tagFIELDINFO& f = m_fields[i];
        char name[32];
        memcpy(name, f.szName, 31);
        name[31] = 0;
        int n;
        if (f.cType == 'R')
            n = sprintf(p, "%s%s[R%d.%d]", i ? "," : "", name, (int)f.nWidth, (int)f.nDecimals);
        else
            n = sprintf(p, "%s%s[%c%d]", i ? "," : "", name, f.cType, (int)f.nWidth);
        p += n;
    }
}

// Prepares room for n more records without adding any. FALSE means there is no layout, n is
// negative or memory ran out. A failed reserve of the record list is ignored because it only saves
// later growth.
BOOL CMemRecord::InitStorage(int n)
{
    ExclusiveHold hold(*this);
    if (!AllocateStorage(n))
        return FALSE;
    // A caller that announces n records will append them: take room in the
    // record list too, so it does not grow by doubling meanwhile.
    try
    {
        m_records.reserve(m_records.size() + (size_t)n);
    }
    catch (const std::exception&)
    {
    }
    return TRUE;
}

// Makes sure at least n slots are free; the caller holds the exclusive lock. Only the shortfall is
// allocated, rounded up to 32 slots: with 5 free and n = 40 the shortfall is 35, so 64 slots are
// added and 69 are free. A new block is added beside the old ones, so existing images never move
// and their pointers stay valid.
bool CMemRecord::AllocateStorage(int n)
{
    const int size = m_nRecordSize;
    if (size <= 0 || n < 0)
        return false;
    if (m_nFreeSlots >= (size_t)n)
        return true;
    const size_t shortfall = (size_t)n - m_nFreeSlots;
    const size_t k = (shortfall + 31) / 32 * 32;
    char* block = (char*)malloc(k * (size_t)size);
    if (!block)
        return false;
    try
    {
        m_blocks.push_back(block);
    }
    catch (const std::exception&)
    {
        // Nothing else refers to the block yet, so it has to be freed here.
        free(block);
        return false;
    }
    try
    {
        m_freeRuns.push_back({block, k});
    }
    catch (const std::exception&)
    {
        // Not queued: the block stays listed and is freed with the others.
        return false;
    }
    m_nFreeSlots += k;
    return true;
}

// Removes the first free slot from the queue. Callers first put that slot into the record list and
// only then call this, so the queue must not be empty and must not have changed in between.
void CMemRecord::PopFreeSlot()
{
    FreeRun& run = m_freeRuns.front();
    --m_nFreeSlots;
    if (--run.count == 0)
        m_freeRuns.pop_front();
    else
        run.first += m_nRecordSize.load(std::memory_order_relaxed);
}

// Gives a slot back at the end of the queue, so slots already waiting are used before it. A slot
// that directly follows the last run only lengthens it: with 24-byte records, a run of 3 starting
// at offset 0 takes the slot at offset 72 and becomes a run of 4. This keeps the queue short when
// neighbours are released in order.
bool CMemRecord::PushFreeSlot(char* slot)
{
    const size_t size = (size_t)m_nRecordSize.load(std::memory_order_relaxed);
    if (!m_freeRuns.empty())
    {
        FreeRun& last = m_freeRuns.back();
        if (last.first + last.count * size == slot)
        {
            ++last.count;
            ++m_nFreeSlots;
            return true;
        }
    }
    try
    {
        m_freeRuns.push_back({slot, 1});
    }
    catch (const std::exception&)
    {
        return false;
    }
    ++m_nFreeSlots;
    return true;
}

// Copies layout, sort settings and record images into storage of this set's own. A source without
// fields leaves the target as it was, so this cannot be used to clear a set. Both locks are held
// throughout, so the source cannot change halfway.
CMemRecord& CMemRecord::operator=(const CMemRecord& constSource)
{
    CMemRecord& source = const_cast<CMemRecord&>(constSource);
    if (&source == this)
        return *this;
    SharedHold src(source);
    if (source.m_fields.empty())
        return *this;
    ExclusiveHold hold(*this);
    EmptyUnlocked();
    try
    {
        m_fields = source.m_fields;
    }
    catch (const std::exception&)
    {
        return *this; // out of memory: left empty
    }
    m_nSortField = source.m_nSortField;
    m_nSortDirection = source.m_nSortDirection;
    m_nRecordSize = source.m_nRecordSize.load();
    m_nFieldCount = source.m_nFieldCount.load();
    m_nCursor = source.m_nCursor.load();
    const int count = source.m_nCount;
    if (count > 0)
    {
        // Takes the room for all records at once. The result can be ignored because each append
        // asks for its own slot again and adds nothing when there is none.
        AllocateStorage(count);
        try
        {
            m_records.reserve((size_t)count);
        }
        catch (const std::exception&)
        {
        }
        for (int i = 0; i < count; ++i)
            AppendUnlocked(source.m_records[(size_t)i], true);
    }
    // The copy is in the source's order, so the binary search stays valid.
    m_bInSortOrder = source.m_bInSortOrder && m_nCount == count;
    return *this;
}

// ---------------------------------------------------------------------------
// records

char* CMemRecord::RecordAt(int position)
{
    // A negative position means the cursor, and the cursor is itself -1 on a set without records,
    // hence the second range check.
    if (position < 0)
        position = m_nCursor;
    if (position < 0 || position >= m_nCount)
        return nullptr;
    return m_records[(size_t)position];
}

// The same rule as RecordAt, but yields the index, which Insert and Delete need to change the
// record list.
int CMemRecord::ResolvePosition(int position)
{
    if (position < 0)
        position = m_nCursor;
    if (position < 0 || position >= m_nCount)
        return -1;
    return position;
}

// Fills a slot from an image that must be at least one record long and include the style word. A
// NULL image gives a zeroed record: style 0, numbers 0, texts empty.
void CMemRecord::CopyImage(char* dest, const char* image)
{
    const size_t size = (size_t)m_nRecordSize.load(std::memory_order_relaxed);
    if (image)
        memcpy(dest, image, size);
    else
        memset(dest, 0, size);
    // The byte after a C field's width is its terminator: an image that
    // filled it would let readers of the text run into the next field.
    for (const tagFIELDINFO& f : m_fields)
        if (f.cType == 'C')
            dest[f.nOffset + f.nWidth] = 0;
}

// Adds a record at the end; the caller holds the exclusive lock. The result is the cursor, not the
// new position: with moveCursor false on a set whose cursor is already placed, it is the old
// cursor, and a failed append also returns the unchanged cursor. The first record of an empty set
// gets the cursor in either case.
int CMemRecord::AppendUnlocked(const char* image, bool moveCursor)
{
    if (m_fields.empty() || !AllocateStorage(1))
        return m_nCursor;
    char* slot = FrontFreeSlot();
    // The slot leaves the free queue only once the list has accepted it, so a failure here leaves
    // both as they were.
    try
    {
        m_records.push_back(slot);
    }
    catch (const std::exception&)
    {
        return m_nCursor;
    }
    PopFreeSlot();
    CopyImage(slot, image);
    const int count = (int)m_records.size();
    m_nCount = count;
    m_bInSortOrder = false;
    if (moveCursor || m_nCursor < 0)
        m_nCursor = count - 1;
    return m_nCursor;
}

int CMemRecord::Append(const char* image, bool moveCursor)
{
    ExclusiveHold hold(*this);
    return AppendUnlocked(image, moveCursor);
}

// Appends copies of all source records and puts the cursor on the last one. Only the record sizes
// are compared, so the caller must see to it that both sets lay out their fields alike; the images
// are copied byte for byte.
void CMemRecord::Append(CMemRecord* source)
{
    if (!source)
        return;
    if (source == this)
    {
        // Appending the set to itself copies the records it had when the
        // call began; the images never move, so their pointers stay valid.
        ExclusiveHold hold(*this);
        // The count is fixed before the loop, because the list grows with each append and the loop
        // would otherwise never reach its end.
        const int n = m_nCount;
        if (n <= 0)
            return;
        AllocateStorage(n);
        for (int i = 0; i < n; ++i)
            AppendUnlocked(m_records[(size_t)i], true);
        return;
    }
    SharedHold src(*source);
    ExclusiveHold hold(*this);
    // A source of another record size would be copied short or past its end.
    if (source->m_nRecordSize != m_nRecordSize || m_fields.empty())
        return;
    const int n = source->m_nCount;
    if (n <= 0)
        return;
    AllocateStorage(n);
    for (int i = 0; i < n; ++i)
        AppendUnlocked(source->m_records[(size_t)i], true);
}

// Puts the new record in front of the one at position. An empty set has no such record, so nothing
// is inserted there and Append must be used. The cursor keeps its number: inserting at the cursor
// (position -1) leaves it on the new record.
void CMemRecord::Insert(const char* image, int position)
{
    ExclusiveHold hold(*this);
    const int pos = ResolvePosition(position);
    if (pos < 0 || !AllocateStorage(1))
        return;
    char* slot = FrontFreeSlot();
    try
    {
        m_records.insert(m_records.begin() + pos, slot);
    }
    catch (const std::exception&)
    {
        return;
    }
    PopFreeSlot();
    CopyImage(slot, image);
    m_nCount = (int)m_records.size();
    m_bInSortOrder = false;
}

// Later records move down by one place. The cursor keeps its number unless it would lie past the
// end: deleting the only record takes it from 0 to -1. The sort flag stays, since removing a
// record does not disturb the order of the others.
void CMemRecord::Delete(int position)
{
    ExclusiveHold hold(*this);
    const int pos = ResolvePosition(position);
    if (pos < 0)
        return;
    char* slot = m_records[(size_t)pos];
    m_records.erase(m_records.begin() + pos);
    // Should the queue have no room, the slot is lost to reuse, not to the
    // block: Empty frees it.
    PushFreeSlot(slot);
    const int count = (int)m_records.size();
    m_nCount = count;
    if (m_nCursor >= count)
        m_nCursor = m_nCursor - 1;
}

// Drops the records but keeps the layout and the blocks, whose slots are queued for reuse. Empty,
// in contrast, gives up the layout and the memory as well.
void CMemRecord::Zap()
{
    ExclusiveHold hold(*this);
    for (char* slot : m_records)
        PushFreeSlot(slot);
    m_records.clear();
    m_nCount = 0;
    m_nCursor = -1;
}

// The hold ends on return while the pointer goes on referring to the live image. A caller that
// shares the set with other threads must hold a lock of its own for as long as it uses the
// pointer. Writing through it bypasses the modified marks and the sort flag.
char* CMemRecord::GetData(int position)
{
    SharedHold hold(*this);
    return RecordAt(position);
}

// Replaces the whole record, its style word included, so the modified mark is whatever the image
// carries. Any field may have changed, therefore the sort flag is dropped.
void CMemRecord::SetData(const char* image, int position)
{
    if (!image)
        return;
    ExclusiveHold hold(*this);
    char* rec = RecordAt(position);
    if (!rec)
        return;
    CopyImage(rec, image);
    m_bInSortOrder = false;
}

// Exchanges only the pointers in the list; the images stay where they are. Negative positions are
// refused here and do not mean the cursor.
void CMemRecord::Swap(int a, int b)
{
    ExclusiveHold hold(*this);
    const int count = m_nCount;
    if (a < 0 || b < 0 || a >= count || b >= count || a == b)
        return;
    std::swap(m_records[(size_t)a], m_records[(size_t)b]);
    m_bInSortOrder = false;
}

DWORD CMemRecord::GetItemExtendStyle(int position)
{
    SharedHold hold(*this);
    const char* rec = RecordAt(position);
    return rec ? ReadStyle(rec) : 0;
}

// Changes only the bits set in mask: style 5 with mask 6 and value 2 becomes (2 & 6) | (5 & ~6) =
// 3.
void CMemRecord::SetItemExtendStyle(DWORD mask, DWORD value, int position)
{
    ExclusiveHold hold(*this);
    char* rec = RecordAt(position);
    if (rec)
        WriteStyle(rec, (value & mask) | (ReadStyle(rec) & ~mask));
}

// ---------------------------------------------------------------------------
// fields

int CMemRecord::FindIndex(const char* name)
{
    if (!name)
        return -1;
    SharedHold hold(*this);
    // Compares at most 31 bytes, the longest name a field can store, so a longer name finds the
    // field that holds its first 31 bytes. Case matters, and the first of several equal names
    // wins.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (strncmp(m_fields[i].szName, name, 31) == 0)
            return (int)i;
    return -1;
}

int CMemRecord::FindIndex(UINT identity)
{
    // 0 is the identity of a field that was never given one, so it must not match. Among fields
    // with the same identity the first is found.
    if (identity == 0)
        return -1;
    SharedHold hold(*this);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].dwIdentity == identity)
            return (int)i;
    return -1;
}

// To be used under the lock, as the field list may change otherwise. The -1 of a failed FindIndex
// is refused too, which lets the name forms pass its result on unchecked.
#define VALID_COLUMN(c) ((c) >= 0 && (size_t)(c) < m_fields.size())

UINT CMemRecord::GetFieldIDentity(int column)
{
    SharedHold hold(*this);
    return VALID_COLUMN(column) ? m_fields[(size_t)column].dwIdentity : 0;
}

void CMemRecord::SetFieldIDentity(int column, UINT identity)
{
    ExclusiveHold hold(*this);
    if (VALID_COLUMN(column))
        m_fields[(size_t)column].dwIdentity = identity;
}

int CMemRecord::GetFieldType(int column)
{
    SharedHold hold(*this);
    return VALID_COLUMN(column) ? m_fields[(size_t)column].cType : 0;
}

int CMemRecord::GetFieldViewWidth(int column)
{
    SharedHold hold(*this);
    return VALID_COLUMN(column) ? m_fields[(size_t)column].nViewWidth : 0;
}

void CMemRecord::SetFieldViewWidth(int column, int width)
{
    ExclusiveHold hold(*this);
    if (VALID_COLUMN(column))
        m_fields[(size_t)column].nViewWidth = (SHORT)width;
}

DWORD CMemRecord::GetFieldExtendStyle(int column)
{
    SharedHold hold(*this);
    return VALID_COLUMN(column) ? m_fields[(size_t)column].dwExtendStyle : 0;
}

void CMemRecord::SetFieldExtendStyle(DWORD mask, DWORD value, int column)
{
    ExclusiveHold hold(*this);
    if (VALID_COLUMN(column))
    {
        DWORD& s = m_fields[(size_t)column].dwExtendStyle;
        s = (value & mask) | (s & ~mask);
    }
}

// Each out pointer may be NULL when that item is not wanted; name needs room for 32 bytes. For an
// invalid column the outputs are left untouched.
bool CMemRecord::GetFieldInfo(int column, char* name, BYTE* type, int* width, int* viewWidth,
                              int* decimals)
{
    SharedHold hold(*this);
    if (!VALID_COLUMN(column))
        return false;
    const tagFIELDINFO& f = m_fields[(size_t)column];
    if (name)
    {
        const size_t n = strnlen(f.szName, 31);
        memcpy(name, f.szName, n);
        name[n] = 0;
    }
    if (type)
        *type = (BYTE)f.cType;
    if (width)
        *width = f.nWidth;
    if (viewWidth)
        *viewWidth = f.nViewWidth;
    if (decimals)
        *decimals = f.nDecimals;
    return true;
}

// NULL and empty names are ignored, so a field keeps a name. Longer ones are cut to 31 bytes, and
// the rest is zeroed so that nothing of the old name remains.
void CMemRecord::SetFieldName(int column, const char* name)
{
    if (!name || !name[0])
        return;
    ExclusiveHold hold(*this);
    if (!VALID_COLUMN(column))
        return;
    char* dest = m_fields[(size_t)column].szName;
    const size_t n = strnlen(name, 31);
    memcpy(dest, name, n);
    memset(dest + n, 0, 32 - n);
}

// ---------------------------------------------------------------------------
// values

void CMemRecord::MarkModified(int column, char* record)
{
    // Marks both the column and the record, even when the written value equals the old one.
    m_fields[(size_t)column].dwExtendStyle |= MEMRECORD_MODIFIED;
    WriteStyle(record, ReadStyle(record) | MEMRECORD_MODIFIED);
    // Only a change in the sort column can break the order; writes to other columns keep the
    // binary search usable.
    if (column == m_nSortField)
        m_bInSortOrder = false;
}

// Converts the text to the field's type and stores it. The caller holds the exclusive lock and has
// checked the record, the column and that text is not NULL. A text longer than the width is cut:
// "ABCDEFGH" in a field of width 6 becomes "ABCDEF".
void CMemRecord::SetTextUnlocked(int column, const char* text, char* rec)
{
    const tagFIELDINFO& f = m_fields[(size_t)column];
    char* p = rec + f.nOffset;
    switch (f.cType)
    {
    case 'I':
        WriteI(p, numtext::ParseDecimalLong(text));
        break;
    case 'R':
        WriteR(p, numtext::ParseDecimalDouble(text));
        break;
    default:
    {
        // At most width bytes; the rest of the width is NUL. The terminator
        // byte after the width is never written here.
        const size_t n = strnlen(text, (size_t)f.nWidth);
        memcpy(p, text, n);
        memset(p + n, 0, (size_t)f.nWidth - n);
        break;
    }
    }
    MarkModified(column, rec);
}

void CMemRecord::SetLongUnlocked(int column, LONG value, char* rec)
{
    const tagFIELDINFO& f = m_fields[(size_t)column];
    char* p = rec + f.nOffset;
    switch (f.cType)
    {
    case 'I':
        WriteI(p, value);
        MarkModified(column, rec);
        break;
    case 'R':
        WriteR(p, (double)value);
        MarkModified(column, rec);
        break;
    // SetTextUnlocked also sets the marks, so this branch does not. The width has to hold all
    // digits and the sign, as a longer text is cut.
    default:
    {
        char text[16];
        numtext::FormatLong(value, text, sizeof text);
        SetTextUnlocked(column, text, rec);
        break;
    }
    }
}

// On a text field the value is written with five decimals and then cut to the width: 1.5 becomes
// "1.50000", of which a field of width 6 keeps "1.5000".
void CMemRecord::SetDoubleUnlocked(int column, double value, char* rec)
{
    const tagFIELDINFO& f = m_fields[(size_t)column];
    char* p = rec + f.nOffset;
    switch (f.cType)
    {
    case 'I':
        WriteI(p, numtext::DoubleToLong(value));
        MarkModified(column, rec);
        break;
    case 'R':
        WriteR(p, value);
        MarkModified(column, rec);
        break;
    default:
    {
        // "%.5f" of the largest double is 316 characters.
        char text[400];
        const int n = snprintf(text, sizeof text, "%.5f", value);
        if (n < 0 || (size_t)n >= sizeof text)
            text[0] = 0;
        SetTextUnlocked(column, text, rec);
        break;
    }
    }
}

// NULL changes nothing, whereas "" clears a text field.
void CMemRecord::Set(int column, const char* text, int position)
{
    if (!text)
        return;
    ExclusiveHold hold(*this);
    char* rec = RecordAt(position);
    if (rec && VALID_COLUMN(column))
        SetTextUnlocked(column, text, rec);
}

void CMemRecord::Set(int column, LONG value, int position)
{
    ExclusiveHold hold(*this);
    char* rec = RecordAt(position);
    if (rec && VALID_COLUMN(column))
        SetLongUnlocked(column, value, rec);
}

void CMemRecord::Set(int column, double value, int position)
{
    ExclusiveHold hold(*this);
    char* rec = RecordAt(position);
    if (rec && VALID_COLUMN(column))
        SetDoubleUnlocked(column, value, rec);
}

// The name forms look the column up under the same exclusive hold, so the
// layout cannot change between the look-up and the write.
void CMemRecord::Set(const char* name, const char* text, int position)
{
    // FindIndex and the column form of Set take holds of their own inside this one, so the lock
    // must let its owner nest them. An unknown name gives column -1, which the column form
    // ignores.
    ExclusiveHold hold(*this);
    Set(FindIndex(name), text, position);
}

void CMemRecord::Set(const char* name, LONG value, int position)
{
    ExclusiveHold hold(*this);
    Set(FindIndex(name), value, position);
}

void CMemRecord::Set(const char* name, double value, int position)
{
    ExclusiveHold hold(*this);
    Set(FindIndex(name), value, position);
}

// Writes the text form of a field into buf. With len of at least 1 the result including its
// terminator stays within len: len 5 turns "ABCDEF" into "ABCD". With len 0 or less a text is
// copied in full, so buf needs the field's width plus one byte.
char* CMemRecord::ItemTextUnlocked(int column, char* buf, int len, char* rec)
{
    const tagFIELDINFO& f = m_fields[(size_t)column];
    const char* p = rec + f.nOffset;
    switch (f.cType)
    {
    case 'I':
        numtext::FormatLong(ReadI(p), buf,
                            len >= 1 && (size_t)len < kNumberRoom ? (size_t)len : kNumberRoom);
        break;
    case 'R':
        numtext::FormatReal(ReadR(p), f.nDecimals, buf,
                            len >= 1 && (size_t)len < kNumberRoom ? (size_t)len : kNumberRoom);
        break;
    default:
    {
        size_t n = strnlen(p, (size_t)f.nWidth);
        if (len >= 1 && n > (size_t)len - 1)
            n = (size_t)len - 1;
        memcpy(buf, p, n);
        buf[n] = 0;
        break;
    }
    }
    return buf;
}

char* CMemRecord::GetItemText(int column, char* buf, int len, int position)
{
    if (!buf)
        return nullptr;
    // Emptied before the look-up, so an invalid record or column reads as "".
    buf[0] = 0;
    SharedHold hold(*this);
    char* rec = RecordAt(position);
    if (rec && VALID_COLUMN(column))
        ItemTextUnlocked(column, buf, len, rec);
    return buf;
}

char* CMemRecord::GetItemText(const char* name, char* buf, int len, int position)
{
    SharedHold hold(*this);
    return GetItemText(FindIndex(name), buf, len, position);
}

char* CMemRecord::GetText(int column, char* buf, int position)
{
    // Passes no length, so buf must be large enough for the whole field: its width plus one for a
    // text, up to 128 bytes for a number.
    return GetItemText(column, buf, 0, position);
}

char* CMemRecord::GetText(const char* name, char* buf, int position)
{
    return GetItemText(name, buf, 0, position);
}

char* CMemRecord::GetString(int column, char* buf, int position)
{
    return GetItemText(column, buf, 0, position);
}

char* CMemRecord::GetString(const char* name, char* buf, int position)
{
    return GetItemText(name, buf, 0, position);
}

// Avoids a copy for text fields by returning a pointer into the record itself; buf is then unused.
// Numbers have no stored text and are written into buf. The result is NULL, not "", when the
// record or column is invalid or a number comes without a buffer.
char* CMemRecord::GetDirectText(int column, char* buf, int position)
{
    SharedHold hold(*this);
    char* rec = RecordAt(position);
    if (!rec || !VALID_COLUMN(column))
        return nullptr;
    const tagFIELDINFO& f = m_fields[(size_t)column];
    // The returned text ends at the terminator byte that CopyImage sets and SetTextUnlocked leaves
    // alone. The pointer stays tied to the record after the hold ends, so later writes to the
    // field show through it.
    if (f.cType != 'I' && f.cType != 'R')
        return rec + f.nOffset;
    if (!buf)
        return nullptr;
    buf[0] = 0;
    return ItemTextUnlocked(column, buf, 0, rec);
}

char* CMemRecord::GetDirectText(const char* name, char* buf, int position)
{
    SharedHold hold(*this);
    return GetDirectText(FindIndex(name), buf, position);
}

// Reads a field of any type as an integer. An invalid record or column gives 0, which cannot be
// told from a stored 0; FindIndex can settle beforehand whether the column exists.
LONG CMemRecord::GetLong(int column, int position)
{
    SharedHold hold(*this);
    const char* rec = RecordAt(position);
    if (!rec || !VALID_COLUMN(column))
        return 0;
    const tagFIELDINFO& f = m_fields[(size_t)column];
    const char* p = rec + f.nOffset;
    switch (f.cType)
    {
    case 'I':
        return ReadI(p);
    case 'R':
        return numtext::DoubleToLong(ReadR(p));
    default:
        // The width limits the parse to this field's own bytes.
        return numtext::ParseDecimalLong(p, (size_t)f.nWidth);
    }
}

LONG CMemRecord::GetLong(const char* name, int position)
{
    SharedHold hold(*this);
    return GetLong(FindIndex(name), position);
}

double CMemRecord::GetDouble(int column, int position)
{
    SharedHold hold(*this);
    const char* rec = RecordAt(position);
    if (!rec || !VALID_COLUMN(column))
        return 0.0;
    const tagFIELDINFO& f = m_fields[(size_t)column];
    const char* p = rec + f.nOffset;
    switch (f.cType)
    {
    case 'I':
        // A 32-bit integer fits a double exactly, so nothing is lost here.
        return ReadI(p);
    case 'R':
        return ReadR(p);
    default:
        return numtext::ParseDecimalDouble(p, (size_t)f.nWidth);
    }
}

double CMemRecord::GetDouble(const char* name, int position)
{
    // The shared hold spans look-up and read, so the column number cannot go stale between them.
    // An unknown name gives 0.0.
    SharedHold hold(*this);
    return GetDouble(FindIndex(name), position);
}

/*
 * Gives access to a CMemRecord by field identity instead of column number, and adds searching,
 * filtering and copying between sets on top. A handle either owns its set or shares one owned
 * elsewhere, as the OWNER flag tells. Most methods obtain the set through GetMemRecord, turn
 * identities into columns with FindIndex, and then pass on the column and position. Comparisons
 * and field copies go through TextForm, which takes the set's shared lock for one field at a time,
 * so a longer operation isn't atomic as a whole.
 */
#include "records/FixRecord.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/TextScan.h"

// --- CFixFieldValue ---

CFixFieldValue::CFixFieldValue(UINT identity, const char* text)
    : nIdentity(identity), kind(Text), pszText(text), nValue(0), m_szLong{}
{
}
CFixFieldValue::CFixFieldValue(int identity, const char* text)
    : CFixFieldValue((UINT)identity, text)
{
}
// The number is kept in nValue and also as decimal text, because FilterFrom and LocateEx compare
// texts, while LocateExact can compare numbers.
CFixFieldValue::CFixFieldValue(UINT identity, LONG value)
    : nIdentity(identity), kind(Long), pszText(nullptr), nValue(value), m_szLong{}
{
    SetLong(value);
}
CFixFieldValue::CFixFieldValue(int identity, LONG value) : CFixFieldValue((UINT)identity, value) {}

void CFixFieldValue::SetLong(LONG value)
{
    snprintf(m_szLong, sizeof m_szLong, "%d", value);
}

// --- CFixRecord: handle and ownership ---

namespace
{
// "%d" of a 32-bit value; 12 bytes hold any.
struct LongText
{
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[12];
    explicit LongText(LONG v) { snprintf(text, sizeof text, "%d", v); }
};

// The pairs before the first identity 0.
size_t ListLength(const CFixFieldValue* pairs, size_t n)
{
    // A null list counts as empty whatever n says. An empty list sets no condition, so every
    // record matches it.
    if (!pairs)
        return 0;
    // Identities 5, 0, 7 give a length of 1: the pair after the 0 is never looked at.
    for (size_t i = 0; i < n; ++i)
        if (pairs[i].nIdentity == 0)
            return i;
    return n;
}
} // namespace

CFixRecord::CFixRecord() = default;

// Starts without a set, so the assignment gives the new handle its own copy. A source without a
// set leaves it without one too.
CFixRecord::CFixRecord(const CFixRecord& source) : CFixRecord()
{
    *this = source;
}

CFixRecord::~CFixRecord()
{
    Detach();
}

// Shares set without taking ownership, so set must outlive its use here. A null set just detaches,
// and the next GetMemRecord then creates a new one.
void CFixRecord::Attach(CMemRecord* set)
{
    if (set && set == m_pRecord)
        return; // detaching first would delete the set about to be attached
    Detach();
    m_pRecord = set;
}

void CFixRecord::Detach()
{
    // Only an owned set is deleted. The flag is cleared along with it, or a set attached later
    // would be deleted as if owned.
    if (m_dwFlags & OWNER)
    {
        m_dwFlags &= ~(DWORD)OWNER;
        delete m_pRecord;
    }
    m_pRecord = nullptr;
}

// Creates an empty, owned set on first use, so callers needn't test for null. Methods that must
// not create one, such as Update and LocateExact, test m_pRecord themselves.
CMemRecord* CFixRecord::GetMemRecord()
{
    if (!m_pRecord)
    {
        m_pRecord = new CMemRecord;
        m_dwFlags |= OWNER;
    }
    return m_pRecord;
}

// Assigning a pointer shares the source's set, while assigning a reference copies it. If the
// source owns the set, this handle must not use it after the source detaches or is destroyed.
CFixRecord& CFixRecord::operator=(CFixRecord* source)
{
    if (!source || source == this)
        return *this;
    CMemRecord* set = source->GetMemRecord();
    if (set == m_pRecord)
        return *this; // already shared: freeing it would leave both handles dangling
    Attach(set);
    return *this;
}

CFixRecord& CFixRecord::operator=(const CFixRecord& source)
{
    // A source without a set leaves this handle as it was; it doesn't empty it.
    if (&source == this || !source.m_pRecord)
        return *this;
    if (source.m_pRecord == m_pRecord && (m_dwFlags & OWNER))
        return *this; // a copy of the set onto itself
    // Dropping the shared pointer makes GetMemRecord create a new set, so the copy below can't
    // overwrite records that other handles see.
    if (!(m_dwFlags & OWNER))
        m_pRecord = nullptr; // shared: forgotten, never deleted
    GetMemRecord();
    m_dwFlags |= OWNER;
    *m_pRecord = *source.m_pRecord;
    return *this;
}

// --- single fields ---

CString CFixRecord::TextForm(CMemRecord* set, int column, int position)
{
    // A C text is a pointer into the record: copy it while the set is held,
    // so that no other thread rewrites it in between. The text forms of I
    // and R are bounded by the 128-byte work buffer.
    char work[128];
    set->acquireLockShared();
    // A null text becomes "", so the result can go straight to strcmp.
    const char* p = set->GetDirectText(column, work, position);
    CString text(p ? p : "");
    set->releaseLockShared();
    return text;
}

CString CFixRecord::Get(UINT identity, int position)
{
    CMemRecord* set = GetMemRecord();
    // The identity is looked up on each call. Loops over many records, as in LocateEx, resolve
    // their columns once beforehand.
    return TextForm(set, set->FindIndex(identity), position);
}

char* CFixRecord::GetItemText(UINT identity, char* buf, int len, int position)
{
    CMemRecord* set = GetMemRecord();
    return set->GetItemText(set->FindIndex(identity), buf, len, position);
}

LONG CFixRecord::GetLong(UINT identity, int position)
{
    CMemRecord* set = GetMemRecord();
    return set->GetLong(set->FindIndex(identity), position);
}

double CFixRecord::GetDouble(UINT identity, int position)
{
    CMemRecord* set = GetMemRecord();
    return set->GetDouble(set->FindIndex(identity), position);
}

void CFixRecord::Set(UINT identity, LONG value, int position)
{
    CMemRecord* set = GetMemRecord();
    set->Set(set->FindIndex(identity), value, position);
}

void CFixRecord::Set(UINT identity, double value, int position)
{
    CMemRecord* set = GetMemRecord();
    set->Set(set->FindIndex(identity), value, position);
}

void CFixRecord::Set(UINT identity, const char* text, int position)
{
    CMemRecord* set = GetMemRecord();
    set->Set(set->FindIndex(identity), text, position);
}

int CFixRecord::Find(UINT identity, const char* text)
{
    CMemRecord* set = GetMemRecord();
    return set->Find(set->FindIndex(identity), text);
}

// io carries the key in and the result out. It is written only after a record was found, so a
// return of -1 comes before any write here.
int CFixRecord::GetResult(UINT keyIdentity, UINT resultIdentity, char* io, int ioSize)
{
    if (!io || ioSize < 1)
        return -1;
    CMemRecord* set = GetMemRecord();
    const int key = set->FindIndex(keyIdentity);
    if (key < 0)
        return -1;
    const int found = set->Locate(key, io);
    if (found < 0)
        return -1;
    CString result = TextForm(set, set->FindIndex(resultIdentity), found);
    // One byte is held back for the terminator, so an ioSize of 1 yields an empty text.
    size_t n = records_detail::CutLength(result, (size_t)result.GetLength(), (size_t)ioSize - 1);
    memcpy(io, (const char*)result, n);
    io[n] = 0;
    return found;
}

CString CFixRecord::GetDictText(UINT keyIdentity, UINT textIdentity, const char* value)
{
    CMemRecord* set = GetMemRecord();
    const int key = set->FindIndex(keyIdentity);
    const int text = set->FindIndex(textIdentity);
    // When either field is unknown or no record matches, the value itself is returned, so a code
    // without an entry still shows as the code.
    if (value && key >= 0 && text >= 0)
    {
        const int found = set->Find(key, value);
        if (found >= 0)
            return TextForm(set, text, found);
    }
    return CString(value);
}

CString CFixRecord::GetDictText(UINT keyIdentity, UINT textIdentity, LONG value)
{
    // The temporary LongText lives until the end of this full expression, long enough for the call
    // to use its buffer.
    return GetDictText(keyIdentity, textIdentity, LongText(value).text);
}

// --- tables ---

void CFixRecord::Create(const tagFIXHEADERINFO* table)
{
    if (!table)
        return;
    std::string spec;
    size_t n = 0;
    // The table must end with an entry whose nIdentity is not above 0, as nothing else stops this
    // walk. Two entries build "name1[type1],name2[type2]".
    for (; table[n].nIdentity > 0; ++n)
    {
        if (n)
            spec += ',';
        // The texts are fixed arrays: never read past them.
        spec.append(table[n].szName, strnlen(table[n].szName, sizeof table[n].szName));
        spec += '[';
        spec.append(table[n].szType, strnlen(table[n].szType, sizeof table[n].szType));
        spec += ']';
    }
    // An empty table leaves the present set untouched.
    if (n == 0)
        return;
    CMemRecord* set = GetMemRecord();
    set->Create(spec.c_str());
    // Runs after the set's Create, when the columns exist. Column j belongs to table entry j
    // because the spec was built in that order.
    for (size_t j = 0; j < n; ++j)
    {
        set->SetFieldIDentity((int)j, (UINT)table[j].nIdentity);
        set->SetFieldExtendStyle(0xFFFFFFFFu, table[j].dwExtendStyle, (int)j);
    }
}

// Copies one record field by field, pairing columns by identity, so the two sets may order them
// differently. Columns without an identity or without a partner in the source keep their value.
void CFixRecord::Update(CFixRecord* source, int sourcePosition, int position)
{
    if (!m_pRecord || !source || !source->m_pRecord)
        return;
    CMemRecord* set = m_pRecord;
    CMemRecord* from = source->m_pRecord;
    const int fields = set->GetFCount();
    for (int col = 0; col < fields; ++col)
    {
        const UINT id = set->GetFieldIDentity(col);
        if (id == 0)
            continue;
        const int srcCol = from->FindIndex(id);
        if (srcCol < 0)
            continue;
        // The value travels as text, also between fields of different types. TextForm returns a
        // copy and has released its lock by now, so both sides may be the same set.
        set->Set(col, (const char*)TextForm(from, srcCol, sourcePosition), position);
    }
}

void CFixRecord::Append(CFixRecord* source, int sourcePosition)
{
    if (!source)
        return;
    CMemRecord* from = source->GetMemRecord();
    // Fix the source record first: when source is this handle, the append
    // moves the cursor that a position of -1 stands for.
    if (sourcePosition < 0)
        sourcePosition = from->GetNo();
    if (!m_pRecord)
    {
        // Only a handle without a set takes over the source's structure here. An existing set
        // without fields is left alone and nothing is appended.
        GetMemRecord()->CreateFrom(from);
    }
    CMemRecord* set = m_pRecord;
    if (set->GetFCount() == 0)
        return;
    // Success is judged by the record count before and after the append.
    const int before = set->GetCount();
    const int at = set->Append(nullptr, true);
    if (set->GetCount() == before)
        return; // no room for a record
    Update(source, sourcePosition, at);
}

void CFixRecord::GroupFrom(CFixRecord* source, UINT keyIdentity)
{
    GroupFrom(source, 1, &keyIdentity);
}

void CFixRecord::GroupFrom(CFixRecord* source, int n, const UINT* keyIdentities)
{
    if (!source)
        return;
    // Any count below 1 (or no key list) groups without keys: everything
    // folds into one record.
    if (n < 1 || !keyIdentities)
        n = 0;
    CMemRecord* from = source->GetMemRecord();
    std::vector<int> columns((size_t)n);
    // An unknown identity keeps its place in the list with the negative column from FindIndex.
    for (int i = 0; i < n; ++i)
        columns[(size_t)i] = from->FindIndex(keyIdentities[i]);
    GetMemRecord()->GroupFrom(from, n, columns.data());
}

void CFixRecord::FilterFrom(CFixRecord* source, FieldValues pairs)
{
    FilterFrom(source, pairs.begin(), pairs.size());
}

// Adds the matching records behind those already in this set. Fields are then filled by Update, so
// a set with its own structure receives only the identities it shares with the source.
void CFixRecord::FilterFrom(CFixRecord* source, const CFixFieldValue* pairs, size_t n)
{
    if (!source)
        return;
    CMemRecord* from = source->GetMemRecord();
    if (from->GetFCount() == 0)
        return;
    CMemRecord* set = GetMemRecord();
    if (set->GetFCount() == 0)
        set->CreateFrom(from);
    struct Kept
    {
        int column;
        const char* text;
    };
    std::vector<Kept> kept;
    n = ListLength(pairs, n);
    for (size_t i = 0; i < n; ++i)
    {
        const int col = from->FindIndex(pairs[i].nIdentity);
        // A condition on an unknown identity is dropped, so if none is known, every record is
        // copied.
        if (col >= 0)
            kept.push_back({col, pairs[i].TextValue()});
    }
    // The count at the start: with source == this, the appended records are
    // not examined again (the walk would never end).
    const int count = from->GetCount();
    // With source == this, 5 records and 2 matches, the set grows to 7 but the walk ends after
    // record 4.
    for (int r = 0; r < count; ++r)
    {
        bool match = true;
        for (const Kept& k : kept)
            if (strcmp(TextForm(from, k.column, r), k.text) != 0)
            {
                match = false;
                break;
            }
        if (match)
            Append(source, r);
    }
}

void CFixRecord::FilterWhile(CFixRecord* source, UINT identity, const char* text)
{
    FilterFrom(source, {CFixFieldValue(identity, text)});
}

void CFixRecord::FilterWhile(CFixRecord* source, UINT identity, LONG value)
{
    // The number is compared as decimal text, so 5 matches "5" but not "05".
    FilterFrom(source, {CFixFieldValue(identity, value)});
}

int CFixRecord::LocateEx(FieldValues pairs)
{
    return LocateEx(pairs.begin(), pairs.size());
}

// Returns the first record whose texts equal all pairs, or -1. Unlike in FilterFrom, a pair with
// an unknown identity is kept and still compared, using its negative column.
int CFixRecord::LocateEx(const CFixFieldValue* pairs, size_t n)
{
    CMemRecord* set = GetMemRecord();
    n = ListLength(pairs, n);
    std::vector<int> columns(n);
    for (size_t i = 0; i < n; ++i)
        columns[i] = set->FindIndex(pairs[i].nIdentity);
    const int count = set->GetCount();
    for (int r = 0; r < count; ++r)
    {
        bool match = true;
        for (size_t i = 0; i < n && match; ++i)
            match = strcmp(TextForm(set, columns[i], r), pairs[i].TextValue()) == 0;
        if (match)
            return r;
    }
    return -1;
}

int CFixRecord::LocateExact(FieldValues pairs)
{
    return LocateExact(pairs.begin(), pairs.size());
}

int CFixRecord::LocateExact(const CFixFieldValue* pairs, size_t n)
{
    if (!m_pRecord || m_pRecord->GetCount() == 0)
        return -1;
    CMemRecord* set = m_pRecord;
    struct Usable
    {
        int column;
        bool isText; // C field, else I field
        const CFixFieldValue* pair;
    };
    std::vector<Usable> usable;
    n = ListLength(pairs, n);
    for (size_t i = 0; i < n; ++i)
    {
        const int col = set->FindIndex(pairs[i].nIdentity);
        const int type = set->GetFieldType(col);
        // Pairs on fields of other types are ignored, not failed. If none is usable, record 0 is
        // returned.
        if (type == 'C' || type == 'I')
            usable.push_back({col, type == 'C', &pairs[i]});
    }
    const int count = set->GetCount();
    for (int r = 0; r < count; ++r)
    {
        bool match = true;
        for (const Usable& u : usable)
        {
            if (u.isText || u.pair->kind == CFixFieldValue::Text)
                match = strcmp(TextForm(set, u.column, r), u.pair->TextValue()) == 0;
            else
                match = set->GetLong(u.column, r) == u.pair->nValue;
            if (!match)
                break;
        }
        if (match)
            return r;
    }
    return -1;
}

// Stores in each record's target field the position of the record in other that has the same key.
// These are plain positions, so they go stale once records in other are deleted or moved.
void CFixRecord::UpdateKeyValue(UINT keyIdentity, UINT targetIdentity, CFixRecord* other)
{
    if (!other)
        return;
    CMemRecord* set = GetMemRecord();
    const int key = set->FindIndex(keyIdentity);
    const int target = set->FindIndex(targetIdentity);
    if (key < 0 || target < 0 || set->GetCount() == 0)
        return;
    CMemRecord* lookup = other->GetMemRecord();
    const int otherKey = lookup->FindIndex(keyIdentity);
    if (otherKey < 0)
        return;
    const int count = set->GetCount();
    for (int r = 0; r < count; ++r)
    {
        const int found = lookup->Find(otherKey, TextForm(set, key, r));
        // A negative result, meaning no match, is stored too and replaces the old value.
        set->Set(target, (LONG)found, r);
    }
}

// Deletes every matching record in the set and doesn't stop at the first one that differs. A null
// text deletes nothing.
void CFixRecord::DeleteWhile(UINT identity, const char* text)
{
    if (!text)
        return;
    CMemRecord* set = GetMemRecord();
    const int col = set->FindIndex(identity);
    if (col < 0)
        return;
    // The count is read again on each pass because Delete shrinks the set. Deleting "A" from A, A,
    // B removes record 0 twice, then steps past B and ends.
    for (int r = 0; r < set->GetCount();)
    {
        if (strcmp(TextForm(set, col, r), text) == 0)
            set->Delete(r); // the next record moves up to r
        else
            ++r;
    }
}

void CFixRecord::DeleteWhile(UINT identity, LONG value)
{
    DeleteWhile(identity, LongText(value).text);
}

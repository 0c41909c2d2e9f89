// CFixRecord: the handle through which the application and the grids use a
// record set. It refers to one CMemRecord, owned or shared, and addresses
// fields by identity (the protocol's numeric tag) instead of by column.
// tagFIXHEADERINFO: one entry of the static column tables that lay out the
// sets of the answer tables.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "records/MemRecord.h"

// One column of a column table; an entry whose identity is 0 or negative
// ends the table. The layout is exchanged between modules: 72 bytes.
struct tagFIXHEADERINFO
{
    int nIdentity;       // the field's protocol tag; <= 0 ends the table
    char szName[32];     // name and column caption; not empty, no ',' or '['
    char szType[32];     // C<width>, N<width> or R<width>.<decimals>
    DWORD dwExtendStyle; // the field extend style word given to the field
};
static_assert(sizeof(tagFIXHEADERINFO) == 72, "column table entry layout");

// One (identity, value) pair of a multi-field filter or search. The value is
// a text or a 32-bit integer; the kind travels with it, so nothing is read
// as the wrong type. In a list, a pair whose identity is 0 ends the list.
struct AFX_EXT_CLASS CFixFieldValue
{
    enum Kind
    {
        Text,
        Long
    };
    CFixFieldValue(UINT identity, const char* text);
    CFixFieldValue(int identity, const char* text);
    CFixFieldValue(UINT identity, LONG value);
    CFixFieldValue(int identity, LONG value);

    // The value as text: a Text value itself ("" for NULL), a Long value's
    // "%d" text.
    const char* TextValue() const { return kind == Long ? m_szLong : (pszText ? pszText : ""); }

    UINT nIdentity;
    Kind kind;
    const char* pszText; // Text: the value; Long: NULL
    LONG nValue;         // Long: the value; Text: 0

private:
    void SetLong(LONG value);
    char m_szLong[12];
};

class AFX_EXT_CLASS CFixRecord
{
public:
    typedef std::initializer_list<CFixFieldValue> FieldValues;

    // No set, not owning.
    CFixRecord();
    // An independent, owned copy of source's set (none when source has none):
    // two handles never both own one set.
    CFixRecord(const CFixRecord& source);
    // Detach: an owned set is deleted.
    virtual ~CFixRecord();

    // --- handle and ownership ---
    // Detach, then refer to set without owning it. Attaching the set this
    // handle already refers to changes nothing (an owned set stays owned).
    void Attach(CMemRecord* set);
    // When owning: delete the set. In every case forget it.
    void Detach();
    // The set; a handle without one first makes an empty owned set.
    CMemRecord* GetMemRecord();
    // TRUE while this handle owns its set.
    bool IsOwner() const { return (m_dwFlags & OWNER) != 0; }
    // Shares source's set (made there when it had none). Nothing happens when
    // source is NULL or this handle, or when source's set already is this
    // handle's set (owned or not): the set is never freed under a handle
    // that still refers to it.
    CFixRecord& operator=(CFixRecord* source);
    // Deep copy. Nothing when source has no set, is this handle, or this
    // handle owns the very set source refers to. Otherwise a set this handle
    // does not own is forgotten (not deleted), an owned set is made when
    // there is none, and it is assigned from source's set (a source set
    // without fields leaves it unchanged).
    CFixRecord& operator=(const CFixRecord& source);

    void acquireLockShared() { GetMemRecord()->acquireLockShared(); }
    void releaseLockShared() { GetMemRecord()->releaseLockShared(); }
    void acquireLockExclusive() { GetMemRecord()->acquireLockExclusive(); }
    void releaseLockExclusive() { GetMemRecord()->releaseLockExclusive(); }

    int GetCount() { return GetMemRecord()->GetCount(); }
    int GetFCount() { return GetMemRecord()->GetFCount(); }
    // Column of an identity; -1 when no field carries it.
    int FindIndex(UINT identity) { return GetMemRecord()->FindIndex(identity); }
    // Identity of a column; 0 when the column is invalid.
    UINT GetIndexID(int column) { return GetMemRecord()->GetFieldIDentity(column); }

    // --- single fields (the record position last; -1 = the cursor) ---
    // The text form (C as stored, I "%d", R with the field's decimals); ""
    // for an absent identity or an invalid record.
    CString Get(UINT identity, int position = -1);
    // CMemRecord::GetItemText of the identity's column.
    char* GetItemText(UINT identity, char* buf, int len, int position = -1);
    LONG GetLong(UINT identity, int position = -1);
    double GetDouble(UINT identity, int position = -1);
    // CMemRecord::Set of the identity's column; an absent identity is ignored.
    void Set(UINT identity, LONG value, int position = -1);
    void Set(UINT identity, double value, int position = -1);
    void Set(UINT identity, const char* text, int position = -1);
    // CMemRecord::Find on the identity's column (a binary search when it is
    // the remembered sort field and the set is still in that order); -1.
    int Find(UINT identity, const char* text);
    // Finds the first record whose key field equals io (a linear search);
    // then io is replaced by the text form of resultIdentity's field of that
    // record ("" when that identity is absent), cut to ioSize-1 bytes on a
    // character boundary, and the position is returned. -1 (io unchanged)
    // when the key identity is absent, nothing matches or ioSize < 1.
    int GetResult(UINT keyIdentity, UINT resultIdentity, char* io, int ioSize = 128);
    // The text of the dictionary entry whose key is value: when the set has
    // both identities and a record's key equals value (Find), the text form
    // of its text field; otherwise value itself (a code missing from the
    // dictionary shows as the code).
    CString GetDictText(UINT keyIdentity, UINT textIdentity, const char* value);
    CString GetDictText(UINT keyIdentity, UINT textIdentity, LONG value);

    // --- tables ---
    // Lays the set out from a column table (entries up to the first identity
    // <= 0): fields "name[type]" in order, column j taking entry j's identity
    // and extend style. A table without entries changes nothing.
    void Create(const tagFIXHEADERINFO* table);
    // Copies every field of this set that source also has (by identity)
    // from source's record into this record, through the text forms. Nothing
    // when this handle has no set or its set no fields.
    void Update(CFixRecord* source, int sourcePosition = -1, int position = -1);
    // Appends one record, cursor on it, filled from source's record by
    // identity. A handle without a set first takes source's layout; a set
    // without fields takes nothing. The source record is chosen before the
    // append, so source may be this handle.
    void Append(CFixRecord* source, int sourcePosition = -1);
    // CMemRecord::GroupFrom of source's set into this set, the identities
    // turned into source's columns (an absent one takes no part). A count
    // below 1 groups without keys: every record folds into one.
    void GroupFrom(CFixRecord* source, UINT keyIdentity);
    void GroupFrom(CFixRecord* source, int n, const UINT* keyIdentities);
    // Appends every source record whose text forms equal the pairs' texts
    // (pairs on identities source lacks are dropped; with none left every
    // record is appended). A set without fields first takes source's layout.
    // Only the records source has at the start are examined, so source may
    // be this handle.
    void FilterFrom(CFixRecord* source, FieldValues pairs);
    void FilterFrom(CFixRecord* source, const CFixFieldValue* pairs, size_t n);
    void FilterWhile(CFixRecord* source, UINT identity, const char* text);
    void FilterWhile(CFixRecord* source, UINT identity, LONG value);
    // First record on which every pair's text equals the field's text form
    // (an absent identity reads as ""); with no pairs 0 on a non-empty set;
    // -1 when nothing matches.
    int LocateEx(FieldValues pairs);
    int LocateEx(const CFixFieldValue* pairs, size_t n);
    // First record on which every usable pair holds: on a C field the stored
    // text equals the text (a Long value: its "%d" text); on an I field the
    // stored integer equals the value (a Text value: the "%d" text of the
    // stored integer equals the text). Pairs on absent identities or R fields
    // are skipped; with none usable the answer is 0. -1 when the handle has
    // no set (none is made), the set is empty or nothing matches.
    int LocateExact(FieldValues pairs);
    int LocateExact(const CFixFieldValue* pairs, size_t n);
    // Stores in each record's target field (as a number) the position in
    // other of the record whose key equals this record's key (Find), or -1.
    // Nothing when either identity is absent here, other is NULL, this set
    // is empty or other lacks the key identity.
    void UpdateKeyValue(UINT keyIdentity, UINT targetIdentity, CFixRecord* other);
    // Deletes every record whose field's text form equals text exactly.
    // Nothing when the identity is absent, text is NULL or the set is empty.
    void DeleteWhile(UINT identity, const char* text);
    void DeleteWhile(UINT identity, LONG value);

private:
    enum
    {
        OWNER = 0x00000001u
    };
    // The text form of a column of a record (copied under the set's lock).
    static CString TextForm(CMemRecord* set, int column, int position);

    CMemRecord* m_pRecord = nullptr;
    DWORD m_dwFlags = 0;
};

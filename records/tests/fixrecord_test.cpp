// CFixRecord: ownership and assignment (including a handle assigned its own
// set), layouts from column tables, copying by identity, filters, searches
// with typed pair lists, look-ups and deletion by value.
#include "records/FixRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
enum : UINT
{
    ID_CODE = 100,
    ID_NAME = 101,
    ID_QTY = 102,
    ID_PRICE = 103,
    ID_POS = 104,
    ID_ABSENT = 999
};

const tagFIXHEADERINFO kOrders[] = {
    {ID_CODE, "CODE", "C8", 0x08000001u},
    {ID_QTY, "QTY", "N10", 0x08000002u},
    {ID_PRICE, "PRICE", "R12.3", 0},
    {ID_NAME, "名称", "C16", 0x08000000u},
    {0, "", "", 0},
};

// A set of orders: (code, quantity, price, name).
struct Row
{
    const char* code;
    LONG qty;
    double price;
    const char* name;
};

void Fill(CFixRecord& r, std::initializer_list<Row> rows)
{
    r.Create(kOrders);
    for (const Row& row : rows)
    {
        r.GetMemRecord()->Append();
        r.Set(ID_CODE, row.code);
        r.Set(ID_QTY, row.qty);
        r.Set(ID_PRICE, row.price);
        r.Set(ID_NAME, row.name);
    }
}

std::string Codes(CFixRecord& r)
{
    std::string s;
    for (int i = 0; i < r.GetCount(); ++i)
        s += std::string(i ? "," : "") + (const char*)r.Get(ID_CODE, i);
    return s;
}

TEST(FixHeaderInfo, LayoutIs72Bytes)
{
    EXPECT_EQ(sizeof(tagFIXHEADERINFO), 72u);
    EXPECT_EQ(offsetof(tagFIXHEADERINFO, szName), 4u);
    EXPECT_EQ(offsetof(tagFIXHEADERINFO, szType), 36u);
    EXPECT_EQ(offsetof(tagFIXHEADERINFO, dwExtendStyle), 68u);
}

TEST(FixRecordCreate, LayoutFromColumnTable)
{
    CFixRecord r;
    r.Create(kOrders);
    ASSERT_EQ(r.GetFCount(), 4);
    char detail[256];
    r.GetMemRecord()->GetDetail(detail);
    EXPECT_STREQ(detail, "CODE[C8],QTY[I4],PRICE[R8.3],名称[C16]");
    const UINT ids[] = {ID_CODE, ID_QTY, ID_PRICE, ID_NAME};
    const DWORD styles[] = {0x08000001u, 0x08000002u, 0, 0x08000000u};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(r.GetIndexID(j), ids[j]);
        EXPECT_EQ(r.FindIndex(ids[j]), j);
        EXPECT_EQ(r.GetMemRecord()->GetFieldExtendStyle(j), styles[j]);
    }
    EXPECT_EQ(r.FindIndex(ID_ABSENT), -1);
    EXPECT_EQ(r.GetIndexID(4), 0u);
    EXPECT_TRUE(r.IsOwner());
}

TEST(FixRecordCreate, EmptyTableMakesNoSet)
{
    const tagFIXHEADERINFO none[] = {{0, "X", "C4", 0}};
    CFixRecord r;
    r.Create(none);
    EXPECT_FALSE(r.IsOwner()); // no set was made
    EXPECT_EQ(r.LocateExact({{ID_CODE, "x"}}), -1);
    EXPECT_FALSE(r.IsOwner()); // LocateExact makes none either
    // An attached set is laid out in place.
    CMemRecord set;
    r.Attach(&set);
    r.Create(kOrders);
    EXPECT_EQ(set.GetFCount(), 4);
    EXPECT_FALSE(r.IsOwner());
}

TEST(FixRecordHandle, FreshHandleMakesItsSetOnFirstUse)
{
    CFixRecord fresh, source;
    Fill(source, {{"A", 1, 1.0, "x"}});
    EXPECT_EQ(fresh.GetCount(), 0);
    EXPECT_TRUE(fresh.IsOwner());
    fresh.Append(&source, 0); // the set exists but has no fields: nothing
    EXPECT_EQ(fresh.GetCount(), 0);

    CFixRecord none;
    none.Append(&source, 0); // no set yet: takes the source's layout
    EXPECT_EQ(none.GetFCount(), 4);
    ASSERT_EQ(none.GetCount(), 1);
    EXPECT_STREQ(none.Get(ID_CODE, 0), "A");
    EXPECT_EQ(none.GetMemRecord()->GetNo(), 0);
}

TEST(FixRecordHandle, PointerAssignmentShares)
{
    CFixRecord owner, view;
    Fill(owner, {{"A", 1, 1.0, "x"}});
    view = &owner;
    EXPECT_FALSE(view.IsOwner());
    EXPECT_EQ(view.GetMemRecord(), owner.GetMemRecord());
    view.Set(ID_CODE, "B", 0);
    EXPECT_STREQ(owner.Get(ID_CODE, 0), "B");

    CFixRecord empty, sharer;
    sharer = &empty; // the source had no set: made there, owned by it
    EXPECT_TRUE(empty.IsOwner());
    EXPECT_EQ(sharer.GetMemRecord(), empty.GetMemRecord());
}

// Assigning a handle its own set, directly or through a handle that shares
// it, must leave the set alive (under ASan a freed set would be reported).
TEST(FixRecordHandle, PointerAssignmentOfOwnSetChangesNothing)
{
    CFixRecord h;
    Fill(h, {{"A", 1, 1.0, "x"}});
    CMemRecord* set = h.GetMemRecord();
    h = &h;
    EXPECT_EQ(h.GetMemRecord(), set);
    EXPECT_TRUE(h.IsOwner());
    EXPECT_STREQ(h.Get(ID_CODE, 0), "A");

    CFixRecord view;
    view = &h;
    h = &view; // view shares h's set
    EXPECT_TRUE(h.IsOwner());
    EXPECT_STREQ(view.Get(ID_CODE, 0), "A");
    view = &view;
    EXPECT_FALSE(view.IsOwner());
    EXPECT_EQ(view.GetMemRecord(), set);

    h.Attach(set); // attaching the set already held keeps it
    EXPECT_TRUE(h.IsOwner());
    EXPECT_STREQ(h.Get(ID_CODE, 0), "A");
    h = (CFixRecord*)nullptr;
    EXPECT_EQ(h.GetMemRecord(), set);
}

TEST(FixRecordHandle, DeepCopy)
{
    CFixRecord a, none;
    Fill(a, {{"A", 1, 1.5, "x"}, {"B", 2, 2.5, "y"}});
    // From a handle without a set: nothing changes.
    CFixRecord b;
    Fill(b, {{"Z", 9, 9.0, "z"}});
    b = none;
    EXPECT_EQ(Codes(b), "Z");
    EXPECT_FALSE(none.IsOwner());
    // From one with a set: an independent owned copy, even for a handle that
    // shared another handle's set (which stays as it was).
    CFixRecord other, view;
    Fill(other, {{"O", 0, 0.0, ""}});
    view = &other;
    view = a;
    EXPECT_TRUE(view.IsOwner());
    EXPECT_NE(view.GetMemRecord(), a.GetMemRecord());
    EXPECT_EQ(Codes(view), "A,B");
    EXPECT_EQ(Codes(other), "O");
    view.Set(ID_CODE, "C", 0);
    EXPECT_EQ(Codes(a), "A,B");
    // The copy constructor copies too.
    CFixRecord copy(a);
    EXPECT_TRUE(copy.IsOwner());
    EXPECT_NE(copy.GetMemRecord(), a.GetMemRecord());
    EXPECT_EQ(Codes(copy), "A,B");
}

TEST(FixRecordHandle, DeepCopyOntoTheSameSetChangesNothing)
{
    CFixRecord h;
    Fill(h, {{"A", 1, 1.0, "x"}});
    CMemRecord* set = h.GetMemRecord();
    CFixRecord& alias = h;
    h = alias;
    EXPECT_EQ(h.GetMemRecord(), set);
    EXPECT_EQ(Codes(h), "A");

    CFixRecord view;
    view = &h;
    h = view; // h owns the set view shares
    EXPECT_EQ(h.GetMemRecord(), set);
    EXPECT_EQ(Codes(h), "A");
    EXPECT_EQ(Codes(view), "A");

    CFixRecord& viewAlias = view;
    view = viewAlias; // a sharing handle copied onto itself keeps its set
    EXPECT_FALSE(view.IsOwner());
    EXPECT_EQ(view.GetMemRecord(), set);
}

TEST(FixRecordFields, AbsentIdentitiesAreQuiet)
{
    CFixRecord r;
    Fill(r, {{"A", 5, 2.25, "x"}});
    char buf[128] = "junk";
    EXPECT_STREQ(r.Get(ID_ABSENT, 0), "");
    EXPECT_STREQ(r.GetItemText(ID_ABSENT, buf, 128, 0), "");
    EXPECT_EQ(r.GetLong(ID_ABSENT, 0), 0);
    EXPECT_EQ(r.GetDouble(ID_ABSENT, 0), 0.0);
    r.Set(ID_ABSENT, "q", 0);
    r.Set(ID_ABSENT, (LONG)1, 0);
    r.Set(ID_ABSENT, 1.0, 0);
    EXPECT_EQ(r.Find(ID_ABSENT, "A"), -1);
    EXPECT_STREQ(r.Get(ID_CODE, 5), ""); // invalid record
    EXPECT_STREQ(r.Get(ID_PRICE, 0), "2.250");
    EXPECT_STREQ(r.Get(ID_QTY, 0), "5");
    EXPECT_EQ(r.Find(ID_CODE, "A"), 0);
}

TEST(FixRecordFields, TextFormsAreBounded)
{
    CFixRecord r;
    Fill(r, {{"A", 0, 1e300, "x"}});
    CString t = r.Get(ID_PRICE, 0);
    EXPECT_GT(t.GetLength(), 0);
    EXPECT_LT(t.GetLength(), 128);
    char io[128] = "A";
    EXPECT_EQ(r.GetResult(ID_CODE, ID_PRICE, io), 0);
    EXPECT_LT(strlen(io), 128u);
}

TEST(FixRecordTables, UpdateCopiesByIdentityThroughText)
{
    const tagFIXHEADERINFO wide[] = {{ID_PRICE, "P4", "R12.4", 0},
                                     {ID_QTY, "Q", "C3", 0},
                                     {ID_CODE, "I", "N4", 0},
                                     {0, "", "", 0}};
    CFixRecord src, dst;
    Fill(src, {{"77.9", 12345, 1.23456, "n"}});
    dst.Create(wide);
    dst.GetMemRecord()->Append();
    dst.Update(&src, 0, 0);
    EXPECT_STREQ(dst.Get(ID_PRICE, 0), "1.2350"); // the source's 3 decimals, padded
    EXPECT_STREQ(dst.Get(ID_QTY, 0), "123");      // cut to the field's width
    EXPECT_EQ(dst.GetLong(ID_CODE, 0), 77);       // the text's integer part

    // A 2-decimal R field copied into a 4-decimal one keeps 2 decimals.
    const tagFIXHEADERINFO two[] = {{ID_PRICE, "P2", "R8.2", 0}, {0, "", "", 0}};
    CFixRecord p2;
    p2.Create(two);
    p2.GetMemRecord()->Append();
    p2.Set(ID_PRICE, 3.14159, 0);
    dst.Update(&p2, 0, 0);
    EXPECT_STREQ(dst.Get(ID_PRICE, 0), "3.1400");

    CFixRecord noSet;
    noSet.Update(&src, 0, 0);
    EXPECT_FALSE(noSet.IsOwner()); // none made
}

TEST(FixRecordTables, AppendFromItselfCopiesTheCursorRecord)
{
    CFixRecord r;
    Fill(r, {{"A", 1, 1.0, "x"}, {"B", 2, 2.0, "y"}});
    r.GetMemRecord()->Go(0);
    r.Append(&r);
    EXPECT_EQ(Codes(r), "A,B,A");
    EXPECT_EQ(r.GetMemRecord()->GetNo(), 2);
    EXPECT_EQ(r.GetLong(ID_QTY, 2), 1);
}

// When the set cannot take another record, Append adds nothing and writes
// the source's values nowhere: not into the record under the cursor. The
// record list is made to fail its growth under an address-space limit.
TEST(FixRecordTables, AppendThatFindsNoRoomWritesNothing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not run under an address-space limit";
#else
    const tagFIXHEADERINFO table[] = {{ID_QTY, "QTY", "N10", 0}, {ID_CODE, "CODE", "C8", 0}, {0, "", "", 0}};
    CFixRecord src, dst;
    src.Create(table);
    src.GetMemRecord()->Append();
    src.Set(ID_QTY, (LONG)99);
    src.Set(ID_CODE, "SRC");
    dst.Create(table);
    CMemRecord* mem = dst.GetMemRecord();
    // A full record list with free slots left: the next append must grow
    // the list by some 16 MB, which the limit below refuses.
    const int n = 1000001;
    ASSERT_TRUE(mem->InitStorage(n));
    for (int i = 0; i < n; ++i)
        mem->Append();
    dst.Set(ID_QTY, (LONG)7);
    dst.Set(ID_CODE, "LAST");
    ASSERT_EQ(mem->GetNo(), n - 1);

    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_TRUE(statm);
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    struct rlimit tight = old;
    tight.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (4u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    dst.Append(&src);
    setrlimit(RLIMIT_AS, &old);

    EXPECT_EQ(dst.GetCount(), n);
    EXPECT_EQ(mem->GetNo(), n - 1);
    EXPECT_EQ(dst.GetLong(ID_QTY, n - 1), 7);
    EXPECT_STREQ(dst.Get(ID_CODE, n - 1), "LAST");
    // With room again the append works.
    dst.Append(&src);
    EXPECT_EQ(dst.GetCount(), n + 1);
    EXPECT_EQ(dst.GetLong(ID_QTY, n), 99);
    EXPECT_EQ(dst.GetLong(ID_QTY, n - 1), 7);
#endif
}

TEST(FixRecordTables, FilterFrom)
{
    CFixRecord src;
    Fill(src, {{"A", 1, 1.0, "x"}, {"B", 0, 2.0, "x"}, {"C", 1, 3.0, "y"}, {"D", 1, 4.0, "x"}});
    struct Case
    {
        std::initializer_list<CFixFieldValue> pairs;
        const char* codes;
    };
    const Case cases[] = {
        {{{ID_NAME, "x"}}, "A,B,D"},
        {{{ID_NAME, "x"}, {ID_QTY, (LONG)1}}, "A,D"},
        {{{ID_NAME, "x"}, {ID_QTY, "1"}}, "A,D"},
        {{{ID_PRICE, "3.000"}}, "C"},
        {{{ID_PRICE, "3"}}, ""},         // the whole text form must match
        {{{ID_ABSENT, "q"}}, "A,B,C,D"}, // dropped pair: every record
        {{}, "A,B,C,D"},
        {{{ID_NAME, "y"}, {0, "end"}, {ID_NAME, "x"}}, "C"}, // identity 0 ends the list
    };
    for (const Case& c : cases)
    {
        CFixRecord dst;
        dst.FilterFrom(&src, c.pairs);
        EXPECT_EQ(Codes(dst), c.codes);
        if (*c.codes)
        {
            EXPECT_EQ(dst.GetFCount(), 4);
        }
    }
    // Records already there stay ahead.
    CFixRecord dst;
    Fill(dst, {{"Z", 0, 0, ""}});
    dst.FilterWhile(&src, ID_QTY, (LONG)0);
    EXPECT_EQ(Codes(dst), "Z,B");
    dst.FilterWhile(&src, ID_ABSENT, "whatever");
    EXPECT_EQ(Codes(dst), "Z,B,A,B,C,D");
    dst.FilterWhile(&src, ID_CODE, "C");
    EXPECT_EQ(Codes(dst), "Z,B,A,B,C,D,C");
}

TEST(FixRecordTables, FilterFromItselfWorksOnTheRecordsItHad)
{
    CFixRecord r;
    Fill(r, {{"A", 1, 1.0, "x"}, {"B", 2, 2.0, "y"}, {"C", 1, 3.0, "x"}});
    r.FilterWhile(&r, ID_NAME, "x");
    EXPECT_EQ(Codes(r), "A,B,C,A,C");
    r.FilterFrom(&r, {});
    EXPECT_EQ(r.GetCount(), 10);
}

TEST(FixRecordTables, GroupFromByIdentity)
{
    CFixRecord src, sums;
    Fill(src, {{"A", 1, 1.5, "x"}, {"B", 2, 2.0, "y"}, {"A", 3, 0.25, "z"}});
    sums.GroupFrom(&src, ID_CODE);
    ASSERT_EQ(sums.GetCount(), 2);
    EXPECT_EQ(Codes(sums), "A,B");
    EXPECT_EQ(sums.GetLong(ID_QTY, 0), 4);
    EXPECT_DOUBLE_EQ(sums.GetDouble(ID_PRICE, 0), 1.75);
    EXPECT_STREQ(sums.Get(ID_NAME, 0), "x");
    const UINT keys[] = {ID_NAME, ID_ABSENT};
    CFixRecord byName;
    byName.GroupFrom(&src, 2, keys);
    EXPECT_EQ(byName.GetCount(), 3);
}

// Any count below 1 groups without keys: one record, the first source
// record with the totals of the numeric fields.
TEST(FixRecordTables, GroupFromWithoutKeysFoldsEverything)
{
    CFixRecord src;
    Fill(src, {{"A", 1, 1.5, "x"}, {"B", 2, 2.0, "y"}, {"A", 3, 0.25, "z"}});
    const UINT keys[] = {ID_CODE};
    struct Case
    {
        int n;
        const UINT* keys;
    };
    const Case cases[] = {{0, nullptr}, {0, keys}, {-1, nullptr}, {-1, keys}, {INT_MIN, keys}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        CFixRecord sums;
        Fill(sums, {{"old", 9, 9.0, "old"}});
        sums.GroupFrom(&src, c.n, c.keys);
        ASSERT_EQ(sums.GetCount(), 1);
        EXPECT_EQ(Codes(sums), "A");
        EXPECT_EQ(sums.GetLong(ID_QTY, 0), 6);
        EXPECT_DOUBLE_EQ(sums.GetDouble(ID_PRICE, 0), 3.75);
        EXPECT_STREQ(sums.Get(ID_NAME, 0), "x");
    }
}

TEST(FixRecordSearch, LocateEx)
{
    CFixRecord r;
    Fill(r, {{"A", 1, 1.0, "x"}, {"B", 2, 2.5, ""}, {"C", 2, 2.5, "中文"}});
    EXPECT_EQ(r.LocateEx({{ID_QTY, "2"}, {ID_NAME, "中文"}}), 2);
    EXPECT_EQ(r.LocateEx({{ID_QTY, (LONG)2}}), 1);
    EXPECT_EQ(r.LocateEx({{ID_PRICE, "2.500"}, {ID_CODE, "C"}}), 2);
    EXPECT_EQ(r.LocateEx({{ID_QTY, "3"}}), -1);
    EXPECT_EQ(r.LocateEx({{ID_ABSENT, ""}}), 0); // an absent identity reads as ""
    EXPECT_EQ(r.LocateEx({{ID_ABSENT, "A"}}), -1);
    EXPECT_EQ(r.LocateEx({{ID_NAME, nullptr}}), 1); // NULL reads as ""
    EXPECT_EQ(r.LocateEx({}), 0);
    CFixRecord empty;
    empty.Create(kOrders);
    EXPECT_EQ(empty.LocateEx({}), -1);
}

TEST(FixRecordSearch, LocateExact)
{
    CFixRecord r;
    Fill(r, {{"A", 1, 1.0, "x"}, {"B", 2, 2.5, "y"}, {"B", 3, 2.5, "z"}});
    EXPECT_EQ(r.LocateExact({{ID_CODE, "B"}, {ID_QTY, (LONG)3}}), 2);
    EXPECT_EQ(r.LocateExact({{ID_CODE, "B"}}), 1);
    EXPECT_EQ(r.LocateExact({{ID_CODE, "B"}, {ID_PRICE, "9"}}), 1); // R pair ignored
    EXPECT_EQ(r.LocateExact({{ID_PRICE, "9"}}), 0);                 // only R pairs
    EXPECT_EQ(r.LocateExact({{ID_ABSENT, (LONG)7}}), 0);
    EXPECT_EQ(r.LocateExact({{ID_QTY, (LONG)4}}), -1);
    EXPECT_EQ(r.LocateExact({{ID_QTY, "2"}}), 1); // a text on an I field: its "%d" text
    EXPECT_EQ(r.LocateExact({{ID_QTY, "02"}}), -1);
    CFixRecord empty;
    empty.Create(kOrders);
    EXPECT_EQ(empty.LocateExact({}), -1);
    // A list built at run time.
    CFixFieldValue pairs[] = {{ID_CODE, "A"}, {ID_QTY, (LONG)1}};
    EXPECT_EQ(r.LocateExact(pairs, 2), 0);
    EXPECT_EQ(r.LocateEx(pairs, 2), 0);
}

TEST(FixRecordSearch, GetResult)
{
    CFixRecord r;
    Fill(r, {{"A", 1, 1.0, "first"}, {"B", 2, 2.0, "第二个"}});
    char io[128] = "B";
    EXPECT_EQ(r.GetResult(ID_CODE, ID_NAME, io), 1);
    EXPECT_STREQ(io, "第二个");
    strcpy(io, "A");
    EXPECT_EQ(r.GetResult(ID_CODE, ID_ABSENT, io), 0);
    EXPECT_STREQ(io, "");
    strcpy(io, "Q");
    EXPECT_EQ(r.GetResult(ID_CODE, ID_NAME, io), -1);
    EXPECT_STREQ(io, "Q");
    EXPECT_EQ(r.GetResult(ID_ABSENT, ID_NAME, io), -1);
    // Bounded: 5 bytes hold two of the double-byte characters.
    char small[6] = "B";
    small[5] = 'Z';
    EXPECT_EQ(r.GetResult(ID_CODE, ID_NAME, small, 5), 1);
    EXPECT_EQ(strlen(small), 4u);
    EXPECT_EQ(small[5], 'Z');
}

TEST(FixRecordSearch, GetDictText)
{
    const tagFIXHEADERINFO dictTable[] = {
        {1, "KEY", "C4", 0}, {2, "TEXT", "C16", 0}, {0, "", "", 0}};
    CFixRecord dict;
    dict.Create(dictTable);
    const char* entries[][2] = {{"3", "撤单"}, {"1", "买入"}, {"2", "卖出"}};
    for (auto& e : entries)
    {
        dict.GetMemRecord()->Append();
        dict.Set(1, e[0]);
        dict.Set(2, e[1]);
    }
    struct Case
    {
        const char* code;
        const char* text;
    };
    const Case cases[] = {{"1", "买入"}, {"3", "撤单"}, {"9", "9"}, {"", ""}};
    for (int sorted = 0; sorted < 2; ++sorted)
    {
        if (sorted)
            dict.GetMemRecord()->Sort(0); // dictionaries are sorted on their key once
        for (const Case& c : cases)
            EXPECT_STREQ(dict.GetDictText(1, 2, c.code), c.text) << c.code;
        EXPECT_STREQ(dict.GetDictText(1, 2, (LONG)2), "卖出");
        EXPECT_STREQ(dict.GetDictText(1, ID_ABSENT, "1"), "1"); // absent text identity
        EXPECT_STREQ(dict.GetDictText(ID_ABSENT, 2, (LONG)1), "1");
    }
}

TEST(FixRecordTables, UpdateKeyValue)
{
    const tagFIXHEADERINFO withPos[] = {
        {ID_CODE, "CODE", "C8", 0}, {ID_POS, "POS", "N4", 0}, {0, "", "", 0}};
    CFixRecord r, other;
    r.Create(withPos);
    for (const char* code : {"B", "Q", "A"})
    {
        r.GetMemRecord()->Append();
        r.Set(ID_CODE, code);
    }
    Fill(other, {{"A", 1, 1.0, "x"}, {"B", 2, 2.0, "y"}});
    r.UpdateKeyValue(ID_CODE, ID_POS, &other);
    EXPECT_EQ(r.GetLong(ID_POS, 0), 1);
    EXPECT_EQ(r.GetLong(ID_POS, 1), -1);
    EXPECT_EQ(r.GetLong(ID_POS, 2), 0);
    r.Set(ID_POS, (LONG)7, 0);
    r.UpdateKeyValue(ID_CODE, ID_ABSENT, &other);
    r.UpdateKeyValue(ID_CODE, ID_POS, nullptr);
    EXPECT_EQ(r.GetLong(ID_POS, 0), 7);
}

TEST(FixRecordTables, DeleteWhile)
{
    CFixRecord r;
    Fill(r, {{"A", 0, 1.0, "x"}, {"B", 0, 2.0, "y"}, {"C", 1, 3.0, "x"}, {"D", 0, 4.0, "x"}});
    r.DeleteWhile(ID_QTY, (LONG)0); // adjacent records holding 0 go too
    EXPECT_EQ(Codes(r), "C");
    Fill(r, {{"A", 0, 1.0, "x"}, {"B", 0, 2.0, "y"}, {"C", 1, 3.0, "x"}});
    r.DeleteWhile(ID_NAME, "x");
    EXPECT_EQ(Codes(r), "B");
    r.DeleteWhile(ID_ABSENT, "");
    r.DeleteWhile(ID_NAME, nullptr);
    EXPECT_EQ(Codes(r), "B");
    r.DeleteWhile(ID_PRICE, "2.000");
    EXPECT_EQ(r.GetCount(), 0);
}
} // namespace

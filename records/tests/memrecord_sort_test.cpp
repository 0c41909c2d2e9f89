// Ordering, search and grouping: stable single- and multi-key sorts, the
// merge sort under small buffers and inconsistent comparisons, Locate, Find
// and QuickFind (binary search only while the order holds), RecordLocate and
// GroupFrom.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "records/MemRecord.h"
#include "records/RecordSort.h"

namespace
{
struct Item
{
    int key;
    int seq;
};

TEST(RecordSort, MatchesStdStableSortForEveryBufferSize)
{
    std::mt19937 rng(7);
    for (size_t n : {0, 1, 2, 5, 13, 31, 100, 257, 1000})
        for (size_t cap : {(size_t)0, (size_t)1, (size_t)3, (size_t)16, (n + 1) / 2})
        {
            std::vector<Item> items(n);
            for (size_t i = 0; i < n; ++i)
                items[i] = {(int)(rng() % 10), (int)i};
            std::vector<Item*> ptrs, expect;
            for (auto& it : items)
                ptrs.push_back(&it);
            expect = ptrs;
            auto less = [](const Item* a, const Item* b) { return a->key < b->key; };
            std::stable_sort(expect.begin(), expect.end(), less);
            std::vector<Item*> buf(cap + 1);
            recordsort::StableSort(ptrs.data(), n, buf.data(), cap, less);
            ASSERT_EQ(ptrs, expect) << "n=" << n << " cap=" << cap;
        }
}

TEST(RecordSort, InconsistentComparisonsStayInBoundsAndPermute)
{
    // A comparison that answers at random is neither transitive nor even
    // antisymmetric; the sort must still end with the same elements.
    std::mt19937 rng(11);
    for (size_t cap : {0, 2, 500})
    {
        std::vector<int> values(1000);
        std::vector<int*> ptrs;
        for (size_t i = 0; i < values.size(); ++i)
        {
            values[i] = (int)i;
            ptrs.push_back(&values[i]);
        }
        auto chaos = [&](const int*, const int*) { return (rng() & 1) != 0; };
        std::vector<int*> buf(cap + 1);
        recordsort::StableSort(ptrs.data(), ptrs.size(), buf.data(), cap, chaos);
        std::sort(ptrs.begin(), ptrs.end());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(ptrs[i], &values[i]);
    }
}

// Columns: 0 K (I), 1 C (C8), 2 R (R2), 3 SEQ (I): SEQ records the order in
// which the records were appended.
class Sorting : public ::testing::Test
{
protected:
    void SetUp() override { r.Create("K[N],C[C8],R[R10.2],SEQ[N]"); }
    void Add(LONG k, const char* c, double v)
    {
        r.Append();
        r.Set(0, k);
        r.Set(1, c);
        r.Set(2, v);
        r.Set(3, (LONG)r.GetCount() - 1);
    }
    std::vector<LONG> Seq()
    {
        std::vector<LONG> v;
        for (int i = 0; i < r.GetCount(); ++i)
            v.push_back(r.GetLong(3, i));
        return v;
    }
    CMemRecord r;
};

TEST_F(Sorting, SingleKeyIsStableInBothDirections)
{
    Add(2, "b", 0);
    Add(1, "a", 0);
    Add(2, "a", 0);
    Add(1, "c", 0);
    Add(3, "a", 0);
    r.Sort(0);
    EXPECT_EQ((std::vector<LONG>{1, 3, 0, 2, 4}), Seq());
    r.Sort("K", false);
    EXPECT_EQ((std::vector<LONG>{4, 0, 2, 1, 3}), Seq());
    r.Sort(1); // by text, stable among the "a" records of the last order
    EXPECT_EQ((std::vector<LONG>{4, 2, 1, 0, 3}), Seq());
}

TEST_F(Sorting, TextsCompareAsUnsignedBytes)
{
    Add(0, "\xB0\xA1", 0); // a GBK character: bytes above 0x7F
    Add(0, "Z", 0);
    Add(0, "a", 0);
    Add(0, "", 0);
    r.Sort(1);
    EXPECT_EQ((std::vector<LONG>{3, 1, 2, 0}), Seq());
}

TEST_F(Sorting, TwoKeysDescendingKeepEqualRecordsInOrder)
{
    Add(1, "x", 0);
    Add(2, "a", 0);
    Add(1, "y", 0);
    Add(2, "a", 0);
    Add(1, "x", 0);
    int keys[] = {0, 1};
    r.Sort(keys, 2, false);
    EXPECT_EQ((std::vector<LONG>{1, 3, 2, 0, 4}), Seq());
}

TEST_F(Sorting, ColumnListSkipsInvalidColumnsAndRemembersTheFirstValid)
{
    Add(1, "b", 0);
    Add(2, "a", 0);
    Add(1, "a", 0);
    int keys[] = {-1, 1, 0, 99};
    r.Sort(keys, 4);
    EXPECT_EQ((std::vector<LONG>{2, 1, 0}), Seq()); // by C, then by K
    EXPECT_EQ(r.QuickFind("b"), 2);                 // searches column 1
    int none[] = {-1, 7};
    r.Sort(none, 2, false); // nothing valid: nothing changes
    EXPECT_EQ((std::vector<LONG>{2, 1, 0}), Seq());
    EXPECT_EQ(r.QuickFind("b"), 2);
}

TEST_F(Sorting, RealsEqualAtTheFieldsPrecisionKeepTheirOrder)
{
    Add(0, "", 1.004);
    Add(0, "", 0.5);
    Add(0, "", 1.000);
    r.Sort(2);
    EXPECT_EQ((std::vector<LONG>{1, 0, 2}), Seq());
    EXPECT_EQ(r.Locate(2, "1"), 1);         // the first of the two equal ones
    EXPECT_EQ(r.Locate(2, "1.006"), 1);     // 1.004 at 2 decimals
    EXPECT_EQ(r.Locate(2, "1.006", 2), -1); // 1.000 is not
    EXPECT_EQ(r.Locate(2, "1.003", 2), 2);
}

TEST_F(Sorting, SortingOneRecordKeepsTheRememberedField)
{
    Add(5, "q", 0);
    r.Sort(1);
    EXPECT_EQ(r.Find(1, "q"), 0);
    CMemRecord one;
    one.Create("K[N]");
    one.Append();
    one.Sort(0); // fewer than two records: not remembered
    EXPECT_EQ(one.QuickFind("0"), -1);
    EXPECT_EQ(one.Find(0, "0"), 0); // a linear scan
}

TEST_F(Sorting, RangeSortsTouchOnlyTheirRange)
{
    for (LONG k : {9, 8, 7, 6, 5, 4})
        Add(k, "", 0);
    r.Sort(0, true, 1, 4);
    EXPECT_EQ((std::vector<LONG>{0, 4, 3, 2, 1, 5}), Seq());
    r.Sort(0, true, 4, 1); // start after end: nothing is sorted
    EXPECT_EQ((std::vector<LONG>{0, 4, 3, 2, 1, 5}), Seq());
    r.Sort(0, true, 3, 99); // an end outside the set: up to the last record
    EXPECT_EQ((std::vector<LONG>{0, 4, 3, 5, 2, 1}), Seq());
    // The set as a whole is not in order: Find scans and still finds 9.
    EXPECT_EQ(r.Find(0, "9"), 0);
    EXPECT_EQ(r.Find(0, "4"), 3);
}

TEST_F(Sorting, LocateRangesAndTextRules)
{
    Add(3, "abc", 0);
    Add(0, "ab", 0);
    Add(7, "abcd", 0);
    EXPECT_EQ(r.Locate(0, "xyz"), 1); // a non-numeric text is 0
    EXPECT_EQ(r.Locate(0, "7abc"), 2);
    EXPECT_EQ(r.Locate(1, "ab"), 1); // whole texts, no prefix match
    EXPECT_EQ(r.Locate(1, "abcde"), -1);
    EXPECT_EQ(r.Locate("C", "abcd"), 2);
    EXPECT_EQ(r.Locate(0, "3", 5, 2), 0); // 5 is outside: from 0
    EXPECT_EQ(r.Locate(0, "3", 2, 1), -1);
    EXPECT_EQ(r.Locate(0, "7", -1, -1), 2);
    EXPECT_EQ(r.Locate(9, "7"), -1);
    EXPECT_EQ(r.Locate(0, "99999999999"), -1); // beyond the 32-bit range
    CMemRecord empty;
    empty.Create("K[N]");
    EXPECT_EQ(empty.Locate(0, "0"), -1);
    EXPECT_EQ(empty.Find(0, "0"), -1);
}

// The text a Set stores into an I field finds that record again, by Locate
// and by the binary search alike, also for values beyond the 32-bit range.
TEST_F(Sorting, IntegerTextsSetAndSearchedAlike)
{
    const char* texts[] = {"99999999999", "-99999999999", "2147483648", "-2147483649",
                           "4294967297",  "2147483647",   "12abc"};
    for (const char* t : texts)
    {
        SCOPED_TRACE(t);
        r.Zap();
        Add(5, "", 0);
        Add(0, "", 0);
        r.Set(0, t, 1);
        EXPECT_EQ(r.Locate(0, t), 1);
        r.Sort(0);
        const int at = r.GetLong(3, 0) == 1 ? 0 : 1;
        EXPECT_EQ(r.Find(0, t), at);
        EXPECT_EQ(r.QuickFind(t), at);
    }
}

// Locate on C fields against a reference scan of the text forms, over
// widths 1 to 32 (a text that fills the width has no NUL inside it), texts
// from empty to longer than the width, bytes above 0x7F and random ranges.
TEST(TextLocate, MatchesTheWholeTextOnlyAgainstAReferenceScan)
{
    std::mt19937 rng(1018);
    const char alphabet[] = {'a', 'b', '\xB0', '\xA1'};
    auto randomText = [&](size_t maxLen)
    {
        std::string t(rng() % (maxLen + 1), 'a');
        for (char& c : t)
            c = alphabet[rng() % 4];
        return t;
    };
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 23, 32})
        for (const char* after : {"", ",Z[N]"}) // the field last, or with bytes after it
        {
            const std::string spec = "N[N],T[C" + std::to_string(width) + "]" + after;
            SCOPED_TRACE(spec);
            CMemRecord r;
            r.Create(spec.c_str());
            for (int i = 0; i < 60; ++i)
            {
                r.Append();
                r.Set(1, randomText((size_t)width).c_str());
                if (*after)
                    r.Set(2, (LONG)-1); // all bits set next to the text
            }
            char buf[128];
            for (int probe = 0; probe < 300; ++probe)
            {
                // Half the probes are texts that some record holds.
                const std::string text = probe % 2
                                             ? randomText((size_t)width + 2)
                                             : std::string(r.GetText(1, buf, (int)(rng() % 60)));
                const int from = (int)(rng() % 70) - 5, to = (int)(rng() % 70) - 5;
                int lo = from < 0 || from >= 60 ? 0 : from, hi = to < 0 || to >= 60 ? 59 : to;
                int want = -1;
                for (int i = lo; i <= hi && want < 0; ++i)
                    if (text == r.GetText(1, buf, i))
                        want = i;
                ASSERT_EQ(r.Locate(1, text.c_str(), from, to), want)
                    << text << " " << from << ".." << to;
            }
        }
}

TEST_F(Sorting, FindReturnsTheFirstOfEqualRecordsInSortedOrder)
{
    for (LONG k : {5, 3, 9, 3, 1, 3, 7})
        Add(k, "", 0);
    r.Sort(0);
    EXPECT_EQ(r.Find(0, "3"), 1);
    EXPECT_EQ(r.GetLong(3, 1), 1); // the first 3 appended
    EXPECT_EQ(r.Find(0, "4"), -1);
    EXPECT_EQ(r.Find(0, "9"), 6);
    EXPECT_EQ(r.Find(0, "0"), -1);
    r.Sort(0, false);
    EXPECT_EQ(r.Find(0, "3"), 3);
    EXPECT_EQ(r.Find(0, "9"), 0);
    EXPECT_EQ(r.Find(0, "1"), 6);
    EXPECT_EQ(r.Find(5, "1"), -1);
}

// After each change that can break the order, Find must agree with Locate.
TEST_F(Sorting, FindFallsBackToLocateOnceTheOrderMayBeGone)
{
    auto check = [&](const char* what)
    {
        SCOPED_TRACE(what);
        for (int v = -1; v <= 12; ++v)
        {
            const std::string t = std::to_string(v);
            ASSERT_EQ(r.Find(0, t.c_str()), r.Locate(0, t.c_str())) << v;
        }
    };
    auto resort = [&]
    {
        r.Zap();
        for (LONG k : {4, 8, 2, 6, 10})
            Add(k, "", 0);
        r.Sort(0);
    };
    resort();
    Add(1, "", 0); // a smaller value appended at the end
    EXPECT_EQ(r.Find(0, "1"), 5);
    check("Append");
    resort();
    r.Insert(nullptr, 4); // a 0 before the end
    check("Insert");
    resort();
    r.Swap(0, 4);
    check("Swap");
    resort();
    std::string img(r.GetData(4), r.GetData(4) + r.GetDataSize());
    r.SetData(img.c_str(), 0);
    check("SetData");
    resort();
    r.Set(0, (LONG)11, 1);
    check("Set of the sort field");
    resort();
    r.Set(1, "x", 1); // another field: the order holds
    check("Set of another field");
    resort();
    r.Sort(0, false, 1, 3); // a range only
    check("range sort");
    resort();
    r.Delete(2);
    check("Delete");
}

// A sort on the column and direction of the last whole sort has nothing to
// do only while no change has broken that order: after each change that
// can, sorting again must give the order a fresh stable sort gives.
TEST_F(Sorting, SortingAgainAfterEachChangeThatCanBreakTheOrder)
{
    struct Change
    {
        const char* name;
        std::function<void()> run;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"Append", [this] { Add(1, "", 0); }},
        {"Insert", [this] { r.Insert(nullptr, 2); }},
        {"Swap", [this] { r.Swap(0, 4); }},
        {"SetData",
         [this]
         {
             std::string img(r.GetData(4), r.GetData(4) + r.GetDataSize());
             r.SetData(img.c_str(), 0);
         }},
        {"Set of the sort field", [this] { r.Set(0, (LONG)11, 1); }},
        {"Set of the sort field as text", [this] { r.Set(0, "-3", 3); }},
        {"Set of the sort field as double", [this] { r.Set(0, 99.5, 0); }},
        {"range sort the other way", [this] { r.Sort(0, false, 1, 3); }},
        {"sort by another column", [this] { r.Sort(1); }},
        {"sort the other way", [this] { r.Sort(0, false); }},
        {"Delete", [this] { r.Delete(2); }},
        {"assignment",
         [this]
         {
             CMemRecord copy;
             copy = r;
             copy.Swap(0, 1);
             r = copy;
         }},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        r.Zap();
        for (LONG k : {4, 8, 2, 6, 10, 4})
            Add(k, k == 4 ? "x" : "y", 0);
        int keys[] = {0, 1};
        r.Sort(keys, 2); // by 0 then 1: also in order by 0 alone
        c.run();
        r.Sort(0);
        std::vector<LONG> keys0;
        for (int i = 0; i < r.GetCount(); ++i)
            keys0.push_back(r.GetLong(0, i));
        EXPECT_TRUE(std::is_sorted(keys0.begin(), keys0.end())) << ::testing::PrintToString(keys0);
        EXPECT_EQ(r.Find(0, "4"), r.Locate(0, "4"));
    }
}

TEST_F(Sorting, RandomStableSortMatchesTheStandardLibrary)
{
    std::mt19937 rng(3);
    struct Row
    {
        LONG k;
        std::string c;
        LONG seq;
    };
    std::vector<Row> rows;
    const char* texts[] = {"a", "b", "ab", "", "zz", "\xB0\xA1"};
    for (int i = 0; i < 3000; ++i)
    {
        Row row{(LONG)(rng() % 20) - 10, texts[rng() % 6], (LONG)i};
        rows.push_back(row);
        Add(row.k, row.c.c_str(), 0);
    }
    int keys[] = {1, 0};
    r.Sort(keys, 2, false);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b)
                     {
                         const int c = strcmp(a.c.c_str(), b.c.c_str());
                         if (c != 0)
                             return c > 0;
                         return a.k > b.k;
                     });
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(r.GetLong(3, (int)i), rows[i].seq) << i;
}

TEST(Grouping, SumsPerKeyInOrderOfFirstAppearance)
{
    CMemRecord src, g;
    src.Create("KEY[C4],N[N],V[R8.2],M[C4]");
    const struct
    {
        const char* key;
        LONG n;
        double v;
        const char* m;
    } rows[] = {{"A", 1, 2.5, "x"}, {"B", 2, 1.0, "y"}, {"A", 3, 0.5, "z"}};
    for (const auto& row : rows)
    {
        src.Append();
        src.Set(0, row.key);
        src.Set(1, row.n);
        src.Set(2, row.v);
        src.Set(3, row.m);
    }
    g.GroupFrom(&src, 0);
    ASSERT_EQ(g.GetCount(), 2);
    char buf[128];
    EXPECT_STREQ(g.GetText(0, buf, 0), "A");
    EXPECT_EQ(g.GetLong(1, 0), 4);
    EXPECT_DOUBLE_EQ(g.GetDouble(2, 0), 3.0);
    EXPECT_STREQ(g.GetText(3, buf, 0), "x");
    EXPECT_STREQ(g.GetText(0, buf, 1), "B");
    EXPECT_EQ(g.GetLong(1, 1), 2);
    EXPECT_DOUBLE_EQ(g.GetDouble(2, 1), 1.0);
    EXPECT_STREQ(g.GetText(3, buf, 1), "y");
    EXPECT_EQ(g.GetNo(), 1);

    g.GroupFrom(&src, 0, nullptr); // no keys: one record of totals
    ASSERT_EQ(g.GetCount(), 1);
    EXPECT_STREQ(g.GetText(0, buf, 0), "A");
    EXPECT_EQ(g.GetLong(1, 0), 6);
    EXPECT_DOUBLE_EQ(g.GetDouble(2, 0), 4.0);
    EXPECT_STREQ(g.GetText(3, buf, 0), "x");

    CMemRecord empty;
    empty.CreateFrom(&src);
    g.GroupFrom(&empty, 0);
    EXPECT_EQ(g.GetCount(), 0);
    EXPECT_EQ(g.GetFCount(), 4);

    src.GroupFrom(&src, 0); // into itself: groups a snapshot
    EXPECT_EQ(src.GetCount(), 2);
    EXPECT_EQ(src.GetLong(1, 0), 4);
}

TEST(Grouping, IntegerSumsSaturateInsteadOfWrapping)
{
    CMemRecord src, g;
    src.Create("K[N],N[N]");
    for (LONG v : {2000000000, 2000000000, -5})
    {
        src.Append();
        src.Set(1, v);
    }
    g.GroupFrom(&src, 0);
    ASSERT_EQ(g.GetCount(), 1);
    EXPECT_EQ(g.GetLong(1, 0), 2147483647 - 5);
    // The summed field and the group record are marked modified; the group
    // record came from the first source record's image.
    EXPECT_NE(g.GetFieldExtendStyle(1) & MEMRECORD_MODIFIED, 0u);
    EXPECT_NE(g.GetItemExtendStyle(0) & MEMRECORD_MODIFIED, 0u);
}

TEST(Grouping, RecordLocateOnKeyColumns)
{
    CMemRecord a, b;
    a.Create("K[N],T[C4]");
    b.CreateFrom(&a);
    for (LONG k : {1, 2, 3})
    {
        b.Append();
        b.Set(0, k);
        b.Set(1, k == 2 ? "two" : "x");
    }
    a.Append();
    a.Set(0, (LONG)2);
    a.Set(1, "two");
    int cols[] = {0, 1};
    EXPECT_EQ(a.RecordLocate(&b, 2, cols), 1);
    EXPECT_EQ(a.RecordLocate(&b, 0, cols), 0); // no keys: the first record
    int invalid[] = {-4, 9};
    EXPECT_EQ(a.RecordLocate(&b, 2, invalid), 0); // invalid columns ignored
    a.Set(1, "TWO");
    EXPECT_EQ(a.RecordLocate(&b, 2, cols), -1);
    EXPECT_EQ(a.RecordLocate(&b, 1, cols), 1);
    EXPECT_EQ(a.RecordLocate(&b, 1, cols, 5), -1); // no such record here
    EXPECT_EQ(a.RecordLocate(nullptr, 1, cols), -1);
}
// RecordLocate reads both records through the target's descriptors: a
// key column whose value lies beyond this set's shorter record is ignored,
// never read past the record.
TEST(Grouping, RecordLocateWithARecordOfAnotherLayout)
{
    CMemRecord mine, target;
    mine.Create("K[N],T[C4]");               // 16 bytes
    target.Create("K[N],T[C4],Z[C40],W[N]"); // the same fields first, then more
    mine.Append();
    mine.Set(0, (LONG)7);
    mine.Set(1, "ab");
    for (LONG k : {5, 7, 7})
    {
        target.Append();
        target.Set(0, k);
        target.Set(1, target.GetCount() == 3 ? "ab" : "zz");
        target.Set(2, "ab");
    }
    struct Case
    {
        std::vector<int> columns;
        int want;
    };
    const Case cases[] = {
        {{0}, 1},       // K
        {{0, 1}, 2},    // K and T
        {{2}, 0},       // Z lies beyond: ignored, so the first record
        {{3}, 0},       // W lies beyond
        {{1, 2, 3}, 2}, // T only
        {{0, 3}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.columns));
        std::vector<int> cols = c.columns;
        EXPECT_EQ(mine.RecordLocate(&target, (int)cols.size(), cols.data(), 0), c.want);
    }
    // The other way round: this set's record is the longer one.
    int kt[] = {0, 1};
    EXPECT_EQ(target.RecordLocate(&mine, 2, kt, 2), 0);
    EXPECT_EQ(target.RecordLocate(&mine, 2, kt, 1), -1);
}

} // namespace

// What a grid shows of its record set: binding and the reserved fields, the
// view map under filter and grouping, check states, sorting, and the filter
// staying true to its criteria when the set is sorted or changes size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/GridData.h"

namespace
{
// Five orders: code, name, volume, price, then the reserved fields.
const tagFIXHEADERINFO kTable[] = {
    {682, "代码", "C8", 0},    {17, "名称", "C16", 0},   {38, "数量", "N10", 0},
    {44, "价格", "R12.2", 0},  {900, "color", "N4", 0},  {901, "checkbox", "N4", 0},
    {902, "image", "N4", 0},   {903, "group", "C64", 0}, {0, "", "", 0},
};

// Volumes in kRows are all different, so a sort by volume has one possible order; codes A01 and
// B02 occur twice and C03 once, which gives the grouping tests both pairs and a single member.
struct Row
{
    const char* code;
    const char* name;
    LONG qty;
    double price;
};
const Row kRows[] = {
    {"A01", "甲", 300, 1.5}, {"B02", "乙", 100, 2.5}, {"A01", "丙", 200, 3.5},
    {"C03", "丁", 500, 4.5}, {"B02", "戊", 400, 5.5},
};

// Set is called without a record number, so the values go to the record just appended. Tests name
// a field either by identity through CFixRecord (38) or by position through CMemRecord (2); both
// mean volume here.
void Fill(CFixRecord& r)
{
    r.Create(kTable);
    for (const Row& row : kRows)
    {
        r.GetMemRecord()->Append();
        r.Set(682, row.code);
        r.Set(17, row.name);
        r.Set(38, row.qty);
        r.Set(44, row.price);
    }
}

// Returns one string per view row: the name for a record row, the group key in brackets for a
// group row. GetMapRecord tells the two apart by the set it returns, and n is the record number
// within that set.
std::vector<std::string> Codes(CGridData& d)
{
    std::vector<std::string> out;
    char buf[128];
    for (int row = 0; row < d.GetViewCount(); ++row)
    {
        int n;
        CMemRecord* set = d.GetMapRecord(row, n);
        // The text is copied into t before buf is used again for the group key. On a group row t
        // is read but not shown.
        std::string t = set->GetText(set == d.GetMemRecord() ? 1 : set->FindIndex("名称"), buf, n);
        out.push_back(set == d.GetMemRecord() ? t : "[" + std::string(set->GetText(set->FindIndex("group"), buf, n)) + "]");
    }
    return out;
}

// Takes the mapped number straight as a record number, so it suits ungrouped views only: a group
// row's number carries GRID_GROUPROW.
std::vector<std::string> Names(CGridData& d)
{
    std::vector<std::string> out;
    char buf[128];
    for (int row = 0; row < d.GetViewCount(); ++row)
        out.push_back(d.GetMemRecord()->GetText(1, buf, d.GetMapRecno(row)));
    return out;
}
} // namespace

// Position decides what a reserved name means. With "a" in front, all four names set their bits
// and one column remains; yet a lone "group" or "image" sets its bit and still counts among the 3
// columns.
TEST(GridData, ReservedFieldsCountOnlyAfterTheFirstField)
{
    struct Case
    {
        const char* spec;
        DWORD bits;
        int columns;
    } cases[] = {
        {"a[C4],color[N4],checkbox[N4],image[N4],group[C8]", GRID_FIELDBITS, 1},
        {"color[N4],b[C4]", 0, 2},         // "color" first: a column, no row colour
        {"checkbox[N4],b[C4]", 0, 2},      // no check boxes
        {"a[C4],b[C4],group[C8]", GRID_HASGROUP, 3},
        {"a[C4],image[N4],b[C4]", GRID_HASIMAGE, 3},
    };
    for (const Case& c : cases)
    {
        CMemRecord mem;
        mem.Create(c.spec);
        CFixRecord rec;
        rec.Attach(&mem);
        CGridData d;
        d.Bind(&rec, 0, 0);
        EXPECT_EQ(d.GetStateBits() & GRID_FIELDBITS, c.bits) << c.spec;
        EXPECT_EQ(d.GetColumnFieldCount(), c.columns) << c.spec;
        // mem is a local object lent to rec, so it is taken back before either is destroyed.
        rec.Detach();
    }
}

TEST(GridData, UnbindingLeavesNoRows)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    d.Bind(&rec, 38, 0);
    EXPECT_EQ(d.GetViewCount(), 5);
    EXPECT_EQ(d.GetSortField(), 2);
    // The sort identity 38 is passed again, but without a set there is no field to find, so the
    // sort field becomes -1, and asking for the check state of a missing row gives 0.
    d.Bind(nullptr, 38, 0);
    EXPECT_EQ(d.GetViewCount(), 0);
    EXPECT_EQ(d.GetSortField(), -1);
    EXPECT_EQ(d.GetCheckState(0), 0);
}

// Pairs must all match: B02 with volume 400 keeps 戊 and drops 乙, whose volume is 100. One
// CGridData serves all cases, so each SetFilter must also replace the criteria before it,
// including those that matched nothing.
TEST(GridData, FilterByValuesIsExactAndCaseSensitive)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    d.Bind(&rec, 0, 0);
    struct Case
    {
        CFixRecord::FieldValues pairs;
        std::vector<std::string> names;
    } cases[] = {
        {{}, {"甲", "乙", "丙", "丁", "戊"}},
        {{{682, "A01"}}, {"甲", "丙"}},
        {{{682, "a01"}}, {}},                           // letter case counts
        {{{682, "B02"}, {38, (LONG)400}}, {"戊"}},
        {{{682, "B02"}, {12345, "x"}}, {"乙", "戊"}},   // absent identity left out
    };
    for (const Case& c : cases)
    {
        d.SetFilter(c.pairs);
        d.Refresh(0);
        EXPECT_EQ(Names(d), c.names);
    }
}

TEST(GridData, FilterSurvivesSortAndCountChanges)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    d.Bind(&rec, 0, 0);
    d.SetFilter({{682, "A01"}});
    d.Refresh(0);
    ASSERT_EQ(Names(d), (std::vector<std::string>{"甲", "丙"}));

    // A header click sorts the set in place: the numbers of the moment of
    // filtering would now name other records.
    d.SetSort(2, 1); // volume, descending
    // Moves the records themselves: A01 stood at 0 and 2, and after the sort 甲 is at 2 and 丙 at 3.
    // The view map is right again only after Refresh.
    d.SortRecords();
    d.Refresh(0);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"甲", "丙"}));

    // The page deletes records and appends one: no number at or past the count.
    CMemRecord* mem = rec.GetMemRecord();
    // Each call removes whichever record is then first: 丁, 戊, 甲. That leaves 丙 at 0 and 乙 at 1,
    // and the appended 己 becomes 2.
    mem->Delete(0);
    mem->Delete(0);
    mem->Delete(0);
    mem->Append();
    rec.Set(682, "A01");
    rec.Set(17, "己");
    d.SetSort(-1, 0);
    d.Refresh(0);
    for (int row = 0; row < d.GetViewCount(); ++row)
        EXPECT_LT(d.GetMapRecno(row), mem->GetCount());
    std::vector<std::string> names = Names(d);
    // Both lists are sorted by bytes because only the set of names matters here, not the row
    // order.
    std::sort(names.begin(), names.end());
    std::vector<std::string> want{"丙", "己"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want);

    mem->Zap();
    d.Refresh(0);
    EXPECT_EQ(d.GetViewCount(), 0);
}

namespace
{
// Filter callback: nonzero keeps the record. With user 1, volume 300 gives 3 % 2 == 1 and stays,
// while 200 gives 0 and goes.
int OddVolume(CFixRecord* r, int recno, long user)
{
    return (r->GetLong(38, recno) / 100) % 2 == user;
}
} // namespace

TEST(GridData, FilterFunctorRunsAgainAfterSort)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    d.Bind(&rec, 0, 0);
    d.SetFilterFunctor(OddVolume, 1);
    d.Refresh(0);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"甲", "乙", "丁"}));
    // Ascending order is 乙 丙 甲 戊 丁. The functor first kept records 0, 1 and 3; those numbers would
    // now show 乙 丙 戊, so the expected 乙 甲 丁 proves it ran again.
    d.SetSort(2, 0);
    d.SortRecords();
    d.Refresh(0);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"乙", "甲", "丁"}));
}

TEST(GridData, SortOnRefreshFollowsTheSortField)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    // The last argument asks for descending order. SortRecords is not called in this test, so
    // Refresh alone must bring the rows into order.
    d.Bind(&rec, 38, 1);
    d.Refresh(0);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"丁", "戊", "甲", "丙", "乙"}));
    d.SetSort(2, 0);
    d.Refresh(0);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"乙", "丙", "甲", "戊", "丁"}));
}

// A refresh sorts again only what has changed since the last sort, and
// after every kind of change the rows come back in the sort column's order.
TEST(GridData, RefreshSortsAgainAfterEveryChangeOfTheSet)
{
    struct Change
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*run)(CFixRecord&);
    };
    const Change changes[] = {
        {"no change", [](CFixRecord&) {}},
        {"volume set", [](CFixRecord& r) { r.Set(38, (LONG)1000, 4); }},
        {"volume set as text", [](CFixRecord& r) { r.GetMemRecord()->Set(2, "50", 0); }},
        {"record appended",
         [](CFixRecord& r)
         {
             r.GetMemRecord()->Append();
             r.Set(38, (LONG)999);
         }},
        {"record inserted", [](CFixRecord& r) { r.GetMemRecord()->Insert(nullptr, 3); }},
        {"records swapped", [](CFixRecord& r) { r.GetMemRecord()->Swap(0, 4); }},
        {"image replaced",
         [](CFixRecord& r)
         {
             CMemRecord* m = r.GetMemRecord();
             // The bytes of record 4 are copied out before SetData overwrites record 0, which then
             // duplicates record 4, volume included.
             std::string img(m->GetData(4), m->GetData(4) + m->GetDataSize());
             m->SetData(img.c_str(), 0);
         }},
        {"set sorted by another column", [](CFixRecord& r) { r.GetMemRecord()->Sort(0); }},
        {"set sorted the other way", [](CFixRecord& r) { r.GetMemRecord()->Sort(2, true); }},
        {"record deleted", [](CFixRecord& r) { r.GetMemRecord()->Delete(1); }},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        CFixRecord rec;
        Fill(rec);
        CGridData d;
        d.Bind(&rec, 38, 1); // volume, descending
        // Puts the rows in order first, so that the second Refresh has to notice the change made
        // in between.
        d.Refresh(0);
        c.run(rec);
        d.Refresh(0);
        std::vector<LONG> volumes;
        for (int row = 0; row < d.GetViewCount(); ++row)
            volumes.push_back(rec.GetMemRecord()->GetLong(2, d.GetMapRecno(row)));
        // Reading backwards turns "ascending" into "descending from the top" and lets equal
        // volumes stand side by side, as after the image is replaced.
        EXPECT_TRUE(std::is_sorted(volumes.rbegin(), volumes.rend())) << ::testing::PrintToString(volumes);
        // Guards against lost or surplus rows: 6 after an append, 4 after a delete.
        EXPECT_EQ((int)volumes.size(), rec.GetCount());
    }
}

TEST(GridData, GroupingRowsSumsAndCollapse)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    d.Bind(&rec, 0, 0);
    // The identity list ends with 0. Each distinct code makes one group, whose key is the value
    // followed by "&".
    d.SetGroup({682, 0}, 0);
    d.Refresh(0);
    EXPECT_EQ(Codes(d), (std::vector<std::string>{"[A01&]", "甲", "丙", "[B02&]", "乙", "戊", "[C03&]"}))
        << "a group of one member shows only its group row";
    CMemRecord* g = d.GetGroupSet();
    ASSERT_EQ(g->GetCount(), 3);
    EXPECT_EQ(g->GetLong(2, 0), 500) << "volumes summed";
    // The masked bits hold the member count, 2 for A01.
    EXPECT_EQ(g->GetItemExtendStyle(0) & GROUP_MEMBERMASK, 2u);
    EXPECT_NE(g->GetItemExtendStyle(2) & GROUP_NOTOGGLE, 0u);
    EXPECT_FALSE(d.ToggleGroup(6));

    // Takes a view row, not a group number; the rows change at the next Refresh.
    EXPECT_TRUE(d.ToggleGroup(0));
    d.Refresh(0);
    EXPECT_EQ(Codes(d), (std::vector<std::string>{"[A01&]", "[B02&]", "乙", "戊", "[C03&]"}));

    // Regrouping keeps the state of unchanged keys; with 0x0080 new ones start collapsed.
    d.SetGroup({682, 0}, GRIDS_COLLAPSED);
    d.Refresh(0);
    EXPECT_EQ(Codes(d), (std::vector<std::string>{"[A01&]", "[B02&]", "乙", "戊", "[C03&]"}));
    d.SetGroup({17, 0}, GRIDS_COLLAPSED);
    d.Refresh(0);
    EXPECT_EQ(d.GetViewCount(), 5);
    // A group row maps to its number in the group set combined with GRID_GROUPROW.
    EXPECT_EQ(d.GetMapRecno(0), GRID_GROUPROW | 0);

    // Caption groups may toggle with one member.
    d.SetGroup({682, 0}, GRIDS_GROUPCAPTION);
    d.Refresh(GRIDS_GROUPCAPTION);
    // Three group rows plus all five records: the single member of C03 shows too, and A01 is open
    // again after the grouping by name in between.
    EXPECT_EQ(d.GetViewCount(), 8);
}

TEST(GridData, GroupRowsFollowAHeaderSort)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    d.Bind(&rec, 0, 0);
    d.SetGroup({682, 0}, 0);
    d.Refresh(0);
    d.SetSort(2, 1);
    d.SortRecords();
    d.Refresh(0);
    // Groups sorted by their volume sums (C03 500, B02 500, A01 500 tie keeps
    // order), members by volume within each group.
    std::vector<std::string> codes = Codes(d);
    // Three group rows and four members; 丁, alone in C03, has no row of its own.
    ASSERT_EQ(codes.size(), 7u);
    for (int row = 0; row < d.GetViewCount(); ++row)
        if (!(d.GetMapRecno(row) & GRID_GROUPROW))
        {
            int n;
            d.GetMapRecord(row, n);
            ASSERT_LT(n, 5);
        }
    auto at = [&](const char* name) { return std::find(codes.begin(), codes.end(), name) - codes.begin(); };
    EXPECT_LT(at("甲"), at("丙")) << "300 before 200, descending";
    EXPECT_LT(at("戊"), at("乙"));
}

// SetCheckState takes the state first and the row second: (3, 2) gives row 2 state 3, of which bit
// 0 remains, so 丙 is checked and its group turns from 2 to 1.
TEST(GridData, CheckStatesOfRecordsAndGroups)
{
    CFixRecord rec;
    Fill(rec);
    CGridData d;
    d.Bind(&rec, 0, 0);
    d.SetGroup({682, 0}, 0);
    d.Refresh(0);
    // rows: [A01] 甲 丙 [B02] 乙 戊 [C03]
    d.SetCheckState(1, 1);
    EXPECT_EQ(d.GetCheckState(0), 2) << "one of two members: partly checked";
    d.SetCheckState(3, 2); // only bit 0 is stored
    EXPECT_EQ(d.GetCheckState(2), 1);
    EXPECT_EQ(d.GetCheckState(0), 1);
    d.SetCheckState(1, 3); // a group row checks its members
    EXPECT_EQ(d.GetCheckState(4), 1);
    EXPECT_EQ(d.GetCheckState(5), 1);
    // Group rows count too: four members and two groups make 6. Clearing A01 takes away its row
    // and both members, leaving 3.
    EXPECT_EQ(d.GetCheckCount(), 6);
    d.SetCheckState(0, 0);
    EXPECT_EQ(d.GetCheckState(1), 0);
    EXPECT_EQ(d.GetCheckCount(), 3);
}

// Values 16 apart share a colour: 25 gives red like 9, and 16 the default like 0. Negative values
// get the default, even -1, whose low four bits equal 15, the value for white.
TEST(GridData, RowTextColoursAndToolIds)
{
    struct Case
    {
        LONG value;
        COLORREF colour;
    } cases[] = {{0, 0x123456}, {9, 0x0000FF}, {16, 0x123456}, {25, 0x0000FF},
                 {-1, 0x123456}, {-9, 0x123456}, {-16, 0x123456}, {15, 0xFFFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(GridRowTextColor(c.value, 0x123456), c.colour) << c.value;
    // Tool ids must not run into the next row: with only four bits for the second argument, (0,
    // 16) would equal (1, 0). The next check asks the same up to 255.
    EXPECT_NE(GridToolId(0, 16), GridToolId(1, 0));
    EXPECT_NE(GridToolId(0, 255), GridToolId(1, 0));
}

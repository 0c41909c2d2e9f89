// What the record list shows of its record set, without its window: the
// reserved fields at any position and the displayable fields, bare sets and
// the view functors get, filtering, grouping by a field list, check boxes,
// sorting (also of a filtered list), cell texts and colours, minimum and
// fitted widths with a fixed-pitch font, layout texts and the stored
// attributes and font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/FlexListData.h"
#include "controls/tests/StoreTest.h"

namespace
{
// Orders: code, name, volume, then check box and group key.
const tagFIXHEADERINFO kTable[] = {
    {682, "代码", "C8", 0},     {17, "名称", "C16", 0},   {38, "数量", "N10", 0},
    {901, "checkbox", "N4", 0}, {903, "group", "C64", 0}, {0, "", "", 0},
};

// A bare set: key, volume, check box, group key (x, x, y).
void FillBare(CMemRecord& m)
{
    m.Create("key[C8],qty[N10],checkbox[N4],group[C64]");
    const char* keys[] = {"x", "y", "x"};
    const LONG qty[] = {100, 300, 200};
    for (int i = 0; i < 3; ++i)
    {
        m.Append();
        m.Set(0, keys[i], i);
        m.Set(1, qty[i], i);
    }
}

void FillFix(CFixRecord& r)
{
    r.Create(kTable);
    const char* codes[] = {"A01", "B02", "C03", "D04"};
    const char* names[] = {"甲", "乙", "丙", "丁"};
    const LONG qty[] = {300, 100, 400, 200};
    for (int i = 0; i < 4; ++i)
    {
        r.GetMemRecord()->Append();
        r.Set(682, codes[i], i);
        r.Set(17, names[i], i);
        r.Set(38, qty[i], i);
    }
}

void BindFix(CFixRecord& r, CFlexListData& d, DWORD style)
{
    FillFix(r);
    d.SetCtrlExStyle(style);
    d.Bind(&r, 0, 0);
    d.Refresh();
}

std::vector<std::string> Column(CFlexListData& d, int field)
{
    std::vector<std::string> out;
    for (int row = 0; row < d.GetViewCount(); ++row)
        out.push_back((d.IsGroupRow(row) ? "#" : "") + std::string(d.GetRecordText(field, row)));
    return out;
}

// Fixed-pitch texts: one pixel per byte.
void FixedPitch(CFlexListData& d, int charWidth = 1)
{
    d.SetStateBits(FLEXLIST_FIXEDPITCH, FLEXLIST_FIXEDPITCH);
    d.SetCharWidth(charWidth);
}

using Strings = std::vector<std::string>;
} // namespace

TEST(FlexListData, ReservedFieldsAnywhereEndTheDisplayableFields)
{
    struct Case
    {
        const char* spec;
        int displayable;
        DWORD bits;
        int check, group;
    } cases[] = {
        {"A[C4],color[N4],B[C4]", 1, FLEXLIST_COLORS, -1, -1}, // only A is shown
        {"image[N4],A[C4]", 0, FLEXLIST_IMAGES, -1, -1},       // nothing is shown
        {"checkbox[N4],A[C4]", 0, FLEXLIST_CHECKBOXES, 0, -1}, // check boxes from field 0
        {"A[C4],B[C4],group[C8],checkbox[N4]", 2, FLEXLIST_CHECKBOXES, 3, 2},
        {"A[C4],B[C4]", 2, 0, -1, -1},
        {"Color[N4],A[C4]", 2, 0, -1, -1}, // names compare exactly
    };
    for (const Case& c : cases)
    {
        CMemRecord m;
        m.Create(c.spec);
        CFlexListData d;
        d.Bind(&m, -1, 0);
        EXPECT_EQ(d.GetDisplayableCount(), c.displayable) << c.spec;
        EXPECT_EQ(d.GetShownCount(), c.displayable) << c.spec;
        EXPECT_EQ(d.GetCtrlExStyle() & 0xF00000, c.bits) << c.spec;
        EXPECT_EQ(d.GetCheckField(), c.check) << c.spec;
        EXPECT_EQ(d.GetGroupField(), c.group) << c.spec;
        for (int i = 0; i < c.displayable; ++i)
            EXPECT_EQ(d.GetShownField(i), i);
    }

    // No field index of 256 or more is ever a column: 256 is the sequence column.
    std::string spec;
    for (int i = 0; i < 300; ++i)
        spec += (i ? ",F" : "F") + std::to_string(i) + "[N4]";
    CMemRecord wide;
    wide.Create(spec.c_str());
    ASSERT_EQ(wide.GetFCount(), 300);
    CFlexListData d;
    d.Bind(&wide, -1, 0);
    EXPECT_EQ(d.GetDisplayableCount(), 256);
    EXPECT_EQ(d.GetShownField(255), 255);
    EXPECT_EQ(d.GetShownField(256), -1);
    // A layout naming field 256 or beyond is ignored as a whole; one of 300
    // items fills no more than the 256 entries.
    std::vector<tagGRIDCOLUMN> given;
    EXPECT_FALSE(d.ParseColumnOrder("3:40,256:40", given));
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "7:20,";
    EXPECT_TRUE(d.ParseColumnOrder(many.c_str(), given));
    EXPECT_EQ(d.GetShownCount(), 256);
    EXPECT_EQ(given.size(), 256u);

    // Unbinding leaves nothing to show.
    d.Bind((CMemRecord*)nullptr, -1, 0);
    EXPECT_EQ(d.GetViewCount(), 0);
    EXPECT_EQ(d.GetShownCount(), 0);
    EXPECT_STREQ(d.GetRecordText(0, 0), "");
}

namespace
{
CMemRecord* g_expectedSet;
int g_wrongHandle;
// Passes records of at least the user value; reads through the handle.
int AtLeast(CFixRecord* record, int recno, long user)
{
    if (!record || record->GetMemRecord() != g_expectedSet)
    {
        ++g_wrongHandle;
        return 0;
    }
    return record->GetMemRecord()->GetLong(1, recno) >= user;
}
} // namespace

TEST(FlexListData, BareSetFunctorsGetAViewOverTheSet)
{
    CMemRecord m;
    FillBare(m);
    CFlexListData d;
    d.Bind(&m, -1, 0);
    g_expectedSet = &m;
    g_wrongHandle = 0;
    EXPECT_EQ(d.GetFixRecord(), nullptr);
    ASSERT_NE(d.GetFunctorRecord(), nullptr);
    d.SetFilterFunctor(AtLeast, 200);
    d.Refresh();
    EXPECT_EQ(g_wrongHandle, 0);
    EXPECT_EQ(Column(d, 1), (Strings{"300", "200"}));
    EXPECT_EQ(d.GetRowRecord(1), 2);
    EXPECT_EQ(d.GetFilterIndex(0), -1);
    EXPECT_EQ(d.GetFilterIndex(2), 1);

    // A filter that passes nothing leaves the list empty and nothing checked.
    d.SetCheckAll(1);
    d.SetFilterFunctor(AtLeast, 1000);
    d.Refresh();
    EXPECT_EQ(d.GetViewCount(), 0);
    EXPECT_EQ(d.GetCheckCount(), 0);
    EXPECT_EQ(d.GetCtrlCheckImage(), 0);
    EXPECT_EQ(d.SetCheckAll(1), 0);
    // No filter: every record again.
    d.SetFilterFunctor(nullptr, 0);
    d.Refresh();
    EXPECT_EQ(d.GetViewCount(), 3);
    EXPECT_EQ(d.GetCheckCount(), 2) << "the two that passed before were checked";
    EXPECT_EQ(g_wrongHandle, 0);
}

TEST(FlexListData, GroupingByAFieldList)
{
    CMemRecord m;
    FillBare(m);
    CFlexListData d;
    d.Bind(&m, -1, 0);
    d.SetMapDetail("0");
    d.Refresh();
    ASSERT_NE(d.GetMapRecord(), nullptr);
    EXPECT_TRUE(d.GetCtrlExStyle() & FLEXLIST_GROUPBOXES);
    // Two group rows, collapsed; the group rows carry the sums.
    EXPECT_EQ(Column(d, 0), (Strings{"#x", "#y"}));
    EXPECT_EQ(Column(d, 1), (Strings{"#300", "#300"}));
    EXPECT_STREQ(m.GetDirectText(3, nullptr, 0), "x&");
    // Sequence cells: a group row shows its number in the group set + 1.
    EXPECT_EQ(Column(d, FLEXLIST_SEQFIELD), (Strings{"#1", "#2"}));
    CMemRecord* groups = d.GetMapRecord();
    EXPECT_EQ(groups->GetItemExtendStyle(0) & GROUP_MEMBERMASK, 2u);
    EXPECT_FALSE(groups->GetItemExtendStyle(0) & GROUP_NOTOGGLE);
    EXPECT_TRUE(groups->GetItemExtendStyle(1) & GROUP_NOTOGGLE) << "one member cannot expand";
    EXPECT_FALSE(d.ToggleGroup(1));
    EXPECT_TRUE(d.ToggleGroup(0));
    EXPECT_EQ(Column(d, 1), (Strings{"#300", "100", "200", "#300"}));
    EXPECT_EQ(Column(d, FLEXLIST_SEQFIELD), (Strings{"#1", "1", "3", "#2"}));

    // Group checks: a group row sets its members; one of two makes it partly checked.
    d.SetCheckImage(0, 1);
    EXPECT_EQ(d.GetCheckImage(0), 1);
    EXPECT_EQ(d.GetCheckImage(1), 1);
    EXPECT_EQ(d.GetCheckImage(2), 1);
    EXPECT_EQ(d.GetCtrlCheckImage(), 2) << "y is not checked";
    EXPECT_EQ(d.GetCheckCount(), 2);
    d.SetCheckImage(1, 2); // only bit 0 counts: unchecks
    EXPECT_EQ(d.GetCheckImage(1), 0);
    EXPECT_EQ(d.GetCheckImage(0), 2) << "partly checked";
    EXPECT_EQ(d.SetCheckAll(1), 3);
    EXPECT_EQ(d.GetCheckImage(0), 1);
    EXPECT_EQ(d.GetCheckImage(3), 1);
    EXPECT_EQ(d.GetCtrlCheckImage(), 1);
    d.SetCheckAll(0);
    EXPECT_EQ(d.GetCtrlCheckImage(), 0);

    // State images from the list view: value + 1; image 0 ("no box") never checks.
    struct StateCase
    {
        int before, image, after;
    } states[] = {{0, 2, 1}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 3, 0}};
    for (const StateCase& s : states)
    {
        d.SetCheckImage(1, s.before);
        d.SetStateImage(1, s.image);
        EXPECT_EQ(d.GetCheckImage(1), s.after) << s.before << " " << s.image;
        EXPECT_EQ(d.GetStateImage(1), s.after + 1);
    }
    // The cursor follows record rows only.
    EXPECT_FALSE(d.MoveCursorToRow(0));
    EXPECT_TRUE(d.MoveCursorToRow(2));
    EXPECT_EQ(m.GetNo(), 2);

    // Ungrouping: an empty text, or one whose first item the set lacks.
    struct Case
    {
        const char* text;
        bool grouped;
    } cases[] = {{"", false}, {"9", false}, {",0", false}, {"0,,9", true}, {"1,9,0", true}};
    for (const Case& c : cases)
    {
        d.SetMapDetail(c.text);
        EXPECT_EQ(d.GetMapRecord() != nullptr, c.grouped) << c.text;
        EXPECT_EQ((d.GetCtrlExStyle() & FLEXLIST_GROUPBOXES) != 0, c.grouped) << c.text;
    }
    // "1,9,0": the list ends at 9, so the key is the volume alone.
    EXPECT_STREQ(m.GetDirectText(3, nullptr, 0), "100&");
    EXPECT_EQ(d.GetViewCount(), 3) << "three one-member groups";
}

TEST(FlexListData, CheckBoxClicksAndTheSpaceKey)
{
    CMemRecord m;
    FillBare(m);
    CFlexListData d;
    d.Bind(&m, -1, 0);
    d.SetMapDetail("0");
    d.ToggleGroup(0); // rows: [x], record 0, record 2, [y]
    auto states = [&]
    {
        std::vector<int> out;
        for (int row = 0; row < d.GetViewCount(); ++row)
            out.push_back(d.GetCheckImage(row));
        return out;
    };
    struct Step
    {
        const char* what;
        int row;
        std::vector<int> selected; // empty: the space key
        std::vector<int> after;
    } steps[] = {
        {"click an unselected row", 1, {3}, {2, 1, 0, 0}},
        {"space on a partly checked group row checks it", 0, {}, {1, 1, 1, 0}},
        {"click on a selected checked row unchecks every selected row", 1, {1, 3}, {2, 0, 1, 0}},
        {"click on an unselected partly checked group row unchecks it", 0, {3}, {0, 0, 0, 0}},
        {"click on a selected unchecked row checks the selection", 3, {2, 3}, {2, 0, 1, 1}},
        {"space on a checked row", 2, {}, {0, 0, 0, 1}},
    };
    for (const Step& s : steps)
    {
        if (s.selected.empty())
            d.CheckSpace(s.row);
        else
            d.CheckClick(s.row, s.selected);
        EXPECT_EQ(states(), s.after) << s.what;
    }

    // The cells at the first data column's left edge.
    struct Hit
    {
        bool grouped;
        int x, cell;
    } hits[] = {{true, 0, FLEXHIT_GROUP},  {true, 16, FLEXHIT_GROUP}, {true, 17, FLEXHIT_CHECK},
                {true, 33, FLEXHIT_CHECK}, {true, 34, FLEXHIT_NONE},  {false, 0, FLEXHIT_CHECK},
                {false, 17, FLEXHIT_NONE}, {false, -1, FLEXHIT_NONE}};
    for (const Hit& h : hits)
    {
        d.SetMapDetail(h.grouped ? "0" : "");
        EXPECT_EQ(d.HitBoxCell(h.x), h.cell) << h.grouped << " " << h.x;
    }
}

TEST(FlexListData, GroupingByIdentitiesAndLongKeysAreCut)
{
    CFixRecord r;
    FillFix(r);
    CFlexListData d;
    d.Bind(&r, 0, 0);
    d.SetMapDetail("682,999,17");
    ASSERT_NE(d.GetMapRecord(), nullptr);
    EXPECT_STREQ(r.GetMemRecord()->GetDirectText(4, nullptr, 0), "A01&");

    // Keys hold 255 characters: a field that would pass them is left off.
    CMemRecord m;
    m.Create("a[C200],b[C200],group[C300]");
    m.Append();
    m.Set(0, std::string(200, 'a').c_str(), 0);
    m.Set(1, std::string(200, 'b').c_str(), 0);
    CFlexListData w;
    w.Bind(&m, -1, 0);
    w.SetMapDetail("0,1");
    EXPECT_EQ(std::string(m.GetDirectText(2, nullptr, 0)), std::string(200, 'a') + "&");
}

TEST(FlexListData, SortingByColumns)
{
    CFixRecord r;
    CFlexListData d;
    BindFix(r, d, FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    // Column 0 is the sequence column, column 3 the volume.
    EXPECT_EQ(d.GetFieldIndex(0), FLEXLIST_SEQFIELD);
    EXPECT_EQ(d.GetFieldIndex(3), 2);
    EXPECT_EQ(d.GetColumnIndex(2), 3);
    struct Step
    {
        int column, mode;
        Strings qty;
        LPARAM param;
    } steps[] = {
        {3, 0, {"400", "300", "200", "100"}, 0x800 | 2}, // first click: descending
        {3, 0, {"100", "200", "300", "400"}, 0x400 | 2}, // second: ascending
        {3, 2, {"400", "300", "200", "100"}, 0x800 | 2},
        {3, 2, {"400", "300", "200", "100"}, 0x800 | 2}, // named direction, not a toggle
        {3, 1, {"100", "200", "300", "400"}, 0x400 | 2},
        {0, 0, {"100", "200", "300", "400"}, 0x800 | 256}, // sequence column: sorted, rows stay
        {9, 0, {"100", "200", "300", "400"}, 0},           // no such column: unsorted
    };
    for (const Step& s : steps)
    {
        d.SortColumn(s.column, s.mode);
        EXPECT_EQ(Column(d, 2), s.qty) << s.column << "/" << s.mode;
        EXPECT_EQ(d.GetColumnParam(s.column), s.param) << s.column << "/" << s.mode;
    }
    EXPECT_EQ(d.GetSortField(), -1);
    EXPECT_EQ(Column(d, FLEXLIST_SEQFIELD), (Strings{"1", "2", "3", "4"}));
}

namespace
{
int EvenVolume(CFixRecord* record, int recno, long)
{
    return record->GetLong(38, recno) % 200 == 0;
}
} // namespace

TEST(FlexListData, SortOfAFilteredListRunsTheFilterAgain)
{
    CFixRecord r;
    FillFix(r);
    CFlexListData d;
    d.Bind(&r, 0, 0);
    d.SetFilterFunctor(EvenVolume, 0);
    d.Refresh();
    EXPECT_EQ(Column(d, 2), (Strings{"400", "200"}));
    d.SortColumn(2, 1);
    EXPECT_EQ(Column(d, 2), (Strings{"200", "400"})) << "no record number from before the sort";
    for (int row = 0; row < d.GetViewCount(); ++row)
        EXPECT_EQ(d.GetFilterIndex(d.GetRowRecord(row)), row);
    // Grouped and filtered: every group row stays, members counted over the
    // records that pass, and the counts follow the sort.
    d.SetMapDetail("38");
    d.SortColumn(2, 2);
    EXPECT_EQ(Column(d, 2), (Strings{"#400", "#300", "#200", "#100"}));
    std::vector<DWORD> members;
    for (int g = 0; g < 4; ++g)
        members.push_back(d.GetMapRecord()->GetItemExtendStyle(g) & GROUP_MEMBERMASK);
    EXPECT_EQ(members, (std::vector<DWORD>{1, 0, 1, 0}));
}

namespace
{
std::string g_long;
char* LongText(CFixRecord*, int recno, int field, long)
{
    return field == 1 && recno == 0 ? g_long.data() : nullptr;
}
} // namespace

TEST(FlexListData, CellTextsAndRowColours)
{
    CFixRecord r;
    FillFix(r);
    CFlexListData d;
    d.Bind(&r, 0, 0);
    d.Refresh();
    EXPECT_STREQ(d.GetRecordText(FLEXLIST_SEQFIELD, 2), "3");
    EXPECT_STREQ(d.GetRecordText(0, 1), "B02");
    EXPECT_STREQ(d.GetRecordText(0, 9), "");
    // The functor's text is copied bounded, on a character boundary.
    g_long.clear();
    for (int i = 0; i < 1500; ++i)
        g_long += "中";
    d.SetRecordTextFunctor(LongText, 0);
    EXPECT_EQ(strlen(d.GetRecordText(1, 0)), 2046u);
    EXPECT_STREQ(d.GetRecordText(1, 1), "乙") << "NULL from the functor: the set's text";
    d.SetRecordText(1, "戊", 1);
    EXPECT_STREQ(r.Get(17, 1), "戊");
    d.SetRecordText(FLEXLIST_SEQFIELD, "9", 1); // never written

    // "color": value mod 16 into the table; negative values the default.
    CMemRecord m;
    m.Create("a[C4],color[N4]");
    const LONG values[] = {0, 1, 9, 16, 17, -1, -17};
    const COLORREF expect[] = {0x123456, 0x000080, 0x0000FF, 0x123456,
                               0x000080, 0x123456, 0x123456};
    for (int i = 0; i < 7; ++i)
    {
        m.Append();
        m.Set(1, values[i], i);
    }
    CFlexListData c;
    c.Bind(&m, -1, 0);
    c.Refresh();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c.GetRowTextColor(i, 0x123456), expect[i]) << values[i];
}

TEST(FlexListData, MinimumWidthsWithAFixedPitchFont)
{
    CMemRecord m;
    m.Create("ab[C8],b[C8],checkbox[N4],group[C16]");
    m.Append();
    m.Set(0, "123456", 0);
    m.Set(1, "1", 0);
    struct Case
    {
        DWORD style;
        BOOL header, grouped;
        int image;
        int seqMin, firstMin, secondMin;
    } cases[] = {
        // data 6 + check cell 17 + margins 2 x 2; the sequence column "序号" is 4 wide.
        {FLEXLIST_SEQUENCE, TRUE, FALSE, 0, 4 + 4, 6 + 17 + 4, 1 + 4},
        {FLEXLIST_SEQUENCE, TRUE, TRUE, 0, 8, 6 + 34 + 4, 5},
        {FLEXLIST_SEQUENCE, TRUE, FALSE, 10, 8, 6 + 17 + 4 + 10, 5},
        // standard look and no header: margins 6.
        {FLEXLIST_SEQUENCE | FLEXLIST_STANDARDLOOK, TRUE, FALSE, 0, 4 + 12, 6 + 17 + 12, 1 + 12},
        {FLEXLIST_SEQUENCE, FALSE, FALSE, 0, 1 + 12, 6 + 17 + 12, 1 + 12},
        // no sequence column: the first data column is column 0.
        {0, TRUE, FALSE, 0, 0, 6 + 17 + 4, 5},
    };
    for (const Case& c : cases)
    {
        CFlexListData d;
        d.SetCtrlExStyle(c.style);
        FixedPitch(d);
        d.SetHasHeader(c.header);
        d.SetImageWidth(c.image);
        d.Bind(&m, -1, 0);
        if (c.grouped)
            d.SetMapDetail("0");
        d.Refresh();
        d.UpdateDataWidths();
        int k = d.GetFirstDataColumn();
        if (k)
        {
            EXPECT_EQ(d.GetFieldMinWidth(FLEXLIST_SEQFIELD, 0), c.seqMin) << c.style;
        }
        EXPECT_EQ(d.GetFieldMinWidth(0, k), c.firstMin)
            << c.style << " " << c.grouped << " " << c.image;
        EXPECT_EQ(d.GetFieldMinWidth(1, k + 1), c.secondMin) << c.style;
    }
}

TEST(FlexListData, FittedLayoutSharesTheSpareWidth)
{
    // Minimum widths 50, 60 and 70: texts of 46, 56 and 66 pixels + 2 x 2.
    CMemRecord m;
    m.Create("a[C80],b[C80],c[C80]");
    m.Append();
    m.Set(0, std::string(46, 'x').c_str(), 0);
    m.Set(1, std::string(56, 'x').c_str(), 0);
    m.Set(2, std::string(66, 'x').c_str(), 0);
    auto widths = [](const std::vector<tagGRIDCOLUMN>& cols)
    {
        std::vector<int> out;
        for (const auto& c : cols)
            out.push_back(c.nWidth);
        return out;
    };
    CFlexListData d;
    d.SetCtrlExStyle(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS);
    FixedPitch(d);
    d.Bind(&m, -1, 0);
    d.Refresh();
    d.UpdateDataWidths();
    struct Case
    {
        int client;
        std::vector<int> widths;
    } cases[] = {
        {200, {56, 66, 76}},                  // 20 spare: 6 each, 2 not given out
        {180, {50, 60, 70}}, {179, {84, 94}}, // the third does not fit: the two share 69
        {100, {50}},         {30, {50}},      // narrower than the first: it is still shown
    };
    for (const Case& c : cases)
        EXPECT_EQ(widths(d.AdjustViewToFitClient(c.client)), c.widths) << c.client;

    // The sequence column keeps its minimum; the check cell's 17 pixels go
    // to the first data column.
    CMemRecord cm;
    cm.Create("a[C80],b[C80],checkbox[N4]");
    cm.Append();
    cm.Set(0, std::string(46, 'x').c_str(), 0);
    cm.Set(1, std::string(56, 'x').c_str(), 0);
    CFlexListData s;
    s.SetCtrlExStyle(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS | FLEXLIST_SEQUENCE);
    FixedPitch(s);
    s.Bind(&cm, -1, 0);
    s.Refresh();
    s.UpdateDataWidths();
    // 8 + 67 + 60 = 135; 200 leaves 65: 32 each for the data columns.
    auto fitted = s.AdjustViewToFitClient(200);
    ASSERT_EQ(fitted.size(), 3u);
    EXPECT_EQ(fitted[0].nField, FLEXLIST_SEQFIELD);
    EXPECT_EQ(widths(fitted), (std::vector<int>{8, 67 + 32, 60 + 32}));
    // SetColumnOrder in the fitted layout fits.
    EXPECT_EQ(widths(s.SetColumnOrder("", TRUE, nullptr, 200)), (std::vector<int>{8, 99, 92}));
}

TEST(FlexListData, ColumnOrderFromTheStoredLayout)
{
    CFixRecord r;
    FillFix(r);
    CFlexListData d;
    FixedPitch(d, 6);
    d.Bind(&r, 0, 0);
    d.Refresh();
    auto fields = [&]
    {
        std::vector<int> out;
        for (int i = 0; i < d.GetShownCount(); ++i)
            out.push_back(d.GetShownField(i));
        return out;
    };
    auto none = [](int) { return 0; };
    // Minimum widths: "名称" and "数量" are 24 wide, + 4 margins; the first
    // data column adds its 17-pixel check cell.
    struct Case
    {
        const char* layout;
        BOOL rebinding;
        std::vector<int> fields;
        std::vector<int> widths;
    } cases[] = {
        {"17:80,682:40", TRUE, {1, 0}, {80, 40}},
        {"17:5,682:40", TRUE, {1, 0}, {45, 40}}, // narrower than its content: widened at binding
        {"682:60,17:5", TRUE, {0, 1}, {60, 28}},
        {"17:5,682:40", FALSE, {1, 0}, {5, 40}},     // kept when not rebinding
        {"17:-5,682:40", FALSE, {1, 0}, {45, 40}},   // a negative width counts as none
        {"17:40000,682:40", TRUE, {1, 0}, {45, 40}}, // beyond 32767: none
        {"38:50,,17:80", TRUE, {2}, {50}},           // the first empty item ends the layout
        {"17:80,999:40", TRUE, {2}, {45}},           // an absent field: ignored, the fields stay
        {"17:80,901:40", TRUE, {2}, {45}},           // not displayable ("checkbox"): ignored
        {"", TRUE, {2}, {45}},
    };
    for (const Case& c : cases)
    {
        auto cols = d.SetColumnOrder(c.layout, c.rebinding, none, 0);
        EXPECT_EQ(fields(), c.fields) << c.layout;
        std::vector<int> w;
        for (const auto& col : cols)
            w.push_back(col.nWidth);
        EXPECT_EQ(w, c.widths) << c.layout << " " << c.rebinding;
    }
    // Not rebinding, an item without width takes the width of its column.
    auto cols = d.SetColumnOrder(
        "682:0,17:0", FALSE, [](int field) { return field == 0 ? 77 : 0; }, 0);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].nWidth, 77);
    EXPECT_EQ(cols[1].nWidth, 28) << "no column: measured";
}

TEST(FlexListData, LayoutTexts)
{
    CFixRecord r;
    CFlexListData d;
    BindFix(r, d, FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    // Columns: sequence, 682, 17, 38 with widths 30, 40, 50, 60.
    std::vector<int> widths{30, 40, 50, 60};
    struct Case
    {
        int from, to;
        const char* layout;
    } cases[] = {
        {1, 3, "17:50,38:60,682:40,"}, // to the last position
        {3, 1, "38:60,682:40,17:50,"},
        {2, 0, "17:50,682:40,38:60,"}, // before the sequence column: first data column
        {1, 1, ""},
        {0, 2, ""}, // the sequence column never moves
        {1, 4, ""},
        {-1, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(d.MoveFieldLayout(c.from, c.to, widths), c.layout) << c.from << "->" << c.to;

    auto width = [](int field) { return field * 10 + 5; };
    EXPECT_STREQ(d.GetOrderWidths(width), "682:5,17:15,38:25");
    EXPECT_STREQ(d.GetRecordRelationship(), "682:代码,17:名称,38:数量");
    EXPECT_STREQ(d.GetHeaderOrder(), "682,17,38");
    EXPECT_STREQ(d.UpdateHeaderOrderWidths("38,999,682", width), "38:25,682:5");

    // A bare set names its fields by index.
    CMemRecord m;
    FillBare(m);
    CFlexListData b;
    b.Bind(&m, -1, 0);
    std::vector<tagGRIDCOLUMN> given;
    EXPECT_TRUE(b.ParseColumnOrder("1:30,0:20", given));
    EXPECT_EQ(b.GetShownField(0), 1);
    EXPECT_STREQ(b.GetOrderWidths(nullptr), "1:0,0:0");
    EXPECT_FALSE(b.ParseColumnOrder("2:30", given)) << "the check box is not displayable";
    EXPECT_FALSE(b.ParseColumnOrder("x:30", given));
}

TEST(FlexListData, StoredAttributes)
{
    struct Case
    {
        DWORD style;
        const char* text;
        DWORD on;
        int rowSpace;
    } cases[] = {
        {FLEXLIST_GRIDLINES | FLEXLIST_INDICATOR, "gridline=1|indicator=1|",
         FLEXLIST_GRIDLINESON | FLEXLIST_INDICATORON, 7},
        {0, "gridline=1|indicator=1|", 0, 7}, // not available: stays off
        {FLEXLIST_GRIDLINES | FLEXLIST_GRIDLINESON, "indicator=0|", FLEXLIST_GRIDLINESON,
         7}, // absent keys stay
        {FLEXLIST_GRIDLINES, "rowspace=300|", 0, 7},
        {FLEXLIST_GRIDLINES, "rowspace=0|", 0, 0},
        {FLEXLIST_GRIDLINES, "rowspace=|", 0, 7},
    };
    for (const Case& c : cases)
    {
        DWORD style = c.style;
        tagGRIDLOOK look;
        look.nRowSpace = 7;
        ApplyFlexListAttribute(c.text, style, look);
        EXPECT_EQ(style & (FLEXLIST_GRIDLINESON | FLEXLIST_INDICATORON), c.on) << c.text;
        EXPECT_EQ(look.nRowSpace, c.rowSpace) << c.text;
    }
    tagGRIDLOOK look;
    look.nRowSpace = 7;
    EXPECT_STREQ(FormatFlexListAttribute(FLEXLIST_GRIDLINESON, look),
                 "indicator=0|gridline=1|gridcolor=15461355|rowspace=7|");
    look.crBk = 0;
    look.crText = 255;
    look.crGrid = 0xFF;
    CString text = FormatFlexListAttribute(FLEXLIST_INDICATORON, look);
    EXPECT_STREQ(text, "indicator=1|gridline=0|gridcolor=255|rowspace=7|bkcolor=0|textcolor=255|");
    // Read back: the same values.
    DWORD style = FLEXLIST_INDICATOR;
    tagGRIDLOOK back;
    ApplyFlexListAttribute(text, style, back);
    EXPECT_EQ(style, (DWORD)(FLEXLIST_INDICATOR | FLEXLIST_INDICATORON));
    EXPECT_EQ(back.crBk, 0);
    EXPECT_EQ(back.crText, 255);
    EXPECT_EQ(back.crGrid, 255u);
}

using FlexListStore = PrivateStoreTest;

TEST_F(FlexListStore, FontOnlyAtSixtyBytes)
{
    LOGFONT lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -12;
    memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName); // no terminator stored
    ASSERT_TRUE(WritePrivateConfigureStruct("LISTFONT", "FLEX", &lf, sizeof lf));
    LOGFONT back;
    ASSERT_TRUE(ReadFlexListFont("FLEX", &back));
    EXPECT_EQ(back.lfHeight, -12);
    EXPECT_EQ(back.lfCharSet, 0) << "the list keeps the stored character set";
    EXPECT_EQ(strlen(back.lfFaceName), 31u);
    char shortValue[59] = {};
    ASSERT_TRUE(WritePrivateConfigureStruct("LISTFONT", "SHORT", shortValue, sizeof shortValue));
    EXPECT_FALSE(ReadFlexListFont("SHORT", &back));
    EXPECT_FALSE(ReadFlexListFont("", &back));
}

TEST_F(FlexListStore, OrderAndAttributesRoundTripPerProfile)
{
    CFixRecord r;
    CFlexListData d;
    BindFix(r, d, FLEXLIST_DEFAULTSTYLE);
    std::vector<tagGRIDCOLUMN> given;
    ASSERT_TRUE(d.ParseColumnOrder("38:50,682:40", given));
    auto width = [](int field) { return 30 + field; };
    ASSERT_TRUE(WriteFlexListOrder("CQ_FLEX", d.GetOrderWidths(width)));
    EXPECT_STREQ(ReadFlexListOrder("CQ_FLEX"), "38:32,682:30");
    EXPECT_FALSE(WriteFlexListOrder("", "38:32"));
    EXPECT_STREQ(ReadFlexListOrder(""), "");
    // Read back, the layout puts up the same columns.
    CFlexListData again;
    CFixRecord r2;
    BindFix(r2, again, FLEXLIST_DEFAULTSTYLE);
    ASSERT_TRUE(again.ParseColumnOrder(ReadFlexListOrder("CQ_FLEX"), given));
    EXPECT_EQ(again.GetShownField(0), 2);
    EXPECT_EQ(given[0].nWidth, 32);

    tagGRIDLOOK look;
    look.nRowSpace = 4;
    look.crBk = 0xFFFFFF;
    ASSERT_TRUE(WriteFlexListAttribute("CQ_FLEX", FLEXLIST_DEFAULTSTYLE, look));
    DWORD style = FLEXLIST_GRIDLINES; // indicator not available here
    tagGRIDLOOK back;
    ASSERT_TRUE(ReadFlexListAttribute("CQ_FLEX", style, back));
    EXPECT_EQ(style, (DWORD)(FLEXLIST_GRIDLINES | FLEXLIST_GRIDLINESON));
    EXPECT_EQ(back.nRowSpace, 4);
    EXPECT_EQ(back.crBk, 0xFFFFFF);
    EXPECT_EQ(back.crText, -1);
    EXPECT_FALSE(WriteFlexListAttribute("", FLEXLIST_DEFAULTSTYLE, look));
    EXPECT_FALSE(ReadFlexListAttribute("", style, back));
}

TEST(FlexListData, RowHeight)
{
    struct Case
    {
        int text, image, fixed, space, height;
    } cases[] = {
        {12, 0, 0, 7, 19},   {12, 16, 0, 7, 23},
        {12, 16, 20, 7, 20}, // a fixed height that holds the content
        {12, 16, 15, 7, 23}, // one that does not: ignored
        {12, 0, 12, 7, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlexListRowHeight(c.text, c.image, c.fixed, c.space), c.height) << c.fixed;
}

TEST(FlexListData, ContextMenuItems)
{
    auto ids = [](const tagFLEXMENUSTATE& s)
    {
        std::vector<UINT> out;
        for (const auto& i : FlexListMenuItems(s))
            out.push_back(i.nID);
        return out;
    };
    tagFLEXMENUSTATE s;
    s.bBound = TRUE;
    s.bHeader = TRUE;
    s.bRows = TRUE;
    s.dwStyle = FLEXLIST_DEFAULTSTYLE;
    // Without a profile: sorting, fitting, indicator, grid lines and the export.
    EXPECT_EQ(ids(s), (std::vector<UINT>{1, 2, 0, 19, 0, 10, 8, 0, 100}));
    s.bProfile = TRUE;
    EXPECT_EQ(ids(s), (std::vector<UINT>{12, 0, 13, 18, 14, 3, 0, 1, 2, 0, 19, 0, 10, 8, 0, 100}));
    struct Case
    {
        DWORD style;
        BOOL rows, noSort, header;
        std::vector<UINT> ids;
    } cases[] = {
        {FLEXLIST_NOFONT, TRUE, FALSE, TRUE, {12, 0, 18, 14, 0, 1, 2, 0, 19, 0, 100}},
        {FLEXLIST_FITCOLUMNS, TRUE, TRUE, TRUE, {12, 0, 13, 18, 14, 0, 100}},
        {FLEXLIST_INDICATOR, FALSE, FALSE, FALSE, {13, 18, 14, 0, 10, 0, 100}},
        {FLEXLIST_NOMENUITEMS, TRUE, FALSE, TRUE, {}},
    };
    for (const Case& c : cases)
    {
        s.dwStyle = c.style;
        s.bRows = c.rows;
        s.bNoSort = c.noSort;
        s.bHeader = c.header;
        EXPECT_EQ(ids(s), c.ids) << std::hex << c.style;
    }
    // The check marks follow the states; nothing without a record set.
    s.dwStyle = FLEXLIST_INDICATOR | FLEXLIST_INDICATORON | FLEXLIST_GRIDLINES;
    auto items = FlexListMenuItems(s);
    auto find = [&](UINT id)
    {
        for (const auto& i : items)
            if (i.nID == id)
                return i;
        return tagFLEXMENUITEM{0, "", FALSE};
    };
    EXPECT_TRUE(find(10).bChecked);
    EXPECT_FALSE(find(8).bChecked);
    EXPECT_STREQ(find(100).pszText, "保存到DBF文件");
    s.bBound = FALSE;
    EXPECT_TRUE(FlexListMenuItems(s).empty());
}

namespace
{
char* Upper(CFixRecord*, int recno, int field, long)
{
    static char text[16];
    snprintf(text, sizeof text, "T%d", recno);
    return field == 1 ? text : nullptr;
}
} // namespace

TEST(FlexListData, DbfSnapshotAsShown)
{
    CFixRecord r;
    CFlexListData d;
    BindFix(r, d, FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    d.SetRecordTextFunctor(Upper, 0);
    d.SortColumn(3, 1); // volume ascending: 100, 200, 300, 400
    std::vector<tagDBFCOLUMN> columns;
    std::vector<std::vector<std::string>> rows;
    FlexListDbfSnapshot(d, {FLEXLIST_SEQFIELD, 2, 1}, columns, rows);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].name, "序号");
    EXPECT_EQ(columns[0].type, 'N');
    EXPECT_EQ(columns[1].name, "数量");
    EXPECT_EQ(columns[1].type, 'N');
    EXPECT_EQ(columns[2].name, "名称");
    EXPECT_EQ(columns[2].type, 'C');
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "100", "T0"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"4", "400", "T3"}));

    // A list with no rows: header and descriptors with a record count of 0.
    auto nothing = [](CFixRecord*, int, long) { return 0; };
    d.SetFilterFunctor(nothing, 0);
    d.Refresh();
    FlexListDbfSnapshot(d, {2, 1}, columns, rows);
    EXPECT_TRUE(rows.empty());
    std::string image = BuildDbf(columns, rows, 126, 12, 26);
    ASSERT_EQ(image.size(), 33u + 2 * 32);
    EXPECT_EQ(image.substr(4, 4), std::string(4, '\0'));
    EXPECT_EQ((unsigned char)image[8] | (unsigned char)image[9] << 8, 33 + 2 * 32);
    // Unbound: nothing.
    CFlexListData u;
    FlexListDbfSnapshot(u, {0}, columns, rows);
    EXPECT_TRUE(columns.empty());
}

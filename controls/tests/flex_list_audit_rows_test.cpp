// The record list's rows and columns at the edges: the space key reaching
// the list view after it changed a check, state-image reads that carry no
// other bits, row images in every data column with LVS_EX_SUBITEMIMAGES,
// header items with their names, alignments and fields, the group cells
// drawn plus or minus with the group rows' sums, moving a column in the
// fitted layout without losing the columns that did not fit, a field a
// layout shows anew measured at once, a state image written to a grouped
// list repainting the group row with its members, the check count and the
// cell texts of a list without a record set, item images of records with
// and without one, and a second window of a list whose first one (and
// its extend data) has gone.
#include "controls/FlexListCtrl.h"
#include "controls/tests/FlexListTest.h"
#include "controls/tests/GridTest.h"
#include "controls/tests/StoreTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::vector<int> Fields(CFlexListCtrl& l)
{
    std::vector<int> out;
    for (int c = 0; c < l.GetColumnCount(); ++c)
        out.push_back(l.GetFieldIndex(c));
    return out;
}

int MinWidth(CFlexListCtrl& l, int column)
{
    return l.GetExtendData()->data.GetFieldMinWidth(l.GetFieldIndex(column), column);
}

// No row selected or focused: every row is drawn the same way.
void ClearSelection(CFlexListCtrl& l)
{
    for (int r = 0; r < l.GetItemCount(); ++r)
        l.SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

// The pixels of a row's group cell (the first 17 pixels of column 0).
std::vector<COLORREF> GroupCell(const QImage& img, CFlexListCtrl& l, int row)
{
    CRect r;
    l.GetSubItemRect(row, 0, LVIR_BOUNDS, r);
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.left + FLEXLIST_BOXCELL; ++x)
            out.push_back(Pixel(img, x, y));
    return out;
}
} // namespace

TEST(FlexListAudit, SpaceKeyChangesTheCheckOnceAndThenReachesTheListView)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"a", "b", "c"});
    f.list.SetRecord(&bare, "", -1, 0);
    int box = bare.FindIndex("checkbox");
    f.list.SetActiveItem(1);
    struct Step
    {
        LONG before, after;
    } steps[] = {{0, 1}, {1, 0}, {2, 1}}; // partly checked becomes checked
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.before);
        bare.Set(box, s.before, 1);
        f.host.notes.clear();
        f.host.posted.clear();
        f.list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
        uitest::Pump();
        EXPECT_EQ(bare.GetLong(box, 1), s.after);
        EXPECT_EQ(StateImage(f.list, 1), (UINT)s.after + 1);
        EXPECT_EQ(bare.GetLong(box, 0), 0);
        EXPECT_EQ(bare.GetLong(box, 2), 0);
        EXPECT_EQ(f.host.posted, std::vector<WPARAM>{FLEXNOTIFY_CHECKS});
        // The parent hears of the key as from any list view.
        EXPECT_EQ(f.host.Count(LVN_KEYDOWN), 1);
    }
    // Without check boxes nothing is checked or posted, and the key still goes on.
    CMemRecord plain;
    plain.Create("key[C8],qty[N10]");
    plain.Append();
    f.list.SetRecord(&plain, "", -1, 0);
    f.host.notes.clear();
    f.host.posted.clear();
    f.list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    uitest::Pump();
    EXPECT_TRUE(f.host.posted.empty());
    EXPECT_EQ(f.host.Count(LVN_KEYDOWN), 1);
}

TEST(FlexListAudit, StateImageReadsCarryNoBitsBeyondTheStateImage)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"a", "b"});
    f.list.SetRecord(&bare, "", -1, 0);
    ASSERT_TRUE(f.list.GetItemState(0, LVIS_SELECTED) & LVIS_SELECTED);
    int box = bare.FindIndex("checkbox");
    // The image is the stored value + 1; a value no image stands for gives none.
    struct Case
    {
        LONG value;
        UINT image;
    } cases[] = {{0, 0x1000}, {1, 0x2000}, {2, 0x3000}, {14, 0xF000}, {15, 0}, {-1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bare.Set(box, c.value, 0);
        EXPECT_EQ(f.list.GetItemState(0, LVIS_STATEIMAGEMASK), c.image);
        EXPECT_EQ(f.list.GetItemState(0, LVIS_SELECTED | LVIS_STATEIMAGEMASK),
                  c.image | LVIS_SELECTED);
    }
}

TEST(FlexListAudit, SubItemImagesWidenEveryDataColumnButTheSequenceColumn)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    std::vector<int> plain;
    for (int c = 0; c < 3; ++c)
        plain.push_back(MinWidth(f.list, c));
    CImageList images;
    ASSERT_TRUE(images.Create(24, 24, ILC_COLOR24, 1, 0));
    HBITMAP bm = MakeBitmap(24, 24, RGB(220, 0, 0));
    ImageList_Add(images.GetSafeHandle(), bm, nullptr);
    DeleteObject(bm);
    f.list.SetImageList(&images, LVSIL_SMALL);
    struct Case
    {
        BOOL subItems;
        std::vector<int> extra; // per column: sequence, first data, second data
    } cases[] = {{FALSE, {0, 24, 0}}, {TRUE, {0, 24, 24}}, {FALSE, {0, 24, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subItems);
        DWORD ex = f.list.GetExtendedStyle() & ~(DWORD)LVS_EX_SUBITEMIMAGES;
        f.list.SetExtendedStyle(ex | (c.subItems ? LVS_EX_SUBITEMIMAGES : 0));
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(MinWidth(f.list, col), plain[col] + c.extra[col]) << col;
    }
    f.list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST(FlexListAudit, HeaderItemsCarryTheFieldsNameAlignmentAndSortState)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    CMemRecord m;
    m.Create("a[C8],b[C8],c[N10],d[R12.2],e[N10],g[C8]");
    m.Append();
    // Bits 0-1 of a field's extend style: 1 left, 2 right, 3 centred; 0
    // takes the field's type.
    m.SetFieldExtendStyle(3, 3, 1);
    m.SetFieldExtendStyle(3, 1, 4);
    m.SetFieldExtendStyle(3, 2, 5);
    f.list.SetRecord(&m, "", 2, 1);
    struct Case
    {
        const char* text;
        int format;
        DWORD param;
    } cases[] = {
        {"序号", HDF_CENTER, 256}, {"a", HDF_LEFT, 0},
        {"b", HDF_CENTER, 1},      {"c", HDF_RIGHT, 2 | FLEXH_DESCENDING},
        {"d", HDF_RIGHT, 3},       {"e", HDF_LEFT, 4},
        {"g", HDF_RIGHT, 5},
    };
    ASSERT_EQ(f.list.GetColumnCount(), 7);
    for (int col = 0; col < 7; ++col)
    {
        SCOPED_TRACE(col);
        char text[32] = {};
        HDITEM hi{};
        hi.mask = HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
        hi.pszText = text;
        hi.cchTextMax = sizeof text;
        f.list.GetHeaderCtrl()->GetItem(col, &hi);
        EXPECT_STREQ(text, cases[col].text);
        EXPECT_TRUE(hi.fmt & HDF_STRING);
        EXPECT_EQ(hi.fmt & HDF_JUSTIFYMASK, cases[col].format);
        EXPECT_EQ((DWORD)hi.lParam, cases[col].param);
    }
}

TEST(FlexListAudit, GroupRowsShowTheirSumsAndAOneMemberGroupTheMinus)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    f.list.SetExtendedStyle(0); // no grid lines across the cells
    f.list.SetMapDetail("682");
    f.list.Refresh();
    // A01 and B02 have two members each, C03 one; integer and real fields are summed.
    ASSERT_EQ(f.list.GetItemCount(), 3);
    EXPECT_EQ(Column(f.list, 0), (std::vector<std::string>{"A01", "B02", "C03"}));
    EXPECT_EQ(Column(f.list, 2), (std::vector<std::string>{"500", "500", "500"}));
    EXPECT_EQ(Column(f.list, 3), (std::vector<std::string>{"5.00", "8.00", "4.50"}));
    ClearSelection(f.list);
    QImage collapsed = Shot(f.list.m_hWnd);
    ClickCell(f.list, 0, 0, 4); // expand A01
    ASSERT_EQ(f.list.GetItemCount(), 5);
    ClearSelection(f.list);
    QImage expanded = Shot(f.list.m_hWnd);
    // Collapsed: the plus; expanded, and a group that cannot expand: the minus.
    EXPECT_NE(GroupCell(collapsed, f.list, 0), GroupCell(expanded, f.list, 0));
    EXPECT_EQ(GroupCell(expanded, f.list, 0), GroupCell(expanded, f.list, 4));
    EXPECT_EQ(GroupCell(collapsed, f.list, 1), GroupCell(collapsed, f.list, 0));
    // Member rows have no group box.
    EXPECT_NE(GroupCell(expanded, f.list, 1), GroupCell(expanded, f.list, 0));
}

class FlexListAuditStore : public PrivateStoreTest
{
};

TEST_F(FlexListAuditStore, MovingAColumnInTheFittedLayoutKeepsTheColumnsThatDidNotFit)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "fitted", 0, 0);
    ASSERT_EQ(Fields(f.list), (std::vector<int>{0, 1, 2, 3}));
    CFlexListData& d = f.list.GetExtendData()->data;
    // A client that holds the first two columns, not the third.
    int width = d.GetFieldMinWidth(0, 0) + d.GetFieldMinWidth(1, 1) + d.GetFieldMinWidth(2, 2) / 2;
    f.list.SetWindowPos(nullptr, 0, 0, width, 240, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(Fields(f.list), (std::vector<int>{0, 1}));
    f.list.MoveField(1, 0);
    EXPECT_EQ(Fields(f.list), (std::vector<int>{1, 0}));
    std::string saved(ReadFlexListOrder("fitted"));
    EXPECT_EQ(saved.substr(0, 3), "17:") << saved;
    EXPECT_NE(saved.find("38:"), std::string::npos) << saved;
    EXPECT_NE(saved.find("44:"), std::string::npos) << saved;
    // Widened, every column shows again, the moved one where it was dropped.
    f.list.SetWindowPos(nullptr, 0, 0, 1000, 240, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Fields(f.list), (std::vector<int>{1, 0, 2, 3}));
    // A drop beyond the columns shown moves nothing.
    f.list.SetWindowPos(nullptr, 0, 0, width, 240, SWP_NOMOVE | SWP_NOZORDER);
    f.list.MoveField(0, 3);
    f.list.SetWindowPos(nullptr, 0, 0, 1000, 240, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Fields(f.list), (std::vector<int>{1, 0, 2, 3}));
}

TEST(FlexListAudit, ASecondWindowAfterTheFirstWentShowsNothingAndFailsNowhere)
{
    CFixRecord rec;
    FillOrders(rec);
    CFlexHost host;
    host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 340, 240, nullptr,
                  nullptr);
    CFlexListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 70));
    list.SetRecord(&rec, "", 0, 0);
    list.DestroyWindow();
    ASSERT_EQ(list.GetExtendData(), nullptr);
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 70));
    list.SetRecord(&rec, "p", 682, 1);
    list.Refresh();
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    // The list view's own items and columns, driven as the user would.
    list.InsertColumn(0, "x", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "y", LVCFMT_LEFT, 80);
    for (int i = 0; i < 3; ++i)
        list.InsertItem(i, "row");
    Shot(list.m_hWnd);
    uitest::Click(list.m_hWnd, 10, 30);
    uitest::Pump();
    ClickHeader(list, 0);
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    list.SetItemState(1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    list.SetItemText(1, 1, "z");
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
    list.SetImageList(nullptr, LVSIL_SMALL);
    list.SortColumn(0, 0);
    list.MoveField(0, 1);
    list.AdjustField(-1);
    list.SetMapDetail("682");
    list.SetItemAnimate(0, 0, 0xFF, 300);
    list.FreshItem(0, 0);
    list.SendMessage(WM_GRIDCOMMAND, 8, 1);
    list.SetWindowPos(nullptr, 0, 0, 280, 180, SWP_NOMOVE | SWP_NOZORDER);
    list.ResizeToFit(1, 1);
    EXPECT_EQ(list.SaveToFile("/nonexistent/never.dbf"), -1);
    EXPECT_EQ(list.GetViewCount(), 3);
    EXPECT_EQ(list.GetMapRecno(2), 2);
    EXPECT_EQ(list.SetCheckAll(1), 0);
    EXPECT_EQ(list.GetItemHeight(), 0);
    Shot(list.m_hWnd);
    EXPECT_EQ(list.GetExtendData(), nullptr);
    list.DestroyWindow();
    host.DestroyWindow();
}

TEST(FlexListAudit, AFieldALayoutShowsAnewIsMeasuredAtOnce)
{
    CMemRecord m;
    m.Create("a[C80],b[C80]");
    m.Append();
    m.Set(0, std::string(10, 'x').c_str(), 0);
    m.Set(1, std::string(60, 'y').c_str(), 0);
    auto none = [](int) { return 0; };
    for (DWORD style :
         {(DWORD)FLEXLIST_DEFAULTSTYLE, (DWORD)(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS)})
    {
        SCOPED_TRACE(style);
        CFlexListData d;
        d.SetCtrlExStyle(style);
        d.SetStateBits(FLEXLIST_FIXEDPITCH, FLEXLIST_FIXEDPITCH);
        d.SetCharWidth(1); // one pixel per byte
        d.Bind(&m, -1, 0);
        d.Refresh();
        d.SetColumnOrder("0:30", TRUE, none, 300);
        d.UpdateDataWidths(); // as the list's refresh does
        ASSERT_EQ(d.GetShownCount(), 1);
        auto cols = d.SetColumnOrder("0:30,1:40", FALSE, none, 300);
        ASSERT_EQ(cols.size(), 2u);
        EXPECT_EQ(d.GetDataWidth(1), 60);
        EXPECT_EQ(d.GetFieldMinWidth(1, 1), 60 + 4);
        if (style & FLEXLIST_FITCOLUMNS)
            // Minimum widths 14 and 64 share the spare width evenly.
            EXPECT_EQ(cols[1].nWidth - cols[0].nWidth, 64 - 14);
        else
            EXPECT_EQ(cols[1].nWidth, 40) << "a width given is kept when not rebinding";
    }
}

TEST(FlexListAudit, ACheckChangedByStateRepaintsTheGroupRowAndItsMembers)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"x", "x", "y", "z"});
    f.list.SetRecord(&bare, "", -1, 0);
    auto rowRect = [&](int row)
    {
        CRect r;
        f.list.GetItemRect(row, &r, LVIR_BOUNDS);
        return r;
    };
    auto dirty = [&]
    {
        CRect r;
        return ::GetUpdateRect(f.list.m_hWnd, &r, FALSE) ? r : CRect();
    };
    // Ungrouped, only the row changed is painted again.
    uitest::Pump();
    ::ValidateRect(f.list.m_hWnd, nullptr);
    f.list.SetItemState(1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    EXPECT_EQ(dirty().top, rowRect(1).top);
    EXPECT_EQ(dirty().bottom, rowRect(1).bottom);
    f.list.SetCheckAll(0);
    // Grouped: rows [x], x, x, [y], [z].
    f.list.SetMapDetail("0");
    f.list.Refresh();
    ClickCell(f.list, 0, 0, 4);
    ASSERT_EQ(f.list.GetItemCount(), 5);
    struct Case
    {
        int row;      // changed
        int shownToo; // whose box follows
        UINT image;   // the state image of shownToo afterwards
    } cases[] = {{2, 0, 3}, {0, 2, 2}, {0, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        uitest::Pump();
        ::ValidateRect(f.list.m_hWnd, nullptr);
        UINT image = StateImage(f.list, c.row) == 2 ? 1 : 2;
        f.list.SetItemState(c.row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
        EXPECT_EQ(StateImage(f.list, c.shownToo), c.image);
        CRect a = rowRect(c.row), b = rowRect(c.shownToo), d = dirty();
        EXPECT_LE(d.top, std::min(a.top, b.top));
        EXPECT_GE(d.bottom, std::max(a.bottom, b.bottom));
    }
}

TEST(FlexListAudit, WithoutARecordSetTheListsOwnRowsAreCountedByTheirStateImages)
{
    ListFixture f;
    f.list.SetRecord((CMemRecord*)nullptr, nullptr);
    f.list.InsertColumn(0, "x", LVCFMT_LEFT, 80);
    for (int i = 0; i < 3; ++i)
        f.list.InsertItem(i, "row");
    // State images per row (0: none); the count of checked rows and the check-all state.
    struct Case
    {
        std::vector<UINT> images;
        int count, all;
    } cases[] = {
        {{0, 0, 0}, 0, 0}, {{1, 1, 1}, 0, 0}, {{1, 2, 0}, 1, 2},
        {{3, 2, 2}, 2, 2}, {{2, 2, 2}, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count * 10 + c.all);
        for (int r = 0; r < 3; ++r)
            f.list.SetItemState(r, INDEXTOSTATEIMAGEMASK(c.images[r]), LVIS_STATEIMAGEMASK);
        EXPECT_EQ(f.list.GetCheckCount(), c.count);
        EXPECT_EQ(f.list.GetCtrlCheckImage(), c.all);
    }
}

TEST(FlexListAudit, WithoutARecordSetEveryColumnShowsItsOwnText)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    f.list.SetRecord((CMemRecord*)nullptr, nullptr);
    f.list.SetExtendedStyle(0); // no grid lines
    f.list.InsertColumn(0, "x", LVCFMT_LEFT, 90);
    f.list.InsertColumn(1, "y", LVCFMT_LEFT, 90);
    f.list.InsertColumn(2, "z", LVCFMT_LEFT, 90);
    f.list.InsertItem(0, "MMMM");
    f.list.SetItemText(0, 2, "WWWW");
    ClearSelection(f.list);
    QImage img = Shot(f.list.m_hWnd);
    EXPECT_NE(Ink(img, f.list, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Ink(img, f.list, 0, 1), 0xFFFFFFFFu) << "an empty cell shows nothing";
    EXPECT_NE(Ink(img, f.list, 0, 2), 0xFFFFFFFFu);
}

TEST(FlexListAudit, ItemImagesAreTheRecordsImageOrNone)
{
    ListFixture f;
    CMemRecord withImages;
    withImages.Create("key[C8],image[N4]");
    const LONG values[] = {2, 0, -1};
    for (int i = 0; i < 3; ++i)
    {
        withImages.Append();
        withImages.Set(1, values[i], i);
    }
    CMemRecord without;
    without.Create("key[C8],qty[N10]");
    without.Append();
    auto image = [&](int row)
    {
        LVITEM it{};
        it.mask = LVIF_IMAGE;
        it.iItem = row;
        it.iImage = 99;
        f.list.GetItem(&it);
        return it.iImage;
    };
    f.list.SetRecord(&withImages, "", -1, 0);
    EXPECT_EQ(image(0), 2);
    EXPECT_EQ(image(1), 0);
    EXPECT_EQ(image(2), I_IMAGENONE);
    f.list.SetRecord(&without, "", -1, 0);
    EXPECT_EQ(image(0), I_IMAGENONE);
}

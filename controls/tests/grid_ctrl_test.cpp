// The grid window over the list view: the two creation paths, binding and
// unbinding, cells and check-box state images through the list view's own
// messages, sorting by header click, the filter after a sort, grouping rows
// and the check boxes of groups.
#include "controls/tests/GridTest.h"

#include <cstring>
#include <unistd.h>

#include <memory>

namespace
{
// A click in the middle of a header item, through the layer's input.
void ClickHeader(CGridCtrl& g, int col)
{
    CHeaderCtrl* h = g.GetHeaderCtrl();
    RECT r{};
    h->GetItemRect(col, &r);
    uitest::Click(h->m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    uitest::Pump();
}
} // namespace

TEST(GridCtrl, BothCreationPathsShowTheBoundSetAndUnbindingEmptiesTheList)
{
    struct Case
    {
        BOOL subclass;
        DWORD ownerData;
    } cases[] = {{FALSE, LVS_OWNERDATA}, {TRUE, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subclass ? "subclassed" : "created");
        GridFixture f(0x8143, 400, 240, c.subclass);
        DWORD style = f.grid.GetStyle();
        EXPECT_EQ(style & LVS_TYPEMASK, (DWORD)LVS_REPORT);
        EXPECT_TRUE(style & LVS_OWNERDRAWFIXED);
        EXPECT_EQ(style & LVS_OWNERDATA, c.ownerData);
        CFixRecord rec;
        FillOrders(rec);
        f.grid.SetRecord(&rec, "", 0, 0);
        EXPECT_EQ(f.grid.GetItemCount(), 5);
        EXPECT_EQ(f.grid.GetViewCount(), 5);
        // The fields before "color" are the columns, in record-set order.
        ASSERT_EQ(f.grid.GetColumnCount(), 4);
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(f.grid.GetFieldIndex(col), col);
        EXPECT_EQ(Cell(f.grid, 2, 1), "丙");
        EXPECT_EQ(Cell(f.grid, 3, 2), "500");
        EXPECT_EQ(Cell(f.grid, 4, 3), "5.50");
        // A refresh after appending shows the new row.
        rec.GetMemRecord()->Append();
        rec.Set(682, "D04");
        f.grid.Refresh();
        EXPECT_EQ(f.grid.GetItemCount(), 6);
        EXPECT_EQ(Cell(f.grid, 5, 0), "D04");
        // Unbinding: no row is left to ask the absent set for.
        f.grid.SetRecord(nullptr, nullptr);
        EXPECT_EQ(f.grid.GetItemCount(), 0);
        EXPECT_EQ(f.grid.GetViewCount(), 0);
        EXPECT_EQ(f.grid.GetFixRecord(), nullptr);
        Shot(f.grid.m_hWnd); // paints with nothing bound
    }
}

TEST(GridCtrl, ReservedFieldsSteerColumnsAndCheckBoxesOnlyAfterTheFirstField)
{
    struct Case
    {
        const char* first; // name of field 0
        int columns;
        BOOL checkBoxes;
    } cases[] = {{"代码", 4, TRUE}, {"color", 8, TRUE}, {"checkbox", 4, FALSE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first);
        tagFIXHEADERINFO table[9];
        memcpy(table, kGridOrders, sizeof table);
        strcpy(table[0].szName, c.first);
        if (!strcmp(c.first, "checkbox"))
            strcpy(table[5].szName, "box"); // no second "checkbox"
        if (!strcmp(c.first, "color"))
            strcpy(table[4].szName, "colour");
        GridFixture f;
        CFixRecord rec;
        FillOrders(rec, table);
        f.grid.SetRecord(&rec, "", 0, 0);
        EXPECT_EQ(f.grid.GetColumnCount(), c.columns);
        EXPECT_EQ((f.grid.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0, c.checkBoxes);
        EXPECT_EQ(f.grid.HasCheckBoxes(), c.checkBoxes);
        EXPECT_TRUE(f.grid.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    }
}

TEST(GridCtrl, CheckStateImagesAreTheValuePlusOneAndImageZeroNeverChecks)
{
    GridFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 0, 0);
    CMemRecord* mem = rec.GetMemRecord();
    int box = mem->FindIndex("checkbox");
    mem->Set(box, (LONG)1, 1);
    EXPECT_EQ(StateImage(f.grid, 0), 1u);
    EXPECT_EQ(StateImage(f.grid, 1), 2u);
    // Writes through the list view's state land in the record.
    struct Case
    {
        UINT image;
        LONG before, after;
    } cases[] = {{2, 0, 1}, {1, 1, 0}, {0, 1, 1}, {0, 0, 0}, {3, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.image);
        mem->Set(box, c.before, 3);
        f.grid.SetItemState(3, INDEXTOSTATEIMAGEMASK(c.image), LVIS_STATEIMAGEMASK);
        EXPECT_EQ(mem->GetLong(box, 3), c.after);
    }
    // CListCtrl's own check calls agree.
    f.grid.SetCheck(4, TRUE);
    EXPECT_TRUE(f.grid.GetCheck(4));
    EXPECT_EQ(mem->GetLong(box, 4), 1);
    EXPECT_EQ(f.grid.GetCheckCount(), 2);
    f.grid.SetCheckAll(1);
    EXPECT_EQ(f.grid.GetCheckCount(), 5);
    f.grid.SetCheckAll(0);
    EXPECT_EQ(f.grid.GetCheckCount(), 0);
}

TEST(GridCtrl, ListViewWritesBecomeRecordWrites)
{
    GridFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 0, 0);
    f.grid.SetItemText(2, 1, "新名");
    char buf[128];
    EXPECT_STREQ(rec.GetMemRecord()->GetText(1, buf, 2), "新名");
    EXPECT_EQ(Cell(f.grid, 2, 1), "新名");
    LVITEM it{};
    it.mask = LVIF_IMAGE;
    it.iItem = 1;
    it.iImage = 3;
    f.grid.SetItem(&it);
    EXPECT_EQ(rec.GetMemRecord()->GetLong("image", 1), 3);
    EXPECT_EQ(f.grid.GetRecordImage(1), 3);
    EXPECT_EQ(f.grid.GetRecordImage(99), 0);
    // The list view's own label editing never starts.
    NMLVDISPINFO di{};
    di.hdr.hwndFrom = f.grid.m_hWnd;
    di.hdr.idFrom = 60;
    di.hdr.code = LVN_BEGINLABELEDIT;
    EXPECT_NE(f.host.SendMessage(WM_NOTIFY, 60, (LPARAM)&di), 0);
    // Grid lines asked of the list view become the grid's own style bit.
    f.grid.SetExtendedStyle(f.grid.GetExtendedStyle() | LVS_EX_GRIDLINES);
    EXPECT_TRUE(f.grid.GetFlags() & GRIDS_GRIDLINES);
    EXPECT_FALSE(f.grid.GetExtendedStyle() & LVS_EX_GRIDLINES);
}

TEST(GridCtrl, RefreshFocusesRowZeroAndMovesTheCursor)
{
    GridFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 0, 0);
    EXPECT_EQ(f.grid.GetActiveItem(), 0);
    EXPECT_EQ(rec.GetMemRecord()->GetNo(), 0);
    f.grid.SetActiveItem(3);
    EXPECT_EQ(rec.GetMemRecord()->GetNo(), 3);
    EXPECT_EQ(f.grid.GetSelectedCount(), 1u);
    f.grid.Refresh();
    EXPECT_EQ(f.grid.GetActiveItem(), 3);
    rec.GetMemRecord()->Zap();
    f.grid.Refresh();
    EXPECT_EQ(f.grid.GetItemCount(), 0);
    EXPECT_EQ(f.grid.GetSelectedCount(), 0u);
}

TEST(GridCtrl, HeaderClickSortsDescendingFirstThenAscending)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 0, 0);
    ClickHeader(f.grid, 2);
    EXPECT_EQ(Column(f.grid, 2), (std::vector<std::string>{"500", "400", "300", "200", "100"}));
    EXPECT_TRUE(HeaderParam(f.grid, 2) & GRIDH_DESCENDING);
    EXPECT_GE(f.host.Count(LVN_ITEMCHANGED), 1);
    ClickHeader(f.grid, 2);
    EXPECT_EQ(Column(f.grid, 2), (std::vector<std::string>{"100", "200", "300", "400", "500"}));
    EXPECT_TRUE(HeaderParam(f.grid, 2) & GRIDH_ASCENDING);
    // Another column: its first click descends, the old arrow goes.
    ClickHeader(f.grid, 0);
    EXPECT_EQ(Column(f.grid, 0).front(), "C03");
    EXPECT_EQ(HeaderParam(f.grid, 2) & (GRIDH_ASCENDING | GRIDH_DESCENDING), 0u);
    // Modes 1 and 2 are ascending and descending; an invalid column unsorts.
    f.grid.SortColumn(3, 1);
    EXPECT_EQ(Column(f.grid, 3).front(), "1.50");
    f.grid.SortColumn(3, 2);
    EXPECT_EQ(Column(f.grid, 3).front(), "5.50");
    f.grid.SortColumn(9, 0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(HeaderParam(f.grid, c) & (GRIDH_ASCENDING | GRIDH_DESCENDING), 0u);
    // With the standard look a click does not sort.
    f.grid.SetExStyle(GRIDS_STANDARD, GRIDS_STANDARD);
    std::vector<std::string> before = Column(f.grid, 1);
    ClickHeader(f.grid, 1);
    EXPECT_EQ(Column(f.grid, 1), before);
}

TEST(GridCtrl, EmptyGridDoesNotSortOnClick)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    rec.Create(kGridOrders);
    f.grid.SetRecord(&rec, "", 0, 0);
    ClickHeader(f.grid, 0);
    EXPECT_EQ(HeaderParam(f.grid, 0) & (GRIDH_ASCENDING | GRIDH_DESCENDING), 0u);
}

TEST(GridCtrl, FilterSurvivesAHeaderClickSort)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 0, 0);
    f.grid.SetFilter(682, "A01", 0);
    f.grid.Refresh();
    EXPECT_EQ(Column(f.grid, 1), (std::vector<std::string>{"甲", "丙"}));
    // The sort moves the records; the rows still show the filter's records.
    ClickHeader(f.grid, 2);
    EXPECT_EQ(Column(f.grid, 1), (std::vector<std::string>{"甲", "丙"}));
    ClickHeader(f.grid, 2);
    EXPECT_EQ(Column(f.grid, 1), (std::vector<std::string>{"丙", "甲"}));
    // Records removed: never a row beyond the count.
    rec.GetMemRecord()->Delete(0);
    rec.GetMemRecord()->Delete(0);
    rec.GetMemRecord()->Delete(0);
    f.grid.Refresh();
    for (int r = 0; r < f.grid.GetItemCount(); ++r)
        EXPECT_LT(f.grid.GetMapRecno(r), rec.GetMemRecord()->GetCount());
    // Only the terminating 0: every record passes.
    f.grid.SetFilter(0);
    f.grid.Refresh();
    EXPECT_EQ(f.grid.GetItemCount(), rec.GetMemRecord()->GetCount());
}

TEST(GridCtrl, GroupRowsCarrySumsAndCheckTheirMembers)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 0, 0);
    f.grid.SetGroup(682, 0);
    f.grid.Refresh();
    // Groups A01 (2), B02 (2), C03 (1: not expandable, member hidden).
    ASSERT_EQ(f.grid.GetItemCount(), 3 + 2 + 2);
    EXPECT_TRUE(f.grid.GetMapRecno(0) & GRID_GROUPROW);
    CMemRecord* groups = f.grid.GetMapRecord();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(Cell(f.grid, 0, 2), "500"); // 300 + 200
    EXPECT_EQ(Cell(f.grid, 0, 0), "A01");
    // Checking the group row checks its members; one of two: partly.
    f.grid.SetItemState(0, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    EXPECT_EQ(StateImage(f.grid, 1), 2u);
    EXPECT_EQ(StateImage(f.grid, 2), 2u);
    f.grid.SetItemState(1, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
    EXPECT_EQ(StateImage(f.grid, 0), 3u); // image 2: partly checked
    // The first column gains the group button.
    EXPECT_GE(f.grid.GetColumnWidth(0), 17 + 17);
    // A click on the group button collapses the group.
    CRect r;
    f.grid.GetItemRect(0, &r, LVIR_BOUNDS);
    uitest::Click(f.grid.m_hWnd, r.left + 4, r.top + 4);
    uitest::Pump();
    EXPECT_EQ(f.grid.GetItemCount(), 3 + 2);
    EXPECT_GE(f.host.Count(LVN_ITEMCHANGED), 1);
}

TEST(GridCtrl, CheckBoxClickAndSpaceSetEverySelectedRowToTheOppositeState)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 0, 0);
    CMemRecord* mem = rec.GetMemRecord();
    int box = mem->FindIndex("checkbox");
    mem->Set(box, (LONG)1, 3); // row 3 checked, rows 1 and 2 not
    for (int r : {1, 2, 3})
        f.grid.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    CRect r3;
    f.grid.GetItemRect(3, &r3, LVIR_BOUNDS);
    uitest::Click(f.grid.m_hWnd, r3.left + CGridCtrl::GetCellMargin() + 6,
                  (r3.top + r3.bottom) / 2);
    uitest::Pump();
    for (int r : {1, 2, 3})
        EXPECT_EQ(mem->GetLong(box, r), 0) << r;
    EXPECT_EQ(mem->GetLong(box, 0), 0);
    // A click on an unselected row's box changes that row alone.
    CRect r0;
    f.grid.GetItemRect(0, &r0, LVIR_BOUNDS);
    f.grid.SetItemState(0, 0, LVIS_SELECTED);
    uitest::Click(f.grid.m_hWnd, r0.left + CGridCtrl::GetCellMargin() + 6,
                  (r0.top + r0.bottom) / 2);
    uitest::Pump();
    EXPECT_EQ(mem->GetLong(box, 0), 1);
    EXPECT_EQ(mem->GetLong(box, 1), 0);
    // Space: every selected row takes the opposite of the focused row.
    f.grid.SetActiveItem(1);
    for (int r : {1, 4})
        f.grid.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    f.grid.SendMessage(WM_CHAR, ' ', 0);
    EXPECT_EQ(mem->GetLong(box, 1), 1);
    EXPECT_EQ(mem->GetLong(box, 4), 1);
    EXPECT_EQ(mem->GetLong(box, 2), 0);
    // Ctrl+A selects every row.
    f.grid.SendMessage(WM_CHAR, 1, 0);
    EXPECT_EQ(f.grid.GetSelectedCount(), 5u);
}

// Space and Ctrl+A typed on the grid, made by Create (owner data) and
// subclassed from a template (as the pages make theirs): Space gives every
// selected row the opposite of the focused row's box, once.
TEST(GridCtrl, SpaceTypedChecksTheSelectedRowsOnceOnEitherKindOfGrid)
{
    for (BOOL subclassed : {FALSE, TRUE})
    {
        SCOPED_TRACE(subclassed ? "subclassed" : "created");
        GridFixture f(0x0003, 400, 240, subclassed);
        CFixRecord rec;
        FillOrders(rec);
        f.grid.SetRecord(&rec, "", 0, 0);
        CMemRecord* mem = rec.GetMemRecord();
        int box = mem->FindIndex("checkbox");
        f.grid.SetActiveItem(1);
        f.grid.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
        f.grid.SetFocus();
        uitest::Pump();
        auto boxes = [&] {
            std::string s;
            for (int r = 0; r < mem->GetCount(); ++r)
                s += std::to_string(mem->GetLong(box, r));
            return s;
        };
        uitest::TypeKey(f.grid.m_hWnd, Qt::Key_Space, Qt::NoModifier, " ");
        uitest::Pump();
        EXPECT_EQ(boxes(), "01001");
        uitest::TypeKey(f.grid.m_hWnd, Qt::Key_Space, Qt::NoModifier, " ");
        uitest::Pump();
        EXPECT_EQ(boxes(), "00000") << "and back";
        uitest::TypeKey(f.grid.m_hWnd, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        uitest::Pump();
        EXPECT_EQ(f.grid.GetSelectedCount(), 5u) << "Ctrl+A selects every row";
        uitest::TypeKey(f.grid.m_hWnd, Qt::Key_Space, Qt::NoModifier, " ");
        uitest::Pump();
        EXPECT_EQ(boxes(), "11111");
    }
}

TEST(GridCtrl, RowHeightFontAndRowSpace)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    LOGFONT lf{};
    lf.lfHeight = -14;
    lf.lfUnderline = 1;
    lf.lfCharSet = 0;
    strcpy(lf.lfFaceName, "宋体");
    HFONT font = CreateFontIndirect(&lf);
    f.grid.SendMessage(WM_SETFONT, (WPARAM)font, FALSE);
    DeleteObject(font); // the grid keeps its own copy
    f.grid.SetRecord(&rec, "", 0, 0);
    LOGFONT own{};
    ASSERT_TRUE(GetObject(f.grid.GetExtendData()->hNormalFont, sizeof own, &own));
    EXPECT_EQ(own.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(own.lfUnderline, 0);
    ASSERT_TRUE(GetObject(f.grid.GetExtendData()->hBoldFont, sizeof own, &own));
    EXPECT_EQ(own.lfWeight, 900);
    HDC dc = GetDC(f.grid.m_hWnd);
    HGDIOBJ old = SelectObject(dc, f.grid.GetExtendData()->hNormalFont);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(f.grid.m_hWnd, dc);
    int text = tm.tmHeight + tm.tmExternalLeading;
    struct Case
    {
        int height, space, want;
    } cases[] = {{0, 5, text + 5},
                 {0, 2, text + 3},
                 {0, 9, text + 9},
                 {2, 5, text + 3},
                 {text + 10, 5, text + 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height * 100 + c.space);
        f.grid.SetItemSpace(c.space, FALSE);
        f.grid.SetItemHeight(c.height, TRUE);
        EXPECT_EQ(f.grid.GetItemHeight(), c.want);
        CRect r;
        f.grid.GetItemRect(1, &r, LVIR_BOUNDS);
        EXPECT_EQ(r.Height(), c.want);
    }
}

TEST(GridCtrl, BlankPromptShowsOnlyInAnEmptyGrid)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    rec.Create(kGridOrders);
    f.grid.SetRecord(&rec, "", 0, 0);
    f.grid.SetBlankPrompt("没有记录", 0x0000C0);
    auto promptShown = [&]()
    {
        QImage img = Shot(f.grid.m_hWnd);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
            {
                COLORREF c = Pixel(img, x, y);
                if (GetRValue(c) > 150 && GetGValue(c) < 60 && GetBValue(c) < 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(promptShown());
    rec.GetMemRecord()->Append();
    f.grid.Refresh();
    EXPECT_FALSE(promptShown());
}

TEST(GridCtrl, ScrollMessagesGoOnToTheParentWithStyle0x0010)
{
    struct Host : CGridHost
    {
        int scrolls = 0;
        LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
        {
            if (msg == WM_VSCROLL)
                ++scrolls;
            return CGridHost::WindowProc(msg, wp, lp);
        }
    };
    for (BOOL on : {FALSE, TRUE})
    {
        Host host;
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, 0, 0, 300, 200, nullptr,
                      nullptr);
        CGridCtrl grid;
        grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 60);
        grid.EnableScrollbarParentNotify(on);
        grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(host.scrolls, on ? 1 : 0);
        grid.DestroyWindow();
        host.DestroyWindow();
    }
}

TEST(GridCtrl, ChangedCellOfTheSortColumnReSortsAndTellsTheParent)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 38, 0); // sorted by volume, ascending
    EXPECT_EQ(Column(f.grid, 2), (std::vector<std::string>{"100", "200", "300", "400", "500"}));
    f.grid.SetActiveItem(1);
    f.host.notes.clear();
    rec.Set(38, (LONG)900, 0); // the first row becomes the largest
    f.grid.FreshItem(0, 2);
    EXPECT_EQ(Column(f.grid, 2), (std::vector<std::string>{"200", "300", "400", "500", "900"}));
    ASSERT_GE(f.host.Count(LVN_ITEMCHANGED), 1);
    EXPECT_EQ(f.host.notes.back().item, 1);
    EXPECT_EQ(f.host.notes.back().sub, 2);
    // A change in another column repaints without sorting.
    f.host.notes.clear();
    rec.Set(17, "新", 4);
    f.grid.FreshItem(4, 1);
    EXPECT_EQ(f.host.Count(LVN_ITEMCHANGED), 0);
    EXPECT_EQ(Cell(f.grid, 4, 1), "新");
}

TEST(GridCtrl, WhileTheSortIsHeldChangedCellsOfTheSortColumnStayAndSortOnceAtTheEnd)
{
    GridFixture f(0x0003);
    CFixRecord rec;
    FillOrders(rec);
    f.grid.SetRecord(&rec, "", 38, 0); // sorted by volume, ascending
    ASSERT_EQ(Column(f.grid, 2), (std::vector<std::string>{"100", "200", "300", "400", "500"}));
    f.grid.HoldSort(TRUE);
    f.host.notes.clear();
    rec.Set(38, (LONG)900, 0);
    f.grid.FreshItem(0, 2);
    rec.Set(38, (LONG)50, 4);
    f.grid.FreshItem(4, 2);
    EXPECT_EQ(Column(f.grid, 2), (std::vector<std::string>{"900", "200", "300", "400", "50"}));
    EXPECT_EQ(f.host.Count(LVN_ITEMCHANGED), 0);
    f.grid.HoldSort(FALSE);
    EXPECT_EQ(Column(f.grid, 2), (std::vector<std::string>{"50", "200", "300", "400", "900"}));
    EXPECT_GE(f.host.Count(LVN_ITEMCHANGED), 1);
    // A hold in which no cell of the sort column changed sorts nothing.
    f.host.notes.clear();
    f.grid.HoldSort(TRUE);
    rec.Set(17, "新", 1);
    f.grid.FreshItem(1, 1);
    f.grid.HoldSort(FALSE);
    EXPECT_EQ(f.host.Count(LVN_ITEMCHANGED), 0);
    EXPECT_EQ(Cell(f.grid, 1, 1), "新");
}

TEST(GridCtrl, DisabledIdentitiesAreNeverColumnsEvenWhenTheOrderNamesThem)
{
    char path[] = "/tmp/grid_disabled_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char ini[] = "[DisabledListFieldIdentity]\nOrders=682,17\n";
    ASSERT_EQ(write(fd, ini, sizeof ini - 1), (ssize_t)(sizeof ini - 1));
    close(fd);
    CGridCtrl::SetExtendProfileName(path);
    {
        GridFixture f(0x0143); // no attributes from the profile
        CFixRecord rec;
        FillOrders(rec);
        f.grid.SetRecord(&rec, "Orders", 0, 0);
        EXPECT_EQ(f.grid.GetColumnCount(), 2);
        EXPECT_EQ(f.grid.GetFieldIndex(0), 2);
        f.grid.SetColumnOrder("682:90,17:90,44:80,");
        ASSERT_EQ(f.grid.GetColumnCount(), 1);
        EXPECT_EQ(f.grid.GetFieldIndex(0), 3);
    }
    CGridCtrl::SetExtendProfileName("");
    unlink(path);
}

namespace
{
// A grid that shows computed data by overriding an accessor, and counts
// how often it is asked.
class CCountingGrid : public CGridCtrl
{
public:
    int asked = 0;
    char* GetRecordText(int field, int row) override
    {
        ++asked;
        static char text[32];
        snprintf(text, sizeof text, "r%dc%d", row, field);
        return text;
    }
};
} // namespace

TEST(GridCtrl, AnOverriddenAccessorIsWhatShowsAndUnboundNothingIsAsked)
{
    CGridHost host;
    host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 240, nullptr,
                  nullptr);
    CCountingGrid grid;
    grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 240), &host, 60);
    auto rec = std::make_unique<CFixRecord>();
    FillOrders(*rec);
    grid.SetRecord(rec.get(), "", 0, 0);
    EXPECT_EQ(Cell(grid, 3, 1), "r3c1");
    grid.asked = 0;
    Shot(grid.m_hWnd);
    EXPECT_GT(grid.asked, 0);
    // The page unbinds, then deletes its set: the list asks for nothing.
    grid.SetRecord(nullptr, nullptr);
    rec.reset();
    grid.asked = 0;
    grid.Invalidate();
    Shot(grid.m_hWnd);
    EXPECT_EQ(grid.asked, 0);
    EXPECT_EQ(grid.GetItemCount(), 0);
    grid.DestroyWindow();
    host.DestroyWindow();
}

// The record list's window over the list view: both creation paths with
// their header object and indicator, binding a handle or a bare set, the
// callback items and the focused row after a refresh, the list view's own
// messages answered from the record set, the row height, the window going
// before the object, group and check-box cells under the mouse, the space
// key, hyperlink cells, header sorting and the painting of a selected row
// and of the grid lines.
#include "controls/FlexListCtrl.h"
#include "controls/tests/DrawTest.h"
#include "controls/tests/FlexListTest.h"
#include "controls/tests/GridTest.h"
#include "controls/tests/StoreTest.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Accepts records 1 and 3, so a list of five rows shrinks to two; a focused row 4 then lies past
// the end and has to be clamped.
int PassSecondAndFourth(CFixRecord*, int recno, long)
{
    return recno == 1 || recno == 3;
}
} // namespace

// Runs the same checks on a list made by Create and on one subclassed, since both paths have to
// end with the same styles, extend data, header object and indicator.
TEST(FlexListCtrl, BothCreationPathsMakeAnOwnerDrawnReportWithItsHeaderAndIndicator)
{
    for (BOOL subclass : {FALSE, TRUE})
    {
        SCOPED_TRACE(subclass ? "subclassed" : "created");
        ListFixture f(FLEXLIST_DEFAULTSTYLE, subclass);
        DWORD style = f.list.GetStyle();
        EXPECT_EQ(style & LVS_TYPEMASK, (DWORD)LVS_REPORT);
        EXPECT_TRUE(style & LVS_OWNERDRAWFIXED);
        // The items live in the list view, with callback texts, so it is not a virtual list;
        // selection and focus states are therefore kept by the list view itself.
        EXPECT_FALSE(style & LVS_OWNERDATA);
        EXPECT_TRUE(style & WS_CLIPCHILDREN);
        DWORD ex = f.list.GetExtendedStyle();
        EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
        EXPECT_TRUE(ex & LVS_EX_HEADERDRAGDROP);
        tagFLEXLISTEXTEND* x = f.list.GetExtendData();
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->pHeader, nullptr);
        // Window handles are compared, because two C++ objects can stand for the same header
        // window; the extend data's object must be attached to the header the list view really
        // uses.
        EXPECT_EQ(x->pHeader->m_hWnd, f.list.GetHeaderCtrl()->m_hWnd);
        // The indicator: a bordered static with id 0xFFFF, hidden until placed.
        HWND ind = ::GetDlgItem(f.list.m_hWnd, 0xFFFF);
        ASSERT_NE(ind, nullptr);
        EXPECT_TRUE(::GetWindowLong(ind, GWL_STYLE) & WS_BORDER);
        EXPECT_EQ(f.list.GetCtrlExStyle(), (DWORD)FLEXLIST_DEFAULTSTYLE);
    }
    // Without the indicator bit there is no indicator and no clipping.
    ListFixture g(0x0001);
    EXPECT_EQ(::GetDlgItem(g.list.m_hWnd, 0xFFFF), nullptr);
    EXPECT_FALSE(g.list.GetStyle() & WS_CLIPCHILDREN);
}

// Binds a record handle, then a bare set, then nothing to the same list; each binding must replace
// columns, rows and style bits left by the one before.
TEST(FlexListCtrl, BothBindingsShowTheDisplayableFieldsAsCallbackRows)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    // A handle gives the list both pointers, the handle and the set inside it; a bare set later
    // gives the set alone, with a null handle.
    EXPECT_EQ(f.list.GetFixRecord(), &rec);
    EXPECT_EQ(f.list.GetMemRecord(), rec.GetMemRecord());
    EXPECT_EQ(f.list.GetItemCount(), 5);
    EXPECT_EQ(f.list.GetViewCount(), 5);
    ASSERT_EQ(f.list.GetColumnCount(), 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(f.list.GetFieldIndex(c), c);
    EXPECT_EQ(f.list.GetColumnIndex(3), 3);
    EXPECT_EQ(Cell(f.list, 2, 1), "丙");
    EXPECT_EQ(Cell(f.list, 3, 2), "500");
    // Check boxes and colours are not asked for here: the bits come on because the bound set has
    // fields for them.
    EXPECT_TRUE(f.list.GetExtendedStyle() & LVS_EX_CHECKBOXES);
    EXPECT_TRUE(f.list.GetCtrlExStyle() & FLEXLIST_CHECKBOXES);
    EXPECT_TRUE(f.list.GetCtrlExStyle() & FLEXLIST_COLORS);
    // LVN_GETDISPINFO is answered from the record set and reaches the parent.
    char buf[64] = {};
    // Built by hand as the list view would send it for a callback item. The test reads buf
    // afterwards, so the answer must be copied into the caller's buffer, within cchTextMax, and
    // not given only as a new pointer.
    NMLVDISPINFO di{};
    di.hdr.hwndFrom = f.list.m_hWnd;
    di.hdr.idFrom = 70;
    di.hdr.code = LVN_GETDISPINFO;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = 4;
    di.item.iSubItem = 1;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    f.host.SendMessage(WM_NOTIFY, 70, (LPARAM)&di);
    EXPECT_STREQ(buf, "戊");
    EXPECT_EQ(f.host.Count(LVN_GETDISPINFO), 1);

    // A bare set: field indexes are the identities; a sort field index is taken as it is.
    CMemRecord bare;
    FillBare(bare, {"x", "y", "z"});
    // Sorted by field 1 in descending order. The quantities rise with the record number, so the
    // records x, y, z are shown as z, y, x.
    f.list.SetRecord(&bare, "", 1, 1);
    EXPECT_EQ(f.list.GetFixRecord(), nullptr);
    EXPECT_EQ(f.list.GetMemRecord(), &bare);
    ASSERT_EQ(f.list.GetColumnCount(), 2);
    EXPECT_EQ(Column(f.list, 0), (std::vector<std::string>{"z", "y", "x"}));
    // The mask 0xC00 cuts the sort direction out of the header item's parameter, whose low bits
    // hold the field index; a column that is not sorted gives 0 here.
    EXPECT_EQ(HeaderParam(f.list, 1) & 0xC00u, (DWORD)FLEXH_DESCENDING);
    // The colour bit was on for the first set and must go off for this one, which shows that it is
    // worked out anew at each binding.
    EXPECT_FALSE(f.list.GetCtrlExStyle() & FLEXLIST_COLORS);

    // Unbinding empties the list; nothing asks the absent set.
    f.list.SetRecord((CMemRecord*)nullptr, nullptr);
    EXPECT_EQ(f.list.GetItemCount(), 0);
    EXPECT_EQ(f.list.GetViewCount(), 0);
    EXPECT_EQ(f.list.GetColumnCount(), 0);
}

// Follows the focused row through refreshes with fewer and fewer rows; the set's cursor must name
// the focused row's record each time.
TEST(FlexListCtrl, RefreshClampsTheFocusedRowSelectsItAndMovesTheCursor)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    // The first refresh focuses row 0.
    EXPECT_EQ(f.list.GetActiveItem(), 0);
    EXPECT_EQ(rec.GetMemRecord()->GetNo(), 0);
    ASSERT_TRUE(f.list.SetActiveItem(4));
    EXPECT_EQ(Selected(f.list), std::vector<int>{4});
    EXPECT_EQ(rec.GetMemRecord()->GetNo(), 4);
    // Two rows pass: focused row 4 becomes the last one (record 3).
    f.list.SetFilterFunctor(PassSecondAndFourth, 0);
    f.list.Refresh();
    EXPECT_EQ(f.list.GetItemCount(), 2);
    // A row number becomes a record number through the map: row 0 is record 1 and row 1 is record
    // 3. A row past the end gives -1, which cannot be taken for a record.
    EXPECT_EQ(f.list.GetMapRecno(0), 1);
    EXPECT_EQ(f.list.GetMapRecno(1), 3);
    EXPECT_EQ(f.list.GetMapRecno(2), -1);
    // The focus was on row 4 and two rows are left, so it lands on the smaller of 4 and 2 - 1,
    // which is row 1.
    EXPECT_EQ(f.list.GetActiveItem(), 1);
    EXPECT_TRUE(f.list.GetItemState(1, LVIS_SELECTED) & LVIS_SELECTED);
    // The cursor is a record number, so it goes to 3, the record behind row 1, and not to 1.
    EXPECT_EQ(rec.GetMemRecord()->GetNo(), 3);
    EXPECT_EQ(Column(f.list, 1), (std::vector<std::string>{"乙", "丁"}));
    // Nothing passes: an empty list, no checks counted.
    f.list.SetFilterFunctor([](CFixRecord*, int, long) { return 0; }, 0);
    f.list.Refresh();
    EXPECT_EQ(f.list.GetItemCount(), 0);
    EXPECT_EQ(f.list.GetCheckCount(), 0);
    // With no rows the check-all state is 0 (none) and not 1 (all), although no row is unchecked
    // either.
    EXPECT_EQ(f.list.GetCtrlCheckImage(), 0);
}

// Reads and writes checks through the list view's state images while the values live in the record
// set, then follows the header's check-all state, which is 0 for none, 1 for all and 2 for some.
TEST(FlexListCtrl, StateImagesAreTheCheckPlusOneAndImageZeroLeavesTheRowUnchecked)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    CMemRecord* mem = rec.GetMemRecord();
    int box = mem->FindIndex("checkbox");
    // Written straight to the set, with no refresh: the next state image read must already show
    // it, as 1 + 1 = 2.
    mem->Set(box, (LONG)1, 1);
    EXPECT_EQ(StateImage(f.list, 0), 1u);
    EXPECT_EQ(StateImage(f.list, 1), 2u);
    // A write of image 2 checks the row and image 1 unchecks it. Image 0, which on reading stands
    // for no box, unchecks a checked row; image 3 leaves an unchecked row unchecked, and image 4
    // checks it.
    struct Case
    {
        UINT image;
        LONG before, after;
    } cases[] = {{2, 0, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {3, 0, 0}, {4, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.image);
        // Each case sets its own starting value, so the result of the case before cannot make it
        // pass.
        mem->Set(box, c.before, 3);
        f.list.SetItemState(3, INDEXTOSTATEIMAGEMASK(c.image), LVIS_STATEIMAGEMASK);
        EXPECT_EQ(mem->GetLong(box, 3), c.after);
    }
    // The header's check-all box follows every change.
    f.list.SetCheckAll(0);
    EXPECT_EQ(f.list.GetExtendData()->pHeader->GetCheckState(), 0);
    f.list.SetCheck(2, TRUE);
    EXPECT_TRUE(f.list.GetCheck(2));
    // One row of five is checked, which the header shows as 2, partly checked.
    EXPECT_EQ(f.list.GetExtendData()->pHeader->GetCheckState(), 2);
    // The answer is 5 although row 2 was checked already: it is not the number of rows that
    // changed.
    EXPECT_EQ(f.list.SetCheckAll(1), 5);
    EXPECT_EQ(f.list.GetExtendData()->pHeader->GetCheckState(), 1);
    EXPECT_EQ(f.list.GetCheckCount(), 5);
}

// Covers what the list takes over from the list view: item texts go to the record set, and
// extended styles are filtered before the list view gets them.
TEST(FlexListCtrl, ItemTextWritesGoToTheRecordAndGridLinesStayTheListsOwn)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    f.list.SetItemText(2, 1, "己");
    char got[32] = {};
    // Read from the set itself, as the list could otherwise be showing a text that only the list
    // view had stored.
    rec.GetMemRecord()->GetItemText(1, got, sizeof got, 2);
    EXPECT_STREQ(got, "己");
    EXPECT_EQ(Cell(f.list, 2, 1), "己");
    // Grid lines switch the list's own bit; the list view never draws them,
    // and full-row select cannot be taken away.
    f.list.SetExtendedStyle(LVS_EX_GRIDLINES);
    // One request is split in two: the wish for grid lines becomes a bit of the list's own style,
    // and the list view's bit is held back so that the lines are not drawn twice.
    EXPECT_TRUE(f.list.GetCtrlExStyle() & FLEXLIST_GRIDLINESON);
    EXPECT_FALSE(f.list.GetExtendedStyle() & LVS_EX_GRIDLINES);
    EXPECT_TRUE(f.list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    // Check boxes follow the record set, whatever is asked.
    f.list.SetExtendedStyle(0);
    EXPECT_FALSE(f.list.GetCtrlExStyle() & FLEXLIST_GRIDLINESON);
    // The call asked for no extended style at all, yet the boxes stay because the bound set still
    // has its check field.
    EXPECT_TRUE(f.list.GetExtendedStyle() & LVS_EX_CHECKBOXES);
    EXPECT_TRUE(f.list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    // Without grid lines available they never come on.
    f.list.SetCtrlExStyle(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_GRIDLINES);
    f.list.SetExtendedStyle(LVS_EX_GRIDLINES);
    // Two bits work together: FLEXLIST_GRIDLINES says that lines may be used, FLEXLIST_GRIDLINESON
    // that they are shown. The second cannot be set while the first is missing.
    EXPECT_FALSE(f.list.GetCtrlExStyle() & FLEXLIST_GRIDLINESON);
}

// The row height is the measured text height plus the row space, 7 by default, unless a fixed
// height large enough for the content replaces it.
TEST(FlexListCtrl, RowHeightIsTextPlusRowSpaceUnlessAFixedHeightHoldsIt)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    tagFLEXLISTEXTEND* x = f.list.GetExtendData();
    int text = x->nTextHeight;
    ASSERT_GT(text, 0);
    EXPECT_EQ(f.list.GetItemHeight(), text + 7);
    CRect r;
    f.list.GetItemRect(0, &r, LVIR_BOUNDS);
    EXPECT_EQ(r.Height(), text + 7);
    // A fixed height below the content is refused; one above it is taken.
    EXPECT_EQ(f.list.SetItemHeight(text - 1), text + 7);
    // The answer is the height in force after the call and not the one asked for: text - 1 is
    // refused and gives text + 7, while text + 20 is taken as it is.
    EXPECT_EQ(f.list.SetItemHeight(text + 20), text + 20);
    f.list.GetItemRect(0, &r, LVIR_BOUNDS);
    EXPECT_EQ(r.Height(), text + 20);
    // The default row space of lists bound later.
    int old = CFlexListCtrl::SetRowSpace(2);
    EXPECT_EQ(old, 7);
    // The row space is static and so shared by later lists; without putting it back, tests that
    // expect text + 7 would depend on the order in which they run.
    CFlexListCtrl::SetRowSpace(old);
}

// The C++ object outlives its window here, while the extend data goes with the window. Each call
// below has to notice that and return a neutral answer without touching the lost data.
TEST(FlexListCtrl, AfterTheWindowIsGoneEveryEntryPointFindsNoExtendData)
{
    CFixRecord rec;
    FillOrders(rec);
    CFlexHost host;
    host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr);
    CFlexListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 180), &host, 70);
    list.SetRecord(&rec, "", 0, 0);
    list.DestroyWindow();
    EXPECT_EQ(list.GetExtendData(), nullptr);
    // The setters return nothing that could be checked; what matters is that they come back
    // without reading the extend data.
    list.SetRecord(&rec, "p", 682, 1);
    list.Refresh();
    list.SortColumn(0, 0);
    list.SetMapDetail("682");
    list.SetFilterFunctor(PassSecondAndFourth, 0);
    list.SetColumnOrder("682:40", 0);
    list.SetFieldHyperlink(0, 1);
    list.SetCtrlExStyle(0x0003);
    EXPECT_EQ(list.SetCheckAll(1), 0);
    EXPECT_EQ(list.GetCheckCount(), 0);
    EXPECT_EQ(list.GetCtrlCheckImage(), 0);
    EXPECT_EQ(list.GetItemHeight(), 0);
    EXPECT_EQ(list.SetItemHeight(30), 0);
    EXPECT_EQ(list.GetImageWidth(), 0);
    // No row is -1 here, since 0 would name the first row; counts, heights and widths give 0
    // instead.
    EXPECT_EQ(list.GetActiveItem(), -1);
    EXPECT_FALSE(list.SetActiveItem(0));
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetMapRecord(), nullptr);
    LOGFONT lf{};
    EXPECT_EQ(list.GetViewFont(&lf), 0);
    host.DestroyWindow();
}

// Groups three records by field 0. Clicks in the group cell, the first FLEXLIST_BOXCELL pixels of
// column 0, open and close a group, and other clicks must leave the rows alone.
TEST(FlexListCtrl, GroupCellTogglesOnlyGroupsOfMoreThanOneMember)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"x", "y", "x"});
    f.list.SetRecord(&bare, "", -1, 0);
    f.list.SetMapDetail("0");
    f.list.Refresh();
    ASSERT_NE(f.list.GetMapRecord(), nullptr);
    // Both groups start closed: "x" stands for records 0 and 2, "y" for record 1, so two rows are
    // shown.
    ASSERT_EQ(f.list.GetItemCount(), 2);
    EXPECT_EQ(Column(f.list, 0), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Cell(f.list, 0, 1), "400"); // the group row's sum
    // Beyond the group cell nothing toggles.
    ClickCell(f.list, 0, 0, FLEXLIST_BOXCELL * 2 + 20);
    // The click went past two cells, the group cell and the check box beside it, and so fell on
    // the text.
    EXPECT_EQ(f.list.GetItemCount(), 2);
    ClickCell(f.list, 0, 0, 4);
    // The open group keeps its own row and adds one row for each member under it, so "x" stands
    // there three times: the group, record 0 and record 2.
    EXPECT_EQ(Column(f.list, 0), (std::vector<std::string>{"x", "x", "x", "y"}));
    // "y" has one member: its group row stays alone.
    ClickCell(f.list, 3, 0, 4);
    EXPECT_EQ(f.list.GetItemCount(), 4);
    ClickCell(f.list, 0, 0, 4);
    EXPECT_EQ(f.list.GetItemCount(), 2);
    // Opening and closing changes no data, so nothing is posted to the parent.
    EXPECT_TRUE(f.host.posted.empty());
}

// A click on a check box applies the clicked row's new value to every selected row if that row is
// selected, and to that row alone if it is not; the space key turns over the focused row.
TEST(FlexListCtrl, CheckCellClicksAndTheSpaceKeyFollowTheSelectionRules)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"a", "b", "c", "d"});
    f.list.SetRecord(&bare, "", -1, 0);
    int box = bare.FindIndex("checkbox");
    bare.Set(box, (LONG)1, 3);
    // Rows 1 to 3 are selected by hand and row 0, which the first refresh had selected, is taken
    // out, so that one unselected row is left for the second click.
    for (int r : {1, 2, 3})
        f.list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    f.list.SetItemState(0, 0, LVIS_SELECTED);
    // Kept for comparison: a click on a box must not act as an ordinary row click, which would
    // leave just one row selected.
    std::vector<int> before = Selected(f.list);
    // A checked selected row: every selected row is unchecked; the selection stays.
    ClickCell(f.list, 3, 0, 6);
    // Row 3 was checked and rows 1 and 2 were not. The new value comes from the clicked row, 1 to
    // 0, and is given to all three; turning each one over would have checked rows 1 and 2.
    for (int r : {1, 2, 3})
        EXPECT_EQ(bare.GetLong(box, r), 0) << r;
    EXPECT_EQ(Selected(f.list), before);
    // Three rows were written, but the parent is told once for each click and not once for each
    // row.
    ASSERT_EQ(f.host.posted.size(), 1u);
    EXPECT_EQ(f.host.posted[0], (WPARAM)FLEXNOTIFY_CHECKS);
    EXPECT_EQ(f.host.lastSender, (LPARAM)&f.list);
    // An unselected row changes alone.
    ClickCell(f.list, 0, 0, 6);
    EXPECT_EQ(bare.GetLong(box, 0), 1);
    EXPECT_EQ(bare.GetLong(box, 1), 0);
    // Now one row of four is checked, so the header shows the partly checked state.
    EXPECT_EQ(f.list.GetExtendData()->pHeader->GetCheckState(), 2);
    // Space on the focused row: checked becomes unchecked, unchecked checked.
    f.host.posted.clear();
    f.list.SetActiveItem(0);
    f.list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(bare.GetLong(box, 0), 0);
    f.list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(bare.GetLong(box, 0), 1);
    // The notices are posted, not sent, so they wait in the queue until it is pumped.
    uitest::Pump();
    EXPECT_EQ(f.host.posted, (std::vector<WPARAM>{FLEXNOTIFY_CHECKS, FLEXNOTIFY_CHECKS}));
}

// Space typed on the list, made by Create and subclassed from a template:
// the focused row's box turns over once a key, the parent hears of it each
// time, and the list view's own toggle on the key leaves the record alone.
TEST(FlexListCtrl, SpaceTypedTurnsTheFocusedRowsBoxOnceOnEitherKindOfList)
{
    // Both kinds of list are tried, because the key travels through the window procedure, which is
    // put in place differently by Create and by subclassing.
    for (BOOL subclassed : {FALSE, TRUE})
    {
        SCOPED_TRACE(subclassed ? "subclassed" : "created");
        ListFixture f(FLEXLIST_DEFAULTSTYLE, subclassed);
        CMemRecord bare;
        FillBare(bare, {"a", "b", "c"});
        f.list.SetRecord(&bare, "", -1, 0);
        int box = bare.FindIndex("checkbox");
        f.list.SetActiveItem(1);
        // A typed key goes to the window with the focus, unlike the key messages other tests send
        // straight to the list.
        f.list.SetFocus();
        uitest::Pump();
        f.host.posted.clear();
        // Joins the check values of all records into one string, so a wrong write to a
        // neighbouring row shows up too.
        auto boxes = [&]
        {
            std::string s;
            for (int r = 0; r < bare.GetCount(); ++r)
                s += std::to_string(bare.GetLong(box, r));
            return s;
        };
        uitest::TypeKey(f.list.m_hWnd, Qt::Key_Space, Qt::NoModifier, " ");
        uitest::Pump();
        // If the list view's own toggle also reached the record, the box would turn twice on one
        // key and end as "000".
        EXPECT_EQ(boxes(), "010");
        EXPECT_EQ(StateImage(f.list, 1), 2u);
        uitest::TypeKey(f.list.m_hWnd, Qt::Key_Space, Qt::NoModifier, " ");
        uitest::Pump();
        EXPECT_EQ(boxes(), "000") << "and back";
        EXPECT_EQ(StateImage(f.list, 1), 1u);
        EXPECT_EQ(f.host.posted, (std::vector<WPARAM>{FLEXNOTIFY_CHECKS, FLEXNOTIFY_CHECKS}));
    }
}

// A partly checked group can go either way, and the two inputs differ: the space key checks all
// members and a click on the box unchecks them.
TEST(FlexListCtrl, PartlyCheckedGroupIsCheckedBySpaceAndUncheckedByAClick)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"x", "x", "y"});
    f.list.SetRecord(&bare, "", -1, 0);
    f.list.SetMapDetail("0");
    f.list.Refresh();
    ClickCell(f.list, 0, 0, 4); // expand "x"
    // Row 0 is the group "x", rows 1 and 2 are its members (records 0 and 1), and row 3 is the
    // closed group "y".
    ASSERT_EQ(f.list.GetItemCount(), 4);
    int box = bare.FindIndex("checkbox");
    // One of the two members checked: the group is partly checked.
    f.list.SetActiveItem(1);
    // In a grouped list the check box stands after the group cell, so the click is moved right by
    // one FLEXLIST_BOXCELL. Row 2 is not selected and therefore changes alone.
    ClickCell(f.list, 2, 0, FLEXLIST_BOXCELL + 6);
    // Records are counted, not rows: the group row, though partly checked, adds nothing.
    EXPECT_EQ(f.list.GetCheckCount(), 1);
    // A group's value is worked out from its members: one of two checked gives 2, partly checked,
    // and image 2 + 1 = 3.
    EXPECT_EQ(StateImage(f.list, 0), 3u);
    EXPECT_EQ(f.list.GetExtendData()->pHeader->GetCheckState(), 2);
    f.list.SetActiveItem(0);
    f.list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(bare.GetLong(box, 0), 1);
    EXPECT_EQ(bare.GetLong(box, 1), 1);
    EXPECT_EQ(StateImage(f.list, 0), 2u);
    // Back to partly checked, then a click on the unselected group's box unchecks it.
    f.list.SetActiveItem(3);
    // Member row 1 is record 0, which goes from checked to unchecked while record 1 stays checked;
    // the group is partly checked again.
    ClickCell(f.list, 1, 0, FLEXLIST_BOXCELL + 6);
    EXPECT_EQ(StateImage(f.list, 0), 3u);
    ClickCell(f.list, 0, 0, FLEXLIST_BOXCELL + 6);
    EXPECT_EQ(bare.GetLong(box, 0), 0);
    EXPECT_EQ(bare.GetLong(box, 1), 0);
}

// A click on a hyperlink cell is a command to the parent and not a row selection, so the focus
// must stay where it was; the cursor tells the user which columns work this way.
TEST(FlexListCtrl, HyperlinkCellClickTellsTheParentOnceAndKeepsTheSelection)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    f.list.SetFieldHyperlink(1, 1);
    EXPECT_TRUE(HeaderParam(f.list, 1) & FLEXH_HYPERLINK);
    EXPECT_TRUE(f.list.IsHyperlinkColumn(1));
    // Row 3 is clicked while row 0 has the focus, so a click that also selected the row would be
    // noticed.
    ClickCell(f.list, 3, 1, 10);
    EXPECT_EQ(f.host.posted, std::vector<WPARAM>{FLEXNOTIFY_HYPERLINK});
    EXPECT_EQ(f.list.GetActiveItem(), 0);
    // Another column selects as usual.
    ClickCell(f.list, 3, 2, 10);
    EXPECT_EQ(f.host.posted.size(), 1u);
    EXPECT_EQ(f.list.GetActiveItem(), 3);
    // Over a hyperlink cell the cursor is the hand; elsewhere the list's own.
    HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
    struct Case
    {
        int column;
        bool hand;
    } cases[] = {{1, true}, {2, false}};
    // The cursor is cleared before each case; otherwise the hand set for column 1 could still be
    // there when column 2 is tested.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.column);
        ::SetCursor(nullptr);
        CRect r;
        f.list.GetSubItemRect(1, c.column, LVIR_BOUNDS, r);
        POINT pt{r.left + 5, (r.top + r.bottom) / 2};
        // SetCursorPos takes screen coordinates, while the cell rectangle is relative to the
        // list's client area.
        f.list.ClientToScreen(&pt);
        ::SetCursorPos(pt.x, pt.y);
        // WM_SETCURSOR carries the window and the hit code but no position, so the mouse has to be
        // over the cell before the message is sent.
        f.list.SendMessage(WM_SETCURSOR, (WPARAM)f.list.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(::GetCursor() == hand, c.hand);
    }
    f.list.SetFieldHyperlink(1, 0);
    EXPECT_FALSE(f.list.IsHyperlinkColumn(1));
}

// Changes of selection alone are kept from the parent; a move of the focus is passed on, and it
// also moves the set's cursor and the row remembered in the extend data.
TEST(FlexListCtrl, OnlyAFocusChangeReachesTheParentAndMovesTheCursor)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    // Binding already focused row 0 and could have left notes of its own; they are dropped so that
    // only the calls below are counted.
    f.host.notes.clear();
    f.list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(f.host.Count(LVN_ITEMCHANGED), 0);
    f.list.SetItemState(3, LVIS_FOCUSED, LVIS_FOCUSED);
    // At least one and not exactly one, as a move of the focus changes two rows, the one that
    // loses it and the one that gets it.
    EXPECT_GE(f.host.Count(LVN_ITEMCHANGED), 1);
    EXPECT_EQ(rec.GetMemRecord()->GetNo(), 3);
    EXPECT_EQ(f.list.GetExtendData()->nFocusedRow, 3);
}

// The first click on a column sorts it in descending order, the next one in ascending order, and
// the header's sort bits follow; the parent learns of it by an LVN_ITEMCHANGED that carries the
// column.
TEST(FlexListCtrl, HeaderClicksSortDescendingThenAscendingAndTellTheParent)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    f.host.notes.clear();
    ClickHeader(f.list, 2);
    EXPECT_EQ(Column(f.list, 2), (std::vector<std::string>{"500", "400", "300", "200", "100"}));
    EXPECT_EQ(HeaderParam(f.list, 2) & 0xC00u, (DWORD)FLEXH_DESCENDING);
    ASSERT_GE(f.host.Count(LVN_ITEMCHANGED), 1);
    // Searched from the end, because a sort can send other item changes first; the last one must
    // carry row 0 and, as its subitem, the clicked column.
    auto last = std::find_if(f.host.notes.rbegin(), f.host.notes.rend(),
                             [](const CGridHost::Note& n) { return n.code == LVN_ITEMCHANGED; });
    EXPECT_EQ(last->item, 0);
    EXPECT_EQ(last->sub, 2);
    ClickHeader(f.list, 2);
    EXPECT_EQ(Column(f.list, 2), (std::vector<std::string>{"100", "200", "300", "400", "500"}));
    EXPECT_EQ(HeaderParam(f.list, 2) & 0xC00u, (DWORD)FLEXH_ASCENDING);
    // Another column: the old one loses its arrow.
    ClickHeader(f.list, 1);
    EXPECT_EQ(HeaderParam(f.list, 2) & 0xC00u, 0u);
    EXPECT_EQ(HeaderParam(f.list, 1) & 0xC00u, (DWORD)FLEXH_DESCENDING);
    // Modes 1 and 2 name the direction.
    f.list.SortColumn(3, 1);
    EXPECT_EQ(Cell(f.list, 0, 3), "1.50");
    f.list.SortColumn(3, 2);
    EXPECT_EQ(Cell(f.list, 0, 3), "5.50");
}

// The sequence column counts the rows as they stand, so sorting by it has nothing to reorder; with
// the standard look a header click is no sort command at all.
TEST(FlexListCtrl, SequenceColumnSortsInPlaceAndTheStandardLookNeverSorts)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    ASSERT_EQ(f.list.GetColumnCount(), 5);
    EXPECT_EQ(f.list.GetFieldIndex(0), FLEXLIST_SEQFIELD);
    EXPECT_EQ(Column(f.list, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // With the sequence in column 0 the fields move one to the right, so column 2 holds field 1,
    // the name.
    std::vector<std::string> names = Column(f.list, 2);
    ClickHeader(f.list, 0);
    EXPECT_EQ(HeaderParam(f.list, 0) & 0xC00u, (DWORD)FLEXH_DESCENDING);
    // The header shows the arrow, yet the rows keep their order and the numbers still run from 1
    // to 5 downwards.
    EXPECT_EQ(Column(f.list, 2), names);
    EXPECT_EQ(Column(f.list, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));

    ListFixture g(FLEXLIST_DEFAULTSTYLE | FLEXLIST_STANDARDLOOK);
    g.list.SetRecord(&rec, "", 0, 0);
    ClickHeader(g.list, 2);
    EXPECT_EQ(HeaderParam(g.list, 2) & 0xC00u, 0u);
}

// Reads single pixels from a picture of the list. The indicator is left out so that its window
// cannot cover any of them.
TEST(FlexListCtrl, SelectedRowAndGridLinesArePainted)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    f.list.SetExtendedStyle(LVS_EX_GRIDLINES);
    f.list.SetGridlinesColor(RGB(255, 0, 0));
    f.list.SetActiveItem(2);
    // The focus is needed as well as the active row: the frame and gradient tested below are those
    // of a focused row in a list that has the keyboard.
    f.list.SetFocus();
    ASSERT_EQ(::GetFocus(), f.list.m_hWnd);
    QImage img = Shot(f.list.m_hWnd);
    CRect r2, r0;
    f.list.GetItemRect(2, &r2, LVIR_BOUNDS);
    f.list.GetItemRect(0, &r0, LVIR_BOUNDS);
    // Away from the texts: the right end of the name column.
    int x = f.list.GetColumnWidth(0) + f.list.GetColumnWidth(1) - 4;
    // Lets each colour channel differ by up to 8, since a gradient is rounded from line to line;
    // frame and grid lines are solid and are compared exactly.
    auto near = [](COLORREF a, COLORREF b)
    {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 8 &&
               std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 8;
    };
    // The focused row: its frame, and the selection gradient from white at
    // the top to light blue at the bottom.
    EXPECT_EQ(Pixel(img, r2.left, (r2.top + r2.bottom) / 2), (COLORREF)0xCEA27D);
    EXPECT_EQ(Pixel(img, x, r2.top), (COLORREF)0xCEA27D);
    // The frame takes the row's outermost lines, so the gradient is read one line inside it. The
    // bottom of a rectangle lies outside it: bottom - 1 is the last line and bottom - 2 the last
    // one within the frame.
    EXPECT_TRUE(near(Pixel(img, x, r2.top + 1), 0xFFFFFF)) << std::hex << Pixel(img, x, r2.top + 1);
    EXPECT_TRUE(near(Pixel(img, x, r2.bottom - 2), 0xFCDBC1))
        << std::hex << Pixel(img, x, r2.bottom - 2);
    // An unselected row: the list's background, the line at its bottom and
    // at the right edge of the first column (the next column's first pixel),
    // one pixel wide.
    EXPECT_EQ(Pixel(img, x, (r0.top + r0.bottom) / 2), f.list.GetBkColor());
    EXPECT_EQ(Pixel(img, x, r0.bottom - 1), RGB(255, 0, 0));
    // Columns start at 0, so the width of column 0 is also the position of the first pixel of
    // column 1; its neighbours x0 - 1 and x0 + 1 must be background for the line to be one pixel
    // wide.
    int x0 = f.list.GetColumnWidth(0);
    EXPECT_EQ(Pixel(img, x0, (r0.top + r0.bottom) / 2), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(img, x0 - 1, (r0.top + r0.bottom) / 2), f.list.GetBkColor());
    EXPECT_EQ(Pixel(img, x0 + 1, (r0.top + r0.bottom) / 2), f.list.GetBkColor());
}

// Gives the list two plain coloured images and looks for their colours in the picture; a record's
// image number picks the image, and a number without an image must draw nothing.
TEST(FlexListCtrl, RecordRowsDrawTheirImageInTheFirstDataColumnAndTheRowsGrowForIt)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    CMemRecord m;
    m.Create("key[C8],qty[N10],image[N4]");
    const int images[] = {0, 1, 7, -1}; // 7: no such image, -1: none
    for (int i = 0; i < 4; ++i)
    {
        m.Append();
        m.Set(0, "K", i);
        m.Set(1, (LONG)(i + 1), i);
        m.Set(2, (LONG)images[i], i);
    }
    f.list.SetRecord(&m, "", -1, 0);
    int plain = f.list.GetItemHeight();
    CImageList list;
    ASSERT_TRUE(list.Create(24, 24, ILC_COLOR24, 2, 0));
    HBITMAP red = MakeBitmap(24, 24, RGB(220, 0, 0));
    HBITMAP green = MakeBitmap(24, 24, RGB(0, 170, 0));
    ImageList_Add(list.GetSafeHandle(), red, nullptr);
    ImageList_Add(list.GetSafeHandle(), green, nullptr);
    // ImageList_Add copies the bitmap into the image list, so the bitmaps can be deleted at once.
    DeleteObject(red);
    DeleteObject(green);
    f.list.SetImageList(&list, LVSIL_SMALL);
    EXPECT_EQ(f.list.GetImageWidth(), 24);
    // The rows are measured again: at least the image's height.
    EXPECT_GE(f.list.GetItemHeight(), 24);
    EXPECT_GE(f.list.GetItemHeight(), plain);
    QImage img = Shot(f.list.m_hWnd);
    // 0xFFFFFFFF marks the rows that expect no image; a colour read from the picture has a zero
    // top byte and cannot equal it.
    const COLORREF expected[] = {RGB(220, 0, 0), RGB(0, 170, 0), 0xFFFFFFFF, 0xFFFFFFFF};
    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE(row);
        CRect r;
        f.list.GetItemRect(row, &r, LVIR_BOUNDS);
        // The image is 24 pixels wide at the left end of the row, so 12 pixels in is its middle,
        // clear of the edges.
        COLORREF at = Pixel(img, r.left + 12, (r.top + r.bottom) / 2);
        if (expected[row] != 0xFFFFFFFF)
            EXPECT_EQ(at, expected[row]);
        else
            EXPECT_TRUE(at != RGB(220, 0, 0) && at != RGB(0, 170, 0)) << std::hex << at;
        // Only the first data column carries the image.
        COLORREF second = Pixel(img, f.list.GetColumnWidth(0) + 12, (r.top + r.bottom) / 2);
        EXPECT_TRUE(second != RGB(220, 0, 0) && second != RGB(0, 170, 0));
    }
    // The image list is a local object that goes before the fixture's list, so it is taken out
    // first; otherwise the list view would be left with a deleted handle.
    f.list.SetImageList(nullptr, LVSIL_SMALL);
    EXPECT_EQ(f.list.GetImageWidth(), 0);
}

// Grouping adds a cell in front of column 0; the column has to grow by that cell at once, without
// waiting for a refresh, or its text would be cut off.
TEST(FlexListCtrl, GroupingWidensTheFirstColumnForItsGroupCell)
{
    ListFixture f;
    CMemRecord bare;
    FillBare(bare, {"x", "x", "y"});
    f.list.SetRecord(&bare, "", -1, 0);
    int before = f.list.GetColumnWidth(0);
    f.list.SetMapDetail("0");
    EXPECT_GE(f.list.GetColumnWidth(0), before + FLEXLIST_BOXCELL);
    EXPECT_GE(f.list.GetColumnWidth(0), f.list.GetExtendData()->data.GetFieldMinWidth(0, 0));
}

// Goes the whole way from a click in the header to the record set and back: the box checks every
// row, and a second click clears them again.
TEST(FlexListCtrl, HeaderCheckAllBoxChecksAndUnchecksEveryRow)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    CFlexHeaderCtrl* h = f.list.GetExtendData()->pHeader;
    // The rectangle is relative to the header window, so the clicks go to the header and not to
    // the list.
    RECT box = h->CheckBoxRect();
    ASSERT_FALSE(::IsRectEmpty(&box));
    uitest::Click(h->m_hWnd, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    uitest::Pump();
    EXPECT_EQ(f.list.GetCheckCount(), 5);
    EXPECT_EQ(h->GetCheckState(), 1);
    uitest::Click(h->m_hWnd, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    uitest::Pump();
    EXPECT_EQ(f.list.GetCheckCount(), 0);
    EXPECT_EQ(h->GetCheckState(), 0);
}

// In the fitted layout the columns share the client width among themselves and are laid out again
// whenever the window changes size.
TEST(FlexListCtrl, FittedColumnsFillTheClientAndFollowItsWidth)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    auto total = [&]
    {
        int w = 0;
        for (int c = 0; c < f.list.GetColumnCount(); ++c)
            w += f.list.GetColumnWidth(c);
        return w;
    };
    // The spare width is shared in whole pixels: less than one per column is left.
    CRect client;
    f.list.GetClientRect(&client);
    ASSERT_EQ(f.list.GetColumnCount(), 4);
    EXPECT_LE(total(), client.Width());
    // For example, 103 spare pixels over four columns give 25 each and leave 3, so the gap at the
    // right is at most 3.
    EXPECT_GT(total(), client.Width() - 4);
    f.list.SetWindowPos(nullptr, 0, 0, 300, 240, SWP_NOMOVE | SWP_NOZORDER);
    f.list.GetClientRect(&client);
    EXPECT_LE(total(), client.Width());
    EXPECT_GT(total(), client.Width() - 4);
}

// The colour is checked twice, first as the value worked out from the record and then as ink in
// the picture, so a fault in the lookup can be told from one in the drawing.
TEST(FlexListCtrl, RowTextTakesItsColourFromTheColorField)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    CMemRecord* mem = rec.GetMemRecord();
    int color = mem->FindIndex("color");
    tagFLEXLISTEXTEND* x = f.list.GetExtendData();
    // Rows 1 and 3 in colour 1, row 3 with a negative value: the default.
    mem->Set(color, (LONG)1, 1);
    mem->Set(color, (LONG)-3, 3);
    COLORREF list = f.list.GetTextColor();
    EXPECT_NE(x->data.GetRowTextColor(1, list), list);
    EXPECT_EQ(x->data.GetRowTextColor(3, list), list);
    f.list.SetExtendedStyle(0); // no grid lines
    // The focus is moved to row 4, because a selected row is drawn with other colours than the
    // record's own.
    f.list.SetActiveItem(4);
    QImage img = Shot(f.list.m_hWnd);
    // The search for ink starts after two box cells, so the lines of the check box are not taken
    // for text.
    auto textColour = [&](int row) { return Ink(img, f.list, row, 0, 2 * FLEXLIST_BOXCELL); };
    // Text is smoothed: compare the tint, not the exact value. Colour 1 is
    // the dark red of the table, the default black.
    ASSERT_EQ(x->data.GetRowTextColor(1, list), RGB(128, 0, 0));
    COLORREF red = textColour(1), plain = textColour(3);
    // Dark red keeps its red well above its blue even where smoothing mixes it with the
    // background; black mixes to grey, where red and blue stay close.
    EXPECT_GT(GetRValue(red), GetBValue(red) + 60);
    EXPECT_LT(std::abs(GetRValue(plain) - GetBValue(plain)), 20);
}

class FlexListStoreTest : public PrivateStoreTest
{
};

// A stored layout is a list of identity:width pairs and names only the columns to show: 38 is
// field 2 and 682 is field 0, so two of the four fields appear, in that order.
TEST_F(FlexListStoreTest, BindingLaysOutTheColumnsOfTheProfilesStoredOrder)
{
    ASSERT_TRUE(WriteFlexListOrder("orders", "38:90,682:70"));
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "orders", 0, 0);
    ASSERT_EQ(f.list.GetColumnCount(), 2);
    EXPECT_EQ(f.list.GetFieldIndex(0), 2);
    EXPECT_EQ(f.list.GetFieldIndex(1), 0);
    EXPECT_EQ(f.list.GetColumnWidth(0), 90);
    EXPECT_EQ(Cell(f.list, 3, 0), "500");
    // A layout naming a field the set lacks is ignored.
    ASSERT_TRUE(WriteFlexListOrder("orders", "38:90,999:70"));
    // The layout is read when the set is bound, so a change in the store shows only after binding
    // again.
    f.list.SetRecord(&rec, "orders", 0, 0);
    // One unknown identity drops the whole layout and not just its own entry: all four columns
    // come back instead of the one for 38.
    EXPECT_EQ(f.list.GetColumnCount(), 4);
}

namespace
{
// A header notification as the header sends it to the list; the answer.
LRESULT HeaderNote(CFlexListCtrl& l, UINT code, int item, HDITEM* hi = nullptr)
{
    // The header sends its notifications to its parent, the list, so the list's window gets this
    // one directly. The result is what the header would obey: nonzero refuses the drag, resize or
    // move.
    NMHEADER nm{};
    nm.hdr.hwndFrom = l.GetHeaderCtrl()->m_hWnd;
    nm.hdr.idFrom = (UINT_PTR)::GetDlgCtrlID(nm.hdr.hwndFrom);
    nm.hdr.code = code;
    nm.iItem = item;
    nm.pitem = hi;
    return l.SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

std::vector<int> Fields(CFlexListCtrl& l)
{
    std::vector<int> out;
    for (int c = 0; c < l.GetColumnCount(); ++c)
        out.push_back(l.GetFieldIndex(c));
    return out;
}
} // namespace

// A column is taken out first and then put in at the target index, so that "to" is its final
// place: 0 to 2 turns 0, 1, 2, 3 into 1, 2, 0, 3.
TEST_F(FlexListStoreTest, MovedColumnStandsWhereItWasDroppedAndTheLayoutIsSaved)
{
    struct Case
    {
        int from, to;
        std::vector<int> fields;
        const char* saved; // the stored layout's start
    } cases[] = {
        {0, 2, {1, 2, 0, 3}, "17:"},
        {3, 0, {3, 0, 1, 2}, "44:"},
        {1, 3, {0, 2, 3, 1}, "682:"},
        {2, 2, {0, 1, 2, 3}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from * 10 + c.to);
        // The cases share one layout name, so it is written anew here; otherwise the order saved
        // by one case would be used by the binding of the next.
        WriteFlexListOrder("moves", "");
        ListFixture f;
        CFixRecord rec;
        FillOrders(rec);
        f.list.SetRecord(&rec, "moves", 0, 0);
        int width = f.list.GetColumnWidth(c.from);
        f.list.MoveField(c.from, c.to);
        EXPECT_EQ(Fields(f.list), c.fields);
        // The field that ends up at "to" is looked up again by its column, and its width must be
        // the one read before the move: the width travels with the field.
        EXPECT_EQ(f.list.GetColumnWidth(f.list.GetColumnIndex(c.fields[c.to])),
                  c.from == c.to ? f.list.GetColumnWidth(c.to) : width);
        EXPECT_EQ(std::string(ReadFlexListOrder("moves")).substr(0, strlen(c.saved)), c.saved);
        // The cast chooses between the overloads for a handle and for a bare set, which a plain
        // nullptr would leave open.
        f.list.SetRecord((CFixRecord*)nullptr, nullptr);
    }
}

// Drives the list with the notifications a header drag would send. Answer 1 refuses a drag, and it
// also answers the drop, because the list moves the column itself.
TEST_F(FlexListStoreTest, HeaderDragsRefuseTheSequenceAndFixedColumns)
{
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetFixedCols(1);
    f.list.SetRecord(&rec, "drags", 0, 0);
    ASSERT_EQ(Fields(f.list), (std::vector<int>{FLEXLIST_SEQFIELD, 0, 1, 2, 3}));
    // One fixed column is counted besides the sequence column, so columns 0 and 1 are both held in
    // place and column 2 is the first that can be dragged.
    struct Case
    {
        int column;
        LRESULT refused;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HeaderNote(f.list, HDN_BEGINDRAG, c.column), c.refused) << c.column;
    // Column 2 dropped at the last position; the header's own move is refused.
    ASSERT_EQ(HeaderNote(f.list, HDN_BEGINDRAG, 2), 0);
    HDITEM hi{};
    hi.mask = HDI_ORDER;
    hi.iOrder = 4;
    // The answer is 1 although the drop succeeds: if the header also reordered its items, its
    // order and the list's columns would no longer agree.
    EXPECT_EQ(HeaderNote(f.list, HDN_ENDDRAG, 2, &hi), 1);
    EXPECT_EQ(Fields(f.list), (std::vector<int>{FLEXLIST_SEQFIELD, 0, 2, 3, 1}));
    // The saved layout starts with field 0 (682): the sequence column is not a field of the set
    // and is not stored.
    EXPECT_EQ(std::string(ReadFlexListOrder("drags")).substr(0, 4), "682:");
    // A drop without a begun drag moves nothing.
    EXPECT_EQ(HeaderNote(f.list, HDN_ENDDRAG, 2, &hi), 1);
    // The first drop used up the begun drag, so repeating the same drop does not shift another
    // column to the end.
    EXPECT_EQ(Fields(f.list), (std::vector<int>{FLEXLIST_SEQFIELD, 0, 2, 3, 1}));
}

// The header as the user handles it with the mouse: a column dragged to the
// front, a divider dragged wider and a divider double-clicked; the layout is
// saved after each; the sequence-number column does not move.
TEST_F(FlexListStoreTest, HeaderDraggedResizedAndFittedByTheMouse)
{
    WriteFlexListOrder("mouse", "");
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "mouse", 0, 0);
    ASSERT_EQ(Fields(f.list), (std::vector<int>{FLEXLIST_SEQFIELD, 0, 1, 2, 3}));
    CHeaderCtrl* header = f.list.GetHeaderCtrl();
    // Reads the item's rectangle at the time of the call, since each drag below moves or resizes
    // the items.
    auto item = [&](int i)
    {
        RECT r{};
        header->GetItemRect(i, &r);
        return r;
    };
    auto midY = [&] { return item(0).bottom / 2; };
    RECT r1 = item(1), r3 = item(3);
    // Column 3, field 2, is dropped just inside the left edge of column 1 and takes its place;
    // columns 1 and 2 move right.
    uitest::Drag(header->m_hWnd, (r3.left + r3.right) / 2, midY(), r1.left + 3, midY());
    uitest::Pump();
    EXPECT_EQ(Fields(f.list), (std::vector<int>{FLEXLIST_SEQFIELD, 2, 0, 1, 3}));
    EXPECT_EQ(std::string(ReadFlexListOrder("mouse")).substr(0, 3), "38:");

    RECT r0 = item(0), r2 = item(2);
    uitest::Drag(header->m_hWnd, (r0.left + r0.right) / 2, midY(), (r2.left + r2.right) / 2,
                 midY());
    uitest::Pump();
    EXPECT_EQ(Fields(f.list), (std::vector<int>{FLEXLIST_SEQFIELD, 2, 0, 1, 3}))
        << "the sequence-number column stays first";

    // Column 1 is now field 2, with a width of its own, so its rectangle is read again before its
    // divider is grabbed.
    r1 = item(1);
    int wide = f.list.GetColumnWidth(1) + 40;
    // A divider is grabbed just inside the column's right edge. From right - 1 to right + 39 is 40
    // pixels, the amount added to the width above.
    uitest::Drag(header->m_hWnd, r1.right - 1, midY(), r1.right + 39, midY());
    uitest::Pump();
    EXPECT_NEAR(f.list.GetColumnWidth(1), wide, 1);
    std::string saved = (const char*)ReadFlexListOrder("mouse");
    // Only the first entry, up to the comma, is compared. It must hold the width the column really
    // has, which can be a pixel off the one dragged to.
    EXPECT_EQ(saved.substr(0, saved.find(',')), "38:" + std::to_string(f.list.GetColumnWidth(1)));

    r1 = item(1);
    // Two clicks on the same spot in quick succession are taken by the header as a double click on
    // the divider.
    uitest::Click(header->m_hWnd, r1.right - 1, midY());
    uitest::Click(header->m_hWnd, r1.right - 1, midY());
    uitest::Pump();
    int fitted = f.list.GetColumnWidth(1);
    EXPECT_NE(fitted, wide) << "a double click fits the column to its content";
    saved = (const char*)ReadFlexListOrder("mouse");
    EXPECT_EQ(saved.substr(0, saved.find(',')), "38:" + std::to_string(fitted));
    // The call for a single column must give the same width as the double click, as both fit the
    // column to its content.
    f.list.AdjustField(1);
    EXPECT_EQ(f.list.GetColumnWidth(1), fitted);

    // In the fitted layout the divider does not move.
    ListFixture g(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS);
    g.list.SetRecord(&rec, "", 0, 0);
    std::vector<int> widths;
    for (int c = 0; c < g.list.GetColumnCount(); ++c)
        widths.push_back(g.list.GetColumnWidth(c));
    RECT g0{};
    g.list.GetHeaderCtrl()->GetItemRect(0, &g0);
    // Here the widths come from the client width, so a divider dragged by 31 pixels must leave all
    // of them as they were.
    uitest::Drag(g.list.GetHeaderCtrl()->m_hWnd, g0.right - 1, g0.bottom / 2, g0.right + 30,
                 g0.bottom / 2);
    uitest::Pump();
    for (int c = 0; c < g.list.GetColumnCount(); ++c)
        EXPECT_EQ(g.list.GetColumnWidth(c), widths[c]) << "fitted column " << c;
}

// Fitting sets a column to the width its content needs, even if that is narrower than now; in the
// fitted layout the same request is answered but changes nothing.
TEST(FlexListCtrl, DividerDoubleClickFitsAColumnAlsoNarrowerButNotInTheFittedLayout)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    // Nothing has been resized yet, so this is the width the binding gave from the content, and
    // fitting has to return to it.
    int min = f.list.GetColumnWidth(1);
    f.list.SetColumnWidth(1, min + 100);
    EXPECT_EQ(HeaderNote(f.list, HDN_DIVIDERDBLCLICK, 1), 1);
    EXPECT_EQ(f.list.GetColumnWidth(1), min);
    // Every column at once.
    f.list.SetColumnWidth(0, 200);
    f.list.SetColumnWidth(2, 200);
    // -1 stands for all columns, where another number names one.
    f.list.AdjustField(-1);
    EXPECT_LT(f.list.GetColumnWidth(0), 200);
    EXPECT_LT(f.list.GetColumnWidth(2), 200);

    ListFixture g(FLEXLIST_DEFAULTSTYLE | FLEXLIST_FITCOLUMNS);
    g.list.SetRecord(&rec, "", 0, 0);
    int before = g.list.GetColumnWidth(1);
    EXPECT_EQ(HeaderNote(g.list, HDN_DIVIDERDBLCLICK, 1), 1);
    EXPECT_EQ(g.list.GetColumnWidth(1), before);
    // The end of a divider drag proposes a new width; answer 1 refuses it, and the column keeps
    // the width of the fitted layout.
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = before + 50;
    EXPECT_EQ(HeaderNote(g.list, HDN_ENDTRACK, 1, &hi), 1);
    EXPECT_EQ(g.list.GetColumnWidth(1), before);
}

// Compares text colours in one unselected row, row 1; the active row is moved to row 4 to keep the
// selection colours out of it.
TEST(FlexListCtrl, SequenceNumbersAreGreyAndHyperlinksBlue)
{
    ListFixture f((FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE) & ~FLEXLIST_INDICATOR);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    f.list.SetExtendedStyle(0);
    // This takes a field index and not a column: field 1 is drawn in column 2, as the sequence
    // takes column 0.
    f.list.SetFieldHyperlink(1, 1);
    f.list.SetActiveItem(4);
    QImage img = Shot(f.list.m_hWnd);
    COLORREF seq = Ink(img, f.list, 1, 0), link = Ink(img, f.list, 1, 2),
             plain = Ink(img, f.list, 1, 3);
    EXPECT_GT(GetRValue(seq), 0x90);
    EXPECT_LT(std::abs(GetRValue(seq) - GetBValue(seq)), 20);
    EXPECT_GT(GetBValue(link), GetRValue(link) + 60);
    EXPECT_LT(GetRValue(plain), 0x60);
}

// The message offers the list's operations by number to code that has only the window handle.
// Setting commands answer 1, reading ones the value, and an unknown number 0.
TEST(FlexListCtrl, CommandMessageSortsSetsColoursAndSwitchesGridLines)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    tagFLEXLISTEXTEND* x = f.list.GetExtendData();
    auto cmd = [&](WPARAM c, LPARAM v) { return f.list.SendMessage(WM_GRIDCOMMAND, c, v); };
    EXPECT_EQ(cmd(2, 2), 1);
    EXPECT_EQ(Cell(f.list, 0, 2), "500");
    EXPECT_EQ(cmd(1, 2), 1);
    EXPECT_EQ(Cell(f.list, 0, 2), "100");
    struct Case
    {
        WPARAM command;
        // A pointer to member names the field each command must write, so one loop covers the five
        // colours.
        DWORD tagFLEXLISTEXTEND::*colour;
    } colours[] = {{3, &tagFLEXLISTEXTEND::crGrid},
                   {4, &tagFLEXLISTEXTEND::crSelText},
                   {5, &tagFLEXLISTEXTEND::crSelBk},
                   {6, &tagFLEXLISTEXTEND::crFocusText},
                   {7, &tagFLEXLISTEXTEND::crFocusBk}};
    for (const Case& c : colours)
    {
        EXPECT_EQ(cmd(c.command, 0x123456), 1) << c.command;
        EXPECT_EQ(x->*c.colour, 0x123456u) << c.command;
    }
    EXPECT_EQ(cmd(17, 0), 0x123456);
    EXPECT_EQ(cmd(8, 0), 1);
    EXPECT_FALSE(cmd(15, 0) & FLEXLIST_GRIDLINESON);
    cmd(8, 1);
    EXPECT_TRUE(cmd(15, 0) & FLEXLIST_GRIDLINESON);
    cmd(10, 0);
    EXPECT_FALSE(f.list.GetCtrlExStyle() & FLEXLIST_INDICATORON);
    // Without grid lines available command 8 cannot switch them on.
    EXPECT_EQ(cmd(16, FLEXLIST_HEADERDRAG), 1);
    // Command 16 replaces the whole style. The new one has no FLEXLIST_GRIDLINES bit, so the lines
    // that were on a moment ago go off with it.
    EXPECT_FALSE(cmd(15, 0) & FLEXLIST_GRIDLINESON);
    cmd(8, 1);
    EXPECT_FALSE(cmd(15, 0) & FLEXLIST_GRIDLINESON);
    cmd(14, RGB(1, 2, 3));
    EXPECT_EQ(f.list.GetBkColor(), RGB(1, 2, 3));
    EXPECT_EQ(cmd(99, 0), 0);
}

// Writes the list to a DBF file and reads the parts of the format a reader depends on: the record
// count, the header length, the field names and the first record.
TEST(FlexListCtrl, DbfFileHoldsTheColumnsInDisplayOrderAndTheRowsAsShown)
{
    testsupport::TempDir dir;
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    f.list.SortColumn(4, 2); // price descending (column 0: the sequence)
    std::string path = dir.file("list.dbf");
    std::string why;
    ASSERT_EQ(f.list.SaveToFile(path.c_str(), &why), 0) << why;
    FILE* fp = fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        bytes.append(buf, n);
    fclose(fp);
    ASSERT_GT(bytes.size(), 32u);
    // The byte 3 marks a dBASE III table without memo fields.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ((unsigned char)bytes[4], 5u); // records
    int header = (unsigned char)bytes[8] | ((unsigned char)bytes[9] << 8);
    // The header is a block of 32 bytes, one descriptor of 32 bytes for each of the five columns
    // and one end byte: 33 + 160 = 193.
    EXPECT_EQ(header, 33 + 32 * 5);
    // Descriptors start right after the 32-byte block and begin with the field's name, so the
    // second one is at 64. The sequence column comes first, as in the list.
    EXPECT_EQ(bytes.substr(32, 4), "序号");
    EXPECT_EQ(bytes.substr(64, 4), "代码");
    // The first record is the first row shown: number 1, code B02 (5.50).
    std::string first = bytes.substr(header, 40);
    // A record starts with its deletion mark; a blank means that it is not deleted.
    EXPECT_EQ(first[0], ' ');
    EXPECT_NE(first.find("B02"), std::string::npos);
    EXPECT_NE(first.find('1'), std::string::npos);
    // A folder that does not exist: not created, reported (the box is
    // answered).
    uitest::PushAnswer(IDOK);
    EXPECT_EQ(f.list.SaveToFile(dir.file("none/list.dbf").c_str(), &why), -1);
    EXPECT_FALSE(why.empty());
    // Command 100 asks for the file and writes it.
    std::string asked = dir.file("asked.dbf");
    uitest::PushAnswer(IDOK);
    // Both answers are queued before the command is sent, because its dialogs run inside
    // SendMessage and would otherwise wait for a user.
    uitest::PushFileAnswer(asked);
    EXPECT_EQ(f.list.SendMessage(WM_GRIDCOMMAND, 100, 0), 1);
    FILE* made = fopen(asked.c_str(), "rb");
    EXPECT_NE(made, nullptr);
    if (made)
        fclose(made);
}

// The file's bytes from the descriptors on: the record set's own field
// names, the sequence numbers, the rows in list order and the texts as the
// text functor shows them.
TEST(FlexListCtrl, DbfGoldenBytesOfTheRowsAsShown)
{
    testsupport::TempDir dir;
    ListFixture f(FLEXLIST_DEFAULTSTYLE | FLEXLIST_SEQUENCE);
    CMemRecord m;
    m.Create("key[C6],qty[N4]");
    const char* keys[] = {"A01", "B02", "C03"};
    const LONG qty[] = {300, 20, 1};
    for (int i = 0; i < 3; ++i)
    {
        m.Append();
        m.Set(0, keys[i], i);
        m.Set(1, qty[i], i);
    }
    // The functor replaces the text of key B02 and returns null for all others, which leaves the
    // record's own text. Its answer is a static buffer, because the pointer is used after the
    // functor has returned.
    f.list.SetRecordTextFunctor(
        [](CFixRecord* r, int recno, int field, long) -> char*
        {
            static char shown[] = "B-2";
            char key[16] = "";
            r->GetMemRecord()->GetItemText(0, key, sizeof key, recno);
            return field == 0 && strcmp(key, "B02") == 0 ? shown : nullptr;
        },
        0);
    // Sorted by quantity, 1, 20, 300, the rows are C03, B02, A01, the reverse of the order in
    // which they were added.
    f.list.SetRecord(&m, "", 1, 0); // by quantity, ascending
    std::string path = dir.file("golden.dbf");
    std::string why;
    ASSERT_EQ(f.list.SaveToFile(path.c_str(), &why), 0) << why;
    std::string bytes = testsupport::ReadFileBytes(path);
    // 129 + 63 = 192 bytes: the file ends with the last record, and nothing follows it.
    ASSERT_EQ(bytes.size(), 129u + 3 * 21);
    // 3 records, header 33 + 3 * 32 = 129, record 1 + 10 + 6 + 4 = 21.
    EXPECT_EQ(testsupport::Hex(bytes.substr(4, 8)), "03 00 00 00 81 00 15 00");
    // A descriptor holds an 11-byte name, the type letter (4e is N, 43 is C), the field's offset
    // in the record as four bytes, its length and its decimals. The offsets add up after the
    // deletion mark: 1, then 1 + 10 = 11 (0b), then 11 + 6 = 17 (11 in hex).
    EXPECT_EQ(testsupport::Hex(bytes.substr(32, 18)),
              "d0 f2 ba c5 00 00 00 00 00 00 00 4e 01 00 00 00 0a 00"); // "序号"
    EXPECT_EQ(testsupport::Hex(bytes.substr(64, 18)),
              "6b 65 79 00 00 00 00 00 00 00 00 43 0b 00 00 00 06 00");
    EXPECT_EQ(testsupport::Hex(bytes.substr(96, 18)),
              "71 74 79 00 00 00 00 00 00 00 00 4e 11 00 00 00 04 00");
    // The end byte stands after the three descriptors, at 32 + 3 * 32 = 128, so the records begin
    // at 129.
    EXPECT_EQ(bytes[128], 0x0D);
    // Each record is the mark, ten bytes of number, six of key and four of quantity, with numbers
    // also set to the left and filled with blanks. The second row carries "B-2": the file holds
    // the text as shown and not the stored B02.
    EXPECT_EQ(bytes.substr(129), std::string(" 1         C03   1   ") + " 2         B-2   20  " +
                                     " 3         A01   300 ");
}

// Right-clicks a cell, lets the queued answer choose the second sort item and checks both the
// menu's texts and the sorted column.
TEST(FlexListCtrl, ContextMenuOffersTheListsItemsAndSortsTheColumnUnderTheMouse)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    CRect cell;
    f.list.GetSubItemRect(1, 2, LVIR_BOUNDS, cell);
    POINT at{cell.left + 5, (cell.top + cell.bottom) / 2};
    f.list.ClientToScreen(&at);
    // Menus recorded earlier are dropped, and the answer is queued before the message, since the
    // menu is shown and answered while the message is handled.
    uitest::ClearShown();
    uitest::PushAnswer(2); // "降序排序"
    f.list.SendMessage(WM_CONTEXTMENU, (WPARAM)f.list.m_hWnd, MAKELPARAM(at.x, at.y));
    uitest::Pump();
    std::string items;
    for (const auto& m : uitest::Shown())
        if (m.kind == "TrackPopupMenu")
            items = m.text;
    // No profile: sorting, fitting, indicator and grid lines, and the export.
    EXPECT_EQ(items,
              "升序排序\n降序排序\n-\n调整全部列宽\n-\n显示记录指示器\n显示网格\n-\n保存到DBF文件");
    // The column comes from the mouse position in the message, here column 2; the row under the
    // mouse plays no part in the sort.
    EXPECT_EQ(Column(f.list, 2), (std::vector<std::string>{"500", "400", "300", "200", "100"}));
    EXPECT_EQ(HeaderParam(f.list, 2) & 0xC00u, (DWORD)FLEXH_DESCENDING);
}

TEST(FlexListCtrl, ViewFontSetsTheRowHeightAndIsGivenBack)
{
    ListFixture f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    int before = f.list.GetItemHeight();
    LOGFONT lf{};
    ASSERT_EQ(f.list.GetViewFont(&lf), 1);
    // A negative height asks for the character height without the inner leading, here 30 pixels,
    // and must come back unchanged from GetViewFont.
    lf.lfHeight = -30;
    f.list.SetViewFont(&lf);
    LOGFONT back{};
    ASSERT_EQ(f.list.GetViewFont(&back), 1);
    EXPECT_EQ(back.lfHeight, -30);
    // Setting the font has to measure the text again at once; otherwise the larger letters would
    // be cut off in rows of the old height.
    EXPECT_GT(f.list.GetItemHeight(), before);
    CRect r;
    f.list.GetItemRect(0, &r, LVIR_BOUNDS);
    // The list's own idea of the row height and the height the list view really uses must agree,
    // or hit tests and drawing would drift apart.
    EXPECT_EQ(r.Height(), f.list.GetItemHeight());
}

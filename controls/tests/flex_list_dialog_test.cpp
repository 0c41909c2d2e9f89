// The record list's dialogs, run from its commands and context menu and
// answered inside their modal loops: the column chooser (a changed order
// laid out and saved, an unchanged one writing nothing), the font dialog
// (font, text colour, "LISTFONT"), the row-spacing dialog with and without
// its default box, the grid-line and background colour dialogs, Cancel
// changing nothing, and the conditions without which none opens.
#include "controls/FlexHeaderDlg.h"
#include "controls/FlexListCtrl.h"
#include "controls/RowSpaceDlg.h"
#include "controls/tests/FlexListTest.h"
#include "controls/tests/FormTest.h"
#include "records/Configure.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The profile name under which the lists here save their settings; Stored reads it back, and
// binding with "" instead means no profile.
constexpr const char* kProfile = "orders";
constexpr const char* kChooserCaption = "设置显示内容和顺序";
constexpr const char* kRowSpaceCaption = "设置行间距";

// Gives each test a filled order record set and empty settings, then drives a list's dialogs in
// one of two ways. The chooser and row-spacing dialogs are real windows: a step handed to
// DuringNextModal runs inside their modal loop, finds the dialog by caption, edits it and presses
// a button. The menu and the font and colour dialogs take answers queued with PushAnswer and its
// companions, and leave a record in Shown. Either way the step or answer must be in place before
// the command is sent, because the send returns only after the dialog has closed.
class FlexListDialogTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    CFixRecord rec;

    void SetUp() override
    {
        FormTestApp();
        // Settings are kept under the test's own directory, so a section nobody has written reads
        // back as "(none)".
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        SetProfileName(dir.file("app.ini").c_str());
        SetPrivateRegistryKey("BrindleFlexDialogTest");
        SetPrivateProfileName("");
        uitest::ClearAnswers();
        uitest::ClearShown();
        FillOrders(rec);
    }
    void TearDown() override
    {
        uitest::ClearAnswers();
        // The default row space is static and outlives the lists, so a test that changed it must
        // not pass it on to the next one.
        CFlexListCtrl::SetRowSpace(7);
        SetPrivateRegistryKey("");
        unsetenv("XDG_CONFIG_HOME");
    }

    // Sent, not posted: the dialog's whole modal loop runs inside this call, and the list's
    // changes can be checked as soon as it returns.
    static LRESULT Command(CFlexListCtrl& l, WPARAM cmd, LPARAM arg = 0)
    {
        return l.SendMessage(WM_GRIDCOMMAND, cmd, arg);
    }
    // The fallback "(none)" tells a section that was never written from one that was written
    // empty.
    static std::string Stored(const char* section)
    {
        return (const char*)ReadPrivateConfigure(section, kProfile, "(none)");
    }
    // The dialog with this caption, as its object.
    template <class D> static D* Dialog(const char* caption)
    {
        // The caption alone does not prove the class: only a CWnd already attached to the handle
        // is looked up, and the cast gives nullptr when it is of another type.
        HWND d = ::FindWindow(nullptr, caption);
        return d ? dynamic_cast<D*>(CWnd::FromHandlePermanent(d)) : nullptr;
    }
    // Sends the notification a click on the button would send, with the id and BN_CLICKED packed
    // in WPARAM and the button's handle in LPARAM.
    static void Press(CWnd* dlg, int id)
    {
        ::SendMessage(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      (LPARAM)::GetDlgItem(dlg->m_hWnd, id));
    }
    // Opens the context menu over row 0; the item chosen and the answers of
    // the dialog it opens are queued before.
    static void OpenMenu(CFlexListCtrl& l)
    {
        CRect cell;
        l.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
        // Five pixels into the cell and halfway down, so the point lies on the row and not on its
        // border.
        POINT at{cell.left + 5, (cell.top + cell.bottom) / 2};
        // WM_CONTEXTMENU carries screen coordinates, while GetSubItemRect gives client ones.
        l.ClientToScreen(&at);
        l.SendMessage(WM_CONTEXTMENU, (WPARAM)l.m_hWnd, MAKELPARAM(at.x, at.y));
        // Runs what is still posted, so the checks after OpenMenu see the finished state.
        uitest::Pump();
    }
    // The columns as "identity:width" in display order.
    std::string Columns(CFlexListCtrl& l)
    {
        // Display column to record field to identity: the identities stay the same when columns
        // move, so two of these strings can be compared across a reordering.
        std::string s;
        for (int c = 0; c < l.GetColumnCount(); ++c)
            s += (c ? "," : "") + std::to_string(rec.GetIndexID(l.GetFieldIndex(c))) + ":" +
                 std::to_string(l.GetColumnWidth(c));
        return s;
    }
    std::string Identities(CFlexListCtrl& l)
    {
        std::string s;
        for (int c = 0; c < l.GetColumnCount(); ++c)
            s += (c ? "," : "") + std::to_string(rec.GetIndexID(l.GetFieldIndex(c)));
        return s;
    }
};

// ---- the column chooser ----

TEST_F(FlexListDialogTest, ColumnChooserLaysOutAChangedOrderWithTheCurrentWidthsAndSavesIt)
{
    ListFixture f;
    f.list.SetRecord(&rec, kProfile, 0, 0);
    // A width that fitting to the content would not give, so keeping it can be told from measuring
    // the column again.
    f.list.SetColumnWidth(2, 150); // 数量, wider than its content
    int codeWidth = f.list.GetColumnWidth(0);
    std::string fields, order;
    // Only registers the step; it runs when Command below opens the dialog.
    f.host.DuringNextModal(
        [&]
        {
            auto* dlg = Dialog<CFlexHeaderDlg>(kChooserCaption);
            ASSERT_NE(dlg, nullptr);
            // Copied out because the dialog is closed by the time the checks run.
            fields = (const char*)dlg->m_strFieldList;
            order = (const char*)dlg->m_strOrder;
            // Quantity first, then code; 17 and 44 are left out and so hidden.
            dlg->FillTree("38,682");
            Press(dlg, IDOK);
        });
    EXPECT_EQ(Command(f.list, 12), 1);
    EXPECT_EQ(fields, "682:代码,17:名称,38:数量,44:价格");
    EXPECT_EQ(order, "682,17,38,44");
    // Laid out without rebinding: the shown columns keep their widths.
    EXPECT_EQ(Identities(f.list), "38,682");
    // The widths move with their fields: quantity had 150 as column 2 and has it now as column 0,
    // and code's width goes from column 0 to column 1.
    EXPECT_EQ(f.list.GetColumnWidth(0), 150);
    EXPECT_EQ(f.list.GetColumnWidth(1), codeWidth);
    // Saved as "identity:width" in display order, hidden fields being absent.
    EXPECT_EQ(Stored("LISTORDER"), "38:150,682:" + std::to_string(codeWidth));

    // A field shown again comes at its content's width.
    f.host.DuringNextModal(
        [&]
        {
            auto* dlg = Dialog<CFlexHeaderDlg>(kChooserCaption);
            ASSERT_NE(dlg, nullptr);
            dlg->FillTree("38,682,17");
            Press(dlg, IDOK);
        });
    Command(f.list, 12);
    EXPECT_EQ(Identities(f.list), "38,682,17");
    EXPECT_EQ(f.list.GetColumnWidth(2), f.list.GetExtendData()->data.GetFieldMinWidth(1, 2));
    // The field shown again is saved with width 0, although on screen it has its content's width;
    // the other two keep their pixel widths.
    EXPECT_EQ(Stored("LISTORDER"), "38:150,682:" + std::to_string(codeWidth) + ",17:0");
}

TEST_F(FlexListDialogTest, ColumnChooserWithTheSameOrderOrCancelledChangesNothing)
{
    struct Case
    {
        // One case presses OK on the order already shown, the other changes the order but cancels.
        const char* how;
        const char* tree; // the order the tree is filled with
        int button;
    } cases[] = {
        {"same order", "682,17,38,44", IDOK},
        {"reordered, cancelled", "44,38", IDCANCEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        ListFixture f;
        f.list.SetRecord(&rec, kProfile, 0, 0);
        std::string before = Columns(f.list);
        // Without this flag the test would also pass if the dialog had never opened, since nothing
        // would have changed then either.
        bool opened = false;
        f.host.DuringNextModal(
            [&]
            {
                auto* dlg = Dialog<CFlexHeaderDlg>(kChooserCaption);
                ASSERT_NE(dlg, nullptr);
                opened = true;
                dlg->FillTree(c.tree);
                Press(dlg, c.button);
            });
        Command(f.list, 12);
        EXPECT_TRUE(opened);
        EXPECT_EQ(Columns(f.list), before);
        // Both cases share one settings directory, so a write by the first would also show up in
        // the second.
        EXPECT_EQ(Stored("LISTORDER"), "(none)");
    }
}

// ---- the conditions ----

TEST_F(FlexListDialogTest,
       ChooserAndRowSpacingOpenOnlyWithARecordSetAProfileAndForTheChooserAHeader)
{
    struct Case
    {
        // Each case takes away one condition and keeps the others, so a dialog that opens points
        // to the condition that was not checked.
        const char* how;
        DWORD listStyle;
        const char* profile;
        bool bound;
        WPARAM command;
        const char* caption;
    } cases[] = {
        {"chooser without profile", 0, "", true, 12, kChooserCaption},
        {"chooser without record set", 0, kProfile, false, 12, kChooserCaption},
        {"chooser without header", LVS_NOCOLUMNHEADER, kProfile, true, 12, kChooserCaption},
        {"row spacing without profile", 0, "", true, 18, kRowSpaceCaption},
        {"row spacing without record set", 0, kProfile, false, 18, kRowSpaceCaption},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // The header is removed through the window style, so it has to be given when the list is
        // created.
        ListFixture f(FLEXLIST_DEFAULTSTYLE, FALSE, 400, 240, c.listStyle);
        if (c.bound)
            f.list.SetRecord(&rec, c.profile, 0, 0);
        else
            f.list.SetRecord((CFixRecord*)nullptr, c.profile);
        bool opened = false;
        f.host.DuringNextModal(
            [&]
            {
                // The step also runs when no dialog came up, hence the test for the window; if one
                // did open, Cancel ends its modal loop so that the command can return.
                if (HWND d = ::FindWindow(nullptr, c.caption))
                {
                    opened = true;
                    ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                }
            });
        Command(f.list, c.command);
        uitest::Pump(); // the steps run here when no dialog took them
        EXPECT_FALSE(opened);
    }
    // With all three the chooser opens (the steps above find it).
    ListFixture f;
    // The counterpart to the table: it shows that the step does find a chooser, so the cases above
    // did not pass merely because of a wrong caption or command.
    f.list.SetRecord(&rec, kProfile, 0, 0);
    bool opened = false;
    f.host.DuringNextModal(
        [&]
        {
            if (HWND d = ::FindWindow(nullptr, kChooserCaption))
            {
                opened = true;
                ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        });
    Command(f.list, 12);
    EXPECT_TRUE(opened);
}

// ---- the font dialog ----

TEST_F(FlexListDialogTest, FontDialogSetsTheViewFontAndTextColourAndSavesThem)
{
    ListFixture f;
    f.list.SetRecord(&rec, kProfile, 0, 0);
    LOGFONT start{};
    ASSERT_EQ(f.list.GetViewFont(&start), 1);
    int rowHeight = f.list.GetItemHeight();
    // The name column's data width in the old font, compared with the new one further down.
    int nameData = f.list.GetExtendData()->data.GetDataWidth(1);

    // Cancel: nothing changes, nothing is written.
    uitest::ClearShown();
    // This dialog is answered from the queue, so no step is registered for a modal loop.
    uitest::PushAnswer(IDCANCEL);
    EXPECT_EQ(Command(f.list, 13), 1);
    ASSERT_EQ(uitest::Shown().size(), 1u);
    EXPECT_EQ(uitest::Shown()[0].kind, "FontDialog");
    EXPECT_EQ(uitest::Shown()[0].text, start.lfFaceName); // it starts at the view font
    EXPECT_TRUE(uitest::Shown()[0].flags & CF_SCREENFONTS);
    EXPECT_TRUE(uitest::Shown()[0].flags & CF_EFFECTS);
    EXPECT_EQ(Stored("LISTFONT"), "(none)");
    EXPECT_EQ(Stored("LISTCTRL"), "(none)");
    EXPECT_EQ(f.list.GetItemHeight(), rowHeight);

    LOGFONT big = start;
    // A negative lfHeight gives the character height without internal leading, here 28 pixels,
    // which is enough to make the rows taller.
    big.lfHeight = -28;
    strcpy(big.lfFaceName, "黑体");
    uitest::PushAnswer(IDOK);
    uitest::PushFontAnswer(big, RGB(0, 0, 255));
    Command(f.list, 13);
    EXPECT_EQ(f.list.GetTextColor(), RGB(0, 0, 255));
    LOGFONT now{};
    ASSERT_EQ(f.list.GetViewFont(&now), 1);
    EXPECT_STREQ(now.lfFaceName, "黑体");
    EXPECT_EQ(now.lfHeight, -28);
    // The rows and the data widths are measured again in the new font.
    EXPECT_GT(f.list.GetItemHeight(), rowHeight);
    CFlexListData& d = f.list.GetExtendData()->data;
    int widest = 0;
    // Works out the expected width independently: the widest text of column 1 over all rows,
    // measured by the list's data in its current font.
    for (int r = 0; r < f.list.GetItemCount(); ++r)
        widest = std::max(widest, d.GetStringViewWidth(Cell(f.list, r, 1).c_str()));
    EXPECT_EQ(d.GetDataWidth(1), widest);
    EXPECT_GT(d.GetDataWidth(1), nameData);
    // "LISTFONT": the 60-byte structure, read back by the next binding.
    static_assert(sizeof(LOGFONT) == 60);
    LOGFONT stored{};
    ASSERT_TRUE(ReadPrivateConfigureStruct("LISTFONT", kProfile, &stored, sizeof stored));
    EXPECT_EQ(memcmp(&stored.lfHeight, &now.lfHeight, sizeof stored.lfHeight), 0);
    EXPECT_STREQ(stored.lfFaceName, "黑体");
    std::string ctl = Stored("LISTCTRL");
    // A COLORREF holds blue in its third byte, so RGB(0, 0, 255) is 0xFF0000, written in decimal
    // as 16711680.
    EXPECT_NE(ctl.find("textcolor=16711680|"), std::string::npos) << ctl;
    f.list.SetRecord(&rec, kProfile, 0, 0);
    LOGFONT again{};
    ASSERT_EQ(f.list.GetViewFont(&again), 1);
    EXPECT_STREQ(again.lfFaceName, "黑体");
    EXPECT_EQ(f.list.GetTextColor(), RGB(0, 0, 255));
}

TEST_F(FlexListDialogTest, FontDialogWithoutAProfileChangesTheListButWritesNothing)
{
    ListFixture f;
    // Bound to the records but with an empty profile name; unlike the chooser and the row spacing,
    // the font dialog still opens.
    f.list.SetRecord(&rec, "", 0, 0);
    LOGFONT lf{};
    ASSERT_EQ(f.list.GetViewFont(&lf), 1);
    lf.lfHeight = -24;
    uitest::PushAnswer(IDOK);
    uitest::PushFontAnswer(lf, RGB(0, 128, 0));
    Command(f.list, 13);
    LOGFONT now{};
    f.list.GetViewFont(&now);
    EXPECT_EQ(now.lfHeight, -24);
    EXPECT_EQ(f.list.GetTextColor(), RGB(0, 128, 0));
    // Read under the empty name too, in case the settings had been written there.
    EXPECT_STREQ(ReadPrivateConfigure("LISTFONT", "", "(none)"), "(none)");
    EXPECT_STREQ(ReadPrivateConfigure("LISTCTRL", "", "(none)"), "(none)");
}

// ---- the row-spacing dialog ----

TEST_F(FlexListDialogTest, RowSpacingDialogTakesTheSpacingAndWithItsBoxTheDefault)
{
    struct Case
    {
        // The spacing applies to this list; the box also makes it the default. "12" without the
        // box gives 12 here and leaves the default at 7, with the box both become 12. "0" is a
        // valid spacing, while "300" leaves everything at 7 even with the box ticked.
        const char* typed;
        bool asDefault;
        int space;        // the list's row space after OK
        int defaultSpace; // the static default after OK
        bool saved;
    } cases[] = {
        {"12", false, 12, 7, true}, {"12", true, 12, 12, true},
        {"7", true, 7, 7, false}, // unchanged: nothing to save
        {"3", true, 3, 3, true},    {"0", false, 0, 7, true},
        {"300", true, 7, 7, false}, // more than the profile holds: not taken
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed + std::string(c.asDefault ? " as default" : ""));
        // Must come before the fixture: a new list starts at the static default, which the case
        // before may have changed.
        CFlexListCtrl::SetRowSpace(7);
        // Empties the section, so an entry saved by an earlier case cannot pass for this one's.
        WritePrivateConfigure("LISTCTRL", kProfile, "");
        ListFixture f;
        f.list.SetRecord(&rec, kProfile, 0, 0);
        int textHeight = f.list.GetExtendData()->nTextHeight;
        // A row is the text height plus the row space, which is what the checks after OK rely on.
        ASSERT_EQ(f.list.GetItemHeight(), textHeight + 7);
        std::string shown;
        f.host.DuringNextModal(
            [&]
            {
                auto* dlg = Dialog<CRowSpaceDlg>(kRowSpaceCaption);
                ASSERT_NE(dlg, nullptr);
                char text[32] = {};
                ::GetWindowText(::GetDlgItem(dlg->m_hWnd, IDC_ROWSPACE_EDIT), text, sizeof text);
                shown = text;
                ::SetWindowText(::GetDlgItem(dlg->m_hWnd, IDC_ROWSPACE_EDIT), c.typed);
                ::CheckDlgButton(dlg->m_hWnd, IDC_ROWSPACE_DEFAULT,
                                 c.asDefault ? BST_CHECKED : BST_UNCHECKED);
                Press(dlg, IDOK);
            });
        EXPECT_EQ(Command(f.list, 18), 1);
        EXPECT_EQ(shown, "7"); // it starts at the row space
        EXPECT_EQ(f.list.GetExtendData()->nRowSpace, c.space);
        EXPECT_EQ(f.list.GetItemHeight(), textHeight + c.space);
        CRect row;
        f.list.GetItemRect(0, &row, LVIR_BOUNDS);
        EXPECT_EQ(row.Height(), textHeight + c.space);
        // SetRowSpace returns the default it replaces, so this call reads the value the dialog
        // left and resets it at once.
        EXPECT_EQ(CFlexListCtrl::SetRowSpace(7), c.defaultSpace);
        std::string ctl = Stored("LISTCTRL");
        // Compares "found" with "expected to be found", so the unsaved cases are checked by the
        // same line. The closing bar makes the match exact: "rowspace=3|" is not found in
        // "rowspace=30|".
        EXPECT_EQ(ctl.find("rowspace=" + std::to_string(c.space) + "|") != std::string::npos,
                  c.saved)
            << ctl;
    }
}

TEST_F(FlexListDialogTest, RowSpacingDialogCancelledChangesNothing)
{
    ListFixture f;
    f.list.SetRecord(&rec, kProfile, 0, 0);
    int height = f.list.GetItemHeight();
    f.host.DuringNextModal(
        [&]
        {
            // A new value is typed and the box ticked before Cancel, so both the list's spacing
            // and the default would show it if either were taken.
            auto* dlg = Dialog<CRowSpaceDlg>(kRowSpaceCaption);
            ASSERT_NE(dlg, nullptr);
            ::SetWindowText(::GetDlgItem(dlg->m_hWnd, IDC_ROWSPACE_EDIT), "20");
            ::CheckDlgButton(dlg->m_hWnd, IDC_ROWSPACE_DEFAULT, BST_CHECKED);
            Press(dlg, IDCANCEL);
        });
    Command(f.list, 18);
    EXPECT_EQ(f.list.GetExtendData()->nRowSpace, 7);
    EXPECT_EQ(f.list.GetItemHeight(), height);
    EXPECT_EQ(CFlexListCtrl::SetRowSpace(7), 7);
    EXPECT_EQ(Stored("LISTCTRL"), "(none)");
}

// ---- the colour dialogs ----

TEST_F(FlexListDialogTest, ColourDialogsOfTheMenuApplyAndSaveTheirColour)
{
    struct Case
    {
        // Item 3 is the grid-line colour and item 14 the background. The saved strings are the
        // colours in decimal: 0x123456 is 1193046, 0x112233 is 1122867, 0x654321 is 6636321 and
        // 0x00F0F0 is 61680.
        UINT item;
        int answer;
        bool colourGiven;    // a colour chosen, else OK at the starting colour
        COLORREF expectGrid; // after the dialog
        COLORREF expectBk;   // list and text background
        const char* saved;   // in "LISTCTRL", or nullptr when nothing is written
    } cases[] = {
        {3, IDOK, true, 0x123456, 0x00F0F0, "gridcolor=1193046|"},
        // Starting at the grid-line colour.
        {3, IDOK, false, 0x112233, 0x00F0F0, "gridcolor=1122867|"},
        {3, IDCANCEL, true, 0x112233, 0x00F0F0, nullptr},
        {14, IDOK, true, 0x112233, 0x654321, "bkcolor=6636321|"},
        // Starting at the text background, not the list's.
        {14, IDOK, false, 0x112233, 0x00F0F0, "bkcolor=61680|"},
        {14, IDCANCEL, true, 0x112233, 0x00F0F0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.answer << " " << c.colourGiven);
        // An answer one case leaves unused must not be taken by the menu or dialog of the next.
        uitest::ClearAnswers();
        WritePrivateConfigure("LISTCTRL", kProfile, "");
        ListFixture f;
        f.list.SetRecord(&rec, kProfile, 0, 0);
        // With a colour as its argument, command 3 sets the grid lines directly. The cancelled
        // cases, which expect an empty section, also show that this and the two setters below save
        // nothing.
        Command(f.list, 3, 0x112233);
        // Grid, list and text background get three different colours, so the result of a plain OK
        // shows which of them the dialog started from.
        f.list.SetBkColor(0x0000FF);
        f.list.SetTextBkColor(0x00F0F0);
        uitest::ClearShown();
        // Taken in order: the menu takes the first answer as the chosen item, the dialog it opens
        // takes the second.
        uitest::PushAnswer(c.item);
        uitest::PushAnswer(c.answer);
        if (c.colourGiven)
            uitest::PushColorAnswer(c.item == 3 ? 0x123456 : 0x654321);
        OpenMenu(f.list);
        // One record for the menu and one for the dialog, which is why the dialog is looked up at
        // index 1.
        ASSERT_EQ(uitest::Shown().size(), 2u);
        EXPECT_EQ(uitest::Shown()[1].kind, "ColorDialog");
        EXPECT_EQ(f.list.GetExtendData()->crGrid, c.expectGrid);
        EXPECT_EQ(f.list.GetTextBkColor(), c.expectBk);
        // A confirmed background sets the list's and the text's colour together; in the other
        // cases the two keep the different colours given above.
        if (c.item == 14 && c.answer == IDOK)
            EXPECT_EQ(f.list.GetBkColor(), c.expectBk);
        else
            EXPECT_EQ(f.list.GetBkColor(), 0x0000FFu);
        std::string ctl = Stored("LISTCTRL");
        if (c.saved)
            EXPECT_NE(ctl.find(c.saved), std::string::npos) << ctl;
        else
            EXPECT_TRUE(ctl.empty() || ctl == "(none)") << ctl;
        // Nothing reached the list as a command of its own.
        uitest::Pump();
        EXPECT_EQ(f.list.GetExtendData()->crGrid, c.expectGrid);
    }
}

TEST_F(FlexListDialogTest, SavedColoursAreTakenAtTheNextBinding)
{
    {
        // The inner block destroys this list before the second one is created, so the colours can
        // reach the second only through the saved profile.
        ListFixture f;
        f.list.SetRecord(&rec, kProfile, 0, 0);
        uitest::PushAnswer(14);
        uitest::PushAnswer(IDOK);
        uitest::PushColorAnswer(0x202020);
        OpenMenu(f.list);
        // Queued after the first menu has finished; the second save must add the grid colour
        // without losing the background saved before it.
        uitest::PushAnswer(3);
        uitest::PushAnswer(IDOK);
        uitest::PushColorAnswer(0x404040);
        OpenMenu(f.list);
    }
    ListFixture g;
    g.list.SetRecord(&rec, kProfile, 0, 0);
    EXPECT_EQ(g.list.GetExtendData()->crGrid, 0x404040u);
    EXPECT_EQ(g.list.GetBkColor(), 0x202020u);
    // One saved background colour is applied to both the list and its text.
    EXPECT_EQ(g.list.GetTextBkColor(), 0x202020u);
}
} // namespace

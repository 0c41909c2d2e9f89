// The grid's context menu (its items by style and profile, the parent's items
// first, routing of the chosen id), the private command message, the
// persisted layout through the private store ("LISTORDER", "LISTCTRL",
// "LISTFONT", the disabled fields), the font, style and column dialogs run
// from the menu's commands, and the header dragged and resized by the mouse.
#include "controls/FlexHeaderDlg.h"
#include "controls/GridStyleDlg.h"
#include "controls/tests/GridHost.h"

namespace
{
// The menu as the test support reports it: one item per line, with "-" for a separator.
constexpr const char* kAllItems = "设置显示栏目和顺序\n-\n设置显示字体\n-\n设置列表显示风格\n-"
                                  "\n显示记录指示器\n显示网格线\n-\n保存到DBF文件";

using GridMenu = GridHostTest;

// Opens the context menu over a client point of the grid, answering it.
std::string OpenMenu(CGridCtrl& grid, int answer, POINT at = POINT{20, 30})
{
    uitest::ClearShown();
    uitest::PushAnswer(answer);
    POINT s = at;
    ::ClientToScreen(grid.m_hWnd, &s);
    grid.SendMessage(WM_CONTEXTMENU, (WPARAM)grid.m_hWnd, MAKELPARAM(s.x, s.y));
    uitest::Pump();
    for (const auto& m : uitest::Shown())
        if (m.kind == "TrackPopupMenu")
            return m.text;
    // Differs from the empty string, which stands for a menu that was tracked but had no items.
    return "(none)";
}

TEST_F(GridMenu, ItemsByProfileAndStyle)
{
    // Without a profile there is nowhere to keep a layout, and only the export item remains. Style
    // bit 0x0100 removes the font, style and toggle items but leaves the column chooser, while a
    // list without a header loses just the chooser.
    struct Case
    {
        const char* profile;
        DWORD style;
        DWORD listStyle;
        const char* items;
    } cases[] = {
        {"", 7, 0, "保存到DBF文件"},
        {"CQ_WTLB", 0x8143, 0, ""}, // the library's default adds nothing
        {"CQ_WTLB", 7, 0, kAllItems},
        {"CQ_WTLB", 0x0107, 0, "设置显示栏目和顺序\n-\n保存到DBF文件"},
        {"CQ_WTLB", 7, LVS_NOCOLUMNHEADER,
         "设置显示字体\n-\n设置列表显示风格\n-\n显示记录指示器\n显示网格线\n-\n保存到DBF文件"},
    };
    for (const Case& c : cases)
    {
        // The first case finds no window yet. Later ones unbind the record and destroy the window
        // before Make builds the grid again with other styles.
        if (grid.m_hWnd)
        {
            grid.SetRecord(nullptr, nullptr);
            grid.DestroyWindow();
        }
        Make(c.style, c.profile, c.listStyle);
        EXPECT_EQ(OpenMenu(grid, 0), c.items) << c.profile << " " << c.style;
    }
}

TEST_F(GridMenu, ChecksFollowIndicatorAndGridLines)
{
    Make(7, "CQ_WTLB");
    // Bit 0x0002 belongs to the grid lines, item 23, and bit 0x0004 to the indicator, item 24. All
    // four combinations are tried, so a check mark tied to the wrong bit would show.
    struct Case
    {
        DWORD style;
        UINT indicator, gridlines;
    } cases[] = {{0x0006, MF_CHECKED, MF_CHECKED},
                 {0x0002, 0, MF_CHECKED},
                 {0x0004, MF_CHECKED, 0},
                 {0, 0, 0}};
    for (const Case& c : cases)
    {
        // Command 16 replaces the style on the living grid, and the menu is then filled directly
        // without being opened, so the marks must come from the current flags.
        Command(16, c.style);
        HMENU m = ::CreatePopupMenu();
        grid.InitContextMenu(m);
        EXPECT_EQ(::GetMenuState(m, 24, MF_BYCOMMAND) & MF_CHECKED, c.indicator) << c.style;
        EXPECT_EQ(::GetMenuState(m, 23, MF_BYCOMMAND) & MF_CHECKED, c.gridlines) << c.style;
        ::DestroyMenu(m);
    }
}

TEST_F(GridMenu, ParentItemsFirstAndRouting)
{
    Make(7, "CQ_WTLB");
    // The host adds its own item with id 201 while it handles WM_INITMENUPOPUP. That message
    // arrives before the grid's items are in place, which puts the parent's item on top.
    host.extraItem = 201;
    std::string items = OpenMenu(grid, 201);
    EXPECT_EQ(items, std::string("刷新\n") + kAllItems);
    ASSERT_GE(host.notices.size(), 2u);
    EXPECT_EQ(host.notices[0].msg, (UINT)WM_INITMENUPOPUP);
    // The low word holds the control id of the grid, by which a parent with several grids can tell
    // whose menu is opening.
    EXPECT_EQ(LOWORD(host.notices[0].lp), kGridId);
    // An id from 200 on goes to the parent as WM_COMMAND from the grid.
    EXPECT_EQ(host.notices.back().msg, (UINT)WM_COMMAND);
    EXPECT_EQ(LOWORD(host.notices.back().wp), 201);
    EXPECT_EQ((HWND)host.notices.back().lp, grid.m_hWnd);

    // The grid's own ids come back as WM_GRIDCOMMAND with the column under
    // the mouse: command 2 sorts that column descending.
    host.notices.clear();
    // Command 2 acts on the column under the mouse, so the menu is opened three pixels inside the
    // second column, halfway down row 0. Opened elsewhere, it would sort another column.
    RECT second;
    grid.GetSubItemRect(0, 1, LVIR_LABEL, second);
    OpenMenu(grid, 2, POINT{second.left + 3, (second.top + second.bottom) / 2});
    EXPECT_EQ(host.notices.size(), 1u); // only its WM_INITMENUPOPUP
    // The sort is kept by field, not by column, so the expected value goes through GetFieldIndex.
    EXPECT_EQ(grid.GetGridData().GetSortField(), grid.GetFieldIndex(1));
    EXPECT_TRUE(grid.GetGridData().IsSortDescending());

    // Toggling the indicator through the menu saves the attributes.
    DWORD before = (DWORD)Command(15);
    OpenMenu(grid, 24);
    EXPECT_EQ((DWORD)Command(15) & 0x0004, (before & 0x0004) ^ 0x0004);
    EXPECT_STRNE(ReadPrivateConfigure("LISTCTRL", "CQ_WTLB", ""), "");
}

TEST_F(GridMenu, UnboundGridOpensNoMenu)
{
    Make(7, "CQ_WTLB");
    // The window and the profile stay; only the record is taken away.
    grid.SetRecord(nullptr, "CQ_WTLB");
    EXPECT_EQ(OpenMenu(grid, 0), "(none)");
    // No menu consumed the queued answer. Left in the queue, it would be given to the next menu or
    // dialog that asks for one.
    uitest::ClearAnswers();
}

TEST_F(GridMenu, CommandMessage)
{
    Make(7, "CQ_WTLB");
    tagGRIDEXTENDDATA* x = grid.GetExtendData();
    ASSERT_NE(x, nullptr);
    // The rows run in order on one grid, and some lean on earlier ones: command 17 near the end
    // reads the grid colour set by command 3 in the first row, and the last row finds the style 7
    // set by the second command 16.
    struct Case
    {
        WPARAM cmd;
        LPARAM arg;
        // Reads the state back after the command. The lambdas refer to the grid's own data, so
        // they see the value at the time of the call, not when the table was built.
        std::function<DWORD()> read;
        DWORD expect;
    } cases[] = {
        {3, 0x123456, [&] { return x->crGrid; }, 0x123456},
        {4, 0x000011, [&] { return x->crSelectedText; }, 0x000011},
        {6, 0x000012, [&] { return x->crSelectedText; }, 0x000012},
        {5, 0x000021, [&] { return x->crSelectedBk; }, 0x000021},
        {7, 0x000022, [&] { return x->crSelectedBk; }, 0x000022},
        {8, 0, [&] { return (DWORD)Command(15) & 0x0002; }, 0},
        {8, 5, [&] { return (DWORD)Command(15) & 0x0002; }, 0x0002},
        {10, 0, [&] { return (DWORD)Command(15) & 0x0004; }, 0},
        {10, 1, [&] { return (DWORD)Command(15) & 0x0004; }, 0x0004},
        {11, 0x000033, [&] { return x->crHeaderGrid; }, 0x000033},
        {14, 0x00F0F0, [&] { return (DWORD)grid.GetBkColor(); }, 0x00F0F0},
        {14, 0x00F0F1, [&] { return (DWORD)grid.GetTextBkColor(); }, 0x00F0F1},
        {16, 0x12345, [&] { return (DWORD)Command(15) & 0xFFFF; }, 0x2345},
        {16, 0x0007, [&] { return (DWORD)Command(17); }, 0x123456},
        {21, 0x000044, [&] { return x->crSortedColumn; }, 0x000044},
        {1, 2, [&] { return (DWORD)grid.GetGridData().IsSortDescending(); }, 0},
        {99, 0, [&] { return (DWORD)Command(15) & 0xFFFF; }, 7},
    };
    // Every command in the table answers 1, even the unknown 99, which changes nothing. Command 16
    // takes the low 16 bits of its argument, so 0x12345 becomes 0x2345. Commands 4 and 6 set the
    // same colour, as do 5 and 7, and each gets a value of its own so that the later write is
    // seen.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Command(c.cmd, c.arg), 1) << c.cmd;
        EXPECT_EQ(c.read(), c.expect) << c.cmd << " " << c.arg;
    }
    // 15 gives all 32 bits of the flags: the internal ones too.
    EXPECT_EQ((DWORD)Command(15) >> 16, grid.GetFlags() >> 16);
    EXPECT_NE((DWORD)Command(15) & GRID_HASCOLOR, 0u);
}

// ---- the persisted layout ----

TEST_F(GridMenu, OrderRoundTripThroughTheStore)
{
    // Stored before Make, because the layout is read when the record is bound.
    WritePrivateConfigure("LISTORDER", "CQ_WTLB", "17:120,682:90,");
    Make(7, "CQ_WTLB");
    EXPECT_EQ(Identities(), "17,682,");
    // The stored widths are checked as lower bounds, and for the same reason the text expected
    // below takes the second width from the grid instead of assuming 90.
    EXPECT_GE(grid.GetColumnWidth(0), 120);
    EXPECT_GE(grid.GetColumnWidth(1), 90);
    grid.SetColumnWidth(0, 150);
    grid.WriteHeaderOrderWidths();
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "CQ_WTLB", ""),
                 ("17:150,682:" + std::to_string(grid.GetColumnWidth(1)) + ",").c_str());
    // An order naming an identity the set lacks gives the default layout.
    WritePrivateConfigure("LISTORDER", "CQ_WTLB", "17:120,5:90,");
    // Binding again reads the store again. Field 17 is valid, but the unknown 5 spoils the whole
    // text, so 17 does not come out in front.
    grid.SetRecord(&rec, "CQ_WTLB");
    EXPECT_EQ(Identities(), "682,17,38,");
    // Command 19 sizes every column to its minimum and saves the layout.
    Command(19);
    // Columns gives the current layout of the grid in the form of the stored text, so this
    // compares what is shown with what was saved.
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "CQ_WTLB", ""), Columns().c_str());
    // Without a profile nothing is written, whatever the commands.
    grid.SetRecord(&rec, "");
    for (WPARAM cmd : {19, 23, 24})
        Command(cmd);
    // Command 13 opens a modal font dialog, so its answer must be waiting beforehand. OK is chosen
    // because Cancel would write nothing in any case.
    uitest::PushAnswer(IDOK);
    Command(13);
    // The default "none" can come back only if there is no such entry, which also rules out an
    // entry written empty.
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "", "none"), "none");
    EXPECT_STREQ(ReadPrivateConfigure("LISTCTRL", "", "none"), "none");
    LOGFONT lf;
    EXPECT_FALSE(ReadGridFont("", &lf));
}

TEST_F(GridMenu, DisabledFieldsAreNeverShown)
{
    std::string ini = dir.file("ext.ini");
    // The profile name is the key, so the list of disabled fields applies to that profile alone.
    // The file has to be named to the grid class before the binding that reads it.
    WritePrivateProfileString("DisabledListFieldIdentity", "CQ_WTLB", "682,17", ini.c_str());
    CGridCtrl::SetExtendProfileName(ini.c_str());
    // The stored order asks for all three fields, yet only 38 may survive: the disabled list wins
    // over a saved layout without making it invalid.
    WritePrivateConfigure("LISTORDER", "CQ_WTLB", "17:120,682:90,38:50,");
    Make(7, "CQ_WTLB");
    EXPECT_EQ(Identities(), "38,");
    // Another profile shows them.
    grid.SetRecord(&rec, "OTHER");
    EXPECT_EQ(Identities(), "682,17,38,");
    // The file name belongs to the class, not to one grid, and would go on hiding fields in later
    // tests.
    CGridCtrl::SetExtendProfileName("");
}

TEST_F(GridMenu, AttributesReadWithTheirRanges)
{
    // The second case starts with both bits set and ends with 0x0002, so a stored 0 clears a bit
    // just as a stored 1 sets it. Row spaces 2 and 256 fall outside the range, 255 is its upper
    // end.
    struct Case
    {
        const char* stored;
        DWORD style;
        DWORD bits;   // grid lines and indicator after binding
        int rowSpace; // 0: the default stays
        DWORD crGrid;
    } cases[] = {
        {"indicator=1|gridline=1|rowspace=2|gridcolor=255|", 0x8000, 6, 0, 255},
        {"indicator=0|gridline=1|rowspace=255|", 0x8006, 2, 255, 0xEBEBEB},
        {"rowspace=256|gridcolor=-5|", 0x8000, 0, 0, 0xEBEBEB},
        // Neither read with the standard look nor with 0x0100.
        {"indicator=1|gridline=1|rowspace=20|", 0x8040, 0, 0, 0xEBEBEB},
        {"indicator=1|gridline=1|rowspace=20|", 0x8100, 0, 0, 0xEBEBEB},
    };
    for (const Case& c : cases)
    {
        if (grid.m_hWnd)
        {
            grid.SetRecord(nullptr, nullptr);
            grid.DestroyWindow();
        }
        // The text must be in the store before Make binds the record, since that is when it is
        // read.
        WritePrivateConfigure("LISTCTRL", "CQ_WTLB", c.stored);
        Make(c.style, "CQ_WTLB");
        int defaultSpace = grid.GetExtendData()->nRowSpace;
        EXPECT_EQ((DWORD)Command(15) & 6, c.bits) << c.stored;
        if (c.rowSpace)
            EXPECT_EQ(grid.GetExtendData()->nRowSpace, c.rowSpace) << c.stored;
        else
            EXPECT_EQ(defaultSpace, grid.GetExtendData()->nRowSpace) << c.stored;
        EXPECT_EQ(grid.GetExtendData()->crGrid, c.crGrid) << c.stored;
    }
}

TEST_F(GridMenu, FontOnlyAtItsSixtyBytes)
{
    // The face is the mark of whether the stored font was taken. Both cases store the same
    // structure and differ by one byte in size, so the size alone decides.
    LOGFONT lf{};
    lf.lfHeight = -16;
    lf.lfWeight = 400;
    lf.lfCharSet = 0;
    strcpy(lf.lfFaceName, "黑体");
    struct Case
    {
        UINT size;
        bool taken;
    } cases[] = {{60, true}, {59, false}};
    for (const Case& c : cases)
    {
        if (grid.m_hWnd)
        {
            grid.SetRecord(nullptr, nullptr);
            grid.DestroyWindow();
        }
        WritePrivateConfigureStruct("LISTFONT", "CQ_WTLB", &lf, c.size);
        Make(7, "CQ_WTLB");
        LOGFONT got{};
        // Asks the font handle the grid draws with, not the store, so this shows that the font was
        // really applied.
        ASSERT_TRUE(::GetObject(grid.GetExtendData()->hNormalFont, sizeof got, &got));
        EXPECT_EQ(strcmp(got.lfFaceName, "黑体") == 0, c.taken) << c.size;
        if (c.taken)
        {
            EXPECT_EQ(got.lfHeight, -16);
            // Character set 0 was stored; the grid's font has the replaced value.
            EXPECT_EQ(got.lfCharSet, DEFAULT_CHARSET);
        }
    }
}

// ---- the dialogs of the menu ----

TEST_F(GridMenu, FontDialogWritesFontAndAttributes)
{
    Make(7, "CQ_WTLB");
    // Cancel comes first, while the store is still empty, so that everything found after OK was
    // written by OK.
    uitest::PushAnswer(IDCANCEL);
    Command(13);
    EXPECT_STREQ(ReadPrivateConfigure("LISTCTRL", "CQ_WTLB", ""), "");
    LOGFONT back{};
    EXPECT_FALSE(ReadGridFont("CQ_WTLB", &back));

    uitest::PushAnswer(IDOK);
    Command(13);
    ASSERT_TRUE(ReadGridFont("CQ_WTLB", &back));
    // The stored font must be the one the grid now uses; the values themselves depend on what the
    // dialog started from.
    LOGFONT now{};
    ::GetObject(grid.GetExtendData()->hNormalFont, sizeof now, &now);
    EXPECT_STREQ(back.lfFaceName, now.lfFaceName);
    EXPECT_EQ(back.lfHeight, now.lfHeight);
    CString ctl = ReadPrivateConfigure("LISTCTRL", "CQ_WTLB", "");
    // OK saves the attributes too, because the text colour is kept in "LISTCTRL" and not in the
    // font.
    EXPECT_NE(strstr(ctl, "textcolor="), nullptr) << (const char*)ctl;
}

TEST_F(GridMenu, StyleDialogWithTheDefaultsSavesTheAttributes)
{
    Make(7, "CQ_WTLB");
    // Stays at -1 if the lambda never reaches the dialog, and the comparison with the row space
    // then fails.
    int shownSpace = -1;
    // The lambda has to be registered before Command(22), which does not return until the dialog
    // is closed.
    DuringNextModal(
        [&]
        {
            HWND d = ::FindWindow(nullptr, "列表风格设置");
            ASSERT_NE(d, nullptr);
            // FromHandlePermanent gives the C++ object already attached to the window and no
            // temporary wrapper, so the cast can reach the real dialog and its members.
            auto* dlg = dynamic_cast<CGridStyleDlg*>(CWnd::FromHandlePermanent(d));
            ASSERT_NE(dlg, nullptr);
            shownSpace = dlg->m_nRowSpace;
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    Command(22);
    EXPECT_EQ(shownSpace, grid.GetExtendData()->nRowSpace);
    std::string ctl = (const char*)ReadPrivateConfigure("LISTCTRL", "CQ_WTLB", "");
    // A result of 0 from rfind limited to position 0 means that the text begins with "indicator=".
    // The two colours below are the defaults 0xEBEBEB and 0xA0A0A0.
    EXPECT_EQ(ctl.rfind("indicator=", 0), 0u) << ctl;
    EXPECT_NE(ctl.find("gridcolor=15461355|"), std::string::npos) << ctl;
    EXPECT_NE(ctl.find("headergridcolor=10526880|"), std::string::npos) << ctl;
}

TEST_F(GridMenu, StyleDialogTakesRowSpaceAndColours)
{
    Make(7, "CQ_WTLB");
    int before = grid.GetItemHeight();
    // The row space is typed first, then the black preset is pressed, then OK. The 15 must
    // therefore survive the preset, which sets colours.
    DuringNextModal(
        [&]
        {
            HWND d = ::FindWindow(nullptr, "列表风格设置");
            ASSERT_NE(d, nullptr);
            ::SetWindowText(::GetDlgItem(d, IDC_STYLE_ROWSPACE), "15");
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_STYLE_BLACK, BN_CLICKED),
                          (LPARAM)::GetDlgItem(d, IDC_STYLE_BLACK));
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    Command(22);
    EXPECT_EQ(grid.GetExtendData()->nRowSpace, 15);
    EXPECT_GT(grid.GetItemHeight(), before);
    // The preset brings a whole set: black background, white text and dark red lines, since the
    // low byte of a COLORREF is red.
    EXPECT_EQ(grid.GetBkColor(), 0x000000u);
    EXPECT_EQ(grid.GetTextColor(), 0xFFFFFFu);
    EXPECT_EQ(grid.GetExtendData()->crGrid, 0x000080u);
    std::string ctl = (const char*)ReadPrivateConfigure("LISTCTRL", "CQ_WTLB", "");
    EXPECT_NE(ctl.find("rowspace=15|"), std::string::npos) << ctl;
    EXPECT_NE(ctl.find("bkcolor=0|"), std::string::npos) << ctl;
    // Read back by the next binding.
    grid.SetRecord(nullptr, nullptr);
    grid.DestroyWindow();
    Make(7, "CQ_WTLB");
    EXPECT_EQ(grid.GetExtendData()->nRowSpace, 15);
    EXPECT_EQ(grid.GetBkColor(), 0x000000u);
}

TEST_F(GridMenu, ColumnChooserReordersAndSaves)
{
    Make(7, "CQ_WTLB");
    std::string fields, order;
    DuringNextModal(
        [&]
        {
            HWND d = ::FindWindow(nullptr, "设置显示内容和顺序");
            ASSERT_NE(d, nullptr);
            auto* dlg = dynamic_cast<CFlexHeaderDlg*>(CWnd::FromHandlePermanent(d));
            ASSERT_NE(dlg, nullptr);
            // Copied while the dialog is open, because it is gone when the checks run.
            fields = (const char*)dlg->m_strFieldList;
            order = (const char*)dlg->m_strOrder;
            // Does the work of the user's clicks and drags: 38 comes first, 682 second, and 17 is
            // left unchecked.
            dlg->FillTree("38,682");
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    Command(12);
    // The dialog receives identity and name pairs in table order, and separately the identities
    // now shown.
    EXPECT_EQ(fields, "682:代码,17:名称,38:数量");
    EXPECT_EQ(order, "682,17,38");
    EXPECT_EQ(Identities(), "38,682,");
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "CQ_WTLB", ""), Columns().c_str());
}

TEST_F(GridMenu, ColumnChooserWithNothingCheckedLaysOutTheDefault)
{
    // Starting with one column makes the outcome plain: the dialog must end with all three, which
    // neither an ignored OK nor a kept layout would give.
    WritePrivateConfigure("LISTORDER", "CQ_WTLB", "38:60,");
    Make(7, "CQ_WTLB");
    ASSERT_EQ(Identities(), "38,");
    DuringNextModal(
        [&]
        {
            HWND d = ::FindWindow(nullptr, "设置显示内容和顺序");
            ASSERT_NE(d, nullptr);
            auto* dlg = dynamic_cast<CFlexHeaderDlg*>(CWnd::FromHandlePermanent(d));
            ASSERT_NE(dlg, nullptr);
            // The image of a tree item is its check state. Both the normal and the selected image
            // are set to 0, so a selected item counts as hidden too.
            for (HTREEITEM it = dlg->m_tree.GetRootItem(); it;
                 it = dlg->m_tree.GetNextSiblingItem(it))
            {
                TVITEM tv{};
                tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
                tv.hItem = it;
                dlg->m_tree.SetItem(&tv); // image 0: hidden
            }
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    Command(12);
    EXPECT_EQ(Identities(), "682,17,38,");
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "CQ_WTLB", ""), Columns().c_str());
}

TEST_F(GridMenu, ColumnChooserCancelChangesNothing)
{
    // An order and widths unlike the default, so that a reset to the default would be noticed as
    // well as a change.
    WritePrivateConfigure("LISTORDER", "CQ_WTLB", "38:60,17:70,");
    Make(7, "CQ_WTLB");
    DuringNextModal(
        [&]
        {
            HWND d = ::FindWindow(nullptr, "设置显示内容和顺序");
            ASSERT_NE(d, nullptr);
            ::SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    Command(12);
    EXPECT_EQ(Identities(), "38,17,");
    // The exact text, widths included, shows that Cancel did not even save the same layout with
    // other widths.
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "CQ_WTLB", ""), "38:60,17:70,");
}
} // namespace

// The header as the user handles it: a column dragged to the front and a
// divider dragged wider are saved at once; a fitted grid refuses the resize.
TEST_F(GridMenu, HeaderDraggedAndResizedByTheMouseSavesTheLayout)
{
    Make(7, "CQ_WTLB");
    CHeaderCtrl* header = grid.GetHeaderCtrl();
    RECT r0{}, r2{};
    header->GetItemRect(0, &r0);
    header->GetItemRect(2, &r2);
    // The third column is dropped three pixels inside the left edge of the first, which puts it in
    // front: 682, 17, 38 becomes 38, 682, 17.
    uitest::Drag(header->m_hWnd, (r2.left + r2.right) / 2, r2.bottom / 2, r0.left + 3, r0.bottom / 2);
    uitest::Pump();
    EXPECT_EQ(Identities(), "38,682,17,");
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "CQ_WTLB", ""), Columns().c_str());
    // Measured again because another field now stands in the first place with a width of its own.
    header->GetItemRect(0, &r0);
    int wide = grid.GetColumnWidth(0) + 40;
    // The divider is caught one pixel inside the right edge and released 39 beyond it, a way of 40
    // pixels, which is the amount added to the width above.
    uitest::Drag(header->m_hWnd, r0.right - 1, r0.bottom / 2, r0.right + 39, r0.bottom / 2);
    uitest::Pump();
    EXPECT_NEAR(grid.GetColumnWidth(0), wide, 1); // the divider is grabbed one pixel in
    EXPECT_STREQ(ReadPrivateConfigure("LISTORDER", "CQ_WTLB", ""), Columns().c_str());

    // The style is set and the grid laid out again before the widths are noted; noted earlier,
    // they would be changed by the fitting itself and not by the drag.
    grid.SetExStyle(GRIDS_FIT, GRIDS_FIT);
    grid.Refresh();
    std::string fitted = Columns();
    header->GetItemRect(0, &r0);
    uitest::Drag(header->m_hWnd, r0.right - 1, r0.bottom / 2, r0.right + 30, r0.bottom / 2);
    uitest::Pump();
    EXPECT_EQ(Columns(), fitted) << "fitted columns cannot be resized";
}

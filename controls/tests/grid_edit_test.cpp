// In-place editing of a grid's cells: BeginEdit only with LVS_EDITLABELS and
// for a cell that exists, the parent's answers to LVN_BEGINLABELEDIT and
// LVN_ENDLABELEDIT, the taken text written into the record set, Escape
// leaving the record unchanged, and a click on a cell opening the editor.
#include "controls/GridInplaceEdit.h"
#include "controls/tests/GridHost.h"

namespace
{
using GridEdit = GridHostTest;

// The editor: the grid's child edit (the indicator shares its id).
HWND Editor(CGridCtrl& grid)
{
    for (HWND c = ::GetWindow(grid.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        char cls[32] = "";
        ::GetClassName(c, cls, sizeof cls);
        if (!strcmp(cls, "Edit") && ::GetDlgCtrlID(c) == 0xFFFF)
            return c;
    }
    return nullptr;
}

std::string Cell(CFixRecord& rec, UINT id, int recno)
{
    char buf[128];
    return rec.GetMemRecord()->GetText(rec.FindIndex(id), buf, recno);
}

TEST_F(GridEdit, BeginsOnlyWhereItMay)
{
    Make(7, "CQ_WTLB");
    EXPECT_EQ(grid.BeginEdit(0, 1), 0); // no LVS_EDITLABELS
    EXPECT_TRUE(host.edits.empty());
    grid.ModifyStyle(0, LVS_EDITLABELS);
    struct Case
    {
        int row, column;
        LRESULT beginAnswer;
        int result;
        size_t notices;
    } cases[] = {
        {2, 0, 0, 0, 0},                   // no such row
        {0, 3, 0, 0, 0},                   // no such column
        {-1, 0, 0, 0, 0}, {0, 1, 1, 0, 1}, // the parent refuses
        {1, 2, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        host.edits.clear();
        host.beginAnswer = c.beginAnswer;
        EXPECT_EQ(grid.BeginEdit(c.row, c.column), c.result) << c.row << "," << c.column;
        ASSERT_EQ(host.edits.size(), c.notices);
        if (c.notices)
        {
            EXPECT_EQ(host.edits[0].hdr.code, (UINT)LVN_BEGINLABELEDIT);
            EXPECT_EQ(host.edits[0].hdr.hwndFrom, grid.m_hWnd);
            EXPECT_EQ(host.edits[0].item.iItem, c.row);
            EXPECT_EQ(host.edits[0].item.iSubItem, c.column);
        }
        HWND e = Editor(grid);
        EXPECT_EQ(e != nullptr, c.result == 1);
        if (e)
        {
            EXPECT_EQ(WindowText(e), "-1234567");
            EXPECT_NE(::GetWindowLong(e, GWL_STYLE) & ES_RIGHT,
                      0); // a number column is right-aligned
            uitest::TypeKey(e, Qt::Key_Escape);
            uitest::Pump();
        }
    }
}

TEST_F(GridEdit, TakenTextGoesIntoTheRecordSet)
{
    Make(7, "CQ_WTLB", LVS_EDITLABELS);
    struct Case
    {
        int key;
        LRESULT endAnswer;
        const char* after;
        UINT mask;
    } cases[] = {
        {Qt::Key_Return, 1, "乙X", LVIF_TEXT},
        {Qt::Key_Escape, 1, "乙股份", 0},         // cancelled: no text offered
        {Qt::Key_Return, 0, "乙股份", LVIF_TEXT}, // the parent keeps the old text
    };
    for (const Case& c : cases)
    {
        rec.GetMemRecord()->Set(rec.FindIndex((UINT)17), "乙股份", 1);
        host.edits.clear();
        host.editTexts.clear();
        host.endAnswer = c.endAnswer;
        ASSERT_EQ(grid.BeginEdit(1, 1), 1);
        HWND e = Editor(grid);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WindowText(e), "乙股份");
        ::SetWindowText(e, "乙X");
        ::SendMessage(e, EM_SETMODIFY, TRUE, 0);
        uitest::TypeKey(e, c.key);
        uitest::Pump();
        ASSERT_EQ(host.edits.size(), 2u);
        EXPECT_EQ(host.edits[1].hdr.code, (UINT)LVN_ENDLABELEDIT);
        EXPECT_EQ(host.edits[1].item.mask, c.mask);
        EXPECT_EQ(host.editTexts[1], c.mask ? "乙X" : "");
        EXPECT_EQ(Cell(rec, 17, 1), c.after) << c.key << " " << c.endAnswer;
        EXPECT_FALSE(::IsWindow(e));
    }
}

TEST_F(GridEdit, ClickOnACellOpensTheEditor)
{
    for (DWORD style : {0u, (DWORD)LVS_EDITLABELS})
    {
        if (grid.m_hWnd)
        {
            grid.SetRecord(nullptr, nullptr);
            grid.DestroyWindow();
        }
        Make(7, "CQ_WTLB", style);
        RECT r;
        grid.GetSubItemRect(0, 1, LVIR_LABEL, r);
        uitest::Click(grid.m_hWnd, r.left + 4, (r.top + r.bottom) / 2);
        uitest::Pump();
        HWND e = Editor(grid);
        EXPECT_EQ(e != nullptr, style != 0) << style;
        if (e)
        {
            EXPECT_EQ(WindowText(e), "甲");
            uitest::TypeKey(e, Qt::Key_Escape);
            uitest::Pump();
        }
    }
}
TEST_F(GridEdit, RowsMovedMeanwhileCancelTheEdit)
{
    Make(7, "CQ_WTLB", LVS_EDITLABELS);
    ASSERT_EQ(grid.BeginEdit(0, 1), 1); // row 0: 甲
    HWND e = Editor(grid);
    ASSERT_NE(e, nullptr);
    // The page refreshes while the editor is open: a sort puts 乙股份 first.
    grid.SortColumn(2, 1);
    grid.Refresh();
    ASSERT_EQ(Cell(rec, 17, grid.GetMapRecno(0)), "乙股份");
    ::SetWindowText(e, "丙");
    ::SendMessage(e, EM_SETMODIFY, TRUE, 0);
    uitest::TypeKey(e, Qt::Key_Return);
    uitest::Pump();
    ASSERT_EQ(host.edits.size(), 2u);
    EXPECT_EQ(host.edits[1].item.mask, 0u); // ended as cancelled
    EXPECT_EQ(Cell(rec, 17, 0) + "," + Cell(rec, 17, 1), "乙股份,甲");
}
} // namespace

// The grid's and the record list's context menus opened by a real right
// click (and the menu key), through the layer's input: the press goes to the
// list view, which asks for WM_CONTEXTMENU when its parent leaves NM_RCLICK
// alone.
#include "controls/tests/FlexListTest.h"
#include "controls/tests/GridHost.h"

namespace
{
// The items of the last pop-up menu shown, "(none)" when none was.
std::string LastMenu()
{
    for (const auto& m : uitest::Shown())
        if (m.kind == "TrackPopupMenu")
            return m.text;
    return "(none)";
}

using GridRightClick = GridHostTest;

TEST_F(GridRightClick, ARightClickOrTheMenuKeyOpensTheGridsMenu)
{
    Make(0x0107, "CQ_WTLB");
    for (int how = 0; how < 2; ++how)
    {
        uitest::ClearShown();
        uitest::PushAnswer(0); // dismissed
        if (how == 0)
            uitest::Click(grid.m_hWnd, 30, 30, Qt::RightButton);
        else
        {
            grid.SetFocus();
            uitest::TypeKey(grid.m_hWnd, Qt::Key_Menu);
        }
        uitest::Pump();
        EXPECT_EQ(LastMenu(), "设置显示栏目和顺序\n-\n保存到DBF文件") << how;
        int menus = 0;
        for (const auto& m : uitest::Shown())
            menus += m.kind == "TrackPopupMenu";
        EXPECT_EQ(menus, 1) << "one click, one menu";
    }
}

TEST(RecordListRightClick, ARightClickOnARowOpensTheListsMenu)
{
    FormTestApp();
    uitest::ClearAnswers();
    uitest::ClearShown();
    CFixRecord rec;
    FillOrders(rec);
    ListFixture f;
    f.list.SetRecord(&rec, nullptr, 0, 0);
    uitest::Pump();
    CRect cell;
    f.list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    uitest::PushAnswer(0);
    uitest::Click(f.list.m_hWnd, cell.left + 5, (cell.top + cell.bottom) / 2, Qt::RightButton);
    uitest::Pump();
    EXPECT_NE(LastMenu(), "(none)") << "no menu opened on a right click";
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 0) << "the row under the click is selected";
}
} // namespace

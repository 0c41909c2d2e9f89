// The grid's context menu opened by a real right click and by the menu key,
// through the layer's input: the press goes to the list view, which asks for
// WM_CONTEXTMENU when its parent leaves NM_RCLICK alone.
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

} // namespace

// The record list's context menu opened by a real right click on a row,
// through the layer's input.
#include "controls/tests/FlexListTest.h"
#include "controls/tests/FormTest.h"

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

namespace
{
// The same menu asked for from the keyboard: Shift+F10 and the menu key on
// the focused list.
TEST(RecordListRightClick, ShiftF10AndTheMenuKeyOpenTheListsMenu)
{
    FormTestApp();
    CFixRecord rec;
    FillOrders(rec);
    ListFixture f;
    f.list.SetRecord(&rec, nullptr, 0, 0);
    f.list.SetFocus();
    uitest::Pump();
    struct Case
    {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
    } const cases[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
                       {"the menu key", Qt::Key_Menu, Qt::NoModifier}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uitest::ClearAnswers();
        uitest::ClearShown();
        uitest::PushAnswer(0);
        uitest::TypeKey(f.list.m_hWnd, c.key, c.mods);
        uitest::Pump();
        EXPECT_NE(LastMenu().find("保存到DBF文件"), std::string::npos) << LastMenu();
    }
    uitest::ClearAnswers();
}
} // namespace

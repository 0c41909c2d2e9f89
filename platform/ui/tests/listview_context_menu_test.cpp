// A right click in a list view: NM_RCLICK to the parent, then, when the
// parent leaves it to the default processing (answers 0), WM_CONTEXTMENU
// to the list at the screen point clicked; a parent that answers non-zero
// keeps the menu from being asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
class App : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "listview_context_menu_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};
::testing::Environment* const g_app = ::testing::AddGlobalTestEnvironment(new App);

LRESULT g_rclickAnswer = 0;
std::vector<UINT> g_codes;
std::vector<LPARAM> g_menus; // lParam of each WM_CONTEXTMENU the list got
WNDPROC g_listProc = nullptr;

LRESULT CALLBACK Parent(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NOTIFY)
    {
        UINT code = ((NMHDR*)lp)->code;
        g_codes.push_back(code);
        return code == NM_RCLICK ? g_rclickAnswer : 0;
    }
    if (m == WM_CONTEXTMENU)
        return 0;
    return DefWindowProc(h, m, wp, lp);
}

LRESULT CALLBACK List(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CONTEXTMENU)
    {
        g_menus.push_back(lp);
        return 0;
    }
    return CallWindowProc(g_listProc, h, m, wp, lp);
}

TEST(ListViewContextMenu, RightClickAsksForTheMenuUnlessTheParentHandledIt)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = &Parent;
    wc.lpszClassName = "MenuListParent";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, "MenuListParent", "p", WS_POPUP | WS_VISIBLE, 30, 40, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 280, 180, parent,
                               (HMENU)50, nullptr, nullptr);
    g_listProc = (WNDPROC)SetWindowLongPtr(list, GWLP_WNDPROC, (LONG_PTR)&List);

    struct Case
    {
        LRESULT answer;
        size_t menus;
        int x, y; // apart, so that the second click is no double click
    };
    for (Case c : {Case{0, 1, 60, 70}, Case{1, 0, 200, 150}})
    {
        SCOPED_TRACE(c.answer);
        g_rclickAnswer = c.answer;
        g_codes.clear();
        g_menus.clear();
        uitest::Click(list, c.x, c.y, Qt::RightButton);
        uitest::Pump();
        EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), (UINT)NM_RCLICK), g_codes.end());
        ASSERT_EQ(g_menus.size(), c.menus);
        if (c.menus)
        {
            POINT screen{c.x, c.y};
            ClientToScreen(list, &screen);
            EXPECT_EQ((SHORT)LOWORD(g_menus[0]), screen.x);
            EXPECT_EQ((SHORT)HIWORD(g_menus[0]), screen.y);
        }
    }
    // A left click asks for no menu.
    g_rclickAnswer = 0;
    g_menus.clear();
    uitest::Click(list, 120, 40);
    uitest::Pump();
    EXPECT_TRUE(g_menus.empty());
    DestroyWindow(parent);
}
} // namespace

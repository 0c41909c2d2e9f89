// A window's owner as the framework keeps it: SetOwner names it for a child
// window too (the parent stays), GetOwner falls back to the parent, and a
// control bar's clicked buttons and its children's notifications reach the
// owner in place of the parent; through real clicks.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// Which window heard which command.
std::vector<std::pair<HWND, WORD>> g_commands;

LRESULT CALLBACK LogProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
    {
        g_commands.emplace_back(h, LOWORD(wp));
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeLogWindow(const char* title)
{
    static bool registered = false;
    if (!registered)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &LogProc;
        wc.lpszClassName = "OwnerTestLog";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, "OwnerTestLog", title, WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                          nullptr, nullptr, nullptr);
}

bool Heard(HWND h, WORD id)
{
    for (const auto& c : g_commands)
        if (c.first == h && c.second == id)
            return true;
    return false;
}

struct Owners : ::testing::Test
{
    HWND parent = MakeLogWindow("parent"), owner = MakeLogWindow("owner");
    CWnd parentWnd, ownerWnd;
    void SetUp() override
    {
        g_commands.clear();
        ASSERT_TRUE(parentWnd.Attach(parent));
        ASSERT_TRUE(ownerWnd.Attach(owner));
    }
    void TearDown() override
    {
        parentWnd.Detach();
        ownerWnd.Detach();
        DestroyWindow(parent);
        if (IsWindow(owner))
            DestroyWindow(owner);
    }
};
} // namespace

TEST_F(Owners, AChildWindowsOwnerIsTheNamedOneElseItsParent)
{
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parentWnd, 5));
    EXPECT_EQ(child.GetOwner(), &parentWnd); // none named: the parent
    child.SetOwner(&ownerWnd);
    EXPECT_EQ(child.GetOwner(), &ownerWnd);
    EXPECT_EQ(child.GetParent(), &parentWnd) << "naming an owner moved the window";
    EXPECT_EQ(::GetParent(child.m_hWnd), parent);
    child.SetOwner(nullptr);
    EXPECT_EQ(child.GetOwner(), &parentWnd);
    // An owner that is gone is no owner: the parent again.
    child.SetOwner(&ownerWnd);
    ownerWnd.Detach();
    DestroyWindow(owner);
    EXPECT_EQ(child.GetOwner(), &parentWnd);
    child.DestroyWindow();
}

TEST_F(Owners, AToolBarsButtonsAndItsChildrenCommandTheOwner)
{
    CToolBar bar;
    ASSERT_TRUE(bar.Create(&parentWnd));
    const UINT ids[] = {301, 302};
    ASSERT_TRUE(bar.SetButtons(ids, 2));
    bar.MoveWindow(0, 0, 200, 30);
    // A child control over the bar, as a bar with an edit or a combo has.
    CButton inBar;
    ASSERT_TRUE(inBar.Create("go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(120, 2, 170, 24), &bar, 303));
    auto click = [&](HWND h, int x, int y) {
        uitest::Click(h, x, y);
        uitest::Pump();
    };
    CRect r;
    bar.GetItemRect(0, &r);

    // Without an owner named, the parent hears them.
    click(bar.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    click(inBar.m_hWnd, 10, 8);
    EXPECT_TRUE(Heard(parent, 301));
    EXPECT_TRUE(Heard(parent, 303));

    g_commands.clear();
    bar.SetOwner(&ownerWnd);
    EXPECT_EQ(bar.GetOwner(), &ownerWnd);
    bar.GetItemRect(1, &r);
    click(bar.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    click(inBar.m_hWnd, 10, 8);
    EXPECT_TRUE(Heard(owner, 302));
    EXPECT_TRUE(Heard(owner, 303));
    EXPECT_FALSE(Heard(parent, 302));
    EXPECT_FALSE(Heard(parent, 303));

    // Back to the parent.
    g_commands.clear();
    bar.SetOwner(nullptr);
    click(bar.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    EXPECT_TRUE(Heard(parent, 302));
    EXPECT_FALSE(Heard(owner, 302));
    inBar.DestroyWindow();
    bar.DestroyWindow();
}

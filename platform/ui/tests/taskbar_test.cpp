// The task bar as FindWindow("Shell_TrayWnd") gives it.
#include <gtest/gtest.h>

#include "platform/ui/Afx.h"
#include "platform/ui/TaskBar.h"
#include "platform/ui/UiTest.h"

TEST(TaskBar, FoundByClassAndCoversTheStripBelowTheWorkArea)
{
    HWND bar = FindWindow("Shell_TrayWnd", nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindow(bar));
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_EQ(FindWindow("shell_traywnd", ""), bar); // the same window every time
    EXPECT_EQ(::CWnd::FindWindow("Shell_TrayWnd", nullptr)->GetSafeHwnd(), bar);
    EXPECT_EQ(FindWindow("Shell_TrayWnd", "Start"), nullptr);

    RECT r, work;
    ASSERT_TRUE(GetWindowRect(bar, &r));
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, cx);
    EXPECT_EQ(r.bottom, cy);
    EXPECT_EQ(r.top, work.bottom < cy ? work.bottom : cy);
    // What the notice dialog computes stays inside the screen.
    EXPECT_GE(cy - (r.bottom - r.top) - 5, 0);
}

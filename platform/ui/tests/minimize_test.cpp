// A minimised top-level window is off the screen: its native window is not
// shown while the window stays "visible" and iconic as the system has it,
// and showing it again (restore, maximise) brings it back; a child is left
// alone.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
HWND MakeTop(const char* title)
{
    return CreateWindowEx(0, "#32770", title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                          nullptr, nullptr, nullptr);
}

TEST(Minimize, AMinimisedTopLevelWindowIsOffTheScreenUntilShownAgain)
{
    struct Case
    {
        const char* how;
        int back; // the command that brings it back
        bool zoomed;
    };
    const Case cases[] = {
        {"restore", SW_RESTORE, false},
        {"show normal", SW_SHOWNORMAL, false},
        {"maximise", SW_MAXIMIZE, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        HWND top = MakeTop("main");
        HWND child = CreateWindowEx(0, "Static", "x", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr, nullptr,
                                    nullptr);
        uitest::Pump();
        ASSERT_TRUE(uitest::WidgetOf(top)->isVisible());
        RECT before;
        GetWindowRect(top, &before);

        ShowWindow(top, SW_MINIMIZE);
        uitest::Pump();
        EXPECT_TRUE(IsIconic(top));
        EXPECT_TRUE(IsWindowVisible(top)) << "a minimised window counts as visible";
        EXPECT_FALSE(uitest::WidgetOf(top)->isVisible()) << "but nothing of it is on the screen";
        // A show of the minimised window leaves it minimised and off the screen.
        SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_FALSE(uitest::WidgetOf(top)->isVisible());

        ShowWindow(top, c.back);
        uitest::Pump();
        EXPECT_FALSE(IsIconic(top));
        EXPECT_EQ(IsZoomed(top) != FALSE, c.zoomed);
        EXPECT_TRUE(uitest::WidgetOf(top)->isVisible());
        EXPECT_TRUE(IsWindowVisible(child));
        if (!c.zoomed)
        {
            RECT after;
            GetWindowRect(top, &after);
            EXPECT_EQ(after.right - after.left, before.right - before.left);
            EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        }
        DestroyWindow(top);
    }
}

// Minimising a hidden window shows it minimised: visible as the system has
// it, still off the screen until restored.
TEST(Minimize, AHiddenWindowMinimisedIsShownOnlyWhenRestored)
{
    HWND top = CreateWindowEx(0, "#32770", "hidden", WS_POPUP | WS_CAPTION, 10, 10, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
    ShowWindow(top, SW_MINIMIZE);
    uitest::Pump();
    EXPECT_TRUE(IsIconic(top));
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_FALSE(uitest::WidgetOf(top)->isVisible());
    ShowWindow(top, SW_RESTORE);
    uitest::Pump();
    EXPECT_FALSE(IsIconic(top));
    EXPECT_TRUE(uitest::WidgetOf(top)->isVisible());
    DestroyWindow(top);
}
} // namespace

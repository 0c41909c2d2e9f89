// A minimised top-level window is off the screen: its native window is not
// shown while the window stays "visible" and iconic as the system has it,
// and showing it again (restore, maximise) brings it back; a child is left
// alone. With a window manager the native window is iconified instead, and
// what the window manager does to it (iconify, give back, maximise) the
// window follows through its system commands.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <vector>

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

// A window minimised while maximised comes back maximised on SW_RESTORE and
// shown; a second restore takes it to where it was before the maximise.
TEST(Minimize, AWindowMinimisedWhileMaximisedIsRestoredMaximised)
{
    HWND top = MakeTop("main");
    uitest::Pump();
    RECT normal, work;
    GetWindowRect(top, &normal);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    ShowWindow(top, SW_MAXIMIZE);
    ShowWindow(top, SW_MINIMIZE);
    uitest::Pump();
    ASSERT_FALSE(uitest::WidgetOf(top)->isVisible());

    ShowWindow(top, SW_RESTORE);
    uitest::Pump();
    EXPECT_FALSE(IsIconic(top));
    EXPECT_TRUE(IsZoomed(top));
    EXPECT_TRUE(uitest::WidgetOf(top)->isVisible());
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_TRUE(EqualRect(&r, &work)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;

    ShowWindow(top, SW_RESTORE);
    uitest::Pump();
    EXPECT_FALSE(IsZoomed(top));
    GetWindowRect(top, &r);
    EXPECT_TRUE(EqualRect(&r, &normal));
    DestroyWindow(top);
}

// ---- under a window manager ----
struct Seen
{
    UINT msg;
    WPARAM wp;
};
std::vector<Seen>* g_seen = nullptr;

LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (g_seen && (m == WM_SYSCOMMAND || m == WM_SIZE))
        g_seen->push_back(Seen{m, m == WM_SYSCOMMAND ? (wp & 0xFFF0) : wp});
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeFrame()
{
    static WORD cls = [] {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "MinimizeTestFrame";
        return RegisterClassEx(&wc);
    }();
    (void)cls;
    return CreateWindowEx(0, "MinimizeTestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 300,
                          nullptr, nullptr, nullptr, nullptr);
}

// A client point (negative: in the caption) where the window's hit test
// answers `code`.
POINT ClientPointOf(HWND h, LRESULT code)
{
    RECT frame;
    GetWindowRect(h, &frame);
    for (int y = frame.top; y < frame.top + 40; ++y)
        for (int x = frame.left; x < frame.right; ++x)
            if (SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == code)
            {
                POINT p{x + 2, y + 2};
                ScreenToClient(h, &p);
                return p;
            }
    ADD_FAILURE() << "no point answers " << code;
    return POINT{0, 0};
}

class UnderWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::SetDesktopWindowManager(1);
        g_seen = &seen;
    }
    void TearDown() override
    {
        g_seen = nullptr;
        uitest::SetDesktopWindowManager(-1);
    }
    bool Saw(UINT msg, WPARAM wp) const
    {
        for (const Seen& s : seen)
            if (s.msg == msg && s.wp == wp)
                return true;
        return false;
    }
    std::vector<Seen> seen;
};

// Minimised by its caption's button, the window is iconified by the window
// manager: its native window stays shown (its task bar entry) in the
// minimised state; restored, it leaves that state where it was.
TEST_F(UnderWindowManager, TheMinimizeButtonIconifiesTheWindowThroughIt)
{
    HWND top = MakeFrame();
    uitest::Pump();
    RECT before;
    GetWindowRect(top, &before);
    QWidget* widget = uitest::WidgetOf(top);
    POINT atMin = ClientPointOf(top, HTMINBUTTON);
    uitest::Click(top, atMin.x, atMin.y);
    uitest::Pump();
    EXPECT_TRUE(IsIconic(top));
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_TRUE(widget->isVisible()) << "the window manager keeps it";
    EXPECT_TRUE(widget->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(Saw(WM_SIZE, SIZE_MINIMIZED));

    ShowWindow(top, SW_RESTORE);
    uitest::Pump();
    EXPECT_FALSE(IsIconic(top));
    EXPECT_FALSE(widget->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(widget->isVisible());
    RECT after;
    GetWindowRect(top, &after);
    EXPECT_TRUE(EqualRect(&after, &before));
    DestroyWindow(top);
}

// What the window manager does to the window's state (here through the Qt
// window, as the window system reports it) comes to the window as its
// system command, and the window follows: IsIconic, IsZoomed, WM_SIZE and
// its placement as after the same command of its own.
TEST_F(UnderWindowManager, TheWindowFollowsTheStateTheWindowManagerGivesIt)
{
    struct Case
    {
        const char* how;
        int before;                // the window's own commands first
        Qt::WindowState given;     // then the window manager's state
        WPARAM command;            // the system command that follows
        WPARAM size;               // and its WM_SIZE
        bool iconic, zoomed;
    };
    const Case cases[] = {
        {"given back from the task bar", SW_MINIMIZE, Qt::WindowNoState, SC_RESTORE, SIZE_RESTORED, false, false},
        {"given back maximised as it was", SW_MAXIMIZE, Qt::WindowNoState, SC_RESTORE, SIZE_MAXIMIZED, false,
         true},
        {"maximised from the task bar", SW_MINIMIZE, Qt::WindowMaximized, SC_MAXIMIZE, SIZE_MAXIMIZED, false,
         true},
        {"iconified by the window manager", SW_SHOWNORMAL, Qt::WindowMinimized, SC_MINIMIZE, SIZE_MINIMIZED, true,
         false},
        {"maximised by the window manager", SW_SHOWNORMAL, Qt::WindowMaximized, SC_MAXIMIZE, SIZE_MAXIMIZED,
         false, true},
    };
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        HWND top = MakeFrame();
        uitest::Pump();
        RECT normal;
        GetWindowRect(top, &normal);
        ShowWindow(top, c.before);
        if (c.before == SW_MAXIMIZE)
            ShowWindow(top, SW_MINIMIZE);
        uitest::Pump();
        seen.clear();

        QWindow* native = uitest::WidgetOf(top)->windowHandle();
        ASSERT_NE(native, nullptr);
        native->setWindowState(c.given);
        uitest::Pump();
        EXPECT_TRUE(Saw(WM_SYSCOMMAND, c.command));
        EXPECT_TRUE(Saw(WM_SIZE, c.size));
        EXPECT_EQ(IsIconic(top) != FALSE, c.iconic);
        EXPECT_EQ(IsZoomed(top) != FALSE, c.zoomed);
        EXPECT_TRUE(uitest::WidgetOf(top)->isVisible());
        RECT r;
        GetWindowRect(top, &r);
        EXPECT_TRUE(EqualRect(&r, c.zoomed ? &work : &normal))
            << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        // Once followed, nothing more comes of it.
        seen.clear();
        uitest::Pump();
        EXPECT_TRUE(seen.empty());
        // And back: the window's own restore leaves the window manager's
        // state too.
        ShowWindow(top, SW_RESTORE);
        if (IsZoomed(top))
            ShowWindow(top, SW_RESTORE);
        uitest::Pump();
        EXPECT_FALSE(IsIconic(top) || IsZoomed(top));
        EXPECT_EQ(uitest::WidgetOf(top)->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized),
                  Qt::WindowStates{});
        GetWindowRect(top, &r);
        EXPECT_TRUE(EqualRect(&r, &normal));
        DestroyWindow(top);
    }
}

// A tool window has no task bar entry to come back by: minimised, it is
// taken off the screen even under a window manager.
TEST_F(UnderWindowManager, AToolWindowIsStillTakenOffTheScreen)
{
    HWND tool = CreateWindowEx(WS_EX_TOOLWINDOW, "#32770", "tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 200,
                               100, nullptr, nullptr, nullptr, nullptr);
    uitest::Pump();
    ShowWindow(tool, SW_MINIMIZE);
    uitest::Pump();
    EXPECT_TRUE(IsIconic(tool));
    EXPECT_FALSE(uitest::WidgetOf(tool)->isVisible());
    ShowWindow(tool, SW_RESTORE);
    uitest::Pump();
    EXPECT_TRUE(uitest::WidgetOf(tool)->isVisible());
    DestroyWindow(tool);
}
} // namespace

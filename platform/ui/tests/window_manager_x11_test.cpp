// On a real X display the layer asks the X server whether a window manager
// runs: an EWMH window manager names a window of its own on the root window
// (_NET_SUPPORTING_WM_CHECK) and that window names itself. With one, a
// minimised window is iconified through it (its native window stays mapped
// for the task bar, in the minimised state); without one, or with a name
// left behind by a window manager that has gone, the window is taken off the
// screen. The window manager here is a stand-in: another X client that sets
// those properties.
#include "platform/ui/tests/XvfbApp.h" // first: the X server and the application on it

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// Another client of the display, as a window manager is.
class StandInWindowManager
{
public:
    enum Kind
    {
        kNone,      // nothing on the root window
        kRunning,   // the root names a window that names itself
        kGone,      // the root names a window that no longer exists
        kMismatched // the root names a window that names nothing
    };
    explicit StandInWindowManager(Kind kind)
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof kName - 1, kName), nullptr);
        m_check = a->atom;
        std::free(a);
        if (kind != kNone)
        {
            m_window = xcb_generate_id(m_c);
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            if (kind == kRunning)
                Name(m_window, m_window);
            Name(m_root, m_window);
            if (kind == kGone)
            {
                xcb_destroy_window(m_c, m_window);
                m_window = 0;
            }
        }
        else
            xcb_delete_property(m_c, m_root, m_check);
        Sync();
    }
    ~StandInWindowManager()
    {
        if (!m_c)
            return;
        if (!xcb_connection_has_error(m_c))
        {
            xcb_delete_property(m_c, m_root, m_check);
            if (m_window)
                xcb_destroy_window(m_c, m_window);
            Sync();
        }
        xcb_disconnect(m_c);
    }
    bool Connected() const { return m_c && !xcb_connection_has_error(m_c); }

private:
    void Name(xcb_window_t on, xcb_window_t named)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, on, m_check, XCB_ATOM_WINDOW, 32, 1, &named);
    }
    // Everything sent is done by the server before the program asks.
    void Sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0, m_window = 0;
    xcb_atom_t m_check = 0;
};

TEST(WindowManagerX11, AMinimisedWindowGoesToTheWindowManagerOnlyWhenOneRuns)
{
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    struct Case
    {
        const char* how;
        StandInWindowManager::Kind kind;
        bool iconified;
    };
    const Case cases[] = {
        {"no window manager", StandInWindowManager::kNone, false},
        {"a window manager running", StandInWindowManager::kRunning, true},
        {"its window gone", StandInWindowManager::kGone, false},
        {"its window naming nothing", StandInWindowManager::kMismatched, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        StandInWindowManager wm(c.kind);
        ASSERT_TRUE(wm.Connected());
        HWND top = CreateWindowEx(0, "#32770", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        uitest::Pump();
        QWidget* widget = uitest::WidgetOf(top);
        ASSERT_TRUE(widget->isVisible());

        ShowWindow(top, SW_MINIMIZE);
        uitest::Pump();
        EXPECT_TRUE(IsIconic(top));
        EXPECT_EQ(widget->isVisible(), c.iconified);
        EXPECT_EQ((widget->windowState() & Qt::WindowMinimized) != 0, c.iconified);

        ShowWindow(top, SW_RESTORE);
        uitest::Pump();
        EXPECT_FALSE(IsIconic(top));
        EXPECT_TRUE(widget->isVisible());
        EXPECT_FALSE(widget->windowState() & Qt::WindowMinimized);
        DestroyWindow(top);
        uitest::Pump();
    }
}
} // namespace

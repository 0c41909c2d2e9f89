// Whether a window manager runs on the display the program shows on. The
// layer's top-level windows draw their own caption; minimised, they go to a
// window manager when there is one (it iconifies them and keeps their task
// bar entry) and are otherwise taken off the screen.
#include <QGuiApplication>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include "platform/ui/UiInternal.h"
#include "platform/ui/UiTest.h"

namespace
{
// -1: as the display has it; 0 or 1: set by the test interface.
std::atomic<int> g_forced{-1};

// The window a root window's _NET_SUPPORTING_WM_CHECK names, 0 when none.
xcb_window_t SupportingWindow(xcb_connection_t* c, xcb_window_t of, xcb_atom_t check)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, of, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t w = 0;
    if (r && r->type == XCB_ATOM_WINDOW && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        std::memcpy(&w, xcb_get_property_value(r), sizeof w);
    std::free(r);
    return w;
}

// An EWMH window manager names a window of its own on the root window, and
// that window names itself: a name left behind by a window manager that has
// gone does not count (its window is gone too, or names nothing).
bool X11HasWindowManager()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kCheck - 1, kCheck), nullptr);
    xcb_atom_t check = a ? a->atom : (xcb_atom_t)XCB_ATOM_NONE;
    std::free(a);
    if (check == XCB_ATOM_NONE)
        return false;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
    {
        xcb_window_t wm = SupportingWindow(c, it.data->root, check);
        if (wm && SupportingWindow(c, wm, check) == wm)
            return true;
    }
    return false;
}
} // namespace

namespace ui
{
bool DesktopHasWindowManager()
{
    int forced = g_forced.load();
    if (forced >= 0)
        return forced != 0;
    return QGuiApplication::platformName() == "xcb" && X11HasWindowManager();
}
} // namespace ui

namespace uitest
{
void SetDesktopWindowManager(int present) { g_forced.store(present < 0 ? -1 : present != 0); }
} // namespace uitest

// The automation channel: a local socket through which another process of
// the same user drives the program's windows as a person would, for the
// whole-program tests. It is open only when the program asks for it, with
// the environment variable BRINDLE_AUTOMATION naming the socket's path in a
// private folder (owned by the user, no access for group or others); the
// socket is made 0600 and a peer of another user is turned away.
//
// The protocol is lines of UTF-8 text. A request is a command and its
// arguments separated by tabs; the answer is "ok N" followed by N lines of
// tab-separated fields, or "error TEXT". In fields and arguments a tab is
// written \t, a line end \n and a backslash \\. Window handles are decimal
// numbers. Every command runs on the UI thread, between two messages; input
// goes through the layer's synthesized input (the same as UiTest.h's), so
// it reaches the windows through their message queue as typing and clicking
// do.
//
//   ping                          ok 0
//   windows                       top-level windows: handle, class, text,
//                                 visible, enabled, left, top, right, bottom
//   controls H                    every window below H, depth first: handle,
//                                 parent, id, class, text, visible, enabled
//   find H ID                     the window below H with that control id
//                                 nearest to H (the first shown one, else
//                                 the first one)
//   text H                        the window's text
//   state H                       visible, enabled, checked, focused, left,
//                                 top, right, bottom (screen), id, class
//   rows H                        the rows of a list box, combo box, list
//                                 view (one field a column), tree view
//                                 (depth, text), tab control or status bar
//   columns H                     a list view's column titles
//   count H                       the number of rows of a list box, combo
//                                 box or list view
//   click H [X Y] [right|double]  a click at a client point (default: the
//                                 middle of the client area)
//   clickitem H I [right|double]  a click on item I of a tab control, list
//                                 box, list view or tree view (tree items
//                                 counted depth first)
//   type H TEXT                   focuses H, then types the text
//   key H NAME                    focuses H (0: the focus stays), then one
//                                 key: Return, Escape, Tab, Backtab,
//                                 Backspace, Delete, Space, Up, Down, Left,
//                                 Right, Home, End, PageUp, PageDown, F1-F12
//                                 or one character, after ctrl+, shift+ and
//                                 alt+ prefixes
//   focus                         the focused and the active window
//   answer N                      the next message box, pop-up menu or
//                                 common dialog is answered with N
//   answerfile PATH               the next file dialog answered IDOK gives
//                                 PATH
//   shown                         what modal things were shown: kind,
//                                 caption, text, flags
//   clearshown                    forgets them
//   png H PATH                    the window as drawn, to a PNG file
//                                 (absolute path)
//   watch H                       from now on every text the window is
//                                 given (WM_SETTEXT) is kept, so a text
//                                 that stands only for a moment is seen
//   seen H                        the texts kept for a watched window, one
//                                 a row, oldest first; forgets them
//   gaps start MS                 measures the UI thread's gaps between two
//                                 messages, a heartbeat due every MS
//                                 (CMessageGapMeter)
//   gaps                          the gaps since the last look in
//                                 microseconds, one a row; forgets them
//   gaps stop                     ends the measuring
#pragma once

#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/ui/WinUserDefs.h"

class PLATFORM_API CAutomationChannel
{
public:
    // The environment variable that names the socket.
    static const char* const kEnvironment;

    // Opens the channel when the environment names a socket; a path that
    // cannot be used is reported on stderr and leaves the channel closed.
    // Call on the UI thread (the program's main thread) before its windows
    // run. TRUE when the channel is open.
    static BOOL EnableFromEnvironment();
    // Opens the channel on socketPath; FALSE with *error set when the path
    // is not in a private folder or the socket cannot be made.
    static BOOL Enable(const std::string& socketPath, std::string* error);
    // Closes the socket, ends the channel's thread and waits for it.
    static void Disable();
    static BOOL IsEnabled();

    // ---- the protocol's text forms, for clients ----
    static std::string Escape(const std::string& field);
    static std::string Unescape(const std::string& field);
    // Splits a line at its tabs and unescapes every field.
    static void SplitFields(const std::string& line, std::vector<std::string>& fields);
};

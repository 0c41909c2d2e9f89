// The automation channel: a listening thread on a private local socket that
// carries each request line to the UI thread and writes its answer back.
#include "platform/ui/AutomationChannel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/core/CodePage.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlDefs.h"
#include "platform/ui/MessageGapMeter.h"
#include "platform/ui/ToolBarDefs.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/WinUser.h"

// Lets another process of the same user drive and inspect the program's windows through text
// requests, one tab-separated line each. Channel's thread reads a line in Serve and hands it
// through OnUi to JobQueue; JobPump, a Qt object on the UI thread, takes it out and runs Answer,
// which splits the fields, calls Execute and formats the rows. Window state and the watched texts
// are touched on the UI thread, while jobs and replies change hands under the queue's mutex.
// Enable and Disable own the one Channel under g_lock, and closing it releases a waiting request
// before the thread is joined.
const char* const CAutomationChannel::kEnvironment = "BRINDLE_AUTOMATION";

// Keeps the framing of a reply intact: a tab separates fields and a newline ends a row, so neither
// may appear raw inside a value. The backslash is doubled as well, otherwise a text holding a
// literal backslash and "t" would come back from Unescape as a tab.
std::string CAutomationChannel::Escape(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (char c : field)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Undoes Escape in a single left-to-right pass. Replacing one sequence after another would go
// wrong on an escaped backslash followed by "t", which has to give a backslash and a "t", not a
// tab.
std::string CAutomationChannel::Unescape(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i)
    {
        char c = field[i];
        // A backslash at the very end has no partner and is kept as it stands; testing for it here
        // also keeps the read of the next character inside the string.
        if (c != '\\' || i + 1 == field.size())
        {
            out += c;
            continue;
        }
        char n = field[++i];
        // An unknown escape yields the character itself, which is also how a doubled backslash
        // becomes one.
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

// Splits at the raw tabs first and unescapes each piece afterwards, so an escaped tab stays inside
// its field. The result has at least one field, even for an empty line, which is why OnUi may read
// args[0] unchecked. "a", tab, tab, "b" gives three fields, the middle one empty.
void CAutomationChannel::SplitFields(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    size_t start = 0;
    while (true)
    {
        size_t tab = line.find('\t', start);
        fields.push_back(Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
}

namespace
{
// How long a request waits for the UI thread to take it up and answer.
const auto kUiAnswerLimit = std::chrono::seconds(20);
// The longest request line taken.
const size_t kMaxLine = 64 * 1024;

using Rows = std::vector<std::vector<std::string>>;

// Thrown by the helpers and by Execute to give up a request. Answer catches it and turns the text
// into an "error" line, so it does not travel out of the job into the event loop.
struct Failure
{
    std::string text;
};

std::string Utf8(const char* gbk) { return GbkToUtf8(gbk ? gbk : ""); }

// Handles travel as decimal numbers, the form in which Window reads them back through Number.
std::string HandleText(HWND h) { return std::to_string((unsigned long long)(uintptr_t)h); }

// Asks for the length first and leaves one more byte for the terminator. The string is then cut to
// the count really copied, because the text may be shorter than the announced length; a negative
// count becomes an empty text.
std::string WindowTextOf(HWND h)
{
    int n = ::GetWindowTextLength(h);
    std::string gbk((size_t)std::max(n, 0) + 1, '\0');
    int got = ::GetWindowText(h, gbk.data(), (int)gbk.size());
    gbk.resize((size_t)std::max(got, 0));
    return GbkToUtf8(gbk);
}

std::string ClassOf(HWND h)
{
    // Starts empty, so a handle whose class cannot be read gives an empty name that matches none
    // of the classes compared here.
    char cls[128] = "";
    ::GetClassName(h, cls, sizeof cls);
    return cls;
}

bool ClassIs(HWND h, const char* name) { return strcasecmp(ClassOf(h).c_str(), name) == 0; }

// Reads field i as a whole decimal number or fails with a text naming what was expected. "12x" is
// refused because parsing stops before the end of the string.
long long Number(const std::vector<std::string>& args, size_t i, const char* what)
{
    if (i >= args.size())
        throw Failure{std::string("missing ") + what};
    const std::string& s = args[i];
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so an old value
    // would make a good number look bad.
    errno = 0;
    long long v = strtoll(s.c_str(), &end, 10);
    // The empty string needs its own test: strtoll returns 0 for it with the end pointer at the
    // terminator, which looks like a valid zero.
    if (s.empty() || *end || errno)
        throw Failure{std::string("not a number for ") + what + ": " + s};
    return v;
}

// Turns a field into a window handle. The number comes from outside the program, so it is checked
// with IsWindow before a command uses it; a window destroyed since the client learned its handle
// fails here, unless the handle has been reused.
HWND Window(const std::vector<std::string>& args, size_t i)
{
    long long v = Number(args, i, "the window");
    HWND h = (HWND)(uintptr_t)v;
    if (!::IsWindow(h))
        throw Failure{"no window " + args[i]};
    return h;
}

// A person can reach only a window that is shown and enabled.
void CheckReachable(HWND h)
{
    if (!::IsWindowVisible(h))
        throw Failure{"window " + HandleText(h) + " is not shown"};
    if (!::IsWindowEnabled(h))
        throw Failure{"window " + HandleText(h) + " is disabled"};
}

// Collects the whole subtree in depth-first order: a child is followed by its own descendants
// before its next sibling. The "find" command needs the nearest controls first and therefore walks
// breadth-first by itself.
void Descendants(HWND parent, std::vector<HWND>& out)
{
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        out.push_back(c);
        Descendants(c, out);
    }
}

BOOL CALLBACK CollectTop(HWND h, LPARAM lp)
{
    ((std::vector<HWND>*)lp)->push_back(h);
    // A FALSE here would end the enumeration after the first window.
    return TRUE;
}

// Lists the tree's items depth-first, those under collapsed parents included. The position in this
// list is the item number that "clickitem" takes, and RowsOf reports rows in the same order, so
// both must keep using this walk. When depths is given it is filled in step with the items, with 0
// for a root.
std::vector<HTREEITEM> TreeItems(HWND tree, std::vector<int>* depths)
{
    std::vector<HTREEITEM> items;
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM first, int depth)
    {
        for (HTREEITEM i = first; i; i = (HTREEITEM)::SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i))
        {
            items.push_back(i);
            if (depths)
                depths->push_back(depth);
            walk((HTREEITEM)::SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)i), depth + 1);
        }
    };
    walk((HTREEITEM)::SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), 0);
    return items;
}

// The column count comes from the header control. Without a header, or with an empty one, 1 is
// returned so that RowsOf still reads the item text itself.
int ListViewColumns(HWND list)
{
    HWND header = (HWND)::SendMessage(list, LVM_GETHEADER, 0, 0);
    int n = header ? (int)::SendMessage(header, HDM_GETITEMCOUNT, 0, 0) : 0;
    return n > 0 ? n : 1;
}

// Reads a control's content as text rows, with a shape that depends on its class: a single field
// for lists and status parts, one field per column for list views, depth, text, expanded and
// selected for trees, and text and selected for tabs. Texts are converted to UTF-8 on the way out.
// A class not handled here is a failure rather than an empty result, so a client can tell "no
// rows" from "wrong window".
Rows RowsOf(HWND h)
{
    Rows rows;
    char buf[4096];
    if (ClassIs(h, "ListBox") || ClassIs(h, "ComboLBox") || ClassIs(h, "ComboBox"))
    {
        bool combo = ClassIs(h, "ComboBox");
        int n = (int)::SendMessage(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i)
        {
            LRESULT len = ::SendMessage(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, (WPARAM)i, 0);
            // A failed length query gives a negative value; the buffer then still has the one byte
            // needed for a terminator.
            std::string text(len > 0 ? (size_t)len + 1 : 1, '\0');
            LRESULT got = ::SendMessage(h, combo ? CB_GETLBTEXT : LB_GETTEXT, (WPARAM)i, (LPARAM)text.data());
            text.resize(got > 0 ? (size_t)got : 0);
            rows.push_back({GbkToUtf8(text)});
        }
        return rows;
    }
    if (ClassIs(h, WC_LISTVIEW))
    {
        int n = (int)::SendMessage(h, LVM_GETITEMCOUNT, 0, 0);
        int cols = ListViewColumns(h);
        for (int r = 0; r < n; ++r)
        {
            std::vector<std::string> row;
            for (int c = 0; c < cols; ++c)
            {
                // Cleared before each query, so a message that fills in nothing yields an empty
                // text and not the previous cell's.
                buf[0] = 0;
                LVITEM it{};
                it.mask = LVIF_TEXT;
                it.iItem = r;
                it.iSubItem = c;
                it.pszText = buf;
                it.cchTextMax = sizeof buf;
                ::SendMessage(h, LVM_GETITEMTEXT, (WPARAM)r, (LPARAM)&it);
                // Ends the text within the buffer even if the control filled it to the last byte.
                buf[sizeof buf - 1] = 0;
                row.push_back(Utf8(buf));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    if (ClassIs(h, WC_TREEVIEW))
    {
        std::vector<int> depths;
        std::vector<HTREEITEM> items = TreeItems(h, &depths);
        for (size_t i = 0; i < items.size(); ++i)
        {
            buf[0] = 0;
            TVITEM it{};
            it.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE;
            it.hItem = items[i];
            it.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
            it.pszText = buf;
            it.cchTextMax = sizeof buf;
            ::SendMessage(h, TVM_GETITEM, 0, (LPARAM)&it);
            buf[sizeof buf - 1] = 0;
            rows.push_back({std::to_string(depths[i]), Utf8(buf), (it.state & TVIS_EXPANDED) ? "1" : "0",
                            (it.state & TVIS_SELECTED) ? "1" : "0"});
        }
        return rows;
    }
    if (ClassIs(h, WC_TABCONTROL))
    {
        int n = (int)::SendMessage(h, TCM_GETITEMCOUNT, 0, 0);
        int sel = (int)::SendMessage(h, TCM_GETCURSEL, 0, 0);
        for (int i = 0; i < n; ++i)
        {
            buf[0] = 0;
            TCITEM it{};
            it.mask = TCIF_TEXT;
            it.pszText = buf;
            it.cchTextMax = sizeof buf;
            ::SendMessage(h, TCM_GETITEM, (WPARAM)i, (LPARAM)&it);
            buf[sizeof buf - 1] = 0;
            rows.push_back({Utf8(buf), i == sel ? "1" : "0"});
        }
        return rows;
    }
    if (ClassIs(h, STATUSCLASSNAME))
    {
        int n = (int)::SendMessage(h, SB_GETPARTS, 0, 0);
        for (int i = 0; i < n; ++i)
        {
            // The low word of the answer is the length; the high word carries the part's drawing
            // type and would inflate the buffer size if it were kept.
            LRESULT len = LOWORD(::SendMessage(h, SB_GETTEXTLENGTH, (WPARAM)i, 0));
            std::string text((size_t)len + 1, '\0');
            ::SendMessage(h, SB_GETTEXT, (WPARAM)i, (LPARAM)text.data());
            // Cuts the string at the terminator, so the spare byte does not end up in the reply.
            text.resize(strlen(text.c_str()));
            rows.push_back({GbkToUtf8(text)});
        }
        return rows;
    }
    throw Failure{"window " + HandleText(h) + " (" + ClassOf(h) + ") has no rows"};
}

// Unlike ListViewColumns, this reports no rows when the header is absent or empty, since there is
// no column title to show.
Rows ColumnsOf(HWND h)
{
    if (!ClassIs(h, WC_LISTVIEW))
        throw Failure{"window " + HandleText(h) + " (" + ClassOf(h) + ") has no columns"};
    Rows rows;
    HWND header = (HWND)::SendMessage(h, LVM_GETHEADER, 0, 0);
    int n = header ? (int)::SendMessage(header, HDM_GETITEMCOUNT, 0, 0) : 0;
    char buf[512];
    for (int i = 0; i < n; ++i)
    {
        buf[0] = 0;
        HDITEM it{};
        it.mask = HDI_TEXT;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        ::SendMessage(header, HDM_GETITEM, (WPARAM)i, (LPARAM)&it);
        buf[sizeof buf - 1] = 0;
        rows.push_back({Utf8(buf)});
    }
    return rows;
}

// The client rectangle of item i, or a failure.
RECT ItemRect(HWND h, int i)
{
    // Starts as an empty rectangle, so a query that reports success without filling it in is still
    // rejected by the size test below.
    RECT r{};
    BOOL ok = FALSE;
    if (ClassIs(h, WC_TABCONTROL))
        ok = i >= 0 && i < (int)::SendMessage(h, TCM_GETITEMCOUNT, 0, 0) &&
             ::SendMessage(h, TCM_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
    else if (ClassIs(h, "ListBox") || ClassIs(h, "ComboLBox"))
        ok = i >= 0 && i < (int)::SendMessage(h, LB_GETCOUNT, 0, 0) &&
             ::SendMessage(h, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&r) != LB_ERR;
    else if (ClassIs(h, WC_LISTVIEW))
    {
        // LVM_GETITEMRECT reads the wanted portion from the left field before overwriting the
        // rectangle; LVIR_BOUNDS asks for the whole row.
        r.left = LVIR_BOUNDS;
        ok = i >= 0 && i < (int)::SendMessage(h, LVM_GETITEMCOUNT, 0, 0) &&
             ::SendMessage(h, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
    }
    else if (ClassIs(h, WC_TREEVIEW))
    {
        std::vector<HTREEITEM> items = TreeItems(h, nullptr);
        if (i >= 0 && i < (int)items.size())
        {
            // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it is
            // about to fill. The handle may be wider than the left field, hence the copy by size
            // instead of an assignment. TRUE asks for the rectangle of the text alone, so the
            // click lands on the label and not on the empty space beside it.
            memcpy(&r, &items[(size_t)i], sizeof(HTREEITEM));
            ok = (BOOL)::SendMessage(h, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
        }
    }
    else
        throw Failure{"window " + HandleText(h) + " (" + ClassOf(h) + ") has no items"};
    RECT client{};
    ::GetClientRect(h, &client);
    // Items that are hidden, for instance under a collapsed tree parent, have no usable rectangle,
    // and neither has an index out of range.
    if (!ok || r.right <= r.left || r.bottom <= r.top)
        throw Failure{"item " + std::to_string(i) + " of window " + HandleText(h) + " is not shown"};
    // What lies outside the client area cannot be clicked.
    if (r.left < client.left || r.top < client.top || r.left >= client.right || r.top >= client.bottom)
        throw Failure{"item " + std::to_string(i) + " of window " + HandleText(h) + " is scrolled out of view"};
    // A row wider than the window is clicked in its shown part.
    r.right = std::min(r.right, client.right);
    // The caller clicks the middle of the returned rectangle, so trimming moves that point. A row
    // from 0 to 900 in a client area 400 wide is clicked at x = 200; its untrimmed middle, 450,
    // would lie outside the window.
    r.bottom = std::min(r.bottom, client.bottom);
    return r;
}

// The kind of click is checked before anything is sent, so a misspelt one fails without touching
// the window. An empty kind is a single left click, and "double" is two left clicks at the same
// point.
void ClickAt(HWND h, int x, int y, const std::string& how)
{
    if (!how.empty() && how != "right" && how != "double")
        throw Failure{"unknown click " + how};
    Qt::MouseButton button = how == "right" ? Qt::RightButton : Qt::LeftButton;
    uitest::Click(h, x, y, button);
    if (how == "double")
        uitest::Click(h, x, y, button);
}

// A key known by name, with the text it produces; keys that produce none, such as the arrows,
// carry an empty string.
struct NamedKey
{
    const char* name;
    int key;
    const char* text;
};

const NamedKey kKeys[] = {
    {"Return", Qt::Key_Return, "\r"}, {"Enter", Qt::Key_Enter, "\r"},  {"Escape", Qt::Key_Escape, "\x1b"},
    {"Tab", Qt::Key_Tab, "\t"},       {"Backtab", Qt::Key_Backtab, ""}, {"Backspace", Qt::Key_Backspace, "\b"},
    {"Delete", Qt::Key_Delete, ""},   {"Space", Qt::Key_Space, " "},    {"Up", Qt::Key_Up, ""},
    {"Down", Qt::Key_Down, ""},       {"Left", Qt::Key_Left, ""},       {"Right", Qt::Key_Right, ""},
    {"Home", Qt::Key_Home, ""},       {"End", Qt::Key_End, ""},         {"PageUp", Qt::Key_PageUp, ""},
    {"PageDown", Qt::Key_PageDown, ""},
};

// One character as the keyboard gives it: letters and the ASCII signs by
// their keys, anything else as the text an input method commits.
void TypeChar(HWND h, QChar c, Qt::KeyboardModifiers mods)
{
    ushort u = c.unicode();
    int key = 0;
    if (u >= 'a' && u <= 'z')
        key = Qt::Key_A + (u - 'a');
    else if (u >= 'A' && u <= 'Z')
    {
        key = Qt::Key_A + (u - 'A');
        mods |= Qt::ShiftModifier;
    }
    else if (u >= 0x20 && u < 0x7F)
        key = u;
    // With Ctrl or Alt held the key is sent without text, so that it acts as a shortcut and does
    // not insert a character. A character outside printable ASCII keeps key 0 and is carried by
    // its text alone.
    uitest::TypeKey(h, key, mods, (mods & (Qt::ControlModifier | Qt::AltModifier)) ? QString() : QString(c));
}

// Reads a key such as "ctrl+shift+Tab": modifiers are stripped first, then the rest is looked up
// among the named keys, then as F1 to F12, and finally taken as one character. Names and prefixes
// ignore case.
void PressKey(HWND h, const std::string& spec)
{
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    std::string name = spec;
    const struct
    {
        const char* prefix;
        Qt::KeyboardModifier mod;
    } prefixes[] = {{"ctrl+", Qt::ControlModifier}, {"shift+", Qt::ShiftModifier}, {"alt+", Qt::AltModifier}};
    // Starts over after each prefix found, so the modifiers may come in whatever order.
    for (bool again = true; again;)
    {
        again = false;
        // The name must be longer than the prefix, so something remains to be pressed: "ctrl++"
        // leaves "+", while "ctrl+" alone is not stripped and ends as an unknown key.
        for (auto& p : prefixes)
            if (name.size() > strlen(p.prefix) && strncasecmp(name.c_str(), p.prefix, strlen(p.prefix)) == 0)
            {
                mods |= p.mod;
                name = name.substr(strlen(p.prefix));
                again = true;
            }
    }
    for (const NamedKey& k : kKeys)
        if (strcasecmp(name.c_str(), k.name) == 0)
        {
            uitest::TypeKey(h, k.key, mods, mods & (Qt::ControlModifier | Qt::AltModifier) ? QString() : k.text);
            return;
        }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f'))
    {
        int n = atoi(name.c_str() + 1);
        // atoi ignores what follows the digits, so the name is rebuilt and compared: "F5" passes
        // and gives Key_F1 + 4, while "F05" and "F5x" do not match. A lone "f" is too short for
        // this branch and is typed as a letter.
        if (n >= 1 && n <= 12 && name == (name.substr(0, 1) + std::to_string(n)))
        {
            uitest::TypeKey(h, Qt::Key_F1 + (n - 1), mods);
            return;
        }
    }
    QString q = QString::fromUtf8(name.c_str());
    if (q.size() != 1)
        throw Failure{"unknown key " + spec};
    TypeChar(h, q[0], mods);
}

// Moves the focus before typing and reads it back, because a window may refuse it or pass it on to
// another; the keys would then go to a window the client did not name.
HWND Focus(HWND h)
{
    CheckReachable(h);
    ::SetFocus(h);
    if (::GetFocus() != h)
        throw Failure{"window " + HandleText(h) + " does not take the focus"};
    return h;
}

// The texts given to watched windows, kept by a hook on the UI thread (and
// read there only); at most kSeenLimit a window, the oldest going first.
std::map<HWND, std::deque<std::string>> g_seen;
// Installed by the first "watch" and shared by the later ones; which windows are recorded is
// decided by the keys of g_seen.
HHOOK g_textHook = nullptr;
const size_t kSeenLimit = 1000;

// Runs after a window procedure has handled a message and records the new text if the window has
// an entry in g_seen. Texts set between two requests are kept this way, even if they are replaced
// before the client asks again. The message is passed on to the next hook in either case.
LRESULT CALLBACK KeepTexts(int code, WPARAM wp, LPARAM lp)
{
    const auto* call = (const CWPRETSTRUCT*)lp;
    if (code == HC_ACTION && call && call->message == WM_SETTEXT && call->lParam)
    {
        auto it = g_seen.find(call->hwnd);
        if (it != g_seen.end())
        {
            it->second.push_back(Utf8((const char*)call->lParam));
            // One text is added at a time, so removing one is enough to hold the limit: the 1001st
            // text pushes out the first.
            if (it->second.size() > kSeenLimit)
                it->second.pop_front();
        }
    }
    return CallNextHookEx(g_textHook, code, wp, lp);
}

// Runs one command on the UI thread; args[0] is its name and the caller guarantees that it exists.
// Commands that only act return no rows, which the client sees as "ok 0". Arguments are checked by
// Window, Number and the tests in each branch, which throw a Failure.
Rows Execute(const std::vector<std::string>& args)
{
    const std::string& cmd = args[0];
    Rows rows;
    if (cmd == "ping")
        return rows;
    if (cmd == "windows")
    {
        // Handles are gathered first and described afterwards, so the text queries do not run
        // inside the enumeration.
        std::vector<HWND> tops;
        ::EnumWindows(&CollectTop, (LPARAM)&tops);
        for (HWND h : tops)
        {
            RECT r{};
            ::GetWindowRect(h, &r);
            rows.push_back({HandleText(h), ClassOf(h), WindowTextOf(h), ::IsWindowVisible(h) ? "1" : "0",
                            ::IsWindowEnabled(h) ? "1" : "0", std::to_string(r.left), std::to_string(r.top),
                            std::to_string(r.right), std::to_string(r.bottom)});
        }
        return rows;
    }
    if (cmd == "controls")
    {
        std::vector<HWND> all;
        Descendants(Window(args, 1), all);
        for (HWND h : all)
            rows.push_back({HandleText(h), HandleText(::GetParent(h)), std::to_string(::GetDlgCtrlID(h)), ClassOf(h),
                            WindowTextOf(h), ::IsWindowVisible(h) ? "1" : "0", ::IsWindowEnabled(h) ? "1" : "0"});
        return rows;
    }
    if (cmd == "find")
    {
        HWND root = Window(args, 1);
        int id = (int)Number(args, 2, "the control id");
        // Nearest to root first: a dialog's own controls come before the
        // windows that controls keep inside them.
        std::vector<HWND> all;
        for (HWND c = ::GetWindow(root, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
            all.push_back(c);
        // The vector grows while it is walked, which makes the search breadth-first. It is indexed
        // anew at each step because push_back may move its storage and invalidate iterators.
        for (size_t i = 0; i < all.size(); ++i)
            for (HWND c = ::GetWindow(all[i], GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
                all.push_back(c);
        HWND first = nullptr;
        for (HWND h : all)
            if (::GetDlgCtrlID(h) == id)
            {
                // A shown control wins over a hidden one with the same id, as on dialogs that keep
                // several pages of controls; the nearest hidden one is the fallback.
                if (::IsWindowVisible(h))
                    return {{HandleText(h)}};
                if (!first)
                    first = h;
            }
        if (!first)
            throw Failure{"no control " + args[2] + " below window " + args[1]};
        return {{HandleText(first)}};
    }
    if (cmd == "text")
        return {{WindowTextOf(Window(args, 1))}};
    if (cmd == "state")
    {
        HWND h = Window(args, 1);
        RECT r{};
        ::GetWindowRect(h, &r);
        // The check state exists for buttons alone; other classes send an empty field so that the
        // later fields keep their places.
        std::string checked = ClassIs(h, "Button") ? std::to_string(::SendMessage(h, BM_GETCHECK, 0, 0)) : "";
        return {{::IsWindowVisible(h) ? "1" : "0", ::IsWindowEnabled(h) ? "1" : "0", checked,
                 ::GetFocus() == h ? "1" : "0", std::to_string(r.left), std::to_string(r.top), std::to_string(r.right),
                 std::to_string(r.bottom), std::to_string(::GetDlgCtrlID(h)), ClassOf(h)}};
    }
    if (cmd == "rows")
        return RowsOf(Window(args, 1));
    if (cmd == "columns")
        return ColumnsOf(Window(args, 1));
    if (cmd == "count")
    {
        HWND h = Window(args, 1);
        // 0 marks a class without a countable list and is refused before a message is sent.
        UINT ask = ClassIs(h, WC_LISTVIEW) ? LVM_GETITEMCOUNT
                   : ClassIs(h, "ComboBox") ? CB_GETCOUNT
                   : ClassIs(h, "ListBox") || ClassIs(h, "ComboLBox") ? LB_GETCOUNT
                                                                      : 0;
        if (!ask)
            throw Failure{"window " + args[1] + " has no rows to count"};
        return {{std::to_string(::SendMessage(h, ask, 0, 0))}};
    }
    // "start" needs a heartbeat in milliseconds and "stop" ends the measuring; without either word
    // the gaps gathered so far are returned, one a row.
    if (cmd == "gaps")
    {
        if (args.size() > 1 && args[1] == "start")
        {
            long long ms = Number(args, 2, "the heartbeat");
            if (ms < 1 || ms > 60000)
                throw Failure{"the heartbeat must be 1 to 60000 ms"};
            if (!CMessageGapMeter::Start((UINT)ms))
                throw Failure{"cannot start the gap meter"};
        }
        else if (args.size() > 1 && args[1] == "stop")
            CMessageGapMeter::Stop();
        else
            for (LONGLONG gap : CMessageGapMeter::Take())
                rows.push_back({std::to_string(gap)});
        return rows;
    }
    if (cmd == "click")
    {
        HWND h = Window(args, 1);
        CheckReachable(h);
        RECT c{};
        ::GetClientRect(h, &c);
        int x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
        size_t next = 2;
        // Coordinates are optional, so field 2 may be either x or the kind of click; a digit or
        // minus sign in front, with a field for y behind it, decides. "click, h, right" clicks the
        // client area's centre with the right button, while "click, h, 10, 20, double" uses x =
        // 10, y = 20 and takes the kind from field 4.
        if (args.size() >= 4 && !args[2].empty() && (isdigit((unsigned char)args[2][0]) || args[2][0] == '-'))
        {
            x = (int)Number(args, 2, "x");
            y = (int)Number(args, 3, "y");
            next = 4;
        }
        ClickAt(h, x, y, args.size() > next ? args[next] : "");
        return rows;
    }
    if (cmd == "clickitem")
    {
        HWND h = Window(args, 1);
        CheckReachable(h);
        RECT r = ItemRect(h, (int)Number(args, 2, "the item"));
        ClickAt(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2, args.size() > 3 ? args[3] : "");
        return rows;
    }
    if (cmd == "type")
    {
        HWND h = Focus(Window(args, 1));
        if (args.size() < 3)
            throw Failure{"missing the text"};
        QString text = QString::fromUtf8(args[2].c_str());
        for (QChar c : text)
            TypeChar(h, c, Qt::NoModifier);
        return rows;
    }
    if (cmd == "key")
    {
        // Window 0 means wherever the keyboard input goes now: the focused window, else the active
        // one. It has to be tested before Window is called, which would refuse a zero handle.
        HWND h = Number(args, 1, "the window") == 0 ? nullptr : Focus(Window(args, 1));
        if (!h)
            h = ::GetFocus() ? ::GetFocus() : ::GetActiveWindow();
        if (!h)
            throw Failure{"no window has the focus"};
        if (args.size() < 3)
            throw Failure{"missing the key"};
        PressKey(h, args[2]);
        return rows;
    }
    if (cmd == "focus")
        return {{HandleText(::GetFocus()), HandleText(::GetActiveWindow())}};
    if (cmd == "answer")
    {
        // The number is queued in uitest ahead of time, so it has to be sent before the input that
        // needs the answer.
        uitest::PushAnswer((int)Number(args, 1, "the answer"));
        return rows;
    }
    if (cmd == "answerfile")
    {
        if (args.size() < 2 || args[1].empty())
            throw Failure{"missing the path"};
        uitest::PushFileAnswer(Utf8ToGbk(args[1]));
        return rows;
    }
    if (cmd == "shown")
    {
        for (const uitest::ShownModal& m : uitest::Shown())
            rows.push_back({m.kind, GbkToUtf8(m.caption), GbkToUtf8(m.text), std::to_string(m.flags)});
        return rows;
    }
    if (cmd == "clearshown")
    {
        uitest::ClearShown();
        return rows;
    }
    if (cmd == "watch")
    {
        HWND h = Window(args, 1);
        if (!g_textHook)
            g_textHook = SetWindowsHookEx(WH_CALLWNDPROCRET, &KeepTexts, nullptr, GetCurrentThreadId());
        if (!g_textHook)
            throw Failure{"cannot watch the texts of window " + args[1]};
        // Creates an empty list for the window if there is none yet; watching it a second time
        // keeps the texts already gathered.
        g_seen[h];
        return rows;
    }
    if (cmd == "seen")
    {
        HWND h = Window(args, 1);
        auto it = g_seen.find(h);
        if (it == g_seen.end())
            throw Failure{"window " + args[1] + " is not watched"};
        for (std::string& text : it->second)
            rows.push_back({text});
        // Reading empties the list but keeps the entry, so the window stays watched and the next
        // "seen" returns just the newer texts.
        it->second.clear();
        return rows;
    }
    if (cmd == "png")
    {
        HWND h = Window(args, 1);
        if (args.size() < 3 || args[2].empty() || args[2][0] != '/')
            throw Failure{"the picture needs an absolute path"};
        if (!uitest::RenderWindowToPng(h, args[2].c_str()))
            throw Failure{"cannot write " + args[2]};
        return rows;
    }
    throw Failure{"unknown command " + cmd};
}

// Turns one request line into the complete reply. Success is "ok" with the row count, then that
// many lines, so a client knows how far to read: two rows of two fields come as "ok 2" and two
// lines with one tab in each. A failure is a single "error" line whose text is escaped, so that it
// cannot spill into a second one.
std::string Answer(const std::string& line)
{
    std::vector<std::string> args;
    CAutomationChannel::SplitFields(line, args);
    if (args.empty() || args[0].empty())
        return "error empty request\n";
    try
    {
        Rows rows = Execute(args);
        std::string out = "ok " + std::to_string(rows.size()) + "\n";
        for (const auto& row : rows)
        {
            for (size_t i = 0; i < row.size(); ++i)
            {
                if (i)
                    out += '\t';
                out += CAutomationChannel::Escape(row[i]);
            }
            out += '\n';
        }
        return out;
    }
    catch (const Failure& f)
    {
        return "error " + CAutomationChannel::Escape(f.text) + "\n";
    }
}

// One request on its way to the UI thread and back. Its fields are read
// and written under the queue's lock only.
struct Job
{
    std::function<std::string()> work;
    std::string reply;
    bool done = false;
};

// The requests waiting for the UI thread. The job and its answer change
// hands under this lock (a std::mutex, which ThreadSanitizer sees), not
// through Qt's event queue, whose own locking is not built with the
// sanitizer: Qt's event only wakes the UI thread, which then takes the
// jobs from here.
struct JobQueue
{
    std::mutex m;
    std::condition_variable answered;
    std::deque<std::shared_ptr<Job>> waiting;
    bool closed = false;

    // On the UI thread: runs every waiting job, oldest first. A job may
    // open a modal loop whose events run the later ones.
    void RunWaiting()
    {
        // The lock is held to take a job out and again to store its answer, but not while the job
        // runs. The work may open a modal loop that enters this function again on the same thread,
        // and a std::mutex must not be locked twice by its owner.
        while (true)
        {
            std::shared_ptr<Job> job;
            {
                std::lock_guard<std::mutex> g(m);
                if (waiting.empty())
                    return;
                // The shared pointer keeps the job alive here even if the requester has given up
                // waiting meanwhile; the answer is then stored and dropped with it.
                job = std::move(waiting.front());
                waiting.pop_front();
            }
            std::string reply = job->work();
            std::lock_guard<std::mutex> g(m);
            job->reply = std::move(reply);
            job->done = true;
            // Wakes the channel's thread in RunOnUi, whose wait checks its own job's done flag.
            answered.notify_all();
        }
    }
};

const QEvent::Type kWakeEvent = (QEvent::Type)(QEvent::User + 612);

// Lives on the UI thread and runs the queue's jobs whenever an event
// reaches it, in any event loop (modal ones too). The waking event is made
// under the queue's lock and looked at only after this thread has taken
// that lock, so nothing of it passes unseen between the threads.
class JobPump : public QObject
{
public:
    explicit JobPump(std::shared_ptr<JobQueue> queue) : m_queue(std::move(queue)) {}

    // The queue is served before the event's type is looked at, so whatever event arrives runs the
    // waiting jobs. A wake event that finds the queue empty, because an earlier one took its job,
    // does no harm.
    bool event(QEvent* e) override
    {
        m_queue->RunWaiting();
        if (e->type() == kWakeEvent)
            return true;
        return QObject::event(e);
    }

private:
    std::shared_ptr<JobQueue> m_queue;
};

class Channel
{
public:
    ~Channel() { Close(); }

    // Checks the path and its folder, makes the socket and the wake pipe, and starts the thread
    // last, when the members it reads are set. It has to run on the UI thread, because the pump
    // created here belongs to the calling thread and runs its jobs there. On failure before that
    // point the descriptors are closed again and m_listen stays -1, so Close has nothing to do.
    bool Open(const std::string& path, std::string* error)
    {
        if (path.empty() || path[0] != '/')
            return Fail(error, "the automation socket needs an absolute path: " + path);
        sockaddr_un addr{};
        // An equal size is refused too, since the terminator needs a byte: with the 108 bytes
        // Linux gives sun_path, 107 characters is the longest path. The structure is zeroed above,
        // so the memcpy below needs no terminator of its own.
        if (path.size() >= sizeof addr.sun_path)
            return Fail(error, "the automation socket's path is too long: " + path);
        std::string folder = path.substr(0, path.rfind('/'));
        struct stat st{};
        // lstat does not follow a link, so a symbolic link in the folder's place fails the
        // directory test. A socket directly in the root directory leaves an empty folder name and
        // is refused.
        if (folder.empty() || lstat(folder.c_str(), &st) != 0)
            return Fail(error, "the automation socket's folder cannot be read: " + folder);
        // The mask covers the rights of group and others: mode 0750 leaves 050 and is refused,
        // 0700 leaves 0.
        if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077))
            return Fail(error, "the automation socket's folder is not private (owned by this user, mode 0700): " +
                                   folder);
        if (lstat(path.c_str(), &st) == 0)
        {
            // A socket left by an earlier run in the private folder goes;
            // anything else stays and the channel stays closed.
            if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
                return Fail(error, "the automation socket's path is taken: " + path);
            // bind fails on a path that exists, even if nobody listens there any more.
            unlink(path.c_str());
        }
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Fail(error, std::string("cannot make the automation socket: ") + strerror(errno));
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, path.c_str(), path.size());
        // The mode is narrowed before listen, so no connection can be made while the socket still
        // has the rights the umask gave it.
        if (bind(fd, (sockaddr*)&addr, sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0)
        {
            // Kept before the clean-up, because close and unlink may overwrite errno.
            std::string why = strerror(errno);
            close(fd);
            unlink(path.c_str());
            return Fail(error, "cannot listen on " + path + ": " + why);
        }
        if (pipe2(m_wake, O_CLOEXEC) != 0)
        {
            close(fd);
            unlink(path.c_str());
            return Fail(error, std::string("cannot make the channel's wake pipe: ") + strerror(errno));
        }
        // Must come before the pump is made, which takes the application object as its parent.
        ui::EnsureApp();
        // The application owns the pump: it goes with it at the latest.
        m_pump = new JobPump(m_queue);
        m_pump->setParent(QCoreApplication::instance());
        m_listen = fd;
        m_path = path;
        m_stop = false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    // Ends the channel in a fixed order: the flag and the wake byte stop the polls, closing the
    // queue frees a thread waiting in RunOnUi, and only after the join do the pump and the
    // descriptors go. Joining first would hang when called on the UI thread, which could not run
    // the job the other thread waits for until that wait timed out. A second call returns at once,
    // because m_listen is -1 by then.
    void Close()
    {
        if (m_listen < 0)
            return;
        m_stop = true;
        char b = 1;
        (void)!write(m_wake[1], &b, 1);
        {
            // A request waiting for the UI thread (which may be this one)
            // is given up, and no new one is taken.
            std::lock_guard<std::mutex> g(m_queue->m);
            // Set under the lock that RunOnUi holds when it adds a job, so a request is either
            // cleared here or refused there.
            m_queue->closed = true;
            m_queue->waiting.clear();
            m_queue->answered.notify_all();
        }
        m_thread.join();
        // No one posts to the pump any more; its waiting events go with it.
        if (m_pump && m_pump->thread() == QThread::currentThread())
            delete m_pump.data();
        else if (m_pump)
            m_pump->deleteLater();
        // Closed after the join, since the thread polls these descriptors and a number freed
        // earlier could be reused for something else.
        close(m_listen);
        close(m_wake[0]);
        close(m_wake[1]);
        unlink(m_path.c_str());
        m_listen = -1;
    }

private:
    static bool Fail(std::string* error, const std::string& text)
    {
        if (error)
            *error = text;
        return false;
    }

    // Waits until fd can be read or the channel closes.
    bool WaitReadable(int fd)
    {
        while (!m_stop)
        {
            // The wake pipe is polled next to the descriptor so that Close interrupts the wait at
            // once. Its byte is not read, so the pipe stays readable and a later wait ends as
            // well; the 500 ms limit merely makes the loop look at m_stop again.
            pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            int n = poll(p, 2, 500);
            if (n < 0 && errno != EINTR)
                return false;
            if (n > 0 && (p[1].revents & POLLIN))
                return false;
            // Other events than POLLIN count too: on a hang-up or an error the following read or
            // accept reports the end.
            if (n > 0 && p[0].revents)
                return true;
        }
        return false;
    }

    // Serves one client at a time until the channel closes; further connections wait in the listen
    // backlog.
    void Run()
    {
        while (WaitReadable(m_listen))
        {
            int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ucred peer{};
            socklen_t len = sizeof peer;
            // The kernel names the user at the other end, and a peer of another user is closed
            // without an answer. This holds besides the folder's and the socket's file modes.
            if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == geteuid())
                Serve(client);
            close(client);
        }
    }

    // Gathers bytes until a newline completes a request, since a read may return part of a line or
    // several lines. Requests are answered strictly in the order received: the next line is not
    // handed over before the reply to the previous one is written.
    void Serve(int fd)
    {
        std::string pending;
        char buf[4096];
        while (WaitReadable(fd))
        {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                return;
            pending.append(buf, (size_t)n);
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos)
            {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                // Accepts lines that end in a carriage return and a newline, which would otherwise
                // end up in the last field.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!WriteAll(fd, OnUi(line)))
                    return;
            }
            // Measures what is left after the complete lines are taken out, so that a client
            // sending no newline cannot make the buffer grow without end. The connection is given
            // up afterwards, because the start of the next request is unknown.
            if (pending.size() > kMaxLine)
            {
                WriteAll(fd, "error the request is longer than " + std::to_string(kMaxLine) + " bytes\n");
                return;
            }
        }
    }

    bool WriteAll(int fd, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size())
        {
            // A send may take part of the text, so the loop goes on from where it stopped.
            // MSG_NOSIGNAL turns a client that has gone away into an error return; without it
            // SIGPIPE could end the whole program.
            ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += (size_t)n;
        }
        return true;
    }

    // Carries the request to the UI thread, where it runs between two
    // messages, and waits a bounded time for its answer. Input is answered
    // once the thread has taken the key and mouse messages it made out of
    // its queue (and so handled them, up to any modal loop they opened), so
    // that the next request sees what the input did.
    std::string OnUi(const std::string& line)
    {
        std::string reply;
        // The line is captured by value, because a job that is still running when the wait ends
        // outlives this call.
        if (!RunOnUi([line] { return Answer(line); }, &reply))
            return "error the program's windows did not take the request up in time\n";
        std::vector<std::string> args;
        CAutomationChannel::SplitFields(line, args);
        static const char* const input[] = {"click", "clickitem", "type", "key"};
        bool isInput = false;
        for (const char* c : input)
            isInput |= args[0] == c;
        // Commands that only look, and input that failed, have nothing to settle and are answered
        // at once.
        if (!isInput || reply.rfind("ok", 0) != 0)
            return reply;
        auto settleEnd = std::chrono::steady_clock::now() + kUiAnswerLimit;
        while (std::chrono::steady_clock::now() < settleEnd)
        {
            // The check is a job of its own, so the UI thread gets back to its message loop
            // between two looks and can handle the input; the short sleep below keeps this from
            // becoming a busy loop.
            std::string pending;
            bool ran = RunOnUi([] { return InputPending() ? std::string("1") : std::string("0"); }, &pending);
            // Input that ends the program is taken up as well.
            if (m_stop || (ran && pending == "0"))
                return reply;
            if (!ran)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "error the program's windows did not take the input up in time\n";
    }

    // Looks for waiting key and mouse messages without removing them. PeekMessage sees the calling
    // thread's queue, so this has to run as a job on the UI thread.
    static bool InputPending()
    {
        MSG m;
        return ::PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE | PM_NOYIELD) ||
               ::PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE | PM_NOYIELD);
    }

    // Runs f on the UI thread; FALSE when it did not run within the limit
    // (it is then dropped if it has not started) or the channel closes.
    bool RunOnUi(std::function<std::string()> f, std::string* reply)
    {
        auto job = std::make_shared<Job>();
        job->work = std::move(f);
        // Created under the lock but posted after it is released, so the UI thread does not wake
        // up just to wait for the mutex.
        QEvent* wake;
        {
            std::lock_guard<std::mutex> g(m_queue->m);
            if (m_queue->closed)
                return false;
            m_queue->waiting.push_back(job);
            wake = new QEvent(kWakeEvent);
        }
        QCoreApplication::postEvent(m_pump, wake);
        std::unique_lock<std::mutex> lk(m_queue->m);
        // The condition is checked again after each wake-up, as answered is notified for whichever
        // job finished and also on closing.
        m_queue->answered.wait_for(lk, kUiAnswerLimit, [&] { return job->done || m_queue->closed; });
        if (!job->done)
        {
            auto& w = m_queue->waiting;
            // A job not yet started is withdrawn, so it does not act on the windows after the
            // client has been told that it failed. One already running is no longer in the list
            // and runs to its end unheard.
            w.erase(std::remove(w.begin(), w.end(), job), w.end());
            return false;
        }
        *reply = std::move(job->reply);
        return true;
    }

    // Doubles as the open mark: Close does nothing while it is negative.
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::string m_path;
    // Atomic because Close sets it on one thread while the channel's thread reads it without the
    // queue's lock.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Shared with the pump, so the queue exists as long as either of them does.
    std::shared_ptr<JobQueue> m_queue = std::make_shared<JobQueue>();
    // Becomes null by itself when the application deletes the pump as its child, which Close tests
    // for.
    QPointer<JobPump> m_pump;
};

// Guards g_channel, which may be opened, closed and queried from different threads.
std::mutex g_lock;
// Closed at the latest when the program's statics go: the thread is joined.
std::unique_ptr<Channel> g_channel;
} // namespace

// Opens the channel in a local object first and publishes it once that has succeeded, so a failed
// attempt leaves the program without a channel and free to try again. The error text is optional;
// a null pointer drops it.
BOOL CAutomationChannel::Enable(const std::string& socketPath, std::string* error)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (g_channel)
    {
        if (error)
            *error = "the automation channel is open already";
        return FALSE;
    }
    auto channel = std::make_unique<Channel>();
    if (!channel->Open(socketPath, error))
        return FALSE;
    g_channel = std::move(channel);
    return TRUE;
}

// An unset or empty variable is the normal case and gives FALSE without a word, while a path that
// cannot be opened is reported on stderr.
BOOL CAutomationChannel::EnableFromEnvironment()
{
    const char* path = getenv(kEnvironment);
    if (!path || !*path)
        return FALSE;
    std::string error;
    if (Enable(path, &error))
        return TRUE;
    fprintf(stderr, "automation channel: %s\n", error.c_str());
    return FALSE;
}

// Takes the channel out under the lock but destroys it after the lock is released. Destruction
// joins the thread and can take a while, and a call to IsEnabled would otherwise be held up for
// that time. Without an open channel this does nothing.
void CAutomationChannel::Disable()
{
    std::unique_ptr<Channel> channel;
    {
        std::lock_guard<std::mutex> g(g_lock);
        channel = std::move(g_channel);
    }
    channel.reset();
}

BOOL CAutomationChannel::IsEnabled()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_channel != nullptr;
}

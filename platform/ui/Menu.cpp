// Menus behind HMENU handles and TrackPopupMenu over a Qt menu.
#include "platform/ui/Menu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ui/NcArea.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/res/Resources.h"

namespace
{
// One entry of a menu. Since id is either a command or a sub-menu handle, test MF_POPUP in flags
// before reading it.
struct MenuItem
{
    UINT flags = 0;
    UINT_PTR id = 0; // the command, or the sub-menu's handle for MF_POPUP
    std::string text;
};
// The contents behind one HMENU. Pointers to its items, such as those Locate gives, hold only
// until the next insert or erase in the vector.
struct MenuData
{
    bool popup = false;
    std::vector<MenuItem> items;
    UINT defaultItem = (UINT)-1;
};
// Recursive because functions that hold it call others that take it again: DestroyMenu calls
// itself for sub-menus, and GetSystemMenu calls CreatePopupMenu and AppendMenu. A plain mutex
// would deadlock there.
std::recursive_mutex g_menuLock;
// A handle is a key into this map and not an address, so a destroyed or made-up HMENU is simply
// not found instead of being dereferenced.
std::unordered_map<uintptr_t, std::unique_ptr<MenuData>> g_menus;
// Counts up by 4 and does not go back, so the first menu is 0x20000, the next 0x20004, and the
// handle of a destroyed menu is not given to a later one.
uintptr_t g_nextMenu = 0x20000;
// The wrappers CMenu::FromHandle made, one per menu. The map owns them, and DestroyMenu deletes
// the wrapper together with its menu.
std::unordered_map<HMENU, CMenu*> g_tempMenus;
// The system menu of each window that was asked for one. GetSystemMenu fills it on demand and
// ForgetWindowSystemMenu empties it.
std::unordered_map<HWND, HMENU> g_sysMenus;

// The caller holds g_menuLock for as long as it uses the result, because DestroyMenu on another
// thread would free the data.
MenuData* Find(HMENU m)
{
    auto it = g_menus.find((uintptr_t)m);
    return it == g_menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    HMENU h = (HMENU)g_nextMenu;
    g_nextMenu += 4;
    auto d = std::make_unique<MenuData>();
    d->popup = popup;
    g_menus[(uintptr_t)h] = std::move(d);
    return h;
}

// The item at a position or with a command (searching sub-menus), with the
// menu that holds it.
MenuItem* Locate(HMENU m, UINT pos, UINT flags, MenuData** owner, size_t* index)
{
    MenuData* d = Find(m);
    if (!d)
        return nullptr;
    // A position counts within this one menu and sub-menus are not entered. A command is searched
    // through the whole tree below.
    if (flags & MF_BYPOSITION)
    {
        if (pos >= d->items.size())
            return nullptr;
        if (owner)
            *owner = d;
        if (index)
            *index = pos;
        return &d->items[pos];
    }
    // Depth first in item order, so when a command occurs twice the first one wins, even if it
    // sits in a sub-menu before the second.
    for (size_t i = 0; i < d->items.size(); ++i)
    {
        MenuItem& it = d->items[i];
        // An item with a sub-menu is never a match itself: its id is a handle, which could happen
        // to equal a command number.
        if (it.flags & MF_POPUP)
        {
            if (MenuItem* sub = Locate((HMENU)it.id, pos, flags, owner, index))
                return sub;
        }
        else if (it.id == pos && !(it.flags & MF_SEPARATOR))
        {
            if (owner)
                *owner = d;
            if (index)
                *index = i;
            return &it;
        }
    }
    return nullptr;
}
} // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Destroys the menu with its whole tree of sub-menus, so a sub-menu that is to live on must first
// be taken out with RemoveMenu.
BOOL DestroyMenu(HMENU m)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* d = Find(m);
    if (!d)
        return FALSE;
    // The sub-menu handles are copied out first, because erasing the menu frees the items they are
    // read from.
    std::vector<HMENU> subs;
    for (auto& it : d->items)
        if (it.flags & MF_POPUP)
            subs.push_back((HMENU)it.id);
    // The menu leaves the map before its sub-menus are destroyed. Should one of them lead back to
    // this menu, the inner call finds nothing and the recursion ends.
    g_menus.erase((uintptr_t)m);
    for (HMENU s : subs)
        DestroyMenu(s);
    auto t = g_tempMenus.find(m);
    if (t != g_tempMenus.end())
    {
        CMenu* w = t->second;
        g_tempMenus.erase(t);
        // Cleared before the delete, as the destructor of CMenu would otherwise call DestroyMenu
        // for a handle that is already gone.
        w->m_hMenu = nullptr;
        delete w;
    }
    return TRUE;
}

BOOL IsMenu(HMENU m)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    return Find(m) != nullptr;
}

BOOL InsertMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* d = Find(m);
    if (!d)
        return FALSE;
    MenuItem item;
    // The bits that tell the call where to insert or what to do are dropped, and only the item's
    // type and state are kept.
    item.flags = flags & ~(UINT)(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    item.id = idOrPopup;
    // With MF_BITMAP or MF_OWNERDRAW the text argument need not point to a string, so it is not
    // read as one.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        item.text = text;
    // The end is the default place. It serves position -1 and also a command that is not found.
    size_t at = d->items.size();
    if (position != (UINT)-1)
    {
        // A position past the end is clamped: 9 in a menu of three items becomes 3, which appends.
        if (flags & MF_BYPOSITION)
            at = std::min<size_t>(position, d->items.size());
        else
        {
            MenuData* owner = nullptr;
            size_t idx = 0;
            // By command, the new item goes right before the found one, in whichever sub-menu
            // holds it, so owner can be another menu than m.
            if (Locate(m, position, 0, &owner, &idx) && owner)
            {
                owner->items.insert(owner->items.begin() + (long)idx, item);
                return TRUE;
            }
        }
    }
    d->items.insert(d->items.begin() + (long)at, item);
    return TRUE;
}

BOOL AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    return InsertMenu(m, (UINT)-1, flags | MF_BYPOSITION, idOrPopup, text);
}

// Replaces the item where it stands. Nothing of the old state is carried over, so an item that was
// checked or grayed stays so only if flags says it again.
BOOL ModifyMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuItem* it = Locate(m, position, flags, nullptr, nullptr);
    if (!it)
        return FALSE;
    it->flags = flags & ~(UINT)MF_BYPOSITION;
    it->id = idOrPopup;
    it->text = (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) ? text : "";
    return TRUE;
}

// The common part of DeleteMenu, which destroys a sub-menu hanging on the item, and RemoveMenu,
// which leaves that sub-menu alive for the caller to reuse or destroy.
static BOOL RemoveItem(HMENU m, UINT position, UINT flags, bool destroySub)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* owner = nullptr;
    size_t idx = 0;
    MenuItem* it = Locate(m, position, flags, &owner, &idx);
    if (!it || !owner)
        return FALSE;
    // Read before the erase, since the item pointer refers into the vector and is no longer valid
    // after it.
    HMENU sub = (it->flags & MF_POPUP) ? (HMENU)it->id : nullptr;
    owner->items.erase(owner->items.begin() + (long)idx);
    if (sub && destroySub)
        DestroyMenu(sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU m, UINT position, UINT flags) { return RemoveItem(m, position, flags, true); }
BOOL RemoveMenu(HMENU m, UINT position, UINT flags) { return RemoveItem(m, position, flags, false); }

int GetMenuItemCount(HMENU m)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* d = Find(m);
    return d ? (int)d->items.size() : -1;
}

// Gives -1 for a bad menu or position and also for an item with a sub-menu, and 0 for a separator,
// so callers can't take a sub-menu handle for a command.
UINT GetMenuItemID(HMENU m, int pos)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* d = Find(m);
    if (!d || pos < 0 || (size_t)pos >= d->items.size())
        return (UINT)-1;
    const MenuItem& it = d->items[(size_t)pos];
    if (it.flags & MF_POPUP)
        return (UINT)-1;
    return (it.flags & MF_SEPARATOR) ? 0 : (UINT)it.id;
}

HMENU GetSubMenu(HMENU m, int pos)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* d = Find(m);
    if (!d || pos < 0 || (size_t)pos >= d->items.size())
        return nullptr;
    const MenuItem& it = d->items[(size_t)pos];
    return (it.flags & MF_POPUP) ? (HMENU)it.id : nullptr;
}

UINT GetMenuState(HMENU m, UINT id, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuItem* it = Locate(m, id, flags, nullptr, nullptr);
    if (!it)
        return (UINT)-1;
    UINT s = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK);
    // The count of items in the sub-menu goes above the low byte of state bits: an enabled
    // sub-menu of three items gives 0x300 together with MF_POPUP, 0x310.
    if (it->flags & MF_POPUP)
        s |= (UINT)GetMenuItemCount((HMENU)it->id) << 8;
    return s;
}

int GetMenuString(HMENU m, UINT id, LPSTR buf, int max, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuItem* it = Locate(m, id, flags, nullptr, nullptr);
    if (!it)
    {
        if (buf && max > 0)
            buf[0] = 0;
        return 0;
    }
    // Without a buffer the full length is returned, without the ending zero, so a caller can ask
    // for the size first.
    if (!buf || max <= 0)
        return (int)it->text.size();
    // One byte is kept for the zero: a text of 10 bytes with max 5 copies 4 bytes, ends them and
    // returns 4.
    int n = std::min((int)it->text.size(), max - 1);
    memcpy(buf, it->text.data(), (size_t)n);
    buf[n] = 0;
    return n;
}

// The check argument does two jobs: its MF_BYPOSITION bit tells Locate how to read id, and its
// MF_CHECKED bit is the new state. The old state is returned, or -1 when there is no such item.
DWORD CheckMenuItem(HMENU m, UINT id, UINT check)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuItem* it = Locate(m, id, check, nullptr, nullptr);
    if (!it)
        return (DWORD)-1;
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~(UINT)MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

// Returns the previous gray and disabled bits and not a plain success flag: 0 means the item was
// enabled, and -1 that it was not found.
BOOL EnableMenuItem(HMENU m, UINT id, UINT enable)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuItem* it = Locate(m, id, enable, nullptr, nullptr);
    if (!it)
        return -1;
    BOOL old = (BOOL)(it->flags & (MF_GRAYED | MF_DISABLED));
    it->flags = (it->flags & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

BOOL SetMenuDefaultItem(HMENU m, UINT item, UINT)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* d = Find(m);
    if (!d)
        return FALSE;
    d->defaultItem = item;
    return TRUE;
}

// Copies the menu into Qt actions, one level per call. The caller holds g_menuLock. The result is
// a snapshot, so later changes to the HMENU don't show in an open pop-up.
static void BuildQMenu(QMenu* q, HMENU m)
{
    MenuData* d = Find(m);
    if (!d)
        return;
    for (const MenuItem& it : d->items)
    {
        if (it.flags & MF_SEPARATOR)
        {
            q->addSeparator();
            continue;
        }
        QString text = ui::ToQt(it.text.c_str());
        if (it.flags & MF_POPUP)
        {
            QMenu* sub = q->addMenu(text);
            // The sub-menu belongs to the QMenu it was added to and is deleted with it.
            BuildQMenu(sub, (HMENU)it.id);
            sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        QAction* a = q->addAction(text);
        // The command travels in the action's data, where ShowPopup reads it back after the menu
        // closes.
        a->setData(QVariant::fromValue((qulonglong)it.id));
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        if (it.flags & MF_CHECKED)
        {
            // Has to come before setChecked, which Qt ignores for an action that is not checkable.
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

// The menu as text for the UI tests, one line per item and "-" for a separator: "Open", a
// separator and "Exit" give "Open\n-\nExit". Sub-menus appear by their title only. The caller
// holds g_menuLock.
static std::string Describe(HMENU m)
{
    std::string s;
    MenuData* d = Find(m);
    if (!d)
        return s;
    for (const MenuItem& it : d->items)
    {
        if (!s.empty())
            s += '\n';
        s += (it.flags & MF_SEPARATOR) ? std::string("-") : it.text;
    }
    return s;
}

// While a menu bar's pop-up is open: Left on it, or Right on an item without
// a sub-menu, closes it for the title beside it, and the mouse over another
// title does the same for that title.
namespace
{
// TrackMenuBarItem fills in titles and current, and ShowPopup sets root and installs the filter on
// the pop-up and its sub-menus. Afterwards next is the title to go to, or still -1 when the pop-up
// closed for another reason.
class BarPopupSwitch : public QObject
{
public:
    QMenu* root = nullptr;
    std::vector<RECT> titles; // screen coordinates
    int current = 0;
    int next = -1;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        int n = (int)titles.size();
        // With a single title there is nowhere to go, so the events stay with Qt.
        if (n < 2)
            return false;
        if (e->type() == QEvent::KeyPress)
        {
            auto* k = static_cast<QKeyEvent*>(e);
            auto* m = qobject_cast<QMenu*>(o);
            // Only for the outermost pop-up: Left inside a sub-menu is left to Qt. The index wraps
            // around, so with 4 titles Left on title 0 gives (0 + 4 - 1) % 4 = 3.
            if (k->key() == Qt::Key_Left && m == root)
                return Switch((current + n - 1) % n);
            // On an item that has a sub-menu the key is passed on, so that Qt can open it.
            if (k->key() == Qt::Key_Right && m && (!m->activeAction() || !m->activeAction()->menu()))
                return Switch((current + 1) % n);
        }
        else if (e->type() == QEvent::MouseMove)
        {
            // The event may come from any of the open menus, each with its own origin, so the
            // screen position is the one to compare with titles.
            QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            for (int i = 0; i < n; ++i)
                if (i != current && PtInRect(&titles[(size_t)i], POINT{g.x(), g.y()}))
                    return Switch(i);
        }
        return false;
    }

private:
    bool Switch(int i)
    {
        // Set before closing, so that it is there once exec returns. Closing picks no action, so
        // ShowPopup returns 0 and the loop in TrackMenuBarItem goes on by next. The true result
        // keeps Qt from handling the event too.
        next = i;
        root->close();
        return true;
    }
};
} // namespace

// Shows a pop-up menu (or takes the test's answer) and gives the chosen
// command, 0 when it was dismissed.
static int ShowPopup(HMENU m, UINT flags, int x, int y, const char* kind, BarPopupSwitch* sw = nullptr)
{
    int chosen = 0;
    uitest::ShownModal what{kind, "", "", flags};
    {
        // The lock covers only the reading of the menu. If it were held while the pop-up is open,
        // other threads could not touch any menu until the user chose.
        std::lock_guard<std::recursive_mutex> g(g_menuLock);
        what.text = Describe(m);
    }
    // When a test has an answer ready, it becomes the chosen command and no Qt menu is made.
    if (!uitest::TakeAnswer(what, 0, &chosen))
    {
        QMenu q;
        {
            std::lock_guard<std::recursive_mutex> g(g_menuLock);
            BuildQMenu(&q, m);
        }
        // Comes after BuildQMenu, because findChildren finds only the sub-menus that exist by
        // then.
        if (sw)
        {
            sw->root = &q;
            q.installEventFilter(sw);
            for (QMenu* sub : q.findChildren<QMenu*>())
                sub->installEventFilter(sw);
        }
        // The thread's posted messages and timers go on while it is open.
        ui::ForeignModalPump pump([&q] { q.close(); });
        // Blocks until the pop-up closes and gives null when nothing was picked, which becomes
        // command 0.
        QAction* a = q.exec(QPoint(x, y));
        chosen = a ? (int)a->data().toULongLong() : 0;
    }
    return chosen;
}

namespace ui
{
// Grays the system commands to fit the window's state, tells the window, shows the menu and
// returns the choice. Nothing is sent for the chosen command here, that is up to the caller.
int TrackSystemMenu(HWND h, int x, int y)
{
    Wnd* w = Get(h);
    HMENU m = w ? GetSystemMenu(h, FALSE) : nullptr;
    if (!m)
        return 0;
    DWORD style = w->style;
    bool max = w->maximized, min = w->minimized;
    // A dialog's short menu lacks some of these commands. EnableMenuItem then just returns -1,
    // which is ignored.
    auto enable = [&](UINT id, bool on) { EnableMenuItem(m, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    // For a maximized window with all the boxes this leaves Restore and Minimize enabled and grays
    // Move, Size and Maximize.
    enable(SC_RESTORE, max || min);
    enable(SC_MOVE, !max);
    enable(SC_SIZE, !max && !min && (style & WS_THICKFRAME));
    enable(SC_MINIMIZE, !min && (style & WS_MINIMIZEBOX));
    enable(SC_MAXIMIZE, !max && (style & WS_MAXIMIZEBOX));
    SendMessage(h, WM_ENTERMENULOOP, FALSE, 0);
    SendMessage(h, WM_INITMENU, (WPARAM)m, 0);
    SendMessage(h, WM_INITMENUPOPUP, (WPARAM)m, MAKELPARAM(0, TRUE));
    // The handlers of the messages just sent may have destroyed the menu or the window, so both
    // are tested again before use.
    int chosen = IsMenu(m) ? ShowPopup(m, 0, x, y, "SystemMenu") : 0;
    if (IsWindow(h))
        SendMessage(h, WM_EXITMENULOOP, FALSE, 0);
    // A test's answer can name a grayed command, and it is dropped here. A command the menu lacks
    // goes the same way: GetMenuState then gives -1, which has the gray bits set.
    if (chosen && IsMenu(m) && (GetMenuState(m, (UINT)chosen, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)))
        chosen = 0;
    return chosen;
}
} // namespace ui

BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!IsMenu(m) || !IsWindow(owner))
        return FALSE;
    // Qt menus may only be used on the UI thread, so a call from another thread is repeated there
    // and its result handed back.
    if (!ui::IsUiThread())
        return ui::OnUi<BOOL>([&] { return TrackPopupMenu(m, flags, x, y, 0, owner, nullptr); });
    if (!(flags & TPM_NONOTIFY))
    {
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessage(owner, WM_INITMENU, (WPARAM)m, 0);
        SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)m, MAKELPARAM(0, 0));
    }
    int chosen = ShowPopup(m, flags, x, y, "TrackPopupMenu");
    if (!(flags & TPM_NONOTIFY))
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD the result is the command itself and the owner gets no WM_COMMAND.
    // Without it the result only tells whether something was chosen.
    if (flags & TPM_RETURNCMD)
        return chosen;
    // Posted and not sent, so the command runs after this call has returned and the owner has left
    // its menu loop.
    if (chosen)
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen != 0;
}

HMENU GetMenu(HWND h)
{
    ui::Wnd* w = ui::Get(h);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// The window shows the new menu bar (the frame is recalculated); the menu it
// replaces is the caller's again and is not destroyed.
BOOL SetMenu(HWND h, HMENU m)
{
    if (!ui::IsUiThread())
        return ui::OnUi<BOOL>([&] { return SetMenu(h, m); });
    ui::Wnd* w = ui::Get(h);
    if (!w || (w->style & WS_CHILD))
        return FALSE;
    if (m && !IsMenu(m))
        return FALSE;
    w->menu = m;
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

// Titles added or removed may change the rows the bar takes: then the frame
// is recalculated (WM_NCCALCSIZE, WM_SIZE), else only the bar is repainted.
BOOL DrawMenuBar(HWND h)
{
    if (!ui::IsUiThread())
        return ui::OnUi<BOOL>([&] { return DrawMenuBar(h); });
    ui::Wnd* w = ui::Get(h);
    if (!w || (w->style & WS_CHILD))
        return FALSE;
    RECT now = ui::ComputeNcLayout(w).client;
    if (!EqualRect(&now, &w->client))
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else
        ui::PaintNcMenuBar(h, -1, 0);
    return TRUE;
}

HMENU GetSystemMenu(HWND h, BOOL revert)
{
    if (!IsWindow(h))
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    auto it = g_sysMenus.find(h);
    // Reverting only throws the window's own copy away and returns null. The next call without
    // revert builds the default menu anew.
    if (revert)
    {
        if (it != g_sysMenus.end())
        {
            DestroyMenu(it->second);
            g_sysMenus.erase(it);
        }
        return nullptr;
    }
    // The stored handle may have been destroyed through DestroyMenu meanwhile. It is then treated
    // as absent, and a new menu takes its place in the map.
    if (it != g_sysMenus.end() && IsMenu(it->second))
        return it->second;
    HMENU m = CreatePopupMenu();
    // A window that can be neither sized, minimized nor maximized (a
    // dialog's frame) has only Move and Close.
    DWORD style = (DWORD)GetWindowLong(h, GWL_STYLE);
    bool full = (style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
    if (full)
        AppendMenu(m, MF_STRING, SC_RESTORE, "还原(&R)");
    AppendMenu(m, MF_STRING, SC_MOVE, "移动(&M)");
    if (full)
    {
        AppendMenu(m, MF_STRING, SC_SIZE, "大小(&S)");
        AppendMenu(m, MF_STRING, SC_MINIMIZE, "最小化(&N)");
        AppendMenu(m, MF_STRING, SC_MAXIMIZE, "最大化(&X)");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenu(m, MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
    g_sysMenus[h] = m;
    return m;
}

// Called by the window manager after WM_NCDESTROY: the window's system menu
// goes with it.
namespace ui
{
void ForgetWindowSystemMenu(HWND h)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    // The menu bar goes with its window.
    if (Wnd* w = Get(h); w && !(w->style & WS_CHILD) && w->menu)
    {
        HMENU bar = w->menu;
        // Taken off the window before it is destroyed, so the window doesn't keep a dead handle.
        w->menu = nullptr;
        if (IsMenu(bar))
            DestroyMenu(bar);
    }
    auto it = g_sysMenus.find(h);
    if (it == g_sysMenus.end())
        return;
    HMENU m = it->second;
    g_sysMenus.erase(it);
    if (IsMenu(m))
        DestroyMenu(m);
}
} // namespace ui

// ---- the menu bar ----
namespace ui
{
// A stock object, shared by everyone, so it is selected but never deleted.
static HFONT MenuFont() { return (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

// The titles laid out in rows of SM_CYMENU from bar's top left: a title
// that does not fit the row any more, or one marked MF_MENUBREAK or
// MF_MENUBARBREAK, begins the next row.
static std::vector<RECT> LayOutBar(HMENU m, const RECT& bar, int* rows)
{
    std::vector<RECT> out;
    // Texts and flags are copied under the lock, so the measuring below can run without it.
    std::vector<std::pair<std::string, UINT>> titles;
    *rows = 1;
    {
        std::lock_guard<std::recursive_mutex> g(g_menuLock);
        MenuData* d = Find(m);
        if (!d)
            return out;
        // A separator gets an empty title instead of being left out. That keeps rectangle i
        // matched to item i, which DrawMenuBarItems and TrackMenuBarItem rely on.
        for (const MenuItem& it : d->items)
            titles.emplace_back((it.flags & MF_SEPARATOR) ? std::string() : it.text, it.flags);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    int rowH = GetSystemMetrics(SM_CYMENU);
    int x = bar.left, row = 0;
    for (const auto& [t, flags] : titles)
    {
        // The title without its accelerator text; '&' marks take no room.
        std::string title = t.substr(0, t.find('\t'));
        RECT calc{0, 0, 0, 0};
        DrawText(dc, title.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
        // The 12 extra pixels are the room around the text, so a text 30 wide takes 42.
        int cx = (int)(calc.right - calc.left) + 12;
        // In a bar from 0 to 100, titles of 42 start at 0 and 42. The third would end at 126, so
        // it begins row 1 at 0. The first test keeps a title wider than the bar from leaving an
        // empty row before it.
        if (x > bar.left && (x + cx > bar.right || (flags & (MF_MENUBREAK | MF_MENUBARBREAK))))
        {
            ++row;
            x = bar.left;
        }
        int top = bar.top + row * rowH;
        // The right edge is cut at the bar's, and the bottom stays one pixel short of the row.
        out.push_back(RECT{x, top, std::min((int)bar.right, x + cx), top + rowH - 1});
        x += cx;
    }
    // The old font goes back before the DC is deleted, so the stock font is not left selected in
    // it.
    SelectObject(dc, old);
    DeleteDC(dc);
    *rows = row + 1;
    return out;
}

std::vector<RECT> MenuBarItemRects(HMENU m, const RECT& bar)
{
    int rows;
    return LayOutBar(m, bar, &rows);
}

int MenuBarRows(HMENU m, int width)
{
    int rows;
    // Only the width matters for counting rows. A negative width counts as 0, where each title
    // takes a row of its own. A menu without titles still counts as one row.
    LayOutBar(m, RECT{0, 0, std::max(0, width), 0}, &rows);
    return rows;
}

// Here state is 0 for plain, 1 for a raised title (the keyboard is on it) and 2 for a sunken one
// (its pop-up is open). It applies to the title item alone, and -1 marks none.
void DrawMenuBarItems(HDC dc, HMENU m, const RECT& bar, int item, int state)
{
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    std::vector<RECT> rects = MenuBarItemRects(m, bar);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < rects.size(); ++i)
    {
        std::string text;
        UINT flags = 0;
        {
            // The menu may have changed since the layout, so each item is looked up again and
            // drawing stops if it is gone. The lock is released before the drawing calls.
            std::lock_guard<std::recursive_mutex> g(g_menuLock);
            MenuData* d = Find(m);
            if (!d || i >= d->items.size())
                break;
            text = d->items[i].text.substr(0, d->items[i].text.find('\t'));
            flags = d->items[i].flags;
        }
        RECT r = rects[i];
        if ((int)i == item && state)
        {
            RECT e = r;
            DrawEdge(dc, &e, state == 2 ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        RECT t = r;
        // An open title moves one pixel right and down with its sunken edge, so it looks pressed.
        if ((int)i == item && state == 2)
            OffsetRect(&t, 1, 1);
        // The disabled look is two texts: a highlight one pixel lower right, then the gray one
        // over it.
        if (flags & (MF_GRAYED | MF_DISABLED))
        {
            RECT s = t;
            OffsetRect(&s, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
            DrawText(dc, text.c_str(), -1, &s, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        }
        else
            SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        DrawText(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SelectObject(dc, old);
}

void PaintNcMenuBar(HWND h, int item, int state)
{
    Wnd* w = Get(h);
    if (!w || !MenuBarHeight(w))
        return;
    // While redrawing is off for the window, the paint is only noted in ncPaintNeeded.
    if (!w->redraw)
    {
        w->ncPaintNeeded = true;
        return;
    }
    NcLayout l = ComputeNcLayout(w);
    if (HDC dc = GetWindowDC(h))
    {
        DrawMenuBarItems(dc, w->menu, l.menu, item, state);
        ReleaseDC(h, dc);
    }
}

// The index of the title whose mark fits the character, or -1. For "A && B&x" the doubled mark is
// skipped as a literal "&", and then x or X matches.
int MenuBarMnemonic(HMENU m, unsigned char ch)
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    MenuData* d = Find(m);
    if (!d || !ch)
        return -1;
    // Only A to Z are folded, so the result doesn't depend on the locale.
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < d->items.size(); ++i)
    {
        const std::string& t = d->items[i].text;
        // Stops one byte before the end, since a mark needs a character after it.
        for (size_t k = 0; k + 1 < t.size(); ++k)
        {
            unsigned char c = (unsigned char)t[k];
            if (c >= 0x81)
            {
                ++k; // a double-byte character is never a mark
                continue;
            }
            if (c != '&')
                continue;
            unsigned char n = (unsigned char)t[k + 1];
            if (n == '&')
            {
                ++k;
                continue;
            }
            if (lower(n) == lower(ch))
                return (int)i;
            // Only the first real mark of a title counts, so after a mismatch the search goes on
            // with the next title.
            break;
        }
    }
    return -1;
}

void TrackMenuBarItem(HWND h, int item)
{
    Wnd* w = Get(h);
    if (!w || !MenuBarHeight(w))
        return;
    HMENU bar = w->menu;
    UINT flags;
    UINT_PTR id;
    {
        // The flags and id are copied out, because the handlers of the messages below may change
        // the menu and move its items.
        std::lock_guard<std::recursive_mutex> g(g_menuLock);
        MenuData* d = Find(bar);
        if (!d || item < 0 || (size_t)item >= d->items.size())
            return;
        flags = d->items[(size_t)item].flags;
        id = d->items[(size_t)item].id;
    }
    if (flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))
        return;
    SendMessage(h, WM_ENTERMENULOOP, FALSE, 0);
    SendMessage(h, WM_INITMENU, (WPARAM)bar, 0);
    int chosen = 0;
    // A title without a sub-menu is a command of its own: the loop is skipped and the command is
    // posted at the end.
    if (!(flags & MF_POPUP))
        chosen = (int)id;
    // One pop-up after the other while the arrows or the mouse move along
    // the titles.
    while ((flags & MF_POPUP) && IsWindow(h))
    {
        HMENU sub = (HMENU)id;
        PaintNcMenuBar(h, item, 2);
        SendMessage(h, WM_MENUSELECT, MAKEWPARAM(item, MF_POPUP | MF_HILITE), (LPARAM)bar);
        SendMessage(h, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(item, FALSE));
        BarPopupSwitch sw;
        sw.current = item;
        POINT at{0, 0};
        // The window is looked up again, since the messages just sent may have destroyed it, and w
        // would then point nowhere.
        if ((w = Get(h)))
        {
            NcLayout l = ComputeNcLayout(w);
            // The titles are laid out again for every pop-up, as a handler may have changed the
            // bar. The offset turns window coordinates into the screen ones BarPopupSwitch
            // compares with the mouse.
            std::vector<RECT> rects = MenuBarItemRects(bar, l.menu);
            QPoint o = WindowOriginOnScreen(w);
            for (RECT r : rects)
            {
                OffsetRect(&r, o.x(), o.y());
                sw.titles.push_back(r);
            }
            // The pop-up opens at the lower left corner of its title.
            if ((size_t)item < rects.size())
                at = POINT{sw.titles[(size_t)item].left, sw.titles[(size_t)item].bottom};
        }
        if (IsMenu(sub))
            chosen = ShowPopup(sub, 0, at.x, at.y, "MenuBar", &sw);
        // The loop goes on only when the pop-up closed to switch titles. A chosen command or a
        // plain dismissal ends it.
        if (chosen || sw.next < 0)
            break;
        // The next title is read afresh, because the menu may have changed while the pop-up was
        // open.
        std::lock_guard<std::recursive_mutex> g(g_menuLock);
        MenuData* d = Find(bar);
        if (!d || (size_t)sw.next >= d->items.size())
            break;
        const MenuItem& nextItem = d->items[(size_t)sw.next];
        // Moving onto a grayed title or one that is a plain command ends the menu and doesn't run
        // that command.
        if (!(nextItem.flags & MF_POPUP) || (nextItem.flags & (MF_GRAYED | MF_DISABLED)))
            break;
        item = sw.next;
        flags = nextItem.flags;
        id = nextItem.id;
    }
    if (!IsWindow(h))
        return;
    // The value 0xFFFF with a null menu tells the window that the menu has closed, so it can clear
    // a help text shown for the selection.
    SendMessage(h, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(h, WM_EXITMENULOOP, FALSE, 0);
    PaintNcMenuBar(h, -1, 0);
    if (chosen)
        PostMessage(h, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

// A message loop of its own that runs until a title is opened, the mode is left by key or click,
// or another window becomes active. What ended it is kept in open or pending and carried out only
// after the loop.
void MenuBarKeyboardMode(HWND h)
{
    Wnd* w = Get(h);
    if (!w || !MenuBarHeight(w))
        return;
    int n = GetMenuItemCount(w->menu);
    if (n <= 0)
        return;
    int hot = 0, open = -1;
    PaintNcMenuBar(h, hot, 1);
    HWND active = GetActiveWindow();
    MSG m;
    bool havePending = false;
    MSG pending{};
    while (IsWindow(h))
    {
        if (!GetMessage(&m, nullptr, 0, 0))
        {
            // WM_QUIT was taken from the queue here, so it is posted again for the outer message
            // loop, which would otherwise never see it.
            PostQuitMessage((int)m.wParam);
            break;
        }
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
        {
            UINT vk = (UINT)m.wParam;
            if (vk == VK_LEFT || vk == VK_RIGHT)
            {
                // Wraps at both ends: with 3 titles, Left on title 0 gives (0 + 2) % 3 = 2.
                hot = (hot + (vk == VK_RIGHT ? 1 : n - 1)) % n;
                PaintNcMenuBar(h, hot, 1);
                continue;
            }
            if (vk == VK_RETURN || vk == VK_DOWN || vk == VK_UP)
            {
                open = hot;
                break;
            }
            if (vk == VK_ESCAPE || vk == VK_MENU || vk == VK_F10)
                break;
            // The key is translated but not dispatched, so the window doesn't react to it while
            // the bar has the keyboard.
            TranslateMessage(&m); // a letter comes as its character next
            continue;
        }
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR)
        {
            Wnd* ww = Get(h);
            int item = ww ? MenuBarMnemonic(ww->menu, (unsigned char)m.wParam) : -1;
            if (item >= 0)
            {
                open = item;
                break;
            }
            MessageBeep(0);
            continue;
        }
        if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
            continue;
        bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
                     m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN;
        if (press)
        {
            // A click ends the menu mode and then does what it does.
            pending = m;
            havePending = true;
            break;
        }
        // Messages other than keys and clicks go on as usual, so painting and timers don't stop
        // during the mode.
        TranslateMessage(&m);
        DispatchMessage(&m);
        // Another window activated: the menu mode is over.
        if (GetActiveWindow() != active)
            break;
    }
    // A message dispatched in the loop may have destroyed the window, and then there is no bar to
    // repaint or open.
    if (!IsWindow(h))
        return;
    PaintNcMenuBar(h, -1, 0);
    if (open >= 0)
        TrackMenuBarItem(h, open);
    // The kept click is dispatched after the bar is drawn plain again. Dispatched inside the loop,
    // its handler would run while the menu mode was still on.
    if (havePending)
        DispatchMessage(&pending);
}
} // namespace ui

namespace uitest
{
size_t SystemMenuCount()
{
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    return g_sysMenus.size();
}
} // namespace uitest

static void FillFromTemplate(HMENU m, const std::vector<MenuItemTemplate>& items)
{
    for (const auto& it : items)
    {
        // Children make an item a sub-menu even when its flags lack MF_POPUP.
        if (!it.children.empty() || (it.flags & MF_POPUP))
        {
            HMENU sub = CreatePopupMenu();
            // The sub-menu is filled first and then hung on m, which destroys it along with itself
            // from then on.
            FillFromTemplate(sub, it.children);
            AppendMenu(m, MF_POPUP | (it.flags & (MF_GRAYED | MF_DISABLED)), (UINT_PTR)sub, it.text.c_str());
        }
        else if (it.flags & MF_SEPARATOR)
            AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenu(m, MF_STRING | (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), it.id, it.text.c_str());
    }
}

// The result belongs to the caller, with its sub-menus, until it is destroyed or given to a window
// through SetMenu.
HMENU LoadMenu(HINSTANCE module, LPCSTR name)
{
    MenuTemplate t;
    if (!ResLoadMenu(module, name, &t))
        return nullptr;
    HMENU m = CreateMenu();
    FillFromTemplate(m, t.items);
    return m;
}

// ---- CMenu ----
CMenu::~CMenu()
{
    if (m_hMenu)
        DestroyMenu();
}

HMENU CMenu::SafeOf(const CMenu* m) { return m ? m->m_hMenu : nullptr; }

// Repeated calls give the same wrapper until the menu is destroyed. The caller must neither delete
// nor keep it beyond that. A CMenu that holds the handle through Attach is not looked for, so it
// isn't the object returned.
CMenu* CMenu::FromHandle(HMENU m)
{
    if (!m)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    auto it = g_tempMenus.find(m);
    if (it != g_tempMenus.end())
        return it->second;
    if (!Find(m))
        return nullptr;
    CMenu* w = new CMenu();
    w->m_hMenu = m;
    g_tempMenus[m] = w;
    return w;
}

BOOL CMenu::Attach(HMENU m)
{
    // An object that already holds a menu refuses another one, so the first can't be lost by
    // overwriting. A failed load arrives here as null and gives FALSE too.
    if (!m || m_hMenu)
        return FALSE;
    m_hMenu = m;
    return TRUE;
}

// Gives up ownership without destroying: the destructor then leaves the menu alone.
HMENU CMenu::Detach()
{
    HMENU m = m_hMenu;
    m_hMenu = nullptr;
    return m;
}

BOOL CMenu::LoadMenu(LPCSTR name) { return Attach(::LoadMenu(AfxFindResourceHandle(name, RT_MENU), name)); }

BOOL CMenu::DestroyMenu()
{
    // The handle is moved to a local first. When this object is a wrapper from FromHandle, the
    // global DestroyMenu deletes it, so no member may be touched after that call.
    HMENU m = Detach();
    return m ? ::DestroyMenu(m) : FALSE;
}

int CMenu::GetMenuString(UINT id, CString& out, UINT flags) const
{
    char buf[512];
    // The text is cut at 511 bytes by the buffer. When there is no such item, the buffer comes
    // back empty, and so does out.
    int n = ::GetMenuString(m_hMenu, id, buf, sizeof(buf), flags);
    out = buf;
    return n;
}

void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT r)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, CWnd::SafeHwndOf(owner), r);
}

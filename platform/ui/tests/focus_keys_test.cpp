// Focus and keys through real input: Tab into and within child dialogs,
// arrows inside a child dialog's group, the focus WM_INITDIALOG asks for, a
// push button that loses the focus while held, the context menu from the
// mouse and the keyboard, and accelerators of disabled menu items.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
DialogItemTemplate Item(const char* cls, const char* text, int id, DWORD style, RECT r)
{
    DialogItemTemplate it;
    it.className = cls;
    it.text = text;
    it.id = id;
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.rect = r;
    return it;
}

DialogTemplate MainTemplate()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.rect = RECT{0, 0, 260, 200};
    t.caption = "main";
    t.fontFace = "宋体";
    t.fontSize = 9;
    t.items.push_back(Item("EDIT", "", 10, WS_TABSTOP | WS_BORDER, RECT{5, 5, 60, 17}));
    t.items.push_back(Item("BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{200, 180, 250, 194}));
    return t;
}

// A child page: two edits, or an edit and a group of three radio buttons.
DialogTemplate PageTemplate(int base, bool radios, int top)
{
    DialogTemplate t;
    t.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    t.rect = RECT{5, top, 250, top + 60};
    t.fontFace = "宋体";
    t.fontSize = 9;
    t.items.push_back(Item("EDIT", "", base, WS_TABSTOP | WS_BORDER, RECT{5, 5, 60, 17}));
    if (!radios)
        t.items.push_back(Item("EDIT", "", base + 1, WS_TABSTOP | WS_BORDER, RECT{65, 5, 120, 17}));
    else
        for (int i = 0; i < 3; ++i)
            t.items.push_back(Item("BUTTON", "r", base + 1 + i,
                                   (i == 0 ? WS_TABSTOP | WS_GROUP : 0) | BS_AUTORADIOBUTTON,
                                   RECT{65 + 30 * i, 5, 90 + 30 * i, 17}));
    return t;
}

// A main dialog with two child pages, through the framework: the keys go
// through the thread's filter, where a child page leaves them to its parent.
struct PagedDialog
{
    DialogTemplate mainTpl = MainTemplate();
    DialogTemplate page1Tpl = PageTemplate(20, false, 30);
    DialogTemplate page2Tpl = PageTemplate(30, true, 100);
    CDialog main, page1, page2;
    PagedDialog()
    {
        main.CreateIndirect(&mainTpl, nullptr);
        page1.CreateIndirect(&page1Tpl, &main);
        page2.CreateIndirect(&page2Tpl, &main);
    }
    ~PagedDialog()
    {
        page1.DestroyWindow();
        page2.DestroyWindow();
        main.DestroyWindow();
    }
    HWND Ctl(int id)
    {
        for (CDialog* d : {&main, &page1, &page2})
            if (HWND h = ::GetDlgItem(d->m_hWnd, id))
                return h;
        return nullptr;
    }
    int Press(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        uitest::TypeKey(::GetFocus(), qtKey, mods);
        uitest::Pump();
        return ::GetDlgCtrlID(::GetFocus());
    }
};

TEST(DialogFocus, TabWalksIntoAndWithinChildPagesBothWays)
{
    PagedDialog d;
    ::SetFocus(d.Ctl(10));
    // Creation order: the main dialog's controls, then each page's.
    const std::vector<int> forward = {IDOK, 20, 21, 30, 31, 10};
    for (int id : forward)
        EXPECT_EQ(d.Press(Qt::Key_Tab), id);
    const std::vector<int> backward = {31, 30, 21, 20, IDOK, 10};
    for (int id : backward)
        EXPECT_EQ(d.Press(Qt::Key_Backtab, Qt::ShiftModifier), id);
    // A hidden page is passed over, and so is a disabled one.
    d.page1.ShowWindow(SW_HIDE);
    ::SetFocus(d.Ctl(10));
    EXPECT_EQ(d.Press(Qt::Key_Tab), IDOK);
    EXPECT_EQ(d.Press(Qt::Key_Tab), 30);
    d.page1.ShowWindow(SW_SHOW);
    d.page2.EnableWindow(FALSE);
    ::SetFocus(d.Ctl(21));
    EXPECT_EQ(d.Press(Qt::Key_Tab), 10);
}

TEST(DialogFocus, ArrowsMoveWithinTheGroupOfAChildPage)
{
    PagedDialog d;
    ::SetFocus(d.Ctl(31));
    EXPECT_EQ(d.Press(Qt::Key_Right), 32);
    EXPECT_EQ(d.Press(Qt::Key_Right), 33);
    EXPECT_EQ(d.Press(Qt::Key_Right), 31) << "the group wraps inside the page";
    EXPECT_EQ(d.Press(Qt::Key_Left), 33);
    // The automatic radio button is chosen as the focus arrives.
    EXPECT_EQ(::SendMessage(d.Ctl(33), BM_GETCHECK, 0, 0), BST_CHECKED);
}

struct InitCase
{
    BOOL answer;     // what WM_INITDIALOG returns
    bool focusOther; // the handler puts the focus on the second edit
    int focusId;     // where the focus is after creation
    bool selected;   // the first edit's text is selected
};

INT_PTR CALLBACK InitProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_INITDIALOG)
        return FALSE;
    auto* c = (InitCase*)lp;
    // wParam names the control that gets the focus by default.
    EXPECT_EQ(::GetDlgCtrlID((HWND)wp), 11);
    if (c->focusOther)
        ::SetFocus(::GetDlgItem(h, 12));
    return c->answer;
}

TEST(DialogFocus, InitDialogNamesTheFocusAndTrueFocusesTheFirstTabStop)
{
    const InitCase cases[] = {
        {TRUE, false, 11, true},
        {TRUE, true, 11, true}, // TRUE wins over the handler's choice
        {FALSE, true, 12, false},
    };
    for (InitCase c : cases)
    {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.rect = RECT{0, 0, 150, 60};
        t.items.push_back(Item("STATIC", "label", 13, 0, RECT{5, 5, 40, 15}));
        t.items.push_back(Item("EDIT", "12345", 11, WS_TABSTOP | WS_BORDER, RECT{45, 5, 100, 17}));
        t.items.push_back(Item("EDIT", "abc", 12, WS_TABSTOP | WS_BORDER, RECT{45, 25, 100, 37}));
        HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, &InitProc, (LPARAM)&c);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), c.focusId) << c.answer << c.focusOther;
        DWORD from = 0, to = 0;
        ::SendMessage(::GetDlgItem(dlg, 11), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
        EXPECT_EQ(from == 0 && to == 5, c.selected) << c.answer << c.focusOther;
        DestroyWindow(dlg);
    }
}

// A field whose check fails when it loses the focus takes the focus back,
// as the order page's price does.
struct CheckedField
{
    HWND dlg = nullptr, field = nullptr, button = nullptr;
    int clicks = 0;
    bool failing = true;
    static INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = (CheckedField*)GetWindowLongPtr(h, GWLP_USERDATA);
        if (msg == WM_INITDIALOG)
        {
            SetWindowLongPtr(h, GWLP_USERDATA, lp);
            return TRUE;
        }
        if (msg == WM_COMMAND && self)
        {
            if (LOWORD(wp) == 11 && HIWORD(wp) == EN_KILLFOCUS && self->failing)
                ::SetFocus(self->field);
            if (LOWORD(wp) == 12 && HIWORD(wp) == BN_CLICKED)
                ++self->clicks;
            return TRUE;
        }
        return FALSE;
    }
    CheckedField()
    {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.rect = RECT{0, 0, 150, 60};
        t.items.push_back(Item("EDIT", "12", 11, WS_TABSTOP | WS_BORDER, RECT{5, 5, 60, 17}));
        t.items.push_back(Item("BUTTON", "下单", 12, WS_TABSTOP | BS_PUSHBUTTON, RECT{70, 5, 120, 19}));
        dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, &Proc, (LPARAM)this);
        field = ::GetDlgItem(dlg, 11);
        button = ::GetDlgItem(dlg, 12);
    }
    ~CheckedField() { DestroyWindow(dlg); }
};

TEST(DialogFocus, APushButtonThatLosesTheFocusWhilePressedGivesUpTheClick)
{
    CheckedField f;
    ::SetFocus(f.field);
    uitest::Click(f.button, 10, 5);
    uitest::Pump(f.dlg);
    EXPECT_EQ(f.clicks, 0) << "the click went out while the field's check failed";
    EXPECT_EQ(::GetFocus(), f.field);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(::SendMessage(f.button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // Once the field passes, the same click goes through.
    f.failing = false;
    uitest::Click(f.button, 10, 5);
    uitest::Pump(f.dlg);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(::GetFocus(), f.button);
    // Space held on the button, then the focus taken away: no click either.
    ::SetFocus(f.button);
    ::SendMessage(f.button, WM_KEYDOWN, VK_SPACE, 0);
    ::SetFocus(f.field);
    ::SendMessage(f.button, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(f.clicks, 1);
}

// Where WM_CONTEXTMENU arrives: the window it came from and the point.
struct MenuLog
{
    std::vector<std::pair<HWND, LPARAM>> seen;
    LRESULT rclickAnswer = 0;
};
MenuLog* g_menuLog = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CONTEXTMENU)
    {
        g_menuLog->seen.push_back({(HWND)wp, lp});
        return 0;
    }
    if (msg == WM_NOTIFY && ((NMHDR*)lp)->code == (UINT)NM_RCLICK)
        return g_menuLog->rclickAnswer;
    return DefWindowProc(h, msg, wp, lp);
}

TEST(ContextMenu, ComesFromRightClickMenuKeyAndShiftF10)
{
    MenuLog log;
    g_menuLog = &log;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ParentProc;
    wc.lpszClassName = "ContextMenuParent";
    RegisterClassEx(&wc);
    HWND parent = CreateWindowEx(0, "ContextMenuParent", "p", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 100, 50, parent,
                                (HMENU)1, nullptr, nullptr);
    HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 120, 10, 150, 100, parent,
                               (HMENU)2, nullptr, nullptr);
    const LPARAM keyboard = MAKELPARAM(0xFFFF, 0xFFFF);
    POINT at{20, 30};
    ClientToScreen(child, &at);
    POINT inList{15, 40};
    ClientToScreen(list, &inList);
    struct Case
    {
        const char* what;
        std::function<void()> input;
        LRESULT rclickAnswer;
        std::vector<std::pair<HWND, LPARAM>> expected;
    };
    const Case cases[] = {
        {"right click", [&] { uitest::Click(child, 20, 30, Qt::RightButton); }, 0,
         {{child, MAKELPARAM(at.x, at.y)}}},
        {"menu key", [&] { ::SetFocus(child); uitest::TypeKey(child, Qt::Key_Menu); }, 0, {{child, keyboard}}},
        {"Shift+F10", [&] { ::SetFocus(child); uitest::TypeKey(child, Qt::Key_F10, Qt::ShiftModifier); }, 0,
         {{child, keyboard}}},
        {"list right click", [&] { uitest::Click(list, 15, 40, Qt::RightButton); }, 0,
         {{list, MAKELPARAM(inList.x, inList.y)}}},
        {"list right click taken by NM_RCLICK", [&] { uitest::Click(list, 15, 40, Qt::RightButton); }, 1, {}},
    };
    for (const Case& c : cases)
    {
        log.seen.clear();
        log.rclickAnswer = c.rclickAnswer;
        c.input();
        uitest::Pump();
        EXPECT_EQ(log.seen, c.expected) << c.what;
    }
    DestroyWindow(parent);
    g_menuLog = nullptr;
}

enum
{
    ID_ENABLED = 501,
    ID_GRAYED = 502,
    ID_UPDATED = 503 // disabled by the window when its pop-up is brought up to date
};

std::vector<UINT>* g_commands = nullptr;
LRESULT CALLBACK AccelProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND)
        g_commands->push_back(LOWORD(wp));
    if (msg == WM_INITMENUPOPUP)
        EnableMenuItem((HMENU)wp, ID_UPDATED, MF_BYCOMMAND | MF_GRAYED);
    return DefWindowProc(h, msg, wp, lp);
}

TEST(Accelerators, GrayedOrDisabledMenuItemsSendNoCommand)
{
    std::vector<UINT> commands;
    g_commands = &commands;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &AccelProc;
    wc.lpszClassName = "AccelFrame";
    RegisterClassEx(&wc);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, ID_ENABLED, "&Enabled");
    AppendMenu(file, MF_STRING | MF_GRAYED, ID_GRAYED, "&Grayed");
    AppendMenu(file, MF_STRING, ID_UPDATED, "&Updated");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
    HWND frame = CreateWindowEx(0, "AccelFrame", "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                bar, nullptr, nullptr);
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'E', ID_ENABLED},
                    {FVIRTKEY | FCONTROL, 'G', ID_GRAYED},
                    {FVIRTKEY | FCONTROL, 'U', ID_UPDATED},
                    {FVIRTKEY | FCONTROL, 'N', 777}}; // no menu item: always sent
    HACCEL table = CreateAcceleratorTable(keys, 4);
    ::SetFocus(frame);
    struct Case
    {
        int key;
        std::vector<UINT> sent;
    };
    const Case cases[] = {{Qt::Key_E, {ID_ENABLED}}, {Qt::Key_G, {}}, {Qt::Key_U, {}}, {Qt::Key_N, {777}}};
    for (const Case& c : cases)
    {
        commands.clear();
        uitest::TypeKey(frame, c.key, Qt::ControlModifier);
        MSG m;
        int taken = 0;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        {
            if (m.message == WM_KEYDOWN && m.wParam == (WPARAM)c.key)
            {
                // The key is taken even when nothing is sent.
                taken += TranslateAccelerator(frame, table, &m);
                continue;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        EXPECT_EQ(taken, 1) << c.key;
        EXPECT_EQ(commands, c.sent) << c.key;
    }
    DestroyAcceleratorTable(table);
    DestroyWindow(frame);
    g_commands = nullptr;
}
} // namespace

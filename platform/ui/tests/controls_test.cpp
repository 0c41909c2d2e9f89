// The basic controls' messages and notifications: buttons, edits, list
// boxes, combo boxes; owner drawing; painting into the window surfaces.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <string>
#include <cstdlib>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// ParentProc appends here in arrival order and keeps repeats, so a test can ask whether a code
// came at all through Has or compare the exact sequence. Tests clear it again just before the
// action they look at; otherwise traffic from creating or focusing a control would count as its
// result.
std::vector<std::pair<int, int>> g_notes; // (id, code)
// Holds one CtlType for each WM_DRAWITEM the parent received, so the owner-draw test can show that
// the request arrived before it looks at pixels.
std::vector<UINT> g_drawn;

// Records what child controls tell their parent. A WM_COMMAND is noted and still falls through to
// DefWindowProc, while the two owner-draw messages are answered here with TRUE, which tells the
// sender they were handled.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // For a control's notification lParam is the control's window; for menu and accelerator
    // commands it is zero, so those stay out of the record. The low word of wParam is the id and
    // the high word the code: a click on control 50 is stored as (50, BN_CLICKED).
    if (m == WM_COMMAND && lp)
        g_notes.emplace_back(LOWORD(wp), HIWORD(wp));
    if (m == WM_DRAWITEM)
    {
        auto* dis = (DRAWITEMSTRUCT*)lp;
        g_drawn.push_back(dis->CtlType);
        // Black is far from the 3-D face colour behind the control, so a single pixel read later
        // tells whether this ran. A stock brush must not be deleted, hence no clean-up.
        FillRect(dis->hDC, &dis->rcItem, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return TRUE;
    }
    if (m == WM_MEASUREITEM)
    {
        ((MEASUREITEMSTRUCT*)lp)->itemHeight = 20;
        return TRUE;
    }
    return DefWindowProc(h, m, wp, lp);
}

// Gives a test a fresh visible parent and empty records. The caller owns the window and destroys
// it at the end, which takes the child controls with it.
HWND Parent()
{
    // A class name can be registered once, while the tests call this many times, so the flag keeps
    // the registration to the first call.
    static bool reg = false;
    if (!reg)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &ParentProc;
        wc.lpszClassName = "NoteParent";
        // A class background may be a system colour index plus one in place of a real brush; the
        // one added keeps index 0 from reading as no brush. The owner-draw test reads this colour
        // back at (200, 200).
        wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_3DFACE + 1);
        RegisterClass(&wc);
        reg = true;
    }
    HWND h = CreateWindowEx(0, "NoteParent", "p", WS_POPUP | WS_VISIBLE, 10, 10, 320, 240, nullptr, nullptr, nullptr, nullptr);
    // Cleared after the window is made, so nothing sent during creation or left by an earlier test
    // is seen.
    g_notes.clear();
    g_drawn.clear();
    return h;
}

// Tells whether the pair was recorded at least once, with no word on order or number. Tests that
// care about the sequence filter g_notes themselves.
bool Has(int id, int code)
{
    for (auto& n : g_notes)
        if (n.first == id && n.second == code)
            return true;
    return false;
}
} // namespace

// Each row makes one kind of button, asks for its dialog code, clicks it once and reads the check
// state. The part after the loop takes a plain push button through a cancelled press and a press
// by keyboard.
TEST(Controls, ButtonKindsAnswerTheirMessages)
{
    HWND p = Parent();
    struct Case
    {
        DWORD style;
        LRESULT dlgCode;
        // The state after exactly one click on an unchecked button. BS_CHECKBOX stays unchecked
        // because that kind leaves the change to its parent, and ParentProc merely records the
        // click; BS_AUTO3STATE goes to checked first and would reach the indeterminate state with
        // a second click.
        UINT checkAfterClick;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, 0},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, 0},
        {BS_AUTOCHECKBOX, DLGC_BUTTON, BST_CHECKED},
        {BS_CHECKBOX, DLGC_BUTTON, BST_UNCHECKED},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, BST_CHECKED},
        {BS_AUTO3STATE, DLGC_BUTTON, BST_CHECKED},
        // An owner-drawn button is no push button to the dialog manager: a
        // class that draws a push button adds the push codes itself.
        {BS_OWNERDRAW, DLGC_BUTTON, 0},
    };
    int id = 10;
    for (auto& c : cases)
    {
        // For a child window the menu parameter carries the control id. The id goes through
        // uintptr_t so that the integer has pointer size before it becomes a handle.
        HWND b = CreateWindowEx(0, "Button", "b", WS_CHILD | WS_VISIBLE | c.style, 5, 5, 80, 20, p, (HMENU)(uintptr_t)id,
                                nullptr, nullptr);
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.dlgCode) << c.style;
        // Anything sent while the button was being created is dropped, so BN_CLICKED below can
        // come from this click alone.
        g_notes.clear();
        uitest::Click(b, 4, 4);
        uitest::Pump();
        EXPECT_TRUE(Has(id, BN_CLICKED)) << c.style;
        EXPECT_EQ((UINT)SendMessage(b, BM_GETCHECK, 0, 0), c.checkAfterClick) << c.style;
        DestroyWindow(b);
        ++id;
    }
    // A click that leaves the button before the release is no click.
    HWND b = CreateWindowEx(0, "Button", "b", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, p, (HMENU)50, nullptr, nullptr);
    g_notes.clear();
    // Press and release are sent as separate messages because they need different points.
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // The button is 80 pixels wide, so x = 200 is well outside it and the release has to cancel
    // the press shown by BST_PUSHED above.
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(200, 3));
    EXPECT_FALSE(Has(50, BN_CLICKED));
    // The space bar clicks.
    SetFocus(b);
    // No clearing is needed first: the check above has just shown that the record holds no
    // BN_CLICKED for id 50, so one found afterwards must come from these two keys.
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(b, WM_KEYUP, VK_SPACE, 0);
    EXPECT_TRUE(Has(50, BN_CLICKED));
    DestroyWindow(p);
}

// Follows one edit control through a chain of changes. Each step starts from the text the one
// before left, so the order of the steps matters.
TEST(Controls, EditLimitSelectionUndoAndPassword)
{
    HWND p = Parent();
    HWND e = CreateWindowEx(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 120, 22, p,
                            (HMENU)7, nullptr, nullptr);
    // The limit counts bytes, and each of the three characters inserted next takes two. 中文 fills 4
    // of the 5 bytes; the third character would need 6, so it is dropped whole and the last byte
    // stays unused.
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    g_notes.clear();
    SendMessage(e, EM_REPLACESEL, TRUE, (LPARAM)"中文字");
    char buf[32];
    GetWindowText(e, buf, sizeof(buf));
    EXPECT_STREQ(buf, "中文"); // the limit never splits a double-byte character
    // A shortened insertion is reported twice over: as an overflow by EN_MAXTEXT, and as a change
    // by EN_UPDATE and EN_CHANGE, since part of the text did go in.
    EXPECT_TRUE(Has(7, EN_MAXTEXT));
    EXPECT_TRUE(Has(7, EN_UPDATE));
    EXPECT_TRUE(Has(7, EN_CHANGE));
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    // Positions are byte offsets as well, so 0 to 2 covers just the first character. Replacing it
    // with one byte turns 中文 into x文.
    SendMessage(e, EM_SETSEL, 0, 2);
    // Both start at 9, a value the control should not return, so a call that wrote nothing would
    // fail the checks.
    DWORD a = 9, b = 9;
    SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 2u);
    // The TRUE in wParam makes the replacement undoable; EM_CANUNDO and EM_UNDO below depend on
    // it.
    SendMessage(e, EM_REPLACESEL, TRUE, (LPARAM)"x");
    GetWindowText(e, buf, sizeof(buf));
    EXPECT_STREQ(buf, "x文");
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    // Undo takes back the last replacement and no more: the text returns to 中文, not to the empty
    // text before the first insertion.
    SendMessage(e, EM_UNDO, 0, 0);
    GetWindowText(e, buf, sizeof(buf));
    EXPECT_STREQ(buf, "中文");
    // The left margin travels in the low word and the right one in the high word. The text
    // rectangle is in client coordinates, so its left side equals the margin of 4 and the client
    // edge adds nothing.
    SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(4, 6));
    EXPECT_EQ(SendMessage(e, EM_GETMARGINS, 0, 0), MAKELONG(4, 6));
    RECT r;
    SendMessage(e, EM_GETRECT, 0, (LPARAM)&r);
    EXPECT_EQ(r.left, 4);
    SendMessage(e, EM_SETPASSWORDCHAR, '*', 0);
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    // The text stays the text; only the picture is masked.
    GetWindowText(e, buf, sizeof(buf));
    EXPECT_STREQ(buf, "中文");
    DestroyWindow(p);
}

// The strings go in out of order and the rest of the test counts on their sorted places: alpha 0,
// Beta 1, Gamma 2, 卖出 3.
TEST(Controls, ListBoxSelectionAndNotifications)
{
    HWND p = Parent();
    HWND lb = CreateWindowEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_SORT, 5, 5, 120, 100, p,
                             (HMENU)8, nullptr, nullptr);
    for (const char* s : {"卖出", "Beta", "alpha", "Gamma"})
        SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)s);
    char buf[32];
    SendMessage(lb, LB_GETTEXT, 0, (LPARAM)buf);
    EXPECT_STREQ(buf, "alpha"); // sorted without regard to case
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4);
    // A start of -1 searches from the first item. The exact search compares whole strings without
    // regard to case, while LB_FINDSTRING accepts a prefix, so "be" is enough for Beta.
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"gamma"), 2);
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, (WPARAM)-1, (LPARAM)"be"), 1);
    SendMessage(lb, LB_SETITEMDATA, 2, 0x1234);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 2, 0), 0x1234);
    g_notes.clear();
    EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 1, 0), 1);
    EXPECT_FALSE(Has(8, LBN_SELCHANGE)); // a program's selection is not notified
    int ih = (int)SendMessage(lb, LB_GETITEMHEIGHT, 0, 0);
    // The row height is asked for because it depends on the font. Two rows plus 2 pixels falls
    // just inside the third row: with a height of 12 that is y = 26, which is index 2.
    uitest::Click(lb, 10, ih * 2 + 2);
    uitest::Pump();
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Has(8, LBN_SELCHANGE));
    // The click has already left an LBN_SELCHANGE; without this the check after the Down key would
    // pass on the old entry.
    g_notes.clear();
    SetFocus(lb);
    uitest::TypeKey(lb, Qt::Key_Down);
    uitest::Pump();
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 3);
    EXPECT_TRUE(Has(8, LBN_SELCHANGE));
    // The return value is the number of items left, 3, and not an index. The deleted item was the
    // selected one, and the selection is dropped instead of moving to a neighbour.
    EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 3, 0), 3);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    DestroyWindow(p);
}

// Goes through one full pick by mouse: open, choose, close, then compare the order in which the
// parent heard of it. A key on the closed list follows.
TEST(Controls, ComboBoxDropDownListPicks)
{
    HWND p = Parent();
    HWND cb = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 120, 150,
                             p, (HMENU)9, nullptr, nullptr);
    // The height of 150 given at creation includes room for the dropped list, so the window's own
    // rectangle has to come out far smaller.
    RECT wr;
    GetWindowRect(cb, &wr);
    EXPECT_LT(wr.bottom - wr.top, 40); // the window is the selection field only
    for (const char* s : {"上海", "深圳", "北京"})
        SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)s);
    // Adding strings selects nothing; until something is chosen the answer is CB_ERR.
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    g_notes.clear();
    uitest::Click(cb, 10, 5);
    uitest::Pump();
    EXPECT_TRUE(Has(9, CBN_DROPDOWN));
    EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    // Pick the second item in the dropped list.
    HWND list = nullptr;
    // The dropped list is a top-level window of its own, so it is looked for among those and not
    // under the combo. The callback must convert to a plain function pointer and cannot capture,
    // so the place for the result travels in lParam. The search runs to the end, and a later match
    // replaces an earlier one.
    EnumWindows(
        [](HWND h, LPARAM out) -> BOOL {
            char cls[32];
            GetClassName(h, cls, sizeof(cls));
            if (strcmp(cls, "ComboLBox") == 0 && IsWindowVisible(h))
                *(HWND*)out = h;
            return TRUE;
        },
        (LPARAM)&list);
    // Without the list the remaining steps would have no target, so the test stops here instead of
    // reporting a string of follow-on failures.
    ASSERT_NE(list, nullptr);
    int ih = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
    // One row plus 2 pixels lies in the second row, which is index 1 and the text 深圳.
    uitest::Click(list, 5, ih + 2);
    uitest::Pump();
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    // Has cannot tell order, so the combo's codes are copied out as they came. When an item is
    // picked from the open list, CBN_SELCHANGE comes before CBN_SELENDOK, and CBN_CLOSEUP ends the
    // series.
    std::vector<int> codes;
    for (auto& n : g_notes)
        if (n.first == 9)
            codes.push_back(n.second);
    std::vector<int> expect = {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP};
    // Focus notifications may come between; keep the selection ones.
    std::vector<int> sel;
    for (int c : codes)
        if (c != CBN_SETFOCUS && c != CBN_KILLFOCUS)
            sel.push_back(c);
    EXPECT_EQ(sel, expect);
    char buf[32];
    GetWindowText(cb, buf, sizeof(buf));
    EXPECT_STREQ(buf, "深圳");
    // Arrow keys on the closed list move the selection.
    g_notes.clear();
    SetFocus(cb);
    uitest::TypeKey(cb, Qt::Key_Down);
    uitest::Pump();
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Has(9, CBN_SELCHANGE));
    DestroyWindow(p);
}

// Keys on a closed drop-down list choose at once: the selection moves and
// the parent hears CBN_SELENDOK then CBN_SELCHANGE (a parent that acts on
// the ended choice sees a keyboard pick too); a key that moves nothing
// sends nothing; on the dropped list a key only moves the selection, and
// the choice ends when the list closes.
TEST(Controls, ClosedDropDownListKeysChooseAndEndTheChoice)
{
    struct Case
    {
        const char* name;
        // Set with CB_SETCURSEL before the record is cleared, so putting the combo in place does
        // not count as a choice.
        int start;
        int key;
        // The character the key types, which a jump by letter needs; it is empty for keys that
        // just navigate.
        const char* text;
        int expect; // the selection after the key
    };
    // The twelve items have indexes 0 to 11. A page is 8 items here, so Page Down goes from 0 to 8
    // and Page Up from 10 to 2. The last three rows expect the starting index back and stand for
    // keys that move nothing.
    const Case cases[] = {
        {"down", 1, Qt::Key_Down, "", 2},
        {"up", 1, Qt::Key_Up, "", 0},
        {"home", 4, Qt::Key_Home, "", 0},
        {"end", 0, Qt::Key_End, "", 11},
        {"page down", 0, Qt::Key_PageDown, "", 8},
        {"page up", 10, Qt::Key_PageUp, "", 2},
        {"letter", 0, Qt::Key_D, "D", 3},
        {"up at the top", 0, Qt::Key_Up, "", 0},
        {"end at the end", 11, Qt::Key_End, "", 11},
        {"letter of no item", 2, Qt::Key_Z, "Z", 2},
    };
    const char* items[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot",
                           "Golf", "Hotel", "India", "Juliet", "Kilo", "Lima"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets its own parent and combo, so neither the selection nor the focus of the
        // row before can influence it.
        HWND p = Parent();
        HWND cb = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL,
                                 5, 5, 120, 150, p, (HMENU)9, nullptr, nullptr);
        for (const char* s : items)
            SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)s);
        SendMessage(cb, CB_SETCURSEL, (WPARAM)c.start, 0);
        SetFocus(cb);
        // Lets the effects of the focus change finish before the record is cleared, so they do not
        // mix with those of the key.
        uitest::Pump();
        g_notes.clear();
        uitest::TypeKey(cb, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        uitest::Pump();
        EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), c.expect);
        std::vector<int> sel;
        for (auto& n : g_notes)
            if (n.first == 9 && n.second != CBN_SETFOCUS && n.second != CBN_KILLFOCUS)
                sel.push_back(n.second);
        // Stays empty when the selection should not move: End at index 11 must send nothing.
        // Otherwise the end of the choice is expected before the change, the reverse of the order
        // for a pick from the open list.
        std::vector<int> expect;
        if (c.expect != c.start)
            expect = {CBN_SELENDOK, CBN_SELCHANGE};
        EXPECT_EQ(sel, expect);
        char buf[32];
        GetWindowText(cb, buf, sizeof(buf));
        // The text in the field has to follow the selection, and has to stay as it was in the rows
        // where nothing moves.
        EXPECT_STREQ(buf, items[c.expect]);
        DestroyWindow(p);
    }
    // Dropped: Down moves the selection only; Enter ends the choice.
    HWND p = Parent();
    HWND cb = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 5,
                             5, 120, 150, p, (HMENU)9, nullptr, nullptr);
    for (const char* s : items)
        SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)s);
    SendMessage(cb, CB_SETCURSEL, 0, 0);
    SetFocus(cb);
    uitest::TypeKey(cb, Qt::Key_F4);
    uitest::Pump();
    ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    // Cleared once for both keys, so the final list shows how the codes divide: Down gives
    // CBN_SELCHANGE, then Enter gives CBN_SELENDOK and CBN_CLOSEUP.
    g_notes.clear();
    uitest::TypeKey(cb, Qt::Key_Down);
    uitest::Pump();
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
    uitest::TypeKey(cb, Qt::Key_Return);
    uitest::Pump();
    std::vector<int> sel;
    for (auto& n : g_notes)
        if (n.first == 9 && n.second != CBN_SETFOCUS && n.second != CBN_KILLFOCUS)
            sel.push_back(n.second);
    EXPECT_EQ(sel, (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    DestroyWindow(p);
}

// While a drop-down list is open its list has the mouse, as the thread's GUI
// state says (dialogs leave the keys to the list then); a choice, Escape or
// the combo's destruction gives it back.
TEST(Controls, DroppedListHoldsTheCaptureInTheGuiState)
{
    // Reads the capture from the thread's GUI state, null when no window has it. The size field
    // must be filled in before the call, since GetGUIThreadInfo uses it to check the structure.
    auto capture = [] {
        GUITHREADINFO gti{};
        gti.cbSize = sizeof gti;
        EXPECT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gti));
        return gti.hwndCapture;
    };
    HWND p = Parent();
    HWND cb = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 5,
                             5, 120, 150, p, (HMENU)9, nullptr, nullptr);
    for (const char* s : {"上海", "深圳", "北京"})
        SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)s);
    SendMessage(cb, CB_SETCURSEL, 0, 0);
    SetFocus(cb);
    EXPECT_EQ(capture(), nullptr);
    const struct
    {
        bool byMouse; // dropped and picked by the mouse, else F4 and a key
        int key;      // the key that ends the drop
        int sel;      // the choice afterwards (-1: not looked at)
    } ends[] = {{false, Qt::Key_Return, 1}, {false, Qt::Key_Escape, -1}, {true, 0, 2}};
    // The three rounds share one combo, so each also relies on the one before having closed the
    // list and given the mouse back.
    for (const auto& e : ends)
    {
        if (e.byMouse)
            uitest::Click(cb, 10, 5);
        else
            uitest::TypeKey(cb, Qt::Key_F4);
        uitest::Pump();
        ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
        HWND list = capture();
        ASSERT_NE(list, nullptr) << "dropped: the list has the mouse";
        char cls[32] = "";
        GetClassName(list, cls, sizeof cls);
        EXPECT_STREQ(cls, "ComboLBox");
        if (e.byMouse)
        {
            int ih = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
            // Two rows plus 2 pixels is inside the third row, hence the expected choice of 2.
            uitest::Click(list, 5, 2 * ih + 2);
        }
        else
        {
            // Puts the selection at 0 while the list is open, so Down leads to 1 whatever the
            // round before had left. Return then keeps 1; for Escape the result is not checked.
            SendMessage(cb, CB_SETCURSEL, 0, 0);
            uitest::TypeKey(cb, Qt::Key_Down);
            uitest::Pump();
            uitest::TypeKey(cb, e.key);
        }
        uitest::Pump();
        EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(capture(), nullptr) << "closed: given back";
        if (e.sel >= 0)
            EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), e.sel);
    }
    uitest::TypeKey(cb, Qt::Key_F4);
    uitest::Pump();
    ASSERT_NE(capture(), nullptr);
    // The combo goes away with its list still open, so no choice or key has had the chance to
    // release the mouse first.
    DestroyWindow(cb);
    EXPECT_EQ(capture(), nullptr) << "a destroyed combo's list holds nothing";
    DestroyWindow(p);
}

TEST(Controls, DroppedListShowsEveryItemThatFitsAfterAChoice)
{
    HWND p = Parent();
    HWND cb = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 120, 150,
                             p, (HMENU)9, nullptr, nullptr);
    for (const char* s : {"买入", "卖出", "配售缴款"})
        SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)s);
    // Chosen while the list is closed (and not yet sized): the last item.
    SendMessage(cb, CB_SETCURSEL, 2, 0);
    // The first pass opens a list that has not been shown before, the second one that has already
    // been open. Both begin with the last item selected, which could pull the list down to make
    // that item visible.
    for (int pass = 0; pass < 2; ++pass)
    {
        uitest::Click(cb, 10, 5);
        uitest::Pump();
        ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
        HWND list = nullptr;
        EnumWindows(
            [](HWND h, LPARAM out) -> BOOL {
                char cls[32];
                GetClassName(h, cls, sizeof(cls));
                if (strcmp(cls, "ComboLBox") == 0 && IsWindowVisible(h))
                    *(HWND*)out = h;
                return TRUE;
            },
            (LPARAM)&list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0) << "all three fit: none is scrolled away";
        int ih = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
        // The first item, where it is drawn.
        uitest::Click(list, 5, ih / 2);
        uitest::Pump();
        EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 0);
        // Selects the last item again, so the second pass starts from the same state as the first.
        SendMessage(cb, CB_SETCURSEL, 2, 0);
    }
    DestroyWindow(p);
}

// With CBS_DROPDOWN the field is a real edit window inside the combo. The test checks that focus,
// typing and text pass between the two, and that the parent hears of it under the combo's id.
TEST(Controls, ComboBoxEditPartIsAChildEdit)
{
    HWND p = Parent();
    HWND cb = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 5, 5, 120, 150, p, (HMENU)9,
                             nullptr, nullptr);
    HWND edit = GetWindow(cb, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    char cls[16];
    GetClassName(edit, cls, sizeof(cls));
    EXPECT_STREQ(cls, "Edit");
    EXPECT_EQ(GetDlgItem(cb, 1001), edit);
    SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)"600000");
    g_notes.clear();
    SetFocus(cb);
    // Focus set on the combo is handed on to its edit, which is why the key below is aimed at the
    // edit.
    EXPECT_EQ(GetFocus(), edit);
    uitest::TypeKey(edit, Qt::Key_6, Qt::NoModifier, "6");
    uitest::Pump();
    // The edit's parent is the combo, so its notifications reach the test's parent as CBN codes
    // from id 9.
    EXPECT_TRUE(Has(9, CBN_EDITCHANGE));
    EXPECT_TRUE(Has(9, CBN_EDITUPDATE));
    EXPECT_TRUE(Has(9, CBN_SETFOCUS));
    char buf[16];
    GetWindowText(cb, buf, sizeof(buf));
    EXPECT_STREQ(buf, "6");
    // A selection made by message also rewrites the edit: the typed "6" gives way to the whole
    // item.
    SendMessage(cb, CB_SETCURSEL, 0, 0);
    GetWindowText(edit, buf, sizeof(buf));
    EXPECT_STREQ(buf, "600000");
    DestroyWindow(p);
}

TEST(Controls, OwnerDrawnButtonDrawsThroughTheParent)
{
    HWND p = Parent();
    HWND b = CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 40, 20, p, (HMENU)4,
                            nullptr, nullptr);
    // Rendering is what makes the button ask its parent to draw, so the checks on g_drawn must
    // come after it.
    QImage img = uitest::RenderWindow(p);
    ASSERT_FALSE(img.isNull());
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ(g_drawn[0], (UINT)ODT_BUTTON);
    // The parent filled the item black: the pixels say so.
    EXPECT_EQ(img.pixel(10 + 20, 10 + 10) & 0xFFFFFF, 0x000000u);
    // And the parent's own background is the 3-D face colour.
    COLORREF face = GetSysColor(COLOR_3DFACE);
    // This point is inside the 320 by 240 parent and clear of the button. A COLORREF keeps red in
    // its lowest byte and a QRgb keeps blue there, so the channels are compared one at a time.
    QRgb px = img.pixel(200, 200);
    EXPECT_EQ((DWORD)qRed(px), GetRValue(face));
    EXPECT_EQ((DWORD)qBlue(px), GetBValue(face));
    DestroyWindow(b);
    DestroyWindow(p);
}

TEST(Controls, SampleDialogRendersToPng)
{
    DialogTemplate t;
    // WS_VISIBLE is left out: the dialog is filled while hidden and shown by ShowWindow once its
    // lists and radio button are set.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.rect = RECT{0, 0, 220, 150};
    t.caption = "下单";
    t.fontFace = "宋体";
    t.fontSize = 9;
    // Adds the styles the controls have in common and appends the item; the rectangles are in
    // dialog units. Labels and the group box take id -1, as nothing addresses them later.
    auto add = [&](const char* cls, const char* text, int id, DWORD style, RECT r) {
        DialogItemTemplate it;
        it.className = cls;
        it.text = text;
        it.id = id;
        it.style = WS_CHILD | WS_VISIBLE | style;
        it.rect = r;
        t.items.push_back(it);
    };
    add("BUTTON", "委托", -1, BS_GROUPBOX, RECT{5, 5, 215, 100});
    add("STATIC", "代码:", -1, SS_LEFT, RECT{12, 20, 45, 30});
    add("EDIT", "600000", 100, WS_BORDER | WS_TABSTOP, RECT{50, 18, 140, 30});
    add("STATIC", "方向:", -1, SS_LEFT, RECT{12, 38, 45, 48});
    add("COMBOBOX", "", 101, CBS_DROPDOWNLIST | WS_TABSTOP, RECT{50, 36, 140, 100});
    add("BUTTON", "买入", 102, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, RECT{12, 56, 60, 66});
    add("BUTTON", "卖出", 103, BS_AUTORADIOBUTTON, RECT{65, 56, 110, 66});
    add("BUTTON", "确认提示", 104, BS_AUTOCHECKBOX | WS_TABSTOP, RECT{12, 72, 90, 82});
    add("LISTBOX", "", 105, WS_BORDER | LBS_NOTIFY | WS_TABSTOP, RECT{150, 18, 208, 90});
    add("BUTTON", "确定", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, RECT{100, 125, 150, 139});
    add("BUTTON", "取消", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, RECT{160, 125, 210, 139});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    SendDlgItemMessage(d, 101, CB_ADDSTRING, 0, (LPARAM)"限价");
    SendDlgItemMessage(d, 101, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(d, 105, LB_ADDSTRING, 0, (LPARAM)"沪A");
    SendDlgItemMessage(d, 105, LB_ADDSTRING, 0, (LPARAM)"深A");
    CheckDlgButton(d, 102, BST_CHECKED);
    ShowWindow(d, SW_SHOW);
    // The directory for the picture can be chosen through the environment; with the variable unset
    // it goes to /tmp.
    const char* dir = getenv("BRINDLE_SCREENS_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/platform_ui_sample_dialog.png";
    ASSERT_TRUE(uitest::RenderWindowToPng(d, path.c_str()));
    // The picture is read back from disk, so the checks below cover the written file as well as
    // the drawing.
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    RECT wr;
    GetWindowRect(d, &wr);
    // The picture covers the whole window with caption and frame, so it is measured against the
    // window rectangle and not the client area.
    EXPECT_EQ(img.width(), wr.right - wr.left);
    // The caption bar is drawn: its colour differs from the dialog face.
    QRgb cap = img.pixel(img.width() / 2, 8);
    QRgb face = img.pixel(img.width() / 2, img.height() - 4);
    EXPECT_NE(cap, face);
    DestroyWindow(d);
}

TEST(Controls, UpDownProposesEachStepToTheParent)
{
    // Both are static because the window procedure below is a lambda without captures, as a plain
    // function pointer requires, and can reach no locals of the test.
    static int refuse = 0;
    static std::vector<int> deltas;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The up-down control asks before it moves. iDelta is the step it proposes, and a non-zero
        // return refuses it.
        if (m == WM_NOTIFY && ((NMHDR*)lp)->code == UDN_DELTAPOS)
        {
            deltas.push_back(((NMUPDOWN*)lp)->iDelta);
            return refuse;
        }
        return DefWindowProc(h, m, wp, lp);
    };
    wc.lpszClassName = "UdParent";
    RegisterClass(&wc);
    HWND p = CreateWindowEx(0, "UdParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowEx(0, "Edit", "5", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, p, (HMENU)1, nullptr, nullptr);
    // UDS_AUTOBUDDY adopts the window just before it in z-order, so the edit has to be created
    // first. UDS_SETBUDDYINT makes the control write its position into that edit, which is how the
    // test reads it.
    HWND ud = CreateWindowEx(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                             0, 0, 12, 20, p, (HMENU)2, nullptr, nullptr);
    EXPECT_EQ((HWND)SendMessage(ud, UDM_GETBUDDY, 0, 0), edit);
    // No range set: 100..0, so the up arrow proposes -1.
    SendMessage(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 2));
    SendMessage(ud, WM_LBUTTONUP, 0, MAKELPARAM(3, 2));
    ASSERT_EQ(deltas.size(), 1u);
    EXPECT_EQ(deltas[0], -1);
    char buf[16];
    GetWindowText(edit, buf, sizeof(buf));
    EXPECT_STREQ(buf, "4");
    // A refused step changes nothing.
    refuse = 1;
    // The step is still proposed and recorded in deltas; the text stays at 4 because the parent
    // returns 1.
    SendMessage(ud, WM_KEYDOWN, VK_DOWN, 0);
    GetWindowText(edit, buf, sizeof(buf));
    EXPECT_STREQ(buf, "4");
    refuse = 0;
    // With limits of 0 and 10 up now means adding. The refused step left the position at 4, so the
    // next one proposes +1 and ends at 5.
    SendMessage(ud, UDM_SETRANGE32, 0, 10);
    SendMessage(ud, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(deltas.back(), 1);
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 5);
    DestroyWindow(p);
}

namespace
{
DWORD g_udTicks = 0;
// Serves as the tick source in the repeat test. Time stands still until the test adds to
// g_udTicks, so the delays are exact and nothing really waits.
DWORD UdTicks() { return g_udTicks; }
// Sends one Qt mouse event to the widget behind a window and then pumps. Qt wants the button that
// changed, which is none for a move, apart from those held after the event, which is none for a
// release. A move therefore counts as a drag with the left button down.
void MouseTo(HWND h, QEvent::Type type, int x, int y)
{
    QWidget* w = uitest::WidgetOf(h);
    QPoint local(x, y);
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    uitest::Pump();
}
} // namespace

TEST(Controls, UpDownRepeatsWhileAnArrowIsHeld)
{
    g_udTicks = 1000;
    // Must be in place before the press, so the start of the hold is measured on the test's clock.
    SetTickCountSource(&UdTicks);
    HWND p = CreateWindowEx(0, "#32770", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowEx(0, "Edit", "50", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, p, (HMENU)1, nullptr, nullptr);
    HWND ud = CreateWindowEx(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT,
                             0, 0, 12, 20, p, (HMENU)2, nullptr, nullptr);
    SendMessage(ud, UDM_SETRANGE32, 0, 100);
    RECT r;
    GetClientRect(ud, &r);
    auto text = [&] {
        char buf[16];
        GetWindowText(edit, buf, sizeof(buf));
        return std::string(buf);
    };
    // Held on the up arrow: one step at once, the next after 500 ms, then
    // one every 50 ms.
    MouseTo(ud, QEvent::MouseButtonPress, r.right / 2, 2);
    EXPECT_EQ(text(), "51");
    // The times add up: 499 ms after the press nothing has changed, one more makes 500 and brings
    // 52, then each further 50 ms brings one step.
    const std::pair<DWORD, const char*> steps[] = {{499, "51"}, {1, "52"}, {50, "53"}, {50, "54"}};
    for (auto [ms, expect] : steps)
    {
        g_udTicks += ms;
        uitest::Pump();
        EXPECT_EQ(text(), expect) << ms;
    }
    // Off the arrow it waits; back on, it goes on.
    MouseTo(ud, QEvent::MouseMove, r.right / 2, r.bottom - 2);
    g_udTicks += 50;
    uitest::Pump();
    EXPECT_EQ(text(), "54");
    MouseTo(ud, QEvent::MouseMove, r.right / 2, 2);
    g_udTicks += 50;
    uitest::Pump();
    EXPECT_EQ(text(), "55");
    // Released, it stops.
    MouseTo(ud, QEvent::MouseButtonRelease, r.right / 2, 2);
    // A full second would be room for about twenty repeats, so an unchanged 55 shows that the
    // repeat has ended.
    g_udTicks += 1000;
    uitest::Pump();
    EXPECT_EQ(text(), "55");
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(p);
    // Takes the test's clock out again; left in place, it would stand still for the tests that
    // follow.
    SetTickCountSource(nullptr);
}

TEST(Controls, ProgressAndHotKeyKeepTheirValues)
{
    HWND p = Parent();
    HWND pb = CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, p, (HMENU)1, nullptr, nullptr);
    SendMessage(pb, PBM_SETRANGE32, 0, 50);
    // PBM_SETPOS returns the position before the call, here 0, and not the one it sets.
    EXPECT_EQ(SendMessage(pb, PBM_SETPOS, 80, 0), 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 50); // held within the range
    SendMessage(pb, PBM_SETSTEP, 10, 0);
    SendMessage(pb, PBM_SETPOS, 45, 0);
    // 45 plus a step of 10 is 55, which passes the upper limit of 50 by 5, so the bar starts again
    // from the low end at 5. PBM_SETPOS holds at the limit instead.
    SendMessage(pb, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 5); // wrapped round
    HWND hk = CreateWindowEx(0, HOTKEY_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 20, 100, 20, p, (HMENU)2, nullptr, nullptr);
    // The low byte is the virtual key and the high byte the modifiers.
    SendMessage(hk, HKM_SETHOTKEY, MAKEWORD(VK_F1, HOTKEYF_CONTROL), 0);
    EXPECT_EQ(SendMessage(hk, HKM_GETHOTKEY, 0, 0), MAKEWORD(VK_F1, HOTKEYF_CONTROL));
    SetFocus(hk);
    // A typed combination replaces the whole value: the Ctrl set before is gone and Shift with F5
    // remains.
    uitest::TypeKey(hk, Qt::Key_F5, Qt::ShiftModifier);
    uitest::Pump();
    EXPECT_EQ(SendMessage(hk, HKM_GETHOTKEY, 0, 0), MAKEWORD(VK_F5, HOTKEYF_SHIFT));
    // The framework's wrapper reads and writes the same value.
    CHotKeyCtrl wrapper;
    ASSERT_TRUE(wrapper.Create(WS_CHILD | WS_VISIBLE, RECT{0, 50, 100, 70}, CWnd::FromHandle(p), 3));
    wrapper.SetHotKey('K', HOTKEYF_CONTROL | HOTKEYF_ALT);
    WORD vk = 0, mods = 0;
    wrapper.GetHotKey(vk, mods);
    EXPECT_EQ(vk, 'K');
    EXPECT_EQ(mods, HOTKEYF_CONTROL | HOTKEYF_ALT);
    EXPECT_EQ(wrapper.GetHotKey(), (DWORD)MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT));
    EXPECT_TRUE(wrapper.IsKindOf(RUNTIME_CLASS(CHotKeyCtrl)));
    wrapper.DestroyWindow();
    DestroyWindow(p);
}

namespace
{
DWORD g_tipNow = 5000;
// The tool tip test's own clock, moved by hand through g_tipNow.
DWORD TipTicks() { return g_tipNow; }

class CTipDlg : public CDialog
{
public:
    DialogTemplate tpl;
    // Takes the idFrom of each request in order. For these tools it is a window handle and not a
    // control id, which is why the test compares the entries with the buttons' windows.
    std::vector<UINT_PTR> asked;
    // Fills the template while the object is constructed, so its address can go straight to
    // CreateIndirect. The loop makes buttons 300 and 301, the second 60 units further right.
    CTipDlg()
    {
        tpl.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        tpl.rect = RECT{0, 0, 150, 60};
        tpl.fontFace = "宋体";
        tpl.fontSize = 9;
        for (int i = 0; i < 2; ++i)
        {
            DialogItemTemplate it;
            it.className = "BUTTON";
            it.text = i ? "卖" : "买";
            it.id = 300 + i;
            it.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
            it.rect = RECT{5 + 60 * i, 5, 55 + 60 * i, 25};
            tpl.items.push_back(it);
        }
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        EnableToolTips(TRUE);
        return TRUE;
    }

protected:
    // Notes who asked and writes the text into the buffer of the request. TRUE marks the
    // notification as handled.
    afx_msg BOOL OnToolTipText(UINT, NMHDR* nm, LRESULT* result)
    {
        auto* di = (NMTTDISPINFO*)nm;
        asked.push_back(nm->idFrom);
        // With TTF_IDISHWND set, idFrom is the control's window, so its id has to be looked up
        // before it can go into the text.
        if (di->uFlags & TTF_IDISHWND)
            snprintf(di->szText, sizeof(di->szText), "控件%d", ::GetDlgCtrlID((HWND)nm->idFrom));
        *result = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTipDlg, CDialog)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()
} // namespace

TEST(Controls, FrameworkToolTipsAskTheOwnerForText)
{
    SetTickCountSource(&TipTicks);
    CTipDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&dlg.tpl, nullptr));
    HWND b0 = ::GetDlgItem(dlg.m_hWnd, 300), b1 = ::GetDlgItem(dlg.m_hWnd, 301);
    // Gives a mouse move straight to the framework's step before dispatch, where tool tips watch
    // the messages; the message is never sent on to the button.
    auto moveOver = [&](HWND b) {
        MSG m{b, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), 0, {0, 0}};
        AfxPreTranslateMessage(&m);
    };
    // Unlike the search for a dropped combo list, this one does not ask for visibility, because
    // the test must find the tip while it is still waiting to appear.
    auto findTip = [] {
        HWND tip = nullptr;
        EnumWindows(
            [](HWND h, LPARAM out) -> BOOL {
                char cls[32];
                GetClassName(h, cls, sizeof(cls));
                if (strcmp(cls, TOOLTIPS_CLASS) == 0)
                    *(HWND*)out = h;
                return TRUE;
            },
            (LPARAM)&tip);
        return tip;
    };
    moveOver(b0);
    HWND tip = findTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(IsWindowVisible(tip)); // the initial delay first
    // Passes the initial delay without waiting; the pump then lets the tip come up and ask for its
    // text.
    g_tipNow += 600;
    uitest::Pump();
    EXPECT_TRUE(IsWindowVisible(tip));
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_EQ((HWND)dlg.asked[0], b0);
    // Moving within the same tool asks nothing new; another tool is new.
    moveOver(b0);
    // Changing tools hides the tip and starts the delay anew. One more request for the first
    // button would make the count below 3 instead of 2.
    moveOver(b1);
    EXPECT_FALSE(IsWindowVisible(tip));
    g_tipNow += 600;
    uitest::Pump();
    ASSERT_EQ(dlg.asked.size(), 2u);
    EXPECT_EQ((HWND)dlg.asked[1], b1);
    EXPECT_TRUE(IsWindowVisible(tip));
    dlg.DestroyWindow();
    SetTickCountSource(nullptr);
}

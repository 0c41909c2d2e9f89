// CFlexDialog: items that keep their distances or stretch on resize, Enter
// and arrow navigation, the process-wide child functor, number setters and
// getters, and the flow layout of a row.
#include "controls/FlexDialog.h"

#include "controls/tests/FormTest.h"

namespace
{
// The numbers do not give the tab order. That follows the order of the items in the template,
// where the memo, the check box and the push button come before IDC_E3.
enum
{
    IDC_E1 = 300,
    IDC_E2,
    IDC_E3,
    IDC_MEMO,
    IDC_CHECK,
    IDC_PUSH,
    IDC_ROW1,
    IDC_ROW2,
    IDC_ROW3,
    IDC_ROW4
};

struct DialogForm : ::testing::Test
{
    CFormHost host;
    void SetUp() override
    {
        FormTestApp();
        // The row buttons have no WS_TABSTOP, so the focus tests step only through the edits, the
        // check box and the push button.
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("EDIT", "", IDC_E1, WS_BORDER | WS_TABSTOP, RECT{10, 10, 100, 22}),
            FormItem("EDIT", "", IDC_E2, WS_BORDER | WS_TABSTOP, RECT{10, 26, 100, 38}),
            FormItem("EDIT", "", IDC_MEMO, WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN,
                     RECT{10, 42, 100, 70}),
            FormItem("BUTTON", "确认", IDC_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX,
                     RECT{10, 74, 60, 86}),
            FormItem("BUTTON", "下单", IDC_PUSH, WS_TABSTOP | BS_PUSHBUTTON, RECT{10, 90, 60, 104}),
            FormItem("EDIT", "", IDC_E3, WS_BORDER | WS_TABSTOP, RECT{10, 108, 100, 120}),
            FormItem("BUTTON", "一", IDC_ROW1, BS_PUSHBUTTON, RECT{120, 10, 150, 22}),
            FormItem("BUTTON", "二", IDC_ROW2, BS_PUSHBUTTON, RECT{155, 10, 185, 22}),
            FormItem("BUTTON", "三", IDC_ROW3, BS_PUSHBUTTON, RECT{190, 10, 220, 22}),
            FormItem("BUTTON", "四", IDC_ROW4, BS_PUSHBUTTON, RECT{225, 10, 235, 22}),
        })));
    }
    // Gives the rectangle in the host's client coordinates. A RECT is mapped as two points, hence
    // the count of 2.
    RECT ItemRect(UINT id)
    {
        RECT r;
        ::GetWindowRect(::GetDlgItem(host.m_hWnd, (int)id), &r);
        ::MapWindowPoints(nullptr, host.m_hWnd, (LPPOINT)&r, 2);
        return r;
    }
    RECT Client()
    {
        RECT c;
        host.GetClientRect(&c);
        return c;
    }
    // Changes the outer size. The borders stay the same, so the client area should grow by equal
    // amounts, which the resize test asserts before using them.
    void Resize(int dw, int dh)
    {
        RECT w;
        host.GetWindowRect(&w);
        host.SetWindowPos(nullptr, 0, 0, w.right - w.left + dw, w.bottom - w.top + dh,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        uitest::Pump();
    }
    HWND Item(UINT id) { return ::GetDlgItem(host.m_hWnd, (int)id); }
    void Key(HWND to, int qtKey)
    {
        uitest::TypeKey(to, qtKey);
        uitest::Pump();
    }
};

TEST_F(DialogForm, RegisteredItemsKeepTheirDistancesOrStretch)
{
    // The flags as the checks below show them: 0x1 keeps the distance to the right edge, 0x2 the
    // one to the bottom, 0x4 stretches the width and 0x8 the height. 0x1 beats 0x4, so IDC_ROW1
    // moves by 60 and keeps its width.
    struct
    {
        UINT id;
        DWORD flags;
    } items[] = {
        {IDC_ROW4, 0x1 | 0x2}, {IDC_MEMO, 0x4 | 0x8}, {IDC_E3, 0x2 | 0x4}, {IDC_ROW1, 0x1 | 0x4}};
    RECT c0 = Client();
    RECT before[4];
    for (int i = 0; i < 4; ++i)
    {
        before[i] = ItemRect(items[i].id);
        // Registered before the resize, as the distances to keep are those of the present layout.
        ASSERT_TRUE(host.SetItemAlign(items[i].id, items[i].flags));
    }
    EXPECT_TRUE(host.SetItemAlign(IDC_ROW4, 0x1 | 0x2))
        << "a second registration updates the record";
    // An unknown id and a null window are both refused with FALSE.
    EXPECT_FALSE(host.SetItemAlign(9999u, 0x1));
    EXPECT_FALSE(host.SetItemAlign((CWnd*)nullptr, 0x1));
    Resize(60, 40);
    RECT c1 = Client();
    int dw = c1.right - c0.right, dh = c1.bottom - c0.bottom;
    ASSERT_EQ(dw, 60);
    ASSERT_EQ(dh, 40);
    RECT r = ItemRect(IDC_ROW4); // moved: right and bottom distances kept
    EXPECT_EQ(c1.right - r.right, c0.right - before[0].right);
    EXPECT_EQ(c1.bottom - r.bottom, c0.bottom - before[0].bottom);
    EXPECT_EQ(r.right - r.left, before[0].right - before[0].left);
    r = ItemRect(IDC_MEMO); // stretched: top-left stays
    EXPECT_EQ(r.left, before[1].left);
    EXPECT_EQ(r.top, before[1].top);
    EXPECT_EQ(r.right, before[1].right + dw);
    EXPECT_EQ(r.bottom, before[1].bottom + dh);
    r = ItemRect(IDC_E3); // moved down, stretched right
    EXPECT_EQ(r.top, before[2].top + dh);
    EXPECT_EQ(r.left, before[2].left);
    EXPECT_EQ(r.right, before[2].right + dw);
    r = ItemRect(IDC_ROW1); // 0x1 with 0x4 only moves
    EXPECT_EQ(r.left, before[3].left + dw);
    EXPECT_EQ(r.right - r.left, before[3].right - before[3].left);
    // Minimised: an empty client rectangle moves nothing.
    RECT keep = ItemRect(IDC_ROW4);
    // The message is sent alone first, then the window is really minimised and restored. If the
    // empty client area were used for the layout, the item would not come back to its old place.
    host.SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    host.ShowWindow(SW_MINIMIZE);
    uitest::Pump();
    host.ShowWindow(SW_RESTORE);
    uitest::Pump();
    RECT now = ItemRect(IDC_ROW4);
    EXPECT_TRUE(EqualRect(&keep, &now));
}

TEST_F(DialogForm, EnterAndArrowsMoveTheFocus)
{
    ::SetFocus(Item(IDC_E1));
    Key(Item(IDC_E1), Qt::Key_Return);
    EXPECT_EQ(::GetFocus(), Item(IDC_E2)) << "Enter in a single-line edit moves on";
    Key(Item(IDC_E2), Qt::Key_Up);
    EXPECT_EQ(::GetFocus(), Item(IDC_E1)) << "Up moves back";
    Key(Item(IDC_E1), Qt::Key_Down);
    EXPECT_EQ(::GetFocus(), Item(IDC_E2));
    Key(Item(IDC_E2), Qt::Key_Left);
    EXPECT_EQ(::GetFocus(), Item(IDC_E2)) << "Left stays with the caret by default";
    // Adds 0x4 and removes nothing, after which Left and Right move the focus too. The memo is
    // next because it follows IDC_E2 in the template.
    host.ModifyTabStyle(0, 0x4);
    Key(Item(IDC_E2), Qt::Key_Right);
    EXPECT_EQ(::GetFocus(), Item(IDC_MEMO));
    host.SetDlgItemText(IDC_MEMO, "");
    Key(Item(IDC_MEMO), Qt::Key_Return);
    EXPECT_EQ(::GetFocus(), Item(IDC_MEMO)) << "a multi-line edit takes its line break";
    ::SetFocus(Item(IDC_CHECK));
    Key(Item(IDC_CHECK), Qt::Key_Return);
    EXPECT_EQ(::GetFocus(), Item(IDC_PUSH)) << "Enter on a check box moves on";
    EXPECT_EQ(host.IsDlgButtonChecked(IDC_CHECK), 0u) << "without toggling it";
    host.notes.clear();
    Key(Item(IDC_PUSH), Qt::Key_Return);
    // Code 0 is BN_CLICKED. The count catches a command sent twice, for instance by both the
    // dialog and the button.
    EXPECT_EQ(host.Count(IDC_PUSH, 0), 1) << "Enter on a push button posts its command once";
    // From here Enter no longer acts as Tab, so the focus must not reach the next edit.
    host.SetEnterToTab(FALSE);
    ::SetFocus(Item(IDC_E1));
    Key(Item(IDC_E1), Qt::Key_Return);
    EXPECT_NE(::GetFocus(), Item(IDC_E2));
}

// A dropped list has the mouse: its keys are the list's, not the dialog's.
TEST(FlexDialogKeys, ADroppedComboListKeepsTheArrowsAndEnter)
{
    FormTestApp();
    CFormHost host;
    ASSERT_TRUE(host.Open(FormTemplate({
        FormItem("EDIT", "", 10, WS_BORDER | WS_TABSTOP, RECT{10, 10, 100, 22}),
        FormItem("COMBOBOX", "", 11, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 26, 100, 90}),
        FormItem("EDIT", "", 12, WS_BORDER | WS_TABSTOP, RECT{10, 60, 100, 72}),
    })));
    HWND combo = ::GetDlgItem(host.m_hWnd, 11);
    for (const char* s : {"限价", "市价", "意向"})
        ::SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)s);
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    ::SetFocus(combo);
    uitest::Pump();
    // Types into whatever window has the focus at that moment, so each key follows the moves made
    // by the one before.
    auto key = [](int qtKey) {
        uitest::TypeKey(::GetFocus(), qtKey);
        uitest::Pump();
    };
    // Closed, Down is the dialog's: it moves the focus on.
    key(Qt::Key_Down);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(host.m_hWnd, 12));
    ::SetFocus(combo);
    RECT c;
    ::GetClientRect(combo, &c);
    // Five pixels from the right edge lies on the arrow button, so the click drops the list.
    uitest::Click(combo, c.right - 5, c.bottom / 2);
    uitest::Pump();
    ASSERT_TRUE(::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The choice runs 0, 1, 2 and back to 1, so Enter must leave item 1 selected. This also relies
    // on the earlier Down, on the closed box, having moved the focus without changing the
    // selection.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    EXPECT_EQ(::GetFocus(), combo) << "the arrows move in the list";
    EXPECT_TRUE(::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    host.notes.clear();
    key(Qt::Key_Return);
    EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), 1) << "Enter takes the item chosen";
    EXPECT_FALSE(::SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(::GetFocus(), combo) << "and the focus stays";
    EXPECT_EQ(host.Count(11, CBN_SELENDOK), 1);
    // Closed again, Enter is the dialog's once more.
    key(Qt::Key_Return);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(host.m_hWnd, 12));
}

// Globals, because the functor is a plain function and cannot carry state of its own.
int g_functorCalls = 0;
HWND g_functorDialog = nullptr;
BOOL CountChild(HWND child, HWND dialog)
{
    ++g_functorCalls;
    g_functorDialog = dialog;
    char cls[32] = "";
    ::GetClassName(child, cls, sizeof cls);
    if (!strcmp(cls, "Button"))
        ::SetWindowText(child, "别名");
    return FALSE; // the result is ignored: the walk goes on
}

TEST(FlexDialogFunctor, TouchesEveryChildOfEveryDialog)
{
    FormTestApp();
    CFlexDialog::SetEnumChildFunctor(CountChild);
    // The functor is set once, before the first dialog. The second round shows that it stays in
    // force for later dialogs, with its three children counted from zero again.
    for (int round = 0; round < 2; ++round)
    {
        g_functorCalls = 0;
        CFormHost host;
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("EDIT", "", 1, WS_BORDER, RECT{5, 5, 50, 15}),
            FormItem("BUTTON", "原文", 2, BS_PUSHBUTTON, RECT{5, 20, 50, 32}),
            FormItem("STATIC", "标签", 3, 0, RECT{5, 36, 50, 46}),
        })));
        EXPECT_EQ(g_functorCalls, 3);
        EXPECT_EQ(g_functorDialog, host.m_hWnd);
        EXPECT_EQ(WindowText(::GetDlgItem(host.m_hWnd, 2)), "别名");
    }
    // The setting outlives each dialog, so it has to be taken back here. The dialog opened
    // afterwards shows that null switches the walk off.
    CFlexDialog::SetEnumChildFunctor(nullptr);
    g_functorCalls = 0;
    CFormHost plain;
    ASSERT_TRUE(plain.Open(FormTemplate({FormItem("EDIT", "", 1, WS_BORDER, RECT{5, 5, 50, 15})})));
    EXPECT_EQ(g_functorCalls, 0);
}

TEST_F(DialogForm, NumberSettersAndGetters)
{
    host.SetDlgItemLong(IDC_E1, 1234);
    EXPECT_EQ(WindowText(Item(IDC_E1)), "1234");
    // Cleared after the first setting, whose own change notice must not be counted for the
    // repeated one.
    host.notes.clear();
    host.SetDlgItemLong(IDC_E1, 1234);
    EXPECT_EQ(host.Count(IDC_E1, EN_CHANGE), 0) << "an unchanged value is not set again";
    host.SetDlgItemDouble(IDC_E1, 3.14159, 2);
    EXPECT_EQ(WindowText(Item(IDC_E1)), "3.14");
    // Commas are skipped, and text without a number gives 0. The long drops the fraction:
    // "-1,000.5" reads as -1000, but as -1000.5 in the double.
    struct
    {
        const char* text;
        LONG asLong;
        double asDouble;
    } cases[] = {
        {"1,234,567", 1234567, 1234567}, {"", 0, 0}, {"-1,000.5", -1000, -1000.5}, {"abc", 0, 0}};
    for (auto& k : cases)
    {
        host.SetDlgItemText(IDC_E2, k.text);
        EXPECT_EQ(host.GetDlgItemLong(IDC_E2), k.asLong) << k.text;
        EXPECT_DOUBLE_EQ(host.GetDlgItemDouble(IDC_E2), k.asDouble) << k.text;
    }
}

TEST_F(DialogForm, RowLayoutKeepsTheFirstItemAndClosesGaps)
{
    RECT r1 = ItemRect(IDC_ROW1), r2 = ItemRect(IDC_ROW2);
    // The distance between the first two items is the spacing expected for the whole row.
    int gap = r2.left - r1.right;
    ::EnableWindow(Item(IDC_ROW3), FALSE);
    // The ids end with a 0. IDC_ROW3 was disabled just before, so it is hidden and takes no room.
    host.SetItemPlace(0, IDC_ROW1, IDC_ROW2, IDC_ROW3, IDC_ROW4, 0);
    RECT first = ItemRect(IDC_ROW1);
    EXPECT_TRUE(EqualRect(&r1, &first));
    EXPECT_EQ(ItemRect(IDC_ROW2).left, r1.right + gap);
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_ROW3))) << "a disabled item is hidden";
    // The last item closes up to the second one. In template units IDC_ROW2 ends at 185 and the
    // gap is 5, so IDC_ROW4 goes from 225 to 190, where the hidden item stood.
    EXPECT_EQ(ItemRect(IDC_ROW4).left, ItemRect(IDC_ROW2).right + gap);
}
} // namespace

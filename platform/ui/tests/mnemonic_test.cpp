// Dialog mnemonics: the '&' letter of a control's text drawn underlined,
// Alt+letter (or the letter alone where the focus takes no characters)
// moving the focus to the control, or to the one a label names, and
// clicking buttons.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
enum
{
    IDC_CODE_LABEL = 10,
    IDC_CODE = 11,
    IDC_QTY_LABEL = 12,
    IDC_QTY = 13,
    IDC_CONFIRM = 14,
    IDC_SAVE = 15,
    IDC_A1 = 16,
    IDC_A2 = 17,
    IDC_PLAIN = 18,
};
std::vector<int> g_clicked;

INT_PTR CALLBACK LogProc(HWND, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED)
        g_clicked.push_back(LOWORD(wp));
    return m == WM_INITDIALOG;
}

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

DialogTemplate Template()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
    t.rect = RECT{0, 0, 200, 120};
    t.caption = "下单";
    t.fontFace = "宋体";
    t.fontSize = 9;
    t.items = {
        Item("STATIC", "代码(&C):", IDC_CODE_LABEL, SS_LEFT, RECT{5, 5, 40, 15}),
        Item("EDIT", "600001", IDC_CODE, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
             RECT{45, 5, 150, 17}),
        Item("STATIC", "数量(&Q):", IDC_QTY_LABEL, SS_LEFT, RECT{5, 20, 40, 30}),
        Item("EDIT", "", IDC_QTY, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, RECT{45, 20, 150, 32}),
        Item("BUTTON", "确认(&K)", IDC_CONFIRM, WS_TABSTOP | BS_AUTOCHECKBOX, RECT{5, 35, 80, 47}),
        Item("BUTTON", "保存(&S)", IDC_SAVE, WS_TABSTOP | BS_PUSHBUTTON, RECT{5, 50, 60, 64}),
        Item("BUTTON", "&A 一", IDC_A1, WS_TABSTOP | BS_PUSHBUTTON, RECT{65, 50, 120, 64}),
        Item("BUTTON", "&a 二", IDC_A2, WS_TABSTOP | BS_AUTOCHECKBOX, RECT{125, 50, 190, 64}),
        Item("STATIC", "R&&D", IDC_PLAIN, SS_LEFT, RECT{5, 70, 60, 80}),
        Item("BUTTON", "确定", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{40, 95, 90, 109}),
    };
    return t;
}

void Press(HWND dlg, int key, Qt::KeyboardModifiers mods, const QString& text = QString())
{
    uitest::TypeKey(dlg, key, mods, text);
    uitest::Pump(dlg);
    // Let go of Alt, as a person does between presses.
    uitest::TypeKey(dlg, Qt::Key_Shift, Qt::NoModifier);
    uitest::Pump(dlg);
}

int FocusId()
{
    return GetDlgCtrlID(GetFocus());
}
} // namespace

TEST(Mnemonics, AltLetterFocusesLabelsTargetAndClicksButtons)
{
    DialogTemplate t = Template();
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, &LogProc, 0);
    ASSERT_TRUE(dlg);
    SetFocus(GetDlgItem(dlg, IDC_CODE));
    g_clicked.clear();
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        int focus;
        std::vector<int> clicked;
    } cases[] = {
        {Qt::Key_Q, Qt::AltModifier, "q", IDC_QTY, {}}, // a label gives the control after it
        {Qt::Key_C, Qt::AltModifier, "c", IDC_CODE, {}},
        {Qt::Key_K,
         Qt::AltModifier,
         "k",
         IDC_CONFIRM,
         {IDC_CONFIRM}}, // a check box: focused and clicked
        {Qt::Key_S,
         Qt::AltModifier,
         "s",
         IDC_CONFIRM,
         {IDC_SAVE}},                                  // a push button: clicked in place
        {Qt::Key_Q, Qt::NoModifier, "q", IDC_QTY, {}}, // the letter alone, from a button
        {Qt::Key_C, Qt::NoModifier, "c", IDC_QTY, {}}, // an edit takes the letter as text
        {Qt::Key_A, Qt::AltModifier, "a", IDC_A1, {}}, // a shared letter only moves the focus
        {Qt::Key_A, Qt::AltModifier, "a", IDC_A2, {}},
        {Qt::Key_A, Qt::AltModifier, "a", IDC_A1, {}},
        {Qt::Key_D, Qt::AltModifier, "d", IDC_A1, {}}, // "&&" is no mnemonic
        {Qt::Key_Z, Qt::AltModifier, "z", IDC_A1, {}}, // no control has the letter
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << (c.mods ? " with Alt" : ""));
        g_clicked.clear();
        Press(dlg, c.key, c.mods, c.text);
        EXPECT_EQ(FocusId(), c.focus);
        EXPECT_EQ(g_clicked, c.clicked);
    }
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CONFIRM), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_A2), 0u);
    char qty[16];
    GetDlgItemText(dlg, IDC_QTY, qty, sizeof(qty));
    EXPECT_STREQ(qty, "c");
    // The focus that arrives in an edit by its label selects the whole text.
    Press(dlg, Qt::Key_C, Qt::AltModifier, "c");
    DWORD a = 9, b = 9;
    SendDlgItemMessage(dlg, IDC_CODE, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 6u);
    DestroyWindow(dlg);
}

TEST(Mnemonics, TheLetterIsDrawnUnderlined)
{
    // The same button with and without the prefix: only the prefixed one
    // has a line under its first letter.
    DialogTemplate t = Template();
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, &LogProc, 0);
    ASSERT_TRUE(dlg);
    HWND save = GetDlgItem(dlg, IDC_SAVE);
    auto dark = [&](const char* text)
    {
        SetWindowText(save, text);
        QImage img = uitest::RenderWindow(save);
        std::vector<int> rows((size_t)img.height());
        for (int y = 3; y < img.height() - 3; ++y)
            for (int x = 3; x < img.width() - 3; ++x)
                if (qGray(img.pixel(x, y)) < 80)
                    ++rows[(size_t)y];
        return rows;
    };
    std::vector<int> with = dark("&Save"), without = dark("Save");
    int longest = 0;
    for (size_t y = 0; y < with.size(); ++y)
        longest = std::max(longest, with[y] - without[y]);
    EXPECT_GE(longest, 5) << "no underline under the S";
    DestroyWindow(dlg);
}

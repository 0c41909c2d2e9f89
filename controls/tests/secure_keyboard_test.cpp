// The password soft keyboard: the digit shuffle from the tick count, the rows
// as laid out, characters posted to the target with their scan code, caps
// lock, and the target emptied on opening and on Cancel; the keyboard opened
// from the button inside a password field, keys clicked in its modal loop.
#include "controls/SecureKeyboardDlg.h"

#include <algorithm>
#include <functional>

#include "controls/res/controls_ids.h"
#include "controls/FlexEdit.h"
#include "controls/tests/DialogDrive.h"
#include "controls/tests/FormTest.h"

namespace
{
DWORD FixedTick()
{
    return 12345;
}

std::string Captions(HWND dlg, const std::vector<UINT>& ids)
{
    std::string s;
    for (UINT id : ids)
        s += WindowText(::GetDlgItem(dlg, (int)id)) + " ";
    return s;
}

TEST(SecureKeyboard, ShuffleFollowsTheTickCount)
{
    UINT digits[10];
    CSecureKeyboardDlg::ShuffleDigits(12345, digits);
    const char* captions = "1234567890";
    std::string order;
    for (UINT id : digits)
        order += captions[id - IDC_KEY_FIRST];
    EXPECT_EQ(order, "5316902784");
}

// A target that records the characters posted to it.
class CTarget : public CEdit
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> chars;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_CHAR)
            chars.push_back({wp, lp});
        return CEdit::WindowProc(msg, wp, lp);
    }
};

struct KeyboardForm : ::testing::Test
{
    CFormHost host;
    CTarget target;
    CSecureKeyboardDlg kb;
    void SetUp() override
    {
        FormTestApp();
        ASSERT_TRUE(host.Open(FormTemplate({FormItem("EDIT", "旧密码", 50, WS_BORDER | WS_TABSTOP,
                                                      RECT{10, 10, 110, 24})})));
        ASSERT_TRUE(target.SubclassDlgItem(50, &host));
        SetTickCountSource(FixedTick);
        kb.SetTarget(target.m_hWnd);
        ASSERT_TRUE(kb.Create(IDD_SECURE_KEYBOARD, nullptr));
        SetTickCountSource(nullptr);
        uitest::Pump();
    }
    void TearDown() override
    {
        if (kb.m_hWnd)
            kb.DestroyWindow();
    }
    void Press(UINT id)
    {
        HWND b = ::GetDlgItem(kb.m_hWnd, (int)id);
        RECT c;
        ::GetClientRect(b, &c);
        uitest::Click(b, c.right / 2, c.bottom / 2);
        uitest::Pump();
    }
};

TEST_F(KeyboardForm, RowTwoShowsTheShuffledDigitsAndTheRowsAreStrips)
{
    EXPECT_EQ(WindowText(target.m_hWnd), "") << "opening empties the target";
    std::vector<UINT> row;
    for (const UINT* p = kb.Row(1); *p; ++p)
        row.push_back(*p);
    EXPECT_EQ(Captions(kb.m_hWnd, row), "` 5 3 1 6 9 0 2 7 8 4 - = \\ 退格 ");
    // Laid out left to right in that order, neighbours sharing a border pixel.
    for (size_t i = 1; i + 1 < row.size(); ++i) {
        RECT a, b;
        ::GetWindowRect(::GetDlgItem(kb.m_hWnd, (int)row[i - 1]), &a);
        ::GetWindowRect(::GetDlgItem(kb.m_hWnd, (int)row[i]), &b);
        EXPECT_EQ(b.left, a.right - 1) << i;
        EXPECT_EQ(b.top, a.top);
    }
    auto* first = dynamic_cast<CFlexButton*>(CWnd::FromHandlePermanent(::GetDlgItem(kb.m_hWnd, 1044)));
    auto* middle = dynamic_cast<CFlexButton*>(CWnd::FromHandlePermanent(::GetDlgItem(kb.m_hWnd, 1008)));
    ASSERT_TRUE(first && middle);
    EXPECT_EQ(first->GetFlexState() & 0xF00, 0x400u);
    EXPECT_EQ(middle->GetFlexState() & 0xF00, 0x500u);
    EXPECT_EQ(middle->GetFrameTemplate(), CFlexButton::SharedFrameTemplate(1)) << "the digits stand out";
    // The backspace key spans rows 1 and 2.
    RECT back, tilde;
    ::GetWindowRect(::GetDlgItem(kb.m_hWnd, IDC_KEY_BACKSPACE), &back);
    ::GetWindowRect(::GetDlgItem(kb.m_hWnd, 1055), &tilde);
    EXPECT_EQ(back.top, tilde.top);
    RECT grave;
    ::GetWindowRect(::GetDlgItem(kb.m_hWnd, 1044), &grave);
    EXPECT_NEAR(back.bottom, grave.bottom, 1); // dialog-unit rounding of the key heights
}

TEST_F(KeyboardForm, KeysPostCharactersWithTheirScanCode)
{
    Press(1018); // q
    Press(IDC_KEY_CAPSLOCK);
    Press(1018); // Q
    Press(1012); // 5
    Press(IDC_KEY_BACKSPACE);
    ASSERT_EQ(target.chars.size(), 4u);
    const UINT want[4] = {'q', 'Q', '5', VK_BACK};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(target.chars[i].first, want[i]);
        EXPECT_EQ((UINT)target.chars[i].second, 1u | (MapVirtualKey(want[i], MAPVK_VK_TO_VSC) << 16)) << i;
    }
    EXPECT_EQ(WindowText(target.m_hWnd), "qQ") << "typed as if on the field: 5 then backspace";
    EXPECT_TRUE(kb.IsCapsLock());
    EXPECT_EQ(WindowText(::GetDlgItem(kb.m_hWnd, 1018)), "Q");
    EXPECT_EQ(WindowText(::GetDlgItem(kb.m_hWnd, 1012)), "5") << "digits keep their captions";
    EXPECT_EQ(::SendMessage(::GetDlgItem(kb.m_hWnd, IDC_KEY_CAPSLOCK), BM_GETCHECK, 0, 0), 1);
}

TEST_F(KeyboardForm, CancelEmptiesTheTarget)
{
    Press(1019);
    EXPECT_EQ(WindowText(target.m_hWnd), "w");
    kb.SendMessage(WM_COMMAND, IDCANCEL, 0);
    uitest::Pump();
    EXPECT_EQ(WindowText(target.m_hWnd), "");
}
} // namespace

// The keyboard as a user opens it: the button inside a password field, keys
// clicked in its modal loop, then OK or the Escape key.
namespace
{
using CDrivenForm = dialogdrive::CDrivenDialog<CFormHost>;

struct PasswordForm : ::testing::Test
{
    CDrivenForm host;
    CFlexEdit edit;
    void SetUp() override
    {
        FormTestApp();
        ASSERT_TRUE(host.Open(FormTemplate({FormItem("EDIT", "", 50, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                                                      RECT{10, 10, 110, 24})})));
        ASSERT_TRUE(edit.SubclassDlgItem(50, &host));
        edit.SetEditStyle(FES_HIDETEXT | FES_KEYBOARD | FES_ALNUM);
        edit.SetWindowText("old1");
        uitest::Pump();
    }
    // Clicks the keyboard button inside the field; the steps run in the
    // keyboard's own modal loop, which has ended when this returns.
    void OpenKeyboard(std::function<void(HWND)> steps)
    {
        HWND button = ::GetDlgItem(edit.m_hWnd, 1);
        ASSERT_TRUE(button) << "the field shows its keyboard button";
        bool ran = false;
        host.During("密码输入软键盘", [&](HWND kb) {
            ran = true;
            EXPECT_EQ(edit.GetText(), CString("")) << "opening empties the field";
            RECT field, box;
            ::GetWindowRect(edit.m_hWnd, &field);
            ::GetWindowRect(kb, &box);
            EXPECT_EQ(box.left, field.left) << "the keyboard opens under the field";
            EXPECT_EQ(box.top, field.bottom + 2);
            steps(kb);
        });
        RECT c;
        ::GetClientRect(button, &c);
        uitest::Click(button, c.right / 2, c.bottom / 2);
        uitest::Pump();
        EXPECT_TRUE(ran) << "the keyboard opened";
        EXPECT_FALSE(::FindWindow(nullptr, "密码输入软键盘")) << "and has closed";
    }
};

TEST_F(PasswordForm, KeysClickedOnTheFieldsKeyboardTypeIntoItAndOkKeepsThem)
{
    OpenKeyboard([](HWND kb) {
        for (int id : {1028, 1008, IDC_KEY_CAPSLOCK, 1041, 1057 /* @: refused by the field */, IDC_KEY_BACKSPACE,
                       1029})
            dialogdrive::ClickItem(kb, id);
        dialogdrive::ClickItem(kb, IDOK);
    });
    EXPECT_EQ(edit.GetText(), CString("a1S")) << "a, 1, B taken back by backspace, S";
    EXPECT_EQ(WindowText(edit.m_hWnd), "") << "the text stays hidden from other windows";
    EXPECT_EQ(::GetFocus(), edit.m_hWnd) << "the focus is back in the field";
}

TEST_F(PasswordForm, EscapeOnTheKeyboardLeavesTheFieldEmpty)
{
    OpenKeyboard([](HWND kb) {
        dialogdrive::ClickItem(kb, 1030);
        uitest::TypeKey(::GetFocus(), Qt::Key_Escape);
        uitest::Pump();
    });
    EXPECT_EQ(edit.GetText(), CString(""));
}
} // namespace

// Keys typed into a dialog that runs modally inside another modal dialog:
// characters that need Shift ('@', '#', ':') reach the inner dialog's edit
// as the text typed, whether the key event names Shift or only the
// character (as Qt names '@' Key_At whatever it took to type it), and the
// inner and outer loops both end.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
enum
{
    IDC_ADDRESS = 100,
    IDC_OPEN = 101
};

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

DialogTemplate Template(const char* caption, int id, const char* cls)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.rect = RECT{0, 0, 200, 80};
    t.caption = caption;
    t.fontFace = "宋体";
    t.fontSize = 9;
    t.items.push_back(Item(cls, "", id, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, RECT{5, 5, 190, 17}));
    t.items.push_back(Item("BUTTON", "确定", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{40, 60, 90, 74}));
    t.items.push_back(Item("BUTTON", "取消", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, RECT{100, 60, 150, 74}));
    return t;
}

// A dialog that runs `onInit` from its first pass of the modal loop (a
// posted message), and keeps the edit's text when it ends.
class CStepDlg : public CDialog
{
public:
    DialogTemplate tpl;
    std::function<void(CStepDlg*)> onInit;
    CString text;
    explicit CStepDlg(DialogTemplate t) : tpl(std::move(t)) { InitModalIndirect(&tpl); }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(WM_USER + 5);
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_USER + 5)
        {
            if (onInit)
                onInit(this);
            return 0;
        }
        if (msg == WM_COMMAND && LOWORD(wp) == IDOK)
            GetDlgItemText(IDC_ADDRESS, text);
        return CDialog::WindowProc(msg, wp, lp);
    }
};

// Types `text` into the focused window key by key; with `withShift` the
// events name Shift for the characters that need it, else only the
// character says what was typed.
void Type(HWND h, const std::string& text, bool withShift)
{
    for (char c : text)
    {
        int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : (int)(unsigned char)c;
        bool shift = withShift && std::string("@#:~!$%^&*()_+{}|\"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ").find(c) !=
                                      std::string::npos;
        uitest::TypeKey(GetFocus() ? GetFocus() : h, key, shift ? Qt::ShiftModifier : Qt::NoModifier,
                        QString(QChar(c)));
        uitest::Pump();
    }
}
} // namespace

TEST(NestedModalKeys, ShiftedCharactersReachTheInnerDialogAndBothLoopsEnd)
{
    const struct
    {
        const char* text;
        bool withShift;
    } cases[] = {
        {"127.0.0.1@7100/TCP", false}, {"127.0.0.1@7100/TCP", true}, {"#1:2", false},
        {"x~y!", true},                {"Ab@c", false},
    };
    for (const auto& c : cases)
    {
        const std::string want = c.text;
        CStepDlg outer(Template("服务器", IDC_ADDRESS, "EDIT"));
        CString typed;
        INT_PTR innerResult = -1;
        outer.onInit = [&](CStepDlg* o) {
            CStepDlg inner(Template("服务器地址", IDC_ADDRESS, "EDIT"));
            inner.onInit = [&](CStepDlg* d) {
                d->GetDlgItem(IDC_ADDRESS)->SetFocus();
                Type(d->m_hWnd, want, c.withShift);
                uitest::TypeKey(GetFocus(), Qt::Key_Return);
            };
            innerResult = inner.DoModal();
            typed = inner.text;
            o->PostMessage(WM_COMMAND, IDCANCEL);
        };
        EXPECT_EQ(outer.DoModal(), IDCANCEL) << want;
        EXPECT_EQ(innerResult, IDOK) << want;
        EXPECT_EQ(std::string(typed), want) << "Shift named: " << c.withShift;
    }
}

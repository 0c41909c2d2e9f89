// Dialogs: creation order, keyboard navigation, default buttons, data
// exchange and its parse-failure message, reflection, control notifications
// for typing and clicking, message boxes answered by the test interface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <functional>
#include <QImage>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// The three radio buttons need consecutive ids, since CheckRadioButton is given the first and last
// id and works on the range between them.
enum
{
    IDC_NAME = 100,
    IDC_COUNT = 101,
    IDC_PRICE = 102,
    IDC_CHECK = 103,
    IDC_R1 = 104,
    IDC_R2 = 105,
    IDC_R3 = 106,
    IDC_LABEL = 107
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

// The order of the items is the order of creation and of tabbing. WS_GROUP on the first radio
// button opens a group and the one on the OK button closes it, so arrow keys and DDX_Radio see
// just the three. It returns a fresh copy, so a test may change its styles freely.
DialogTemplate FormTemplate()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.rect = RECT{0, 0, 200, 140};
    t.caption = "委托";
    t.fontFace = "宋体";
    t.fontSize = 9;
    // SS_NOTIFY makes the label report clicks. It comes first but has no WS_TABSTOP, so the
    // initial focus goes to the name field.
    t.items.push_back(Item("STATIC", "名称:", IDC_LABEL, SS_LEFT | SS_NOTIFY, RECT{5, 5, 40, 15}));
    t.items.push_back(Item("EDIT", "", IDC_NAME, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, RECT{45, 5, 150, 17}));
    t.items.push_back(Item("EDIT", "", IDC_COUNT, WS_TABSTOP | WS_BORDER, RECT{45, 20, 150, 32}));
    t.items.push_back(Item("EDIT", "", IDC_PRICE, WS_TABSTOP | WS_BORDER, RECT{45, 35, 150, 47}));
    t.items.push_back(Item("BUTTON", "确认", IDC_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX, RECT{5, 50, 80, 62}));
    t.items.push_back(Item("BUTTON", "一", IDC_R1, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, RECT{5, 65, 40, 77}));
    t.items.push_back(Item("BUTTON", "二", IDC_R2, BS_AUTORADIOBUTTON, RECT{45, 65, 80, 77}));
    t.items.push_back(Item("BUTTON", "三", IDC_R3, BS_AUTORADIOBUTTON, RECT{85, 65, 120, 77}));
    t.items.push_back(Item("BUTTON", "确定", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, RECT{40, 110, 90, 124}));
    t.items.push_back(Item("BUTTON", "取消", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, RECT{100, 110, 150, 124}));
    return t;
}

class CFormDlg : public CDialog
{
public:
    // Built before the constructor body runs, which passes its address to InitModalIndirect. As a
    // member it lasts as long as the dialog that uses it.
    DialogTemplate tpl = FormTemplate();
    CString m_name;
    int m_count = 0;
    double m_price = 0;
    int m_check = 0;
    int m_radio = 0;
    CEdit m_nameEdit;
    std::vector<std::string> log;
    // DoModal does not return until the dialog ends, so a test puts its checks and its input here.
    // It runs after the members have been copied into the controls.
    std::function<void(CFormDlg*)> onInit;

    CFormDlg() { InitModalIndirect(&tpl); }

protected:
    // The same lines serve both directions: members to controls at the start, controls to members
    // on OK. Each DDV line must directly follow the DDX line of its value, because a failed check
    // refers to the field exchanged last. A failure abandons the lines after it.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_NAME, m_nameEdit);
        DDX_Text(dx, IDC_NAME, m_name);
        DDV_MaxChars(dx, m_name, 8);
        DDX_Text(dx, IDC_COUNT, m_count);
        DDV_MinMaxInt(dx, m_count, 0, 1000);
        DDX_Text(dx, IDC_PRICE, m_price);
        DDX_Check(dx, IDC_CHECK, m_check);
        // The value is the index in the group that starts at this id: 0 stands for IDC_R1 and 2
        // for IDC_R3.
        DDX_Radio(dx, IDC_R1, m_radio);
    }
    BOOL OnInitDialog() override
    {
        // Comes first because it runs the exchange; the hook would otherwise find empty controls
        // and no attached edit.
        CDialog::OnInitDialog();
        if (onInit)
            onInit(this);
        return TRUE;
    }
    afx_msg void OnNameChange() { log.push_back("EN_CHANGE"); }
    afx_msg void OnNameFocus() { log.push_back("EN_SETFOCUS"); }
    afx_msg void OnCheck() { log.push_back("BN_CLICKED check"); }
    afx_msg void OnLabel() { log.push_back("STN_CLICKED"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFormDlg, CDialog)
ON_EN_CHANGE(IDC_NAME, OnNameChange)
ON_EN_SETFOCUS(IDC_NAME, OnNameFocus)
ON_BN_CLICKED(IDC_CHECK, OnCheck)
ON_STN_CLICKED(IDC_LABEL, OnLabel)
END_MESSAGE_MAP()

HWND Item(CDialog* d, int id) { return ::GetDlgItem(d->m_hWnd, id); }
} // namespace

TEST(Dialog, DataExchangeRoundTripAndEnd)
{
    CFormDlg dlg;
    dlg.m_name = "中文ab";
    dlg.m_count = 12;
    dlg.m_price = 3.25;
    dlg.m_check = 1;
    dlg.m_radio = 2;
    dlg.onInit = [](CFormDlg* d) {
        char buf[64];
        ::GetWindowText(Item(d, IDC_NAME), buf, sizeof(buf));
        EXPECT_STREQ(buf, "中文ab");
        ::GetWindowText(Item(d, IDC_COUNT), buf, sizeof(buf));
        EXPECT_STREQ(buf, "12");
        EXPECT_EQ(::IsDlgButtonChecked(d->m_hWnd, IDC_R3), 1u);
        EXPECT_EQ(::IsDlgButtonChecked(d->m_hWnd, IDC_CHECK), 1u);
        EXPECT_EQ(d->m_nameEdit.m_hWnd, Item(d, IDC_NAME)); // DDX_Control subclassed it
        ::SetWindowText(Item(d, IDC_COUNT), " 345 ");
        ::SetWindowText(Item(d, IDC_PRICE), "-0.5");
        ::CheckRadioButton(d->m_hWnd, IDC_R1, IDC_R3, IDC_R1);
        // Posted and not sent, so that OK is handled by the modal loop once the initialisation has
        // returned.
        d->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)Item(d, IDOK));
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_count, 345);
    EXPECT_DOUBLE_EQ(dlg.m_price, -0.5);
    EXPECT_EQ(dlg.m_radio, 0);
    EXPECT_EQ(dlg.m_name, "中文ab");
    // The object outlives its window and has to let go of the handle when the dialog ends.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, ParseFailureShowsTheMessageAndKeepsTheDialogOpen)
{
    // The first two rows fail to parse, one for a stray letter and one for a value beyond a 32-bit
    // integer. The third parses but is over 1000, and the last has nine characters where eight are
    // allowed.
    struct Case
    {
        const char* count;
        const char* name;
        const char* message;
    } cases[] = {
        {"12x", "ok", "请输入一个整数。"},
        {"99999999999", "ok", "请输入一个整数。"},
        {"2000", "ok", "请输入一个介于 0 和 1000 之间的整数。"},
        {"5", "123456789", "请输入不超过 8 个字符。"},
    };
    for (auto& c : cases)
    {
        // Records and queued answers are shared between tests, so both are emptied before each
        // row.
        uitest::ClearShown();
        uitest::ClearAnswers();
        uitest::PushAnswer(IDOK); // the message box
        CFormDlg dlg;
        dlg.onInit = [&](CFormDlg* d) {
            ::SetWindowText(Item(d, IDC_COUNT), c.count);
            ::SetWindowText(Item(d, IDC_NAME), c.name);
            ::SetWindowText(Item(d, IDC_PRICE), "1");
            // First OK fails and keeps the dialog; Cancel then ends it.
            d->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // Cancel does no exchange, so it cannot cause a second message. A result of IDCANCEL
            // therefore shows that the dialog was still open after OK failed.
            d->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.count;
        auto shown = uitest::Shown();
        ASSERT_EQ(shown.size(), 1u) << c.count;
        EXPECT_EQ(shown[0].kind, "MessageBox");
        EXPECT_EQ(shown[0].text, c.message);
        // The flags also carry the choice of buttons; the mask leaves the icon alone.
        EXPECT_EQ(shown[0].flags & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
    }
}

TEST(Dialog, KeyboardNavigation)
{
    CFormDlg dlg;
    std::vector<int> focusIds;
    INT_PTR result = 0;
    dlg.onInit = [&](CFormDlg*) {};
    DialogTemplate t = FormTemplate();
    t.style &= ~(DWORD)WS_VISIBLE;
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    dlg.ShowWindow(SW_SHOW);
    HWND h = dlg.m_hWnd;
    auto focusId = [] { return ::GetDlgCtrlID(::GetFocus()); };
    EXPECT_EQ(focusId(), IDC_NAME); // the first tab stop
    uitest::TypeKey(h, Qt::Key_Tab);
    uitest::Pump(h);
    EXPECT_EQ(focusId(), IDC_COUNT);
    uitest::TypeKey(h, Qt::Key_Backtab, Qt::ShiftModifier);
    uitest::Pump(h);
    // Shift+Tab goes back (the shift state comes with the key messages).
    EXPECT_EQ(focusId(), IDC_NAME);
    ::SetFocus(Item(&dlg, IDC_R1));
    // From the first radio button, three presses go to the second, the third and back to the
    // first. Focus and check mark move together.
    uitest::TypeKey(h, Qt::Key_Right);
    uitest::Pump(h);
    EXPECT_EQ(focusId(), IDC_R2); // arrows stay within the group
    EXPECT_EQ(::IsDlgButtonChecked(h, IDC_R2), 1u);
    uitest::TypeKey(h, Qt::Key_Right);
    uitest::Pump(h);
    uitest::TypeKey(h, Qt::Key_Right);
    uitest::Pump(h);
    EXPECT_EQ(focusId(), IDC_R1); // and wrap around it
    // A push button with the focus becomes the default one.
    ::SendMessage(h, WM_NEXTDLGCTL, (WPARAM)Item(&dlg, IDCANCEL), TRUE);
    // The low style bits hold the button's type, so the mask is needed before comparing. One
    // button is the default at a time: when Cancel takes the role, OK becomes a plain push button,
    // and it gets the role back once the focus is on an edit.
    EXPECT_EQ(::GetWindowLong(Item(&dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, (LONG)BS_DEFPUSHBUTTON);
    EXPECT_EQ(::GetWindowLong(Item(&dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, (LONG)BS_PUSHBUTTON);
    ::SendMessage(h, WM_NEXTDLGCTL, (WPARAM)Item(&dlg, IDC_NAME), TRUE);
    EXPECT_EQ(::GetWindowLong(Item(&dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, (LONG)BS_DEFPUSHBUTTON);
    // The answer packs two values: the high word says that there is a default button, the low word
    // which one.
    EXPECT_EQ(HIWORD(dlg.GetDefID()), DC_HASDEFID);
    EXPECT_EQ(LOWORD(dlg.GetDefID()), IDOK);
    (void)result;
    (void)focusIds;
    dlg.DestroyWindow();
}

TEST(Dialog, EnterAndEscapeEndTheDialog)
{
    struct Case
    {
        int key;
        INT_PTR result;
    } cases[] = {{Qt::Key_Return, IDOK}, {Qt::Key_Escape, IDCANCEL}};
    for (auto& c : cases)
    {
        CFormDlg dlg;
        // Return goes through the data exchange before it can end the dialog, so both number
        // fields are given valid values first.
        dlg.onInit = [&](CFormDlg* d) {
            ::SetWindowText(Item(d, IDC_COUNT), "1");
            ::SetWindowText(Item(d, IDC_PRICE), "1");
            uitest::TypeKey(d->m_hWnd, c.key);
        };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.key;
    }
}

TEST(Dialog, TypingAndClickingNotify)
{
    CFormDlg dlg;
    DialogTemplate t = FormTemplate();
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    HWND h = dlg.m_hWnd;
    // Creating the dialog has already put the focus on the name field, so the entries from that
    // are dropped.
    dlg.log.clear();
    ::SetFocus(Item(&dlg, IDC_COUNT));
    ::SetFocus(Item(&dlg, IDC_NAME));
    uitest::TypeKey(h, Qt::Key_A, Qt::NoModifier, "a");
    uitest::TypeKey(h, Qt::Key_B, Qt::NoModifier, "b");
    // Chinese through the input method: one GBK character, two WM_CHAR.
    QInputMethodEvent ime;
    ime.setCommitString(QString(QChar(0x4E2D))); // 中
    QApplication::sendEvent(uitest::WidgetOf(Item(&dlg, IDC_NAME)), &ime);
    uitest::Pump(h);
    char buf[32];
    ::GetWindowText(Item(&dlg, IDC_NAME), buf, sizeof(buf));
    EXPECT_STREQ(buf, "ab中");
    // Three changes for two letters and one Chinese character: its two bytes count as a single
    // change, with no notification for half a character.
    std::vector<std::string> expect = {"EN_SETFOCUS", "EN_CHANGE", "EN_CHANGE", "EN_CHANGE"};
    EXPECT_EQ(dlg.log, expect);
    // Backspace takes the whole double-byte character.
    uitest::TypeKey(h, Qt::Key_Backspace);
    uitest::Pump(h);
    ::GetWindowText(Item(&dlg, IDC_NAME), buf, sizeof(buf));
    EXPECT_STREQ(buf, "ab");
    // Backspace has changed the text too, and that entry must not stand before the two clicks.
    dlg.log.clear();
    uitest::Click(Item(&dlg, IDC_CHECK), 3, 3);
    uitest::Click(Item(&dlg, IDC_LABEL), 2, 2);
    uitest::Pump(h);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"BN_CLICKED check", "STN_CLICKED"}));
    EXPECT_EQ(::IsDlgButtonChecked(h, IDC_CHECK), 1u);
    dlg.DestroyWindow();
}

namespace
{
// A control class that handles its own notification and keeps it from the
// parent, or lets it pass on.
class CReflectEdit : public CEdit
{
public:
    // What OnKill returns: TRUE ends the notification at the control, FALSE lets the dialog's own
    // handler have it too.
    BOOL swallow = TRUE;
    int seen = 0;

protected:
    // Counts before it answers, so the edit sees the notification once in either case.
    afx_msg BOOL OnKill()
    {
        ++seen;
        return swallow;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectEdit, CEdit)
ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKill)
END_MESSAGE_MAP()

class CReflectDlg : public CDialog
{
public:
    DialogTemplate tpl = FormTemplate();
    CReflectEdit edit;
    int parentSeen = 0;

protected:
    // Attaching the edit object to the window is what gives the framework something to reflect to;
    // without it the notification would reach the dialog alone.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_NAME, edit); }
    afx_msg void OnKill() { ++parentSeen; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectDlg, CDialog)
ON_EN_KILLFOCUS(IDC_NAME, OnKill)
END_MESSAGE_MAP()
} // namespace

TEST(Dialog, ReflectionStopsOrPassesTheParentsNotification)
{
    for (BOOL swallow : {TRUE, FALSE})
    {
        CReflectDlg dlg;
        ASSERT_TRUE(dlg.CreateIndirect(&dlg.tpl, nullptr));
        // Must be set before the focus leaves the edit, as the handler reads it at that moment.
        dlg.edit.swallow = swallow;
        ::SetFocus(dlg.edit.m_hWnd);
        ::SetFocus(Item(&dlg, IDC_COUNT));
        EXPECT_EQ(dlg.edit.seen, 1);
        EXPECT_EQ(dlg.parentSeen, swallow ? 0 : 1);
        dlg.DestroyWindow();
    }
}

TEST(Dialog, MessageBoxesAreAnsweredAndRecorded)
{
    uitest::ClearShown();
    uitest::PushAnswer(IDNO);
    EXPECT_EQ(::MessageBox(nullptr, "确定删除?", "提示", MB_YESNO | MB_ICONQUESTION), IDNO);
    // With automatic answers a box returns its default button. MB_DEFBUTTON2 makes that the second
    // of OK and Cancel, so the result is IDCANCEL.
    uitest::SetAutoAnswer(true);
    EXPECT_EQ(::MessageBox(nullptr, "x", "y", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    // Switched off again, so that later tests do not get answers they did not ask for.
    uitest::SetAutoAnswer(false);
    auto shown = uitest::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "确定删除?");
    EXPECT_EQ(shown[0].caption, "提示");
    EXPECT_EQ(shown[0].flags, (UINT)(MB_YESNO | MB_ICONQUESTION));
}

TEST(Dialog, PopupMenuReturnsTheAnsweredCommand)
{
    HWND owner = CreateWindowEx(0, "#32770", "o", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 11, "买入");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_CHECKED, 12, "卖出");
    // The separator counts as an item, so two commands give three.
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.GetMenuState(12, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    uitest::ClearShown();
    uitest::PushAnswer(12);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the
    // owner, so the queued 12 comes back directly.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, 10, 10, CWnd::FromHandle(owner)), 12);
    auto shown = uitest::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "买入\n-\n卖出");
    DestroyWindow(owner);
}

TEST(Dialog, DialogUnitsFollowTheFont)
{
    CFormDlg dlg;
    DialogTemplate t = FormTemplate();
    t.style &= ~(DWORD)WS_VISIBLE;
    ASSERT_TRUE(dlg.CreateIndirect(&t, nullptr));
    // Four by eight units is one base cell, so after mapping the right and bottom values are the
    // base width and height in pixels.
    RECT r{0, 0, 4, 8};
    dlg.MapDialogRect(&r);
    EXPECT_GT(r.right, 3);
    EXPECT_GT(r.bottom, 8);
    RECT cr;
    dlg.GetClientRect(&cr);
    // The template's size is that of the client area, without caption and frame. With a 6 by 12
    // base, 200 by 140 units would give 300 by 210 pixels.
    EXPECT_EQ(cr.right, MulDiv(200, r.right, 4));
    EXPECT_EQ(cr.bottom, MulDiv(140, r.bottom, 8));
    dlg.DestroyWindow();
}

namespace
{
class CColorDlg : public CDialog
{
public:
    DialogTemplate tpl = FormTemplate();
    // The dialog keeps ownership of the brush it returns, so one brush serves each painting and is
    // deleted with the object.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ~CColorDlg() override { DeleteObject(red); }

protected:
    // The colour covers the cells behind the letters and the brush the rest of the label, so both
    // must be the same red. Other controls go to the base class.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type)
    {
        if (type == CTLCOLOR_STATIC && wnd && wnd->GetDlgCtrlID() == IDC_LABEL)
        {
            dc->SetBkColor(RGB(255, 0, 0));
            return red;
        }
        return CDialog::OnCtlColor(dc, wnd, type);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColorDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class CForm : public CFormView
{
public:
    // The base class constructor needs the template before any member of the form exists, so it
    // cannot be an ordinary member. A static inside a function is built at first use and stays
    // valid afterwards.
    static DialogTemplate& Tpl()
    {
        static DialogTemplate t = FormTemplate();
        return t;
    }
    CForm() : CFormView(&Tpl()) {}
    CString m_name = "表单";
    int inits = 0;
    void OnInitialUpdate() override
    {
        ++inits;
        // The base call runs the exchange that puts m_name into the edit.
        CFormView::OnInitialUpdate();
    }

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NAME, m_name); }
};
} // namespace

TEST(Dialog, CtlColorBrushPaintsTheControl)
{
    CColorDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&dlg.tpl, nullptr));
    QImage img = uitest::RenderWindow(dlg.m_hWnd);
    RECT r;
    ::GetWindowRect(Item(&dlg, IDC_LABEL), &r);
    // Both rectangles are in screen coordinates, while the picture begins at the dialog's own
    // corner, so that corner is subtracted before the pixel is read.
    RECT d;
    ::GetWindowRect(dlg.m_hWnd, &d);
    // A pixel of the label's background, right of its text.
    QRgb px = img.pixel(r.right - d.left - 2, r.bottom - d.top - 2);
    EXPECT_EQ(qRed(px), 255);
    EXPECT_EQ(qGreen(px), 0);
    dlg.DestroyWindow();
}

TEST(Dialog, FormViewIsAChildDialog)
{
    HWND top = CreateWindowEx(0, "#32770", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
    CForm form;
    ASSERT_TRUE(form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), CWnd::FromHandle(top), 0xE900));
    // Create alone has to bring the first update, exactly once; the test never calls it.
    EXPECT_EQ(form.inits, 1);
    EXPECT_EQ(::GetParent(form.m_hWnd), top);
    EXPECT_EQ(form.GetDlgCtrlID(), 0xE900);
    EXPECT_TRUE(form.GetStyle() & WS_CHILD);
    char buf[32];
    ::GetDlgItemText(form.m_hWnd, IDC_NAME, buf, sizeof(buf));
    EXPECT_STREQ(buf, "表单");
    DestroyWindow(top);
}

namespace
{
std::vector<std::string> g_dlgLog;
// Names the messages of interest and ignores the rest. TRUE for WM_INITDIALOG asks for the default
// focus; FALSE elsewhere leaves the message to the dialog's standard handling.
INT_PTR CALLBACK LoggingDlgProc(HWND h, UINT m, WPARAM wp, LPARAM)
{
    const char* n = nullptr;
    switch (m)
    {
    case WM_SETFONT:
        n = "SETFONT";
        break;
    case WM_INITDIALOG:
        n = "INITDIALOG";
        break;
    case WM_SHOWWINDOW:
        n = "SHOWWINDOW";
        break;
    case WM_ACTIVATE:
        n = LOWORD(wp) ? "ACTIVATE" : "DEACTIVATE";
        break;
    case WM_SIZE:
        n = "SIZE";
        break;
    case WM_DESTROY:
        n = "DESTROY";
        break;
    case WM_NCDESTROY:
        n = "NCDESTROY";
        break;
    case WM_COMMAND:
        // The focus code is logged for the name field alone, so commands from other controls do
        // not disturb the expected order.
        if (LOWORD(wp) == IDC_NAME && HIWORD(wp) == EN_SETFOCUS)
            n = "EN_SETFOCUS";
        break;
    }
    if (n)
        g_dlgLog.push_back(n);
    (void)h;
    return m == WM_INITDIALOG ? TRUE : FALSE;
}
} // namespace

TEST(Dialog, MessageOrderOfCreationShowingSizingAndDestruction)
{
    DialogTemplate t = FormTemplate();
    g_dlgLog.clear();
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, &LoggingDlgProc, 0);
    ASSERT_NE(d, nullptr);
    // The procedure is set after the window exists: it sees the font, then
    // WM_INITDIALOG once every control is there; its TRUE puts the focus on
    // the first tab stop (which activates the dialog) before it shows.
    std::vector<std::string> expect = {"SETFONT", "INITDIALOG", "ACTIVATE", "EN_SETFOCUS", "SHOWWINDOW"};
    EXPECT_EQ(g_dlgLog, expect);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_NAME));
    g_dlgLog.clear();
    // Position and z-order are kept, so nothing but the new size should be reported.
    SetWindowPos(d, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(g_dlgLog, (std::vector<std::string>{"SIZE"}));
    g_dlgLog.clear();
    DestroyWindow(d);
    // Guards the index of the last entry but one, which would wrap round on a shorter log.
    // Messages between the first and the last two are left open.
    ASSERT_GE(g_dlgLog.size(), 2u);
    EXPECT_EQ(g_dlgLog.front(), "DEACTIVATE");
    EXPECT_EQ(g_dlgLog[g_dlgLog.size() - 2], "DESTROY");
    EXPECT_EQ(g_dlgLog.back(), "NCDESTROY");
}

TEST(Dialog, SongNinePointUnitsAreSixByTwelveAndEachAxisConvertsOnItsOwn)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.rect = RECT{0, 0, 260, 200};
    t.fontFace = "宋体";
    t.fontSize = 9;
    // Equal widths and heights at places whose corners would round apart.
    for (int i = 0; i < 6; ++i)
        t.items.push_back(Item("BUTTON", "b", 300 + i, BS_PUSHBUTTON, RECT{3 + 15 * i, 1 + 13 * i, 3 + 15 * i + 15, 1 + 13 * i + 13}));
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    ASSERT_TRUE(d);
    RECT c;
    GetClientRect(d, &c);
    // With a 6 by 12 base, 260 units are 260 * 6 / 4 = 390 pixels and 200 units are 200 * 12 / 8 =
    // 300.
    EXPECT_EQ(c.right, 390);
    EXPECT_EQ(c.bottom, 300);
    RECT units{0, 0, 4, 8};
    MapDialogRect(d, &units);
    EXPECT_EQ(units.right, 6);
    EXPECT_EQ(units.bottom, 12);
    for (int i = 0; i < 6; ++i)
    {
        RECT r;
        GetWindowRect(GetDlgItem(d, 300 + i), &r);
        // 15 units are 22.5 pixels and round to 23. Rounding the corners separately would vary:
        // the first button runs from 4.5, rounded to 5, to 27, which is 22 wide. The size must
        // therefore be converted by itself.
        EXPECT_EQ(r.right - r.left, MulDiv(15, 6, 4)) << i; // 23 px every time
        // The same holds for heights: 13 units are 19.5 pixels and round to 20, while the first
        // button's corners, 1.5 rounded to 2 and 21, would give 19.
        EXPECT_EQ(r.bottom - r.top, MulDiv(13, 12, 8)) << i;
    }
    DestroyWindow(d);
}

// Message boxes (a Qt message box, or a test answer), MessageBeep and the
// clipboard's CF_TEXT (GBK on this side, Unicode on Qt's).
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "platform/ui/MessageBox.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/res/Resources.h"

using namespace ui;

static int DefaultButton(UINT type)
{
    static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
    static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
    static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
    UINT kind = type & MB_TYPEMASK;
    if (kind > 5)
        kind = 0;
    UINT def = (type & MB_DEFMASK) >> 8;
    return def == 1 ? second[kind] : def == 2 ? third[kind] : first[kind];
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!IsUiThread())
        return OnUi<int>([&] { return MessageBox(owner, text, caption, type); });
    if (!caption)
        caption = "错误";
    uitest::ShownModal what{"MessageBox", text ? text : "", caption, type};
    int answer = 0;
    if (uitest::TakeAnswer(what, DefaultButton(type), &answer))
        return answer;
    EnsureApp();
    QMessageBox box;
    box.setWindowTitle(ToQt(caption));
    box.setText(ToQt(text ? text : ""));
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    }
    struct B
    {
        int id;
        const char* label;
    };
    std::vector<B> buttons;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        buttons = {{IDOK, "确定"}, {IDCANCEL, "取消"}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{IDABORT, "中止(&A)"}, {IDRETRY, "重试(&R)"}, {IDIGNORE, "忽略(&I)"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}, {IDCANCEL, "取消"}};
        break;
    case MB_YESNO:
        buttons = {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{IDRETRY, "重试(&R)"}, {IDCANCEL, "取消"}};
        break;
    default:
        buttons = {{IDOK, "确定"}};
        break;
    }
    std::vector<QPushButton*> qb;
    for (auto& b : buttons)
        qb.push_back(box.addButton(ToQt(b.label), QMessageBox::AcceptRole));
    int def = DefaultButton(type);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == def)
            box.setDefaultButton(qb[i]);
    // The owner is disabled while the box is up, as a modal dialog's owner.
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    bool reenable = top && IsWindowEnabled(top);
    if (reenable)
        EnableWindow(top, FALSE);
    box.exec();
    if (reenable && IsWindow(top))
        EnableWindow(top, TRUE);
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < qb.size(); ++i)
        if (clicked == qb[i])
            return buttons[i].id;
    // Closed without a button: Cancel where there is one.
    for (auto& b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId)
{
    CWinApp* app = AfxGetApp();
    if (app)
        return app->DoMessageBox(text, type, helpId);
    CWnd* owner = CWnd::GetSafeOwner(nullptr);
    return MessageBox(owner->GetSafeHwnd(), text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId)
{
    char buf[1024];
    if (LoadString(AfxGetResourceHandle(), idPrompt, buf, sizeof(buf)) <= 0)
        buf[0] = 0;
    return AfxMessageBox(buf, type, helpId ? helpId : idPrompt);
}

BOOL MessageBeep(UINT)
{
    if (QCoreApplication::instance() && IsUiThread())
        QApplication::beep();
    return TRUE;
}

// ---- clipboard ----
namespace
{
HWND g_clipOwner = nullptr;
bool g_clipOpen = false;
std::string g_clipText; // what was set while the clipboard was open
HANDLE g_clipHandle = nullptr;
} // namespace

BOOL OpenClipboard(HWND owner)
{
    if (g_clipOpen)
        return FALSE;
    g_clipOpen = true;
    g_clipOwner = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!g_clipOpen)
        return FALSE;
    g_clipOpen = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!g_clipOpen)
        return FALSE;
    EnsureApp();
    QApplication::clipboard()->clear();
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format != CF_TEXT && format != CF_OEMTEXT && format != CF_UNICODETEXT)
        return FALSE;
    EnsureApp();
    return !QApplication::clipboard()->text().isEmpty();
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    if (!g_clipOpen || format != CF_TEXT || !data)
        return nullptr;
    const char* text = (const char*)GlobalLock(data);
    EnsureApp();
    QApplication::clipboard()->setText(ToQt(text ? text : ""));
    GlobalUnlock(data);
    // The clipboard owns the memory from now on.
    GlobalFree(data);
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    if (!g_clipOpen || (format != CF_TEXT && format != CF_OEMTEXT))
        return nullptr;
    EnsureApp();
    std::string gbk = FromQt(QApplication::clipboard()->text());
    if (g_clipHandle)
        GlobalFree(g_clipHandle);
    g_clipHandle = GlobalAlloc(GMEM_MOVEABLE, gbk.size() + 1);
    char* p = (char*)GlobalLock(g_clipHandle);
    memcpy(p, gbk.c_str(), gbk.size() + 1);
    GlobalUnlock(g_clipHandle);
    return g_clipHandle;
}

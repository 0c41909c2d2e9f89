// Message boxes (a Qt message box, or a test answer), MessageBeep and the
// clipboard's CF_TEXT (GBK on this side, Unicode on Qt's).
#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/DialogManager.h"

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

namespace
{
struct BoxButton
{
    int id;
    const char* label;
};

std::vector<BoxButton> BoxButtons(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "中止(&A)"}, {IDRETRY, "重试(&R)"}, {IDIGNORE, "忽略(&I)"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}, {IDCANCEL, "取消"}};
    case MB_YESNO:
        return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "重试(&R)"}, {IDCANCEL, "取消"}};
    default:
        return {{IDOK, "确定"}};
    }
}

LPCSTR BoxIcon(UINT type)
{
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    }
    return nullptr;
}

struct BoxParams
{
    const char* text;
    UINT type;
    std::vector<BoxButton> buttons;
};

bool HasButton(const BoxParams& p, int id)
{
    for (const BoxButton& b : p.buttons)
        if (b.id == id)
            return true;
    return false;
}

// Lays the box out in pixels of its font: the icon at the top left, the
// text beside it (wrapped at a width limit), the buttons centred below.
void LayOutBox(HWND box, const BoxParams& p)
{
    HFONT font = (HFONT)SendMessage(box, WM_GETFONT, 0, 0);
    RECT units{0, 0, 4, 8};
    MapDialogRect(box, &units); // the base units: 4 x 8 dialog units
    int cx = units.right, cy = units.bottom;
    const int margin = MulDiv(7, cx, 4) + 1; // 11 px at 6 x 12 units
    const int gap = MulDiv(4, cx, 4);
    const int bw = MulDiv(50, cx, 4), bh = MulDiv(14, cy, 8);
    const int maxText = 5 * GetSystemMetrics(SM_CXSCREEN) / 8;

    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    RECT tr{0, 0, maxText, 0};
    DrawText(dc, p.text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    int tw = tr.right - tr.left, th = std::max<int>(tr.bottom - tr.top, cy);

    LPCSTR iconName = BoxIcon(p.type);
    int iconSize = GetSystemMetrics(SM_CXICON);
    int x = margin, top = margin;
    int areaH = th;
    if (iconName)
    {
        HWND icon = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin,
                                   iconSize, iconSize, box, (HMENU)(UINT_PTR)20, nullptr, nullptr);
        SendMessage(icon, STM_SETICON, (WPARAM)LoadIcon(nullptr, iconName), 0);
        x += iconSize + margin;
        areaH = std::max(th, iconSize);
    }
    int ty = top + (areaH - th) / 2;
    HWND textCtl = CreateWindowEx(0, "Static", p.text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, x, ty,
                                  tw, th, box, (HMENU)(UINT_PTR)0xFFFF, nullptr, nullptr);
    SendMessage(textCtl, WM_SETFONT, (WPARAM)font, FALSE);

    int n = (int)p.buttons.size();
    int rowW = n * bw + (n - 1) * gap;
    int clientW = std::max(x + tw + margin, rowW + 2 * margin);
    int by = top + areaH + margin + 1;
    int bx = (clientW - rowW) / 2;
    int def = DefaultButton(p.type);
    for (int i = 0; i < n; ++i)
    {
        const BoxButton& b = p.buttons[(size_t)i];
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                      (b.id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND c = CreateWindowEx(0, "Button", b.label, style, bx + i * (bw + gap), by, bw, bh, box,
                                (HMENU)(UINT_PTR)b.id, nullptr, nullptr);
        SendMessage(c, WM_SETFONT, (WPARAM)font, FALSE);
    }
    SendMessage(box, DM_SETDEFID, (WPARAM)def, 0);
    RECT wr{0, 0, clientW, by + bh + margin};
    AdjustWindowRectEx(&wr, (DWORD)GetWindowLong(box, GWL_STYLE), FALSE, (DWORD)GetWindowLong(box, GWL_EXSTYLE));
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // Centred over the owner when it shows, on the work area otherwise.
    RECT area;
    HWND owner = GetWindow(box, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &area);
    else
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    SetWindowPos(box, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (HWND first = GetDlgItem(box, def))
        SetFocus(first);
}

INT_PTR CALLBACK BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_INITDIALOG:
        SetWindowLongPtr(h, GWLP_USERDATA, lp);
        LayOutBox(h, *(BoxParams*)lp);
        return FALSE; // the default button has the focus
    case WM_COMMAND:
    {
        auto* p = (BoxParams*)GetWindowLongPtr(h, GWLP_USERDATA);
        int id = LOWORD(wp);
        if (!p || HIWORD(wp) > BN_CLICKED)
            return FALSE;
        // Esc (IDCANCEL) is Cancel where there is one, OK in a box with
        // only OK, and nothing otherwise.
        if (id == IDCANCEL && !HasButton(*p, IDCANCEL))
            id = HasButton(*p, IDOK) && p->buttons.size() == 1 ? IDOK : 0;
        if (id && HasButton(*p, id))
            EndDialog(h, id);
        return TRUE;
    }
    }
    return FALSE;
}
} // namespace

// A message box is a dialog of the layer: a "#32770" window found by its
// caption, its text a static (id 0xFFFF) beside the icon (id 20), the
// buttons carrying the ids they answer. It runs the dialog's modal loop,
// so the thread's posted and sent messages and timers keep coming while it
// is up; the owner's top-level window is disabled meanwhile.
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
    BoxParams params{text ? text : "", type, BoxButtons(type)};
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_NOIDLEMSG;
    t.exStyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    t.rect = RECT{0, 0, 100, 40};
    t.caption = caption;
    t.fontFace = "宋体";
    t.fontSize = 9;
    HWND parent = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    INT_PTR r = DialogBoxIndirectParam(nullptr, &t, parent, &BoxProc, (LPARAM)&params);
    if (r > 0)
        return (int)r;
    return 0;
}

UINT AfxDefaultBoxIcon(UINT type)
{
    // The framework's boxes always show an icon: the exclamation mark for OK
    // and OK/Cancel, the question mark for Yes/No (and Cancel).
    if (type & MB_ICONMASK)
        return type;
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
    case MB_OKCANCEL:
        return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return type | MB_ICONQUESTION;
    }
    return type;
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId)
{
    CWinApp* app = AfxGetApp();
    if (app)
        return app->DoMessageBox(text, type, helpId);
    CWnd* owner = CWnd::GetSafeOwner(nullptr);
    return MessageBox(CWnd::SafeHwndOf(owner), text, AfxGetAppName(), AfxDefaultBoxIcon(type));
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

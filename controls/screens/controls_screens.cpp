// brindle_screens_controls [folder]: renders the controls' samples to PNG
// files: a notifier over a window with a banner, and the captcha.
#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/FrameBanner.h"
#include "controls/MsgWnd.h"
#include "controls/SecurityCode.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// A null image fails just like a file that cannot be written, so a failed render also ends in a
// non-zero exit code. The path reaches stdout only after a successful save.
bool Save(const QImage& img, const std::string& path)
{
    if (img.isNull() || !img.save(QString::fromLocal8Bit(path.c_str()), "PNG"))
    {
        std::fprintf(stderr, "brindle_screens_controls: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
           int id)
{
    // For a WS_CHILD window the menu argument carries the control id. The step through INT_PTR
    // widens the int to pointer size before the cast.
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                          (HMENU)(INT_PTR)id, nullptr, nullptr);
}

// A main window with a banner, a notifier risen over its bottom right.
bool NotifierOverWindow(const std::string& out)
{
    HWND main = CreateWindowEx(0, "#32770", "Brindlecove", WS_POPUP | WS_VISIBLE, 0, 0, 480, 320,
                               nullptr, nullptr, nullptr, nullptr);
    CFrameBanner banner;
    banner.SubclassWindow(Child(main, "Static", "", 0, 0, 0, 480, 48, 100));
    Child(main, "Static", "股权代码:", 0, 20, 70, 70, 20, 101);
    Child(main, "Edit", "600001", WS_BORDER, 95, 68, 120, 22, 102);
    Child(main, "Static", "委托数量:", 0, 20, 100, 70, 20, 103);
    Child(main, "Edit", "1000", WS_BORDER, 95, 98, 120, 22, 104);
    Child(main, "Button", "买入", BS_PUSHBUTTON, 95, 135, 60, 26, 105);

    CMsgWnd::SetMsgTitle("Brindlecove");
    CMsgWnd::SetAlignWnd(main);
    CMsgWnd::PopMsgWnd("与服务器的连接已断开，正在重新连接……", 2, nullptr, 0, 0, 0);
    HWND note = FindWindow("OrloDrynMsgWndClass", nullptr);
    if (!note)
        return false;
    // The timer message is sent directly, so all 60 steps run here in turn and no message loop or
    // waiting is needed before the picture is taken.
    for (int i = 0; i < 60; i++) // slide it all the way up
        SendMessage(note, WM_TIMER, 10, 0);
    // The notifier is a window of its own, so each is rendered apart and the second image is laid
    // over the first.
    QImage shot = uitest::RenderWindow(main);
    QImage pop = uitest::RenderWindow(note);
    RECT mr, nr;
    GetWindowRect(main, &mr);
    GetWindowRect(note, &nr);
    {
        // Both rectangles are in screen coordinates, so their difference is the notifier's place
        // inside the main window's image. The block ends the painter before the image is saved.
        QPainter p(&shot);
        p.drawImage(nr.left - mr.left, nr.top - mr.top, pop);
    }
    bool ok = Save(shot, out + "/controls_notifier.png");
    // The notifiers go first and the align window is reset next, so that no handle to the main
    // window is kept when it is destroyed below.
    CMsgWnd::RemoveAll();
    CMsgWnd::SetAlignWnd(nullptr);
    // The banner object is detached while its window still exists; the window itself goes with its
    // parent.
    banner.UnsubclassWindow();
    DestroyWindow(main);
    return ok;
}

bool Captcha(const std::string& out)
{
    HWND dlg = CreateWindowEx(0, "#32770", "登录", WS_POPUP | WS_VISIBLE, 0, 0, 300, 70, nullptr,
                              nullptr, nullptr, nullptr);
    Child(dlg, "Static", "验证码:", 0, 10, 24, 50, 20, 201);
    CSecurityCode code;
    code.SubclassWindow(Child(dlg, "Static", "", 0, 64, 10, 160, 44, 202));
    code.SetSecurityText(5, CSecurityCode::kUpper | CSecurityCode::kLower, nullptr);
    Child(dlg, "Edit", "", WS_BORDER, 232, 20, 56, 22, 203);
    bool ok = Save(uitest::RenderWindow(dlg), out + "/controls_captcha.png");
    code.DestroyWindow();
    DestroyWindow(dlg);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is built, so this has to come first. A
    // value set by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::string out = argc > 1 ? argv[1] : "build/screens";
    QDir().mkpath(QString::fromLocal8Bit(out.c_str()));
    bool ok = NotifierOverWindow(out);
    // Captcha stands on the left of && so that it runs even when the notifier picture failed.
    ok = Captcha(out) && ok;
    return ok ? 0 : 1;
}

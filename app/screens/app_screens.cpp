// Pictures of the program against the loopback exchange (scripts/screens):
// the login dialog with its captcha, then the main window after the login.
#include <cstdio>
#include <functional>
#include <string>

#include "app/AppResource.h"
#include "app/LoginDlg.h"
#include "app/MainTradeWnd.h"
#include "app/TradeApp.h"
#include "platform/core/File.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "session/PageFactory.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"
#include "sim/SimExchange.h"
#include "sim/SimServer.h"

namespace
{
// The run does not go through AfxWinMain; main itself sets the help path, the profile and the
// pages that the dialogs need.
CTradeApp g_app;

// DoModal blocks its caller, so work on an open dialog has to run inside the modal loop:
// OnInitDialog posts a private message, and its handler shows the window and calls steps. Set
// steps before DoModal, as calling an empty std::function throws.
template <class D> class CShown : public D
{
public:
    std::function<void(CShown&)> steps;
    BOOL OnInitDialog() override
    {
        BOOL r = D::OnInitDialog();
        this->PostMessage(WM_APP + 0x3B);
        return r;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_APP + 0x3B)
        {
            this->ShowWindow(SW_SHOW);
            uitest::Pump(this->m_hWnd);
            steps(*this);
            return 0;
        }
        return D::WindowProc(msg, wp, lp);
    }
};

void Type(HWND h, const char* text)
{
    ::SetFocus(h);
    for (const char* p = text; *p; ++p)
    {
        char c = *p;
        // Both cases of a letter give one key code, 'c' and 'C' both Qt::Key_A + 2, and Shift
        // tells them apart. Other characters pass unchanged, which fits digits because Qt::Key_0
        // is 48, the code of '0'.
        int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A') : c;
        uitest::TypeKey(h, key, c >= 'A' && c <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(c)));
    }
    uitest::Pump();
}

std::string g_aboutPng;
bool g_aboutShown = false;
// The timer ticks again until the dialog is visible; then it is killed before the pumping below,
// so no later tick enters here a second time. Sending IDOK closes the dialog and lets the command
// that opened it return.
void CALLBACK PictureAbout(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND about = ::FindWindow(nullptr, "关于 Brindlecove");
    if (!about || !::IsWindowVisible(about))
        return;
    ::KillTimer(nullptr, id);
    uitest::Pump(about);
    g_aboutShown = uitest::RenderWindowToPng(about, g_aboutPng.c_str());
    ::SendMessage(about, WM_COMMAND, IDOK, 0);
}

void PumpFor(int ms, HWND dlg)
{
    for (int i = 0; i < ms / 10; ++i)
    {
        uitest::Pump(dlg);
        Sleep(10);
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    sim::SimExchange exchange;
    std::string error;
    if (!exchange.Load(BRINDLE_SIM_DATA, error))
    {
        fprintf(stderr, "app screens: %s\n", error.c_str());
        return 1;
    }
    sim::SimServer server;
    sim::RegisterExchangeFunctions(server, exchange);
    // Port 0 lets the system pick a free port; the returned number goes into the address below.
    int port = server.Start(0);
    if (!port)
        return 1;
    char folder[] = "/tmp/brindle-screens-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string help = std::string(folder) + "/Brindlecove.CHM";
    g_app.m_pszHelpFilePath = help.c_str();
    std::string address = "127.0.0.1@" + std::to_string(port) + "/TCP";
    std::string ini = "[SERVER]\nSERVER1=本地交易中心," + address + "\nLASTADDR=" + address +
                      "\n[SYSTEM]\nUseRegistryProfile=0\nWorkingDirectory=" + folder +
                      "\nSecurityThreshold=0\nHideaccount=0\n";
    FILE* f = fopen((std::string(folder) + "/Brindlecove.INI").c_str(), "wb");
    fwrite(ini.data(), 1, ini.size(), f);
    fclose(f);
    SetProfileName((std::string(folder) + "/Brindlecove.INI").c_str());
    uitest::SetAutoAnswer(true);
#ifdef BRINDLE_WITH_PAGES
    RegisterProgramPages();
#endif

    // A failed picture only sets rc, so the later pictures are still taken.
    int rc = 0;
    CShown<CLoginDlg> login;
    login.steps = [&](CShown<CLoginDlg>& d)
    {
        Type(::GetDlgItem(d.m_hWnd, IDC_LOGIN_ACCOUNT), "010000000001");
        Type(::GetDlgItem(d.m_hWnd, IDC_LOGIN_PASSWORD), "111111");
        Type(::GetDlgItem(d.m_hWnd, IDC_LOGIN_CAPTCHA_INPUT), d.m_captcha.GetSecurityText());
        if (!uitest::RenderWindowToPng(d.m_hWnd, (out + "/app-login.png").c_str()))
            rc = 1;
        d.SendMessage(WM_COMMAND, IDOK);
        // The dialog may close during the wait, so IsWindow is tested before the button is looked
        // up. Each round pumps one 10 ms slice, so the wait gives up after about 10 seconds plus
        // pumping.
        for (int i = 0; i < 1000 && ::IsWindow(d.m_hWnd) && (d.m_nBusy.load() || !::IsWindowEnabled(::GetDlgItem(d.m_hWnd, IDOK))); ++i)
            PumpFor(10, d.m_hWnd);
    };
    if (login.DoModal() != IDOK || !g_pSession)
    {
        fprintf(stderr, "app screens: the login failed\n");
        return 1;
    }
    CShown<CMainTradeWnd> main;
    main.steps = [&](CShown<CMainTradeWnd>& w)
    {
        w.SetWindowPos(nullptr, 0, 0, 960, 620, SWP_NOMOVE | SWP_NOZORDER);
        PumpFor(1500, w.m_hWnd);
        ShowStatusMessage("登录成功", 2);
        if (!uitest::RenderWindowToPng(w.m_hWnd, (out + "/app-main.png").c_str()))
            rc = 1;
        // The about dialog, opened by its tool button's command and pictured
        // from inside its modal loop.
        g_aboutPng = out + "/app-about.png";
        ::SetTimer(nullptr, 0, 50, PictureAbout);
        // SendMessage returns after the about dialog has closed, so g_aboutShown is settled on the
        // next line.
        w.SendMessage(WM_COMMAND, 32811);
        if (!g_aboutShown)
            rc = 1;
        // Posted because steps runs inside this window's own WindowProc; the close is handled
        // after that call has returned.
        w.PostMessage(WM_CLOSE);
    };
    main.DoModal();
    server.Stop();
    return rc;
}

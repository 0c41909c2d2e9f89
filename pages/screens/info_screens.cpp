// Pictures of the information pages against the loopback exchange's web
// side (scripts/screens runs it on an X server of its own, since web pages
// are drawn by the web engine on a real display): the product page "资讯"
// of the first product and the start-up announcement.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "pages/ProductWebPage.h"
#include "pages/StartupNoticeDlg.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "sim/SimExchange.h"
#include "sim/SimHttpServer.h"
#include "sim/SimServer.h"

namespace
{
void PumpFor(int ms, const std::function<bool()>& done = nullptr)
{
    for (int i = 0; i < ms / 10; ++i)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        uitest::Pump();
        if (done && done())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The window as the screen shows it (the web engine draws on the display,
// not into the window's own picture).
bool GrabToPng(HWND h, const std::string& path)
{
    RECT r{};
    ::GetWindowRect(h, &r);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    QImage shot = screen->grabWindow(0).toImage().copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return !shot.isNull() && shot.save(QString::fromLocal8Bit(path.c_str()));
}

size_t PagesServed(sim::SimHttpServer& http)
{
    size_t n = 0;
    for (auto& r : http.Seen())
        if (r.target.find("favicon") == std::string::npos)
            ++n;
    return n;
}

class Host : public CWnd
{
public:
    Host(int w, int h)
    {
        CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr);
    }
};
} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    static int qargc = 1;
    static char name[] = "info_screens";
    static char* qargv[] = {name, nullptr};
    QApplication qapp(qargc, qargv);
    CWinApp app("InfoScreens");
    sim::SimExchange exchange;
    std::string error;
    if (!exchange.Load(BRINDLE_SIM_DATA, error))
    {
        fprintf(stderr, "info screens: %s\n", error.c_str());
        return 1;
    }
    sim::SimServer server;
    sim::RegisterExchangeFunctions(server, exchange);
    sim::SimHttpServer http(exchange);
    const int httpPort = http.Start(0);
    exchange.SetHttpPort(httpPort);
    int port = server.Start(0);
    if (!port || !httpPort)
        return 1;
    std::string address = "127.0.0.1@" + std::to_string(port) + "/TCP";
    CTradeFixComm* comm = new CTradeFixComm;
    if (!comm->Connect(address.c_str()))
    {
        fprintf(stderr, "info screens: no connection\n");
        return 1;
    }
    g_pSession = comm;
    g_nConnState = 1;
    uitest::SetAutoAnswer(true);
    LoadReferenceData(comm);
    LoadProductList(comm);
    g_strInfoUrl = ("http://127.0.0.1:" + std::to_string(httpPort) + "/ggtx.html?GQDM=@gqdm@").c_str();

    int rc = 0;
    {
        Host host(760, 360);
        CProductWebPage page;
        if (!page.Create(&host))
            return 1;
        page.MoveWindow(0, 0, 760, 360);
        page.ShowWindow(SW_SHOW);
        PumpFor(20000, [&] { return PagesServed(http) >= 1; });
        PumpFor(1500);
        if (!GrabToPng(host.m_hWnd, out + "/pages-info-page.png"))
            rc = 1;
        page.DestroyWindow();
    }
    {
        // The announcement as the start-up shows it, pictured from inside
        // its modal loop once its page has come.
        class CPictured : public CStartupNoticeDlg
        {
        public:
            CPictured(sim::SimHttpServer& http, const std::string& path) : m_http(http), m_path(path) {}
            bool saved = false;

        protected:
            BOOL OnInitDialog() override
            {
                BOOL r = CStartupNoticeDlg::OnInitDialog();
                SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                PostMessage(WM_APP + 0x54);
                return r;
            }
            LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
            {
                if (msg == WM_APP + 0x54)
                {
                    ShowWindow(SW_SHOW);
                    PumpFor(20000, [&] { return PagesServed(m_http) >= 1; });
                    PumpFor(1500);
                    saved = GrabToPng(m_hWnd, m_path);
                    EndDialog(IDCANCEL);
                    return 0;
                }
                return CStartupNoticeDlg::WindowProc(msg, wp, lp);
            }

        private:
            sim::SimHttpServer& m_http;
            std::string m_path;
        };
        http.ClearSeen();
        CPictured notice(http, out + "/pages-startup-notice.png");
        notice.DoModal();
        if (!notice.saved)
            rc = 1;
    }
    g_pSession = nullptr;
    delete comm;
    http.Stop();
    server.Stop();
    return rc;
}

// Pictures of the information pages against the loopback exchange's web
// side (scripts/screens runs it on an X server of its own, since web pages
// are drawn by the web engine on a real display): the product page "资讯"
// of the first product and the start-up announcement.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <string>

#include "pages/ProductWebPage.h"
#include "pages/StartupNoticeDlg.h"
#include "pages/screens/ScreenPictures.h"
#include "pages/screens/ScreenSession.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"

namespace
{
using screens::CHost;
using screens::PumpFor;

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
} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    CScreenSession session("info_screens", "InfoScreens", "info screens");
    if (!session.Start(true))
        return 1;
    CTradeFixComm* comm = session.Comm();
    sim::SimHttpServer& http = session.Http();
    const int httpPort = http.Port();
    LoadReferenceData(comm);
    LoadProductList(comm);
    g_strInfoUrl = ("http://127.0.0.1:" + std::to_string(httpPort) + "/ggtx.html?GQDM=@gqdm@").c_str();

    int rc = 0;
    {
        CHost host(760, 360);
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
    return rc;
}

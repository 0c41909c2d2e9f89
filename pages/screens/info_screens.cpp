// Pictures of the information pages against the loopback exchange's web
// side (scripts/screens): the product page "资讯" of the first product and
// the start-up announcement, each with its web page drawn in.
#include <string>

#include "pages/ProductWebPage.h"
#include "pages/StartupNoticeDlg.h"
#include "pages/screens/ScreenPictures.h"
#include "pages/screens/ScreenSession.h"
#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/tests/BrowserDocument.h"

using screens::CHost;
using screens::PumpFor;
using screens::SavePictureWithBrowser;

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    CScreenSession session("info_screens", "InfoScreens", "info screens");
    if (!session.Start(true))
        return 1;
    CTradeFixComm* comm = session.Comm();
    LoadReferenceData(comm);
    LoadProductList(comm);
    // Set before the page is created, with the port the web side was given at start, since that is
    // known only at run time.
    g_strInfoUrl = ("http://127.0.0.1:" + std::to_string(session.Http().Port()) + "/ggtx.html?GQDM=@gqdm@").c_str();

    // A picture that fails sets this to 1 and the run goes on to the next; a page that cannot be
    // created ends the program at once.
    int rc = 0;
    {
        CHost host(760, 360);
        CProductWebPage page;
        if (!page.Create(&host))
            return 1;
        page.MoveWindow(0, 0, 760, 360);
        page.ShowWindow(SW_SHOW);
        // Waits up to about 20 seconds for the document to have a title, the sign that it has
        // loaded. The further 1.5 seconds give it time to draw.
        PumpFor(20000, [&] { return !browserdoc::Title(page.GetBrowser()).empty(); });
        PumpFor(1500);
        if (!SavePictureWithBrowser(host.m_hWnd, page.GetBrowser().m_hWnd, out + "/pages-info-page.png"))
            rc = 1;
        page.DestroyWindow();
    }
    {
        // The announcement as the start-up shows it, pictured from inside
        // its modal loop once its page has come.
        class CPictured : public CStartupNoticeDlg
        {
        public:
            explicit CPictured(const std::string& path) : m_path(path) {}
            bool saved = false;

        protected:
            BOOL OnInitDialog() override
            {
                BOOL r = CStartupNoticeDlg::OnInitDialog();
                // Posted, so that it is handled after initialisation has finished and the modal
                // loop is running. Taking the picture directly here would hold up OnInitDialog
                // itself.
                PostMessage(WM_APP + 0x54);
                return r;
            }
            LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
            {
                if (msg == WM_APP + 0x54)
                {
                    ShowWindow(SW_SHOW);
                    // Pumps inside the handler, so the dialog and its browser keep working while
                    // this message is still being processed.
                    PumpFor(20000, [&] { return !browserdoc::Title(GetBrowser()).empty(); });
                    PumpFor(1500);
                    saved = SavePictureWithBrowser(m_hWnd, GetBrowser().m_hWnd, m_path);
                    // Ends the modal loop; without it DoModal would wait for a user who is not
                    // there. The result is set before this, so it is ready when DoModal returns.
                    EndDialog(IDCANCEL);
                    return 0;
                }
                return CStartupNoticeDlg::WindowProc(msg, wp, lp);
            }

        private:
            std::string m_path;
        };
        CPictured notice(out + "/pages-startup-notice.png");
        notice.DoModal();
        // Stays false if the picture was not written or the dialog never reached its own message,
        // so both cases count as failure.
        if (!notice.saved)
            rc = 1;
    }
    return rc;
}

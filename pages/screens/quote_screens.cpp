// Pictures of the quote pages against the loopback exchange
// (scripts/screens): the quote table with its side panel and board, the
// K-line and time-sharing views of the quote table, and the day chart
// page.
#include <string>

#include "pages/DayChartPanel.h"
#include "pages/QuoteTablePanel.h"
#include "pages/QuoteTlineView.h"
#include "pages/screens/ScreenPictures.h"
#include "pages/screens/ScreenSession.h"
#include "platform/ui/UiTest.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/TradeFixComm.h"

using screens::CHost;
using screens::PumpFor;

// Pictures two scenes in turn on one session, each in its own host window. A picture that can't be
// written only sets rc to 1 and the run goes on, so one failure doesn't cost the later pictures; a
// session or window that can't be made ends the run at once with 1.
int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    CScreenSession session("quote_screens", "QuoteScreens", "quote screens");
    if (!session.Start(false))
        return 1;
    // The ticks run before the tables are loaded, so what is loaded and drawn is the exchange's
    // state after all forty.
    for (int i = 0; i < 40; ++i)
        session.Exchange().Tick();
    CTradeFixComm* comm = session.Comm();
    LoadReferenceData(comm);
    LoadProductList(comm);
    RefreshChangedQuotes(comm, TRUE);

    int rc = 0;
    {
        CHost host(1000, 360);
        CQuoteTablePanel* panel = new CQuoteTablePanel;
        if (!panel->Create(&host))
            return 1;
        panel->MoveWindow(0, 0, 1000, 360);
        panel->ShowWindow(SW_SHOW);
        panel->SetSideProduct(0);
        PumpFor(400);
        panel->GetGrid().SetActiveItem(0);
        PumpFor(200);
        if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-quote-table.png").c_str()))
            rc = 1;
        // Without a side panel the board picture is skipped and rc stays as it was.
        if (CWnd* side = panel->GetSidePanel())
            if (!uitest::RenderWindowToPng(side->m_hWnd, (out + "/pages-quote-board.png").c_str()))
                rc = 1;
        panel->ShowKLine();
        // The wait is bounded and its outcome isn't checked: a chart still loading after the limit
        // is pictured as it stands.
        PumpFor(3000, [&] { return !panel->IsChartLoaderRunning(); });
        PumpFor(300);
        if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-quote-kline.png").c_str()))
            rc = 1;
        panel->ShowTimeLine();
        PumpFor(3000, [&] { return !panel->IsChartLoaderRunning(); });
        PumpFor(300);
        if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-quote-timeline.png").c_str()))
            rc = 1;
        panel->DeleteArea();
    }
    {
        CHost host(760, 360);
        g_strCurrentCode = "100001";
        CDayChartPanel page;
        if (!page.Create(&host))
            return 1;
        page.MoveWindow(0, 0, 760, 360);
        page.ShowWindow(SW_SHOW);
        // The count is tested as well as the loading flag, since a page that has not begun to load
        // is not loading either.
        PumpFor(3000, [&] { return page.GetChart().GetCount() > 0 && !page.IsLoading(); });
        PumpFor(200);
        ::SetFocus(page.GetChart().m_hWnd);
        // SendMessage returns after the chart has handled the key, so all four steps are done
        // before the pump and the picture.
        for (int i = 0; i < 4; ++i)
            page.GetChart().SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        PumpFor(200);
        if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-day-chart.png").c_str()))
            rc = 1;
        page.DestroyWindow();
    }
    return rc;
}

// Pictures of the quote pages against the loopback exchange
// (scripts/screens): the quote table with its side panel and board, the
// K-line and time-sharing views of the quote table, and the day chart
// page.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "pages/DayChartPanel.h"
#include "pages/QuoteTablePanel.h"
#include "pages/QuoteTlineView.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/TradeFixComm.h"
#include "sim/SimExchange.h"
#include "sim/SimServer.h"

namespace
{
void PumpFor(int ms, const std::function<bool()>& done = nullptr)
{
    for (int i = 0; i < ms / 10; ++i)
    {
        uitest::Pump();
        if (done && done())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
    static char name[] = "quote_screens";
    static char* qargv[] = {name, nullptr};
    QApplication qapp(qargc, qargv);
    CWinApp app("QuoteScreens");
    sim::SimExchange exchange;
    std::string error;
    if (!exchange.Load(BRINDLE_SIM_DATA, error))
    {
        fprintf(stderr, "quote screens: %s\n", error.c_str());
        return 1;
    }
    sim::SimServer server;
    sim::RegisterExchangeFunctions(server, exchange);
    int port = server.Start(0);
    if (!port)
        return 1;
    for (int i = 0; i < 40; ++i)
        exchange.Tick();
    std::string address = "127.0.0.1@" + std::to_string(port) + "/TCP";
    CTradeFixComm* comm = new CTradeFixComm;
    if (!comm->Connect(address.c_str()))
    {
        fprintf(stderr, "quote screens: no connection\n");
        return 1;
    }
    g_pSession = comm;
    g_nConnState = 1;
    uitest::SetAutoAnswer(true);
    LoadReferenceData(comm);
    LoadProductList(comm);
    RefreshChangedQuotes(comm, TRUE);

    int rc = 0;
    {
        Host host(1000, 360);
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
        if (CWnd* side = panel->GetSidePanel())
            if (!uitest::RenderWindowToPng(side->m_hWnd, (out + "/pages-quote-board.png").c_str()))
                rc = 1;
        panel->ShowKLine();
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
        Host host(760, 360);
        g_strCurrentCode = "100001";
        CDayChartPanel page;
        if (!page.Create(&host))
            return 1;
        page.MoveWindow(0, 0, 760, 360);
        page.ShowWindow(SW_SHOW);
        PumpFor(3000, [&] { return page.GetChart().GetCount() > 0 && !page.IsLoading(); });
        PumpFor(200);
        ::SetFocus(page.GetChart().m_hWnd);
        for (int i = 0; i < 4; ++i)
            page.GetChart().SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        PumpFor(200);
        if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-day-chart.png").c_str()))
            rc = 1;
        page.DestroyWindow();
    }
    g_pSession = nullptr;
    delete comm;
    server.Stop();
    return rc;
}

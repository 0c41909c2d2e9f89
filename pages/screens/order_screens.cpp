// Pictures of the order panel against the loopback exchange
// (scripts/screens): the ordinary order of the investor with a product, a
// price and a quantity filled in, and the market maker's two-sided quote.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "pages/OrderEntryPage.h"
#include "pages/OrderResource.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/OrderTicket.h"
#include "session/PasswordTransport.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"
#include "sim/SimExchange.h"
#include "sim/SimServer.h"

namespace
{
void PumpFor(int ms)
{
    for (int i = 0; i < ms / 10; ++i)
    {
        uitest::Pump();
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

void LogIn(CTradeFixComm* comm, const char* customer, const char* password)
{
    char transport[PASSWORD_BUFFER_SIZE];
    MakeTransportPassword(password, 0, transport, nullptr);
    g_recAccounts.Create(g_hdrAccounts);
    g_recProductAccounts.Create(g_hdrProductAccounts);
    g_recFunds.Create(g_hdrFunds);
    AddAccount(0, customer, nullptr, nullptr, transport, nullptr);
    g_nCurrentAccount = 0;
    LoadAccountDetails(comm, 0);
    LoadReferenceData(comm);
    LoadProductList(comm);
    g_nCurrentSessionRow = GetTradingSession("100001");
}

// The panel with a ticket for the product, a quantity typed in, pictured.
bool Picture(const std::string& path, const char* code, double price, int quantity)
{
    Host host(200, 420);
    COrderEntryPage panel;
    if (!panel.Create(&host))
        return false;
    panel.MoveWindow(0, 0, 200, 420);
    panel.ShowWindow(SW_SHOW);
    SendOrderTicket(panel.m_hWnd, 0, "CQ", code, nullptr, 1, quantity, price, TICKETFOCUS_QUANTITY, 0);
    if (panel.GetMode() == 2)
    {
        ::SetDlgItemText(panel.m_hWnd, IDC_QUOTE_BUYPRICE, "6.59");
        ::SetDlgItemText(panel.m_hWnd, IDC_QUOTE_SELLPRICE, "6.65");
    }
    PumpFor(300);
    bool ok = uitest::RenderWindowToPng(host.m_hWnd, path.c_str());
    panel.DestroyWindow();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    static int qargc = 1;
    static char name[] = "order_screens";
    static char* qargv[] = {name, nullptr};
    QApplication qapp(qargc, qargv);
    CWinApp app("OrderScreens");
    sim::SimExchange exchange;
    std::string error;
    if (!exchange.Load(BRINDLE_SIM_DATA, error))
    {
        fprintf(stderr, "order screens: %s\n", error.c_str());
        return 1;
    }
    sim::SimServer server;
    sim::RegisterExchangeFunctions(server, exchange);
    int port = server.Start(0);
    if (!port)
        return 1;
    std::string address = "127.0.0.1@" + std::to_string(port) + "/TCP";
    CTradeFixComm* comm = new CTradeFixComm;
    if (!comm->Connect(address.c_str()))
    {
        fprintf(stderr, "order screens: no connection\n");
        return 1;
    }
    std::string profile = out + "/order-screens-private.ini";
    SetPrivateRegistryKey("");
    SetPrivateProfileName(profile.c_str());
    g_pSession = comm;
    g_nConnState = 1;
    uitest::SetAutoAnswer(true);

    int rc = 0;
    LogIn(comm, "010000000001", "111111");
    g_nParam0609 = 0;
    g_nParam0611 = 0;
    if (!Picture(out + "/pages-order-entry.png", "100002", 11.5, 300))
        rc = 1;
    LogIn(comm, "010000000009", "999999");
    g_nParam0609 = 0;
    g_nParam0611 = 0;
    if (!Picture(out + "/pages-market-maker-quote.png", "100001", 0, 0))
        rc = 1;
    g_pSession = nullptr;
    delete comm;
    server.Stop();
    return rc;
}

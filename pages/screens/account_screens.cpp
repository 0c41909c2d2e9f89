// Pictures of the account pages against the loopback exchange
// (scripts/screens): today's and history orders, the order list, holdings,
// today's and history trades, fund details with the funds bar, assets,
// fixed fees, the bank transfer panel, the transfer records, the holding
// details and the recharge and payment pages from the exchange's web side,
// for the investor of the fixture after an order of the day has traded.
#include <QApplication>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "pages/AssetPage.h"
#include "pages/BankTransferPanel.h"
#include "pages/FixedFeePage.h"
#include "pages/FundDetailPage.h"
#include "pages/FundsBar.h"
#include "pages/HistoryOrderPage.h"
#include "pages/HistoryTradePage.h"
#include "pages/HoldingDetailDlg.h"
#include "pages/HoldingPage.h"
#include "pages/OrderListPage.h"
#include "pages/PayProviderPage.h"
#include "pages/QueryResource.h"
#include "pages/RechargePage.h"
#include "pages/TodayOrderPage.h"
#include "pages/TodayTradePage.h"
#include "pages/TransferRecordPage.h"
#include "platform/core/CodePage.h"
#include "platform/web/WebBrowser.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/PasswordTransport.h"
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
const char kCustomer[] = "010000000001";
const char kPassword[] = "111111";
const char kBankPassword[] = "654321";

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

// A page of the main window's work area: shown, queried (again with the
// bits given, as its query button does), pictured.
template <class Page>
bool Picture(const std::string& path, int w, int h, DWORD ask = 0)
{
    Host host(w, h);
    Page page;
    if (!page.Create(&host))
        return false;
    page.MoveWindow(0, 0, w, h);
    page.ShowWindow(SW_SHOW);
    PumpFor(3000, [&] { return !page.IsQueryRunning() && page.GetStateBits() == 0; });
    if (ask)
    {
        page.SendMessage(WM_DATA_CHANGED, ask, 0);
        PumpFor(3000, [&] { return !page.IsQueryRunning() && page.GetStateBits() == 0; });
    }
    PumpFor(200);
    bool ok = uitest::RenderWindowToPng(host.m_hWnd, path.c_str());
    page.DestroyWindow();
    return ok;
}

// An order of the investor that trades at once against the market maker's
// book.
void BuyAtTheAsk(CTradeFixComm* comm, const char* code, double price, int quantity)
{
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(206111);
    SetRequestAccount(r, kCustomer);
    r->SetString(599, "CQ");
    r->SetString(2012, "A000000001");
    r->SetString(2007, code);
    r->SetLong(683, 1);
    r->SetDouble(682, price);
    r->SetLong(684, quantity);
    r->SetLong(680, g_nOrderMethod);
    r->SendAndWait();
    r->NextRow();
    if (r->GetLong(507) <= 0)
        fprintf(stderr, "account screens: order refused: %s\n", (const char*)r->GetErrorText());
    CFixRequest::Release(r);
}
// A transfer of the investor from the bank into the fund account, with the
// bank and trading passwords as the transfer panel sends them.
void TransferIn(CTradeFixComm* comm, double amount)
{
    char bank[PASSWORD_BUFFER_SIZE], trade[PASSWORD_BUFFER_SIZE];
    MakeTransportPassword(kBankPassword, 0, bank, nullptr);
    MakeTransportPassword(kPassword, 0, trade, nullptr);
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(203111);
    SetRequestAccount(r, kCustomer);
    r->SetString(692, "0102");
    r->SetString(716, "F010000000001");
    r->SetString(693, "6222000000000001");
    r->SetString(511, "RMB");
    r->SetDouble(733, amount);
    r->SetLong(680, g_nOrderMethod);
    r->SetString(910, bank);
    r->SetLong(781, 0);
    r->SetString(714, trade);
    r->SendAndWait();
    r->NextRow();
    if (r->GetLong(507) <= 0)
        fprintf(stderr, "account screens: transfer refused: %s\n", (const char*)r->GetErrorText());
    CFixRequest::Release(r);
}

// The page's title once its document has arrived (empty before).
std::string DocumentTitle(CWebBrowserHost& browser)
{
    IDispatch* d = browser.GetDocument();
    if (!d)
        return "";
    std::string title;
    IHTMLDocument2* doc = nullptr;
    if (SUCCEEDED(d->QueryInterface(IID_IHTMLDocument2, (void**)&doc)) && doc)
    {
        BSTR text = nullptr;
        if (SUCCEEDED(doc->get_title(&text)) && text)
            title = AfxGbkFromBstr(text).GetString();
        SysFreeString(text);
        doc->Release();
    }
    d->Release();
    return title;
}

// A payment page with its web page drawn in: the page is a Qt widget of
// its own that the layer's surfaces do not hold.
template <class Page>
bool PictureWebPage(const std::string& path, int w, int h)
{
    Host host(w, h);
    Page page;
    if (!page.Create(&host))
        return false;
    page.MoveWindow(0, 0, w, h);
    page.ShowWindow(SW_SHOW);
    PumpFor(10000, [&] { return !DocumentTitle(page.GetBrowser()).empty(); });
    PumpFor(1500);
    QImage img = uitest::RenderWindow(host.m_hWnd);
    bool ok = !img.isNull();
    if (ok && page.GetBrowser().m_hWnd)
        if (QWidget* browser = uitest::WidgetOf(page.GetBrowser().m_hWnd))
        {
            CRect outer, inner;
            host.GetWindowRect(&outer);
            page.GetBrowser().GetWindowRect(&inner);
            QPainter painter(&img);
            for (QWidget* view : browser->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                painter.drawPixmap(inner.left - outer.left + view->x(), inner.top - outer.top + view->y(),
                                   view->grab());
        }
    ok = ok && img.save(QString::fromStdString(path), "PNG");
    page.DestroyWindow();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    static int qargc = 1;
    static char name[] = "account_screens";
    static char* qargv[] = {name, nullptr};
    QApplication qapp(qargc, qargv);
    CWinApp app("AccountScreens");
    sim::SimExchange exchange;
    std::string error;
    if (!exchange.Load(BRINDLE_SIM_DATA, error))
    {
        fprintf(stderr, "account screens: %s\n", error.c_str());
        return 1;
    }
    sim::SimServer server;
    sim::RegisterExchangeFunctions(server, exchange);
    int port = server.Start(0);
    if (!port)
        return 1;
    sim::SimHttpServer http(exchange);
    if (!http.Start(0))
        return 1;
    std::string address = "127.0.0.1@" + std::to_string(port) + "/TCP";
    CTradeFixComm* comm = new CTradeFixComm;
    if (!comm->Connect(address.c_str()))
    {
        fprintf(stderr, "account screens: no connection\n");
        return 1;
    }
    // The private store in a folder of its own.
    std::string profile = out + "/account-screens-private.ini";
    SetPrivateRegistryKey("");
    SetPrivateProfileName(profile.c_str());
    g_pSession = comm;
    g_nConnState = 1;
    uitest::SetAutoAnswer(true);
    char transport[PASSWORD_BUFFER_SIZE];
    MakeTransportPassword(kPassword, 0, transport, nullptr);
    g_recAccounts.Create(g_hdrAccounts);
    AddAccount(0, kCustomer, nullptr, nullptr, transport, nullptr);
    g_nCurrentAccount = 0;
    LoadReferenceData(comm);
    LoadProductList(comm);
    BuyAtTheAsk(comm, "100001", 6.64, 500);
    LoadFunds(comm, kCustomer);

    // A second order of the day below the best bid, which stays open, and a
    // transfer from the bank, for the order and transfer pages.
    BuyAtTheAsk(comm, "100001", 6.50, 200);
    TransferIn(comm, 1500);
    g_strCurrentCode = "100001";

    int rc = 0;
    if (!Picture<CTodayOrderPage>(out + "/pages-today-orders.png", 900, 300))
        rc = 1;
    if (!Picture<CHistoryOrderPage>(out + "/pages-history-orders.png", 900, 300))
        rc = 1;
    if (!Picture<COrderListPage>(out + "/pages-order-list.png", 900, 300))
        rc = 1;
    if (!Picture<CHoldingPage>(out + "/pages-holdings.png", 900, 300))
        rc = 1;
    if (!Picture<CTodayTradePage>(out + "/pages-today-trades.png", 900, 300))
        rc = 1;
    if (!Picture<CHistoryTradePage>(out + "/pages-history-trades.png", 900, 300, 0x1000000))
        rc = 1;
    if (!Picture<CAssetPage>(out + "/pages-assets.png", 900, 200))
        rc = 1;
    if (!Picture<CFixedFeePage>(out + "/pages-fixed-fees.png", 900, 250))
        rc = 1;
    if (!Picture<CTransferRecordPage>(out + "/pages-transfer-records.png", 900, 250))
        rc = 1;
    g_strRechargeUrl = ("127.0.0.1|" + std::to_string(http.Port()) + "|recharge.html").c_str();
    g_strPayProviderUrl = ("127.0.0.1|" + std::to_string(http.Port()) + "|payment.html").c_str();
    if (!PictureWebPage<CRechargePage>(out + "/pages-recharge.png", 900, 300))
        rc = 1;
    if (!PictureWebPage<CPayProviderPage>(out + "/pages-pay-provider.png", 900, 300))
        rc = 1;
    {
        // The certificates of the investor's holding of 100001, after the
        // login on the link that their query relies on (it sends no
        // password).
        CFixRequest* login = CFixRequest::Create(comm);
        login->SetFunction(190101);
        SetRequestAccount(login, kCustomer);
        login->SendAndWait();
        login->NextRow();
        CFixRequest::Release(login);
        Host host(640, 260);
        CHoldingDetailDlg dlg;
        dlg.m_strCustomer = kCustomer;
        dlg.m_strAccount = "A000000001";
        dlg.m_strCode = "100001";
        if (!dlg.Create(IDD_HOLDINGDETAIL, &host))
            return 1;
        dlg.MoveWindow(0, 0, 640, 260);
        dlg.ShowWindow(SW_SHOW);
        PumpFor(300);
        if (!uitest::RenderWindowToPng(dlg.m_hWnd, (out + "/pages-holding-details.png").c_str()))
            rc = 1;
        dlg.DestroyWindow();
    }
    {
        // The fund details of today with the funds bar below them.
        Host host(900, 340);
        CFundDetailPage page;
        CFundsBar bar;
        if (!page.Create(&host) || !bar.Create(&host))
            return 1;
        page.MoveWindow(0, 0, 900, 300);
        bar.MoveWindow(0, 304, 900, 30);
        page.ShowWindow(SW_SHOW);
        bar.ShowWindow(SW_SHOW);
        PumpFor(3000, [&] { return !page.IsQueryRunning() && page.GetStateBits() == 0; });
        PumpFor(200);
        if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-funds.png").c_str()))
            rc = 1;
        bar.DestroyWindow();
        page.DestroyWindow();
    }
    {
        Host host(230, 320);
        CBankTransferPanel panel;
        if (!panel.Create(&host))
            return 1;
        panel.MoveWindow(0, 0, 230, 320);
        panel.ShowWindow(SW_SHOW);
        PumpFor(300);
        if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-bank-transfer.png").c_str()))
            rc = 1;
        panel.DestroyWindow();
    }
    g_pSession = nullptr;
    delete comm;
    http.Stop();
    server.Stop();
    SetPrivateProfileName("");
    remove(profile.c_str());
    return rc;
}

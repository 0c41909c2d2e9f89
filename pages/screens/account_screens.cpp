// Pictures of the account pages against the loopback exchange
// (scripts/screens): today's and history orders, the order list, holdings,
// today's and history trades, fund details with the funds bar, assets,
// fixed fees, the bank transfer panel, the transfer records, the holding
// details and the recharge and payment pages from the exchange's web side,
// for the investor of the fixture after an order of the day has traded.
#include <cstdio>
#include <string>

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
#include "pages/screens/ScreenPictures.h"
#include "pages/screens/ScreenSession.h"
#include "platform/ui/UiTest.h"
#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/PasswordTransport.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/tests/BrowserDocument.h"

namespace
{
using screens::CHost;
using screens::PumpFor;

const char kCustomer[] = "010000000001";
const char kPassword[] = "111111";
const char kBankPassword[] = "654321";

// A page of the main window's work area: shown, queried (again with the
// bits given, as its query button does), pictured.
template <class Page>
bool Picture(const std::string& path, int w, int h, DWORD ask = 0)
{
    CHost host(w, h);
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

// A payment page with its web page drawn in.
template <class Page>
bool PictureWebPage(const std::string& path, int w, int h)
{
    CHost host(w, h);
    Page page;
    if (!page.Create(&host))
        return false;
    page.MoveWindow(0, 0, w, h);
    page.ShowWindow(SW_SHOW);
    PumpFor(10000, [&] { return !browserdoc::Title(page.GetBrowser()).empty(); });
    PumpFor(1500);
    bool ok = screens::SavePictureWithBrowser(host.m_hWnd, page.GetBrowser().m_hWnd, path);
    page.DestroyWindow();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    CScreenSession session("account_screens", "AccountScreens", "account screens");
    if (!session.Start(true))
        return 1;
    session.UsePrivateProfile(out + "/account-screens-private.ini");
    CTradeFixComm* comm = session.Comm();
    sim::SimHttpServer& http = session.Http();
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
        CHost host(640, 260);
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
        CHost host(900, 340);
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
        CHost host(230, 320);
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
    return rc;
}

// Pictures of the order pages against the loopback exchange and its web
// side (scripts/screens): the ordinary order of the investor with a
// product, a price and a quantity filled in, the market maker's two-sided
// quote, the agreement buy board, the pre-order page with saved, sent and
// voided pre-orders, the delivery application and address dialogs and the
// risk notice with the product's risk page.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "pages/AgreementOrderPage.h"
#include "pages/DeliveryAddressDlg.h"
#include "pages/DeliveryApplyDlg.h"
#include "pages/OrderEntryPage.h"
#include "pages/OrderResource.h"
#include "pages/PreOrderPage.h"
#include "pages/RiskNoticeDlg.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/web/WebBrowser.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/OrderTicket.h"
#include "session/PasswordTransport.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"
#include "sim/SimExchange.h"
#include "sim/SimHttpServer.h"
#include "sim/SimServer.h"
#include "tests/support/DialogDrive.h"

#include <unistd.h>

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

// A page of the main window's work area, shown until its query is back.
template <class Page> bool PicturePage(const std::string& path, Page& page, int w, int h)
{
    Host host(w, h);
    if (!page.Create(&host))
        return false;
    page.MoveWindow(0, 0, w, h);
    page.ShowWindow(SW_SHOW);
    PumpFor(3000, [&] { return !page.IsQueryRunning() && page.GetStateBits() == 0; });
    PumpFor(300);
    bool ok = uitest::RenderWindowToPng(host.m_hWnd, path.c_str());
    page.DestroyWindow();
    return ok;
}

// The dialog as uitest draws it, with the web page of a browser child
// drawn in: the page is a Qt widget of its own that the layer's surfaces
// do not hold.
bool SaveDialogPicture(HWND dlg, const std::string& path)
{
    QImage img = uitest::RenderWindow(dlg);
    if (img.isNull())
        return false;
    if (HWND browser = ::GetDlgItem(dlg, IDC_RISK_BROWSER))
        if (QWidget* host = uitest::WidgetOf(browser))
        {
            CRect outer, inner;
            ::GetWindowRect(dlg, &outer);
            ::GetWindowRect(browser, &inner);
            QPainter painter(&img);
            for (QWidget* page : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                painter.drawPixmap(inner.left - outer.left + page->x(), inner.top - outer.top + page->y(), page->grab());
        }
    return img.save(QString::fromStdString(path), "PNG");
}

// A modal dialog pictured from inside its modal loop once done() holds
// (or after a few seconds), then closed.
template <class D>
bool PictureDialog(const std::string& path, dialogdrive::CDrivenDialog<D>& dlg,
                   const std::function<bool(dialogdrive::CDrivenDialog<D>&)>& done = nullptr)
{
    bool ok = false;
    dlg.steps = [&](dialogdrive::CDrivenDialog<D>& d)
    {
        PumpFor(8000, [&] { return !done || done(d); });
        PumpFor(500);
        ok = SaveDialogPicture(d.m_hWnd, path);
        d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
    return ok;
}

// A pre-order saved for the investor; its number.
CString SavePreOrder(CTradeFixComm* comm, const char* code, int category, double price, int quantity)
{
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(206207);
    SetRequestAccount(r, "010000000001");
    r->SetString(1756, code);
    r->SetString(2901, "A000000001");
    r->SetLong(683, category);
    r->SetLong(684, quantity);
    r->SetDouble(682, price);
    r->SendAndWait();
    r->NextRow();
    CString number = r->GetString(681);
    if (r->GetLong(507) <= 0)
        fprintf(stderr, "order screens: pre-order refused: %s\n", (const char*)r->GetErrorText());
    CFixRequest::Release(r);
    return number;
}

// Sends (206209) or voids (206208) the investor's pre-order.
void ActOnPreOrder(CTradeFixComm* comm, const char* number, bool send)
{
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(send ? 206209 : 206208);
    SetRequestAccount(r, "010000000001");
    r->SetString(681, number);
    r->SendAndWait();
    r->NextRow();
    CFixRequest::Release(r);
}

// The risk notice's page has arrived when its document has the title.
bool RiskPageShown(CRiskNoticeDlg& dlg)
{
    IDispatch* d = dlg.GetBrowser().GetDocument();
    if (!d)
        return false;
    bool shown = false;
    IHTMLDocument2* doc = nullptr;
    if (SUCCEEDED(d->QueryInterface(IID_IHTMLDocument2, (void**)&doc)) && doc)
    {
        BSTR title = nullptr;
        shown = SUCCEEDED(doc->get_title(&title)) && AfxGbkFromBstr(title) == "风险提示";
        SysFreeString(title);
        doc->Release();
    }
    d->Release();
    return shown;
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
    sim::SimHttpServer http(exchange);
    if (!http.Start(0))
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

    // The investor again, for the other order pages.
    LogIn(comm, "010000000001", "111111");
    g_nParam0609 = 0;
    g_nParam0611 = 0;
    g_strCurrentCode = "100001";
    {
        // The market maker's buy orders of 100001 are the declarations.
        CAgreementOrderPage board(1);
        if (!PicturePage(out + "/pages-agreement-board.png", board, 740, 300))
            rc = 1;
    }
    {
        SavePreOrder(comm, "100001", 1, 6.50, 500);
        SavePreOrder(comm, "100002", 2, 12.30, 200);
        ActOnPreOrder(comm, SavePreOrder(comm, "100002", 1, 11.80, 300), true);
        ActOnPreOrder(comm, SavePreOrder(comm, "100005", 1, 20.00, 100), false);
        CPreOrderPage page;
        Host host(760, 320);
        if (!page.Create(&host))
            rc = 1;
        else
        {
            page.MoveWindow(0, 0, 760, 320);
            page.ShowWindow(SW_SHOW);
            dialogdrive::TypeText(::GetDlgItem(page.m_hWnd, IDC_ORDER_CODE), "100001");
            dialogdrive::TypeText(::GetDlgItem(page.m_hWnd, IDC_ORDER_QUANTITY), "100");
            PumpFor(300);
            if (!uitest::RenderWindowToPng(host.m_hWnd, (out + "/pages-pre-orders.png").c_str()))
                rc = 1;
            page.DestroyWindow();
        }
    }
    {
        dialogdrive::CDrivenDialog<CDeliveryApplyDlg> dlg;
        dlg.m_strCode = "100005";
        dlg.m_strName = "北山林场";
        dlg.m_strCustomer = "010000000001";
        dlg.m_strAccount = "A000000001";
        dlg.m_nMaxQuantity = 5000;
        dlg.m_nQuantity = 200;
        if (!PictureDialog<CDeliveryApplyDlg>(out + "/pages-delivery-apply.png", dlg))
            rc = 1;
    }
    {
        g_nExtCheckBzbh = 1;
        g_strBzbhUrl.Format("http://127.0.0.1:%d/bzbh.html", http.Port());
        dialogdrive::CDrivenDialog<CDeliveryAddressDlg> dlg;
        dlg.m_strTitle = "100005:北山林场";
        dlg.m_strCode = "100005";
        if (!PictureDialog<CDeliveryAddressDlg>(out + "/pages-delivery-address.png", dlg))
            rc = 1;
        g_nExtCheckBzbh = 0;
        g_strBzbhUrl = "";
    }
    {
        g_strInfoUrl.Format("http://127.0.0.1:%d/ggtx.html?GQDM=@gqdm@", http.Port());
        g_strCurrentCode = "100004";
        dialogdrive::CDrivenDialog<CRiskNoticeDlg> dlg;
        if (!PictureDialog<CRiskNoticeDlg>(out + "/pages-risk-notice.png", dlg,
                                           [](dialogdrive::CDrivenDialog<CRiskNoticeDlg>& d)
                                           { return RiskPageShown(d); }))
            rc = 1;
    }
    g_pSession = nullptr;
    delete comm;
    http.Stop();
    server.Stop();
    return rc;
}

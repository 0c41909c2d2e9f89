// Pictures of the order pages against the loopback exchange and its web
// side (scripts/screens): the ordinary order of the investor with a
// product, a price and a quantity filled in, the market maker's two-sided
// quote, the agreement buy board, the pre-order page with saved, sent and
// voided pre-orders, the delivery application and address dialogs and the
// risk notice with the product's risk page.
#include <cstdio>
#include <functional>
#include <string>

#include "pages/AgreementOrderPage.h"
#include "pages/DeliveryAddressDlg.h"
#include "pages/DeliveryApplyDlg.h"
#include "pages/OrderEntryPage.h"
#include "pages/OrderResource.h"
#include "pages/PreOrderPage.h"
#include "pages/RiskNoticeDlg.h"
#include "pages/screens/ScreenPictures.h"
#include "pages/screens/ScreenSession.h"
#include "platform/ui/UiTest.h"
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
#include "session/tests/BrowserDocument.h"
#include "session/TradingSessions.h"
#include "tests/support/DialogDrive.h"

namespace
{
using screens::CHost;
using screens::PumpFor;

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
    CHost host(200, 420);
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
    CHost host(w, h);
    if (!page.Create(&host))
        return false;
    page.MoveWindow(0, 0, w, h);
    page.ShowWindow(SW_SHOW);
    PumpFor(3000, [&] {
        return !page.IsQueryRunning() && !page.IsCompletionPending() && page.GetStateBits() == 0;
    });
    PumpFor(300);
    bool ok = uitest::RenderWindowToPng(host.m_hWnd, path.c_str());
    page.DestroyWindow();
    return ok;
}

// A modal dialog pictured from inside its modal loop once done() holds
// (or after a few seconds), with the web page of its risk notice browser
// (when it has one) drawn in, then closed.
template <class D>
bool PictureDialog(const std::string& path, dialogdrive::CDrivenDialog<D>& dlg,
                   const std::function<bool(dialogdrive::CDrivenDialog<D>&)>& done = nullptr)
{
    bool ok = false;
    dlg.steps = [&](dialogdrive::CDrivenDialog<D>& d)
    {
        PumpFor(8000, [&] { return !done || done(d); });
        PumpFor(500);
        ok = screens::SavePictureWithBrowser(d.m_hWnd, ::GetDlgItem(d.m_hWnd, IDC_RISK_BROWSER), path);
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

} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    CScreenSession session("order_screens", "OrderScreens", "order screens");
    if (!session.Start(true))
        return 1;
    session.UsePrivateProfile(out + "/order-screens-private.ini");
    CTradeFixComm* comm = session.Comm();
    sim::SimHttpServer& http = session.Http();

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
        CHost host(760, 320);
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
                                           { return browserdoc::Title(d.GetBrowser()) == "风险提示"; }))
            rc = 1;
    }
    return rc;
}

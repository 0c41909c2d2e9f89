// The page classes of the program, registered with the main window's page
// factory under their page ids.
#include "pages/AgreementOrderPage.h"
#include "pages/AssetPage.h"
#include "pages/BankTransferPanel.h"
#include "pages/DayChartPanel.h"
#include "pages/FixedFeePage.h"
#include "pages/FundDetailPage.h"
#include "pages/FundsBar.h"
#include "pages/HistoryOrderPage.h"
#include "pages/HistoryTradePage.h"
#include "pages/HoldingPage.h"
#include "pages/OrderEntryPage.h"
#include "pages/PreOrderPage.h"
#include "pages/ProductWebPage.h"
#include "pages/StartupNoticeDlg.h"
#include "pages/OrderListPage.h"
#include "pages/PayProviderPage.h"
#include "pages/QuoteTablePanel.h"
#include "pages/RechargePage.h"
#include "pages/TodayOrderPage.h"
#include "pages/TodayTradePage.h"
#include "pages/TransferRecordPage.h"
#include "session/PageFactory.h"
#include "session/SidePanel.h"
#include "session/StartupNotice.h"

namespace
{
// Serves the page classes that need nothing but a parent, so the page id is ignored. A page whose
// window cannot be created is deleted here and null is returned: the caller gets a page with a
// window or nothing. The other factories below keep the same rule.
template <class Page>
CWnd* CreateListPage(int, CWnd* parent)
{
    Page* page = new Page;
    if (!page->Create(parent))
    {
        delete page;
        return nullptr;
    }
    return page;
}
CQuoteArea* CreateQuoteTablePanel(CWnd* parent)
{
    CQuoteTablePanel* panel = new CQuoteTablePanel;
    if (!panel->Create(parent))
    {
        delete panel;
        return nullptr;
    }
    return panel;
}
CSidePanel* CreateBankTransferPanel(int, int, CWnd* parent)
{
    // Both int arguments go unused here; CreateOrderPanel, which has the same signature, reads the
    // second one as its mode.
    CBankTransferPanel* panel = new CBankTransferPanel;
    if (!panel->Create(parent))
    {
        delete panel;
        return nullptr;
    }
    return panel;
}
CWnd* CreateFundsBar(CWnd* parent)
{
    CFundsBar* bar = new CFundsBar;
    if (!bar->Create(parent))
    {
        delete bar;
        return nullptr;
    }
    return bar;
}
CSidePanel* CreateOrderPanel(int, int mode, CWnd* parent)
{
    COrderEntryPage* panel = new COrderEntryPage;
    // The mode is set before Create, so it is already in place while the window is being built.
    // Zero or a negative mode leaves the panel's own default.
    if (mode > 0)
        panel->SetProductMode(mode);
    if (!panel->Create(parent))
    {
        delete panel;
        return nullptr;
    }
    return panel;
}
CWnd* CreateAgreementPage(int pageId, CWnd* parent)
{
    // Ids 9 and 10 are both registered with this factory: 9 constructs the page with 1, and 10
    // with 2.
    CAgreementOrderPage* page = new CAgreementOrderPage(pageId == 9 ? 1 : 2);
    if (!page->Create(parent))
    {
        delete page;
        return nullptr;
    }
    return page;
}
// Run by the main window's background cycle on its own thread; the dialog
// is shown by the UI thread while the cycle waits.
void ShowStartupNotice()
{
    // DoModal returns once the dialog is closed, so the local object outlives its window and needs
    // no delete.
    CStartupNoticeDlg notice;
    notice.DoModal();
}
} // namespace

// Hands over function addresses and builds no page or window itself. Each page id has to stay
// distinct, since it stands for one page; a class that needs more than a parent gets a factory of
// its own instead of the template.
void RegisterProgramPages()
{
    RegisterPageFactory(1, &CreateListPage<CTodayOrderPage>);
    RegisterPageFactory(8, &CreateListPage<CDayChartPanel>);
    RegisterQuoteAreaFactory(&CreateQuoteTablePanel);
    RegisterPageFactory(2, &CreateListPage<CHoldingPage>);
    RegisterPageFactory(3, &CreateListPage<CTodayTradePage>);
    RegisterPageFactory(4, &CreateListPage<CFundDetailPage>);
    RegisterPageFactory(5, &CreateListPage<CHistoryTradePage>);
    RegisterPageFactory(6, &CreateListPage<CTransferRecordPage>);
    RegisterPageFactory(11, &CreateListPage<COrderListPage>);
    RegisterPageFactory(12, &CreateListPage<CHistoryOrderPage>);
    RegisterPageFactory(15, &CreateListPage<CFixedFeePage>);
    RegisterPageFactory(16, &CreateListPage<CAssetPage>);
    RegisterSidePanelFactory(CSidePanel::BANK_TRANSFER, &CreateBankTransferPanel);
    RegisterSidePanelFactory(CSidePanel::ORDER_ENTRY, &CreateOrderPanel);
    RegisterPageFactory(17, &CreateListPage<CPreOrderPage>);
    RegisterPageFactory(18, &CreateListPage<CRechargePage>);
    RegisterPageFactory(19, &CreateListPage<CPayProviderPage>);
    RegisterPageFactory(9, &CreateAgreementPage);
    RegisterPageFactory(10, &CreateAgreementPage);
    RegisterFundsBarFactory(&CreateFundsBar);
    RegisterPageFactory(7, &CreateListPage<CProductWebPage>);
    RegisterStartupNotice(&ShowStartupNotice);
}

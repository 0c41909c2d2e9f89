// The risk notice against the loopback exchange and its web side, driven
// while it runs modally: 确定 only after the consent box is ticked (Enter
// never ends it), refusal by 取消 and Escape, the product's risk page shown
// and reloaded when the product changes, and the order panel that shows
// the notice for a product asking for it: consent lets the order go on,
// refusal stops it before anything is asked or sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

#include "pages/OrderEntryPage.h"
#include "pages/OrderResource.h"
#include "pages/RiskNoticeDlg.h"
#include "pages/tests/OrderTest.h"
#include "session/tests/BrowserDocument.h"
#include "platform/web/WebBrowser.h"
#include "session/PageRegistry.h"
#include "tests/support/DialogDrive.h"

using namespace ordertest;
using dialogdrive::CDrivenDialog;

namespace
{
using CDrivenNotice = CDrivenDialog<CRiskNoticeDlg>;

// The document's title, address and body text (GBK); empty without one.
struct Shown
{
    std::string title, url, body;
};
Shown ShownPage(CWebBrowserHost& host)
{
    return {browserdoc::Title(host), browserdoc::Location(host), browserdoc::BodyText(host)};
}

class RiskNotice : public OrderTest
{
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        infoUrl = g_strInfoUrl;
        // The template points at the simulator's own web port, with @gqdm@ marking where the
        // product code goes. RiskAddress writes out the finished form by hand, so the two have to
        // be changed together.
        g_strInfoUrl.Format("http://127.0.0.1:%d/ggtx.html?GQDM=@gqdm@", sim.HttpPort());
    }
    void TearDown() override
    {
        // The template is a program-wide global, so the saved value goes back before the base
        // fixture takes the rest down; otherwise later tests would keep an address with this
        // simulator's port.
        g_strInfoUrl = infoUrl;
        OrderTest::TearDown();
    }
    std::string RiskAddress(const char* code)
    {
        // For 100004 this ends in "/ggtx.html?GQDM=100004&CLASSCODE=998". The CLASSCODE part is
        // not in the template: the notice appends it itself, as the test with an empty template
        // shows.
        return "http://127.0.0.1:" + std::to_string(sim.HttpPort()) + "/ggtx.html?GQDM=" + code + "&CLASSCODE=998";
    }
    // Waits until the notice shows the risk page of the product.
    bool ShowsRiskPageOf(CDrivenNotice& d, const char* code, const char* fullName)
    {
        // Title, address and body are tested in one poll, because the page loads while messages
        // are pumped. The title is the same for each product, so only the address and the company
        // name tell a reloaded page from the one before it.
        const std::string url = RiskAddress(code);
        return dialogdrive::PumpUntil(
            [&]
            {
                Shown s = ShownPage(d.GetBrowser());
                return s.title == "风险提示" && s.url == url && s.body.find(fullName) != std::string::npos;
            },
            d.m_hWnd, 20000);
    }
    static bool OkEnabled(CDrivenNotice& d) { return ::IsWindowEnabled(d.Item(IDC_RISK_OK)) != FALSE; }

    CString infoUrl;
};
} // namespace

TEST_F(RiskNotice, OkOnlyAfterConsentAndEnterNeverAccepts)
{
    g_strCurrentCode = "100004";
    CDrivenNotice dlg;
    std::vector<bool> enabled;
    bool runningAfterEnter = false;
    // The steps run inside DoModal, so they can use the live window and must end the dialog
    // themselves. They write to locals captured by reference, which are checked after DoModal has
    // returned.
    dlg.steps = [&](CDrivenNotice& d)
    {
        enabled.push_back(OkEnabled(d));
        // Enter on the box and on the disabled button only moves on.
        ::SetFocus(d.Item(IDC_RISK_CONSENT));
        uitest::TypeKey(d.Item(IDC_RISK_CONSENT), Qt::Key_Return);
        uitest::Pump(d.m_hWnd);
        // The focus is read again here because the first Enter may have moved it; the second Enter
        // has to reach whatever control holds it now.
        uitest::TypeKey(::GetFocus(), Qt::Key_Return);
        uitest::Pump(d.m_hWnd);
        // Taken after both Enters and before the first tick, so true means that neither key closed
        // the notice.
        runningAfterEnter = d.Running();
        // Ticking enables 确定, clearing disables it again.
        for (int i = 0; i < 3; ++i)
        {
            dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_CONSENT);
            enabled.push_back(OkEnabled(d));
        }
        dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_OK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(runningAfterEnter);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, true}));
}

TEST_F(RiskNotice, RefusedByCancelAndEscapeAndRegisteredOnlyWhileOpen)
{
    g_strCurrentCode = "100004";
    const struct
    {
        const char* how;
        bool escape;
    } cases[] = {{"取消", false}, {"Escape", true}};
    for (const auto& c : cases)
    {
        CDrivenNotice dlg;
        bool registered = false;
        dlg.steps = [&](CDrivenNotice& d)
        {
            // The registration can only be looked up here, while the window handle exists; after
            // DoModal the test checks that the list is empty again.
            registered = FindPageWnd(d.m_hWnd) >= 0;
            // The box is ticked before refusing, so 确定 is enabled and IDCANCEL shows that refusal
            // counts even after consent.
            dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_CONSENT);
            if (c.escape)
            {
                uitest::TypeKey(d.Item(IDC_RISK_CONSENT), Qt::Key_Escape);
                uitest::Pump(d.m_hWnd);
            }
            else
                dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_CANCEL);
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.how;
        EXPECT_TRUE(registered) << c.how;
        EXPECT_EQ(g_arrPageWnds.GetSize(), 0) << c.how << ": unregistered when it ended";
    }
}

TEST_F(RiskNotice, ShowsTheProductsRiskPageAndFollowsProductChanges)
{
    g_strCurrentCode = "100004";
    CDrivenNotice dlg;
    bool first = false, second = false;
    // The expected caption is empty, so the start value is something else; an unchanged "x" would
    // show that the steps never read it.
    std::string caption = "x";
    dlg.steps = [&](CDrivenNotice& d)
    {
        caption = dialogdrive::WindowText(d.m_hWnd);
        first = ShowsRiskPageOf(d, "100004", "东海渔业股份有限公司");
        // The main window's broadcast of a product change.
        g_strCurrentCode = "100005";
        // The message carries no product code (its last parameter is 0), so g_strCurrentCode has
        // to be changed before the loop. The notice gets the message because it is in the list of
        // registered pages while it is open.
        for (int i = 0; i < g_arrPageWnds.GetSize(); ++i)
            ::SendMessage(g_arrPageWnds[i], WM_TRADE_COMMAND, 13, 0);
        second = ShowsRiskPageOf(d, "100005", "北山林场股份有限公司");
        dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_CANCEL);
    };
    dlg.DoModal();
    EXPECT_EQ(caption, "");
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    // The window is gone by now, but the dialog object still holds the code it showed last.
    EXPECT_EQ(std::string(dlg.GetShownCode()), "100005");
}

TEST_F(RiskNotice, WithoutACurrentProductTheFirstProductIsShown)
{
    // An empty code makes the notice choose a product itself. The last check shows that it also
    // writes its choice, 100001, back to the global that other pages read.
    g_strCurrentCode = "";
    CDrivenNotice dlg;
    bool shown = false;
    dlg.steps = [&](CDrivenNotice& d)
    {
        shown = ShowsRiskPageOf(d, "100001", "兰溪茶业股份有限公司");
        dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_CANCEL);
    };
    dlg.DoModal();
    EXPECT_TRUE(shown);
    EXPECT_EQ(std::string(g_strCurrentCode), "100001");
}

TEST_F(RiskNotice, AnEmptyAddressTemplateStillLetsTheCustomerAgree)
{
    g_strInfoUrl = "";
    g_strCurrentCode = "100004";
    CDrivenNotice dlg;
    dlg.steps = [&](CDrivenNotice& d)
    {
        // There is no risk page to wait for with an empty template, so a non-empty shown code
        // serves as the sign that the notice has finished setting itself up.
        dialogdrive::PumpUntil([&] { return !d.GetShownCode().IsEmpty(); }, d.m_hWnd);
        dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_CONSENT);
        dialogdrive::ClickItem(d.m_hWnd, IDC_RISK_OK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // An empty template plus the suffix the notice appends leaves just the suffix.
    EXPECT_EQ(std::string(dlg.GetShownAddress()), "&CLASSCODE=998");
}

namespace
{
// The risk notice: the window whose consent box is there.
bool IsRiskNotice(HWND h)
{
    // The control id alone could also occur in another dialog, so the text of the box has to match
    // too. The null test comes first because most windows have no such control.
    HWND box = ::GetDlgItem(h, IDC_RISK_CONSENT);
    return box && dialogdrive::WindowText(box) == "我已阅读并同意以上内容";
}

// Watches for the notice.
class CNoticeWatcher : public CModalWatcher
{
public:
    explicit CNoticeWatcher(std::function<void(HWND)> step) : CModalWatcher(&IsRiskNotice, std::move(step)) {}
};

class RiskNoticeOrder : public RiskNotice
{
protected:
    // A failed ASSERT leaves a test early with its panel still open, so the window is closed here
    // before the base fixture goes. The handle is tested because a test that ran to its end has
    // already destroyed it.
    void TearDown() override
    {
        if (panel && panel->m_hWnd)
            panel->DestroyWindow();
        panel.reset();
        RiskNotice::TearDown();
    }
    HWND Field(int id) { return Item(panel.get(), id); }
    // Enters a buy order of 100 for the product at its default price and
    // presses 确认, answering the confirmation with Yes.
    void EnterAndSubmit(const char* code)
    {
        // The Yes is queued before the click, since the notice and the confirmation both run
        // inside ClickItem. If the notice is refused the Yes stays in the queue, and the caller
        // has to clear it.
        Retype(Field(IDC_ORDER_CODE), code);
        Retype(Field(IDC_ORDER_QUANTITY), "100");
        uitest::PushAnswer(IDYES); // 申报确认
        ClickItem(Field(IDOK));
    }
    std::unique_ptr<COrderEntryPage> panel;
};
} // namespace

TEST_F(RiskNoticeOrder, ConsentLetsTheOrderGoOnRefusalStopsIt)
{
    const struct
    {
        const char* what;
        bool agree;
    } cases[] = {{"agreed", true}, {"refused", false}};
    for (const auto& c : cases)
    {
        panel = std::make_unique<COrderEntryPage>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 200, 408);
        panel->ShowWindow(SW_SHOW);
        uitest::Pump();
        sim.Server().ClearRequests();
        uitest::ClearShown();

        // What stood when the notice came up: its 确定, its page, and
        // whether anything had been asked yet.
        std::vector<bool> okEnabled;
        std::vector<size_t> boxesBefore;
        std::vector<bool> pageShown;
        // The watcher acts while EnterAndSubmit is still inside its click, which is the only time
        // the notice can be reached. It must therefore exist before the first order is entered.
        CNoticeWatcher watcher(
            [&](HWND notice)
            {
                okEnabled.push_back(::IsWindowEnabled(::GetDlgItem(notice, IDC_RISK_OK)) != FALSE);
                boxesBefore.push_back(Boxes().size());
                // This finds the C++ object that already belongs to the handle. If there is none,
                // or it is of another class, dlg is null and false is recorded without touching
                // the browser.
                auto* dlg = dynamic_cast<CRiskNoticeDlg*>(CWnd::FromHandlePermanent(notice));
                pageShown.push_back(dlg && dialogdrive::PumpUntil(
                                               [&]
                                               {
                                                   Shown s = ShownPage(dlg->GetBrowser());
                                                   return s.url == RiskAddress("100004") &&
                                                          s.body.find("东海渔业股份有限公司") != std::string::npos;
                                               },
                                               notice, 20000));
                // The box is ticked in both cases, so only the button pressed decides between
                // them.
                dialogdrive::ClickItem(notice, IDC_RISK_CONSENT);
                dialogdrive::ClickItem(notice, c.agree ? IDC_RISK_OK : IDC_RISK_CANCEL);
            });
        EnterAndSubmit("100004");
        // Counted between the two orders, so that one order per consent is proved and not just two
        // in total.
        const size_t firstOrders = Requests("206111").size();
        // Each order of the product asks again, the box unticked.
        EnterAndSubmit("100004");

        EXPECT_EQ(watcher.seen, 2) << c.what;
        EXPECT_EQ(okEnabled, (std::vector<bool>{false, false})) << c.what;
        // The first notice finds no box shown. When the first order was agreed to, its
        // confirmation and its result make 2 by the second notice; when it was refused the number
        // stays 0.
        EXPECT_EQ(boxesBefore, (std::vector<size_t>{0, c.agree ? 2u : 0u})) << c.what << ": the notice comes first";
        EXPECT_EQ(pageShown, (std::vector<bool>{true, true})) << c.what;
        auto orders = Requests("206111");
        if (c.agree)
        {
            EXPECT_EQ(firstOrders, 1u);
            ASSERT_EQ(orders.size(), 2u);
            EXPECT_EQ(orders[0].items.Get(2007), "100004");
            EXPECT_EQ(orders[0].items.Get(684), "100");
            EXPECT_EQ(orders[1].items.Get(2007), "100004");
            auto boxes = Boxes();
            ASSERT_EQ(boxes.size(), 4u);
            EXPECT_EQ(boxes[0].caption, "申报确认");
            EXPECT_EQ(boxes[1].caption, "申报提示");
        }
        else
        {
            EXPECT_TRUE(orders.empty()) << "nothing is sent without consent";
            EXPECT_TRUE(Boxes().empty()) << "no confirmation is asked";
            // Both refused orders queued a Yes that no box used up; left there, it would answer
            // some later question.
            uitest::ClearAnswers();
        }
        panel->DestroyWindow();
        panel.reset();
    }
}

TEST_F(RiskNoticeOrder, ProductsWithoutTheFlagAreNotAsked)
{
    panel = std::make_unique<COrderEntryPage>();
    ASSERT_TRUE(panel->Create(&host));
    panel->ShowWindow(SW_SHOW);
    uitest::Pump();
    // A notice that did come up would be refused, so a wrong one would show twice: in the count
    // and in the missing order.
    CNoticeWatcher watcher([](HWND notice) { dialogdrive::ClickItem(notice, IDC_RISK_CANCEL); });
    EnterAndSubmit("100001");
    EXPECT_EQ(watcher.seen, 0);
    EXPECT_EQ(Requests("206111").size(), 1u);
}

TEST_F(RiskNoticeOrder, TheMakersTwoSidedQuoteAsksToo)
{
    // The customer is changed before a panel is created, because the panel's mode for 100004
    // depends on who is logged in.
    LoadCustomer(testsupport::kSimMaker);
    const struct
    {
        const char* what;
        bool agree;
        size_t quotes;
    } cases[] = {{"refused", false, 0}, {"agreed", true, 1}};
    for (const auto& c : cases)
    {
        panel = std::make_unique<COrderEntryPage>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 200, 408);
        panel->ShowWindow(SW_SHOW);
        uitest::Pump();
        sim.Server().ClearRequests();
        uitest::ClearShown();
        CNoticeWatcher watcher(
            [&](HWND notice)
            {
                dialogdrive::ClickItem(notice, IDC_RISK_CONSENT);
                dialogdrive::ClickItem(notice, c.agree ? IDC_RISK_OK : IDC_RISK_CANCEL);
            });
        Retype(Field(IDC_ORDER_CODE), "100004");
        // Entering the code switches the panel to its quote mode, so the code comes first and the
        // mode is checked before the quote fields are filled.
        ASSERT_EQ(panel->GetMode(), 2) << "the maker quotes 100004";
        Retype(Field(IDC_QUOTE_BUYPRICE), "28.50");
        Retype(Field(IDC_QUOTE_BUYQTY), "2000");
        uitest::PushAnswer(IDYES); // 申报确认
        ClickItem(Field(IDOK));
        EXPECT_EQ(watcher.seen, 1) << c.what;
        auto quotes = Requests("206112");
        ASSERT_EQ(quotes.size(), c.quotes) << c.what;
        if (c.agree)
        {
            EXPECT_EQ(quotes[0].items.Get(2007), "100004");
            EXPECT_EQ(quotes[0].items.Get(638), "2000");
        }
        else
            EXPECT_TRUE(Boxes().empty()) << "no confirmation is asked";
        // The refused case runs first and leaves its Yes unused. Without this the agreed case
        // would start with two answers queued.
        uitest::ClearAnswers();
        panel->DestroyWindow();
        panel.reset();
    }
}

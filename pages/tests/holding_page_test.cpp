// Holdings and holding details against the loopback exchange: the query and
// the rows shown with their derived fields and colours, the P/L sum, the
// refresh that asks the main window for a reload, the sell ticket of a
// double click, the buttons a click enables, and the certificates with the
// address of their page.
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/HoldingDetailDlg.h"
#include "pages/OrderResource.h"
#include "pages/HoldingPage.h"
#include "pages/QueryResource.h"
#include "pages/tests/OrderTest.h"
#include "pages/tests/QueryPageTest.h"
#include "platform/core/Shell.h"
#include "session/OrderTicket.h"
#include "session/FixRequest.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"

using namespace pagetest;
using sessiontest::Posted;
using testsupport::kSimInvestor;

namespace
{
// The order entry panel as far as a ticket goes: it keeps what it is sent.
class TicketPanel : public CWnd
{
public:
    TicketPanel()
    {
        // The handle goes into the global g_hOrderPanel, so tickets for the order panel arrive
        // here. A test must build the panel before its first double click.
        CreateEx(0, AfxRegisterWndClass(0), "panel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        g_hOrderPanel = m_hWnd;
    }
    ~TicketPanel() override
    {
        // The global is cleared before the window goes, so it never holds the handle of a
        // destroyed window.
        g_hOrderPanel = nullptr;
        DestroyWindow();
    }
    std::vector<tagORDERTICKETINFO> tickets;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        tagORDERTICKETINFO ticket;
        // A WM_COPYDATA message counts only if ReadOrderTicket accepts it. Its answer is then 1;
        // everything else goes to the base class.
        if (message == WM_COPYDATA && ReadOrderTicket((const COPYDATASTRUCT*)lParam, &ticket))
        {
            tickets.push_back(ticket);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Builds one answer row for function 306002. The quantity fills both 2011 and 615, so a test using
// this row cannot tell which of the two the page took. The profit stays a string and reaches the
// page with exactly the decimals given.
sim::Items HoldingRow(const char* code, long long quantity, const char* floating, int nature = 0,
                      const char* board = "A")
{
    return sim::Items()
        .Add(507, 1)
        .Add(2007, code)
        .Add(2010, std::string("产品") + code)
        .Add(2012, kSimInvestor.account)
        .Add(599, "CQ")
        .Add(2011, quantity)
        .Add(615, quantity)
        .Add(729, "6.500")
        .Add(761, floating)
        .Add(1210, "1.25")
        .Add(1894, nature)
        .Add(2008, board)
        .Add(511, "RMB");
}

class Holdings : public QueryPageTest<CHoldingPage>
{
protected:
    void SetUp() override
    {
        QueryPageTest::SetUp();
        LoadReferenceData(comm);
        LoadProductList(comm);
        // The parameter is global and some tests set it to 1, so each test starts from 0.
        g_nParam0646 = 0;
        // Comes last, so that the requests of the two loads above do not show up in what a test
        // counts.
        sim.Server().ClearRequests();
    }
    void TearDown() override
    {
        QueryPageTest::TearDown();
        // The product table outlives the test and DoubleClickSendsASellTicket writes prices into
        // it, so it is created anew from its header.
        g_recProducts.Create(g_hdrProducts);
    }
};

TEST_F(Holdings, QuerySendsTheAccountAndShowsTheRowsWithTheirDerivedFields)
{
    Open();
    auto sent = Requests("306002");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 988}));
    EXPECT_EQ(sent[0].items.Get(605), kSimInvestor.number);
    EXPECT_EQ(sent[0].items.Get(988), "1");

    EXPECT_EQ(Column(2007), (std::vector<std::string>{"100001", "100002", "100005"}));
    double sum = 0;
    for (int i = 0; i < page->GetRecord().GetCount(); ++i)
    {
        CFixRecord& r = page->GetRecord();
        EXPECT_EQ(r.Get(605, i), kSimInvestor.number);
        EXPECT_EQ(r.Get(514, i), GetCurrencyName("RMB"));
        // Field 530 is the sum of 761 and 1210: a floating profit of 2.00 with 1.25 in 1210 gives
        // 3.25. The tolerance is half a unit of the second decimal.
        EXPECT_NEAR(r.GetDouble(530, i), r.GetDouble(761, i) + r.GetDouble(1210, i), 0.005);
        sum += r.GetDouble(761, i);
    }
    EXPECT_NEAR(g_dHoldingsProfit.load(), sum, 0.005);
    EXPECT_EQ(page->GetGrid().GetViewCount(), 3);
}

TEST_F(Holdings, ColoursByFloatingProfitAndRowsLeftOut)
{
    // The profits lie on both sides of a small band around zero: 0.0005 still gets the neutral
    // colour 0, 0.002 gets 9 and -0.002 gets 2. The row with quantity -5 and the row whose 507 is
    // -1 are left out, while a quantity of 0 stays. The sum is therefore 0.0005 + 0.002 - 0.002 +
    // 0 = 0.0005; the left-out rows would have added 120.
    Answer("306002", {HoldingRow("100001", 100, "0.0005"), HoldingRow("100002", 100, "0.002"),
                      HoldingRow("100003", 100, "-0.002"), HoldingRow("100004", -5, "50.00"),
                      sim::Items().Add(507, -1).Add(508, "部分记录无效").Add(2011, 100).Add(761, "70.00"),
                      HoldingRow("100005", 0, "0.00")});
    Open();
    EXPECT_EQ(Column(2007), (std::vector<std::string>{"100001", "100002", "100003", "100005"}));
    EXPECT_EQ(Column(100), (std::vector<std::string>{"0", "9", "2", "0"}));
    // The left-out rows do not count in the sum.
    EXPECT_NEAR(g_dHoldingsProfit.load(), 0.0005, 1e-9);
}

TEST_F(Holdings, RefreshAsksTheMainWindowForFundsAndHoldingsOnlyWhileConnected)
{
    sessiontest::RecorderWindow main;
    Open();
    // Empties the recorder, so that messages posted while the page opened do not mix with those of
    // the refresh.
    main.Take();
    ClickItem(IDC_PAGE_REFRESH);
    Key(Qt::Key_F5);
    // One message comes from the button and one from F5. The mask 12 is 0xC, the same bits that
    // make the page query further down.
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 12, 0}, {WM_DATA_CHANGED, 12, 0}}));
    EXPECT_EQ(Requests("306002").size(), 1u) << "the page itself waits for the broadcast";

    // SendMessage returns only after the page has handled command 24, so this happens while
    // g_nConnState still has its old value.
    page->SendMessage(WM_TRADE_COMMAND, 24, 0);
    g_nConnState = 0;
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_PAGE_REFRESH)));
    Key(Qt::Key_F5);
    EXPECT_TRUE(main.Take().empty());

    // The broadcast of the holdings bit queries; a current-account change
    // alone does not.
    g_nConnState = 1;
    page->SendMessage(WM_DATA_CHANGED, 0x4000000, 0);
    // Lets the page finish before counting, so that a query wrongly started by this message would
    // be seen.
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306002").size(), 1u);
    page->SendMessage(WM_DATA_CHANGED, 0xC, 0);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306002").size(), 2u);
}

TEST_F(Holdings, DoubleClickSendsASellTicket)
{
    const int bidRow = FindProductIndex("100002");
    ASSERT_GE(bidRow, 0);
    // Field 842 of the product table is the first choice for the ticket's price. One product gets
    // a price there and the other 0, to reach both ways of choosing.
    g_recProducts.Set(842, 12.34, bidRow);
    const int noBidRow = FindProductIndex("100003");
    ASSERT_GE(noBidRow, 0);
    g_recProducts.Set(842, 0.0, noBidRow);
    // The rows differ in one respect each: board A, board 8A, and share nature 1. The clicks below
    // rely on this order.
    Answer("306002", {HoldingRow("100002", 300, "1.00"), HoldingRow("100003", 400, "1.00", 0, "8A"),
                      HoldingRow("100001", 500, "1.00", 1)});
    TicketPanel panel;
    Open();
    ASSERT_EQ(page->GetGrid().GetViewCount(), 3);

    ClickRow(0, true);
    ClickRow(1, true);
    ClickRow(2, true);
    ASSERT_EQ(panel.tickets.size(), 2u) << "a holding of share nature 1 gives no ticket";
    // These are references into the vector, valid only until another ticket is added.
    const tagORDERTICKETINFO& a = panel.tickets[0];
    EXPECT_STREQ(a.szExchange, "CQ");
    EXPECT_STREQ(a.szCode, "100002");
    EXPECT_STREQ(a.szAccount, kSimInvestor.account);
    EXPECT_EQ(a.nCategory, 2);
    EXPECT_EQ(a.nQuantity, 300);
    EXPECT_DOUBLE_EQ(a.dPrice, 12.34);
    EXPECT_EQ(a.nFocus, TICKETFOCUS_PRICE);
    EXPECT_EQ(a.nAgreement, 0);
    const tagORDERTICKETINFO& b = panel.tickets[1];
    EXPECT_STREQ(b.szCode, "100003");
    EXPECT_EQ(b.nCategory, 3) << "board 8A";
    // HoldingRow sends 6.500 in field 729, and this is used because 842 is 0 for this product.
    EXPECT_DOUBLE_EQ(b.dPrice, 6.5) << "no bid price: the holding's last price";

    // Without a connection a double click does nothing.
    g_nConnState = 0;
    ClickRow(0, true);
    EXPECT_EQ(panel.tickets.size(), 2u);
}

TEST_F(Holdings, ClickEnablesDeliveryAndDetailsWhichShowOnlyWithParameter0646)
{
    Open();
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_HOLDING_DETAIL)));
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_HOLDING_DELIVERY)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_HOLDING_DELIVERY)));
    // The page is opened again after the parameter changes, so the test covers a newly opened page
    // and not a change under an open one.
    page->DestroyWindow();

    g_nParam0646 = 1;
    Open();
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_HOLDING_DETAIL)));
    ClickRow(1);
    EXPECT_EQ(page->GetClickedRow(), 1);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_HOLDING_DELIVERY)));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_HOLDING_DETAIL)));
    // A click below the rows forgets the row.
    CRect r;
    ::GetClientRect(Grid(), &r);
    // Five pixels above the bottom edge is empty space only while the rows do not fill the grid.
    uitest::Click(Grid(), 60, r.bottom - 5);
    uitest::Pump();
    EXPECT_EQ(page->GetClickedRow(), -1);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_HOLDING_DETAIL)));
}

TEST_F(Holdings, DetailsButtonOpensTheCertificatesOfTheClickedHolding)
{
    g_nParam0646 = 1;
    Open();
    ASSERT_GT(page->GetRecord().GetCount(), 1);
    const int row = 1;
    CFixRecord& rec = page->GetRecord();
    // The values are copied before the dialog opens, to compare them later with what its query
    // sent.
    const std::string customer = (const char*)rec.Get(605, row), account = (const char*)rec.Get(2012, row),
                      code = (const char*)rec.Get(2007, row);
    ClickRow(row);
    sim.Server().ClearRequests();
    // The watcher must be ready before the click, because the details run modally. The first
    // function recognises the window by its caption, the second closes it.
    ordertest::CModalWatcher watcher(
        [](HWND h)
        {
            char text[64] = {};
            ::GetWindowText(h, text, sizeof text);
            return std::string(text) == "持仓明细_双击查看详细信息";
        },
        [](HWND h) { uitest::TypeKey(h, Qt::Key_Escape); });
    ClickItem(IDC_HOLDING_DETAIL);
    uitest::Pump();
    EXPECT_EQ(watcher.seen, 1) << "the details opened and Esc closed them";
    auto sent = Requests("306130");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].items.Get(605), customer);
    EXPECT_EQ(sent[0].items.Get(2012), account);
    EXPECT_EQ(sent[0].items.Get(2007), code);
}

// Finds the delivery dialog once it runs modally (looked for on a timer,
// which comes only after the queued input, at most 500 times), reads what
// it shows, types a quantity into it and presses OK with the confirmation
// answered Yes.
class DeliveryDriver : public CWnd
{
public:
    DeliveryDriver() { CreateEx(0, AfxRegisterWndClass(0), "driver", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
    ~DeliveryDriver() override { DestroyWindow(); }
    // With a timer of 10 ms, 500 looks give the dialog about five seconds to appear.
    void Start() { SetTimer(1, 10, nullptr); }
    std::string code, name, maximum, quantity = "200";
    bool seen = false;

protected:
    int looks = 0;
    static std::string Read(HWND dlg, int id)
    {
        char text[64] = {};
        ::GetWindowText(::GetDlgItem(dlg, id), text, sizeof text);
        return text;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER)
            return CWnd::WindowProc(message, wParam, lParam);
        HWND dlg = ::FindWindow(nullptr, "提货申请");
        if (!dlg || !::IsWindowVisible(dlg))
        {
            if (++looks >= 500)
                KillTimer(1);
            return 0;
        }
        // The timer stops before any typing, since the Pump calls below dispatch messages and
        // another tick would enter this code again.
        KillTimer(1);
        seen = true;
        code = Read(dlg, IDC_DELIVERY_CODE);
        name = Read(dlg, IDC_DELIVERY_NAME);
        maximum = Read(dlg, IDC_DELIVERY_MAXQTY);
        HWND field = ::GetDlgItem(dlg, IDC_DELIVERY_QUANTITY);
        ::SetFocus(field);
        // Home, Shift+End and Backspace select and delete whatever the field already holds, so
        // that only the typed quantity remains.
        uitest::TypeKey(field, Qt::Key_Home);
        uitest::TypeKey(field, Qt::Key_End, Qt::ShiftModifier);
        uitest::TypeKey(field, Qt::Key_Backspace);
        // The key code is computed from the digit, '2' giving Qt::Key_2, so the quantity may
        // contain digits only.
        for (char c : quantity)
            uitest::TypeKey(field, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
        uitest::Pump();
        // The answer is queued before OK is clicked, because the confirmation appears while that
        // click is being handled.
        uitest::PushAnswer(IDYES);
        CRect r;
        HWND ok = ::GetDlgItem(dlg, IDOK);
        ::GetClientRect(ok, &r);
        uitest::Click(ok, r.Width() / 2, r.Height() / 2);
        uitest::Pump();
        // Whatever the outcome, the dialog does not stay open.
        if (::IsWindow(dlg))
            ::PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
};

TEST_F(Holdings, DeliveryAppliesForTheClickedHolding)
{
    Open();
    const std::vector<std::string> codes = Column(2007);
    // The row is looked up by code, so the test does not depend on the order in which the exchange
    // lists holdings.
    auto it = std::find(codes.begin(), codes.end(), "100005");
    ASSERT_NE(it, codes.end()) << "the investor holds 100005 in the exchange";
    const int row = (int)(it - codes.begin());
    CFixRecord& rec = page->GetRecord();
    const std::string name = (const char*)rec.Get(2010, row), most = (const char*)rec.Get(615, row);
    const double average = rec.GetDouble(1209, row);
    // The driver types 200, which has to stay below the quantity available.
    ASSERT_GT(atoi(most.c_str()), 200);
    sim.Server().ClearRequests();

    ClickRow(row);
    ASSERT_EQ(page->GetClickedRow(), row);
    DeliveryDriver driver;
    // The timer must already run when the button is clicked: the dialog's modal loop delivers the
    // ticks that operate it.
    driver.Start();
    ClickItem(IDC_HOLDING_DELIVERY);
    ASSERT_TRUE(driver.seen) << "the delivery dialog ran";
    EXPECT_EQ(driver.code, "100005");
    EXPECT_EQ(driver.name, name);
    EXPECT_EQ(driver.maximum, most);

    auto sent = Requests("206012");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].items.Get(605), kSimInvestor.number);
    EXPECT_EQ(sent[0].items.Get(2012), kSimInvestor.account);
    EXPECT_EQ(sent[0].items.Get(2007), "100005");
    EXPECT_EQ(sent[0].items.Get(958), "200");
    // The average price may be rounded to three decimals on its way, hence the tolerance of
    // 0.0005.
    EXPECT_NEAR(atof(sent[0].items.Get(1209).c_str()), average, 0.0005);
    EXPECT_EQ(Requests("206041").size(), 1u);
    EXPECT_FALSE(::FindWindow(nullptr, "提货申请"));
}

// The address is the prefix as given, then code, certificate and ".html". Both numbers are
// percent-encoded, so "a/b?c&d" becomes "a%2Fb%3Fc%26d" and cannot add a path or query. Chinese
// text is encoded by its GBK bytes, two for each character. The scheme may be in capitals; another
// scheme or an empty number gives an empty address.
TEST(HoldingDetailUrl, OnlyWebAddressesWithTheCodesEncoded)
{
    struct Case
    {
        const char* prefix;
        const char* code;
        const char* certificate;
        const char* url;
    } cases[] = {
        {"http://cert.example/zs/", "100001", "ZS1000010001", "http://cert.example/zs/100001ZS1000010001.html"},
        {"HTTPS://cert.example/", "100 1", "a/b?c&d", "HTTPS://cert.example/100%201a%2Fb%3Fc%26d.html"},
        {"http://x/", "代码", "1", "http://x/%B4%FA%C2%EB1.html"},
        {"file:///etc/", "100001", "1", ""},
        {"javascript:alert(1)//", "100001", "1", ""},
        {"http://x/", "", "1", ""},
        {"http://x/", "100001", "", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(std::string(CHoldingDetailDlg::BuildCertificateUrl(c.prefix, c.code, c.certificate)), c.url)
            << c.prefix << " " << c.code << " " << c.certificate;
}

class HoldingDetails : public PageTest
{
protected:
    // The login on the link, which the certificate query relies on (it
    // sends no password).
    void LogIn()
    {
        CFixRequest* r = CFixRequest::Create(comm);
        r->SetFunction(190101);
        SetRequestAccount(r, kSimInvestor.number);
        r->SendAndWait();
        // NextRow has to move onto the answer's row before its fields can be read.
        ASSERT_TRUE(r->NextRow());
        ASSERT_GT(r->GetLong(507), 0) << (const char*)r->GetErrorText();
        CFixRequest::Release(r);
    }
};

TEST_F(HoldingDetails, QueriesTheCertificatesAndOpensTheirPage)
{
    std::vector<std::vector<std::string>> started;
    // Replaces the program start by a recorder that reports success with 0, so no browser opens.
    SetShellStarter([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return 0;
    });
    g_strParam0653 = "http://cert.example/zs/";
    LogIn();
    // Drops the login, leaving only what the dialog sends.
    sim.Server().ClearRequests();
    PageHost host;
    CHoldingDetailDlg dlg;
    dlg.m_strCustomer = kSimInvestor.number;
    dlg.m_strAccount = kSimInvestor.account;
    dlg.m_strCode = "100001";
    // The three members above must be set first, because creating the dialog already sends the
    // query with them.
    ASSERT_TRUE(dlg.Create(IDD_HOLDINGDETAIL, &host));
    EXPECT_GE(FindPageWnd(dlg.m_hWnd), 0);
    auto sent = Requests("306130");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 2012, 2007, 9108}));
    EXPECT_EQ(sent[0].items.Get(9108), "0");
    ASSERT_GT(dlg.GetRecord().GetCount(), 0);
    CString certificate = dlg.GetRecord().Get(725, 0);
    EXPECT_FALSE(certificate.IsEmpty());

    dlg.ShowWindow(SW_SHOW);
    CRect r;
    dlg.GetGrid().GetItemRect(0, &r, LVIR_BOUNDS);
    HWND grid = dlg.GetGrid().m_hWnd;
    uitest::Click(grid, r.left + 60, (r.top + r.bottom) / 2);
    uitest::Pump();
    EXPECT_TRUE(started.empty()) << "a single click opens nothing";
    // A second click at the same point completes the double click begun above, so nothing slow may
    // come between them.
    uitest::Click(grid, r.left + 60, (r.top + r.bottom) / 2);
    uitest::Pump();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), "http://cert.example/zs/100001" + std::string(certificate) + ".html");

    // An empty certificate number opens nothing.
    dlg.GetRecord().Set(725, "", 0);
    uitest::Click(grid, r.left + 60, (r.top + r.bottom) / 2);
    uitest::Click(grid, r.left + 60, (r.top + r.bottom) / 2);
    uitest::Pump();
    EXPECT_EQ(started.size(), 1u);
    dlg.DestroyWindow();
    EXPECT_LT(FindPageWnd(dlg.m_hWnd), 0);
    // The starter holds a reference to the local vector and must be removed before the test
    // returns.
    SetShellStarter(nullptr);
    g_strParam0653 = "";
}
} // namespace

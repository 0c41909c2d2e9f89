// Fund details, assets, fixed fees and the funds bar: which function the
// fund query sends for today and for a range, paging and the texts of the
// status line, the assets row with thousands separators and the holdings
// P/L, the fee subjects by name, and the funds bar's values, its customer
// and its refresh.
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/AssetPage.h"
#include "pages/BankTransferPanel.h"
#include "pages/FixedFeePage.h"
#include "pages/FundDetailPage.h"
#include "pages/FundsBar.h"
#include "pages/HoldingPage.h"
#include "pages/QueryResource.h"
#include "pages/tests/QueryPageTest.h"
#include "session/PageFactory.h"
#include "session/PageRegistry.h"
#include "session/SidePanel.h"

using namespace pagetest;
using sessiontest::Posted;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;

namespace
{
// One funds row of the logged-in funds table.
void AddFunds(const char* customer, double balance, double previous, double available, double market,
              double assets)
{
    // Creates the table for the first row only; later calls append to it, so a test can build
    // several customers or repeated rows.
    if (g_recFunds.GetFCount() == 0)
        g_recFunds.Create(g_hdrFunds);
    // The Set calls below name no row and fill the one just appended.
    g_recFunds.GetMemRecord()->Append();
    g_recFunds.Set(605, customer);
    g_recFunds.Set(716, (std::string("F") + customer).c_str());
    g_recFunds.Set(511, "RMB");
    g_recFunds.Set(709, balance);
    g_recFunds.Set(803, previous);
    g_recFunds.Set(619, available);
    g_recFunds.Set(760, market);
    g_recFunds.Set(1255, assets);
}

class FundDetails : public QueryPageTest<CFundDetailPage>
{
};

// Follows one page through today's query, a two-page range, and a refresh while disconnected.
TEST_F(FundDetails, TodayAloneAsksTheDayTableAndARangeTheHistory)
{
    Open();
    // A negative index means the page is not in the registry of page windows, unlike the funds bar
    // further down.
    EXPECT_LT(FindPageWnd(page->m_hWnd), 0);
    auto today = Requests("303010");
    ASSERT_EQ(today.size(), 1u) << "the first showing queries today's movements";
    EXPECT_EQ(Tags(today[0]), (std::vector<int>{605, 598, 781, 763, 9110}));
    EXPECT_TRUE(Requests("403201").empty());

    // The page size is changed after the page has opened, so the 120 in tag 9110 shows that the
    // setting is read again for the query.
    WritePrivateConfigure("SYSTEM", "ROWCOUNT", 120);
    // A start date 60 days back makes this a range, which moves the query from 303010 to 403201
    // and adds the two date tags in front.
    page->SetDates(CDateRangePage::Today() - CTimeSpan(60, 0, 0, 0), CDateRangePage::Today());
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    auto range = Requests("403201");
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(Tags(range[0]), (std::vector<int>{618, 590, 605, 598, 781, 763, 9110}));
    EXPECT_EQ(range[0].items.Get(618), std::string(page->GetStartDate().Format("%Y%m%d")));
    EXPECT_EQ(range[0].items.Get(9110), "120");
    // 120 rows fill the requested page exactly, so more may follow and the status carries the
    // paging suffix.
    ASSERT_EQ(page->GetRecord().GetCount(), 120);
    EXPECT_EQ(std::string(page->GetRecord().Get(514, 0)), std::string(GetCurrencyName("RMB")));
    EXPECT_EQ(LastStatus(), std::string("查询资金明细成功") + g_szPagingSuffix);
    EXPECT_EQ(LastStatusKind(), 0);

    // Page Down on the last loaded row fetches the next page. It brings 80 more rows, 120 + 80 =
    // 200, and as that is less than a full page the suffix disappears.
    page->GetGrid().SetActiveItem(119);
    Key(Qt::Key_PageDown);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(page->GetRecord().GetCount(), 200);
    EXPECT_EQ(LastStatus(), "查询资金明细成功");

    // Disconnected: the query is dropped and the rows stay; the menu still
    // offers the refresh.
    g_nConnState = 0;
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    // The two requests are the first page and the Page Down; the disconnected refresh added none.
    EXPECT_EQ(Requests("403201").size(), 2u);
    EXPECT_EQ(page->GetRecord().GetCount(), 200);
    // The menu runs modally inside the click, so its answer must be queued beforehand. Zero closes
    // it without a command.
    uitest::PushAnswer(0);
    uitest::Click(Grid(), 40, 30, Qt::RightButton);
    uitest::Pump();
    auto shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().kind, "TrackPopupMenu");
    // Searching backwards from position 0 makes this a prefix test: the refresh must be the menu's
    // first entry.
    EXPECT_EQ(shown.back().text.rfind("刷新                 F5", 0), 0u) << shown.back().text;
}

class Assets : public QueryPageTest<CAssetPage>
{
protected:
    // The funds table and the holdings profit are globals; values left behind would appear in the
    // next test's row.
    void TearDown() override
    {
        QueryPageTest::TearDown();
        g_recFunds.Create(g_hdrFunds);
        g_dHoldingsProfit = 0;
    }
};

// Rounding to two decimals comes before grouping, so 999.999 gains a separator and becomes
// 1,000.00. The sign stays in front of the first group, and 123 gets no separator.
TEST(AssetFormat, ThousandsSeparatorsKeepTheSign)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{1234567.891, "1,234,567.89"}, {-9876.5, "-9,876.50"}, {0, "0.00"},
                 {999.999, "1,000.00"},         {123, "123.00"},         {-1234567890.1, "-1,234,567,890.10"}};
    for (auto& c : cases)
        EXPECT_EQ(std::string(CAssetPage::FormatAmount(c.value)), c.text) << c.value;
}

TEST_F(Assets, OneRowOfTheCustomersFundsAndTheHoldingsProfit)
{
    // Takes the main window's place and records what is posted to it. It must exist before Open,
    // or the reload posted by the first query would be missed.
    sessiontest::RecorderWindow main;
    // The other customer's row tests the filter. The row of fives belongs to the right customer
    // but must give way to the one after it.
    AddFunds(kSimInvestor2.number, 1, 1, 1, 1, 1);
    AddFunds(kSimInvestor.number, 5, 5, 5, 5, 5);
    AddFunds(kSimInvestor.number, 1234567.891, 2000, 3000.5, 40000, 1274567.89);
    g_dHoldingsProfit = -9876.5;
    Open();
    EXPECT_TRUE(sim.Server().Requests().empty()) << "the page sends no request of its own";
    ASSERT_EQ(page->GetRecord().GetCount(), 1);
    CFixRecord& r = page->GetRecord();
    EXPECT_EQ(std::string(r.Get(709, 0)), "1,234,567.89") << "a later row of the customer wins";
    EXPECT_EQ(std::string(r.Get(803, 0)), "2,000.00");
    EXPECT_EQ(std::string(r.Get(619, 0)), "3,000.50");
    EXPECT_EQ(std::string(r.Get(760, 0)), "40,000.00");
    EXPECT_EQ(std::string(r.Get(1255, 0)), "1,274,567.89");
    // The profit comes from the global, not the funds table: AddFunds never sets tag 761.
    EXPECT_EQ(std::string(r.Get(761, 0)), "-9,876.50");
    EXPECT_EQ(page->GetGrid().GetColumnCount(), 6);
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 4, 0}})) << "a funds reload for everybody";
    EXPECT_EQ(LastStatus(), "");

    // The funds broadcast does not run it again; its own bit and the
    // account change do.
    page->SendMessage(WM_DATA_CHANGED, 4, 0);
    // Every run of the page posts bit 4 itself. If it also ran on that bit, each reload would set
    // off the next one without end.
    ASSERT_TRUE(Settle(*page));
    EXPECT_TRUE(main.Take().empty());
    page->SendMessage(WM_DATA_CHANGED, 0x4000000, 0);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(main.Take().size(), 1u);

    // The menu's refresh also asks for the reload itself.
    uitest::PushAnswer(ID_PAGE_MENU_REFRESH);
    uitest::Click(Grid(), 40, 30, Qt::RightButton);
    ASSERT_TRUE(Settle(*page));
    // One post comes from the menu command and the other from the query it starts.
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 4, 0}, {WM_DATA_CHANGED, 4, 0}}));

    // Another customer without funds: every value 0.00.
    g_recFunds.Create(g_hdrFunds);
    g_dHoldingsProfit = 0;
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    // A customer without funds still gets a row, with zeros formatted like other amounts.
    for (UINT tag : {709u, 803u, 619u, 760u, 1255u, 761u})
        EXPECT_EQ(std::string(page->GetRecord().Get(tag, 0)), "0.00") << tag;
}

class FixedFees : public QueryPageTest<CFixedFeePage>
{
};

TEST_F(FixedFees, FirstTwoHundredFeesWithTheirSubjectsByName)
{
    LoadReferenceData(comm);
    ASSERT_GT(g_recBusinessSubjects.GetCount(), 0);
    // The expected name is taken from the loaded table, so the test does not depend on particular
    // subject codes.
    const std::string known = (const char*)g_recBusinessSubjects.Get(694, 0);
    const std::string name = (const char*)g_recBusinessSubjects.Get(696, 0);
    // The first fee has a subject the table knows. The second has one it lacks, and its code is
    // then shown as it is.
    Answer("106019", {sim::Items().Add(507, 1).Add(694, known).Add(766, "12.50").Add(605, kSimInvestor.number),
                      sim::Items().Add(507, 1).Add(694, "99999").Add(766, "3.00").Add(605, kSimInvestor.number)});
    // Drops the requests made while loading the reference data, so that the count covers the page
    // alone.
    sim.Server().ClearRequests();
    Open();
    auto sent = Requests("106019");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 1332, 9109, 9110}));
    EXPECT_EQ(sent[0].items.Get(1332), "0");
    EXPECT_EQ(sent[0].items.Get(9110), "200");
    EXPECT_EQ(Column(694), (std::vector<std::string>{name, "99999"}));
}

// Fixture for the funds bar. The bar is a child of host, and each test creates the window itself
// if it needs one.
class FundsBarTest : public PageTest
{
protected:
    // The window may never have been created, or the test may have destroyed it already, so the
    // handle is checked. The bar goes before its table is emptied.
    void TearDown() override
    {
        if (bar.m_hWnd)
            bar.DestroyWindow();
        g_recFunds.Create(g_hdrFunds);
        PageTest::TearDown();
    }
    std::string Value(int id)
    {
        char text[64] = {};
        ::GetWindowText(::GetDlgItem(bar.m_hWnd, id), text, sizeof text);
        return text;
    }
    // Declared before the bar, so that it is destroyed after it: members go in reverse order.
    PageHost host;
    CFundsBar bar;
};

TEST_F(FundsBarTest, ShowsTheFundsOfItsCustomerAndRefreshesOnFundsOrHoldings)
{
    sessiontest::RecorderWindow main;
    ASSERT_TRUE(bar.Create(&host));
    EXPECT_GE(FindPageWnd(bar.m_hWnd), 0);
    for (int id : {IDC_FUNDSBAR_BALANCE, IDC_FUNDSBAR_PREVIOUS, IDC_FUNDSBAR_AVAILABLE, IDC_FUNDSBAR_MARKET,
                   IDC_FUNDSBAR_ASSETS})
        EXPECT_EQ(Value(id), "0.00") << id;

    AddFunds(kSimInvestor.number, 1234567.891, 1000, 2000.25, 300, 1234867.89);
    // The other customer's row comes last, so a bar that simply took the final row would show
    // 7.00.
    AddFunds(kSimInvestor2.number, 7, 7, 7, 7, 7);
    // Bit 8 stands for the holdings and bit 4 for the funds; either one refills the values.
    bar.SendMessage(WM_DATA_CHANGED, 8, 0);
    EXPECT_EQ(Value(IDC_FUNDSBAR_BALANCE), "1,234,567.89");
    EXPECT_EQ(Value(IDC_FUNDSBAR_PREVIOUS), "1,000.00");
    EXPECT_EQ(Value(IDC_FUNDSBAR_AVAILABLE), "2,000.25");
    EXPECT_EQ(Value(IDC_FUNDSBAR_MARKET), "300.00");
    EXPECT_EQ(Value(IDC_FUNDSBAR_ASSETS), "1,234,867.89");

    // Another current account: the strip keeps its customer until told.
    AddAccount(0, kSimInvestor2.number, nullptr, nullptr, Transport(kSimInvestor2.password).c_str(), nullptr);
    // Selects the account just added. The bar does not follow this index by itself; it takes over
    // the customer on bit 0x8000000 and shows that customer's values at the next refill.
    g_nCurrentAccount = 1;
    bar.SendMessage(WM_DATA_CHANGED, 4, 0);
    EXPECT_EQ(Value(IDC_FUNDSBAR_BALANCE), "1,234,567.89");
    bar.SendMessage(WM_DATA_CHANGED, 0x8000000, 0);
    EXPECT_EQ(bar.GetCustomer(), CString(kSimInvestor2.number));
    EXPECT_EQ(Value(IDC_FUNDSBAR_BALANCE), "1,234,567.89") << "the customer alone does not refill";
    bar.SendMessage(WM_DATA_CHANGED, 4, 0);
    EXPECT_EQ(Value(IDC_FUNDSBAR_BALANCE), "7.00");

    // The button asks the main window for a funds reload.
    main.Take();
    // The bar is shown first, because the click is delivered to a button on screen.
    bar.ShowWindow(SW_SHOW);
    HWND button = ::GetDlgItem(bar.m_hWnd, IDC_PAGE_REFRESH);
    CRect r;
    ::GetClientRect(button, &r);
    uitest::Click(button, r.Width() / 2, r.Height() / 2);
    uitest::Pump();
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 4, 0}}));
    bar.DestroyWindow();
    EXPECT_LT(FindPageWnd(bar.m_hWnd), 0);
}
} // namespace

namespace
{
TEST_F(FundsBarTest, TheRefreshButtonShowsItsPictureBesideItsText)
{
    ASSERT_TRUE(bar.Create(&host));
    // A fixed size gives the button its layout before it is rendered.
    bar.MoveWindow(0, 0, 900, 30);
    bar.ShowWindow(SW_SHOW);
    uitest::Pump();
    HWND button = ::GetDlgItem(bar.m_hWnd, IDC_PAGE_REFRESH);
    QImage shot = uitest::RenderWindow(button);
    ASSERT_FALSE(shot.isNull());
    // The picture's ink, on the button's left; its mask colour nowhere.
    int ink = 0, mask = 0, inkRight = 0;
    // Counts exact colour matches: (0, 96, 192) as the picture's ink and (255, 0, 255) as its
    // mask. Blended edge pixels count as neither.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
        {
            QRgb c = shot.pixel(x, y);
            if (qRed(c) == 0 && qGreen(c) == 96 && qBlue(c) == 192)
            {
                ++ink;
                inkRight = std::max(inkRight, x);
            }
            if (qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 255)
                ++mask;
        }
    EXPECT_GE(ink, 40);
    // The rightmost ink pixel must lie in the left half, leaving the right for the text. With no
    // ink at all this would pass with 0, so the minimum of 40 pixels is needed as well.
    EXPECT_LT(inkRight, shot.width() / 2);
    EXPECT_EQ(mask, 0);
    char text[16] = {};
    ::GetWindowText(button, text, sizeof text);
    EXPECT_STREQ(text, "刷新");
}

TEST_F(FundsBarTest, TheProgramsFactoriesMakeTheFundsBarAndTheBankPanelHidden)
{
    // Registration has to come first, since the lookups below return what it entered.
    RegisterProgramPages();
    FUNDSBARCREATEPROC createBar = FindFundsBarFactory();
    ASSERT_NE(createBar, nullptr);
    CWnd* made = createBar(&host);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CFundsBar*>(made), nullptr);
    EXPECT_EQ(made->GetParent(), &host);
    EXPECT_FALSE(made->IsWindowVisible());
    // The caller owns the bar: the window is destroyed first, then the object deleted.
    made->DestroyWindow();
    delete made;

    SIDEPANELCREATEPROC createPanel = FindSidePanelFactory(CSidePanel::BANK_TRANSFER);
    ASSERT_NE(createPanel, nullptr);
    CSidePanel* panel = createPanel(CSidePanel::BANK_TRANSFER, 0, &host);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(dynamic_cast<CBankTransferPanel*>(panel), nullptr);
    EXPECT_FALSE(panel->GetWindow()->IsWindowVisible());
    // The panel is released through its own DeletePanel, with no separate DestroyWindow or delete.
    panel->DeletePanel();
}
} // namespace

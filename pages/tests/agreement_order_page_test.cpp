// The agreement order boards against the loopback exchange: the query with
// its page size and category filter, the rows left out (the customer's
// own, other categories, whole-item filter), the board of a private
// placement session, taking a declaration into an order ticket by a click
// on 点选, and the negotiation through the grid's menu.
#include <gtest/gtest.h>

#include "pages/AgreementOrderPage.h"
#include "pages/OrderResource.h"
#include "pages/PageResource.h"
#include "pages/tests/OrderTest.h"
#include "platform/qoim/QoIMRecord.h"
#include "session/ExtendedProfile.h"
#include "session/OrderTicket.h"

using namespace ordertest;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;

namespace
{
// Stands in for the order panel: keeps the tickets it receives.
class CTicketSink : public CWnd
{
public:
    std::vector<tagORDERTICKETINFO> tickets;
    CTicketSink() { CreateEx(0, AfxRegisterWndClass(0), "panel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~CTicketSink() override { DestroyWindow(); }
    // The data behind WM_COPYDATA is valid only during the message, so the ticket is read into a
    // local and a copy is kept. TRUE tells the sender it was taken; a message that is no readable
    // ticket goes to the base class.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        tagORDERTICKETINFO ticket;
        if (msg == WM_COPYDATA && ReadOrderTicket((const COPYDATASTRUCT*)lp, &ticket))
        {
            tickets.push_back(ticket);
            return TRUE;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// Fixture for one board at a time. The sink is a member, so its window exists before SetUp names
// it as the order panel, and a ticket the page sends lands in sink.tickets, where the test reads
// it.
class AgreementBoard : public OrderTest
{
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        g_strCurrentCode = "100001";
        g_hOrderPanel = sink.m_hWnd;
    }
    // Creates and shows a board, then waits until its query is handled, so the record can be read
    // right after. Globals that shape the query must be set before the call. A test that opens a
    // second board destroys the first one's window beforehand.
    void Open(int mode)
    {
        page = std::make_unique<CAgreementOrderPage>(mode);
        ASSERT_TRUE(page->Create(&host));
        page->MoveWindow(0, 0, 740, 300);
        page->ShowWindow(SW_SHOW);
        ASSERT_TRUE(Settle(*page));
    }
    // The page goes first, while the connection it queries still exists; the base class deletes
    // that connection. The globals set for these tests are put back so that the next test starts
    // from the defaults.
    void TearDown() override
    {
        if (page && page->m_hWnd)
            page->DestroyWindow();
        page.reset();
        g_hOrderPanel = nullptr;
        g_nExtXyRowCount = 0;
        OrderTest::TearDown();
    }
    void ClickRow(int row)
    {
        CRect r;
        page->GetGrid().GetItemRect(row, &r, LVIR_BOUNDS);
        uitest::Click(page->GetGrid().m_hWnd, r.left + 60, (r.top + r.bottom) / 2);
        uitest::Pump();
    }
    // Values come in record order, which need not be the order of the grid's rows.
    std::vector<std::string> Column(UINT tag)
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->GetRecord().GetCount(); ++i)
            out.push_back((const char*)page->GetRecord().Get(tag, i));
        return out;
    }

    CTicketSink sink;
    std::unique_ptr<CAgreementOrderPage> page;
};

TEST_F(AgreementBoard, QueryCarriesThePageSizeAndTheFilter)
{
    struct Case
    {
        LONG rows;
        // The page size expected in tag 9110: 30 and 200 are sent as they are, while 0 and 500
        // both fall back to 5.
        const char* sent;
    } cases[] = {{0, "5"}, {500, "5"}, {200, "200"}, {30, "30"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        g_nExtXyRowCount = c.rows;
        sim.Server().ClearRequests();
        Open(1);
        auto sent = Requests("306111");
        ASSERT_EQ(sent.size(), 1u);
        // The vector comparison checks the order of the tags too, not just which ones are present.
        EXPECT_EQ(Tags(sent[0]), (std::vector<int>{763, 9110, 2007, 2005})) << "no customer fields";
        EXPECT_EQ(sent[0].items.Get(9110), c.sent);
        EXPECT_EQ(sent[0].items.Get(2007), "100001");
        EXPECT_EQ(sent[0].items.Get(2005), "1");
        page->DestroyWindow();
    }
    // The market maker's five best buys of 100001, named by the product.
    Open(1);
    // The last case left the row count at 30, so these five rows are not the result of a page size
    // of 5.
    EXPECT_EQ(page->GetRecord().GetCount(), 5);
    EXPECT_EQ(Column(2010)[0], "兰溪茶业");
    EXPECT_EQ(Column(752)[0], "买入");
    EXPECT_EQ(Column(682)[0], "6.600") << "the best price first";
    // Set before the second board opens, as the filter depends on it: mode 2 then covers
    // categories 2 and 56.
    g_nParam0611 = 2;
    page->DestroyWindow();
    sim.Server().ClearRequests();
    Open(2);
    EXPECT_EQ(page->GetCategoryFilter(), "2,56");
    EXPECT_EQ(Requests("306111")[0].items.Get(9020), "1");
}

TEST_F(AgreementBoard, OwnOtherCategoryAndPartialItemRowsAreLeftOut)
{
    // Takes the place of the exchange's own answer, so the rows reach the page unfiltered and
    // whatever is missing afterwards was dropped by the page itself.
    sim.Server().Register("306111",
                          [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          {
                              auto row = [](const char* order, const char* customer, int category)
                              {
                                  return sim::Items()
                                      .Add(507, 1)
                                      .Add(681, order)
                                      .Add(605, customer)
                                      .Add(683, category)
                                      .Add(684, 100)
                                      .Add(682, "3.5")
                                      .Add(599, "CQ")
                                      .Add(1013, 2);
                              };
                              reply.Row(row("11", kSimInvestor2.number, 1));
                              reply.Row(row("12", kSimInvestor.number, 1)); // the customer's own
                              reply.Row(row("13", kSimInvestor2.number, 55));
                              reply.Row(row("14", kSimInvestor2.number, 5)); // "5" is no item of "1,55"
                              // A failure row after good ones must not become a record row, nor
                              // make the page lose the rows before it.
                              reply.Row(sim::Items().Add(507, -1).Add(508, "部分失败"));
                          });
    Open(1);
    // Order 12 falls to its customer, 13 and 14 to their categories.
    EXPECT_EQ(Column(681), (std::vector<std::string>{"11"}));
    // With these two values the filter widens to "1,55". Order 13 (category 55) now gets in, while
    // 14 (category 5) stays out, though a plain substring search would find its "5" inside "55".
    g_nParam0611 = 1;
    g_nOrderEntryMode = 2;
    page->DestroyWindow();
    Open(1);
    EXPECT_EQ(page->GetCategoryFilter(), "1,55");
    EXPECT_EQ(Column(681), (std::vector<std::string>{"11", "13"}));
}

TEST_F(AgreementBoard, PrivatePlacementSessionListsNothing)
{
    const int session = (int)g_nCurrentSessionRow;
    const LONG objects = g_recTradeSessions.GetLong(1094, session);
    // Only bit 0x8 is added and the session's other bits are kept. The table is global, so the old
    // value is written back at the end.
    g_recTradeSessions.Set(1094, objects | 0x8, session);
    Open(1);
    // The list is empty because the page never asked, not because the answer was filtered.
    EXPECT_TRUE(Requests("306111").empty());
    EXPECT_EQ(page->GetRecord().GetCount(), 0);
    g_recTradeSessions.Set(1094, objects, session);
}

TEST_F(AgreementBoard, TakingADeclarationSendsTheOppositeSidesTicket)
{
    struct Case
    {
        LONG p0611;
        // The category the ticket must carry. The board of mode 1 lists buys, so taking one gives
        // a sale: 2 with the parameter at 0, 60 with it at 2.
        int category;
    } cases[] = {{0, 2}, {2, 60}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.p0611);
        g_nParam0611 = c.p0611;
        // Both cases share the sink; without this the count of one ticket below would fail in the
        // second.
        sink.tickets.clear();
        Open(1);
        EXPECT_FALSE(::IsWindowEnabled(Item(page.get(), IDC_AGREEMENT_TAKE))) << "nothing selected";
        ClickRow(0);
        EXPECT_TRUE(::IsWindowEnabled(Item(page.get(), IDC_AGREEMENT_TAKE)));
        ClickItem(Item(page.get(), IDC_AGREEMENT_TAKE));
        ASSERT_EQ(sink.tickets.size(), 1u);
        const tagORDERTICKETINFO& t = sink.tickets[0];
        // The active item is a grid row and has to be mapped to its record row before the ticket
        // is compared with the record.
        const int rec = page->GetGrid().GetMapRecno(page->GetGrid().GetActiveItem());
        EXPECT_STREQ(t.szCode, "100001");
        EXPECT_STREQ(t.szExchange, "CQ");
        EXPECT_STREQ(t.szAccount, "") << "the panel keeps its account";
        EXPECT_EQ(t.nCategory, c.category);
        EXPECT_EQ(t.nQuantity, page->GetRecord().GetLong(684, rec));
        EXPECT_DOUBLE_EQ(t.dPrice, page->GetRecord().GetDouble(682, rec));
        EXPECT_EQ(t.nFocus, TICKETFOCUS_AGREEMENT);
        EXPECT_EQ(std::to_string(t.nAgreement), (const char*)page->GetRecord().Get(681, rec));
        page->DestroyWindow();
    }
}

TEST_F(AgreementBoard, NegotiationThroughTheGridsMenu)
{
    Open(1);
    ClickRow(1);
    // Drops calls recorded earlier, so the counts below cover this test's clicks alone.
    QoIMClearRecord();
    // Without the messaging password the client is not started.
    uitest::PushAnswer(ID_AGREEMENT_NEGOTIATE);
    // The answer is queued before the click because the menu is modal: it has to be waiting when
    // the menu opens.
    uitest::Click(page->GetGrid().m_hWnd, 60, 30, Qt::RightButton);
    uitest::Pump();
    EXPECT_TRUE(QoIMRecordedCalls().empty());
    ASSERT_FALSE(pagetest::StatusLog().empty());
    EXPECT_EQ(pagetest::StatusLog().back().kind, 1);
    auto shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    // Position 0 means that the menu's text begins with this item, padding included.
    EXPECT_EQ(shown.back().text.find("转洽谈     "), 0u) << shown.back().text;

    // The same click now leads to exactly one client call, so the stored password is what made the
    // difference.
    WritePrivateConfigure("SYSTEM", "IMPassword", "246810");
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // not a double click
    uitest::PushAnswer(ID_AGREEMENT_NEGOTIATE);
    uitest::Click(page->GetGrid().m_hWnd, 60, 30, Qt::RightButton);
    uitest::Pump();
    auto calls = QoIMRecordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].customer, kSimInvestor.number);
    EXPECT_TRUE(calls[0].passwordGiven);
    EXPECT_EQ(calls[0].mode, 1);
    // The peer is the customer who placed the declaration, here the market maker.
    EXPECT_EQ(calls[0].peer, testsupport::kSimMaker.number);

    // Not connected: no menu item.
    g_nConnState = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The menus shown earlier contain the item and would fail the search below.
    uitest::ClearShown();
    uitest::PushAnswer(0);
    uitest::Click(page->GetGrid().m_hWnd, 60, 30, Qt::RightButton);
    uitest::Pump();
    // Holds both when a menu opens without the item and when none opens at all.
    for (auto& s : uitest::Shown())
        EXPECT_EQ(s.text.find("转洽谈"), std::string::npos);
    g_nConnState = 1;
}
} // namespace

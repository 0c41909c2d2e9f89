// Today's orders against the loopback exchange, through the page's buttons,
// its grid's keys and menu and the program-wide messages: what the query
// sends, the rows shown, when the page queries (hidden, busy, connection
// state), the cancel batch and its summary, and the voucher call.
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/OrderVoucher.h"
#include "pages/PageResource.h"
#include "pages/TodayOrderPage.h"
#include "pages/tests/QueryPageTest.h"
#include "session/PageFactory.h"
#include "session/PageRegistry.h"

using namespace pagetest;
using testsupport::kSimInvestor;

namespace
{
class TodayOrders : public QueryPageTest<CTodayOrderPage>
{
protected:
    // A key (with its text) typed into the grid, the focus left where it is.
    void Key(int qtKey, const QString& text = QString())
    {
        uitest::TypeKey(Grid(), qtKey, Qt::NoModifier, text);
        uitest::Pump();
    }
    // A click on the check box at the left of each row to tick.
    void TickRows(const std::vector<bool>& ticks)
    {
        // The index is the row's position in the view. A false entry leaves its row as it is and
        // does not clear a tick already there.
        for (size_t i = 0; i < ticks.size(); ++i)
            if (ticks[i])
            {
                CRect r;
                page->GetGrid().GetItemRect((int)i, &r, LVIR_BOUNDS);
                // The click lands 4 pixels inside the left edge at half the row's height, which is
                // where the check box lies. Pumping after each click lets the grid handle it
                // before the next row's rectangle is asked for.
                uitest::Click(Grid(), r.left + 4, (r.top + r.bottom) / 2);
                uitest::Pump();
            }
    }
};

TEST_F(TodayOrders, FirstShowQueriesWithTheAccountAndShowsTheRows)
{
    std::string buy = PlaceOrder(kSimInvestor, "100001", 1, 6.40, 200);
    std::string sell2 = PlaceOrder(kSimInvestor, "100001", 2, 6.90, 300);
    // The page is created without being shown. It is already registered for the program-wide
    // messages at this point, although it has not queried yet.
    Open(false);
    uitest::Pump();
    EXPECT_TRUE(Requests("306004").empty()) << "a hidden page does not query";
    EXPECT_GE(FindPageWnd(page->m_hWnd), 0);

    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(Settle(*page));
    auto sent = Requests("306004");
    ASSERT_EQ(sent.size(), 1u);
    // The whole list is compared, so an added, missing or reordered item fails the test, not only
    // a wrong value.
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 755, 9020, 9109}));
    EXPECT_EQ(sent[0].items.Get(605), kSimInvestor.number);
    EXPECT_EQ(sent[0].items.Get(598), Transport(kSimInvestor.password));
    EXPECT_EQ(sent[0].items.Get(781), "0");
    EXPECT_EQ(sent[0].items.Get(755), "O");
    // This item follows the orders-only box, which is ticked by default; clearing the box makes it
    // "0", as a later test shows.
    EXPECT_EQ(sent[0].items.Get(9020), "1");
    EXPECT_EQ(sent[0].items.Get(9109), "1");

    EXPECT_EQ(Column(681), (std::vector<std::string>{buy, sell2}));
    EXPECT_EQ(Column(100), (std::vector<std::string>{"9", "2"}));
    // The expected texts come from the same function the program offers for categories 1 and 2, so
    // the test does not depend on their wording.
    EXPECT_EQ(Column(752), (std::vector<std::string>{(const char*)GetOrderCategoryText(1),
                                                     (const char*)GetOrderCategoryText(2)}));
    EXPECT_EQ(Column(605), (std::vector<std::string>{kSimInvestor.number, kSimInvestor.number}));
    EXPECT_EQ(page->GetGrid().GetViewCount(), 2);
    ASSERT_FALSE(StatusLog().empty());
    EXPECT_EQ(StatusLog().back().kind, 0);
}

TEST_F(TodayOrders, HiddenPageQueriesOnceWhenShownAndBusyPageQueriesAgainAfter)
{
    Open();
    ASSERT_EQ(Requests("306004").size(), 1u);
    page->ShowWindow(SW_HIDE);
    // Different bits and repeats are sent on purpose: five messages reach the hidden page, yet
    // showing it may add just one query, which takes the count from 1 to 2.
    for (DWORD bits : {0x1u, 0x1u, 0x4000000u, 0x20u, 0x1u})
        page->SendMessage(WM_DATA_CHANGED, bits, 0);
    uitest::Pump();
    EXPECT_EQ(Requests("306004").size(), 1u);
    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306004").size(), 2u);

    // Two refreshes in a row: the second arrives while the first runs or
    // after it; either way it is not lost and no third query runs.
    ClickItem(IDC_PAGE_REFRESH);
    ClickItem(IDC_PAGE_REFRESH);
    ASSERT_TRUE(Settle(*page));
    // A query held back while the first one ran may start only after the first Settle has
    // returned. The pause and the second Settle let it finish, so the count below is final.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Settle(*page));
    // Two queries had run before the clicks, so 3 means that the refreshes were served by one
    // query and 4 that each had its own.
    size_t n = Requests("306004").size();
    EXPECT_GE(n, 3u);
    EXPECT_LE(n, 4u);
}

TEST_F(TodayOrders, RefusedRowsAreDroppedAndTheirTextShown)
{
    // The handler for this test replaces the normal answer with a single row whose 507 is -1 and
    // whose 508 holds the reason. Such a row is a refusal and not an order, so it must reach
    // neither the record nor the grid.
    sim.Server().Register("306004", [](sim::Session&, const sim::Request&, sim::Reply& reply) {
        reply.Row(sim::Items().Add(507, -1).Add(508, "查询失败:系统忙"));
    });
    Open();
    EXPECT_EQ(page->GetGrid().GetViewCount(), 0);
    EXPECT_EQ(page->GetRecord().GetCount(), 0);
    ASSERT_FALSE(StatusLog().empty());
    EXPECT_EQ(StatusLog().back().text, "查询失败:系统忙");
}

TEST_F(TodayOrders, F5AndTheMenuQueryOnlyWhileConnected)
{
    PlaceOrder(kSimInvestor, "100001", 1, 6.40, 100);
    Open();
    ASSERT_EQ(Requests("306004").size(), 1u);
    // F5 is a key of the grid, so the grid gets the focus before it is typed.
    page->GetGrid().SetFocus();
    Key(Qt::Key_F5);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306004").size(), 2u);

    // The queued answer stands for the item picked in the popup menu, so it has to be there before
    // the right click opens the menu.
    uitest::PushAnswer(ID_PAGE_MENU_REFRESH);
    uitest::Click(Grid(), 40, 30, Qt::RightButton);
    uitest::Pump();
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("306004").size(), 3u);
    auto shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().kind, "TrackPopupMenu");
    // rfind with start 0 matches only at the beginning, so this checks that 刷新 is the first entry
    // whatever follows it.
    EXPECT_EQ(shown.back().text.rfind("刷新", 0), 0u) << shown.back().text;

    // Connection lost: buttons off, F5 and the menu item gone.
    page->SendMessage(WM_TRADE_COMMAND, 24, 0);
    g_nConnState = 0;
    for (int id : {IDC_TODAYORDER_CANCEL, IDC_PAGE_REFRESH, IDC_TODAYORDER_ONLYOPEN})
        EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
    // Printing stays available with the link down, unlike the three controls checked above.
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_TODAYORDER_PRINT)));
    Key(Qt::Key_F5);
    // The earlier menu is forgotten here, so that the last thing shown below can only be the menu
    // opened without a connection.
    uitest::ClearShown();
    // Answer 0 closes the menu without a choice.
    uitest::PushAnswer(0);
    uitest::Click(Grid(), 120, 60, Qt::RightButton);
    ASSERT_TRUE(Settle(*page));
    // Still 3: neither F5 nor the menu added a query while the link was down.
    EXPECT_EQ(Requests("306004").size(), 3u);
    shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text.find("刷新"), std::string::npos);

    // Back: enabled again and queried at once.
    g_nConnState = 1;
    page->SendMessage(WM_TRADE_COMMAND, 24, 1);
    ASSERT_TRUE(Settle(*page));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_TODAYORDER_CANCEL)));
    EXPECT_EQ(Requests("306004").size(), 4u);
}

TEST_F(TodayOrders, OrdersOnlyBoxIsStoredAndSentWithTheQuery)
{
    Open();
    EXPECT_EQ(::SendMessage(Item(IDC_TODAYORDER_ONLYOPEN), BM_GETCHECK, 0, 0), BST_CHECKED);
    ClickItem(IDC_TODAYORDER_ONLYOPEN);
    ASSERT_TRUE(Settle(*page));
    // The fallback given is 7, so a result of 0 proves that the value was written and is not just
    // the default of a missing key.
    EXPECT_EQ(ReadPrivateConfigInt("GQWTCX", "ShowOrdersOnly", 7, 0, 0), 0);
    auto sent = Requests("306004");
    // The click alone makes the page query again; no refresh is pressed.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].items.Get(9020), "0");

    // A new page reads the stored flag.
    page->DestroyWindow();
    // The old page is destroyed first, so the new one can know the flag only from the stored
    // configuration.
    Open();
    EXPECT_EQ(page->GetOrdersOnly(), 0);
    EXPECT_EQ(Requests("306004").back().items.Get(9020), "0");
}

TEST_F(TodayOrders, DestroyingThePageUnregistersItAndEndsItsQuery)
{
    Open(false);
    HWND h = page->m_hWnd;
    page->ShowWindow(SW_SHOW); // starts the query
    // The query runs beside the test and may be over already, so either a running query or a
    // request received by the server counts as started.
    EXPECT_TRUE(page->IsQueryRunning() || !Requests("306004").empty());
    page->DestroyWindow();
    EXPECT_LT(FindPageWnd(h), 0);
    EXPECT_FALSE(page->IsQueryRunning());
    page.reset();
    // Pumped after the object is gone, so a message still queued for the dead page would be
    // delivered now and not in some later test.
    uitest::Pump();
}

// ---- cancel ----

TEST_F(TodayOrders, BatchCancelSummaryWithOneFailure)
{
    // This window takes the main window's place and keeps the messages posted to it; it has to
    // exist before the batch so that the notification at the end has a receiver.
    sessiontest::RecorderWindow main;
    std::string a = PlaceOrder(kSimInvestor, "100001", 1, 6.40, 100);
    std::string b = PlaceOrder(kSimInvestor, "100001", 1, 6.41, 100);
    std::string d = PlaceOrder(kSimInvestor, "100001", 2, 6.90, 100);
    Open();
    ASSERT_EQ(page->GetRecord().GetCount(), 3);
    // The second order is cancelled elsewhere before the batch runs.
    {
        // The exchange is shared with the server that answers the page, so it is changed under its
        // mutex. The block ends before the click, as the lock must be free when the cancel
        // requests arrive.
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        std::string error;
        ASSERT_TRUE(sim.Exchange().CancelOrder(kSimInvestor.number, b, error)) << error;
    }
    // The page has not queried since, so it still lists the second order as open. That is why a
    // cancel for it is sent and refused.
    TickRows({true, true, true});
    EXPECT_EQ(Column(3010), (std::vector<std::string>{"1", "1", "1"}));
    sim.Server().ClearRequests();
    // Created before the click, because the batch adds its elapsed-time line to this record and
    // the loop below searches it.
    g_recSysMessages.Create(nullptr);
    // Answers are used in the order the boxes appear: Yes for the question, then OK for the
    // summary.
    uitest::PushAnswer(IDYES);
    uitest::PushAnswer(IDOK);
    ClickItem(IDC_TODAYORDER_CANCEL);

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "确认撤消所有选定的记录?");
    EXPECT_EQ(boxes[0].caption, "撤单");
    EXPECT_EQ(boxes[0].flags, (UINT)(MB_YESNO | MB_ICONQUESTION));
    // Three were asked for and the second was refused, which gives 2 successes and 1 failure. The
    // reason shown is that of the last failure.
    EXPECT_EQ(boxes[1].text, "撤单申请发送成功,共申请3笔,成功申请笔数:2,失败笔数:1,最后一笔失败说明:\n"
                             "该委托已不能撤单");
    EXPECT_EQ(boxes[1].caption, "撤单");
    EXPECT_EQ(boxes[1].flags, (UINT)(MB_OK | MB_ICONINFORMATION));

    auto cancels = Requests("206115");
    ASSERT_EQ(cancels.size(), 3u);
    std::vector<std::string> numbers;
    for (auto& r : cancels)
    {
        // Each ticked order is cancelled by a request of its own, in row order, and a refusal in
        // the middle does not stop those after it.
        EXPECT_EQ(Tags(r), (std::vector<int>{605, 598, 781, 2012, 599, 681}));
        EXPECT_EQ(r.items.Get(2012), kSimInvestor.account);
        EXPECT_EQ(r.items.Get(599), "CQ");
        numbers.push_back(r.items.Get(681));
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{a, b, d}));
    EXPECT_EQ(Column(3010), (std::vector<std::string>{"0", "0", "0"})) << "every row unticked";

    ASSERT_GT(g_recSysMessages.GetCount(), 0);
    bool found = false;
    for (int i = 0; i < g_recSysMessages.GetCount(); ++i)
        for (int f = 0; f < g_recSysMessages.GetFCount(); ++f)
        {
            char buf[512];
            g_recSysMessages.GetMemRecord()->GetItemText(f, buf, sizeof buf, i);
            // Only the start of the line is compared, because the time after it differs from run
            // to run. Every field of every row is searched, so the column the text goes into does
            // not matter.
            found |= std::string(buf).rfind("普通撤单(3笔) 耗时：", 0) == 0;
        }
    EXPECT_TRUE(found);
    bool posted13 = false;
    for (auto& p : main.Take())
        posted13 |= p.message == WM_DATA_CHANGED && p.wParam == 13;
    EXPECT_TRUE(posted13);
}

TEST_F(TodayOrders, NothingTickedCancelsTheFocusedOrderOrNothing)
{
    std::string a = PlaceOrder(kSimInvestor, "100001", 1, 6.40, 100);
    std::string b = PlaceOrder(kSimInvestor, "100001", 1, 6.41, 100);
    Open();
    sim.Server().ClearRequests();
    // No focused row: no question, no request.
    page->GetGrid().SetItemState(-1, 0, LVIS_FOCUSED | LVIS_SELECTED);
    ClickItem(IDC_TODAYORDER_CANCEL);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Requests("206115").empty());

    page->GetGrid().SetFocus();
    page->GetGrid().SetActiveItem(0);
    // Moving from row 0 to row 1 makes b the focused order, so the test can tell the focused order
    // from simply the first one.
    Key(Qt::Key_Down);
    uitest::PushAnswer(IDYES);
    uitest::PushAnswer(IDOK);
    ClickItem(IDC_TODAYORDER_CANCEL);
    auto cancels = Requests("206115");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].items.Get(681), b);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The counting summary is for batches; a single cancel passes on the text of its own answer.
    EXPECT_EQ(boxes[1].text, "撤单成功") << "one cancel shows the server's text";
}

TEST_F(TodayOrders, DeleteInTheGridPressesTheCancelButtonWhileItCanBePressed)
{
    std::string a = PlaceOrder(kSimInvestor, "100001", 1, 6.40, 100);
    Open();
    sim.Server().ClearRequests();
    page->GetGrid().SetFocus();
    page->GetGrid().SetActiveItem(0);
    uitest::PushAnswer(IDYES);
    uitest::PushAnswer(IDOK);
    Key(Qt::Key_Delete);
    uitest::Pump();
    auto cancels = Requests("206115");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].items.Get(681), a);

    // With the link down the button is off, and so is the key.
    sim.Server().ClearRequests();
    page->SendMessage(WM_TRADE_COMMAND, 24, 0);
    // The global is changed along with the message, and set back to 1 at the end because it
    // outlives the page.
    g_nConnState = 0;
    uitest::ClearShown();
    Key(Qt::Key_Delete);
    uitest::Pump();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Requests("206115").empty());
    g_nConnState = 1;
}

struct SettingsCase
{
    // The confirm and prompt values go into the stored settings and declarationMode into
    // g_nParam0611. When fails is set, the order is cancelled behind the page's back before the
    // button is pressed.
    const char* name;
    int confirm, prompt, declarationMode;
    bool fails;
    std::vector<std::string> boxes; // texts of the boxes shown, in order
};

TEST_F(TodayOrders, CancelSettingsAndDeclarationWording)
{
    // The cases separate the two settings: confirm governs only the question, prompt only the text
    // after a success. A failure is shown even with both at 0, and declaration mode changes 委托 to
    // 申报 in its text.
    const std::vector<SettingsCase> cases = {
        {"no question", 0, 1, 0, false, {"撤单成功"}},
        {"no summary on success", 1, 0, 0, false, {"确认撤消所有选定的记录?"}},
        {"failure always shown", 0, 0, 0, true, {"该委托已不能撤单"}},
        {"declaration wording", 0, 0, 1, true, {"该申报已不能撤单"}},
    };
    for (const SettingsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The settings are written before Open because the page keeps its own copies and would not
        // notice a later change without being told.
        WritePrivateConfigure("TESSAM", "Withdraw Confirm", c.confirm);
        WritePrivateConfigure("TESSAM", "Withdraw Prompt", c.prompt);
        g_nParam0611 = c.declarationMode;
        std::string number = PlaceOrder(kSimInvestor, "100001", 1, 6.40, 100);
        Open();
        // Cancelled only after Open, so the row is already listed. Done earlier, the order would
        // no longer be open and would be left out of the query's answer.
        if (c.fails)
        {
            std::lock_guard<std::mutex> g(sim.Exchange().mutex);
            std::string error;
            ASSERT_TRUE(sim.Exchange().CancelOrder(kSimInvestor.number, number, error));
        }
        int rows = page->GetRecord().GetCount();
        ASSERT_GT(rows, 0);
        page->GetGrid().SetFocus();
        // Rows follow the order of placing, so the order placed for this case is the last row
        // whatever earlier cases left behind.
        page->GetGrid().SetActiveItem(rows - 1);
        uitest::ClearShown();
        g_recSysMessages.Create(nullptr);
        // Boxes without a queued answer are answered automatically, so the cases can differ in how
        // many they show. The question gets its Yes explicitly, since the cancel depends on it.
        uitest::SetAutoAnswer(true);
        if (c.confirm)
            uitest::PushAnswer(IDYES);
        ClickItem(IDC_TODAYORDER_CANCEL);

        std::vector<std::string> texts;
        for (auto& b : Boxes())
            texts.push_back(b.text);
        EXPECT_EQ(texts, c.boxes);
        EXPECT_GT(g_recSysMessages.GetCount(), 0) << "the elapsed-time line is always added";
        page->DestroyWindow();
        page.reset();
    }
}

struct BatchCase
{
    const char* name;
    // One entry per order placed, so the length also sets the size of the batch.
    std::vector<bool> cancelledElsewhere; // per order: the cancel fails
    int prompt, declarationMode;
    std::vector<std::string> summaries; // the boxes after the question
};

TEST_F(TodayOrders, BatchSummariesByTheirOutcome)
{
    // With the prompt off, only a batch without failures stays silent. One success is enough for
    // the text to begin with 发送成功 and to give both counts; when all fail it begins with 发送失败 and
    // leaves out the success count.
    const std::vector<BatchCase> cases = {
        {"all succeed", {false, false}, 1, 0, {"撤单申请发送成功,共申请2笔,成功申请笔数:2"}},
        {"all succeed, no prompt", {false, false}, 0, 0, {}},
        {"all fail",
         {true, true},
         1,
         0,
         {"撤单申请发送失败,共申请2笔,失败笔数:2,最后一笔失败说明:\n该委托已不能撤单"}},
        {"one fails, no prompt: shown all the same",
         {false, true},
         0,
         0,
         {"撤单申请发送成功,共申请2笔,成功申请笔数:1,失败笔数:1,最后一笔失败说明:"
          "\n该委托已不能撤单"}},
        {"declaration wording",
         {true, true},
         1,
         1,
         {"撤单申请发送失败,共申请2笔,失败笔数:2,最后一笔失败说明:\n该申报已不能撤单"}},
    };
    for (const BatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WritePrivateConfigure("TESSAM", "Withdraw Confirm", 1);
        WritePrivateConfigure("TESSAM", "Withdraw Prompt", c.prompt);
        g_nParam0611 = c.declarationMode;
        std::vector<std::string> numbers;
        for (size_t i = 0; i < c.cancelledElsewhere.size(); ++i)
            numbers.push_back(PlaceOrder(kSimInvestor, "100001", 1, 6.30 + 0.01 * (double)i, 100));
        Open();
        {
            std::lock_guard<std::mutex> g(sim.Exchange().mutex);
            for (size_t i = 0; i < numbers.size(); ++i)
                if (c.cancelledElsewhere[i])
                {
                    std::string error;
                    ASSERT_TRUE(sim.Exchange().CancelOrder(kSimInvestor.number, numbers[i], error))
                        << error;
                }
        }
        // Tick the rows of this case's orders (earlier cases' are cancelled
        // and left out of the open orders).
        std::vector<std::string> shown = Column(681);
        // Rows are matched by order number and not by position, so rows that do not belong to this
        // case stay unticked.
        std::vector<bool> ticks(shown.size(), false);
        for (size_t i = 0; i < shown.size(); ++i)
            ticks[i] = std::find(numbers.begin(), numbers.end(), shown[i]) != numbers.end();
        // All orders of the case must be listed. With one missing, the batch would shrink to a
        // single cancel, which shows another kind of text.
        ASSERT_EQ(std::count(ticks.begin(), ticks.end(), true), (long)numbers.size());
        TickRows(ticks);
        // A new recorder for each case, so a notification from an earlier batch cannot be taken
        // for this one's.
        sessiontest::RecorderWindow main;
        uitest::ClearShown();
        uitest::PushAnswer(IDYES);
        ClickItem(IDC_TODAYORDER_CANCEL);
        std::vector<std::string> texts;
        for (auto& b : Boxes())
            texts.push_back(b.text);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "确认撤消所有选定的记录?");
        // The question has been checked, so it is removed and only the summaries remain; for a
        // silent success the list is then empty, as in the table.
        texts.erase(texts.begin());
        EXPECT_EQ(texts, c.summaries);
        bool posted13 = false;
        for (auto& p : main.Take())
            posted13 |= p.message == WM_DATA_CHANGED && p.wParam == 13;
        // One order whose cancel went through is enough: {false, true} expects the message, {true,
        // true} does not.
        const bool anySuccess = std::find(c.cancelledElsewhere.begin(), c.cancelledElsewhere.end(),
                                          false) != c.cancelledElsewhere.end();
        EXPECT_EQ(posted13, anySuccess) << "the main window hears of it only after a success";
        page->DestroyWindow();
        page.reset();
    }
}

TEST_F(TodayOrders, SettingsChangedRereadsTheCancelSettings)
{
    Open();
    EXPECT_EQ(page->GetWithdrawConfirm(), 1);
    WritePrivateConfigure("TESSAM", "Withdraw Confirm", 0);
    // The page works with the value it read earlier until this bit tells it to read again. The
    // prompt was not written, so it must keep its 1.
    page->SendMessage(WM_DATA_CHANGED, 0x2000000, 0);
    EXPECT_EQ(page->GetWithdrawConfirm(), 0);
    EXPECT_EQ(page->GetWithdrawPrompt(), 1);
}

// ---- voucher ----

struct VoucherCall
{
    OrloComm::CStdFixComm* comm;
    std::string customer;
    LONG order, date;
    std::string templ;
};
// The voucher hook is a plain function without a context argument, so the calls are collected in a
// static list. It lives as long as the program, and a test has to clear it before use.
std::vector<VoucherCall>& VoucherCalls()
{
    static std::vector<VoucherCall> calls;
    return calls;
}
int RecordVoucher(OrloComm::CStdFixComm* comm, const char* customer, LONG order, LONG date, const char* templ)
{
    VoucherCalls().push_back(VoucherCall{comm, customer, order, date, templ});
    return 1;
}

TEST_F(TodayOrders, PrintButtonCallsTheVoucherForTheFocusedOrder)
{
    VoucherCalls().clear();
    // The hook is global too: it is set before the button is pressed and goes back to null once
    // the calls have been checked.
    SetVoucherPrintProc(&RecordVoucher);
    std::string a = PlaceOrder(kSimInvestor, "100001", 1, 6.40, 100);
    Open();
    page->GetGrid().SetItemState(-1, 0, LVIS_FOCUSED | LVIS_SELECTED);
    ClickItem(IDC_TODAYORDER_PRINT);
    EXPECT_TRUE(VoucherCalls().empty()) << "no focused row: nothing";
    page->GetGrid().SetActiveItem(0);
    ClickItem(IDC_TODAYORDER_PRINT);
    ASSERT_EQ(VoucherCalls().size(), 1u);
    EXPECT_EQ(VoucherCalls()[0].comm, (OrloComm::CStdFixComm*)comm);
    EXPECT_EQ(VoucherCalls()[0].customer, kSimInvestor.number);
    // The page turns the order number's text into a number for the voucher, so the expected text
    // is converted the same way.
    EXPECT_EQ(VoucherCalls()[0].order, std::stol(a));
    EXPECT_EQ(VoucherCalls()[0].date, 0);
    EXPECT_EQ(VoucherCalls()[0].templ, "EntrustViduz.DLL");
    SetVoucherPrintProc(nullptr);

    page->DestroyWindow();
    // Changed while no page is open, because the button's visibility is checked on a newly created
    // page; with 0 the button exists but is hidden.
    g_nParam0609 = 0;
    Open();
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_TODAYORDER_PRINT)));
}
} // namespace

namespace
{
TEST_F(TodayOrders, MainWindowFactoryMakesThePageHidden)
{
    // The factories have to be registered before one can be looked up; the number 1 used for the
    // lookup is also passed on to the factory.
    RegisterProgramPages();
    PAGECREATEPROC create = FindPageFactory(1);
    ASSERT_NE(create, nullptr);
    CWnd* made = create(1, &host);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CTodayOrderPage*>(made), nullptr);
    // The factory leaves showing the page to its caller, yet the page is already registered for
    // messages.
    EXPECT_FALSE(made->IsWindowVisible());
    EXPECT_GE(FindPageWnd(made->m_hWnd), 0);
    // The caller owns what the factory returns: the window is destroyed first and the object
    // deleted afterwards.
    made->DestroyWindow();
    delete made;
}
} // namespace

// The pre-order page against the loopback exchange, through typing, clicks
// and the queued answers: a pre-order saved with its tags, the list with
// and without the processed ones, sending and voiding the current row and
// a ticked batch with its summary, and the checks of the save.
#include <gtest/gtest.h>

#include "pages/OrderResource.h"
#include "pages/PageResource.h"
#include "pages/PreOrderPage.h"
#include "pages/tests/OrderTest.h"
#include "session/PageRegistry.h"

using namespace ordertest;
using testsupport::kSimInvestor;

namespace
{
// Each test calls Open first, then drives the page with typed text and mouse clicks. It checks the
// results in three places: the requests the loopback exchange received, the message boxes shown,
// and the rows in the page's own record. Reading Requests does not empty it, so its counts run
// from the start of the test. MainPosts does empty on reading, so each call reports what was
// posted since the one before.
class PreOrders : public OrderTest
{
protected:
    // The window gets its size before it is shown, because Tick and Focus later click at positions
    // inside the grid. Showing it is also what sends the first 206206 list request, and the pump
    // lets pending messages run before the test goes on.
    void Open()
    {
        page = std::make_unique<CPreOrderPage>();
        ASSERT_TRUE(page->Create(&host));
        page->MoveWindow(0, 0, 740, 300);
        page->ShowWindow(SW_SHOW);
        uitest::Pump();
    }
    void TearDown() override
    {
        // A test may end before Open has made a window, so both the pointer and the handle are
        // checked. The window is destroyed while its C++ object still lives, and the page goes
        // before the base class tears down its own part.
        if (page && page->m_hWnd)
            page->DestroyWindow();
        page.reset();
        OrderTest::TearDown();
    }
    HWND Field(int id) { return Item(page.get(), id); }
    // Saves a pre-order through the form; the answer box is taken.
    void SaveThroughTheForm(const char* code, const char* price, const char* quantity)
    {
        Retype(Field(IDC_ORDER_CODE), code);
        // Leaving the code field selects the product, and that puts a price into the form. The
        // price must therefore be typed after this step, or the product's price would replace it.
        Leave(Field(IDC_ORDER_CODE));
        Retype(Field(IDC_ORDER_PRICE), price);
        Retype(Field(IDC_ORDER_QUANTITY), quantity);
        ClickItem(Field(IDOK));
    }
    // Reads one tag from every row of the page's record, in row order. Comparing the whole vector
    // checks the number of rows and their order along with the values.
    std::vector<std::string> Column(UINT tag)
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->GetRecord().GetCount(); ++i)
            out.push_back((const char*)page->GetRecord().Get(tag, i));
        return out;
    }
    // Clicks 4 pixels in from the row's left edge, at half its height, which hits the check box.
    // The row's rectangle is asked for on each call, so it fits the list as it stands now.
    void Tick(int row)
    {
        CRect r;
        page->GetGrid().GetItemRect(row, &r, LVIR_BOUNDS);
        uitest::Click(page->GetGrid().m_hWnd, r.left + 4, (r.top + r.bottom) / 2);
        uitest::Pump();
    }
    // The click lands 120 pixels in, well past the check box, so the row becomes the current one
    // without being ticked.
    void Focus(int row)
    {
        CRect r;
        page->GetGrid().GetItemRect(row, &r, LVIR_BOUNDS);
        uitest::Click(page->GetGrid().m_hWnd, r.left + 120, (r.top + r.bottom) / 2);
        uitest::Pump();
    }

    std::unique_ptr<CPreOrderPage> page;
};

TEST_F(PreOrders, SavedWithItsTagsAndListed)
{
    Open();
    EXPECT_LT(FindPageWnd(page->m_hWnd), 0) << "the page takes no broadcasts";
    EXPECT_EQ(page->GetAccount(), kSimInvestor.account);
    ASSERT_EQ(Requests("206206").size(), 1u) << "listed when shown";
    uitest::ClearShown();
    SaveThroughTheForm("100001", "6.50", "200");
    auto saved = Requests("206207");
    ASSERT_EQ(saved.size(), 1u);
    // The vectors are compared in order, so a tag that is added, dropped or moved fails here.
    EXPECT_EQ(Tags(saved[0]), (std::vector<int>{605, 598, 781, 1756, 2901, 683, 684, 682}));
    EXPECT_EQ(saved[0].items.Get(1756), "100001");
    EXPECT_EQ(saved[0].items.Get(2901), kSimInvestor.account);
    EXPECT_EQ(saved[0].items.Get(683), "1");
    EXPECT_EQ(saved[0].items.Get(684), "200");
    // The form was given 6.50 and the request carries 6.5: the price travels as a number, not as
    // the typed text.
    EXPECT_EQ(saved[0].items.Get(682), "6.5");
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "预埋单");
    // rfind with position 0 can match only at the start, so this is a prefix test and the box may
    // carry more text after it.
    EXPECT_EQ(boxes[0].text.rfind("预埋单保存成功", 0), 0u) << boxes[0].text;
    EXPECT_EQ(Text(page.get(), IDC_ORDER_QUANTITY), "") << "emptied after the save";
    EXPECT_EQ(Column(1756), (std::vector<std::string>{"100001"}));
    EXPECT_EQ(Column(752), (std::vector<std::string>{"买入"}));
    EXPECT_EQ(Column(100), (std::vector<std::string>{"9"}));

    // An empty price stops the save without a message.
    uitest::ClearShown();
    Retype(Field(IDC_ORDER_PRICE), "");
    // The save above emptied the quantity, so it is typed again. That leaves the empty price as
    // the thing that stops this second save.
    Retype(Field(IDC_ORDER_QUANTITY), "100");
    ClickItem(Field(IDOK));
    EXPECT_EQ(::GetFocus(), Field(IDC_ORDER_PRICE));
    EXPECT_TRUE(Boxes().empty());
    // Still 1: this is the first save, and the second click sent nothing.
    EXPECT_EQ(Requests("206207").size(), 1u);
}

TEST_F(PreOrders, CurrentRowSentAndVoidedAndProcessedOnesHidden)
{
    Open();
    SaveThroughTheForm("100001", "6.50", "100");
    SaveThroughTheForm("100002", "11.00", "100");
    ASSERT_EQ(page->GetRecord().GetCount(), 2);
    // Send the first (current) row: its own question and the server's text.
    Focus(0);
    uitest::ClearShown();
    // Throws away whatever the two saves posted, so that the check after the click sees just the
    // posts of the send.
    MainPosts();
    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is being handled.
    uitest::PushAnswer(IDYES);
    ClickItem(Field(IDC_PREORDER_SEND));
    EXPECT_TRUE(HasPost(MainPosts(), WM_DATA_CHANGED, 0xD)) << "orders, funds and holdings follow the new order";
    auto boxes = Boxes();
    // The first box is the question and the second is the result with the server's text.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "确认发送当前预委托?");
    EXPECT_EQ(boxes[0].caption, "发送预委托");
    EXPECT_EQ(boxes[1].text.rfind("预埋单已发送", 0), 0u) << boxes[1].text;
    EXPECT_EQ(OrdersOf(kSimInvestor.number).size(), 1u) << "it became an order";
    // A processed current row: the button does nothing.
    Focus(0);
    uitest::ClearShown();
    ClickItem(Field(IDC_PREORDER_SEND));
    // An empty list means that not even the question was asked, so no answer is queued for this
    // click.
    EXPECT_TRUE(Boxes().empty());
    // Voiding the other one asks its own question.
    Focus(1);
    uitest::PushAnswer(IDYES);
    ClickItem(Field(IDC_PREORDER_VOID));
    EXPECT_FALSE(HasPost(MainPosts(), WM_DATA_CHANGED, 0xD)) << "a voided pre-order changes no order";
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "确认作废当前预委托?");
    EXPECT_EQ(boxes[0].caption, "作废预委托");
    // With 显示全部 cleared the processed ones disappear, and the box is kept.
    ClickItem(Field(IDC_PREORDER_SHOWALL));
    // Both rows are processed by now, one sent and one voided, so hiding the processed ones leaves
    // none.
    EXPECT_EQ(page->GetRecord().GetCount(), 0);
    // The default passed in is the opposite of the expected value, here and in the second read
    // below. A setting that was never written would return the default and fail.
    EXPECT_EQ(ReadPrivateConfigure("YYWTCX", "ShowAll", TRUE), 0);
    ClickItem(Field(IDC_PREORDER_SHOWALL));
    EXPECT_EQ(page->GetRecord().GetCount(), 2);
    EXPECT_EQ(ReadPrivateConfigure("YYWTCX", "ShowAll", FALSE), 1);
}

TEST_F(PreOrders, TickedBatchStopsAtTheFirstRefusal)
{
    Open();
    // The last digit of the code picks the price: 100001 is saved at 6.50, 100002 at 11.00 and
    // 100003 at 9.00.
    for (const char* code : {"100001", "100002", "100003"})
        SaveThroughTheForm(code, code[5] == '1' ? "6.50" : code[5] == '2' ? "11.00" : "9.00", "100");
    ASSERT_EQ(page->GetRecord().GetCount(), 3);
    // The second is refused by the server.
    const std::string second = (const char*)page->GetRecord().Get(681, 1);
    // Answers the send request by the id in tag 681. The id of the second row gets 507 = -1, a
    // refusal, and other ids get 1, a success. Tag 508 carries the text that goes with it. The id
    // is copied into the handler, so it does not depend on the page's list being reloaded.
    sim.Server().Register("206209",
                          [&, second](sim::Session& s, const sim::Request& r, sim::Reply& reply)
                          {
                              if (r.items.Get(681) == second)
                                  reply.Row(sim::Items().Add(507, -1).Add(508, "资金不足,预埋单不能发送"));
                              else
                                  reply.Row(sim::Items().Add(507, 1).Add(508, "预埋单已发送"));
                          });
    for (int row : {0, 1, 2})
        Tick(row);
    uitest::ClearShown();
    MainPosts();
    uitest::PushAnswer(IDYES);
    ClickItem(Field(IDC_PREORDER_SEND));
    EXPECT_EQ(Requests("206209").size(), 2u) << "the third is not attempted";
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The wording shows that the ticked rows were used: for the current row alone the question
    // says 当前 instead of 已选择的.
    EXPECT_EQ(boxes[0].text, "确认发送已选择的预委托?");
    // Three rows are ticked. The first is answered 1 and the second -1, and there the batch stops,
    // which gives 2 sent, 1 succeeded and 1 failed. The 508 text of the failure follows on a new
    // line.
    EXPECT_EQ(boxes[1].text, "发送预委托成功,共发送2笔,成功笔数:1,失败笔数:1,最后一笔失败说明:\n资金不足,预埋单不能发送");
    EXPECT_EQ(boxes[1].flags & MB_ICONSTOP, (UINT)MB_ICONSTOP);
    EXPECT_TRUE(HasPost(MainPosts(), WM_DATA_CHANGED, 0xD)) << "the one sent before the refusal counts";

    // A batch refused at its first row sends nothing and changes no order.
    sim.Server().Register("206209", [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          { reply.Row(sim::Items().Add(507, -1).Add(508, "资金不足,预埋单不能发送")); });
    Focus(1);
    uitest::ClearShown();
    uitest::PushAnswer(IDYES);
    ClickItem(Field(IDC_PREORDER_SEND));
    EXPECT_FALSE(HasPost(MainPosts(), WM_DATA_CHANGED, 0xD));

    // An answer that never comes (507 of 0) counts as a failure.
    sim.Server().Register("206208", [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          { reply.Row(sim::Items().Add(507, 0).Add(508, "处理中")); });
    // The first batch stopped before the third row, so that one was not sent by it and can be
    // voided here.
    Focus(2);
    uitest::ClearShown();
    uitest::PushAnswer(IDYES);
    ClickItem(Field(IDC_PREORDER_VOID));
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // For a single row the box shows the 508 text alone, without the counts of a batch summary.
    EXPECT_EQ(boxes[1].text, "处理中");
    EXPECT_EQ(boxes[1].flags & MB_ICONSTOP, (UINT)MB_ICONSTOP);
}

TEST_F(PreOrders, ShownAgainWithAProductSelectedTheAccountsAreStillOffered)
{
    Open();
    Retype(Field(IDC_ORDER_CODE), "100002");
    Leave(Field(IDC_ORDER_CODE));
    // A selected product is the condition under test, so the test stops here if the code was not
    // found.
    ASSERT_GE(page->GetProductRow(), 0);
    // Another page was shown meanwhile; showing this one refills the
    // accounts with the product still selected.
    page->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    uitest::Pump();
    CComboBox* accounts = (CComboBox*)page->GetDlgItem(IDC_ORDER_ACCOUNT);
    // Exactly one entry: the refill neither leaves the list empty nor adds the account a second
    // time.
    EXPECT_EQ(accounts->GetCount(), 1);
    EXPECT_EQ(page->GetAccount(), kSimInvestor.account);
    Retype(Field(IDC_ORDER_PRICE), "11.00");
    Retype(Field(IDC_ORDER_QUANTITY), "100");
    ClickItem(Field(IDOK));
    auto saved = Requests("206207");
    ASSERT_EQ(saved.size(), 1u) << "the save goes on";
    EXPECT_EQ(saved[0].items.Get(2901), kSimInvestor.account);
}

TEST_F(PreOrders, TickedBatchVoidedWithItsSummary)
{
    Open();
    SaveThroughTheForm("100001", "6.50", "100");
    SaveThroughTheForm("100002", "11.00", "100");
    SaveThroughTheForm("100003", "9.00", "100");
    ASSERT_EQ(page->GetRecord().GetCount(), 3);
    // The gap at row 1 shows that the batch goes by the ticks and not by a range of rows.
    for (int row : {0, 2})
        Tick(row);
    uitest::ClearShown();
    uitest::PushAnswer(IDYES);
    ClickItem(Field(IDC_PREORDER_VOID));
    auto voided = Requests("206208");
    ASSERT_EQ(voided.size(), 2u) << "only the ticked ones";
    // The requests go out in row order. The ids are read after the list was reloaded, so this also
    // needs the rows to keep their places.
    EXPECT_EQ(voided[0].items.Get(681), std::string(page->GetRecord().Get(681, 0)));
    EXPECT_EQ(voided[1].items.Get(681), std::string(page->GetRecord().Get(681, 2)));
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "确认作废已选择的预委托?");
    EXPECT_EQ(boxes[0].caption, "作废预委托");
    // With no failure the summary ends after the success count, and the icon is the information
    // one instead of the stop sign.
    EXPECT_EQ(boxes[1].text, "作废预委托成功,共发送2笔,成功笔数:2");
    EXPECT_EQ(boxes[1].caption, "作废预委托");
    EXPECT_EQ(boxes[1].flags & MB_ICONINFORMATION, (UINT)MB_ICONINFORMATION);
    EXPECT_EQ(Column(2376), (std::vector<std::string>{"2", "0", "2"})) << "reloaded, the middle one untouched";
}
} // namespace

namespace
{
TEST_F(PreOrders, ProductWhoseStatusFixesThePriceKeepsThePreviousClose)
{
    // A product whose status fixes the price is saved at its previous
    // close, not its last price; the next product frees the price again.
    Open();
    const int fixedRow = FindProductIndex("100001");
    ASSERT_GE(fixedRow, 0);
    // Chosen once, the product's full row is loaded and stays as set below.
    for (const char* code : {"100001", "100002"})
    {
        Retype(Field(IDC_ORDER_CODE), code);
        Leave(Field(IDC_ORDER_CODE));
    }
    // Moves the last price 0.3 above the previous close, so the two cannot be mistaken for each
    // other in the checks below.
    g_recProducts.Set(729, g_recProducts.GetDouble(726, fixedRow) + 0.3, fixedRow);
    g_recProducts.Set(1695, (LONG)-1, fixedRow);
    // The form holds 100002 at this point, so this selects the product anew and the status set
    // above takes effect.
    Retype(Field(IDC_ORDER_CODE), "100001");
    Leave(Field(IDC_ORDER_CODE));
    CString close;
    close.Format("%.2f", g_recProducts.GetDouble(726, fixedRow));
    EXPECT_FALSE(::IsWindowEnabled(Field(IDC_ORDER_PRICE)));
    EXPECT_EQ(Text(page.get(), IDC_ORDER_PRICE), close);
    Retype(Field(IDC_ORDER_QUANTITY), "100");
    uitest::PushAnswer(IDOK);
    ClickItem(Field(IDOK));
    auto saved = Requests("206207");
    ASSERT_EQ(saved.size(), 1u);
    // Compared as numbers, because the request drops trailing zeros and would not match the
    // two-decimal text.
    EXPECT_DOUBLE_EQ(atof(saved[0].items.Get(682).c_str()), g_recProducts.GetDouble(726, fixedRow));
    // The product table is global, so the status is put back to 0 once the save has been checked.
    g_recProducts.Set(1695, (LONG)0, fixedRow);

    Retype(Field(IDC_ORDER_CODE), "100002");
    Leave(Field(IDC_ORDER_CODE));
    EXPECT_TRUE(::IsWindowEnabled(Field(IDC_ORDER_PRICE)));
    CString last;
    last.Format("%.2f", g_recProducts.GetDouble(729, FindProductIndex("100002")));
    EXPECT_EQ(Text(page.get(), IDC_ORDER_PRICE), last) << "the last price of a free product";
}
} // namespace

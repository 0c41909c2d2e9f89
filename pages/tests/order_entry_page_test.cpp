// The order panel against the loopback exchange, through typing and clicks:
// the product chosen by its code, the category box over the parameters and
// pages, the submit checks in their order, orders that rest, trade and are
// refused, the confirmation and prompt texts, the voucher question, the
// agreement number's category rule, the order tickets and the delivery
// address that a buy order of goods carries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "pages/OrderEntryPage.h"
#include "pages/OrderResource.h"
#include "pages/OrderVoucher.h"
#include "pages/tests/OrderTest.h"
#include "platform/core/CodePage.h"
#include "platform/ui/Print.h"
#include "session/OrderTicket.h"
#include "session/PageRegistry.h"

using namespace ordertest;
using testsupport::kSimInvestor;

namespace
{
// Plays an investor at the order panel: a test opens a COrderEntryPage, fills it by typing or by
// an order ticket and clicks the submit button, then compares the requests recorded by the
// loopback exchange, the orders it holds and the boxes and status texts shown. Boxes are modal, so
// answers are queued before the submit that will ask for them and in the order of the questions.
// Changed parameters and stored settings are written before Open or announced to an open panel
// with WM_DATA_CHANGED. Vouchers are either recorded by RecordVoucher or printed through the
// program's own path.
struct VoucherCall
{
    std::string customer;
    // The date starts at -1 so that the 0 expected from the panel can be told from a field that
    // was never filled.
    LONG order = 0, date = -1;
    std::string path;
};
// Global because the print procedure is a plain function that cannot reach the fixture; the test
// that installs it empties the list first.
std::vector<VoucherCall> g_vouchers;
// Takes the place of the printing procedure: it keeps the arguments, prints nothing and returns 1.
// The texts are copied into strings, so they stay readable after the call has returned.
int RecordVoucher(OrloComm::CStdFixComm*, const char* customer, LONG order, LONG date, const char* path)
{
    g_vouchers.push_back(VoucherCall{customer, order, date, path});
    return 1;
}

class OrderEntry : public OrderTest
{
protected:
    // Can be called again within one test. The assignment deletes the previous panel object, so
    // looping tests destroy its window at the end of a pass.
    void Open()
    {
        panel = std::make_unique<COrderEntryPage>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 200, 408);
        panel->ShowWindow(SW_SHOW);
        uitest::Pump();
    }
    void TearDown() override
    {
        // Null restores the program's own voucher printing, which the tests using the real
        // template and library depend on after a recorder was installed.
        SetVoucherPrintProc(nullptr);
        // Looping tests have already destroyed the window by now, so the handle is checked and not
        // just the pointer.
        if (panel && panel->m_hWnd)
            panel->DestroyWindow();
        panel.reset();
        OrderTest::TearDown();
    }
    HWND Field(int id) { return Item(panel.get(), id); }
    CString FieldText(int id) { return Text(panel.get(), id); }
    // Types a code; the panel moves on to the quantity and selects it.
    void TypeCode(const char* code) { Type(Field(IDC_ORDER_CODE), code); }
    // Returns after the boxes raised by the click have been answered. A question without a queued
    // answer has to be avoided by switching it off in the settings.
    void Submit() { ClickItem(Field(IDOK)); }
    // Reads the texts in list order, so comparisons with it check the order of the categories as
    // well as their presence.
    std::vector<std::string> CategoryItems()
    {
        std::vector<std::string> items;
        CComboBox* box = (CComboBox*)panel->GetDlgItem(IDC_ORDER_CATEGORY);
        for (int i = 0; i < box->GetCount(); ++i)
        {
            CString text;
            box->GetLBText(i, text);
            items.push_back((const char*)text);
        }
        return items;
    }
    std::vector<sim::Request> Orders() { return Requests("206111"); }
    bool Focused(int id) { return ::GetFocus() == Field(id); }
    // A ticket as the other windows send it; the panel's answer.
    LRESULT Ticket(const char* code, int category, int quantity, double price, int focus, int agreement = 0)
    {
        return SendOrderTicket(panel->m_hWnd, 0, "CQ", code, nullptr, category, quantity, price, focus, agreement);
    }

    std::unique_ptr<COrderEntryPage> panel;
};

// The code alone drives the panel: it resolves the product row, fills in name and price, asks for
// the maximum quantity and posts to the main window. No submit is involved.
TEST_F(OrderEntry, TypingACodeSelectsTheProductAndAsksForTheMaximumQuantity)
{
    Open();
    EXPECT_EQ(g_hOrderPanel, panel->m_hWnd);
    EXPECT_GE(FindPageWnd(panel->m_hWnd), 0);
    EXPECT_EQ(panel->GetAccount(), kSimInvestor.account);
    EXPECT_EQ(FieldText(IDC_ORDER_FUNDS), "500,000.00");
    // The result is dropped on purpose: this empties the recorded posts, so those checked below
    // come from typing the code.
    MainPosts();
    TypeCode("100001");
    EXPECT_EQ(panel->GetProductRow(), FindProductIndex("100001"));
    EXPECT_EQ(FieldText(IDC_ORDER_NAME), "兰溪茶业");
    EXPECT_TRUE(Focused(IDC_ORDER_PRICE)) << "the first product brings the date row: the price is next";
    EXPECT_EQ(FieldText(IDC_ORDER_PRICE), "6.64") << "a buy starts at the best ask";
    EXPECT_EQ(g_strCurrentCode, "100001");
    auto max = Requests("206121");
    ASSERT_FALSE(max.empty());
    EXPECT_EQ(Tags(max.back()), (std::vector<int>{605, 598, 781, 599, 2007, 2012, 716, 683, 682, 1013}));
    EXPECT_EQ(max.back().items.Get(683), "1");
    EXPECT_EQ(max.back().items.Get(1013), "0");
    // 500000 / 6.64 is 75301.2, and rounding down to whole lots of 100 gives 75300.
    EXPECT_EQ(FieldText(IDC_ORDER_MAXQTY), "75300") << "500 000 at 6.64 in lots of 100";
    auto posts = MainPosts();
    EXPECT_TRUE(HasPost(posts, WM_TRADE_COMMAND, 12));
    EXPECT_TRUE(HasPost(posts, WM_TRADE_COMMAND, 13));

    // The pinyin code names the same product; an unknown code clears the panel.
    panel->SendMessage(WM_COMMAND, IDCANCEL);
    TypeCode("QHMY");
    EXPECT_EQ(panel->GetCode(), "100002");
    EXPECT_EQ(FieldText(IDC_ORDER_CODE), "100002");
    EXPECT_TRUE(Focused(IDC_ORDER_QUANTITY)) << "a complete code moves on to the quantity";
    Retype(Field(IDC_ORDER_CODE), "999");
    // An unfinished code is judged when the field loses the focus. With no match the row becomes
    // -1 and the typed text is removed.
    Leave(Field(IDC_ORDER_CODE));
    EXPECT_EQ(panel->GetProductRow(), -1);
    EXPECT_EQ(FieldText(IDC_ORDER_CODE), "");
}

TEST_F(OrderEntry, OrderThatRestsIsSentWithItsTagsAndTheAnswerIsShown)
{
    // The tests that expect the voucher question set this parameter to 3 before opening the panel.
    g_nParam0609 = 3;
    Open();
    TypeCode("100001");
    // The best ask is 6.64, so a buy at 6.50 finds no seller and the whole 200 stay open.
    Retype(Field(IDC_ORDER_PRICE), "6.50");
    Type(Field(IDC_ORDER_QUANTITY), "200");
    MainPosts();
    uitest::ClearShown();
    uitest::PushAnswer(IDYES); // 申报确认
    uitest::PushAnswer(IDNO);  // 打印凭证
    Submit();

    auto sent = Orders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 599, 2007, 2012, 716, 684, 682, 1013, 683, 680, 1017}));
    EXPECT_EQ(sent[0].items.Get(599), "CQ");
    EXPECT_EQ(sent[0].items.Get(2012), kSimInvestor.account);
    EXPECT_EQ(sent[0].items.Get(716), "F010000000001");
    EXPECT_EQ(sent[0].items.Get(684), "200");
    // The request carries the bare number 6.5, while the confirmation box shows the price with two
    // decimals.
    EXPECT_EQ(sent[0].items.Get(682), "6.5");
    EXPECT_EQ(sent[0].items.Get(683), "1");
    EXPECT_EQ(sent[0].items.Get(1017), "0");

    auto orders = OrdersOf(kSimInvestor.number);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].Remaining(), 200) << "it rests below the best ask";
    auto boxes = Boxes();
    // The order of the boxes is fixed: the confirmation precedes the request, the voucher question
    // follows the acceptance, and the result with the exchange's order number comes last.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "申报确认");
    EXPECT_EQ(boxes[0].text, "确认报价:\n 买入 100001 数量:200 价格:6.50");
    EXPECT_EQ(boxes[0].flags, (UINT)(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[1].caption, "打印凭证");
    EXPECT_EQ(boxes[1].text, "委托成功,是否打印凭证？");
    EXPECT_EQ(boxes[2].caption, "申报提示");
    EXPECT_EQ(boxes[2].text, "委托成功,委托号:" + orders[0].number);
    EXPECT_EQ(boxes[2].flags & MB_ICONINFORMATION, (UINT)MB_ICONINFORMATION);
    // Emptying the quantity means that another click would stop at the missing quantity instead of
    // repeating the order.
    EXPECT_EQ(FieldText(IDC_ORDER_QUANTITY), "");
    EXPECT_TRUE(HasPost(MainPosts(), WM_DATA_CHANGED, 13));
}

TEST_F(OrderEntry, OrderThatTradesAndItsVoucher)
{
    g_nParam0609 = 3;
    SetVoucherPrintProc(&RecordVoucher);
    g_vouchers.clear();
    Open();
    TypeCode("100001");
    // The price is left at its default, the best ask of 6.64, so the order is filled at once.
    Type(Field(IDC_ORDER_QUANTITY), "300");
    uitest::PushAnswer(IDYES);
    // The first answer confirms the order, the second asks for its voucher.
    uitest::PushAnswer(IDYES);
    Submit();
    auto orders = OrdersOf(kSimInvestor.number);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].filled, 300) << "bought at the best ask";
    ASSERT_EQ(g_vouchers.size(), 1u);
    EXPECT_EQ(g_vouchers[0].customer, kSimInvestor.number);
    // The procedure receives the order number as a LONG while the exchange keeps it as text, hence
    // the conversion before comparing.
    EXPECT_EQ(std::to_string(g_vouchers[0].order), orders[0].number);
    EXPECT_EQ(g_vouchers[0].date, 0);
    EXPECT_EQ(g_vouchers[0].path, "EntrustViduz.DLL");
}

// The voucher of an order printed through the program's own path: the
// library and the order voucher template beside the program, on a printer
// that writes a PDF file.
TEST_F(OrderEntry, VoucherOfAnOrderPrintsFromTheProgramsTemplate)
{
    testsupport::TempDir dir;
    const std::string pdf = dir.file("voucher.pdf");
    // Names the file that the PDF printer writes. It has to be set before the submit, since the
    // printing happens inside that click.
    setenv("BRINDLE_PRINT_PDF", pdf.c_str(), 1);
    g_nParam0609 = 3;
    Open();
    TypeCode("100001");
    Type(Field(IDC_ORDER_QUANTITY), "300");
    uitest::PushAnswer(IDYES); // 申报确认
    uitest::PushAnswer(IDYES); // 打印凭证
    uitest::SetAutoAnswer(true); // the print-progress dialog
    uitest::ClearShown();
    Submit();
    // Both settings are undone before the first ASSERT: a failing ASSERT returns from the test at
    // once and would otherwise leave them to the tests that follow.
    uitest::SetAutoAnswer(false);
    unsetenv("BRINDLE_PRINT_PDF");
    auto orders = OrdersOf(kSimInvestor.number);
    ASSERT_EQ(orders.size(), 1u);
    // Checked first so that a missing page is reported as such and not as missing text.
    ASSERT_EQ(access(pdf.c_str(), F_OK), 0) << "no page was printed";
    // The final "-" sends the extracted text to standard output, where the pipe picks it up, and
    // -layout keeps words near their printed places.
    FILE* p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads until the pipe is drained, since the text may be longer than one buffer.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        text.append(buffer, n);
    pclose(p);
    // The text is searched as UTF-8, so the Chinese wordings are converted from GBK first; the
    // digits are the same bytes in both encodings.
    for (std::string expect : {GbkToUtf8("产权交易委托凭证"), GbkToUtf8("委托号"), orders[0].number,
                               std::string("100001"), std::string(kSimInvestor.number)})
        EXPECT_NE(text.find(expect), std::string::npos) << expect << "\n" << text;
    for (auto& shown : Boxes())
        EXPECT_EQ(shown.flags & MB_ICONSTOP, 0u) << "no error was shown: " << GbkToUtf8(shown.text.c_str());
}

// With no printer at all (no default printer, no PDF file named) the
// voucher cannot print: the customer is told so instead of seeing nothing
// happen, and the order itself stands.
TEST_F(OrderEntry, VoucherWithNoPrinterSaysSo)
{
    // A value inherited from the environment would supply a PDF printer and defeat the purpose of
    // the test.
    unsetenv("BRINDLE_PRINT_PDF");
    PAGESETUPDLG psd = {};
    psd.lStructSize = sizeof psd;
    // PSD_RETURNDEFAULT asks for the default printer's data without showing the dialog, and
    // PSD_NOWARNING suppresses the warning box. The call succeeds only where a default printer
    // exists.
    psd.Flags = PSD_RETURNDEFAULT | PSD_NOWARNING;
    if (PageSetupDlg(&psd))
        GTEST_SKIP() << "this machine has a default printer";
    g_nParam0609 = 3;
    Open();
    TypeCode("100001");
    Type(Field(IDC_ORDER_QUANTITY), "100");
    uitest::PushAnswer(IDYES); // 申报确认
    uitest::PushAnswer(IDYES); // 打印凭证
    uitest::PushAnswer(IDOK);  // the voucher's own message
    uitest::ClearShown();
    Submit();
    auto boxes = Boxes();
    bool told = false;
    // Looks through all boxes and not at a fixed position, since only the presence of the message
    // matters here.
    for (auto& shown : boxes)
        told = told || shown.text == "没有可用的打印机,凭证未能打印!";
    EXPECT_TRUE(told) << boxes.size() << " boxes";
    EXPECT_EQ(OrdersOf(kSimInvestor.number).size(), 1u);
}

// Without the template or the library nothing can print: the customer is
// told which one is missing, and the order itself stands.
TEST_F(OrderEntry, MissingVoucherTemplateOrLibraryIsShown)
{
    // The folder starts empty. In the first pass both files are missing and the template is the
    // one reported; the second pass adds the template, so that the library is reported next.
    testsupport::TempDir dir;
    struct Case
    {
        bool withTemplate;
        std::string text;
    } cases[] = {
        {false, "无法打印凭证:找不到凭证模板 " + dir.file("EntrustViduz.DLL")},
        {true, "无法打印凭证:找不到凭证库 " + dir.file("libviduz.so")},
    };
    g_nParam0609 = 3;
    // Redirects the search for template and library to the empty folder. It is set back to null
    // after the loop, so that later tests find the program's own files.
    SetVoucherFolder(dir.path().c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        if (c.withTemplate)
            testsupport::WriteFileBytes(dir.file("EntrustViduz.DLL"), "<Report/>");
        Open();
        TypeCode("100001");
        Type(Field(IDC_ORDER_QUANTITY), "100");
        uitest::PushAnswer(IDYES); // 申报确认
        uitest::PushAnswer(IDYES); // 打印凭证
        uitest::ClearShown();
        Submit();
        auto boxes = Boxes();
        // The printing error comes third, between the voucher question and the order's result,
        // which still appears.
        ASSERT_EQ(boxes.size(), 4u);
        EXPECT_EQ(boxes[2].caption, "打印凭证");
        EXPECT_EQ(boxes[2].text, c.text);
        EXPECT_EQ(boxes[2].flags & MB_ICONSTOP, (UINT)MB_ICONSTOP);
        EXPECT_EQ(boxes[3].caption, "申报提示");
        panel->DestroyWindow();
    }
    SetVoucherFolder(nullptr);
    // One order per pass: the printing error takes back neither of them.
    EXPECT_EQ(OrdersOf(kSimInvestor.number).size(), 2u);
}

// A sell above the maximum is not held back by the panel as a buy is: 9000 against a holding of
// 5000 reaches the exchange and is refused there. With both prompt and confirmation off, that
// refusal is the only box.
TEST_F(OrderEntry, RefusalsShowTheServersTextWhateverThePromptSays)
{
    struct Case
    {
        LONG param0611;
        const char* quantity;
        const char* text;
    } cases[] = {
        {0, "9000", "可卖股权数量不足"},
        {2, "2000000", "申报数量错误"}, // the declaration wording
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        g_nParam0611 = c.param0611;
        WritePrivateConfigure("TESSAM", "Order Prompt", 0);
        WritePrivateConfigure("TESSAM", "Order Confirm", 0);
        // Requests of the previous pass are dropped, so the count of one order below refers to
        // this pass.
        sim.Server().ClearRequests();
        Open();
        TypeCode("100001");
        Choose(Field(IDC_ORDER_CATEGORY), "卖出");
        Retype(Field(IDC_ORDER_PRICE), "6.60");
        Type(Field(IDC_ORDER_QUANTITY), c.quantity);
        uitest::ClearShown();
        Submit();
        ASSERT_EQ(Orders().size(), 1u);
        EXPECT_EQ(Orders()[0].items.Get(683), "2");
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "申报提示");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(FieldText(IDC_ORDER_QUANTITY), c.quantity) << "the fields keep their values";
        EXPECT_TRUE(OrdersOf(kSimInvestor.number).empty());
        panel->DestroyWindow();
    }
}

// A category chosen with the keys on the closed box is the one the order
// carries, and it stays chosen for the next order. (Up and Down move on to
// the neighbouring field in this panel; Right and End move in the box.)
TEST_F(OrderEntry, CategoryChosenByKeyboardIsSentAndKept)
{
    // Right moves one entry, from 买入 to 卖出. With 0611 = 1 the list of this product holds only the
    // two intention categories, so End reaches 意向卖出, which is sent as 56.
    struct Case
    {
        LONG param0611;
        int key;
        const char* chosen;
        const char* sent;
    } cases[] = {
        {0, Qt::Key_Right, "卖出", "2"},
        {1, Qt::Key_End, "意向卖出", "56"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        g_nParam0611 = c.param0611;
        WritePrivateConfigure("TESSAM", "Order Prompt", 0);
        WritePrivateConfigure("TESSAM", "Order Confirm", 0);
        sim.Server().ClearRequests();
        Open();
        TypeCode("100001");
        HWND box = Field(IDC_ORDER_CATEGORY);
        ::SetFocus(box);
        uitest::Pump();
        uitest::TypeKey(box, c.key);
        uitest::Pump();
        EXPECT_EQ(FieldText(IDC_ORDER_CATEGORY), c.chosen);
        EXPECT_EQ(FieldText(IDC_ORDER_TITLE), c.chosen) << "the title follows the applied category";
        // The second order is the point of the loop: it shows that handling the first answer did
        // not reset the chosen category.
        for (int order = 0; order < 2; ++order)
        {
            SCOPED_TRACE(order);
            Retype(Field(IDC_ORDER_PRICE), "6.60");
            Type(Field(IDC_ORDER_QUANTITY), "100");
            Submit();
            auto sent = Orders();
            // Requests add up within a case because they are cleared once before the loop: one
            // after the first order, two after the second.
            ASSERT_EQ(sent.size(), (size_t)order + 1);
            EXPECT_EQ(sent.back().items.Get(683), c.sent);
            EXPECT_EQ(FieldText(IDC_ORDER_CATEGORY), c.chosen) << "kept after the order";
        }
        panel->DestroyWindow();
    }
}

TEST_F(OrderEntry, SideFixedByTheTreeIsKeptAfterAnOrder)
{
    // The trade tree's 买入 and 卖出 fix the side. The product's list (here
    // the intention categories of the loopback exchange's session) may lack
    // the tree's category: the panel takes the category of the same side,
    // and an accepted order, which rebuilds the list, keeps it; a sell
    // never turns into a buy.
    struct Case
    {
        int category;
        const char* text;
    } cases[] = {{2, "卖出"}, {1, "买入"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        g_nParam0611 = 1;
        WritePrivateConfigure("TESSAM", "Order Prompt", 0);
        WritePrivateConfigure("TESSAM", "Order Confirm", 0);
        sim.Server().ClearRequests();
        Open();
        // Called before any product is chosen, as a choice in the tree may come first; the code
        // typed next then has to respect the side.
        panel->SetCategory(c.category, FALSE);
        EXPECT_EQ(FieldText(IDC_ORDER_TITLE), c.text) << "the tree's side";
        TypeCode("100001");
        std::string first;
        for (int order = 0; order < 2; ++order)
        {
            SCOPED_TRACE(order);
            Retype(Field(IDC_ORDER_PRICE), "6.60");
            Retype(Field(IDC_ORDER_QUANTITY), "100");
            Submit();
            auto sent = Orders();
            ASSERT_EQ(sent.size(), (size_t)order + 1);
            std::string category = sent.back().items.Get(683);
            // Must hold before the conversion below, since std::stoi throws on an empty text.
            ASSERT_FALSE(category.empty());
            // The lowest bit of a category gives its side: 1 and 59 are odd and buy, 2 and 56 are
            // even and sell. Comparing that bit accepts another category of the same side but not
            // a change of side.
            EXPECT_EQ(std::stoi(category) & 1, c.category & 1) << "sent on the tree's side: " << category;
            // The first order fixes the expected category; the second must repeat exactly that
            // one, not merely the same side.
            if (order == 0)
                first = category;
            EXPECT_EQ(category, first) << "the same category after an order";
            EXPECT_EQ(FieldText(IDC_ORDER_TITLE), FieldText(IDC_ORDER_CATEGORY));
            EXPECT_EQ(FieldText(IDC_ORDER_CATEGORY), (const char*)GetOrderCategoryText(std::stoi(first)))
                << "kept after the order";
        }
        panel->DestroyWindow();
    }
}

TEST_F(OrderEntry, AcceptedOrderWithoutPromptShowsNothing)
{
    WritePrivateConfigure("TESSAM", "Order Prompt", 0);
    Open();
    TypeCode("100001");
    Type(Field(IDC_ORDER_QUANTITY), "100");
    uitest::PushAnswer(IDYES);
    uitest::ClearShown();
    Submit();
    EXPECT_EQ(OrdersOf(kSimInvestor.number).size(), 1u);
    ASSERT_EQ(Boxes().size(), 1u) << "the confirmation only";
    EXPECT_EQ(Boxes()[0].caption, "申报确认");
}

// Every check is reached by mending the field that stopped the previous submit, so the sequence of
// steps is also the order of the checks. Only the quantity cap raises a message; the missing code,
// price or quantity just moves the focus.
TEST_F(OrderEntry, SubmitChecksInOrderEachWithItsFocus)
{
    Open();
    // No product: the code.
    Submit();
    EXPECT_TRUE(Focused(IDC_ORDER_CODE));
    TypeCode("100001");
    // No price: the price.
    Retype(Field(IDC_ORDER_PRICE), "");
    Type(Field(IDC_ORDER_QUANTITY), "100");
    Submit();
    EXPECT_TRUE(Focused(IDC_ORDER_PRICE));
    // No quantity: the quantity.
    Type(Field(IDC_ORDER_PRICE), "6.64");
    Retype(Field(IDC_ORDER_QUANTITY), "");
    Submit();
    EXPECT_TRUE(Focused(IDC_ORDER_QUANTITY));
    EXPECT_TRUE(Boxes().empty()) << "the first checks show no message";
    // More than may be bought: the quantity and the cap's message.
    Type(Field(IDC_ORDER_QUANTITY), "80000");
    Submit();
    EXPECT_TRUE(Focused(IDC_ORDER_QUANTITY));
    ASSERT_EQ(Boxes().size(), 1u);
    // 80000 exceeds the 75300 that 500000 can buy at 6.64, and the message quotes that maximum.
    EXPECT_EQ(Boxes()[0].text, "您的可买数量为75300,请重新报价！");
    EXPECT_EQ(Boxes()[0].caption, "错误信息");
    EXPECT_EQ(Boxes()[0].flags & MB_ICONSTOP, (UINT)MB_ICONSTOP);
    // An empty maximum caps at 0.
    ::SetWindowText(Field(IDC_ORDER_MAXQTY), "");
    uitest::ClearShown();
    Retype(Field(IDC_ORDER_QUANTITY), "100");
    Submit();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "您的可买数量为0,请重新报价！");
    // Covers the five submits so far: each was stopped before a request was made.
    EXPECT_TRUE(Orders().empty());
    // A confirmation answered No sends nothing.
    ::SetWindowText(Field(IDC_ORDER_MAXQTY), "75300");
    // The field now allows 75300 again and all checks pass, so this answer alone holds the order
    // back.
    uitest::PushAnswer(IDNO);
    Submit();
    EXPECT_TRUE(Orders().empty());
}

// Today counts as the first of the 30 valid days. The last day accepted is therefore today plus
// 29, and today plus 30 is stopped in the panel with the focus on the date.
TEST_F(OrderEntry, ValidUntilDateIsCheckedAgainstTheProductsDays)
{
    Open();
    TypeCode("100001");
    EXPECT_TRUE(::IsWindowVisible(Field(IDC_ORDER_VALIDCHECK))) << "30 valid days show the date row";
    EXPECT_FALSE(::IsWindowEnabled(Field(IDC_ORDER_VALIDDATE)));
    ClickItem(Field(IDC_ORDER_VALIDCHECK));
    EXPECT_TRUE(::IsWindowEnabled(Field(IDC_ORDER_VALIDDATE)));
    WritePrivateConfigure("TESSAM", "Order Confirm", 0);
    // Tells the open panel that the confirmation was switched off, so that the submits below ask
    // nothing.
    panel->SendMessage(WM_DATA_CHANGED, 0x2000000, 0);
    struct Case
    {
        int days;
        bool sent;
    } cases[] = {{30, false}, {29, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.days);
        CTime when = CTime::GetCurrentTime() + CTimeSpan(c.days, 0, 0, 0);
        SYSTEMTIME st{};
        // DTM_SETSYSTEMTIME takes a SYSTEMTIME, so the computed day is converted before it is
        // handed to the date field.
        when.GetAsSystemTime(st);
        ::SendMessage(Field(IDC_ORDER_VALIDDATE), DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&st);
        Retype(Field(IDC_ORDER_QUANTITY), "100");
        sim.Server().ClearRequests();
        Submit();
        ASSERT_EQ(Orders().size(), c.sent ? 1u : 0u);
        // The date travels as eight digits, year first, and is compared with the same moment that
        // was put into the field.
        if (c.sent)
            EXPECT_EQ(Orders()[0].items.Get(1536), (const char*)when.Format("%Y%m%d"));
        else
            EXPECT_TRUE(Focused(IDC_ORDER_VALIDDATE));
    }
}

// The box is filled twice: on opening, from the parameters and the page, and again once a product
// is known. Page 9 keeps only the selling categories and page 10 only the buying ones, in both
// states.
TEST_F(OrderEntry, CategoryBoxOverParametersAndPages)
{
    struct Case
    {
        LONG p0609, p0611, page;
        const char* code;
        // The expected texts with no product chosen, and those after the code has been typed.
        std::vector<std::string> before, after;
    } cases[] = {
        {0, 0, 1, "100001", {"买入", "卖出", "配售缴款"}, {"买入", "卖出", "配售缴款"}},
        {0, 1, 1, "100001", {"买入", "卖出", "意向买入", "意向卖出"}, {"意向买入", "意向卖出"}},
        {0, 2, 1, "100001", {"买入", "卖出", "意向买入", "意向卖出"},
         {"买入", "卖出", "意向买入", "意向卖出", "确定买入", "确定卖出"}},
        // The per-product list fills the box also with 0611 clear.
        {3, 0, 1, "100001", {"买入", "卖出"}, {"买入", "卖出", "意向买入", "意向卖出", "确定买入", "确定卖出"}},
        {3, 2, 9, "100001", {"卖出"}, {"卖出", "意向卖出", "确定卖出"}},
        {3, 2, 10, "100001", {"买入"}, {"买入", "意向买入", "确定买入"}},
        // Products of set 2 trade only 1 and 2 in their sessions.
        {3, 2, 1, "100025", {"买入", "卖出"}, {"买入", "卖出"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p0609 << "/" << c.p0611 << " page " << c.page << " " << c.code);
        g_nParam0609 = c.p0609;
        g_nParam0611 = c.p0611;
        g_nCurrentPageId = c.page;
        // The list depends on the product's trading session too, so the session row is set with
        // the other globals before the panel fills its box.
        g_nCurrentSessionRow = GetTradingSession(c.code);
        Open();
        EXPECT_EQ(CategoryItems(), c.before);
        TypeCode(c.code);
        EXPECT_EQ(CategoryItems(), c.after);
        panel->DestroyWindow();
    }
}

TEST_F(OrderEntry, CategoryApplicationFixesPricesAndQuantityStyles)
{
    Open();
    TypeCode("100001");
    EXPECT_EQ(panel->GetCurrentCategory(), 1);
    EXPECT_EQ(FieldText(IDC_ORDER_TITLE), "买入");
    // Only the low twelve bits of the style are compared. They differ between an ordinary order
    // and the placement payment, which shows that applying a category also changes how the
    // quantity field edits.
    EXPECT_EQ(((CFlexEdit*)panel->GetDlgItem(IDC_ORDER_QUANTITY))->GetEditStyle() & 0xFFF, 0x641u);
    Choose(Field(IDC_ORDER_CATEGORY), "配售缴款");
    EXPECT_EQ(panel->GetCurrentCategory(), 3);
    EXPECT_EQ(FieldText(IDC_ORDER_PRICE), "6.62") << "the previous close";
    // A price fixed by the category cannot be typed over; choosing 卖出 below enables the field
    // again.
    EXPECT_FALSE(::IsWindowEnabled(Field(IDC_ORDER_PRICE)));
    EXPECT_EQ(((CFlexEdit*)panel->GetDlgItem(IDC_ORDER_QUANTITY))->GetEditStyle() & 0xFFF, 0xE61u);
    EXPECT_EQ(FieldText(IDC_ORDER_LABEL_MAXQTY), "可配售缴款量");
    Choose(Field(IDC_ORDER_CATEGORY), "卖出");
    EXPECT_TRUE(::IsWindowEnabled(Field(IDC_ORDER_PRICE)));
    EXPECT_EQ(FieldText(IDC_ORDER_TITLE), "卖出");
    // A sell is limited by the holding and not by the funds, so the earlier buying maximum must
    // not remain in the field.
    EXPECT_EQ(FieldText(IDC_ORDER_MAXQTY), "5000") << "the holding may be sold";

    // The main window's buy command: category 1, the box fixed.
    panel->SetCategory(1, FALSE);
    EXPECT_FALSE(::IsWindowEnabled(Field(IDC_ORDER_CATEGORY)));
    EXPECT_EQ(FieldText(IDC_ORDER_TITLE), "买入");
    // A category set this way locks the choice, whereas one picked in the box leaves it free.
    EXPECT_FALSE(panel->IsCategoryFree());
}

TEST_F(OrderEntry, FixedPriceFollowsTheProductChosenByItsCode)
{
    // A code of board "8A" chooses the placement payment, whose price is the
    // previous close; a product whose status fixes the price does the same
    // for any category, and the next product frees the price again.
    struct Case
    {
        const char* code;
        const char* board;
        LONG status;
        LONG category;
        bool fixed;
    } cases[] = {
        {"100002", "8A", 0, 3, true},
        {"100002", nullptr, -1, 1, true},
        {"100001", nullptr, 0, 1, false},
    };
    WritePrivateConfigure("TESSAM", "Order Confirm", 0);
    WritePrivateConfigure("TESSAM", "Order Prompt", 0);
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        const int row = FindProductIndex(c.code);
        ASSERT_GE(row, 0);
        if (c.board)
            g_recProducts.Set(2008, c.board, row);
        // Written before the code is typed again, because the price is fixed or freed at the
        // moment the product is chosen.
        g_recProducts.Set(1695, c.status, row);
        sim.Server().ClearRequests();
        Retype(Field(IDC_ORDER_CODE), c.code);
        // Leaving the field has the code applied even when it equals the one already chosen, as in
        // the second case.
        Leave(Field(IDC_ORDER_CODE));
        ASSERT_EQ(panel->GetCode(), c.code);
        EXPECT_EQ(panel->GetCurrentCategory(), c.category);
        EXPECT_EQ(::IsWindowEnabled(Field(IDC_ORDER_PRICE)) == FALSE, c.fixed);
        CString close;
        // Formatted to two decimals like the price field, so the two texts can be compared
        // directly.
        close.Format("%.2f", g_recProducts.GetDouble(726, row));
        if (c.fixed)
            EXPECT_EQ(FieldText(IDC_ORDER_PRICE), close);
        else
            EXPECT_NE(FieldText(IDC_ORDER_PRICE), "") << "the default price";
        Retype(Field(IDC_ORDER_QUANTITY), "100");
        Submit();
        auto sent = Orders();
        // A disabled price field must still supply its value: the order goes out and is not
        // stopped as one without a price.
        ASSERT_EQ(sent.size(), 1u) << "the order is sent";
        EXPECT_EQ(sent[0].items.Get(683), std::to_string(c.category));
        // Compared as numbers, because the request may write the price with fewer decimals than
        // the field shows.
        if (c.fixed)
            EXPECT_DOUBLE_EQ(atof(sent[0].items.Get(682).c_str()), g_recProducts.GetDouble(726, row));
        // Frees the price of this product again in the global table. The cast picks the numeric
        // form of Set, as a bare 0 could also be taken for a null pointer.
        g_recProducts.Set(1695, (LONG)0, row);
    }
}

// With an agreement number the ticket's buy (1) goes out as 59 while 0611 is 0 or 1. At 2 it is
// sent as the plain category 1, with the number still in tag 1017.
TEST_F(OrderEntry, AgreementNumberSendsTheConfirmedCategoryUnlessDeclarationsAreOrders)
{
    struct Case
    {
        LONG p0611;
        const char* category;
    } cases[] = {{0, "59"}, {1, "59"}, {2, "1"}};
    WritePrivateConfigure("TESSAM", "Order Confirm", 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.p0611);
        g_nParam0611 = c.p0611;
        sim.Server().ClearRequests();
        Open();
        Ticket("100001", 1, 100, 6.64, TICKETFOCUS_AGREEMENT, 12);
        EXPECT_EQ(FieldText(IDC_ORDER_AGREEMENT), "12");
        // The agreement focus lands on the quantity, the agreement number having come with the
        // ticket.
        EXPECT_TRUE(Focused(IDC_ORDER_QUANTITY));
        Submit();
        ASSERT_EQ(Orders().size(), 1u);
        EXPECT_EQ(Orders()[0].items.Get(683), c.category);
        EXPECT_EQ(Orders()[0].items.Get(1017), "12");
        panel->DestroyWindow();
    }
}

TEST_F(OrderEntry, OrderTicketsFillThePanel)
{
    Open();
    // Not a ticket: passed on, nothing changes.
    tagORDERTICKETINFO raw{};
    raw.nSize = 64;
    strcpy(raw.szCode, "100001");
    // The block announces 60 bytes while the structure gives its size as 64, so the panel does not
    // take it for a ticket and answers 0, even though the code in it is a valid one.
    COPYDATASTRUCT wrong{ORDERTICKET_COPYDATA, 60, &raw};
    EXPECT_EQ(panel->SendMessage(WM_COPYDATA, 0, (LPARAM)&wrong), 0);
    EXPECT_EQ(panel->GetProductRow(), -1);

    // An accepted ticket answers with a non-zero value, which lets a sender tell it from one that
    // was passed on.
    EXPECT_NE(Ticket("100002", 1, 300, 11.5, TICKETFOCUS_PRICE), 0);
    EXPECT_EQ(panel->GetCode(), "100002");
    EXPECT_EQ(FieldText(IDC_ORDER_PRICE), "11.50");
    EXPECT_EQ(FieldText(IDC_ORDER_QUANTITY), "300");
    EXPECT_TRUE(Focused(IDC_ORDER_PRICE));
    // A ticket's category 1 on a free box selects the opposite side when
    // it is not allowed... here it is: 0611 = 0 keeps the ticket's one.
    EXPECT_EQ(panel->GetCurrentCategory(), 1);

    // The quantity has three meanings: -1 leaves the field alone, 0 empties it and a positive
    // number replaces it. Going through 300, "" and 500 shows each in turn, while a price of 0
    // always leaves 11.50 standing.
    struct Case
    {
        int quantity;
        const char* shown;
        int focus;
        int focused;
    } cases[] = {{-1, "300", TICKETFOCUS_CODE, IDC_ORDER_CODE},
                 {0, "", TICKETFOCUS_QUANTITY, IDC_ORDER_QUANTITY},
                 {500, "500", TICKETFOCUS_AGREEMENT, IDC_ORDER_QUANTITY}};
    ::SetWindowText(Field(IDC_ORDER_QUANTITY), "300");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quantity);
        Ticket("100002", 1, c.quantity, 0, c.focus);
        EXPECT_EQ(FieldText(IDC_ORDER_QUANTITY), c.shown);
        EXPECT_TRUE(Focused(c.focused));
        EXPECT_EQ(FieldText(IDC_ORDER_PRICE), "11.50") << "no price leaves the price";
    }
    // A product the table lacks changes nothing.
    Ticket("999999", 1, 100, 1, TICKETFOCUS_PRICE);
    // The unknown code is dropped as a whole: the product of the preceding ticket remains
    // selected.
    EXPECT_EQ(panel->GetCode(), "100002");
}

// A hidden panel only notes what has changed and catches up when it is shown, so the account list
// is examined after the window is visible again.
TEST_F(OrderEntry, AccountChangeRefillsTheAccountsWithAProductSelected)
{
    Open();
    TypeCode("100001");
    panel->ShowWindow(SW_HIDE);
    panel->SendMessage(WM_DATA_CHANGED, 0x4000000, 0);
    EXPECT_NE(panel->GetPendingBits(), 0u) << "kept while hidden";
    panel->ShowWindow(SW_SHOW);
    uitest::Pump();
    EXPECT_EQ(panel->GetPendingBits(), 0u);
    CComboBox* accounts = (CComboBox*)panel->GetDlgItem(IDC_ORDER_ACCOUNT);
    // A count of one also shows that the list was rebuilt and not added to.
    EXPECT_EQ(accounts->GetCount(), 1) << "the customer's usable account, whatever the product";
    EXPECT_EQ(panel->GetAccount(), kSimInvestor.account);
    Type(Field(IDC_ORDER_QUANTITY), "100");
    uitest::PushAnswer(IDYES);
    Submit();
    EXPECT_EQ(Orders().size(), 1u) << "orders go on after the account change";
}

// The link state is put into the global as well as into the message, and the button must follow in
// both directions.
TEST_F(OrderEntry, LinkStateEnablesTheSubmitButton)
{
    Open();
    g_nConnState = 0;
    panel->SendMessage(WM_TRADE_COMMAND, 24, 0);
    EXPECT_FALSE(::IsWindowEnabled(Field(IDOK)));
    g_nConnState = 1;
    panel->SendMessage(WM_TRADE_COMMAND, 24, 1);
    EXPECT_TRUE(::IsWindowEnabled(Field(IDOK)));
}

TEST_F(OrderEntry, StepKeysAndFocusHints)
{
    Open();
    TypeCode("100001");
    ::SetFocus(Field(IDC_ORDER_PRICE));
    uitest::Pump();
    // The log must hold an entry before back() may be used.
    ASSERT_FALSE(pagetest::StatusLog().empty());
    EXPECT_EQ(pagetest::StatusLog().back().text, "输入申报价格， ＋－ 调整");
    // The "=" key steps up without Shift. One step is 0.01: 6.64 becomes 6.65, and two steps down
    // lead to 6.63.
    uitest::TypeKey(Field(IDC_ORDER_PRICE), Qt::Key_Equal, Qt::NoModifier, "=");
    uitest::Pump();
    EXPECT_EQ(FieldText(IDC_ORDER_PRICE), "6.65");
    uitest::TypeKey(Field(IDC_ORDER_PRICE), Qt::Key_Minus, Qt::NoModifier, "-");
    uitest::TypeKey(Field(IDC_ORDER_PRICE), Qt::Key_Minus, Qt::NoModifier, "-");
    uitest::Pump();
    EXPECT_EQ(FieldText(IDC_ORDER_PRICE), "6.63");
    ::SetFocus(Field(IDC_ORDER_QUANTITY));
    uitest::Pump();
    EXPECT_EQ(pagetest::StatusLog().back().text, "输入申报数量， ＋－ 调整");
}
} // namespace

namespace
{
// Recognises the dialog by two of its controls, so it depends neither on the title, which varies
// with the product, nor on the window class.
bool IsAddressDialog(HWND h)
{
    return ::GetDlgItem(h, IDC_ADDRESS_CONSIGNEE) && ::GetDlgItem(h, IDC_ADDRESS_METHOD);
}
} // namespace

// Delivery matters to the buyer: only a buy of this product opens the address dialog, and
// cancelling it abandons the order. The sell goes out without a dialog but still carries tag 730,
// left empty.
TEST_F(OrderEntry, GoodsToBeDeliveredAskForTheAddressOnlyWhenBought)
{
    const struct
    {
        const char* what;
        const char* category;
        int answer; // the address dialog's button, 0 when it must not show
        size_t orders;
    } cases[] = {{"buy", "买入", IDC_ADDRESS_OK, 1}, {"buy, no address", "买入", IDC_ADDRESS_CANCEL, 0},
                 {"sell", "卖出", 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Open();
        sim.Server().ClearRequests();
        std::string title;
        // In place before the submit, because the dialog is modal and the click does not return
        // until the callback has pressed a button.
        CModalWatcher watcher(&IsAddressDialog,
                              [&](HWND dlg)
                              {
                                  title = Text(CWnd::FromHandle(dlg), IDC_ADDRESS_TITLE);
                                  // Should the dialog appear for a sell, it is cancelled so that
                                  // the run continues and the count below reports it, instead of
                                  // waiting for input.
                                  HWND button = ::GetDlgItem(dlg, c.answer ? c.answer : IDC_ADDRESS_CANCEL);
                                  ClickItem(button);
                              });
        TypeCode("100005");
        Choose(Field(IDC_ORDER_CATEGORY), c.category);
        Retype(Field(IDC_ORDER_PRICE), "17.60");
        Retype(Field(IDC_ORDER_QUANTITY), "100");
        uitest::ClearShown();
        // Used only when the order gets as far as the confirmation. The address is asked first, so
        // after a cancelled address this answer stays in the queue.
        uitest::PushAnswer(IDYES); // 申报确认
        Submit();
        EXPECT_EQ(watcher.seen, c.answer ? 1 : 0);
        auto sent = Orders();
        ASSERT_EQ(sent.size(), c.orders);
        if (c.answer)
            EXPECT_EQ(title, "100005:北山林场");
        if (c.orders)
        {
            // The address goes with the order of goods, empty when none was asked.
            EXPECT_NE(sent[0].items.Find(730), nullptr);
            EXPECT_EQ(sent[0].items.Get(730),
                      c.answer ? "收货人:张伟,收货地址:北京市北京市东城区北京市东城区东长安街1号,邮编:100000,"
                                 "收货人手机:13800000001,收货区域:北京市北京市东城区,收货方式:物流"
                               : "");
        }
        else
            EXPECT_TRUE(Boxes().empty()) << "nothing is asked after the refused address";
        // Removes that unused answer before the next pass, where it would be taken for a reply to
        // another question.
        uitest::ClearAnswers();
        panel->DestroyWindow();
        panel.reset();
    }
}

// A trading day of customer 010000000001 against the loopback exchange: the
// real program and brindle-sim as processes of their own, the program driven
// only through its windows over the automation channel (keys and clicks on
// controls found by their ids, answers to its message boxes), as a person
// would. Each step is named in the log. With BRINDLE_E2E_SCREENS naming a
// folder, the main screens of the run are written there as PNG files.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/CodePage.h"
#include "tests/e2e/AutomationClient.h"
#include "tests/e2e/ProgramRun.h"

namespace
{
// The program's control ids, as its resources number them.
const int kIdOk = 1, kIdCancel = 2;
const int kLoginPassword = 1010, kLoginAccount = 1043, kLoginCaptchaInput = 1615, kLoginCaptchaPicture = 1617;
const int kPageTabs = 1001, kCategoryTabs = 1002, kTradeTree = 1153;
const int kStatusServer = 1057, kStatusClock = 1056, kStatusFunds = 1089;
const int kQuoteGrid = 1046;
const int kOrderCategory = 1004, kOrderCode = 1009, kOrderPrice = 1015, kOrderQuantity = 1027, kOrderName = 1017;
const int kPageRefresh = 1042, kTodayOrderGrid = 1035, kTodayOrderCancel = 1039;
const int kIdYes = 6, kIdNo = 7;
const int kQuoteBuyPrice = 1005, kQuoteBuyQuantity = 1011, kQuoteSellPrice = 1019, kQuoteSellQuantity = 1016;
const int kHoldingGrid = 1031, kTodayTradeGrid = 1019, kFundDetailGrid = 1154;
const int kToolExit = 32810;
const int kPreOrderGrid = 1110, kPreOrderSend = 1267;
const int kDayChart = 1189;
const int kToolLock = 32819, kLockPassword = 1041;
const int kHistoryFrom = 1082;
const int kBankKind = 1054, kBankCurrency = 1169, kBankBank = 1171, kBankAccount = 1172, kBankAmount = 1174;
const int kBankPassword = 1175, kBankTradePassword = 1176, kTransferGrid = 1180;

const char* const kCustomer = "010000000001";
const char* const kPassword = "111111";

// The channel speaks UTF-8; this file's literals are GBK in the binary.
std::string U(const char* gbk) { return GbkToUtf8(gbk); }

// Rows as text, for failure messages.
std::string Joined(const CAutomationClient::Rows& rows)
{
    std::string out;
    for (auto& row : rows)
    {
        out += "\n ";
        for (auto& f : row)
            out += f + " | ";
    }
    return out;
}

// The index of the column with that title (-1 when none).
int Column(const CAutomationClient::Rows& columns, const char* title)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].empty() && columns[i][0] == U(title))
            return (int)i;
    return -1;
}

void Step(const char* text)
{
    static const auto start = std::chrono::steady_clock::now();
    double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("[e2e %6.1fs] %s\n", at, GbkToUtf8(text).c_str());
    fflush(stdout);
}

class TradingDay : public ::testing::Test
{
protected:
    CProgramRun run;
    CAutomationClient ui;
    std::string screens;

    void SetUp() override
    {
        const char* s = getenv("BRINDLE_E2E_SCREENS");
        if (s && *s)
        {
            screens = s;
            mkdir(screens.c_str(), 0755);
        }
        std::string error;
        ASSERT_TRUE(run.StartExchange(500, "", &error)) << error;
    }

    void TearDown() override
    {
        if (HasFailure())
        {
            printf("---- program output ----\n%s\n---- exchange output ----\n%s\n", run.ProgramLog().c_str(),
                   run.ExchangeLog().c_str());
            if (ui.Connected())
                for (auto& row : ui.Ask({"shown"}).rows)
                    printf("shown: %s | %s | %s\n", row[0].c_str(), row[1].c_str(), row.size() > 2 ? row[2].c_str() : "");
        }
    }

    void StartProgram(const std::string& systemLines)
    {
        std::string error;
        ASSERT_TRUE(run.StartProgram(systemLines, &error)) << error;
        ASSERT_TRUE(ui.Connect(run.SocketPath(), 20000, &error)) << error << "\n" << run.ProgramLog();
    }

    void Picture(const std::string& window, const char* name)
    {
        if (!screens.empty())
            ui.Must({"png", window, screens + "/" + name});
    }

    // The login dialog once it is up.
    std::string WaitLogin()
    {
        std::string dlg;
        EXPECT_TRUE(CAutomationClient::WaitUntil(20000, [&] { return !(dlg = ui.FindTopWith(kLoginAccount)).empty(); }))
            << "no login dialog";
        return dlg;
    }

    // The message box with that caption once it is shown: its text.
    std::string WaitMessageBox(const std::string& caption, std::string* box)
    {
        EXPECT_TRUE(CAutomationClient::WaitUntil(20000, [&] { return !(*box = ui.FindTopCaption(caption)).empty(); }))
            << "no message box " << caption;
        if (box->empty())
            return std::string();
        auto shown = ui.Must({"shown"});
        return shown.empty() ? std::string() : shown.back()[2];
    }

    // Closes a message box by its OK button, as a person does.
    void CloseMessageBox(const std::string& box)
    {
        ui.Must({"click", ui.Find(box, kIdOk)});
        EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return !ui.Visible(box); })) << "the box stays";
    }

    // Shows the page of that tab title by a click on its tab.
    void ShowPage(const std::string& main, const char* title)
    {
        std::string tabs = ui.Find(main, kPageTabs);
        auto rows = ui.Must({"rows", tabs});
        int index = -1;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i][0] == U(title))
                index = (int)i;
        ASSERT_GE(index, 0) << "no page tab " << U(title);
        auto chosen = [&] { return ui.Must({"rows", tabs})[(size_t)index][1] == "1"; };
        // A tab out of the row's view is brought into it by the row's scroll
        // arrows (id 1), one tab a click, as a person does: leftwards first,
        // then rightwards from the row's start.
        for (int side = 0; side < 2 && !chosen(); ++side)
            for (size_t tries = 0; tries <= rows.size(); ++tries)
            {
                auto clicked = ui.Ask({"clickitem", tabs, std::to_string(index)});
                if (clicked.ok && CAutomationClient::WaitUntil(1000, chosen))
                    break;
                auto arrows = ui.Ask({"find", tabs, "1"});
                if (!arrows.ok)
                    break;
                auto box = ui.Must({"state", arrows.rows[0][0]});
                int width = atoi(box[0][6].c_str()) - atoi(box[0][4].c_str());
                int height = atoi(box[0][7].c_str()) - atoi(box[0][5].c_str());
                // A tab half under the arrows took the click on the left
                // arrow: one more to the right makes up for it.
                for (int k = side && clicked.ok ? 2 : 1; k > 0; --k)
                    ui.Must({"click", arrows.rows[0][0], std::to_string(side ? width - 4 : 4),
                             std::to_string(height / 2)});
            }
        EXPECT_TRUE(CAutomationClient::WaitUntil(5000, chosen)) << "the tab of " << U(title) << " is not chosen";
    }

    // The rows of a page's grid once its query has filled at least min rows.
    CAutomationClient::Rows GridRows(const std::string& grid, size_t min)
    {
        CAutomationClient::Rows rows;
        EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return (rows = ui.Must({"rows", grid})).size() >= min; }))
            << "the grid has " << rows.size() << " rows";
        return rows;
    }

    // Answers the message box with that caption by a click on one of its
    // buttons; its text.
    std::string AnswerBox(const char* caption, int button)
    {
        std::string box;
        std::string text = WaitMessageBox(U(caption), &box);
        if (box.empty())
            return text;
        ui.Must({"click", ui.Find(box, button)});
        EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return !ui.Visible(box); })) << "the box stays";
        return text;
    }

    // Presses 下单/确认 of the order entry panel and answers what follows:
    // yes to the question (its text in *question), no to the voucher, OK to
    // the server's answer, whose text it gives back.
    std::string Submit(const std::string& panel, const char* answerCaption, std::string* question)
    {
        ui.Must({"click", ui.Find(panel, kIdOk)});
        *question = AnswerBox("申报确认", kIdYes);
        std::string answer;
        EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
            if (std::string box = ui.FindTopCaption(U("打印凭证")); !box.empty())
                ui.Must({"click", ui.Find(box, kIdNo)});
            return !ui.FindTopCaption(U(answerCaption)).empty();
        })) << "no answer " << U(answerCaption);
        return AnswerBox(answerCaption, kIdOk);
    }

    // Logs in with the right password; the main window.
    std::string LogIn(const char* customer, const char* password)
    {
        std::string dlg = WaitLogin();
        if (dlg.empty())
            return dlg;
        Retype(ui.Find(dlg, kLoginAccount), customer);
        ui.Must({"type", ui.Find(dlg, kLoginPassword), password});
        ui.Must({"click", ui.Find(dlg, kIdOk)});
        std::string main;
        EXPECT_TRUE(CAutomationClient::WaitUntil(30000, [&] { return !(main = ui.FindTopWith(kTradeTree)).empty() && ui.Visible(ui.Find(main, kPageTabs)); }))
            << "no main window after the login";
        return main;
    }

    // The visible order entry panel of the main window.
    std::string OrderPanel(const std::string& main)
    {
        for (auto& c : ui.Must({"controls", main}))
            if (c[2] == std::to_string(kOrderCode) && c[5] == "1")
                return c[1];
        return std::string();
    }

    // Chooses a trade category from the order panel's box.
    void ChooseCategory(const std::string& panel, const char* text) { ChooseFromBox(panel, kOrderCategory, text); }

    // Chooses an entry of a panel's drop-down list box: its list opened by
    // a click, the item clicked.
    void ChooseFromBox(const std::string& panel, int id, const char* text)
    {
        std::string category = ui.Find(panel, id);
        ui.Must({"click", category});
        std::string list;
        EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] {
            for (auto& w : ui.Must({"windows"}))
                if (w[1] == "ComboLBox" && w[3] == "1")
                    list = w[0];
            return !list.empty();
        })) << "the category list does not open";
        if (!list.empty())
        {
            auto items = ui.Must({"rows", list});
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i][0] == U(text))
                    ui.Must({"clickitem", list, std::to_string(i)});
            EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return !ui.Visible(list); }))
                << "the list stays open: " << Joined(items);
        }
        EXPECT_EQ(ui.Text(category), U(text));
    }

    // Replaces an edit's text as a person does: select it all, type over it.
    // Just after the login the order panel writes its product's code into
    // its field once more when the product data comes in; a text the
    // program replaced while it was typed is typed again, as a person
    // seeing it would (three times at most).
    void Retype(const std::string& edit, const char* text)
    {
        std::string now;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            ui.Must({"key", edit, "End"});
            ui.Must({"key", edit, "shift+Home"});
            ui.Must({"type", edit, text});
            if ((now = ui.Text(edit)) == text)
                break;
            printf("[e2e] the field shows %s after %s was typed: typed again\n", now.c_str(), text);
        }
        EXPECT_EQ(now, text);
    }

    // An order through the order entry panel: the code, the trade category
    // 买入, the price, the quantity, 下单, yes to the question and
    // the voucher answer; the order number of the server's answer.
    std::string PlaceOrder(const std::string& panel, const char* code, const char* price, const char* quantity,
                           bool voucher = false)
    {
        Retype(ui.Find(panel, kOrderCode), code);
        EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return !ui.Text(ui.Find(panel, kOrderName)).empty(); }))
            << "the code names no product";
        ChooseCategory(panel, "买入");
        Retype(ui.Find(panel, kOrderPrice), price);
        Retype(ui.Find(panel, kOrderQuantity), quantity);
        ui.Must({"click", ui.Find(panel, kIdOk)});
        std::string question = AnswerBox("申报确认", kIdYes);
        EXPECT_NE(question.find(code), std::string::npos) << question;
        AnswerBox("打印凭证", voucher ? kIdYes : kIdNo);
        std::string answer = AnswerBox("申报提示", kIdOk);
        // "委托成功,委托号:N", worded "申报" where the exchange takes declarations.
        size_t at = answer.rfind(':');
        EXPECT_TRUE(answer.find(U("成功")) != std::string::npos && at != std::string::npos) << answer;
        return at == std::string::npos ? std::string() : answer.substr(at + 1);
    }

    // The page that holds the control of that id.
    std::string ParentOf(const std::string& main, const std::string& child)
    {
        for (auto& c : ui.Must({"controls", main}))
            if (c[0] == child)
                return c[1];
        return std::string();
    }

    // 退出 of the tool strip: the program ends by itself with status 0, its
    // background cycle and every request stopped within their bounds (the
    // teardown says so on its output when one is not).
    void ExitProgram(const std::string& main)
    {
        auto start = std::chrono::steady_clock::now();
        ui.Must({"click", ui.Find(main, kToolExit)});
        int status = -2;
        ASSERT_TRUE(run.WaitProgramExit(60000, &status)) << "the program did not end";
        EXPECT_EQ(status, 0);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("[e2e] the program ended %.1f s after the exit button\n", took);
        std::string log = run.ProgramLog();
        EXPECT_EQ(log.find("did not end at close"), std::string::npos) << log;
        EXPECT_EQ(log.find("still open at close"), std::string::npos) << log;
        ui.Disconnect();
    }

    // Types the password and presses 登录; a refused login shows the
    // server's text, which comes back after the box is closed.
    std::string LoginRefused(const std::string& dlg, const char* password)
    {
        ui.Must({"type", ui.Find(dlg, kLoginPassword), password});
        ui.Must({"click", ui.Find(dlg, kIdOk)});
        std::string box;
        std::string text = WaitMessageBox(U("交易登录"), &box);
        if (!box.empty())
            CloseMessageBox(box);
        return text;
    }
};
} // namespace

TEST_F(TradingDay, LoginMainWindowAndTrading)
{
    // ---- step 1a: wrong passwords are counted; the captcha comes after the
    // threshold and a wrong answer to it sends nothing; 退出 ends the program.
    Step("step 1: login - two wrong passwords switch the captcha on (threshold 2)");
    StartProgram("SecurityThreshold=2\nHideaccount=0\n");
    std::string dlg = WaitLogin();
    ASSERT_FALSE(dlg.empty());
    std::string account = ui.Find(dlg, kLoginAccount);
    std::string captcha = ui.Find(dlg, kLoginCaptchaInput);
    EXPECT_FALSE(ui.Visible(captcha)) << "no captcha before a failure";
    ui.Must({"type", account, kCustomer});
    EXPECT_NE(LoginRefused(dlg, "000000").find(U("交易密码错误")), std::string::npos) << "the server's text";
    EXPECT_EQ(ui.Text(ui.Find(dlg, kLoginPassword)), "") << "the password is emptied";
    EXPECT_EQ(ui.Text(account), kCustomer) << "the account stays";
    EXPECT_FALSE(ui.Visible(captcha)) << "one failure is below the threshold";
    EXPECT_NE(LoginRefused(dlg, "123123").find(U("交易密码错误")), std::string::npos);
    EXPECT_TRUE(ui.Visible(captcha)) << "the second failure reaches the threshold";
    EXPECT_TRUE(ui.Visible(ui.Find(dlg, kLoginCaptchaPicture)));
    Picture(dlg, "e2e-login-captcha.png");

    Step("step 1: login - a wrong captcha answer sends nothing");
    size_t boxes = ui.Must({"shown"}).size();
    ui.Must({"type", ui.Find(dlg, kLoginPassword), kPassword});
    ui.Must({"type", captcha, "12345"}); // the captcha is letters only
    ui.Must({"click", ui.Find(dlg, kIdOk)});
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Text(captcha).empty(); }))
        << "the wrong answer is emptied";
    EXPECT_EQ(ui.One({"focus"}), captcha);
    EXPECT_FALSE(CAutomationClient::WaitUntil(1500, [&] { return ui.Must({"shown"}).size() > boxes; }))
        << "no attempt was made";
    EXPECT_TRUE(ui.Enabled(ui.Find(dlg, kIdOk)));

    Step("step 1: login - 退出 ends the program");
    ui.Must({"click", ui.Find(dlg, kIdCancel)});
    int status = -2;
    ASSERT_TRUE(run.WaitProgramExit(15000, &status)) << "the program did not end";
    EXPECT_EQ(status, 0);
    ui.Disconnect();

    // ---- step 1b: a new start; one wrong password, then the right one.
    Step("step 1: login - refused with the server's text, then logged in");
    StartProgram("SecurityThreshold=2\nHideaccount=0\n");
    dlg = WaitLogin();
    ASSERT_FALSE(dlg.empty());
    ui.Must({"type", ui.Find(dlg, kLoginAccount), kCustomer});
    EXPECT_NE(LoginRefused(dlg, "999999").find(U("交易密码错误")), std::string::npos);
    ui.Must({"type", ui.Find(dlg, kLoginPassword), kPassword});
    Picture(dlg, "e2e-login.png");
    ui.Must({"click", ui.Find(dlg, kIdOk)});
    std::string main;
    ASSERT_TRUE(CAutomationClient::WaitUntil(30000, [&] { return !(main = ui.FindTopWith(kTradeTree)).empty() && ui.Visible(ui.Find(main, kPageTabs)); }))
        << "no main window after the login";
    EXPECT_FALSE(ui.Visible(dlg)) << "the login dialog is gone";

    // ---- step 2: the main window.
    Step("step 2: main window - page tabs, category tabs and the trade tree");
    auto pageTabs = ui.Must({"rows", ui.Find(main, kPageTabs)});
    ASSERT_FALSE(pageTabs.empty());
    EXPECT_EQ(pageTabs[0][0], U("委托"));
    EXPECT_EQ(pageTabs[0][1], "1") << "the first page is shown";
    auto categories = ui.Must({"rows", ui.Find(main, kCategoryTabs)});
    ASSERT_FALSE(categories.empty());
    EXPECT_EQ(categories[0][0], U("全部"));
    std::string tree = ui.Find(main, kTradeTree);
    auto treeRows = ui.Must({"rows", tree});
    ASSERT_EQ(treeRows.size(), 4u);
    EXPECT_EQ(treeRows[0][1], U("买入"));
    EXPECT_EQ(treeRows[3][1], U("充值提现"));
    if (pageTabs.size() > 1)
    {
        // A click on the second tab shows its page.
        ui.Must({"clickitem", ui.Find(main, kPageTabs), "1"});
        EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] {
            auto rows = ui.Must({"rows", ui.Find(main, kPageTabs)});
            return rows.size() > 1 && rows[1][1] == "1";
        }));
        ui.Must({"clickitem", ui.Find(main, kPageTabs), "0"});
    }

    Step("step 2: main window - the status bar's link state and server time");
    std::string server = ui.Find(main, kStatusServer);
    std::string serverText = ui.Text(server);
    EXPECT_EQ(serverText.rfind(U("本地交易中心 ("), 0), 0u) << serverText;
    EXPECT_EQ(serverText.find(U("断开")), std::string::npos) << serverText;
    std::string clock = ui.Find(main, kStatusClock);
    // The exchange runs on this machine: its time is ours, within the
    // clock's step, once the status bar has shown it.
    std::string first;
    auto nearNow = [](const std::string& text) {
        int h = 0, m = 0, s = 0;
        if (text.size() != 8 || sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) != 3)
            return false;
        time_t now = time(nullptr);
        struct tm local{};
        localtime_r(&now, &local);
        int diff = std::abs((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) - (h * 3600 + m * 60 + s));
        return diff <= 5 || diff >= 86400 - 5;
    };
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return nearNow(first = ui.Text(clock)); }))
        << "server time " << first;
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Text(clock) != first; })) << "the clock runs";

    Step("step 2: main window - the quote table with moving quotes");
    std::string grid = ui.Find(main, kQuoteGrid);
    auto columns = ui.Must({"columns", grid});
    int code = Column(columns, "股权代码"), last = Column(columns, "最新价"), volume = Column(columns, "成交数量");
    ASSERT_TRUE(code >= 0 && last >= 0 && volume >= 0) << "quote columns";
    auto quotes = ui.Must({"rows", grid});
    ASSERT_EQ(quotes.size(), 30u) << "the fixture's thirty products";
    EXPECT_EQ(quotes[0][code], "100001");
    EXPECT_EQ(quotes[29][code], "100030");
    // The exchange trades on its own every half second: the table follows.
    EXPECT_TRUE(CAutomationClient::WaitUntil(20000, [&] {
        auto now = ui.Must({"rows", grid});
        for (size_t r = 0; r < now.size() && r < quotes.size(); ++r)
            if (now[r][last] != quotes[r][last] || now[r][volume] != quotes[r][volume])
                return true;
        return false;
    })) << "no quote moved";
    Picture(main, "e2e-main.png");

    // ---- step 3: the account as the pages show it.
    Step("step 3: account pages - holdings, today's trades and fund details by their tabs");
    ShowPage(main, "股份余额");
    std::string holdingGrid = ui.Find(main, kHoldingGrid);
    EXPECT_TRUE(ui.Visible(holdingGrid));
    auto holdingColumns = ui.Must({"columns", holdingGrid});
    int holdingCode = Column(holdingColumns, "股权代码"), holdingQuantity = Column(holdingColumns, "股权数量");
    ASSERT_TRUE(holdingCode >= 0 && holdingQuantity >= 0) << "holding columns";
    auto holdings = GridRows(holdingGrid, 3);
    std::map<std::string, std::string> held;
    for (auto& row : holdings)
        held[row[(size_t)holdingCode]] = row[(size_t)holdingQuantity];
    EXPECT_EQ(held, (std::map<std::string, std::string>{{"100001", "5000"}, {"100002", "5000"}, {"100005", "5000"}}))
        << "the fixture's holdings of 010000000001";
    Picture(main, "e2e-holdings.png");
    ShowPage(main, "当日成交");
    EXPECT_TRUE(ui.Visible(ui.Find(main, kTodayTradeGrid)));
    ShowPage(main, "资金明细");
    EXPECT_TRUE(ui.Visible(ui.Find(main, kFundDetailGrid)));

    // ---- step 3: orders through the order entry panel beside the tree.
    Step("step 3: order entry - a limit buy below the book rests and shows in today's orders");
    std::string panel;
    for (auto& c : ui.Must({"controls", main}))
        if (c[2] == std::to_string(kOrderCode) && c[5] == "1")
            panel = c[1];
    ASSERT_FALSE(panel.empty()) << "no order entry panel";
    std::string resting = PlaceOrder(panel, "100001", "5.00", "200");
    ASSERT_FALSE(resting.empty());
    ShowPage(main, "委托");
    std::string orderGrid = ui.Find(main, kTodayOrderGrid);
    auto orderColumns = ui.Must({"columns", orderGrid});
    int orderNumber = Column(orderColumns, "委托号");
    ASSERT_GE(orderNumber, 0);
    int restingRow = -1;
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
        auto rows = ui.Must({"rows", orderGrid});
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r][(size_t)orderNumber] == resting)
                restingRow = (int)r;
        return restingRow >= 0;
    })) << "order " << resting << " is not in today's orders";
    Picture(main, "e2e-today-orders.png");

    Step("step 3: order entry - the resting order cancelled from today's orders");
    if (restingRow >= 0)
    {
        ui.Must({"clickitem", orderGrid, std::to_string(restingRow)});
        ui.Must({"click", ui.Find(main, kTodayOrderCancel)});
        // The question and the summary each come when the settings ask for them.
        std::string summary;
        CAutomationClient::WaitUntil(5000, [&] {
            std::string box = ui.FindTopCaption(U("撤单"));
            if (box.empty())
                return false;
            auto yes = ui.Ask({"find", box, std::to_string(kIdYes)});
            auto shown = ui.Must({"shown"});
            if (!shown.empty())
                summary = shown.back()[2];
            ui.Must({"click", yes.ok ? yes.rows[0][0] : ui.Find(box, kIdOk)});
            return !yes.ok;
        });
        if (!summary.empty())
        {
            EXPECT_NE(summary.find(U("成功")), std::string::npos) << summary;
        }
        // The page lists the orders that can still be cancelled (可撤订单).
        EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
            for (auto& row : ui.Must({"rows", orderGrid}))
                if (row[(size_t)orderNumber] == resting)
                    return false;
            return true;
        })) << "order " << resting << " is still open: " << Joined(ui.Must({"rows", orderGrid}));
    }

    Step("step 3: order entry - a buy that crosses the book trades; trades, holdings and funds follow");
    std::string fundsBefore = ui.Text(ui.Find(main, kStatusFunds));
    // A limit above the best ask (6.64 in the fixture) trades at the ask.
    std::string traded = PlaceOrder(panel, "100001", "7.00", "300");
    ASSERT_FALSE(traded.empty());
    ShowPage(main, "当日成交");
    std::string tradeGrid = ui.Find(main, kTodayTradeGrid);
    std::string tradePage;
    for (auto& c : ui.Must({"controls", main}))
        if (c[0] == tradeGrid)
            tradePage = c[1];
    ui.Must({"click", ui.Find(tradePage, kPageRefresh)});
    int tradeOrder = Column(ui.Must({"columns", tradeGrid}), "委托号");
    ASSERT_GE(tradeOrder, 0);
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
        for (auto& row : ui.Must({"rows", tradeGrid}))
            if (row[(size_t)tradeOrder] == traded)
                return true;
        return false;
    })) << "no trade of order " << traded << ": " << Joined(ui.Must({"rows", tradeGrid}));
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return ui.Text(ui.Find(main, kStatusFunds)) != fundsBefore; }))
        << "the available funds stay " << fundsBefore;
    ShowPage(main, "股份余额");
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
        for (auto& row : ui.Must({"rows", ui.Find(main, kHoldingGrid)}))
            if (row[(size_t)holdingCode] == "100001")
                return row[(size_t)holdingQuantity] == "5300";
        return false;
    })) << "the holding of 100001 grows by 300: " << Joined(ui.Must({"rows", ui.Find(main, kHoldingGrid)}));
    Picture(main, "e2e-after-trade.png");

    // ---- step 4: a sale from a holding's ticket.
    Step("step 4: a sell from a holding's ticket (double click in the holdings)");
    {
        std::string grid = ui.Find(main, kHoldingGrid);
        auto rows = GridRows(grid, 3);
        int row = -1;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r][(size_t)holdingCode] == "100002")
                row = (int)r;
        ASSERT_GE(row, 0);
        ui.Must({"clickitem", grid, std::to_string(row), "double"});
        EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Text(ui.Find(panel, kOrderCode)) == "100002"; }))
            << "the ticket does not fill the order panel";
        EXPECT_EQ(ui.Text(ui.Find(panel, kOrderQuantity)), "5000") << "the ticket offers the whole holding";
        // Where the exchange takes declarations the ticket's side is left to
        // the customer: the sale is chosen in the box.
        ChooseCategory(panel, "卖出");
        Retype(ui.Find(panel, kOrderQuantity), "1000");
        std::string question;
        std::string answer = Submit(panel, "申报提示", &question);
        EXPECT_NE(question.find(U("卖出 100002 数量:1000")), std::string::npos) << question;
        EXPECT_NE(answer.find(U("成功")), std::string::npos) << answer;
        ui.Must({"click", ui.Find(ui.Find(main, kPageTabs), kPageRefresh)});
        int sold = Column(holdingColumns, "当日委卖数量");
        ASSERT_GE(sold, 0);
        EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
            for (auto& r : ui.Must({"rows", grid}))
                if (r[(size_t)holdingCode] == "100002")
                    return r[(size_t)sold] == "1000";
            return false;
        })) << "the holding does not show the sale: " << Joined(ui.Must({"rows", grid}));
    }

    // ---- step 5: the charts of a product.
    Step("step 5: charts - the quote table's K-line and time-sharing views (F5, Esc)");
    // The two chart views lie in the quote table panel beside its grid.
    std::string quotePanel;
    for (auto& c : ui.Must({"controls", main}))
        if (c[0] == grid)
            quotePanel = c[1];
    std::vector<std::string> views;
    for (auto& c : ui.Must({"controls", quotePanel}))
        if (c[1] == quotePanel && c[3].rfind("Afx:", 0) == 0)
            views.push_back(c[0]);
    ASSERT_EQ(views.size(), 2u) << "the K-line and the time-sharing view";
    ui.Must({"clickitem", grid, "0"});
    ui.Must({"key", grid, "F5"});
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return !ui.Visible(grid) && ui.Visible(views[0]); }))
        << "F5 shows the K-line view in the grid's place";
    Picture(main, "e2e-quote-kline.png");
    ui.Must({"key", "0", "F5"});
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Visible(views[1]) && !ui.Visible(views[0]); }))
        << "F5 again shows the time-sharing view";
    Picture(main, "e2e-quote-tline.png");
    ui.Must({"key", "0", "Escape"});
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Visible(grid) && !ui.Visible(views[1]); }))
        << "Esc brings the quote table back";

    // ---- the end of the day: 退出 closes the main window and the program.
    Step("exit - the tool strip's 退出 ends the program");
    ExitProgram(main);

    // ---- step 4: the market maker's two-sided quote, in a run of its own.
    Step("step 4: the market maker 010000000009 quotes both sides of 100001");
    StartProgram("SecurityThreshold=2\nHideaccount=0\n");
    main = LogIn("010000000009", "999999");
    ASSERT_FALSE(main.empty());
    panel = OrderPanel(main);
    ASSERT_FALSE(panel.empty());
    Retype(ui.Find(panel, kOrderCode), "100001");
    std::string buyPrice = ui.Find(panel, kQuoteBuyPrice);
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Visible(buyPrice); }))
        << "a made product brings the two-sided layout";
    Retype(buyPrice, "6.61");
    Retype(ui.Find(panel, kQuoteBuyQuantity), "2000");
    Retype(ui.Find(panel, kQuoteSellPrice), "6.69");
    Retype(ui.Find(panel, kQuoteSellQuantity), "2000");
    Picture(main, "e2e-maker-quote.png");
    std::string question;
    std::string answer = Submit(panel, "做市报价", &question);
    EXPECT_NE(question.find(U("买入价格:6.61 数量:2000 卖出价格:6.69 数量:2000")), std::string::npos) << question;
    EXPECT_EQ(answer.rfind(U("做市报价成功"), 0), 0u) << answer;
    ExitProgram(main);
}

namespace
{
// The text of a PDF file as pdftotext reads it ("" when it cannot).
std::string PdfText(const std::string& path)
{
    std::string text;
    if (FILE* p = popen(("pdftotext -enc UTF-8 '" + path + "' - 2>/dev/null").c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        pclose(p);
    }
    return text;
}

// How many pixels of a PNG file have that colour (0 when it cannot be read).
size_t PixelsOf(const std::string& path, QRgb colour)
{
    QImage image(QString::fromStdString(path));
    size_t n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}
} // namespace

TEST_F(TradingDay, PreOrderChartsVoucherAndBankTransfer)
{
    // Vouchers go to a PDF file, the platform's print to file.
    std::string pdf = run.Folder() + "/voucher.pdf";
    std::string error;
    ASSERT_TRUE(run.StartProgram("SecurityThreshold=2\nHideaccount=0\n", &error, {"BRINDLE_PRINT_PDF=" + pdf}))
        << error;
    ASSERT_TRUE(ui.Connect(run.SocketPath(), 20000, &error)) << error;
    std::string main = LogIn(kCustomer, kPassword);
    ASSERT_FALSE(main.empty());
    std::string panel = OrderPanel(main);
    ASSERT_FALSE(panel.empty());

    // ---- step 5: money in from the signed bank account.
    Step("step 5: bank transfer - the 银行转帐 tab brings the bank transfer panel beside the tree");
    ShowPage(main, "银行转帐");
    std::string bank;
    ASSERT_TRUE(CAutomationClient::WaitUntil(5000, [&] {
        for (auto& c : ui.Must({"controls", main}))
            if (c[2] == std::to_string(kBankAmount) && c[5] == "1")
                bank = c[1];
        return !bank.empty();
    })) << "no bank transfer panel";
    EXPECT_FALSE(ui.Visible(panel)) << "the order entry panel makes way for it";
    std::string records = ui.Find(main, kTransferGrid);
    EXPECT_TRUE(ui.Visible(records));
    auto transferColumns = ui.Must({"columns", records});
    int transferNumber = Column(transferColumns, "申请编号"), transferAmount = Column(transferColumns, "转帐金额");
    int transferResult = Column(transferColumns, "处理结果");
    ASSERT_TRUE(transferNumber >= 0 && transferAmount >= 0 && transferResult >= 0) << Joined(transferColumns);
    std::set<std::string> earlier;
    for (auto& row : ui.Must({"rows", records}))
        earlier.insert(row[(size_t)transferNumber]);

    Step("step 5: bank transfer - 银行转交易所 of 1234.56 from the signed account, both passwords typed, 确认转账");
    ChooseFromBox(bank, kBankKind, "银行转交易所");
    ChooseFromBox(bank, kBankCurrency, "人民币");
    ChooseFromBox(bank, kBankBank, "工商银行");
    ChooseFromBox(bank, kBankAccount, "6222000000000001");
    std::string amount = ui.Find(bank, kBankAmount);
    ui.Must({"click", amount});
    ui.Must({"type", amount, "1234.56"});
    EXPECT_EQ(ui.Text(amount), "1234.56");
    // Each field is clicked and typed into as a person does. (Tab from a
    // field of the panel leaves the panel for the main window's page tabs.)
    std::string bankPassword = ui.Find(bank, kBankPassword), tradePassword = ui.Find(bank, kBankTradePassword);
    ui.Must({"click", bankPassword});
    ui.Must({"type", bankPassword, "654321"});
    ui.Must({"click", tradePassword});
    ui.Must({"type", tradePassword, kPassword});
    Picture(main, "e2e-bank-transfer.png");
    auto available = [&] {
        std::string text = ui.Text(ui.Find(main, kStatusFunds));
        size_t at = text.find(U("可用:"));
        return at == std::string::npos ? -1.0 : atof(text.c_str() + at + U("可用:").size());
    };
    // No order has frozen any money yet: the fixture's 500 000 are available.
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return std::abs(available() - 500000.0) < 0.005; }))
        << ui.Text(ui.Find(main, kStatusFunds));
    const double fundsBefore = 500000.0;
    ui.Must({"click", ui.Find(bank, kIdOk)});
    std::string told = AnswerBox("银商转账", kIdOk);
    EXPECT_NE(told.find(U("转帐申请成功")), std::string::npos) << told;
    EXPECT_EQ(ui.Text(amount), "") << "the amount is emptied";
    EXPECT_EQ(ui.Text(bankPassword), "") << "the bank password is wiped";
    EXPECT_EQ(ui.Text(tradePassword), "") << "the trading password is wiped";

    Step("step 5: bank transfer - its record in the transfer records and the available funds up by the amount");
    // The panel has the records page ask again once the server took the
    // transfer.
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
        for (auto& row : ui.Must({"rows", records}))
            if (!earlier.count(row[(size_t)transferNumber]))
                return row[(size_t)transferAmount] == "1234.56" &&
                       row[(size_t)transferResult].find(U("转帐成功")) != std::string::npos;
        return false;
    })) << "no new record of the transfer: " << Joined(ui.Must({"rows", records}));
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return std::abs(available() - (fundsBefore + 1234.56)) < 0.005; }))
        << "available funds " << available() << ", before the transfer " << fundsBefore;
    Picture(main, "e2e-transfer-records.png");

    Step("step 5: bank transfer - another page tab gives the order entry panel back");
    ShowPage(main, "委托");
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Visible(panel) && !ui.Visible(bank); }))
        << "the order entry panel does not come back";

    // ---- step 5: the voucher of an order, printed when the program asks.
    Step("step 5: voucher - a limit buy answered yes to 打印凭证 prints its voucher to PDF");
    std::string order = PlaceOrder(panel, "100003", "5.00", "100", true);
    ASSERT_FALSE(order.empty());
    std::string voucher;
    EXPECT_TRUE(CAutomationClient::WaitUntil(20000, [&] { return access(pdf.c_str(), R_OK) == 0; }))
        << "no voucher was printed to " << pdf;
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return !(voucher = PdfText(pdf)).empty(); }))
        << "pdftotext reads nothing";
    EXPECT_NE(voucher.find(U("鼎信产权交易所委托凭证")), std::string::npos) << voucher;
    EXPECT_NE(voucher.find(kCustomer), std::string::npos) << "the customer number: " << voucher;
    EXPECT_NE(voucher.find(order), std::string::npos) << "the order number " << order << ": " << voucher;
    EXPECT_NE(voucher.find("100003"), std::string::npos) << "the product code: " << voucher;

    // ---- step 4: a pre-order stored on the server, then sent.
    Step("step 4: pre-order - saved from the 预埋单 page's form");
    ShowPage(main, "预埋单");
    std::string preGrid = ui.Find(main, kPreOrderGrid);
    ASSERT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Visible(preGrid); })) << "no pre-order grid";
    std::string prePage = ParentOf(main, preGrid);
    ASSERT_FALSE(prePage.empty());
    size_t before = ui.Must({"rows", preGrid}).size();
    Retype(ui.Find(prePage, kOrderCode), "100002");
    ui.Must({"key", ui.Find(prePage, kOrderCode), "Tab"}); // the page looks the code up as it is left
    EXPECT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return !ui.Text(ui.Find(prePage, kOrderName)).empty(); }))
        << "the code names no product";
    ChooseCategory(prePage, "买入");
    Retype(ui.Find(prePage, kOrderPrice), "12.00"); // below the bids: the order rests
    Retype(ui.Find(prePage, kOrderQuantity), "400");
    Picture(main, "e2e-pre-order.png");
    ui.Must({"click", ui.Find(prePage, kIdOk)});
    std::string saved = AnswerBox("预埋单", kIdOk);
    EXPECT_NE(saved.find(U("成功")), std::string::npos) << saved;
    auto preColumns = ui.Must({"columns", preGrid});
    int preNumber = Column(preColumns, "预约号"), preResult = Column(preColumns, "处理结果");
    int preCode = Column(preColumns, "股权代码"), preQuantity = Column(preColumns, "委托数量");
    ASSERT_TRUE(preNumber >= 0 && preResult >= 0 && preCode >= 0 && preQuantity >= 0) << Joined(preColumns);
    auto preRows = GridRows(preGrid, before + 1);
    ASSERT_EQ(preRows.size(), before + 1) << Joined(preRows);
    auto& stored = preRows.back();
    EXPECT_EQ(stored[(size_t)preCode], "100002");
    EXPECT_EQ(stored[(size_t)preQuantity], "400");
    std::string preOrder = stored[(size_t)preNumber];
    EXPECT_NE(saved.find(preOrder), std::string::npos) << "the answer names the pre-order " << preOrder;

    Step("step 4: pre-order - the stored row sent by 选择发送");
    ui.Must({"clickitem", preGrid, std::to_string(preRows.size() - 1)});
    ui.Must({"click", ui.Find(prePage, kPreOrderSend)});
    std::string confirm = AnswerBox("发送预委托", kIdYes);
    EXPECT_EQ(confirm, U("确认发送当前预委托?"));
    std::string sent = AnswerBox("发送预委托", kIdOk);
    size_t colon = sent.rfind(':');
    ASSERT_TRUE(sent.find(U("已发送")) != std::string::npos && colon != std::string::npos) << sent;
    std::string sentOrder = sent.substr(colon + 1);
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
        for (auto& row : ui.Must({"rows", preGrid}))
            if (row[(size_t)preNumber] == preOrder)
                return row[(size_t)preResult].find(sentOrder) != std::string::npos;
        return false;
    })) << "the pre-order is not marked sent: " << Joined(ui.Must({"rows", preGrid}));
    // The order it made rests in today's orders.
    ShowPage(main, "委托");
    std::string orderGrid = ui.Find(main, kTodayOrderGrid);
    ui.Must({"click", ui.Find(ParentOf(main, orderGrid), kPageRefresh)});
    auto orderColumns = ui.Must({"columns", orderGrid});
    int orderNumber = Column(orderColumns, "委托号"), orderQuantity = Column(orderColumns, "委托数量");
    ASSERT_TRUE(orderNumber >= 0 && orderQuantity >= 0) << Joined(orderColumns);
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
        for (auto& row : ui.Must({"rows", orderGrid}))
            if (row[(size_t)orderNumber] == sentOrder)
                return row[(size_t)orderQuantity] == "400";
        return false;
    })) << "order " << sentOrder << " of the pre-order is not in today's orders: "
        << Joined(ui.Must({"rows", orderGrid}));

    // ---- step 5: the daily K-line page of the current product.
    Step("step 5: charts - the K线图 page draws the daily bars of the current product");
    ShowPage(main, "K线图");
    std::string chart = ui.Find(main, kDayChart);
    ASSERT_TRUE(CAutomationClient::WaitUntil(5000, [&] { return ui.Visible(chart); })) << "no day chart";
    // Falling candles and volume bars are cyan once the bars have come; an
    // empty chart shows only its frame and scales.
    std::string picture = run.Folder() + "/day-chart.png";
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] {
        ui.Must({"png", chart, picture});
        return PixelsOf(picture, qRgb(0, 255, 255)) >= 500;
    })) << "the day chart draws no bars (" << PixelsOf(picture, qRgb(0, 255, 255)) << " cyan pixels)";
    Picture(main, "e2e-day-chart.png");

    Step("exit - the tool strip's 退出 ends the program");
    ExitProgram(main);
}

TEST_F(TradingDay, LinkDropReconnectLockAndExit)
{
    // The exchange breaks every link at its 300th packet: the login and the
    // first queries pass, then a query's answer is cut off.
    std::string error;
    ASSERT_TRUE(run.StartExchange(500, "drop:300", &error)) << error;
    StartProgram("SecurityThreshold=2\nHideaccount=0\n");
    std::string main = LogIn(kCustomer, kPassword);
    ASSERT_FALSE(main.empty());
    std::string server = ui.Find(main, kStatusServer);
    ui.Must({"watch", server});

    // ---- step 6: the link breaks while queries run.
    Step("step 6: link - the exchange drops the link while history queries run; the status bar shows 断开");
    ShowPage(main, "历史委托");
    std::string history = ParentOf(main, ui.Find(main, kHistoryFrom));
    ASSERT_FALSE(history.empty());
    std::string query = ui.Find(history, kPageRefresh);
    bool dropped = false;
    EXPECT_TRUE(CAutomationClient::WaitUntil(60000, [&] {
        if (!dropped)
            ui.Ask({"click", query});
        for (auto& seen : ui.Must({"seen", server}))
            dropped |= seen[0].find(U("断开")) != std::string::npos;
        return dropped;
    })) << "the status bar never showed 断开: " << ui.Text(server);

    Step("step 6: link - the program reconnects and the next order goes through");
    std::string panel = OrderPanel(main);
    ASSERT_FALSE(panel.empty());
    // The order button is enabled only while the link stands.
    EXPECT_TRUE(CAutomationClient::WaitUntil(30000, [&] { return ui.Enabled(ui.Find(panel, kIdOk)); }))
        << "the program does not reconnect: " << ui.Text(server);
    std::string order = PlaceOrder(panel, "100001", "5.00", "100");
    EXPECT_FALSE(order.empty()) << "no order after the reconnection";
    EXPECT_EQ(ui.Text(server).find(U("断开")), std::string::npos) << ui.Text(server);

    // ---- step 6: the screen lock.
    Step("step 6: lock - 锁定 locks the screen, the trading password unlocks it");
    ui.Must({"click", ui.Find(main, kToolLock)});
    std::string lock;
    ASSERT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return !(lock = ui.FindTopWith(kLockPassword)).empty(); }))
        << "no lock dialog";
    Picture(lock, "e2e-lock.png");
    ui.Must({"type", ui.Find(lock, kLockPassword), "000000"});
    ui.Must({"click", ui.Find(lock, kIdOk)});
    std::string refused = AnswerBox("解除锁定", kIdOk);
    EXPECT_FALSE(refused.empty()) << "a wrong password is refused";
    EXPECT_TRUE(ui.Visible(lock)) << "the screen stays locked";
    ui.Must({"type", ui.Find(lock, kLockPassword), kPassword});
    ui.Must({"click", ui.Find(lock, kIdOk)});
    EXPECT_TRUE(CAutomationClient::WaitUntil(10000, [&] { return !ui.Visible(lock); })) << "the lock stays";

    // ---- step 6: the end of the day with the link still breaking.
    Step("step 6: exit - 退出 ends the program cleanly");
    ExitProgram(main);
}

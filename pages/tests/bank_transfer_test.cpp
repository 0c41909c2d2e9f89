// The bank transfer panel and the transfer records against the loopback
// exchange: the cascade of business type, currency, bank and account, the
// requests of a transfer and of a balance query in both password modes,
// the checks before sending, the passwords wiped after a submit, the
// balance poller on a fake clock, and the records page.
#include <gtest/gtest.h>

#include <atomic>

#include "pages/BankTransferPanel.h"
#include "pages/QueryResource.h"
#include "pages/TransferRecordPage.h"
#include "pages/tests/QueryPageTest.h"
#include "session/ExtendedProfile.h"
#include "session/Milliseconds.h"
#include "session/PageRegistry.h"

using namespace pagetest;
using sessiontest::Posted;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;

namespace
{
// Atomic, so that the clock can be moved by a test while another thread reads it.
std::atomic<LONG> g_fakeNow{100000};
LONG FakeClock()
{
    return g_fakeNow.load();
}

// Each test starts with two accounts, their funds and the reference data loaded, and with the
// panel's clock under its control. Tests pick the account by its index in Open, type into the real
// controls, confirm, then compare what the simulator received with what the panel shows.
class BankPanel : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        LoadReferenceData(comm);
        g_nParam0625 = 0;
        g_nExtAes = 0;
        LoadFunds(comm, kSimInvestor.number);
        LoadFunds(comm, kSimInvestor2.number);
        AddAccount(0, kSimInvestor2.number, nullptr, nullptr, Transport(kSimInvestor2.password).c_str(), nullptr);
        g_fakeNow = 100000;
        SetMillisecondSource(&FakeClock);
        // Last, because the tests compare exact request counts and the loads above must not be
        // among them.
        sim.Server().ClearRequests();
    }
    void TearDown() override
    {
        if (panel && panel->m_hWnd)
            panel->DestroyWindow();
        panel.reset();
        // Only after the panel is gone: destroying its window ends the poller, so no poll runs
        // across the change of clock.
        SetMillisecondSource(nullptr);
        g_nExtAes = 0;
        // The funds record is global, so it is created anew to keep these rows from the next test.
        g_recFunds.Create(g_hdrFunds);
        PageTest::TearDown();
    }
    // The account is set before Create because the first load already depends on it. The panel is
    // also shown here, since a hidden one only collects change bits and loads nothing for them.
    void Open(int account = 0)
    {
        g_nCurrentAccount = account;
        panel = std::make_unique<CBankTransferPanel>();
        ASSERT_TRUE(panel->Create(&host));
        panel->MoveWindow(0, 0, 220, 340);
        panel->ShowWindow(SW_SHOW);
        uitest::Pump();
    }
    HWND Item(int id) { return ::GetDlgItem(panel->m_hWnd, id); }
    std::string Text(int id)
    {
        char text[128] = {};
        ::GetWindowText(Item(id), text, sizeof text);
        return text;
    }
    // Appends to what the field already holds, so a test that wants a fresh value empties the
    // field first. Each byte becomes one character, which suits ASCII only.
    void Type(int id, const char* text)
    {
        ::SetFocus(Item(id));
        for (const char* p = text; *p; ++p)
            uitest::TypeKey(Item(id), 0, Qt::NoModifier, QString(QChar(*p)));
        uitest::Pump();
    }
    // CB_SETCURSEL does not notify the parent, so the selection message is sent by hand; without
    // it the cascade would not run. Index 0 is the transfer in, 1 the transfer out, 2 the balance
    // query.
    void ChooseKind(int index)
    {
        ::SendMessage(Item(IDC_BANK_KIND), CB_SETCURSEL, index, 0);
        ::SendMessage(panel->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BANK_KIND, CBN_SELENDOK), (LPARAM)Item(IDC_BANK_KIND));
        uitest::Pump();
    }
    void Confirm()
    {
        CRect r;
        ::GetClientRect(Item(IDOK), &r);
        uitest::Click(Item(IDOK), r.Width() / 2, r.Height() / 2);
        uitest::Pump();
    }
    // Shown() records other modal kinds too, such as menus, hence the filter. Boxes pile up until
    // ClearShown, so a test clears them before it counts again.
    std::vector<uitest::ShownModal> Boxes()
    {
        std::vector<uitest::ShownModal> boxes;
        for (auto& s : uitest::Shown())
            if (s.kind == "MessageBox")
                boxes.push_back(s);
        return boxes;
    }
    bool Enabled(int id) { return ::IsWindowEnabled(Item(id)) != 0; }
    void Answer(const char* function, std::vector<sim::Items> rows) { AnswerWith(sim, function, std::move(rows)); }

    // Declared before the panel, so it is destroyed after its child.
    PageHost host;
    std::unique_ptr<CBankTransferPanel> panel;
};

TEST_F(BankPanel, LoadsParametersAndAccountsAndRunsTheCascade)
{
    Open();
    auto params = Requests("101009");
    ASSERT_EQ(params.size(), 1u);
    // The vectors compare element by element, so the order of the tags and any repeated tag count
    // as well.
    EXPECT_EQ(Tags(params[0]), (std::vector<int>{566, 1332}));
    EXPECT_EQ(params[0].items.Get(566), "tYZZZCS");
    auto signed_ = Requests("303103");
    ASSERT_EQ(signed_.size(), 1u);
    EXPECT_EQ(Tags(signed_[0]), (std::vector<int>{605, 598, 781}));
    EXPECT_GE(FindPageWnd(panel->m_hWnd), 0);
    EXPECT_TRUE(panel->IsPollerRunning());

    // Bank 0102 asks for both passwords on a transfer in, the bank
    // password alone on a balance query.
    EXPECT_EQ(panel->GetKind(), 1);
    // Nothing has been chosen yet: opening alone runs the cascade down to a bank account and a
    // fund account.
    EXPECT_EQ(std::string(panel->GetCurrency()), "RMB");
    EXPECT_EQ(std::string(panel->GetBank()), "0102");
    EXPECT_EQ(std::string(panel->GetBankAccount()), "6222000000000001");
    EXPECT_EQ(std::string(panel->GetFundAccount()), "F010000000001");
    EXPECT_EQ(Text(IDC_BANK_BALANCE), "余额未更新");
    const int funds = g_recFunds.LocateEx({{716, "F010000000001"}});
    ASSERT_GE(funds, 0);
    char withdrawable[32];
    // The expected text comes from the loaded funds row, two decimals, so the test does not depend
    // on the simulator's amount.
    snprintf(withdrawable, sizeof withdrawable, "%.2lf", g_recFunds.GetDouble(617, funds));
    EXPECT_EQ(Text(IDC_BANK_WITHDRAWABLE), withdrawable);
    // The amount goes with the two transfers, the trading password too. The bank password follows
    // what the bank asks for each business: here on the way in and on the query, not on the way
    // out.
    struct Case
    {
        int kindIndex;
        bool amount, bankPassword, tradePassword;
    } cases[] = {{0, true, true, true}, {1, true, false, true}, {2, false, true, false}};
    for (auto& c : cases)
    {
        ChooseKind(c.kindIndex);
        EXPECT_EQ(Enabled(IDC_BANK_AMOUNT), c.amount) << c.kindIndex;
        EXPECT_EQ(Enabled(IDC_BANK_AMOUNT_LABEL), c.amount) << c.kindIndex;
        EXPECT_EQ(Enabled(IDC_BANK_BANKPASSWORD), c.bankPassword) << c.kindIndex;
        EXPECT_EQ(Enabled(IDC_BANK_TRADEPASSWORD), c.tradePassword) << c.kindIndex;
        // Still one entry after each change: the list is refilled, not added to.
        EXPECT_EQ(::SendMessage(Item(IDC_BANK_ACCOUNT), CB_GETCOUNT, 0, 0), 1);
    }
}

TEST_F(BankPanel, ABankThatDoesNotOfferTheBusinessIsNotListed)
{
    // Bank 0103 offers transfers (3) but no balance query, and asks for no
    // bank password.
    Open(1);
    EXPECT_EQ(std::string(panel->GetBank()), "0103");
    EXPECT_FALSE(Enabled(IDC_BANK_BANKPASSWORD));
    EXPECT_TRUE(Enabled(IDC_BANK_TRADEPASSWORD));
    ChooseKind(2);
    // With no bank left the whole cascade is emptied; no entry of the former business stays
    // selectable.
    EXPECT_EQ(panel->GetFilteredAccounts().GetCount(), 0);
    EXPECT_EQ(::SendMessage(Item(IDC_BANK_CURRENCY), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(::SendMessage(Item(IDC_BANK_BANK), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(::SendMessage(Item(IDC_BANK_ACCOUNT), CB_GETCOUNT, 0, 0), 0);

    // A transfer in without the bank password: no 910.
    ChooseKind(0);
    // The lists were empty a moment ago, so this also shows that the cascade recovers when the
    // business is offered again.
    Type(IDC_BANK_AMOUNT, "100");
    Type(IDC_BANK_TRADEPASSWORD, kSimInvestor2.password);
    Confirm();
    auto sent = Requests("203111");
    ASSERT_EQ(sent.size(), 1u);
    // The second 781 and the 714 stay in place; only the bank password drops out of the sequence.
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 692, 716, 693, 511, 733, 680, 781, 714}));
}

TEST_F(BankPanel, TransferInBothPasswordModesAndThePasswordsWipedAfter)
{
    sessiontest::RecorderWindow main;
    for (int mode : {0, 3})
    {
        // Set before the panel opens, so that the whole pass runs in one mode.
        g_nExtAes = mode;
        Open();
        // Drops what opening the panel posted; the exact comparison further down must see the
        // transfer's message alone.
        main.Take();
        uitest::ClearShown();
        sim.Server().ClearRequests();
        Type(IDC_BANK_AMOUNT, "250.5");
        Type(IDC_BANK_BANKPASSWORD, kSimInvestor.bankPassword);
        Type(IDC_BANK_TRADEPASSWORD, kSimInvestor.password);
        // Proves that the typed text arrived; otherwise the empty fields after the submit would
        // prove nothing.
        EXPECT_EQ(Text(IDC_BANK_TRADEPASSWORD), kSimInvestor.password);
        Confirm();
        auto sent = Requests("203111");
        ASSERT_EQ(sent.size(), 1u) << mode;
        EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 692, 716, 693, 511, 733, 680, 910, 781, 714}));
        const sim::Items& it = sent[0].items;
        EXPECT_EQ(it.Get(692), "0102");
        EXPECT_EQ(it.Get(716), "F010000000001");
        EXPECT_EQ(it.Get(693), "6222000000000001");
        EXPECT_EQ(it.Get(511), "RMB");
        // The amount travels as typed, not padded to two decimals.
        EXPECT_EQ(it.Get(733), "250.5");
        EXPECT_EQ(it.Get(680), std::to_string(g_nOrderMethod));
        EXPECT_EQ(it.Get(910), Transport(kSimInvestor.bankPassword)) << "the bank password always scrambled";
        // Tag 781 occurs twice and a lookup by tag returns a single value, so the list is walked.
        // In mode 3 the values are 0 and then 3.
        std::vector<std::string> modes;
        for (auto& item : it.list())
            if (item.first == 781)
                modes.push_back(item.second);
        EXPECT_EQ(modes, (std::vector<std::string>{"0", std::to_string(mode)})) << "the second 781 is the password mode";
        // In mode 0 the trading password has the same form as the bank password. In the other mode
        // the test only requires that it differs.
        if (mode == 0)
            EXPECT_EQ(it.Get(714), Transport(kSimInvestor.password));
        else
            EXPECT_NE(it.Get(714), Transport(kSimInvestor.password));
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "转帐申请成功，请稍后刷新查看转帐处理结果") << mode;
        EXPECT_EQ(boxes[0].caption, "银商转账");
        EXPECT_EQ(boxes[0].flags & MB_ICONMASK, (UINT)MB_ICONINFORMATION);
        // 260 is 0x104: the transfer bit 0x100 plus 4. A balance query posts 0x100 alone.
        EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 260, 0}}));
        for (int id : {IDC_BANK_BANKPASSWORD, IDC_BANK_TRADEPASSWORD, IDC_BANK_AMOUNT})
            EXPECT_EQ(Text(id), "") << id;
        EXPECT_EQ(Text(IDC_BANK_BALANCE), "余额未更新");
        panel->DestroyWindow();
    }
}

// One panel goes through all the refusals in turn. Each step supplies just the value that was
// missing, so the next check is the one that stops the confirm.
TEST_F(BankPanel, ChecksBeforeSendingAndTheServersRefusal)
{
    Open();
    // No amount, then no bank password, then no trading password: the
    // focus goes to the field and nothing is sent.
    Confirm();
    EXPECT_EQ(::GetFocus(), Item(IDC_BANK_AMOUNT));
    // Above zero, yet too small to count: it is treated like an empty amount.
    Type(IDC_BANK_AMOUNT, "0.0000001");
    Confirm();
    EXPECT_EQ(::GetFocus(), Item(IDC_BANK_AMOUNT));
    ::SetWindowText(Item(IDC_BANK_AMOUNT), "");
    // The field was emptied first because typing appends; the text would otherwise read
    // 0.000000110.
    Type(IDC_BANK_AMOUNT, "10");
    Confirm();
    EXPECT_EQ(::GetFocus(), Item(IDC_BANK_BANKPASSWORD));
    Type(IDC_BANK_BANKPASSWORD, kSimInvestor.bankPassword);
    Confirm();
    EXPECT_EQ(::GetFocus(), Item(IDC_BANK_TRADEPASSWORD));
    // Four confirms so far, and each one only moved the focus: no request and no box.
    EXPECT_TRUE(Requests("203111").empty());
    EXPECT_TRUE(Boxes().empty());

    // A password whose scrambled form would hold a 0x01 is refused with a
    // message; nothing is sent and both passwords are wiped.
    ::SetWindowText(Item(IDC_BANK_TRADEPASSWORD), "\xFE" "abc");
    // The literal above is in two parts because a hex escape swallows the hex digits after it, and
    // a, b and c are hex digits.
    Confirm();
    EXPECT_TRUE(Requests("203111").empty());
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "银商转账");
    EXPECT_EQ(Text(IDC_BANK_TRADEPASSWORD), "");
    EXPECT_EQ(Text(IDC_BANK_BANKPASSWORD), "");

    // A wrong trading password: the server's text.
    uitest::ClearShown();
    // The amount is not typed again. The 10 survived the local refusal; without it the confirm
    // would stop at the amount and send nothing.
    Type(IDC_BANK_BANKPASSWORD, kSimInvestor.bankPassword);
    Type(IDC_BANK_TRADEPASSWORD, "000000");
    Confirm();
    // The requests are not cleared within this test, so a count of one also confirms that the
    // earlier confirms sent none.
    ASSERT_EQ(Requests("203111").size(), 1u);
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "交易密码错误");
    EXPECT_EQ(Text(IDC_BANK_TRADEPASSWORD), "");

    // Out to the bank above the withdrawable amount.
    uitest::ClearShown();
    ChooseKind(1);
    Type(IDC_BANK_AMOUNT, "99999999");
    Type(IDC_BANK_TRADEPASSWORD, kSimInvestor.password);
    Confirm();
    // 203113 is the transfer out. The amount is compared locally, before any request, and the box
    // has its own caption and icon.
    EXPECT_TRUE(Requests("203113").empty());
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "转帐金额大于可取金额");
    EXPECT_EQ(boxes[0].caption, "转帐错误");
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
}

TEST_F(BankPanel, WithdrawableLessTheFixedFeesUnderParameter0625)
{
    // Must be set before Open, which already computes the withdrawable amount.
    g_nParam0625 = 1;
    // The first two rows belong to the selected fund account and add up: 12.50 + 7.25 = 19.75. The
    // third names another account and must not be deducted.
    Answer("106019", {sim::Items().Add(507, 1).Add(795, "F010000000001").Add(766, "12.50"),
                      sim::Items().Add(507, 1).Add(795, "F010000000001").Add(766, "7.25"),
                      sim::Items().Add(507, 1).Add(795, "F999").Add(766, "1000")});
    Open();
    const int funds = g_recFunds.LocateEx({{716, "F010000000001"}});
    char want[32];
    snprintf(want, sizeof want, "%.2lf", g_recFunds.GetDouble(617, funds) - 19.75);
    EXPECT_EQ(Text(IDC_BANK_WITHDRAWABLE), want);
    auto fees = Requests("106019");
    // How often the panel asks for the fees is left open; only the first request is examined.
    ASSERT_FALSE(fees.empty());
    EXPECT_EQ(Tags(fees[0]), (std::vector<int>{605, 598, 781, 1332, 9109, 9110}));
}

// Waits (pumping) until the condition holds.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    // Counts its own sleeps in real time, not the fake clock, so the limit is a minimum. The
    // condition is not evaluated again once it holds, which matters for conditions that consume
    // something, such as Take().
    for (int waited = 0; waited < ms; waited += 10)
    {
        uitest::Pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST_F(BankPanel, BalanceQueryIsPolledEveryFiveSecondsUntilFinal)
{
    sessiontest::RecorderWindow main;
    // The second start lies 2000 ms below the largest LONG. Adding 4000 carries the clock from
    // 2147481647 to -2147481649, and the interval must still come out as 4000.
    for (LONG start : {100000L, 0x7FFFFFFFL - 2000})
    {
        g_fakeNow = start;
        Open();
        main.Take();
        sim.Server().ClearRequests();
        ChooseKind(2);
        Type(IDC_BANK_BANKPASSWORD, kSimInvestor.bankPassword);
        Confirm();
        auto sent = Requests("203119");
        ASSERT_EQ(sent.size(), 1u);
        // No amount, no password mode and no trading password, unlike a transfer.
        EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781, 692, 716, 693, 511, 680, 910}));
        EXPECT_EQ(Text(IDC_BANK_BALANCE), "正在查询...");
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 256, 0}}));

        // The first poll comes at once; the bank has not answered yet.
        ASSERT_TRUE(WaitFor([&] { return Requests("303111").size() == 1; }));
        auto poll = Requests("303111")[0];
        // The same function without 692 and 912 fetches the transfer records, as the records page
        // does.
        EXPECT_EQ(Tags(poll), (std::vector<int>{605, 598, 781, 692, 912}));
        EXPECT_EQ(poll.items.Get(692), "0102");
        EXPECT_FALSE(poll.items.Get(912).empty());
        // Within five seconds of it (the clock may wrap meanwhile): no poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        // Added as unsigned, because signed overflow is undefined while unsigned arithmetic wraps.
        g_fakeNow = (LONG)((ULONG)g_fakeNow.load() + 4000);
        // The real sleep lets the poller look at the clock; the fake time decides whether a poll
        // is due.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(Requests("303111").size(), 1u);
        // Now 4000 + 1100 = 5100 ms since the first poll, past the five seconds.
        g_fakeNow = (LONG)((ULONG)g_fakeNow.load() + 1100);
        ASSERT_TRUE(WaitFor([&] { return Requests("303111").size() == 2; }));
        // The request alone does not show that its answer was processed; the posted message does.
        ASSERT_TRUE(WaitFor([&] { return !main.Take().empty(); }));
        // The broadcast of the transfer bit shows the balance.
        panel->SendMessage(WM_DATA_CHANGED, 0x100, 0);
        // The recorder only keeps messages, so the test passes the bit to the panel itself.
        EXPECT_EQ(Text(IDC_BANK_BALANCE), "80000.00");
        // Four intervals' worth of time, so a poller still at work would have asked again.
        g_fakeNow = (LONG)((ULONG)g_fakeNow.load() + 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(Requests("303111").size(), 2u) << "a final answer ends the polling";
        panel->DestroyWindow();
        EXPECT_FALSE(panel->IsPollerRunning());
    }
}

TEST_F(BankPanel, FailedBalanceQueryShowsTheResultText)
{
    // With 880 at -1 the label takes the text of field 830, not the 0 of field 501.
    Answer("303111", {sim::Items().Add(507, 1).Add(880, -1).Add(830, "银行帐号已解约").Add(501, "0")});
    Open();
    ChooseKind(2);
    Type(IDC_BANK_BANKPASSWORD, kSimInvestor.bankPassword);
    Confirm();
    ASSERT_TRUE(WaitFor([&] { return Requests("303111").size() == 1; }));
    // The request is seen before its answer is processed, so the bit is sent again on each round
    // until the label has changed.
    ASSERT_TRUE(WaitFor([&] {
        panel->SendMessage(WM_DATA_CHANGED, 0x100, 0);
        return Text(IDC_BANK_BALANCE) == "银行帐号已解约";
    }));
}

TEST_F(BankPanel, AccountChangeReloadsAndClearsTheForm)
{
    Open();
    Type(IDC_BANK_AMOUNT, "10");
    Type(IDC_BANK_BANKPASSWORD, "123");
    // The index changes first; the message only tells the panel to read it again.
    g_nCurrentAccount = 1;
    panel->SendMessage(WM_DATA_CHANGED, 0x4000000, 0);
    EXPECT_EQ(std::string(panel->GetBank()), "0103");
    EXPECT_EQ(Text(IDC_BANK_AMOUNT), "");
    EXPECT_EQ(Text(IDC_BANK_BANKPASSWORD), "");
    // One request from opening and one from the account change.
    EXPECT_EQ(Requests("303103").size(), 2u);

    // Hidden, the panel only collects the bits.
    panel->ShowWindow(SW_HIDE);
    g_nCurrentAccount = 0;
    panel->SendMessage(WM_DATA_CHANGED, 0x4000000, 0);
    EXPECT_EQ(Requests("303103").size(), 2u);
    panel->ShowWindow(SW_SHOW);
    uitest::Pump();
    // Showing the panel works off the collected bit, so the reload missed while hidden happens
    // now.
    EXPECT_EQ(Requests("303103").size(), 3u);
    EXPECT_EQ(std::string(panel->GetBank()), "0102");

    // The connection state switches the confirm button.
    panel->SendMessage(WM_TRADE_COMMAND, 24, 0);
    EXPECT_FALSE(Enabled(IDOK));
    panel->SendMessage(WM_TRADE_COMMAND, 24, 1);
    EXPECT_TRUE(Enabled(IDOK));
}

class TransferRecords : public QueryPageTest<CTransferRecordPage>
{
};

TEST_F(TransferRecords, ListsTheRecordsWithTheirNamesAndNoStatusLine)
{
    LoadReferenceData(comm);
    // The second row carries an error, 507 at -1. It must neither become a record nor reach the
    // status log.
    Answer("303111", {sim::Items()
                          .Add(507, 1)
                          .Add(1159, "6222000000000001")
                          .Add(912, "77")
                          .Add(1257, "0102")
                          .Add(511, "RMB")
                          .Add(695, "1")
                          .Add(808, "100.00")
                          .Add(830, "转帐成功"),
                      sim::Items().Add(507, -1).Add(508, "部分记录无效")});
    sim.Server().ClearRequests();
    Open();
    auto sent = Requests("303111");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{605, 598, 781}));
    ASSERT_EQ(page->GetRecord().GetCount(), 1);
    // The answer holds codes only. The page fills 834 from 1257, 514 from 511 and 3116 from 695,
    // which is why the reference data is loaded first.
    EXPECT_EQ(Column(834), (std::vector<std::string>{(const char*)GetInstitutionName("0102")}));
    EXPECT_EQ(Column(514), (std::vector<std::string>{(const char*)GetCurrencyName("RMB")}));
    EXPECT_EQ(Column(3116), (std::vector<std::string>{(const char*)GetTransferKindText("1")}));
    EXPECT_EQ(page->GetGrid().GetViewCount(), 1);
    EXPECT_TRUE(StatusLog().empty());

    // Queued before the click, because the menu is modal and takes its answer while the click is
    // being handled.
    uitest::PushAnswer(ID_PAGE_MENU_REFRESH);
    uitest::Click(Grid(), 40, 30, Qt::RightButton);
    ASSERT_TRUE(Settle(*page));
    auto shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    // rfind from position 0 is a prefix test: the menu text must begin with this entry.
    EXPECT_EQ(shown.back().text.rfind("刷新     ", 0), 0u);
    EXPECT_EQ(Requests("303111").size(), 2u);
    // F5 whatever the connection state.
    g_nConnState = 0;
    Key(Qt::Key_F5);
    ASSERT_TRUE(Settle(*page));
    EXPECT_EQ(Requests("303111").size(), 3u);
}
} // namespace

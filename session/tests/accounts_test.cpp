// The logged-in accounts against the fixture exchange: what requests for the
// customer carry, the account table's find-or-append, the load steps by the
// row's FLAG bits, product accounts and funds replaced and merged by their
// keys, and the current account.
#include <gtest/gtest.h>

#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/PasswordTransport.h"
#include "session/TradeFixComm.h"
#include "session/tests/RecorderWindow.h"
#include "tests/support/SimFixture.h"

using namespace sessiontest;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;
using testsupport::kSimRefused;

namespace
{
// Gives the mode 0 transport form of a typed password, the form AddCustomer stores in the account
// row. The local buffer is copied into the returned string, so nothing points to it afterwards.
std::string Transport(const char* typed)
{
    char buffer[PASSWORD_BUFFER_SIZE];
    EXPECT_TRUE(MakeTransportPassword(typed, 0, buffer, nullptr));
    return buffer;
}

class AccountsTest : public ::testing::Test
{
protected:
    // The account tables and the current account index are program-wide, so each test starts them
    // afresh; the tests count on the first added account getting row 0. The requests are cleared
    // last, after connecting, so that Functions() and Last() see only what the test itself causes.
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(comm.Connect(sim.Address().c_str())) << (const char*)comm.GetErrorText();
        g_recAccounts.Create(g_hdrAccounts);
        g_recProductAccounts.Create(g_hdrProductAccounts);
        g_recFunds.Create(g_hdrFunds);
        g_nCurrentAccount = 0;
        sim.Server().ClearRequests();
    }
    // Leaves the texts other than number and password null, so whatever a later check finds in
    // those fields came from the server's answers. Returns the row.
    int AddCustomer(const testsupport::SimCustomer& c)
    {
        return AddAccount(0, c.number, nullptr, nullptr, Transport(c.password).c_str(), nullptr);
    }
    // The function numbers in the order the server lists its requests, so a comparison checks the
    // sequence and that nothing extra was asked.
    std::vector<std::string> Functions()
    {
        std::vector<std::string> seen;
        for (auto& r : sim.Server().Requests())
            seen.push_back(r.function);
        return seen;
    }
    // The loop doesn't stop at the first match, so a later request of the same function replaces
    // an earlier one. Without a match the result is an empty item list.
    sim::Items Last(const std::string& function)
    {
        sim::Items found;
        for (auto& r : sim.Server().Requests())
            if (r.function == function)
                found = r.items;
        return found;
    }

    testsupport::SimFixture sim;
    CTradeFixComm comm;
};
} // namespace

TEST_F(AccountsTest, RequestForTheCustomerCarriesTheStoredPasswordOnlyWithARow)
{
    int row = AddCustomer(kSimInvestor);
    ASSERT_EQ(row, 0);
    struct Case
    {
        const char* number;
        bool known;
    } cases[] = {{kSimInvestor.number, true}, {"010000000077", false}};
    // The second number has no row in the table: SetRequestAccount reports 0, yet the request
    // still carries the number in 605 and goes out without 598 and 781.
    for (const Case& c : cases)
    {
        sim.Server().ClearRequests();
        CFixRequest* r = CFixRequest::Create(&comm);
        r->SetFunction(303002);
        EXPECT_EQ(SetRequestAccount(r, c.number) != 0, c.known);
        r->SendAndWait();
        CFixRequest::Release(r);
        sim::Items sent = Last("303002");
        EXPECT_EQ(sent.Get(605), c.number);
        if (c.known)
        {
            // Compares with a fresh conversion of the same password, which works because mode 0
            // gives the same text for the same input.
            EXPECT_EQ(sent.Get(598), Transport(kSimInvestor.password));
            EXPECT_EQ(sent.Get(781), "0");
        }
        else
        {
            EXPECT_EQ(sent.Find(598), nullptr);
            EXPECT_EQ(sent.Find(781), nullptr);
        }
    }
}

TEST_F(AccountsTest, AddAccountFindsOrAppendsByCustomerNumber)
{
    // The arguments after the number end up in fields 697, 613, 598 and 714, and the first one in
    // 608, as the reads below show. The result is the row: 0 and 1 for new numbers, 0 again when
    // A1 returns.
    EXPECT_EQ(AddAccount(0, "A1", "0101", "甲", "pw1", nullptr), 0);
    EXPECT_EQ(AddAccount(1, "B2", "0102", "乙", "pw2", "fund2"), 1);
    // The same number updates its row; null texts leave the fields alone.
    EXPECT_EQ(AddAccount(1, "A1", nullptr, "甲乙", nullptr, "fund1"), 0);
    EXPECT_EQ(g_recAccounts.GetCount(), 2);
    EXPECT_EQ(g_recAccounts.GetLong(608, 0), 1);
    EXPECT_EQ(g_recAccounts.Get(697, 0), "0101");
    EXPECT_EQ(g_recAccounts.Get(613, 0), "甲乙");
    EXPECT_EQ(g_recAccounts.Get(598, 0), "pw1");
    EXPECT_EQ(g_recAccounts.Get(714, 0), "fund1");
    EXPECT_EQ(FindAccountRow("B2"), 1);
    EXPECT_EQ(FindAccountRow("C3"), -1);
}

// LoadAccountDetails returns the row's FLAG bits, and 15 is 1+2+4+8. Starting from 3 the loads
// 306001 and 303002 still run and the result is 15 again, so bits 4 and 8 stand for those two
// loads.
TEST_F(AccountsTest, LoadAccountDetailsRunsTheStepsTheFlagsLack)
{
    int row = AddCustomer(kSimInvestor);
    EXPECT_EQ(LoadAccountDetails(&comm, row), 15);
    EXPECT_EQ(Functions(), (std::vector<std::string>{"190101", "302001", "306001", "303002"}));
    EXPECT_EQ(g_recAccounts.Get(697, row), "0101");
    EXPECT_EQ(g_recAccounts.Get(613, row), kSimInvestor.name);
    EXPECT_EQ(g_recAccounts.Get(711, row), kSimInvestor.idNumber);
    EXPECT_EQ(g_recAccounts.Get(1779, row), "13800000001");
    // AddCustomer stored nothing here, and the 302001 request already carries this value. It must
    // therefore be known after 190101, which is why the login has to come before the customer
    // record.
    EXPECT_FALSE(g_recAccounts.Get(1600, row).IsEmpty());
    sim::Items login = Last("190101");
    EXPECT_EQ(login.Get(3071), "Tessam");
    EXPECT_EQ(login.Get(3072), "3.0.3");
    EXPECT_EQ(login.Get(781), "0");
    EXPECT_EQ(Last("302001").Get(1600), (const char*)g_recAccounts.Get(1600, row));
    // The account in another state is left out.
    ASSERT_EQ(g_recProductAccounts.GetCount(), 1);
    EXPECT_EQ(g_recProductAccounts.Get(2012, 0), kSimInvestor.account);
    EXPECT_EQ(g_recProductAccounts.Get(605, 0), kSimInvestor.number);
    ASSERT_EQ(g_recFunds.GetCount(), 1);
    EXPECT_EQ(g_recFunds.GetDouble(709, 0), 500000.0);
    EXPECT_EQ(g_recFunds.Get(605, 0), kSimInvestor.number);

    // With FLAG 3 (as the login leaves it) only the two loads run.
    sim.Server().ClearRequests();
    // Takes the 15 left by the first run back to 3, clearing bits 4 and 8 while the login and the
    // customer record count as done.
    g_recAccounts.Set(739, (LONG)3, row);
    EXPECT_EQ(LoadAccountDetails(&comm, row), 15);
    EXPECT_EQ(Functions(), (std::vector<std::string>{"306001", "303002"}));
    // All bits set: nothing more is asked.
    sim.Server().ClearRequests();
    EXPECT_EQ(LoadAccountDetails(&comm, row), 15);
    EXPECT_TRUE(Functions().empty());
}

// Both cases end with FLAG 2: bits 4 and 8 stay clear because neither load ran, and bit 1 stays
// clear because the checks did not pass.
TEST_F(AccountsTest, RefusedOrFailedChecksLoadNothingFurther)
{
    struct Case
    {
        const char* number;
        const char* password;
        LONG flags;
        std::vector<std::string> functions;
    } cases[] = {
        // The customer record refuses the account state: no loads.
        {kSimRefused.number, kSimRefused.password, 2, {"190101", "302001"}},
        // A wrong password fails the login check: no customer record.
        {kSimInvestor.number, "000000", 2, {"190101"}},
    };
    for (const Case& c : cases)
    {
        // A fresh table for each case, so no FLAG or text of the previous customer's row carries
        // over.
        g_recAccounts.Create(g_hdrAccounts);
        sim.Server().ClearRequests();
        int row = AddAccount(0, c.number, nullptr, nullptr, Transport(c.password).c_str(), nullptr);
        EXPECT_EQ(LoadAccountDetails(&comm, row), c.flags) << c.number;
        EXPECT_EQ(Functions(), c.functions) << c.number;
        EXPECT_EQ(g_recAccounts.GetLong(739, row), c.flags);
        // The product account table is not recreated in this loop, so a row loaded by either case
        // would show up here.
        EXPECT_EQ(g_recProductAccounts.GetCount(), 0);
    }
}

TEST_F(AccountsTest, ProductAccountsAreReplacedPerCustomer)
{
    // Three rows of states 0, 1, 0 give two rows; a reload first removes the
    // customer's old rows and keeps the other customer's.
    int calls = 0;
    // Replaces the fixture's answer for this function. The handler holds calls by reference while
    // the server belongs to the fixture, so no 306001 request may arrive after the test body has
    // ended.
    sim.Server().Register("306001", [&calls](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          {
                              ++calls;
                              // The item 2012 is built from the customer number's text from
                              // position 10 on and the number of the call, so a stored row tells
                              // which load it came from: the first customer's third call gives
                              // "01-3". A number shorter than ten characters would make substr
                              // throw.
                              std::string who = r.items.Get(605);
                              for (int state : {0, 1, 0})
                                  reply.Row(sim::Items()
                                                .Add(507, 1)
                                                .Add(2012, who.substr(10) + "-" + std::to_string(calls))
                                                .Add(710, state));
                              reply.Row(sim::Items().Add(507, -1).Add(508, "结束"));
                          });
    LoadProductAccounts(&comm, kSimInvestor.number);
    LoadProductAccounts(&comm, kSimInvestor2.number);
    // Two customers with two rows each. Neither the state 1 row nor the closing row, whose 507 is
    // -1, is stored.
    EXPECT_EQ(g_recProductAccounts.GetCount(), 4);
    LoadProductAccounts(&comm, kSimInvestor.number);
    ASSERT_EQ(g_recProductAccounts.GetCount(), 4);
    // The order of the rows after a reload is left open, so they are counted by owner. An old
    // "01-1" row that survived would fail the comparison, as would a "02-2" row that was lost or
    // reloaded.
    int mine = 0, theirs = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (g_recProductAccounts.Get(605, i) == kSimInvestor.number)
        {
            ++mine;
            EXPECT_EQ(g_recProductAccounts.Get(2012, i), "01-3");
        }
        else
        {
            ++theirs;
            EXPECT_EQ(g_recProductAccounts.Get(2012, i), "02-2");
        }
    }
    EXPECT_EQ(mine, 2);
    EXPECT_EQ(theirs, 2);
}

TEST_F(AccountsTest, FundsMergeByAccountAndCurrency)
{
    std::vector<std::pair<std::string, double>> answer = {{"RMB", 100.0}};
    // The handler reads answer by reference, so assigning a new list before a load changes what
    // the server sends next.
    sim.Server().Register("303002", [&answer](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          {
                              EXPECT_EQ(r.items.Get(988), "1");
                              for (auto& [currency, balance] : answer)
                                  reply.Row(sim::Items()
                                                .Add(507, 1)
                                                .Add(716, "F1")
                                                .Add(511, currency)
                                                .Add(709, std::to_string(balance)));
                              // A row with a negative 507 closes the answer. Its currency XXX must
                              // not become a funds row, which the counts of 1 and then 2 check.
                              reply.Row(sim::Items().Add(507, -5).Add(716, "F1").Add(511, "XXX"));
                          });
    LoadFunds(&comm, kSimInvestor.number);
    ASSERT_EQ(g_recFunds.GetCount(), 1);
    answer = {{"RMB", 250.5}, {"USD", 7.0}};
    LoadFunds(&comm, kSimInvestor.number);
    ASSERT_EQ(g_recFunds.GetCount(), 2);
    // The RMB row is updated in place, from 100 to 250.5, and USD is appended after it. Both
    // values have exact binary forms and survive the six decimals of std::to_string, so comparing
    // for equality holds.
    EXPECT_EQ(g_recFunds.GetDouble(709, 0), 250.5);
    EXPECT_EQ(g_recFunds.Get(511, 1), "USD");
    // A currency the answer no longer holds stays.
    answer = {{"USD", 8.0}};
    LoadFunds(&comm, kSimInvestor.number);
    ASSERT_EQ(g_recFunds.GetCount(), 2);
    EXPECT_EQ(g_recFunds.GetDouble(709, 0), 250.5);
    EXPECT_EQ(g_recFunds.GetDouble(709, 1), 8.0);
}

TEST_F(AccountsTest, SelectingTheCurrentAccountPostsToTheMainWindow)
{
    // Must exist before any selection, since its constructor sets the main window that the message
    // goes to.
    RecorderWindow main;
    AddAccount(0, "A1", nullptr, nullptr, "x", nullptr);
    AddAccount(0, "B2", nullptr, nullptr, "y", nullptr);
    // With two accounts the valid rows are 0 and 1; these values lie just outside on either side.
    // Such a row changes neither the index nor sends anything.
    for (int row : {-1, 2})
    {
        SelectCurrentAccount(row);
        EXPECT_EQ(g_nCurrentAccount, 0);
        EXPECT_TRUE(main.Take().empty()) << row;
    }
    SelectCurrentAccount(1);
    EXPECT_EQ(g_nCurrentAccount, 1);
    EXPECT_EQ(GetCurrentCustomerNo(), "B2");
    // Comparing the whole list checks that exactly one message arrived, with the new row as its
    // lParam.
    EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_TRADE_COMMAND, 4, 1}}));
}

TEST(DeleteRowsWhere, RemovesEveryExactMatch)
{
    CFixRecord table;
    table.Create(g_hdrFunds);
    // The matches sit at rows 0, 2 and 4, so the deletion has to cope with rows moving up and with
    // a match at the end. "AA" would go too if the comparison were by prefix.
    for (const char* who : {"A", "B", "A", "AA", "A"})
    {
        int row = table.GetMemRecord()->Append(nullptr, true);
        table.Set(605, who, row);
    }
    DeleteRowsWhere(&table, 605, "A");
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.Get(605, 0), "B");
    EXPECT_EQ(table.Get(605, 1), "AA");
}

// The reference tables and system parameters: the login-time load against
// the fixture exchange, dictionary answers filled by field name, error rows
// skipped, the lookups with their fall-backs, and the system messages.
#include <gtest/gtest.h>

#include <ctime>

#include "session/Accounts.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/tests/RecorderWindow.h"
#include "tests/support/SimFixture.h"

using namespace sessiontest;

namespace
{
// Connects to the simulated server with a single current account. The loaders take the customer
// number and the branch for their requests from the global account table, so it has to be filled
// before a test calls them.
class ReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(comm.Connect(sim.Address().c_str())) << (const char*)comm.GetErrorText();
        g_recAccounts.Create(g_hdrAccounts);
        // The number comes back as item 605 of the customer limits request, and branch 0101 as
        // item 697 of the branch parameter request.
        AddAccount(0, testsupport::kSimInvestor.number, "0101", nullptr, "", nullptr);
        g_nCurrentAccount = 0;
        // Tests search the recorded requests or read the last one, so those made while connecting
        // are dropped.
        sim.Server().ClearRequests();
    }
    testsupport::SimFixture sim;
    CTradeFixComm comm;
};

// A 101009 answer: the field list, then the value rows.
sim::Handler DictAnswer(std::string fields, std::vector<std::string> rows)
{
    // Captured by value, because the tests pass temporaries that are gone by the time a request
    // arrives.
    return [fields, rows](sim::Session&, const sim::Request&, sim::Reply& reply)
    {
        reply.Row(sim::Items().Add(507, 1).Add(1815, fields));
        for (auto& values : rows)
        {
            // The text "error" is a marker for a refused row. That row still carries values in
            // 922, so a loader that ignored the negative 507 would add a row and be caught by the
            // count.
            if (values == "error")
                reply.Row(sim::Items().Add(507, -2).Add(508, "坏行").Add(922, "X|Y|Z"));
            else
                reply.Row(sim::Items().Add(507, 1).Add(922, values));
        }
    };
}
} // namespace

TEST_F(ReferenceTest, LoginTimeLoadFillsTablesAndParameters)
{
    LoadReferenceData(&comm);
    EXPECT_GT(g_recDict.GetCount(), 10);
    EXPECT_GT(g_recOrderCategories.GetCount(), 5);
    EXPECT_EQ(g_recTradeSessions.GetCount(), 3);
    // The two counts are added, so either table alone may be empty.
    EXPECT_GT(g_recCustomerLimits.GetCount() + g_recCategoryRules.GetCount(), 0);
    EXPECT_EQ(GetOrderCategoryText(1), "买入");
    EXPECT_EQ(GetCurrencyName("RMB"), "人民币");
    // A code without an entry comes back unchanged, as the session type 9 does below.
    EXPECT_EQ(GetCurrencyName("EUR"), "EUR");
    EXPECT_EQ(GetTradeStatusText(1), "停牌");
    EXPECT_EQ(GetShareNatureText(2), "质押股");
    EXPECT_EQ(GetProductSetText(2), "商品");
    EXPECT_EQ(GetBusinessSubjectName("12501"), "交易手续费");
    EXPECT_EQ(GetSessionTypeText("9"), "9");
    // Dictionary requests ask for the joined form with the category filter.
    bool sawFilter = false;
    // Several tXTDM requests may be sent, one for each category. Each must have the joined form,
    // but a single one for CQ_CPTX is enough. The check after the loop also fails if no such
    // request was made.
    for (auto& r : sim.Server().Requests())
        if (r.function == "101009" && r.items.Get(566) == "tXTDM")
        {
            EXPECT_EQ(r.items.Get(1332), "1");
            EXPECT_EQ(r.items.Get(1607), "FLDM");
            sawFilter |= r.items.Get(679) == "CQ_CPTX";
        }
    EXPECT_TRUE(sawFilter);
    // Parameters: exchange-wide ones under 9999, the branch ones under the
    // first account's branch.
    EXPECT_EQ(g_nParam0611, 1);
    EXPECT_EQ(g_nParam0609, 3);
    EXPECT_EQ(g_nParam0625, 1);
    // The address is stored with its placeholder still in it; loading does not fill it in.
    EXPECT_NE(g_strInfoUrl.Find("@gqdm@"), -1);
    bool branchAsked = false;
    // If parameter 0602 is never asked for, the flag stays false and the check fails.
    for (auto& r : sim.Server().Requests())
        if (r.function == "101007" && r.items.Get(1022) == "0602")
            branchAsked = r.items.Get(697) == "0101";
    EXPECT_TRUE(branchAsked);
}

TEST_F(ReferenceTest, DictionaryRowsAreFilledByNameAndErrorRowsSkipped)
{
    // The field list names BM and BMSM before FLDM, one with a '[' suffix;
    // an unknown name takes nothing; an error row adds nothing.
    sim.Server().Register("101009", DictAnswer("BM[N9],XX,BMSM[C64],FLDM",
                                               {"7|skip|七号|CQ_SET", "error", "8|skip|八号|CQ_SET"}));
    // The table's columns stand in another order than the answer's field list, so filling by
    // position would go wrong. By name, 7|skip|七号|CQ_SET puts 7 in 898, 七号 in 899 and CQ_SET in
    // 566, and drops the value under XX. The array is static so that the pointer stays valid after
    // the lambda returns.
    g_recDict.Create([] {
        static const tagFIXHEADERINFO t[] = {
            {566, "FLDM", "C32", 0}, {898, "BM", "C8", 0}, {899, "BMSM", "C64", 0}, {0, "", "", 0}};
        return t;
    }());
    LoadDictTable(&comm, &g_recDict, "tXTDM", "CQ_SET");
    // Three rows were sent. Row 1 is the one after the refused row, so loading went on past it.
    ASSERT_EQ(g_recDict.GetCount(), 2);
    EXPECT_EQ(g_recDict.Get(566, 0), "CQ_SET");
    EXPECT_EQ(g_recDict.Get(898, 0), "7");
    EXPECT_EQ(g_recDict.Get(899, 1), "八号");
    EXPECT_EQ(GetProductSetText(8), "八号");
    EXPECT_EQ(GetSystemDictText("CQ_SET", "9"), "9");
    sim::Items sent = sim.Server().Requests().back().items;
    EXPECT_EQ(sent.Get(566), "tXTDM");
    EXPECT_EQ(sent.Get(679), "CQ_SET");
}

TEST_F(ReferenceTest, AValueListIsReadWhole)
{
    // A row whose value list runs past 1023 characters keeps its last field.
    std::string longText(1500, 'x');
    static const tagFIXHEADERINFO t[] = {
        {1257, "JGDM", "C8", 0}, {999, "PAD", "C2000", 0}, {834, "JGMC", "C32", 0}, {0, "", "", 0}};
    // The name starts after 3 + 1500 + 1 = 1504 characters, so a buffer of 1024 would lose it.
    sim.Server().Register("101009", DictAnswer("JGDM,PAD,JGMC", {"A1|" + longText + "|机构甲"}));
    g_recInstitutions.Create(t);
    LoadDictTable(&comm, &g_recInstitutions, "tWBJGDM", "");
    ASSERT_EQ(g_recInstitutions.GetCount(), 1);
    EXPECT_EQ(GetInstitutionName("A1"), "机构甲");
    // With an empty category the filter item is left out altogether, not sent blank.
    EXPECT_EQ(sim.Server().Requests().back().items.Find(1607), nullptr);
}

TEST_F(ReferenceTest, FieldsFromColorOnStayEmpty)
{
    sim.Server().Register("101009", DictAnswer("A,color,B", {"1|9|2"}));
    // The table does have columns for color and B. They stay empty because the loader stops at the
    // name color, so 9 and 2 are both dropped and only A is filled.
    static const tagFIXHEADERINFO t[] = {
        {1, "A", "C8", 0}, {100, "color", "N1", 0}, {2, "B", "C8", 0}, {0, "", "", 0}};
    CFixRecord table;
    table.Create(t);
    LoadDictTable(&comm, &table, "tX", "");
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.Get(1, 0), "1");
    EXPECT_EQ(table.GetLong(100, 0), 0);
    EXPECT_EQ(table.Get(2, 0), "");
}

TEST_F(ReferenceTest, LimitsAndRulesSkipErrorRows)
{
    // Only these two functions get handlers of their own. The limits are asked for by customer
    // number, while the category rules are asked for without one.
    sim.Server().Register("106008", [](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          {
                              EXPECT_EQ(r.items.Get(605), testsupport::kSimInvestor.number);
                              reply.Row(sim::Items().Add(507, 1).Add(2007, "100001"));
                              reply.Error(-1, "无记录");
                          });
    sim.Server().Register("106009", [](sim::Session&, const sim::Request& r, sim::Reply& reply)
                          {
                              EXPECT_EQ(r.items.Find(605), nullptr);
                              reply.Error(-1, "无记录");
                          });
    LoadReferenceData(&comm);
    ASSERT_EQ(g_recCustomerLimits.GetCount(), 1);
    EXPECT_EQ(g_recCustomerLimits.Get(2007, 0), "100001");
    // An answer made only of a refusal leaves an empty table, not a row holding the error.
    EXPECT_EQ(g_recCategoryRules.GetCount(), 0);
}

// No server is needed: the lookups read the global tables, which are created and filled by hand
// here.
TEST(ReferenceLookups, FallBacksOfTheCodeTables)
{
    static const tagFIXHEADERINFO dict[] = {
        {566, "FLDM", "C32", 0}, {898, "BM", "C8", 0}, {899, "BMSM", "C64", 0}, {0, "", "", 0}};
    static const tagFIXHEADERINFO categories[] = {
        {683, "WTLB", "N4", 0}, {3053, "WTLBMC", "C16", 0}, {0, "", "", 0}};
    g_recDict.Create(dict);
    g_recOrderCategories.Create(categories);
    auto add = [](const char* c, const char* b, const char* s)
    {
        int row = g_recDict.GetMemRecord()->Append(nullptr, true);
        g_recDict.Set(566, c, row);
        g_recDict.Set(898, b, row);
        g_recDict.Set(899, s, row);
    };
    // Code 55 exists only in the dictionary and code 1 only in the category table, so the checks
    // below show that both are searched. Code 99 is in neither and shows as itself.
    add("CQ_WTLB", "55", "意向买入");
    add("CQ_CPTX", "1", "可交割");
    add("CQ_CPTX", "2", "做市");
    add("CGJYLB", "1", "");
    int row = g_recOrderCategories.GetMemRecord()->Append(nullptr, true);
    g_recOrderCategories.Set(683, (LONG)1, row);
    g_recOrderCategories.Set(3053, "买入", row);

    EXPECT_EQ(GetOrderCategoryText(1), "买入");
    EXPECT_EQ(GetOrderCategoryText(55), "意向买入");
    EXPECT_EQ(GetOrderCategoryText(99), "99");
    EXPECT_EQ(GetProductTraitTexts("1,2"), "可交割,做市");
    // The list ends at the first empty item, so the 1 after the two commas is never looked up.
    EXPECT_EQ(GetProductTraitTexts("2,,1"), "做市");
    EXPECT_EQ(GetProductTraitTexts("3"), "3");
    EXPECT_EQ(GetProductTraitTexts(""), "");
    // A code whose text is empty shows as the code.
    EXPECT_EQ(GetTransferKindText("1"), "1");
    // Comparisons are exact.
    EXPECT_EQ(GetSystemDictText("cq_cptx", "1"), "1");
}

TEST(SystemMessages, DateAndTimeFromTheGivenTextAndAPostedRow)
{
    RecorderWindow main;
    g_recSysMessages.Create(nullptr);
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char today[16];
    strftime(today, sizeof today, "%Y.%m.%d", &local);
    // A full text is split at the blank into date and time. A text with only a time is kept as
    // given and gets today's date. A null pointer and a text of blanks both mean now.
    struct Case
    {
        const char* given;
        const char* date; // nullptr: today
        const char* time; // nullptr: now (not compared)
    } cases[] = {{"2024.03.01 10:15:00", "2024.03.01", "10:15:00"},
                 {"10:15", nullptr, "10:15"},
                 {nullptr, nullptr, nullptr},
                 {"  ", nullptr, nullptr}};
    int expectedRow = 0;
    for (const Case& c : cases)
    {
        int row = AddSystemMessage("全部撤单完成", c.given, 7);
        // Messages are appended, so the four cases land in rows 0 to 3.
        EXPECT_EQ(row, expectedRow++);
        EXPECT_EQ(g_recSysMessages.Get(730, row), "全部撤单完成");
        EXPECT_EQ(g_recSysMessages.GetLong(797, row), 7);
        EXPECT_EQ(g_recSysMessages.Get(1410, row), c.date ? c.date : today);
        // The clock moves on between the call and the check, so only the length is compared: eight
        // characters, as in 10:15:00.
        if (c.time)
            EXPECT_EQ(g_recSysMessages.Get(1219, row), c.time);
        else
            EXPECT_EQ(g_recSysMessages.Get(1219, row).GetLength(), 8);
        // Field 590 holds the current day even when the given text names an older one, as
        // 2024.03.01 does in 1410.
        EXPECT_EQ(g_recSysMessages.Get(590, row), today);
        // The post carries the new row's index, and each message brings exactly one post.
        EXPECT_EQ(main.Take(), (std::vector<Posted>{{WM_DATA_CHANGED, 0x20000000, row}}));
    }
}

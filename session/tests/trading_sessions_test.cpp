// Trading sessions at times of day, their state texts, the time conversions,
// and the market-making row of a product by its session.
#include <gtest/gtest.h>

#include "session/ProductTable.h"
#include "session/ReferenceTables.h"
#include "session/TradingSessions.h"

namespace
{
const tagFIXHEADERINFO kSessions[] = {
    {2017, "SDLX", "N4", 0},  {9025, "CPSET", "N4", 0}, {9099, "KSSJ", "C8", 0},
    {9100, "JSSJ", "C8", 0},  {3024, "BJFD", "R9.3", 0}, {1094, "JYDX", "N1", 0},
    {2005, "WTLBFW", "C64", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kDict[] = {
    {566, "FLDM", "C32", 0}, {898, "BM", "C8", 0}, {899, "BMSM", "C64", 0}, {0, "", "", 0}};
const tagFIXHEADERINFO kLimits[] = {{605, "KHH", "C16", 0}, {2007, "ZQDM", "C8", 0}, {0, "", "", 0}};

void AddSession(int type, int set, const char* start, const char* end, int objects)
{
    int row = g_recTradeSessions.GetMemRecord()->Append(nullptr, true);
    g_recTradeSessions.Set(2017, (LONG)type, row);
    g_recTradeSessions.Set(9025, (LONG)set, row);
    g_recTradeSessions.Set(9099, start, row);
    g_recTradeSessions.Set(9100, end, row);
    g_recTradeSessions.Set(1094, (LONG)objects, row);
}

void AddProduct(const char* code, int set)
{
    int row = g_recProducts.GetMemRecord()->Append(nullptr, true);
    g_recProducts.Set(2007, code, row);
    g_recProducts.Set(9025, (LONG)set, row);
}

class SessionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_recProducts.Create(g_hdrProducts);
        g_recTradeSessions.Create(kSessions);
        g_recDict.Create(kDict);
        g_recCustomerLimits.Create(kLimits);
        AddProduct("A1", 1);
        AddProduct("B2", 2);
        AddProduct("C3", 3);
        AddSession(2, 1, "09:30:00", "11:30:00", 0x3);
        AddSession(16, 1, "13:00:00", "15:00:00", 0x8 | 0x2 | 0x4);
        AddSession(2, 2, "00:00:00", "23:59:59", 0x3); // starts at 0: never matches
        int row = g_recDict.GetMemRecord()->Append(nullptr, true);
        g_recDict.Set(566, "CQ_JYSDLX", row);
        g_recDict.Set(898, "2", row);
        g_recDict.Set(899, "连续竞价", row);
    }
};
} // namespace

TEST(TimeTextToSeconds, FormsOfTheTimeOfDay)
{
    struct Case
    {
        const char* text;
        int seconds;
    } cases[] = {{"09:30:00", 34200},
                 {"2024-03-01 09:30:00.500", 34200},
                 {"93000", 34200},
                 {" 9:30 ", 34200},
                 {"24:00:00", 0},
                 {"12:60:00", 0},
                 {"12:00:60", 0},
                 {"23:59:59", 86399},
                 {"", 0},
                 {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeTextToSeconds(c.text), c.seconds) << (c.text ? c.text : "null");
    EXPECT_EQ(HhmmssToSeconds(153045), 15 * 3600 + 30 * 60 + 45);
    EXPECT_EQ(HhmmssToSeconds(0), 0);
}

TEST_F(SessionsTest, SessionOfATimeOfDay)
{
    struct Case
    {
        const char* code;
        const char* at;
        int expected;
    } cases[] = {{"A1", "08:00:00", -1}, {"A1", "09:30:00", 0}, {"A1", "11:30:00", 0},
                 {"A1", "12:00:00", -2}, {"A1", "14:00:00", 1}, {"A1", "16:00:00", -3},
                 {"B2", "12:00:00", -2}, // its only session starts at 0: never inside
                 {"C3", "10:00:00", -3}, // a set without sessions
                 {"ZZ", "10:00:00", -3}, // an unknown code
                 {"", "10:00:00", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetTradingSession(c.code, TimeTextToSeconds(c.at)), c.expected)
            << c.code << " " << c.at;
    EXPECT_EQ(GetProductSessionSet("B2"), 2);
    EXPECT_EQ(GetProductSessionSet("ZZ"), -1);
}

TEST_F(SessionsTest, StateTexts)
{
    struct Case
    {
        int row;
        const char* text;
    } cases[] = {{0, "连续竞价"}, {1, "定向转让"}, {-1, "未开市"}, {-2, "休市"},
                 {-3, "已闭市"},  {-4, ""},        {9, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatSessionState(c.row), c.text) << c.row;
    // Type 16 without bit 0x8 shows its dictionary text (here none: the code).
    g_recTradeSessions.Set(1094, (LONG)0x2, 1);
    EXPECT_EQ(FormatSessionState(1), "16");
}

TEST_F(SessionsTest, MarketMakingRowOnlyInsideASessionThatAllowsIt)
{
    int row = g_recCustomerLimits.GetMemRecord()->Append(nullptr, true);
    g_recCustomerLimits.Set(2007, "A1", row);
    // Outside every session: -1, even when the record set's cursor points at
    // a session row that would allow market making.
    g_recTradeSessions.GetMemRecord()->Go(0);
    EXPECT_EQ(FindMarketMakingRow("ZZ"), -1);
    // B2's session (start 0) never matches: outside sessions at any time.
    EXPECT_EQ(FindMarketMakingRow("B2"), -1);
    // Put A1 into an all-day session that allows market making, then one that
    // is reserved to it, then one without it.
    g_recTradeSessions.Set(9099, "00:00:01", 0);
    g_recTradeSessions.Set(9100, "23:59:59", 0);
    EXPECT_EQ(FindMarketMakingRow("A1"), 0);
    EXPECT_EQ(FindMarketMakingRow("Q9"), -1);
    g_recTradeSessions.Set(1094, (LONG)0x6, 0);
    EXPECT_EQ(FindMarketMakingRow("A1"), -2);
    g_recTradeSessions.Set(1094, (LONG)0x1, 0);
    EXPECT_EQ(FindMarketMakingRow("A1"), -1);
}

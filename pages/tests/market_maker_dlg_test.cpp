// The market-maker and tick-trade dialogs against the loopback exchange:
// what each asks, the rows they show (the caller's product name on every
// market-maker row, the day's trades oldest first), an empty grid for a
// failed query, and the dialogs opened from the quote table's menu.
#include <gtest/gtest.h>

#include "pages/MarketMakerDlg.h"
#include "pages/QuoteResource.h"
#include "pages/TickTradeDlg.h"
#include "pages/tests/PageTest.h"

using namespace pagetest;
using testsupport::kSimMaker;

namespace
{
using MarketDialogs = PageTest;

TEST_F(MarketDialogs, MarketMakersOfAProductCarryTheCallersName)
{
    CMarketMakerDlg dlg;
    dlg.m_strCode = "100001";
    dlg.m_strName = "名称甲";
    ASSERT_TRUE(dlg.Create(IDD_MARKETMAKER, nullptr));
    auto sent = Requests("106008");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].items.Get(2007), "100001");
    EXPECT_EQ(sent[0].items.Get(605), "") << "no customer fields";
    ASSERT_EQ(dlg.GetRecord().GetCount(), 1);
    EXPECT_EQ(dlg.GetRecord().Get(2007, 0), "100001");
    EXPECT_EQ(dlg.GetRecord().Get(2010, 0), "名称甲");
    EXPECT_EQ(dlg.GetRecord().Get(613, 0), kSimMaker.name);
    dlg.DestroyWindow();

    CMarketMakerDlg none;
    none.m_strCode = "999999";
    ASSERT_TRUE(none.Create(IDD_MARKETMAKER, nullptr));
    EXPECT_EQ(none.GetRecord().GetCount(), 0) << "a refused query leaves the grid empty";
    none.DestroyWindow();
}

TEST_F(MarketDialogs, TickTradesAreShownOldestFirst)
{
    for (int i = 0; i < 30; ++i)
        sim.Exchange().Tick();
    // The product that traded most.
    size_t ticks = 0;
    std::string code;
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        for (auto& p : sim.Exchange().products)
            if (p.ticks.size() > ticks)
            {
                ticks = p.ticks.size();
                code = p.Code();
            }
    }
    ASSERT_GT(ticks, 1u);
    CTickTradeDlg dlg;
    dlg.m_strCode = code.c_str();
    ASSERT_TRUE(dlg.Create(IDD_TICKTRADE, nullptr));
    auto sent = Requests("306201");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tags(sent[0]), (std::vector<int>{2007, 9020}));
    EXPECT_EQ(sent[0].items.Get(9020), "1");
    CFixRecord& r = dlg.GetRecord();
    EXPECT_EQ(r.GetCount(), (int)std::min<size_t>(ticks, 200));
    for (int i = 1; i < r.GetCount(); ++i)
        EXPECT_LE(r.Get(527, i - 1).Compare(r.Get(527, i)), 0) << i;
    dlg.DestroyWindow();
}
} // namespace

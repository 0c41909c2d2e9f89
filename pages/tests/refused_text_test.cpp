// Texts that cannot go into a tag (they hold the byte that ends an item):
// a query page whose customer number holds one sends nothing and says so
// on the status line, and a cancel of a row whose order number holds one
// is not sent and counts as a failure with its own text.
#include <gtest/gtest.h>

#include "pages/FixedFeePage.h"
#include "pages/FundDetailPage.h"
#include "pages/HistoryOrderPage.h"
#include "pages/HistoryTradePage.h"
#include "pages/HoldingPage.h"
#include "pages/TodayOrderPage.h"
#include "pages/PageResource.h"
#include "pages/TodayTradePage.h"
#include "pages/TransferRecordPage.h"
#include "pages/tests/QueryPageTest.h"

using namespace pagetest;
using testsupport::kSimInvestor;

namespace
{
const char kBrokenCustomer[] = "010000000001\x01"
                               "605=010000000002";

class RefusedText : public PageTest
{
protected:
    // Opens a page of the class for a current customer whose number holds
    // the item end, asks for its query as its button does, and returns the
    // requests of its function the exchange saw.
    template <class Page>
    size_t SentFor(const char* function, DWORD ask)
    {
        AddAccount(0, kBrokenCustomer, nullptr, nullptr, Transport(kSimInvestor.password).c_str(), nullptr);
        g_nCurrentAccount = 1;
        PageHost host;
        Page page;
        EXPECT_TRUE(page.Create(&host));
        page.ShowWindow(SW_SHOW);
        EXPECT_TRUE(Settle(page));
        if (ask)
        {
            page.SendMessage(WM_DATA_CHANGED, ask, 0);
            EXPECT_TRUE(Settle(page));
        }
        EXPECT_FALSE(StatusLog().empty());
        if (!StatusLog().empty())
            EXPECT_EQ(StatusLog().back().text.find("成功"), std::string::npos) << StatusLog().back().text;
        page.DestroyWindow();
        g_nCurrentAccount = 0;
        return Requests(function).size();
    }
};

TEST_F(RefusedText, AQueryPageWithSuchACustomerNumberSendsNothing)
{
    EXPECT_EQ(SentFor<CTodayOrderPage>("306004", 0), 0u);
    EXPECT_EQ(SentFor<CHistoryOrderPage>("406002", 0), 0u);
    EXPECT_EQ(SentFor<CHoldingPage>("306002", 0), 0u);
    EXPECT_EQ(SentFor<CTodayTradePage>("306003", 0), 0u);
    EXPECT_EQ(SentFor<CHistoryTradePage>("406001", 0x1000000), 0u);
    EXPECT_EQ(SentFor<CFundDetailPage>("303010", 0), 0u);
    EXPECT_EQ(SentFor<CFixedFeePage>("106019", 0), 0u);
    EXPECT_EQ(SentFor<CTransferRecordPage>("303111", 0), 0u);
    // The customer's own number is sent as usual.
    sim.Server().ClearRequests();
    PageHost host;
    CHoldingPage page;
    ASSERT_TRUE(page.Create(&host));
    page.ShowWindow(SW_SHOW);
    ASSERT_TRUE(Settle(page));
    ASSERT_EQ(Requests("306002").size(), 1u);
    EXPECT_EQ(Requests("306002")[0].items.Get(605), kSimInvestor.number);
    page.DestroyWindow();
}

class RefusedCancel : public QueryPageTest<CTodayOrderPage>
{
};

TEST_F(RefusedCancel, AnOrderNumberThatCannotBeSentIsAFailureOfItsOwn)
{
    PlaceOrder(kSimInvestor, "100001", 1, 6.40, 100);
    PlaceOrder(kSimInvestor, "100001", 1, 6.41, 100);
    WritePrivateConfigure("TESSAM", "Withdraw Confirm", 0);
    Open();
    ASSERT_EQ(page->GetRecord().GetCount(), 2);
    const std::string good = (const char*)page->GetRecord().Get(681, 1);
    page->GetRecord().Set(681, "1000\x01" "681=1", 0);
    for (int row : {0, 1})
    {
        CRect r;
        page->GetGrid().GetItemRect(row, &r, LVIR_BOUNDS);
        uitest::Click(Grid(), r.left + 4, (r.top + r.bottom) / 2);
        uitest::Pump();
    }
    sim.Server().ClearRequests();
    uitest::ClearShown();
    ClickItem(IDC_TODAYORDER_CANCEL);
    auto sent = Requests("206115");
    ASSERT_EQ(sent.size(), 1u) << "only the order whose number can be sent";
    EXPECT_EQ(sent[0].items.Get(681), good);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "撤单申请发送成功,共申请2笔,成功申请笔数:1,失败笔数:1,最后一笔失败说明:\n"
                             "撤单请求含有无效字符,未发送");
}
} // namespace

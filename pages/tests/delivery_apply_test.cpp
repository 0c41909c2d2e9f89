// The delivery application against the loopback exchange, typed into while
// it runs modally: the quantity checks (the maximum, nothing or less), the
// application and its notice with their tags, and a refused notice that
// leaves the application standing.
#include <gtest/gtest.h>

#include <functional>

#include "pages/DeliveryApplyDlg.h"
#include "pages/OrderResource.h"
#include "pages/tests/OrderTest.h"
#include "tests/support/DialogDrive.h"

using namespace ordertest;
using testsupport::kSimInvestor;

namespace
{
using CDrivenApply = dialogdrive::CDrivenDialog<CDeliveryApplyDlg>;

class DeliveryApply : public OrderTest
{
protected:
    // Opens the dialog for the investor's holding of 100005, types each
    // quantity and presses OK, answering the confirmation with Yes; a
    // dialog still open after the last one ends with IDABORT.
    int Run(std::vector<const char*> quantities)
    {
        CDrivenApply dlg;
        dlg.endWhenLeftOpen = IDABORT;
        dlg.m_strCode = "100005";
        dlg.m_strName = "北山林场";
        dlg.m_strCustomer = kSimInvestor.number;
        dlg.m_strAccount = kSimInvestor.account;
        dlg.m_nMaxQuantity = 5000;
        dlg.m_dAveragePrice = 10;
        dlg.m_nShareNature = 0;
        dlg.steps = [&](CDrivenApply& d)
        {
            for (size_t i = 0; i < quantities.size(); ++i)
            {
                Retype(Item(&d, IDC_DELIVERY_QUANTITY), quantities[i]);
                uitest::PushAnswer(IDYES);
                ClickItem(Item(&d, IDOK));
            }
        };
        uitest::ClearShown();
        return dlg.DoModal();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (auto& b : Boxes())
            texts.push_back(b.text);
        return texts;
    }
};

TEST_F(DeliveryApply, QuantityChecksThenTheApplicationAndItsNotice)
{
    EXPECT_EQ(Run({"5001", "0", "5000"}), IDOK);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"提货数量:5001 大于最大可提数量:5000，请重新填写!",
                                                 "提货数量必须大于0,请重新填写!", "提货确认", "提货申请成功!"}));
    auto applied = Requests("206012");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(Tags(applied[0]), (std::vector<int>{605, 598, 781, 958, 2012, 2007, 1209, 1894, 730}));
    EXPECT_EQ(applied[0].items.Get(958), "5000");
    EXPECT_EQ(applied[0].items.Get(730), "客户通过网上交易客户端自提货");
    auto notice = Requests("206041");
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(Tags(notice[0]), (std::vector<int>{605, 958, 2012, 2007, 2010, 613})) << "no password fields";
    EXPECT_EQ(notice[0].items.Get(613), "张伟");
    EXPECT_TRUE(HasPost(MainPosts(), WM_DATA_CHANGED, 12));
}

TEST_F(DeliveryApply, RefusedApplicationStaysAndRefusedNoticeSaysTheApplicationStands)
{
    sim.Server().Register("206012", [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          { reply.Row(sim::Items().Add(507, -1).Add(508, "可提数量不足")); });
    EXPECT_EQ(Run({"100"}), IDABORT) << "the dialog stays open";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"提货确认", "提货申请失败!"}));
    EXPECT_TRUE(Requests("206041").empty());

    sim.Server().Register("206012", [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          { reply.Row(sim::Items().Add(507, 1).Add(508, "提货申请已受理")); });
    sim.Server().Register("206041", [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          { reply.Row(sim::Items().Add(507, -1).Add(508, "通知失败")); });
    EXPECT_EQ(Run({"100"}), IDOK);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"提货确认", "提货申请成功,但提货通知发送失败!"}));
}
} // namespace

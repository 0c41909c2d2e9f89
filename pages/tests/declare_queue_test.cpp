// The declaration queue against the loopback exchange: the caption, both
// sides of the open declarations in their grids, the product's name (the
// code for a product the table lacks), and a product without any (a code
// the exchange does not know).
#include <gtest/gtest.h>

#include <functional>

#include "pages/DeclareQueueDlg.h"
#include "pages/tests/OrderTest.h"
#include "tests/support/DialogDrive.h"

using namespace ordertest;

namespace
{
using CDrivenQueue = dialogdrive::CDrivenDialog<CDeclareQueueDlg>;

class DeclareQueue : public OrderTest
{
protected:
    // Runs the dialog: look() once it is up, then Escape closes it.
    INT_PTR Run(CDrivenQueue& dlg, std::function<void(CDrivenQueue&)> look)
    {
        dlg.steps = [look](CDrivenQueue& d)
        {
            look(d);
            uitest::TypeKey(d.m_hWnd, Qt::Key_Escape);
            uitest::Pump(d.m_hWnd);
        };
        return dlg.DoModal();
    }
};

TEST_F(DeclareQueue, BothSidesOfAProduct)
{
    struct Case
    {
        const char* code;
        int buys, sells;
        const char* name;
    } cases[] = {{"100001", 10, 10, "兰溪茶业"}, {"100020", 10, 10, "宁夏滩羊"}, {"999999", 0, 0, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        CDrivenQueue dlg;
        dlg.m_strExchange = "CQ";
        dlg.m_strCode = c.code;
        dlg.m_strName = "名称";
        std::string caption, name, side;
        int buys = -1, sells = -1;
        double first = 0;
        auto look = [&](CDrivenQueue& d)
        {
            CString text;
            d.GetWindowText(text);
            caption = text;
            buys = d.GetBuys().GetCount();
            sells = d.GetSells().GetCount();
            if (buys > 0)
            {
                name = d.GetBuys().Get(2010, 0);
                side = d.GetBuys().Get(752, 0);
                first = d.GetBuys().GetDouble(682, 0);
            }
        };
        EXPECT_EQ(Run(dlg, look), IDCANCEL);
        EXPECT_EQ(caption, std::string("名称(") + c.code + ") 允许协议委托的申报记录");
        EXPECT_EQ(buys, c.buys);
        EXPECT_EQ(sells, c.sells);
        if (c.buys)
        {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(side, "买入");
            EXPECT_GT(first, 0) << "the best buy first";
        }
        auto sent = Requests("306111");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(Tags(sent.back()), (std::vector<int>{2007, 599, 763, 9110}));
        EXPECT_EQ(sent.back().items.Get(9110), "200");
    }
}

TEST_F(DeclareQueue, ACodeTheTableLacksIsItsOwnName)
{
    sim.Server().Register("306111", [](sim::Session&, const sim::Request&, sim::Reply& reply)
                          { reply.Row(sim::Items().Add(507, 1).Add(683, 2).Add(681, "7").Add(682, "2.5")); });
    CDrivenQueue dlg;
    dlg.m_strCode = "888888";
    std::string name;
    auto look = [&](CDrivenQueue& d) { name = d.GetSells().Get(2010, 0); };
    Run(dlg, look);
    EXPECT_EQ(name, "888888");
}
} // namespace

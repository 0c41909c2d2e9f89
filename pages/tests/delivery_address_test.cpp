// The delivery address dialog against the loopback exchange, driven while
// it runs modally: the regions and the customer's record prefilled, the
// province-city-district cascade, the checks of OK in their order, the
// address text byte for byte, refused typed bytes and the package row.
#include <gtest/gtest.h>

#include <functional>

#include "pages/DeliveryAddressDlg.h"
#include "pages/OrderResource.h"
#include "pages/tests/OrderTest.h"
#include "platform/core/Shell.h"
#include "session/ExtendedProfile.h"
#include "tests/support/DialogDrive.h"

using namespace ordertest;

namespace
{
// Runs the steps once the dialog is up, from inside its modal loop; steps
// that leave it open end it with IDABORT.
using CDrivenAddress = dialogdrive::CDrivenDialog<CDeliveryAddressDlg>;

// Fixture for the address tests, which drive the dialog from a steps callback and leave their
// findings in locals that are checked after DoModal returns.
class DeliveryAddress : public OrderTest
{
protected:
    // The package settings are process-wide globals that two tests turn on. They are reset here
    // because the prefill test counts on them being off when it expects no 6997 request.
    void TearDown() override
    {
        g_nExtCheckBzbh = 0;
        g_strBzbhUrl = "";
        OrderTest::TearDown();
    }
    // Reads the text a combo box currently shows. The id must name a control of the dialog, since
    // the lookup is used directly.
    static CString Box(CWnd* d, int id)
    {
        CString text;
        d->GetDlgItem(id)->GetWindowText(text);
        return text;
    }
};

TEST_F(DeliveryAddress, PrefilledFromTheCustomerAndComposedByteForByte)
{
    CDrivenAddress dlg;
    dlg.endWhenLeftOpen = IDABORT;
    dlg.m_strTitle = "100005:北山林场";
    std::string province, city, district, street, mobile;
    // Runs inside DoModal, so the captured locals are still alive. The prefilled values are read
    // first, because the edits below overwrite the street and the mobile.
    dlg.steps = [&](CDrivenAddress& d)
    {
        province = Box(&d, IDC_ADDRESS_PROVINCE);
        city = Box(&d, IDC_ADDRESS_CITY);
        district = Box(&d, IDC_ADDRESS_DISTRICT);
        street = Text(&d, IDC_ADDRESS_STREET);
        mobile = Text(&d, IDC_ADDRESS_MOBILE);
        Retype(Item(&d, IDC_ADDRESS_CONSIGNEE), "");
        ::SetWindowText(Item(&d, IDC_ADDRESS_CONSIGNEE), "张三");
        ::SetWindowText(Item(&d, IDC_ADDRESS_STREET), "东长安街1号");
        Retype(Item(&d, IDC_ADDRESS_POSTCODE), "100000");
        Retype(Item(&d, IDC_ADDRESS_MOBILE), "13800000000");
        // An accepted OK ends the loop with IDOK, so endWhenLeftOpen does not come into play here.
        ClickItem(Item(&d, IDC_ADDRESS_OK));
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(province, "北京市");
    EXPECT_EQ(city, "北京市");
    EXPECT_EQ(district, "东城区");
    EXPECT_EQ(street, "北京市东城区东长安街1号");
    EXPECT_EQ(mobile, "13800000001");
    // The address is province, city, district and street joined without separators: 北京市 + 北京市 +
    // 东城区 + 东长安街1号. The prefilled street already held city and district, so the shorter one typed
    // above keeps them from appearing twice. The mobile ends in 00, the typed value, not the
    // prefilled 01.
    EXPECT_EQ(std::string(dlg.m_strAddress),
              "收货人:张三,收货地址:北京市北京市东城区东长安街1号,邮编:100000,收货人手机:13800000000,"
              "收货区域:北京市北京市东城区,收货方式:物流");
    EXPECT_EQ(Requests("101016").size(), 1u);
    EXPECT_TRUE(Requests("6997").empty()) << "no package row without CheckBZBH";
}

TEST_F(DeliveryAddress, CascadeAndChecksInOrder)
{
    CDrivenAddress dlg;
    dlg.endWhenLeftOpen = IDABORT;
    std::vector<std::string> cities, districts;
    std::vector<int> focus;
    std::vector<size_t> boxes;
    dlg.steps = [&](CDrivenAddress& d)
    {
        // City and district are read right after the choice, so both lists must have followed the
        // province by the time Choose returns.
        Choose(Item(&d, IDC_ADDRESS_PROVINCE), "广东省");
        cities.push_back((const char*)Box(&d, IDC_ADDRESS_CITY));
        districts.push_back((const char*)Box(&d, IDC_ADDRESS_DISTRICT));
        // Each empty field in turn stops OK with the focus on it.
        for (int id : {IDC_ADDRESS_CONSIGNEE, IDC_ADDRESS_STREET, IDC_ADDRESS_POSTCODE, IDC_ADDRESS_MOBILE})
        {
            // The old text is put back at the end of each pass, so one field at a time is empty.
            // Otherwise the consignee, checked first, would stop every later pass too.
            CString keep = Text(&d, id);
            ::SetWindowText(Item(&d, id), "");
            // Forgets earlier boxes, so the count below belongs to this click alone.
            uitest::ClearShown();
            ClickItem(Item(&d, IDC_ADDRESS_OK));
            focus.push_back(::GetDlgCtrlID(::GetFocus()));
            boxes.push_back(Boxes().size());
            ::SetWindowText(Item(&d, id), keep);
        }
        // A byte that would end the address's item is refused.
        ::SetWindowText(Item(&d, IDC_ADDRESS_STREET), "东长安街\x01" "9=1");
        // The literal above is split after \x01 because a hex escape takes every hex digit that
        // follows, and the 9 would become part of it.
        uitest::ClearShown();
        ClickItem(Item(&d, IDC_ADDRESS_OK));
        focus.push_back(::GetDlgCtrlID(::GetFocus()));
        boxes.push_back(Boxes().size());
    };
    EXPECT_EQ(dlg.DoModal(), IDABORT) << "nothing was accepted";
    EXPECT_EQ(cities, (std::vector<std::string>{"广州市"}));
    EXPECT_EQ(districts, (std::vector<std::string>{"越秀区"}));
    EXPECT_EQ(focus, (std::vector<int>{IDC_ADDRESS_CONSIGNEE, IDC_ADDRESS_STREET, IDC_ADDRESS_POSTCODE,
                                       IDC_ADDRESS_MOBILE, IDC_ADDRESS_STREET}));
    // An empty field moves the focus without a message, hence four zeros; the refused control byte
    // also shows one box.
    EXPECT_EQ(boxes, (std::vector<size_t>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(dlg.m_strAddress.IsEmpty());
}

TEST_F(DeliveryAddress, PackageRowWithTheSetting)
{
    // Both settings must be in place before the dialog starts, as the package row depends on them.
    g_nExtCheckBzbh = 1;
    g_strBzbhUrl = "http://127.0.0.1/bzbh.html";
    CDrivenAddress dlg;
    dlg.endWhenLeftOpen = IDABORT;
    dlg.m_strTitle = "100001:兰溪茶业";
    dlg.m_strCode = "100001";
    std::vector<std::string> packages;
    bool shown = false;
    std::string link;
    dlg.steps = [&](CDrivenAddress& d)
    {
        // Tests the control's own style bit; IsWindowVisible would also depend on its parents
        // being visible.
        shown = (::GetWindowLong(Item(&d, IDC_ADDRESS_PACKAGE), GWL_STYLE) & WS_VISIBLE) != 0;
        CComboBox* box = (CComboBox*)d.GetDlgItem(IDC_ADDRESS_PACKAGE);
        for (int i = 0; i < box->GetCount(); ++i)
        {
            CString text;
            box->GetLBText(i, text);
            packages.push_back((const char*)text);
        }
        link = Text(&d, IDC_ADDRESS_PACKAGE_LINK);
    };
    dlg.DoModal();
    EXPECT_TRUE(shown);
    EXPECT_EQ(packages, (std::vector<std::string>{"1-一号礼盒", "2-二号礼盒"}));
    EXPECT_EQ(link, "查看可选包装或置换编号");
    auto sent = Requests("6997");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].items.Get(2007), "100001");
}

TEST_F(DeliveryAddress, PackageLinkOpensTheSettingsAddressThroughTheOpener)
{
    g_nExtCheckBzbh = 1;
    g_strBzbhUrl = "http://127.0.0.1/bzbh.html";
    std::vector<std::vector<std::string>> started;
    // Replaces the process starter with a recorder, so no browser is launched and the argument
    // list can be compared.
    SetShellStarter(
        [&](const std::vector<std::string>& argv)
        {
            started.push_back(argv);
            return 0;
        });
    CDrivenAddress dlg;
    dlg.endWhenLeftOpen = IDABORT;
    dlg.m_strTitle = "100001:兰溪茶业";
    dlg.m_strCode = "100001";
    bool visited = false;
    dlg.steps = [&](CDrivenAddress& d)
    {
        ClickItem(Item(&d, IDC_ADDRESS_PACKAGE_LINK));
        // FromHandlePermanent returns the object the dialog itself attached to the handle, not a
        // temporary wrapper, which is what makes the cast to CLinkStatic valid.
        visited = ((CLinkStatic*)CWnd::FromHandlePermanent(Item(&d, IDC_ADDRESS_PACKAGE_LINK)))->IsVisited();
    };
    dlg.DoModal();
    // The recorder holds a reference to the local list, so it has to be removed before this test
    // returns.
    SetShellStarter(nullptr);
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", "http://127.0.0.1/bzbh.html"}}));
    EXPECT_TRUE(visited);
    EXPECT_TRUE(Boxes().empty());
}
} // namespace

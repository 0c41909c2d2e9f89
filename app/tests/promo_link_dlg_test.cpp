// The promotion link dialog: the link built from the deployment's address
// and the customer number, and 复制 putting exactly the shown text on the
// clipboard, edited or not, and nothing while another holds it open.
#include "app/PromoLinkDlg.h"
#include "app/SettingsResource.h"
#include "app/tests/ConnectTest.h"

using namespace connecttest;

namespace
{
using Driven = CDriven<CPromoLinkDlg>;

// The clipboard's text, "(none)" without one.
std::string ClipboardText()
{
    if (!::OpenClipboard(nullptr))
        return "(busy)";
    std::string text = "(none)";
    if (HANDLE h = ::GetClipboardData(CF_TEXT))
    {
        const char* p = (const char*)::GlobalLock(h);
        text = p ? p : "(none)";
        ::GlobalUnlock(h);
    }
    ::CloseClipboard();
    return text;
}

void PutOnClipboard(const char* text)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    strcpy((char*)::GlobalLock(block), text);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_TEXT, block);
    ::CloseClipboard();
}

TEST(PromoLink, TheDeploymentsAddressWithTheCustomerNumber)
{
    WriteProfile("[SYSTEM]\n");
    EXPECT_EQ(std::string(CPromoLinkDlg::BuildLink("010000000001")),
              "https://kaihu.example.com/open.html?khh=010000000001");
    WriteProfile("[SYSTEM]\nPROMOURL= https://open.exchange.test/reg \n");
    EXPECT_EQ(std::string(CPromoLinkDlg::BuildLink("010000000002")), "https://open.exchange.test/reg?khh=010000000002");
}

TEST(PromoLink, CopyPutsTheShownTextOnTheClipboard)
{
    PutOnClipboard("before");
    std::vector<std::string> copied;
    std::string shown;
    Driven d;
    d.m_strLink = "https://kaihu.example.com/open.html?khh=010000000001";
    d.steps = [&](Driven& d)
    {
        shown = Text(d.Item(IDC_PROMO_LINK));
        ClickItem(d.m_hWnd, IDC_PROMO_COPY);
        copied.push_back(ClipboardText());
        // Edited by the user: the edited text is copied.
        Retype(d.Item(IDC_PROMO_LINK), "khh010000000001");
        ClickItem(d.m_hWnd, IDC_PROMO_COPY);
        copied.push_back(ClipboardText());
        // Held open elsewhere: nothing changes, nothing is said.
        ASSERT_TRUE(::OpenClipboard(nullptr));
        Retype(d.Item(IDC_PROMO_LINK), "other");
        ClickItem(d.m_hWnd, IDC_PROMO_COPY);
        ::CloseClipboard();
        copied.push_back(ClipboardText());
        ClickItem(d.m_hWnd, IDOK);
    };
    uitest::ClearShown();
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(shown, "https://kaihu.example.com/open.html?khh=010000000001");
    EXPECT_EQ(copied, (std::vector<std::string>{"https://kaihu.example.com/open.html?khh=010000000001",
                                                "khh010000000001", "khh010000000001"}));
    EXPECT_EQ(std::string(d.m_strLink), "other");
    EXPECT_TRUE(MessageBoxes().empty());
}
} // namespace

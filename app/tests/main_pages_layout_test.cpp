// The program's own pages in the main window's page area against the
// loopback exchange: at the window's default size, with the order panel
// beside them, no two controls of a page lie over each other and every
// control lies inside the page.
#include <string>
#include <vector>

#include "app/MainTradeWnd.h"
#include "app/TradeApp.h"
#include "app/tests/MainWindowTest.h"
#include "session/PageFactory.h"
#include "session/StartupNotice.h"

namespace
{
CTradeApp g_app;
using apptest::PumpUntil;
using CDrivenMain = apptest::CDriven<CMainTradeWnd>;

using MainPagesLayoutTest = apptest::ProgramPagesTest;

struct Placed
{
    int id;
    CRect rect; // in the page's client area
};

// The page's visible controls where they stand.
std::vector<Placed> VisibleControls(HWND page)
{
    std::vector<Placed> placed;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        if (!::IsWindowVisible(c))
            continue;
        CRect r;
        ::GetWindowRect(c, &r);
        ::ScreenToClient(page, (POINT*)&r.left);
        ::ScreenToClient(page, (POINT*)&r.right);
        placed.push_back({::GetDlgCtrlID(c), r});
    }
    return placed;
}

TEST_F(MainPagesLayoutTest, PreOrderPageFitsThePageAreaAtTheDefaultSize)
{
    CDrivenMain main;
    std::vector<Placed> controls;
    CRect pageClient;
    bool shown = false, panelOpen = false;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0 && w.m_pSidePanel; }, w.m_hWnd, 5000);
        panelOpen = w.m_pSidePanel != nullptr;
        shown = w.SelectPageById(17) && w.m_nCurrentPageId == 17 && w.m_pCurrentPage;
        if (!shown)
            return (void)::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
        uitest::Pump(w.m_hWnd);
        HWND page = w.m_pCurrentPage->m_hWnd;
        ::GetClientRect(page, &pageClient);
        controls = VisibleControls(page);
        uitest::RenderWindowToPng(w.m_hWnd, (std::string(::testing::TempDir()) + "/pre-order-page.png").c_str());
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    ASSERT_TRUE(panelOpen) << "the order panel narrows the page area";
    ASSERT_TRUE(shown) << "the investor has the 预埋单 tab";
    ASSERT_GE(controls.size(), 17u);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const Placed& a = controls[i];
        EXPECT_TRUE(a.rect.left >= 0 && a.rect.top >= 0 && a.rect.right <= pageClient.right &&
                    a.rect.bottom <= pageClient.bottom)
            << "control " << a.id << " (" << a.rect.left << "," << a.rect.top << "," << a.rect.right << ","
            << a.rect.bottom << ") leaves the page (" << pageClient.right << "x" << pageClient.bottom << ")";
        EXPECT_GT(a.rect.Width(), 0) << "control " << a.id << " has no width";
        for (size_t k = i + 1; k < controls.size(); ++k)
        {
            CRect both;
            const Placed& b = controls[k];
            EXPECT_FALSE(both.IntersectRect(&a.rect, &b.rect))
                << "controls " << a.id << " and " << b.id << " overlap";
        }
    }
}
} // namespace

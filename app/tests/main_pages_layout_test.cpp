// The program's own pages in the main window's page area against the
// loopback exchange: at the window's default size, with the order panel
// beside them, no two controls of a page lie over each other and every
// control lies inside the page; the window opens high enough to show the
// whole order panel, and Tab walks to its buttons where they are seen.
#include <string>
#include <vector>

#include "app/MainTradeWnd.h"
#include "app/TradeApp.h"
#include "app/tests/MainWindowTest.h"
#include "pages/OrderResource.h"
#include "session/PageFactory.h"
#include "session/SidePanel.h"
#include "session/StartupNotice.h"

namespace
{
// Not named again below; being at namespace scope it is constructed during static initialisation,
// before the first test runs.
CTradeApp g_app;
using apptest::PumpUntil;
using CDrivenMain = apptest::CDriven<CMainTradeWnd>;

using MainPagesLayoutTest = apptest::ProgramPagesTest;

// Copied out while the window lives, because the checks run after DoModal has returned and the
// controls are gone.
struct Placed
{
    int id;
    CRect rect; // in the page's client area
};

// The page's visible controls where they stand.
std::vector<Placed> VisibleControls(HWND page)
{
    std::vector<Placed> placed;
    // Walks direct children only, so a control nested inside another child is represented by its
    // parent's rectangle.
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        // IsWindowVisible is also false when a parent is hidden, so the page itself must be
        // showing or the list comes back empty.
        if (!::IsWindowVisible(c))
            continue;
        // GetWindowRect answers in screen coordinates. A rectangle is laid out as two points, so
        // converting from left and then from right moves both corners into the page's client area.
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
    // The steps run while DoModal is active. They only gather values into the outer variables; the
    // assertions follow once the window has closed.
    main.steps = [&](CDrivenMain& w)
    {
        // The wait's result is not used: after a timeout panelOpen simply records that there is no
        // panel, and the test fails there with a readable message.
        PumpUntil([&] { return w.m_nWorkArea == 0 && w.m_pSidePanel; }, w.m_hWnd, 5000);
        panelOpen = w.m_pSidePanel != nullptr;
        shown = w.SelectPageById(17) && w.m_nCurrentPageId == 17 && w.m_pCurrentPage;
        // Even the failure path must post WM_CLOSE, since DoModal returns only when the window
        // ends.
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
    // Guards the loops below, which would pass without checking anything on an empty or
    // half-filled page.
    ASSERT_GE(controls.size(), 17u);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const Placed& a = controls[i];
        // Right and bottom are exclusive, so a control ending exactly at the client size still
        // lies inside.
        EXPECT_TRUE(a.rect.left >= 0 && a.rect.top >= 0 && a.rect.right <= pageClient.right &&
                    a.rect.bottom <= pageClient.bottom)
            << "control " << a.id << " (" << a.rect.left << "," << a.rect.top << "," << a.rect.right << ","
            << a.rect.bottom << ") leaves the page (" << pageClient.right << "x" << pageClient.bottom << ")";
        // Needed beside the overlap check: an empty rectangle intersects nothing, so a control
        // squeezed to zero width would pass that one unnoticed.
        EXPECT_GT(a.rect.Width(), 0) << "control " << a.id << " has no width";
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (size_t k = i + 1; k < controls.size(); ++k)
        {
            CRect both;
            const Placed& b = controls[k];
            // IntersectRect is false for rectangles that merely touch: spans 0..50 and 50..80
            // share no pixel and are accepted.
            EXPECT_FALSE(both.IntersectRect(&a.rect, &b.rect))
                << "controls " << a.id << " and " << b.id << " overlap";
        }
    }
}

TEST_F(MainPagesLayoutTest, TheWindowOpensShowingTheWholeOrderPanel)
{
    WritePrivateConfigure("SYSTEM", "MAINWND", ""); // opens at its template's size
    CDrivenMain main;
    std::vector<Placed> controls;
    CRect panelClient, panelInMain, mainClient, opened, work;
    bool dateRowShown = false;
    std::vector<int> tabbed;
    // Filled only when focus ends on the panel's own confirm button; the final check relies on it
    // being empty otherwise.
    CRect okRect;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0 && w.m_pSidePanel && w.m_pCurrentPage; }, w.m_hWnd, 5000);
        PumpUntil([] { return false; }, w.m_hWnd, 300); // the first paint has come
        if (!w.m_pSidePanel)
            return (void)::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
        HWND panel = w.m_pSidePanel->GetWindow()->m_hWnd;
        ::GetClientRect(panel, &panelClient);
        ::GetWindowRect(panel, &panelInMain);
        // Brought into the main window's client coordinates so that its bottom can be compared
        // with mainClient.
        w.ScreenToClient(&panelInMain);
        w.GetClientRect(&mainClient);
        w.GetWindowRect(&opened);
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        controls = VisibleControls(panel);
        dateRowShown = ::IsWindowVisible(::GetDlgItem(panel, IDC_ORDER_VALIDDATE)) != FALSE;
        // Real Tab presses from the panel's first field up to its confirm
        // button.
        for (int i = 0; i < 16 && ::GetDlgCtrlID(::GetFocus()) != IDOK; ++i)
        {
            // Each key goes to whatever holds the focus now, as a user's would. The loop's limit
            // of 16 presses ends the walk if focus circles without meeting IDOK.
            uitest::TypeKey(::GetFocus(), Qt::Key_Tab);
            uitest::Pump(w.m_hWnd);
            tabbed.push_back(::GetDlgCtrlID(::GetFocus()));
        }
        // IDOK is an id that other dialogs use too, so the parent is checked before the rectangle
        // counts as the panel's.
        if (::GetDlgCtrlID(::GetFocus()) == IDOK && ::GetParent(::GetFocus()) == panel)
        {
            ::GetWindowRect(::GetFocus(), &okRect);
            ::ScreenToClient(panel, (POINT*)&okRect.left);
            ::ScreenToClient(panel, (POINT*)&okRect.right);
        }
        uitest::RenderWindowToPng(w.m_hWnd, (std::string(::testing::TempDir()) + "/order-panel-opened.png").c_str());
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    // Blanked again so that a placement stored by this run cannot set the size of the window in a
    // later test.
    WritePrivateConfigure("SYSTEM", "MAINWND", "");
    ASSERT_FALSE(controls.empty()) << "the order panel is open";
    EXPECT_TRUE(dateRowShown) << "the fixture's first product has a valid-until row: the panel at its tallest";
    for (const Placed& c : controls)
        EXPECT_TRUE(c.rect.top >= 0 && c.rect.bottom <= panelClient.bottom)
            << "control " << c.id << " (" << c.rect.top << ".." << c.rect.bottom << ") below the panel's "
            << panelClient.bottom;
    EXPECT_LE(panelInMain.bottom, mainClient.bottom) << "the panel lies inside the window";
    // Both rectangles are in screen coordinates, so they compare without conversion.
    EXPECT_TRUE(work.top <= opened.top && opened.bottom <= work.bottom) << "the window lies on the desktop";
    ASSERT_FALSE(tabbed.empty());
    EXPECT_EQ(tabbed.back(), IDOK) << "Tab reaches the confirm button";
    EXPECT_TRUE(!okRect.IsRectEmpty() && okRect.bottom <= panelClient.bottom) << "where it is seen";
}
} // namespace

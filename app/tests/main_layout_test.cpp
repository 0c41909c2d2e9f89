// The main window's layout against the loopback exchange: the children
// follow a resize of the window.
#include "app/MainTradeWnd.h"

#include "app/AppResource.h"
#include "app/StatusBarDlg.h"
#include "app/ToolStripDlg.h"
#include "app/TradeApp.h"
#include "app/tests/LoginHelper.h"
#include "tests/support/SimFixture.h"

namespace
{
CTradeApp g_app;
using apptest::PumpUntil;
using CDrivenMain = apptest::CDriven<CMainTradeWnd>;
using testsupport::kSimInvestor;

CRect ChildRect(CWnd& parent, HWND child)
{
    CRect r;
    ::GetWindowRect(child, &r);
    parent.ScreenToClient(&r);
    return r;
}

class MainLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        apptest::WriteProfile(sim.Address());
        uitest::ClearAnswers();
        uitest::ClearShown();
        ASSERT_TRUE(apptest::LogIn(kSimInvestor.number, kSimInvestor.password));
    }
    void TearDown() override { apptest::LogOut(); }
    testsupport::SimFixture sim;
};

// The colour of a client point of the window in its rendering.
QRgb PixelAt(CWnd& w, int x, int y)
{
    QImage image = uitest::RenderWindow(w.m_hWnd);
    CRect frame;
    w.GetWindowRect(&frame);
    POINT origin{0, 0};
    w.ClientToScreen(&origin);
    return image.pixel(origin.x - frame.left + x, origin.y - frame.top + y) & 0xFFFFFF;
}

TEST_F(MainLayoutTest, ChildrenFollowAResizeAndArePaintedAnew)
{
    CDrivenMain main;
    CRect client, strip, tree, tabs, bar, split;
    QRgb stripEdge = 0, treeFoot = 0;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        w.SetWindowPos(nullptr, 0, 0, 960, 620, SWP_NOMOVE | SWP_NOZORDER);
        uitest::Pump(w.m_hWnd);
        w.GetClientRect(&client);
        strip = ChildRect(w, w.m_pToolStrip->m_hWnd);
        tree = ChildRect(w, w.m_tree.m_hWnd);
        tabs = ChildRect(w, w.m_pageTabs.m_hWnd);
        bar = ChildRect(w, w.m_pStatusBar->m_hWnd);
        split = ChildRect(w, w.GetDlgItem(IDC_MAIN_SPLITTER)->m_hWnd);
        // The strip's bottom line runs to the new right edge and the tree's
        // background reaches its new foot: both were painted at their new size.
        stripEdge = PixelAt(w, client.right - 4, strip.bottom - 1);
        treeFoot = PixelAt(w, (tree.left + tree.right) / 2, tree.bottom - 6);
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(strip.left, 0);
    EXPECT_EQ(strip.right, client.right) << "the tool strip spans the window";
    EXPECT_EQ(split.right, client.right);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(tree.top, split.bottom + 2);
    EXPECT_EQ(tree.bottom, bar.top) << "the trade tree reaches the status bar";
    EXPECT_EQ(tabs.left, tree.right + 1);
    EXPECT_EQ(tabs.right, client.right);
    EXPECT_EQ(tabs.bottom, bar.top);
    EXPECT_EQ(stripEdge, 0xA0A0A0u) << std::hex << stripEdge;
    EXPECT_EQ(treeFoot, 0xFFF0C2u) << std::hex << treeFoot;
}
} // namespace

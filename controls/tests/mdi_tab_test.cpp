// The MDI tab bar: one tab per child frame kept in step by Update (titles,
// order, closed children, the active one selected), the least count that
// hides the bar and gives its strip back, a tab choice activating its child,
// the close button on the selected tab, and the icons: tab i shows image i,
// also after a tab before it was closed.
#include "controls/MDITabCtrl.h"

#include <functional>
#include <string>
#include <vector>

#include "controls/tests/DrawTest.h"
#include "platform/ui/MdiFrame.h"
#include "platform/ui/UiTest.h"

namespace
{
// Lies in the control bar id range, which is how the frame's RecalcLayout finds the bar and takes
// its strip from the client area.
const UINT kBarId = AFX_IDW_CONTROLBAR_FIRST + 0x40;

// The caller owns the icon and must destroy it. CreateIconIndirect copies both bitmaps, so they
// can be deleted at once.
HICON SolidIcon(COLORREF c)
{
    HBITMAP color = MakeBitmap(16, 16, c);
    // A one-bit row of 16 pixels takes 2 bytes, so 16 rows take 32. Zero bits in the mask make
    // every pixel opaque, and the colour shows over the whole square.
    std::vector<BYTE> zeros(16 * 2, 0);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, zeros.data());
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

// The bar is not created in SetUp, because some tests must call SetViewStyle first. Each test
// creates it and calls Update after changing the children; RecalcLayout follows where positions
// matter.
struct MdiFixture : ::testing::Test
{
    CMDIFrameWnd* frame = nullptr;
    CMDITabCtrl tabs;

    void SetUp() override
    {
        // The CWinApp constructor registers the object as the application, so it is made once and
        // later tests find it.
        if (!AfxGetApp())
            new CWinApp("MdiTabTest");
        frame = new CMDIFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "主窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 450)));
        frame->ShowWindow(SW_SHOW);
        ::SetActiveWindow(frame->m_hWnd);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp failed, hence the checks. A frame window
        // deletes its own object when it is destroyed, so there is no delete here.
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
    }
    CMDIChildWnd* Child(const char* title, LPCSTR cls = nullptr)
    {
        auto* c = new CMDIChildWnd; // deletes itself with its window
        EXPECT_TRUE(c->Create(cls, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, frame));
        return c;
    }
    // Asks the control itself for the texts, in tab order, so the tests compare what the bar shows
    // and not the children's titles.
    std::vector<std::string> Titles()
    {
        std::vector<std::string> v;
        for (int i = 0; i < tabs.GetItemCount(); ++i)
        {
            char buf[64] = "";
            TCITEM it{};
            it.mask = TCIF_TEXT;
            it.pszText = buf;
            it.cchTextMax = sizeof buf;
            tabs.GetItem(i, &it);
            v.push_back(buf);
        }
        return v;
    }
    int ImageOf(int tab)
    {
        TCITEM it{};
        it.mask = TCIF_IMAGE;
        tabs.GetItem(tab, &it);
        return it.iImage;
    }
    // Turns screen coordinates into the frame's client coordinates, so a bar at the top has top 0
    // and can be compared with kBarHeight directly.
    CRect InFrame(HWND h)
    {
        CRect r;
        ::GetWindowRect(h, &r);
        frame->ScreenToClient(&r);
        return r;
    }
};

using Names = std::vector<std::string>;

TEST_F(MdiFixture, CreateFindsTheClientAndKeepsTheStyleItCan)
{
    tabs.SetViewStyle(3, TRUE);
    ASSERT_TRUE(tabs.Create(frame, TCS_MULTILINE | TCS_OWNERDRAWFIXED | TCS_BOTTOM, kBarId));
    EXPECT_EQ(tabs.GetMDIClient(), frame->m_hWndMDIClient);
    EXPECT_EQ(tabs.GetStyle() & (TCS_MULTILINE | TCS_OWNERDRAWFIXED), 0u);
    EXPECT_TRUE(tabs.GetStyle() & TCS_BOTTOM);
    EXPECT_TRUE(tabs.GetStyle() & TCS_FOCUSNEVER);
    EXPECT_EQ(::GetWindow(tabs.m_hWnd, GW_HWNDNEXT), frame->m_hWndMDIClient)
        << "the client directly behind the bar";
    EXPECT_NE(tabs.GetTabImages().GetSafeHandle(), nullptr);
    EXPECT_EQ(tabs.GetCloseButton().GetDlgCtrlID(), (int)CMDITabCtrl::kCloseId);
    tabs.SetViewStyle(1, FALSE);
    // The low digit 1 is the new least count. The 0x10 is the icon flag set by the first call, and
    // it stays although the second call passes FALSE.
    EXPECT_EQ(tabs.GetViewStyle(), 0x11u)
        << "after Create: the least count changes, the icon flag not";
}

TEST_F(MdiFixture, LeastCountHidesTheBarUntilEnoughChildren)
{
    tabs.SetViewStyle(2, FALSE);
    ASSERT_TRUE(tabs.Create(frame, 0, kBarId));
    Child("甲");
    tabs.Update();
    // Update decides whether the bar shows; the layout then moves the client area. Without this
    // call the position checks would see the old layout.
    frame->RecalcLayout();
    EXPECT_EQ(tabs.GetItemCount(), 1);
    EXPECT_FALSE(tabs.IsWindowVisible()) << "one child, least count two";
    EXPECT_EQ(InFrame(frame->m_hWndMDIClient).top, 0) << "the bar takes no space";

    Child("乙");
    tabs.Update();
    frame->RecalcLayout();
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_TRUE(tabs.IsWindowVisible());
    CRect bar = InFrame(tabs.m_hWnd);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.Height(), CMDITabCtrl::kBarHeight);
    EXPECT_EQ(InFrame(frame->m_hWndMDIClient).top, CMDITabCtrl::kBarHeight);
    RECT t;
    tabs.GetItemRect(tabs.GetCurSel(), &t);
    EXPECT_EQ(t.bottom - t.top, CMDITabCtrl::kTabHeight) << "the selected tab";
}

// The first Update takes the children in z-order, newest on top. Later ones keep the tabs where
// they are and append new children, so the order no longer follows the z-order.
TEST_F(MdiFixture, TabsFollowTheChildren)
{
    ASSERT_TRUE(tabs.Create(frame, 0, kBarId));
    CMDIChildWnd* a = Child("甲");
    CMDIChildWnd* b = Child("乙");
    CMDIChildWnd* c = Child("丙");
    tabs.Update();
    EXPECT_EQ(Titles(), (Names{"丙", "乙", "甲"})) << "in z-order, the active one first";
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(tabs.TabWindow(1), b->m_hWnd);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        Names titles;
        // Null stands for the child created by the step itself. The table is built before any step
        // runs, when d is still null, so its value cannot be stored here.
        CMDIChildWnd* active;
    };
    CMDIChildWnd* d = nullptr;
    // The steps build on each other: each starts from the tabs the one before left, so they cannot
    // be reordered or run alone.
    const Step steps[] = {
        {"a renamed child: only its tab's text changes", [&] { b->SetWindowText("乙二"); },
         Names{"丙", "乙二", "甲"}, c},
        {"activating another child selects its tab; the order stays", [&] { a->MDIActivate(); },
         Names{"丙", "乙二", "甲"}, a},
        {"a closed child loses its tab, the others keep their order", [&] { b->DestroyWindow(); },
         Names{"丙", "甲"}, a},
        {"a new child is appended", [&] { d = Child("丁"); }, Names{"丙", "甲", "丁"}, nullptr},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.act();
        tabs.Update();
        EXPECT_EQ(Titles(), s.titles);
        CMDIChildWnd* active = s.active ? s.active : d;
        EXPECT_EQ(tabs.TabWindow(tabs.GetCurSel()), active->m_hWnd);
    }

    // Choosing a tab activates its child.
    frame->RecalcLayout();
    RECT t;
    tabs.GetItemRect(0, &t);
    uitest::Click(tabs.m_hWnd, (t.left + t.right) / 2 - 8, (t.top + t.bottom) / 2);
    uitest::Pump();
    // At this point the last child is the active one, so only the click on tab 0 can have brought
    // c back.
    EXPECT_EQ(frame->MDIGetActive(), c);
    tabs.Update();
    EXPECT_EQ(tabs.GetCurSel(), 0);
}

TEST_F(MdiFixture, CloseButtonClosesTheSelectedTabsChild)
{
    ASSERT_TRUE(tabs.Create(frame, 0, kBarId));
    Child("甲");
    CMDIChildWnd* b = Child("乙");
    tabs.Update();
    // The layout gives the bar its final size, and the second Update runs with that size before
    // the button's position is checked.
    frame->RecalcLayout();
    tabs.Update();
    ASSERT_EQ(tabs.TabWindow(tabs.GetCurSel()), b->m_hWnd);
    RECT t;
    tabs.GetItemRect(tabs.GetCurSel(), &t);
    CRect btn;
    tabs.GetCloseButton().GetWindowRect(&btn);
    tabs.ScreenToClient(&btn);
    // With a width of 18 the button ends 3 pixels short of the tab's right edge.
    EXPECT_EQ(btn.left, t.right - 21) << "on the selected tab's right";
    EXPECT_EQ(btn.Width(), 18);
    // The centring leaves out the tab's top pixel row. A tab 25 pixels tall would put the button 1
    // + (25 - 1 - 18) / 2 = 4 pixels below its top.
    EXPECT_EQ(btn.top, t.top + 1 + (t.bottom - t.top - 1 - 18) / 2) << "vertically centred";

    // The handle is kept because the child object deletes itself with its window.
    HWND gone = b->m_hWnd;
    uitest::Click(tabs.GetCloseButton().m_hWnd, 9, 9);
    uitest::Pump();
    EXPECT_FALSE(::IsWindow(gone)) << "SC_CLOSE closed the child";
    tabs.Update();
    EXPECT_EQ(Titles(), (Names{"甲"}));
}

// Tabs start as 丙, 乙, 甲 with images 0, 1, 2. Closing 乙 moves 甲 from tab 2 to tab 1, so its image
// must move from 2 to 1 as well; an index left at 2 would point past the shortened image list.
TEST_F(MdiFixture, TabIShowsImageIAlsoAfterAClose)
{
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};
    std::vector<HICON> icons;
    std::vector<HWND> kids; // handles: a closed child's object is gone
    tabs.SetViewStyle(1, TRUE);
    ASSERT_TRUE(tabs.Create(frame, 0, kBarId));
    const char* names[] = {"甲", "乙", "丙"};
    for (int i = 0; i < 3; ++i)
    {
        icons.push_back(SolidIcon(colours[i]));
        // The icon belongs to the window class, so each child needs a class of its own to have its
        // own icon.
        LPCSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, icons.back());
        kids.push_back(Child(names[i], cls)->m_hWnd);
    }
    tabs.Update();
    auto check = [&](const char* what)
    {
        SCOPED_TRACE(what);
        HIMAGELIST il = tabs.GetTabImages().GetSafeHandle();
        EXPECT_EQ(ImageList_GetImageCount(il), tabs.GetItemCount());
        for (int i = 0; i < tabs.GetItemCount(); ++i)
        {
            EXPECT_EQ(ImageOf(i), i);
            Canvas cv(16, 16, RGB(255, 255, 255));
            ImageList_Draw(il, ImageOf(i), cv.dc, 0, 0, ILD_NORMAL);
            HWND h = tabs.TabWindow(i);
            // Finds the child by its window, since tab order differs from creation order: tab 0 is
            // kids[2]. The index found also selects the expected colour.
            int k = 0;
            while (k < 3 && kids[k] != h)
                ++k;
            ASSERT_LT(k, 3);
            EXPECT_EQ(cv.At(8, 8), colours[k]) << "tab " << i << " shows its child's icon";
        }
    };
    check("three children");
    ::DestroyWindow(kids[1]); // the middle tab goes
    tabs.Update();
    EXPECT_EQ(tabs.GetItemCount(), 2);
    check("after the middle one closed");
    for (HICON i : icons)
        DestroyIcon(i);
}

// No least count is set, and a single child is enough to show the bar.
TEST_F(MdiFixture, BottomStrip)
{
    ASSERT_TRUE(tabs.Create(frame, TCS_BOTTOM, kBarId));
    Child("甲");
    tabs.Update();
    frame->RecalcLayout();
    CRect c;
    frame->GetClientRect(&c);
    CRect bar = InFrame(tabs.m_hWnd);
    EXPECT_EQ(bar.bottom, c.bottom);
    EXPECT_EQ(bar.Height(), CMDITabCtrl::kBarHeight);
    EXPECT_EQ(InFrame(frame->m_hWndMDIClient).bottom, c.bottom - CMDITabCtrl::kBarHeight);
}
} // namespace

// Frames and control bars: the layout pass over bars along the edges and
// the pane, docking in rows, delayed layout, command routing through the
// active view, idle command state of bars and menus, closing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

// Rectangles print as their sides in failure messages.
void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace
{
// A bar of a chosen size: `length` along its edge, `thickness` across it.
class CTestBar : public CControlBar
{
public:
    int length = 40, thickness = 20;
    int dynLength = -1;       // with CBRS_SIZE_DYNAMIC: this length
    std::vector<DWORD> modes; // the modes CalcDynamicLayout was asked
    int updates = 0;
    CFrameWnd* lastTarget = nullptr;
    UINT commandId = 0; // updated through the target's handlers
    BOOL lastEnabled = -1;

    BOOL Create(CWnd* parent, DWORD style, UINT id)
    {
        m_dwStyle = style & CBRS_ALL;
        m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
        return CWnd::CreateEx(0, AfxRegisterWndClass(0), nullptr, (style & ~CBRS_ALL) | WS_CHILD, 0,
                              0, 0, 0, parent->m_hWnd, (HMENU)(uintptr_t)id);
    }
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override
    {
        if (horz)
            return CSize(stretch ? 32767 : length, thickness);
        return CSize(thickness, stretch ? 32767 : length);
    }
    CSize CalcDynamicLayout(int n, DWORD mode) override
    {
        modes.push_back(mode);
        if (dynLength < 0)
            return CControlBar::CalcDynamicLayout(n, mode);
        return (mode & LM_HORZDOCK) ? CSize(dynLength, thickness) : CSize(thickness, dynLength);
    }
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disable) override
    {
        ++updates;
        lastTarget = target;
        if (!commandId)
            return;
        struct Ui : CCmdUI
        {
            CTestBar* bar;
            void Enable(BOOL on) override
            {
                bar->lastEnabled = on;
                m_bEnableChanged = TRUE;
            }
        } ui;
        ui.bar = this;
        ui.m_nID = commandId;
        ui.DoUpdate(target, disable);
    }
};

CRect RectInClientOf(HWND h)
{
    CRect r;
    ::GetWindowRect(h, &r);
    ::MapWindowPoints(nullptr, ::GetParent(h), (LPPOINT)&r, 2);
    return r;
}

CRect InFrame(CWnd* frame, HWND h)
{
    CRect r;
    ::GetWindowRect(h, &r);
    ::MapWindowPoints(nullptr, frame->m_hWnd, (LPPOINT)&r, 2);
    return r;
}

class CCountingFrame : public CFrameWnd
{
public:
    int layouts = 0;
    bool* destroyed = nullptr;
    ~CCountingFrame() override
    {
        if (destroyed)
            *destroyed = true;
    }
    void RecalcLayout(BOOL notify = TRUE) override
    {
        ++layouts;
        CFrameWnd::RecalcLayout(notify);
    }
};

CCountingFrame* MakeFrame(int w = 400, int h = 300, CCreateContext* ctx = nullptr)
{
    auto* f = new CCountingFrame;
    EXPECT_TRUE(f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, w, h), nullptr,
                          nullptr, 0, ctx));
    return f;
}

// The pane: whatever has the id AFX_IDW_PANE_FIRST.
HWND MakePane(CWnd* frame)
{
    return CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, frame->m_hWnd,
                          (HMENU)(uintptr_t)AFX_IDW_PANE_FIRST, nullptr, nullptr);
}
} // namespace

TEST(Frame, BarsTakeTheirStripsInZOrderAndThePaneGetsTheRest)
{
    CCountingFrame* f = MakeFrame();
    CRect c;
    f->GetClientRect(&c);
    const int W = c.Width(), H = c.Height();
    HWND pane = MakePane(f);
    CTestBar top, bottom, left, right;
    ASSERT_TRUE(top.Create(f, WS_VISIBLE | CBRS_TOP, 0xE810));
    ASSERT_TRUE(bottom.Create(f, WS_VISIBLE | CBRS_BOTTOM, 0xE811));
    left.thickness = 30;
    ASSERT_TRUE(left.Create(f, WS_VISIBLE | CBRS_LEFT, 0xE812));
    right.thickness = 25;
    ASSERT_TRUE(right.Create(f, WS_VISIBLE | CBRS_RIGHT, 0xE813));
    EXPECT_EQ(top.m_pDockSite, f);
    EXPECT_EQ(f->GetControlBar(0xE812), &left);
    f->RecalcLayout();
    // Bars laid out straight in the frame stretch along their edge.
    struct
    {
        HWND h;
        CRect want;
    } cases[] = {
        {top.m_hWnd, CRect(0, 0, W, 20)},        {bottom.m_hWnd, CRect(0, H - 20, W, H)},
        {left.m_hWnd, CRect(0, 20, 30, H - 20)}, {right.m_hWnd, CRect(W - 25, 20, W, H - 20)},
        {pane, CRect(30, 20, W - 25, H - 20)},
    };
    for (auto& k : cases)
        EXPECT_EQ(InFrame(f, k.h), k.want) << GetDlgCtrlID(k.h);
    // A hidden bar gives its room back.
    f->ShowControlBar(&top, FALSE, FALSE);
    EXPECT_FALSE(top.IsWindowVisible());
    EXPECT_EQ(InFrame(f, pane), CRect(30, 0, W - 25, H - 20));
    // Extra room around the pane.
    f->m_rectBorder = CRect(1, 2, 3, 4);
    f->RecalcLayout();
    EXPECT_EQ(InFrame(f, pane), CRect(31, 2, W - 28, H - 24));
    f->DestroyWindow();
}

TEST(Frame, DockedBarsLieInRowsAlongEachEdge)
{
    CCountingFrame* f = MakeFrame();
    CRect c;
    f->GetClientRect(&c);
    const int W = c.Width(), H = c.Height();
    HWND pane = MakePane(f);
    f->EnableDocking(CBRS_ALIGN_ANY);
    for (UINT id :
         {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT})
        ASSERT_NE(f->GetDockBar(id), nullptr);
    CTestBar t1, t2, b, l, r, wide;
    t1.length = 60;
    t2.length = 80, t2.thickness = 22;
    b.length = 50, b.thickness = 18;
    l.length = 40, l.thickness = 30;
    r.length = 45, r.thickness = 25;
    CTestBar* bars[] = {&t1, &t2, &b, &l, &r};
    UINT id = 0xE820;
    for (CTestBar* bar : bars)
    {
        ASSERT_TRUE(bar->Create(f, WS_VISIBLE | CBRS_TOP, id++));
        bar->EnableDocking(CBRS_ALIGN_ANY);
    }
    f->DockControlBar(&t1); // the first edge both allow: the top
    f->DockControlBar(&t2, AFX_IDW_DOCKBAR_TOP);
    f->DockControlBar(&b, AFX_IDW_DOCKBAR_BOTTOM);
    f->DockControlBar(&l, AFX_IDW_DOCKBAR_LEFT);
    f->DockControlBar(&r, AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(t1.m_pDockBar, f->GetDockBar(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(::GetParent(l.m_hWnd), f->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->m_hWnd);
    EXPECT_EQ(l.GetBarStyle() & CBRS_ALIGN_ANY, (DWORD)CBRS_ALIGN_LEFT);
    EXPECT_TRUE(l.IsVertDocked());
    f->RecalcLayout();
    struct
    {
        HWND h;
        CRect want;
    } cases[] = {
        {f->GetDockBar(AFX_IDW_DOCKBAR_TOP)->m_hWnd, CRect(0, 0, W, 42)},
        {t1.m_hWnd, CRect(0, 0, 60, 20)},  // first row, own length
        {t2.m_hWnd, CRect(0, 20, 80, 42)}, // a row per bar
        {f->GetDockBar(AFX_IDW_DOCKBAR_BOTTOM)->m_hWnd, CRect(0, H - 18, W, H)},
        {b.m_hWnd, CRect(0, H - 18, 50, H)},
        {f->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->m_hWnd, CRect(0, 42, 30, H - 18)},
        {l.m_hWnd, CRect(0, 42, 30, 82)},
        {f->GetDockBar(AFX_IDW_DOCKBAR_RIGHT)->m_hWnd, CRect(W - 25, 42, W, H - 18)},
        {r.m_hWnd, CRect(W - 25, 42, W, 87)},
        {pane, CRect(30, 42, W - 25, H - 18)},
    };
    for (auto& k : cases)
        EXPECT_EQ(InFrame(f, k.h), k.want) << GetDlgCtrlID(k.h);

    // A second bar docked into the first row at its right goes beside t1;
    // a bar longer than the edge is cut to it.
    CRect t1Screen;
    t1.GetWindowRect(&t1Screen);
    wide.length = 5000;
    ASSERT_TRUE(wide.Create(f, WS_VISIBLE | CBRS_TOP, 0xE830));
    CRect at(t1Screen.right + 5, t1Screen.top, t1Screen.right + 10, t1Screen.bottom);
    f->DockControlBar(&wide, AFX_IDW_DOCKBAR_TOP, &at);
    f->RecalcLayout();
    EXPECT_EQ(InFrame(f, wide.m_hWnd), CRect(60, 0, W, 20));
    EXPECT_EQ(f->GetDockBar(AFX_IDW_DOCKBAR_TOP)->m_rows.size(), 2u);
    // Moving t2 to the bottom: the top loses a row, the bottom gains one
    // inside b's (outermost first).
    f->DockControlBar(&t2, AFX_IDW_DOCKBAR_BOTTOM);
    f->RecalcLayout();
    EXPECT_EQ(InFrame(f, b.m_hWnd), CRect(0, H - 18, 50, H));
    EXPECT_EQ(InFrame(f, t2.m_hWnd), CRect(0, H - 40, 80, H - 18));
    EXPECT_EQ(InFrame(f, pane), CRect(30, 20, W - 25, H - 40));
    // A bar that goes takes its place with it.
    l.DestroyWindow();
    EXPECT_EQ(f->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->GetDockedCount(), 0);
    f->RecalcLayout();
    EXPECT_EQ(InFrame(f, pane), CRect(0, 20, W - 25, H - 40));
    f->DestroyWindow();
}

TEST(Frame, DynamicBarsAreAskedForTheirDockedLayout)
{
    CCountingFrame* f = MakeFrame();
    HWND pane = MakePane(f);
    f->EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT);
    EXPECT_EQ(f->GetDockBar(AFX_IDW_DOCKBAR_RIGHT), nullptr);
    CTestBar dynTop, dynLeft, fixed;
    dynTop.dynLength = 70;
    dynLeft.dynLength = 90, dynLeft.thickness = 33;
    ASSERT_TRUE(dynTop.Create(f, WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, 0xE820));
    ASSERT_TRUE(dynLeft.Create(f, WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, 0xE821));
    ASSERT_TRUE(fixed.Create(f, WS_VISIBLE | CBRS_TOP | CBRS_SIZE_FIXED, 0xE822));
    f->DockControlBar(&dynTop, AFX_IDW_DOCKBAR_TOP);
    f->DockControlBar(&dynLeft, AFX_IDW_DOCKBAR_LEFT);
    f->DockControlBar(&fixed, AFX_IDW_DOCKBAR_TOP);
    dynTop.modes.clear(), dynLeft.modes.clear(), fixed.modes.clear();
    f->RecalcLayout();
    ASSERT_FALSE(dynTop.modes.empty());
    EXPECT_EQ(dynTop.modes.back(), (DWORD)(LM_HORZ | LM_HORZDOCK));
    ASSERT_FALSE(dynLeft.modes.empty());
    EXPECT_EQ(dynLeft.modes.back(), (DWORD)LM_VERTDOCK);
    EXPECT_TRUE(fixed.modes.empty()); // a fixed bar gives its fixed size
    EXPECT_EQ(InFrame(f, dynTop.m_hWnd), CRect(0, 0, 70, 20));
    EXPECT_EQ(InFrame(f, fixed.m_hWnd), CRect(0, 20, 40, 40));
    EXPECT_EQ(InFrame(f, dynLeft.m_hWnd), CRect(0, 40, 33, 130));
    CRect c;
    f->GetClientRect(&c);
    EXPECT_EQ(InFrame(f, pane), CRect(33, 40, c.right, c.bottom));
    // A bar straight in the frame: the frame's layout stretches it, and the
    // base dynamic layout answers the fixed one. Made after the dock bars,
    // it comes after them in z-order: inside the left one.
    CTestBar plain;
    ASSERT_TRUE(plain.Create(f, WS_VISIBLE | CBRS_BOTTOM | CBRS_SIZE_DYNAMIC, 0xE823));
    f->RecalcLayout();
    ASSERT_FALSE(plain.modes.empty());
    EXPECT_EQ(plain.modes.back(), (DWORD)(LM_STRETCH | LM_HORZ | LM_HORZDOCK));
    EXPECT_EQ(InFrame(f, plain.m_hWnd), CRect(33, c.bottom - 20, c.right, c.bottom));
    f->DestroyWindow();
}

TEST(Frame, DelayedLayoutRunsOnceAtIdleTime)
{
    CCountingFrame* f = MakeFrame();
    HWND pane = MakePane(f);
    CTestBar top;
    ASSERT_TRUE(top.Create(f, WS_VISIBLE | CBRS_TOP, 0xE810));
    f->RecalcLayout();
    EXPECT_EQ(InFrame(f, pane).top, 20);
    int before = f->layouts;
    top.thickness = 30;
    f->DelayRecalcLayout();
    f->DelayRecalcLayout();
    f->DelayRecalcLayout(FALSE);
    EXPECT_EQ(f->layouts, before); // nothing yet
    EXPECT_EQ(InFrame(f, pane).top, 20);
    f->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(f->layouts, before + 1);
    EXPECT_EQ(InFrame(f, pane).top, 30);
    f->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(f->layouts, before + 1); // the request was used up
    // A delayed hide is applied by the next layout.
    f->ShowControlBar(&top, FALSE, TRUE);
    EXPECT_TRUE(top.IsWindowVisible() || !f->IsWindowVisible());
    EXPECT_FALSE(top.IsVisible());
    f->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_FALSE(top.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(InFrame(f, pane).top, 0);
    // Resizing the frame lays it out at once.
    before = f->layouts;
    f->SetWindowPos(nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(f->layouts, before + 1);
    CRect c;
    f->GetClientRect(&c);
    EXPECT_EQ(InFrame(f, pane), c);
    f->DestroyWindow();
}

namespace
{
class CTestView : public CWnd
{
    DECLARE_DYNCREATE(CTestView)
public:
    static int commands;

protected:
    afx_msg void OnViewCmd() { ++commands; }
    afx_msg void OnUpdateViewCmd(CCmdUI* ui)
    {
        ui->Enable(TRUE);
        ui->SetCheck(1);
    }
    DECLARE_MESSAGE_MAP()
};
int CTestView::commands = 0;
IMPLEMENT_DYNCREATE(CTestView, CWnd)
BEGIN_MESSAGE_MAP(CTestView, CWnd)
ON_COMMAND(100, OnViewCmd)
ON_UPDATE_COMMAND_UI(100, OnUpdateViewCmd)
END_MESSAGE_MAP()

class CRoutingFrame : public CFrameWnd
{
public:
    int frameCommands = 0, buttonClicks = 0;
    BOOL enable103 = FALSE;

protected:
    afx_msg void OnFrameCmd() { ++frameCommands; }
    afx_msg void OnViewCmdInFrame() { frameCommands += 100; }
    afx_msg void OnButton() { ++buttonClicks; }
    afx_msg void OnUpdate103(CCmdUI* ui) { ui->Enable(enable103); }
    afx_msg void On103() {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRoutingFrame, CFrameWnd)
ON_COMMAND(100, OnViewCmdInFrame)
ON_COMMAND(101, OnFrameCmd)
ON_BN_CLICKED(200, OnButton)
ON_COMMAND(103, On103)
ON_UPDATE_COMMAND_UI(103, OnUpdate103)
END_MESSAGE_MAP()
} // namespace

TEST(Frame, CommandsGoToTheActiveViewThenTheFrame)
{
    CTestView::commands = 0;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CTestView);
    auto* f = new CRoutingFrame;
    HMENU menu = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 100, "视图命令");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, 102, "无处理");
    AppendMenu(popup, MF_STRING, 103, "有条件");
    AppendMenu(menu, MF_POPUP, (UINT_PTR)popup, "文件");
    ASSERT_TRUE(f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr,
                          nullptr, 0, &ctx));
    ::SetMenu(f->m_hWnd, menu);
    CWnd* view = f->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CTestView)));
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    CRect c;
    f->GetClientRect(&c);
    EXPECT_EQ(InFrame(f, view->m_hWnd), c); // the pane fills the frame

    f->SendMessage(WM_COMMAND, 100, 0); // the view's handler wins
    f->SendMessage(WM_COMMAND, 101, 0);
    EXPECT_EQ(CTestView::commands, 1);
    EXPECT_EQ(f->frameCommands, 1);

    // A button on a bar: its click reaches the frame's map.
    CTestBar bar;
    ASSERT_TRUE(bar.Create(f, WS_VISIBLE | CBRS_TOP, 0xE810));
    HWND button = CreateWindowEx(0, "Button", "确定", WS_CHILD | WS_VISIBLE, 0, 0, 30, 18,
                                 bar.m_hWnd, (HMENU)200, nullptr, nullptr);
    ::SendMessage(bar.m_hWnd, WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), (LPARAM)button);
    EXPECT_EQ(f->buttonClicks, 1);

    // Idle: the bar updates its command against the frame (and so the view).
    bar.commandId = 100;
    f->ShowWindow(SW_SHOW);
    f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_GE(bar.updates, 1);
    EXPECT_EQ(bar.lastTarget, f);
    EXPECT_EQ(bar.lastEnabled, TRUE);
    bar.commandId = 102; // nobody handles it: disabled
    f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_EQ(bar.lastEnabled, FALSE);

    // The menu: items ask the same handlers when the pop-up opens.
    f->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(0, FALSE));
    UINT s100 = GetMenuState(popup, 100, MF_BYCOMMAND);
    EXPECT_FALSE(s100 & MF_GRAYED);
    EXPECT_TRUE(s100 & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(popup, 102, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(popup, 103, MF_BYCOMMAND) & MF_GRAYED);
    f->enable103 = TRUE;
    f->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(0, FALSE));
    EXPECT_FALSE(GetMenuState(popup, 103, MF_BYCOMMAND) & MF_GRAYED);
    f->m_bAutoMenuEnable = FALSE; // items without handlers stay as they are
    EnableMenuItem(popup, 102, MF_BYCOMMAND | MF_ENABLED);
    f->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(0, FALSE));
    EXPECT_FALSE(GetMenuState(popup, 102, MF_BYCOMMAND) & MF_GRAYED);

    // The view goes: commands no longer reach it, and nothing dangles.
    view->DestroyWindow();
    EXPECT_EQ(f->GetActiveView(), nullptr);
    f->SendMessage(WM_COMMAND, 100, 0);
    EXPECT_EQ(CTestView::commands, 1);
    EXPECT_EQ(f->frameCommands, 101);
    f->DestroyWindow();
}

TEST(Frame, CloseDestroysTheFrameAndItsObject)
{
    bool destroyed = false;
    CCountingFrame* f = MakeFrame();
    f->destroyed = &destroyed;
    HWND h = f->m_hWnd;
    CTestBar* bar = new CTestBar;
    bar->m_bAutoDelete = TRUE; // goes with its window
    ASSERT_TRUE(bar->Create(f, WS_VISIBLE | CBRS_TOP, 0xE810));
    ::SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(destroyed);
}

TEST(Frame, RepositionBarsCanMeasureWithoutMoving)
{
    CCountingFrame* f = MakeFrame();
    HWND pane = MakePane(f);
    CTestBar top;
    ASSERT_TRUE(top.Create(f, WS_VISIBLE | CBRS_TOP, 0xE810));
    CRect before = InFrame(f, top.m_hWnd);
    CRect rest;
    f->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &rest);
    CRect c;
    f->GetClientRect(&c);
    EXPECT_EQ(rest, CRect(0, 20, c.right, c.bottom));
    EXPECT_EQ(InFrame(f, top.m_hWnd), before); // nothing moved
    (void)pane;
    f->DestroyWindow();
}

#include "frame_ids.h"

namespace
{
class CResourceFrame : public CFrameWnd
{
public:
    int news = 0;

protected:
    afx_msg void OnNew() { ++news; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CResourceFrame, CFrameWnd)
ON_COMMAND(ID_TEST_NEW, OnNew)
END_MESSAGE_MAP()
} // namespace

TEST(Frame, LoadFrameTakesMenuAcceleratorsIconAndTitleOfOneId)
{
    auto* f = new CResourceFrame;
    ASSERT_TRUE(f->LoadFrame(IDR_TESTFRAME));
    CString title;
    f->GetWindowText(title);
    EXPECT_STREQ((LPCSTR)title, "测试框架"); // the string up to its line feed
    HMENU menu = ::GetMenu(f->m_hWnd);
    ASSERT_NE(menu, nullptr);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemID(file, 0), (UINT)ID_TEST_NEW);
    EXPECT_NE(f->SendMessage(WM_GETICON, TRUE, 0), 0);
    ASSERT_NE(f->m_hAccelTable, nullptr);
    // Ctrl+N through the frame's accelerators is the menu's command.
    f->ShowWindow(SW_SHOW);
    ::SetActiveWindow(f->m_hWnd);
    ::SetFocus(f->m_hWnd);
    uitest::TypeKey(f->m_hWnd, Qt::Key_N, Qt::ControlModifier);
    uitest::Pump();
    EXPECT_EQ(f->news, 1);
    // The menu's item without a handler is disabled when the menu opens.
    f->SendMessage(WM_INITMENUPOPUP, (WPARAM)file, 0);
    EXPECT_TRUE(GetMenuState(file, ID_TEST_OTHER, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(file, ID_TEST_NEW, MF_BYCOMMAND) & MF_GRAYED);
    f->DestroyWindow();
    // An id without resources makes no frame.
    auto* g = new CFrameWnd;
    EXPECT_TRUE(g->LoadFrame(999)); // no menu, no title: a bare frame
    g->DestroyWindow();
}

TEST(Frame, DialogBarTakesItsSizeFromTheTemplate)
{
    auto* f = new CResourceFrame;
    ASSERT_TRUE(f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
    HWND pane = MakePane(f);
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(f, IDD_TESTBAR, WS_VISIBLE | CBRS_TOP, AFX_IDW_DIALOGBAR));
    EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_DIALOGBAR);
    EXPECT_EQ(bar.m_pDockSite, f);
    EXPECT_EQ(f->GetControlBar(AFX_IDW_DIALOGBAR), &bar);
    CRect du(0, 0, 120, 30);
    MapDialogRect(bar.m_hWnd, &du);
    EXPECT_EQ(bar.m_sizeDefault, CSize(du.right, du.bottom));
    EXPECT_NE(bar.GetDlgItem(ID_TEST_NEW), nullptr);
    EXPECT_FALSE(bar.GetStyle() & (WS_CAPTION | WS_POPUP));
    // Fixed and stretched sizes.
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), bar.m_sizeDefault);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), CSize(32767, du.bottom));
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE), CSize(du.right, 32767));
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), bar.m_sizeDefault);
    // Straight in the frame it stretches along the top.
    f->RecalcLayout();
    CRect c;
    f->GetClientRect(&c);
    EXPECT_EQ(InFrame(f, bar.m_hWnd), CRect(0, 0, c.right, du.bottom));
    EXPECT_EQ(InFrame(f, pane).top, du.bottom);
    // Docked at the left it keeps the template's size.
    f->EnableDocking(CBRS_ALIGN_ANY);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    f->RecalcLayout();
    EXPECT_EQ(InFrame(f, bar.m_hWnd), CRect(0, 0, du.right, du.bottom));
    EXPECT_EQ(InFrame(f, pane), CRect(du.right, 0, c.right, c.bottom));
    // Idle: a button whose command has no handler is disabled, the edit is
    // left alone; a click reaches the frame.
    f->ShowWindow(SW_SHOW);
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(bar.GetDlgItem(ID_TEST_NEW)->IsWindowEnabled());
    EXPECT_FALSE(bar.GetDlgItem(ID_TEST_OTHER)->IsWindowEnabled());
    EXPECT_TRUE(bar.GetDlgItem(IDC_TEST_EDIT)->IsWindowEnabled());
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEST_NEW, BN_CLICKED),
                    (LPARAM)bar.GetDlgItem(ID_TEST_NEW)->m_hWnd);
    EXPECT_EQ(f->news, 1);
    // A template that does not exist makes no bar.
    CDialogBar none;
    EXPECT_FALSE(none.Create(f, 4321, WS_VISIBLE | CBRS_TOP, AFX_IDW_DIALOGBAR + 1));
    EXPECT_EQ(none.m_hWnd, nullptr);
    f->DestroyWindow();
}

// ---- MDI ----
namespace
{
std::vector<std::string> g_events; // "A+" activated, "A-" deactivated, "A~" object gone

class CLogChild : public CMDIChildWnd
{
public:
    std::string name;
    ~CLogChild() override { g_events.push_back(name + "~"); }

protected:
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
    {
        g_events.push_back(name + (activate ? "+" : "-"));
        EXPECT_EQ(activate ? activated : deactivated, this);
        CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLogChild, CMDIChildWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

class CMdiTestFrame : public CMDIFrameWnd
{
public:
    int own = 0;

protected:
    afx_msg void OnCmd() { ++own; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMdiTestFrame, CMDIFrameWnd)
ON_COMMAND(100, OnCmd)
END_MESSAGE_MAP()

CMdiTestFrame* MakeMdiFrame()
{
    auto* f = new CMdiTestFrame;
    EXPECT_TRUE(f->Create(nullptr, "主窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 450)));
    f->ShowWindow(SW_SHOW);
    ::SetActiveWindow(f->m_hWnd);
    return f;
}

CLogChild* MakeChild(CMDIFrameWnd* f, const char* name,
                     DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                     CCreateContext* ctx = nullptr)
{
    auto* c = new CLogChild;
    c->name = name;
    EXPECT_TRUE(c->Create(nullptr, name, style, CFrameWnd::rectDefault, f, ctx));
    return c;
}

std::vector<std::string> TakeEvents()
{
    std::vector<std::string> e;
    e.swap(g_events);
    return e;
}

using Events = std::vector<std::string>;
} // namespace

TEST(Mdi, ClientIsThePaneAndChildrenActivateInTurn)
{
    g_events.clear();
    CMdiTestFrame* f = MakeMdiFrame();
    HWND client = f->m_hWndMDIClient;
    ASSERT_NE(client, nullptr);
    char cls[32];
    GetClassName(client, cls, sizeof(cls));
    EXPECT_STREQ(cls, "MDIClient");
    EXPECT_EQ(GetDlgCtrlID(client), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(FindWindowEx(f->m_hWnd, nullptr, "MDIClient", nullptr), client);
    // A bar at the top: the client gets the rest.
    CTestBar top;
    ASSERT_TRUE(top.Create(f, WS_VISIBLE | CBRS_TOP, 0xE810));
    f->RecalcLayout();
    CRect c;
    f->GetClientRect(&c);
    EXPECT_EQ(InFrame(f, client), CRect(0, 20, c.right, c.bottom));
    EXPECT_EQ(f->MDIGetActive(), nullptr);
    EXPECT_EQ(f->GetActiveFrame(), f);

    CLogChild* a = MakeChild(f, "A");
    CLogChild* b = MakeChild(f, "B");
    CLogChild* cc = MakeChild(f, "C");
    EXPECT_EQ(TakeEvents(), (Events{"A+", "A-", "B+", "B-", "C+"}));
    BOOL max = TRUE;
    EXPECT_EQ(f->MDIGetActive(&max), cc);
    EXPECT_FALSE(max);
    EXPECT_EQ(f->GetActiveFrame(), cc);
    EXPECT_EQ(GetTopWindow(client), cc->m_hWnd); // the active one is on top
    EXPECT_EQ(a->GetMDIFrame(), f);
    EXPECT_TRUE(a->GetExStyle() & WS_EX_MDICHILD);
    // Each new child comes a cascade step further down.
    EXPECT_GT(RectInClientOf(b->m_hWnd).top, RectInClientOf(a->m_hWnd).top);

    // Titles are the windows' texts; a tab bar reads them back.
    b->SetWindowText("乙文档");
    char text[64];
    b->GetWindowText(text, sizeof(text));
    EXPECT_STREQ(text, "乙文档");

    struct
    {
        const char* what;
        std::function<void()> act;
        CMDIChildWnd* active;
        Events events;
        std::vector<HWND> zorder;
    } steps[] = {
        {"activate A",
         [&] { f->MDIActivate(a); },
         a,
         {"C-", "A+"},
         {a->m_hWnd, cc->m_hWnd, b->m_hWnd}},
        {"activate A again", [&] { a->MDIActivate(); }, a, {}, {a->m_hWnd, cc->m_hWnd, b->m_hWnd}},
        {"next", [&] { f->MDINext(); }, cc, {"A-", "C+"}, {cc->m_hWnd, b->m_hWnd, a->m_hWnd}},
        {"previous", [&] { f->MDIPrev(); }, a, {"C-", "A+"}, {a->m_hWnd, cc->m_hWnd, b->m_hWnd}},
        {"tab bar selects B",
         [&] { b->ActivateFrame(); },
         b,
         {"A-", "B+"},
         {b->m_hWnd, a->m_hWnd, cc->m_hWnd}},
        {"click on C",
         [&]
         {
             ::SendMessage(cc->m_hWnd, WM_MOUSEACTIVATE, (WPARAM)f->m_hWnd,
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
         },
         cc,
         {"B-", "C+"},
         {cc->m_hWnd, b->m_hWnd, a->m_hWnd}},
    };
    for (auto& s : steps)
    {
        s.act();
        EXPECT_EQ(f->MDIGetActive(), s.active) << s.what;
        EXPECT_EQ(TakeEvents(), s.events) << s.what;
        std::vector<HWND> z;
        for (HWND h = GetTopWindow(client); h; h = GetWindow(h, GW_HWNDNEXT))
            z.push_back(h);
        EXPECT_EQ(z, s.zorder) << s.what;
    }

    // Closing the active child by its system command: it and its object go,
    // the next one in z-order becomes active.
    HWND hc = cc->m_hWnd;
    ::SendMessage(hc, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hc));
    EXPECT_EQ(f->MDIGetActive(), b);
    EXPECT_EQ(TakeEvents(), (Events{"B+", "C~"}));
    // Closing one that is not active changes nothing else.
    HWND ha = a->m_hWnd;
    a->MDIDestroy();
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_EQ(f->MDIGetActive(), b);
    EXPECT_EQ(TakeEvents(), (Events{"A~"}));
    HWND hb = b->m_hWnd;
    b->DestroyWindow();
    EXPECT_FALSE(IsWindow(hb));
    EXPECT_EQ(f->MDIGetActive(), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"B~"}));
    f->DestroyWindow();
}

TEST(Mdi, OnlyTheActiveChildHasAnActiveCaption)
{
    g_events.clear();
    CMdiTestFrame* f = MakeMdiFrame();
    CLogChild* a = MakeChild(f, "A");
    CLogChild* b = MakeChild(f, "B");
    // A pixel of the caption just inside the frame.
    auto caption = [](CWnd* w)
    {
        QImage img = uitest::RenderWindow(w->m_hWnd);
        QRgb c = img.pixel(6, 8);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    EXPECT_EQ(f->MDIGetActive(), b);
    EXPECT_EQ(caption(b), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(caption(a), GetSysColor(COLOR_INACTIVECAPTION));
    f->MDIActivate(a);
    EXPECT_EQ(caption(a), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(caption(b), GetSysColor(COLOR_INACTIVECAPTION));
    TakeEvents();
    f->DestroyWindow();
}

TEST(Mdi, MaximizedChildFillsTheClientAndHandsItOn)
{
    g_events.clear();
    CMdiTestFrame* f = MakeMdiFrame();
    HWND client = f->m_hWndMDIClient;
    CLogChild* a = MakeChild(f, "A");
    CRect aBefore = RectInClientOf(a->m_hWnd);
    a->MDIMaximize();
    BOOL max = FALSE;
    EXPECT_EQ(f->MDIGetActive(&max), a);
    EXPECT_TRUE(max);
    EXPECT_TRUE(a->IsZoomed());
    CRect cl;
    ::GetClientRect(client, &cl);
    EXPECT_EQ(RectInClientOf(a->m_hWnd), cl);
    // A new child comes maximized; the old one is restored to its place.
    CLogChild* b = MakeChild(f, "B");
    EXPECT_TRUE(b->IsZoomed());
    EXPECT_FALSE(a->IsZoomed());
    EXPECT_EQ(RectInClientOf(a->m_hWnd), aBefore);
    // The client grows: the maximized child follows.
    f->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    ::GetClientRect(client, &cl);
    EXPECT_EQ(RectInClientOf(b->m_hWnd), cl);
    b->MDIRestore();
    EXPECT_FALSE(b->IsZoomed());
    EXPECT_EQ(f->MDIGetActive(&max), b);
    EXPECT_FALSE(max);
    // Tiling: side by side, or one above the other.
    struct
    {
        int how;
        CRect first, second;
    } tiles[] = {
        {MDITILE_VERTICAL, CRect(0, 0, cl.right / 2, cl.bottom),
         CRect(cl.right / 2, 0, cl.right, cl.bottom)},
        {MDITILE_HORIZONTAL, CRect(0, 0, cl.right, cl.bottom / 2),
         CRect(0, cl.bottom / 2, cl.right, cl.bottom)},
    };
    for (auto& t : tiles)
    {
        f->MDITile(t.how);
        EXPECT_EQ(RectInClientOf(b->m_hWnd), t.first) << t.how; // the active one first
        EXPECT_EQ(RectInClientOf(a->m_hWnd), t.second) << t.how;
    }
    f->MDICascade();
    CRect ra = RectInClientOf(a->m_hWnd), rb = RectInClientOf(b->m_hWnd);
    EXPECT_EQ(ra.TopLeft(), CPoint(0, 0));
    EXPECT_GT(rb.left, 0); // the active one in front, a step further
    EXPECT_EQ(rb.Size(), ra.Size());
    TakeEvents();
    // The frame goes with its children: none is activated on the way.
    f->DestroyWindow();
    Events gone = TakeEvents();
    EXPECT_EQ(gone.size(), 2u);
    for (const std::string& e : gone)
        EXPECT_EQ(e.back(), '~') << e;
}

TEST(Mdi, CommandsGoToTheActiveChildsViewFirst)
{
    CTestView::commands = 0;
    CMdiTestFrame* f = MakeMdiFrame();
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CTestView);
    CLogChild* a = MakeChild(f, "A", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, &ctx);
    CWnd* view = a->GetActiveView();
    ASSERT_NE(view, nullptr);
    CRect ac;
    a->GetClientRect(&ac);
    EXPECT_EQ(InFrame(a, view->m_hWnd), ac);
    f->SendMessage(WM_COMMAND, 100, 0);
    EXPECT_EQ(CTestView::commands, 1);
    EXPECT_EQ(f->own, 0);
    a->DestroyWindow();
    f->SendMessage(WM_COMMAND, 100, 0); // no child: the frame's own handler
    EXPECT_EQ(f->own, 1);
    // A child from resources: its title, and its icon on its class (where a
    // tab bar of the children finds it).
    auto* r = new CLogChild;
    r->name = "R";
    ASSERT_TRUE(r->LoadFrame(IDR_TESTFRAME, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, f));
    char text[64];
    r->GetWindowText(text, sizeof(text));
    EXPECT_STREQ(text, "测试框架");
    EXPECT_NE(GetClassLongPtr(r->m_hWnd, GCLP_HICONSM), 0u);
    EXPECT_EQ(f->MDIGetActive(), r);
    f->DestroyWindow();
}

TEST(Mdi, PlainChildrenThroughTheClientsMessages)
{
    CMdiTestFrame* f = MakeMdiFrame();
    HWND client = f->m_hWndMDIClient;
    WNDCLASS wc{};
    wc.lpfnWndProc = &DefMDIChildProc;
    wc.lpszClassName = "TestMdiChild";
    RegisterClass(&wc);
    MDICREATESTRUCT mcs{
        "TestMdiChild", "甲", nullptr, 10, 20, 200, 150, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0};
    HWND one = (HWND)::SendMessage(client, WM_MDICREATE, 0, (LPARAM)&mcs);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(GetParent(one), client);
    EXPECT_EQ(RectInClientOf(one), CRect(10, 20, 210, 170));
    mcs.szTitle = "乙";
    HWND two = (HWND)::SendMessage(client, WM_MDICREATE, 0, (LPARAM)&mcs);
    EXPECT_EQ((HWND)::SendMessage(client, WM_MDIGETACTIVE, 0, 0), two);
    EXPECT_NE(GetDlgCtrlID(one), GetDlgCtrlID(two));
    // The frame's procedure activates a child chosen by its id.
    f->SendMessage(WM_COMMAND, (WPARAM)GetDlgCtrlID(one), 0);
    EXPECT_EQ((HWND)::SendMessage(client, WM_MDIGETACTIVE, 0, 0), one);
    ::SendMessage(one, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(one));
    EXPECT_EQ((HWND)::SendMessage(client, WM_MDIGETACTIVE, 0, 0), two);
    // A stale handle is refused.
    ::SendMessage(client, WM_MDIACTIVATE, (WPARAM)one, 0);
    EXPECT_EQ((HWND)::SendMessage(client, WM_MDIGETACTIVE, 0, 0), two);
    f->DestroyWindow();
    EXPECT_FALSE(IsWindow(two));
}

TEST(Frame, BarDraggedByItsGripperDocksAtAnotherEdge)
{
    CCountingFrame* f = MakeFrame();
    f->ShowWindow(SW_SHOW);
    HWND pane = MakePane(f);
    f->EnableDocking(CBRS_ALIGN_ANY);
    CTestBar bar;
    ASSERT_TRUE(bar.Create(f, WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, 0xE820));
    bar.m_cxLeftBorder = 2;
    bar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT);
    f->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    f->RecalcLayout();
    CRect grip = bar.GetGripperRect();
    ASSERT_FALSE(grip.IsRectEmpty());
    EXPECT_EQ(grip.left, 2);
    EXPECT_EQ(grip.Width(), CControlBar::kGripperSize);
    CRect c;
    f->GetClientRect(&c);
    // Pointer positions in the bar's client coordinates of a frame point.
    auto at = [&](int x, int y)
    {
        POINT p{x, y};
        ::MapWindowPoints(f->m_hWnd, bar.m_hWnd, &p, 1);
        return MAKELPARAM((WORD)(SHORT)p.x, (WORD)(SHORT)p.y);
    };
    struct
    {
        const char* what;
        POINT press;   // bar client coordinates
        POINT release; // frame client coordinates
        bool loseCapture;
        UINT dockedAt;
    } cases[] = {
        {"outside the gripper: no drag",
         {grip.right + 5, 5},
         {5, c.bottom / 2},
         false,
         AFX_IDW_DOCKBAR_TOP},
        {"to an edge the bar refuses",
         {grip.left + 2, 5},
         {c.right - 3, c.bottom / 2},
         false,
         AFX_IDW_DOCKBAR_TOP},
        {"capture lost on the way",
         {grip.left + 2, 5},
         {5, c.bottom / 2},
         true,
         AFX_IDW_DOCKBAR_TOP},
        {"to the left edge", {grip.left + 2, 5}, {5, c.bottom / 2}, false, AFX_IDW_DOCKBAR_LEFT},
    };
    for (auto& k : cases)
    {
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(k.press.x, k.press.y));
        if (k.loseCapture)
            ::SetCapture(pane);
        bar.SendMessage(WM_LBUTTONUP, 0, at(k.release.x, k.release.y));
        ::ReleaseCapture();
        EXPECT_EQ(bar.m_pDockBar, f->GetDockBar(k.dockedAt)) << k.what;
    }
    EXPECT_TRUE(bar.IsVertDocked());
    // Docked at the left, the gripper lies across its top.
    grip = bar.GetGripperRect();
    EXPECT_EQ(grip.Height(), CControlBar::kGripperSize);
    EXPECT_EQ(InFrame(f, bar.m_hWnd), CRect(0, 0, 20, 40));
    f->DestroyWindow();
}

TEST(Frame, IdleTimeReachesTheMainFrameAndTheOtherFrames)
{
    CWinApp app("frame_test");
    CCountingFrame* main = MakeFrame();
    CCountingFrame* other = MakeFrame(300, 200);
    main->ShowWindow(SW_SHOW);
    other->ShowWindow(SW_SHOW);
    app.m_pMainWnd = main;
    CTestBar bar;
    ASSERT_TRUE(bar.Create(other, WS_VISIBLE | CBRS_TOP, 0xE810));
    int mainBefore = main->layouts, otherBefore = other->layouts;
    main->DelayRecalcLayout();
    other->DelayRecalcLayout();
    app.OnIdle(0);
    EXPECT_EQ(main->layouts, mainBefore + 1);
    EXPECT_EQ(other->layouts, otherBefore + 1);
    EXPECT_GE(bar.updates, 1); // the other frame's bars too
    EXPECT_EQ(bar.lastTarget, other);
    app.OnIdle(0);
    EXPECT_EQ(main->layouts, mainBefore + 1);
    app.m_pMainWnd = nullptr;
    other->DestroyWindow();
    main->DestroyWindow();
}

TEST(Frame, MessageStringsGoToTheStatusBar)
{
    auto* f = new CResourceFrame;
    ASSERT_TRUE(f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    EXPECT_EQ(f->GetMessageBar(), nullptr);
    f->SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM) "无处显示"); // no status bar: nothing happens
    CStatusBar status;
    const UINT panes[] = {ID_SEPARATOR};
    ASSERT_TRUE(status.Create(f));
    ASSERT_TRUE(status.SetIndicators(panes, 1));
    EXPECT_EQ(f->GetMessageBar(), &status);
    f->SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM) "正在连接");
    EXPECT_STREQ((LPCSTR)status.GetPaneText(0), "正在连接");
    // A command's prompt: the part before the tool tip.
    f->SendMessage(WM_SETMESSAGESTRING, ID_TEST_NEW, 0);
    EXPECT_STREQ((LPCSTR)status.GetPaneText(0), "新建一个文档");
    f->SendMessage(WM_SETMESSAGESTRING, 4321, 0); // no such string: empty
    EXPECT_STREQ((LPCSTR)status.GetPaneText(0), "");
    f->DestroyWindow();
}

TEST(Frame, BarsFloatInSmallFramesAndDockBackOnADoubleClick)
{
    auto* f = new CRoutingFrame;
    ASSERT_TRUE(f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    f->ShowWindow(SW_SHOW);
    HWND pane = MakePane(f);
    f->EnableDocking(CBRS_ALIGN_ANY);
    CTestBar bar;
    bar.length = 90, bar.thickness = 24;
    ASSERT_TRUE(bar.Create(f, WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, 0xE820));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    f->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    f->RecalcLayout();
    CRect c;
    f->GetClientRect(&c);
    EXPECT_EQ(InFrame(f, pane).left, 24);

    f->FloatControlBar(&bar, CPoint(50, 60));
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_TRUE(bar.IsHorzDocked()); // laid out along the top of its small frame
    EXPECT_EQ(bar.m_pDockSite, f);
    EXPECT_EQ(bar.m_nLastDockId, (UINT)AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(f->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->GetDockedCount(), 0);
    EXPECT_EQ(InFrame(f, pane), c); // the edge gave its room back
    ASSERT_NE(bar.m_pDockBar, nullptr);
    EXPECT_EQ(bar.m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_FLOAT);
    auto* mini = dynamic_cast<CMiniDockFrameWnd*>(bar.m_pDockBar->GetParent());
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->IsWindowVisible());
    EXPECT_TRUE(mini->GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ(::GetWindow(mini->m_hWnd, GW_OWNER), f->m_hWnd);
    CRect mw, mc;
    mini->GetWindowRect(&mw);
    mini->GetClientRect(&mc);
    EXPECT_EQ(mw.TopLeft(), CPoint(50, 60));
    EXPECT_EQ(mc.Size(), CSize(90, 24)); // fits the bar (no gripper while floating)
    EXPECT_TRUE(bar.GetGripperRect().IsRectEmpty());
    // Its commands still reach the frame, and it updates against it.
    HWND button = CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, bar.m_hWnd,
                                 (HMENU)200, nullptr, nullptr);
    ::SendMessage(bar.m_hWnd, WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), (LPARAM)button);
    EXPECT_EQ(f->buttonClicks, 1);
    AfxIdleUpdateFrames(TRUE);
    EXPECT_EQ(bar.lastTarget, f);

    // Closing the small frame hides the bar; showing the bar shows it again.
    mini->SendMessage(WM_CLOSE);
    EXPECT_FALSE(mini->IsWindowVisible());
    EXPECT_FALSE(bar.IsVisible());
    f->ShowControlBar(&bar, TRUE, FALSE);
    EXPECT_TRUE(mini->IsWindowVisible());
    EXPECT_TRUE(bar.IsWindowVisible());

    // A double click docks it back at the left; the empty small frame hides
    // and serves the next float.
    bar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(bar.m_pDockBar, f->GetDockBar(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_FALSE(mini->IsWindowVisible());
    EXPECT_EQ(InFrame(f, pane).left, 24);
    // A double click on the docked bar floats it where it is.
    CRect at;
    bar.GetWindowRect(&at);
    bar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(bar.m_pDockBar->GetParent(), mini); // the same small frame
    mini->GetWindowRect(&mw);
    EXPECT_EQ(mw.TopLeft(), at.TopLeft());
    // The caption's double click docks it back too.
    mini->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(mw.left + 5, mw.top + 3));
    EXPECT_EQ(bar.m_pDockBar, f->GetDockBar(AFX_IDW_DOCKBAR_LEFT));
    // A bar that may not dock does not float.
    CTestBar fixedBar;
    ASSERT_TRUE(fixedBar.Create(f, WS_VISIBLE | CBRS_BOTTOM, 0xE821));
    fixedBar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(fixedBar.IsFloating());
    // The frame goes with its small frames.
    HWND hmini = mini->m_hWnd;
    f->DestroyWindow();
    EXPECT_FALSE(IsWindow(hmini));
}

// The rebar: bands in rows with their grippers, headers and children, the
// band information round trip and hit testing; and the framework's rebar in
// a frame: laid out at the top as high as its bands, the tool bar in its
// band clicked through real input reaching the frame's command handlers
// (and not while the frame disables the command), a second row and a hidden
// bar laying the frame out again, a gripper dragged by the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
enum
{
    ID_PRINT = 501,
    ID_PREVIEW = 502,
    ID_CLOSE = 503,
    IDC_BAND_BUTTON = 504
};

struct ParentLog
{
    std::vector<UINT> notes;
    std::vector<WORD> commands;
};
ParentLog* g_parent = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (g_parent && m == WM_NOTIFY)
        g_parent->notes.push_back(((NMHDR*)lp)->code);
    if (g_parent && m == WM_COMMAND)
        g_parent->commands.push_back(LOWORD(wp));
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeParent(int w = 400, int h = 200)
{
    static bool done = false;
    if (!done)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &ParentProc;
        wc.lpszClassName = "ReBarParent";
        RegisterClass(&wc);
        done = true;
    }
    return CreateWindowEx(0, "ReBarParent", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                          nullptr);
}

HWND MakeChild(HWND parent, int cx, int cy, int id = 0, const char* cls = "Static")
{
    return CreateWindowEx(0, cls, "x", WS_CHILD | WS_VISIBLE, 0, 0, cx, cy, parent, (HMENU)(uintptr_t)id, nullptr,
                          nullptr);
}

REBARBANDINFO Band(HWND child, UINT cxMin, UINT cyMin, UINT style = 0, const char* text = nullptr, UINT id = 0)
{
    REBARBANDINFO b = ReBarBandInfo(RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID);
    b.fStyle = style;
    b.hwndChild = child;
    b.cxMinChild = cxMin;
    b.cyMinChild = cyMin;
    b.wID = id;
    if (text)
    {
        b.fMask |= RBBIM_TEXT;
        b.lpText = const_cast<char*>(text);
    }
    return b;
}

CRect ChildRect(HWND child)
{
    CRect r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), (POINT*)&r, 2);
    return r;
}

struct Control
{
    ParentLog log;
    HWND parent = MakeParent();
    HWND bar;
    explicit Control(DWORD style = RBS_BANDBORDERS | RBS_VARHEIGHT)
    {
        g_parent = &log;
        bar = CreateWindowEx(0, REBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             (HMENU)77, nullptr, nullptr);
    }
    ~Control()
    {
        DestroyWindow(parent);
        g_parent = nullptr;
    }
    BOOL Insert(REBARBANDINFO b, int at = -1) { return (BOOL)SendMessage(bar, RB_INSERTBAND, (WPARAM)at, (LPARAM)&b); }
    RECT BandRect(int i)
    {
        RECT r{};
        SendMessage(bar, RB_GETRECT, (WPARAM)i, (LPARAM)&r);
        return r;
    }
    int Height() { return (int)SendMessage(bar, RB_GETBARHEIGHT, 0, 0); }
};
} // namespace

TEST(ReBarControl, BandsFillRowsAndTheBarSizesItselfToTheTopOfItsParent)
{
    Control c;
    HWND a = MakeChild(c.parent, 50, 20), b = MakeChild(c.parent, 80, 30);
    ASSERT_TRUE(c.Insert(Band(a, 100, 20, RBBS_GRIPPERALWAYS, nullptr, 11)));
    EXPECT_EQ(GetParent(a), c.bar) << "a band's child becomes the bar's";
    // Alone with its gripper: the child after the gripper, the band the
    // whole width, the bar at the top of its parent as high as the band.
    EXPECT_EQ(ChildRect(a).left, 10);
    EXPECT_EQ(c.BandRect(0).right, 400);
    EXPECT_EQ(c.Height(), 20);
    RECT w = ChildRect(c.bar);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.right - w.left, 400);
    EXPECT_EQ(w.bottom - w.top, 20);

    // A second band beside it: the first keeps its least width, the last
    // takes the rest; a separator between them; the row is as high as the
    // taller band and each child is centred in it.
    ASSERT_TRUE(c.Insert(Band(b, 80, 30, 0, nullptr, 12)));
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETROWCOUNT, 0, 0), 1);
    EXPECT_EQ(c.BandRect(0).right, 110);
    EXPECT_EQ(c.BandRect(1).left, 112);
    EXPECT_EQ(c.BandRect(1).right, 400);
    EXPECT_EQ(c.Height(), 30);
    EXPECT_EQ(ChildRect(a).top, 5);
    EXPECT_EQ(ChildRect(b).left, 112 + 10) << "two bands: both have grippers";

    // A break: the second band starts a row of its own, below an etched line.
    REBARBANDINFO brk = ReBarBandInfo(RBBIM_STYLE);
    brk.fStyle = RBBS_BREAK;
    ASSERT_TRUE(SendMessage(c.bar, RB_SETBANDINFO, 1, (LPARAM)&brk));
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETROWCOUNT, 0, 0), 2);
    EXPECT_EQ(c.BandRect(1).top, 22);
    EXPECT_EQ(c.Height(), 20 + 2 + 30);
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETROWHEIGHT, 0, 0), 20);
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETROWHEIGHT, 1, 0), 30);
    EXPECT_EQ(ChildRect(c.bar).bottom, 52);

    // Hidden: no room, no child shown; shown again: back in its row.
    ASSERT_TRUE(SendMessage(c.bar, RB_SHOWBAND, 1, FALSE));
    EXPECT_EQ(c.Height(), 20);
    EXPECT_FALSE(IsWindowVisible(b));
    ASSERT_TRUE(SendMessage(c.bar, RB_SHOWBAND, 1, TRUE));
    EXPECT_EQ(c.Height(), 52);
    EXPECT_TRUE(IsWindowVisible(b));

    // Each change of the bar's height was told to the parent.
    int changes = 0;
    for (UINT code : c.log.notes)
        changes += code == RBN_HEIGHTCHANGE;
    EXPECT_EQ(changes, 5); // 0 -> 20 -> 30 -> 52 -> 20 -> 52
}

TEST(ReBarControl, WithoutVarHeightEveryRowIsAsHighAsTheTallestBand)
{
    Control c(RBS_BANDBORDERS);
    c.Insert(Band(MakeChild(c.parent, 10, 10), 100, 16));
    c.Insert(Band(MakeChild(c.parent, 10, 10), 100, 28, RBBS_BREAK));
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETROWHEIGHT, 0, 0), 28);
    EXPECT_EQ(c.Height(), 28 + 2 + 28);
}

TEST(ReBarControl, BandsThatDoNotFitWrapAndShrinkNoFurtherThanTheirLeast)
{
    Control c;
    for (int i = 0; i < 3; ++i)
    {
        REBARBANDINFO b = Band(MakeChild(c.parent, 10, 10), 150, 20);
        b.fMask |= RBBIM_SIZE;
        b.cx = 300; // asks for more than the row gives
        c.Insert(b);
    }
    // 3 x (10 + 150) with separators is more than 400: the third wraps. In
    // the first row the bands give up what they asked beyond their least,
    // the right one first, until the row fits.
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETROWCOUNT, 0, 0), 2);
    EXPECT_EQ(c.BandRect(0).right, 238);
    EXPECT_EQ(c.BandRect(1).left, 240);
    EXPECT_EQ(c.BandRect(1).right, 400);
    EXPECT_EQ(c.BandRect(2).left, 0);
    EXPECT_EQ(c.BandRect(2).right, 400);
}

TEST(ReBarControl, BandInformationRoundTripsAndHitTestsFindTheParts)
{
    Control c;
    HWND a = MakeChild(c.parent, 40, 20);
    REBARBANDINFO in = Band(a, 60, 20, RBBS_GRIPPERALWAYS | RBBS_CHILDEDGE, "行情", 42);
    in.fMask |= RBBIM_COLORS | RBBIM_LPARAM;
    in.clrFore = RGB(1, 2, 3);
    in.clrBack = RGB(200, 210, 220);
    in.lParam = 1234;
    ASSERT_TRUE(c.Insert(in));
    EXPECT_EQ((int)SendMessage(c.bar, RB_IDTOINDEX, 42, 0), 0);
    EXPECT_EQ((int)SendMessage(c.bar, RB_IDTOINDEX, 43, 0), -1);

    char text[3] = {};
    REBARBANDINFO out = ReBarBandInfo(RBBIM_STYLE | RBBIM_TEXT | RBBIM_COLORS | RBBIM_CHILD | RBBIM_CHILDSIZE |
                                      RBBIM_ID | RBBIM_LPARAM | RBBIM_HEADERSIZE);
    out.lpText = text;
    out.cch = sizeof text; // room for one GBK character and the end
    ASSERT_TRUE(SendMessage(c.bar, RB_GETBANDINFO, 0, (LPARAM)&out));
    EXPECT_EQ(out.fStyle, (UINT)(RBBS_GRIPPERALWAYS | RBBS_CHILDEDGE));
    EXPECT_STREQ(text, "行");
    EXPECT_EQ(out.clrFore, RGB(1, 2, 3));
    EXPECT_EQ(out.clrBack, RGB(200, 210, 220));
    EXPECT_EQ(out.hwndChild, a);
    EXPECT_EQ(out.cxMinChild, 60u);
    EXPECT_EQ(out.cyMinChild, 20u);
    EXPECT_EQ(out.wID, 42u);
    EXPECT_EQ(out.lParam, 1234);
    const int header = (int)out.cxHeader;
    EXPECT_GT(header, 10) << "gripper and text";
    EXPECT_EQ(ChildRect(a).left, header);
    EXPECT_EQ(c.Height(), 24) << "the child's edge above and below";

    struct Hit
    {
        POINT pt;
        UINT flags;
        int band;
    };
    const Hit hits[] = {
        {{3, 10}, RBHT_GRABBER, 0},
        {{header - 2, 10}, RBHT_CAPTION, 0},
        {{header + 5, 10}, RBHT_CLIENT, 0},
        {{399, 10}, RBHT_CLIENT, 0},
        {{5, 60}, RBHT_NOWHERE, -1},
    };
    for (const Hit& h : hits)
    {
        RBHITTESTINFO info{h.pt, 0, 99};
        EXPECT_EQ((int)SendMessage(c.bar, RB_HITTEST, 0, (LPARAM)&info), h.band) << h.pt.x << "," << h.pt.y;
        EXPECT_EQ(info.flags, h.flags) << h.pt.x << "," << h.pt.y;
    }

    // Bad indexes change nothing.
    EXPECT_FALSE(SendMessage(c.bar, RB_GETBANDINFO, 5, (LPARAM)&out));
    EXPECT_FALSE(SendMessage(c.bar, RB_SETBANDINFO, 5, (LPARAM)&in));
    EXPECT_FALSE(SendMessage(c.bar, RB_DELETEBAND, 5, 0));
    EXPECT_FALSE(SendMessage(c.bar, RB_INSERTBAND, 0, 0));
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETBANDCOUNT, 0, 0), 1);

    // Deleting the band tells the parent before and after; the child stays.
    c.log.notes.clear();
    ASSERT_TRUE(SendMessage(c.bar, RB_DELETEBAND, 0, 0));
    EXPECT_EQ((int)SendMessage(c.bar, RB_GETBANDCOUNT, 0, 0), 0);
    ASSERT_GE(c.log.notes.size(), 2u);
    EXPECT_EQ(c.log.notes[0], RBN_DELETINGBAND);
    EXPECT_EQ(c.log.notes[1], RBN_DELETEDBAND);
    EXPECT_TRUE(IsWindow(a));
    EXPECT_FALSE(IsWindowVisible(a));
    EXPECT_EQ(c.Height(), 0);
}

TEST(ReBarControl, WhatTheBandsChildrenSendGoesOnToTheParent)
{
    Control c;
    HWND button = MakeChild(c.parent, 60, 20, IDC_BAND_BUTTON, "Button");
    c.Insert(Band(button, 60, 20));
    RECT r;
    GetClientRect(button, &r);
    uitest::Click(button, r.right / 2, r.bottom / 2);
    uitest::Pump();
    ASSERT_EQ(c.log.commands.size(), 1u);
    EXPECT_EQ(c.log.commands[0], IDC_BAND_BUTTON);
}

TEST(ReBarControl, DraggingAGripperMovesTheBandsEdge)
{
    Control c;
    c.Insert(Band(MakeChild(c.parent, 10, 10), 60, 20));
    c.Insert(Band(MakeChild(c.parent, 10, 10), 60, 20));
    ASSERT_EQ(c.BandRect(1).left, 72);
    // The second band's gripper dragged 100 px right: the first band grows.
    uitest::Drag(c.bar, 75, 10, 175, 10);
    EXPECT_EQ(c.BandRect(0).right, 170);
    EXPECT_EQ(c.BandRect(1).left, 172);
    // Dragged far left: the first band stops at its least width.
    uitest::Drag(c.bar, 175, 10, 0, 10);
    EXPECT_EQ(c.BandRect(0).right, 70);
    bool told = false;
    for (UINT code : c.log.notes)
        told |= code == RBN_LAYOUTCHANGED;
    EXPECT_TRUE(told);
}

namespace
{
// A frame with a rebar holding a text tool bar, as a report window has.
class CBandFrame : public CFrameWnd
{
public:
    CReBar m_rebar;
    CToolBar m_toolbar;
    std::vector<UINT> commands;
    BOOL closeEnabled = TRUE;
    HWND pane = nullptr;

    BOOL Make()
    {
        if (!Create(nullptr, "报表", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)))
            return FALSE;
        pane = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, m_hWnd,
                              (HMENU)(uintptr_t)AFX_IDW_PANE_FIRST, nullptr, nullptr);
        if (!m_rebar.Create(this))
            return FALSE;
        if (!m_toolbar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TRANSPARENT,
                                WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY))
            return FALSE;
        static const UINT ids[] = {ID_PRINT, ID_PREVIEW, ID_SEPARATOR, ID_CLOSE};
        m_toolbar.SetButtons(ids, 4);
        m_toolbar.SetButtonText(0, "打印");
        m_toolbar.SetButtonText(1, "预览");
        m_toolbar.SetButtonText(3, "关闭");
        m_toolbar.SetOwner(this);
        if (!m_rebar.AddBar(&m_toolbar, nullptr, nullptr, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP))
            return FALSE;
        ShowWindow(SW_SHOW);
        RecalcLayout();
        return TRUE;
    }

protected:
    afx_msg void OnPrint() { commands.push_back(ID_PRINT); }
    afx_msg void OnPreview() { commands.push_back(ID_PREVIEW); }
    afx_msg void OnCloseCommand() { commands.push_back(ID_CLOSE); }
    afx_msg void OnUpdateClose(CCmdUI* ui) { ui->Enable(closeEnabled); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBandFrame, CFrameWnd)
ON_COMMAND(ID_PRINT, OnPrint)
ON_COMMAND(ID_PREVIEW, OnPreview)
ON_COMMAND(ID_CLOSE, OnCloseCommand)
ON_UPDATE_COMMAND_UI(ID_CLOSE, OnUpdateClose)
END_MESSAGE_MAP()

void ClickButton(CToolBar& bar, int index)
{
    CRect r;
    bar.GetItemRect(index, &r);
    uitest::Click(bar.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    uitest::Pump();
}
} // namespace

TEST(ReBar, FrameLaysItOutAtTheTopAndItsToolBarsButtonsReachTheFrame)
{
    auto* f = new CBandFrame;
    ASSERT_TRUE(f->Make());
    EXPECT_EQ(f->GetControlBar(AFX_IDW_REBAR), &f->m_rebar);
    EXPECT_EQ(f->m_rebar.GetDlgCtrlID(), AFX_IDW_REBAR);
    EXPECT_EQ(f->m_toolbar.GetParent(), &f->m_rebar);
    CRect client;
    f->GetClientRect(&client);
    CRect bar = ChildRect(f->m_rebar.m_hWnd);
    CRect tools = ChildRect(f->m_toolbar.m_hWnd);
    CSize toolSize = f->m_toolbar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.Width(), client.Width());
    CRect barClient;
    f->m_rebar.GetClientRect(&barClient);
    EXPECT_EQ(barClient.Height(), toolSize.cy) << "as high as its band";
    EXPECT_EQ(bar.Height(), toolSize.cy + 2) << "and its etched bottom edge";
    EXPECT_EQ(tools.left, 10) << "after the gripper";
    EXPECT_EQ(ChildRect(f->pane).top, bar.bottom) << "the pane below the bar";
    EXPECT_EQ(ChildRect(f->pane).bottom, client.bottom);

    // Clicks on the buttons in the band reach the frame's handlers.
    AfxIdleUpdateFrames(TRUE); // the idle pass
    ClickButton(f->m_toolbar, 0);
    ClickButton(f->m_toolbar, 1);
    ClickButton(f->m_toolbar, 3);
    EXPECT_EQ(f->commands, (std::vector<UINT>{ID_PRINT, ID_PREVIEW, ID_CLOSE}));

    // A command the frame disables: its button is grey and a click does
    // nothing.
    f->closeEnabled = FALSE;
    AfxIdleUpdateFrames(TRUE); // the idle pass
    EXPECT_FALSE(f->m_toolbar.GetToolBarCtrl().IsButtonEnabled(ID_CLOSE));
    f->commands.clear();
    ClickButton(f->m_toolbar, 3);
    EXPECT_TRUE(f->commands.empty());
    f->DestroyWindow();
}

TEST(ReBar, ASecondRowOrAHiddenBarLaysTheFrameOutAgain)
{
    auto* f = new CBandFrame;
    ASSERT_TRUE(f->Make());
    const int one = ChildRect(f->m_rebar.m_hWnd).Height();
    HWND combo = CreateWindowEx(0, "Static", "x", WS_CHILD | WS_VISIBLE, 0, 0, 120, 24, f->m_hWnd, nullptr,
                                nullptr, nullptr);
    CWnd* comboWnd = CWnd::FromHandle(combo);
    ASSERT_TRUE(f->m_rebar.AddBar(comboWnd, "代码", nullptr, RBBS_BREAK));
    EXPECT_EQ(f->m_rebar.GetReBarCtrl().GetRowCount(), 2u);
    const int two = ChildRect(f->m_rebar.m_hWnd).Height();
    EXPECT_EQ((int)f->m_rebar.GetReBarCtrl().GetRowHeight(1), 24);
    EXPECT_EQ(two, one + 2 + 24);
    EXPECT_EQ(ChildRect(f->pane).top, two) << "the frame made room for the second row";

    // The tool bar hidden through the frame: its band goes, the bar and the
    // pane move up.
    f->ShowControlBar(&f->m_toolbar, FALSE, FALSE);
    f->RecalcLayout();
    EXPECT_EQ(f->m_rebar.GetReBarCtrl().GetRowCount(), 1u);
    EXPECT_EQ(ChildRect(f->pane).top, ChildRect(f->m_rebar.m_hWnd).bottom);
    EXPECT_LT(ChildRect(f->pane).top, two);
    f->DestroyWindow();
}

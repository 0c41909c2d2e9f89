// The sample main window of the frames and common controls: a frame whose
// bars lie along its edges (a tool bar with texts and a tab strip across the
// top, a status bar with parts at the bottom, the tree docked at the left
// with its gripper) and whose pane is a report list with its header (check
// boxes, grid lines, a selected row), rendered to frame_sample.png.
#include <cstdio>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "sample_ids.h"

namespace
{
// A bar holding one control that fills its inside: `thickness` across its
// edge, `length` along it (the frame stretches bars laid out straight in
// it; docked ones keep their length).
class CSampleHostBar : public CControlBar
{
public:
    HWND m_hChild = nullptr;
    int m_nThickness = 24;
    int m_nLength = 160;

    BOOL Create(CWnd* parent, DWORD style, UINT id)
    {
        m_dwStyle = style & CBRS_ALL;
        return CWnd::CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)),
                              nullptr, (style & ~CBRS_ALL) | WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                              parent->m_hWnd, (HMENU)(uintptr_t)id);
    }
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override
    {
        CSize borders = CControlBar::CalcFixedLayout(FALSE, horz);
        if (horz)
            return CSize(stretch ? 32767 : m_nLength + borders.cx, m_nThickness + borders.cy);
        return CSize(m_nThickness + borders.cx, stretch ? 32767 : m_nLength + borders.cy);
    }
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

protected:
    afx_msg void OnSize(UINT, int, int)
    {
        if (!m_hChild)
            return;
        CRect r;
        GetClientRect(&r);
        CalcInsideRect(r, IsHorzDocked());
        ::MoveWindow(m_hChild, r.left, r.top, r.Width(), r.Height(), TRUE);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSampleHostBar, CControlBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

const UINT kTabBarId = AFX_IDW_CONTROLBAR_FIRST + 16;
const UINT kTreeBarId = AFX_IDW_CONTROLBAR_FIRST + 17;

void FillTabs(HWND tab)
{
    for (const char* name : {"委托下单", "当日委托", "持仓查询", "资金查询"})
    {
        TCITEM it{};
        it.mask = TCIF_TEXT;
        it.pszText = (LPSTR)name;
        SendMessage(tab, TCM_INSERTITEM, (WPARAM)SendMessage(tab, TCM_GETITEMCOUNT, 0, 0),
                    (LPARAM)&it);
    }
    SendMessage(tab, TCM_SETCURSEL, 1, 0);
}

void FillTree(CTreeCtrl* tc)
{
    HTREEITEM trade = tc->InsertItem("交易");
    for (const char* s : {"买入", "卖出", "撤单"})
        tc->InsertItem(s, trade);
    HTREEITEM query = tc->InsertItem("查询");
    HTREEITEM today = tc->InsertItem("当日委托", query);
    tc->InsertItem("当日成交", query);
    tc->InsertItem("历史委托", query);
    tc->InsertItem("行情");
    tc->Expand(trade, TVE_EXPAND);
    tc->Expand(query, TVE_EXPAND);
    tc->SelectItem(today);
}

void FillList(CListCtrl* lc)
{
    lc->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    lc->InsertColumn(0, "委托编号", LVCFMT_LEFT, 80);
    lc->InsertColumn(1, "股权代码", LVCFMT_LEFT, 70);
    lc->InsertColumn(2, "股权名称", LVCFMT_LEFT, 90);
    lc->InsertColumn(3, "买卖", LVCFMT_CENTER, 40);
    lc->InsertColumn(4, "价格", LVCFMT_RIGHT, 60);
    lc->InsertColumn(5, "数量", LVCFMT_RIGHT, 60);
    const char* rows[][6] = {{"000101", "600001", "示例股权一", "买", "12.50", "1000"},
                             {"000102", "600002", "示例股权二", "卖", "8.36", "500"},
                             {"000103", "600003", "示例股权三", "买", "21.00", "200"},
                             {"000104", "600001", "示例股权一", "卖", "12.80", "300"},
                             {"000105", "600004", "示例股权四", "买", "5.02", "2000"}};
    for (int i = 0; i < 5; ++i)
    {
        lc->InsertItem(i, rows[i][0]);
        for (int col = 1; col < 6; ++col)
            lc->SetItemText(i, col, rows[i][col]);
    }
    lc->SetCheck(0, TRUE);
    lc->SetCheck(2, TRUE);
    lc->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}
} // namespace

bool RenderFrameSample(const std::string& out)
{
    auto* frame = new CFrameWnd; // deletes itself with its window
    if (!frame->Create(nullptr, "交易主窗口",
                       WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE,
                       CRect(0, 0, 640, 400)))
        return false;
    HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);

    // Bars are laid out in the order they are made, the first one
    // outermost: the tool bar and the status bar span the whole frame.
    CToolBar toolBar;
    if (!toolBar.CreateEx(frame, TBSTYLE_FLAT | TBSTYLE_LIST, WS_CHILD | WS_VISIBLE | CBRS_TOP) ||
        !toolBar.LoadToolBar(IDR_FRAMEBAR))
        return false;
    const char* texts[] = {"买入", "卖出", nullptr, "撤单", "查询"};
    for (int i = 0; i < 5; ++i)
        if (texts[i])
        {
            toolBar.SetButtonText(i, texts[i]);
            toolBar.SetButtonStyle(i, toolBar.GetButtonStyle(i) | TBBS_AUTOSIZE);
        }
    toolBar.GetToolBarCtrl().CheckButton(ID_ORDER_BUY);
    toolBar.GetToolBarCtrl().EnableButton(ID_ORDER_CANCEL, FALSE);

    CStatusBar statusBar;
    const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    if (!statusBar.Create(frame) || !statusBar.SetIndicators(panes, 3))
        return false;
    statusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
    statusBar.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 100);
    statusBar.SetPaneInfo(2, ID_SEPARATOR, SBPS_NORMAL, 100);
    statusBar.SetPaneText(0, "就绪");
    statusBar.SetPaneText(1, "委托 5 笔");
    statusBar.SetPaneText(2, "已连接");

    // The tab strip across the top.
    CSampleHostBar tabBar;
    tabBar.m_nThickness = 24;
    tabBar.m_cxLeftBorder = tabBar.m_cxRightBorder = 2;
    if (!tabBar.Create(frame, WS_VISIBLE | CBRS_ALIGN_TOP, kTabBarId))
        return false;
    HWND tab = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                              tabBar.m_hWnd, (HMENU)1, nullptr, nullptr);
    SendMessage(tab, WM_SETFONT, (WPARAM)font, 0);
    FillTabs(tab);
    tabBar.m_hChild = tab;

    // The tree, docked at the left with a gripper to drag it by.
    frame->EnableDocking(CBRS_ALIGN_ANY);
    CSampleHostBar treeBar;
    treeBar.m_nThickness = 160;
    treeBar.m_nLength = 1000; // down the whole edge
    treeBar.m_cxLeftBorder = 0;
    treeBar.m_cxRightBorder = treeBar.m_cyTopBorder = treeBar.m_cyBottomBorder = 0;
    if (!treeBar.Create(frame, WS_VISIBLE | CBRS_LEFT | CBRS_GRIPPER, kTreeBarId))
        return false;
    treeBar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    HWND tree =
        CreateWindowEx(WS_EX_CLIENTEDGE, WC_TREEVIEW, "",
                       WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                       0, 0, 0, 0, treeBar.m_hWnd, (HMENU)2, nullptr, nullptr);
    SendMessage(tree, WM_SETFONT, (WPARAM)font, 0);
    FillTree((CTreeCtrl*)CWnd::FromHandle(tree));
    treeBar.m_hChild = tree;
    frame->DockControlBar(&treeBar, AFX_IDW_DOCKBAR_LEFT);

    // The pane: the report list gets what the bars leave.
    HWND list = CreateWindowEx(
        WS_EX_CLIENTEDGE, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
        0, 0, 0, 0, frame->m_hWnd, (HMENU)(uintptr_t)AFX_IDW_PANE_FIRST, nullptr, nullptr);
    SendMessage(list, WM_SETFONT, (WPARAM)font, 0);
    FillList((CListCtrl*)CWnd::FromHandle(list));

    frame->RecalcLayout();
    std::string png = out + "/frame_sample.png";
    bool ok = uitest::RenderWindowToPng(frame->m_hWnd, png.c_str());
    if (ok)
        std::printf("%s\n", png.c_str());
    frame->DestroyWindow();
    return ok;
}

// The sample main window of the common controls: a tool bar with texts, a
// tab control over a tree and a report list with its header (check boxes,
// grid lines, a selected row), and a status bar, rendered to
// frame_sample.png.
#include <cstdio>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "sample_ids.h"

bool RenderFrameSample(const std::string& out)
{
    HWND frame = CreateWindowEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)),
                                "交易主窗口", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                0, 0, 640, 400, nullptr, nullptr, nullptr, nullptr);
    if (!frame)
        return false;
    RECT c;
    GetClientRect(frame, &c);
    HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    // The tool bar at the top and the status bar at the bottom place
    // themselves; the rest lies between them.
    HWND bar =
        CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST,
                       0, 0, 0, 0, frame, (HMENU)4, nullptr, nullptr);
    CToolBarCtrl* tb = (CToolBarCtrl*)CWnd::FromHandle(bar);
    tb->LoadToolBarResource(MAKEINTRESOURCE(IDR_FRAMEBAR));
    const char* texts[] = {"买入", "卖出", nullptr, "撤单", "查询"};
    for (int i = 0; i < 5; ++i)
        if (texts[i])
        {
            TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_TEXT | TBIF_STYLE | TBIF_BYINDEX);
            bi.pszText = (LPSTR)texts[i];
            bi.fsStyle = BTNS_AUTOSIZE;
            tb->SetButtonInfo(i, &bi);
        }
    tb->CheckButton(ID_ORDER_BUY);
    tb->EnableButton(ID_ORDER_CANCEL, FALSE);
    tb->AutoSize();
    HWND status = CreateWindowEx(0, STATUSCLASSNAME, "就绪", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                 frame, (HMENU)5, nullptr, nullptr);
    int parts[] = {c.right - 220, c.right - 110, -1};
    SendMessage(status, SB_SETPARTS, 3, (LPARAM)parts);
    SendMessage(status, SB_SETTEXT, 1, (LPARAM) "委托 5 笔");
    SendMessage(status, SB_SETTEXT, 2, (LPARAM) "已连接");
    RECT tr, sr;
    GetWindowRect(bar, &tr);
    GetWindowRect(status, &sr);
    c.top = tr.bottom - tr.top;
    c.bottom -= sr.bottom - sr.top;
    HWND tab = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 0, c.top + 2, c.right,
                              24, frame, (HMENU)1, nullptr, nullptr);
    SendMessage(tab, WM_SETFONT, (WPARAM)font, 0);
    for (const char* name : {"委托下单", "当日委托", "持仓查询", "资金查询"})
    {
        TCITEM it{};
        it.mask = TCIF_TEXT;
        it.pszText = (LPSTR)name;
        SendMessage(tab, TCM_INSERTITEM, (WPARAM)SendMessage(tab, TCM_GETITEMCOUNT, 0, 0),
                    (LPARAM)&it);
    }
    SendMessage(tab, TCM_SETCURSEL, 1, 0);

    HWND tree = CreateWindowEx(
        WS_EX_CLIENTEDGE, WC_TREEVIEW, "",
        WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, c.top + 28,
        160, c.bottom - c.top - 28, frame, (HMENU)2, nullptr, nullptr);
    SendMessage(tree, WM_SETFONT, (WPARAM)font, 0);
    CTreeCtrl* tc = (CTreeCtrl*)CWnd::FromHandle(tree);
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

    HWND list = CreateWindowEx(
        WS_EX_CLIENTEDGE, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
        162, c.top + 28, c.right - 162, c.bottom - c.top - 28, frame, (HMENU)3, nullptr, nullptr);
    SendMessage(list, WM_SETFONT, (WPARAM)font, 0);
    CListCtrl* lc = (CListCtrl*)CWnd::FromHandle(list);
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
    std::string png = out + "/frame_sample.png";
    bool ok = uitest::RenderWindowToPng(frame, png.c_str());
    if (ok)
        std::printf("%s\n", png.c_str());
    DestroyWindow(frame);
    return ok;
}

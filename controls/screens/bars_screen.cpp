// brindle_screens_bars [folder]: renders build/screens/controls_bars.png, an
// MDI frame with the bar controls: a tool bar with text buttons, the MDI tab
// bar over three child frames, a resizable dialog bar holding a split
// button, and in the active child flat tabs with a tri-state check tree
// beside a record list of orders grouped by stock, with check boxes.
#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/FlexDialogBar.h"
#include "controls/FlexToolBar.h"
#include "controls/FlexListCtrl.h"
#include "controls/MDITabCtrl.h"
#include "controls/FlexTabCtrl.h"
#include "controls/FlexTreeCtrl.h"
#include "controls/SplitButtonXp.h"
#include "controls/tests/res/bars_test_ids.h"
#include "platform/ui/Afx.h"
#include "platform/ui/MdiFrame.h"
#include "platform/ui/UiTest.h"

namespace
{
DialogTemplate BarTemplate()
{
    DialogTemplate t;
    t.style = WS_CHILD;
    t.rect = RECT{0, 0, 300, 26};
    t.fontFace = "宋体";
    t.fontSize = 9;
    auto item = [](const char* cls, const char* text, int id, DWORD style, RECT r)
    {
        DialogItemTemplate it;
        it.className = cls;
        it.text = text;
        it.id = id;
        it.style = WS_CHILD | WS_VISIBLE | style;
        it.rect = r;
        return it;
    };
    t.items.push_back(item("STATIC", "委托方式:", 1001, 0, RECT{6, 8, 46, 18}));
    t.items.push_back(item("BUTTON", "", 1002, BS_PUSHBUTTON, RECT{48, 6, 118, 20}));
    t.items.push_back(item("STATIC", "拖动上边框可改变高度", 1003, 0, RECT{126, 8, 240, 18}));
    return t;
}

// The orders the record list shows: grouped by stock, with check boxes.
const tagFIXHEADERINFO kOrders[] = {
    {48, "股权代码", "C10", 0},
    {55, "股权名称", "C16", 0},
    {44, "委托价格", "R12.2", 0},
    {38, "委托数量", "N10", 0},
    {901, "checkbox", "N4", 0},
    {903, "group", "C64", 0},
    {0, "", "", 0},
};

void FillOrders(CFixRecord& rec)
{
    struct Order
    {
        const char* code;
        const char* name;
        double price;
        LONG volume;
        LONG checked;
    } orders[] = {
        {"600036", "东江银行", 32.15, 1000, 1}, {"600036", "东江银行", 32.18, 500, 0},
        {"600519", "青山酒业", 1680.0, 100, 1}, {"000651", "华湾电器", 38.70, 300, 1},
        {"000651", "华湾电器", 38.74, 200, 1},  {"000651", "华湾电器", 38.71, 800, 0},
    };
    rec.Create(kOrders);
    for (const Order& o : orders)
    {
        rec.GetMemRecord()->Append();
        rec.Set(48, o.code);
        rec.Set(55, o.name);
        rec.Set(44, o.price);
        rec.Set(38, o.volume);
        rec.Set(901, o.checked);
    }
}

bool BarsFrame(const std::string& out)
{
    auto* frame = new CMDIFrameWnd;
    if (!frame->Create(nullptr, "Brindlecove", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                       CRect(0, 0, 720, 480)))
        return false;
    // A tool bar with its buttons' texts beside the images.
    CFlexToolBar tools;
    tools.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP);
    tools.LoadToolBar(IDR_FLEXBAR, 2);

    CFlexDialogBar bar;
    DialogTemplate tpl = BarTemplate();
    if (!bar.CreateIndirect(frame, &tpl, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_SIZE_DYNAMIC,
                            AFX_IDW_DIALOGBAR))
        return false;
    bar.SetBarSize(0, 44);
    CSplitButtonXp split;
    split.SubclassDlgItem(1002, &bar);
    split.AddString("限价委托", 1);
    split.AddString("市价委托", 2);
    split.AddString("止损委托", 3);

    CMDITabCtrl windows;
    windows.Create(frame, 0, AFX_IDW_CONTROLBAR_FIRST + 0x40);

    // Three child frames, cascaded inside the client that the bars leave
    // once the tab bar shows their tabs; the active one holds flat tabs
    // with a check tree and a record list.
    const char* titles[] = {"成交回报", "委托查询", "持仓"};
    CMDIChildWnd* children[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        children[i] = new CMDIChildWnd;
        children[i]->Create(nullptr, titles[i], WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, frame);
    }
    windows.Update();
    frame->RecalcLayout();
    RECT mdi;
    ::GetClientRect(frame->m_hWndMDIClient, &mdi);
    const int step = 24;
    for (int i = 0; i < 3; ++i)
        children[i]->MoveWindow(i * step, i * step, mdi.right - 2 * step, mdi.bottom - 2 * step);
    CMDIChildWnd* last = children[2];
    RECT cc;
    last->GetClientRect(&cc);
    // The record list takes the right of the child, the tabs the left.
    RECT listRect = cc;
    cc.right = 230;
    listRect.left = cc.right + 4;
    CFixRecord orders;
    FillOrders(orders);
    CFlexListCtrl list;
    list.SetCtrlExStyle(list.GetCtrlExStyle() | FLEXLIST_GRIDLINES);
    list.Create(WS_CHILD | WS_VISIBLE | LVS_SHOWSELALWAYS, listRect, last, 101);
    list.SetRecord(&orders, nullptr);
    list.SetMapDetail("48");
    list.Refresh();
    // Open the groups of several orders: a press on a group row's first cell.
    for (int row = list.GetItemCount() - 1; row >= 0; --row)
    {
        CRect r;
        if (list.GetMapRecno(row) >= 0x10000000 && list.GetSubItemRect(row, 0, LVIR_BOUNDS, r))
        {
            uitest::Click(list.m_hWnd, r.left + 8, (r.top + r.bottom) / 2);
            uitest::Pump();
        }
    }
    CFlexTabCtrl tabs;
    tabs.Create(WS_CHILD | WS_VISIBLE, cc, last, 100);
    tabs.InsertItem(0, "自选股");
    tabs.InsertItem(1, "持仓");
    tabs.InsertItem(2, "委托");
    tabs.SetCurSel(1);

    RECT page;
    tabs.GetAttachRect(&page);
    ::InflateRect(&page, -4, -4);
    CFlexTreeCtrl tree;
    HWND th = CreateWindowEx(
        0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES,
        page.left, page.top, page.right - page.left, page.bottom - page.top, tabs.m_hWnd, (HMENU)7,
        nullptr, nullptr);
    tree.SubclassWindow(th);
    HTREEITEM all = tree.InsertItem("全部账户");
    HTREEITEM a = tree.InsertItem("上海A股", all);
    HTREEITEM b = tree.InsertItem("深圳A股", all);
    tree.InsertItem("600001 示例一", a);
    HTREEITEM x = tree.InsertItem("600002 示例二", a);
    tree.InsertItem("000001 示例三", b);
    tree.Expand(all, TVE_EXPAND);
    tree.Expand(a, TVE_EXPAND);
    tree.Expand(b, TVE_EXPAND);
    tree.SetCheckImage(all, 0); // every item gets its box
    tree.SetCheckImage(x, 1);
    tree.SetCheckImage(b, 1);

    windows.Update();
    frame->RecalcLayout();
    windows.Update();

    QImage shot = uitest::RenderWindow(frame->m_hWnd);
    std::string path = out + "/controls_bars.png";
    bool ok = !shot.isNull() && shot.save(QString::fromLocal8Bit(path.c_str()), "PNG");
    std::printf("%s\n", path.c_str());
    list.SetRecord((CFixRecord*)nullptr, nullptr);
    frame->DestroyWindow();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    new CWinApp("BarsScreen");
    std::string out = argc > 1 ? argv[1] : "build/screens";
    QDir().mkpath(QString::fromLocal8Bit(out.c_str()));
    return BarsFrame(out) ? 0 : 1;
}

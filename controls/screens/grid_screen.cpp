// brindle_screens_grid [folder]: renders the record-set grid to
// grid.png: 50 orders with Chinese and numeric columns, grouped by stock
// with volume sums, check boxes, grid lines, a sorted column, the record
// indicator and a focused selection.
#include <QApplication>

#include <cstdio>
#include <string>

#include "controls/GridCtrl.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// The table is passed as a bare pointer, so the row with number 0 marks its end and must stay
// last. The numbers are the keys that the Set calls in main use.
const tagFIXHEADERINFO kTable[] = {
    {48, "股权代码", "C10", 0},   {55, "股权名称", "C16", 0}, {11, "委托编号", "N10", 0},
    {44, "委托价格", "R12.2", 0}, {38, "委托数量", "N10", 0}, {900, "color", "N4", 0},
    {901, "checkbox", "N4", 0},   {903, "group", "C64", 0},   {0, "", "", 0},
};

struct Stock
{
    const char* code;
    const char* name;
    double price;
};
const Stock kStocks[] = {
    {"600001", "宁远钢铁", 5.62},   {"600036", "东江银行", 32.15}, {"000651", "华湾电器", 38.70},
    {"600519", "青山酒业", 1680.0}, {"000002", "万盛地产", 9.84},  {"601318", "安泰保险", 45.20},
    {"300750", "新源电池", 201.5},
};

class CHost : public CWnd
{
};
} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::string folder = argc > 1 ? argv[1] : ".";

    CFixRecord rec;
    rec.Create(kTable);
    CMemRecord* mem = rec.GetMemRecord();
    for (int i = 0; i < 50; ++i)
    {
        // Each run of seven orders takes every stock once, and the next run starts one further: i
        // = 0, 1, 2 give 0, 5, 3 and i = 7 gives 1. Orders of one stock are thus scattered, and
        // grouping has to gather them.
        const Stock& s = kStocks[(i * 5 + i / 7) % 7];
        mem->Append();
        rec.Set(48, s.code);
        rec.Set(55, s.name);
        rec.Set(11, (LONG)(20260001 + i));
        rec.Set(44, s.price + (i % 5) * 0.01);
        // Gives whole hundreds from 100 to 2900: i = 1 gives 37 % 29 = 8, so 900. The cast picks
        // the LONG form of Set.
        rec.Set(38, (LONG)(100 * (1 + (i * 37) % 29)));
        rec.Set(900, (LONG)(i % 9 == 0 ? 9 : 0));
        rec.Set(901, (LONG)(i % 3 == 0));
    }

    CHost host;
    host.CreateEx(0, AfxRegisterWndClass(0), "委托查询", WS_POPUP | WS_VISIBLE, 0, 0, 560, 620,
                  nullptr, nullptr);
    CGridCtrl::SetGridStyle(0x0007);
    CGridCtrl grid;
    grid.CreateEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | LVS_SHOWSELALWAYS,
                  CRect(0, 0, 560, 620), &host, 100);
    // The record and the group field are both set before Refresh, and an item is made active only
    // after it, once the rows are built.
    grid.SetRecord(&rec, "", 38, 1);
    grid.SetGroup(48, 0);
    grid.Refresh();
    grid.SetActiveItem(2);
    grid.SetFocus();
    uitest::Pump();
    std::string path = folder + "/grid.png";
    bool ok = uitest::RenderWindowToPng(host.m_hWnd, path.c_str());
    std::printf("%s\n", path.c_str());
    // The grid lets go of the record before its window is destroyed, and the child goes before its
    // host.
    grid.SetRecord(nullptr, nullptr);
    grid.DestroyWindow();
    host.DestroyWindow();
    return ok ? 0 : 1;
}

// Filling a tree view with 20 000 shown items and emptying it again, against
// 2 000, in the same run: the cost per item stays the same (each insert
// keeps the scroll bars in step without walking the rows already there).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "bench/RunBenchmarks.h"
#include "platform/ui/Afx.h"

namespace
{
void Fill(benchmark::State& state, int items)
{
    HWND parent = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr,
                                 nullptr, nullptr);
    char text[32];
    for (auto _ : state)
    {
        HWND tree = CreateWindowEx(0, WC_TREEVIEW, "",
                                   WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0,
                                   300, 300, parent, (HMENU)1, nullptr, nullptr);
        TVINSERTSTRUCT in{};
        in.hParent = TVI_ROOT;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = text;
        for (int i = 0; i < items; ++i)
        {
            snprintf(text, sizeof(text), "%06d", i);
            SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&in);
        }
        SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
        DestroyWindow(tree);
    }
    state.SetItemsProcessed(state.iterations() * items);
    DestroyWindow(parent);
}

void BM_Fill_2k(benchmark::State& state)
{
    Fill(state, 2000);
}
void BM_Fill_20k(benchmark::State& state)
{
    Fill(state, 20000);
}
BENCHMARK(BM_Fill_2k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_20k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, double> times = bench::RunBenchmarks(&argc, argv);
    const double big = times["BM_Fill_20k"], small = times["BM_Fill_2k"];
    // Per item: ten times the items should take ten times as long.
    if (big > 0 && small > 0)
        printf("ratio treeview_fill_per_item %.3f goal <= 1.5\n", (big / 20000) / (small / 2000));
    return 0;
}

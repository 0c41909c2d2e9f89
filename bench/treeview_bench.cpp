// Filling a tree view with 20 000 shown items and emptying it again, against
// 2 000, in the same run: the cost per item stays the same (each insert
// keeps the scroll bars in step without walking the rows already there).
// The ratio takes the two sizes in turn in short batches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "bench/RunBenchmarks.h"
#include "platform/ui/Afx.h"

namespace
{
// Fills a new tree of `items` items under `parent`, empties it and destroys
// it.
void FillOnce(HWND parent, int items)
{
    char text[32];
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
}

HWND NewParent()
{
    return CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr,
                          nullptr);
}

void Fill(benchmark::State& state, int items)
{
    HWND parent = NewParent();
    for (auto _ : state)
        FillOnce(parent, items);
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
    bench::RunBenchmarks(&argc, argv);
    HWND parent = NewParent();
    auto fill = [parent](int items, long per)
    {
        return [parent, items, per](long n)
        {
            for (long i = 0; i < n * per; ++i)
                FillOnce(parent, items);
            return true;
        };
    };
    // Ten small fills make one iteration of the small side: both iterations
    // then handle 20 000 items, and the ratio is the cost per item.
    bench::PrintInterleavedRatio("treeview_fill_per_item", fill(20000, 1), fill(2000, 10), 1.5,
                                 {9, 0.2, bench::Clock::Cpu});
    DestroyWindow(parent);
    return 0;
}

// The record-set grid, each figure against a baseline of the same run:
// - a header-click sort of 1 000 000 records against CMemRecord::Sort alone:
//   of the data side (sort state, in-place sort, refresh of the view) and of
//   the window (the header's click notification, the arrow, the list count);
// - a Refresh of a grid bound to 1 000 000 records against one bound to
//   1 000: what a refresh costs must not grow with the record set, for the
//   data side alone and for the window with one full paint of its client
//   area and header.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include "bench/RunBenchmarks.h"
#include "controls/GridCtrl.h"
#include "controls/GridData.h"

namespace
{
const tagFIXHEADERINFO kTable[] = {
    {11, "委托编号", "N10", 0},
    {48, "股权代码", "C10", 0},
    {55, "股权名称", "C32", 0},
    {44, "委托价格", "R12.3", 0},
    {38, "委托数量", "N10", 0},
    {901, "checkbox", "N4", 0},
    {0, "", "", 0},
};

void Fill(CFixRecord& rec, int n)
{
    rec.Create(kTable);
    CMemRecord* mem = rec.GetMemRecord();
    mem->InitStorage(n);
    std::mt19937 gen(7);
    char code[16];
    for (int i = 0; i < n; ++i)
    {
        mem->Append();
        mem->Set(0, (LONG)i);
        snprintf(code, sizeof code, "%06u", (unsigned)(gen() % 900000));
        mem->Set(1, code);
        mem->Set(4, (LONG)(gen() % 100000));
    }
}

// Puts the records back into a random order between timed sorts.
void Shuffle(CMemRecord* mem)
{
    std::mt19937 gen(11);
    for (int i = mem->GetCount() - 1; i > 0; --i)
        mem->Swap(i, (int)(gen() % (unsigned)(i + 1)));
}

CFixRecord* Set(int n)
{
    static std::map<int, CFixRecord*> sets;
    CFixRecord*& s = sets[n];
    if (!s)
    {
        s = new CFixRecord;
        Fill(*s, n);
    }
    return s;
}

void BM_Sort_Baseline(benchmark::State& state)
{
    CMemRecord* mem = Set(1000000)->GetMemRecord();
    for (auto _ : state)
    {
        state.PauseTiming();
        Shuffle(mem);
        state.ResumeTiming();
        mem->Sort(4, false);
    }
}

void BM_Sort_Grid(benchmark::State& state)
{
    CFixRecord* rec = Set(1000000);
    CGridData grid;
    grid.Bind(rec, 0, 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        Shuffle(rec->GetMemRecord());
        grid.SetSort(-1, 0);
        state.ResumeTiming();
        // What a click on the volume header does to the data.
        grid.SetSort(4, 1);
        grid.SortRecords();
        grid.Refresh(0);
    }
}

void BM_Refresh(benchmark::State& state)
{
    CGridData grid;
    grid.Bind(Set((int)state.range(0)), 0, 0);
    for (auto _ : state)
    {
        grid.Refresh(0);
        benchmark::DoNotOptimize(grid.GetViewCount());
    }
}
class CHost : public CWnd
{
};

// One window grid per record-set size, bound once (binding measures every
// text, which is not what is timed here).
struct WindowGrid
{
    CHost host;
    CGridCtrl grid;
    explicit WindowGrid(CFixRecord* rec)
    {
        host.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                      nullptr, nullptr);
        grid.SetCtrlExStyle(0x0007);
        grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &host, 100);
        grid.SetRecord(rec, "", 0, 0);
    }
};

WindowGrid* Window(int n)
{
    static std::map<int, WindowGrid*> grids;
    WindowGrid*& g = grids[n];
    if (!g)
        g = new WindowGrid(Set(n));
    return g;
}

void FullPaint(CGridCtrl& grid)
{
    CHeaderCtrl* header = grid.GetHeaderCtrl();
    grid.Invalidate(FALSE);
    header->Invalidate(FALSE);
    grid.UpdateWindow();
    header->UpdateWindow();
}

void BM_RefreshPaint(benchmark::State& state)
{
    CGridCtrl& grid = Window((int)state.range(0))->grid;
    for (auto _ : state)
    {
        grid.Refresh();
        FullPaint(grid);
        benchmark::DoNotOptimize(grid.GetItemCount());
    }
}

void BM_Sort_HeaderClick(benchmark::State& state)
{
    CGridCtrl& grid = Window(1000000)->grid;
    CHeaderCtrl* header = grid.GetHeaderCtrl();
    int column = grid.GetColumnIndex(4);
    for (auto _ : state)
    {
        state.PauseTiming();
        Shuffle(grid.GetMemRecord());
        grid.SortColumn(-1, 0); // unsorted: the click sorts descending
        state.ResumeTiming();
        NMHEADER nm{};
        nm.hdr.hwndFrom = header->m_hWnd;
        nm.hdr.code = HDN_ITEMCLICKA;
        nm.iItem = column;
        grid.SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
    }
}
} // namespace

BENCHMARK(BM_RefreshPaint)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_Sort_HeaderClick)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sort_Grid)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Refresh)->Arg(1000)->Arg(1000000);

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::map<std::string, double> times = bench::RunBenchmarks(&argc, argv);
    bench::PrintTimeRatio(times, "grid_sort", "BM_Sort_Grid/iterations:5",
                          "BM_Sort_Baseline/iterations:5", 1.1);
    bench::PrintTimeRatio(times, "grid_refresh", "BM_Refresh/1000000", "BM_Refresh/1000", 1.2);
    bench::PrintTimeRatio(times, "grid_header_click_sort", "BM_Sort_HeaderClick/iterations:5",
                          "BM_Sort_Baseline/iterations:5", 1.1);
    bench::PrintTimeRatio(times, "grid_refresh_paint", "BM_RefreshPaint/1000000",
                          "BM_RefreshPaint/1000", 1.2);
    return 0;
}

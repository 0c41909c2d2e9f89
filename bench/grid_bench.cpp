// The record-set grid, each figure against a baseline of the same run, the
// two sides measured in turn (bench/RunBenchmarks.h):
// - a header-click sort of 1 000 000 records against CMemRecord::Sort alone:
//   of the data side (sort state, in-place sort, refresh of the view) and of
//   the window (the header's click notification, the arrow, the list count);
//   the records are shuffled before each sort, outside the time;
// - a Refresh of a grid sorted by a column and bound to 1 000 000 records
//   against one bound to 1 000: a refresh of a set that has not changed
//   since its last sort must not sort it again, so what it costs must not
//   grow with the record set, for the data side alone and for the window
//   with one full paint of its client area and header.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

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
const UINT kVolume = 38; // the sort column of the refresh figures (field 4)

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

// Sets by size for the refresh figures, and one set of 1 000 000 records
// for the sorts, which shuffle it.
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
CFixRecord* SortSet()
{
    static CFixRecord* s = []
    {
        auto* r = new CFixRecord;
        Fill(*r, 1000000);
        return r;
    }();
    return s;
}

// One side of a sort comparison: its set-up (not timed) and its work.
struct SortSide
{
    std::function<void()> setup;
    std::function<void()> work;
};

// The two sides in turn, as bench::PrintInterleavedRatio does, but with a
// set-up before every timed run that is left out of the time: the median
// over the batches of time(a) / time(b).
void PrintSortRatio(const char* name, const SortSide& a, const SortSide& b, double goal,
                    int batches = 9)
{
    auto timed = [](const SortSide& s)
    {
        s.setup();
        const double t0 = bench::NowSeconds(bench::Clock::Cpu);
        s.work();
        return bench::NowSeconds(bench::Clock::Cpu) - t0;
    };
    std::vector<double> ratios;
    for (int i = 0; i < batches; ++i)
    {
        double ta, tb;
        if (i % 2 == 0)
        {
            ta = timed(a);
            tb = timed(b);
        }
        else
        {
            tb = timed(b);
            ta = timed(a);
        }
        if (tb > 0)
            ratios.push_back(ta / tb);
    }
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    printf("ratio %s %.3f goal <= %g\n", name, ratios[ratios.size() / 2], goal);
    fflush(stdout);
}

// The data side of a grid bound to a set of n records, sorted by volume
// descending; its first refresh sorts the set.
struct DataGrid
{
    CGridData grid;
    explicit DataGrid(int n)
    {
        grid.Bind(Set(n), kVolume, 1);
        grid.Refresh(0);
    }
};

void BM_Sort_Baseline(benchmark::State& state)
{
    CMemRecord* mem = SortSet()->GetMemRecord();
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
    CFixRecord* rec = SortSet();
    CGridData grid;
    grid.Bind(rec, 0, 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        Shuffle(rec->GetMemRecord());
        grid.SetSort(-1, 0);
        state.ResumeTiming();
        // What a click on the volume header does to the data: one sort (the
        // refresh finds the set in the order just made).
        grid.SetSort(4, 1);
        grid.SortRecords();
        grid.Refresh(0);
    }
}

void BM_Refresh(benchmark::State& state)
{
    DataGrid d((int)state.range(0));
    for (auto _ : state)
    {
        d.grid.Refresh(0);
        benchmark::DoNotOptimize(d.grid.GetViewCount());
    }
}

class CHost : public CWnd
{
};

// A window grid bound to a set of n records (binding measures every text,
// which is not what is timed here); sortIdentity sorts it by that column.
struct WindowGrid
{
    CHost host;
    CGridCtrl grid;
    WindowGrid(CFixRecord* rec, UINT sortIdentity)
    {
        host.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                      nullptr, nullptr);
        grid.SetCtrlExStyle(0x0007);
        grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &host, 100);
        grid.SetRecord(rec, "", sortIdentity, 1);
    }
};

// The window grids of the refresh figures, sorted by volume.
WindowGrid* Window(int n)
{
    static std::map<int, WindowGrid*> grids;
    WindowGrid*& g = grids[n];
    if (!g)
        g = new WindowGrid(Set(n), kVolume);
    return g;
}

// The window grid of the header-click sort, unsorted until clicked.
WindowGrid* SortWindow()
{
    static WindowGrid* g = new WindowGrid(SortSet(), 0);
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

void RefreshAndPaint(CGridCtrl& grid)
{
    grid.Refresh();
    FullPaint(grid);
    benchmark::DoNotOptimize(grid.GetItemCount());
}

void BM_RefreshPaint(benchmark::State& state)
{
    CGridCtrl& grid = Window((int)state.range(0))->grid;
    // The first refresh and paint after binding measure every modified
    // text and every check state once.
    RefreshAndPaint(grid);
    for (auto _ : state)
        RefreshAndPaint(grid);
}

// A click on the volume header of the unsorted window grid.
void ClickVolumeHeader(CGridCtrl& grid)
{
    NMHEADER nm{};
    nm.hdr.hwndFrom = grid.GetHeaderCtrl()->m_hWnd;
    nm.hdr.code = HDN_ITEMCLICKA;
    nm.iItem = grid.GetColumnIndex(4);
    grid.SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
}

void BM_Sort_HeaderClick(benchmark::State& state)
{
    CGridCtrl& grid = SortWindow()->grid;
    for (auto _ : state)
    {
        state.PauseTiming();
        Shuffle(grid.GetMemRecord());
        grid.SortColumn(-1, 0); // unsorted: the click sorts descending
        state.ResumeTiming();
        ClickVolumeHeader(grid);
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
    bench::RunBenchmarks(&argc, argv);

    // The ratios: each pair measured in alternating turns.
    CMemRecord* sortMem = SortSet()->GetMemRecord();
    const SortSide baseline{[sortMem] { Shuffle(sortMem); }, [sortMem] { sortMem->Sort(4, false); }};
    CGridData dataGrid;
    dataGrid.Bind(SortSet(), 0, 0);
    const SortSide gridSort{[&]
                            {
                                Shuffle(sortMem);
                                dataGrid.SetSort(-1, 0);
                            },
                            [&]
                            {
                                dataGrid.SetSort(4, 1);
                                dataGrid.SortRecords();
                                dataGrid.Refresh(0);
                            }};
    PrintSortRatio("grid_sort", gridSort, baseline, 1.1);
    CGridCtrl& clickGrid = SortWindow()->grid;
    const SortSide headerClick{[&]
                               {
                                   Shuffle(sortMem);
                                   clickGrid.SortColumn(-1, 0);
                               },
                               [&] { ClickVolumeHeader(clickGrid); }};
    PrintSortRatio("grid_header_click_sort", headerClick, baseline, 1.1);

    DataGrid big(1000000), small(1000);
    auto refresh = [](DataGrid& d)
    {
        return [&d](long n)
        {
            for (long i = 0; i < n; ++i)
                d.grid.Refresh(0);
            return d.grid.GetViewCount() > 0;
        };
    };
    bench::PrintInterleavedRatio("grid_refresh", refresh(big), refresh(small), 1.2);
    auto refreshPaint = [](int n)
    {
        CGridCtrl* grid = &Window(n)->grid;
        RefreshAndPaint(*grid); // the first one measures every text once
        return [grid](long count)
        {
            for (long i = 0; i < count; ++i)
                RefreshAndPaint(*grid);
            return grid->GetItemCount() > 0;
        };
    };
    bench::PrintInterleavedRatio("grid_refresh_paint", refreshPaint(1000000), refreshPaint(1000), 1.2);
    return 0;
}

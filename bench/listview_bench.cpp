// Painting one screen of an owner-data, owner-drawn report list of 1 000 000
// rows against one of 1 000 rows, in the same run: the cost of a paint
// follows what is visible, not how many rows exist. The ratio takes the two
// lists in turn in short batches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "bench/RunBenchmarks.h"
#include "platform/ui/Afx.h"

namespace
{
// The parent draws every row's two cells as the grid does: formatted text
// of one width whatever the row number, so both lists paint the same glyphs.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_MEASUREITEM)
    {
        ((MEASUREITEMSTRUCT*)lp)->itemHeight = 18;
        return TRUE;
    }
    if (m == WM_DRAWITEM)
    {
        auto* dis = (DRAWITEMSTRUCT*)lp;
        char text[32];
        RECT cell = dis->rcItem;
        cell.right = cell.left + 120;
        snprintf(text, sizeof(text), "%07u", dis->itemID);
        DrawText(dis->hDC, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        OffsetRect(&cell, 120, 0);
        snprintf(text, sizeof(text), "%10.2f", dis->itemID * 0.01);
        DrawText(dis->hDC, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        return TRUE;
    }
    return DefWindowProc(h, m, wp, lp);
}

struct Screen
{
    HWND parent = nullptr, list = nullptr;
    HDC mem = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    explicit Screen(int rows)
    {
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &ParentProc;
            wc.lpszClassName = "BenchParent";
            RegisterClass(&wc);
            registered = true;
        }
        parent = CreateWindowEx(0, "BenchParent", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
        list =
            CreateWindowEx(0, WC_LISTVIEW, "",
                           WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED,
                           0, 0, 640, 480, parent, (HMENU)1, nullptr, nullptr);
        LVCOLUMN c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.cx = 120;
        c.pszText = (LPSTR) "code";
        SendMessage(list, LVM_INSERTCOLUMN, 0, (LPARAM)&c);
        c.pszText = (LPSTR) "price";
        SendMessage(list, LVM_INSERTCOLUMN, 1, (LPARAM)&c);
        SendMessage(list, LVM_SETITEMCOUNT, (WPARAM)rows, LVSICF_NOINVALIDATEALL);
        // The middle of the list: where it stands must not matter either.
        SendMessage(list, LVM_ENSUREVISIBLE, (WPARAM)(rows / 2), FALSE);
        HDC screen = GetDC(list);
        mem = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 640, 480);
        old = SelectObject(mem, bitmap);
        ReleaseDC(list, screen);
    }
    ~Screen()
    {
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
        DestroyWindow(parent);
    }
    void Paint() { SendMessage(list, WM_PRINTCLIENT, (WPARAM)mem, PRF_CLIENT | PRF_ERASEBKGND); }
};

void BM_Paint_1k(benchmark::State& state)
{
    Screen s(1000);
    for (auto _ : state)
        s.Paint();
}

void BM_Paint_1M(benchmark::State& state)
{
    Screen s(1000000);
    for (auto _ : state)
        s.Paint();
}

BENCHMARK(BM_Paint_1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint_1M)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::RunBenchmarks(&argc, argv);
    Screen big(1000000), small(1000);
    auto paint = [](Screen& s)
    {
        return [&s](long n)
        {
            for (long i = 0; i < n; ++i)
                s.Paint();
            return true;
        };
    };
    bench::PrintInterleavedRatio("listview_paint", paint(big), paint(small), 1.2);
    return 0;
}

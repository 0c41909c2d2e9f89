// The quote table's refresh: a refresh of 1 000 listed products of which 50
// changed since the last one, against a refresh of the same list with none
// changed. The refresh looks at a product only when its stamp is newer than
// the last refresh and touches only the cells whose values moved, so the
// first costs the 50 products' work, not another pass over the 1 000.
// Second figure: the same 50 changed products listed among 1 000 against
// listed alone (a category of their own): the refresh must not grow with
// the length of the list.
#include <QApplication>

#include <cstdio>

#include "bench/RunBenchmarks.h"
#include "pages/QuoteTablePanel.h"
#include "platform/ui/UiTest.h"
#include "session/Milliseconds.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"

namespace
{
LONG g_clock = 1000;
LONG Clock() { return g_clock; }

void FillProducts(int n)
{
    g_recProducts.Create(g_hdrProducts);
    char code[16];
    for (int i = 0; i < n; ++i)
    {
        g_recProducts.GetMemRecord()->Append();
        snprintf(code, sizeof code, "%06d", 100001 + i);
        g_recProducts.Set(2007, code);
        g_recProducts.Set(2010, "产品");
        g_recProducts.Set(2008, i % 20 == 0 ? "B" : "A");
        g_recProducts.Set(594, 0.01);
        g_recProducts.Set(726, 10.0);
        g_recProducts.Set(729, 10.0);
        g_recProducts.Set(707, 10.5);
        g_recProducts.Set(704, 9.5);
        g_recProducts.Set(528, (LONG)1000);
        g_recProducts.Set(1739, (LONG)0);
    }
}

class Host : public CWnd
{
public:
    Host() { CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 400, nullptr, nullptr); }
};
} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    CWinApp winApp("PagesBench");
    bench::RunBenchmarks(&argc, argv);

    SetMillisecondSource(&Clock);
    g_nConnState = 0; // no server: the list is built from the table alone
    FillProducts(1000);
    Host host;
    CQuoteTablePanel panel;
    if (!panel.Create(&host))
        return 1;
    panel.MoveWindow(0, 0, 1000, 400);
    panel.ShowWindow(SW_SHOW);
    uitest::Pump();
    if (panel.GetRecord().GetCount() != 1000)
    {
        fprintf(stderr, "pages bench: the list has %d rows\n", panel.GetRecord().GetCount());
        return 1;
    }
    // The 50 products of category B alone.
    static const tagFIXHEADERINFO kCategories[] = {
        {599, "JYS", "C6", 0}, {2008, "GQLB", "C8", 0}, {2009, "GQLBMC", "C16", 0}, {0, "", "", 0}};
    g_recProductCategories.Create(kCategories);
    g_recProductCategories.GetMemRecord()->Append();
    g_recProductCategories.Set(2008, "B");
    Host host2;
    CQuoteTablePanel few;
    if (!few.Create(&host2))
        return 1;
    few.MoveWindow(0, 0, 1000, 400);
    few.ShowWindow(SW_SHOW);
    few.SendMessage(WM_TRADE_COMMAND, 27, 0);
    uitest::Pump();
    if (few.GetRecord().GetCount() != 50)
    {
        fprintf(stderr, "pages bench: the category lists %d rows\n", few.GetRecord().GetCount());
        return 1;
    }
    // Every refresh sees the 50 products (spread over the list) changed
    // once more: a new stamp and a new latest price and volume.
    long round = 0;
    auto change = [&]() {
        ++g_clock;
        ++round;
        for (int p = 0; p < 1000; p += 20)
        {
            g_recProducts.Set(729, 10.0 + (double)(round % 7) * 0.01, p);
            g_recProducts.Set(528, (LONG)(1000 + round), p);
            g_recProducts.Set(1739, g_clock, p);
        }
    };
    auto changed = [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            change();
            panel.RefreshQuotes();
        }
        return true;
    };
    auto changedFew = [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            change();
            few.RefreshQuotes();
        }
        return true;
    };
    auto unchanged = [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            ++g_clock;
            panel.RefreshQuotes();
        }
        return true;
    };
    // Both sides pump the paints they leave, as the UI thread would.
    auto pumped = [](bench::Work w) {
        return [w](long n) {
            bool ok = w(n);
            uitest::Pump();
            return ok;
        };
    };
    // The changed cells are repainted and flashed: a few cell paints per
    // changed product against a stamp comparison per listed one.
    bench::PrintInterleavedRatio("quote_refresh_50_of_1000", pumped(changed), pumped(unchanged), 25.0);
    bench::PrintInterleavedRatio("quote_refresh_listed_1000_vs_50", pumped(changed), pumped(changedFew), 1.5);
    few.DestroyWindow();
    panel.DestroyWindow();
    SetMillisecondSource(nullptr);
    return 0;
}

// The whole program against the loopback exchange, each a process of its
// own, driven through the program's automation channel as the end-to-end
// test drives it.
//
// Memory: the program's resident size (VmRSS) and private dirty bytes once
// it has logged in and listed 1 000 products and 10 000 orders of the day,
// against the same program with 10 products and 10 orders. Two more runs
// (1 000 products with 10 orders, 10 products with 10 000 orders) part the
// extra into a cost per product and a cost per order, each set against the
// bytes of the records the program keeps of one: a product has its row of
// the product table and its row of the quote table, an order its row of the
// today's orders page (goal: at most twice those bytes). The cost per
// product against its product-table row alone is printed too.
//
// Responsiveness: the UI thread's gaps between two messages taken from its
// queue (the layer's gap meter: a WH_GETMESSAGE hook and a heartbeat every
// 10 ms) while the quote table lists 1 000 products that all move every
// 300 ms and the program polls them at its fastest Quote Fresh (1 s),
// against a second program at the same time whose polling is off (Quote
// Fresh at its largest). The longest gap of each second (one poll) is
// taken, and the 99th percentile of those over a fixed number of polls is
// printed, with the ratio of the two programs' (goal at most 2).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pages/QuoteTablePanel.h"
#include "pages/TodayOrderPage.h"
#include "records/FixRecord.h"
#include "session/ProductTable.h"
#include "tests/e2e/AutomationClient.h"
#include "tests/e2e/ProgramRun.h"

namespace
{
// The program's control ids, as its resources number them.
const int kIdOk = 1, kLoginPassword = 1010, kLoginAccount = 1043, kTradeTree = 1153;
const int kQuoteGrid = 1046, kTodayOrderGrid = 1035, kPageRefresh = 1042;
const char* const kCustomer = "010000000001";
const char* const kPassword = "111111";

const int kHeartbeatMs = 10;
const int kPolls = 100;         // polls of the quotes measured (one a second)
const int kQuoteFreshOn = 1;    // seconds: the setting's floor
const int kQuoteFreshOff = 36000;

struct Size
{
    int products, orders;
};

bool Ok(const CAutomationClient::Reply& r, const char* what)
{
    if (!r.ok)
        fprintf(stderr, "app bench: %s: %s\n", what, r.error.c_str());
    return r.ok;
}

// The first field of the first row of a successful answer ("" otherwise).
std::string First(const CAutomationClient::Reply& r)
{
    return r.ok && !r.rows.empty() && !r.rows[0].empty() ? r.rows[0][0] : std::string();
}

// A program logged in as the investor against an exchange of the given
// size, its quote table and today's orders listed in full.
class LoggedIn
{
public:
    // tickMs and moves: how the exchange's quotes move; quoteFresh the
    // program's setting in seconds.
    bool Start(const Size& size, int tickMs, int moves, int quoteFresh)
    {
        std::string error;
        std::vector<std::string> more = {"--products", std::to_string(size.products), "--orders",
                                         std::to_string(size.orders)};
        if (moves > 0)
            more.insert(more.end(), {"--moves", std::to_string(moves)});
        if (!m_run.StartExchange(tickMs, "", &error, more))
            return Fail(error);
        // Today's orders page lists every order, not the open ones only
        // (the generated orders are cancelled).
        const std::string lines = "SecurityThreshold=5\nHideaccount=0\n[TESSAM]\nQuote Fresh=" +
                                  std::to_string(quoteFresh) + "\n[GQWTCX]\nShowOrdersOnly=0\n";
        if (!m_run.StartProgram(lines, &error) || !m_ui.Connect(m_run.SocketPath(), 30000, &error))
            return Fail(error);
        std::string dlg;
        if (!CAutomationClient::WaitUntil(30000, [&] { return !(dlg = m_ui.FindTopWith(kLoginAccount)).empty(); }))
            return Fail("no login dialog");
        std::string account = First(m_ui.Ask({"find", dlg, std::to_string(kLoginAccount)}));
        std::string password = First(m_ui.Ask({"find", dlg, std::to_string(kLoginPassword)}));
        if (!Ok(m_ui.Ask({"key", account, "End"}), "account") || !Ok(m_ui.Ask({"key", account, "shift+Home"}), "account") ||
            !Ok(m_ui.Ask({"type", account, kCustomer}), "account") ||
            !Ok(m_ui.Ask({"type", password, kPassword}), "password") ||
            !Ok(m_ui.Ask({"click", First(m_ui.Ask({"find", dlg, std::to_string(kIdOk)}))}), "login"))
            return Fail("the login dialog cannot be filled in");
        if (!CAutomationClient::WaitUntil(120000, [&] { return !(m_main = m_ui.FindTopWith(kTradeTree)).empty(); }))
            return Fail("no main window after the login");
        // The lists as the program shows them: every product in the quote
        // table, every order on today's orders page (the first page shown).
        std::string seen[2];
        auto listed = [&](int which, int id, int want) {
            CAutomationClient::Reply grid = m_ui.Ask({"find", m_main, std::to_string(id)});
            CAutomationClient::Reply count = m_ui.Ask({"count", First(grid)});
            seen[which] = grid.ok ? count.ok ? First(count) : count.error : grid.error;
            return count.ok && atoi(First(count).c_str()) >= want;
        };
        // Today's orders come as a person asks for them: by the page's
        // refresh button once the product list is in and the page shows
        // (the main window is there before its pages are).
        const int limit = 180000;
        std::string refresh;
        if (!CAutomationClient::WaitUntil(limit, [&] { return listed(0, kQuoteGrid, size.products); }) ||
            !CAutomationClient::WaitUntil(30000, [&] {
                refresh = First(m_ui.Ask({"find", m_main, std::to_string(kPageRefresh)}));
                return !refresh.empty() && m_ui.Visible(refresh);
            }) ||
            !Ok(m_ui.Ask({"click", refresh}), "refresh") ||
            !CAutomationClient::WaitUntil(limit, [&] { return listed(1, kTodayOrderGrid, size.orders); }))
            return Fail("the lists did not fill: quote table " + seen[0] + ", today's orders " + seen[1]);
        return true;
    }

    CProgramRun& Run() { return m_run; }
    CAutomationClient& Ui() { return m_ui; }

private:
    bool Fail(const std::string& why)
    {
        fprintf(stderr, "app bench: %s\n---- program output ----\n%s\n---- exchange output ----\n%s\n", why.c_str(),
                m_run.ProgramLog().c_str(), m_run.ExchangeLog().c_str());
        return false;
    }
    CProgramRun m_run;
    CAutomationClient m_ui;
    std::string m_main;
};

// A "Name:   123 kB" line of a /proc file, in bytes (-1 when absent).
long long ProcKb(const std::string& path, const char* name)
{
    std::ifstream in(path);
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return atoll(line.c_str() + key.size()) * 1024;
    return -1;
}

struct Memory
{
    long long rss = -1, privateDirty = -1;
};

Memory Measure(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    return {ProcKb(proc + "/status", "VmRSS"), ProcKb(proc + "/smaps_rollup", "Private_Dirty")};
}

// The program's memory once it stopped growing: read every 500 ms until two
// readings a second apart are within 0.5 % (at most 15 s).
bool Settled(LoggedIn& p, Memory* out)
{
    Memory before = Measure(p.Run().ProgramPid());
    for (int i = 0; i < 30; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Memory now = Measure(p.Run().ProgramPid());
        if (now.rss < 0 || now.privateDirty < 0)
            return false;
        if (i % 2 == 1)
        {
            if (std::llabs(now.rss - before.rss) * 200 < now.rss)
            {
                *out = now;
                return true;
            }
            before = now;
        }
    }
    *out = before;
    return true;
}

int RecordBytes(const tagFIXHEADERINFO* header)
{
    CFixRecord r;
    r.Create(header);
    return r.GetMemRecord()->GetDataSize();
}

double Percentile(std::vector<long long> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t at = (size_t)std::ceil(p * (double)v.size());
    return (double)v[std::min(v.size(), std::max<size_t>(at, 1)) - 1];
}

bool MemoryFigures()
{
    const Size small{10, 10}, products{1000, 10}, orders{10, 10000}, full{1000, 10000};
    const Size sizes[] = {small, products, orders, full};
    // Each size measured in three rounds, by its median.
    std::vector<Memory> taken[4];
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 4; ++i)
        {
            LoggedIn p;
            Memory m;
            if (!p.Start(sizes[i], 0, 0, kQuoteFreshOff) || !Settled(p, &m))
                return false;
            taken[i].push_back(m);
        }
    Memory at[4];
    for (int i = 0; i < 4; ++i)
    {
        auto median = [&](long long Memory::*field) {
            std::vector<long long> v;
            for (auto& m : taken[i])
                v.push_back(m.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        at[i] = {median(&Memory::rss), median(&Memory::privateDirty)};
        printf("  %5d products, %5d orders: VmRSS %8.1f MiB, private dirty %8.1f MiB\n", sizes[i].products,
               sizes[i].orders, (double)at[i].rss / 1048576, (double)at[i].privateDirty / 1048576);
    }
    const int productRowBytes = RecordBytes(g_hdrProducts), quoteRowBytes = RecordBytes(g_hdrQuoteTable);
    const int productBytes = productRowBytes + quoteRowBytes, orderBytes = RecordBytes(g_hdrTodayOrders);
    const double moreProducts = products.products - small.products, moreOrders = orders.orders - small.orders;
    const double perProduct = (double)(at[1].rss - at[0].rss) / moreProducts;
    const double perOrder = (double)(at[2].rss - at[0].rss) / moreOrders;
    const double perProductDirty = (double)(at[1].privateDirty - at[0].privateDirty) / moreProducts;
    const double perOrderDirty = (double)(at[2].privateDirty - at[0].privateDirty) / moreOrders;
    const double records = moreProducts * productBytes + moreOrders * orderBytes;
    printf("  per product: %.0f bytes resident (%.0f private dirty), its records %d bytes (product table %d, "
           "quote table %d; %.2f times the product-table row alone)\n",
           perProduct, perProductDirty, productBytes, productRowBytes, quoteRowBytes, perProduct / productRowBytes);
    printf("  per order:   %.0f bytes resident (%.0f private dirty), its record %d bytes\n", perOrder, perOrderDirty,
           orderBytes);
    printf("  1000 products and 10000 orders: %.1f MiB more resident (%.1f private dirty), their records %.1f MiB\n",
           (double)(at[3].rss - at[0].rss) / 1048576, (double)(at[3].privateDirty - at[0].privateDirty) / 1048576,
           records / 1048576);
    printf("ratio app_memory_per_product %.3f goal <= 2\n", perProduct / productBytes);
    printf("ratio app_memory_per_order %.3f goal <= 2\n", perOrder / orderBytes);
    printf("ratio app_memory_1000_products_10000_orders %.3f goal <= 2\n", (double)(at[3].rss - at[0].rss) / records);
    fflush(stdout);
    return true;
}

bool GapFigures()
{
    // Both programs at once, so that a change of the machine's load lands
    // on both; each against an exchange of its own whose 1 000 products
    // all move every 300 ms.
    const Size size{1000, 10};
    LoggedIn on, off;
    if (!on.Start(size, 300, size.products, kQuoteFreshOn) || !off.Start(size, 300, size.products, kQuoteFreshOff))
        return false;
    const std::string heartbeat = std::to_string(kHeartbeatMs);
    if (!Ok(on.Ui().Ask({"gaps", "start", heartbeat}), "gaps") || !Ok(off.Ui().Ask({"gaps", "start", heartbeat}), "gaps"))
        return false;
    std::this_thread::sleep_for(std::chrono::seconds((kPolls + 1) * kQuoteFreshOn));
    auto gaps = [](LoggedIn& p, std::vector<long long>* out) {
        CAutomationClient::Reply r = p.Ui().Ask({"gaps"});
        p.Ui().Ask({"gaps", "stop"});
        for (auto& row : r.rows)
            out->push_back(atoll(row[0].c_str()));
        return Ok(r, "gaps") && !out->empty();
    };
    std::vector<long long> gOn, gOff;
    if (!gaps(on, &gOn) || !gaps(off, &gOff))
        return false;
    // The longest gap of each poll period: the gaps follow each other, so
    // their running sum places each at the time its message was taken.
    auto longest = [](const std::vector<long long>& g) {
        std::vector<long long> worst(kPolls, 0);
        long long at = 0;
        for (long long gap : g)
        {
            at += gap;
            size_t period = (size_t)(at / (kQuoteFreshOn * 1000000LL));
            if (period < worst.size())
                worst[period] = std::max(worst[period], gap);
        }
        return worst;
    };
    const std::vector<long long> wOn = longest(gOn), wOff = longest(gOff);
    auto show = [](const char* what, const std::vector<long long>& g, const std::vector<long long>& w) {
        printf("  %s: %zu messages; longest gap of a period: median %.1f ms, 99th percentile %.1f ms, longest "
               "%.1f ms\n",
               what, g.size() + 1, Percentile(w, 0.5) / 1000, Percentile(w, 0.99) / 1000, Percentile(w, 1.0) / 1000);
    };
    show("quotes polled every second", gOn, wOn);
    show("quote polling off", gOff, wOff);
    const double p99on = Percentile(wOn, 0.99), p99off = Percentile(wOff, 0.99);
    printf("figure app_gap_p99_ms %.1f goal <= 50\n", p99on / 1000);
    printf("ratio app_gap_p99_polled_vs_off %.3f goal <= 2\n", p99on / p99off);
    fflush(stdout);
    return true;
}
} // namespace

int main()
{
    printf("== app: memory after login (VmRSS and private dirty, median of three runs)\n");
    fflush(stdout);
    bool ok = MemoryFigures();
    printf("== app: the UI thread's gaps between two messages (heartbeat %d ms, %d polls of 1 000 products)\n",
           kHeartbeatMs, kPolls);
    fflush(stdout);
    ok = GapFigures() && ok;
    return ok ? 0 : 1;
}

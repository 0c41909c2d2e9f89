// Market data: changed quotes with their position, one product's quote and
// open orders, tick trades, daily and intraday bars, the intraday push,
// and the delivery regions and packages.
#include <atomic>
#include <charconv>

#include "sim/SimBusiness.h"

namespace sim
{
namespace
{
using Product = SimExchange::Product;

// Shared by all sessions and counted up outside ex.mutex, hence atomic. The first subscription
// gets "K1".
std::atomic<long long> g_subscriptionSeq{0};

// Sends the products whose change number lies above the position in 763. Each row carries its own
// number, so a client can go on from the last one it received.
void ChangedQuotes(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    long long since = 0;
    if (!ReadInteger(r, 763, since, "行情位置", reply))
        return;
    // Pointers into ex.products, good while the lock is held and no product is added or removed.
    std::vector<const Product*> changed;
    for (auto& p : ex.products)
        if (p.changeSeq > since)
            changed.push_back(&p);
    // Ascending, so the last row has the highest position. With 763 = 5 and products at 9, 3 and
    // 7, the rows are 7 and 9, and the next request can start from 9.
    std::sort(changed.begin(), changed.end(),
              [](const Product* a, const Product* b) { return a->changeSeq < b->changeSeq; });
    std::vector<Items> rows;
    for (const Product* p : changed)
    {
        Items row = ex.QuoteRow(*p, 1, false);
        row.Add(763, p->changeSeq);
        rows.push_back(std::move(row));
    }
    SendLong(std::move(rows), reply);
}

// Any 1332 other than 2, or none at all, gives the ordinary quote.
void OneQuote(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Product* p = ex.FindProduct(r.items.Get(2007));
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    // 1332 = 2: the market makers' book in the five levels.
    reply.Row(ex.QuoteRow(*p, r.items.GetLong(1332, 1) == 2 ? 2 : 1, false));
}

void OpenOrders(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    const std::string code = r.items.Get(2007);
    // 2005 = 1 buy orders, 2 sell orders, best price first; else both.
    const long long side = r.items.GetLong(2005, 0);
    std::vector<const SimExchange::Order*> open;
    // Orders of categories other than 1 and 2 are left out even when both sides are asked for. An
    // empty code takes in all products, and a side other than 0, 1 or 2 matches nothing.
    for (auto& o : ex.orders)
        if (o.Open() && (code.empty() || o.code == code) && (o.category == 1 || o.category == 2) &&
            (side == 0 || o.category == side))
            open.push_back(&o);
    // Category 1 comes before 2. Buys at 10.1 and 10.2 are listed as 10.2, 10.1, and sells at 10.4
    // and 10.3 as 10.3, 10.4. The stable sort keeps orders of equal price in the sequence of
    // ex.orders.
    std::stable_sort(open.begin(), open.end(),
                     [](const SimExchange::Order* a, const SimExchange::Order* b)
                     {
                         if (a->category != b->category)
                             return a->category < b->category;
                         return a->Buy() ? a->price > b->price : a->price < b->price;
                     });
    std::vector<Items> rows;
    for (auto* o : open)
    {
        // The market's view: no customer identity.
        Items full = ex.OrderRow(*o), row;
        // The tags to hide are named here, so a new identifying tag in OrderRow would pass through
        // until it is added to this list.
        for (auto& [tag, value] : full.list())
            if (tag != 605 && tag != 2012 && tag != 697 && tag != 610 && tag != 795)
                row.Add(tag, value);
        rows.push_back(std::move(row));
    }
    SendLong(std::move(rows), reply);
}

void TickTrades(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Product* p = ex.FindProduct(r.items.Get(2007));
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    std::vector<Items> rows;
    // The newest first, at most the last 200.
    size_t from = p->ticks.size() > 200 ? p->ticks.size() - 200 : 0;
    // Counts down with an unsigned index: the test comes before the decrement takes effect, so the
    // body sees i one lower. With 250 ticks, from is 50 and i runs from 249 to 50. With none, 0 >
    // 0 is false and the body does not run.
    for (size_t i = p->ticks.size(); i-- > from;)
        rows.push_back(ex.TradeRow(p->ticks[i], false));
    SendLong(std::move(rows), reply);
}

// Serves two functions that carry the product code in different tags and want the answer either
// paged or as one long list.
void DayBars(SimExchange& ex, const Request& r, Reply& reply, int codeTag, bool paged)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Product* p = ex.FindProduct(r.items.Get(codeTag));
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    // Either limit may be empty, which leaves that end open. Both are inclusive and compared as
    // text, so they must have the same form as the stored dates.
    const std::string from = r.items.Get(618), to = r.items.Get(590);
    std::vector<Items> rows;
    for (auto& b : ex.dayBars[p->Code()])
        if ((from.empty() || b.date >= from) && (to.empty() || b.date <= to))
        {
            Items row = ex.BarRow(*p, b);
            rows.push_back(std::move(row));
        }
    const std::string today = SimExchange::Today();
    // Today's bar is made from the product's running figures and comes after the stored days.
    // Without any volume today there is none.
    if (p->volume > 0 && (to.empty() || today <= to))
    {
        SimExchange::Bar b;
        b.date = today;
        b.time = SimExchange::Now();
        b.open = p->open;
        b.high = p->high;
        b.low = p->low;
        b.close = p->last;
        b.volume = p->volume;
        b.amount = p->turnover;
        rows.push_back(ex.BarRow(*p, b));
    }
    if (paged)
        SendPage(r, std::move(rows), reply);
    else
        SendLong(std::move(rows), reply);
}

void MinuteBars(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Product* p = ex.FindProduct(r.items.Get(1756));
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    std::vector<Items> rows;
    // Bars of other days may still be in the list, so they are filtered out by date.
    for (auto& b : p->minutes)
        if (b.date == SimExchange::Today())
            rows.push_back(ex.BarRow(*p, b));
    SendLong(std::move(rows), reply);
}

// The subscription key of the intraday push: "range(1756:CODE)".
bool ParseRange(const std::string& key, std::string& code)
{
    const std::string head = "range(1756:";
    // The head has 11 characters, so anything up to 12 has no room for a code and the closing
    // bracket. "range(1756:A)" has 13, and the substring below takes one character from position
    // 11, "A".
    if (key.size() <= head.size() + 1 || key.compare(0, head.size(), head) != 0 || key.back() != ')')
        return false;
    code = key.substr(head.size(), key.size() - head.size() - 1);
    return !code.empty();
}

// Checks the message kind, the key and the product, then answers with the subscription id and
// starts the pushes on the session.
void IntradaySubscribe(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    if (r.header.kind != kKindSubscribe)
    {
        reply.Error(-1, "不是订阅请求");
        return;
    }
    std::string code;
    if (!ParseRange(r.items.Get(220), code))
    {
        reply.Error(-1, "订阅参数错误");
        return;
    }
    // Declared outside the block so that the mutex is released before the pushes start. Their
    // callback locks the same mutex, which is not recursive.
    int every;
    {
        std::lock_guard<std::mutex> g(ex.mutex);
        if (!ex.FindProduct(code))
        {
            reply.Error(-1, "股权代码不存在");
            return;
        }
        // At least 10 ms between pushes, even if the setting is zero or negative.
        every = std::max(10, ex.pushEveryMs);
    }
    const std::string id = "K" + std::to_string(++g_subscriptionSeq);
    // The same id goes out under both tags and into the reply itself. It must equal the one given
    // to StartPushes.
    reply.Row(Items().Add(507, 1).Add(384, id).Add(246, id));
    reply.subscriptionId = id;
    // The callback outlives this call, so it holds a pointer to the exchange and its own copy of
    // the code. The count of 1 << 30 is no practical limit: at 10 ms a push it lasts about 124
    // days.
    SimExchange* e = &ex;
    // The current minute bar of the product at every push, until cancelled.
    s.StartPushes(
        id, 1 << 30, every,
        [e, code](int)
        {
            // Each push takes the lock anew and looks the product up by code, so no product
            // pointer is kept between pushes. If the product is gone, the row carries just the
            // code.
            std::lock_guard<std::mutex> g(e->mutex);
            Product* p = e->FindProduct(code);
            return p ? e->BarRow(*p, e->CurrentMinute(*p)) : Items().Add(507, 1).Add(1756, code);
        },
        false);
}

void Regions(SimExchange& ex, const Request&, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    std::vector<Items> rows;
    for (auto& r : ex.regions)
        rows.push_back(r.ToItems());
    SendLong(std::move(rows), reply);
}

void Packages(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    // The package number travels in 507 (always above 0).
    for (auto& p : ex.packages)
        if (p.Get(2007) == r.items.Get(2007))
        {
            // Only these four tags are sent, not the whole stored package. A product without
            // packages gets an empty answer.
            Items row;
            row.Add(507, p.Get(507)).Add(2007, p.Get(2007)).Add(9003, p.Get(9003)).Add(1617, p.Get(1617));
            reply.Row(row);
        }
}
} // namespace

void RegisterMarketFunctions(SimServer& server, SimExchange& ex)
{
    SimExchange* e = &ex;
    server.Register("106201", [e](Session&, const Request& r, Reply& y) { ChangedQuotes(*e, r, y); });
    server.Register("106202", [e](Session&, const Request& r, Reply& y) { OneQuote(*e, r, y); });
    server.Register("306202", [e](Session&, const Request& r, Reply& y) { OpenOrders(*e, r, y); });
    server.Register("306201", [e](Session&, const Request& r, Reply& y) { TickTrades(*e, r, y); });
    // The code comes in 2007 and the answer is paged. 106209 below takes it from 1756 and sends
    // one long list.
    server.Register("406103", [e](Session&, const Request& r, Reply& y) { DayBars(*e, r, y, 2007, true); });
    server.Register("106209", [e](Session&, const Request& r, Reply& y) { DayBars(*e, r, y, 1756, false); });
    server.Register("106207", [e](Session&, const Request& r, Reply& y) { MinuteBars(*e, r, y); });
    server.Register("660004",
                    [e](Session& s, const Request& r, Reply& y) { IntradaySubscribe(*e, s, r, y); });
    server.Register("101016", [e](Session&, const Request& r, Reply& y) { Regions(*e, r, y); });
    server.Register("6997", [e](Session&, const Request& r, Reply& y) { Packages(*e, r, y); });
}
} // namespace sim

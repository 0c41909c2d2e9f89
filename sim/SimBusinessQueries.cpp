// The customer's queries: holdings and their certificates, the day's and
// past orders and trades, fund movements and fixed fees.
#include "sim/SimBusiness.h"

namespace sim
{
namespace
{
using Customer = SimExchange::Customer;

// Both ends are included and an empty end is open. The comparison is textual, so all dates need
// the same fixed-width form.
bool InRange(const std::string& date, const std::string& from, const std::string& to)
{
    return (from.empty() || date >= from) && (to.empty() || date <= to);
}

void Holdings(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    const std::string code = r.items.Get(2007);
    std::vector<Items> rows;
    // An empty code selects all of the customer's holdings.
    for (auto& h : ex.holdings)
        if (h.Get(605) == c->row.Get(605) && (code.empty() || h.Get(2007) == code))
            rows.push_back(ex.HoldingRow(h));
    SendLong(std::move(rows), reply);
}

// The certificates are not stored anywhere: they are computed from the holding on each call, so
// their number changes with 2011.
void Certificates(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    Row* h = ex.FindHolding(c->row.Get(605), r.items.Get(2012), r.items.Get(2007));
    if (!h)
        return; // no holding, no certificates
    SimExchange::Product* p = ex.FindProduct(h->Get(2007));
    // One certificate for every 1000 held (at least one, at most 20), its
    // number of 20 characters as the client's table holds it.
    long long n = std::max(1LL, std::min(20LL, h->GetLong(2011) / 1000));
    // A holding of 3500 gives 3 certificates, 400 gives 1 and 50000 gives 20.
    for (long long i = 0; i < n; ++i)
    {
        std::string serial = std::to_string(i + 1);
        // The serial is padded to three digits, 7 becoming 007; the inner min keeps the unsigned
        // subtraction from wrapping. With a 6-character code and a 10-character account the number
        // has 2 + 6 + 9 + 3 = 20 characters. substr(1) throws on an empty string, so the holding
        // must have an account. 9001 uses the serial without padding.
        reply.Row(Items()
                      .Add(507, 1)
                      .Add(605, h->Get(605))
                      .Add(2012, h->Get(2012))
                      .Add(2007, h->Get(2007))
                      .Add(2010, p ? p->row.Get(2010) : "")
                      .Add(725, "ZS" + h->Get(2007) + h->Get(2012).substr(1) + std::string(3 - std::min<size_t>(3, serial.size()), '0') + serial)
                      .Add(812, h->Get(603))
                      .Add(9001, h->Get(2012) + "-" + h->Get(2007) + "-" + serial));
    }
}

void TodayOrders(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    // 9020 = 1: only what can still be cancelled; 755 names the record kind.
    const bool openOnly = r.items.GetLong(9020, 0) == 1;
    const std::string kind = r.items.Get(755), code = r.items.Get(2007);
    std::vector<Items> rows;
    // The conditions combine, and an empty one does not restrict. The kind is compared with a
    // single character, so a longer value matches no order.
    for (auto& o : ex.orders)
        if (o.customer == c->row.Get(605) && (!openOnly || o.Open()) &&
            (kind.empty() || std::string(1, o.cxbz) == kind) && (code.empty() || o.code == code))
            rows.push_back(ex.OrderRow(o));
    SendLong(std::move(rows), reply);
}

// Looks the order up before authorizing, because its owner may be needed to tell Authorize which
// customer is meant.
void OrderForVoucher(SimExchange& ex, Session& s, const Request& r, Reply& reply, bool history)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    const std::string number = r.items.Get(681);
    const auto& list = history ? ex.historyOrders : ex.orders;
    // In the history list 651 can narrow the match to one day; without it the first order with the
    // number is taken. Today's list ignores 651.
    for (auto& o : list)
        if (o.number == number && (!history || r.items.Get(651).empty() || o.date == r.items.Get(651)))
        {
            // The order is the asking customer's: by 605 with its password,
            // or a customer who logged in on this link.
            Request asked = r;
            // The copy leaves the caller's request unchanged. The owner is filled in only when the
            // request names no customer; a customer it does name is kept and compared below.
            if (!r.items.Find(605))
                asked.items.Add(605, o.customer);
            Customer* c = Authorize(s, asked, ex, reply);
            if (!c)
                return;
            // An order of somebody else ends in the same answer as an unknown number, so the reply
            // does not reveal that it exists.
            if (c->row.Get(605) != o.customer)
                break;
            reply.Row(ex.OrderRow(o));
            return;
        }
    reply.Error(-1, "委托不存在");
}

void TodayTrades(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    std::vector<Items> rows;
    // No date range applies to today's trades. The false passed to TradeRow sets these rows apart
    // from those of HistoryTrades, which passes true.
    for (auto& t : ex.trades)
        if (t.customer == c->row.Get(605))
            rows.push_back(ex.TradeRow(t, false));
    SendLong(std::move(rows), reply);
}

void HistoryTrades(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    const std::string from = r.items.Get(618), to = r.items.Get(590);
    std::vector<Items> rows;
    // The range is applied before paging, so SendPage receives only matching trades.
    for (auto& t : ex.historyTrades)
        if (t.customer == c->row.Get(605) && InRange(t.date, from, to))
            rows.push_back(ex.TradeRow(t, true));
    SendPage(r, std::move(rows), reply);
}

void HistoryOrders(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    const std::string from = r.items.Get(618), to = r.items.Get(590);
    // 753 lists the order states wanted ("5,6,7": those with an outcome).
    std::vector<std::string> states;
    // Empty parts are skipped, so a missing 753 leaves the list empty and every state is accepted.
    for (auto& v : Split(r.items.Get(753), ','))
        if (!v.empty())
            states.push_back(v);
    std::vector<Items> rows;
    // States are compared as text: "5" matches state 5, while "05" matches nothing.
    for (auto& o : ex.historyOrders)
        if (o.customer == c->row.Get(605) && InRange(o.date, from, to) &&
            (states.empty() ||
             std::find(states.begin(), states.end(), std::to_string(o.state)) != states.end()))
            rows.push_back(ex.OrderRow(o));
    SendPage(r, std::move(rows), reply);
}

// Serves both today's movements and a past range; without history the dates in the request are
// ignored.
void FundMoves(SimExchange& ex, Session& s, const Request& r, Reply& reply, bool history)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    const std::string from = r.items.Get(618), to = r.items.Get(590);
    std::vector<Items> rows;
    // One filter serves both lists, so their rows come out in the same form.
    auto add = [&](const std::vector<Row>& moves)
    {
        for (auto& m : moves)
            if (m.Get(605) == c->row.Get(605) && (!history || InRange(m.Get(651), from, to)))
            {
                Items row = m.ToItems();
                // 514 carries a readable currency name for RMB; another currency is given by its
                // code.
                row.Add(514, m.Get(511) == "RMB" ? "人民币" : m.Get(511));
                rows.push_back(std::move(row));
            }
    };
    // A range that reaches today also holds today's movements.
    if (history)
        add(ex.historyFundMoves);
    // Today's rows follow the past ones. With history set they also pass through the range test,
    // so a range that ends before today leaves them out.
    add(ex.fundMoves);
    SendPage(r, std::move(rows), reply);
}

void FixedFees(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    std::vector<Items> rows;
    // The rows go out as stored, with no date filter.
    for (auto& f : ex.fixedFees)
        if (f.Get(605) == c->row.Get(605))
            rows.push_back(f.ToItems());
    SendPage(r, std::move(rows), reply);
}
} // namespace

void RegisterQueryFunctions(SimServer& server, SimExchange& ex)
{
    // The handlers keep this pointer, so the exchange has to outlive them. OrderForVoucher and
    // FundMoves are each registered twice, the flag choosing between today and the past.
    SimExchange* e = &ex;
    server.Register("306002", [e](Session& s, const Request& r, Reply& y) { Holdings(*e, s, r, y); });
    server.Register("306130", [e](Session& s, const Request& r, Reply& y) { Certificates(*e, s, r, y); });
    server.Register("306004", [e](Session& s, const Request& r, Reply& y) { TodayOrders(*e, s, r, y); });
    server.Register("306009",
                    [e](Session& s, const Request& r, Reply& y) { OrderForVoucher(*e, s, r, y, false); });
    server.Register("406003",
                    [e](Session& s, const Request& r, Reply& y) { OrderForVoucher(*e, s, r, y, true); });
    server.Register("306003", [e](Session& s, const Request& r, Reply& y) { TodayTrades(*e, s, r, y); });
    server.Register("406001", [e](Session& s, const Request& r, Reply& y) { HistoryTrades(*e, s, r, y); });
    server.Register("406002", [e](Session& s, const Request& r, Reply& y) { HistoryOrders(*e, s, r, y); });
    server.Register("303010",
                    [e](Session& s, const Request& r, Reply& y) { FundMoves(*e, s, r, y, false); });
    server.Register("403201",
                    [e](Session& s, const Request& r, Reply& y) { FundMoves(*e, s, r, y, true); });
    server.Register("106019", [e](Session& s, const Request& r, Reply& y) { FixedFees(*e, s, r, y); });
}
} // namespace sim

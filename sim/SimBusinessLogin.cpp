// Login and the data the client loads right after it: the login check,
// customer lookups, system parameters, dictionaries, the product list and
// the customer's accounts and funds.
#include <ctime>

#include "sim/SimBusiness.h"
#include "sim/SimPassword.h"

namespace sim
{
namespace
{
using Customer = SimExchange::Customer;

// Checks the customer number, then the password, and only then ties the customer to the session.
// The customer functions registered below pass that session to Authorize.
void Login(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    const std::string number = r.items.Get(605);
    // An empty number is not looked up at all and ends in the same error as an unknown one.
    Customer* c = number.empty() ? nullptr : ex.FindCustomer(number);
    if (!c)
    {
        reply.Error(-1, "客户号不存在");
        return;
    }
    // A request without 598 fails like a wrong password. Without 781 the password is read in mode
    // 0.
    if (!r.items.Find(598) ||
        !PasswordMatches(r.items.Get(598), r.items.GetLong(781, 0), c->password))
    {
        reply.Error(-2, "交易密码错误");
        return;
    }
    // Must stay behind the password check: a failed login leaves the session without this
    // customer.
    s.AddCustomer(number, StationOf(r));
    Items row;
    // 1600 is built from the customer number and fresh random text, so it differs from login to
    // login. It is not stored here.
    row.Add(507, 1)
        .Add(508, "登录成功")
        .Add(605, number)
        .Add(697, c->row.Get(697))
        .Add(610, c->row.Get(610))
        .Add(1600, "T" + Md5HexUpper(number + RandomHex(8)))
        .Add(1989, c->row.Get(1989, "0"))
        .Add(1780, c->row.Get(1780, "0"));
    reply.Row(row);
}

void IdentityLookup(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    const std::string id = r.items.Get(711);
    // The customers are searched one by one and the first with this 711 wins, even if others share
    // it. An empty 711 matches nobody, not the customers who have none recorded, and ends in the
    // error below.
    for (auto& [number, c] : ex.customers)
        if (!id.empty() && c.row.Get(711) == id)
        {
            reply.Row(Items().Add(507, 1).Add(605, number).Add(613, c.row.Get(613)));
            return;
        }
    reply.Error(-1, "证件号码不存在");
}

// Sends the whole stored customer row. 608 is added from 1780, with "0" when the row has none, the
// same default that Login uses.
void CustomerRecord(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    Items row = c->row.ToItems();
    row.Add(608, c->row.Get(1780, "0"));
    reply.Row(row);
}

// Lists the entries that ChangePassword writes, and others in the same log, for the authorized
// customer. No match means an answer without rows, not an error.
void PasswordHistory(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    // Each of the three filters is off when empty, and both date limits are inclusive. The dates
    // are compared as text, which gives date order only if both sides use the same fixed-width
    // form with the year first.
    const std::string subject = r.items.Get(694), from = r.items.Get(618), to = r.items.Get(590);
    // Only the matching records: the client counts the rows.
    for (auto& e : ex.passwordLog)
        if (e.Get(605) == c->row.Get(605) && (subject.empty() || e.Get(694) == subject) &&
            (from.empty() || e.Get(618) >= from) && (to.empty() || e.Get(618) <= to))
            reply.Row(e.ToItems());
}

// Needs neither the exchange nor its mutex.
void ServerTime(const Request&, Reply& reply)
{
    // The time is read once and both texts are made from it, so the date and the clock cannot fall
    // on different sides of midnight.
    time_t t = time(nullptr);
    tm local{};
    // localtime_r fills the caller's own struct, whereas localtime shares one buffer between
    // threads.
    localtime_r(&t, &local);
    // Either text takes eight characters and the closing zero, so 16 bytes are enough.
    char date[16], clock[16];
    strftime(date, sizeof date, "%Y%m%d", &local);
    strftime(clock, sizeof clock, "%H:%M:%S", &local);
    reply.Row(Items().Add(507, 1).Add(578, date).Add(1219, clock));
}

void SystemParam(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    std::string value;
    const std::string number = r.items.Get(1022);
    if (number.empty())
    {
        reply.Error(-1, "参数编号不能为空");
        return;
    }
    // The lookup falls back to "9999" when the request has no 697, while the answer repeats 697 as
    // the request gave it. The client therefore does not see that the fallback was used.
    if (!ex.FindParam(number, r.items.Get(697, "9999"), value))
    {
        reply.Error(-1, "系统参数" + number + "不存在");
        return;
    }
    reply.Row(Items().Add(507, 1).Add(1022, number).Add(697, r.items.Get(697)).Add(531, value));
}

// Finds the table named in 566, selects rows by the field in 1607 and the value in 679, and sends
// a header record followed by one record a row.
void Dictionary(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    const std::string name = r.items.Get(566);
    auto it = ex.tables.find(name);
    if (it == ex.tables.end())
    {
        reply.Error(-1, "数据表" + name + "不存在");
        return;
    }
    const DictTable& t = it->second;
    // Select fills this with row numbers, which JoinedRow and RowImage take below. A false result
    // is reported as an unknown field, so it is different from a selection with no rows.
    std::vector<size_t> rows;
    std::string filter = r.items.Get(1607), value = r.items.Get(679);
    if (!t.Select(filter, value, rows))
    {
        reply.Error(-1, "数据表" + name + "没有字段" + filter);
        return;
    }
    // 1332 = 1: field names and '|'-joined values; otherwise the typed
    // layout and one raw row image a record.
    const bool joined = r.items.GetLong(1332, 0) == 1;
    std::vector<Items> out;
    // The header goes first, because the client needs the layout to read the rows after it. A
    // selection without rows still answers with this one record.
    out.push_back(Items().Add(507, 1).Add(1815, t.Layout()).Add(9109, t.SortIndex()));
    for (size_t i : rows)
    {
        Items row;
        row.Add(507, 1);
        if (joined)
            row.Add(922, t.JoinedRow(i));
        else
            row.AddRaw(t.RowImage(i));
        out.push_back(std::move(row));
    }
    // The raw images hold zero and separator bytes: never compact; and
    // compressed only when the whole answer inflates within the client's
    // 32768 bytes.
    size_t total = 0;
    // The total counts a message header for each record as well as its body, since both are part
    // of what the client inflates.
    for (auto& row : out)
    {
        total += kHeaderSize + row.Body().size();
        reply.Row(row);
    }
    // The header record counts here, so eight rows (nine records) can be compressed and seven
    // cannot. The limit of 32000 stays 768 bytes below the client's 32768.
    if (out.size() > 8 && total <= 32000)
        reply.Compress(4000);
}

// An exchange without products answers with an error instead of an empty list.
void ProductList(SimExchange& ex, const Request&, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    std::vector<Items> rows;
    for (auto& p : ex.products)
        rows.push_back(ex.QuoteRow(p, 1, true));
    if (rows.empty())
    {
        reply.Error(-1, "没有产品");
        return;
    }
    SendLong(std::move(rows), reply);
}

void CustomerLimits(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    // The market makers of a product (2007 without a customer) or the
    // market-making rows of a customer.
    const std::string code = r.items.Get(2007);
    // This branch answers by product and needs no authorized customer. As soon as the request
    // names a customer, or gives no product either, Authorize decides below.
    if (r.items.Get(605).empty() && !code.empty())
    {
        for (auto& m : ex.makerLimits)
            if (m.Get(2007) == code)
            {
                Items row = m.ToItems();
                // 613 is taken from the customer's record. A row whose customer is not found is
                // still sent, just without that tag.
                if (Customer* c = ex.FindCustomer(m.Get(605)))
                    row.Add(613, c->row.Get(613));
                reply.Row(row);
            }
        // Returns even if no row matched, so a product without market makers gets an empty answer
        // and does not fall into the customer check.
        return;
    }
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    // Here the product code is an optional filter: empty, it lets all rows of the customer
    // through.
    for (auto& m : ex.makerLimits)
        if (m.Get(605) == c->row.Get(605) && (code.empty() || m.Get(2007) == code))
            reply.Row(m.ToItems());
}

// The answer is fixed: two product categories times six order categories give twelve rows, which
// differ only in 2008 and 683. Nothing is read from the exchange or the request.
void CategoryRules(SimExchange& ex, const Request&, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    // Trading rules per product category and order category.
    for (auto* cat : {"A", "B"})
        for (int wtlb : {1, 2, 55, 56, 59, 60})
            reply.Row(Items()
                          .Add(507, 1)
                          .Add(2008, cat)
                          .Add(1356, 0)
                          .Add(1354, 100)
                          .Add(1532, 255)
                          .Add(1355, 0)
                          .Add(680, 32)
                          .Add(683, wtlb));
}

// No product accounts means an empty answer, unlike Funds, which reports an error.
void ProductAccounts(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    for (auto& a : ex.productAccounts)
        if (a.Get(605) == c->row.Get(605))
            reply.Row(a.ToItems());
}

void Funds(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    // There may be several rows for one customer. They are built by FundsRow, not copied from the
    // stored row as ProductAccounts does.
    for (auto& f : ex.funds)
        if (f.Get(605) == c->row.Get(605))
            reply.Row(ex.FundsRow(f));
    // Works because nothing but the loop above has added rows by this point: an empty list means
    // that no funds row matched.
    if (reply.rows.empty())
        reply.Error(-1, "没有资金帐户");
}

void MarketMakingExtras(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    SimExchange::Product* p = ex.FindProduct(r.items.Get(2007));
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    // 973 is the same constant for all products. The other values come from the product's row.
    reply.Row(Items()
                  .Add(507, 1)
                  .Add(2007, p->Code())
                  .Add(2012, p->row.Get(2012))
                  .Add(973, "0.0325")
                  .Add(1240, p->row.Get(1240)));
}

void DeliveryExtras(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    SimExchange::Product* p = ex.FindProduct(r.items.Get(2007));
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    // The product's 1240 is sent as 1526 here, while MarketMakingExtras sends it under its own
    // number.
    reply.Row(Items()
                  .Add(507, 1)
                  .Add(2007, p->Code())
                  .Add(1526, p->row.Get(1240))
                  .Add(1605, p->row.Get(1605))
                  .Add(1722, p->row.Get(1722)));
}
} // namespace

void RegisterLoginFunctions(SimServer& server, SimExchange& ex)
{
    // Captured by the handlers, so ex must outlive their use. The handlers that leave the session
    // unnamed answer without an authorized customer.
    SimExchange* e = &ex;
    server.Register("190101", [e](Session& s, const Request& r, Reply& y) { Login(*e, s, r, y); });
    server.Register("302015", [e](Session&, const Request& r, Reply& y) { IdentityLookup(*e, r, y); });
    server.Register("302001",
                    [e](Session& s, const Request& r, Reply& y) { CustomerRecord(*e, s, r, y); });
    server.Register("302018",
                    [e](Session& s, const Request& r, Reply& y) { PasswordHistory(*e, s, r, y); });
    server.Register("101002", [](Session&, const Request& r, Reply& y) { ServerTime(r, y); });
    server.Register("101007", [e](Session&, const Request& r, Reply& y) { SystemParam(*e, r, y); });
    server.Register("101009", [e](Session&, const Request& r, Reply& y) { Dictionary(*e, r, y); });
    server.Register("106001", [e](Session&, const Request& r, Reply& y) { ProductList(*e, r, y); });
    server.Register("106008",
                    [e](Session& s, const Request& r, Reply& y) { CustomerLimits(*e, s, r, y); });
    server.Register("106009", [e](Session&, const Request& r, Reply& y) { CategoryRules(*e, r, y); });
    server.Register("306001",
                    [e](Session& s, const Request& r, Reply& y) { ProductAccounts(*e, s, r, y); });
    server.Register("303002", [e](Session& s, const Request& r, Reply& y) { Funds(*e, s, r, y); });
    server.Register("106017",
                    [e](Session&, const Request& r, Reply& y) { MarketMakingExtras(*e, r, y); });
    server.Register("6994", [e](Session&, const Request& r, Reply& y) { DeliveryExtras(*e, r, y); });
}
} // namespace sim

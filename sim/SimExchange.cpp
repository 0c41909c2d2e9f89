/*
 * Keeps a whole simulated exchange in memory: customers, funds, holdings, products, orders and
 * trades, loaded from a folder of tables. PlaceOrder checks an order, reserves money or shares and
 * matches it; Execute then settles both sides and updates the product's quote. The row builders
 * turn this state into tagged items for replies. A ticker thread adds random market trades between
 * the orders. Load, Tick and SetMovesPerTick lock `mutex` themselves, while the lookups, row
 * builders, PlaceOrder and CancelOrder do not, so their callers must hold it.
 */
#include "sim/SimExchange.h"

#include <fstream>
#include <sstream>

#include "sim/SimSigner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <set>

namespace sim
{
namespace
{
// Level tags of the book: prices and volumes of levels 1-5 and 6-10.
const int kBidPrice[10] = {842, 844, 846, 848, 1357, 1588, 1589, 1590, 1591, 1592};
// The four arrays share one index, entry i being level i + 1, so their order must stay in step.
// QuoteRow fills entries 0-4 and 5-9 as separate halves.
const int kAskPrice[10] = {850, 852, 854, 856, 1359, 1593, 1594, 1595, 1596, 1597};
const int kBidVolume[10] = {843, 845, 847, 849, 1358, 1578, 1579, 1580, 1581, 1582};
const int kAskVolume[10] = {851, 853, 855, 857, 1360, 1583, 1584, 1585, 1586, 1587};

// Rounds to whole cents, so 10.126 becomes 10.13. Orders at the same price then hold the same
// double, which Levels relies on when it groups by price.
double RoundPrice(double p)
{
    return std::round(p * 100.0) / 100.0;
}

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Steps back in units of 86400 seconds and formats the local date as YYYYMMDD; 0 gives today.
std::string DayBefore(int days)
{
    time_t t = time(nullptr) - (time_t)days * 86400;
    tm local{};
    localtime_r(&t, &local);
    char buf[16];
    strftime(buf, sizeof buf, "%Y%m%d", &local);
    return buf;
}
} // namespace

SimExchange::SimExchange() = default;

SimExchange::~SimExchange()
{
    // The ticker thread uses this object's members, and destroying a std::thread that is still
    // joinable ends the program, so it is joined first.
    StopTicker();
}

std::string SimExchange::Today()
{
    return DayBefore(0);
}

std::string SimExchange::Now()
{
    time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    char buf[16];
    strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

// Each kind has its own counter on top of its own base, which keeps the number ranges apart: the
// first order is 1000001 and the first trade 5000001. A kind without a base counts from 1.
std::string SimExchange::NextNumber(const std::string& kind)
{
    static const std::map<std::string, long long> bases = {
        {"order", 1000000}, {"trade", 5000000}, {"move", 3000000},
        {"transfer", 100000}, {"preorder", 7000000}, {"delivery", 8000000}};
    auto base = bases.find(kind);
    long long n = ++m_numbers[kind] + (base == bases.end() ? 0 : base->second);
    return std::to_string(n);
}

bool SimExchange::Load(const std::string& dir, std::string& error)
{
    // Everything is read into a fresh exchange first, so a fault anywhere
    // (the book's orders included) leaves this one as it was.
    SimExchange fresh;
    // LoadFresh reads the fixture size from its own object, so it is handed over before the load.
    fresh.m_size = m_size;
    if (!fresh.LoadFresh(dir, error))
        return false;
    // The lock is taken only for the hand-over, not while files are read. Members move one by one,
    // so a new data member filled by LoadFresh must be added here or a reload loses it. The random
    // generator, HTTP port and ticker settings are left as they are.
    std::lock_guard<std::mutex> g(mutex);
    m_dir = fresh.m_dir;
    m_numbers = std::move(fresh.m_numbers);
    m_orderSeq = fresh.m_orderSeq;
    // Goes together with the products, whose changeSeq values were drawn from this counter.
    quoteSeq = fresh.quoteSeq;
    customers = std::move(fresh.customers);
    productAccounts = std::move(fresh.productAccounts);
    funds = std::move(fresh.funds);
    banks = std::move(fresh.banks);
    holdings = std::move(fresh.holdings);
    params = std::move(fresh.params);
    makerLimits = std::move(fresh.makerLimits);
    regions = std::move(fresh.regions);
    packages = std::move(fresh.packages);
    passwordLog = std::move(fresh.passwordLog);
    fixedFees = std::move(fresh.fixedFees);
    fundMoves = std::move(fresh.fundMoves);
    deliveries = std::move(fresh.deliveries);
    preOrders = std::move(fresh.preOrders);
    products = std::move(fresh.products);
    productIndex = std::move(fresh.productIndex);
    tables = std::move(fresh.tables);
    orders = std::move(fresh.orders);
    trades = std::move(fresh.trades);
    historyOrders = std::move(fresh.historyOrders);
    historyTrades = std::move(fresh.historyTrades);
    dayBars = std::move(fresh.dayBars);
    transfers = std::move(fresh.transfers);
    historyFundMoves = std::move(fresh.historyFundMoves);
    updates = std::move(fresh.updates);
    return true;
}

// Reads the files into locals first and assigns the members after that. A book order can still be
// refused once members have changed, which is why Load runs this on a separate object.
bool SimExchange::LoadFresh(const std::string& dir, std::string& error)
{
    std::lock_guard<std::mutex> g(mutex);
    // Loads one file and hands over its rows; the first failure stops the chain below with the
    // error already set.
    auto table = [&](const char* name, std::vector<Row>& into) -> bool
    {
        Table t;
        if (!t.Load(dir + "/" + name, error))
            return false;
        into = t.Rows();
        return true;
    };
    Table custTable, prodTable, bookTable;
    std::vector<Row> newAccounts, newFunds, newBanks, newHoldings, newParams, newLimits, newRegions,
        newPackages, newLog, newFees;
    if (!custTable.Load(dir + "/customers.tsv", error) ||
        !prodTable.Load(dir + "/products.tsv", error) || !bookTable.Load(dir + "/book.tsv", error) ||
        !table("accounts.tsv", newAccounts) || !table("funds.tsv", newFunds) ||
        !table("banks.tsv", newBanks) || !table("holdings.tsv", newHoldings) ||
        !table("params.tsv", newParams) || !table("makerlimits.tsv", newLimits) ||
        !table("regions.tsv", newRegions) || !table("packages.tsv", newPackages) ||
        !table("passwordlog.tsv", newLog) || !table("fixedfees.tsv", newFees))
        return false;
    // -1 keeps the folder's own products. The trimming has to come before the book is placed,
    // since an order for an unlisted code would fail the whole load.
    if (m_size.products >= 0)
    {
        // Only what names a listed product stays: the book's orders, the
        // holdings and the market-making rows of the others go with them.
        SizeProducts(prodTable.Rows());
        std::set<std::string> listed;
        for (auto& r : prodTable.Rows())
            listed.insert(r.Get(2007));
        auto unlisted = [&](const Row& r) { return !listed.count(r.Get(2007)); };
        std::erase_if(bookTable.Rows(), unlisted);
        std::erase_if(newHoldings, unlisted);
        std::erase_if(newLimits, unlisted);
    }
    std::map<std::string, DictTable> newTables;
    for (const char* name : {"tXTDM", "tYWKM", "tCQ_WTLB", "tCQ_GQLB", "tBZ", "tCQ_JYSDCS", "tWBJGDM",
                             "tYZZZCS", "tKHQZ", "tJGGL", "tCQ_GQDM", "tZQDM", "tCQ_GQLX",
                             "tCQ_JYSDJ"})
    {
        DictTable t;
        if (!t.Load(dir + "/tables/" + name + ".tsv", error))
            return false;
        newTables[name] = std::move(t);
    }
    // Update files: names inside the folder only, each signed now.
    Table updateTable;
    std::vector<UpdateFile> newUpdates;
    if (!updateTable.Load(dir + "/updates.tsv", error))
        return false;
    for (auto& r : updateTable.Rows())
    {
        const std::string name = r.Get(1812);
        if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos ||
            name.find('\\') != std::string::npos)
        {
            error = dir + "/updates.tsv: a file name outside the folder: " + name;
            return false;
        }
        std::ifstream f(dir + "/updates/" + name, std::ios::binary);
        if (!f)
        {
            error = dir + "/updates/" + name + ": cannot be read";
            return false;
        }
        std::ostringstream bytes;
        bytes << f.rdbuf();
        UpdateFile u;
        u.row = r;
        u.data = bytes.str();
        // Only the exact value "1" switches compression on. The signature below is made over the
        // bytes as read, whatever this flag says.
        u.compress = r.Named("compress") == "1" ? 1 : 0;
        if (!SignDetached(dir + "/update-signing-key.pem", u.data, u.signature, error))
            return false;
        newUpdates.push_back(std::move(u));
    }
    std::map<std::string, Customer> newCustomers;
    for (auto& r : custTable.Rows())
    {
        Customer c;
        c.row = r;
        c.password = r.Named("password");
        c.fundPassword = r.Named("fundpassword");
        if (r.Get(605).empty())
        {
            error = dir + "/customers.tsv: a customer without a number";
            return false;
        }
        // A number that occurs twice keeps the later row.
        newCustomers[r.Get(605)] = c;
    }

    m_dir = dir;
    updates = std::move(newUpdates);
    customers = std::move(newCustomers);
    productAccounts = std::move(newAccounts);
    funds = std::move(newFunds);
    banks = std::move(newBanks);
    holdings = std::move(newHoldings);
    params = std::move(newParams);
    makerLimits = std::move(newLimits);
    regions = std::move(newRegions);
    packages = std::move(newPackages);
    passwordLog = std::move(newLog);
    fixedFees = std::move(newFees);
    tables = std::move(newTables);
    // The marker lets a fixed table file hold entries dated on the day it is loaded.
    for (auto& r : passwordLog)
        if (r.Get(618) == "@today@")
            r.Set(618, Today());
    // The frozen quantity and the day's bought and sold figures start at zero. This must precede
    // the book's orders, which freeze shares in 1235 and may trade.
    for (auto& h : holdings)
        h.Set(1235, 0).Set(545, 0).Set(544, "0.00").Set(541, 0).Set(540, "0.00");
    products.clear();
    for (auto& r : prodTable.Rows())
    {
        Product p;
        p.row = r;
        // Before the first trade the whole price range of the day is the previous close.
        p.last = p.open = p.high = p.low = r.GetDouble(726);
        p.changeSeq = ++quoteSeq;
        products.push_back(std::move(p));
    }
    // PlaceOrder looks products up through the index, so it must be built before the book is read.
    IndexProducts();
    orders.clear();
    trades.clear();
    transfers.clear();
    fundMoves.clear();
    historyFundMoves.clear();
    deliveries.clear();
    preOrders.clear();
    // Book orders take the same path as a customer's: they are checked, reserve money or shares
    // and may trade with each other. One refusal fails the load.
    for (auto& r : bookTable.Rows())
    {
        Order o;
        o.code = r.Get(2007);
        o.category = atoi(r.Named("side").c_str());
        o.price = strtod(r.Named("price").c_str(), nullptr);
        o.quantity = atoll(r.Named("quantity").c_str());
        o.customer = r.Get(605);
        o.account = r.Get(2012);
        o.kind = (int)r.GetLong(1013, 1);
        o.exchange = "CQ";
        if (!PlaceOrder(o, error))
        {
            error = dir + "/book.tsv: " + o.code + ": " + error;
            return false;
        }
    }
    // Comes after the book so that the generated orders take the numbers and sequence values that
    // follow it.
    if (m_size.orders > 0 && !AddSizedOrders(error))
        return false;

    // History: daily bars ending at the previous close, and past orders and
    // trades of the first two customers for the history queries (enough of
    // them to need paging).
    dayBars.clear();
    historyOrders.clear();
    historyTrades.clear();
    for (auto& p : products)
    {
        std::vector<Bar> bars;
        // The walk goes backwards: day 1 closes at the previous close, and each bar's open becomes
        // the close of the day before it. With a close of 10.00 and a drift of 0.02 the open is
        // 9.80, the high 10.10 and the low 9.70, and the next bar back closes at 9.80.
        double close = p.row.GetDouble(726);
        for (int d = 1; d <= 60; ++d)
        {
            Bar b;
            b.date = DayBefore(d);
            b.close = close;
            double drift = std::uniform_real_distribution<double>(-0.03, 0.03)(m_random);
            b.open = RoundPrice(close / (1 + drift));
            b.high = RoundPrice(std::max(b.open, b.close) * 1.01);
            b.low = RoundPrice(std::min(b.open, b.close) * 0.99);
            b.volume = 100 * std::uniform_int_distribution<long long>(10, 500)(m_random);
            b.amount = b.volume * (b.open + b.close) / 2;
            bars.push_back(b);
            close = b.open;
        }
        // The bars were made newest first; they are stored oldest first.
        std::reverse(bars.begin(), bars.end());
        dayBars[p.Code()] = std::move(bars);
    }
    // Every fifth order goes to the second customer, which makes 200 and 50 orders. Ten orders
    // share a day, so the 250 reach from 1 to 25 days back. They are written straight into the
    // history and touch no funds or holdings.
    for (int i = 0; i < 250; ++i)
    {
        const std::string customer = i % 5 == 4 ? "010000000002" : "010000000001";
        const std::string account = i % 5 == 4 ? "A000000002" : "A000000001";
        Product& p = products[(size_t)i % products.size()];
        Order o;
        o.number = std::to_string(500000 + i);
        o.customer = customer;
        o.account = account;
        o.code = p.Code();
        o.exchange = p.row.Get(599);
        o.category = i % 2 ? 2 : 1;
        o.price = p.row.GetDouble(726);
        o.quantity = 100 * (1 + i % 7);
        o.filled = o.quantity;
        o.filledAmount = o.price * (double)o.quantity;
        // A full fill ends in the same state that ApplyTrade gives a completely filled order.
        o.state = 5;
        o.date = DayBefore(1 + i / 10);
        o.time = "10:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + ":00";
        historyOrders.push_back(o);
        Trade t;
        t.number = std::to_string(600000 + i);
        t.order = o.number;
        t.customer = customer;
        t.account = account;
        t.code = o.code;
        t.exchange = o.exchange;
        t.category = o.category;
        t.price = o.price;
        t.quantity = o.quantity;
        t.date = o.date;
        t.time = o.time;
        historyTrades.push_back(t);
        // The money side of the same trade, for the fund history.
        Row move;
        double amount = o.price * (double)o.quantity;
        move.Set(605, customer).Set(716, customer == "010000000002" ? "F010000000002" : "F010000000001");
        move.Set(511, "RMB").Set(651, o.date).Set(797, std::to_string(900000 + i));
        // 9115 carries the money received by a sale and 9116 the money paid for a purchase; the
        // other one is zero.
        move.Set(9115, FormatNumber(o.Buy() ? 0 : amount, 2)).Set(9116, FormatNumber(o.Buy() ? amount : 0, 2));
        move.Set(501, FormatNumber(500000 + (i % 7) * 1000.0, 2));
        move.Set(730, std::string(o.Buy() ? "买入" : "卖出") + p.row.Get(2010));
        historyFundMoves.push_back(move);
    }
    // The day so far: minute bars up to now around the previous close.
    for (auto& p : products)
    {
        time_t now = time(nullptr);
        // A local price walks from minute to minute, each bar opening at the close before it. The
        // product's last price, volume and turnover are not changed by these bars.
        double price = p.last;
        for (int m = 30; m >= 1; --m)
        {
            time_t t = now - m * 60;
            tm local{};
            localtime_r(&t, &local);
            char hhmm[16];
            strftime(hhmm, sizeof hhmm, "%H:%M:00", &local);
            Bar b;
            b.date = Today();
            b.time = hhmm;
            b.open = price;
            double step = std::uniform_int_distribution<int>(-2, 2)(m_random) * 0.01;
            // The step is at most two cents either way, and the result is held between the lower
            // limit in 703 and the upper limit in 706.
            b.close = RoundPrice(std::clamp(price + step, p.row.GetDouble(703), p.row.GetDouble(706)));
            b.high = std::max(b.open, b.close);
            b.low = std::min(b.open, b.close);
            b.volume = 100 * std::uniform_int_distribution<long long>(0, 5)(m_random);
            b.amount = b.volume * b.close;
            p.minutes.push_back(b);
            price = b.close;
        }
    }
    return true;
}

// Only stores the sizes; they take effect at the next Load. A product count of -1 means the
// folder's own products, and an order count of 0 means no generated orders. A refused size leaves
// the previous one in force.
bool SimExchange::SetFixtureSize(const FixtureSize& size, std::string& error)
{
    if (size.products != -1 && (size.products < 1 || size.products > kMaxSizedProducts))
    {
        error = "the product count must be 1 to " + std::to_string(kMaxSizedProducts);
        return false;
    }
    if (size.orders < 0 || size.orders > kMaxSizedOrders)
    {
        error = "the order count must be 0 to " + std::to_string(kMaxSizedOrders);
        return false;
    }
    m_size = size;
    return true;
}

// Cuts the list to the wanted length or extends it with copies. With three products and five
// wanted, rows 3 and 4 are copies of rows 0 and 1 under the highest code plus 1 and plus 2.
void SimExchange::SizeProducts(std::vector<Row>& rows) const
{
    if (rows.empty())
        return;
    const size_t want = (size_t)m_size.products;
    if (rows.size() >= want)
    {
        rows.resize(want);
        return;
    }
    // Copies of the folder's products in turn, under codes after the
    // highest one of the folder.
    long long code = 0;
    // A code that does not start with a number counts as 0 here.
    for (auto& r : rows)
        code = std::max(code, atoll(r.Get(2007).c_str()));
    // Fixed before the list grows, so that copies are made from the folder's rows in turn and not
    // from a lengthening list.
    const size_t own = rows.size();
    rows.reserve(want);
    for (size_t i = own; i < want; ++i)
    {
        Row copy = rows[i % own];
        copy.Set(2007, ++code);
        rows.push_back(std::move(copy));
    }
}

// Bypasses PlaceOrder on purpose of the data: the orders are born fully cancelled, so they
// lengthen the order list without reserving money or shares or taking part in matching.
bool SimExchange::AddSizedOrders(std::string& error)
{
    Row* account = FindProductAccount(kSizedCustomer, "");
    if (!account || products.empty())
    {
        error = std::string("the generated orders need customer ") + kSizedCustomer +
                " with a main product account and a listed product";
        return false;
    }
    const std::string today = Today();
    orders.reserve(orders.size() + (size_t)m_size.orders);
    for (int i = 0; i < m_size.orders; ++i)
    {
        const Product& p = products[(size_t)i % products.size()];
        Order o;
        o.number = NextNumber("order");
        o.customer = kSizedCustomer;
        o.account = account->Get(2012);
        o.fundAccount = account->Get(795);
        o.code = p.Code();
        o.exchange = p.row.Get(599);
        o.category = i % 2 ? 2 : 1;
        // Uses the lower price limit, or the previous close for a product without one.
        o.price = p.row.GetDouble(703) > 0 ? p.row.GetDouble(703) : p.row.GetDouble(726);
        o.quantity = 100 * (1 + i % 9);
        // The same figures and state that CancelOrder leaves on an order with nothing filled.
        o.cancelled = o.quantity;
        o.state = 6;
        o.result = "已撤单";
        o.date = today;
        char at[16];
        // Successive orders are one second apart: i = 3725 gives 10:02:05. The hour runs from 9 to
        // 22 and then starts over at 9.
        snprintf(at, sizeof at, "%02d:%02d:%02d", 9 + i / 3600 % 14, i / 60 % 60, i % 60);
        o.time = at;
        o.lastTradeTime = o.time;
        o.seq = ++m_orderSeq;
        orders.push_back(std::move(o));
    }
    return true;
}

SimExchange::Customer* SimExchange::FindCustomer(const std::string& number)
{
    auto it = customers.find(number);
    return it == customers.end() ? nullptr : &it->second;
}

// The index stores positions in `products`, so it must be rebuilt whenever that list is replaced
// or reordered. If a code occurs twice, emplace keeps the first.
void SimExchange::IndexProducts()
{
    productIndex.clear();
    for (size_t i = 0; i < products.size(); ++i)
        productIndex.emplace(products[i].Code(), i);
}

SimExchange::Product* SimExchange::FindProduct(const std::string& code)
{
    auto it = productIndex.find(code);
    return it == productIndex.end() ? nullptr : &products[it->second];
}

const SimExchange::Product* SimExchange::FindProduct(const std::string& code) const
{
    auto it = productIndex.find(code);
    return it == productIndex.end() ? nullptr : &products[it->second];
}

Row* SimExchange::FindFunds(const std::string& customer, const std::string& currency)
{
    for (auto& f : funds)
        if (f.Get(605) == customer && f.Get(511) == currency)
            return &f;
    return nullptr;
}

// An empty account matches any account of the customer. The pointer refers into `holdings` and may
// dangle once ApplyTrade adds a holding.
Row* SimExchange::FindHolding(const std::string& customer, const std::string& account,
                              const std::string& code)
{
    for (auto& h : holdings)
        if (h.Get(605) == customer && h.Get(2007) == code &&
            (account.empty() || h.Get(2012) == account))
            return &h;
    return nullptr;
}

// An empty account asks for the customer's main account, the one whose 727 is 1.
Row* SimExchange::FindProductAccount(const std::string& customer, const std::string& account)
{
    for (auto& a : productAccounts)
        if (a.Get(605) == customer && (account.empty() ? a.GetLong(727) == 1 : a.Get(2012) == account))
            return &a;
    return nullptr;
}

// Searches the whole list, cancel records included. The pointer may dangle as soon as an order is
// appended, so callers that append keep the number and search again.
SimExchange::Order* SimExchange::FindOrder(const std::string& number)
{
    for (auto& o : orders)
        if (o.number == number)
            return &o;
    return nullptr;
}

// A row for the exact place wins at once; otherwise the row for place "9999" serves as the general
// value, the last one if there are several. The port marker is filled in at each query, so the
// stored row keeps it.
bool SimExchange::FindParam(const std::string& number, const std::string& place,
                            std::string& value) const
{
    const Row* wide = nullptr;
    for (auto& r : params)
        if (r.Get(1022) == number)
        {
            if (r.Get(697) == place)
            {
                value = Replace(r.Get(531), "@httpport@", std::to_string(m_httpPort));
                return true;
            }
            if (r.Get(697) == "9999")
                wide = &r;
        }
    if (!wide)
        return false;
    value = Replace(wide->Get(531), "@httpport@", std::to_string(m_httpPort));
    return true;
}

std::vector<std::pair<double, long long>> SimExchange::Levels(const std::string& code, bool buy,
                                                              bool makersOnly, size_t depth) const
{
    // The map adds up the open quantity per price and sorts upwards: orders of 300 and 200 at
    // 10.00 become one level of 500. Sell levels are then already best first, while buy levels
    // have to be reversed. Only categories 1 and 2 count, so agreement orders stay out of the
    // book.
    std::map<double, long long> sum;
    for (auto& o : orders)
        if (o.Open() && o.Buy() == buy && (o.category == 1 || o.category == 2) && o.code == code &&
            (!makersOnly || o.kind == 2))
            sum[o.price] += o.Remaining();
    std::vector<std::pair<double, long long>> out(sum.begin(), sum.end());
    if (buy)
        std::reverse(out.begin(), out.end());
    // Cut only after the ordering, so that the best levels remain.
    if (out.size() > depth)
        out.resize(depth);
    return out;
}

// Adds the live figures to the product's own row. A book value of 2 limits the first five levels
// to market-maker orders, those of kind 2. With ten levels the second five tags carry the five
// best market-maker levels, not levels 6 to 10 of the first book.
Items SimExchange::QuoteRow(const Product& p, int book, bool tenLevels) const
{
    Items row = p.row.ToItems();
    const std::string code = p.Code();
    row.Add(729, FormatNumber(p.last, 3))
        .Add(587, FormatNumber(p.open, 3))
        .Add(707, FormatNumber(p.high, 3))
        .Add(704, FormatNumber(p.low, 3))
        .Add(528, p.volume)
        .Add(524, FormatNumber(p.turnover, 2))
        .Add(915, p.trades)
        .Add(1734, FormatNumber(p.volume ? p.turnover / (double)p.volume : 0, 3))
        .Add(973, FormatNumber(0.0325, 4))
        .Add(1173, FormatNumber(0, 4));
    // Writes one half of the level tags starting at index `first`. A level with no orders is sent
    // as price 0 and volume 0, so the set of fields stays the same.
    auto put = [&](int first, bool makers)
    {
        auto bids = Levels(code, true, makers, 5);
        auto asks = Levels(code, false, makers, 5);
        for (int i = 0; i < 5; ++i)
        {
            size_t k = (size_t)i;
            row.Add(kBidPrice[first + i], FormatNumber(k < bids.size() ? bids[k].first : 0, 3));
            row.Add(kBidVolume[first + i], k < bids.size() ? bids[k].second : 0);
            row.Add(kAskPrice[first + i], FormatNumber(k < asks.size() ? asks[k].first : 0, 3));
            row.Add(kAskVolume[first + i], k < asks.size() ? asks[k].second : 0);
        }
    };
    put(0, book == 2);
    if (tenLevels)
        put(5, true);
    return row;
}

Items SimExchange::HoldingRow(const Row& h) const
{
    Items row = h.ToItems();
    const Product* p = FindProduct(h.Get(2007));
    long long qty = h.GetLong(2011), frozen = h.GetLong(1235);
    // For a code that is not listed the cost stands in for the last price, which makes the profit
    // zero.
    double cost = h.GetDouble(1209), last = p ? p->last : cost;
    long long buyOrders = 0, sellOrders = 0;
    // Sums the ordered quantity of the customer's orders in this code, whatever their state.
    for (auto& o : orders)
        if (o.customer == h.Get(605) && o.code == h.Get(2007))
            (o.Buy() ? buyOrders : sellOrders) += o.quantity;
    // With 200 shares at a cost of 9.50 and a last price of 10.00 the profit is 100.00.
    double pl = (last - cost) * (double)qty;
    row.Add(757, qty)
        .Add(615, std::max(0LL, qty - frozen))
        .Add(547, buyOrders)
        .Add(543, sellOrders)
        .Add(729, FormatNumber(last, 3))
        .Add(760, FormatNumber(last * (double)qty, 2))
        .Add(761, FormatNumber(pl, 2))
        .Add(1210, FormatNumber(pl, 2))
        .Add(530, FormatNumber(pl, 2))
        .Add(1098, FormatNumber(cost, 3))
        .Add(636, FormatNumber(cost, 3))
        .Add(981, Today())
        .Add(514, "人民币")
        .Add(511, "RMB");
    if (p)
        row.Add(2010, p->row.Get(2010)).Add(2008, p->row.Get(2008)).Add(591, p->row.Get(591));
    return row;
}

// Derives the money figures at each query. The frozen sum comes from the customer's orders, as
// PlaceOrder also computes it, so no stored total can drift from them. With a balance of 10000 and
// 2500 frozen, 7500 is available.
Items SimExchange::FundsRow(const Row& f) const
{
    double balance = f.GetDouble(709), frozen = 0, value = 0, pl = 0;
    for (auto& o : orders)
        if (o.customer == f.Get(605))
            frozen += o.frozen;
    for (auto& h : holdings)
        if (h.Get(605) == f.Get(605))
            if (const Product* p = FindProduct(h.Get(2007)))
            {
                value += p->last * (double)h.GetLong(2011);
                pl += (p->last - h.GetDouble(1209)) * (double)h.GetLong(2011);
            }
    Items row;
    row.Add(507, 1)
        .Add(605, f.Get(605))
        .Add(716, f.Get(716))
        .Add(511, f.Get(511))
        .Add(514, f.Get(514))
        .Add(709, FormatNumber(balance, 2))
        .Add(619, FormatNumber(balance - frozen, 2))
        .Add(826, FormatNumber(frozen, 2))
        .Add(617, FormatNumber(balance - frozen, 2))
        .Add(760, FormatNumber(value, 2))
        .Add(869, FormatNumber(value, 2))
        .Add(761, FormatNumber(pl, 2))
        .Add(1255, FormatNumber(balance + value, 2))
        .Add(805, "0.00")
        .Add(646, "0.00")
        .Add(803, f.Get(803))
        .Add(929, 0)
        .Add(710, 0);
    return row;
}

// ---------------------------------------------------------------- rows

Items SimExchange::OrderRow(const Order& o) const
{
    Items row;
    const Product* p = FindProduct(o.code);
    const Customer* c = nullptr;
    auto it = customers.find(o.customer);
    if (it != customers.end())
        c = &it->second;
    // A cancel record carries the cancelled quantity with nothing filled, which would look like an
    // open order; only entries marked 'O' report an open quantity.
    const long long open = o.cxbz == 'O' ? o.Remaining() : 0;
    // Without a listed product the code stands in for the name. The average price is 0 until
    // something is filled. Tag 1190 is the open quantity as a percentage of the product's 1416, so
    // 500 of 100000 gives 0.5; it is 0 when 1416 is missing or tiny.
    row.Add(507, 1)
        .Add(681, o.number)
        .Add(605, o.customer)
        .Add(2012, o.account)
        .Add(2007, o.code)
        .Add(2010, p ? p->row.Get(2010) : o.code)
        .Add(2008, p ? p->row.Get(2008) : "")
        .Add(599, o.exchange)
        .Add(683, o.category)
        .Add(684, o.quantity)
        .Add(682, FormatNumber(o.price, 3))
        .Add(528, o.filled)
        .Add(886, o.cancelled)
        .Add(525, FormatNumber(o.filled ? o.filledAmount / (double)o.filled : 0, 3))
        .Add(524, FormatNumber(o.filledAmount, 2))
        .Add(1540, o.filled)
        .Add(1541, FormatNumber(o.filledAmount, 2))
        .Add(764, FormatNumber(o.frozen, 2))
        .Add(830, o.result)
        .Add(753, o.state)
        .Add(755, std::string(1, o.cxbz))
        .Add(1204, o.cancelOf)
        .Add(1017, o.agreement.empty() ? "0" : o.agreement)
        .Add(1013, o.kind)
        .Add(1164, 1)
        .Add(1536, o.validUntil)
        .Add(1458, o.validUntil)
        .Add(1898, o.date)
        .Add(1216, o.date)
        .Add(750, o.time)
        .Add(751, o.time)
        .Add(527, o.lastTradeTime)
        .Add(680, o.method)
        .Add(511, p ? p->row.Get(511) : "RMB")
        .Add(1894, 0)
        .Add(697, c ? c->row.Get(697) : "")
        .Add(610, c ? c->row.Get(610) : "")
        .Add(795, o.fundAccount)
        .Add(1027, "0001")
        .Add(641, o.address)
        .Add(2002, "")
        .Add(1140, "")
        .Add(1731, o.number)
        .Add(1190, FormatNumber(p && p->row.GetDouble(1416) > 0.01
                                    ? (double)open * 100.0 / p->row.GetDouble(1416)
                                    : 0,
                                6));
    return row;
}

Items SimExchange::TradeRow(const Trade& t, bool history) const
{
    const Product* p = FindProduct(t.code);
    double amount = t.price * (double)t.quantity;
    Items row;
    row.Add(507, 1)
        .Add(522, t.number)
        .Add(681, t.order)
        .Add(605, t.customer)
        .Add(2012, t.account)
        .Add(2007, t.code)
        .Add(2010, p ? p->row.Get(2010) : t.code)
        .Add(599, t.exchange)
        .Add(683, t.category)
        .Add(1013, t.kind)
        .Add(527, t.time)
        .Add(528, t.quantity)
        .Add(525, FormatNumber(t.price, 3))
        .Add(524, FormatNumber(amount, 2))
        .Add(886, 0)
        .Add(511, p ? p->row.Get(511) : "RMB");
    // An odd category, such as 1 or 59, is a purchase, so its settled amount is negative.
    if (history)
    {
        // Fees of this exchange are none; the settled amount is the trade's.
        row.Add(526, t.date)
            .Add(772, FormatNumber(t.category % 2 ? -amount : amount, 2))
            .Add(776, 0)
            .Add(501, "0.00");
        for (int tag : {766, 767, 768, 769, 770, 771})
            row.Add(tag, "0.00");
    }
    return row;
}

Items SimExchange::BarRow(const Product& p, const Bar& b) const
{
    Items row;
    // A bar without volume has no average price, so its close is reported in 1563 instead.
    row.Add(507, 1)
        .Add(1756, p.Code())
        .Add(2007, p.Code())
        .Add(651, b.date)
        .Add(527, b.time)
        .Add(587, FormatNumber(b.open, 3))
        .Add(707, FormatNumber(b.high, 3))
        .Add(704, FormatNumber(b.low, 3))
        .Add(729, FormatNumber(b.close, 3))
        .Add(726, p.row.Get(726))
        .Add(528, b.volume)
        .Add(524, FormatNumber(b.amount, 2))
        .Add(1563, FormatNumber(b.volume ? b.amount / (double)b.volume : b.close, 3))
        .Add(706, p.row.Get(706))
        .Add(703, p.row.Get(703))
        .Add(917, 0);
    return row;
}

// Returns the newest bar even if its minute has passed. Without any bar it makes a flat one at the
// last price; the first six characters of the time, such as "10:07:", plus "00" give the start of
// the minute.
SimExchange::Bar SimExchange::CurrentMinute(const Product& p) const
{
    if (!p.minutes.empty())
        return p.minutes.back();
    Bar b;
    b.date = Today();
    b.time = Now().substr(0, 6) + "00";
    b.open = b.high = b.low = b.close = p.last;
    return b;
}

// ---------------------------------------------------------------- matching

bool SimExchange::PlaceOrder(Order& o, std::string& error)
{
    // Every check that can refuse the order comes before the first change to funds, holdings or
    // the order list, so a refusal leaves the exchange as it was. The caller's order may by then
    // have a rounded price and a filled-in exchange or account.
    Product* p = FindProduct(o.code);
    if (!p)
    {
        error = "股权代码不存在";
        return false;
    }
    if (p->row.GetLong(1695) == 1)
    {
        error = "该股权已停牌";
        return false;
    }
    if (!(o.category == 1 || o.category == 2 || o.Intention() || o.category == 59 ||
          o.category == 60))
    {
        error = "不支持的交易类别";
        return false;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(o.price > 0) || !std::isfinite(o.price))
    {
        error = "委托价格错误";
        return false;
    }
    // Rounded before the limit and agreement checks, so that they judge the price that will be
    // stored.
    o.price = RoundPrice(o.price);
    double up = p->row.GetDouble(706), down = p->row.GetDouble(703);
    // A limit of 0 means there is none. The small margin keeps a price exactly on the limit from
    // failing through floating-point error.
    if ((up > 0 && o.price > up + 1e-9) || (down > 0 && o.price < down - 1e-9))
    {
        error = "委托价格超出涨跌幅限制";
        return false;
    }
    if (o.quantity <= 0 || o.quantity > p->row.GetLong(686, 1000000000))
    {
        error = "委托数量错误";
        return false;
    }
    if (o.exchange.empty())
        o.exchange = p->row.Get(599);
    // An empty account is replaced by the customer's main one. The lookup after it checks the
    // account in both cases, so a named account must belong to the customer and have status 0.
    if (o.account.empty())
    {
        if (Row* a = FindProductAccount(o.customer, ""))
            o.account = a->Get(2012);
    }
    Row* account = FindProductAccount(o.customer, o.account);
    if (!account || account->GetLong(710) != 0)
    {
        error = "股权帐号不存在或状态不正常";
        return false;
    }
    o.fundAccount = account->Get(795);
    // A confirmed agreement order takes one declaration of another customer
    // whole or in part, at the declaration's price.
    Order* target = nullptr;
    if (o.category == 59 || o.category == 60)
    {
        // Both an empty agreement number and "0" mean that none was given. The declaration must be
        // open, for the same code, on the opposite side and from another customer; a category
        // above 56, as a confirmation has, is refused.
        target = o.agreement.empty() || o.agreement == "0" ? nullptr : FindOrder(o.agreement);
        if (!target || !target->Open() || target->code != o.code || target->Buy() == o.Buy() ||
            target->customer == o.customer || target->category > 56)
        {
            error = "协议编号不存在或已不能成交";
            return false;
        }
        if (o.quantity > target->Remaining())
        {
            error = "确认数量超过申报剩余数量";
            return false;
        }
        if (std::fabs(o.price - target->price) > 1e-9)
        {
            error = "确认价格与申报价格不符";
            return false;
        }
    }
    if (o.Buy())
    {
        Row* f = FindFunds(o.customer, p->row.Get(511, "RMB"));
        // What the customer's other orders hold back is subtracted from the balance. With 10000 on
        // the account and 4000 frozen, a purchase of 500 at 12.00 needs 6000 and just passes; the
        // margin absorbs rounding.
        double need = o.price * (double)o.quantity;
        double frozen = 0;
        for (auto& q : orders)
            if (q.customer == o.customer)
                frozen += q.frozen;
        if (!f || f->GetDouble(709) - frozen < need - 1e-6)
        {
            error = "可用资金不足";
            return false;
        }
        o.frozen = need;
    }
    else
    {
        Row* h = FindHolding(o.customer, o.account, o.code);
        if (!h || h->GetLong(2011) - h->GetLong(1235) < o.quantity)
        {
            error = "可卖股权数量不足";
            return false;
        }
        // A sale reserves shares on the holding instead of money on the order, so a second order
        // cannot offer the same shares. ApplyTrade and CancelOrder take the reservation back.
        h->Set(1235, h->GetLong(1235) + o.quantity);
    }
    // Kept as a number because the append below may move the orders and leave `target` dangling.
    const std::string targetNumber = target ? target->number : "";
    o.number = NextNumber("order");
    o.date = Today();
    o.time = Now();
    // The sequence number gives time priority in Match and tells Execute which side came later.
    o.seq = ++m_orderSeq;
    o.state = 2;
    o.result = "已申报";
    orders.push_back(o); // may move the orders: find them again below
    // A confirmation trades at once with its declaration. A declaration only rests in the list
    // until someone confirms it, and an ordinary order goes to matching.
    if (!targetNumber.empty())
    {
        Order& mine = orders.back();
        Order* other = FindOrder(targetNumber);
        long long qty = mine.Remaining();
        double price = other->price;
        if (mine.Buy())
            Execute(mine, *other, qty, price);
        else
            Execute(*other, mine, qty, price);
    }
    else if (!orders.back().Intention())
        Match(orders.back());
    // The book has changed even if nothing traded, so the quote counts as new. The pointer still
    // holds, since placing an order does not touch the product list.
    MarkChanged(*p);
    // Hands number, state and fills back to the caller, whose copy was not updated by the
    // matching.
    o = orders.back();
    return true;
}

// Trades against the best resting order until the incoming one is used up or no price crosses. A
// purchase of 500 at 10.05 meeting sales of 300 at 10.00 and 400 at 10.03 takes 300 at 10.00 and
// then 200 at 10.03. Each round takes the smaller remainder, so one of the two orders is finished
// and the loop ends.
void SimExchange::Match(Order& incoming)
{
    const std::string number = incoming.number;
    for (;;)
    {
        Order* in = FindOrder(number);
        if (!in || !in->Open())
            return;
        Order* best = nullptr;
        for (auto& r : orders)
        {
            // A customer's orders never trade with each other.
            if (r.number == number || r.code != in->code || r.Buy() == in->Buy() || !r.Open() ||
                !(r.category == 1 || r.category == 2) || r.customer == in->customer)
                continue;
            bool crosses = in->Buy() ? r.price <= in->price + 1e-9 : r.price >= in->price - 1e-9;
            if (!crosses)
                continue;
            // The better price wins: the lowest sale for a buyer, the highest bid for a seller.
            // Prices within the margin count as equal, and then the earlier order goes first.
            if (!best || (in->Buy() ? r.price < best->price - 1e-9 : r.price > best->price + 1e-9) ||
                (std::fabs(r.price - best->price) < 1e-9 && r.seq < best->seq))
                best = &r;
        }
        if (!best)
            return;
        long long qty = std::min(in->Remaining(), best->Remaining());
        double price = best->price; // the resting order's price
        if (in->Buy())
            Execute(*in, *best, qty, price);
        else
            Execute(*best, *in, qty, price);
    }
}

// Settles one side of a trade; Execute calls it once for each side with the same trade number. The
// fill is booked first, because the state and the release of money below depend on what remains.
void SimExchange::ApplyTrade(Order& o, long long qty, double price, const std::string& tradeNo)
{
    o.filled += qty;
    o.filledAmount += price * (double)qty;
    o.state = o.Remaining() == 0 ? 5 : 4;
    o.result = o.Remaining() == 0 ? "全部成交" : "部分成交";
    o.lastTradeTime = Now();
    Trade t;
    t.number = tradeNo;
    t.order = o.number;
    t.customer = o.customer;
    t.account = o.account;
    t.code = o.code;
    t.exchange = o.exchange;
    t.category = o.category;
    t.kind = o.kind;
    t.price = price;
    t.quantity = qty;
    t.date = Today();
    t.time = o.lastTradeTime;
    trades.push_back(t);
    Row* f = FindFunds(o.customer);
    Row* h = FindHolding(o.customer, o.account, o.code);
    double amount = price * (double)qty;
    if (o.Buy())
    {
        // The frozen amount at the order's price is released; the trade's
        // amount at the resting price is paid.
        double release = std::min(o.frozen, o.price * (double)qty);
        // A purchase of 500 at 10.05 froze 5025. A fill of 300 at 10.00 releases 3015 but costs
        // 3000, leaving 2010 frozen for the other 200.
        o.frozen -= release;
        // Clears any rounding remainder, which would otherwise stay frozen on a finished order.
        if (o.Remaining() == 0)
            o.frozen = 0;
        if (f)
            f->Set(709, FormatNumber(f->GetDouble(709) - amount, 2));
        // The first purchase of a code in this account opens the holding with zero figures, which
        // the lines below then raise. The pointer is taken after the append, as that may move the
        // list.
        if (!h)
        {
            Row n;
            n.Set(605, o.customer).Set(2012, o.account).Set(2007, o.code).Set(599, o.exchange);
            n.Set(2011, 0).Set(1209, "0").Set(1894, 0).Set(603, Today()).Set(1235, 0);
            n.Set(545, 0).Set(544, "0.00").Set(541, 0).Set(540, "0.00");
            holdings.push_back(n);
            h = &holdings.back();
        }
        long long before = h->GetLong(2011);
        // The new cost is the average weighted by quantity: 200 shares at 9.50 plus 300 at 10.00
        // give 4900 / 500 = 9.80.
        double cost = (h->GetDouble(1209) * (double)before + amount) / (double)(before + qty);
        h->Set(2011, before + qty).Set(1209, FormatNumber(cost, 3));
        h->Set(545, h->GetLong(545) + qty).Set(544, FormatNumber(h->GetDouble(544) + amount, 2));
    }
    else
    {
        if (f)
            f->Set(709, FormatNumber(f->GetDouble(709) + amount, 2));
        // A sale lowers the quantity and the frozen part together, so the free quantity stays the
        // same. The average cost is left alone.
        if (h)
        {
            h->Set(2011, h->GetLong(2011) - qty).Set(1235, std::max(0LL, h->GetLong(1235) - qty));
            h->Set(541, h->GetLong(541) + qty).Set(540, FormatNumber(h->GetDouble(540) + amount, 2));
        }
    }
    // The journal entry records the balance after the trade, so it must follow the settlement
    // above. Without a funds row there is neither a payment nor an entry.
    if (f)
    {
        const Product* p = FindProduct(o.code);
        Row move;
        move.Set(605, o.customer).Set(716, f->Get(716)).Set(511, f->Get(511));
        move.Set(651, Today()).Set(797, NextNumber("move")).Set(501, f->Get(709));
        move.Set(9115, FormatNumber(o.Buy() ? 0 : amount, 2));
        move.Set(9116, FormatNumber(o.Buy() ? amount : 0, 2));
        move.Set(730, std::string(o.Buy() ? "买入" : "卖出") + (p ? p->row.Get(2010) : o.code) +
                          " " + std::to_string(qty) + "@" + FormatNumber(price, 2));
        fundMoves.push_back(move);
    }
}

// Updates the public side of a trade: last price, day range, totals, tick list and minute bar.
// Executions and the ticker share it; it touches no order, funds or holding, which lets the ticker
// trade without any customer. The tick takes the category of the side that came later.
void SimExchange::RecordMarketTrade(Product& p, double price, long long qty, bool buyerLater)
{
    p.last = price;
    p.high = std::max(p.high, price);
    p.low = std::min(p.low, price);
    p.volume += qty;
    p.turnover += price * (double)qty;
    ++p.trades;
    Trade tick;
    tick.number = NextNumber("trade");
    tick.code = p.Code();
    tick.exchange = p.row.Get(599);
    tick.category = buyerLater ? 1 : 2;
    tick.price = price;
    tick.quantity = qty;
    tick.date = Today();
    tick.time = Now();
    p.ticks.push_back(tick);
    // Drops the oldest ticks in bulk: at 4001 entries 2000 go and 2001 stay, so the costly shift
    // at the front happens rarely.
    if (p.ticks.size() > 4000)
        p.ticks.erase(p.ticks.begin(), p.ticks.begin() + 2000);
    const std::string minute = tick.time.substr(0, 6) + "00";
    // The date is compared too, because the same minute comes again the next day. A new bar opens
    // at this trade's price.
    if (p.minutes.empty() || p.minutes.back().time != minute || p.minutes.back().date != tick.date)
    {
        Bar b;
        b.date = tick.date;
        b.time = minute;
        b.open = b.high = b.low = price;
        p.minutes.push_back(b);
        if (p.minutes.size() > 1500)
            p.minutes.erase(p.minutes.begin(), p.minutes.begin() + 500);
    }
    // Fetched again after the append and the trimming, either of which may have moved the bars.
    Bar& b = p.minutes.back();
    b.close = price;
    b.high = std::max(b.high, price);
    b.low = std::min(b.low, price);
    b.volume += qty;
    b.amount += price * (double)qty;
    MarkChanged(p);
}

// The sequence numbers tell which side arrived later and so caused the trade.
void SimExchange::Execute(Order& buy, Order& sell, long long qty, double price)
{
    // ApplyTrade appends to the trade and holding lists only, so the order
    // references stay valid.
    std::string tradeNo = NextNumber("trade");
    ApplyTrade(buy, qty, price, tradeNo);
    ApplyTrade(sell, qty, price, tradeNo);
    if (Product* p = FindProduct(buy.code))
        RecordMarketTrade(*p, price, qty, buy.seq > sell.seq);
}

// Cancels what remains of an order and appends a separate record of the cancellation. An unknown
// number, another customer's order and a cancel record all give the same answer.
bool SimExchange::CancelOrder(const std::string& customer, const std::string& number,
                              std::string& error)
{
    Order* o = FindOrder(number);
    if (!o || o->customer != customer || o->cxbz != 'O')
    {
        error = "委托不存在";
        return false;
    }
    if (!o->Open())
    {
        error = "该委托已不能撤单";
        return false;
    }
    long long rest = o->Remaining();
    // Filled shares stay filled: of 1000 ordered with 300 traded, 700 are cancelled and the state
    // is 7. With nothing traded it is 6.
    o->cancelled += rest;
    o->state = o->filled > 0 ? 7 : 6;
    o->result = o->filled > 0 ? "部分撤单" : "已撤单";
    // Undoes the reservation made by PlaceOrder: money on the order for a purchase, shares on the
    // holding for a sale.
    if (o->Buy())
        o->frozen = 0;
    else if (Row* h = FindHolding(o->customer, o->account, o->code))
        h->Set(1235, std::max(0LL, h->GetLong(1235) - rest));
    // Copied before the append, which may leave `o` dangling; the code is saved below for the same
    // reason.
    Order record = *o;
    record.number = NextNumber("order");
    record.cxbz = 'W';
    record.cancelOf = number;
    record.quantity = rest;
    // The copied fills and reservations are cleared so that they are not counted a second time for
    // this record.
    record.filled = 0;
    record.filledAmount = 0;
    record.cancelled = 0;
    record.frozen = 0;
    record.state = 5;
    record.result = "撤单成功";
    record.time = Now();
    record.lastTradeTime = record.time;
    record.seq = ++m_orderSeq;
    const std::string code = o->code;
    orders.push_back(record);
    if (Product* p = FindProduct(code))
        MarkChanged(*p);
    return true;
}

void SimExchange::MarkChanged(Product& p)
{
    // Each change takes the next number of one shared counter, so products can be ordered by when
    // they last changed.
    p.changeSeq = ++quoteSeq;
}

// ---------------------------------------------------------------- ticker

void SimExchange::Tick()
{
    std::lock_guard<std::mutex> g(mutex);
    if (products.empty())
        return;
    // With a set count the products take turns, and the cap keeps one from moving twice in a tick.
    // Otherwise three are drawn at random, possibly the same one more than once.
    const int moves = m_movesPerTick ? std::min<int>(m_movesPerTick, (int)products.size()) : 3;
    for (int n = 0; n < moves; ++n)
    {
        Product& p = m_movesPerTick
                         ? products[m_nextMove++ % products.size()]
                         : products[std::uniform_int_distribution<size_t>(0, products.size() - 1)(m_random)];
        // A suspended product does not trade but still uses up its turn.
        if (p.row.GetLong(1695) == 1)
            continue;
        double step = std::uniform_int_distribution<int>(-2, 2)(m_random) * 0.01;
        // The price moves by at most two cents from the last one and is then held within the day's
        // limits.
        double price = RoundPrice(p.last + step);
        price = std::clamp(price, p.row.GetDouble(703), p.row.GetDouble(706));
        long long qty = 100 * std::uniform_int_distribution<long long>(1, 10)(m_random);
        RecordMarketTrade(p, price, qty, step >= 0);
    }
}

// Refuses 0, the value under which Tick draws at random, so this call cannot bring the random mode
// back. A refusal keeps the current setting.
bool SimExchange::SetMovesPerTick(int n)
{
    if (n < 1 || n > kMaxSizedProducts)
        return false;
    std::lock_guard<std::mutex> g(mutex);
    m_movesPerTick = n;
    return true;
}

// Stops a running ticker first, so one thread runs at a time. An interval of 0 or less therefore
// just stops it.
void SimExchange::StartTicker(int everyMs)
{
    StopTicker();
    if (everyMs <= 0)
        return;
    {
        std::lock_guard<std::mutex> g(m_tickerMutex);
        // StopTicker has just set the flag; left standing, it would end the new thread at its
        // first wait.
        m_tickerStop = false;
    }
    m_ticker = std::thread(
        [this, everyMs]
        {
            std::unique_lock<std::mutex> g(m_tickerMutex);
            // The wait returns true once a stop is asked for, which ends the loop, and false when
            // the interval has passed, which leads to a tick.
            while (!m_tickerCv.wait_for(g, std::chrono::milliseconds(everyMs),
                                        [this] { return m_tickerStop; }))
            {
                // Released during the tick so that StopTicker can set its flag meanwhile, and so
                // that this thread does not hold both locks at once.
                g.unlock();
                Tick();
                g.lock();
            }
        });
}

// Waits for a tick in progress to finish, so it must not be called while holding `mutex`: Tick
// would wait for the caller and the caller for Tick. Calling it without a running thread does no
// more than set the flag.
void SimExchange::StopTicker()
{
    {
        std::lock_guard<std::mutex> g(m_tickerMutex);
        // Set under the lock the thread waits with, so the change cannot slip in between its check
        // of the flag and its sleep.
        m_tickerStop = true;
    }
    m_tickerCv.notify_all();
    if (m_ticker.joinable())
        m_ticker.join();
}
} // namespace sim

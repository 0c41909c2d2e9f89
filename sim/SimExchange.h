// The loopback exchange: customers with their product accounts, funds,
// holdings and bank accounts, the listed products with their order books,
// the day's orders and trades, dictionaries and system parameters, loaded
// from the fixture files of a data folder. One lock guards it all; the
// business functions take it for the whole of a request.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "sim/SimDictTable.h"
#include "sim/SimTable.h"

namespace sim
{
class SimExchange
{
public:
    struct Customer
    {
        Row row;                  // 605, 613, 697, ... as the customer record answers them
        std::string password;     // SHA-256 digest of the trading password
        std::string fundPassword; // SHA-256 digest of the fund password
    };

    // One order of the day (or a resting order of the fixture book). Order
    // numbers are decimal: the voucher takes them as 32-bit numbers.
    struct Order
    {
        std::string number; // 681
        std::string customer, account, code, exchange, fundAccount;
        int category = 1; // 683; odd values buy
        int kind = 1;     // 1013: 1 ordinary, 2 market maker quote
        char cxbz = 'O';  // 755: 'O' an order, 'W' the record of its cancel
        std::string cancelOf; // 1204: the order a cancel record cancels
        std::string agreement; // 1017: the declaration a confirmed order takes
        std::string validUntil; // 1536
        std::string address;    // 730
        int method = 32;        // 680
        double price = 0;
        long long quantity = 0, filled = 0, cancelled = 0;
        double filledAmount = 0;
        double frozen = 0; // funds still frozen for a buy
        std::string date, time, lastTradeTime;
        long long seq = 0; // time priority
        int state = 2;     // 753: 2 declared, 4 part traded, 5 traded, 6 cancelled, 7 part cancelled, 8 refused
        std::string result; // 830
        bool Buy() const { return category % 2 == 1; }
        // Intention orders are listed for agreement but never matched by the book.
        bool Intention() const { return category == 55 || category == 56; }
        bool Open() const { return cxbz == 'O' && quantity - filled - cancelled > 0 && state != 8; }
        long long Remaining() const { return quantity - filled - cancelled; }
    };

    struct Trade
    {
        std::string number; // 522
        int kind = 1; // 1013 of the order
        std::string order;  // 681
        std::string customer, account, code, exchange;
        int category = 1;
        double price = 0;
        long long quantity = 0;
        std::string date, time;
    };

    // A daily or minute bar for the chart functions.
    struct Bar
    {
        std::string date, time;
        double open = 0, high = 0, low = 0, close = 0;
        long long volume = 0;
        double amount = 0;
    };

    struct Product
    {
        Row row; // the static columns of the fixture
        double last = 0, open = 0, high = 0, low = 0;
        long long volume = 0, trades = 0;
        double turnover = 0;
        long long changeSeq = 0; // position of the last change, for the changed-quote query
        std::vector<Trade> ticks; // the day's trades, market and customers' alike
        std::vector<Bar> minutes; // the day's minute bars, oldest first
        std::string Code() const { return row.Get(2007); }
    };

    // A bank transfer or bank balance query and its outcome.
    struct Transfer
    {
        std::string number; // 912
        std::string customer, fundAccount, currency, bank, bankAccount, date, time, doneTime;
        int kind = 1; // 695: 1 bank to exchange, 2 exchange to bank, 3 balance query
        double amount = 0, balance = 0;
        int state = 111; // 880: 111 done, 0 pending, negative refused
        std::string text; // 830
        long long askedAtMs = 0;
    };

    // A file the updater offers, with its detached signature.
    struct UpdateFile
    {
        Row row; // 1812 name, 1508, 1509 folder word, 1510, 1404 write time, 1813 version
        std::string data, signature;
        int compress = 0; // 1506: 0 none, 1 zlib
    };

    SimExchange();
    ~SimExchange();
    SimExchange(const SimExchange&) = delete;
    SimExchange& operator=(const SimExchange&) = delete;

    // The size of a generated fixture, for the whole-program benchmarks:
    // `products` listed products (the folder's first ones, then copies of
    // them under the next free codes; -1 the folder's own list) and `orders`
    // orders of the day of kSizedCustomer on top of the folder's book (each
    // cancelled whole, so none rests in the book or holds funds).
    struct FixtureSize
    {
        int products = -1;
        int orders = 0;
    };
    static constexpr int kMaxSizedProducts = 100000, kMaxSizedOrders = 1000000;
    static constexpr const char* kSizedCustomer = "010000000001";
    // Takes effect at the next Load; false with a text when a count is out
    // of range (products 1..kMaxSizedProducts or -1, orders
    // 0..kMaxSizedOrders), the size then unchanged.
    bool SetFixtureSize(const FixtureSize& size, std::string& error);

    // Loads every fixture file of the folder. False with a text naming the
    // file and the fault; what was loaded before stays.
    bool Load(const std::string& dir, std::string& error);
    // The folder the fixture came from (update files are read from it).
    const std::string& DataDir() const { return m_dir; }
    // The port of the web side, put into the addresses of the parameters.
    void SetHttpPort(int port) { m_httpPort = port; }
    int HttpPort() const { return m_httpPort; }

    // Moves the quotes every `everyMs` milliseconds on a thread of its own
    // (0 stops it).
    void StartTicker(int everyMs);
    void StopTicker();
    // One move of the quotes: a market trade in some products (three drawn
    // at random; with SetMovesPerTick(n) n products in turn through the
    // list, each at most once a tick).
    void Tick();
    // False when n is not 1..kMaxSizedProducts.
    bool SetMovesPerTick(int n);

    std::mutex mutex;

    // ---- data (under the lock) ----
    std::map<std::string, Customer> customers;
    std::vector<Row> productAccounts, funds, banks, holdings, params, makerLimits, regions,
        packages, passwordLog, fixedFees, fundMoves, deliveries, preOrders;
    std::vector<Product> products;
    std::map<std::string, DictTable> tables;
    std::vector<Order> orders; // the day's orders, oldest first
    std::vector<Trade> trades; // the day's trades, oldest first
    std::vector<Order> historyOrders;
    std::vector<Trade> historyTrades;
    std::map<std::string, std::vector<Bar>> dayBars;
    std::vector<Transfer> transfers;
    std::vector<Row> historyFundMoves;
    std::vector<UpdateFile> updates;
    int pushEveryMs = 1000; // the intraday push interval
    long long quoteSeq = 0;
    // The position of each product by its code, rebuilt whenever the list is
    // loaded: the order, trade and holding rows of a large day look their
    // product up for every row.
    std::unordered_map<std::string, size_t> productIndex;
    void IndexProducts();

    // ---- helpers (call with the lock held) ----
    Customer* FindCustomer(const std::string& number);
    Product* FindProduct(const std::string& code);
    const Product* FindProduct(const std::string& code) const;
    Row* FindFunds(const std::string& customer, const std::string& currency = "RMB");
    Row* FindHolding(const std::string& customer, const std::string& account,
                     const std::string& code);
    Row* FindProductAccount(const std::string& customer, const std::string& account);
    Order* FindOrder(const std::string& number);
    // The parameter's value for the place, else the exchange-wide one;
    // false when there is neither.
    bool FindParam(const std::string& number, const std::string& place, std::string& value) const;
    // Today as YYYYMMDD and the time as HH:MM:SS (local time).
    static std::string Today();
    static std::string Now();
    // The next number of a kind ("order", "trade", "move", "transfer",
    // "preorder", "delivery"), decimal.
    std::string NextNumber(const std::string& kind);

    // The product's row with its live quote: last, high, low, volume, and
    // the book as five levels a side (1332 = 1 all orders, 2 the market
    // makers' quotes only) in the level tags; `tenLevels` adds the makers'
    // book in levels 6-10.
    Items QuoteRow(const Product& p, int book, bool tenLevels) const;
    // Aggregated price levels of the open orders of one side.
    std::vector<std::pair<double, long long>> Levels(const std::string& code, bool buy,
                                                     bool makersOnly, size_t depth) const;
    // An order as the order queries answer it (today's, history, voucher).
    Items OrderRow(const Order& o) const;
    // A trade as the trade queries answer it.
    Items TradeRow(const Trade& t, bool history) const;
    // A bar as the chart functions answer it.
    Items BarRow(const Product& p, const Bar& b) const;
    // The current minute bar of a product (for the intraday push).
    Bar CurrentMinute(const Product& p) const;
    // The customer's funds row with its derived values (market value, P/L,
    // total assets).
    Items FundsRow(const Row& f) const;
    // The holding with its derived values (sellable, market value, P/L).
    Items HoldingRow(const Row& h) const;

    // ---- the matching engine (lock held) ----
    // Checks and enters an order: freezes the funds of a buy or the
    // quantity of a sell, trades it against the opposite side at the
    // resting price while it crosses, and leaves the rest in the book.
    // Returns false with the refusal text.
    bool PlaceOrder(Order& o, std::string& error);
    // Cancels what is open of an order, releases what it froze and adds
    // the cancel record; false with a text when it is not the customer's or
    // nothing is open.
    bool CancelOrder(const std::string& customer, const std::string& number,
                     std::string& error);

private:
    bool LoadFresh(const std::string& dir, std::string& error);
    void Match(Order& incoming);
    void Execute(Order& buy, Order& sell, long long qty, double price);
    void ApplyTrade(Order& o, long long qty, double price, const std::string& tradeNo);
    void MarkChanged(Product& p);
    void RecordMarketTrade(Product& p, double price, long long qty, bool buyerLater);

    void SizeProducts(std::vector<Row>& rows) const;
    bool AddSizedOrders(std::string& error);

    std::string m_dir;
    FixtureSize m_size;
    int m_movesPerTick = 0; // 0: three products at random
    size_t m_nextMove = 0;
    int m_httpPort = 0;
    long long m_orderSeq = 0;
    std::map<std::string, long long> m_numbers;
    std::mt19937 m_random{21};
    std::thread m_ticker;
    std::mutex m_tickerMutex;
    std::condition_variable m_tickerCv;
    bool m_tickerStop = false;
};

class SimServer;
// Registers the exchange's business functions on the server. The exchange
// must outlive the server's sessions.
void RegisterExchangeFunctions(SimServer& server, SimExchange& exchange);
} // namespace sim

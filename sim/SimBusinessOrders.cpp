// Orders: ordinary, intention and confirmed agreement orders, the market
// maker's two-sided quote, cancels, the maximum quantity and the yield,
// delivery of goods, pre-orders and the agreement declarations.
#include <algorithm>
#include <cmath>

#include "sim/SimBusiness.h"

namespace sim
{
namespace
{
using Customer = SimExchange::Customer;
using Order = SimExchange::Order;

// The order fields every order function reads; false with the refusal in
// the reply.
bool ReadOrder(const Request& r, Customer& c, Order& o, Reply& reply)
{
    long long qty = 0, category = 0, kind = 1, method = 32;
    double price = 0;
    // The chain stops at the first field that fails, so the reply gets one refusal and o is still
    // untouched.
    if (!ReadInteger(r, 684, qty, "委托数量", reply) || !ReadNumber(r, 682, price, "委托价格", reply) ||
        !ReadInteger(r, 683, category, "交易类别", reply) ||
        !ReadInteger(r, 1013, kind, "订单类型", reply) || !ReadInteger(r, 680, method, "委托方式", reply))
        return false;
    // The customer number comes from the authorized row, while the account is the one the request
    // names.
    o.customer = c.row.Get(605);
    o.account = r.items.Get(2012);
    o.exchange = r.items.Get(599);
    o.code = r.items.Get(2007);
    o.quantity = qty;
    o.price = price;
    o.category = (int)category;
    // Only 2 survives; 0 or 7 becomes 1. Kind 2 is the mark TwoSidedQuote puts on its quotes and
    // searches for when it replaces them.
    o.kind = kind == 2 ? 2 : 1;
    o.method = (int)method;
    o.agreement = r.items.Get(1017);
    // An agreement of "0" means none, so it is treated like a missing one.
    if (o.agreement == "0")
        o.agreement.clear();
    o.validUntil = r.items.Get(1536);
    o.address = r.items.Get(730);
    if (o.code.empty())
    {
        reply.Error(-1, "股权代码不能为空");
        return false;
    }
    // These limits count bytes, not characters, so an address in Chinese reaches 512 well before
    // 512 characters. Exactly the limit still passes.
    if (o.address.size() > 512 || o.agreement.size() > 16 || o.validUntil.size() > 8 ||
        o.account.size() > 16)
    {
        reply.Error(-1, "委托信息过长");
        return false;
    }
    return true;
}

void PlaceOrder(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    // The lock is held until return, so the pointers into the exchange stay usable and each check
    // still holds when the change follows. std::mutex is not recursive, so nothing called below
    // may lock it again.
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    Order o;
    if (!ReadOrder(r, *c, o, reply))
        return;
    SimExchange::Product* p = ex.FindProduct(o.code);
    // Bit 0x100 of 632 makes the address compulsory, for buys only: a value of 257 has the bit,
    // 255 does not. An unknown code passes this test and is left to ex.PlaceOrder.
    if (p && (p->row.GetLong(632) & 0x100) && o.Buy() && o.address.empty())
    {
        reply.Error(-1, "该股权须填写收货地址");
        return;
    }
    // The dates are compared as text, which gives calendar order only while both have the same
    // fixed-width form. Today itself is accepted.
    if (!o.validUntil.empty() && o.validUntil < SimExchange::Today())
    {
        reply.Error(-1, "有效日期不能早于今天");
        return;
    }
    // These two categories never reach ex.PlaceOrder: they end here with a delivery row and no
    // order in the book.
    if (o.category == 18 || o.category == 25)
    {
        // Delivery by order: the goods leave the holding at once.
        Row* h = ex.FindHolding(o.customer, o.account, o.code);
        // What can be taken is 2011 less 1235: with 1000 and 300, a request for 700 passes and 701
        // is refused. Without the test for zero or less, a negative quantity would raise the
        // holding in the subtraction below.
        if (!h || h->GetLong(2011) - h->GetLong(1235) < o.quantity || o.quantity <= 0)
        {
            reply.Error(-1, "可提数量不足");
            return;
        }
        // The holding is changed only after the last refusal, so a refused request leaves it as it
        // was.
        h->Set(2011, h->GetLong(2011) - o.quantity);
        Row d;
        d.Set(681, ex.NextNumber("delivery")).Set(605, o.customer).Set(2012, o.account);
        d.Set(2007, o.code).Set(958, o.quantity).Set(730, o.address).Set(683, o.category);
        d.Set(651, SimExchange::Today());
        ex.deliveries.push_back(d);
        reply.Row(Items().Add(507, 1).Add(508, "提货委托已受理").Add(681, d.Get(681)));
        return;
    }
    std::string error;
    // The number, filled quantity and state in the reply are read back from o after this call;
    // ReadOrder sets none of them.
    if (!ex.PlaceOrder(o, error))
    {
        reply.Error(-1, error);
        return;
    }
    reply.Row(Items()
                  .Add(507, 1)
                  .Add(508, "委托成功,委托号:" + o.number)
                  .Add(681, o.number)
                  .Add(528, o.filled)
                  .Add(753, o.state));
}

// Checks both sides first, then cancels the maker's old quotes, then places up to two new orders.
// A refusal by one of the checks therefore leaves the old quotes standing.
void TwoSidedQuote(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    long long buyQty = 0, sellQty = 0;
    double buyPrice = 0, sellPrice = 0;
    if (!ReadInteger(r, 638, buyQty, "买入数量", reply) || !ReadNumber(r, 1599, buyPrice, "买入价格", reply) ||
        !ReadInteger(r, 628, sellQty, "卖出数量", reply) || !ReadNumber(r, 1714, sellPrice, "卖出价格", reply))
        return;
    const std::string code = r.items.Get(2007);
    const Row* limit = nullptr;
    // The loop has no break, so if a maker had two rows for one product the later one would count.
    for (auto& m : ex.makerLimits)
        if (m.Get(605) == c->row.Get(605) && m.Get(2007) == code)
            limit = &m;
    if (!limit)
    {
        reply.Error(-1, "您不是该股权的做市商");
        return;
    }
    // A side takes part only with both a quantity and a price above zero. Buying 100 at 5 with a
    // sell quantity of 0 is a valid one-sided quote.
    bool buy = buyQty > 0 && buyPrice > 0, sell = sellQty > 0 && sellPrice > 0;
    if (!buy && !sell)
    {
        reply.Error(-1, "报价价格或数量错误");
        return;
    }
    // Equal prices are refused too, since a bid at or above the maker's own ask would cross it:
    // 5.00 against 5.01 passes, 5.00 against 5.00 does not.
    if (buy && sell && buyPrice >= sellPrice)
    {
        reply.Error(-1, "买入报价必须低于卖出报价");
        return;
    }
    long long least = limit->GetLong(1564);
    // The minimum is tested only for a side that takes part, and a quantity equal to it is enough.
    if ((buy && buyQty < least) || (sell && sellQty < least))
    {
        reply.Error(-1, "报价数量低于做市最低报价数量" + std::to_string(least));
        return;
    }
    // A new quote replaces the maker's open quotes of the product.
    std::vector<std::string> old;
    // The numbers are copied out first so that no cancel runs inside this loop over ex.orders.
    // Both sides are collected, even when the new quote has only one.
    for (auto& o : ex.orders)
        if (o.customer == c->row.Get(605) && o.code == code && o.kind == 2 && o.Open())
            old.push_back(o.number);
    std::string error;
    for (auto& n : old)
        ex.CancelOrder(c->row.Get(605), n, error);
    std::string numbers;
    for (int side = 0; side < 2; ++side)
    {
        if (side == 0 ? !buy : !sell)
            continue;
        // Each side gets a fresh Order, because ex.PlaceOrder writes results such as the number
        // into it.
        Order o;
        o.customer = c->row.Get(605);
        o.account = r.items.Get(2012);
        o.exchange = r.items.Get(599);
        o.code = code;
        o.category = side == 0 ? 1 : 2;
        o.kind = 2;
        o.quantity = side == 0 ? buyQty : sellQty;
        o.price = side == 0 ? buyPrice : sellPrice;
        if (!ex.PlaceOrder(o, error))
        {
            reply.Error(-1, std::string(side == 0 ? "买入报价失败:" : "卖出报价失败:") + error);
            return;
        }
        // With two sides the reply carries both numbers in one item, buy first, such as "101,102".
        numbers += (numbers.empty() ? "" : ",") + o.number;
    }
    reply.Row(Items().Add(507, 1).Add(508, "做市报价成功,委托号:" + numbers).Add(681, numbers));
}

void Cancel(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    std::string error;
    // The number goes on as received, even when empty; CancelOrder decides, using the authorized
    // customer's number as well.
    const std::string number = r.items.Get(681);
    if (!ex.CancelOrder(c->row.Get(605), number, error))
    {
        reply.Error(-1, error);
        return;
    }
    reply.Row(Items().Add(507, 1).Add(508, "撤单成功").Add(681, number));
}

// Works out the largest order the customer could place: a buy from free funds at the given price,
// a sell from the free holding. It reserves nothing, so the answer can be outdated by the next
// order.
void MaxQuantity(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    long long category = 1;
    double price = 0;
    if (!ReadInteger(r, 683, category, "交易类别", reply) || !ReadNumber(r, 682, price, "委托价格", reply))
        return;
    SimExchange::Product* p = ex.FindProduct(r.items.Get(2007));
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    // A unit below 1 is raised to 1, which keeps the division below from dividing by zero. A
    // maximum of 0 means no cap.
    long long unit = std::max(1LL, p->row.GetLong(591, 1)), most = p->row.GetLong(686, 0);
    long long qty = 0;
    // Odd categories count as buys and even ones as sells, in line with the 1 and 2 that
    // TwoSidedQuote uses.
    if (category % 2 == 1)
    {
        // Without a positive price, or without a funds row in the product's currency, the quantity
        // stays 0.
        if (price > 0)
            if (Row* f = ex.FindFunds(c->row.Get(605), p->row.Get(511, "RMB")))
            {
                double frozen = 0;
                // The sum takes in the customer's orders of every product and state, so it relies
                // on finished orders having nothing left in frozen.
                for (auto& o : ex.orders)
                    if (o.customer == c->row.Get(605))
                        frozen += o.frozen;
                double available = f->GetDouble(709) - frozen;
                // Rounded down to whole units: 10050 available at price 3 with unit 100 is 33.5
                // units, giving 3300. No fees are taken off.
                qty = (long long)std::floor(available / price / (double)unit) * unit;
            }
    }
    else if (Row* h = ex.FindHolding(c->row.Get(605), r.items.Get(2012), p->Code()))
        qty = h->GetLong(2011) - h->GetLong(1235);
    if (most > 0 && qty > most)
        qty = most;
    // More frozen than held makes the figure negative: -50 at price 3 with unit 100 floors to
    // -100, which is reported as 0.
    reply.Row(Items().Add(507, 1).Add(684, std::max(0LL, qty)));
}

void Yield(SimExchange& ex, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    double price = 0;
    if (!ReadNumber(r, 682, price, "价格", reply))
        return;
    SimExchange::Product* p = ex.FindProduct(r.items.Get(2007));
    // Writing the test as !(price > 0) also refuses a NaN, which price <= 0 would let through.
    if (!p || !(price > 0))
    {
        reply.Error(-1, p ? "价格必须大于0" : "股权代码不存在");
        return;
    }
    // A yearly payout of 5% of the issue price, measured at this price.
    double yield = p->row.GetDouble(2006, 1.0) * 0.05 / price;
    // The result is a fraction, not a percentage: issue price 2 at a price of 4 gives 2 * 0.05 / 4
    // = 0.025. A product without 2006 counts as issued at 1.0.
    reply.Row(Items().Add(507, 1).Add(2007, p->Code()).Add(973, FormatNumber(yield, 6)));
}

// Takes goods out by a direct request, under the same free-quantity rule as the delivery branch of
// PlaceOrder. The row it stores is what DeliveryNotice later looks for.
void DeliveryApply(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    long long qty = 0;
    if (!ReadInteger(r, 958, qty, "提货数量", reply))
        return;
    Row* h = ex.FindHolding(c->row.Get(605), r.items.Get(2012), r.items.Get(2007));
    if (qty <= 0 || !h || h->GetLong(2011) - h->GetLong(1235) < qty)
    {
        reply.Error(-1, "可提数量不足");
        return;
    }
    h->Set(2011, h->GetLong(2011) - qty);
    Row d;
    d.Set(681, ex.NextNumber("delivery")).Set(605, c->row.Get(605)).Set(2012, h->Get(2012));
    d.Set(2007, h->Get(2007)).Set(958, qty).Set(730, r.items.Get(730)).Set(683, 18);
    // 1080 at 0 marks the application as not yet noticed; DeliveryNotice sets it to 1.
    d.Set(1894, r.items.Get(1894)).Set(651, SimExchange::Today()).Set(1080, 0);
    ex.deliveries.push_back(d);
    reply.Row(Items().Add(507, 1).Add(508, "提货申请已受理").Add(681, d.Get(681)));
}

void DeliveryNotice(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    // The notice names the application it follows: the customer's latest
    // one of that product, account and quantity not yet noticed.
    for (auto it = ex.deliveries.rbegin(); it != ex.deliveries.rend(); ++it)
        if (it->Get(605) == c->row.Get(605) && it->Get(2007) == r.items.Get(2007) &&
            it->Get(2012) == r.items.Get(2012) && it->Get(958) == r.items.Get(958) &&
            it->GetLong(1080) == 0)
        {
            // The mark makes a repeated notice move on to an older application. With two equal
            // ones for 100, the first notice takes the later, the second the earlier, and a third
            // is refused.
            it->Set(1080, 1);
            reply.Row(Items().Add(507, 1).Add(508, "提货通知已发送").Add(681, it->Get(681)));
            return;
        }
    reply.Error(-1, "没有对应的提货申请");
}

// ---- pre-orders

Items PreOrderRow(const Row& p)
{
    return p.ToItems();
}

void PreOrderList(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    std::vector<Items> rows;
    // Sent, voided and failed pre-orders are listed as well as waiting ones, in the order they
    // were saved.
    for (auto& p : ex.preOrders)
        if (p.Get(605) == c->row.Get(605))
            rows.push_back(PreOrderRow(p));
    SendLong(std::move(rows), reply);
}

// Stores an order for later without placing it or freezing anything; PreOrderAct sends or voids
// it.
void PreOrderSave(SimExchange& ex, Session& s, const Request& r, Reply& reply)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    long long qty = 0, category = 0;
    double price = 0;
    if (!ReadInteger(r, 684, qty, "委托数量", reply) || !ReadNumber(r, 682, price, "委托价格", reply) ||
        !ReadInteger(r, 683, category, "交易类别", reply))
        return;
    const std::string code = r.items.Get(1756);
    SimExchange::Product* p = ex.FindProduct(code);
    if (!p)
    {
        reply.Error(-1, "股权代码不存在");
        return;
    }
    if (qty <= 0 || !(price > 0) || (category != 1 && category != 2))
    {
        reply.Error(-1, "预埋单的类别、价格或数量错误");
        return;
    }
    // The account must belong to this customer's lookup, and the number stored below is the one in
    // the row found.
    Row* account = ex.FindProductAccount(c->row.Get(605), r.items.Get(2901));
    if (!account)
    {
        reply.Error(-1, "股权帐号不存在");
        return;
    }
    Row pre;
    // Read once, so that both date fields agree even if midnight passes meanwhile.
    const std::string today = SimExchange::Today();
    pre.Set(681, ex.NextNumber("preorder")).Set(605, c->row.Get(605)).Set(1756, code);
    pre.Set(2901, account->Get(2012)).Set(683, category).Set(684, qty);
    // PreOrderAct reads the order price back from this formatted text, while the amount is worked
    // out from the price as received: 2.5 times 1000 is 2500.
    pre.Set(682, FormatNumber(price, 3)).Set(9132, FormatNumber(price * (double)qty, 3));
    // 2376 is the state: 0 waiting, then through PreOrderAct 1 sent, 2 voided or 3 failed.
    pre.Set(9061, today).Set(865, SimExchange::Now()).Set(1458, today).Set(2376, 0);
    pre.Set(831, "").Set(699, "").Set(830, "未发送");
    ex.preOrders.push_back(pre);
    reply.Row(Items().Add(507, 1).Add(508, "预埋单保存成功,预约号:" + pre.Get(681)).Add(681, pre.Get(681)));
}

void PreOrderAct(SimExchange& ex, Session& s, const Request& r, Reply& reply, bool send)
{
    std::lock_guard<std::mutex> g(ex.mutex);
    Customer* c = Authorize(s, r, ex, reply);
    if (!c)
        return;
    Row* pre = nullptr;
    // The owner must match too, so another customer's pre-order is answered as not existing.
    for (auto& p : ex.preOrders)
        if (p.Get(681) == r.items.Get(681) && p.Get(605) == c->row.Get(605))
            pre = &p;
    if (!pre)
    {
        reply.Error(-1, "预埋单不存在");
        return;
    }
    // The three outcomes are final: even a failed pre-order cannot be sent again and has to be
    // saved anew.
    if (pre->GetLong(2376) != 0)
    {
        reply.Error(-1, "该预埋单已处理");
        return;
    }
    // The time is stamped before the branches, so voided, sent and failed pre-orders all carry it.
    pre->Set(831, SimExchange::Today()).Set(699, SimExchange::Now());
    if (!send)
    {
        pre->Set(2376, 2).Set(830, "已作废");
        reply.Row(Items().Add(507, 1).Add(508, "预埋单已作废"));
        return;
    }
    // Only the fields a pre-order stores are filled in; kind, method and the rest keep the
    // defaults of Order.
    Order o;
    o.customer = c->row.Get(605);
    o.account = pre->Get(2901);
    o.code = pre->Get(1756);
    o.category = (int)pre->GetLong(683);
    o.quantity = pre->GetLong(684);
    o.price = pre->GetDouble(682);
    std::string error;
    // pre points into ex.preOrders and is written after this call, so placing an order must not
    // add to or remove from that list.
    if (!ex.PlaceOrder(o, error))
    {
        pre->Set(2376, 3).Set(830, "发送失败:" + error);
        reply.Error(-1, error);
        return;
    }
    pre->Set(2376, 1).Set(830, "已发送,委托号:" + o.number);
    reply.Row(Items().Add(507, 1).Add(508, "预埋单已发送,委托号:" + o.number).Add(681, o.number));
}

// ---- agreement declarations

void Declarations(SimExchange& ex, const Request& r, Reply& reply)
{
    // No login is asked for here, and open orders of all customers are listed.
    std::lock_guard<std::mutex> g(ex.mutex);
    const std::string code = r.items.Get(2007);
    std::vector<std::string> filter;
    // Empty parts are dropped, so a missing 2005 gives no filter rather than one that matches
    // nothing.
    for (auto& f : Split(r.items.Get(2005), ','))
        if (!f.empty())
            filter.push_back(f);
    std::vector<const Order*> open;
    for (auto& o : ex.orders)
    {
        // Category 3 and those above 56 stay out even when the filter names them.
        if (!o.Open() || (!code.empty() && o.code != code) || o.category > 56 || o.category == 3)
            continue;
        if (!filter.empty() &&
            std::find(filter.begin(), filter.end(), std::to_string(o.category)) == filter.end())
            continue;
        open.push_back(&o);
    }
    // Declarations for agreement (intention orders) first, then by price,
    // the best first, then by time.
    std::stable_sort(open.begin(), open.end(),
                     [](const Order* a, const Order* b)
                     {
                         if (a->Intention() != b->Intention())
                             return a->Intention();
                         // Buys come before sells, so the price comparison below only ever meets
                         // two orders of the same side.
                         if (a->Buy() != b->Buy())
                             return a->Buy();
                         // Best is the highest buy and the lowest sell: buys 5.2, 5.1, then sells
                         // 5.3, 5.4. Prices within 1e-9 count as equal, so floating-point noise
                         // does not override the time order.
                         if (std::fabs(a->price - b->price) > 1e-9)
                             return a->Buy() ? a->price > b->price : a->price < b->price;
                         return a->seq < b->seq;
                     });
    std::vector<Items> rows;
    for (const Order* p : open)
    {
        const Order& o = *p;
        Items row = ex.OrderRow(o);
        row.Add(684, o.Remaining());
        // An order whose customer is not found is still listed, without these three items.
        if (const Customer* c = ex.FindCustomer(o.customer))
            row.Add(613, c->row.Get(613)).Add(532, c->row.Get(532)).Add(1779, c->row.Get(1779));
        rows.push_back(std::move(row));
    }
    SendPage(r, std::move(rows), reply);
}
} // namespace

void RegisterOrderFunctions(SimServer& server, SimExchange& ex)
{
    // The handlers copy this pointer, so the exchange must outlive the server's use of them.
    // PreOrderAct serves two function numbers, told apart by its last argument.
    SimExchange* e = &ex;
    server.Register("206111", [e](Session& s, const Request& r, Reply& y) { PlaceOrder(*e, s, r, y); });
    server.Register("206112", [e](Session& s, const Request& r, Reply& y) { TwoSidedQuote(*e, s, r, y); });
    server.Register("206115", [e](Session& s, const Request& r, Reply& y) { Cancel(*e, s, r, y); });
    server.Register("206121", [e](Session& s, const Request& r, Reply& y) { MaxQuantity(*e, s, r, y); });
    server.Register("206122", [e](Session&, const Request& r, Reply& y) { Yield(*e, r, y); });
    server.Register("206012", [e](Session& s, const Request& r, Reply& y) { DeliveryApply(*e, s, r, y); });
    server.Register("206041", [e](Session& s, const Request& r, Reply& y) { DeliveryNotice(*e, s, r, y); });
    server.Register("206206", [e](Session& s, const Request& r, Reply& y) { PreOrderList(*e, s, r, y); });
    server.Register("206207", [e](Session& s, const Request& r, Reply& y) { PreOrderSave(*e, s, r, y); });
    server.Register("206208",
                    [e](Session& s, const Request& r, Reply& y) { PreOrderAct(*e, s, r, y, false); });
    server.Register("206209",
                    [e](Session& s, const Request& r, Reply& y) { PreOrderAct(*e, s, r, y, true); });
    server.Register("306111", [e](Session&, const Request& r, Reply& y) { Declarations(*e, r, y); });
}
} // namespace sim

// Business functions that exercise the communication library: echo, multi-row,
// compact and compressed answers, error rows, subscriptions and slow answers.
#include <atomic>

#include "sim/SimServer.h"

namespace sim
{
namespace
{
// Shared by every session. The atomic increment gives two simultaneous subscribers different
// numbers, hence different ids.
std::atomic<int> g_subscriptions{0};

// Copies the request's items behind a leading 507=1. Tags 8, 35 and 95 are left out, and the value
// of tag 96 goes through AddRaw instead of Add.
Items EchoRow(const Request& r)
{
    Items row;
    row.Add(507, 1);
    for (auto& [tag, value] : r.items.list())
        if (tag != 8 && tag != 35 && tag != 95)
        {
            if (tag == 96)
                row.AddRaw(value);
            else
                row.Add(tag, value);
        }
    return row;
}

// Tag 1 of the request sets the row count, with fallbackCount handed to GetLong as the default.
// Asked for 2, it yields 1=0, 3=0.5 and then 1=1, 3=1.5; zero or a negative count adds no row.
void Rows(const Request& r, Reply& reply, int fallbackCount)
{
    long long n = r.items.GetLong(1, fallbackCount);
    for (long long i = 0; i < n; ++i)
        reply.Row(Items()
                      .Add(507, 1)
                      .Add(1, i)
                      .Add(2, "第" + std::to_string(i) + "行")
                      .Add(3, std::to_string(i) + ".5"));
}

void Subscribe(Session& s, const Request& r, Reply& reply, int count, bool endByServer)
{
    // A refused request returns before the counter moves, so it uses up no subscription number.
    if (r.header.kind != kKindSubscribe)
    {
        reply.Error(-1, "不是订阅请求");
        return;
    }
    int n = ++g_subscriptions;
    std::string id = "SUB" + std::to_string(n);
    reply.Row(Items().Add(507, 1).Add(384, id).Add(246, "H" + std::to_string(n)));
    reply.subscriptionId = id;
    // Copied out here and captured by value, so the push callback holds no reference to r.
    std::string key = r.items.Get(220);
    s.StartPushes(
        id, (int)r.items.GetLong(1, count), (int)r.items.GetLong(2, 50),
        [key](int i) { return Items().Add(1, i).Add(2, key); }, endByServer);
}
} // namespace

// Tag 1 changes meaning with the function: a row count, an error code, a delay in milliseconds or
// a number of pushes.
void RegisterTestFunctions(SimServer& server)
{
    server.Register("990001",
                    [](Session&, const Request& r, Reply& reply) { reply.Row(EchoRow(r)); });
    server.Register("990002", [](Session&, const Request& r, Reply& reply) { Rows(r, reply, 3); });
    server.Register("990003",
                    [](Session&, const Request& r, Reply& reply)
                    {
                        Rows(r, reply, 3);
                        reply.Compact();
                    });
    server.Register("990004",
                    [](Session&, const Request& r, Reply& reply)
                    {
                        Rows(r, reply, 50);
                        // Tag 2 is handed to Compress, 256 by default; the default of 50 rows
                        // gives it more data than the 3 rows of the plain functions.
                        reply.Compress((size_t)r.items.GetLong(2, 256));
                    });
    server.Register("990005", [](Session&, const Request& r, Reply& reply)
                    { reply.Error((int)r.items.GetLong(1, -1), "测试错误"); });
    server.Register("990006", [](Session& s, const Request& r, Reply& reply)
                    { Subscribe(s, r, reply, 1000000, false); });
    server.Register("990007", [](Session& s, const Request& r, Reply& reply)
                    { Subscribe(s, r, reply, 2, true); });
    server.Register("990008",
                    [](Session&, const Request& r, Reply& reply)
                    {
                        reply.DelayMs((int)r.items.GetLong(1, 2000));
                        reply.Row(EchoRow(r));
                    });
    // Reports failure as an ordinary row with 507=-1, whereas 990005 goes through reply.Error.
    server.Register("990009", [](Session&, const Request&, Reply& reply)
                    { reply.Row(Items().Add(507, -1).Add(508, "订阅失败")); });
    server.Register("990010",
                    [](Session& s, const Request& r, Reply& reply)
                    {
                        reply.Row(Items().Add(507, 1));
                        long long n = r.items.GetLong(1, 1);
                        // The pushes are issued inside the handler, before it returns its reply; a
                        // count of 0 sends none.
                        for (long long i = 0; i < n; ++i)
                            s.SendGlobalPush(Items().Add(1, i));
                    });
}
} // namespace sim

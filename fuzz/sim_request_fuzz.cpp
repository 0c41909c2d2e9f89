// The loopback exchange's request side over arbitrary bytes: a request body
// parsed into items and handed to one of the business functions (chosen by
// the first byte, so every function is reached), or an HTTP request head and
// body handed to the web side. Every answer row must encode to a body that
// parses back; nothing may crash, throw or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>

#include "sim/SimExchange.h"
#include "sim/SimHttpServer.h"
#include "sim/SimServer.h"

using namespace sim;

namespace
{
struct World
{
    SimExchange exchange;
    SimServer server;
    SimHttpServer http{exchange};
    Session* session = nullptr;
    std::vector<std::string> functions;
    int runs = 0;

    World()
    {
        std::string error;
        if (!exchange.Load(BRINDLE_SIM_DATA, error))
            abort();
        RegisterExchangeFunctions(server, exchange);
        functions = server.Functions();
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            abort();
        // A link that is never started: the functions only ask it who
        // logged in on it.
        session = new Session(server, fds[0]);
        session->AddCustomer("010000000001");
        session->AddCustomer("010000000009");
    }
};

World& TheWorld()
{
    static World* w = new World;
    return *w;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    World& w = TheWorld();
    // The exchange grows with the orders the inputs place: start afresh now and then.
    if (++w.runs % 2000 == 0)
    {
        std::string error;
        if (!w.exchange.Load(BRINDLE_SIM_DATA, error))
            abort();
    }
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 0xff)
    {
        size_t end = input.find("\r\n\r\n");
        std::string method, target;
        std::map<std::string, std::string> headers;
        if (!ParseHttpHead(input.substr(0, end), method, target, headers))
            return 0;
        std::string body = end == std::string::npos ? "" : input.substr(end + 4);
        SimHttpServer::Response r = w.http.Handle(method, target, headers, body);
        if (r.status < 200 || r.status > 599)
            abort();
        return 0;
    }
    Request r;
    if (!ParseItems(input, r.items))
        return 0;
    r.function = w.functions[data[0] % w.functions.size()];
    Reply reply;
    Handler h = w.server.Find(r.function);
    h(*w.session, r, reply);
    for (auto& row : reply.rows)
    {
        Items back;
        if (!ParseItems(row.Body(), back) || back.list().size() != row.list().size())
            abort();
    }
    // Whatever the request, the first row answers it with a return code.
    if (!reply.rows.empty() && !reply.rows[0].Find(507))
        abort();
    return 0;
}

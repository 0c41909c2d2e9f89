// brindle-sim: the loopback trading server as a program, for the demo and
// for trying the client by hand.
//   brindle-sim [--port N] [--http-port N] [--data DIR] [--fault MODE] [--tick MS]
//               [--key file.pem] [--save-key file.pem]
//               [--products N] [--orders N] [--moves N]
// --products and --orders size the fixture for the benchmarks (N listed
// products; N orders of the day of customer 010000000001), --moves makes
// each tick move N products in turn. Port 0 picks a free port; the ports in use are printed.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "sim/SimExchange.h"
#include "sim/SimHttpServer.h"
#include "sim/SimServer.h"

static volatile sig_atomic_t g_stop = 0;
static void OnSignal(int)
{
    g_stop = 1;
}

// A whole decimal number and nothing else.
static bool Count(const char* text, int* out)
{
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < INT_MIN || v > INT_MAX)
        return false;
    *out = (int)v;
    return true;
}

static int Usage(const char* argv0)
{
    fprintf(stderr,
            "usage: %s [--port N] [--http-port N] [--data DIR] [--fault MODE] [--tick MS]\n"
            "          [--key file.pem] [--save-key file.pem] [--products N] [--orders N] [--moves N]\n"
            "fault modes: drop, drop:N, stall, garbage, oversized, truncate, oversized-compressed,\n"
            "  silent-handshake, close-in-handshake, bare-handshake, handshake-pushes\n",
            argv0);
    return 2;
}

int main(int argc, char** argv)
{
    int port = 17700, httpPort = 17701;
    std::string fault;
    int tickMs = 3000;
    std::string keyFile, saveKey;
    std::string dataDir = BRINDLE_SIM_DATA;
    sim::SimExchange::FixtureSize size;
    int moves = -1; // -1: three products at random
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            port = atoi(argv[++i]);
        else if (a == "--http-port" && i + 1 < argc)
            httpPort = atoi(argv[++i]);
        else if (a == "--fault" && i + 1 < argc)
            fault = argv[++i];
        else if (a == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else if (a == "--tick" && i + 1 < argc)
            tickMs = atoi(argv[++i]);
        else if (a == "--key" && i + 1 < argc)
            keyFile = argv[++i];
        else if (a == "--save-key" && i + 1 < argc)
            saveKey = argv[++i];
        else if ((a == "--products" || a == "--orders" || a == "--moves") && i + 1 < argc)
        {
            int n = 0;
            if (!Count(argv[++i], &n))
            {
                fprintf(stderr, "brindle-sim: %s needs a number, not %s\n", a.c_str(), argv[i]);
                return Usage(argv[0]);
            }
            (a == "--products" ? size.products : a == "--orders" ? size.orders : moves) = n;
        }
        else
            return Usage(argv[0]);
    }
    sim::SimExchange exchange;
    std::string error;
    if (!exchange.SetFixtureSize(size, error))
    {
        fprintf(stderr, "brindle-sim: %s\n", error.c_str());
        return 2;
    }
    if (moves != -1 && !exchange.SetMovesPerTick(moves))
    {
        fprintf(stderr, "brindle-sim: --moves must be 1 to %d\n", sim::SimExchange::kMaxSizedProducts);
        return 2;
    }
    if (!exchange.Load(dataDir, error))
    {
        fprintf(stderr, "brindle-sim: %s\n", error.c_str());
        return 1;
    }
    sim::SimServer server;
    sim::RegisterExchangeFunctions(server, exchange);
    if (!fault.empty())
    {
        sim::Faults f;
        if (!sim::ParseFaultMode(fault, f))
        {
            fprintf(stderr, "brindle-sim: unknown fault mode %s\n", fault.c_str());
            return Usage(argv[0]);
        }
        server.SetFaults(f);
    }
    if (!keyFile.empty())
    {
        auto key = sim::RsaKeyPair::LoadPem(keyFile);
        if (!key)
        {
            fprintf(stderr, "brindle-sim: cannot read key %s\n", keyFile.c_str());
            return 1;
        }
        server.SetKey(std::move(key));
    }
    if (!saveKey.empty() && !server.Key().SavePem(saveKey))
    {
        fprintf(stderr, "brindle-sim: cannot write key %s\n", saveKey.c_str());
        return 1;
    }
    // The web side first: the login's parameters name its port, so it is
    // known before the first customer can connect.
    sim::SimHttpServer web(exchange);
    if (!web.Start(httpPort))
    {
        fprintf(stderr, "brindle-sim: cannot listen on 127.0.0.1:%d\n", httpPort);
        return 1;
    }
    exchange.SetHttpPort(web.Port());
    if (!server.Start(port))
    {
        fprintf(stderr, "brindle-sim: cannot listen on 127.0.0.1:%d\n", port);
        web.Stop();
        return 1;
    }
    exchange.StartTicker(tickMs);
    printf("brindle-sim listening on 127.0.0.1:%d (trading) and 127.0.0.1:%d (web)%s%s\n",
           server.Port(), web.Port(), fault.empty() ? "" : ", fault ", fault.c_str());
    fflush(stdout);
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    while (!g_stop)
        pause();
    exchange.StopTicker();
    server.Stop();
    web.Stop();
    return 0;
}

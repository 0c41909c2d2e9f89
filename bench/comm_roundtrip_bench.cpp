// A request/answer round trip through the connection object against the
// loopback trading server, against a bare TCP ping-pong of packets of the
// same size between two threads of this process; then a million requests in
// a row, with the pools and the process's memory before and after.
// Prints:
//   ratio roundtrip <connection / ping-pong time per round trip> goal <= 2
//   ratio roundtrip_memory <RSS after / RSS before> goal <= 1.05
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <time.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "sim/SimServer.h"

using namespace OrloComm;

namespace
{
// The echo request of every round trip: about the size of a typical order.
const char* const kPayload = "600001|买入|10.25|1000|0|普通委托|00000001";

// The size of the request packet as it goes on the wire, taken from the
// server's record of the first request; the ping-pong sends that many bytes
// each way.
size_t g_packetSize = 0;

sim::SimServer* g_server = nullptr;
CStdFixComm* g_comm = nullptr;

bool RoundTrip(CStdFixComm& comm)
{
    CFixCall* call = comm.NewRequest();
    if (!call)
        return false;
    call->SetFunction(990001);
    call->SetString(10, kPayload);
    call->SetLong(11, 42);
    bool ok = call->SendAndGetNext() && call->GetLong(11) == 42;
    call->Release();
    return ok;
}

bool ReadExact(int fd, char* p, size_t n)
{
    size_t got = 0;
    while (got < n)
    {
        ssize_t r = recv(fd, p + got, n - got, 0);
        if (r <= 0)
            return false;
        got += (size_t)r;
    }
    return true;
}

bool WriteAll(int fd, const char* p, size_t n)
{
    size_t sent = 0;
    while (sent < n)
    {
        ssize_t r = send(fd, p + sent, n - sent, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        sent += (size_t)r;
    }
    return true;
}

void NoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void BM_Connection(benchmark::State& state)
{
    for (auto _ : state)
        if (!RoundTrip(*g_comm))
        {
            state.SkipWithError("round trip failed");
            break;
        }
    g_server->ClearRequests();
}

// The bare baseline: a client thread sends the packet's bytes over loopback
// TCP, a server thread reads them and sends as many back.
class PingPong
{
public:
    bool Start()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_listener, 1) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        m_echo = std::thread(
            [this]
            {
                int fd = accept(m_listener, nullptr, nullptr);
                if (fd < 0)
                    return;
                NoDelay(fd);
                std::string buf(g_packetSize, '\0');
                while (ReadExact(fd, buf.data(), buf.size()) &&
                       WriteAll(fd, buf.data(), buf.size()))
                {
                }
                close(fd);
            });
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        NoDelay(m_fd);
        m_out.assign(g_packetSize, 'x');
        m_in.assign(g_packetSize, '\0');
        return true;
    }
    bool RoundTrip()
    {
        return WriteAll(m_fd, m_out.data(), m_out.size()) &&
               ReadExact(m_fd, m_in.data(), m_in.size());
    }
    ~PingPong()
    {
        if (m_fd >= 0)
        {
            shutdown(m_fd, SHUT_RDWR);
            close(m_fd);
        }
        if (m_listener >= 0)
            shutdown(m_listener, SHUT_RDWR);
        if (m_echo.joinable())
            m_echo.join();
        if (m_listener >= 0)
            close(m_listener);
    }

private:
    int m_listener = -1;
    int m_fd = -1;
    std::thread m_echo;
    std::string m_out, m_in;
};

PingPong* g_pingPong = nullptr;

void BM_PingPong(benchmark::State& state)
{
    for (auto _ : state)
        if (!g_pingPong->RoundTrip())
        {
            state.SkipWithError("ping-pong failed");
            break;
        }
}

double NowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// The machine is shared: its load changes within seconds. The ratio is the
// median of many short batches of each kind taken in turn, so that both
// sides of every batch pair see the same load.
double InterleavedRatio(CStdFixComm& comm, PingPong& pingPong)
{
    const int kBatches = 41, kPerBatch = 300;
    std::vector<double> ratios;
    for (int b = 0; b < kBatches; ++b)
    {
        double t0 = NowNs();
        for (int i = 0; i < kPerBatch; ++i)
            if (!RoundTrip(comm))
                return 0;
        double t1 = NowNs();
        for (int i = 0; i < kPerBatch; ++i)
            if (!pingPong.RoundTrip())
                return 0;
        double t2 = NowNs();
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

long RssKb()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0)
            kb = atol(line + 6);
    fclose(f);
    return kb;
}

void PrintPools(const char* when, CStdFixComm& comm)
{
    CObjectPool& pool = comm.Session().requestPool;
    // The receive thread lets go of its reference just after the waiter
    // wakes: the counts are read once they have settled.
    for (int i = 0; i < 100 && pool.GetInUseCount() != 0; ++i)
        usleep(10000);
    printf("%s: requests in use %d free %d, packet buffers in use %d free %d, pending %d, "
           "RSS %ld kB\n",
           when, (int)pool.GetInUseCount(), (int)pool.GetFreeCount(), (int)comm.GetInUseCount(),
           (int)comm.GetFreeCount(), (int)comm.GetPendingCount(), RssKb());
}

// No colour codes, so the ratio lines after the table start clean.
class PlainReporter : public benchmark::ConsoleReporter
{
public:
    PlainReporter() : ConsoleReporter(OO_Tabular) {}
};
} // namespace

int main(int argc, char** argv)
{
    sim::SimServer server;
    sim::RegisterTestFunctions(server);
    if (server.Start() == 0)
    {
        fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    CStdFixComm comm;
    std::string address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
    if (!comm.Connect(address.c_str()))
    {
        fprintf(stderr, "connect failed: %s\n", (const char*)comm.GetLastErrorText());
        return 1;
    }
    comm.SetAutoReconnect(false);
    server.ClearRequests();
    if (!RoundTrip(comm) || server.Requests().empty())
    {
        fprintf(stderr, "the first request failed\n");
        return 1;
    }
    g_packetSize = server.Requests().back().raw.size();
    server.ClearRequests();
    g_server = &server;
    g_comm = &comm;
    PingPong pingPong;
    if (!pingPong.Start())
    {
        fprintf(stderr, "the ping-pong baseline did not start\n");
        return 1;
    }
    g_pingPong = &pingPong;

    benchmark::RegisterBenchmark("roundtrip_connection", BM_Connection)->UseRealTime();
    benchmark::RegisterBenchmark("roundtrip_pingpong", BM_PingPong)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    PlainReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("packet size %zu bytes each way\n", g_packetSize);
    double ratio = InterleavedRatio(comm, pingPong);
    server.ClearRequests();
    if (ratio > 0)
        printf("ratio roundtrip %.3f goal <= 2\n", ratio);

    // A million requests in a row: the pools hand out the same objects, and
    // the process does not grow. A warm-up first fills the pools and the
    // allocator's caches.
    // BRINDLE_ROUNDTRIP_REQUESTS shortens the run (for profiling).
    const char* env = getenv("BRINDLE_ROUNDTRIP_REQUESTS");
    const long kWarmUp = 20000, kRequests = env ? atol(env) : 1000000;
    for (long i = 0; i < kWarmUp; ++i)
        RoundTrip(comm);
    server.ClearRequests();
    PrintPools("before", comm);
    long before = RssKb();
    long failed = 0;
    for (long i = 1; i <= kRequests; ++i)
    {
        if (!RoundTrip(comm))
            ++failed;
        if (i % 1000 == 0)
            server.ClearRequests(); // the server's own log of requests
    }
    PrintPools("after", comm);
    long after = RssKb();
    printf("requests %ld, failed %ld\n", kRequests, failed);
    if (before > 0)
        printf("ratio roundtrip_memory %.3f goal <= 1.05\n",
               failed ? 99.0 : (double)after / (double)before);
    benchmark::Shutdown();
    comm.Close();
    server.Stop();
    return 0;
}

// A request/answer round trip through the connection object against the
// loopback trading server, against a bare TCP ping-pong of packets of the
// same size between two threads of this process; then a million requests in
// a row, with the pools and the process's memory before and after.
// Prints:
//   ratio roundtrip <connection / ping-pong time per round trip> goal <= 1.5
//   ratio roundtrip_vs_handoff <connection / hand-off ping-pong>
//   ratio handoff_vs_pingpong <hand-off ping-pong / ping-pong>
//   thread sleeps per round trip: connection, ping-pong, hand-off
// The hand-off ping-pong is the bare form of the path a caller takes when a
// receiving thread reads its answer and hands it over, one thread wake-up
// more than the plain ping-pong; the connection's callers read their own
// answers instead (the reader token), so its sleeps per round trip come
// close to the plain ping-pong's.
//   ratio roundtrip_memory <RSS after / RSS before> goal <= 1.05
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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

#include "bench/RunBenchmarks.h"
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
// TCP, a server thread reads them and sends as many back. With `handOff` a
// receiving thread of the client reads the answer and wakes the caller,
// which waits on a condition variable.
class PingPong
{
public:
    bool Start(bool handOff)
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
        if (handOff)
            m_receiver = std::thread(
                [this]
                {
                    std::string buf(g_packetSize, '\0');
                    bool ok;
                    do
                    {
                        ok = ReadExact(m_fd, buf.data(), buf.size());
                        {
                            std::lock_guard<std::mutex> g(m_lock);
                            m_answered = true;
                            m_failed = !ok;
                        }
                        m_cv.notify_all();
                    } while (ok);
                });
        return true;
    }
    bool RoundTrip()
    {
        if (!WriteAll(m_fd, m_out.data(), m_out.size()))
            return false;
        if (!m_receiver.joinable())
            return ReadExact(m_fd, m_in.data(), m_in.size());
        std::unique_lock<std::mutex> l(m_lock);
        m_cv.wait(l, [this] { return m_answered; });
        m_answered = false;
        return !m_failed;
    }
    ~PingPong()
    {
        if (m_fd >= 0)
            shutdown(m_fd, SHUT_RDWR);
        if (m_receiver.joinable())
            m_receiver.join();
        if (m_fd >= 0)
            close(m_fd);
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
    std::thread m_receiver;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_answered = false;
    bool m_failed = false;
};

PingPong* g_pingPong = nullptr;
PingPong* g_handOff = nullptr;

void RunPingPong(benchmark::State& state, PingPong* p)
{
    for (auto _ : state)
        if (!p->RoundTrip())
        {
            state.SkipWithError("ping-pong failed");
            break;
        }
}

void BM_PingPong(benchmark::State& state)
{
    RunPingPong(state, g_pingPong);
}
void BM_HandOff(benchmark::State& state)
{
    RunPingPong(state, g_handOff);
}

// A side of a ratio: n round trips, false when one failed.
bench::Work Side(bool (*trip)(void*), void* with)
{
    return [trip, with](long n)
    {
        for (long i = 0; i < n; ++i)
            if (!trip(with))
                return false;
        return true;
    };
}
bool CommTrip(void* comm)
{
    return RoundTrip(*static_cast<CStdFixComm*>(comm));
}
bool PingPongTrip(void* p)
{
    return static_cast<PingPong*>(p)->RoundTrip();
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

// How often the threads of the process have gone to sleep so far (their
// voluntary switches; preemptions by the machine's load are left out): what
// a round trip costs in wake-ups, a figure the load hardly changes.
long ThreadSleeps()
{
    long total = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return 0;
    while (dirent* e = readdir(d))
    {
        if (e->d_name[0] == '.')
            continue;
        std::string path = std::string("/proc/self/task/") + e->d_name + "/status";
        FILE* f = fopen(path.c_str(), "r");
        if (!f)
            continue;
        char line[256];
        while (fgets(line, sizeof line, f))
            if (strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
                total += atol(line + 24);
        fclose(f);
    }
    closedir(d);
    return total;
}

double SleepsPerTrip(const bench::Work& work, long n)
{
    const long before = ThreadSleeps();
    if (!work(n))
        return -1;
    return (double)(ThreadSleeps() - before) / (double)n;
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
    PingPong pingPong, handOff;
    if (!pingPong.Start(false) || !handOff.Start(true))
    {
        fprintf(stderr, "the ping-pong baselines did not start\n");
        return 1;
    }
    g_pingPong = &pingPong;
    g_handOff = &handOff;

    benchmark::RegisterBenchmark("roundtrip_connection", BM_Connection)->UseRealTime();
    benchmark::RegisterBenchmark("roundtrip_pingpong", BM_PingPong)->UseRealTime();
    benchmark::RegisterBenchmark("roundtrip_handoff", BM_HandOff)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    PlainReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("packet size %zu bytes each way\n", g_packetSize);
    // Elapsed time: a round trip is mostly waiting. The machine is shared
    // and its load changes within seconds, so each ratio takes its sides in
    // turn in many short batches.
    const bench::InterleaveOptions wall{41, 0.01, bench::Clock::Wall};
    const bench::Work connection = [&](long n)
    {
        bool ok = Side(CommTrip, &comm)(n);
        server.ClearRequests(); // the server's own log of requests
        return ok;
    };
    const bench::Work bare = Side(PingPongTrip, &pingPong);
    const bench::Work bareHandOff = Side(PingPongTrip, &handOff);
    bench::PrintInterleavedRatio("roundtrip", connection, bare, 1.5, wall);
    bench::PrintInterleavedRatio("roundtrip_vs_handoff", connection, bareHandOff, 0, wall, nullptr);
    bench::PrintInterleavedRatio("handoff_vs_pingpong", bareHandOff, bare, 0, wall, nullptr);
    // Thread sleeps per round trip: at most one for each thread a round
    // trip passes through (none when the data is there before the read):
    // the ping-pong's client and echo threads, the hand-off's receiving
    // thread besides; on the connection the caller and the loopback
    // server's reader (the receive thread only when it is the one reading).
    const long kSleepTrips = 2000;
    printf("thread sleeps per round trip: connection %.2f, ping-pong %.2f, hand-off %.2f\n",
           SleepsPerTrip(connection, kSleepTrips), SleepsPerTrip(bare, kSleepTrips),
           SleepsPerTrip(bareHandOff, kSleepTrips));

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

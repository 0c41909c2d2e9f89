/*
 * Reproduces the Windows Sockets event model with one background thread that calls poll.
 * WSAEventSelect stores a Selection for a socket in the Monitor, WSAConnect reports how the
 * connect began, and the thread records the events that follow and sets the caller's event.
 * WSAEnumNetworkEvents then takes and clears what was recorded. The selections are shared under
 * one mutex, which the thread gives up while it waits in poll; an eventfd ends that wait early.
 * Select a socket before connecting it, as the outcome for an unselected socket is dropped.
 */
#include "platform/core/SocketEvents.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// An errno without a case of its own is offset by 10000, so ENOMEM (12) comes out as 10012.
int WsaFromErrno(int e)
{
    switch (e)
    {
    case 0:
        return 0;
    case EINPROGRESS:
    case EAGAIN:
        return WSAEWOULDBLOCK;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNRESET:
        return WSAECONNRESET;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return WSAEHOSTUNREACH;
    case EISCONN:
        return WSAEISCONN;
    case ENOTSOCK:
    case EBADF:
        return WSAENOTSOCK;
    case EINVAL:
        return WSAEINVAL;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EINTR:
        return WSAEINTR;
    default:
        return 10000 + e;
    }
}

bool IsSocket(SOCKET s)
{
    int type;
    socklen_t len = sizeof type;
    return s >= 0 && getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

// Decides what Run polls for: Connecting waits for POLLOUT, Connected for POLLRDHUP if FD_CLOSE is
// selected, Idle and Done for nothing. Without Done, poll would report the same hang-up again and
// again and the thread would spin.
enum class State
{
    Idle,       // no connect begun
    Connecting, // WSAConnect in progress
    Connected,
    Done, // connect failed, or the close was reported
};

// The errors are indexed by bit number: a connect error sits in errors[4] while pending holds 1 <<
// 4, which is 16. The monitor never closes the event handle, so it must stay open while the socket
// is selected.
struct Selection
{
    WSAEVENT event = nullptr;
    LONG interest = 0;
    LONG pending = 0;
    int errors[FD_MAX_EVENTS] = {};
    State state = State::Idle;
    unsigned long generation = 0;
};

class Monitor
{
public:
    static Monitor& Get()
    {
        static Monitor m;
        return m;
    }
    ~Monitor()
    {
        // Run needs the lock to see the stop flag, so it is released before the join. The eventfd
        // is closed last, when no thread can be polling it.
        std::unique_lock<std::mutex> g(m_lock);
        m_stop = true;
        Wake();
        g.unlock();
        if (m_thread.joinable())
            m_thread.join();
        if (m_wake >= 0)
            ::close(m_wake);
    }

    // Replaces the whole entry, so events not yet taken are lost, and the new generation makes Run
    // discard poll results gathered for the old entry. Returns 0 or an errno value, not a Windows
    // Sockets number.
    int Select(SOCKET s, WSAEVENT event, LONG events)
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!events)
        {
            m_sel.erase(s);
            Wake();
            return 0;
        }
        Selection sel;
        sel.event = event;
        sel.interest = events;
        sel.generation = ++m_generation;
        // A socket that already has a peer starts as Connected, so FD_CLOSE also works for a
        // connection made before the selection.
        sockaddr_storage peer;
        socklen_t len = sizeof peer;
        if (getpeername(s, (sockaddr*)&peer, &len) == 0)
            sel.state = State::Connected;
        m_sel[s] = sel;
        if (!StartLocked())
        {
            m_sel.erase(s);
            return ENOMEM;
        }
        Wake();
        return 0;
    }

    void Forget(SOCKET s)
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_sel.erase(s))
            Wake();
    }

    // WSAConnect's outcome: in progress (0) or completed with err.
    void ConnectBegun(SOCKET s, bool inProgress, int err)
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_sel.find(s);
        if (it == m_sel.end())
            return;
        // A connect in progress is left to Run, which needs the wake below to add the socket to
        // its poll set. An immediate result is recorded here, because Run reports a connect only
        // from the Connecting state.
        if (inProgress)
            it->second.state = State::Connecting;
        else
            Record(it->second, FD_CONNECT_BIT, err, err ? State::Done : State::Connected);
        Wake();
    }

    // Copies and clears under one lock, so an event from the thread is either in this result or
    // kept for the next call. An unselected socket gives an empty result and true; a descriptor
    // that is no socket gives false.
    bool Take(SOCKET s, WSANETWORKEVENTS* out)
    {
        std::lock_guard<std::mutex> g(m_lock);
        memset(out, 0, sizeof *out);
        auto it = m_sel.find(s);
        if (it == m_sel.end())
            return IsSocket(s);
        out->lNetworkEvents = it->second.pending;
        memcpy(out->iErrorCode, it->second.errors, sizeof out->iErrorCode);
        it->second.pending = 0;
        memset(it->second.errors, 0, sizeof it->second.errors);
        return true;
    }

private:
    Monitor() { m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

    // Several wakes before the thread reads the eventfd merge into one, which is enough because
    // Run goes through the whole map again.
    void Wake()
    {
        uint64_t one = 1;
        if (m_wake >= 0)
        {
            ssize_t ignored = ::write(m_wake, &one, sizeof one);
            (void)ignored;
        }
    }

    bool StartLocked()
    {
        if (m_running)
            return true;
        if (m_wake < 0)
            return false;
        // Joining with m_lock held can't deadlock: Run clears m_running under that lock as its
        // last act, so the old thread has already released it.
        if (m_thread.joinable())
            m_thread.join(); // it has left its loop (m_running is false)
        m_running = true;
        try
        {
            m_thread = std::thread([this] { Run(); });
        }
        catch (...)
        {
            m_running = false;
            return false;
        }
        return true;
    }

    // Records one event (when selected) and signals the socket's event.
    static void Record(Selection& sel, int bit, int err, State next)
    {
        // The state advances even when the event isn't selected. With only FD_CLOSE selected, a
        // finished connect must still reach Connected, or the close would never be watched.
        sel.state = next;
        if (!(sel.interest & (1 << bit)))
            return;
        sel.pending |= 1 << bit;
        sel.errors[bit] = err;
        if (sel.event)
            SetEvent(sel.event);
    }

    // Each round lists the sockets under the lock, polls without it, then locks again to match the
    // results. The eventfd is fds[0], so fds[i] belongs to who[i - 1].
    void Run()
    {
        std::vector<pollfd> fds;
        std::vector<std::pair<SOCKET, unsigned long>> who;
        for (;;)
        {
            fds.clear();
            who.clear();
            {
                std::lock_guard<std::mutex> g(m_lock);
                if (m_stop || m_sel.empty())
                {
                    // Cleared under the same lock that found the map empty, so StartLocked can't
                    // mistake an ending thread for a running one.
                    m_running = false;
                    return;
                }
                fds.push_back({m_wake, POLLIN, 0});
                for (auto& [s, sel] : m_sel)
                {
                    short want = 0;
                    if (sel.state == State::Connecting)
                        want = POLLOUT;
                    else if (sel.state == State::Connected && (sel.interest & FD_CLOSE))
                        want = POLLRDHUP;
                    if (!want)
                        continue;
                    fds.push_back({s, want, 0});
                    who.emplace_back(s, sel.generation);
                }
            }
            // Bounded: the loop looks at its stop flag at least once a second.
            int r = poll(fds.data(), fds.size(), 1000);
            if (r < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (r <= 0)
                continue;
            // Reading sets the counter back to 0; otherwise the eventfd would stay readable and
            // each later poll would return at once.
            if (fds[0].revents)
            {
                uint64_t n;
                ssize_t ignored = ::read(m_wake, &n, sizeof n);
                (void)ignored;
            }
            std::lock_guard<std::mutex> g(m_lock);
            for (size_t i = 1; i < fds.size(); ++i)
            {
                if (!fds[i].revents)
                    continue;
                auto it = m_sel.find(who[i - 1].first);
                // A socket deselected or closed (and its number reused) meanwhile.
                if (it == m_sel.end() || it->second.generation != who[i - 1].second)
                    continue;
                Selection& sel = it->second;
                int err = 0;
                socklen_t len = sizeof err;
                if (sel.state == State::Connecting)
                {
                    // Becoming writable only says that the connect has ended; SO_ERROR says how,
                    // with 0 for success.
                    getsockopt(it->first, SOL_SOCKET, SO_ERROR, &err, &len);
                    Record(sel, FD_CONNECT_BIT, WsaFromErrno(err),
                           err ? State::Done : State::Connected);
                }
                else if (sel.state == State::Connected)
                {
                    // An orderly close leaves err at 0, while a reset raises POLLERR and its error
                    // is reported with FD_CLOSE.
                    if (fds[i].revents & POLLERR)
                        getsockopt(it->first, SOL_SOCKET, SO_ERROR, &err, &len);
                    Record(sel, FD_CLOSE_BIT, WsaFromErrno(err), State::Done);
                }
            }
        }
    }

    std::mutex m_lock;
    std::map<SOCKET, Selection> m_sel;
    unsigned long m_generation = 0;
    std::thread m_thread;
    bool m_running = false;
    bool m_stop = false;
    int m_wake = -1;
};

std::mutex g_startLock;
int g_starts = 0;
} // namespace

int WSAStartup(WORD version, LPWSADATA data)
{
    // The major number is in the low byte: 0x0101 is version 1.1 and passes, 0x0001 is 1.0 and is
    // refused.
    BYTE major = LOBYTE(version), minor = HIBYTE(version);
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    if (data)
    {
        memset(data, 0, sizeof *data);
        data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : version;
        data->wHighVersion = MAKEWORD(2, 2);
        strcpy(data->szDescription, "WinSock 2.0");
        strcpy(data->szSystemStatus, "Running");
    }
    std::lock_guard<std::mutex> g(g_startLock);
    ++g_starts;
    return 0;
}

int WSACleanup()
{
    std::lock_guard<std::mutex> g(g_startLock);
    if (g_starts == 0)
    {
        WSASetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --g_starts;
    return 0;
}

SOCKET WSASocket(int af, int type, int protocol, void* info, unsigned group, DWORD)
{
    if (info || group)
    {
        WSASetLastError(WSAEINVAL);
        return INVALID_SOCKET;
    }
    int s = socket(af, type | SOCK_CLOEXEC, protocol);
    if (s < 0)
    {
        WSASetLastError(WsaFromErrno(errno));
        return INVALID_SOCKET;
    }
    return s;
}

int WSAConnect(SOCKET s, const sockaddr* name, int nameLength, void* callerData, void* calleeData,
               void* sqos, void* gqos)
{
    if (!name || nameLength <= 0 || callerData || calleeData || sqos || gqos)
    {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    int r;
    do
        r = connect(s, name, (socklen_t)nameLength);
    while (r != 0 && errno == EINTR);
    if (r == 0)
    {
        Monitor::Get().ConnectBegun(s, false, 0);
        return 0;
    }
    int err = errno;
    WSASetLastError(WsaFromErrno(err));
    if (err == EINPROGRESS)
        Monitor::Get().ConnectBegun(s, true, 0);
    return SOCKET_ERROR;
}

int closesocket(SOCKET s)
{
    // Forget comes before close: once closed, the number may be reused and selected by another
    // thread, and a late Forget would remove that new selection.
    Monitor::Get().Forget(s);
    if (::close(s) != 0)
    {
        WSASetLastError(WsaFromErrno(errno));
        return SOCKET_ERROR;
    }
    return 0;
}

WSAEVENT WSACreateEvent()
{
    return CreateEvent(nullptr, TRUE, FALSE, nullptr);
}
BOOL WSACloseEvent(WSAEVENT event)
{
    return CloseHandle(event);
}
BOOL WSASetEvent(WSAEVENT event)
{
    return SetEvent(event);
}
BOOL WSAResetEvent(WSAEVENT event)
{
    return ResetEvent(event);
}

int WSAEventSelect(SOCKET s, WSAEVENT event, LONG events)
{
    if (!IsSocket(s))
    {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    // The accepted mask is 16 | 32, so FD_READ (1) is refused. A null event is allowed only when
    // deselecting.
    if ((events & ~(LONG)(FD_CONNECT | FD_CLOSE)) || (events && !event))
    {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    // Deselecting skips this step and leaves the socket in the mode it has.
    if (events && !NetSetNonBlocking(s, true))
    {
        WSASetLastError(WsaFromErrno(errno));
        return SOCKET_ERROR;
    }
    int err = Monitor::Get().Select(s, event, events);
    if (err)
    {
        WSASetLastError(WsaFromErrno(err));
        return SOCKET_ERROR;
    }
    return 0;
}

DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeout,
                               BOOL)
{
    if (count == 0 || count > WSA_MAXIMUM_WAIT_EVENTS || !events)
    {
        WSASetLastError(WSA_INVALID_PARAMETER);
        return WSA_WAIT_FAILED;
    }
    return WaitForMultipleObjects(count, events, waitAll, timeout);
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS out)
{
    if (!out)
    {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    if (!Monitor::Get().Take(s, out))
    {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    if (event)
        ResetEvent(event);
    return 0;
}

/*
 * Opens a listening socket for a server that owns the descriptor, the stop flag and the thread,
 * and takes all three down again. Each successful start needs a stop, which ends and joins the
 * accept thread.
 */
#include "sim/SimListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim
{
int StartLoopbackListener(int port, int& listenFd, std::atomic<bool>& stopping,
                          std::thread& acceptThread, std::function<void()> acceptLoop)
{
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        return 0;
    int one = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listenFd, (sockaddr*)&addr, sizeof addr) != 0 || listen(listenFd, 16) != 0)
    {
        close(listenFd);
        listenFd = -1;
        return 0;
    }
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks the number at bind, so the result is read back from the socket.
    getsockname(listenFd, (sockaddr*)&addr, &len);
    stopping = false;
    acceptThread = std::thread(std::move(acceptLoop));
    return ntohs(addr.sin_port);
}

bool StopLoopbackListener(int& listenFd, std::atomic<bool>& stopping, std::thread& acceptThread)
{
    if (listenFd < 0)
        return false;
    stopping = true;
    shutdown(listenFd, SHUT_RDWR);
    if (acceptThread.joinable())
        acceptThread.join();
    // Closed after the join, because the accept loop uses the descriptor until it returns.
    close(listenFd);
    listenFd = -1;
    return true;
}
} // namespace sim

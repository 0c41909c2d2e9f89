// The listening side that both loopback servers share: a socket on
// 127.0.0.1 and the thread that accepts on it, stopped by shutting the
// socket down (which wakes the blocked accept) and joining the thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace sim
{
// Listens on 127.0.0.1:port (0: a free port) and starts acceptLoop on its
// own thread; the port bound, or 0 when the socket cannot be made, bound or
// listened on (listenFd stays -1 then).
int StartLoopbackListener(int port, int& listenFd, std::atomic<bool>& stopping,
                          std::thread& acceptThread, std::function<void()> acceptLoop);
// Stops the accepting thread and closes the socket; FALSE when nothing was
// listening.
bool StopLoopbackListener(int& listenFd, std::atomic<bool>& stopping, std::thread& acceptThread);
} // namespace sim

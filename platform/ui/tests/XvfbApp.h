// An X server of the test's own (Xvfb on a free display, found with
// -displayfd) and the QApplication on it, for the tests that need a real X
// display (web pages, the window manager's part in minimising); the server
// is stopped (and waited for) when the tests end, and ends with the test
// process in any case.
#pragma once

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

class XvfbApp : public ::testing::Environment
{
public:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_pid = fork();
        if (m_pid == 0) {
            // The server goes with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string display;
        for (int waited = 0; waited < 10000 && display.find('\n') == std::string::npos; waited += 100) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[32];
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0)
                    break;
                display.append(buf, (size_t)n);
            }
        }
        close(fds[0]);
        ASSERT_NE(display.find('\n'), std::string::npos) << "Xvfb did not start";
        display = ":" + display.substr(0, display.find('\n'));
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "xvfb_test";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            for (int waited = 0; waited < 5000; waited += 50) {
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                    return;
                usleep(50 * 1000);
            }
            kill(m_pid, SIGKILL); // our own child, stuck
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    QApplication* m_app = nullptr;
};

inline ::testing::Environment* const g_xvfbApp = ::testing::AddGlobalTestEnvironment(new XvfbApp);

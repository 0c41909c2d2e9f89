/*
 * Sends requests to the program over a Unix stream socket and parses the answers. Ask() is the
 * base: it writes one line of tab-separated escaped words, then takes a head line and the
 * announced rows through ReadLine(), which keeps unread bytes in m_buf. Must() and One() turn a
 * refusal into a test failure, while the window searches and state checks use Ask() directly and
 * read a refusal as "no". Connect() has to succeed first, and a broken exchange of lines drops the
 * connection, so later requests report "not connected".
 */
#include "tests/e2e/AutomationClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/ui/AutomationChannel.h"

namespace
{
// A request the program does not answer within this is a failure (the
// channel itself gives up on the UI thread after 20 s).
const int kAnswerLimitMs = 30000;
} // namespace

CAutomationClient::~CAutomationClient() { Disconnect(); }

bool CAutomationClient::Connect(const std::string& path, int timeoutMs, std::string* error)
{
    Disconnect();
    sockaddr_un a{};
    // A path as long as sun_path is refused too, because the terminating zero needs the last byte.
    // The zeroed struct supplies it, as the copy below leaves it out.
    if (path.size() >= sizeof a.sun_path)
    {
        *error = "socket path too long: " + path;
        return false;
    }
    a.sun_family = AF_UNIX;
    memcpy(a.sun_path, path.c_str(), path.size());
    std::string last = "no socket yet";
    // Each attempt takes a fresh socket, and a failed one is closed before the next. The last
    // connect error is kept for the message.
    bool ok = WaitUntil(timeoutMs, [&] {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, (sockaddr*)&a, sizeof a) == 0)
        {
            m_fd = fd;
            return true;
        }
        last = strerror(errno);
        close(fd);
        return false;
    });
    if (!ok)
        *error = "cannot connect to " + path + ": " + last;
    return ok;
}

void CAutomationClient::Disconnect()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_buf.clear();
}

// Gives the next line without its newline. The limit covers the whole line, so bytes that trickle
// in don't extend it. What was read past the newline stays in m_buf for the next call.
bool CAutomationClient::ReadLine(std::string* line)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerLimitMs);
    while (m_buf.find('\n') == std::string::npos)
    {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                       .count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        int n = poll(&p, 1, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        char b[8192];
        ssize_t got = read(m_fd, b, sizeof b);
        if (got <= 0)
            return false;
        m_buf.append(b, (size_t)got);
    }
    size_t e = m_buf.find('\n');
    *line = m_buf.substr(0, e);
    m_buf.erase(0, e + 1);
    return true;
}

CAutomationClient::Reply CAutomationClient::Ask(const std::vector<std::string>& words)
{
    Reply r;
    if (m_fd < 0)
    {
        r.error = "not connected";
        return r;
    }
    // {"find", "12", "1010"} goes out as find, tab, 12, tab, 1010, newline. Escaping is done per
    // word, before the separators are added.
    std::string line;
    for (size_t i = 0; i < words.size(); ++i)
        line += (i ? "\t" : "") + CAutomationChannel::Escape(words[i]);
    line += '\n';
    size_t done = 0;
    while (done < line.size())
    {
        // send() may take only part of the line, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error here instead of a SIGPIPE that would end the test process.
        ssize_t n = send(m_fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
        {
            r.error = "the program closed the channel";
            Disconnect();
            return r;
        }
        done += (size_t)n;
    }
    std::string head;
    if (!ReadLine(&head))
    {
        // The connection is dropped because an answer arriving late would otherwise be taken for
        // that of the next request.
        r.error = "no answer from the program";
        Disconnect();
        return r;
    }
    // "ok 2" announces two row lines, and ok is set only after both were read. Another head is a
    // refusal, which leaves the connection usable.
    if (head.rfind("ok ", 0) == 0)
    {
        int n = atoi(head.c_str() + 3);
        for (int i = 0; i < n; ++i)
        {
            std::string row;
            if (!ReadLine(&row))
            {
                r.error = "the answer broke off";
                Disconnect();
                return r;
            }
            Row fields;
            CAutomationChannel::SplitFields(row, fields);
            r.rows.push_back(std::move(fields));
        }
        r.ok = true;
    }
    else
        r.error = head.rfind("error ", 0) == 0 ? CAutomationChannel::Unescape(head.substr(6)) : head;
    return r;
}

// The failure is recorded without ending the test, so callers go on with whatever rows came, often
// none.
CAutomationClient::Rows CAutomationClient::Must(const std::vector<std::string>& words)
{
    Reply r = Ask(words);
    if (!r.ok)
    {
        std::string request;
        for (auto& w : words)
            request += (request.empty() ? "" : " ") + w;
        ADD_FAILURE() << "request \"" << request << "\" refused: " << r.error;
    }
    return r.rows;
}

std::string CAutomationClient::One(const std::vector<std::string>& words)
{
    Rows rows = Must(words);
    return !rows.empty() && !rows[0].empty() ? rows[0][0] : std::string();
}

// The test runs at least once, even with a limit of 0, and a slow test can overrun the limit.
bool CAutomationClient::WaitUntil(int timeoutMs, const std::function<bool()>& test)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        if (test())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A refused "find" only means that this window lacks the control, so the search moves on.
std::string CAutomationClient::FindTopWith(int controlId)
{
    Reply windows = Ask({"windows"});
    for (const Row& w : windows.rows)
    {
        if (w.size() < 4 || w[3] != "1")
            continue;
        Reply found = Ask({"find", w[0], std::to_string(controlId)});
        if (found.ok)
            return w[0];
    }
    return std::string();
}

std::string CAutomationClient::FindTopCaption(const std::string& caption)
{
    Reply windows = Ask({"windows"});
    for (const Row& w : windows.rows)
        if (w.size() >= 4 && w[3] == "1" && w[2] == caption)
            return w[0];
    return std::string();
}

// A refused request counts as not visible, which lets waits for a window to close end when its
// handle is no longer known.
bool CAutomationClient::Visible(const std::string& h)
{
    Reply r = Ask({"state", h});
    return r.ok && !r.rows.empty() && r.rows[0][0] == "1";
}

bool CAutomationClient::Enabled(const std::string& h)
{
    Reply r = Ask({"state", h});
    return r.ok && !r.rows.empty() && r.rows[0].size() > 1 && r.rows[0][1] == "1";
}

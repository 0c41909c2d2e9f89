// The test's side of the program's automation channel: one connection to
// the program's socket, requests and their answers, and the waits a person
// makes (until a window shows, a text changes) with their limits.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CAutomationClient
{
public:
    using Row = std::vector<std::string>;
    using Rows = std::vector<Row>;
    struct Reply
    {
        bool ok = false;
        std::string error; // the channel's reason, or what went wrong on the link
        Rows rows;
    };

    CAutomationClient() = default;
    ~CAutomationClient();
    CAutomationClient(const CAutomationClient&) = delete;
    CAutomationClient& operator=(const CAutomationClient&) = delete;

    // Connects to the socket, trying again until it is there or timeoutMs
    // passed (the program makes it as it starts).
    bool Connect(const std::string& path, int timeoutMs, std::string* error);
    void Disconnect();
    bool Connected() const { return m_fd >= 0; }

    Reply Ask(const std::vector<std::string>& words);
    // The request must succeed: its first field of its first row ("" when
    // it has none). A refused request is a test failure naming the request.
    std::string One(const std::vector<std::string>& words);
    Rows Must(const std::vector<std::string>& words);

    // Polls test every 50 ms until it holds or timeoutMs passed.
    static bool WaitUntil(int timeoutMs, const std::function<bool()>& test);

    // ---- the requests the test makes often ----
    // Top-level windows shown now whose descendants hold a control of that
    // id ("" when none).
    std::string FindTopWith(int controlId);
    // The first shown top-level window with that caption ("" when none).
    std::string FindTopCaption(const std::string& caption);
    std::string Find(const std::string& root, int id) { return One({"find", root, std::to_string(id)}); }
    std::string Text(const std::string& h) { return One({"text", h}); }
    bool Visible(const std::string& h);
    bool Enabled(const std::string& h);

private:
    bool ReadLine(std::string* line);
    int m_fd = -1;
    std::string m_buf;
};

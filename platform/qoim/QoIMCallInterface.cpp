// The messaging stand-in: records the calls and reports that no messaging
// client is installed.
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/qoim/QoIMRecord.h"

namespace
{
// Each start or exit request is turned into a QoIMCall, appended to one process-wide queue, and
// followed by a notice on stderr. Readers get a copy of the queue, so later calls do not change
// what they hold. g_lock guards every access to the queue.
constexpr size_t kKept = 64;
constexpr size_t kFieldMax = 64; // a longer text is cut

std::mutex g_lock;
std::deque<QoIMCall> g_calls;

std::string Field(const char* s)
{
    // Null becomes an empty string, which is why QoIMStart notes a null peer separately in
    // hasPeer.
    std::string v = s ? s : "";
    if (v.size() > kFieldMax)
        v.resize(kFieldMax);
    return v;
}

void Record(QoIMCall call)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.push_back(std::move(call));
    // The oldest call goes first: a 65th entry pushes out the first.
    while (g_calls.size() > kKept)
        g_calls.pop_front();
}
} // namespace

const char* QoIMNotInstalledText() { return "the instant-messaging client is not installed"; }

void QoIMStart(const char* customer, const char* password, int mode, const char* peer)
{
    QoIMCall c;
    c.function = "QoIMStart";
    c.customer = Field(customer);
    // Only this flag is derived from the password; null and "" both count as not given.
    c.passwordGiven = password && *password;
    c.mode = mode;
    c.hasPeer = peer != nullptr;
    c.peer = Field(peer);
    Record(c);
    std::fprintf(stderr, "QoIMStart: %s\n", QoIMNotInstalledText());
}

void QoIMExit()
{
    QoIMCall c;
    c.function = "QoIMExit";
    Record(c);
    std::fprintf(stderr, "QoIMExit: %s\n", QoIMNotInstalledText());
}

std::vector<QoIMCall> QoIMRecordedCalls()
{
    std::lock_guard<std::mutex> g(g_lock);
    return std::vector<QoIMCall>(g_calls.begin(), g_calls.end());
}

void QoIMClearRecord()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.clear();
}

// The loopback exchange for tests: a SimServer with the fixture exchange of
// sim/data/ on a free loopback port and its web side on another, started
// in-process. The customers,
// passwords and products below are those of the fixture (sim/data/README.md).
#pragma once

#include <memory>
#include <string>

#include "sim/SimExchange.h"
#include "sim/SimHttpServer.h"
#include "sim/SimServer.h"

namespace testsupport
{
struct SimCustomer
{
    const char* number;   // customer number (605)
    const char* password; // trading password as typed
    const char* fundPassword;
    const char* bankPassword; // empty when the customer has no bank account
    const char* name;
    const char* account;   // main product account (2012)
    const char* idNumber;  // identity document number (711)
};

// An investor with funds, holdings of 100001, 100002 and 100005 and a bank account.
inline constexpr SimCustomer kSimInvestor{"010000000001", "111111", "123456", "654321", "张伟",
                                          "A000000001", "110101198001010011"};
// A second investor (holding of 100003), no password change on record.
inline constexpr SimCustomer kSimInvestor2{"010000000002", "222222", "234567", "765432", "李娜",
                                           "A000000002", "310101198502020022"};
// The market maker whose orders make the book of every product.
inline constexpr SimCustomer kSimMaker{"010000000009", "999999", "999999", "999999", "鼎信做市",
                                       "M000000009", "91110000MA00000009"};
// A customer whose account state refuses the login (302001 tag 9107 = 1).
inline constexpr SimCustomer kSimRefused{"010000000004", "444444", "444444", "", "王芳",
                                         "A000000004", "440101199004040044"};

class SimFixture
{
public:
    struct Options
    {
        std::string dataDir;  // empty: the source tree's sim/data
        int tickerMs = 0;     // quote moves every so many ms; 0 none
        int pushEveryMs = 200; // the intraday push interval
    };
    SimFixture();
    explicit SimFixture(const Options& options);
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    // False when the data did not load or no port could be had; Error() says why.
    bool ok() const { return m_port != 0; }
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    // The web side (single sign-on, pages, update files): http://127.0.0.1:HttpPort()/
    int HttpPort() const { return m_http ? m_http->Port() : 0; }
    // The address as the client's server list writes it: "127.0.0.1@port/TCP".
    std::string Address() const;

    sim::SimServer& Server() { return *m_server; }
    sim::SimExchange& Exchange() { return *m_exchange; }
    sim::SimHttpServer& Http() { return *m_http; }

    // The fixture folder of the source tree.
    static std::string DataDir();

private:
    std::unique_ptr<sim::SimExchange> m_exchange;
    std::unique_ptr<sim::SimServer> m_server;
    std::unique_ptr<sim::SimHttpServer> m_http;
    int m_port = 0;
    std::string m_error;
};
} // namespace testsupport

// The session layer's tests against the loopback trading server: a server
// with the tests' own business functions and a connection of the program's
// class, connected and authenticated.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "session/TradeFixComm.h"
#include "sim/SimServer.h"

namespace sessiontest
{
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 5)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Answers with these rows (each a list of items).
inline sim::Handler Rows(std::vector<sim::Items> rows)
{
    return [rows](sim::Session&, const sim::Request&, sim::Reply& reply)
    {
        for (auto& r : rows)
            reply.Row(r);
    };
}

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(server.Start(), 0);
        address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
    }
    void Connect() { ASSERT_TRUE(comm.Connect(address.c_str())) << (const char*)comm.GetErrorText(); }
    // The items of the last request of a function the server saw.
    sim::Items LastRequest(const std::string& function)
    {
        sim::Items found;
        for (auto& r : server.Requests())
            if (r.function == function)
                found = r.items;
        return found;
    }

    sim::SimServer server;
    CTradeFixComm comm;
    std::string address;
};
} // namespace sessiontest

// The set-up the connection tests share: a loopback trading server on a
// free port, the connection text that reaches it and a connection object,
// and a bounded wait for a condition.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "comm/StdFixComm.h"
#include "sim/SimServer.h"

namespace commtest
{
// True as soon as done() is; false when it is not within ms milliseconds.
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

class LoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(server.Start(), 0);
        address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
    }
    bool Connect() { return comm.Connect(address.c_str()); }

    sim::SimServer server;
    OrloComm::CStdFixComm comm;
    std::string address;
};
} // namespace commtest

// A wire client logged in as one fixture customer, with the customer's
// fields for account requests at hand.
#pragma once

#include "sim/SimPassword.h"
#include "sim/tests/SimWireClient.h"
#include "tests/support/SimFixture.h"

namespace simtest
{
class CustomerClient : public WireClient
{
public:
    // Logs in from the given station text (another terminal is another
    // station: a customer's login does not reach it).
    CustomerClient(testsupport::SimFixture& sim, const testsupport::SimCustomer& c,
                   const std::string& station = "127.0.0.1")
        : WireClient(sim.Port()), customer(c)
    {
        SetStation(station);
        loggedIn = ok() && Handshake(sim.Server().Key()) &&
                   Call(190101, Items()
                                    .Add(605, c.number)
                                    .Add(598, ScramblePassword(c.password))
                                    .Add(781, 0)
                                    .Add(3071, "Tessam")
                                    .Add(3072, "3.0.3"))
                           .at(0)
                           .GetLong(507) == 1;
    }
    // 605, 598 and 781 = 0, as every account request starts.
    Items Sig() const
    {
        Items i;
        i.Add(605, customer.number).Add(598, ScramblePassword(customer.password)).Add(781, 0);
        return i;
    }
    Items Sig(const Items& more) const
    {
        Items i = Sig();
        for (auto& [t, v] : more.list())
            i.Add(t, v);
        return i;
    }
    // The first row of an answer (an empty row when none came).
    Items One(int function, const Items& items)
    {
        auto rows = Call(function, items);
        return rows.empty() ? Items() : rows[0];
    }
    const testsupport::SimCustomer& customer;
    bool loggedIn = false;
};

inline double Num(const Items& row, int tag)
{
    return strtod(row.Get(tag).c_str(), nullptr);
}
} // namespace simtest

// The fault modes the program's --fault option names, against a logged-in
// link of the fixture exchange: the link comes up, then misbehaves as told.
#include <gtest/gtest.h>

#include "sim/tests/SimTestClient.h"

using namespace sim;
using simtest::WireClient;
using testsupport::SimFixture;

TEST(FaultModes, NamesParseAndUnknownOnesAreRefused)
{
    Faults f;
    EXPECT_TRUE(ParseFaultMode("drop", f));
    EXPECT_EQ(f.closeAfterPackets, 0);
    EXPECT_TRUE(f.everyAnswer);
    EXPECT_TRUE(ParseFaultMode("drop:7", f));
    EXPECT_EQ(f.dropAtPacket, 7);
    EXPECT_TRUE(ParseFaultMode("stall", f));
    EXPECT_TRUE(f.stall);
    EXPECT_TRUE(ParseFaultMode("oversized", f));
    EXPECT_EQ(f.badLength, 5000);
    EXPECT_TRUE(ParseFaultMode("silent-handshake", f));
    EXPECT_TRUE(f.silentHandshake);
    EXPECT_TRUE(ParseFaultMode("close-in-handshake", f));
    EXPECT_TRUE(f.closeInHandshake);
    EXPECT_TRUE(ParseFaultMode("bare-handshake", f));
    EXPECT_TRUE(f.bareHandshakeAnswer);
    EXPECT_TRUE(ParseFaultMode("handshake-pushes", f));
    EXPECT_GT(f.pushesDuringHandshake, 0);
    EXPECT_FALSE(f.silentHandshake); // each name sets its fault alone
    for (const char* bad : {"", "drop:", "drop:x", "drop:-1", "drop:99999999999", "explode"})
        EXPECT_FALSE(ParseFaultMode(bad, f)) << bad;
}

TEST(FaultModes, EachModeLetsTheHandshakeThroughThenActs)
{
    struct Case
    {
        const char* mode;
        bool answered; // the first business request gets its answer
    } cases[] = {{"drop", false}, {"stall", false}, {"garbage", false}, {"oversized", false},
                 {"truncate", false}, {"drop:3", true}};
    for (auto& c : cases)
    {
        SimFixture sim;
        ASSERT_TRUE(sim.ok());
        Faults f;
        ASSERT_TRUE(ParseFaultMode(c.mode, f));
        sim.Server().SetFaults(f);
        WireClient client(sim.Port());
        ASSERT_TRUE(client.Handshake(sim.Server().Key())) << c.mode;
        auto rows = client.Call(101002, Items());
        bool answered = client.LastAnswerComplete() && rows.size() == 1 && rows[0].GetLong(507) == 1;
        EXPECT_EQ(answered, c.answered) << c.mode;
        if (std::string(c.mode) == "drop:3")
        {
            // Two handshake answers and one answer make three packets: the
            // next answer finds the link gone.
            client.Call(101002, Items());
            EXPECT_FALSE(client.LastAnswerComplete());
        }
    }
}

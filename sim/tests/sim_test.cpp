// The loopback server against a minimal client written here from the wire
// format (not the client library), so the server is checked on its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include "sim/SimServer.h"
#include "sim/tests/SimWireClient.h"

using namespace sim;
using simtest::WireClient;

namespace
{
// Starts a server for each test and talks to it packet by packet through a small wire client.
// Every exchange begins with a handshake using the server's key, and later packets are read back
// with their headers, so flags and framing are checked as well as values. Faults are set on the
// shared server object and act on whichever client comes next, so the moment they are set matters.
class SimTest : public ::testing::Test
{
protected:
    // Zero from Start means that there is no server to connect to.
    void SetUp() override { ASSERT_NE(server.Start(), 0); }
    SimServer server;
};
} // namespace

TEST_F(SimTest, HandshakeRecordsTheNineFieldsAndKeysTheSession)
{
    WireClient c(server.Port());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.Handshake(server.Key()));
    HandshakeRecord rec = server.LastHandshake();
    ASSERT_EQ(rec.fields.size(), 9u);
    EXPECT_EQ(rec.fields[0], "quembly");
    EXPECT_EQ(rec.fields[2], "ABCDEFGH");
    EXPECT_EQ(rec.fields[3], "0");
    // The raw text ends with a separator, yet it must split into nine fields, not ten.
    EXPECT_EQ(rec.raw.back(), ',');

    // The raw value contains the byte that ends values in compact bodies, so it must survive
    // unsplit. The literal is in two parts because "\x01b" would be read as a single hex escape.
    c.Send(990001, Items().Add(10, "你好").AddRaw(std::string("a\x01" "b", 3)));
    Header h;
    Items row = c.ReadRow(&h);
    EXPECT_TRUE(h.bodyFlags & kBodyEnciphered);
    EXPECT_TRUE(h.msgFlags & kMsgLast);
    EXPECT_EQ(row.Get(10), "你好");
    // The value given to AddRaw comes back under tag 96.
    EXPECT_EQ(row.Get(96), std::string("a\x01" "b", 3));
    auto reqs = server.Requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_TRUE(reqs.back().header.bodyFlags & kBodyEnciphered);
}

TEST_F(SimTest, RefusalsCarryTheServersText)
{
    Faults handshake, login;
    handshake.refuseHandshake = "服务器拒绝";
    login.refuseLogin = "登录拒绝";
    struct Case
    {
        Faults faults;
        std::string user;
        std::string want;
    } cases[] = {
        {handshake, "quembly", "服务器拒绝"},
        {login, "quembly", "登录拒绝"},
        {Faults(), "intruder", "通信认证失败"},
    };
    // Each round replaces the faults of the one before; the last has none, so its refusal comes
    // from the user name alone.
    for (auto& tc : cases)
    {
        server.SetFaults(tc.faults);
        WireClient c(server.Port());
        std::string refusal;
        EXPECT_FALSE(c.Handshake(server.Key(), tc.user, "horplane", &refusal));
        EXPECT_EQ(refusal, tc.want);
    }
}

TEST_F(SimTest, MultiRowCompactAndCompressedAnswers)
{
    WireClient c(server.Port());
    ASSERT_TRUE(c.Handshake(server.Key()));
    c.Send(990002, Items().Add(1, 3));
    for (int i = 0; i < 3; ++i)
    {
        Header h;
        Items row = c.ReadRow(&h);
        EXPECT_EQ(row.GetLong(1), i);
        // Only the third of the three rows may carry the flag, since a reader stops there.
        EXPECT_EQ(bool(h.msgFlags & kMsgLast), i == 2);
    }

    c.Send(990003, Items().Add(1, 2));
    Header h;
    std::string body;
    ASSERT_TRUE(c.Read(h, body));
    EXPECT_TRUE(h.bodyFlags & kBodyCompact);
    ASSERT_TRUE(c.Read(h, body));
    // Compact rows carry no tags: values stand in a fixed order, each ended by \x01, the last one
    // too.
    EXPECT_EQ(body, std::string("1\x01" "1\x01" "第1行\x01" "1.5\x01"));

    c.Send(990004, Items().Add(1, 40).Add(2, 100));
    std::string zipped;
    int pieces = 0;
    do
    {
        ASSERT_TRUE(c.Read(h, body));
        EXPECT_TRUE(h.bodyFlags & kBodyCompressed);
        // The pieces are cuts of one zlib stream, so none is unpacked until all are joined.
        zipped += body;
        ++pieces;
    } while (!(h.bodyFlags & kBodyLastPiece));
    EXPECT_GT(pieces, 1);
    std::string inner(32768, '\0');
    // Holds the buffer size going in and the unpacked size coming out; uncompress fails if 32768
    // bytes are too few.
    uLongf len = inner.size();
    ASSERT_EQ(uncompress((Bytef*)inner.data(), &len, (const Bytef*)zipped.data(), zipped.size()),
              Z_OK);
    inner.resize(len);
    int records = 0;
    for (size_t at = 0; at < inner.size();)
    {
        Header ih = ReadHeader((const unsigned char*)inner.data() + at);
        // The length counts the header too, so this also guarantees that the loop moves forward; a
        // zero would keep it at the same record.
        ASSERT_GE(ih.length, 12);
        ++records;
        at += ih.length;
        if (at == inner.size())
        {
            EXPECT_TRUE(ih.msgFlags & kMsgLast);
        }
    }
    EXPECT_EQ(records, 40);
}

TEST_F(SimTest, SubscriptionsPushAndCanBeEndedByTheServer)
{
    WireClient c(server.Port());
    ASSERT_TRUE(c.Handshake(server.Key()));
    c.Send(990007, Items().Add(1, 2).Add(2, 5).Add(220, "KEY"), kKindSubscribe);
    Items answer = c.ReadRow();
    std::string id = answer.Get(384);
    ASSERT_FALSE(id.empty());
    for (int i = 0; i < 2; ++i)
    {
        Header h;
        Items push = c.ReadRow(&h);
        EXPECT_EQ(h.kind, kKindPush);
        EXPECT_EQ(push.Get(384), id);
        EXPECT_EQ(push.Get(2), "KEY");
    }
    // After the two pushes asked for, the end arrives as a push too; only the control flag sets it
    // apart from data.
    Header h;
    Items end = c.ReadRow(&h);
    EXPECT_EQ(h.kind, kKindPush);
    EXPECT_TRUE(h.msgFlags & kMsgControl);
    EXPECT_EQ(end.GetLong(35), 14);
    EXPECT_EQ(end.Get(384), id);
}

// Faults are set after each handshake, so that they strike the answer and not the handshake
// itself.
TEST_F(SimTest, FaultsBreakTheLinkAsOrdered)
{
    {
        WireClient c(server.Port());
        ASSERT_TRUE(c.Handshake(server.Key()));
        Faults f;
        f.closeAfterPackets = 1;
        server.SetFaults(f);
        // Three rows are asked for, so closing after one packet breaks the link in the middle of
        // an answer.
        c.Send(990002, Items().Add(1, 3));
        Header h;
        std::string body;
        EXPECT_TRUE(c.Read(h, body));
        EXPECT_FALSE(c.Read(h, body));
    }
    {
        WireClient c(server.Port());
        ASSERT_TRUE(c.Handshake(server.Key()));
        Faults f;
        f.badLength = 5000;
        server.SetFaults(f);
        c.Send(990001, Items());
        Header h;
        std::string body;
        EXPECT_FALSE(c.Read(h, body));
        // the fault was one-shot
        WireClient d(server.Port());
        ASSERT_TRUE(d.Handshake(server.Key()));
        d.Send(990001, Items().Add(5, "x"));
        EXPECT_EQ(d.ReadRow().Get(5), "x");
    }
    {
        WireClient c(server.Port());
        ASSERT_TRUE(c.Handshake(server.Key()));
        Faults f;
        f.truncate = true;
        server.SetFaults(f);
        c.Send(990001, Items().Add(5, "truncated"));
        Header h;
        std::string body;
        EXPECT_FALSE(c.Read(h, body));
    }
}

TEST_F(SimTest, KeyRoundTripsThroughPemFile)
{
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char dir[] = "/tmp/simkeyXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string path = std::string(dir) + "/key.pem";
    ASSERT_TRUE(server.Key().SavePem(path));
    auto loaded = RsaKeyPair::LoadPem(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ModulusHex(), server.Key().ModulusHex());
    // Hexadecimal, so the exponent is 17; the 256 digits below make a 1024-bit modulus.
    EXPECT_EQ(loaded->ExponentHex(), "11");
    EXPECT_EQ(loaded->ModulusHex().size(), 256u);
    // The file goes first, as rmdir removes only an empty directory.
    unlink(path.c_str());
    rmdir(dir);
}

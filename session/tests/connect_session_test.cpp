// Connection set-up over the server list and proxies, the preferred address,
// the terminal identity in every request header, the server key pinned on
// first use, the server entries and proxy settings of the profile, and the
// login with both password modes on the wire.
#include <gtest/gtest.h>

#include "comm/StdFixComm.h"
#include "records/Configure.h"
#include "session/ConnectSession.h"
#include "session/FixRequest.h"
#include "session/PasswordTransport.h"
#include "session/ProgramState.h"
#include "session/ServerList.h"
#include "session/TerminalIdentity.h"
#include "session/TradeFixComm.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

namespace
{
// A port on which nothing listens: the connection is refused at once.
const char kDead[] = "127.0.0.1@1/TCP";

std::vector<std::string> HeaderFields(const sim::Request& r)
{
    std::vector<std::string> fields;
    std::string text = r.items.Get(8), piece;
    for (char c : text)
        if (c == '|')
        {
            fields.push_back(piece);
            piece.clear();
        }
        else
            piece += c;
    fields.push_back(piece);
    return fields;
}

class ConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProfileName(dir.file("Brindlecove.INI").c_str());
        for (auto& s : sims)
            ASSERT_TRUE(s.ok()) << s.Error();
    }
    void TearDown() override
    {
        if (g_pSession)
        {
            g_pSession->Close();
            delete g_pSession;
            g_pSession = nullptr;
        }
    }
    std::string Address(int i) { return sims[i].Address(); }
    // A function every sim answers, to see which one a connection reached.
    int WhichSim()
    {
        for (int i = 0; i < 3; ++i)
            sims[i].Server().ClearRequests();
        CFixRequest* r = CFixRequest::Create(g_pSession);
        r->SetFunction(101007);
        r->SetString(697, "9999");
        r->SetString(1022, "0173");
        r->SendAndWait();
        CFixRequest::Release(r);
        for (int i = 0; i < 3; ++i)
            if (!sims[i].Server().Requests().empty())
                return i;
        return -1;
    }

    testsupport::TempDir dir;
    testsupport::SimFixture sims[3];
};
} // namespace

TEST_F(ConnectTest, PreferredAddressFirstThenTheListInOrder)
{
    struct Case
    {
        std::vector<std::string> list;
        std::string preferred;
        int expected; // which sim; -2 any of them
    } cases[] = {
        {{Address(0), Address(1), Address(2)}, Address(1), 1},
        // ':' between host and port matches the list's '@'.
        {{Address(0), Address(1), Address(2)},
         "127.0.0.1:" + std::to_string(sims[2].Port()) + "/TCP", 2},
        // A dead preferred address: the others in list order.
        {{kDead, Address(1), Address(0)}, kDead, 1},
        // Not in the list: some item first, then the others.
        {{kDead, "127.0.0.1@2/TCP", Address(0)}, "10.9.9.9@9/TCP", 0},
        {{Address(0), Address(1), Address(2)}, "", -2},
    };
    for (const Case& c : cases)
    {
        CString list;
        for (auto& a : c.list)
            list += (list.IsEmpty() ? "" : ";") + CString(a.c_str());
        CString preferred(c.preferred.c_str()), error;
        ASSERT_TRUE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr))
            << (const char*)error;
        int which = WhichSim();
        if (c.expected == -2)
            EXPECT_GE(which, 0);
        else
            EXPECT_EQ(which, c.expected) << c.preferred;
        // The address used, written "%s@%d/%s"; the others kept for
        // reconnection.
        std::string port = std::to_string(sims[which].Port());
        EXPECT_EQ(preferred, ("127.0.0.1@" + port + "/TCP").c_str());
        EXPECT_EQ(g_pSession->GetServers().size(), c.list.size());
        EXPECT_TRUE(g_pSession->GetAutoReconnect());
        TearDown();
    }
}

TEST_F(ConnectTest, NoAddressConnectsGivesTheLastError)
{
    CString list = CString(kDead) + ";127.0.0.1@2/TCP", preferred, error;
    EXPECT_FALSE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    EXPECT_EQ(g_pSession, nullptr);
    EXPECT_FALSE(error.IsEmpty());
    CString empty, none;
    EXPECT_FALSE(ConnectSession(&g_pSession, empty, preferred, none, FALSE, nullptr, nullptr));
    EXPECT_FALSE(none.IsEmpty());
    // A proxy block of type 5 with port 0 is ignored: the link goes direct.
    tagPROXYINFO proxy{};
    strcpy(proxy.szHost, "127.0.0.1");
    proxy.nType = 5;
    proxy.nPort = 0;
    CString live(Address(0).c_str());
    EXPECT_TRUE(ConnectSession(&g_pSession, live, preferred, error, FALSE, &proxy, nullptr));
}

TEST_F(ConnectTest, TerminalIdentityAndHeaderSettingsInEveryRequest)
{
    WriteConfigure("SYSTEM", "WTGY", "OPER0001");
    g_nOrderMethod = 32;
    CString list(Address(0).c_str()), preferred, error;
    ASSERT_TRUE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    ASSERT_EQ(WhichSim(), 0);
    sim::Request sent = sims[0].Server().Requests().back();
    std::vector<std::string> header = HeaderFields(sent);
    ASSERT_GE(header.size(), 6u);
    EXPECT_EQ(header[0], "3");
    EXPECT_EQ(header[1], "OPER0001");
    EXPECT_EQ(header[2], "32");
    std::string station = header[3];
    EXPECT_EQ(station, (const char*)g_strMachineInfo);
    // W<station>,<disk or volume serial>,L<address>,<12 hex digits>
    ASSERT_EQ(station.substr(0, 1), "W");
    size_t l = station.find(",L127.0.0.1,");
    ASSERT_NE(l, std::string::npos) << station;
    EXPECT_EQ(station.size() - (l + 12), 12u) << station;
    // The handshake carried the program's name and version.
    auto fields = sims[0].Server().LastHandshake().fields;
    EXPECT_NE(std::find(fields.begin(), fields.end(), "Tessam"), fields.end());
    EXPECT_NE(std::find(fields.begin(), fields.end(), "3.0.3"), fields.end());

    // A second login in the same process sends the same station text.
    TearDown();
    CString again(Address(1).c_str());
    ASSERT_TRUE(ConnectSession(&g_pSession, again, preferred, error, FALSE, nullptr, nullptr));
    ASSERT_EQ(WhichSim(), 1);
    EXPECT_EQ(HeaderFields(sims[1].Server().Requests().back())[3], station);
}

TEST_F(ConnectTest, ServerKeyIsPinnedOnFirstUseAndAChangedKeyRefused)
{
    CString list(Address(0).c_str()), preferred, error;
    ASSERT_TRUE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    std::string fingerprint = g_pSession->GetServerKeyFingerprint();
    ASSERT_FALSE(fingerprint.empty());
    std::string key = "127.0.0.1@" + std::to_string(sims[0].Port()) + "/tcp";
    EXPECT_EQ(ReadConfigure("SERVERKEY", key.c_str(), ""), fingerprint.c_str());
    TearDown();
    // The same key again: accepted.
    ASSERT_TRUE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    TearDown();
    // Another key at that address: refused with its own text, and the pin
    // stays as it was.
    WriteConfigure("SERVERKEY", key.c_str(), std::string(64, 'a').c_str());
    EXPECT_FALSE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    EXPECT_EQ(g_pSession, nullptr);
    EXPECT_EQ(error, g_szServerKeyChanged);
    EXPECT_EQ(ReadConfigure("SERVERKEY", key.c_str(), ""), std::string(64, 'a').c_str());
}

TEST_F(ConnectTest, HandshakeCredentialsComeFromTheSettings)
{
    sims[0].Server().SetCredentials("someone", "secret");
    CString list(Address(0).c_str()), preferred, error;
    EXPECT_FALSE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    EXPECT_FALSE(error.IsEmpty());
    WriteConfigure("SYSTEM", "COMMUSER", "someone");
    WriteConfigure("SYSTEM", "COMMPASSWORD", "secret");
    EXPECT_TRUE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr))
        << (const char*)error;
}

TEST_F(ConnectTest, LoginWithBothPasswordModes)
{
    CString list(Address(0).c_str()), preferred, error;
    ASSERT_TRUE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    struct Case
    {
        const char* password;
        int mode;
        bool accepted;
    } cases[] = {{testsupport::kSimInvestor.password, 0, true},
                 {testsupport::kSimInvestor.password, 3, true},
                 {"654321", 0, false},
                 {"654321", 3, false}};
    for (const Case& c : cases)
    {
        char buffer[PASSWORD_BUFFER_SIZE];
        ASSERT_TRUE(MakeTransportPassword(c.password, c.mode, buffer, nullptr));
        CFixRequest* r = CFixRequest::Create(g_pSession);
        r->SetFunction(190101);
        r->SetString(605, testsupport::kSimInvestor.number);
        r->SetString(598, buffer);
        r->SetLong(781, c.mode);
        r->SetString(3071, "Tessam");
        r->SetString(3072, "3.0.3");
        r->SendAndWait();
        ASSERT_TRUE(r->NextRow());
        EXPECT_EQ(r->GetLong(507) > 0, c.accepted) << c.mode << " " << (const char*)r->GetErrorText();
        CFixRequest::Release(r);
        sim::Items sent = sims[0].Server().Requests().back().items;
        EXPECT_EQ(sent.Get(781), std::to_string(c.mode));
        EXPECT_NE(sent.Get(598), c.password);
        EXPECT_EQ(sent.Get(598).size(), c.mode == 3 ? 44u : 8u);
    }
}

TEST(ServerEntries, ParsedNormalisedAndFound)
{
    struct Case
    {
        const char* address;
        bool ok;
        const char* host;
        int port;
        const char* protocol;
    } cases[] = {{"10.0.0.5@8000/TCP", true, "10.0.0.5", 8000, "TCP"},
                 {"trade.example.com,7000/tcp", true, "trade.example.com", 7000, "tcp"},
                 {"host:9/SPX", true, "host", 9, "SPX"},
                 {"0000000A.00C0DFA8B2C1@8000/SPX", true, "0000000A.00C0DFA8B2C1", 8000, "SPX"},
                 {"10.0.0.5@8000", false, "", 0, ""},
                 {"10.0.0.5/TCP", false, "", 0, ""}};
    for (const Case& c : cases)
    {
        CString host, protocol;
        int port = -1;
        EXPECT_EQ(ParseServerAddress(c.address, host, port, protocol) != 0, c.ok) << c.address;
        if (c.ok)
        {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
            EXPECT_EQ(protocol, c.protocol);
        }
    }
    EXPECT_EQ(NormalizeServerEntry("主站,trade.example.com,7000/TCP;bad;10.0.0.1:80/Tcp"),
              "主站,TRADE.EXAMPLE.COM@7000/tcp;10.0.0.1@80/tcp");
    EXPECT_EQ(NormalizeServerEntry(",1.2.3.4@5/TCP"), "");
    EXPECT_EQ(NormalizeServerEntry("名字,bad"), "");
    EXPECT_EQ(NormalizeServerEntry("名字"), "");

    CStringArray entries;
    entries.Add("主站,A@1/tcp;B@2/tcp");
    entries.Add("备站,C@3/tcp");
    entries.Add("空站");
    EXPECT_EQ(FindServerEntry(entries, "备站"), 1);
    EXPECT_EQ(FindServerEntry(entries, "B@2/tcp"), 0);
    EXPECT_EQ(FindServerEntry(entries, "b@2/tcp"), -1);
    EXPECT_EQ(FindServerEntry(entries, "A@1/tcp;B@2/tcp"), -1);
    CString name = "x", addresses = "y";
    SplitServerEntry(entries, 2, name, addresses);
    EXPECT_EQ(name, "空站");
    EXPECT_EQ(addresses, "");
    SplitServerEntry(entries, 3, name, addresses);
    EXPECT_EQ(name, "空站");
}

TEST(ServerEntries, ReadFromTheProfileUpToTheFirstEmptyKey)
{
    testsupport::TempDir dir;
    SetProfileName(dir.file("Brindlecove.INI").c_str());
    WriteConfigure("SERVER", "SERVER1", "主站,a@1/TCP");
    WriteConfigure("SERVER", "SERVER2", "坏,nothing");
    WriteConfigure("SERVER", "SERVER3", "备站,b@2/TCP;c:3/SPX");
    WriteConfigure("SERVER", "SERVER5", "不读,d@4/TCP");
    CStringArray entries;
    entries.Add("stale");
    ReadServerList(entries, "SERVER", "SERVER");
    ASSERT_EQ(entries.GetSize(), 2);
    EXPECT_EQ(entries[0], "主站,A@1/tcp");
    EXPECT_EQ(entries[1], "备站,B@2/tcp;C@3/spx");
}

TEST(ProxySettings, ProtectedPasswordReadBackAndPlainAccepted)
{
    testsupport::TempDir dir;
    SetProfileName(dir.file("Brindlecove.INI").c_str());
    WriteConfigure("SERVER", "PROXYTYPE", 5);
    WriteConfigure("SERVER", "PROXYADDR", "proxy.example.com");
    WriteConfigure("SERVER", "PROXYPORT", 1080);
    WriteConfigure("SERVER", "PROXYUSER", std::string(40, 'u').c_str());
    CString stored = ProtectProxyPassword("p@ss:word");
    ASSERT_FALSE(stored.IsEmpty());
    EXPECT_EQ(stored.Find("p@ss"), -1);
    WriteConfigure("SERVER", "PROXYPASSWORD", stored);
    tagPROXYINFO proxy;
    ASSERT_TRUE(ReadProxySettings("SERVER", &proxy));
    EXPECT_EQ(proxy.nType, 5);
    EXPECT_STREQ(proxy.szHost, "proxy.example.com");
    EXPECT_EQ(proxy.nPort, 1080);
    EXPECT_EQ(strlen(proxy.szUser), 31u);
    EXPECT_STREQ(proxy.szPassword, "p@ss:word");

    // A plain value (written before protection) is used as it is.
    WriteConfigure("SERVER", "PROXYPASSWORD", "plain");
    ASSERT_TRUE(ReadProxySettings("SERVER", &proxy));
    EXPECT_STREQ(proxy.szPassword, "plain");
    // A protected value that was changed opens to nothing, never to itself.
    std::string bad = (const char*)stored;
    bad[bad.size() / 2] = bad[bad.size() / 2] == 'A' ? 'B' : 'A';
    WriteConfigure("SERVER", "PROXYPASSWORD", bad.c_str());
    ASSERT_TRUE(ReadProxySettings("SERVER", &proxy));
    EXPECT_STREQ(proxy.szPassword, "");
    // Types other than 4, 5 and 80: FALSE and a clear block.
    WriteConfigure("SERVER", "PROXYTYPE", 3);
    EXPECT_FALSE(ReadProxySettings("SERVER", &proxy));
    EXPECT_EQ(proxy.nType, 3);
    EXPECT_STREQ(proxy.szHost, "");
    EXPECT_EQ(ProtectProxyPassword(""), "");
}

TEST(DiskSerial, HexDecodedOrTextAndPairsSwapped)
{
    struct Case
    {
        const char* reported;
        const char* serial;
    } cases[] = {
        {"353433323", "53433323"},     // an odd count of hex digits: taken as text
        {"3534333231", "4523"},         // five bytes: the last one is lost
        {"35343332", "4523"},           // hex "5432", each pair swapped
        {"2020353433324141", "4523AA"}, // blanks trimmed
        {"WD-ABC", "DWA-CB"},           // not hex: the text itself, swapped
        {"WD-ABCD", "DWA-CB"},          // odd length: the last character is lost
        {"  ", ""},                     // hex of zeros: nothing
        {"AB\x01" "C", ""},             // not printable
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeDiskSerial(c.reported), c.serial) << c.reported;
}

// With the timing flag (which the program never sets) the server's own list
// is tried first, its smallest number first; when none of it connects, the
// list as given is.
TEST_F(ConnectTest, TimingFlagTriesTheServersOwnList)
{
    sims[0].Server().SetServerList({{Address(1), 50}, {Address(2), 10}});
    CString list(Address(0).c_str()), preferred, error;
    ASSERT_TRUE(ConnectSession(&g_pSession, list, preferred, error, TRUE, nullptr, nullptr))
        << (const char*)error;
    EXPECT_EQ(WhichSim(), 2);
    EXPECT_NE(list.Find(std::to_string(sims[1].Port()).c_str()), -1);
    TearDown();

    sims[0].Server().SetServerList({{kDead, 1}});
    CString again(Address(0).c_str());
    ASSERT_TRUE(ConnectSession(&g_pSession, again, preferred, error, TRUE, nullptr, nullptr))
        << (const char*)error;
    EXPECT_EQ(WhichSim(), 0);
}

// Each failure of the handshake reaches the login as its own text: a key the
// pin refuses, a server that does not answer, a link closed mid-handshake.
TEST_F(ConnectTest, HandshakeFailuresKeepTheirOwnTexts)
{
    CString list(Address(0).c_str()), preferred, error;
    std::string key = "127.0.0.1@" + std::to_string(sims[0].Port()) + "/tcp";
    WriteConfigure("SERVERKEY", key.c_str(), std::string(64, 'b').c_str());
    EXPECT_FALSE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    CString refusedText = error;
    WriteConfigure("SERVERKEY", key.c_str(), "");

    sim::Faults silent;
    silent.silentHandshake = true;
    sims[0].Server().SetFaults(silent);
    EXPECT_FALSE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    CString silentText = error;

    sim::Faults closing;
    closing.closeInHandshake = true;
    sims[0].Server().SetFaults(closing);
    EXPECT_FALSE(ConnectSession(&g_pSession, list, preferred, error, FALSE, nullptr, nullptr));
    CString closedText = error;

    EXPECT_EQ(refusedText, g_szServerKeyChanged);
    EXPECT_FALSE(silentText.IsEmpty());
    EXPECT_FALSE(closedText.IsEmpty());
    EXPECT_NE(silentText, closedText);
    EXPECT_NE(silentText, refusedText);
    EXPECT_NE(closedText, refusedText);
    EXPECT_EQ(g_pSession, nullptr);
}

// The fixture exchange's login path: the login check in both password
// transport forms, the customer lookups, parameters, dictionaries in both
// answer forms, the product list and the customer's accounts and funds.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/SimPassword.h"
#include "sim/tests/SimWireClient.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

using namespace sim;
using simtest::WireClient;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;
using testsupport::kSimRefused;
using testsupport::SimFixture;

namespace
{
// Each test gets a fresh server and one link that has done its handshake but is not logged in.
// Requests are lists of numbered fields and answers are lists of rows. In the rows checked here,
// field 507 is 1 on success and negative on a refusal, and a refusal explains itself in 508.
class ExchangeLogin : public ::testing::Test
{
protected:
    // ASSERT in SetUp keeps the test body from running when the server did not start or the
    // handshake failed, so later failures are about the request under test. The handshake needs
    // the server's key and has to come before the first Call.
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(client.Handshake(sim.Server().Key()));
    }
    // Logs a customer in on the shared link with the scrambled password and mode 0, and hands back
    // the one answer row for the caller to check.
    Items Login(const testsupport::SimCustomer& c)
    {
        auto rows = client.Call(190101, Items()
                                            .Add(605, c.number)
                                            .Add(598, ScramblePassword(c.password))
                                            .Add(781, 0)
                                            .Add(3071, "Tessam")
                                            .Add(3072, "3.0.3"));
        // An answer without rows becomes an empty record, so callers can read a field from it
        // without indexing past the end.
        return rows.empty() ? Items() : rows[0];
    }
    // Declaration order matters: the client's initializer asks sim for its port, so sim must be
    // built first. Destruction runs the other way round, and the link closes before the server
    // goes.
    SimFixture sim;
    WireClient client{sim.Port()};
};
} // namespace

TEST_F(ExchangeLogin, LoginChecksThePasswordInTheFormTheClientSends)
{
    // One login attempt. The password is written exactly as it travels in field 598, already
    // scrambled, encrypted or left plain, and mode goes out in 781 to tell the server how to read
    // it.
    struct Case
    {
        const char* what;
        std::string number, password;
        int mode;
        // The four accepted rows belong to the same customer, which is why the success branch can
        // compare field 605 with that customer's number instead of c.number.
        bool ok;
    } cases[] = {
        {"scrambled", kSimInvestor.number, ScramblePassword(kSimInvestor.password), 0, true},
        {"AES in mode 3", kSimInvestor.number, EncryptPassword(kSimInvestor.password), 3, true},
        {"other scrambler modes", kSimInvestor.number, ScramblePassword(kSimInvestor.password), 1,
         true},
        {"AES sent as mode 0 (the stored form)", kSimInvestor.number,
         EncryptPassword(kSimInvestor.password), 0, true},
        {"scrambled but mode 3", kSimInvestor.number, ScramblePassword(kSimInvestor.password), 3,
         false},
        {"typed as is", kSimInvestor.number, kSimInvestor.password, 0, false},
        {"another's password", kSimInvestor.number, ScramblePassword(kSimInvestor2.password), 0,
         false},
        {"AES of a wrong password", kSimInvestor.number, EncryptPassword("111112"), 3, false},
        {"garbage in mode 3", kSimInvestor.number, "@@not base64@@", 3, false},
        {"unknown customer", "019999999999", ScramblePassword("111111"), 0, false},
        {"empty customer", "", ScramblePassword("111111"), 0, false},
    };
    // All the attempts share one link, and the first four succeed on it. The refusals after them
    // therefore also show that an earlier login does not excuse a bad password, and that a refusal
    // leaves the link usable for the next attempt.
    for (auto& c : cases)
    {
        auto rows = client.Call(190101, Items()
                                            .Add(605, c.number)
                                            .Add(598, c.password)
                                            .Add(781, c.mode)
                                            .Add(3071, "Tessam")
                                            .Add(3072, "3.0.3"));
        // A refused login is still one row and not an empty answer. ASSERT is needed because
        // rows[0] is read right after.
        ASSERT_EQ(rows.size(), 1u) << c.what;
        if (c.ok)
        {
            EXPECT_EQ(rows[0].GetLong(507), 1) << c.what;
            EXPECT_EQ(rows[0].Get(605), kSimInvestor.number);
            EXPECT_EQ(rows[0].Get(697), "0101");
            EXPECT_FALSE(rows[0].Get(1600).empty()) << "a token";
            EXPECT_EQ(rows[0].Get(1780), "0");
        }
        else
        {
            EXPECT_LT(rows[0].GetLong(507), 0) << c.what;
            EXPECT_FALSE(rows[0].Get(508).empty()) << c.what;
        }
    }
}

TEST_F(ExchangeLogin, ScramblerMatchesTheClientsTransportForm)
{
    // abc padded to eight characters, each byte XOR the complement of a
    // counter running 0..8.
    EXPECT_EQ(testsupport::Hex(ScramblePassword("abc")), "9e 9c 9e dc db da d9 d8");
    // Ten characters are already past the padding length of eight, so nothing is added and the
    // size stays ten.
    std::string ten = ScramblePassword("0123456789");
    ASSERT_EQ(ten.size(), 10u);
    // The counter takes nine values, 0 to 8, so index 8 is XORed with 0xf7 and index 9 starts over
    // with 0xff: '9' is 0x39 and becomes 0xc6. A counter that wrapped after eight values would
    // already differ at index 8.
    EXPECT_EQ((unsigned char)ten[9], (unsigned char)('9' ^ 0xff)) << "the counter restarts after 8";
    // XOR with the same counter sequence undoes itself, so scrambling twice gives the text back.
    // This holds as written for eight characters or more; a shorter text such as abc would come
    // back with its padding spaces.
    EXPECT_EQ(ScramblePassword(ScramblePassword("abcdefghij")), "abcdefghij");
    std::string plain;
    // The text is exactly 16 bytes, one full AES block, which is the boundary where a padding
    // mistake would lose or add bytes.
    ASSERT_TRUE(DecryptPassword(EncryptPassword("0123456789abcdef"), plain));
    EXPECT_EQ(plain, "0123456789abcdef");
    // Even an empty password encrypts to something. Base64 turns 32 bytes, two AES blocks, into 11
    // groups of four characters, which is 44.
    EXPECT_EQ(EncryptPassword("").size(), 44u);
}

TEST_F(ExchangeLogin, AccountRequestsNeedThePasswordOrALoginOnTheLink)
{
    // The voucher asks for the customer record with 605 and 988 only.
    auto refused = client.Call(302001, Items().Add(605, kSimInvestor.number).Add(988, 1));
    // This has to be asked before any login on the link, because the same request is expected to
    // succeed further down once Login has run.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_LT(refused[0].GetLong(507), 0);

    // The password inside the request is enough by itself; no login request has been sent on this
    // link yet.
    auto withPassword = client.Call(302001, Items()
                                                .Add(605, kSimInvestor.number)
                                                .Add(598, ScramblePassword(kSimInvestor.password))
                                                .Add(781, 0)
                                                .Add(988, 1));
    ASSERT_EQ(withPassword.size(), 1u);
    EXPECT_EQ(withPassword[0].GetLong(507), 1);

    // A wrong password is refused even though the request just before it carried the right one, so
    // the password in a request is checked each time it is sent here.
    auto wrong = client.Call(303002, Items()
                                         .Add(605, kSimInvestor.number)
                                         .Add(598, ScramblePassword("000000"))
                                         .Add(781, 0));
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_LT(wrong[0].GetLong(507), 0);

    // From here on the link is logged in. The request that follows is field for field the one
    // refused at the start, so the login is what changes the outcome.
    ASSERT_EQ(Login(kSimInvestor).GetLong(507), 1);
    auto record = client.Call(302001, Items().Add(605, kSimInvestor.number).Add(988, 1));
    ASSERT_EQ(record.size(), 1u);
    const Items& r = record[0];
    EXPECT_EQ(r.GetLong(507), 1);
    EXPECT_EQ(r.Get(613), kSimInvestor.name);
    EXPECT_EQ(r.Get(711), kSimInvestor.idNumber);
    // Zero is the state of a usable account. The refused customer's record is expected to carry
    // another value in the same field.
    EXPECT_EQ(r.GetLong(9107), 0);
    // Find only proves that the field is there; its value is not looked at. The tag in the message
    // tells which one is missing.
    for (int tag : {609, 713, 1462, 532, 550, 702, 680, 697, 608, 612, 610, 1778, 1779, 836, 835, 1015})
        EXPECT_NE(r.Find(tag), nullptr) << tag;

    // Another customer is still refused on this link without a password.
    auto other = client.Call(302001, Items().Add(605, kSimInvestor2.number).Add(988, 1));
    // The login covers the customer and not the whole link. at(0) throws on an empty answer, which
    // gtest reports as a failure instead of reading past the end.
    EXPECT_LT(other.at(0).GetLong(507), 0);
}

TEST_F(ExchangeLogin, ALaterLinkOfTheSameStationKeepsTheLogin)
{
    // The station is set before the login so that the login request already goes out under it; the
    // second link can be recognised only by sending the identical text.
    client.SetStation("W192.168.1.5,DISK01,L192.168.1.5,00AABBCCDDEE");
    ASSERT_EQ(Login(kSimInvestor).GetLong(507), 1);
    // The client reconnects: a new link, the same station, no new login.
    WireClient again(sim.Port());
    ASSERT_TRUE(again.Handshake(sim.Server().Key()));
    again.SetStation("W192.168.1.5,DISK01,L192.168.1.5,00AABBCCDDEE");
    // This link has sent no login and the request has no password, so the station text is the only
    // thing that can let it through.
    EXPECT_EQ(again.Call(302001, Items().Add(605, kSimInvestor.number).Add(988, 1)).at(0).GetLong(507), 1);
    // Another station is somebody else.
    WireClient stranger(sim.Port());
    ASSERT_TRUE(stranger.Handshake(sim.Server().Key()));
    stranger.SetStation("W10.0.0.9,DISK99,L10.0.0.9,001122334455");
    // Customer and request are the same as on the accepted link and only the station differs, so a
    // server that remembered logins by customer number alone would fail here.
    EXPECT_LT(stranger.Call(302001, Items().Add(605, kSimInvestor.number).Add(988, 1)).at(0).GetLong(507), 0);
}

TEST_F(ExchangeLogin, RefusedAccountLogsInButItsRecordCarriesTheState)
{
    // The login itself succeeds with 507 = 1. A client has to read the account's state from the
    // customer record, since the login answer does not refuse it.
    ASSERT_EQ(Login(kSimRefused).GetLong(507), 1);
    auto record = client.Call(302001, Items()
                                          .Add(605, kSimRefused.number)
                                          .Add(598, ScramblePassword(kSimRefused.password))
                                          .Add(781, 0)
                                          .Add(988, 1));
    EXPECT_NE(record.at(0).GetLong(9107), 0);
}

TEST_F(ExchangeLogin, IdentityCardLookupGivesOneRowOrARefusal)
{
    // The lookup goes by identity number alone, on a link that has not logged in and without a
    // password.
    auto found = client.Call(302015, Items().Add(711, kSimInvestor2.idNumber).Add(713, 0));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].GetLong(507), 1);
    EXPECT_EQ(found[0].Get(605), kSimInvestor2.number);
    auto missing = client.Call(302015, Items().Add(711, "110101190001010000").Add(713, 0));
    // Nobody found is one refusal row, not an answer with zero rows, so a client can tell it from
    // an empty list.
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_LT(missing[0].GetLong(507), 0);
}

TEST_F(ExchangeLogin, SystemParametersByPlace)
{
    // One parameter lookup: the parameter's number goes out in field 1022 and the place in 697,
    // and the value comes back in 531.
    struct Case
    {
        const char* number;
        const char* place;
        const char* value; // nullptr: refused
    } cases[] = {
        {"0173", "9999", "32;0"}, {"0611", "9999", "1"}, {"0609", "9999", "3"},
        {"0646", "0101", "1"}, // a branch without its own value takes the exchange's
        {"0607", "9999", "1"},  {"0612", "9999", "2"}, {"0625", "9999", "1"},
        {"0123", "9999", nullptr},
    };
    for (auto& c : cases)
    {
        // The pair of place and number picks the value. 0646 is asked for 0101 and has to fall
        // back to the exchange-wide entry, while 0123 has no entry to fall back to and is refused.
        auto rows = client.Call(101007, Items().Add(697, c.place).Add(1022, c.number));
        ASSERT_EQ(rows.size(), 1u) << c.number;
        if (c.value)
        {
            EXPECT_EQ(rows[0].GetLong(507), 1) << c.number;
            EXPECT_EQ(rows[0].Get(531), c.value) << c.number;
        }
        else
            EXPECT_LT(rows[0].GetLong(507), 0) << c.number;
    }
    // Web addresses name the port of the web side.
    sim.Exchange().SetHttpPort(18080);
    // The port was changed while the server was already running, so these answers have to be built
    // from the current setting and not from text fixed at load time.
    for (const char* n : {"0602", "0652", "0653"})
    {
        auto rows = client.Call(101007, Items().Add(697, "0101").Add(1022, n));
        // A find result of 0 means that the value starts with the address; what follows it is left
        // open.
        EXPECT_EQ(rows.at(0).Get(531).find("http://127.0.0.1:18080/"), 0u) << n;
    }
    // The payment pages' parameters are host|port|path.
    EXPECT_EQ(client.Call(101007, Items().Add(697, "0101").Add(1022, "0660"))[0].Get(531),
              "127.0.0.1|18080|recharge.html");
    EXPECT_EQ(client.Call(101007, Items().Add(697, "0101").Add(1022, "0674"))[0].Get(531),
              "127.0.0.1|18080|payment.html");
    // The text @gqdm@ has to reach the client as it stands, so the server must not replace or
    // strip it when it fills in the port.
    EXPECT_NE(client.Call(101007, Items().Add(697, "0101").Add(1022, "0602"))[0].Get(531).find("@gqdm@"),
              std::string::npos);
}

TEST_F(ExchangeLogin, DictionaryAsFieldNamesAndJoinedValuesWithAFilter)
{
    // Field 566 names the table, 1607 the column to filter on and 679 the value to keep. Row 0 of
    // the answer holds the layout in 1815, and the records follow in 922.
    auto rows = client.Call(101009, Items()
                                        .Add(566, "tXTDM")
                                        .Add(1332, 1)
                                        .Add(1607, "FLDM")
                                        .Add(679, "CQ_WTLB"));
    ASSERT_GE(rows.size(), 2u);
    std::string layout = rows[0].Get(1815);
    EXPECT_EQ(layout.find("FLDM["), 0u);
    // The field list names the columns; every later row is one '|'-joined record.
    std::vector<std::string> names;
    // Each layout item is a name with a type in brackets, so cutting at the bracket turns
    // FLDM[C32] into FLDM.
    for (auto& item : Split(layout, ','))
        names.push_back(item.substr(0, item.find('[')));
    // Columns are found by name, so the test does not depend on their order. A name that is not
    // there gives names.size(), which the ASSERT below catches for BMSM.
    size_t bmsm = std::find(names.begin(), names.end(), "BMSM") - names.begin();
    size_t bm = std::find(names.begin(), names.end(), "BM") - names.begin();
    ASSERT_LT(bmsm, names.size());
    bool sawBuy = false;
    for (size_t i = 1; i < rows.size(); ++i)
    {
        auto values = Split(rows[i].Get(922), '|');
        // Every record must have as many values as the layout has columns. The lines below index
        // by column, so a short record has to stop the test here.
        ASSERT_EQ(values.size(), names.size());
        EXPECT_EQ(values[0], "CQ_WTLB") << "the filter keeps one category";
        if (values[bm] == "1")
            sawBuy = values[bmsm] == "买入";
    }
    EXPECT_TRUE(sawBuy);

    // At least two rows means the layout and one record or more, so a table that exists but is
    // empty fails too.
    for (const char* table : {"tYWKM", "tCQ_WTLB", "tCQ_GQLB", "tBZ", "tCQ_JYSDCS", "tWBJGDM", "tYZZZCS"})
    {
        auto t = client.Call(101009, Items().Add(566, table).Add(1332, 1));
        EXPECT_GE(t.size(), 2u) << table;
        EXPECT_FALSE(t.at(0).Get(1815).empty()) << table;
    }
    auto subjects = client.Call(101009, Items().Add(566, "tYWKM").Add(1332, 1).Add(1607, "SJKM").Add(679, "125"));
    // Four rows are the layout row plus the three matching records.
    EXPECT_EQ(subjects.size(), 4u) << "three subjects under 125";

    auto unknown = client.Call(101009, Items().Add(566, "tNOSUCH").Add(1332, 1));
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_LT(unknown[0].GetLong(507), 0);
    // A filter on a column that the table lacks is refused. Ignoring it would hand the client the
    // whole table as if it had been filtered.
    auto badFilter = client.Call(101009, Items().Add(566, "tBZ").Add(1332, 1).Add(1607, "NOFIELD").Add(679, "x"));
    EXPECT_LT(badFilter.at(0).GetLong(507), 0);
}

TEST_F(ExchangeLogin, DictionaryAsTypedLayoutAndRawRowImages)
{
    // The voucher's form: 566, 988 = 0, 755 = 0.
    auto rows = client.Call(101009, Items().Add(566, "tXTDM").Add(988, 0).Add(755, 0));
    ASSERT_GE(rows.size(), 10u);
    EXPECT_EQ(rows[0].Get(1815), "FLDM[C32],BM[N9],BMSM[C64],DZXXBZ[N1],FLDMBM[C52]");
    // The sort column is given as an index from zero: FLDM 0, BM 1, BMSM 2, DZXXBZ 3, FLDMBM 4.
    EXPECT_EQ(rows[0].GetLong(9109), 4) << "sorted on FLDMBM";
    // A C column takes its length plus a terminating zero and an N column takes four bytes, with
    // no padding between them: C32, N9, C64, N1 and C52 make 33 + 4 + 65 + 4 + 53 = 159.
    const size_t rowSize = 33 + 4 + 65 + 4 + 53;
    bool sawKey = false;
    for (size_t i = 1; i < rows.size(); ++i)
    {
        std::string image = rows[i].Get(96);
        ASSERT_EQ(image.size(), rowSize);
        // The image contains zero bytes, so its length travels in field 95 next to the data in 96
        // and the two must agree.
        EXPECT_EQ(rows[i].GetLong(95), (long long)rowSize);
        std::string fldm(image.c_str());
        int32_t bm;
        // BM starts at offset 33, which is not aligned for a 32-bit integer, so it is copied out
        // instead of being read through a cast pointer.
        memcpy(&bm, image.data() + 33, 4);
        std::string key(image.c_str() + 33 + 4 + 65 + 4);
        std::string code = std::to_string(bm);
        // The sort key is FLDM followed by BM padded with zeros to 20 digits, so that text order
        // equals number order. For CQ_WTLB and 2 that is CQ_WTLB, nineteen zeros and a 2; 32 + 20
        // gives the column's 52 characters.
        EXPECT_EQ(key, fldm + std::string(20 - code.size(), '0') + code);
        if (fldm == "CQ_WTLB" && bm == 2)
        {
            EXPECT_STREQ(image.c_str() + 37, "卖出");
            sawKey = true;
        }
    }
    EXPECT_TRUE(sawKey);
    // This speaks of the latest answer, so it has to be asked before the next Call.
    EXPECT_TRUE(client.LastCompressed()) << "a long table travels compressed";

    auto groups = client.Call(101009, Items().Add(566, "tKHQZ").Add(988, 0).Add(755, 0));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].GetLong(9109), 3) << "sorted on YYBKHQZ";
    std::string image = groups[1].Get(96);
    // 9 + 9 + 33 = 51 skips three columns and lands on the fourth, index 3, which is the sort
    // column announced in row 0.
    EXPECT_STREQ(image.c_str() + 9 + 9 + 33, "010101");
}

TEST_F(ExchangeLogin, ProductListCarriesTheStaticDataAndTheBook)
{
    auto rows = client.Call(106001, Items().Add(9020, 1).Add(988, 1));
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_TRUE(client.LastAnswerComplete());
    for (auto& r : rows)
    {
        EXPECT_EQ(r.GetLong(507), 1);
        EXPECT_EQ(r.Get(2007).size(), 6u);
        EXPECT_FALSE(r.Get(2010).empty());
        EXPECT_FALSE(r.Get(643).empty());
        for (int tag : {599, 594, 591, 686, 687, 706, 703, 726, 729, 1695, 9025, 2005, 842, 850, 1588, 1597, 1582, 1587})
            EXPECT_NE(r.Find(tag), nullptr) << r.Get(2007) << " " << tag;
    }
    const Items& first = rows[0];
    EXPECT_EQ(first.Get(2007), "100001");
    EXPECT_EQ(first.Get(2010), "兰溪茶业");
    // Prices are compared as numbers. As text, 9.99 would rank above 10.00.
    EXPECT_LT(std::stod(first.Get(842)), std::stod(first.Get(850))) << "best bid below best ask";
    EXPECT_GT(first.GetLong(843), 0);
    EXPECT_GT(std::stod(first.Get(1592)), 0) << "the makers' book fills levels 6-10";
    EXPECT_EQ(rows[29].GetLong(1695), 1) << "the last product is halted";
}

TEST_F(ExchangeLogin, AccountsFundsLimitsAndRules)
{
    // These three fields identify the customer in the requests below, so they are kept in one list
    // and reused.
    Items sig;
    sig.Add(605, kSimInvestor.number).Add(598, ScramblePassword(kSimInvestor.password)).Add(781, 0);
    auto accounts = client.Call(306001, sig);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].Get(2012), kSimInvestor.account);
    EXPECT_EQ(accounts[0].GetLong(710), 0);
    EXPECT_NE(accounts[1].GetLong(710), 0) << "a second account in another state";

    // Add changes the list it is called on, so 988 goes into a copy and sig stays clean for the
    // later requests.
    Items f = sig;
    auto funds = client.Call(303002, f.Add(988, 1));
    ASSERT_EQ(funds.size(), 1u);
    EXPECT_EQ(funds[0].Get(716), "F010000000001");
    EXPECT_EQ(funds[0].Get(511), "RMB");
    EXPECT_EQ(funds[0].Get(709), "500000.00");
    EXPECT_EQ(funds[0].Get(619), "500000.00");
    EXPECT_GT(std::stod(funds[0].Get(760)), 0) << "the holdings' market value";

    auto limits = client.Call(106008, Items().Add(605, testsupport::kSimMaker.number)
                                          .Add(598, ScramblePassword(testsupport::kSimMaker.password))
                                          .Add(781, 0));
    EXPECT_EQ(limits.size(), 10u) << "the maker quotes ten products";
    EXPECT_NE(limits.at(0).Find(2019), nullptr);
    // Having no rows is not an error: the answer is an empty list, without a refusal row.
    EXPECT_EQ(client.Call(106008, sig).size(), 0u) << "an investor has no market-making rows";
    auto rules = client.Call(106009, Items());
    EXPECT_GE(rules.size(), 2u);

    // Items(sig) makes a temporary copy to extend. The dates 20000101 to 29991231 leave the range
    // wide open, so the record is found whatever day it carries.
    auto changes = client.Call(302018, Items(sig).Add(694, "20009").Add(970, "20009")
                                           .Add(618, "20000101").Add(590, "29991231"));
    EXPECT_EQ(changes.size(), 1u);
    Items sig2;
    sig2.Add(605, kSimInvestor2.number).Add(598, ScramblePassword(kSimInvestor2.password)).Add(781, 0);
    EXPECT_EQ(client.Call(302018, Items(sig2).Add(694, "20009").Add(618, "20000101").Add(590, "29991231")).size(), 0u);
}

TEST_F(ExchangeLogin, ServerTimeAndUnknownOrMalformedRequestsAreAnswered)
{
    auto t = client.Call(101002, Items());
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Get(578), SimExchange::Today());
    EXPECT_EQ(t[0].Get(1219).size(), 8u);

    auto unknown = client.Call(123456, Items());
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_LT(unknown[0].GetLong(507), 0);
    EXPECT_FALSE(unknown[0].Get(508).empty());

    // Bodies that do not parse are answered, and the link goes on.
    for (const std::string body : {std::string("8=x\x01" "35=101002\x01" "abc"), std::string("35=101002"),
                                   std::string("95=5\x01" "96=ab\x01"), std::string("x=1\x01")})
    {
        // SendBody sends the text as given. The bodies cover a piece without a tag, a last field
        // that is not closed, a data field shorter than its announced length of 5, and a tag that
        // is not a number. The literals are split after \x01 because a hex escape would swallow
        // following characters such as 35 or abc.
        client.SendBody(body);
        auto answer = client.ReadAnswer();
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_LT(answer[0].GetLong(507), 0);
        EXPECT_FALSE(answer[0].Get(508).empty());
    }
    // A row no packet can hold is answered with a refusal, not a broken frame.
    sim.Server().Register("990099", [](Session&, const Request&, Reply& reply)
                          { reply.Row(Items().Add(507, 1).Add(1, std::string(5000, 'x'))); });
    // The handler was registered on the running server and returns a row of more than 5000 bytes.
    // The server has to swap it for a refusal before anything is sent, since half a frame would
    // spoil the next answer on this link.
    auto huge = client.Call(990099, Items());
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_LT(huge[0].GetLong(507), 0);
    EXPECT_EQ(client.Call(101002, Items()).at(0).GetLong(507), 1) << "the link goes on";
}

// Works on a SimExchange directly, without server or link. Each step breaks a single file and
// expects the error text to name it.
TEST(ExchangeData, LoadReportsTheFileAndLine)
{
    testsupport::TempDir dir;
    SimExchange ex;
    std::string error;
    EXPECT_FALSE(ex.Load(dir.path(), error));
    EXPECT_NE(error.find("customers.tsv"), std::string::npos) << error;

    // A copy of the fixture with one broken line.
    std::string cmd = "cp -r '" + SimFixture::DataDir() + "/.' '" + dir.path() + "'";
    // The trailing /. copies the contents of the data directory into the existing temporary one
    // instead of creating a subdirectory there.
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string products = testsupport::ReadFileBytes(dir.file("products.tsv"));
    testsupport::WriteFileBytes(dir.file("products.tsv"), products + "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to\tp\tq\tr\ts\tt\tu\tv\tw\tx\ty\tz\t1\t2\t3\t4\t5\t6\t7\t8\n");
    EXPECT_FALSE(ex.Load(dir.path(), error));
    EXPECT_NE(error.find("products.tsv:"), std::string::npos) << error;
    // The good bytes go back first, so the next failure can come only from the table that is
    // broken next.
    testsupport::WriteFileBytes(dir.file("products.tsv"), products);
    // The column type X4 uses a letter other than the C and N seen in the layouts above, so the
    // fault is in the layout line and not in the data.
    testsupport::WriteFileBytes(dir.file("tables/tBZ.tsv"), "layout\tBZ[X4]\nsort\tBZ\nRMB\n");
    EXPECT_FALSE(ex.Load(dir.path(), error));
    EXPECT_NE(error.find("tBZ.tsv"), std::string::npos) << error;

    // A failed load keeps what an earlier one loaded, even when the fault
    // is found while the book's orders are being placed.
    ASSERT_TRUE(ex.Load(SimFixture::DataDir(), error)) << error;
    const size_t orders = ex.orders.size();
    // The table has to be repaired before the book is broken, or the load would stop at the table
    // and not get as far as placing orders.
    testsupport::WriteFileBytes(dir.file("tables/tBZ.tsv"),
                                testsupport::ReadFileBytes(SimFixture::DataDir() + "/tables/tBZ.tsv"));
    std::string book = testsupport::ReadFileBytes(dir.file("book.tsv"));
    testsupport::WriteFileBytes(dir.file("book.tsv"), book + "100001\t1\t9999.00\t100\t010000000009\tM000000009\t1\n");
    EXPECT_FALSE(ex.Load(dir.path(), error));
    EXPECT_NE(error.find("book.tsv"), std::string::npos) << error;
    // The counts still match the good load. Had the failed load written straight into ex, the
    // orders placed before the bad last line would have changed them.
    EXPECT_EQ(ex.orders.size(), orders);
    EXPECT_EQ(ex.products.size(), 30u);
    EXPECT_NE(ex.FindCustomer(kSimInvestor.number), nullptr);
}

// The fixture exchange's money and account functions: bank transfers both
// ways with their passwords, the bank balance query answered later, the
// transfer records, password and mobile changes, and the signed update
// files of the updater.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <zlib.h>

#include "sim/SimSigner.h"
#include "sim/tests/SimTestClient.h"
#include "tests/support/TestSupport.h"

using namespace sim;
using simtest::CustomerClient;
using simtest::Num;
using testsupport::kSimInvestor;
using testsupport::kSimInvestor2;
using testsupport::SimFixture;

namespace
{
// Runs account requests against a fresh fixture exchange for each test, over a client already
// logged in as the investor. Tests build requests from the customer's signature items, send them
// with One or Call, and judge the rows by item 507: 1 for success, below zero for a refusal. Most
// then ask a second function whether the state really changed. Steps within a test build on each
// other, as with balances and passwords, so their order matters.
class ExchangeAccount : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without a
        // server and a login.
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(investor.loggedIn);
    }
    // A transfer request as the bank panel builds it.
    Items Transfer(double amount, const std::string& bankPassword, const std::string& tradePassword,
                   int mode = 0)
    {
        // Sig puts 605, 598 and 781 = 0 in front of these items.
        Items i = investor.Sig(Items()
                                   .Add(692, "0102")
                                   .Add(716, "F010000000001")
                                   .Add(693, "6222000000000001")
                                   .Add(511, "RMB")
                                   .Add(733, FormatNumber(amount, 2))
                                   .Add(680, 32));
        // An empty password leaves its item out altogether, which is how the missing-password case
        // is made.
        if (!bankPassword.empty())
            i.Add(910, ScramblePassword(bankPassword));
        // The request then holds 781 twice: the 0 from Sig and this mode just ahead of 714. Mode 3
        // goes with the EncryptPassword form, other modes with the scrambled one.
        if (!tradePassword.empty())
            i.Add(781, mode).Add(714, mode == 3 ? EncryptPassword(tradePassword) : ScramblePassword(tradePassword));
        return i;
    }
    // Asks the server anew each time, so a comparison sees the effect of the requests sent before
    // it.
    double Balance() { return Num(investor.One(303002, investor.Sig()), 709); }
    // Must stay declared before investor, whose constructor connects to it. Members are destroyed
    // in reverse, so the client also closes its socket before the server goes.
    SimFixture sim;
    CustomerClient investor{sim, kSimInvestor};
};
} // namespace

TEST_F(ExchangeAccount, TransfersMoveMoneyBothWaysAndCheckBothPasswords)
{
    auto banks = investor.Call(303103, investor.Sig());
    ASSERT_EQ(banks.size(), 1u);
    EXPECT_EQ(banks[0].Get(693), "6222000000000001");
    EXPECT_EQ(banks[0].Get(692), "0102");
    // Item 1575 is expected to be there with an empty value.
    EXPECT_EQ(banks[0].Find(1575)->size(), 0u);

    // Later checks are relative to this figure: 1000 in gives +1000, then 300 out leaves +700.
    double before = Balance();
    Items in = investor.One(203111, Transfer(1000, "654321", kSimInvestor.password));
    ASSERT_EQ(in.GetLong(507), 1) << in.Get(508);
    EXPECT_NEAR(Balance(), before + 1000, 0.005);
    // The way out uses mode 3, so the two transfers also cover both forms of the trading password.
    Items out = investor.One(203113, Transfer(300, "654321", kSimInvestor.password, 3));
    ASSERT_EQ(out.GetLong(507), 1) << out.Get(508);
    EXPECT_NEAR(Balance(), before + 700, 0.005);

    // Each case spoils one thing in an otherwise acceptable transfer, so the refusal can be put
    // down to that. All the requests are built before the first is sent.
    struct Case
    {
        const char* what;
        int function;
        Items request;
    } cases[] = {
        {"wrong bank password", 203111, Transfer(10, "000000", kSimInvestor.password)},
        {"no bank password where the bank asks for it", 203111, Transfer(10, "", kSimInvestor.password)},
        {"wrong trading password", 203111, Transfer(10, "654321", "000000")},
        {"more than the bank holds", 203111, Transfer(90000, "654321", kSimInvestor.password)},
        {"more than can be withdrawn", 203113, Transfer(9000000, "654321", kSimInvestor.password)},
        {"no amount", 203111, Transfer(0, "654321", kSimInvestor.password)},
    };
    for (auto& c : cases)
    {
        Items a = investor.One(c.function, c.request);
        EXPECT_LT(a.GetLong(507), 0) << c.what;
        // A refusal must also carry a text in 508.
        EXPECT_FALSE(a.Get(508).empty()) << c.what;
    }
    EXPECT_NEAR(Balance(), before + 700, 0.005) << "refusals move nothing";
    auto records = investor.Call(303111, investor.Sig());
    // Two transfers went through and six were refused. The first two rows are the successful ones
    // in the order sent, with 695 telling in (1) from out (2).
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[0].GetLong(880), 111);
    EXPECT_EQ(records[0].GetLong(695), 1);
    EXPECT_EQ(records[0].Get(808), "1000.00");
    EXPECT_EQ(records[1].GetLong(695), 2);
    bool refused = false;
    for (auto& r : records)
        refused = refused || r.GetLong(880) < 0;
    EXPECT_TRUE(refused) << "a refused transfer is on record";
    auto moves = investor.Call(303010, investor.Sig(Items().Add(9110, 200)));
    // Only the two transfers that moved money appear here, unlike the transfer records, which
    // include refusals.
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(ExchangeAccount, BalanceQueryIsAnsweredByALaterPoll)
{
    Items ask = investor.Sig(Items().Add(692, "0102").Add(716, "F010000000001").Add(693, "6222000000000001")
                                 .Add(511, "RMB").Add(680, 32).Add(910, ScramblePassword("654321")));
    // Success here means only that the question was accepted; the balance comes later, under the
    // serial in 912.
    Items answer = investor.One(203119, ask);
    ASSERT_EQ(answer.GetLong(507), 1) << answer.Get(508);
    const std::string serial = answer.Get(912);
    ASSERT_FALSE(serial.empty());
    EXPECT_LE(serial.size(), 6u);
    Items poll = investor.Sig(Items().Add(692, "0102").Add(912, serial));
    // This poll has to reach the server before the bank's delay is over, so nothing slow may be
    // put between the request and it.
    Items pending = investor.One(303111, poll);
    EXPECT_EQ(pending.GetLong(880), 0) << "still with the bank";
    // Longer than the fixture bank takes to answer; a longer delay there needs a longer wait here.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Items done = investor.One(303111, poll);
    EXPECT_EQ(done.GetLong(880), 111);
    // The same poll now brings the balance. The 90000 refused in the transfer test lies above
    // these 80000.
    EXPECT_EQ(done.Get(501), "80000.00");
    // A serial that was never given out is refused, not reported as pending.
    EXPECT_LT(investor.One(303111, investor.Sig(Items().Add(912, "999999"))).GetLong(507), 0);
    // The bank of another customer is not the investor's.
    Items foreign = investor.Sig(Items().Add(692, "0103").Add(716, "F010000000002").Add(693, "6228000000000002")
                                     .Add(511, "RMB").Add(910, ScramblePassword("765432")));
    // The login and signature are the investor's own, so the bank account is what causes the
    // refusal.
    EXPECT_LT(investor.One(203119, foreign).GetLong(507), 0);
}

TEST_F(ExchangeAccount, PasswordChangeTakesEffectInEitherTransportForm)
{
    // The rounds are chained: mode 0 changes the fixture password to 654987, and mode 3 changes
    // 654987 to 112233. Swapping them would break the old password of each.
    for (int mode : {0, 3})
    {
        const std::string old = mode == 0 ? kSimInvestor.password : "654987";
        const std::string fresh = mode == 0 ? "654987" : "112233";
        auto form = [&](const std::string& p) { return mode == 3 ? EncryptPassword(p) : ScramblePassword(p); };
        Items change = Items().Add(605, kSimInvestor.number).Add(781, mode).Add(1600, "T").Add(735, 1)
                           .Add(1991, "0101").Add(610, "01");
        // Items(change) makes a copy, so the passwords added here do not end up in the request
        // built next. This attempt must fail without touching the stored password, or the correct
        // change after it would be refused.
        Items wrong = Items(change).Add(631, form("000000")).Add(640, form(fresh));
        EXPECT_LT(investor.One(202010, wrong).GetLong(507), 0) << mode;
        Items right = Items(change).Add(631, form(old)).Add(640, form(fresh));
        ASSERT_EQ(investor.One(202010, right).GetLong(507), 1) << mode;
        // The old password no longer opens anything; the new one does.
        Items withOld = Items().Add(605, kSimInvestor.number).Add(598, ScramblePassword(old)).Add(781, 0);
        EXPECT_LT(investor.One(303002, withOld).GetLong(507), 0) << mode;
        // In the second round 598 holds the EncryptPassword form while 781 stays 0, so the query
        // must accept that form whatever the mode says.
        Items withNew = Items().Add(605, kSimInvestor.number).Add(598, form(fresh)).Add(781, 0);
        EXPECT_EQ(investor.One(303002, withNew).GetLong(507), 1) << mode;
    }
    // The change is on record for the password-age check.
    auto log = investor.Call(302018, Items().Add(605, kSimInvestor.number).Add(694, "20009")
                                         .Add(618, "20000101").Add(590, "29991231"));
    // The wide date range keeps the result independent of the day of the run. The count is exact,
    // so another successful change in the loop would alter it.
    EXPECT_EQ(log.size(), 3u);
    // Without a login on this link nobody changes a password.
    CustomerClient other(sim, kSimInvestor2, "W10.0.0.2,DISK02,L10.0.0.2,000000000002");
    // The old password given, 112233, is the right one after the loop. The refusal therefore comes
    // from the link, which is logged in as the second customer.
    Items foreign = Items().Add(605, kSimInvestor.number).Add(781, 0).Add(631, ScramblePassword("112233"))
                        .Add(640, ScramblePassword("999999"));
    EXPECT_LT(other.One(202010, foreign).GetLong(507), 0);
    // The fund password is its own.
    Items fund = Items().Add(605, kSimInvestor.number).Add(781, 0).Add(735, 0)
                     .Add(631, ScramblePassword(kSimInvestor.fundPassword)).Add(640, ScramblePassword("777777"));
    // The loop changed only the trading password, so the fixture's fund password still counts as
    // the old one.
    EXPECT_EQ(investor.One(202012, fund).GetLong(507), 1);
}

TEST_F(ExchangeAccount, MobileNumberChange)
{
    Items base = Items().Add(605, kSimInvestor.number).Add(1991, "0101").Add(610, "01").Add(694, "20002");
    EXPECT_EQ(investor.One(202002, Items(base).Add(1779, "13912345678")).GetLong(507), 1);
    // Read back through another function to show that the number was stored, not just accepted.
    EXPECT_EQ(investor.One(302001, Items().Add(605, kSimInvestor.number).Add(988, 1)).Get(1779), "13912345678");
    // Eight digits, twelve digits, eleven characters ending in a letter, and nothing at all; the
    // accepted number has eleven digits.
    for (const char* bad : {"12345678", "139123456789", "1391234567a", ""})
        EXPECT_LT(investor.One(202002, Items(base).Add(1779, bad)).GetLong(507), 0) << bad;
}

TEST_F(ExchangeAccount, UpdateFilesComeWholeInChunksWithVerifiableSignatures)
{
    auto list = investor.Call(191004, Items().Add(1509, "tessam"));
    // An ASSERT because the loop reads rows in pairs, and i + 1 is in range only for an even
    // count.
    ASSERT_EQ(list.size(), 6u) << "three files and their signatures";
    const std::string key = SimFixture::DataDir() + "/update-signing-key.pub.pem";
    for (size_t i = 0; i < list.size(); i += 2)
    {
        const std::string name = list[i].Get(1812);
        EXPECT_EQ(list[i + 1].Get(1812), name + ".sig");
        EXPECT_EQ(list[i].Get(1404).size(), 15u);
        // Index 0 is the file and index 1 its signature, fetched in the same way.
        std::string got[2];
        for (int k = 0; k < 2; ++k)
        {
            std::string asked = list[i + k].Get(1812);
            // The listed names are not all upper case, so the server has to find files without
            // regard to case.
            for (auto& ch : asked)
                ch = (char)toupper((unsigned char)ch); // the client asks in upper case
            auto rows = investor.Call(191002, Items().Add(1812, asked).Add(1509, "tessam"));
            // Row 0 describes the file and the rows after it carry its bytes in item 96, so two
            // rows are the least for a file with content.
            ASSERT_GE(rows.size(), 2u) << asked;
            const Items& head = rows[0];
            ASSERT_EQ(head.GetLong(507), 1);
            std::string bytes;
            for (size_t r = 1; r < rows.size(); ++r)
                bytes += rows[r].Get(96);
            // 1304 is the size as sent and 1303 the size of the finished file; they are checked
            // before and after inflating.
            ASSERT_EQ((long long)bytes.size(), head.GetLong(1304)) << asked;
            if (head.GetLong(1506) == 1)
            {
                // The 16 spare bytes let a file slightly longer than announced still inflate, so
                // that it fails on the size check below.
                std::string out((size_t)head.GetLong(1303) + 16, '\0');
                uLongf len = out.size();
                ASSERT_EQ(uncompress((Bytef*)out.data(), &len, (const Bytef*)bytes.data(), bytes.size()), Z_OK);
                // Cuts the spare room off, leaving exactly the bytes that zlib wrote.
                out.resize(len);
                bytes = out;
            }
            EXPECT_EQ((long long)bytes.size(), head.GetLong(1303)) << asked;
            got[k] = bytes;
        }
        EXPECT_EQ(got[0], testsupport::ReadFileBytes(SimFixture::DataDir() + "/updates/" + name));
        EXPECT_TRUE(VerifyDetached(key, got[0], got[1])) << name;
        std::string tampered = got[0];
        // Flips the lowest bit of the first byte, so 0x41 would become 0x40. One changed bit must
        // be enough for the signature to fail.
        tampered[0] ^= 1;
        EXPECT_FALSE(VerifyDetached(key, tampered, got[1])) << name;
    }
    EXPECT_LT(investor.Call(191002, Items().Add(1812, "NOSUCH.DLL").Add(1509, "tessam")).at(0).GetLong(507), 0);
    // A name that climbs out of the update directory gets the same refusal as an unknown one.
    EXPECT_LT(investor.Call(191002, Items().Add(1812, "../customers.tsv").Add(1509, "tessam")).at(0).GetLong(507), 0);
}

// The messaging stand-in records each call as made, keeps no password,
// bounds what it keeps and says the client is missing.
#include <string>

#include <gtest/gtest.h>

#include "platform/qoim/QoIMRecord.h"

// Drives the two entry points and checks what they leave in the shared record and on stderr. The
// record outlives a single test, so each test clears it first. Every stderr capture is closed
// before the next one starts.
TEST(QoIM, CallsAreRecordedWithoutThePassword)
{
    QoIMClearRecord();
    testing::internal::CaptureStderr();
    QoIMStart("1001234", "583920", 0, nullptr);
    // The same customer with a peer, so that hasPeer can be seen both false and true.
    QoIMStart("1001234", "583920", 1, "1005678");
    QoIMExit();
    std::string said = testing::internal::GetCapturedStderr();
    auto calls = QoIMRecordedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "QoIMStart");
    EXPECT_EQ(calls[0].customer, "1001234");
    EXPECT_TRUE(calls[0].passwordGiven);
    EXPECT_EQ(calls[0].mode, 0);
    EXPECT_FALSE(calls[0].hasPeer);
    EXPECT_EQ(calls[1].mode, 1);
    EXPECT_TRUE(calls[1].hasPeer);
    EXPECT_EQ(calls[1].peer, "1005678");
    EXPECT_EQ(calls[2].function, "QoIMExit");
    // Each call says the client is missing; the password never shows.
    EXPECT_NE(said.find(QoIMNotInstalledText()), std::string::npos);
    // The password must be absent from the printed text as well as from the records.
    EXPECT_EQ(said.find("583920"), std::string::npos);
    for (const QoIMCall& c : calls)
        EXPECT_EQ(c.customer.find("583920"), std::string::npos);
}

TEST(QoIM, OddArgumentsAreTakenSafely)
{
    QoIMClearRecord();
    testing::internal::CaptureStderr();
    // Null texts and a negative mode must be recorded without a crash.
    QoIMStart(nullptr, nullptr, -5, nullptr);
    std::string longText(1000, '9');
    QoIMStart(longText.c_str(), "", 2, longText.c_str());
    testing::internal::GetCapturedStderr();
    auto calls = QoIMRecordedCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].customer, "");
    EXPECT_FALSE(calls[0].passwordGiven);
    // 1000 characters come back as 64, the field limit.
    EXPECT_EQ(calls[1].customer.size(), 64u);
    EXPECT_EQ(calls[1].peer.size(), 64u);
    EXPECT_FALSE(calls[1].passwordGiven);
    // Only the newest 64 calls are kept.
    testing::internal::CaptureStderr();
    // The two calls above plus these 100 make 102; the newest 64 are those numbered 36 to 99.
    for (int i = 0; i < 100; ++i)
        QoIMStart(std::to_string(i).c_str(), "x", 0, nullptr);
    testing::internal::GetCapturedStderr();
    calls = QoIMRecordedCalls();
    ASSERT_EQ(calls.size(), 64u);
    EXPECT_EQ(calls.front().customer, "36");
    EXPECT_EQ(calls.back().customer, "99");
}

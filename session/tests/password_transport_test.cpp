// Password transport and the file-name encoder: the scrambler's bytes, the
// refusals that keep a password from arriving changed, the AES form, the
// left pad, and the encoder against DES.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include "comm/PasswordCipher.h"
#include "records/Base64.h"
#include "session/PasswordTransport.h"
#include "session/ProgramFolders.h"
#include "tests/support/TestSupport.h"

TEST(ScramblePassword, PadsToEightAndRunsTheCounterWithPeriodNine)
{
    char text[16] = "abc";
    ScramblePassword(text);
    EXPECT_EQ(testsupport::Hex(text, strlen(text)), "9e 9c 9e dc db da d9 d8");
    // Ten characters: not padded; the tenth byte uses counter 0 again.
    char ten[16] = "0123456789";
    ScramblePassword(ten);
    ASSERT_EQ(strlen(ten), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ((unsigned char)ten[i], (unsigned char)(('0' + i) ^ (unsigned char)~(i % 9))) << i;
}

TEST(MakeTransportPassword, RefusesWhatWouldArriveChanged)
{
    struct Case
    {
        std::string typed;
        bool ok;
    } cases[] = {
        {"111111", true},
        {std::string(87, 'a'), true},
        {std::string(88, 'a'), false},          // longer than the buffer holds
        {"\xff" "abc", false},                  // 0xFF ^ 0xFF: a zero cuts the text
        {"\xfe" "abc", false},                  // 0xFE ^ 0xFF: 0x01 ends the item
        {"abcdefgh\xf7", false},                // counter 8: 0xF7 ^ 0xF7
        {"abcdefgh\xf6", false},                // counter 8: 0xF6 ^ 0xF7 = 0x01
        {"\xf7" "abcdefgh", true},              // counter 0: 0xF7 ^ 0xFF = 0x08
        {"", true},                             // eight scrambled blanks
    };
    for (const Case& c : cases)
    {
        char buffer[PASSWORD_BUFFER_SIZE + 1];
        memset(buffer, 0x55, sizeof buffer);
        CString error;
        EXPECT_EQ(MakeTransportPassword(c.typed.c_str(), 0, buffer, &error) != 0, c.ok) << c.typed;
        // Never a byte past the buffer.
        EXPECT_EQ((unsigned char)buffer[PASSWORD_BUFFER_SIZE], 0x55);
        if (c.ok)
        {
            char expected[PASSWORD_BUFFER_SIZE] = {};
            memcpy(expected, c.typed.data(), c.typed.size());
            ScramblePassword(expected);
            EXPECT_EQ(memcmp(buffer, expected, PASSWORD_BUFFER_SIZE), 0) << c.typed;
            EXPECT_TRUE(error.IsEmpty());
        }
        else
        {
            EXPECT_FALSE(error.IsEmpty()) << c.typed;
            for (int i = 0; i < PASSWORD_BUFFER_SIZE; ++i)
                ASSERT_EQ(buffer[i], 0) << c.typed;
        }
    }
}

TEST(MakeTransportPassword, ModeThreeCarriesTheEncipheredTypedText)
{
    char buffer[PASSWORD_BUFFER_SIZE];
    ASSERT_TRUE(MakeTransportPassword("111111", 3, buffer, nullptr));
    std::string text = buffer;
    EXPECT_EQ(text.size(), 44u); // 16 key bytes and one cipher block
    BYTE raw[64] = {};
    int n = base64_decode(text.c_str(), (UINT)text.size(), (char*)raw);
    ASSERT_EQ(n, 32);
    BYTE key[16], iv[16], plain[16];
    memcpy(key, raw, 16);
    memcpy(iv, raw, 16);
    int length = 0;
    ASSERT_TRUE(OrloComm::AesCbcCrypt(raw + 16, plain, 16, key, iv, 0, &length));
    EXPECT_EQ(std::string((char*)plain, length), "111111");
}

TEST(PadLeft, FillsOrCuts)
{
    struct Case
    {
        const char* text;
        char fill;
        int n;
        const char* expected;
    } cases[] = {{"123", '0', 12, "000000000123"},
                 {"123456789012345", '0', 12, "123456789012"},
                 {"abc", '*', 3, "abc"},
                 {"", ' ', 2, "  "}};
    for (const Case& c : cases)
    {
        char buffer[32] = {};
        strcpy(buffer, c.text);
        EXPECT_STREQ(PadLeft(buffer, c.fill, c.n), c.expected);
    }
}

// The encoder is DES under the reversed key with one S-box entry of its own:
// most blocks encode as DES does, the blocks that reach that entry do not.
TEST(EncodeFileName, IsDesWithItsOwnSBoxEntry)
{
    std::mt19937 random(7);
    int same = 0, different = 0;
    for (int t = 0; t < 400; ++t)
    {
        char key[9] = {}, block[17] = {};
        for (int i = 0; i < 8; ++i)
        {
            key[i] = (char)('0' + random() % 10);
            block[i] = (char)('0' + random() % 10);
        }
        DES_cblock desKey, in, out;
        for (int i = 0; i < 8; ++i)
        {
            desKey[i] = (unsigned char)key[7 - i];
            in[i] = (unsigned char)block[i];
        }
        DES_key_schedule schedule;
        DES_set_key_unchecked(&desKey, &schedule);
        DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
        char expected[17];
        for (int i = 0; i < 8; ++i)
        {
            expected[2 * i] = (char)('z' - out[i] / 26);
            expected[2 * i + 1] = (char)('z' - out[i] % 26);
        }
        expected[16] = 0;
        EncodeFileName(key, block);
        ASSERT_EQ(strlen(block), 16u);
        for (int i = 0; i < 16; ++i)
        {
            ASSERT_TRUE(block[i] >= 'a' && block[i] <= 'z');
            if (i % 2 == 0)
                ASSERT_GE(block[i], 'q');
        }
        (strcmp(block, expected) == 0 ? same : different)++;
    }
    EXPECT_GT(same, 200);
    EXPECT_GT(different, 0);
}

TEST(EncodeFileName, ShortKeyTextEndsAtItsZeroAndIsFilledWithZeros)
{
    char a[17] = "ABCDEFGH", b[17] = "ABCDEFGH";
    char key1[8] = {'1', '2', 0, 'x', 'y', 'z', 'w', 'v'};
    char key2[9] = "12";
    EncodeFileName(key1, a);
    EncodeFileName(key2, b);
    EXPECT_STREQ(a, b);
}

TEST(UserProfileName, CustomerNumberPaddedToSixteenThenEncoded)
{
    char block[17] = "00012345";
    EncodeFileName("00000000", block);
    EXPECT_EQ(GetUserProfileBaseName("12345"), block);
    // Twenty characters: the first sixteen count.
    EXPECT_EQ(GetUserProfileBaseName("12345678901234567890"),
              GetUserProfileBaseName("1234567890123456"));
    EXPECT_NE(GetUserProfileBaseName("12345"), GetUserProfileBaseName("12346"));
    CString path = GetUserProfilePath("12345");
    EXPECT_EQ(path.Right(21), CString("/") + block + ".ini");
}

TEST(MakeTransportPassword, ModeThreeTakesAnyByteButOnlyWhatFits)
{
    struct Case
    {
        std::string typed;
        bool ok;
    } cases[] = {{"\xff" "abc", true}, {std::string(31, 'a'), true}, {std::string(32, 'a'), false}};
    for (const Case& c : cases)
    {
        char buffer[PASSWORD_BUFFER_SIZE];
        CString error;
        EXPECT_EQ(MakeTransportPassword(c.typed.c_str(), 3, buffer, &error) != 0, c.ok)
            << c.typed.size();
        EXPECT_EQ(error.IsEmpty(), c.ok);
        if (!c.ok)
            EXPECT_EQ(buffer[0], 0);
    }
}

TEST(WipePassword, ZerosTheCharactersWhereTheyStandAndEmptiesTheText)
{
    CString typed("s3cret!");
    // The text's own storage: what is wiped is what held the password.
    const char* storage = typed.GetBuffer(typed.GetLength());
    typed.ReleaseBuffer();
    WipePassword(typed);
    EXPECT_TRUE(typed.IsEmpty());
    EXPECT_EQ(memcmp(storage, "\0\0\0\0\0\0\0", 7), 0);
    CString empty;
    WipePassword(empty);
    EXPECT_TRUE(empty.IsEmpty());
}

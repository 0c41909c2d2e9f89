// MIME base64: golden encodings, line breaks at 76, skipping on decode, and
// a sweep of lengths with a canary byte past the room the size functions give.
#include "records/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string Encode(const std::string& in)
{
    // The extra byte keeps the vector non-empty for empty input, where the size function gives 0.
    std::vector<char> out((size_t)base64_encodesize((int)in.size()) + 1);
    int n = base64_encode(in.data(), (UINT)in.size(), out.data());
    return std::string(out.data(), (size_t)n);
}

std::string Decode(const std::string& in)
{
    std::vector<char> out((size_t)base64_decodesize((int)in.size()) + 1);
    int n = base64_decode(in.data(), (UINT)in.size(), out.data());
    return std::string(out.data(), (size_t)n);
}

struct Golden
{
    std::string bytes;
    std::string text;
};

TEST(Base64, Golden)
{
    // The zero byte is built by count because a "\0" literal would convert to an empty string. For
    // ff fe fd the 24 bits split into 63, 63, 59 and 61, which are '/', '/', '7' and '9'.
    const Golden cases[] = {
        {"abc", "YWJj"}, // documented examples
        {std::string(1, '\0'), "AA=="},
        {"ab", "YWI="},
        {"abcd", "YWJjZA=="},
        {"\xff\xfe\xfd", "//79"},
        {"Man is", "TWFuIGlz"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Encode(c.bytes), c.text);
        EXPECT_EQ(Decode(c.text), c.bytes);
    }
}

TEST(Base64, LineBreaks)
{
    // 57 bytes are 19 groups of three and give 19 * 4 = 76 characters, one full line. A 58th byte
    // adds a group of four after the break: 76 + 2 + 4 = 82.
    std::string b57(57, 'x');
    std::string e57 = Encode(b57);
    ASSERT_EQ(e57.size(), 78u); // 76 characters followed by CR LF
    EXPECT_EQ(e57.substr(76), "\r\n");
    std::string e58 = Encode(std::string(58, 'x'));
    ASSERT_EQ(e58.size(), 82u);
    EXPECT_EQ(e58.substr(76, 2), "\r\n");
    EXPECT_EQ(e58.substr(80), "==");
    // Two full lines, and the last one is followed by CR LF too: 2 * 78.
    EXPECT_EQ(Encode(std::string(114, 'x')).size(), 156u);
    EXPECT_EQ(Decode(e58), std::string(58, 'x'));
}

TEST(Base64, SizeFunctions)
{
    const int enc[][2] = {{0, 0}, {1, 4}, {3, 4}, {4, 8}, {57, 78}, {58, 82}, {-5, 0}};
    for (const auto& c : enc)
        EXPECT_EQ(base64_encodesize(c[0]), c[1]) << c[0];
    // The room is three bytes for each started group of four: 5 characters give 2 * 3 = 6.
    const int dec[][2] = {{0, 0}, {1, 3}, {4, 3}, {5, 6}, {8, 6}, {-1, 0}};
    for (const auto& c : dec)
        EXPECT_EQ(base64_decodesize(c[0]), c[1]) << c[0];
    EXPECT_EQ(base64_decodesize(INT32_MAX), 1610612736); // no overflow of n + 3
    EXPECT_EQ(base64_encodesize(INT32_MAX), -1);         // room beyond an int
}

TEST(Base64, DecodeSkipsForeignCharacters)
{
    EXPECT_EQ(Decode("YW\r\nJj"), "abc");
    EXPECT_EQ(Decode("Y W J j"), "abc");
    EXPECT_EQ(Decode("YW=Jj"), "abc"); // '=' is skipped, not an end
    EXPECT_EQ(Decode("\xc4\xe3YWJj\xff"), "abc");
    EXPECT_EQ(Decode("YWJjZ"), "abc"); // a single pending character is dropped
    EXPECT_EQ(Decode("===="), "");
    char out[4];
    EXPECT_EQ(base64_decode(nullptr, 4, out), 0);
    EXPECT_EQ(base64_decode("YWJj", 0, out), 0);
    EXPECT_EQ(base64_decode("YWJj", 4, nullptr), 0);
    EXPECT_EQ(base64_encode(nullptr, 3, out), 0);
    EXPECT_EQ(base64_encode("abc", 0, out), 0);
}

TEST(Base64, RoomSweepWithCanary)
{
    for (int n = 0; n <= 400; ++n)
    {
        std::string in;
        // 37 is odd, so the byte values repeat only after 256 steps and the longer inputs contain
        // every value.
        for (int i = 0; i < n; ++i)
            in += (char)(i * 37 + 11);
        const int room = base64_encodesize(n);
        std::vector<char> enc((size_t)room + 1, '\x5a');
        const int len = base64_encode(in.data(), (UINT)n, enc.data());
        ASSERT_LE(len, room) << n;
        // The byte at index room lies just past the promised size; a changed value there shows a
        // write beyond it.
        EXPECT_EQ(enc[(size_t)room], '\x5a') << n;
        // Sized from the characters really written, CR LF included.
        const int droom = base64_decodesize(len);
        std::vector<char> dec((size_t)droom + 1, '\x5a');
        const int dlen = base64_decode(enc.data(), (UINT)len, dec.data());
        ASSERT_LE(dlen, droom) << n;
        EXPECT_EQ(dec[(size_t)droom], '\x5a') << n;
        EXPECT_EQ(std::string(dec.data(), (size_t)dlen), in) << n;
    }
}
} // namespace

// Packet readers and item writers: tables of bodies, and bounds sweeps with a
// canary byte past the end of every writer's buffer.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "comm/FixPacket.h"
#include "tests/support/TestSupport.h"

using namespace OrloComm;
using testsupport::Hex;

namespace
{
// Body text with '^' standing for SOH.
std::string B(std::string s)
{
    // Each '^' is replaced, so a test body can't hold a literal one.
    for (char& c : s)
        if (c == '^')
            c = FIX_SOH;
    return s;
}

// Kept apart from the empty text, because the readers distinguish a missing item from one with an
// empty value.
const char* kAbsent = "<absent>";

// 1e300 as "%lf" writes it in the C locale, trimmed (it has no fraction).
std::string HugeText()
{
    // 1e300 has 301 digits before the point; with ".000000" and the zero byte that is 309
    // characters, so 400 are enough.
    char buf[400];
    snprintf(buf, sizeof(buf), "%lf", 1e300);
    TrimTrailingZeros(buf);
    return buf;
}

std::string Value(const char* p, int n) { return p ? std::string(p, (size_t)n) : kAbsent; }

std::string Find(const std::string& body, LONG tag)
{
    // Starts at -1 so that the check below notices a reader that fails without setting the length
    // to 0.
    int n = -1;
    const char* p = FindFixTag(body.data(), (int)body.size(), tag, &n);
    if (!p)
    {
        EXPECT_EQ(n, 0);
    }
    return Value(p, n);
}

std::string Next(const std::string& body, int index, std::string* tag = nullptr)
{
    char tagText[FIX_TAG_BUFFER];
    int n = -1;
    const char* p = NextFixItem(body.data(), (int)body.size(), index, tagText, &n);
    // The tag text is copied on failure too, so NextFixItem has to leave a valid, empty text there
    // when it finds nothing.
    if (tag)
        *tag = tagText;
    return Value(p, n);
}

std::string FindItem(const std::string& body, LONG tag)
{
    char tagText[FIX_TAG_BUFFER];
    int n = -1;
    const char* p = FindFixItem(body.data(), (int)body.size(), tag, tagText, &n);
    return Value(p, n);
}
} // namespace

// The header goes over the wire as it stands in memory, so both the byte order and the offsets of
// the flag fields are fixed.
TEST(FixHeader, IsTwelveLittleEndianBytes)
{
    unsigned char h[12] = {};
    SetFixPacketLength(h, 59);
    SetFixPacketId(h, 5);
    EXPECT_EQ(std::string((char*)h, 6), std::string("\x3b\x00\x05\x00\x00\x00", 6));
    SetFixPacketId(h, -2);
    // A negative id must survive the trip through its four bytes: -2 is stored as fe ff ff ff,
    // hence the FF in byte 5.
    EXPECT_EQ(GetFixPacketId(h), -2);
    EXPECT_EQ(h[5], 0xFF);
    SetFixPacketLength(h, 4096);
    // 4096 is 0x1000, so the low byte is 00 and the high byte 10.
    EXPECT_EQ(h[0], 0x00);
    EXPECT_EQ(h[1], 0x10);
    EXPECT_EQ(GetFixPacketLength(h), 4096);
    EXPECT_EQ(offsetof(tagFIXPACKETHEADER, byKind), 6u);
    EXPECT_EQ(offsetof(tagFIXPACKETHEADER, byMsgFlags), 8u);
}

// The search walks the items from the front and returns the first match. Item 96 takes its length
// from the 95 ahead of it, so "95=3" lets "a", SOH, "b" pass as one value. Where the count is
// missing or doesn't fit, the walk stops, and items behind it aren't found either. An item counts
// only when SOH ends it.
TEST(FixReaders, FindFixTagTable)
{
    struct Case
    {
        const char* name;
        std::string body;
        LONG tag;
        std::string want;
    } cases[] = {
        {"plain item", B("35=1^507=0^"), 507, "0"},
        {"first item wins", B("1=a^1=b^"), 1, "a"},
        {"raw data with SOH inside", B("95=3^96=a^b^35=1^"), 96, B("a^b")},
        {"item after raw data", B("95=3^96=a^b^35=1^"), 35, "1"},
        {"raw count itself", B("95=3^96=a^b^35=1^"), 95, "3"},
        {"96 without 95", B("96=abc^35=1^"), 96, kAbsent},
        {"96 without 95 hides later items", B("96=abc^35=1^"), 35, kAbsent},
        {"count past the body", B("95=9^96=ab^"), 96, kAbsent},
        {"count ends just at the body end", B("95=3^96=abc"), 96, kAbsent},
        {"byte after raw bytes not SOH", B("95=2^96=abc^"), 96, kAbsent},
        {"negative count", B("95=-1^96=^"), 96, kAbsent},
        {"zero count", B("95=0^96=^7=x^"), 96, ""},
        {"empty 507", B("35=1^507=^508=ok^"), 507, ""},
        {"unterminated last item", B("35=1^507=0"), 507, kAbsent},
        {"unterminated, earlier item", B("35=1^507=0"), 35, "1"},
        {"empty tag text ends the search", B("=x^35=1^"), 35, kAbsent},
        {"tag with leading zero", B("035=7^"), 35, "7"},
        {"stray run without '=' is skipped", B("junk^35=1^"), 35, "1"},
        {"no such tag", B("1=a^"), 2, kAbsent},
        {"empty body", "", 1, kAbsent},
        {"value holding '='", B("1=a=b^"), 1, "a=b"},
        {"nine-digit tag", B("123456789=n^"), 123456789, "n"},
        {"ten-digit tag reads as atol", B("1234567890=t^"), 1234567890, "t"},
        {"tag past the range saturates", B("99999999999=s^"), 2147483647, "s"},
        {"tag with a sign", B("+9=p^"), 9, "p"},
        {"tag after blanks", B(" 8=b^"), 8, "b"},
        {"digits then SOH are a stray run", B("12^34=g^"), 34, "g"},
        {"digits then SOH, not a tag", B("12^34=g^"), 12, kAbsent},
        {"tag digits then a letter", B("7x=q^7=r^"), 7, "q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.body, c.tag), c.want) << c.name;
}

TEST(FixReaders, LongValuesAndRawData)
{
    // Values longer than a machine word, SOH at every position of a word.
    for (size_t n = 0; n < 40; ++n)
    {
        // Lengths 0 to 39 put the closing SOH at every offset within a machine word, several times
        // over, in case the search goes through more than one byte at a time.
        std::string value(n, 'v');
        std::string body = B("1=" + value + "^2=x^");
        EXPECT_EQ(Find(body, 1), value);
        EXPECT_EQ(Find(body, 2), "x");
        std::string raw(n, 'r');
        // Puts an SOH in the middle of the raw bytes, for example at position 4 of 8. Only the
        // count in 95 can carry the reader past it.
        if (n > 2)
            raw[n / 2] = FIX_SOH;
        std::string rawBody = B("95=") + std::to_string(n) + B("^96=") + raw + B("^3=y^");
        EXPECT_EQ(Find(rawBody, 96), raw);
        EXPECT_EQ(Find(rawBody, 3), "y");
    }
}

TEST(FixReaders, EmptyValueIsANonNullPointer)
{
    std::string body = B("507=^");
    int n = -1;
    const char* p = FindFixTag(body.data(), (int)body.size(), 507, &n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(n, 0);
    // The value starts right behind "507=", four bytes in. A null pointer means absent, so callers
    // must test the pointer and not the length.
    EXPECT_EQ(p, body.data() + 4);
}

// The index is built once and then asked for many tags. It has to stop at the same faults as
// FindFixTag and keep the first of two equal tags, so the answers of FindFixTag serve as the
// expected ones.
TEST(FixFieldIndex, FindsWhatFindFixTagFinds)
{
    const std::string bodies[] = {B("95=3^96=a^b^35=1^"), B("96=abc^35=1^"), B("95=9^96=ab^"),
                                  B("35=1^507=^508=ok^"), B("35=1^507=0"), B("=x^35=1^"),
                                  B("1=a^1=b^035=7^junk^2=c^"), ""};
    for (const auto& body : bodies)
    {
        CFixFieldIndex index;
        index.Build(body.data(), (int)body.size());
        // Tag 9 is in none of the bodies, so the absent case is compared each time as well.
        for (LONG tag : {1, 2, 35, 95, 96, 507, 508, 9})
        {
            int n = -1;
            const char* p = index.Find(tag, &n);
            EXPECT_EQ(Value(p, n), Find(body, tag)) << Hex(body) << " tag " << tag;
        }
    }
}

// ScanFixItem reads the first item of the body and reports its tag. When that item is a 95, it is
// taken as the count and the raw value behind it is returned under tag 96.
TEST(FixReaders, ScanFixItemSkipsTheRawCount)
{
    struct Case
    {
        std::string body;
        LONG tag;
        std::string want;
    } cases[] = {
        {B("95=3^96=a^b^"), 96, B("a^b")},
        {B("1=x^2=y^"), 1, "x"},
        {B("95=3^"), 0, kAbsent},
        {B("1=x"), 0, kAbsent},
        {B("96=x^"), 0, kAbsent},
    };
    for (const auto& c : cases)
    {
        // Starts at -1 because a failed scan has to set the tag to 0, not merely leave it alone.
        LONG tag = -1;
        int n = -1;
        const char* p = ScanFixItem(c.body.data(), (int)c.body.size(), &tag, &n);
        EXPECT_EQ(Value(p, n), c.want) << Hex(c.body);
        EXPECT_EQ(tag, c.tag);
    }
}

// Columns count from 0 and each must be ended by SOH. In "c", SOH, SOH, "e", SOH column 1 is empty
// but present and column 2 is "e"; an index outside the record gives null.
TEST(FixReaders, GetCompactColumnTable)
{
    struct Case
    {
        std::string record;
        int column;
        std::string want;
    } cases[] = {
        {B("c^d^"), 0, "c"},
        {B("c^d^"), 1, "d"},
        {B("c^d^"), 2, kAbsent},
        {B("c^d"), 1, kAbsent}, // not ended by SOH
        {B("^d^"), 0, ""},      // empty column
        {B("^"), 0, kAbsent},   // records shorter than 2 bytes have no columns
        {B("c^^e^"), 1, ""},
        {B("c^^e^"), 2, "e"},
        {"", 0, kAbsent},
        {B("c^d^"), -1, kAbsent},
    };
    for (const auto& c : cases)
    {
        int n = -1;
        const char* p = GetCompactColumn(c.record.data(), (int)c.record.size(), c.column, &n);
        EXPECT_EQ(Value(p, n), c.want) << c.column;
    }
}

// Unlike ScanFixItem, this walk counts 95 and 96 as two items, and it takes a last item without
// its SOH. A tag too long for the caller's buffer ends the walk instead of being cut short, since
// a shortened tag could pass for another one.
TEST(FixReaders, NextFixItemTable)
{
    struct Case
    {
        const char* name;
        std::string body;
        int index;
        std::string want;
        std::string tag;
    } cases[] = {
        {"first", B("95=3^96=a^b^35=1^"), 0, "3", "95"},
        {"raw data with SOH inside", B("95=3^96=a^b^35=1^"), 1, B("a^b"), "96"},
        {"after raw data", B("95=3^96=a^b^35=1^"), 2, "1", "35"},
        {"past the end", B("95=3^96=a^b^35=1^"), 3, kAbsent, ""},
        {"unterminated last item counts", B("35=1^507=0"), 1, "0", "507"},
        {"unterminated empty last item", B("35=1^507="), 1, "", "507"},
        {"96 without 95", B("96=ab^"), 0, kAbsent, ""},
        {"96 count past the body", B("95=5^96=ab^"), 1, kAbsent, ""},
        {"96 unterminated", B("95=2^96=ab"), 1, kAbsent, ""},
        {"tag of 121 characters", B(std::string(119, '0') + "12=x^"), 0, "x",
         std::string(119, '0') + "12"},
        {"tag of 122 characters ends the walk", B(std::string(120, '0') + "12=x^"), 0, kAbsent,
         ""},
        {"negative index", B("1=a^"), -1, kAbsent, ""},
    };
    for (const auto& c : cases)
    {
        std::string tag;
        EXPECT_EQ(Next(c.body, c.index, &tag), c.want) << c.name;
        EXPECT_EQ(tag, c.tag) << c.name;
    }
}

// The two readers differ on purpose-made input like this: a caller that moves from FindFixItem to
// FindFixTag loses a last item that has no closing SOH.
TEST(FixReaders, UnterminatedLastItemOnlySeenByTheItemWalk)
{
    std::string body = B("35=1^507=-3");
    EXPECT_EQ(Find(body, 507), kAbsent);
    EXPECT_EQ(FindItem(body, 507), "-3");
    EXPECT_EQ(Next(body, 1), "-3");
}

// FindFixItem must give the same result as asking for index 0, 1, 2 and so on and comparing tags.
// The body has a raw value with SOH, a repeated tag and an open last item, so the two could differ
// in several places.
TEST(FixReaders, FindFixItemAgreesWithTheIndexWalk)
{
    std::string body = B("95=3^96=a^b^35=1^1=x^1=y^9=z");
    EXPECT_EQ(FindItem(body, 96), B("a^b"));
    EXPECT_EQ(FindItem(body, 1), "x");
    EXPECT_EQ(FindItem(body, 9), "z");
    EXPECT_EQ(FindItem(body, 2), kAbsent);
    for (LONG tag : {95, 96, 35, 1, 9, 4})
    {
        std::string viaIndex = kAbsent;
        // The loop has no bound of its own; it ends because an index past the last item gives the
        // absent text.
        for (int i = 0;; ++i)
        {
            std::string t;
            std::string v = Next(body, i, &t);
            if (v == kAbsent)
                break;
            if (atol(t.c_str()) == tag)
            {
                viaIndex = v;
                break;
            }
        }
        EXPECT_EQ(FindItem(body, tag), viaIndex) << tag;
    }
}

TEST(FixReaders, BodyLimitsNeverReadPastTheGivenLength)
{
    // Each body is copied into a buffer of exactly its length, so a read past
    // the end is an AddressSanitizer report.
    const std::string bodies[] = {B("95=3^96=a^b^35=1^"), B("95=40^96=abc"), B("1=a"), B("1"),
                                  B("95=2147483647^96=x^"), B("95=99999999999^96=^")};
    for (const auto& b : bodies)
        for (size_t len = 0; len <= b.size(); ++len)
        {
            // A vector is cut to each length in turn, so every body is also seen broken off in the
            // middle of a tag, a count or a raw value. A count of 2147483647 would overflow an int
            // if it were added to a position before being compared.
            std::vector<char> exact(b.begin(), b.begin() + (long)len);
            // Length 0 comes with a null pointer, so the readers must check the length before they
            // touch the data.
            const char* data = exact.empty() ? nullptr : exact.data();
            int n;
            char tag[FIX_TAG_BUFFER];
            LONG t;
            // The results are ignored here; what matters is which bytes are read.
            FindFixTag(data, (int)len, 96, &n);
            FindFixTag(data, (int)len, 35, &n);
            ScanFixItem(data, (int)len, &t, &n);
            GetCompactColumn(data, (int)len, 1, &n);
            for (int i = 0; i < 4; ++i)
                NextFixItem(data, (int)len, i, tag, &n);
            FindFixItem(data, (int)len, 35, tag, &n);
        }
}

// Blanks and a sign may come first, the number ends at the first other character, and a text
// without digits gives 0. Values outside the 32-bit range stick at its ends: 99999999999 becomes
// 2147483647.
TEST(FixAtol, ReadsAsTheCLibraryDoes)
{
    struct Case
    {
        const char* text;
        LONG want;
    } cases[] = {{"35", 35},         {" 35", 35},           {"+7", 7},
                 {"-12x", -12},      {"", 0},               {"x1", 0},
                 {"2147483647", INT_MAX}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(FixAtol(c.text, (int)strlen(c.text)), c.want) << c.text;
    // The text isn't ended at n, so this shows that the length decides and not a zero byte.
    EXPECT_EQ(FixAtol("123", 2), 12); // never past n
}

TEST(FixAtof, IgnoresTheProcessLocale)
{
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the text that the pointer refers to.
    std::string saved = old ? old : "C";
    // The German locale writes a decimal comma. A reader or writer built on the plain C functions
    // would stop at the point of "2.5" or send "2,5".
    bool comma = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_DOUBLE_EQ(FixAtof("2.5", 3), 2.5);
    // The blank, the sign and the exponent are read and the "x" ends the number: -1.25 times 10 is
    // -12.5.
    EXPECT_DOUBLE_EQ(FixAtof(" -1.25e1x", 9), -12.5);
    EXPECT_DOUBLE_EQ(FixAtof("", 0), 0.0);
    EXPECT_DOUBLE_EQ(FixAtof("abc", 3), 0.0);
    char packet[64] = {};
    int used = AppendFixDouble(packet, 0, sizeof(packet), 44, 2.5);
    EXPECT_EQ(std::string(packet, (size_t)used), B("44=2.5^"));
    // The locale applies to the whole process, and other tests compare with what snprintf writes,
    // so it must be put back. The checks above are EXPECTs, which don't leave the test early.
    setlocale(LC_NUMERIC, saved.c_str());
    if (!comma)
        GTEST_LOG_(INFO) << "de_DE locale not installed; checked in the C locale only";
}

// Zeros go only behind a decimal point, so "100" stays whole; a point left without digits goes as
// well.
TEST(TrimTrailingZeros, Table)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {{"2.500000", "2.5"}, {"3.000000", "3"}, {"100", "100"},
                 {"0.000000", "0"},   {"10.", "10"},     {"1.05", "1.05"}};
    for (const auto& c : cases)
    {
        char buf[32];
        // The trimming works in place, so the literal has to be copied into a writable buffer
        // first.
        strcpy(buf, c.in);
        TrimTrailingZeros(buf);
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(FixWriters, ItemForms)
{
    char packet[256];
    int used = 0;
    // Each writer gets the bytes used so far and returns the new total, so the calls chain and
    // used marks where the next item starts.
    used = AppendFixString(packet, used, sizeof(packet), 1, "abc", 3);
    // Written as a subtraction because 2147483648 doesn't fit an int, and the minus sign would be
    // applied only afterwards.
    used = AppendFixLong(packet, used, sizeof(packet), 2, -2147483647 - 1);
    used = AppendFixDouble(packet, used, sizeof(packet), 3, 1.5);
    used = AppendFixDouble(packet, used, sizeof(packet), 4, 2.0);
    // Reals have six decimals, so -0.0001234 loses its last digit and is sent as -0.000123.
    used = AppendFixDouble(packet, used, sizeof(packet), 5, -0.0001234);
    used = AppendFixString(packet, used, sizeof(packet), 6, "", 0);
    used = AppendFixRaw(packet, used, sizeof(packet), "a\x01\0b", 4);
    ASSERT_GT(used, 0);
    // The expected text is joined from parts because the raw value holds a zero byte, which would
    // end a plain literal.
    EXPECT_EQ(std::string(packet, (size_t)used),
              B("1=abc^2=-2147483648^3=1.5^4=2^5=-0.000123^6=^95=4^96=a^") + std::string("\0b", 2) +
                  B("^"));
    EXPECT_EQ(packet[used], 0);
}

TEST(FixWriters, RealsAsPrintfWritesThemInTheCLocale)
{
    std::vector<double> values = {0.0, -0.0, 1.5, 2.0, 0.0000005, 0.0000015, 0.0000025, 1e-7,
                                  -2.5e-7, 123456.1234565, 4294967295.9999995, 1e15 + 0.3,
                                  9007199254740991.0, 9007199254740993.0, 1e20, -1e300, 1e-300};
    // A fixed start makes the same values come up in every run, so a failure can be repeated. It
    // must not be zero, as the shifts and XORs below would then give nothing but zeros.
    unsigned long long x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i)
    {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        double d;
        // Taking the bits as a double gives values of any size, infinities and NaN among them; the
        // check below keeps finite ones under 1e18.
        memcpy(&d, &x, sizeof(d));
        if (std::isfinite(d) && std::fabs(d) < 1e18)
            values.push_back(d);
        // Amounts up to 100000 with at most six decimals; the lowest bit of x picks the sign.
        values.push_back((double)(long long)(x % 100000000000ull) / 1e6 * ((x & 1) ? 1 : -1));
        // Close to a tie at the sixth decimal, on both sides of 1e9.
        const double n = (double)(x % 2000000000000000ull);
        // Adds half a unit of the sixth decimal: n = 12 gives 0.0000125, where the rounding hangs
        // on the exact binary value. The two lines below land just under and just over such a tie.
        values.push_back((n + 0.5) / 1e6);
        values.push_back(-(n + 0.4) / 1e6);
        values.push_back((n + 0.6) / 1e6);
    }
    for (double v : {999999999.9999995, 999999999.9999994, 1e9 - 1e-7, 1e9, 1e9 + 0.0000005,
                     0.0000004999999999, 12.5, 13.25, 1031.0})
        values.push_back(v);
    for (double v : values)
    {
        char want[400];
        snprintf(want, sizeof(want), "%lf", v);
        // snprintf sets the standard here, and the same trimming is applied to it as the writer
        // must do, so only the digits and the rounding can differ.
        TrimTrailingZeros(want);
        char packet[512];
        int used = AppendFixDouble(packet, 0, sizeof(packet), 7, v);
        ASSERT_GT(used, 0);
        // Skips "7=" at the front and leaves out the SOH at the end, three bytes in total.
        ASSERT_EQ(std::string(packet + 2, (size_t)used - 3), want) << v;
    }
}

// Every tag and integer form as printf writes it: the short tags of the
// table, longer and negative tags, and values at each digit count.
TEST(FixWriters, TagsAndLongsAsPrintfWritesThem)
{
    std::vector<long long> numbers = {0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 65535,
                                      2147483647LL, -1, -10, -999, -1000, -2147483648LL};
    // Takes the numbers around each power of ten, such as 99, 100 and 101, with both signs,
    // because there the digit count changes.
    for (long long p = 10; p <= 1000000000LL; p *= 10)
        for (long long d : {-1LL, 0LL, 1LL})
            numbers.push_back(p + d), numbers.push_back(-(p + d));
    for (int t = 0; t < 1200; ++t)
        numbers.push_back(t);
    for (long long tag : numbers)
        for (long long value : {0LL, 7LL, -42LL, tag, 1000000007LL})
        {
            // The longest item has two texts of 11 characters, the equals sign and SOH, 24 bytes
            // in all, so 64 bytes leave room.
            char packet[64];
            int used = AppendFixLong(packet, 0, sizeof(packet), (LONG)tag, (LONG)value);
            char want[64];
            snprintf(want, sizeof(want), "%d=%d\x01", (int)tag, (int)value);
            ASSERT_EQ(std::string(packet, (size_t)used), want) << tag << " " << value;
        }
}

TEST(FixWriters, ValuesThatWouldInjectItemsAreRefused)
{
    char packet[64];
    // An item is already in the packet, so the test can see that a refusal leaves the end of the
    // packet where it was.
    memcpy(packet, "8=x\x01", 4);
    std::string longSoh(40, 'v'), longZero(40, 'v');
    // The bad bytes sit at positions 13, 31 and 39 of 40, so a check that covers only the
    // beginning of a long value, or skips its last byte, would miss one.
    longSoh[13] = FIX_SOH;
    longZero[31] = 0;
    for (std::string bad : {std::string("1\x01" "598=9"), std::string("a\0b", 3), longSoh,
                            longZero, std::string(39, 'v') + '\x01'})
    {
        // -2 means that the value itself is not allowed, unlike the -1 for an item that doesn't
        // fit; more room wouldn't help here.
        EXPECT_EQ(AppendFixString(packet, 4, sizeof(packet), 605, bad.data(), (int)bad.size()), -2);
        EXPECT_EQ(packet[4], 0);
        EXPECT_EQ(FindFixTag(packet, 4, 598, nullptr), nullptr);
    }
}

// Every writer, for every buffer size from 1 to past what the item needs:
// nothing is written at or past the limit (the canary survives), and the item
// is written exactly when it fits below the limit.
TEST(FixWriters, BoundsSweepWithCanary)
{
    struct Writer
    {
        const char* name;
        std::string item;
        // The arguments are the buffer, the bytes used and the limit. The lambdas below capture
        // nothing, so they convert to this plain function pointer.
        int (*write)(char*, int, int);
    } writers[] = {
        {"string", B("605=abcdef^"),
         [](char* p, int u, int l) { return AppendFixString(p, u, l, 605, "abcdef", 6); }},
        {"long", B("38=-123456^"), [](char* p, int u, int l) { return AppendFixLong(p, u, l, 38, -123456); }},
        {"double", B("44=12.75^"), [](char* p, int u, int l) { return AppendFixDouble(p, u, l, 44, 12.75); }},
        {"double huge", B("44=" + HugeText() + "^"),
         [](char* p, int u, int l) { return AppendFixDouble(p, u, l, 44, 1e300); }},
        {"raw", B("95=3^96=a^b^"), [](char* p, int u, int l) { return AppendFixRaw(p, u, l, "a\x01" "b", 3); }},
    };
    const int used = 3;
    for (const auto& w : writers)
    {
        const int need = (int)w.item.size();
        // Starts one above used because even a refused write puts a zero byte at that position.
        for (int limit = used + 1; limit <= used + need + 3; ++limit)
        {
            // One byte more than the writer is told about; that byte is the canary.
            std::vector<char> buf((size_t)limit + 1, '\x5a');
            memcpy(buf.data(), "xyz", 3);
            int r = w.write(buf.data(), used, limit);
            EXPECT_EQ(buf[(size_t)limit], '\x5a') << w.name << " limit " << limit;
            // The comparison is strict because the zero byte behind the item needs room too.
            // "38=-123456" with its SOH is 11 bytes, so behind the 3 bytes in use a limit of 14 is
            // refused and 15 is the first to be taken.
            if (need < limit - used)
            {
                ASSERT_EQ(r, used + need) << w.name << " limit " << limit;
                EXPECT_EQ(std::string(buf.data() + used, (size_t)need), w.item) << w.name;
                EXPECT_EQ(buf[(size_t)(used + need)], 0);
            }
            else
            {
                EXPECT_EQ(r, -1) << w.name << " limit " << limit;
                // A writer may have put down part of the item before it ran out of room; the zero
                // byte cuts that part off, and the bytes ahead of it must be unchanged.
                EXPECT_EQ(buf[used], 0) << w.name;
                EXPECT_EQ(std::string(buf.data(), 3), "xyz");
            }
        }
    }
}

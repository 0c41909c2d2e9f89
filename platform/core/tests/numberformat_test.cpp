/*
 * Checks GetNumberFormat, which turns a plain decimal text into a rounded, grouped one. The main
 * table goes through two helpers: one builds the format record, the other runs the call and folds
 * result and error into one string, so that good and bad inputs share a table. The later tests
 * call the function directly to cover null arguments, flags and buffer sizes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/Win32.h"

namespace
{
// The separators are writable arrays because the format record holds non-const pointers. It stores
// the pointers, not the text, so the arrays must outlive each record.
char g_dot[] = ".";
char g_comma[] = ",";
char g_semi[] = ";";
char g_multi[] = "::";

// The argument order differs from the field order: grouping is passed second but stored third,
// after the leading-zero setting.
NUMBERFMT Fmt(UINT digits, UINT grouping, UINT negative = 1, UINT leadingZero = 1)
{
    return NUMBERFMT{digits, leadingZero, grouping, g_dot, g_comma, negative};
}

// A failed call comes back as "<fail N>" with the last error, where 87 is ERROR_INVALID_PARAMETER.
// Filling the buffer with '#' instead of zeros lets a wrong count or terminator show up in the
// length check, as the count includes the terminator.
std::string Format(const char* value, const NUMBERFMT* f)
{
    char out[128];
    memset(out, '#', sizeof out);
    int n = GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, value, f, out, sizeof out);
    if (n == 0)
        return "<fail " + std::to_string(GetLastError()) + ">";
    EXPECT_EQ((size_t)n, strlen(out) + 1) << value;
    return out;
}
} // namespace

TEST(NumberFormat, Table)
{
    // Rounding comes before grouping and before the sign is chosen. "999.995" carries to 1000.00
    // and only then gains a comma; "-0.004" rounds to zero and loses its parentheses, while
    // "-0.005" becomes "(0.01)". Grouping 32 means three digits nearest the point and then twos,
    // so 1234567 gives 12,34,567. With no leading zero and no decimals, "0.4" still prints "0",
    // since otherwise nothing would be left.
    struct Case
    {
        const char* value;
        NUMBERFMT fmt;
        const char* expect;
    } cases[] = {
        // Rounding happens on the digit text, half away from zero.
        {"1234567.891000", Fmt(2, 3), "1,234,567.89"},
        {"1234567.895000", Fmt(2, 3), "1,234,567.90"},
        {"0.125000", Fmt(2, 3), "0.13"},
        {"0.124999", Fmt(2, 3), "0.12"},
        {"-0.125000", Fmt(2, 3), "-0.13"},
        {"999.995000", Fmt(2, 3), "1,000.00"},
        {"9.5", Fmt(0, 3), "10"},
        {"9.4", Fmt(0, 3), "9"},
        {".7", Fmt(0, 3), "1"},
        {"99999.999", Fmt(2, 3), "100,000.00"},
        {"1.5", Fmt(4, 3), "1.5000"},
        {"12", Fmt(2, 3), "12.00"},
        {"12.", Fmt(1, 3), "12.0"},
        {"0012.30", Fmt(2, 3), "12.30"},
        {"123456789.123456789", Fmt(9, 3), "123,456,789.123456789"},
        // Grouping forms.
        {"1234567.5", Fmt(1, 0), "1234567.5"},
        {"1234567.5", Fmt(1, 32), "12,34,567.5"},
        {"123456789", Fmt(0, 32), "12,34,56,789"},
        {"123", Fmt(0, 3), "123"},
        {"1234", Fmt(0, 3), "1,234"},
        {"1234567", Fmt(0, 4), "123,4567"},
        {"1234567", Fmt(0, 1), "1,2,3,4,5,6,7"},
        // Leading zero.
        {"0.5", Fmt(2, 3, 1, 0), ".50"},
        {"0.5", Fmt(2, 3, 1, 1), "0.50"},
        {"0.4", Fmt(0, 3, 1, 0), "0"},
        {"-0.5", Fmt(1, 3, 1, 0), "-.5"},
        // Negative orders.
        {"-1234.5", Fmt(1, 3, 0), "(1,234.5)"},
        {"-1234.5", Fmt(1, 3, 1), "-1,234.5"},
        {"-1234.5", Fmt(1, 3, 2), "- 1,234.5"},
        {"-1234.5", Fmt(1, 3, 3), "1,234.5-"},
        {"-1234.5", Fmt(1, 3, 4), "1,234.5 -"},
        // Nothing but zeros shows no sign.
        {"-0.000000", Fmt(2, 3), "0.00"},
        {"-0.004", Fmt(2, 3, 0), "0.00"},
        {"-0.005", Fmt(2, 3, 0), "(0.01)"},
        {"0", Fmt(0, 3), "0"},
        {"000", Fmt(2, 3), "0.00"},
        // Invalid texts and formats.
        {"", Fmt(2, 3), "<fail 87>"},
        {"-", Fmt(2, 3), "<fail 87>"},
        {".", Fmt(2, 3), "<fail 87>"},
        {"1.2.3", Fmt(2, 3), "<fail 87>"},
        {"+1", Fmt(2, 3), "<fail 87>"},
        {" 1", Fmt(2, 3), "<fail 87>"},
        {"1e5", Fmt(2, 3), "<fail 87>"},
        {"1,000", Fmt(2, 3), "<fail 87>"},
        {"nan", Fmt(2, 3), "<fail 87>"},
        {"--1", Fmt(2, 3), "<fail 87>"},
        {"1", Fmt(10, 3), "<fail 87>"},
        {"1", Fmt(2, 10), "<fail 87>"},
        {"1", Fmt(2, 3, 5), "<fail 87>"},
        {"1", Fmt(2, 3, 1, 2), "<fail 87>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.value, &c.fmt), c.expect) << c.value << " digits " << c.fmt.NumDigits << " grouping "
                                                     << c.fmt.Grouping << " order " << c.fmt.NegativeOrder;
}

TEST(NumberFormat, SeparatorsAndDefaults)
{
    // Separators may be longer than one character, so the output length can't be worked out from
    // the number of groups alone.
    NUMBERFMT f = {2, 1, 3, g_semi, g_multi, 1};
    EXPECT_EQ(Format("-1234567.891", &f), "-1::234::567;89");
    EXPECT_EQ(Format("-1234567.891", nullptr), "-1,234,567.89");
    char out[32];
    EXPECT_EQ(GetNumberFormat(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, "5", nullptr, out, sizeof out), 5);
    EXPECT_STREQ(out, "5.00");
    NUMBERFMT g = Fmt(2, 3);
    // The no-override flag is accepted with the default format but refused together with an
    // explicit one.
    EXPECT_EQ(GetNumberFormat(LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, "5", &g, out, sizeof out), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    NUMBERFMT noSep = Fmt(2, 3);
    noSep.lpThousandSep = nullptr;
    EXPECT_EQ(GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, "5", &noSep, out, sizeof out), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A null value fails, and so does a null buffer with a nonzero size; only size 0 makes it a
    // size query.
    EXPECT_EQ(GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, nullptr, &g, out, sizeof out), 0);
    EXPECT_EQ(GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, "5", &g, nullptr, 10), 0);
}

TEST(NumberFormat, SizeQueryAndBufferSweep)
{
    NUMBERFMT f = Fmt(2, 3);
    const char* value = "-1234567.891";
    const std::string expect = "-1,234,567.89";
    const int need = (int)expect.size() + 1;
    EXPECT_EQ(GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, value, &f, nullptr, 0), need);
    // The sweep starts at 1 because 0 asks for the size. The text has 13 characters, so sizes 1 to
    // 13 must fail with the buffer untouched and 14 to 16 must succeed.
    for (int size = 1; size <= need + 2; ++size)
    {
        std::string buf(size + 1, '#');
        int n = GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, value, &f, buf.data(), size);
        EXPECT_EQ(buf[size], '#') << size; // canary
        if (size < need)
        {
            EXPECT_EQ(n, 0) << size;
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(buf, std::string(size + 1, '#')) << "written on failure";
        }
        else
        {
            EXPECT_EQ(n, need);
            EXPECT_EQ(std::string(buf.c_str()), expect);
        }
    }
    // A 301-digit integer part (a double printed with "%lf") groups whole.
    std::string huge = "1" + std::string(300, '0') + ".000000";
    int n = GetNumberFormat(LOCALE_SYSTEM_DEFAULT, 0, huge.c_str(), &f, nullptr, 0);
    // 301 digits take (301 - 1) / 3 = 100 separators, then ".00" and the terminator, 405 in all.
    // That exceeds the buffer in Format, so just the size is asked for.
    EXPECT_EQ(n, 301 + 100 + 3 + 1);
}

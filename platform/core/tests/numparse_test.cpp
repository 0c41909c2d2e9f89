/*
 * Checks number parsers that behave like atof and atol but ignore the locale and also report how
 * many characters they used. Each table row goes through both the counting form and the plain
 * form, which must agree on the value. The forms with a length limit are checked separately.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/core/NumParse.h"

TEST(NumParse, DecimalDoubleTable)
{
    // The count includes leading blanks and the sign, and is 0 when no number is found. An
    // exponent counts only if it has digits, so "1e+" uses one character and "2.5e-2" uses six.
    struct Case
    {
        const char* in;
        double value;
        int used;
    } cases[] = {
        {"12.5", 12.5, 4},
        {"  -3.25xyz", -3.25, 7},
        {"\t+7", 7.0, 3},
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {"-.5e1", -5.0, 5},
        {"1e3", 1000.0, 3},
        {"1E+3", 1000.0, 4},
        {"2.5e-2", 0.025, 6},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"1.5,25", 1.5, 3},   // never the locale's comma
        {"0x1p3", 0.0, 1},    // no hexadecimal floats
        {"inf", 0.0, 0},
        {"-infinity", 0.0, 0},
        {"nan", 0.0, 0},
        {"NAN(0)", 0.0, 0},
        {".", 0.0, 0},
        {"-", 0.0, 0},
        {"", 0.0, 0},
        {"abc", 0.0, 0},
        {"- 5", 0.0, 0},
        {"0000000000000000000000123.4500000", 123.45, 33},
        {"0.1", 0.1, 3},
        {"1e400", HUGE_VAL, 5},
        {"-1e400", -HUGE_VAL, 6},
        {"1e-400", 0.0, 6},
        {"0.000000000000000000001e-390", 0.0, 28},
        {"123456789012345678901234567890e-10", 12345678901234567890.1234567890, 34},
    };
    for (const Case& c : cases)
    {
        // The odd start value shows that a failed parse stores 0 and doesn't leave the variable
        // alone.
        double v = -99;
        EXPECT_EQ(ParseDecimalDouble(c.in, &v), c.used) << c.in;
        EXPECT_DOUBLE_EQ(v, c.value) << c.in;
        EXPECT_DOUBLE_EQ(DecimalAtof(c.in), c.value) << c.in;
    }
    double v = 1;
    EXPECT_EQ(ParseDecimalDouble(nullptr, &v), 0);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(ParseDecimalDoubleN("12345", 3, &v), 3);
    EXPECT_EQ(v, 123.0);
    EXPECT_EQ(ParseDecimalDoubleN("1.5e7", 4, &v), 3); // the exponent is cut off
    EXPECT_EQ(v, 1.5);
}

TEST(NumParse, IgnoresTheLocale)
{
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    std::string saved = old ? old : "C";
    // A locale with a decimal comma, when the system has one.
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    {
        EXPECT_EQ(DecimalAtof("1.5"), 1.5);
        EXPECT_EQ(DecimalAtof("1,5"), 1.0);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECT, so a failure there still reaches this line.
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(DecimalAtof("1.5"), 1.5);
}

TEST(NumParse, DecimalLongTable)
{
    // Digits beyond the range are still consumed: the 23-digit row saturates but reports 23. The
    // minimum is written as -2147483647 - 1 because 2147483648 alone doesn't fit a 32-bit int.
    struct Case
    {
        const char* in;
        LONG value;
        int used;
    } cases[] = {
        {"42", 42, 2},
        {"  -17abc", -17, 5},
        {"+8", 8, 2},
        {"12.9", 12, 2},
        {"1e3", 1, 1},
        {"2147483647", 2147483647, 10},
        {"2147483648", 2147483647, 10},      // saturates
        {"-2147483648", -2147483647 - 1, 11},
        {"-2147483649", -2147483647 - 1, 11}, // saturates
        {"99999999999999999999999", 2147483647, 23},
        {"0x10", 0, 1},
        {"", 0, 0},
        {"-", 0, 0},
        {"x1", 0, 0},
    };
    for (const Case& c : cases)
    {
        LONG v = -99;
        EXPECT_EQ(ParseDecimalLong(c.in, &v), c.used) << c.in;
        EXPECT_EQ(v, c.value) << c.in;
        EXPECT_EQ(DecimalAtol(c.in), c.value) << c.in;
    }
    LONG v = 5;
    EXPECT_EQ(ParseDecimalLong(nullptr, &v), 0);
    EXPECT_EQ(v, 0);
    // The limit stops the parse after "12" although more digits follow.
    EXPECT_EQ(ParseDecimalLongN("12345", 2, &v), 2);
    EXPECT_EQ(v, 12);
}

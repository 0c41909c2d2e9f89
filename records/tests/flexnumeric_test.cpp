// FlexNumericFormat: fixed-point without grouping, the number formatter's
// grouping and decimal rounding with it, and the 32-byte bound.
#include "records/FlexNumeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
struct Case
{
    int grouping;
    double v;
    int decimals;
    const char* out;
};

class FlexNumeric : public ::testing::Test
{
protected:
    void TearDown() override { SetFlexNumericGrouping(0); }
};

TEST_F(FlexNumeric, Table)
{
    const Case cases[] = {
        {0, 1234.5, 2, "1234.50"},
        {0, -0.125, 1, "-0.1"},
        {0, 7, 0, "7"},
        {0, 1234567.891, 3, "1234567.891"},
        {0, 2.675, 2, "2.67"}, // printf rounds the binary value (2.67499...)
        {3, 1234567.891, 2, "1,234,567.89"},
        {3, -1234.5, 2, "-1,234.50"},
        {3, 0.5, 2, "0.50"}, // leading zero
        {3, 999, 0, "999"},
        {3, 2.675, 2, "2.68"}, // the formatter rounds the "%lf" text 2.675000
        {3, 1234.5678, 8, "1,234.56780000"},
        {4, 123456789, 0, "1,2345,6789"},
        {0, 1e40, 2, ""}, // more than 31 characters
        {3, 1e28, 2, ""}, // grouped text too long for 32 bytes
        {3, std::nan(""), 2, ""},
        {3, std::numeric_limits<double>::infinity(), 2, ""},
        {0, 5.5, -3, "6"},
    };
    for (const Case& c : cases)
    {
        SetFlexNumericGrouping(c.grouping);
        char out[40];
        memset(out, 'Z', sizeof out);
        FlexNumericFormat(c.v, c.decimals, out);
        EXPECT_STREQ(out, c.out) << c.v << " grouping " << c.grouping;
        EXPECT_EQ(out[32], 'Z') << "wrote past 32 bytes";
    }
}

TEST_F(FlexNumeric, LongestFittingTexts)
{
    SetFlexNumericGrouping(3);
    char out[40];
    memset(out, 'Z', sizeof out);
    // 21 digits grouped are 27 characters; with ".000" 31, plus the terminator.
    FlexNumericFormat(123456789012345678901.0, 3, out);
    EXPECT_EQ(strlen(out), 31u);
    EXPECT_EQ(out[32], 'Z');
    FlexNumericFormat(-123456789012345678901.0, 3, out); // the minus makes 32
    EXPECT_STREQ(out, "");
}
} // namespace

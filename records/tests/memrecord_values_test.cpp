// Values: Set and Get in every type, the conversion table, text forms and
// their bounds, modified bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "records/MemRecord.h"

namespace
{
// Columns: 0 C10, 1 I, 2 R3, 3 C4, 4 R0, 5 R2.
class Values : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r.Create("T[C10],I[N],R[R12.3],S[C4],Z[R8.0],P[R10.2]");
        r.Append();
    }
    std::string Text(int column)
    {
        char buf[128];
        return r.GetItemText(column, buf, 0);
    }
    CMemRecord r;
};

TEST_F(Values, TextIntoEachType)
{
    struct Case
    {
        const char* text;
        LONG asI;
        double asR;
        const char* rText;
    } cases[] = {
        {"12.9", 12, 12.9, "12.900"},
        {"-12.9", -12, -12.9, "-12.900"},
        {"  +7abc", 7, 7.0, "7.000"},
        {"abc", 0, 0.0, "0.000"},
        {"", 0, 0.0, "0.000"},
        {"1e3", 1, 1000.0, "1000.000"},
        {"1e", 1, 1.0, "1.000"},
        {".5", 0, 0.5, "0.500"},
        {"inf", 0, 0.0, "0.000"}, // no infinities from text
        {"nan", 0, 0.0, "0.000"},
        {"0x1p3", 0, 0.0, "0.000"}, // no hex floats: the prefix is "0"
        {"1,5", 1, 1.0, "1.000"},   // the point is always '.'
        {"99999999999", 2147483647, 99999999999.0, "99999999999.000"},
        {"-99999999999", -2147483647 - 1, -99999999999.0, "-99999999999.000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        r.Set(1, c.text);
        r.Set(2, c.text);
        EXPECT_EQ(r.GetLong(1), c.asI);
        EXPECT_DOUBLE_EQ(r.GetDouble(2), c.asR);
        EXPECT_EQ(Text(2), c.rText);
    }
}

TEST_F(Values, DoubleIntoEachType)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double v;
        LONG asI;          // I field: truncated toward zero, saturated, NaN 0
        const char* cText; // C10: the first 10 characters of "%.5f"
    } cases[] = {
        {-12.9, -12, "-12.90000"},
        {12.9, 12, "12.90000"},
        {2.99, 2, "2.99000"},
        {1.25, 1, "1.25000"},
        {0.0, 0, "0.00000"},
        {3e9, 2147483647, "3000000000"},
        {-3e9, -2147483647 - 1, "-300000000"},
        {2147483647.9, 2147483647, "2147483647"},
        {-2147483648.9, -2147483647 - 1, "-214748364"},
        {inf, 2147483647, "inf"},
        {-inf, -2147483647 - 1, "-inf"},
        {nan, 0, "nan"},
        {1e300, 2147483647, "1000000000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.v);
        r.Set(1, c.v);
        r.Set(0, c.v);
        EXPECT_EQ(r.GetLong(1), c.asI);
        EXPECT_EQ(Text(0), c.cText);
    }
    r.Set(3, 1.25); // C4: the first four characters of 1.25000
    EXPECT_EQ(Text(3), "1.25");
}

TEST_F(Values, LongIntoEachType)
{
    r.Set(0, (LONG)-2147483647 - 1);
    EXPECT_EQ(Text(0), "-214748364"); // "%d", cut at the width
    r.Set(3, (LONG)42);
    EXPECT_EQ(Text(3), "42");
    r.Set(1, (LONG)-5);
    EXPECT_EQ(r.GetLong(1), -5);
    EXPECT_EQ(Text(1), "-5");
    EXPECT_DOUBLE_EQ(r.GetDouble(1), -5.0);
    r.Set(2, (LONG)7);
    EXPECT_DOUBLE_EQ(r.GetDouble(2), 7.0);
    EXPECT_EQ(Text(2), "7.000");
}

TEST_F(Values, ReadsOfEachType)
{
    r.Set(2, 2.99);
    EXPECT_EQ(r.GetLong(2), 2); // truncated toward zero
    r.Set(2, -2.99);
    EXPECT_EQ(r.GetLong(2), -2);
    r.Set(2, 1.5);
    EXPECT_EQ(Text(2), "1.500");
    r.Set(4, 2.5);
    EXPECT_EQ(Text(4), "2"); // no point with 0 decimals (printf's rounding)
    r.Set(0, "  -17.25xy");
    EXPECT_EQ(r.GetLong(0), -17);
    EXPECT_DOUBLE_EQ(r.GetDouble(0), -17.25);
    r.Set(0, "x");
    EXPECT_EQ(r.GetLong(0), 0);
    EXPECT_EQ(r.GetDouble(0), 0.0);
}

TEST_F(Values, TextFieldWidthAndGetItemTextLengths)
{
    r.Set(0, "ABCDEFGHIJKL"); // 12 characters into C10
    char buf[128];
    EXPECT_STREQ(r.GetItemText(0, buf, 0), "ABCDEFGHIJ");
    EXPECT_STREQ(r.GetItemText(0, buf, -3), "ABCDEFGHIJ");
    EXPECT_STREQ(r.GetItemText(0, buf, 1), "");
    EXPECT_STREQ(r.GetItemText(0, buf, 5), "ABCD");
    EXPECT_STREQ(r.GetItemText(0, buf, 11), "ABCDEFGHIJ");
    EXPECT_STREQ(r.GetText(0, buf), "ABCDEFGHIJ");
    EXPECT_STREQ(r.GetString("T", buf), "ABCDEFGHIJ");
    // The byte after the width is the terminator and stays 0.
    EXPECT_EQ(r.GetData()[4 + 10], 0);
    r.Set(0, "AB");
    EXPECT_STREQ(r.GetText(0, buf), "AB");
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(r.GetData()[4 + i], 0) << i; // padded with NUL
}

TEST_F(Values, TextFormsAreBoundedFor128ByteBuffers)
{
    // A server value such as 1e300 has a 304-character fixed-point form.
    char buf[129];
    memset(buf, 0x7E, sizeof buf);
    r.Set(2, 1e300);
    r.GetItemText(2, buf, 0);
    EXPECT_LT(strlen(buf), 128u);
    EXPECT_EQ(buf[128], 0x7E); // canary past a 128-byte buffer
    EXPECT_STREQ(buf, "1.000e+300");
    EXPECT_DOUBLE_EQ(atof(buf), 1e300);
    r.Set(2, -1.7976931348623157e308);
    r.GetItemText(2, buf, 0);
    EXPECT_STREQ(buf, "-1.798e+308");
    // A smaller stated buffer bounds the text too; "" when nothing fits.
    char small[10];
    memset(small, 0x7E, sizeof small);
    r.Set(2, 123456.5);
    EXPECT_STREQ(r.GetItemText(2, small, 9), "1.23e+05");
    EXPECT_STREQ(r.GetItemText(2, small, 8), "1.2e+05");
    r.GetItemText(2, small, 4);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(small[9], 0x7E);
    r.Set(1, (LONG)-2147483647 - 1);
    EXPECT_STREQ(r.GetItemText(1, buf, 0), "-2147483648");
    EXPECT_STREQ(r.GetItemText(1, small, 8), "");
}

TEST_F(Values, GetDirectTextPointsIntoTheRecord)
{
    char buf[128];
    r.Set(0, "first");
    char* p = r.GetDirectText(0, buf);
    EXPECT_NE(p, buf);
    EXPECT_EQ(p, r.GetData() + 4);
    r.Set(0, "second");
    EXPECT_STREQ(p, "second");
    r.Set(1, (LONG)31);
    EXPECT_EQ(r.GetDirectText(1, buf), buf);
    EXPECT_STREQ(buf, "31");
    EXPECT_EQ(r.GetDirectText(9, buf), nullptr);
    EXPECT_EQ(r.GetDirectText("nope", buf), nullptr);
    EXPECT_STREQ(r.GetDirectText("I", buf), "31");
}

TEST_F(Values, InvalidCallsGiveEmptyResults)
{
    char buf[128];
    strcpy(buf, "junk");
    EXPECT_STREQ(r.GetItemText(7, buf, 0), "");
    strcpy(buf, "junk");
    EXPECT_STREQ(r.GetItemText(0, buf, 0, 5), "");
    EXPECT_EQ(r.GetLong(1, 3), 0);
    EXPECT_EQ(r.GetDouble(-1, 0), 0.0);
    EXPECT_EQ(r.GetLong("nope"), 0);
    r.Go(-1);
    EXPECT_EQ(r.GetData(), nullptr);
    r.Set(1, (LONG)5); // no cursor: nothing
    EXPECT_EQ(r.GetLong(1, 0), 0);
    r.Set(0, (const char*)nullptr, 0);
    EXPECT_EQ(r.GetFieldExtendStyle(0), 0u);
}

TEST_F(Values, EverySetMarksFieldAndRecordModified)
{
    r.Append();
    EXPECT_EQ(r.GetItemExtendStyle(0), 0u);
    r.Set("I", (LONG)1, 0);
    EXPECT_EQ(r.GetItemExtendStyle(0), MEMRECORD_MODIFIED);
    EXPECT_EQ(r.GetFieldExtendStyle(1), MEMRECORD_MODIFIED);
    EXPECT_EQ(r.GetFieldExtendStyle(0), 0u);
    EXPECT_EQ(r.GetItemExtendStyle(1), 0u);
    r.Set("R", 1.0, 1);
    r.Set("T", "x", 1);
    EXPECT_EQ(r.GetFieldExtendStyle(2), MEMRECORD_MODIFIED);
    EXPECT_EQ(r.GetFieldExtendStyle(0), MEMRECORD_MODIFIED);
    EXPECT_EQ(r.GetItemExtendStyle(1), MEMRECORD_MODIFIED);
    // SetData leaves the style word as the image gives it.
    std::string img(r.GetDataSize(), '\0');
    img[0] = 0x05;
    r.SetData(img.data(), 1);
    EXPECT_EQ(r.GetItemExtendStyle(1), 5u);
    r.SetItemExtendStyle(0x0000FF00, 0x00001200, 1);
    EXPECT_EQ(r.GetItemExtendStyle(1), 0x1205u);
}

TEST_F(Values, ImagesWithoutTerminatorsStayWithinTheField)
{
    // An image whose text fills the terminator byte too.
    std::string img(r.GetDataSize(), 'Z');
    memset(&img[0], 0, 4);
    r.SetData(img.data(), 0);
    char buf[128];
    EXPECT_EQ(std::string(r.GetText(0, buf)), std::string(10, 'Z'));
    EXPECT_EQ(strlen(r.GetDirectText(0, buf)), 10u);
    EXPECT_EQ(r.GetData()[4 + 10], 0);
    r.Append(img.data());
    EXPECT_EQ(strlen(r.GetDirectText(3, buf, 1)), 4u);
}

TEST_F(Values, RealValuesOnFourByteBoundaries)
{
    // Layouts whose R field lies 4 bytes past an 8-byte boundary, in a
    // record whose size is not a multiple of 8: in consecutive slots the
    // value falls on addresses that are 4 mod 8 as well as on 8-byte ones.
    struct Case
    {
        const char* spec;
        int column;
        int offset;
        int size;
    };
    const Case cases[] = {
        {"B[R10.4]", 0, 4, 12},
        {"A[C4],B[R10.4]", 1, 12, 20},
        {"A[N],B[N],C[R10.4],D[N]", 2, 12, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spec);
        CMemRecord u;
        u.Create(c.spec);
        ASSERT_EQ(u.GetDataSize(), c.size);
        for (int i = 0; i < 6; ++i)
        {
            u.Append();
            u.Set(c.column, 1.5 * (6 - i));
        }
        bool offBoundary = false;
        for (int i = 0; i < 6; ++i)
        {
            const char* value = u.GetData(i) + c.offset;
            EXPECT_EQ((uintptr_t)value % 4, 0u);
            offBoundary = offBoundary || (uintptr_t)value % 8 == 4;
            double v;
            memcpy(&v, value, 8);
            EXPECT_EQ(v, 1.5 * (6 - i));
            EXPECT_EQ(u.GetDouble(c.column, i), 1.5 * (6 - i));
            EXPECT_EQ(u.GetLong(c.column, i), (LONG)(1.5 * (6 - i)));
        }
        EXPECT_TRUE(offBoundary) << "no value on an address 4 mod 8";
        // Sorting, searching and grouping read the values in place.
        u.Sort(c.column);
        EXPECT_EQ(u.GetDouble(c.column, 0), 1.5);
        EXPECT_EQ(u.Find(c.column, "3.0000"), 1);
        EXPECT_EQ(u.Locate(c.column, "9"), 5);
        CMemRecord sums;
        sums.GroupFrom(&u, 0, nullptr);
        EXPECT_EQ(sums.GetDouble(c.column, 0), 1.5 * 21);
    }
}
} // namespace

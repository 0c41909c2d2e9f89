// The voucher library's paged record set: layouts, row images in pages,
// typed reads and writes, sorting and binary search, and the date helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "voucher/PagedRecordSet.h"

namespace
{
// A row image of the layout KHH[C16],JE[R12.2],SL[N9].
std::string Row(const char* khh, double je, int sl)
{
    std::string row(29, '\0');
    memcpy(&row[0], khh, strnlen(khh, 16));
    memcpy(&row[17], &je, 8);
    memcpy(&row[25], &sl, 4);
    return row;
}
} // namespace

TEST(PagedLayout, FieldsGetTheirOffsetsSizesAndWidths)
{
    CPagedRecordSet set;
    ASSERT_TRUE(set.Define("KHH[C16],JE[R12.2],SL[N9]"));
    struct Expect
    {
        const char* name;
        BYTE type;
        LONG size, width, decimals;
    } expect[] = {{"KHH", 'C', 17, 16, 0}, {"JE", 'R', 8, 12, 2}, {"SL", 'I', 4, 9, 0}};
    LONG offset = 0;
    for (LONG i = 0; i < 3; ++i)
    {
        char name[8];
        BYTE type;
        LONG size, width, decimals;
        ASSERT_TRUE(set.GetFieldInfo(i, name, sizeof name, &type, &size, &width, &decimals));
        EXPECT_STREQ(name, expect[i].name);
        EXPECT_EQ(type, expect[i].type);
        EXPECT_EQ(size, expect[i].size);
        EXPECT_EQ(width, expect[i].width);
        EXPECT_EQ(decimals, expect[i].decimals);
        EXPECT_EQ(set.GetField(i)->m_nOffset, offset);
        offset += size;
    }
    EXPECT_EQ(set.GetRowSize(), 29);
    EXPECT_EQ(set.GetRowsPerPage(), 564);
    EXPECT_FALSE(set.GetFieldInfo(3, nullptr, 0, nullptr, nullptr, nullptr, nullptr));

    for (int i = 0; i < 564; ++i)
        set.AppendRow(nullptr);
    EXPECT_EQ(set.GetPageCount(), 1);
    set.AppendRow(nullptr);
    EXPECT_EQ(set.GetPageCount(), 2);
    EXPECT_EQ(set.GetRowCount(), 565);
    EXPECT_EQ(set.GetCurrentRow(), 564);
}

TEST(PagedLayout, DefaultWidthsTypeLettersAndRefusedLayouts)
{
    struct Case
    {
        const char* layout;
        BYTE type;
        LONG size, width, decimals;
    } cases[] = {
        {"TIMESTAMP1[D]", 'D', 6, 19, 8},
        {"A_VERY_LONG_DATE_NAME_X[d]", 'D', 6, 23, 8},
        {"T[D10.3]", 'D', 6, 10, 3},
        {"T[D10]", 'D', 6, 10, 0},
        {"X[f]", 'R', 8, 12, 2},
        {"AMOUNT_OF_MONEY_X[R]", 'R', 8, 17, 2},
        {"N[n]", 'I', 4, 8, 0},
        {"NAME_LONGER[c3]", 'C', 4, 11, 0},
        {",,A[C2],,", 'C', 3, 2, 0},
    };
    for (const Case& c : cases)
    {
        CPagedRecordSet set;
        ASSERT_TRUE(set.Define(c.layout)) << c.layout;
        EXPECT_EQ(set.GetFieldType(0), c.type) << c.layout;
        BYTE type;
        LONG size, width, decimals;
        set.GetFieldInfo(0, nullptr, 0, &type, &size, &width, &decimals);
        EXPECT_EQ(size, c.size) << c.layout;
        EXPECT_EQ(width, c.width) << c.layout;
        EXPECT_EQ(decimals, c.decimals) << c.layout;
    }

    const char* refused[] = {
        "A[C4],B",             // an item without '['
        "",                    // no field
        "A[Q5],B[Z]",          // only letters outside the table: row size 0
        "A[C16384]",           // a row larger than a page
        "A[C8000],B[C8000],C[C400]",
        "A[C-5],B[N9]",        // a negative width would shift B before A's end
        "A[R-3]",
    };
    for (const char* layout : refused)
    {
        CPagedRecordSet set;
        EXPECT_FALSE(set.Define(layout)) << layout;
        EXPECT_EQ(set.GetFieldCount(), 0) << layout;
        EXPECT_FALSE(set.AppendRow(nullptr)) << layout;
        EXPECT_EQ(set.GetRowCount(), 0) << layout;
    }
    // A refused layout replaces a good one: the set is left empty.
    CPagedRecordSet set;
    ASSERT_TRUE(set.Define("A[C4]"));
    set.AppendRow("abc");
    EXPECT_FALSE(set.Define("A[C4],B"));
    EXPECT_EQ(set.GetRowCount(), 0);
    EXPECT_EQ(set.GetLayout(), "");
}

TEST(PagedValues, ReadsAndWritesByType)
{
    CPagedRecordSet set;
    ASSERT_TRUE(set.Define("KHH[C16],JE[R12.2],SL[N9],T[D]"));
    std::string row = Row("C0001", 3.5, 42) + std::string("\x6e\x01\x04\x09\x1e\x00", 6);
    ASSERT_TRUE(set.AppendRow(row.data()));

    EXPECT_EQ(set.GetText(0, 0), "C0001");
    EXPECT_EQ(set.GetText(1, 0), "        3.50");
    EXPECT_EQ(set.GetText("SL", 0), "42");
    EXPECT_EQ(set.GetText(3, 0), "2010.1.4 9:30:0");
    EXPECT_EQ(set.GetLong(1, 0), 3);
    EXPECT_EQ(set.GetLong(3, 0), 0);
    EXPECT_DOUBLE_EQ(set.GetDouble(2, 0), 42);

    // Missing rows and fields.
    EXPECT_EQ(set.GetText(0, 5), "");
    EXPECT_EQ(set.GetText(2, 5), "0");
    EXPECT_EQ(set.GetText(1, 5), "        0.00");
    EXPECT_EQ(set.GetText(9, 0), "");
    EXPECT_EQ(set.GetLong(9, 0), 0);
    EXPECT_FALSE(set.SetText(0, "x", 5));
    EXPECT_FALSE(set.SetText(9, "x", 0));

    // Writes in every type.
    EXPECT_TRUE(set.SetText(0, "ABCDEFGHIJKLMNOPQRST", 0));
    EXPECT_EQ(set.GetText(0, 0), "ABCDEFGHIJKLMNOP");
    EXPECT_TRUE(set.SetText(1, "12.345", 0));
    EXPECT_EQ(set.GetText(1, 0), "       12.35");
    EXPECT_TRUE(set.SetText(2, "-17x", 0));
    EXPECT_EQ(set.GetLong(2, 0), -17);
    EXPECT_FALSE(set.SetText(3, "2010.1.4", 0));
    EXPECT_TRUE(set.SetDouble(2, -7.9, 0));
    EXPECT_EQ(set.GetLong(2, 0), -7);
    EXPECT_TRUE(set.SetDouble(2, 1e20, 0)); // saturates instead of overflowing
    EXPECT_EQ(set.GetLong(2, 0), 2147483647);
    EXPECT_TRUE(set.SetDouble(0, 1.5, 0));
    EXPECT_EQ(set.GetText(0, 0), "1.500000");

    // A cut never splits a double-byte character: "甲乙" is four bytes, a
    // width of 3 keeps only the first character.
    CPagedRecordSet narrow;
    ASSERT_TRUE(narrow.Define("N[C3]"));
    narrow.AppendRow(nullptr);
    narrow.SetText(0, "甲乙", 0);
    EXPECT_EQ(narrow.GetText(0, 0), "甲");

    // The buffer form cuts to the buffer it is given.
    char small[4];
    EXPECT_EQ(set.GetText(0, 0, small, sizeof small), 3);
    EXPECT_STREQ(small, "1.5");
}

TEST(PagedValues, ShortAndLongRawRowsAndTheChangeHook)
{
    CPagedRecordSet set;
    ASSERT_TRUE(set.Define("A[C4],B[N9]"));
    // Four bytes of a nine-byte row: the rest reads as zeros.
    std::vector<char> raw = {'a', 'b', 'c', 0};
    ASSERT_TRUE(set.AppendRow(raw.data(), (LONG)raw.size()));
    EXPECT_EQ(set.GetText(0, 0), "abc");
    EXPECT_EQ(set.GetLong(1, 0), 0);
    // A longer image is cut to the row.
    std::string longer = std::string("wxyz", 4) + '\0' + std::string("\x05\0\0\0", 4) + "TAIL";
    ASSERT_TRUE(set.AppendRow(longer.data(), (LONG)longer.size()));
    EXPECT_EQ(set.GetLong(1, 1), 5);
    EXPECT_EQ(set.GetText(0, 1), "wxyz");

    static int calls;
    static LONG lastRow, lastField;
    calls = 0;
    set.SetChangeHook([](CPagedRecordSet* s, LONG row, LONG field) {
        ++calls;
        lastRow = row;
        lastField = field;
        s->SetText(1, "99", row); // no second call from inside the hook
    });
    set.SetText(0, "q", 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastRow, 1);
    EXPECT_EQ(lastField, 0);
    EXPECT_EQ(set.GetLong(1, 1), 99);
    set.Clear();
    EXPECT_EQ(set.GetSortField(), -1);
}

TEST(PagedMoves, GoToRaisesTheMoveFlags)
{
    CPagedRecordSet undefined;
    EXPECT_FALSE(undefined.GoTo(0));
    EXPECT_TRUE(undefined.IsAtStart() && undefined.IsAtEnd());

    CPagedRecordSet set;
    set.Define("A[N4]");
    for (int i = 0; i < 3; ++i)
        set.AppendRow(nullptr);
    EXPECT_FALSE(set.GoTo(-1));
    EXPECT_EQ(set.GetCurrentRow(), 0);
    EXPECT_TRUE(set.IsAtStart());
    EXPECT_FALSE(set.IsAtEnd());
    EXPECT_TRUE(set.GoTo(2));
    EXPECT_FALSE(set.IsAtStart() || set.IsAtEnd());
    EXPECT_FALSE(set.GoTo(3));
    EXPECT_EQ(set.GetCurrentRow(), 2);
    EXPECT_TRUE(set.IsAtEnd());

    CPagedRecordSet empty;
    empty.Define("A[N4]");
    EXPECT_FALSE(empty.GoTo(0));
    EXPECT_EQ(empty.GetCurrentRow(), -1);
    // Current-row reads of an empty set find nothing.
    EXPECT_EQ(empty.GetLong(0), 0);
    char image[4];
    EXPECT_FALSE(empty.ReadRow(image));
}

TEST(PagedSort, OrdersEveryTypeAndFindsByBinarySearch)
{
    // Enough rows for the partitioning and the insertion runs, with many
    // equal keys; the whole row images travel with their keys.
    CPagedRecordSet set;
    ASSERT_TRUE(set.Define("K[N9],NAME[C8],V[R8.2]"));
    const int n = 1000;
    for (int i = 0; i < n; ++i)
    {
        set.AppendRow(nullptr);
        LONG k = (LONG)((i * 7919) % 257);
        set.SetDouble(0, k);
        CString name;
        name.Format("N%05d", (int)k);
        set.SetText(1, name);
        set.SetDouble(2, k / 4.0);
    }
    set.GoTo(10);
    set.Sort(0, TRUE);
    EXPECT_EQ(set.GetSortField(), 0);
    EXPECT_EQ(set.GetCurrentRow(), 10);
    for (int i = 1; i < n; ++i)
    {
        ASSERT_LE(set.GetLong(0, i - 1), set.GetLong(0, i)) << i;
        CString name;
        name.Format("N%05d", (int)set.GetLong(0, i));
        ASSERT_EQ(set.GetText(1, i), name) << "row images moved whole";
    }
    LONG row = set.FindNumber(0, 100);
    ASSERT_GE(row, 0);
    EXPECT_EQ(set.GetLong(0, row), 100);
    EXPECT_EQ(set.FindText(0, "100"), row);
    EXPECT_EQ(set.FindNumber(0, 300), -1);

    set.Sort(2, FALSE);
    EXPECT_FALSE(set.IsSortAscending());
    for (int i = 1; i < n; ++i)
        ASSERT_GE(set.GetDouble(2, i - 1), set.GetDouble(2, i)) << i;

    set.Sort(1, TRUE);
    EXPECT_GE(set.FindText(1, "N00042"), 0);
    EXPECT_EQ(set.FindText(1, "N00300"), -1);
    CPagedRecordSet texts;
    texts.Define("T[C4]");
    for (const char* t : {"12", "34", "56"})
        texts.AppendRow(t, 3);
    EXPECT_EQ(texts.FindNumber(0, 34), 1); // searches the text "34"
    EXPECT_EQ(texts.FindNumber(0, 35), -1);

    // A range sort leaves the rows outside it alone; a bad field does
    // nothing at all.
    CPagedRecordSet part;
    part.Define("K[N4]");
    for (int v : {9, 8, 7, 6, 5})
    {
        part.AppendRow(nullptr);
        part.SetDouble(0, v);
    }
    part.Sort(0, TRUE, 1, 3);
    std::vector<LONG> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(part.GetLong(0, i));
    EXPECT_EQ(got, (std::vector<LONG>{9, 6, 7, 8, 5}));
    part.Sort(5, TRUE);
    EXPECT_EQ(part.GetSortField(), 0);
}

TEST(PagedSort, TextKeysOfOtherTypesAndStability)
{
    // Date-time cells sort by their text: 2010.10.1 before 2010.9.30.
    CPagedRecordSet dates;
    dates.Define("T[D]");
    std::string sep30("\x6e\x09\x1e\x00\x00\x00", 6), oct1("\x6e\x0a\x01\x00\x00\x00", 6);
    dates.AppendRow(sep30.data());
    dates.AppendRow(oct1.data());
    dates.Sort(0, TRUE);
    EXPECT_EQ(dates.GetText(0, 0), "2010.10.1 0:0:0");

    // Equal keys keep their order in a short run (insertion sort).
    CPagedRecordSet run;
    run.Define("K[N4],TAG[C2]");
    const char* tags[] = {"a", "b", "c", "d", "e"};
    int keys[] = {2, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i)
    {
        run.AppendRow(nullptr);
        run.SetDouble(0, keys[i]);
        run.SetText(1, tags[i]);
    }
    run.Sort(0, TRUE);
    std::string order;
    for (int i = 0; i < 5; ++i)
        order += run.GetText(1, i).GetString();
    EXPECT_EQ(order, "bdace");

    // FindText on an integer field searches its number.
    EXPECT_EQ(run.FindText(0, "1"), run.FindNumber(0, 1));
    EXPECT_GE(run.FindText(0, "2"), 2);
}

TEST(PagedTime, DateNumbersFromSecondsAndToday)
{
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    LONG today = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    EXPECT_EQ(DateNumberFromTime(0), today);
    EXPECT_EQ(DateNumberFromTime(-5), today);
    EXPECT_EQ(DateNumberFromTime((LONG)now), today);

    struct tm noon = {};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 11;
    noon.tm_mday = 31;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    LONG t = (LONG)mktime(&noon);
    EXPECT_EQ(DateNumberFromTime(t), 20261231);
    struct tm out;
    UnixTimeToLocalTm(t, &out);
    EXPECT_EQ(out.tm_hour, 12);
    EXPECT_EQ(out.tm_yday, 0);
    EXPECT_EQ(out.tm_isdst, 0);
}

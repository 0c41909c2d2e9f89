// Record layouts from layout strings, GetDetail round trips and
// field descriptors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "records/MemRecord.h"

namespace
{
// Checks how CMemRecord turns a layout string such as "CODE[C8],QTY[N10]" into typed fields,
// offsets and a record size, and how it reports them back. The first tests compare parsed fields
// with expected descriptors and read the raw record image to confirm the offsets. Later ones
// change field attributes, take over another set's layout, and pass a set to its own two-set
// operations. A set needs a layout before records can be appended to it.
struct FieldExpect
{
    const char* name;
    char type;
    int width;
    int decimals;
};

// GetDetail is given no buffer size, so the layout text must fit in 4096 bytes.
std::string Detail(CMemRecord& r)
{
    char buf[4096];
    r.GetDetail(buf);
    return buf;
}

TEST(MemRecordLayout, FourPieceExampleGivesDocumentedOffsets)
{
    CMemRecord r;
    r.Create("CODE[C8],QTY[N10],PRICE[R12.3],MEMO");
    ASSERT_EQ(r.GetFCount(), 4);
    // Four bytes precede the first field. CODE needs 9 bytes with its terminator, padded to 12;
    // QTY takes 4, PRICE 8, and MEMO 33 padded to 36: 4 + 12 + 4 + 8 + 36 = 64.
    EXPECT_EQ(r.GetDataSize(), 64);
    const FieldExpect expect[] = {
        {"CODE", 'C', 8, 0}, {"QTY", 'I', 4, 0}, {"PRICE", 'R', 8, 3}, {"MEMO", 'C', 32, 0}};
    for (int i = 0; i < 4; ++i)
    {
        char name[32];
        BYTE type = 0;
        int width = -1, view = -1, decimals = -1;
        ASSERT_TRUE(r.GetFieldInfo(i, name, &type, &width, &view, &decimals));
        EXPECT_STREQ(name, expect[i].name);
        EXPECT_EQ(type, (BYTE)expect[i].type);
        EXPECT_EQ(width, expect[i].width);
        EXPECT_EQ(decimals, expect[i].decimals);
        EXPECT_EQ(view, 0);
    }
    // Offsets 4, 16, 20, 28: written through the image.
    r.Append();
    r.Set(0, "ABCDEFGH");
    r.Set(1, (LONG)0x01020304);
    r.Set(2, 2.5);
    r.Set(3, "memo");
    const char* img = r.GetData();
    // The text fills the whole width, so exactly 8 bytes are compared.
    EXPECT_EQ(std::string(img + 4, 8), "ABCDEFGH");
    LONG qty;
    memcpy(&qty, img + 16, 4);
    EXPECT_EQ(qty, 0x01020304);
    double price;
    // Offset 20 is not a multiple of 8, so the double is copied out instead of being read through
    // a cast pointer.
    memcpy(&price, img + 20, 8);
    EXPECT_EQ(price, 2.5);
    EXPECT_STREQ(img + 28, "memo");
}

TEST(MemRecordLayout, PieceGrammarTable)
{
    struct Case
    {
        const char* spec;
        char type;
        int width;
        int decimals;
        // Four leading bytes plus the padded field. Text of width 32 needs 33 bytes, padded to 36,
        // giving 40; width 7 needs exactly 8, giving 12.
        int recordSize;
    } cases[] = {
        {"A", 'C', 32, 0, 40},      // bare name
        {"A[", 'C', 32, 0, 40},     // '[' is the last character
        {"A[C10]", 'C', 10, 0, 16}, // 11 bytes padded to 12
        {"A[C11]", 'C', 11, 0, 16}, // 12 bytes
        {"A[C12]", 'C', 12, 0, 20}, // 13 bytes padded to 16
        {"A[C]", 'C', 32, 0, 40},   // missing width
        {"A[C0]", 'C', 32, 0, 40},  // zero width
        {"A[C-5]", 'C', 32, 0, 40}, // negative width
        {"A[X7]", 'C', 7, 0, 12},   // any other letter is text
        {"A[N1]", 'I', 4, 0, 8},    // widths of integers are ignored
        {"A[N12]", 'I', 4, 0, 8},     {"A[d]", 'I', 4, 0, 8},
        {"A[i99]", 'I', 4, 0, 8},     {"A[R9]", 'R', 8, 2, 12}, // no '.': 2 decimals
        {"A[R9.20]", 'R', 8, 16, 12},                           // capped at 16
        {"A[f10.4]", 'R', 8, 4, 12},  {"A[R12.3]", 'R', 8, 3, 12},
        {"A[R.0]", 'R', 8, 0, 12},    {"A[R5.-3]", 'R', 8, 0, 12}, // negative decimals become 0
        {"A[C8", 'C', 8, 0, 16}, // the closing ']' is not required
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spec);
        CMemRecord r;
        r.Create(c.spec);
        // A failed ASSERT returns from the whole test, so the rows after it are not tried.
        ASSERT_EQ(r.GetFCount(), 1);
        BYTE type = 0;
        int width = 0, decimals = -1;
        // Outputs the caller doesn't want may be null.
        ASSERT_TRUE(r.GetFieldInfo(0, nullptr, &type, &width, nullptr, &decimals));
        EXPECT_EQ(type, (BYTE)c.type);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(decimals, c.decimals);
        EXPECT_EQ(r.GetDataSize(), c.recordSize);
    }
}

TEST(MemRecordLayout, SkippedPiecesAndLongNames)
{
    CMemRecord r;
    r.Create(",,[C4],A[C4],,B");
    ASSERT_EQ(r.GetFCount(), 2); // empty pieces and empty names are skipped
    char name[32];
    r.GetFieldInfo(0, name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "A");

    const std::string longName(40, 'x');
    r.Create((longName + "[C4]").c_str());
    r.GetFieldInfo(0, name, nullptr, nullptr, nullptr, nullptr);
    // The 32-byte name buffer holds 31 characters and the terminator.
    EXPECT_EQ(std::string(name), std::string(31, 'x'));
    EXPECT_EQ(r.FindIndex(longName.c_str()), 0); // compared over 31 characters

    r.Create(nullptr);
    EXPECT_EQ(r.GetFCount(), 0);
    // Without fields the size is 0; the four leading bytes are not counted either.
    EXPECT_EQ(r.GetDataSize(), 0);
    r.Create("");
    EXPECT_EQ(r.GetDataSize(), 0);
}

TEST(MemRecordLayout, GetDetailRoundTrips)
{
    CMemRecord r;
    r.Create("CODE[C8],QTY[N10],PRICE[R12.3],MEMO");
    // The text shows the stored form, not the one given: N10 comes back as I4, R12.3 as R8.3, and
    // the bare MEMO with its default width.
    EXPECT_EQ(Detail(r), "CODE[C8],QTY[I4],PRICE[R8.3],MEMO[C32]");
    CMemRecord back;
    back.Create(Detail(r).c_str());
    EXPECT_EQ(Detail(back), Detail(r));
    EXPECT_EQ(back.GetDataSize(), r.GetDataSize());
    CMemRecord none;
    EXPECT_EQ(Detail(none), "");
}

TEST(MemRecordLayout, LayoutStaysBelow32768Bytes)
{
    CMemRecord r;
    // A ends at 4 + 20004 = 20008, and B would end at 40012. Leaving B out doesn't stop the
    // parsing: C still fits and becomes field 1.
    r.Create("A[C20000],B[C20000],C[N]");
    // B would carry the offsets past 16 bits: it is left out.
    EXPECT_EQ(r.GetFCount(), 2);
    EXPECT_LT(r.GetDataSize(), 32768);
    EXPECT_EQ(r.FindIndex("B"), -1);
    EXPECT_EQ(r.FindIndex("C"), 1);
}

TEST(MemRecordLayout, FieldAttributes)
{
    CMemRecord r;
    r.Create("A[C4],B[N],C[N]");
    r.SetFieldIDentity(1, 507);
    r.SetFieldIDentity(2, 507);
    EXPECT_EQ(r.FindIndex((UINT)507), 1); // the first with that identity
    // Field 0 was given no identity, yet searching for 0 doesn't find it. The cast is needed
    // because a plain 0 would fit the name overload equally well.
    EXPECT_EQ(r.FindIndex((UINT)0), -1);
    EXPECT_EQ(r.FindIndex((UINT)9), -1);
    EXPECT_EQ(r.GetFieldIDentity(1), 507u);
    EXPECT_EQ(r.GetFieldIDentity(5), 0u);
    EXPECT_EQ(r.GetFieldType(0), 'C');
    EXPECT_EQ(r.GetFieldType(1), 'I');
    EXPECT_EQ(r.GetFieldType(-1), 0);
    r.SetFieldViewWidth(0, 0x12345);
    EXPECT_EQ(r.GetFieldViewWidth(0), (SHORT)0x2345); // kept in 16 bits
    // The first argument is a mask choosing the bits to change, the second supplies their values:
    // 0xF5 under mask 0x0F stores 0x5. The next call changes one other bit and keeps that 0x5.
    r.SetFieldExtendStyle(0x0000000F, 0x000000F5, 0);
    EXPECT_EQ(r.GetFieldExtendStyle(0), 0x5u);
    r.SetFieldExtendStyle(0x08000000, 0xFFFFFFFF, 0);
    EXPECT_EQ(r.GetFieldExtendStyle(0), 0x08000005u);
    // An empty or null name is ignored, so the field is still found as "A".
    r.SetFieldName(0, "");
    r.SetFieldName(0, nullptr);
    EXPECT_EQ(r.FindIndex("A"), 0);
    r.SetFieldName(0, "NEWNAME");
    EXPECT_EQ(r.FindIndex("NEWNAME"), 0);
    EXPECT_FALSE(r.GetFieldInfo(3, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(r.FindIndex((const char*)nullptr), -1);
}

TEST(MemRecordLayout, CreateFromAndEmpty)
{
    CMemRecord src;
    src.Create("A[C4],B[N]");
    src.SetFieldIDentity(1, 42);
    src.SetFieldViewWidth(0, 77);
    src.SetFieldExtendStyle(0xFF, 0x12, 1);
    // The source gets a record and a sort so the checks below can show that CreateFrom brings over
    // the fields and their attributes but no records.
    src.Append();
    src.Sort(0);
    CMemRecord r;
    r.Create("X[C100]");
    r.Append();
    r.CreateFrom(&src);
    EXPECT_EQ(r.GetFCount(), 2);
    EXPECT_EQ(r.GetCount(), 0);
    EXPECT_EQ(r.GetNo(), -1);
    EXPECT_EQ(r.GetDataSize(), src.GetDataSize());
    EXPECT_EQ(r.GetFieldIDentity(1), 42u);
    EXPECT_EQ(r.GetFieldViewWidth(0), 77);
    EXPECT_EQ(r.GetFieldExtendStyle(1), 0x12u);

    CMemRecord none;
    // A source without fields leaves the target without fields too, instead of keeping its old
    // layout.
    r.CreateFrom(&none);
    EXPECT_EQ(r.GetFCount(), 0);
    EXPECT_EQ(r.GetDataSize(), 0);

    // Empty drops the layout along with the records, so a new Create or CreateFrom must come
    // before the next Append.
    src.Empty();
    EXPECT_EQ(src.GetFCount(), 0);
    EXPECT_EQ(src.GetCount(), 0);
    EXPECT_EQ(src.GetNo(), -1);
    EXPECT_EQ(src.GetDataSize(), 0);
    EXPECT_EQ(src.Append(), -1); // no fields: no records
    EXPECT_EQ(src.GetCount(), 0);
}
// The operations on two sets, given the set itself for both: none of them
// may wait on the set's own lock (the alarm ends the test process should
// one ever do), and each leaves a whole set.
TEST(MemRecordLayout, TwoSetOperationsGivenTheSetItself)
{
    CMemRecord r;
    r.Create("A[C4],B[N]");
    r.SetFieldIDentity(1, 42);
    for (LONG v : {3, 1, 3})
    {
        r.Append();
        r.Set(0, v == 3 ? "x" : "y");
        r.Set(1, v);
    }
    alarm(20);
    r.CreateFrom(&r); // nothing
    EXPECT_EQ(r.GetFCount(), 2);
    EXPECT_EQ(r.GetCount(), 3);
    EXPECT_EQ(r.GetFieldIDentity(1), 42u);
    CMemRecord& same = r;
    r = same; // nothing
    EXPECT_EQ(r.GetCount(), 3);
    int keys[] = {0};
    // Records 0 and 2 both hold "x" in field 0; the first match is returned.
    EXPECT_EQ(r.RecordLocate(&r, 1, keys, 2), 0);
    // The result replaces the records being grouped: the two "x" records fold into one with 3 + 3
    // = 6, ahead of "y" because "x" came first.
    r.GroupFrom(&r, 0); // a snapshot grouped: x (6) and y (1)
    // Cancelled before the ASSERT, which could return early and leave the alarm pending for later
    // tests.
    alarm(0);
    ASSERT_EQ(r.GetCount(), 2);
    EXPECT_EQ(r.GetLong(1, 0), 6);
    EXPECT_EQ(r.GetLong(1, 1), 1);
    EXPECT_EQ(r.GetFieldIDentity(1), 42u);
}

} // namespace

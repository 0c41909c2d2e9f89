// The .dbf table of the grid export: golden bytes for a 2 x 2 table and for
// no rows, read back by a reader of its own; field lengths, GBK cutting, and
// failing writes that remove the partial file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "controls/GridDbf.h"
#include "tests/support/TestSupport.h"

namespace
{
using Rows = std::vector<std::vector<std::string>>;

// A reader that knows only the dBASE III layout.
struct DbfTable
{
    int version = 0, yy = 0, mm = 0, dd = 0;
    uint32_t records = 0;
    int headerLength = 0, recordLength = 0;
    struct Field
    {
        std::string name;
        char type;
        int offset, length, decimals;
    };
    std::vector<Field> fields;
    Rows rows;
};

// Assembles a little-endian 16-bit value. The casts keep a byte of 0x80 or more from being
// sign-extended, and the caller must make sure that at + 1 lies inside the text. Bytes 61 00 give
// 97.
unsigned U16(const std::string& s, size_t at)
{
    return (unsigned char)s[at] | (unsigned char)s[at + 1] << 8;
}

// Walks header, descriptors and records in file order and returns false at the first thing that
// does not fit. It appends to t.fields and t.rows without clearing them, so each call needs a
// fresh table, and after false the table may be half filled.
bool ReadDbf(const std::string& s, DbfTable& t)
{
    // A table without fields is 33 bytes: the fixed 32-byte header and the 0x0D that ends the
    // descriptors.
    if (s.size() < 33)
        return false;
    t.version = (unsigned char)s[0];
    t.yy = s[1];
    t.mm = s[2];
    t.dd = s[3];
    t.records = U16(s, 4) | U16(s, 6) << 16;
    t.headerLength = (int)U16(s, 8);
    t.recordLength = (int)U16(s, 10);
    // The order of these tests matters: a header length of 0 gives -33 % 32 = -1 and is rejected
    // before the last test could index s[-1], and the size test keeps that index inside the file.
    if ((t.headerLength - 33) % 32 || (size_t)t.headerLength > s.size() ||
        s[t.headerLength - 1] != 0x0D)
        return false;
    // Stops short of the terminator: a header of 97 bytes gives descriptors at 32 and 64.
    for (int d = 32; d < t.headerLength - 1; d += 32)
    {
        DbfTable::Field f;
        // The name field is 11 bytes, zero-filled. strnlen bounds the read even if no zero follows
        // the name.
        f.name = std::string(s.c_str() + d, strnlen(s.c_str() + d, 11));
        f.type = s[d + 11];
        // Offsets count from the start of the record, whose byte 0 is the deletion flag, so the
        // first field sits at 1.
        f.offset = (int)U16(s, d + 12);
        f.length = (unsigned char)s[d + 16];
        f.decimals = (unsigned char)s[d + 17];
        t.fields.push_back(f);
    }
    // The size must match exactly, so a missing byte and an extra end-of-file byte both fail. Two
    // records of 15 bytes after a 97-byte header make 127.
    if (s.size() != (size_t)t.headerLength + t.records * (size_t)t.recordLength)
        return false;
    for (uint32_t r = 0; r < t.records; ++r)
    {
        const char* rec = s.data() + t.headerLength + r * t.recordLength;
        // A blank flag marks a live record; anything else, such as the '*' of a deleted one, fails
        // the whole read.
        if (rec[0] != ' ')
            return false;
        std::vector<std::string> row;
        for (const auto& f : t.fields)
        {
            std::string v(rec + f.offset, f.length);
            // For an all-blank field find_last_not_of returns npos, and npos + 1 wraps to 0, so
            // the value becomes empty. Leading blanks are kept, so a right-aligned number would
            // show up as a mismatch.
            v.erase(v.find_last_not_of(' ') + 1);
            row.push_back(v);
        }
        t.rows.push_back(row);
    }
    return true;
}

// Name, type, declared length, decimals. The golden bytes below expect these names as GBK, two
// bytes a character.
const std::vector<tagDBFCOLUMN> kColumns = {{"代码", 'C', 6, 0}, {"数量", 'N', 4, 0}};
} // namespace

TEST(GridDbf, GoldenTwoByTwo)
{
    Rows rows = {{"A01", "300"}, {"B02", "-1234567"}};
    std::string image = BuildDbf(kColumns, rows, 2026, 12, 21);
    // header: 3, date 26-12-21, 2 records, 33 + 2 * 32 = 97, 1 + 6 + 8 = 15
    std::string want =
        testsupport::Hex(std::string("\x03\x1a\x0c\x15\x02\x00\x00\x00\x61\x00\x0f\x00", 12)) +
        " " + testsupport::Hex(std::string(20, '\0'));
    // The header is fixed at 32 bytes. The expected text is built with explicit lengths because
    // its zero bytes would otherwise end the literal early.
    EXPECT_EQ(testsupport::Hex(image.substr(0, 32)), want);
    // descriptors: name (GBK, 4 bytes), type, offset, length, decimals
    EXPECT_EQ(testsupport::Hex(image.substr(32, 18)),
              "b4 fa c2 eb 00 00 00 00 00 00 00 43 01 00 00 00 06 00");
    // Offset 7 is the flag byte plus the 6 bytes of the first field. The length is 8, not the
    // declared 4, because "-1234567" needs 8.
    EXPECT_EQ(testsupport::Hex(image.substr(64, 18)),
              "ca fd c1 bf 00 00 00 00 00 00 00 4e 07 00 00 00 08 00");
    EXPECT_EQ(image[96], 0x0D);
    // Each record is a blank flag, then each value left-aligned and padded with blanks to its
    // field length, numbers included.
    EXPECT_EQ(image.substr(97), " A01   300     " + std::string(" B02   -1234567"));
    EXPECT_EQ(image.size(), 97u + 2 * 15) << "no end-of-file byte";

    DbfTable t;
    ASSERT_TRUE(ReadDbf(image, t));
    EXPECT_EQ(t.version, 3);
    EXPECT_EQ(t.records, 2u);
    ASSERT_EQ(t.fields.size(), 2u);
    EXPECT_EQ(t.fields[1].length, 8) << "N: the longest shown text";
    EXPECT_EQ(t.rows, rows);
}

TEST(GridDbf, GoldenNoRows)
{
    std::string image = BuildDbf(kColumns, {}, 2000, 1, 2);
    EXPECT_EQ(image.size(), 97u);
    // The year 2000 is stored as 00, where 2026 gave 1a. With no text to widen it, the N column
    // keeps its 4 bytes, so a record is 1 + 6 + 4 = 11 (0b).
    EXPECT_EQ(testsupport::Hex(image.substr(0, 12)), "03 00 01 02 00 00 00 00 61 00 0b 00");
    DbfTable t;
    ASSERT_TRUE(ReadDbf(image, t));
    EXPECT_EQ(t.fields[1].length, 4);
    EXPECT_TRUE(t.rows.empty());
}

TEST(GridDbf, LengthsNamesAndGbkCuts)
{
    struct Case
    {
        tagDBFCOLUMN column;
        std::string text;
        int length;
        std::string stored;
    } cases[] = {
        {{"A", 'C', 300, 0}, std::string(400, 'x'), 255, std::string(255, 'x')},
        {{"A", 'C', 3, 0}, "甲乙", 3, "甲"}, // never half a character
        {{"A", 'C', 4, 0}, "a甲乙", 4, "a甲"},
        {{"A", 'N', 0, 0}, "12", 2, "12"},
        {{"A", 'N', 4, 2}, "-1234567.50", 11, "-1234567.50"},
    };
    // A C column keeps its declared length up to 255, the most its one-byte length can hold, and
    // cuts longer text. An N column grows to fit instead: "-1234567.50" turns 4 into 11. In the
    // 3-byte case the third byte is filled with a blank, which the reader trims.
    for (const Case& c : cases)
    {
        std::string image = BuildDbf({c.column}, {{c.text}}, 26, 1, 1);
        DbfTable t;
        ASSERT_TRUE(ReadDbf(image, t));
        EXPECT_EQ(t.fields[0].length, c.length) << c.text;
        EXPECT_EQ(t.rows[0][0], c.stored);
    }
    // A 12-byte Chinese name keeps its first 10 bytes; 11 would split a character.
    std::string image = BuildDbf({{"委托数量合计", 'N', 4, 0}}, {}, 26, 1, 1);
    // Reading up to the first zero works because the 10 bytes kept leave the eleventh byte of the
    // name field as zero.
    EXPECT_EQ(std::string(image.c_str() + 32), "委托数量合");
    // Of 4 bytes with room for 3, only the first whole character fits, hence 2.
    EXPECT_EQ(DbfCutLength("\xb4\xfa\xc2\xeb", 4, 3), 2u);
    EXPECT_EQ(DbfCutLength("\xb4\xfa\xc2", 3, 3), 3u)
        << "a lone lead byte ending the text is one byte";
}

TEST(GridDbf, WritesAreChecked)
{
    testsupport::TempDir dir;
    std::string image = BuildDbf(kColumns, {{"A01", "1"}}, 26, 1, 1);
    std::string path = dir.file("out.dbf");
    std::string why;
    ASSERT_EQ(WriteDbfFile(path.c_str(), image, &why), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(path), image);

    // The return value tells the stages apart: -1 when the file cannot be created, -2 when writing
    // to it fails, 0 on success.
    EXPECT_EQ(WriteDbfFile(dir.file("no/such/folder.dbf").c_str(), image, &why), -1);
    EXPECT_FALSE(why.empty());

    // A device that is full: the failure is said, and the device is left alone.
    struct stat st;
    if (stat("/dev/full", &st) == 0)
    {
        EXPECT_EQ(WriteDbfFile("/dev/full", image, &why), -2);
        EXPECT_EQ(stat("/dev/full", &st), 0);
    }

    // A regular file cut short by the size limit: the partial file is removed.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that WriteDbfFile can report. The image is 97 + 11 = 108 bytes, well over 64.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string partial = dir.file("partial.dbf");
    int rc = WriteDbfFile(partial.c_str(), image, &why);
    // The limit holds for the whole process, so it is lifted before the result is checked and
    // anything else is written.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(rc, -2);
    EXPECT_NE(stat(partial.c_str(), &st), 0) << "partial file removed";

    // Over an earlier export: a write that fails leaves it whole, and
    // nothing beside it; one that succeeds replaces it, through a link too.
    std::string earlier = dir.file("earlier.dbf");
    testsupport::WriteFileBytes(earlier, "earlier table");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    oldHandler = signal(SIGXFSZ, SIG_IGN);
    rc = WriteDbfFile(earlier.c_str(), image, &why);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(rc, -2);
    EXPECT_EQ(testsupport::ReadFileBytes(earlier), "earlier table");
    int leftovers = 0;
    if (DIR* d = opendir(dir.file("").c_str()))
    {
        // The trailing dot in the prefix keeps earlier.dbf itself out of the count; only names
        // that extend it are counted.
        while (dirent* e = readdir(d))
            leftovers += std::string(e->d_name).rfind("earlier.dbf.", 0) == 0;
        closedir(d);
    }
    EXPECT_EQ(leftovers, 0) << "no part-written file beside it";
    std::string link = dir.file("link.dbf");
    ASSERT_EQ(symlink(earlier.c_str(), link.c_str()), 0);
    ASSERT_EQ(WriteDbfFile(link.c_str(), image, &why), 0);
    // Read through the target's own path, so this fails if the link was replaced by a new file and
    // the target left as it was.
    EXPECT_EQ(testsupport::ReadFileBytes(earlier), image) << "the linked file got the table";
    struct stat lst;
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode)) << "the link stays a link";
}

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

TEST(GridDbfExport, SnapshotAfterTheDialogAndFailuresSaid)
{
    testsupport::TempDir dir;
    uitest::ClearAnswers();
    uitest::ClearShown();
    // No answer is queued for the error boxes below, so they depend on this setting; the end of
    // the test turns it off again.
    uitest::SetAutoAnswer(true);
    int snapshots = 0;
    size_t shownAtSnapshot = 0;
    // Noting how many windows had been shown when it is called proves the order: 1 means the file
    // dialog had already been up, 0 would mean the rows were taken too early.
    auto snapshot = [&](std::vector<tagDBFCOLUMN>& cols, Rows& rows)
    {
        ++snapshots;
        shownAtSnapshot = uitest::Shown().size();
        cols = kColumns;
        rows = {{"A01", "300"}};
    };
    struct Case
    {
        int dialogAnswer;
        std::string path;
        int rc;
        int snapshots;
        const char* box; // start of the box text, "" = no box
    } cases[] = {
        {IDCANCEL, "", 0, 0, ""},
        {IDOK, dir.file("a.dbf"), 1, 1, ""},
        {IDOK, dir.file("no/such/a.dbf"), -1, 1, "创建文件("},
        {IDOK, dir.file("big.dbf"), -2, 1, "写入文件("},
    };
    for (const Case& c : cases)
    {
        snapshots = 0;
        uitest::ClearShown();
        uitest::PushAnswer(c.dialogAnswer);
        if (c.dialogAnswer == IDOK)
            uitest::PushFileAnswer(c.path);
        // The failing write: a file size limit of 64 bytes cuts the table short.
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 64;
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        // Only the -2 case runs under the limit; its table is 97 + 11 = 108 bytes. Restoring the
        // limit afterwards changes nothing for the others.
        if (c.rc == -2)
            setrlimit(RLIMIT_FSIZE, &small);
        int rc = ExportDbfWithDialog(nullptr, snapshot);
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(rc, c.rc) << c.path;
        struct stat st;
        if (c.rc < 0)
        {
            EXPECT_NE(stat(c.path.c_str(), &st), 0) << "no file left behind";
        }
        // A cancelled dialog must not ask for the rows at all.
        EXPECT_EQ(snapshots, c.snapshots);
        auto shown = uitest::Shown();
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, "FileDialog");
        // shownAtSnapshot is not reset between cases, so it means something only where a snapshot
        // was taken.
        if (c.snapshots)
        {
            EXPECT_EQ(shownAtSnapshot, 1u) << "rows taken after the dialog closed";
        }
        if (*c.box)
        {
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1].kind, "MessageBox");
            EXPECT_EQ(shown[1].caption, "保存文件");
            EXPECT_EQ(shown[1].text.rfind(c.box, 0), 0u) << shown[1].text;
            EXPECT_NE(shown[1].flags & MB_ICONERROR, 0u);
        }
        else
        {
            EXPECT_EQ(shown.size(), 1u);
        }
    }
    // Reads the file from the second case, which also shows that the later failing exports left it
    // alone.
    DbfTable t;
    ASSERT_TRUE(ReadDbf(testsupport::ReadFileBytes(dir.file("a.dbf")), t));
    EXPECT_EQ(t.rows, (Rows{{"A01", "300"}}));
    uitest::SetAutoAnswer(false);
}

TEST(GridDbf, CopyTextCutTerminatesOnACharacterBoundary)
{
    struct Case
    {
        std::string text;
        size_t size;
        std::string copied;
    } cases[] = {
        {"abc", 8, "abc"},   {"abcdef", 4, "abc"}, {"甲乙", 4, "甲"}, // 4 bytes of text, 3 of room:
                                                                      // never half a character
        {"甲乙", 5, "甲乙"}, {"a甲", 3, "a"},      {"", 1, ""},       {"abc", 1, ""},
    };
    // The size includes the terminating zero, so 4 leaves room for 3 bytes, and a size of 1 gives
    // an empty string. The result counts bytes, not characters: 2 for "甲".
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.size));
        // The 4 spare bytes hold 'x', so a write just past the stated size shows.
        std::string buf(c.size + 4, 'x');
        EXPECT_EQ(CopyTextCut(buf.data(), c.size, c.text.c_str()), c.copied.size());
        EXPECT_STREQ(buf.c_str(), c.copied.c_str());
        EXPECT_EQ(buf[c.size], 'x') << "nothing written past the buffer";
    }
    // A text inside the buffer itself.
    char self[8] = "abcdef";
    // Source and target overlap: the terminator lands on self[3], which held the 'd' of the
    // source, so it may be written only after the text has been moved.
    EXPECT_EQ(CopyTextCut(self, 4, self + 2), 3u);
    EXPECT_STREQ(self, "cde");
}

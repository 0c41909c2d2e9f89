// The grid's .dbf export wired to its window: the save-as dialog, the columns
// in display order and the rows as shown (text functor, cell-text and
// header-text maps), read back by a reader of the test's own; a file that
// cannot be created is said in the "保存文件" box; a grid without columns
// exports nothing.
#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sstream>

#include "controls/tests/GridHost.h"

namespace
{
using GridExport = GridHostTest;

// A file that cannot be opened gives an empty string, which Read turns into a table with all
// counts zero.
std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

unsigned U16(const std::string& s, size_t at)
{
    return (unsigned char)s[at] | (unsigned char)s[at + 1] << 8;
}

// The parts of a dBASE III table the export decides.
struct Table
{
    unsigned records = 0, headerLength = 0, recordLength = 0;
    std::vector<std::string> names;
    std::string types;
    std::vector<int> lengths;
    std::vector<std::vector<std::string>> rows;
};

// More lenient than a validating reader: it checks neither the terminator nor the deletion flags
// and reports what it finds, so the tests compare header length and file size themselves. A text
// shorter than the fixed header gives an empty table.
Table Read(const std::string& s)
{
    Table t;
    if (s.size() < 32)
        return t;
    t.records = U16(s, 4) | U16(s, 6) << 16;
    t.headerLength = U16(s, 8);
    t.recordLength = U16(s, 10);
    // Requiring a full descriptor before the end leaves out the 0x0D: a header of 129 bytes gives
    // 32, 64 and 96.
    for (unsigned d = 32; d + 32 < t.headerLength; d += 32)
    {
        t.names.push_back(std::string(s.c_str() + d, strnlen(s.c_str() + d, 11)));
        t.types += s[d + 11];
        t.lengths.push_back((unsigned char)s[d + 16]);
    }
    // The size test ends the loop at the first incomplete record, so a truncated file yields fewer
    // rows than t.records.
    for (unsigned r = 0; r < t.records && t.headerLength + (r + 1) * t.recordLength <= s.size();
         ++r)
    {
        // The + 1 skips the deletion flag. Field positions then come from adding up the lengths,
        // not from the offsets stored in the descriptors.
        size_t at = t.headerLength + r * t.recordLength + 1;
        std::vector<std::string> row;
        for (int len : t.lengths)
        {
            std::string v = s.substr(at, (size_t)len);
            // A blank field becomes empty, since npos + 1 is 0.
            v.erase(v.find_last_not_of(' ') + 1);
            row.push_back(v);
            at += (size_t)len;
        }
        t.rows.push_back(row);
    }
    return t;
}

const char* MapHeader(const char* text)
{
    return strcmp(text, "名称") == 0 ? "证券名称全称" : text;
}

const char* MapCell(const char* text)
{
    return strcmp(text, "A01") == 0 ? "A01*" : text;
}

// Supplies the text for one cell and returns nullptr elsewhere, which leaves the record's own text
// in place. The field is the position in the record, not on screen: 2 is still 数量 after that
// column moves to the front. The static buffer is overwritten by the next call that supplies a
// text.
char* TextFunctor(CFixRecord*, int recno, int field, long user)
{
    static char buf[32];
    if (field != 2 || recno != 0)
        return nullptr;
    snprintf(buf, sizeof buf, "%ld", user);
    return buf;
}

TEST_F(GridExport, WritesTheColumnsAndRowsAsShown)
{
    Make(7, "CQ_WTLB");
    grid.MoveColumn(2, 0); // display order: 数量, 代码, 名称
    // The two map functors are static to CGridCtrl and so shared by all grids; they are reset
    // after the export to keep them out of other tests.
    CGridCtrl::SetHeaderTextMapFunctor(MapHeader);
    CGridCtrl::SetGridTextMapFunctor(MapCell);
    grid.SetRecordTextFunctor(TextFunctor, 42);
    std::string path = dir.file("out.dbf");
    // The answers must be queued before the command, because the dialog runs inside it.
    uitest::PushAnswer(IDOK);
    uitest::PushFileAnswer(path);
    Command(100);
    CGridCtrl::SetHeaderTextMapFunctor(nullptr);
    CGridCtrl::SetGridTextMapFunctor(nullptr);
    grid.SetRecordTextFunctor(nullptr, 0);

    auto shown = uitest::Shown();
    ASSERT_EQ(shown.size(), 1u); // the save-as dialog and no message after it
    EXPECT_EQ(shown[0].kind, "FileDialog");
    std::string file = Slurp(path);
    Table t = Read(file);
    EXPECT_EQ(t.headerLength, 33u + 3 * 32);
    EXPECT_EQ(t.records, 2u);
    // 数量 N: the longest shown text ("-1234567", 8) against the integer's
    // width 4; 代码 C8; 名称 C16.
    EXPECT_EQ(t.types, "NCC");
    EXPECT_EQ(t.lengths, (std::vector<int>{8, 8, 16}));
    EXPECT_EQ(t.recordLength, 1u + 8 + 8 + 16);
    // The header is 129 bytes and a record 33, so two records make 195, with no end-of-file byte.
    EXPECT_EQ(file.size(), (size_t)t.headerLength + 2 * t.recordLength);
    EXPECT_EQ(t.names, (std::vector<std::string>{"数量", "代码",
                                                 "证券名称全"})); // 10 bytes of the mapped name
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"42", "A01*", "甲"}));
    EXPECT_EQ(t.rows[1], (std::vector<std::string>{"-1234567", "B02", "乙股份"}));
}

TEST_F(GridExport, CancelWritesNothingAndFailuresAreSaid)
{
    Make(7, "CQ_WTLB");
    uitest::PushAnswer(IDCANCEL);
    Command(100);
    EXPECT_EQ(uitest::Shown().size(), 1u);

    struct Case
    {
        std::string path;
        bool cutShort; // a file size limit of 64 bytes fails the writes
        std::string box;
    } cases[] = {
        {dir.file("no/such/folder/out.dbf"), false,
         "创建文件(" + dir.file("no/such/folder/out.dbf") + ")失败!"},
        {dir.file("short.dbf"), true, "写入文件(" + dir.file("short.dbf") + ")失败!"},
    };
    // The answers are used in the order pushed: the dialog first, then the error box. The short
    // case fails whatever the rows hold, because the header alone, 33 + 3 * 32 = 129 bytes, is
    // over the 64-byte limit.
    for (const Case& c : cases)
    {
        uitest::ClearShown();
        uitest::PushAnswer(IDOK);
        uitest::PushFileAnswer(c.path);
        uitest::PushAnswer(IDOK); // the box
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 64;
        // Without this the write over the limit would raise SIGXFSZ and end the test process
        // instead of returning an error.
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        if (c.cutShort)
            setrlimit(RLIMIT_FSIZE, &small);
        Command(100);
        // Lifted straight after the command, since the limit applies to every file the process
        // writes.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        auto shown = uitest::Shown();
        ASSERT_EQ(shown.size(), 2u) << c.path;
        EXPECT_EQ(shown[1].kind, "MessageBox");
        EXPECT_EQ(shown[1].caption, "保存文件");
        EXPECT_EQ(shown[1].text, c.box);
        EXPECT_EQ(shown[1].flags & MB_ICONMASK, (UINT)MB_ICONERROR);
        struct stat st;
        EXPECT_NE(stat(c.path.c_str(), &st), 0) << "no file left behind: " << c.path;
    }
}

TEST_F(GridExport, NothingWithoutColumnsOrRecords)
{
    Make(7, "CQ_WTLB");
    // A target of -1 takes the column out of the grid, so the count falls until the loop ends.
    while (grid.GetColumnCount() > 0)
        grid.MoveColumn(0, -1);
    Command(100);
    grid.SetRecord(nullptr, nullptr);
    grid.ExportToDBF();
    // Not even the save-as dialog may open, neither for a grid without columns nor, called
    // directly, for one without a record set. No answers are queued for either call.
    EXPECT_TRUE(uitest::Shown().empty());
}

TEST_F(GridExport, NoRowsGiveTheHeaderAlone)
{
    // Emptied before Make, so the grid never sees the earlier rows.
    rec.GetMemRecord()->Zap();
    Make(7, "CQ_WTLB");
    std::string path = dir.file("empty.dbf");
    uitest::PushAnswer(IDOK);
    uitest::PushFileAnswer(path);
    Command(100);
    std::string file = Slurp(path);
    Table t = Read(file);
    EXPECT_EQ(t.records, 0u);
    EXPECT_EQ(file.size(), (size_t)t.headerLength);
    // With no records the 0x0D that closes the descriptors is the last byte of the file.
    EXPECT_EQ((unsigned char)file.back(), 0x0Du);
}
TEST_F(GridExport, GroupRowsAreRecordsWithTheirShownTexts)
{
    // The row with id 0 ends the table.
    const tagFIXHEADERINFO table[] = {
        {682, "代码", "C8", 0},   {38, "数量", "N10", 0}, {900, "color", "N4", 0},
        {903, "group", "C64", 0}, {0, "", "", 0},
    };
    CFixRecord groups;
    groups.Create(table);
    const struct
    {
        const char* code;
        LONG qty;
    } rows[] = {{"A01", 300}, {"B02", 100}, {"A01", 200}};
    for (auto& r : rows)
    {
        // Set takes no record number here, so Append has to come first to give it a new record to
        // fill.
        groups.GetMemRecord()->Append();
        groups.Set(682, r.code);
        groups.Set(38, r.qty);
    }
    Make(7, "CQ_GROUP");
    grid.SetRecord(&groups, "CQ_GROUP");
    // Groups by code. A01 occurs in the first and third records, so grouping has to bring them
    // together.
    grid.SetGroup(682, 0);
    grid.Refresh();
    int shown = grid.GetItemCount();
    ASSERT_GT(shown, 3); // the records and their group rows
    // The expected rows are taken from the grid itself before the export, so the test holds for
    // whatever order and group texts the grid shows.
    std::vector<std::vector<std::string>> expect;
    for (int r = 0; r < shown; ++r)
        expect.push_back(
            {(const char*)grid.GetItemText(r, 0), (const char*)grid.GetItemText(r, 1)});
    std::string path = dir.file("groups.dbf");
    uitest::PushAnswer(IDOK);
    uitest::PushFileAnswer(path);
    Command(100);
    Table t = Read(Slurp(path));
    EXPECT_EQ(t.records, (unsigned)shown);
    EXPECT_EQ(t.rows, expect);
    // groups is a local and dies before the fixture's grid, so the grid must let go of it first.
    grid.SetRecord(nullptr, nullptr);
}
} // namespace

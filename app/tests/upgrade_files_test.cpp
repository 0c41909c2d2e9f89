// The update file operations against the loopback exchange: which offered
// files are taken (missing, older, not newer by version, names that stay in
// the folder, matched without regard to case), the download with every
// malformed header and transfer, the write time, and the backup names.
#include <zlib.h>

#include "app/AutoUpgrade.h"
#include "app/UpgradeDlg.h"
#include "app/UpgradeFiles.h"
#include "app/tests/UpgradeTest.h"
#include "platform/core/File.h"
#include "platform/core/FileFind.h"
#include "platform/core/FileTime.h"

namespace
{
using namespace upgradetest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// The file's last-write time as local "%Y%m%d-%H%M%S".
std::string WriteTime(const std::string& path)
{
    // The time is taken from the directory entry, so the file itself is never opened. The found
    // data is a copy in this struct and stays readable after the search handle is closed.
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(path.c_str(), &data);
    // A missing file gives an empty text, which equals no real time, so a comparison with an
    // expected time fails instead of reading an unfilled structure.
    if (find == INVALID_HANDLE_VALUE)
        return "";
    FindClose(find);
    FILETIME local{};
    SYSTEMTIME st{};
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &st);
    char text[32];
    // Zero padding keeps the text at 8 + 1 + 6 = 15 characters for four-digit years, the same form
    // ApplyFileWriteTime takes, so a time set by a test can be compared as text. Fractions of a
    // second are dropped.
    snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
    return text;
}

std::vector<std::string> Names(CFixRecord& list)
{
    // The names are field 1812 of each row, kept in list order, so a test can check the order as
    // well as the contents.
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back((const char*)list.Get(1812, i));
    return names;
}

TEST(UpgradeVersions, CompareNumericallyPartByPart)
{
    // Both separators are read as parts: "3, 0, 3, 0" against "3.0.4" is decided at the third
    // part, 3 below 4, while "3, 0, 10, 0" beats "3.0.9" because 10 is above 9 as a number. A part
    // that is absent counts as zero, so "1.9" equals "1.9.0".
    const struct
    {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"1.10", "1.9", 1},   {"1.9", "1.10", -1},       {"2.0", "1.9", 1},  {"1.9", "1.9.0", 0},
        {"3, 0, 3, 0", "3.0.4", -1}, {"3, 0, 10, 0", "3.0.9", 1}, {"", "", 0}, {"1.0", "", 1},
    };
    for (const auto& c : cases)
    {
        // Only the sign of the result is relied on: (r > 0) - (r < 0) turns any positive value
        // into 1 and any negative one into -1.
        int r = CompareVersionTexts(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UpgradeNames, StayInsideTheProgramFolder)
{
    // An accepted name comes out with forward slashes and its case unchanged. A name with ".." is
    // refused even behind a real folder, and so are empty parts, ".", wildcards, drive letters and
    // a leading slash of either kind.
    const struct
    {
        const char* name;
        const char* relative; // null: refused
    } cases[] = {
        {"ReadMe.txt", "ReadMe.txt"},
        {"skin\\quote.ini", "skin/quote.ini"},
        {"skin/sub/a.bmp", "skin/sub/a.bmp"},
        {"../evil.txt", nullptr},
        {"..\\evil.txt", nullptr},
        {"skin/../../evil.txt", nullptr},
        {"skin\\..\\..\\evil.txt", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"C:\\Windows\\evil.dll", nullptr},
        {"a//b", nullptr},
        {"./a", nullptr},
        {"*.dll", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        // The marker text shows that a refused name leaves the output as it was; a half-normalised
        // path written before the refusal would fail the second check.
        CString relative = "(unchanged)";
        BOOL ok = NormaliseUpgradeName(c.name, &relative);
        EXPECT_EQ(ok != FALSE, c.relative != nullptr) << c.name;
        EXPECT_EQ(std::string(relative), c.relative ? c.relative : "(unchanged)") << c.name;
    }
}

class UpgradeFilesTest : public UpgradeFixture
{
};

TEST_F(UpgradeFilesTest, TheListTakesMissingAndOlderFilesOnly)
{
    {
        // The offers are changed under the exchange's mutex, and the block ends the lock before
        // the query asks for the list.
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        // A name that leads out of the folder is never offered to the user.
        sim::SimExchange::UpdateFile evil;
        // The row carries a name, a publisher and a time like a proper offer, so its name is what
        // has to keep it out of the list.
        evil.row.Set(1812, "../evil.txt").Set(1509, "tessam").Set(1404, "20260101-120000");
        evil.data = "x";
        sim.Exchange().updates.push_back(evil);
    }
    CFixRecord list;
    QueryUpgradeList(&comm, &list, folder.path().c_str());
    // Names upper-cased; the signatures are not files of their own.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"README.TXT", "SKIN/QUOTE.INI", "QUOTES.DAT"}));
    // The row numbers follow the order checked above: 0 is README.TXT, 1 is SKIN/QUOTE.INI and 2
    // is QUOTES.DAT.
    EXPECT_EQ(std::string(list.Get(1404, 0)), "20260101-120000");
    EXPECT_EQ(std::string(list.Get(1813, 2)), "3.0.4");
    EXPECT_EQ(std::string(list.Get(1509, 1)), "tessam");

    struct Case
    {
        const char* how;
        const char* version; // local version resource, null: a plain file
        const char* time;    // local write time
        bool taken;
    };
    // The offer is version 3.0.4 written at 20260101-120000. It is taken only when its time is
    // later than the local one and the local version is not higher. So 3.0.10 is kept although its
    // file is older, and 3.0.3 is kept when its file is newer; equal times do not count as older.
    const Case cases[] = {
        {"plain, older", nullptr, "20251231-235959", true},
        {"plain, same time", nullptr, "20260101-120000", false},
        {"plain, newer", nullptr, "20260102-000000", false},
        {"same version, older", "3.0.4", "20251231-000000", true},
        {"same version, newer", "3.0.4", "20260105-000000", false},
        {"newer by version (numerically), older", "3.0.10", "20251231-000000", false},
        {"older by version, older", "3.0.3", "20251231-000000", true},
        {"older by version, newer", "3.0.3", "20260105-000000", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // The local copy is spelt in another case than the server's name.
        std::string local = Path("Quotes.Dat");
        if (c.version)
            WriteVersionedFile(local, c.version);
        else
            WriteFileBytes(local, "old");
        // The time is set after the file is written, since writing would stamp it with the current
        // time.
        ASSERT_TRUE(ApplyFileWriteTime(local.c_str(), c.time));
        // The same list object is used for every case, so the query has to replace the old rows:
        // QUOTES.DAT left over from the first case, which takes it, would fail the second, which
        // does not.
        QueryUpgradeList(&comm, &list, folder.path().c_str());
        auto names = Names(list);
        EXPECT_EQ(std::find(names.begin(), names.end(), "QUOTES.DAT") != names.end(), c.taken);
    }
}

// A download answer of the test's making: header fields and chunks.
struct Answer
{
    // The member order matters, as the case table fills this by position: code, compression,
    // announced, inflated, chunks. Announced is the number of bytes sent over the line, inflated
    // the length after unpacking.
    long long code = 1, compression = 0, announced = 0, inflated = 0;
    std::vector<std::string> chunks;
};

class DownloadTest : public UpgradeFixture
{
protected:
    void Serve(const Answer& a)
    {
        // The answer is captured by value because the handler runs later, when a request arrives,
        // and must not depend on the caller's object. Each case registers under the same number,
        // so the latest answer is the one that must be served.
        sim.Server().Register("191002",
                              [a](sim::Session&, const sim::Request&, sim::Reply& y)
                              {
                                  // A negative code sends an error and no rows, so the client sees
                                  // neither a header nor data.
                                  if (a.code < 0)
                                  {
                                      y.Error(a.code, "没有这个文件");
                                      return;
                                  }
                                  // The header row goes first, as it tells the client how many
                                  // bytes to expect and whether to unpack them; the data rows
                                  // follow, one per chunk in order.
                                  y.Row(sim::Items()
                                            .Add(507, 1)
                                            .Add(1506, a.compression)
                                            .Add(1304, a.announced)
                                            .Add(1303, a.inflated)
                                            .Add(1404, "20260101-120000"));
                                  for (auto& c : a.chunks)
                                      y.Row(sim::Items().Add(507, 1).AddRaw(c));
                              });
    }
};

std::string Deflate(const std::string& data)
{
    // compress2 takes the buffer's capacity in n and puts the packed length there. compressBound
    // gives the worst case, so the string is cut to the real length afterwards; otherwise trailing
    // zero bytes would be sent and counted.
    uLongf n = compressBound(data.size());
    std::string out(n, '\0');
    compress2((Bytef*)out.data(), &n, (const Bytef*)data.data(), data.size(), 6);
    out.resize(n);
    return out;
}

TEST_F(DownloadTest, EveryMalformedAnswerGivesNothing)
{
    const std::string body(5000, 'q');
    const std::string packed = Deflate(body);
    struct Case
    {
        const char* how;
        Answer answer;
        int result;
    };
    // Each bad case is wrong in one respect, so that one check has to catch it. "abc" matches its
    // announced 3 bytes and fails on compression 2 alone; "abcd" matches its 4 and fails only when
    // unpacked. 0x7FFFFFF0 is 15 below the largest signed 32-bit value, so it is still positive
    // and needs an upper limit to be refused. The packed body unpacks to 5000 bytes, so 5001 and
    // 4999 each miss by one.
    const Case cases[] = {
        {"whole, in two chunks", {1, 0, 1000, 1000, {std::string(600, 'a'), std::string(400, 'b')}}, UPGRADE_OK},
        {"compressed", {1, 1, (long long)packed.size(), 5000, {packed}}, UPGRADE_OK},
        {"refused", {-3, 0, 0, 0, {}}, UPGRADE_REFUSED},
        {"1000 announced, 900 sent", {1, 0, 1000, 1000, {std::string(900, 'a')}}, UPGRADE_SHORT},
        {"more than announced", {1, 0, 10, 10, {std::string(11, 'a')}}, UPGRADE_SHORT},
        {"nothing announced", {1, 0, 0, 0, {}}, UPGRADE_BAD_SIZE},
        {"negative size", {1, 0, -5, 0, {}}, UPGRADE_BAD_SIZE},
        {"too large to take", {1, 0, 0x7FFFFFF0, 0, {"a"}}, UPGRADE_BAD_SIZE},
        {"inflated size negative", {1, 1, (long long)packed.size(), -1, {packed}}, UPGRADE_BAD_SIZE},
        {"unknown compression", {1, 2, 3, 3, {"abc"}}, UPGRADE_BAD_COMPRESSION},
        {"inflates shorter", {1, 1, (long long)packed.size(), 5001, {packed}}, UPGRADE_INFLATE_LENGTH},
        {"inflates longer", {1, 1, (long long)packed.size(), 4999, {packed}}, UPGRADE_INFLATE_LENGTH},
        {"not zlib", {1, 1, 4, 100, {"abcd"}}, UPGRADE_INFLATE_FAILED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        Serve(c.answer);
        tagUPGRADEDOWNLOAD d;
        // Each case is downloaded twice: this call tells the reason for a failure, while
        // DownloadUpgradeFile below reduces every failure to length 0 and a null pointer.
        EXPECT_EQ(FetchUpgradeFile(&comm, "FILE.BIN", "tessam", &d), c.result);
        // A non-null start value proves that a failed download sets the pointer to null itself,
        // rather than leaving what the caller had in it.
        char* data = (char*)1;
        LONG n = DownloadUpgradeFile(&comm, "FILE.BIN", "tessam", &data);
        if (c.result != UPGRADE_OK)
        {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(data, nullptr);
            EXPECT_TRUE(d.data.empty());
            continue;
        }
        std::string expected;
        for (auto& chunk : c.answer.chunks)
            expected += chunk;
        if (c.answer.compression == 1)
            expected = body;
        // A wrong length must stop the test here, because the lines below read n bytes and the one
        // after them.
        ASSERT_EQ(n, (LONG)expected.size());
        EXPECT_EQ(std::string(data, n), expected);
        // The buffer holds one zero byte beyond the returned length, so text can be used as a C
        // string; n does not count it.
        EXPECT_EQ(data[n], 0);
        // The caller owns the buffer and frees it with delete[].
        delete[] data;
    }
}

TEST_F(UpgradeFilesTest, TheSignatureIsCheckedAgainstThePublishersKey)
{
    tagUPGRADEDOWNLOAD d;
    ASSERT_EQ(FetchUpgradeFile(&comm, "README.TXT", "tessam", &d), UPGRADE_OK);
    EXPECT_EQ(std::string(d.data.data(), d.data.size()),
              ReadFileBytes(testsupport::SimFixture::DataDir() + "/updates/ReadMe.txt"));
    const std::string f = folder.path();
    EXPECT_EQ(CheckUpgradeSignature(&comm, "README.TXT", "tessam", f.c_str(), d.data.data(), d.data.size()),
              UPGRADE_SIGNED);
    // The change is made on a copy, as the unchanged bytes are needed for the checks below.
    // Flipping a single bit must be enough to break the signature.
    std::vector<char> changed = d.data;
    changed[0] ^= 1;
    EXPECT_EQ(CheckUpgradeSignature(&comm, "README.TXT", "tessam", f.c_str(), changed.data(), changed.size()),
              UPGRADE_BAD_SIGNATURE);
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        // Only the exchange's signature is removed while the file's bytes stay correct. The result
        // changes from UPGRADE_SIGNED, so the signature has to be asked for at each check and not
        // remembered from the first.
        Offered("ReadMe.txt")->signature.clear();
    }
    EXPECT_EQ(CheckUpgradeSignature(&comm, "README.TXT", "tessam", f.c_str(), d.data.data(), d.data.size()),
              UPGRADE_NO_SIGNATURE);
    // The signature is still missing at this point, so the expected result also fixes the
    // precedence: a missing key is reported ahead of a missing signature.
    DeleteFile(Path("publisher.pem").c_str());
    EXPECT_EQ(CheckUpgradeSignature(&comm, "README.TXT", "tessam", f.c_str(), d.data.data(), d.data.size()),
              UPGRADE_NO_PUBLISHER_KEY);
}

TEST(UpgradeWriteTime, OnlyAFullTextSetsIt)
{
    testsupport::TempDir dir;
    std::string file = dir.file("a.txt");
    WriteFileBytes(file, "a");
    EXPECT_TRUE(ApplyFileWriteTime(file.c_str(), "20240229-235958"));
    EXPECT_EQ(WriteTime(file), "20240229-235958");
    // The texts have 14, 16 and 0 characters where 15 are required. The first two carry another
    // date than the file has, so a time applied in part would show in the check below.
    for (const char* text : {"20240301-00000", "20240301-0000000", ""})
    {
        EXPECT_FALSE(ApplyFileWriteTime(file.c_str(), text)) << text;
        EXPECT_EQ(WriteTime(file), "20240229-235958") << text;
    }
}

TEST(UpgradeBackupNames, VersionOrWriteTimeBeforeTheExtension)
{
    testsupport::TempDir dir;
    WriteVersionedFile(dir.file("libquote.so"), "3, 0, 3, 0");
    WriteVersionedFile(dir.file("Brindlecove"), "3, 1, 0, 2");
    for (const char* name : {"data.ini", ".profile", "notes"})
    {
        WriteFileBytes(dir.file(name), "x");
        ASSERT_TRUE(ApplyFileWriteTime(dir.file(name).c_str(), "20260102-030405"));
    }
    // The version is written with dots after a "v"; without a version the write time is used, its
    // hyphen turned into a space. The leading dot of ".profile" does not start an extension, so
    // the addition goes to the end, as it does for names without a dot.
    const struct
    {
        const char *name, *backup;
    } cases[] = {
        {"libquote.so", "libquote.v3.0.3.0.so"},
        {"Brindlecove", "Brindlecove.v3.1.0.2"},
        {"data.ini", "data.20260102 030405.ini"},
        {".profile", ".profile.20260102 030405"},
        {"notes", "notes.20260102 030405"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(MakeBackupName(c.name, dir.path().c_str())), c.backup) << c.name;
}

TEST(UpgradeSwap, AFailedCopyPutsTheOldFileBack)
{
    testsupport::TempDir dir;
    const std::string f = dir.path();
    ASSERT_TRUE(EnsureSubfolder(f.c_str(), "CACHE"));
    WriteFileBytes(dir.file("a.ini"), "old a");
    WriteFileBytes(dir.file("b.ini"), "old b");
    // Fixed write times make the backup names predictable: a.ini must become "a.20260102
    // 030405.ini".
    ASSERT_TRUE(ApplyFileWriteTime(dir.file("a.ini").c_str(), "20260102-030405"));
    ASSERT_TRUE(ApplyFileWriteTime(dir.file("b.ini").c_str(), "20260102-030405"));
    WriteFileBytes(dir.file("CACHE/a.ini"), "new a");
    // b.ini's cached copy is missing: its copy fails.
    CStringArray names;
    // The order matters: a.ini is finished before b.ini fails, which shows that the swap is undone
    // for the failing file only and not for those before it.
    names.Add("a.ini");
    names.Add("b.ini");
    CString failed;
    EXPECT_FALSE(SwapInCachedFiles(f.c_str(), names, &failed));
    EXPECT_EQ(std::string(failed), dir.file("b.ini"));
    EXPECT_EQ(ReadFileBytes(dir.file("a.ini")), "new a");
    EXPECT_EQ(ReadFileBytes(dir.file("BACKUP/a.20260102 030405.ini")), "old a");
    // The cached copy is used up by a successful swap.
    EXPECT_EQ(GetFileAttributes(dir.file("CACHE/a.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    // The old b.ini is back where it was.
    EXPECT_EQ(ReadFileBytes(dir.file("b.ini")), "old b");
    EXPECT_EQ(GetFileAttributes(dir.file("BACKUP/b.20260102 030405.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(AutoUpgradeNames, OnlyBareFileNamesAreTaken)
{
    // Dots inside a name are allowed, but a name of only "." or ".." is not. "C:X.DLL" has no
    // slash and is still refused for its colon.
    const struct
    {
        const char* name;
        BOOL bare;
    } cases[] = {
        {"README.TXT", TRUE}, {"BRINDLECOVE", TRUE}, {"a.b.c", TRUE},     {"", FALSE},
        {".", FALSE},         {"..", FALSE},         {"SKIN/QUOTE.INI", FALSE}, {"SKIN\\QUOTE.INI", FALSE},
        {"../X", FALSE},      {"..\\X", FALSE},      {"C:X.DLL", FALSE},  {"*.DLL", FALSE},
        {"/ETC/X", FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBareUpgradeName(c.name), c.bare) << c.name;
    EXPECT_FALSE(IsBareUpgradeName(nullptr));
}

// The automatic install's writing: in place by write-then-rename, through a
// copy in the temporary folder when the file cannot be replaced so, and the
// old file put back when the copy cannot be made.
TEST(AutoUpgradeInstall, InPlaceThroughACopyOrNotAtAll)
{
    testsupport::TempDir dir;
    const std::string f = dir.path();
    CreateDirectory((f + "/private").c_str(), nullptr);
    const std::string temp = f + "/private";
    std::vector<char> data{'n', 'e', 'w'};

    // In place: the existing spelling is kept, a reader of the old file
    // keeps reading the old bytes, the write time is the server's.
    WriteFileBytes(dir.file("Quotes.dat"), "old");
    // The file is opened before the install and read after it. A rename puts a new file at the
    // name while this handle stays on the old one; writing over the old file's contents would show
    // here as "new".
    FILE* open = fopen(dir.file("Quotes.dat").c_str(), "rb");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(InstallUpgradeFile(f.c_str(), "QUOTES.DAT", data, "20260102-030405", temp.c_str()), AUTOINSTALL_WRITTEN);
    EXPECT_EQ(ReadFileBytes(dir.file("Quotes.dat")), "new");
    char old[8] = {};
    EXPECT_EQ(fread(old, 1, sizeof old, open), 3u);
    EXPECT_STREQ(old, "old");
    fclose(open);
    EXPECT_EQ(WriteTime(dir.file("Quotes.dat")), "20260102-030405");

    // A folder stands at the name: it cannot be replaced in place, so the
    // bytes go through the temporary copy and the folder is moved aside.
    CreateDirectory(dir.file("IN.USE").c_str(), nullptr);
    // The empty time is one ApplyFileWriteTime refuses, yet the install still counts as done:
    // lacking a write time does not fail it.
    EXPECT_EQ(InstallUpgradeFile(f.c_str(), "IN.USE", data, "", temp.c_str()), AUTOINSTALL_THROUGH_COPY);
    EXPECT_EQ(ReadFileBytes(dir.file("IN.USE")), "new");
    CString aside;
    // The old entry is moved to its own name plus the process id, in the same folder.
    aside.Format("%s/IN.USE.%d", f.c_str(), (int)GetCurrentProcessId());
    EXPECT_NE(GetFileAttributes(aside) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "the old one moved aside";
    EXPECT_EQ(GetFileAttributes((temp + "/tmp_IN.USE").c_str()), INVALID_FILE_ATTRIBUTES) << "the copy is gone";

    // Neither way (no temporary folder to copy through): nothing changes.
    CreateDirectory(dir.file("STUCK").c_str(), nullptr);
    EXPECT_EQ(InstallUpgradeFile(f.c_str(), "STUCK", data, "", (f + "/missing").c_str()), AUTOINSTALL_NOT_WRITTEN);
    EXPECT_NE(GetFileAttributes(dir.file("STUCK").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A name with a folder is never written.
    EXPECT_EQ(InstallUpgradeFile(f.c_str(), "../OUT", data, "", temp.c_str()), AUTOINSTALL_NOT_WRITTEN);
    EXPECT_EQ(GetFileAttributes((f + "/../OUT").c_str()), INVALID_FILE_ATTRIBUTES);

    // A copy that cannot be made puts the old file back.
    WriteFileBytes(dir.file("KEEP.DLL"), "old program code");
    // No tmp_none was ever made, so the copy step fails after the old file has been moved aside;
    // the checks below want it back under its name with nothing left at the aside name.
    EXPECT_FALSE(SwapInTemporaryCopy(dir.file("KEEP.DLL").c_str(), (temp + "/tmp_none").c_str()));
    EXPECT_EQ(ReadFileBytes(dir.file("KEEP.DLL")), "old program code");
    aside.Format("%s/KEEP.DLL.%d", f.c_str(), (int)GetCurrentProcessId());
    EXPECT_EQ(GetFileAttributes(aside), INVALID_FILE_ATTRIBUTES);
}
} // namespace

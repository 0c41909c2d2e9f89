// The extended profile read from the temporary profile: the alias
// dictionary and the relabelling of statics, the values of [SYSTEM], the
// delivery dates, the announcement day, the reminder delays and the splitter
// the profile's lists use.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "controls/GridCtrl.h"
#include "platform/core/File.h"
#include "records/Configure.h"
#include "session/ExtendedProfile.h"
#include "session/ProgramFolders.h"
#include "tests/support/TestSupport.h"

namespace
{
class ExtendedProfileTest : public ::testing::Test
{
protected:
    // The length is passed along, so the text needs no terminator. A failed write ends only this
    // helper, since ASSERT returns from the function it stands in; the test body would still go
    // on.
    void Load(const std::string& text)
    {
        ASSERT_TRUE(WriteTempProfile(text.data(), (int)text.size()));
        LoadExtendedProfile();
    }
    // Runs even when an ASSERT ended the body early, so no file is left for the next test to load.
    void TearDown() override { DeleteFile(GetTempProfilePath()); }
};
} // namespace

TEST_F(ExtendedProfileTest, ValuesAliasesAndDeliveryDates)
{
    Load("[ALIAS]\r\n股权代码=产品代码\r\n空=\r\n委托=申报\r\n"
         "[QUOTESCRIPT]\r\nHQXX=a,b|c,d\r\n[KLINE]\r\nDAY=ZXJ\r\n"
         "[SYSTEM]\r\nAES=3\r\nORDERMODE=2x\r\nGGXXXS=1\r\nTIMEMODE=\r\nHISQUERYDAY=90\r\n"
         "TABORDER=1,2,3\r\nMMHTML= http://m\r\n"
         "Deliverytime=100001|20250101,junk,100002|20250202\r\n");
    EXPECT_EQ(CGridCtrl::GetExtendProfileName(), GetTempProfilePath());
    // Name and value are joined by a comma and pairs by '|', in the profile's order. The name 空
    // has no value and gets no pair, which is why its lookup below returns the name itself.
    EXPECT_EQ(g_strAliasDict, "股权代码,产品代码|委托,申报");
    EXPECT_EQ(GetAliasText("委托"), "申报");
    EXPECT_EQ(GetAliasText("撤单"), "撤单");
    EXPECT_EQ(GetAliasText("空"), "空");
    EXPECT_EQ(g_strQuoteDetailLayout, "a,b|c,d");
    EXPECT_EQ(g_strQuoteAskLayout, "");
    EXPECT_EQ(g_strDayChartInfoFields, "ZXJ");
    EXPECT_EQ(g_nExtAes, 3);
    // Reading stops at the first character that is not a digit, so "2x" gives 2; the empty
    // TIMEMODE gives 0.
    EXPECT_EQ(g_nExtOrderMode, 2);
    EXPECT_EQ(g_bShowAnnouncement, 1);
    EXPECT_EQ(g_nExtTimeMode, 0);
    EXPECT_EQ(g_nExtHisQueryDay, 90);
    EXPECT_EQ(g_strTabOrder, "1,2,3");
    EXPECT_EQ(g_strMmHtml, "http://m");
    // The list is cut at commas and its pieces at '|'. "junk" has no '|' and adds no row, so three
    // pieces give two rows, and 100002 with its date stands in row 1.
    ASSERT_EQ(g_recDeliveryDates.GetCount(), 2);
    EXPECT_EQ(g_recDeliveryDates.Get(2007, 0), "100001");
    EXPECT_EQ(g_recDeliveryDates.Get(1526, 1), "20250202");
}

TEST_F(ExtendedProfileTest, MissingProfileKeepsTheDefaults)
{
    DeleteFile(GetTempProfilePath());
    LoadExtendedProfile();
    EXPECT_EQ(g_strAliasDict, "");
    // When the test above ran earlier in the same process, this global still held 3, so the loader
    // has to write the defaults itself and not just skip absent keys.
    EXPECT_EQ(g_nExtAes, 0);
    EXPECT_EQ(g_strDeliveryTime, "");
    EXPECT_EQ(GetAliasText("委托"), "委托");
}

TEST_F(ExtendedProfileTest, RelabelsStaticsOnly)
{
    Load("[ALIAS]\r\n股权代码=产品代码\r\n");
    HWND parent = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND label = CreateWindowEx(0, "Static", "股权代码", WS_CHILD, 0, 0, 50, 20, parent, nullptr,
                                nullptr, nullptr);
    HWND other = CreateWindowEx(0, "Static", "股权名称", WS_CHILD, 0, 0, 50, 20, parent, nullptr,
                                nullptr, nullptr);
    HWND button = CreateWindowEx(0, "Button", "股权代码", WS_CHILD, 0, 0, 50, 20, parent, nullptr,
                                 nullptr, nullptr);
    // The result is true for the two windows left alone as well, so it does not tell whether a
    // text was changed.
    for (HWND w : {label, other, button})
        EXPECT_TRUE(RelabelChildWindow(w, parent));
    char text[64];
    GetWindowText(label, text, sizeof text);
    EXPECT_STREQ(text, "产品代码");
    GetWindowText(other, text, sizeof text);
    EXPECT_STREQ(text, "股权名称");
    GetWindowText(button, text, sizeof text);
    EXPECT_STREQ(text, "股权代码");
    DestroyWindow(parent);
}

TEST(TempProfile, APrivateFileMadeAnewEveryTime)
{
    CString path = GetTempProfilePath();
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(path.Right(4), ".tmp");
    CString name = path.Mid(path.ReverseFind('/') + 1);
    EXPECT_EQ(name.GetLength(), 20);
    // Only its owner may read it, whatever the umask lets others have.
    const mode_t oldMask = ::umask(0);
    ASSERT_TRUE(WriteTempProfile("first version", 13));
    struct stat st;
    ASSERT_EQ(::stat((const char*)path, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // This text is shorter than the first one, so bytes left over from the old file would show in
    // the read below.
    ASSERT_TRUE(WriteTempProfile("two", 3));
    ::umask(oldMask);
    EXPECT_EQ(testsupport::ReadFileBytes((const char*)path), "two");
    ASSERT_EQ(::stat((const char*)path, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A link planted at the name is replaced, never written through.
    std::string victim = std::string((const char*)path) + ".victim";
    testsupport::WriteFileBytes(victim, "keep");
    // symlink fails when the name is already taken, so the file has to go first.
    DeleteFile(path);
    ASSERT_EQ(::symlink(victim.c_str(), (const char*)path), 0);
    ASSERT_TRUE(WriteTempProfile("three", 5));
    EXPECT_EQ(testsupport::ReadFileBytes(victim), "keep");
    EXPECT_EQ(testsupport::ReadFileBytes((const char*)path), "three");
    DeleteFile(victim.c_str());
    DeleteFile(path);
}

TEST(AnnouncementDay, LastDayTodaySwitchesItOff)
{
    testsupport::TempDir dir;
    std::string profile = dir.file("Brindlecove.INI");
    SetProfileName(profile.c_str());
    char today[16];
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    strftime(today, sizeof today, "%Y%m%d", &local);
    // The cases run in order on one profile, and LASTDAY stays once written, so the two without it
    // must come first. With no day the flag keeps its value, an earlier day sets it to 1 and
    // today's sets it to 0.
    struct Case
    {
        const char* lastDay; // nullptr: not written
        LONG before;
        LONG after;
    } cases[] = {{nullptr, 1, 1}, {nullptr, 0, 0}, {"20000101", 0, 1}, {today, 1, 0}};
    for (const Case& c : cases)
    {
        if (c.lastDay)
            WriteConfigure("SYSTEM", "LASTDAY", (std::string(c.lastDay) + "  ").c_str());
        g_bShowAnnouncement = c.before;
        CheckAnnouncementDay();
        EXPECT_EQ(g_bShowAnnouncement, c.after) << (c.lastDay ? c.lastDay : "none");
    }
}

TEST(ReminderSeconds, ExtendedValueFirstInMinutesOrSeconds)
{
    // An extended value above zero wins and timeMode picks its unit: 2 in mode 0 is 2 * 60 = 120
    // seconds, 45 in mode 1 is 45 seconds. At 0 or -1 the private value counts, in minutes in
    // either mode: 15 * 60 = 900.
    struct Case
    {
        LONG extended, timeMode, privateMinutes, seconds;
    } cases[] = {{0, 0, 5, 300}, {-1, 1, 15, 900}, {2, 0, 5, 120}, {45, 1, 5, 45}};
    for (const Case& c : cases)
    {
        g_nExtTimeMode = c.timeMode;
        EXPECT_EQ(ResolveReminderSeconds(c.extended, c.privateMinutes), c.seconds);
    }
    g_nExtTimeMode = 0;
}

TEST(SplitAtChar, KeepsEmptyPiecesAndTheRest)
{
    CStringArray pieces;
    pieces.Add("stale");
    SplitAtChar("a,,b,", ',', pieces);
    // The stale entry is gone, and three commas give four pieces, the last one empty because the
    // text ends in a comma.
    ASSERT_EQ(pieces.GetSize(), 4);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "");
    EXPECT_EQ(pieces[2], "b");
    EXPECT_EQ(pieces[3], "");
    for (const char* none : {"", "(null)"})
    {
        SplitAtChar(none, ',', pieces);
        EXPECT_EQ(pieces.GetSize(), 0);
    }
    SplitAtChar(nullptr, ',', pieces);
    EXPECT_EQ(pieces.GetSize(), 0);
    // A '|' trail byte never splits.
    SplitAtChar("\x81\x7c|z", '|', pieces);
    // 0x81 is a lead byte and takes the following 0x7C with it, so only the third byte separates.
    ASSERT_EQ(pieces.GetSize(), 2);
    EXPECT_EQ(pieces[0], "\x81\x7c");
}

TEST(FileExists, FilesMatchFoldersDoNot)
{
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.file("update.dat"), "x");
    CreateDirectory(dir.file("folder.dat").c_str(), nullptr);
    EXPECT_TRUE(FileExists(dir.file("*.dat").c_str()));
    EXPECT_TRUE(FileExists(dir.file("update.dat").c_str()));
    EXPECT_FALSE(FileExists(dir.file("folder.dat").c_str()));
    EXPECT_FALSE(FileExists(dir.file("*.exe").c_str()));
    EXPECT_FALSE(FileExists(""));
}

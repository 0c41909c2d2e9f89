// The application's start-up and exit: the order of its steps (profile,
// alias settings, fonts, order method, login, main window), the alias file
// converted once and read from then on, an oversized one left alone, and
// an empty, a damaged profile and a damaged alias container: the program
// starts, says what it could not read and keeps the damaged file aside.
#include "app/TradeApp.h"

#include "app/tests/AppTest.h"
#include "records/RandomMassFile.h"
#include "session/ExtendedProfile.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"

namespace
{
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Records what stood when the login would have run, and answers it.
class CStartupApp : public CTradeApp
{
public:
    INT_PTR loginAnswer = IDCANCEL;
    std::vector<std::string> steps;
    std::string profileAtLogin, tabOrderAtLogin, tempAtLogin;
    bool fontsAtLogin = false;
    LONG orderMethodAtLogin = 0;
    size_t messagesBeforeLogin = 0;

protected:
    // Takes the place of the real dialog and copies the globals at that moment. They have to be
    // copied, since the exit deletes the temporary profile and the fonts before a test can look.
    INT_PTR RunLoginDialog() override
    {
        steps.push_back("login");
        profileAtLogin = m_pszProfileName ? m_pszProfileName : "";
        tabOrderAtLogin = (const char*)g_strTabOrder;
        tempAtLogin = ReadFileBytes((const char*)GetTempProfilePath());
        fontsAtLogin = g_fontHeading.m_hObject != nullptr && g_fontNumbers.m_hObject != nullptr;
        orderMethodAtLogin = g_nOrderMethod;
        messagesBeforeLogin = apptest::MessageBoxes().size();
        return loginAnswer;
    }
    // Only notes the call. No window opens, so a start with IDOK comes straight back.
    void RunMainWindow() override { steps.push_back("main"); }
};
// One application object serves all the tests, so its fields keep their values from one start to
// the next. StartOnce resets the list of steps and the login answer, and each login overwrites the
// rest.
CStartupApp g_app;

std::string Folder()
{
    return apptest::ProgramFolder();
}
std::string AliasPath()
{
    return Folder() + "/tessamalias.dll";
}
// The two lines make 24 characters. Larger sizes are filled up with spaces and smaller ones cut
// the text: 100 adds 76 spaces, and 1 leaves only "[".
std::string AliasText(size_t size)
{
    std::string text = "[SYSTEM]\r\nTABORDER=3,1\r\n";
    text.resize(size, ' ');
    return text;
}

// One start and exit of the program with the files as the test left them.
void StartOnce(INT_PTR login = IDCANCEL)
{
    uitest::ClearShown();
    uitest::ClearAnswers();
    // Message boxes answer themselves, as one that waited for a click would hold up the start for
    // good.
    uitest::SetAutoAnswer(true);
    g_app.steps.clear();
    g_app.loginAnswer = login;
    // Emptied so that a tab order seen at the login must have been loaded by this start and not by
    // an earlier one.
    g_strTabOrder.Empty();
    EXPECT_FALSE(g_app.InitInstance()) << "the framework's loop never runs";
    // Called by hand, because no framework loop runs here that would do it.
    g_app.ExitInstance();
    uitest::SetAutoAnswer(false);
}

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder();
        // Removes what an earlier test left behind, the copies set aside included. An old .damaged
        // file could otherwise pass for the result of this test.
        for (const char* name : {"/tessamalias.dll", "/tessamalias.dll.damaged", "/Brindlecove.INI",
                                 "/Brindlecove.INI.damaged"})
            ::DeleteFile((Folder() + name).c_str());
        WriteFileBytes(Folder() + "/Brindlecove.INI", "[SYSTEM]\nWTFS=77\n");
    }
};

TEST_F(StartupTest, StepsComeInOrderAndTheExitCleansUp)
{
    WriteFileBytes(AliasPath(), AliasText(100));
    // The alias file is written once, before the loop, so the second start works from what the
    // first one left on disk.
    for (INT_PTR login : {IDCANCEL, IDOK})
    {
        StartOnce(login);
        EXPECT_EQ(g_app.steps, login == IDOK ? (std::vector<std::string>{"login", "main"})
                                             : (std::vector<std::string>{"login"}));
        EXPECT_EQ(g_app.profileAtLogin, Folder() + "/Brindlecove.INI");
        EXPECT_EQ(g_app.tempAtLogin, AliasText(100)) << "the alias text is the temporary profile";
        EXPECT_EQ(g_app.tabOrderAtLogin, "3,1") << "the extended profile is loaded before the login";
        EXPECT_TRUE(g_app.fontsAtLogin);
        EXPECT_EQ(g_app.orderMethodAtLogin, 77);
        EXPECT_EQ(g_app.messagesBeforeLogin, 0u) << "nothing to report";
        EXPECT_EQ(::GetFileAttributes(GetTempProfilePath()), INVALID_FILE_ATTRIBUTES)
            << "the exit deletes the temporary profile";
        EXPECT_EQ(g_fontHeading.m_hObject, nullptr);
    }
}

TEST_F(StartupTest, PlainAliasFileIsConvertedOnceAndAnOversizedOneIsLeftAlone)
{
    // The sizes sit on both sides of the limit: 65534 is still converted, 65535 no longer, and 1
    // shows that a tiny file is converted as well.
    struct Case
    {
        size_t size;
        bool converted;
    } cases[] = {{65534, true}, {65535, false}, {1, true}};
    for (const Case& c : cases)
    {
        ::DeleteFile(AliasPath().c_str());
        WriteFileBytes(AliasPath(), AliasText(c.size));
        StartOnce();
        EXPECT_EQ((bool)CRandomMassFile::IsRandomMassFile(AliasPath().c_str()), c.converted) << c.size;
        // An oversized file is not used either: the temporary profile is then empty at the login.
        EXPECT_EQ(g_app.tempAtLogin, c.converted ? AliasText(c.size) : std::string()) << c.size;
        if (!c.converted)
            EXPECT_EQ(ReadFileBytes(AliasPath()), AliasText(c.size)) << "left unchanged";
        // The second start reads the container as it stands.
        std::string container = ReadFileBytes(AliasPath());
        StartOnce();
        // The bytes must not change on the second start. Converting a container again would wrap
        // it in another one.
        EXPECT_EQ(ReadFileBytes(AliasPath()), container) << c.size;
        EXPECT_EQ(g_app.tempAtLogin, c.converted ? AliasText(c.size) : std::string()) << c.size;
    }
}

TEST_F(StartupTest, DamagedFilesAreKeptAsideAndReported)
{
    // A container whose directory no longer matches its size.
    {
        CRandomMassFile mass;
        mass.SetFilename(AliasPath().c_str());
        std::string text = AliasText(200);
        ASSERT_TRUE(mass.WriteRandomMass(0xFFFF, (const BYTE*)text.data(), (LONG)text.size()));
        // Closed before the bytes are read back, so that the container is complete on disk.
        mass.Close();
    }
    // Four extra bytes leave the container's content whole but make the file longer than its
    // directory accounts for.
    std::string damagedAlias = ReadFileBytes(AliasPath()) + "tail";
    WriteFileBytes(AliasPath(), damagedAlias);
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end: 16 characters of readable lines, three control bytes and seven letters make 26.
    std::string damagedProfile("[SYSTEM]\nWTFS=5\n\0\x01\x02garbage", 26);
    WriteFileBytes(Folder() + "/Brindlecove.INI", damagedProfile);

    // Differs from the 5 in the damaged profile, so it shows that nothing was taken even from the
    // lines that are still readable.
    g_nOrderMethod = 32;
    StartOnce();
    EXPECT_EQ(g_app.steps, (std::vector<std::string>{"login"})) << "the program still starts";
    EXPECT_EQ(ReadFileBytes(AliasPath() + ".damaged"), damagedAlias);
    EXPECT_EQ(ReadFileBytes(Folder() + "/Brindlecove.INI.damaged"), damagedProfile);
    EXPECT_EQ(::GetFileAttributes(AliasPath().c_str()), INVALID_FILE_ATTRIBUTES) << "never converted over";
    EXPECT_EQ(g_app.orderMethodAtLogin, 32) << "the damaged profile's values are not taken";
    // Both files are damaged, yet there is one message, which has to name the two of them.
    ASSERT_EQ(g_app.messagesBeforeLogin, 1u);
    std::string said = apptest::MessageBoxes()[0].text;
    EXPECT_NE(said.find("Brindlecove.INI"), std::string::npos) << said;
    EXPECT_NE(said.find("tessamalias.dll"), std::string::npos) << said;
    EXPECT_EQ(g_app.tempAtLogin, "");
}

TEST_F(StartupTest, EmptyProfileStartsWithDefaults)
{
    WriteFileBytes(Folder() + "/Brindlecove.INI", "");
    g_nOrderMethod = 32;
    StartOnce();
    EXPECT_EQ(g_app.steps, (std::vector<std::string>{"login"}));
    // An empty profile is not a damaged one: the value set before the start stands, and no message
    // appears.
    EXPECT_EQ(g_app.orderMethodAtLogin, 32);
    EXPECT_EQ(g_app.messagesBeforeLogin, 0u);
}
} // namespace

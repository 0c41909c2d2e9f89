/*
 * Checks the application object that AfxGetAppInfo hands out, first with its defaults and then
 * with a registered replacement. AfxGetProgramFolder depends on that object: it cuts the folder
 * out of the help file path and falls back to GetProgramFolder when the path has none.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/AppInfo.h"
#include "platform/core/File.h"

TEST(AppInfo, DefaultsComeFromTheExecutable)
{
    CAppInfo* app = AfxGetAppInfo();
    ASSERT_NE(app, nullptr);
    EXPECT_STREQ(app->m_pszExeName, "platform_appinfo_test");
    EXPECT_STREQ(app->m_pszAppName, "platform_appinfo_test");
    EXPECT_STREQ(app->m_pszProfileName, "platform_appinfo_test.INI");
    // The plain concatenation works only because GetProgramFolder ends its result with a
    // separator.
    EXPECT_EQ(std::string(app->m_pszHelpFilePath), GetProgramFolder() + "platform_appinfo_test.HLP");
    EXPECT_EQ(AfxGetProgramFolder(), GetProgramFolder());
    EXPECT_EQ(AfxGetAppInfo(), app); // one instance
}

TEST(AppInfo, RegisteredObjectAndProgramFolder)
{
    CAppInfo* def = AfxGetAppInfo();
    {
        // The inner scope ends the life of this object before the last check, which needs its
        // destructor to have run.
        CAppInfo mine;
        AfxSetAppInfo(&mine);
        EXPECT_EQ(AfxGetAppInfo(), &mine);
        struct Case
        {
            const char* help;
            std::string folder;
        } cases[] = {
            {"C:\\Trade\\Brindlecove.HLP", "C:\\Trade\\"},
            {"/opt/brindle/bin/Brindlecove.HLP", "/opt/brindle/bin/"},
            {"/opt/\xb9\xa4\\x.HLP", "/opt/\xb9\xa4\\"},
            // The trail byte 0x5C of a GBK character is not a separator.
            {"/opt/a\x95\x5c.HLP", "/opt/"},
        };
        for (const Case& c : cases)
        {
            mine.m_pszHelpFilePath = c.help;
            EXPECT_EQ(AfxGetProgramFolder(), c.folder) << c.help;
        }
        // A bare file name and a null path both take the fallback.
        mine.m_pszHelpFilePath = "nofolder.HLP";
        EXPECT_EQ(AfxGetProgramFolder(), GetProgramFolder());
        mine.m_pszHelpFilePath = nullptr;
        EXPECT_EQ(AfxGetProgramFolder(), GetProgramFolder());
    }
    // A registered object that goes away unregisters itself.
    EXPECT_EQ(AfxGetAppInfo(), def);
}

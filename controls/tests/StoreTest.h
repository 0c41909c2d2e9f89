// A private configuration store in a temporary folder, with the application
// profile beside it, for tests of the texts kept per profile name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/AppInfo.h"
#include "records/Configure.h"
#include "tests/support/TestSupport.h"

class PrivateStoreTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    CAppInfo app;
    std::string appIni = dir.file("Brindlecove.INI");

    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        app.m_pszAppName = "Brindlecove";
        AfxSetAppInfo(&app);
        SetProfileName(appIni.c_str());
        SetPrivateRegistryKey("BrindleTest");
        SetPrivateProfileName("");
    }
    void TearDown() override
    {
        SetPrivateRegistryKey("");
        AfxSetAppInfo(NULL);
        unsetenv("XDG_CONFIG_HOME");
    }
};

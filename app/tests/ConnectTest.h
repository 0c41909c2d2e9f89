// Shared pieces of the connection dialogs' tests: an INI profile of their
// own, a dialog driven from inside its modal loop (with steps for a dialog
// it opens in turn), and typing and clicking through synthesized input.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "records/Configure.h"
#include "tests/support/DialogDrive.h"
#include "tests/support/TestSupport.h"

namespace connecttest
{
inline const std::string& Folder()
{
    static testsupport::TempDir dir;
    return dir.path();
}

// Replaces the INI profile with the given text.
inline void WriteProfile(const std::string& ini)
{
    std::string path = Folder() + "/Connect.INI";
    testsupport::WriteFileBytes(path, ini);
    SetProfileName(path.c_str());
}

inline std::string Read(const char* section, const char* key)
{
    return (const char*)ReadConfigure(section, key, "(none)");
}

// A dialog test: no answer or shown box left from before, and every
// message box answered at once (one nobody expected is recorded, not
// waited on).
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ClearAnswers();
        uitest::ClearShown();
        uitest::SetAutoAnswer(true);
    }
    void TearDown() override
    {
        uitest::ClearAnswers();
        uitest::SetAutoAnswer(false);
    }
};

// The shared dialog driver and input helpers.
using dialogdrive::ClickItem;
using dialogdrive::MessageBoxes;
using dialogdrive::PumpUntil;
using dialogdrive::Retype;
using dialogdrive::TypeText;
inline std::string Text(HWND h) { return dialogdrive::WindowText(h); }
template <class D> using CDriven = dialogdrive::CDrivenDialog<D>;
} // namespace connecttest

// Shared pieces of the program's tests: a program folder of their own with
// its INI profile pointing at the loopback exchange, and the shared dialog
// driver with typing and clicking through the layer's synthesized input.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/TreeCtrl.h"
#include "records/Configure.h"
#include "tests/support/DialogDrive.h"
#include "tests/support/TestSupport.h"

namespace apptest
{
// The program folder of the test process: the INI profile, the alias file
// and the per-user settings all live there. Made once per process, since
// the program's folders are fixed at their first use.
inline const std::string& ProgramFolder()
{
    static testsupport::TempDir dir;
    static std::string help;
    if (help.empty())
    {
        help = dir.file("Brindlecove.CHM");
        AfxGetApp()->m_pszHelpFilePath = help.c_str();
        SetProfileName(dir.file("Brindlecove.INI").c_str());
    }
    return dir.path();
}

// An INI profile with one server entry at the given address, the private
// store in a per-user INI file of the program folder and no automatic
// speed test.
inline void WriteProfile(const std::string& address, int threshold = 2)
{
    const std::string& folder = ProgramFolder();
    std::string ini = "[SERVER]\nSERVER1=本地," + address + "\nLASTADDR=" + address +
                      "\n[SYSTEM]\nUseRegistryProfile=0\nWorkingDirectory=" + folder +
                      "\nSecurityThreshold=" + std::to_string(threshold) +
                      "\nRememberLatestaccount=1\nHideaccount=0\n";
    testsupport::WriteFileBytes(folder + "/Brindlecove.INI", ini);
}

// The index of the tab whose item data is the value (-1 without one), and
// the text of a tab.
inline int TabOfData(CTabCtrl& tabs, LPARAM data)
{
    for (int i = 0; i < tabs.GetItemCount(); ++i)
    {
        TCITEM item{};
        item.mask = TCIF_PARAM;
        if (tabs.GetItem(i, &item) && item.lParam == data)
            return i;
    }
    return -1;
}
inline std::string TabText(CTabCtrl& tabs, int index)
{
    char text[128] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    tabs.GetItem(index, &item);
    return text;
}

// The shared dialog driver and input helpers.
using dialogdrive::ClickItem;
using dialogdrive::MessageBoxes;
using dialogdrive::PumpUntil;
using dialogdrive::Retype;
using dialogdrive::TypeText;
using dialogdrive::WindowText;
template <class D> using CDriven = dialogdrive::CDrivenDialog<D>;
} // namespace apptest

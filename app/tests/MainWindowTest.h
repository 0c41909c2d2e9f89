// What the main window's tests share: a logged-in test with the program's
// own pages registered, and a click on a tool strip button.
#pragma once

#include <gtest/gtest.h>

#include "app/MainTradeWnd.h"
#include "app/ToolStripDlg.h"
#include "app/tests/LoginHelper.h"
#include "platform/ui/UiTest.h"
#include "session/PageFactory.h"
#include "session/StartupNotice.h"

namespace apptest
{
// Logged in, with the pages the program registers and no start-up notice.
class ProgramPagesTest : public LoggedInTest
{
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        RegisterProgramPages();
        RegisterStartupNotice(nullptr);
    }
};

// Clicks the middle of the tool strip's button for a command.
inline void ClickToolButton(CMainTradeWnd& w, UINT command)
{
    int index = w.m_pToolStrip->FindButton(command);
    ASSERT_GE(index, 0);
    HWND button = w.m_pToolStrip->GetButton(index)->m_hWnd;
    RECT r{};
    ::GetClientRect(button, &r);
    uitest::Click(button, r.right / 2, r.bottom / 2);
    uitest::Pump(w.m_hWnd);
}
} // namespace apptest

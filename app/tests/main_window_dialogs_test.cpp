// The main window's commands that open the program's dialogs, through the
// tool strip's buttons after a login against the loopback exchange: the
// settings, the promotion link with the customer's number, the password
// change, the updater, the mobile-number change, and the screen lock whose
// right password unlocks and whose 强制退出 ends the program; the commands
// that need the link do nothing without it.
#include "app/ConnectResource.h"
#include "app/MainTradeWnd.h"
#include "app/SettingsResource.h"
#include "app/ToolStripDlg.h"
#include "app/TradeApp.h"
#include "app/tests/LoginHelper.h"
#include "app/BackgroundCycle.h"
#include "app/UpgradeDlg.h"
#include "controls/MsgWnd.h"
#include "platform/core/File.h"
#include "platform/core/Shell.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/SystemParams.h"
#include "tests/support/SimFixture.h"

namespace
{
CTradeApp g_app;
using namespace apptest;
using CDrivenMain = CDriven<CMainTradeWnd>;
using testsupport::kSimInvestor;

// Finds the button by its exact caption and clicks its centre. The callers register their During
// handler first, because the dialog opens out of this click and is answered while the window's
// steps are still running. A caption that isn't on the strip is recorded as a failure without
// ending the steps.
void ClickTool(CDrivenMain& w, const char* text)
{
    // The strip is searched by its current count, not by fixed positions, because a customer with
    // the password change hidden has one button fewer and the others move up.
    for (int i = 0; i < w.m_pToolStrip->GetButtonCount(); ++i)
    {
        HWND b = w.m_pToolStrip->GetButton(i)->m_hWnd;
        if (WindowText(b) != text)
            continue;
        EXPECT_TRUE(::IsWindowVisible(b)) << text;
        // The activation a closed dialog gives back settles first.
        PumpUntil([] { return false; }, w.m_hWnd, 50);
        RECT r{};
        ::GetClientRect(b, &r);
        // The client rectangle starts at 0,0, so half of right and bottom is the middle of the
        // button whatever its width.
        uitest::Click(b, r.right / 2, r.bottom / 2);
        uitest::Pump(w.m_hWnd);
        return;
    }
    ADD_FAILURE() << "no button " << text;
}

// Tabs are found by the page number stored with them, since their position depends on the
// configured tab order. The result is a tab index, not a page number.
int TabOf(CMainTradeWnd& w, int pageId)
{
    return TabOfData(w.m_pageTabs, pageId);
}

// Automatic answers are on from after the login until just before the logout, so a message box
// raised by a test does not wait for a person. The switch outlives a single test, which is why
// TearDown turns it off again.
class MainWindowDialogsTest : public LoggedInTest
{
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        uitest::SetAutoAnswer(true);
    }
    void TearDown() override
    {
        uitest::SetAutoAnswer(false);
        LoggedInTest::TearDown();
    }
};

TEST_F(MainWindowDialogsTest, TheToolButtonsOpenTheirDialogs)
{
    // The steps run inside DoModal and write to these locals by reference. The checks follow once
    // the window has closed, so the order in which the names were pushed shows both which dialogs
    // came up and that none came twice.
    std::vector<std::string> opened;
    std::string link;
    bool minimizedWhileLocked = false, openAfterUnlock = false, ended = false;
    bool silentWhileOffline = true;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        // The handler has to be in place before the click: the dialog is modal, and the handler is
        // what closes it again.
        w.During("系统参数设置",
                 [&](HWND h)
                 {
                     opened.push_back("settings");
                     ClickItem(h, IDCANCEL);
                 });
        ClickTool(w, "系统设置");
        w.During("推广链接地址",
                 [&](HWND h)
                 {
                     opened.push_back("promotion");
                     // The link is read before OK is clicked, because the control goes away
                     // together with its dialog.
                     link = WindowText(::GetDlgItem(h, IDC_PROMO_LINK));
                     ClickItem(h, IDOK);
                 });
        ClickTool(w, "推广链接");
        w.During("修改交易密码",
                 [&](HWND h)
                 {
                     opened.push_back("password");
                     ClickItem(h, IDCANCEL);
                 });
        ClickTool(w, "修改密码");
        w.During("程序更新",
                 [&](HWND h)
                 {
                     opened.push_back("upgrade");
                     // Cancel is not clicked until it is enabled, since a disabled button takes no
                     // click and the dialog would stay open.
                     PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(h, IDCANCEL)) != FALSE; }, h);
                     ClickItem(h, IDCANCEL);
                 });
        ClickTool(w, "程序升级");
        w.During("更改手机号码",
                 [&](HWND h)
                 {
                     opened.push_back("mobile");
                     ClickItem(h, IDCANCEL);
                 });
        // The mobile-number change has no button on the strip, so its command is sent straight to
        // the window.
        w.SendMessage(WM_COMMAND, 32845);
        uitest::Pump(w.m_hWnd);

        // Without the link the password, mobile and update commands do
        // nothing.
        g_nConnState = 0;
        // The number of dialogs seen so far. It must be the same after the three commands have
        // been sent with the link marked as down.
        size_t before = opened.size();
        for (UINT command : {32809u, 32845u, 32773u})
            w.SendMessage(WM_COMMAND, command);
        // Leaves 200 ms for anything a command may have posted rather than done at once, before
        // the count is compared.
        PumpUntil([] { return false; }, w.m_hWnd, 200);
        silentWhileOffline = opened.size() == before;
        // The link is marked as up again so that the lock steps run in the normal connected state.
        g_nConnState = 1;

        // 锁定: the window goes down while the lock dialog waits for the
        // trading password.
        w.During("解除锁定",
                 [&](HWND h)
                 {
                     opened.push_back("lock");
                     // This has to be read inside the handler, as the window is minimized while
                     // the lock dialog is up.
                     minimizedWhileLocked = ::IsIconic(w.m_hWnd) != FALSE;
                     Retype(::GetDlgItem(h, IDC_LOCK_PASSWORD), kSimInvestor.password);
                     ClickItem(h, IDOK);
                 });
        ClickTool(w, "锁定");
        openAfterUnlock = w.Running();
        // Locked again, 强制退出 ends the program.
        w.During("解除锁定",
                 [&](HWND h)
                 {
                     opened.push_back("lock");
                     ClickItem(h, IDC_LOCK_FORCEEXIT);
                 });
        // The second lock comes through the command number instead of the button and leads to the
        // same dialog.
        w.SendMessage(WM_COMMAND, 32819);
        PumpUntil([&] { return !w.Running(); }, w.m_hWnd, 3000);
        ended = !w.Running();
        // If the forced exit did not close the window, it is closed here, so that DoModal returns
        // and the failure is reported instead of the test hanging.
        if (!ended)
            ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(opened, (std::vector<std::string>{"settings", "promotion", "password", "upgrade", "mobile", "lock", "lock"}));
    EXPECT_EQ(link, std::string("https://kaihu.example.com/open.html?khh=") + kSimInvestor.number);
    EXPECT_TRUE(silentWhileOffline);
    EXPECT_TRUE(minimizedWhileLocked);
    EXPECT_TRUE(openAfterUnlock);
    EXPECT_TRUE(ended);
}

TEST_F(MainWindowDialogsTest, WhatTheSettingsDialogStoresTheWindowUsesAtOnce)
{
    // Both settings are written to the configuration and outlast the window, so they are cleared
    // before the test for a known start and again after it for the tests that follow.
    WritePrivateConfigure("HOTKEY", "DRCJ", 0);
    WritePrivateConfigure("SYSTEM", "Auto Lock", 0);
    std::string before, after;
    // The value -1 means that the step was not reached, which keeps it apart from a real 0, the
    // setting for no automatic lock.
    int lockBefore = -1, lockAfter = -1, pageAfterKey = 0;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        before = TabText(w.m_pageTabs, TabOf(w, 3));
        lockBefore = w.m_nAutoLockSeconds.load();
        w.During("系统参数设置",
                 [&](HWND h)
                 {
                     Retype(::GetDlgItem(h, IDC_SETTINGS_AUTOLOCK), "45");
                     // The hot-key field takes its value from a key press, not from text, so it is
                     // given the focus and Ctrl+B is typed into it.
                     HWND key = ::GetDlgItem(h, IDC_SETTINGS_HK_DRCJ);
                     ::SetFocus(key);
                     uitest::TypeKey(key, Qt::Key_B, Qt::ControlModifier);
                     uitest::Pump(h);
                     ClickItem(h, IDOK);
                 });
        ClickTool(w, "系统设置");
        // Waits until the stored 45 has arrived in the window's own counter. The tab text and the
        // counter are read after that, without reopening the window.
        PumpUntil([&] { return w.m_nAutoLockSeconds.load() == 45; }, w.m_hWnd, 2000);
        after = TabText(w.m_pageTabs, TabOf(w, 3));
        lockAfter = w.m_nAutoLockSeconds.load();
        // The new key works in the window.
        uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_B, Qt::ControlModifier);
        uitest::Pump();
        // Ctrl+B was assigned to the tab of page 3, so the current page must now be 3.
        pageAfterKey = w.m_nCurrentPageId;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    WritePrivateConfigure("HOTKEY", "DRCJ", 0);
    WritePrivateConfigure("SYSTEM", "Auto Lock", 0);
    EXPECT_EQ(before, "当日成交");
    // The key's name is appended to the caption without a space: 当日成交 and Ctrl+B give 当日成交Ctrl+B.
    EXPECT_EQ(after, "当日成交Ctrl+B");
    EXPECT_EQ(lockBefore, 0);
    EXPECT_EQ(lockAfter, 45);
    EXPECT_EQ(pageAfterKey, 3);
}

TEST_F(MainWindowDialogsTest, AClickOnTheUpgradeNoticeOpensTheUpdater)
{
    bool opened = false;
    std::string text;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        // What the background cycle posts when the server offers files.
        w.SendMessage(WM_COMMAND, CBackgroundCycle::kUpgradeNoticeCommand);
        HWND notice = nullptr;
        RECT r{};
        // Waits for a notice at least 100 high as well as for its existence. The click further
        // down goes to a height of 70, which would miss a window that has not reached its size.
        PumpUntil(
            [&]
            {
                notice = ::FindWindow("OrloDrynMsgWndClass", nullptr);
                return notice && ::GetClientRect(notice, &r) && r.bottom >= 100;
            },
            w.m_hWnd, 5000);
        ASSERT_NE(notice, nullptr) << "no notice";
        w.During("程序更新",
                 [&](HWND h)
                 {
                     opened = true;
                     PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(h, IDCANCEL)) != FALSE; }, h);
                     // The status text is read before Cancel, while the control still exists.
                     text = WindowText(::GetDlgItem(h, IDC_UPGRADE_STATUS));
                     ClickItem(h, IDCANCEL);
                 });
        // On its text.
        uitest::Click(notice, r.right / 2, 70);
        PumpUntil([&] { return opened; }, w.m_hWnd, 3000);
        uitest::Pump(w.m_hWnd);
        // Notices are windows of their own and are looked up by class name, so one left over could
        // be taken for the notice of a later test.
        CMsgWnd::RemoveAll();
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(text.empty());
}

TEST_F(MainWindowDialogsTest, PageElevensHotKeyAndThePromotionButtonShareANumberAndEachDoesItsOwn)
{
    // 委托清单 (page 11) has a tab, and Alt+W as its hot key: its command is
    // the promotion link's number.
    g_nParam0609 = 1;
    // The low byte is the key and the high byte the modifier: 0x457 is 0x57, the letter W, with 4
    // for Alt. This is the form the window shows as Alt+W.
    WritePrivateConfigure("HOTKEY", "WTMX", 0x457);
    std::vector<std::string> opened;
    std::string tabText;
    int afterKey = 0, afterButton = 0;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
        tabText = TabText(w.m_pageTabs, TabOf(w, 11));
        // The handler is registered before the key is typed. If the key opened the promotion link
        // by mistake, the dialog would be recorded and closed, and the check for an empty list
        // would report it.
        w.During("推广链接地址",
                 [&](HWND h)
                 {
                     opened.push_back("promotion");
                     ClickItem(h, IDOK);
                 });
        // A click on the tab of page 2 first, as a person would be working;
        // the key goes through the application's filter, as in the modal loop.
        RECT r{};
        w.m_pageTabs.GetItemRect(TabOf(w, 2), &r);
        uitest::Click(w.m_pageTabs.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        uitest::Pump(w.m_hWnd);
        EXPECT_EQ(w.m_nCurrentPageId, 2);
        uitest::TypeKey(w.m_pageTabs.m_hWnd, Qt::Key_W, Qt::AltModifier);
        uitest::Pump();
        afterKey = w.m_nCurrentPageId;
        EXPECT_TRUE(opened.empty()) << "the hot key opened the promotion link";
        ClickTool(w, "推广链接");
        // Read after the dialog has closed. It must still be page 11, the page the hot key chose.
        afterButton = w.m_nCurrentPageId;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    WritePrivateConfigure("HOTKEY", "WTMX", 0);
    g_nParam0609 = 0;
    EXPECT_EQ(tabText, "委托清单Alt+W");
    EXPECT_EQ(afterKey, 11) << "the hot key shows page 11";
    EXPECT_EQ(opened, (std::vector<std::string>{"promotion"})) << "the button opens the promotion link";
    EXPECT_EQ(afterButton, 11) << "and leaves the page alone";
}

// The restart after an update: the background cycle's word that it
// replaced the program file, and the update dialog's restart flag; the
// program's own file is started once the window has gone.
TEST_F(MainWindowDialogsTest, AnUpdatedProgramStartsAgainAfterTheWindowHasClosed)
{
    std::vector<std::vector<std::string>> started;
    // Replaces the real start of a program with one that records the command line and reports 0.
    // It refers to a local list, so it has to be taken out again before the test returns.
    SetShellStarter([&](const std::vector<std::string>& argv)
                    {
                        started.push_back(argv);
                        return 0;
                    });
    char self[1024] = {};
    // The path of the running test program, which is what the restart must pass as its first
    // argument.
    GetModuleFileName(nullptr, self, sizeof self);
    struct Case
    {
        const char* what;
        int how; // 0 plain close, 1 the cycle's word, 2 the update dialog's flag
        size_t starts;
    } cases[] = {{"a plain close", 0, 0}, {"the cycle replaced the program", 1, 1}, {"the update dialog", 2, 1}};
    for (const Case& c : cases)
    {
        // Closing the window ends the session and can leave the stop flag set. Each round
        // therefore clears the flag and logs in again if there is no session.
        g_bStopRequests = 0;
        if (!g_pSession)
        {
            ASSERT_TRUE(LogIn(kSimInvestor.number, kSimInvestor.password));
        }
        started.clear();
        // Forgets the boxes of the previous round, so that the count of one box below belongs to
        // this case.
        uitest::ClearShown();
        bool ended = false;
        CDrivenMain main;
        main.steps = [&](CDrivenMain& w)
        {
            PumpUntil([&] { return w.m_nWorkArea == 0; }, w.m_hWnd, 2000);
            if (c.how == 1)
                ::PostMessage(w.m_hWnd, CBackgroundCycle::kMainProgramReplaced, 0, 0);
            else
            {
                // The comparison gives 1 for the update dialog's case and 0 for the plain close.
                // The flag is set before WM_CLOSE is posted, so the close already finds it.
                g_bRestartAfterClose = c.how == 2;
                ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
            }
            ended = PumpUntil([&] { return !w.Running(); }, w.m_hWnd, 3000);
        };
        main.DoModal();
        EXPECT_TRUE(ended) << c.what;
        // Ends the test on a wrong count, so that the first entry is not read from an empty list.
        ASSERT_EQ(started.size(), c.starts) << c.what;
        if (c.starts)
        {
            EXPECT_EQ(started[0][0], self) << c.what;
        }
        // The flag must have been used up by the close, otherwise the next plain close would start
        // the program again.
        EXPECT_EQ(g_bRestartAfterClose, 0) << c.what;
        auto boxes = MessageBoxes();
        if (c.how == 1)
        {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "主程序升级成功，点[确认]重新运行。");
            EXPECT_EQ(boxes[0].caption, "提示");
            EXPECT_TRUE(boxes[0].flags & MB_ICONINFORMATION);
        }
    }
    SetShellStarter(nullptr);
}

// A customer who has not changed the password for a year (the exchange's
// second investor, with CheckMM set) is asked to before the main window
// opens.
class ForcedPasswordChangeTest : public MainWindowDialogsTest
{
protected:
    const testsupport::SimCustomer& Customer() const override { return testsupport::kSimInvestor2; }
    void SetUp() override
    {
        MainWindowDialogsTest::SetUp();
        // Set after the base class has logged in and before the main window is opened, which is
        // when the window asks for the change.
        g_nExtCheckMM = 1;
        // Drops the login's own requests, so that Count sees what the main window sends.
        sim.Server().ClearRequests();
    }
    void TearDown() override
    {
        g_nExtCheckMM = 0;
        MainWindowDialogsTest::TearDown();
    }
    // Counts the requests the exchange has received for one function number. The comparison adds 1
    // or 0 per request.
    int Count(const std::string& function)
    {
        int n = 0;
        for (auto& r : sim.Server().Requests())
            n += r.function == function;
        return n;
    }
    // The main window whose password dialog the step answers.
    class CForcedMain : public CDrivenMain
    {
    public:
        std::function<void(HWND)> answer;
        BOOL OnInitDialog() override
        {
            // Registered before the base class runs, because the password dialog comes up inside
            // its OnInitDialog. Afterwards would be too late to answer it.
            During("修改交易密码", answer);
            return CDrivenMain::OnInitDialog();
        }
    };
};

TEST_F(ForcedPasswordChangeTest, CancelEndsTheProgramBeforeTheWindowOpens)
{
    bool asked = false, opened = false;
    CForcedMain main;
    main.answer = [&](HWND h)
    {
        asked = true;
        ClickItem(h, IDCANCEL);
    };
    // These steps are not expected to run. If the window opens all the same, they note it and
    // close it, so the test fails instead of waiting.
    main.steps = [&](CDrivenMain& w)
    {
        opened = true;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(opened) << "the main window never shows";
    // Function 202010 is the password change, which is counted once in the test of a successful
    // change. After Cancel it must not have been sent.
    EXPECT_EQ(Count("202010"), 0);
    EXPECT_EQ(Count("101002"), 0) << "no background cycle ran";
    EXPECT_EQ(g_pSession, nullptr) << "the session ends with the program";
}

TEST_F(ForcedPasswordChangeTest, AChangedPasswordOpensTheWindow)
{
    bool opened = false;
    CForcedMain main;
    main.answer = [&](HWND h)
    {
        Retype(::GetDlgItem(h, IDC_PASSWORD_OLD), testsupport::kSimInvestor2.password);
        Retype(::GetDlgItem(h, IDC_PASSWORD_NEW), "135790");
        Retype(::GetDlgItem(h, IDC_PASSWORD_REPEAT), "135790");
        ClickItem(h, IDOK);
        // A refused change keeps the dialog: it is given up, not waited on.
        CWnd* change = CWnd::FromHandlePermanent(h);
        // The lookup gives null once the dialog object is gone, and ContinueModal tells whether a
        // dialog that still exists is running. Both are needed to tell a refused change from a
        // finished one.
        if (change && change->ContinueModal())
        {
            ADD_FAILURE() << "the change was refused";
            ClickItem(h, IDCANCEL);
        }
    };
    main.steps = [&](CDrivenMain& w)
    {
        opened = true;
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(Count("202010"), 1);
    EXPECT_TRUE(opened) << "the window opens once the password is changed";
    auto boxes = MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    // The last box is compared, so that earlier boxes do not matter.
    EXPECT_EQ(boxes.back().text, "交易密码修改成功.");

}
} // namespace

namespace
{
// A customer whose record carries flag 0x10: the program offers no
// password change on its tool strip.
class HiddenPasswordButtonTest : public MainWindowDialogsTest
{
protected:
    const testsupport::SimCustomer& Customer() const override { return testsupport::kSimInvestor2; }
    void SetUp() override
    {
        // The flag is put into the exchange's record before the base class logs in, because the
        // login is what brings the customer's row to the program.
        sim.Exchange().customers[testsupport::kSimInvestor2.number].row.Set(612, 0x10);
        MainWindowDialogsTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowDialogsTest::TearDown();
        // The program keeps this flag in a global, so it is cleared for tests whose customers do
        // have the button.
        g_bHidePasswordButtons = 0;
    }
};

TEST_F(HiddenPasswordButtonTest, TheStripHasNoPasswordButtonAndTheOthersCloseUp)
{
    std::vector<std::string> texts;
    std::vector<CRect> places;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
        for (int i = 0; i < w.m_pToolStrip->GetButtonCount(); ++i)
        {
            HWND b = w.m_pToolStrip->GetButton(i)->m_hWnd;
            texts.push_back(WindowText(b));
            CRect r;
            ::GetWindowRect(b, &r);
            // Window rectangles are in screen coordinates. Converted to the strip's own, they can
            // be compared with the fixed margin of 3.
            w.m_pToolStrip->ScreenToClient(&r);
            places.push_back(r);
        }
        ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    };
    main.DoModal();
    EXPECT_EQ(texts, (std::vector<std::string>{"隐藏交易区", "系统设置", "锁定", "程序升级", "推广链接", "关于", "退出"}));
    ASSERT_FALSE(places.empty());
    // The first button starts at 3 and the gaps are 3 wide as well: a button ending at 83 is
    // followed by one starting at 86. A wider gap would show where the hidden button had been.
    EXPECT_EQ(places[0].left, 3);
    for (size_t i = 1; i < places.size(); ++i)
        EXPECT_EQ(places[i].left, places[i - 1].right + 3) << texts[i] << " closes the gap";
}
} // namespace

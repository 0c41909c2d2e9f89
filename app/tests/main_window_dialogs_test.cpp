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
#include "session/Accounts.h"
#include "tests/support/SimFixture.h"

namespace
{
CTradeApp g_app;
using namespace apptest;
using CDrivenMain = CDriven<CMainTradeWnd>;
using testsupport::kSimInvestor;

void ClickTool(CDrivenMain& w, const char* text)
{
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
        uitest::Click(b, r.right / 2, r.bottom / 2);
        uitest::Pump(w.m_hWnd);
        return;
    }
    ADD_FAILURE() << "no button " << text;
}

class MainWindowDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        WriteProfile(sim.Address());
        uitest::ClearAnswers();
        uitest::ClearShown();
        ASSERT_TRUE(LogIn(kSimInvestor.number, kSimInvestor.password));
        uitest::SetAutoAnswer(true);
    }
    void TearDown() override
    {
        uitest::SetAutoAnswer(false);
        LogOut();
    }
    testsupport::SimFixture sim;
};

TEST_F(MainWindowDialogsTest, TheToolButtonsOpenTheirDialogs)
{
    std::vector<std::string> opened;
    std::string link;
    bool minimizedWhileLocked = false, openAfterUnlock = false, ended = false;
    bool silentWhileOffline = true;
    CDrivenMain main;
    main.steps = [&](CDrivenMain& w)
    {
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
        w.SendMessage(WM_COMMAND, 32845);
        uitest::Pump(w.m_hWnd);

        // Without the link the password, mobile and update commands do
        // nothing.
        g_nConnState = 0;
        size_t before = opened.size();
        for (UINT command : {32809u, 32845u, 32773u})
            w.SendMessage(WM_COMMAND, command);
        PumpUntil([] { return false; }, w.m_hWnd, 200);
        silentWhileOffline = opened.size() == before;
        g_nConnState = 1;

        // 锁定: the window goes down while the lock dialog waits for the
        // trading password.
        w.During("解除锁定",
                 [&](HWND h)
                 {
                     opened.push_back("lock");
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
        w.SendMessage(WM_COMMAND, 32819);
        PumpUntil([&] { return !w.Running(); }, w.m_hWnd, 3000);
        ended = !w.Running();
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
} // namespace

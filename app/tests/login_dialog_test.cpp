// The login dialog against the loopback exchange, driven by typing and
// clicking: a wrong password counted and the captcha after the threshold,
// a wrong captcha answer sending nothing, the right password logging in,
// a refused account keeping its link, Cancel in the middle of an attempt,
// the checks before anything is sent, and the customer number builder.
#include "app/LoginDlg.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <condition_variable>
#include <mutex>

#include "app/AppResource.h"
#include "app/ConnectResource.h"
#include "app/LoginProgressDlg.h"
#include "app/TradeApp.h"
#include "app/tests/AppTest.h"
#include "session/Accounts.h"
#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/TradeFixComm.h"
#include "tests/support/SimFixture.h"

namespace
{
// Constructed before any test runs. No test in this file names it.
CTradeApp g_app;
using apptest::ClickItem;
using apptest::MessageBoxes;
using apptest::PumpUntil;
using apptest::Retype;
using apptest::TypeText;
using CDrivenLogin = apptest::CDriven<CLoginDlg>;
using testsupport::kSimInvestor;
using testsupport::kSimRefused;

// The server's request log covers its whole life unless ClearRequests is called, so the count
// includes everything earlier in the same test. Tests that need only the effect of one step take a
// count before it and compare.
int CountRequests(testsupport::SimFixture& sim, const std::string& function)
{
    int n = 0;
    for (auto& r : sim.Server().Requests())
        n += r.function == function;
    return n;
}

// The session is a global that the dialog leaves behind after a login, so it has to be dropped
// between tests and between cases that share a fixture. Closing comes before deleting, and the
// pointer is nulled because later checks read "not null" as "a link exists".
void DropSession()
{
    if (g_pSession)
    {
        g_pSession->Close();
        delete g_pSession;
        g_pSession = nullptr;
    }
    // Reset even when there was no session, so that the 1 expected after a login can only come
    // from that login.
    g_nConnState = -1;
}

// Types the account and password and clicks 登录, then waits until the
// attempt has ended (its report handled, or the dialog ended).
void Attempt(CDrivenLogin& d, const char* account, const char* password)
{
    Retype(d.Item(IDC_LOGIN_ACCOUNT), account);
    Retype(d.Item(IDC_LOGIN_PASSWORD), password);
    ClickItem(d.m_hWnd, IDOK);
    // Both conditions are needed: the busy flag tells that the worker is done, the enabled button
    // that the dialog is ready for the next attempt. A failing ASSERT returns from this helper
    // only, so the caller's steps still go on. A caller that expects a message box queues its
    // answer first, as the box comes up while this line pumps.
    ASSERT_TRUE(PumpUntil([&] { return !d.m_nBusy.load() && ::IsWindowEnabled(d.Item(IDOK)); }, d.m_hWnd));
}

// Once every row is measured (重新测试 comes back), ends the speed test with
// the button; whether the run ended.
bool EndSpeedTest(HWND test, int button)
{
    bool ended = PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(test, IDC_SPEEDTEST_RETEST)) != FALSE; },
                           nullptr, 8000);
    // Clicked even when the wait ran out. The modal box then still closes, and the test fails on
    // the returned value instead of hanging.
    ClickItem(test, button);
    return ended;
}

// The server line selected, then 退出.
int SelectionThenQuit(CDrivenLogin& d)
{
    // Read before the click, because the combo box belongs to the dialog that the click ends.
    int line = d.m_servers.GetCurSel();
    ClickItem(d.m_hWnd, IDCANCEL);
    return line;
}

// The address of a loopback port that nothing listens on any more.
std::string ClosedAddress(int* port)
{
    sim::SimServer closed;
    *port = closed.Start();
    closed.Stop();
    return "127.0.0.1@" + std::to_string(*port) + "/TCP";
}

// The test framework builds a new fixture object for each test, so each one gets its own exchange
// with an empty request log. The profile, the queued answers, the shown boxes and the session
// outlive a fixture and are reset by hand in SetUp.
class LoginDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first step, because the profile written next carries the exchange's address. A fatal
        // failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(sim.ok()) << sim.Error();
        apptest::WriteProfile(sim.Address());
        // An answer left over from an earlier test would be given to the wrong message box, and a
        // box left over would spoil the checks that count boxes or read the last one.
        uitest::ClearAnswers();
        uitest::ClearShown();
        DropSession();
    }
    // Runs before the members are destroyed, so the link is closed while the exchange still
    // exists.
    void TearDown() override { DropSession(); }
    testsupport::SimFixture sim;
};

// Walks one dialog through two refused passwords, a wrong captcha answer and a login that works.
// The profile from SetUp uses the default threshold, which brings the captcha at the second
// failure.
TEST_F(LoginDialogTest, WrongPasswordsAreCountedAndTheCaptchaFollowsTheThreshold)
{
    // Stored before the dialog is made, so that the empty value found after the second failure is
    // a change made by the dialog and not a key that was never there.
    WriteConfigure("SYSTEM", "LatestAccount", kSimInvestor.number);
    CDrivenLogin dlg;
    std::vector<std::string> texts;
    // The starting values are the opposite of what is expected, here and in the other tests, so a
    // step that never ran shows up as a failure.
    bool captchaAfterFirst = true, captchaAfterSecond = false;
    std::string latestAfterSecond = "?";
    int loginsBeforeWrongCaptcha = 0, loginsAfterWrongCaptcha = 0;
    std::string pictureBefore, pictureAfterWrong;
    HWND focusAfterWrong = nullptr, passwordEdit = nullptr;
    // The steps run while DoModal is active. What they see is copied into locals and mostly
    // checked after DoModal returns, when the controls are gone.
    dlg.steps = [&](CDrivenLogin& d)
    {
        EXPECT_FALSE(::IsWindowVisible(d.Item(IDC_LOGIN_CAPTCHA_INPUT))) << "no captcha before a failure";
        // Queued before the attempt, because the box with the refusal appears while Attempt is
        // still waiting.
        uitest::PushAnswer(IDOK);
        Attempt(d, kSimInvestor.number, "000000");
        captchaAfterFirst = ::IsWindowVisible(d.Item(IDC_LOGIN_CAPTCHA_INPUT));
        focusAfterWrong = ::GetFocus();
        passwordEdit = d.Item(IDC_LOGIN_PASSWORD);
        uitest::PushAnswer(IDOK);
        Attempt(d, kSimInvestor.number, "000001");
        captchaAfterSecond = ::IsWindowVisible(d.Item(IDC_LOGIN_CAPTCHA_INPUT)) &&
                             ::IsWindowVisible(d.Item(IDC_LOGIN_CAPTCHA_PICTURE));
        latestAfterSecond = (const char*)ReadConfigure("SYSTEM", "LatestAccount", "");
        for (auto& m : MessageBoxes())
            texts.push_back(m.text);

        // A wrong captcha answer sends nothing and keeps the picture.
        pictureBefore = (const char*)d.m_captcha.GetSecurityText();
        // The two refused attempts have already sent their login checks, so only the difference to
        // this count tells whether the next click sent one.
        loginsBeforeWrongCaptcha = CountRequests(sim, "190101");
        // The right password is typed here, so the captcha answer is the only thing that can stop
        // this attempt.
        Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
        // Six characters can never match by chance, since a captcha text has five.
        Retype(d.Item(IDC_LOGIN_CAPTCHA_INPUT), "zzzzzz");
        ClickItem(d.m_hWnd, IDOK);
        // The condition is never true, so this pumps for its full time. A login sent by mistake
        // gets the chance to reach the server before the second count is taken.
        PumpUntil([] { return false; }, d.m_hWnd, 200);
        loginsAfterWrongCaptcha = CountRequests(sim, "190101");
        pictureAfterWrong = (const char*)d.m_captcha.GetSecurityText();

        // The picture's text in the other case, and the right password.
        CString answer = d.m_captcha.GetSecurityText();
        // Swaps the case of each letter and leaves digits alone: "aB3x" becomes "Ab3X". The login
        // can then only succeed if the answer is compared without regard to case.
        for (int i = 0; i < answer.GetLength(); ++i)
            answer.SetAt(i, (char)(islower((unsigned char)answer[i]) ? toupper(answer[i]) : tolower(answer[i])));
        Retype(d.Item(IDC_LOGIN_CAPTCHA_INPUT), answer);
        Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
        ClickItem(d.m_hWnd, IDOK);
        // The attempt may end while the window still stands, so the first wait covers the attempt
        // and the second the closing of the dialog. The window is tested by its handle because it
        // can vanish during the wait, while the dialog object itself lives on in the test.
        PumpUntil([&] { return !::IsWindow(d.m_hWnd) || !d.m_nBusy.load(); }, d.m_hWnd);
        PumpUntil([&] { return !::IsWindow(d.m_hWnd); }, nullptr, 2000);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(texts.size(), 2u);
    for (auto& t : texts)
        EXPECT_EQ(t, "交易密码错误");
    EXPECT_FALSE(captchaAfterFirst);
    EXPECT_EQ(focusAfterWrong, passwordEdit) << "a refused password is retyped where it was typed";
    EXPECT_TRUE(captchaAfterSecond);
    EXPECT_EQ(latestAfterSecond, "") << "the remembered account is emptied when the captcha comes";
    // Still 2: the wrong captcha answer was not counted as a failed login.
    EXPECT_EQ(dlg.m_nFailures.load(), 2);
    EXPECT_EQ(loginsAfterWrongCaptcha, loginsBeforeWrongCaptcha);
    EXPECT_EQ(pictureAfterWrong, pictureBefore);

    // Logged in: the session, the account row, the products, the address.
    ASSERT_NE(g_pSession, nullptr);
    EXPECT_EQ(g_nConnState, 1);
    EXPECT_GE(FindAccountRow(kSimInvestor.number), 0);
    EXPECT_STREQ(GetCurrentCustomerNo(), kSimInvestor.number);
    EXPECT_GT(g_recProducts.GetCount(), 0);
    EXPECT_EQ(std::string(ReadConfigure("SERVER", "LASTADDR", "")), std::string(g_strServerAddress));
    EXPECT_EQ(std::string(g_strServerName), "本地");
    // The successful login stores the account again, after the second failure had emptied it.
    EXPECT_EQ(std::string(ReadConfigure("SYSTEM", "LatestAccount", "")), kSimInvestor.number);
    // The password went in its transport form, never as typed.
    for (auto& r : sim.Server().Requests())
        if (r.function == "190101")
            EXPECT_NE(r.items.Get(598), std::string(kSimInvestor.password));
}

TEST_F(LoginDialogTest, ThresholdZeroShowsTheCaptchaAtOnceAndANegativeOneNever)
{
    struct Case
    {
        int threshold;
        bool shownAtStart;
        bool shownAfterFailures;
    } cases[] = {{0, true, true}, {-1, false, false}};
    for (const Case& c : cases)
    {
        // Overwrites the profile from SetUp and must come before the dialog is made and run, so
        // that it starts with this case's threshold.
        apptest::WriteProfile(sim.Address(), c.threshold);
        CDrivenLogin dlg;
        bool atStart = !c.shownAtStart, after = !c.shownAfterFailures;
        dlg.steps = [&](CDrivenLogin& d)
        {
            atStart = ::IsWindowVisible(d.Item(IDC_LOGIN_CAPTCHA_PICTURE));
            // With the captcha already showing, Attempt would send nothing, as it types no answer.
            // So only the -1 case goes through failures, and it makes three, one more than the
            // default threshold needs to bring the captcha.
            if (!c.shownAtStart)
            {
                for (int i = 0; i < 3; ++i)
                {
                    uitest::PushAnswer(IDOK);
                    Attempt(d, kSimInvestor.number, "000000");
                }
            }
            after = ::IsWindowVisible(d.Item(IDC_LOGIN_CAPTCHA_PICTURE));
            ClickItem(d.m_hWnd, IDCANCEL);
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(atStart, c.shownAtStart) << c.threshold;
        EXPECT_EQ(after, c.shownAfterFailures) << c.threshold;
        // The dialog object outlives its window, so the text can still be read after DoModal.
        if (c.shownAtStart)
            EXPECT_EQ(dlg.m_captcha.GetSecurityText().GetLength(), 5);
    }
}

// A refused account differs from a wrong password in three ways: the failure count stays at 0, the
// focus goes to the account instead of the password, and the link stays open although nobody is
// logged in.
TEST_F(LoginDialogTest, RefusedAccountKeepsItsLinkAndIsNotCounted)
{
    CDrivenLogin dlg;
    std::string text;
    bool linked = false;
    dlg.steps = [&](CDrivenLogin& d)
    {
        uitest::PushAnswer(IDOK);
        Attempt(d, kSimRefused.number, kSimRefused.password);
        auto boxes = MessageBoxes();
        if (!boxes.empty())
            text = boxes.back().text;
        // Taken before Cancel, so it shows what the refusal itself left behind and not what
        // closing the dialog does.
        linked = g_pSession != nullptr;
        EXPECT_EQ(apptest::WindowText(d.Item(IDC_LOGIN_PASSWORD)), "") << "the password is emptied";
        EXPECT_EQ(::GetFocus(), d.Item(IDC_LOGIN_ACCOUNT));
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(text, "帐号状态异常(1),禁止登录!");
    EXPECT_TRUE(linked);
    EXPECT_EQ(dlg.m_nFailures.load(), 0);
}

TEST_F(LoginDialogTest, NothingIsSentWithoutAccountPasswordOrServers)
{
    CDrivenLogin dlg;
    int focusNoAccount = 0, focusNoPassword = 0;
    dlg.steps = [&](CDrivenLogin& d)
    {
        Retype(d.Item(IDC_LOGIN_ACCOUNT), "");
        ClickItem(d.m_hWnd, IDOK);
        // The control's number is kept instead of its handle, since it can still be compared once
        // the window is gone.
        focusNoAccount = ::GetDlgCtrlID(::GetFocus());
        Retype(d.Item(IDC_LOGIN_ACCOUNT), kSimInvestor.number);
        Retype(d.Item(IDC_LOGIN_PASSWORD), "");
        ClickItem(d.m_hWnd, IDOK);
        focusNoPassword = ::GetDlgCtrlID(::GetFocus());
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(focusNoAccount, IDC_LOGIN_ACCOUNT);
    EXPECT_EQ(focusNoPassword, IDC_LOGIN_PASSWORD);
    EXPECT_EQ(CountRequests(sim, "190101"), 0);

    // No server entries: the server list opens at once; once it is closed,
    // 登录 gives the message and sends nothing.
    testsupport::WriteFileBytes(apptest::ProgramFolder() + "/Brindlecove.INI",
                                "[SYSTEM]\nUseRegistryProfile=0\n");
    CDrivenLogin empty;
    dlg.steps = nullptr;
    bool listOpened = false;
    empty.steps = [&](CDrivenLogin& d)
    {
        HWND list = nullptr;
        // The list opens without a click, so the test has to look for it by its caption and pump
        // until it appears.
        PumpUntil([&] { return (list = ::FindWindow(nullptr, "服务器信息维护")) != nullptr; }, nullptr, 3000);
        listOpened = list != nullptr;
        if (list)
            ClickItem(list, IDCANCEL);
        // Handed to Later instead of being run here, because the list has only just been told to
        // close and the login dialog has to get control back first.
        d.Later(
            [&](CDrivenLogin& d)
            {
                uitest::Pump(d.m_hWnd);
                // Forgets the boxes shown so far, so that the last one checked below comes from
                // the click on 登录.
                uitest::ClearShown();
                uitest::PushAnswer(IDOK);
                Retype(d.Item(IDC_LOGIN_ACCOUNT), kSimInvestor.number);
                Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
                ClickItem(d.m_hWnd, IDOK);
                ClickItem(d.m_hWnd, IDCANCEL);
            });
    };
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
    EXPECT_TRUE(listOpened);
    auto boxes = MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "没有配置服务器参数，请先设置");
    EXPECT_EQ(boxes.back().caption, "用户登录");
    EXPECT_EQ(CountRequests(sim, "190101"), 0);
}

// The selection starts on the unreachable entry, so ending on the other one proves that the speed
// test moved it.
TEST_F(LoginDialogTest, TheSpeedTestChoosesTheServerEntry)
{
    // The last address names the second entry, whose port is closed; the
    // test finds the first one reachable and 选择 selects its entry.
    int closedPort = 0;
    std::string closedAddress = ClosedAddress(&closedPort);
    ASSERT_NE(closedPort, 0);
    testsupport::WriteFileBytes(apptest::ProgramFolder() + "/Brindlecove.INI",
                                "[SERVER]\nSERVER1=本地," + sim.Address() + "\nSERVER2=远端," + closedAddress +
                                    "\nLASTADDR=127.0.0.1@" + std::to_string(closedPort) + "/tcp\n[SYSTEM]\nUseRegistryProfile=0\n");
    CDrivenLogin dlg;
    int before = -1, after = -1;
    bool tested = false;
    dlg.steps = [&](CDrivenLogin& d)
    {
        // Expected to be 1. The last address is written with "/tcp" and the entry with "/TCP", so
        // this also checks that the two match despite the different case.
        before = d.m_servers.GetCurSel();
        // Must be set before the click below, because that click opens a modal box and the handler
        // has to be waiting for it.
        d.During("联接速度测试",
                 [&](HWND test)
                 {
                     // Both rows measured (重新测试 comes back): 选择 takes
                     // the fastest.
                     tested = EndSpeedTest(test, IDOK);
                 });
        ClickItem(d.m_hWnd, IDC_LOGIN_SPEEDTEST);
        d.Later([&](CDrivenLogin& d) { after = SelectionThenQuit(d); });
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(tested);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(CountRequests(sim, "190101"), 0);
}

// The entries stand in the opposite order to the test before, with the closed port first. The
// selection therefore starts at 0 by default and has to move to 1.
TEST_F(LoginDialogTest, AtTheFirstStartTheSpeedTestRunsByItselfAndEvenItsExitChoosesTheFastest)
{
    // No last address: the speed test opens at once. The first entry's port
    // is closed; 退出 still selects the entry of the fastest address found.
    int closedPort = 0;
    std::string closedAddress = ClosedAddress(&closedPort);
    ASSERT_NE(closedPort, 0);
    testsupport::WriteFileBytes(apptest::ProgramFolder() + "/Brindlecove.INI",
                                "[SERVER]\nSERVER1=远端," + closedAddress + "\nSERVER2=本地," + sim.Address() +
                                    "\n[SYSTEM]\nUseRegistryProfile=0\n");
    CDrivenLogin dlg;
    int before = -1, after = -1;
    bool opened = false, tested = false;
    dlg.steps = [&](CDrivenLogin& d)
    {
        before = d.m_servers.GetCurSel();
        HWND test = nullptr;
        opened = PumpUntil([&] { return (test = ::FindWindow(nullptr, "联接速度测试")) != nullptr; }, nullptr, 3000);
        // Without the box there is nothing to measure. Cancel ends the dialog so that DoModal
        // returns and the checks below can fail.
        if (!opened)
            return ClickItem(d.m_hWnd, IDCANCEL);
        // Here the box is left with its exit button, unlike the test before, which takes the
        // result with 选择.
        tested = EndSpeedTest(test, IDCANCEL);
        d.Later([&](CDrivenLogin& d) { after = SelectionThenQuit(d); });
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(tested);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1) << "the reachable entry";
}

TEST_F(LoginDialogTest, AServerAddedThroughTheSettingsButtonIsOfferedAtOnce)
{
    CDrivenLogin dlg;
    int linesBefore = 0, linesAfter = 0;
    bool enabledAtStart = true;
    std::string added;
    dlg.steps = [&](CDrivenLogin& d)
    {
        linesBefore = d.m_servers.GetCount();
        enabledAtStart = ::IsWindowEnabled(d.Item(IDC_LOGIN_SETTINGS)) != FALSE;
        // 参数设置 comes with the end of the first attempt.
        uitest::PushAnswer(IDOK);
        // A wrong password is used on purpose: the attempt ends, which enables the button, but the
        // dialog stays open.
        Attempt(d, kSimInvestor.number, "000000");
        // The handlers are nested like the boxes: the outer one works in the list, the inner one
        // in the edit box that the list opens. Each is set before the click that opens its box.
        d.During("服务器信息维护",
                 [&](HWND list)
                 {
                     d.During("服务器设置",
                              [&](HWND e)
                              {
                                  // The name comes from the input method, as Chinese is typed.
                                  HWND name = ::GetDlgItem(e, IDC_SERVEREDIT_NAME);
                                  ::SetFocus(name);
                                  // Key events cannot produce these characters, so the text is
                                  // committed to the Qt widget behind the control, the way an
                                  // input method delivers it.
                                  QInputMethodEvent commit;
                                  commit.setCommitString(QString::fromUtf16(u"新中心"));
                                  QApplication::sendEvent(uitest::WidgetOf(name), &commit);
                                  uitest::Pump();
                                  TypeText(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS1), "127.0.0.1,9000/TCP");
                                  ClickItem(e, IDOK);
                              });
                     ClickItem(list, IDC_SERVERLIST_ADD);
                     ClickItem(list, IDOK);
                 });
        ClickItem(d.m_hWnd, IDC_LOGIN_SETTINGS);
        d.Later(
            [&](CDrivenLogin& d)
            {
                linesAfter = d.m_servers.GetCount();
                // Guards the index: with an empty combo box, the last line would be -1.
                if (linesAfter > 0)
                {
                    char text[64] = {};
                    d.m_servers.GetLBText(linesAfter - 1, text);
                    added = text;
                }
                ClickItem(d.m_hWnd, IDCANCEL);
            });
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(enabledAtStart) << "参数设置 waits for the first attempt";
    EXPECT_EQ(linesAfter, linesBefore + 1);
    EXPECT_EQ(added, "新中心");
    EXPECT_EQ(std::string(ReadConfigure("SERVER", "SERVER2", "")), "新中心,127.0.0.1@9000/tcp");
}

// Both entries and the last address are the same, so a login works with either one. Only the name
// can show which entry was really used.
TEST_F(LoginDialogTest, TheServerChosenInTheComboIsTheOneLoggedInto)
{
    testsupport::WriteFileBytes(apptest::ProgramFolder() + "/Brindlecove.INI",
                                "[SERVER]\nSERVER1=甲," + sim.Address() + "\nSERVER2=乙," + sim.Address() +
                                    "\nLASTADDR=" + sim.Address() + "\n[SYSTEM]\nUseRegistryProfile=0\n");
    CDrivenLogin dlg;
    int before = -1, after = -1;
    std::string name;
    dlg.steps = [&](CDrivenLogin& d)
    {
        before = d.m_servers.GetCurSel();
        HWND combo = d.Item(IDC_LOGIN_SERVER);
        ::SetFocus(combo);
        // A real key press, so that the dialog hears of the change and updates its server name.
        // Setting the selection from code would not send that notification.
        uitest::TypeKey(combo, Qt::Key_Down);
        uitest::Pump(d.m_hWnd);
        after = d.m_servers.GetCurSel();
        name = (const char*)d.m_strServerName;
        Retype(d.Item(IDC_LOGIN_ACCOUNT), kSimInvestor.number);
        Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
        ClickItem(d.m_hWnd, IDOK);
        PumpUntil([&] { return !::IsWindow(d.m_hWnd) || !d.m_nBusy.load(); }, d.m_hWnd);
        PumpUntil([&] { return !::IsWindow(d.m_hWnd); }, nullptr, 2000);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(before, 0) << "the first entry holding the last address";
    EXPECT_EQ(after, 1);
    EXPECT_EQ(name, "乙");
    EXPECT_EQ(std::string(g_strServerName), "乙") << "what the status bar shows";
    // Searching backwards from position 0 can only match at the start, so this tests that the
    // stored entry begins with the name and a comma.
    EXPECT_EQ(std::string(ReadConfigure("SERVER", "SERVER2", "")).rfind("乙,", 0), 0u)
        << "the entry used is written back under its own key";
}

TEST_F(LoginDialogTest, EnterInThePasswordLogsInAndEscWhileIdleEndsTheDialog)
{
    struct Case
    {
        int key;
        INT_PTR result;
        int logins;
    } cases[] = {{Qt::Key_Return, IDOK, 1}, {Qt::Key_Escape, IDCANCEL, 0}};
    for (const Case& c : cases)
    {
        // Both cases share one fixture, so the session and the request log of the first must not
        // count for the second.
        DropSession();
        sim.Server().ClearRequests();
        CDrivenLogin dlg;
        dlg.steps = [&](CDrivenLogin& d)
        {
            Retype(d.Item(IDC_LOGIN_ACCOUNT), kSimInvestor.number);
            Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
            uitest::TypeKey(d.Item(IDC_LOGIN_PASSWORD), c.key);
            uitest::Pump(d.m_hWnd);
            // After Esc no attempt is running and this wait ends at once. After Enter it lasts
            // until the login is through. The next line then waits for the dialog to end in either
            // case.
            PumpUntil([&] { return !::IsWindow(d.m_hWnd) || !d.m_nBusy.load(); }, d.m_hWnd);
            PumpUntil([&] { return !::IsWindow(d.m_hWnd) || !d.Running(); }, nullptr, 2000);
            // Only reached when the key did not end the dialog. It keeps DoModal from running
            // forever, and the result or the request count then fails the case.
            if (d.Running())
                ClickItem(d.m_hWnd, IDCANCEL);
        };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.key;
        EXPECT_EQ(CountRequests(sim, "190101"), c.logins) << c.key;
        EXPECT_EQ(g_pSession != nullptr, c.result == IDOK) << c.key;
    }
}

// The first Cancel ends only the attempt, the second the dialog. In between, the server sends its
// refusal for the abandoned attempt, which must neither show a box nor raise the failure count.
TEST_F(LoginDialogTest, CancelInTheMiddleOfAnAttemptKeepsTheDialogAndDropsItsReport)
{
    // The login check waits until the test lets it answer.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    sim.Server().Register("190101", [&](sim::Session&, const sim::Request&, sim::Reply& reply)
                          {
                              std::unique_lock<std::mutex> hold(m);
                              entered = true;
                              cv.notify_all();
                              // Waiting gives up the mutex, so the test can look at the flag and
                              // set it. The condition covers a wake-up without cause and a release
                              // that came first. The time limit keeps a failed test from blocking
                              // the server for good.
                              cv.wait_for(hold, std::chrono::seconds(10), [&] { return release; });
                              reply.Error(-2, "交易密码错误");
                          });
    CDrivenLogin dlg;
    bool open = false, enabled = false, progressHidden = false, reported = true;
    dlg.steps = [&](CDrivenLogin& d)
    {
        Retype(d.Item(IDC_LOGIN_ACCOUNT), kSimInvestor.number);
        Retype(d.Item(IDC_LOGIN_PASSWORD), "000000");
        ClickItem(d.m_hWnd, IDOK);
        EXPECT_FALSE(::IsWindowEnabled(d.Item(IDOK)));
        // Cancel may only be clicked once the request has reached the server. Otherwise it could
        // fall before the login check and miss the case being tested.
        ASSERT_TRUE(PumpUntil([&] { std::lock_guard<std::mutex> g(m); return entered; }, d.m_hWnd));
        // The pointer is tested first because it is null until the progress window exists. Waiting
        // for the window to show makes its disappearance after Cancel mean something.
        PumpUntil([] { return g_pLoginProgress && ::IsWindowVisible(g_pLoginProgress->m_hWnd); }, d.m_hWnd, 2000);
        ClickItem(d.m_hWnd, IDCANCEL);
        open = ::IsWindow(d.m_hWnd) && ::IsWindowVisible(d.m_hWnd);
        enabled = ::IsWindowEnabled(d.Item(IDOK)) && ::IsWindowEnabled(d.Item(IDC_LOGIN_SETTINGS));
        progressHidden = !::IsWindowVisible(g_pLoginProgress->m_hWnd);
        {
            std::lock_guard<std::mutex> g(m);
            release = true;
        }
        cv.notify_all();
        uitest::ClearShown();
        // Pumps for the full time, so that a report of the late refusal would arrive and be seen.
        PumpUntil([] { return false; }, d.m_hWnd, 500);
        reported = !MessageBoxes().empty();
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(progressHidden);
    EXPECT_FALSE(reported) << "the abandoned attempt shows nothing";
    EXPECT_EQ(dlg.m_nFailures.load(), 0);
    EXPECT_EQ(g_pLoginProgress, nullptr) << "the progress window goes with the dialog";
}

TEST_F(LoginDialogTest, CancelShutsTheAttemptsLinkSoTheNextAttemptNeedNotWait)
{
    // The first login check is held by the server until the end of the test.
    std::mutex m;
    std::condition_variable cv;
    int entered = 0;
    bool release = false;
    // Kept before it is replaced, so that the second attempt gets the exchange's real login check.
    sim::Handler loginHandler = sim.Server().Find("190101");
    sim.Server().Register("190101", [&](sim::Session& s, const sim::Request& r, sim::Reply& reply)
                          {
                              std::unique_lock<std::mutex> hold(m);
                              // Only the first login check is held. The counter is changed under
                              // the mutex because the handler and the test run on different
                              // threads.
                              if (++entered == 1)
                              {
                                  cv.notify_all();
                                  cv.wait_for(hold, std::chrono::seconds(20), [&] { return release; });
                                  reply.Error(-2, "交易密码错误");
                                  return;
                              }
                              // The real login check runs without the mutex, so it does not hold
                              // up the test, which takes the same mutex while it waits and
                              // afterwards.
                              hold.unlock();
                              sim::Handler login = loginHandler;
                              login(s, r, reply);
                          });
    CDrivenLogin dlg;
    bool interrupted = false, offline = false, heldStill = false;
    dlg.steps = [&](CDrivenLogin& d)
    {
        Retype(d.Item(IDC_LOGIN_ACCOUNT), kSimInvestor.number);
        Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
        ClickItem(d.m_hWnd, IDOK);
        ASSERT_TRUE(PumpUntil([&] { std::lock_guard<std::mutex> g(m); return entered == 1; }, d.m_hWnd));
        ClickItem(d.m_hWnd, IDCANCEL);
        // The abandoned attempt's link is shut down at once.
        interrupted = g_pSession && g_pSession->IsInterrupted();
        // Being interrupted is checked right after the click, but going offline takes the link
        // some time to notice, so it is waited for.
        offline = PumpUntil([] { return g_pSession && g_pSession->IsOffline(); }, d.m_hWnd, 5000);
        // The next attempt joins the abandoned worker, which no longer waits
        // for the held answer, and logs in.
        Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
        ClickItem(d.m_hWnd, IDOK);
        // Ends either way: the dialog is gone after a login, or the attempt is over and the button
        // is enabled again after a refusal.
        PumpUntil([&] { return !d.Running() || (!d.m_nBusy.load() && ::IsWindowEnabled(d.Item(IDOK))); }, d.m_hWnd);
        {
            std::lock_guard<std::mutex> g(m);
            heldStill = !release;
        }
        if (d.Running())
            ClickItem(d.m_hWnd, IDCANCEL);
    };
    // No box is expected. Should the second attempt fail, this answer closes its message so that
    // the test can go on to report it.
    uitest::PushAnswer(IDOK);
    INT_PTR result = dlg.DoModal();
    {
        std::lock_guard<std::mutex> g(m);
        // Set only after DoModal has returned, so the whole second attempt runs without the held
        // answer being released. The flag is changed under the mutex so that the waiting handler
        // cannot miss it.
        release = true;
    }
    cv.notify_all();
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(offline);
    EXPECT_TRUE(heldStill) << "the second attempt ended before the held answer was let go";
    // The second attempt must leave a working link: neither mark of the shut one may remain on the
    // session.
    EXPECT_TRUE(g_pSession && !g_pSession->IsInterrupted() && !g_pSession->IsOffline());
}

// The length decides what the input is. 15 and 18 characters are looked up as an identity card
// first, while 16 go straight to the login check as a customer number.
TEST_F(LoginDialogTest, AnIdentityCardNumberIsLookedUpBeforeTheLoginCheck)
{
    struct Case
    {
        const char* account;
        bool loggedIn;
        int lookups;  // 302015 requests
        int logins;   // 190101 requests
        const char* message;
    } cases[] = {
        {kSimInvestor.idNumber, true, 1, 1, nullptr},
        {"110101199912319999", false, 1, 0, "证件号码不存在"},  // 18 characters, unknown
        {"110101991231999", false, 1, 0, "证件号码不存在"},     // 15 characters
        {"0100000000010000", false, 0, 1, nullptr},             // 16 characters: a customer number
    };
    for (const Case& c : cases)
    {
        DropSession();
        sim.Server().ClearRequests();
        uitest::ClearShown();
        CDrivenLogin dlg;
        dlg.steps = [&](CDrivenLogin& d)
        {
            uitest::PushAnswer(IDOK);
            Attempt(d, c.account, kSimInvestor.password);
            // After a login the dialog ends by itself. Cancel is only for an attempt that failed
            // and left it open.
            if (::IsWindow(d.m_hWnd) && d.m_nResult.load() <= 0)
                ClickItem(d.m_hWnd, IDCANCEL);
        };
        INT_PTR result = dlg.DoModal();
        EXPECT_EQ(result == IDOK, c.loggedIn) << c.account;
        // Holds for the 16-character number as well: its login check is refused, and no session
        // remains.
        EXPECT_EQ(g_pSession != nullptr, c.loggedIn) << c.account << ": a failed lookup closes the link";
        EXPECT_EQ(CountRequests(sim, "302015"), c.lookups) << c.account;
        EXPECT_EQ(CountRequests(sim, "190101"), c.logins) << c.account;
        // Leaves out the first case, which has both requests and no failure. For the others the
        // count equals the logins: 0 when the lookup already failed, 1 when the login check was
        // refused.
        if (c.lookups == 0 || c.logins == 0)
            EXPECT_EQ(dlg.m_nFailures.load(), c.logins) << c.account << ": a failed lookup is not counted";
        if (c.message)
        {
            auto boxes = MessageBoxes();
            ASSERT_FALSE(boxes.empty()) << c.account;
            EXPECT_EQ(boxes.back().text, c.message);
            EXPECT_EQ(boxes.back().caption, "交易登录");
        }
        if (!c.loggedIn)
            continue;
        // The lookup goes first and the login check carries the number it gave.
        std::vector<std::string> order;
        for (auto& r : sim.Server().Requests())
        {
            if (r.function == "302015")
            {
                EXPECT_EQ(r.items.Get(711), c.account);
                EXPECT_EQ(r.items.Get(713), "0");
            }
            if (r.function == "190101")
                EXPECT_EQ(r.items.Get(605), kSimInvestor.number);
            if (r.function == "302015" || r.function == "190101")
                order.push_back(r.function);
        }
        // Comparing the whole list checks the order and also that neither request was sent twice.
        EXPECT_EQ(order, (std::vector<std::string>{"302015", "190101"}));
        EXPECT_STREQ(GetCurrentCustomerNo(), kSimInvestor.number);
    }
}

TEST_F(LoginDialogTest, TheProtectAndKeepBoxesAndANewCaptchaPicture)
{
    apptest::WriteProfile(sim.Address(), 0);  // the captcha from the start
    WriteConfigure("SYSTEM", "LatestAccount", "remembered");
    CDrivenLogin dlg;
    // What one click on the hide box leaves behind: the stored setting, the character that masks
    // the account (0 when it shows plainly) and the control with the focus.
    struct Look
    {
        CString stored;
        int passwordChar;
        int focus;
    };
    std::vector<Look> hides;
    CString remember = "?", before, after, input = "?";
    int captchaFocus = 0;
    dlg.steps = [&](CDrivenLogin& d)
    {
        EXPECT_EQ(apptest::WindowText(d.Item(IDC_LOGIN_ACCOUNT)), "remembered");
        // The first click switches hiding on and the second switches it off. The setting is read
        // right after each click, so it must be stored at once and not only at login.
        for (int i = 0; i < 2; ++i)
        {
            ClickItem(d.m_hWnd, IDC_LOGIN_HIDE);
            hides.push_back({ReadConfigure("SYSTEM", "Hideaccount", ""),
                             (int)::SendMessage(d.Item(IDC_LOGIN_ACCOUNT), EM_GETPASSWORDCHAR, 0, 0),
                             ::GetDlgCtrlID(::GetFocus())});
        }
        // A single click gives "0", so the box starts out ticked.
        ClickItem(d.m_hWnd, IDC_LOGIN_REMEMBER);
        remember = ReadConfigure("SYSTEM", "RememberLatestaccount", "");

        // 看不清,换一张: another picture, the answer emptied and focused.
        TypeText(d.Item(IDC_LOGIN_CAPTCHA_INPUT), "abc");
        before = d.m_captcha.GetSecurityText();
        ClickItem(d.m_hWnd, IDC_LOGIN_CAPTCHA_NEW);
        after = d.m_captcha.GetSecurityText();
        input = apptest::WindowText(d.Item(IDC_LOGIN_CAPTCHA_INPUT)).c_str();
        captchaFocus = ::GetDlgCtrlID(::GetFocus());

        // Logged in without remembering: the stored account stays.
        Retype(d.Item(IDC_LOGIN_CAPTCHA_INPUT), after);
        Retype(d.Item(IDC_LOGIN_ACCOUNT), kSimInvestor.number);
        Retype(d.Item(IDC_LOGIN_PASSWORD), kSimInvestor.password);
        ClickItem(d.m_hWnd, IDOK);
        PumpUntil([&] { return !::IsWindow(d.m_hWnd) || !d.m_nBusy.load(); }, d.m_hWnd);
        PumpUntil([&] { return !::IsWindow(d.m_hWnd); }, nullptr, 2000);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(hides.size(), 2u);
    EXPECT_EQ(std::string(hides[0].stored), "1");
    EXPECT_EQ(hides[0].passwordChar, '*');
    EXPECT_EQ(std::string(hides[1].stored), "0");
    EXPECT_EQ(hides[1].passwordChar, 0);
    for (const Look& l : hides)
        EXPECT_EQ(l.focus, IDC_LOGIN_ACCOUNT);
    EXPECT_EQ(std::string(remember), "0");
    EXPECT_EQ(after.GetLength(), 5);
    EXPECT_NE(std::string(after), std::string(before));
    EXPECT_EQ(std::string(input), "");
    EXPECT_EQ(captchaFocus, IDC_LOGIN_CAPTCHA_INPUT);
    EXPECT_EQ(std::string(ReadConfigure("SYSTEM", "LatestAccount", "")), "remembered");
}

// Zeros go between prefix and account to make 12 characters: "01" and "1234" get six of them. If
// the two together exceed 12, the prefix is dropped and the account stands alone, cut to 31
// characters, as the 35-character case shows.
TEST(LoginCustomerNumber, PrefixAndPadding)
{
    struct Case
    {
        const char* prefix;
        const char* account;
        const char* number;
    } cases[] = {
        {"01", "1234", "010000001234"},
        {"0100000", "123456", "123456"},          // 13 together: the account alone
        {"", "1", "000000000001"},
        {"0100", "00000001", "010000000001"},     // exactly 12
        {"", "110101198001010011", "110101198001010011"},
        {"", "12345678901234567890123456789012345", "1234567890123456789012345678901"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CLoginDlg::BuildCustomerNumber(c.prefix, c.account)), c.number)
            << c.prefix << "+" << c.account;
}

// Milliseconds are cut, not rounded: 59999 still gives 59 seconds. 3725000 is 3725 seconds, which
// is 1 hour, 2 minutes and 5 seconds. The hours do not wrap at a day or at two digits, so
// 360000000 gives 100.
TEST(LoginProgress, ElapsedTextAndKeysThatChangeNothing)
{
    struct Case
    {
        DWORD ms;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {999, "00:00:00"}, {3725000, "01:02:05"}, {59999, "00:00:59"},
                 {360000000, "100:00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CLoginProgressDlg::FormatElapsed(c.ms)), c.text) << c.ms;

    apptest::ProgramFolder();
    CLoginProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    ::PostMessage(progress.m_hWnd, CLoginProgressDlg::WM_PROGRESS_BEGIN, 0, 0);
    ::PostMessage(progress.m_hWnd, CLoginProgressDlg::WM_PROGRESS_STEP, 3, (LPARAM) "查询客户信息 ...");
    // The messages are only posted, so nothing has happened until they are pumped. The step's text
    // travels as a bare pointer and must still be valid then, which a string literal is.
    uitest::Pump();
    EXPECT_TRUE(::IsWindowVisible(progress.m_hWnd));
    EXPECT_EQ(apptest::WindowText(progress.m_hWnd), "客户登录");
    EXPECT_EQ(apptest::WindowText(::GetDlgItem(progress.m_hWnd, IDC_PROGRESS_TEXT)), "查询客户信息 ...");
    EXPECT_EQ(progress.m_progress.GetPos(), 3);
    EXPECT_TRUE(::GetWindowLong(progress.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // In an ordinary dialog Enter and Esc act as OK and Cancel and would close it. This window may
    // only go when it is told that the progress has ended.
    for (int key : {Qt::Key_Return, Qt::Key_Escape})
    {
        uitest::TypeKey(progress.m_hWnd, key);
        uitest::Pump(progress.m_hWnd);
        EXPECT_TRUE(::IsWindowVisible(progress.m_hWnd)) << key;
    }
    ::PostMessage(progress.m_hWnd, CLoginProgressDlg::WM_PROGRESS_END, 0, 0);
    uitest::Pump();
    EXPECT_FALSE(::IsWindowVisible(progress.m_hWnd));
    // The end message only hides the window, so it is destroyed here, before the object goes out
    // of scope.
    progress.DestroyWindow();
}
} // namespace

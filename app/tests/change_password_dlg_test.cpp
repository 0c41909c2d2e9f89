// The password and mobile-number changes against the loopback exchange, a
// logged-in customer typing into the dialogs: the checks made before
// anything is sent, the requests' tags in order, the server's refusals and
// the new password carried by the requests that follow.
#include "app/ChangeMobileDlg.h"
#include "app/ChangePasswordDlg.h"
#include "app/SettingsResource.h"
#include "app/TradeApp.h"
#include "app/tests/LoginHelper.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "sim/SimPassword.h"
#include "tests/support/SimFixture.h"

namespace
{
CTradeApp g_app;
using namespace apptest;
using testsupport::kSimInvestor;

// The tags of the last request of the function that are among `tags`, in
// the order the request carried them.
std::vector<int> TagOrder(testsupport::SimFixture& sim, const std::string& function, const std::vector<int>& tags)
{
    // Other tags in the request are ignored, so an extra field doesn't fail a comparison, but a
    // missing, repeated or moved tag from the list does. With no matching request the result is
    // empty.
    std::vector<int> order;
    for (auto& r : sim.Server().Requests())
        if (r.function == function)
        {
            // Starting over at each match leaves just the last request's tags, rather than a run
            // of tags from several requests.
            order.clear();
            for (auto& [tag, value] : r.items.list())
                if (std::find(tags.begin(), tags.end(), tag) != tags.end())
                    order.push_back(tag);
        }
    return order;
}

const sim::Request* LastRequest(std::vector<sim::Request>& all, const std::string& function)
{
    // The result points into the caller's vector, so that vector must be a named local that
    // outlives it and isn't resized meanwhile. Null means no request of the function was found.
    const sim::Request* last = nullptr;
    for (auto& r : all)
        if (r.function == function)
            last = &r;
    return last;
}

class ChangeDialogsTest : public ::testing::Test
{
protected:
    // The order matters: the profile needs the running server's address, and the transport mode
    // goes back to 0 before the login is sent. Messages and requests are cleared after the login
    // so that the tests count just what the dialogs cause. A failed ASSERT here skips the test
    // body, while TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        WriteProfile(sim.Address());
        uitest::ClearAnswers();
        uitest::ClearShown();
        g_nExtAes = 0;
        LogOut();
        ASSERT_TRUE(LogIn(kSimInvestor.number, kSimInvestor.password));
        uitest::ClearShown();
        uitest::SetAutoAnswer(true);
        sim.Server().ClearRequests();
    }
    // The login and the transport mode are globals that outlive the fixture object, so they are
    // reset here for the next test.
    void TearDown() override
    {
        LogOut();
        g_nExtAes = 0;
        uitest::SetAutoAnswer(false);
    }
    int Count(const std::string& function)
    {
        int n = 0;
        for (auto& r : sim.Server().Requests())
            n += r.function == function;
        return n;
    }
    // Whether a funds query with the account's stored password is accepted.
    bool StoredPasswordAccepted()
    {
        // The answer comes from the server, so this shows whether the stored password and the
        // server's still agree. Success takes a returned row with a positive 507; without a row,
        // 507 isn't read. The request is released after the last read from it.
        CFixRequest* r = CFixRequest::Create(g_pSession);
        r->SetFunction(303002);
        SetRequestAccount(r, GetCurrentCustomerNo());
        r->SetLong(988, 1);
        r->SendAndWait();
        bool ok = r->NextRow() && r->GetLong(507) > 0;
        CFixRequest::Release(r);
        return ok;
    }
    testsupport::SimFixture sim;
};

using DrivenPassword = CDriven<CChangePasswordDlg>;
using DrivenMobile = CDriven<CChangeMobileDlg>;

// The cases share one login and one server, so their order counts: a successful change sets the
// password that the next case starts from.
TEST_F(ChangeDialogsTest, PasswordChangeChecksSendsAndKeepsTheNewPassword)
{
    struct Case
    {
        const char* how;
        const char *oldPassword, *newPassword, *repeat;
        int mode; // the transport mode ([SYSTEM] AES)
        // -1 means that OK left the dialog open; the steps then cancel it, so DoModal is expected
        // to return IDCANCEL.
        INT_PTR result;
        const char* box; // the one message shown ("" none)
        UINT icon;
        bool sent;
    };
    const Case cases[] = {
        {"repeat differs", "111111", "222333", "222334", 0, -1, "两次输入的新密码不一致！", MB_ICONEXCLAMATION, false},
        {"old one wrong", "000000", "222333", "222333", 0, -1, "原密码错误", MB_ICONINFORMATION, true},
        {"scrambled", "111111", "222333", "222333", 0, IDOK, "交易密码修改成功.", MB_ICONINFORMATION, true},
        {"enciphered", "111111", "333444", "333444", 3, IDOK, "交易密码修改成功.", MB_ICONINFORMATION, true},
    };
    std::string current = kSimInvestor.password;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        uitest::ClearShown();
        sim.Server().ClearRequests();
        g_nExtAes = c.mode;
        const CString storedBefore = g_recAccounts.Get(598, (int)g_nCurrentAccount);
        std::string oldAfter, newAfter, repeatAfter;
        // "111111" in the table stands for the password in force, so the last case types "222333",
        // set by the case before it. "000000" is typed as it is. The std::string makes this a
        // comparison of text, not of pointers.
        std::string old = c.oldPassword == std::string("111111") ? current : c.oldPassword;
        DrivenPassword d;
        d.steps = [&](DrivenPassword& d)
        {
            EXPECT_EQ(WindowText(d.m_hWnd), "修改交易密码");
            Retype(d.Item(IDC_PASSWORD_OLD), old.c_str());
            Retype(d.Item(IDC_PASSWORD_NEW), c.newPassword);
            Retype(d.Item(IDC_PASSWORD_REPEAT), c.repeat);
            ClickItem(d.m_hWnd, IDOK);
            // The fields can be read only while the dialog still exists, so their texts are copied
            // out before Cancel. After a successful change the dialog has already closed and this
            // is skipped.
            if (d.Running())
            {
                oldAfter = WindowText(d.Item(IDC_PASSWORD_OLD));
                newAfter = WindowText(d.Item(IDC_PASSWORD_NEW));
                repeatAfter = WindowText(d.Item(IDC_PASSWORD_REPEAT));
                ClickItem(d.m_hWnd, IDCANCEL);
            }
        };
        INT_PTR result = d.DoModal();
        EXPECT_EQ(result, c.result == -1 ? IDCANCEL : c.result);
        auto boxes = MessageBoxes();
        // An ASSERT, since the lines below index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "修改交易密码");
        EXPECT_EQ(boxes[0].flags, c.icon);
        EXPECT_EQ(Count("202010"), c.sent ? 1 : 0);
        if (c.result != IDOK)
        {
            // The old password stays; the new one and its repeat are cleared
            // after a refusal, only the repeat after a mismatch.
            EXPECT_EQ(oldAfter, old);
            EXPECT_EQ(newAfter, c.sent ? "" : c.newPassword);
            EXPECT_EQ(repeatAfter, "");
            EXPECT_EQ(g_recAccounts.Get(598, (int)g_nCurrentAccount), storedBefore);
            // Together with the unchanged row, this shows that a refused change left the old
            // password in force on both sides.
            EXPECT_TRUE(StoredPasswordAccepted());
            continue;
        }
        auto all = sim.Server().Requests();
        const sim::Request* r = LastRequest(all, "202010");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(TagOrder(sim, "202010", {605, 781, 1600, 735, 1991, 610, 631, 640}),
                  (std::vector<int>{605, 781, 1600, 735, 1991, 610, 631, 640}));
        EXPECT_EQ(r->items.Get(605), kSimInvestor.number);
        EXPECT_EQ(r->items.GetLong(781, -1), c.mode);
        EXPECT_EQ(r->items.GetLong(735, -1), 1);
        // Both passwords travel in the transport form of the mode.
        std::string typedOld, typedNew;
        EXPECT_TRUE(sim::DecodePassword(r->items.Get(631), c.mode, typedOld));
        EXPECT_TRUE(sim::DecodePassword(r->items.Get(640), c.mode, typedNew));
        EXPECT_EQ(typedOld, current);
        EXPECT_EQ(typedNew, c.newPassword);
        // The field must not hold the password as typed.
        EXPECT_NE(r->items.Get(640), c.newPassword);
        // The account row carries the new password from now on.
        EXPECT_EQ(std::string((const char*)g_recAccounts.Get(598, (int)g_nCurrentAccount)), r->items.Get(640));
        // After the mode 3 case the row holds the password in that mode's form, so the query,
        // which runs under mode 0, is made only where the two match.
        g_nExtAes = 0;
        if (c.mode == 0)
            EXPECT_TRUE(StoredPasswordAccepted());
        current = c.newPassword;
    }
}

// Each click on OK moves the focus to the first field still empty. The emptiness checks come
// before the comparison of the new password with its repeat: "2" against an empty repeat brings up
// no message.
TEST_F(ChangeDialogsTest, EmptyPasswordFieldsSendNothing)
{
    DrivenPassword d;
    d.steps = [&](DrivenPassword& d)
    {
        ClickItem(d.m_hWnd, IDOK);
        EXPECT_EQ(::GetFocus(), d.Item(IDC_PASSWORD_OLD));
        Retype(d.Item(IDC_PASSWORD_OLD), "1");
        ClickItem(d.m_hWnd, IDOK);
        EXPECT_EQ(::GetFocus(), d.Item(IDC_PASSWORD_NEW));
        Retype(d.Item(IDC_PASSWORD_NEW), "2");
        ClickItem(d.m_hWnd, IDOK);
        EXPECT_EQ(::GetFocus(), d.Item(IDC_PASSWORD_REPEAT));
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(Count("202010"), 0);
}

TEST_F(ChangeDialogsTest, MobileChangeChecksTheNumberAndSaysSoOnSuccess)
{
    struct Case
    {
        const char* how;
        const char *typedNew, *typedRepeat;
        // In the third case "1a39b001380001" loses its letters, giving the 12 digits 139001380001,
        // and the limit of 11 leaves "13900138000". The repeat is typed as that number, so the two
        // match.
        const char* shownNew; // what the edit holds after typing
        INT_PTR result;
        const char* box;
        UINT icon;
        bool sent;
    };
    // The first case and the last mark the length limit: eight digits are refused, nine are
    // accepted. The mismatch case uses nine digits so that it passes the length check and reaches
    // the comparison.
    const Case cases[] = {
        {"eight digits", "13800138", "13800138", "13800138", IDCANCEL, "请输入符合格式的手机号码！", MB_ICONEXCLAMATION,
         false},
        {"repeat differs", "138001380", "138001381", "138001380", IDCANCEL, "两次输入的号码不一样！", MB_ICONEXCLAMATION,
         false},
        // Letters cannot be typed, nor more than 11 digits.
        {"letters and too many digits", "1a39b001380001", "13900138000", "13900138000", IDOK, "手机号码修改成功.",
         MB_ICONINFORMATION, true},
        {"nine digits", "139001380", "139001380", "139001380", IDOK, "手机号码修改成功.", MB_ICONINFORMATION, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        uitest::ClearShown();
        sim.Server().ClearRequests();
        std::string shown;
        DrivenMobile d;
        d.steps = [&](DrivenMobile& d)
        {
            TypeText(d.Item(IDC_MOBILE_NEW), c.typedNew);
            shown = WindowText(d.Item(IDC_MOBILE_NEW));
            TypeText(d.Item(IDC_MOBILE_REPEAT), c.typedRepeat);
            ClickItem(d.m_hWnd, IDOK);
            if (d.Running())
                ClickItem(d.m_hWnd, IDCANCEL);
        };
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(shown, c.shownNew);
        auto boxes = MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "信息修改");
        EXPECT_EQ(boxes[0].flags, c.icon);
        // An ASSERT, because the lines below use the request found by LastRequest without a null
        // check.
        ASSERT_EQ(Count("202002"), c.sent ? 1 : 0);
        if (!c.sent)
            continue;
        // The server's own text ("手机号码已修改") gives way to the program's.
        EXPECT_EQ(TagOrder(sim, "202002", {605, 1991, 610, 694, 1779}),
                  (std::vector<int>{605, 1991, 610, 694, 1779}));
        auto all = sim.Server().Requests();
        const sim::Request* r = LastRequest(all, "202002");
        EXPECT_EQ(r->items.Get(694), "20002");
        // The number sent is the one the edit held, not the raw keystrokes.
        EXPECT_EQ(r->items.Get(1779), c.shownNew);
    }
}

TEST_F(ChangeDialogsTest, ARefusedMobileNumberShowsTheServersTextAndClearsBoth)
{
    // The handler has to be in place before the dialog sends. It refuses every 202002 request, so
    // a well-formed number with a matching repeat still fails.
    sim.Server().Register("202002", [](sim::Session&, const sim::Request&, sim::Reply& y)
                          { y.Error(-1, "号码已被其他客户使用"); });
    std::string newAfter, repeatAfter;
    DrivenMobile d;
    d.steps = [&](DrivenMobile& d)
    {
        TypeText(d.Item(IDC_MOBILE_NEW), "13700137000");
        TypeText(d.Item(IDC_MOBILE_REPEAT), "13700137000");
        ClickItem(d.m_hWnd, IDOK);
        // Read without asking whether the dialog is running, since a refusal is expected to keep
        // it open. Both fields end up empty, whereas a refused password change keeps the old
        // password in its field.
        newAfter = WindowText(d.Item(IDC_MOBILE_NEW));
        repeatAfter = WindowText(d.Item(IDC_MOBILE_REPEAT));
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "号码已被其他客户使用");
    // The cast gives both sides the same signedness, as the flags are unsigned and the constant is
    // a signed long.
    EXPECT_EQ(boxes[0].flags, (UINT)MB_ICONINFORMATION);
    EXPECT_EQ(newAfter, "");
    EXPECT_EQ(repeatAfter, "");
}
} // namespace

// The unlock dialog against a loopback server that checks the password the
// request carries: the right password unlocks, two wrong ones warn with the
// count, the third ends the program without a word, a broken link is shown
// and not counted, and Esc only clears the typed password.
#include "app/ConnectResource.h"
#include "app/LockDlg.h"
#include "app/tests/ConnectTest.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/TradeFixComm.h"
#include "sim/SimPassword.h"
#include "sim/SimServer.h"

using namespace connecttest;

namespace
{
using Driven = CDriven<CLockDlg>;

const char kCustomer[] = "010000000007";

class LockDlgTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        WriteProfile("[SYSTEM]\n");
        server.Register("190101",
                        [this](sim::Session&, const sim::Request& r, sim::Reply& y)
                        {
                            // The server decodes the password by the mode the
                            // request names.
                            std::string typed;
                            bool right = sim::DecodePassword(r.items.Get(598), r.items.GetLong(781), typed) &&
                                         typed == "135790";
                            seen.push_back(r.items.Get(605) + "|" + r.items.Get(781) + "|" + (right ? "typed" : "other"));
                            if (right)
                                y.Row(sim::Items().Add(507, 1));
                            else
                                y.Error(-1, "密码错误");
                        });
        ASSERT_NE(server.Start(), 0);
        std::string address = "127.0.0.1@" + std::to_string(server.Port()) + "/TCP";
        ASSERT_TRUE(comm.Connect(address.c_str())) << (const char*)comm.GetErrorText();
        g_pSession = &comm;
        g_recAccounts.Create(g_hdrAccounts);
        g_recAccounts.GetMemRecord()->Append();
        g_recAccounts.Set(605, kCustomer, 0);
        g_nCurrentAccount = 0;
    }
    void TearDown() override
    {
        g_pSession = nullptr;
        g_nExtAes = 0;
        DialogTest::TearDown();
    }
    static void Unlock(Driven& d, const char* password)
    {
        Retype(d.Item(IDC_LOCK_PASSWORD), password);
        ClickItem(d.m_hWnd, IDOK);
    }

    sim::SimServer server;
    CTradeFixComm comm;
    std::vector<std::string> seen;
};

TEST_F(LockDlgTest, ThreeWrongPasswordsEndTheProgramTheRightOneUnlocks)
{
    struct Case
    {
        const char* how;
        std::vector<const char*> typed;
        INT_PTR result;
        size_t warnings;
        LONG mode; // the password mode: 3 enciphers, else scrambled
    };
    const Case cases[] = {
        {"right at once", {"135790"}, IDOK, 0, 0},
        {"right after two wrong", {"1", "2", "135790"}, IDOK, 2, 0},
        {"three wrong", {"1", "2", "3"}, IDCANCEL, 2, 0},
        {"enciphered, right after one wrong", {"1", "135790"}, IDOK, 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        uitest::ClearShown();
        seen.clear();
        g_nExtAes = c.mode;
        Driven d;
        d.steps = [&](Driven& d)
        {
            // Typing stops once the dialog should have ended; one that did
            // not end is ended by 强制退出 so that the test goes on.
            bool ended = false;
            for (const char* p : c.typed)
            {
                Unlock(d, p);
                ended = (!seen.empty() && seen.back().find("typed") != std::string::npos) || d.m_nFailures >= 3;
                if (ended)
                    break;
            }
            if (!ended)
            {
                ADD_FAILURE() << "still locked";
                ClickItem(d.m_hWnd, IDC_LOCK_FORCEEXIT);
            }
        };
        EXPECT_EQ(d.DoModal(), c.result);
        auto boxes = MessageBoxes();
        ASSERT_EQ(boxes.size(), c.warnings);
        for (auto& b : boxes)
        {
            EXPECT_EQ(b.text, "输入密码错误，连续3次错误后程序将自动退出");
            EXPECT_EQ(b.caption, "解除锁定");
            EXPECT_EQ(b.flags, (UINT)MB_ICONEXCLAMATION);
        }
        ASSERT_EQ(seen.size(), c.typed.size());
        // Every request carries the customer, the mode and the password typed.
        std::string mode = std::to_string(c.mode);
        EXPECT_EQ(seen.back(), std::string(kCustomer) + "|" + mode + "|" + (c.result == IDOK ? "typed" : "other"));
    }
}

TEST_F(LockDlgTest, EscClearsThePasswordAndAnEmptyOneSendsNothing)
{
    Driven d;
    std::string afterEsc, afterClose = "?";
    bool open = false, openAfterClose = false;
    d.steps = [&](Driven& d)
    {
        TypeText(d.Item(IDC_LOCK_PASSWORD), "99");
        uitest::TypeKey(d.m_hWnd, Qt::Key_Escape);
        uitest::Pump(d.m_hWnd);
        afterEsc = Text(d.Item(IDC_LOCK_PASSWORD));
        // The caption's close box does the same.
        TypeText(d.Item(IDC_LOCK_PASSWORD), "98");
        CRect client;
        ::GetClientRect(d.m_hWnd, &client);
        POINT origin{0, 0};
        ::ClientToScreen(d.m_hWnd, &origin);
        int closeX = -1;
        for (int x = client.right; x > client.right - 60 && closeX < 0; --x)
            if (::SendMessage(d.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(origin.x + x, origin.y - 11)) == HTCLOSE)
                closeX = x;
        ASSERT_GE(closeX, 0) << "no close box";
        uitest::Click(d.m_hWnd, closeX - 3, -11);
        uitest::Pump(d.m_hWnd);
        afterClose = Text(d.Item(IDC_LOCK_PASSWORD));
        openAfterClose = ::IsWindowVisible(d.m_hWnd) && d.Running();
        ClickItem(d.m_hWnd, IDOK); // empty: only the focus moves
        open = ::IsWindowVisible(d.m_hWnd);
        ClickItem(d.m_hWnd, IDC_LOCK_FORCEEXIT);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(afterEsc, "");
    EXPECT_EQ(afterClose, "");
    EXPECT_TRUE(openAfterClose) << "the close box neither unlocks nor ends the program";
    EXPECT_TRUE(open);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(LockDlgTest, ABrokenLinkIsShownAndNotCountedAsAWrongPassword)
{
    Driven d;
    d.steps = [&](Driven& d)
    {
        Unlock(d, "1");
        Unlock(d, "2");
        sim::Faults f;
        f.closeAfterPackets = 0;
        server.SetFaults(f);
        Unlock(d, "3"); // the link breaks: shown, not the third failure
        if (::IsWindow(d.m_hWnd))
            ClickItem(d.m_hWnd, IDC_LOCK_FORCEEXIT);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.m_nFailures, 2);
    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[2].text, "输入密码错误，连续3次错误后程序将自动退出");
    EXPECT_FALSE(boxes[2].text.empty());
}
} // namespace

namespace
{
// The banner's colours and the program title over it, as the dialog shows.
TEST_F(LockDlgTest, TheBannerAndTheProgramTitleAreDrawn)
{
    Driven d;
    QImage picture;
    CRect banner, title;
    d.steps = [&](Driven& d)
    {
        uitest::Pump(d.m_hWnd);
        picture = uitest::RenderWindow(d.m_hWnd);
        CRect frame;
        d.GetWindowRect(&frame);
        for (auto [id, r] : {std::pair<int, CRect*>{IDC_LOCK_BANNER, &banner}, {IDC_LOCK_TITLE, &title}})
        {
            ::GetWindowRect(d.Item(id), r);
            r->OffsetRect(-frame.left, -frame.top);
        }
        ClickItem(d.m_hWnd, IDC_LOCK_FORCEEXIT);
    };
    d.DoModal();
    ASSERT_FALSE(picture.isNull());
    picture.save("/tmp/app24b-lock.png");
    // The orange base line along the banner's foot, the light blue in its middle.
    QColor foot = picture.pixelColor(banner.left + 2, banner.bottom - 2);
    EXPECT_GT(foot.red(), 240);
    EXPECT_LT(foot.blue(), 60) << "orange base line";
    QColor middle = picture.pixelColor(banner.right - 4, banner.top + banner.Height() / 2);
    EXPECT_LT(middle.red(), 235) << "light blue middle";
    // The title's letters: dark pixels inside its rectangle.
    int dark = 0;
    for (int y = title.top; y < title.bottom; ++y)
        for (int x = title.left; x < title.right; ++x)
            if (picture.pixelColor(x, y).lightness() < 80)
                ++dark;
    EXPECT_GT(dark, 20) << "the program title is drawn";
}

// The unlock box after a lock, and the same box asking an account to log in
// again after the server refused its stored password on a new link: it
// says so, and its button logs in.
TEST_F(LockDlgTest, TheReloginBoxAsksToLogInAgainNotToUnlock)
{
    struct Case
    {
        int accountRow;
        const char* caption;
        const char* prompt;
        const char* button;
    } cases[] = {
        {-1, "解除锁定", "程序已锁定，请输入交易密码解除", "解锁"},
        {0, "重新登录", "请输入交易密码重新登录", "登录"},
    };
    for (const Case& c : cases)
    {
        Driven d;
        d.m_nAccountRow = c.accountRow;
        CString caption, prompt, button;
        d.steps = [&](Driven& d)
        {
            d.GetWindowText(caption);
            d.GetDlgItemText(IDC_LOCK_PROMPT, prompt);
            d.GetDlgItemText(IDOK, button);
            Unlock(d, "135790");
        };
        EXPECT_EQ(d.DoModal(), IDOK) << c.accountRow;
        EXPECT_STREQ(caption, c.caption);
        EXPECT_STREQ(prompt, c.prompt);
        EXPECT_STREQ(button, c.button);
    }
}
} // namespace

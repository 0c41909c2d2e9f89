// CBalloonTip: placement and stem per quadrant and at the screen edges, the
// launch for an edit, closing on a key press or a click, and the object of a
// launch whose window cannot be made.
#include "controls/BalloonTip.h"

#include "controls/FlexEdit.h"
#include "controls/tests/FormTest.h"

namespace
{
// Checks where a balloon lands, then what closes it. The placement cases need no window: they feed
// a screen, an anchor and a size to ComputePlacement and compare the returned rectangle and stem.
// The form cases launch balloons over a dialog with two edits, pump messages so that the launch or
// the closing takes effect, and then count what OpenBalloons still lists. Two cases watch
// InstanceCount instead, because there the object must go as well as its window.
struct PlaceCase
{
    const char* what;
    RECT desk;
    POINT anchor;
    int quadrant;
    POINT topLeft;
};

TEST(BalloonPlacement, QuadrantsAndScreenEdges)
{
    const int W = 200, H = 100;
    // The stem sits 16 pixels in from the window's near side. Anchor x 600 gives left 600 - 200 +
    // 16 = 416, and 300 gives 300 - 16 = 284. The tip is 1 row below the top or 2 rows above the
    // bottom edge: 100 - 1 = 99, 600 - 98 = 502. In the last two cases only the body is kept on
    // the screen, so the 24 stem rows may stick out: 50 - 24 = 26, and 624 + 76 = 700.
    const PlaceCase cases[] = {
        {"upper right: hangs below, extends left", {0, 0, 1000, 800}, {600, 100}, 1, {416, 99}},
        {"upper left: hangs below, extends right", {0, 0, 1000, 800}, {300, 100}, 2, {284, 99}},
        {"lower right: stands above, stem lower right", {0, 0, 1000, 800}, {600, 600}, 3, {416, 502}},
        {"lower left: stands above", {0, 0, 1000, 800}, {300, 600}, 4, {284, 502}},
        {"10 pixels from the left edge", {0, 0, 1000, 800}, {10, 100}, 2, {0, 99}},
        {"at the right edge", {0, 0, 1000, 800}, {995, 100}, 1, {800, 99}},
        {"body would start above the top", {0, 50, 1000, 800}, {600, 10}, 1, {416, 26}},
        {"body would pass the bottom", {0, 0, 1000, 700}, {600, 760}, 3, {416, 624}},
    };
    for (const PlaceCase& k : cases) {
        SCOPED_TRACE(k.what);
        CBalloonTip::Placement p = CBalloonTip::ComputePlacement(k.desk, k.anchor, W, H, 0);
        EXPECT_EQ(p.quadrant, k.quadrant);
        EXPECT_EQ(p.window.left, k.topLeft.x);
        EXPECT_EQ(p.window.top, k.topLeft.y);
        EXPECT_EQ(p.window.right - p.window.left, W);
        EXPECT_EQ(p.window.bottom - p.window.top, H);
        // Only the horizontal edges are checked, since the stem rows may pass the top or bottom of
        // the screen.
        EXPECT_GE(p.window.left, k.desk.left);
        EXPECT_LE(p.window.right, k.desk.right);
        // The stem tip touches the anchor horizontally wherever the window went.
        EXPECT_EQ(p.window.left + p.stem[0].x, k.anchor.x);
        bool below = k.quadrant <= 2;
        EXPECT_EQ(p.stem[0].y, below ? 1 : H - 2);
        EXPECT_EQ(p.stem[1].y, below ? 25 : H - 26);
    }
    // No stem: the top-left at the anchor, pulled back inside the screen.
    RECT desk{0, 0, 1000, 800};
    // Both sides would overflow, 900 + 200 and 750 + 100, so the window flips to the other side of
    // the anchor: 900 - 200 = 700 and 750 - 100 = 650. Clamping to the edge would give 800 and 700
    // instead.
    CBalloonTip::Placement p = CBalloonTip::ComputePlacement(desk, POINT{900, 750}, W, H, 0x4);
    EXPECT_EQ(p.window.left, 700);
    EXPECT_EQ(p.window.top, 650);
    p = CBalloonTip::ComputePlacement(desk, POINT{-20, 100}, W, H, 0x4);
    EXPECT_EQ(p.window.left, 0);
}

struct BalloonForm : ::testing::Test
{
    CFormHost host;
    CEdit edit;
    CEdit other;
    void SetUp() override
    {
        FormTestApp();
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("EDIT", "12.5", 10, WS_BORDER | WS_TABSTOP, RECT{10, 10, 110, 24}),
            FormItem("EDIT", "", 11, WS_BORDER | WS_TABSTOP, RECT{10, 30, 110, 44}),
        })));
        edit.SubclassDlgItem(10, &host);
        other.SubclassDlgItem(11, &host);
    }
    // The mouse test ends with a balloon still open, which the next test would otherwise count.
    void TearDown() override { CloseBalloons(); }
};

TEST_F(BalloonForm, LaunchForAnEditSelectsItsTextAndAKeyCloses)
{
    // The focus starts elsewhere, so finding it in the edit later proves that the launch moved it.
    other.SetFocus();
    CBalloonTip::LaunchBalloon(&edit, "输入错误", "请重新输入", 1, TRUE);
    uitest::Pump();
    std::vector<CBalloonTip*> open = OpenBalloons();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    int s = -1, e = -1;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    // The text "12.5" has four characters, so 0 to 4 is all of it.
    EXPECT_EQ(e, 4);
    // The stem points 4 pixels inside the lower left of the text area.
    RECT fr;
    edit.GetRect(&fr);
    POINT want{fr.left + 4, fr.bottom - 4};
    edit.ClientToScreen(&want);
    RECT w;
    open[0]->GetWindowRect(&w);
    EXPECT_LE(w.left, want.x);
    EXPECT_GE(w.right, want.x);
    uitest::TypeKey(edit.m_hWnd, Qt::Key_5, Qt::NoModifier, "5");
    uitest::Pump();
    EXPECT_TRUE(OpenBalloons().empty()) << "the first key press closes it";
}

TEST_F(BalloonForm, KeyPressClosesEveryBalloonAndClickClosesMouseOnes)
{
    POINT pt{200, 200};
    CBalloonTip::LaunchBalloon("一", "第一个", &pt, 2, 0x300, nullptr, 0);
    CBalloonTip::LaunchBalloon("二", "第二个", &pt, 3, 0x100, nullptr, 0);
    uitest::Pump();
    ASSERT_EQ(OpenBalloons().size(), 2u);
    uitest::TypeKey(edit.m_hWnd, Qt::Key_A, Qt::NoModifier, "a");
    uitest::Pump();
    EXPECT_TRUE(OpenBalloons().empty()) << "a key press closes every balloon in the table";

    CBalloonTip::LaunchBalloon("三", "鼠标", &pt, 4, 0x100, nullptr, 0);
    CBalloonTip::LaunchBalloon("四", "不关", &pt, 4, 0, nullptr, 0);
    uitest::Pump();
    // The click goes to the edit, not to a balloon, and still closes the one launched with 0x100.
    uitest::Click(edit.m_hWnd, 3, 3);
    uitest::Pump();
    std::vector<CBalloonTip*> left = OpenBalloons();
    ASSERT_EQ(left.size(), 1u) << "time-out 0 and no close options: it stays";
    EXPECT_EQ(WindowText(left[0]->m_hWnd), "四");
}

TEST_F(BalloonForm, CloseButtonNeedsPressAndReleaseOnIt)
{
    POINT pt{300, 300};
    CBalloonTip::LaunchBalloon("标题", "正文", &pt, 1, 0x2, nullptr, 0);
    uitest::Pump();
    std::vector<CBalloonTip*> open = OpenBalloons();
    ASSERT_EQ(open.size(), 1u);
    // The handle is kept because the balloon object may be gone once the window closes.
    HWND h = open[0]->m_hWnd;
    RECT c;
    ::GetClientRect(h, &c);
    // A press outside, a release over the button: stays.
    ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(c.right - 9, 9));
    uitest::Pump();
    EXPECT_EQ(OpenBalloons().size(), 1u);
    uitest::Click(h, c.right - 9, 9);
    uitest::Pump();
    EXPECT_TRUE(OpenBalloons().empty());
}

TEST_F(BalloonForm, TimeOutClosesAndDeletes)
{
    int before = CBalloonTip::InstanceCount();
    POINT pt{300, 300};
    CBalloonTip::LaunchBalloon("标题", "正文", &pt, 1, 0, nullptr, 30);
    EXPECT_EQ(CBalloonTip::InstanceCount(), before + 1);
    // Waits at most 100 rounds of 5 ms for a 30 ms time-out. The pump is needed for the timer
    // message to be delivered.
    for (int i = 0; i < 100 && CBalloonTip::InstanceCount() > before; ++i) {
        ::Sleep(5);
        uitest::Pump();
    }
    EXPECT_EQ(CBalloonTip::InstanceCount(), before);
}

TEST(BalloonLaunch, FailedCreateDeletesTheObject)
{
    FormTestApp();
    CWnd* main = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = nullptr; // no owner window
    int before = CBalloonTip::InstanceCount();
    POINT pt{100, 100};
    CBalloonTip::LaunchBalloon("标题", "正文", &pt, 1, 0x300, nullptr, 10000);
    CBalloonTip::LaunchBalloon("标题", "正文", &pt, IDI_WARNING, 0x300, nullptr, 10000);
    // There is no pump before this check, so the objects must be deleted inside the launch calls.
    // The long time-out rules out the timer as the cause.
    EXPECT_EQ(CBalloonTip::InstanceCount(), before);
    // The application object is shared with other tests, so its main window is put back. The check
    // above is an EXPECT, which does not return early and skip this.
    AfxGetApp()->m_pMainWnd = main;
}
} // namespace

// The split button: its choices and the values they carry, the one code-9
// WM_COMMAND per change the user makes (face click, menu choice) and none for
// the program's own changes, and where its text and boxes are drawn.
#include "controls/SplitButtonXp.h"

#include <string>

#include "controls/tests/FormTest.h"

namespace
{
const int kId = 40;

// Each test gets a fresh form holding one button, already subclassed when the test body starts.
// btn is declared after host, so it is destroyed first, while the form's members still exist.
struct SplitForm : ::testing::Test
{
    CFormHost host;
    CSplitButtonXp btn;
    // The steps depend on each other: the form must be open before its item can be subclassed. A
    // failed ASSERT only leaves this function, but because SetUp calls it, the test framework then
    // skips the test body.
    void Open(DWORD style = BS_PUSHBUTTON)
    {
        FormTestApp();
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("BUTTON", "", kId, WS_TABSTOP | style, RECT{10, 10, 90, 24}),
        })));
        ASSERT_TRUE(btn.SubclassDlgItem(kId, &host));
    }
    void SetUp() override { Open(); }
    // The count runs from the opening of the form and is not reset between steps, so the tests
    // compare it with running totals.
    int Changes() const { return host.Count(kId, CSplitButtonXp::kChangeCode); }
    // Clicks move by a few pixels each time: two presses at one place in
    // quick succession would be a double click.
    int m_shift = 0, m_arrowShift = 0;
    // The shift runs 4, 8, 12, 0, so successive clicks land at x = 14, 18, 22, 10. All of these
    // stay near the left end, well away from the arrow part.
    void ClickFace()
    {
        m_shift = (m_shift + 4) % 16;
        uitest::Click(btn.m_hWnd, 10 + m_shift, Client().bottom / 2);
        uitest::Pump();
    }
    // The shift runs 4, 8, 0, which puts the click 6, 10 or 2 pixels from the right edge. It must
    // stay inside the 15 pixel wide arrow part, or the click would count as a face click.
    void ClickArrow()
    {
        RECT c = Client();
        m_arrowShift = (m_arrowShift + 4) % 12;
        uitest::Click(btn.m_hWnd, c.right - 2 - m_arrowShift, c.bottom / 2);
        uitest::Pump();
    }
    RECT Client()
    {
        RECT c;
        btn.GetClientRect(&c);
        return c;
    }
    // On an empty button this leaves index 0 current, because the first choice added becomes the
    // current one.
    void Fill(std::initializer_list<std::pair<const char*, UINT>> choices)
    {
        for (auto& c : choices)
            btn.AddString(c.first, c.second);
    }
};

TEST_F(SplitForm, SubclassingMakesItOwnerDrawn)
{
    EXPECT_EQ(btn.GetStyle() & BS_TYPEMASK, (DWORD)BS_OWNERDRAW);
    EXPECT_EQ(btn.GetIndex(), -1);
    // A value of 0 also stands for no choice at all, so only GetIndex, with its -1, tells an empty
    // button from a choice carrying 0.
    EXPECT_EQ(btn.GetCurSel(), 0u);
}

TEST_F(SplitForm, ChoicesValuesAndTheProgramsOwnChanges)
{
    EXPECT_EQ(btn.AddString("限价", 10), 0);
    EXPECT_EQ(WindowText(btn.m_hWnd), "限价") << "the first choice becomes current";
    EXPECT_EQ(btn.AddString("市价", 20), 1);
    EXPECT_EQ(btn.AddString("止损", 10), 2);
    EXPECT_EQ(btn.GetIndex(), 0) << "later choices do not move the current one";

    struct Case
    {
        const char* what;
        // The marker cannot be -1, since that is itself one of the inputs tried.
        int setIndex;  // -99: none
        UINT setValue; // 0: none
        int result;    // SetIndex's answer
        int index;
        const char* text;
        UINT value;
    };
    // The rows share one button and build on each other, so their order matters. The two refused
    // SetIndex calls expect index 1 because the first row left it there; value 10, carried by
    // indexes 0 and 2, moves to 2, and the unknown 77 then stays at 2.
    const Case cases[] = {
        {"SetIndex inside the list", 1, 0, 1, 1, "市价", 20},
        {"SetIndex past the end is ignored and says so", 3, 0, 0, 1, "市价", 20},
        {"SetIndex -1 is ignored and says so", -1, 0, 0, 1, "市价", 20},
        {"SetCurSel with a value two choices carry: the later one", -99, 10, 0, 2, "止损", 10},
        {"SetCurSel with an unknown value: nothing", -99, 77, 0, 2, "止损", 10},
        {"SetCurSel 20", -99, 20, 0, 1, "市价", 20},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // The result column is compared only in rows that call SetIndex; the 0 in the SetCurSel
        // rows is a filler.
        if (k.setIndex != -99)
            EXPECT_EQ(btn.SetIndex(k.setIndex), k.result);
        if (k.setValue)
            btn.SetCurSel(k.setValue);
        EXPECT_EQ(btn.GetIndex(), k.index);
        EXPECT_EQ(WindowText(btn.m_hWnd), k.text);
        EXPECT_EQ(btn.GetCurSel(), k.value);
    }
    EXPECT_EQ(Changes(), 0) << "only the user's changes notify";

    btn.ResetContext();
    EXPECT_EQ(btn.GetIndex(), -1);
    EXPECT_EQ(btn.GetCurSel(), 0u);
    EXPECT_EQ(WindowText(btn.m_hWnd), "市价") << "the window text stays";
    // After the reset the list is empty again, so this choice takes index 0 and replaces the stale
    // caption, as the very first one did.
    btn.AddString("新", 5);
    EXPECT_EQ(btn.GetIndex(), 0);
    EXPECT_EQ(WindowText(btn.m_hWnd), "新");
}

TEST_F(SplitForm, UserChangesNotifyOnceWithCodeNine)
{
    Fill({{"甲", 1}, {"乙", 2}, {"丙", 3}});
    // Starting on the last choice makes the first face click wrap round. This change is the
    // program's own, so the first step still expects a total of 1.
    btn.SetIndex(2);
    struct Step
    {
        const char* what;
        int menuAnswer; // -1: a face click; else the menu's answer (0 = dismissed)
        int index;
        int changes;
    };
    // Menu answers count from 1, so answer 2 means index 1. The third row picks the item that is
    // already current: the index stays at 1, yet the total rises from 2 to 3, so a menu pick
    // notifies even when it changes nothing.
    const Step steps[] = {
        {"face click after the last goes to the first", -1, 0, 1},
        {"face click steps on", -1, 1, 2},
        {"menu: the second item", 2, 1, 3},
        {"menu: the third item", 3, 2, 4},
        {"menu dismissed: no change, no note", 0, 2, 4},
        {"face click from the last again", -1, 0, 5},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        if (s.menuAnswer < 0)
            ClickFace();
        else
        {
            // Clearing first makes the record hold this click's menu alone. The answer has to be
            // queued before the click, because the menu is shown and answered while the click is
            // being handled.
            uitest::ClearShown();
            uitest::PushAnswer(s.menuAnswer);
            ClickArrow();
            auto shown = uitest::Shown();
            // This one is fatal because the next lines read shown[0].
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].kind, "TrackPopupMenu");
            EXPECT_EQ(shown[0].text, "甲\n乙\n丙");
            EXPECT_EQ(shown[0].flags & (TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_RIGHTBUTTON),
                      (UINT)(TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_RIGHTBUTTON));
            EXPECT_EQ(btn.GetSplitState() & SPLITBTN_MENU, 0u) << "the open bit is cleared";
        }
        EXPECT_EQ(btn.GetIndex(), s.index);
        // The expected caption follows the index the button reports, so this checks that the two
        // agree; the line before pins the index itself.
        EXPECT_EQ(WindowText(btn.m_hWnd), btn.GetIndex() == 0   ? "甲"
                                          : btn.GetIndex() == 1 ? "乙"
                                                                : "丙");
        EXPECT_EQ(Changes(), s.changes);
    }
    EXPECT_EQ(host.Count(kId, BN_CLICKED), 0) << "the click is the button's own business";
}

// Space typed on the focused button presses its face: the next choice, once.
TEST_F(SplitForm, SpaceTypedStepsToTheNextChoiceOnce)
{
    Fill({{"甲", 1}, {"乙", 2}, {"丙", 3}});
    btn.SetFocus();
    uitest::Pump();
    uitest::TypeKey(btn.m_hWnd, Qt::Key_Space, Qt::NoModifier, " ");
    uitest::Pump();
    // Handling the key twice would end on index 2 with two notifications.
    EXPECT_EQ(btn.GetIndex(), 1);
    EXPECT_EQ(WindowText(btn.m_hWnd), "乙");
    EXPECT_EQ(Changes(), 1);
}

TEST_F(SplitForm, WithOneChoiceNothingHappens)
{
    Fill({{"唯一", 7}});
    uitest::ClearShown();
    ClickArrow();
    EXPECT_TRUE(uitest::Shown().empty()) << "no menu for a single choice";
    // With one choice, stepping on wraps to the same index 0, and unlike a menu pick of the
    // current item this must not notify.
    ClickFace();
    EXPECT_EQ(btn.GetIndex(), 0);
    EXPECT_EQ(Changes(), 0);
}

// Draws the button onto a canvas of its size.
struct Drawn
{
    // DrawItem is called directly, without a WM_DRAWITEM from the parent. The canvas starts white
    // while the DC's background colour is grey 240, so a grey pixel proves that the button painted
    // there.
    Canvas cv;
    explicit Drawn(CSplitButtonXp& b, UINT itemState = 0)
        : cv(Size(b).right, Size(b).bottom, RGB(255, 255, 255))
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.hwndItem = b.m_hWnd;
        dis.hDC = cv.dc;
        dis.rcItem = Size(b);
        dis.itemState = itemState;
        // The colours must be set before DrawItem, which takes the background of a button that is
        // not hot from the DC.
        SetBkColor(cv.dc, RGB(240, 240, 240));
        SetTextColor(cv.dc, RGB(0, 0, 0));
        b.DrawItem(&dis);
    }
    static RECT Size(CSplitButtonXp& b)
    {
        RECT c;
        b.GetClientRect(&c);
        return c;
    }
    // Bounds of the dark (text) pixels left of the arrow part.
    RECT Ink(int right) const
    {
        // The bounds start inverted, so a picture without ink returns right = -1, which callers
        // can test for. Right and bottom are exclusive: a single dark pixel at (3, 4) gives 3, 4,
        // 4, 5.
        RECT r{cv.w, cv.h, -1, -1};
        for (int y = 0; y < cv.h; ++y)
            for (int x = 0; x < right; ++x)
            {
                COLORREF c = cv.At(x, y);
                if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100)
                {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
            }
        return r;
    }
};

TEST_F(SplitForm, FacesBoxesAndTheArrow)
{
    Fill({{"甲", 1}, {"乙", 2}});
    RECT c = Client();
    {
        Drawn d(btn);
        EXPECT_EQ(d.cv.At(2, 2), RGB(240, 240, 240)) << "not hot: the DC's background";
        EXPECT_EQ(d.cv.At(c.right - 8, 2), RGB(240, 240, 240));
        // The arrow is centred in the arrow part.
        RECT arrow{c.right - 15, 0, c.right, c.bottom};
        bool ink = false;
        // Column 7 is the middle of the 15 columns. The whole height is scanned, so the arrow's
        // vertical place is not checked here.
        for (int y = 0; y < c.bottom; ++y)
            ink |= d.cv.At(arrow.left + 7, y) == RGB(0, 0, 0);
        EXPECT_TRUE(ink) << "the arrow bitmap";
    }
    // Sending the message directly sets the hot state without a real pointer, and it lasts until
    // the leave message below.
    btn.SendMessage(WM_MOUSEHOVER, 0, 0);
    EXPECT_TRUE(btn.GetSplitState() & SPLITBTN_HOT);
    {
        Drawn d(btn);
        EXPECT_EQ(d.cv.At(0, 0), RGB(151, 151, 151)) << "hot: the box's pen";
        EXPECT_EQ(d.cv.At(3, 3), RGB(182, 189, 210)) << "hot: the box's fill";
        EXPECT_EQ(d.cv.At(c.right - 15, 3), RGB(151, 151, 151)) << "the arrow part's own box";
    }
    btn.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(btn.GetSplitState() & (SPLITBTN_HOT | SPLITBTN_TRACKING), 0u);
}

TEST(SplitButtonText, FormatFromTheStyle)
{
    struct Case
    {
        DWORD style;
        const char* text;
        UINT format;
    };
    // BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER likewise joins top and bottom, so
    // each pair has to be compared as a whole and not bit by bit. No alignment bits mean centred,
    // and a line break in the text drops DT_SINGLELINE.
    const Case cases[] = {
        {0, "a", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {BS_CENTER | BS_VCENTER, "a", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {BS_LEFT | BS_TOP, "a", DT_LEFT | DT_TOP | DT_SINGLELINE},
        {BS_RIGHT | BS_BOTTOM, "a\nb", DT_RIGHT | DT_BOTTOM},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CSplitButtonXp::TextFormat(k.style, k.text), k.format) << k.style;
}

TEST(SplitButtonText, CentredAndLeftTextLandLeftOfTheArrow)
{
    struct Case
    {
        DWORD style;
        bool centred;
    };
    for (Case k : {Case{BS_CENTER | BS_VCENTER, true}, Case{BS_LEFT | BS_VCENTER, false}})
    {
        CFormHost host;
        FormTestApp();
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("BUTTON", "", kId, BS_PUSHBUTTON | k.style, RECT{10, 10, 90, 24}),
        })));
        CSplitButtonXp b;
        ASSERT_TRUE(b.SubclassDlgItem(kId, &host));
        b.AddString("MMMM", 1);
        RECT c;
        b.GetClientRect(&c);
        Drawn d(b);
        // The limit keeps the arrow's own black pixels out of the text's bounds.
        RECT ink = d.Ink(c.right - 15);
        ASSERT_GT(ink.right, ink.left);
        int textCentreX = (ink.left + ink.right) / 2;
        int textCentreY = (ink.top + ink.bottom) / 2;
        EXPECT_NEAR(textCentreY, c.bottom / 2, 2) << "vertically centred";
        // In a client area 120 wide the text centre belongs at 52, not 60, so the tolerance of 2
        // still catches text centred over the whole button.
        if (k.centred)
            EXPECT_NEAR(textCentreX, (c.right - 15) / 2, 2) << "centred left of the arrow part";
        else
            EXPECT_LT(ink.left, 4);
    }
}
} // namespace

namespace
{
TEST_F(SplitForm, DisabledTextIsGreyedAndTheArrowHelperDrawsThreeRows)
{
    Fill({{"MMMM", 1}});
    RECT c = Client();
    {
        Drawn normal(btn);
        Drawn disabled(btn, ODS_DISABLED);
        int black = 0, marked = 0;
        // The scan stops before the arrow part, so both counts concern the text alone: marked
        // shows that something was drawn, black that none of it has the normal colour.
        for (int y = 0; y < c.bottom; ++y)
            for (int x = 0; x < c.right - 15; ++x)
            {
                COLORREF p = disabled.cv.At(x, y);
                black += p == RGB(0, 0, 0);
                marked += p != RGB(240, 240, 240);
            }
        EXPECT_EQ(black, 0) << "no text in the normal colour";
        EXPECT_GT(marked, 5) << "the greyed text";
        EXPECT_GT(normal.Ink(c.right - 15).right, 0);
    }
    Canvas cv(12, 12, RGB(255, 255, 255));
    CDC* dc = CDC::FromHandle(cv.dc);
    btn.DrawArrow(dc, CPoint(5, 6), RGB(255, 0, 0));
    struct Px
    {
        int x, y;
        bool red;
    };
    // The point passed is the arrow's tip. Going up, the rows are 1, 3 and 5 pixels wide: x = 5 at
    // y = 6, 4 to 6 at y = 5, 3 to 7 at y = 4. The table probes the row ends and pixels just
    // outside them.
    const Px px[] = {{5, 6, true}, {4, 5, true},  {6, 5, true},  {7, 5, false}, {3, 4, true},
                     {7, 4, true}, {8, 4, false}, {4, 6, false}, {5, 7, false}, {2, 4, false}};
    for (const Px& p : px)
        EXPECT_EQ(cv.At(p.x, p.y) == RGB(255, 0, 0), p.red) << p.x << "," << p.y;
}
} // namespace

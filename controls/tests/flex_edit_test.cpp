// CFlexEdit: stepping and its rounding, the checks on leaving the field with
// their balloon texts, undo and the swallowed EN_KILLFOCUS, hidden text, key
// lists, the spin button's direction, long numbers, two failing fields, and
// what a number field refuses while it is typed or pasted.
#include "controls/FlexEdit.h"

#include <QMouseEvent>

#include "controls/FlexSpinButton.h"
#include "controls/tests/FormTest.h"

namespace
{
enum
{
    IDC_A = 200,
    IDC_B = 201,
    IDC_C = 202
};

// Each test gets a fresh form with two checked fields, a and b, and a plain CEdit, c, which gives
// the focus a place to go that runs no number check of its own. What the parent is told collects
// in host.notes.
struct EditForm : ::testing::Test
{
    // Members are destroyed in reverse order, so the edits go before the host they were attached
    // to. Keep the host declared first.
    CFormHost host;
    CFlexEdit a, b;
    CEdit c;
    void SetUp() override
    {
        FormTestApp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on edits
        // that were not attached.
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("EDIT", "", IDC_A, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                     RECT{10, 10, 110, 24}),
            FormItem("EDIT", "", IDC_B, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                     RECT{10, 30, 110, 44}),
            FormItem("EDIT", "", IDC_C, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                     RECT{10, 50, 110, 64}),
        })));
        ASSERT_TRUE(a.SubclassDlgItem(IDC_A, &host));
        ASSERT_TRUE(b.SubclassDlgItem(IDC_B, &host));
        ASSERT_TRUE(c.SubclassDlgItem(IDC_C, &host));
    }
    // Tests count the open balloons, so one left over from this test would spoil the count in the
    // next.
    void TearDown() override { CloseBalloons(); }
    // Focus into the edit, type, and leave it for the third field.
    void TypeAndLeave(CFlexEdit& e, const char* text)
    {
        // Taking the focus makes the field select digits by itself, so the queue is pumped before
        // SetSel(0, -1) selects the whole text. In the other order the typed characters could
        // replace just a part of the old text.
        e.SetFocus();
        uitest::Pump();
        e.SetSel(0, -1);
        TypeText(e.m_hWnd, text);
        c.SetFocus();
        uitest::Pump();
    }
};

// One row of the stepping table: the first five values go to SetFloatProperty, start is the text
// before the step, and a negative count steps down.
struct IncreaseCase
{
    const char* what;
    int decimals;
    double increment, minimum, maximum;
    DWORD style;
    const char* start;
    int count;
    const char* expect;
};

TEST_F(EditForm, IncreaseRoundsDownToTheIncrementAndKeepsTheRange)
{
    // The result is start + count * increment, rounded down to a multiple, limited to the range
    // and formatted. -5 - 10 gives -15, whose floor in tens is -20. 95 + 10 gives 105, which ends
    // at 100 even with 0x800, by rounding alone, while 0x20 leaves 105. 20 + 10 gives 30, which is
    // lifted to the minimum 50. 1.15 + 0.01 divided by 0.01 can land a hair under 116 in a double,
    // and a bare floor would then lose the step.
    const IncreaseCase cases[] = {
        {"clamped to the maximum, then a multiple", 0, 10, 0, 100, 0, "95", 1, "100"},
        {"-15 rounds down to -20", 0, 10, 0, 0, 0, "-5", -1, "-20"},
        {"+0.001 before floor keeps 1.16", 2, 0.01, 0, 0, 0, "1.15", 1, "1.16"},
        {"increment below one unit: no rounding", 2, 0.001, 0, 0, 0, "1.00", 1, "1.00"},
        {"empty with a range: nothing", 0, 1, 1, 10, 0, "", 1, ""},
        {"empty with a range and 0x400", 0, 1, 1, 10, 0x400, "", 1, "1"},
        {"empty without a range: one increment", 0, 1, 0, 0, 0, "", 1, "1"},
        {"no negative values", 0, 1, 0, 0, 0x1, "0", -1, "0"},
        {"maximum below minimum: no upper bound", 0, 10, 5, 0, 0, "95", 1, "100"},
        {"maximum below minimum: below the minimum", 0, 10, 50, 0, 0, "20", 1, "50"},
        {"0x800: no clamping", 0, 10, 0, 100, 0x800, "95", 1, "100"},
        {"0x20: no rounding", 0, 10, 0, 0, 0x20, "95", 1, "105"},
        {"two decimals formatted", 2, 0.05, 0, 0, 0, "1", 2, "1.10"},
        {"zero shown empty with 0x2", 0, 5, 0, 0, 0x2, "5", -1, ""},
    };
    for (const IncreaseCase& k : cases)
    {
        SCOPED_TRACE(k.what);
        a.SetFloatProperty(k.decimals, k.increment, k.minimum, k.maximum, k.style);
        a.SetWindowText(k.start);
        host.notes.clear();
        a.Increase(k.count);
        EXPECT_EQ(WindowText(a.m_hWnd), k.expect);
    }
    // A step is a change the parent hears of, as typing would be.
    a.SetFloatProperty(0, 1, 0, 0, 0);
    a.SetWindowText("1");
    // Cleared after SetWindowText, so the count below holds just what Increase itself sends.
    host.notes.clear();
    a.Increase(1);
    EXPECT_EQ(host.Count(IDC_A, EN_CHANGE), 1 + 1); // the text change and the step's own
    EXPECT_TRUE(a.GetModify());
}

TEST_F(EditForm, ArrowKeysStepThroughThePreTranslateWalk)
{
    // No key list is set here, so Up and Down are the keys a field answers to from the start. 1200
    // goes to 1300, and two steps down end at 1100.
    a.SetFloatProperty(0, 100, 0, 0, 0);
    a.SetWindowText("1200");
    a.SetFocus();
    uitest::Pump();
    uitest::TypeKey(a.m_hWnd, Qt::Key_Up);
    uitest::Pump();
    EXPECT_EQ(WindowText(a.m_hWnd), "1300");
    uitest::TypeKey(a.m_hWnd, Qt::Key_Down);
    uitest::TypeKey(a.m_hWnd, Qt::Key_Down);
    uitest::Pump();
    EXPECT_EQ(WindowText(a.m_hWnd), "1100");
    EXPECT_EQ(::GetFocus(), a.m_hWnd); // the dialog's Up/Down navigation did not take the key
}

// One row of the leaving table: typed replaces the text "0.50", balloon is the exact message
// expected, and after is the text left in the field.
struct LeaveCase
{
    const char* what;
    int decimals;
    double increment, minimum, maximum;
    DWORD style;
    const char* typed;
    const char* balloon; // "" = the check passes
    const char* after;
};

TEST_F(EditForm, LeavingTheFieldChecksMultipleAndRange)
{
    // 1.23 / 0.05 is 24.6, so it is no multiple. The limits in the message carry the field's own
    // decimals, 1.00 with two and 1 with none, and a maximum below the minimum drops the upper
    // half of the sentence. Undo puts back "0.50" without checking it again: it returns even where
    // the range is 1 to 100.
    const LeaveCase cases[] = {
        {"not a multiple: undone", 2, 0.05, 0, 0, 0, "1.23",
         "数据无效，输入的数值应该为0.05的整数倍！", "0.50"},
        {"not a multiple, 0x20: accepted", 2, 0.05, 0, 0, 0x20, "1.23", "", "1.23"},
        {"below the minimum, no upper bound", 2, 0.01, 1, 0, 0, "0.5", "输入的数值应该 >= 1.00 ",
         "0.50"},
        {"above the maximum", 0, 1, 1, 100, 0, "101", "输入的数值应该 >= 1 且 <= 100 ", "0.50"},
        {"minimum equal to maximum: no range", 0, 1, 0, 0, 0, "5000", "", "5000"},
        {"0x800: no range check", 0, 1, 1, 100, 0x800, "101", "", "101"},
        {"0x200 keeps the invalid input", 0, 1, 1, 100, 0x200, "101",
         "输入的数值应该 >= 1 且 <= 100 ", "101"},
        {"formatted on leaving", 2, 0.01, 0, 0, 0, "3", "", "3.00"},
    };
    for (const LeaveCase& k : cases)
    {
        SCOPED_TRACE(k.what);
        // A failing row leaves its balloon open, and the next row would count it as its own.
        CloseBalloons();
        a.SetFloatProperty(k.decimals, k.increment, k.minimum, k.maximum, k.style);
        a.SetWindowText("0.50"); // the value before typing, what undo goes back to
        // The flag starts clear, so that the typing is what marks the field as changed.
        a.SetModify(FALSE);
        host.notes.clear();
        // After a failing row the focus is still in a, so the first SetFocus inside changes
        // nothing there. The full selection is what makes the typing replace "0.50".
        TypeAndLeave(a, k.typed);
        std::vector<CBalloonTip*> balloons = OpenBalloons();
        if (k.balloon[0])
        {
            // Fatal on purpose: balloons[0] is read next, and an empty vector must not get that
            // far.
            ASSERT_EQ(balloons.size(), 1u);
            EXPECT_EQ(balloons[0]->GetMessageText(), k.balloon);
            EXPECT_EQ(WindowText(balloons[0]->m_hWnd), "输入错误");
            EXPECT_EQ(host.Count(IDC_A, EN_KILLFOCUS), 0)
                << "the parent hears nothing of a failed check";
            EXPECT_EQ(::GetFocus(), a.m_hWnd) << "the focus stays in the field";
        }
        else
        {
            EXPECT_TRUE(balloons.empty());
            EXPECT_EQ(host.Count(IDC_A, EN_KILLFOCUS), 1);
        }
        EXPECT_EQ(WindowText(a.m_hWnd), k.after);
    }
}

TEST_F(EditForm, ZeroShownEmptyAndAnEmptyFieldPasses)
{
    // Zero lies outside the range 1 to 100, yet it is shown as empty text, and an empty field is
    // not held to the range. The modified flag is set by hand below so that the field does not
    // pass merely for being unchanged.
    a.SetFloatProperty(0, 1, 1, 100, 0x2);
    a.SetValue((LONG)0, FALSE);
    EXPECT_EQ(WindowText(a.m_hWnd), "");
    a.SetModify(TRUE);
    a.SetFocus();
    uitest::Pump();
    c.SetFocus();
    uitest::Pump();
    EXPECT_TRUE(OpenBalloons().empty());
}

TEST_F(EditForm, HiddenTextIsReadOnlyByTheControl)
{
    // With -1 decimals the field takes free text, which lets the letters in. The '#' is dropped
    // and the characters after it still arrive.
    a.SetDecimals(-1);
    a.SetEditStyle(0x80 | 0x8);
    a.SetFocus();
    uitest::Pump();
    TypeText(a.m_hWnd, "ab#12");
    EXPECT_EQ(std::string(a.GetText()), "ab12") << "0x8 lets only letters and digits through";
    EXPECT_EQ(WindowText(a.m_hWnd), "") << "WM_GETTEXT from another window";
    // The length is not hidden: it stays 4 while the text reads as empty from outside.
    EXPECT_EQ(a.GetWindowTextLength(), 4);
    // EM_GETLINE takes the buffer size from the first WORD of the buffer, so it is stored before
    // the call. Byte 2 starts as zero and would hold '1' had "ab12" been copied, which is what the
    // check on line[2] relies on.
    char line[64] = {};
    *(WORD*)line = sizeof line;
    EXPECT_EQ(a.SendMessage(EM_GETLINE, 0, (LPARAM)line), 0)
        << "EM_GETLINE is refused the same way";
    EXPECT_EQ(line[2], 0);
    // Dropping the 0x80 bit shows the text again, so hiding had changed how it is read and not
    // what is stored.
    a.SetEditStyle(0x8);
    EXPECT_EQ(WindowText(a.m_hWnd), "ab12");
}

TEST_F(EditForm, KeyListsHoldEightKeysAndTheirTerminator)
{
    // SetSpinKey supplies the first pair and the loop offers twelve more. Of these thirteen the
    // first eight stay, 'A' to 'H' and 'Z' down to 'S', and the later ones are ignored. Index 8
    // must remain 0, since it ends the list.
    a.SetSpinKey('A', 'Z');
    for (UINT k = 0; k < 12; ++k)
        a.AddSpinKey('B' + k, 'Y' - k);
    const UINT* inc = a.GetIncreaseKeys();
    const UINT* dec = a.GetDecreaseKeys();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(inc[i], (UINT)('A' + i));
        EXPECT_EQ(dec[i], (UINT)('Z' - i));
    }
    EXPECT_EQ(inc[8], 0u);
    EXPECT_EQ(dec[8], 0u);
}

TEST_F(EditForm, SpinButtonUpperArrowIncreases)
{
    // Style 0x40 gives the field its spin button, which is checked before its window is used.
    a.SetIntegerProperty(10, 0, 0, 0x40);
    ASSERT_NE(a.GetSpinButton(), nullptr);
    a.SetWindowText("50");
    HWND spin = a.GetSpinButton()->m_hWnd;
    RECT r;
    ::GetClientRect(spin, &r);
    host.notes.clear();
    // Two pixels below the top hits the upper arrow, two above the bottom the lower one. With an
    // increment of 10 the text goes from 50 to 60, then in two clicks to 40.
    uitest::Click(spin, r.right / 2, 2);
    uitest::Pump();
    EXPECT_EQ(WindowText(a.m_hWnd), "60");
    EXPECT_GE(host.Count(IDC_A, EN_CHANGE), 1);
    uitest::Click(spin, r.right / 2, r.bottom - 2);
    uitest::Click(spin, r.right / 2, r.bottom - 2);
    uitest::Pump();
    EXPECT_EQ(WindowText(a.m_hWnd), "40");
    EXPECT_EQ(::GetFocus(), a.m_hWnd);
    // The spin button narrows the text area: the right margin covers it.
    EXPECT_GT(HIWORD(a.SendMessage(EM_GETMARGINS)), 0);
}

// A clock the test moves by hand, so holding an arrow takes no real time. It is a global because
// SetTickCountSource is given a plain function, which cannot capture a local.
DWORD g_spinTicks = 0;
DWORD SpinTicks() { return g_spinTicks; }

TEST_F(EditForm, SpinButtonRepeatsWhileAnArrowIsHeld)
{
    g_spinTicks = 5000;
    // The replacement clock stays in force until it is given back at the end of the test. Use
    // EXPECT and not ASSERT in between, since a fatal failure returns early and would leave later
    // tests on a stopped clock.
    SetTickCountSource(&SpinTicks);
    a.SetIntegerProperty(1, 0, 0, 0x40);
    a.SetWindowText("50");
    HWND spin = a.GetSpinButton()->m_hWnd;
    RECT r;
    ::GetClientRect(spin, &r);
    QWidget* w = uitest::WidgetOf(spin);
    // Press and release are sent separately, because a full click would end the hold at once. Qt
    // reports the buttons still down after the event, hence NoButton on release.
    auto mouse = [&](QEvent::Type type, int y)
    {
        QPoint local(r.right / 2, y);
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        uitest::Pump();
    };
    mouse(QEvent::MouseButtonPress, 2); // held on the upper arrow
    EXPECT_EQ(WindowText(a.m_hWnd), "51");
    // The press steps at once to 51. Nothing more happens at 499 ms, the repeat starts at 500 ms
    // with 52, and from then on each 50 ms adds one: 53 at 550 and 54 at 600.
    const std::pair<DWORD, const char*> steps[] = {{499, "51"}, {1, "52"}, {50, "53"}, {50, "54"}};
    for (auto [ms, expect] : steps)
    {
        g_spinTicks += ms;
        uitest::Pump();
        EXPECT_EQ(WindowText(a.m_hWnd), expect) << ms;
    }
    mouse(QEvent::MouseButtonRelease, 2);
    // Twenty repeat intervals pass after the release, so a repeat still running would show in the
    // text.
    g_spinTicks += 1000;
    uitest::Pump();
    EXPECT_EQ(WindowText(a.m_hWnd), "54");
    SetTickCountSource(nullptr);
}

TEST_F(EditForm, DotEntersTenThousand)
{
    // With style 0x4 the '.' is not entered as a character but appends four zeros: 12 becomes
    // 120000.
    a.SetIntegerProperty(1, 0, 0, 0x4);
    a.SetFocus();
    uitest::Pump();
    TypeText(a.m_hWnd, "12.");
    uitest::Pump();
    EXPECT_EQ(WindowText(a.m_hWnd), "120000");
}

TEST_F(EditForm, AThreeHundredDigitNumberIsFormattedWithinBounds)
{
    a.SetFloatProperty(0, 1, 0, 0, 0);
    std::string big(300, '9');
    a.SetWindowText(big.c_str());
    a.SetModify(TRUE);
    a.SetFocus();
    uitest::Pump();
    c.SetFocus();
    uitest::Pump();
    EXPECT_EQ(a.GetWindowTextLength(), 300) << "a form that does not fit leaves the text";
    a.Increase(1);
    EXPECT_GT(a.GetWindowTextLength(), 0);
    // 1e300 written out takes 301 digits, more than these 128 bytes hold, so FormatNumeric must
    // leave the buffer as it was.
    char text[128] = "1e300";
    a.FormatNumeric(text);
    EXPECT_STREQ(text, "1e300");
    host.SetDlgItemDouble(IDC_C, 1e300, 2);
    // 301 digits, the point and two decimals make 304 characters.
    EXPECT_EQ(c.GetWindowTextLength(), 304);
}

TEST_F(EditForm, TwoFieldsKeepingInvalidInputDoNotFightForTheFocus)
{
    for (CFlexEdit* e : {&a, &b})
    {
        // 15 is no multiple of 10, and 0x200 keeps it instead of undoing it, so both fields stay
        // invalid. If each took the focus back on losing it, they would pass it to and fro without
        // end.
        e->SetFloatProperty(0, 10, 0, 0, 0x200);
        e->SetWindowText("15");
        e->SetModify(TRUE);
    }
    a.SetFocus();
    uitest::Pump();
    b.SetFocus(); // a fails and takes the focus back; b, losing it to a, leaves it there
    uitest::Pump();
    EXPECT_EQ(::GetFocus(), a.m_hWnd);
    EXPECT_EQ(OpenBalloons().size(), 1u);
    EXPECT_EQ(WindowText(a.m_hWnd), "15");
    EXPECT_EQ(WindowText(b.m_hWnd), "15");
}

TEST_F(EditForm, SelectionOnFocusFollowsTheIncrement)
{
    // The selection covers the digits a step acts on. For 100 in "12345" it is the hundreds digit,
    // 2 to 3. For 150 it runs from the hundreds to the tens, 2 to 4. For 5 it is the last digit,
    // and for 0.01 in "1.25" the second decimal.
    struct
    {
        double increment;
        const char* text;
        int start, end;
    } cases[] = {
        {100, "12345", 2, 3}, {150, "12345", 2, 4}, {0.01, "1.25", 3, 4}, {5, "12345", 4, 5}};
    for (auto& k : cases)
    {
        SCOPED_TRACE(k.increment);
        a.SetFloatProperty(0, k.increment, 0, 0, 0);
        a.SetSelect(-1, -1);
        a.SetWindowText(k.text);
        // From the second row on a already has the focus, and setting it again would be no change,
        // so it goes to c first.
        c.SetFocus();
        a.SetFocus();
        uitest::Pump();
        int s = -1, e = -1;
        a.GetSel(s, e);
        EXPECT_EQ(s, k.start);
        EXPECT_EQ(e, k.end);
    }
}

TEST_F(EditForm, AfterAFailureTabbingAwayLeavesTheNextFieldsFailureItsBalloon)
{
    for (CFlexEdit* e : {&a, &b})
    {
        e->SetFloatProperty(0, 1, 1, 100, 0);
        // 50 is valid in both fields and is the text that undo should bring back.
        e->SetWindowText("50");
        e->SetModify(FALSE);
    }
    TypeAndLeave(a, "101"); // fails: the balloon, the focus back in a
    ASSERT_EQ(OpenBalloons().size(), 1u);
    ASSERT_EQ(::GetFocus(), a.m_hWnd);
    // With the balloon of a gone, the one counted at the end can only come from b.
    CloseBalloons();
    // Tab away without typing, then an invalid value in b, left for a.
    uitest::TypeKey(a.m_hWnd, Qt::Key_Tab);
    uitest::Pump();
    ASSERT_EQ(::GetFocus(), b.m_hWnd);
    b.SetSel(0, -1);
    TypeText(b.m_hWnd, "0");
    a.SetFocus();
    uitest::Pump();
    std::vector<CBalloonTip*> balloons = OpenBalloons();
    ASSERT_EQ(balloons.size(), 1u) << "b was reverted without its balloon";
    EXPECT_EQ(balloons[0]->GetMessageText(), "输入的数值应该 >= 1 且 <= 100 ");
    EXPECT_EQ(::GetFocus(), b.m_hWnd);
    EXPECT_EQ(WindowText(b.m_hWnd), "50");
}

TEST_F(EditForm, LongReadsSaturateAtTheThirtyTwoBitBounds)
{
    struct Case
    {
        const char* text;
        LONG value;
    };
    // 4294967400 is 2^32 + 104, so cutting it to 32 bits would give 104. The twenty nines do not
    // fit 64 bits either and must still saturate. The lower bound is written as -2147483647 - 1
    // because 2147483648 does not fit a 32-bit int.
    const Case cases[] = {
        {"4294967400", 2147483647}, // passes a multiple-of-100 check, must not read as 104
        {"-4294967400", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-12", -12},
        {"12,345", 12}, // the edit reads up to the comma
    };
    for (const Case& k : cases)
    {
        a.SetWindowText(k.text);
        EXPECT_EQ(a.GetLong(), k.value) << k.text;
    }
    // The dialog's reader drops the thousands separators first.
    const Case dialog[] = {{"4294967400", 2147483647}, {"-4,294,967,400", -2147483647 - 1}, {"12,345", 12345}};
    for (const Case& k : dialog)
    {
        // The same text reads differently by the two routes: "12,345" is 12 through GetLong and
        // 12345 through GetDlgItemLong.
        c.SetWindowText(k.text);
        EXPECT_EQ(host.GetDlgItemLong(IDC_C), k.value) << k.text;
    }
}

// The order page's pattern: a price field whose check fails as the focus
// leaves for the order button.
// Typed anywhere in a number field, or pasted, the text stays one number the
// field keeps: a second '.', a '-' inside it or a decimal too many is refused
// at once (it would be read as the number before it when the field is left).
TEST_F(EditForm, ANumberFieldRefusesWhatWouldMakeItNoNumber)
{
    // A refused character is dropped and the ones after it are still tried. In "14.14" with the
    // caret at 1, the '.' is refused and the '0' goes in, giving 104.14. With the last 4 selected,
    // the first '0' replaces it and the second would be a third decimal, so 14.10 stays. With no
    // decimals, "1.5" loses its point and becomes 15.
    const struct
    {
        const char* what;
        int decimals;
        DWORD style;
        const char* start;
        int selStart, selEnd; // -1: at the end
        const char* typed;
        const char* expect;
    } cases[] = {
        {"a second point at the end", 2, 0, "14.14", -1, -1, ".5", "14.14"},
        {"a second point in the middle", 2, 0, "14.14", 1, 1, ".0", "104.14"},
        {"backspace, then retyping past the decimals", 2, 0, "14.14", 4, 5, "00", "14.10"},
        {"the whole text replaced", 2, 0, "14.14", 0, 5, "7.123", "7.12"},
        {"a minus only in front", 2, 0, "", -1, -1, "-1.5-", "-1.5"},
        {"a minus put in front of a number", 2, 0, "5.00", 0, 0, "-", "-5.00"},
        {"no minus with no negatives", 2, FES_NONEGATIVE, "", -1, -1, "-3", "3"},
        {"no point with no decimals", 0, 0, "", -1, -1, "1.5", "15"},
    };
    for (const auto& k : cases)
    {
        a.SetDecimals(k.decimals);
        a.SetEditStyle(k.style);
        a.SetWindowText(k.start);
        a.SetFocus();
        uitest::Pump();
        int n = (int)strlen(k.start);
        a.SetSel(k.selStart < 0 ? n : k.selStart, k.selEnd < 0 ? n : k.selEnd);
        TypeText(a.m_hWnd, k.typed);
        EXPECT_EQ(std::string(a.GetText()), k.expect) << k.what;
    }
    // Pasted: taken only when the result is such a number.
    a.SetDecimals(2);
    a.SetEditStyle(0);
    for (const char* pasted : {"1.2.3", "12.5"})
    {
        ASSERT_TRUE(::OpenClipboard(host.m_hWnd));
        ::EmptyClipboard();
        // CF_TEXT needs movable memory and a terminating zero, hence the extra byte. Once
        // SetClipboardData succeeds the clipboard owns the block, so it is not freed here.
        HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, strlen(pasted) + 1);
        strcpy((char*)::GlobalLock(mem), pasted);
        ::GlobalUnlock(mem);
        ::SetClipboardData(CF_TEXT, mem);
        ::CloseClipboard();
        // The field starts empty, so a refused paste shows as "". "1.2.3" is refused whole and not
        // cut down to "1.2".
        a.SetWindowText("");
        a.SetFocus();
        uitest::TypeKey(a.m_hWnd, Qt::Key_V, Qt::ControlModifier);
        uitest::Pump();
        EXPECT_EQ(std::string(a.GetText()), strcmp(pasted, "12.5") ? "" : "12.5") << pasted;
    }
    // A free-text field takes every character as before.
    a.SetDecimals(-1);
    a.SetWindowText("");
    a.SetFocus();
    TypeText(a.m_hWnd, "1.2.3-");
    EXPECT_EQ(std::string(a.GetText()), "1.2.3-");
}

TEST(FlexEditOrder, TheOrderButtonClickedWhileThePriceFailsSendsNothing)
{
    FormTestApp();
    const int IDC_PRICE = 210, IDC_ORDER = 211;
    CFormHost host;
    CFlexEdit price;
    ASSERT_TRUE(host.Open(FormTemplate({
        FormItem("EDIT", "", IDC_PRICE, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, RECT{10, 10, 110, 24}),
        FormItem("BUTTON", "下单", IDC_ORDER, WS_TABSTOP | BS_PUSHBUTTON, RECT{120, 10, 170, 24}),
    })));
    ASSERT_TRUE(price.SubclassDlgItem(IDC_PRICE, &host));
    price.SetFloatProperty(2, 0.01, 1, 100, 0);
    price.SetWindowText("10.00");
    price.SetModify(FALSE);
    HWND order = ::GetDlgItem(host.m_hWnd, IDC_ORDER);
    price.SetFocus();
    uitest::Pump();
    price.SetSel(0, -1);
    TypeText(price.m_hWnd, "500");
    // Pressing the button takes the focus from the price, where 500 is above the maximum of 100.
    // The failed check has to bring the focus back and also keep this press from becoming a
    // BN_CLICKED.
    uitest::Click(order, 10, 5);
    uitest::Pump();
    EXPECT_EQ(host.Count(IDC_ORDER, BN_CLICKED), 0) << "the order went out while the error shows";
    EXPECT_EQ(OpenBalloons().size(), 1u);
    EXPECT_EQ(WindowText(price.m_hWnd), "10.00");
    EXPECT_EQ(::GetFocus(), price.m_hWnd);
    CloseBalloons();
    // With a valid price the same click orders.
    price.SetSel(0, -1);
    TypeText(price.m_hWnd, "20");
    uitest::Click(order, 10, 5);
    uitest::Pump();
    EXPECT_EQ(host.Count(IDC_ORDER, BN_CLICKED), 1);
    // This test does not use the fixture, so no TearDown closes the balloons for it.
    CloseBalloons();
}
} // namespace

// The grid's style dialog, driven in its modal loop: the values shown, the two
// presets, the disabled header picker when the header takes the list's
// background, and OK / Cancel; colours picked and the row space typed as a
// user does, and a row space outside its range refused by click and by Enter.
#include "controls/GridStyleDlg.h"

#include "controls/tests/DialogDrive.h"

namespace
{
using CStyleDlg = CDrivenDialog<CGridStyleDlg>;
constexpr COLORREF D = 0xFFFFFFFF;

// Declaration order matters. ExpectColours and the first test walk these eight values by index
// from bk, and the index pairs each one with m_pickers[i], so a member added or moved here shifts
// the comparison.
struct Colours
{
    COLORREF bk, text, grid, headerBk, headerText, headerGrid, selBk, selText;
};

// The braces fill Colours by position, so the order here has to follow the struct's declaration.
Colours Read(CGridStyleDlg& d)
{
    return {d.m_crBk,         d.m_crText,       d.m_crGrid,       d.m_crHeaderBk,
            d.m_crHeaderText, d.m_crHeaderGrid, d.m_crSelectedBk, d.m_crSelectedText};
}

// Call this before DoModal. The tests expect the pickers to open with these values.
void Fill(CGridStyleDlg& d, const Colours& c)
{
    d.m_crBk = c.bk;
    d.m_crText = c.text;
    d.m_crGrid = c.grid;
    d.m_crHeaderBk = c.headerBk;
    d.m_crHeaderText = c.headerText;
    d.m_crHeaderGrid = c.headerGrid;
    d.m_crSelectedBk = c.selBk;
    d.m_crSelectedText = c.selText;
}

// A failure names the picker by its control number: i = 3, headerBk, is reported as 1079.
void ExpectColours(const Colours& a, const Colours& b, const char* what)
{
    const COLORREF* x = &a.bk;
    const COLORREF* y = &b.bk;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(x[i], y[i]) << what << " picker " << 1076 + i;
}

// Each case opens a fresh dialog from the same start values, notes what it shows, presses a preset
// if there is one, types 9 as the row space and ends with the case's button. The two 1008 cases
// differ only in that button, so together they show that a preset reaches the members through OK
// and is dropped by Cancel.
TEST(GridStyleDlg, ShowsTheValuesAndTakesPresets)
{
    FormTestApp();
    const Colours start{0x102030, 0x405060, 0xEBEBEB, D, D, 0xA0A0A0, 0x0000FF, D};
    struct Case
    {
        int preset; // 0 none
        int button;
        // A preset replaces all eight colours, the selection too: selBk starts as 0x0000FF and
        // ends as D after either preset.
        Colours result;
    } cases[] = {
        {0, IDOK, start},
        {1008, IDOK, {0x000000, 0xFFFFFF, 0x000080, 0x000000, 0xFFFFFF, 0x000080, D, D}},
        {1009, IDOK, {0xFFFFFF, 0x000000, 0xEBEBEB, D, 0x000000, 0xA0A0A0, D, D}},
        {1008, IDCANCEL, start},
    };
    for (const Case& c : cases)
    {
        CStyleDlg dlg;
        dlg.m_nRowSpace = 7;
        Fill(dlg, start);
        Colours shown{};
        std::string space;
        dlg.steps = [&](CStyleDlg& d)
        {
            // Read first, because the same step later overwrites the field with 9.
            space = WindowText(d.Item(IDC_STYLE_ROWSPACE));
            COLORREF* s = &shown.bk;
            for (int i = 0; i < 8; ++i)
                s[i] = d.m_pickers[i].GetActiveColor();
            EXPECT_EQ(d.m_edit.GetEditStyle() & 0x41, 0x41u); // whole numbers, no sign, spin button
            if (c.preset)
                d.Press(c.preset);
            ::SetWindowText(d.Item(IDC_STYLE_ROWSPACE), "9");
            // This has to be the last action, since it ends the modal loop and lets DoModal return
            // the button's id.
            d.Press(c.button);
        };
        EXPECT_EQ(dlg.DoModal(), c.button);
        EXPECT_EQ(space, "7");
        ExpectColours(shown, start, "shown");
        ExpectColours(Read(dlg), c.result, "result");
        EXPECT_EQ(dlg.m_nRowSpace, c.button == IDOK ? 9 : 7);
    }
}

// In the test above preset 1008 turns the header background into 0x000000. Here the header starts
// as 0xFF000000, and the same preset must leave it so while the list background still becomes
// 0x000000.
TEST(GridStyleDlg, HeaderTakingTheListBackgroundKeepsItsPickerOff)
{
    FormTestApp();
    CStyleDlg dlg;
    dlg.m_nRowSpace = 5;
    Fill(dlg, {D, D, 0xEBEBEB, 0xFF000000, D, 0xA0A0A0, D, D});
    BOOL enabled = TRUE;
    dlg.steps = [&](CStyleDlg& d)
    {
        // Asked before the preset is pressed, so it reports the state the dialog opened with.
        enabled = ::IsWindowEnabled(d.Item(IDC_STYLE_HEADERBK));
        d.Press(1008);
        d.Press(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(dlg.m_crHeaderBk, 0xFF000000u);
    EXPECT_EQ(dlg.m_crBk, 0x000000u);
}
} // namespace

namespace
{
// The dropped list of a combo box (a pop-up "ComboLBox" window).
HWND DroppedList(HWND combo)
{
    // Carries the combo in and the list out through the LPARAM, as a lambda used as a Windows
    // callback cannot capture.
    struct Find
    {
        HWND combo, list;
    } f{combo, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL
        {
            auto* f = (Find*)lp;
            char cls[32] = "";
            ::GetClassName(h, cls, sizeof cls);
            // The class name alone is not enough, because each combo box has its own list window.
            // The property ties a list to the combo that was clicked, and the visibility test
            // skips lists that are not dropped.
            if (!strcmp(cls, "ComboLBox") && ::IsWindowVisible(h) &&
                ::GetProp(h, "BrindleComboOwner") == (HANDLE)f->combo)
                f->list = h;
            // Returning FALSE stops the enumeration at the first match.
            return f->list == nullptr;
        },
        (LPARAM)&f);
    return f.list;
}

// Drops a colour picker with a click and clicks one of its items.
void PickColour(HWND combo, int item)
{
    RECT c;
    ::GetClientRect(combo, &c);
    // Aims 6 pixels inside the right edge, at the drop arrow.
    uitest::Click(combo, c.right - 6, c.bottom / 2);
    uitest::Pump();
    HWND list = DroppedList(combo);
    // A failed ASSERT leaves only this helper. The calling step goes on, and the test's later
    // checks fail as well.
    ASSERT_TRUE(list) << "the click drops the list";
    ::SendMessage(list, LB_SETTOPINDEX, (WPARAM)item, 0);
    // The item was made the top one first, so its rectangle lies in the visible part of the list,
    // where a click can reach it.
    RECT r{};
    ::SendMessage(list, LB_GETITEMRECT, (WPARAM)item, (LPARAM)&r);
    uitest::Click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    uitest::Pump();
}
} // namespace

TEST(GridStyleDlg, ColoursPickedAndTheRowSpaceTypedByTheUserAreTaken)
{
    FormTestApp();
    CStyleDlg dlg;
    dlg.m_nRowSpace = 5;
    Fill(dlg, {D, D, 0xEBEBEB, D, D, 0xA0A0A0, D, D});
    COLORREF picked = 0;
    dlg.steps = [&](CStyleDlg& d)
    {
        PickColour(d.Item(IDC_STYLE_BK), 10);          // 红色
        PickColour(d.Item(IDC_STYLE_SELECTEDTEXT), 16); // 白色
        picked = d.m_pickers[0].GetActiveColor();
        dialogdrive::Retype(d.Item(IDC_STYLE_ROWSPACE), "12");
        dialogdrive::ClickItem(d.m_hWnd, IDOK);
    };
    // Ends the loop with Cancel if the steps leave the dialog open, so a refused OK shows up as a
    // wrong DoModal result and not as a test that hangs.
    dlg.endWhenLeftOpen = IDCANCEL;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // A COLORREF keeps red in its low byte, so pure red is 0x0000FF.
    EXPECT_EQ(picked, 0x0000FFu);
    EXPECT_EQ(dlg.m_crBk, 0x0000FFu);
    EXPECT_EQ(dlg.m_crSelectedText, 0xFFFFFFu);
    EXPECT_EQ(dlg.m_crGrid, 0xEBEBEBu) << "a picker left alone keeps its colour";
    EXPECT_EQ(dlg.m_nRowSpace, 12);
}

// The results are gathered inside the step, while the dialog still exists, and checked after
// DoModal has returned.
TEST(GridStyleDlg, ARowSpaceOutsideItsRangeIsRefusedAtTheField)
{
    FormTestApp();
    CStyleDlg dlg;
    dlg.m_nRowSpace = 5;
    Fill(dlg, {D, D, 0xEBEBEB, D, D, 0xA0A0A0, D, D});
    bool stillOpen = false;
    std::string shown;
    size_t balloons = 0;
    dlg.steps = [&](CStyleDlg& d)
    {
        AfxGetApp()->m_pMainWnd = &d; // balloons are owned by the main window
        dialogdrive::Retype(d.Item(IDC_STYLE_ROWSPACE), "50");
        dialogdrive::ClickItem(d.m_hWnd, IDOK);
        // Has to be read before the Cancel below, which closes the dialog whatever OK did.
        stillOpen = d.Running();
        shown = WindowText(d.Item(IDC_STYLE_ROWSPACE));
        balloons = OpenBalloons().size();
        CloseBalloons();
        // The main window pointer refers to a dialog on this test's stack, so it is cleared before
        // that dialog goes away.
        AfxGetApp()->m_pMainWnd = nullptr;
        d.Press(IDCANCEL);
    };
    dlg.endWhenLeftOpen = IDCANCEL;
    dlg.DoModal();
    EXPECT_TRUE(stillOpen) << "OK does not take 50";
    EXPECT_EQ(balloons, 1u) << "the field says why";
    EXPECT_EQ(shown, "5") << "the field is back at its value";
    EXPECT_EQ(dlg.m_nRowSpace, 5);
}

// Enter is typed into the field itself and no button is pressed. The values 50 and 2 miss the
// range on either side and 12 lies within it. After a refusal the dialog is still running, and
// endWhenLeftOpen then closes it, which is why those cases expect IDCANCEL and the old row space
// 5.
TEST(GridStyleDlg, EnterInTheRowSpaceFieldChecksItsRangeBeforeOk)
{
    FormTestApp();
    struct Case
    {
        const char* typed;
        bool ends;
        int rowSpace;
    } cases[] = {{"50", false, 5}, {"2", false, 5}, {"12", true, 12}};
    for (const Case& c : cases)
    {
        CStyleDlg dlg;
        dlg.m_nRowSpace = 5;
        Fill(dlg, {D, D, 0xEBEBEB, D, D, 0xA0A0A0, D, D});
        bool stillOpen = false;
        size_t balloons = 0;
        dlg.steps = [&](CStyleDlg& d)
        {
            AfxGetApp()->m_pMainWnd = &d; // balloons are owned by the main window
            dialogdrive::Retype(d.Item(IDC_STYLE_ROWSPACE), c.typed);
            uitest::TypeKey(d.Item(IDC_STYLE_ROWSPACE), Qt::Key_Return);
            uitest::Pump();
            stillOpen = d.Running();
            // Counted before CloseBalloons, which also keeps one case's balloon out of the next
            // case's count.
            balloons = OpenBalloons().size();
            CloseBalloons();
            AfxGetApp()->m_pMainWnd = nullptr;
        };
        dlg.endWhenLeftOpen = IDCANCEL;
        EXPECT_EQ(dlg.DoModal(), c.ends ? IDOK : IDCANCEL) << c.typed;
        EXPECT_EQ(stillOpen, !c.ends) << c.typed;
        EXPECT_EQ(balloons, c.ends ? 0u : 1u) << c.typed << ": the field says why";
        EXPECT_EQ(dlg.m_nRowSpace, c.rowSpace) << c.typed;
    }
}

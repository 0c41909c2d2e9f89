// The grid's style dialog, driven in its modal loop: the values shown, the two
// presets, the disabled header picker when the header takes the list's
// background, and OK / Cancel.
#include "controls/GridStyleDlg.h"

#include "controls/tests/DialogDrive.h"

namespace
{
using CStyleDlg = CDrivenDialog<CGridStyleDlg>;
constexpr COLORREF D = 0xFFFFFFFF;

struct Colours
{
    COLORREF bk, text, grid, headerBk, headerText, headerGrid, selBk, selText;
};

Colours Read(CGridStyleDlg& d)
{
    return {d.m_crBk,         d.m_crText,       d.m_crGrid,       d.m_crHeaderBk,
            d.m_crHeaderText, d.m_crHeaderGrid, d.m_crSelectedBk, d.m_crSelectedText};
}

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

void ExpectColours(const Colours& a, const Colours& b, const char* what)
{
    const COLORREF* x = &a.bk;
    const COLORREF* y = &b.bk;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(x[i], y[i]) << what << " picker " << 1076 + i;
}

TEST(GridStyleDlg, ShowsTheValuesAndTakesPresets)
{
    FormTestApp();
    const Colours start{0x102030, 0x405060, 0xEBEBEB, D, D, 0xA0A0A0, 0x0000FF, D};
    struct Case
    {
        int preset; // 0 none
        int button;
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
            space = WindowText(d.Item(IDC_STYLE_ROWSPACE));
            COLORREF* s = &shown.bk;
            for (int i = 0; i < 8; ++i)
                s[i] = d.m_pickers[i].GetActiveColor();
            EXPECT_EQ(d.m_edit.GetEditStyle() & 0x41, 0x41u); // whole numbers, no sign, spin button
            if (c.preset)
                d.Press(c.preset);
            ::SetWindowText(d.Item(IDC_STYLE_ROWSPACE), "9");
            d.Press(c.button);
        };
        EXPECT_EQ(dlg.DoModal(), c.button);
        EXPECT_EQ(space, "7");
        ExpectColours(shown, start, "shown");
        ExpectColours(Read(dlg), c.result, "result");
        EXPECT_EQ(dlg.m_nRowSpace, c.button == IDOK ? 9 : 7);
    }
}

TEST(GridStyleDlg, HeaderTakingTheListBackgroundKeepsItsPickerOff)
{
    FormTestApp();
    CStyleDlg dlg;
    dlg.m_nRowSpace = 5;
    Fill(dlg, {D, D, 0xEBEBEB, 0xFF000000, D, 0xA0A0A0, D, D});
    BOOL enabled = TRUE;
    dlg.steps = [&](CStyleDlg& d)
    {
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

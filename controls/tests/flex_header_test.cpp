// The list header: its height from the list's view font and box styles, the
// check-all box (drawn in the first data column, pressed to check or uncheck
// every row), tracking refused while the columns fill the width, and the
// gradient and solid looks with the sorted column's band.
#include "controls/FlexHeaderCtrl.h"

#include <QColor>
#include <QImage>

#include <vector>

#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"

namespace
{
// A list as the header sees it: the owner interface answered from fields.
class CTestList : public CListCtrl, public CFlexHeaderOwner
{
public:
    DWORD style = 0;
    // While this is false GetViewFont answers 0 and leaves the caller's LOGFONT untouched,
    // although Open has already filled font. Tests that need a known height set it to true.
    bool hasFont = false;
    LOGFONT font{};
    int imageWidth = 0;
    std::vector<int> setAll;
    std::vector<UINT> notes; // header notifications that reached the list
    CFlexHeaderCtrl header;

    DWORD GetCtrlExStyle() override { return style; }
    int GetViewFont(LOGFONT* lf) override
    {
        if (!hasFont)
            return 0;
        *lf = font;
        return 1;
    }
    int GetImageWidth() override { return imageWidth; }
    // Records the request and hands the value straight back to the header as its new check state.
    // No row is touched, and the 3 is a fixed answer that does not depend on the list's contents.
    int SetCheckAll(int value) override
    {
        setAll.push_back(value);
        header.SetCheckState(value);
        return 3;
    }
    // The code is noted before the base class handles the message, so it counts whatever the
    // handling answers. Reading lp as NMHDR works for each notification because their structures
    // all begin with one.
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override
    {
        notes.push_back(((NMHDR*)lp)->code);
        return CListCtrl::OnNotify(wp, lp, result);
    }
    int Count(UINT code) const
    {
        int n = 0;
        for (UINT c : notes)
            n += c == code;
        return n;
    }
};

struct HeaderFixture : ::testing::Test
{
    HWND top = nullptr;
    CTestList list;
    void Open(DWORD exStyle = WS_EX_CLIENTEDGE, DWORD listStyle = 0)
    {
        top = CreateWindowEx(0, "#32770", "h", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                             nullptr, nullptr, nullptr);
        HWND h =
            CreateWindowEx(exStyle, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | listStyle,
                           0, 0, 360, 160, top, (HMENU)5, nullptr, nullptr);
        ASSERT_TRUE(list.SubclassWindow(h));
        ASSERT_TRUE(list.header.SubclassWindow((HWND)list.SendMessage(LVM_GETHEADER)));
        // The columns are 80, 100 and 60 pixels wide, 240 in all, which leaves a stretch of bare
        // header to the right in a list 360 wide. The drawing test samples x = 300 there.
        list.InsertColumn(0, "代码", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "名称", LVCFMT_LEFT, 100);
        list.InsertColumn(2, "价格", LVCFMT_RIGHT, 60);
        list.font.lfHeight = -9;
        std::strcpy(list.font.lfFaceName, "宋体");
    }
    // Runs after a failed Open too, hence the handle checks. The header object lets go of its
    // window first, because destroying the list destroys the header window as its child; the top
    // window goes last.
    void TearDown() override
    {
        if (list.header.m_hWnd)
            list.header.UnsubclassWindow();
        if (list.m_hWnd)
            list.DestroyWindow();
        if (top)
            DestroyWindow(top);
    }
    // Asks the header's layout for a rectangle of the list's width.
    int LayoutHeight(RECT* rect = nullptr, WINDOWPOS* pos = nullptr)
    {
        RECT r{0, 0, 360, 160};
        WINDOWPOS wp{};
        // A marker no layout would produce. If it is still there afterwards the header computed
        // nothing, which is what the test without a column header looks for.
        wp.cy = -77;
        // HDLAYOUT only points at the two structures, so the answer is written into r and wp: the
        // header's place into wp, and what remains for the rows into r.
        HDLAYOUT l{&r, &wp};
        list.header.SendMessage(HDM_LAYOUT, 0, (LPARAM)&l);
        if (rect)
            *rect = r;
        if (pos)
            *pos = wp;
        return wp.cy;
    }
    // p is in the header's client coordinates. With WM_LBUTTONDBLCLK as msg no plain button-down
    // comes before it, so the double click has to work as a press by itself.
    void Press(CPoint p, UINT msg = WM_LBUTTONDOWN)
    {
        list.header.SendMessage(msg, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        list.header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        uitest::Pump();
    }
    COLORREF Pixel(const QImage& img, int x, int y)
    {
        QColor c = img.pixelColor(x, y);
        return RGB(c.red(), c.green(), c.blue());
    }
};

int ExtentOfCharacter(const LOGFONT& lf)
{
    HFONT f = CreateFontIndirect(&lf);
    HDC screen = GdiCreateScreenDC();
    HGDIOBJ old = SelectObject(screen, f);
    SIZE ext{};
    GetTextExtentPoint32(screen, "字", 2, &ext);
    // The font has to be out of the device context before DeleteObject, which fails on a font
    // still selected.
    SelectObject(screen, old);
    GdiReleaseSurfaceDC(screen);
    DeleteObject(f);
    return ext.cy;
}

TEST_F(HeaderFixture, LayoutHeightFollowsTheFontBoxesAndClientEdge)
{
    Open();
    int ext = ExtentOfCharacter(list.font);
    // The expected heights follow max(ext + 2, 13) + 4. The cases below need the 13-pixel box to
    // win whenever boxes are on, so a font too tall for that stops the test here.
    ASSERT_LT(ext + 2, 13) << "a 9-pixel font is smaller than the boxes";
    struct Case
    {
        const char* what;
        bool clientEdge;
        DWORD style;
        int height;
    };
    // Without a client edge the header has one more pixel, for the line drawn at its top: 17
    // becomes 18 and ext + 6 becomes ext + 7.
    const Case cases[] = {
        {"check boxes: the box height + 4", true, FLEXLIST_CHECKBOXES, 17},
        {"check boxes, no client edge: one more", false, FLEXLIST_CHECKBOXES, 18},
        {"group boxes", true, FLEXLIST_GROUPBOXES, 17},
        {"no boxes: the font height + 6", true, 0, ext + 6},
        {"no boxes, no client edge", false, 0, ext + 7},
        {"images alone do not raise it", true, FLEXLIST_IMAGES, ext + 6},
    };
    list.hasFont = true;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        list.style = k.style;
        list.ModifyStyleEx(k.clientEdge ? 0 : WS_EX_CLIENTEDGE,
                           k.clientEdge ? WS_EX_CLIENTEDGE : 0);
        RECT r;
        WINDOWPOS wp;
        EXPECT_EQ(LayoutHeight(&r, &wp), k.height);
        EXPECT_EQ(r.top, k.height) << "the rest of the list starts below it";
        EXPECT_EQ(wp.x, 0);
        EXPECT_EQ(wp.cx, 360);
        EXPECT_EQ(wp.flags, (UINT)(SWP_NOZORDER | SWP_NOACTIVATE));
        // The list places its header from the same answer.
        list.SetWindowPos(nullptr, 0, 0, 361, 160, SWP_NOMOVE | SWP_NOZORDER);
        // The detour through 361 makes both calls real changes of size; asking for the width it
        // already has would give the list no reason to place its header again.
        list.SetWindowPos(nullptr, 0, 0, 360, 160, SWP_NOMOVE | SWP_NOZORDER);
        RECT hr;
        list.header.GetWindowRect(&hr);
        EXPECT_EQ(hr.bottom - hr.top, k.height);
    }
    // A bigger font raises it past the boxes.
    list.font.lfHeight = -24;
    list.style = FLEXLIST_CHECKBOXES;
    list.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    EXPECT_EQ(LayoutHeight(), ExtentOfCharacter(list.font) + 6);
}

TEST_F(HeaderFixture, NoColumnHeaderLeavesThePositionAlone)
{
    Open(WS_EX_CLIENTEDGE, LVS_NOCOLUMNHEADER);
    RECT r;
    WINDOWPOS wp;
    LayoutHeight(&r, &wp);
    EXPECT_EQ(wp.cy, -77) << "nothing computed";
    EXPECT_EQ(r.top, 0);
}

TEST_F(HeaderFixture, CheckAllBoxChecksOrUnchecksEveryRow)
{
    Open();
    // This is the list view's own check-box style, apart from the FLEXLIST_CHECKBOXES bit in
    // style. The header needs this one as well before the box takes a press, as the last step
    // shows by removing it alone.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.style = FLEXLIST_CHECKBOXES;
    list.SetWindowPos(nullptr, 0, 0, 360, 161, SWP_NOMOVE | SWP_NOZORDER);
    struct Case
    {
        const char* what;
        DWORD style;
        int state; // check state before the press
        UINT msg;  // the press
        int setTo; // SetCheckAll's argument, -1 = not called
    };
    const Case cases[] = {
        {"all checked: unchecks all", FLEXLIST_CHECKBOXES, 1, WM_LBUTTONDOWN, 0},
        {"none checked: checks all", FLEXLIST_CHECKBOXES, 0, WM_LBUTTONDOWN, 1},
        {"some checked: checks all", FLEXLIST_CHECKBOXES, 2, WM_LBUTTONDOWN, 1},
        {"a double click acts as one click", FLEXLIST_CHECKBOXES, 1, WM_LBUTTONDBLCLK, 0},
        {"after the sequence column", FLEXLIST_CHECKBOXES | FLEXLIST_SEQUENCE, 0, WM_LBUTTONDOWN,
         1},
        {"after the group cell", FLEXLIST_CHECKBOXES | FLEXLIST_GROUPBOXES, 0, WM_LBUTTONDOWN, 1},
        {"standard look: a normal press", FLEXLIST_CHECKBOXES | FLEXLIST_STANDARDLOOK, 0,
         WM_LBUTTONDOWN, -1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        list.style = k.style;
        list.setAll.clear();
        list.notes.clear();
        // Sets the state on the header directly, not through SetCheckAll, so setAll is still empty
        // when the press comes.
        list.header.SetCheckState(k.state);
        // Where the box is drawn: the first data column, after the group cell.
        RECT col;
        list.header.GetItemRect((k.style & FLEXLIST_SEQUENCE) ? 1 : 0, &col);
        // The box's left edge is the column's left + 17 for a group cell + 2. That gives 2 in the
        // plain case, 19 with group boxes, and 82 with the sequence column, where column 1 starts
        // at 80.
        int left = col.left + ((k.style & FLEXLIST_GROUPBOXES) ? 17 : 0) + 2;
        RECT box = list.header.CheckBoxRect();
        if (k.style & FLEXLIST_STANDARDLOOK)
            EXPECT_TRUE(IsRectEmpty(&box));
        else
        {
            EXPECT_EQ(box.left, left);
            EXPECT_EQ(box.right - box.left, 13);
            EXPECT_EQ(box.bottom - box.top, 13);
        }
        // left + 6 is the centre of the 13-pixel box. The standard look gets the same point
        // pressed, though it has no box there, and must treat it as a column click.
        Press(CPoint(left + 6, (col.bottom) / 2), k.msg);
        if (k.setTo < 0)
        {
            EXPECT_TRUE(list.setAll.empty());
            EXPECT_EQ(list.Count(HDN_ITEMCLICKA), 1)
                << "the press reached the header's own handling";
        }
        else
        {
            ASSERT_EQ(list.setAll.size(), 1u);
            EXPECT_EQ(list.setAll[0], k.setTo);
            EXPECT_EQ(list.Count(HDN_ITEMCLICKA), 0) << "no column click";
        }
    }
    // A press beside the box is an ordinary column press.
    list.style = FLEXLIST_CHECKBOXES;
    list.setAll.clear();
    list.notes.clear();
    Press(CPoint(50, 8));
    EXPECT_TRUE(list.setAll.empty());
    EXPECT_EQ(list.Count(HDN_ITEMCLICKA), 1);
    // Without the list's check-box style the box takes no press.
    list.SetExtendedStyle(0);
    // The point is inside the box, so only the removed style can keep the press from reaching
    // SetCheckAll.
    Press(CPoint(8, 8));
    EXPECT_TRUE(list.setAll.empty());
}

TEST_F(HeaderFixture, TrackingIsRefusedWhileColumnsFillTheWidth)
{
    Open();
    struct Case
    {
        const char* what;
        DWORD style;
        int width; // of column 0 after dragging its divider 40 pixels right
    };
    const Case cases[] = {
        {"fitted columns: refused", FLEXLIST_FITCOLUMNS, 80},
        {"otherwise the header tracks", 0, 120},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        list.style = k.style;
        // Puts the divider back at x = 80, where the press below has to hit it; a case that tracks
        // leaves it elsewhere.
        list.SetColumnWidth(0, 80);
        list.notes.clear();
        list.header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 6));
        list.header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 6));
        list.header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(120, 6));
        uitest::Pump();
        // The notification reaches the list in both cases, so the refusal shows in the width
        // alone: 80 stays 80, or becomes 80 + 40 = 120.
        EXPECT_EQ(list.Count(HDN_BEGINTRACKA), 1);
        EXPECT_EQ(list.GetColumnWidth(0), k.width);
    }
}

TEST_F(HeaderFixture, GradientAndSolidLooks)
{
    Open(0); // no client edge: a line at the top as well
    list.hasFont = true;
    list.style = FLEXLIST_CHECKBOXES;
    list.SetWindowPos(nullptr, 0, 0, 360, 161, SWP_NOMOVE | SWP_NOZORDER);
    // Column 1 sorted ascending (bits 10-11 of its lParam).
    HDITEM hi{};
    hi.mask = HDI_LPARAM;
    hi.lParam = 1 << 10;
    list.header.SetItem(1, &hi);
    list.header.SetCheckState(0);
    RECT c, col1;
    list.header.GetClientRect(&c);
    list.header.GetItemRect(1, &col1);
    // 13 for the box + 4, and 1 more without the client edge. The sampled rows depend on it: lines
    // in rows 0 and 17, the gradient from 1 to 16.
    ASSERT_EQ(c.bottom, 18);

    QImage img = uitest::RenderWindow(list.header.m_hWnd);
    const COLORREF line = CFlexHeaderCtrl::kLineColor;
    EXPECT_EQ(Pixel(img, 300, 0), line) << "top row without the client edge";
    EXPECT_EQ(Pixel(img, 300, c.bottom - 1), line) << "bottom row";
    COLORREF high = Pixel(img, 300, 1), low = Pixel(img, 300, c.bottom - 2);
    EXPECT_GT(GetRValue(high), 240) << "white at the top of the gradient";
    EXPECT_LT(GetRValue(low), GetRValue(high)) << "towards blue at the bottom";
    EXPECT_EQ(Pixel(img, col1.left + 3, c.bottom - 2), CFlexHeaderCtrl::kSortBand)
        << "the sorted column's light band";
    EXPECT_EQ(Pixel(img, 2, 8), RGB(28, 81, 128)) << "the check-all box's frame";

    list.header.SetCheckState(-1);
    list.header.Invalidate(); // the list repaints its header after a change
    img = uitest::RenderWindow(list.header.m_hWnd);
    EXPECT_NE(Pixel(img, 2, 8), RGB(28, 81, 128)) << "state -1 draws no box";

    // Giving a background colour turns the gradient off, and the sort band with it.
    list.header.SetColors(0xFFFFFFFF, RGB(200, 30, 30));
    EXPECT_EQ(list.header.GetTextColor(), 0u) << "-1 leaves the text colour";
    img = uitest::RenderWindow(list.header.m_hWnd);
    EXPECT_EQ(Pixel(img, 300, 5), RGB(200, 30, 30)) << "solid look";
    EXPECT_EQ(Pixel(img, col1.left + 3, c.bottom - 2), RGB(200, 30, 30)) << "no band when solid";

    // The red set above is still in place; this bit makes the list's own background colour take
    // precedence over it.
    list.style |= FLEXLIST_LISTBKCOLOR;
    list.SetBkColor(RGB(10, 120, 10));
    list.header.Invalidate();
    img = uitest::RenderWindow(list.header.m_hWnd);
    EXPECT_EQ(Pixel(img, 300, 5), RGB(10, 120, 10)) << "the list's background colour";
}
} // namespace

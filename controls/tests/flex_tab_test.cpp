// The flat tab control: the page rectangle beside the tab strip for each
// placement, and its look (rounded outer corners only, gradient unselected
// tabs, the face colour and blue text for the selected one, the separating
// line at the strip's page side), at the top and at the bottom.
#include "controls/FlexTabCtrl.h"

#include <QColor>
#include <QImage>

#include "controls/tests/DrawTest.h"
#include "platform/ui/gdi/ImageList.h"
#include "platform/ui/UiTest.h"

namespace
{
// The tabs go in after the control is subclassed, so CFlexTabCtrl already handles their insertion
// and the selection of the second one.
struct TabWindow
{
    CWnd host;
    CFlexTabCtrl tab;
    explicit TabWindow(DWORD style, DWORD exStyle = 0)
    {
        HWND top = CreateWindowEx(0, "#32770", "t", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        host.SubclassWindow(top);
        HWND h = CreateWindowEx(exStyle, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | style, 10, 10,
                                300, 150, top, (HMENU)3, nullptr, nullptr);
        tab.SubclassWindow(h);
        tab.InsertItem(0, "委托");
        tab.InsertItem(1, "成交");
        tab.InsertItem(2, "持仓");
        tab.SetCurSel(1);
    }
    // The child goes first: destroying the host would take the tab window with it and leave
    // nothing for the other call.
    ~TabWindow()
    {
        tab.DestroyWindow();
        host.DestroyWindow();
    }
    RECT Tab(int i)
    {
        RECT r;
        tab.GetItemRect(i, &r);
        return r;
    }
};

// COLORREF keeps red in its low byte, unlike a QImage pixel, so the channels are reassembled to
// compare with RGB() values.
COLORREF At(const QImage& img, int x, int y)
{
    QColor c = img.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

// Text pixels of the selected colour (smoothed edges included).
bool Bluish(COLORREF c)
{
    // White fails on red, and so does a half-covered edge pixel near (128, 128, 255); pure blue
    // over white needs about 57 percent cover to count.
    return GetBValue(c) > 150 && GetRValue(c) < 110 && GetGValue(c) < 110;
}

TEST(FlexTab, AttachRectBesideTheTabs)
{
    struct Case
    {
        const char* what;
        DWORD style;
    };
    const Case cases[] = {
        {"top", 0},
        {"bottom", TCS_BOTTOM},
        {"left", TCS_VERTICAL | TCS_MULTILINE},
        {"right", TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TabWindow w(k.style);
        RECT client, page;
        w.tab.GetClientRect(&client);
        w.tab.GetAttachRect(&page);
        // One pixel is left at the top and bottom; the loop then moves in just the side facing the
        // tabs.
        RECT expect{client.left, client.top + 1, client.right, client.bottom - 1};
        for (int i = 0; i < 3; ++i)
        {
            RECT t = w.Tab(i);
            // TCS_RIGHT and TCS_BOTTOM are the same bit, so the vertical style is tested first;
            // otherwise right-hand tabs would count as bottom ones. The min and max let the tab
            // reaching farthest into the page decide.
            if ((k.style & TCS_VERTICAL) && (k.style & TCS_RIGHT))
                expect.right = std::min(expect.right, t.left - 1);
            else if (k.style & TCS_VERTICAL)
                expect.left = std::max(expect.left, t.right + 1);
            else if (k.style & TCS_BOTTOM)
                expect.bottom = std::min(expect.bottom, t.top - 1);
            else
                expect.top = std::max(expect.top, t.bottom + 1);
        }
        EXPECT_EQ(page.left, expect.left);
        EXPECT_EQ(page.top, expect.top);
        EXPECT_EQ(page.right, expect.right);
        EXPECT_EQ(page.bottom, expect.bottom);
    }
    // Numbers for the common case: below a strip of top tabs.
    TabWindow w(0);
    RECT page;
    w.tab.GetAttachRect(&page);
    EXPECT_EQ(page.top, w.Tab(0).bottom + 1);
    EXPECT_EQ(page.bottom, 149);
}

TEST(FlexTab, FlatLookAtTheTopAndAtTheBottom)
{
    struct Case
    {
        const char* what;
        DWORD style;
    };
    for (Case k : {Case{"top tabs", 0}, Case{"bottom tabs", TCS_BOTTOM}})
    {
        SCOPED_TRACE(k.what);
        bool bottom = k.style & TCS_BOTTOM;
        TabWindow w(k.style);
        QImage img = uitest::RenderWindow(w.tab.m_hWnd);
        RECT t0 = w.Tab(0), t1 = w.Tab(1);
        // The outer corners are round (the background shows), the page-side
        // ones square (the outline runs on).
        int outerY = bottom ? t0.bottom - 1 : t0.top;
        // A RECT's bottom is exclusive, hence the - 1. The straight edge is then probed at
        // t0.bottom - 2 for top tabs and at t0.top + 1 for bottom tabs.
        int innerY = bottom ? t0.top : t0.bottom - 1;
        EXPECT_NE(At(img, t0.left, outerY), CFlexTabCtrl::kEdgeColor) << "round outer corner";
        EXPECT_EQ(At(img, t0.left, innerY + (bottom ? 1 : -1)), CFlexTabCtrl::kEdgeColor)
            << "straight edge down to the page side";
        // Unselected: a gradient from white on the outer side.
        COLORREF high = At(img, t0.left + 3, t0.top + 2);
        COLORREF low = At(img, t0.left + 3, t0.bottom - 3);
        // Red alone is compared, since it falls from white towards blue while blue can stay high.
        // Adding 0 widens the BYTE to int, so a failure prints plain numbers.
        EXPECT_GT(GetRValue(high) + 0, GetRValue(low) + 0) << "white at the top, blue below";
        // Selected: the face colour.
        EXPECT_EQ(At(img, t1.left + 2, (t1.top + t1.bottom) / 2), GetSysColor(COLOR_BTNFACE));
        // Blue text on the selected tab only.
        auto blueIn = [&](RECT r)
        {
            int n = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    n += Bluish(At(img, x, y));
            return n;
        };
        // Glyph shapes depend on the font, so no exact count is asked. The zero for the other tab
        // also shows that the gradient's blue stays outside Bluish's limits.
        EXPECT_GT(blueIn(t1), 5);
        EXPECT_EQ(blueIn(t0), 0);
        // The separating line across the whole width, at the strip's page side.
        int lineY = bottom ? t0.top + 1 : t0.bottom - 1;
        RECT c;
        w.tab.GetClientRect(&c);
        // Column 295 of 300, so the line has to run on to the far end of the strip.
        EXPECT_EQ(At(img, c.right - 5, lineY), CFlexTabCtrl::kEdgeColor);
        EXPECT_EQ(At(img, c.right - 5, bottom ? 5 : c.bottom - 5), GetSysColor(COLOR_BTNFACE))
            << "the face inside the frame";
        EXPECT_EQ(At(img, c.right - 1, c.bottom / 2), CFlexTabCtrl::kEdgeColor) << "the frame";
    }
}

TEST(FlexTab, OwnerDrawnTabsDrawTheirTextCentred)
{
    TabWindow w(TCS_OWNERDRAWFIXED);
    Canvas cv(80, 20, RGB(255, 255, 255));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_TAB;
    dis.itemID = 1;
    dis.itemState = ODS_SELECTED;
    dis.hDC = cv.dc;
    dis.rcItem = RECT{0, 0, 80, 20};
    // Called directly on an off-screen canvas, so the text's place depends on rcItem and not on
    // where the strip puts the tab.
    w.tab.DrawItem(&dis);
    // Crossed start values mark "no blue found". The check that right is not less than left must
    // come first: untouched, they average (80 - 1) / 2 = 39, which would pass as centred.
    int left = 80, right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (Bluish(cv.At(x, y)))
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "blue text when selected";
    EXPECT_NEAR((left + right) / 2, 40, 2);
}
TEST(FlexTab, TabImagesBeforeTheirTexts)
{
    TabWindow w(0);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 2, 0));
    HBITMAP red = MakeBitmap(16, 16, RGB(220, 0, 0));
    HBITMAP green = MakeBitmap(16, 16, RGB(0, 170, 0));
    ImageList_Add(images.GetSafeHandle(), red, nullptr);
    ImageList_Add(images.GetSafeHandle(), green, nullptr);
    // ImageList_Add copies the pixels, so the bitmaps can go at once.
    DeleteObject(red);
    DeleteObject(green);
    w.tab.SetImageList(&images);
    TCITEM it{};
    // With this mask SetItem changes the image index and leaves the tab's text alone.
    it.mask = TCIF_IMAGE;
    it.iImage = 1;
    w.tab.SetItem(0, &it);
    it.iImage = 7; // no such image: none drawn
    w.tab.SetItem(2, &it);
    QImage img = uitest::RenderWindow(w.tab.m_hWnd);
    RECT t0 = w.Tab(0), t2 = w.Tab(2);
    int midY = (t0.top + t0.bottom) / 2;
    // A 16-pixel image starting at 4 covers columns 4 to 19: both ends must be green and column 3
    // must not.
    EXPECT_EQ(At(img, t0.left + 4, midY), RGB(0, 170, 0)) << "4 pixels from the left edge";
    EXPECT_EQ(At(img, t0.left + 19, midY), RGB(0, 170, 0));
    EXPECT_NE(At(img, t0.left + 3, midY), RGB(0, 170, 0));
    // Column 8 would lie inside an image; ruling out both colours shows that index 7 does not fall
    // back to image 0 or 1.
    EXPECT_NE(At(img, t2.left + 8, midY), RGB(220, 0, 0));
    EXPECT_NE(At(img, t2.left + 8, midY), RGB(0, 170, 0));
    // The list is declared after the window and so destroyed before it; detaching keeps the tab
    // control from holding a dead handle meanwhile.
    w.tab.SetImageList(nullptr);
}
} // namespace

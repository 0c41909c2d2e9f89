// The tool bar with text buttons: texts from the tooltip part of each
// command's string resource under (mode 1) or beside (mode 2) the images,
// none from strings without one, mode 0 as plain loading; button sizes made
// even; single buttons changed after loading; image lists from strips.
#include "controls/FlexToolBar.h"

#include <string>

#include "controls/tests/DrawTest.h"
#include "controls/tests/res/bars_test_ids.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/UiTest.h"

namespace
{
struct ToolBarFixture : ::testing::Test
{
    CFrameWnd* frame = nullptr;
    CFlexToolBar bar;
    void SetUp() override
    {
        // The application object registers itself on construction and is left alive, so later
        // tests find it through AfxGetApp and make no second one.
        if (!AfxGetApp())
            new CWinApp("ToolBarTest");
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "框架", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CRect(0, 0, 500, 300)));
        ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    }
    void TearDown() override
    {
        // No delete follows: a CFrameWnd frees itself when its window is destroyed. The bar's
        // window goes with it as a child, while the bar object belongs to the fixture.
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
    }
    std::string Text(UINT cmd) { return (const char*)bar.GetButtonText(bar.CommandToIndex(cmd)); }
    // The high word of GetButtonStyle holds the button's state, which would disturb the style
    // comparisons.
    UINT Style(UINT cmd) { return LOWORD(bar.GetButtonStyle(bar.CommandToIndex(cmd))); }
    RECT Rect(UINT cmd)
    {
        RECT r{};
        bar.GetItemRect(bar.CommandToIndex(cmd), &r);
        return r;
    }
};

TEST(FlexToolBarTip, TheTooltipPartOfACommandString)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // The text after the last line feed counts: "a\nb\nc" gives "c", not "b" or "b\nc". Without a
    // line feed, or with nothing after it, the result is empty.
    const Case cases[] = {
        {"按当前价格买入\n买入", "买入"},
        {"撤销选中的委托", ""},
        {"状态栏文字\n", ""},
        {"a\nb\nc", "c"},
        {"", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(std::string((const char*)CFlexToolBar::TipPart(k.in)), k.out) << k.in;
    EXPECT_TRUE(CFlexToolBar::TipPart(nullptr).IsEmpty());
}

TEST_F(ToolBarFixture, TextsFromTheCommandStrings)
{
    struct Case
    {
        const char* what;
        int mode;
        bool list; // TBSTYLE_LIST afterwards
        const char* buy;
        const char* sell;
        bool autosize; // on the buttons that got a text
    };
    const Case cases[] = {
        {"mode 0: plain loading", 0, false, "", "", false},
        {"mode 1: texts under the images", 1, false, "买入", "卖出", false},
        {"mode 2: texts beside the images", 2, true, "买入", "卖出", true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // Cleared before loading, so that the bit read back is what LoadToolBar set and not a
        // leftover of an earlier case on the same bar.
        bar.ModifyStyle(TBSTYLE_LIST, 0);
        ASSERT_TRUE(bar.LoadToolBar(IDR_FLEXBAR, k.mode));
        EXPECT_EQ((bar.GetStyle() & TBSTYLE_LIST) != 0, k.list);
        EXPECT_EQ(Text(ID_BAR_BUY), k.buy);
        EXPECT_EQ(Text(ID_BAR_SELL), k.sell);
        EXPECT_EQ(Text(ID_BAR_CANCEL), "") << "a string without a line feed adds no text";
        EXPECT_EQ(Text(ID_BAR_ENDS_IN_LF), "") << "nor one ending in a line feed";
        EXPECT_EQ((Style(ID_BAR_BUY) & TBSTYLE_AUTOSIZE) != 0, k.autosize);
        // This button gets no text, so it stays without the style even in mode 2.
        EXPECT_EQ(Style(ID_BAR_CANCEL) & TBSTYLE_AUTOSIZE, 0u);
        if (k.mode > 0)
        {
            // Every button as large as the largest one.
            DWORD size = (DWORD)bar.SendMessage(TB_GETBUTTONSIZE);
            int widest = 0, highest = 0;
            for (UINT id : {ID_BAR_BUY, ID_BAR_SELL, ID_BAR_CANCEL, ID_BAR_ENDS_IN_LF})
            {
                RECT r = Rect(id);
                // RECT members are LONG and the running maximum is int, so std::max needs its type
                // spelled out.
                widest = std::max<int>(widest, r.right - r.left);
                highest = std::max<int>(highest, r.bottom - r.top);
            }
            // TB_GETBUTTONSIZE packs the width in the low word and the height in the high word.
            EXPECT_EQ((int)LOWORD(size), widest);
            EXPECT_EQ((int)HIWORD(size), highest);
            // Mode 1 alone gives a button without text the full width; in mode 2 the autosized
            // buttons may differ, and just the largest has to match.
            if (k.mode == 1)
                for (UINT id : {ID_BAR_BUY, ID_BAR_CANCEL})
                {
                    RECT r = Rect(id);
                    EXPECT_EQ(r.right - r.left, widest) << "the buttons made even";
                }
            EXPECT_GT(HIWORD(size), 15 + 7 - 1) << "room for the text";
        }
    }
    EXPECT_FALSE(bar.LoadToolBar(999, 2)) << "a missing resource";
}

TEST_F(ToolBarFixture, SingleButtonsChangedAfterLoading)
{
    ASSERT_TRUE(bar.LoadToolBar(IDR_FLEXBAR, 1));
    // An empty string removes the text, whereas a null pointer, as used for the sell button below,
    // keeps it.
    bar.UpdateButtonInfo(ID_BAR_CANCEL, 2, TBSTYLE_BUTTON, "");
    RECT r = Rect(ID_BAR_CANCEL);
    EXPECT_EQ(r.right - r.left, 16 + 6) << "without text: the image's width + 6";
    EXPECT_EQ(Text(ID_BAR_CANCEL), "");

    bar.UpdateButtonInfo(ID_BAR_CANCEL, 1, TBSTYLE_BUTTON, "撤单");
    EXPECT_EQ(Text(ID_BAR_CANCEL), "撤单");
    // TBSTYLE_BUTTON is 0, so the autosize bit was added by the call because a text was given.
    EXPECT_TRUE(Style(ID_BAR_CANCEL) & TBSTYLE_AUTOSIZE);
    UINT id, style;
    int image;
    bar.GetButtonInfo(bar.CommandToIndex(ID_BAR_CANCEL), id, style, image);
    EXPECT_EQ(image, 1);

    bar.UpdateButtonInfo(ID_BAR_SELL, 3, TBSTYLE_BUTTON, nullptr);
    EXPECT_EQ(Text(ID_BAR_SELL), "卖出") << "no text given: kept";
    r = Rect(ID_BAR_SELL);
    // The text was kept, yet the width is 16 + 6 = 22 as for an empty one: it follows the text
    // passed in, not the text the button has.
    EXPECT_EQ(r.right - r.left, 22);

    bar.SetButtonWidth(ID_BAR_BUY, 70);
    r = Rect(ID_BAR_BUY);
    EXPECT_EQ(r.right - r.left, 70);
    int before = (int)bar.SendMessage(TB_BUTTONCOUNT);
    // No button carries this command; the unchanged count shows that none is added for it.
    bar.UpdateButtonInfo(4711, 0, TBSTYLE_BUTTON, "无");
    EXPECT_EQ((int)bar.SendMessage(TB_BUTTONCOUNT), before) << "no button: nothing";
}

TEST_F(ToolBarFixture, ImageListsFromStrips)
{
    ASSERT_TRUE(bar.LoadToolBar(IDR_FLEXBAR, 0));
    // The normal, hot and disabled strips are set in one call, and the loop puts the three
    // resulting lists through the same checks.
    ASSERT_TRUE(
        bar.SetBitmap(IDR_FLEXBAR, IDB_BAR_HOT, IDB_BAR_DISABLED, 16, RGB(192, 192, 192), nullptr));
    for (UINT msg : {TB_GETIMAGELIST, TB_GETHOTIMAGELIST, TB_GETDISABLEDIMAGELIST})
    {
        HIMAGELIST il = (HIMAGELIST)bar.SendMessage(msg);
        ASSERT_NE(il, nullptr) << msg;
        EXPECT_EQ(ImageList_GetImageCount(il), 4) << "the strip cut into 16-pixel images";
        int cx = 0, cy = 0;
        ImageList_GetIconSize(il, &cx, &cy);
        EXPECT_EQ(cx, 16);
        EXPECT_EQ(cy, 15);
        // An unusual background colour makes undrawn pixels recognisable: the corner must keep it,
        // while (7, 7) must lose it, so a wholly transparent image would fail.
        Canvas cv(16, 15, RGB(1, 2, 3));
        ImageList_Draw(il, 0, cv.dc, 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(cv.At(0, 0), RGB(1, 2, 3)) << "the transparent colour is left out";
        EXPECT_NE(cv.At(7, 7), RGB(1, 2, 3));
    }
    // Remembered before the two failing calls, one with a null bitmap and one with an unknown
    // resource id, to show that neither replaces the list already set.
    HIMAGELIST normal = (HIMAGELIST)bar.SendMessage(TB_GETIMAGELIST);
    EXPECT_FALSE(bar.SetBitmap((HBITMAP) nullptr, 16, RGB(255, 0, 255)))
        << "no bitmap: nothing set";
    EXPECT_FALSE(bar.SetBitmap(4242u, 16, RGB(192, 192, 192), nullptr));
    EXPECT_EQ((HIMAGELIST)bar.SendMessage(TB_GETIMAGELIST), normal);
}
} // namespace

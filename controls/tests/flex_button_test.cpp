// CFlexButton: the nine-slice frame per state with its corners and merge
// bits (read back pixel by pixel on a memory surface), check state kept by
// the button, state images with fallback, a double click as two clicks, and
// the tool tip shown after its delay while active.
#include "controls/FlexButton.h"

#include <algorithm>

#include "controls/ControlsModule.h"
#include "controls/ImageButton.h"
#include "controls/res/controls_ids.h"
#include "controls/tests/FormTest.h"

namespace
{
// Fills the canvas before drawing, so a corner pixel still in this colour means the frame left
// that pixel untouched.
const COLORREF kPaper = RGB(10, 200, 30);

// The pixel of the template bitmap: frame `index`, at (x, y) of the frame.
COLORREF TemplatePixel(int bitmap, int index, int x, int y)
{
    // The bitmap is loaded afresh for each pixel read and deleted again below, so the caller owns
    // nothing afterwards.
    HBITMAP bm = LoadBitmap(ControlsModule(), MAKEINTRESOURCE(bitmap));
    HDC screen = GdiCreateScreenDC();
    HDC dc = CreateCompatibleDC(screen);
    // The screen DC only serves as a model for the memory DC, which is independent of it once
    // created, so it can be released at once.
    GdiReleaseSurfaceDC(screen);
    HGDIOBJ old = SelectObject(dc, bm);
    // The frames lie side by side, 22 pixels apart: frame 2 at x 11 is read at column 2 * 22 + 11
    // = 55.
    COLORREF c = GetPixel(dc, index * 22 + x, y);
    // The old object goes back first, because a bitmap cannot be deleted properly while it is
    // still selected into a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
    return c;
}

struct FrameCase
{
    const char* what;
    // One bit per joined side: 0x100 left, 0x200 top, 0x400 right. They combine, so 0x500 is left
    // and right together.
    UINT merge;
    UINT itemState;
    // Set on the button itself before drawing, while itemState is handed to DrawFrame. Both
    // pressed and checked must lead to frame 2.
    bool checked;
    int frame;
    // Expected at the four outer corner pixels: true = the frame's edge, false = the paper.
    bool tl, tr, bl, br;
};

TEST(FlexButtonFrame, CornersStatesAndMergeBits)
{
    FormTestApp();
    // A corner turns square as soon as one side touching it is merged: 0x100 squares both left
    // corners, 0x200 both top ones, and 0x500 leaves no rounded corner at all.
    const FrameCase cases[] = {
        {"normal: rounded corners show the paper", 0, 0, false, 0, false, false, false, false},
        {"merged left: left corners square", 0x100, 0, false, 0, true, false, true, false},
        {"merged right", 0x400, 0, false, 0, false, true, false, true},
        {"merged both sides: a strip", 0x500, 0, false, 0, true, true, true, true},
        {"merged top", 0x200, 0, false, 0, true, true, false, false},
        {"pressed", 0, ODS_SELECTED, false, 2, false, false, false, false},
        {"checked", 0, 0, true, 2, false, false, false, false},
        {"disabled", 0, ODS_DISABLED, false, 3, false, false, false, false},
    };
    const int W = 60, H = 22;
    for (const FrameCase& k : cases)
    {
        SCOPED_TRACE(k.what);
        CFlexButton b;
        b.SetFrameTemplateIndex(0);
        // Fatal on purpose: without a template there is no frame to compare, and the pixel checks
        // below would only add noise.
        ASSERT_NE(b.GetFrameTemplate(), nullptr);
        b.SetFrameMerge(k.merge);
        if (k.checked)
            b.OnSetCheckForTest(1);
        Canvas cv(W, H, kPaper);
        RECT r{0, 0, W, H};
        // The button has no window here; the frame is drawn straight onto the memory surface, so
        // merge bits, check and item state are the inputs that vary between the cases.
        b.DrawFrame(cv.dc, &r, k.itemState);
        // Centre: the template's centre colour of the state's frame.
        EXPECT_EQ(cv.At(W / 2, H / 2), TemplatePixel(IDB_FRAME_TEMPLATE0, k.frame, 11, 11));
        // Edges are the template's border colour.
        COLORREF border = TemplatePixel(IDB_FRAME_TEMPLATE0, k.frame, 11, 0);
        // The top and the bottom edge are compared with the same template pixel, (11, 0), so this
        // holds only while the template's two borders share a colour.
        EXPECT_EQ(cv.At(W / 2, 0), border);
        EXPECT_EQ(cv.At(W / 2, H - 1), border);
        EXPECT_EQ(cv.At(0, H / 2), TemplatePixel(IDB_FRAME_TEMPLATE0, k.frame, 0, 11));
        // Compares with the paper only: a corner expected to be square passes with any other
        // colour, not just the border's.
        EXPECT_EQ(cv.At(0, 0) != kPaper, k.tl);
        EXPECT_EQ(cv.At(W - 1, 0) != kPaper, k.tr);
        EXPECT_EQ(cv.At(0, H - 1) != kPaper, k.bl);
        EXPECT_EQ(cv.At(W - 1, H - 1) != kPaper, k.br);
    }
}

TEST(FlexButtonFrame, TheSecondTemplateIsTheOrangeOne)
{
    CFlexButton b;
    b.SetFrameTemplateIndex(1);
    Canvas cv(30, 22, kPaper);
    RECT r{0, 0, 30, 22};
    b.DrawFrame(cv.dc, &r, ODS_SELECTED);
    // The middle of the 30 x 22 surface, which must show the middle of frame 2, the frame for the
    // pressed state.
    COLORREF c = cv.At(15, 11);
    EXPECT_EQ(c, TemplatePixel(IDB_FRAME_TEMPLATE1, 2, 11, 11));
    EXPECT_GT(GetRValue(c), GetBValue(c)) << "pressed is orange";
    // An index beyond the known templates yields the very same shared object as index 0, not null.
    EXPECT_EQ(CFlexButton::SharedFrameTemplate(5), CFlexButton::SharedFrameTemplate(0));
}

// Opens a dialog with a check box, a push button and a flat button, and attaches a CFlexButton to
// each. The controls must exist before they can be subclassed, so Open comes first; a fatal
// failure in SetUp keeps the test body from running.
struct ButtonForm : ::testing::Test
{
    CFormHost host;
    CFlexButton check, push, flat;
    void SetUp() override
    {
        FormTestApp();
        ASSERT_TRUE(host.Open(FormTemplate({
            FormItem("BUTTON", "记住", 20, WS_TABSTOP | BS_AUTOCHECKBOX, RECT{10, 10, 70, 24}),
            FormItem("BUTTON", "买&入", 21, WS_TABSTOP | BS_PUSHBUTTON, RECT{10, 30, 70, 44}),
            FormItem("BUTTON", "", 22, WS_TABSTOP | BS_PUSHBUTTON | BS_FLAT, RECT{10, 50, 30, 64}),
        })));
        ASSERT_TRUE(check.SubclassDlgItem(20, &host));
        ASSERT_TRUE(push.SubclassDlgItem(21, &host));
        ASSERT_TRUE(flat.SubclassDlgItem(22, &host));
    }
};

TEST_F(ButtonForm, CheckBoxKeepsItsCheckAndIsOwnerDrawn)
{
    // The low four bits of a button's style hold its type. Attaching turns the type into
    // owner-draw, so the original one has to survive in the flex state, where the next line looks
    // for it.
    EXPECT_EQ(check.GetStyle() & 0xF, (DWORD)BS_OWNERDRAW);
    EXPECT_EQ(check.GetFlexState() & 0xF, (DWORD)BS_AUTOCHECKBOX);
    check.SetCheck(1);
    EXPECT_EQ(check.GetCheck(), 1);
    RECT c;
    check.GetClientRect(&c);
    uitest::Click(check.m_hWnd, c.right / 2, c.bottom / 2);
    uitest::Pump();
    EXPECT_EQ(check.GetCheck(), 1) << "a click does not clear it: the owner does";
    EXPECT_TRUE(check.GetFlexState() & FLEXBTN_CHECKED);
}

TEST_F(ButtonForm, DoubleClickCountsAsTwoClicks)
{
    // Drops what came in while the form was set up, so the count below covers these two clicks
    // alone.
    host.notes.clear();
    RECT c;
    push.GetClientRect(&c);
    uitest::Click(push.m_hWnd, c.right / 2, c.bottom / 2);
    // Windows delivers the second press of a double click as WM_LBUTTONDBLCLK instead of
    // WM_LBUTTONDOWN. A button that handled only the latter would report one click; together with
    // the release below, this must give the second.
    push.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(c.right / 2, c.bottom / 2));
    push.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.right / 2, c.bottom / 2));
    uitest::Pump();
    EXPECT_EQ(host.Count(21, BN_CLICKED), 2);
}

TEST_F(ButtonForm, FlatButtonShowsOnlyItsBackgroundUntilHot)
{
    QImage before = uitest::RenderWindow(flat.m_hWnd);
    ASSERT_FALSE(before.isNull());
    QRgb corner = before.pixel(0, 0),
         centre = before.pixel(before.width() / 2, before.height() / 2);
    EXPECT_EQ(corner, centre) << "no frame: all one background";
    // Sent directly, so the test need not wait for the system's hover time. WM_MOUSELEAVE below
    // undoes the hot state in the same way.
    flat.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(2, 2));
    QImage hot = uitest::RenderWindow(flat.m_hWnd);
    EXPECT_NE(hot.pixel(hot.width() / 2, 0), hot.pixel(hot.width() / 2, hot.height() / 2))
        << "hot: the frame's edge differs from its face";
    EXPECT_TRUE(flat.GetFlexState() & FLEXBTN_HOT);
    flat.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(flat.GetFlexState() & FLEXBTN_HOT);
}

TEST_F(ButtonForm, StateImagesFallBackToTheFirst)
{
    // A strip of two 8x8 images, red and blue, on magenta.
    HBITMAP strip = MakeBitmap(16, 8, RGB(255, 0, 0));
    {
        HDC screen = GdiCreateScreenDC();
        HDC dc = CreateCompatibleDC(screen);
        GdiReleaseSurfaceDC(screen);
        HGDIOBJ old = SelectObject(dc, strip);
        // Covers the second image only, columns 8 to 15, since the right edge of a RECT is
        // exclusive. Columns 0 to 7 stay red.
        RECT r{8, 0, 16, 8};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &r, blue);
        DeleteObject(blue);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    flat.SetBitmap(strip, RGB(255, 0, 255), 2);
    // The caller's handle is gone before the button is first drawn with the images, so drawing
    // must not depend on it.
    DeleteObject(strip);
    // The disabled state asks for image 3, but the strip has only images 0 and 1. Red in the
    // centre then means image 0 was taken, blue would mean image 1.
    flat.EnableWindow(FALSE);
    QImage img = uitest::RenderWindow(flat.m_hWnd);
    QColor mid = img.pixelColor(img.width() / 2, img.height() / 2);
    EXPECT_EQ(mid.red(), 255) << "disabled (image 3) falls back to image 0";
    EXPECT_EQ(mid.blue(), 0);
}
} // namespace

namespace
{
// A clock moved by hand, so the tip's delay passes without real waiting. TipTicks hands it to the
// tick count source.
DWORD g_tipTicks = 1000;
DWORD TipTicks()
{
    return g_tipTicks;
}

// Collects the tool tip windows among the top-level windows. The callback returns TRUE to keep the
// enumeration going, and the vector travels through the LPARAM.
std::vector<HWND> ToolTipWindows()
{
    std::vector<HWND> v;
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL
        {
            char cls[32] = "";
            ::GetClassName(h, cls, sizeof cls);
            if (!strcmp(cls, TOOLTIPS_CLASS))
                ((std::vector<HWND>*)lp)->push_back(h);
            return TRUE;
        },
        (LPARAM)&v);
    return v;
}
} // namespace

// The button's tool tip: made once by the first text, shown after the tip's
// delay while the mouse rests on the button and the tip is active, gone on a
// press; the messages reach it through the button's pre-translation.
TEST_F(ButtonForm, ToolTipShowsAfterItsDelayWhileActive)
{
    SetTickCountSource(&TipTicks);
    // Tips of other windows may already exist, so the test counts from this list and later finds
    // its own tip as the handle missing from it.
    std::vector<HWND> before = ToolTipWindows();
    push.SetToolTipText(nullptr, TRUE);
    EXPECT_EQ(ToolTipWindows().size(), before.size()) << "no text, no tip";
    // The move is posted, not sent, so that it passes through the message loop and its
    // pre-translation. The first pump starts the delay, then the clock jumps 1000 ticks, and the
    // second pump lets the tip find its delay expired.
    auto hover = [&] {
        ::PostMessage(push.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        uitest::Pump();
        g_tipTicks += 1000;
        uitest::Pump();
    };
    const struct
    {
        const char* text;
        BOOL activate;
        bool shown;
    } steps[] = {{"买入股权", FALSE, false}, {"买入股权", TRUE, true}, {"卖出股权", FALSE, false}};
    HWND tip = nullptr;
    for (const auto& st : steps)
    {
        push.SetToolTipText(st.text, st.activate);
        std::vector<HWND> now = ToolTipWindows();
        ASSERT_EQ(now.size(), before.size() + 1) << st.text << ": one tip, made by the first text";
        for (HWND h : now)
            if (std::find(before.begin(), before.end(), h) == before.end())
                tip = h;
        // Still one tool after the second and third text: a new text replaces the old one instead
        // of registering another tool.
        EXPECT_EQ(::SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
        hover();
        EXPECT_EQ(::IsWindowVisible(tip) != FALSE, st.shown) << st.text << " active " << st.activate;
        // Moving away clears the hover, so the next step starts afresh.
        ::PostMessage(push.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::PostMessage(push.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        uitest::Pump();
        EXPECT_FALSE(::IsWindowVisible(tip)) << "a press pops the tip";
    }
    SetTickCountSource(nullptr);
}

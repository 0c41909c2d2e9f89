// The status bar control as a main window uses it: parts and their
// rectangles, texts with their border kinds, owner-drawn parts, the simple
// mode, bad input refused, and the bar's place at the bottom of its parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/tests/res/toolbar_ids.h"

namespace
{
// Points at a vector on the running test's stack, so the test clears it when it has finished.
// While it is null, WM_DRAWITEM falls through to DefWindowProc.
std::vector<DRAWITEMSTRUCT>* g_draws = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DRAWITEM && g_draws)
    {
        // The struct is copied because the sender's pointer is good only while the message is
        // being handled. The checks made later use its identifiers and rectangle, not its device
        // context.
        g_draws->push_back(*(DRAWITEMSTRUCT*)lp);
        return TRUE;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeParent(int w, int h)
{
    // A class name can be registered once in a process, and several tests here make this parent,
    // so the flag skips registration after the first call.
    static bool done = false;
    if (!done)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &ParentProc;
        wc.lpszClassName = "StatusParent";
        RegisterClass(&wc);
        done = true;
    }
    // A popup without border or caption has a client area as large as the window, which is why the
    // tests can expect a bar in a 400 by 300 parent to end at exactly 400 and 300.
    return CreateWindowEx(0, "StatusParent", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                          nullptr, nullptr, nullptr);
}

RECT InParent(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    // The RECT is passed as two POINTs, its top left and bottom right corners, and both go from
    // screen to parent coordinates in one call.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), (POINT*)&r, 2);
    return r;
}

RECT PartRect(HWND bar, int i)
{
    // Starts at -1 so that a rectangle the control did not fill in cannot pass for a real one
    // beginning at 0.
    RECT r{-1, -1, -1, -1};
    SendMessage(bar, SB_GETRECT, (WPARAM)i, (LPARAM)&r);
    return r;
}
} // namespace

TEST(StatusBar, PartsAndTheirRectangles)
{
    HWND parent = MakeParent(400, 300);
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              (HMENU)9, nullptr, nullptr);
    CStatusBarCtrl* sb = (CStatusBarCtrl*)CWnd::FromHandle(bar);
    // One part to the end to begin with.
    int rights[4] = {};
    // A right edge of -1 means that the part runs to the end of the bar.
    EXPECT_EQ(sb->GetParts(4, rights), 1);
    EXPECT_EQ(rights[0], -1);
    int parts[] = {100, 250, -1};
    ASSERT_TRUE(sb->SetParts(3, parts));
    EXPECT_EQ(sb->GetParts(0, nullptr), 3);
    // The result is the number of parts the bar has, not the number copied: room for two edges
    // still gives 3, and rights[1] is the second edge, 250.
    EXPECT_EQ(sb->GetParts(2, rights), 3);
    EXPECT_EQ(rights[1], 250);
    int borders[3] = {};
    ASSERT_TRUE(sb->GetBorders(borders));
    RECT c;
    GetClientRect(bar, &c);
    struct
    {
        // A part after the first starts borders[2] past the edge before it. With a gap of 2, part
        // 1 would run from 102 to 250, and the last part from 252 to the bar's end at 400.
        int part, left, right;
    } cases[] = {{0, 0, 100}, {1, 100 + borders[2], 250}, {2, 250 + borders[2], 400}};
    for (auto& k : cases)
    {
        RECT r = PartRect(bar, k.part);
        EXPECT_EQ(r.left, k.left) << "part " << k.part;
        EXPECT_EQ(r.right, k.right) << "part " << k.part;
        EXPECT_EQ(r.top, borders[1]);
        EXPECT_EQ(r.bottom, c.bottom - borders[1]);
    }
    RECT r;
    // Parts count from 0, so 3 is the first index past the end.
    EXPECT_FALSE(sb->GetRect(3, &r));
    // A size grip keeps the last part off the bar's corner; parts right of
    // the bar's end are cut there.
    SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | SBARS_SIZEGRIP);
    // The grip is a square as wide as the bar is high. A bar 20 high would end its last part at
    // 380 instead of 400.
    EXPECT_EQ(PartRect(bar, 2).right, 400 - c.bottom);
    int wide[] = {100, 900};
    sb->SetParts(2, wide);
    EXPECT_EQ(PartRect(bar, 1).right, 400 - c.bottom);
    // Bad counts are refused and change nothing.
    EXPECT_FALSE(sb->SetParts(0, wide));
    // The control takes at most 256 parts. The array has just two entries, so the count has to be
    // refused before any edge is read.
    EXPECT_FALSE(sb->SetParts(300, wide));
    EXPECT_FALSE(sb->SetParts(2, nullptr));
    EXPECT_EQ(sb->GetParts(0, nullptr), 2);
    DestroyWindow(parent);
}

TEST(StatusBar, TextsTypesAndOwnerDraw)
{
    std::vector<DRAWITEMSTRUCT> draws;
    g_draws = &draws;
    HWND parent = MakeParent(400, 300);
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "就绪", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              (HMENU)9, nullptr, nullptr);
    CStatusBarCtrl* sb = (CStatusBarCtrl*)CWnd::FromHandle(bar);
    EXPECT_EQ(sb->GetText(0), CString("就绪")) << "the window text is the first part";
    int parts[] = {120, 240, -1};
    sb->SetParts(3, parts);
    EXPECT_EQ(sb->GetText(0), CString("就绪")) << "kept parts keep their texts";
    struct
    {
        int part;
        int type;
        const char* text;
    } cases[] = {
        {0, 0, "连接正常"}, {1, SBT_POPOUT, "委托 12 笔"}, {2, SBT_NOBORDERS, "左\t中\t右"}};
    for (auto& k : cases)
    {
        // Each case is written once and read back through the wrapper and through the raw message.
        // The tabs in the last text divide it into left, centred and right-aligned pieces, and
        // they must come back unchanged.
        ASSERT_TRUE(sb->SetText(k.text, k.part, k.type));
        int type = -1;
        EXPECT_EQ(sb->GetText(k.part, &type), CString(k.text));
        EXPECT_EQ(type, k.type);
        // The length counts bytes, as strlen does, not characters, which matters for these
        // multibyte texts.
        EXPECT_EQ(sb->GetTextLength(k.part), (int)strlen(k.text));
        LRESULT r = SendMessage(bar, SB_GETTEXTLENGTH, (WPARAM)k.part, 0);
        // The result packs two values: the text length in the low word and the border kind in the
        // high word.
        EXPECT_EQ(HIWORD(r), k.type);
    }
    EXPECT_FALSE(sb->SetText("越界", 3, 0));
    SetWindowText(bar, "新的第一格");
    EXPECT_EQ(sb->GetText(0), CString("新的第一格"));
    // An owner-drawn part keeps a value, not a text, and is drawn by the parent.
    SendMessage(bar, SB_SETTEXT, 1 | SBT_OWNERDRAW, (LPARAM)0x1234);
    // For an owner-drawn part the stored value is itself the message's result, so no buffer is
    // passed.
    EXPECT_EQ(SendMessage(bar, SB_GETTEXT, 1, 0), 0x1234);
    EXPECT_EQ(sb->GetTextLength(1), 0);
    // Rendering the parent paints the bar too, and that is what sends WM_DRAWITEM to ParentProc
    // and fills draws.
    uitest::RenderWindow(parent);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].itemID, 1u);
    EXPECT_EQ(draws[0].itemData, 0x1234u);
    EXPECT_EQ(draws[0].hwndItem, bar);
    EXPECT_EQ(draws[0].CtlID, 9u);
    RECT part = PartRect(bar, 1);
    // The drawing rectangle may lie inside the part's borders, so it is checked for staying within
    // the part rather than for being equal to it.
    EXPECT_GE(draws[0].rcItem.left, part.left);
    EXPECT_LE(draws[0].rcItem.right, part.right);
    g_draws = nullptr;
    DestroyWindow(parent);
}

TEST(StatusBar, SimpleModeKeepsThePartsTexts)
{
    HWND parent = MakeParent(300, 200);
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              (HMENU)9, nullptr, nullptr);
    CStatusBarCtrl* sb = (CStatusBarCtrl*)CWnd::FromHandle(bar);
    int parts[] = {100, -1};
    sb->SetParts(2, parts);
    sb->SetText("一", 0, 0);
    sb->SetText("二", 1, 0);
    sb->SetSimple(TRUE);
    EXPECT_TRUE(sb->IsSimple());
    // The simple text has a place of its own under SB_SIMPLEID, so writing it leaves parts 0 and 1
    // alone.
    sb->SetText("菜单提示", SB_SIMPLEID, 0);
    // In simple mode part 0 reports the whole bar, 0 to 300. Its own right edge of 100 comes back
    // once the mode is off.
    RECT r = PartRect(bar, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(sb->GetText(SB_SIMPLEID), CString("菜单提示"));
    sb->SetSimple(FALSE);
    EXPECT_EQ(sb->GetText(0), CString("一"));
    EXPECT_EQ(sb->GetText(1), CString("二"));
    EXPECT_EQ(PartRect(bar, 0).right, 100);
    DestroyWindow(parent);
}

TEST(StatusBar, PlacesItselfInItsParent)
{
    HWND parent = MakeParent(400, 300);
    HWND bottom = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                 (HMENU)9, nullptr, nullptr);
    RECT r = InParent(bottom);
    int height = r.bottom - r.top;
    // The exact height depends on the font, so this sets just a floor. The measured height is used
    // again below to show that a resize leaves it alone.
    EXPECT_GT(height, 10);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    // The parent changes size and passes its WM_SIZE on.
    SetWindowPos(parent, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    // Both parameters are zero, so the bar must take the new size from its parent and not from the
    // message.
    SendMessage(bottom, WM_SIZE, 0, 0);
    r = InParent(bottom);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 350);
    EXPECT_EQ(r.bottom - r.top, height);
    // A least height of the drawing area makes the bar higher.
    SendMessage(bottom, SB_SETMINHEIGHT, 40, 0);
    // SB_SETMINHEIGHT needs a WM_SIZE after it to take effect.
    SendMessage(bottom, WM_SIZE, 0, 0);
    int borders[3];
    SendMessage(bottom, SB_GETBORDERS, 0, (LPARAM)borders);
    r = InParent(bottom);
    // The minimum covers the drawing area alone, with the top and bottom borders added: borders of
    // 2 would give 44. The bottom edge stays at 350, so the bar grows upwards.
    EXPECT_EQ(r.bottom - r.top, 40 + 2 * borders[1]);
    EXPECT_EQ(r.bottom, 350);
    // CCS_TOP at the top; CCS_NORESIZE where it was put.
    HWND top = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_TOP, 0, 0, 0, 0,
                              parent, (HMENU)10, nullptr, nullptr);
    r = InParent(top);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 500);
    HWND fixed = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE, 10,
                                20, 100, 30, parent, (HMENU)11, nullptr, nullptr);
    // This same message moves a bar without CCS_NORESIZE to the parent's edge. Here x stays 10 and
    // the right edge 10 + 100 = 110.
    SendMessage(fixed, WM_SIZE, 0, 0);
    r = InParent(fixed);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 110);
    DestroyWindow(parent);
}

namespace
{
// Holds the hit code and screen position of each press that reaches the parent, while a test has
// set it.
std::vector<std::pair<WPARAM, LPARAM>>* g_ncPresses = nullptr;

LRESULT CALLBACK SizableProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NCLBUTTONDOWN && g_ncPresses)
    {
        g_ncPresses->emplace_back(wp, lp);
        // The press stops here, because DefWindowProc would start the modal sizing loop and the
        // test would wait in it.
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}
} // namespace

TEST(StatusBar, SizeGripSizesTheWindowItSitsIn)
{
    std::vector<std::pair<WPARAM, LPARAM>> presses;
    g_ncPresses = &presses;
    WNDCLASS wc{};
    wc.lpfnWndProc = &SizableProc;
    wc.lpszClassName = "SizableStatusParent";
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, "SizableStatusParent", "", WS_POPUP | WS_THICKFRAME | WS_VISIBLE,
                              0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                              0, 0, top, (HMENU)9, nullptr, nullptr);
    RECT c;
    GetClientRect(bar, &c);
    auto hit = [&](int x, int y)
    {
        // WM_NCHITTEST carries screen coordinates, so the bar's client point is converted first.
        POINT p{x, y};
        ClientToScreen(bar, &p);
        return SendMessage(bar, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    };
    EXPECT_EQ(hit(c.right - 3, c.bottom - 3), HTBOTTOMRIGHT);
    // Two pixels left of the grip's square. With a client area 390 by 20 the grip starts at 370
    // and this point is at 368.
    EXPECT_EQ(hit(c.right - c.bottom - 2, c.bottom - 3), HTCLIENT);
    EXPECT_EQ(hit(10, 5), HTCLIENT);
    // The press on the grip goes to the window it sizes.
    POINT corner{c.right - 3, c.bottom - 3};
    ClientToScreen(bar, &corner);
    SendMessage(bar, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(corner.x, corner.y));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].first, (WPARAM)HTBOTTOMRIGHT);
    EXPECT_EQ(presses[0].second, MAKELPARAM(corner.x, corner.y));
    // A window that cannot be sized has no sizing grip.
    SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) & ~WS_THICKFRAME);
    // The bar still has SBARS_SIZEGRIP, so the answer must depend on the parent's present style at
    // the time of the hit test.
    EXPECT_EQ(hit(c.right - 3, c.bottom - 3), HTCLIENT);
    g_ncPresses = nullptr;
    DestroyWindow(top);
}

// ---- the framework's status bar in a frame ----
namespace
{
// The tests set the two fields, and the handlers pass them to the panes when the bar asks for an
// update. A null orders leaves that pane's text as it is.
class CStatusFrame : public CFrameWnd
{
public:
    BOOL linkUp = TRUE;
    const char* orders = nullptr;
    afx_msg void OnUpdateLink(CCmdUI* ui) { ui->Enable(linkUp); }
    afx_msg void OnUpdateOrders(CCmdUI* ui)
    {
        if (orders)
            ui->SetText(orders);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CStatusFrame, CFrameWnd)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_LINK, OnUpdateLink)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_ORDERS, OnUpdateOrders)
END_MESSAGE_MAP()

int TextWidth(const char* s)
{
    HDC dc = GetDC(nullptr);
    // The widths expected below hold only if the bar measures its panes in this same font.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz{};
    GetTextExtentPoint32(dc, s, (int)strlen(s), &sz);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return sz.cx;
}
} // namespace

TEST(FrameStatusBar, IndicatorsPanesAndTheStretchingPane)
{
    // Made with new and not deleted by the test, because a CFrameWnd deletes itself after its
    // window is destroyed.
    auto* f = new CStatusFrame;
    ASSERT_TRUE(
        f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(f));
    EXPECT_TRUE(bar.GetStyle() & SBARS_SIZEGRIP) << "the frame can be sized";
    const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_ORDERS, ID_INDICATOR_LINK};
    // Each indicator's ID also names a string resource, which gives its pane its first text and
    // its width.
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_LINK), 2);
    EXPECT_EQ(bar.GetItemID(1), (UINT)ID_INDICATOR_ORDERS);
    EXPECT_EQ(bar.GetPaneText(2), CString("已连接"));
    // The frame places its control bars during layout, so this must run before the rectangles are
    // measured.
    f->RecalcLayout();
    CRect c, r;
    f->GetClientRect(&c);
    bar.GetWindowRect(&r);
    f->ScreenToClient(&r);
    EXPECT_EQ(r.bottom, c.bottom);
    EXPECT_EQ(r.Width(), c.Width());
    EXPECT_EQ(r.Height(), bar.CalcFixedLayout(FALSE, TRUE).cy);
    // Text panes are as wide as their texts; the separator pane takes the
    // rest up to the size grip.
    CRect grip;
    // Despite its name, this is the bar's whole client area. Its height serves as the grip's
    // width.
    bar.GetClientRect(&grip);
    CRect p0, p1, p2;
    bar.GetItemRect(0, &p0);
    bar.GetItemRect(1, &p1);
    bar.GetItemRect(2, &p2);
    EXPECT_EQ(p1.Width(), TextWidth("委托 0 笔") + 6);
    EXPECT_EQ(p2.Width(), TextWidth("已连接") + 6);
    EXPECT_EQ(p2.right, grip.right - grip.Height());
    EXPECT_EQ(p0.left, 0);
    EXPECT_EQ(p0.right + 2, p1.left);
    // The frame grows: the separator pane grows with it.
    f->SetWindowPos(nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
    CRect wider;
    bar.GetItemRect(0, &wider);
    // The frame went from 500 to 600 wide, and the separator pane takes all 100 because the text
    // panes keep their widths.
    EXPECT_EQ(wider.Width(), p0.Width() + 100);
    // The frame's messages show in the separator pane.
    f->SendMessage(WM_SETMESSAGESTRING, ID_ORDER_BUY, 0);
    EXPECT_EQ(bar.GetPaneText(0), CString("按当前价格买入"));
    EXPECT_EQ(bar.GetStatusBarCtrl().GetText(0), CString("按当前价格买入"));
    char text[64] = {};
    bar.GetWindowText(text, sizeof(text));
    EXPECT_STREQ(text, "按当前价格买入");
    // Pane info: a wider, raised pane.
    bar.SetPaneInfo(1, ID_INDICATOR_ORDERS, SBPS_POPOUT, 80);
    bar.GetItemRect(1, &p1);
    // The given width of 80 is for the text, and the pane adds the same 6 as above: 80 + 6 = 86.
    EXPECT_EQ(p1.Width(), 86);
    int type = 0;
    bar.GetStatusBarCtrl().GetText(1, &type);
    EXPECT_EQ(type, SBT_POPOUT);
    UINT id, style;
    int width;
    bar.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(id, (UINT)ID_INDICATOR_ORDERS);
    EXPECT_EQ(style, (UINT)SBPS_POPOUT);
    EXPECT_EQ(width, 80);
    // A missing string refuses the indicators and keeps the panes.
    const UINT bad[] = {ID_SEPARATOR, ID_INDICATOR_MISSING};
    // One ID without a string refuses the whole array, so the count stays 3 and does not become 2.
    EXPECT_FALSE(bar.SetIndicators(bad, 2));
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_FALSE(bar.SetPaneText(7, "越界"));
    f->DestroyWindow();
}

TEST(FrameStatusBar, PanesFollowTheFramesHandlersAtIdleTime)
{
    auto* f = new CStatusFrame;
    ASSERT_TRUE(
        f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(f));
    const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_ORDERS, ID_INDICATOR_LINK};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    f->linkUp = FALSE;
    f->orders = "委托 3 笔";
    // Does the work of an idle pass: the bar receives the message and has the frame's handlers
    // update its panes.
    f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_TRUE(bar.GetPaneStyle(2) & SBPS_DISABLED);
    // The framework's bar and the control beneath it hold separate texts. Disabling blanks the
    // control's copy and leaves the pane's, which is why the text returns below without being set
    // again.
    EXPECT_EQ(bar.GetStatusBarCtrl().GetText(2), CString("")) << "a disabled pane shows nothing";
    EXPECT_EQ(bar.GetPaneText(2), CString("已连接")) << "but keeps its text";
    EXPECT_EQ(bar.GetStatusBarCtrl().GetText(1), CString("委托 3 笔"));
    f->linkUp = TRUE;
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_FALSE(bar.GetPaneStyle(2) & SBPS_DISABLED);
    EXPECT_EQ(bar.GetStatusBarCtrl().GetText(2), CString("已连接"));
    f->DestroyWindow();
}

// The tool bar control as the framework's tool bar and the text-button tool
// bar drive it: button rectangles for image-only, text-below, list,
// autosize, mixed, drop-down and separator buttons; clicks ending in
// WM_COMMAND and TBN_DROPDOWN; states and group buttons; button info;
// tips asked of the owner; normal, hot and disabled images; custom draw;
// and a TOOLBAR resource loaded with its bitmap.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/gdi/ImageList.h"
#include "platform/ui/tests/res/toolbar_ids.h"

namespace
{
// What OwnerProc and a test share. OwnerProc appends to the vectors; the test sets the other
// fields beforehand to choose the owner's answers. Notification structures are stored as copies,
// because the originals belong to the sender and need last no longer than the message.
struct OwnerLog
{
    std::vector<std::pair<WORD, WORD>> commands; // (id, code)
    std::vector<HWND> commandFrom;
    std::vector<NMTOOLBAR> dropDowns;
    LRESULT dropDownAnswer = TBDDRET_DEFAULT;
    std::vector<UINT_PTR> tipRequests;
    std::string tipAnswer; // empty: the owner gives no text
    std::vector<DWORD_PTR> itemDraws;
    // Compared with dwItemSpec, which for a tool bar is the button's command id and not its index.
    DWORD_PTR skipItem = 0;
    bool customDraw = false;
    bool destroyOnCommand = false;
    std::vector<NMTBHOTITEM> hotChanges;
    // Returned for TBN_HOTITEMCHANGE: nonzero keeps the hot item as it is, zero lets the change
    // happen.
    LRESULT refuseHot = 0;
};
// The window procedure has no other way to reach a test's local log. It must be null or point to a
// live log; while it is null, OwnerProc leaves commands and notifications to DefWindowProc.
OwnerLog* g_log = nullptr;

// Plays the owner of the bar: it records what the bar tells it and answers with the values set in
// the log. Messages other than WM_COMMAND and WM_NOTIFY take the default path, WM_SIZE among them,
// so the owner does not resize its bar by itself.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (g_log && m == WM_COMMAND)
    {
        g_log->commands.emplace_back(LOWORD(wp), HIWORD(wp));
        g_log->commandFrom.push_back((HWND)lp);
        // Destroys the bar while it is still inside the click handling that sent this command. The
        // command is logged first, so the test can still read it.
        if (g_log->destroyOnCommand)
            DestroyWindow((HWND)lp);
        return 0;
    }
    if (g_log && m == WM_NOTIFY)
    {
        auto* nm = (NMHDR*)lp;
        if (nm->code == TBN_DROPDOWN)
        {
            g_log->dropDowns.push_back(*(NMTOOLBAR*)lp);
            return g_log->dropDownAnswer;
        }
        if (nm->code == TBN_HOTITEMCHANGE)
        {
            g_log->hotChanges.push_back(*(NMTBHOTITEM*)lp);
            return g_log->refuseHot;
        }
        // For a tool bar's tips idFrom is the command id of the button. With an empty tipAnswer
        // the structure goes back untouched, which tells the bar that the owner has no text. A
        // longer text is cut to szText and still ended.
        if (nm->code == TTN_NEEDTEXT)
        {
            g_log->tipRequests.push_back(nm->idFrom);
            auto* di = (NMTTDISPINFO*)lp;
            if (!g_log->tipAnswer.empty())
                snprintf(di->szText, sizeof(di->szText), "%s", g_log->tipAnswer.c_str());
            return 0;
        }
        // Custom draw takes two steps: the answer to CDDS_PREPAINT must ask for item
        // notifications, or CDDS_ITEMPREPAINT never comes. With customDraw off the 0 below equals
        // CDRF_DODEFAULT, and the bar paints as usual.
        if (nm->code == NM_CUSTOMDRAW && g_log->customDraw)
        {
            auto* cd = (NMCUSTOMDRAW*)lp;
            if (cd->dwDrawStage == CDDS_PREPAINT)
                return CDRF_NOTIFYITEMDRAW;
            if (cd->dwDrawStage == CDDS_ITEMPREPAINT)
            {
                g_log->itemDraws.push_back(cd->dwItemSpec);
                return cd->dwItemSpec == g_log->skipItem ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
            }
        }
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

// Creates the owner window. The class is registered once per process, since a second registration
// under the same name fails. WS_POPUP gives no caption or frame, so the client area has the full w
// by h, and tests compare the bar's width with it directly.
HWND MakeOwner(int w = 400, int h = 200)
{
    static bool done = false;
    if (!done)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = "ToolBarOwner";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClass(&wc);
        done = true;
    }
    return CreateWindowEx(0, "ToolBarOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                          nullptr, nullptr, nullptr);
}

// A bar placed by its owner's code (the framework's way), 16 x 15 images.
HWND MakeBar(HWND owner, DWORD style = 0)
{
    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the 380 x 60 given here, and CCS_NODIVIDER drops the
    // two pixels above the buttons, so that their rectangles start at y = 0.
    return CreateWindowEx(0, TOOLBARCLASSNAME, "",
                          WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER |
                              style,
                          0, 0, 380, 60, owner, (HMENU)7, nullptr, nullptr);
}

// Fills a button that is enabled from the start. iString takes either a pointer to the text or an
// index into the bar's strings, and -1 stands for no text. For a separator iBitmap is a width, so
// the default 0 leaves the bar's own separator width, 8 pixels in the layout test.
TBBUTTON Btn(int cmd, BYTE style = BTNS_BUTTON, const char* text = nullptr, int image = 0)
{
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = cmd;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = style;
    b.iString = text ? (INT_PTR)text : -1;
    return b;
}

// Measures with the font the expected rectangles assume, so the expectations follow the fonts of
// the machine instead of fixed numbers. The old font is selected back before the screen DC is
// released.
int TextWidth(const char* s)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz{};
    GetTextExtentPoint32(dc, s, (int)strlen(s), &sz);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return sz.cx;
}

int LineHeight()
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

// The rectangle starts at -1 on all sides, so that a message that fills nothing in is not mistaken
// for a button at the origin.
RECT ItemRect(HWND bar, int i)
{
    RECT r{-1, -1, -1, -1};
    SendMessage(bar, TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
    return r;
}

// Sends the three messages straight to the window procedure, so no message loop has to run. The
// move between press and release lets the bar notice that the pointer has left the button when the
// two points differ.
void Press(HWND bar, int x, int y, int upX, int upY)
{
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(upX, upY));
    SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(upX, upY));
}

// Clicks the centre of button i, an index and not a command id. A button of 23 x 22 at the origin
// is clicked at (11, 11).
void ClickAt(HWND bar, int i)
{
    RECT r = ItemRect(bar, i);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Press(bar, x, y, x, y);
}

// An image list of solid squares, one colour each.
HIMAGELIST SolidList(std::initializer_list<COLORREF> colours)
{
    // The images have the bar's default size of 16 x 15. The caller owns the returned list and has
    // to call ImageList_Destroy.
    HIMAGELIST il = ImageList_Create(16, 15, ILC_COLOR32, 4, 4);
    HDC screen = GetDC(nullptr);
    for (COLORREF c : colours)
    {
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(screen, 16, 15);
        HGDIOBJ old = SelectObject(mem, bm);
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, 16, 15};
        FillRect(mem, &r, b);
        DeleteObject(b);
        // A bitmap must not be selected into a DC while ImageList_Add reads it. The list keeps its
        // own copy of the pixels, so `bm` can be deleted in each round.
        SelectObject(mem, old);
        ImageList_Add(il, bm, nullptr);
        DeleteObject(bm);
        DeleteDC(mem);
    }
    ReleaseDC(nullptr, screen);
    return il;
}

// COLORREF keeps red in its lowest byte and QRgb in bits 16 to 23, so the values cannot be
// compared directly. qRgb also sets the alpha to 255, which is why callers mask both sides with
// 0xFFFFFF.
QRgb Rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
} // namespace

// ---- layout ----
TEST(ToolBar, LayoutRectangles)
{
    HWND owner = MakeOwner(); // the first window starts the window manager
    static const char* kBuy = "买入";
    static const char* kCancelAll = "全部撤单";
    const int twBuy = TextWidth(kBuy), twAll = TextWidth(kCancelAll);
    const int lh = LineHeight();
    struct Case
    {
        const char* name;
        DWORD style;
        DWORD exStyle;
        std::vector<TBBUTTON> buttons;
        std::vector<RECT> expect;
    };
    // For a separator iBitmap is the width. In the first case the edges run 23, 46, then 54 after
    // the default 8, 77, then 97 after these 20, and 120.
    TBBUTTON wideSep = Btn(0, BTNS_SEP);
    wideSep.iBitmap = 20;
    // Heights: an image of 15 plus 7 of padding makes 22. Text below adds a line and 1 more pixel;
    // text to the right needs only the taller of image and line, plus 7.
    const int belowH = 15 + 7 + lh + 1, listH = std::max(15, lh) + 7;
    // Without BTNS_AUTOSIZE the buttons share one width, taken from the widest text; that is why
    // the short text gets belowW or listW as well. Beside the image a text costs its own width
    // plus a gap of 4.
    const int belowW = std::max(16, twAll) + 7;
    const int listW = 16 + 7 + twAll + 4;
    // Each case lists one rectangle per button, in order. In the drop-down case the split button
    // is 23 + 14 = 37 wide and the whole drop-down 23 + 10 = 33, so the edges are 37, 70 and 93.
    std::vector<Case> cases = {
        {"images only, a separator of default and one of given width",
         0,
         0,
         {Btn(1), Btn(2), Btn(0, BTNS_SEP), Btn(3), wideSep, Btn(4)},
         {{0, 0, 23, 22},
          {23, 0, 46, 22},
          {46, 0, 54, 22},
          {54, 0, 77, 22},
          {77, 0, 97, 22},
          {97, 0, 120, 22}}},
        {"text below: every button as wide as the widest text",
         0,
         0,
         {Btn(1, BTNS_BUTTON, kBuy), Btn(2, BTNS_BUTTON, kCancelAll)},
         {{0, 0, belowW, belowH}, {belowW, 0, 2 * belowW, belowH}}},
        {"text to the right",
         TBSTYLE_LIST,
         0,
         {Btn(1, BTNS_BUTTON, kBuy), Btn(2, BTNS_BUTTON, kCancelAll)},
         {{0, 0, listW, listH}, {listW, 0, 2 * listW, listH}}},
        {"autosize buttons take their own width",
         TBSTYLE_LIST,
         0,
         {Btn(1, BTNS_AUTOSIZE, kBuy), Btn(2, BTNS_AUTOSIZE, kCancelAll), Btn(3, BTNS_AUTOSIZE)},
         {{0, 0, 16 + 7 + twBuy + 4, listH},
          {16 + 7 + twBuy + 4, 0, 2 * (16 + 7 + 4) + twBuy + twAll, listH},
          {2 * (16 + 7 + 4) + twBuy + twAll, 0, 2 * (16 + 7 + 4) + twBuy + twAll + 23, listH}}},
        {"mixed: only BTNS_SHOWTEXT shows its text",
         TBSTYLE_LIST,
         TBSTYLE_EX_MIXEDBUTTONS,
         {Btn(1, BTNS_AUTOSIZE | BTNS_SHOWTEXT, kBuy), Btn(2, BTNS_AUTOSIZE, kCancelAll)},
         {{0, 0, 16 + 7 + twBuy + 4, listH},
          {16 + 7 + twBuy + 4, 0, 16 + 7 + twBuy + 4 + 23, listH}}},
        {"drop-down arrows: a split part and a whole drop-down",
         0,
         TBSTYLE_EX_DRAWDDARROWS,
         {Btn(1, BTNS_DROPDOWN), Btn(2, BTNS_WHOLEDROPDOWN), Btn(3)},
         {{0, 0, 37, 22}, {37, 0, 70, 22}, {70, 0, 93, 22}}},
        {"drop-down without DRAWDDARROWS has no arrow part",
         0,
         0,
         {Btn(1, BTNS_DROPDOWN), Btn(2)},
         {{0, 0, 23, 22}, {23, 0, 46, 22}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND bar = MakeBar(owner, c.style);
        SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // A mask of 0 in wParam means that all the extended styles are taken from lParam, so a
        // case with 0 clears them.
        SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, (LPARAM)c.exStyle);
        SendMessage(bar, TB_ADDBUTTONS, c.buttons.size(), (LPARAM)c.buttons.data());
        // Fatal on a mismatch, because the loop below asks for rectangles by index and would
        // report failures that only follow from a wrong count.
        ASSERT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), (LRESULT)c.expect.size());
        for (size_t i = 0; i < c.expect.size(); ++i)
        {
            RECT r = ItemRect(bar, (int)i);
            EXPECT_EQ(r.left, c.expect[i].left) << "button " << i;
            EXPECT_EQ(r.top, c.expect[i].top) << "button " << i;
            EXPECT_EQ(r.right, c.expect[i].right) << "button " << i;
            EXPECT_EQ(r.bottom, c.expect[i].bottom) << "button " << i;
        }
        DestroyWindow(bar);
    }
    DestroyWindow(owner);
}

TEST(ToolBar, SizesHiddenButtonsAndDivider)
{
    HWND owner = MakeOwner();
    // Created without CCS_NODIVIDER, unlike MakeBar, so that the divider's room shows up in the
    // rectangles.
    HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, "",
                              WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0, 300,
                              40, owner, (HMENU)7, nullptr, nullptr);
    CToolBarCtrl* tb = (CToolBarCtrl*)CWnd::FromHandle(bar);
    std::vector<TBBUTTON> b = {Btn(1), Btn(2), Btn(3)};
    tb->AddButtons(3, b.data());
    // The divider takes two pixels above the buttons.
    EXPECT_EQ(ItemRect(bar, 0).top, 2);
    // A larger button size is kept; a smaller one than the images need is not.
    tb->SetButtonSize(CSize(30, 28));
    EXPECT_EQ(tb->GetButtonSize(), (DWORD)MAKELONG(30, 28));
    tb->SetButtonSize(CSize(5, 5));
    // The least size is the image plus 7 each way: 16 + 7 by 15 + 7 here, and 24 + 7 = 31 both
    // ways with the larger images below. GetButtonSize packs the width into the low word and the
    // height into the high one.
    EXPECT_EQ(tb->GetButtonSize(), (DWORD)MAKELONG(23, 22));
    tb->SetBitmapSize(CSize(24, 24));
    EXPECT_EQ(tb->GetButtonSize(), (DWORD)MAKELONG(31, 31));
    tb->SetBitmapSize(CSize(16, 15));
    // A hidden button takes no room and has no rectangle.
    tb->HideButton(2);
    RECT r;
    // HideButton goes by command id and GetItemRect by index, so command 2 is index 1 here. With
    // it gone the third button moves from 46 to 23.
    EXPECT_FALSE(tb->GetItemRect(1, &r));
    EXPECT_EQ(ItemRect(bar, 2).left, 23);
    tb->HideButton(2, FALSE);
    EXPECT_EQ(ItemRect(bar, 2).left, 46);
    // A width given by TBIF_SIZE wins over the computed one.
    TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_SIZE);
    bi.cx = 40;
    EXPECT_TRUE(tb->SetButtonInfo(2, &bi));
    EXPECT_EQ(ItemRect(bar, 1).right - ItemRect(bar, 1).left, 40);
    EXPECT_TRUE(tb->GetRect(3, &r));
    // GetRect takes a command id. Button 1 ends at 23 and button 2 is now 40 wide, so button 3
    // starts at 63; its own 23 bring the total below to 86.
    EXPECT_EQ(r.left, 63);
    SIZE max{};
    EXPECT_TRUE(tb->GetMaxSize(&max));
    EXPECT_EQ(max.cx, 86);
    // No text rows: texts are not shown and take no room.
    bi = ToolBarButtonInfo(TBIF_TEXT | TBIF_SIZE);
    bi.pszText = (LPSTR) "全部撤单";
    bi.cx = 0;
    tb->SetButtonInfo(1, &bi);
    EXPECT_GT(tb->GetButtonSize() & 0xFFFF, 23u);
    tb->SetMaxTextRows(0);
    // The size falls back to that of a bar without texts, although button 1 still has its text.
    EXPECT_EQ(tb->GetButtonSize(), (DWORD)MAKELONG(23, 22));
    DestroyWindow(owner);
}

// TB_SETBUTTONWIDTH bounds the width a button takes from its text: a short
// text is widened to the least, a long one cut to the most, with and
// without BTNS_AUTOSIZE; no limit (0) leaves the text's width.
TEST(ToolBar, ButtonWidthStaysWithinTheLeastAndTheMost)
{
    HWND owner = MakeOwner(600, 100);
    const char* kLong = "全部撤单全部撤单全部撤单全部撤单";
    const int natural = 16 + 7 + TextWidth(kLong) + 4; // list: image, padding, gap, text
    struct Case
    {
        int cxMin, cxMax;
        const char* text;
        BYTE style;
        // The width of the whole button, with image and padding, and not of the text alone: the
        // long text ends at 150 in all.
        int width;
    } cases[] = {
        {50, 150, "印", BTNS_BUTTON, 50},
        {50, 150, "印", BTNS_AUTOSIZE, 50},
        {50, 150, kLong, BTNS_BUTTON, 150},
        {50, 150, kLong, BTNS_AUTOSIZE, 150},
        {0, 0, kLong, BTNS_AUTOSIZE, natural},
        {200, 100, "打印", BTNS_BUTTON, 200}, // a most below the least is the least
    };
    for (const Case& c : cases)
    {
        HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, "",
                                  WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | TBSTYLE_LIST, 0, 0,
                                  580, 40, owner, (HMENU)7, nullptr, nullptr);
        CToolBarCtrl* tb = (CToolBarCtrl*)CWnd::FromHandle(bar);
        EXPECT_TRUE(tb->SetButtonWidth(c.cxMin, c.cxMax));
        TBBUTTON b = Btn(1, c.style, c.text);
        tb->AddButtons(1, &b);
        RECT r = ItemRect(bar, 0);
        EXPECT_EQ(r.right - r.left, c.width) << c.text << " " << c.cxMin << "-" << c.cxMax;
        DestroyWindow(bar);
    }
    DestroyWindow(owner);
}

TEST(ToolBar, PlacesItselfAtTheTopOfItsParent)
{
    HWND owner = MakeOwner(320, 200);
    // Created with no size at all: under CCS_TOP the bar works out its own place and size when
    // TB_AUTOSIZE arrives.
    HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_TOP, 0, 0, 0, 0,
                              owner, (HMENU)7, nullptr, nullptr);
    std::vector<TBBUTTON> b = {Btn(1), Btn(2)};
    SendMessage(bar, TB_ADDBUTTONS, 2, (LPARAM)b.data());
    SendMessage(bar, TB_AUTOSIZE, 0, 0);
    RECT r;
    GetWindowRect(bar, &r);
    MapWindowPoints(HWND_DESKTOP, owner, (POINT*)&r, 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 320);
    // Two pixels of divider, the 22 of the buttons and two more below them.
    EXPECT_EQ(r.bottom - r.top, 2 + 22 + 2);
    // The parent grows and passes its WM_SIZE on: the bar follows.
    SetWindowPos(owner, nullptr, 0, 0, 500, 200, SWP_NOMOVE | SWP_NOZORDER);
    // OwnerProc does not pass WM_SIZE on, so the test does it. The message carries zeros: the bar
    // has to take the new width from its parent, not from the message.
    SendMessage(bar, WM_SIZE, 0, 0);
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.right - r.left, 500);
    // CCS_NORESIZE leaves the bar where its owner put it.
    HWND fixed = MakeBar(owner);
    // Gets the same messages as the first bar, yet the 380 x 60 from MakeBar must survive them.
    SendMessage(fixed, TB_ADDBUTTONS, 2, (LPARAM)b.data());
    SendMessage(fixed, TB_AUTOSIZE, 0, 0);
    GetWindowRect(fixed, &r);
    EXPECT_EQ(r.right - r.left, 380);
    EXPECT_EQ(r.bottom - r.top, 60);
    DestroyWindow(owner);
}

// ---- mouse ----
TEST(ToolBar, ClicksCommandTheOwner)
{
    OwnerLog log;
    g_log = &log;
    HWND owner = MakeOwner();
    HWND bar = MakeBar(owner);
    std::vector<TBBUTTON> b = {Btn(ID_ORDER_BUY), Btn(0, BTNS_SEP), Btn(ID_ORDER_SELL),
                               Btn(ID_ORDER_CANCEL)};
    SendMessage(bar, TB_ADDBUTTONS, b.size(), (LPARAM)b.data());
    ClickAt(bar, 0);
    ASSERT_EQ(log.commands.size(), 1u);
    EXPECT_EQ(log.commands[0], std::make_pair((WORD)ID_ORDER_BUY, (WORD)BN_CLICKED));
    EXPECT_EQ(log.commandFrom[0], bar);
    // Pressed and released outside: no command; the press shows while held.
    RECT r = ItemRect(bar, 2);
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 5, 5));
    // The capture is what lets the bar see the moves and the release at y = 100, beyond its height
    // of 60. It has to be given up on release even though no command follows.
    EXPECT_EQ(GetCapture(), bar);
    SendMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 5, 100));
    SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 5, 100));
    EXPECT_NE(GetCapture(), bar);
    EXPECT_EQ(log.commands.size(), 1u);
    // A separator and a disabled button do nothing.
    ClickAt(bar, 1);
    SendMessage(bar, TB_ENABLEBUTTON, ID_ORDER_CANCEL, MAKELONG(FALSE, 0));
    ClickAt(bar, 3);
    EXPECT_EQ(log.commands.size(), 1u);
    // Real input through the window manager.
    RECT sell = ItemRect(bar, 2);
    uitest::Click(bar, sell.left + 4, sell.top + 4);
    uitest::Pump();
    ASSERT_EQ(log.commands.size(), 2u);
    EXPECT_EQ(log.commands[1].first, ID_ORDER_SELL);
    // An owner that destroys the bar in its command handler.
    log.destroyOnCommand = true;
    // Once its WM_COMMAND returns, the bar may no longer rely on its window, because the owner has
    // destroyed it in the meantime.
    ClickAt(bar, 0);
    EXPECT_FALSE(IsWindow(bar));
    g_log = nullptr;
    DestroyWindow(owner);
}

TEST(ToolBar, DropDownsAskTheOwner)
{
    OwnerLog log;
    g_log = &log;
    HWND owner = MakeOwner();
    HWND bar = MakeBar(owner);
    // Without this style a BTNS_DROPDOWN button has no arrow part of its own, and the two presses
    // below would not land in different parts.
    SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    std::vector<TBBUTTON> b = {Btn(ID_ORDER_BUY, BTNS_DROPDOWN),
                               Btn(ID_ORDER_SELL, BTNS_WHOLEDROPDOWN)};
    SendMessage(bar, TB_ADDBUTTONS, b.size(), (LPARAM)b.data());
    RECT split = ItemRect(bar, 0), whole = ItemRect(bar, 1);
    // The face of a split button commands; its arrow drops down.
    Press(bar, split.left + 4, 5, split.left + 4, 5);
    // The split button is 37 wide with a face of 23, so right - 3 = 34 lies in the arrow part
    // while left + 4 lies in the face.
    Press(bar, split.right - 3, 5, split.right - 3, 5);
    ASSERT_EQ(log.commands.size(), 1u);
    ASSERT_EQ(log.dropDowns.size(), 1u);
    EXPECT_EQ(log.dropDowns[0].iItem, ID_ORDER_BUY);
    EXPECT_EQ(log.dropDowns[0].hdr.hwndFrom, bar);
    // rcButton is the rectangle of the whole button and not just of its arrow, which is what an
    // owner needs to place a menu under it.
    EXPECT_EQ(log.dropDowns[0].rcButton.left, split.left);
    EXPECT_EQ(log.dropDowns[0].rcButton.right, split.right);
    // A whole drop-down drops down wherever it is pressed, and commands
    // only when the owner answers TBDDRET_TREATPRESSED.
    Press(bar, whole.left + 3, 5, whole.left + 3, 5);
    EXPECT_EQ(log.dropDowns.size(), 2u);
    EXPECT_EQ(log.commands.size(), 1u);
    // Until here the log answered TBDDRET_DEFAULT, which ends the press with the drop-down. This
    // answer makes the bar go on as for an ordinary press, so the release sends the command too.
    log.dropDownAnswer = TBDDRET_TREATPRESSED;
    Press(bar, whole.left + 3, 5, whole.left + 3, 5);
    EXPECT_EQ(log.dropDowns.size(), 3u);
    ASSERT_EQ(log.commands.size(), 2u);
    EXPECT_EQ(log.commands[1].first, ID_ORDER_SELL);
    g_log = nullptr;
    DestroyWindow(owner);
}

// ---- states and buttons ----
TEST(ToolBar, StatesAndGroups)
{
    OwnerLog log;
    g_log = &log;
    HWND owner = MakeOwner();
    HWND bar = MakeBar(owner);
    CToolBarCtrl* tb = (CToolBarCtrl*)CWnd::FromHandle(bar);
    // Neighbouring BTNS_CHECKGROUP buttons form one group and the separator ends it: 2, 3 and 4
    // exclude each other, 5 stands alone, and 1 is a plain toggle outside both.
    std::vector<TBBUTTON> b = {Btn(1, BTNS_CHECK),      Btn(2, BTNS_CHECKGROUP),
                               Btn(3, BTNS_CHECKGROUP), Btn(4, BTNS_CHECKGROUP),
                               Btn(0, BTNS_SEP),        Btn(5, BTNS_CHECKGROUP)};
    tb->AddButtons((int)b.size(), b.data());
    ClickAt(bar, 0);
    EXPECT_TRUE(tb->IsButtonChecked(1));
    ClickAt(bar, 0);
    EXPECT_FALSE(tb->IsButtonChecked(1));
    tb->CheckButton(5);
    ClickAt(bar, 1);
    EXPECT_TRUE(tb->IsButtonChecked(2));
    ClickAt(bar, 2);
    EXPECT_FALSE(tb->IsButtonChecked(2));
    EXPECT_TRUE(tb->IsButtonChecked(3));
    ClickAt(bar, 2); // a group button stays down
    EXPECT_TRUE(tb->IsButtonChecked(3));
    tb->CheckButton(4); // checking by message also lifts the others of the group
    EXPECT_FALSE(tb->IsButtonChecked(3));
    EXPECT_TRUE(tb->IsButtonChecked(5)) << "another group beyond the separator";
    // Five clicks, on index 0 twice, on 1 once and on 2 twice. CheckButton sends no command, and
    // the click on a button that is already down still sends one.
    EXPECT_EQ(log.commands.size(), 5u);

    // States by command id.
    EXPECT_TRUE(tb->IsButtonEnabled(1));
    tb->EnableButton(1, FALSE);
    EXPECT_FALSE(tb->IsButtonEnabled(1));
    tb->PressButton(2);
    EXPECT_TRUE(tb->IsButtonPressed(2));
    tb->Indeterminate(2);
    EXPECT_TRUE(tb->IsButtonIndeterminate(2));
    // SetState replaces the whole set of state bits instead of adding to it, so TBSTATE_ENABLED is
    // repeated to keep the button enabled.
    EXPECT_TRUE(tb->SetState(3, TBSTATE_ENABLED | TBSTATE_HIDDEN));
    EXPECT_TRUE(tb->IsButtonHidden(3));
    EXPECT_EQ(tb->GetState(3), TBSTATE_ENABLED | TBSTATE_HIDDEN);
    // Unknown ids change nothing.
    EXPECT_EQ(tb->GetState(99), -1);
    EXPECT_FALSE(tb->EnableButton(99));
    EXPECT_FALSE(tb->IsButtonChecked(99));
    g_log = nullptr;
    DestroyWindow(owner);
}

TEST(ToolBar, ButtonsTextsAndInfo)
{
    HWND owner = MakeOwner();
    HWND bar = MakeBar(owner, TBSTYLE_LIST);
    CToolBarCtrl* tb = (CToolBarCtrl*)CWnd::FromHandle(bar);
    // Texts by index from TB_ADDSTRING, or given directly.
    EXPECT_EQ(tb->AddStrings("买入\0卖出\0"), 0);
    EXPECT_EQ(tb->AddStrings("撤单\0"), 2);
    TBBUTTON b[3] = {Btn(10), Btn(11), Btn(12, BTNS_BUTTON, "查询")};
    // Replaces the -1 from Btn with an index into the added strings: 1 is the second one. The
    // third button keeps a pointer to its own text.
    b[0].iString = 1;
    b[1].iString = 2;
    b[1].dwData = 77;
    tb->AddButtons(3, b);
    EXPECT_EQ(tb->GetButtonText(10), CString("卖出"));
    EXPECT_EQ(tb->GetButtonText(11), CString("撤单"));
    EXPECT_EQ(tb->GetButtonText(12), CString("查询"));
    EXPECT_EQ(tb->CommandToIndex(11), 1);
    EXPECT_EQ(tb->CommandToIndex(99), -1);
    // Insert before the first, delete the last.
    TBBUTTON first = Btn(9, BTNS_BUTTON, "首");
    // The order becomes 9, 10, 11, 12. Command 11 moves to index 2, and index 3 is the last
    // button, so deleting it succeeds once and is out of range the second time.
    tb->InsertButton(0, &first);
    EXPECT_EQ(tb->CommandToIndex(11), 2);
    EXPECT_TRUE(tb->DeleteButton(3));
    EXPECT_FALSE(tb->DeleteButton(3));
    EXPECT_EQ(tb->GetButtonCount(), 3);
    TBBUTTON got{};
    ASSERT_TRUE(tb->GetButton(2, &got));
    EXPECT_EQ(got.idCommand, 11);
    EXPECT_EQ(got.dwData, 77u);
    EXPECT_EQ(got.iString, 2);
    // Button info by command id and by index.
    TBBUTTONINFO bi =
        ToolBarButtonInfo(TBIF_TEXT | TBIF_STYLE | TBIF_IMAGE | TBIF_COMMAND | TBIF_LPARAM);
    bi.pszText = (LPSTR) "全部撤单";
    bi.fsStyle = BTNS_AUTOSIZE;
    bi.iImage = 4;
    bi.idCommand = 21;
    bi.lParam = 5;
    EXPECT_TRUE(tb->SetButtonInfo(11, &bi));
    EXPECT_FALSE(tb->SetButtonInfo(11, &bi)) << "the command id is now 21";
    char text[16] = {};
    TBBUTTONINFO out =
        ToolBarButtonInfo(TBIF_TEXT | TBIF_STYLE | TBIF_IMAGE | TBIF_LPARAM | TBIF_SIZE);
    out.pszText = text;
    // Room for four bytes and the final zero. Where a character takes three bytes, as in UTF-8,
    // the result is one character and the first byte of the next, so a cut text need not end on a
    // whole character.
    out.cchText = 5; // cut on a byte bound, ended
    // GetButtonInfo answers with the button's index, or -1 if it finds none; the command id passed
    // in is the new one.
    EXPECT_EQ(tb->GetButtonInfo(21, &out), 2);
    EXPECT_EQ(std::string(text), std::string("全部撤单").substr(0, 4));
    EXPECT_EQ(out.fsStyle, BTNS_AUTOSIZE);
    EXPECT_EQ(out.iImage, 4);
    EXPECT_EQ(out.lParam, 5u);
    RECT r = ItemRect(bar, 2);
    EXPECT_EQ(out.cx, r.right - r.left);
    // With TBIF_BYINDEX the first argument is an index instead of a command id: 0 finds the
    // inserted button 9, and 7 is past the end.
    out.dwMask = TBIF_COMMAND | TBIF_BYINDEX;
    EXPECT_EQ(tb->GetButtonInfo(0, &out), 0);
    EXPECT_EQ(out.idCommand, 9);
    out.dwMask = TBIF_COMMAND | TBIF_BYINDEX;
    EXPECT_EQ(tb->GetButtonInfo(7, &out), -1);
    DestroyWindow(owner);
}

// ---- tool tips ----
TEST(ToolBar, TipsAskTheOwner)
{
    OwnerLog log;
    g_log = &log;
    HWND owner = MakeOwner();
    HWND bar = MakeBar(owner, TBSTYLE_TOOLTIPS | TBSTYLE_LIST);
    // With mixed buttons a text is shown only under BTNS_SHOWTEXT, so the second button has a text
    // that the bar leaves out. The fallback tip further down needs exactly that.
    SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    HWND tips = (HWND)SendMessage(bar, TB_GETTOOLTIPS, 0, 0);
    ASSERT_TRUE(IsWindow(tips));
    std::vector<TBBUTTON> b = {Btn(ID_ORDER_BUY), Btn(ID_ORDER_SELL, BTNS_AUTOSIZE, "卖出")};
    SendMessage(bar, TB_ADDBUTTONS, b.size(), (LPARAM)b.data());
    EXPECT_EQ(SendMessage(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    // A style change that moves the buttons moves their tools too.
    SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) & ~CCS_NODIVIDER);
    TOOLINFO moved{};
    moved.cbSize = sizeof(moved);
    moved.hwnd = bar;
    // A tool is identified by the bar's window and the button's command id, not by its index.
    moved.uId = ID_ORDER_SELL;
    ASSERT_TRUE(SendMessage(tips, TTM_GETTOOLINFO, 0, (LPARAM)&moved));
    EXPECT_EQ(moved.rect.top, 2);
    EXPECT_EQ(moved.rect.left, ItemRect(bar, 1).left);
    SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | CCS_NODIVIDER);
    // The move puts the pointer over the button's tool; TTM_POPUP then shows the tip at once, so
    // the test need not wait for the tip's delay.
    auto hover = [&](int i)
    {
        RECT r = ItemRect(bar, i);
        SendMessage(bar, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 3, r.top + 3));
        SendMessage(tips, TTM_POPUP, 0, 0);
    };
    log.tipAnswer = "买入";
    hover(0);
    ASSERT_EQ(log.tipRequests.size(), 1u);
    EXPECT_EQ(log.tipRequests[0], (UINT_PTR)ID_ORDER_BUY);
    EXPECT_TRUE(IsWindowVisible(tips));
    // No answer: the button's text that the bar does not show is the tip.
    log.tipAnswer.clear();
    hover(1);
    ASSERT_EQ(log.tipRequests.size(), 2u);
    EXPECT_EQ(log.tipRequests[1], (UINT_PTR)ID_ORDER_SELL);
    EXPECT_TRUE(IsWindowVisible(tips));
    // Nothing to say: no tip.
    SendMessage(bar, WM_MOUSEMOVE, 0, MAKELPARAM(300, 50));
    // Button 0 has no text of its own and tipAnswer is empty, so both sources fail and the tip
    // must stay hidden.
    hover(0);
    EXPECT_FALSE(IsWindowVisible(tips));
    DestroyWindow(bar);
    EXPECT_FALSE(IsWindow(tips)) << "the bar's own tip goes with it";
    g_log = nullptr;
    DestroyWindow(owner);
}

// ---- painting ----
TEST(ToolBar, PaintsNormalHotAndDisabledImages)
{
    OwnerLog log;
    g_log = &log;
    HWND owner = MakeOwner();
    HWND bar = MakeBar(owner, TBSTYLE_FLAT);
    CToolBarCtrl* tb = (CToolBarCtrl*)CWnd::FromHandle(bar);
    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 180, 0), blue = RGB(0, 0, 200);
    HIMAGELIST normal = SolidList({red, red, red}), hot = SolidList({green, green, green}),
               disabled = SolidList({blue, blue, blue});
    // The test made the lists, so it also destroys them, at the end, after the bar that draws from
    // them is gone.
    SendMessage(bar, TB_SETIMAGELIST, 0, (LPARAM)normal);
    std::vector<TBBUTTON> b = {Btn(1, 0, nullptr, 0), Btn(2, 0, nullptr, 1), Btn(3, 0, nullptr, 2)};
    tb->AddButtons(3, b.data());
    tb->EnableButton(3, FALSE);
    // Renders the bar anew for each call, so a change made just before shows up. The images start
    // 3 pixels below the button's top, and 7 more reach the middle row of 15.
    auto centre = [&](int i)
    {
        QImage pic = uitest::RenderWindow(bar);
        RECT r = ItemRect(bar, i);
        return pic.pixel((r.left + r.right) / 2, r.top + 3 + 7) & 0xFFFFFF;
    };
    EXPECT_EQ(centre(0), Rgb(red) & 0xFFFFFF);
    // Disabled without a disabled list: the image greyed, not its colour.
    EXPECT_NE(centre(2), Rgb(red) & 0xFFFFFF);
    SendMessage(bar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)disabled);
    EXPECT_EQ(centre(2), Rgb(blue) & 0xFFFFFF);
    // The hot button draws from the hot list.
    SendMessage(bar, TB_SETHOTIMAGELIST, 0, (LPARAM)hot);
    RECT r = ItemRect(bar, 1);
    SendMessage(bar, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 2, r.top + 2));
    EXPECT_EQ(tb->GetHotItem(), 1);
    EXPECT_EQ(centre(1), Rgb(green) & 0xFFFFFF);
    EXPECT_EQ(centre(0), Rgb(red) & 0xFFFFFF);
    ASSERT_EQ(log.hotChanges.size(), 1u);
    EXPECT_EQ(log.hotChanges[0].idOld, 0);
    // The notification carries command ids, with 0 for no button, whereas GetHotItem answers with
    // an index or -1: command 2 is hot item 1.
    EXPECT_EQ(log.hotChanges[0].idNew, 2);
    EXPECT_EQ(log.hotChanges[0].dwFlags, (DWORD)HICF_MOUSE);
    // The owner may keep a button from becoming hot; leaving is told.
    log.refuseHot = 1;
    RECT first = ItemRect(bar, 0);
    SendMessage(bar, WM_MOUSEMOVE, 0, MAKELPARAM(first.left + 2, first.top + 2));
    // The owner refused, so the earlier button stays hot although the pointer is over the first
    // one.
    EXPECT_EQ(tb->GetHotItem(), 1);
    log.refuseHot = 0;
    SendMessage(bar, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(tb->GetHotItem(), -1);
    EXPECT_EQ(log.hotChanges.back().dwFlags, (DWORD)(HICF_MOUSE | HICF_LEAVING));
    EXPECT_EQ(centre(1), Rgb(red) & 0xFFFFFF);
    // Custom draw: the owner sees every button and may draw one itself.
    log.customDraw = true;
    log.skipItem = 2;
    InvalidateRect(bar, nullptr, TRUE);
    // The owner answers CDRF_SKIPDEFAULT for command 2 and paints nothing itself, so only the
    // bar's face is left there.
    EXPECT_EQ(centre(1), Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF);
    ASSERT_GE(log.itemDraws.size(), 3u);
    // Only the first three entries are compared, because any further painting would append the
    // same buttons again. They are command ids in button order.
    EXPECT_EQ(std::vector<DWORD_PTR>(log.itemDraws.begin(), log.itemDraws.begin() + 3),
              (std::vector<DWORD_PTR>{1, 2, 3}));
    g_log = nullptr;
    DestroyWindow(owner);
    ImageList_Destroy(normal);
    ImageList_Destroy(hot);
    ImageList_Destroy(disabled);
}

TEST(ToolBar, TransparentBarShowsItsParent)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "RedOwner";
    // DefWindowProc erases the window with this class brush, which gives the parent a colour that
    // the face of a bar cannot be confused with. After registration the system owns the brush.
    wc.hbrBackground = CreateSolidBrush(RGB(200, 0, 0));
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "RedOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                nullptr, nullptr, nullptr);
    HWND clear = MakeBar(owner, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
    std::vector<TBBUTTON> b = {Btn(1)};
    SendMessage(clear, TB_ADDBUTTONS, 1, (LPARAM)b.data());
    QImage pic = uitest::RenderWindow(owner);
    // The single button ends at 23, so the point (200, 10) lies on the bar's bare background: the
    // parent's red shows through there, or the face colour if the bar is not transparent.
    EXPECT_EQ(pic.pixel(200, 10) & 0xFFFFFF, qRgb(200, 0, 0) & 0xFFFFFF);
    DestroyWindow(clear);
    HWND solid = MakeBar(owner, TBSTYLE_FLAT);
    pic = uitest::RenderWindow(owner);
    EXPECT_EQ(pic.pixel(200, 10) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF);
    DestroyWindow(solid);
    DestroyWindow(owner);
}

// ---- resources ----
TEST(ToolBar, LoadsToolBarResourceWithItsBitmap)
{
    HWND owner = MakeOwner();
    HWND bar = MakeBar(owner);
    CToolBarCtrl* tb = (CToolBarCtrl*)CWnd::FromHandle(bar);
    ASSERT_TRUE(tb->LoadToolBarResource(MAKEINTRESOURCE(IDR_MAINBAR)));
    ASSERT_EQ(tb->GetButtonCount(), 4);
    const int ids[] = {ID_ORDER_BUY, ID_ORDER_SELL, 0, ID_ORDER_CANCEL};
    // Separators have command 0 and use up no image, so the button at index 3 takes image 2. The
    // entry for the separator is a filler that is never compared.
    const int images[] = {0, 1, 0, 2};
    for (int i = 0; i < 4; ++i)
    {
        TBBUTTON b{};
        tb->GetButton(i, &b);
        EXPECT_EQ(b.idCommand, ids[i]);
        EXPECT_EQ((b.fsStyle & BTNS_SEP) != 0, ids[i] == 0);
        if (ids[i])
        {
            EXPECT_EQ(b.iBitmap, images[i]);
        }
    }
    CImageList* il = tb->GetImageList();
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(il->GetImageCount(), 3);
    int cx = 0, cy = 0;
    il->GetIconSize(&cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 15);
    EXPECT_EQ(tb->GetButtonSize(), (DWORD)MAKELONG(23, 22));
    // The bitmap's grey shows the face; the third image is blue.
    QImage pic = uitest::RenderWindow(bar);
    RECT r = ItemRect(bar, 3);
    // Top left corner of the image inside its button. Index 3 spans 54 to 77, so the middle is 65
    // and x0 is 57; the image's centre is then read at 8, 7 from there, and its corner at 0, 0.
    int x0 = (r.left + r.right) / 2 - 8, y0 = r.top + 3;
    EXPECT_EQ(pic.pixel(x0 + 8, y0 + 7) & 0xFFFFFF, qRgb(30, 30, 220) & 0xFFFFFF);
    EXPECT_EQ(pic.pixel(x0 + 0, y0 + 0) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF);
    // Loading again replaces the buttons; an absent resource or bitmap
    // leaves the bar as it was.
    ASSERT_TRUE(tb->LoadToolBarResource(MAKEINTRESOURCE(IDR_MAINBAR)));
    EXPECT_EQ(tb->GetButtonCount(), 4);
    EXPECT_FALSE(tb->LoadToolBarResource(MAKEINTRESOURCE(IDR_NOBITMAP)));
    EXPECT_FALSE(tb->LoadToolBarResource(MAKEINTRESOURCE(999)));
    EXPECT_EQ(tb->GetButtonCount(), 4);
    // An empty tool bar resource is not a failure: it loads and removes the buttons there were.
    ASSERT_TRUE(tb->LoadToolBarResource(MAKEINTRESOURCE(IDR_EMPTYBAR)));
    EXPECT_EQ(tb->GetButtonCount(), 0);
    DestroyWindow(owner);
}

// ---- the framework's tool bar in a frame ----
namespace
{
// Handles the commands unevenly on purpose. Buy has a command and an update handler, Cancel only a
// command handler, Sell only an update handler; so idle updating meets each combination.
class CBarFrame : public CFrameWnd
{
public:
    std::vector<UINT> commands;
    BOOL sellEnabled = FALSE;
    // Passed to SetCheck: 0 is unchecked, 1 checked and 2 indeterminate.
    int buyCheck = 1;
    afx_msg void OnBuy() { commands.push_back(ID_ORDER_BUY); }
    afx_msg void OnCancel() { commands.push_back(ID_ORDER_CANCEL); }
    afx_msg void OnUpdateBuy(CCmdUI* ui) { ui->SetCheck(buyCheck); }
    afx_msg void OnUpdateSell(CCmdUI* ui) { ui->Enable(sellEnabled); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
ON_COMMAND(ID_ORDER_BUY, OnBuy)
ON_COMMAND(ID_ORDER_CANCEL, OnCancel)
ON_UPDATE_COMMAND_UI(ID_ORDER_BUY, OnUpdateBuy)
ON_UPDATE_COMMAND_UI(ID_ORDER_SELL, OnUpdateSell)
END_MESSAGE_MAP()

CBarFrame* MakeFrame()
{
    // The frame frees itself when its window is destroyed, so tests end with f->DestroyWindow()
    // and never delete it.
    auto* f = new CBarFrame;
    EXPECT_TRUE(
        f->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    return f;
}

// Turns the window's screen rectangle into its parent's client coordinates. MapWindowPoints treats
// the RECT as two points, hence the count of 2.
CRect InParent(HWND h)
{
    CRect r;
    GetWindowRect(h, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(h), (POINT*)&r, 2);
    return r;
}
} // namespace

TEST(FrameToolBar, LoadsLaysOutAndCommandsTheFrame)
{
    CBarFrame* f = MakeFrame();
    // A local object whose window is a child of the frame. Destroying the frame at the end of the
    // test takes that window away while `bar` still exists.
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(f, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY));
    ASSERT_TRUE(bar.LoadToolBar(IDR_MAINBAR));
    EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_TOOLBAR);
    EXPECT_EQ(f->GetControlBar(AFX_IDW_TOOLBAR), &bar);
    f->RecalcLayout();
    CRect c;
    f->GetClientRect(&c);
    // No room around the buttons (CreateEx's borders), the etched edge
    // below (2), the buttons (22).
    EXPECT_EQ(InParent(bar.m_hWnd), CRect(0, 0, c.Width(), 22 + 2));
    CRect item;
    bar.GetItemRect(0, &item);
    EXPECT_EQ(item, CRect(0, 0, 23, 22));
    EXPECT_EQ(bar.CommandToIndex(ID_ORDER_CANCEL), 3);
    EXPECT_EQ(bar.GetItemID(1), (UINT)ID_ORDER_SELL);
    EXPECT_EQ(bar.GetButtonStyle(2), (UINT)TBBS_SEPARATOR);
    // A click goes to the frame's command handler.
    ClickAt(bar.m_hWnd, 3);
    EXPECT_EQ(f->commands, (std::vector<UINT>{ID_ORDER_CANCEL}));
    // The tip of a button is the frame's, or the command string's part
    // after the line feed; a string without one gives none.
    CToolTipCtrl dummy;
    // Sends the bar the request its tip control would send. A handler may answer by pointer or in
    // the buffer, so both are looked at; LPSTR_TEXTCALLBACK is a marker and must not be read as a
    // string.
    auto tip = [&](UINT id)
    {
        NMTTDISPINFO di{};
        di.hdr.hwndFrom = f->m_hWnd;
        di.hdr.idFrom = id;
        di.hdr.code = TTN_NEEDTEXT;
        bar.SendMessage(WM_NOTIFY, 0, (LPARAM)&di);
        return std::string(di.lpszText && di.lpszText != LPSTR_TEXTCALLBACK ? di.lpszText
                                                                            : di.szText);
    };
    EXPECT_EQ(tip(ID_ORDER_BUY), "买入");
    EXPECT_EQ(tip(ID_ORDER_CANCEL), "");
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    // x = 30 falls into the second button, 23 to 46, and x = 50 into the separator, 46 to 54. The
    // answer is the command id, or -1 where there is no tool.
    EXPECT_EQ(bar.OnToolHitTest(CPoint(item.left + 30, 10), &ti), ID_ORDER_SELL);
    EXPECT_EQ(ti.uId, (UINT_PTR)ID_ORDER_SELL);
    EXPECT_EQ(ti.hwnd, bar.m_hWnd);
    EXPECT_EQ(bar.OnToolHitTest(CPoint(50, 10), nullptr), -1) << "the separator";
    // Fly-by: the status bar tells what the button under the pointer does.
    CStatusBar status;
    ASSERT_TRUE(status.Create(f));
    const UINT panes[] = {ID_SEPARATOR};
    ASSERT_TRUE(status.SetIndicators(panes, 1));
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(status.GetPaneText(0), CString("按当前价格买入"));
    // x = 300 is past the last button, which ends at 77, so the message for the first button has
    // to be taken back.
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 5));
    EXPECT_EQ(status.GetPaneText(0), CString(""));
    f->DestroyWindow();
}

TEST(FrameToolBar, ButtonsFollowTheFramesHandlersAtIdleTime)
{
    CBarFrame* f = MakeFrame();
    CToolBar bar;
    ASSERT_TRUE(bar.Create(f));
    f->RecalcLayout();
    // Create keeps 2 pixels above and below the buttons.
    EXPECT_EQ(InParent(bar.m_hWnd).Height(), 2 + 22 + 2 + CControlBar::kBorderSize);
    const UINT ids[] = {ID_ORDER_BUY, ID_ORDER_SELL, ID_SEPARATOR, ID_ORDER_CANCEL, ID_TIP_ONLY};
    ASSERT_TRUE(bar.SetButtons(ids, 5));
    CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
    // TRUE in wParam asks the bars to disable buttons whose command has no handler. The message is
    // sent directly because no message loop runs here to become idle.
    f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_TRUE(ctrl.IsButtonChecked(ID_ORDER_BUY));
    EXPECT_FALSE(ctrl.IsButtonEnabled(ID_ORDER_SELL));
    // Cancel has no update handler, but its command handler is enough to enable it.
    EXPECT_TRUE(ctrl.IsButtonEnabled(ID_ORDER_CANCEL));
    EXPECT_FALSE(ctrl.IsButtonEnabled(ID_TIP_ONLY)) << "no handler: disabled";
    EXPECT_TRUE(bar.GetButtonStyle(0) & TBBS_CHECKBOX) << "a checked button becomes a check box";
    f->sellEnabled = TRUE;
    f->buyCheck = 2;
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(ctrl.IsButtonEnabled(ID_ORDER_SELL));
    // Indeterminate is a state of its own: a check value of 2 must clear the checked state as well
    // as set the new one.
    EXPECT_FALSE(ctrl.IsButtonChecked(ID_ORDER_BUY));
    EXPECT_TRUE(ctrl.IsButtonIndeterminate(ID_ORDER_BUY));
    // A disabled button does not command.
    ClickAt(bar.m_hWnd, 4);
    EXPECT_TRUE(f->commands.empty());
    f->DestroyWindow();
}

TEST(FrameToolBar, ButtonInfoTextsAndSizes)
{
    CBarFrame* f = MakeFrame();
    CToolBar bar;
    // The rectangle gives the borders around the buttons: 1 at the left and right, 3 above and
    // below. They come back in the positions and sizes expected further down.
    ASSERT_TRUE(bar.CreateEx(f, TBSTYLE_FLAT | TBSTYLE_LIST,
                             WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(1, 3, 1, 3)));
    ASSERT_TRUE(bar.LoadToolBar(IDR_MAINBAR));
    // The gripper and the left border come before the first button.
    CRect item;
    bar.GetItemRect(0, &item);
    EXPECT_EQ(item.left, 1 + CControlBar::kGripperSize);
    EXPECT_EQ(item.top, 3);
    // A separator made a placeholder of a given width.
    bar.SetButtonInfo(2, ID_SEPARATOR, TBBS_SEPARATOR, 60);
    bar.GetItemRect(2, &item);
    EXPECT_EQ(item.Width(), 60);
    UINT id, style;
    int image;
    bar.GetButtonInfo(3, id, style, image);
    EXPECT_EQ(id, (UINT)ID_ORDER_CANCEL);
    EXPECT_EQ(style, (UINT)TBBS_BUTTON);
    EXPECT_EQ(image, 2);
    // TBBS values join the button's style with its state, so this single call also disables the
    // button in the control.
    bar.SetButtonStyle(3, TBBS_CHECKBOX | TBBS_CHECKED | TBBS_DISABLED);
    EXPECT_EQ(bar.GetButtonStyle(3), (UINT)(TBBS_CHECKBOX | TBBS_CHECKED | TBBS_DISABLED));
    EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonEnabled(ID_ORDER_CANCEL));
    // Texts; an autosized button grows by its text.
    ASSERT_TRUE(bar.SetButtonText(0, "买入"));
    EXPECT_EQ(bar.GetButtonText(0), CString("买入"));
    bar.SetButtonStyle(0, TBBS_AUTOSIZE);
    bar.GetItemRect(0, &item);
    // Image 16, padding 7 and gap 4 plus the text's own width, as in the list layout of the bare
    // control.
    EXPECT_EQ(item.Width(), 16 + 7 + 4 + TextWidth("买入"));
    // The bar's size follows its buttons: button height plus its borders.
    CSize horz = bar.CalcFixedLayout(FALSE, TRUE);
    SIZE max{};
    bar.GetToolBarCtrl().GetMaxSize(&max);
    EXPECT_EQ(horz.cx, max.cx + 1);
    EXPECT_EQ(horz.cy,
              3 + (int)HIWORD(bar.GetToolBarCtrl().GetButtonSize()) + 3 + CControlBar::kBorderSize);
    // When asked to stretch, the bar answers with a width larger than any frame and leaves it to
    // the layout to cut it down.
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cx, 32767);
    // Larger sizes.
    bar.SetSizes(CSize(40, 36), CSize(16, 15));
    EXPECT_EQ(HIWORD(bar.GetToolBarCtrl().GetButtonSize()), 36);
    f->DestroyWindow();
}

TEST(FrameToolBar, DockedAtASideItStandsInAColumn)
{
    CBarFrame* f = MakeFrame();
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(f, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    ASSERT_TRUE(bar.LoadToolBar(IDR_MAINBAR));
    CSize vert = bar.CalcFixedLayout(FALSE, FALSE);
    // Three buttons and a separator row, one above the other.
    EXPECT_EQ(vert.cx, 23 + CControlBar::kBorderSize);
    // The separator counts as a row of its own, 8 high: 66 + 8 = 74. The fourth item starts after
    // two buttons and that row, 44 + 8 = 52 below the first.
    EXPECT_EQ(vert.cy, 3 * 22 + 8);
    CRect a, b;
    bar.GetItemRect(0, &a);
    bar.GetItemRect(3, &b);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(b.top, a.top + 2 * 22 + 8);
    // Docked along the top again: one row.
    CSize horz = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(horz.cx, 3 * 23 + 8 + CControlBar::kBorderSize);
    f->RecalcLayout();
    // The horizontal calculation just above must not stick: RecalcLayout goes by CBRS_LEFT and
    // puts the buttons back into a column.
    EXPECT_EQ(InParent(bar.m_hWnd).Width(), vert.cx);
    f->DestroyWindow();
}

TEST(FrameToolBar, FrameworkTipsShowTheCommandsTip)
{
    CBarFrame* f = MakeFrame();
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(f, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS));
    ASSERT_TRUE(bar.LoadToolBar(IDR_MAINBAR));
    f->RecalcLayout();
    // The pointer rests on the second button: the framework's tip takes it
    // as a tool, and its text is the command string's tip part.
    CRect item;
    bar.GetItemRect(1, &item);
    MSG m{};
    m.hwnd = bar.m_hWnd;
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(item.left + 4, item.top + 4);
    // The message is built by hand and never dispatched; it is only shown to the bar's message
    // filter, which is where the framework watches the pointer for its tips.
    bar.PreTranslateMessage(&m);
    HWND tips = nullptr;
    // Looks for the framework's tip window among the thread's top-level windows by class name. The
    // lambda captures nothing, so that it can serve as a plain callback, and passes its find out
    // through lp. Returning TRUE keeps the search going, so the last match wins.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp)
        {
            char cls[64] = {};
            GetClassName(h, cls, sizeof(cls));
            if (strcmp(cls, TOOLTIPS_CLASS) == 0 && IsWindow(h))
                *(HWND*)lp = h;
            return TRUE;
        },
        (LPARAM)&tips);
    ASSERT_NE(tips, nullptr);
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = bar.m_hWnd;
    ti.uId = ID_ORDER_SELL;
    // Succeeds only if the pointer message has registered the button under the bar's window and
    // its command id.
    EXPECT_TRUE(SendMessage(tips, TTM_GETTOOLINFO, 0, (LPARAM)&ti));
    SendMessage(tips, TTM_POPUP, 0, 0);
    EXPECT_TRUE(IsWindowVisible(tips));
    f->DestroyWindow();
}

// Texts beside the images taken from the commands' tips, buttons sized by
// their texts, then every button made as large as the largest: the way a
// text-button tool bar builds on the framework's one.
TEST(FrameToolBar, TextButtonsFromTheCommandsTips)
{
    CBarFrame* f = MakeFrame();
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(f, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    ASSERT_TRUE(bar.LoadToolBar(IDR_MAINBAR));
    CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
    // Set after the buttons are loaded, so the bar has to lay out existing buttons anew with their
    // texts at the right.
    ctrl.SetStyle(ctrl.GetStyle() | TBSTYLE_LIST);
    for (int i = ctrl.GetButtonCount() - 1; i >= 0; --i)
    {
        UINT id = bar.GetItemID(i);
        char s[512] = "";
        // Separators have id 0 and no string; they and commands without a string are passed over.
        if (!id || !LoadString(nullptr, id, s, sizeof(s)))
            continue;
        const char* nl = strrchr(s, '\n');
        // The tip is what follows the last line feed. A string without one, or with nothing after
        // it, leaves the button without a text, as happens with Cancel.
        if (nl && nl[1])
        {
            bar.SetButtonText(i, nl + 1);
            bar.SetButtonStyle(i, bar.GetButtonStyle(i) | TBBS_AUTOSIZE);
        }
    }
    EXPECT_EQ(bar.GetButtonText(0), CString("买入"));
    EXPECT_EQ(bar.GetButtonText(3), CString("")) << "a status text only";
    CRect r;
    bar.GetItemRect(1, &r);
    EXPECT_EQ(r.Width(), 16 + 7 + 4 + TextWidth("卖出"));
    bar.GetItemRect(3, &r);
    EXPECT_EQ(r.Width(), 23);
    // Width and height are collected separately, so the largest size may combine the width of one
    // button with the height of another.
    CSize largest(0, 0);
    for (int i = 0; i < ctrl.GetButtonCount(); ++i)
    {
        bar.GetItemRect(i, &r);
        largest.cx = std::max(largest.cx, r.Width());
        largest.cy = std::max(largest.cy, r.Height());
    }
    bar.SetSizes(largest, CSize(16, 15));
    bar.GetItemRect(3, &r);
    EXPECT_EQ(r.Width(), largest.cx) << "a button without text takes the common size";
    EXPECT_EQ(r.Height(), largest.cy);
    // A button given no text and its image's width plus 6.
    TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_SIZE);
    // A width set for a single button wins over the common size, even where it is smaller: 22
    // here, one less than the 23 the bar itself would give.
    bi.cx = 16 + 6;
    ctrl.SetButtonInfo(ID_ORDER_CANCEL, &bi);
    bar.GetItemRect(3, &r);
    EXPECT_EQ(r.Width(), 22);
    f->DestroyWindow();
}

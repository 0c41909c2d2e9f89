// The multi-line edit: line layout and the line messages, caret keys,
// selection by mouse and Shift, scrolling that keeps the caret visible, the
// scroll notifications, the room a control that cannot scroll leaves,
// clipboard and undo by keys, and the input method's composition.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// Shared by the whole file because a window procedure has no fixture pointer. Make() and SetUp()
// empty it, and tests clear it again before a step whose notifications they want to see alone.
std::vector<int> g_codes; // notification codes from the edit

LRESULT CALLBACK HolderProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // A control passes its window handle in lParam, while menu and accelerator commands pass zero,
    // so the test on lp keeps just control notifications. The code sits in the high word of
    // wParam; the control's id in the low word is not looked at.
    if (m == WM_COMMAND && lp)
        g_codes.push_back(HIWORD(wp));
    return DefWindowProc(h, m, wp, lp);
}

// Gives each test a fresh visible parent window that records what its edits report. The helpers
// turn keys, mouse and input method events into input for the edit's widget and pump afterwards,
// so a test can check the state on its next line.
struct EditFixture : ::testing::Test
{
    HWND holder = nullptr;
    void SetUp() override
    {
        // The window class lasts as long as the process, but SetUp() runs once per test. The
        // static flag keeps later tests from registering the same name again, which would fail.
        static bool reg = false;
        if (!reg)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &HolderProc;
            wc.lpszClassName = "EditHolder";
            // A class brush may be given as a system colour index plus one; the added one keeps
            // index 0 from looking like "no brush".
            wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_3DFACE + 1);
            RegisterClass(&wc);
            reg = true;
        }
        holder = CreateWindowEx(0, "EditHolder", "h", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        g_codes.clear();
    }
    // Destroying the parent destroys its child windows too, so a test needs to destroy an edit
    // itself only when it makes several in a loop.
    void TearDown() override { DestroyWindow(holder); }

    // Creates the edit at (5, 5) in the holder, gives it the focus and lets pending messages run.
    // The codes are cleared last, so notifications from creation and focus don't count in the
    // test. Some callers pass a height of 0 and resize once the line height is known.
    HWND Make(DWORD style, const char* text, int w = 200, int h = 80)
    {
        HWND e = CreateWindowEx(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 5, 5, w, h, holder,
                                (HMENU)9, nullptr, nullptr);
        SetFocus(e);
        uitest::Pump();
        g_codes.clear();
        return e;
    }
    static std::string Text(HWND e)
    {
        // Longer text is cut to 511 bytes and the terminator, so a test that compares whole texts
        // has to stay below that.
        char buf[512];
        GetWindowText(e, buf, sizeof(buf));
        return buf;
    }
    // The pair is the lower and the upper end of the selection, not anchor and caret: Shift+Up
    // from 9 to 1 reads back as (1, 9). Equal values mean a bare caret.
    static std::pair<int, int> Sel(HWND e)
    {
        DWORD a = 0, b = 0;
        SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
        return {(int)a, (int)b};
    }
    // EM_GETLINE reads the room in the buffer from its first WORD and writes no terminator. The
    // string is therefore built from the returned count, and a line longer than 200 bytes would
    // come back cut.
    static std::string LineText(HWND e, int line)
    {
        char buf[256] = {};
        *(WORD*)buf = 200;
        int n = (int)SendMessage(e, EM_GETLINE, (WPARAM)line, (LPARAM)buf);
        return std::string(buf, (size_t)n);
    }
    // Measures the font the edit reports, or the default GUI font when WM_GETFONT gives null.
    // Tests derive heights and click positions from this value, so they don't depend on the size
    // of the installed font.
    static int LineHeight(HWND e)
    {
        HDC dc = GetDC(e);
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(e, WM_GETFONT, 0, 0)
                                           ?: GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // The old font goes back in before the DC is released, so that the DC doesn't keep the
        // edit's font selected.
        SelectObject(dc, old);
        ReleaseDC(e, dc);
        return tm.tmHeight;
    }
    static void Key(HWND e, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = QString())
    {
        uitest::TypeKey(e, key, mods, text);
        uitest::Pump();
    }
    // Takes client coordinates, as the edit's messages do. They go to the screen and then back
    // relative to the window's outer corner, so a border or other frame would be counted in the
    // local position the widget gets.
    static void Mouse(HWND e, QEvent::Type type, int x, int y,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        POINT g{x, y};
        ClientToScreen(e, &g);
        RECT wr;
        GetWindowRect(e, &wr);
        QPoint global(g.x, g.y);
        QPoint local(g.x - wr.left, g.y - wr.top);
        // Qt's convention: buttons() is the state after the event, so a release no longer holds
        // the left button, and button() names the one that changed, so a move has none. A drag is
        // recognised by the held button during the moves.
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent ev(type, QPointF(local), QPointF(global), button, held, mods);
        QApplication::sendEvent(uitest::WidgetOf(e), &ev);
        uitest::Pump();
    }
    // One call is one step of the input method: a preedit alone composes, a commit with an empty
    // preedit enters text, and both empty cancels the composition. The cursor attribute is added
    // only when there is a preedit for it to lie in.
    static void Ime(HWND e, const QString& preedit, int cursor, const QString& commit = QString())
    {
        QList<QInputMethodEvent::Attribute> attrs;
        if (!preedit.isEmpty())
            attrs.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1));
        QInputMethodEvent ev(preedit, attrs);
        if (!commit.isEmpty())
            ev.setCommitString(commit);
        QApplication::sendEvent(uitest::WidgetOf(e), &ev);
        uitest::Pump();
    }
    // Tells only that the code came at least once since the last clear; a test that needs the
    // number counts g_codes itself.
    static bool Sent(int code)
    {
        return std::find(g_codes.begin(), g_codes.end(), code) != g_codes.end();
    }
};
} // namespace

TEST_F(EditFixture, LineMessagesCountHardBreaks)
{
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL, "abc\r\n中文\r\n\r\nxyz");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
    struct Case
    {
        int line, index, length;
        const char* text;
    } cases[] = {{0, 0, 3, "abc"}, {1, 5, 4, "中文"}, {2, 11, 0, ""}, {3, 13, 3, "xyz"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SendMessage(e, EM_LINEINDEX, (WPARAM)c.line, 0), c.index);
        EXPECT_EQ(SendMessage(e, EM_LINELENGTH, (WPARAM)c.index, 0), c.length);
        EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, (WPARAM)c.index, 0), c.line);
        EXPECT_EQ(LineText(e, c.line), c.text);
    }
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 4, 0), -1);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 16, 0), 3); // the end of the text
    // -1: the caret's line; its length leaves the selected part out.
    SendMessage(e, EM_SETSEL, 6, 6);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, (WPARAM)-1, 0), 5);
    SendMessage(e, EM_SETSEL, 1, 7);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, (WPARAM)-1, 0), 1 + 2);
    // EM_GETLINE copies no more than the buffer says, without a terminator.
    char small[8] = {2, 0, 'q', 'q', 'q', 'q', 'q', 'q'};
    // The first two bytes of the buffer are the WORD 2, low byte first. Only "xy" is written over
    // them, and the 'q' in the third byte shows that nothing was written past the limit.
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 3, (LPARAM)small), 2);
    EXPECT_EQ(std::string(small, 3), "xyq");
}

// Without ES_AUTOHSCROLL the edit breaks lines to its width. The test joins the lines again and
// measures each one, so it holds for whatever font is in use and doesn't fix the exact break
// positions.
TEST_F(EditFixture, WrapsAtBlanksAndBetweenChineseCharacters)
{
    struct Case
    {
        const char* text;
        bool breakAfterBlank;
    } cases[] = {{"alpha beta gamma delta epsilon zeta", true},
                 {"中文字符的折行中文字符的折行中文字符", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        HWND e = Make(ES_MULTILINE, c.text, 90, 120);
        RECT fr;
        SendMessage(e, EM_GETRECT, 0, (LPARAM)&fr);
        int n = (int)SendMessage(e, EM_GETLINECOUNT, 0, 0);
        EXPECT_GE(n, 3);
        std::string all, text = c.text;
        HDC dc = GetDC(e);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        for (int l = 0; l < n; ++l)
        {
            std::string ln = LineText(e, l);
            int start = (int)SendMessage(e, EM_LINEINDEX, (WPARAM)l, 0);
            // A soft break takes no characters, so each line has to start exactly where the lines
            // before it ended. With hard breaks the two bytes of CR LF would come between.
            EXPECT_EQ(start, (int)all.size());
            all += ln;
            // Blanks at the end of a wrapped line may hang over the right edge, so only the part
            // up to the last other character is measured. A line of blanks alone gives an empty
            // string, since npos + 1 is 0.
            std::string trimmed = ln.substr(0, ln.find_last_not_of(' ') + 1);
            SIZE sz{};
            GetTextExtentPoint32(dc, trimmed.c_str(), (int)trimmed.size(), &sz);
            EXPECT_LE(sz.cx, fr.right - fr.left) << ln;
            EXPECT_FALSE(ln.empty());
            if (c.breakAfterBlank && l > 0)
                EXPECT_EQ(text[(size_t)start - 1], ' ') << "line " << l << " starts inside a word";
        }
        SelectObject(dc, old);
        ReleaseDC(e, dc);
        EXPECT_EQ(all, text); // soft breaks add and lose nothing
        DestroyWindow(e);
    }
}

TEST_F(EditFixture, CaretKeysMoveAndShiftSelects)
{
    // Lines start at 0, 8 and 12.
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, "abcdef\r\nab\r\nabcdef  gh");
    struct Case
    {
        int from;
        int key;
        Qt::KeyboardModifiers mods;
        int selA, selB;
    } cases[] = {
        {4, Qt::Key_Home, Qt::NoModifier, 0, 0},
        {1, Qt::Key_End, Qt::NoModifier, 6, 6},
        {9, Qt::Key_End, Qt::NoModifier, 10, 10},
        {14, Qt::Key_Home, Qt::ShiftModifier, 12, 14},
        {14, Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {3, Qt::Key_End, Qt::ControlModifier, 22, 22},
        {3, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 3, 22},
        {4, Qt::Key_Down, Qt::NoModifier, 10, 10}, // a short line: its end
        {15, Qt::Key_Up, Qt::NoModifier, 10, 10},
        {9, Qt::Key_Up, Qt::ShiftModifier, 1, 9},
        {6, Qt::Key_Right, Qt::NoModifier, 8, 8}, // over CR LF at once
        {8, Qt::Key_Left, Qt::NoModifier, 6, 6},
        {12, Qt::Key_Right, Qt::ControlModifier, 20, 20}, // to the next word
        {21, Qt::Key_Left, Qt::ControlModifier, 20, 20},
        {2, Qt::Key_PageDown, Qt::NoModifier, 14,
         14}, // a page down, as far as the last line, same column
        {20, Qt::Key_PageUp, Qt::NoModifier, 6, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << std::hex << c.key);
        // Each case starts from a bare caret of its own, so the cases don't depend on their order.
        // With Shift this position becomes the fixed end of the selection.
        SendMessage(e, EM_SETSEL, (WPARAM)c.from, c.from);
        Key(e, c.key, c.mods);
        EXPECT_EQ(Sel(e), std::make_pair(c.selA, c.selB));
    }
    // Down twice from column 4 passes the short line and comes back to
    // column 4.
    SendMessage(e, EM_SETSEL, 4, 4);
    // The edit has to remember the column it came from: 4 goes to 10, the end of "ab" at column 2,
    // and then to 12 + 4 = 16. Taking the column from the caret instead would end at 14.
    Key(e, Qt::Key_Down);
    Key(e, Qt::Key_Down);
    EXPECT_EQ(Sel(e), std::make_pair(16, 16));
}

// The lines start at 0, 12 and 25 and the text ends at 30. An x of 190 lies to the right of the
// text, so a hit there means the end of that line, while an x of 1 means its start.
TEST_F(EditFixture, MouseDragAndShiftClickSelect)
{
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL, "first line\r\nsecond line\r\nthird");
    int lh = LineHeight(e);
    // From the start of the first line into the third.
    Mouse(e, QEvent::MouseButtonPress, 1, lh / 2);
    Mouse(e, QEvent::MouseMove, 60, lh / 2);
    Mouse(e, QEvent::MouseMove, 190, 2 * lh + lh / 2);
    Mouse(e, QEvent::MouseButtonRelease, 190, 2 * lh + lh / 2);
    EXPECT_EQ(Sel(e), std::make_pair(0, 30));
    // A click puts the caret; a Shift click extends from it.
    uitest::Click(e, 1, lh + lh / 2);
    uitest::Pump();
    EXPECT_EQ(Sel(e), std::make_pair(12, 12));
    Mouse(e, QEvent::MouseButtonPress, 190, lh / 2, Qt::ShiftModifier);
    Mouse(e, QEvent::MouseButtonRelease, 190, lh / 2, Qt::ShiftModifier);
    EXPECT_EQ(Sel(e), std::make_pair(10, 12));
    // A double click takes the word under it.
    uitest::Click(e, 20, lh + lh / 2);
    uitest::Click(e, 20, lh + lh / 2);
    uitest::Pump();
    // "second" is 12 to 17, so the selection ends at 18 and leaves out the blank behind the word.
    EXPECT_EQ(Sel(e), std::make_pair(12, 18));
    EXPECT_EQ(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(1, lh + lh / 2)), MAKELRESULT(12, 1));
    LRESULT p = SendMessage(e, EM_POSFROMCHAR, 12, 0);
    EXPECT_EQ((SHORT)HIWORD(p), lh);
}

TEST_F(EditFixture, ScrollingKeepsTheCaretVisibleAndTellsTheParent)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + (i < 29 ? "\r\n" : "");
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, text.c_str(), 150, 0);
    int lh = LineHeight(e);
    // The height can be set only now, because the line height is read from the edit itself. How
    // many whole lines fit is then worked out from the formatting rectangle, not taken to be five.
    SetWindowPos(e, nullptr, 0, 0, 150, lh * 5, SWP_NOMOVE | SWP_NOZORDER);
    RECT fr;
    SendMessage(e, EM_GETRECT, 0, (LPARAM)&fr);
    int visible = (fr.bottom - fr.top) / lh;
    ASSERT_GE(visible, 3);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    Key(e, Qt::Key_End, Qt::ControlModifier);
    // The last line comes to the bottom of the view, not to its top. With 5 visible lines the
    // first is 25, and the scroll bar says the same: nMax 29, nPage 5 and nPos 25, which is 29 - 5
    // + 1.
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 30 - visible);
    SCROLLINFO si{sizeof(si), SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ((int)si.nPage, visible);
    EXPECT_EQ(si.nPos, 30 - visible);

    // EM_LINESCROLL moves the view, not the caret; EM_SCROLLCARET brings
    // the caret back. Neither notifies.
    g_codes.clear();
    SendMessage(e, EM_LINESCROLL, 0, -10);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 20 - visible);
    SendMessage(e, EM_LINESCROLL, 0, -100);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 30 - visible);
    EXPECT_FALSE(Sent(EN_VSCROLL));

    // The scroll bar's requests, each told to the parent.
    struct Case
    {
        WPARAM request;
        int first;
    } cases[] = {{SB_TOP, 0},
                 {SB_LINEDOWN, 1},
                 {SB_PAGEDOWN, 1 + visible},
                 {SB_LINEUP, visible},
                 {MAKEWPARAM(SB_THUMBTRACK, 7), 7},
                 {SB_BOTTOM, 30 - visible}};
    // The cases build on one another, each starting where the last one left the view. With 5
    // visible lines the first line goes 0, 1, 6, 5, 7, 25. A thumb request carries its position in
    // the high word, and the bar's own position has to follow every time.
    for (const Case& c : cases)
    {
        g_codes.clear();
        SendMessage(e, WM_VSCROLL, c.request, 0);
        EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), c.first) << c.request;
        EXPECT_TRUE(Sent(EN_VSCROLL));
        ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
        EXPECT_EQ(si.nPos, c.first);
    }

    // Typing at the top scrolls back to the caret first.
    SendMessage(e, EM_SETSEL, 0, 0);
    // Leaves the caret at 0 but out of sight, so the key that follows has to bring the view back
    // by itself.
    SendMessage(e, WM_VSCROLL, SB_BOTTOM, 0);
    Key(e, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The wheel scrolls three lines a notch.
    g_codes.clear();
    QWheelEvent wheel(QPointF(10, 10), QPointF(40, 40), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(uitest::WidgetOf(e), &wheel);
    uitest::Pump();
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    EXPECT_TRUE(Sent(EN_VSCROLL));
}

TEST_F(EditFixture, HorizontalScrollFollowsTheCaretInOneLongLine)
{
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, "", 80, 40);
    // The characters are typed, not given as the window text, so that the caret moves to the end
    // and the view has to follow it. 40 of them are far wider than the 80 pixels of the edit.
    for (int i = 0; i < 40; ++i)
        Key(e, Qt::Key_W, Qt::NoModifier, "w");
    // The caret at the end is on screen.
    LRESULT p = SendMessage(e, EM_POSFROMCHAR, 39, 0);
    RECT fr;
    SendMessage(e, EM_GETRECT, 0, (LPARAM)&fr);
    EXPECT_GT((SHORT)LOWORD(p), fr.left);
    EXPECT_LT((SHORT)LOWORD(p), fr.right);
    // Positions to the left of the view are negative, so the word has to be read as a signed
    // SHORT; unsigned it would look like a large x.
    EXPECT_LT((SHORT)LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0)),
              0); // the start went off to the left
    g_codes.clear();
    SendMessage(e, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ((SHORT)LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0)), fr.left);
    EXPECT_TRUE(Sent(EN_HSCROLL));
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
}

// Without an autoscroll style, input that would pass the edge is dropped and answered with
// EN_MAXTEXT. The same 30 keys then go to an edit of the same size with the style, which shows
// that the missing style and not the size stops them.
TEST_F(EditFixture, ControlThatCannotScrollRefusesWhatWouldNotFit)
{
    struct Case
    {
        DWORD style;
        int key;
        const char* ch;
        int height;
    } cases[] = {
        {ES_MULTILINE | ES_WANTRETURN, Qt::Key_Return, "\r", 2}, // lines past the height
        {0, Qt::Key_M, "m", 1},                                  // one line past the width
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        HWND e = Make(c.style, "", 60, 0);
        int lh = LineHeight(e);
        SetWindowPos(e, nullptr, 0, 0, 60, lh * c.height + 2, SWP_NOMOVE | SWP_NOZORDER);
        for (int i = 0; i < 30; ++i)
            Key(e, c.key, Qt::NoModifier, c.ch);
        EXPECT_TRUE(Sent(EN_MAXTEXT));
        std::string t = Text(e);
        EXPECT_GT(t.size(), 0u);
        // Enter puts two bytes, CR LF, into the text though the key brings only "\r", so 30
        // accepted keys would give 60 bytes there and 30 for the letter. Less than that means some
        // were refused.
        EXPECT_LT(t.size(), 30u * strlen(c.ch == std::string("\r") ? "\r\n" : c.ch));
        if (c.style & ES_MULTILINE)
            EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), c.height);
        // With the scrolling style the same typing is all kept.
        DestroyWindow(e);
        e = Make(c.style | ((c.style & ES_MULTILINE) ? ES_AUTOVSCROLL : ES_AUTOHSCROLL), "", 60,
                 lh * c.height + 2);
        for (int i = 0; i < 30; ++i)
            Key(e, c.key, Qt::NoModifier, c.ch);
        EXPECT_FALSE(Sent(EN_MAXTEXT));
        EXPECT_EQ(Text(e).size(), 30u * ((c.style & ES_MULTILINE) ? 2 : 1));
        DestroyWindow(e);
    }
}

TEST_F(EditFixture, ClipboardAndUndoByKeys)
{
    HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL, "one\r\ntwo");
    SendMessage(e, EM_SETSEL, 0, 3);
    Key(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(e), "\r\ntwo");
    Key(e, Qt::Key_End, Qt::ControlModifier);
    Key(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(e), "\r\ntwoone");
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    // Undo keeps a single step, and undoing is itself a change that can be undone. The first
    // Ctrl+Z takes back only the paste, not the cut before it, and the second puts the paste in
    // again.
    Key(e, Qt::Key_Z, Qt::ControlModifier); // the last change only
    EXPECT_EQ(Text(e), "\r\ntwo");
    Key(e, Qt::Key_Z, Qt::ControlModifier); // undo of the undo
    EXPECT_EQ(Text(e), "\r\ntwoone");
    // Backspace and Delete take a line break whole.
    SendMessage(e, EM_SETSEL, 2, 2);
    // The caret is at 2, right behind CR LF. Removing one byte would leave a lone CR in the text,
    // so Backspace takes both; Delete below does the same from the front of the pair.
    Key(e, Qt::Key_Backspace);
    EXPECT_EQ(Text(e), "twoone");
    SendMessage(e, EM_SETSEL, 3, 3);
    SendMessage(e, EM_REPLACESEL, TRUE, (LPARAM) "\r\n");
    SendMessage(e, EM_SETSEL, 3, 3);
    Key(e, Qt::Key_Delete);
    EXPECT_EQ(Text(e), "twoone");
    // Copy keeps the text; a read-only edit still copies.
    SendMessage(e, EM_SETSEL, 3, 6);
    SendMessage(e, EM_SETREADONLY, TRUE, 0);
    Key(e, Qt::Key_C, Qt::ControlModifier);
    Key(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(e), "twoone");
    SendMessage(e, EM_SETREADONLY, FALSE, 0);
    SendMessage(e, EM_SETSEL, 0, 0);
    Key(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(e), "onetwoone");
}

TEST_F(EditFixture, InputMethodCompositionShowsAtTheCaretThenEntersAsCharacters)
{
    HWND e = Make(ES_AUTOHSCROLL, "ab", 160, 24);
    SendMessage(e, EM_SETSEL, 2, 2);
    QImage before = uitest::RenderWindow(e);
    // Composing: the text does not change and nobody is told, but the
    // composition is drawn (and underlined) after the caret.
    Ime(e, QString::fromUtf8("zhong"), 5);
    EXPECT_EQ(Text(e), "ab");
    EXPECT_TRUE(g_codes.empty());
    QImage composing = uitest::RenderWindow(e);
    LRESULT caret = SendMessage(e, EM_POSFROMCHAR, 2, 0);
    int cx = (SHORT)LOWORD(caret);
    int lh = LineHeight(e);
    int y0 = (SHORT)HIWORD(caret);
    // Counts the dark pixels of one row from x0 up to but not including x1. The edit has no
    // border, so positions from EM_POSFROMCHAR can be used on the image as they are.
    auto darkInRow = [&](const QImage& img, int y, int x0, int x1)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            if (qGray(img.pixel(x, y)) < 96)
                ++n;
        return n;
    };
    int changed = 0;
    // Starts two pixels right of the caret position, so the caret's own line at cx is not counted
    // as a change.
    for (int y = y0; y < y0 + lh; ++y)
        for (int x = cx + 2; x < cx + 30; ++x)
            if (before.pixel(x, y) != composing.pixel(x, y))
                ++changed;
    EXPECT_GT(changed, 20);
    EXPECT_GT(darkInRow(composing, y0 + lh - 1, cx + 1, cx + 20), 15); // the underline
    EXPECT_EQ(darkInRow(before, y0 + lh - 1, cx + 1, cx + 20), 0);

    // Committed: the composition goes, the characters come as WM_CHAR with
    // the usual notifications.
    Ime(e, QString(), 0, QString::fromUtf16(u"中文"));
    EXPECT_EQ(Text(e), "ab中文");
    // One EN_CHANGE for each character, not for each of its two bytes: the commit adds four bytes
    // and sends two.
    EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), (int)EN_CHANGE), 2);
    QImage after = uitest::RenderWindow(e);
    // The range holds 19 pixels. An underline would darken most of them, while a few may be dark
    // because strokes of the characters reach the bottom row.
    EXPECT_LT(darkInRow(after, y0 + lh - 1, cx + 1, cx + 20), 8);
    // The input method learns where the caret is, for its candidate list.
    QRect caretRect = uitest::WidgetOf(e)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // "ab" and two Chinese characters make 2 + 4 = 6 bytes, so index 6 is the end of the text,
    // where the caret stands after the commit.
    EXPECT_EQ(caretRect.left(), (SHORT)LOWORD(SendMessage(e, EM_POSFROMCHAR, 6, 0)));
    EXPECT_EQ(caretRect.top(), y0);

    // The limit applies to committed text; a cancelled composition leaves
    // nothing.
    SendMessage(e, EM_LIMITTEXT, 8, 0);
    g_codes.clear();
    Ime(e, QString::fromUtf8("zi"), 2);
    Ime(e, QString(), 0, QString::fromUtf16(u"字符"));
    EXPECT_EQ(Text(e), "ab中文字");
    EXPECT_TRUE(Sent(EN_MAXTEXT));
    Ime(e, QString::fromUtf8("fu"), 2);
    Ime(e, QString(), 0);
    EXPECT_EQ(Text(e), "ab中文字");
    QImage cancelled = uitest::RenderWindow(e);
    // Three characters now stand to the right of cx, so the range starts 50 pixels on and not next
    // to cx as before.
    EXPECT_EQ(darkInRow(cancelled, y0 + lh - 1, cx + 50, cx + 80), 0);
}

namespace
{
std::vector<int> g_commands;
// Collects the ids of commands with code 0. That takes in button clicks and also the IDOK and
// IDCANCEL the dialog manager sends for Enter and Escape, while the edit's own notifications have
// other codes and drop out. Nothing ends the dialog here; the test destroys it.
INT_PTR CALLBACK MemoDlgProc(HWND, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED)
        g_commands.push_back(LOWORD(wp));
    return m == WM_INITDIALOG;
}
} // namespace

// Keys pass through the dialog before the edit, which decides with the edit's style who gets them.
// Each case looks at both sides: the text the edit ended up with and the commands the dialog
// received. A negative key in the table stands for the same key with Ctrl.
TEST(EditInDialog, EnterReachesAMultiLineEditOnlyWithWantReturn)
{
    struct Case
    {
        DWORD style;
        int key;
        const char* text;
        std::vector<int> commands;
    } cases[] = {
        {ES_WANTRETURN, Qt::Key_Return, "\r\n", {}},
        {0, Qt::Key_Return, "", {IDOK}},
        {ES_WANTRETURN, Qt::Key_Escape, "", {IDCANCEL}},
        {ES_WANTRETURN, Qt::Key_Tab, "", {}}, // Tab moves on
        {0, -Qt::Key_Tab, "\t", {}},          // Ctrl+Tab types a tab
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.key);
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.rect = RECT{0, 0, 160, 90};
        t.fontFace = "宋体";
        t.fontSize = 9;
        DialogItemTemplate memo;
        memo.className = "EDIT";
        memo.id = 20;
        memo.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE |
                     ES_AUTOVSCROLL | c.style;
        memo.rect = RECT{5, 5, 150, 50};
        // The copy only saves setting up a second item; class, id, style and rectangle are all
        // replaced. Its WS_TABSTOP makes it the place Tab moves to, and BS_DEFPUSHBUTTON the
        // button Enter presses.
        DialogItemTemplate ok = memo;
        ok.className = "BUTTON";
        ok.id = IDOK;
        ok.text = "OK";
        ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
        ok.rect = RECT{5, 60, 60, 74};
        t.items = {memo, ok};
        HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, &MemoDlgProc, 0);
        ASSERT_TRUE(dlg);
        HWND e = GetDlgItem(dlg, 20);
        SetFocus(e);
        // Cleared after the focus is set, so only commands caused by the key are compared.
        g_commands.clear();
        int key = std::abs(c.key);
        uitest::TypeKey(e, key, c.key < 0 ? Qt::ControlModifier : Qt::NoModifier,
                        key == Qt::Key_Return ? "\r"
                        : key == Qt::Key_Tab  ? "\t"
                                              : "\x1b");
        uitest::Pump(dlg);
        uitest::TypeKey(e, Qt::Key_Shift); // lets go of Ctrl
        uitest::Pump(dlg);
        char buf[16];
        GetWindowText(e, buf, sizeof(buf));
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(g_commands, c.commands);
        if (c.key == Qt::Key_Tab)
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
        DestroyWindow(dlg);
    }
}

// Clicks the bar that is part of the edit's own window, unlike the tests that send WM_VSCROLL
// directly. The bar lies outside the client area, so positions are counted from the window's
// corner.
TEST_F(EditFixture, ItsOwnScrollBarScrollsIt)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "row " + std::to_string(i) + (i < 39 ? "\r\n" : "");
    HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, text.c_str(), 160, 0);
    int lh = LineHeight(e);
    // The 2 extra pixels are the border above and below, which leaves room for 8 lines.
    SetWindowPos(e, nullptr, 0, 0, 160, lh * 8 + 2, SWP_NOMOVE | SWP_NOZORDER);
    uitest::Pump();
    RECT wr;
    GetWindowRect(e, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    auto clickWindow = [&](int wx, int wy)
    {
        QWidget* widget = uitest::WidgetOf(e);
        QPoint global(wr.left + wx, wr.top + wy);
        QPoint local = widget->mapFromGlobal(global);
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &up);
        uitest::Pump();
    };
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    // The lower arrow: one line, told to the parent; the bar follows.
    clickWindow(w - 1 - bar / 2, h - 1 - bar / 2);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_TRUE(Sent(EN_VSCROLL));
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 1);
    // The track under the thumb: a page.
    int first = (int)SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    // Four pixels above the lower arrow. With 40 rows, about 8 of them visible and the view near
    // the top, the thumb is far above this point, so the click hits the track.
    clickWindow(w - 1 - bar / 2, h - 1 - bar - 4);
    int page = (int)SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0) - first;
    EXPECT_GE(page, 6);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), first + page);
    // The upper arrow goes back one line; the caret stays where it was.
    clickWindow(w - 1 - bar / 2, 1 + bar / 2);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), first + page - 1);
    EXPECT_EQ(Sel(e), std::make_pair(0, 0));
}

// A paste too wide for the edit is cut, not refused: the text has to be a true beginning of the
// clipboard's. Both EN_CHANGE, for the part that went in, and EN_MAXTEXT, for the rest, are sent.
TEST_F(EditFixture, PasteIntoAnEditThatCannotScrollKeepsWhatFits)
{
    for (const char* clip : {"mmmmmmmmmmmmmmmmmmmmmmmm", "中文中文中文中文中文中文"})
    {
        SCOPED_TRACE(clip);
        HWND e = Make(0, "", 60, 20);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // CF_TEXT ends at a null character, so the terminator is allocated and copied too.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, strlen(clip) + 1);
        memcpy(GlobalLock(g), clip, strlen(clip) + 1);
        GlobalUnlock(g);
        // From here on the memory belongs to the clipboard, which is why there is no GlobalFree.
        SetClipboardData(CF_TEXT, g);
        CloseClipboard();
        Key(e, Qt::Key_V, Qt::ControlModifier);
        std::string t = Text(e);
        EXPECT_GT(t.size(), 2u);
        EXPECT_LT(t.size(), strlen(clip));
        EXPECT_EQ(std::string(clip).substr(0, t.size()), t);
        // A Chinese character takes two bytes, so an odd length would mean that the cut went
        // through the middle of one.
        EXPECT_EQ(t.size() % (clip[0] == 'm' ? 1 : 2), 0u); // whole characters
        EXPECT_TRUE(Sent(EN_CHANGE));
        EXPECT_TRUE(Sent(EN_MAXTEXT));
        // One more of the same would not have fitted.
        if (clip[0] == 'm')
        {
            Key(e, Qt::Key_M, Qt::NoModifier, "m");
            EXPECT_EQ(Text(e), t);
        }
        DestroyWindow(e);
    }
}

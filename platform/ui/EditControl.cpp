// The edit control ("Edit"): single- and multi-line GBK text with a
// selection, typing (double-byte characters arrive as lead and trail
// WM_CHAR), limit, password character, read-only, modify flag, single-level
// undo, margins, the input method's composition shown at the caret, and
// EN_UPDATE/EN_CHANGE/EN_SETFOCUS/EN_KILLFOCUS/EN_MAXTEXT/EN_VSCROLL/
// EN_HSCROLL.
//
// A multi-line edit lays its text out in lines: hard breaks at CR LF (or a
// lone LF), and, unless it scrolls horizontally (ES_AUTOHSCROLL or
// WS_HSCROLL), soft breaks where the next character would pass the right
// edge, after the last blank of the line when there is one. The line
// messages (EM_GETLINECOUNT, EM_LINEINDEX, ...) count those laid-out lines.
// The control keeps its first visible line and a horizontal offset in
// pixels, scrolls to keep the caret visible after typing and caret keys, and
// gives its scroll bars their range and position with SetScrollInfo.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{
// Offsets index the string that was laid out, which is what Visible() returns and, in Paint, may
// also hold the composition. They match offsets into the control's text only while no password
// character is set. For "ab\r\ncd" the lines are {0,2} and {4,2}; the two break bytes belong to
// neither.
struct Line
{
    int start = 0; // byte offset of the first character
    int len = 0;   // bytes, without the line break
};

// Everything one control remembers between messages. Text positions such as selStart, selEnd and
// anchor are byte offsets into `text`; they pass through ToVisible() before they are compared with
// a Line, and results come back through FromVisible().
struct EditState
{
    std::string text;
    // selStart may be the larger of the two: extending to the left moves selEnd and leaves
    // selStart as the fixed end. Code that needs them in order takes min and max first.
    int selStart = 0,
        selEnd = 0; // byte offsets, never inside a double-byte character; selEnd is the caret
    // Counted in bytes, so a double-byte character uses two. ReplaceSel applies it to inserted
    // text; WM_SETTEXT stores its text whatever the length.
    int limit = 30000;
    // 0 shows the text itself; any other value is drawn once for each character.
    char password = 0;
    bool modified = false;
    // A full copy of the text from before the last undoable change. Undo swaps it with the current
    // text, so a second undo brings the change back.
    std::string undoText;
    int undoSel = 0;
    bool canUndo = false;
    HFONT font = nullptr;
    int leftMargin = 1, rightMargin = 1;
    // A lead byte that came in a WM_CHAR and waits for its trail byte; 0 when there is none.
    unsigned char pendingLead = 0;
    bool focus = false;
    bool tracking = false;
    // The fixed end of a mouse selection, set on button down; each drag step puts it back into
    // selStart.
    int anchor = 0;
    int firstLine = 0; // the top visible line
    int xOffset = 0;   // pixels scrolled to the left
    int goalX = -1;    // where Up/Down aim, in text pixels; -1 = the caret's own
    // The input method's composition, shown at the caret until it is
    // committed (GBK; the cursor is a byte offset into it).
    std::string comp;
    int compCursor = 0;
    // The last layout and what it was made from: most messages lay the
    // same text out again, and measuring is the costly part.
    struct
    {
        // This and the next three fields are the cache's key. The string is the laid-out one, so
        // setting a password character or inserting a composition misses the cache without any
        // explicit reset.
        std::string text;
        bool multi = false;
        int wrap = 0;
        HFONT font = nullptr;
        bool valid = false;
        std::vector<Line> lines;
        int widest = -1; // the widest line's pixels, once asked
    } cache;
};
// References into an unordered_map survive insertions and rehashing, so the state EditProc holds
// stays valid while nested messages create other edits. Erasing this window's own entry ends it.
std::unordered_map<HWND, EditState> g_edits;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

// SendMessage waits for the parent's handler, which may change this control's text or selection,
// or destroy it, before the call returns. Callers put the state in order before they notify.
void Notify(HWND h, UINT code)
{
    HWND p = GetParent(h);
    if (p)
        SendMessage(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), (LPARAM)h);
}

// The start of the character that holds byte i.
int CharStart(const std::string& s, int i)
{
    // Walks from the beginning because a GBK trail byte can have the same value as a lead byte, so
    // a byte in the middle can't be classified alone. For "a" followed by one double-byte
    // character, offsets 1 and 2 both give 1, and 3 gives the size. The cost grows with the
    // offset.
    int p = 0;
    while (p < (int)s.size())
    {
        int n = IsDBCSLeadByte((BYTE)s[(size_t)p]) && p + 1 < (int)s.size() ? 2 : 1;
        if (p + n > i)
            return p;
        p += n;
    }
    return (int)s.size();
}
// `i` must already be the start of a character. A lead byte with nothing after it counts as one
// byte, so the result never passes the end of the string.
int NextChar(const std::string& s, int i)
{
    if (i >= (int)s.size())
        return (int)s.size();
    return i + (IsDBCSLeadByte((BYTE)s[(size_t)i]) && i + 1 < (int)s.size() ? 2 : 1);
}
// Finds the character that holds the byte before `i`, which means a walk from the start of the
// string; 0 stays 0.
int PrevChar(const std::string& s, int i)
{
    return i <= 0 ? 0 : CharStart(s, i - 1);
}
// A byte offset moved onto the start of a character (forwards).
int Snap(const std::string& s, int i)
{
    // With "a" and one double-byte character, offset 2 lies inside the second character and
    // becomes 3, while 1 stays 1. Values out of range are clamped first.
    i = std::clamp(i, 0, (int)s.size());
    int c = CharStart(s, i);
    return c == i ? i : NextChar(s, c);
}

bool Multi(HWND h)
{
    return (Style(h) & ES_MULTILINE) != 0;
}
// Decides between the two layouts: wrapped text has soft breaks and keeps a horizontal offset of 0
// in ScrollTo, other text can be wider than the control.
bool Wraps(HWND h)
{
    DWORD st = Style(h);
    return (st & ES_MULTILINE) && !(st & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// Has to run before the text changes. There is one slot, so each call replaces the earlier step.
void SaveUndo(EditState& s)
{
    s.undoText = s.text;
    s.undoSel = s.selStart;
    s.canUndo = true;
}

// What is drawn: the text, or one mask character per character.
std::string Visible(const EditState& s)
{
    if (!s.password)
        return s.text;
    // A double-byte character shrinks to a single mask byte, so offsets shift. A text of "a" and
    // two double-byte characters has 5 bytes but shows 3 mask characters; text offset 5 is then
    // visible offset 3, and visible offset 2 is text offset 3.
    std::string v;
    for (int i = 0; i < (int)s.text.size(); i = NextChar(s.text, i))
        v.push_back(s.password);
    return v;
}
// A text offset as an offset into Visible().
int ToVisible(const EditState& s, int pos)
{
    if (!s.password)
        return pos;
    // Counts the characters that start before `pos`; with no mask the two offsets are the same and
    // no walk is needed.
    int n = 0;
    for (int i = 0; i < pos && i < (int)s.text.size(); i = NextChar(s.text, i))
        ++n;
    return n;
}
int FromVisible(const EditState& s, int vpos)
{
    if (!s.password)
        return vpos;
    // The reverse walk: steps over `vpos` whole characters, so the result is the start of a
    // character or the end of the text.
    int i = 0;
    for (int n = 0; n < vpos && i < (int)s.text.size(); ++n)
        i = NextChar(s.text, i);
    return i;
}

// A DC on the control with its font selected, released on scope exit.
struct FontDC
{
    HWND h;
    HDC dc;
    HGDIOBJ old;
    FontDC(HWND hw, const EditState& s) : h(hw), dc(GetDC(hw))
    {
        old = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontDC()
    {
        // The previous font goes back first, so the control's font is not left selected in a DC
        // that has been given back.
        SelectObject(dc, old);
        ReleaseDC(h, dc);
    }
};

// At least 1, because VisibleLines and HitPos divide by it.
int LineHeight(HDC dc)
{
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return std::max<int>(1, tm.tmHeight);
}

// Extents of the bytes of str[start, start+len): ends[i] is the right edge
// of byte i from the start.
std::vector<int> Extents(HDC dc, const std::string& str, int start, int len)
{
    // The values add up from the start of the range: three characters of 8 pixels give {8, 16,
    // 24}. Readers index the last byte of a character, which holds its right edge, and get a width
    // between two points by subtraction. An empty range gives an empty vector, so they must not
    // index it.
    std::vector<int> dx((size_t)std::max(len, 0));
    if (len > 0)
        GetTextExtentExPoint(dc, str.data() + start, len, -1, nullptr, dx.data(), nullptr);
    return dx;
}
// The total alone, for callers that don't need the edge of each character. A zero or negative
// length is 0 pixels, which lets callers pass the difference of two offsets.
int Width(HDC dc, const std::string& str, int start, int len)
{
    if (len <= 0)
        return 0;
    SIZE sz{};
    GetTextExtentExPoint(dc, str.data() + start, len, -1, nullptr, nullptr, &sz);
    return sz.cx;
}

// The area text is laid out in: the client area less the margins and, for a single line, one pixel
// at the top and bottom. Wrapping, scrolling, hit testing and painting take their width from here,
// so they agree on it.
RECT FormatRect(HWND h, EditState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    rc.left += s.leftMargin;
    rc.right -= s.rightMargin;
    if (!(Style(h) & ES_MULTILINE))
    {
        rc.top += 1;
        rc.bottom -= 1;
    }
    return rc;
}

// Lays `str` out in lines for a format width (wrap < 0: no soft breaks).
std::vector<Line> Layout(HDC dc, const std::string& str, bool multi, int wrap)
{
    // The result has at least one line: empty text gives {0,0}, and text that ends in a break gets
    // an empty last line, so "ab\r\n" gives {0,2} and {4,0}. Callers index the vector without
    // checking for empty and rely on this.
    std::vector<Line> lines;
    int n = (int)str.size();
    if (!multi)
    {
        lines.push_back(Line{0, n});
        return lines;
    }
    int p = 0;
    while (true)
    {
        // A byte-by-byte scan is enough here, since GBK trail bytes start at 0x40 and can't be
        // mistaken for CR, LF, a blank or a tab.
        int e = p;
        while (e < n && str[(size_t)e] != '\r' && str[(size_t)e] != '\n')
            ++e;
        // The paragraph [p, e), broken where it passes the width.
        int a = p;
        if (wrap > 0 && e > p)
        {
            // The paragraph is measured once; the width of each piece is then the difference of
            // two entries, with no new measuring per line.
            std::vector<int> dx = Extents(dc, str, p, e - p);
            while (a < e)
            {
                // The pixels used by earlier lines of the paragraph. With 8-pixel characters and a
                // width of 40, "hello world" first takes "hello" (40), breaks at the blank and
                // keeps it, giving {0,6}. For the next line `base` is 48, "world" measures 88 - 48
                // = 40 and fits.
                int base = a > p ? dx[(size_t)(a - p - 1)] : 0;
                int b = a;
                while (b < e && dx[(size_t)(NextChar(str, b) - p - 1)] - base <= wrap)
                    b = NextChar(str, b);
                // The rest fits on one line; the push after the loop adds it.
                if (b >= e)
                    break;
                // Taking one character even when it is too wide makes `a` move on in every round,
                // so the loop ends however narrow the control is.
                if (b == a)
                    b = NextChar(str, a); // one character wider than the line stays whole
                else
                {
                    // Break after the last blank of the line, if any;
                    // blanks that follow stay on this line.
                    int brk = -1;
                    for (int i = a; i < b; i = NextChar(str, i))
                        if (str[(size_t)i] == ' ' || str[(size_t)i] == '\t')
                            brk = i + 1;
                    // The character that didn't fit is itself a blank, so the words before it fit
                    // exactly and the line breaks right here instead of at an earlier blank.
                    if (str[(size_t)b] == ' ' || str[(size_t)b] == '\t')
                        brk = b;
                    if (brk > a)
                        b = brk;
                    // Spaces that run past the edge are kept on this line, so the next one starts
                    // with a visible character. The line may therefore be wider than `wrap`.
                    while (b < e && (str[(size_t)b] == ' '))
                        ++b;
                }
                // The trailing blanks reached the end of the paragraph. Leaving `a` where it is
                // lets the push below take the whole piece, and no empty line follows it.
                if (b >= e)
                    break;
                lines.push_back(Line{a, b - a});
                a = b;
            }
        }
        lines.push_back(Line{a, e - a});
        // If `e` is short of the end it stands on a break character, so one more line follows even
        // when nothing comes after the break.
        if (e >= n)
            break;
        // CR LF, a lone LF or a lone CR ends the line.
        if (str[(size_t)e] == '\r' && e + 1 < n && str[(size_t)e + 1] == '\n')
            p = e + 2;
        else
            p = e + 1;
    }
    return lines;
}

// Layout() of `str` through the control's cache.
const std::vector<Line>& Lines(HDC dc, EditState& s, const std::string& str, bool multi, int wrap)
{
    // Comparing the whole string costs far less than measuring it. The returned reference shows
    // the cache itself: the next call with another string, width or font overwrites it, so callers
    // that go on to other work take a copy.
    auto& c = s.cache;
    if (!c.valid || c.multi != multi || c.wrap != wrap || c.font != s.font || c.text != str)
    {
        c.lines = Layout(dc, str, multi, wrap);
        c.text = str;
        c.multi = multi;
        c.wrap = wrap;
        c.font = s.font;
        c.valid = true;
        c.widest = -1;
    }
    return c.lines;
}

// The widest line of the text, in pixels.
int Widest(HDC dc, EditState& s, const std::string& v, bool multi, int wrap)
{
    // Measured on first request and kept until the next new layout, since it needs a measurement
    // for each line.
    const std::vector<Line>& lines = Lines(dc, s, v, multi, wrap);
    if (s.cache.widest < 0)
    {
        int w = 0;
        for (const Line& ln : lines)
            w = std::max(w, Width(dc, v, ln.start, ln.len));
        s.cache.widest = w;
    }
    return s.cache.widest;
}

int WrapWidth(HWND h, EditState& s)
{
    // -1 tells Layout not to break softly. Otherwise the width is at least 1, because Layout takes
    // 0 as no wrapping too and margins can use up the whole width.
    if (!Wraps(h))
        return -1;
    RECT fr = FormatRect(h, s);
    return std::max<int>(1, fr.right - fr.left);
}

std::vector<Line> TextLines(HWND h, EditState& s, HDC dc)
{
    return Lines(dc, s, Visible(s), Multi(h), WrapWidth(h, s));
}

// The line that holds a (visible) offset; a position at a soft break
// belongs to the line it starts.
int LineOf(const std::vector<Line>& lines, int pos)
{
    for (int i = (int)lines.size() - 1; i >= 0; --i)
        if (pos >= lines[(size_t)i].start)
            return i;
    return 0;
}

// Counts whole lines: a height of 50 with lines of 16 gives 3. The minimum of 1 keeps page steps
// and range calculations working in a very low control.
int VisibleLines(HWND h, EditState& s, HDC dc)
{
    RECT fr = FormatRect(h, s);
    return std::max(1, (int)(fr.bottom - fr.top) / LineHeight(dc));
}

// Where line `ln` starts on the screen, alignment and scrolling included.
int LineX(HWND h, EditState& s, HDC dc, const std::string& v, const Line& ln)
{
    RECT fr = FormatRect(h, s);
    DWORD st = Style(h);
    int x = fr.left - s.xOffset;
    if (st & (ES_RIGHT | ES_CENTER))
    {
        int w = Width(dc, v, ln.start, ln.len);
        // Alignment uses only the space left over: a 60-pixel line in a width of 100 moves by 40
        // when right-aligned and by 20 when centred. A line wider than the control starts at the
        // left, so that the horizontal offset can reach all of it.
        int room = fr.right - fr.left - w;
        if (room > 0)
            x += (st & ES_RIGHT) ? room : room / 2;
    }
    return x;
}
int LineY(HWND h, EditState& s, HDC dc, int line)
{
    RECT fr = FormatRect(h, s);
    int lh = LineHeight(dc);
    // A single line is centred vertically and ignores `line`. In a multi-line edit, lines above
    // the first visible one get a y above the format rectangle.
    if (!Multi(h))
        return fr.top + (fr.bottom - fr.top - lh) / 2;
    return fr.top + (line - s.firstLine) * lh;
}

// The caret's point (client coordinates) for a text offset.
POINT PosPoint(HWND h, EditState& s, HDC dc, int pos)
{
    std::string v = Visible(s);
    std::vector<Line> lines = Lines(dc, s, v, Multi(h), WrapWidth(h, s));
    int vp = ToVisible(s, pos);
    int l = LineOf(lines, vp);
    const Line& ln = lines[(size_t)l];
    // The length is capped at the line's own, so a position inside a CR LF lands at the end of its
    // line.
    int x = LineX(h, s, dc, v, ln) + Width(dc, v, ln.start, std::min(vp - ln.start, ln.len));
    return POINT{x, LineY(h, s, dc, l)};
}

// The text offset nearest a client point.
int HitPos(HWND h, EditState& s, HDC dc, int x, int y)
{
    std::string v = Visible(s);
    std::vector<Line> lines = Lines(dc, s, v, Multi(h), WrapWidth(h, s));
    int l = 0;
    if (Multi(h))
    {
        RECT fr = FormatRect(h, s);
        int lh = LineHeight(dc);
        int rel = y - fr.top;
        // Rounds down for points above the top as well. With 16-pixel lines, rel = -1 gives (-1 -
        // 15) / 16 = -1, the line just above the view, where plain division would give 0. Dragging
        // upwards depends on this: the caret reaches a hidden line and ScrollCaret then shows it.
        l = s.firstLine + (rel < 0 ? (rel - lh + 1) / lh : rel / lh);
        l = std::clamp(l, 0, (int)lines.size() - 1);
    }
    const Line& ln = lines[(size_t)l];
    int x0 = LineX(h, s, dc, v, ln);
    std::vector<int> dx = Extents(dc, v, ln.start, ln.len);
    // The line's start and each character's right edge compete, and the nearest wins. With 8-pixel
    // characters a click 11 pixels in picks the edge at 8. On a tie the earlier edge stays, and a
    // click past the end gives the line's end.
    int best = ln.start, bestDist = std::abs(x - x0);
    for (int i = ln.start; i < ln.start + ln.len;)
    {
        int nx = NextChar(v, i);
        int d = std::abs(x - (x0 + dx[(size_t)(nx - ln.start - 1)]));
        if (d < bestDist)
        {
            bestDist = d;
            best = nx;
        }
        i = nx;
    }
    return FromVisible(s, best);
}

void UpdateScrollBars(HWND h, EditState& s)
{
    // Without a scroll-bar style there is nothing to set, and the layout is skipped.
    DWORD st = Style(h);
    if (!(st & (WS_VSCROLL | WS_HSCROLL)))
        return;
    FontDC fd(h, s);
    std::string v = Visible(s);
    std::vector<Line> lines = Lines(fd.dc, s, v, Multi(h), WrapWidth(h, s));
    if (st & WS_VSCROLL)
    {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL; // the bar stays, disabled
        si.nMin = 0;
        // SetScrollInfo treats nMax as inclusive and limits the position to nMax - nPage + 1. For
        // 10 lines and a page of 4 that is 9 - 4 + 1 = 6, the same last position that ScrollTo
        // computes as 10 - 4.
        si.nMax = (int)lines.size() - 1;
        si.nPage = (UINT)VisibleLines(h, s, fd.dc);
        si.nPos = s.firstLine;
        SetScrollInfo(h, SB_VERT, &si, TRUE);
    }
    if (st & WS_HSCROLL)
    {
        int widest = Widest(fd.dc, s, v, Multi(h), WrapWidth(h, s));
        RECT fr = FormatRect(h, s);
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL; // the bar stays, disabled
        si.nMin = 0;
        // With nMax = widest, the bar's last position is widest + 1 - width, which matches maxX in
        // ScrollTo; change the two together.
        si.nMax = widest;
        si.nPage = (UINT)std::max<LONG>(1, fr.right - fr.left);
        si.nPos = s.xOffset;
        SetScrollInfo(h, SB_HORZ, &si, TRUE);
    }
}

// Scrolls to a first line and a horizontal offset, kept in range; TRUE
// when anything moved.
bool ScrollTo(HWND h, EditState& s, int first, int x)
{
    FontDC fd(h, s);
    std::string v = Visible(s);
    std::vector<Line> lines = Lines(fd.dc, s, v, Multi(h), WrapWidth(h, s));
    // The last page stays full: the top line can go no further than the line count less the
    // visible lines, or 0 when the text is shorter than the view.
    int maxFirst = std::max(0, (int)lines.size() - VisibleLines(h, s, fd.dc));
    first = Multi(h) ? std::clamp(first, 0, maxFirst) : 0;
    int widest = Widest(fd.dc, s, v, Multi(h), WrapWidth(h, s));
    RECT fr = FormatRect(h, s);
    int maxX = std::max(0, widest + 1 - (int)(fr.right - fr.left));
    // ScrollCaret may have moved past maxX by its third of a width, and the current offset stays
    // allowed so that an unrelated scroll doesn't pull the text back. With text 200 wide in a
    // width of 100, maxX is 101, but an offset of 130 already in use is kept.
    x = Wraps(h) ? 0 : std::clamp(x, 0, std::max(maxX, s.xOffset));
    if (first == s.firstLine && x == s.xOffset)
        return false;
    s.firstLine = first;
    s.xOffset = std::max(0, x);
    // No erase is needed, as Paint fills the whole client area itself.
    InvalidateRect(h, nullptr, FALSE);
    UpdateScrollBars(h, s);
    return true;
}

// Brings the caret into view (a horizontal jump of a third of the width,
// as the original does).
void ScrollCaret(HWND h, EditState& s)
{
    FontDC fd(h, s);
    std::string v = Visible(s);
    std::vector<Line> lines = Lines(fd.dc, s, v, Multi(h), WrapWidth(h, s));
    int caretPos = ToVisible(s, s.selEnd);
    int l = LineOf(lines, caretPos);
    int first = s.firstLine;
    int vis = VisibleLines(h, s, fd.dc);
    if (l < first)
        first = l;
    else if (l >= first + vis)
        first = l - vis + 1;
    int x = s.xOffset;
    DWORD st = Style(h);
    if (!Wraps(h) && (Multi(h) || (st & ES_AUTOHSCROLL)))
    {
        RECT fr = FormatRect(h, s);
        int w = fr.right - fr.left;
        const Line& ln = lines[(size_t)l];
        // The composition is drawn at the caret before it enters the text, so its width is added
        // to keep its end in view.
        int cx = Width(fd.dc, v, ln.start, caretPos - ln.start) +
                 Width(fd.dc, s.comp, 0, (int)s.comp.size());
        // The jump leaves room to go on typing. In a width of 90 with x = 0, a caret at 100 gives
        // x = 100 - 90 + 1 + 30 = 41 and shows at 59. Going left, a caret at 50 with x = 100 gives
        // x = 20 and shows at 30.
        if (cx < x)
            x = std::max(0, cx - w / 3);
        else if (cx > x + w - 1)
            x = cx - w + 1 + w / 3;
    }
    // Set directly rather than through ScrollTo, whose range would cut off the extra third beyond
    // the widest line.
    if (first != s.firstLine || x != s.xOffset)
    {
        s.firstLine = Multi(h) ? std::max(0, first) : 0;
        s.xOffset = std::max(0, x);
        InvalidateRect(h, nullptr, FALSE);
    }
    // Runs even when nothing scrolled, because the text, and with it the range, may have changed.
    UpdateScrollBars(h, s);
}

// Whether typed text of the new content still fits where the control
// cannot scroll: one line without ES_AUTOHSCROLL must fit the width, a
// multi-line edit without ES_AUTOVSCROLL the height.
bool FitsWithoutScrolling(HWND h, EditState& s, const std::string& newText)
{
    DWORD st = Style(h);
    bool multi = (st & ES_MULTILINE) != 0;
    if (multi ? (st & (ES_AUTOVSCROLL | WS_VSCROLL)) != 0 : (st & ES_AUTOHSCROLL) != 0)
        return true;
    FontDC fd(h, s);
    RECT fr = FormatRect(h, s);
    // A temporary state lets Visible() mask the trial text as the control would. It calls Layout
    // directly as well, so the attempts ReplaceSel makes don't push the real layout out of the
    // cache.
    EditState probe;
    probe.text = newText;
    probe.password = s.password;
    std::string v = Visible(probe);
    if (!multi)
        return Width(fd.dc, v, 0, (int)v.size()) <= fr.right - fr.left;
    std::vector<Line> lines = Layout(fd.dc, v, true, WrapWidth(h, s));
    // Such an edit has no soft breaks and may not scroll sideways for typing, so each line has to
    // fit the width before the height is looked at.
    if (!(st & ES_AUTOHSCROLL) && !Wraps(h))
        for (const Line& ln : lines)
            if (Width(fd.dc, v, ln.start, ln.len) > fr.right - fr.left)
                return false;
    return (int)lines.size() <= VisibleLines(h, s, fd.dc);
}

// Replaces the selection with `in`; FALSE when nothing changed. Typed text
// (`typed`) must also fit a control that cannot scroll.
bool ReplaceSel(HWND h, EditState& s, std::string in, bool notify, bool undoable,
                bool typed = false)
{
    // The new text is shortened in steps (first line, case, limit, then fit) before the control's
    // state is touched. A refused edit therefore leaves the text, the undo step and the modify
    // flag as they were.
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    DWORD st = Style(h);
    if (!(st & ES_MULTILINE))
    {
        // A single line keeps the first line only.
        size_t nl = in.find_first_of("\r\n");
        if (nl != std::string::npos)
            in.resize(nl);
    }
    if (st & ES_UPPERCASE)
        AsciiUpper(in.data());
    else if (st & ES_LOWERCASE)
        AsciiLower(in.data());
    // The selected bytes are about to go, so they count as free: limit 10, 8 bytes of text and 3
    // selected leave 5. The result is negative when the text is already over the limit, hence the
    // max with 0 below.
    int room = s.limit - ((int)s.text.size() - (b - a));
    bool cut = false;
    if ((int)in.size() > room)
    {
        cut = true;
        // Never split a double-byte character.
        in.resize((size_t)CharStart(in, std::max(0, room)));
    }
    if (typed && !in.empty())
    {
        auto fits = [&](size_t n)
        {
            // Tests the text as it would be after the replacement, because the selection that goes
            // away may make room.
            std::string next = s.text;
            next.replace((size_t)a, (size_t)(b - a), in.substr(0, n));
            return FitsWithoutScrolling(h, s, next);
        };
        if (!fits(in.size()))
        {
            // As much of it as fits, whole characters only (a paste):
            // the longest prefix that fits, by halving.
            std::vector<size_t> cuts{0};
            for (int c = 0; c < (int)in.size(); c = NextChar(in, c))
                cuts.push_back((size_t)NextChar(in, c));
            size_t lo = 0, hi = cuts.size() - 1; // fits(cuts[lo]) taken, fits(cuts[hi]) not
            // The empty prefix is taken to fit and the full one is known not to. For "abcd" with
            // room for two, the cuts are {0,1,2,3,4}: mid 2 fits, mid 3 doesn't, and lo stops at
            // 2. This assumes that a longer prefix never fits where a shorter one fails.
            while (hi - lo > 1)
            {
                size_t mid = (lo + hi) / 2;
                if (fits(cuts[mid]))
                    lo = mid;
                else
                    hi = mid;
            }
            lo = cuts[lo];
            in.resize(lo);
            cut = true;
            if (in.empty() && a == b)
            {
                if (notify)
                    Notify(h, EN_MAXTEXT);
                return false;
            }
        }
    }
    // Nothing to insert and nothing selected means no change, so neither EN_UPDATE nor EN_CHANGE
    // goes out; EN_MAXTEXT still tells the parent when input was dropped. An empty `in` with a
    // selection goes on and deletes it.
    if (in.empty() && a == b)
    {
        if (cut && notify)
            Notify(h, EN_MAXTEXT);
        return false;
    }
    // Placed after the early returns, so that a refused keystroke doesn't overwrite the last undo
    // step.
    if (undoable)
        SaveUndo(s);
    s.text.replace((size_t)a, (size_t)(b - a), in);
    s.selStart = s.selEnd = a + (int)in.size();
    s.modified = true;
    s.goalX = -1;
    // Goes out once the text has changed but before the control is redrawn; EN_CHANGE follows
    // after scrolling.
    if (notify)
        Notify(h, EN_UPDATE);
    InvalidateRect(h, nullptr, TRUE);
    // The parent may have destroyed the control while handling EN_UPDATE. WM_NCDESTROY erases the
    // state `s` refers to, so it must not be used then.
    if (IsWindow(h))
        ScrollCaret(h, s);
    if (notify)
    {
        Notify(h, EN_CHANGE);
        if (cut)
            Notify(h, EN_MAXTEXT);
    }
    return true;
}

// Draws str[from, to) of a line at x (the line's start), in the selection's
// colours when `selected`; returns the x after it.
int DrawRun(HDC dc, const std::string& v, const Line& ln, const std::vector<int>& dx, int x0, int y,
            int lh, int from, int to, bool selected)
{
    if (to <= from)
        return x0 + (from > ln.start ? dx[(size_t)(from - ln.start - 1)] : 0);
    // The left edge of a byte is the right edge of the one before it; the first byte of the line
    // has none before it and sits at x0.
    int xa = x0 + (from > ln.start ? dx[(size_t)(from - ln.start - 1)] : 0);
    int xb = x0 + dx[(size_t)(to - ln.start - 1)];
    if (selected)
    {
        COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        // Paint works in transparent mode, so the highlight comes from the opaque rectangle, which
        // covers the full line height.
        RECT r{xa, y, xb, y + lh};
        ExtTextOut(dc, xa, y, ETO_OPAQUE, &r, v.data() + from, (UINT)(to - from), nullptr);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBk);
    }
    else
        TextOut(dc, xa, y, v.data() + from, to - from);
    return xb;
}

void Paint(HWND h, HDC dc, EditState& s)
{
    RECT rc;
    GetClientRect(h, &rc);
    DWORD st = Style(h);
    bool readOnly = (st & ES_READONLY) || !IsWindowEnabled(h);
    HWND parent = GetParent(h);
    // The parent picks the brush and may set colours in the DC while it answers. The disabled text
    // colour is therefore set after this call, or the parent's choice would replace it.
    HBRUSH bk = (HBRUSH)SendMessage(parent, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                    (WPARAM)dc, (LPARAM)h);
    if (!bk)
        bk = GetSysColorBrush(readOnly ? COLOR_3DFACE : COLOR_WINDOW);
    FillRect(dc, &rc, bk);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    if (!IsWindowEnabled(h))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    RECT fr = FormatRect(h, s);
    // Sideways the clip stops at the margins, so scrolled text doesn't run into them. The
    // background was filled before, margins included. ExtSelectClipRgn works on a copy, which is
    // why the region can be deleted at once.
    HRGN clip = CreateRectRgn(fr.left, rc.top, fr.right, rc.bottom);
    SaveDC(dc);
    ExtSelectClipRgn(dc, clip, RGN_AND);
    DeleteObject(clip);

    // The composition sits in the text at the caret while it lasts.
    std::string v = Visible(s);
    int compAt = -1;
    if (!s.comp.empty())
    {
        compAt = ToVisible(s, s.selEnd);
        // The insertion is made in a copy for drawing; s.text changes only when text is committed.
        // The combined string also goes through the cache, so messages that lay out the plain text
        // replace that entry again.
        v.insert((size_t)compAt, s.comp);
    }
    std::vector<Line> lines = Lines(dc, s, v, Multi(h), WrapWidth(h, s));
    int lh = LineHeight(dc);
    bool showSel = s.focus || (st & ES_NOHIDESEL);
    int a = ToVisible(s, std::min(s.selStart, s.selEnd)),
        b = ToVisible(s, std::max(s.selStart, s.selEnd));
    if (compAt >= 0)
        a = b = compAt; // no selection shows while composing
    int caret = compAt >= 0 ? compAt + s.compCursor : ToVisible(s, s.selEnd);
    int first = Multi(h) ? s.firstLine : 0;
    // One line more than the whole ones, for the line that is partly visible at the bottom.
    int last = Multi(h) ? std::min((int)lines.size(), first + VisibleLines(h, s, dc) + 1) : 1;
    for (int l = first; l < last; ++l)
    {
        const Line& ln = lines[(size_t)l];
        int x0 = LineX(h, s, dc, v, ln);
        int y = LineY(h, s, dc, l);
        std::vector<int> dx = Extents(dc, v, ln.start, ln.len);
        int e = ln.start + ln.len;
        // The selection is cut to this line. On a line from 4 to 9 with 2 to 6 selected, sa is 4
        // and sb is 6: the run before is empty, 4 to 6 is highlighted and 6 to 9 is plain. A line
        // outside the selection gets an empty highlighted run.
        int sa = std::clamp(a, ln.start, e), sb = std::clamp(b, ln.start, e);
        bool sel = showSel && a != b;
        DrawRun(dc, v, ln, dx, x0, y, lh, ln.start, sel ? sa : e, false);
        if (sel)
        {
            DrawRun(dc, v, ln, dx, x0, y, lh, sa, sb, true);
            DrawRun(dc, v, ln, dx, x0, y, lh, sb, e, false);
        }
        if (compAt >= 0)
        {
            // The composition is underlined.
            int ca = std::clamp(compAt, ln.start, e),
                cb = std::clamp(compAt + (int)s.comp.size(), ln.start, e);
            if (cb > ca)
            {
                int xa = x0 + (ca > ln.start ? dx[(size_t)(ca - ln.start - 1)] : 0);
                int xb = x0 + dx[(size_t)(cb - ln.start - 1)];
                RECT u{xa, y + lh - 1, xb, y + lh};
                FillRect(dc, &u, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        // At a soft break the offset is both the end of one line and the start of the next. The
        // second test gives the caret to the next line, as LineOf does, so it is drawn once.
        bool caretHere = caret >= ln.start && caret <= e &&
                         (l + 1 >= (int)lines.size() || caret < lines[(size_t)l + 1].start);
        if (s.focus && caretHere) // at the active end, over a selection too
        {
            int cx = x0 + (caret > ln.start ? dx[(size_t)(caret - ln.start - 1)] : 0);
            // Inverted, so it shows on the selection as on the text.
            RECT cr{cx, y, cx + 1, y + std::max(lh, 12)};
            PatBlt(dc, cr.left, cr.top, 1, cr.bottom - cr.top, DSTINVERT);
            ui::SetImeCaret(h, cr);
        }
    }
    // Drops the clip. The font was selected before SaveDC, so it has to be put back separately.
    RestoreDC(dc, -1);
    SelectObject(dc, oldFont);
}

void SetSel(HWND h, EditState& s, int a, int b)
{
    int n = (int)s.text.size();
    if (a < 0)
    {
        // -1 start: no selection, caret where it was.
        s.selStart = s.selEnd = std::min(s.selEnd, n);
    }
    else
    {
        // A negative end or one past the text means the end of the text, so (0, -1) selects
        // everything, as Ctrl+A does. `a` may be larger than `b`; the caret goes to `b`. Nothing
        // scrolls here; that is left to EM_SCROLLCARET.
        if (b < 0 || b > n)
            b = n;
        s.selStart = Snap(s.text, a);
        s.selEnd = Snap(s.text, b);
    }
    s.goalX = -1;
    InvalidateRect(h, nullptr, FALSE);
}

void Copy(EditState& s)
{
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    if (a == b || s.password)
        return;
    std::string part = s.text.substr((size_t)a, (size_t)(b - a));
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    // One extra byte for the terminator CF_TEXT requires. Once SetClipboardData has taken the
    // handle the system owns the memory, so it isn't freed here.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, part.size() + 1);
    memcpy(GlobalLock(g), part.c_str(), part.size() + 1);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
}

// Everything except blanks, tabs and line breaks belongs to a word, punctuation and double-byte
// characters included. `i` must be the start of a character and less than the size.
bool IsWordChar(const std::string& t, int i)
{
    unsigned char c = (unsigned char)t[(size_t)i];
    return c != ' ' && c != '\t' && c != '\r' && c != '\n';
}

// The caret keys; TRUE when the key was one of them.
bool CaretKey(HWND h, EditState& s, UINT vk, bool shift, bool ctrl)
{
    int n = (int)s.text.size();
    int to = s.selEnd;
    bool vertical = false;
    FontDC fd(h, s);
    std::string v = Visible(s);
    // A copy, so `ln` and the lambda below keep valid lines whatever later happens to the cache.
    std::vector<Line> lines = Lines(fd.dc, s, v, Multi(h), WrapWidth(h, s));
    int vc = ToVisible(s, s.selEnd);
    int l = LineOf(lines, vc);
    const Line& ln = lines[(size_t)l];
    auto lineStep = [&](int delta)
    {
        // Up/Down/PageUp/PageDown keep the column the caret came from.
        if (s.goalX < 0)
            s.goalX = Width(fd.dc, v, ln.start, vc - ln.start);
        int target = std::clamp(l + delta, 0, (int)lines.size() - 1);
        const Line& tl = lines[(size_t)target];
        std::vector<int> dx = Extents(fd.dc, v, tl.start, tl.len);
        // The line's start lies at 0, so its distance to the goal is the goal itself. With goalX
        // 20 and 8-pixel characters the edges 16 and 24 are equally near, and the earlier one
        // wins.
        int best = tl.start, bestDist = s.goalX;
        for (int i = tl.start; i < tl.start + tl.len;)
        {
            int nx = NextChar(v, i);
            int d = std::abs(s.goalX - dx[(size_t)(nx - tl.start - 1)]);
            if (d < bestDist)
            {
                bestDist = d;
                best = nx;
            }
            i = nx;
        }
        // A soft-wrapped line ends where the next begins: stay on it.
        if (target + 1 < (int)lines.size() && best == lines[(size_t)target + 1].start &&
            best > tl.start)
            best = PrevChar(v, best);
        vertical = true;
        return FromVisible(s, best);
    };
    switch (vk)
    {
    case VK_LEFT:
        // Without Shift an existing selection collapses to its left end, and the caret doesn't
        // move a further character; VK_RIGHT does the same with the right end.
        if (!shift && s.selStart != s.selEnd)
            to = std::min(s.selStart, s.selEnd);
        else if (ctrl)
        {
            // Goes back over blanks, then to the start of the word. In "ab cd", offset 5 goes to
            // 3, and 3 goes to 0.
            to = PrevChar(s.text, s.selEnd);
            while (to > 0 && !IsWordChar(s.text, to))
                to = PrevChar(s.text, to);
            while (to > 0 && IsWordChar(s.text, PrevChar(s.text, to)))
                to = PrevChar(s.text, to);
        }
        else
        {
            to = PrevChar(s.text, s.selEnd);
            if (to > 0 && s.text[(size_t)to] == '\n' && s.text[(size_t)to - 1] == '\r')
                --to; // over a whole CR LF
        }
        break;
    case VK_RIGHT:
        if (!shift && s.selStart != s.selEnd)
            to = std::max(s.selStart, s.selEnd);
        else if (ctrl)
        {
            // Goes over the rest of the word and then the blanks, so it stops at the start of the
            // next word: 0 goes to 3 in "ab cd". Line breaks count as blanks here.
            to = s.selEnd;
            while (to < n && IsWordChar(s.text, to))
                to = NextChar(s.text, to);
            while (to < n && !IsWordChar(s.text, to))
                to = NextChar(s.text, to);
        }
        else
        {
            to = NextChar(s.text, s.selEnd);
            if (to < n && s.text[(size_t)to] == '\n' && s.text[(size_t)to - 1] == '\r')
                ++to;
        }
        break;
    case VK_HOME:
        to = ctrl ? 0 : FromVisible(s, ln.start);
        break;
    case VK_END:
        to = ctrl ? n : FromVisible(s, ln.start + ln.len);
        break;
    case VK_UP:
    case VK_DOWN:
        // False hands the key back to EditProc, which swallows it without moving anything in a
        // single-line control.
        if (!Multi(h))
            return false;
        to = lineStep(vk == VK_UP ? -1 : 1);
        break;
    case VK_PRIOR:
    case VK_NEXT:
    {
        if (!Multi(h))
            return false;
        int page = VisibleLines(h, s, fd.dc);
        int delta = vk == VK_PRIOR ? -page : page;
        to = lineStep(delta);
        // The page scrolls with the caret.
        s.firstLine = std::clamp(s.firstLine + delta, 0, std::max(0, (int)lines.size() - page));
        InvalidateRect(h, nullptr, FALSE);
        break;
    }
    default:
        return false;
    }
    if (!vertical)
        s.goalX = -1;
    // With Shift selStart stays behind as the fixed end; without it both ends meet at the new
    // caret.
    if (shift)
        s.selEnd = to;
    else
        s.selStart = s.selEnd = to;
    InvalidateRect(h, nullptr, FALSE);
    ScrollCaret(h, s);
    return true;
}

// A scroll-bar request (WM_VSCROLL / WM_HSCROLL, EM_SCROLL).
void ScrollRequest(HWND h, EditState& s, bool vert, int code, int thumb, bool notify)
{
    FontDC fd(h, s);
    std::vector<Line> lines = TextLines(h, s, fd.dc);
    int page = VisibleLines(h, s, fd.dc);
    RECT fr = FormatRect(h, s);
    TEXTMETRIC tm{};
    GetTextMetrics(fd.dc, &tm);
    // Positions are lines for the vertical bar and pixels for the horizontal one, so a step is one
    // line or an average character, and a horizontal page is two thirds of the width, leaving some
    // text in common.
    int step = vert ? 1 : std::max<int>(1, tm.tmAveCharWidth);
    int pageStep = vert ? page : std::max<int>(1, (fr.right - fr.left) * 2 / 3);
    int pos = vert ? s.firstLine : s.xOffset;
    switch (code)
    {
    case SB_LINEUP:
        pos -= step;
        break;
    case SB_LINEDOWN:
        pos += step;
        break;
    case SB_PAGEUP:
        pos -= pageStep;
        break;
    case SB_PAGEDOWN:
        pos += pageStep;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = thumb;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        // Deliberately past the end; ScrollTo brings it back into range.
        pos = vert ? (int)lines.size() : 1 << 20;
        break;
    default:
        return;
    }
    // Sent before the view moves. EM_SCROLL passes false, so that a scroll the program asked for
    // isn't reported back to it.
    if (notify)
        Notify(h, vert ? EN_VSCROLL : EN_HSCROLL);
    if (vert)
        ScrollTo(h, s, pos, s.xOffset);
    else
        ScrollTo(h, s, s.firstLine, pos);
}

// Offset of the start of line `line` (negative: the caret's line); -1 past
// the last line.
int LineIndex(HWND h, EditState& s, int line)
{
    FontDC fd(h, s);
    std::vector<Line> lines = TextLines(h, s, fd.dc);
    if (line < 0)
        line = LineOf(lines, ToVisible(s, s.selEnd));
    if (line >= (int)lines.size())
        return -1;
    return FromVisible(s, lines[(size_t)line].start);
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The first message for a window creates its entry with the default values; WM_NCCREATE then
    // fills in the text and the password character.
    EditState& s = g_edits[h];
    DWORD st = Style(h);
    LRESULT handled = 0;
    // Painting and font queries go to the shared helper. WM_SETFONT is held back because a new
    // font changes the layout, and the scroll position has to be fitted to it below.
    if (msg != WM_SETFONT && ui::ControlPaintAndFont(
                                 h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCCREATE:
    {
        auto* cs = (CREATESTRUCT*)lp;
        s.text = cs->lpszName ? cs->lpszName : "";
        if (cs->style & ES_PASSWORD)
            s.password = '*';
        if (!(cs->style & ES_MULTILINE))
        {
            size_t nl = s.text.find_first_of("\r\n");
            if (nl != std::string::npos)
                s.text.resize(nl);
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CREATE:
        UpdateScrollBars(h, s);
        return 0;
    case WM_NCDESTROY:
        // From here on `s` refers to an erased entry, so nothing more in this case may touch it.
        g_edits.erase(h);
        ui::ForgetImeCaret(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
    {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (st & ES_MULTILINE)
            code |= DLGC_WANTALLKEYS;
        // lParam is the message being asked about and is null for a general query, which gets the
        // plain answer.
        if (lp && (st & ES_MULTILINE))
        {
            // Enter goes to the dialog unless the edit wants it, Esc and
            // Tab always (Ctrl+Tab types a tab).
            MSG* m = (MSG*)lp;
            bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
            if (m->message == WM_KEYDOWN &&
                ((m->wParam == VK_RETURN && !(st & ES_WANTRETURN)) || m->wParam == VK_ESCAPE ||
                 (m->wParam == VK_TAB && !ctrl)))
                code &= ~DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETTEXT:
    {
        std::string t = lp ? (const char*)lp : "";
        if (!(st & ES_MULTILINE))
        {
            size_t nl = t.find_first_of("\r\n");
            if (nl != std::string::npos)
                t.resize(nl);
        }
        s.text = t;
        // New text starts over: offsets, scroll position and the undo step belonged to the old
        // text and might lie outside the new one.
        s.selStart = s.selEnd = 0;
        s.modified = false;
        s.canUndo = false;
        s.firstLine = 0;
        s.xOffset = 0;
        s.goalX = -1;
        DefWindowProc(h, msg, wp, lp);
        // Both notifications go out for text set by the program too, so a parent that sets the
        // text inside its own EN_CHANGE handler is called again from there.
        Notify(h, EN_UPDATE);
        InvalidateRect(h, nullptr, TRUE);
        UpdateScrollBars(h, s);
        Notify(h, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT:
    {
        char* buf = (char*)lp;
        int max = (int)wp;
        if (!buf || max <= 0)
            return 0;
        // Leaves one byte for the terminator, which the return value doesn't count: a buffer of 5
        // takes 4 bytes and a 0.
        int n = std::min((int)s.text.size(), max - 1);
        memcpy(buf, s.text.data(), (size_t)n);
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)s.text.size();
    case WM_SETFONT:
        s.font = (HFONT)wp;
        // The goal was measured in pixels of the old font.
        s.goalX = -1;
        ScrollTo(h, s, s.firstLine, s.xOffset);
        // ScrollTo returns early when the position is unchanged, but the range and page may differ
        // with the new font, so the bars are set in any case. WM_SIZE does the same for that
        // reason.
        UpdateScrollBars(h, s);
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SIZE:
        ScrollTo(h, s, s.firstLine, s.xOffset);
        UpdateScrollBars(h, s);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        s.focus = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        // A lone lead byte would otherwise join the first character typed after the focus comes
        // back.
        s.pendingLead = 0;
        s.comp.clear();
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        if (GetFocus() != h)
            SetFocus(h);
        FontDC fd(h, s);
        int at = HitPos(h, s, fd.dc, (SHORT)LOWORD(lp), (SHORT)HIWORD(lp));
        if (msg == WM_LBUTTONDBLCLK)
        {
            // A double click selects the word under it.
            int a = at, b = at, n = (int)s.text.size();
            // HitPos gives the nearest edge, so a click on the right half of a word's last letter
            // lands behind the word. In "ab cd", offset 2 is a blank after a letter; stepping back
            // to 1 makes the loops select 0 to 2.
            if (b < n && !IsWordChar(s.text, b) && a > 0 && IsWordChar(s.text, PrevChar(s.text, a)))
                a = b = PrevChar(s.text, a);
            while (a > 0 && IsWordChar(s.text, PrevChar(s.text, a)))
                a = PrevChar(s.text, a);
            while (b < n && IsWordChar(s.text, b))
                b = NextChar(s.text, b);
            SetSel(h, s, a, b);
            return 0;
        }
        if (wp & MK_SHIFT)
            s.selEnd = at; // extends the selection from its anchor
        else
            s.selStart = s.selEnd = at;
        // After a Shift click this is still the old fixed end, so dragging on extends the same
        // selection.
        s.anchor = s.selStart;
        s.goalX = -1;
        s.tracking = true;
        // Keeps the mouse moves coming while the pointer is outside the control, which drag
        // scrolling needs.
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.tracking && GetCapture() == h)
        {
            // Signed, because captured moves report negative coordinates left of or above the
            // control.
            int x = (SHORT)LOWORD(lp), y = (SHORT)HIWORD(lp);
            int at;
            {
                FontDC fd(h, s);
                at = HitPos(h, s, fd.dc, x, y);
            }
            s.selStart = s.anchor;
            s.selEnd = at;
            InvalidateRect(h, nullptr, FALSE);
            // Dragging past an edge scrolls.
            RECT fr = FormatRect(h, s);
            if (y < fr.top || y >= fr.bottom || x < fr.left || x >= fr.right)
                ScrollCaret(h, s);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking)
        {
            s.tracking = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    // Another window has taken the capture, so the drag ends without a button up.
    case WM_CAPTURECHANGED:
        s.tracking = false;
        return 0;
    case WM_MOUSEWHEEL:
        if (Multi(h))
        {
            // One notch is 120: a delta of 120 gives -3, three lines up. The division comes first,
            // so a delta smaller than a notch gives 0 and does nothing.
            int lines = -GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3;
            if (lines)
            {
                Notify(h, EN_VSCROLL);
                ScrollTo(h, s, s.firstLine + lines, s.xOffset);
            }
        }
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (!lp) // the window's own scroll bar
            ScrollRequest(h, s, msg == WM_VSCROLL, LOWORD(wp), (SHORT)HIWORD(wp), true);
        return 0;
    case WM_KEYDOWN:
    {
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        // Caret keys come before any read-only check, since moving and selecting change no text.
        if (CaretKey(h, s, (UINT)wp, shift, ctrl))
            return 0;
        switch (wp)
        {
        case VK_DELETE:
            if (st & ES_READONLY)
                return 0;
            if (shift)
            {
                Copy(s);
                ReplaceSel(h, s, "", true, true);
                return 0;
            }
            if (s.selStart == s.selEnd)
            {
                // With no selection, Delete first selects the next character and then removes it
                // like any selection. At the end of the text the selection stays empty and
                // ReplaceSel does nothing.
                s.selEnd = NextChar(s.text, s.selEnd);
                if (s.selEnd < (int)s.text.size() && s.text[(size_t)s.selEnd] == '\n' &&
                    s.text[(size_t)s.selEnd - 1] == '\r')
                    ++s.selEnd; // a line break goes whole
            }
            ReplaceSel(h, s, "", true, true);
            return 0;
        case VK_TAB:
            // Tab moves on in a dialog; Ctrl+Tab types a tab there.
            if (ctrl && (st & ES_MULTILINE) && !(st & ES_READONLY))
                ReplaceSel(h, s, "\t", true, true, true);
            return 0;
        case VK_INSERT:
            if (ctrl)
                Copy(s);
            else if (shift)
                SendMessage(h, WM_PASTE, 0, 0);
            return 0;
        }
        return 0;
    }
    case WM_CHAR:
    {
        unsigned char c = (unsigned char)wp;
        // Copy and select-all stand before the read-only test because they leave the text alone.
        // The control codes can be tested ahead of a waiting lead byte, as GBK trail bytes start
        // at 0x40.
        if (c == 3) // Ctrl+C
        {
            Copy(s);
            return 0;
        }
        if (c == 1) // Ctrl+A
        {
            SetSel(h, s, 0, -1);
            return 0;
        }
        if (st & ES_READONLY)
        {
            MessageBeep(0);
            return 0;
        }
        if (c == 0x16) // Ctrl+V
        {
            SendMessage(h, WM_PASTE, 0, 0);
            return 0;
        }
        if (c == 0x18) // Ctrl+X
        {
            SendMessage(h, WM_CUT, 0, 0);
            return 0;
        }
        if (c == 0x1A) // Ctrl+Z
        {
            SendMessage(h, EM_UNDO, 0, 0);
            return 0;
        }
        if (c == '\b')
        {
            if (s.selStart == s.selEnd)
            {
                // Backspace selects the character before the caret, taking a CR LF as one, and
                // then deletes it like any selection.
                s.selStart = PrevChar(s.text, s.selEnd);
                if (s.selStart > 0 && s.text[(size_t)s.selStart] == '\n' &&
                    s.text[(size_t)s.selStart - 1] == '\r')
                    --s.selStart;
            }
            if (s.selStart != s.selEnd)
                ReplaceSel(h, s, "", true, true);
            return 0;
        }
        if (c == '\r' || c == '\n')
        {
            // Enter stores the CR LF pair that the caret keys, Delete and Backspace treat as one
            // unit.
            if (st & ES_MULTILINE)
                ReplaceSel(h, s, "\r\n", true, true, true);
            return 0;
        }
        if (c < 0x20 && c != '\t')
            return 0;
        if (c == '\t' && !(st & ES_MULTILINE))
            return 0;
        std::string in;
        // Must come before the lead-byte test: a trail byte may itself have a lead byte's value
        // and would otherwise start a new character.
        if (s.pendingLead)
        {
            in.push_back((char)s.pendingLead);
            in.push_back((char)c);
            s.pendingLead = 0;
        }
        else if (IsDBCSLeadByte(c))
        {
            s.pendingLead = c; // the trail byte comes next
            return 0;
        }
        else
        {
            if ((st & ES_NUMBER) && (c < '0' || c > '9'))
            {
                MessageBeep(0);
                return 0;
            }
            in.push_back((char)c);
        }
        ReplaceSel(h, s, in, true, true, true);
        return 0;
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    {
        // The start and end messages leave this empty, which removes a composition still on show.
        std::string comp;
        int cursor = 0;
        if (msg == WM_IME_COMPOSITION)
            ui::ImeComposition(h, &comp, &cursor);
        if (st & ES_READONLY)
            comp.clear();
        if (comp != s.comp || cursor != s.compCursor)
        {
            s.comp = comp;
            // Paint adds the cursor to an offset in the combined string, so it has to lie within
            // the composition.
            s.compCursor = std::clamp(cursor, 0, (int)comp.size());
            InvalidateRect(h, nullptr, FALSE);
            ScrollCaret(h, s);
        }
        return 0;
    }
    case WM_CUT:
        if (st & ES_READONLY)
            return 0;
        Copy(s);
        ReplaceSel(h, s, "", true, true);
        return 0;
    case WM_COPY:
        Copy(s);
        return 0;
    case WM_PASTE:
    {
        if (st & ES_READONLY)
            return 0;
        if (!OpenClipboard(h))
            return 0;
        HANDLE g = GetClipboardData(CF_TEXT);
        // Copied before the clipboard is closed, because the memory belongs to the clipboard. The
        // paste then goes in as typed text, so it must also fit a control that cannot scroll.
        std::string t = g ? (const char*)GlobalLock(g) : "";
        if (g)
            GlobalUnlock(g);
        CloseClipboard();
        ReplaceSel(h, s, t, true, true, true);
        return 0;
    }
    case WM_CLEAR:
        if (!(st & ES_READONLY))
            ReplaceSel(h, s, "", true, true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!s.canUndo)
            return FALSE;
        {
            // Current and saved text change places. After typing "c" behind "ab", the first undo
            // shows "ab" and keeps "abc", and the next one brings "abc" back; canUndo therefore
            // stays true.
            std::string cur = s.text;
            int curSel = s.selStart;
            s.text = s.undoText;
            s.selStart = s.selEnd = std::min(s.undoSel, (int)s.text.size());
            s.undoText = cur;
            s.undoSel = curSel;
            s.modified = true;
            s.goalX = -1;
            Notify(h, EN_UPDATE);
            InvalidateRect(h, nullptr, TRUE);
            ScrollCaret(h, s);
            Notify(h, EN_CHANGE);
        }
        return TRUE;
    case EM_CANUNDO:
        return s.canUndo;
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        return 0;
    case EM_GETSEL:
    {
        int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
        if (wp)
            *(DWORD*)wp = (DWORD)a;
        if (lp)
            *(DWORD*)lp = (DWORD)b;
        // The pointers receive the full offsets; the return value has 16 bits for each and stops
        // at 65535.
        return MAKELRESULT(std::min(a, 0xFFFF), std::min(b, 0xFFFF));
    }
    case EM_SETSEL:
        SetSel(h, s, (int)(INT_PTR)wp, (int)lp);
        return 0;
    case EM_REPLACESEL:
        ReplaceSel(h, s, lp ? (const char*)lp : "", true, wp != 0);
        return 0;
    case EM_LIMITTEXT:
        // 0 asks for the largest limit. Text already longer than a new limit stays; the limit acts
        // on the next insertion.
        s.limit = wp ? (int)std::min<WPARAM>(wp, 0x7FFFFFFE) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return s.limit;
    case EM_GETMODIFY:
        return s.modified;
    case EM_SETMODIFY:
        s.modified = wp != 0;
        return 0;
    case EM_SETPASSWORDCHAR:
        s.password = (char)wp;
        // The style bit follows the character, so code that reads the window style sees the same
        // state.
        SetWindowLong(h, GWL_STYLE, (LONG)(wp ? (st | ES_PASSWORD) : (st & ~(DWORD)ES_PASSWORD)));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return (unsigned char)s.password;
    case EM_SETREADONLY:
        SetWindowLong(h, GWL_STYLE, (LONG)(wp ? (st | ES_READONLY) : (st & ~(DWORD)ES_READONLY)));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_SETMARGINS:
        // New margins change the wrap width, which is part of the cache key, so the next layout
        // request breaks the lines anew.
        if (wp & EC_LEFTMARGIN)
            s.leftMargin = LOWORD(lp) == EC_USEFONTINFO ? 2 : LOWORD(lp);
        if (wp & EC_RIGHTMARGIN)
            s.rightMargin = HIWORD(lp) == EC_USEFONTINFO ? 2 : HIWORD(lp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETMARGINS:
        return MAKELONG(s.leftMargin, s.rightMargin);
    case EM_GETRECT:
        if (lp)
            *(RECT*)lp = FormatRect(h, s);
        return 0;
    case EM_SCROLLCARET:
        ScrollCaret(h, s);
        return TRUE;
    case EM_GETLINECOUNT:
    {
        FontDC fd(h, s);
        return (LRESULT)TextLines(h, s, fd.dc).size();
    }
    case EM_LINEINDEX:
        return LineIndex(h, s, (int)(INT_PTR)wp);
    case EM_LINELENGTH:
    {
        // The length of the line holding a character; -1: the caret's
        // line, less the selected part.
        FontDC fd(h, s);
        std::vector<Line> lines = TextLines(h, s, fd.dc);
        int pos = (int)(INT_PTR)wp;
        if (pos < 0 && s.selStart != s.selEnd)
        {
            int a = ToVisible(s, std::min(s.selStart, s.selEnd)),
                b = ToVisible(s, std::max(s.selStart, s.selEnd));
            const Line& la = lines[(size_t)LineOf(lines, a)];
            const Line& lb = lines[(size_t)LineOf(lines, b)];
            // What remains outside the selection: with "hello" and 1 to 3 selected, 1 + (5 - 3) =
            // 3. The min covers a selection that ends inside the line break.
            return (LRESULT)((a - la.start) + (lb.start + lb.len - std::min(b, lb.start + lb.len)));
        }
        if (pos < 0)
            pos = s.selEnd;
        if (pos > (int)s.text.size())
            return 0;
        const Line& ln = lines[(size_t)LineOf(lines, ToVisible(s, pos))];
        // The line is in visible offsets, and both ends are converted back so that the answer
        // counts bytes of the real text.
        return FromVisible(s, ln.start + ln.len) - FromVisible(s, ln.start);
    }
    case EM_LINEFROMCHAR:
    {
        FontDC fd(h, s);
        std::vector<Line> lines = TextLines(h, s, fd.dc);
        int pos = (int)(INT_PTR)wp;
        if (pos < 0)
            pos = std::min(s.selStart, s.selEnd);
        pos = std::min(pos, (int)s.text.size());
        return LineOf(lines, ToVisible(s, pos));
    }
    case EM_GETLINE:
    {
        // The first WORD of the buffer gives its size; no terminator.
        char* buf = (char*)lp;
        if (!buf)
            return 0;
        // Read before anything is copied, because the text overwrites it.
        int max = *(WORD*)buf;
        FontDC fd(h, s);
        std::vector<Line> lines = TextLines(h, s, fd.dc);
        int line = Multi(h) ? (int)wp : 0;
        if (line < 0 || line >= (int)lines.size())
            return 0;
        int a = FromVisible(s, lines[(size_t)line].start);
        int b = FromVisible(s, lines[(size_t)line].start + lines[(size_t)line].len);
        int n = std::min(b - a, max);
        memcpy(buf, s.text.data() + a, (size_t)n);
        return n;
    }
    case EM_GETFIRSTVISIBLELINE:
    {
        // A single line answers the first character it shows.
        if (Multi(h))
            return s.firstLine;
        if (!s.xOffset)
            return 0;
        FontDC fd(h, s);
        RECT fr = FormatRect(h, s);
        // The character at the left edge of the format area; with no offset this is 0 and needs no
        // measuring.
        return HitPos(h, s, fd.dc, fr.left, fr.top);
    }
    case EM_LINESCROLL:
    {
        // wParam characters across, lParam lines down.
        if (!Multi(h))
            return FALSE;
        int chars = (int)(INT_PTR)wp;
        const TEXTMETRIC tm = ui::ControlTextMetrics(h, s.font);
        ScrollTo(h, s, s.firstLine + (int)lp, s.xOffset + chars * (int)tm.tmAveCharWidth);
        return TRUE;
    }
    case EM_SCROLL:
    {
        if (!Multi(h))
            return FALSE;
        int before = s.firstLine;
        ScrollRequest(h, s, true, (int)wp, 0, false);
        // The lines really moved after clamping, so at either end of the text the count is 0.
        return MAKELRESULT(s.firstLine - before, TRUE);
    }
    case EM_POSFROMCHAR:
    {
        if ((int)wp > (int)s.text.size())
            return -1;
        FontDC fd(h, s);
        POINT p = PosPoint(h, s, fd.dc, (int)wp);
        // Signed 16-bit halves, since a character scrolled out of view has negative coordinates.
        return MAKELRESULT((WORD)(SHORT)p.x, (WORD)(SHORT)p.y);
    }
    case EM_CHARFROMPOS:
    {
        FontDC fd(h, s);
        int pos = HitPos(h, s, fd.dc, (SHORT)LOWORD(lp), (SHORT)HIWORD(lp));
        std::vector<Line> lines = TextLines(h, s, fd.dc);
        int line = LineOf(lines, ToVisible(s, pos));
        return MAKELRESULT(std::min(pos, 0xFFFF), std::min(line, 0xFFFF));
    }
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterEditClass()
{
    // CS_DBLCLKS makes the system send WM_LBUTTONDBLCLK, which selecting a word depends on.
    RegisterControlClass("Edit", &EditProc, CS_DBLCLKS | CS_PARENTDC);
}
} // namespace ui

// The tool bar control ("ToolbarWindow32"): buttons with an image, a text
// (below the image, or to its right with TBSTYLE_LIST), a style and a
// state; normal, hot and disabled image lists; flat or raised painting;
// hot tracking, presses that end in WM_COMMAND to the owner, TBN_DROPDOWN
// for drop-down buttons, NM_CUSTOMDRAW, and a tool tip per button whose
// text the owner gives (TTN_GETDISPINFO).
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/ToolBarCtrl.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/res/Resources.h"

namespace
{
// Room around the image (and text) inside a button, the gap between image
// and text, and the parts that drop-down buttons add.
constexpr int kPadX = 7;
constexpr int kPadY = 7;
constexpr int kTextGap = 4;
constexpr int kSplitArrow = 14; // BTNS_DROPDOWN with TBSTYLE_EX_DRAWDDARROWS
constexpr int kWholeArrow = 10; // BTNS_WHOLEDROPDOWN
constexpr int kSeparator = 8;
constexpr int kDivider = 2; // the etched line above the buttons unless CCS_NODIVIDER

// One button as the bar keeps it. The text is a copy of its own, so the caller's TBBUTTON and its
// string need not outlive the message that brought them.
struct Button
{
    // Index into the image lists; a negative one draws nothing. In a separator a value above 0 is
    // its width instead: 12 makes it 12 wide, 0 gives kSeparator.
    int image = 0;
    int cmd = 0;
    BYTE state = 0;
    BYTE style = 0;
    DWORD_PTR data = 0;
    // Kept so that TB_GETBUTTON and TBN_DROPDOWN can hand it back; measuring and painting use text
    // instead.
    INT_PTR iString = -1;
    std::string text;
    int cx = 0; // a width given with TBIF_SIZE; 0 = computed
};

// The state of one bar. hot and pressed are positions in buttons, not command ids, with -1 for
// none, so a change to the list can make them point at another button.
struct ToolBar
{
    std::vector<Button> buttons;
    std::vector<std::string> strings; // TB_ADDSTRING
    // Lists set by message belong to the caller. images may be the same handle as own, so own must
    // not be destroyed while images still points at it.
    HIMAGELIST images = nullptr, hotImages = nullptr, disabledImages = nullptr;
    HIMAGELIST own = nullptr; // the list TB_ADDBITMAP fills, freed with the bar
    // The room layout and painting give an image. It follows the normal image list or
    // TB_SETBITMAPSIZE; the hot and disabled lists are drawn in the same room.
    SIZE bitmap{16, 15};
    SIZE buttonSize{0, 0}; // TB_SETBUTTONSIZE: the least size of a button
    int cxMin = 0, cxMax = 0; // TB_SETBUTTONWIDTH (0: no limit)
    DWORD exStyle = 0;
    // Compared with zero and nothing else: 0 or less hides the texts, while a larger value still
    // gives one line.
    int maxTextRows = 1;
    int indent = 0;
    POINT origin{0, 0}; // where the buttons start: room a framework bar keeps for its borders
    HWND tips = nullptr;
    // True just for the tool tip made in WM_CREATE, which goes with the bar. One given by
    // TB_SETTOOLTIPS is left to its giver.
    bool ownTips = false;
    HWND owner = nullptr; // TB_SETPARENT; null = the parent
    HFONT font = nullptr;
    int hot = -1;
    int pressed = -1; // the button held by the mouse
    // Whether the pointer is over the pressed button. The button looks down only then, and a
    // release elsewhere gives no command.
    bool inside = false;
    // Set while the owner handles TBN_DROPDOWN: the arrow part looks down and the face does not.
    bool dropPressed = false;
    // A TrackMouseEvent request ends with its WM_MOUSELEAVE, so the flag is cleared there and the
    // next mouse move asks again.
    bool leaveTracked = false;
    // Guards Place against itself: its SetWindowPos brings a WM_SIZE, which calls Place again.
    bool placing = false;
    std::vector<UINT_PTR> tipIds; // the tools the tool tip holds
};
// An entry appears with a window's first message and goes at WM_NCDESTROY. References to it
// survive other bars being added, but not its own erasure. A handler that has sent something to
// the owner therefore looks the bar up again before it touches the state.
std::unordered_map<HWND, ToolBar> g_bars;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

// The window that gets the bar's WM_NOTIFY and WM_COMMAND messages.
HWND Owner(HWND h, const ToolBar& s)
{
    return s.owner ? s.owner : GetParent(h);
}

bool IsSep(const Button& b)
{
    return (b.style & BTNS_SEP) != 0;
}

// The one rule on visible text, shared by measuring, painting and the tool tip: a button whose
// text is hidden here offers it as its tip.
bool ShowsText(HWND h, const ToolBar& s, const Button& b)
{
    if (b.text.empty() || s.maxTextRows <= 0 || IsSep(b))
        return false;
    // Mixed buttons in a list bar: only BTNS_SHOWTEXT buttons show their text.
    if ((s.exStyle & TBSTYLE_EX_MIXEDBUTTONS) && (Style(h) & TBSTYLE_LIST))
        return (b.style & BTNS_SHOWTEXT) != 0;
    return true;
}

struct Metrics
{
    int lineHeight = 0;
    std::vector<int> textWidth; // per button; 0 when it shows none
};

// Takes the text widths with the same font choice as Paint, the stock font included; a different
// one there would cut or misplace the texts.
Metrics Measure(HWND h, const ToolBar& s)
{
    Metrics m;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    m.lineHeight = tm.tmHeight;
    for (const Button& b : s.buttons)
    {
        int w = 0;
        if (ShowsText(h, s, b))
        {
            RECT r{0, 0, 0, 0};
            // DT_CALCRECT measures without drawing. The prefix flag must match the one used in
            // painting: "&File" is as wide as "File" unless BTNS_NOPREFIX makes the ampersand a
            // visible character.
            DrawText(dc, b.text.c_str(), -1, &r,
                     DT_CALCRECT | DT_SINGLELINE | ((b.style & BTNS_NOPREFIX) ? DT_NOPREFIX : 0));
            w = r.right - r.left;
        }
        m.textWidth.push_back(w);
    }
    // The old font goes back before the device context is released, so that the bar's font is not
    // left selected in it.
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return m;
}

// The extra width for the arrow. A BTNS_DROPDOWN button without the extended style gets 0, which
// HitButton takes to mean that the whole button drops down.
int ArrowWidth(const ToolBar& s, const Button& b)
{
    if (b.style & BTNS_WHOLEDROPDOWN)
        return kWholeArrow;
    if ((b.style & BTNS_DROPDOWN) && (s.exStyle & TBSTYLE_EX_DRAWDDARROWS))
        return kSplitArrow;
    return 0;
}

// The width a button's image and text need, within the bar's least and
// most button width.
int ContentWidth(HWND h, const ToolBar& s, int textWidth)
{
    int w;
    // With a 16 wide bitmap and a 40 wide text, a list button needs 16 + 7 + 40 + 4 = 67, one with
    // the text below max(16, 40) + 7 = 47. Without text both come to 23.
    if (Style(h) & TBSTYLE_LIST)
        w = s.bitmap.cx + kPadX + (textWidth > 0 ? textWidth + kTextGap : 0);
    else
        w = std::max((int)s.bitmap.cx, textWidth) + kPadX;
    // The upper limit is applied before the lower one, so the lower one wins if they conflict.
    if (s.cxMax > 0)
        w = std::min(w, s.cxMax);
    return std::max(w, s.cxMin);
}

// The size every button without its own width has (TB_GETBUTTONSIZE).
SIZE UniformSize(HWND h, const ToolBar& s, const Metrics& m)
{
    bool list = Style(h) & TBSTYLE_LIST;
    int widest = 0;
    bool anyText = false;
    for (size_t i = 0; i < s.buttons.size(); ++i)
    {
        const Button& b = s.buttons[i];
        // Autosize buttons count here though not for the width below: they have a width of their
        // own but share the height of the row.
        if (m.textWidth[i] > 0)
            anyText = true;
        if (!(b.style & BTNS_AUTOSIZE) && !IsSep(b))
            widest = std::max(widest, m.textWidth[i]);
    }
    SIZE sz;
    sz.cx = ContentWidth(h, s, widest);
    // With a 15 high bitmap and a 13 high line, a list bar gets max(15, 13) + 7 = 22. Text below
    // the image gives 15 + 7 + 13 + 1 = 36, the 1 being the gap between image and text.
    if (list)
        sz.cy = std::max((int)s.bitmap.cy, anyText ? m.lineHeight : 0) + kPadY;
    else
        sz.cy = s.bitmap.cy + kPadY + (anyText ? m.lineHeight + 1 : 0);
    // The size from TB_SETBUTTONSIZE can enlarge a button but not shrink it. It comes after the
    // width limits, so a width of 60 set here beats a cxMax of 50.
    sz.cx = std::max(sz.cx, s.buttonSize.cx);
    sz.cy = std::max(sz.cy, s.buttonSize.cy);
    return sz;
}

int Top(HWND h)
{
    return (Style(h) & CCS_NODIVIDER) ? 0 : kDivider;
}

// The result of one layout pass. rects runs parallel to ToolBar::buttons, so a button's index
// serves for both.
struct Layout
{
    SIZE button{};
    int lineHeight = 0;
    std::vector<RECT> rects; // client coordinates; empty for hidden buttons
    int rows = 0;
    SIZE extent{}; // the room all buttons take, from the client origin
};

// Places the buttons from left to right and starts a new row after one with TBSTATE_WRAP. Nothing
// is cached: painting, hit testing, tool tips and the size queries all call this and so agree. A
// call measures all texts, so a loop should take one Layout and reuse it.
Layout Lay(HWND h, const ToolBar& s)
{
    Metrics m = Measure(h, s);
    Layout l;
    l.lineHeight = m.lineHeight;
    l.button = UniformSize(h, s, m);
    const int left = s.origin.x + s.indent;
    int x = left, y = s.origin.y + Top(h);
    l.rows = s.buttons.empty() ? 0 : 1;
    for (size_t i = 0; i < s.buttons.size(); ++i)
    {
        const Button& b = s.buttons[i];
        if (b.state & TBSTATE_HIDDEN)
        {
            // The empty rectangle keeps the indices in step. A hidden button takes no room, and
            // its wrap flag has no effect either.
            l.rects.push_back(RECT{0, 0, 0, 0});
            continue;
        }
        // A wrap on the last button is ignored, since it would count a row with nothing in it.
        bool wrap = (b.state & TBSTATE_WRAP) && i + 1 < s.buttons.size();
        // x == left means that nothing stands before the separator on this row. It moves y on by
        // kSeparator instead of a button height and does not count as a row.
        if (IsSep(b) && wrap && x == left && i > 0)
        {
            // A separator alone on its row (a bar laid out in a column):
            // a gap across the row between the buttons above and below.
            RECT r{x, y, x + l.button.cx, y + kSeparator};
            l.rects.push_back(r);
            l.extent.cx = std::max(l.extent.cx, (LONG)r.right);
            y += kSeparator;
            continue;
        }
        // The first rule that fits decides. A width from TBIF_SIZE is taken as the full width,
        // with no arrow added. The computed ones add it: a 23 wide button with a split arrow takes
        // 23 + 14 = 37.
        int w;
        if (b.cx > 0)
            w = b.cx;
        else if (IsSep(b))
            w = b.image > 0 ? b.image : kSeparator;
        else if (b.style & BTNS_AUTOSIZE)
            w = ContentWidth(h, s, m.textWidth[i]) + ArrowWidth(s, b);
        else
            w = l.button.cx + ArrowWidth(s, b);
        RECT r{x, y, x + w, y + l.button.cy};
        l.rects.push_back(r);
        l.extent.cx = std::max(l.extent.cx, (LONG)r.right);
        l.extent.cy = std::max(l.extent.cy, (LONG)r.bottom);
        x += w;
        if (wrap)
        {
            x = left;
            y += l.button.cy;
            ++l.rows;
        }
    }
    // An empty bar still reports the height of one row: with the default bitmap and a divider, 2 +
    // 15 + 7 = 24. The row count stays 0.
    if (s.buttons.empty())
        l.extent = SIZE{s.origin.x, s.origin.y + Top(h) + l.button.cy};
    return l;
}

// The first match wins, so of several buttons with one command id only the first is reached this
// way. Separators and hidden buttons are searched too.
int IndexOf(const ToolBar& s, int cmd)
{
    for (size_t i = 0; i < s.buttons.size(); ++i)
        if (s.buttons[i].cmd == cmd)
            return (int)i;
    return -1;
}

// The button under a client point (separators and hidden buttons count as
// none), and whether the point is on its drop-down arrow.
int HitButton(HWND h, const ToolBar& s, POINT p, bool* onArrow = nullptr)
{
    Layout l = Lay(h, s);
    for (size_t i = 0; i < s.buttons.size(); ++i)
    {
        const Button& b = s.buttons[i];
        if (IsSep(b) || (b.state & TBSTATE_HIDDEN) || !PtInRect(&l.rects[i], p))
            continue;
        // onArrow is written only when a button is hit, so the caller must set it beforehand.
        if (onArrow)
        {
            // In a split button from 0 to 37 with a 14 wide arrow, x from 23 on is the arrow. A
            // width of 0 means no arrow is drawn, and then the whole BTNS_DROPDOWN button counts
            // as one.
            int aw = ArrowWidth(s, b);
            *onArrow = (b.style & BTNS_WHOLEDROPDOWN) ||
                       ((b.style & BTNS_DROPDOWN) && (aw == 0 || p.x >= l.rects[i].right - aw));
        }
        return (int)i;
    }
    return -1;
}

// The tool tip keeps one tool per visible button, under its command id.
void SyncTips(HWND h, ToolBar& s)
{
    if (!IsWindow(s.tips))
        return;
    // The old tools go by the remembered ids, not by the present buttons: a button may have been
    // deleted or given another command since.
    for (UINT_PTR id : s.tipIds)
    {
        TOOLINFO ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = h;
        ti.uId = id;
        SendMessage(s.tips, TTM_DELTOOL, 0, (LPARAM)&ti);
    }
    s.tipIds.clear();
    Layout l = Lay(h, s);
    for (size_t i = 0; i < s.buttons.size(); ++i)
    {
        const Button& b = s.buttons[i];
        if (IsSep(b) || (b.state & TBSTATE_HIDDEN))
            continue;
        TOOLINFO ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = h;
        // The cast through UINT avoids sign extension in 64-bit builds: -1 becomes 0xFFFFFFFF,
        // which the WM_NOTIFY branch turns back into -1 with its cast to int.
        ti.uId = (UINT_PTR)(UINT)b.cmd;
        ti.rect = l.rects[i];
        // The tool tip asks for the text when it needs it, with TTN_GETDISPINFO to this window;
        // the WM_NOTIFY branch passes that on to the owner.
        ti.lpszText = LPSTR_TEXTCALLBACK;
        SendMessage(s.tips, TTM_ADDTOOL, 0, (LPARAM)&ti);
        s.tipIds.push_back(ti.uId);
    }
}

// For changes that can move buttons, or add, remove or renumber them: the tools hold rectangles
// and ids and must be rebuilt. A change of looks alone needs just InvalidateRect.
void Changed(HWND h, ToolBar& s)
{
    SyncTips(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// ---- painting ----
void DrawArrow(HDC dc, int cx, int cy, COLORREF c)
{
    // A small downward triangle centred on (cx, cy).
    for (int row = 0; row < 3; ++row)
        for (int x = cx - 2 + row; x <= cx + 2 - row; ++x)
            SetPixelV(dc, x, cy - 1 + row, c);
}

// Picks the list by state. An index past the end of the hot list falls back to the normal image;
// one past the end of the normal list draws nothing.
void DrawImage(HDC dc, const ToolBar& s, const Button& b, int x, int y, bool enabled, bool hot)
{
    if (b.image < 0)
        return;
    if (!enabled)
    {
        if (s.disabledImages && b.image < ImageList_GetImageCount(s.disabledImages))
        {
            ImageList_Draw(s.disabledImages, b.image, dc, x, y, ILD_TRANSPARENT);
            return;
        }
        // No disabled list: the normal image, greyed.
        if (s.images && b.image < ImageList_GetImageCount(s.images))
        {
            // ImageList_GetIcon makes a new icon, which has to be destroyed here or each repaint
            // would leak one.
            HICON icon = ImageList_GetIcon(s.images, b.image, 0);
            DrawState(dc, nullptr, nullptr, (LPARAM)icon, 0, x, y, 0, 0, DST_ICON | DSS_DISABLED);
            DestroyIcon(icon);
        }
        return;
    }
    HIMAGELIST list = s.images;
    if (hot && s.hotImages && b.image < ImageList_GetImageCount(s.hotImages))
        list = s.hotImages;
    if (list && b.image < ImageList_GetImageCount(list))
        ImageList_Draw(list, b.image, dc, x, y, ILD_TRANSPARENT);
}

// Disabled text is drawn twice for an engraved look: first in the highlight colour one pixel down
// and right, then in grey on top. The order matters, and so does the transparent background,
// without which the second pass would wipe out the first.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT fmt, bool enabled)
{
    SetBkMode(dc, TRANSPARENT);
    if (!enabled)
    {
        RECT e = r;
        OffsetRect(&e, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawText(dc, text.c_str(), -1, &e, fmt);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    else
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawText(dc, text.c_str(), -1, &r, fmt);
}

// Asks the owner about one painting stage and returns its CDRF_ and TBCDRF_ flags, which the
// painting code acts on. b is null for the stages that concern the whole bar; item number and data
// are then 0.
LRESULT CustomDraw(HWND h, HDC dc, DWORD stage, const RECT& r, const Button* b, UINT itemState)
{
    NMTBCUSTOMDRAW cd{};
    cd.nmcd.hdr = NMHDR{h, (UINT_PTR)GetDlgCtrlID(h), NM_CUSTOMDRAW};
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = r;
    cd.nmcd.dwItemSpec = b ? (DWORD_PTR)(UINT)b->cmd : 0;
    cd.nmcd.uItemState = itemState;
    cd.nmcd.lItemlParam = b ? (LPARAM)b->data : 0;
    cd.clrText = GetSysColor(COLOR_BTNTEXT);
    cd.clrBtnFace = GetSysColor(COLOR_BTNFACE);
    cd.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    cd.nStringBkMode = TRANSPARENT;
    return SendMessage(Owner(h, g_bars[h]), WM_NOTIFY, cd.nmcd.hdr.idFrom, (LPARAM)&cd);
}

// Paints one visible button from the back to the front: fill, edges, image and text, arrow.
// cdFlags is the owner's answer for the whole bar and decides whether it is asked about this
// button.
void PaintButton(HWND h, HDC dc, const ToolBar& s, const Layout& l, size_t i, UINT cdFlags)
{
    const Button& b = s.buttons[i];
    RECT r = l.rects[i];
    DWORD style = Style(h);
    bool flat = style & TBSTYLE_FLAT;
    if (IsSep(b))
    {
        // In a raised bar a separator is just a gap. In a flat one it gets an etched line at its
        // middle: an 8 wide separator at 0 has it from 3 to 5.
        if (flat)
        {
            int x = (r.left + r.right) / 2 - 1;
            RECT line{x, r.top + 1, x + 2, r.bottom - 1};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        }
        return;
    }
    bool enabled = b.state & TBSTATE_ENABLED;
    // A button held by the mouse looks down only while the pointer is over it, and not when just
    // its arrow was pressed.
    bool held = (int)i == s.pressed && s.inside && !s.dropPressed;
    bool pressed = (b.state & TBSTATE_PRESSED) || held;
    bool checked = b.state & TBSTATE_CHECKED;
    bool hot = (int)i == s.hot && enabled;
    UINT itemState = (checked ? CDIS_CHECKED : 0) | (pressed ? CDIS_SELECTED : 0) |
                     (hot ? CDIS_HOT : 0) | (enabled ? 0 : CDIS_DISABLED);
    LRESULT cd = CDRF_DODEFAULT;
    if (cdFlags & CDRF_NOTIFYITEMDRAW)
    {
        cd = CustomDraw(h, dc, CDDS_ITEMPREPAINT, r, &b, itemState);
        if (cd & CDRF_SKIPDEFAULT)
            return;
    }
    int arrow = ArrowWidth(s, b);
    RECT face = r;
    // Only a split button has its arrow cut off the face. With BTNS_WHOLEDROPDOWN the arrow lies
    // inside the one face and its edge.
    if (b.style & BTNS_DROPDOWN && arrow)
        face.right -= arrow; // the arrow has a part of its own
    // A checked button at rest gets a light fill, one pixel in from the border so that the edge
    // has its place.
    if (checked && !pressed && !hot)
    {
        HBRUSH light = CreateSolidBrush(RGB(233, 231, 227));
        RECT in = face;
        InflateRect(&in, -1, -1);
        FillRect(dc, &in, light);
        DeleteObject(light);
    }
    if (!(cd & TBCDRF_NOEDGES))
    {
        // Pressed or checked comes before hot, so a checked button stays sunken under the pointer.
        // A flat button that is none of these has no edge; in a raised bar it has a raised one.
        UINT edge = 0;
        if (pressed || checked)
            edge = flat ? BDR_SUNKENOUTER : EDGE_SUNKEN;
        else if (flat ? hot : true)
            edge = flat ? BDR_RAISEDINNER : EDGE_RAISED;
        if (edge)
        {
            DrawEdge(dc, &face, edge, BF_RECT);
            if (face.right != r.right)
            {
                // The arrow part has its own edge: sunken while its drop-down is open, otherwise
                // like the face.
                RECT part{face.right, r.top, r.right, r.bottom};
                DrawEdge(dc, &part, s.dropPressed && (int)i == s.pressed ? BDR_SUNKENOUTER : edge,
                         BF_RECT);
            }
        }
    }
    // Image, text and arrow move one pixel down and right to look pushed in, unless the owner
    // forbids it with TBCDRF_NOOFFSET.
    int shift = (pressed || checked) && !(cd & TBCDRF_NOOFFSET) ? 1 : 0;
    bool list = style & TBSTYLE_LIST;
    bool text = ShowsText(h, s, b);
    RECT content = r;
    // Both kinds of arrow are taken off here, so image and text are centred in what remains.
    content.right -= arrow;
    OffsetRect(&content, shift, shift);
    // The ellipsis is for buttons narrower than their text, which a width limit or a TBIF_SIZE
    // width can cause.
    UINT fmt = DT_SINGLELINE | DT_END_ELLIPSIS | ((b.style & BTNS_NOPREFIX) ? DT_NOPREFIX : 0);
    if (list)
    {
        int x = content.left + kPadX / 2;
        if (b.image >= 0)
            DrawImage(dc, s, b, x, (content.top + content.bottom - s.bitmap.cy) / 2, enabled, hot);
        if (text)
        {
            // The room of the image is skipped even when the button has none, so the text starts
            // at the same distance in both cases.
            RECT t{x + s.bitmap.cx + kTextGap, content.top, content.right - 2, content.bottom};
            DrawLabel(dc, b.text, t, fmt | DT_LEFT | DT_VCENTER, enabled);
        }
    }
    else
    {
        // With a 15 high bitmap the image takes 3 to 18 and the text starts at 19, below a one
        // pixel gap that UniformSize has counted in.
        int imageTop = content.top + 3;
        DrawImage(dc, s, b, (content.left + content.right - s.bitmap.cx) / 2, imageTop, enabled,
                  hot);
        if (text)
        {
            RECT t{content.left + 2, imageTop + s.bitmap.cy + 1, content.right - 2,
                   content.bottom - 2};
            DrawLabel(dc, b.text, t, fmt | DT_CENTER | DT_TOP, enabled);
        }
    }
    if (arrow)
    {
        COLORREF c = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        // The arrow sits in the middle of its part: a split button ending at 37 has it at 37 - 7 =
        // 30. With BTNS_WHOLEDROPDOWN it stands 2 further left, away from the edge.
        int ax = r.right - arrow / 2 - ((b.style & BTNS_WHOLEDROPDOWN) ? 2 : 0);
        DrawArrow(dc, ax + shift, (r.top + r.bottom) / 2 + shift, c);
    }
}

// Background and divider come before the buttons, which are drawn over them. The owner is asked
// first and can take over the whole painting with CDRF_SKIPDEFAULT, the background included.
void Paint(HWND h, HDC dc, ToolBar& s)
{
    RECT c;
    GetClientRect(h, &c);
    DWORD style = Style(h);
    LRESULT cd = CustomDraw(h, dc, CDDS_PREPAINT, c, nullptr, 0);
    if (cd & CDRF_SKIPDEFAULT)
        return;
    if (style & TBSTYLE_TRANSPARENT)
    {
        // Only the buttons: the parent shows through the rest.
        ui::SetSurfaceTransparent(h);
        ui::ClearSurface(h);
    }
    else
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    if (!(style & CCS_NODIVIDER))
    {
        RECT d{c.left, c.top, c.right, c.top + kDivider};
        DrawEdge(dc, &d, EDGE_ETCHED, BF_TOP);
    }
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    Layout l = Lay(h, s);
    for (size_t i = 0; i < s.buttons.size(); ++i)
        if (!(s.buttons[i].state & TBSTATE_HIDDEN))
            PaintButton(h, dc, s, l, i, (UINT)cd);
    // The font goes back before the last stage, so the owner's drawing there starts with the font
    // the device context came with.
    SelectObject(dc, oldFont);
    if (cd & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(h, dc, CDDS_POSTPAINT, c, nullptr, 0);
}

// ---- placement ----
// A bar placed by its parent: at the top (CCS_TOP) or bottom (CCS_BOTTOM)
// of the parent's client area, as wide as it, as high as its buttons;
// CCS_NORESIZE keeps the bar's size, CCS_NOPARENTALIGN its place.
void Place(HWND h, ToolBar& s)
{
    DWORD style = Style(h);
    HWND parent = GetParent(h);
    // A popup bar, one without a parent and one with CCS_NORESIZE keep both size and place. The
    // placing flag ends the call that comes from the SetWindowPos below.
    if (!parent || (style & WS_POPUP) || s.placing || (style & CCS_NORESIZE))
        return;
    RECT pc;
    GetClientRect(parent, &pc);
    Layout l = Lay(h, s);
    RECT wr;
    GetWindowRect(h, &wr);
    // SetWindowPos takes a child's position in its parent's client coordinates, so the screen
    // rectangle is converted; 2 stands for its two corners.
    MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&wr, 2);
    // At least one row high, even when all buttons are hidden. One row of 22 below the divider
    // gives 24, and with the 2 added here the bar is 26 high.
    int height = std::max((int)l.extent.cy, Top(h) + (int)l.button.cy) + 2;
    int x = wr.left, y = wr.top, w = pc.right - pc.left;
    if (!(style & CCS_NOPARENTALIGN))
    {
        x = 0;
        // CCS_TOP is 1 and CCS_BOTTOM is 3, so both bits are compared; a test with & alone would
        // take a top bar for a bottom one.
        y = ((style & 3) == CCS_BOTTOM) ? pc.bottom - height : 0;
    }
    s.placing = true;
    SetWindowPos(h, nullptr, x, y, w, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The messages sent by SetWindowPos can end in the bar's destruction, after which s refers to
    // nothing.
    if (g_bars.count(h))
        s.placing = false;
}

// ---- mouse ----
// The hot button changes after TBN_HOTITEMCHANGE, which the owner may
// refuse with a non-zero answer (a button leaving is never refused).
void SetHot(HWND h, ToolBar& s, int i, DWORD why)
{
    // No change means no notification, so moving the mouse within one button does not repeat it.
    if (i == s.hot)
        return;
    NMTBHOTITEM nm{};
    nm.hdr = NMHDR{h, (UINT_PTR)GetDlgCtrlID(h), TBN_HOTITEMCHANGE};
    nm.idOld = s.hot >= 0 ? s.buttons[(size_t)s.hot].cmd : 0;
    nm.idNew = i >= 0 ? s.buttons[(size_t)i].cmd : 0;
    nm.dwFlags = why | (i < 0 ? HICF_LEAVING : 0);
    LRESULT refused = SendMessage(Owner(h, s), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
    // The owner may have destroyed the bar in its handler, so this is checked before s is used
    // again.
    if (!g_bars.count(h) || (refused && i >= 0))
        return;
    s.hot = i;
    InvalidateRect(h, nullptr, TRUE);
}

// Unchecks the other buttons of button i's run of group buttons.
void CheckGroupOthers(ToolBar& s, int i)
{
    // BTNS_CHECKGROUP is made of the check and the group bit, and both must be set; a plain check
    // button has just one of them.
    auto group = [&](size_t k)
    { return (s.buttons[k].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; };
    if (!group((size_t)i))
        return;
    // The run ends at the first button that is not a group button, such as a separator. With group
    // buttons at 0, 1, 3 and 4 and a separator at 2, checking 3 clears 4 and leaves 0 and 1 alone.
    for (int k = i - 1; k >= 0 && group((size_t)k); --k)
        s.buttons[(size_t)k].state &= (BYTE)~TBSTATE_CHECKED;
    for (size_t k = (size_t)i + 1; k < s.buttons.size() && group(k); ++k)
        s.buttons[k].state &= (BYTE)~TBSTATE_CHECKED;
}

// A click on a check button turns it over; a group button stays down when
// clicked again and the others of its group come up.
void ClickDone(ToolBar& s, int i)
{
    Button& b = s.buttons[(size_t)i];
    // The group test comes first because a group button has the BTNS_CHECK bit too; the branch
    // below would uncheck it on a second click.
    if ((b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP)
    {
        CheckGroupOthers(s, i);
        b.state |= TBSTATE_CHECKED;
    }
    else if (b.style & BTNS_CHECK)
        b.state ^= TBSTATE_CHECKED;
}

// Mouse messages go to the bar, not to the tool tip, which needs a copy of them to time its
// showing and hiding.
void RelayToTips(HWND h, const ToolBar& s, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!IsWindow(s.tips))
        return;
    MSG m{};
    m.hwnd = h;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    GetCursorPos(&m.pt);
    SendMessage(s.tips, TTM_RELAYEVENT, 0, (LPARAM)&m);
}

// TBN_DROPDOWN for button i; the owner's answer.
LRESULT DropDown(HWND h, ToolBar& s, int i)
{
    Layout l = Lay(h, s);
    const Button& b = s.buttons[(size_t)i];
    NMTOOLBAR nm{};
    nm.hdr = NMHDR{h, (UINT_PTR)GetDlgCtrlID(h), TBN_DROPDOWN};
    nm.iItem = b.cmd;
    nm.tbButton.iBitmap = b.image;
    nm.tbButton.idCommand = b.cmd;
    nm.tbButton.fsState = b.state;
    nm.tbButton.fsStyle = b.style;
    nm.tbButton.dwData = b.data;
    nm.tbButton.iString = b.iString;
    // The rectangle covers the arrow as well and is in the bar's client coordinates; an owner that
    // opens a menu there has to convert it to the screen.
    nm.rcButton = l.rects[(size_t)i];
    // The owner may run a whole menu inside this call and change or destroy the bar meanwhile. The
    // caller must look the bar up again before using it.
    return SendMessage(Owner(h, s), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

void StoreButton(ToolBar& s, Button& out, const TBBUTTON& in)
{
    out.image = in.iBitmap;
    out.cmd = in.idCommand;
    out.state = in.fsState;
    out.style = in.fsStyle;
    out.data = in.dwData;
    out.iString = in.iString;
    out.text.clear();
    // iString is either an index into the added strings or a pointer. With three strings, 2 takes
    // the third and 5 gives no text; from 0x10000 on it is read as a pointer to the text, which is
    // copied.
    if (in.iString >= 0 && in.iString < (INT_PTR)s.strings.size())
        out.text = s.strings[(size_t)in.iString];
    else if (in.iString >= 0x10000)
        out.text = (const char*)in.iString;
}

// Cuts the text to fit and ends it with a zero: "Open" into 4 bytes becomes "Ope". Without a
// buffer or a size nothing is written.
void CopyText(const std::string& text, LPSTR buf, int size)
{
    if (!buf || size <= 0)
        return;
    size_t n = std::min(text.size(), (size_t)size - 1);
    memcpy(buf, text.data(), n);
    buf[n] = 0;
}

// TB_ADDSTRING: a string resource, or a list of texts each ended by a zero
// and the list by a second zero. The index of the first one added.
LRESULT AddStrings(ToolBar& s, WPARAM wp, LPARAM lp)
{
    int first = (int)s.strings.size();
    // A module handle with a small number means a string resource; anything else is read as a
    // pointer to a list.
    if (wp && IS_INTRESOURCE(lp))
    {
        char buf[512];
        int n = LoadString((HINSTANCE)wp, (UINT)lp, buf, sizeof(buf));
        if (n <= 0)
            return -1;
        // The resource's first character separates its texts.
        char sep = buf[0];
        std::string cur;
        // "|Cut|Copy|" gives Cut and Copy. The last text may lack its separator and is then added
        // after the loop. An empty text between two separators is kept, so the indices of those
        // behind it hold.
        for (int k = 1; k < n; ++k)
        {
            if (buf[k] == sep)
            {
                s.strings.push_back(cur);
                cur.clear();
            }
            else
                cur += buf[k];
        }
        if (!cur.empty())
            s.strings.push_back(cur);
        return first;
    }
    const char* p = (const char*)lp;
    if (!p)
        return -1;
    // The list "Cut", "Copy" and a further zero gives two strings. An empty text ends the list and
    // so cannot be one of its entries.
    while (*p)
    {
        s.strings.emplace_back(p);
        p += strlen(p) + 1;
    }
    return first;
}

// wp is a position with TBIF_BYINDEX and a command id without it. Either way the result is a valid
// position or -1.
int ButtonByInfoKey(const ToolBar& s, WPARAM wp, const TBBUTTONINFO* bi)
{
    if (bi->dwMask & TBIF_BYINDEX)
        return (int)wp < (int)s.buttons.size() && (int)wp >= 0 ? (int)wp : -1;
    return IndexOf(s, (int)wp);
}

// Common to the messages that switch one state bit of the button with command id cmd. The answer
// tells whether there is such a button, not whether its state changed.
LRESULT SetStateBit(HWND h, ToolBar& s, WPARAM cmd, BYTE bit, bool on)
{
    int i = IndexOf(s, (int)cmd);
    if (i < 0)
        return FALSE;
    Button& b = s.buttons[(size_t)i];
    BYTE old = b.state;
    if (on)
        b.state |= bit;
    else
        b.state &= (BYTE)~bit;
    if (bit == TBSTATE_CHECKED && on)
        CheckGroupOthers(s, i);
    // Disabling the button held by the mouse ends the press. pressed is cleared before the capture
    // is released, so WM_CAPTURECHANGED finds nothing left to do.
    if (bit == TBSTATE_ENABLED && !on && s.pressed == i)
    {
        s.pressed = -1;
        if (GetCapture() == h)
            ReleaseCapture();
    }
    // Among these bits only TBSTATE_HIDDEN moves other buttons, so only it needs a new layout for
    // the tool tips.
    if (old != b.state)
        ((bit == TBSTATE_HIDDEN) ? Changed(h, s) : (void)InvalidateRect(h, nullptr, TRUE));
    return TRUE;
}

// The window procedure of all tool bars. Messages that change a button or the layout edit the
// state and then repaint or call Changed; those that ask for positions run Lay at that moment.
LRESULT CALLBACK ToolBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Creates the state at the window's first message, so messages that come before WM_CREATE have
    // one too.
    ToolBar& s = g_bars[h];
    LRESULT handled;
    // Taken before the shared helper, since a new font changes the button sizes and with them the
    // tool rectangles.
    if (msg == WM_SETFONT)
    {
        s.font = (HFONT)wp;
        Changed(h, s);
        return 0;
    }
    // The helper answers true when it has dealt with the message; its result is then in handled.
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_CREATE:
        if (Style(h) & TBSTYLE_TOOLTIPS)
        {
            s.tips =
                CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASS, nullptr, WS_POPUP,
                               0, 0, 0, 0, GetAncestor(h, GA_ROOT), nullptr, nullptr, nullptr);
            s.ownTips = s.tips != nullptr;
        }
        return 0;
    case WM_DESTROY:
        if (s.ownTips && IsWindow(s.tips))
            DestroyWindow(s.tips);
        // With no tool tip left, a layout change that still comes during destruction skips
        // SyncTips.
        s.tips = nullptr;
        return 0;
    // The state goes here and not in WM_DESTROY: a message arriving in between would create a new,
    // empty entry. After the erase s is invalid, and only h is used.
    case WM_NCDESTROY:
        if (s.own)
            ImageList_Destroy(s.own);
        g_bars.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_SIZE:
        // The parent passes its own WM_SIZE on: the bar takes its place again.
        Place(h, s);
        return 0;
    case WM_NOTIFY:
    {
        // The tool tip's requests go on to the owner, with the button's
        // hidden text as the tip when the owner gives none.
        auto* nm = (NMHDR*)lp;
        if (!nm || nm->hwndFrom != s.tips)
            return 0;
        HWND owner = Owner(h, s);
        // The owner answers first; the bar adds its own text only if that leaves the request
        // empty.
        LRESULT r = SendMessage(owner, WM_NOTIFY, wp, lp);
        if (nm->code == TTN_GETDISPINFO && g_bars.count(h))
        {
            auto* di = (NMTTDISPINFO*)lp;
            // A text counts as given if it is in the buffer, behind a pointer or named by a
            // resource id. LPSTR_TEXTCALLBACK does not count, nor does an empty string.
            bool given = di->szText[0] || (di->lpszText && di->lpszText != LPSTR_TEXTCALLBACK &&
                                           (IS_INTRESOURCE(di->lpszText) || *di->lpszText));
            ToolBar& t = g_bars[h];
            int i = IndexOf(t, (int)nm->idFrom);
            if (!given && i >= 0 && !ShowsText(h, t, t.buttons[(size_t)i]))
            {
                CopyText(t.buttons[(size_t)i].text, di->szText, sizeof(di->szText));
                di->lpszText = di->szText;
            }
        }
        return r;
    }
    case WM_MOUSEMOVE:
    {
        RelayToTips(h, s, msg, wp, lp);
        // The SHORT casts keep coordinates negative when the captured mouse is left of or above
        // the bar; -5 would otherwise read as 65531.
        POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        // While a button is held the hot button stays as it is. Only crossing the border of the
        // held one matters, and only that repaints.
        if (s.pressed >= 0)
        {
            Layout l = Lay(h, s);
            bool in = PtInRect(&l.rects[(size_t)s.pressed], p);
            if (in != s.inside)
            {
                s.inside = in;
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        }
        int i = HitButton(h, s, p);
        // A disabled button counts as none, so moving onto it ends the hot state of the one
        // before.
        if (i >= 0 && !(s.buttons[(size_t)i].state & TBSTATE_ENABLED))
            i = -1;
        SetHot(h, s, i, HICF_MOUSE);
        if (!s.leaveTracked)
        {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, h, 0};
            TrackMouseEvent(&tme);
            s.leaveTracked = true;
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        s.leaveTracked = false;
        if (s.pressed < 0)
            SetHot(h, s, -1, HICF_MOUSE);
        return 0;
    // The window class has CS_DBLCLKS, so the second of two quick presses comes as a double click.
    // It is treated as a press, or fast clicking would lose it.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        RelayToTips(h, s, msg, wp, lp);
        POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        bool onArrow = false;
        int i = HitButton(h, s, p, &onArrow);
        if (i < 0 || !(s.buttons[(size_t)i].state & TBSTATE_ENABLED))
            return 0;
        if (onArrow)
        {
            s.pressed = i;
            s.dropPressed = true;
            InvalidateRect(h, nullptr, TRUE);
            // Painted at once, because DropDown may not return before the owner's menu is closed.
            UpdateWindow(h);
            LRESULT r = DropDown(h, s, i);
            if (!g_bars.count(h))
                return 0;
            ToolBar& t = g_bars[h];
            t.dropPressed = false;
            t.pressed = -1;
            InvalidateRect(h, nullptr, TRUE);
            // TBDDRET_TREATPRESSED turns the drop-down into a normal press that ends with
            // WM_COMMAND on release. The index is checked again because the owner may have removed
            // buttons.
            if (r != TBDDRET_TREATPRESSED || i >= (int)t.buttons.size())
                return 0;
            t.pressed = i;
            t.inside = true;
            SetCapture(h);
            return 0;
        }
        s.pressed = i;
        s.inside = true;
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONUP:
    {
        RelayToTips(h, s, msg, wp, lp);
        // Both values are saved before the capture is released: ReleaseCapture sends
        // WM_CAPTURECHANGED at once, and that branch resets them if a press is still on.
        int i = s.pressed;
        bool in = s.inside;
        s.pressed = -1;
        s.inside = false;
        if (GetCapture() == h)
            ReleaseCapture();
        if (i < 0 || i >= (int)s.buttons.size())
            return 0;
        InvalidateRect(h, nullptr, TRUE);
        if (!in)
            return 0;
        // The check state changes before the command goes out, so an owner that asks for it in its
        // handler sees the new one.
        ClickDone(s, i);
        int cmd = s.buttons[(size_t)i].cmd;
        // Sent last, since the owner may destroy the bar in answer and nothing here may use s
        // afterwards. WM_COMMAND carries just the low 16 bits of the command id.
        SendMessage(Owner(h, s), WM_COMMAND, MAKEWPARAM((WORD)cmd, BN_CLICKED), (LPARAM)h);
        return 0;
    }
    case WM_STYLECHANGED:
        // List, flat or divider styles move the buttons: the tips follow.
        if (wp == (WPARAM)GWL_STYLE)
            Changed(h, s);
        return 0;
    // Another window has taken the mouse, for example a dialog: the press is dropped without a
    // command.
    case WM_CAPTURECHANGED:
        if ((HWND)lp != h && s.pressed >= 0)
        {
            s.pressed = -1;
            s.inside = false;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    // The size is not needed: the buttons are read with the TBBUTTON this code was built with.
    case TB_BUTTONSTRUCTSIZE:
        return 0;
    case TB_ADDBUTTONS:
    case TB_INSERTBUTTON:
    {
        auto* in = (const TBBUTTON*)lp;
        if (!in)
            return FALSE;
        // TB_ADDBUTTONS appends wp buttons; TB_INSERTBUTTON puts one at position wp, and a
        // position outside the list means the end.
        int count = msg == TB_ADDBUTTONS ? (int)wp : 1;
        int at = msg == TB_ADDBUTTONS ? (int)s.buttons.size() : (int)wp;
        if (at < 0 || at > (int)s.buttons.size())
            at = (int)s.buttons.size();
        for (int k = 0; k < count; ++k)
        {
            Button b;
            StoreButton(s, b, in[k]);
            s.buttons.insert(s.buttons.begin() + at + k, b);
            // The hot button stays the same one although its position changes: hot at 2 with an
            // insertion at 1 becomes 3. The value -1 is below any position and stays.
            if (s.hot >= at + k)
                ++s.hot;
        }
        Changed(h, s);
        return TRUE;
    }
    case TB_DELETEBUTTON:
    {
        int i = (int)wp;
        if (i < 0 || i >= (int)s.buttons.size())
            return FALSE;
        s.buttons.erase(s.buttons.begin() + i);
        // pressed follows its button: deleting the held one ends the press, deleting one before it
        // moves the index down.
        if (s.pressed == i)
        {
            s.pressed = -1;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        else if (s.pressed > i)
            --s.pressed;
        // Hot at 3 becomes 2 when button 1 is deleted and -1 when button 3 itself is. The owner
        // gets no TBN_HOTITEMCHANGE for this.
        s.hot = s.hot == i ? -1 : (s.hot > i ? s.hot - 1 : s.hot);
        Changed(h, s);
        return TRUE;
    }
    case TB_BUTTONCOUNT:
        return (LRESULT)s.buttons.size();
    case TB_GETBUTTON:
    {
        auto* out = (TBBUTTON*)lp;
        int i = (int)wp;
        if (!out || i < 0 || i >= (int)s.buttons.size())
            return FALSE;
        const Button& b = s.buttons[(size_t)i];
        *out = TBBUTTON{};
        out->iBitmap = b.image;
        out->idCommand = b.cmd;
        out->fsState = b.state;
        out->fsStyle = b.style;
        out->dwData = b.data;
        out->iString = b.iString;
        return TRUE;
    }
    case TB_COMMANDTOINDEX:
        return IndexOf(s, (int)wp);
    case TB_SETCMDID:
        if ((int)wp < 0 || (int)wp >= (int)s.buttons.size())
            return FALSE;
        s.buttons[wp].cmd = (int)lp;
        // The tools are registered under the command ids, so they must be rebuilt for the new one.
        Changed(h, s);
        return TRUE;
    case TB_GETBUTTONINFO:
    {
        auto* bi = (TBBUTTONINFO*)lp;
        int i = bi ? ButtonByInfoKey(s, wp, bi) : -1;
        if (i < 0)
            return -1;
        const Button& b = s.buttons[(size_t)i];
        if (bi->dwMask & TBIF_COMMAND)
            bi->idCommand = b.cmd;
        if (bi->dwMask & TBIF_IMAGE)
            bi->iImage = b.image;
        if (bi->dwMask & TBIF_STATE)
            bi->fsState = b.state;
        if (bi->dwMask & TBIF_STYLE)
            bi->fsStyle = b.style;
        if (bi->dwMask & TBIF_LPARAM)
            bi->lParam = b.data;
        if (bi->dwMask & TBIF_SIZE)
        {
            // The width as laid out, arrow included, whether it was set or computed; a hidden
            // button reports 0.
            RECT r = Lay(h, s).rects[(size_t)i];
            bi->cx = (WORD)(r.right - r.left);
        }
        if (bi->dwMask & TBIF_TEXT)
            CopyText(b.text, bi->pszText, bi->cchText);
        return i;
    }
    case TB_SETBUTTONINFO:
    {
        auto* bi = (const TBBUTTONINFO*)lp;
        int i = bi ? ButtonByInfoKey(s, wp, bi) : -1;
        if (i < 0)
            return FALSE;
        Button& b = s.buttons[(size_t)i];
        if (bi->dwMask & TBIF_COMMAND)
            b.cmd = bi->idCommand;
        if (bi->dwMask & TBIF_IMAGE)
            b.image = bi->iImage;
        if (bi->dwMask & TBIF_STATE)
            b.state = bi->fsState;
        if (bi->dwMask & TBIF_STYLE)
            b.style = bi->fsStyle;
        if (bi->dwMask & TBIF_LPARAM)
            b.data = bi->lParam;
        // A width above 0 is fixed and takes no part in the width limits; 0 goes back to the
        // computed one.
        if (bi->dwMask & TBIF_SIZE)
            b.cx = bi->cx;
        if (bi->dwMask & TBIF_TEXT)
        {
            // A null or callback text is stored as no text. iString is reset since the text no
            // longer comes from it.
            b.text = bi->pszText && bi->pszText != LPSTR_TEXTCALLBACK ? bi->pszText : "";
            b.iString = -1;
        }
        Changed(h, s);
        return TRUE;
    }
    case TB_GETBUTTONTEXT:
    {
        int i = IndexOf(s, (int)wp);
        if (i < 0)
            return -1;
        const std::string& t = s.buttons[(size_t)i].text;
        // The message carries no buffer size: the buffer must hold the text and its zero. With a
        // null lp it gives just the length, so a caller can ask for that first.
        if (lp)
            memcpy((char*)lp, t.c_str(), t.size() + 1);
        return (LRESULT)t.size();
    }
    case TB_ADDSTRING:
        return AddStrings(s, wp, lp);
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST:
    {
        HIMAGELIST& slot = msg == TB_SETIMAGELIST      ? s.images
                           : msg == TB_SETHOTIMAGELIST ? s.hotImages
                                                       : s.disabledImages;
        HIMAGELIST old = slot;
        slot = (HIMAGELIST)lp;
        // Only the normal list sets the image size, and a null list leaves the old one in place.
        if (msg == TB_SETIMAGELIST && slot)
        {
            int cx, cy;
            if (ImageList_GetIconSize(slot, &cx, &cy))
                s.bitmap = SIZE{cx, cy};
        }
        Changed(h, s);
        return (LRESULT)old;
    }
    case TB_GETIMAGELIST:
        return (LRESULT)s.images;
    case TB_ADDBITMAP:
    {
        auto* ab = (const TBADDBITMAP*)lp;
        if (!ab)
            return -1;
        // With a module handle nID is a resource id and the bitmap loaded here is deleted below;
        // without one it is a bitmap handle that stays the caller's.
        HBITMAP bm = ab->hInst ? LoadBitmap(ab->hInst, MAKEINTRESOURCE(ab->nID)) : (HBITMAP)ab->nID;
        if (!bm)
            return -1;
        // A new list is made the first time and whenever the bar shows another one. Its image size
        // is fixed from then on, so TB_SETBITMAPSIZE has to come before the first bitmap.
        if (!s.own || s.images != s.own)
        {
            // The bar's own list, of the bitmap size, becomes its image list.
            if (s.own)
                ImageList_Destroy(s.own);
            s.own = ImageList_Create(s.bitmap.cx, s.bitmap.cy, ILC_COLOR32 | ILC_MASK, (int)wp, 4);
            s.images = s.own;
        }
        // The button face grey of tool bar bitmaps shows the face beneath.
        int first = ImageList_AddMasked(s.own, bm, RGB(192, 192, 192));
        if (ab->hInst)
            DeleteObject(bm);
        Changed(h, s);
        return first;
    }
    case TB_GETHOTIMAGELIST:
        return (LRESULT)s.hotImages;
    case TB_GETDISABLEDIMAGELIST:
        return (LRESULT)s.disabledImages;
    case TB_SETBITMAPSIZE:
        s.bitmap = SIZE{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        Changed(h, s);
        return TRUE;
    case TB_SETBUTTONSIZE:
        s.buttonSize = SIZE{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        Changed(h, s);
        return TRUE;
    case TB_SETBUTTONWIDTH:
        s.cxMin = std::max(0, (int)(SHORT)LOWORD(lp));
        s.cxMax = std::max(0, (int)(SHORT)HIWORD(lp));
        // Keeps the range valid: a least width of 80 with a most of 50 gives 80 for both.
        if (s.cxMax > 0 && s.cxMax < s.cxMin)
            s.cxMax = s.cxMin;
        Changed(h, s);
        return TRUE;
    case TB_GETBUTTONSIZE:
    {
        Layout l = Lay(h, s);
        return MAKELONG(l.button.cx, l.button.cy);
    }
    // By position, while TB_GETRECT below takes a command id; both fail for a hidden button.
    case TB_GETITEMRECT:
    {
        int i = (int)wp;
        if (!lp || i < 0 || i >= (int)s.buttons.size() ||
            (s.buttons[(size_t)i].state & TBSTATE_HIDDEN))
            return FALSE;
        *(RECT*)lp = Lay(h, s).rects[(size_t)i];
        return TRUE;
    }
    case TB_GETRECT:
    {
        int i = IndexOf(s, (int)wp);
        if (!lp || i < 0 || (s.buttons[(size_t)i].state & TBSTATE_HIDDEN))
            return FALSE;
        *(RECT*)lp = Lay(h, s).rects[(size_t)i];
        return TRUE;
    }
    case TB_GETMAXSIZE:
        if (!lp)
            return FALSE;
        *(SIZE*)lp = Lay(h, s).extent;
        return TRUE;
    case TB_GETROWS:
        return Lay(h, s).rows;
    case TB_HITTEST:
    {
        if (!lp)
            return -1;
        POINT p = *(POINT*)lp;
        Layout l = Lay(h, s);
        // Unlike HitButton this reports separators, as negative numbers: one at position 2 gives
        // -3. Hidden buttons have empty rectangles, which contain no point.
        for (size_t i = 0; i < s.buttons.size(); ++i)
            if (PtInRect(&l.rects[i], p))
                return IsSep(s.buttons[i]) ? -(LRESULT)i - 1 : (LRESULT)i;
        return -1;
    }
    case TB_AUTOSIZE:
        Place(h, s);
        return 0;
    case TB_SETSTYLE:
        SetWindowLong(h, GWL_STYLE, (LONG)lp);
        Changed(h, s);
        return 0;
    case TB_GETSTYLE:
        return Style(h);
    case TB_SETEXTENDEDSTYLE:
    {
        // The whole style is replaced, not merged. Its flags for arrows and mixed buttons change
        // the widths, hence the new layout.
        DWORD old = s.exStyle;
        s.exStyle = (DWORD)lp;
        Changed(h, s);
        return old;
    }
    case TB_GETEXTENDEDSTYLE:
        return s.exStyle;
    case TB_ENABLEBUTTON:
        return SetStateBit(h, s, wp, TBSTATE_ENABLED, LOWORD(lp) != 0);
    case TB_CHECKBUTTON:
        return SetStateBit(h, s, wp, TBSTATE_CHECKED, LOWORD(lp) != 0);
    case TB_PRESSBUTTON:
        return SetStateBit(h, s, wp, TBSTATE_PRESSED, LOWORD(lp) != 0);
    case TB_HIDEBUTTON:
        return SetStateBit(h, s, wp, TBSTATE_HIDDEN, LOWORD(lp) != 0);
    case TB_INDETERMINATE:
        return SetStateBit(h, s, wp, TBSTATE_INDETERMINATE, LOWORD(lp) != 0);
    case TB_MARKBUTTON:
        return SetStateBit(h, s, wp, TBSTATE_MARKED, LOWORD(lp) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE:
    case TB_ISBUTTONHIGHLIGHTED:
    {
        // In the order of the message numbers, which follow one another: TB_ISBUTTONHIDDEN is 3
        // above TB_ISBUTTONENABLED and takes bits[3]. The answer is the state bit itself, so test
        // it for non-zero, not for 1.
        static const BYTE bits[] = {TBSTATE_ENABLED, TBSTATE_CHECKED,       TBSTATE_PRESSED,
                                    TBSTATE_HIDDEN,  TBSTATE_INDETERMINATE, TBSTATE_MARKED};
        int i = IndexOf(s, (int)wp);
        return i >= 0 ? (s.buttons[(size_t)i].state & bits[msg - TB_ISBUTTONENABLED]) : 0;
    }
    case TB_SETSTATE:
    {
        int i = IndexOf(s, (int)wp);
        if (i < 0)
            return FALSE;
        // The exclusive or shows whether the hidden bit differs between old and new state; only
        // then do the buttons move.
        bool hiddenChanged = ((s.buttons[(size_t)i].state ^ (BYTE)lp) & TBSTATE_HIDDEN) != 0;
        s.buttons[(size_t)i].state = (BYTE)lp;
        hiddenChanged ? Changed(h, s) : (void)InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TB_GETSTATE:
    {
        int i = IndexOf(s, (int)wp);
        return i >= 0 ? s.buttons[(size_t)i].state : -1;
    }
    case TB_SETMAXTEXTROWS:
        s.maxTextRows = (int)wp;
        Changed(h, s);
        return TRUE;
    case TB_GETTEXTROWS:
        return s.maxTextRows;
    case TB_GETTOOLTIPS:
        return (LRESULT)s.tips;
    case TB_SETTOOLTIPS:
        // A tool tip of the bar's own is destroyed when another takes its place. If the same one
        // is set again it stays, but from then on the bar no longer destroys it.
        if (s.ownTips && IsWindow(s.tips) && s.tips != (HWND)wp)
            DestroyWindow(s.tips);
        s.tips = (HWND)wp;
        s.ownTips = false;
        // The new tool tip does not hold the old one's tools, so the ids are forgotten and not
        // deleted from it.
        s.tipIds.clear();
        SyncTips(h, s);
        return 0;
    case TB_SETPARENT:
    {
        // Gives back the window that got the messages so far, which is the parent if none was set.
        // A null wp returns them to the parent.
        HWND old = Owner(h, s);
        s.owner = (HWND)wp;
        return (LRESULT)old;
    }
    case TB_SETINDENT:
        s.indent = (int)wp;
        Changed(h, s);
        return TRUE;
    case TB_GETHOTITEM:
        return s.hot;
    case TB_SETHOTITEM:
    {
        int old = s.hot;
        // A position outside the list means no hot button. The change goes through SetHot, so the
        // owner is told and can refuse it as it can with the mouse.
        SetHot(h, s, (int)wp >= 0 && (int)wp < (int)s.buttons.size() ? (int)wp : -1, HICF_OTHER);
        return old;
    }
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
// The list becomes the bar's image list and is freed with the bar (or when
// another list is adopted); its image size is the bitmap size.
void ToolBarAdoptImageList(HWND h, HIMAGELIST il)
{
    // Looked up with find, since the [] operator would create a state for a window that is not a
    // tool bar.
    auto it = g_bars.find(h);
    if (it == g_bars.end())
        return;
    ToolBar& s = it->second;
    // Adopting the list the bar already owns must not destroy it, as it is stored again below.
    if (s.own && s.own != il)
    {
        if (s.images == s.own)
            s.images = nullptr;
        ImageList_Destroy(s.own);
    }
    s.own = il;
    s.images = il;
    int cx, cy;
    if (il && ImageList_GetIconSize(il, &cx, &cy))
        s.bitmap = SIZE{cx, cy};
    Changed(h, s);
}

// The point where the buttons start (a framework bar's borders and gripper
// lie before it).
void ToolBarSetOrigin(HWND h, POINT origin)
{
    auto it = g_bars.find(h);
    // Changed rebuilds the tool tips and repaints, so an unchanged origin stops here.
    if (it == g_bars.end() || (it->second.origin.x == origin.x && it->second.origin.y == origin.y))
        return;
    it->second.origin = origin;
    Changed(h, it->second);
}

void RegisterToolBarClass()
{
    // CS_DBLCLKS makes Windows send WM_LBUTTONDBLCLK, which ToolBarProc handles like a press.
    RegisterControlClass(TOOLBARCLASSNAME, &ToolBarProc, CS_DBLCLKS);
}
} // namespace ui

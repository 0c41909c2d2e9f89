// The list view ("SysListView32") in report and icon view. Items are kept by
// the control, or, with LVS_OWNERDATA, only counted: then every text, image
// and state image is asked of the parent with LVN_GETDISPINFO and the control
// keeps just the focus and the selection. Painting walks the visible rows
// only, so a list of a million rows costs what one screen costs. With
// LVS_OWNERDRAWFIXED the parent draws every row (WM_DRAWITEM, which the
// framework reflects to the control's object) and gives the row height in
// WM_MEASUREITEM, asked again on every WM_WINDOWPOSCHANGED.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ContentScroll.h"
#include "platform/ui/ControlDefs.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"

namespace
{
// One cell of a row. When textCb is set, the text is asked of the parent at each read and StoreSub
// leaves the string empty, so a reader has to test textCb before using text.
struct LvSub
{
    std::string text;
    bool textCb = false;
    int image = I_IMAGENONE;
};

// One row of a list that stores its own items. The vector of cells grows when a cell is stored and
// may be shorter than the number of columns. A missing cell reads as empty text and no image, so
// compare the sub-item with subs.size() before indexing.
struct LvRow
{
    // The braces give one default cell, not a value of 1, because an int does not convert to
    // LvSub. Code that uses subs[0] relies on that cell being there.
    std::vector<LvSub> subs{1}; // [0] is the item itself
    // LVIS_ bits. The state image number sits in bits 12 to 15, so an empty check box is 0x1000
    // and a ticked one 0x2000.
    UINT state = 0;
    LPARAM param = 0;
};

// What the list itself remembers of a column. Width, text and display order live in the header
// control. Entry i here belongs to header item i, so whatever inserts or deletes a header item
// must do the same to this vector.
struct LvCol
{
    int fmt = LVCFMT_LEFT;
    // Kept for GetColumn to hand back. Cells are looked up by column index, not through this
    // number.
    int subItem = 0;
    int image = 0;
};

// The state of one list window. Without LVS_OWNERDATA the rows vector holds items, selection and
// focus. With it rows is not consulted, and count, selected and focused stand in for it. Code that
// touches items therefore branches on OwnerData first, or goes through Count, ItemState and
// NextItem, which do.
struct ListState
{
    HWND header = nullptr;
    std::vector<LvRow> rows;
    int count = 0;          // owner data: the item count
    std::set<int> selected; // owner data: the selection
    int focused = -1;       // owner data: the focused item
    // The fixed end of a shift range in MoveFocus, which moves the other end and leaves this one
    // alone. -1 means no mark, and then a shift move selects like a plain one.
    int mark = -1;          // selection mark (shift-click anchor)
    // State bits that ItemState asks of the parent instead of taking them from the stored state.
    UINT callbackMask = 0;
    DWORD ex = 0;
    HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
    COLORREF bk = 0, text = 0, textBk = 0;
    HFONT font = nullptr;
    int rowH = 16;
    int top = 0;     // report: first visible row; icon view: pixels scrolled
    int hscroll = 0; // report: pixels scrolled to the right
    // 0 means the default spacing, which IconSpacing works out from the icon size.
    int spacingCx = 0, spacingCy = 0;
    std::vector<LvCol> cols;
    bool focus = false;
    // While this is set UpdateScrollBars returns at once, so the WM_SIZE that a bar causes by
    // appearing or vanishing does not start a second round inside the first.
    bool settingBars = false; // UpdateScrollBars runs
};
// An entry is made on WM_NCCREATE and erased on WM_NCDESTROY. References into an unordered_map
// survive the insertion of other entries, so a ListState& held by a running handler stays valid
// while further lists are created, until its own entry is erased.
std::unordered_map<HWND, ListState> g_lists;

// The space a check box (state image) takes at a row's left.
const int kStateW = 16;

// Read from the window on each call rather than cached, so a style changed with SetWindowLong
// takes effect at the next use.
DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}
bool OwnerData(HWND h)
{
    return (Style(h) & LVS_OWNERDATA) != 0;
}
// Every other view type shares the icon layout, so code outside the report branches treats list
// and small-icon view as icon view.
bool Report(HWND h)
{
    return (Style(h) & LVS_TYPEMASK) == LVS_REPORT;
}
int Count(HWND h, const ListState& s)
{
    return OwnerData(h) ? s.count : (int)s.rows.size();
}

// Completes the header and sends it to the parent. The NMHDR has to be the first member of the
// larger structure it belongs to, because the parent casts the pointer back to that structure. The
// call is synchronous: the parent may send messages to this list before it returns.
LRESULT Notify(HWND h, NMHDR& nm, UINT code)
{
    nm.hwndFrom = h;
    nm.idFrom = (UINT_PTR)GetDlgCtrlID(h);
    nm.code = code;
    return SendMessage(GetParent(h), WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
}

LRESULT NotifyCode(HWND h, UINT code)
{
    NMHDR nm{};
    return Notify(h, nm, code);
}

// Asks the parent for what `it.mask` names of an item (LVN_GETDISPINFO).
void DispInfo(HWND h, LVITEM& it)
{
    // Sends a copy of the request and takes back just the four answer fields. The parent may fill
    // the buffer behind pszText or put a pointer to its own string there, so callers have to look
    // at the returned pointer and not assume their buffer was used.
    NMLVDISPINFO nm{};
    nm.item = it;
    Notify(h, nm.hdr, LVN_GETDISPINFO);
    it.pszText = nm.item.pszText;
    it.iImage = nm.item.iImage;
    it.state = nm.item.state;
    it.lParam = nm.item.lParam;
}

// The text of a cell into buf (at most max - 1 bytes), asked of the parent
// when the cell's text is a callback.
int CellText(HWND h, ListState& s, int item, int sub, char* buf, int max)
{
    // This test comes before the write to buf[0], since a buffer of no size has no room even for
    // the terminator.
    if (max <= 0)
        return 0;
    // The buffer is emptied before the index is checked, so a caller that ignores the result still
    // draws or measures an empty string for an item out of range.
    buf[0] = 0;
    if (item < 0 || item >= Count(h, s))
        return 0;
    bool cb = OwnerData(h);
    const LvSub* cell = nullptr;
    if (!cb)
    {
        const LvRow& r = s.rows[item];
        // A row that never had this cell stored leaves cell null, which reads as empty text and
        // not as a callback.
        if (sub < (int)r.subs.size())
            cell = &r.subs[sub];
        cb = cell && cell->textCb;
    }
    const char* src = cell ? cell->text.c_str() : "";
    if (cb)
    {
        LVITEM it{};
        it.mask = LVIF_TEXT;
        it.iItem = item;
        it.iSubItem = sub;
        it.pszText = buf;
        it.cchTextMax = max;
        // Owner data has no stored lParam to pass on, and rows is empty there, so it must not be
        // indexed.
        if (!OwnerData(h))
            it.lParam = s.rows[item].param;
        DispInfo(h, it);
        // No pointer, or the callback marker handed back again, counts as no text. The marker is a
        // special pointer value, not a string, and reading through it would crash.
        if (!it.pszText || it.pszText == LPSTR_TEXTCALLBACK)
            src = "";
        else
            src = it.pszText;
    }
    // The parent wrote straight into the buffer. The last byte is set to zero in case it filled
    // the buffer to the brim without a terminator, and then strlen finds the real length.
    if (src == buf)
    {
        buf[max - 1] = 0;
        return (int)strlen(buf);
    }
    // Cuts the text to fit with its terminator. With max 8, "Documents" has 9 bytes, so n is 7 and
    // the buffer holds "Documen".
    size_t n = std::min(strlen(src), (size_t)max - 1);
    // memmove rather than memcpy, because the parent may have returned a pointer into the middle
    // of buf, and then source and target overlap.
    memmove(buf, src, n);
    buf[n] = 0;
    return (int)n;
}

// The image index of a cell, or I_IMAGENONE when the item is out of range or the cell was never
// stored. Owner data starts from I_IMAGECALLBACK, so its images take the same path to the parent
// as a stored callback image.
int CellImage(HWND h, ListState& s, int item, int sub)
{
    if (item < 0 || item >= Count(h, s))
        return I_IMAGENONE;
    int image = OwnerData(h) ? I_IMAGECALLBACK : I_IMAGENONE;
    if (!OwnerData(h) && sub < (int)s.rows[item].subs.size())
        image = s.rows[item].subs[sub].image;
    if (image == I_IMAGECALLBACK)
    {
        LVITEM it{};
        it.mask = LVIF_IMAGE;
        it.iItem = item;
        it.iSubItem = sub;
        // If the parent leaves the field untouched, the cell ends up with no image instead of
        // image 0.
        it.iImage = I_IMAGENONE;
        DispInfo(h, it);
        image = it.iImage;
    }
    return image;
}

// The state bits of an item within mask, put together from what the control keeps and what the
// parent keeps. An item out of range gives 0.
UINT ItemState(HWND h, ListState& s, int item, UINT mask)
{
    if (item < 0 || item >= Count(h, s))
        return 0;
    UINT state;
    UINT asked; // bits the parent keeps
    if (OwnerData(h))
    {
        state =
            (s.focused == item ? LVIS_FOCUSED : 0) | (s.selected.count(item) ? LVIS_SELECTED : 0);
        // For owner data the state image and overlay bits come from the parent even with an empty
        // callback mask. Focus and selection are taken out again, because the control keeps those
        // itself.
        asked = (s.callbackMask | LVIS_STATEIMAGEMASK | LVIS_OVERLAYMASK) &
                ~(UINT)(LVIS_FOCUSED | LVIS_SELECTED);
    }
    else
    {
        state = s.rows[item].state;
        asked = s.callbackMask;
    }
    // The parent is asked when the caller wants at least one of its bits. A query for just
    // LVIS_SELECTED on owner data is answered from the set with no notification, which keeps
    // selection tests cheap.
    if (asked & mask)
    {
        LVITEM it{};
        it.mask = LVIF_STATE;
        it.iItem = item;
        it.stateMask = asked & mask;
        it.state = 0;
        DispInfo(h, it);
        // The asked bits are cleared first and then taken from the answer, so a stored value
        // cannot mix with the parent's. Bits the parent sets without being asked are dropped.
        state = (state & ~(asked & mask)) | (it.state & asked & mask);
    }
    return state & mask;
}

// ---- geometry ----
int HeaderHeight(HWND h, ListState& s)
{
    // A hidden or missing header takes no room, so the rows then start at y 0. Row positions, hit
    // tests and painting all start from this height.
    if (!s.header || !Report(h) || !IsWindowVisible(s.header))
        return 0;
    RECT r;
    GetWindowRect(s.header, &r);
    return r.bottom - r.top;
}

// One column as it lies on the screen. left already has the horizontal scroll taken off and may be
// negative.
struct ColGeom
{
    int index; // column (header item) index
    int left;  // client x
    int width;
};

// The columns from left to right as displayed, which is not index order once the user has dragged
// one. Look for a column by its index field, not by its position in the result.
std::vector<ColGeom> Columns(HWND, ListState& s)
{
    std::vector<ColGeom> out;
    int n = (int)SendMessage(s.header, HDM_GETITEMCOUNT, 0, 0);
    if (n <= 0)
        return out;
    std::vector<int> order(n);
    SendMessage(s.header, HDM_GETORDERARRAY, (WPARAM)n, (LPARAM)order.data());
    // With order {1, 0}, widths 100 for column 0 and 50 for column 1, and 20 pixels scrolled,
    // column 1 starts at -20 and column 0 at 30.
    int x = -s.hscroll;
    for (int i : order)
    {
        HDITEM hi{};
        hi.mask = HDI_WIDTH;
        SendMessage(s.header, HDM_GETITEM, (WPARAM)i, (LPARAM)&hi);
        out.push_back(ColGeom{i, x, hi.cxy});
        x += hi.cxy;
    }
    return out;
}

int TotalWidth(HWND h, ListState& s)
{
    int w = 0;
    for (auto& c : Columns(h, s))
        w += c.width;
    return w;
}

// The number of rows that fit whole below the header. A client 200 high with a 20 pixel header and
// rows of 16 gives 180 / 16 = 11. It can be 0 in a very low window, so callers that need a page to
// move by raise it to 1.
int PerPage(HWND h, ListState& s)
{
    RECT c;
    GetClientRect(h, &c);
    int avail = c.bottom - HeaderHeight(h, s);
    return std::max(0, avail / std::max(1, s.rowH));
}

// The size of one icon cell, either the spacing set by the parent or a default grown from the
// icon. Icons of 32 by 32 give 75 by 70, and icons of 48 by 48 give 91 by 86.
void IconSpacing(ListState& s, int* cx, int* cy)
{
    int icx = 32, icy = 32;
    if (s.normal)
        ImageList_GetIconSize(s.normal, &icx, &icy);
    *cx = s.spacingCx > 0 ? s.spacingCx : std::max(icx + 43, 75);
    *cy = s.spacingCy > 0 ? s.spacingCy : icy + 38;
}

// At least 1 even when the client is narrower than a cell, since callers divide by it. A client
// 320 wide with cells of 75 holds 4.
int IconsPerRow(HWND h, ListState& s)
{
    RECT c;
    GetClientRect(h, &c);
    int cx, cy;
    IconSpacing(s, &cx, &cy);
    return std::max(1, (int)(c.right / cx));
}

// What n items take: in report view the header over the rows and the
// columns side by side; in the icon views the items arranged in a width of
// width (-1: the client's).
SIZE ViewSize(HWND h, ListState& s, int n, int width)
{
    // The report branch ignores the width argument: rows do not wrap, so their width is that of
    // the columns.
    if (Report(h))
        return SIZE{TotalWidth(h, s), HeaderHeight(h, s) + n * s.rowH};
    RECT c;
    GetClientRect(h, &c);
    int cx = width == -1 ? c.right : width;
    int sx, sy;
    IconSpacing(s, &sx, &sy);
    int per = std::max(1, cx / sx);
    // Rounds up, so a partly filled last row counts. 10 items at 4 per row give (10 + 3) / 4 = 3
    // rows.
    int rows = (n + per - 1) / per;
    return SIZE{std::min(n, per) * sx, rows * sy};
}

// Where a report row lies in client coordinates. Rows scrolled out of view get positions outside
// the client and the index is not checked. With a header of 20, top 5 and rows of 16, item 7 lies
// from y 52 to 68.
RECT RowBounds(HWND h, ListState& s, int item)
{
    int y = HeaderHeight(h, s) + (item - s.top) * s.rowH;
    int total = TotalWidth(h, s);
    return RECT{-s.hscroll, y, -s.hscroll + total, y + s.rowH};
}

// The parts of a report cell: where the state image, the icon and the label
// of column `col` of a row lie.
struct CellParts
{
    // Left to right the order is state, icon, label, and each starts where the one before ends. A
    // part that is absent has no width, so right > left tells whether it is there.
    RECT bounds, state, icon, label;
};

// Lays out one cell for painting, hit tests and rectangle queries alike, so that a click lands on
// what was drawn. A column the header does not have gives empty rectangles.
CellParts Cell(HWND h, ListState& s, int item, int col)
{
    CellParts p{};
    RECT row = RowBounds(h, s, item);
    for (auto& c : Columns(h, s))
    {
        if (c.index != col)
            continue;
        p.bounds = RECT{c.left, row.top, c.left + c.width, row.bottom};
        int x = c.left;
        p.state = RECT{x, row.top, x, row.bottom};
        // The check box belongs to the item, so only column 0 makes room for it. Its width is that
        // of the state images, or kStateW when the list draws its own boxes.
        if (col == 0 && (s.ex & LVS_EX_CHECKBOXES))
        {
            int w = kStateW;
            if (s.stateImages)
            {
                int cy;
                ImageList_GetIconSize(s.stateImages, &w, &cy);
            }
            p.state.right = x + w;
            x += w;
        }
        p.icon = RECT{x, row.top, x, row.bottom};
        if (s.small && (col == 0 || (s.ex & LVS_EX_SUBITEMIMAGES)))
        {
            int cx, cy;
            ImageList_GetIconSize(s.small, &cx, &cy);
            p.icon.right = x + cx;
            x += cx;
        }
        // In a column narrower than its state image and icon the label would end before it starts,
        // so its right edge is held at its left and it becomes empty.
        p.label = RECT{x, row.top, std::max(x, (int)p.bounds.right), row.bottom};
        return p;
    }
    return p;
}

// The rectangle of an item in the icon views, filled row by row. With 4 per row, cells of 75 by
// 70, icons of 32 and nothing scrolled, item 5 has its cell at (75, 70), its icon from (96, 72) to
// (128, 104) and its label from y 106 to 138. A code other than icon or label gives the whole
// cell.
RECT IconItemRect(HWND h, ListState& s, int item, int code)
{
    int cx, cy;
    IconSpacing(s, &cx, &cy);
    int per = IconsPerRow(h, s);
    int x = (item % per) * cx, y = (item / per) * cy - s.top;
    int icx = 32, icy = 32;
    if (s.normal)
        ImageList_GetIconSize(s.normal, &icx, &icy);
    RECT icon{x + (cx - icx) / 2, y + 2, x + (cx - icx) / 2 + icx, y + 2 + icy};
    RECT label{x, icon.bottom + 2, x + cx, y + cy - 2};
    if (code == LVIR_ICON)
        return icon;
    if (code == LVIR_LABEL)
        return label;
    return RECT{x, y, x + cx, y + cy};
}

// ---- scrolling ----
void PlaceHeader(HWND h, ListState& s)
{
    // The header is created in WM_CREATE, so messages that arrive earlier find none to place.
    if (!s.header)
        return;
    RECT c;
    GetClientRect(h, &c);
    RECT r = c;
    WINDOWPOS wp{};
    HDLAYOUT l{&r, &wp};
    SendMessage(s.header, HDM_LAYOUT, 0, (LPARAM)&l);
    // The header moves left by the scroll and grows by the same amount, which keeps its titles
    // over their columns and its right end at the client's edge. With 40 pixels scrolled in a
    // client of 300 it goes to x -40 with a width of 340.
    SetWindowPos(s.header, nullptr, wp.x - s.hscroll, wp.y, wp.cx + s.hscroll, wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Brings the scroll position into range without touching the bars, so the code that sets the bars
// can call it without calling itself.
void ClampOnly(HWND h, ListState& s)
{
    RECT c;
    GetClientRect(h, &c);
    if (Report(h))
    {
        // The last page stays full: 100 rows at 11 per page allow top to reach 89. A page of 0
        // counts as 1, so in a very low window the last row can still be brought to the top.
        int maxTop = std::max(0, Count(h, s) - std::max(1, PerPage(h, s)));
        s.top = std::clamp(s.top, 0, maxTop);
        int maxH = std::max(0, TotalWidth(h, s) - (int)c.right);
        s.hscroll = std::clamp(s.hscroll, 0, maxH);
    }
    else
    {
        int cx, cy;
        IconSpacing(s, &cx, &cy);
        int rows = (Count(h, s) + IconsPerRow(h, s) - 1) / IconsPerRow(h, s);
        // Here top is in pixels: 3 rows of 70 in a client 150 high can scroll by 60. Content that
        // fits leaves 0 as the one allowed position.
        s.top = std::clamp(s.top, 0, std::max(0, rows * cy - (int)c.bottom));
        // Icon views wrap to the client's width and have nothing to scroll to sideways.
        s.hscroll = 0;
    }
}

// The window scroll bars follow the content: in report view the vertical bar
// counts rows (a page is the rows that fit whole) and the horizontal one
// pixels of the columns' total width; in icon view the vertical bar counts
// pixels. A bar comes and goes with the need for it, which changes the
// client area (WM_SIZE comes back here), so the bars are set until they
// settle.
void UpdateScrollBars(HWND h, ListState& s)
{
    if (s.settingBars || (Style(h) & LVS_NOSCROLL))
        return;
    // The callback clamps and measures from the window as it stands when it runs, because a bar
    // that has just appeared leaves fewer whole rows or a narrower client than before.
    ui::SyncContentScrollBars(h, s.settingBars,
                              [&](const RECT& c, SCROLLINFO& v, SCROLLINFO& x)
                              {
                                  ClampOnly(h, s);
                                  if (Report(h))
                                  {
                                      // A scroll range includes both ends, so n rows run from 0 to
                                      // n - 1. Together with nPage, the highest position is then
                                      // the same as maxTop in ClampOnly.
                                      v.nMax = std::max(0, Count(h, s) - 1);
                                      v.nPage = (UINT)std::max(1, PerPage(h, s));
                                      v.nPos = s.top;
                                      x.nMax = std::max(0, TotalWidth(h, s) - 1);
                                      x.nPage = (UINT)std::max(1, (int)c.right);
                                      x.nPos = s.hscroll;
                                  }
                                  else
                                  {
                                      int cx, cy;
                                      IconSpacing(s, &cx, &cy);
                                      int rows =
                                          (Count(h, s) + IconsPerRow(h, s) - 1) / IconsPerRow(h, s);
                                      v.nMax = std::max(0, rows * cy - 1);
                                      v.nPage = (UINT)std::max(1, (int)c.bottom);
                                      v.nPos = s.top;
                                  }
                              });
    // Setting the bars sends messages. If the window was destroyed on the way, its entry in
    // g_lists is gone and s refers to nothing, so it may be used only while the window still
    // exists.
    if (IsWindow(h))
    {
        ClampOnly(h, s);
        PlaceHeader(h, s);
    }
}

// Clamps first by itself, because UpdateScrollBars returns without clamping for LVS_NOSCROLL lists
// and while bars are being set.
void ClampScroll(HWND h, ListState& s)
{
    ClampOnly(h, s);
    UpdateScrollBars(h, s);
}

// The single way to move the view. Callers may pass positions beyond either end and rely on the
// clamping here, as the arrow keys, the wheel and LVM_SCROLL do.
void ScrollTo(HWND h, ListState& s, int top, int hscroll)
{
    int oldTop = s.top, oldH = s.hscroll;
    s.top = top;
    s.hscroll = hscroll;
    ClampScroll(h, s);
    // Compared after the clamp, so scrolling further at the end of the list repaints nothing.
    if (s.top == oldTop && s.hscroll == oldH)
        return;
    if (s.hscroll != oldH)
        PlaceHeader(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// Marks one item for repainting. In report view the strip covers the client's whole width and not
// just the columns. An item scrolled out of view gives a rectangle outside the client, so callers
// need not check.
void InvalidateItem(HWND h, ListState& s, int item)
{
    RECT r;
    if (Report(h))
    {
        RECT c;
        GetClientRect(h, &c);
        r = RowBounds(h, s, item);
        r.left = 0;
        r.right = c.right;
    }
    else
        r = IconItemRect(h, s, item, LVIR_BOUNDS);
    InvalidateRect(h, &r, TRUE);
}

void EnsureVisible(HWND h, ListState& s, int item, bool partialOk)
{
    if (item < 0 || item >= Count(h, s))
        return;
    if (Report(h))
    {
        // With 11 rows per page and top at 0, item 30 sets top to 30 - 11 + 1 = 20, which makes it
        // the last whole row. An item above the view becomes the first row. With partialOk the row
        // just below the last whole one is left where it is.
        int per = std::max(1, PerPage(h, s));
        if (item < s.top)
            ScrollTo(h, s, item, s.hscroll);
        else if (item >= s.top + per && !(partialOk && item == s.top + per))
            ScrollTo(h, s, item - per + 1, s.hscroll);
    }
    else
    {
        RECT c, r = IconItemRect(h, s, item, LVIR_BOUNDS);
        GetClientRect(h, &c);
        // In icon view both top and the rectangle are in pixels, so the part that sticks out,
        // negative at the upper edge, is added to the scroll position.
        if (r.top < 0)
            ScrollTo(h, s, s.top + r.top, 0);
        else if (r.bottom > c.bottom)
            ScrollTo(h, s, s.top + (r.bottom - c.bottom), 0);
    }
}

// ---- row height ----
int TextHeight(HWND h, ListState& s)
{
    return ui::ControlTextMetrics(h, s.font).tmHeight;
}

// The row height: the parent's answer to WM_MEASUREITEM for owner-drawn
// rows, else the text or small-image height, whichever is larger.
void Measure(HWND h, ListState& s)
{
    // The extra pixel leaves room for the grid line, which PaintItems draws on the last pixel line
    // of a row.
    int height = TextHeight(h, s) + 1;
    if (s.small)
    {
        int cx, cy;
        ImageList_GetIconSize(s.small, &cx, &cy);
        height = std::max(height, cy + 1);
    }
    if (s.ex & LVS_EX_CHECKBOXES)
        height = std::max(height, 16);
    if ((Style(h) & LVS_OWNERDRAWFIXED) && Report(h))
    {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_LISTVIEW;
        mis.CtlID = (UINT)GetDlgCtrlID(h);
        // The height worked out so far is offered as the default, and a parent that does not fill
        // in itemHeight leaves it in force.
        mis.itemHeight = (UINT)height;
        SendMessage(GetParent(h), WM_MEASUREITEM, mis.CtlID, (LPARAM)&mis);
        height = (int)mis.itemHeight;
    }
    // The row height is a divisor in many places, so an answer of 0 or less from the parent
    // becomes 1.
    height = std::max(1, height);
    // Measure runs on every WM_WINDOWPOSCHANGED. Acting on a real change alone keeps moves and
    // resizes from repainting the whole list and setting the bars again.
    if (height != s.rowH)
    {
        s.rowH = height;
        ClampScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
    }
}

// ---- states ----
void SendItemChanged(HWND h, ListState& s, UINT code, int item, UINT oldState, UINT newState,
                     LRESULT* r)
{
    // Fills the same structure for both notifications, with the complete old and new state, so the
    // parent finds what changed by comparing the two. The answer is stored only for
    // LVN_ITEMCHANGING, where the caller passes r.
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = 0;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = LVIF_STATE;
    if (!OwnerData(h) && item >= 0)
        nm.lParam = s.rows[item].param;
    LRESULT res = Notify(h, nm.hdr, code);
    if (r)
        *r = res;
}

void SetItemStateRaw(HWND h, ListState& s, int item, UINT state, UINT mask);

// Changes the state bits `mask` of one item to `state`, telling the parent
// before (LVN_ITEMCHANGING, which may refuse) and after (LVN_ITEMCHANGED).
BOOL ChangeState(HWND h, ListState& s, int item, UINT state, UINT mask)
{
    // Returns FALSE when the item does not exist or the parent refuses, and TRUE when the state is
    // as wanted afterwards, even if nothing had to change.
    if (item < 0 || item >= Count(h, s))
        return FALSE;
    if (OwnerData(h))
        mask &= LVIS_FOCUSED | LVIS_SELECTED; // the parent keeps the rest
    UINT full =
        OwnerData(h) ? ItemState(h, s, item, LVIS_FOCUSED | LVIS_SELECTED) : s.rows[item].state;
    // Bits outside mask keep their value. An item that is focused and selected, called with state
    // 0 and mask LVIS_SELECTED, ends up just focused.
    UINT next = (full & ~mask) | (state & mask);
    // No change means no notification, so callers can set states freely, as MoveFocus does for a
    // whole range, without flooding the parent.
    if (next == full)
        return TRUE;
    // A newly focused item takes the focus from the one that had it.
    if ((next & LVIS_FOCUSED) && !(full & LVIS_FOCUSED))
    {
        // At most one item has the focus, so the loop runs once and ends by setting other to -1.
        // The nested call clears a bit and so cannot come back into this branch.
        for (int other = (int)SendMessage(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED);
             other >= 0 && other != item; other = -1)
            ChangeState(h, s, other, 0, LVIS_FOCUSED);
    }
    if ((next & LVIS_SELECTED) && !(full & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL))
    {
        // Clears the old selection of a single-selection list through ChangeState, so the parent
        // hears of each item that loses it. The search goes on from the index just handled, so
        // clearing an item does not disturb the walk.
        for (int other = (int)SendMessage(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
             other >= 0; other = (int)SendMessage(h, LVM_GETNEXTITEM, (WPARAM)other, LVNI_SELECTED))
            if (other != item)
                ChangeState(h, s, other, 0, LVIS_SELECTED);
    }
    LRESULT refused = 0;
    SendItemChanged(h, s, LVN_ITEMCHANGING, item, full, next, &refused);
    if (refused)
        return FALSE;
    // next is already the merged state, so it is written with a full mask. Owner data picks the
    // focus and selection bits out of it.
    SetItemStateRaw(h, s, item, next, 0xFFFFFFFF);
    SendItemChanged(h, s, LVN_ITEMCHANGED, item, full, next, nullptr);
    InvalidateItem(h, s, item);
    return TRUE;
}

// Stores the state and tells no one: notifications and repainting are ChangeState's part. Code
// that calls this directly would leave the parent unaware of the change.
void SetItemStateRaw(HWND h, ListState& s, int item, UINT state, UINT mask)
{
    if (OwnerData(h))
    {
        if (mask & LVIS_FOCUSED)
        {
            if (state & LVIS_FOCUSED)
                s.focused = item;
            else if (s.focused == item)
                s.focused = -1;
        }
        if (mask & LVIS_SELECTED)
        {
            if (state & LVIS_SELECTED)
                s.selected.insert(item);
            else
                s.selected.erase(item);
        }
        return;
    }
    UINT& st = s.rows[item].state;
    st = (st & ~mask) | (state & mask);
}

// The first item after start that has the wanted states, or -1. A start of -1 searches from the
// beginning, and passing the last result back in walks through the matches.
int NextItem(HWND h, ListState& s, int start, UINT flags)
{
    int n = Count(h, s);
    // Above and below name the neighbouring index, and the state flags are not looked at in these
    // two cases.
    if (flags & LVNI_ABOVE)
        return start > 0 ? start - 1 : -1;
    if (flags & LVNI_BELOW)
        return start + 1 < n ? start + 1 : -1;
    UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
    if (OwnerData(h))
    {
        // The start counts as passed, so asking again from the focused item gives -1 and ends a
        // loop over focused items.
        if (want == LVNI_FOCUSED)
            return s.focused > start && s.focused < n ? s.focused : -1;
        if (want & LVNI_SELECTED)
        {
            // Jumps straight to the next selected index instead of testing each row, which matters
            // for lists of a million. With 2, 5 and 9 selected and a start of 5, the answer is 9.
            for (auto it = s.selected.upper_bound(start); it != s.selected.end() && *it < n; ++it)
                if (!(want & LVNI_FOCUSED) || *it == s.focused)
                    return *it;
            return -1;
        }
        return start + 1 < n ? start + 1 : -1;
    }
    for (int i = std::max(0, start + 1); i < n; ++i)
        if ((s.rows[i].state & want) == want)
            return i;
    return -1;
}

// ---- hit tests ----
int SubItemHitTest(HWND h, ListState& s, LVHITTESTINFO* ht)
{
    // Starts from a miss, so the paths that return -1 have to set just the flags. The item found
    // is both stored and returned.
    ht->flags = 0;
    ht->iItem = -1;
    ht->iSubItem = 0;
    RECT c;
    GetClientRect(h, &c);
    POINT p = ht->pt;
    if (p.x < 0)
        ht->flags |= LVHT_TOLEFT;
    if (p.x >= c.right)
        ht->flags |= LVHT_TORIGHT;
    if (p.y < 0)
        ht->flags |= LVHT_ABOVE;
    if (p.y >= c.bottom)
        ht->flags |= LVHT_BELOW;
    // Outside the client the flags give the direction, and two of them can be set at once, as for
    // a point above and to the left. No item is looked for.
    if (ht->flags)
        return -1;
    int n = Count(h, s);
    if (!Report(h))
    {
        for (int i = 0; i < n; ++i)
        {
            RECT b = IconItemRect(h, s, i, LVIR_BOUNDS);
            // Items are laid out row by row downwards, so once one starts below the client, none
            // of the later ones can be hit.
            if (b.top > c.bottom)
                break;
            RECT icon = IconItemRect(h, s, i, LVIR_ICON), label = IconItemRect(h, s, i, LVIR_LABEL);
            if (PtInRect(&icon, p))
                ht->flags = LVHT_ONITEMICON;
            else if (PtInRect(&label, p))
                ht->flags = LVHT_ONITEMLABEL;
            else
                continue;
            ht->iItem = i;
            return i;
        }
        ht->flags = LVHT_NOWHERE;
        return -1;
    }
    int hh = HeaderHeight(h, s);
    if (p.y < hh)
    {
        ht->flags = LVHT_NOWHERE;
        return -1;
    }
    // The row follows from the height alone, without a walk over the items. With a header of 20,
    // top 5 and rows of 16, a y of 55 gives 5 + 35 / 16 = 7.
    int item = s.top + (p.y - hh) / std::max(1, s.rowH);
    if (item >= n)
    {
        ht->flags = LVHT_NOWHERE;
        return -1;
    }
    for (auto& col : Columns(h, s))
    {
        if (p.x < col.left || p.x >= col.left + col.width)
            continue;
        CellParts cp = Cell(h, s, item, col.index);
        ht->iItem = item;
        ht->iSubItem = col.index;
        if (PtInRect(&cp.state, p))
            ht->flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&cp.icon, p))
            ht->flags = LVHT_ONITEMICON;
        else
            ht->flags = LVHT_ONITEMLABEL;
        return item;
    }
    // Right of the last column: on the row only with full-row selection.
    if (s.ex & LVS_EX_FULLROWSELECT)
    {
        // iSubItem keeps the 0 set at the start, so the empty space right of the columns counts as
        // the item's own label.
        ht->iItem = item;
        ht->flags = LVHT_ONITEMLABEL;
        return item;
    }
    ht->flags = LVHT_NOWHERE;
    return -1;
}

// ---- painting ----
void DrawCheckBox(HDC dc, const RECT& r, int value)
{
    // The built-in box for lists without state images. Value 2 adds the tick and other values
    // leave the box empty. It is centred in the state part: in a width of 16 it starts (16 - 13) /
    // 2 = 1 pixel in.
    int size = 13;
    int x = r.left + (r.right - r.left - size) / 2, y = r.top + (r.bottom - r.top - size) / 2;
    RECT box{x, y, x + size, y + size};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    if (value == 2)
    {
        HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x + 3, y + 6, nullptr);
        LineTo(dc, x + 5, y + 9);
        LineTo(dc, x + 10, y + 3);
        // The old pen goes back before the new one is deleted, because a pen still selected in a
        // device context cannot be deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void PaintReportRow(HWND h, ListState& s, HDC dc, int item, const std::vector<ColGeom>& cols,
                    const RECT& client)
{
    RECT row = RowBounds(h, s, item);
    UINT state = ItemState(h, s, item, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
    // A list without the focus hides its selection unless LVS_SHOWSELALWAYS is set, which is why
    // gaining or losing the focus repaints the list.
    bool showSel = (state & LVIS_SELECTED) && (s.focus || (Style(h) & LVS_SHOWSELALWAYS));
    // An owner-drawn row is one message to the parent. No cell text or image is asked for here,
    // and no custom draw notification is sent. ODS_SELECTED is passed even without the focus,
    // which leaves hiding the selection to the parent.
    if (Style(h) & LVS_OWNERDRAWFIXED)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = (UINT)GetDlgCtrlID(h);
        dis.itemID = (UINT)item;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                        ((state & LVIS_FOCUSED) && s.focus ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = row;
        dis.itemData = OwnerData(h) ? 0 : (ULONG_PTR)s.rows[item].param;
        SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
        return;
    }
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = row;
    cd.nmcd.dwItemSpec = (DWORD_PTR)item;
    cd.nmcd.uItemState = (showSel ? CDIS_SELECTED : 0) | ((state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
    cd.clrText = s.text;
    cd.clrTextBk = s.textBk;
    // The parent may change the two colours in cd before it answers, and the cells below use them
    // for the whole row. Of the answer itself only CDRF_SKIPDEFAULT is looked at.
    LRESULT cdr = Notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
    if (cdr & CDRF_SKIPDEFAULT)
        return;
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // Cell text is cut at 2047 bytes by CellText, which is given this size.
    char buf[2048];
    for (auto& col : cols)
    {
        // Columns scrolled out of sight are skipped before their text is fetched, so a callback
        // cell that cannot be seen costs the parent nothing.
        if (col.left >= client.right || col.left + col.width <= 0)
            continue;
        CellParts cp = Cell(h, s, item, col.index);
        bool selCell = showSel && (col.index == 0 || (s.ex & LVS_EX_FULLROWSELECT));
        if (selCell)
        {
            HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            // The highlight covers the label part and leaves the state image and the icon on the
            // plain background.
            FillRect(dc, &cp.label, b);
            DeleteObject(b);
        }
        else if (cd.clrTextBk != CLR_NONE && cd.clrTextBk != s.bk)
        {
            HBRUSH b = CreateSolidBrush(cd.clrTextBk);
            FillRect(dc, &cp.label, b);
            DeleteObject(b);
        }
        if (col.index == 0 && (s.ex & LVS_EX_CHECKBOXES))
        {
            // The shift turns the state bits into a number: 0x2000 gives 2. 0 means no state
            // image, and then nothing is drawn.
            int value = (int)((state & LVIS_STATEIMAGEMASK) >> 12);
            if (s.stateImages && value > 0)
            {
                int cx, cy;
                ImageList_GetIconSize(s.stateImages, &cx, &cy);
                // State images are numbered from 1 and image lists from 0, hence the - 1.
                ImageList_Draw(s.stateImages, value - 1, dc, cp.state.left,
                               (cp.state.top + cp.state.bottom - cy) / 2, ILD_TRANSPARENT);
            }
            else if (value > 0)
                DrawCheckBox(dc, cp.state, value);
        }
        // Cell gives the icon part a width only when s.small is set, so this test also guards the
        // use of s.small below.
        if (cp.icon.right > cp.icon.left)
        {
            int image = CellImage(h, s, item, col.index);
            if (image >= 0)
            {
                int cx, cy;
                ImageList_GetIconSize(s.small, &cx, &cy);
                ImageList_Draw(s.small, image, dc, cp.icon.left,
                               (cp.icon.top + cp.icon.bottom - cy) / 2, ILD_TRANSPARENT);
            }
        }
        CellText(h, s, item, col.index, buf, sizeof(buf));
        SetTextColor(dc, selCell ? GetSysColor(COLOR_HIGHLIGHTTEXT) : cd.clrText);
        RECT t{cp.label.left + 2, cp.label.top, cp.label.right - 2, cp.label.bottom};
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        // The header may have an item that s.cols does not have yet, for example if a repaint
        // comes while a column is being inserted, so the index is checked and left alignment is
        // the fallback.
        int align =
            col.index < (int)s.cols.size() ? (s.cols[col.index].fmt & LVCFMT_JUSTIFYMASK) : 0;
        // Column 0 is drawn left-aligned whatever its format says.
        if (col.index > 0 && align == LVCFMT_RIGHT)
            fmt |= DT_RIGHT;
        else if (col.index > 0 && align == LVCFMT_CENTER)
            fmt |= DT_CENTER;
        DrawText(dc, buf, -1, &t, fmt);
    }
    if ((state & LVIS_FOCUSED) && s.focus)
    {
        RECT f = (s.ex & LVS_EX_FULLROWSELECT) ? row : Cell(h, s, item, 0).label;
        DrawFocusRect(dc, &f);
    }
    SelectObject(dc, oldFont);
}

void PaintIcons(HWND h, ListState& s, HDC dc, const RECT& clip)
{
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    char buf[1024];
    int n = Count(h, s);
    int cx, cy;
    IconSpacing(s, &cx, &cy);
    int per = IconsPerRow(h, s);
    // Scroll position plus clip gives the height within the content. With 200 pixels scrolled, a
    // clip starting at 10 and cells of 70, the first row to paint is 210 / 70 = 3, and the rows
    // above it are skipped without asking the parent for them.
    int firstRow = std::max(0, (int)(clip.top + s.top) / cy);
    for (int i = firstRow * per; i < n; ++i)
    {
        RECT b = IconItemRect(h, s, i, LVIR_BOUNDS);
        // Items go down row by row, so the first one below the clip ends the work.
        if (b.top >= clip.bottom)
            break;
        UINT state = ItemState(h, s, i, LVIS_SELECTED | LVIS_FOCUSED);
        RECT icon = IconItemRect(h, s, i, LVIR_ICON), label = IconItemRect(h, s, i, LVIR_LABEL);
        int image = CellImage(h, s, i, 0);
        if (s.normal && image >= 0)
            ImageList_Draw(s.normal, image, dc, icon.left, icon.top, ILD_TRANSPARENT);
        bool sel = (state & LVIS_SELECTED) && (s.focus || (Style(h) & LVS_SHOWSELALWAYS));
        CellText(h, s, i, 0, buf, sizeof(buf));
        if (sel)
        {
            HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &label, br);
            DeleteObject(br);
        }
        SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : s.text);
        DrawText(dc, buf, -1, &label, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}

// Paints the rows that meet `clip` (client coordinates): only those.
void PaintItems(HWND h, ListState& s, HDC dc, RECT clip)
{
    RECT c;
    GetClientRect(h, &c);
    // The caller's clip may reach beyond the window, as a print clip can. Cutting it to the client
    // bounds the number of rows asked of the parent.
    IntersectRect(&clip, &clip, &c);
    if (IsRectEmpty(&clip))
        return;
    if (!Report(h))
    {
        PaintIcons(h, s, dc, clip);
        return;
    }
    int hh = HeaderHeight(h, s);
    int n = Count(h, s);
    int rowH = std::max(1, s.rowH);
    // With a header of 20, rows of 16 and top 5, a clip from y 60 to 100 meets rows 7 to 9: 5 + 40
    // / 16 and 5 + 79 / 16.
    int first = s.top + std::max(0, (int)(clip.top - hh) / rowH);
    // The bottom of a rectangle lies just outside it, hence the - 1. Without it a clip that ends
    // exactly on a row's edge would paint one row more. For an empty list last is -1 and the loop
    // does not run.
    int last = std::min(n - 1, s.top + std::max(0, (int)(clip.bottom - 1 - hh)) / rowH);
    auto cols = Columns(h, s);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = c;
    bool ownerDraw = (Style(h) & LVS_OWNERDRAWFIXED) != 0;
    // Announces the start of painting. The answer is not used: the rows below send
    // CDDS_ITEMPREPAINT whatever the parent returns here.
    if (!ownerDraw)
        Notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
    for (int i = first; i <= last; ++i)
        PaintReportRow(h, s, dc, i, cols, c);
    // Drawn after the rows, since their cell backgrounds would cover the lines.
    if ((s.ex & LVS_EX_GRIDLINES) && !ownerDraw)
    {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dc, pen);
        int right = -s.hscroll + TotalWidth(h, s);
        // The last pixel line of the first visible row, so 20 + 16 - 1 = 35 for a header of 20 and
        // rows of 16. The lines go on below the last item to the end of the clip.
        for (int y = hh + rowH - 1; y < clip.bottom; y += rowH)
        {
            MoveToEx(dc, 0, y, nullptr);
            LineTo(dc, right, y);
        }
        for (auto& col : cols)
        {
            MoveToEx(dc, col.left + col.width - 1, hh, nullptr);
            LineTo(dc, col.left + col.width - 1, c.bottom);
        }
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void FillBackground(HWND h, ListState& s, HDC dc, const RECT* area)
{
    // With CLR_NONE nothing is filled and what lies under the list stays. WM_ERASEBKGND still
    // reports the background as done, so the window's class brush is not used instead.
    if (s.bk == CLR_NONE)
        return;
    RECT c;
    GetClientRect(h, &c);
    HBRUSH b = CreateSolidBrush(s.bk);
    FillRect(dc, area ? area : &c, b);
    DeleteObject(b);
}

// ---- columns ----
int StringWidth(HWND h, ListState& s, const char* text)
{
    return ui::ControlTextExtent(h, s.font, text, (int)strlen(text)).cx;
}

int HeaderWidth(ListState& s, int col)
{
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    if (!SendMessage(s.header, HDM_GETITEM, (WPARAM)col, (LPARAM)&hi))
        return 0;
    return hi.cxy;
}

BOOL SetColumnWidth(HWND h, ListState& s, int col, int cx)
{
    int n = (int)SendMessage(s.header, HDM_GETITEMCOUNT, 0, 0);
    if (col < 0 || col >= n)
        return FALSE;
    // The two automatic widths are negative codes, so they have to be handled before the width is
    // held at 0 or more below.
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER)
    {
        int widest = 0;
        char buf[2048];
        // Visible rows only: a column of owner data is measured by what shows.
        int count = Count(h, s);
        // One row more than fits whole, so the partly visible row at the bottom counts too.
        int first = Report(h) ? s.top : 0, last = std::min(count, first + PerPage(h, s) + 1);
        for (int i = first; i < last; ++i)
        {
            CellText(h, s, i, col, buf, sizeof(buf));
            CellParts cp = Cell(h, s, i, col);
            // The text's width plus what stands before it in the cell and 12 pixels of padding. A
            // text of 80 behind a check box of 16 needs 80 + 16 + 12 = 108.
            widest = std::max(widest,
                              StringWidth(h, s, buf) + (int)(cp.label.left - cp.bounds.left) + 12);
        }
        if (cx == LVSCW_AUTOSIZE_USEHEADER)
        {
            HDITEM hi{};
            hi.mask = HDI_TEXT;
            hi.pszText = buf;
            hi.cchTextMax = sizeof(buf);
            SendMessage(s.header, HDM_GETITEM, (WPARAM)col, (LPARAM)&hi);
            widest = std::max(widest, StringWidth(h, s, buf) + 12);
            // The last column in display order fills what is left of the client.
            auto cols = Columns(h, s);
            if (!cols.empty() && cols.back().index == col)
            {
                RECT c;
                GetClientRect(h, &c);
                // Adding the scroll back gives the column's place with nothing scrolled. A last
                // column that starts at 250 in a client of 400 is widened to 150, unless its
                // contents need more.
                widest = std::max(widest, (int)(c.right - (cols.back().left + s.hscroll)));
            }
        }
        cx = widest;
    }
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = std::max(0, cx);
    // The header reports the new width with HDN_ITEMCHANGED. HeaderNotify then adjusts the scroll
    // range and repaints, so nothing more is done here.
    SendMessage(s.header, HDM_SETITEM, (WPARAM)col, (LPARAM)&hi);
    return TRUE;
}

int InsertColumn(HWND h, ListState& s, int index, const LVCOLUMN* lc)
{
    int n = (int)SendMessage(s.header, HDM_GETITEMCOUNT, 0, 0);
    // An index past the end appends the column.
    index = std::clamp(index, 0, n);
    HDITEM hi{};
    hi.mask = HDI_FORMAT | HDI_WIDTH | HDI_LPARAM;
    hi.fmt = HDF_STRING | ((lc->mask & LVCF_FMT) ? (lc->fmt & LVCFMT_JUSTIFYMASK) : 0);
    hi.cxy = (lc->mask & LVCF_WIDTH) ? lc->cx : 0;
    if (lc->mask & LVCF_TEXT)
    {
        hi.mask |= HDI_TEXT;
        hi.pszText = lc->pszText;
    }
    if (lc->mask & LVCF_ORDER)
    {
        hi.mask |= HDI_ORDER;
        hi.iOrder = lc->iOrder;
    }
    // The header goes first because it may refuse. s.cols and the rows change only after it has
    // accepted, and they use the index it returned.
    int at = (int)SendMessage(s.header, HDM_INSERTITEM, (WPARAM)index, (LPARAM)&hi);
    if (at < 0)
        return -1;
    LvCol col;
    col.fmt = (lc->mask & LVCF_FMT) ? lc->fmt : LVCFMT_LEFT;
    col.subItem = (lc->mask & LVCF_SUBITEM) ? lc->iSubItem : at;
    col.image = (lc->mask & LVCF_IMAGE) ? lc->iImage : 0;
    s.cols.insert(s.cols.begin() + at, col);
    // Moves the stored cells along with their columns. Rows too short to reach the new column need
    // no change, because missing cells read as empty. A column inserted at 0 leaves the cells
    // alone, since cell 0 is the item itself.
    for (auto& r : s.rows)
        if ((int)r.subs.size() > at && at > 0)
            r.subs.insert(r.subs.begin() + at, LvSub{});
    ClampScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return at;
}

BOOL GetColumn(HWND h, ListState& s, int index, LVCOLUMN* lc)
{
    if (index < 0 || index >= (int)s.cols.size() || !lc)
        return FALSE;
    // Width and order are fetched even if the caller did not ask. Text is requested just on
    // demand, as the header writes it straight into the caller's buffer.
    HDITEM hi{};
    hi.mask = HDI_WIDTH | HDI_ORDER | ((lc->mask & LVCF_TEXT) ? HDI_TEXT : 0);
    hi.pszText = lc->pszText;
    hi.cchTextMax = lc->cchTextMax;
    SendMessage(s.header, HDM_GETITEM, (WPARAM)index, (LPARAM)&hi);
    if (lc->mask & LVCF_FMT)
        lc->fmt = s.cols[index].fmt;
    if (lc->mask & LVCF_WIDTH)
        lc->cx = hi.cxy;
    if (lc->mask & LVCF_SUBITEM)
        lc->iSubItem = s.cols[index].subItem;
    if (lc->mask & LVCF_IMAGE)
        lc->iImage = s.cols[index].image;
    if (lc->mask & LVCF_ORDER)
        lc->iOrder = hi.iOrder;
    (void)h;
    return TRUE;
}

// Splits the change in two: format, width, text and order are gathered into one header message,
// while sub-item and image are kept in s.cols. The format goes to both, because the rows are
// aligned from s.cols and the title from the header.
BOOL SetColumn(HWND h, ListState& s, int index, const LVCOLUMN* lc)
{
    if (index < 0 || index >= (int)s.cols.size() || !lc)
        return FALSE;
    HDITEM hi{};
    if (lc->mask & LVCF_FMT)
    {
        s.cols[index].fmt = lc->fmt;
        hi.mask |= HDI_FORMAT;
        hi.fmt = HDF_STRING | (lc->fmt & LVCFMT_JUSTIFYMASK);
    }
    if (lc->mask & LVCF_WIDTH)
    {
        hi.mask |= HDI_WIDTH;
        hi.cxy = lc->cx;
    }
    if (lc->mask & LVCF_TEXT)
    {
        hi.mask |= HDI_TEXT;
        hi.pszText = lc->pszText;
    }
    if (lc->mask & LVCF_ORDER)
    {
        hi.mask |= HDI_ORDER;
        hi.iOrder = lc->iOrder;
    }
    if (lc->mask & LVCF_SUBITEM)
        s.cols[index].subItem = lc->iSubItem;
    if (lc->mask & LVCF_IMAGE)
        s.cols[index].image = lc->iImage;
    // Sub-item and image mean nothing to the header, so a change of those two sends it nothing.
    if (hi.mask)
        SendMessage(s.header, HDM_SETITEM, (WPARAM)index, (LPARAM)&hi);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

// ---- items ----
void StoreSub(LvRow& r, int sub, const LVITEM* it)
{
    if (sub < 0)
        return;
    // Storing sub-item 3 in a row of one cell makes four, with 1 and 2 empty.
    if ((int)r.subs.size() <= sub)
        r.subs.resize(sub + 1);
    LvSub& c = r.subs[sub];
    if (it->mask & LVIF_TEXT)
    {
        // The marker is compared as a pointer and not read. A real text clears textCb again, so a
        // cell can go back from callback to stored text.
        c.textCb = it->pszText == LPSTR_TEXTCALLBACK;
        c.text = (c.textCb || !it->pszText) ? "" : it->pszText;
    }
    if (it->mask & LVIF_IMAGE)
        c.image = it->iImage;
}

int InsertItem(HWND h, ListState& s, const LVITEM* it)
{
    // Owner data grows through LVM_SETITEMCOUNT instead, and a sub-item cannot be inserted by
    // itself, it is stored with SetItem.
    if (OwnerData(h) || !it || it->iSubItem != 0)
        return -1;
    int index = std::clamp(it->iItem, 0, (int)s.rows.size());
    LvRow r;
    StoreSub(r, 0, it);
    if (it->mask & LVIF_PARAM)
        r.param = it->lParam;
    UINT state = (it->mask & LVIF_STATE) ? (it->state & it->stateMask) : 0;
    // 0x1000 is state image 1, the empty box. A state image given by the caller is kept.
    if ((s.ex & LVS_EX_CHECKBOXES) && !(state & LVIS_STATEIMAGEMASK))
        state |= INDEXTOSTATEIMAGEMASK(1); // a new item shows an empty check box
    r.state = state;
    s.rows.insert(s.rows.begin() + index, r);
    // The mark belongs to an item, not a position, so it moves down with its item when the new one
    // goes in at or above it.
    if (s.mark >= index)
        ++s.mark;
    NMLISTVIEW nm{};
    nm.iItem = index;
    // Sent with the row already in place, so a parent that queries the item from its handler gets
    // the new one.
    Notify(h, nm.hdr, LVN_INSERTITEM);
    UpdateScrollBars(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

BOOL DeleteItem(HWND h, ListState& s, int index)
{
    if (OwnerData(h))
    {
        if (index < 0 || index >= s.count)
            return FALSE;
        NMLISTVIEW nm{};
        nm.iItem = index;
        // The parent is told before the item goes, so it can still look at it from the handler.
        Notify(h, nm.hdr, LVN_DELETEITEM);
        --s.count;
        std::set<int> sel;
        // Indexes above the deleted one move down by one. With 2, 5 and 9 selected, deleting 5
        // leaves 2 and 8. The set is rebuilt because its elements cannot be changed in place.
        for (int i : s.selected)
            if (i != index)
                sel.insert(i > index ? i - 1 : i);
        s.selected.swap(sel);
        if (s.focused == index)
            s.focused = -1;
        else if (s.focused > index)
            --s.focused;
        ClampScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    if (index < 0 || index >= (int)s.rows.size())
        return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = index;
    // Carries the item's lParam, so the parent can free what it hangs on the item without
    // searching for it.
    nm.lParam = s.rows[index].param;
    Notify(h, nm.hdr, LVN_DELETEITEM);
    s.rows.erase(s.rows.begin() + index);
    if (s.mark == index)
        s.mark = -1;
    else if (s.mark > index)
        --s.mark;
    ClampScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

BOOL DeleteAll(HWND h, ListState& s)
{
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A TRUE answer spares the parent one LVN_DELETEITEM per item.
    bool perItem = Notify(h, nm.hdr, LVN_DELETEALLITEMS) == 0 && !OwnerData(h);
    if (perItem)
        for (int i = 0; i < (int)s.rows.size(); ++i)
        {
            NMLISTVIEW d{};
            d.iItem = i;
            d.lParam = s.rows[i].param;
            Notify(h, d.hdr, LVN_DELETEITEM);
        }
    s.rows.clear();
    s.count = 0;
    s.selected.clear();
    s.focused = -1;
    s.mark = -1;
    s.top = 0;
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

BOOL SetItem(HWND h, ListState& s, const LVITEM* it)
{
    if (!it || it->iItem < 0 || it->iItem >= Count(h, s))
        return FALSE;
    // State goes through ChangeState and so brings its notifications. Its result is not looked at:
    // a refused state does not stop the other fields from being stored.
    if (it->mask & LVIF_STATE)
        ChangeState(h, s, it->iItem, it->state, it->stateMask);
    // Text, images and lParam of owner data belong to the parent, so there is nothing to store and
    // the call counts as done.
    if (OwnerData(h))
        return TRUE;
    // Looked up after ChangeState, because its notifications run parent code that can insert rows
    // and so move the vector's storage.
    LvRow& r = s.rows[it->iItem];
    if (it->iSubItem == 0 && (it->mask & LVIF_PARAM))
        r.param = it->lParam;
    if (it->mask & (LVIF_TEXT | LVIF_IMAGE))
        StoreSub(r, it->iSubItem, it);
    InvalidateItem(h, s, it->iItem);
    return TRUE;
}

BOOL GetItem(HWND h, ListState& s, LVITEM* it)
{
    if (!it || it->iItem < 0 || it->iItem >= Count(h, s))
        return FALSE;
    if ((it->mask & LVIF_TEXT) && it->pszText && it->cchTextMax > 0)
        CellText(h, s, it->iItem, it->iSubItem, it->pszText, it->cchTextMax);
    if (it->mask & LVIF_IMAGE)
        it->iImage = CellImage(h, s, it->iItem, it->iSubItem);
    if (it->mask & LVIF_STATE)
        it->state = ItemState(h, s, it->iItem, it->stateMask);
    // Owner data has no lParam in the control, and the caller's field is left as it was.
    if ((it->mask & LVIF_PARAM) && !OwnerData(h))
        it->lParam = s.rows[it->iItem].param;
    return TRUE;
}

BOOL ItemRect(HWND h, ListState& s, int item, RECT* r)
{
    if (!r || item < 0 || item >= Count(h, s))
        return FALSE;
    // The caller passes the wanted part in r->left, so it is read before the rectangle is
    // overwritten.
    int code = r->left;
    if (!Report(h))
    {
        *r = IconItemRect(h, s, item, code);
        return TRUE;
    }
    RECT row = RowBounds(h, s, item);
    CellParts cp = Cell(h, s, item, 0);
    switch (code)
    {
    case LVIR_ICON:
        *r = cp.icon;
        break;
    case LVIR_LABEL:
        *r = cp.label;
        break;
    // Without full-row selection this runs from the check box to the end of the first column's
    // label.
    case LVIR_SELECTBOUNDS:
        *r = (s.ex & LVS_EX_FULLROWSELECT)
                 ? row
                 : RECT{cp.state.left, row.top, cp.label.right, row.bottom};
        break;
    default:
        *r = row;
        break;
    }
    return TRUE;
}

BOOL SubItemRect(HWND h, ListState& s, int item, RECT* r)
{
    if (!r || item < 0 || item >= Count(h, s) || !Report(h))
        return FALSE;
    // Both inputs come in the rectangle itself, the sub-item in top and the part in left, and have
    // to be read before the result is written.
    int sub = r->top, code = r->left;
    if (sub < 0 || sub >= (int)s.cols.size())
        return FALSE;
    CellParts cp = Cell(h, s, item, sub);
    switch (code)
    {
    case LVIR_ICON:
        *r = cp.icon;
        break;
    case LVIR_LABEL:
        *r = cp.label;
        break;
    default:
        // The bounds of sub-item 0 are the whole row's.
        *r = sub == 0 ? RowBounds(h, s, item) : cp.bounds;
        break;
    }
    return TRUE;
}

// ---- input ----
void SelectOnly(HWND h, ListState& s, int item)
{
    // Clears the others first and then sets the item. With item -1 the whole selection is cleared
    // and the focus stays where it is. NextItem is asked anew after each change and does not keep
    // an iterator, which the erase in SetItemStateRaw would invalidate.
    for (int other = NextItem(h, s, -1, LVNI_SELECTED); other >= 0;
         other = NextItem(h, s, other, LVNI_SELECTED))
        if (other != item)
            ChangeState(h, s, other, 0, LVIS_SELECTED);
    if (item >= 0)
        ChangeState(h, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ToggleCheck(HWND h, ListState& s, int item)
{
    UINT st = ItemState(h, s, item, LVIS_STATEIMAGEMASK);
    int value = (int)(st >> 12);
    // Value 2 is ticked and goes to 1. Anything else goes to 2, so a row without a state image
    // becomes ticked. The parent learns of it through the state bits in LVN_ITEMCHANGED: from
    // 0x1000 to 0x2000 is a tick.
    UINT next = INDEXTOSTATEIMAGEMASK(value == 2 ? 1 : 2);
    ChangeState(h, s, item, next, LVIS_STATEIMAGEMASK);
}

UINT KeyFlags()
{
    UINT f = 0;
    // GetKeyState has the high bit set for a key held down, which makes the SHORT negative.
    if (GetKeyState(VK_CONTROL) < 0)
        f |= LVKF_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        f |= LVKF_SHIFT;
    if (GetKeyState(VK_MENU) < 0)
        f |= LVKF_ALT;
    return f;
}

// Returns the parent's answer, which the right-click code uses to decide whether to ask for a
// context menu.
LRESULT NotifyActivate(HWND h, UINT code, const LVHITTESTINFO& ht)
{
    NMITEMACTIVATE nm{};
    nm.iItem = ht.iItem;
    nm.iSubItem = ht.iSubItem;
    nm.ptAction = ht.pt;
    nm.uKeyFlags = KeyFlags();
    return Notify(h, nm.hdr, code);
}

void MoveFocus(HWND h, ListState& s, int item)
{
    int n = Count(h, s);
    if (n == 0)
        return;
    // Arrow and page keys pass indexes beyond the ends and rely on this, so Page Down near the end
    // goes to the last item.
    item = std::clamp(item, 0, n - 1);
    if (GetKeyState(VK_SHIFT) < 0 && s.mark >= 0 && !(Style(h) & LVS_SINGLESEL))
    {
        // With the mark at 3 and a move to 7, items 3 to 7 end up selected. What lies outside is
        // cleared first, and the mark stays, so a following shift move to 1 turns the range into 1
        // to 3.
        int a = std::min(s.mark, item), b = std::max(s.mark, item);
        for (int other = NextItem(h, s, -1, LVNI_SELECTED); other >= 0;
             other = NextItem(h, s, other, LVNI_SELECTED))
            if (other < a || other > b)
                ChangeState(h, s, other, 0, LVIS_SELECTED);
        for (int i = a; i <= b; ++i)
            ChangeState(h, s, i, LVIS_SELECTED, LVIS_SELECTED);
        // The focus is set by itself, since the item already got its selection in the loop.
        ChangeState(h, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    else
    {
        SelectOnly(h, s, item);
        s.mark = item;
    }
    EnsureVisible(h, s, item, false);
}

void KeyDown(HWND h, ListState& s, UINT vk)
{
    int focused = NextItem(h, s, -1, LVNI_FOCUSED);
    // In icon view a page is one row of icons, the same distance as an arrow up or down.
    int per = Report(h) ? std::max(1, PerPage(h, s)) : IconsPerRow(h, s);
    int step = Report(h) ? 1 : IconsPerRow(h, s);
    switch (vk)
    {
    case VK_DOWN:
        // With no focused item the first key press goes to item 0 instead of moving from -1.
        MoveFocus(h, s, focused < 0 ? 0 : focused + step);
        break;
    case VK_UP:
        MoveFocus(h, s, focused < 0 ? 0 : focused - step);
        break;
    case VK_RIGHT:
        if (Report(h))
            ScrollTo(h, s, s.top, s.hscroll + 10);
        else
            MoveFocus(h, s, focused + 1);
        break;
    case VK_LEFT:
        if (Report(h))
            ScrollTo(h, s, s.top, s.hscroll - 10);
        else
            MoveFocus(h, s, focused - 1);
        break;
    case VK_NEXT:
        MoveFocus(h, s, focused < 0 ? 0 : focused + per);
        break;
    case VK_PRIOR:
        MoveFocus(h, s, focused < 0 ? 0 : focused - per);
        break;
    case VK_HOME:
        MoveFocus(h, s, 0);
        break;
    case VK_END:
        MoveFocus(h, s, Count(h, s) - 1);
        break;
    case VK_SPACE:
        // Owner data keeps its check boxes in the parent, and ChangeState would mask the bits
        // away, so there the space bar selects instead.
        if (focused >= 0 && (s.ex & LVS_EX_CHECKBOXES) && !OwnerData(h))
            ToggleCheck(h, s, focused);
        else if (focused >= 0)
            ChangeState(h, s, focused, LVIS_SELECTED, LVIS_SELECTED);
        break;
    }
}

// WM_VSCROLL/WM_HSCROLL: rows (report view) or 20 pixels (icon view) a
// line, 10 pixels a line sideways.
void Scroll(HWND h, ListState& s, UINT msg, WPARAM wp, LPARAM lp)
{
    RECT c;
    GetClientRect(h, &c);
    int target;
    if (msg == WM_VSCROLL)
    {
        int line = Report(h) ? 1 : 20;
        int page = Report(h) ? std::max(1, PerPage(h, s)) : std::max(1, (int)c.bottom);
        // ScrollRequest turns the bar's message into a position, and ScrollTo brings it into
        // range. Lines and pages are passed in the unit of s.top, which is rows or pixels
        // depending on the view.
        if (ui::ScrollRequest(h, msg, wp, lp, s.top, line, page, &target))
            ScrollTo(h, s, target, s.hscroll);
    }
    else if (ui::ScrollRequest(h, msg, wp, lp, s.hscroll, 10, (int)c.right, &target))
        ScrollTo(h, s, s.top, target);
}

void SyncHeaderStyle(HWND h, ListState& s)
{
    if (!s.header)
        return;
    DWORD style = Style(h);
    DWORD hs = (DWORD)GetWindowLong(s.header, GWL_STYLE);
    // Replaces just the two bits that follow the list's styles and keeps the header's others.
    DWORD want = (hs & ~(DWORD)(HDS_BUTTONS | HDS_DRAGDROP)) |
                 ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS) |
                 ((s.ex & LVS_EX_HEADERDRAGDROP) ? HDS_DRAGDROP : 0);
    if (want != hs)
        SetWindowLong(s.header, GWL_STYLE, (LONG)want);
    bool show = Report(h) && !(style & LVS_NOCOLUMNHEADER);
    // Acts on a difference alone, so that repeated calls do not show or hide the header again.
    if ((IsWindowVisible(s.header) != FALSE) != show)
        ShowWindow(s.header, show ? SW_SHOWNA : SW_HIDE);
    PlaceHeader(h, s);
}

// Notifications of the list's own header.
LRESULT HeaderNotify(HWND h, ListState& s, NMHEADER* nm)
{
    switch (nm->hdr.code)
    {
    // A new column width changes the total width, and with it how far the list can scroll
    // sideways. Both the A and the W code are taken, since which one comes depends on the header.
    case HDN_ITEMCHANGEDA:
    case HDN_ITEMCHANGEDW:
        ClampScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case HDN_ITEMCLICKA:
    case HDN_ITEMCLICKW:
    {
        NMLISTVIEW lv{};
        // A column click concerns no item, so iItem is -1 and the column goes into iSubItem.
        lv.iItem = -1;
        lv.iSubItem = nm->iItem;
        Notify(h, lv.hdr, LVN_COLUMNCLICK);
        return 0;
    }
    case HDN_BEGINDRAG:
        // A result other than 0 refuses the drag.
        return (s.ex & LVS_EX_HEADERDRAGDROP) ? 0 : 1;
    case HDN_ENDDRAG:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW:
        SetColumnWidth(h, s, nm->iItem, LVSCW_AUTOSIZE);
        return 0;
    }
    return 0;
}

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto found = g_lists.find(h);
    if (found == g_lists.end())
    {
        // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the
        // default handling. This keeps them from creating an entry that nothing would erase.
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wp, lp);
        found = g_lists.emplace(h, ListState{}).first;
        found->second.bk = GetSysColor(COLOR_WINDOW);
        found->second.text = GetSysColor(COLOR_WINDOWTEXT);
        found->second.textBk = GetSysColor(COLOR_WINDOW);
    }
    // Refers into g_lists, so it ends with the entry. A handler that runs parent code which may
    // destroy the window has to check IsWindow before it uses s again.
    ListState& s = found->second;
    switch (msg)
    {
    case WM_CREATE:
    {
        // Created without WS_VISIBLE and without a size. SyncHeaderStyle then shows and places it
        // if the view and the styles call for a header.
        s.header = CreateWindowEx(0, WC_HEADER, "", WS_CHILD | HDS_HORZ | HDS_FULLDRAG, 0, 0, 0, 0,
                                  h, nullptr, nullptr, nullptr);
        SyncHeaderStyle(h, s);
        Measure(h, s);
        return 0;
    }
    case WM_NCDESTROY:
        // s is gone after this line, so only the window procedure's own arguments are passed on.
        g_lists.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_STYLECHANGED:
        SyncHeaderStyle(h, s);
        Measure(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SIZE:
        PlaceHeader(h, s);
        ClampScroll(h, s);
        return 0;
    case WM_WINDOWPOSCHANGED:
    {
        // The default handling sends WM_SIZE, so the header and the scroll position fit the new
        // size before the rows are measured.
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        // Owner-drawn rows are measured again here: the way their owner
        // changes the row height.
        Measure(h, s);
        return r;
    }
    case WM_SETFONT:
        s.font = (HFONT)wp;
        if (s.header)
            SendMessage(s.header, WM_SETFONT, wp, lp);
        // The header's height follows the font. It is placed before Measure, whose clamping counts
        // the rows that fit below it.
        PlaceHeader(h, s);
        Measure(h, s);
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case WM_ERASEBKGND:
        FillBackground(h, s, (HDC)wp, nullptr);
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc)
            PaintItems(h, s, dc, ps.rcPaint);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
    {
        HDC dc = (HDC)wp;
        RECT clip;
        // With no usable clip in the target device context the whole client is painted.
        if (GetClipBox(dc, &clip) == ERROR || IsRectEmpty(&clip))
            GetClientRect(h, &clip);
        if (lp & PRF_ERASEBKGND)
            FillBackground(h, s, dc, &clip);
        PaintItems(h, s, dc, clip);
        return 0;
    }
    case WM_GETDLGCODE:
        // In a dialog this lets the arrow keys reach the list instead of moving the focus to
        // another control.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        s.focus = true;
        NotifyCode(h, NM_SETFOCUS);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        NotifyCode(h, NM_KILLFOCUS);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
    {
        NMLVKEYDOWN nm{};
        nm.wVKey = (WORD)wp;
        nm.flags = (UINT)HIWORD(lp);
        Notify(h, nm.hdr, LVN_KEYDOWN);
        KeyDown(h, s, (UINT)wp);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    {
        if (GetFocus() != h)
            SetFocus(h);
        LVHITTESTINFO ht{};
        // The casts to SHORT keep the sign: coordinates can be negative, and without the casts
        // they would become large positive ones.
        ht.pt = POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        SubItemHitTest(h, s, &ht);
        bool left = msg == WM_LBUTTONDOWN;
        if (ht.iItem >= 0)
        {
            if (left && (ht.flags & LVHT_ONITEMSTATEICON) && (s.ex & LVS_EX_CHECKBOXES))
                ToggleCheck(h, s, ht.iItem);
            else if (left && (wp & MK_CONTROL) && !(Style(h) & LVS_SINGLESEL))
            {
                UINT sel = ItemState(h, s, ht.iItem, LVIS_SELECTED);
                // The XOR flips the selection of this item and leaves the others alone, while the
                // focus is set either way.
                ChangeState(h, s, ht.iItem, (sel ^ LVIS_SELECTED) | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
                s.mark = ht.iItem;
            }
            else if (left && (wp & MK_SHIFT))
                MoveFocus(h, s, ht.iItem);
            else if (left || !ItemState(h, s, ht.iItem, LVIS_SELECTED))
            {
                SelectOnly(h, s, ht.iItem);
                s.mark = ht.iItem;
            }
        }
        else if (left && !(wp & (MK_CONTROL | MK_SHIFT)))
            SelectOnly(h, s, -1);
        // A right click the parent leaves alone asks the list for its
        // context menu, at the click.
        if (!NotifyActivate(h, left ? NM_CLICK : NM_RCLICK, ht) && !left && IsWindow(h))
        {
            POINT at = ht.pt;
            ClientToScreen(h, &at);
            SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM((WORD)(SHORT)at.x, (WORD)(SHORT)at.y));
        }
        return 0;
    }
    case WM_RBUTTONUP:
        return 0; // the press has already asked for the menu
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    {
        // Selection is left to the press that came before. A double click just tells the parent
        // where it happened.
        LVHITTESTINFO ht{};
        ht.pt = POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
        SubItemHitTest(h, s, &ht);
        NotifyActivate(h, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, ht);
        return 0;
    }
    case WM_MOUSEWHEEL:
    {
        int delta = GET_WHEEL_DELTA_WPARAM(wp);
        // Turning the wheel away from the user is positive and scrolls up, hence the sign: a delta
        // of 120 gives -3 lines. Multiplying first keeps small steps alive, so a delta of 40 still
        // gives -1.
        int lines = -delta * 3 / WHEEL_DELTA;
        if (Report(h))
            ScrollTo(h, s, s.top + lines, s.hscroll);
        else
            ScrollTo(h, s, s.top + lines * 20, 0);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        Scroll(h, s, msg, wp, lp);
        return 0;
    case WM_NOTIFY:
    {
        auto* nm = (NMHDR*)lp;
        // Notifications from windows other than the list's own header are answered with 0.
        if (nm && nm->hwndFrom == s.header && s.header)
            return HeaderNotify(h, s, (NMHEADER*)lp);
        return 0;
    }
    // ---- the list view's messages ----
    case LVM_GETBKCOLOR:
        return (LRESULT)s.bk;
    case LVM_SETBKCOLOR:
        ui::ReplaceAndRepaint(h, s.bk, (COLORREF)lp);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return (LRESULT)s.text;
    case LVM_SETTEXTCOLOR:
        ui::ReplaceAndRepaint(h, s.text, (COLORREF)lp);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return (LRESULT)s.textBk;
    case LVM_SETTEXTBKCOLOR:
        ui::ReplaceAndRepaint(h, s.textBk, (COLORREF)lp);
        return TRUE;
    case LVM_GETIMAGELIST:
        return (LRESULT)(wp == LVSIL_NORMAL  ? s.normal
                         : wp == LVSIL_SMALL ? s.small
                         : wp == LVSIL_STATE ? s.stateImages
                                             : nullptr);
    case LVM_SETIMAGELIST:
    {
        HIMAGELIST* slot = wp == LVSIL_NORMAL  ? &s.normal
                           : wp == LVSIL_SMALL ? &s.small
                           : wp == LVSIL_STATE ? &s.stateImages
                                               : nullptr;
        if (!slot)
            return 0;
        LRESULT old = ui::ReplaceAndRepaint(h, *slot, (HIMAGELIST)lp);
        // The small images set the least row height, so a new list may change it.
        Measure(h, s);
        return old;
    }
    case LVM_GETITEMCOUNT:
        return Count(h, s);
    case LVM_SETITEMCOUNT:
    {
        int n = std::max(0, (int)wp);
        // For a list that stores its items the count is a hint for reserving memory, and no items
        // are added or removed.
        if (!OwnerData(h))
        {
            s.rows.reserve((size_t)n);
            return TRUE;
        }
        int old = s.count;
        s.count = n;
        // Selection and focus beyond the new end are forgotten.
        s.selected.erase(s.selected.lower_bound(n), s.selected.end());
        if (s.focused >= n)
            s.focused = -1;
        if (s.mark >= n)
            s.mark = -1;
        int oldTop = s.top;
        ClampScroll(h, s);
        // If the clamp moved the view, each visible row shows another item and the whole window
        // has to be repainted, whatever the parent asked for.
        if (!(lp & LVSICF_NOINVALIDATEALL) || s.top != oldTop)
            InvalidateRect(h, nullptr, TRUE);
        else
        {
            // Only the rows from the old or new end on can look different.
            int from = std::min(old, n);
            RECT c;
            GetClientRect(h, &c);
            RECT r = RowBounds(h, s, std::max(from, s.top));
            r.left = 0;
            r.right = c.right;
            r.bottom = c.bottom;
            if (r.top < c.bottom)
                InvalidateRect(h, &r, TRUE);
        }
        return TRUE;
    }
    case LVM_INSERTITEM:
        return InsertItem(h, s, (const LVITEM*)lp);
    case LVM_DELETEITEM:
        return DeleteItem(h, s, (int)wp);
    case LVM_DELETEALLITEMS:
        return DeleteAll(h, s);
    case LVM_SETITEM:
        return SetItem(h, s, (const LVITEM*)lp);
    case LVM_GETITEM:
        return GetItem(h, s, (LVITEM*)lp);
    case LVM_SETITEMTEXT:
    {
        auto* it = (const LVITEM*)lp;
        if (!it || OwnerData(h) || (int)wp < 0 || (int)wp >= (int)s.rows.size())
            return FALSE;
        LVITEM copy = *it;
        // This message means text whatever mask the caller left in the structure, so a copy with
        // just that bit goes to StoreSub and an image field is not picked up by accident.
        copy.mask = LVIF_TEXT;
        StoreSub(s.rows[wp], it->iSubItem, &copy);
        InvalidateItem(h, s, (int)wp);
        return TRUE;
    }
    case LVM_GETITEMTEXT:
    {
        auto* it = (LVITEM*)lp;
        if (!it || !it->pszText)
            return 0;
        return CellText(h, s, (int)wp, it->iSubItem, it->pszText, it->cchTextMax);
    }
    case LVM_SETITEMSTATE:
    {
        auto* it = (const LVITEM*)lp;
        if (!it)
            return FALSE;
        if ((int)wp == -1)
        {
            // Every item: for owner data the selection is the set.
            int n = Count(h, s);
            for (int i = 0; i < n; ++i)
                ChangeState(h, s, i, it->state, it->stateMask);
            return TRUE;
        }
        return ChangeState(h, s, (int)wp, it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE:
        return ItemState(h, s, (int)wp, (UINT)lp);
    case LVM_GETCALLBACKMASK:
        return s.callbackMask;
    case LVM_SETCALLBACKMASK:
        s.callbackMask = (UINT)wp;
        return TRUE;
    case LVM_GETNEXTITEM:
        return NextItem(h, s, (int)wp, (UINT)LOWORD(lp));
    case LVM_GETSELECTEDCOUNT:
    {
        if (OwnerData(h))
            return (LRESULT)s.selected.size();
        int n = 0;
        for (auto& r : s.rows)
            n += (r.state & LVIS_SELECTED) ? 1 : 0;
        return n;
    }
    case LVM_GETSELECTIONMARK:
        return s.mark;
    case LVM_SETSELECTIONMARK:
    {
        int old = s.mark;
        s.mark = (int)lp;
        return old;
    }
    case LVM_GETITEMRECT:
        return ItemRect(h, s, (int)wp, (RECT*)lp);
    case LVM_GETSUBITEMRECT:
        return SubItemRect(h, s, (int)wp, (RECT*)lp);
    case LVM_GETITEMPOSITION:
    {
        // ItemRect reads the wanted part from left, so the rectangle starts out with the code in
        // it.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        if (!ItemRect(h, s, (int)wp, &r) || !lp)
            return FALSE;
        *(POINT*)lp = POINT{r.left, r.top};
        return TRUE;
    }
    case LVM_HITTEST:
    {
        auto* ht = (LVHITTESTINFO*)lp;
        if (!ht)
            return -1;
        int item = SubItemHitTest(h, s, ht);
        // Outside the first column a plain hit test finds the row only with
        // full-row selection.
        if (item >= 0 && ht->iSubItem != 0 && !(s.ex & LVS_EX_FULLROWSELECT) && Report(h))
        {
            ht->flags = LVHT_NOWHERE;
            ht->iItem = -1;
            item = -1;
        }
        // The plain hit test reports no sub-item. LVM_SUBITEMHITTEST is the message that keeps it.
        ht->iSubItem = 0;
        return item;
    }
    case LVM_SUBITEMHITTEST:
        return lp ? SubItemHitTest(h, s, (LVHITTESTINFO*)lp) : -1;
    case LVM_ENSUREVISIBLE:
        EnsureVisible(h, s, (int)wp, lp != 0);
        return TRUE;
    case LVM_SCROLL:
        // The distance comes in pixels, while a report scrolls by whole rows: 50 pixels at a row
        // height of 16 move it by 3 rows.
        if (Report(h))
            ScrollTo(h, s, s.top + (int)lp / std::max(1, s.rowH), s.hscroll + (int)wp);
        else
            ScrollTo(h, s, s.top + (int)lp, 0);
        return TRUE;
    case LVM_REDRAWITEMS:
        for (int i = std::max(0, (int)wp); i <= (int)lp && i < Count(h, s); ++i)
            InvalidateItem(h, s, i);
        return TRUE;
    case LVM_UPDATE:
        if ((int)wp < 0 || (int)wp >= Count(h, s))
            return FALSE;
        if ((Style(h) & LVS_AUTOARRANGE) && !Report(h))
            InvalidateRect(h, nullptr, TRUE);
        else
            InvalidateItem(h, s, (int)wp);
        return TRUE;
    case LVM_ARRANGE:
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETTOPINDEX:
    {
        if (Report(h))
            return Count(h, s) ? s.top : 0;
        int cx, cy;
        IconSpacing(s, &cx, &cy);
        // Whole rows above the view times the items in each: 150 pixels scrolled with cells of 70
        // and 4 per row give 2 * 4 = 8.
        return std::min(Count(h, s), s.top / cy * IconsPerRow(h, s));
    }
    case LVM_GETCOUNTPERPAGE:
    {
        if (Report(h))
            return PerPage(h, s);
        RECT c;
        GetClientRect(h, &c);
        int cx, cy;
        IconSpacing(s, &cx, &cy);
        return IconsPerRow(h, s) * std::max(1, (int)(c.bottom / cy));
    }
    case LVM_GETORIGIN:
        if (!lp || Report(h))
            return FALSE;
        *(POINT*)lp = POINT{0, s.top};
        return TRUE;
    case LVM_GETVIEWRECT:
    {
        if (!lp)
            return FALSE;
        SIZE size = ViewSize(h, s, Count(h, s), -1);
        *(RECT*)lp = RECT{0, 0, size.cx, size.cy};
        return TRUE;
    }
    case LVM_APPROXIMATEVIEWRECT:
    {
        int n = (int)wp == -1 ? Count(h, s) : (int)wp;
        // Read as signed, so a width of -1 survives and stands for the client's own in ViewSize.
        SIZE size = ViewSize(h, s, n, (SHORT)LOWORD(lp));
        if (Report(h))
        {
            // Room for both scroll bars: a client of this size shows the
            // rows whether or not the bars are there.
            size.cx += GetSystemMetrics(SM_CXVSCROLL);
            size.cy += GetSystemMetrics(SM_CYHSCROLL);
        }
        // Width and height travel in 16 bits each. Holding them at 0xFFFF keeps a very long list
        // from wrapping round to a small size.
        return MAKELONG(std::min((int)size.cx, 0xFFFF), std::min((int)size.cy, 0xFFFF));
    }
    case LVM_SETICONSPACING:
    {
        int ocx, ocy;
        IconSpacing(s, &ocx, &ocy);
        int cx = (SHORT)LOWORD(lp), cy = (SHORT)HIWORD(lp);
        // -1 asks for the default, which is stored as 0 and worked out again by IconSpacing. The
        // old spacing was read above, before the change.
        s.spacingCx = cx == -1 ? 0 : cx;
        s.spacingCy = cy == -1 ? 0 : cy;
        InvalidateRect(h, nullptr, TRUE);
        return MAKELONG(ocx, ocy);
    }
    case LVM_GETITEMSPACING:
    {
        int cx, cy;
        IconSpacing(s, &cx, &cy);
        if (wp)
            return MAKELONG(16 + 4, s.rowH);
        return MAKELONG(cx, cy);
    }
    case LVM_GETHEADER:
        return (LRESULT)s.header;
    case LVM_INSERTCOLUMN:
        return lp ? InsertColumn(h, s, (int)wp, (const LVCOLUMN*)lp) : -1;
    case LVM_DELETECOLUMN:
    {
        int col = (int)wp;
        if (col < 0 || col >= (int)s.cols.size())
            return FALSE;
        // The header, s.cols and the stored cells change together, so that index i means the same
        // column in all three.
        SendMessage(s.header, HDM_DELETEITEM, wp, 0);
        s.cols.erase(s.cols.begin() + col);
        for (auto& r : s.rows)
            if (col > 0 && col < (int)r.subs.size())
                r.subs.erase(r.subs.begin() + col);
        ClampScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETCOLUMN:
        return GetColumn(h, s, (int)wp, (LVCOLUMN*)lp);
    case LVM_SETCOLUMN:
        return SetColumn(h, s, (int)wp, (const LVCOLUMN*)lp);
    case LVM_GETCOLUMNWIDTH:
        if (!Report(h))
        {
            int cx, cy;
            IconSpacing(s, &cx, &cy);
            return cx;
        }
        return HeaderWidth(s, (int)wp);
    case LVM_SETCOLUMNWIDTH:
        // Read as signed so that the automatic widths, which are negative codes, reach
        // SetColumnWidth intact.
        return SetColumnWidth(h, s, (int)wp, (int)(SHORT)LOWORD(lp));
    case LVM_GETCOLUMNORDERARRAY:
        return SendMessage(s.header, HDM_GETORDERARRAY, wp, lp);
    case LVM_SETCOLUMNORDERARRAY:
    {
        LRESULT r = SendMessage(s.header, HDM_SETORDERARRAY, wp, lp);
        // Moving columns leaves their indexes and stored cells alone. Just the order in which
        // Columns returns them is different, so a repaint is enough.
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case LVM_GETSTRINGWIDTH:
        return lp ? StringWidth(h, s, (const char*)lp) : 0;
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s.ex;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        DWORD old = s.ex;
        // A mask of 0 means that all extended styles are replaced.
        DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
        s.ex = (s.ex & ~mask) | ((DWORD)lp & mask);
        // When check boxes are switched on, rows without a state image get an empty box, as new
        // rows do in InsertItem. Rows that already have one keep it. Owner data is left out
        // because its state images come from the parent.
        if ((s.ex & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES) && !OwnerData(h))
            for (auto& r : s.rows)
                if (!(r.state & LVIS_STATEIMAGEMASK))
                    r.state |= INDEXTOSTATEIMAGEMASK(1);
        SyncHeaderStyle(h, s);
        // Check boxes need rows of at least 16 pixels, so the height may change with the styles.
        Measure(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterHeaderClass();
void RegisterTreeClass();
void RegisterTabClass();
// The list view and the common controls that travel with it.
void RegisterListViewClass()
{
    // Registering the list view also registers the header class that WM_CREATE makes its header
    // from. Without it that window could not be created.
    RegisterHeaderClass();
    RegisterTreeClass();
    RegisterTabClass();
    // CS_DBLCLKS is needed for the double-click messages. Without it a second quick click would
    // arrive as another plain press and NM_DBLCLK would not be sent.
    RegisterControlClass(WC_LISTVIEW, &ListViewProc, CS_DBLCLKS);
}
} // namespace ui

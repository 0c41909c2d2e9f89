// The tree view ("SysTreeView32"): items under items with text, images,
// state images (TVIS_STATEIMAGEMASK, drawn from the TVSIL_STATE list), hit
// tests, expanding, the caret selection with TVN_SELCHANGING/TVN_SELCHANGED,
// NM_CLICK and custom draw (NM_CUSTOMDRAW with NMTVCUSTOMDRAW). The window
// scroll bars follow the rows shown (every item whose ancestors are all
// expanded): the vertical bar counts rows, a page being the rows that fit
// whole; the horizontal one the widest row in pixels (not with
// TVS_NOHSCROLL; neither with TVS_NOSCROLL).
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ContentScroll.h"
#include "platform/ui/ControlDefs.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"

// A tree view control whose item handles are the addresses of its nodes. Each window has a
// TreeState holding the nodes, the caret, the scroll position and cached measurements. TreeProc
// turns messages into changes of that state, then calls UpdateBars, which measures again if needed
// and keeps the scroll position in range, and invalidates the window. Painting and hit tests both
// flatten the open branches with Visible and place a row with Layout, so what is drawn and what is
// clicked agree. The parent hears of changes through WM_NOTIFY and can refuse some of them.
struct TreeItemTag
{
    std::string text;
    int image = 0, selImage = 0;
    UINT state = 0;
    LPARAM param = 0;
    // The parent's claim that children exist, which gives a button before any are inserted. Once
    // kids has entries, those decide.
    int cChildren = 0;
    TreeItemTag* parent = nullptr;
    // Plain pointers in display order; TreeState::all owns the nodes, so an item has to leave
    // both.
    std::vector<TreeItemTag*> kids;
    int textW = -1; // the text's width in the tree's font; -1 until measured
};

namespace
{
struct TreeState
{
    // The top of the tree and not an item: it is missing from `all`, has no row, and is the one
    // node with a null parent. Loops up the ancestors stop at it by testing p->parent.
    TreeItemTag root;
    // Owns every item, found by its handle (so a stale handle is refused).
    std::unordered_map<TreeItemTag*, std::unique_ptr<TreeItemTag>> all;
    // The one item with TVIS_SELECTED set, or null. Select moves the two together, and inserting
    // or setting an item cannot set the bit.
    HTREEITEM caret = nullptr;
    HIMAGELIST normal = nullptr, stateImages = nullptr;
    HFONT font = nullptr;
    int indent = 19;
    int itemH = 0;   // 0: from the font
    int fontH = -1;  // the font's height; -1 until measured
    int top = 0;     // first visible row
    int hscroll = 0; // pixels scrolled to the left
    bool settingBars = false;
    // The rows shown and the widest of them (unscrolled), kept between
    // changes; shownRows -1: to be measured again.
    int shownRows = -1, contentW = 0;
    DWORD measuredStyle = 0; // the style they were measured with
    COLORREF bk = CLR_NONE, text = CLR_NONE;
};
// Growing this map does not move its elements. Top items point at the root inside their TreeState,
// and TreeProc holds a reference to it while other trees may be created, so a container that moves
// its elements would break both.
std::unordered_map<HWND, TreeState> g_trees;

DWORD Style(HWND h)
{
    return (DWORD)GetWindowLong(h, GWL_STYLE);
}

// Looks up the pointer's value without reading through it, so the handle of a deleted item can be
// tested. The root fails the test too.
bool Valid(TreeState& s, HTREEITEM it)
{
    return it && s.all.count(it);
}

// A height that was set wins. Otherwise it is the font's height plus 3, or an icon's height plus 1
// if larger: a font of 13 gives 16, and with 16-pixel icons the row becomes 17.
int ItemHeight(HWND h, TreeState& s)
{
    if (s.itemH > 0)
        return s.itemH;
    if (s.fontH < 0)
        s.fontH = ui::ControlTextMetrics(h, s.font).tmHeight;
    int cy = s.fontH + 3;
    int icx, icy;
    if (s.normal && ImageList_GetIconSize(s.normal, &icx, &icy))
        cy = std::max(cy, icy + 1);
    if (s.stateImages && ImageList_GetIconSize(s.stateImages, &icx, &icy))
        cy = std::max(cy, icy + 1);
    return cy;
}

// Counts the ancestors below the root: 0 for a top item, 1 for its child.
int Level(HTREEITEM it)
{
    int n = 0;
    for (TreeItemTag* p = it->parent; p && p->parent; p = p->parent)
        ++n;
    return n;
}

// The rows shown, in order: every item whose ancestors are all expanded.
void Visible(TreeItemTag* node, std::vector<HTREEITEM>& out)
{
    // An item goes in before its children, so a position in the list is the row number that top
    // counts in. A closed item hides its children but leaves their own TVIS_EXPANDED alone, and
    // reopening it brings back the same shape.
    for (TreeItemTag* k : node->kids)
    {
        out.push_back(k);
        if (k->state & TVIS_EXPANDED)
            Visible(k, out);
    }
}

// Walks every open branch, so the cost grows with the rows shown. Gives -1 for an item under a
// closed ancestor.
int IndexOf(TreeState& s, HTREEITEM it)
{
    std::vector<HTREEITEM> rows;
    Visible(&s.root, rows);
    auto at = std::find(rows.begin(), rows.end(), it);
    return at == rows.end() ? -1 : (int)(at - rows.begin());
}

struct Parts
{
    RECT row, button, state, icon, label;
};

// Whatever changes the text or the font has to set textW back to -1, as StoreItem and WM_SETFONT
// do, or the old width stays in use.
int TextWidth(HWND h, TreeState& s, TreeItemTag* it)
{
    if (it->textW < 0)
        it->textW = ui::ControlTextExtent(h, s.font, it->text.c_str(), (int)it->text.size()).cx;
    return it->textW;
}

// Where the parts of every row begin, across: the indent of a level, the
// state image and the icon (each 0 wide without its list; the icon keeps 2
// pixels to the label).
struct Columns
{
    int levelShift = 0; // levels added (TVS_LINESATROOT)
    int stateW = 0;
    int iconW = 0, iconGap = 0;
};
Columns ColumnsOf(HWND h, TreeState& s)
{
    Columns k;
    k.levelShift = (Style(h) & TVS_LINESATROOT) ? 1 : 0;
    int w = 0, hh = 0;
    if (s.stateImages && ImageList_GetIconSize(s.stateImages, &w, &hh))
        k.stateW = w;
    if (s.normal && ImageList_GetIconSize(s.normal, &w, &hh))
    {
        k.iconW = w;
        k.iconGap = 2;
    }
    return k;
}
int RowLeft(TreeState& s, HTREEITEM it, const Columns& k)
{
    // With an indent of 19, an item at level 2 starts at 38, or at 57 when TVS_LINESATROOT adds a
    // column.
    return (Level(it) + k.levelShift) * s.indent;
}
// The right edge of the row's label, unscrolled.
int RowRight(HWND h, TreeState& s, HTREEITEM it, const Columns& k)
{
    // Has to match the label's right edge in Layout, or the horizontal range would not fit what is
    // drawn. The 4 is the label's margin, 2 pixels on each side of the text.
    return RowLeft(s, it, k) + k.stateW + k.iconW + k.iconGap + TextWidth(h, s, it) + 4;
}

// The parts of a row in client coordinates, scrolled as the view is.
Parts Layout(HWND h, TreeState& s, HTREEITEM it, int visibleIndex)
{
    Parts p{};
    RECT c;
    GetClientRect(h, &c);
    int ih = ItemHeight(h, s);
    // Counted from the first visible row: with top 3 and rows of 17, row 5 starts at 34. Rows
    // above top get negative values.
    int y = (visibleIndex - s.top) * ih;
    p.row = RECT{0, y, c.right, y + ih};
    Columns k = ColumnsOf(h, s);
    int x = RowLeft(s, it, k) - s.hscroll;
    // The button takes the indent column left of the item. For a top item without TVS_LINESATROOT
    // that column lies left of the view.
    p.button = RECT{x - s.indent, y, x, y + ih};
    p.state = RECT{x, y, x + k.stateW, y + ih};
    x += k.stateW;
    p.icon = RECT{x, y, x + k.iconW, y + ih};
    x += k.iconW + k.iconGap;
    p.label = RECT{x, y, x + TextWidth(h, s, it) + 4, y + ih};
    return p;
}

// ---- scrolling ----
// The rows that fit whole.
int PerPage(HWND h, TreeState& s)
{
    RECT c;
    GetClientRect(h, &c);
    // The division drops a row that is partly cut off: 100 pixels of 17-pixel rows give 5. The
    // result can be 0, so scrolling code raises it to 1.
    return std::max(0, (int)c.bottom) / ItemHeight(h, s);
}

// Counts the rows shown and finds the widest of them again.
void Measure(HWND h, TreeState& s)
{
    std::vector<HTREEITEM> rows;
    Visible(&s.root, rows);
    Columns k = ColumnsOf(h, s);
    s.shownRows = (int)rows.size();
    // WM_STYLECHANGED compares against this to see whether the widths are out of date.
    s.measuredStyle = Style(h);
    s.contentW = 0;
    for (HTREEITEM it : rows)
        s.contentW = std::max(s.contentW, RowRight(h, s, it, k));
}

void Clamp(HWND h, TreeState& s)
{
    RECT c;
    GetClientRect(h, &c);
    // The last page stays full: 20 rows with 5 fitting allow a top of at most 15. When the rows
    // all fit, top is 0.
    s.top = std::clamp(s.top, 0, std::max(0, s.shownRows - std::max(1, PerPage(h, s))));
    // Content 300 wide in a client area of 200 can scroll 100 pixels.
    int maxH = (Style(h) & TVS_NOHSCROLL) ? 0 : std::max(0, s.contentW - (int)c.right);
    s.hscroll = std::clamp(s.hscroll, 0, maxH);
}

// Keeps the first row and the sideways scroll within the rows shown, and
// the window's bars in step with them; after every change of the rows,
// their sizes or the client area. `remeasure`: the rows or their widths
// changed since they were last measured.
void UpdateBars(HWND h, TreeState& s, bool remeasure = true)
{
    if (remeasure || s.shownRows < 0)
        Measure(h, s);
    if (Style(h) & TVS_NOSCROLL)
    {
        // No bars to set, but the scroll position still has to stay in range, since the code also
        // scrolls by itself.
        Clamp(h, s);
        return;
    }
    ui::SyncContentScrollBars(h, s.settingBars,
                              [&](const RECT& c, SCROLLINFO& v, SCROLLINFO& x)
                              {
                                  Clamp(h, s);
                                  // nMax is the last row, not the count: 20 rows give 0 to 19.
                                  // With a page of 5 the bar then stops at 15, the same limit
                                  // Clamp sets.
                                  v.nMax = std::max(0, s.shownRows - 1);
                                  v.nPage = (UINT)std::max(1, PerPage(h, s));
                                  v.nPos = s.top;
                                  if (Style(h) & TVS_NOHSCROLL)
                                      x.fMask = 0;
                                  else
                                  {
                                      x.nMax = std::max(0, s.contentW - 1);
                                      x.nPage = (UINT)std::max(1, (int)c.right);
                                      x.nPos = s.hscroll;
                                  }
                              });
    // Bars that appear or vanish change the client area, so the limits are applied once more.
    // Setting them also sends messages, and if those destroyed the window, s is already gone.
    if (IsWindow(h))
        Clamp(h, s);
}

// Callers may pass positions out of range, because UpdateBars clamps them. Comparing afterwards
// means that scrolling past an end repaints nothing.
void ScrollTo(HWND h, TreeState& s, int top, int hscroll)
{
    int oldTop = s.top, oldH = s.hscroll;
    s.top = top;
    s.hscroll = hscroll;
    UpdateBars(h, s, false);
    if (s.top != oldTop || s.hscroll != oldH)
        InvalidateRect(h, nullptr, TRUE);
}

// Every row above `it` is expanded and the row lies whole in the view.
void EnsureVisible(HWND h, TreeState& s, HTREEITEM it)
{
    bool opened = false;
    // Opens the ancestors directly, without the TVN_ITEMEXPANDING that Expand sends, so the parent
    // cannot refuse. The item itself is not opened.
    for (TreeItemTag* p = it->parent; p && p->parent; p = p->parent)
        if (!(p->state & TVIS_EXPANDED))
        {
            p->state |= TVIS_EXPANDED;
            opened = true;
        }
    if (opened)
    {
        UpdateBars(h, s);
        InvalidateRect(h, nullptr, TRUE);
    }
    // Has to follow the opening above, which adds rows and shifts the numbers.
    int i = IndexOf(s, it);
    // Scrolls no further than needed: with 5 rows fitting and top 0, row 7 sets top to 3 and
    // becomes the last whole row.
    int per = std::max(1, PerPage(h, s));
    if (i < s.top)
        ScrollTo(h, s, i, s.hscroll);
    else if (i >= s.top + per)
        ScrollTo(h, s, i - per + 1, s.hscroll);
}

// Answers the same question as IndexOf not being -1, but climbs only the ancestors, which keeps
// inserting cheap.
bool Shown(TreeItemTag* it)
{
    for (TreeItemTag* p = it->parent; p && p->parent; p = p->parent)
        if (!(p->state & TVIS_EXPANDED))
            return false;
    return true;
}

HTREEITEM HitTest(HWND h, TreeState& s, POINT p, UINT* flags)
{
    *flags = TVHT_NOWHERE;
    std::vector<HTREEITEM> rows;
    Visible(&s.root, rows);
    int ih = ItemHeight(h, s);
    // Division rounds towards zero, so a point 5 pixels above the view would otherwise land on the
    // first row.
    if (p.y < 0)
        return nullptr;
    // With top 3 and rows of 17, a y of 40 is 2 rows down and gives row 5.
    int i = s.top + p.y / ih;
    if (i >= (int)rows.size())
        return nullptr;
    HTREEITEM it = rows[i];
    Parts parts = Layout(h, s, it, i);
    // PtInRect leaves out the right edge, so a part without its image list is 0 wide and cannot be
    // hit. The button counts only where one is drawn; elsewhere that column is indent.
    if (PtInRect(&parts.state, p))
        *flags = TVHT_ONITEMSTATEICON;
    else if (PtInRect(&parts.icon, p))
        *flags = TVHT_ONITEMICON;
    else if (PtInRect(&parts.label, p))
        *flags = TVHT_ONITEMLABEL;
    else if (PtInRect(&parts.button, p) && (Style(h) & TVS_HASBUTTONS) &&
             (!it->kids.empty() || it->cChildren))
        *flags = TVHT_ONITEMBUTTON;
    else if (p.x < parts.state.left)
        *flags = TVHT_ONITEMINDENT;
    else
        *flags = TVHT_ONITEMRIGHT;
    return it;
}

// Fills in handle, state and param but no text. Returns the parent's answer, in which nonzero
// refuses a TVN_SELCHANGING or TVN_ITEMEXPANDING; for the other codes the callers ignore it. The
// parent runs before this returns and may change the tree.
LRESULT NotifyTree(HWND h, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem)
{
    NMTREEVIEW nm{};
    nm.hdr = NMHDR{h, (UINT_PTR)GetDlgCtrlID(h), code};
    nm.action = action;
    if (oldItem)
    {
        nm.itemOld.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        nm.itemOld.hItem = oldItem;
        nm.itemOld.state = oldItem->state;
        nm.itemOld.lParam = oldItem->param;
    }
    if (newItem)
    {
        nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        nm.itemNew.hItem = newItem;
        nm.itemNew.state = newItem->state;
        nm.itemNew.lParam = newItem->param;
    }
    return SendMessage(GetParent(h), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

// The selection is always shown: its ancestors open and the view scrolls to it.
BOOL Select(HWND h, TreeState& s, HTREEITEM it, UINT action)
{
    // Selecting the caret again sends no notification and only brings it back into view.
    if (it == s.caret)
    {
        if (it)
            EnsureVisible(h, s, it);
        return TRUE;
    }
    // Asked before anything changes, so a refusal leaves nothing to undo.
    if (NotifyTree(h, TVN_SELCHANGING, action, s.caret, it))
        return FALSE;
    HTREEITEM old = s.caret;
    if (old)
        old->state &= ~(UINT)TVIS_SELECTED;
    // The caret and both state bits are settled before TVN_SELCHANGED goes out, so a handler that
    // queries the tree sees the new selection.
    s.caret = it;
    if (it)
    {
        it->state |= TVIS_SELECTED;
        EnsureVisible(h, s, it);
    }
    InvalidateRect(h, nullptr, TRUE);
    NotifyTree(h, TVN_SELCHANGED, action, old, it);
    return TRUE;
}

BOOL Expand(HWND h, TreeState& s, HTREEITEM it, UINT code)
{
    if (!Valid(s, it))
        return FALSE;
    bool open = (it->state & TVIS_EXPANDED) != 0;
    // Any code other than the two named ones toggles.
    bool want = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !open;
    // Already as wanted: success, and the parent is not told.
    if (want == open)
        return TRUE;
    UINT action = want ? TVE_EXPAND : TVE_COLLAPSE;
    if (NotifyTree(h, TVN_ITEMEXPANDING, action, nullptr, it))
        return FALSE;
    // TVIS_EXPANDEDONCE stays set through later collapses.
    if (want)
        it->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        it->state &= ~(UINT)TVIS_EXPANDED;
    // The rows are counted again before TVN_ITEMEXPANDED, so its handler can ask for positions.
    UpdateBars(h, s);
    NotifyTree(h, TVN_ITEMEXPANDED, action, nullptr, it);
    // A selection that went out of sight with the collapse moves to the item
    // collapsed.
    if (!want && s.caret && s.caret != it && Valid(s, it))
        for (TreeItemTag* p = s.caret->parent; p; p = p->parent)
            if (p == it)
            {
                // This sends the usual selection notifications, and a parent that refuses leaves
                // the caret inside the closed branch.
                Select(h, s, it, TVC_UNKNOWN);
                break;
            }
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

void DeleteTree(HWND h, TreeState& s, HTREEITEM it)
{
    // Children go before their parent, so each TVN_DELETEITEM names an item that still exists,
    // with its ancestors in place.
    while (!it->kids.empty())
        DeleteTree(h, s, it->kids.back());
    NotifyTree(h, TVN_DELETEITEM, 0, it, nullptr);
    // The selection is dropped without a TVN_SELCHANGED.
    if (s.caret == it)
        s.caret = nullptr;
    auto& sib = it->parent->kids;
    if (sib.back() == it) // emptying a parent goes from its last child
        sib.pop_back();
    else
        sib.erase(std::find(sib.begin(), sib.end(), it));
    // Frees the item, so this comes last and `it` must not be used afterwards. The caller updates
    // the bars once for the whole branch.
    s.all.erase(it);
}

void StoreItem(TreeItemTag* it, const TVITEM* in)
{
    // A null text or the callback marker keeps the text the item had.
    if ((in->mask & TVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACK)
    {
        it->text = in->pszText;
        it->textW = -1;
    }
    if (in->mask & TVIF_IMAGE)
        it->image = in->iImage;
    if (in->mask & TVIF_SELECTEDIMAGE)
        it->selImage = in->iSelectedImage;
    if (in->mask & TVIF_PARAM)
        it->param = in->lParam;
    if (in->mask & TVIF_CHILDREN)
        it->cChildren = in->cChildren;
    // Only bits in stateMask are replaced: state 0x0020 with a new state of 0x1000 and mask 0xF000
    // becomes 0x1020.
    if (in->mask & TVIF_STATE)
        it->state = (it->state & ~in->stateMask) | (in->state & in->stateMask);
}


// The dotted lines of TVS_HASLINES for one row: from the row's button column
// across to the item, up to the item above it (a sibling or its parent) and
// down to its next sibling, and through the row for every ancestor that has
// a sibling below. Root items have lines only with TVS_LINESATROOT (their
// column is then the first one).
void DrawLines(HDC dc, TreeState& s, HTREEITEM it, const Parts& p, int column)
{
    // column is the number of indent columns left of the item. At 0 there is no room for a line.
    if (column < 1)
        return;
    COLORREF color = GetSysColor(COLOR_BTNSHADOW);
    // Both ends are included. Whether a dot is set depends on the window position, not on the
    // start of the line, so pieces drawn row by row join into one even pattern.
    auto dots = [&](int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (((x + y) & 1) == 0)
                    SetPixel(dc, x, y, color);
    };
    auto hasNext = [](HTREEITEM t) { return t->parent && t->parent->kids.back() != t; };
    int cx = (p.button.left + p.button.right) / 2, cy = (p.row.top + p.row.bottom) / 2;
    dots(cx, cy, p.button.right - 1, cy);
    // The first top item has nothing above it, so its vertical line starts at the middle of the
    // row.
    bool above = it->parent->kids.front() != it || it->parent->parent;
    dots(cx, above ? p.row.top : cy, cx, hasNext(it) ? p.row.bottom - 1 : cy);
    int ax = cx;
    // Moves one column left for each ancestor and stops at the first column. At level 2 without
    // root lines, column is 2: the parent's column is checked, and the top item, which has none,
    // is not.
    for (HTREEITEM a = it->parent; a && a->parent && column > 1; a = a->parent, --column)
    {
        ax -= s.indent;
        if (hasNext(a))
            dots(ax, p.row.top, ax, p.row.bottom - 1);
    }
}

void Paint(HWND h, HDC dc, TreeState& s)
{
    RECT c;
    GetClientRect(h, &c);
    // CLR_NONE is resolved at each paint, so a changed system colour shows at the next one.
    COLORREF bk = s.bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : s.bk;
    HBRUSH b = CreateSolidBrush(bk);
    FillRect(dc, &c, b);
    DeleteObject(b);
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdr = NMHDR{h, (UINT_PTR)GetDlgCtrlID(h), NM_CUSTOMDRAW};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = c;
    LRESULT pre = SendMessage(GetParent(h), WM_NOTIFY, cd.nmcd.hdr.idFrom, (LPARAM)&cd);
    std::vector<HTREEITEM> rows;
    Visible(&s.root, rows);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    int ih = ItemHeight(h, s);
    DWORD style = Style(h);
    // Runs until a row starts below the client area, so a last row that is cut off is drawn too.
    for (int i = s.top; i < (int)rows.size() && (i - s.top) * ih < c.bottom; ++i)
    {
        HTREEITEM it = rows[i];
        Parts p = Layout(h, s, it, i);
        // Without the focus the selection looks like any other row, icon included, unless
        // TVS_SHOWSELALWAYS is set.
        bool sel = (it->state & TVIS_SELECTED) && (GetFocus() == h || (style & TVS_SHOWSELALWAYS));
        COLORREF fg = sel ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                          : (s.text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : s.text);
        COLORREF fill = sel ? GetSysColor(COLOR_HIGHLIGHT) : CLR_NONE;
        if (pre & CDRF_NOTIFYITEMDRAW)
        {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.nmcd.rc = p.row;
            cd.nmcd.dwItemSpec = (DWORD_PTR)it;
            cd.nmcd.uItemState = sel ? CDIS_SELECTED : 0;
            cd.nmcd.lItemlParam = it->param;
            cd.clrText = fg;
            cd.clrTextBk = fill == CLR_NONE ? bk : fill;
            cd.iLevel = Level(it);
            LRESULT r = SendMessage(GetParent(h), WM_NOTIFY, cd.nmcd.hdr.idFrom, (LPARAM)&cd);
            // The parent has dealt with this row, so lines, button, icons and text are all left
            // out.
            if (r & CDRF_SKIPDEFAULT)
                continue;
            fg = cd.clrText;
            // A colour equal to the tree's background is not taken as a request, so an unselected
            // label that the parent left alone is not filled.
            if (cd.clrTextBk != bk)
                fill = cd.clrTextBk;
        }
        if (style & TVS_HASLINES)
            DrawLines(dc, s, it, p, Level(it) + ColumnsOf(h, s).levelShift);
        // The last test skips a button column that lies wholly left of the view, by its level or
        // by scrolling.
        if ((style & TVS_HASBUTTONS) && (!it->kids.empty() || it->cChildren) && p.button.right > 0)
        {
            int cx = (p.button.left + p.button.right) / 2,
                cy = (p.button.top + p.button.bottom) / 2;
            // FillRect-style edges leave out the right and bottom, giving a 9 by 9 box centred on
            // cx, cy. LineTo leaves out its end point too, so each stroke is 5 pixels.
            RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
            FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            MoveToEx(dc, cx - 2, cy, nullptr);
            LineTo(dc, cx + 3, cy);
            if (!(it->state & TVIS_EXPANDED))
            {
                MoveToEx(dc, cx, cy - 2, nullptr);
                LineTo(dc, cx, cy + 3);
            }
        }
        // The index sits in bits 12 to 15: 0x2000 is image 2. Zero means no state image, so image
        // 0 of that list is not drawn.
        int stateIndex = (int)((it->state & TVIS_STATEIMAGEMASK) >> 12);
        if (s.stateImages && stateIndex > 0)
            ImageList_Draw(s.stateImages, stateIndex, dc, p.state.left, p.state.top,
                           ILD_TRANSPARENT);
        if (s.normal)
            ImageList_Draw(s.normal, sel ? it->selImage : it->image, dc, p.icon.left, p.icon.top,
                           ILD_TRANSPARENT);
        if (fill != CLR_NONE)
        {
            HBRUSH fb = CreateSolidBrush(fill);
            FillRect(dc, &p.label, fb);
            DeleteObject(fb);
        }
        SetTextColor(dc, fg);
        // The left half of the 4-pixel margin counted in the label's width.
        RECT t{p.label.left + 2, p.label.top, p.label.right, p.label.bottom};
        DrawText(dc, it->text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

HTREEITEM NextItem(HWND h, TreeState& s, UINT code, HTREEITEM from)
{
    (void)h;
    // This code and the next two describe the tree as a whole and ignore from, so they are
    // answered before it is checked.
    if (code == TVGN_ROOT)
        return s.root.kids.empty() ? nullptr : s.root.kids.front();
    if (code == TVGN_CARET)
        return s.caret;
    if (code == TVGN_FIRSTVISIBLE)
    {
        std::vector<HTREEITEM> rows;
        Visible(&s.root, rows);
        return s.top < (int)rows.size() ? rows[s.top] : nullptr;
    }
    if (!Valid(s, from))
        return nullptr;
    switch (code)
    {
    case TVGN_CHILD:
        return from->kids.empty() ? nullptr : from->kids.front();
    case TVGN_PARENT:
        // The root is internal, so a top item reports no parent.
        return from->parent == &s.root ? nullptr : from->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS:
    {
        auto& sib = from->parent->kids;
        auto at = std::find(sib.begin(), sib.end(), from);
        if (code == TVGN_NEXT)
            return at + 1 == sib.end() ? nullptr : *(at + 1);
        return at == sib.begin() ? nullptr : *(at - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
    {
        std::vector<HTREEITEM> rows;
        Visible(&s.root, rows);
        auto at = std::find(rows.begin(), rows.end(), from);
        // An item inside a closed branch has no row and therefore no visible neighbour.
        if (at == rows.end())
            return nullptr;
        if (code == TVGN_NEXTVISIBLE)
            return at + 1 == rows.end() ? nullptr : *(at + 1);
        return at == rows.begin() ? nullptr : *(at - 1);
    }
    }
    return nullptr;
}

LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The first message for a window creates its state.
    TreeState& s = g_trees[h];
    if (msg == WM_SETFONT)
    {
        s.font = (HFONT)wp;
        s.fontH = -1;
        // Items in closed branches are reset as well, since their widths are needed once they
        // open.
        for (auto& it : s.all)
            it.second->textW = -1;
        UpdateBars(h, s);
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    // Has no value until the helper below returns true, and is read only then.
    LRESULT handled;
    if (ui::ControlPaintAndFont(
            h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCDESTROY:
        // Destroys what s refers to, so nothing after this line may touch it.
        g_trees.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move between its controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    {
        // The highlight depends on the focus.
        InvalidateRect(h, nullptr, TRUE);
        NMHDR nm{h, (UINT_PTR)GetDlgCtrlID(h), msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS};
        SendMessage(GetParent(h), WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        SetFocus(h);
        UINT flags;
        // The casts keep the sign, so a point left of or above the client area stays negative.
        HTREEITEM it = HitTest(h, s, POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)}, &flags);
        // The second of two quick presses arrives as a double click; testing the button first
        // makes it toggle again, so fast clicking works as expected.
        if (it && (flags & TVHT_ONITEMBUTTON))
            Expand(h, s, it, TVE_TOGGLE);
        else if (it && msg == WM_LBUTTONDBLCLK && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
            Expand(h, s, it, TVE_TOGGLE);
        else if (it && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
            Select(h, s, it, TVC_BYMOUSE);
        // Sent after the tree has acted, so a handler that asks for the selection gets the item
        // just clicked.
        NMHDR nm{h, (UINT_PTR)GetDlgCtrlID(h), msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK};
        SendMessage(GetParent(h), WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
        return 0;
    }
    case WM_RBUTTONDOWN:
    {
        // A right click the parent leaves alone asks the tree for its
        // context menu, at the click.
        NMHDR nm{h, (UINT_PTR)GetDlgCtrlID(h), NM_RCLICK};
        if (!SendMessage(GetParent(h), WM_NOTIFY, nm.idFrom, (LPARAM)&nm) && IsWindow(h))
        {
            POINT at{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
            ClientToScreen(h, &at);
            SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM((WORD)(SHORT)at.x, (WORD)(SHORT)at.y));
        }
        return 0;
    }
    case WM_RBUTTONUP:
        return 0; // the press has already asked for the menu
    case WM_SIZE:
        // The widths of the rows do not depend on the window's size, so they are not measured
        // again.
        UpdateBars(h, s, false);
        return 0;
    case WM_STYLECHANGED:
    {
        // Lines at the root move every row sideways.
        if ((int)wp == GWL_STYLE &&
            ((Style(h) ^ s.measuredStyle) & (TVS_LINESATROOT | TVS_NOHSCROLL)))
        {
            UpdateBars(h, s);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_KEYDOWN:
    {
        // Moves of the caret among the rows shown; the view follows it.
        std::vector<HTREEITEM> rows;
        Visible(&s.root, rows);
        if (rows.empty())
            return 0;
        // -1 without a caret or when it has no row. Down then goes to row 0, and Up does nothing.
        int at = s.caret ? IndexOf(s, s.caret) : -1;
        // A page is one row less than fits, so one row stays as a landmark: with 5 fitting, Page
        // Down goes from row 3 to 7. A `to` of -1 means no move.
        int last = (int)rows.size() - 1, page = std::max(1, PerPage(h, s) - 1), to = -1;
        switch (wp)
        {
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = last;
            break;
        case VK_PRIOR:
            to = std::max(0, at - page);
            break;
        case VK_NEXT:
            to = std::clamp(at + page, 0, last);
            break;
        case VK_DOWN:
            to = std::min(last, at + 1);
            break;
        case VK_UP:
            to = at > 0 ? at - 1 : -1;
            break;
        case VK_RIGHT:
            if (s.caret)
                Expand(h, s, s.caret, TVE_EXPAND);
            break;
        case VK_LEFT:
            // An open item closes first; the next press moves to its parent.
            if (s.caret && (s.caret->state & TVIS_EXPANDED))
                Expand(h, s, s.caret, TVE_COLLAPSE);
            else if (HTREEITEM up = s.caret ? NextItem(h, s, TVGN_PARENT, s.caret) : nullptr)
                Select(h, s, up, TVC_BYKEYBOARD);
            break;
        }
        if (to >= 0)
            Select(h, s, rows[to], TVC_BYKEYBOARD);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One notch of 120 moves 3 rows. Multiplying first lets a delta of 40 still move 1 row;
        // less than that moves none.
        ScrollTo(h, s, s.top - GET_WHEEL_DELTA_WPARAM(wp) * 3 / WHEEL_DELTA, s.hscroll);
        return 0;
    case WM_VSCROLL:
    {
        int top;
        if (ui::ScrollRequest(h, msg, wp, lp, s.top, 1, std::max(1, PerPage(h, s)), &top))
            ScrollTo(h, s, top, s.hscroll);
        return 0;
    }
    case WM_HSCROLL:
    {
        RECT c;
        GetClientRect(h, &c);
        int x;
        if (ui::ScrollRequest(h, msg, wp, lp, s.hscroll, 10, std::max(1, (int)c.right), &x))
            ScrollTo(h, s, s.top, x);
        return 0;
    }
    case TVM_INSERTITEM:
    {
        auto* in = (const TVINSERTSTRUCT*)lp;
        if (!in)
            return 0;
        TreeItemTag* parent = (in->hParent == TVI_ROOT || !in->hParent) ? &s.root : in->hParent;
        if (parent != &s.root && !Valid(s, parent))
            return 0;
        auto owned = std::make_unique<TreeItemTag>();
        // Taken before the move below, which leaves owned empty.
        TreeItemTag* it = owned.get();
        s.all.emplace(it, std::move(owned));
        it->parent = parent;
        StoreItem(it, &in->item);
        // Selecting belongs to Select, which also moves the caret and tells the parent.
        it->state &= ~(UINT)TVIS_SELECTED;
        auto& kids = parent->kids;
        if (in->hInsertAfter == TVI_FIRST)
            kids.insert(kids.begin(), it);
        else if (in->hInsertAfter == TVI_LAST || !in->hInsertAfter)
            kids.push_back(it);
        else if (in->hInsertAfter == TVI_SORT)
        {
            // Goes before the first sibling with a greater text, so equal texts keep their order
            // of insertion. The comparison is by bytes, capitals before small letters, and relies
            // on the siblings being sorted already.
            auto at = std::find_if(kids.begin(), kids.end(),
                                   [&](TreeItemTag* k) { return k->text > it->text; });
            kids.insert(at, it);
        }
        else
        {
            // A sibling that is not found under this parent puts the item at the end.
            auto at = std::find(kids.begin(), kids.end(), in->hInsertAfter);
            kids.insert(at == kids.end() ? kids.end() : at + 1, it);
        }
        // A new row adds itself to what was measured: no walk over the
        // others, so filling a long tree stays linear.
        if (Shown(it))
        {
            // If nothing has been measured yet, UpdateBars counts everything, the new row
            // included. Otherwise one row is added, as a new item has no children.
            if (s.shownRows >= 0)
            {
                ++s.shownRows;
                s.contentW = std::max(s.contentW, RowRight(h, s, it, ColumnsOf(h, s)));
            }
            UpdateBars(h, s, false);
        }
        InvalidateRect(h, nullptr, TRUE);
        return (LRESULT)it;
    }
    case TVM_DELETEITEM:
    {
        HTREEITEM it = (HTREEITEM)lp;
        if (it == TVI_ROOT || !it)
        {
            while (!s.root.kids.empty())
                DeleteTree(h, s, s.root.kids.back());
            s.top = s.hscroll = 0;
        }
        else if (Valid(s, it))
            DeleteTree(h, s, it);
        else
            return FALSE;
        // Once for the whole deletion, as each DeleteTree call leaves the row count out of date.
        UpdateBars(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_EXPAND:
        // Keeps collapse, expand and toggle (1, 2 and 3) and drops further flag bits.
        return Expand(h, s, (HTREEITEM)lp, (UINT)wp & 3);
    case TVM_GETITEMRECT:
    {
        auto* r = (RECT*)lp;
        if (!r)
            return FALSE;
        // The handle comes in through the rectangle and is read before the result overwrites it.
        HTREEITEM it = *(HTREEITEM*)r;
        int i = Valid(s, it) ? IndexOf(s, it) : -1;
        if (i < 0)
            return FALSE;
        Parts p = Layout(h, s, it, i);
        *r = wp ? p.label : p.row;
        return TRUE;
    }
    case TVM_GETCOUNT:
        return (LRESULT)s.all.size();
    case TVM_GETINDENT:
        return s.indent;
    case TVM_SETINDENT:
        s.indent = std::max(0, (int)wp);
        UpdateBars(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TVM_GETIMAGELIST:
        return (LRESULT)(wp == TVSIL_STATE ? s.stateImages : s.normal);
    case TVM_SETIMAGELIST:
    {
        LRESULT old =
            ui::ReplaceAndRepaint(h, wp == TVSIL_STATE ? s.stateImages : s.normal, (HIMAGELIST)lp);
        // Another list can change the row height and the label's position, so everything is
        // measured again.
        UpdateBars(h, s);
        return old;
    }
    case TVM_GETNEXTITEM:
        return (LRESULT)NextItem(h, s, (UINT)wp, (HTREEITEM)lp);
    case TVM_SELECTITEM:
    {
        HTREEITEM it = (HTREEITEM)lp;
        if (it && !Valid(s, it))
            return FALSE;
        if (wp == TVGN_CARET)
            return Select(h, s, it, TVC_UNKNOWN);
        if (wp == TVGN_FIRSTVISIBLE && it)
        {
            if (!Shown(it))
                return FALSE;
            // Near the end of the tree the scroll limit wins, and the item lands below the first
            // row.
            ScrollTo(h, s, IndexOf(s, it), s.hscroll);
        }
        return TRUE;
    }
    case TVM_GETITEM:
    {
        auto* out = (TVITEM*)lp;
        if (!out || !Valid(s, out->hItem))
            return FALSE;
        TreeItemTag* it = out->hItem;
        if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0)
        {
            // Leaves room for the terminator: a buffer of 8 gets at most 7 bytes of text.
            size_t n = std::min(it->text.size(), (size_t)out->cchTextMax - 1);
            memcpy(out->pszText, it->text.data(), n);
            out->pszText[n] = 0;
        }
        if (out->mask & TVIF_IMAGE)
            out->iImage = it->image;
        if (out->mask & TVIF_SELECTEDIMAGE)
            out->iSelectedImage = it->selImage;
        if (out->mask & TVIF_PARAM)
            out->lParam = it->param;
        if (out->mask & TVIF_STATE)
            out->state = it->state & out->stateMask;
        if (out->mask & TVIF_CHILDREN)
            out->cChildren = it->kids.empty() ? it->cChildren : 1;
        return TRUE;
    }
    case TVM_SETITEM:
    {
        auto* in = (const TVITEM*)lp;
        if (!in || !Valid(s, in->hItem))
            return FALSE;
        // A copy, because the caller's structure must stay as it was.
        TVITEM copy = *in;
        copy.stateMask &= ~(UINT)TVIS_SELECTED; // the caret changes only by selecting
        StoreItem(in->hItem, &copy);
        UpdateBars(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETITEMSTATE:
        return Valid(s, (HTREEITEM)wp) ? (LRESULT)(((HTREEITEM)wp)->state & (UINT)lp) : 0;
    case TVM_HITTEST:
    {
        auto* ht = (TVHITTESTINFO*)lp;
        if (!ht)
            return 0;
        ht->hItem = HitTest(h, s, ht->pt, &ht->flags);
        return (LRESULT)ht->hItem;
    }
    case TVM_GETVISIBLECOUNT:
        return PerPage(h, s);
    case TVM_ENSUREVISIBLE:
    {
        HTREEITEM it = (HTREEITEM)lp;
        if (!Valid(s, it))
            return FALSE;
        EnsureVisible(h, s, it);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT:
    {
        // Read before the change, since the old height is the result.
        int old = ItemHeight(h, s);
        s.itemH = (int)(SHORT)wp;
        UpdateBars(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return ItemHeight(h, s);
    case TVM_SETBKCOLOR:
        return ui::ReplaceAndRepaint(h, s.bk, (COLORREF)lp);
    case TVM_GETBKCOLOR:
        return (LRESULT)s.bk;
    case TVM_SETTEXTCOLOR:
        return ui::ReplaceAndRepaint(h, s.text, (COLORREF)lp);
    case TVM_GETTEXTCOLOR:
        return (LRESULT)s.text;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterTreeClass()
{
    // Has to run before a tree is created. Without CS_DBLCLKS the window would get no
    // WM_LBUTTONDBLCLK, and a double click could not open an item.
    RegisterControlClass(WC_TREEVIEW, &TreeProc, CS_DBLCLKS);
}
} // namespace ui

// The header control ("SysHeader32"): items with text, format, width, lParam
// and a display order; HDM_LAYOUT; tracking a divider, clicking and dragging
// an item with the notifications a parent may refuse (a non-zero answer to
// HDN_BEGINTRACK, HDN_ENDTRACK, HDN_ITEMCHANGING, HDN_BEGINDRAG or
// HDN_ENDDRAG stops what it announces).
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlDefs.h"
#include "platform/ui/ControlText.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/res/Resources.h"

namespace
{
// One column as stored. Its place in HeaderState::items is the item index used by messages and
// notifications; its place on screen comes only from HeaderState::order.
struct HdItem
{
    // Width in pixels, never negative because SetItem clamps it. At 0 the item is not painted, but
    // its divider can still be grabbed.
    int cxy = 0;
    std::string text;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = 0;
};

// The mouse gesture in progress. Button down starts Track on a divider or Press on an item. Press
// becomes Drag when HDS_DRAGDROP is set, the mouse has moved far enough and the parent agrees.
// Button up or lost capture returns to None.
enum class Mode
{
    None,
    Track,
    Press,
    Drag
};

struct HeaderState
{
    std::vector<HdItem> items;
    // Holds each index from 0 to items.size() - 1 exactly once, so inserting or deleting an item
    // must renumber it. {2, 0, 1} shows item 2 leftmost.
    std::vector<int> order; // display position -> item index
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    Mode mode = Mode::None;
    int item = -1;     // the item tracked, pressed or dragged
    int trackLeft = 0; // left edge of the tracked item
    int trackWidth = 0;
    // Client point where the press began; the drag threshold is measured from here.
    POINT down{};
    // Whether the mouse is over the pressed item, which is drawn sunken only while this holds.
    bool pressedInside = false;
};
// State per window, created by the first message that reaches HeaderProc and erased at
// WM_NCDESTROY. References into an unordered_map survive the insertion of other entries, so a
// nested message that adds another header leaves them valid.
std::unordered_map<HWND, HeaderState> g_headers;

// Distance from a divider within which the mouse grabs it.
const int kGrip = 4;

// Adds up the widths of the items shown before this one. With order {2, 0, 1} and widths 50, 60
// and 70 for items 0, 1 and 2, item 1 starts at 70 + 50 = 120.
int ItemLeft(const HeaderState& s, int index)
{
    int x = 0;
    for (int i : s.order)
    {
        if (i == index)
            return x;
        x += s.items[i].cxy;
    }
    return x;
}

// Spans the full client height. The index is used unchecked, so it must name an existing item.
RECT ItemRect(HWND h, const HeaderState& s, int index)
{
    RECT c;
    GetClientRect(h, &c);
    int left = ItemLeft(s, index);
    return RECT{left, 0, left + s.items[index].cxy, c.bottom};
}

int HeightFor(HWND h, HFONT font)
{
    return ui::ControlTextMetrics(h, font).tmHeight + 6;
}

// What lies under a client point: the item whose divider is grabbed
// (HHT_ONDIVIDER), or the item under it (HHT_ONHEADER).
UINT HitTest(HWND h, const HeaderState& s, POINT p, int* item)
{
    RECT c;
    GetClientRect(h, &c);
    *item = -1;
    if (p.y < 0)
        return HHT_ABOVE;
    if (p.y >= c.bottom)
        return HHT_BELOW;
    if (p.x < 0)
        return HHT_TOLEFT;
    // Dividers first, from the right: of items that end at one x, the last
    // one in display order (a zero-width item behind it) is grabbed.
    int x = 0;
    int divider = -1;
    for (int i : s.order)
    {
        x += s.items[i].cxy;
        // The grip is half-open: a divider at x = 100 is grabbed from 96 to 103. Later matches
        // overwrite earlier ones, which gives the last item in display order.
        if (p.x >= x - kGrip && p.x < x + kGrip)
            divider = i;
    }
    if (divider >= 0)
    {
        *item = divider;
        // An item of zero width has its own code, so the parent can tell that the divider would
        // open a hidden item.
        return s.items[divider].cxy == 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
    }
    x = 0;
    for (int i : s.order)
    {
        // Half-open as well, so neighbours share no pixel and an item of zero width never matches
        // here.
        if (p.x >= x && p.x < x + s.items[i].cxy)
        {
            *item = i;
            return HHT_ONHEADER;
        }
        x += s.items[i].cxy;
    }
    return p.x >= x ? HHT_NOWHERE : HHT_NOWHERE;
}

// Sends WM_NOTIFY synchronously and returns the parent's answer. The parent gets the caller's own
// HDITEM, so callers that read it afterwards see any change made there. pitem is null for clicks.
LRESULT Notify(HWND h, UINT code, int item, HDITEM* pitem, int button = 0)
{
    NMHEADER nm{};
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(h);
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = pitem;
    return SendMessage(GetParent(h), WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

// Writes only the fields that out->mask asks for; the index must be valid.
void FillItem(const HeaderState& s, int index, HDITEM* out)
{
    const HdItem& it = s.items[index];
    if (out->mask & HDI_WIDTH)
        out->cxy = it.cxy;
    if (out->mask & HDI_FORMAT)
        out->fmt = it.fmt;
    if (out->mask & HDI_LPARAM)
        out->lParam = it.lParam;
    if (out->mask & HDI_IMAGE)
        out->iImage = it.image;
    // The display position is not stored with the item, so it is looked up in the order.
    if (out->mask & HDI_ORDER)
        out->iOrder = (int)(std::find(s.order.begin(), s.order.end(), index) - s.order.begin());
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0)
    {
        // Copies into the caller's buffer and leaves room for the final 0: with cchTextMax 4,
        // "Name" arrives as "Nam".
        size_t n = std::min(it.text.size(), (size_t)out->cchTextMax - 1);
        memcpy(out->pszText, it.text.data(), n);
        out->pszText[n] = 0;
    }
}

void MoveOrder(HeaderState& s, int index, int newPos)
{
    auto at = std::find(s.order.begin(), s.order.end(), index);
    if (at == s.order.end())
        return;
    // The item is taken out first, so newPos is its final position. Moving item 0 of {0, 1, 2} to
    // 2 goes through {1, 2} to {1, 2, 0}. A position past the end becomes the last one.
    s.order.erase(at);
    newPos = std::clamp(newPos, 0, (int)s.order.size());
    s.order.insert(s.order.begin() + newPos, index);
}

// Sets the fields of `in` on item `index`, asking the parent first.
BOOL SetItem(HWND h, HeaderState& s, int index, const HDITEM* in, bool notify)
{
    if (index < 0 || index >= (int)s.items.size())
        return FALSE;
    // The parent sees a copy: what it writes there does not reach the item, since the values
    // applied below come from `in`.
    HDITEM copy = *in;
    if (notify && Notify(h, HDN_ITEMCHANGING, index, &copy))
        return FALSE;
    HdItem& it = s.items[index];
    if (in->mask & HDI_WIDTH)
        it.cxy = std::max(0, in->cxy);
    if (in->mask & HDI_FORMAT)
        it.fmt = in->fmt;
    if (in->mask & HDI_LPARAM)
        it.lParam = in->lParam;
    if (in->mask & HDI_IMAGE)
        it.image = in->iImage;
    // LPSTR_TEXTCALLBACK is a marker and not a readable string, so the old text stays. A null
    // pointer empties the text.
    if ((in->mask & HDI_TEXT) && in->pszText != LPSTR_TEXTCALLBACK)
        it.text = in->pszText ? in->pszText : "";
    if (in->mask & HDI_ORDER)
        MoveOrder(s, index, in->iOrder);
    if (notify)
        Notify(h, HDN_ITEMCHANGED, index, &copy);
    // A new width or order also shifts the neighbours, so the whole control is repainted.
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

// Where a drag dropped at client x would put the item (a display position).
int DropPosition(const HeaderState& s, int x)
{
    int left = 0;
    for (size_t pos = 0; pos < s.order.size(); ++pos)
    {
        int w = s.items[s.order[pos]].cxy;
        // The middle of each item decides. With widths 100, 50 and 80, x below 50 gives 0, below
        // 125 gives 1, and anything further right gives 2. The dragged item is counted too, which
        // suits MoveOrder's final positions.
        if (x < left + w / 2)
            return (int)pos;
        left += w;
    }
    return (int)s.order.size() - 1;
}

void Paint(HWND h, HDC dc, HeaderState& s)
{
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    // Without a font of its own the header uses the stock GUI font. The previous font is selected
    // back at the end, because the caller owns the device context.
    HGDIOBJ oldFont = SelectObject(dc, s.font ? (HGDIOBJ)s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int i : s.order)
    {
        HdItem& it = s.items[i];
        RECT r = ItemRect(h, s, i);
        // Skips hidden items, so the parent is not asked to owner-draw an empty rectangle either.
        if (r.right <= r.left)
            continue;
        if (it.fmt & HDF_OWNERDRAW)
        {
            // The parent draws the whole item, edge included: itemID is the item index, not the
            // display position, and itemData is the item's lParam.
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_HEADER;
            dis.CtlID = (UINT)GetDlgCtrlID(h);
            dis.itemID = (UINT)i;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                (s.mode == Mode::Press && s.item == i && s.pressedInside) ? ODS_SELECTED : 0;
            dis.hwndItem = h;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = (ULONG_PTR)it.lParam;
            SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
            continue;
        }
        bool pressed = s.mode == Mode::Press && s.item == i && s.pressedInside;
        DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
        RECT t{r.left + 6, r.top + 1, r.right - 6, r.bottom - 1};
        if (pressed)
            OffsetRect(&t, 1, 1);
        if ((it.fmt & HDF_IMAGE) && s.images)
        {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(s.images, &cx, &cy);
            ImageList_Draw(s.images, it.image, dc, t.left, (r.top + r.bottom - cy) / 2,
                           ILD_TRANSPARENT);
            t.left += cx + 2;
        }
        if (it.fmt & (HDF_SORTUP | HDF_SORTDOWN))
        {
            // A small triangle at the right: up for ascending.
            int ax = t.right - 8, ay = (r.top + r.bottom) / 2;
            POINT tri[3];
            if (it.fmt & HDF_SORTUP)
                tri[0] = {ax, ay + 3}, tri[1] = {ax + 8, ay + 3}, tri[2] = {ax + 4, ay - 2};
            else
                tri[0] = {ax, ay - 2}, tri[1] = {ax + 8, ay - 2}, tri[2] = {ax + 4, ay + 3};
            HGDIOBJ ob = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
            // Without a pen the triangle is filled but not outlined. Brush and pen are system and
            // stock objects, so neither is deleted.
            HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, tri, 3);
            SelectObject(dc, ob);
            SelectObject(dc, op);
            // The arrow takes the last 8 pixels; cutting 12 leaves a gap of 4 before the text or
            // its ellipsis.
            t.right -= 12;
        }
        // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter. Left
        // alignment needs no extra flag.
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        if ((it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
            fmt |= DT_CENTER;
        else if ((it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
            fmt |= DT_RIGHT;
        DrawText(dc, it.text.c_str(), -1, &t, fmt);
    }
    SelectObject(dc, oldFont);
}

POINT PointOf(LPARAM lp)
{
    // The casts to SHORT keep the sign. During capture the mouse can be left of the window, and
    // 0xFFFB must read as -5, not 65531.
    return POINT{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
}

// Painting and font messages are offered to ui::ControlPaintAndFont first, which gets Paint as a
// callback; the switch sees only what that leaves unhandled.
LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    HeaderState& s = g_headers[h];
    DWORD style = (DWORD)GetWindowLong(h, GWL_STYLE);
    LRESULT handled;
    if (ui::ControlPaintAndFont(h, msg, wp, lp, s.font, [&](HDC dc) { Paint(h, dc, s); }, handled))
        return handled;
    switch (msg)
    {
    case WM_NCDESTROY:
        // Ends the life of `s`, so nothing after this may use it.
        g_headers.erase(h);
        return DefWindowProc(h, msg, wp, lp);
    case HDM_GETITEMCOUNT:
        return (LRESULT)s.items.size();
    case HDM_INSERTITEM:
    {
        auto* in = (const HDITEM*)lp;
        if (!in)
            return -1;
        int index = std::clamp((int)wp, 0, (int)s.items.size());
        // Makes room in the numbering before the new index enters the order; otherwise two entries
        // would name one item. Inserting at 1 into {1, 0} first gives {2, 0} and then, without
        // HDI_ORDER, {2, 1, 0}.
        for (int& o : s.order)
            if (o >= index)
                ++o;
        s.items.insert(s.items.begin() + index, HdItem{});
        int pos = (in->mask & HDI_ORDER) ? in->iOrder : index;
        s.order.insert(s.order.begin() + std::clamp(pos, 0, (int)s.order.size()), index);
        HDITEM copy = *in;
        // The position is already set, so only the other fields are applied, without notifying the
        // parent.
        copy.mask &= ~(UINT)HDI_ORDER;
        SetItem(h, s, index, &copy, false);
        return index;
    }
    case HDM_DELETEITEM:
    {
        int index = (int)wp;
        if (index < 0 || index >= (int)s.items.size())
            return FALSE;
        s.items.erase(s.items.begin() + index);
        // The deleted index must leave the order before the higher ones move down, or it could no
        // longer be told from its successor. Deleting item 0 from {2, 0, 1} gives {2, 1}, then {1,
        // 0}.
        s.order.erase(std::find(s.order.begin(), s.order.end(), index));
        for (int& o : s.order)
            if (o > index)
                --o;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEM:
        if ((int)wp < 0 || (int)wp >= (int)s.items.size() || !lp)
            return FALSE;
        FillItem(s, (int)wp, (HDITEM*)lp);
        return TRUE;
    case HDM_SETITEM:
        if (!lp)
            return FALSE;
        return SetItem(h, s, (int)wp, (const HDITEM*)lp, true);
    case HDM_LAYOUT:
    {
        auto* l = (HDLAYOUT*)lp;
        if (!l || !l->prc || !l->pwpos)
            return FALSE;
        int height = (style & HDS_HIDDEN) ? 0 : HeightFor(h, s.font);
        // Nothing is moved here: the caller receives a position to apply and a rectangle reduced
        // by the header. With top 0 and height 19, p.y is 0 and prc->top becomes 19, so p.y has to
        // be read first. A hidden header leaves the rectangle unchanged.
        WINDOWPOS& p = *l->pwpos;
        p = WINDOWPOS{};
        p.hwnd = h;
        p.x = l->prc->left;
        p.y = l->prc->top;
        p.cx = l->prc->right - l->prc->left;
        p.cy = height;
        p.flags = SWP_NOZORDER | SWP_NOACTIVATE;
        l->prc->top += height;
        return TRUE;
    }
    case HDM_GETITEMRECT:
        if ((int)wp < 0 || (int)wp >= (int)s.items.size() || !lp)
            return FALSE;
        *(RECT*)lp = ItemRect(h, s, (int)wp);
        return TRUE;
    case HDM_HITTEST:
    {
        auto* ht = (HDHITTESTINFO*)lp;
        if (!ht)
            return -1;
        ht->flags = HitTest(h, s, ht->pt, &ht->iItem);
        return ht->iItem;
    }
    case HDM_SETIMAGELIST:
        return ui::ReplaceAndRepaint(h, s.images, (HIMAGELIST)lp);
    case HDM_GETIMAGELIST:
        return (LRESULT)s.images;
    case HDM_ORDERTOINDEX:
        // A position out of range is answered with itself.
        return (int)wp >= 0 && (int)wp < (int)s.order.size() ? s.order[wp] : (LRESULT)wp;
    case HDM_GETORDERARRAY:
        if ((size_t)wp < s.order.size() || !lp)
            return FALSE;
        std::copy(s.order.begin(), s.order.end(), (int*)lp);
        return TRUE;
    case HDM_SETORDERARRAY:
    {
        if ((size_t)wp != s.items.size() || !lp)
            return FALSE;
        std::vector<int> next((int*)lp, (int*)lp + wp);
        // Sorting a copy must give 0, 1, 2 and so on: {2, 0, 1} passes, {0, 0, 2} does not. A
        // repeated or missing index would break lookups in the order.
        std::vector<int> check = next;
        std::sort(check.begin(), check.end());
        for (size_t i = 0; i < check.size(); ++i)
            if (check[i] != (int)i)
                return FALSE; // not a permutation: refused, nothing changes
        s.order = next;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_SETCURSOR:
    {
        // The message carries no mouse position, so it is fetched and converted to client
        // coordinates.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(h, &p);
        int item;
        UINT where = HitTest(h, s, p, &item);
        if (s.mode == Mode::Track || where == HHT_ONDIVIDER || where == HHT_ONDIVOPEN)
        {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_LBUTTONDOWN:
    {
        POINT p = PointOf(lp);
        int item;
        UINT where = HitTest(h, s, p, &item);
        if (where == HHT_ONDIVIDER || where == HHT_ONDIVOPEN)
        {
            HDITEM hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = s.items[item].cxy;
            // Asked before any state changes, so a refusal leaves no mode or capture to undo.
            if (Notify(h, HDN_BEGINTRACK, item, &hi))
                return 0; // tracking refused
            s.mode = Mode::Track;
            s.item = item;
            s.trackLeft = ItemLeft(s, item);
            s.trackWidth = s.items[item].cxy;
            // Capture keeps moves and the button release coming here after the mouse leaves the
            // header.
            SetCapture(h);
            return 0;
        }
        if (where == HHT_ONHEADER)
        {
            s.mode = Mode::Press;
            s.item = item;
            s.down = p;
            s.pressedInside = true;
            SetCapture(h);
            if (style & HDS_BUTTONS)
                InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    {
        POINT p = PointOf(lp);
        if (s.mode == Mode::Track)
        {
            // With the left edge at 120, x = 200 gives a width of 80, and x = 90 gives 0.
            int w = std::max(0, (int)p.x - s.trackLeft);
            HDITEM hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = w;
            if (Notify(h, HDN_TRACK, s.item, &hi))
            {
                // The parent ends the tracking where it stands.
                s.mode = Mode::None;
                // The mode is cleared first because releasing capture sends WM_CAPTURECHANGED,
                // which then finds no gesture to cancel.
                ReleaseCapture();
                return 0;
            }
            s.trackWidth = w;
            // With HDS_FULLDRAG the column follows the mouse, and each step also asks through
            // HDN_ITEMCHANGING. Otherwise the width changes only on release.
            if (style & HDS_FULLDRAG)
                SetItem(h, s, s.item, &hi, true);
            return 0;
        }
        if (s.mode == Mode::Press)
        {
            RECT r = ItemRect(h, s, s.item);
            bool inside = PtInRect(&r, p) != FALSE;
            if (inside != s.pressedInside)
            {
                s.pressedInside = inside;
                InvalidateRect(h, nullptr, TRUE);
            }
            // More than 4 pixels along either axis starts a drag; a smaller slip of the hand
            // remains a click.
            if ((style & HDS_DRAGDROP) && (abs(p.x - s.down.x) > 4 || abs(p.y - s.down.y) > 4))
            {
                HDITEM hi{};
                hi.mask = HDI_ORDER;
                FillItem(s, s.item, &hi);
                if (Notify(h, HDN_BEGINDRAG, s.item, &hi) == 0)
                {
                    s.mode = Mode::Drag;
                    InvalidateRect(h, nullptr, TRUE);
                }
                else
                    s.mode = Mode::None, ReleaseCapture(), InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP:
    {
        POINT p = PointOf(lp);
        // The gesture is copied and then cleared before capture is released, since the resulting
        // WM_CAPTURECHANGED would otherwise treat it as cancelled.
        Mode mode = s.mode;
        int item = s.item;
        s.mode = Mode::None;
        if (GetCapture() == h)
            ReleaseCapture();
        if (mode == Mode::Track)
        {
            HDITEM hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = std::max(0, (int)p.x - s.trackLeft);
            // The same `hi` is applied afterwards, so a parent can adjust the width while
            // answering. SetItem then asks once more with HDN_ITEMCHANGING.
            if (Notify(h, HDN_ENDTRACK, item, &hi) == 0)
                SetItem(h, s, item, &hi, true);
        }
        else if (mode == Mode::Drag)
        {
            HDITEM hi{};
            hi.mask = HDI_ORDER;
            hi.iOrder = DropPosition(s, p.x);
            // The parent may change iOrder here, since it is read again below. A non-zero answer
            // leaves the order as it was.
            if (Notify(h, HDN_ENDDRAG, item, &hi) == 0)
            {
                MoveOrder(s, item, hi.iOrder);
                Notify(h, HDN_ITEMCHANGED, item, &hi);
            }
            InvalidateRect(h, nullptr, TRUE);
        }
        else if (mode == Mode::Press)
        {
            InvalidateRect(h, nullptr, TRUE);
            RECT r = ItemRect(h, s, item);
            // Releasing outside the pressed item cancels the click.
            if (PtInRect(&r, p) && (style & HDS_BUTTONS))
                Notify(h, HDN_ITEMCLICK, item, nullptr);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
    {
        int item;
        UINT where = HitTest(h, s, PointOf(lp), &item);
        if (where == HHT_ONDIVIDER || where == HHT_ONDIVOPEN)
            Notify(h, HDN_DIVIDERDBLCLICK, item, nullptr);
        else if (where == HHT_ONHEADER && (style & HDS_BUTTONS))
            Notify(h, HDN_ITEMDBLCLICK, item, nullptr);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the gesture is dropped without an end notification, and
        // the item keeps the width and place it has.
        if ((HWND)lp != h && s.mode != Mode::None)
        {
            s.mode = Mode::None;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}
} // namespace

namespace ui
{
void RegisterHeaderClass()
{
    // CS_DBLCLKS is needed for the window to receive WM_LBUTTONDBLCLK at all.
    RegisterControlClass(WC_HEADER, &HeaderProc, CS_DBLCLKS);
}
} // namespace ui

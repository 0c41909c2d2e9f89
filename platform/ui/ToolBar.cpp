// CToolBar and CStatusBar: the tool bar and status bar controls as control
// bars of a frame. The bar's window is the control itself; the borders and
// gripper of the bar lie in its client area before the buttons (the tool
// bar) or around the parts (the status bar).
#include "platform/ui/ToolBar.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/FrameWnd.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/WindowDC.h"
#include "platform/ui/gdi/ImageList.h"
#include "platform/ui/res/Resources.h"

namespace ui
{
void ToolBarAdoptImageList(HWND h, HIMAGELIST il);
void ToolBarSetOrigin(HWND h, POINT origin);
int StatusBarHeight(HWND h);
} // namespace ui

namespace
{
// The control styles a framework bar always has: its frame places it.
constexpr DWORD kPlacedByFrame = CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
// This goes into iBitmap, which for a separator holds a width in pixels instead of an image index.
constexpr int kSeparatorWidth = 8;

// The command's tip: the part of its string after the last line feed (a
// string without one is a status text only).
CString TipOfCommand(UINT id)
{
    char buf[512] = "";
    // String resources lie in blocks of 16 numbered from 1, so the module is searched by block: id
    // 0xE001 gives 0xE00 + 1, block 0xE01. A block can exist without this string, hence the second
    // test on LoadString.
    HINSTANCE module = ResFindModule(MAKEINTRESOURCE((id >> 4) + 1), RT_STRING);
    if (!module || LoadString(module, id, buf, sizeof(buf)) <= 0)
        return CString();
    const char* nl = std::strrchr(buf, '\n');
    return CString(nl ? nl + 1 : "");
}
} // namespace

// ---- tool bar ----
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CToolBar::CToolBar()
{
    // The framework's tool bar keeps a little room above and below its
    // buttons and none at the sides.
    m_cxLeftBorder = m_cxRightBorder = 0;
    m_cyTopBorder = m_cyBottomBorder = 2;
}

CToolBar::~CToolBar()
{
    // The window goes while the object is still a CToolBar, so messages sent during its
    // destruction still reach this class. Clearing m_ctrl then keeps its destructor from finding a
    // window handle.
    DestroyWindow();
    m_ctrl.m_hWnd = nullptr;
}

CToolBarCtrl& CToolBar::GetToolBarCtrl() const
{
    // Refreshed on each call, so the view follows a window created or destroyed since the last
    // one.
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

void CToolBar::SetOwner(CWnd* owner)
{
    // DefWindowProc hands the message straight to the control, past the bar's message map. Without
    // a window only the base class records the owner.
    if (m_hWnd)
        DefWindowProc(TB_SETPARENT, (WPARAM)SafeHwndOf(owner), 0);
    CControlBar::SetOwner(owner);
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // The CRect carries four border widths, not a rectangle. Passing the members keeps the
    // constructor's 2 above and below, which CreateEx would otherwise replace with its default of
    // 0.
    return CreateEx(parent, 0, style,
                    CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder), id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id)
{
    m_cxLeftBorder = borders.left;
    m_cyTopBorder = borders.top;
    m_cxRightBorder = borders.right;
    m_cyBottomBorder = borders.bottom;
    m_dwStyle = style & CBRS_ALL;
    // The CBRS_* bits stay in m_dwStyle and are masked out here, because the control would read
    // the same bit positions as its own styles. ctrlStyle is added after the masking so that its
    // bits survive.
    DWORD wndStyle = (style & ~CBRS_ALL) | ctrlStyle | kPlacedByFrame;
    if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, wndStyle, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    // The control has to know the size of TBBUTTON before the first button is added.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    // The bar is a column only when vertical bits are set without horizontal ones; both or neither
    // make a row.
    Arrange((m_dwStyle & CBRS_ORIENT_VERT) == 0 || (m_dwStyle & CBRS_ORIENT_HORZ) != 0);
    return TRUE;
}

void CToolBar::Arrange(BOOL bHorz)
{
    if (!m_hWnd)
        return;
    // Starting from an empty rectangle turns the borders into offsets: left and top become the
    // buttons' origin, right and bottom the negated far borders that CalcFixedLayout subtracts.
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, bHorz);
    ui::ToolBarSetOrigin(m_hWnd, POINT{inside.left, inside.top});
    // A column: every button ends its row.
    int n = GetToolBarCtrl().GetButtonCount();
    for (int i = 0; i < n; ++i)
    {
        TBBUTTON b{};
        GetToolBarCtrl().GetButton(i, &b);
        BYTE state = bHorz ? (BYTE)(b.fsState & ~TBSTATE_WRAP) : (BYTE)(b.fsState | TBSTATE_WRAP);
        // Each layout calculation comes through here, so only buttons whose wrap bit really
        // changes are written back.
        if (state != b.fsState)
        {
            // Addressed by index, because the separators SetButtons makes share id 0 and a lookup
            // by command could not tell them apart.
            TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_STATE | TBIF_BYINDEX);
            bi.fsState = state;
            SendMessage(TB_SETBUTTONINFO, (WPARAM)i, (LPARAM)&bi);
        }
    }
}

void CToolBar::SetSizes(SIZE button, SIZE image)
{
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(image.cx, image.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(button.cx, button.cy));
    Invalidate();
}

void CToolBar::SetHeight(int cy)
{
    // cy is the height of the whole bar: with borders of 2 above and below, 28 gives buttons 24
    // high. The low word of the old size keeps the width.
    DWORD size = GetToolBarCtrl().GetButtonSize();
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(LOWORD(size), cy - m_cyTopBorder - m_cyBottomBorder));
}

BOOL CToolBar::LoadToolBar(LPCSTR name)
{
    if (!m_hWnd || !GetToolBarCtrl().LoadToolBarResource(name))
        return FALSE;
    // The loaded buttons know nothing of the bar's side yet, so their wrap bits are set again. A
    // bar docked neither way counts as a row.
    Arrange(!IsVertDocked() || IsHorzDocked());
    return TRUE;
}

BOOL CToolBar::LoadBitmap(LPCSTR name)
{
    HINSTANCE module = ResFindModule(name, RT_BITMAP);
    HBITMAP bm = module ? ::LoadBitmap(module, name) : nullptr;
    if (!bm)
        return FALSE;
    // The image list copies the pixels, so the bitmap still belongs to this method and is deleted
    // whether or not SetBitmap succeeds.
    BOOL ok = SetBitmap(bm);
    ::DeleteObject(bm);
    return ok;
}

BOOL CToolBar::SetBitmap(HBITMAP bitmap)
{
    BITMAP info{};
    if (!m_hWnd || !bitmap || !::GetObject(bitmap, sizeof(info), &info))
        return FALSE;
    // The images are as large as the control's bitmap size says.
    HIMAGELIST old = (HIMAGELIST)SendMessage(TB_GETIMAGELIST);
    // These sizes serve a control that has no image list yet. Only the width is used below; the
    // height of the new images is the bitmap's.
    int cx = 16, cy = 15;
    if (old)
        ImageList_GetIconSize(old, &cx, &cy);
    // A strip 160 wide with images 16 wide starts with room for 10 and grows by 4. The new list is
    // finished before the control sees it, so a failure leaves the old images in place. Light
    // gray, 192 in each channel, becomes transparent.
    HIMAGELIST il = ImageList_Create(cx, info.bmHeight, ILC_COLOR32 | ILC_MASK,
                                     info.bmWidth / std::max(cx, 1), 4);
    if (!il || ImageList_AddMasked(il, bitmap, RGB(192, 192, 192)) < 0)
    {
        if (il)
            ImageList_Destroy(il);
        return FALSE;
    }
    ui::ToolBarAdoptImageList(m_hWnd, il);
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    if (!m_hWnd || count < 0)
        return FALSE;
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    // Deleting moves the later buttons down, so index 0 is the next one each time. The old buttons
    // are gone even if AddButtons fails further down.
    while (ctrl.GetButtonCount() > 0)
        ctrl.DeleteButton(0);
    std::vector<TBBUTTON> buttons((size_t)count);
    // Counts command buttons only, since separators use no image: ids 101, 0, 102 get image 0, a
    // separator of width 8, and image 1.
    int image = 0;
    for (int i = 0; i < count; ++i)
    {
        TBBUTTON& b = buttons[(size_t)i];
        b = TBBUTTON{};
        // -1 means no text; the 0 left by the initialization would be an index into the control's
        // strings.
        b.iString = -1;
        UINT id = ids ? ids[i] : ID_SEPARATOR;
        b.idCommand = (int)id;
        b.fsState = TBSTATE_ENABLED;
        if (id == ID_SEPARATOR)
        {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = kSeparatorWidth;
        }
        else
            b.iBitmap = image++;
    }
    if (count > 0 && !ctrl.AddButtons(count, buttons.data()))
        return FALSE;
    Arrange(!IsVertDocked() || IsHorzDocked());
    return TRUE;
}

int CToolBar::CommandToIndex(UINT id) const
{
    return GetToolBarCtrl().CommandToIndex(id);
}

UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON b{};
    // 0 answers for a bad index as well as for a separator, whose id is 0 too.
    return GetToolBarCtrl().GetButton(index, &b) ? (UINT)b.idCommand : 0;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    if (!GetToolBarCtrl().GetItemRect(index, rect))
        ::SetRectEmpty(rect);
}

UINT CToolBar::GetButtonStyle(int index) const
{
    TBBUTTON b{};
    if (!GetToolBarCtrl().GetButton(index, &b))
        return 0;
    // The XOR flips the enabled bit alone. A plain enabled button has state 0x04, which turns into
    // 0; a disabled one has 0, which turns into 0x04, the TBBS_DISABLED bit. A bad index also
    // returns 0, so it looks like a plain button.
    return MAKELONG(b.fsStyle, (BYTE)(b.fsState ^ TBSTATE_ENABLED));
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_STYLE | TBIF_STATE | TBIF_BYINDEX);
    bi.fsStyle = (BYTE)LOWORD(style);
    // The same XOR undoes the one in GetButtonStyle, so a value read there can be passed back
    // unchanged. The whole state is replaced: in a column, a style without TBBS_WRAPPED drops the
    // row break until the next Arrange restores it.
    bi.fsState = (BYTE)(HIWORD(style) ^ TBSTATE_ENABLED);
    SendMessage(TB_SETBUTTONINFO, (WPARAM)index, (LPARAM)&bi);
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    TBBUTTON b{};
    if (!GetToolBarCtrl().GetButton(index, &b))
    {
        id = 0, style = 0, image = 0;
        return;
    }
    id = (UINT)b.idCommand;
    style = MAKELONG(b.fsStyle, (BYTE)(b.fsState ^ TBSTATE_ENABLED));
    image = b.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    TBBUTTONINFO bi =
        ToolBarButtonInfo(TBIF_COMMAND | TBIF_STYLE | TBIF_STATE | TBIF_IMAGE | TBIF_BYINDEX);
    bi.idCommand = (int)id;
    bi.fsStyle = (BYTE)LOWORD(style);
    bi.fsState = (BYTE)(HIWORD(style) ^ TBSTATE_ENABLED);
    bi.iImage = image;
    SendMessage(TB_SETBUTTONINFO, (WPARAM)index, (LPARAM)&bi);
}

BOOL CToolBar::SetButtonText(int index, LPCSTR text)
{
    TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_TEXT | TBIF_BYINDEX);
    bi.pszText = (LPSTR)(text ? text : "");
    return (BOOL)SendMessage(TB_SETBUTTONINFO, (WPARAM)index, (LPARAM)&bi);
}

CString CToolBar::GetButtonText(int index) const
{
    char buf[512] = "";
    TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_TEXT | TBIF_BYINDEX);
    bi.pszText = buf;
    bi.cchText = sizeof(buf);
    // buf starts empty, so a request that fails yields an empty string.
    SendMessage(TB_GETBUTTONINFO, (WPARAM)index, (LPARAM)&bi);
    return CString(buf);
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size = CControlBar::CalcFixedLayout(FALSE, bHorz); // the borders' room
    if (m_hWnd)
    {
        // The wrap bits decide the extent, so the buttons are arranged for the asked orientation
        // before they are measured.
        Arrange(bHorz);
        CRect inside(0, 0, 0, 0);
        CalcInsideRect(inside, bHorz);
        SIZE extent{};
        GetToolBarCtrl().GetMaxSize(&extent);
        // The extent is measured from the client origin, past the left and
        // top borders already.
        size.cx = std::max<LONG>(size.cx, extent.cx - inside.right);
        // With borders of 2 and one row of buttons 22 high, extent.cy is 24 and inside.bottom is
        // -2, which gives 26. The maximum keeps the borders' room when there are no buttons.
        size.cy = std::max<LONG>(size.cy, extent.cy - inside.bottom);
    }
    if (bStretch)
    {
        // Only the direction along the bar is stretched; the other keeps its measured size.
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    if (dwMode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZDOCK) != 0);
    // Floating: one row.
    (void)nLength;
    return CalcFixedLayout(FALSE, TRUE);
}

void CToolBar::OnBarStyleChange(DWORD oldStyle, DWORD newStyle)
{
    CControlBar::OnBarStyleChange(oldStyle, newStyle);
    Arrange((newStyle & CBRS_ORIENT_VERT) == 0 || (newStyle & CBRS_ORIENT_HORZ) != 0);
}

namespace
{
// The tool bar's buttons as command targets of the idle update.
class CToolCmdUI : public CCmdUI
{
public:
    // Points to the bar's own m_ctrl. OnUpdateCmdUI sets it once and then m_nIndex and m_nID
    // before each DoUpdate, from which the handlers reach these overrides.
    CToolBarCtrl* bar = nullptr;
    void Enable(BOOL on) override
    {
        // Tells DoUpdate that a handler has decided the state, so that it does not disable the
        // button for want of one.
        m_bEnableChanged = TRUE;
        int state = bar->GetState((int)m_nID);
        if (state < 0)
            return;
        BYTE s = (BYTE)state;
        // Disabling also releases a pressed button, which could otherwise stay down with its
        // command unavailable.
        s = on ? (BYTE)(s | TBSTATE_ENABLED) : (BYTE)(s & ~(TBSTATE_ENABLED | TBSTATE_PRESSED));
        if (s != (BYTE)state)
            bar->SetState((int)m_nID, s);
    }
    void SetCheck(int check) override
    {
        // A button that shows a check becomes a check button.
        TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_STYLE | TBIF_STATE | TBIF_BYINDEX);
        if (bar->GetButtonInfo((int)m_nIndex, &bi) < 0)
            return;
        BYTE style = (BYTE)(bi.fsStyle | TBSTYLE_CHECK);
        // Both marks are cleared first, so going from checked (1) to indeterminate (2) cannot
        // leave both set, and 0 leaves neither.
        BYTE state = (BYTE)(bi.fsState & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE));
        if (check == 1)
            state |= TBSTATE_CHECKED;
        else if (check == 2)
            state |= TBSTATE_INDETERMINATE;
        // The update repeats at idle time, so an unchanged button gets no message and no redraw.
        if (style != bi.fsStyle || state != bi.fsState)
        {
            bi.fsStyle = style;
            bi.fsState = state;
            bar->SetButtonInfo((int)m_nIndex, &bi);
        }
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(LPCSTR) override {} // buttons keep their texts
};
} // namespace

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler)
{
    CToolCmdUI state;
    state.bar = &GetToolBarCtrl();
    state.m_pOther = this;
    int n = state.bar->GetButtonCount();
    state.m_nIndexMax = (UINT)n;
    // An update handler may destroy the bar, so the window is tested before each button. If one
    // removes buttons, GetButton fails for the missing indexes and they are skipped.
    for (int i = 0; i < n && ::IsWindow(m_hWnd); ++i)
    {
        TBBUTTON b{};
        if (!state.bar->GetButton(i, &b) || (b.fsStyle & TBSTYLE_SEP) || b.idCommand == 0)
            continue;
        state.m_nIndex = (UINT)i;
        state.m_nID = (UINT)b.idCommand;
        state.DoUpdate(target, disableIfNoHndler);
    }
}

INT_PTR CToolBar::OnToolHitTest(CPoint point, TOOLINFO* ti) const
{
    POINT p = point;
    int i = (int)SendMessage(TB_HITTEST, 0, (LPARAM)&p);
    if (i < 0)
        return -1;
    TBBUTTON b{};
    if (!GetToolBarCtrl().GetButton(i, &b) || (b.fsStyle & TBSTYLE_SEP) || b.idCommand == 0)
        return -1;
    if (ti)
    {
        ti->hwnd = m_hWnd;
        ti->uId = (UINT_PTR)(UINT)b.idCommand;
        GetItemRect(i, &ti->rect);
        // Makes the tip ask for its text with TTN_NEEDTEXT, which WindowProc answers when no
        // handler does.
        ti->lpszText = LPSTR_TEXTCALLBACK;
    }
    return b.idCommand;
}

BOOL CToolBar::PreTranslateMessage(MSG* msg)
{
    // The framework's tips for the buttons (the frame names them).
    if ((m_dwStyle & (CBRS_TOOLTIPS | CBRS_FLYBY)) && (msg->hwnd == m_hWnd))
        FilterToolTipMessage(msg);
    return CControlBar::PreTranslateMessage(msg);
}

LRESULT CToolBar::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT r = CControlBar::WindowProc(msg, wp, lp);
    if (msg == WM_NOTIFY && lp && ((NMHDR*)lp)->code == TTN_NEEDTEXT)
    {
        // The frame had its say; without a text the command's own tip shows.
        auto* di = (NMTTDISPINFO*)lp;
        // A text counts as given when szText is filled or lpszText holds a resource id or a
        // nonempty string. IS_INTRESOURCE comes before the dereference because a resource id is
        // not an address.
        bool given = di->szText[0] || (di->lpszText && di->lpszText != LPSTR_TEXTCALLBACK &&
                                       (IS_INTRESOURCE(di->lpszText) || *di->lpszText));
        // With TTF_IDISHWND, idFrom is a window handle, so no command string can be looked up from
        // it.
        if (!given && !(di->uFlags & TTF_IDISHWND))
        {
            CString tip = TipOfCommand((UINT)di->hdr.idFrom);
            // Copied, and cut to the size of szText if longer, because tip is destroyed before the
            // tip control reads lpszText.
            std::snprintf(di->szText, sizeof(di->szText), "%s", (LPCSTR)tip);
            di->lpszText = di->szText;
        }
    }
    return r;
}

void CToolBar::OnPaint()
{
    // The control paints its face and buttons; the bar's borders and
    // gripper go over the room kept before the buttons.
    Default();
    // A client DC, because Default() has already validated the update region and a paint DC would
    // be clipped to nothing.
    CClientDC dc(this);
    DoPaint(&dc);
}

BOOL CToolBar::OnEraseBkgnd(CDC*)
{
    return (BOOL)Default();
}

void CToolBar::OnMouseMove(UINT flags, CPoint pt)
{
    CControlBar::OnMouseMove(flags, pt);
    if (!(m_dwStyle & CBRS_FLYBY) || !m_hWnd)
        return;
    // Fly-by: the status bar tells what the button under the pointer does.
    INT_PTR id = OnToolHitTest(pt, nullptr);
    int item = id < 0 ? -1 : (int)id;
    // m_nFlyByItem is the command last reported, so the frame gets one message per change of
    // button and not one per mouse move. Moving off the buttons gives -1 and brings back the idle
    // message.
    if (item == m_nFlyByItem)
        return;
    m_nFlyByItem = item;
    if (CFrameWnd* frame = GetDockingFrame())
        frame->SendMessage(WM_SETMESSAGESTRING, item < 0 ? AFX_IDS_IDLEMESSAGE : (WPARAM)item, 0);
}

// ---- status bar ----
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

CStatusBar::CStatusBar()
{
    // The control draws its own borders round its parts.
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
}

CStatusBar::~CStatusBar()
{
    // As in CToolBar, the window is destroyed before the members and the view is emptied.
    DestroyWindow();
    m_ctrl.m_hWnd = nullptr;
}

CStatusBarCtrl& CStatusBar::GetStatusBarCtrl() const
{
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, 0, style, id);
}

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, UINT id)
{
    // No etched edges: the parts are the bar's look.
    m_dwStyle = style & CBRS_ALL & ~CBRS_BORDER_ANY;
    DWORD wndStyle = (style & ~CBRS_ALL) | ctrlStyle | kPlacedByFrame;
    // A size grip when the frame can be sized.
    if (parent &&
        (::GetWindowLong(::GetAncestor(CWnd::SafeHwndOf(parent), GA_ROOT), GWL_STYLE) & WS_THICKFRAME))
        wndStyle |= SBARS_SIZEGRIP;
    return CWnd::Create(STATUSCLASSNAME, nullptr, wndStyle, CRect(0, 0, 0, 0), parent, id);
}

int CStatusBar::TextWidth(LPCSTR text) const
{
    CClientDC dc(const_cast<CStatusBar*>(this));
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    // Measures in the font the control draws with; a null answer to WM_GETFONT falls back to the
    // GUI font. The old font is selected back before the DC is released.
    HGDIOBJ old =
        ::SelectObject(dc.m_hDC, font ? (HGDIOBJ)font : ::GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 0, 0};
    ::DrawText(dc.m_hDC, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc.m_hDC, old);
    return r.right - r.left;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (!m_hWnd || count < 0 || (count > 0 && !ids))
        return FALSE;
    // Built aside and moved into m_panes only when each string has loaded, so an early return
    // leaves the shown panes alone.
    std::vector<Pane> panes((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        Pane& p = panes[(size_t)i];
        p.id = ids[i];
        if (p.id == ID_SEPARATOR)
        {
            // The separator pane stretches; the first one has no border.
            p.style = SBPS_STRETCH | (i == 0 ? SBPS_NOBORDERS : 0);
            continue;
        }
        char buf[512] = "";
        HINSTANCE module = ResFindModule(MAKEINTRESOURCE((p.id >> 4) + 1), RT_STRING);
        if (!module || ::LoadString(module, p.id, buf, sizeof(buf)) <= 0)
            return FALSE;
        p.text = buf;
        // Measured only here: SetPaneText changes the text but not the width, so a longer text
        // needs SetPaneInfo to get more room.
        p.cxText = TextWidth(buf);
    }
    m_panes = std::move(panes);
    UpdateAllPanes(TRUE, TRUE);
    return TRUE;
}

void CStatusBar::UpdateAllPanes(BOOL updateRects, BOOL updateText)
{
    if (!m_hWnd || m_panes.empty())
        return;
    if (updateRects)
    {
        // Each pane as wide as its text with the part's border and inset;
        // the first stretching pane takes what the others leave.
        constexpr int kInset = 6;
        // Receives the side border's width, the top border's height and the gap between parts, in
        // that order.
        int borders[3] = {0, 0, 0};
        SendMessage(SB_GETBORDERS, 0, (LPARAM)borders);
        CRect c;
        GetClientRect(&c);
        // The size grip is taken to be as wide as the bar is high.
        int grip = (GetStyle() & SBARS_SIZEGRIP) ? c.Height() : 0;
        int fixed = 0, stretch = -1;
        for (size_t i = 0; i < m_panes.size(); ++i)
        {
            // A second stretching pane counts as fixed; as a separator its cxText is 0, so it is 6
            // wide.
            if ((m_panes[i].style & SBPS_STRETCH) && stretch < 0)
                stretch = (int)i;
            else
                fixed += m_panes[i].cxText + kInset;
        }
        fixed += borders[2] * (int)(m_panes.size() - 1);
        // For a client area of 400 by 20 with a grip, no side border, a gap of 2, and a stretching
        // pane before texts of 30 and 24: fixed is 36 + 30 + 4 = 70 and room is 400 - 20 - 70 =
        // 310. The right edges come out as 310, 348 and 380, just before the grip.
        int room = std::max(0, c.Width() - grip - borders[0] - fixed);
        std::vector<int> rights(m_panes.size());
        int x = borders[0];
        for (size_t i = 0; i < m_panes.size(); ++i)
        {
            x += (int)i == stretch ? room : m_panes[i].cxText + kInset;
            rights[i] = x;
            x += borders[2];
        }
        SendMessage(SB_SETPARTS, (WPARAM)rights.size(), (LPARAM)rights.data());
    }
    if (updateText)
        for (size_t i = 0; i < m_panes.size(); ++i)
        {
            const Pane& p = m_panes[i];
            UINT type = p.style & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
            LPCSTR text = (p.style & SBPS_DISABLED) ? "" : (LPCSTR)p.text;
            // The part's index fills the low byte and the drawing type the bits above: pane 2 with
            // SBPS_POPOUT sends 0x0202. An owner-drawn part gets this object as its item data in
            // place of a text.
            SendMessage(SB_SETTEXT, (WPARAM)(i | type),
                        (type & SBT_OWNERDRAW) ? (LPARAM)this : (LPARAM)text);
        }
}

int CStatusBar::CommandToIndex(UINT id) const
{
    // The first match wins, so with several separator panes the window text belongs to the
    // leftmost.
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return (int)i;
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < (int)m_panes.size() ? m_panes[(size_t)index].id : 0;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    if (!SendMessage(SB_GETRECT, (WPARAM)index, (LPARAM)rect))
        ::SetRectEmpty(rect);
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    if (index < 0 || index >= (int)m_panes.size())
    {
        id = 0, style = 0, width = 0;
        return;
    }
    const Pane& p = m_panes[(size_t)index];
    id = p.id, style = p.style, width = p.cxText;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= (int)m_panes.size())
        return;
    Pane& p = m_panes[(size_t)index];
    p.id = id;
    p.style = style;
    p.cxText = std::max(0, width);
    UpdateAllPanes(TRUE, TRUE);
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < (int)m_panes.size() ? m_panes[(size_t)index].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || index >= (int)m_panes.size() || m_panes[(size_t)index].style == style)
        return;
    // Widths depend on no other style bit, so the parts are laid out again only when this one
    // flips. The texts are sent in either case, since they carry the drawing type.
    BOOL stretchChanged = ((m_panes[(size_t)index].style ^ style) & SBPS_STRETCH) != 0;
    m_panes[(size_t)index].style = style;
    UpdateAllPanes(stretchChanged, TRUE);
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < (int)m_panes.size() ? m_panes[(size_t)index].text : CString();
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= (int)m_panes.size())
        return FALSE;
    Pane& p = m_panes[(size_t)index];
    CString t = text ? text : "";
    if (p.text == t)
        return TRUE;
    // Stored for a disabled pane too, so enabling it later shows the latest text.
    p.text = t;
    if (update && m_hWnd)
    {
        UINT type = p.style & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
        if (!(type & SBT_OWNERDRAW))
            SendMessage(SB_SETTEXT, (WPARAM)(index | (int)type),
                        (LPARAM)((p.style & SBPS_DISABLED) ? "" : (LPCSTR)p.text));
    }
    return TRUE;
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
    if (m_hWnd)
        size.cy += ui::StatusBarHeight(m_hWnd);
    return size;
}

namespace
{
// A pane as a command target of the idle update: disabled panes show no
// text, checked ones stand out.
class CStatusCmdUI : public CCmdUI
{
public:
    CStatusBar* bar = nullptr;
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        UINT style = bar->GetPaneStyle((int)m_nIndex);
        // Disabling sends the control an empty text while the pane keeps its own, which enabling
        // sends again. SetPaneStyle ignores an unchanged style, so idle passes cost no redraw.
        bar->SetPaneStyle((int)m_nIndex, on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED));
    }
    void SetCheck(int check) override
    {
        UINT style = bar->GetPaneStyle((int)m_nIndex);
        bar->SetPaneStyle((int)m_nIndex, check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT));
    }
    void SetText(LPCSTR text) override { bar->SetPaneText((int)m_nIndex, text); }
};
} // namespace

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    CStatusCmdUI state;
    state.bar = this;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)m_panes.size();
    // A handler may replace the panes or destroy the bar, so both are tested again before each
    // pane.
    for (size_t i = 0; i < m_panes.size() && ::IsWindow(m_hWnd); ++i)
    {
        // This pane holds the frame's messages and stands for no command.
        if (m_panes[i].id == ID_SEPARATOR)
            continue;
        state.m_nIndex = (UINT)i;
        state.m_nID = m_panes[i].id;
        // A pane nobody updates stays as it is.
        state.DoUpdate(target, FALSE);
    }
}

void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatusBar::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg != WM_DRAWITEM)
        return CControlBar::OnChildNotify(msg, wp, lp, result);
    DrawItem((LPDRAWITEMSTRUCT)lp);
    return TRUE;
}

void CStatusBar::OnPaint()
{
    // The control paints everything; the bar's borders are 0, so nothing is drawn over it as in
    // CToolBar.
    Default();
}

BOOL CStatusBar::OnEraseBkgnd(CDC*)
{
    return (BOOL)Default();
}

void CStatusBar::OnSize(UINT, int, int)
{
    // The control takes its new size first, since the parts are worked out from the client area.
    // Texts do not depend on it and are not sent again.
    Default();
    UpdateAllPanes(TRUE, FALSE);
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lp)
{
    // The window text is the stretching pane's text (the frame's messages).
    int i = CommandToIndex(ID_SEPARATOR);
    if (i < 0)
        return FALSE;
    // The text goes to the pane and from there to the control as a part's text; WM_SETTEXT itself
    // is not passed on. A null pointer clears the pane.
    SetPaneText(i, (LPCSTR)lp);
    return TRUE;
}

LRESULT CStatusBar::OnGetText(WPARAM wp, LPARAM lp)
{
    int i = CommandToIndex(ID_SEPARATOR);
    CString text = i >= 0 ? m_panes[(size_t)i].text : CString();
    if (!lp || wp == 0)
        return 0;
    // One byte is kept for the terminator: a buffer of 5 takes 4 characters of a longer text, and
    // 4 is returned. A size of 0 was turned away above, as wp - 1 would wrap round.
    size_t n = std::min((size_t)text.GetLength(), (size_t)wp - 1);
    std::memcpy((char*)lp, (LPCSTR)text, n);
    ((char*)lp)[n] = 0;
    return (LRESULT)n;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM)
{
    int i = CommandToIndex(ID_SEPARATOR);
    // Read from the stored pane as in OnGetText, so the length covers a disabled pane's hidden
    // text as well.
    return i >= 0 ? m_panes[(size_t)i].text.GetLength() : 0;
}

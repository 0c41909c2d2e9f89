// CControlBar, the layout pass over a window's bars (CWnd::RepositionBars,
// WM_SIZEPARENT) and the deferred window positions the pass moves windows
// with.
#include "platform/ui/ControlBar.h"

#include <algorithm>
#include <vector>

#include "platform/ui/FrameWnd.h"

// ---- deferred window positions ----
namespace
{
// Lays out a window's control bars and handles their painting, message routing and dragging.
// RepositionBars sends WM_SIZEPARENT to the bars in turn, all sharing one AFX_SIZEPARENTPARAMS:
// OnSizeParent cuts the bar's strip off the remaining rectangle and queues its move, and the
// left-over window gets what remains. The queued moves are carried out together at the end. A null
// hDWP marks a measuring pass, in which sizes are added up but nothing moves. Bars register with
// their frame on creation and are removed on destruction, and drags and double clicks end in calls
// to that frame.
struct DeferredMove
{
    HWND h;
    HWND after;
    int x, y, cx, cy;
    UINT flags;
};
// The object behind an HDWP: BeginDeferWindowPos allocates it and EndDeferWindowPos frees it, so a
// handle is dead once ended.
struct DeferBatch
{
    std::vector<DeferredMove> moves;
};
} // namespace

HDWP BeginDeferWindowPos(int count)
{
    auto* b = new DeferBatch;
    // The count is just a reservation; a batch may grow past it, and zero or a negative count
    // reserves nothing.
    b->moves.reserve(count > 0 ? (size_t)count : 0);
    return (HDWP)b;
}

// The handle comes back unchanged even when the window is gone, so one dead window does not spoil
// the batch. Null is returned only for a null batch.
HDWP DeferWindowPos(HDWP batch, HWND h, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    if (!batch || !::IsWindow(h))
        return batch;
    auto* b = (DeferBatch*)batch;
    // A later move of the same window replaces the earlier one.
    for (DeferredMove& m : b->moves)
        if (m.h == h)
        {
            // The entry keeps its place in the queue but nothing of the earlier call is merged: a
            // later call with SWP_NOSIZE drops the size queued before.
            m = DeferredMove{h, after, x, y, cx, cy, flags};
            return batch;
        }
    b->moves.push_back(DeferredMove{h, after, x, y, cx, cy, flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    if (!batch)
        return FALSE;
    auto* b = (DeferBatch*)batch;
    std::vector<DeferredMove> moves;
    // The moves are taken out and the batch freed before the first SetWindowPos, because that call
    // sends messages which can run other code. The loop then depends on nothing but the local
    // list.
    moves.swap(b->moves);
    delete b;
    // Handling one move may destroy a window queued further on, hence the second check here.
    for (const DeferredMove& m : moves)
        if (::IsWindow(m.h))
            ::SetWindowPos(m.h, m.after, m.x, m.y, m.cx, m.cy, m.flags);
    return TRUE;
}

static CRect RectInParent(HWND h)
{
    CRect r;
    ::GetWindowRect(h, &r);
    HWND parent = ::GetParent(h);
    // The two corners are mapped as two points, giving the coordinates SetWindowPos expects for a
    // child. Without a parent the screen coordinates stand.
    if (parent)
        ::MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
    return r;
}

void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* layout, HWND h, LPCRECT rect)
{
    if (!layout || !layout->hDWP || !::IsWindow(h))
        return;
    CRect now = RectInParent(h);
    // A window already in place is not queued, which spares it a needless move and the messages
    // that go with it.
    if (::EqualRect(&now, rect))
        return;
    // The returned handle is stored back so that the next bar continues the same batch.
    layout->hDWP =
        ::DeferWindowPos(layout->hDWP, h, nullptr, rect->left, rect->top, rect->right - rect->left,
                         rect->bottom - rect->top, SWP_NOACTIVATE | SWP_NOZORDER);
}

// ---- the layout pass ----
void CWnd::RepositionBars(UINT first, UINT last, UINT leftOver, UINT flag, LPRECT rectParam,
                          LPCRECT rectClient, BOOL stretch)
{
    AFX_SIZEPARENTPARAMS layout;
    layout.bStretch = stretch;
    if (rectClient)
        layout.rect = *rectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    const bool query = (flag & reposQuery) != 0;
    // Bars recognise a query by this null handle; they still shrink layout.rect and add to
    // sizeTotal.
    layout.hDWP = query ? nullptr : ::BeginDeferWindowPos(8);
    HWND left = nullptr;
    // Children in z-order: the first one takes the outermost strip.
    std::vector<HWND> children;
    // The handles are collected first because a bar's handler may reorder or destroy siblings,
    // which would upset a walk along the live chain. The IsWindow test below skips those that have
    // gone.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    for (HWND c : children)
    {
        if (!::IsWindow(c))
            continue;
        UINT id = (UINT)::GetDlgCtrlID(c);
        // Remembered, not placed, since its rectangle is known only after the bars have taken
        // theirs. This test comes first, so the left-over window is never treated as a bar even if
        // its id lies in the range.
        if (id == leftOver)
            left = c;
        else if (id >= first && id <= last && CWnd::FromHandlePermanent(c))
            ::SendMessage(c, WM_SIZEPARENT, 0, (LPARAM)&layout);
    }
    if (query)
    {
        if (rectParam)
        {
            // A stretched query reports the space left after the bars; otherwise the answer is the
            // bars' combined size, placed at the origin.
            if (stretch)
                ::CopyRect(rectParam, &layout.rect);
            else
                ::SetRect(rectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
        }
        return;
    }
    // Here rectParam holds four margins, not a rectangle: left 2 and right 3 turn a span of 0 to
    // 100 into 2 to 97.
    if ((flag & reposExtra) && rectParam)
    {
        layout.rect.left += rectParam->left;
        layout.rect.top += rectParam->top;
        layout.rect.right -= rectParam->right;
        layout.rect.bottom -= rectParam->bottom;
    }
    // Bars or margins larger than the window would leave a negative size; it becomes zero instead.
    if (layout.rect.right < layout.rect.left)
        layout.rect.right = layout.rect.left;
    if (layout.rect.bottom < layout.rect.top)
        layout.rect.bottom = layout.rect.top;
    if (left && !(flag & reposNoPosLeftOver))
        AfxRepositionWindow(&layout, left, &layout.rect);
    ::EndDeferWindowPos(layout.hDWP);
}

// ---- CControlBar ----
IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_NCPAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_CAPTURECHANGED()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

// OnDestroy clears both pointers, so this has work to do only when they are still set at this
// point.
CControlBar::~CControlBar()
{
    // An object that goes before its window leaves no pointer behind.
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
}

void CControlBar::SetBarStyle(DWORD style)
{
    if (m_dwStyle == style)
        return;
    DWORD old = m_dwStyle;
    // Stored before the hook runs, so an override finds the new style in m_dwStyle and the old one
    // in its first argument.
    m_dwStyle = style;
    OnBarStyleChange(old, style);
}

void CControlBar::OnBarStyleChange(DWORD, DWORD)
{
    if (m_hWnd)
        Invalidate();
}

void CControlBar::EnableDocking(DWORD dockStyle)
{
    // Other bits are dropped. If nothing remains, the zero value disables both gripper dragging
    // and floating by double click.
    m_dwDockStyle = dockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
}

BOOL CControlBar::IsFloating() const
{
    return (m_dwStyle & CBRS_FLOATING) != 0;
}

BOOL CControlBar::IsVisible() const
{
    // A pending request outweighs the real window style, so callers see the state the next layout
    // will bring about.
    if (m_nStateFlags & delayHide)
        return FALSE;
    if (m_nStateFlags & delayShow)
        return TRUE;
    return m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    return m_pDockSite ? m_pDockSite : GetParentFrame();
}

// Shrinks rect from the outside in: styled borders, then the bar's margins, then the gripper. The
// gripper takes room at the left of a horizontal bar or the top of a vertical one, and none while
// floating.
void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const
{
    DWORD s = m_dwStyle;
    if (s & CBRS_BORDER_LEFT)
        rect.left += kBorderSize;
    if (s & CBRS_BORDER_TOP)
        rect.top += kBorderSize;
    if (s & CBRS_BORDER_RIGHT)
        rect.right -= kBorderSize;
    if (s & CBRS_BORDER_BOTTOM)
        rect.bottom -= kBorderSize;
    rect.left += m_cxLeftBorder;
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
    if ((s & CBRS_GRIPPER) && !(s & CBRS_FLOATING))
    {
        if (bHorz)
            rect.left += kGripperSize;
        else
            rect.top += kGripperSize;
    }
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Starting from nothing, the insets alone give the size: top and bottom borders of b each
    // leave a height of -2b, which is negated to 2b.
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, bHorz);
    // `inside` is the empty rectangle turned inside out by the borders.
    CSize size(-inside.Width(), -inside.Height());
    if (bStretch)
    {
        // Simply a length larger than any window is expected to be; OnSizeParent cuts it down to
        // the space available.
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    // A plain docked request takes its orientation from LM_HORZDOCK; others, such as the floating
    // LM_HORZ | LM_MRUWIDTH, take it from LM_HORZ. This base version does not use nLength as a
    // length.
    if (nLength == -1 && !(dwMode & (LM_MRUWIDTH | LM_COMMIT)) &&
        (dwMode & (LM_HORZDOCK | LM_VERTDOCK)))
        return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZDOCK) != 0);
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

void CControlBar::DelayShow(BOOL show)
{
    // Both bits are cleared first, so they are never set together, and asking for the state the
    // window already has cancels a pending change.
    m_nStateFlags &= ~(delayHide | delayShow);
    BOOL visible = m_hWnd && (GetStyle() & WS_VISIBLE);
    if (show && !visible)
        m_nStateFlags |= delayShow;
    else if (!show && visible)
        m_nStateFlags |= delayHide;
}

DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS* layout)
{
    // The result describes the bar as it will be once any pending change is applied, so measuring
    // and real passes reserve the same space.
    DWORD style = (m_dwStyle & CBRS_ALL) | (GetStyle() & WS_VISIBLE);
    if (m_nStateFlags & (delayHide | delayShow))
    {
        BOOL show = (m_nStateFlags & delayShow) != 0;
        style = show ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
        if (layout->hDWP)
        {
            // Applied with this layout; a measuring pass leaves it pending.
            m_nStateFlags &= ~(delayHide | delayShow);
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                               (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        }
    }
    return style;
}

// Takes the bar's strip from the shared rectangle. The order of calls matters: each bar sees just
// what earlier ones left.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lp)
{
    auto* layout = (AFX_SIZEPARENTPARAMS*)lp;
    if (!layout)
        return 0;
    DWORD style = RecalcDelayShow(layout);
    // A hidden bar, or one without an alignment, leaves the rectangle and the totals untouched.
    if (!(style & WS_VISIBLE) || !(style & CBRS_ALIGN_ANY))
        return 0;
    CRect rect(layout->rect);
    CSize avail = rect.Size();
    DWORD mode = layout->bStretch ? LM_STRETCH : 0;
    if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && (m_dwStyle & CBRS_FLOATING))
        mode |= LM_HORZ | LM_MRUWIDTH;
    else if (style & CBRS_ORIENT_HORZ)
        mode |= LM_HORZ | LM_HORZDOCK;
    else
        mode |= LM_VERTDOCK;
    CSize size = CalcDynamicLayout(-1, mode);
    // Limits the size to what is left: a stretched width of 32767 in a 640-pixel area becomes 640,
    // and a negative size becomes 0.
    size.cx = std::max<LONG>(0, std::min<LONG>(size.cx, avail.cx));
    size.cy = std::max<LONG>(0, std::min<LONG>(size.cy, avail.cy));
    if (style & CBRS_ORIENT_HORZ)
    {
        // Horizontal bars stack, so heights add up while the widest sets the width: 640x28 and
        // 640x20 total 640x48. Vertical bars do the same with the axes swapped.
        layout->sizeTotal.cy += size.cy;
        layout->sizeTotal.cx = std::max<LONG>(layout->sizeTotal.cx, size.cx);
        if (style & CBRS_ALIGN_TOP)
            layout->rect.top += size.cy;
        else
        {
            // With the free area ending at 480, a bar 20 high starts at 460, and 460 is the new
            // bottom for the bars that follow.
            rect.top = rect.bottom - size.cy;
            layout->rect.bottom -= size.cy;
        }
    }
    else
    {
        layout->sizeTotal.cx += size.cx;
        layout->sizeTotal.cy = std::max<LONG>(layout->sizeTotal.cy, size.cy);
        if (style & CBRS_ALIGN_LEFT)
            layout->rect.left += size.cx;
        else
        {
            rect.left = rect.right - size.cx;
            layout->rect.right -= size.cx;
        }
    }
    // The bar gets its own size even when that is shorter than the strip; the rest of the strip is
    // still gone from the shared rectangle.
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    // Does nothing in a measuring pass, where the totals above are the whole result.
    AfxRepositionWindow(layout, m_hWnd, &rect);
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wp, LPARAM)
{
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    // The owner frame when there is one (an MDI frame routes on to its
    // active child), else the frame the bar lies in.
    CFrameWnd* target = nullptr;
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER))
        target = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(owner));
    // Also reached when there is an owner but it is not a CFrameWnd, as the cast then gives null.
    if (!target)
        target = GetDockingFrame();
    if (target)
        OnUpdateCmdUI(target, (BOOL)wp);
    return 0;
}

// Forwards what the bar's child controls send, so the frame can handle a button as if it were its
// own child. The owner's result is returned to the sender, which matters for WM_NOTIFY.
LRESULT CControlBar::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    {
        // The bar's own map first, then its owner (the frame) gets what its
        // children send.
        LRESULT r = 0;
        if (OnWndMsg(msg, wp, lp, &r))
            return r;
        // The owner SetOwner named, else the window's owner, the dock
        // site, the parent.
        HWND owner = m_hWndOwner && ::IsWindow(m_hWndOwner) ? m_hWndOwner : nullptr;
        if (!owner)
            owner = ::GetWindow(m_hWnd, GW_OWNER);
        if (!owner && m_pDockSite)
            owner = m_pDockSite->m_hWnd;
        if (!owner)
            owner = ::GetParent(m_hWnd);
        // Sending to itself would come straight back here and recurse without end.
        if (owner && owner != m_hWnd)
            return ::SendMessage(owner, msg, wp, lp);
        return DefWindowProc(msg, wp, lp);
    }
    }
    return CWnd::WindowProc(msg, wp, lp);
}

int CControlBar::OnCreate(LPCREATESTRUCT)
{
    // A failed creation stops here, before the frame has been told about the bar.
    if (Default() == -1)
        return -1;
    // A bar created in a frame belongs to it.
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
    {
        m_pDockSite = frame;
        frame->AddControlBar(this);
    }
    return 0;
}

void CControlBar::OnDestroy()
{
    // Capture is given back while the window still exists.
    if (m_bDragging && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_bDragging = FALSE;
    // The window goes: the frame and the dock bar forget the bar (and it
    // them, as the frame may go before the object).
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    // Cleared so that the destructor does not remove the bar a second time.
    m_pDockBar = nullptr;
    m_pDockSite = nullptr;
    Default();
}

void CControlBar::PostNcDestroy()
{
    // Nothing may touch the object after this. Set m_bAutoDelete only for bars allocated with new.
    if (m_bAutoDelete)
        delete this;
}

BOOL CControlBar::OnEraseBkgnd(CDC* dc)
{
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
    // Reports the background as done, so no further erasing follows.
    return TRUE;
}

void CControlBar::OnPaint()
{
    CPaintDC dc(this);
    // Derived bars can change the drawing by overriding DoPaint; the CPaintDC here already takes
    // care of validating the window.
    DoPaint(&dc);
}

void CControlBar::OnNcPaint()
{
    // Whatever a derived bar keeps outside its client area is button face.
    CRect w;
    GetWindowRect(&w);
    CRect c;
    GetClientRect(&c);
    ClientToScreen(&c);
    // Equal rectangles mean there is no non-client area to paint.
    if (::EqualRect(&w, &c))
        return;
    // A window DC has its origin at the window's top-left corner, so both rectangles are shifted
    // there. The client one goes first, because shifting w sets its left and top to zero.
    c.OffsetRect(-w.left, -w.top);
    w.OffsetRect(-w.left, -w.top);
    CWindowDC dc(this);
    // Keeps the fill below off the client area, which OnPaint draws.
    dc.ExcludeClipRect(&c);
    dc.FillSolidRect(&w, ::GetSysColor(COLOR_BTNFACE));
}

void CControlBar::DoPaint(CDC* dc)
{
    CRect r;
    GetClientRect(&r);
    // Moves r inward past the borders. DrawGripper ignores the rectangle it is given and works out
    // its own place.
    DrawBorders(dc, r);
    DrawGripper(dc, r);
}

void CControlBar::DrawBorders(CDC* dc, CRect& rect)
{
    // Each edge named in the style is an etched line: shadow, then
    // highlight, so the bar looks set into the frame.
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    DWORD s = m_dwStyle;
    if (s & CBRS_BORDER_TOP)
    {
        dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, shadow);
        dc->FillSolidRect(rect.left, rect.top + 1, rect.Width(), 1, light);
        // rect shrinks after each edge, so the left and right lines, drawn last, run between the
        // top and bottom ones instead of crossing them.
        rect.top += kBorderSize;
    }
    if (s & CBRS_BORDER_BOTTOM)
    {
        dc->FillSolidRect(rect.left, rect.bottom - 2, rect.Width(), 1, shadow);
        dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, light);
        rect.bottom -= kBorderSize;
    }
    if (s & CBRS_BORDER_LEFT)
    {
        dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), shadow);
        dc->FillSolidRect(rect.left + 1, rect.top, 1, rect.Height(), light);
        rect.left += kBorderSize;
    }
    if (s & CBRS_BORDER_RIGHT)
    {
        dc->FillSolidRect(rect.right - 2, rect.top, 1, rect.Height(), shadow);
        dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), light);
        rect.right -= kBorderSize;
    }
}

// Gives the gripper in client coordinates, for both drawing and hit testing. The insets must match
// CalcInsideRect, or the gripper would overlap the bar's content. No gripper, a floating bar or no
// window gives an empty rectangle, which no point can hit.
CRect CControlBar::GetGripperRect() const
{
    if (!(m_dwStyle & CBRS_GRIPPER) || (m_dwStyle & CBRS_FLOATING) || !m_hWnd)
        return CRect(0, 0, 0, 0);
    CRect r;
    GetClientRect(&r);
    DWORD s = m_dwStyle;
    if (s & CBRS_BORDER_LEFT)
        r.left += kBorderSize;
    if (s & CBRS_BORDER_TOP)
        r.top += kBorderSize;
    if (s & CBRS_BORDER_RIGHT)
        r.right -= kBorderSize;
    if (s & CBRS_BORDER_BOTTOM)
        r.bottom -= kBorderSize;
    // On a vertical bar the gripper lies across the top; otherwise it stands at the left over the
    // full inner height.
    if (s & CBRS_ORIENT_VERT)
        return CRect(r.left + m_cxLeftBorder, r.top + m_cyTopBorder, r.right - m_cxRightBorder,
                     r.top + m_cyTopBorder + kGripperSize);
    return CRect(r.left + m_cxLeftBorder, r.top + m_cyTopBorder,
                 r.left + m_cxLeftBorder + kGripperSize, r.bottom - m_cyBottomBorder);
}

void CControlBar::DrawGripper(CDC* dc, const CRect&)
{
    CRect g = GetGripperRect();
    if (g.IsRectEmpty())
        return;
    // A raised line three pixels thick along the bar's short side.
    CRect line = (m_dwStyle & CBRS_ORIENT_VERT) ? CRect(g.left, g.top + 2, g.right, g.top + 5)
                                                : CRect(g.left + 2, g.top, g.left + 5, g.bottom);
    dc->Draw3dRect(&line, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
}

void CControlBar::OnWindowPosChanged(WINDOWPOS* wp)
{
    Default();
    // Borders and gripper follow the size.
    if (!(wp->flags & SWP_NOSIZE))
        Invalidate();
}

// ---- dragging by the gripper ----
void CControlBar::OnLButtonDown(UINT, CPoint pt)
{
    // A drag needs a bar that may dock, is docked now and was pressed on its gripper; other
    // presses get the default handling.
    if (m_dwDockStyle && m_pDockSite && m_pDockBar && !IsFloating() &&
        GetGripperRect().PtInRect(pt))
    {
        m_bDragging = TRUE;
        m_ptDragStart = pt;
        // With the capture the button release arrives here even outside the bar, and the drop
        // depends on that.
        SetCapture();
        return;
    }
    Default();
}

void CControlBar::OnMouseMove(UINT, CPoint)
{
    Default();
}

void CControlBar::OnLButtonUp(UINT, CPoint pt)
{
    if (!m_bDragging)
    {
        Default();
        return;
    }
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at
    // once and OnCaptureChanged would otherwise find a drag still running.
    m_bDragging = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The edge the pointer was released at gets the bar, when both the bar
    // and the frame allow it there.
    CPoint screen = pt;
    // The release point is relative to this bar and may lie far outside it; the frame looks up the
    // dock bar by screen position.
    ClientToScreen(&screen);
    CFrameWnd* frame = m_pDockSite;
    if (!frame)
        return;
    CDockBar* target = frame->DockBarFromPoint(screen);
    // An alignment bit has to be set in both styles: a bar allowed at top and bottom is refused by
    // a dock bar at the left. Dropping on the present dock bar changes nothing.
    if (target && target != m_pDockBar && (target->m_dwStyle & m_dwDockStyle & CBRS_ALIGN_ANY))
    {
        frame->DockControlBar(this, target, nullptr);
        frame->RecalcLayout();
    }
}

void CControlBar::OnCaptureChanged(CWnd* wnd)
{
    // Losing the mouse to another window ends a drag with no change.
    if (m_bDragging && (!wnd || wnd->m_hWnd != m_hWnd))
        m_bDragging = FALSE;
    Default();
}

void CControlBar::OnLButtonDblClk(UINT, CPoint)
{
    // A bar that may dock floats on a double click, and a floating one goes
    // back to the edge it came from.
    CFrameWnd* frame = m_pDockSite;
    if (!frame || !m_dwDockStyle || !m_pDockBar)
    {
        Default();
        return;
    }
    if (IsFloating())
    {
        // Without a remembered dock bar that still exists in the frame, the double click leaves
        // the bar floating.
        if (m_nLastDockId && frame->GetDockBar(m_nLastDockId))
        {
            frame->DockControlBar(this, m_nLastDockId);
            frame->RecalcLayout();
        }
        return;
    }
    CRect r;
    GetWindowRect(&r);
    // The bar starts floating at the screen position it had while docked, and the alignment passed
    // on keeps it vertical or horizontal.
    frame->FloatControlBar(this, r.TopLeft(),
                           (m_dwStyle & CBRS_ORIENT_VERT) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP);
}

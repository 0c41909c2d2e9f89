/*
 * Runs a dialog bar that remembers its docked size, hosts another window in its client area and,
 * when docked with CBRS_SIZE_DYNAMIC, can be resized by dragging a border. The docked width and
 * height are the shared state: creation, SetBarSize, SetInPlaceWnd and a finished drag write them,
 * and CalcFixedLayout hands them to the frame. A drag goes from OnNcHitTest through
 * OnNcLButtonDown and OnMouseMove to EndDrag, which applies the size on button-up and drops it on
 * lost capture. The frame lock and the inverted tracker both need their matching second call.
 */
#include "controls/FlexDialogBar.h"

#include <algorithm>

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

IMPLEMENT_DYNAMIC(CFlexDialogBar, CDialogBar)

BEGIN_MESSAGE_MAP(CFlexDialogBar, CDialogBar)
ON_WM_NCCALCSIZE()
ON_WM_NCHITTEST()
ON_WM_NCPAINT()
ON_WM_SETCURSOR()
ON_WM_NCLBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_WINDOWPOSCHANGED()
ON_WM_SIZE()
END_MESSAGE_MAP()

CFlexDialogBar::CFlexDialogBar() = default;
CFlexDialogBar::~CFlexDialogBar() = default;

BOOL CFlexDialogBar::Create(CWnd* parent, UINT idTemplate, UINT style, UINT id)
{
    BOOL ok = CDialogBar::Create(parent, idTemplate, style, id);
    // The base has filled m_sizeDefault from the template by now. Both docked sizes are
    // overwritten here, so SetBarSize has to come after creation to have a lasting effect.
    m_dockedWidth = m_sizeDefault.cx;
    m_dockedHeight = m_sizeDefault.cy;
    return ok;
}

BOOL CFlexDialogBar::CreateIndirect(CWnd* parent, const DialogTemplate* tpl, UINT style, UINT id,
                                    HINSTANCE module)
{
    BOOL ok = CDialogBar::CreateIndirect(parent, tpl, style, id, module);
    m_dockedWidth = m_sizeDefault.cx;
    m_dockedHeight = m_sizeDefault.cy;
    return ok;
}

// ---- layout ----
CSize CFlexDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The docked size applies across the bar; along it the bar takes the template's length, or
    // 32767 to fill the row when stretched.
    if (bHorz)
        return CSize(bStretch ? 32767 : m_sizeDefault.cx, m_dockedHeight);
    return CSize(m_dockedWidth, bStretch ? 32767 : m_sizeDefault.cy);
}

CSize CFlexDialogBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    // A length of -1 with a dock flag is a query for the docked layout, so the frame is asked for
    // a later recalculation; the size itself comes from the base.
    if (nLength == -1 && (dwMode & (LM_HORZDOCK | LM_VERTDOCK)))
        if (CFrameWnd* frame = GetDockingFrame())
            frame->DelayRecalcLayout(TRUE);
    return CDialogBar::CalcDynamicLayout(nLength, dwMode);
}

void CFlexDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

void CFlexDialogBar::SetBarSize(int width, int height)
{
    // A value of 15 or less leaves that dimension unchanged: SetBarSize(200, 0) sets the width
    // alone.
    if (width > 15)
        m_dockedWidth = width;
    if (height > 15)
        m_dockedHeight = height;
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, m_dockedWidth, m_dockedHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFlexDialogBar::GetAttachClientRect(RECT* out)
{
    if (!out)
        return;
    RECT r;
    GetClientRect(&r);
    r.left += m_cxLeftBorder;
    r.right -= m_cxRightBorder;
    r.top += m_cyTopBorder + 1;
    r.bottom -= m_cyBottomBorder;
    *out = r;
}

// ---- the in-place window ----
CWnd* CFlexDialogBar::GetInPlaceWnd() const
{
    // Just the handle is kept, so a window destroyed elsewhere is noticed here and reported as
    // null.
    if (!m_inPlace || !::IsWindow(m_inPlace))
        return nullptr;
    // A window without a permanent object gets a temporary CWnd, so callers use the pointer at
    // once and do not store it.
    CWnd* w = CWnd::FromHandlePermanent(m_inPlace);
    return w ? w : CWnd::FromHandle(m_inPlace);
}

void CFlexDialogBar::PlaceInPlace()
{
    CWnd* w = GetInPlaceWnd();
    if (!w)
        return;
    RECT r;
    GetAttachClientRect(&r);
    w->MoveWindow(&r);
}

void CFlexDialogBar::SetInPlaceWnd(CWnd* wnd, BOOL fit)
{
    // The previous window is hidden, not destroyed, and remains a child of the bar. A null wnd
    // therefore simply empties the bar.
    if (CWnd* old = GetInPlaceWnd())
        old->ShowWindow(SW_HIDE);
    m_inPlace = nullptr;
    if (!wnd || !::IsWindow(wnd->GetSafeHwnd()))
        return;
    m_inPlace = wnd->m_hWnd;
    wnd->SetParent(this);
    if (fit)
    {
        CRect bar, want;
        GetWindowRect(&bar);
        wnd->GetWindowRect(&want);
        RECT attach;
        GetAttachClientRect(&attach);
        // The bar must exceed the window by what surrounds the attach area. For a window 200 wide,
        // in a bar 120 wide with an attach area of 110, the width becomes 200 + 120 - 110 = 210.
        m_dockedWidth = want.Width() + bar.Width() - (attach.right - attach.left);
        m_dockedHeight = want.Height() + bar.Height() - (attach.bottom - attach.top);
        SetWindowPos(nullptr, 0, 0, m_dockedWidth, m_dockedHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // If the bar already had this size no WM_SIZE arrives, so the window is placed explicitly.
        PlaceInPlace();
    }
    else
    {
        PlaceInPlace();
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    wnd->ShowWindow(SW_SHOW);
}

BOOL CFlexDialogBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The hosted window gets the first chance at a command, and the bar sees what it leaves.
    if (CWnd* w = GetInPlaceWnd())
        if (w->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CDialogBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFlexDialogBar::NotifyInPlace(UINT code)
{
    if (!m_inPlace || !::IsWindow(m_inPlace))
        return;
    // The header lives on the stack, which is enough because SendMessage returns after the window
    // has handled it; the receiver must not keep the pointer.
    NMHDR nm{m_hWnd, (UINT_PTR)GetDlgCtrlID(), code};
    ::SendMessage(m_inPlace, WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
}

void CFlexDialogBar::OnSize(UINT type, int cx, int cy)
{
    CDialogBar::OnSize(type, cx, cy);
    RECT c;
    GetClientRect(&c);
    if (!::IsRectEmpty(&c))
        PlaceInPlace();
}

void CFlexDialogBar::OnWindowPosChanged(WINDOWPOS* wp)
{
    CDialogBar::OnWindowPosChanged(wp);
    if (wp->flags & SWP_SHOWWINDOW)
        NotifyInPlace(FLEXBAR_SHOWN);
    if (wp->flags & SWP_HIDEWINDOW)
        NotifyInPlace(FLEXBAR_HIDDEN);
    // The SetWindowPos below brings this handler in again. The guard stops that inner call here,
    // which would otherwise repeat without end.
    if (m_flags & kRefreshGuard)
        return;
    m_flags |= kRefreshGuard;
    SetWindowPos(nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_flags &= ~kRefreshGuard;
}

// ---- the sizing border ----
bool CFlexDialogBar::HasSizer() const
{
    return (m_dwStyle & CBRS_SIZE_DYNAMIC) && !(m_dwStyle & CBRS_FLOATING);
}

RECT CFlexDialogBar::SizerRect() const
{
    RECT none{0, 0, 0, 0};
    if (!HasSizer() || !m_hWnd)
        return none;
    // The strip is in window coordinates, on the edge facing away from the docked side. A
    // left-docked bar 200 wide has it from 200 - kSizer to 200. An empty rectangle means no
    // border, and callers test for that.
    CRect w;
    GetWindowRect(&w);
    int cx = w.Width(), cy = w.Height();
    DWORD a = Alignment();
    if (a & CBRS_ALIGN_LEFT)
        return RECT{cx - kSizer, 0, cx, cy};
    if (a & CBRS_ALIGN_TOP)
        return RECT{0, cy - kSizer, cx, cy};
    if (a & CBRS_ALIGN_RIGHT)
        return RECT{0, 0, kSizer, cy};
    if (a & CBRS_ALIGN_BOTTOM)
        return RECT{0, 0, cx, kSizer};
    return none;
}

void CFlexDialogBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    if (!params || !HasSizer())
        return; // no borders at all
    // The client area gives up kSizer on the same edge SizerRect uses; the two must agree, or the
    // strip would be painted over the client. The std::max calls stop a bar thinner than kSizer
    // from getting a negative extent.
    RECT& r = params->rgrc[0];
    DWORD a = Alignment();
    if (a & CBRS_ALIGN_LEFT)
        r.right -= kSizer;
    else if (a & CBRS_ALIGN_TOP)
        r.bottom -= kSizer;
    else if (a & CBRS_ALIGN_RIGHT)
        r.left += kSizer;
    else if (a & CBRS_ALIGN_BOTTOM)
        r.top += kSizer;
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
}

LRESULT CFlexDialogBar::OnNcHitTest(CPoint pt)
{
    RECT s = SizerRect();
    if (!::IsRectEmpty(&s))
    {
        CRect w;
        // HTSIZE is what OnSetCursor and OnNcLButtonDown look for to recognise the border.
        GetWindowRect(&w);
        ::OffsetRect(&s, w.left, w.top);
        if (::PtInRect(&s, pt))
            return HTSIZE;
    }
    return CDialogBar::OnNcHitTest(pt);
}

void CFlexDialogBar::OnNcPaint()
{
    CDialogBar::OnNcPaint();
    RECT s = SizerRect();
    if (::IsRectEmpty(&s))
        return;
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    HBRUSH b = CreateSolidBrush(kSizerColor);
    FillRect(dc, &s, b);
    DeleteObject(b);
    ::ReleaseDC(m_hWnd, dc);
}

BOOL CFlexDialogBar::OnSetCursor(CWnd* wnd, UINT hit, UINT msg)
{
    if (hit == HTSIZE && !(m_flags & kDragging))
    {
        // A bar docked along the top or bottom changes its height, hence the vertical cursor.
        UINT id = IsHorzDocked() ? IDC_BAR_SIZE_VERT : IDC_BAR_SIZE_HORZ;
        if (HCURSOR c = ::LoadCursor(ControlsModule(), MAKEINTRESOURCE(id)))
        {
            ::SetCursor(c);
            return TRUE;
        }
    }
    return CDialogBar::OnSetCursor(wnd, hit, msg);
}

void CFlexDialogBar::OnNcLButtonDown(UINT hit, CPoint pt)
{
    if (hit == HTSIZE && HasSizer())
    {
        StartDrag();
        return;
    }
    CDialogBar::OnNcLButtonDown(hit, pt);
}

void CFlexDialogBar::StartDrag()
{
    // Capture brings later mouse messages here even outside the bar. Pending painting is finished
    // before the frame's updates are locked.
    SetCapture();
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (CFrameWnd* frame = GetDockingFrame())
        frame->LockWindowUpdate();
    // The border in client coordinates.
    RECT s = SizerRect();
    CRect w;
    GetWindowRect(&w);
    // Mouse moves arrive in client coordinates, so the strip is converted to them. On a
    // right-docked bar the client starts kSizer after the window edge, so the strip runs from
    // -kSizer to 0.
    POINT origin{0, 0};
    ClientToScreen(&origin);
    ::OffsetRect(&s, w.left - origin.x, w.top - origin.y);
    m_tracker = s;
    m_start = POINT{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
    m_flags |= kDragging;
    DrawTracker();
}

void CFlexDialogBar::DrawTracker()
{
    CFrameWnd* frame = GetDockingFrame();
    if (!frame || !frame->m_hWnd)
        return;
    // Bar client coordinates -> the frame's window coordinates.
    RECT r = m_tracker;
    ::MapWindowPoints(m_hWnd, nullptr, (LPPOINT)&r, 2);
    CRect fw;
    frame->GetWindowRect(&fw);
    ::OffsetRect(&r, -fw.left, -fw.top);
    ::InflateRect(&r, -1, -1);
    HDC dc = ::GetWindowDC(frame->m_hWnd);
    if (!dc)
        return;
    CBrush* halftone = CDC::GetHalftoneBrush();
    HGDIOBJ old =
        SelectObject(dc, halftone ? halftone->GetSafeHandle() : GetStockObject(GRAY_BRUSH));
    // PATINVERT is an XOR, so drawing the same rectangle twice restores the pixels. Each move of
    // m_tracker therefore needs one draw before it and one after.
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
    SelectObject(dc, old);
    ::ReleaseDC(frame->m_hWnd, dc);
}

void CFlexDialogBar::OnMouseMove(UINT flags, CPoint pt)
{
    if (!(m_flags & kDragging) || (m_dwStyle & CBRS_FLOATING))
    {
        CDialogBar::OnMouseMove(flags, pt);
        return;
    }
    DrawTracker();
    // The strip moves along the sizing axis alone, its centre following the pointer: from 196 to
    // 200 with the pointer at 250, it shifts by 250 - 198 = 52.
    if (IsHorzDocked())
        ::OffsetRect(&m_tracker, 0, pt.y - (m_tracker.top + m_tracker.bottom) / 2);
    else
        ::OffsetRect(&m_tracker, pt.x - (m_tracker.left + m_tracker.right) / 2, 0);
    DrawTracker();
}

void CFlexDialogBar::OnLButtonUp(UINT flags, CPoint pt)
{
    if (m_flags & kDragging)
        EndDrag(true);
    else
        CDialogBar::OnLButtonUp(flags, pt);
}

void CFlexDialogBar::OnCaptureChanged(CWnd* wnd)
{
    // Capture going to another window, or to none, cancels the drag and leaves the docked size as
    // it was.
    if ((m_flags & kDragging) && (!wnd || wnd->m_hWnd != m_hWnd))
        EndDrag(false);
    CDialogBar::OnCaptureChanged(wnd);
}

int CFlexDialogBar::DraggedSize(DWORD align, int size, POINT start, POINT c, int frameExtent)
{
    // Moving away from the docked edge enlarges the bar. From size 200 and start 198, a centre at
    // 248 gives 250 on the left; on the right the sign is reversed and gives 150.
    int n = size;
    if (align & CBRS_ALIGN_LEFT)
        n = size + (c.x - start.x);
    else if (align & CBRS_ALIGN_TOP)
        n = size + (c.y - start.y);
    else if (align & CBRS_ALIGN_RIGHT)
        n = size + (start.x - c.x);
    else if (align & CBRS_ALIGN_BOTTOM)
        n = size + (start.y - c.y);
    // Growth is capped at frameExtent beyond the present size, so an extent of 0 permits shrinking
    // alone. The floor of kMinSize is applied last and wins over the cap.
    int limit = size + frameExtent;
    n = std::min(n, limit);
    if (n < kMinSize || limit < kMinSize)
        n = kMinSize;
    return n;
}

void CFlexDialogBar::EndDrag(bool apply)
{
    POINT centre{(m_tracker.left + m_tracker.right) / 2, (m_tracker.top + m_tracker.bottom) / 2};
    // This second draw erases the tracker, so it comes before the unlock and before any new
    // layout.
    DrawTracker();
    CFrameWnd* frame = GetDockingFrame();
    if (frame)
        frame->UnlockWindowUpdate();
    // The flag is cleared before the capture is released, because ReleaseCapture triggers
    // OnCaptureChanged, which would otherwise end the drag a second time.
    m_flags &= ~kDragging;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!apply)
        return;
    RECT fc{0, 0, 0, 0};
    if (frame)
        frame->GetClientRect(&fc);
    bool horz = IsHorzDocked();
    // The reference picks the one dimension being dragged, so the new size lands in the member
    // CalcFixedLayout reads at the delayed layout.
    int& size = horz ? m_dockedHeight : m_dockedWidth;
    size = DraggedSize(Alignment(), size, m_start, centre, horz ? fc.bottom : fc.right);
    if (frame)
        frame->DelayRecalcLayout(TRUE);
}

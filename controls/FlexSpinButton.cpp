/*
 * Runs a two-arrow spin button whose steps go to its parent edit. A press picks an arrow, captures
 * the mouse and sends UDN_DELTAPOS to the parent; the reflected notification reaches OnDeltapos,
 * which calls Increase on the edit. A timer repeats this while the arrow is held. The handlers
 * share m_pressed (-1 upper, 1 lower, 0 idle) and m_over, and both button release and lost capture
 * end the press through StopRepeat.
 */
#include "controls/FlexSpinButton.h"

#include "controls/FlexEdit.h"

BEGIN_MESSAGE_MAP(CFlexSpinButton, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_CAPTURECHANGED()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDeltapos)
END_MESSAGE_MAP()

BOOL CFlexSpinButton::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
                                     (HBRUSH)(COLOR_BTNFACE + 1));
    RECT r = rect;
    // A rectangle without height also counts as empty, so its width is replaced too.
    if (IsRectEmpty(&r))
        r.right = r.left + kDefaultWidth;
    return CWnd::Create(cls, "", style | WS_CHILD, r, parent, id);
}

// The object deletes itself with its window: allocate it with new and don't touch it afterwards.
void CFlexSpinButton::PostNcDestroy()
{
    CWnd::PostNcDestroy();
    delete this;
}

void CFlexSpinButton::Propose(int delta)
{
    // The notification goes to the parent edit, which reflects it back here.
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = 0;
    nm.iDelta = delta;
    ::SendMessage(::GetParent(m_hWnd), WM_NOTIFY, (WPARAM)nm.hdr.idFrom, (LPARAM)&nm);
}

namespace
{
// A held arrow steps again after 500 ms, then every 50 ms, while the cursor
// stays on it, as the up-down control does.
const UINT_PTR kRepeatTimer = 0xFFF1;
const UINT kFirstRepeat = 500, kRepeat = 50;

int ArrowAt(CWnd* w, CPoint pt)
{
    RECT c;
    w->GetClientRect(&c);
    if (!PtInRect(&c, pt))
        return 0;
    // With a height of 21 the half is 10: y 0 to 9 gives -1, 10 to 20 gives 1.
    return pt.y < (c.bottom - c.top) / 2 ? -1 : 1;
}
} // namespace

void CFlexSpinButton::OnLButtonDown(UINT, CPoint pt)
{
    ::SetFocus(::GetParent(m_hWnd));
    // No range set: the upper arrow proposes -1, the lower +1.
    m_pressed = ArrowAt(this, pt);
    if (!m_pressed)
        return;
    m_over = true;
    Invalidate(FALSE);
    SetCapture();
    Propose(m_pressed);
    // Propose returns only after the step is handled; if the press ended meanwhile, m_pressed is 0
    // and no timer may start.
    if (m_hWnd && m_pressed)
        SetTimer(kRepeatTimer, kFirstRepeat, nullptr);
}

void CFlexSpinButton::OnLButtonDblClk(UINT flags, CPoint pt)
{
    // With CS_DBLCLKS the second of two quick presses arrives as a double-click and must step as
    // well.
    OnLButtonDown(flags, pt);
}

void CFlexSpinButton::OnMouseMove(UINT, CPoint pt)
{
    if (!m_pressed)
        return;
    bool over = ArrowAt(this, pt) == m_pressed;
    if (over != m_over)
    {
        m_over = over;
        Invalidate(FALSE);
    }
}

void CFlexSpinButton::OnTimer(UINT_PTR id)
{
    if (id != kRepeatTimer)
        return;
    if (!m_pressed)
    {
        KillTimer(kRepeatTimer);
        return;
    }
    // The same id replaces the 500 ms timer. Restarting before Propose lets a press that ends
    // during the step kill it for good.
    SetTimer(kRepeatTimer, kRepeat, nullptr);
    if (m_over)
        Propose(m_pressed);
}

void CFlexSpinButton::StopRepeat()
{
    if (!m_pressed)
        return;
    m_pressed = 0;
    KillTimer(kRepeatTimer);
    Invalidate(FALSE);
}

void CFlexSpinButton::OnLButtonUp(UINT, CPoint)
{
    // Read before StopRepeat clears it. ReleaseCapture then triggers OnCaptureChanged, whose
    // StopRepeat finds 0 and returns.
    bool held = m_pressed != 0;
    StopRepeat();
    if (held && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CFlexSpinButton::OnCaptureChanged(CWnd*)
{
    StopRepeat();
}

void CFlexSpinButton::OnDeltapos(NMHDR* hdr, LRESULT* result)
{
    NMUPDOWN* nm = (NMUPDOWN*)hdr;
    HWND parent = ::GetParent(m_hWnd);
    CFlexEdit* edit = dynamic_cast<CFlexEdit*>(CWnd::FromHandlePermanent(parent));
    // The sign flips: the upper arrow's -1 becomes Increase(1).
    if (edit && ::IsWindowEnabled(parent))
        edit->Increase(-nm->iDelta);
    *result = 1; // the button keeps no position of its own
}

BOOL CFlexSpinButton::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area, so erasing would only add flicker.
    return TRUE;
}

void CFlexSpinButton::OnPaint()
{
    CPaintDC pdc(this);
    HDC dc = pdc.GetSafeHdc();
    RECT c;
    GetClientRect(&c);
    int mid = (c.bottom - c.top) / 2;
    RECT up{c.left, c.top, c.right, mid}, down{c.left, mid, c.right, c.bottom};
    HBRUSH frame = CreateSolidBrush(0x999999);
    FillRect(dc, &up, GetSysColorBrush(m_pressed < 0 ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FillRect(dc, &down, GetSysColorBrush(m_pressed > 0 ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FrameRect(dc, &up, frame);
    FrameRect(dc, &down, frame);
    DeleteObject(frame);
    HBRUSH arrow = CreateSolidBrush(IsWindowEnabled() ? GetSysColor(COLOR_BTNTEXT)
                                                      : GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ oldBrush = SelectObject(dc, arrow);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    int cx = (c.left + c.right) / 2;
    // Without a pen, Polygon leaves out the right edge, hence +4 against -3.
    POINT a[3] = {{cx, up.top + 2}, {cx - 3, up.bottom - 2}, {cx + 4, up.bottom - 2}};
    POINT b[3] = {{cx - 3, down.top + 2}, {cx + 4, down.top + 2}, {cx, down.bottom - 2}};
    Polygon(dc, a, 3);
    Polygon(dc, b, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(arrow);
}

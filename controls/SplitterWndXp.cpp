#include "controls/SplitterWndXp.h"

namespace
{
HWND ItemOf(CWnd* dialog, DWORD id)
{
    return dialog && dialog->m_hWnd ? ::GetDlgItem(dialog->m_hWnd, (int)id) : nullptr;
}

// The bar's background brush: replaced by a new colour, freed on detach.
void FreeBrush(HBRUSH& brush)
{
    if (brush)
        DeleteObject(brush);
    brush = nullptr;
}

void ReplaceBrush(HBRUSH& brush, COLORREF color)
{
    FreeBrush(brush);
    brush = CreateSolidBrush(color);
}

// What both bars do, each handing in its own fields.

// Subclasses the dialog's control as the bar and keeps the dialog and the
// orientation (0 derives it from the control's shape); 0 on failure, else 1.
int BindBar(CWnd* bar, CWnd* dialog, DWORD id, DWORD orientation, CWnd*& barDialog,
            DWORD& barOrientation)
{
    if (!dialog || !dialog->m_hWnd)
        return 0;
    HWND h = ::GetDlgItem(dialog->m_hWnd, (int)id);
    if (!h || !bar->SubclassWindow(h))
        return 0;
    bar->ModifyStyle(0, SS_NOTIFY);
    if (orientation == 0)
    {
        RECT r;
        ::GetWindowRect(h, &r);
        orientation = (r.bottom - r.top) < (r.right - r.left) ? 1 : 2;
    }
    barDialog = dialog;
    barOrientation = orientation;
    return 1;
}

// The side flags of a control to attach, with the stretch bit; FALSE when
// the control or the bar has no window.
bool AttachFlags(HWND bar, CWnd* control, DWORD orientation, int stretch, DWORD* flags)
{
    if (!control || !::IsWindow(control->m_hWnd) || !bar)
        return false;
    *flags = splitter::SideOf(bar, control->m_hWnd, orientation);
    if (stretch)
        *flags |= splitter::kStretch;
    return true;
}

// The reflected WM_CTLCOLOR: a transparent background over the bar's brush
// (a null brush leaves the colour to the default handling).
HBRUSH BarColor(CDC* dc, HBRUSH brush)
{
    if (dc)
        dc->SetBkMode(TRANSPARENT);
    return brush;
}

// The split cursor for an oriented bar; FALSE leaves it to the default.
bool SetBarCursor(DWORD orientation)
{
    if (!orientation)
        return false;
    splitter::SetSplitCursor(orientation);
    return true;
}

// Takes the bar's rectangle in the dialog's client coordinates (screen ones
// without a dialog), where the drag starts from, and runs the drag.
void StartDrag(CWnd* bar, CWnd* dialog, DWORD orientation, RECT* barRect,
               const std::vector<splitter::Attached>& items, bool useMax, POINT press)
{
    ::GetWindowRect(bar->m_hWnd, barRect);
    if (dialog)
        ::MapWindowPoints(nullptr, dialog->m_hWnd, (LPPOINT)barRect, 2);
    splitter::Drag(bar, dialog, orientation, items, useMax, press);
}
} // namespace

// ---- CSplitterWndXp ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSplitterWndXp, CWnd)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSplitterWndXp::CSplitterWndXp() = default;
CSplitterWndXp::~CSplitterWndXp()
{
    DetachAll();
}

int CSplitterWndXp::BindWithControl(CWnd* dialog, DWORD controlId, DWORD orientation)
{
    return BindBar(this, dialog, controlId, orientation, m_pDialog, m_dwOrientation);
}

int CSplitterWndXp::SetAttachItem(CWnd* control, int stretch, int minSize)
{
    DWORD flags = 0;
    if (!AttachFlags(m_hWnd, control, m_dwOrientation, stretch, &flags))
        return 0;
    if (stretch)
        flags |= (DWORD)(minSize & 0xFFFF) << 16;
    m_attached.push_back(control->m_hWnd);
    m_flags.push_back(flags);
    return 1;
}

int CSplitterWndXp::SetAttachItem(DWORD controlId, int stretch, int minSize)
{
    HWND h = ItemOf(m_pDialog, controlId);
    return h ? SetAttachItem(CWnd::FromHandle(h), stretch, minSize) : 0;
}

void CSplitterWndXp::DetachAll()
{
    m_attached.clear();
    m_flags.clear();
    FreeBrush(m_hBrush);
}

void CSplitterWndXp::SetBkColor(COLORREF color)
{
    ReplaceBrush(m_hBrush, color);
}

HBRUSH CSplitterWndXp::CtlColor(CDC* dc, UINT)
{
    return BarColor(dc, m_hBrush);
}

BOOL CSplitterWndXp::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    return SetBarCursor(m_dwOrientation) ? TRUE : CWnd::OnSetCursor(wnd, hitTest, message);
}

void CSplitterWndXp::OnLButtonDown(UINT, CPoint point)
{
    std::vector<splitter::Attached> items;
    for (size_t i = 0; i < m_attached.size(); i++)
        items.push_back({m_attached[i], (int)(m_flags[i] >> 16), 0, m_flags[i] & 0xFFFF});
    StartDrag(this, m_pDialog, m_dwOrientation, &m_rcBar, items, false, point);
}

// ---- CFlexSplitterWnd ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CFlexSplitterWnd, CWnd)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CFlexSplitterWnd::CFlexSplitterWnd() = default;
CFlexSplitterWnd::~CFlexSplitterWnd()
{
    DetachAll();
}

int CFlexSplitterWnd::BindWithControl(CWnd* dialog, DWORD controlId, DWORD orientation)
{
    return BindBar(this, dialog, controlId, orientation, m_pDialog, m_dwOrientation);
}

int CFlexSplitterWnd::SetAttachItem(CWnd* control, int stretch, int minSize, int maxSize)
{
    DWORD flags = 0;
    if (!AttachFlags(m_hWnd, control, m_dwOrientation, stretch, &flags))
        return 0;
    if (!stretch)
        minSize = maxSize = 0;
    m_items.push_back(new splitter::Attached{control->m_hWnd, minSize, maxSize, flags});
    return 1;
}

int CFlexSplitterWnd::SetAttachItem(DWORD controlId, int stretch, int minSize, int maxSize)
{
    HWND h = ItemOf(m_pDialog, controlId);
    return h ? SetAttachItem(CWnd::FromHandle(h), stretch, minSize, maxSize) : 0;
}

void CFlexSplitterWnd::DetachAll()
{
    for (splitter::Attached* a : m_items)
        delete a;
    m_items.clear();
    FreeBrush(m_hBrush);
}

void CFlexSplitterWnd::SetBkColor(COLORREF color)
{
    ReplaceBrush(m_hBrush, color);
}

HBRUSH CFlexSplitterWnd::CtlColor(CDC* dc, UINT)
{
    return BarColor(dc, m_hBrush);
}

BOOL CFlexSplitterWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    return SetBarCursor(m_dwOrientation) ? TRUE : CWnd::OnSetCursor(wnd, hitTest, message);
}

void CFlexSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    std::vector<splitter::Attached> items;
    for (splitter::Attached* a : m_items)
        items.push_back(*a);
    StartDrag(this, m_pDialog, m_dwOrientation, &m_rcBar, items, true, point);
}

#include "controls/SplitterWndXp.h"

namespace
{
// Subclasses the dialog's control as the bar; the orientation it takes.
DWORD Bind(CWnd* bar, CWnd* dialog, DWORD id, DWORD orientation)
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
    return orientation;
}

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

// The bar's rectangle in the dialog's client coordinates (screen ones
// without a dialog), where the drag starts from.
void BarRect(HWND bar, CWnd* dialog, RECT* r)
{
    ::GetWindowRect(bar, r);
    if (dialog)
        ::MapWindowPoints(nullptr, dialog->m_hWnd, (LPPOINT)r, 2);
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
    DWORD o = Bind(this, dialog, controlId, orientation);
    if (!o)
        return 0;
    m_pDialog = dialog;
    m_dwOrientation = o;
    return 1;
}

int CSplitterWndXp::SetAttachItem(CWnd* control, int stretch, int minSize)
{
    if (!control || !::IsWindow(control->m_hWnd) || !m_hWnd)
        return 0;
    DWORD flags = splitter::SideOf(m_hWnd, control->m_hWnd, m_dwOrientation);
    if (stretch)
        flags |= splitter::kStretch | ((DWORD)(minSize & 0xFFFF) << 16);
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
    if (dc)
        dc->SetBkMode(TRANSPARENT);
    return m_hBrush;
}

BOOL CSplitterWndXp::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (!m_dwOrientation)
        return CWnd::OnSetCursor(wnd, hitTest, message);
    splitter::SetSplitCursor(m_dwOrientation);
    return TRUE;
}

void CSplitterWndXp::OnLButtonDown(UINT, CPoint point)
{
    std::vector<splitter::Attached> items;
    for (size_t i = 0; i < m_attached.size(); i++)
        items.push_back({m_attached[i], (int)(m_flags[i] >> 16), 0, m_flags[i] & 0xFFFF});
    BarRect(m_hWnd, m_pDialog, &m_rcBar);
    splitter::Drag(this, m_pDialog, m_dwOrientation, items, false, point);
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
    DWORD o = Bind(this, dialog, controlId, orientation);
    if (!o)
        return 0;
    m_pDialog = dialog;
    m_dwOrientation = o;
    return 1;
}

int CFlexSplitterWnd::SetAttachItem(CWnd* control, int stretch, int minSize, int maxSize)
{
    if (!control || !::IsWindow(control->m_hWnd) || !m_hWnd)
        return 0;
    DWORD flags = splitter::SideOf(m_hWnd, control->m_hWnd, m_dwOrientation);
    if (stretch)
        flags |= splitter::kStretch;
    else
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
    if (dc)
        dc->SetBkMode(TRANSPARENT);
    return m_hBrush;
}

BOOL CFlexSplitterWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (!m_dwOrientation)
        return CWnd::OnSetCursor(wnd, hitTest, message);
    splitter::SetSplitCursor(m_dwOrientation);
    return TRUE;
}

void CFlexSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    std::vector<splitter::Attached> items;
    for (splitter::Attached* a : m_items)
        items.push_back(*a);
    BarRect(m_hWnd, m_pDialog, &m_rcBar);
    splitter::Drag(this, m_pDialog, m_dwOrientation, items, true, point);
}

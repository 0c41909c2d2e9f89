// CReBar: the rebar control as a control bar of a frame.
#include "platform/ui/ReBar.h"

#include <algorithm>

#include "platform/ui/FrameWnd.h"
#include "platform/ui/ToolBarDefs.h"
#include "platform/ui/gdi/AfxGdi.h"

IMPLEMENT_DYNAMIC(CReBar, CControlBar)

BEGIN_MESSAGE_MAP(CReBar, CControlBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_MESSAGE(WM_RECALCPARENT, OnRecalcParent)
ON_NOTIFY_REFLECT(RBN_HEIGHTCHANGE, OnHeightChange)
END_MESSAGE_MAP()

namespace
{
// The frame lays the bar out; the control keeps the size it is given.
constexpr DWORD kPlacedByFrame = CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE | RBS_VARHEIGHT;
} // namespace

CReBar::CReBar()
{
    // The bands fill the bar: no borders of the bar's own.
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
}

CReBarCtrl& CReBar::GetReBarCtrl() const
{
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

BOOL CReBar::Create(CWnd* parent, DWORD ctrlStyle, DWORD style, UINT id)
{
    m_dwStyle = style & CBRS_ALL;
    // The frame's own rebar steps aside while something is edited in place.
    if (id == AFX_IDW_REBAR)
        m_dwStyle |= CBRS_HIDE_INPLACE;
    DWORD wndStyle = (style & ~CBRS_ALL) | ctrlStyle | kPlacedByFrame;
    return CWnd::Create(REBARCLASSNAME, nullptr, wndStyle, CRect(0, 0, 0, 0), parent, id);
}

BOOL CReBar::AddBar(CWnd* bar, LPCSTR text, CBitmap* bitmap, DWORD style)
{
    REBARBANDINFO info = ReBarBandInfo(RBBIM_STYLE);
    info.fStyle = style;
    if (text)
    {
        info.fMask |= RBBIM_TEXT;
        info.lpText = const_cast<LPSTR>(text);
    }
    if (bitmap && bitmap->GetSafeHandle())
    {
        info.fMask |= RBBIM_BACKGROUND;
        info.hbmBack = (HBITMAP)bitmap->GetSafeHandle();
    }
    return AddBand(bar, &info);
}

BOOL CReBar::AddBar(CWnd* bar, COLORREF fore, COLORREF back, LPCSTR text, DWORD style)
{
    REBARBANDINFO info = ReBarBandInfo(RBBIM_STYLE | RBBIM_COLORS);
    info.fStyle = style;
    info.clrFore = fore;
    info.clrBack = back;
    if (text)
    {
        info.fMask |= RBBIM_TEXT;
        info.lpText = const_cast<LPSTR>(text);
    }
    return AddBand(bar, &info);
}

BOOL CReBar::AddBand(CWnd* bar, REBARBANDINFO* info)
{
    if (!m_hWnd || !bar || !::IsWindow(bar->m_hWnd))
        return FALSE;
    info->fMask |= RBBIM_CHILD | RBBIM_CHILDSIZE;
    info->hwndChild = bar->m_hWnd;
    CSize size;
    if (auto* controlBar = dynamic_cast<CControlBar*>(bar))
        size = controlBar->CalcFixedLayout(FALSE, (m_dwStyle & CBRS_ORIENT_HORZ) != 0);
    else
    {
        CRect r;
        bar->GetWindowRect(&r);
        size = r.Size();
    }
    info->cxMinChild = (UINT)std::max<LONG>(0, size.cx);
    info->cyMinChild = (UINT)std::max<LONG>(0, size.cy);
    BOOL ok = (BOOL)DefWindowProc(RB_INSERTBAND, (WPARAM)-1, (LPARAM)info);
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    return ok;
}

void CReBar::SyncBands()
{
    UINT n = (UINT)DefWindowProc(RB_GETBANDCOUNT, 0, 0);
    for (UINT i = 0; i < n; ++i)
    {
        REBARBANDINFO info = ReBarBandInfo(RBBIM_CHILD | RBBIM_STYLE);
        if (!DefWindowProc(RB_GETBANDINFO, i, (LPARAM)&info))
            continue;
        BOOL windowVisible;
        if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(info.hwndChild)))
            windowVisible = bar->IsVisible();
        else
            windowVisible = info.hwndChild && (::GetWindowLong(info.hwndChild, GWL_STYLE) & WS_VISIBLE) != 0;
        BOOL bandVisible = (info.fStyle & RBBS_HIDDEN) == 0;
        if (windowVisible != bandVisible)
            DefWindowProc(RB_SHOWBAND, i, windowVisible);
    }
}

CSize CReBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    if (!m_hWnd)
        return CSize(0, 0);
    SyncBands();
    // The bar is the union of its visible bands.
    CRect bound(0, 0, 0, 0);
    UINT n = (UINT)DefWindowProc(RB_GETBANDCOUNT, 0, 0);
    for (UINT i = 0; i < n; ++i)
    {
        REBARBANDINFO info = ReBarBandInfo(RBBIM_STYLE);
        DefWindowProc(RB_GETBANDINFO, i, (LPARAM)&info);
        if (info.fStyle & RBBS_HIDDEN)
            continue;
        CRect r;
        DefWindowProc(RB_GETRECT, i, (LPARAM)&r);
        bound.UnionRect(&bound, &r);
    }
    if (!bound.IsRectEmpty())
    {
        CRect inside(0, 0, 0, 0);
        CalcInsideRect(inside, bHorz);
        bound.right -= inside.Width();
        bound.bottom -= inside.Height();
    }
    return CSize((bHorz && bStretch) ? 32767 : bound.Width(), (!bHorz && bStretch) ? 32767 : bound.Height());
}

CSize CReBar::CalcDynamicLayout(int, DWORD dwMode)
{
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

void CReBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler)
{
    // The bands' bars update themselves (they get the idle message too);
    // plain controls in bands follow the frame's handlers.
    UpdateDialogControls(target, disableIfNoHndler);
}

void CReBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    // The bar's borders (CBRS_BORDER_*) lie outside the bands.
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, (m_dwStyle & CBRS_ORIENT_HORZ) != 0);
    RECT& r = params->rgrc[0];
    r.left += inside.left;
    r.top += inside.top;
    r.right += inside.right;
    r.bottom += inside.bottom;
}

void CReBar::OnNcPaint()
{
    CControlBar::OnNcPaint();
    CWindowDC dc(this);
    CRect w;
    GetWindowRect(&w);
    w.OffsetRect(-w.left, -w.top);
    DrawBorders(&dc, w);
}

void CReBar::OnPaint()
{
    Default(); // the control paints its bands
}

BOOL CReBar::OnEraseBkgnd(CDC*)
{
    return (BOOL)Default();
}

void CReBar::OnHeightChange(NMHDR*, LRESULT* result)
{
    // The bar's height changed: the frame lays out again, at once or when
    // the layout under way has ended.
    if (CFrameWnd* frame = GetParentFrame())
    {
        if (!frame->m_bInRecalcLayout)
            frame->RecalcLayout();
        else
            PostMessage(WM_RECALCPARENT);
    }
    *result = 0;
}

LRESULT CReBar::OnRecalcParent(WPARAM, LPARAM)
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    return 0;
}

LRESULT CReBar::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == RB_SHOWBAND)
    {
        // The band's window is shown and hidden with it.
        LRESULT r = CControlBar::WindowProc(msg, wp, lp);
        REBARBANDINFO info = ReBarBandInfo(RBBIM_CHILD | RBBIM_STYLE);
        if (r && DefWindowProc(RB_GETBANDINFO, wp, (LPARAM)&info) && info.hwndChild)
            ::ShowWindow(info.hwndChild, (info.fStyle & RBBS_HIDDEN) ? SW_HIDE : SW_SHOW);
        return r;
    }
    return CControlBar::WindowProc(msg, wp, lp);
}

#include "controls/FlexHeaderCtrl.h"

#include "controls/ControlsModule.h"
#include "controls/DrawFunctions.h"
#include "controls/MemDC.h"
#include "controls/res/controls_ids.h"

IMPLEMENT_DYNAMIC(CFlexHeaderCtrl, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CFlexHeaderCtrl, CHeaderCtrl)
ON_MESSAGE(HDM_LAYOUT, OnLayout)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CFlexHeaderCtrl::CFlexHeaderCtrl() = default;

CFlexHeaderCtrl::~CFlexHeaderCtrl()
{
    m_font.DeleteObject();
    m_images.DeleteImageList();
}

CFlexHeaderOwner* CFlexHeaderCtrl::Owner() const
{
    return dynamic_cast<CFlexHeaderOwner*>(CWnd::FromHandlePermanent(ListWnd()));
}

DWORD CFlexHeaderCtrl::OwnerStyle() const
{
    CFlexHeaderOwner* o = Owner();
    return o ? o->GetCtrlExStyle() : 0;
}

bool CFlexHeaderCtrl::ListHasClientEdge() const
{
    return (::GetWindowLong(ListWnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

void CFlexHeaderCtrl::SetColors(COLORREF text, COLORREF background)
{
    if (text != 0xFFFFFFFF)
        m_textColor = text;
    if (background != 0xFFFFFFFF)
        m_backColor = background;
    if (m_hWnd && ::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CFlexHeaderCtrl::PreSubclassWindow()
{
    if (!m_images.GetSafeHandle())
    {
        HBITMAP bm = ::LoadBitmap(ControlsModule(), MAKEINTRESOURCE(IDB_HEADER_IMAGES));
        if (bm && m_images.Create(kBoxSize, kBoxSize, ILC_COLOR24 | ILC_MASK, 5, 0))
            ImageList_AddMasked(m_images.GetSafeHandle(), bm, RGB(128, 0, 128));
        if (bm)
            DeleteObject(bm);
    }
    CHeaderCtrl::PreSubclassWindow();
}

BOOL CFlexHeaderCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg == WM_NOTIFY && lp)
    {
        UINT code = ((NMHDR*)lp)->code;
        if ((code == (UINT)HDN_BEGINTRACKA || code == (UINT)HDN_BEGINTRACKW) &&
            (OwnerStyle() & FLEXLIST_FITCOLUMNS))
        {
            if (result)
                *result = 1; // the columns fill the width: no tracking
            return TRUE;
        }
    }
    return CHeaderCtrl::OnChildNotify(msg, wp, lp, result);
}

LRESULT CFlexHeaderCtrl::OnLayout(WPARAM, LPARAM lp)
{
    auto* layout = (HDLAYOUT*)lp;
    if (::GetWindowLong(ListWnd(), GWL_STYLE) & LVS_NOCOLUMNHEADER)
        return TRUE;
    if (!layout || !layout->prc || !layout->pwpos)
        return FALSE;
    m_font.DeleteObject();
    LOGFONT lf{};
    CFlexHeaderOwner* owner = Owner();
    if (owner && owner->GetViewFont(&lf))
        m_font.CreateFontIndirect(&lf);

    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = nullptr;
    if (m_font.GetSafeHandle())
        old = SelectObject(dc, m_font.GetSafeHandle());
    SIZE ext{};
    GetTextExtentPoint32(dc, "字", 2, &ext);
    if (old)
        SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);

    int h = ext.cy + 2;
    DWORD style = owner ? owner->GetCtrlExStyle() : 0;
    if ((style & (FLEXLIST_CHECKBOXES | FLEXLIST_GROUPBOXES)) && h < kBoxSize)
        h = kBoxSize;
    int height = h + 4 + (ListHasClientEdge() ? 0 : 1);

    WINDOWPOS& wp = *layout->pwpos;
    wp.hwnd = m_hWnd;
    wp.hwndInsertAfter = nullptr;
    wp.x = layout->prc->left;
    wp.y = layout->prc->top;
    wp.cx = layout->prc->right - layout->prc->left;
    wp.cy = height;
    wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    layout->prc->top += height;
    return TRUE;
}

BOOL CFlexHeaderCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

RECT CFlexHeaderCtrl::BandRect(int item)
{
    RECT r{};
    GetItemRect(item, &r);
    RECT client;
    GetClientRect(&client);
    r.top = client.top;
    r.bottom = client.bottom - 1;
    if (!ListHasClientEdge())
        r.top += 1;
    return r;
}

RECT CFlexHeaderCtrl::CheckBoxRect()
{
    DWORD style = OwnerStyle();
    RECT none{0, 0, 0, 0};
    if (style & FLEXLIST_STANDARDLOOK)
        return none;
    DWORD ex = (DWORD)::SendMessage(ListWnd(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    if (!(ex & LVS_EX_CHECKBOXES) || FirstDataColumn() >= GetItemCount())
        return none;
    RECT r = BandRect(FirstDataColumn());
    int left = r.left + ((style & FLEXLIST_GROUPBOXES) ? kCellWidth : 0) + 2;
    int top = r.top + (r.bottom - r.top - kBoxSize) / 2;
    return RECT{left, top, left + kBoxSize, top + kBoxSize};
}

bool CFlexHeaderCtrl::PressCheckAll(CPoint pt)
{
    RECT box = CheckBoxRect();
    CFlexHeaderOwner* owner = Owner();
    if (!owner || !::PtInRect(&box, pt))
        return false;
    owner->SetCheckAll(m_checkState == 1 ? 0 : 1);
    Invalidate(TRUE);
    return true;
}

void CFlexHeaderCtrl::OnLButtonDown(UINT, CPoint pt)
{
    if (!PressCheckAll(pt))
        Default();
}

void CFlexHeaderCtrl::OnLButtonDblClk(UINT, CPoint pt)
{
    if (!PressCheckAll(pt))
        Default();
}

void CFlexHeaderCtrl::OnPaint()
{
    DWORD style = OwnerStyle();
    if (style & FLEXLIST_STANDARDLOOK)
    {
        Default();
        return;
    }
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    CMemDC mem(&paint, &client);
    HDC dc = mem.GetSafeHdc();
    HGDIOBJ oldFont = SelectObject(dc, m_font.GetSafeHandle() ? m_font.GetSafeHandle()
                                                              : GetStockObject(DEFAULT_GUI_FONT));

    HBRUSH line = CreateSolidBrush(kLineColor);
    FillRect(dc, &client, line);
    DeleteObject(line);
    RECT band = client;
    band.bottom -= 1;
    if (!ListHasClientEdge())
        band.top += 1;

    COLORREF back = (style & FLEXLIST_LISTBKCOLOR)
                        ? (COLORREF)::SendMessage(ListWnd(), LVM_GETBKCOLOR, 0, 0)
                        : m_backColor;
    bool gradient = back == 0xFFFFFFFF;
    if (gradient)
        ::GradientFill(dc, &band, RGB(255, 255, 255), kGradientTo, 1);
    else
    {
        HBRUSH b = CreateSolidBrush(back);
        FillRect(dc, &band, b);
        DeleteObject(b);
    }

    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = ::SetTextColor(dc, m_textColor);
    int first = FirstDataColumn();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        char text[129] = "";
        HDITEM hi{};
        hi.mask = HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
        hi.pszText = text;
        hi.cchTextMax = 128;
        GetItem(i, &hi);
        text[128] = 0;
        RECT r = BandRect(i);
        int width = r.right - r.left;

        int sort = (int)((hi.lParam >> 10) & 3);
        if (sort == 1 || sort == 2)
        {
            if (gradient)
            {
                RECT light{r.left + 1, r.top, r.right, r.bottom};
                HBRUSH b = CreateSolidBrush(kSortBand);
                FillRect(dc, &light, b);
                DeleteObject(b);
            }
            ImageList_Draw(m_images.GetSafeHandle(), sort == 1 ? kImageSortUp : kImageSortDown, dc,
                           r.left + 1 + (width - kBoxSize) / 2, r.top, ILD_TRANSPARENT);
        }

        if (gradient)
        {
            RECT sep{r.right - 1, r.top, r.right, r.bottom};
            ::GradientFill(dc, &sep, RGB(255, 255, 255), kLineColor, 1);
        }
        else
            ::DrawLine(dc, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1, kLineColor);

        RECT title{r.left, r.top + 2, r.right, r.bottom - 2};
        if (i == first)
        {
            if (style & FLEXLIST_GROUPBOXES)
                title.left += kCellWidth;
            if (style & FLEXLIST_CHECKBOXES)
            {
                if (m_checkState >= 0)
                    ImageList_Draw(m_images.GetSafeHandle(), m_checkState, dc, title.left + 2,
                                   r.top + (r.bottom - r.top - kBoxSize) / 2, ILD_TRANSPARENT);
                title.left += kCellWidth;
            }
            if (style & FLEXLIST_IMAGES)
            {
                CFlexHeaderOwner* owner = Owner();
                title.left += owner ? owner->GetImageWidth() : 0;
            }
        }
        title.left += 2;
        title.right -= 2;
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        format |= (hi.fmt & HDF_RIGHT) ? DT_RIGHT : (hi.fmt & HDF_CENTER) ? DT_CENTER : DT_LEFT;
        if (title.right > title.left)
            ::DrawText(dc, text, -1, &title, format);
    }
    ::SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// The record list's window: creation, binding, refreshing, rows, the
// list view's own messages answered from the record set, check boxes and
// group rows under the mouse and the space key, hyperlink cells, header
// sorting and the painting of rows.
#include "controls/FlexListCtrl.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "controls/GridCtrl.h"
#include "controls/DrawFunctions.h"
#include "controls/GridDbf.h"
#include "controls/ListRows.h"

int CFlexListCtrl::s_nDefaultRowSpace = 7;

namespace
{
const char kSequenceCaption[] = "序号";

// Images of the check image list shared with the grid.
enum
{
    kImageUnchecked,
    kImageChecked,
    kImagePartly,
    kImageExpanded,
    kImageCollapsed
};

size_t CopyCut(char* to, size_t size, const char* from)
{
    size_t len = DbfCutLength(from, strlen(from), size - 1);
    memmove(to, from, len);
    to[len] = 0;
    return len;
}
} // namespace

CFlexListCtrl::CFlexListCtrl()
{
    m_pExtend = new tagFLEXLISTEXTEND;
    m_pExtend->nRowSpace = s_nDefaultRowSpace;
    m_pExtend->data.SetHasHeader(TRUE);
}

CFlexListCtrl::~CFlexListCtrl()
{
    if (m_wndIndicator.m_hWnd)
        m_wndIndicator.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
    DestroyExtendData();
}

void CFlexListCtrl::DestroyExtendData()
{
    tagFLEXLISTEXTEND* x = m_pExtend;
    if (!x)
        return;
    // Cleared first: whatever the teardown sends finds no extend data.
    m_pExtend = nullptr;
    if (x->pHeader)
    {
        if (x->pHeader->m_hWnd && ::IsWindow(x->pHeader->m_hWnd))
            x->pHeader->UnsubclassWindow();
        delete x->pHeader;
    }
    x->data.Bind((CFixRecord*)nullptr, 0, 0);
    if (x->hViewFont)
        ::DeleteObject(x->hViewFont);
    if (x->hUnderlineFont)
        ::DeleteObject(x->hUnderlineFont);
    if (x->hIndicatorBrush)
        ::DeleteObject(x->hIndicatorBrush);
    delete x;
}

int CFlexListCtrl::SetRowSpace(int space)
{
    int old = s_nDefaultRowSpace;
    s_nDefaultRowSpace = space;
    return old;
}

// ---- creation ----

BOOL CFlexListCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = (cs.style & ~(LVS_TYPEMASK | LVS_OWNERDATA)) | LVS_REPORT | LVS_OWNERDRAWFIXED;
    return CListCtrl::PreCreateWindow(cs);
}

void CFlexListCtrl::PreSubclassWindow()
{
    MakeOwnerDrawnReport(m_hWnd);
    DWORD cs = GetCtrlExStyle();
    TakeOverListView();
    CGridCtrl::GetCheckImageList();
    CListCtrl::PreSubclassWindow();
    // The indicator: a bordered static over the list, placed when shown.
    DWORD style = (DWORD)::GetWindowLongPtr(m_hWnd, GWL_STYLE);
    if (cs & FLEXLIST_INDICATOR)
    {
        ::SetWindowLongPtr(m_hWnd, GWL_STYLE, (LONG_PTR)(style | WS_CLIPCHILDREN));
        if (!m_wndIndicator.m_hWnd)
        {
            m_wndIndicator.Create("", WS_CHILD | WS_BORDER | SS_CENTER | SS_CENTERIMAGE,
                                  CRect(0, 0, 0, 0), this, 0xFFFF);
            if (m_wndIndicator.m_hWnd)
                m_wndIndicator.SendMessage(WM_SETFONT, ::SendMessage(m_hWnd, WM_GETFONT, 0, 0), 0);
        }
    }
    else
    {
        if (m_wndIndicator.m_hWnd)
            m_wndIndicator.ShowWindow(SW_HIDE);
        ::SetWindowLongPtr(m_hWnd, GWL_STYLE, (LONG_PTR)(style & ~WS_CLIPCHILDREN));
    }
}

void CFlexListCtrl::TakeOverListView()
{
    // Full-row select, and header drag and drop with the style's bit: only
    // these two extended styles are changed.
    DWORD cs = GetCtrlExStyle();
    ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE,
                  LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP,
                  LVS_EX_FULLROWSELECT | ((cs & FLEXLIST_HEADERDRAG) ? LVS_EX_HEADERDRAGDROP : 0));
    AttachHeader();
}

void CFlexListCtrl::AttachHeader()
{
    // A window the framework creates is subclassed before it has its
    // header: the header is taken over when it exists.
    if (!m_pExtend || m_pExtend->pHeader || !m_hWnd)
        return;
    HWND header = (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header)
        return;
    auto* h = new CFlexHeaderCtrl;
    if (!h->SubclassWindow(header))
    {
        delete h;
        return;
    }
    m_pExtend->pHeader = h;
}

// ---- style ----

DWORD CFlexListCtrl::GetCtrlExStyle()
{
    SyncStyle();
    return m_dwStyle;
}

void CFlexListCtrl::SyncStyle()
{
    if (m_pExtend)
        m_dwStyle = m_pExtend->data.GetCtrlExStyle();
}

void CFlexListCtrl::SetCtrlExStyle(DWORD style)
{
    if (!m_pExtend)
    {
        m_dwStyle = (m_dwStyle & ~(DWORD)FLEXLIST_USERBITS) | (style & FLEXLIST_USERBITS);
        return;
    }
    m_pExtend->data.SetCtrlExStyle(style);
    SyncStyle();
    if (!m_hWnd)
        return;
    ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP,
                  (style & FLEXLIST_HEADERDRAG) ? LVS_EX_HEADERDRAGDROP : 0);
    if (m_pExtend->pHeader)
        m_pExtend->pHeader->Invalidate(FALSE);
    Invalidate(FALSE);
}

void CFlexListCtrl::SetFixedCols(int count)
{
    if (m_pExtend)
        m_pExtend->data.SetFixedCols(count);
}

void CFlexListCtrl::SetViewFont(LOGFONT* lf)
{
    MakeViewFont(lf);
    if (m_hWnd)
        Invalidate(TRUE);
}

int CFlexListCtrl::GetViewFont(LOGFONT* lf)
{
    if (!m_pExtend || !m_pExtend->hViewFont || !lf)
        return 0;
    return ::GetObject(m_pExtend->hViewFont, sizeof *lf, lf) ? 1 : 0;
}

// ---- fonts and row height ----

void CFlexListCtrl::MakeViewFont(const LOGFONT* given)
{
    if (!m_pExtend || !m_hWnd)
        return;
    LOGFONT lf{};
    if (given)
        lf = *given;
    else if (m_pExtend->hViewFont)
        ::GetObject(m_pExtend->hViewFont, sizeof lf, &lf);
    else
    {
        HFONT cur = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
        if (!cur)
            cur = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
        ::GetObject(cur, sizeof lf, &lf);
    }
    lf.lfUnderline = 0;
    HFONT normal = ::CreateFontIndirect(&lf);
    lf.lfUnderline = 1;
    HFONT underline = ::CreateFontIndirect(&lf);
    if (m_pExtend->hViewFont)
        ::DeleteObject(m_pExtend->hViewFont);
    if (m_pExtend->hUnderlineFont)
        ::DeleteObject(m_pExtend->hUnderlineFont);
    m_pExtend->hViewFont = normal;
    m_pExtend->hUnderlineFont = underline;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, normal);
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    m_pExtend->nCharWidth = tm.tmAveCharWidth;
    m_pExtend->nTextHeight = tm.tmHeight + tm.tmExternalLeading;
    CFlexListData& d = m_pExtend->data;
    d.SetCharWidth(tm.tmAveCharWidth);
    d.SetStateBits(FLEXLIST_FIXEDPITCH,
                   (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 0 : (DWORD)FLEXLIST_FIXEDPITCH);
    HWND self = m_hWnd;
    d.SetTextMeasure(
        [self, normal](const char* text)
        {
            HDC dc = ::GetDC(self);
            HGDIOBJ old = ::SelectObject(dc, normal);
            SIZE sz{};
            ::GetTextExtentPoint32(dc, text, (int)strlen(text), &sz);
            ::SelectObject(dc, old);
            ::ReleaseDC(self, dc);
            return (int)sz.cx;
        });
    SyncStyle();
    CListCtrl::WindowProc(WM_SETFONT, (WPARAM)normal, FALSE);
    RemeasureRows();
}

int CFlexListCtrl::MeasureRow()
{
    if (!m_pExtend)
        return 16;
    int h = FlexListRowHeight(m_pExtend->nTextHeight, m_pExtend->nImageHeight,
                              m_pExtend->nFixedRowHeight, m_pExtend->nRowSpace);
    m_pExtend->nRowHeight = h;
    return h;
}

void CFlexListCtrl::RemeasureRows()
{
    RemeasureListRows(*this);
}

int CFlexListCtrl::SetItemHeight(int height)
{
    if (!m_pExtend)
        return 0;
    int content = std::max(m_pExtend->nTextHeight, m_pExtend->nImageHeight);
    if (content > 0 && height >= content && height != m_pExtend->nFixedRowHeight)
    {
        m_pExtend->nFixedRowHeight = height;
        if (m_pExtend->hViewFont)
            RemeasureRows();
    }
    return m_pExtend->nRowHeight;
}

// ---- binding ----

void CFlexListCtrl::SetRecord(CFixRecord* record, const char* profile, UINT sortIdentity,
                              int descending)
{
    m_pRecord = record;
    m_pMemRecord = record ? record->GetMemRecord() : nullptr;
    if (m_pExtend)
        m_pExtend->data.Bind(record, sortIdentity, descending);
    BindCommon(profile);
}

void CFlexListCtrl::SetRecord(CMemRecord* record, const char* profile, int sortField,
                              int descending)
{
    m_pRecord = nullptr;
    m_pMemRecord = record;
    if (m_pExtend)
        m_pExtend->data.Bind(record, sortField, descending);
    BindCommon(profile);
}

void CFlexListCtrl::BindCommon(const char* profile)
{
    m_strProfile = profile ? profile : "";
    if (!m_pExtend)
        return;
    m_pExtend->nFocusedRow = -1;
    m_pExtend->nRowSpace = s_nDefaultRowSpace;
    m_pExtend->nRowHeight = 0;
    if (!m_hWnd)
    {
        SyncStyle();
        return;
    }
    SetRedraw(FALSE);
    if (!m_pExtend->hIndicatorBrush)
        m_pExtend->hIndicatorBrush = ::CreateSolidBrush(0xC2F0FF);
    SyncStyle();
    ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES,
                  (m_dwStyle & FLEXLIST_CHECKBOXES) ? LVS_EX_CHECKBOXES : 0);
    ApplyProfile();
    SetRedraw(TRUE);
    if (m_pMemRecord)
    {
        CString layout;
        if (!m_strProfile.IsEmpty() && m_pExtend->pHeader)
            layout = ReadFlexListOrder(m_strProfile);
        SetColumnOrder(layout, 1);
    }
    else
    {
        // Unbound: no row asks the absent set for a cell.
        DeleteAllItems();
        BuildColumns({});
    }
    Refresh();
}

void CFlexListCtrl::ApplyProfile()
{
    CFlexListData& d = m_pExtend->data;
    tagGRIDLOOK look;
    look.nRowSpace = m_pExtend->nRowSpace;
    look.crGrid = m_pExtend->crGrid;
    DWORD style = d.GetCtrlExStyle();
    if (ReadFlexListAttribute(m_strProfile, style, look))
    {
        d.SetStateBits(FLEXLIST_GRIDLINESON | FLEXLIST_INDICATORON, style);
        m_pExtend->nRowSpace = look.nRowSpace;
        m_pExtend->crGrid = look.crGrid;
    }
    LOGFONT lf{};
    if (!(d.GetCtrlExStyle() & FLEXLIST_NOFONT) && ReadFlexListFont(m_strProfile, &lf))
        MakeViewFont(&lf);
    else
        MakeViewFont(nullptr);
    SyncStyle();
}

// ---- refreshing ----

void CFlexListCtrl::SetItemCountTo(int count)
{
    SetListRowCount(*this, count);
}

void CFlexListCtrl::Refresh(UINT)
{
    if (!m_hWnd || !m_pExtend)
        return;
    CFlexListData& d = m_pExtend->data;
    if (m_pMemRecord)
        d.Refresh();
    int count = GetViewCount();
    if (GetItemCount() != count)
    {
        CFlexHeaderCtrl* header = m_pExtend->pHeader;
        if (header)
            header->SetRedraw(FALSE);
        SetRedraw(FALSE);
        SetItemCountTo(count);
        if (header)
            header->SetRedraw(TRUE);
        SetRedraw(TRUE);
    }
    int& focused = m_pExtend->nFocusedRow;
    if (count > 0)
        focused = std::clamp(focused, 0, count - 1);
    else
        focused = -1;
    if (focused >= 0)
    {
        if (m_pMemRecord)
            d.MoveCursorToRow(focused);
        if (IsWindowEnabled())
            SetItemState(focused, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (m_pMemRecord && d.UpdateDataWidths())
    {
        if (d.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS)
            FitColumns();
        else if (d.GetCtrlExStyle() & FLEXLIST_WIDENTOMIN)
            WidenToMinimum();
    }
    UpdateHeaderCheck();
    Invalidate(FALSE);
}

void CFlexListCtrl::UpdateHeaderCheck()
{
    if (!m_pExtend || !m_pExtend->pHeader)
        return;
    m_pExtend->pHeader->SetCheckState(GetCtrlCheckImage());
    m_pExtend->pHeader->Invalidate(FALSE);
}

// ---- rows ----

CMemRecord* CFlexListCtrl::GetMapRecord() const
{
    if (!m_pExtend || !(m_pExtend->data.GetCtrlExStyle() & FLEXLIST_GROUPBOXES))
        return nullptr;
    return m_pExtend->data.GetMapRecord();
}

int CFlexListCtrl::GetMapRecno(int row) const
{
    if (!m_pExtend || !m_pMemRecord)
        return row;
    return m_pExtend->data.GetMapRecno(row);
}

int CFlexListCtrl::GetViewCount() const
{
    if (!m_pMemRecord || !m_pExtend)
        return m_hWnd ? GetItemCount() : 0;
    return m_pExtend->data.GetViewCount();
}

int CFlexListCtrl::GetActiveItem() const
{
    return m_hWnd ? GetNextItem(-1, LVNI_FOCUSED) : -1;
}

BOOL CFlexListCtrl::SetActiveItem(int row)
{
    if (!m_hWnd)
        return FALSE;
    for (int sel = GetNextItem(-1, LVNI_SELECTED); sel >= 0; sel = GetNextItem(sel, LVNI_SELECTED))
        SetItemState(sel, 0, LVIS_SELECTED);
    BOOL done = SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (done && m_pMemRecord && m_pExtend)
        m_pExtend->data.MoveCursorToRow(row);
    return done;
}

// ---- record accessors ----

const char* CFlexListCtrl::GetRecordText(int field, int row)
{
    if (m_pMemRecord && m_pExtend)
        return m_pExtend->data.GetRecordText(field, row);
    static char own[2048];
    own[0] = 0;
    if (m_hWnd && row >= 0 && row < GetItemCount())
    {
        int column = GetColumnIndex(field);
        if (column >= 0)
            CListCtrl::GetItemText(row, column, own, sizeof own);
    }
    return own;
}

int CFlexListCtrl::GetCheckImage(int row) const
{
    if (m_pMemRecord && m_pExtend)
        return m_pExtend->data.GetCheckImage(row);
    return 0;
}

void CFlexListCtrl::SetCheckImage(int row, int value)
{
    if (m_pMemRecord && m_pExtend)
        m_pExtend->data.SetCheckImage(row, value);
}

// ---- columns ----

int CFlexListCtrl::GetColumnCount() const
{
    if (!m_hWnd)
        return 0;
    CHeaderCtrl* header = const_cast<CFlexListCtrl*>(this)->GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

int CFlexListCtrl::GetFieldIndex(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return -1;
    HDITEM hi{};
    hi.mask = HDI_LPARAM;
    const_cast<CFlexListCtrl*>(this)->GetHeaderCtrl()->GetItem(column, &hi);
    return (int)((DWORD)hi.lParam & FLEXH_FIELDMASK);
}

int CFlexListCtrl::GetColumnIndex(int field) const
{
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
        if (GetFieldIndex(c) == field)
            return c;
    return -1;
}

BOOL CFlexListCtrl::IsHyperlinkColumn(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    HDITEM hi{};
    hi.mask = HDI_LPARAM;
    const_cast<CFlexListCtrl*>(this)->GetHeaderCtrl()->GetItem(column, &hi);
    return ((DWORD)hi.lParam & FLEXH_HYPERLINK) != 0;
}

int CFlexListCtrl::ColumnWidthOfField(int field) const
{
    int column = GetColumnIndex(field);
    return column >= 0 ? const_cast<CFlexListCtrl*>(this)->GetColumnWidth(column) : 0;
}

void CFlexListCtrl::BuildColumns(const std::vector<tagGRIDCOLUMN>& columns)
{
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    if (!header || !m_pExtend)
        return;
    // Hyperlink bits stay with their fields.
    std::vector<int> links;
    for (int c = 0; c < GetColumnCount(); ++c)
        if (IsHyperlinkColumn(c))
            links.push_back(GetFieldIndex(c));
    int need = (int)columns.size();
    while (GetColumnCount() > need)
        DeleteColumn(GetColumnCount() - 1);
    while (GetColumnCount() < need)
        InsertColumn(GetColumnCount(), " ", LVCFMT_LEFT, 10);
    int sortField = m_pExtend->data.GetSortField();
    for (int pos = 0; pos < need; ++pos)
    {
        int field = columns[pos].nField;
        char name[128] = {};
        if (field == FLEXLIST_SEQFIELD)
            strcpy(name, kSequenceCaption);
        else if (m_pMemRecord)
            m_pMemRecord->GetFieldInfo(field, name, nullptr, nullptr, nullptr, nullptr);
        DWORD param = (DWORD)field & FLEXH_FIELDMASK;
        if (m_pMemRecord && field == sortField)
            param |= m_pExtend->data.IsSortDescending() ? FLEXH_DESCENDING : FLEXH_ASCENDING;
        if (std::find(links.begin(), links.end(), field) != links.end())
            param |= FLEXH_HYPERLINK;
        HDITEM hi{};
        hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
        hi.pszText = name;
        hi.cxy = columns[pos].nWidth;
        hi.fmt = HDF_STRING | (field == FLEXLIST_SEQFIELD ? HDF_CENTER
                               : m_pMemRecord             ? ListFieldFormat(m_pMemRecord, field)
                                                          : HDF_LEFT);
        hi.lParam = (LPARAM)param;
        header->SetItem(pos, &hi);
    }
}

void CFlexListCtrl::SetColumnOrder(const char* layout, int rebinding)
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord)
        return;
    CRect client;
    GetClientRect(&client);
    auto current = [this](int field) { return ColumnWidthOfField(field); };
    BuildColumns(
        m_pExtend->data.SetColumnOrder(layout ? layout : "", rebinding, current, client.Width()));
}

void CFlexListCtrl::FitColumns()
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord)
        return;
    CRect client;
    GetClientRect(&client);
    BuildColumns(m_pExtend->data.AdjustViewToFitClient(client.Width()));
}

void CFlexListCtrl::WidenToMinimum()
{
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
    {
        int field = GetFieldIndex(c);
        int min = m_pExtend->data.GetFieldMinWidth(field, c);
        if (GetColumnWidth(c) < min)
            SetColumnWidth(c, min);
    }
}

void CFlexListCtrl::AdjustField(int column)
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord ||
        (m_pExtend->data.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS))
        return;
    CFlexListData& d = m_pExtend->data;
    int n = GetColumnCount();
    SetRedraw(FALSE);
    for (int c = 0; c < n; ++c)
    {
        if (column >= 0 && column < n && c != column)
            continue;
        int field = GetFieldIndex(c);
        if (field == FLEXLIST_SEQFIELD)
            continue; // only repainted
        int position = d.GetFieldOrderIndex(field);
        if (position < 0)
            continue;
        d.UpdateFieldDataWidth(position, -1);
        SetColumnWidth(c, d.GetFieldMinWidth(field, c));
    }
    SetRedraw(TRUE);
    if (m_pExtend->pHeader)
        m_pExtend->pHeader->Invalidate(FALSE);
    Invalidate(FALSE);
}

void CFlexListCtrl::MoveField(int from, int to)
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord)
        return;
    std::vector<int> widths;
    for (int c = 0; c < GetColumnCount(); ++c)
        widths.push_back(GetColumnWidth(c));
    CString layout = m_pExtend->data.MoveFieldLayout(from, to, widths);
    if (layout.IsEmpty())
        return;
    SetColumnOrder(layout, 0);
    WriteHeaderOrderWidths();
}

void CFlexListCtrl::WriteHeaderOrderWidths()
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord || m_strProfile.IsEmpty())
        return;
    auto current = [this](int field) { return ColumnWidthOfField(field); };
    WriteFlexListOrder(m_strProfile, m_pExtend->data.GetOrderWidths(current));
}

BOOL CFlexListCtrl::OnHeaderNotify(NMHDR* nm, LRESULT* result)
{
    CFlexListData& d = m_pExtend->data;
    BOOL fitted = (d.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS) != 0;
    auto* hn = (NMHEADER*)nm;
    switch (nm->code)
    {
    case HDN_ITEMCLICKA:
    case HDN_ITEMCLICKW:
    case HDN_ITEMDBLCLICKA:
    case HDN_ITEMDBLCLICKW:
        if (GetItemCount() > 0 && !(d.GetCtrlExStyle() & FLEXLIST_STANDARDLOOK))
            SortColumn(hn->iItem, 0);
        return FALSE;
    case HDN_ENDTRACKA:
    case HDN_ENDTRACKW:
        if (fitted)
        {
            *result = 1;
            return TRUE;
        }
        // The header has not taken the new width yet when it tells.
        if (hn->pitem && (hn->pitem->mask & HDI_WIDTH) && hn->iItem >= 0)
        {
            HDITEM hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = hn->pitem->cxy;
            GetHeaderCtrl()->SetItem(hn->iItem, &hi);
        }
        WriteHeaderOrderWidths();
        return FALSE;
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW:
        if (fitted)
        {
            *result = 1;
            return TRUE;
        }
        if (hn->iItem < 0)
            return FALSE;
        AdjustField(hn->iItem);
        WriteHeaderOrderWidths();
        *result = 1;
        return TRUE;
    case HDN_BEGINDRAG:
    {
        // Neither the sequence column nor a fixed column moves.
        int field = GetFieldIndex(hn->iItem);
        int position = d.GetFieldOrderIndex(field);
        if (field < 0 || field == FLEXLIST_SEQFIELD || position < d.GetFixedCols())
        {
            m_pExtend->nDragColumn = -1;
            *result = 1;
            return TRUE;
        }
        m_pExtend->nDragColumn = hn->iItem;
        *result = 0;
        return TRUE;
    }
    case HDN_ENDDRAG:
    {
        // The header never reorders itself: the layout is rebuilt instead.
        int from = m_pExtend->nDragColumn;
        m_pExtend->nDragColumn = -1;
        *result = 1;
        if (from >= 0 && hn->pitem && (hn->pitem->mask & HDI_ORDER) && hn->pitem->iOrder != from)
            MoveField(from, hn->pitem->iOrder);
        return TRUE;
    }
    }
    return FALSE;
}

void CFlexListCtrl::SetFieldHyperlink(int field, int on)
{
    int column = GetColumnIndex(field);
    if (column < 0)
        return;
    HDITEM hi{};
    hi.mask = HDI_LPARAM;
    GetHeaderCtrl()->GetItem(column, &hi);
    DWORD p = (DWORD)hi.lParam;
    p = on ? (p | FLEXH_HYPERLINK) : (p & ~(DWORD)FLEXH_HYPERLINK);
    hi.lParam = (LPARAM)p;
    GetHeaderCtrl()->SetItem(column, &hi);
    Invalidate(FALSE);
}

// ---- functors and colours ----

void CFlexListCtrl::SetFieldBkColor(FLEXCOLORFUNCTOR functor, long user)
{
    if (!m_pExtend)
        return;
    m_pExtend->data.SetFieldBkColor(functor, user);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CFlexListCtrl::SetFieldTextColor(FLEXCOLORFUNCTOR functor, long user)
{
    if (!m_pExtend)
        return;
    m_pExtend->data.SetFieldTextColor(functor, user);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CFlexListCtrl::SetRecordTextFunctor(FLEXTEXTFUNCTOR functor, long user)
{
    if (m_pExtend)
        m_pExtend->data.SetRecordTextFunctor(functor, user);
}

void CFlexListCtrl::SetHeaderColor(DWORD text, DWORD background)
{
    if (m_pExtend && m_pExtend->pHeader)
        m_pExtend->pHeader->SetColors(text, background);
}

void CFlexListCtrl::SetGridlinesColor(DWORD color)
{
    if (!m_pExtend)
        return;
    m_pExtend->crGrid = color;
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- grouping, filter, sorting, checks ----

void CFlexListCtrl::SetMapDetail(const char* identities)
{
    if (!m_pExtend)
        return;
    m_pExtend->data.SetMapDetail(identities);
    SyncStyle();
    // The first data column gains (or loses) the group cell: a column left
    // narrower than its content would hide the texts behind the boxes.
    if (!m_hWnd || !m_pMemRecord)
        return;
    if (GetCtrlExStyle() & FLEXLIST_FITCOLUMNS)
        FitColumns();
    else
        WidenToMinimum();
}

void CFlexListCtrl::UpdateMapData()
{
    if (m_pExtend)
        m_pExtend->data.UpdateMapData();
}

void CFlexListCtrl::SetFilterFunctor(FLEXFILTERFUNCTOR functor, long user)
{
    if (m_pExtend)
        m_pExtend->data.SetFilterFunctor(functor, user);
}

void CFlexListCtrl::SortColumn(int column, int mode)
{
    if (!m_pExtend)
        return;
    CFlexListData& d = m_pExtend->data;
    BOOL wasSorted = d.GetSortField() >= 0;
    // The data counts columns over the full layout; the window's columns
    // may be fewer (the fitted layout): the field decides.
    int field = GetFieldIndex(column);
    int dataColumn = field >= 0 ? d.GetColumnIndex(field) : -1;
    d.SortColumn(m_pMemRecord ? dataColumn : -1, mode);
    SortField();
    if ((d.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS) && (wasSorted || d.GetSortField() >= 0))
        FitColumns();
    if (m_hWnd)
    {
        if (m_pExtend->pHeader)
            m_pExtend->pHeader->Invalidate(TRUE);
        Invalidate(TRUE);
    }
}

void CFlexListCtrl::SortField()
{
    if (!m_pExtend || !m_hWnd)
        return;
    CFlexListData& d = m_pExtend->data;
    CHeaderCtrl* header = GetHeaderCtrl();
    int n = GetColumnCount();
    int sortColumn = -1;
    for (int c = 0; c < n; ++c)
    {
        HDITEM hi{};
        hi.mask = HDI_LPARAM;
        header->GetItem(c, &hi);
        DWORD p = (DWORD)hi.lParam & ~(DWORD)(FLEXH_ASCENDING | FLEXH_DESCENDING);
        if (m_pMemRecord && d.GetSortField() >= 0 && (int)(p & FLEXH_FIELDMASK) == d.GetSortField())
        {
            p |= d.IsSortDescending() ? FLEXH_DESCENDING : FLEXH_ASCENDING;
            sortColumn = c;
        }
        hi.lParam = (LPARAM)p;
        header->SetItem(c, &hi);
    }
    if (m_pMemRecord)
    {
        d.UpdateSort();
        SetItemCountTo(GetViewCount());
    }
    header->Invalidate(TRUE);
    // The parent sees the focused row change under the new order.
    if (m_pExtend->nFocusedRow >= 0)
        SendListItemChanged(*this, m_pExtend->nFocusedRow, sortColumn);
}

int CFlexListCtrl::GetCtrlCheckImage() const
{
    if (m_pMemRecord)
        return m_pExtend ? m_pExtend->data.GetCtrlCheckImage() : 0;
    if (!m_hWnd)
        return 0;
    int n = GetItemCount(), checked = 0;
    for (int r = 0; r < n; ++r)
        checked += GetCheck(r) ? 1 : 0;
    return checked == 0 ? 0 : checked == n ? 1 : 2;
}

int CFlexListCtrl::GetCheckCount() const
{
    if (m_pMemRecord)
        return m_pExtend ? m_pExtend->data.GetCheckCount() : 0;
    if (!m_hWnd)
        return 0;
    int n = GetItemCount(), checked = 0;
    for (int r = 0; r < n; ++r)
        checked += GetCheck(r) ? 1 : 0;
    return checked;
}

int CFlexListCtrl::SetCheckAll(int value)
{
    if (!m_pExtend || !m_pMemRecord)
        return 0;
    int n = m_pExtend->data.SetCheckAll(value);
    if (m_hWnd)
    {
        UpdateHeaderCheck();
        Invalidate(TRUE);
    }
    return n;
}

// ---- commands and export ----

std::vector<int> CFlexListCtrl::DisplayFields() const
{
    std::vector<int> fields;
    int n = GetColumnCount();
    if (n <= 0)
        return fields;
    std::vector<int> order(n);
    const_cast<CFlexListCtrl*>(this)->GetColumnOrderArray(order.data(), n);
    for (int c : order)
        fields.push_back(GetFieldIndex(c));
    return fields;
}

int CFlexListCtrl::SaveToFile(const char* path, std::string* errorText)
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord || !path || !*path)
        return -1;
    std::vector<tagDBFCOLUMN> columns;
    std::vector<std::vector<std::string>> rows;
    FlexListDbfSnapshot(m_pExtend->data, DisplayFields(), columns, rows);
    time_t now = time(nullptr);
    struct tm local
    {
    };
    localtime_r(&now, &local);
    return WriteDbfFile(
        path, BuildDbf(columns, rows, local.tm_year, local.tm_mon + 1, local.tm_mday), errorText);
}

LRESULT CFlexListCtrl::OnGridCommand(WPARAM command, LPARAM value)
{
    if (!m_pExtend)
        return 0;
    CFlexListData& d = m_pExtend->data;
    DWORD style = d.GetCtrlExStyle();
    auto repaint = [this](BOOL erase)
    {
        if (!m_hWnd)
            return;
        if (erase && m_pExtend->pHeader)
            m_pExtend->pHeader->Invalidate(TRUE);
        Invalidate(erase);
    };
    switch (command)
    {
    case 1:
    case 2:
        SortColumn((int)value, (int)command);
        break;
    case 3:
        m_pExtend->crGrid = (DWORD)value;
        repaint(FALSE);
        break;
    case 4:
        m_pExtend->crSelText = (DWORD)value;
        repaint(FALSE);
        break;
    case 5:
        m_pExtend->crSelBk = (DWORD)value;
        repaint(FALSE);
        break;
    case 6:
        m_pExtend->crFocusText = (DWORD)value;
        repaint(FALSE);
        break;
    case 7:
        m_pExtend->crFocusBk = (DWORD)value;
        repaint(FALSE);
        break;
    case 8:
        d.SetStateBits(FLEXLIST_GRIDLINESON,
                       (value && (style & FLEXLIST_GRIDLINES)) ? FLEXLIST_GRIDLINESON : 0);
        SyncStyle();
        repaint(TRUE);
        break;
    case 10:
    {
        BOOL on = value && (style & FLEXLIST_INDICATOR);
        d.SetStateBits(FLEXLIST_INDICATORON, on ? FLEXLIST_INDICATORON : 0);
        SyncStyle();
        if (m_wndIndicator.m_hWnd && !on)
            m_wndIndicator.ShowWindow(SW_HIDE);
        break;
    }
    case 14:
        if (m_hWnd)
        {
            SetBkColor((COLORREF)value);
            SetTextBkColor((COLORREF)value);
        }
        repaint(FALSE);
        break;
    case 15:
        return (LRESULT)style;
    case 16:
        SetCtrlExStyle((DWORD)value);
        break;
    case 17:
        return (LRESULT)m_pExtend->crGrid;
    case 19:
        AdjustField(-1);
        WriteHeaderOrderWidths();
        break;
    case 100:
        if (m_hWnd && m_pMemRecord && GetColumnCount() > 0)
            ExportDbfWithDialog(this,
                                [this](std::vector<tagDBFCOLUMN>& columns,
                                       std::vector<std::vector<std::string>>& rows)
                                {
                                    // Taken once the dialog has closed: the list may have changed
                                    // meanwhile.
                                    if (m_pExtend && m_pMemRecord && m_hWnd)
                                        FlexListDbfSnapshot(m_pExtend->data, DisplayFields(),
                                                            columns, rows);
                                });
        break;
    default:
        return 0;
    }
    return 1;
}

void CFlexListCtrl::InitContextMenu(HMENU menu)
{
    if (!menu || !m_pExtend || !m_hWnd)
        return;
    tagFLEXMENUSTATE state;
    state.bBound = m_pMemRecord != nullptr;
    state.bProfile = !m_strProfile.IsEmpty();
    state.bHeader = GetHeaderCtrl() != nullptr && !(GetStyle() & LVS_NOCOLUMNHEADER);
    state.bRows = GetItemCount() > 0;
    state.bNoSort = (GetStyle() & LVS_NOSORTHEADER) != 0;
    state.dwStyle = m_pExtend->data.GetCtrlExStyle();
    for (const tagFLEXMENUITEM& item : FlexListMenuItems(state))
    {
        if (item.nID == 0)
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else
            ::AppendMenu(menu, MF_STRING | (item.bChecked ? MF_CHECKED : 0), item.nID,
                         item.pszText);
    }
}

void CFlexListCtrl::OnListContextMenu(CPoint point)
{
    SetFocus();
    if (!m_pMemRecord || !m_pExtend)
        return;
    int column = ContextMenuColumn(*this, point, GetColumnCount());
    UINT chosen = TrackListContextMenu(*this, point);
    if (!chosen || !m_pExtend)
        return;
    HWND self = m_hWnd;
    HWND parent = ::GetParent(self);
    DWORD style = m_pExtend->data.GetCtrlExStyle();
    if (chosen >= 200)
    {
        if (parent)
            ::PostMessage(parent, WM_COMMAND, chosen, (LPARAM)self);
    }
    else if (chosen == 8 || chosen == 10)
    {
        DWORD bit = chosen == 8 ? FLEXLIST_GRIDLINESON : FLEXLIST_INDICATORON;
        OnGridCommand(chosen, (style & bit) ? 0 : 1);
        tagGRIDLOOK look;
        look.nRowSpace = m_pExtend->nRowSpace;
        look.crGrid = m_pExtend->crGrid;
        WriteFlexListAttribute(m_strProfile, m_pExtend->data.GetCtrlExStyle(), look);
    }
    else if (chosen != 3 && chosen != 14)
        ::PostMessage(self, WM_GRIDCOMMAND, chosen, (LPARAM)column);
}

// ---- mouse and keys ----

void CFlexListCtrl::NotifyParent(WPARAM code)
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_FLEXLISTNOTIFY, code, (LPARAM)this);
}

BOOL CFlexListCtrl::OnLeftButtonDown(CPoint point)
{
    if (!m_pExtend || !m_pMemRecord)
        return FALSE;
    CFlexListData& d = m_pExtend->data;
    LVHITTESTINFO ht{};
    ht.pt = point;
    SubItemHitTest(&ht);
    if (ht.iItem < 0)
        return FALSE;
    if (ht.iSubItem == d.GetFirstDataColumn())
    {
        CRect cell;
        GetSubItemRect(ht.iItem, ht.iSubItem, LVIR_BOUNDS, cell);
        int hit = d.HitBoxCell(point.x - cell.left);
        if (hit == FLEXHIT_GROUP && d.IsGroupRow(ht.iItem))
        {
            if (d.ToggleGroup(ht.iItem))
                Refresh();
            return TRUE;
        }
        if (hit == FLEXHIT_CHECK)
        {
            std::vector<int> selected;
            for (int r = GetNextItem(-1, LVNI_SELECTED); r >= 0; r = GetNextItem(r, LVNI_SELECTED))
                selected.push_back(r);
            d.CheckClick(ht.iItem, selected);
            NotifyParent(FLEXNOTIFY_CHECKS);
            UpdateHeaderCheck();
            Invalidate(TRUE);
            return TRUE;
        }
    }
    if (IsHyperlinkColumn(ht.iSubItem))
    {
        NotifyParent(FLEXNOTIFY_HYPERLINK);
        return TRUE;
    }
    return FALSE;
}

BOOL CFlexListCtrl::OnSpaceKey()
{
    if (!m_pExtend || !m_pMemRecord || !(m_pExtend->data.GetCtrlExStyle() & FLEXLIST_CHECKBOXES))
        return FALSE;
    int row = m_pExtend->nFocusedRow;
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    int image = GetCheckImage(row) == 1 ? 1 : 2;
    SetItemState(row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
    NotifyParent(FLEXNOTIFY_CHECKS);
    return TRUE;
}

BOOL CFlexListCtrl::OnSetCursorHere()
{
    if (!m_pExtend || !m_pMemRecord)
        return FALSE;
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    LVHITTESTINFO ht{};
    ht.pt = pt;
    SubItemHitTest(&ht);
    if (ht.iItem < 0 || !IsHyperlinkColumn(ht.iSubItem))
        return FALSE;
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

// ---- notifications ----

BOOL CFlexListCtrl::OnDispInfo(NMLVDISPINFO* info)
{
    LVITEM& it = info->item;
    if (!m_pMemRecord || !m_pExtend)
        return FALSE;
    if ((it.mask & LVIF_TEXT) && it.pszText && it.cchTextMax > 0)
    {
        int field = GetFieldIndex(it.iSubItem);
        CopyCut(it.pszText, (size_t)it.cchTextMax,
                field >= 0 ? GetRecordText(field, it.iItem) : "");
    }
    if ((it.mask & LVIF_IMAGE) && m_pExtend->data.GetRowRecord(it.iItem) >= 0)
        it.iImage = std::max(0, m_pExtend->data.GetRowImage(it.iItem));
    return FALSE;
}

BOOL CFlexListCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg == WM_MEASUREITEM)
    {
        ((MEASUREITEMSTRUCT*)lp)->itemHeight = (UINT)MeasureRow();
        if (result)
            *result = TRUE;
        return TRUE;
    }
    if (msg != WM_NOTIFY)
        return CListCtrl::OnChildNotify(msg, wp, lp, result);
    NMHDR* nm = (NMHDR*)lp;
    if (nm->code == LVN_GETDISPINFO)
    {
        OnDispInfo((NMLVDISPINFO*)lp);
        return FALSE; // the parent sees it too
    }
    if (nm->code == LVN_ITEMCHANGED)
    {
        auto* lv = (NMLISTVIEW*)lp;
        if (lv->iItem >= 0 && (lv->uNewState & LVIS_FOCUSED))
        {
            if (m_pExtend && m_pMemRecord)
                m_pExtend->data.MoveCursorToRow(lv->iItem);
            if (m_pExtend)
                m_pExtend->nFocusedRow = lv->iItem;
            return FALSE;
        }
        if (result)
            *result = 0;
        return TRUE; // every other change stays with the list
    }
    return CListCtrl::OnChildNotify(msg, wp, lp, result);
}

BOOL CFlexListCtrl::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lp;
    HWND header = m_hWnd ? (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0) : nullptr;
    LRESULT dummy = 0;
    if (header && nm->hwndFrom == header && m_pExtend &&
        OnHeaderNotify(nm, result ? result : &dummy))
        return TRUE;
    return CListCtrl::OnNotify(wp, lp, result);
}

LRESULT CFlexListCtrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_CREATE:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (r != -1)
            TakeOverListView();
        return r;
    }
    case WM_DESTROY:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (m_wndIndicator.m_hWnd)
            m_wndIndicator.DestroyWindow();
        DestroyExtendData();
        return r;
    }
    case WM_GRIDCOMMAND:
        return OnGridCommand(wp, lp);
    case WM_CONTEXTMENU:
        OnListContextMenu(CPoint((SHORT)LOWORD(lp), (SHORT)HIWORD(lp)));
        return 0;
    case WM_INITMENUPOPUP:
        if (!HIWORD(lp))
        {
            InitContextMenu((HMENU)wp);
            return 0;
        }
        break;
    case WM_SIZE:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        // The fitted layout follows the client width.
        if (m_pExtend && (m_pExtend->data.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS))
            FitColumns();
        return r;
    }
    case WM_LBUTTONDOWN:
        if (OnLeftButtonDown(CPoint((SHORT)LOWORD(lp), (SHORT)HIWORD(lp))))
            return 0;
        break;
    case WM_KEYDOWN:
        // The list view would toggle the box back: a changed check ends here.
        if (wp == VK_SPACE && OnSpaceKey())
            return 0;
        break;
    case WM_SETCURSOR:
        if ((HWND)wp == m_hWnd && LOWORD(lp) == HTCLIENT && OnSetCursorHere())
            return TRUE;
        break;
    case LVM_GETITEMSTATE:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (((UINT)lp & LVIS_STATEIMAGEMASK) && (int)wp >= 0 && m_pMemRecord && m_pExtend)
            r = (r & ~(LRESULT)LVIS_STATEIMAGEMASK) |
                INDEXTOSTATEIMAGEMASK((GetCheckImage((int)wp) & 15) + 1);
        return r;
    }
    case LVM_SETITEMSTATE:
    {
        auto* it = (const LVITEM*)lp;
        if (it && (int)wp >= 0 && (it->stateMask & LVIS_STATEIMAGEMASK) && m_pMemRecord &&
            m_pExtend)
        {
            // State image 0 ("no box") leaves the row unchecked.
            m_pExtend->data.SetStateImage((int)wp, (int)((it->state >> 12) & 15));
            UpdateHeaderCheck();
            RedrawItems((int)wp, (int)wp);
        }
        break;
    }
    case LVM_SETITEMTEXT:
    {
        auto* it = (const LVITEM*)lp;
        if (it && (int)wp >= 0 && it->pszText != LPSTR_TEXTCALLBACK && m_pMemRecord && m_pExtend)
        {
            m_pExtend->data.SetRecordText(GetFieldIndex(it->iSubItem), it->pszText, (int)wp);
            LVITEM copy = *it;
            copy.pszText = LPSTR_TEXTCALLBACK;
            return CListCtrl::WindowProc(msg, wp, (LPARAM)&copy);
        }
        break;
    }
    case LVM_GETITEMTEXT:
    {
        // Sub-items of callback rows have no texts of their own: every cell
        // is answered from the record set.
        auto* it = (LVITEM*)lp;
        int row = (int)wp;
        if (m_pMemRecord && m_pExtend && it && it->pszText && it->cchTextMax > 0 && row >= 0 &&
            row < GetItemCount())
        {
            int field = GetFieldIndex(it->iSubItem);
            return (LRESULT)CopyCut(it->pszText, (size_t)it->cchTextMax,
                                    field >= 0 ? GetRecordText(field, row) : "");
        }
        break;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
        DWORD value = (DWORD)lp;
        DWORD style = GetCtrlExStyle();
        if (mask & LVS_EX_CHECKBOXES)
            value = (value & ~LVS_EX_CHECKBOXES) |
                    ((style & FLEXLIST_CHECKBOXES) ? LVS_EX_CHECKBOXES : 0);
        if (mask & LVS_EX_GRIDLINES)
        {
            // The list draws its own grid lines; the list view never does.
            // On only where the style makes grid lines available.
            if (m_pExtend)
                m_pExtend->data.SetStateBits(FLEXLIST_GRIDLINESON, ((value & LVS_EX_GRIDLINES) &&
                                                                    (style & FLEXLIST_GRIDLINES))
                                                                       ? FLEXLIST_GRIDLINESON
                                                                       : 0);
            SyncStyle();
            mask &= ~LVS_EX_GRIDLINES;
            value &= ~LVS_EX_GRIDLINES;
        }
        return CListCtrl::WindowProc(msg, mask | LVS_EX_FULLROWSELECT,
                                     value | LVS_EX_FULLROWSELECT);
    }
    case LVM_SETIMAGELIST:
        if (wp == LVSIL_SMALL && m_pExtend)
        {
            LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
            int cx = 0, cy = 0;
            if (lp && ImageList_GetImageCount((HIMAGELIST)lp) > 0)
                ImageList_GetIconSize((HIMAGELIST)lp, &cx, &cy);
            m_pExtend->nImageWidth = cx;
            m_pExtend->nImageHeight = cy;
            m_pExtend->data.SetImageWidth(cx);
            MakeViewFont(nullptr);
            return r;
        }
        break;
    }
    return CListCtrl::WindowProc(msg, wp, lp);
}

// ---- painting ----

namespace
{
void FillSolidRect(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
}
} // namespace

void CFlexListCtrl::DrawRowCell(HDC dc, int row, int column, const tagFLEXROWLOOK& look)
{
    CFlexListData& d = m_pExtend->data;
    DWORD style = d.GetCtrlExStyle();
    int k = d.GetFirstDataColumn();
    int field = GetFieldIndex(column);
    BOOL record = m_pMemRecord && d.GetRowRecord(row) >= 0;
    CRect cell;
    GetSubItemRect(row, column, LVIR_BOUNDS, cell);
    if (column == 0 && GetColumnCount() > 1)
        cell.right = cell.left + GetColumnWidth(0);
    HDITEM hi{};
    hi.mask = HDI_FORMAT | HDI_LPARAM;
    GetHeaderCtrl()->GetItem(column, &hi);

    // Background: functor, sorted column, then the selection.
    DWORD bk = 0xFFFFFFFF;
    if (record && column >= k)
        bk = d.GetCellBkColor(row, field);
    if (record && (style & FLEXLIST_SORTEDBK) &&
        ((DWORD)hi.lParam & (FLEXH_ASCENDING | FLEXH_DESCENDING)))
        bk = m_pExtend->crSortedBk;
    BOOL gradient = FALSE;
    if (look.selected && !(style & FLEXLIST_KEEPSELCOLORS))
    {
        DWORD sel = look.focusLook    ? m_pExtend->crFocusBk
                    : look.showAlways ? m_pExtend->crSelBk
                                      : look.listBk;
        if (sel == 0xFFFFFFFF)
            gradient = TRUE;
        else if (sel != look.listBk)
            bk = sel;
    }
    RECT fill = cell;
    if (look.gridLines)
    {
        fill.left += 1;
        fill.bottom -= 1;
    }
    if (look.framed)
    {
        fill.top += 1;
        if (!look.gridLines)
            fill.bottom -= 1;
        if (column == 0 && !look.gridLines)
            fill.left += 1;
        if (column == look.lastColumn)
            fill.right -= 1;
    }
    if (gradient)
        GradientFill(dc, &fill, 0xFFFFFF, look.focusLook ? 0xFCDBC1 : 0xE6E6E6, 1);
    else
        FillSolidRect(dc, fill, bk != 0xFFFFFFFF ? bk : look.listBk);
    if (look.gridLines && !look.framed)
    {
        HPEN pen = ::CreatePen(PS_SOLID, 1, m_pExtend->crGrid);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, cell.right - 1, cell.top, nullptr);
        ::LineTo(dc, cell.right - 1, cell.bottom);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    }

    // The first data column: group cell, check cell, the row's image.
    RECT r = cell;
    if (column == k)
    {
        HIMAGELIST checks = CGridCtrl::GetCheckImageList()->GetSafeHandle();
        int top = r.top + (r.bottom - r.top - 13) / 2;
        if (d.GetMapRecord() && (style & FLEXLIST_GROUPBOXES))
        {
            if (d.IsGroupRow(row))
            {
                int group = d.GetMapRecno(row) & ~GRID_GROUPROW;
                DWORD ext = d.GetMapRecord()->GetItemExtendStyle(group);
                // A group that cannot toggle shows all it has: the minus.
                BOOL open = (ext & (GROUP_EXPANDED | GROUP_NOTOGGLE)) != 0;
                ImageList_Draw(checks, open ? kImageExpanded : kImageCollapsed, dc, r.left + 2, top,
                               ILD_TRANSPARENT);
            }
            r.left += FLEXLIST_BOXCELL;
        }
        if (style & FLEXLIST_CHECKBOXES)
        {
            int value = std::clamp(d.GetCheckImage(row), 0, 2);
            ImageList_Draw(checks, kImageUnchecked + value, dc, r.left + 2, top, ILD_TRANSPARENT);
            r.left += FLEXLIST_BOXCELL;
        }
        HIMAGELIST images = (HIMAGELIST)::SendMessage(m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0);
        int image = record ? d.GetRowImage(row) : -1;
        if (images && m_pExtend->nImageWidth > 0)
        {
            if (image >= 0 && image < ImageList_GetImageCount(images))
                ImageList_Draw(images, image, dc, r.left,
                               r.top + (r.bottom - r.top - m_pExtend->nImageHeight) / 2,
                               ILD_TRANSPARENT);
            if (record)
                r.left += m_pExtend->nImageWidth;
        }
    }

    // Text colour: hyperlink, sequence column, selection, functor, row colour.
    DWORD text = 0xFFFFFFFF;
    HGDIOBJ oldFont = nullptr;
    if ((DWORD)hi.lParam & FLEXH_HYPERLINK)
    {
        text = 0xFF0000;
        if (m_pExtend->hUnderlineFont)
            oldFont = ::SelectObject(dc, m_pExtend->hUnderlineFont);
    }
    else if (column < k)
        text = 0xC0C0C0;
    if (text == 0xFFFFFFFF && look.selected && !(style & FLEXLIST_KEEPSELCOLORS))
        text = look.focusLook    ? m_pExtend->crFocusText
               : look.showAlways ? m_pExtend->crSelText
                                 : 0xFFFFFFFF;
    if (text == 0xFFFFFFFF && record)
        text = d.GetCellTextColor(row, field);
    if (text == 0xFFFFFFFF)
        text = look.rowText;
    ::SetTextColor(dc, text);
    int margin = d.GetCellMargin();
    r.left += margin;
    r.right -= margin;
    r.top += 1;
    r.bottom -= 1;
    UINT align = (hi.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (hi.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                            : DT_LEFT;
    UINT format = align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (!(style & FLEXLIST_FITCOLUMNS))
        format |= DT_END_ELLIPSIS;
    const char* t = field >= 0 ? GetRecordText(field, row) : "";
    ::DrawText(dc, t, -1, &r, format);
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

void CFlexListCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!m_pExtend || !dis || !m_hWnd)
        return;
    CFlexListData& d = m_pExtend->data;
    HDC dc = dis->hDC;
    int row = (int)dis->itemID;
    DWORD style = d.GetCtrlExStyle();
    tagFLEXROWLOOK look;
    BOOL focused = ::GetFocus() == m_hWnd;
    look.showAlways = (GetStyle() & LVS_SHOWSELALWAYS) != 0;
    look.focusLook = focused && (dis->itemState & ODS_FOCUS);
    look.selected = (dis->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    look.listBk = GetBkColor();
    if (look.listBk == CLR_NONE)
        look.listBk = ::GetSysColor(COLOR_WINDOW);
    COLORREF listText = GetTextColor();
    look.rowText = m_pMemRecord ? d.GetRowTextColor(row, listText) : listText;
    look.gridLines = (style & FLEXLIST_GRIDLINESON) != 0;
    look.framed = !(style & FLEXLIST_NOSELFRAME) && (dis->itemState & ODS_SELECTED) &&
                  (focused || look.showAlways);
    int n = GetColumnCount();
    std::vector<int> order(n);
    if (n > 0)
        GetColumnOrderArray(order.data(), n);
    look.lastColumn = n > 0 ? order[n - 1] : -1;
    HGDIOBJ oldFont = ::SelectObject(dc, m_pExtend->hViewFont ? (HGDIOBJ)m_pExtend->hViewFont
                                                              : ::GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = ::GetTextColor(dc);
    for (int column : order)
        DrawRowCell(dc, row, column, look);
    if (look.framed)
    {
        RECT bounds = dis->rcItem;
        HBRUSH frame = ::CreateSolidBrush(focused ? 0xCEA27D : 0xD8D8D8);
        ::FrameRect(dc, &bounds, frame);
        ::DeleteObject(frame);
    }
    if (look.gridLines)
    {
        // The row's bottom line across the client.
        CRect client;
        GetClientRect(&client);
        HPEN pen = ::CreatePen(PS_SOLID, 1, m_pExtend->crGrid);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, client.left, dis->rcItem.bottom - 1, nullptr);
        ::LineTo(dc, client.right, dis->rcItem.bottom - 1);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    }
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}

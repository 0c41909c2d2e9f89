// The record list's window: creation, binding, refreshing, rows, the
// list view's own messages answered from the record set, check boxes and
// group rows under the mouse and the space key, hyperlink cells and header
// sorting. Painting is in FlexListCtrlPaint.cpp, the context menu, the
// private commands and the .dbf export in FlexListCtrlMenu.cpp.
#include "controls/FlexListCtrl.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "controls/GridCtrl.h"
#include "controls/DrawFunctions.h"
#include "controls/GridDbf.h"
#include "controls/FlexListCtrlInternal.h"
#include "controls/ListPaint.h"
#include "controls/ListRows.h"

using namespace flexlist;

int CFlexListCtrl::s_nDefaultRowSpace = 7;

// The extend data exists from construction, so a list can be styled and bound before it has a
// window. The header flag is an assumption until TakeOverListView reads the real window style.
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
    // Destroying the window runs the WM_DESTROY case of WindowProc, which already frees the extend
    // data. The call below then returns at once on the null pointer; it does the work for a list
    // that never had a window.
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
        // The header window must get its former procedure back before the object goes, or its next
        // message would reach a deleted CFlexHeaderCtrl.
        if (x->pHeader->m_hWnd && ::IsWindow(x->pHeader->m_hWnd))
            x->pHeader->UnsubclassWindow();
        delete x->pHeader;
    }
    x->data.Bind((CFixRecord*)nullptr, 0, 0);
    if (x->hViewFont)
        ::DeleteObject(x->hViewFont);
    if (x->hUnderlineFont)
        ::DeleteObject(x->hUnderlineFont);
    if (x->hBoldFont)
        ::DeleteObject(x->hBoldFont);
    // The timer belongs to the window, so it can be stopped only while the handle exists;
    // WM_DESTROY reaches this point with the handle still set.
    if (x->nFlashTimer && m_hWnd)
        ::KillTimer(m_hWnd, x->nFlashTimer);
    if (x->hIndicatorBrush)
        ::DeleteObject(x->hIndicatorBrush);
    if (x->hPromptFont)
        ::DeleteObject(x->hPromptFont);
    delete x;
}

// Changes the default shared by the lists, not a list's own spacing. A list copies the default
// when it is constructed and again in BindCommon, where a stored look may replace it; the returned
// old value lets a caller restore it.
int CFlexListCtrl::SetRowSpace(int space)
{
    int old = s_nDefaultRowSpace;
    s_nDefaultRowSpace = space;
    return old;
}

// ---- creation ----

BOOL CFlexListCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    // The view type is a two-bit value, so its bits are cleared before LVS_REPORT goes in:
    // LVS_LIST (3) combined with LVS_REPORT (1) would stay 3.
    cs.style = (cs.style & ~(LVS_TYPEMASK | LVS_OWNERDATA)) | LVS_REPORT | LVS_OWNERDRAWFIXED;
    return CListCtrl::PreCreateWindow(cs);
}

// Runs for a window the list creates and for an existing control it is attached to. A created
// window has no header yet at this point, which is why WM_CREATE calls TakeOverListView a second
// time.
void CFlexListCtrl::PreSubclassWindow()
{
    MakeOwnerDrawnReport(m_hWnd);
    DWORD cs = GetCtrlExStyle();
    TakeOverListView();
    CGridCtrl::GetCheckImageList();
    CListCtrl::PreSubclassWindow();
    // The indicator: a bordered static over the list, placed when shown.
    DWORD style = (DWORD)::GetWindowLongPtr(m_hWnd, GWL_STYLE);
    // WS_CLIPCHILDREN keeps the list's own painting out of the indicator window. Without the
    // indicator style the bit is taken off again and an indicator left from before is only hidden,
    // not destroyed.
    if (cs & FLEXLIST_INDICATOR)
    {
        ::SetWindowLongPtr(m_hWnd, GWL_STYLE, (LONG_PTR)(style | WS_CLIPCHILDREN));
        if (!m_wndIndicator.m_hWnd)
        {
            // Created without WS_VISIBLE and with an empty rectangle, so nothing appears until it
            // is placed.
            m_wndIndicator.Create("", WS_CHILD | WS_BORDER | SS_CENTER | SS_CENTERIMAGE,
                                  CRect(0, 0, 0, 0), this, 0xFFFF);
            // The list's font; a list view being created has none yet.
            HFONT font = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
            if (!font)
                font = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
            if (m_wndIndicator.m_hWnd)
                m_wndIndicator.SendMessage(WM_SETFONT, (WPARAM)font, 0);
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
    // Without a header no column is as wide as its title.
    if (m_pExtend)
        m_pExtend->data.SetHasHeader(!(GetStyle() & LVS_NOCOLUMNHEADER));
    SyncSubItemImages();
    AttachHeader();
}

void CFlexListCtrl::SyncSubItemImages()
{
    // Every data column's minimum width holds the image when sub-items show images.
    if (m_pExtend && m_hWnd)
        m_pExtend->data.SetSubItemImages((GetExtendedStyle() & LVS_EX_SUBITEMIMAGES) != 0);
}

void CFlexListCtrl::AttachHeader()
{
    // A window the framework creates is subclassed before it has its
    // header: the header is taken over when it exists.
    if (!m_pExtend || m_pExtend->pHeader || !m_hWnd)
        return;
    // Asks the list view itself for the header, which gives null as long as there is none; a later
    // call then tries again.
    HWND header = (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header)
        return;
    auto* h = new CFlexHeaderCtrl;
    if (!h->SubclassWindow(header))
    {
        delete h;
        return;
    }
    // Stored only after subclassing has worked, so a non-null pHeader means an object attached to
    // the real header window. The test at the top makes repeated calls harmless to it.
    m_pExtend->pHeader = h;
}

// ---- style ----

DWORD CFlexListCtrl::GetCtrlExStyle()
{
    SyncStyle();
    return m_dwStyle;
}

// While the extend data exists, its style is the authoritative one and m_dwStyle is a copy. The
// data can change bits on its own, for example in SetMapDetail, so GetCtrlExStyle copies before it
// answers. After teardown the last copy remains readable.
void CFlexListCtrl::SyncStyle()
{
    if (m_pExtend)
        m_dwStyle = m_pExtend->data.GetCtrlExStyle();
}

void CFlexListCtrl::SetCtrlExStyle(DWORD style)
{
    if (!m_pExtend)
    {
        // Without extend data only the user bits are replaced; the state bits in m_dwStyle keep
        // their values.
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

void CFlexListCtrl::EnableScrollbarParentNotify(int enable)
{
    // SetCtrlExStyle takes a whole style, not a single bit, so the present user bits are passed
    // along with the scroll bit first removed and then set as asked.
    DWORD style = GetCtrlExStyle() & FLEXLIST_USERBITS & ~(DWORD)FLEXLIST_SCROLLNOTIFY;
    SetCtrlExStyle(style | (enable ? (DWORD)FLEXLIST_SCROLLNOTIFY : 0u));
}

void CFlexListCtrl::SetViewFont(LOGFONT* lf)
{
    // A null font is allowed: CreateViewFont then rebuilds from the current view font, or from the
    // parent's when there is none.
    CreateViewFont(lf);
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

void CFlexListCtrl::CreateViewFont(const LOGFONT* given)
{
    // Rebuilds everything that depends on the font: the normal, underlined and bold handles, the
    // character and text sizes, the measuring function and the row height. The source is the given
    // font, else the present view font, else the parent's. Without a window nothing happens, since
    // the metrics need its device context.
    if (!m_pExtend || !m_hWnd)
        return;
    // The parent window's font; a parent without one leaves the list's own
    // font, then the stock GUI font.
    auto parentFont = [this](LOGFONT& out)
    {
        HWND parent = ::GetParent(m_hWnd);
        HFONT font = parent ? (HFONT)::SendMessage(parent, WM_GETFONT, 0, 0) : nullptr;
        if (!font)
            font = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
        if (!font || !::GetObject(font, sizeof out, &out))
            ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof out, &out);
    };
    LOGFONT lf{};
    if (given)
        lf = *given;
    else if (m_pExtend->hViewFont)
        ::GetObject(m_pExtend->hViewFont, sizeof lf, &lf);
    else
        parentFont(lf);
    lf.lfUnderline = 0;
    HFONT normal = ::CreateFontIndirect(&lf);
    // A description that gives no font, such as a damaged stored one, falls back to the parent's
    // font, so the variants below are derived from that one as well.
    if (!normal)
    {
        parentFont(lf);
        lf.lfUnderline = 0;
        normal = ::CreateFontIndirect(&lf);
    }
    // One LOGFONT serves all three fonts, so the underline is set for one creation and taken back
    // before the bold one; otherwise bold group texts would be underlined too.
    lf.lfUnderline = 1;
    HFONT underline = ::CreateFontIndirect(&lf);
    lf.lfUnderline = 0;
    lf.lfWeight = 900;
    HFONT bold = ::CreateFontIndirect(&lf);
    // The old handles go only now, because the description above may have been read from the old
    // view font.
    if (m_pExtend->hViewFont)
        ::DeleteObject(m_pExtend->hViewFont);
    if (m_pExtend->hUnderlineFont)
        ::DeleteObject(m_pExtend->hUnderlineFont);
    if (m_pExtend->hBoldFont)
        ::DeleteObject(m_pExtend->hBoldFont);
    m_pExtend->hViewFont = normal;
    m_pExtend->hUnderlineFont = underline;
    m_pExtend->hBoldFont = bold;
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
    // The name TMPF_FIXED_PITCH is misleading: the platform sets this bit for fonts of variable
    // pitch. A clear bit therefore turns FLEXLIST_FIXEDPITCH on.
    d.SetStateBits(FLEXLIST_FIXEDPITCH,
                   (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 0 : (DWORD)FLEXLIST_FIXEDPITCH);
    HWND self = m_hWnd;
    // The function captures the font handle by value, so it is valid only as long as this font.
    // Replacing the view font without installing a new measuring function would leave it selecting
    // a deleted handle.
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
    // Handed straight to the base procedure, so it does not pass through this class's WindowProc.
    // FALSE asks for no repaint.
    CListCtrl::WindowProc(WM_SETFONT, (WPARAM)normal, FALSE);
    // Comes last because the row height is computed from the text height stored above.
    RemeasureRows();
}

// Answers WM_MEASUREITEM through OnChildNotify. The result is also kept in nRowHeight, which
// SetItemHeight returns; 16 is the answer when the extend data is gone.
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
    // The height must hold both text and image: with a text of 16 and an image of 20, a request
    // for 18 is refused and one for 24 is taken. While both are 0 there is nothing to compare with
    // and the request is dropped. In each case the return value is the row height in force, not
    // the one asked for.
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
    // Both pointers are kept, but the list works through the memory record: m_pMemRecord being
    // null is what the other methods take as "unbound". A null record therefore unbinds the list.
    m_pRecord = record;
    m_pMemRecord = record ? record->GetMemRecord() : nullptr;
    if (m_pExtend)
        m_pExtend->data.Bind(record, sortIdentity, descending);
    BindCommon(profile);
}

void CFlexListCtrl::SetRecord(CMemRecord* record, const char* profile, int sortField,
                              int descending)
{
    // Cleared so that no record of an earlier binding through the other overload stays behind.
    m_pRecord = nullptr;
    m_pMemRecord = record;
    if (m_pExtend)
        m_pExtend->data.Bind(record, sortField, descending);
    BindCommon(profile);
}

// The second half of both SetRecord overloads; it expects the data to be bound already. Look,
// font, columns and rows follow in that order, since each step uses what the one before has set.
void CFlexListCtrl::BindCommon(const char* profile)
{
    m_strProfile = profile ? profile : "";
    if (!m_pExtend)
        return;
    m_pExtend->nFocusedRow = -1;
    m_pExtend->nRowSpace = s_nDefaultRowSpace;
    m_pExtend->nRowHeight = 0;
    // The steps below need the window. Without it only the profile name, the binding and the reset
    // row state are kept.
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
    // The stored look comes before the font because it can change nRowSpace, which enters the row
    // height when CreateViewFont remeasures the rows.
    SetDefaultAttribute();
    CreatePrivateFont();
    SyncStyle();
    SetRedraw(TRUE);
    if (m_pMemRecord)
    {
        CString layout;
        // The stored layout is read only for a list with a profile name and an attached header;
        // otherwise the empty text goes to SetColumnOrder.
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

// The look structure starts with the current spacing and grid colour. A negative background or
// text colour means none is given, and the list keeps the one it has; this is why 0, which is
// black, still counts as a colour.
void CFlexListCtrl::SetDefaultAttribute()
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
        if (look.crBk >= 0)
        {
            SetBkColor((COLORREF)look.crBk);
            // Cell text has its own background colour in a list view; setting only the first would
            // leave the old colour behind the texts.
            SetTextBkColor((COLORREF)look.crBk);
        }
        if (look.crText >= 0)
            SetTextColor((COLORREF)look.crText);
    }
}

void CFlexListCtrl::CreatePrivateFont()
{
    // With FLEXLIST_NOFONT the profile is not even read. Passing null does not reset the font: it
    // rebuilds the current view font if there is one.
    LOGFONT lf{};
    if (!(m_pExtend->data.GetCtrlExStyle() & FLEXLIST_NOFONT) &&
        ReadFlexListFont(m_strProfile, &lf))
        CreateViewFont(&lf);
    else
        CreateViewFont(nullptr);
}

// ---- refreshing ----

void CFlexListCtrl::SetItemCountTo(int count)
{
    SetListRowCount(*this, count);
}

// Brings the window in line with the record set after any change to it: rows first, then focus,
// widths, header check and indicator. The parameter is not used.
void CFlexListCtrl::Refresh(UINT)
{
    if (!m_hWnd || !m_pExtend)
        return;
    CFlexListData& d = m_pExtend->data;
    if (m_pMemRecord)
        d.Refresh();
    int count = GetViewCount();
    // When the number of rows is unchanged the items stay as they are and the repaint at the end
    // is enough. An unbound list compares its item count with itself, so its rows are left alone.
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
    // Keeps the focused row inside the list: row 7 of a list that shrank to 5 rows becomes 4, and
    // -1 becomes 0, so a list with rows has a focused row after this. An empty list gets -1.
    int& focused = m_pExtend->nFocusedRow;
    if (count > 0)
        focused = std::clamp(focused, 0, count - 1);
    else
        focused = -1;
    if (focused >= 0)
    {
        // nFocusedRow already holds the new row when SetItemState sends its notification, so
        // OnChildNotify does not place the indicator there; LocateIndicator below does it, after
        // the widths are settled.
        if (m_pMemRecord)
            d.MoveCursorToRow(focused);
        if (IsWindowEnabled())
            SetItemState(focused, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (m_pMemRecord && d.UpdateDataWidths())
    {
        // Fitting wins over widening, because the fitted layout sets every column width itself.
        if (d.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS)
            FitColumns();
        else if (d.GetCtrlExStyle() & FLEXLIST_WIDENTOMIN)
            WidenToMinimum();
    }
    UpdateHeaderCheck();
    LocateIndicator();
    Invalidate(FALSE);
}

// Carries the overall check state into the header's box: 0 for none, 1 for all, 2 for some. Call
// it after anything that changes checks.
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
    // An unbound list has no mapping, so a row stands for itself.
    if (!m_pExtend || !m_pMemRecord)
        return row;
    return m_pExtend->data.GetMapRecno(row);
}

int CFlexListCtrl::GetViewCount() const
{
    // The bound count comes from the record set and may differ from the window's item count until
    // Refresh or SortField applies it.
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
    // Each search starts behind the row just deselected, so removing the selection during the walk
    // skips no row.
    for (int sel = GetNextItem(-1, LVNI_SELECTED); sel >= 0; sel = GetNextItem(sel, LVNI_SELECTED))
        SetItemState(sel, 0, LVIS_SELECTED);
    BOOL done = SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // A row the list view refuses leaves the record cursor where it was, though the former
    // selection is already gone.
    if (done && m_pMemRecord && m_pExtend)
        m_pExtend->data.MoveCursorToRow(row);
    return done;
}

// ---- record accessors ----

const char* CFlexListCtrl::GetRecordText(int field, int row)
{
    if (m_pMemRecord && m_pExtend)
        return m_pExtend->data.GetRecordText(field, row);
    // One static buffer serves the unbound case: the next such call overwrites the text an earlier
    // one returned, so a caller that needs two texts has to copy the first. Longer texts are cut
    // at 2047 characters.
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

// Addresses a cell by window column, where GetRecordText takes a field. In a bound list a column
// outside the window gives an empty text.
const char* CFlexListCtrl::GetCellText(int row, int column)
{
    if (m_pMemRecord && m_pExtend)
    {
        int field = GetFieldIndex(column);
        return field >= 0 ? GetRecordText(field, row) : "";
    }
    // The list's own columns name no field: the cell's own text.
    static char own[2048];
    own[0] = 0;
    if (m_hWnd && row >= 0 && row < GetItemCount() && column >= 0 && column < GetColumnCount())
        CListCtrl::GetItemText(row, column, own, sizeof own);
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

// The header item's lParam is the one place that ties a window column to its field; the same value
// also carries the sort and hyperlink flags, so the mask is needed before comparing fields.
int CFlexListCtrl::GetFieldIndex(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return -1;
    HDITEM hi{};
    hi.mask = HDI_LPARAM;
    const_cast<CFlexListCtrl*>(this)->GetHeaderCtrl()->GetItem(column, &hi);
    return (int)((DWORD)hi.lParam & FLEXH_FIELDMASK);
}

// Gives -1 for a field without a window column, which also happens to fields that the fitted
// layout has left out.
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

// Makes the window's columns match the given layout by reusing those that exist: surplus ones go
// from the end, missing ones are added there, and then every position is rewritten. An empty
// layout removes all columns, as unbinding does.
void CFlexListCtrl::BuildColumns(const std::vector<tagGRIDCOLUMN>& columns)
{
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    if (!header || !m_pExtend)
        return;
    // Hyperlink bits stay with their fields.
    std::vector<int> links;
    // Collected before any column is deleted or rewritten, since the flags exist only in the
    // header items. A field missing from the new layout loses its flag.
    for (int c = 0; c < GetColumnCount(); ++c)
        if (IsHyperlinkColumn(c))
            links.push_back(GetFieldIndex(c));
    int need = (int)columns.size();
    while (GetColumnCount() > need)
        DeleteColumn(GetColumnCount() - 1);
    // Text, format and width here are placeholders; the loop below overwrites them.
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
        // The parameter is built anew from the field, so a sort mark left on this position by its
        // former field disappears.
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
    // Lets the data ask for the widths as the window shows them now; a field without a column
    // answers 0. The question must be answered before BuildColumns changes the columns.
    auto current = [this](int field) { return ColumnWidthOfField(field); };
    BuildColumns(
        m_pExtend->data.SetColumnOrder(layout ? layout : "", rebinding, current, client.Width()));
}

void CFlexListCtrl::FitColumns(int clientWidth)
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord)
        return;
    // A negative width means "measure the client now". WM_NCCALCSIZE passes a width instead,
    // because the window still has its old client at that moment.
    if (clientWidth < 0)
    {
        CRect client;
        GetClientRect(&client);
        clientWidth = client.Width();
    }
    BuildColumns(m_pExtend->data.AdjustViewToFitClient(clientWidth));
}

BOOL CFlexListCtrl::HasColumnHeader() const
{
    return m_hWnd && !(GetStyle() & LVS_NOCOLUMNHEADER) &&
           const_cast<CFlexListCtrl*>(this)->GetHeaderCtrl();
}

void CFlexListCtrl::RefitToClient(int clientWidth)
{
    if (!m_pExtend || !m_hWnd)
        return;
    // With a header and without the fitted style nothing happens, so widths the user has set
    // survive a resize.
    if (m_pExtend->data.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS)
        FitColumns(clientWidth);
    else if (GetStyle() & LVS_NOCOLUMNHEADER)
        AdjustField(-1);
}

void CFlexListCtrl::ResizeToFit(int fitHeight, int fitWidth)
{
    if (!m_hWnd)
        return;
    // Sizes of -1 and a count of -1 ask for the space that all rows need at the present widths.
    CSize view = ApproximateViewRect(CSize(-1, -1), -1);
    CRect client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    CPoint origin(0, 0);
    ClientToScreen(&origin);
    // The non-client thickness at each side stays as it is.
    int left = origin.x - window.left, top = origin.y - window.top;
    // These differences include a scroll bar that is showing, as the client area excludes it.
    int right = window.right - origin.x - client.Width();
    int bottom = window.bottom - origin.y - client.Height();
    int cx =
        fitWidth ? std::max(0, (int)view.cx - ::GetSystemMetrics(SM_CXVSCROLL)) : client.Width();
    int cy =
        fitHeight ? std::max(0, (int)view.cy - ::GetSystemMetrics(SM_CYHSCROLL)) : client.Height();
    // The top left corner does not move: with the window at 100 and a frame of 2 the client starts
    // at 102, and 102 - 2 is 100 again. A new client width of 303 then puts the right edge at 102
    // + 303 + 2 = 407.
    CRect placed(origin.x - left, origin.y - top, origin.x + cx + right, origin.y + cy + bottom);
    // MoveWindow takes a child's position in its parent's client coordinates, while the rectangle
    // so far is in screen coordinates.
    if (GetStyle() & WS_CHILD)
        if (HWND parent = ::GetParent(m_hWnd))
        {
            ::ScreenToClient(parent, (POINT*)&placed.left);
            ::ScreenToClient(parent, (POINT*)&placed.right);
        }
    MoveWindow(&placed, TRUE);
}

// Only widens: with a minimum of 80, a column of 60 becomes 80 and one of 120 stays. The extend
// data must exist; the method does not test for it.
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
        // A column number outside the window's columns, such as -1, selects all of them; a valid
        // one leaves the others untouched.
        if (column >= 0 && column < n && c != column)
            continue;
        int field = GetFieldIndex(c);
        if (field == FLEXLIST_SEQFIELD)
            continue; // only repainted
        // The data measures by position in the field order, which need not equal the window
        // column.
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
    // Both arguments are positions of window columns. The header is not asked to move anything;
    // the data gives a new layout text and the columns are rebuilt from it.
    int columns = GetColumnCount();
    if (!m_pExtend || !m_hWnd || !m_pMemRecord || from < 0 || from >= columns || to < 0 ||
        to >= columns)
        return;
    // The fitted layout shows only the leading fields that fit: those it
    // left out stay in the layout (with no width), behind the columns shown.
    std::vector<int> widths;
    for (int c = 0; c < m_pExtend->data.GetColumnCount(); ++c)
        widths.push_back(c < columns ? GetColumnWidth(c) : 0);
    CString layout = m_pExtend->data.MoveFieldLayout(from, to, widths);
    // An empty layout means that the data made no move, so nothing is rebuilt or stored.
    if (layout.IsEmpty())
        return;
    SetColumnOrder(layout, 0);
    // Comes after the rebuild because the widths to store are read from the window's columns.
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
    // OnNotify calls this only with extend data present and with a valid result pointer, so
    // neither is tested here. TRUE ends the handling with the value in result; FALSE lets the
    // notification go on to the base class.
    CFlexListData& d = m_pExtend->data;
    BOOL fitted = (d.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS) != 0;
    auto* hn = (NMHEADER*)nm;
    switch (nm->code)
    {
    case HDN_ITEMCLICKA:
    case HDN_ITEMCLICKW:
    case HDN_ITEMDBLCLICKA:
    case HDN_ITEMDBLCLICKW:
        // An empty list is not sorted by a click. A double click counts like a click.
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
            // Setting the width now lets WriteHeaderOrderWidths read the new one; it would
            // otherwise store the width from before the drag.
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
        // A position of -1, for a field the order does not know, also falls below the number of
        // fixed columns and is refused.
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
        // Reset before the move, so a drag that ends without a usable target leaves no column
        // marked for the next one.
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
    // The flag lives in the header item, so this works only for a field that has a column at the
    // moment; after that BuildColumns carries it along.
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
    // Asks for no repaint, unlike the colour setters; rows on screen change when they are next
    // painted.
    if (m_pExtend)
        m_pExtend->data.SetRecordTextFunctor(functor, user);
}

void CFlexListCtrl::SetHeaderColor(DWORD text, DWORD background)
{
    // The colours are kept by the header object, so a call made before the header is attached has
    // no effect.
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
    // Widths are adjusted here, but the row count is not; that takes a Refresh.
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
    // Only hands the filter to the data. The window's row count follows with the next Refresh or
    // SortField.
    if (m_pExtend)
        m_pExtend->data.SetFilterFunctor(functor, user);
}

void CFlexListCtrl::SortColumn(int column, int mode)
{
    if (!m_pExtend)
        return;
    CFlexListData& d = m_pExtend->data;
    // Read before the sort changes it: the columns are refitted both when a sort starts and when
    // one ends.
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

// Brings header marks and rows in line with the data's sort state. It is separate from SortColumn,
// which first decides what that state is.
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
        // Only the two sort bits are cleared, so the field number and the hyperlink flag go back
        // into the item unchanged.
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

namespace
{
// The list view's own rows that are checked: state image = state + 1, a
// state counting by its bit 0 as the records' do; a row without a state
// image (0) is not checked.
int CheckedListRows(const CListCtrl& list)
{
    int n = list.GetItemCount(), checked = 0;
    for (int r = 0; r < n; ++r)
    {
        // Image 2 is state 1, with bit 0 set, and counts; image 1 is state 0 and image 3 is state
        // 2, and neither counts.
        UINT image = (list.GetItemState(r, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12;
        if (image > 0 && ((image - 1) & 1))
            ++checked;
    }
    return checked;
}
} // namespace

int CFlexListCtrl::GetCtrlCheckImage() const
{
    if (m_pMemRecord)
        return m_pExtend ? m_pExtend->data.GetCtrlCheckImage() : 0;
    if (!m_hWnd)
        return 0;
    int n = GetItemCount(), checked = CheckedListRows(*this);
    // The test for none comes first, so an empty list, where checked and n are both 0, gives 0 and
    // not "all checked".
    return checked == 0 ? 0 : checked == n ? 1 : 2;
}

int CFlexListCtrl::GetCheckCount() const
{
    if (m_pMemRecord)
        return m_pExtend ? m_pExtend->data.GetCheckCount() : 0;
    return m_hWnd ? CheckedListRows(*this) : 0;
}

int CFlexListCtrl::SetCheckAll(int value)
{
    // Works on bound lists only and posts no FLEXNOTIFY_CHECKS, in contrast to a click on a box or
    // the space key.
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
    // The order array lists columns from left to right as displayed, so the fields come out in the
    // order the user sees.
    std::vector<int> order(n);
    const_cast<CFlexListCtrl*>(this)->GetColumnOrderArray(order.data(), n);
    for (int c : order)
        fields.push_back(GetFieldIndex(c));
    return fields;
}

// ---- mouse and keys ----

void CFlexListCtrl::NotifyParent(WPARAM code)
{
    // Posted, not sent: the parent handles it after the present mouse or key message is finished.
    // The parameter is the plain object pointer, so the list object has to outlive the message.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_FLEXLISTNOTIFY, code, (LPARAM)this);
}

// TRUE tells WindowProc to keep the click from the list view, so a click on a box or a link
// neither selects nor focuses the row. FALSE gives it the usual handling.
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
        // The hit is measured from the cell's edge, which keeps it right when the list is scrolled
        // sideways: with the cell at -30, a click at 10 is 40 into the cell.
        int hit = d.HitBoxCell(point.x - cell.left);
        // A hit in the group area of an ordinary row falls through and is treated like any other
        // click.
        if (hit == FLEXHIT_GROUP && d.IsGroupRow(ht.iItem))
        {
            if (d.ToggleGroup(ht.iItem))
                Refresh();
            return TRUE;
        }
        if (hit == FLEXHIT_CHECK)
        {
            std::vector<int> selected;
            // The selection is read while it is still intact, because CheckClick takes the
            // selected rows along with the clicked one.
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
    // State image 1 is the empty box and 2 the checked one. A row whose check is 1 is therefore
    // cleared, and any other value, including 2, becomes checked.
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
    // TRUE ends WM_SETCURSOR here; the default handling would put the arrow back.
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
        // The notification names a window column, and the header item translates it to a field.
        // Without a field the cell is answered with an empty text.
        int field = GetFieldIndex(it.iSubItem);
        CopyTextCut(it.pszText, (size_t)it.cchTextMax,
                    field >= 0 ? GetRecordText(field, it.iItem) : "");
    }
    // A record without an image (no "image" field, or a negative value) has none.
    if ((it.mask & LVIF_IMAGE) && m_pExtend->data.GetRowRecord(it.iItem) >= 0)
    {
        int image = m_pExtend->data.GetRowImage(it.iItem);
        it.iImage = image >= 0 ? image : I_IMAGENONE;
    }
    return FALSE;
}

BOOL CFlexListCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    // An owner-drawn list asks its parent for the row height; answering the reflected message here
    // means that the parent needs no handler of its own.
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
        // The item is filled before the parent gets the notification, so a parent that handles it
        // can replace the text or image.
        OnDispInfo((NMLVDISPINFO*)lp);
        return FALSE; // the parent sees it too
    }
    if (nm->code == LVN_ITEMCHANGED)
    {
        auto* lv = (NMLISTVIEW*)lp;
        // Only a row gaining the focus moves the record cursor and reaches the parent.
        if (lv->iItem >= 0 && (lv->uNewState & LVIS_FOCUSED))
        {
            if (m_pExtend && m_pMemRecord)
                m_pExtend->data.MoveCursorToRow(lv->iItem);
            if (m_pExtend && m_pExtend->nFocusedRow != lv->iItem)
            {
                m_pExtend->nFocusedRow = lv->iItem;
                LocateIndicator();
            }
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
    if ((nm->code == TTN_NEEDTEXTA || nm->code == TTN_NEEDTEXTW) &&
        OnToolTipText((UINT)nm->idFrom, nm, result))
        return TRUE;
    // The header is a child of the list view, so its notifications arrive here and are told from
    // others by the sender's handle.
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
        // The header exists only after the list view has handled the message itself, so the
        // takeover follows the base call. A result of -1 means that creation failed.
        if (r != -1)
            TakeOverListView();
        return r;
    }
    case WM_DESTROY:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (m_wndIndicator.m_hWnd)
            m_wndIndicator.DestroyWindow();
        // After the base call and the indicator's end, so no window that uses the brushes and
        // fonts is left except the list itself.
        DestroyExtendData();
        return r;
    }
    case WM_GRIDCOMMAND:
        return OnGridCommand(wp, lp);
    case WM_CONTEXTMENU:
        // The coordinates are signed 16-bit values: on a monitor left of the main one 0xFFF0 means
        // -16, not 65520.
        OnListContextMenu(CPoint((SHORT)LOWORD(lp), (SHORT)HIWORD(lp)));
        return 0;
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the window's system menu, which is left to the default
        // handling.
        if (!HIWORD(lp))
        {
            InitContextMenu((HMENU)wp);
            return 0;
        }
        break;
    case WM_SIZE:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        // The fitted layout follows the client width; a list without header
        // fits its columns to their content.
        RefitToClient();
        LocateIndicator();
        return r;
    }
    case WM_NCCALCSIZE:
    {
        // The base call must come first: it turns the proposed window rectangle in rgrc[0] into
        // the client rectangle whose width is used here.
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (wp && lp)
        {
            // The client the frame leaves, before the window has taken it.
            const RECT& c = ((NCCALCSIZE_PARAMS*)lp)->rgrc[0];
            RefitToClient(std::max(0, (int)(c.right - c.left)));
        }
        LocateIndicator();
        return r;
    }
    case WM_WINDOWPOSCHANGED:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (m_pExtend && m_pExtend->pHeader && HasColumnHeader())
            m_pExtend->pHeader->Invalidate(TRUE);
        return r;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    {
        // The list scrolls before the parent hears of it, so the parent finds the new scroll
        // position.
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (m_pExtend && (m_pExtend->data.GetCtrlExStyle() & FLEXLIST_SCROLLNOTIFY))
            ForwardScrollToParent(*this, msg, wp, lp);
        return r;
    }
    case WM_NCPAINT:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        OnNcPaintBorder();
        return r;
    }
    case WM_PAINT:
        if (m_pExtend)
        {
            // While the extend data exists the list paints itself, and the callback adds the
            // prompt and the grid lines to the same memory image. After teardown the message goes
            // to the base class.
            PaintListClient(*this,
                            [this](HDC mem)
                            {
                                DrawBlankPrompt(mem);
                                DrawGridLines(mem);
                            });
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return TRUE; // the painting fills what it shows
    case WM_CTLCOLORSTATIC:
        // Only the list's own indicator gets the coloured brush; another static child keeps its
        // usual colours.
        if (m_pExtend && m_pExtend->hIndicatorBrush && m_wndIndicator.m_hWnd &&
            (HWND)lp == m_wndIndicator.m_hWnd)
        {
            ::SetBkMode((HDC)wp, TRANSPARENT);
            return (LRESULT)m_pExtend->hIndicatorBrush;
        }
        break;
    case WM_LBUTTONDOWN:
        if (OnLeftButtonDown(CPoint((SHORT)LOWORD(lp), (SHORT)HIWORD(lp))))
            return 0;
        break;
    case WM_KEYDOWN:
        // The check changes through LVM_SETITEMSTATE, which writes the
        // record; the key then goes on to the list view, which tells the
        // parent (LVN_KEYDOWN) and toggles only its own state image, which
        // nothing reads (LVM_GETITEMSTATE answers from the record).
        if (wp == VK_SPACE)
            OnSpaceKey();
        break;
    case WM_SETCURSOR:
        if ((HWND)wp == m_hWnd && LOWORD(lp) == HTCLIENT && OnSetCursorHere())
            return TRUE;
        break;
    case LVM_GETITEMSTATE:
    {
        // The record decides about the box: the list view's state image is replaced by the check
        // value plus 1. A check of 1 becomes image 2, or 0x2000, and only as far as the caller's
        // mask asks for it.
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        // A stored value outside the images (15 or more, negative) gives no
        // image: the answer never carries bits beyond the state-image mask.
        if (((UINT)lp & LVIS_STATEIMAGEMASK) && (int)wp >= 0 && m_pMemRecord && m_pExtend)
            r = (r & ~(LRESULT)LVIS_STATEIMAGEMASK) |
                (INDEXTOSTATEIMAGEMASK((UINT)GetCheckImage((int)wp) + 1) & (UINT)lp &
                 LVIS_STATEIMAGEMASK);
        return r;
    }
    case LVM_SETITEMSTATE:
    {
        auto* it = (const LVITEM*)lp;
        // An index of -1 addresses all items in the list view; it does not reach the record here,
        // so such a call changes only the list view's own states.
        if (it && (int)wp >= 0 && (it->stateMask & LVIS_STATEIMAGEMASK) && m_pMemRecord &&
            m_pExtend)
        {
            // State image 0 ("no box") leaves the row unchecked.
            m_pExtend->data.SetStateImage((int)wp, (int)((it->state >> 12) & 15));
            UpdateHeaderCheck();
            // Grouped, a group row and its members show each other's checks.
            if (m_pExtend->data.GetMapRecord())
                Invalidate(FALSE);
            else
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
            // The text went into the record, so the list view is told to keep asking for it. The
            // change is made in a copy because the item belongs to the caller. Storing the text
            // itself would freeze the cell against later changes of the record.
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
        // Conditions that fail, such as a null buffer or a row outside the list, leave the answer
        // to the list view.
        if (m_pMemRecord && m_pExtend && it && it->pszText && it->cchTextMax > 0 && row >= 0 &&
            row < GetItemCount())
        {
            int field = GetFieldIndex(it->iSubItem);
            return (LRESULT)CopyTextCut(it->pszText, (size_t)it->cchTextMax,
                                        field >= 0 ? GetRecordText(field, row) : "");
        }
        break;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        // A mask of 0 means that all styles are affected, as the platform defines it; it is
        // written out because single bits are taken from it below.
        DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
        DWORD value = (DWORD)lp;
        DWORD style = GetCtrlExStyle();
        // The list's own style decides about check boxes, so a caller cannot switch them on or off
        // with this message.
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
            // The bit leaves both mask and value, so the list view neither draws lines nor changes
            // its own setting.
            mask &= ~LVS_EX_GRIDLINES;
            value &= ~LVS_EX_GRIDLINES;
        }
        LRESULT r =
            CListCtrl::WindowProc(msg, mask | LVS_EX_FULLROWSELECT, value | LVS_EX_FULLROWSELECT);
        SyncSubItemImages();
        return r;
    }
    case LVM_SETIMAGELIST:
        if (wp == LVSIL_SMALL && m_pExtend)
        {
            LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
            int cx = 0, cy = 0;
            // A null or empty image list gives 0 by 0, which takes the image out of the row height
            // again.
            if (lp && ImageList_GetImageCount((HIMAGELIST)lp) > 0)
                ImageList_GetIconSize((HIMAGELIST)lp, &cx, &cy);
            m_pExtend->nImageWidth = cx;
            m_pExtend->nImageHeight = cy;
            m_pExtend->data.SetImageWidth(cx);
            // Called for its side effects: the same font is built again, and the rows are
            // remeasured with the new image height.
            CreateViewFont(nullptr);
            return r;
        }
        break;
    }
    return CListCtrl::WindowProc(msg, wp, lp);
}

// The grid window: creation, binding, refreshing, rows and cells, row
// height, fonts, keyboard and the hooks on the list view's own messages.
#include "controls/GridCtrl.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "controls/ControlsModule.h"
#include "controls/GridDbf.h"
#include "controls/ListRows.h"
#include "controls/res/controls_ids.h"
#include "records/Configure.h"

IMPLEMENT_DYNAMIC(CGridCtrl, CListCtrl)

DWORD CGridCtrl::s_dwDefaultStyle = 0x8143;
int CGridCtrl::s_nDefaultRowSpace = 5;
GRIDMAPFUNCTOR CGridCtrl::s_pfnTextMap = nullptr;
GRIDMAPFUNCTOR CGridCtrl::s_pfnHeaderMap = nullptr;
CString CGridCtrl::s_strExtendProfile;
int CGridCtrl::s_nCellMargin = 0;

namespace
{
// The header procedures a grid replaced, by header window: the grid's
// object may not be attached yet (a template control being subclassed) or
// may be gone, and the header must still reach its own procedure.
std::map<HWND, WNDPROC>& HeaderProcs()
{
    // A local static is built on first use, so the map exists however early a header message
    // comes.
    static std::map<HWND, WNDPROC> procs;
    return procs;
}
// What GetRecordText returns without extend data. All grids share it, so callers must not write
// into it.
char g_szEmpty[1] = {0};
} // namespace

// The low 16 bits are the style; the upper bits hold the grid's own running state and start clear.
CGridCtrl::CGridCtrl() : m_dwFlags(s_dwDefaultStyle & 0xFFFF) {}

// DestroyWindow sends WM_DESTROY, whose handler already frees the extend data while the object is
// still a complete grid. The last call covers an object that has no window by now, and does
// nothing when the data is gone.
CGridCtrl::~CGridCtrl()
{
    if (m_wndIndicator.m_hWnd)
        m_wndIndicator.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
    FreeExtendData();
}

// ---- statics ----

void CGridCtrl::SetRowSpace(int space)
{
    // Each grid copies this value when its extend data is made, so grids that already exist keep
    // their spacing.
    s_nDefaultRowSpace = std::max(3, space);
}
void CGridCtrl::SetGridStyle(DWORD style)
{
    // Read by the constructor only: it reaches grids constructed afterwards.
    s_dwDefaultStyle = style & 0xFFFF;
}
void CGridCtrl::SetGridTextMapFunctor(GRIDMAPFUNCTOR functor)
{
    s_pfnTextMap = functor;
}
void CGridCtrl::SetHeaderTextMapFunctor(GRIDMAPFUNCTOR functor)
{
    s_pfnHeaderMap = functor;
}

// Built on the first call and shared by all grids, so no single grid may delete it.
CImageList* CGridCtrl::GetCheckImageList()
{
    static CImageList* list = nullptr;
    if (!list)
    {
        list = new CImageList;
        ControlsResourceScope scope;
        // When the bitmap cannot be loaded, an empty list with the same 13 x 13 cells takes its
        // place.
        if (!list->Create(IDB_GRID_CHECK, 13, 0, RGB(128, 0, 128)))
            list->Create(13, 13, ILC_COLOR24 | ILC_MASK, 7, 0);
    }
    return list;
}

// ---- creation ----

BOOL CGridCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    // The view type is a value within LVS_TYPEMASK and not a set of flags, so the old type is
    // cleared before report view is put in. With LVS_OWNERDATA the list stores no cells and asks
    // for them through LVN_GETDISPINFO.
    cs.style = (cs.style & ~LVS_TYPEMASK) | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA;
    return CListCtrl::PreCreateWindow(cs);
}

// Also runs for a list that comes from a dialog template, which never passes through
// PreCreateWindow.
void CGridCtrl::PreSubclassWindow()
{
    MakeOwnerDrawnReport(m_hWnd);
    InitialExtendData();
    CListCtrl::PreSubclassWindow();
}

// May run twice for one window, from PreSubclassWindow and again after WM_CREATE. The data and the
// header hook are each guarded, so the second run adds only what the first could not.
void CGridCtrl::InitialExtendData()
{
    if (!m_pExtend)
    {
        m_pExtend = new tagGRIDEXTENDDATA;
        m_pExtend->nRowSpace = s_nDefaultRowSpace;
    }
    // The framework subclasses a window it creates before WM_CREATE, when
    // the list has no header yet: the header is taken over once it exists.
    if (!m_pExtend->pfnHeaderProc)
    {
        HWND header = (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0);
        if (header)
        {
            // The replaced procedure is kept in two places: in the extend data, from which
            // FreeExtendData restores it, and in the map, where HeaderWndProc finds it when no
            // grid object answers.
            WNDPROC old = (WNDPROC)::SetWindowLongPtr(header, GWLP_WNDPROC,
                                                      (LONG_PTR)&CGridCtrl::HeaderWndProc);
            m_pExtend->pfnHeaderProc = old;
            HeaderProcs()[header] = old;
        }
    }
    GetCheckImageList();
    DWORD ex = LVS_EX_FULLROWSELECT | ((m_dwFlags & GRIDS_HEADERDRAG) ? LVS_EX_HEADERDRAGDROP : 0) |
               (HasCheckBoxes() ? LVS_EX_CHECKBOXES : 0);
    ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE,
                  LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP, ex);
    ::SendMessage(m_hWnd, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
}

void CGridCtrl::FreeExtendData()
{
    if (!m_pExtend)
        return;
    tagGRIDEXTENDDATA* x = m_pExtend;
    // Cleared before anything is released, so a message that arrives during the teardown finds no
    // extend data and takes the default path instead of using freed fonts.
    m_pExtend = nullptr;
    m_nNarrowCharWidth = 0;
    // WM_DESTROY reaches a parent before its children are destroyed, so the header still exists
    // here and can be given its own procedure back.
    if (m_hWnd)
    {
        HWND header = (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0);
        if (header && x->pfnHeaderProc)
            ::SetWindowLongPtr(header, GWLP_WNDPROC, (LONG_PTR)x->pfnHeaderProc);
        HeaderProcs().erase(header);
        if (x->nFlashTimer)
            ::KillTimer(m_hWnd, x->nFlashTimer);
    }
    if (x->hNormalFont)
        ::DeleteObject(x->hNormalFont);
    if (x->hBoldFont)
        ::DeleteObject(x->hBoldFont);
    if (x->hIndicatorBrush)
        ::DeleteObject(x->hIndicatorBrush);
    delete x;
    m_data.ResetView();
}

// Stands in for the header's own procedure. It looks for the grid through the header's parent;
// only a permanently attached grid with extend data handles the message, and otherwise the saved
// procedure gets it.
LRESULT CALLBACK CGridCtrl::HeaderWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CGridCtrl* grid = dynamic_cast<CGridCtrl*>(CWnd::FromHandlePermanent(::GetParent(hwnd)));
    if (grid && grid->m_pExtend)
        return grid->FlexHeaderCtrlWindowProc(hwnd, msg, wp, lp);
    auto it = HeaderProcs().find(hwnd);
    WNDPROC old = it != HeaderProcs().end() ? it->second : nullptr;
    // WM_NCDESTROY is the last message of a window. The entry goes now, so that a later window
    // with the same handle does not inherit it; `old` was read before and still receives this
    // message.
    if (msg == WM_NCDESTROY)
        HeaderProcs().erase(hwnd);
    return old ? ::CallWindowProc(old, hwnd, msg, wp, lp) : ::DefWindowProc(hwnd, msg, wp, lp);
}

// ---- binding ----

void CGridCtrl::SetRecord(CFixRecord* record, const char* profile, UINT sortIdentity,
                          int descending)
{
    m_strProfile = profile ? profile : "";
    m_data.Bind(record, sortIdentity, descending);
    // Measured widths belong to the previous record set.
    m_measured.clear();
    m_bCheckStale = TRUE;
    if (!m_data.GetMemRecord())
    {
        // Unbound: the list never asks the absent set for a cell.
        if (m_hWnd)
        {
            SetItemCountTo(0);
            LocateIndicator();
            Invalidate(FALSE);
        }
        return;
    }
    // Without a window only the binding is stored. The creation code does not catch up on the
    // column layout below, so the grid should have its window before it is bound.
    if (!m_hWnd)
        return;
    ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES,
                  HasCheckBoxes() ? LVS_EX_CHECKBOXES : 0);
    CString order;
    if (!m_strProfile.IsEmpty())
        order = ReadPrivateConfigure("LISTORDER", m_strProfile, "");
    SetPrivateAttribute();
    FreshRecordDataOrder(0);
    FreshRecordDataWidth(0);
    // The widths have just been measured from nothing. Left set, the flag would make Refresh throw
    // them away and measure again.
    m_dwFlags &= ~GRID_REMEASURE;
    SetColumnOrder(order);
    MeasureItemHeight();
    Refresh();
}

void CGridCtrl::InitialRecordExtendData()
{
    if (!m_pExtend)
        return;
    m_pExtend->nToolTipRow = m_pExtend->nToolTipColumn = -1;
    m_data.ResetView();
    m_pExtend->strDisabled.Empty();
    if (!m_strProfile.IsEmpty() && !s_strExtendProfile.IsEmpty())
    {
        // A list longer than the buffer is cut by GetPrivateProfileString, which still ends it
        // with a zero.
        char buf[4096];
        ::GetPrivateProfileString("DisabledListFieldIdentity", m_strProfile, "", buf, sizeof buf,
                                  s_strExtendProfile);
        if (buf[0])
            m_pExtend->strDisabled = buf;
    }
    // Fonts are derived from the window only when there are none yet, so fonts made by
    // OnSetGridFont survive a new binding.
    if (!m_pExtend->hNormalFont)
    {
        LOGFONT lf{};
        HFONT cur = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
        // WM_GETFONT answers null for a control still on the system font.
        if (!cur)
            cur = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
        if (::GetObject(cur, sizeof lf, &lf))
            MakeFonts(lf);
    }
}

// Makes the normal and bold fonts from one description. The grid owns both: they are replaced here
// and deleted in FreeExtendData.
void CGridCtrl::MakeFonts(const LOGFONT& source)
{
    LOGFONT lf = source;
    // Character set 0 is ANSI_CHARSET, which would tie the font to Western text; DEFAULT_CHARSET
    // follows the system locale.
    if (lf.lfCharSet == 0)
        lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfUnderline = 0;
    HFONT normal = ::CreateFontIndirect(&lf);
    lf.lfWeight = 900;
    HFONT bold = ::CreateFontIndirect(&lf);
    if (m_pExtend->hNormalFont)
        ::DeleteObject(m_pExtend->hNormalFont);
    if (m_pExtend->hBoldFont)
        ::DeleteObject(m_pExtend->hBoldFont);
    m_pExtend->hNormalFont = normal;
    m_pExtend->hBoldFont = bold;
    // The cached character width belonged to the old font.
    m_nNarrowCharWidth = 0;
}

// The grid works with its own copies of the font, so the list view is handed the copy and not the
// caller's handle. Widths and row height are only marked stale here; the next Refresh measures
// them.
void CGridCtrl::OnSetGridFont(HFONT font, LPARAM redraw)
{
    m_dwFlags |= GRID_REMEASURE;
    LOGFONT lf{};
    if (m_pExtend && font && ::GetObject(font, sizeof lf, &lf))
    {
        MakeFonts(lf);
        font = m_pExtend->hNormalFont;
    }
    // The base procedure is called directly, because sending WM_SETFONT would come straight back
    // to this method.
    CListCtrl::WindowProc(WM_SETFONT, (WPARAM)font, redraw);
}

// ---- refreshing ----

void CGridCtrl::SetItemCountTo(int count)
{
    SetListRowCount(*this, count);
}

// Moves the record set's cursor to the focused row. A number carrying GRID_GROUPROW is not a
// record of the bound set and must not reach Go.
void CGridCtrl::MoveCursorToFocus()
{
    int row = GetActiveItem();
    int recno = GetMapRecno(row);
    if (row >= 0 && recno >= 0 && !(recno & GRID_GROUPROW) && GetMemRecord())
        GetMemRecord()->Go(recno);
}

void CGridCtrl::Refresh(UINT)
{
    if (!m_hWnd)
        return;
    if (GetMemRecord() && m_pExtend)
    {
        CHeaderCtrl* header = GetHeaderCtrl();
        if (header)
            header->SetRedraw(FALSE);
        SetRedraw(FALSE);
        // The steps build on each other: the order is settled first, the view is built from it,
        // the row count is taken from the view, and only then are the columns measured and fitted.
        FreshRecordDataOrder(0);
        m_data.RefreshView(m_dwFlags & 0xFFFF);
        SetItemCountTo(GetViewCount());
        int check = m_data.GetCheckField();
        if (check > 0 && (GetMemRecord()->GetFieldExtendStyle(check) & MEMRECORD_MODIFIED))
            m_bCheckStale = TRUE;
        if (m_dwFlags & GRID_REMEASURE)
            m_measured.clear();
        // 0 measures from nothing, matching the cache cleared above; 1 goes on from the widths
        // already known.
        FreshRecordDataWidth((m_dwFlags & GRID_REMEASURE) ? 0 : 1);
        if (m_dwFlags & GRIDS_FIT)
            AdjustItemToFit();
        else
            WidenColumnsToMinimum();
        if (header)
            header->SetRedraw(TRUE);
        SetRedraw(TRUE);
        int row = GetActiveItem();
        // With no focused row the first one takes the focus, so a filled grid has a current record
        // after each refresh.
        if (row < 0 && GetItemCount() > 0)
            row = 0;
        if (row >= 0)
        {
            SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            // A row that already had the focus raises no LVN_ITEMCHANGED, yet after sorting it may
            // show another record. The cursor is therefore moved explicitly.
            MoveCursorToFocus();
        }
        if (m_dwFlags & GRID_REMEASURE)
        {
            MeasureItemHeight();
            // Cleared only at the end, because the width steps above test the same flag.
            m_dwFlags &= ~GRID_REMEASURE;
        }
    }
    LocateIndicator();
    if (CHeaderCtrl* header = GetHeaderCtrl())
        header->Invalidate(FALSE);
    Invalidate(FALSE);
}

// Brings one changed cell up to date: sorts again if it lies in the sort column, makes room if its
// text grew, and otherwise redraws just the cell.
void CGridCtrl::FreshItem(int row, int column)
{
    if (!m_hWnd || !GetMemRecord())
        return;
    int field = GetFieldIndex(column);
    BOOL sorted = FALSE, fitted = FALSE;
    if (field >= 0 && field == m_data.GetSortField() &&
        (GetHeaderCtrlParam(column) & (GRIDH_ASCENDING | GRIDH_DESCENDING)))
    {
        // While sorting is held the need is only noted, so rows do not move under the user.
        if (m_bSortHeld)
            m_bSortPending = TRUE;
        else if (FreshRecordDataOrder(1))
        {
            sorted = TRUE;
            Invalidate(FALSE);
        }
    }
    // One changed cell can only ask for more room: its own text is measured,
    // not the whole column (a quote refresh of a long list touches a few
    // cells many times a second).
    if (field >= 0 && FreshCellDataWidth(field, row))
    {
        if (m_dwFlags & GRIDS_FIT)
        {
            AdjustItemToFit();
            fitted = TRUE;
        }
        else
            WidenColumnsToMinimum();
    }
    if (!sorted && !fitted)
        RedrawItemDirect(row, column);
}

// ---- rows ----

int CGridCtrl::GetActiveItem() const
{
    // The active row is the focused one, which need not be selected; -1 means there is none.
    if (!m_hWnd)
        return -1;
    return GetNextItem(-1, LVNI_FOCUSED);
}

// Leaves `row` as the only selected row and gives it the focus. Pass a real row: the list view
// takes -1 as all rows.
BOOL CGridCtrl::SetActiveItem(int row)
{
    int sel = GetNextItem(-1, LVNI_SELECTED);
    while (sel >= 0)
    {
        SetItemState(sel, 0, LVIS_SELECTED);
        sel = GetNextItem(sel, LVNI_SELECTED);
    }
    return SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int CGridCtrl::GetItemHeight() const
{
    return m_pExtend ? m_pExtend->nItemHeight : 0;
}
int CGridCtrl::GetImageWidth() const
{
    return m_pExtend ? m_pExtend->nImageWidth : 0;
}

// A height of 0 or less hands the row height back to the font and the row spacing.
void CGridCtrl::SetItemHeight(int height, int now)
{
    if (!m_pExtend)
        return;
    m_pExtend->nRowHeight = height;
    if (now)
        MeasureItemHeight();
}

void CGridCtrl::SetItemSpace(int space, int now)
{
    if (!m_pExtend)
        return;
    m_pExtend->nRowSpace = std::max(3, space);
    if (now)
        MeasureItemHeight();
}

// Computes the row height when the list asks through WM_MEASUREITEM, and keeps it for
// GetItemHeight.
int CGridCtrl::OnMeasureRow()
{
    if (!m_pExtend)
        return 16;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_pExtend->hNormalFont ? (HGDIOBJ)m_pExtend->hNormalFont
                                                            : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    int text = std::max((int)(tm.tmHeight + tm.tmExternalLeading), m_pExtend->nImageHeight);
    int h;
    // With a 16 pixel font, 16 pixel images and spacing 5 a row is 21 high. A fixed height of 18
    // becomes 19, since text or image plus 3 is the least allowed.
    if (m_pExtend->nRowHeight <= 0)
        h = text + (m_pExtend->nRowSpace > 0 ? m_pExtend->nRowSpace : s_nDefaultRowSpace);
    else
        h = std::max(m_pExtend->nRowHeight, text + 3);
    m_pExtend->nItemHeight = h;
    return h;
}

void CGridCtrl::MeasureItemHeight()
{
    // The height itself comes from OnMeasureRow, which OnChildNotify calls for WM_MEASUREITEM.
    RemeasureListRows(*this);
}

void CGridCtrl::SetExStyle(DWORD value, DWORD mask)
{
    DWORD low = m_dwFlags & 0xFFFF;
    // Only bits in `mask` change: style 0x8143 with value 0x0002 and mask 0x0003 becomes 0x8142.
    // The cut to 16 bits keeps a caller from touching the running state above.
    low = ((low & ~mask) | (value & mask)) & 0xFFFF;
    m_dwFlags = (m_dwFlags & 0xFFFF0000) | low;
    if (!m_hWnd)
        return;
    ::SendMessage(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP,
                  (low & GRIDS_HEADERDRAG) ? LVS_EX_HEADERDRAGDROP : 0);
    if (CHeaderCtrl* header = GetHeaderCtrl())
        header->Invalidate(FALSE);
    Invalidate(FALSE);
}

void CGridCtrl::EnableScrollbarParentNotify(int enable)
{
    SetExStyle(enable ? (DWORD)GRIDS_SCROLLNOTIFY : 0u, GRIDS_SCROLLNOTIFY);
}

void CGridCtrl::HideIndicator(int hide)
{
    if (m_hWnd)
        SendMessage(WM_GRIDCOMMAND, 10, !hide);
}

void CGridCtrl::NotifyItemChange(int column)
{
    SendListItemChanged(*this, GetActiveItem(), column);
}

// ---- functors and colours ----

void CGridCtrl::SetRecordTextFunctor(GRIDTEXTFUNCTOR functor, long user)
{
    // Functors and colours live in the extend data. Set before the list has its window they are
    // dropped, and they end with the window, so a newly created one needs them again.
    if (!m_pExtend)
        return;
    m_pExtend->pfnText = functor;
    m_pExtend->lTextUser = user;
}

void CGridCtrl::SetFieldTextColor(GRIDCOLORFUNCTOR functor, long user)
{
    if (!m_pExtend)
        return;
    m_pExtend->pfnTextColor = functor;
    m_pExtend->lTextColorUser = user;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CGridCtrl::SetFieldBkColor(GRIDCOLORFUNCTOR functor, long user)
{
    if (!m_pExtend)
        return;
    m_pExtend->pfnBkColor = functor;
    m_pExtend->lBkColorUser = user;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CGridCtrl::SetToolTipCtrl(GRIDTOOLTIPFUNCTOR functor, long user)
{
    if (!m_pExtend)
        return;
    m_pExtend->pfnToolTip = functor;
    m_pExtend->lToolTipUser = user;
    // Tool tips are on only while a functor can supply their text.
    EnableToolTips(functor != nullptr);
}

void CGridCtrl::SetHeaderColor(DWORD text, DWORD background)
{
    if (!m_pExtend)
        return;
    m_pExtend->crHeaderText = text;
    m_pExtend->crHeaderBk = background;
    if (CHeaderCtrl* header = GetHeaderCtrl())
        header->Invalidate(FALSE);
}

void CGridCtrl::SetGridlinesColor(DWORD color)
{
    if (!m_pExtend)
        return;
    m_pExtend->crGrid = color;
    Invalidate(FALSE);
}

void CGridCtrl::SetHeaderGridlinesColor(DWORD color)
{
    if (!m_pExtend)
        return;
    m_pExtend->crHeaderGrid = color;
    Invalidate(FALSE);
}

// ---- record accessors ----

char* CGridCtrl::GetRecordText(int field, int row)
{
    // The result is the functor's own text, the shared empty text or the grid's szCell buffer. The
    // next call overwrites szCell, so a caller that needs two texts must copy the first.
    if (!m_pExtend)
        return g_szEmpty;
    int number;
    CMemRecord* set = GetMapRecord(row, number);
    char* cell = m_pExtend->szCell;
    cell[0] = 0;
    if (!set || number < 0 || number >= set->GetCount() || field < 0 || field >= set->GetFCount())
        return cell;
    // Only rows of the bound set are offered to the functor; group rows come from another set with
    // its own field numbers. A null answer falls back to the stored text.
    if (set == GetMemRecord() && m_pExtend->pfnText)
        if (char* t = m_pExtend->pfnText(GetFixRecord(), number, field, m_pExtend->lTextUser))
            return t;
    const char* t = set->GetDirectText(field, cell, number);
    if (!t)
        return cell;
    if (t != cell)
    {
        // A text field points into the record: copy it, cut to the buffer
        // at a character boundary.
        CopyTextCut(cell, sizeof m_pExtend->szCell, t);
    }
    return cell;
}

int CGridCtrl::GetRecordImage(int row)
{
    int number;
    CMemRecord* set = GetMapRecord(row, number);
    if (!set || number < 0 || number >= set->GetCount() || m_data.GetImageField() < 0)
        return 0;
    // The image field number is valid for the bound set only, so in another set the column is
    // looked up by name. Column 0 never counts as an image column.
    int col = set == GetMemRecord() ? m_data.GetImageField() : set->FindIndex("image");
    return col > 0 ? (int)set->GetLong(col, number) : 0;
}

int CGridCtrl::GetRecordCheckImage(int row)
{
    return m_data.GetCheckState(row);
}

void CGridCtrl::SetRecordText(int field, const char* text, int row)
{
    int number;
    CMemRecord* set = GetMapRecord(row, number);
    // Writes go to the bound set only: a group row maps to another set and is left alone.
    if (!set || set != GetMemRecord() || number < 0 || number >= set->GetCount() || field < 0)
        return;
    set->Set(field, text ? text : "", number);
}

void CGridCtrl::SetRecordImage(int image, int row)
{
    int number;
    CMemRecord* set = GetMapRecord(row, number);
    if (!set || set != GetMemRecord() || number < 0 || number >= set->GetCount() ||
        m_data.GetImageField() < 0)
        return;
    set->Set(m_data.GetImageField(), (LONG)image, number);
}

void CGridCtrl::SetRecordCheckImage(int state, int row)
{
    m_data.SetCheckState(state, row);
    // Marks the summary of all checks as out of date; it is not worked out again for each row.
    m_bCheckStale = TRUE;
}

// ---- the list view's messages ----

BOOL CGridCtrl::OnDispInfo(NMLVDISPINFO* info)
{
    LVITEM& it = info->item;
    if (!GetMemRecord())
    {
        // An unbound grid answers with an empty text, so the list does not show what its buffer
        // held before.
        if ((it.mask & LVIF_TEXT) && it.pszText && it.cchTextMax > 0)
            it.pszText[0] = 0;
        return TRUE;
    }
    if ((it.mask & LVIF_TEXT) && it.pszText && it.cchTextMax > 0)
    {
        int field = GetFieldIndex(it.iSubItem);
        const char* t = field >= 0 ? GetRecordText(field, it.iItem) : "";
        CopyTextCut(it.pszText, (size_t)it.cchTextMax, t);
    }
    if (it.mask & LVIF_IMAGE)
        it.iImage = GetRecordImage(it.iItem);
    // State images count from 1 and sit in bits 12 to 15: state 0 becomes image 1 (0x1000) and
    // state 1 becomes image 2 (0x2000). The other state bits pass through.
    if ((it.mask & LVIF_STATE) && (it.stateMask & LVIS_STATEIMAGEMASK))
        it.state = (it.state & ~LVIS_STATEIMAGEMASK) |
                   INDEXTOSTATEIMAGEMASK((GetRecordCheckImage(it.iItem) & 15) + 1);
    return TRUE;
}

// Receives the list's own notifications, reflected from the parent. TRUE ends the handling here;
// FALSE lets the parent see the message too.
BOOL CGridCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg == WM_MEASUREITEM)
    {
        auto* mis = (MEASUREITEMSTRUCT*)lp;
        mis->itemHeight = (UINT)OnMeasureRow();
        if (result)
            *result = TRUE;
        return TRUE;
    }
    if (msg != WM_NOTIFY)
        return CListCtrl::OnChildNotify(msg, wp, lp, result);
    NMHDR* nm = (NMHDR*)lp;
    switch (nm->code)
    {
    // Handled before the test for a record set, because OnDispInfo has its own answer for an
    // unbound list.
    case LVN_GETDISPINFO:
        return OnDispInfo((NMLVDISPINFO*)lp);
    case NM_SETFOCUS:
        m_dwFlags |= GRID_FOCUSED;
        return FALSE;
    case NM_KILLFOCUS:
        m_dwFlags &= ~GRID_FOCUSED;
        return FALSE;
    }
    if (!GetMemRecord())
        return CListCtrl::OnChildNotify(msg, wp, lp, result);
    switch (nm->code)
    {
    case LVN_BEGINLABELEDIT:
        // The list view's own label editing never starts: cells are edited
        // through BeginEdit.
        if (m_bBeginEditNotify)
            break;
        if (result)
            *result = TRUE;
        return TRUE;
    case LVN_ITEMCHANGED:
    {
        auto* lv = (NMLISTVIEW*)lp;
        if (lv->iItem < 0 || !(lv->uChanged & LVIF_STATE))
            break;
        // Only a row gaining the focus moves the cursor; the row losing it also reports a state
        // change.
        if ((lv->uNewState & LVIS_FOCUSED) && !(lv->uOldState & LVIS_FOCUSED))
        {
            int recno = GetMapRecno(lv->iItem);
            if (recno >= 0 && !(recno & GRID_GROUPROW))
                GetMemRecord()->Go(recno);
            LocateIndicator();
        }
        UINT oldImage = (lv->uOldState & LVIS_STATEIMAGEMASK) >> 12;
        UINT newImage = (lv->uNewState & LVIS_STATEIMAGEMASK) >> 12;
        // State image 0 means "no box" and never checks a row.
        if (oldImage && newImage && oldImage != newImage)
            SetRecordCheckImage((int)newImage - 1, lv->iItem);
        break;
    }
    case NM_CLICK:
    case NM_DBLCLK:
    {
        auto* ia = (NMITEMACTIVATE*)lp;
        LVHITTESTINFO ht{};
        ht.pt = ia->ptAction;
        SubItemHitTest(&ht);
        // Only a click on the cell's label starts editing, so a click on its icon or beside the
        // cells does not.
        if (ht.iItem >= 0 && (ht.flags & LVHT_ONITEMLABEL))
            BeginEdit(ht.iItem, ht.iSubItem);
        break;
    }
    }
    return CListCtrl::OnChildNotify(msg, wp, lp, result);
}

BOOL CGridCtrl::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lp;
    // The tool tip control may ask in ANSI or in wide characters, and both requests go the same
    // way.
    if (nm->code == TTN_NEEDTEXTA || nm->code == TTN_NEEDTEXTW)
    {
        if (OnToolTipText((UINT)nm->idFrom, nm, result))
            return TRUE;
        return CListCtrl::OnNotify(wp, lp, result);
    }
    HWND header = (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0);
    // The header is a child of the list, so its notifications arrive here and not in
    // OnChildNotify.
    if (header && nm->hwndFrom == header && OnHeaderNotify(nm, result))
        return TRUE;
    return CListCtrl::OnNotify(wp, lp, result);
}

// Turns the clicked row's box over. If that row is selected, all selected rows take its new state
// rather than each flipping: clicking an unchecked row in a mixed selection checks them all.
void CGridCtrl::ToggleChecks(int row)
{
    int state = GetRecordCheckImage(row);
    int next = state == 1 ? 0 : 1;
    if (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)
    {
        // The selection is collected before any state is set, so the changes cannot disturb the
        // walk.
        std::vector<int> rows;
        for (int r = GetNextItem(-1, LVNI_SELECTED); r >= 0; r = GetNextItem(r, LVNI_SELECTED))
            rows.push_back(r);
        for (int r : rows)
            SetRecordCheckImage(next, r);
    }
    else
        SetRecordCheckImage(next, row);
}

// Handles clicks on the group mark and the check box of the first column. TRUE keeps the click
// from the list view, so the selection stays as it was.
BOOL CGridCtrl::OnLeftButtonDown(UINT, CPoint point)
{
    if (!GetMemRecord() || !m_pExtend)
        return FALSE;
    LVHITTESTINFO ht{};
    ht.pt = point;
    SubItemHitTest(&ht);
    if (ht.iItem < 0 || ht.iSubItem != 0)
        return FALSE;
    CRect cell;
    GetSubItemRect(ht.iItem, 0, LVIR_BOUNDS, cell);
    // Measured from the cell and not the window, so the zones stay right when the list is scrolled
    // sideways.
    int x = point.x - cell.left;
    BOOL grouped = m_data.GetGroupSet() != nullptr;
    if (grouped && x >= 0 && x < 17 && m_data.IsGroupRow(ht.iItem))
    {
        if (m_data.ToggleGroup(ht.iItem))
        {
            Refresh();
            NotifyItemChange(0);
        }
        return TRUE;
    }
    // The zones match the 17 pixel extras of the first column: grouped, the mark takes 0 to 16 and
    // the box 17 to 33; ungrouped, the box takes 0 to 16.
    int boxLeft = grouped ? 17 : 0;
    if (HasCheckBoxes() && x >= boxLeft && x < boxLeft + 17)
    {
        ToggleChecks(ht.iItem);
        Invalidate(FALSE);
        if (CHeaderCtrl* header = GetHeaderCtrl())
            header->Invalidate(FALSE);
        // The list view never sees this click and so cannot take the focus itself.
        SetFocus();
        return TRUE;
    }
    return FALSE;
}

void CGridCtrl::OnCharKey(UINT ch)
{
    // Character 1 is Ctrl+A; row -1 addresses all rows.
    if (ch == 1)
    {
        SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        return;
    }
    if (ch == ' ' && HasCheckBoxes() && GetMemRecord())
    {
        int focused = GetActiveItem();
        if (focused < 0)
            return;
        // The focused row decides the new state: 0 gives 1, 1 gives 0, and 2 gives -1, whose low
        // bit is 1. It is then applied to the selected rows only, so a focused row that is not
        // selected stays unchanged.
        int next = (1 - GetRecordCheckImage(focused)) & 1;
        std::vector<int> rows;
        for (int r = GetNextItem(-1, LVNI_SELECTED); r >= 0; r = GetNextItem(r, LVNI_SELECTED))
            rows.push_back(r);
        for (int r : rows)
            SetRecordCheckImage(next, r);
        Invalidate(FALSE);
        if (CHeaderCtrl* header = GetHeaderCtrl())
            header->Invalidate(FALSE);
    }
}

// Cases that return have finished the message; those that break have done the grid's share and let
// the list view handle it as well.
LRESULT CGridCtrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_CREATE:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (r != -1)
            InitialExtendData();
        return r;
    }
    case WM_DESTROY:
        // The indicator goes first, because its background brush belongs to the extend data freed
        // next.
        if (m_wndIndicator.m_hWnd)
            m_wndIndicator.DestroyWindow();
        FreeExtendData();
        break;
    case WM_SETFONT:
        OnSetGridFont((HFONT)wp, lp);
        return 0;
    case WM_SIZE:
    {
        // The list view takes its new size first, so the fitting sees the new client width.
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (m_dwFlags & GRIDS_FIT)
            AdjustItemToFit();
        else if (CHeaderCtrl* header = GetHeaderCtrl())
            header->Invalidate(FALSE);
        LocateIndicator();
        return r;
    }
    case WM_NCCALCSIZE:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (wp)
            LocateIndicator();
        return r;
    }
    case WM_NCPAINT:
    {
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        // Painted after the standard frame, which would otherwise cover it.
        OnNcPaintBorder();
        return r;
    }
    case WM_PAINT:
        // Without extend data there are no fonts or colours to paint with, and the list view
        // paints itself.
        if (m_pExtend)
        {
            OnPaintClient();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Reports the background as done, so it is not blanked before each paint, which would
        // flicker.
        return TRUE;
    case WM_CTLCOLORSTATIC:
        if (m_pExtend && m_wndIndicator.m_hWnd && (HWND)lp == m_wndIndicator.m_hWnd)
        {
            ::SetBkMode((HDC)wp, TRANSPARENT);
            // Made on first use and kept, since the system still uses the brush after this message
            // returns. FreeExtendData deletes it.
            if (!m_pExtend->hIndicatorBrush)
                m_pExtend->hIndicatorBrush = ::CreateSolidBrush(RGB(255, 240, 194));
            return (LRESULT)m_pExtend->hIndicatorBrush;
        }
        break;
    case WM_CONTEXTMENU:
        // The casts to SHORT keep the sign: screens left of or above the main one have negative
        // coordinates, and a menu opened by keyboard sends -1, -1.
        OnGridContextMenu(CPoint((SHORT)LOWORD(lp), (SHORT)HIWORD(lp)));
        return 0;
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the window's system menu, which is left alone.
        if (!HIWORD(lp))
        {
            InitContextMenu((HMENU)wp);
            return 0;
        }
        break;
    case WM_GRIDCOMMAND:
        return OnGridCommand(wp, lp);
    case WM_CHAR:
        OnCharKey((UINT)wp);
        break;
    case WM_KEYDOWN:
        // Space checks the selected rows when its character comes
        // (OnCharKey). The list view would first toggle the focused row's
        // box on the key itself, which the character then undid: the key
        // goes no further.
        if (wp == VK_SPACE && HasCheckBoxes() && GetMemRecord())
            return 0;
        break;
    case WM_LBUTTONDOWN:
        if (OnLeftButtonDown((UINT)wp, CPoint((SHORT)LOWORD(lp), (SHORT)HIWORD(lp))))
            return 0;
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    {
        // The list scrolls first, so the parent finds the new position when it is told.
        LRESULT r = CListCtrl::WindowProc(msg, wp, lp);
        if (m_dwFlags & GRIDS_SCROLLNOTIFY)
            ForwardScrollToParent(*this, msg, wp, lp);
        return r;
    }
    case LVM_SETITEM:
    {
        auto* it = (const LVITEM*)lp;
        // The image belongs to the record, so it is stored there before the list view handles the
        // message.
        if (it && it->iItem >= 0 && (it->mask & LVIF_IMAGE) && GetMemRecord())
            SetRecordImage(it->iImage, it->iItem);
        break;
    }
    case LVM_SETITEMSTATE:
    {
        auto* it = (const LVITEM*)lp;
        if (it && (int)wp >= 0 && (it->stateMask & LVIS_STATEIMAGEMASK) && GetMemRecord())
        {
            // Undoes the coding of OnDispInfo: 0x2000 is image 2, which stands for state 1.
            int image = (int)((it->state >> 12) & 15);
            // Image 0 is "no box": it never checks (or clears) a row.
            if (image > 0)
                SetRecordCheckImage(image - 1, (int)wp);
        }
        break;
    }
    case LVM_SETITEMTEXT:
    {
        auto* it = (const LVITEM*)lp;
        // LPSTR_TEXTCALLBACK is a marker and not an address, so it must never be read as text.
        if (it && (int)wp >= 0 && it->pszText != LPSTR_TEXTCALLBACK && GetMemRecord())
        {
            SetRecordText(GetFieldIndex(it->iSubItem), it->pszText, (int)wp);
            LVITEM copy = *it;
            // The text now lives in the record. The list gets the callback marker instead, so it
            // keeps asking for the cell and cannot show an old copy.
            copy.pszText = LPSTR_TEXTCALLBACK;
            return CListCtrl::WindowProc(msg, wp, (LPARAM)&copy);
        }
        break;
    }
    case LVM_GETITEMTEXT:
        // A subclassed list keeps items whose sub-items never got callback
        // texts: every cell is answered from the record accessors, as the
        // owner-data list asks for them.
        if (GetMemRecord() && !(GetStyle() & LVS_OWNERDATA))
        {
            auto* it = (LVITEM*)lp;
            int row = (int)wp;
            if (it && it->pszText && it->cchTextMax > 0 && row >= 0 && row < GetItemCount())
            {
                int field = GetFieldIndex(it->iSubItem);
                const char* t = field >= 0 ? GetRecordText(field, row) : "";
                return (LRESULT)CopyTextCut(it->pszText, (size_t)it->cchTextMax, t);
            }
        }
        break;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        // A mask of 0 means that all extended styles are being set.
        DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
        DWORD value = (DWORD)lp;
        // The grid's own HasCheckBoxes decides about the boxes, whatever the caller asks for.
        if (mask & LVS_EX_CHECKBOXES)
            value = (value & ~LVS_EX_CHECKBOXES) | (HasCheckBoxes() ? LVS_EX_CHECKBOXES : 0);
        if (mask & LVS_EX_GRIDLINES)
        {
            // Grid lines become a flag of the grid and are then removed from the message, so the
            // list view does not draw lines of its own.
            m_dwFlags = (value & LVS_EX_GRIDLINES) ? (m_dwFlags | GRIDS_GRIDLINES)
                                                   : (m_dwFlags & ~GRIDS_GRIDLINES);
            mask &= ~LVS_EX_GRIDLINES;
            value &= ~LVS_EX_GRIDLINES;
        }
        // Full row selection is forced on, even when the caller tries to clear it.
        mask |= LVS_EX_FULLROWSELECT;
        value |= LVS_EX_FULLROWSELECT;
        return CListCtrl::WindowProc(msg, mask, value);
    }
    case LVM_SETIMAGELIST:
        // Only the icon size is noted here, for the row height and first column. An empty image
        // list leaves the former size in place.
        if (wp == LVSIL_SMALL && lp && m_pExtend && ImageList_GetImageCount((HIMAGELIST)lp) > 0)
        {
            int cx = 0, cy = 0;
            ImageList_GetIconSize((HIMAGELIST)lp, &cx, &cy);
            m_pExtend->nImageWidth = cx;
            m_pExtend->nImageHeight = cy;
        }
        break;
    case WM_TIMER:
        if (wp == 1 && m_pExtend)
        {
            AnimateTimerFunc();
            return 0;
        }
        break;
    }
    return CListCtrl::WindowProc(msg, wp, lp);
}

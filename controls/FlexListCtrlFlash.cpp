// The record list's flashing cells, the repainting of a single row or cell
// on the window's DC, FreshItem, and the cell tool tips.
#include "controls/FlexListCtrl.h"
#include "controls/ListRows.h"
#include "controls/ListToolTip.h"

// ---- cell flashing ----

void CFlexListCtrl::SetItemAnimate(int row, int column, DWORD textColor, DWORD bkColor,
                                   int milliseconds)
{
    if (!m_pExtend || !m_hWnd || row < 0 || row >= GetItemCount())
        return;
    // The entry must be in the flash list before FreshItem runs, because the painting there uses
    // FLEXDRAW_FLASH and looks the cell up.
    m_pExtend->flashList.Start(row, column, textColor, bkColor, milliseconds);
    // One timer serves every flash of the list. Expiry is checked only on its 100 ms ticks, so a
    // 250 ms flash stays until a later tick, about 300 ms.
    if (!m_pExtend->nFlashTimer)
        m_pExtend->nFlashTimer = SetTimer(1, 100, &AnimateTimerProc);
    FreshItem(row, column);
}

int CFlexListCtrl::FindAnimateItem(int row, int column, int mode)
{
    return m_pExtend ? m_pExtend->flashList.Find(row, column, mode) : -1;
}

void CFlexListCtrl::AnimateTimerFunc()
{
    if (!m_pExtend)
        return;
    // An ended flash leaves nothing behind: its cells are painted plain.
    for (auto [row, column] : m_pExtend->flashList.Expire())
        RedrawItemDirect(row, column, 0);
}

void CALLBACK CFlexListCtrl::AnimateTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    // The window handle is the only link from the callback to the list. A handle with no permanent
    // CFlexListCtrl behind it gives null, and the tick is dropped.
    if (auto* list = dynamic_cast<CFlexListCtrl*>(CWnd::FromHandlePermanent(hwnd)))
        list->AnimateTimerFunc();
}

// ---- single rows and cells ----

void CFlexListCtrl::RedrawItemDirect(int row, int column, UINT flags)
{
    if (!m_pExtend || !m_hWnd)
        return;
    if (column != -1 && (column < 0 || column >= GetColumnCount()))
        return;
    // A row scrolled out of view is skipped; it gets its current look when it is next painted.
    if (!IsListRowOnPage(*this, row))
        return;
    UINT state = ListRowDrawState(*this, row);
    HDC dc = ::GetDC(m_hWnd);
    DrawEntireItem(dc, row, column, state, flags);
    ::ReleaseDC(m_hWnd, dc);
}

// Takes the cheapest sufficient path: one cell painted directly, or the whole list brought up to
// date when the new value affects the row order or the column widths.
void CFlexListCtrl::FreshItem(int row, int column)
{
    if (!m_pExtend || !m_hWnd)
        return;
    CFlexListData& d = m_pExtend->data;
    BOOL sorted = FALSE, widened = FALSE;
    int field = GetFieldIndex(column);
    if (m_pMemRecord && field >= 0)
    {
        if (d.GetCtrlExStyle() & FLEXLIST_FITCOLUMNS)
            widened = d.UpdateFieldDataWidth(d.GetFieldOrderIndex(field), row);
        HDITEM hi{};
        hi.mask = HDI_LPARAM;
        GetHeaderCtrl()->GetItem(column, &hi);
        // Both must hold: the header item carries a sort mark and the data is sorted by this same
        // field.
        if (((DWORD)hi.lParam & (FLEXH_ASCENDING | FLEXH_DESCENDING)) && field == d.GetSortField())
        {
            // Sorting can move records to other rows, so the row number may now show a different
            // record. The whole list is invalidated instead of one cell.
            d.UpdateSort();
            SetItemCountTo(GetViewCount());
            Invalidate(FALSE);
            sorted = TRUE;
        }
        if (widened)
            FitColumns();
    }
    if (!sorted && !widened)
        RedrawItemDirect(row, column, FLEXDRAW_FLASH);
}

// ---- tool tips ----

void CFlexListCtrl::SetToolTipCtrl(FLEXTOOLTIPFUNCTOR functor, long user)
{
    if (!m_pExtend)
        return;
    m_pExtend->data.SetToolTipFunctor(functor, user);
    EnableToolTips(functor != nullptr);
}

INT_PTR CFlexListCtrl::OnToolHitTest(CPoint point, TOOLINFO* ti) const
{
    if (!m_pExtend || !m_hWnd)
        return CListCtrl::OnToolHitTest(point, ti);
    // The hit test stores the cell's row and column in the extend data, where OnToolTipText reads
    // them when the text is requested.
    INT_PTR id =
        ListCellToolHitTest(m_hWnd, point, ti, &m_pExtend->nToolTipRow, &m_pExtend->nToolTipColumn);
    return id >= 0 ? id : CListCtrl::OnToolHitTest(point, ti);
}

BOOL CFlexListCtrl::OnToolTipText(UINT, NMHDR* nm, LRESULT* result)
{
    if (!nm || IsListWindowTool(m_hWnd, nm))
        return FALSE;
    if (result)
        *result = 0;
    // Without the functor or a record set, and for a group row, the data
    // gives no text: nothing is shown.
    const char* text = nullptr;
    if (m_pExtend && m_pMemRecord)
        text = m_pExtend->data.GetToolTipText(m_pExtend->nToolTipRow, m_pExtend->nToolTipColumn);
    // The text buffer lives in the extend data, so it outlasts this call. The sizeof is not
    // evaluated and is fine with a null m_pExtend.
    AnswerListToolTip(nm, text, m_pExtend ? m_pExtend->szToolTip : nullptr,
                      sizeof m_pExtend->szToolTip);
    return TRUE;
}

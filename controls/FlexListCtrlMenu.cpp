// The record list's context menu, its private command message, the
// dialogs behind them (columns, font, row spacing, colours) and the .dbf
// export of what it shows.
#include <ctime>

#include "controls/FlexListCtrl.h"
#include "controls/FlexListCtrlInternal.h"
#include "controls/GridDbf.h"
#include "controls/ListDialogs.h"
#include "controls/ListRows.h"
#include "controls/RowSpaceDlg.h"

using namespace flexlist;

int CFlexListCtrl::SaveToFile(const char* path, std::string* errorText)
{
    // Without columns there is nothing to write: no file is made.
    if (!m_pExtend || !m_hWnd || !m_pMemRecord || !path || !*path || GetColumnCount() <= 0)
        return -1;
    std::vector<tagDBFCOLUMN> columns;
    std::vector<std::vector<std::string>> rows;
    // DisplayFields gives the fields in the order the user sees, so moved columns are exported
    // where they stand on screen.
    FlexListDbfSnapshot(m_pExtend->data, DisplayFields(), columns, rows);
    time_t now = time(nullptr);
    struct tm local
    {
    };
    // tm_year counts from 1900 and is passed on as it is, while tm_mon starts at 0 and needs the
    // +1: 5 March 2024 goes to BuildDbf as 124, 3, 5.
    localtime_r(&now, &local);
    int rc = WriteDbfFile(
        path, BuildDbf(columns, rows, local.tm_year, local.tm_mon + 1, local.tm_mday), errorText);
    // The user learns of a file that could not be made or written.
    ReportDbfFailure(this, path, rc);
    return rc;
}

// Returns 1 for a command carried out and 0 for an unknown one or when the extend data is gone.
// Commands 15 and 17 return the queried value itself, so a 0 from them can also be a real style or
// the colour black.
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
        // The header is a window of its own, so invalidating the list does not repaint it; only
        // the erasing form does both.
        if (erase && m_pExtend->pHeader)
            m_pExtend->pHeader->Invalidate(TRUE);
        Invalidate(erase);
    };
    switch (command)
    {
    case 1:
    case 2:
        // The command number doubles as the sort mode: 1 sorts ascending, 2 descending, and value
        // is the column.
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
        // FLEXLIST_GRIDLINES permits grid lines and FLEXLIST_GRIDLINESON shows them. With the
        // permitting bit clear, a value of 1 still leaves them off.
        d.SetStateBits(FLEXLIST_GRIDLINESON,
                       (value && (style & FLEXLIST_GRIDLINES)) ? FLEXLIST_GRIDLINESON : 0);
        SyncStyle();
        repaint(TRUE);
        break;
    case 10:
    {
        // The same pairing as for grid lines: a request to show the indicator counts only if the
        // style permits one.
        BOOL on = value && (style & FLEXLIST_INDICATOR);
        d.SetStateBits(FLEXLIST_INDICATORON, on ? FLEXLIST_INDICATORON : 0);
        SyncStyle();
        LocateIndicator();
        break;
    }
    case 12:
        ChooseColumnOrder();
        break;
    case 13:
        SetExternFont();
        break;
    case 14:
        if (m_hWnd)
        {
            // The two colours are set together so that the area around the text and the text
            // background match; WriteListProfile saves the second.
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
    case 18:
        ChooseRowSpace();
        break;
    case 19:
        // Column -1 lies outside the header, so every column is fitted, and the resulting widths
        // are then saved.
        AdjustField(-1);
        WriteHeaderOrderWidths();
        break;
    case 100:
        // A list without columns has nothing to save: no file is asked for.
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
    // The state is gathered fresh for each menu, so the items and their check marks follow the
    // present binding, rows and style bits.
    tagFLEXMENUSTATE state;
    state.bBound = m_pMemRecord != nullptr;
    state.bProfile = !m_strProfile.IsEmpty();
    state.bHeader = HasColumnHeader();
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
    // The column under the pointer is worked out before the menu opens, since it is the argument
    // of the command chosen later.
    int column = ContextMenuColumn(*this, point, GetColumnCount());
    UINT chosen = TrackListContextMenu(*this, point);
    // Messages are handled while the menu is up, so the extend data is tested again before use.
    if (!chosen || !m_pExtend)
        return;
    HWND self = m_hWnd;
    HWND parent = ::GetParent(self);
    DWORD style = m_pExtend->data.GetCtrlExStyle();
    // Identifiers from 200 up are the parent's and go to it as WM_COMMAND. Commands 3 and 14 call
    // their dialogs directly, because OnGridCommand takes a colour as value and the message posted
    // at the end carries the column.
    if (chosen >= 200)
    {
        if (parent)
            ::PostMessage(parent, WM_COMMAND, chosen, (LPARAM)self);
    }
    else if (chosen == 8 || chosen == 10)
    {
        DWORD bit = chosen == 8 ? FLEXLIST_GRIDLINESON : FLEXLIST_INDICATORON;
        // The value is the opposite of the present bit: with grid lines showing, command 8 is sent
        // with 0. It runs at once rather than being posted, so that the profile saved next holds
        // the new state.
        OnGridCommand(chosen, (style & bit) ? 0 : 1);
        WriteListProfile();
    }
    else if (chosen == 3)
        SetGridLineColor();
    else if (chosen == 14)
        SetListBkColor();
    else
        ::PostMessage(self, WM_GRIDCOMMAND, chosen, (LPARAM)column);
}

// ---- the dialogs ----

void CFlexListCtrl::WriteListProfile()
{
    if (!m_pExtend || m_strProfile.IsEmpty())
        return;
    tagGRIDLOOK look;
    look.nRowSpace = m_pExtend->nRowSpace;
    look.crGrid = m_pExtend->crGrid;
    // The list's own colours; CLR_NONE and other negative values are left out.
    look.crBk = m_hWnd ? (LONG)GetTextBkColor() : -1;
    // The cast makes CLR_NONE (0xFFFFFFFF) into -1, the same value used when there is no window;
    // an ordinary colour such as 0x00FFFFFF stays positive.
    look.crText = m_hWnd ? (LONG)GetTextColor() : -1;
    WriteFlexListAttribute(m_strProfile, m_pExtend->data.GetCtrlExStyle(), look);
}

void CFlexListCtrl::ChooseColumnOrder()
{
    if (!m_pExtend || !m_pMemRecord || m_strProfile.IsEmpty() || !HasColumnHeader())
        return;
    CFlexListData& d = m_pExtend->data;
    CString chosen;
    // The members are tested again after the modal dialog, because the list may have been unbound
    // or its window closed meanwhile.
    if (!ChooseListOrder(this, d.GetRecordRelationship(), d.GetHeaderOrder(), chosen) ||
        !m_pExtend || !m_pMemRecord)
        return;
    // Supplies the present column widths, so that the newly chosen order is combined with them
    // before it is saved and laid out.
    auto current = [this](int field) { return ColumnWidthOfField(field); };
    CString layout = m_pExtend->data.UpdateHeaderOrderWidths(chosen, current);
    WriteFlexListOrder(m_strProfile, layout);
    SetColumnOrder(layout, 0);
}

void CFlexListCtrl::SetExternFont()
{
    if (!m_pExtend || !m_hWnd)
        return;
    LOGFONT lf{};
    COLORREF color = GetTextColor();
    if (!ChooseListFont(this, m_pExtend->hViewFont, lf, color) || !m_pExtend)
        return;
    // The colour is set before WriteListProfile runs, which reads it back from the control.
    SetTextColor(color);
    if (!m_strProfile.IsEmpty())
    {
        WriteGridFont(m_strProfile, &lf);
        WriteListProfile();
    }
    // Refresh measures every shown field's data width in the new font.
    CreateViewFont(&lf);
    Refresh();
    if (m_hWnd && m_pExtend && m_pExtend->pHeader)
        m_pExtend->pHeader->Invalidate(TRUE);
}

void CFlexListCtrl::ChooseRowSpace()
{
    if (!m_pExtend || !m_hWnd || !m_pMemRecord || m_strProfile.IsEmpty())
        return;
    CRowSpaceDlg dlg(this);
    dlg.m_nRowSpace = m_pExtend->nRowSpace;
    // The handle is copied so that the test after the dialog starts from a local value; m_pExtend
    // is read only if that window still exists.
    HWND self = m_hWnd;
    if (dlg.DoModal() != IDOK || !::IsWindow(self) || !m_pExtend)
        return;
    // Only what the profile can hold: a spacing it would not read back is
    // not taken.
    if (dlg.m_nRowSpace < 0 || dlg.m_nRowSpace > 255)
        return;
    // The default is static and so shared by all lists. It is taken before the test for an
    // unchanged spacing, so confirming the present value can still make it the default.
    if (dlg.m_bAsDefault)
        s_nDefaultRowSpace = dlg.m_nRowSpace;
    if (dlg.m_nRowSpace == m_pExtend->nRowSpace)
        return;
    m_pExtend->nRowSpace = dlg.m_nRowSpace;
    m_pExtend->nRowHeight = 0;
    WriteListProfile();
    RemeasureRows();
}

void CFlexListCtrl::SetGridLineColor()
{
    if (!m_pExtend || !m_hWnd)
        return;
    COLORREF color = m_pExtend->crGrid;
    if (!ChooseListColor(this, color) || !m_pExtend)
        return;
    // Going through command 3 stores the colour and repaints. The save must follow, since
    // WriteListProfile takes the colour from crGrid.
    OnGridCommand(3, (LPARAM)color);
    WriteListProfile();
}

void CFlexListCtrl::SetListBkColor()
{
    if (!m_pExtend || !m_hWnd)
        return;
    COLORREF color = GetTextBkColor();
    if (!ChooseListColor(this, color) || !m_pExtend)
        return;
    // Command 14 applies the colour to the control first; WriteListProfile then reads it back with
    // GetTextBkColor.
    OnGridCommand(14, (LPARAM)color);
    WriteListProfile();
}

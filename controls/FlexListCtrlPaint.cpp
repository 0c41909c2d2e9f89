// The record list's painting: the client area double-buffered (the shared
// path of both record lists), rows and cells in their looks, the grid lines
// below them, the prompt of an empty list, the border and the record
// indicator.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/DrawFunctions.h"
#include "controls/FlexListCtrl.h"
#include "controls/FlexListCtrlInternal.h"
#include "controls/ListPaint.h"
#include "controls/ListRows.h"

using namespace flexlist;

namespace
{
void FillSolidRect(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
}

// FrameRect draws its border one pixel wide inside r, so nested frames need the rectangle shrunk
// between calls, as OnNcPaintBorder does.
void Frame(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = ::CreateSolidBrush(c);
    ::FrameRect(dc, &r, b);
    ::DeleteObject(b);
}
} // namespace

// Paints one cell in layers: background, right grid line, boxes and image of the first data
// column, then the text. The rectangle r shrinks from the left as boxes and image take their room,
// so the text starts where they end.
void CFlexListCtrl::DrawRowCell(HDC dc, int row, int column, const tagFLEXROWLOOK& look)
{
    CFlexListData& d = m_pExtend->data;
    DWORD style = d.GetCtrlExStyle();
    int k = d.GetFirstDataColumn();
    int field = GetFieldIndex(column);
    // False for a group row, because GetRowRecord answers -1 there. Functors, flashing and images
    // are therefore limited to record rows.
    BOOL record = m_pMemRecord && d.GetRowRecord(row) >= 0;
    CRect cell;
    GetSubItemRect(row, column, LVIR_BOUNDS, cell);
    // For subitem 0 LVIR_BOUNDS gives the whole row, so the width of column 0 has to set the right
    // edge. With a single column the row and the cell are the same.
    if (column == 0 && GetColumnCount() > 1)
        cell.right = cell.left + GetColumnWidth(0);
    // The header item carries the sort and hyperlink flags in its lParam and the text alignment in
    // its format.
    HDITEM hi{};
    hi.mask = HDI_FORMAT | HDI_LPARAM;
    GetHeaderCtrl()->GetItem(column, &hi);

    // Background: functor, sorted column, then the selection.
    DWORD bk = 0xFFFFFFFF;
    if (record && column >= k)
        bk = d.GetCellBkColor(row, field);
    // Runs after the functor, so the sorted column's colour replaces the functor's background in
    // record rows.
    if (record && (style & FLEXLIST_SORTEDBK) &&
        ((DWORD)hi.lParam & (FLEXH_ASCENDING | FLEXH_DESCENDING)))
        bk = m_pExtend->crSortedBk;
    // A flashing cell of a record row.
    const tagGRIDANIMATEITEM* flash = nullptr;
    if ((look.flags & FLEXDRAW_FLASH) && record && column >= k)
        flash = m_pExtend->flashList.Active(row, column);
    if (flash && flash->crBk != 0xFFFFFFFF)
        bk = flash->crBk;
    BOOL gradient = FALSE;
    // The selection is the last background layer. A colour of 0xFFFFFFFF asks for the gradient,
    // and one equal to the list background leaves the functor, sorted or flash colour visible.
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
    // The left and bottom pixels are left to the grid lines: a cell of x 100 to 160 and y 20 to 38
    // is filled from x 101 and down to y 37.
    if (look.gridLines)
    {
        fill.left += 1;
        fill.bottom -= 1;
    }
    // A framed row keeps one free pixel on its outer edge for the frame DrawEntireItem draws
    // afterwards. With grid lines on, the bottom and left pixels are already spared above and must
    // not be taken twice.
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
    else if (column == 0 && look.gridLines)
        fill.left -= 1;
    // The gradient runs between white and a light blue for the focused look, or a light grey for
    // any other selected row.
    if (gradient)
        GradientFill(dc, &fill, 0xFFFFFF, look.focusLook ? 0xFCDBC1 : 0xE6E6E6, 1);
    else
        FillSolidRect(dc, fill, bk != 0xFFFFFFFF ? bk : look.listBk);
    // The cell's right grid line, where the grid lines below the rows run
    // (the next cell leaves its left pixel to it).
    if (look.gridLines && look.wholeRow && !look.framed)
        DrawLine(dc, cell.right, cell.top, cell.right, cell.bottom, m_pExtend->crGrid);

    // The first data column: group cell, check cell, the row's image.
    RECT r = cell;
    if (column == k)
    {
        HIMAGELIST checks = CGridCtrl::GetCheckImageList()->GetSafeHandle();
        // Centres a 13 pixel high box: a 20 pixel row gives (20 - 13) / 2 = 3 pixels below the
        // top.
        int top = r.top + (r.bottom - r.top - 13) / 2;
        if (d.GetMapRecord() && (style & FLEXLIST_GROUPBOXES))
        {
            if (d.IsGroupRow(row))
            {
                // A group row's number has GRID_GROUPROW set; without that bit it is the group's
                // record number in the map record.
                int group = d.GetMapRecno(row) & ~GRID_GROUPROW;
                DWORD ext = d.GetMapRecord()->GetItemExtendStyle(group);
                // A group that cannot toggle shows all it has: the minus.
                BOOL open = (ext & (GROUP_EXPANDED | GROUP_NOTOGGLE)) != 0;
                ImageList_Draw(checks, open ? kImageExpanded : kImageCollapsed, dc, r.left + 2, top,
                               ILD_TRANSPARENT);
            }
            // The room is taken in record rows too, though only group rows draw a box, so the
            // contents after it line up. HitBoxCell relies on the same order and width.
            r.left += FLEXLIST_BOXCELL;
        }
        if (style & FLEXLIST_CHECKBOXES)
        {
            // The clamp keeps the index within the three check images, whatever number the row
            // holds.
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
            // A record row gives up the image's width even when its image number is out of range,
            // so texts stay aligned; a group row does not.
            if (record)
                r.left += m_pExtend->nImageWidth;
        }
    }

    // Text colour: hyperlink, sequence column, selection, functor, row colour.
    DWORD text = 0xFFFFFFFF;
    HGDIOBJ oldFont = nullptr;
    BOOL bold = FALSE; // a flashing cell's text
    // The first match wins. Hyperlink and sequence texts have their colour fixed here, so neither
    // the selection nor the functor below changes it.
    if ((DWORD)hi.lParam & FLEXH_HYPERLINK)
    {
        text = 0xFF0000;
        if (m_pExtend->hUnderlineFont)
            oldFont = ::SelectObject(dc, m_pExtend->hUnderlineFont);
    }
    else if (column < k)
        text = 0xC0C0C0;
    else if (flash)
    {
        // A flash text colour of 0xFFFFFFFF falls through to the choice below, while the bold font
        // stays.
        text = flash->crText;
        bold = TRUE;
        if (m_pExtend->hBoldFont)
            oldFont = ::SelectObject(dc, m_pExtend->hBoldFont);
    }
    if (text == 0xFFFFFFFF)
    {
        if (look.selected && !(style & FLEXLIST_KEEPSELCOLORS))
            text = look.focusLook    ? m_pExtend->crFocusText
                   : look.showAlways ? m_pExtend->crSelText
                                     : 0xFFFFFFFF;
        // The functor has the last word over a record's cell, in a selected
        // row too.
        if (record && d.HasTextColorFunctor())
            text = d.GetCellTextColor(row, field);
    }
    // No colour was chosen above, or the functor answered 0xFFFFFFFF: the row's own colour is
    // used.
    if (text == 0xFFFFFFFF)
        text = look.rowText;
    ::SetTextColor(dc, text);
    int margin = d.GetCellMargin();
    // Kept as the limit for the bold text below, which may use the margin but must not run over
    // the boxes or the image.
    LONG left = r.left; // after the boxes and the image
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
    const char* t = GetCellText(row, column);
    if (bold)
    {
        // The bold text gets the room it needs, evenly on both sides, up
        // to the cell's edges.
        SIZE sz{};
        ::GetTextExtentPoint32(dc, t, (int)strlen(t), &sz);
        // A text 57 pixels wide in 50 pixels of room has grow = 7: 3 pixels go to the left and 4
        // to the right, each side stopping at its limit.
        int grow = (int)sz.cx - (r.right - r.left);
        if (grow > 0)
        {
            r.left = std::max<LONG>(r.left - grow / 2, left);
            r.right = std::min<LONG>(r.right + (grow - grow / 2), cell.right);
        }
    }
    ::DrawText(dc, t, -1, &r, format);
    // The font is put back only when one was selected above, so the next cell starts with the
    // row's font.
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

void CFlexListCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!m_pExtend || !dis || !m_hWnd)
        return;
    DrawEntireItem(dis->hDC, (int)dis->itemID, -1, dis->itemState, FLEXDRAW_FLASH);
}

// Works out the look once and hands it to DrawRowCell for one cell, or with a negative column for
// the whole row. The DC's font, background mode and text colour are restored at the end.
void CFlexListCtrl::DrawEntireItem(HDC dc, int row, int column, UINT state, UINT flags)
{
    if (!m_pExtend || !dc || !m_hWnd || row < 0)
        return;
    CFlexListData& d = m_pExtend->data;
    DWORD style = d.GetCtrlExStyle();
    tagFLEXROWLOOK look;
    BOOL focused = ::GetFocus() == m_hWnd;
    BOOL wholeRow = column < 0;
    look.showAlways = (GetStyle() & LVS_SHOWSELALWAYS) != 0;
    look.focusLook = focused && (state & ODS_FOCUS);
    // A row that has only the focus is painted as selected too.
    look.selected = (state & (ODS_SELECTED | ODS_FOCUS)) != 0;
    look.listBk = GetBkColor();
    // CLR_NONE is no paintable colour, so the system's window colour stands in for it.
    if (look.listBk == CLR_NONE)
        look.listBk = ::GetSysColor(COLOR_WINDOW);
    COLORREF listText = GetTextColor();
    look.rowText = m_pMemRecord ? d.GetRowTextColor(row, listText) : listText;
    look.gridLines = (style & FLEXLIST_GRIDLINESON) != 0;
    look.framed =
        wholeRow && !(style & FLEXLIST_NOSELFRAME) && look.selected && (focused || look.showAlways);
    look.flags = flags;
    look.wholeRow = wholeRow;
    int n = GetColumnCount();
    std::vector<int> order(n);
    if (n > 0)
        GetColumnOrderArray(order.data(), n);
    // Columns can be reordered, so the last one is taken from the display order: it is the cell
    // that spares the frame's right edge.
    look.lastColumn = n > 0 ? order[n - 1] : -1;
    if (!wholeRow && column >= n)
        return;
    HGDIOBJ oldFont = ::SelectObject(dc, m_pExtend->hViewFont ? (HGDIOBJ)m_pExtend->hViewFont
                                                              : ::GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = ::GetTextColor(dc);
    if (wholeRow)
        for (int c : order)
            DrawRowCell(dc, row, c, look);
    else
        DrawRowCell(dc, row, column, look);
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    // Drawn after the cells, since their backgrounds are filled up to the pixels they leave free
    // for it.
    if (look.framed)
    {
        HBRUSH frame = ::CreateSolidBrush(focused ? 0xCEA27D : 0xD8D8D8);
        ::FrameRect(dc, &bounds, frame);
        ::DeleteObject(frame);
    }
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}

// ---- below the rows ----

void CFlexListCtrl::DrawGridLines(HDC dc)
{
    if (!m_pExtend || !(m_pExtend->data.GetCtrlExStyle() & FLEXLIST_GRIDLINESON))
        return;
    DrawListGridLines(*this, dc, m_pExtend->crGrid, FALSE);
}

void CFlexListCtrl::DrawBlankPrompt(HDC dc)
{
    if (!m_pExtend || GetItemCount() > 0 || m_pExtend->strBlankPrompt.IsEmpty())
        return;
    // The font is created at the first prompt and kept for later paints.
    if (!m_pExtend->hPromptFont)
    {
        LOGFONT lf{};
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        m_pExtend->hPromptFont = ::CreateFontIndirect(&lf);
    }
    DrawListBlankPrompt(*this, dc, m_pExtend->strBlankPrompt, m_pExtend->crBlankPrompt,
                        m_pExtend->hPromptFont);
}

// Null or empty text removes the prompt. The colour changes only along with a real text, and
// 0xFFFFFFFF keeps the present one.
void CFlexListCtrl::SetBlankPrompt(const char* text, DWORD color)
{
    if (!m_pExtend)
        return;
    m_pExtend->strBlankPrompt.Empty();
    if (text && *text)
    {
        m_pExtend->strBlankPrompt = text;
        if (color != 0xFFFFFFFF)
            m_pExtend->crBlankPrompt = color;
    }
    if (m_hWnd && GetItemCount() == 0)
        Invalidate(FALSE);
}

// ---- border ----

void CFlexListCtrl::OnNcPaintBorder()
{
    if (!m_hWnd || !((GetExStyle() & WS_EX_CLIENTEDGE) || (GetStyle() & WS_BORDER)))
        return;
    CRect wr;
    GetWindowRect(&wr);
    // A window DC has its origin at the window's corner, so only the size of the screen rectangle
    // is used.
    RECT r{0, 0, wr.Width(), wr.Height()};
    COLORREF bk = GetBkColor();
    if (bk == CLR_NONE)
        bk = ::GetSysColor(COLOR_WINDOW);
    HDC dc = ::GetWindowDC(m_hWnd);
    Frame(dc, r, 0x908782);
    ::InflateRect(&r, -1, -1);
    Frame(dc, r, bk);
    ::ReleaseDC(m_hWnd, dc);
}

// ---- record indicator ----

void CFlexListCtrl::LocateIndicator(int)
{
    if (!m_pExtend || !m_hWnd || m_pExtend->nTextHeight <= 0 || !m_wndIndicator.m_hWnd)
        return;
    DWORD style = m_pExtend->data.GetCtrlExStyle();
    int count = GetItemCount();
    // FLEXLIST_INDICATOR allows the indicator and FLEXLIST_INDICATORON switches it on; both bits
    // are needed, as well as rows and an enabled window.
    BOOL shown = count > 0 && (style & FLEXLIST_INDICATORON) && (style & FLEXLIST_INDICATOR) &&
                 IsWindowEnabled();
    if (!shown)
    {
        m_wndIndicator.ShowWindow(SW_HIDE);
        return;
    }
    char text[64];
    // The focused row counts from 0 and is shown from 1: row 4 of 20 gives "5/20".
    snprintf(text, sizeof text, "%d/%d", m_pExtend->nFocusedRow + 1, count);
    PlaceListIndicator(*this, m_wndIndicator, text);
}

void CFlexListCtrl::HideIndicator(int hide)
{
    // The message carries "show", so the argument is inverted: hide = 1 sends 0 and hide = 0 sends
    // 1.
    if (m_hWnd)
        SendMessage(WM_GRIDCOMMAND, 10, !hide);
}

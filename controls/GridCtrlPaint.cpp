// Everything the grid paints: the client area double-buffered, its rows in
// three selection looks, grid lines, the blank prompt, the header, the border
// line, the record indicator; cell flashing and the tool tips per cell.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/DrawFunctions.h"
#include "controls/GridCtrl.h"
#include "controls/ListPaint.h"
#include "controls/ListRows.h"
#include "controls/ListToolTip.h"

namespace
{
// How a row shows its selection, as decided by SelectionLook. DrawEntireItem picks backgrounds,
// frames and insets by it.
enum Look
{
    LookNone,
    LookGradient,
    LookFrame,
    LookSolid
};

// Means "no colour set" for cells, callbacks and the extended data. It has the value of CLR_NONE,
// and RGB() cannot produce it.
const COLORREF kNone = 0xFFFFFFFF;

void FillSolid(HDC dc, const RECT& r, COLORREF c)
{
    // An empty or reversed rectangle draws nothing, so callers may shrink one without checking it
    // first.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
}

void Frame(HDC dc, const RECT& r, COLORREF c)
{
    // FrameRect draws a border one pixel wide inside r, which is why callers shrink r by 1 before
    // filling the inside.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = ::CreateSolidBrush(c);
    ::FrameRect(dc, &r, b);
    ::DeleteObject(b);
}

COLORREF Inverse(COLORREF c)
{
    // Each channel is subtracted from 255, so white 0xFFFFFF turns into black 0 and the frame
    // stands out on the list's background.
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

// The images count as 13 pixels high and are centred in r: in a row of 21 pixels the offset is (21
// - 13) / 2 = 4.
void DrawCheckImage(HDC dc, int image, int x, const RECT& r)
{
    CImageList* il = CGridCtrl::GetCheckImageList();
    ImageList_Draw(il->GetSafeHandle(), image, dc, x, r.top + (r.bottom - r.top - 13) / 2,
                   ILD_TRANSPARENT);
}

const char* MapText(GRIDMAPFUNCTOR map, const char* text)
{
    // Without a map, or when the map answers null, the text is used as it is. The result may point
    // into the caller's buffer, so it is drawn at once and not kept.
    if (!map)
        return text;
    const char* m = map(text);
    return m ? m : text;
}
} // namespace

// ---- client area ----

void CGridCtrl::OnPaintClient()
{
    PaintListClient(*this,
                    [this](HDC mem)
                    {
                        // Both draw into the memory DC, so they reach the screen together with the
                        // rest of the client area.
                        DrawBlankPrompt(mem);
                        DrawGridLines(mem);
                    });
}

void CGridCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Column -1 asks for the whole row.
    DrawEntireItem(dis->hDC, (int)dis->itemID, -1, dis->itemState);
}

int CGridCtrl::SelectionLook(UINT state) const
{
    // The flag counts as focus even when another window has it. Without focus a selected row shows
    // its selection only under LVS_SHOWSELALWAYS.
    BOOL focused = (m_dwFlags & GRID_FOCUSED) || ::GetFocus() == m_hWnd;
    if (!(state & ODS_SELECTED) || !(focused || (GetStyle() & LVS_SHOWSELALWAYS)))
        return LookNone;
    DWORD style = m_dwFlags & 0xFFFF;
    DWORD selBk = m_pExtend->crSelectedBk;
    // With no selection colour and neither style set, the row gets the gradient. A frame is used
    // with no selection colour, or one equal to the list background, if GRIDS_FRAMESELECT is set
    // or GRIDS_STANDARD is not. The rest is solid: GRIDS_STANDARD alone, or a selection colour
    // that differs from the background.
    if (selBk == kNone && !(style & (GRIDS_STANDARD | GRIDS_FRAMESELECT)))
        return LookGradient;
    if (((style & GRIDS_FRAMESELECT) || !(style & GRIDS_STANDARD)) &&
        (selBk == kNone || selBk == GetBkColor()))
        return LookFrame;
    return LookSolid;
}

void CGridCtrl::DrawEntireItem(HDC dc, int row, int column, UINT state)
{
    // Draws a whole row for column -1, laying the background once and the cells on it, or a single
    // cell, which then fills its own background. The DC's font, text colour and background mode
    // are put back on both ways out.
    CMemRecord* mem = GetMemRecord();
    tagGRIDEXTENDDATA* x = m_pExtend;
    if (!mem || !x)
        return;
    int number;
    // A list row maps to a record set and a number within it. The number is checked against that
    // set, so a row whose record no longer exists draws nothing.
    CMemRecord* set = GetMapRecord(row, number);
    if (!set || number < 0 || number >= set->GetCount())
        return;
    // A row from another set than the grid's own records is a group row. Colour fields, callbacks
    // and flashes are skipped for it, because its number does not count in the grid's records.
    BOOL groupRow = set != mem;
    DWORD style = m_dwFlags & 0xFFFF;
    BOOL lines = (style & GRIDS_GRIDLINES) != 0;
    BOOL focused = (m_dwFlags & GRID_FOCUSED) || ::GetFocus() == m_hWnd;
    int look = SelectionLook(state);

    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = ::GetTextColor(dc);
    HGDIOBJ oldFont = ::SelectObject(dc, x->hNormalFont ? (HGDIOBJ)x->hNormalFont
                                                        : ::GetStockObject(DEFAULT_GUI_FONT));

    COLORREF listBk = GetBkColor(), listText = GetTextColor();
    // CLR_NONE cannot be used to fill, so the system's window colour stands in.
    if (listBk == CLR_NONE)
        listBk = ::GetSysColor(COLOR_WINDOW);
    COLORREF rowBk = listBk, rowText = listText;
    // A colour field counts from index 1 up; 0 or less means that there is none. The list's text
    // colour is passed along with the field's value.
    if (!groupRow && m_data.GetColorField() > 0)
        rowText = GridRowTextColor(mem->GetLong(m_data.GetColorField(), number), listText);
    if (look == LookSolid)
    {
        // A colour set for the selection wins whether or not the grid has focus; without one, the
        // system colours tell the two states apart.
        rowBk = x->crSelectedBk != kNone ? x->crSelectedBk
                                         : ::GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        rowText = x->crSelectedText != kNone
                      ? x->crSelectedText
                      : ::GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    }
    // COLORREF holds blue in its highest colour byte: 0xFCD7B9 is red B9, green D7, blue FC, a
    // light blue. Without focus both colours are greys.
    COLORREF frameColor = focused ? 0xFCD7B9 : 0xDADADA;
    COLORREF gradientTo = focused ? 0xFFF5ED : 0xE6E6E6;

    RECT rowRect{};
    GetItemRect(row, &rowRect, LVIR_BOUNDS);
    // Leaves the lowest pixel row free for the horizontal grid line, which the row's fill would
    // cover.
    if (lines)
        rowRect.bottom -= 1;
    CImageList* small = GetImageList(LVSIL_SMALL);
    BOOL images = small && small->GetImageCount() > 0 && x->nImageWidth > 0;
    // The row's check box and its image at the left of r, each moving
    // r.left past itself.
    auto drawMarks = [&](RECT& r)
    {
        if (HasCheckBoxes())
        {
            // The mask keeps the image index within 0 to 3. The step of 17 is the 13-pixel box
            // plus a gap of 4, the same step used for the group mark and in the header.
            DrawCheckImage(dc, GetRecordCheckImage(row) & 3, r.left, r);
            r.left += 17;
        }
        if (images)
        {
            ImageList_Draw(small->GetSafeHandle(), GetRecordImage(row), dc, r.left,
                           r.top + (r.bottom - r.top - x->nImageHeight) / 2, ILD_TRANSPARENT);
            r.left += x->nImageWidth;
        }
    };
    int groupImage = 0;
    if (groupRow)
    {
        DWORD gs = set->GetItemExtendStyle(number);
        // Image 3 marks a group that is expanded or cannot be toggled, 4 any other.
        groupImage = (gs & (GROUP_EXPANDED | GROUP_NOTOGGLE)) ? 3 : 4;
    }

    // The caption ignores the columns: it takes the text of the first column's field and the bold
    // font, and runs across the row.
    if (groupRow && (style & GRIDS_GROUPCAPTION))
    {
        // A caption across the whole row.
        if (look != LookNone)
        {
            // The frame takes the outer pixel, and the gradient fills what is left after shrinking
            // by 1 on each side.
            Frame(dc, rowRect, frameColor);
            RECT in = rowRect;
            ::InflateRect(&in, -1, -1);
            GradientFill(dc, &in, 0xFFFFFF, gradientTo, 1);
        }
        else
            FillSolid(dc, rowRect, listBk);
        RECT r = rowRect;
        r.left += s_nCellMargin;
        r.right -= s_nCellMargin;
        r.top += 1;
        r.bottom -= 1;
        DrawCheckImage(dc, groupImage, r.left, r);
        r.left += 17;
        drawMarks(r);
        const char* text = MapText(s_pfnTextMap, GetRecordText(GetFieldIndex(0), row));
        ::SelectObject(dc,
                       x->hBoldFont ? (HGDIOBJ)x->hBoldFont : ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetTextColor(dc, listText);
        ::DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        ::SelectObject(dc, oldFont);
        ::SetTextColor(dc, oldText);
        ::SetBkMode(dc, oldMode);
        // Leaves before the cell loop, with the DC's state already restored.
        return;
    }

    // The row's background is laid once for a full draw. In the one-column case each cell does it
    // below, so the neighbours are not painted over.
    if (column < 0)
    {
        RECT r = rowRect;
        if (look == LookFrame)
            Frame(dc, r, Inverse(listBk));
        else if (look == LookGradient)
        {
            Frame(dc, r, frameColor);
            ::InflateRect(&r, -1, -1);
            GradientFill(dc, &r, 0xFFFFFF, gradientTo, 1);
        }
        else if (look == LookSolid)
            FillSolid(dc, r, rowBk);
    }

    CHeaderCtrl* header = GetHeaderCtrl();
    int columns = GetColumnCount();
    for (int c = 0; c < columns; ++c)
    {
        if (column >= 0 && c != column)
            continue;
        RECT item{};
        header->GetItemRect(c, &item);
        // Header items are measured from the header's left edge, and the row's left edge carries
        // the scroll position. With rowRect.left at -40, an item from 100 to 180 gives a cell from
        // 60 to 140.
        RECT cell{rowRect.left + item.left, rowRect.top, rowRect.left + item.right, rowRect.bottom};
        int field = GetFieldIndex(c);
        // The header item's parameter carries the sort marks tested below.
        DWORD param = GetHeaderCtrlParam(c);

        COLORREF flashText = kNone, flashBk = kNone;
        if (!groupRow)
        {
            // A flash may set either colour alone; the one left at kNone falls through to the
            // usual choice.
            if (const tagGRIDANIMATEITEM* a = x->flashList.Active(row, c))
            {
                flashText = a->crText;
                flashBk = a->crBk;
            }
        }
        // Order of precedence: flash, sorted column, background callback. In the gradient look
        // just the flash counts, as any other fill would cover the gradient. kNone at the end
        // means that the row's background stands.
        COLORREF bk = kNone;
        if (flashBk != kNone)
            bk = flashBk;
        else if (look != LookGradient)
        {
            if ((style & GRIDS_SORTCOLOR) && x->crSortedColumn != kNone &&
                (param & (GRIDH_ASCENDING | GRIDH_DESCENDING)))
                bk = x->crSortedColumn;
            else if (!groupRow && x->pfnBkColor)
                bk = x->pfnBkColor(GetFixRecord(), number, field, x->lBkColorUser);
        }
        // Text follows a similar order: flash, then callback, then the row's colour. A callback
        // that returns kNone keeps the row's colour.
        COLORREF text = rowText;
        if (flashText != kNone)
            text = flashText;
        else if (!groupRow && x->pfnTextColor)
        {
            COLORREF t = x->pfnTextColor(GetFixRecord(), number, field, x->lTextColorUser);
            if (t != kNone)
                text = t;
        }

        // Keeps the fill off the vertical line at the cell's left and off the selection frame. A
        // framed last cell after the first, spanning 60 to 140 and 20 to 39, is filled from 61 to
        // 139 and 21 to 38.
        RECT fill = cell;
        BOOL framed = look == LookFrame || look == LookGradient;
        if ((c > 0 && lines) || (c == 0 && framed))
            fill.left += 1;
        if (framed)
        {
            fill.top += 1;
            fill.bottom -= 1;
            if (c == columns - 1)
                fill.right -= 1;
        }
        // A cell drawn alone fills its background in any case, wiping its old text. In a full draw
        // the fill is skipped when it would repeat the row's colour.
        if (column >= 0)
        {
            if (bk == kNone && look == LookGradient)
                GradientFill(dc, &fill, 0xFFFFFF, gradientTo, 1);
            else
                FillSolid(dc, fill, bk != kNone ? bk : rowBk);
        }
        else if (bk != kNone && bk != rowBk)
            FillSolid(dc, fill, bk);

        RECT content = cell;
        content.left += s_nCellMargin;
        content.right -= s_nCellMargin;
        content.top += 1;
        content.bottom -= 1;
        if (c == 0)
        {
            // With groups, data rows leave the same 17 pixels free that the group mark takes, so
            // the first column's texts line up in both kinds of row.
            if (m_data.GetGroupSet())
            {
                if (groupRow)
                    DrawCheckImage(dc, groupImage, content.left, content);
                content.left += 17;
            }
            drawMarks(content);
        }
        // A column without a field draws an empty text but still gets its background and line.
        const char* t = field >= 0 ? GetRecordText(field, row) : "";
        t = MapText(s_pfnTextMap, t);
        // The cell takes its alignment from the header item, so both stay alike when the column's
        // format changes.
        HDITEM hi{};
        hi.mask = HDI_FORMAT;
        header->GetItem(c, &hi);
        UINT align = (hi.fmt & HDF_CENTER) ? DT_CENTER : (hi.fmt & HDF_RIGHT) ? DT_RIGHT : DT_LEFT;
        ::SetTextColor(dc, text);
        ::DrawText(dc, t, -1, &content,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
        // The solid fill covers the full width of the row, so the vertical line at each cell's
        // right edge is drawn over it again.
        if (look == LookSolid && lines)
        {
            COLORREF gc = x->crGrid == kNone ? 0xEBEBEB : x->crGrid;
            DrawLine(dc, cell.right, cell.top, cell.right, cell.bottom + 1, gc);
        }
    }
    ::SelectObject(dc, oldFont);
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, oldMode);
}

void CGridCtrl::RedrawItemDirect(int row, int column)
{
    if (!m_hWnd || !m_pExtend || !GetMemRecord())
        return;
    // A row off the page is left at once: a refresh of a long list asks for
    // thousands of them.
    if (!IsListRowOnPage(*this, row))
        return;
    int columns = GetColumnCount();
    // -1 stands for all columns; any other number outside the range is ignored.
    if (column != -1 && (column < 0 || column >= columns))
        return;
    // Outside a list paint no state is handed in, so it is worked out here for the selection look.
    UINT state = ListRowDrawState(*this, row);
    HDC dc = ::GetDC(m_hWnd);
    // One cell at a time: a cell painted alone always fills its background,
    // so a flash that ended leaves nothing behind.
    for (int c = 0; c < columns; ++c)
        if (column == -1 || c == column)
            DrawEntireItem(dc, row, c, state);
    ::ReleaseDC(m_hWnd, dc);
}

void CGridCtrl::DrawGridLines(HDC dc)
{
    if (!(m_dwFlags & GRIDS_GRIDLINES) || !m_pExtend)
        return;
    // Without a grid colour a light grey is used, the same as on solid rows in DrawEntireItem, so
    // the lines match.
    COLORREF color = m_pExtend->crGrid == kNone ? 0xEBEBEB : m_pExtend->crGrid;
    DrawListGridLines(*this, dc, color, (m_dwFlags & GRIDS_STOPATLAST) != 0);
}

void CGridCtrl::DrawBlankPrompt(HDC dc)
{
    // The prompt shows only in a list without rows and with a text set.
    if (!m_pExtend || GetItemCount() > 0 || m_pExtend->strBlankPrompt.IsEmpty())
        return;
    DrawListBlankPrompt(*this, dc, MapText(s_pfnTextMap, m_pExtend->strBlankPrompt),
                        m_pExtend->crBlankPrompt, nullptr);
}

void CGridCtrl::SetBlankPrompt(const char* text, DWORD color)
{
    if (!m_pExtend)
        return;
    // A null text clears the prompt. kNone as the colour keeps the one already set, so the text
    // can be changed alone.
    m_pExtend->strBlankPrompt = text ? text : "";
    if (color != kNone)
        m_pExtend->crBlankPrompt = color;
    // With rows present the prompt is not drawn, so there is nothing to repaint.
    if (m_hWnd && GetItemCount() == 0)
        Invalidate(FALSE);
}

// ---- header ----

LRESULT CGridCtrl::FlexHeaderCtrlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Under GRIDS_STANDARD the header's messages all go to its previous procedure. Otherwise
    // painting and presses on the check-all box are taken here, and the rest is passed on.
    if (!(m_dwFlags & GRIDS_STANDARD))
    {
        if (msg == WM_PAINT)
            return OnHeaderPaint(hwnd);
        // OnHeaderPaint covers the whole client area from a buffer, so erasing first would just
        // add flicker.
        if (msg == WM_ERASEBKGND)
            return TRUE;
        // The second press of a quick double click is a press on the box
        // too (it neither sorts nor is lost).
        if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) &&
            OnHeaderButtonDown(hwnd, CPoint((SHORT)LOWORD(lp), (SHORT)HIWORD(lp))))
            return 0;
    }
    // Calls the procedure kept in the extended data, or the system default when there is none.
    WNDPROC old = m_pExtend ? m_pExtend->pfnHeaderProc : nullptr;
    return old ? ::CallWindowProc(old, hwnd, msg, wp, lp) : ::DefWindowProc(hwnd, msg, wp, lp);
}

int CGridCtrl::GetCheckAllImage()
{
    // The check-all box of the header: 0 none checked, 1 all, 2 some. It is
    // counted again only when the check states may have changed (a write
    // through the grid, a Set of the "checkbox" field, other rows), so a
    // paint costs nothing per record.
    CMemRecord* mem = GetMemRecord();
    int rows = GetViewCount();
    int field = m_data.GetCheckField();
    // The modified mark on the check field shows a write that bypassed the grid. mem is used
    // without a test, so a caller must make sure there is a record set, as OnHeaderPaint does.
    BOOL flagged = field > 0 && (mem->GetFieldExtendStyle(field) & MEMRECORD_MODIFIED);
    if (m_bCheckStale || flagged || rows != m_nCheckRows)
    {
        int checked = GetCheckCount();
        // With 5 rows, 0 checked gives 0, 5 give 1 and 3 give 2. An empty list gives 0, since the
        // zero test comes first.
        m_nCheckAll = checked == 0 ? 0 : (checked == rows ? 1 : 2);
        m_nCheckRows = rows;
        m_bCheckStale = FALSE;
        // A "checkbox" field that is a column keeps its flag for the width
        // measure of the next refresh, which clears it.
        if (flagged && field >= m_data.GetColumnFieldCount())
            mem->SetFieldExtendStyle(MEMRECORD_MODIFIED, 0, field);
        else if (flagged)
            m_bCheckStale = TRUE;
    }
    return m_nCheckAll;
}

// Where the check-all box sits in the first header item (left edge), -1 when none.
int CGridCtrl::CheckAllLeft(HWND header)
{
    // Without boxes, records or columns there is no position, and OnHeaderButtonDown takes -1 as a
    // press elsewhere.
    if (!HasCheckBoxes() || !GetMemRecord() || GetColumnCount() == 0)
        return -1;
    RECT item{};
    ::SendMessage(header, HDM_GETITEMRECT, 0, (LPARAM)&item);
    // Repeats the offsets OnHeaderPaint uses: the margin, then 17 more when grouped. Change both
    // together, or clicks miss the drawn box.
    int left = item.left + s_nCellMargin;
    if (IsGrouped())
        left += 17;
    return left;
}

LRESULT CGridCtrl::OnHeaderPaint(HWND hwnd)
{
    // BeginPaint also validates the header's update region. It runs, and is paired with EndPaint,
    // even when nothing is drawn, or WM_PAINT would keep coming.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (!dc || !m_pExtend)
    {
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    tagGRIDEXTENDDATA* x = m_pExtend;
    RECT client;
    ::GetClientRect(hwnd, &client);
    // At least 1 by 1, so a header of zero size still gets a usable bitmap.
    int w = std::max(1, (int)client.right), h = std::max(1, (int)client.bottom);
    HDC mem = ::CreateCompatibleDC(dc);
    HBITMAP bm = ::CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBm = ::SelectObject(mem, bm);
    DWORD style = m_dwFlags & 0xFFFF;
    COLORREF listBk = GetBkColor();
    if (listBk == CLR_NONE)
        listBk = ::GetSysColor(COLOR_WINDOW);
    // With no header colour set the background becomes a gradient, which also changes how the
    // sorted column and the separators are drawn.
    COLORREF bk = (style & GRIDS_HEADERLISTBK) ? listBk : x->crHeaderBk;
    BOOL gradient = bk == kNone;
    int columns = (int)::SendMessage(hwnd, HDM_GETITEMCOUNT, 0, 0);
    RECT back = client;
    // Under GRIDS_STOPATLAST the space after the last column takes the list's background. The
    // header's own background and lines end one pixel past that column.
    if ((style & GRIDS_STOPATLAST) && columns > 0)
    {
        RECT last{};
        ::SendMessage(hwnd, HDM_GETITEMRECT, columns - 1, (LPARAM)&last);
        FillSolid(mem, client, listBk);
        back.right = std::min(back.right, last.right + 1);
    }
    if (gradient)
        GradientFill(mem, &back, 0xFFFFFF, 0xF0E5E5, 1);
    else
        FillSolid(mem, back, bk);
    COLORREF sep = x->crHeaderGrid == kNone ? 0xA0A0A0 : x->crHeaderGrid;
    BOOL clientEdge = (GetExStyle() & WS_EX_CLIENTEDGE) != 0;
    DrawLine(mem, back.left, h - 1, back.right, h - 1, sep);
    // The top line is left out when the window has a client edge, which already closes off the
    // header there.
    if (!clientEdge)
        DrawLine(mem, back.left, 0, back.right, 0, sep);
    HGDIOBJ oldFont = ::SelectObject(mem, x->hNormalFont ? (HGDIOBJ)x->hNormalFont
                                                         : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(mem, TRANSPARENT);
    COLORREF text = x->crHeaderText != kNone ? x->crHeaderText : GetTextColor();
    for (int c = 0; c < columns; ++c)
    {
        RECT r{};
        ::SendMessage(hwnd, HDM_GETITEMRECT, c, (LPARAM)&r);
        // Keeps the item off the bottom line, and off the top line when one was drawn, so its
        // drawing does not cover them.
        r.bottom -= 1;
        if (!clientEdge)
            r.top += 1;
        // One request fetches the title, the alignment and the sort marks. The buffer limits a
        // title to 255 characters and the closing zero.
        char buf[256] = {};
        HDITEM hi{};
        hi.mask = HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
        hi.pszText = buf;
        hi.cchTextMax = sizeof buf;
        ::SendMessage(hwnd, HDM_GETITEM, c, (LPARAM)&hi);
        if ((DWORD)hi.lParam & (GRIDH_ASCENDING | GRIDH_DESCENDING))
        {
            if (gradient)
            {
                // The sorted column's frame reaches one pixel lower, over the bottom line. The
                // gradient starts at the frame's top edge and so covers that part of it.
                RECT f = r;
                f.bottom += 1;
                Frame(mem, f, 0xF9D996);
                RECT g{f.left + 1, f.top, f.right - 1, f.bottom - 1};
                GradientFill(mem, &g, 0xFFFFFF, 0xF6ECD8, 1);
            }
            // Image 6 points out a descending sort and 5 an ascending one; if both marks were set,
            // descending would win.
            int arrow = ((DWORD)hi.lParam & GRIDH_DESCENDING) ? 6 : 5;
            ImageList_Draw(GetCheckImageList()->GetSafeHandle(), arrow, mem,
                           r.left + (r.right - r.left - 13) / 2, r.top - 3, ILD_TRANSPARENT);
        }
        if (gradient)
        {
            // On a gradient header the separator is itself a gradient, one pixel wide, fading from
            // white to the line colour.
            RECT s{r.right - 1, r.top, r.right, r.bottom};
            GradientFill(mem, &s, 0xFFFFFF, sep, 1);
        }
        else
            DrawLine(mem, r.right - 1, r.top, r.right - 1, r.bottom, sep);
        RECT t = r;
        t.left += s_nCellMargin;
        t.right -= s_nCellMargin;
        // The first title is moved past the group mark, the check-all box and the row images, so
        // it stands above the texts in the rows.
        if (c == 0)
        {
            if (IsGrouped())
                t.left += 17;
            if (HasCheckBoxes() && GetMemRecord())
            {
                DrawCheckImage(mem, GetCheckAllImage(), t.left, r);
                t.left += 17;
            }
            t.left += GetImageWidth();
        }
        UINT align = (hi.fmt & HDF_CENTER) ? DT_CENTER : (hi.fmt & HDF_RIGHT) ? DT_RIGHT : DT_LEFT;
        ::SetTextColor(mem, text);
        ::DrawText(mem, MapText(s_pfnHeaderMap, buf), -1, &t,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
    }
    ::SelectObject(mem, oldFont);
    ::BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, oldBm);
    ::DeleteObject(bm);
    ::DeleteDC(mem);
    ::EndPaint(hwnd, &ps);
    return 0;
}

BOOL CGridCtrl::OnHeaderButtonDown(HWND hwnd, CPoint point)
{
    // TRUE tells the window procedure that the press is used up, so the previous procedure never
    // sees it and does not sort. An empty list has nothing to check and lets it pass.
    if (GetItemCount() == 0)
        return FALSE;
    int left = CheckAllLeft(hwnd);
    if (left < 0)
        return FALSE;
    RECT client;
    ::GetClientRect(hwnd, &client);
    // The box is 13 pixels square and centred: in a header 24 high, top is 5 and y from 5 to 17
    // hits it.
    int top = (client.bottom - 13) / 2;
    if (point.x < left || point.x >= left + 13 || point.y < top || point.y >= top + 13)
        return FALSE;
    // Clears the checks only when every row is checked. With none or some checked, a press checks
    // them all.
    SetCheckAll(GetCheckCount() == GetViewCount() ? 0 : 1);
    return TRUE;
}

// ---- border line ----

void CGridCtrl::OnNcPaintBorder()
{
    // Draws in the client edge, outside the client area, so it needs that edge and a visible
    // header that the grid paints itself.
    if (!m_pExtend || !(GetExStyle() & WS_EX_CLIENTEDGE) || (m_dwFlags & GRIDS_STANDARD) ||
        (GetStyle() & LVS_NOCOLUMNHEADER))
        return;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header)
        return;
    COLORREF color = m_pExtend->crHeaderBk == kNone ? 0xFFFFFF : m_pExtend->crHeaderBk;
    // A line in the list's own background colour would not show, so none is drawn.
    if (color == GetBkColor())
        return;
    CRect hr, wr;
    header->GetWindowRect(&hr);
    GetWindowRect(&wr);
    int right = wr.Width() - 1;
    int columns = GetColumnCount();
    if ((m_dwFlags & GRIDS_STOPATLAST) && columns > 0)
    {
        // The window DC counts from the window's outer corner, so the 2 added to the header's x
        // position allows for the edge. The line then ends with the last column.
        RECT item{};
        header->GetItemRect(columns - 1, &item);
        right = std::min(right, (int)item.right + 2);
    }
    // A client DC would clip these lines away, because they lie on the window's border. They start
    // at pixel 1, one in from the corner.
    HDC dc = ::GetWindowDC(m_hWnd);
    DrawLine(dc, 1, 1, 1, hr.Height() + 1, color);
    DrawLine(dc, 1, 1, right, 1, color);
    ::ReleaseDC(m_hWnd, dc);
}

// ---- record indicator ----

void CGridCtrl::LocateIndicator()
{
    if (!m_hWnd || !m_pExtend)
        return;
    int focused = GetActiveItem();
    // With the flag off or no active row the window is hidden but kept, ready to be shown again.
    if (!(m_dwFlags & GRIDS_INDICATOR) || focused < 0)
    {
        if (m_wndIndicator.m_hWnd)
            m_wndIndicator.ShowWindow(SW_HIDE);
        return;
    }
    // Created on first need and reused from then on. WS_CLIPCHILDREN keeps the list from painting
    // over it.
    if (!m_wndIndicator.m_hWnd)
    {
        m_wndIndicator.Create("", WS_CHILD | WS_BORDER | SS_CENTER | SS_CENTERIMAGE,
                              CRect(0, 0, 0, 0), this, 0xFFFF);
        m_wndIndicator.SendMessage(WM_SETFONT, (WPARAM)::GetStockObject(DEFAULT_GUI_FONT), FALSE);
        ModifyStyle(0, WS_CLIPCHILDREN);
        if (!m_pExtend->hIndicatorBrush)
            m_pExtend->hIndicatorBrush = ::CreateSolidBrush(RGB(255, 240, 194));
    }
    char text[64];
    // Rows count from 0 but are shown from 1: the first of 120 reads "1/120".
    snprintf(text, sizeof text, "%d/%d", focused + 1, GetItemCount());
    PlaceListIndicator(*this, m_wndIndicator, text);
}

// ---- cell flashing ----

void CGridCtrl::SetItemAnimate(int row, int column, DWORD textColor, DWORD bkColor,
                               int milliseconds)
{
    if (!m_hWnd || !m_pExtend || row < 0 || row >= GetItemCount())
        return;
    // The flash is registered before the cell is refreshed, so that repaint already finds its
    // colours.
    m_pExtend->flashList.Start(row, column, textColor, bkColor, milliseconds);
    // One timer serves all flashes of the grid. It ticks every 100 milliseconds, so a flash can
    // last up to about a tick longer than asked.
    if (!m_pExtend->nFlashTimer)
        m_pExtend->nFlashTimer = SetTimer(1, 100, nullptr);
    FreshItem(row, column);
}

int CGridCtrl::FindAnimateItem(int row, int column, int mode)
{
    // -1 also when there is no extended data.
    return m_pExtend ? m_pExtend->flashList.Find(row, column, mode) : -1;
}

void CGridCtrl::AnimateTimerFunc()
{
    if (!m_pExtend)
        return;
    // Expire hands over the cells whose flash has ended, and each is painted again by itself in
    // its usual colours.
    for (auto [row, column] : m_pExtend->flashList.Expire())
        RedrawItemDirect(row, column);
}

void CALLBACK CGridCtrl::AnimateTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    // Looks up existing window objects without creating a temporary one. A window that has gone or
    // is no grid gives null, and the tick is ignored.
    if (CGridCtrl* grid = dynamic_cast<CGridCtrl*>(CWnd::FromHandlePermanent(hwnd)))
        grid->AnimateTimerFunc();
}

// ---- tool tips ----

INT_PTR CGridCtrl::OnToolHitTest(CPoint point, TOOLINFO* ti) const
{
    if (!m_pExtend || !m_pExtend->pfnToolTip)
        return CListCtrl::OnToolHitTest(point, ti);
    // Remembers the row and column under the mouse in the extended data, where OnToolTipText picks
    // them up. With no cell there, the base class decides.
    INT_PTR id =
        ListCellToolHitTest(m_hWnd, point, ti, &m_pExtend->nToolTipRow, &m_pExtend->nToolTipColumn);
    return id >= 0 ? id : CListCtrl::OnToolHitTest(point, ti);
}

BOOL CGridCtrl::OnToolTipText(UINT, NMHDR* nm, LRESULT* result)
{
    // FALSE leaves the request to the other handlers: for the tool of the whole window, and when
    // there is no callback or record.
    if (IsListWindowTool(m_hWnd, nm))
        return FALSE;
    if (!m_pExtend || !m_pExtend->pfnToolTip || !GetFixRecord())
        return FALSE;
    // Takes the cell noted by the last OnToolHitTest and turns its row into a record number, which
    // the callback works with.
    char* text = m_pExtend->pfnToolTip(GetFixRecord(), GetMapRecno(m_pExtend->nToolTipRow),
                                       m_pExtend->nToolTipColumn, m_pExtend->lToolTipUser);
    if (result)
        *result = 0;
    // The buffer belongs to the extended data, so it outlives this call while the tip is shown.
    AnswerListToolTip(nm, text, m_pExtend->szToolTip, sizeof m_pExtend->szToolTip);
    return TRUE;
}

// The print view's drawing of one page: which objects the page shows, and
// texts, bitmaps, cell tables with their border lines and list tables with
// their title row, data rows and grid. Every text goes through the device
// context's DrawText, every font through its SelectObject.
#include <cstring>
#include <ctime>

#include "platform/core/NumParse.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/res/Resources.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/RptView.h"
#include "voucher/Substitute.h"
#include "voucher/TextSplitter.h"

// Draws one laid-out page onto a device context. PrintPage stores the page numbers for ExpandText,
// draws the document's fixed objects and then the copies the layout placed on that page;
// DrawObject passes each one to the routine for its kind. The text routines create an ItemFont
// first, because TextFlags measures with whatever font is selected, and they fill the background
// before they write. Text objects and cells go through ExpandText, while list tables take their
// fields straight from the record set. The layout has to run beforehand, since the scales, the
// pages and the row ranges come from it.
class CRptView::ItemFont
{
public:
    ItemFont(CDC* dc, const CReportItem* item) : m_dc(dc)
    {
        // Copying at most 31 characters leaves the last byte of the zeroed buffer as the
        // terminator, however long the name is.
        char face[32] = {};
        strncpy(face, item->FontName, 31);
        // A negative height asks for the character height rather than the cell height. 10 points
        // at 600 dots per inch give 6000 / 72, rounded to 83, so the height passed is -83.
        m_font.CreateFont(-MulDiv(item->FontSize, dc->GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0,
                          item->Bold ? FW_BOLD : FW_NORMAL, (BYTE)item->Italic, (BYTE)item->UnderLine,
                          (BYTE)item->StrikeOut, (BYTE)item->CharSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH, face);
        m_old = dc->SelectObject(&m_font);
        dc->SetTextColor((COLORREF)item->Color);
        dc->SetBkColor((COLORREF)item->BKColor);
    }
    // This body runs before m_font is destroyed, so the font is out of the device context by the
    // time its GDI object is deleted.
    ~ItemFont()
    {
        if (m_old)
            m_dc->SelectObject(m_old);
    }

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};

// Chooses between one centred line and wrapped text by measuring with the selected font, so the
// caller's ItemFont must already exist. The backslash and n looked for here are two characters,
// the form that ExpandText later turns into a line feed. The width test allows a little excess: in
// a box 100 pixels wide, text of 104 pixels stays on one line and text of 105 wraps.
UINT CRptView::TextFlags(CDC* dc, const char* text, const RECT& rect, LONG side)
{
    UINT flags;
    if (strstr(text, "\\n"))
        flags = DT_WORDBREAK | DT_END_ELLIPSIS;
    else if (dc->GetTextExtent(text, (int)strlen(text)).cx < rect.right - rect.left + 5)
        flags = DT_SINGLELINE | DT_VCENTER;
    else
        flags = DT_WORDBREAK | DT_VCENTER | DT_END_ELLIPSIS;
    // Any other side adds nothing, which leaves the text aligned left.
    if (side == 1)
        flags |= DT_CENTER;
    else if (side == 2)
        flags |= DT_RIGHT;
    return flags;
}

// Replaces in a fixed order: today's date, page numbers, date codes, variables, data references,
// line breaks. Variables come before references, so a variable's value may itself hold a reference
// such as {Sales.2.0}. A null source gives an empty text.
CString CRptView::ExpandText(const char* source, const char* combName, LONG groupIndex)
{
    CString text(source ? source : "");
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char buffer[64];
    strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    SubstituteVariable(text, "NBXT_TODAY", buffer);

    CString number;
    number.Format("%d", (int)CurrentPage);
    text.Replace("&p", number);
    number.Format("%d", (int)PageCount);
    text.Replace("&a", number);
    SubstituteDateCodes(text, local);

    // The variables of the object's own group go in before the document's, so the group's value
    // wins where both define a name.
    if (combName && *combName)
    {
        if (CReportDataSet* set = Document.FindDataSet(combName))
            if (groupIndex >= 0 && groupIndex < (LONG)set->Groups.size())
                SubstituteVariables(text, set->Groups[(size_t)groupIndex]->Variables);
    }
    SubstituteVariables(text, Document.Variables);

    // Data references {set.column.row}.
    CTextSplitter pieces(text, '{', '}');
    for (int i = 1; i <= pieces.GetCount(); ++i)
    {
        CString piece = pieces.GetItem(i).m_strText;
        CTextSplitter parts(piece, ".");
        // A reference has exactly three parts: {Sales.2.0} means set Sales, column 2, row 0. Other
        // text in braces stays as it is written.
        if (parts.GetCount() != 3)
            continue;
        CString setName = parts.GetItem(1).m_strText;
        CString column = parts.GetItem(2).m_strText;
        CString row = parts.GetItem(3).m_strText;
        if (column.IsEmpty())
            continue;
        CReportDataSet* set = nullptr;
        for (CReportDataSet* d : Document.DataSets)
            if (d->Name == setName)
            {
                set = d;
                break;
            }
        if (!set)
            continue;
        CReportRecordSet* records = nullptr;
        // A reference to the set the object is bound to reads the object's current group; one to
        // another set reads that set's first group. A group index out of range leaves the
        // reference in the text.
        if (combName && SameName(setName, combName))
        {
            if (groupIndex < 0 || groupIndex >= (LONG)set->Groups.size())
                continue;
            records = set->Groups[(size_t)groupIndex]->Records;
        }
        else if (!set->Groups.empty())
            records = set->Groups[0]->Records;
        // Stays empty when the set has no records, so the reference then disappears from the print
        // instead of showing its braces.
        CString value;
        if (records && records->GetRowCount() > 0)
        {
            records->GoTo(DecimalAtol(row));
            // A leading letter makes the column a field name; otherwise it is read as a field
            // index, the form ExpandCellRanges writes.
            BYTE first = (BYTE)column[0];
            bool byName = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
            value = byName ? records->GetFieldText(column) : records->GetFieldText(DecimalAtol(column));
            value.Trim();
        }
        SubstituteWord(text, CString("{") + piece + "}", value);
    }
    text.Replace("\\n", "\n");
    return text;
}

// Fixed objects whose top lies in the head or foot band repeat on every page, while those in the
// body appear on page 1 alone. Paged originals are skipped because their placed copies are drawn
// from the page instead.
void CRptView::PrintPage(CDC* dc, LONG page, LONG pages)
{
    CurrentPage = page;
    PageCount = pages;
    CReportDoc& d = Document;
    const int headLimit = Y(d.HeadHeight + d.TopMargin) + 1;
    const int footLimit = d.PageHeightPx - Y(d.FootHeight + d.BottomMargin) + 1;
    for (CReportObject* o : d.Objects)
    {
        if (o->Paged)
            continue;
        const int t = Y(o->top);
        if (t <= headLimit || t >= footLimit || page == 1)
            DrawObject(o, dc);
    }
    // Looks the page up without creating it, so a page that holds no table still prints its fixed
    // objects.
    if (CReportPage* p = GetPage(page, FALSE))
        for (CReportObject* o : p->Objects)
            DrawObject(o, dc);
}

void CRptView::DrawObject(CReportObject* object, CDC* dc)
{
    switch (object->Kind)
    {
    case REPORT_BITMAP:
        DrawBitmap(object, dc);
        break;
    case REPORT_CELL_TABLE:
        DrawCellTable(object, dc);
        break;
    case REPORT_LIST_TABLE:
        DrawListTable(object, dc);
        break;
    case REPORT_TEXT:
        DrawTextObject(object, dc);
        break;
    default:
        break;
    }
}

void CRptView::DrawTextObject(CReportObject* o, CDC* dc)
{
    // The one-pixel inset at the left and right keeps the fill off the object's side edges.
    RECT r = {X(o->left) + 1, Y(o->top) + 1, X(o->right) - 1, Y(o->bottom) + 1};
    ItemFont font(dc, o);
    if (o->BKColor == REPORT_NO_FILL)
        dc->SetBkMode(TRANSPARENT);
    else
    {
        dc->SetBkMode(OPAQUE);
        dc->FillSolidRect(&r, (COLORREF)o->BKColor);
    }
    // The flags come from the text as written, before it is expanded.
    UINT flags = TextFlags(dc, o->Value, r, o->Side);
    CString text = ExpandText(o->Value, o->CombName, o->GroupIndex);
    // The inset comes after the fill and the measuring, so the colour covers the whole box and
    // just the text keeps its distance from the edge.
    r.left += SX(2);
    r.right -= SX(2);
    r.top += SY(1);
    r.bottom -= SY(1);
    dc->DrawText(text, text.GetLength(), &r, flags);
}

// Value is the path of a bitmap file. The picture is stretched to the object's rectangle without
// keeping its proportions, and a file that cannot be loaded leaves the place blank.
void CRptView::DrawBitmap(CReportObject* o, CDC* dc)
{
    if (o->Value.IsEmpty())
        return;
    HBITMAP bitmap = (HBITMAP)::LoadImage(nullptr, o->Value, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!bitmap)
        return;
    // The pixel size of the loaded bitmap is needed as the source rectangle of the stretch.
    BITMAP info = {};
    ::GetObject(bitmap, sizeof info, &info);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    const int l = X(o->left), t = Y(o->top);
    ::StretchBlt(dc->GetSafeHdc(), l, t, X(o->right) - l, Y(o->bottom) - t, memory, 0, 0, info.bmWidth,
                 info.bmHeight, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
}

// Types 0 and 4 to 6 are solid, 1 to 3 are broken, 7 is invisible, and any other type uses the pen
// already selected. Sides 0 and 2 are the horizontal top and bottom edges, 1 and 3 the vertical
// ones.
void CRptView::DrawLine(CDC* dc, int x1, int y1, int x2, int y2, LONG type, int side)
{
    HPEN pen = nullptr;
    switch (type)
    {
    case 0:
        pen = ::CreatePen(PS_SOLID, SX(1), RGB(0, 0, 0));
        break;
    case 1:
        pen = ::CreatePen(PS_DASH, 1, RGB(0, 0, 0));
        break;
    case 2:
        pen = ::CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        break;
    case 3:
        pen = ::CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
        break;
    case 4:
    case 5:
    case 6:
        // Types 4, 5 and 6 are 2, 3 and 4 screen pixels thick, scaled to the printer.
        pen = ::CreatePen(PS_SOLID | PS_ENDCAP_FLAT, SX((int)type - 2), RGB(0, 0, 0));
        break;
    case 7:
        pen = ::CreatePen(PS_NULL, 0, RGB(0, 0, 0));
        break;
    default:
        break; // the pen that is selected
    }
    HGDIOBJ old = pen ? ::SelectObject(dc->GetSafeHdc(), pen) : nullptr;
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    // GDI's simple dashed and dotted pens work at a width of one pixel, so thickness comes from
    // parallel strokes. With SX(1) at 3, half is 1 and the offsets -1 and 1 join the middle stroke
    // to make three lines.
    if (type >= 1 && type <= 3)
    {
        const int half = SX(1) / 2;
        for (int off = -half; off <= half; ++off)
        {
            if (off == 0)
                continue;
            // The offset runs across the line: down the page for horizontal edges, sideways for
            // vertical ones.
            if (side == 0 || side == 2)
            {
                dc->MoveTo(x1, y1 + off);
                dc->LineTo(x2, y2 + off);
            }
            else
            {
                dc->MoveTo(x1 + off, y1);
                dc->LineTo(x2 + off, y2);
            }
        }
    }
    if (pen)
    {
        ::SelectObject(dc->GetSafeHdc(), old);
        ::DeleteObject(pen);
    }
}

// Each cell is filled first, then bordered, then written, so that its own fill cannot cover its
// lines. Empty cells still get their fill and borders.
void CRptView::DrawCellTable(CReportObject* o, CDC* dc)
{
    for (CReportItem* cell : o->Cells)
    {
        RECT r = {X(cell->left), Y(cell->top), X(cell->right), Y(cell->bottom)};
        ItemFont font(dc, cell);
        if (cell->BKColor == REPORT_NO_FILL)
            dc->SetBkMode(TRANSPARENT);
        else
        {
            dc->SetBkMode(OPAQUE);
            dc->FillSolidRect(&r, (COLORREF)cell->BKColor);
        }
        DrawLine(dc, r.left, r.top, r.right, r.top, cell->TopLine, 0);
        DrawLine(dc, r.left, r.top, r.left, r.bottom, cell->LeftLine, 1);
        DrawLine(dc, r.left, r.bottom, r.right, r.bottom, cell->BottomLine, 2);
        DrawLine(dc, r.right, r.top, r.right, r.bottom, cell->RightLine, 3);
        // The extra depth is added after the borders are drawn, so it gives the text more room
        // without moving the bottom line.
        r.bottom += 10;
        if (cell->Value.IsEmpty())
            continue;
        CString text = ExpandText(cell->Value, o->CombName, o->GroupIndex);
        text.Trim();
        UINT flags = TextFlags(dc, text, r, cell->Side);
        RECT inner = {r.left + SX(2), r.top + SY(2), r.right - SX(2), r.bottom - SY(2)};
        dc->DrawText(text, text.GetLength(), &inner, flags);
    }
}

// The row's colour takes precedence over the item's, and with neither the text is drawn
// transparently over what is there. The text is printed without ExpandText, so codes inside a
// field's value are not replaced.
void CRptView::DrawTextBox(const CReportItem* item, CDC* dc, RECT rect, CString text, LONG rowColor)
{
    ItemFont font(dc, item);
    if (rowColor != REPORT_NO_FILL)
    {
        dc->SetBkMode(OPAQUE);
        dc->FillSolidRect(&rect, (COLORREF)rowColor);
    }
    else if (item->BKColor != REPORT_NO_FILL)
    {
        dc->SetBkMode(OPAQUE);
        dc->FillSolidRect(&rect, (COLORREF)item->BKColor);
    }
    else
        dc->SetBkMode(TRANSPARENT);
    text.TrimLeft();
    UINT flags = TextFlags(dc, text, rect, item->Side);
    RECT inner = {rect.left + SX(2), rect.top + SY(1), rect.right - SX(2), rect.bottom - SY(1)};
    dc->DrawText(text, text.GetLength(), &inner, flags);
}

// Draws the rows from FirstRow on, RowCount of them, as LayoutTable set them in the page's copy. A
// copy with FirstRow 40 and RowCount 20 prints records 40 to 59. The title row comes with each
// copy, so it repeats on every page the table runs over.
void CRptView::DrawListTable(CReportObject* o, CDC* dc)
{
    CReportRecordSet* R = Document.GetGroupRecords(o->Query, o->GroupIndex);
    if (!R)
        return;
    const int left = X(o->left), top = Y(o->top);
    const int right = left + X(o->Width);
    const int bottom = top + Y(o->RowCount * o->DataHeight + o->TitleHeight);
    // Holds one more entry than there are columns: column j lies between edges j and j + 1.
    std::vector<int> edges;
    int x = left;
    edges.push_back(x);
    for (const CReportItem* c : o->Columns)
    {
        x += X(c->ShowWidth);
        edges.push_back(x);
    }
    int rowTop = top;
    if (!o->HideField)
    {
        for (size_t j = 0; j < o->Columns.size(); ++j)
            DrawTextBox(o->Columns[j], dc, {edges[j], top, edges[j + 1], top + Y(o->TitleHeight)},
                        o->Columns[j]->Value, REPORT_NO_FILL);
        rowTop = top + Y(o->TitleHeight);
    }
    for (LONG i = 0; i < o->RowCount; ++i)
    {
        const int rt = rowTop + i * Y(o->DataHeight);
        R->GoTo(o->FirstRow + i);
        // The colours alternate by position within this piece of the table, so each page starts
        // with DataColor1 whatever record comes first.
        LONG color = (i % 2) ? o->DataColor2 : o->DataColor1;
        // The second bound protects DataItems, which may be shorter than the column list.
        for (size_t j = 0; j < o->Columns.size() && j < o->DataItems.size(); ++j)
            DrawTextBox(o->DataItems[j], dc, {edges[j], rt, edges[j + 1], rt + Y(o->DataHeight)},
                        R->GetFieldText(o->Columns[j]->Field), color);
    }
    DrawGrid(dc, o->RowCount, left, top, right, bottom, o);
}

// Style 1 draws a heavy frame with all inner lines, style 2 just the top, bottom and title lines,
// and style 3 a thin frame with column lines but none between rows. Other styles draw nothing. It
// runs after the rows so that their fills do not hide the lines.
void CRptView::DrawGrid(CDC* dc, LONG rows, int left, int top, int right, int bottom, const CReportObject* t)
{
    if (t->Style < 1 || t->Style > 3)
        return;
    HDC h = dc->GetSafeHdc();
    auto line = [dc](int x1, int y1, int x2, int y2) {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    // Goes round the corners in one direction: LineTo leaves out its end point, and the next side
    // starts by drawing it.
    auto frame = [&line](int l, int tp, int r, int b) {
        line(l, tp, r, tp);
        line(r, tp, r, b);
        line(r, b, l, b);
        line(l, b, l, tp);
    };
    auto withPen = [h](int width, auto draw) {
        HPEN pen = ::CreatePen(PS_SOLID, width, RGB(0, 0, 0));
        HGDIOBJ old = ::SelectObject(h, pen);
        // The old pen goes back before the new one is deleted, because a GDI pen must not be
        // deleted while it is selected.
        draw();
        ::SelectObject(h, old);
        ::DeleteObject(pen);
    };
    const int titleLine = top + Y(t->TitleHeight);
    const int dataTop = t->HideField ? top : titleLine;
    auto columnLines = [&]() {
        int x = left;
        // Stops before the last column, whose right edge is the table's border. Writing j + 1 also
        // keeps an empty column list from wrapping the unsigned size.
        for (size_t j = 0; j + 1 < t->Columns.size(); ++j)
        {
            x += X(t->Columns[j]->ShowWidth);
            line(x, top, x, bottom);
        }
    };
    switch (t->Style)
    {
    case 1:
        withPen(SX(2), [&]() { frame(left, top, right, bottom); });
        withPen(SX(1), [&]() {
            columnLines();
            line(left, titleLine, right, titleLine);
            // Starts at 1 because the title line or the frame already closes the top of the first
            // row; three rows need two separators.
            for (LONG k = 1; k < rows; ++k)
                line(left, dataTop + k * Y(t->DataHeight), right, dataTop + k * Y(t->DataHeight));
        });
        break;
    case 2:
        withPen(SX(2), [&]() {
            line(left, top, right, top);
            line(left, bottom, right, bottom);
        });
        withPen(SX(1), [&]() { line(left, titleLine, right, titleLine); });
        break;
    case 3:
        withPen(SX(1), [&]() { frame(left, top, right, bottom); });
        withPen(1, [&]() {
            columnLines();
            line(left, top, right, top);
            line(left, titleLine, right, titleLine);
            line(left, bottom, right, bottom);
        });
        break;
    }
}

// The print view's layout: scales, the page body and the pages that the
// list tables of the body run over, with their head and foot objects and
// the tables chained below them.
#include <algorithm>

#include "platform/core/NumParse.h"
#include "platform/ui/WinUser.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/RptView.h"

// Turns the document into numbered pages for the printer. BeginLayout takes the scales from the
// device, and Layout works out the body, lets PreparePages pick, bind and chain the list tables,
// and has LayoutAll place them. LayoutTable puts copies on the pages, which own and delete them,
// while the originals stay in the document and carry the progress in GroupIndex, FirstRow and
// LayoutState. Object positions are in millimetres and the running position is in pixels, so both
// units are carried side by side.
CReportPage::~CReportPage()
{
    for (CReportObject* o : Objects)
        delete o;
}

CRptView::~CRptView()
{
    ClearPages();
}

// The scale is ten times the dots per inch over a base of 254, so at 600 dots per inch 10 mm give
// 10 * 6000 / 254, rounded to 236 pixels. A base of zero falls back to 254, since MulDiv cannot
// divide by zero.
int CRptView::X(LONG mm) const
{
    return MulDiv(mm, Document.XScale, Document.XScaleBase ? Document.XScaleBase : 254);
}

int CRptView::Y(LONG mm) const
{
    return MulDiv(mm, Document.YScale, Document.YScaleBase ? Document.YScaleBase : 254);
}

// Converts vertical distances, as it uses the vertical scale. 236 pixels at 600 dots per inch come
// back as 10 mm; a scale not yet set gives 0.
LONG CRptView::Mm(int pixels) const
{
    return Document.YScale ? MulDiv(pixels, 254, Document.YScale) : 0;
}

// Keeps a width's share of the screen on the printer: with 1920 pixels across the screen and 4800
// across the page, 2 becomes 5.
int CRptView::SX(int k) const
{
    return MulDiv(k, PrinterWidthPx, ScreenWidthPx ? ScreenWidthPx : 1);
}

int CRptView::SY(int k) const
{
    return MulDiv(k, PrinterHeightPx, ScreenHeightPx ? ScreenHeightPx : 1);
}

// Deletes the placed copies along with their pages, so a pointer obtained from GetPage is invalid
// afterwards.
void CRptView::ClearPages()
{
    for (CReportPage* p : Pages)
        delete p;
    Pages.clear();
}

// With create set, a missing page is added and the result is never null; without it the caller
// must expect null. Pages keeps the ownership.
CReportPage* CRptView::GetPage(LONG number, BOOL create)
{
    for (CReportPage* p : Pages)
        if (p->Number == number)
            return p;
    if (!create)
        return nullptr;
    auto* p = new CReportPage;
    p->Number = number;
    Pages.push_back(p);
    return p;
}

// The scales and the page size must be in the document before Layout runs, because every
// conversion reads them.
LONG CRptView::BeginLayout(CDC* printer)
{
    ClearPages();
    HDC screen = ::GetDC(nullptr);
    ScreenWidthPx = ::GetDeviceCaps(screen, HORZRES);
    ScreenHeightPx = ::GetDeviceCaps(screen, VERTRES);
    ::ReleaseDC(nullptr, screen);
    PrinterWidthPx = printer->GetDeviceCaps(HORZRES);
    PrinterHeightPx = printer->GetDeviceCaps(VERTRES);
    Document.XScale = printer->GetDeviceCaps(LOGPIXELSX) * 10;
    Document.YScale = printer->GetDeviceCaps(LOGPIXELSY) * 10;
    Document.XScaleBase = Document.YScaleBase = 254;
    Document.PageWidthPx = PrinterWidthPx;
    Document.PageHeightPx = PrinterHeightPx;
    // In this mode one logical unit is one device pixel, which is what X and Y return.
    printer->SetMapMode(MM_TEXT);
    return Layout();
}

LONG CRptView::Layout()
{
    ClearPages();
    CReportDoc& d = Document;
    BodyLeft = X(d.LeftMargin) + 1;
    BodyTop = Y(d.HeadHeight + d.TopMargin) + 1;
    BodyRight = d.PageWidthPx - X(d.RightMargin) - 1;
    BodyBottom = d.PageHeightPx - (Y(d.FootHeight + d.BottomMargin) + 1);
    std::vector<CReportObject*> tables;
    PreparePages(tables);
    LONG pages = LayoutAll(tables);
    // A document without list tables yields no pages from LayoutAll but still has its fixed
    // objects to print, so the count is at least one.
    PageCount = pages > 0 ? pages : 1;
    return PageCount;
}

// Selects the list tables that start inside the body, attaches the objects bound to their query,
// and links each table to the one that should follow below it. The result is ordered from top to
// bottom.
void CRptView::PreparePages(std::vector<CReportObject*>& ordered)
{
    CReportDoc& d = Document;
    std::vector<CReportObject*> tables;
    // A layout starts afresh: what an earlier one bound is unbound again.
    for (CReportObject* o : d.Objects)
        o->Paged = 0;
    for (CReportObject* o : d.Objects)
    {
        o->UpdateCellTableExtent();
        if (o->Kind == REPORT_LIST_TABLE && o->top > d.HeadHeight + d.TopMargin &&
            o->top < d.PaperLength - d.FootHeight - d.BottomMargin)
        {
            // Clears the progress of an earlier layout, which LayoutTable keeps in the table
            // itself.
            o->ResetPaging();
            o->Paged = 1;
            tables.push_back(o);
        }
    }
    for (CReportObject* t : tables)
    {
        for (CReportObject* o : d.Objects)
        {
            // An object without a binding belongs to no table.
            if (o != t && !o->CombName.IsEmpty() && o->CombName == t->Query)
            {
                o->Paged = 1;
                // CombHead decides whether the object is placed above the rows or after them.
                t->AttachCombObject(o, o->CombHead != 0);
            }
        }
        // The extents wait until every bound object is attached, since the ordering and the
        // overlap tests below rely on them.
        t->ComputeExtents();
    }
    // Cell tables bound to a list table are left unexpanded here, because the number of rows to
    // fill depends on the group and is settled on each placed copy.
    for (CReportObject* o : d.Objects)
        if (!o->Paged)
            ExpandCellRanges(o);

    ordered.clear();
    for (CReportObject* t : tables)
    {
        // Inserts before the first table that starts lower, so tables with equal tops keep their
        // document order.
        auto at = std::find_if(ordered.begin(), ordered.end(),
                               [t](const CReportObject* p) { return p->Extent.top > t->Extent.top; });
        ordered.insert(at, t);
    }
    for (size_t k = 1; k < ordered.size(); ++k)
    {
        CReportObject* t = ordered[k];
        CReportObject* best = nullptr;
        for (size_t i = 0; i < k; ++i)
        {
            CReportObject* o = ordered[i];
            const RECT& a = t->Extent;
            const RECT& b = o->Extent;
            // The four tests cover partial overlap from either side and one table lying wholly
            // within the width of the other. Spans of 10 to 50 and 40 to 90 overlap; 10 to 50 and
            // 60 to 90 do not.
            bool overlap = (a.left >= b.left && a.left <= b.right) || (a.right >= b.left && a.right <= b.right) ||
                           (b.left >= a.left && b.left <= a.right) || (b.right >= a.left && b.right <= a.right);
            // Among the tables above, the one reaching furthest down is followed, so the new table
            // starts below it.
            if (overlap && b.top <= a.top && (!best || b.bottom > best->Extent.bottom))
                best = o;
        }
        if (best)
            best->NextTable = t;
    }
}

// LayoutTable walks down a whole chain and marks its tables done, so they are skipped here. Tables
// that start a chain begin on page 1, and the longest run counts: chains ending on pages 4 and 2
// give 4.
LONG CRptView::LayoutAll(std::vector<CReportObject*>& tables)
{
    LONG most = 0;
    for (CReportObject* t : tables)
        if (!t->Done)
            most = std::max(most, LayoutTable(t, 1, Y(t->Extent.top)));
    return most;
}

// Places a table and those chained below it, one page attempt per pass. LayoutState runs from 0
// (head) through 1 (rows) to 2 (foot) for each group. A part that does not fit leaves the state as
// it is and is tried again on the next page. Returns the last page reached.
LONG CRptView::LayoutTable(CReportObject* T, LONG n, LONG y)
{
    const LONG Bottom = BodyBottom;
    // Passes that moved to a new page without placing anything: a second
    // one in a row means the table can never fit, and its layout ends.
    int emptyMoves = 0;
    for (;;)
    {
        if (n > kMaxPages)
        {
            T->Done = 1;
            return kMaxPages;
        }
        CReportPage* page = GetPage(n, TRUE);
        const size_t placedBefore = page->Objects.size();
        LONG ymm = Mm(y);
        bool nextPage = false;
        // Fetched in each pass because the group and the table can both change between passes.
        CReportRecordSet* R = Document.GetGroupRecords(T->Query, T->GroupIndex);
        const bool hasRecords = R && R->GetRowCount() > 0;

        if (T->LayoutState == 0)
        {
            if (T->HasHeadObjects())
            {
                const LONG headHeight = T->HeadExtent.bottom - T->HeadExtent.top;
                // The head is placed as a whole or not at all. It comes once per group, unlike the
                // title row, which belongs to each copy of the table.
                if (Bottom - y < Y(headHeight))
                    nextPage = true;
                else
                {
                    if (hasRecords)
                    {
                        for (CReportObject* H : T->HeadObjects)
                        {
                            auto* C = new CReportObject;
                            C->CopyFrom(*H);
                            // The group must be set before ExpandCellRanges, which uses it to
                            // count the records.
                            C->GroupIndex = T->GroupIndex;
                            C->FirstRow = 0;
                            // Moves the head from its designed place to the current one: with the
                            // extent's top at 60 and the position at 100, an object designed at 62
                            // lands at 102.
                            const LONG dy = ymm - T->HeadExtent.top;
                            C->top = H->top + dy;
                            C->bottom = H->bottom + dy;
                            ExpandCellRanges(C);
                            C->ShiftCells(dy);
                            page->Objects.push_back(C);
                        }
                        y += Y(headHeight) + 1;
                        ymm += headHeight;
                    }
                    T->LayoutState = 1;
                }
            }
            else
                T->LayoutState = 1;
        }
        if (!nextPage && T->LayoutState == 1)
        {
            if (!hasRecords || T->DataHeight <= 0)
                T->LayoutState = 2; // nothing to place, or rows of no height
            else
            {
                if (T->HasHeadObjects())
                {
                    y += Y(T->top - T->HeadExtent.bottom);
                    ymm += T->top - T->HeadExtent.bottom;
                }
                const LONG rowHeight = Y(T->DataHeight);
                // With 5000 pixels left, a title of 200 and rows of 150, 4800 / 150 gives 32 rows.
                // The last piece is cut to the records that remain. The check on rowHeight
                // prevents a division by zero when a small height rounds to no pixels.
                LONG room = Bottom - y - (T->HideField ? 0 : Y(T->TitleHeight));
                LONG fit = rowHeight > 0 && room > 0 ? room / rowHeight : 0;
                fit = std::min(fit, R->GetRowCount() - T->FirstRow);
                if (fit <= 0)
                    nextPage = true;
                else
                {
                    auto* C = new CReportObject;
                    C->CopyFrom(*T);
                    C->GroupIndex = T->GroupIndex;
                    // The copy keeps the first record of its piece before the original moves on,
                    // so the pieces follow one another without gap or repeat.
                    C->FirstRow = T->FirstRow;
                    C->RowCount = fit;
                    C->top = ymm;
                    page->Objects.push_back(C);
                    y += fit * rowHeight + (T->HideField ? 0 : Y(T->TitleHeight));
                    T->FirstRow += fit;
                    if (T->FirstRow >= R->GetRowCount())
                        T->LayoutState = 2;
                    else
                        nextPage = true;
                }
            }
        }
        if (!nextPage && T->LayoutState == 2)
        {
            if (T->HasFootObjects())
            {
                const LONG footHeight = T->FootExtent.bottom - T->FootExtent.top;
                if (Bottom - y < Y(footHeight))
                    nextPage = true;
                else if (hasRecords)
                {
                    const LONG f = Mm(y);
                    // The foot is designed below a title and two data rows, and its distance from
                    // there is kept. With the table at 50, a title of 10 and rows of 8, the base
                    // is 76; a foot designed at 80 goes to 154 when the rows end at 150.
                    const LONG base = T->top + 2 * T->DataHeight + (T->HideField ? 0 : T->TitleHeight);
                    for (CReportObject* F : T->FootObjects)
                    {
                        auto* C = new CReportObject;
                        C->CopyFrom(*F);
                        C->GroupIndex = T->GroupIndex;
                        C->FirstRow = 0;
                        C->ShiftCells(f - base);
                        C->top = F->top + f - base;
                        C->bottom = F->bottom + f - base;
                        ExpandCellRanges(C);
                        page->Objects.push_back(C);
                    }
                    y += Y(footHeight);
                }
            }
            if (!nextPage)
            {
                emptyMoves = 0;
                if (T->GroupIndex < Document.GetGroupCount(T->Query) - 1)
                {
                    // The next group starts again with its own head and first record, on the same
                    // page if there is room.
                    ++T->GroupIndex;
                    T->LayoutState = 0;
                    T->FirstRow = 0;
                    y += Y(T->GroupGap);
                    continue;
                }
                T->Done = 1;
                CReportObject* N = T->NextTable;
                if (!N || N->Done)
                    return n;
                // The designed distance between the two tables is kept, even when the follower
                // starts on a new page.
                const LONG gap = Y(N->Extent.top - T->Extent.bottom);
                T = N;
                if (y + gap < Bottom)
                    y += gap;
                else
                {
                    ++n;
                    y = BodyTop + gap;
                }
                continue;
            }
        }
        // The next page.
        if (page->Objects.size() == placedBefore)
        {
            if (++emptyMoves > 1)
            {
                T->Done = 1;
                return n;
            }
        }
        else
            emptyMoves = 0;
        // The state and FirstRow are kept, so the next pass resumes with the part that did not
        // fit.
        ++n;
        y = BodyTop + Y(1);
    }
}

// Turns a cell such as Sales(2,3) into a block of references for ExpandText: 2 records down and 3
// fields across. Sales(3) means all records of 3 fields, and the bare name means everything. Cells
// that name no data set keep their text.
void CRptView::ExpandCellRanges(CReportObject* object)
{
    if (!object || object->Kind != REPORT_CELL_TABLE)
        return;
    struct Range
    {
        CReportItem* cell;
        CString name;
        LONG records, fields;
    };
    std::vector<Range> ranges;
    for (CReportItem* cell : object->Cells)
    {
        const CString& v = cell->Value;
        CString name = v;
        LONG records = -1, fields = -1;
        int open = v.Find('(');
        int close = open > 0 ? v.Find(')', open + 1) : -1;
        if (open > 0 && close > open)
        {
            name = v.Left(open);
            CString inner = v.Mid(open + 1, close - open - 1);
            int comma = inner.Find(',');
            if (comma == 0)
                records = fields = -1;
            else if (comma > 0)
            {
                records = DecimalAtol(inner.Left(comma));
                fields = DecimalAtol(inner.Mid(comma + 1));
            }
            else
            {
                records = 0;
                fields = DecimalAtol(inner);
            }
        }
        if (!name.IsEmpty() && Document.HasDataSet(name))
        {
            // Emptied so that the start cell can be filled like the others, as just empty cells
            // receive references.
            cell->Value.Empty();
            ranges.push_back({cell, name, records, fields});
        }
    }
    // The last range fills first, so where ranges overlap an earlier one gets the cells still
    // empty.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
    {
        CReportRecordSet* R = Document.GetGroupRecords(it->name, object->GroupIndex);
        const LONG rowCount = R ? R->GetRowCount() : 0;
        const LONG fieldCount = R ? R->GetFieldCount() : 0;
        // Zero, negative or too large counts mean all there are, so no reference points past the
        // data.
        LONG records = it->records <= 0 || it->records > rowCount ? rowCount : it->records;
        LONG fields = it->fields <= 0 || it->fields > fieldCount ? fieldCount : it->fields;
        const CReportItem* c = it->cell;
        // Merged cells count as one step: a start cell two rows high makes each record advance two
        // rows.
        const LONG rowStep = std::max<LONG>(1, c->EndRow - c->StartRow + 1);
        const LONG colStep = std::max<LONG>(1, c->EndCol - c->StartCol + 1);
        const LONG r0 = c->StartRow, c0 = c->StartCol;
        // Without records the end row falls before the start row, so nothing matches and the start
        // cell stays empty.
        const LONG r1 = r0 + (records - 1) * rowStep, c1 = c0 + (fields - 1) * colStep;
        for (CReportItem* cell : object->Cells)
        {
            if (!cell->Value.IsEmpty() || cell->StartRow < r0 || cell->StartRow > r1 || cell->StartCol < c0 ||
                cell->StartCol > c1)
                continue;
            // The field comes before the record, both counted from 0. For a block starting at row
            // 4, column 1 with single steps, the cell at row 5, column 3 becomes {Sales.2.1}.
            cell->Value.Format("{%s.%d.%d}", (const char*)it->name, (int)((cell->StartCol - c0) / colStep),
                               (int)((cell->StartRow - r0) / rowStep));
        }
    }
}

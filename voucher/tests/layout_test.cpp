// The print view's pagination and page drawing, without a printer: the
// layout works from scales set as a 600 dpi printer sets them, and pages
// are drawn into a recording device context over a memory bitmap, which
// keeps every text it is asked to draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/WinUser.h"
#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/tests/GdiTestApp.h"
#include "tests/support/TestSupport.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/RptView.h"

namespace
{
// A device context that draws into a bitmap and records every DrawText.
class RecordingDC : public CDC
{
public:
    struct Text
    {
        std::string text;
        RECT rect;
        UINT flags;
        COLORREF color;
    };
    RecordingDC(int width, int height)
    {
        HDC screen = ::GetDC(nullptr);
        CreateCompatibleDC(CDC::FromHandle(screen));
        m_bitmap = ::CreateCompatibleBitmap(screen, width, height);
        ::ReleaseDC(nullptr, screen);
        m_old = ::SelectObject(m_hDC, m_bitmap);
        RECT all = {0, 0, width, height};
        FillSolidRect(&all, RGB(255, 255, 255));
    }
    ~RecordingDC() override
    {
        ::SelectObject(m_hDC, m_old);
        ::DeleteObject(m_bitmap);
    }
    int DrawText(LPCSTR text, int len, LPRECT r, UINT format) override
    {
        texts.push_back({std::string(text, len < 0 ? strlen(text) : (size_t)len), *r, format, GetTextColor()});
        return CDC::DrawText(text, len, r, format);
    }
    const Text* Find(const std::string& s) const
    {
        for (const Text& t : texts)
            if (t.text == s)
                return &t;
        return nullptr;
    }
    std::vector<Text> texts;

private:
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// A list table of 100 records at 100 mm on A4 portrait, margins 20, bands
// 10, data rows 6 mm and a title row of 8 mm.
class ListLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        records.Define("KHH[C16],SL[N9]");
        for (int i = 0; i < 100; ++i)
        {
            records.AppendRow(nullptr);
            CString khh;
            khh.Format("K%03d", i);
            records.SetText(0, khh);
            records.SetDouble(1, i);
        }
        CReportDoc& d = view.Document;
        d.AddDataSet("rows", &records);
        table = AddTable(100);
        // At 600 dpi (as the printer sets them) on A4.
        d.XScale = d.YScale = 6000;
        d.PageWidthPx = 4960;
        d.PageHeightPx = 7016;
    }
    CReportObject* AddTable(LONG top)
    {
        auto* t = new CReportObject;
        t->Kind = REPORT_LIST_TABLE;
        t->left = 20;
        t->top = top;
        t->Width = 120;
        t->DataHeight = 6;
        t->TitleHeight = 8;
        t->Query = "rows";
        t->Style = 1;
        for (const char* f : {"KHH", "SL"})
        {
            auto* c = new CReportItem;
            c->Kind = REPORT_COLUMN;
            c->Field = f;
            c->Value = f;
            c->ShowWidth = 60;
            c->BKColor = REPORT_NO_FILL;
            c->FontSize = 10;
            t->Columns.push_back(c);
            auto* di = new CReportItem;
            di->Kind = REPORT_DATA_ITEM;
            di->BKColor = REPORT_NO_FILL;
            di->FontSize = 10;
            t->DataItems.push_back(di);
        }
        view.Document.Objects.push_back(t);
        return t;
    }
    CReportObject* AddText(LONG top, const char* value, const char* comb = "", LONG combHead = 0)
    {
        auto* o = new CReportObject;
        o->Kind = REPORT_TEXT;
        o->left = 20;
        o->right = 100;
        o->top = top;
        o->bottom = top + 5;
        o->Value = value;
        o->CombName = comb;
        o->CombHead = combHead;
        o->BKColor = REPORT_NO_FILL;
        o->FontSize = 10;
        view.Document.Objects.push_back(o);
        return o;
    }
    std::vector<LONG> RowsPerPage()
    {
        std::vector<LONG> out;
        for (LONG n = 1; n <= (LONG)view.Pages.size(); ++n)
        {
            LONG rows = 0;
            if (CReportPage* p = view.GetPage(n, FALSE))
                for (CReportObject* o : p->Objects)
                    if (o->Kind == REPORT_LIST_TABLE)
                        rows += o->RowCount;
            out.push_back(rows);
        }
        return out;
    }

    CReportRecordSet records;
    CRptView view;
    CReportObject* table = nullptr;
};
} // namespace

TEST_F(ListLayout, HundredRecordsRunOverPagesWithATitleOnEach)
{
    LONG pages = view.Layout();
    // Body: from y(30) + 1 to 7016 - (y(30) + 1) at 600 dpi.
    EXPECT_EQ(view.BodyTop, 710);
    EXPECT_EQ(view.BodyBottom, 7016 - 710);
    // Page 1 from 100 mm: (6306 - 2362 - 189) / 142 = 26 rows; later pages
    // from BodyTop + 1 mm: (6306 - 734 - 189) / 142 = 37 rows.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(RowsPerPage(), (std::vector<LONG>{26, 37, 37}));
    CReportObject* second = view.GetPage(2, FALSE)->Objects[0];
    EXPECT_EQ(second->FirstRow, 26);
    EXPECT_EQ(second->top, view.Mm(view.BodyTop + view.Y(1)));
    EXPECT_EQ(view.GetPage(3, FALSE)->Objects[0]->FirstRow, 63);
}

TEST_F(ListLayout, FootObjectsFollowTheLastRowAndHeadObjectsLead)
{
    // 30 records: 26 on page 1 below the head, the rest and the foot on 2.
    records.Clear();
    records.Define("KHH[C16],SL[N9]");
    for (int i = 0; i < 30; ++i)
        records.AppendRow(nullptr);
    AddText(table->top - 10, "head", "rows", 1);
    // Designed 5 mm below the table as designed with two rows (100 + 8 + 12).
    CReportObject* foot = AddText(125, "foot %sum%", "rows", 0);
    LONG pages = view.Layout();
    ASSERT_EQ(pages, 2);
    EXPECT_TRUE(foot->Paged);
    CReportPage* first = view.GetPage(1, FALSE);
    ASSERT_GE(first->Objects.size(), 2u);
    EXPECT_EQ(first->Objects[0]->Value, "head");
    CReportPage* last = view.GetPage(pages, FALSE);
    const CReportObject* rows = nullptr;
    const CReportObject* placed = nullptr;
    for (CReportObject* o : last->Objects)
    {
        if (o->Kind == REPORT_LIST_TABLE)
            rows = o;
        if (o->Value == "foot %sum%")
            placed = o;
    }
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(placed, nullptr);
    // 5 mm below the last printed row.
    LONG tableBottom = rows->top + rows->TitleHeight + rows->RowCount * rows->DataHeight;
    EXPECT_NEAR(placed->top, tableBottom + 5, 1);
}

TEST_F(ListLayout, TablesOfNoHeightOrEmptyDataEndTheLayout)
{
    table->DataHeight = 0;
    EXPECT_EQ(view.Layout(), 1);
    table->DataHeight = 6;
    // A head taller than the body: the layout ends instead of running on.
    auto* tall = AddText(50, "tall", "rows", 1);
    tall->bottom = 500;
    LONG pages = view.Layout();
    EXPECT_LE(pages, 3);
    tall->CombName = "";
    records.Clear();
    records.Define("KHH[C16],SL[N9]");
    EXPECT_EQ(view.Layout(), 1) << "a table without records places nothing";
}

TEST_F(ListLayout, ChainedTablesAndTablesSideBySide)
{
    CReportRecordSet more;
    more.Define("KHH[C16],SL[N9]");
    for (int i = 0; i < 30; ++i)
        more.AppendRow(nullptr);
    view.Document.AddDataSet("more", &more);
    CReportObject* below = AddTable(140);
    below->Query = "more";
    CReportObject* beside = AddTable(100);
    beside->Query = "more";
    beside->left = 150;
    beside->Width = 40;
    std::vector<CReportObject*> ordered;
    view.ClearPages();
    view.PreparePages(ordered);
    EXPECT_EQ(table->NextTable, below);
    EXPECT_EQ(beside->NextTable, nullptr);
    // The first table ends low on page 3, so the chained one starts on
    // page 4 its designed distance (20 mm) below the body top.
    LONG pages = view.Layout();
    EXPECT_EQ(pages, 4);
    const CReportObject* chained = nullptr;
    for (CReportObject* o : view.GetPage(4, FALSE)->Objects)
        if (o->Query == "more" && o->left == 20)
            chained = o;
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(chained->top, view.Mm(view.BodyTop + view.Y(20)));
    EXPECT_EQ(chained->RowCount, 30);
    bool besideOnPage1 = false;
    for (CReportObject* o : view.GetPage(1, FALSE)->Objects)
        besideOnPage1 |= o->Query == "more" && o->left == 150;
    EXPECT_TRUE(besideOnPage1);
}

TEST(CellRanges, FillEmptyCellsWithDataReferences)
{
    CRptView view;
    CReportRecordSet rows;
    rows.Define("A[C4],B[C4],C[C4],D[C4],E[C4]");
    for (int i = 0; i < 10; ++i)
        rows.AppendRow(nullptr);
    view.Document.AddDataSet("rows", &rows);
    CReportObject t;
    t.Kind = REPORT_CELL_TABLE;
    for (LONG r = 4; r <= 7; ++r)
        for (LONG c = 0; c <= 4; ++c)
        {
            auto* cell = new CReportItem;
            cell->StartRow = cell->EndRow = r;
            cell->StartCol = cell->EndCol = c;
            if (r == 5 && c == 1)
                cell->Value = "rows(2,3)";
            if (r == 6 && c == 2)
                cell->Value = "kept";
            t.Cells.push_back(cell);
        }
    view.ExpandCellRanges(&t);
    auto at = [&t](LONG r, LONG c) -> std::string {
        for (CReportItem* cell : t.Cells)
            if (cell->StartRow == r && cell->StartCol == c)
                return cell->Value.GetString();
        return "?";
    };
    EXPECT_EQ(at(5, 1), "{rows.0.0}");
    EXPECT_EQ(at(5, 3), "{rows.2.0}");
    EXPECT_EQ(at(6, 1), "{rows.0.1}");
    EXPECT_EQ(at(6, 2), "kept");
    EXPECT_EQ(at(6, 3), "{rows.2.1}");
    EXPECT_EQ(at(5, 4), "");
    EXPECT_EQ(at(7, 1), "");
    EXPECT_EQ(at(4, 1), "");

    // A bare set name fills as many rows and columns as the set has.
    CReportObject whole;
    whole.Kind = REPORT_CELL_TABLE;
    for (LONG r = 0; r < 12; ++r)
        for (LONG c = 0; c < 6; ++c)
        {
            auto* cell = new CReportItem;
            cell->StartRow = cell->EndRow = r;
            cell->StartCol = cell->EndCol = c;
            if (r == 0 && c == 0)
                cell->Value = "rows";
            whole.Cells.push_back(cell);
        }
    view.ExpandCellRanges(&whole);
    int filled = 0;
    for (CReportItem* cell : whole.Cells)
        filled += !cell->Value.IsEmpty();
    EXPECT_EQ(filled, 50);
}

// A list table whose top lies in the head band is not paginated: it is
// drawn on every page, with its title row and no data rows.
TEST_F(ListLayout, AListTableInTheHeadBandShowsItsTitleOnEveryPage)
{
    CReportObject* head = AddTable(5);
    head->Columns[0]->Value = "HK";
    head->Columns[1]->Value = "HS";
    CReportDoc& d = view.Document;
    d.XScale = d.YScale = 600;
    d.PageWidthPx = 496;
    d.PageHeightPx = 702;
    view.ScreenWidthPx = view.PrinterWidthPx = view.ScreenHeightPx = view.PrinterHeightPx = 1;
    const LONG pages = view.Layout();
    ASSERT_EQ(pages, 3);
    EXPECT_FALSE(head->Paged);
    EXPECT_EQ(head->RowCount, -1);
    for (LONG n = 1; n <= pages; ++n)
    {
        RecordingDC dc(496, 702);
        view.PrintPage(&dc, n, pages);
        EXPECT_NE(dc.Find("HK"), nullptr) << n;
        EXPECT_NE(dc.Find("HS"), nullptr) << n;
        // Only the body table's rows of this page: the head table has none.
        if (n > 1)
            EXPECT_EQ(dc.Find("K000"), nullptr) << n;
    }
}

TEST_F(ListLayout, PagesDrawTheirObjectsTextsAndRows)
{
    AddText(5, "head &p/&a");          // in the head band: every page
    AddText(150, "body only");          // the body: page 1 only
    auto* black = AddText(40, "on black");
    black->BKColor = 0;
    black->Color = RGB(255, 255, 255);
    table->DataColor1 = REPORT_NO_FILL;
    table->DataColor2 = RGB(200, 200, 200);
    view.Document.SetVariable("_gqdm", "100001");
    AddText(60, "code %_gqdm% {rows.KHH.3} {none.KHH.0} {rows.XX.0}");
    // Drawn at a tenth of the printer's resolution, to keep the bitmap small.
    CReportDoc& d = view.Document;
    d.XScale = d.YScale = 600;
    d.PageWidthPx = 496;
    d.PageHeightPx = 702;
    view.ScreenWidthPx = view.PrinterWidthPx = view.ScreenHeightPx = view.PrinterHeightPx = 1;
    LONG pages = view.Layout();
    ASSERT_GE(pages, 2);

    RecordingDC page1(496, 702);
    view.PrintPage(&page1, 1, pages);
    ASSERT_NE(page1.Find("head 1/" + std::to_string(pages)), nullptr);
    EXPECT_NE(page1.Find("body only"), nullptr);
    EXPECT_NE(page1.Find("code 100001 K003 {none.KHH.0} "), nullptr);
    const auto* title = page1.Find("KHH");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->flags, (UINT)(DT_SINGLELINE | DT_VCENTER));
    EXPECT_NE(page1.Find("K000"), nullptr);
    EXPECT_NE(page1.Find("K025"), nullptr);
    EXPECT_EQ(page1.Find("K026"), nullptr);
    // The text on black: its rectangle is filled black around the text.
    const auto* onBlack = page1.Find("on black");
    ASSERT_NE(onBlack, nullptr);
    EXPECT_EQ(page1.GetPixel(view.X(20) + 2, view.Y(40) + 2), RGB(0, 0, 0));
    // Alternate rows: white first, then grey.
    const int dataTop = view.Y(100) + view.Y(8);
    const int rowH = view.Y(6);
    const int x = view.X(20) + view.X(120) - 10; // right in the second column, clear of its text
    EXPECT_EQ(page1.GetPixel(x, dataTop + rowH / 2), RGB(255, 255, 255));
    EXPECT_EQ(page1.GetPixel(x, dataTop + rowH + rowH / 2), RGB(200, 200, 200));
    // The grid's outer frame is black.
    EXPECT_EQ(page1.GetPixel(view.X(20), view.Y(100) + 3), RGB(0, 0, 0));

    RecordingDC page2(496, 702);
    view.PrintPage(&page2, 2, pages);
    EXPECT_NE(page2.Find("head 2/" + std::to_string(pages)), nullptr);
    EXPECT_EQ(page2.Find("body only"), nullptr);
    EXPECT_NE(page2.Find("K026"), nullptr);
    EXPECT_EQ(page2.Find("K000"), nullptr);
}

TEST(PageDrawing, CellBordersByLineTypeAndLongTexts)
{
    CRptView view;
    CReportDoc& d = view.Document;
    d.XScale = d.YScale = 600; // 60 dpi: 1 mm is about 2.4 pixels
    d.PageWidthPx = 496;
    d.PageHeightPx = 702;
    view.ScreenWidthPx = view.PrinterWidthPx = view.ScreenHeightPx = view.PrinterHeightPx = 1;
    auto* t = new CReportObject;
    t->Kind = REPORT_CELL_TABLE;
    auto cell = [t](LONG l, LONG type, const char* value) {
        auto* c = new CReportItem;
        c->left = l;
        c->right = l + 40;
        c->top = 100;
        c->bottom = 120;
        c->LeftLine = c->RightLine = c->TopLine = c->BottomLine = type;
        c->Value = value;
        c->BKColor = REPORT_NO_FILL;
        c->FontSize = 10;
        t->Cells.push_back(c);
    };
    cell(20, 0, "framed");
    cell(80, 7, "a text far too long for its narrow cell, it wraps and ends in an ellipsis");
    t->left = 20;
    t->top = 100;
    d.Objects.push_back(t);
    view.Layout();
    RecordingDC dc(496, 702);
    view.PrintPage(&dc, 1, 1);
    const int top = view.Y(100), mid = view.Y(110);
    EXPECT_EQ(dc.GetPixel(view.X(30), top), RGB(0, 0, 0)) << "type 0: a solid line";
    EXPECT_EQ(dc.GetPixel(view.X(20), mid), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(view.X(90), top), RGB(255, 255, 255)) << "type 7: no line";
    const auto* shortText = dc.Find("framed");
    ASSERT_NE(shortText, nullptr);
    EXPECT_EQ(shortText->flags, (UINT)(DT_SINGLELINE | DT_VCENTER));
    ASSERT_EQ(dc.texts.size(), 2u);
    EXPECT_EQ(dc.texts[1].flags, (UINT)(DT_WORDBREAK | DT_VCENTER | DT_END_ELLIPSIS));
}

// A text object's flags come from its text as written: a short variable
// name that expands to a long text stays on one line; the two characters
// backslash and n break the line; Side aligns. Its rectangle is the
// object's, one pixel in, less the insets.
TEST(PageDrawing, TextObjectFlagsFromTheTextAsWritten)
{
    CRptView view;
    CReportDoc& d = view.Document;
    d.XScale = d.YScale = 600;
    d.PageWidthPx = 496;
    d.PageHeightPx = 702;
    view.ScreenWidthPx = view.ScreenHeightPx = 1;
    view.PrinterWidthPx = view.PrinterHeightPx = 2; // insets of 4 and 2 pixels
    d.SetVariable("_dz", "a long address that is far wider than the narrow box it is printed in");
    struct Case
    {
        const char* value;
        LONG side;
        const char* printed;
        UINT flags;
    } cases[] = {
        {"%_dz%", 0, "a long address that is far wider than the narrow box it is printed in",
         DT_SINGLELINE | DT_VCENTER},
        {"one\\ntwo", 1, "one\ntwo", DT_WORDBREAK | DT_END_ELLIPSIS | DT_CENTER},
        {"a literal text far too long for the narrow box", 2, "a literal text far too long for the narrow box",
         DT_WORDBREAK | DT_VCENTER | DT_END_ELLIPSIS | DT_RIGHT},
        {"short", 5, "short", DT_SINGLELINE | DT_VCENTER},
    };
    LONG top = 30;
    for (const Case& c : cases)
    {
        auto* o = new CReportObject;
        o->Kind = REPORT_TEXT;
        o->left = 20;
        o->right = 50;
        o->top = top;
        o->bottom = top + 6;
        o->Value = c.value;
        o->Side = c.side;
        o->BKColor = REPORT_NO_FILL;
        o->FontSize = 10;
        d.Objects.push_back(o);
        top += 10;
    }
    view.Layout();
    RecordingDC dc(496, 702);
    view.PrintPage(&dc, 1, 1);
    ASSERT_EQ(dc.texts.size(), sizeof cases / sizeof cases[0]);
    top = 30;
    for (size_t i = 0; i < dc.texts.size(); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(dc.texts[i].text, c.printed) << c.value;
        EXPECT_EQ(dc.texts[i].flags, c.flags) << c.value;
        const RECT& r = dc.texts[i].rect;
        EXPECT_EQ(r.left, view.X(20) + 1 + 4) << c.value;
        EXPECT_EQ(r.right, view.X(50) - 1 - 4) << c.value;
        EXPECT_EQ(r.top, view.Y(top) + 1 + 2) << c.value;
        EXPECT_EQ(r.bottom, view.Y(top + 6) + 1 - 2) << c.value;
        top += 10;
    }
}

TEST(PageDrawing, BitmapsStretchIntoTheirRectangle)
{
    // A 2 x 2 bitmap file, every pixel red (24 bits, rows of 8 bytes).
    std::string file = "BM";
    auto le32 = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file += (char)((v >> (8 * i)) & 0xFF);
    };
    le32(14 + 40 + 16);
    le32(0);
    le32(14 + 40);
    le32(40);
    le32(2);
    le32(2);
    file += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i)
        le32(0);
    for (int row = 0; row < 2; ++row)
        file += std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);
    testsupport::TempDir dir;
    const std::string path = dir.file("red.bmp");
    testsupport::WriteFileBytes(path, file);

    CRptView view;
    CReportDoc& d = view.Document;
    d.XScale = d.YScale = 600;
    d.PageWidthPx = 496;
    d.PageHeightPx = 702;
    auto add = [&d](const std::string& value, LONG left) {
        auto* o = new CReportObject;
        o->Kind = REPORT_BITMAP;
        o->Value = value.c_str();
        o->left = left;
        o->right = left + 30;
        o->top = 100;
        o->bottom = 120;
        d.Objects.push_back(o);
    };
    add(path, 20);
    add(dir.file("missing.bmp"), 80);
    add("", 140);
    view.Layout();
    RecordingDC dc(496, 702);
    view.PrintPage(&dc, 1, 1);
    EXPECT_EQ(dc.GetPixel(view.X(35), view.Y(110)), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(view.X(95), view.Y(110)), RGB(255, 255, 255)) << "a missing file draws nothing";
}

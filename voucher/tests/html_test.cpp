// The report as HTML: escaping, cell rows and spans, list tables per group,
// texts, and the file with its CR LF line ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"
#include "voucher/InputVariables.h"
#include "voucher/Report.h"
#include "voucher/ReportRecordSet.h"

namespace
{
// Builds a cell and appends it to t in call order, which need not be its table order. A negative
// endRow or endCol means that the cell ends where it starts, so it spans one row or column.
CReportItem* Cell(CReportObject& t, LONG row, LONG col, const char* value, LONG endRow = -1, LONG endCol = -1)
{
    auto* c = new CReportItem;
    c->StartRow = row;
    c->StartCol = col;
    c->EndRow = endRow < 0 ? row : endRow;
    c->EndCol = endCol < 0 ? col : endCol;
    c->Value = value;
    c->BKColor = REPORT_NO_FILL;
    // Three different channel values, so that swapped red and blue would show as 563412 instead of
    // 123456.
    c->Color = RGB(0x12, 0x34, 0x56);
    t.Cells.push_back(c);
    return c;
}
} // namespace

TEST(ReportHtml, EscapingAlignmentAndColours)
{
    struct Case
    {
        const char* text;
        // The last case holds an entity already: its ampersand is escaped again, so the text shows
        // as it was written.
        const char* html;
    } cases[] = {{"a<b&c", "a&lt;b&amp;c"}, {"'x' \"y\" >", "&apos;x&apos; &quot;y&quot; &gt;"}, {"50%", "50%"},
                 {"&amp;", "&amp;amp;"}};
    for (const Case& c : cases)
    {
        CString t = c.text;
        EXPECT_EQ(EscapeHtml(t), c.html);
    }
    EXPECT_STREQ(AlignWord(0), "left");
    EXPECT_STREQ(AlignWord(1), "center");
    EXPECT_STREQ(AlignWord(2), "right");
    // A value outside 0 to 2 falls back to center.
    EXPECT_STREQ(AlignWord(7), "center");
    EXPECT_EQ(HtmlColor(RGB(0x12, 0x34, 0x56)), "123456");
}

TEST(ReportHtml, CellTablesInRowAndColumnOrderWithSpans)
{
    CReport report;
    CReportObject t;
    t.Kind = REPORT_CELL_TABLE;
    // Cells are added out of order on purpose: the output must follow row and column, not the
    // order of insertion. The second one covers rows 1 to 2 and columns 1 to 3, which gives
    // rowspan 2 and colspan 3.
    Cell(t, 1, 3, "c13");
    Cell(t, 1, 1, "a<b&c 50%", 2, 3);
    Cell(t, 2, 4, "");
    // The value holds a backslash and an n as two characters; both are dropped in the HTML, hence
    // the search for "xy" below.
    Cell(t, 1, 2, "x\\ny");
    std::string html = report.ObjectToHtml(&t, report.Document.DataSets, nullptr).GetString();
    // rfind from position 0 can only match at the very start, so 0 means that the text begins with
    // this prefix. No table row is written for the unused row 0.
    EXPECT_EQ(html.rfind("<table border='1' cellpadding='2' cellspacing='0' bordercolor='#111111' "
                         "style='border-collapse: collapse' width='100%' >\n<tr>\n",
                         0),
              0u)
        << html;
    size_t a = html.find("a&lt;b&amp;c 50%"), x = html.find("xy"), c = html.find("c13");
    ASSERT_NE(a, std::string::npos) << html;
    EXPECT_LT(a, x);
    EXPECT_LT(x, c);
    // A cell without a fill is written with a white background.
    EXPECT_NE(html.find("<td rowspan='2' colspan='3' align='left'  bgcolor='#FFFFFF'><font color='#123456' face=''>"),
              std::string::npos)
        << html;
    // The empty cell at row 2, column 4 opens the second table row and is written as a bare td
    // without a font.
    EXPECT_NE(html.find("</tr>\n<tr>\n<td></td>\n</tr>\n</table>\n"), std::string::npos) << html;
}

TEST(ReportHtml, ListTablesTextsAndTheFile)
{
    testsupport::TempDir dir;
    CReport report;
    CReportRecordSet rows;
    rows.Define("NAME[C8],SL[N9]");
    rows.AppendRow(nullptr);
    rows.SetText(0, "<b>&");
    rows.SetText(1, "42");
    report.Document.AddDataSet("rows", &rows);
    report.Document.SetVariable("_who", "张<伟>");

    auto* list = new CReportObject;
    list->Kind = REPORT_LIST_TABLE;
    // The set was added as "rows"; the table must find it despite the different case, and its name
    // is written as spelled here.
    list->Query = "ROWS";
    // The tops are 50, 10, 20 and 90 in the order the objects are added, so by position the file
    // holds the two texts, this table and then the one without data.
    list->top = 50;
    for (const char* f : {"NAME", "SL"})
    {
        auto* c = new CReportItem;
        c->Field = f;
        c->Value = f;
        c->BKColor = REPORT_NO_FILL;
        list->Columns.push_back(c);
        list->DataItems.push_back(new CReportItem);
    }
    report.Document.Objects.push_back(list);
    auto* nine = new CReportObject;
    nine->Kind = REPORT_TEXT;
    // Both kinds of placeholder are replaced before escaping: the brackets in the value of _who
    // come out escaped, while &p becomes the page number instead of an escaped ampersand.
    nine->Value = "客户 %_who% 第&p页";
    nine->FontSize = 9;
    nine->Bold = 1;
    nine->top = 10;
    report.Document.Objects.push_back(nine);
    auto* ten = new CReportObject;
    // Sizes 9 and 10 lie on either side of a step in the HTML font size: 9 gives size 1 and 10
    // gives size 3.
    ten->Kind = REPORT_TEXT;
    ten->Value = "ten";
    ten->FontSize = 10;
    ten->top = 20;
    report.Document.Objects.push_back(ten);
    auto* none = new CReportObject;
    none->Kind = REPORT_LIST_TABLE;
    none->Query = "missing";
    none->top = 90;
    report.Document.Objects.push_back(none);

    std::string path = dir.file("r.htm");
    ASSERT_EQ(report.WriteHtml(path.c_str()), 1);
    std::string html = testsupport::ReadFileBytes(path);
    // The first line feed must directly follow a carriage return; later line ends are not covered
    // by this check.
    EXPECT_EQ(html.find('\n') - 1, html.find("\r\n")) << "CR LF line ends";
    EXPECT_EQ(html.rfind("<html>\r\n<head>\r\n<meta http-equiv='Content-Type' content='text/html; charset=gb2312'>", 0),
              0u);
    EXPECT_NE(html.find("<b> <font color='#000000' face='' size='1'>客户 张&lt;伟&gt; 第1页</font></b>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("size='3'>ten</font>"), std::string::npos);
    EXPECT_LT(html.find("客户"), html.find(">ten<")) << "in order of their tops";
    EXPECT_NE(html.find("<table name='ROWS' border='1'"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;&amp;</font></td>"), std::string::npos) << "values are escaped";
    // The data item's fill was left at its default, unlike the column's, so its cell is expected
    // in black.
    EXPECT_NE(html.find("<td align='right' bgcolor='#000000'><font color='#000000' face=''>42</font></td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("</table>\r\n<p/><p/></div>"), std::string::npos) << "a table without data writes <p/>";
    EXPECT_EQ(report.WriteHtml(""), 0);
    EXPECT_EQ(report.WriteHtml(dir.file("no/such/folder/r.htm").c_str()), 0);
    // rows is declared after report and so is destroyed first; clearing the list keeps report from
    // holding a pointer to it by then.
    report.Document.DataSets.clear();
}

TEST(ReportQuery, QueryDocumentAndInputVariables)
{
    CReport report;
    report.ReportName = "voucher";
    ASSERT_EQ(report.BuildQueryXml(), 1);
    std::string query = report.QueryText.GetString();
    EXPECT_NE(query.find("<Report Name=\"voucher\" Version=\"2.0\">"), std::string::npos) << query;
    // No variable was set on this report, so the element is empty.
    EXPECT_NE(query.find("<Var/>"), std::string::npos) << query;
    EXPECT_EQ(report.RefreshQuery(), 1);
    EXPECT_EQ(report.PreviousQueryText, report.QueryText);
    // The hook belongs to the class, not to this report, so it must be taken out again or it would
    // stay for later reports in the process. A result of 1 from it makes RefreshQuery return -1.
    CReport::SetQueryHook([](CReport*, LONG) { return 1; });
    EXPECT_EQ(report.RefreshQuery(), -1);
    CReport::SetQueryHook(nullptr);

    std::vector<CInputVariable*> vars;
    // A wrong root and an unclosed document both fail and leave the list empty.
    EXPECT_FALSE(ReadInputVariables("<Other/>", vars));
    EXPECT_FALSE(ReadInputVariables("<Report><InputVar>", vars));
    EXPECT_TRUE(vars.empty());
    ASSERT_TRUE(ReadInputVariables("<Report><InputVar><base Collapsed='1'>"
                                   "<khh Label='Customer' Property='3' AlwayShow='0' Length='12' Value='C1'>"
                                   "<Item><Note>n1</Note><Value>v1</Value></Item>"
                                   "<Item><Note>n2</Note></Item></khh>"
                                   "<date Label='Day'/></base></InputVar></Report>",
                                   vars));
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0]->Name, "khh");
    EXPECT_EQ(vars[0]->Group, "base");
    EXPECT_TRUE(vars[0]->Collapsed);
    EXPECT_FALSE(vars[0]->AlwayShow);
    EXPECT_EQ(vars[0]->Property, 3);
    EXPECT_EQ(vars[0]->Length, 12);
    EXPECT_EQ(vars[0]->Value, "C1");
    ASSERT_EQ(vars[0]->Notes.size(), 2u);
    ASSERT_EQ(vars[0]->Values.size(), 2u);
    // The second item has no Value element; a placeholder takes its place, which keeps Values in
    // step with Notes.
    EXPECT_EQ(vars[0]->Values[1], "(unknow)");
    // Without the attribute AlwayShow is true; only the first variable turns it off with '0'.
    EXPECT_TRUE(vars[1]->AlwayShow);
    // The variables belong to the caller, who deletes them.
    for (CInputVariable* v : vars)
        delete v;
}

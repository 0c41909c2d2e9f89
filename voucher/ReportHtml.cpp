// The report written as an HTML document: texts, cell tables and list
// tables in order of their tops. Every text and value from the template or
// a data set is escaped before it goes into the page.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "platform/core/File.h"
#include "voucher/Report.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/Substitute.h"

namespace
{
// The fixed border colour of every table.
const char* const kBorder = "111111";
} // namespace

// Edits the caller's string in place and returns the same reference, so callers pass a copy of a
// template field. The ampersand has to be replaced first: the later replacements insert ampersands
// of their own, which would otherwise be escaped again. For the same reason a text must go through
// here only once. The apostrophe matters because the page's attributes are written in single
// quotes.
CString& EscapeHtml(CString& text)
{
    text.Replace("&", "&amp;");
    text.Replace("<", "&lt;");
    text.Replace(">", "&gt;");
    text.Replace("'", "&apos;");
    text.Replace("\"", "&quot;");
    return text;
}

// Side 0 is left and 2 is right; 1 and every other value fall to center.
const char* AlignWord(LONG side)
{
    switch (side)
    {
    case 0:
        return "left";
    case 2:
        return "right";
    default:
        return "center";
    }
}

// The lowest byte is red, as in a Windows COLORREF, while HTML wants red first, so the bytes are
// written from low to high. 255 gives FF0000 and 16711680 gives 0000FF. The caller adds the
// leading number sign.
CString HtmlColor(LONG color)
{
    CString s;
    const DWORD c = (DWORD)color;
    s.Format("%02X%02X%02X", (unsigned)(c & 0xFF), (unsigned)((c >> 8) & 0xFF), (unsigned)((c >> 16) & 0xFF));
    return s;
}

// Returns the text with its codes and variables filled in but not yet escaped. Callers escape
// afterwards: done earlier, escaping would alter the ampersand of the page codes and they would no
// longer be found. With a group only that group's variables are used, not the document's. A null
// source counts as empty.
CString CReport::ExpandHtmlText(const char* source, const CDataSetGroup* group)
{
    CString text(source ? source : "");
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char buffer[64];
    strftime(buffer, sizeof buffer, "%Y.%m.%d", &local);
    SubstituteVariable(text, "NBXT_TODAY", buffer);
    // No print job runs: page 1 of 1.
    text.Replace("&p", "1");
    text.Replace("&a", "1");
    SubstituteDateCodes(text, local);
    SubstituteVariables(text, group ? group->Variables : Document.Variables);
    return text;
}

// Builds the markup of one object and calls itself for the head and foot objects of a list table.
// The group is null for an object standing on its own and set for a head or foot object, whose
// texts then take that group's variables.
CString CReport::ObjectToHtml(CReportObject* o, const std::vector<CReportDataSet*>& dataSets,
                              const CDataSetGroup* group)
{
    CString html;
    if (o->Kind == REPORT_CELL_TABLE)
    {
        // The loop below starts a table row whenever StartRow changes, so cells must arrive
        // grouped by row; rows 1, 2, 1 would make three table rows. The sort reorders the object's
        // own cell list.
        o->SortCellsByPosition();
        html.Format("<table border='1' cellpadding='2' cellspacing='0' bordercolor='#%s' "
                    "style='border-collapse: collapse' width='100%%' >\n",
                    kBorder);
        std::vector<CReportItem*> row;
        bool open = false;
        LONG current = 0;
        // Writes the cells collected for one row from left to right, ends the row and empties the
        // list for the next one.
        auto flush = [&]() {
            std::sort(row.begin(), row.end(),
                      [](const CReportItem* a, const CReportItem* b) { return a->StartCol < b->StartCol; });
            for (CReportItem* cell : row)
            {
                CString spans;
                // Start and end are both inclusive, so StartRow 2 to EndRow 4 spans 4 - 2 + 1 = 3
                // rows. A span of one is the HTML default and is left out.
                if (cell->EndRow - cell->StartRow + 1 > 1)
                    spans.AppendFormat(" rowspan='%d'", (int)(cell->EndRow - cell->StartRow + 1));
                CString cols;
                if (cell->EndCol - cell->StartCol + 1 > 1)
                    cols.AppendFormat(" colspan='%d'", (int)(cell->EndCol - cell->StartCol + 1));
                CString text = cell->Value;
                text.TrimRight();
                // A blank cell is still written, with its spans, so that the cells after it keep
                // their columns; it gets no colour or font.
                if (text.IsEmpty())
                {
                    html.AppendFormat("<td%s%s>%s</td>\n", (const char*)spans, (const char*)cols, "");
                    continue;
                }
                // Drops the typed sequence of backslash and n as well as real line breaks, joining
                // the lines of a cell. It runs before the expansion, so breaks inside a variable's
                // value are not touched.
                text.Replace("\\n", "");
                text.Replace("\r", "");
                text.Replace("\n", "");
                text = ExpandHtmlText(text, group);
                text.TrimLeft();
                EscapeHtml(text);
                CString face = cell->FontName;
                EscapeHtml(face);
                html += CString("<td") + spans + cols + " align='" + AlignWord(cell->Side) + "'  bgcolor='#" +
                        HtmlColor(cell->BKColor) + "'><font color='#" + HtmlColor(cell->Color) + "' face='" + face +
                        "'>" + text + "</font></td>\n";
            }
            row.clear();
            html += "</tr>\n";
        };
        for (CReportItem* cell : o->Cells)
        {
            // The open flag covers the first cell, whose StartRow may be 0 and so equal the
            // initial current. With start rows 1, 1, 2 the first cell opens a row and the third
            // writes out the two before it.
            if (!open || cell->StartRow != current)
            {
                if (open)
                    flush();
                html += "<tr>\n";
                open = true;
                current = cell->StartRow;
            }
            row.push_back(cell);
        }
        // No further cell follows to trigger the last row's output, so it is written here; a table
        // without cells gets no row.
        if (open)
            flush();
        html += "</table>\n";
        return html;
    }
    if (o->Kind == REPORT_LIST_TABLE)
    {
        bool first = true;
        for (CReportDataSet* set : dataSets)
        {
            if (!SameName(set->Name, o->Query))
                continue;
            // Each group with rows becomes a table of its own. A group without records is skipped
            // together with its head and foot objects.
            for (CDataSetGroup* g : set->Groups)
            {
                CReportRecordSet* R = g->Records;
                if (!R || R->GetRowCount() < 1)
                    continue;
                // The flag is declared outside both loops, so the separator stands between any two
                // tables written, also across data sets.
                if (!first)
                    html += "<p/>";
                first = false;
                for (CReportObject* h : o->HeadObjects)
                    html += ObjectToHtml(h, dataSets, g);
                CString name = o->Query;
                EscapeHtml(name);
                html += CString("<table name='") + name + "' border='1' cellpadding='2' cellspacing='0' bordercolor='#" +
                        kBorder + "' style='border-collapse: collapse' width='100%' >\n<tr>\n";
                for (CReportItem* c : o->Columns)
                {
                    CString title = c->Value;
                    EscapeHtml(title);
                    html += CString("<td bgcolor='#") + HtmlColor(c->BKColor) + "'><font face='新宋体' color='#" +
                            HtmlColor(c->Color) + "' >" + title + "</font></td>\n";
                }
                html += "</tr>\n";
                for (LONG r = 0; r < R->GetRowCount(); ++r)
                {
                    html += "<tr>";
                    for (size_t j = 0; j < o->Columns.size(); ++j)
                    {
                        const CReportItem* c = o->Columns[j];
                        // Data items pair with columns by index; a column without one is formatted
                        // by its header item. Colours and font come from this item, the alignment
                        // from the column.
                        const CReportItem* d = j < o->DataItems.size() ? o->DataItems[j] : c;
                        const LONG field = R->FindField(c->Field);
                        const BYTE type = R->GetFieldType(field);
                        CString value = R->GetText(field, r);
                        EscapeHtml(value);
                        CString face = d->FontName;
                        EscapeHtml(face);
                        const char* align = (type == 'R' || type == 'I') ? "right" : AlignWord(c->Side);
                        html += CString("<td align='") + align + "' bgcolor='#" + HtmlColor(d->BKColor) +
                                "'><font color='#" + HtmlColor(d->Color) + "' face='" + face + "'>" + value +
                                "</font></td>";
                    }
                    html += "</tr>\n";
                }
                html += "</table>\n";
                for (CReportObject* f : o->FootObjects)
                    html += ObjectToHtml(f, dataSets, g);
            }
        }
        html += "<p/>";
        return html;
    }
    if (o->Kind == REPORT_TEXT)
    {
        CString open, close;
        if (o->Bold)
        {
            open += "<b> ";
            close += "</b>";
        }
        if (o->Italic)
        {
            open += "<i> ";
            close += "</i>";
        }
        if (o->UnderLine)
        {
            open += "<u> ";
            close += "</u>";
        }
        CString text = ExpandHtmlText(o->Value, group);
        EscapeHtml(text);
        CString face = o->FontName;
        EscapeHtml(face);
        html.Format("<table bordercolor='#%s' style='border-collapse: collapse' cellpadding='0' cellspacing='0' "
                    "border='0' width='100%%'>\n",
                    kBorder);
        // The font size has only two steps: 9 becomes size 1, 10 and above size 3.
        html += CString("<tr><td align='") + AlignWord(o->Side) + "' bgcolor='#" + HtmlColor(o->BKColor) + "'>" +
                open + "<font color='#" + HtmlColor(o->Color) + "' face='" + face + "' size='" +
                (o->FontSize < 10 ? "1" : "3") + "'>" + text + "</font>" + close + "</td></tr>\n<tr></tr>\n</table>\n";
        return html;
    }
    // Kinds not handled above, bitmaps among them, add nothing to the page.
    return html;
}

// Writes the document as already loaded, so LoadTemplate has to run first, as OnSave does. Returns
// 1 only when the whole page reached the file, and 0 for an empty path or a file that cannot be
// opened.
int CReport::WriteHtml(const char* path)
{
    if (!path || !*path)
        return 0;
    // Opening empties an existing file before the page is built. Binary mode keeps the C library
    // from translating the line ends set further down.
    FILE* f = fopen(NativePath(path).c_str(), "wb");
    if (!f)
        return 0;
    std::vector<CReportObject*> objects;
    CReportDoc::AttachCombObjects(Document.Objects);
    CReportDoc::MergeObjectsByTop(Document.Objects, objects);
    std::set<const CReportObject*> attached;
    // Head and foot objects are written by their list table, once for each group with rows.
    // Collecting them here keeps the loop below from writing them again on their own; when their
    // table has no rows they do not appear at all.
    for (const CReportObject* o : objects)
    {
        attached.insert(o->HeadObjects.begin(), o->HeadObjects.end());
        attached.insert(o->FootObjects.begin(), o->FootObjects.end());
    }
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y.%m.%d %H:%M:%S", &local);
    CString title = Title;
    EscapeHtml(title);
    CString html = "<html>\n<head>\n<meta http-equiv='Content-Type' content='text/html; charset=gb2312'>\n";
    html += CString("<title gentime='") + stamp + "'>" + title + "</title>\n</head>\n<body>\n<div align='center'>\n";
    for (CReportObject* o : objects)
        if (!attached.count(o))
            html += ObjectToHtml(o, Document.DataSets, nullptr);
    html += "</div>\n</body>\n</html>\n";
    // Written as a text file of the original platform: CR LF line ends.
    CString disk = html;
    disk.Replace("\n", "\r\n");
    // The length is taken after the line ends were widened, and the same count is compared at the
    // end.
    size_t written = fwrite(disk.GetString(), 1, (size_t)disk.GetLength(), f);
    int closed = fclose(f);
    // Undoes the attachment made for this page. Clearing only drops pointers and deletes no
    // object.
    for (CReportObject* o : Document.Objects)
    {
        o->HeadObjects.clear();
        o->FootObjects.clear();
    }
    // Buffered data may reach the disk only in fclose, so a full disk can show up there although
    // fwrite reported every byte.
    return written == (size_t)disk.GetLength() && closed == 0 ? 1 : 0;
}

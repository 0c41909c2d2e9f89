// The report model and the template loader: page units, variables and data
// sets that the caller's win over the template's, every kind of object, the
// loader's error texts, and a parser that reads nothing outside the file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "voucher/ReportDoc.h"
#include "voucher/ReportRecordSet.h"

namespace
{
// VOUCHER_TEST_DATA is a folder name without a final slash, since the slash is added here.
std::string Fixture(const char* name)
{
    return std::string(VOUCHER_TEST_DATA) + "/" + name;
}

// A template file of the given text, in a folder of its own.
class TemplateFile
{
public:
    // The path is built from m_dir, so the folder must exist before m_path is initialised; the
    // member order below takes care of that.
    explicit TemplateFile(const std::string& text, const char* name = "t.xml") : m_path(m_dir.file(name))
    {
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk before a test loads it. Binary mode keeps the line ends and GBK bytes as given.
        std::ofstream(m_path, std::ios::binary) << text;
    }
    // The pointer is into m_path and is valid only as long as this object lives.
    const char* path() const { return m_path.c_str(); }
    const testsupport::TempDir& dir() const { return m_dir; }

private:
    // Keep m_dir ahead of m_path: members are constructed in the order of declaration, and the
    // constructor calls m_dir.file() for m_path.
    testsupport::TempDir m_dir;
    std::string m_path;
};

// Loads the text into the caller's document in millimetre mode and returns that same document. A
// failed load is reported with EXPECT, because ASSERT cannot be used in a function that returns a
// value; the test then goes on with whatever was loaded.
CReportDoc* Loaded(CReportDoc& doc, const std::string& text)
{
    TemplateFile f(text);
    doc.MillimetreMode = 1;
    EXPECT_EQ(doc.LoadTemplate(f.path()), 1) << doc.ErrorText.GetString();
    return &doc;
}
} // namespace

TEST(TemplateLoader, ReadsPageVariablesDataSetsAndObjects)
{
    CReportDoc doc;
    doc.MillimetreMode = 1;
    // Set before the load, in capitals, so that the later lookup of "_khh" checks both the
    // precedence and the comparison without case.
    doc.SetVariable("_KHH", "C0001"); // the caller's value wins, whatever the case
    // This set stays the test's property: the document holds the pointer but must not free it, and
    // the test deletes it at the end.
    auto* given = new CReportRecordSet;
    given->Define("X[C4]");
    // The length 4 counts the closing zero of "abc", which fills the four-byte field X exactly.
    given->AppendRow("abc", 4);
    doc.AddDataSet("GIVEN", given);
    ASSERT_EQ(doc.LoadTemplate(Fixture("layout.xml").c_str()), 1) << doc.ErrorText.GetString();

    EXPECT_EQ(doc.Orientation, 2);
    EXPECT_EQ(doc.PaperWidth, 210);
    EXPECT_EQ(doc.PaperLength, 297);
    EXPECT_EQ(doc.LeftMargin, 15);
    EXPECT_EQ(doc.TopMargin, 12);
    EXPECT_EQ(doc.RightMargin, 16);
    EXPECT_EQ(doc.BottomMargin, 18);
    EXPECT_EQ(doc.Layout, 3);
    EXPECT_EQ(doc.PageStyle, 4);
    EXPECT_EQ(doc.HeadHeight, 15);
    EXPECT_EQ(doc.FootHeight, 10);

    // Two, not three: the caller's _KHH and the template's spelling of that name are one entry.
    ASSERT_EQ(doc.Variables.size(), 2u);
    EXPECT_EQ(doc.FindVariable("_khh")->Value, "C0001");
    EXPECT_EQ(doc.FindVariable("_khh")->Length, 0);
    EXPECT_EQ(doc.FindVariable("_title")->Value, "委托凭证");

    ASSERT_EQ(doc.DataSets.size(), 2u);
    // Pointer equality shows that the caller's own set is still in place under the name, not a
    // copy or a set made by the loader.
    EXPECT_EQ(doc.GetGroupRecords("given", 0), given);
    CReportRecordSet* rows = doc.GetGroupRecords("rows", 0);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetRowSize(), 29);
    // The template supplies the row layout alone; the rows themselves have to come from the
    // program.
    EXPECT_EQ(rows->GetRowCount(), 0);
    EXPECT_FALSE(doc.HasDataSet("nohead"));
    // Group indexes start at 0, so 1 is already past the single group and gives null.
    EXPECT_EQ(doc.GetGroupRecords("rows", 1), nullptr);
    // The one owned set is the one the loader made for "rows". The caller's set must not be
    // counted here, or it would be freed twice.
    EXPECT_EQ(doc.OwnedRecordSets.size(), 1u);

    // An ASSERT, because the fixed indexes below would run past the vector if an object were
    // missing.
    ASSERT_EQ(doc.Objects.size(), 6u);
    const CReportObject* text = doc.Objects[0];
    EXPECT_EQ(text->Kind, REPORT_TEXT);
    EXPECT_EQ(text->Value, "%_title% 第&p页");
    EXPECT_EQ(text->left, 10);
    EXPECT_EQ(text->top, 30);
    EXPECT_EQ(text->right, 120);
    EXPECT_EQ(text->bottom, 40);
    EXPECT_EQ(text->FontName, "宋体");
    EXPECT_EQ(text->FontSize, 12);
    EXPECT_EQ(text->Color, 255);
    EXPECT_EQ(text->BKColor, REPORT_NO_FILL);
    EXPECT_EQ(text->CharSet, 134);
    EXPECT_EQ(text->Bold, 1);
    EXPECT_EQ(text->UnderLine, 2);
    EXPECT_EQ(text->Side, 1);
    EXPECT_EQ(doc.Objects[1]->BKColor, 0) << "no BKColor: a black fill";

    const CReportObject* bmp = doc.Objects[2];
    EXPECT_EQ(bmp->Kind, REPORT_BITMAP);
    EXPECT_EQ(bmp->Value, "logo.bmp");
    EXPECT_EQ(bmp->CombName, "rows");
    EXPECT_EQ(bmp->CombHead, 1);

    const CReportObject* list = doc.Objects[3];
    EXPECT_EQ(list->Kind, REPORT_LIST_TABLE) << "a Record child makes a list table whatever Type says";
    EXPECT_EQ(list->HideField, 1);
    EXPECT_EQ(list->Style, 1);
    EXPECT_EQ(list->Width, 100);
    EXPECT_EQ(list->DataHeight, 6);
    EXPECT_EQ(list->TitleHeight, 8);
    EXPECT_EQ(list->Query, "rows");
    EXPECT_EQ(list->DataColor2, 15658734);
    ASSERT_EQ(list->Columns.size(), 2u);
    ASSERT_EQ(list->DataItems.size(), 2u);
    const CReportItem* c0 = list->Columns[0];
    EXPECT_EQ(c0->Kind, REPORT_COLUMN);
    EXPECT_EQ(c0->ID, 7);
    EXPECT_EQ(c0->Value, "客户号");
    EXPECT_EQ(c0->Field, "KHH");
    EXPECT_EQ(c0->ShowWidth, 40);
    EXPECT_EQ(c0->FieldType, "C16");
    EXPECT_EQ(c0->Width, 41);
    EXPECT_EQ(c0->FontName, "黑体");
    EXPECT_EQ(c0->Bold, 1);
    const CReportItem* d0 = list->DataItems[0];
    EXPECT_EQ(d0->Kind, REPORT_DATA_ITEM);
    EXPECT_EQ(d0->ID, 7);
    EXPECT_EQ(d0->Side, 2);
    EXPECT_EQ(d0->Color, 128);
    EXPECT_EQ(d0->FontSize, 9);
    EXPECT_EQ(list->DataItems[1]->FontSize, 0) << "a DataItem without attributes is ignored";
    EXPECT_EQ(list->Columns[1]->Dec, 2);

    const CReportObject* cells = doc.Objects[4];
    EXPECT_EQ(cells->Kind, REPORT_CELL_TABLE);
    ASSERT_EQ(cells->Cells.size(), 3u);
    const CReportItem* cell = cells->Cells[0];
    EXPECT_EQ(cell->Kind, REPORT_CELL);
    EXPECT_EQ(cell->ID, 9);
    EXPECT_EQ(cell->StartCol, 2);
    EXPECT_EQ(cell->RightLine, 1);
    EXPECT_EQ(cell->TopLine, 2);
    EXPECT_EQ(cell->BottomLine, 7);
    EXPECT_EQ(cell->Value, "{rows.KHH.0}");
    // A cell has a single text, which the loader stores in both Value and Field.
    EXPECT_EQ(cell->Field, cell->Value);
    EXPECT_EQ(doc.Objects[5]->Kind, 5) << "a table without Record or Cell keeps its Type";

    // A second load replaces the objects, keeps the variables and data sets
    // and adds no second record set for a data set already there.
    EXPECT_EQ(doc.LoadTemplate(Fixture("layout.xml").c_str()), 1);
    EXPECT_EQ(doc.Objects.size(), 6u);
    EXPECT_EQ(doc.DataSets.size(), 2u);
    EXPECT_EQ(doc.OwnedRecordSets.size(), 1u);
    // The document must drop its pointers before the caller's set is deleted below, and dropping
    // them must not free that set.
    doc.ClearAll();
    EXPECT_TRUE(doc.Objects.empty() && doc.Variables.empty() && doc.DataSets.empty());
    delete given;
}

TEST(TemplateLoader, ErrorTextsAndARootOfAnyCase)
{
    // One template text with the result of its load and the beginning of the error text. The two
    // wrong roots are one letter longer and one letter shorter than "Report", so a comparison of a
    // mere prefix would accept one of them.
    struct Case
    {
        const char* text;
        int result;
        const char* errorStart;
    } cases[] = {
        {"<report><Page Left='3'/></report>", 1, ""},
        {"<ReportX/>", 0, "XML Root IXMLElement Invalid "},
        {"<Repor/>", 0, "XML Root IXMLElement Invalid "},
        {"<Report><Page>", 0, "An error occurred during parsing Message: "},
        {"", 0, "An error occurred during parsing Message: "},
    };
    for (const Case& c : cases)
    {
        CReportDoc doc;
        doc.MillimetreMode = 1;
        // A variable set before the load has to survive it, whether the load succeeds or fails.
        doc.SetVariable("kept", "1");
        TemplateFile f(c.text);
        EXPECT_EQ(doc.LoadTemplate(f.path()), c.result) << c.text;
        // Only the beginning is compared, since the rest depends on the parser or the path. For
        // the successful case the expected start is empty, so this line checks nothing there.
        EXPECT_EQ(doc.ErrorText.Left((int)strlen(c.errorStart)), c.errorStart) << c.text;
        EXPECT_TRUE(doc.Objects.empty());
        EXPECT_TRUE(doc.HasVariable("kept"));
        if (c.result == 0 && std::string(c.errorStart).find("Root") != std::string::npos)
        {
            EXPECT_NE(doc.ErrorText.Find(f.path()), -1) << "the text names the template";
        }
    }
    CReportDoc doc;
    EXPECT_EQ(doc.LoadTemplate("/nonexistent/voucher.xml"), 0);
    // The expected prefix is 42 bytes long with its final blank. A file that cannot be opened is
    // thus reported in the same way as one that cannot be parsed.
    EXPECT_EQ(doc.ErrorText.Left(42), "An error occurred during parsing Message: ");
    // The path is recorded even though the load failed.
    EXPECT_EQ(doc.TemplatePath, "/nonexistent/voucher.xml");
}

TEST(TemplateLoader, ReadsNothingOutsideItsFileAndBoundsEntities)
{
    // An external entity naming a secret file beside the template: the
    // loader neither reads it nor lets its text into a value.
    testsupport::TempDir dir;
    std::string secret = dir.file("secret.txt");
    testsupport::WriteFileBytes(secret, "TOPSECRET");
    std::string text = "<?xml version='1.0'?>\n<!DOCTYPE Report [<!ENTITY x SYSTEM 'file://" + secret +
                       "'>]>\n<Report><Var><_a Value='&x;'/></Var></Report>";
    std::string path = dir.file("ext.xml");
    testsupport::WriteFileBytes(path, text);
    CReportDoc doc;
    doc.MillimetreMode = 1;
    // The result is left unchecked, because both outcomes are acceptable: the load may fail, or it
    // may succeed with the entity left out. What counts is the variable's value.
    doc.LoadTemplate(path.c_str());
    CReportVariable* v = doc.FindVariable("_a");
    EXPECT_TRUE(v == nullptr || v->Value.Find("TOPSECRET") == -1) << doc.ErrorText.GetString();

    // Entities that expand exponentially are refused, not expanded.
    std::string bomb = "<?xml version='1.0'?>\n<!DOCTYPE Report [<!ENTITY a 'aaaaaaaaaa'>";
    const char* prev = "a";
    const char* names[] = {"b", "c", "d", "e", "f", "g", "h"};
    // Every step defines an entity as ten references to the one before. Starting from the ten
    // letters of a, the seven steps would make h 10 * 10^7 = 100 million characters long, from a
    // file of well under a kilobyte.
    for (const char* n : names)
    {
        bomb += std::string("<!ENTITY ") + n + " '&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev +
                ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";'>";
        // Links the next entity to this one; without it the growth would stay at a factor of ten.
        prev = n;
    }
    bomb += "]>\n<Report><Var><_b Value='&h;'/></Var></Report>";
    std::string bombPath = dir.file("bomb.xml");
    testsupport::WriteFileBytes(bombPath, bomb);
    CReportDoc bombed;
    bombed.MillimetreMode = 1;
    EXPECT_EQ(bombed.LoadTemplate(bombPath.c_str()), 0);
    EXPECT_EQ(bombed.ErrorText.Left(42), "An error occurred during parsing Message: ");
}

TEST(TemplateLoader, GbkTemplatesAndRepeatedPages)
{
    // A template written in GBK reads as the same texts.
    std::string text = "<?xml version='1.0' encoding='GBK'?><Report><Page Head='1550'/><Page Foot='990'/>"
                       "<Var><_t Value='委托凭证'/></Var></Report>";
    CReportDoc doc;
    // The bytes of the literal go into the file unchanged under a GBK declaration, so this source
    // has to be compiled with GBK string literals.
    Loaded(doc, text);
    EXPECT_EQ(doc.FindVariable("_t")->Value, "委托凭证");
    // 1550 becomes 15 and 990 becomes 9: the values are hundredths of a millimetre and the
    // fraction is cut off, where rounding 9.9 would give 10. The second Page leaves the Head of
    // the first in place.
    EXPECT_EQ(doc.HeadHeight, 15);
    EXPECT_EQ(doc.FootHeight, 9);
    EXPECT_EQ(doc.PaperWidth, 210) << "attributes a Page does not name keep their values";
}

TEST(ReportModel, VariablesDataSetsAndCopies)
{
    CReportDoc doc;
    doc.SetVariable("_wth", "1");
    // The same name in another case overwrites the value instead of adding a second variable.
    doc.SetVariable("_WTH", "2");
    ASSERT_EQ(doc.Variables.size(), 1u);
    EXPECT_EQ(doc.Variables[0]->Value, "2");
    // A name has to match in full; the beginning of a stored name does not count.
    EXPECT_FALSE(doc.HasVariable("_wt"));

    // Both sets live on the stack, so neither the document nor its copy may ever delete them.
    CReportRecordSet a, b;
    doc.AddDataSet("rows", &a);
    // Adding under an existing name replaces the set, so the group count below stays at 1.
    doc.AddDataSet("ROWS", &b);
    ASSERT_EQ(doc.DataSets.size(), 1u);
    EXPECT_EQ(doc.GetGroupRecords("rows", 0), &b);
    EXPECT_EQ(doc.GetGroupCount("rows"), 1);
    EXPECT_EQ(doc.GetGroupCount("none"), 0);
    EXPECT_EQ(doc.GetGroupRecords("rows", -1), nullptr);

    CReportDoc copy;
    copy.CopyFrom(doc);
    EXPECT_EQ(copy.GetGroupRecords("rows", 0), &b) << "a copy shares the record sets";
    EXPECT_EQ(copy.FindVariable("_wth")->Value, "2");
    copy.ClearAll(); // frees none of the shared sets
    EXPECT_EQ(b.GetRowCount(), 0);
}

TEST(ReportModel, CellOrderExtentsAndCopies)
{
    CReportObject t;
    t.Kind = REPORT_CELL_TABLE;
    auto cell = [&t](LONG row, LONG col, LONG l, LONG top, LONG r, LONG bottom, const char* v) {
        auto* c = new CReportItem;
        c->StartRow = row;
        c->StartCol = col;
        c->left = l;
        c->top = top;
        c->right = r;
        c->bottom = bottom;
        c->Value = v;
        t.Cells.push_back(c);
    };
    // Two cells share row 1 and column 2, and the rows are added out of order, so that the sort
    // below has both a tie and a real move to deal with.
    cell(1, 2, 10, 20, 30, 28, "first");
    cell(2, 0, 10, 28, 30, 40, "row2");
    cell(1, 2, 30, 20, 70, 28, "later");
    cell(1, 999, 70, 20, 90, 28, "end");
    t.left = 10;
    t.top = 20;
    // Right and bottom are the largest values among the cells: 90 comes from "end" and 40 from
    // "row2". Left and top are set by hand above.
    t.UpdateCellTableExtent();
    EXPECT_EQ(t.right, 90);
    EXPECT_EQ(t.bottom, 40);

    t.SortCellsByPosition();
    std::string order;
    for (CReportItem* c : t.Cells)
        order += std::string(c->Value.GetString()) + " ";
    // Row first, then column: (1,2), (1,2), (1,999), (2,0). Of the two cells at (1,2), "later"
    // ends up ahead of "first" although it was added after it.
    EXPECT_EQ(order, "later first end row2 ");

    t.ShiftCells(5);
    // "later" is now the first cell, and its top moves from 20 to 25.
    EXPECT_EQ(t.Cells[0]->top, 25);
    CReportObject copy;
    copy.CopyFrom(t);
    ASSERT_EQ(copy.Cells.size(), 4u);
    // The copy has cells of its own, so changing one table leaves the other as it was; the sorted
    // order is carried over.
    EXPECT_NE(copy.Cells[0], t.Cells[0]);
    EXPECT_EQ(copy.Cells[0]->Value, "later");

    CReportObject list;
    list.Kind = REPORT_LIST_TABLE;
    list.HideField = 1;
    list.left = 12;
    list.top = 50;
    list.DataHeight = 6;
    list.Width = 100;
    // The right edge is 12 + 100 = 112. The bottom is 50 + 12 = 62, that is, twice the DataHeight
    // of 6 below the top.
    list.ComputeExtents();
    EXPECT_EQ(list.Extent.left, 12);
    EXPECT_EQ(list.Extent.top, 50);
    EXPECT_EQ(list.Extent.right, 112);
    EXPECT_EQ(list.Extent.bottom, 62);

    CReportObject head, foot;
    head.left = 5;
    head.top = 40;
    head.right = 50;
    head.bottom = 48;
    foot.left = 20;
    foot.top = 70;
    foot.right = 130;
    foot.bottom = 75;
    // TRUE attaches a head object and FALSE a foot object. The extents follow at the next
    // ComputeExtents, so call it again after attaching.
    list.AttachCombObject(&head, TRUE);
    list.AttachCombObject(&foot, FALSE);
    list.ComputeExtents();
    // The whole extent is now the union of head, table and foot: left is the least of 12, 5 and
    // 20, right the greatest of 112, 50 and 130, and bottom the greatest of 62, 48 and 75.
    EXPECT_EQ(list.Extent.left, 5);
    EXPECT_EQ(list.Extent.top, 40);
    EXPECT_EQ(list.Extent.right, 130);
    EXPECT_EQ(list.Extent.bottom, 75);
    EXPECT_EQ(list.HeadExtent.bottom, 48);
    EXPECT_EQ(list.FootExtent.top, 70);
    // Detaches the objects without deleting them; head and foot are locals of this test.
    list.ResetPaging();
    EXPECT_FALSE(list.HasHeadObjects() || list.HasFootObjects());
}

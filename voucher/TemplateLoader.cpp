// CReportDoc::LoadTemplate: reads an XML report template into the document.
// The parser never fetches anything: external DTDs and entities are off and
// a security manager bounds entity expansion, so a template can neither
// reach outside its own file nor blow up in memory.
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstring>
#include <memory>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/File.h"
#include "platform/core/NumParse.h"
#include "voucher/ReportDoc.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/XmlParsing.h"

using namespace xercesc;

namespace
{
std::string Ansi(const XMLCh* text)
{
    return XmlAnsi(text);
}

// The attributes of one element by name, in the ANSI code page.
class Attributes
{
public:
    // Copies all names and values at once into two parallel vectors, where the same index belongs
    // to the same attribute. The conversion to ANSI is thus done once and not for every lookup.
    explicit Attributes(const DOMElement* e)
    {
        const DOMNamedNodeMap* map = e->getAttributes();
        for (XMLSize_t i = 0; map && i < map->getLength(); ++i)
        {
            const DOMNode* a = map->item(i);
            m_names.push_back(Ansi(a->getNodeName()));
            m_values.push_back(Ansi(a->getNodeValue()));
        }
    }
    bool Empty() const { return m_names.empty(); }
    // Compares names exactly, case included. The pointer leads into this object's own vector and
    // is valid only as long as the object; null means the attribute is absent, which differs from
    // present but empty.
    const std::string* Find(const char* name) const
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return &m_values[i];
        return nullptr;
    }
    bool Has(const char* name) const { return Find(name) != nullptr; }
    // The number as atol reads it; keeps *out when the attribute is absent.
    template <typename T> void Number(const char* name, T* out) const
    {
        if (const std::string* v = Find(name))
            *out = (T)DecimalAtol(v->c_str());
    }
    void Text(const char* name, CString* out) const
    {
        if (const std::string* v = Find(name))
            *out = v->c_str();
    }

private:
    std::vector<std::string> m_names, m_values;
};

// The child elements of a node, in document order.
template <typename F> void ForEachElement(const DOMNode* parent, F f)
{
    for (const DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            f(static_cast<const DOMElement*>(n), Ansi(n->getNodeName()));
}

// a * b / c rounded to the nearest integer, as the device conversions of
// the layout round.
LONG Scale(LONG a, LONG b, LONG c)
{
    if (c == 0)
        return 0;
    // The product is formed in 64 bits so that two large LONG values don't overflow. Half of c is
    // added away from zero before the division truncates: 7 * 10 / 4 is (70 + 2) / 4 = 18, and -7
    // * 10 / 4 is (-70 - 2) / 4 = -18.
    long long p = (long long)a * b;
    long long q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
    return (LONG)q;
}

// Turns the template's elements into the objects of one document. Its public methods each take one
// kind of child of the root; the private ones build a single object and read attributes through
// shared helpers. An absent attribute leaves the member as it was, so the values set by the
// constructors, or earlier in the document, act as defaults.
class Loader
{
public:
    explicit Loader(CReportDoc& doc) : m_doc(doc) {}

    void Page(const Attributes& a)
    {
        a.Number("Orientation", &m_doc.Orientation);
        // Paper sizes stand in the template in hundredths of a millimetre and are kept in whole
        // millimetres: 21000 becomes 210, and 29750 becomes 297 because the division drops the
        // rest. The margins below are taken over undivided.
        if (a.Has("PaperWidth"))
            m_doc.PaperWidth = DecimalAtol(a.Find("PaperWidth")->c_str()) / 100;
        if (a.Has("PaperLength"))
            m_doc.PaperLength = DecimalAtol(a.Find("PaperLength")->c_str()) / 100;
        a.Number("PaperSize", &m_doc.PaperSize);
        a.Number("Left", &m_doc.LeftMargin);
        a.Number("Top", &m_doc.TopMargin);
        a.Number("Right", &m_doc.RightMargin);
        a.Number("Bottom", &m_doc.BottomMargin);
        a.Number("Layout", &m_doc.Layout);
        a.Number("Style", &m_doc.PageStyle);
        // Head and Foot are divided by 100 like the paper size, and the old heights stay if the
        // attributes are absent.
        if (a.Has("Head"))
            m_doc.HeadHeight = DecimalAtol(a.Find("Head")->c_str()) / 100;
        if (a.Has("Foot"))
            m_doc.FootHeight = DecimalAtol(a.Find("Foot")->c_str()) / 100;
    }

    // Here the element's own name is the variable's name, so each child of the node defines one
    // variable with an optional Value and Length.
    void Var(const DOMElement* e)
    {
        ForEachElement(e, [this](const DOMElement* child, const std::string& name) {
            if (m_doc.HasVariable(name.c_str()))
                return; // the caller's value wins
            Attributes a(child);
            auto* v = new CReportVariable;
            v->Name = name.c_str();
            a.Text("Value", &v->Value);
            a.Number("Length", &v->Length);
            m_doc.Variables.push_back(v);
        });
    }

    void DataSet(const DOMElement* e)
    {
        ForEachElement(e, [this](const DOMElement* child, const std::string& name) {
            // The check comes before anything is allocated, so a skipped element leaves nothing to
            // free.
            if (m_doc.HasDataSet(name.c_str()))
                return; // a data set the caller supplied wins
            Attributes a(child);
            const std::string* head = a.Find("Head");
            // Without a Head there are no fields to define, and the element adds no data set. An
            // empty Head does count as present.
            if (!head)
                return;
            auto* records = new CReportRecordSet;
            records->Define(head->c_str());
            // The record set goes into two lists: this one marks it as created by the document, in
            // contrast to those supplied by a caller, and AddDataSet makes it findable by name.
            m_doc.OwnedRecordSets.push_back(records);
            m_doc.AddDataSet(name.c_str(), records);
        });
    }

    void Objects(const DOMElement* e)
    {
        // Elements with other names are ignored, and names are compared with case. Since each
        // builder appends to the same list, Objects keeps the order of the template.
        ForEachElement(e, [this](const DOMElement* child, const std::string& name) {
            if (name == "Bmp")
                Bitmap(child);
            else if (name == "Text")
                Text(child);
            else if (name == "Table")
                Table(child);
        });
    }

private:
    // Reads the rectangle of an object or a table cell and, outside millimetre mode, converts it
    // at once. The conversion rests on the document's scales and origin, which must therefore be
    // set before the template is loaded.
    void Box(const Attributes& a, CReportItem* item)
    {
        a.Number("Left", &item->left);
        a.Number("Top", &item->top);
        a.Number("Right", &item->right);
        a.Number("Bottom", &item->bottom);
        // With XScale 600, XScaleBase 25 and OriginX 10, a left of 20 becomes 480 - 10 = 470. A
        // side whose attribute is absent is converted too, from the value it already had.
        if (!m_doc.MillimetreMode)
        {
            // Device units: millimetres to printer pixels at load time.
            item->left = Scale(item->left, m_doc.XScale, m_doc.XScaleBase) - m_doc.OriginX;
            item->right = Scale(item->right, m_doc.XScale, m_doc.XScaleBase) - m_doc.OriginX;
            item->top = Scale(item->top, m_doc.YScale, m_doc.YScaleBase) - m_doc.OriginY;
            item->bottom = Scale(item->bottom, m_doc.YScale, m_doc.YScaleBase) - m_doc.OriginY;
        }
    }

    static void Binding(const Attributes& a, CReportObject* o)
    {
        a.Text("CombName", &o->CombName);
        // The number is read into a local first so that the member ends up as 0 or 1 only: 2 gives
        // 1, while -1 or an absent attribute gives 0.
        LONG head = 0;
        a.Number("CombHead", &head);
        o->CombHead = head > 0 ? 1 : 0;
    }

    // Sets only the attributes that are present. It can therefore be applied to the same item more
    // than once, a later element overriding just what it names.
    static void Font(const Attributes& a, CReportItem* item)
    {
        a.Number("BKColor", &item->BKColor);
        a.Number("Bold", &item->Bold);
        a.Number("CharSet", &item->CharSet);
        a.Number("Color", &item->Color);
        a.Text("FontName", &item->FontName);
        a.Number("FontSize", &item->FontSize);
        a.Number("Height", &item->Height);
        a.Number("Italic", &item->Italic);
        a.Number("UnderLine", &item->UnderLine);
        a.Number("Side", &item->Side);
    }

    void Bitmap(const DOMElement* e)
    {
        Attributes a(e);
        auto* o = new CReportObject;
        o->Kind = REPORT_BITMAP;
        a.Text("Value", &o->Value);
        Box(a, o);
        Binding(a, o);
        m_doc.Objects.push_back(o);
    }

    // Reads the same font attributes as Font except Height, which a text object doesn't take from
    // the template.
    void Text(const DOMElement* e)
    {
        Attributes a(e);
        auto* o = new CReportObject;
        o->Kind = REPORT_TEXT;
        a.Text("Value", &o->Value);
        Box(a, o);
        Binding(a, o);
        a.Text("FontName", &o->FontName);
        a.Number("FontSize", &o->FontSize);
        a.Number("Color", &o->Color);
        a.Number("BKColor", &o->BKColor);
        a.Number("CharSet", &o->CharSet);
        a.Number("Bold", &o->Bold);
        a.Number("Italic", &o->Italic);
        a.Number("UnderLine", &o->UnderLine);
        a.Number("Side", &o->Side);
        m_doc.Objects.push_back(o);
    }

    void Table(const DOMElement* e)
    {
        Attributes a(e);
        auto* t = new CReportObject;
        // Type is only the starting value of Kind: a Record or Cell child found below overrides
        // it, and if both occur the later one decides.
        a.Number("Type", &t->Kind);
        LONG hide = 0;
        a.Number("HideField", &hide);
        t->HideField = hide > 0 ? 1 : 0;
        // The ID has to be read before the children, because columns and cells copy it from the
        // table when they are built.
        a.Number("ID", &t->ID);
        a.Number("Style", &t->Style);
        a.Number("DataColor1", &t->DataColor1);
        a.Number("DataColor2", &t->DataColor2);
        // Only the rectangle is converted to device units here; the heights and the width that
        // follow are stored as they stand in the template.
        Box(a, t);
        a.Number("Height", &t->Height);
        a.Number("Width", &t->Width);
        a.Number("DataHeight", &t->DataHeight);
        a.Number("TitleHeight", &t->TitleHeight);
        a.Text("Query", &t->Query);
        Binding(a, t);
        ForEachElement(e, [this, t](const DOMElement* child, const std::string& name) {
            if (name == "Record")
            {
                t->Kind = REPORT_LIST_TABLE;
                // The columns are one level deeper, inside Record, as the CellItem elements are
                // inside Cell. Several Record elements would add their columns to the same table.
                ForEachElement(child, [this, t](const DOMElement* column, const std::string& n) {
                    if (n == "Column")
                        Column(column, t);
                });
            }
            else if (name == "Cell")
            {
                t->Kind = REPORT_CELL_TABLE;
                ForEachElement(child, [this, t](const DOMElement* cell, const std::string& n) {
                    if (n == "CellItem")
                        Cell(cell, t);
                });
            }
        });
        m_doc.Objects.push_back(t);
    }

    // An element without attributes changes nothing, so the data item keeps the formatting it has.
    void DataItem(const DOMElement* e, CReportItem* data)
    {
        Attributes a(e);
        if (!a.Empty())
            Font(a, data);
    }

    // One Column element yields two items, the header with the field's description and the data
    // item with the formatting of the values beneath it. Both are created even when the element
    // has no children.
    void Column(const DOMElement* e, CReportObject* t)
    {
        auto* header = new CReportItem;
        auto* data = new CReportItem;
        header->Kind = REPORT_COLUMN;
        data->Kind = REPORT_DATA_ITEM;
        header->ID = data->ID = t->ID;
        // The caption comes from the Column element's own Name, whereas the Value attribute of the
        // FieldItem child below goes into Field.
        Attributes(e).Text("Name", &header->Value);
        ForEachElement(e, [this, header, data](const DOMElement* child, const std::string& name) {
            if (name == "FieldItem")
            {
                Attributes a(child);
                if (!a.Empty())
                {
                    Font(a, header);
                    a.Number("Dec", &header->Dec);
                    a.Number("ShowWidth", &header->ShowWidth);
                    a.Text("Type", &header->FieldType);
                    a.Text("Value", &header->Field);
                    a.Number("Width", &header->Width);
                }
                // The data formatting may also stand inside the field item.
                ForEachElement(child, [this, data](const DOMElement* inner, const std::string& n) {
                    if (n == "DataItem")
                        DataItem(inner, data);
                });
            }
            else if (name == "DataItem")
                DataItem(child, data);
        });
        // The two lists grow together: Columns[i] and DataItems[i] belong to the same column, and
        // code that inserts or removes in one must do so in the other.
        t->Columns.push_back(header);
        t->DataItems.push_back(data);
    }

    void Cell(const DOMElement* e, CReportObject* t)
    {
        Attributes a(e);
        auto* cell = new CReportItem;
        cell->Kind = REPORT_CELL;
        cell->ID = t->ID;
        Box(a, cell);
        a.Number("StartRow", &cell->StartRow);
        a.Number("StartCol", &cell->StartCol);
        a.Number("EndRow", &cell->EndRow);
        a.Number("EndCol", &cell->EndCol);
        a.Number("LeftLine", &cell->LeftLine);
        a.Number("RightLine", &cell->RightLine);
        a.Number("TopLine", &cell->TopLine);
        a.Number("BottomLine", &cell->BottomLine);
        a.Text("Value", &cell->Value);
        // Field starts out with the same text as Value, each holding its own string, so a later
        // change to one leaves the other as the template gave it.
        cell->Field = cell->Value;
        Font(a, cell);
        t->Cells.push_back(cell);
    }

    CReportDoc& m_doc;
};

// Initialises the XML platform for one load and terminates it on every way
// out.
class XmlPlatform
{
public:
    XmlPlatform(CString& error)
    {
        try
        {
            // A failure here is caught and kept as text, since an exception must not leave the
            // constructor; the caller asks ok() before using the parser.
            XMLPlatformUtils::Initialize();
            m_ok = true;
        }
        catch (const XMLException& e)
        {
            error = Ansi(e.getMessage()).c_str();
        }
    }
    ~XmlPlatform()
    {
        // Terminate has to match a successful Initialize, so it is left out when that failed.
        if (m_ok)
            XMLPlatformUtils::Terminate();
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};
} // namespace

// Returns 1 on success and 0 on failure with the reason in ErrorText. The old objects are cleared
// first, so after a failed load the previous template is gone too. A null path is treated as an
// empty one.
int CReportDoc::LoadTemplate(const char* path)
{
    ClearObjects();
    TemplatePath = path ? path : "";
    ErrorText.Empty();
    // Declared before the other XML objects so that it is destroyed after them: Xerces objects
    // must be gone before the platform is terminated.
    XmlPlatform platform(ErrorText);
    if (!platform.ok())
        return 0;

    // Xerces takes names as XMLCh strings, which a plain char literal is not, so the feature name
    // is spelled out by characters.
    static const XMLCh core[] = {'C', 'o', 'r', 'e', 0};
    if (!DOMImplementationRegistry::getDOMImplementation(core))
    {
        ErrorText = "DOMImplementationRegistry::getDOMImplementation Fail";
        return 0;
    }

    // The security manager and the error handler are handed to the parser by reference and must
    // outlive it, hence their place before it.
    SecurityManager security;
    CXmlStopOnError errors;
    auto parser = std::make_unique<XercesDOMParser>();
    ConfigureXmlParser(*parser, security, errors);

    DOMDocument* document = nullptr;
    try
    {
        // The path is converted from GBK because Xerces expects UTF-16 file names. The cast relies
        // on XMLCh being as wide as char16_t.
        std::u16string file = GbkToUtf16(NativePath(TemplatePath));
        LocalFileInputSource source(reinterpret_cast<const XMLCh*>(file.c_str()));
        parser->parse(source);
        // The parser keeps ownership of the tree, so the document and its elements may be used
        // only while the parser exists. The loader copies what it needs into the report.
        document = parser->getDocument();
    }
    catch (const SAXParseException& e)
    {
        ErrorText.Format("An error occurred during parsing Message: %s", XmlDescribe(e).c_str());
        return 0;
    }
    catch (const XMLException& e)
    {
        ErrorText.Format("An error occurred during parsing Message: %s", Ansi(e.getMessage()).c_str());
        return 0;
    }
    catch (const DOMException& e)
    {
        ErrorText.Format("An error occurred during parsing Message: %s", Ansi(e.getMessage()).c_str());
        return 0;
    }
    if (!document)
    {
        ErrorText.Format("DOMDocument Is null %s", (const char*)TemplatePath);
        return 0;
    }
    const DOMElement* root = document->getDocumentElement();
    if (!root || !SameName(Ansi(root->getNodeName()).c_str(), "Report"))
    {
        ErrorText.Format("XML Root IXMLElement Invalid %s", (const char*)TemplatePath);
        return 0;
    }
    Loader loader(*this);
    // The root's children are handled in the order of the file, and elements with other names are
    // skipped without an error.
    ForEachElement(root, [&loader](const DOMElement* e, const std::string& name) {
        if (name == "Page")
            loader.Page(Attributes(e));
        else if (name == "Var")
            loader.Var(e);
        else if (name == "DataSet")
            loader.DataSet(e);
        else if (name == "Object")
            loader.Objects(e);
    });
    return 1;
}

/*
 * An XML text is parsed with Xerces into a document tree, and nested walks over its elements turn
 * each variable into a CInputVariable. New variables gather in a private list and reach the
 * caller's list only after the whole text has been read, so a failure halfway leaves that list as
 * it was. The parser lives in an inner block because it must be gone before Xerces is shut down.
 */
#include "voucher/InputVariables.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstring>
#include <memory>

#include "platform/core/NumParse.h"
#include "voucher/XmlParsing.h"

using namespace xercesc;

namespace
{
// An attribute that is not there reads as an empty text.
std::string Attribute(const DOMElement* e, const char16_t* name)
{
    return XmlAnsi(e->getAttribute(reinterpret_cast<const XMLCh*>(name)));
}

// Visits the direct child elements in document order and passes over text, comments and other
// nodes, so line breaks and indentation between elements do no harm.
template <typename F> void Elements(const DOMNode* parent, F f)
{
    for (const DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            f(static_cast<const DOMElement*>(n), XmlAnsi(n->getNodeName()));
}
} // namespace

BOOL ReadInputVariables(const char* xml, std::vector<CInputVariable*>& out)
{
    if (!xml || !*xml)
        return FALSE;
    // A successful Initialize is paired with the Terminate below; when it throws, the function
    // leaves without one.
    try
    {
        XMLPlatformUtils::Initialize();
    }
    catch (...)
    {
        return FALSE;
    }
    std::vector<CInputVariable*> read;
    BOOL ok = FALSE;
    {
        // Declared before the parser, which uses both, so they are destroyed after it.
        SecurityManager security;
        CXmlStopOnError errors;
        auto parser = std::make_unique<XercesDOMParser>();
        ConfigureXmlParser(*parser, security, errors);
        try
        {
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), strlen(xml), "InputVar");
            parser->parse(source);
            const DOMDocument* doc = parser->getDocument();
            const DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
            if (root && XmlAnsi(root->getNodeName()) == "Report")
            {
                // The root's name decides success: a Report without any variables returns true and
                // appends nothing.
                ok = TRUE;
                Elements(root, [&read](const DOMElement* input, const std::string& name) {
                    if (name != "InputVar")
                        return;
                    Elements(input, [&read](const DOMElement* group, const std::string& groupName) {
                        const std::string collapsed = Attribute(group, u"Collapsed");
                        // A missing attribute counts as 0, not collapsed. The flag belongs to the
                        // group and is copied into each of its variables.
                        const bool isCollapsed = DecimalAtol(collapsed.empty() ? "0" : collapsed.c_str()) > 0;
                        Elements(group, [&](const DOMElement* var, const std::string& varName) {
                            auto* v = new CInputVariable;
                            v->Name = varName.c_str();
                            v->Group = groupName.c_str();
                            v->Collapsed = isCollapsed;
                            v->Label = Attribute(var, u"Label").c_str();
                            v->Property = DecimalAtol(Attribute(var, u"Property").c_str());
                            // When the attribute is absent the member keeps the value its
                            // constructor gave it; the other attributes are read as empty instead.
                            if (var->hasAttribute(reinterpret_cast<const XMLCh*>(u"AlwayShow")))
                                v->AlwayShow = DecimalAtol(Attribute(var, u"AlwayShow").c_str()) > 0;
                            v->Length = DecimalAtol(Attribute(var, u"Length").c_str());
                            v->Value = Attribute(var, u"Value").c_str();
                            // Notes and values pair up by index. An item with the Value 2 and no
                            // Note adds "2" to Values and "(unknow)" to Notes.
                            Elements(var, [v](const DOMElement* item, const std::string& itemName) {
                                if (itemName != "Item")
                                    return;
                                Elements(item, [v](const DOMElement* part, const std::string& partName) {
                                    if (partName == "Note")
                                        v->Notes.push_back(XmlAnsi(part->getTextContent()).c_str());
                                    else if (partName == "Value")
                                        v->Values.push_back(XmlAnsi(part->getTextContent()).c_str());
                                });
                                // The two lists stay the same length.
                                if (v->Notes.size() < v->Values.size())
                                    v->Notes.push_back("(unknow)");
                                else if (v->Values.size() < v->Notes.size())
                                    v->Values.push_back("(unknow)");
                            });
                            read.push_back(v);
                        });
                    });
                });
            }
        }
        catch (...)
        {
            // Also reached when the walk throws after the root was accepted, so ok has to be taken
            // back.
            ok = FALSE;
        }
    }
    XMLPlatformUtils::Terminate();
    if (!ok)
    {
        // Nothing has been handed over yet, so the variables collected so far are deleted here.
        for (CInputVariable* v : read)
            delete v;
        return FALSE;
    }
    // From here on the caller owns the objects.
    out.insert(out.end(), read.begin(), read.end());
    return TRUE;
}

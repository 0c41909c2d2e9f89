/*
 * Sets up the parser before a document is read, and turns its UTF-16 strings and parse errors into
 * GBK text for messages and data.
 */
#include "voucher/XmlParsing.h"

#include "platform/core/CodePage.h"

using namespace xercesc;

void ConfigureXmlParser(XercesDOMParser& parser, SecurityManager& security, CXmlStopOnError& errors)
{
    security.setEntityExpansionLimit(100);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    // Text from entities goes straight into the tree, so readers meet no reference nodes.
    parser.setCreateEntityReferenceNodes(false);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&errors);
}

std::string XmlAnsi(const XMLCh* text)
{
    if (!text)
        return std::string();
    return Utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

std::string XmlDescribe(const SAXParseException& e)
{
    return XmlAnsi(e.getMessage()) + " (line " + std::to_string((long)e.getLineNumber()) + ", column " +
           std::to_string((long)e.getColumnNumber()) + ")";
}

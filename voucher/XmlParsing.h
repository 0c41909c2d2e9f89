// The XML parser settings every reader of the library uses: no validation,
// no external DTD or entity is ever fetched, entity expansion is bounded by
// a security manager, and the first error stops the parse. Also the
// conversion of parser strings to the ANSI code page.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <string>

// Stops the parse at the first error or fatal error by throwing it.
class CXmlStopOnError : public xercesc::ErrorHandler
{
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { throw e; }
    void fatalError(const xercesc::SAXParseException& e) override { throw e; }
    void resetErrors() override {}
};

// security and errors must outlive the parser.
void ConfigureXmlParser(xercesc::XercesDOMParser& parser, xercesc::SecurityManager& security,
                        CXmlStopOnError& errors);
// A parser string in GBK.
std::string XmlAnsi(const XMLCh* text);
// A parse error with its line and column.
std::string XmlDescribe(const xercesc::SAXParseException& e);

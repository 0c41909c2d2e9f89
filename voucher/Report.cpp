/*
 * Carries a report from the caller's variables and data to paper, preview or HTML. Run picks the
 * path; printing first goes through RefreshQuery, which rebuilds the query XML and lets the data
 * hook refill Document when that text has changed. Print then loads the template into a temporary
 * view's copy of the document, while the HTML path loads it into Document itself.
 */
#include "voucher/Report.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>
#include <string>

#include "platform/core/CodePage.h"
#include "voucher/InputVariables.h"
#include "voucher/RptView.h"

using namespace xercesc;

REPORTQUERYHOOK CReport::s_queryHook = nullptr;

CReport::CReport()
{
    s_queryHook = nullptr;
}

CReport::~CReport()
{
    for (CInputVariable* v : InputVariables)
        delete v;
    Document.ClearAll();
}

int CReport::Run(const char* templatePath, int type, CWnd* parent)
{
    TemplatePath = templatePath ? templatePath : "";
    Owner = parent ? parent : GetParentFrame();
    if (!InputVarText.IsEmpty())
        ReadInputVariables(InputVarText, InputVariables);
    if (type == 1)
        Preview();
    else if (type == 3)
        Print();
    else if (type == 4)
    {
        Document.MillimetreMode = 1;
        if (Document.LoadTemplate(TemplatePath))
            WriteHtml(HtmlPath);
    }
    return 1;
}

void CReport::Print()
{
    Printed = FALSE;
    LoadError.Empty();
    PrintError.Empty();
    // A veto ends here with Printed FALSE and both texts empty, so empty texts alone do not mean
    // success.
    if (RefreshQuery() <= 0)
        return;
    auto view = std::make_unique<CRptView>();
    view->Document.MillimetreMode = 1;
    // Copied after RefreshQuery, because the data hook may have replaced the variables and data
    // sets.
    view->Document.CopyFrom(Document);
    if (!view->Document.LoadTemplate(TemplatePath))
    {
        // Nothing to print: no empty page goes out under the job's name.
        LoadError = view->Document.ErrorText;
        if (LoadError.IsEmpty())
            LoadError = "报表模板无法读取!";
        return;
    }
    view->DoPrint();
    Printed = view->Completed;
    // A job that cannot start for want of a printer would otherwise end
    // without a sign.
    if (view->NoPrinter)
        PrintError = "没有可用的打印机,凭证未能打印!";
}

int CReport::RefreshQuery(UINT command)
{
    if (s_queryHook && s_queryHook(this, HookArgument) == 1)
        return -1;
    BuildQueryXml();
    // On a first call PreviousQueryText is still empty, so the new XML differs and the hook runs;
    // a second Print under the same ReportName builds the same text and keeps the data already
    // loaded.
    if (command != ID_REPORT_QUERY && QueryText == PreviousQueryText)
        return 1;
    PreviousQueryText = QueryText;
    if (DataHook)
    {
        // This drops the variables too, so the hook must set again those the template needs.
        Document.ClearAll();
        DataHook(this, 0);
    }
    return 1;
}

namespace
{
std::u16string Wide(const char* gbk)
{
    return GbkToUtf16(gbk ? gbk : "");
}
const XMLCh* X(const std::u16string& s)
{
    // XMLCh is a 16-bit unit like char16_t. The pointer lasts no longer than the string, so a
    // temporary serves only within the same call.
    return reinterpret_cast<const XMLCh*>(s.c_str());
}
} // namespace

int CReport::BuildQueryXml()
{
    try
    {
        XMLPlatformUtils::Initialize();
    }
    catch (...)
    {
        AfxMessageBox("Error xml detected!!!", MB_OK);
        return 0;
    }
    int result = 0;
    try
    {
        static const XMLCh core[] = {'C', 'o', 'r', 'e', 0};
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(core);
        if (!impl)
            AfxMessageBox("\nRegistry::get error!", MB_OK);
        else
        {
            DOMDocument* doc = impl->createDocument(nullptr, X(u"Report"), nullptr);
            if (!doc)
                AfxMessageBox("createDocument error!", MB_OK);
            else
            {
                DOMElement* root = doc->getDocumentElement();
                root->setAttribute(X(u"Name"), X(Wide(ReportName)));
                root->setAttribute(X(u"Version"), X(u"2.0"));
                root->appendChild(doc->createElement(X(u"Var")));
                MemBufFormatTarget target(1023);
                DOMLSSerializer* writer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
                DOMLSOutput* out = static_cast<DOMImplementationLS*>(impl)->createLSOutput();
                out->setEncoding(X(u"gb2312"));
                out->setByteStream(&target);
                writer->write(doc, out);
                // Copied out by length while target still lives, as the buffer goes with it.
                QueryText = CString(reinterpret_cast<const char*>(target.getRawBuffer()), (int)target.getLen());
                out->release();
                writer->release();
                doc->release();
                result = 1;
            }
        }
    }
    catch (...)
    {
        AfxMessageBox("Error xml detected!!!", MB_OK);
    }
    // Balances the successful Initialize, also after an exception in the block above; a failed one
    // has already returned.
    XMLPlatformUtils::Terminate();
    return result;
}

// The report object: holds the caller's variables in its document and runs
// a template; run type 3 prints it at once on the default printer.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"
#include "voucher/ReportDoc.h"

class CReport;
// May veto a query refresh by returning 1; no part of the system sets it.
typedef int (*REPORTQUERYHOOK)(CReport* report, LONG argument);
typedef void (*REPORTDATAHOOK)(CReport* report, LONG argument);

class CReport : public CMDIChildWnd
{
public:
    CReport();
    ~CReport() override;

    BOOL SetVariable(const char* name, const char* value) { return Document.SetVariable(name, value); }
    // 1 for every run type: 3 prints directly; 2 and other values do
    // nothing.
    int Run(const char* templatePath, int type, CWnd* parent);
    // Refreshes the query, loads the template into a print view's copy of
    // the document and prints it. A template that does not load prints
    // nothing and leaves the loader's text in LoadError.
    void Print();
    // -1 when the query hook vetoes, else 1.
    int RefreshQuery();
    // The query document as XML text in QueryText; 1, or 0 after an XML
    // library failure (reported in a message box).
    int BuildQueryXml();

    static void SetQueryHook(REPORTQUERYHOOK hook) { s_queryHook = hook; }

    std::vector<CInputVariable*> InputVariables;
    CString Title = "汀岳报表";
    CReportDoc Document;
    CString TemplatePath;
    CString HtmlPath;
    CString InputVarText;
    CString ReportName;
    CString QueryText;
    CString PreviousQueryText;
    REPORTDATAHOOK DataHook = nullptr;
    LONG HookArgument = 0;
    CWnd* Owner = nullptr;
    // What the last Print came to: every page printed, or the loader's
    // error text when the template did not load.
    BOOL Printed = FALSE;
    CString LoadError;

private:
    static REPORTQUERYHOOK s_queryHook;
};

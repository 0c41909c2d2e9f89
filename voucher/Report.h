// The report object: holds the caller's variables in its document and runs
// a template; run type 3 prints it at once on the default printer.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"
#include "voucher/OrloToolBar.h"
#include "voucher/ReportDoc.h"

// Sent to the application's main window when a report window opens
// (lParam 0) and when it has closed (lParam 1); wParam is the report
// window's handle.
#define WM_REPORT_FRAME (WM_USER + 999)

// The report window's commands: its tool bar's buttons.
#define ID_REPORT_QUERY 58119
#define ID_REPORT_PRINT 58120
#define ID_REPORT_PREVIEW 58121
#define ID_REPORT_EXPORT 58122
#define ID_REPORT_SAVE 58123
#define ID_REPORT_DESIGN 58124

class CReport;
// May veto a query refresh by returning 1; no part of the system sets it.
typedef int (*REPORTQUERYHOOK)(CReport* report, LONG argument);
typedef void (*REPORTDATAHOOK)(CReport* report, LONG argument);

// Besides printing at once, a report is a window of its own (an MDI child)
// with a tool bar in a rebar: query, print, preview, design and save as
// HTML. The window's object is made with new and deletes itself when its
// window goes.
class CReport : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CReport)
public:
    CReport();
    ~CReport() override;

    BOOL SetVariable(const char* name, const char* value) { return Document.SetVariable(name, value); }
    // 1 for every run type: 1 shows the print preview, 3 prints directly,
    // 4 writes the report as HTML to HtmlPath; 2 and other values do
    // nothing.
    int Run(const char* templatePath, int type, CWnd* parent);
    // Refreshes the query, loads the template into a print view's copy of
    // the document and prints it. A template that does not load prints
    // nothing and leaves the loader's text in LoadError.
    void Print();
    // The report in the framework's print preview, full screen, as the
    // application's main window until the preview ends (ReportPreview.cpp).
    void Preview();
    // -1 when the query hook vetoes, else 1. The data hook is told when the
    // query changed, and always for the query command.
    int RefreshQuery(UINT command = 0);
    // The query document as XML text in QueryText; 1, or 0 after an XML
    // library failure (reported in a message box).
    int BuildQueryXml();

    // The report as an HTML document (ReportHtml.cpp): 1 when written, 0
    // for an empty path or a file that cannot be made.
    int WriteHtml(const char* path);
    // One object as HTML; group is the data-set group whose variables its
    // texts take (null: the document's).
    CString ObjectToHtml(CReportObject* object, const std::vector<CReportDataSet*>& dataSets,
                         const CDataSetGroup* group);
    // The HTML form of the text language: dates, page macros and variables.
    CString ExpandHtmlText(const char* text, const CDataSetGroup* group);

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
    // error text when the template did not load, or the text that says
    // there was no printer.
    BOOL Printed = FALSE;
    CString LoadError;
    CString PrintError;

    CReBar m_wndReBar;
    COrloToolBar m_wndToolBar;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnClose();
    afx_msg void OnQuery();
    afx_msg void OnPrintReport();
    afx_msg void OnPreviewReport();
    afx_msg void OnDesign();
    afx_msg void OnSave();
    afx_msg void OnExport();
    DECLARE_MESSAGE_MAP()

private:
    static REPORTQUERYHOOK s_queryHook;
};

// "&" "<" ">" "'" and '"' as HTML entities; the text is changed and returned.
CString& EscapeHtml(CString& text);
// "left", "center" or "right" for 0, 1 and 2; "center" for anything else.
const char* AlignWord(LONG side);
// A Windows colour as the six hexadecimal digits of HTML.
CString HtmlColor(LONG color);


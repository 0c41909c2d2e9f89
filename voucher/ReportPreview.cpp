// CReport::Preview: the report shown in the framework's print preview in a
// frame of its own, which is the application's main window meanwhile.
#include "platform/ui/Document.h"
#include "voucher/Report.h"
#include "voucher/ReportPreView.h"
#include "voucher/RptView.h"
#include "voucher/res/viduz_ids.h"

namespace
{
// Made on the first preview and kept by the application's template list.
CSingleDocTemplate* g_pPreviewTemplate = nullptr;
} // namespace

void CReport::Preview()
{
    if (RefreshQuery() <= 0)
        return;
    CWinApp* app = AfxGetApp();
    CWnd* hidden = AfxGetMainWnd();
    if (!g_pPreviewTemplate)
    {
        g_pPreviewTemplate = new CSingleDocTemplate(IDR_REPORT_PREVIEW, RUNTIME_CLASS(CDocument),
                                                    RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CRptView));
        if (app)
            app->AddDocTemplate(g_pPreviewTemplate);
    }
    CDocument* doc = g_pPreviewTemplate->CreateNewDocument();
    CFrameWnd* frame = doc ? g_pPreviewTemplate->CreateNewFrame(doc, nullptr) : nullptr;
    if (!frame)
    {
        delete doc;
        return;
    }
    g_pPreviewTemplate->InitialUpdateFrame(frame, doc, FALSE);
    auto* view = dynamic_cast<CRptView*>(frame->GetActiveView());
    if (!view && !doc->GetViews().empty())
        view = dynamic_cast<CRptView*>(doc->GetViews()[0]);
    if (!view)
    {
        frame->DestroyWindow();
        return;
    }
    if (hidden)
        hidden->ShowWindow(SW_HIDE);
    if (app)
        app->m_pMainWnd = frame;
    view->HiddenWindow = hidden;
    CurrentReportView() = view;

    frame->SetWindowText("打印预览");
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    view->Document.MillimetreMode = 1;
    view->Document.CopyFrom(Document);
    view->Document.LoadTemplate(TemplatePath);
    auto* state = new CPrintPreviewState;
    if (!view->DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, view, RUNTIME_CLASS(CReportPreView), state))
    {
        delete state;
        // No printer to lay the pages out for: the frame goes, the hidden
        // window comes back.
        view->HiddenWindow = nullptr;
        CurrentReportView() = nullptr;
        if (hidden)
        {
            hidden->ShowWindow(SW_SHOW);
            if (app)
                app->m_pMainWnd = hidden;
        }
        frame->DestroyWindow();
        return;
    }
    frame->BringWindowToTop();
}

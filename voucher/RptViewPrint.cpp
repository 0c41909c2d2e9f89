// The print view's print job on the default printer: the printer set up for
// the document's paper, the layout, every page with the progress dialog,
// and the abort procedure that keeps the caller's windows alive meanwhile.
#include <cstring>

#include "platform/core/Sync.h"
#include "platform/ui/Print.h"
#include "voucher/PrintingDlg.h"
#include "voucher/ReportPreView.h"
#include "voucher/RptView.h"
#include "voucher/res/viduz_ids.h"

namespace
{
// The job that runs; its abort flag is what the abort procedure reads.
CRptView* g_pJob = nullptr;
} // namespace

// Builds the name the print job and the dialog show, from the template's file name without folder
// or extension: "C:\rep\sale.xml" gives "OrloRpt-sale". A null or empty path gives plain
// "OrloRpt".
CString CRptView::JobName(const char* templatePath)
{
    CString path(templatePath ? templatePath : "");
    if (path.IsEmpty())
        return "OrloRpt";
    // The folder ends at the last '\\' or, on this system, '/'.
    int slash = path.ReverseFind('\\');
    int forward = path.ReverseFind('/');
    if (forward > slash)
        slash = forward;
    if (slash > 0)
        path = path.Mid(slash + 1);
    // The folder is cut before the dot is searched, so a dot in a folder name is not taken for the
    // extension's. A dot at position 0 is kept, as cutting there would leave no name.
    int dot = path.ReverseFind('.');
    if (dot > 0)
        path = path.Left(dot);
    return CString("OrloRpt-") + path;
}

IMPLEMENT_DYNCREATE(CRptView, CView)

void CRptView::OnDraw(CDC*) {}

// With a window the framework prepares the job. Without one, as DoPrint may call it, the default
// printer's settings are fetched, adapted to the document's paper and turned into a device context
// kept in info.
BOOL CRptView::OnPreparePrinting(CPrintInfo* info)
{
    if (m_hWnd)
    {
        Printing = DoPreparePrinting(info);
        return Printing;
    }
    Printing = 0;
    PAGESETUPDLG psd = {};
    psd.lStructSize = sizeof psd;
    // PSD_RETURNDEFAULT makes the call fill both handles for the default printer without showing a
    // dialog, and PSD_NOWARNING keeps it quiet when there is no default printer.
    psd.Flags = PSD_RETURNDEFAULT | PSD_NOWARNING;
    if (!PageSetupDlg(&psd))
        return FALSE;
    if (auto* names = static_cast<DEVNAMES*>(GlobalLock(psd.hDevNames)))
    {
        DeviceName = reinterpret_cast<const char*>(names) + names->wDeviceOffset;
        GlobalUnlock(psd.hDevNames);
    }
    if (auto* mode = static_cast<DEVMODE*>(GlobalLock(psd.hDevMode)))
    {
        const CReportDoc& d = Document;
        mode->dmPaperSize = (short)d.PaperSize;
        // A driver reads only the DEVMODE members whose bit is set in dmFields, so each member
        // written here needs its flag.
        mode->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
        mode->dmOrientation = d.Orientation;
        if (d.Orientation == 1)
        {
            // DEVMODE wants tenths of a millimetre: a PaperWidth of 210 becomes 2100. For any
            // orientation but 1 the two sides trade places, so a document 297 wide and 210 long is
            // passed as 2100 by 2970.
            mode->dmPaperWidth = (short)(d.PaperWidth * 10);
            mode->dmPaperLength = (short)(d.PaperLength * 10);
        }
        else
        {
            mode->dmPaperWidth = (short)(d.PaperLength * 10);
            mode->dmPaperLength = (short)(d.PaperWidth * 10);
        }
        GlobalUnlock(psd.hDevMode);
    }
    // A context already held by the print info is deleted first, since overwriting the handle
    // would leak it.
    if (info->m_pPD->m_pd.hDC)
        ::DeleteDC(info->m_pPD->m_pd.hDC);
    info->m_pPD->m_pd.hDC = AfxCreateDC(psd.hDevNames, psd.hDevMode);
    // Both blocks are the caller's to free, and only after AfxCreateDC has read them.
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
    // A view without a window prints without asking.
    Printing = info->m_pPD->m_pd.hDC ? 1 : 0;
    return Printing;
}

void CRptView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    const LONG pages = BeginLayout(dc);
    info->m_rectDraw.SetRect(0, 0, Document.PageWidthPx, Document.PageHeightPx);
    // A layout without pages still counts as one, so DoPrint's loop runs at least once and its
    // percentage never divides by zero.
    info->SetMaxPage((UINT)(pages > 0 ? pages : 1));
}

void CRptView::OnPrint(CDC* dc, CPrintInfo* info)
{
    PrintPage(dc, (LONG)info->m_nCurPage, (LONG)info->GetMaxPage());
}

void CRptView::OnEndPrinting(CDC*, CPrintInfo*)
{
    Printing = 0;
}

void CRptView::OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* preview)
{
    CView::OnEndPrintPreview(dc, info, point, preview);
    // The shared pointer is cleared only if it still names this view; another view may have taken
    // its place.
    if (CurrentReportView() == this)
        CurrentReportView() = nullptr;
    if (HiddenWindow)
    {
        CWnd* hidden = HiddenWindow;
        HiddenWindow = nullptr;
        hidden->ShowWindow(SW_SHOW);
        // The main window is set back before the preview frame is destroyed, because MFC ends the
        // application when the window in m_pMainWnd goes away.
        if (CWinApp* app = AfxGetApp())
            app->m_pMainWnd = hidden;
        if (CFrameWnd* frame = GetParentFrame())
            frame->DestroyWindow();
    }
}

// Dispatches the waiting messages until the queue is empty or the job's Abort flag is set. TRUE
// lets printing go on, FALSE cancels it; without a running job it returns TRUE at once.
BOOL CALLBACK CRptView::PrintAbortProc(HDC, int)
{
    CRptView* job = g_pJob;
    if (!job)
        return TRUE;
    MSG msg;
    // The message is only peeked at, since AfxPumpMessage takes it from the queue itself.
    while (!job->Abort && PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
    {
        if (!AfxPumpMessage())
        {
            // The pump took the application's WM_QUIT: it is posted again so
            // that the caller's own loop still sees it.
            PostQuitMessage(AfxGetCurrentQuitCode());
            return FALSE;
        }
    }
    return !job->Abort;
}

// Returns FALSE if no printer could be prepared or the document did not start, and TRUE once pages
// were attempted, even if the job was then aborted. Completed tells whether EndDoc succeeded.
BOOL CRptView::DoPrint()
{
    Completed = FALSE;
    NoPrinter = FALSE;
    const CString job = JobName(Document.TemplatePath);
    CPrintInfo info;
    info.m_bDirect = TRUE;
    if (!OnPreparePrinting(&info) || !info.m_pPD->m_pd.hDC)
    {
        NoPrinter = TRUE;
        return FALSE;
    }
    HDC printer = info.m_pPD->m_pd.hDC; // the print info deletes it
    CDC dc;
    dc.Attach(printer);

    CPrintingDlg dialog(AfxGetMainWnd(), &Abort);
    if (dialog.IsCreated())
    {
        CString text;
        text.Format("打印 %s ...", (const char*)job);
        dialog.SetWindowText(text);
        text.Format("打印%s在\n%s", (const char*)job, (const char*)DeviceName);
        dialog.SetDlgItemText(IDC_PRINT_WHAT, text);
        dialog.SetDlgItemText(IDC_PRINT_PAGE, "正在准备打印... ");
        dialog.ShowWindow(SW_SHOW);
        dialog.UpdateWindow();
    }

    OnBeginPrinting(&dc, &info);
    const LONG pages = (LONG)info.GetMaxPage();
    // Messages are dispatched while printing, so another job could start inside this one; the
    // previous pointer is put back at the end.
    CRptView* previous = g_pJob;
    g_pJob = this;
    SetAbortProc(printer, PrintAbortProc);
    if (dialog.IsCreated())
    {
        dialog.m_progress.SetRange32(0, pages);
        dialog.m_progress.SetPos(0);
    }
    DOCINFO doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = job;
    // Both ways out after the layout has begun go through this. The Detach matters: otherwise the
    // CDC destructor would delete a context that the print info deletes too.
    auto finish = [&]() {
        OnEndPrinting(&dc, &info);
        g_pJob = previous;
        dc.Detach();
        if (dialog.IsCreated())
            dialog.DestroyWindow();
        Printing = 0;
    };
    if (StartDoc(printer, &doc) <= 0)
    {
        finish();
        return FALSE;
    }
    const DWORD start = GetTickCount();
    bool aborted = false;
    for (LONG page = 1; page <= pages; ++page)
    {
        if (dialog.IsCreated())
        {
            dialog.m_progress.SetPos(page);
            dialog.m_progress.UpdateWindow();
            CString text;
            text.Format("%d %%", (int)(100 * page / pages));
            dialog.SetDlgItemText(IDC_PRINT_PERCENT, text);
            const LONG done = page - 1;
            // The time left is the average of the finished pages times the pages still to print,
            // the current one included. At page 3 of 10 after 8000 ms, the average is 4000 and 8
            // pages remain, giving 32000 ms. Page 1 has no average and shows no estimate.
            const DWORD average = done > 0 ? (GetTickCount() - start) / (DWORD)done : 0;
            const DWORD left = average * (DWORD)(pages - done);
            text.Format("正在打印第%d页, 共%d页。", (int)page, (int)pages);
            // Minutes appear only above 60 seconds: 95000 ms gives 1 minute and 35 seconds, while
            // exactly 60000 ms is shown as 60 seconds.
            if (left / 1000 > 60)
                text.AppendFormat(" 剩余%d分,%d秒", (int)(left / 60000), (int)((left / 1000) % 60));
            else if (pages > 1 && left / 1000 != 0)
                text.AppendFormat(" 剩余%d秒", (int)(left / 1000));
            dialog.SetDlgItemText(IDC_PRINT_PAGE, text);
        }
        if (StartPage(printer) <= 0)
        {
            aborted = true;
            break;
        }
        info.m_nCurPage = (UINT)page;
        OnPrint(&dc, &info);
        // The abort procedure is also called directly after each page, so messages are handled and
        // a cancel is noticed even if GDI did not call it during the page.
        if (EndPage(printer) <= 0 || !PrintAbortProc(printer, 0))
        {
            aborted = true;
            break;
        }
    }
    if (aborted)
        AbortDoc(printer);
    else
        Completed = EndDoc(printer) > 0;
    finish();
    return TRUE;
}

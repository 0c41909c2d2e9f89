// CView: painting through OnPrepareDC/OnDraw, the initial update, the
// active view of the frame, and the print path with CPrintInfo.
#include "platform/ui/View.h"

#include <atomic>

#include "platform/ui/Document.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowDC.h"

// ---- CPrintInfo ---------------------------------------------------------------------
CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION))
{
    SetMinPage(1);
    // 0xFFFF serves as "no page count set"; OnPrepareDC tests for this value.
    SetMaxPage(0xFFFF);
    m_pPD->m_pd.nFromPage = 1;
    m_pPD->m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo()
{
    // The print info owns the printer DC, so a job that returns early still has it freed here.
    if (m_pPD && m_pPD->m_pd.hDC) {
        ::DeleteDC(m_pPD->m_pd.hDC);
        m_pPD->m_pd.hDC = nullptr;
    }
    delete m_pPD;
}

UINT CPrintInfo::GetFromPage() const
{
    // With PD_PAGENUMS the range in the dialog's data counts, such as 3..5; otherwise printing
    // starts at the view's own first page.
    return (m_pPD->m_pd.Flags & PD_PAGENUMS) ? m_pPD->m_pd.nFromPage : GetMinPage();
}

UINT CPrintInfo::GetToPage() const
{
    return (m_pPD->m_pd.Flags & PD_PAGENUMS) ? m_pPD->m_pd.nToPage : GetMaxPage();
}

// ---- the abort procedure of the framework's jobs ---------------------------------------
namespace
{
std::atomic<bool> g_printAborted{false};
}

void AfxSetPrintAborted(BOOL aborted) { g_printAborted = aborted != FALSE; }

BOOL AfxPrintAbortProc(HDC, int)
{
    MSG msg;
    // The peek leaves the message in the queue for AfxPumpMessage to take. The flag is tested on
    // each turn, so a cancel handled by one of these messages ends the loop at once.
    while (!g_printAborted && ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        if (!AfxPumpMessage())
            return FALSE; // the application is quitting
    return !g_printAborted;
}

// ---- CView ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   void* context)
{
    // A frame that makes its view passes its creation context and keeps
    // the view; any other view is the framework's usual self-deleting one.
    auto* ctx = static_cast<CCreateContext*>(context);
    if (ctx && ctx->m_pCurrentFrame)
        m_bAutoDelete = FALSE;
    // The document is attached before the window is created, so handlers that run during creation
    // already find it. A view that has a document is not added again.
    if (ctx && ctx->m_pCurrentDoc && !m_pDocument)
        static_cast<CDocument*>(ctx->m_pCurrentDoc)->AddView(this);
    return CWnd::Create(className, windowName, style, rect, parent, id, context);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    // A system colour used as a class brush is passed as its index plus one, by Win32 convention.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1));
    return CWnd::PreCreateWindow(cs);
}

void CView::PostNcDestroy()
{
    // Nothing may touch the object after this.
    if (m_bAutoDelete)
        delete this;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view's own handlers come first; a command they do not take goes on to the document.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CView::OnCreate(LPCREATESTRUCT)
{
    return (int)Default();
}

void CView::OnDestroy()
{
    // Otherwise the frame would keep a pointer to a view whose window is gone.
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->GetActiveView() == this)
            frame->SetActiveView(nullptr, FALSE);
    Default();
}

int CView::OnMouseActivate(CWnd*, UINT, UINT)
{
    int result = (int)Default();
    // A click that must not activate the window leaves the frame's active view as it is.
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->GetActiveView() != this)
            frame->SetActiveView(this);
    return result;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnDraw(CDC*) {}

// With no page count set, page 1 goes ahead and page 2 stops the job. With a maximum of 5 the flag
// stays TRUE and the page loop ends the job itself. Screen painting passes no info.
void CView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    // Printing stops after the last page unless the view says otherwise.
    if (info)
        info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
    (void)dc;
}

void CView::OnActivateView(BOOL activate, CView* activated, CView*)
{
    if (activate && activated == this && ::IsWindow(m_hWnd))
        SetFocus();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    if (!info)
        return FALSE;
    CPrintDialog* pd = info->m_pPD;
    // A DC left from an earlier preparation is freed first, as the dialog data holds one at a
    // time.
    if (pd->m_pd.hDC) {
        ::DeleteDC(pd->m_pd.hDC);
        pd->m_pd.hDC = nullptr;
    }
    if (info->m_bPreview || info->m_bDirect) {
        // The printer's settings the job already holds, else the default's.
        if (pd->m_pd.hDevNames)
            return pd->CreatePrinterDC() != nullptr;
        return pd->GetDefaults();
    }
    // The dialog offers the page range the view set.
    pd->m_pd.nFromPage = (WORD)info->GetMinPage();
    pd->m_pd.nToPage = (WORD)info->GetMaxPage();
    pd->m_pParentWnd = this;
    if (pd->DoModal() != IDOK)
        return FALSE;
    return pd->m_pd.hDC != nullptr;
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    // Both print commands arrive here, and the low word of the current WM_COMMAND tells which one
    // it was.
    const MSG* cur = AfxGetCurrentMessage();
    if (cur && cur->message == WM_COMMAND && LOWORD(cur->wParam) == ID_FILE_PRINT_DIRECT)
        info.m_bDirect = TRUE;
    if (!OnPreparePrinting(&info) || !info.m_pPD->m_pd.hDC)
        return;
    // The document's name, else the frame's title.
    CString docName;
    if (m_pDocument)
        docName = m_pDocument->GetTitle();
    if (docName.IsEmpty())
        if (CFrameWnd* frame = GetParentFrame())
            docName = frame->GetTitle();
    CDC dc;
    // The DC is lent to this object and still belongs to info, so it has to be detached before dc
    // is destroyed.
    dc.Attach(info.m_pPD->m_pd.hDC);
    dc.m_bPrinting = TRUE;
    OnBeginPrinting(&dc, &info);
    // A cancel left over from an earlier job would otherwise end this one after its first page.
    AfxSetPrintAborted(FALSE);
    dc.SetAbortProc(AfxPrintAbortProc);
    // The main window takes no input while its job prints.
    CWnd* main = AfxGetMainWnd();
    // Remembered so that a main window that was already disabled is not enabled afterwards.
    BOOL mainWasEnabled = main && ::IsWindow(main->m_hWnd) && main->IsWindowEnabled();
    if (mainWasEnabled)
        main->EnableWindow(FALSE);
    DOCINFO di{};
    di.cbSize = sizeof di;
    di.lpszDocName = docName;
    bool error = false;
    if (dc.StartDoc(&di) <= 0) {
        error = true;
    } else {
        // Read after OnBeginPrinting, so a view can count its pages there: SetMaxPage(3) prints
        // pages 1 to 3 when the dialog chose no range.
        UINT from = info.GetFromPage(), to = info.GetToPage();
        for (info.m_nCurPage = from; info.m_nCurPage <= to; ++info.m_nCurPage) {
            // Runs before StartPage, so a view that ends the job here does not leave an empty page
            // behind.
            OnPrepareDC(&dc, &info);
            if (!info.m_bContinuePrinting)
                break;
            // Reset to the full printable area for each page, so changes OnPrint makes to it do
            // not carry over.
            info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
            if (dc.StartPage() <= 0) {
                error = true;
                break;
            }
            OnPrint(&dc, &info);
            // Calling the abort procedure directly serves waiting messages between pages and picks
            // up a cancel.
            if (dc.EndPage() <= 0 || !AfxPrintAbortProc(dc.m_hDC, 0)) {
                error = true;
                break;
            }
        }
        // Stopping through m_bContinuePrinting is a normal end and reaches EndDoc; a failure or a
        // cancel discards the job.
        if (error)
            dc.AbortDoc();
        else
            dc.EndDoc();
    }
    // Checked again because messages served during the job may have destroyed the main window.
    if (mainWasEnabled && ::IsWindow(main->m_hWnd))
        main->EnableWindow(TRUE);
    // Runs after a failed job too, while the DC is still attached, so what OnBeginPrinting made
    // can be released there.
    OnEndPrinting(&dc, &info);
    dc.Detach(); // the print info deletes the DC
}

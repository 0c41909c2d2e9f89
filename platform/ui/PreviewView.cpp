// Print preview: CView::DoPrintPreview swaps the frame's view and bars for
// a CPreviewView and its bar; the preview draws pages through a DC with the
// printer's device and shows them scaled; OnEndPrintPreview puts the frame
// back.
#include "platform/ui/PreviewView.h"

#include <QImage>

#include <algorithm>
#include <map>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/PrinterDevice.h"

namespace
{
// The preview bar: the framework's buttons in a row.
const DialogTemplate& PreviewBarTemplate()
{
    // The lambda runs on the first call and its template is kept for the life of the program, so
    // the returned reference and the pointer handed to CreateIndirect stay valid.
    static const DialogTemplate tpl = [] {
        DialogTemplate t;
        t.style = WS_CHILD | DS_SETFONT;
        t.rect = RECT{0, 0, 420, 18};
        t.fontFace = "宋体";
        t.fontSize = 9;
        struct B
        {
            UINT id;
            const char* text;
            int width;
        };
        const B buttons[] = {{AFX_ID_PREVIEW_PRINT, "打印(&P)...", 46}, {AFX_ID_PREVIEW_NEXT, "下一页(&N)", 46},
                             {AFX_ID_PREVIEW_PREV, "上一页(&V)", 46},   {AFX_ID_PREVIEW_NUMPAGE, "两页(&T)", 46},
                             {AFX_ID_PREVIEW_ZOOMIN, "放大(&I)", 46},   {AFX_ID_PREVIEW_ZOOMOUT, "缩小(&O)", 46},
                             {AFX_ID_PREVIEW_CLOSE, "关闭(&C)", 46}};
        // Each button starts where the last one ended plus a gap of 4: with widths of 46 they
        // begin at 2, 52, 102 and so on to 302, and the last ends at 348, inside the bar's 420.
        int x = 2;
        for (const B& b : buttons) {
            DialogItemTemplate it;
            it.className = "BUTTON";
            it.text = b.text;
            it.id = (int)b.id;
            it.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
            it.rect = RECT{x, 2, x + b.width, 16};
            x += b.width + 4;
            t.items.push_back(it);
        }
        return t;
    }();
    return tpl;
}

// A 32-bit top-down DIB section holding the picture.
HBITMAP BitmapOf(const QImage& img)
{
    // Format_ARGB32 has the same 4-byte pixel layout as a 32-bit BI_RGB section, so rows can be
    // copied as they are, and rows of 4-byte pixels need no DIB padding.
    QImage src = img.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = src.width();
    // A negative height makes the section top-down, so row y of the image is row y of the bits; a
    // positive one would show the page upside down.
    bmi.bmiHeader.biHeight = -src.height();
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The caller owns the bitmap and must delete it. Null comes back when the section cannot be
    // made.
    HBITMAP bm = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bm && bits)
        for (int y = 0; y < src.height(); ++y)
            std::memcpy(static_cast<unsigned char*>(bits) + (size_t)y * src.width() * 4, src.constScanLine(y),
                        (size_t)src.width() * 4);
    return bm;
}
} // namespace

// The pages drawn so far (pictures at the printer's resolution), and the
// first page the print view declined to print.
struct CPreviewView::Pages
{
    // Keyed by page number. Map nodes keep their address when others are inserted, which OnDraw
    // relies on while it holds pointers to the pictures.
    std::map<UINT, QImage> pictures;
    // When the view stops at page 5, end is 5 and GetLastPage answers at most 4.
    UINT end = 0; // 0: not known yet
    // TRUE from StartDoc on; OnDraw draws no page without it, and the destructor aborts the job if
    // it is set.
    bool started = false;
};

IMPLEMENT_DYNCREATE(CPreviewView, CView)

BEGIN_MESSAGE_MAP(CPreviewView, CView)
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_SIZE()
ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnNumPageChange)
ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
END_MESSAGE_MAP()

CPreviewView::CPreviewView() : m_pages(std::make_unique<Pages>()) {}

// Frees the DC, the print info and the state. The print view and the bar are not deleted here:
// OnEndPrintPreview destroys the bar before the preview's window.
CPreviewView::~CPreviewView()
{
    if (m_pPreviewDC) {
        // The handle is detached first so that the CDC's destructor does not delete it a second
        // time. The job is aborted before its DC goes, because the preview's pages must not reach
        // the printer.
        HDC h = m_pPreviewDC->Detach();
        if (m_pages->started)
            ::AbortDoc(h);
        ::DeleteDC(h);
        delete m_pPreviewDC;
    }
    delete m_pPreviewInfo;
    delete m_pPreviewState;
}

// Runs the opening steps of a print job in their usual order: prepare, make the DC, begin
// printing, StartDoc. After FALSE the object may be half set up; DoPrintPreview then deletes it
// and the destructor frees whatever was made.
BOOL CPreviewView::SetPrintView(CView* printView)
{
    m_pPrintView = printView;
    m_pPreviewInfo = new CPrintInfo;
    m_pPreviewInfo->m_bPreview = TRUE;
    if (!printView->OnPreparePrinting(m_pPreviewInfo) || !m_pPreviewInfo->m_pPD->m_pd.hDC)
        return FALSE;
    HDC dc = gdi::GdiCreatePreviewDC(m_pPreviewInfo->m_pPD->m_pd.hDC);
    if (!dc)
        return FALSE;
    m_pPreviewDC = new CDC;
    m_pPreviewDC->Attach(dc);
    m_pPreviewDC->m_bPrinting = TRUE;
    // Comes before the page numbers are read below, since a view may work out its page count here,
    // once it can measure on the DC.
    printView->OnBeginPrinting(m_pPreviewDC, m_pPreviewInfo);
    // A failed StartDoc does not fail the set-up: the preview opens, but OnDraw shows just the
    // background.
    m_pages->started = m_pPreviewDC->StartDoc("preview") > 0;
    if (m_pPreviewInfo->m_nNumPreviewPages == 2 || m_pPreviewInfo->m_nNumPreviewPages == 1)
        m_nPages = m_pPreviewInfo->m_nNumPreviewPages;
    // A minimum page of 0 is raised to 1, as pages are counted from 1.
    m_nCurrentPage = std::max(1u, m_pPreviewInfo->GetMinPage());
    if (GetLastPage() == 1)
        m_nPages = 1;
    return TRUE;
}

// Takes the smaller of the declared maximum and the page before the one where the view stopped: a
// maximum of 10 and a stop at 4 give 3. The result is at least 1, even after a stop at page 1, so
// the range in SetCurrentPage's clamp stays valid.
UINT CPreviewView::GetLastPage() const
{
    UINT last = m_pPreviewInfo ? m_pPreviewInfo->GetMaxPage() : 1;
    if (m_pages->end)
        last = std::min(last, m_pages->end - 1);
    return std::max(1u, last);
}

void CPreviewView::SetCurrentPage(UINT page, BOOL)
{
    // Page 0 becomes 1 and a page past the end becomes the last. Afterwards at most this page and
    // the next keep their full-resolution pictures; another page is printed again when it is shown
    // again.
    m_nCurrentPage = std::clamp(page, 1u, GetLastPage());
    // Pictures of pages no longer shown are let go.
    for (auto it = m_pages->pictures.begin(); it != m_pages->pictures.end();)
        it = (it->first == m_nCurrentPage || it->first == m_nCurrentPage + 1) ? std::next(it)
                                                                            : m_pages->pictures.erase(it);
    Invalidate(TRUE);
}

void CPreviewView::SetZoomState(UINT state, UINT page, CPoint)
{
    // States above ZOOM_IN are cut to it. A page of 0 keeps the current page; the point is not
    // used.
    m_nZoomState = std::min<UINT>(state, ZOOM_IN);
    if (page)
        SetCurrentPage(page, TRUE);
    Invalidate(TRUE);
}

void CPreviewView::ClosePreview() { OnPreviewClose(); }

// Left empty, so the base class's activation handling does not run for the preview.
void CPreviewView::OnActivateView(BOOL, CView*, CView*) {}

// OnDraw fills the whole client area itself, so erasing first would just add flicker.
BOOL CPreviewView::OnEraseBkgnd(CDC*) { return TRUE; }

// The fitted scales and the centring depend on the client size, so everything is painted again;
// the stored pages are reused.
void CPreviewView::OnSize(UINT, int, int) { Invalidate(TRUE); }

void CPreviewView::OnKeyDown(UINT key, UINT, UINT)
{
    switch (key) {
    case VK_NEXT: OnNextPage(); break;
    case VK_PRIOR: OnPrevPage(); break;
    case VK_ESCAPE: OnPreviewClose(); break;
    default: Default();
    }
}

void CPreviewView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, ::GetSysColor(COLOR_APPWORKSPACE));
    if (!m_pPrintView || !m_pPreviewDC || !m_pages->started)
        return;
    // Draw the pages not drawn yet; a view that stops printing marks the end.
    UINT shown = m_nZoomState == ZOOM_OUT ? m_nPages : 1;
    // Points at pictures inside the map, which is not erased from while this list is in use.
    std::vector<std::pair<UINT, QImage*>> pages;
    // Two pages are shown side by side in the whole-page zoom alone. GetLastPage is asked at each
    // step, so at current page 3 with two shown the loop takes 3 and 4, or just 3 if the job ends
    // there.
    for (UINT n = m_nCurrentPage; n < m_nCurrentPage + shown && n <= GetLastPage(); ++n) {
        auto it = m_pages->pictures.find(n);
        if (it == m_pages->pictures.end()) {
            CPrintInfo* info = m_pPreviewInfo;
            // Set before OnPrepareDC and OnPrint, which learn from it which page to prepare and
            // draw.
            info->m_nCurPage = n;
            m_pPrintView->OnPrepareDC(m_pPreviewDC, info);
            if (!info->m_bContinuePrinting) {
                m_pages->end = n;
                break;
            }
            info->m_rectDraw.SetRect(0, 0, m_pPreviewDC->GetDeviceCaps(HORZRES), m_pPreviewDC->GetDeviceCaps(VERTRES));
            // A page that cannot be started is not stored and does not mark the end, so the next
            // paint tries it again.
            if (m_pPreviewDC->StartPage() <= 0)
                break;
            m_pPrintView->OnPrint(m_pPreviewDC, info);
            m_pPreviewDC->EndPage();
            // The finished page is kept, so repainting, resizing and zooming scale this picture
            // and do not call the view's OnPrint again.
            it = m_pages->pictures.emplace(n, gdi::GdiPreviewPage(m_pPreviewDC->m_hDC)).first;
        }
        pages.emplace_back(n, &it->second);
    }
    if (pages.empty())
        return;
    // The paper, printable area included, at the scale of the zoom.
    int paperW = m_pPreviewDC->GetDeviceCaps(PHYSICALWIDTH), paperH = m_pPreviewDC->GetDeviceCaps(PHYSICALHEIGHT);
    int offX = m_pPreviewDC->GetDeviceCaps(PHYSICALOFFSETX), offY = m_pPreviewDC->GetDeviceCaps(PHYSICALOFFSETY);
    // Keeps the division below from meeting a resolution of 0.
    int dpi = std::max(1, m_pPreviewDC->GetDeviceCaps(LOGPIXELSX));
    const int gap = 8;
    int n = (int)pages.size();
    // At 600 dpi ZOOM_IN gives 96 / 600 = 0.16, so a sheet 5100 pixels wide becomes about 816.
    // ZOOM_MIDDLE fits the width less a gap on either side. ZOOM_OUT takes the smaller of the
    // width and height ratios, so all n sheets and their n + 1 gaps fit: for two sheets in 1016
    // pixels, 992 are left for paper.
    double scale;
    if (m_nZoomState == ZOOM_IN)
        scale = 96.0 / dpi;
    else if (m_nZoomState == ZOOM_MIDDLE)
        scale = (client.Width() - 2 * gap) / (double)paperW;
    else
        scale = std::min((client.Width() - gap * (n + 1)) / (double)(paperW * n),
                         (client.Height() - 2 * gap) / (double)paperH);
    // A window smaller than the gaps makes the ratios zero or negative; the floor keeps the sizes
    // below positive.
    scale = std::max(scale, 0.01);
    int w = std::max(1, (int)(paperW * scale)), h = std::max(1, (int)(paperH * scale));
    int total = n * w + (n - 1) * gap;
    // Centres the row of sheets, but when it is wider than the window it starts at the gap, so the
    // left edge stays in view.
    int x = std::max(gap, (client.Width() - total) / 2);
    int y = m_nZoomState == ZOOM_OUT ? std::max(gap, (client.Height() - h) / 2) : gap;
    for (auto& [page, picture] : pages) {
        CRect paper(x, y, x + w, y + h);
        // Filled before the paper, which covers all of it but a strip of 3 pixels to the right and
        // below.
        CRect shadow = paper;
        shadow.OffsetRect(3, 3);
        dc->FillSolidRect(&shadow, RGB(64, 64, 64));
        dc->FillSolidRect(&paper, RGB(255, 255, 255));
        QImage sheet = picture->scaled(std::max(1, (int)(picture->width() * scale)),
                                       std::max(1, (int)(picture->height() * scale)), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
        if (HBITMAP bm = BitmapOf(sheet)) {
            CDC mem;
            mem.CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(mem.m_hDC, bm);
            // The picture covers the printable area alone, so it is moved in from the paper's
            // corner by the unprintable margin: an offset of 100 printer pixels at scale 0.16 is
            // 16 on the screen.
            dc->BitBlt(x + (int)(offX * scale), y + (int)(offY * scale), sheet.width(), sheet.height(), &mem, 0, 0,
                       SRCCOPY);
            ::SelectObject(mem.m_hDC, old);
            ::DeleteObject(bm);
        }
        // Drawn last, or the picture could cover the sheet's outline.
        dc->Draw3dRect(&paper, RGB(0, 0, 0), RGB(0, 0, 0));
        x += w + gap;
    }
}

void CPreviewView::OnNumPageChange()
{
    // With m_nMaxPages at 1 the toggle stays at one page.
    m_nPages = m_nPages == 1 ? std::min<UINT>(2, m_nMaxPages) : 1;
    SetCurrentPage(m_nCurrentPage, TRUE);
}

void CPreviewView::OnNextPage()
{
    // Compares the last page on show, not the first, with the end. With two shown and 5 pages,
    // page 3 may move on to 4, which shows 4 and 5; page 4 may not. The step is one page even when
    // two are shown.
    if (m_nCurrentPage + (m_nZoomState == ZOOM_OUT ? m_nPages : 1) - 1 < GetLastPage())
        SetCurrentPage(m_nCurrentPage + 1, TRUE);
}

void CPreviewView::OnPrevPage()
{
    if (m_nCurrentPage > 1)
        SetCurrentPage(m_nCurrentPage - 1, TRUE);
}

void CPreviewView::OnZoomIn() { SetZoomState(std::min<UINT>(m_nZoomState + 1, ZOOM_IN), 0, CPoint()); }
// The state is unsigned: 0 - 1 would wrap to a huge value, which SetZoomState would cut to
// ZOOM_IN, so zooming out at the limit would zoom fully in.
void CPreviewView::OnZoomOut() { SetZoomState(m_nZoomState == 0 ? 0 : m_nZoomState - 1, 0, CPoint()); }

void CPreviewView::OnUpdateNumPageChange(CCmdUI* ui)
{
    // The caption names what a click will do, not the present state.
    ui->SetText(m_nPages == 1 ? "两页(&T)" : "一页(&O)");
    // The last condition keeps the button usable for going back to one page when the job turns out
    // to have a single page.
    ui->Enable(m_nZoomState == ZOOM_OUT && m_nMaxPages != 1 && (GetLastPage() > 1 || m_nPages > 1));
}

void CPreviewView::OnUpdateNextPage(CCmdUI* ui)
{
    // The same test as in OnNextPage; the two must change together, or the button and the command
    // disagree.
    ui->Enable(m_nCurrentPage + (m_nZoomState == ZOOM_OUT ? m_nPages : 1) - 1 < GetLastPage());
}

void CPreviewView::OnUpdatePrevPage(CCmdUI* ui) { ui->Enable(m_nCurrentPage > 1); }
void CPreviewView::OnUpdateZoomIn(CCmdUI* ui) { ui->Enable(m_nZoomState != ZOOM_IN); }
void CPreviewView::OnUpdateZoomOut(CCmdUI* ui) { ui->Enable(m_nZoomState != ZOOM_OUT); }

void CPreviewView::OnPreviewClose()
{
    // Ends by destroying the preview's window, which deletes this object, so callers must not
    // touch members afterwards.
    if (m_pPrintView)
        m_pPrintView->OnEndPrintPreview(m_pPreviewDC, m_pPreviewInfo, CPoint(0, 0), this);
}

void CPreviewView::OnPreviewPrint()
{
    // The preview closes, then the print view prints as its command does.
    HWND printView = m_pPrintView ? m_pPrintView->m_hWnd : nullptr;
    // The preview is deleted in this call. That is why the print view's handle was fetched into a
    // local before it, and why nothing of this object is used below.
    OnPreviewClose();
    if (printView && ::IsWindow(printView))
        ::SendMessage(printView, WM_COMMAND, ID_FILE_PRINT, 0);
}

// ---- the view's side -------------------------------------------------------------------
void CView::OnFilePrintPreview()
{
    // On success the preview owns the state and deletes it.
    auto* state = new CPrintPreviewState;
    if (!DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, this, RUNTIME_CLASS(CPreviewView), state))
        delete state;
}

BOOL CView::DoPrintPreview(UINT, CView* printView, CRuntimeClass* previewViewClass, CPrintPreviewState* state)
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame || !printView || !previewViewClass || !state)
        return FALSE;
    CObject* o = previewViewClass->CreateObject();
    auto* preview = dynamic_cast<CPreviewView*>(o);
    if (!preview) {
        delete o;
        return FALSE;
    }
    // Done before anything in the frame changes, so a job that cannot be set up leaves nothing to
    // put back.
    if (!preview->SetPrintView(printView)) {
        delete preview;
        return FALSE;
    }
    // The frame's own bars and view step aside for the preview's.
    state->hiddenBars.clear();
    // Bars that are already hidden are not recorded, so closing the preview does not bring them
    // up. Dock bars are left alone.
    for (HWND c = ::GetWindow(frame->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(c)))
            if (::IsWindowVisible(c) && !bar->IsDockBar()) {
                state->hiddenBars.push_back(c);
                ::ShowWindow(c, SW_HIDE);
            }
    CWnd* active = frame->GetActiveView();
    state->pViewActiveOld = dynamic_cast<CView*>(active);
    // The id the old view gets back in OnEndPrintPreview.
    state->nIDMainPane = AFX_IDW_PANE_FIRST;
    if (active) {
        active->ShowWindow(SW_HIDE);
        active->SetDlgCtrlID(AFX_IDW_PANE_FIRST + 255); // out of the pane's place while hidden
    }
    preview->m_pPreviewState = state;
    auto* bar = new CDialogBar;
    // A missing bar does not stop the preview; paging and closing also work from the keyboard.
    if (!bar->CreateIndirect(frame, &PreviewBarTemplate(), CBRS_TOP | WS_VISIBLE, AFX_IDW_PREVIEW_BAR)) {
        delete bar;
        bar = nullptr;
    }
    preview->m_pToolBar = bar;
    CCreateContext context;
    context.m_pCurrentFrame = nullptr; // the preview deletes itself when its window goes
    // Takes over the main pane's id, which the old view gave up above. The empty rectangle will do
    // because RecalcLayout sizes the window that holds this id.
    if (!preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), frame, AFX_IDW_PANE_FIRST,
                         &context)) {
        preview->m_pPreviewState = nullptr;
        if (bar)
            bar->DestroyWindow();
        delete bar;
        if (active) {
            active->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
            active->ShowWindow(SW_SHOW);
        }
        for (HWND c : state->hiddenBars)
            ::ShowWindow(c, SW_SHOW);
        return FALSE; // the preview deleted itself
    }
    frame->SetActiveView(preview);
    frame->RecalcLayout();
    preview->SetFocus();
    // Updates the bar's buttons at once instead of at the next idle time.
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    return TRUE;
}

void CView::OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT, CPreviewView* preview)
{
    // Called first, while the DC and the print info still exist; destroying the preview frees
    // both.
    OnEndPrinting(dc, info);
    CFrameWnd* frame = preview ? preview->GetParentFrame() : GetParentFrame();
    if (!preview || !frame)
        return;
    CPrintPreviewState* state = preview->m_pPreviewState;
    if (CDialogBar* bar = preview->m_pToolBar) {
        preview->m_pToolBar = nullptr;
        bar->DestroyWindow();
        delete bar;
    }
    if (state) {
        for (HWND c : state->hiddenBars)
            if (::IsWindow(c))
                ::ShowWindow(c, SW_SHOW);
        // The old view gets its id back before RecalcLayout looks for the main pane, and becomes
        // active before the preview goes, so the frame is not left with a deleted active view.
        if (CView* old = state->pViewActiveOld; old && ::IsWindow(old->m_hWnd)) {
            old->SetDlgCtrlID(state->nIDMainPane);
            old->ShowWindow(SW_SHOW);
            frame->SetActiveView(old);
        }
    }
    // The state is deleted here as well, so neither it nor the preview may be used below; the
    // frame was fetched earlier for that reason.
    preview->DestroyWindow(); // deletes the preview, its print info and DC
    frame->RecalcLayout();
}

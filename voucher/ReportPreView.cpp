/*
 * Runs the preview window of a report on top of the framework's preview view. Creation turns the
 * bar's existing controls into icon buttons, and the update handler later swaps the page-count
 * icon through the same lookup. Printing bypasses the preview and goes to the report view held in
 * a shared slot, which CReport::Preview fills before it starts the preview.
 */
#include "voucher/ReportPreView.h"

#include "voucher/RptView.h"
#include "voucher/res/viduz_ids.h"

IMPLEMENT_DYNCREATE(CReportPreView, CPreviewView)

BEGIN_MESSAGE_MAP(CReportPreView, CPreviewView)
ON_WM_CREATE()
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
ON_COMMAND(ID_PREVIEW_FIRSTPAGE, OnFirstPage)
ON_COMMAND(ID_PREVIEW_LASTPAGE, OnLastPage)
ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnReportPrint)
END_MESSAGE_MAP()

const UINT CReportPreView::kButtons[9] = {AFX_ID_PREVIEW_PRINT, ID_PREVIEW_FIRSTPAGE, ID_PREVIEW_LASTPAGE,
                                          AFX_ID_PREVIEW_NEXT,  AFX_ID_PREVIEW_PREV,  AFX_ID_PREVIEW_NUMPAGE,
                                          AFX_ID_PREVIEW_ZOOMIN, AFX_ID_PREVIEW_ZOOMOUT, AFX_ID_PREVIEW_CLOSE};

// Returns a reference to the one static slot, so callers both read and assign through it. It is
// null until a preview sets it.
CRptView*& CurrentReportView()
{
    static CRptView* view = nullptr;
    return view;
}

CIconButton* CReportPreView::Button(UINT command)
{
    // A button without a window was not found on the bar at creation, so it counts as absent and
    // callers must check for null.
    for (int i = 0; i < 9; ++i)
        if (kButtons[i] == command && m_buttons[i].m_hWnd)
            return &m_buttons[i];
    return nullptr;
}

int CReportPreView::OnCreate(LPCREATESTRUCT cs)
{
    if (CPreviewView::OnCreate(cs) == -1)
        return -1;
    if (m_pToolBar)
    {
        m_pToolBar->EnableToolTips(TRUE);
        // Only controls the bar really has can be subclassed; the others keep a null window
        // handle.
        for (int i = 0; i < 9; ++i)
            if (m_pToolBar->GetDlgItem((int)kButtons[i]))
                m_buttons[i].SubclassDlgItem(kButtons[i], m_pToolBar);
        if (CIconButton* b = Button(AFX_ID_PREVIEW_NUMPAGE))
            b->SetIcon(IDI_PREVIEW_TWOPAGES, 0, 16, 16);
    }
    return 0;
}

void CReportPreView::OnUpdateNumPageChange(CCmdUI* ui)
{
    CPreviewView::OnUpdateNumPageChange(ui);
    if (CIconButton* b = Button(AFX_ID_PREVIEW_NUMPAGE))
    {
        // One page shown: the button offers two, and the other way round.
        const UINT icon = m_nPages == 1 ? IDI_PREVIEW_ONEPAGE : IDI_PREVIEW_TWOPAGES;
        // Update handlers run again and again, so the icon is set only when it changes.
        if (b->m_nIconId != icon)
            b->SetIcon(icon, 0, 16, 16);
    }
}

void CReportPreView::OnFirstPage()
{
    SetCurrentPage(1, TRUE);
}

void CReportPreView::OnLastPage()
{
    SetCurrentPage(GetLastPage(), TRUE);
}

void CReportPreView::OnReportPrint()
{
    // The report itself goes to the printer and the preview ends; the
    // framework's own preview print would print it a second time.
    if (CRptView* view = CurrentReportView())
        view->DoPrint();
    // Closing comes last, after the print call has returned, and also happens when no view is set.
    ClosePreview();
}

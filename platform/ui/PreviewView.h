// CPreviewView: print preview inside the print view's frame. It asks the
// print view for a printer (OnPreparePrinting with m_bPreview), lays the
// job out (OnBeginPrinting) on a DC with the printer's device, draws each
// shown page with the print view's OnPrint at the printer's resolution and
// shows one or two pages scaled into its window, under the preview bar
// (print, next, previous, one/two pages, zoom in and out, close).
#pragma once

#include <memory>

#include "platform/ui/DialogBar.h"
#include "platform/ui/View.h"

class PLATFORM_API CPreviewView : public CView
{
    DECLARE_DYNCREATE(CPreviewView)
public:
    CPreviewView();
    ~CPreviewView() override;

    enum ZoomState
    {
        ZOOM_OUT = 0,    // whole pages
        ZOOM_MIDDLE = 1, // one page, as wide as the window
        ZOOM_IN = 2      // one page at its printed size
    };

    // Sets the job up for the print view; FALSE when it has no printer.
    BOOL SetPrintView(CView* printView);
    // Shows `page` (and the next one when two are shown).
    void SetCurrentPage(UINT page, BOOL clearRatios);
    void SetZoomState(UINT state, UINT page, CPoint point);
    UINT GetCurrentPage() const { return m_nCurrentPage; }
    UINT GetPagesShown() const { return m_nPages; }
    // The last page of the job (as the print info's maximum says, or as the
    // view stopped printing).
    UINT GetLastPage() const;
    // Ends the preview through the print view's OnEndPrintPreview.
    void ClosePreview();

    void OnDraw(CDC* dc) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

    CView* m_pPrintView = nullptr;
    CPrintInfo* m_pPreviewInfo = nullptr;
    CDialogBar* m_pToolBar = nullptr;
    CPrintPreviewState* m_pPreviewState = nullptr; // owned
    CDC* m_pPreviewDC = nullptr;                   // draws pages like the printer
    UINT m_nCurrentPage = 1;
    UINT m_nPages = 1;    // pages shown: 1 or 2
    UINT m_nMaxPages = 2; // at most this many side by side
    UINT m_nZoomState = ZOOM_OUT;

    afx_msg void OnPreviewClose();
    afx_msg void OnNumPageChange();
    afx_msg void OnNextPage();
    afx_msg void OnPrevPage();
    afx_msg void OnPreviewPrint();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnUpdateNumPageChange(CCmdUI* ui);
    afx_msg void OnUpdateNextPage(CCmdUI* ui);
    afx_msg void OnUpdatePrevPage(CCmdUI* ui);
    afx_msg void OnUpdateZoomIn(CCmdUI* ui);
    afx_msg void OnUpdateZoomOut(CCmdUI* ui);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct Pages;
    std::unique_ptr<Pages> m_pages;
    friend class CView;
};

// The report's print preview: the framework's preview with its bar's
// buttons drawn as icon buttons, first and last page, and a print command
// that prints the report directly.
#pragma once

#include "platform/ui/PreviewView.h"
#include "voucher/IconButton.h"

// The commands of the preview bar's own buttons.
#define ID_PREVIEW_FIRSTPAGE 18119
#define ID_PREVIEW_LASTPAGE 18120

class CReportPreView : public CPreviewView
{
    DECLARE_DYNCREATE(CReportPreView)
public:
    // The bar's buttons by command, in their order.
    static const UINT kButtons[9];
    CIconButton m_buttons[9];
    // The button of a command, or null when the bar has none.
    CIconButton* Button(UINT command);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnUpdateNumPageChange(CCmdUI* ui);
    afx_msg void OnFirstPage();
    afx_msg void OnLastPage();
    afx_msg void OnReportPrint();
    DECLARE_MESSAGE_MAP()
};

// The view whose report the preview shows (set while a preview runs).
class CRptView;
CRptView*& CurrentReportView();

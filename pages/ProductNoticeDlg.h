// CProductNoticeDlg: the modal "产品公告" of the quote table (F10), the
// current product's information page stretched across the screen from
// just below the top of the main window's quote area down to the task bar.
#pragma once

#include "pages/InfoWebDialog.h"

class CProductNoticeDlg : public CInfoWebDialog
{
public:
    explicit CProductNoticeDlg(CWnd* parent = nullptr);
    ~CProductNoticeDlg() override;

    // The rectangle (screen coordinates) the dialog is placed on.
    static CRect PlacementRect();

protected:
    BOOL OnInitDialog() override;
    void NavigateIfAsked() override { NavigateToProduct(); }
    void OnCancel() override;
};

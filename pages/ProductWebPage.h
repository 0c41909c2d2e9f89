// CProductWebPage: the page "资讯" of the main window, the information page
// of the current product in the web browser. It follows every product
// change, loading only while it is visible and only when the product
// changed.
#pragma once

#include "pages/InfoWebDialog.h"

class CProductWebPage : public CInfoWebDialog
{
public:
    CProductWebPage();
    ~CProductWebPage() override;

    BOOL Create(CWnd* parent);

protected:
    void NavigateIfAsked() override { NavigateToProduct(); }
    void OnOK() override {}
    void OnCancel() override {}
};

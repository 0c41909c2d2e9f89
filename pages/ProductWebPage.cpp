/*
 * Ties the information page to its own template and browser control; the window appears only with
 * Create.
 */
#include "pages/ProductWebPage.h"

#include "pages/QuoteResource.h"

CProductWebPage::CProductWebPage() : CInfoWebDialog(IDD_PRODUCTWEB, IDC_PRODUCTWEB_BROWSER, nullptr) {}

CProductWebPage::~CProductWebPage() = default;

BOOL CProductWebPage::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_PRODUCTWEB, parent);
}

/*
 * Gives CPaymentWebPage the text g_strPayProviderUrl, from which Load builds the address to open.
 */
#include "pages/PayProviderPage.h"

#include "pages/QueryResource.h"
#include "session/SystemParams.h"

CPayProviderPage::CPayProviderPage(CWnd* parent) : CPaymentWebPage(IDD_PAYPROVIDER, parent) {}

CPayProviderPage::~CPayProviderPage() = default;

const CString& CPayProviderPage::GetParamText() const
{
    return g_strPayProviderUrl;
}

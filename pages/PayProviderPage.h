// CPayProviderPage: the tab page 第三方支付充值, the payment provider's web page
// of system parameter 0674.
#pragma once

#include "pages/PaymentWebPage.h"

class CPayProviderPage : public CPaymentWebPage
{
public:
    explicit CPayProviderPage(CWnd* parent = nullptr);
    ~CPayProviderPage() override;

protected:
    const CString& GetParamText() const override;
};

// CRechargePage: the tab page 充值提现, the recharge and withdrawal web page
// of system parameter 0660, with a hint about pop-up blockers.
#pragma once

#include "pages/PaymentWebPage.h"

class CRechargePage : public CPaymentWebPage
{
public:
    explicit CRechargePage(CWnd* parent = nullptr);
    ~CRechargePage() override;

protected:
    const CString& GetParamText() const override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

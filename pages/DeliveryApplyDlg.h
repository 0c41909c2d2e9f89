// CDeliveryApplyDlg: the dialog "提货申请" of a holding of goods: the holder
// enters a quantity and applies for delivery (206012); an accepted
// application is followed by the delivery notice (206041).
#pragma once

#include "platform/ui/Afx.h"

class CDeliveryApplyDlg : public CDialog
{
public:
    explicit CDeliveryApplyDlg(CWnd* parent = nullptr);
    ~CDeliveryApplyDlg() override;

    // ---- set by the opener from the holding ----
    CString m_strCode, m_strName, m_strCustomer, m_strAccount;
    int m_nMaxQuantity = 0;
    double m_dAveragePrice = 0;
    int m_nShareNature = 0;
    // ---- entered ----
    int m_nQuantity = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};

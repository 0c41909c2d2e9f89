// CFundsBar: the one-line strip of the main window with the current
// customer's account balance, available funds, previous balance, market
// value and total assets, and a refresh button. It reads the logged-in
// funds table, which the main window reloads, and sends no request.
#pragma once

#include "controls/FlexButton.h"
#include "controls/FlexDialog.h"

class CFundsBar : public CFlexDialog
{
public:
    explicit CFundsBar(CWnd* parent = nullptr);
    ~CFundsBar() override;

    BOOL Create(CWnd* parent);
    const CString& GetCustomer() const { return m_strCustomer; }
    // Fills the five values from the customer's row of the funds table.
    void FillValues();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnDataBits(DWORD bits);

    CFlexButton m_btnRefresh;
    DWORD m_nPending = 0;
    CString m_strCustomer;
};

// CHistoryOrderPage: the tab page 历史委托, the customer's orders over a date
// range, optionally only those with trades, with the voucher of an old
// order.
#pragma once

#include "pages/DateRangePage.h"

class CHistoryOrderPage : public CDateRangePage
{
public:
    explicit CHistoryOrderPage(CWnd* parent = nullptr);
    ~CHistoryOrderPage() override;

    int GetTradedOnly() const { return m_nTradedOnly; }
    // Prints the voucher of the focused order with its own order date.
    void PrintVoucher();

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    const UINT* GetConnectionButtons() const override;
    void OnQueryStarting() override;
    // Either picker moves the start date.
    BOOL EndPickerMovesStart() const override { return TRUE; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_nTradedOnly = 1;
};

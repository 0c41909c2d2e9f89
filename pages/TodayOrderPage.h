// CTodayOrderPage: the tab page 委托, the customer's orders of the day in a
// grid with check boxes, from which orders are cancelled one by one or in
// a batch and an order voucher is printed.
#pragma once

#include "pages/ListPage.h"

// The column table of the day's orders (also laid out by the order entry
// page and the main window's market-maker reminders).
extern const tagFIXHEADERINFO g_hdrTodayOrders[];

class CTodayOrderPage : public CListPage
{
public:
    explicit CTodayOrderPage(CWnd* parent = nullptr);
    ~CTodayOrderPage() override;

    BOOL DestroyWindow() override;
    // Cancels the ticked orders (the focused one when none is ticked).
    void CancelChecked();
    // Prints the voucher of the focused order.
    void PrintVoucher();

    int GetOrdersOnly() const { return m_nOrdersOnly; }
    int GetWithdrawConfirm() const { return m_nWithdrawConfirm; }
    int GetWithdrawPrompt() const { return m_nWithdrawPrompt; }

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    const UINT* GetConnectionButtons() const override;
    void OnDataBits(DWORD bits, LPARAM lParam) override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void ReadCancelSettings();
    // The record behind the grid's focused row, or -1.
    int GetFocusedRecord();

    int m_nOrdersOnly = 1;
    CFont m_fontCancel;
    int m_nWithdrawConfirm = 1;
    int m_nWithdrawPrompt = 1;
};

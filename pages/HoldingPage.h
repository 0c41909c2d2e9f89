// CHoldingPage: the tab page 股份余额, the customer's holdings per product
// account with their floating and accumulated profit. A double click makes
// a sell ticket for the order entry panel; the buttons open the delivery
// application and the holding details. The page also keeps the holdings
// P/L sum that the assets page shows.
#pragma once

#include <atomic>

#include "pages/ListPage.h"

// The sum of 浮动盈亏 (761) over the rows of the last holdings query; 0
// while a query starts. Written by the holdings query thread, read by the
// assets page's thread.
extern std::atomic<double> g_dHoldingsProfit;

extern const tagFIXHEADERINFO g_hdrHoldings[];

class CHoldingPage : public CListPage
{
public:
    explicit CHoldingPage(CWnd* parent = nullptr);
    ~CHoldingPage() override;

    // The record of the row last clicked, or -1.
    int GetClickedRow() const { return m_nClickedRow; }

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    BOOL AcceptRow(CFixRequest* request) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    void OnQueryThreadStart() override;
    const UINT* GetConnectionButtons() const override;
    // The refresh asks the main window for a funds and holdings reload.
    void OnRefreshCommand() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The record at a client point of the grid, or -1.
    int HitRecord(POINT at);
    void OnClickRow(POINT at);
    void OnDoubleClickRow(POINT at);
    void OpenDetails();
    void OpenDelivery();

    int m_nClickedRow = -1;
};

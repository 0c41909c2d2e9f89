// COrderListPage: the tab page 委托清单, the open orders of the market in the
// current product with the quantity still open, its share of the product's
// total capital and whether it may be taken in part. It sends no customer
// identity.
#pragma once

#include "pages/ListPage.h"

class COrderListPage : public CListPage
{
public:
    explicit COrderListPage(CWnd* parent = nullptr);
    ~COrderListPage() override;

    const CString& GetCode() const { return m_strCode; }

protected:
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    BOOL AcceptRow(CFixRequest* request) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    void OnQueryStarting() override;
    // A product selection queries when it names another product; the
    // connection coming back queries too.
    void OnTradeCommand(WPARAM command, LPARAM value) override;
    void OnDataRefresh(WPARAM code, LPARAM value) override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The exchange sent in 599 (nothing sets it).
    CString m_strExchange;
    CString m_strCode;
    // The code the query asked for, taken when its thread starts.
    CString m_strQueryCode;
};
